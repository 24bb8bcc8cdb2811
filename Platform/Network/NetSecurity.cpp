/*
 * Sets up and runs one encrypted connection on libcrypto. Begin makes a key pair, the two public
 * keys change hands outside this code, and Complete turns them into one cipher context per
 * direction; until that succeeds Seal, Open and Verify refuse. Open asks Accept about a message's
 * counter, decrypts, and calls Remember once the tag has verified. Verify borrows Open and then
 * puts the receive state back. The counters and both contexts are changed by these calls without a
 * lock, so a session must not be used from two threads at once.
 */
#include "Platform/Network/NetSecurity.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <cstring>

namespace NetKit
{
namespace
{
const size_t kNetSecurityKeySize = 32;
const size_t kNetSecurityTagSize = 16;
const size_t kNetSecurityNonceSize = 12;
// Goes into the key derivation as HKDF info, without its closing null. Both sides must use the
// same bytes, or their keys differ and no message opens.
const char kNetSecurityKeyLabel[] = "Korva network session keys";

void NetSecurityNonce(uint8_t channel, bool fromInitiator, uint64_t counter, uint8_t nonce[kNetSecurityNonceSize])
{
    std::memset(nonce, 0, kNetSecurityNonceSize);
    // Byte 0 is the channel, byte 1 the direction, bytes 2 and 3 stay zero and bytes 4 to 11 hold
    // the counter, low byte first. Sender and receiver must build this identically, so the layout
    // is part of the protocol.
    nonce[0] = channel;
    nonce[1] = fromInitiator ? 0 : 1;
    for (int i = 0; i < 8; ++i)
        nonce[4 + i] = uint8_t(counter >> (8 * i));
}

// HKDF-SHA256 of the shared secret, salted with both public keys in the
// initiator's order.
bool NetSecurityDeriveKeys(const uint8_t* secret, size_t secretLength, const uint8_t* salt, size_t saltLength,
                           uint8_t* out, size_t outLength)
{
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
    bool ok = context && EVP_PKEY_derive_init(context) > 0 && EVP_PKEY_CTX_set_hkdf_md(context, EVP_sha256()) > 0 &&
              EVP_PKEY_CTX_set1_hkdf_salt(context, salt, int(saltLength)) > 0 &&
              EVP_PKEY_CTX_set1_hkdf_key(context, secret, int(secretLength)) > 0 &&
              EVP_PKEY_CTX_add1_hkdf_info(context, reinterpret_cast<const unsigned char*>(kNetSecurityKeyLabel),
                                          int(sizeof kNetSecurityKeyLabel - 1)) > 0;
    size_t length = outLength;
    // length goes in as the room in out and comes back as the bytes written; a short result counts
    // as failure.
    ok = ok && EVP_PKEY_derive(context, out, &length) > 0 && length == outLength;
    EVP_PKEY_CTX_free(context);
    return ok;
}
} // namespace

// Owns the libcrypto handles. The free functions accept null, so destruction works at whatever
// stage the session has reached.
struct SecureSession::Keys
{
    EVP_PKEY* own = nullptr;
    EVP_CIPHER_CTX* seal = nullptr;
    EVP_CIPHER_CTX* open = nullptr;
    ~Keys()
    {
        EVP_PKEY_free(own);
        EVP_CIPHER_CTX_free(seal);
        EVP_CIPHER_CTX_free(open);
    }
};

SecureSession::SecureSession(size_t channelCount)
    : m_Keys(new Keys), m_SendCounters(channelCount, 0), m_HighestReceived(channelCount, 0),
      m_ReceivedWindow(channelCount, 0)
{
}

// Defined here and not in the header because unique_ptr needs the complete Keys type to delete it.
SecureSession::~SecureSession() = default;

bool SecureSession::Begin()
{
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr);
    EVP_PKEY* key = nullptr;
    const bool made = context && EVP_PKEY_keygen_init(context) > 0 && EVP_PKEY_keygen(context, &key) > 0;
    EVP_PKEY_CTX_free(context);
    size_t length = kPublicKeySize;
    if (!made || EVP_PKEY_get_raw_public_key(key, m_PublicKey, &length) <= 0 || length != kPublicKeySize)
    {
        EVP_PKEY_free(key);
        return false;
    }
    // The earlier pair is dropped only after the new one is ready. Calling Begin again before
    // Complete changes the public key, so one already sent out no longer fits.
    EVP_PKEY_free(m_Keys->own);
    m_Keys->own = key;
    return true;
}

