#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One file of a stream's directory: its bytes are [offset, end) of the
// uncompressed content. Memory streams point at their block array, from
// which the persistent manager reads the file; disk-cache streams have none.
struct StreamDirectoryEntry
{
    std::string name;
    uint32_t end = 0;
    uint8_t** blocks = nullptr;
    uint32_t offset = 0;
};

// Memory streams keep the uncompressed content in blocks of this size.
const uint32_t kFileStreamBlockSize = 102400;
// The decoder's output buffer and the largest piece written to the cache at once.
const uint32_t kFileStreamOutputSize = 262144;

// Receives the body of a web stream piece by piece on the stream's download
// thread, decompresses it when it is LZMA-compressed, and keeps the content
// in memory or writes its files into the bundle disk cache. The directory is
// also read from the main thread, so every change and walk of it (and of the
// error text) holds the stream's recursive mutex.
class FileStream
{
public:
    enum Kind
    {
        kCompressedMemory = 0,
        kCompressedDiskCache = 1,
        kUncompressedMemory = 2,
        kUncompressedDiskCache = 3
    };

    FileStream() = default;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    virtual void AddFile(const std::string& name, uint32_t offset, uint32_t end) = 0;
    virtual ~FileStream() = default;
    // Called once, when all data has been fed or the stream is abandoned.
    virtual void Complete() = 0;
    virtual void FeedData(const uint8_t* data, uint32_t length) = 0;
    virtual int GetKind() const = 0;
    virtual uint32_t GetTotalSize() const = 0;
    // Uncompressed bytes produced (compressed kinds) or body bytes received
    // (plain kinds).
    virtual uint32_t GetProcessedSize() const = 0;

    // Parses the directory at the start of the content after removing every
    // entry: true on success, else false with "Invalid Korva Web File
    // (Can't read Directory).". Entry names that could leave the folder a
    // bundle is stored in (empty, absolute, "." or ".." parts, the cache's
    // own "__info" and "__lock"), counts the data cannot hold and entries
    // past the stream's total size are refused the same way.
    bool ReadDirectory(const uint8_t* data, uint32_t length);
    // Memory kinds: re-reads the directory from block 0. In silent mode an
    // error this call produced is erased again when there was none before.
    bool ReadDirectoryFromBlocks(bool silent);
    // Compares the CRC-32 of every entry that has blocks with the expected
    // one (nothing when it is 0).
    void CheckCrc();

    std::vector<StreamDirectoryEntry> GetDirectory() const;
    std::string GetError() const;
    bool HasError() const;
    void SetError(const std::string& error);
    uint32_t GetExpectedCrc() const { return m_ExpectedCrc; }
    void SetExpectedCrc(uint32_t crc) { m_ExpectedCrc = crc; }
    bool IsMemoryKind() const { return GetKind() == kCompressedMemory || GetKind() == kUncompressedMemory; }

    // True for a name that stays inside the folder it is stored in.
    static bool IsSafeEntryName(const std::string& name);

protected:
    virtual uint8_t** GetBlocks() const { return nullptr; }
    void ClearError() { m_Error.clear(); }

    std::vector<StreamDirectoryEntry> m_Directory;
    mutable std::recursive_mutex m_DirectoryMutex;
    std::string m_Error;
    uint32_t m_ExpectedCrc = 0;
};

// The uncompressed content kept in memory: a block array of
// (size / 102400) + 1 pointers, each block allocated when its first byte
// arrives, so that a size claimed by a header reserves no memory the stream
// never delivers. Blocks never move once written.
class StreamBlockArray
{
public:
    ~StreamBlockArray();
    // False (with the message printed) when the pointer array cannot be made.
    bool Allocate(uint32_t size);
    // Copies bytes to [offset, offset + length); false when a block could not
    // be allocated (the message is printed, nothing is written there).
    bool Write(uint32_t offset, const uint8_t* data, uint32_t length);
    uint8_t** Blocks() const { return m_Blocks; }
    uint32_t Count() const { return m_Count; }

private:
    uint8_t** m_Blocks = nullptr;
    uint32_t m_Count = 0;
};

struct LzmaDecoderState;

// Decodes an LZMA body. The size its LZMA header gives is refused when it
// exceeds the uncompressed size the web stream's header declares, so that a
// small body cannot expand past what the stream says it holds.
class CompressedFileStream : public FileStream
{
public:
    explicit CompressedFileStream(uint32_t declaredSize);
    ~CompressedFileStream() override;
    void FeedData(const uint8_t* data, uint32_t length) override;
    uint32_t GetTotalSize() const override { return m_TotalSize; }
    uint32_t GetProcessedSize() const override { return m_Decoded; }
    virtual void WriteDecompressed(uint32_t length) = 0;

protected:
    void ReleaseDecoder();
    const uint8_t* OutputBuffer() const { return m_Output; }
    // Makes room in the dictionary for `room` more bytes of output, up to
    // the dictionary's full size; false when memory runs out.
    bool GrowDictionary(size_t room);

