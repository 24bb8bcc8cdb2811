#include "Runtime/Core/Serialize/CachedReader.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"

CachedReader::CachedReader(const void* data, size_t size, const char* pathName)
    : m_Data(static_cast<const uint8_t*>(data)), m_Size(data ? size : 0), m_PathName(pathName ? pathName : "")
{
}

void CachedReader::Read(void* dst, size_t size)
{
    if (size == 0)
        return;
    if (m_Failed || size > GetRemaining())
    {
        if (!m_Failed)
            ErrorString(std::string("Reading past the end of the stream '") + m_PathName + "' (" +
                        std::to_string(size) + " bytes at position " + std::to_string(m_Position) + " of " +
                        std::to_string(m_Size) + ")");
        m_Failed = true;
        m_Position = m_Size;
        if (dst)
            std::memset(dst, 0, size);
        return;
    }
    if (dst)
        std::memcpy(dst, m_Data + m_Position, size);
    m_Position += size;
}

void CachedReader::Skip(size_t size)
{
    Read(nullptr, size);
}

int32_t CachedReader::ReadInt32()
{
    int32_t v;
    Read(&v, 4);
    return v;
}

uint32_t CachedReader::ReadUInt32()
{
    uint32_t v;
    Read(&v, 4);
    return v;
}

int16_t CachedReader::ReadInt16()
{
    int16_t v;
    Read(&v, 2);
    return v;
}

uint16_t CachedReader::ReadUInt16()
{
    uint16_t v;
    Read(&v, 2);
    return v;
}

uint8_t CachedReader::ReadUInt8()
{
    uint8_t v;
    Read(&v, 1);
    return v;
}
