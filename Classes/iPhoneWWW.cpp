/*
 * Runs one web request on a URLConnection and collects the answer for the engine's WWW object. The
 * iPhoneWWW constructor takes the credentials out of the address, checks address and headers, and
 * starts the connection. The connection's callbacks then fill a shared ConnectionDelegate with
 * headers, body bytes, progress and error, which the getters read. The delegate can outlive the
 * iPhoneWWW; its www pointer is cleared when that goes, so later callbacks have nothing to feed.
 */
#include "Classes/iPhoneWWW.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Shared by all requests. Body sizes are kept as uint32_t, so the default is the largest size they
// can express.
uint32_t s_MaximumBodySize = std::numeric_limits<uint32_t>::max();

// Start and end of the credential part: after "://" (or the start), up to
// and including the first at-sign before the path, query or fragment. An
// at-sign further on belongs to the path and is left alone.
bool FindCredentialPart(const std::string& url, size_t* start, size_t* atSign)
{
    const size_t scheme = url.find("://");
    *start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t hostEnd = url.find_first_of("/?#", *start);
    const size_t at = url.find('@', *start);
    // In "u:p@h/x" the at-sign (3) comes before the slash (5), so a credential part is found; in
    // "h/x@y" it comes after the slash (1), so there is none.
    if (at == std::string::npos || (hostEnd != std::string::npos && at > hostEnd))
        return false;
    *atSign = at;
    return true;
}

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

