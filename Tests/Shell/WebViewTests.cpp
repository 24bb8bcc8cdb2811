#include <gtest/gtest.h>

#include "Assets/Plugins/iOS/WebViewPlugin.h"
#include "Classes/PluginEntryPoints.h"
#include "Classes/ScriptMessageQueue.h"
#include "Classes/WebViewController.h"
#include "Platform/Application/Application.h"
#include "Platform/Application/OpenURL.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Screen/PlatformScreen.h"
#include "Platform/URLLoading/URLConnection.h"
#include "Runtime/Player/Startup/PlayerInitialization.h"
#include "Tests/Shell/ShellTestSupport.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"

namespace
{
// Drives the URL loading until the web view's load ends (bounded).
void WaitForLoad(PlatformWebView* view)
{
    for (int i = 0; i < 500 && view->IsLoading(); ++i)
        URLConnection::WaitAndPump(10);
}

PlatformRect FrameOf(PlatformView* v)
{
    return v->Frame();
}
} // namespace

TEST(WebView, ErrorPageEscapesTheDescription)
{
    EXPECT_EQ("<html><center><font size=+5 color='red'>An error occurred:<br>bad &lt;script&gt;alert(&#39;x&#39;)&lt;/"
              "script&gt; &amp; &quot;more&quot;</font></center></html>",
              WebViewErrorPage("bad <script>alert('x')</script> & \"more\""));
}

TEST(WebView, LoadsThePageAndShowsTheErrorPageWhenTheLoadFails)
{
    LoopbackHttp::Server server;
    server.Route("/page",
                 [](const LoopbackHttp::Request&, LoopbackHttp::Response& r) { r.Send(200, "<html>hello</html>"); });
    WebViewController controller;
    PlatformWebView* view = controller.WebView();
    // Fixed geometry whatever the screen's size.
    EXPECT_EQ(0, FrameOf(view).x);
    EXPECT_EQ(16, FrameOf(view).y);
    EXPECT_EQ(320, FrameOf(view).width);
    EXPECT_EQ(432, FrameOf(view).height);
    EXPECT_EQ(448, FrameOf(controller.CloseButton()).y);
    EXPECT_EQ(32, FrameOf(controller.CloseButton()).height);
    EXPECT_EQ("Close", controller.CloseButton()->title);
    EXPECT_TRUE(view->whiteBackground && view->scalesPageToFit);

    controller.Load(server.Url("/page"));
    EXPECT_FALSE(SharedApplicationState().statusBarHidden);
    WaitForLoad(view);
    EXPECT_EQ("<html>hello</html>", view->Document());

    // Nothing listens on port 1 of loopback: the load fails.
    view->LoadRequest("http://127.0.0.1:1/");
    WaitForLoad(view);
    EXPECT_NE(std::string::npos, view->Document().find("color='red'>An error occurred:<br>")) << view->Document();
    EXPECT_EQ(std::string::npos, view->Document().find("hello"));

    // Close, twice: views leave, the status bar hides, the player runs.
    SetPlayerPause(1);
    controller.CloseButton()->SendTouchUpInside();
    EXPECT_EQ(nullptr, view->Superview());
    EXPECT_TRUE(SharedApplicationState().statusBarHidden);
    EXPECT_EQ(0, GetPlayerPause());
    controller.CloseButton()->SendTouchUpInside();
    EXPECT_TRUE(SharedApplicationState().statusBarHidden);
    EXPECT_EQ(0, GetPlayerPause());
}

TEST(OpenURL, RecordsURLsAndIgnoresTextThatIsNoURL)
{
    const size_t before = PlatformOpenedURLs().size();
    OpenURL("https://user:secret@example.org/path?q=1");
    OpenURL("mailto:someone@example.org");
    OpenURL("not a url; rm -rf /");
    OpenURL("");
    OpenURL(nullptr);
    std::vector<std::string> opened = PlatformOpenedURLs();
    ASSERT_EQ(before + 2, opened.size());
    EXPECT_EQ("https://user:secret@example.org/path?q=1", opened[before]);
    EXPECT_EQ("mailto:someone@example.org", opened[before + 1]);
}

