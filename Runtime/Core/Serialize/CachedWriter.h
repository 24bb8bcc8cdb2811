#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"

class CacheWriterBase;

// Little-endian output, either into a growable memory buffer of its own or
// through the blocks of a sink (a byte array, the clone writer's block
// list). The position is absolute, so alignment is counted from the start
// of the stream.
class CachedWriter
{
public:
    explicit CachedWriter(MemLabel label = kMemSerialization) : m_Buffer(label) {}
    // Writes from position 0 of the sink; CompleteWriting tells it the size.
    explicit CachedWriter(CacheWriterBase& sink);
    ~CachedWriter();
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    void Write(const void* data, size_t size)
    {
        // Empty arrays write nothing, and their data may be null.
        if (size == 0)
            return;
        if (m_Sink)
        {
            if (m_Cursor + size < m_BlockEnd)
            {
                std::memcpy(m_Cursor, data, size);
                m_Cursor += size;
                return;
            }
            UpdateWriteCache(static_cast<const uint8_t*>(data), size);
            return;
        }
        size_t at = m_Buffer.size();
        m_Buffer.resize(at + size);
        if (size)
            std::memcpy(m_Buffer.data() + at, data, size);
    }
    void WriteUInt32(uint32_t v) { Write(&v, 4); }
    void WriteInt32(int32_t v) { Write(&v, 4); }
    void WriteInt16(int16_t v) { Write(&v, 2); }
    void WriteUInt8(uint8_t v) { Write(&v, 1); }

    size_t GetPosition() const
    {
        return m_Sink ? size_t(m_Cursor - m_BlockBegin) + size_t(m_Block) * m_BlockSize : m_Buffer.size();
    }
    // Buffer mode only.
    const uint8_t* GetData() const { return m_Buffer.data(); }
    const dynamic_array<uint8_t>& GetBuffer() const { return m_Buffer; }

    // Sink mode: releases the block and tells the sink the final size.
    bool CompleteWriting();

private:
    void UpdateWriteCache(const uint8_t* data, size_t size);
    void SetPosition(size_t position);

    dynamic_array<uint8_t> m_Buffer;
    CacheWriterBase* m_Sink = nullptr;
    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    int32_t m_Block = -1;
    uint32_t m_BlockSize = 0;
};
