#include "Runtime/Physics/MemoryStream.h"

#include <cstdlib>
#include <cstring>

MemoryStream::MemoryStream(const uint8_t* data, uint32_t length)
    : m_OwnsBuffer(false), m_Size(data ? length : 0), m_Capacity(data ? length : 0),
      m_Buffer(const_cast<uint8_t*>(data))
{
}

MemoryStream::MemoryStream(uint32_t capacity)
    : m_OwnsBuffer(true), m_Size(0), m_Capacity(capacity),
      m_Buffer(capacity ? static_cast<uint8_t*>(std::malloc(capacity)) : nullptr)
{
    if (!m_Buffer)
        m_Capacity = 0;
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer)
        std::free(m_Buffer);
}

void MemoryStream::ReadBuffer(void* destination, uint32_t length)
{
    // Bytes beyond the written size were never stored: reading them would
    // hand out whatever the allocation held.
    if (length > m_Size || m_Position > m_Size - length)
    {
        m_ReadFailed = true;
        return;
    }
    std::memcpy(destination, m_Buffer + m_Position, length);
    m_Position += length;
}

uint8_t MemoryStream::ReadByte()
{
    uint8_t v = 0;
    ReadBuffer(&v, sizeof(v));
    return v;
}

uint16_t MemoryStream::ReadWord()
{
    uint16_t v = 0;
    ReadBuffer(&v, sizeof(v));
    return v;
}

uint32_t MemoryStream::ReadDword()
{
    uint32_t v = 0;
    ReadBuffer(&v, sizeof(v));
    return v;
}

float MemoryStream::ReadFloat()
{
    float v = 0;
    ReadBuffer(&v, sizeof(v));
    return v;
}

double MemoryStream::ReadDouble()
{
    double v = 0;
    ReadBuffer(&v, sizeof(v));
    return v;
}

MemoryStream& MemoryStream::StoreBuffer(const void* source, uint32_t length)
{
    if (!m_OwnsBuffer || length == 0)
        return *this;
    if (length > UINT32_MAX - m_Size)
        return *this;
    if (m_Size + length >= m_Capacity)
    {
        // Small writes grow by a page, large ones by twice their length.
        const uint64_t grown = uint64_t(m_Capacity) + (length <= 4096 ? 4096u : 2ull * length);
        if (grown > UINT32_MAX)
            return *this;
        uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size_t(grown)));
        if (!buffer)
            return *this;
        if (m_Size)
            std::memcpy(buffer, m_Buffer, m_Size);
        std::free(m_Buffer);
        m_Buffer = buffer;
        m_Capacity = uint32_t(grown);
    }
    std::memcpy(m_Buffer + m_Size, source, length);
    m_Size += length;
    return *this;
}

MemoryStream& MemoryStream::StoreByte(uint8_t b)
{
    return StoreBuffer(&b, sizeof(b));
}

MemoryStream& MemoryStream::StoreWord(uint16_t w)
{
    return StoreBuffer(&w, sizeof(w));
}

MemoryStream& MemoryStream::StoreDword(uint32_t d)
{
    return StoreBuffer(&d, sizeof(d));
}

MemoryStream& MemoryStream::StoreFloat(float f)
{
    return StoreBuffer(&f, sizeof(f));
}

MemoryStream& MemoryStream::StoreDouble(double f)
{
    return StoreBuffer(&f, sizeof(f));
}
