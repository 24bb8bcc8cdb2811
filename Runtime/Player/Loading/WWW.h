#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Object;
class KorvaWebStream;

// Request headers of a download: one value per name, sent in name order.
typedef std::map<std::string, std::string> WWWHeaders;

// The engine's download object: one request, reference counted, read by
// scripts through its operations. The platform supplies the concrete
// request through the factory it registers at start-up.
class WWW
{
public:
    enum Type
    {
        kPlatformDownload = 1,
        kCachedDownload = 2
    };
    enum SecurityPolicy
    {
        kSecurityPolicyAllowAccess = 1
    };
    // Thread priority "normal".
    static const int kDefaultThreadPriority = 2;

    typedef WWW* CreateFunction(const char* url, const uint8_t* body, int bodyLength, const WWWHeaders& headers,
                                bool cached, int cacheVersion, uint32_t crc);
    static void SetCreateFunction(CreateFunction* create);
    // A new request with one reference, started at once; null (logged) when
    // no platform request is registered.
    static WWW* Create(const char* url, const uint8_t* body, int bodyLength, const WWWHeaders& headers,
                       bool cached = false, int cacheVersion = 0, uint32_t crc = 0);

    void Retain();
    void Release();
    int GetReferenceCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Requests not yet destroyed, whoever holds them.
    static int GetLiveRequestCount();
    static bool IsLive(const WWW* www);
    // The player's shutdown, once the scripts and every other holder are
    // gone: each request still alive (a script's request whose managed
    // object was never finalised, a release queued for a main-thread turn
    // that never comes) is cancelled and its references dropped, which also
    // stops and joins its web stream. Answers how many there were.
    static int ReleaseLiveRequests();

    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() = 0;
    virtual double GetETA() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // Null when there is no error.
    virtual const char* GetError() = 0;
    virtual void SetHint(int) {}
    virtual const char* GetUrl() = 0;
    virtual std::string GetResponseHeaders() { return m_ResponseHeaders; }
    // Whether the data can be read now or by blocking (BlockUntilDone).
    virtual bool HasDownloadedOrMayBlock() = 0;
    virtual void BlockUntilDone() = 0;
    virtual bool IsDataReady() = 0;
    virtual int GetSecurityPolicy() { return kSecurityPolicyAllowAccess; }
    virtual int GetType() = 0;
    KorvaWebStream* GetKorvaWebStream() { return m_WebStream; }
    virtual bool IsCached();
    virtual void SetThreadPriority(int priority);
    int GetThreadPriority() const { return m_ThreadPriority; }
    // The transfer alone (not the web stream's decompression).
    virtual bool IsTransferDone() = 0;
    // The size the response announced; else what a detected web stream's
    // header announces; else 0.
    virtual size_t GetExpectedSize();
    // The complete size in the web stream's header once it is parsed, else 0.
    size_t GetStreamCompleteSize() const;
    // With a web stream: waits for its worker to process what arrived and
    // answers whether it completed.
    virtual bool FinishWebStream();
    // The web stream's error once it failed, else null.
    const char* GetWebStreamError();

    // With a web stream, its done test; otherwise the transfer's.
    bool IsDone();

    // Hands the bytes received since the last call to the web stream,
    // deciding first (from the first bytes) whether the download is one: a
    // web stream decompresses while it downloads, and a cached download's
    // stream writes its body into the bundle disk cache.
    static void FeedStream(WWW& www, bool complete);
    // (expected - received, at least 0) / (received / max(0.1, now - start)).
    static double EstimateSecondsRemaining(size_t received, size_t expected, double startTime);
    // The monotonic clock the estimate measures against, in seconds.
    static double MonotonicSeconds();

protected:
    WWW(bool cached, int cacheVersion, uint32_t crc);
    virtual ~WWW();

    std::string m_ResponseHeaders;

private:
    std::string m_StreamError;
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    KorvaWebStream* m_WebStream = nullptr;
    bool m_StreamDecided = false;
    uint32_t m_BytesFed = 0;
    bool m_Cached;
    int m_CacheVersion;
    uint32_t m_CRC;
    int m_ThreadPriority = kDefaultThreadPriority;
    std::atomic<int32_t> m_RefCount{1};
    // The live list (under its own lock; no allocation, as requests can
    // outlive the engine's allocators).
    WWW* m_PreviousLive = nullptr;
    WWW* m_NextLive = nullptr;
};

// Waits in a coroutine: callback(object, userData) runs once, on the main
// thread, in the first frame pass after the download is done; cleanup(userData)
// runs when the wait ends either way (done, or its object destroyed).
typedef void WWWCompletionCallback(Object* object, void* userData);
typedef void WWWCompletionCleanup(void* userData);
void ScheduleWWWCompletionCallback(WWW& www, WWWCompletionCallback* callback, Object* object, void* userData,
                                   WWWCompletionCleanup* cleanup);

// Well-formed UTF-8 to UTF-16 units. False (and no units) for a malformed
// sequence; a sequence cut off at the end ends the text.
bool Utf8ToUtf16(const char* bytes, size_t length, std::vector<uint16_t>* units);
