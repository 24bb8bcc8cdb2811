#include "Runtime/Geometry/Mesh/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
inline uint32_t LowMask(int bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
}

inline size_t ByteCount(uint64_t items, int bits)
{
    return size_t((items * uint64_t(bits) + 7) / 8);
}

class BitWriter
{
public:
    BitWriter(uint8_t* data, int bits) : m_Data(data), m_Bits(bits) {}
    void Write(uint32_t value)
    {
        int done = 0;
        while (done < m_Bits)
        {
            m_Data[m_Byte] |= uint8_t((value >> done) << m_Bit);
            const int n = std::min(8 - m_Bit, m_Bits - done);
            done += n;
            m_Bit += n;
            if (m_Bit == 8)
            {
                ++m_Byte;
                m_Bit = 0;
            }
        }
    }

private:
    uint8_t* m_Data;
    int m_Bits;
    size_t m_Byte = 0;
    int m_Bit = 0;
};

// Reads b-bit items in order from a global bit position. Where 8 bytes
// remain it takes the item from one little-endian 64-bit load (an item of
// at most 32 bits starting at bit 0-7 of a byte fits); the last bytes go
// byte by byte, so nothing past the array is read.
class BitReader
{
public:
    BitReader(const uint8_t* data, size_t size, int bits, uint64_t firstBit)
        : m_Data(data), m_Size(size), m_Bits(bits), m_Position(firstBit), m_Mask(LowMask(bits))
    {
    }
    uint32_t Read()
    {
        if (m_Bits == 0)
            return 0;
        const size_t byte = size_t(m_Position >> 3);
        const int shift = int(m_Position & 7);
        m_Position += uint64_t(m_Bits);
        uint64_t word = 0;
        if (byte + 8 <= m_Size)
            std::memcpy(&word, m_Data + byte, 8);
        else
            for (size_t i = byte, k = 0; i < m_Size && k < 8; ++i, ++k)
                word |= uint64_t(m_Data[i]) << (8 * k);
        return uint32_t(word >> shift) & m_Mask;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    int m_Bits;
    uint64_t m_Position;
    uint32_t m_Mask;
};

template <class T> void PackIntegers(PackedIntVector& v, const T* values, uint32_t count)
{
    uint32_t maxValue = 0;
    for (uint32_t i = 0; i < count; ++i)
        maxValue = std::max<uint32_t>(maxValue, values[i]);
    const int bits = BitLengthOf(maxValue);
    v.m_NumItems = count;
    v.m_BitSize = uint8_t(bits);
    v.m_Data.assign(ByteCount(count, bits), 0);
    BitWriter writer(v.m_Data.data(), bits);
    for (uint32_t i = 0; i < count; ++i)
        writer.Write(values[i]);
}
} // namespace

int BitLengthOf(uint32_t maxValue)
{
    // The exact bit length: a float log2 of maxValue + 1 rounds large values
    // (0x800000FF + 1 becomes 2^31) and would drop their top bit.
    int bits = 0;
    while (bits < 32 && (maxValue >> bits) != 0)
        ++bits;
    return bits;
}

void PackedIntVector::PackInts(const uint32_t* values, uint32_t count)
{
    PackIntegers(*this, values, count);
}

void PackedIntVector::PackUInt16(const uint16_t* values, uint32_t count)
{
    PackIntegers(*this, values, count);
}

bool PackedIntVector::IsConsistent() const
{
    return m_BitSize <= 32 && ByteCount(m_NumItems, m_BitSize) <= m_Data.size();
}

