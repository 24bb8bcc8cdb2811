#include "Platform/Network/NetBitStream.h"

#include <cstring>

namespace NetKit
{
BitStream::BitStream(const uint8_t* data, size_t byteCount) : m_Data(data, data + byteCount), m_BitsUsed(byteCount * 8)
{
}

void BitStream::Reset()
{
    m_Data.clear();
    m_BitsUsed = 0;
    m_ReadOffset = 0;
}

void BitStream::Grow(size_t bytes)
{
    // Doubling keeps appends amortised; the new bytes are zero.
    size_t size = m_Data.size() < 64 ? 64 : m_Data.size() * 2;
    m_Data.resize(size < bytes ? bytes : size, 0);
}

void BitStream::WriteBits(const uint8_t* data, size_t bitCount)
{
    if (bitCount == 0)
        return;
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

void BitStream::WriteField(uint32_t value, unsigned bitCount)
{
    uint8_t bytes[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24)};
    WriteBits(bytes, bitCount);
}

bool BitStream::ReadBit(bool& bit)
{
    if (m_ReadOffset >= m_BitsUsed)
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
