#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"

// Little-endian output into a growable memory buffer. The position is
// absolute, so alignment is counted from the start of the stream.
class CachedWriter
{
public:
    explicit CachedWriter(MemLabel label = kMemSerialization) : m_Buffer(label) {}

    void Write(const void* data, size_t size)
    {
        size_t at = m_Buffer.size();
        m_Buffer.resize(at + size);
        if (size)
            std::memcpy(m_Buffer.data() + at, data, size);
    }
    void WriteUInt32(uint32_t v) { Write(&v, 4); }
    void WriteInt32(int32_t v) { Write(&v, 4); }
    void WriteInt16(int16_t v) { Write(&v, 2); }
    void WriteUInt8(uint8_t v) { Write(&v, 1); }

    size_t GetPosition() const { return m_Buffer.size(); }
    const uint8_t* GetData() const { return m_Buffer.data(); }
    const dynamic_array<uint8_t>& GetBuffer() const { return m_Buffer; }

private:
    dynamic_array<uint8_t> m_Buffer;
};