void PackedIntVector::UnpackInts(uint32_t* destination) const
{
    BitReader reader(m_Data.data(), m_Data.size(), m_BitSize, 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
        destination[i] = reader.Read();
}

void PackedIntVector::UnpackUInt16(uint16_t* destination) const
{
    BitReader reader(m_Data.data(), m_Data.size(), m_BitSize, 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
        destination[i] = uint16_t(reader.Read());
}

void PackedFloatVector::PackFloats(const float* source, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                                   bool adjustBitSize)
{
    float minValue = std::numeric_limits<float>::infinity();
    float maxValue = -std::numeric_limits<float>::infinity();
    const uint8_t* base = reinterpret_cast<const uint8_t*>(source);
    for (int c = 0; c < chunkCount; ++c)
    {
        const float* chunk = reinterpret_cast<const float*>(base + size_t(c) * chunkStride);
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            if (chunk[i] < minValue)
                minValue = chunk[i];
            if (chunk[i] > maxValue)
                maxValue = chunk[i];
        }
    }
    m_Range = maxValue - minValue;
    m_Start = minValue;
    if (adjustBitSize)
    {
        // A zero range (every item equal) has a log of minus infinity and an
        // overflowing one of infinity, no range at all (no items, or none a
        // number) none: those take the bounds below without an int of them.
        const float rangeBits = std::ceil(std::log2(m_Range));
        if (rangeBits >= 64.0f)
            bitSize = 32;
        else if (!(rangeBits > -64.0f))
            bitSize = 0;
        else
            bitSize += int(rangeBits);
    }
    // A zero or tiny range drives the adjusted size negative: no bits then,
    // every item decodes to m_Start.
    bitSize = std::max(0, std::min(bitSize, 32));
    m_NumItems = uint32_t(itemsPerChunk) * uint32_t(chunkCount);
    m_BitSize = uint8_t(bitSize);
    m_Data.assign(ByteCount(m_NumItems, bitSize), 0);

    const float scale = 1.0f / m_Range;
    // t is a float in [0, 1]; the product t x (2^b - 1) is taken in double
    // precision. In single precision 2^b - 1 rounds up to 2^b above 24 bits,
    // so t = 1 gives 2^b, which no longer fits b bits (the top of the range
    // would be stored as 0, and past 2^32 - 1 the conversion is undefined),
    // and the rounded product moves some items one step for 19, 21 and 23
    // bits too. In double precision the product of a 24-bit t and a 32-bit
    // maximum rounds by far less than its distance to the next whole number,
    // so each item is the truncation of the exact product: the top of the
    // range stores as all ones and no item steps past its value. Stored
    // bytes of these sizes therefore differ by one step from those of a
    // single-precision product; this is the sound reading.
    const double maxQuant = double(LowMask(bitSize));
    BitWriter writer(m_Data.data(), bitSize);
    for (int c = 0; c < chunkCount; ++c)
    {
        const float* chunk = reinterpret_cast<const float*>(base + size_t(c) * chunkStride);
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            uint32_t q = 0;
            if (m_Range != 0.0f)
            {
                // A value that is not a number took no part in the range
                // and is stored as 0.
                float t = (chunk[i] - m_Start) * scale;
                t = t > 0.0f ? std::min(1.0f, t) : 0.0f;
                q = uint32_t(double(t) * maxQuant);
            }
            writer.Write(q);
        }
    }
}

void PackedFloatVector::UnpackFloats(float* destination, int itemsPerChunk, int chunkStride, int firstItem,
                                     int chunkCount) const
{
    if (chunkCount == -1)
        chunkCount = itemsPerChunk ? int(m_NumItems / uint32_t(itemsPerChunk)) : 0;
    if (chunkStride == 0 || chunkCount == 0)
        return;
    const int bits = m_BitSize;
    const float scale = 1.0f / m_Range;
    const float divisor = scale * float(LowMask(bits));
    BitReader reader(m_Data.data(), m_Data.size(), bits, uint64_t(firstItem) * bits);
    uint8_t* base = reinterpret_cast<uint8_t*>(destination);
    for (int c = 0; c < chunkCount; ++c)
    {
        float* chunk = reinterpret_cast<float*>(base + size_t(c) * chunkStride);
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            const uint32_t q = reader.Read();
            chunk[i] = bits == 0 ? m_Start : float(q) / divisor + m_Start;
        }
    }
}

bool PackedFloatVector::IsConsistent() const
{
    return m_BitSize <= 32 && ByteCount(m_NumItems, m_BitSize) <= m_Data.size();
}

void PackedQuatVector::PackQuats(const float* quats, uint32_t count)
{
    m_NumItems = count;
    m_Data.assign(size_t(count) * 4, 0);
    uint8_t* out = m_Data.data();
    for (uint32_t i = 0; i < count; ++i, out += 4)
    {
        const float* q = quats + size_t(i) * 4;
        int largest = 0;
        uint32_t flags = q[0] < 0 ? 4 : 0;
        for (int k = 1; k < 4; ++k)
            if (std::fabs(q[k]) > std::fabs(q[largest]))
            {
                largest = k;
                flags = uint32_t(k) | (q[k] < 0 ? 4u : 0u);
            }
        // Each quaternion is a 32-bit group; written field by field.
        uint32_t word = flags & 7u;
        int shift = 3;
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            const int bits = k == (largest + 1) % 4 ? 9 : 10;
            float t = (q[k] + 1.0f) * 0.5f;
            t = std::max(0.0f, std::min(1.0f, t));
            word |= uint32_t(t * float(LowMask(bits))) << shift;
            shift += bits;
        }
        out[0] = uint8_t(word);
        out[1] = uint8_t(word >> 8);
        out[2] = uint8_t(word >> 16);
        out[3] = uint8_t(word >> 24);
    }
}

void PackedQuatVector::UnpackQuats(float* destination) const
{
    const uint8_t* in = m_Data.data();
    for (uint32_t i = 0; i < m_NumItems; ++i, in += 4)
    {
        const uint32_t word = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
        const uint32_t flags = word & 7u;
        const int largest = int(flags & 3u);
        float* q = destination + size_t(i) * 4;
        float sum = 0.0f;
        int shift = 3;
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            const int bits = k == (largest + 1) % 4 ? 9 : 10;
            const uint32_t v = (word >> shift) & LowMask(bits);
            shift += bits;
            q[k] = float(double(v) / (double(LowMask(bits)) * 0.5) - 1.0);
            sum += q[k] * q[k];
        }
        // Quantisation can push the sum of the three just past 1; the largest
        // component is then 0 rather than NaN.
        q[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
        if (flags & 4u)
            q[largest] = -q[largest];
    }
}
