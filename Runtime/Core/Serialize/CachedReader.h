#pragma once

#include <cstddef>
#include <cstdint>

// Little-endian input from a memory range. A read past the end is reported
// once and yields zero bytes from then on, so a truncated stream can never
// make a reader run off its buffer.
class CachedReader
{
public:
    CachedReader(const void* data, size_t size, const char* pathName = "");

    void Read(void* dst, size_t size);
    void Skip(size_t size);
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    int16_t ReadInt16();
    uint16_t ReadUInt16();
    uint8_t ReadUInt8();

    size_t GetPosition() const { return m_Position; }
    size_t GetSize() const { return m_Size; }
    size_t GetRemaining() const { return m_Position < m_Size ? m_Size - m_Position : 0; }
    bool HasFailed() const { return m_Failed; }
    // Marks the stream as bad without reading further (bad counts found by
    // the visitor); the first failure is the one that was reported.
    void MarkFailed() { m_Failed = true; }
    const char* GetPathName() const { return m_PathName; }

    // The resource image (bulk data stored beside the stream) that the next
    // array read refers to; null when none is active.
    void SetActiveResourceImage(const uint8_t* data, size_t size)
    {
        m_ResourceImage = data;
        m_ResourceImageSize = size;
        m_ResourceImagePending = true;
    }
    bool IsResourceImagePending() const { return m_ResourceImagePending; }
    void ClearActiveResourceImage()
    {
        m_ResourceImage = nullptr;
        m_ResourceImageSize = 0;
        m_ResourceImagePending = false;
    }
    const uint8_t* GetResourceImage() const { return m_ResourceImage; }
    size_t GetResourceImageSize() const { return m_ResourceImageSize; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Failed = false;
    const char* m_PathName;
    const uint8_t* m_ResourceImage = nullptr;
    size_t m_ResourceImageSize = 0;
    bool m_ResourceImagePending = false;
};
