#pragma once

#include <string>
#include <vector>

#include "Platform/Views/WebView.h"

// One web page embedded in the game view for the scripts: a web view over
// the root view, hidden until shown, placed by a frame around the root view's
// centre or by margins. A page talks to the scripts by navigating to an
// address that starts with the custom scheme: the plug-in cancels that
// navigation, asks the page for its pending message and queues it as the
// script message "HandleMessage" to the game object named at creation.
// Messages count only from the site the game opened in the view. Main thread
// only.
class WebViewPlugin : public WebViewDelegate
{
public:
    // The script that the page answers its pending message to.
    static const char* const kCallMessageScript;

    WebViewPlugin(const std::string& gameObjectName, const std::string& customScheme);
    ~WebViewPlugin() override;
    WebViewPlugin(const WebViewPlugin&) = delete;
    WebViewPlugin& operator=(const WebViewPlugin&) = delete;

    void LoadURL(const std::string& url);
    void SetVisibility(bool visible);
    // The frame in points: x and y move the centre away from the root view's
    // centre, y growing upward.
    void SetFrame(int x, int y, int width, int height);
    // Margins in pixels from the root view's sides.
    void SetMargins(int left, int top, int right, int bottom);
    // The page's pending message ("" when the page has none).
    std::string CallMessage() const;

    bool WebViewShouldStartLoad(const std::string& url, int navigationType) override;

    PlatformWebView* WebView() { return m_WebView; }
    const std::string& GameObjectName() const { return m_GameObjectName; }
    const std::string& CustomScheme() const { return m_CustomScheme; }

    // True while `handle` is a plug-in the scripts created and have not
    // destroyed.
    static bool IsLive(const void* handle);
    // The scripts give the plug-in up: it goes at the end of this run-loop
    // turn.
    static void Release(WebViewPlugin* plugin);

private:
    PlatformWebView* m_WebView;
    std::string m_GameObjectName;
    std::string m_CustomScheme;
    // The site of the address the game loaded last ("" before any load).
    std::string m_OpenedOrigin;
};

// The hosts whose pages may send messages: the deployment's allow-list
// ("allowed_hosts"), read at the first message. Without a deployment file
// (a bare sample run) only the same-site rule applies. Tests set the list.
void SetWebViewAllowedHosts(const std::vector<std::string>& hosts);
// The allow-list of the deployment file at `path` into `hosts`: true when the
// list applies (the file exists; unreadable, it allows nothing), false when
// there is no file.
bool ReadWebViewAllowList(const std::string& path, std::vector<std::string>* hosts);
void ClearWebViewAllowedHosts();
// Whether the address's host is on the list (case ignored, a trailing dot
// ignored); an empty list allows nothing.
bool WebViewHostAllowed(const std::string& url, const std::vector<std::string>& hosts);

// The site part of an address: scheme and authority ("https://host:port"),
// lower-cased; an address without "//" is its own site up to any '#'.
std::string WebAddressOrigin(const std::string& url);
// The pixel-to-point scale of the frame entry: the main screen's scale, but
// 1 on a pad whose scale is exactly 2.
float WebViewFrameScale();
