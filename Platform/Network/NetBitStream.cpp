#include "Platform/Network/NetBitStream.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace NetKit
{
BitStream::BitStream(const uint8_t* data, size_t byteCount) : m_Data(data, byteCount), m_BitsUsed(byteCount * 8)
{
}

BitStream::BitStream(const BitStream& other)
    : m_Data(other.m_Data), m_BitsUsed(other.BitsUsed()), m_ReadOffset(other.m_ReadOffset)
{
}

BitStream::BitStream(BitStream&& other) noexcept
    : m_Data(std::move(other.m_Data)), m_BitsUsed(other.BitsUsed()), m_ReadOffset(other.m_ReadOffset)
{
    other.Settle();
}

BitStream& BitStream::operator=(const BitStream& other)
{
    if (this == &other)
        return *this;
    m_Data = other.m_Data;
    m_BitsUsed = other.BitsUsed();
    m_ReadOffset = other.m_ReadOffset;
    m_Hold.end = 0;
    return *this;
}

BitStream& BitStream::operator=(BitStream&& other) noexcept
{
    if (this == &other)
        return *this;
    other.Settle();
    m_Data = std::move(other.m_Data);
    m_BitsUsed = other.m_BitsUsed;
    m_ReadOffset = other.m_ReadOffset;
    m_Hold.end = 0;
    return *this;
}

BitStream::Buffer::Buffer(const uint8_t* from, size_t size)
{
    if (!size)
        return;
    Resize(size);
    std::memcpy(bytes, from, size);
}

void BitStream::Buffer::Resize(size_t size)
{
    if (size > capacity)
    {
        uint8_t* grown = new uint8_t[size];
        if (count)
            std::memcpy(grown, bytes, count);
        delete[] bytes;
        bytes = grown;
        capacity = size;
    }
    count = size;
}

void BitStream::Reset()
{
    m_Data.clear();
    m_BitsUsed = 0;
    m_ReadOffset = 0;
    m_Hold.end = 0;
}

BitStream::HeldCursor BitStream::TakeHeld()
{
    Settle();
    HeldCursor cursor;
    // Room for a run of held writes. They need nothing cleared: each one
    // stores its word whole.
    const size_t at = m_BitsUsed / 8;
    // A buffer shorter than the bits in use (one moved away) is first
    // cleared up to them, as any other write would.
    if (m_Data.size() <= at)
        Clear(at);
    if (m_Data.size() < at + 64)
        Grow(at + 64);
    // The key's offset has 32 bits; the takes' numbers run out after two
    // billion takes of one stream. Either way the writer writes through the
    // stream instead.
    const size_t lastWord = m_Data.size() - 8;
    if (lastWord > UINT32_MAX - 8 || m_Hold.nextTake == 0)
        return cursor;
    const uint64_t take = uint64_t(m_Hold.nextTake--) << 32;
    m_Hold.fill = unsigned(m_BitsUsed % 8);
    m_Hold.key = take | at;
    m_Hold.end = take | lastWord;
    cursor.key = m_Hold.key;
    cursor.shift = 32 - m_Hold.fill;
    cursor.word = (uint64_t)m_Data[at] << 56;
    cursor.base = reinterpret_cast<uintptr_t>(m_Data.data()) - take;
    return cursor;
}

void BitStream::Grow(size_t bytes)
{
    // Each growth copies every byte so far, so a small buffer grows four
    // times over: a stream written a value at a time copies its bytes five
    // times on the way to 64 KB instead of ten. Past that it doubles, which
    // bounds the unused room.
    const size_t now = m_Data.size();
    const size_t size = now < 64 ? 64 : now < 65536 ? now * 4 : now * 2;
    m_Data.Resize(size < bytes ? bytes : size);
}

void BitStream::Clear(size_t end)
{
    // Where the clear bytes end now: `cleared`, or the four bytes from the
    // next bit's that every write leaves clear, whichever is further, but
    // never past the bytes the buffer holds (a stream made from bytes, or
    // one whose buffer was moved away, has none clear past its end).
    const size_t size = m_Data.size();
    size_t from = m_BitsUsed / 8 + 4;
    if (from < m_Data.cleared)
        from = m_Data.cleared;
    if (from > size)
        from = size;
    // Some bytes beyond, so that the next few writes find them clear.
    end += 48;
    if (size < end)
        Grow(end);
    if (from < end)
        std::memset(m_Data.data() + from, 0, end - from);
    m_Data.cleared = end;
}

void BitStream::WriteBits(const uint8_t* data, size_t bitCount)
{
    if (bitCount == 0)
        return;
    Settle();
    size_t whole = bitCount / 8;
    const unsigned rest = bitCount % 8;
    if (m_BitsUsed % 8 == 0)
    {
        // On a byte boundary the whole bytes are a copy.
        Reserve(whole);
        std::memcpy(m_Data.data() + m_BitsUsed / 8, data, whole);
        m_BitsUsed += whole * 8;
        data += whole;
        whole = 0;
    }
    // Else up to seven bytes a step.
    while (whole)
    {
        const unsigned n = whole < 7 ? (unsigned)whole : 7;
        uint64_t bits = 0;
        for (unsigned i = 0; i < n; ++i)
            bits |= (uint64_t)data[i] << (56 - 8 * i);
        AppendHighBits(bits, 8 * n);
        data += n;
        whole -= n;
    }
    // The low `rest` bits of the next byte, highest first.
    if (rest)
        AppendHighBits((uint64_t)(uint8_t)(data[0] << (8 - rest)) << 56, rest);
}

void BitStream::WriteFrom(const BitStream& source)
{
    BitStream copy = source;
    copy.SetReadOffset(0);
    copy.ReadInto(*this, source.GetNumberOfBitsUsed());
}

bool BitStream::ReadInto(BitStream& out, size_t bitCount)
{
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    std::vector<uint8_t> buffer((bitCount + 7) / 8);
    ReadBits(buffer.data(), bitCount);
    out.WriteBits(buffer.data(), bitCount);
    return true;
}

namespace
{
inline uint32_t BigEndian32(uint32_t value)
{
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return __builtin_bswap32(value);
#else
    return value;
#endif
}

// Writes `count` 32-bit values (their bits as `uint32_t`), most
// significant byte first, from bit `fill` (0-7) of `out`, whose bits above
// the fill are the partial byte's and whose later bytes are zero; the last
// value's low `fill` bits end up in the byte after its four. Output word i
// is value i - 1's low bits followed by value i's high ones, so words are
// made four at a time from two overlapping loads, with no word waiting on
// the one before.
void AppendRun(uint8_t* out, unsigned fill, const void* source, size_t count)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    auto value = [in](size_t i) {
        uint32_t v;
        std::memcpy(&v, in + 4 * i, 4);
        return v;
    };
    const unsigned shift = 32 - fill;
    // Shifts of 32 (the fill is 0) leave nothing, as the vector shifts do.
    auto carry = [shift](uint32_t v) { return shift < 32 ? v << shift : 0u; };
    const uint32_t first = ((uint32_t)out[0] << 24) | (value(0) >> fill);
    const uint32_t firstBytes = BigEndian32(first);
    std::memcpy(out, &firstBytes, 4);
    size_t i = 1;
#if defined(__SSE2__)
    const __m128i left = _mm_cvtsi32_si128(int(shift)), right = _mm_cvtsi32_si128(int(fill));
    for (; i + 4 <= count; i += 4)
    {
        const __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * (i - 1)));
        const __m128i current = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i));
        __m128i words = _mm_or_si128(_mm_sll_epi32(previous, left), _mm_srl_epi32(current, right));
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // Each word's bytes reversed: the bytes of each half, then the halves.
        words = _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));
        words = _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
