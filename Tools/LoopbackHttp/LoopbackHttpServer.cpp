/*
 * Runs small HTTP peers on loopback addresses. Server accepts on one thread and gives each
 * connection its own worker, which reads one request, calls the handler routed to its path and
 * closes. SilentPeer instead leaves connections waiting, or answers one request on each and then
 * goes quiet. In Server, the routes, received requests, open sockets and workers are shared
 * between threads under m_Lock, and m_Stopping ends the loops of both classes.
 */
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace LoopbackHttp
{
namespace
{
std::string Lower(std::string text)
{
    // tolower() is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}

bool SendAll(int socket, const char* data, size_t size)
{
    while (size > 0)
    {
        // send() may take only part of the data, so the loop goes on from there. MSG_NOSIGNAL
        // makes a closed peer a failed call instead of a SIGPIPE that would end the process.
        ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= (size_t)sent;
    }
    return true;
}

// Each answer announces the close, as a worker serves one request per connection.
std::string HeadText(int status, const HeaderList& headers)
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
    for (const auto& header : headers)
        head += header.first + ": " + header.second + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

// Reads up to the end of the head, then the body the Content-Length names.
bool ReadRequest(int socket, Request* request, bool* sentContinue)
{
    std::string buffer;
    size_t headEnd = std::string::npos;
    char chunk[4096];
    // The whole buffer is searched after each read, so a blank line split between two reads is
    // still found.
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos)
    {
        ssize_t got = ::recv(socket, chunk, sizeof(chunk), 0);
        if (got <= 0 || buffer.size() > (1u << 20))
            return false;
        buffer.append(chunk, (size_t)got);
    }
    const std::string head = buffer.substr(0, headEnd);
    // The last read may have gone past the head; those bytes are the start of the body.
    std::string rest = buffer.substr(headEnd + 4);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    size_t space1 = requestLine.find(' ');
    size_t space2 = requestLine.find(' ', space1 + 1);
    if (space1 == std::string::npos || space2 == std::string::npos)
        return false;
    // "GET /a?x=1 HTTP/1.1" gives the method GET, the target /a?x=1 and the path /a.
    request->method = requestLine.substr(0, space1);
    request->target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    request->path = request->target.substr(0, request->target.find('?'));
    // A head without header lines has no line break left, and the loop below is skipped.
    size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (at < head.size())
    {
        size_t end = head.find("\r\n", at);
        if (end == std::string::npos)
            end = head.size();
        const std::string line = head.substr(at, end - at);
        size_t colon = line.find(':');
        if (colon != std::string::npos)
        {
            size_t valueStart = line.find_first_not_of(' ', colon + 1);
            // Names are stored in lower case, so lookups don't depend on the client's spelling. A
            // repeated header replaces the earlier value.
            request->headers[Lower(line.substr(0, colon))] =
                valueStart == std::string::npos ? std::string() : line.substr(valueStart);
        }
        at = end + 2;
    }
    // Such a client may hold its body back until it gets this interim answer, so it must go out
    // before the body is waited for.
    if (Lower(request->Header("expect")) == "100-continue")
    {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        SendAll(socket, kContinue, sizeof(kContinue) - 1);
        *sentContinue = true;
    }
    // Without the header the text is empty, the length is 0 and no body is read.
    const size_t length = (size_t)std::strtoull(request->Header("content-length").c_str(), nullptr, 10);
    while (rest.size() < length)
    {
        ssize_t got = ::recv(socket, chunk, sizeof(chunk), 0);
        if (got <= 0)
            return false;
        rest.append(chunk, (size_t)got);
    }
    request->body = rest.substr(0, length);
    return true;
}
} // namespace

// The name must be given in lower case, as the keys are. A missing header and an empty one both
// give an empty string.
std::string Request::Header(const std::string& lowerName) const
{
    auto found = headers.find(lowerName);
    return found == headers.end() ? std::string() : found->second;
}

// Without the length the client can find the end of the body only by the closing of the
// connection.
void Response::Send(int status, const std::string& body, const HeaderList& headers, bool withLength)
{
    HeaderList all = headers;
    if (withLength)
        all.emplace_back("Content-Length", std::to_string(body.size()));
    StartHead(status, all);
    WriteRaw(body);
}

// Sends the head only; the handler goes on with WriteChunk and finishes with EndChunks.
void Response::StartChunked(int status, const HeaderList& headers)
{
    HeaderList all = headers;
    all.emplace_back("Transfer-Encoding", "chunked");
    StartHead(status, all);
}

// The size goes out in hexadecimal: 26 bytes are announced as 1a. Empty data would produce exactly
// the bytes of EndChunks and so end the body early.
bool Response::WriteChunk(const std::string& data)
{
    char size[32];
    std::snprintf(size, sizeof(size), "%zx\r\n", data.size());
    return WriteRaw(size + data + "\r\n");
}

bool Response::EndChunks()
{
    return WriteRaw("0\r\n\r\n");
}

void Response::StartHead(int status, const HeaderList& headers)
{
    // Set even when sending fails, so that Serve does not add a second answer.
    m_Sent = true;
    const std::string head = HeadText(status, headers);
    SendAll(m_Socket, head.data(), head.size());
}

// A handler may write bytes without a head; they count as an answer as well.
bool Response::WriteRaw(const std::string& data)
{
    m_Sent = true;
    return SendAll(m_Socket, data.data(), data.size());
}

namespace
{
// A listening socket on a loopback address and a port the system picks.
int ListenOnLoopback(const std::string& address, int backlog, int* port)
{
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        throw std::runtime_error("loopback server: no socket");
    int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_port = 0;
    // Only loopback addresses are served.
    if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1 || (ntohl(where.sin_addr.s_addr) >> 24) != 127)
    {
        ::close(listener);
        throw std::runtime_error("loopback server: not a loopback address: " + address);
    }
    if (::bind(listener, (sockaddr*)&where, sizeof(where)) != 0 || ::listen(listener, backlog) != 0)
    {
        ::close(listener);
        throw std::runtime_error("loopback server: cannot listen on " + address);
    }
    socklen_t length = sizeof(where);
    ::getsockname(listener, (sockaddr*)&where, &length);
    *port = ntohs(where.sin_port);
    return listener;
}

// The next connection waiting on the listener within the time, else -1.
int AcceptWithin(int listener, int milliseconds)
{
    pollfd wait = {listener, POLLIN, 0};
    if (::poll(&wait, 1, milliseconds) <= 0)
        return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// The path must bring its own leading slash, since none is put after the port.
std::string UrlOf(const std::string& address, int port, const std::string& path)
{
    return "http://" + address + ":" + std::to_string(port) + path;
}
} // namespace

// The socket listens before the thread starts, so clients can connect as soon as the constructor
// returns. If listening fails, the exception leaves no thread behind.
Server::Server(const std::string& address) : m_Address(address)
{
    m_Listen = ListenOnLoopback(address, 64, &m_Port);
    m_Acceptor = std::thread([this] { AcceptLoop(); });
}

Server::~Server()
{
    // The flag comes first, so the accept loop ends when the shutdown wakes it. The listener is
    // closed only after the join, as its number could otherwise be reused while the thread still
    // polls it.
    m_Stopping = true;
    ::shutdown(m_Listen, SHUT_RDWR);
    m_Acceptor.join();
    ::close(m_Listen);
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Shutting down wakes workers blocked in recv(); closing is left to each worker.
        for (int socket : m_Open)
            ::shutdown(socket, SHUT_RDWR);
        // The threads are moved out so that they can be joined without the lock, which each worker
        // needs to finish Serve.
        workers.swap(m_Workers);
    }
    for (std::thread& worker : workers)
        worker.join();
}

