#include <gtest/gtest.h>

#include "Classes/WebViewController.h"
#include "Platform/Application/Application.h"
#include "Platform/Application/OpenURL.h"
#include "Platform/URLLoading/URLConnection.h"
#include "Runtime/Player/Startup/PlayerInitialization.h"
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
    server.Route("/page", [](const LoopbackHttp::Request&, LoopbackHttp::Response& r) {
        r.Send(200, "<html>hello</html>");
    });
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
