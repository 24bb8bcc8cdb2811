/*
 * Turns a downloaded web file into a file stream on a worker thread and reports which of its
 * levels are usable. FeedDownloadedData() packs incoming bytes into pooled blocks; Run() takes
 * them in order and ProcessBlock() parses the header from the first one, then feeds the rest to a
 * memory or disk-cache FileStream. When the last block is done, the length and level table are
 * checked before the file stream is completed. UpdateLevels() later turns the processed byte count
 * into available levels. m_PendingMutex guards the block queue; StreamMutex(), shared by all
 * streams, guards headers, file streams and the live list.
 */
#include "Runtime/Player/Streams/KorvaWebStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/Streams/FileStream.h"
#include "Runtime/Player/Streams/StreamText.h"

namespace
{
const char kHeaderError[] = "Invalid Korva Web File (Can't parse header).";
const char kEmptyLevelTableError[] = "Invalid Korva Web File (The level table is empty).";
// Counted per stream, from the moment a block is claimed for filling until it has been processed,
// so a stream buffers at most 10 * 131072 = 1310720 bytes.
const int kMaxBlocksInFlight = 10;
const size_t kMaxFreeBlocks = 3;
const std::chrono::milliseconds kPollInterval(50);

// The free 131072-byte blocks, shared by every stream of the process.
struct StreamBlockPool
{
    std::mutex mutex;
    std::vector<uint8_t*> free;
    ~StreamBlockPool()
    {
        // The std:: prefix is needed because the member named free hides the C function inside
        // this struct.
        for (uint8_t* block : free)
            std::free(block);
    }
};

StreamBlockPool& BlockPool()
{
    // Built on first use, which the language makes thread-safe, so any stream thread may be the
    // first to ask for it.
    static StreamBlockPool pool;
    return pool;
}

// Head of the doubly linked list threaded through m_Next and m_Previous; read and changed only
// under StreamMutex().
KorvaWebStream* s_FirstLiveStream = nullptr;
} // namespace

// Hands out the most recently returned block, or a new one when the pool is empty. The contents
// are not cleared, and the result is null when the heap has no memory. The caller owns the block
// until it passes it to ReturnStreamBlock().
uint8_t* TakeStreamBlock()
{
    StreamBlockPool& pool = BlockPool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (!pool.free.empty())
        {
            uint8_t* block = pool.free.back();
            pool.free.pop_back();
            return block;
        }
    }
    // Pool blocks outlive the engine's allocators (the pool is released at
    // exit), so they come from the C heap.
    return static_cast<uint8_t*>(std::malloc(kWebStreamBlockSize));
}

// Takes ownership back; null is ignored. A block is kept while the pool holds three or fewer, so
// the pool can grow to four, and a further one goes to the C heap, outside the lock.
void ReturnStreamBlock(uint8_t* block)
{
    if (!block)
        return;
    StreamBlockPool& pool = BlockPool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.free.size() <= kMaxFreeBlocks)
        {
            pool.free.push_back(block);
            return;
        }
    }
    std::free(block);
}

int GetFreeStreamBlockCount()
{
    StreamBlockPool& pool = BlockPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return int(pool.free.size());
}

