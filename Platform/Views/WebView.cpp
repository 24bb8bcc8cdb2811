#include "Platform/Views/WebView.h"

#include "Platform/URLLoading/URLConnection.h"

// Collects the page and reports to the view; the view cuts the link when it
// goes away or starts another load.
struct PlatformWebView::Loader : URLConnectionDelegate
{
    PlatformWebView* view = nullptr;
    std::string body;
    int status = 0;

    void DidReceiveResponse(URLConnection&, const URLResponse& response) override
    {
        status = response.statusCode;
        body.clear();
    }
    void DidReceiveData(URLConnection&, const uint8_t* data, size_t size) override
    {
        body.append(reinterpret_cast<const char*>(data), size);
    }
    void DidFinishLoading(URLConnection&) override
    {
        if (!view)
            return;
        PlatformWebView* v = view;
        view = nullptr;
        v->m_Document = body;
        if (v->delegate)
            v->delegate->WebViewDidFinishLoad();
    }
    void DidFailWithError(URLConnection&, const std::string& error) override
    {
        if (!view)
            return;
        PlatformWebView* v = view;
        view = nullptr;
        if (v->delegate)
            v->delegate->WebViewDidFailLoad(error);
    }
};

PlatformWebView::~PlatformWebView()
{
    StopLoading();
}

void PlatformWebView::LoadRequest(const std::string& url)
{
    StopLoading();
    m_DocumentURL = url;
    if (delegate)
        delegate->WebViewDidStartLoad();
    if (!IsWebURL(url))
    {
        if (delegate)
            delegate->WebViewDidFailLoad("unsupported URL");
        return;
    }
    m_Loader = std::make_shared<Loader>();
    m_Loader->view = this;
    URLRequest request;
    request.url = url;
    m_Connection = URLConnection::Start(request, m_Loader);
}

void PlatformWebView::LoadHTMLString(const std::string& html, const std::string& baseURL)
{
    StopLoading();
    m_Document = html;
    m_DocumentURL = baseURL;
}

void PlatformWebView::StopLoading()
{
    if (m_Loader)
        m_Loader->view = nullptr;
    if (m_Connection)
        m_Connection->Cancel();
    m_Connection.reset();
    m_Loader.reset();
}

bool PlatformWebView::IsLoading() const
{
    return m_Connection && m_Connection->IsRunning();
}
