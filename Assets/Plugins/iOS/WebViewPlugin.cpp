#include "Assets/Plugins/iOS/WebViewPlugin.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "Classes/KorvaAppController.h"
#include "Classes/ScriptMessageQueue.h"
#include "Generated/ProtocolNames.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/DeploymentFile.h"
#include "Platform/Screen/PlatformScreen.h"
#include "Runtime/Core/Logging/LogAssert.h"

const char* const WebViewPlugin::kCallMessageScript = "WebViewBridgeInstance.callMessage()";

namespace
{
std::vector<const WebViewPlugin*>& LivePlugins()
{
    static std::vector<const WebViewPlugin*> plugins;
    return plugins;
}

PlatformView* RootView()
{
    KorvaAppController* app = KorvaAppController::Current();
    return app ? app->rootView() : nullptr;
}

// Takes a plug-in out of the live set: the scripts' handle is dead from then on.
void Forget(const WebViewPlugin* plugin)
{
    std::vector<const WebViewPlugin*>& live = LivePlugins();
    live.erase(std::remove(live.begin(), live.end(), plugin), live.end());
}

// The size of the view the web view was added to (none: zero).
PlatformRect ParentBounds(const PlatformView* view)
{
    const PlatformView* parent = view->Superview();
    return parent ? parent->bounds : PlatformRect();
}

std::string Text(const char* text)
{
    return text ? std::string(text) : std::string();
}

// The plug-in behind a script's handle, or null (reported) for a handle that
// is not a live plug-in.
WebViewPlugin* Plugin(void* handle, const char* entry)
{
    if (WebViewPlugin::IsLive(handle))
        return static_cast<WebViewPlugin*>(handle);
    ErrorString(std::string(entry) + ": the handle is not a live web view");
    return nullptr;
}
} // namespace

namespace
{
struct WebViewAllowList
{
    bool known = false;
    bool fromDeployment = false;
    std::vector<std::string> hosts;
};

WebViewAllowList& WebViewAllowed()
{
    static WebViewAllowList list;
    if (!list.known)
    {
        list.known = true;
        list.fromDeployment = ReadWebViewAllowList(DeploymentFile::DefaultPath(), &list.hosts);
    }
    return list;
}

std::string WebViewLowerHost(std::string host)
{
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    if (!host.empty() && host.back() == '.')
        host.pop_back();
    return host;
}
} // namespace

bool ReadWebViewAllowList(const std::string& path, std::vector<std::string>* hosts)
{
    hosts->clear();
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return false;
    // A deployment file that is there but cannot be read allows no host: a
    // damaged file never lifts the list.
    FlatJsonObject settings;
    std::string error;
    if (!DeploymentFile::Read(path, &settings, &error))
    {
        WarningString("WebViewPlugin: the allow-list cannot be read, so no page may send messages: " + error);
        return true;
    }
    *hosts = settings.Texts(ProtocolNames::Deployment::AllowedHosts);
    return true;
}

void SetWebViewAllowedHosts(const std::vector<std::string>& hosts)
{
    WebViewAllowList& list = WebViewAllowed();
    list.fromDeployment = true;
    list.hosts = hosts;
}

void ClearWebViewAllowedHosts()
{
    WebViewAllowList& list = WebViewAllowed();
    list.fromDeployment = false;
    list.hosts.clear();
}

bool WebViewHostAllowed(const std::string& url, const std::vector<std::string>& hosts)
{
    const size_t slashes = url.find("//");
    if (slashes == std::string::npos)
        return false;
    std::string authority = url.substr(slashes + 2, url.find_first_of("/?#", slashes + 2) - slashes - 2);
    if (authority.find('@') != std::string::npos)
        return false; // a user part hides the real host
    if (!authority.empty() && authority[0] == '[')
        authority = authority.substr(1, authority.find(']') - 1);
    else
        authority = authority.substr(0, authority.find(':'));
    const std::string host = WebViewLowerHost(authority);
    if (host.empty())
        return false;
    for (const std::string& allowed : hosts)
        if (WebViewLowerHost(allowed) == host)
            return true;
    return false;
}