// Reads the fields strictly in order, each read moving position forward. Up to the header size,
// running out of bytes means more data is needed; after it, the same condition means the file is
// invalid, because the whole header is known to be present. On any result but kWebStreamParsed the
// header may be partly filled and must not be used.
int ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end)
{
    if (!begin || end <= begin)
        return kWebStreamNeedsMoreData;
    uint64_t available = uint64_t(end - begin);
    uint32_t limit = uint32_t(std::min<uint64_t>(available, 0xFFFFFFFFu));
    uint32_t position = 0;
    std::string signature;
    if (!ReadStreamText(begin, limit, position, signature))
        return kWebStreamNeedsMoreData;
    if (signature != "KorvaWeb" && signature != "KorvaRaw")
        return kWebStreamInvalid;
    header.compressed = signature == "KorvaWeb";
    if (!ReadStreamU32(begin, limit, position, header.version) ||
        !ReadStreamText(begin, limit, position, header.firstVersion) ||
        !ReadStreamText(begin, limit, position, header.secondVersion) ||
        !ReadStreamU32(begin, limit, position, header.reserved) ||
        !ReadStreamU32(begin, limit, position, header.headerSize))
        return kWebStreamNeedsMoreData;
    // ProcessBlock() relies on this test: it later subtracts headerSize from the block's length
    // without checking again.
    if (available < header.headerSize)
        return kWebStreamNeedsMoreData;
    // Every later field lies inside the header: one that runs past the size
    // the header states makes it no web stream, however many bytes follow.
    if (header.headerSize < position)
        return kWebStreamInvalid;
    const uint32_t headerEnd = header.headerSize;
    uint32_t levelCount = 0;
    if (!ReadStreamU32(begin, headerEnd, position, header.levelsRequired) ||
        !ReadStreamU32(begin, headerEnd, position, levelCount))
        return kWebStreamInvalid;
    if (levelCount < header.levelsRequired)
        return kWebStreamInvalid;
    // Each level takes 8 bytes. Checking the count against what is left of the header stops a huge
    // claim before resize() reserves memory for it. The product is 64-bit because a count of
    // 0x20000000 would wrap to 0 in 32 bits and pass. The right side cannot wrap, since position
    // never passes headerEnd.
    if (uint64_t(levelCount) * 8 > headerEnd - position)
        return kWebStreamInvalid;
    header.levels.resize(levelCount);
    for (WebStreamLevel& level : header.levels)
        if (!ReadStreamU32(begin, headerEnd, position, level.compressedEnd) ||
            !ReadStreamU32(begin, headerEnd, position, level.uncompressedEnd))
            return kWebStreamInvalid;
    // Headers below version 2 or 3 lack these fields, so they get a defined value of 0.
    header.completeSize = 0;
    header.directoryBlockSize = 0;
    if (header.version >= 2 && !ReadStreamU32(begin, headerEnd, position, header.completeSize))
        return kWebStreamInvalid;
    if (header.version >= 3 && !ReadStreamU32(begin, headerEnd, position, header.directoryBlockSize))
        return kWebStreamInvalid;
    header.complete = true;
    return kWebStreamParsed;
}

// Takes the largest end, not the last, so the result holds for levels in any order: ends of 100,
// 300 and 200 give 300. Without levels it is 0.
uint32_t DeclaredUncompressedSize(const WebStreamHeader& header)
{
    uint32_t size = 0;
    for (const WebStreamLevel& level : header.levels)
        size = std::max(size, level.uncompressedEnd);
    return size;
}

// Returns an empty text when the levels needed for readiness all lie inside the content. With two
// levels required, ends of 100 and 500 and 400 bytes processed, level 0 passes and level 1 is
// reported. Levels beyond the required ones are not checked.
std::string UnreachableLevelError(const WebStreamHeader& header, uint32_t processed)
{
    // The stream becomes ready once its required levels are there, and a
    // stream requiring none once its first level is: without that it would
    // never be done.
    if (header.levels.empty())
        return kEmptyLevelTableError;
    const size_t needed = std::max<size_t>(1, std::min<size_t>(header.levelsRequired, header.levels.size()));
    for (size_t i = 0; i < needed; ++i)
        if (header.levels[i].uncompressedEnd > processed)
            return FormatText("Invalid Korva Web File (Level %d ends at byte %u, past the %u bytes of the content).",
                              int(i), header.levels[i].uncompressedEnd, processed);
    return std::string();
}

// One mutex serves all streams because the live list links them together. It has to be recursive:
// Release() and UpdateLevels() hold it while calling Unlink(), and UpdateAllWebStreams() holds it
// while calling Retain(), which lock it again.
std::recursive_mutex& KorvaWebStream::StreamMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

KorvaWebStream::KorvaWebStream(const std::string& cacheUrl, int cacheVersion, uint32_t expectedCrc)
    : m_CacheUrl(cacheUrl), m_CacheVersion(cacheVersion), m_ExpectedCrc(expectedCrc)
{
    // The stream is visible to UpdateAllWebStreams() from here on, before its creator holds a
    // reference. The thread starts last, once every member it reads has been set.
    Link();
    m_Thread.SetName("KorvaWebStream");
    m_Thread.Start(&KorvaWebStream::ThreadEntry, this);
}

// The order matters: the worker must be told to stop and joined before the file stream and queue
// go away, since it uses both. Once it has ended, the queue is emptied without a lock, so no
// feeder may still be running. Unlink() does nothing if Release() has already taken the stream
// out.
KorvaWebStream::~KorvaWebStream()
{
    {
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        m_Stop = true;
    }
    m_PendingSignal.notify_all();
    m_Thread.Join(true);
    {
        std::lock_guard<std::recursive_mutex> lock(StreamMutex());
        delete m_FileStream;
        m_FileStream = nullptr;
    }
    for (auto& pending : m_PendingBlocks)
        ReturnStreamBlock(pending.second);
    m_PendingBlocks.clear();
    Unlink();
}

