#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"

// A source of fixed-size blocks for reading: a file on disk, downloaded data
// held as memory blocks, or a byte array. Readers lock one block at a time
// and copy out of it; long reads go around the cache.
class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}
    // Copies bytes without going through the cache; false when the source
    // cannot supply them all.
    virtual bool DirectRead(void* dst, uint32_t position, uint32_t size) = 0;
    // Makes block `block` available: [begin, end) are its valid bytes.
    virtual void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int32_t block) = 0;
    virtual int32_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual uint32_t GetFileLength() const = 0;
    virtual uint8_t* GetAddressOfMemory();
    // A pass through the source is over (or paused): whatever it read ahead
    // for the pass is settled, so it holds no work of other threads.
    virtual void EndPass() {}
};

class JobScheduler;

// A block sink for writing.
class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}
    // The final size is known: the sink is cut or grown to it.
    virtual bool CompleteWriting(uint32_t size) = 0;
    virtual void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int32_t block) = 0;
    virtual int32_t GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual uint32_t GetFileLength() const = 0;
    virtual uint8_t* GetAddressOfMemory();
};

// A file on disk read through a small least-recently-used cache of blocks.
// A file that cannot be opened has length 0, so every read of it fails.
//
// A pass through the file takes its blocks from a read-ahead window; while
// it takes the blocks of one window, a job of the job system's workers reads
// the next one (when the process may run on two processors or more and a
// job group is free), so the pass meets the system's read only at its
// first windows and its last. The job reads into memory of the cache's own
// that no block shows, and the pass waits for it when it reaches that
// window; EndPass, the pass's end and the cache's destruction settle it. A
// job system gone meanwhile has run the job or never will: the window is
// then read by the pass.
//
// A file of kMapMinimumBytes or more that no job can read ahead for (the
// process runs on one processor, or the job system has no workers) is read
// through a read-only mapping of the whole file instead, when it can be
// mapped (else as above): its blocks
// are the mapping's bytes in place, and a read around the cache copies out
// of it, so its bytes are never copied into the cache's memory first. A
// file cut while it is mapped reads as a cut file read through the cache
// does: its blocks give zeros past the cut (a read of a page the file no
// longer holds, a bus error, gets zero pages mapped in its place) and reads
// around the cache that reach past it fail. The mapping is used only while
// the cache's bus-error handler is the process's (it hands every other bus
// error to the action before it).
class FileCacherRead : public CacheReaderBase
{
public:
    // The bytes a file must still hold past a pass's first window for jobs
    // to read its windows ahead: a shorter pass sets off only a few, and
    // each, coming after the workers went to sleep, wakes one (a system call
    // of several microseconds on the pass's thread, about what reading the
    // window itself costs).
    static const uint32_t kJobReadAheadMinimumBytes = 1024 * 1024;
    // The least length of a file read through a mapping: a file of 0.5 MB
    // read no faster mapped, and its opening, with the mapping's set-up,
    // faults and unmapping, took longer. A file of 50 MB read on one
    // processor took 12-15% less time mapped; with jobs reading its windows
    // ahead, it read as fast through the cache, whose read against mapping
    // and copying the file was the lower.
    static const uint32_t kMapMinimumBytes = 1024 * 1024;
    enum Mapping
    {
        kMapWhereNoJobReadsAhead, // as above
        kMapAlways,               // any file that is not empty (for the cache's tests)
        kMapNever
    };

    FileCacherRead(const std::string& path, int32_t blockSize, int32_t maxBlocks,
                   uint32_t jobReadAheadMinimum = kJobReadAheadMinimumBytes,
                   Mapping mapping = kMapWhereNoJobReadsAhead);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    bool DirectRead(void* dst, uint32_t position, uint32_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t block) override;
    int32_t GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return m_Path; }
    uint32_t GetFileLength() const override { return m_FileLength; }

    void EndPass() override;

    size_t GetCachedBlockCount() const { return m_Blocks.size(); }
    // Whether the file is read through a mapping.
    bool IsMapped() const { return m_Map != nullptr; }
    // Whether the read-ahead window's memory is held (for the cache's tests).
    bool HoldsReadAheadMemory() const { return m_Ahead != nullptr || m_Next.memory != nullptr; }
    // Windows that a job read ahead and the pass took (for the cache's tests).
    uint32_t GetWindowsReadByJobs() const { return m_WindowsReadByJobs; }

