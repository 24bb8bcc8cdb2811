#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// URL loading over libcurl. A connection starts at once and is driven from the
// main thread's run loop (the curl multi interface, never blocking a turn):
// its delegate hears the response, the body as it arrives, the upload
// progress and the end, all on the main thread. Certificate and host
// verification stay on; only http and https are requested, redirects
// included, and a redirect never goes from https to http. Within the
// request's own origin (scheme, host, port) a redirect keeps the header
// fields and the credential (and, on 307 and 308, the method and body); to
// another origin a GET goes without them and a request with a body is
// refused with an error, so a password, session header or body reaches only
// the origin it was meant for. A credential is answered to the server's
// authentication challenge only. A request that cannot connect within the
// connect time-out, or that goes the stall time-out without a byte moving
// either way, fails with the layer's time-out error ("Timeout was
// reached: ...").

typedef std::vector<std::pair<std::string, std::string>> URLHeaderFields;

// Whole seconds. Read once from the environment (KORVA_URL_CONNECT_TIMEOUT,
// KORVA_URL_STALL_TIMEOUT; a value that is not a whole number from 1 to
// 86400 is reported and the default kept); requests started later use them.
struct URLTimeouts
{
    long connectSeconds = 30;
    long stallSeconds = 60;
};

// The certificate authorities that verify https peers: the system's store,
// or, when the environment variable KORVA_URL_CA_FILE names a file, only the
// authorities of that file (a deployment's own CA). Read once; a file that
// cannot be read is reported and trusts nothing, so no request falls back to
// a wider trust. An empty text means the system's store.

struct URLRequest
{
    std::string url;
    std::string method = "GET";
    URLHeaderFields headers; // sent in this order
    std::vector<uint8_t> body;
    // Empty name and password: challenges are answered with an empty
    // credential.
    std::string user;
    std::string password;
};

struct URLResponse
{
    int statusCode = 0;
    // -1 when the response announces no length.
    int64_t expectedContentLength = -1;
    // The final response's header fields, in the order received.
    URLHeaderFields headerFields;
    // The address the final response came from: the request's own, or where
    // its redirects led.
    std::string url;
};

class URLConnection;

class URLConnectionDelegate
{
public:
    virtual ~URLConnectionDelegate() {}
    virtual void DidReceiveResponse(URLConnection& connection, const URLResponse& response) {}
    virtual void DidReceiveData(URLConnection& connection, const uint8_t* data, size_t size) {}
    virtual void DidSendBodyData(URLConnection& connection, int64_t totalWritten, int64_t totalExpected) {}
    virtual void DidFinishLoading(URLConnection& connection) {}
    virtual void DidFailWithError(URLConnection& connection, const std::string& error) {}
};

class URLConnection : public std::enable_shared_from_this<URLConnection>
{
public:
    // Starts the request; the connection keeps the delegate alive until it ends.
    static std::shared_ptr<URLConnection> Start(const URLRequest& request,
                                                std::shared_ptr<URLConnectionDelegate> delegate);
    ~URLConnection();

    // Stops the transfer; the delegate hears nothing more. Safe from inside
    // a delegate call.
    void Cancel();
    bool IsRunning() const { return m_Running; }

    // The request performed on the calling thread, blocking it. With an
    // error text (connection failure) the status is 0.
    static void SendSynchronousRequest(const URLRequest& request, URLResponse* response, std::vector<uint8_t>* data,
                                       std::string* error);

    // Performs the request synchronously as an operation of queue, then
    // calls handler there with the response, the data and the error text
    // (empty when none; a failed request has no data).
    static void SendAsynchronousRequest(
        const URLRequest& request, class OperationQueue& queue,
        std::function<void(const URLResponse&, const std::vector<uint8_t>&, const std::string&)> handler);

    // Drives every running connection once without waiting; returns how many
    // are still running. The run loop calls it each turn while any runs.
    static int Pump();
    // Waits up to timeoutMs for network activity, then pumps.
    static int WaitAndPump(int timeoutMs);
    static int RunningCount();

    // The time-outs new requests get (the environment's, else the defaults).
    static URLTimeouts GetTimeouts();
    static void SetTimeouts(const URLTimeouts& timeouts);
    // The CA file new requests verify against (see above).
    static std::string GetCertificateAuthorityFile();
    static void SetCertificateAuthorityFile(const std::string& path);

    struct Transfer;

private:
    URLConnection();
    std::unique_ptr<Transfer> m_Transfer;
    std::shared_ptr<URLConnectionDelegate> m_Delegate;
    bool m_Running = false;
    bool m_Cancelled = false;
    friend struct URLLoader;
};

// The text of a status code as the URL loading reports it ("not found").
const char* LocalizedStringForStatusCode(int status);
// "http" or "https" (any case) before "://".
bool IsWebURL(const std::string& url);
