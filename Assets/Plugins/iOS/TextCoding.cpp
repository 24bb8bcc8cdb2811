#include "Assets/Plugins/iOS/TextCoding.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
const char kCodingAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int CodingValueOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

void CodingEncodeGroup(const uint8_t* in, size_t count, char* out)
{
    const uint32_t v = (uint32_t(in[0]) << 16) | (uint32_t(count > 1 ? in[1] : 0) << 8) | (count > 2 ? in[2] : 0);
    out[0] = kCodingAlphabet[(v >> 18) & 63];
    out[1] = kCodingAlphabet[(v >> 12) & 63];
    out[2] = count > 1 ? kCodingAlphabet[(v >> 6) & 63] : '=';
    out[3] = count > 2 ? kCodingAlphabet[v & 63] : '=';
}

struct CodingCipherContext
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CodingCipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

bool CodingRunCipher(const EVP_CIPHER* cipher, bool encrypt, bool padding, const uint8_t* key, const uint8_t* iv,
                     const uint8_t* data, size_t size, CodingBytes* out)
{
    CodingCipherContext c;
    if (!c.ctx || EVP_CipherInit_ex(c.ctx, cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(c.ctx, padding ? 1 : 0);
    CodingBytes result(size + 16);
    int written = 0, tail = 0;
    if (EVP_CipherUpdate(c.ctx, result.data(), &written, data, (int)size) != 1 ||
        EVP_CipherFinal_ex(c.ctx, result.data() + written, &tail) != 1)
        return false;
    result.resize(size_t(written + tail));
    *out = std::move(result);
    return true;
}

bool CodingAes(const CodingBytes& data, const std::string& key, bool encrypt, CodingBytes* out)
{
    if (data.size() % 16 != 0)
        return false;
    uint8_t keyBytes[32] = {0};
    std::memcpy(keyBytes, key.data(), key.size() < 32 ? key.size() : 32);
    return CodingRunCipher(EVP_aes_256_ecb(), encrypt, false, keyBytes, nullptr, data.data(), data.size(), out);
}
} // namespace

std::string Base64Encoding(const CodingBytes& data, unsigned lineLength)
{
    std::string out;
    out.reserve(4 * ((data.size() + 2) / 3) + (lineLength ? data.size() / lineLength + 2 : 0));
    unsigned onLine = 0;
    for (size_t at = 0; at < data.size(); at += 3)
    {
        char group[4];
        CodingEncodeGroup(&data[at], data.size() - at < 3 ? data.size() - at : 3, group);
        out.append(group, 4);
        if (lineLength)
        {
            onLine += 4;
            if (onLine >= lineLength)
            {
                out.push_back('\n');
                onLine = 0;
            }
        }
    }
    return out;
}

CodingBytes Base64DecodingLenient(const std::string& text)
{
    CodingBytes out;
    for (unsigned char c : text)
        if (c > 0x7F)
            return out;
    uint32_t group = 0;
    int count = 0;
    bool padded = false;
    for (unsigned char c : text)
    {
        if (c == '=')
        {
            padded = true;
            break;
        }
        const int v = CodingValueOf(c);
        if (v < 0)
            continue;
        group = (group << 6) | uint32_t(v);
        if (++count == 4)
        {
            out.push_back(uint8_t(group >> 16));
            out.push_back(uint8_t(group >> 8));
            out.push_back(uint8_t(group));
            group = 0;
            count = 0;
        }
    }
    // The group the "=" ends: one or two characters before it give one
    // byte, three give two. Unpadded, a lone last character gives none.
    if (count == 1 && padded)
        out.push_back(uint8_t(group << 2));
    else if (count == 2)
        out.push_back(uint8_t(group >> 4));
    else if (count == 3)
    {
        out.push_back(uint8_t(group >> 10));
        out.push_back(uint8_t(group >> 2));
    }
    return out;
}

bool HasPrefixBytes(const CodingBytes& data, const void* bytes, size_t length)
{
    return bytes && length && length <= data.size() && std::memcmp(data.data(), bytes, length) == 0;
}

bool HasSuffixBytes(const CodingBytes& data, const void* bytes, size_t length)
{
    return bytes && length && length <= data.size() &&
           std::memcmp(data.data() + data.size() - length, bytes, length) == 0;
}

bool AES256Encrypt(const CodingBytes& data, const std::string& key, CodingBytes* out)
{
    return CodingAes(data, key, true, out);
}

bool AES256Decrypt(const CodingBytes& data, const std::string& key, CodingBytes* out)
{
    return CodingAes(data, key, false, out);
}

bool AES256EncryptText(const std::string& text, const std::string& key, std::string* out)
{
    CodingBytes cipher;
    if (!AES256Encrypt(CodingBytes(text.begin(), text.end()), key, &cipher))
        return false;
    *out = Base64Encoding(cipher);
    return true;
}

bool AES256DecryptText(const std::string& base64, const std::string& key, std::string* out)
{
    CodingBytes plain;
    if (!AES256Decrypt(Base64DecodingLenient(base64), key, &plain))
        return false;
    std::string text(plain.begin(), plain.end());
    if (!IsValidUtf8(text))
        return false;
    *out = std::move(text);
    return true;
}

std::string Base64EncodingOfText(const std::string& text)
{
    char* encoded = nullptr;
    const int count = Base64EncodeText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &encoded);
    std::string out = count >= 0 ? std::string(encoded, size_t(count)) : std::string();
    std::free(encoded);
    return out;
}

