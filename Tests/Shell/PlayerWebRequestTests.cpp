// The player as a user runs it, on a level whose script posts a multipart
// form in a coroutine to a loopback server and prints the answer, which the
// server sends in GBK. In a full-AOT build the same runs without the JIT.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Shell/ShellTestSupport.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"

// The loopback handler checks the form as raw bytes and answers 200 only when both parts match. A
// mismatch gets a 400 that names the problem, so the expected answer line is then missing from the
// player's output.
TEST(PlayerWebRequest, AScriptsCoroutinePostsAFormAndReadsTheDecodedAnswer)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("WebFormPoster", &error);
    ASSERT_FALSE(bundle.empty()) << error;

    LoopbackHttp::Server server;
    // The route is set before the player starts, since its address goes to the script through the
    // environment.
    server.Route("/form", [](const LoopbackHttp::Request& q, LoopbackHttp::Response& r) {
        const std::string type = q.Header("content-type");
        const std::string prefix = "multipart/form-data; boundary=\"";
        // The prefix already holds the opening quote, so the 41 characters left are a 40-character
        // boundary and its closing quote.
        if (type.compare(0, prefix.size(), prefix) != 0 || type.size() != prefix.size() + 41)
        {
            r.Send(400, "unexpected content type " + type);
            return;
        }
        const std::string boundary = type.substr(prefix.size(), 40);
        const bool player = q.body.find("--" + boundary + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n"
                                        "Content-Disposition: form-data; name=\"player\"\r\n\r\nIlse\r\n") !=
                            std::string::npos;
        // Matching through the closing "--" after the boundary also proves that the three file
        // bytes are exact and that this part is the last.
        const bool save = q.body.find("name=\"save\"; filename=\"save.bin\"\r\n\r\n\x01\x02\x03\r\n--" + boundary +
                                      "--\r\n") != std::string::npos;
        if (!player || !save)
        {
            r.Send(400, "unexpected form");
            return;
        }
        // "你好 Ilse" in GBK.
        r.Send(200, "\xC4\xE3\xBA\xC3 Ilse", {{"Content-Type", "text/plain; charset=GBK"}});
    });

    std::string output;
    const int status = RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_WEB_FORM_URL=" + server.Url("/form"),
                                 "-frames 100000", &output);
    EXPECT_EQ(0, status) << output;
    EXPECT_NE(std::string::npos, output.find("WebFormPoster: posted at frame ")) << output;
    // The four GBK bytes C4 E3 BA C3 must come out as six UTF-8 bytes, three for each character,
    // while the printed content type still says GBK.
    EXPECT_NE(std::string::npos,
              output.find("WebFormPoster answer: \xE4\xBD\xA0\xE5\xA5\xBD Ilse (text/plain; charset=GBK)\n"))
        << output;
    // Exactly one request means the form was not sent twice; the assertion also guards the index
    // below.
    ASSERT_EQ(1u, server.Received().size());
    EXPECT_EQ("POST", server.Received()[0].method);
}

TEST(PlayerWebRequest, AScriptsRequestToASilentServerEndsInTheTimeOutErrorOfTheSetting)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("WebFormPoster", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    // The peer accepts the connection, so it is the stall limit of 1 second that ends the request,
    // not the connect limit.
    LoopbackHttp::SilentPeer silent(LoopbackHttp::SilentPeer::kAcceptAndStaySilent);

    std::string output;
    const int status = RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_WEB_FORM_URL=" + silent.Url("/form") +
                                     " KORVA_URL_STALL_TIMEOUT=1 KORVA_URL_CONNECT_TIMEOUT=0",
                                 "-frames 100000", &output);
    // A request that times out is an error for the script to print; the player itself still exits
    // with 0.
    EXPECT_EQ(0, status) << output;
    EXPECT_NE(std::string::npos,
              output.find("WebFormPoster error: Timeout was reached: nothing was received or sent for 1 seconds\n"))
        << output;
    EXPECT_EQ(1, silent.Accepted());
    // A setting out of range is reported and its default kept.
    EXPECT_NE(
        std::string::npos,
        output.find("KORVA_URL_CONNECT_TIMEOUT '0' is not a whole number of seconds from 1 to 86400; 30 s is used."))
        << output;
}
