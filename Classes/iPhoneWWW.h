#pragma once

#include <memory>
#include <string>

#include "Platform/URLLoading/URLConnection.h"
#include "Runtime/Player/Loading/WWW.h"

class iPhoneWWW;

// Collects one request's response body, header text, error text and
// progress figures from the URL connection, on the main thread.
class ConnectionDelegate : public URLConnectionDelegate
{
public:
    ConnectionDelegate();
    ~ConnectionDelegate() override;

    void DidReceiveResponse(URLConnection& connection, const URLResponse& response) override;
    void DidReceiveData(URLConnection& connection, const uint8_t* data, size_t size) override;
    void DidSendBodyData(URLConnection& connection, int64_t totalWritten, int64_t totalExpected) override;
    void DidFinishLoading(URLConnection& connection) override;
    void DidFailWithError(URLConnection& connection, const std::string& error) override;

    // Reads "name:password" from the credential part of the address (after
    // "://", up to the first at-sign of the host part): at most 255
    // characters each.
    void ParseUserAndPassword(const char* url);

    bool finished = false;
    bool uploadFinished = false;
    bool aborted = false;
    uint8_t* data = nullptr;
    char* error = nullptr;
    char user[256] = {};
    char passwd[256] = {};
    double eta = 0;
    uint32_t estimated_size = 0;
    uint32_t alloc_size = 0;
    uint32_t size = 0;
    float uploadProgress = 0;
    double startTime = 0;
    std::string header;
    iPhoneWWW* www = nullptr;

    void SetError(const std::string& text);
    // Finishes the request with an error without any more data (the mended
    // end of a request whose buffer cannot grow or whose length is refused).
    void FailAndCancel(URLConnection& connection, const std::string& text);
};

// The platform web request behind the engine's WWW: one GET, or a POST with a
// body and headers, over the URL loading layer.
class iPhoneWWW : public WWW
{
public:
    iPhoneWWW(const char* url, const uint8_t* body, int bodyLength, const WWWHeaders& headers, bool cached,
              int cacheVersion, uint32_t crc);

    static WWW* Create(const char* url, const uint8_t* body, int bodyLength, const WWWHeaders& headers, bool cached,
                       int cacheVersion, uint32_t crc);

    // The largest body a request holds (its sizes are 32-bit); tests lower it.
    static void SetMaximumBodySize(uint32_t bytes);
    static uint32_t GetMaximumBodySize();

    const uint8_t* GetData() override { return m_Delegate->data; }
    const uint8_t* GetPartialData() override { return m_Delegate->data; }
    size_t GetSize() override { return m_Delegate->size; }
    size_t GetPartialSize() override { return m_Delegate->size; }
    double GetETA() override { return m_Delegate->finished ? 0.0 : m_Delegate->eta; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override;
    // The transfer's error, else the web stream's.
    const char* GetError() override { return m_Delegate->error ? m_Delegate->error : GetWebStreamError(); }
    const char* GetUrl() override { return m_Url.c_str(); }
    std::string GetResponseHeaders() override { return m_Delegate->header; }
    bool HasDownloadedOrMayBlock() override;
    void BlockUntilDone() override;
    bool IsDataReady() override { return m_Delegate->finished; }
    int GetType() override { return kPlatformDownload; }
    bool IsTransferDone() override { return m_Delegate->finished; }
    size_t GetExpectedSize() override;

    ConnectionDelegate& GetDelegate() { return *m_Delegate; }

protected:
    ~iPhoneWWW() override;

private:
    std::shared_ptr<ConnectionDelegate> m_Delegate;
    std::shared_ptr<URLConnection> m_Connection;
    std::string m_Url; // without any user and password
};

// Registers the platform request as the engine's WWW factory.
void RegisterPlatformWebRequests();

// The address without its credential part ("scheme://user:password@host/..."
// becomes "scheme://host/..."); only the host part is looked at.
std::string RemoveUserAndPassword(const std::string& url);
