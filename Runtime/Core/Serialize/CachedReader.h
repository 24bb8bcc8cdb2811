#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CacheReaderBase;
class ResourceImage;

// Where a lazily kept resource image holds an array's bytes, for streaming
// them later.
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string path;
};

// Little-endian input, either from a memory range or from a range of a
// block source (a file through its block cache, memory blocks). Positions
// are absolute in the underlying stream, so padding is counted from its
// start. A read outside the range is reported once and yields zero bytes
// from then on, so a truncated or corrupt stream never makes a reader run
// off its data.
class CachedReader
{
public:
    CachedReader(const void* data, size_t size, const char* pathName = "");
    // Reads [position, position + size) of the source through its blocks.
    CachedReader(CacheReaderBase& source, uint32_t position, uint32_t size);
    ~CachedReader();
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;

    void Read(void* dst, size_t size);
    void Skip(size_t size);
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    int16_t ReadInt16();
    uint16_t ReadUInt16();
    uint8_t ReadUInt8();

    // The absolute position of the cursor.
    size_t GetPosition() const { return m_Position; }
    // The end of the readable range.
    size_t GetSize() const { return m_Size; }
    size_t GetRemaining() const { return m_Position < m_Size ? m_Size - m_Position : 0; }
    bool HasFailed() const { return m_Failed; }
    // Marks the stream as bad without reading further (bad counts found by
    // the visitor); the first failure is the one that was reported.
    void MarkFailed() { m_Failed = true; }
    const char* GetPathName() const { return m_PathName.c_str(); }
    // Releases the locked block; returns the position.
    size_t End();

    // The file's three resource images ("resG", "res", "resS"; any may be null).
    void SetResourceImages(ResourceImage* const images[3]);
    // Per-class read code selects the image the next array is stored in.
    bool SelectResourceImage(int index);
    void GetStreamingInfo(uint32_t offset, uint32_t size, StreamingInfo& info) const;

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
        m_ActiveImage = nullptr;
    }
    const uint8_t* GetResourceImage() const { return m_ResourceImage; }
    size_t GetResourceImageSize() const { return m_ResourceImageSize; }

private:
    bool CheckRange(size_t size);
    void ReadFromBlocks(uint8_t* dst, size_t size);
    void LockBlock(int32_t block);
    void UnlockBlock();

    // Memory mode: the data; block mode: the source and its locked block.
    const uint8_t* m_Data = nullptr;
    CacheReaderBase* m_Source = nullptr;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    int32_t m_Block = -1;
    uint32_t m_BlockSize = 0;
    size_t m_Start = 0;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Failed = false;
    std::string m_PathName;
    ResourceImage* m_Images[3] = {nullptr, nullptr, nullptr};
    const ResourceImage* m_ActiveImage = nullptr;
    const uint8_t* m_ResourceImage = nullptr;
    size_t m_ResourceImageSize = 0;
    bool m_ResourceImagePending = false;
};
