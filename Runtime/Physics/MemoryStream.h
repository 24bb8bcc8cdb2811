#pragma once

#include <cstddef>
#include <cstdint>

// The in-memory stream cooked kit meshes are written to and read from.
// Over an outside buffer it is read-only and owns nothing; with a buffer of
// its own it grows as it is written. A read never goes past what was
// written (or, over an outside buffer, past its length): a read that would
// copies nothing and leaves the position, and the stream remembers that it
// failed so the caller can refuse the data.
class MemoryStream
{
public:
    MemoryStream(const uint8_t* data, uint32_t length);
    explicit MemoryStream(uint32_t capacity);
    ~MemoryStream();
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    uint8_t ReadByte();
    uint16_t ReadWord();
    uint32_t ReadDword();
    float ReadFloat();
    double ReadDouble();
    void ReadBuffer(void* destination, uint32_t length);

    MemoryStream& StoreByte(uint8_t b);
    MemoryStream& StoreWord(uint16_t w);
    MemoryStream& StoreDword(uint32_t d);
    MemoryStream& StoreFloat(float f);
    MemoryStream& StoreDouble(double f);
    MemoryStream& StoreBuffer(const void* source, uint32_t length);

    bool OwnsBuffer() const { return m_OwnsBuffer; }
    uint32_t GetPosition() const { return m_Position; }
    uint32_t GetSize() const { return m_Size; }
    uint32_t GetCapacity() const { return m_Capacity; }
    const uint8_t* GetData() const { return m_Buffer; }
    // True once a read asked for more than was left.
    bool ReadFailed() const { return m_ReadFailed; }
    void Rewind() { m_Position = 0; }

private:
    bool m_OwnsBuffer;
    bool m_ReadFailed = false;
    uint32_t m_Position = 0;
    uint32_t m_Size;
    uint32_t m_Capacity;
    uint8_t* m_Buffer;
};