void KorvaWebStream::Link()
{
    std::lock_guard<std::recursive_mutex> lock(StreamMutex());
    m_Next = s_FirstLiveStream;
    if (m_Next)
        m_Next->m_Previous = this;
    m_Previous = nullptr;
    s_FirstLiveStream = this;
    m_Linked = true;
}

void KorvaWebStream::Unlink()
{
    std::lock_guard<std::recursive_mutex> lock(StreamMutex());
    if (!m_Linked)
        return;
    if (m_Previous)
        m_Previous->m_Next = m_Next;
    else
        s_FirstLiveStream = m_Next;
    if (m_Next)
        m_Next->m_Previous = m_Previous;
    m_Previous = m_Next = nullptr;
    m_Linked = false;
}

void KorvaWebStream::Retain()
{
    std::lock_guard<std::recursive_mutex> lock(StreamMutex());
    ++m_ReferenceCount;
}

void KorvaWebStream::Release()
{
    {
        std::lock_guard<std::recursive_mutex> lock(StreamMutex());
        if (--m_ReferenceCount > 0)
            return;
        // Out of the live list together with the last reference: the
        // frame's walk of the live streams never takes up a stream that is
        // being destroyed.
        Unlink();
    }
    // Done after the lock is released: the destructor joins the worker, which may be waiting for
    // StreamMutex() itself, and holding it here would block both forever.
    delete this;
}

std::string KorvaWebStream::GetError() const
{
    std::lock_guard<std::mutex> lock(m_ErrorMutex);
    return m_Error;
}

std::string KorvaWebStream::GetCacheUrl() const
{
    std::lock_guard<std::recursive_mutex> lock(StreamMutex());
    return m_CacheUrl;
}

// The text is stored before the flag is raised, so whoever sees m_Failed set finds the message
// already there. A later failure replaces the text.
void KorvaWebStream::Fail(const std::string& error)
{
    {
        std::lock_guard<std::mutex> lock(m_ErrorMutex);
        m_Error = error;
    }
    m_Failed = true;
}

// Copies the data, so the caller may reuse its buffer afterwards. Pieces are packed into full
// blocks: 200000 bytes on an empty queue give one block of 131072 and one holding 68928, which the
// next call tops up. Works for one feeding thread at a time, as a partly filled block leaves the
// queue while it is being extended. When the stream fails or stops, the rest of the data is
// dropped.
void KorvaWebStream::FeedDownloadedData(const uint8_t* data, size_t length, bool downloadComplete)
{
    while (length)
    {
        uint8_t* block = nullptr;
        uint32_t fill = 0;
        {
            std::lock_guard<std::mutex> lock(m_PendingMutex);
            if (!m_PendingBlocks.empty() && m_PendingBlocks.back().first < kWebStreamBlockSize)
            {
                // The block is taken out of the queue so that the worker cannot process it during
                // the copy. It still counts as in flight, so no new claim is made for it.
                fill = m_PendingBlocks.back().first;
                block = m_PendingBlocks.back().second;
                m_PendingBlocks.pop_back();
            }
        }
        if (!block)
        {
            // At most 10 blocks in flight: a feeder that outruns the
            // decoder waits, and gives up once the stream has failed.
            while (m_BlocksInFlight.fetch_add(1) + 1 > kMaxBlocksInFlight)
            {
                // The slot is claimed first and tested afterwards, which makes both one atomic
                // step. With 10 in flight the claim makes 11, is undone here and is tried again
                // after the wait.
                m_BlocksInFlight.fetch_sub(1);
                if (m_Failed.load() || m_Stop.load())
                    return;
                std::unique_lock<std::mutex> lock(m_PendingMutex);
                // The timeout is needed: Fail() raises its flag without a signal and this
                // condition does not test m_Stop, so a feeder may notice either only when the 50
                // ms have passed.
                m_PendingSignal.wait_for(lock, kPollInterval,
                                         [&] { return m_BlocksInFlight.load() < kMaxBlocksInFlight || m_Failed.load(); });
            }
            block = TakeStreamBlock();
            if (!block)
            {
                m_BlocksInFlight.fetch_sub(1);
                Fail("Could not allocate web stream block.");
                return;
            }
        }
        uint32_t piece = uint32_t(std::min<size_t>(kWebStreamBlockSize - fill, length));
        std::memcpy(block + fill, data, piece);
        fill += piece;
        data += piece;
        length -= piece;
        {
            std::lock_guard<std::mutex> lock(m_PendingMutex);
            m_PendingBlocks.emplace_back(fill, block);
        }
        m_PendingSignal.notify_all();
    }
    if (downloadComplete)
    {
        {
            // Set only after the last block is queued; Run() depends on that order to know that an
            // empty queue means the end of the data.
            std::lock_guard<std::mutex> lock(m_PendingMutex);
            m_DownloadComplete = true;
        }
        m_PendingSignal.notify_all();
    }
}

