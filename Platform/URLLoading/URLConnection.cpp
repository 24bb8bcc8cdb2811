#include "Platform/URLLoading/URLConnection.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/SystemLog.h"

// What one curl transfer hears, for a connection on the run loop and for a
// synchronous request alike.
struct URLConnection::Transfer
{
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    URLHeaderFields responseFields; // of the response being read
    bool responseDelivered = false;
    // Each answers whether the transfer goes on.
    std::function<bool(const URLResponse&)> onResponse;
    std::function<bool(const uint8_t*, size_t)> onData;
    std::function<bool(int64_t, int64_t)> onUpload;
    int64_t lastUploaded = -1;
    // The stall time-out: measured from the connection's completion, then
    // from the last byte moved either way.
    long stallSeconds = 0;
    bool connected = false;
    curl_off_t lastMoved = -1;
    // Bytes of response header lines received: they move too, though the
    // transfer's own counters count only the body.
    curl_off_t headerBytes = 0;
    std::chrono::steady_clock::time_point lastActivity;
    bool stalled = false;
    // The request as it goes out now (a followed redirect's, after one), how
    // many redirects led to it, and whether the response being read is a
    // redirect this layer follows (its body is not the request's).
    URLRequest request;
    int redirects = 0;
    bool redirecting = false;

    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    bool DeliverResponse()
    {
        if (responseDelivered)
            return true;
        responseDelivered = true;
        URLResponse response;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        response.statusCode = (int)status;
        response.expectedContentLength = length;
        response.headerFields = responseFields;
        const char* url = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
            response.url = url;
        return onResponse(response);
    }
};

namespace
{
const long kLongestTimeoutSeconds = 86400;

// A whole number of seconds from 1 to a day from the environment variable,
// else the default (reported when the variable holds anything else).
long TimeoutFromEnvironment(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    if (!text)
        return fallback;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || value < 1 || value > kLongestTimeoutSeconds)
    {
        SystemLog("%s '%s' is not a whole number of seconds from 1 to %ld; %ld s is used.", name, text,
                  kLongestTimeoutSeconds, fallback);
        return fallback;
    }
    return value;
}

std::mutex s_TimeoutsMutex;
bool s_TimeoutsRead = false;
URLTimeouts s_Timeouts;

URLTimeouts CurrentTimeouts()
{
    std::lock_guard<std::mutex> lock(s_TimeoutsMutex);
    if (!s_TimeoutsRead)
    {
        const URLTimeouts defaults;
        s_Timeouts.connectSeconds = TimeoutFromEnvironment("KORVA_URL_CONNECT_TIMEOUT", defaults.connectSeconds);
        s_Timeouts.stallSeconds = TimeoutFromEnvironment("KORVA_URL_STALL_TIMEOUT", defaults.stallSeconds);
        s_TimeoutsRead = true;
    }
    return s_Timeouts;
}

std::mutex s_AuthorityMutex;
bool s_AuthorityRead = false;
std::string s_AuthorityFile;

std::string CurrentAuthorityFile()
{
    std::lock_guard<std::mutex> lock(s_AuthorityMutex);
    if (!s_AuthorityRead)
    {
        const char* path = std::getenv("KORVA_URL_CA_FILE");
        s_AuthorityFile = path ? path : "";
        if (!s_AuthorityFile.empty())
        {
            if (FILE* file = std::fopen(s_AuthorityFile.c_str(), "rb"))
                std::fclose(file);
            else
                SystemLog("KORVA_URL_CA_FILE '%s' cannot be read: %s; https peers cannot be verified.",
                          s_AuthorityFile.c_str(), std::strerror(errno));
        }
        s_AuthorityRead = true;
    }
    return s_AuthorityFile;
}

void InitialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The process's cookie store, as the platform's URL loading keeps one: the
// cookies a server sets go back to it with every later request of the
// process (in memory only, never written). Its transfers may run on more
// than one thread, so the store is locked around each use.
CURLSH* SharedCookies()
{
    static std::mutex lock;
    static CURLSH* s_Share = []
    {
        CURLSH* share = curl_share_init();
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC,
                          +[](CURL*, curl_lock_data, curl_lock_access, void*) { lock.lock(); });
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, +[](CURL*, curl_lock_data, void*) { lock.unlock(); });
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        return share;
    }();
    return s_Share;
}

