#pragma once
// The network kit's bit stream: bits fill each byte from its most
// significant bit down and nothing is aligned to bytes. A field narrower
// than a buffer goes out as the buffer's whole bytes in order, then the low
// bits of the next byte, highest first (the "right-aligned" last byte).
// Multi-byte numbers go most significant byte first (WriteUInt16/32/64).
// Every read checks what is left and fails without moving past the end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace NetKit
{
class BitStream
{
public:
    BitStream() = default;
    // A reading stream over a copy of the given bytes.
    BitStream(const uint8_t* data, size_t byteCount);
    // A copy or a move is the stream as it stands, with no held cursor (a
    // cursor points into the buffer it was taken on); a stream moved from
    // keeps its bit count and no bytes. A stream assigned to keeps its own
    // count of takes, so that no cursor taken on it before can hold again.
    BitStream(const BitStream& other);
    BitStream(BitStream&& other) noexcept;
    BitStream& operator=(const BitStream& other);
    BitStream& operator=(BitStream&& other) noexcept;

    void Reset();

    void Write0()
    {
        Reserve(0);
        ++m_BitsUsed;
    }
    void Write1()
    {
        Reserve(0);
        m_Data[m_BitsUsed / 8] |= (uint8_t)(0x80 >> (m_BitsUsed % 8));
        ++m_BitsUsed;
    }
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
    void WriteUInt8(uint8_t value) { AppendHighBits((uint64_t)value << 56, 8); }
    void WriteUInt16(uint16_t value) { AppendHighBits((uint64_t)value << 48, 16); }
    void WriteUInt32(uint32_t value) { AppendHighBits((uint64_t)value << 32, 32); }
    void WriteUInt64(uint64_t value)
    {
        WriteUInt32((uint32_t)(value >> 32));
        WriteUInt32((uint32_t)value);
    }
    void WriteFloat(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        WriteUInt32(bits);
    }
    void WriteDouble(double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        WriteUInt64(bits);
    }
    // A run of values, the same bits as WriteUInt32 (WriteFloat) of each in
    // turn, in one pass: the partial byte's bits stay in a register and
    // every value sends four whole bytes, so no write waits on the one
    // before it through memory.
    void WriteUInt32s(const uint32_t* values, size_t count);
    void WriteFloats(const float* values, size_t count);

    // A cursor that a writer of one value per call (the serializer's plain
    // writes) keeps across its calls: where the next byte goes and the bits
    // of the partial byte there (at the top of the word, zeros below).
    // Reading that byte back from the buffer instead waits for the previous
    // call's wider store to reach the cache.
    //
    // Where the next byte goes is a key: the take's number in the high 32
    // bits and the byte's offset in the buffer in the low 32. The stream
    // keeps the key of its held cursor's next write, which is its bit
    // count while the cursor holds (each write stores it, nothing adds to
    // a count), and the highest key the take's buffer has room for. The
    // stream numbers its takes downwards, so a cursor taken before the one
    // that holds has a higher key than any the stream allows: one compare
    // tells both that the cursor holds and that a word fits. Any other
    // write, a Reset, a copy or move of the stream, or another cursor taken
    // on it, makes the cursor stale; its next write finds that and takes it
    // afresh from the stream. Every read of the stream sees it as it is.
    struct HeldCursor
    {
        uint64_t key = UINT64_MAX; // none yet: above every key a stream allows
        uint64_t word = 0;
        uintptr_t base = 0;  // the buffer's address less the take's number in the key's high bits
        unsigned shift = 32; // 32 less the bits used of that byte: where a value's top bit goes in a word
    };
    // Whether the cursor is the stream's held one (nothing but its own
    // writes since it was taken) with room for one more write.
    bool IsHeld(const HeldCursor& cursor) const { return cursor.key <= m_Hold.end; }
    // One write through a cursor that IsHeld: the bits of WriteUInt32
    // (WriteFloat) of the value.
    void AppendHeld(HeldCursor& cursor, uint32_t value)
    {
        // One shift puts the value below the partial byte's bits.
        const uint64_t bits = (uint64_t)value << cursor.shift;
        uint64_t bytes = cursor.word | bits;
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        bytes = __builtin_bswap64(bytes);
#endif
        // The word is stored whole, so the four bytes from the next bit's
        // are zero past the last bit, which is all a later write reads.
        // The key's offset added to the base is the byte's address.
        std::memcpy(reinterpret_cast<uint8_t*>(cursor.base + cursor.key), &bytes, 8);
        // The next partial byte holds only this value's low bits (the kept
        // ones went out with the four bytes): the next word comes from the
        // value alone, so no write waits on the one before.
        cursor.word = bits << 32;
        cursor.key += 4;
        // The stream's bit count is the key it keeps: stored, never read
        // back here.
        m_Hold.key = cursor.key;
    }
    // A cursor taken afresh at the stream's end, with room for a run of
    // writes: for the first write of a cursor, or one whose cursor is stale
    // or out of room. It comes back by value, so that a caller that keeps
    // its cursor in registers never hands out the cursor's address. A
    // stream that cannot hold a cursor (a buffer of 4 GB, or two billion
    // takes used up) gives one that never IsHeld, and the writer then
    // writes through the stream's own WriteUInt32.
    HeldCursor TakeHeld();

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

    // A write cursor for a run of values: it keeps the position and the
    // bits of the current partial word in registers while the run lasts
    // (each write of the stream itself goes through memory and waits for
    // the previous one) and stores four whole bytes at a time. It reserves
    // room for `expectedBits` at the start and grows the buffer when a run
    // writes more; the stream takes the bits when the cursor is finished
    // (or destroyed), and is not to be used in between. The bits are the
    // same as the stream's own writes of the same values.
    class Writer
    {
    public:
        Writer(BitStream& stream, size_t expectedBits) : m_Stream(stream)
        {
            stream.Settle();
            stream.Reserve((expectedBits + 7) / 8 + 4);
            m_Out = stream.m_Data.data() + stream.m_BitsUsed / 8;
            m_End = stream.m_Data.data() + stream.m_Data.size();
            m_Fill = unsigned(stream.m_BitsUsed % 8);
            m_Word = (uint64_t)m_Out[0] << 56; // the partial byte's bits
        }
        ~Writer() { Finish(); }
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        void WriteUInt8(uint8_t value) { AppendHighBits((uint64_t)value << 56, 8); }
        void WriteUInt16(uint16_t value) { AppendHighBits((uint64_t)value << 48, 16); }
        void WriteUInt32(uint32_t value) { AppendHighBits((uint64_t)value << 32, 32); }
        void WriteFloat(float value)
        {
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            WriteUInt32(bits);
        }

        // The stream takes the bits written; later calls do nothing.
        void Finish()
        {
            if (!m_Out)
                return;
            // The word's bits past the last bit are zero: the whole word
            // goes out, which leaves the bytes after the last bit clear for
            // the next write (the buffer always has room for it, see
            // AppendHighBits).
            uint64_t word = m_Word;
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            word = __builtin_bswap64(word);
#endif
            std::memcpy(m_Out, &word, 8);
            m_Stream.m_BitsUsed = size_t(m_Out - m_Stream.m_Data.data()) * 8 + m_Fill;
            m_Stream.m_Hold.end = 0;
            m_Out = nullptr;
        }

    private:
        // Appends the bitCount (at most 32) highest bits of `bits`; the
        // bits below them are zero. Whenever four bytes go out, the buffer
        // keeps room for the final word after them.
        void AppendHighBits(uint64_t bits, unsigned bitCount)
        {
            m_Word |= bits >> m_Fill;
            m_Fill += bitCount;
            if (m_Fill >= 32)
            {
                if (m_End - m_Out < 12)
                    Grow();
                uint32_t high = (uint32_t)(m_Word >> 32);
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
                high = __builtin_bswap32(high);
#endif
                std::memcpy(m_Out, &high, 4);
                m_Out += 4;
                m_Word <<= 32;
                m_Fill -= 32;
            }
        }

        // More room past the run's reservation; the bytes written so far
        // move with the buffer, the pending word stays here.
        void Grow()
        {
            const size_t offset = size_t(m_Out - m_Stream.m_Data.data());
            m_Stream.Grow(offset + 64);
            m_Out = m_Stream.m_Data.data() + offset;
            m_End = m_Stream.m_Data.data() + m_Stream.m_Data.size();
        }

        BitStream& m_Stream;
        uint8_t* m_Out;
        uint8_t* m_End;
        uint64_t m_Word;
        unsigned m_Fill;
    };

    size_t GetNumberOfBitsUsed() const { return BitsUsed(); }
    size_t GetNumberOfBytesUsed() const { return (BitsUsed() + 7) / 8; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    void SetReadOffset(size_t bits)
    {
        const size_t used = BitsUsed();
        m_ReadOffset = bits < used ? bits : used;
    }
    size_t GetNumberOfUnreadBits() const { return BitsUsed() - m_ReadOffset; }
    void IgnoreBits(size_t bits) { SetReadOffset(m_ReadOffset + bits); }
    const uint8_t* GetData() const { return m_Data.data(); }

private:
    // The bit count: the held cursor's key while one holds, else m_BitsUsed.
    size_t BitsUsed() const { return m_Hold.end ? size_t(uint32_t(m_Hold.key)) * 8 + m_Hold.fill : m_BitsUsed; }
    // Ends the held cursor's hold, its count kept in m_BitsUsed: before
    // anything but a held write uses m_BitsUsed or changes the buffer.
    void Settle()
    {
        if (m_Hold.end)
        {
            m_BitsUsed = BitsUsed();
            m_Hold.end = 0;
        }
    }

    // The buffer runs at least 16 bytes past the byte of the next bit (plus
    // `extra`), and those bytes are zero past the last bit written: a write
    // ORs its bits into a 64-bit word there without a check of what
    // follows, and the bytes in use are the first GetNumberOfBytesUsed.
    // Every write but a held cursor's reserves first, which ends the hold
    // and so makes the held cursors stale: the write may change the byte
    // they keep.
    void Reserve(size_t extra)
    {
        Settle();
        if (m_Data.cleared < m_BitsUsed / 8 + extra + 16)
            Clear(m_BitsUsed / 8 + extra + 16);
    }
    // Clears the bytes up to `end` past the last bit (growing the buffer
    // when it is shorter), and some bytes beyond, so that the next writes
    // find them clear without coming here.
    void Clear(size_t end);
    // More room; the new bytes are not cleared (Clear does that where a
    // write needs it).
    void Grow(size_t bytes);

    // Appends the bitCount (at most 57) highest bits of `bits`; the bits
    // below them are zero. Of the word written only its first byte holds
    // bits already (the rest is past the last bit), so that byte alone is
    // read: a 64-bit read of the word would overlap the previous write's
    // word at another start, which the processor cannot forward from its
    // store and waits for.
    void AppendHighBits(uint64_t bits, unsigned bitCount)
    {
        Reserve(0);
        uint8_t* out = m_Data.data() + m_BitsUsed / 8;
        uint64_t word = ((uint64_t)out[0] << 56) | (bits >> (m_BitsUsed % 8));
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        word = __builtin_bswap64(word);
#endif
        std::memcpy(out, &word, 8);
        m_BitsUsed += bitCount;
    }

    // The stream's bytes, grown without clearing the new ones: a stream
    // written a value at a time would otherwise clear and copy every byte
    // of each size it passes through. What is known clear: the bytes from
    // the next bit's up to `cleared` (kept by Reserve), and always the
    // next bit's byte and the three after it, as far as the buffer runs
    // (every write leaves them clear past its last bit).
    struct Buffer
    {
        uint8_t* bytes = nullptr;
        size_t count = 0;
        size_t capacity = 0;
        size_t cleared = 0;

        Buffer() = default;
        Buffer(const uint8_t* from, size_t size);
        Buffer(const Buffer& other) : Buffer(other.bytes, other.count) { cleared = other.cleared; }
        Buffer(Buffer&& other) noexcept
            : bytes(other.bytes), count(other.count), capacity(other.capacity), cleared(other.cleared)
        {
            other.bytes = nullptr;
            other.count = other.capacity = other.cleared = 0;
        }
        Buffer& operator=(Buffer other) noexcept
        {
            std::swap(bytes, other.bytes);
            std::swap(count, other.count);
            std::swap(capacity, other.capacity);
            std::swap(cleared, other.cleared);
            return *this;
        }
        ~Buffer() { delete[] bytes; }

        uint8_t* data() { return bytes; }
        const uint8_t* data() const { return bytes; }
        size_t size() const { return count; }
        uint8_t& operator[](size_t i) { return bytes[i]; }
        const uint8_t& operator[](size_t i) const { return bytes[i]; }
        void clear() { count = cleared = 0; }
        // A larger size: the bytes so far are kept, the new ones are not set.
        void Resize(size_t size);
    };

    Buffer m_Data;
    size_t m_BitsUsed = 0;
    size_t m_ReadOffset = 0;
    // The held cursor (HeldCursor): the key of its next write, the highest
    // key its buffer has room for (0 while no cursor holds: every key is
    // above it) and the bits used of its partial byte. The takes' numbers
    // go down from kFirstTake; a stream that has used them all holds no
    // more cursors. A copy, a move or an assignment holds none, and the
    // numbers stay with the stream they were taken on.
    static constexpr uint32_t kFirstTake = 0x7FFFFFFF;
    struct Hold
    {
        uint64_t key = 0;
        uint64_t end = 0;
        unsigned fill = 0;
        uint32_t nextTake = kFirstTake;
    };
    Hold m_Hold;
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