#endif
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), words);
    }
#endif
    for (; i < count; ++i)
    {
        const uint32_t bytes = BigEndian32(carry(value(i - 1)) | (value(i) >> fill));
        std::memcpy(out + 4 * i, &bytes, 4);
    }
    out[4 * count] = (uint8_t)(carry(value(count - 1)) >> 24);
}
} // namespace

void BitStream::WriteUInt32s(const uint32_t* values, size_t count)
{
    if (!count)
        return;
    Reserve(count * 4);
    AppendRun(m_Data.data() + m_BitsUsed / 8, unsigned(m_BitsUsed % 8), values, count);
    m_BitsUsed += count * 32;
}

void BitStream::WriteFloats(const float* values, size_t count)
{
    static_assert(sizeof(float) == 4, "a float is sent as its 32 bits");
    if (!count)
        return;
    Reserve(count * 4);
    AppendRun(m_Data.data() + m_BitsUsed / 8, unsigned(m_BitsUsed % 8), values, count);
    m_BitsUsed += count * 32;
}

void BitStream::WriteField(uint32_t value, unsigned bitCount)
{
    uint8_t bytes[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24)};
    WriteBits(bytes, bitCount);
}

bool BitStream::ReadBit(bool& bit)
{
    if (m_ReadOffset >= BitsUsed())
        return false;
    bit = (m_Data[m_ReadOffset / 8] & (0x80 >> (m_ReadOffset % 8))) != 0;
    ++m_ReadOffset;
    return true;
}