std::string TrimLineEnd(const char* data, size_t size)
{
    while (size > 0 && (data[size - 1] == '\n' || data[size - 1] == '\r'))
        --size;
    return std::string(data, size);
}

bool IsRedirectStatus(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Scheme, host and port of an absolute http or https address, in lower case
// with the scheme's default port filled in; false for anything else.
struct Origin
{
    std::string scheme, host, port;
    bool operator==(const Origin& other) const
    {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

bool OriginOf(const std::string& url, Origin* origin)
{
    CURLU* parsed = curl_url();
    bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    const CURLUPart parts[] = {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT};
    std::string* fields[] = {&origin->scheme, &origin->host, &origin->port};
    for (int i = 0; ok && i < 3; ++i)
    {
        char* text = nullptr;
        ok = curl_url_get(parsed, parts[i], &text, i == 2 ? CURLU_DEFAULT_PORT : 0) == CURLUE_OK && text;
        if (ok)
        {
            *fields[i] = text;
            for (char& c : *fields[i])
                c = (char)std::tolower((unsigned char)c);
        }
        curl_free(text);
    }
    curl_url_cleanup(parsed);
    return ok && (origin->scheme == "http" || origin->scheme == "https");
}

bool SameFieldName(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) &&
           std::equal(a.begin(), a.end(), b, [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); });
}

const int kMostRedirects = 20;

// The request a redirect leads to, or the error that ends the request. A
// redirect never goes from https to http. Within the request's own origin
// (scheme, host and port) it keeps the header fields, the credential and,
// on 307 and 308, the method and body; 301, 302 and 303 turn a POST into a
// GET without body. To another origin a GET goes without the caller's
// header fields and credential, and a request with a body is refused, so a
// password or session value only ever reaches the origin it was meant for.
std::string FollowRedirect(const URLRequest& current, long status, const std::string& target, int redirects,
                           URLRequest* next)
{
    Origin from, to;
    if (redirects >= kMostRedirects)
        return "too many redirects: more than " + std::to_string(kMostRedirects);
    if (!OriginOf(current.url, &from) || !OriginOf(target, &to))
        return "a redirect to an address that is not http or https is not followed";
    if (from.scheme == "https" && to.scheme == "http")
        return "a redirect from https to http is refused: " + to.scheme + "://" + to.host + ":" + to.port;
    *next = current;
    next->url = target;
    const bool toGet = status == 303 || ((status == 301 || status == 302) && current.method == "POST");
    if (toGet && current.method != "HEAD")
    {
        next->method = "GET";
        next->body.clear();
        URLHeaderFields kept;
        for (const auto& field : current.headers)
            if (!SameFieldName(field.first, "Content-Type") && !SameFieldName(field.first, "Content-Length"))
                kept.push_back(field);
        next->headers.swap(kept);
    }
    if (from == to)
        return "";
    if (current.method == "POST" || !current.body.empty())
        return "a " + current.method + " redirected to another origin is refused: " + to.scheme + "://" + to.host + ":" +
               to.port;
    next->headers.clear();
    next->user.clear();
    next->password.clear();
    return "";
}

// Every response the transfer reads (interim ones, redirects, challenges)
// starts its header block anew, so the fields kept are the final response's.
size_t OnHeaderLine(char* data, size_t size, size_t count, void* user)
{
    URLConnection::Transfer* transfer = static_cast<URLConnection::Transfer*>(user);
    transfer->headerBytes += curl_off_t(size * count);
    const std::string line = TrimLineEnd(data, size * count);
    if (line.compare(0, 5, "HTTP/") == 0)
    {
        transfer->responseFields.clear();
        transfer->redirecting = false;
        return size * count;
    }
    if (line.empty())
    {
        // The head is complete: a redirect status with a Location is
        // followed here (FollowRedirect), never by the transfer itself.
        long status = 0;
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        bool located = false;
        for (const auto& field : transfer->responseFields)
            located = located || (SameFieldName(field.first, "Location") && !field.second.empty());
        transfer->redirecting = IsRedirectStatus(status) && located;
        return size * count;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0)
        return size * count;
    size_t valueStart = colon + 1;
    while (valueStart < line.size() && (line[valueStart] == ' ' || line[valueStart] == '\t'))
        ++valueStart;
    transfer->responseFields.emplace_back(line.substr(0, colon), line.substr(valueStart));
    return size * count;
}

size_t OnBodyData(char* data, size_t size, size_t count, void* user)
{
    URLConnection::Transfer* transfer = static_cast<URLConnection::Transfer*>(user);
    const size_t total = size * count;
    if (transfer->redirecting)
        return total;
    if (!transfer->DeliverResponse())
        return 0;
    if (total > 0 && !transfer->onData(reinterpret_cast<const uint8_t*>(data), total))
        return 0;
    return total;
}

// True once the connected transfer has gone its stall time-out without a
// byte moving either way.
bool HasStalled(URLConnection::Transfer& transfer, curl_off_t moved)
{
    const auto now = std::chrono::steady_clock::now();
    if (!transfer.connected)
    {
        // A new connection has a connect time; a reused one only the time
        // at which its request went out.
        curl_off_t connectTime = 0, requestTime = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_CONNECT_TIME_T, &connectTime);
        curl_easy_getinfo(transfer.easy, CURLINFO_PRETRANSFER_TIME_T, &requestTime);
        if (connectTime <= 0 && requestTime <= 0 && moved <= 0)
            return false;
        transfer.connected = true;
        transfer.lastMoved = moved;
        transfer.lastActivity = now;
        return false;
    }
    if (moved != transfer.lastMoved)
    {
        transfer.lastMoved = moved;
        transfer.lastActivity = now;
        return false;
    }
    return now - transfer.lastActivity >= std::chrono::seconds(transfer.stallSeconds);
}

