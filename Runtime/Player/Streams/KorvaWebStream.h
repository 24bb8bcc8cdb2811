#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Threads/Thread.h"

class FileStream;

// The ends of one level, counted from the start of the body: compressed
// bytes that must have arrived, uncompressed bytes that must have been made.
struct WebStreamLevel
{
    uint32_t compressedEnd = 0;
    uint32_t uncompressedEnd = 0;
};

// The big-endian header at the start of a web stream: "KorvaWeb" (LZMA
// body) or "KorvaRaw" (plain body), the stream version, two kept texts, a
// kept word, the header size, the levels required, the level table, and
// from version 2 the complete size (from version 3 also the directory block
// size, which the streaming reader steps over).
struct WebStreamHeader
{
    uint32_t version = 0;
    std::string firstVersion;
    std::string secondVersion;
    uint32_t reserved = 0;
    uint32_t headerSize = 0;
    uint32_t completeSize = 0;
    uint32_t levelsRequired = 0;
    std::vector<WebStreamLevel> levels;
    uint32_t directoryBlockSize = 0;
    bool complete = false;
    bool compressed = false;
};

enum WebStreamParseResult
{
    kWebStreamParsed = 0,
    kWebStreamNeedsMoreData = 1,
    kWebStreamInvalid = 2
};

// Parses the header from [begin, end) without reading past either end or
// past the header's own size: 1 while more bytes are needed, 2 for bytes
// that are not a web stream (another signature, fewer levels than required,
// fields that run past the header size it states).
int ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end);

// The most uncompressed content the level table accounts for (its largest
// uncompressed end): a compressed body is not decoded beyond it.
uint32_t DeclaredUncompressedSize(const WebStreamHeader& header);
// Empty when the content of `processed` bytes reaches the levels the stream
// needs to be ready (at least its first); else why it never will be.
std::string UnreachableLevelError(const WebStreamHeader& header, uint32_t processed);

const uint32_t kWebStreamBlockSize = 131072;

// A web stream being received: whoever downloads it (a platform download
// callback thread, or the caller of a memory load) feeds its bytes, header
// included, with FeedDownloadedData; the stream's own download thread parses
// the header, hands the body to a file stream in 131072-byte blocks (at most
// 10 in flight, so a fast feeder waits for decompression), runs the length
// check and completes the file stream; the main thread follows the levels
// that have become available (UpdateLevels, every frame through
// UpdateAllWebStreams) and asks whether it is done.
//
// For the web-request layer: construct with the download's URL and version
// to have the body written into the bundle disk cache (empty URL and 0 for
// memory only) and the expected CRC (0 = none); Retain for each holder,
// Release when done; feed every received byte in order, from any thread,
// with downloadComplete true on the last call (an empty last call is fine).
// IsDone, GetError and IsFailed tell the outcome; CreateAssetBundleFromStream
// makes the bundle from a done stream.
class KorvaWebStream
{
public:
    KorvaWebStream(const std::string& cacheUrl, int cacheVersion, uint32_t expectedCrc);
    KorvaWebStream(const KorvaWebStream&) = delete;
    KorvaWebStream& operator=(const KorvaWebStream&) = delete;

    // A new stream has no holder: its creator takes the first reference.
    void Retain();
    // The release that drops the count to zero destroys the stream.
    void Release();

    void FeedDownloadedData(const uint8_t* data, size_t length, bool downloadComplete);
    void UpdateLevels();
    // Waits until the download thread has processed the whole stream, then
    // updates the levels.
    void WaitAndUpdate();

    bool IsDone();
    float GetProgressForLevel(int level);
    float GetStreamProgress();

    // The file stream, with the stream lock held while it is used.
    FileStream* GetFileStream() const { return m_FileStream; }
    const WebStreamHeader& GetHeader() const { return m_Header; }
    std::string GetError() const;
    bool IsFailed() const { return m_Failed.load(); }
    bool IsFinished() const { return m_Finished.load(); }
    bool IsReady() const { return m_Ready.load(); }
    bool IsHeaderParsed() const { return m_HeaderParsed.load(); }
    int GetLevelsAvailable() const { return m_LevelsAvailable.load(); }
    std::string GetCacheUrl() const;
    int GetCacheVersion() const { return m_CacheVersion; }
    int32_t GetBundleInstanceID() const { return m_BundleInstanceID; }
    void SetBundleInstanceID(int32_t id) { m_BundleInstanceID = id; }
    void SetThreadPriority(int priority) { m_Thread.SetPriority(priority); }
    int GetThreadPriority() const { return m_Thread.GetPriority(); }
    int GetBlocksInFlight() const { return m_BlocksInFlight.load(); }

    // The process-wide lock of the live-stream list, the reference counts
    // and the creation and replacement of file streams.
    static std::recursive_mutex& StreamMutex();

private:
    ~KorvaWebStream();
    static int ThreadEntry(void* self);
    void Run();
    bool ProcessBlock(const uint8_t* data, uint32_t length);
    void Fail(const std::string& error);
    // Fails the stream once every block is processed, completing its file
    // stream in the failed state.
    void FailBeforeCompletion(const std::string& error);
    void FinishStream();
    uint32_t PlainBodySize() const;
    void Link();
    void Unlink();

    friend void UpdateAllWebStreams();
    friend int GetLiveWebStreamCount();

    KorvaWebStream* m_Previous = nullptr;
    KorvaWebStream* m_Next = nullptr;
    bool m_Linked = false;
    std::atomic<int32_t> m_BlocksInFlight{0};
    std::string m_CacheUrl;
    int32_t m_CacheVersion;
    std::atomic<int32_t> m_LevelsAvailable{0};
    std::atomic<uint32_t> m_BodyBytesFed{0};
    uint32_t m_ExpectedCrc;
    std::atomic<bool> m_Ready{false};
    std::atomic<bool> m_HeaderParsed{false};
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_DownloadComplete{false};
    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_Failed{false};
    std::string m_Error;
    mutable std::mutex m_ErrorMutex;
    WebStreamHeader m_Header;
    Thread m_Thread;
    FileStream* m_FileStream = nullptr;
    std::list<std::pair<uint32_t, uint8_t*>> m_PendingBlocks;
    std::mutex m_PendingMutex;
    std::condition_variable m_PendingSignal;
    int32_t m_BundleInstanceID = 0;
    int32_t m_ReferenceCount = 0;
};

// The player loop's web-stream step: level bookkeeping of every live stream.
void UpdateAllWebStreams();
int GetLiveWebStreamCount();

// The process-wide pool of 131072-byte blocks (at most 4 kept free).
uint8_t* TakeStreamBlock();
void ReturnStreamBlock(uint8_t* block);
int GetFreeStreamBlockCount();
