/*
 * Computes 32-bit and 64-bit Murmur hashes over a byte buffer. Both take whole blocks first, then
 * the leftover bytes, then a final mix. Results depend on the exact constants, shifts and order of
 * steps, so changing any of them changes the hashes of existing data.
 */
#include "Runtime/Core/Utilities/Hash.h"

#include <cstring>

namespace
{
// Blocks are read in little-endian order whatever the alignment of the data,
// so the hash of a buffer is the same on every device.
uint32_t ReadLittleEndian32(const unsigned char* p)
{
    // Each byte is widened before shifting, since a byte promoted to int could overflow at a shift
    // of 24.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint64_t ReadLittleEndian64(const unsigned char* p)
{
    return uint64_t(ReadLittleEndian32(p)) | (uint64_t(ReadLittleEndian32(p + 4)) << 32);
}

inline void MixMurmur2(uint32_t& h, uint32_t k)
{
    const uint32_t m = 0x5bd1e995;
    k *= m;
    k ^= k >> 24;
    k *= m;
    h *= m;
    h ^= k;
}
} // namespace

uint32_t ComputeMurmurHash2(const void* data, size_t length, uint32_t seed)
{
    const uint32_t m = 0x5bd1e995;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t h = seed;
    size_t remaining = length;
    while (remaining >= 4)
    {
        MixMurmur2(h, ReadLittleEndian32(p));
        p += 4;
        remaining -= 4;
    }
    // The tail is mixed in even when no bytes are left: a zero tail still multiplies h, so
    // skipping it would change the result.
    uint32_t tail = 0;
    switch (remaining)
    {
    case 3:
        tail ^= uint32_t(p[2]) << 16;
        // fall through
    case 2:
        tail ^= uint32_t(p[1]) << 8;
        // fall through
    case 1:
        tail ^= uint32_t(p[0]);
        break;
    default:
        break;
    }
    MixMurmur2(h, tail);
    // Only the low 32 bits of the length take part.
    MixMurmur2(h, static_cast<uint32_t>(length));
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

uint64_t ComputeMurmurHash64A(const void* data, size_t length, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ULL;
    const int r = 47;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // Here the length enters through the starting value, not at the end as in the 32-bit form.
    uint64_t h = seed ^ (static_cast<uint64_t>(length) * m);
    size_t blocks = length / 8;
    for (size_t i = 0; i < blocks; ++i, p += 8)
    {
        uint64_t k = ReadLittleEndian64(p);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    size_t tail = length & 7;
    if (tail != 0)
    {
        // For 11 bytes there is one block and a tail of 3: the bytes at offsets 2, 1 and 0 go in
        // at shifts 16, 8 and 0. Unlike the 32-bit form, an empty tail adds no multiplication.
        for (size_t i = tail; i-- > 0;)
            h ^= uint64_t(p[i]) << (8 * i);
        h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}
