#pragma once
// The network kit's bit stream: bits fill each byte from its most
// significant bit down and nothing is aligned to bytes. A field narrower
// than a buffer goes out as the buffer's whole bytes in order, then the low
// bits of the next byte, highest first (the "right-aligned" last byte).
// Multi-byte numbers go most significant byte first (WriteUInt16/32/64).
// Every read checks what is left and fails without moving past the end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace NetKit
{
class BitStream
{
public:
    BitStream() = default;
    // A reading stream over a copy of the given bytes.
    BitStream(const uint8_t* data, size_t byteCount);

    void Reset();

    void Write0();
    void Write1();
    void WriteBit(bool bit) { bit ? Write1() : Write0(); }
    // Appends bitCount bits from data: whole bytes first, then the low
    // (bitCount mod 8) bits of the next byte, highest first.
    void WriteBits(const uint8_t* data, size_t bitCount);
    // Appends every written bit of another stream.
    void WriteFrom(const BitStream& source);
    void WriteBytes(const void* data, size_t byteCount) { WriteBits((const uint8_t*)data, byteCount * 8); }
    // A k-bit field of an unsigned value, its bytes from the least
    // significant up (the narrow-field rule).
    void WriteField(uint32_t value, unsigned bitCount);
    void WriteUInt8(uint8_t value) { WriteBits(&value, 8); }
    void WriteUInt16(uint16_t value);
    void WriteUInt32(uint32_t value);
    void WriteUInt64(uint64_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);

    bool ReadBit(bool& bit);
    // Reads bitCount bits into data in the layout WriteBits wrote them;
    // false (nothing consumed) when fewer remain.
    bool ReadBits(uint8_t* data, size_t bitCount);
    bool ReadBytes(void* data, size_t byteCount) { return ReadBits((uint8_t*)data, byteCount * 8); }
    bool ReadField(uint32_t& value, unsigned bitCount);
    // Moves bitCount bits into a new stream; false (nothing read) when
    // fewer remain.
    bool ReadInto(BitStream& out, size_t bitCount);
    bool ReadUInt8(uint8_t& value) { return ReadBits(&value, 8); }
    bool ReadUInt16(uint16_t& value);
    bool ReadUInt32(uint32_t& value);
    bool ReadUInt64(uint64_t& value);
    bool ReadFloat(float& value);
    bool ReadDouble(double& value);

    size_t GetNumberOfBitsUsed() const { return m_BitsUsed; }
    size_t GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) / 8; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    void SetReadOffset(size_t bits) { m_ReadOffset = bits < m_BitsUsed ? bits : m_BitsUsed; }
    size_t GetNumberOfUnreadBits() const { return m_BitsUsed - m_ReadOffset; }
    void IgnoreBits(size_t bits) { SetReadOffset(m_ReadOffset + bits); }
    const uint8_t* GetData() const { return m_Data.data(); }

private:
    std::vector<uint8_t> m_Data;
    size_t m_BitsUsed = 0;
    size_t m_ReadOffset = 0;
};

// The kit's string compressor: at most limit - 1 bytes of a text are kept
// (a longer text is cut). The format: a 16-bit byte count, one bit telling
// whether every byte is 7-bit, then each byte in 7 or 8 bits.
class StringCompressor
{
public:
    static StringCompressor& Instance();
    void EncodeString(const std::string& text, int limit, BitStream& stream, int language = 0) const;
    // Decodes into at most limit - 1 bytes; false (text empty) when the
    // stream runs short or the count exceeds the limit.
    bool DecodeString(std::string& text, int limit, BitStream& stream, int language = 0) const;
};
} // namespace NetKit
