/*
 * Checks web forms and downloads as managed scripts see them, by calling static probe methods by
 * name and comparing the strings they return. The form tests need no network. The download tests
 * add a route to a loopback server, start a request through the probe, wait until it is done and
 * only then read text, headers or errors. The calls after the start name no request, so they work
 * on the one started last, and their order matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <unistd.h>
#include <thread>
#include <string>

#include "Classes/iPhoneWWW.h"
#include "Platform/Application/RunLoop.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Player/Bundles/BundleDiskCache.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Streams/KorvaWebStream.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"
#include "Tests/Mono/Scripting/WebProbeSupport.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"
#include "Tests/TempFolders.h"

using LoopbackHttp::Request;
using LoopbackHttp::Response;

namespace
{
std::string Call(const char* method, const std::string& argument)
{
    return CallWebProbe("WebProbes", method, argument);
}

// False means that the wait ended without a finished download, so the tests assert the result
// before they read from the request.
bool WaitUntilDone()
{
    return WaitUntilProbeIsDone("WebProbes");
}

// Each test gets a server of its own and so sees no routes of another. Registration runs in SetUp,
// before the test body can start a request.
class WWWBindings : public ::testing::Test
{
protected:
    void SetUp() override { RegisterPlatformWebRequests(); }
    LoopbackHttp::Server server;
};
} // namespace

// In the expected multipart text B stands in the boundary's place and control or high bytes are
// written as hex in angle brackets. The last delimiter differs from the others by the two hyphens
// behind it, --B--.
TEST(WebForms, UrlEncodedAndMultipartBodiesAndHeaders)
{
    EXPECT_EQ("a=b+c|application/x-www-form-urlencoded|0", CallStaticString("WebProbes", "UrlEncodedForm"));
    EXPECT_EQ("40", CallStaticString("WebProbes", "Boundary"));
    // Each part: line break, delimiter, its content type and disposition,
    // an empty line and the contents; an 8-byte PNG signature alone is not
    // a PNG; a non-ASCII name is a Q-encoded word.
    EXPECT_EQ("<0d><0a>--B<0d><0a>Content-Type: text/plain; charset=\"utf-8\"<0d><0a>"
              "Content-Disposition: form-data; name=\"name\"<0d><0a><0d><0a>Ilse"
              "<0d><0a>--B<0d><0a>Content-Type: image/png<0d><0a>"
              "Content-Disposition: form-data; name=\"pic\"; filename=\"pic.png\"<0d><0a><0d><0a>"
              "<89>PNG<0d><0a><1a><0a><00>"
              "<0d><0a>--B<0d><0a>Content-Type: application/octet-stream<0d><0a>"
              "Content-Disposition: form-data; name=\"sig\"; filename=\"sig.dat\"<0d><0a><0d><0a>"
              "<89>PNG<0d><0a><1a><0a>"
              "<0d><0a>--B<0d><0a>Content-Type: text/x<0d><0a>"
              "Content-Disposition: form-data; name=\"=?utf-8?Q?n=C3=A4me?=\"; filename=\"f.txt\"<0d><0a><0d><0a>A"
              "<0d><0a>--B--<0d><0a>",
              CallStaticString("WebProbes", "MultipartBody"));
}

// A double quote, carriage return or line feed in a field or file name
// would end the name parameter early or start a header line of its own:
// such names are escaped in the part head and read back as given, while
// every other name goes as it stands.
TEST(WebForms, NamesThatWouldBreakAPartHeadReadBackAsGiven)
{
    // Unescaped, the name x".txt"; name="evil would close its quotes after x and bring a second
    // name parameter, and a\r\nX-Injected: 1 would put a line of its own into the part head.
    EXPECT_EQ("a\"b|x\".txt\"; name=\"evil|a\r\nX-Injected: 1|f\nile|\xC3\xA4\"|plain.txt|100% plain|-|",
              CallStaticString("WebProbes", "HeadNamesReadBack"));
}

TEST(WebForms, TranscodingAndEscaping)
{
    // The first two results are the same byte E4 in the URL form, with lower-case hex, and in the
    // quoted-printable form, with upper-case hex.
    EXPECT_EQ("%e4|=E4|a+b~|a_b|x%4|?q|a bA|True|False|100% +&=\xC3\xA9|=_? \xC3\xA9",
              CallStaticString("WebProbes", "Transcoding"));
    // Escaping works on UTF-8 bytes: a space becomes +, the slash %2f, and the two-byte letter C3
    // A9 becomes %c3%a9.
    EXPECT_EQ("a+b%2f%c3%a9|True|True|True|a b|a b\xC3\xA9", CallStaticString("WebProbes", "Escaping"));
}

TEST_F(WWWBindings, TextIsDecodedWithTheAnnouncedCharset)
{
    // Bodies are raw bytes in the announced charset and texts are UTF-8, so the four GBK bytes
    // come back as six. Double quotes around the charset are accepted; single quotes make it
    // unknown, which is logged, and the text still reads as UTF-8. A charset without a value
    // counts as none and logs nothing.
    const struct
    {
        const char* contentType;
        std::string body;
        std::string text;
        bool logsUnknown;
    } cases[] = {
        {"text/plain; charset=GBK", "\xC4\xE3\xBA\xC3", "\xE4\xBD\xA0\xE5\xA5\xBD", false},
        {"text/plain; charset=\"ISO-8859-1\"", "caf\xE9", "caf\xC3\xA9", false},
        {"text/plain; charset=utf-8; format=flowed", "caf\xC3\xA9", "caf\xC3\xA9", false},
        {"text/plain; charset='utf-8'; x=y", "caf\xC3\xA9", "caf\xC3\xA9", true},
        {"text/plain", "caf\xC3\xA9", "caf\xC3\xA9", false},
        {"text/plain; charset", "caf\xC3\xA9", "caf\xC3\xA9", false},
    };
    for (const auto& c : cases)
    {
        // The handler keeps its own copy of the case: the server may still
        // answer a late request after the loop (or a failed wait) left it.
        server.Route("/text", [body = c.body, type = std::string(c.contentType)](const Request&, Response& r) {
            r.Send(200, body, {{"Content-Type", type}, {"x-id", "5 "}, {"Bad", ":nospace"}});
        });
        Call("Start", server.Url("/text"));
        ASSERT_TRUE(WaitUntilDone()) << c.contentType;
        // The capture starts after the download is done, so the message can only come from reading
        // the text.
        LogCapture log;
        EXPECT_EQ(c.text, CallStaticString("WebProbes", "Text")) << c.contentType;
        EXPECT_EQ(c.logsUnknown, log.Text().find("Unsupported encoding: 'utf-8''") != std::string::npos)
            << c.contentType << log.Text();
    }
    // These reads use the last case's response. Names are found in upper case only, and values
    // keep their trailing space or leading colon.
    EXPECT_EQ("[5 ]", Call("Header", "X-ID"));
    EXPECT_EQ("[:nospace]", Call("Header", "BAD"));
    EXPECT_EQ("absent", Call("Header", "x-id"));
}

TEST_F(WWWBindings, PostWithHeadersNotDoneAndDisposedHandles)
{
    // Atomic because the handler waits on it while the test goes on. Holding the answer back keeps
    // the download unfinished for the not-done checks.
    std::atomic<bool> release{false};
    server.Route("/post", [&](const Request& q, Response& r) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The reply echoes the extra header, the content type and the body, so the text read later
        // shows what the script really sent.
        r.Send(200, q.Header("x-extra") + " " + q.Header("content-type") + " " + q.body);
    });
    Call("StartPost", server.Url("/post"));
    EXPECT_EQ("WWW is not ready downloading yet|WWW is not finished downloading yet|0|0",
              CallStaticString("WebProbes", "NotDoneErrors"));
    // Must come before the wait, since the handler answers only once this is set.
    release = true;
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_EQ("yes application/x-www-form-urlencoded player=Ilse", CallStaticString("WebProbes", "Text"));
    {
        LogCapture log;
        CallStaticString("WebProbes", "KorvaWeb");
        EXPECT_NE(std::string::npos, log.Text().find("Requested loading korva web file " + server.Url("/post") +
                                                     ". This will only be loaded in the web player."))
            << log.Text();
    }
    // Comes after the reads above, because a disposed handle gives only this error.
    EXPECT_EQ("False|WWW class has already been disposed.", CallStaticString("WebProbes", "Disposed"));
    EXPECT_EQ("ok", CallStaticString("WebProbes", "FlattenHeaders"));
}

TEST_F(WWWBindings, ErrorsReachTheScript)
{
    server.Route("/missing", [](const Request&, Response& r) { r.Send(404, ""); });
    Call("Start", server.Url("/missing"));
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_EQ("error: 404 not found", CallStaticString("WebProbes", "Text"));
    // The address is refused for its scheme, yet the request still becomes done and carries the
    // error, so a script waiting on it does not hang.
    Call("Start", "file:///etc/passwd");
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_EQ("error: WWW: only http and https addresses can be requested", CallStaticString("WebProbes", "Text"));
}

TEST_F(WWWBindings, ACachedDownloadGivesNoBytesAndReportsItsError)
{
    const TempFolder folder("korva-wwwcache-");
    ASSERT_TRUE(folder.Made());
    // Set before the cached download starts, so that it works with the temporary folder as home.
    SetApplicationHomeFolder(folder.Path());
    server.Route("/bundle", [](const Request&, Response& r) { r.Send(404, ""); });
    {
        LogCapture log;
        // The message is logged within this call, before the download is waited for.
        EXPECT_EQ("True|" + server.Url("/bundle"), Call("StartCached", server.Url("/bundle")));
        EXPECT_NE(std::string::npos, log.Text().find("WWWCached data can only be accessed using the assetBundle property!"))
            << log.Text();
    }
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_EQ("error: 404 not found", CallStaticString("WebProbes", "Text"));
    {
        LogCapture log;
        // A failed download gives a null bundle, and the log repeats the error that the text read
        // reported.
        EXPECT_EQ("null", CallStaticString("WebProbes", "BundleName"));
        EXPECT_NE(std::string::npos, log.Text().find("which had the following error when downloading.\n404 not found"))
            << log.Text();
    }
    // The handle is disposed first, then the cache is destroyed, and last the home folder is reset
    // for later tests. The temporary folder, a local of the test, outlives all three steps.
    CallStaticString("WebProbes", "Disposed");
    DestroyBundleDiskCache();
    SetApplicationHomeFolder("");
}