bool SecureSession::Complete(const uint8_t* otherPublicKey, bool initiator)
{
    // Needs the pair from Begin, and works once: an established session cannot be given new keys.
    if (!m_Keys->own || m_Established)
        return false;
    EVP_PKEY* other = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, otherPublicKey, kPublicKeySize);
    EVP_PKEY_CTX* context = other ? EVP_PKEY_CTX_new(m_Keys->own, nullptr) : nullptr;
    uint8_t secret[32];
    size_t secretLength = sizeof secret;
    // libcrypto refuses a peer key of small order (an all-zero secret).
    bool ok = context && EVP_PKEY_derive_init(context) > 0 && EVP_PKEY_derive_set_peer(context, other) > 0 &&
              EVP_PKEY_derive(context, secret, &secretLength) > 0 && secretLength == sizeof secret;
    EVP_PKEY_CTX_free(context);
    EVP_PKEY_free(other);
    uint8_t salt[2 * kPublicKeySize];
    // Both sides must arrive at the same salt. If A opened the connection to B, A copies its own
    // key and then B's, while B copies the other key and then its own: A then B in both cases.
    std::memcpy(salt, initiator ? m_PublicKey : otherPublicKey, kPublicKeySize);
    std::memcpy(salt + kPublicKeySize, initiator ? otherPublicKey : m_PublicKey, kPublicKeySize);
    // Bytes 0 to 31 are the key for traffic from the initiator, bytes 32 to 63 the key for traffic
    // to it.
    uint8_t keys[2 * kNetSecurityKeySize];
    ok = ok && NetSecurityDeriveKeys(secret, secretLength, salt, sizeof salt, keys, sizeof keys);
    // OPENSSL_cleanse is used because a plain memset of a buffer that is not read again may be
    // optimised away.
    OPENSSL_cleanse(secret, sizeof secret);
    // The initiator seals with the first key and opens with the second.
    const uint8_t* sealKey = initiator ? keys : keys + kNetSecurityKeySize;
    const uint8_t* openKey = initiator ? keys + kNetSecurityKeySize : keys;
    if (ok)
    {
        m_Keys->seal = EVP_CIPHER_CTX_new();
        m_Keys->open = EVP_CIPHER_CTX_new();
        // Cipher and key are set once here. Seal and Open later pass null for both and give only a
        // nonce, which keeps the key in place.
        ok = m_Keys->seal && m_Keys->open &&
             EVP_EncryptInit_ex(m_Keys->seal, EVP_chacha20_poly1305(), nullptr, sealKey, nullptr) > 0 &&
             EVP_DecryptInit_ex(m_Keys->open, EVP_chacha20_poly1305(), nullptr, openKey, nullptr) > 0;
    }
    OPENSSL_cleanse(keys, sizeof keys);
    // The key pair has done its work; nothing of it is kept.
    EVP_PKEY_free(m_Keys->own);
    // Null keeps the destructor from freeing the pair twice. It is cleared after a failure too, so
    // another attempt has to start with Begin.
    m_Keys->own = nullptr;
    m_Initiator = initiator;
    m_Established = ok;
    return ok;
}

bool SecureSession::Seal(uint8_t channel, const uint8_t* data, size_t length, std::vector<uint8_t>& out)
{
    // The length limit keeps the whole sealed size within an int, which the libcrypto calls take.
    if (!m_Established || channel >= m_SendCounters.size() || length > size_t(INT32_MAX) - kOverhead)
        return false;
    // The counter moves on before anything can fail. A failed seal therefore leaves a gap, which
    // the receiver tolerates, and never a nonce used twice under one key.
    const uint64_t counter = m_SendCounters[channel]++;
    uint8_t nonce[kNetSecurityNonceSize];
    NetSecurityNonce(channel, m_Initiator, counter, nonce);
    // A message of 10 bytes becomes 34: counter in 0 to 7, ciphertext in 8 to 17, tag in 18 to 33.
    // data must not point into out, which is resized and overwritten here.
    out.resize(kOverhead + length);
    for (int i = 0; i < 8; ++i)
        out[size_t(i)] = uint8_t(counter >> (8 * i));
    int written = 0, finished = 0;
    EVP_CIPHER_CTX* context = m_Keys->seal;
    // The update with a null output feeds the channel in as additional data: it is covered by the
    // tag but not sent, so a message moved to another channel does not open.
    const bool ok = EVP_EncryptInit_ex(context, nullptr, nullptr, nullptr, nonce) > 0 &&
                    EVP_EncryptUpdate(context, nullptr, &written, &channel, 1) > 0 &&
                    EVP_EncryptUpdate(context, out.data() + 8, &written, data, int(length)) > 0 &&
                    EVP_EncryptFinal_ex(context, out.data() + 8 + written, &finished) > 0 &&
                    size_t(written + finished) == length &&
                    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_GET_TAG, int(kNetSecurityTagSize),
                                        out.data() + 8 + length) > 0;
    if (!ok)
        out.clear();
    return ok;
}

