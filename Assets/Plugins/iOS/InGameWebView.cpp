/*
 * Shows a web page over the game through one shared helper, made at the first Open. Open lays out
 * the views, loads the address and adds them to the host; CloseWebView takes them off but keeps
 * them for the next Open. The load callbacks start and stop the indicator. The host is set
 * beforehand through SetViewController; without one the page is loaded but not shown.
 */
#include "Assets/Plugins/iOS/InGameWebView.h"

#include <utility>

#include "Platform/Application/Application.h"
#include "Platform/Foundation/SystemLog.h"
#include "Platform/Screen/PlatformScreen.h"
#include "Platform/URLLoading/URLConnection.h"

const char* const InGameWebView::kCloseImage = "close.png";

namespace
{
// Borrowed, not owned: the host has to outlive its use here, or be replaced through
// SetViewController.
PlatformView* s_InGameHost = nullptr;
InGameWebView* s_InGameShared = nullptr;

// The device orientations that turn the screen on its side.
bool InGameLandscape()
{
    const int orientation = SharedApplicationState().deviceOrientation;
    return orientation == 3 || orientation == 4;
}
} // namespace

void InGameWebView::SetViewController(PlatformView* host)
{
    s_InGameHost = host;
}

PlatformView* InGameWebView::ViewController()
{
    return s_InGameHost;
}

InGameWebView* InGameWebView::Shared()
{
    return s_InGameShared;
}

void InGameWebView::Release()
{
    if (!s_InGameShared)
        return;
    // The views leave the host and the web view forgets its delegate, which is this helper, before
    // the helper is deleted.
    s_InGameShared->CloseWebView();
    if (s_InGameShared->m_WebView)
        s_InGameShared->m_WebView->delegate = nullptr;
    delete s_InGameShared;
    s_InGameShared = nullptr;
}

void InGameWebView::Open(const std::string& address)
{
    if (!s_InGameShared)
        s_InGameShared = new InGameWebView();
    InGameWebView& helper = *s_InGameShared;
    // The screen's application frame, turned when the device lies on its side.
    const PlatformScreen* screen = MainScreen();
    float x = 0, y = 0, w = screen ? screen->boundsWidth : 0, h = screen ? screen->boundsHeight : 0;
    if (InGameLandscape())
    {
        std::swap(x, y);
        // A 320 by 480 screen is laid out as 480 by 320.
        std::swap(w, h);
    }
    if (!helper.m_CloseButton)
    {
        // The button takes the right end of a 24-unit strip at the top, and the web view starts
        // below it: at width 320 the button spans 296 to 320.
        helper.m_CloseButton.reset(new PlatformButton(PlatformRect{w - 24, y, 24, 24}));
        helper.m_CloseButton->SetFrame(PlatformRect{w - 24, y, 24, 24});
        helper.m_CloseButton->title = "";
        helper.m_CloseButton->touchUpInside = [] {
            // Looks the helper up at the tap instead of capturing it, so no pointer to a released
            // helper is kept.
            if (s_InGameShared)
                s_InGameShared->CloseWebView();
        };
    }
    PlatformView* host = s_InGameHost;
    if (host)
        host->AddSubview(helper.m_CloseButton.get());
    if (!helper.m_WebView)
    {
        helper.m_WebView.reset(new PlatformWebView(PlatformRect{x, y + 24, w, h}));
        helper.m_WebView->SetFrame(PlatformRect{x, y + 24, w, h});
        // Set before LoadRequest, so that the start of the first load is reported too.
        helper.m_WebView->delegate = &helper;
    }
    // Only web pages open here: a file or script address loads nothing.
    if (IsWebURL(address))
        helper.m_WebView->LoadRequest(address);
    else
        SystemLog("OpenInGameWebView: only http and https addresses are opened");
    if (host)
        host->AddSubview(helper.m_WebView.get());
    if (!helper.m_Indicator)
    {
        helper.m_Indicator.reset(new ActivityIndicatorView(PlatformRect{100, 100, 100, 100}));
        helper.m_Indicator->SetFrame(PlatformRect{100, 100, 100, 100});
        // Started by hand, because the first load is requested before the indicator exists; later
        // loads start it through WebViewDidStartLoad.
        helper.m_Indicator->StartAnimating();
    }
    if (host)
        host->AddSubview(helper.m_Indicator.get());
}

void InGameWebView::CloseWebView()
{
    if (m_WebView)
        m_WebView->RemoveFromSuperview();
    if (m_CloseButton)
        m_CloseButton->RemoveFromSuperview();
    if (m_Indicator)
        m_Indicator->RemoveFromSuperview();
}

void InGameWebView::WebViewDidStartLoad()
{
    // Null when a callback arrives during the first LoadRequest.
    if (m_Indicator)
        m_Indicator->StartAnimating();
}

void InGameWebView::WebViewDidFinishLoad()
{
    if (m_Indicator)
        m_Indicator->StopAnimating();
}

// The plain C entry, which the payment page also uses; a null address is passed on as an empty
// one.
extern "C" void OpenInGameWebView(const char* address)
{
    InGameWebView::Open(address ? address : "");
}
