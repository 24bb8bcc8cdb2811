/*
 * Writes a byte stream into a sink one locked block at a time. SetPosition moves the lock and the
 * cursor together, and UpdateWriteCache calls it before each piece it copies. CompleteWriting
 * releases the last block before giving the sink the final size.
 */
#include "Runtime/Core/Serialize/CachedWriter.h"

#include <algorithm>

#include "Runtime/Core/Serialize/CacheReaderBase.h"

CachedWriter::CachedWriter(CacheWriterBase& sink)
    : m_Buffer(kMemSerialization), m_Sink(&sink), m_BlockSize(uint32_t(sink.GetCacheSize()))
{
    m_Block = 0;
    m_Sink->LockCacheBlock(0, &m_BlockBegin, &m_BlockEnd);
    m_Cursor = m_BlockBegin;
}

CachedWriter::~CachedWriter()
{
    // After CompleteWriting the sink is null, so no block is unlocked twice.
    if (m_Sink && m_Block != -1)
        m_Sink->UnlockCacheBlock(m_Block);
}

void CachedWriter::SetPosition(size_t position)
{
    // With 256-byte blocks, position 600 is byte 88 of block 2.
    int32_t block = int32_t(position / m_BlockSize);
    if (block != m_Block)
    {
        if (m_Block != -1)
            m_Sink->UnlockCacheBlock(m_Block);
        m_Sink->LockCacheBlock(block, &m_BlockBegin, &m_BlockEnd);
        m_Block = block;
    }
    m_Cursor = m_BlockBegin + (position - size_t(block) * m_BlockSize);
}

void CachedWriter::UpdateWriteCache(const uint8_t* data, size_t size)
{
    size_t position = GetPosition();
    while (size)
    {
        SetPosition(position);
        // A piece ends with its block: 100 bytes at position 200 of 256-byte blocks go as 56, then
        // 44.
        size_t n = std::min(size, size_t(m_BlockEnd - m_Cursor));
        std::memcpy(m_Cursor, data, n);
        data += n;
        size -= n;
        position += n;
        m_Cursor += n;
    }
    // The cursor rests in the block that holds the next byte.
    SetPosition(position);
}

bool CachedWriter::CompleteWriting()
{
    if (!m_Sink)
        return true;
    // Taken before the block and cursor are cleared below.
    size_t position = GetPosition();
    if (m_Block != -1)
        m_Sink->UnlockCacheBlock(m_Block);
    m_Block = -1;
    m_BlockBegin = m_BlockEnd = m_Cursor = nullptr;
    bool ok = m_Sink->CompleteWriting(uint32_t(position));
    // Positions after completion are those of the completed stream.
    m_Sink = nullptr;
    m_Buffer.clear();
    return ok;
}
