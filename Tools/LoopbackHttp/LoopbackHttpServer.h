#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A small HTTP/1.1 server for tests, on a loopback address and a port the
// system picks. Each connection is served on its own thread and closed after
// one response. Handlers are registered per path; an unknown path gets 404.
namespace LoopbackHttp
{
struct Request
{
    std::string method;
    std::string target; // path and query as sent
    std::string path;   // target without the query
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;

    std::string Header(const std::string& lowerName) const;
};

typedef std::vector<std::pair<std::string, std::string>> HeaderList;

// Writes one response on the connection. A handler that sends nothing gets
// an empty 200 response with a length.
class Response
{
public:
    explicit Response(int socket) : m_Socket(socket) {}

    // Status line, headers, then the body; with a Content-Length unless
    // withLength is false (the end of the body is then the closed connection).
    void Send(int status, const std::string& body, const HeaderList& headers = HeaderList(), bool withLength = true);
    // Status line and headers of a chunked body; then WriteChunk and EndChunks.
    void StartChunked(int status, const HeaderList& headers = HeaderList());
    bool WriteChunk(const std::string& data);
    bool EndChunks();
    // Status line and headers only (the body follows through WriteRaw).
    void StartHead(int status, const HeaderList& headers);
    // False once the peer has gone.
    bool WriteRaw(const std::string& data);

    bool Sent() const { return m_Sent; }

private:
    int m_Socket;
    bool m_Sent = false;
};

typedef std::function<void(const Request&, Response&)> Handler;

class Server
{
public:
    // address: a loopback address such as "127.0.0.1" or "127.0.0.2".
    explicit Server(const std::string& address = "127.0.0.1");
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    void Route(const std::string& path, Handler handler);

    int Port() const { return m_Port; }
    const std::string& Address() const { return m_Address; }
    // "http://<address>:<port><path>"
    std::string Url(const std::string& path) const;

    // Every request received so far, in arrival order.
    std::vector<Request> Received() const;

private:
    void AcceptLoop();
    void Serve(int socket);

    std::string m_Address;
    int m_Listen = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stopping{false};
    std::thread m_Acceptor;
    mutable std::mutex m_Lock;
    std::map<std::string, Handler> m_Routes;
    std::vector<Request> m_Received;
    std::vector<std::thread> m_Workers;
    std::vector<int> m_Open;
};

// A peer that answers nothing, for time-out tests. With kAcceptAndStaySilent
// it accepts every connection and keeps it open without sending a byte; with
// kAnswerFirstRequestOnly it answers a connection's first request with a
// short body, keeps the connection open for more and answers nothing else;
// with kNeverAccept it accepts nothing and its backlog is already full, so a
// new connection attempt is never completed. Everything closes with the peer.
class SilentPeer
{
public:
    enum Mode
    {
        kAcceptAndStaySilent,
        kAnswerFirstRequestOnly,
        kNeverAccept
    };
    explicit SilentPeer(Mode mode, const std::string& address = "127.0.0.1");
    ~SilentPeer();
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    int Port() const { return m_Port; }
    // "http://<address>:<port><path>"
    std::string Url(const std::string& path) const;
    // Connections accepted so far.
    int Accepted() const { return m_Accepted.load(); }

private:
    void AnswerFirstRequest(int socket);

    std::string m_Address;
    int m_Listen = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stopping{false};
    std::atomic<int> m_Accepted{0};
    std::thread m_Acceptor;
    std::vector<int> m_Held; // accepted, or the connections filling the backlog
};

// Standard reason phrase of a status code ("OK", "Not Found", ...).
const char* ReasonPhrase(int status);
} // namespace LoopbackHttp