namespace
{
struct RootView
{
    // The phone's root view: 320 x 480 points at content scale 2.
    PlatformView view{PlatformRect{0, 0, 320, 480}};
    RootView() { view.contentScale = 2.0f; }
};

void ExpectFrame(const PlatformView* v, float x, float y, float width, float height)
{
    const PlatformRect f = v->Frame();
    EXPECT_EQ(x, f.x);
    EXPECT_EQ(y, f.y);
    EXPECT_EQ(width, f.width);
    EXPECT_EQ(height, f.height);
}
} // namespace

TEST(WebViewPlugin, FramesCentreOnTheRootViewAndMarginsAreScaledPixels)
{
    RootView root;
    void* handle = webViewPluginInit("Page", "korva-page:");
    ASSERT_TRUE(WebViewPlugin::IsLive(handle));
    WebViewPlugin* plugin = static_cast<WebViewPlugin*>(handle);
    root.view.AddSubview(plugin->WebView());
    EXPECT_TRUE(plugin->WebView()->hidden) << "created hidden";

    const int idiom = UserInterfaceIdiom();
    const float scale = MainScreen()->scale;
    MainScreen()->scale = 2.0f;
    struct
    {
        int idiom, x, y, width, height;
        float fx, fy, fw, fh;
    } cases[] = {
        // A phone at scale 2 halves the pixels; a pad at scale 2 keeps them.
        {0, 0, 0, 200, 100, 110, 215, 100, 50},
        {1, 0, 0, 200, 100, 60, 190, 200, 100},
        // x moves the centre right, y up; odd pixels truncate toward zero.
        {0, 21, 41, 101, 51, 145, 207.5f, 50, 25},
        {0, -21, -41, 100, 50, 125, 247.5f, 50, 25},
    };
    for (const auto& c : cases)
    {
        SetUserInterfaceIdiom(c.idiom);
        webViewPluginSetFrame(handle, c.x, c.y, c.width, c.height);
        ExpectFrame(plugin->WebView(), c.fx, c.fy, c.fw, c.fh);
    }
    SetUserInterfaceIdiom(idiom);
    MainScreen()->scale = scale;

    webViewPluginSetMargins(handle, 0, 0, 0, 0);
    ExpectFrame(plugin->WebView(), 0, 0, 320, 480);
    webViewPluginSetMargins(handle, 20, 40, 60, 80);
    ExpectFrame(plugin->WebView(), 10, 20, 280, 420);

    webViewPluginSetVisibility(handle, 1);
    EXPECT_FALSE(plugin->WebView()->hidden);
    EXPECT_EQ(plugin->WebView(), PlatformWebView::FrontmostVisible());
    webViewPluginSetVisibility(handle, 0);
    EXPECT_TRUE(plugin->WebView()->hidden);
    EXPECT_EQ(nullptr, PlatformWebView::FrontmostVisible());

    // Given up by the scripts: the handle is dead at once, the view goes at
    // the end of the run-loop turn.
    webViewPluginDestroy(handle);
    EXPECT_FALSE(WebViewPlugin::IsLive(handle));
    EXPECT_EQ(1u, root.view.Subviews().size());
    RunLoop::Main().RunDeferredCalls();
    EXPECT_TRUE(root.view.Subviews().empty());
}