int KorvaWebStream::ThreadEntry(void* self)
{
    static_cast<KorvaWebStream*>(self)->Run();
    return 0;
}

void KorvaWebStream::Run()
{
    while (!m_Stop.load())
    {
        // Sampled before the queue is looked at. If it is true, all blocks were queued earlier, so
        // finding the queue empty proves that nothing is left. If the flag rises during the inner
        // loop, the next outer pass picks it up.
        const bool complete = m_DownloadComplete.load();
        for (;;)
        {
            uint8_t* block = nullptr;
            uint32_t fill = 0;
            {
                std::lock_guard<std::mutex> lock(m_PendingMutex);
                if (m_Stop.load())
                    break;
                if (m_PendingBlocks.empty())
                {
                    if (!complete)
                        break;
                    // Every block is processed: the length and the level
                    // table decide.
                    std::string error;
                    {
                        // Taken while m_PendingMutex is held, which fixes the lock order: code
                        // holding StreamMutex() must not lock m_PendingMutex, or the two threads
                        // can deadlock.
                        std::lock_guard<std::recursive_mutex> streamLock(StreamMutex());
                        if (!m_Failed.load())
                        {
                            if (!m_FileStream || m_FileStream->GetProcessedSize() != m_FileStream->GetTotalSize())
                                error = "Bad file length.";
                            else
                                error = UnreachableLevelError(m_Header, m_FileStream->GetProcessedSize());
                        }
                    }
                    if (!error.empty())
                    {
                        FailBeforeCompletion(error);
                        return;
                    }
                    FinishStream();
                    return;
                }
                // A partly filled block at the front may still be extended by the feeder, so it is
                // left in place until the download is complete.
                if (m_PendingBlocks.front().first < kWebStreamBlockSize && !complete)
                    break;
                fill = m_PendingBlocks.front().first;
                block = m_PendingBlocks.front().second;
                m_PendingBlocks.pop_front();
            }
            // Runs without m_PendingMutex, so the feeder can go on queueing during decompression.
            // On false the failure is already recorded and the thread ends; blocks still queued
            // are returned by the destructor.
            bool ok = ProcessBlock(block, fill);
            ReturnStreamBlock(block);
            {
                // Under the lock, so a feeder waiting for a free block sees it.
                std::lock_guard<std::mutex> lock(m_PendingMutex);
                m_BlocksInFlight.fetch_sub(1);
            }
            m_PendingSignal.notify_all();
            if (!ok)
                return;
        }
        std::unique_lock<std::mutex> lock(m_PendingMutex);
        // Woken by a full block, the last call or the stop; polls in any
        // case. The state is tested under the lock, so no signal is missed.
        m_PendingSignal.wait_for(lock, kPollInterval,
                                 [&]
                                 {
                                     return m_Stop.load() || m_DownloadComplete.load() != complete ||
                                            (!m_PendingBlocks.empty() &&
                                             m_PendingBlocks.front().first == kWebStreamBlockSize);
                                 });
        if (m_Stop.load())
            break;
    }
    // Stopped: a stream that had not finished completes its file stream in
    // the failed state, so that nothing half-received reaches the cache.
    std::lock_guard<std::recursive_mutex> streamLock(StreamMutex());
    if (m_FileStream && !m_Finished.load())
    {
        if (!m_FileStream->HasError())
            m_FileStream->SetError("The download was stopped before it completed.");
        m_FileStream->Complete();
    }
}

