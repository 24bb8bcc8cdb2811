#include "Runtime/Player/Streams/StreamDigests.h"

#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{
// s_CrcTables[0] is the byte-at-a-time table; s_CrcTables[k][n] is the CRC
// register after byte n is followed by k zero bytes, so eight bytes are
// folded with eight independent look-ups (slicing by eight).
uint32_t s_CrcTables[8][256];

void BuildCrcTables()
{
    for (uint32_t n = 0; n < 256; ++n)
    {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        s_CrcTables[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
        for (int k = 1; k < 8; ++k)
            s_CrcTables[k][n] = s_CrcTables[0][s_CrcTables[k - 1][n] & 0xFF] ^ (s_CrcTables[k - 1][n] >> 8);
}

// The CRC register (the pre- and post-inverted value) over the bytes, eight
// at a time with the sliced tables, the rest one at a time.
uint32_t Crc32Sliced(uint32_t value, const uint8_t* p, size_t length)
{
    while (length >= 8)
    {
        uint32_t low, high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + 4, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        low = __builtin_bswap32(low);
        high = __builtin_bswap32(high);
#endif
        low ^= value;
        value = s_CrcTables[7][low & 0xFF] ^ s_CrcTables[6][(low >> 8) & 0xFF] ^ s_CrcTables[5][(low >> 16) & 0xFF] ^
                s_CrcTables[4][low >> 24] ^ s_CrcTables[3][high & 0xFF] ^ s_CrcTables[2][(high >> 8) & 0xFF] ^
                s_CrcTables[1][(high >> 16) & 0xFF] ^ s_CrcTables[0][high >> 24];
        p += 8;
        length -= 8;
    }
    while (length--)
        value = s_CrcTables[0][(*p++ ^ value) & 0xFF] ^ (value >> 8);
    return value;
}

#if defined(__x86_64__) || defined(__i386__)
// Carry-less multiply folding: the message is kept as four 128-bit lanes,
// each multiplied by x^(512+32) and x^512 modulo the polynomial (bit
// reflected) and added to the next 64 bytes; the lanes are then folded into
// one, that one to 64 and then 32 bits, and a Barrett reduction gives the
// register. The constants are those powers of x modulo the reflected
// polynomial 0x1DB710641, and floor(x^64 / P) for the reduction. Needs at
// least 64 bytes.
__attribute__((target("pclmul,sse4.1"))) inline __m128i FoldLane(__m128i lane, __m128i next, __m128i k)
{
    __m128i lowPart = _mm_clmulepi64_si128(lane, k, 0x00);
    __m128i highPart = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(highPart, lowPart), next);
}

__attribute__((target("pclmul,sse4.1"))) uint32_t Crc32Folded(uint32_t value, const uint8_t* p, size_t length)
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

    __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x00));
    __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x10));
    __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x20));
    __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x30));
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(int(value)));
    p += 64;
    length -= 64;

    while (length >= 64)
    {
        __m128i l1 = _mm_clmulepi64_si128(x1, k1k2, 0x00);
        __m128i l2 = _mm_clmulepi64_si128(x2, k1k2, 0x00);
        __m128i l3 = _mm_clmulepi64_si128(x3, k1k2, 0x00);
        __m128i l4 = _mm_clmulepi64_si128(x4, k1k2, 0x00);
        x1 = _mm_clmulepi64_si128(x1, k1k2, 0x11);
        x2 = _mm_clmulepi64_si128(x2, k1k2, 0x11);
        x3 = _mm_clmulepi64_si128(x3, k1k2, 0x11);
        x4 = _mm_clmulepi64_si128(x4, k1k2, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, l1), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x00)));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, l2), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x10)));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, l3), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x20)));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, l4), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x30)));
        p += 64;
        length -= 64;
    }

    // Four lanes into one, then the remaining 16-byte blocks into it.
    x1 = FoldLane(x1, x2, k3k4);
    x1 = FoldLane(x1, x3, k3k4);
    x1 = FoldLane(x1, x4, k3k4);
    while (length >= 16)
    {
        x1 = FoldLane(x1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), k3k4);
        p += 16;
        length -= 16;
    }

    // 128 bits to 64, then to 32 (with the 32 zero bits the CRC appends).
    __m128i t = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
    t = _mm_srli_si128(x1, 4);
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00);
    x1 = _mm_xor_si128(x1, t);

    // Barrett reduction to the 32-bit register.
    t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    x1 = _mm_xor_si128(x1, t);
    value = uint32_t(_mm_extract_epi32(x1, 1));

    return Crc32Sliced(value, p, length);
}

bool HasCarrylessMultiply()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}
#endif

struct CrcSetup
{
    bool folded = false;
    CrcSetup()
    {
        BuildCrcTables();
#if defined(__x86_64__) || defined(__i386__)
        folded = HasCarrylessMultiply();
#endif
    }
};

const CrcSetup& GetCrcSetup()
{
    static const CrcSetup setup;
    return setup;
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
    const CrcSetup& setup = GetCrcSetup();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t value = crc ^ 0xFFFFFFFFu;
#if defined(__x86_64__) || defined(__i386__)
    // Below a few blocks the folding's set-up and reduction cost more than
    // the tables.
    if (setup.folded && length >= 256)
        return Crc32Folded(value, p, length) ^ 0xFFFFFFFFu;
#else
    (void)setup;
#endif
    return Crc32Sliced(value, p, length) ^ 0xFFFFFFFFu;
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
