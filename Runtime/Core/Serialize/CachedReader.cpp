#include "Runtime/Core/Serialize/CachedReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/CacheReaderBase.h"

CachedReader::CachedReader(const void* data, size_t size, const char* pathName)
    : m_Data(static_cast<const uint8_t*>(data)), m_Size(data ? size : 0), m_PathName(pathName ? pathName : "")
{
}

CachedReader::CachedReader(CacheReaderBase& source, uint32_t position, uint32_t size)
    : m_Source(&source), m_BlockSize(uint32_t(source.GetCacheSize())), m_Start(position),
      m_Size(size_t(position) + size), m_Position(position), m_PathName(source.GetPathName())
{
    CheckRange(0);
}

CachedReader::~CachedReader()
{
    UnlockBlock();
}

size_t CachedReader::End()
{
    UnlockBlock();
    return m_Position;
}

void CachedReader::LockBlock(int32_t block)
{
    if (block == m_Block)
        return;
    UnlockBlock();
    m_Source->LockCacheBlock(block, &m_BlockBegin, &m_BlockEnd);
    m_Block = block;
}

void CachedReader::UnlockBlock()
{
    if (m_Source && m_Block != -1)
        m_Source->UnlockCacheBlock(m_Block);
    m_Block = -1;
    m_BlockBegin = m_BlockEnd = nullptr;
}

// Reports the first read outside the source or the range, then fails every
// later read without a message.
bool CachedReader::CheckRange(size_t size)
{
    if (m_Failed)
        return false;
    if (!m_Source)
    {
        if (size <= GetRemaining())
            return true;
        ErrorString("Reading past the end of the stream '" + m_PathName + "' (" + std::to_string(size) +
                    " bytes at position " + std::to_string(m_Position) + " of " + std::to_string(m_Size) + ")");
        m_Failed = true;
        return false;
    }
    const size_t end = m_Position + size;
    const char* relation = nullptr;
    size_t limit = 0;
    if (end > m_Source->GetFileLength())
        relation = ">", limit = m_Source->GetFileLength();
    else if (end > m_Size)
        relation = ">", limit = m_Size;
    else if (m_Position < m_Start)
        relation = "<", limit = m_Start;
    if (!relation)
        return true;
    char message[1024];
    std::snprintf(message, sizeof(message),
                  "The file '%s' is corrupted! Remove it and launch korva again!\n[Position out of bounds! %zu %s "
                  "%zu]",
                  m_PathName.c_str(), end, relation, limit);
    ErrorString(message);
    m_Failed = true;
    return false;
}

void CachedReader::ReadFromBlocks(uint8_t* dst, size_t size)
{
    // Whole blocks in the middle of a long read go around the cache.
    if (size >= 2 * size_t(m_BlockSize))
    {
        size_t head = (m_BlockSize - m_Position % m_BlockSize) % m_BlockSize;
        if (head)
        {
            ReadFromBlocks(dst, head);
            dst += head;
            size -= head;
        }
        size_t middle = size - size % m_BlockSize;
        bool ok = m_Source->DirectRead(dst, uint32_t(m_Position), uint32_t(middle));
        if (!ok)
            std::memset(dst, 0, middle);
        m_Position += middle;
        dst += middle;
        size -= middle;
    }
    while (size)
    {
        int32_t block = int32_t(m_Position / m_BlockSize);
        LockBlock(block);
        size_t inBlock = m_Position - size_t(block) * m_BlockSize;
        size_t valid = m_BlockBegin ? size_t(m_BlockEnd - m_BlockBegin) : 0;
        if (inBlock >= valid)
        {
            // The source gave fewer bytes than its length promised.
            std::memset(dst, 0, size);
            m_Position += size;
            m_Failed = true;
            return;
        }
        size_t n = std::min(size, valid - inBlock);
        std::memcpy(dst, m_BlockBegin + inBlock, n);
        m_Position += n;
        dst += n;
        size -= n;
    }
}

void CachedReader::Read(void* dst, size_t size)
{
    if (size == 0)
        return;
    // Fast path: the bytes lie in the locked block.
    if (m_Source && !m_Failed && m_Block != -1 && m_Position + size <= m_Size)
    {
        size_t inBlock = m_Position - size_t(m_Block) * m_BlockSize;
        if (m_Position >= size_t(m_Block) * m_BlockSize && inBlock + size <= size_t(m_BlockEnd - m_BlockBegin))
        {
            if (dst)
                std::memcpy(dst, m_BlockBegin + inBlock, size);
            m_Position += size;
            return;
        }
    }
    if (!CheckRange(size))
    {
        if (dst)
            std::memset(dst, 0, size);
        m_Position = std::max(m_Position, m_Size);
        return;
    }
    if (!m_Source)
    {
        if (dst)
            std::memcpy(dst, m_Data + m_Position, size);
        m_Position += size;
        return;
    }
    if (!dst)
    {
        m_Position += size;
        return;
    }
    ReadFromBlocks(static_cast<uint8_t*>(dst), size);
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

void CachedReader::SetResourceImages(ResourceImage* const images[3])
{
    for (int i = 0; i < 3; ++i)
        m_Images[i] = images ? images[i] : nullptr;
}

bool CachedReader::SelectResourceImage(int index)
{
    if (index < 0 || index >= 3 || !m_Images[index])
    {
        // The read pass reports the missing image when the array is read.
        SetActiveResourceImage(nullptr, 0);
        return false;
    }
    m_ActiveImage = m_Images[index];
    SetActiveResourceImage(m_ActiveImage->GetData(), m_ActiveImage->GetSize());
    return true;
}

void CachedReader::GetStreamingInfo(uint32_t offset, uint32_t size, StreamingInfo& info) const
{
    info.offset = offset;
    info.size = size;
    info.path = m_ActiveImage ? m_ActiveImage->GetPath() : std::string();
}
