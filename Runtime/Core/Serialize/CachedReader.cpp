#include "Runtime/Core/Serialize/CachedReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/CacheReaderBase.h"

CachedReader::CachedReader(const void* data, size_t size, const char* pathName)
    : m_Data(static_cast<const uint8_t*>(data)), m_Size(data ? size : 0), m_FastBase(uintptr_t(m_Data)),
      m_FastEnd(m_Size), m_PathName(pathName ? pathName : "")
{
}

CachedReader::CachedReader(CacheReaderBase& source, uint32_t position, uint32_t size)
    : m_Source(&source), m_BlockSize(uint32_t(source.GetCacheSize())), m_SourceLength(source.GetFileLength()),
      m_Start(position), m_Size(size_t(position) + size), m_Position(position)
{
    // The block holding the first byte is locked at once, so the first read
    // of the range takes the fast path. A range that starts inside the
    // source passes the range check; one past its end is reported there.
    if (position > m_SourceLength)
    {
        CheckRange(0);
        return;
    }
    if (size != 0 && position < m_SourceLength)
        LockBlock(int32_t(position / m_BlockSize));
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
    SetFastWindow();
}

// The fast path covers the block's valid bytes inside the range.
void CachedReader::SetFastWindow()
{
    m_FastStart = size_t(m_Block) * m_BlockSize;
    m_FastBase = uintptr_t(m_BlockBegin) - m_FastStart;
    size_t valid = m_BlockBegin ? size_t(m_BlockEnd - m_BlockBegin) : 0;
    m_FastEnd = m_Failed || !m_BlockBegin ? 0 : std::min(m_FastStart + valid, m_Size);
}

void CachedReader::RepositionSlow(uint32_t position, uint32_t size)
{
    ResetRange(position, size);
    if (!m_Source)
    {
        m_FastEnd = m_Size;
        return;
    }
    // As the constructor: the block of the first byte is locked (kept when
    // it is the one held), a range past the source's end is reported.
    if (position > m_SourceLength)
    {
        UnlockBlock();
        CheckRange(0);
        return;
    }
    if (size == 0 || position == m_SourceLength)
    {
        UnlockBlock();
        return;
    }
    // A range that starts in the block held took the inline path.
    LockBlock(int32_t(position / m_BlockSize));
}

void CachedReader::UnlockBlock()
{
    if (m_Source && m_Block != -1)
        m_Source->UnlockCacheBlock(m_Block);
    m_Block = -1;
    m_BlockBegin = m_BlockEnd = nullptr;
    if (m_Source)
        m_FastEnd = 0;
}

std::string CachedReader::GetPathName() const
{
    return m_Source ? m_Source->GetPathName() : m_PathName;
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
        MarkFailed();
        ErrorString("Reading past the end of the stream '" + m_PathName + "' (" + std::to_string(size) +
                    " bytes at position " + std::to_string(m_Position) + " of " + std::to_string(m_Size) + ")");
        return false;
    }
    const size_t end = m_Position + size;
    const char* relation = nullptr;
    size_t limit = 0;
    if (end > m_SourceLength)
        relation = ">", limit = m_SourceLength;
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
                  GetPathName().c_str(), end, relation, limit);
    MarkFailed();
    ErrorString(message);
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
            MarkFailed();
            return;
        }
        size_t n = std::min(size, valid - inBlock);
        std::memcpy(dst, m_BlockBegin + inBlock, n);
        m_Position += n;
        dst += n;
        size -= n;
    }
}

// Everything the inline fast path does not cover: the first read of a
// block, reads that cross a block end, reads outside the range, and every
// read of a failed stream (zero bytes).
void CachedReader::UpdateReadCache(void* dst, size_t size)
{
    if (size == 0)
        return;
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