int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded)
{
    URLConnection::Transfer* transfer = static_cast<URLConnection::Transfer*>(user);
    if (HasStalled(*transfer, downloaded + uploaded + transfer->headerBytes))
    {
        transfer->stalled = true;
        return 1;
    }
    if (uploadTotal > 0 && uploaded != transfer->lastUploaded)
    {
        transfer->lastUploaded = uploaded;
        if (!transfer->onUpload(uploaded, uploadTotal))
            return 1;
    }
    return transfer->onUpload(-1, -1) ? 0 : 1;
}

// The methods this layer sends; its callers send GET and POST (the platform
// library sends its other methods as a POST itself).
bool IsSentMethod(const std::string& method)
{
    return method == "GET" || method == "POST";
}

// Sets the transfer up for the request; the text of why it cannot be sent,
// or an empty text.
std::string Configure(URLConnection::Transfer& transfer, const URLRequest& request)
{
    if (!IsSentMethod(request.method))
        return "the method '" + request.method + "' is not sent: requests go as GET or POST";
    InitialiseCurlOnce();
    // A followed redirect configures the same handle anew.
    if (transfer.easy)
        curl_easy_reset(transfer.easy);
    else
        transfer.easy = curl_easy_init();
    CURL* easy = transfer.easy;
    if (!easy)
        return "libcurl could not make a transfer handle";
    curl_slist_free_all(transfer.headers);
    transfer.headers = nullptr;
    transfer.errorText[0] = 0;
    transfer.responseFields.clear();
    transfer.responseDelivered = false;
    transfer.lastUploaded = -1;
    transfer.connected = false;
    transfer.lastMoved = -1;
    transfer.headerBytes = 0;
    transfer.stalled = false;
    transfer.redirecting = false;
    transfer.request = request;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed by this layer (FollowRedirect), which decides
    // what goes along to the new address.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SHARE, SharedCookies());
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    const std::string authorities = CurrentAuthorityFile();
    if (!authorities.empty())
    {
        // Only the given file's authorities: no system folder besides.
        curl_easy_setopt(easy, CURLOPT_CAINFO, authorities.c_str());
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
    // A peer that never completes the connection, or goes silent, ends the
    // request with the time-out error instead of keeping it open for as
    // long as the peer likes (the stall is watched in the progress call).
    const URLTimeouts timeouts = CurrentTimeouts();
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeouts.connectSeconds);
    transfer.stallSeconds = timeouts.stallSeconds;
    // With a size limit set, a Content-Length too large for any number fails
    // the transfer; without one it would be dropped and the body read to the
    // connection's end as if its length had never been announced.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, std::numeric_limits<curl_off_t>::max());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBodyData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    if (!request.user.empty() || !request.password.empty())
    {
        // More than one method: the request goes out without the credential
        // and only a challenge is answered with it.
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, (long)(CURLAUTH_BASIC | CURLAUTH_DIGEST));
        curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    }
    // The body goes out at once, without waiting for an interim answer.
    transfer.headers = curl_slist_append(transfer.headers, "Expect:");
    for (const auto& header : request.headers)
        transfer.headers = curl_slist_append(transfer.headers, (header.first + ": " + header.second).c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
    if (request.method == "POST")
    {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)request.body.size());
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.empty() ? "" : (const char*)request.body.data());
    }
    return std::string();
}

