/*
 * Fetches a page's text and reports progress to a delegate. Each web load gets a fresh Loader that
 * gathers the body and points back at the view; nulling that pointer is how a finished, replaced
 * or abandoned load is kept from reporting. A separate list of live views serves the search for
 * the front-most one.
 */
#include "Platform/Views/WebView.h"

#include <algorithm>

#include "Platform/URLLoading/URLConnection.h"

namespace
{
// Live web views in creation order (main thread only).
std::vector<PlatformWebView*>& LiveWebViews()
{
    static std::vector<PlatformWebView*> views;
    return views;
}

bool ShownInATree(const PlatformView* view)
{
    for (const PlatformView* v = view; v; v = v->Superview())
        if (v->hidden)
            return false;
    return view->Superview() != nullptr;
}
} // namespace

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
        // Each response starts the text over, so an earlier response's bytes never mix into the
        // page.
        body.clear();
        // A redirected load shows the page of the address it ended at.
        if (view && !response.url.empty())
            view->m_DocumentURL = response.url;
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
        // Cut before the delegate runs, because the delegate may start another load that replaces
        // this loader; nothing here is touched after that call.
        view = nullptr;
        // A web load replaces the text only on finishing, so during the load and after a failure
        // Document() still gives the previous text.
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

PlatformWebView::PlatformWebView(const PlatformRect& frame) : PlatformView(frame)
{
    LiveWebViews().push_back(this);
}

PlatformWebView::~PlatformWebView()
{
    StopLoading();
    std::vector<PlatformWebView*>& live = LiveWebViews();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

PlatformWebView* PlatformWebView::FrontmostVisible()
{
    const std::vector<PlatformWebView*>& live = LiveWebViews();
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        if (ShownInATree(*it))
            return *it;
    return nullptr;
}

bool PlatformWebView::Navigate(const std::string& url, int navigationType)
{
    if (delegate && !delegate->WebViewShouldStartLoad(url, navigationType))
        return false;
    LoadRequest(url);
    // True means only that the delegate did not cancel; the load may already have failed, as for
    // an unsupported URL.
    return true;
}

std::string PlatformWebView::StringByEvaluatingJavaScript(const std::string& script) const
{
    auto it = m_ScriptAnswers.find(script);
    return it == m_ScriptAnswers.end() ? std::string() : it->second;
}

void PlatformWebView::SetScriptAnswer(const std::string& script, const std::string& result)
{
    m_ScriptAnswers[script] = result;
}

void PlatformWebView::LoadRequest(const std::string& url)
{
    StopLoading();
    m_DocumentURL = url;
    // Cleared before the start is reported, so answers the delegate sets while handling it are
    // kept.
    m_ScriptAnswers.clear();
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
    m_ScriptAnswers.clear();
}

void PlatformWebView::StopLoading()
{
    // The connection was given the loader too, so the link is cut before cancelling; a callback
    // that still comes finds no view.
    if (m_Loader)
        m_Loader->view = nullptr;
    if (m_Connection)
        m_Connection->Cancel();
    m_Connection.reset();
    m_Loader.reset();
}

bool PlatformWebView::IsLoading() const
{
    // The connection is kept after a load ends, so having one is not enough.
    return m_Connection && m_Connection->IsRunning();
}
