#include "Runtime/Core/Serialize/CacheReaderBase.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

uint8_t* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

uint8_t* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

// ---------------------------------------------------------------- file source

FileCacherRead::FileCacherRead(const std::string& path, int32_t blockSize, int32_t maxBlocks,
                               uint32_t jobReadAheadMinimum)
    : m_Path(MakeAbsolutePath(path)), m_BlockSize(blockSize), m_MaxBlocks(maxBlocks),
      m_JobReadAheadMinimum(jobReadAheadMinimum)
{
    m_File = open(m_Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_File < 0)
    {
        ErrorString("Could not open file " + m_Path + " for read");
        return;
    }
    // The length of what was opened, asked of the descriptor itself: one
    // call, and the length is that of the file the reads read, even when
    // the path is replaced meanwhile. Anything but a regular file reads as
    // empty.
    struct stat status;
    if (fstat(m_File, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        m_FileLength = uint32_t(std::min<uint64_t>(uint64_t(status.st_size), 0xFFFFFFFFu));
}

// The read-ahead window's size: a pass through a file of small blocks
// makes one system read per this many bytes.
static const uint32_t kReadAheadBytes = 65536;

FileCacherRead::~FileCacherRead()
{
    SettleNextWindow();
    if (m_Next.memory)
        FreeMemory(m_Next.memory, kMemFile);
    if (m_Ahead)
        FreeMemory(m_Ahead, kMemFile);
    for (Block& block : m_Blocks)
        if (!block.inWindow)
            FreeMemory(block.data, kMemFile);
    if (m_File >= 0)
        close(m_File);
}

size_t FileCacherRead::ReadAt(void* dst, uint64_t position, size_t size) const
{
    // Positional reads: the block cache keeps no file offset of its own.
    size_t done = 0;
    while (done < size && m_File >= 0)
    {
        ssize_t got = pread(m_File, static_cast<uint8_t*>(dst) + done, size - done, off_t(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    return done;
}

bool FileCacherRead::DropWindowViews()
{
    bool none = true;
    for (size_t i = 0; i < m_Blocks.size();)
    {
        if (!m_Blocks[i].inWindow)
            ++i;
        else if (m_Blocks[i].lockCount > 0)
        {
            none = false;
            ++i;
        }
        else
            m_Blocks.erase(m_Blocks.begin() + std::ptrdiff_t(i));
    }
    return none;
}

void FileCacherRead::ReleaseReadAhead(bool passEnded)
{
    m_AheadStart = 0;
    m_AheadSize = 0;
    if (!passEnded)
        return;
    SettleNextWindow();
    m_Next.done = false;
    if (m_Next.memory)
    {
        FreeMemory(m_Next.memory, kMemFile);
        m_Next.memory = nullptr;
    }
    if (m_Ahead && DropWindowViews())
    {
        FreeMemory(m_Ahead, kMemFile);
        m_Ahead = nullptr;
    }
}

void FileCacherRead::EndPass()
{
    SettleNextWindow();
    m_Next.done = false;
}

int FileCacherRead::ReadNextWindowJob(void* userData)
{
    FileCacherRead& file = *static_cast<FileCacherRead*>(userData);
    file.m_Next.got = uint32_t(file.ReadAt(file.m_Next.memory, file.m_Next.start, file.m_Next.size));
    return 0;
}

// Job groups held by windows being read ahead, in every cache: a file read
// part way (an object loaded by itself) keeps its group until its pass goes
// on, ends or the file closes, so the read-aheads take at most a few of the
// groups, leaving the rest for the frame's own jobs.
static const int32_t kReadAheadGroupLimit = 2;
static std::atomic<int32_t> s_ReadAheadGroups{0};

void FileCacherRead::SettleNextWindow()
{
    if (m_Next.group < 0)
        return;
    // The job may not have run when its scheduler is gone.
    m_Next.done = GetJobSchedulerGeneration() == m_Next.generation;
    if (m_Next.done)
        m_Next.scheduler->CompleteGroup(m_Next.group);
    m_Next.group = -1;
    s_ReadAheadGroups.fetch_sub(1, std::memory_order_relaxed);
}

void FileCacherRead::ReadNextWindowAhead(uint64_t position, uint32_t size)
{
    JobScheduler* scheduler = GetJobScheduler();
    if (!scheduler || scheduler->GetWorkerCount() == 0 || m_JobsMayReadAhead == 0)
        return;
    if (m_JobsMayReadAhead < 0)
    {
        // On one processor a worker would only take turns with the pass.
        m_JobsMayReadAhead = position + m_JobReadAheadMinimum <= m_FileLength && MayRunOnSeveralProcessors() ? 1 : 0;
        if (!m_JobsMayReadAhead)
            return;
    }
    if (!m_Next.memory)
        m_Next.memory = static_cast<uint8_t*>(KORVA_MALLOC(kMemFile, size_t(size)));
    if (!m_Next.memory)
        return;
    m_Next.start = position;
    m_Next.size = size;
    m_Next.got = 0;
    m_Next.done = false;
    // With the read-aheads' share of the groups taken, or every group in
    // use, the pass reads the window itself.
    int group = -1;
    if (s_ReadAheadGroups.fetch_add(1, std::memory_order_relaxed) < kReadAheadGroupLimit)
        group = scheduler->TryClaimGroup(1);
    if (group >= 0 && !scheduler->AddJob(group, &ReadNextWindowJob, this, nullptr))
    {
        scheduler->CompleteGroup(group);
        group = -1;
    }
    if (group < 0)
    {
        s_ReadAheadGroups.fetch_sub(1, std::memory_order_relaxed);
        return;
    }
    m_Next.group = group;
    m_Next.scheduler = scheduler;
    m_Next.generation = GetJobSchedulerGeneration();
}

uint32_t FileCacherRead::MakeWindow(uint64_t position, uint32_t size)
{
    m_AheadStart = position;
    SettleNextWindow();
    if (m_Next.done && m_Next.start == position && m_Next.size == size)
    {
        // The job's memory becomes the window's, and the window's (which no
        // block shows any more) the next job's.
        std::swap(m_Ahead, m_Next.memory);
        m_AheadSize = m_Next.got;
        ++m_WindowsReadByJobs;
    }
    else
        m_AheadSize = uint32_t(ReadAt(m_Ahead, position, size));
    m_Next.done = false;
    // The window after this one, when it is not the pass's last (which is
    // copied out and let go, see WindowView) and this one came whole.
    const uint64_t next = position + size;
    if (m_AheadSize == size && next + size < m_FileLength)
        ReadNextWindowAhead(next, size);
    return m_AheadSize;
}

size_t FileCacherRead::FillBlock(uint8_t* dst, int32_t block, uint32_t size)
{
    const uint64_t position = uint64_t(block) * uint64_t(m_BlockSize);
    const bool sequential = block == m_LastFilled + 1;
    m_LastFilled = block;
    const uint32_t windowBlocks = kReadAheadBytes / uint32_t(m_BlockSize);
    if (m_AheadSize && position >= m_AheadStart && position + size <= m_AheadStart + m_AheadSize)
    {
        std::memcpy(dst, m_Ahead + (position - m_AheadStart), size);
        if (position + size == m_AheadStart + m_AheadSize)
            ReleaseReadAhead(position + size >= m_FileLength);
        return size;
    }
    // Blocks taken out of order, and caches of large blocks, read each
    // block by itself.
    if (!sequential || windowBlocks < 2)
        return ReadAt(dst, position, size);
    const uint32_t window =
        uint32_t(std::min<uint64_t>(uint64_t(windowBlocks) * uint32_t(m_BlockSize), uint64_t(m_FileLength) - position));
    if (window <= size)
    {
        ReleaseReadAhead(true);
        return ReadAt(dst, position, size);
    }
    // A locked block still shows the window's bytes in place: they stay
    // as they are, and this block is read by itself.
    if (!DropWindowViews())
        return ReadAt(dst, position, size);
    if (!m_Ahead)
        m_Ahead = static_cast<uint8_t*>(KORVA_MALLOC(kMemFile, size_t(windowBlocks) * uint32_t(m_BlockSize)));
    if (!m_Ahead)
        return ReadAt(dst, position, size);
    m_AheadStart = position;
    m_AheadSize = uint32_t(ReadAt(m_Ahead, position, window));
    if (m_AheadSize < size)
    {
        // The file gave less than its measured length: what there is.
        const uint32_t got = m_AheadSize;
        std::memcpy(dst, m_Ahead, got);
        ReleaseReadAhead(true);
        return got;
    }
    std::memcpy(dst, m_Ahead, size);
    return size;
}

const uint8_t* FileCacherRead::WindowView(int32_t block, uint32_t size)
{
    const uint64_t position = uint64_t(block) * uint64_t(m_BlockSize);
    if (!(m_AheadSize && position >= m_AheadStart && position + size <= m_AheadStart + m_AheadSize))
    {
        // The pass reaches the next window: made here when it is not the
        // pass's last; everything else is left to FillBlock.
        const uint32_t windowBlocks = kReadAheadBytes / uint32_t(m_BlockSize);
        if (block != m_LastFilled + 1 || windowBlocks < 2)
            return nullptr;
        const uint64_t window = uint64_t(windowBlocks) * uint32_t(m_BlockSize);
        if (position + window >= m_FileLength || !DropWindowViews())
            return nullptr;
        if (!m_Ahead)
            m_Ahead = static_cast<uint8_t*>(KORVA_MALLOC(kMemFile, size_t(window)));
        if (!m_Ahead)
            return nullptr;
        if (MakeWindow(position, uint32_t(window)) < size)
        {
            // The file gave less than its measured length: FillBlock reads
            // the block again and keeps what there is.
            ReleaseReadAhead(false);
            return nullptr;
        }
    }
    else if (m_AheadStart + m_AheadSize >= m_FileLength)
        return nullptr;
    m_LastFilled = block;
    const uint8_t* view = m_Ahead + (position - m_AheadStart);
    // The window's last block empties it; its memory stays for the next.
    if (position + size == m_AheadStart + m_AheadSize)
        ReleaseReadAhead(false);
    return view;
}

uint32_t FileCacherRead::ValidBytesOfBlock(int32_t block) const
{
    int64_t start = int64_t(block) * m_BlockSize;
    int64_t left = int64_t(m_FileLength) - start;
    if (left <= 0)
        return 0;
    return uint32_t(std::min<int64_t>(left, m_BlockSize));
}

inline FileCacherRead::Block* FileCacherRead::FindBlock(int32_t block)
{
    if (m_LastUsed < m_Blocks.size() && m_Blocks[m_LastUsed].index == block)
        return &m_Blocks[m_LastUsed];
    for (size_t i = 0; i < m_Blocks.size(); ++i)
        if (m_Blocks[i].index == block)
        {
            m_LastUsed = i;
            return &m_Blocks[i];
        }
    return nullptr;
}

uint8_t* FileCacherRead::EvictOne(bool keepMemory)
{
    size_t victim = m_Blocks.size();
    for (size_t i = 0; i < m_Blocks.size(); ++i)
        if (m_Blocks[i].lockCount == 0 && (victim == m_Blocks.size() || m_Blocks[i].stamp < m_Blocks[victim].stamp))
            victim = i;
    if (victim == m_Blocks.size())
        return nullptr; // every block is locked: the cache grows instead
    uint8_t* data = m_Blocks[victim].inWindow ? nullptr : m_Blocks[victim].data;
    m_Blocks.erase(m_Blocks.begin() + std::ptrdiff_t(victim));
    if (keepMemory || !data)
        return data;
    FreeMemory(data, kMemFile);
    return nullptr;
}

void FileCacherRead::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    Block* found = FindBlock(block);
    if (!found)
    {
        Block fresh;
        fresh.index = block;
        const uint32_t valid = fresh.valid = ValidBytesOfBlock(block);
        // In a pass the block is mostly the window's bytes in place, with
        // no copy; else the evicted block's memory (all blocks are of one
        // size) holds it.
        if (const uint8_t* view = valid ? WindowView(block, valid) : nullptr)
        {
            if (int32_t(m_Blocks.size()) >= m_MaxBlocks)
                EvictOne(false);
            fresh.data = const_cast<uint8_t*>(view);
            fresh.inWindow = true;
        }
        else
        {
            uint8_t* memory = int32_t(m_Blocks.size()) >= m_MaxBlocks ? EvictOne(true) : nullptr;
            fresh.data = memory ? memory : static_cast<uint8_t*>(KORVA_MALLOC(kMemFile, size_t(m_BlockSize)));
            if (valid)
            {
                size_t got = FillBlock(fresh.data, block, valid);
                if (got < valid)
                    std::memset(fresh.data + got, 0, valid - got);
            }
        }
        auto at = std::lower_bound(m_Blocks.begin(), m_Blocks.end(), block,
                                   [](const Block& b, int32_t index) { return b.index < index; });
        m_LastUsed = size_t(at - m_Blocks.begin());
        found = &*m_Blocks.insert(at, fresh);
    }
    found->stamp = ++m_UseCounter;
    found->lockCount++;
    *begin = found->data;
    *end = found->data + found->valid;
}

void FileCacherRead::UnlockCacheBlock(int32_t block)
{
    Block* found = FindBlock(block);
    if (!found)
        return;
    if (--found->lockCount <= 0)
    {
        found->lockCount = 0;
        if (int32_t(m_Blocks.size()) > m_MaxBlocks)
            EvictOne(false);
    }
}

bool FileCacherRead::DirectRead(void* dst, uint32_t position, uint32_t size)
{
    if (position > m_FileLength || size > m_FileLength - position)
    {
        ErrorString("m_FileSize - position < size");
        return false;
    }
    if (m_File < 0)
        return false;
    return ReadAt(dst, position, size) == size;
}

// ------------------------------------------------------------ memory blocks

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t** blocks, uint32_t length, int32_t blockSize)
    : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize)
{
}

void MemoryCacherReadBlocks::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    int64_t start = int64_t(block) * m_BlockSize;
    if (!m_Blocks || block < 0 || start >= m_Length)
    {
        *begin = *end = nullptr;
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min<int64_t>(m_BlockSize, int64_t(m_Length) - start);
}

bool MemoryCacherReadBlocks::DirectRead(void* dst, uint32_t position, uint32_t size)
{
    if (position > m_Length || size > m_Length - position)
        return false;
    uint8_t* out = static_cast<uint8_t*>(dst);
    while (size)
    {
        uint32_t block = position / uint32_t(m_BlockSize);
        uint32_t inBlock = position - block * uint32_t(m_BlockSize);
        uint32_t n = std::min(size, uint32_t(m_BlockSize) - inBlock);
        std::memcpy(out, m_Blocks[block] + inBlock, n);
        out += n;
        position += n;
        size -= n;
    }
    return true;
}

// -------------------------------------------------------------- byte arrays

void MemoryCacheReader::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    ++m_LockCount;
    size_t start = size_t(block) * kBlockSize;
    if (block < 0 || start >= m_Data.size())
    {
        *begin = *end = nullptr;
        return;
    }
    *begin = const_cast<uint8_t*>(m_Data.data()) + start;
    *end = *begin + std::min<size_t>(m_Data.size() - start, kBlockSize);
}

bool MemoryCacheReader::DirectRead(void* dst, uint32_t position, uint32_t size)
{
    if (position > m_Data.size() || size > m_Data.size() - position)
        return false;
    if (size)
        std::memcpy(dst, m_Data.data() + position, size);
    return true;
}

void MemoryCacheWriter::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    ++m_LockCount;
    size_t needed = size_t(block) * kBlockSize + kBlockSize;
    if (m_Data.size() < needed)
    {
        if (m_Data.capacity() < needed)
            m_Data.reserve(std::max(needed, m_Data.capacity() * 2));
        m_Data.resize(needed);
    }
    *begin = m_Data.data() + size_t(block) * kBlockSize;
    *end = *begin + kBlockSize;
}

