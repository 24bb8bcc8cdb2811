/*
 * Runs the parts of a download that do not depend on the platform: its reference count, its place
 * in a linked list of live requests, and the detection of a web stream in the arriving bytes. The
 * registered factory makes the request; FeedStream then examines the first bytes and may attach a
 * KorvaWebStream, after which IsDone and IsCached answer from the stream. One lock guards the live
 * list and its count. The rest is a polled completion callback, a time estimate and a UTF-8
 * decoder.
 */
#include "Runtime/Player/Loading/WWW.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/Streams/KorvaWebStream.h"

namespace
{
WWW::CreateFunction* s_Create = nullptr;

// Never destroyed: a request released by a static destructor still unlinks.
std::mutex& LiveMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}
WWW* s_FirstLive = nullptr;
int s_LiveCount = 0;

struct CompletionRecord
{
    WWW* www;
    WWWCompletionCallback* callback;
    void* userData;
    WWWCompletionCleanup* cleanup;
};

void WaitForDownload(Object* object, void* userData);

bool IsRecord(void* userData, void* match)
{
    return userData == match;
}

void WaitForDownload(Object* object, void* userData)
{
    CompletionRecord* record = static_cast<CompletionRecord*>(userData);
    // Returning early leaves the call scheduled, to ask again later. Once done, cancelling matches
    // on the record's own address, so other waits on the same object go on.
    if (!record->www->IsDone())
        return;
    record->callback(object, record->userData);
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallInfo(object ? object->GetInstanceID() : 0, &WaitForDownload, &IsRecord, record);
}

void ReleaseRecord(void* userData)
{
    CompletionRecord* record = static_cast<CompletionRecord*>(userData);
    // Gives back the reference ScheduleWWWCompletionCallback took to keep the request alive during
    // the wait.
    record->www->Release();
    if (record->cleanup)
        record->cleanup(record->userData);
    delete record;
}
} // namespace

void WWW::SetCreateFunction(CreateFunction* create)
{
    s_Create = create;
}

WWW* WWW::Create(const char* url, const uint8_t* body, int bodyLength, const WWWHeaders& headers, bool cached,
                 int cacheVersion, uint32_t crc)
{
    if (!s_Create)
    {
        ErrorString("WWW: no platform web request is registered");
        return nullptr;
    }
    return s_Create(url ? url : "", body, bodyLength, headers, cached, cacheVersion, crc);
}

WWW::WWW(bool cached, int cacheVersion, uint32_t crc) : m_Cached(cached), m_CacheVersion(cacheVersion), m_CRC(crc)
{
    // New requests go to the front, so the oldest is at the tail, which ReleaseLiveRequests relies
    // on.
    std::lock_guard<std::mutex> lock(LiveMutex());
    m_NextLive = s_FirstLive;
    if (s_FirstLive)
        s_FirstLive->m_PreviousLive = this;
    s_FirstLive = this;
    ++s_LiveCount;
}

WWW::~WWW()
{
    if (m_WebStream)
        m_WebStream->Release();
    // Taken only after the stream is released, so the list is not locked during that teardown.
    std::lock_guard<std::mutex> lock(LiveMutex());
    if (m_PreviousLive)
        m_PreviousLive->m_NextLive = m_NextLive;
    else
        s_FirstLive = m_NextLive;
    if (m_NextLive)
        m_NextLive->m_PreviousLive = m_PreviousLive;
    --s_LiveCount;
}

int WWW::GetLiveRequestCount()
{
    std::lock_guard<std::mutex> lock(LiveMutex());
    return s_LiveCount;
}

bool WWW::IsLive(const WWW* www)
{
    // Compares addresses without reading through www, so it can be asked about a request that may
    // already be deleted.
    std::lock_guard<std::mutex> lock(LiveMutex());
    for (const WWW* w = s_FirstLive; w; w = w->m_NextLive)
        if (w == www)
            return true;
    return false;
}

int WWW::ReleaseLiveRequests()
{
    int released = 0;
    for (;;)
    {
        // The oldest first: a request that holds another (a cached
        // download's own download) made it after itself, so the holder
        // goes first and drops its reference before the held one is taken
        // up with the references it has left.
        WWW* www = nullptr;
        {
            std::lock_guard<std::mutex> lock(LiveMutex());
            for (WWW* w = s_FirstLive; w; w = w->m_NextLive)
                www = w;
        }
        if (!www)
            break;
        ++released;
        // The list lock must not be held here: the last Release runs the destructor, which takes
        // it itself and would deadlock.
        while (IsLive(www))
            www->Release();
    }
    return released;
}

void WWW::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void WWW::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means the last reference. The
    // acquire-release order makes what other holders wrote before letting go visible to the
    // delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

bool WWW::IsCached()
{
    if (m_WebStream)
        return !m_WebStream->GetCacheUrl().empty();
    return m_Cached;
}

void WWW::SetThreadPriority(int priority)
{
    // Kept even without a stream, as FeedStream hands it to one created later.
    m_ThreadPriority = priority;
    if (m_WebStream)
        m_WebStream->SetThreadPriority(priority);
}

size_t WWW::GetStreamCompleteSize() const
{
    if (m_WebStream && m_WebStream->IsHeaderParsed())
        return m_WebStream->GetHeader().completeSize;
    return 0;
}

