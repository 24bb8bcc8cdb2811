/*
 * Lays a web view and a Close button over the main window and shows a page in them. The
 * constructor builds both views and hooks their callbacks to the controller, Load attaches them
 * and starts the request, and Action detaches them again and resumes the player. A failed load
 * comes back through the web view's delegate and is answered with a small HTML page built from the
 * escaped error text.
 */
#include "Classes/WebViewController.h"

#include "Classes/KorvaAppController.h"
#include "Platform/Application/Application.h"
#include "Platform/Application/OpenURL.h"
#include "Runtime/Player/Startup/PlayerInitialization.h"

namespace
{
// Works on the input one character at a time, so the ampersand of an entity it has just written is
// not escaped a second time.
std::string EscapeHTML(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}
} // namespace

void OpenURL(const char* url)
{
    if (url)
        PlatformOpenURL(url);
}

std::string WebViewErrorPage(const std::string& localizedDescription)
{
    return "<html><center><font size=+5 color='red'>An error occurred:<br>" + EscapeHTML(localizedDescription) +
           "</font></center></html>";
}

WebViewController::WebViewController()
    : m_webView(new PlatformWebView({0, 16, 320, 432})), m_closeButton(new PlatformButton({0, 448, 320, 32}))
{
    m_webView->SetFrame({0, 16, 320, 432});
    m_closeButton->SetFrame({0, 448, 320, 32});
    m_webView->whiteBackground = true;
    m_webView->scalesPageToFit = true;
    m_webView->delegate = this;
    m_closeButton->roundedRect = true;
    m_closeButton->title = "Close";
    m_closeButton->clearBackground = true;
    m_closeButton->touchUpInside = [this]() { Action(); };
}

WebViewController::~WebViewController()
{
    // The delegate is cleared first, so the web view holds no pointer to this controller while it
    // is taken down.
    m_webView->delegate = nullptr;
    m_webView->RemoveFromSuperview();
    m_closeButton->RemoveFromSuperview();
    delete m_webView;
    delete m_closeButton;
}

void WebViewController::Load(const std::string& url)
{
    // Without a main window the views stay unattached, but the request is still made.
    if (PlatformWindow* window = AppMainWindow())
    {
        window->content.AddSubview(m_webView);
        window->content.AddSubview(m_closeButton);
    }
    SharedApplicationState().statusBarHidden = false;
    m_webView->LoadRequest(url);
}

void WebViewController::Action()
{
    // The views are detached, not deleted, so a later Load can show them again.
    m_webView->RemoveFromSuperview();
    m_closeButton->RemoveFromSuperview();
    SharedApplicationState().statusBarHidden = true;
    SetPlayerPause(0);
}

void WebViewController::WebViewDidFailLoad(const std::string& localizedDescription)
{
    m_webView->LoadHTMLString(WebViewErrorPage(localizedDescription), "");
}