// Routes can be set or replaced while the server runs. Requests are matched by the path without
// its query.
void Server::Route(const std::string& path, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Routes[path] = std::move(handler);
}

std::string Server::Url(const std::string& path) const
{
    return UrlOf(m_Address, m_Port, path);
}

// Returns a copy, because workers may append while the caller reads.
std::vector<Request> Server::Received() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Received;
}

void Server::AcceptLoop()
{
    while (!m_Stopping)
    {
        int socket = AcceptWithin(m_Listen, 100);
        if (socket < 0)
            continue;
        int yes = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        // Workers take their sockets out of m_Open at the same time, so adding one needs the lock.
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Stopping)
        {
            ::close(socket);
            break;
        }
        m_Open.push_back(socket);
        // The thread object stays in m_Workers after its connection ends, until the destructor
        // joins it.
        m_Workers.emplace_back([this, socket] { Serve(socket); });
    }
}

void Server::Serve(int socket)
{
    Request request;
    bool sentContinue = false;
    // A request that breaks off or cannot be parsed is neither recorded nor answered.
    if (ReadRequest(socket, &request, &sentContinue))
    {
        // The handler is copied out and called without the lock, so a slow one does not hold up
        // other connections, and it may call Route or Received itself.
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            // Recorded before the handler runs, and also for paths without a route.
            m_Received.push_back(request);
            auto found = m_Routes.find(request.path);
            if (found != m_Routes.end())
                handler = found->second;
        }
        Response response(socket);
        if (handler)
            handler(request, response);
        else
            response.Send(404, "no such path\n");
        // A handler that wrote nothing gets an empty 200, so the client is not left without an
        // answer.
        if (!response.Sent())
            response.Send(200, "");
    }
    ::shutdown(socket, SHUT_WR);
    // Let the peer read to the end before the socket goes.
    char drain[512];
    pollfd wait = {socket, POLLIN, 0};
    // Closing with unread input can make TCP reset the connection and lose the answer's tail. This
    // reads until the peer closes, stays quiet for 200 ms, or the server stops.
    while (!m_Stopping && ::poll(&wait, 1, 200) > 0 && ::recv(socket, drain, sizeof(drain), 0) > 0)
    {
    }
    // Removal and close share one lock, so the destructor cannot shut down a number that is
    // already closed and reused for something else.
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Open.erase(std::remove(m_Open.begin(), m_Open.end(), socket), m_Open.end());
    ::close(socket);
}