bool KorvaWebStream::ProcessBlock(const uint8_t* data, uint32_t length)
{
    if (!m_HeaderParsed.load())
    {
        WebStreamHeader header;
        // A header that needs more data is an error here too: the first block arrives either full
        // or as the whole download, so the header has to fit into one block.
        if (ParseWebStreamHeader(header, data, data + length) != kWebStreamParsed)
        {
            Fail(kHeaderError);
            m_Stop = true;
            return false;
        }
        // A stream without levels never becomes ready.
        if (header.levels.empty())
        {
            Fail(kEmptyLevelTableError);
            m_Stop = true;
            return false;
        }
        {
            // Other threads read m_Header under this lock. m_HeaderParsed is raised only after the
            // copy, so a reader that sees it set finds the fields filled.
            std::lock_guard<std::recursive_mutex> lock(StreamMutex());
            m_Header = header;
        }
        data += header.headerSize;
        length -= header.headerSize;
        m_HeaderParsed = true;
    }
    std::lock_guard<std::recursive_mutex> lock(StreamMutex());
    bool created = false;
    auto makeMemoryStream = [this]() -> FileStream*
    {
        if (m_Header.compressed)
            return new CompressedFileStreamMemory(DeclaredUncompressedSize(m_Header));
        UncompressedFileStream* plain = new UncompressedFileStream();
        plain->SetExpectedSize(PlainBodySize());
        return plain;
    };
    if (!m_FileStream)
    {
        if (m_CacheUrl.empty())
            m_FileStream = makeMemoryStream();
        else if (m_Header.compressed)
            m_FileStream =
                new CompressedFileStreamDiskCache(m_CacheUrl, m_CacheVersion, DeclaredUncompressedSize(m_Header));
        else
        {
            UncompressedFileStreamDiskCache* plain = new UncompressedFileStreamDiskCache(m_CacheUrl, m_CacheVersion);
            plain->SetExpectedSize(PlainBodySize());
            m_FileStream = plain;
        }
        // Set before the first bytes are fed, and again on the memory stream that may replace this
        // one.
        m_FileStream->SetExpectedCrc(m_ExpectedCrc);
        created = true;
    }
    // Nothing is left when the header fills the block exactly; the file stream is created all the
    // same.
    if (length)
        m_FileStream->FeedData(data, length);
    // Only the block that created the stream can be replayed from the start, because it holds all
    // body bytes received so far. After later blocks the earlier ones are gone, so an error there
    // fails the stream.
    if (m_FileStream->HasError() && created && !m_FileStream->IsMemoryKind())
    {
        // The cache cannot take the bundle: it is kept in memory instead.
        ConsolePrint("%s\n", m_FileStream->GetError().c_str());
        m_FileStream->Complete();
        delete m_FileStream;
        // From now on GetCacheUrl() returns an empty text, which shows that the content is held in
        // memory.
        m_CacheUrl.clear();
        m_FileStream = makeMemoryStream();
        m_FileStream->SetExpectedCrc(m_ExpectedCrc);
        if (length)
            m_FileStream->FeedData(data, length);
    }
    if (m_FileStream->HasError())
    {
        Fail(m_FileStream->GetError());
        m_FileStream->Complete();
        m_Finished = true;
        return false;
    }
    m_BodyBytesFed.fetch_add(length);
    return true;
}

// The size of an uncompressed body without its header: a complete size of 1000 with a 60-byte
// header gives 940. Comparing the two sizes first keeps the subtraction from wrapping; a smaller
// complete size falls back to the level table.
uint32_t KorvaWebStream::PlainBodySize() const
{
    // Version 1 headers carry no complete size: the last level's end is the
    // end of the body.
    if (m_Header.completeSize >= m_Header.headerSize && m_Header.version >= 2)
        return m_Header.completeSize - m_Header.headerSize;
    return m_Header.levels.empty() ? 0 : m_Header.levels.back().compressedEnd;
}

void KorvaWebStream::FailBeforeCompletion(const std::string& error)
{
    Fail(error);
    std::lock_guard<std::recursive_mutex> streamLock(StreamMutex());
    if (m_FileStream)
    {
        // A failed stream commits nothing to the cache.
        m_FileStream->SetError(error);
        m_FileStream->Complete();
    }
    m_Finished = true;
}

// Complete() can itself raise an error, so it is tested afterwards. m_Finished is set last, still
// under the lock, so UpdateLevels() sees either the unfinished stream or the final result.
void KorvaWebStream::FinishStream()
{
    std::lock_guard<std::recursive_mutex> lock(StreamMutex());
    if (m_FileStream)
    {
        m_FileStream->Complete();
        if (m_FileStream->HasError())
            Fail(m_FileStream->GetError());
    }
    m_Finished = true;
}