std::string WebAddressOrigin(const std::string& url)
{
    const size_t slashes = url.find("//");
    std::string origin;
    if (slashes == std::string::npos)
        origin = url.substr(0, url.find('#'));
    else
    {
        const size_t end = url.find_first_of("/?#", slashes + 2);
        origin = url.substr(0, end);
    }
    std::transform(origin.begin(), origin.end(), origin.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return origin;
}

float WebViewFrameScale()
{
    const PlatformScreen* screen = MainScreen();
    float scale = screen && screen->scale > 0.0f ? screen->scale : 1.0f;
    if (UserInterfaceIdiom() == 1 && scale == 2.0f)
        scale = 1.0f;
    return scale;
}

WebViewPlugin::WebViewPlugin(const std::string& gameObjectName, const std::string& customScheme)
    : m_GameObjectName(gameObjectName), m_CustomScheme(customScheme)
{
    PlatformView* root = RootView();
    PlatformRect frame;
    if (root)
        frame = root->Frame();
    m_WebView = new PlatformWebView(frame);
    m_WebView->delegate = this;
    m_WebView->hidden = true;
    if (root)
        root->AddSubview(m_WebView);
    LivePlugins().push_back(this);
}

WebViewPlugin::~WebViewPlugin()
{
    Forget(this);
    m_WebView->delegate = nullptr;
    m_WebView->StopLoading();
    m_WebView->RemoveFromSuperview();
    delete m_WebView;
}

bool WebViewPlugin::IsLive(const void* handle)
{
    const std::vector<const WebViewPlugin*>& live = LivePlugins();
    return handle && std::find(live.begin(), live.end(), handle) != live.end();
}

void WebViewPlugin::Release(WebViewPlugin* plugin)
{
    // Out of the live set at once; the view itself goes once this turn's
    // work is done.
    Forget(plugin);
    RunLoop::Main().PerformOnNextTurn([plugin] { delete plugin; });
}

void WebViewPlugin::LoadURL(const std::string& url)
{
    m_OpenedOrigin = WebAddressOrigin(url);
    m_WebView->LoadRequest(url);
}

void WebViewPlugin::SetVisibility(bool visible)
{
    m_WebView->hidden = !visible;
}

void WebViewPlugin::SetFrame(int x, int y, int width, int height)
{
    const PlatformRect parent = ParentBounds(m_WebView);
    m_WebView->SetFrame(
        {(parent.width - width) / 2 + x, (parent.height - height) / 2 - y, (float)width, (float)height});
}

void WebViewPlugin::SetMargins(int left, int top, int right, int bottom)
{
    const PlatformView* parentView = m_WebView->Superview();
    const PlatformRect parent = ParentBounds(m_WebView);
    const float s = 1.0f / (parentView && parentView->contentScale > 0.0f ? parentView->contentScale : 1.0f);
    m_WebView->SetFrame({left * s, top * s, parent.width - (left + right) * s, parent.height - (top + bottom) * s});
}

std::string WebViewPlugin::CallMessage() const
{
    return m_WebView->StringByEvaluatingJavaScript(kCallMessageScript);
}

bool WebViewPlugin::WebViewShouldStartLoad(const std::string& url, int)
{
    // An empty scheme would be a prefix of every address and turn each
    // navigation into a message: it marks none.
    if (m_CustomScheme.empty() || url.compare(0, m_CustomScheme.size(), m_CustomScheme) != 0)
        return true;
    if (WebAddressOrigin(m_WebView->DocumentURL()) != m_OpenedOrigin || m_OpenedOrigin.empty())
    {
        // Another site (a frame's or one the page went on to) cannot speak
        // for the page the game opened.
        WarningString("WebViewPlugin: a page message from a site the game did not open was refused");
        return false;
    }
    const WebViewAllowList& allowed = WebViewAllowed();
    if (allowed.fromDeployment && !WebViewHostAllowed(m_WebView->DocumentURL(), allowed.hosts))
    {
        WarningString("WebViewPlugin: a page message from a host that is not on the allow-list was refused");
        return false;
    }
    const std::string message = CallMessage();
    QueueScriptMessage(m_GameObjectName.c_str(), "HandleMessage", message.c_str());
    return false;
}

extern "C"
{
    void* webViewPluginInit(const char* gameObjectName, const char* customScheme)
    {
        return new WebViewPlugin(Text(gameObjectName), Text(customScheme));
    }
    void webViewPluginDestroy(void* instance)
    {
        // The scripts may release a view they never made (a zero handle).
        if (!instance)
            return;
        if (WebViewPlugin* plugin = Plugin(instance, "webViewPluginDestroy"))
            WebViewPlugin::Release(plugin);
    }
    void webViewPluginLoadURL(void* instance, const char* url)
    {
        if (WebViewPlugin* plugin = Plugin(instance, "webViewPluginLoadURL"))
            plugin->LoadURL(Text(url));
    }
    void webViewPluginSetVisibility(void* instance, int visibility)
    {
        if (WebViewPlugin* plugin = Plugin(instance, "webViewPluginSetVisibility"))
            plugin->SetVisibility(visibility != 0);
    }
    void webViewPluginSetFrame(void* instance, int x, int y, int width, int height)
    {
        WebViewPlugin* plugin = Plugin(instance, "webViewPluginSetFrame");
        if (!plugin)
            return;
        const float scale = WebViewFrameScale();
        plugin->SetFrame((int)(x / scale), (int)(y / scale), (int)(width / scale), (int)(height / scale));
    }
    void webViewPluginSetMargins(void* instance, int left, int top, int right, int bottom)
    {
        if (WebViewPlugin* plugin = Plugin(instance, "webViewPluginSetMargins"))
            plugin->SetMargins(left, top, right, bottom);
    }
}
