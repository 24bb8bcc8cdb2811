#include "Runtime/Core/Serialize/CacheReaderBase.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/mman.h>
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

namespace
{
// The address ranges of the files mapped for reading, for the bus-error
// handler, which may run on any thread at any time: each slot's range is
// written between two steps of its `generation` (odd while it changes), and
// the handler takes a range only when the generation was even and the same
// before and after it read the range. `zeroedFrom` is the lowest address
// the handler put zero pages at (0: none).
const int kMappedFileSlots = 64;
struct MappedFileSlot
{
    std::atomic<bool> used{false};
    std::atomic<uint32_t> generation{0};
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<uintptr_t> zeroedFrom{0};
};
MappedFileSlot s_MappedFiles[kMappedFileSlots];
uintptr_t s_PageSize = 4096;
// The bus-error action before the handler's, which it hands every other
// bus error to; set once, before the handler is installed.
struct sigaction s_PreviousBusAction;
std::mutex s_BusHandlerLock;
bool s_BusHandlerInstalled = false;

void SetMappedFileRange(MappedFileSlot& slot, uintptr_t begin, uintptr_t end)
{
    slot.generation.fetch_add(1, std::memory_order_acq_rel);
    slot.begin.store(begin, std::memory_order_relaxed);
    slot.end.store(end, std::memory_order_relaxed);
    slot.zeroedFrom.store(0, std::memory_order_relaxed);
    slot.generation.fetch_add(1, std::memory_order_release);
}

// A read of a mapped file's page the file no longer holds (it was cut while
// mapped, or the page could not be read) is a bus error: zero pages are
// mapped from that page to the mapping's end, and the read, made again,
// gives zeros, as a short read of the file through the cache does. Any
// other bus error goes to the action before this one (the default one ends
// the process, as before).
void OnBusError(int signalNumber, siginfo_t* info, void* context)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (MappedFileSlot& slot : s_MappedFiles)
    {
        const uint32_t before = slot.generation.load(std::memory_order_acquire);
        const uintptr_t begin = slot.begin.load(std::memory_order_relaxed);
        const uintptr_t end = slot.end.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1) || before != slot.generation.load(std::memory_order_relaxed) || begin == 0 ||
            address < begin || address >= end)
            continue;
        const uintptr_t page = address & ~(s_PageSize - 1);
        if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                 0) == MAP_FAILED)
            break;
        uintptr_t lowest = slot.zeroedFrom.load(std::memory_order_relaxed);
        while ((lowest == 0 || page < lowest) &&
               !slot.zeroedFrom.compare_exchange_weak(lowest, page, std::memory_order_release))
        {
        }
        return;
    }
    const struct sigaction& previous = s_PreviousBusAction;
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction)
    {
        previous.sa_sigaction(signalNumber, info, context);
        return;
    }
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)
    {
        previous.sa_handler(signalNumber);
        return;
    }
    // The default action: the fault happens again on return and ends the
    // process with its bus error.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
}