size_t WWW::GetExpectedSize()
{
    return GetStreamCompleteSize();
}

bool WWW::FinishWebStream()
{
    if (!m_WebStream)
        return false;
    m_WebStream->WaitAndUpdate();
    return m_WebStream->IsDone();
}

const char* WWW::GetWebStreamError()
{
    if (!m_WebStream || !m_WebStream->IsFailed())
        return nullptr;
    // Copied into a member so that the returned pointer outlives this call.
    m_StreamError = m_WebStream->GetError();
    return m_StreamError.c_str();
}

bool WWW::IsDone()
{
    if (m_WebStream)
        return m_WebStream->IsDone();
    return IsTransferDone();
}

void WWW::FeedStream(WWW& www, bool complete)
{
    www.LockPartialData();
    const uint8_t* data = www.GetPartialData();
    const size_t size = www.GetPartialSize();
    if (!www.m_StreamDecided)
    {
        WebStreamHeader header;
        // An incomplete header leaves the question open until more bytes arrive, but at completion
        // it settles that this is a plain download. No bytes at all counts as incomplete.
        const int result = size ? ParseWebStreamHeader(header, data, data + size) : kWebStreamNeedsMoreData;
        if (result == kWebStreamInvalid || (result == kWebStreamNeedsMoreData && complete))
            www.m_StreamDecided = true;
        else if (result == kWebStreamParsed)
        {
            KorvaWebStream* stream = new KorvaWebStream(www.m_Cached ? www.GetUrl() : "",
                                                        www.m_Cached ? www.m_CacheVersion : 0, www.m_CRC);
            stream->Retain();
            stream->SetThreadPriority(www.m_ThreadPriority);
            www.m_WebStream = stream;
            www.m_StreamDecided = true;
        }
    }
    // Bytes seen while undecided were not counted, so a new stream gets the data from its start,
    // header included. If the header parses at 300 bytes, all 300 are fed; at 500 the next call
    // feeds 200 from offset 300. An equal size still goes through, to deliver the complete flag.
    if (www.m_WebStream && size >= www.m_BytesFed)
    {
        www.m_WebStream->FeedDownloadedData(data + www.m_BytesFed, size - www.m_BytesFed, complete);
        www.m_BytesFed = (uint32_t)size;
    }
    www.UnlockPartialData();
}

double WWW::MonotonicSeconds()
{
    static const auto s_First = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_First).count();
}

double WWW::EstimateSecondsRemaining(size_t received, size_t expected, double startTime)
{
    // The comparison keeps the unsigned subtraction from wrapping and gives 0 seconds for an
    // unknown size of 0. With 100 of 300 bytes after 2 seconds the rate is 50, so 200 / 50 gives 4
    // seconds.
    const double remaining = expected > received ? double(expected - received) : 0.0;
    const double elapsed = std::max(0.1, MonotonicSeconds() - startTime);
    const double rate = double(received) / elapsed;
    if (remaining == 0.0)
        return 0.0;
    return rate > 0.0 ? remaining / rate : std::numeric_limits<double>::infinity();
}

void ScheduleWWWCompletionCallback(WWW& www, WWWCompletionCallback* callback, Object* object, void* userData,
                                   WWWCompletionCleanup* cleanup)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (!manager)
    {
        // With nothing to poll the download, the wait ends at once: cleanup runs, the callback
        // does not, and no reference is taken.
        if (cleanup)
            cleanup(userData);
        return;
    }
    www.Retain();
    CompletionRecord* record = new CompletionRecord{&www, callback, userData, cleanup};
    manager->Schedule(&WaitForDownload, object ? object->GetInstanceID() : 0, 0.0f, record, -1.0f, &ReleaseRecord,
                      kWaitForNextFrame | kRunDynamicFrameRate);
}

bool Utf8ToUtf16(const char* bytes, size_t length, std::vector<uint16_t>* units)
{
    units->clear();
    units->reserve(length);
    const uint8_t* in = reinterpret_cast<const uint8_t*>(bytes);
    size_t i = 0;
    while (i < length)
    {
        const uint8_t lead = in[i];
        if (lead < 0x80)
        {
            units->push_back(lead);
            ++i;
            continue;
        }
        int extra;
        uint32_t code;
        // Bounds for the first continuation byte only. The narrowed cases refuse overlong forms
        // (E0, F0), surrogates (ED) and values above 10FFFF (F4).
        uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1, code = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            extra = 2, code = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            if (lead == 0xED)
                high = 0x9F;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            extra = 3, code = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        }
        else
        {
            units->clear();
            return false;
        }
        if (i + extra >= length)
            return true; // cut off at the end: the units so far stand
        for (int k = 1; k <= extra; ++k)
        {
            const uint8_t next = in[i + k];
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            {
                units->clear();
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        i += extra + 1;
        if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            units->push_back(0xFFFD);
        else if (code > 0xFFFF)
        {
            // U+1F600 becomes 0xF600, whose upper bits 0x3D give 0xD83D and whose low ten bits
            // 0x200 give 0xDE00.
            code -= 0x10000;
            units->push_back(uint16_t(0xD800 + (code >> 10)));
            units->push_back(uint16_t(0xDC00 + (code & 0x3FF)));
        }
        else
            units->push_back(uint16_t(code));
    }
    return true;
}
