#pragma once

#include <functional>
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
};

// A view that shows a web page. This system has no HTML engine: the view
// fetches the page over the URL loading (http and https) and keeps the
// document text it would show, so the shell's flow (start, finish, failure
// and the pages it loads itself) runs as on the device.
class PlatformWebView : public PlatformView
{
public:
    explicit PlatformWebView(const PlatformRect& frame) : PlatformView(frame) {}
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

    // The document the view shows and the URL it came from.
    const std::string& Document() const { return m_Document; }
    const std::string& DocumentURL() const { return m_DocumentURL; }

private:
    struct Loader;
    friend struct Loader;
    std::shared_ptr<URLConnection> m_Connection;
    std::shared_ptr<Loader> m_Loader;
    std::string m_Document;
    std::string m_DocumentURL;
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