// A slot for a mapping of [begin, begin + size), with the handler in place:
// -1 when the handler is not the process's bus-error action (another one
// replaced it) or every slot is taken, and the file is then read without a
// mapping.
int TakeMappedFileSlot(const uint8_t* begin, size_t size)
{
    {
        std::lock_guard<std::mutex> lock(s_BusHandlerLock);
        if (!s_BusHandlerInstalled)
        {
            s_PageSize = uintptr_t(sysconf(_SC_PAGESIZE));
            struct sigaction action = {};
            action.sa_sigaction = &OnBusError;
            action.sa_flags = SA_SIGINFO;
            sigemptyset(&action.sa_mask);
            if (sigaction(SIGBUS, nullptr, &s_PreviousBusAction) != 0 || sigaction(SIGBUS, &action, nullptr) != 0)
                return -1;
            s_BusHandlerInstalled = true;
        }
        struct sigaction current;
        if (sigaction(SIGBUS, nullptr, &current) != 0 || !(current.sa_flags & SA_SIGINFO) ||
            current.sa_sigaction != &OnBusError)
            return -1;
    }
    for (int i = 0; i < kMappedFileSlots; ++i)
    {
        bool expected = false;
        if (s_MappedFiles[i].used.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        {
            SetMappedFileRange(s_MappedFiles[i], reinterpret_cast<uintptr_t>(begin),
                               reinterpret_cast<uintptr_t>(begin) + size);
            return i;
        }
    }
    return -1;
}

void GiveBackMappedFileSlot(int slot)
{
    SetMappedFileRange(s_MappedFiles[slot], 0, 0);
    s_MappedFiles[slot].used.store(false, std::memory_order_release);
}

// Whether the handler put zero pages anywhere before `end` in the slot's
// mapping: those bytes are not the file's.
bool ZeroedBefore(int slot, uintptr_t end)
{
    const uintptr_t zeroed = s_MappedFiles[slot].zeroedFrom.load(std::memory_order_acquire);
    return zeroed != 0 && zeroed < end;
}
} // namespace

FileCacherRead::FileCacherRead(const std::string& path, int32_t blockSize, int32_t maxBlocks,
                               uint32_t jobReadAheadMinimum, Mapping mapping)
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
    if (m_FileLength == 0 || mapping == kMapNever)
        return;
    if (mapping == kMapWhereNoJobReadsAhead)
    {
        JobScheduler* scheduler = GetJobScheduler();
        if (m_FileLength < kMapMinimumBytes ||
            (scheduler && scheduler->GetWorkerCount() > 0 && MayRunOnSeveralProcessors()))
            return;
    }
    // A file that cannot be mapped (or whose cuts the handler could not
    // turn into zeros) is read through the cache.
    void* map = mmap(nullptr, m_FileLength, PROT_READ, MAP_PRIVATE, m_File, 0);
    if (map == MAP_FAILED)
        return;
    m_MapSlot = TakeMappedFileSlot(static_cast<const uint8_t*>(map), m_FileLength);
    if (m_MapSlot < 0)
    {
        munmap(map, m_FileLength);
        return;
    }
    m_Map = static_cast<const uint8_t*>(map);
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
    if (m_Map)
    {
        GiveBackMappedFileSlot(m_MapSlot);
        munmap(const_cast<uint8_t*>(m_Map), m_FileLength);
    }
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

// The mapped file's block: the mapping's bytes in place; a block past the
// end has none. Kept out of the cache's own path.
__attribute__((noinline, cold)) void FileCacherRead::LockMappedBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    const uint64_t start = block < 0 ? 0 : std::min<uint64_t>(uint64_t(block) * uint32_t(m_BlockSize), m_FileLength);
    *begin = const_cast<uint8_t*>(m_Map) + start;
    *end = *begin + (block < 0 ? 0 : ValidBytesOfBlock(block));
}

void FileCacherRead::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    if (__builtin_expect(m_Map != nullptr, 0))
        return LockMappedBlock(block, begin, end);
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
    if (__builtin_expect(m_Map != nullptr, 0))
        return;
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
    if (__builtin_expect(m_Map != nullptr, 0))
        return ReadMapped(dst, position, size);
    return ReadAt(dst, position, size) == size;
}

// Pages the file no longer holds give the copy zeros (see OnBusError): a
// read that took any of them fails, as a short read does, and so does one
// past the file's length afterwards (the page a cut falls in reads zeros
// past it with no bus error).
__attribute__((noinline, cold)) bool FileCacherRead::ReadMapped(void* dst, uint32_t position, uint32_t size)
{
    std::memcpy(dst, m_Map + position, size);
    if (ZeroedBefore(m_MapSlot, reinterpret_cast<uintptr_t>(m_Map) + position + size))
        return false;
    struct stat status;
    return fstat(m_File, &status) == 0 && uint64_t(status.st_size) >= uint64_t(position) + size;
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