    bool m_DecoderReady = false;
    std::unique_ptr<LzmaDecoderState> m_Decoder;
    uint32_t m_TotalSize = 0;
    uint32_t m_DeclaredSize;
    uint32_t m_Decoded = 0;
    uint8_t* m_Output = nullptr;
};

class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    explicit CompressedFileStreamMemory(uint32_t declaredSize) : CompressedFileStream(declaredSize) {}
    void AddFile(const std::string& name, uint32_t offset, uint32_t end) override;
    void Complete() override;
    int GetKind() const override { return kCompressedMemory; }
    void WriteDecompressed(uint32_t length) override;

protected:
    uint8_t** GetBlocks() const override { return m_Blocks.Blocks(); }

private:
    StreamBlockArray m_Blocks;
    bool m_BlocksAllocated = false;
};

class UncompressedFileStream : public FileStream
{
public:
    void AddFile(const std::string& name, uint32_t offset, uint32_t end) override;
    void Complete() override;
    void FeedData(const uint8_t* data, uint32_t length) override;
    int GetKind() const override { return kUncompressedMemory; }
    uint32_t GetTotalSize() const override { return m_ExpectedSize; }
    uint32_t GetProcessedSize() const override { return m_Received; }
    void SetExpectedSize(uint32_t size) { m_ExpectedSize = size; }

protected:
    uint8_t** GetBlocks() const override { return m_Blocks.Blocks(); }

    uint32_t m_ExpectedSize = 0;
    uint32_t m_Received = 0;

private:
    StreamBlockArray m_Blocks;
    bool m_BlocksAllocated = false;
};

// Writes the files of one bundle into a fresh working folder of the disk
// cache and, on a successful completion, moves the folder into place. Both
// disk-cache kinds route their uncompressed bytes through one of these.
class StreamCacheWriter
{
public:
    StreamCacheWriter(FileStream& owner, const std::string& url, int version);
    ~StreamCacheWriter();
    // The next uncompressed bytes, at content offset `position`. Until the
    // directory has been read the bytes are held back (at most one output
    // buffer's worth), then written; the space check runs once the size to
    // write is known.
    void Write(uint32_t position, const uint8_t* data, uint32_t length, uint32_t totalSize);
    // Moves the files into the cache; nothing when the owner holds an error.
    void Commit();
    bool IsCommitted() const { return m_Committed; }
    const std::string& GetTempFolder() const { return m_TempFolder; }

private:
    void WriteChunk(uint32_t position, const uint8_t* data, uint32_t length);
    void Discard();

    FileStream& m_Owner;
    std::string m_Url;
    int m_Version;
    std::string m_TempFolder;
    FILE* m_LockFile = nullptr;
    FILE* m_DataFile = nullptr;
    std::string m_OpenEntry;
    uint32_t m_BytesWritten = 0;
    bool m_DirectoryRead = false;
    std::vector<uint8_t> m_Held;
    bool m_Committed = false;
};

class CompressedFileStreamDiskCache : public CompressedFileStream
{
public:
    CompressedFileStreamDiskCache(const std::string& url, int version, uint32_t declaredSize);
    void AddFile(const std::string& name, uint32_t offset, uint32_t end) override;
    void Complete() override;
    int GetKind() const override { return kCompressedDiskCache; }
    void WriteDecompressed(uint32_t length) override;
    const StreamCacheWriter& GetWriter() const { return m_Writer; }

private:
    StreamCacheWriter m_Writer;
};

class UncompressedFileStreamDiskCache : public UncompressedFileStream
{
public:
    UncompressedFileStreamDiskCache(const std::string& url, int version);
    void AddFile(const std::string& name, uint32_t offset, uint32_t end) override;
    void Complete() override;
    void FeedData(const uint8_t* data, uint32_t length) override;
    int GetKind() const override { return kUncompressedDiskCache; }
    const StreamCacheWriter& GetWriter() const { return m_Writer; }

private:
    StreamCacheWriter m_Writer;
};

// Reads a big-endian u32 and a zero-ended text from [*position, end);
// false (position unchanged) when it runs past the end.
bool ReadStreamU32(const uint8_t* data, uint32_t end, uint32_t& position, uint32_t& value);
bool ReadStreamText(const uint8_t* data, uint32_t end, uint32_t& position, std::string& text);