bool SameHeaderName(const std::string& a, const std::string& b)
{
    // The sizes are compared first because the bounded compare alone would accept a name that
    // merely begins with the other.
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

void SetHeaderField(URLHeaderFields& fields, const std::string& name, const std::string& value)
{
    // Keeps names unique regardless of case: a repeated name takes the new value in place and
    // keeps its first spelling and position.
    for (auto& field : fields)
        if (SameHeaderName(field.first, name))
        {
            field.second = value;
            return;
        }
    fields.emplace_back(name, value);
}

char* CopyText(const std::string& text)
{
    // Allocated with malloc because the delegate releases its error text with free. The result is
    // null when memory runs out.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}
} // namespace

std::string RemoveUserAndPassword(const std::string& url)
{
    size_t start = 0, at = 0;
    if (!FindCredentialPart(url, &start, &at))
        return url;
    // Skips the at-sign as well: "u:p@h/x" becomes "h/x".
    return url.substr(0, start) + url.substr(at + 1);
}

ConnectionDelegate::ConnectionDelegate() {}

ConnectionDelegate::~ConnectionDelegate()
{
    www = nullptr;
    std::free(data);
    std::free(error);
}

void ConnectionDelegate::ParseUserAndPassword(const char* url)
{
    size_t start = 0, at = 0;
    const std::string text = url ? url : "";
    if (!FindCredentialPart(text, &start, &at))
        return;
    const std::string part = text.substr(start, at - start);
    // Both strings are emptied first, so a field that sscanf does not reach stays empty: "u" alone
    // gives user "u" and no password. Each field takes at most 255 characters plus the terminator.
    user[0] = passwd[0] = 0;
    if (std::sscanf(part.c_str(), "%255[^:]:%255[^@]", user, passwd) < 1)
        user[0] = 0;
}

void ConnectionDelegate::SetError(const std::string& text)
{
    std::free(error);
    error = CopyText(text);
}

void ConnectionDelegate::FailAndCancel(URLConnection& connection, const std::string& text)
{
    // Setting finished here ends the wait in BlockUntilDone and turns a later iPhoneWWW::Cancel
    // into a no-op.
    SetError(text);
    connection.Cancel();
    finished = true;
}

void ConnectionDelegate::DidReceiveResponse(URLConnection& connection, const URLResponse& response)
{
    // Collected before the status check, so the headers of a refused response can be read too.
    for (const auto& field : response.headerFields)
        header += field.first + ": " + field.second + "\n";
    // Only 200 to 299 count as success; a 304, for instance, ends the request with its number and
    // phrase as the error.
    if (response.statusCode < 200 || response.statusCode > 299)
    {
        char text[160];
        std::snprintf(text, sizeof(text), "%d %s", response.statusCode,
                      LocalizedStringForStatusCode(response.statusCode));
        FailAndCancel(connection, text);
        uploadFinished = true;
        return;
    }
    if (response.expectedContentLength > 0)
    {
        // A body larger than a request can hold is refused up front rather
        // than read into a buffer whose sizes would wrap.
        if ((uint64_t)response.expectedContentLength > (uint64_t)s_MaximumBodySize)
        {
            char text[160];
            std::snprintf(text, sizeof(text), "WWW: the response announces %lld bytes, more than a request holds (%u)",
                          (long long)response.expectedContentLength, s_MaximumBodySize);
            FailAndCancel(connection, text);
            uploadFinished = true;
            return;
        }
        estimated_size = (uint32_t)response.expectedContentLength;
    }
    uploadFinished = true;
}

void ConnectionDelegate::DidReceiveData(URLConnection& connection, const uint8_t* bytes, size_t n)
{
    if (!bytes)
        return;
    // The iPhoneWWW has been destroyed, so nobody wants the data and the connection is ended.
    if (!www)
    {
        connection.Cancel();
        return;
    }
    // Summed in 64 bits, so the comparison cannot wrap near the top of the uint32_t range.
    if ((uint64_t)size + n > alloc_size)
    {
        const uint64_t expected = www->GetExpectedSize();
        uint64_t capacity;
        // The buffer goes straight to the expected size while that suffices, else it grows by half
        // plus the new bytes. With 1000 expected, a buffer of 2 and 400 new bytes give 1000; a
        // full buffer of 1000 and 300 more give 1800.
        if ((uint64_t)alloc_size + n <= expected)
            capacity = expected;
        else
            capacity = (uint64_t)((double)alloc_size * 1.5 + (double)n);
        if (capacity < (uint64_t)size + n)
            capacity = (uint64_t)size + n;
        // Stays null both when the body would pass the limit and when realloc fails, so one path
        // handles both. The result is kept apart from data because a failed realloc leaves the old
        // block valid and still owned.
        void* grown = nullptr;
        if ((uint64_t)size + n <= (uint64_t)s_MaximumBodySize)
        {
            // Trimming to the limit still leaves room for the new bytes, as their total was
            // checked just above.
            if (capacity > s_MaximumBodySize)
                capacity = s_MaximumBodySize;
            grown = std::realloc(data, (size_t)capacity);
        }
        if (!grown)
        {
            // The bytes so far stay readable; the request ends with the
            // error instead of waiting forever for an end that never comes.
            EmitLogMessage("WWW: out of memory", 0, "", __LINE__, kLogModeError, 0, 0);
            FailAndCancel(connection, "WWW: out of memory");
            return;
        }
        data = static_cast<uint8_t*>(grown);
        alloc_size = (uint32_t)capacity;
    }
    std::memcpy(data + size, bytes, n);
    size += (uint32_t)n;
    // Needs the size that already includes this piece.
    eta = WWW::EstimateSecondsRemaining(size, estimated_size, startTime);
    WWW::FeedStream(*www, false);
    // iPhoneWWW::Cancel only raises this flag; the connection itself is ended here, once the next
    // piece has been stored.
    if (aborted)
        connection.Cancel();
}

void ConnectionDelegate::DidSendBodyData(URLConnection&, int64_t totalWritten, int64_t totalExpected)
{
    // A total of zero would divide by zero, so the last progress value stays.
    if (totalExpected != 0)
        uploadProgress = (float)totalWritten / (float)totalExpected;
}

void ConnectionDelegate::DidFinishLoading(URLConnection&)
{
    // Set before the stream is fed for the last time, with true instead of the false used for each
    // piece. Bytes received so far remain in data.
    finished = true;
    if (www)
        WWW::FeedStream(*www, true);
}

void ConnectionDelegate::DidFailWithError(URLConnection&, const std::string& text)
{
    SetError(text);
    finished = true;
    if (www)
        WWW::FeedStream(*www, true);
}

iPhoneWWW::iPhoneWWW(const char* url, const uint8_t* body, int bodyLength, const WWWHeaders& headers, bool cached,
                     int cacheVersion, uint32_t crc)
    : WWW(cached, cacheVersion, crc), m_Delegate(std::make_shared<ConnectionDelegate>())
{
    ConnectionDelegate& d = *m_Delegate;
    d.www = this;
    // alloc_size must match the block allocated on the next line, since DidReceiveData decides
    // from it when to grow. The block comes from calloc so that realloc and free can take it over.
    d.alloc_size = 2;
    d.data = static_cast<uint8_t*>(std::calloc(2, 1));
    // No estimate exists until the first data arrives.
    d.eta = std::numeric_limits<double>::infinity();
    d.startTime = WWW::MonotonicSeconds();

    const std::string given = url ? url : "";
    if (given.find('@') != std::string::npos)
        d.ParseUserAndPassword(given.c_str());
    // The credentials travel in the request's user and password fields, not in the address.
    m_Url = RemoveUserAndPassword(given);

    // Only web addresses are requested, and no header may carry a line
    // break into the request.
    if (!IsWebURL(m_Url))
    {
        d.SetError("WWW: only http and https addresses can be requested");
        // No connection exists on this path, so finished must be set here for callers to see the
        // request as over.
        d.finished = true;
        return;
    }
    URLRequest request;
    request.url = m_Url;
    request.user = d.user;
    request.password = d.passwd;
    if (body && bodyLength >= 1)
    {
        for (const auto& header : headers)
            if (HasLineBreak(header.first) || HasLineBreak(header.second) || header.first.empty() ||
                header.first.find(':') != std::string::npos)
            {
                d.SetError("WWW: a request header name or value holds a line break or is not a header name");
                d.finished = true;
                return;
            }
        request.method = "POST";
        request.body.assign(body, body + bodyLength);
        char length[16];
        std::snprintf(length, sizeof(length), "%d", bodyLength);
        // Set before the caller's headers, so one of the same name replaces it.
        SetHeaderField(request.headers, "Content-Length", length);
        for (const auto& header : headers)
            SetHeaderField(request.headers, header.first, header.second);
    }
    m_Connection = URLConnection::Start(request, m_Delegate);
}

iPhoneWWW::~iPhoneWWW()
{
    m_Delegate->www = nullptr;
    // The connection keeps the delegate while it runs; its next data cancels it.
}

WWW* iPhoneWWW::Create(const char* url, const uint8_t* body, int bodyLength, const WWWHeaders& headers, bool cached,
                       int cacheVersion, uint32_t crc)
{
    return new iPhoneWWW(url, body, bodyLength, headers, cached, cacheVersion, crc);
}

void iPhoneWWW::SetMaximumBodySize(uint32_t bytes)
{
    s_MaximumBodySize = bytes;
}

uint32_t iPhoneWWW::GetMaximumBodySize()
{
    return s_MaximumBodySize;
}

void iPhoneWWW::Cancel()
{
    if (!m_Delegate->finished)
        m_Delegate->aborted = true;
}

float iPhoneWWW::GetProgress()
{
    const ConnectionDelegate& d = *m_Delegate;
    // Without an announced length progress stays 0, even when the request is done. With one, 50 of
    // 200 bytes give 0.25.
    if (d.estimated_size == 0)
        return 0.0f;
    return (float)d.size / (float)d.estimated_size;
}

float iPhoneWWW::GetUploadProgress()
{
    // uploadFinished is raised by any response, even a refused one, so progress reads 1 from then
    // on even if no body was sent.
    return m_Delegate->uploadFinished ? 1.0f : m_Delegate->uploadProgress;
}

bool iPhoneWWW::HasDownloadedOrMayBlock()
{
    return m_Delegate->finished || (m_Connection && m_Connection->IsRunning());
}

void iPhoneWWW::BlockUntilDone()
{
    // The callbacks set finished. The running check also ends the loop if the connection stops
    // without it, and a request refused in the constructor returns at once.
    while (!m_Delegate->finished && m_Connection && m_Connection->IsRunning())
        URLConnection::WaitAndPump(50);
}

size_t iPhoneWWW::GetExpectedSize()
{
    // The announced length wins; DidReceiveData sizes its buffer from this value.
    if (m_Delegate->estimated_size != 0)
        return m_Delegate->estimated_size;
    return WWW::GetExpectedSize();
}

void RegisterPlatformWebRequests()
{
    WWW::SetCreateFunction(&iPhoneWWW::Create);
}