TEST(WebViewPlugin, NavigationsToTheSchemeFromTheOpenedSiteBecomeScriptMessages)
{
    ScriptMessageQueue& queue = GetScriptMessageQueue();
    const size_t before = queue.PendingCount();
    WebViewPlugin plugin("Page", "korva-page:");
    PlatformWebView* view = plugin.WebView();
    // Nothing listens on port 1: the page's load fails, the view still shows
    // its address.
    plugin.LoadURL("http://127.0.0.1:1/game/offer.html");
    view->SetScriptAnswer(WebViewPlugin::kCallMessageScript, "buy:item=7");
    EXPECT_EQ("buy:item=7", plugin.CallMessage());

    EXPECT_FALSE(view->Navigate("korva-page:buy")) << "the scheme's navigation is cancelled";
    EXPECT_FALSE(view->Navigate("korva-page:buy"));
    EXPECT_EQ(before + 2, queue.PendingCount()) << "two navigations, two messages";

    // The scheme later in an address: a plain navigation on the same site.
    EXPECT_TRUE(view->Navigate("HTTP://127.0.0.1:1/game/next?back=korva-page:x"));
    EXPECT_EQ("", plugin.CallMessage()) << "a new page has answered nothing yet";
    EXPECT_FALSE(view->Navigate("korva-page:empty"));
    EXPECT_EQ(before + 3, queue.PendingCount()) << "a page without the bridge still sends an (empty) message";

    // Another site cannot speak for the page the game opened.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(view->Navigate("http://127.0.0.2:1/elsewhere"));
    view->SetScriptAnswer(WebViewPlugin::kCallMessageScript, "buy:item=9");
    EXPECT_FALSE(view->Navigate("korva-page:buy"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(before + 3, queue.PendingCount());
    EXPECT_NE(std::string::npos, out.find("a page message from a site the game did not open was refused")) << out;

    // An empty scheme marks no navigation.
    WebViewPlugin noScheme("Page", "");
    noScheme.LoadURL("http://127.0.0.1:1/");
    EXPECT_TRUE(noScheme.WebView()->Navigate("http://127.0.0.1:1/a"));
    EXPECT_EQ(before + 3, queue.PendingCount());

    // Drop what this test queued: no object of that name exists.
    testing::internal::CaptureStdout();
    queue.SendMessage();
    testing::internal::GetCapturedStdout();
}

TEST(WebViewPlugin, APageRedirectedToAnotherSiteCannotSpeakForTheOpenedOne)
{
    // Two loopback servers: two sites (the port is part of the site).
    LoopbackHttp::Server opened;
    LoopbackHttp::Server other;
    other.Route("/landing", [](const LoopbackHttp::Request&, LoopbackHttp::Response& r) { r.Send(200, "other"); });
    const std::string landing = other.Url("/landing");
    opened.Route("/home", [](const LoopbackHttp::Request&, LoopbackHttp::Response& r) { r.Send(200, "home"); });
    opened.Route("/inside", [&opened](const LoopbackHttp::Request&, LoopbackHttp::Response& r)
                 { r.Send(302, "", {{"Location", opened.Url("/home")}}); });
    opened.Route("/away", [landing](const LoopbackHttp::Request&, LoopbackHttp::Response& r)
                 { r.Send(302, "", {{"Location", landing}}); });
    ScriptMessageQueue& queue = GetScriptMessageQueue();
    const size_t before = queue.PendingCount();
    WebViewPlugin plugin("Page", "korva-page:");
    PlatformWebView* view = plugin.WebView();

    // A redirect inside the site: the page is the site's own.
    plugin.LoadURL(opened.Url("/inside"));
    WaitForLoad(view);
    EXPECT_EQ("home", view->Document());
    EXPECT_EQ(opened.Url("/home"), view->DocumentURL());
    EXPECT_FALSE(view->Navigate("korva-page:here"));
    EXPECT_EQ(before + 1, queue.PendingCount());

    // The game opened the site, whose server sent the view on to another.
    plugin.LoadURL(opened.Url("/away"));
    WaitForLoad(view);
    EXPECT_EQ("other", view->Document());
    EXPECT_EQ(landing, view->DocumentURL()) << "the view shows the page it was redirected to";
    view->SetScriptAnswer(WebViewPlugin::kCallMessageScript, "buy:item=9");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(view->Navigate("korva-page:buy"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(before + 1, queue.PendingCount());
    EXPECT_NE(std::string::npos, out.find("a page message from a site the game did not open was refused")) << out;

    testing::internal::CaptureStdout();
    queue.SendMessage();
    testing::internal::GetCapturedStdout();
}

TEST(WebViewPlugin, EntriesTakeNullTextsAsEmptyAndRefuseDeadHandles)
{
    void* handle = webViewPluginInit(nullptr, nullptr);
    ASSERT_TRUE(WebViewPlugin::IsLive(handle));
    EXPECT_EQ("", static_cast<WebViewPlugin*>(handle)->GameObjectName());
    EXPECT_EQ("", static_cast<WebViewPlugin*>(handle)->CustomScheme());
    webViewPluginLoadURL(handle, nullptr);
    EXPECT_EQ("", static_cast<WebViewPlugin*>(handle)->WebView()->DocumentURL());
    webViewPluginDestroy(handle);
    webViewPluginDestroy(nullptr);

    testing::internal::CaptureStdout();
    int notAView = 0;
    webViewPluginSetVisibility(&notAView, 1);
    webViewPluginDestroy(handle);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("webViewPluginSetVisibility: the handle is not a live web view")) << out;
    EXPECT_NE(std::string::npos, out.find("webViewPluginDestroy: the handle is not a live web view")) << out;
    EXPECT_EQ(0, notAView);
    RunLoop::Main().RunDeferredCalls();
}

TEST(WebViewPlugin, AddressOrigins)
{
    EXPECT_EQ("https://shop.example:8443", WebAddressOrigin("HTTPS://Shop.Example:8443/pay?x=1#top"));
    EXPECT_EQ("http://127.0.0.1:1", WebAddressOrigin("http://127.0.0.1:1"));
    EXPECT_EQ("http://a", WebAddressOrigin("http://a?b=//c"));
    EXPECT_EQ("about:blank", WebAddressOrigin("about:blank#x"));
    EXPECT_NE(WebAddressOrigin("http://a.example/"), WebAddressOrigin("http://a.example.evil/"));
}

TEST(WebViewPlugin, MessagesComeOnlyFromHostsOnTheAllowList)
{
    const std::vector<std::string> list = {"127.0.0.1", "Shop.Example."};
    struct
    {
        const char* url;
        bool allowed;
    } cases[] = {{"http://127.0.0.1:1/a", true},          {"https://shop.example/pay", true},
                 {"https://SHOP.example.:8443/", true},    {"https://shop.example.evil/", false},
                 {"https://shop.example@evil.test/", false}, {"https://127.0.0.2/", false},
                 {"about:blank", false},                   {"https:///nohost", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.allowed, WebViewHostAllowed(c.url, list)) << c.url;
    EXPECT_FALSE(WebViewHostAllowed("http://127.0.0.1/", {}));

    ScriptMessageQueue& queue = GetScriptMessageQueue();
    const size_t before = queue.PendingCount();
    WebViewPlugin plugin("Page", "korva-page:");
    plugin.LoadURL("http://127.0.0.1:1/game/offer.html");
    SetWebViewAllowedHosts({"game.example"});
    testing::internal::CaptureStdout();
    EXPECT_FALSE(plugin.WebView()->Navigate("korva-page:buy"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(before, queue.PendingCount());
    EXPECT_NE(std::string::npos, out.find("not on the allow-list was refused")) << out;
    SetWebViewAllowedHosts({"127.0.0.1"});
    EXPECT_FALSE(plugin.WebView()->Navigate("korva-page:buy"));
    EXPECT_EQ(before + 1, queue.PendingCount());
    ClearWebViewAllowedHosts();
    testing::internal::CaptureStdout();
    queue.SendMessage();
    testing::internal::GetCapturedStdout();
}

TEST(WebViewPlugin, ADamagedDeploymentFileAllowsNoHost)
{
    const std::string folder = MakeTempFolder("korva-webview-allow");
    std::vector<std::string> hosts = {"left.over"};
    EXPECT_FALSE(ReadWebViewAllowList(folder + "/none.json", &hosts)); // no file: the list does not apply
    EXPECT_TRUE(hosts.empty());
    WriteTextFile(folder + "/good.json", "{\"allowed_hosts\": [\"shop.example\", \"127.0.0.1\"]}");
    EXPECT_TRUE(ReadWebViewAllowList(folder + "/good.json", &hosts));
    EXPECT_EQ((std::vector<std::string>{"shop.example", "127.0.0.1"}), hosts);
    WriteTextFile(folder + "/damaged.json", "{\"allowed_hosts\": [\"shop.example\"");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ReadWebViewAllowList(folder + "/damaged.json", &hosts)); // it applies, and allows nothing
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hosts.empty());
    EXPECT_FALSE(WebViewHostAllowed("https://shop.example/", hosts));
    EXPECT_NE(std::string::npos, out.find("the allow-list cannot be read")) << out;
}