// After a transfer that ended well: whether its last response was a
// redirect to follow; then either *error says why it is not followed, or the
// transfer is configured for the next request.
bool TakeRedirect(URLConnection::Transfer& transfer, std::string* error)
{
    if (!transfer.redirecting)
        return false;
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    curl_easy_getinfo(transfer.easy, CURLINFO_REDIRECT_URL, &location);
    const std::string target = location ? location : "";
    if (target.empty())
    {
        *error = "a redirect whose Location is no address is not followed";
        return true;
    }
    URLRequest next;
    *error = FollowRedirect(transfer.request, status, target, transfer.redirects, &next);
    if (!error->empty())
    {
        SystemLog("URL loading: %s", error->c_str());
        return true;
    }
    const int redirects = transfer.redirects + 1;
    *error = Configure(transfer, next);
    if (!error->empty())
        SystemLog("URL loading: %s", error->c_str());
    transfer.redirects = redirects;
    return true;
}

std::string ErrorTextOf(CURLcode code, const char* detail)
{
    std::string text = curl_easy_strerror(code);
    if (detail && *detail)
        text += std::string(": ") + TrimLineEnd(detail, std::strlen(detail));
    return text;
}

// A stalled transfer ends in the same time-out error as a connection that
// took too long, with what happened as its detail.
std::string ErrorTextOf(CURLcode code, const URLConnection::Transfer& transfer)
{
    if (!transfer.stalled)
        return ErrorTextOf(code, transfer.errorText);
    char detail[96];
    std::snprintf(detail, sizeof(detail), "nothing was received or sent for %ld seconds", transfer.stallSeconds);
    return ErrorTextOf(CURLE_OPERATION_TIMEDOUT, detail);
}
} // namespace

// The process's running connections, on the main thread.
struct URLLoader
{
    CURLM* multi = nullptr;
    std::map<CURL*, std::shared_ptr<URLConnection>> running;
    std::vector<std::shared_ptr<URLConnection>> pendingAdds;
    bool inPump = false;
    bool scheduled = false;

    static URLLoader& Get()
    {
        static URLLoader s_Loader;
        return s_Loader;
    }

    URLLoader()
    {
        InitialiseCurlOnce();
        multi = curl_multi_init();
    }

    void Add(const std::shared_ptr<URLConnection>& connection)
    {
        if (inPump)
        {
            pendingAdds.push_back(connection);
            return;
        }
        running[connection->m_Transfer->easy] = connection;
        curl_multi_add_handle(multi, connection->m_Transfer->easy);
        Schedule();
    }

    void Remove(URLConnection& connection)
    {
        CURL* easy = connection.m_Transfer->easy;
        auto found = running.find(easy);
        if (found == running.end())
            return;
        curl_multi_remove_handle(multi, easy);
        connection.m_Running = false;
        running.erase(found);
    }

    // The pump runs on every run-loop turn while a connection runs.
    void Schedule()
    {
        if (scheduled)
            return;
        scheduled = true;
        RunLoop::Main().PerformOnNextTurn([] {
            URLLoader& loader = Get();
            loader.scheduled = false;
            if (loader.Pump() > 0)
                loader.Schedule();
        });
    }

