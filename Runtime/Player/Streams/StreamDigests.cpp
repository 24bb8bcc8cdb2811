#include "Runtime/Player/Streams/StreamDigests.h"

#include <cstdio>
#include <mutex>

namespace
{
uint32_t s_CrcTable[256];
std::once_flag s_CrcTableOnce;

void BuildCrcTable()
{
    for (uint32_t n = 0; n < 256; ++n)
    {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        s_CrcTable[n] = c;
    }
}

inline uint32_t RotateLeft(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

void Sha1Block(uint32_t state[5], const uint8_t block[64])
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[i * 4]) << 24 | uint32_t(block[i * 4 + 1]) << 16 | uint32_t(block[i * 4 + 2]) << 8 |
               uint32_t(block[i * 4 + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i)
    {
        uint32_t f, k;
        if (i < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        }
        else if (i < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        }
        else if (i < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        uint32_t t = RotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}
} // namespace

uint32_t ComputeCrc32(uint32_t crc, const void* data, size_t length)
{
    std::call_once(s_CrcTableOnce, &BuildCrcTable);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t value = crc ^ 0xFFFFFFFFu;
    // Eight bytes per round keeps the loop short; the table step is the
    // same per byte.
    while (length >= 8)
    {
        for (int i = 0; i < 8; ++i)
            value = s_CrcTable[(p[i] ^ value) & 0xFF] ^ (value >> 8);
        p += 8;
        length -= 8;
    }
    while (length--)
        value = s_CrcTable[(*p++ ^ value) & 0xFF] ^ (value >> 8);
    return value ^ 0xFFFFFFFFu;
}

std::string Sha1Hex(const void* data, size_t length)
{
    uint32_t state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t remaining = length;
    while (remaining >= 64)
    {
        Sha1Block(state, p);
        p += 64;
        remaining -= 64;
    }
    uint8_t last[128] = {};
    for (size_t i = 0; i < remaining; ++i)
        last[i] = p[i];
    last[remaining] = 0x80;
    size_t padded = remaining + 1 + 8 <= 64 ? 64 : 128;
    uint64_t bits = uint64_t(length) * 8;
    for (int i = 0; i < 8; ++i)
        last[padded - 1 - i] = uint8_t(bits >> (i * 8));
    Sha1Block(state, last);
    if (padded == 128)
        Sha1Block(state, last + 64);
    char text[41];
    for (int i = 0; i < 20; ++i)
        std::snprintf(text + i * 2, 3, "%02x", unsigned((state[i / 4] >> (24 - (i % 4) * 8)) & 0xFF));
    return std::string(text, 40);
}