std::string Base64DecodingOfText(const std::string& text)
{
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[text.size() * 3 / 4 + 3]);
    const int count = Base64DecodeText(text.c_str(), buffer.get());
    if (count < 0)
        return std::string();
    const std::string bytes(reinterpret_cast<const char*>(buffer.get()), size_t(count));
    return bytes.substr(0, bytes.find('\0'));
}

bool TripleDesCbcEncrypt(const std::string& plain, const std::string& key, const std::string& iv, CodingBytes* out)
{
    if (key.size() != 24 || iv.size() != 8)
        return false;
    return CodingRunCipher(EVP_des_ede3_cbc(), true, true, reinterpret_cast<const uint8_t*>(key.data()),
                           reinterpret_cast<const uint8_t*>(iv.data()),
                           reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), out);
}

bool IsValidUtf8(const std::string& bytes)
{
    size_t i = 0;
    while (i < bytes.size())
    {
        const unsigned char c = (unsigned char)bytes[i];
        int follow;
        unsigned code;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0)
            follow = 1, code = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            follow = 2, code = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            follow = 3, code = c & 0x07;
        else
            return false;
        if (i + follow >= bytes.size())
            return false;
        for (int k = 1; k <= follow; ++k)
        {
            const unsigned char f = (unsigned char)bytes[i + k];
            if ((f & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (f & 0x3F);
        }
        static const unsigned kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[follow] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            return false;
        i += follow + 1;
    }
    return true;
}

extern "C"
{
    int Base64EncodeText(const uint8_t* bytes, size_t length, char** out)
    {
        const size_t count = 4 * ((length + 2) / 3);
        char* text = static_cast<char*>(std::malloc(count + 1));
        if (!text)
            return -1;
        for (size_t at = 0, o = 0; at < length; at += 3, o += 4)
            CodingEncodeGroup(bytes + at, length - at < 3 ? length - at : 3, text + o);
        text[count] = '\0';
        *out = text;
        return (int)count;
    }

    int Base64DecodeText(const char* text, uint8_t* out)
    {
        if (!text)
            return 0;
        int written = 0;
        size_t at = 0;
        const size_t size = std::strlen(text);
        for (;;)
        {
            if (at >= size || (CodingValueOf((unsigned char)text[at]) < 0 && text[at] != '='))
                return written;
            if (size - at < 4)
                return -1;
            int values[4], pads = 0;
            for (int k = 0; k < 4; ++k)
            {
                const char c = text[at + k];
                if (c == '=')
                {
                    ++pads;
                    values[k] = 0;
                    continue;
                }
                values[k] = CodingValueOf((unsigned char)c);
                if (values[k] < 0 || pads)
                    return -1; // outside the alphabet inside a group, or after a "="
            }
            if (pads > 2)
                return -1;
            const uint32_t v = (uint32_t(values[0]) << 18) | (uint32_t(values[1]) << 12) |
                               (uint32_t(values[2]) << 6) | uint32_t(values[3]);
            out[written++] = uint8_t(v >> 16);
            if (pads < 2)
                out[written++] = uint8_t(v >> 8);
            if (pads < 1)
                out[written++] = uint8_t(v);
            at += 4;
        }
    }
}