    int Pump()
    {
        if (inPump)
            return (int)running.size();
        inPump = true;
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        inPump = false;

        // Cancelled connections leave without a word to their delegate.
        std::vector<std::shared_ptr<URLConnection>> cancelled;
        for (auto& entry : running)
            if (entry.second->m_Cancelled)
                cancelled.push_back(entry.second);
        for (auto& connection : cancelled)
            Remove(*connection);

        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued))
        {
            if (message->msg != CURLMSG_DONE)
                continue;
            auto found = running.find(message->easy_handle);
            if (found == running.end())
                continue;
            std::shared_ptr<URLConnection> connection = found->second;
            const CURLcode result = message->data.result;
            Remove(*connection);
            Finish(*connection, result);
        }
        std::vector<std::shared_ptr<URLConnection>> adds;
        adds.swap(pendingAdds);
        for (auto& connection : adds)
        {
            if (connection->m_Cancelled)
                connection->m_Running = false;
            else
                Add(connection);
        }
        return (int)running.size();
    }

    void Finish(URLConnection& connection, CURLcode result)
    {
        std::shared_ptr<URLConnectionDelegate> delegate = connection.m_Delegate;
        URLConnection::Transfer& transfer = *connection.m_Transfer;
        if (connection.m_Cancelled)
            return;
        std::string refused;
        if (result == CURLE_OK && TakeRedirect(transfer, &refused))
        {
            if (!refused.empty())
                delegate->DidFailWithError(connection, refused);
            else
            {
                // The redirect's request goes out on the same connection object.
                connection.m_Running = true;
                Add(connection.shared_from_this());
                return;
            }
        }
        else if (result == CURLE_OK)
        {
            if (transfer.DeliverResponse() && !connection.m_Cancelled)
                delegate->DidFinishLoading(connection);
        }
        else
        {
            delegate->DidFailWithError(connection, ErrorTextOf(result, transfer));
        }
        connection.m_Delegate.reset();
    }
};

std::shared_ptr<URLConnection> URLConnection::Start(const URLRequest& request,
                                                    std::shared_ptr<URLConnectionDelegate> delegate)
{
    std::shared_ptr<URLConnection> connection(new URLConnection());
    connection->m_Delegate = std::move(delegate);
    connection->m_Transfer.reset(new Transfer());
    Transfer& transfer = *connection->m_Transfer;
    URLConnection* self = connection.get();
    transfer.onResponse = [self](const URLResponse& response) {
        if (self->m_Cancelled)
            return false;
        self->m_Delegate->DidReceiveResponse(*self, response);
        return !self->m_Cancelled;
    };
    // Bytes already read are handed over even when the delegate cancels on
    // them; the transfer stops at the next piece.
    transfer.onData = [self](const uint8_t* data, size_t size) {
        if (self->m_Cancelled)
            return false;
        self->m_Delegate->DidReceiveData(*self, data, size);
        return true;
    };
    transfer.onUpload = [self](int64_t written, int64_t expected) {
        if (self->m_Cancelled)
            return false;
        if (written >= 0)
            self->m_Delegate->DidSendBodyData(*self, written, expected);
        return !self->m_Cancelled;
    };
    const std::string refused = Configure(transfer, request);
    connection->m_Running = true;
    if (!refused.empty())
    {
        // The delegate hears the refusal on the next run-loop turn, as it
        // hears every other end, once the caller holds the connection.
        SystemLog("URL loading: %s", refused.c_str());
        RunLoop::Main().PerformOnNextTurn([connection, refused] {
            connection->m_Running = false;
            std::shared_ptr<URLConnectionDelegate> delegate;
            delegate.swap(connection->m_Delegate);
            if (delegate && !connection->m_Cancelled)
                delegate->DidFailWithError(*connection, refused);
        });
        return connection;
    }
    URLLoader::Get().Add(connection);
    return connection;
}

URLConnection::URLConnection() {}
URLConnection::~URLConnection() {}

void URLConnection::Cancel()
{
    if (!m_Running || m_Cancelled)
        return;
    m_Cancelled = true;
    URLLoader& loader = URLLoader::Get();
    if (!loader.inPump)
        loader.Remove(*this);
    std::shared_ptr<URLConnectionDelegate> keep;
    if (!loader.inPump)
        keep.swap(m_Delegate);
}

