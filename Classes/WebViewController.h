#pragma once

#include <string>

#include "Platform/Views/WebView.h"

// Opens a URL with the platform; a text that is not a URL does nothing.
void OpenURL(const char* url);

// A minimal in-application browser: a web view with a "Close" button under
// it, laid over the key window. Closing it resumes the player.
class WebViewController : public WebViewDelegate
{
public:
    WebViewController();
    ~WebViewController() override;
    WebViewController(const WebViewController&) = delete;
    WebViewController& operator=(const WebViewController&) = delete;

    // Shows the browser over the key window and loads the page.
    void Load(const std::string& url);
    // The Close button's action.
    void Action();

    void WebViewDidFailLoad(const std::string& localizedDescription) override;

    PlatformWebView* WebView() { return m_webView; }
    PlatformButton* CloseButton() { return m_closeButton; }

private:
    PlatformWebView* m_webView;
    PlatformButton* m_closeButton;
};

// The page shown when a load fails, with the error's description (escaped,
// so the text shows as written and cannot add markup to the page).
std::string WebViewErrorPage(const std::string& localizedDescription);
