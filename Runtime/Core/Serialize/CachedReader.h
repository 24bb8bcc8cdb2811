#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

    // Reads inside the readable part of the locked block (or of the memory
    // range) are a plain copy; everything else takes the checked slow path.
    void Read(void* dst, size_t size)
    {
        if (m_Position + size <= m_FastEnd)
        {
            if (dst && size)
                std::memcpy(dst, reinterpret_cast<const uint8_t*>(m_FastBase + m_Position), size);
            m_Position += size;
            return;
        }
        UpdateReadCache(dst, size);
    }
    void Skip(size_t size) { Read(nullptr, size); }
    // One plain value, read as Read would read its bytes.
    template <class T> T ReadValue()
    {
        T v;
        if (m_Position + sizeof(T) <= m_FastEnd)
        {
            std::memcpy(&v, reinterpret_cast<const uint8_t*>(m_FastBase + m_Position), sizeof(T));
            m_Position += sizeof(T);
            return v;
        }
        UpdateReadCache(&v, sizeof(T));
        return v;
    }
    // Two plain values stored back to back (a reference's two ids): one
    // range check for both while they lie in the window; otherwise each is
    // read as ReadValue reads it, so a cut stream fails at the same byte
    // with the same message.
    template <class T> void ReadValuePair(T& first, T& second)
    {
        if (m_Position + 2 * sizeof(T) <= m_FastEnd)
        {
            const uint8_t* at = reinterpret_cast<const uint8_t*>(m_FastBase + m_Position);
            std::memcpy(&first, at, sizeof(T));
            std::memcpy(&second, at + sizeof(T), sizeof(T));
            m_Position += 2 * sizeof(T);
            return;
        }
        UpdateReadCache(&first, sizeof(T));
        second = ReadValue<T>();
    }
    int32_t ReadInt32() { return ReadValue<int32_t>(); }
    uint32_t ReadUInt32() { return ReadValue<uint32_t>(); }
    int16_t ReadInt16() { return ReadValue<int16_t>(); }
    uint16_t ReadUInt16() { return ReadValue<uint16_t>(); }
    uint8_t ReadUInt8() { return ReadValue<uint8_t>(); }

    // The absolute position of the cursor.
    size_t GetPosition() const { return m_Position; }
    // The end of the readable range.
    size_t GetSize() const { return m_Size; }
    size_t GetRemaining() const { return m_Position < m_Size ? m_Size - m_Position : 0; }
    bool HasFailed() const { return m_Failed; }
    // Marks the stream as bad without reading further (bad counts found by
    // the visitor); the first failure is the one that was reported.
    void MarkFailed()
    {
        m_Failed = true;
        m_FastEnd = 0;
    }
    // The name of the stream for messages: the block source's name, or the
    // name given with a memory range.
    std::string GetPathName() const;
    // Releases the locked block; returns the position.
    size_t End();
    // Starts the cursor afresh on [position, position + size) of the same
    // block source, as a new cursor would be (no failure, no active
    // resource image), keeping its locked block when the range starts in
    // it: a file's objects are read one after another through one cursor
    // without a lock and an unlock of the block for each.
    void Reposition(uint32_t position, uint32_t size)
    {
        // The next object mostly starts in the block held (inside the
        // source): the window keeps the block's origin and start, only the
        // range's end moves.
        if (m_Block != -1 && size != 0 && position < m_SourceLength && size_t(position) - m_FastStart < m_BlockSize)
        {
            ResetRange(position, size);
            const size_t blockEnd = m_BlockBegin ? m_FastStart + size_t(m_BlockEnd - m_BlockBegin) : 0;
            m_FastEnd = m_BlockBegin ? (blockEnd < m_Size ? blockEnd : m_Size) : 0;
            return;
        }
        RepositionSlow(position, size);
    }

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
    void UpdateReadCache(void* dst, size_t size);
    void RepositionSlow(uint32_t position, uint32_t size);
    // The range, position and failure and image state of a fresh cursor.
    void ResetRange(uint32_t position, uint32_t size)
    {
        m_Start = position;
        m_Size = size_t(position) + size;
        m_Position = position;
        m_Failed = false;
        m_ActiveImage = nullptr;
        m_ResourceImage = nullptr;
        m_ResourceImageSize = 0;
        m_ResourceImagePending = false;
    }
    bool CheckRange(size_t size);
    void ReadFromBlocks(uint8_t* dst, size_t size);
    void LockBlock(int32_t block);
    void UnlockBlock();
    // The fast path's window over the locked block, cut at the range end.
    void SetFastWindow();

    // Memory mode: the data; block mode: the source and its locked block.
    const uint8_t* m_Data = nullptr;
    CacheReaderBase* m_Source = nullptr;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    int32_t m_Block = -1;
    uint32_t m_BlockSize = 0;
    // The source's length, measured when the cursor is made: a cursor lives
    // inside one pass over a source that does not change meanwhile.
    size_t m_SourceLength = 0;
    size_t m_Start = 0;
    size_t m_Size;
    size_t m_Position = 0;
    // The bytes the fast path may copy: absolute positions
    // [m_FastStart, m_FastEnd), the byte of position p at address
    // m_FastBase + p (the window's origin less its start, kept as a number
    // so that the fast path adds once). m_FastEnd is 0 while no block is
    // locked and once the stream has failed.
    uintptr_t m_FastBase = 0;
    size_t m_FastStart = 0;
    size_t m_FastEnd = 0;
    bool m_Failed = false;
    // Only memory ranges carry a name of their own; a block source is asked
    // for its name when a message needs it.
    std::string m_PathName;
    ResourceImage* m_Images[3] = {nullptr, nullptr, nullptr};
    const ResourceImage* m_ActiveImage = nullptr;
    const uint8_t* m_ResourceImage = nullptr;
    size_t m_ResourceImageSize = 0;
    bool m_ResourceImagePending = false;
};
