#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Byte-order aware access to the metadata of a serialised file: the words
// of a big-endian file are swapped on the way in and out. A reader never
// reads outside its buffer: a read past the end marks it failed and yields
// zero.
class MetadataReader
{
public:
    MetadataReader(const uint8_t* data, uint32_t size, bool swap) : m_Data(data), m_Size(size), m_Swap(swap) {}

    uint32_t ReadUInt32()
    {
        uint32_t v = 0;
        ReadBytes(&v, 4);
        return m_Swap ? __builtin_bswap32(v) : v;
    }
    int32_t ReadInt32() { return int32_t(ReadUInt32()); }
    uint16_t ReadUInt16()
    {
        uint16_t v = 0;
        ReadBytes(&v, 2);
        return m_Swap ? __builtin_bswap16(v) : v;
    }
    void ReadBytes(void* dst, uint32_t n)
    {
        if (m_Failed || n > m_Size - m_Position)
        {
            m_Failed = true;
            m_Position = m_Size;
            std::memset(dst, 0, n);
            return;
        }
        std::memcpy(dst, m_Data + m_Position, n);
        m_Position += n;
    }
    // A text up to its zero byte, or to the end of the metadata.
    std::string ReadString()
    {
        uint32_t start = m_Position;
        while (m_Position < m_Size && m_Data[m_Position] != 0)
            ++m_Position;
        std::string text(reinterpret_cast<const char*>(m_Data) + start, m_Position - start);
        if (m_Position < m_Size)
            ++m_Position;
        return text;
    }
    // The next n bytes, passed over; null (and the reader failed) when fewer
    // remain.
    const uint8_t* TakeBytes(uint32_t n)
    {
        if (m_Failed || n > m_Size - m_Position)
        {
            m_Failed = true;
            m_Position = m_Size;
            return nullptr;
        }
        const uint8_t* p = m_Data + m_Position;
        m_Position += n;
        return p;
    }
    uint32_t Remaining() const { return m_Size - m_Position; }
    uint32_t GetPosition() const { return m_Position; }
    bool HasFailed() const { return m_Failed; }
    void Fail() { m_Failed = true; }

private:
    const uint8_t* m_Data;
    uint32_t m_Size;
    uint32_t m_Position = 0;
    bool m_Swap;
    bool m_Failed = false;
};

class MetadataWriter
{
public:
    MetadataWriter(std::vector<uint8_t>& out, bool swap) : m_Out(out), m_Swap(swap) {}
    void WriteUInt32(uint32_t v)
    {
        if (m_Swap)
            v = __builtin_bswap32(v);
        WriteBytes(&v, 4);
    }
    void WriteInt32(int32_t v) { WriteUInt32(uint32_t(v)); }
    void WriteUInt16(uint16_t v)
    {
        if (m_Swap)
            v = __builtin_bswap16(v);
        WriteBytes(&v, 2);
    }
    void WriteBytes(const void* data, size_t n)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_Out.insert(m_Out.end(), p, p + n);
    }
    void WriteString(const std::string& text)
    {
        WriteBytes(text.data(), text.size());
        m_Out.push_back(0);
    }

private:
    std::vector<uint8_t>& m_Out;
    bool m_Swap;
};