bool MemoryCacheWriter::CompleteWriting(uint32_t size)
{
    m_Data.resize(size);
    // The blocks grew the array by doubling: an array that owns its memory
    // gives back what lies past the final size.
    if (m_Data.owns_data() && m_Data.capacity() != m_Data.size())
    {
        dynamic_array<uint8_t> exact(m_Data.label());
        exact.resize(m_Data.size());
        if (!m_Data.empty())
            std::memcpy(exact.data(), m_Data.data(), m_Data.size());
        m_Data = std::move(exact);
    }
    return true;
}

// ----------------------------------------------------------- resource images

ResourceImage::ResourceImage(const std::string& path, bool lazy) : m_Path(path), m_Lazy(lazy)
{
    if (lazy)
        return;
    size_t size = FileSizeAtPath(path);
    if (size > 0xFFFFFFFFu)
        size = 0;
    m_Size = uint32_t(size);
    m_Data = static_cast<uint8_t*>(KORVA_MALLOC(kMemFile, m_Size ? m_Size : 1));
    if (m_Size && !ReadFileToBuffer(path, m_Data, m_Size))
        ErrorString("Resource image couldn't be loaded completely");
}

ResourceImage::~ResourceImage()
{
    if (m_Data)
        FreeMemory(m_Data, kMemFile);
}