bool SecureSession::Open(uint8_t channel, bool unordered, const uint8_t* data, size_t length,
                         std::vector<uint8_t>& out)
{
    out.clear();
    if (!m_Established || channel >= m_HighestReceived.size() || length < kOverhead || length > size_t(INT32_MAX))
        return false;
    // This counter is not yet covered by a verified tag. Accept therefore only looks at the
    // receive state, and the state moves after decryption; otherwise a damaged counter could push
    // the window past messages still to come.
    uint64_t counter = 0;
    for (int i = 0; i < 8; ++i)
        counter |= uint64_t(data[i]) << (8 * i);
    if (!Accept(channel, unordered, counter))
        return false;
    const size_t plainLength = length - kOverhead;
    uint8_t nonce[kNetSecurityNonceSize];
    // The direction flag is turned round because the nonce must be the one the other side sealed
    // with.
    NetSecurityNonce(channel, !m_Initiator, counter, nonce);
    out.resize(plainLength);
    uint8_t tag[kNetSecurityTagSize];
    std::memcpy(tag, data + 8 + plainLength, sizeof tag);
    int written = 0, finished = 0;
    EVP_CIPHER_CTX* context = m_Keys->open;
    // Stands in as output for an empty message, since out.data() may then be null and libcrypto
    // takes a null output to mean additional data.
    uint8_t spare[16];
    // The tag has to be set before the final call, which is where it is checked. Until then the
    // bytes in out are unverified, hence the clear on failure.
    const bool ok = EVP_DecryptInit_ex(context, nullptr, nullptr, nullptr, nonce) > 0 &&
                    EVP_DecryptUpdate(context, nullptr, &written, &channel, 1) > 0 &&
                    EVP_DecryptUpdate(context, plainLength ? out.data() : spare, &written, data + 8,
                                      int(plainLength)) > 0 &&
                    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_SET_TAG, int(sizeof tag), tag) > 0 &&
                    EVP_DecryptFinal_ex(context, spare, &finished) > 0;
    if (!ok)
    {
        out.clear();
        return false;
    }
    Remember(channel, unordered, counter);
    return true;
}

bool SecureSession::Verify(uint8_t channel, const uint8_t* data, size_t length, std::vector<uint8_t>* opened)
{
    // Checked here as well as in Open, because the channel indexes both vectors before Open is
    // called.
    if (!m_Established || channel >= m_HighestReceived.size() || length < kOverhead || length > size_t(INT32_MAX))
        return false;
    uint64_t counter = 0;
    for (int i = 0; i < 8; ++i)
        counter |= uint64_t(data[i]) << (8 * i);
    std::vector<uint8_t> scratch;
    uint64_t& highest = m_HighestReceived[channel];
    uint64_t& window = m_ReceivedWindow[channel];
    const uint64_t keptHighest = highest, keptWindow = window;
    // Open refuses a counter it has seen; here only the tag counts.
    highest = 0;
    // With highest at 0 Accept lets through any counter but UINT64_MAX.
    const bool ok = Open(channel, true, data, length, scratch);
    // On success Remember has overwritten both values, so both are restored.
    highest = keptHighest;
    window = keptWindow;
    if (ok && opened)
        opened->swap(scratch);
    return ok;
}

bool SecureSession::Accept(uint8_t channel, bool unordered, uint64_t counter)
{
    const uint64_t next = m_HighestReceived[channel];
    // The stored value is the counter plus one, which would wrap to 0 here and read as nothing
    // received yet.
    if (counter == UINT64_MAX)
        return false;
    if (next == 0 || counter >= next)
        return true;
    if (!unordered)
        return false;
    // With next at 10 the highest seen is 9, so counter 7 is 2 behind and bit 2 tells whether it
    // was seen. The test against 64 comes first because a shift that wide is undefined.
    const uint64_t behind = next - 1 - counter;
    return behind < 64 && !(m_ReceivedWindow[channel] >> behind & 1);
}

void SecureSession::Remember(uint8_t channel, bool unordered, uint64_t counter)
{
    uint64_t& next = m_HighestReceived[channel];
    uint64_t& window = m_ReceivedWindow[channel];
    if (next == 0 || counter >= next)
    {
        // With next at 10 and counter 12 the shift is 3: the bit for 9 moves from 0 to 3, bit 0
        // now stands for 12, and next becomes 13. From 64 on no old bit survives, and the shift
        // itself would be undefined.
        const uint64_t shift = next == 0 ? 64 : counter + 1 - next;
        window = shift >= 64 ? 1 : (window << shift) | 1;
        next = counter + 1;
    }
    else if (unordered)
        window |= uint64_t(1) << (next - 1 - counter);
}
} // namespace NetKit
