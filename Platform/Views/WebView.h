#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Views/PlatformView.h"

class URLConnection;

// The web view's delegate, called on the main thread.
class WebViewDelegate
{
public:
    virtual ~WebViewDelegate() {}
    virtual void WebViewDidStartLoad() {}
    virtual void WebViewDidFinishLoad() {}
    virtual void WebViewDidFailLoad(const std::string& localizedDescription) {}
    // A navigation the page starts (a link tap, a form post, a location set
    // by the page's script, a frame's load): false cancels it.
    virtual bool WebViewShouldStartLoad(const std::string& url, int navigationType) { return true; }
};

// How a page navigation started.
enum WebViewNavigationType
{
    kWebViewNavigationLinkClicked = 0,
    kWebViewNavigationFormSubmitted = 1,
    kWebViewNavigationOther = 5
};

// A view that shows a web page. This system has no HTML engine: the view
// fetches the page over the URL loading (http and https) and keeps the
// document text it would show, so the shell's flow (start, finish, failure
// and the pages it loads itself) runs as on the device. What the page itself
// does (its navigations, what its script answers) is driven from outside:
// by tests, or by the "page" lines of a headless run's scripted input, which
// reach the front-most visible web view.
class PlatformWebView : public PlatformView
{
public:
    explicit PlatformWebView(const PlatformRect& frame);
    ~PlatformWebView() override;

    bool whiteBackground = false;
    bool scalesPageToFit = false;
    WebViewDelegate* delegate = nullptr;

    // Loads the page at url: the delegate hears the start, then the finish
    // or the failure (a URL that is not http or https fails at once).
    void LoadRequest(const std::string& url);
    // Shows an HTML text directly; baseURL may be empty.
    void LoadHTMLString(const std::string& html, const std::string& baseURL);
    void StopLoading();
    bool IsLoading() const;

    // The document the view shows and the URL it came from (where the
    // load's redirects ended).
    const std::string& Document() const { return m_Document; }
    const std::string& DocumentURL() const { return m_DocumentURL; }

    // The shown page navigates to url: the delegate decides, and an allowed
    // navigation loads the address. False when the delegate cancelled it.
    bool Navigate(const std::string& url, int navigationType = kWebViewNavigationLinkClicked);
    // What evaluating the script in the page gives. There is no script
    // engine: the page's answers are what its driver set for that script
    // text since the page started loading; any other script gives "".
    std::string StringByEvaluatingJavaScript(const std::string& script) const;
    void SetScriptAnswer(const std::string& script, const std::string& result);

    // The visible web view created last (shown in a view tree), or null: where a
    // headless run's page input goes.
    static PlatformWebView* FrontmostVisible();

private:
    struct Loader;
    friend struct Loader;
    std::shared_ptr<URLConnection> m_Connection;
    std::shared_ptr<Loader> m_Loader;
    std::string m_Document;
    std::string m_DocumentURL;
    std::map<std::string, std::string> m_ScriptAnswers;
};

// A push button with a title and a touch-up-inside action.
class PlatformButton : public PlatformView
{
public:
    explicit PlatformButton(const PlatformRect& frame) : PlatformView(frame) {}
    std::string title;
    bool clearBackground = false;
    bool roundedRect = false;
    std::function<void()> touchUpInside;
    // What a tap on the button does.
    void SendTouchUpInside()
    {
        if (touchUpInside)
            touchUpInside();
    }
};