bool BitStream::ReadBits(uint8_t* data, size_t bitCount)
{
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    const size_t whole = bitCount / 8;
    const unsigned rest = bitCount % 8;
    const unsigned shift = m_ReadOffset % 8;
    const uint8_t* in = m_Data.data() + m_ReadOffset / 8;
    // The byte at i covers bits shift..shift+7 of in[i] and in[i + 1]; the
    // second byte is read only when the bits reach into it.
    auto byteAt = [&](size_t i, unsigned bits) -> uint8_t
    {
        uint8_t b = (uint8_t)(in[i] << shift);
        if (shift && shift + bits > 8)
            b |= (uint8_t)(in[i + 1] >> (8 - shift));
        return b;
    };
    for (size_t i = 0; i < whole; ++i)
        data[i] = byteAt(i, 8);
    if (rest)
        data[whole] = (uint8_t)(byteAt(whole, rest) >> (8 - rest));
    m_ReadOffset += bitCount;
    return true;
}

bool BitStream::ReadField(uint32_t& value, unsigned bitCount)
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (bitCount > 32 || !ReadBits(bytes, bitCount))
        return false;
    value = bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
    return true;
}

bool BitStream::ReadUInt16(uint16_t& value)
{
    uint8_t bytes[2];
    if (!ReadBits(bytes, 16))
        return false;
    value = (uint16_t)(bytes[0] << 8 | bytes[1]);
    return true;
}

bool BitStream::ReadUInt32(uint32_t& value)
{
    uint8_t bytes[4];
    if (!ReadBits(bytes, 32))
        return false;
    value = (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
    return true;
}

bool BitStream::ReadUInt64(uint64_t& value)
{
    if (GetNumberOfUnreadBits() < 64)
        return false;
    uint32_t high = 0, low = 0;
    ReadUInt32(high);
    ReadUInt32(low);
    value = (uint64_t)high << 32 | low;
    return true;
}

bool BitStream::ReadFloat(float& value)
{
    uint32_t bits;
    if (!ReadUInt32(bits))
        return false;
    std::memcpy(&value, &bits, 4);
    return true;
}

bool BitStream::ReadDouble(double& value)
{
    uint64_t bits;
    if (!ReadUInt64(bits))
        return false;
    std::memcpy(&value, &bits, 8);
    return true;
}

StringCompressor& StringCompressor::Instance()
{
    static StringCompressor s_Compressor;
    return s_Compressor;
}

void StringCompressor::EncodeString(const std::string& text, int limit, BitStream& stream, int) const
{
    size_t count = text.size();
    if (limit > 0 && count > (size_t)limit - 1)
        count = (size_t)limit - 1;
    if (count > 0xFFFF)
        count = 0xFFFF;
    stream.WriteUInt16((uint16_t)count);
    bool narrow = true;
    for (size_t i = 0; i < count && narrow; ++i)
        narrow = (uint8_t)text[i] < 0x80;
    stream.WriteBit(narrow);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t byte = (uint8_t)text[i];
        stream.WriteBits(&byte, narrow ? 7 : 8);
    }
}

bool StringCompressor::DecodeString(std::string& text, int limit, BitStream& stream, int) const
{
    text.clear();
    uint16_t count = 0;
    bool narrow = false;
    const size_t start = stream.GetReadOffset();
    if (!stream.ReadUInt16(count) || (limit > 0 && count > limit - 1) || !stream.ReadBit(narrow) ||
        stream.GetNumberOfUnreadBits() < (size_t)count * (narrow ? 7 : 8))
    {
        stream.SetReadOffset(start);
        return false;
    }
    text.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t byte = 0;
        stream.ReadBits(&byte, narrow ? 7 : 8);
        text[i] = (char)byte;
    }
    return true;
}
} // namespace NetKit