private:
    void LockMappedBlock(int32_t block, uint8_t** begin, uint8_t** end);
    bool ReadMapped(void* dst, uint32_t position, uint32_t size);
    struct Block
    {
        uint8_t* data = nullptr;
        int32_t index = 0;
        uint32_t valid = 0; // the bytes of the file it holds
        int32_t lockCount = 0;
        uint64_t stamp = 0;
        // The block's bytes are those of the read-ahead window, in place:
        // its memory is the window's, not the block's own.
        bool inWindow = false;
    };
    // The cache holds a handful of blocks (two for serialised files): a
    // short vector in block order, searched from the last block used, is
    // the block map.
    Block* FindBlock(int32_t block);
    // Drops the least recently used unlocked block; its memory is freed, or
    // handed back when `keepMemory` (null when every block is locked).
    uint8_t* EvictOne(bool keepMemory);
    uint32_t ValidBytesOfBlock(int32_t block) const;
    // Reads [position, position + size) of the file; the bytes read.
    size_t ReadAt(void* dst, uint64_t position, size_t size) const;
    // Fills a new block's `size` bytes from `position`: a block that follows
    // the last one filled comes out of the read-ahead window, so a pass
    // through the file reads it in large pieces instead of one system read
    // per block. The bytes read.
    size_t FillBlock(uint8_t* dst, int32_t block, uint32_t size);
    // The bytes of a new block taken in place from the read-ahead window
    // (made when the pass reaches it), or null: only a window that stops
    // short of the file's end hands out its blocks in place, so the last
    // one of a pass is copied and its memory let go as before.
    const uint8_t* WindowView(int32_t block, uint32_t size);
    // Drops the blocks that are views of the window and unlocked; true when
    // none is left, so the window's memory may be refilled or let go.
    bool DropWindowViews();
    // Empties the window; its memory is kept for the next one unless the
    // pass has ended (and no locked block is a view of it).
    void ReleaseReadAhead(bool passEnded);
    // The window [position, position + size) made for the pass: taken from
    // the job that read it ahead when that job read this window, else read
    // here; then the job for the window after it is set off. The bytes
    // read, as ReadAt gives them.
    uint32_t MakeWindow(uint64_t position, uint32_t size);
    // Sets off a job reading [position, position + size) into m_Next, when
    // the job system can take one.
    void ReadNextWindowAhead(uint64_t position, uint32_t size);
    // Waits for the job reading ahead, if any; its window is dropped unless
    // taken afterwards (m_Next keeps its memory).
    void SettleNextWindow();
    static int ReadNextWindowJob(void* userData);

    std::vector<Block> m_Blocks;
    size_t m_LastUsed = 0;
    std::string m_Path;
    int m_File = -1;
    // The whole file mapped read-only, or null; its slot in the mapped
    // files that the bus-error handler knows.
    const uint8_t* m_Map = nullptr;
    int m_MapSlot = -1;
    int32_t m_BlockSize;
    int32_t m_MaxBlocks;
    uint32_t m_FileLength = 0;
    uint64_t m_UseCounter = 0;
    // The read-ahead window: [m_AheadStart, m_AheadStart + m_AheadSize) of
    // the file, made by a pass through the file and emptied once its last
    // byte is taken. Its memory, made by a pass's first window, holds every
    // later window of the pass and is let go when the pass reaches the
    // file's end (or with the cache), so a file kept open holds none.
    uint8_t* m_Ahead = nullptr;
    uint64_t m_AheadStart = 0;
    uint32_t m_AheadSize = 0;
    int32_t m_LastFilled = -2;
    // The window after the current one, read by a job: while `group` is
    // not -1 the job owns `memory` and writes `got`, and nothing else
    // touches either until the group is completed. `memory` is the size of
    // a window and is let go with m_Ahead's.
    struct NextWindow
    {
        uint8_t* memory = nullptr;
        uint64_t start = 0;
        uint32_t size = 0;
        uint32_t got = 0;
        bool done = false; // the job's read is complete and its window not yet taken
        int group = -1;
        JobScheduler* scheduler = nullptr;
        uint32_t generation = 0; // the scheduler's (GetJobSchedulerGeneration)
    };
    NextWindow m_Next;
    // Whether jobs may read ahead for this cache: -1 until its first window
    // asks whether the process may run on more than one processor and the
    // file holds at least m_JobReadAheadMinimum bytes past that window.
    int8_t m_JobsMayReadAhead = -1;
    uint32_t m_JobReadAheadMinimum;
    uint32_t m_WindowsReadByJobs = 0;
};

// Externally owned memory blocks of equal size (the last may be short).
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t** blocks, uint32_t length, int32_t blockSize);

    bool DirectRead(void* dst, uint32_t position, uint32_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t) override {}
    int32_t GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return "none"; }
    uint32_t GetFileLength() const override { return m_Length; }
    uint8_t* GetAddressOfMemory() override { return m_Blocks ? m_Blocks[0] : nullptr; }

private:
    uint8_t** m_Blocks;
    uint32_t m_Length;
    int32_t m_BlockSize;
};

// An engine byte array read in blocks of 256 bytes.
class MemoryCacheReader : public CacheReaderBase
{
public:
    static const int32_t kBlockSize = 256;
    explicit MemoryCacheReader(const dynamic_array<uint8_t>& data) : m_Data(data) {}

    bool DirectRead(void* dst, uint32_t position, uint32_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t) override { --m_LockCount; }
    int32_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    uint32_t GetFileLength() const override { return uint32_t(m_Data.size()); }
    uint8_t* GetAddressOfMemory() override { return const_cast<uint8_t*>(m_Data.data()); }
    int32_t GetLockCount() const { return m_LockCount; }

private:
    const dynamic_array<uint8_t>& m_Data;
    int32_t m_LockCount = 0;
};

// An engine byte array written in blocks of 256 bytes; completing cuts it to
// the written size.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    static const int32_t kBlockSize = 256;
    explicit MemoryCacheWriter(dynamic_array<uint8_t>& data) : m_Data(data) {}

    bool CompleteWriting(uint32_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t) override { --m_LockCount; }
    int32_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    uint32_t GetFileLength() const override { return uint32_t(m_Data.size()); }

private:
    dynamic_array<uint8_t>& m_Data;
    int32_t m_LockCount = 0;
};

// A side file of a serialised file whose bytes large arrays point into. An
// eager image holds the whole file; a lazy one only its path, for data that
// is streamed later.
class ResourceImage
{
public:
    ResourceImage(const std::string& path, bool lazy);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }
    bool IsLazy() const { return m_Lazy; }

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
    std::string m_Path;
    bool m_Lazy;
};

enum ResourceImageIndex
{
    kResourceImageGPU = 0,      // "resG"
    kResourceImageResident = 1, // "res"
    kResourceImageStreamed = 2, // "resS"
    kResourceImageCount = 3
};