SilentPeer::SilentPeer(Mode mode, const std::string& address) : m_Address(address)
{
    if (mode == kNeverAccept)
    {
        // A backlog of 0 holds one completed connection; once it is taken by
        // a connection of our own, the system drops every further attempt's
        // opening segment and the attempt waits.
        m_Listen = ListenOnLoopback(address, 0, &m_Port);
        sockaddr_in where = {};
        where.sin_family = AF_INET;
        where.sin_port = htons((uint16_t)m_Port);
        ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
        for (int i = 0; i < 2; ++i)
        {
            // Non-blocking, so connect() returns at once even for an attempt that the full queue
            // leaves waiting.
            int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (filler < 0)
                break;
            ::connect(filler, (sockaddr*)&where, sizeof(where));
            // Held until the destructor, because the queue must stay full for the object's whole
            // life.
            m_Held.push_back(filler);
        }
        return;
    }
    m_Listen = ListenOnLoopback(address, 64, &m_Port);
    m_Acceptor = std::thread(
        [this, mode]
        {
            while (!m_Stopping)
            {
                int socket = AcceptWithin(m_Listen, 100);
                if (socket < 0)
                    continue;
                // No lock is needed: with a thread running, only that thread touches m_Held until
                // the destructor has joined it.
                m_Held.push_back(socket);
                ++m_Accepted;
                // This runs on the accepting thread, so the next connection is taken only after
                // this one has been answered or has ended.
                if (mode == kAnswerFirstRequestOnly)
                    AnswerFirstRequest(socket);
            }
        });
}

// Waits for the end of one request's head and sends a fixed answer. The socket stays open and the
// answer does not announce a close, so a client may send a second request on it, which then gets
// no reply.
void SilentPeer::AnswerFirstRequest(int socket)
{
    std::string head;
    char chunk[1024];
    while (!m_Stopping && head.find("\r\n\r\n") == std::string::npos)
    {
        // Waiting in steps of 100 ms lets the destructor stop a thread whose client sends nothing.
        pollfd wait = {socket, POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0)
            continue;
        ssize_t got = ::recv(socket, chunk, sizeof(chunk), 0);
        if (got <= 0)
            return;
        head.append(chunk, (size_t)got);
    }
    static const char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    SendAll(socket, kAnswer, sizeof(kAnswer) - 1);
}

SilentPeer::~SilentPeer()
{
    m_Stopping = true;
    // In the kNeverAccept mode no thread was started, and joining one would throw.
    if (m_Acceptor.joinable())
        m_Acceptor.join();
    for (int socket : m_Held)
        ::close(socket);
    ::close(m_Listen);
}

std::string SilentPeer::Url(const std::string& path) const
{
    return UrlOf(m_Address, m_Port, path);
}

// Clients act on the number, so a status not listed still gets a usable line with a neutral word.
const char* ReasonPhrase(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}
} // namespace LoopbackHttp