// The worker ends by itself only after the last data call or a failure, so this waits until then.
// The caller must not hold StreamMutex(), which the worker needs to finish.
void KorvaWebStream::WaitAndUpdate()
{
    m_Thread.Join(false);
    UpdateLevels();
}

void KorvaWebStream::UpdateLevels()
{
    std::lock_guard<std::recursive_mutex> lock(StreamMutex());
    if (m_Failed.load() || !m_FileStream)
        return;
    const int levelCount = int(m_Header.levels.size());
    int available = m_LevelsAvailable.load();
    if (available >= levelCount && levelCount > 0)
        return;
    const uint32_t processed = m_FileStream->GetProcessedSize();
    // Counts levels in table order and stops at the first incomplete one. Ends of 100, 300 and 600
    // with 350 bytes processed give 2.
    int reached = available;
    while (reached < levelCount && m_Header.levels[size_t(reached)].uncompressedEnd <= processed)
        ++reached;
    if (reached == available)
        return;
    if (!m_FileStream->IsMemoryKind())
    {
        // Files written to the cache become usable once they are moved into place.
        if (!m_Finished.load())
            return;
    }
    else if (!m_FileStream->ReadDirectoryFromBlocks(true))
        return;
    // Reached only when the directory could be read or the cache files are in place; otherwise the
    // count stays as it was and a later call tries again. With no level required, the stream still
    // becomes ready only with its first level.
    m_LevelsAvailable = reached;
    m_Ready = uint32_t(reached) >= m_Header.levelsRequired;
    // With all levels available there is nothing more to update, so the stream leaves the list
    // while its references stay valid.
    if (reached >= levelCount)
        Unlink();
}

// A failure counts as done, so callers have to look at GetError() as well. With an expected CRC,
// readiness is reported only after the file stream has been completed; without one, the required
// levels are enough, even while later ones still arrive.
bool KorvaWebStream::IsDone()
{
    if (m_Failed.load())
        return true;
    if (m_ExpectedCrc == 0 || m_Finished.load())
        return m_Ready.load();
    return false;
}

// Measures body bytes fed against the level's end in the downloaded body: 250 of 1000 gives 0.25.
// The clamp is needed because the count runs on past the ends of earlier levels.
float KorvaWebStream::GetProgressForLevel(int level)
{
    std::lock_guard<std::recursive_mutex> lock(StreamMutex());
    if (level < 0 || level >= int(m_Header.levels.size()))
    {
        ErrorString("GetProgressForLevel level index is out of range");
        return 0.0f;
    }
    if (level < m_LevelsAvailable.load())
        return 1.0f;
    uint32_t end = m_Header.levels[size_t(level)].compressedEnd;
    float progress = end ? float(m_BodyBytesFed.load()) / float(end) : 1.0f;
    return std::min(1.0f, std::max(0.0f, progress));
}

// The last required level stands for the whole stream: with three required, it is the progress of
// level index 2.
float KorvaWebStream::GetStreamProgress()
{
    if (!m_HeaderParsed.load())
        return 0.0f;
    return GetProgressForLevel(int(m_Header.levelsRequired) - 1);
}

// Works in two passes. The first holds the lock and takes a reference to each stream; the second
// runs without it, because UpdateLevels() may unlink a stream and Release() may destroy one, which
// joins its thread.
void UpdateAllWebStreams()
{
    std::vector<KorvaWebStream*> live;
    {
        std::lock_guard<std::recursive_mutex> lock(KorvaWebStream::StreamMutex());
        for (KorvaWebStream* s = s_FirstLiveStream; s; s = s->m_Next)
        {
            // A stream its creator has not retained yet is not the walk's
            // to hold: its release here would destroy it.
            if (s->m_ReferenceCount <= 0)
                continue;
            s->Retain();
            live.push_back(s);
        }
    }
    for (KorvaWebStream* stream : live)
    {
        stream->UpdateLevels();
        stream->Release();
    }
}

int GetLiveWebStreamCount()
{
    std::lock_guard<std::recursive_mutex> lock(KorvaWebStream::StreamMutex());
    int count = 0;
    for (KorvaWebStream* s = s_FirstLiveStream; s; s = s->m_Next)
        ++count;
    return count;
}
