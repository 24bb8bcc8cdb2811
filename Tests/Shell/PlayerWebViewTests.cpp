// The player as a user runs it, on a level whose script opens a loopback page
// in the game's web view: what the page sends by navigating to the link
// scheme reaches the script as parsed messages, two of one frame in order; a
// page without the bridge still sends an empty message; a malformed one and
// one from a site the game did not open are refused with a log line; the
// front forwards nothing before Init and releases each view it made once.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Shell/ShellTestSupport.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"

TEST(PlayerWebView, PageMessagesReachTheScriptOnlyFromThePageTheGameOpened)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("WebViewProbe", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    LoopbackHttp::Server server;
    server.Route("/game/offer.html",
                 [](const LoopbackHttp::Request&, LoopbackHttp::Response& r) {
                     r.Send(200, "<html>offer</html>", {{"Content-Type", "text/html"}});
                 });
    server.Route("/game/more",
                 [](const LoopbackHttp::Request&, LoopbackHttp::Response& r) {
                     r.Send(200, "<html>more</html>", {{"Content-Type", "text/html"}});
                 });
    // What the page's bridge answers from the named frame on.
    auto answer = [](int frame, const std::string& text)
    { return std::to_string(frame) + " page answer WebViewBridgeInstance.callMessage() " + text + "\n"; };
    const std::string input = bundle + "/input.txt";
    WriteTextFile(input, answer(6, "buy:item=7&note=two+words%21") +
                             "7 page navigate korva-probe:go\n"
                             // The scheme later in an address: the view loads that page, whose
                             // bridge answers anew.
                             "7 page navigate " +
                             server.Url("/game/more?then=korva-probe:") + "\n" + answer(7, "second:item=8") +
                             "7 page navigate korva-probe:again\n"
                             // A page of the site without the bridge: its message is empty.
                             "9 page navigate " +
                             server.Url("/game/more") + "\n" + "9 page navigate korva-probe:empty\n" +
                             answer(11, "broken:item") +
                             "11 page navigate korva-probe:broken\n"
                             "13 page navigate http://127.0.0.2:1/elsewhere\n" +
                             answer(13, "stolen:item=9") + "13 page navigate korva-probe:stolen\n" +
                             // Back on the opened site, the page closes the view; afterwards
                             // no page is left on the screen.
                             "15 page navigate " + server.Url("/game/offer.html") + "\n" + answer(15, "close") +
                             "15 page navigate korva-probe:close\n"
                             "17 page navigate korva-probe:after\n");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_WEB_VIEW_URL=" + server.Url("/game/offer.html"),
                           "-frames 20 -input " + input, &output))
        << output;

    EXPECT_NE(std::string::npos, output.find("WebViewProbe: page opened\n")) << output;
    EXPECT_NE(std::string::npos,
              output.find("Calling function OnWebViewMessage with no parameters but the function requires 1."))
        << "an absent text is sent on as no argument\n"
        << output;
    // Nothing reached the native side before Init, and no view was released
    // twice (a zero or dead handle is refused with an error line).
    EXPECT_EQ(std::string::npos, output.find("the handle is not a live web view")) << output;
    const size_t first = output.find("WebViewProbe: message [buy] item=7 note=two words! in frame ");
    ASSERT_NE(std::string::npos, first) << output;
    const int frame = std::atoi(output.c_str() + output.find(" in frame ", first) + 10);
    EXPECT_NE(std::string::npos,
              output.find("WebViewProbe: message [second] item=8 in frame " + std::to_string(frame) + "\n", first))
        << "both messages of one frame arrive in that order in the same frame\n"
        << output;
    EXPECT_NE(std::string::npos, output.find("WebViewProbe: message [] in frame ")) << "no bridge, an empty text\n"
                                                                                  << output;
    EXPECT_NE(std::string::npos, output.find("WebViewFront: a page message was refused: a parameter has no '='"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("[broken]")) << output;
    EXPECT_NE(std::string::npos,
              output.find("WebViewPlugin: a page message from a site the game did not open was refused"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("stolen")) << output;
    EXPECT_NE(std::string::npos, output.find("WebViewProbe: message [close] in frame ")) << output;
    EXPECT_NE(std::string::npos, output.find("WebViewProbe: view closed\n")) << output;
    // Both views the probe made (one per Init) are gone from the screen.
    EXPECT_NE(std::string::npos, output.find("Input: no web page is shown; page navigate ignored")) << output;
    EXPECT_EQ(std::string::npos, output.find("[after]")) << output;
    // The pages were fetched (the last load may be cut by the close); the
    // scheme navigations never left the view.
    ASSERT_LE(2u, server.Received().size());
    EXPECT_EQ("/game/offer.html", server.Received()[0].path);
    EXPECT_EQ("/game/more?then=korva-probe:", server.Received()[1].target);
    for (const auto& request : server.Received())
        EXPECT_EQ(std::string::npos, request.target.find("korva-probe:close")) << request.target;
}
