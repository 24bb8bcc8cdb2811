#pragma once

#include <memory>
#include <string>

#include "Platform/Views/WebView.h"

// A spinning activity indicator: shown while it animates, hidden when it
// stops.
class ActivityIndicatorView : public PlatformView
{
public:
    explicit ActivityIndicatorView(const PlatformRect& frame) : PlatformView(frame) { hidden = true; }
    float color[4] = {0, 1, 0, 1};
    bool whiteStyle = true;
    bool IsAnimating() const { return m_Animating; }
    void StartAnimating()
    {
        m_Animating = true;
        hidden = false;
    }
    void StopAnimating()
    {
        m_Animating = false;
        hidden = true;
    }

private:
    bool m_Animating = false;
};

// The web page shown inside the game, over the game view, with a close
// button above it and an activity indicator while a page loads. The three
// views are made at the first opening (their frames from the screen as it
// was then) and reused; closing only takes them off the host view.
class InGameWebView : public WebViewDelegate
{
public:
    static const char* const kCloseImage;

    // The view that receives the web view (the root view controller's view).
    static void SetViewController(PlatformView* host);
    static PlatformView* ViewController();

    // Opens the address (http or https only) in the in-game web view.
    static void Open(const std::string& address);
    static InGameWebView* Shared(); // null before the first opening
    // Takes the views down and forgets them (process end and tests).
    static void Release();

    void CloseWebView();
    PlatformWebView* WebView() const { return m_WebView.get(); }
    PlatformButton* CloseButton() const { return m_CloseButton.get(); }
    ActivityIndicatorView* Indicator() const { return m_Indicator.get(); }

    void WebViewDidStartLoad() override;
    void WebViewDidFinishLoad() override;

private:
    std::unique_ptr<PlatformButton> m_CloseButton;
    std::unique_ptr<PlatformWebView> m_WebView;
    std::unique_ptr<ActivityIndicatorView> m_Indicator;
};

extern "C" void OpenInGameWebView(const char* address);