void URLConnection::SendSynchronousRequest(const URLRequest& request, URLResponse* response,
                                           std::vector<uint8_t>* data, std::string* error)
{
    Transfer transfer;
    *response = URLResponse();
    data->clear();
    error->clear();
    transfer.onResponse = [response](const URLResponse& received) {
        *response = received;
        return true;
    };
    transfer.onData = [data](const uint8_t* bytes, size_t size) {
        data->insert(data->end(), bytes, bytes + size);
        return true;
    };
    transfer.onUpload = [](int64_t, int64_t) { return true; };
    *error = Configure(transfer, request);
    if (!error->empty())
    {
        SystemLog("URL loading: %s", error->c_str());
        return;
    }
    CURLcode result = curl_easy_perform(transfer.easy);
    std::string refused;
    while (result == CURLE_OK && TakeRedirect(transfer, &refused) && refused.empty())
        result = curl_easy_perform(transfer.easy);
    if (result == CURLE_OK && refused.empty())
        transfer.DeliverResponse();
    else
    {
        *response = URLResponse();
        data->clear();
        *error = refused.empty() ? ErrorTextOf(result, transfer) : refused;
    }
}

void URLConnection::SendAsynchronousRequest(
    const URLRequest& request, OperationQueue& queue,
    std::function<void(const URLResponse&, const std::vector<uint8_t>&, const std::string&)> handler)
{
    queue.AddOperation([request, handler] {
        URLResponse response;
        std::vector<uint8_t> data;
        std::string error;
        SendSynchronousRequest(request, &response, &data, &error);
        handler(response, data, error);
    });
}

int URLConnection::Pump()
{
    return URLLoader::Get().Pump();
}

int URLConnection::WaitAndPump(int timeoutMs)
{
    URLLoader& loader = URLLoader::Get();
    if (!loader.running.empty())
        curl_multi_poll(loader.multi, nullptr, 0, timeoutMs, nullptr);
    return loader.Pump();
}

int URLConnection::RunningCount()
{
    return (int)URLLoader::Get().running.size();
}

URLTimeouts URLConnection::GetTimeouts()
{
    return CurrentTimeouts();
}

void URLConnection::SetTimeouts(const URLTimeouts& timeouts)
{
    std::lock_guard<std::mutex> lock(s_TimeoutsMutex);
    s_Timeouts = timeouts;
    s_TimeoutsRead = true;
}

std::string URLConnection::GetCertificateAuthorityFile()
{
    return CurrentAuthorityFile();
}

void URLConnection::SetCertificateAuthorityFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_AuthorityMutex);
    s_AuthorityFile = path;
    s_AuthorityRead = true;
}

const char* LocalizedStringForStatusCode(int status)
{
    static const std::map<int, const char*> kTexts = {
        {100, "continue"},
        {101, "switching protocols"},
        {200, "no error"},
        {201, "created"},
        {202, "accepted"},
        {203, "non-authoritative information"},
        {204, "no content"},
        {205, "reset content"},
        {206, "partial content"},
        {300, "multiple choices"},
        {301, "moved permanently"},
        {302, "found"},
        {303, "see other"},
        {304, "not modified"},
        {305, "needs proxy"},
        {307, "temporarily redirected"},
        {400, "bad request"},
        {401, "unauthorized"},
        {402, "payment required"},
        {403, "forbidden"},
        {404, "not found"},
        {405, "method not allowed"},
        {406, "unacceptable"},
        {407, "proxy authentication required"},
        {408, "request timed out"},
        {409, "conflict"},
        {410, "no longer exists"},
        {411, "length required"},
        {412, "precondition failed"},
        {413, "request too large"},
        {414, "requested URL too long"},
        {415, "unsupported media type"},
        {416, "requested range not satisfiable"},
        {417, "expectation failed"},
        {500, "internal server error"},
        {501, "unimplemented"},
        {502, "bad gateway"},
        {503, "service unavailable"},
        {504, "gateway timed out"},
        {505, "unsupported version"},
    };
    auto found = kTexts.find(status);
    if (found != kTexts.end())
        return found->second;
    if (status >= 100 && status < 200)
        return "informational";
    if (status >= 200 && status < 300)
        return "success";
    if (status >= 300 && status < 400)
        return "redirected";
    if (status >= 400 && status < 500)
        return "client error";
    if (status >= 500 && status < 600)
        return "server error";
    return "server error";
}

bool IsWebURL(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return false;
    std::string name = url.substr(0, scheme);
    for (char& c : name)
        c = (char)std::tolower((unsigned char)c);
    return name == "http" || name == "https";
}
