#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "Classes/iPhoneWWW.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/URLLoading/URLConnection.h"
#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"

using LoopbackHttp::Request;
using LoopbackHttp::Response;
using LoopbackHttp::Server;

namespace
{
// Drives the run loop (which pumps the URL loading) until done() or a few
// seconds have passed.
template <typename Done> bool RunUntil(Done done, double seconds = 10.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        URLConnection::WaitAndPump(20);
        RunLoop::Main().RunDeferredCalls();
    }
    return true;
}

struct WWWHandle
{
    WWW* www;
    explicit WWWHandle(WWW* w) : www(w) {}
    ~WWWHandle()
    {
        if (www)
            www->Release();
    }
    WWW* operator->() { return www; }
};

WWW* Get(const std::string& url)
{
    return WWW::Create(url.c_str(), nullptr, -1, WWWHeaders());
}

std::string Body(WWW& www)
{
    return std::string((const char*)www.GetData(), www.GetSize());
}

bool Finished(WWW& www)
{
    return RunUntil([&] { return www.IsTransferDone(); });
}

std::string Base64(const std::string& in)
{
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned val = 0;
    int bits = -6;
    for (unsigned char c : in)
    {
        val = (val << 8) + c;
        bits += 8;
        while (bits >= 0)
        {
            out.push_back(k[(val >> bits) & 0x3F]);
            bits -= 6;
        }
    }
    if (bits > -6)
        out.push_back(k[((val << 8) >> (bits + 8)) & 0x3F]);
    while (out.size() % 4)
        out.push_back('=');
    return out;
}

class WebRequests : public ::testing::Test
{
protected:
    void SetUp() override { RegisterPlatformWebRequests(); }
    void TearDown() override
    {
        iPhoneWWW::SetMaximumBodySize(0xFFFFFFFFu);
        URLConnection::SetTimeouts(URLTimeouts());
        URLConnection::SetCertificateAuthorityFile("");
    }
    Server server;
};
} // namespace

TEST_F(WebRequests, BodiesWithAndWithoutLengthAndChunked)
{
    server.Route("/length", [](const Request&, Response& r) { r.Send(200, "hello", {{"X-Kind", "length"}}); });
    server.Route("/nolength", [](const Request&, Response& r) { r.Send(200, "no length here", {}, false); });
    server.Route("/chunked", [](const Request&, Response& r) {
        r.StartChunked(200);
        r.WriteChunk("first ");
        r.WriteChunk("second");
        r.EndChunks();
    });

    WWWHandle length(Get(server.Url("/length")));
    WWWHandle none(Get(server.Url("/nolength")));
    WWWHandle chunked(Get(server.Url("/chunked")));
    // Before any data the remaining time is unknown and nothing has arrived.
    EXPECT_TRUE(std::isinf(length->GetETA()));
    EXPECT_EQ(0.0f, length->GetProgress());
    ASSERT_TRUE(Finished(*length.www) && Finished(*none.www) && Finished(*chunked.www));

    EXPECT_EQ("hello", Body(*length.www));
    EXPECT_EQ(nullptr, length->GetError());
    EXPECT_FLOAT_EQ(1.0f, length->GetProgress());
    EXPECT_EQ(0.0, length->GetETA());
    EXPECT_FLOAT_EQ(1.0f, length->GetUploadProgress()); // a GET too, once answered
    EXPECT_NE(std::string::npos, length->GetResponseHeaders().find("X-Kind: length\n"));
    EXPECT_NE(std::string::npos, length->GetResponseHeaders().find("Content-Length: 5\n"));

    EXPECT_EQ("no length here", Body(*none.www));
    EXPECT_EQ(0.0f, none->GetProgress()); // no length: progress stays 0
    EXPECT_EQ("first second", Body(*chunked.www));
    EXPECT_EQ(nullptr, chunked->GetError());
    EXPECT_TRUE(chunked->IsDataReady());
}

TEST_F(WebRequests, StatusOutsideSuccessFinishesWithCodeAndReason)
{
    server.Route("/missing", [](const Request&, Response& r) { r.Send(404, "gone"); });
    server.Route("/broken", [](const Request&, Response& r) { r.Send(500, ""); });
    const struct
    {
        const char* path;
        const char* error;
    } cases[] = {{"/missing", "404 not found"}, {"/broken", "500 internal server error"}};
    for (const auto& c : cases)
    {
        WWWHandle www(Get(server.Url(c.path)));
        ASSERT_TRUE(Finished(*www.www)) << c.path;
        ASSERT_NE(nullptr, www->GetError()) << c.path;
        EXPECT_STREQ(c.error, www->GetError());
        EXPECT_TRUE(www->IsDataReady());
    }
}

TEST_F(WebRequests, AddressCredentialsAnswerTheChallengeOfTheirOwnHostOnly)
{
    Server other("127.0.0.2");
    other.Route("/landed", [](const Request& q, Response& r) {
        if (q.Header("authorization").empty())
            r.Send(200, "landed without credentials");
        else
            r.Send(200, "credentials leaked");
    });
    const std::string expected = "Basic " + Base64("ann:s3cret");
    auto guarded = [&](const char* next) {
        return [expected, next, &other](const Request& q, Response& r) {
            if (q.Header("authorization") != expected)
                r.Send(401, "who?", {{"WWW-Authenticate", "Basic realm=\"korva\""}});
            else if (next)
                r.Send(302, "", {{"Location", other.Url(next)}});
            else
                r.Send(200, "welcome");
        };
    };
    server.Route("/auth", guarded(nullptr));
    server.Route("/auth-then-away", guarded("/landed"));

    const std::string prefix = "http://ann:s3cret@127.0.0.1:" + std::to_string(server.Port());
    WWWHandle www(Get(prefix + "/auth"));
    EXPECT_EQ(server.Url("/auth"), www->GetUrl());
    ASSERT_TRUE(Finished(*www.www));
    EXPECT_EQ(nullptr, www->GetError());
    EXPECT_EQ("welcome", Body(*www.www));
    // The first request went out without the credential; the challenge got it.
    std::vector<Request> seen = server.Received();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("", seen[0].Header("authorization"));
    EXPECT_EQ(expected, seen[1].Header("authorization"));

    WWWHandle away(Get(prefix + "/auth-then-away"));
    ASSERT_TRUE(Finished(*away.www));
    EXPECT_EQ(nullptr, away->GetError()) << away->GetError();
    EXPECT_EQ("landed without credentials", Body(*away.www));
    ASSERT_EQ(1u, other.Received().size());
    EXPECT_EQ("", other.Received()[0].Header("authorization"));
}

TEST_F(WebRequests, WrongCredentialEndsWithUnauthorized)
{
    server.Route("/auth", [](const Request& q, Response& r) {
        r.Send(401, "no", {{"WWW-Authenticate", "Basic realm=\"korva\""}});
    });
    WWWHandle www(Get("http://bob:wrong@127.0.0.1:" + std::to_string(server.Port()) + "/auth"));
    ASSERT_TRUE(Finished(*www.www));
    ASSERT_NE(nullptr, www->GetError());
    EXPECT_STREQ("401 unauthorized", www->GetError());
}

TEST(WebRequestCredentials, UserAndPasswordAreReadFromTheHostPartOnly)
{
    const std::string user255(255, 'u');
    const struct
    {
        std::string url;
        std::string user, password, stripped;
    } cases[] = {
        {"http://ann:pw@host/x", "ann", "pw", "http://host/x"},
        {"http://ann@host/x", "ann", "", "http://host/x"},
        {"http://" + user255 + ":pw@host/", user255, "pw", "http://host/"},
        {"http://" + user255 + "vv:pw@host/", user255, "", "http://host/"},
        {"http://host/path@thing", "", "", "http://host/path@thing"},
        {"http://host/?mail=a@b", "", "", "http://host/?mail=a@b"},
    };
    for (const auto& c : cases)
    {
        ConnectionDelegate d;
        d.ParseUserAndPassword(c.url.c_str());
        EXPECT_EQ(c.user, d.user) << c.url;
        EXPECT_EQ(c.password, d.passwd) << c.url;
        EXPECT_EQ(c.stripped, RemoveUserAndPassword(c.url)) << c.url;
    }
}

TEST_F(WebRequests, PostSendsBodyLengthAndHeadersInNameOrder)
{
    server.Route("/post", [](const Request& q, Response& r) { r.Send(200, "got " + q.body); });
    const std::string body = "a=b+c";
    WWWHeaders headers = {{"X-B", "2"}, {"X-A", "1"}, {"Content-Type", "application/x-www-form-urlencoded"}};
    WWWHandle post(WWW::Create(server.Url("/post").c_str(), (const uint8_t*)body.data(), (int)body.size(), headers));
    ASSERT_TRUE(Finished(*post.www));
    EXPECT_EQ("got a=b+c", Body(*post.www));
    std::vector<Request> seen = server.Received();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("POST", seen[0].method);
    EXPECT_EQ("5", seen[0].Header("content-length"));
    EXPECT_EQ("1", seen[0].Header("x-a"));
    EXPECT_EQ("application/x-www-form-urlencoded", seen[0].Header("content-type"));
    EXPECT_FLOAT_EQ(1.0f, post->GetUploadProgress());

    // A body of length 0 is a GET without the custom headers.
    WWWHandle empty(WWW::Create(server.Url("/post").c_str(), (const uint8_t*)"", 0, headers));
    ASSERT_TRUE(Finished(*empty.www));
    seen = server.Received();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("GET", seen[1].method);
    EXPECT_EQ("", seen[1].Header("x-a"));
    EXPECT_EQ("", seen[1].Header("content-length"));
}

TEST_F(WebRequests, UnsafeHeadersAndOtherSchemesAreRefusedWithoutARequest)
{
    server.Route("/post", [](const Request&, Response& r) { r.Send(200, "sent"); });
    const std::string body = "x";
    const WWWHeaders bad[] = {{{"X-Split", "a\r\nX-Injected: 1"}}, {{"X-Bad\n", "v"}}, {{"Bad:Name", "v"}}};
    for (const WWWHeaders& headers : bad)
    {
        WWWHandle www(WWW::Create(server.Url("/post").c_str(), (const uint8_t*)body.data(), 1, headers));
        EXPECT_TRUE(www->IsTransferDone());
        ASSERT_NE(nullptr, www->GetError());
        EXPECT_NE(nullptr, std::strstr(www->GetError(), "line break"));
    }
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "127.0.0.1/x"})
    {
        WWWHandle www(Get(url));
        EXPECT_TRUE(www->IsTransferDone()) << url;
        ASSERT_NE(nullptr, www->GetError()) << url;
        EXPECT_STREQ("WWW: only http and https addresses can be requested", www->GetError());
    }
    RunUntil([] { return false; }, 0.2);
    EXPECT_TRUE(server.Received().empty());
}

// The layer sends GET and POST; any other method is refused by name, on the
// delegate's usual failure and in the synchronous form, and nothing reaches
// the server (it used to go out silently as a GET).
TEST_F(WebRequests, AMethodTheLayerDoesNotSendIsRefusedByName)
{
    server.Route("/thing", [](const Request&, Response& r) { r.Send(200, "answered"); });
    struct Heard : URLConnectionDelegate
    {
        std::string error;
        bool finished = false;
        bool answered = false;
        void DidReceiveResponse(URLConnection&, const URLResponse&) override { answered = true; }
        void DidFinishLoading(URLConnection&) override { finished = true; }
        void DidFailWithError(URLConnection&, const std::string& text) override { error = text; }
    };
    for (const char* method : {"PUT", "DELETE", "get", ""})
    {
        URLRequest request;
        request.url = server.Url("/thing");
        request.method = method;
        auto heard = std::make_shared<Heard>();
        std::shared_ptr<URLConnection> connection = URLConnection::Start(request, heard);
        EXPECT_TRUE(heard->error.empty()) << "the refusal comes on a later run-loop turn, not inside Start";
        ASSERT_TRUE(RunUntil([&] { return !heard->error.empty(); }, 2.0)) << method;
        EXPECT_EQ(std::string("the method '") + method + "' is not sent: requests go as GET or POST", heard->error);
        EXPECT_FALSE(heard->finished);
        EXPECT_FALSE(heard->answered);

        URLResponse response;
        std::vector<uint8_t> data;
        std::string error;
        URLConnection::SendSynchronousRequest(request, &response, &data, &error);
        EXPECT_EQ(heard->error, error);
        EXPECT_EQ(0, response.statusCode);
    }
    // A cancelled refused connection tells its delegate nothing.
    URLRequest request;
    request.url = server.Url("/thing");
    request.method = "PATCH";
    auto heard = std::make_shared<Heard>();
    std::shared_ptr<URLConnection> connection = URLConnection::Start(request, heard);
    connection->Cancel();
    RunUntil([] { return false; }, 0.2);
    EXPECT_TRUE(heard->error.empty());
    EXPECT_TRUE(server.Received().empty());

    // GET and POST still go out.
    for (const char* method : {"GET", "POST"})
    {
        URLRequest sent;
        sent.url = server.Url("/thing");
        sent.method = method;
        URLResponse response;
        std::vector<uint8_t> data;
        std::string error;
        URLConnection::SendSynchronousRequest(sent, &response, &data, &error);
        EXPECT_EQ("", error) << method;
        EXPECT_EQ(200, response.statusCode) << method;
    }
    EXPECT_EQ(2u, server.Received().size());
}

TEST_F(WebRequests, RedirectToAnotherSchemeIsNotFollowed)
{
    server.Route("/to-file", [](const Request&, Response& r) { r.Send(302, "", {{"Location", "file:///etc/hostname"}}); });
    WWWHandle www(Get(server.Url("/to-file")));
    ASSERT_TRUE(Finished(*www.www));
    ASSERT_NE(nullptr, www->GetError());
    EXPECT_EQ(0u, www->GetSize());
}

// A request with a session header (and, posted, a password) that the https
// game-server peer redirects with each status: to its own origin, to another
// host name of the same peer (localhost), and to plain http on loopback. The
// header and the body reach only the origin they were meant for, and nothing
// goes from https to http.
TEST_F(WebRequests, RedirectsTakeSecretsOnlyToTheirOwnOriginAndNeverFromHttpsToHttp)
{
    PluginsTestPeer peer("game_server", R"({"answers": {"Cards": {"fault": "redirect", "from_query": true},
                                                          "Items": {"code": 1}}})");
    ASSERT_TRUE(peer.started) << peer.log;
    URLConnection::SetCertificateAuthorityFile(std::string(KORVA_PEERS_TLS_DIR) + "/ca.pem");
    server.Route("/landed", [](const Request&, Response& r) { r.Send(200, "landed in the clear"); });
    const std::string origin = peer.Setting("server_address");
    ASSERT_EQ(0u, origin.rfind("https://127.0.0.1:", 0)) << origin;
    const std::string port = origin.substr(origin.rfind(':') + 1);
    const std::string password = "password=s3cret";
    enum Where
    {
        kSameOrigin,
        kOtherHost,
        kPlainHttp
    };
    const std::pair<Where, std::string> targets[] = {{kSameOrigin, origin + "/api/items"},
                                                     {kOtherHost, "https://localhost:" + port + "/api/items"},
                                                     {kPlainHttp, server.Url("/landed")}};
    // Each case goes through WWW (the run loop's connections, which send
    // header fields with a body only) and as a request of the loading layer
    // on the calling thread (with the session header either way).
    for (int status : {301, 302, 303, 307, 308})
        for (const auto& target : targets)
            for (bool post : {true, false})
                for (bool viaWWW : {true, false})
                {
                    SCOPED_TRACE(std::to_string(status) + " to " + target.second + (post ? " POST" : " GET") +
                                 (viaWWW ? " by WWW" : " by the loading layer"));
                    const size_t seen = peer.Requests().size();
                    const std::string url =
                        origin + "/api/cards?status=" + std::to_string(status) + "&to=" + target.second;
                    std::string error;
                    if (viaWWW)
                    {
                        WWWHandle www(WWW::Create(url.c_str(), post ? (const uint8_t*)password.data() : nullptr,
                                                  post ? (int)password.size() : -1, WWWHeaders{{"X-Session", "sess-1"}}));
                        ASSERT_TRUE(Finished(*www.www));
                        error = www->GetError() ? www->GetError() : "";
                    }
                    else
                    {
                        URLRequest request;
                        request.url = url;
                        request.headers = {{"X-Session", "sess-1"}};
                        if (post)
                        {
                            request.method = "POST";
                            request.body.assign(password.begin(), password.end());
                        }
                        URLResponse response;
                        std::vector<uint8_t> data;
                        URLConnection::SendSynchronousRequest(request, &response, &data, &error);
                        if (error.empty())
                            EXPECT_EQ(200, response.statusCode);
                    }
                    std::vector<PlatformJson> records = peer.Requests();
                    records.erase(records.begin(), records.begin() + seen);
                    ASSERT_FALSE(records.empty());
                    EXPECT_EQ("Cards", records[0].TextOf("name"));
                    if (target.first == kPlainHttp)
                    {
                        EXPECT_NE(std::string::npos, error.find("from https to http is refused")) << error;
                        EXPECT_EQ(1u, records.size());
                        continue;
                    }
                    if (target.first == kOtherHost && post)
                    {
                        EXPECT_NE(std::string::npos, error.find("POST redirected to another origin is refused"))
                            << error;
                        EXPECT_EQ(1u, records.size());
                        continue;
                    }
                    EXPECT_EQ("", error);
                    ASSERT_EQ(2u, records.size());
                    const PlatformJson& landed = records[1];
                    EXPECT_EQ("Items", landed.TextOf("name"));
                    // The session header stays within its origin.
                    const bool sentHeader = post || !viaWWW;
                    EXPECT_EQ(target.first == kSameOrigin && sentHeader ? "sess-1" : "", landed.TextOf("echo"));
                    // 307 and 308 keep the POST and its body; the others turn it into a GET.
                    const bool keepsBody = post && (status == 307 || status == 308);
                    EXPECT_EQ(keepsBody ? "POST" : "GET", landed.TextOf("method"));
                    const PlatformJson* bytes = landed.Find("body_bytes");
                    ASSERT_NE(nullptr, bytes);
                    EXPECT_EQ(keepsBody ? std::to_string(password.size()) : "0", bytes->text);
                }
    EXPECT_TRUE(server.Received().empty()) << "nothing reached plain http";
}

// A redirect loop ends in one error (no hang),
// on WWW and on the calling thread; a Location carrying userinfo for another
// host gets neither the session header nor the caller's credential.
TEST_F(WebRequests, ARedirectLoopEndsInAnErrorAndAUserinfoLocationTakesNoSecret)
{
    server.Route("/loop", [this](const Request&, Response& r) { r.Send(302, "", {{"Location", server.Url("/loop")}}); });
    WWWHandle www(Get(server.Url("/loop")));
    ASSERT_TRUE(Finished(*www.www));
    ASSERT_NE(nullptr, www->GetError());
    EXPECT_NE(std::string::npos, std::string(www->GetError()).find("too many redirects")) << www->GetError();
    EXPECT_EQ(21u, server.Received().size());

    Server other("127.0.0.2");
    other.Route("/landed", [](const Request&, Response& r) { r.Send(200, "landed"); });
    const std::string away = "http://eve:pw@127.0.0.2:" + std::to_string(other.Port()) + "/landed";
    server.Route("/away", [away](const Request&, Response& r) { r.Send(307, "", {{"Location", away}}); });
    URLRequest request;
    request.url = server.Url("/away");
    request.headers = {{"X-Session", "sess-1"}};
    request.user = "ann";
    request.password = "s3cret";
    URLResponse response;
    std::vector<uint8_t> data;
    std::string error;
    URLConnection::SendSynchronousRequest(request, &response, &data, &error);
    EXPECT_EQ("", error);
    ASSERT_EQ(1u, other.Received().size());
    EXPECT_EQ("", other.Received()[0].Header("x-session"));
    EXPECT_EQ(std::string::npos, other.Received()[0].Header("authorization").find(Base64("ann:s3cret")))
        << other.Received()[0].Header("authorization");
}

TEST_F(WebRequests, CancelStopsASlowBodyAtItsNextPiece)
{
    std::atomic<bool> peerGone{false};
    server.Route("/slow", [&](const Request&, Response& r) {
        r.StartHead(200, {{"Content-Length", "1000000"}});
        for (int i = 0; i < 200; ++i)
        {
            if (!r.WriteRaw(std::string(1000, 'x')))
            {
                peerGone = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    WWWHandle www(Get(server.Url("/slow")));
    ASSERT_TRUE(RunUntil([&] { return www->GetSize() > 0; }));
    EXPECT_GT(www->GetProgress(), 0.0f);
    EXPECT_LT(www->GetProgress(), 1.0f);
    www->Cancel();
    iPhoneWWW& request = static_cast<iPhoneWWW&>(*www.www);
    EXPECT_TRUE(request.GetDelegate().aborted);
    ASSERT_TRUE(RunUntil([] { return URLConnection::RunningCount() == 0; }));
    // An abandoned request never finishes; what arrived stays readable.
    EXPECT_FALSE(www->IsTransferDone());
    EXPECT_GT(www->GetSize(), 0u);
    EXPECT_LT(www->GetSize(), 1000000u);
    EXPECT_TRUE(RunUntil([&] { return peerGone.load(); }));

    // Cancel after completion does nothing.
    server.Route("/done", [](const Request&, Response& r) { r.Send(200, "ok"); });
    WWWHandle done(Get(server.Url("/done")));
    ASSERT_TRUE(Finished(*done.www));
    done->Cancel();
    EXPECT_FALSE(static_cast<iPhoneWWW&>(*done.www).GetDelegate().aborted);
}

TEST_F(WebRequests, BodiesBeyondWhatARequestHoldsEndWithAnError)
{
    iPhoneWWW::SetMaximumBodySize(4096);
    server.Route("/announced", [](const Request&, Response& r) { r.Send(200, std::string(5000, 'a')); });
    server.Route("/unannounced", [](const Request&, Response& r) {
        r.StartHead(200, {});
        for (int i = 0; i < 10; ++i)
        {
            if (!r.WriteRaw(std::string(1000, 'b')))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    WWWHandle announced(Get(server.Url("/announced")));
    ASSERT_TRUE(Finished(*announced.www));
    ASSERT_NE(nullptr, announced->GetError());
    EXPECT_NE(nullptr, std::strstr(announced->GetError(), "5000 bytes"));
    EXPECT_EQ(0u, announced->GetSize());

    // Growing past the limit: the request finishes with the error and keeps
    // what it had, instead of never finishing.
    WWWHandle unannounced(Get(server.Url("/unannounced")));
    ASSERT_TRUE(Finished(*unannounced.www));
    ASSERT_NE(nullptr, unannounced->GetError());
    EXPECT_STREQ("WWW: out of memory", unannounced->GetError());
    EXPECT_GT(unannounced->GetSize(), 0u);
    EXPECT_LE(unannounced->GetSize(), 4096u);
    EXPECT_EQ('b', unannounced->GetData()[0]);
}

TEST_F(WebRequests, ConnectionFailureFinishesWithTheLoadingLayersText)
{
    // A closed port on loopback: nothing listens there once the server is gone.
    int port;
    {
        Server gone;
        port = gone.Port();
    }
    WWWHandle www(Get("http://127.0.0.1:" + std::to_string(port) + "/"));
    ASSERT_TRUE(Finished(*www.www));
    ASSERT_NE(nullptr, www->GetError());
    EXPECT_NE(std::string::npos, std::string(www->GetError()).find("onnect"));
}

TEST_F(WebRequests, APeerThatNeverConnectsOrGoesSilentEndsInTheTimeOutError)
{
    URLConnection::SetTimeouts({1, 1});
    LoopbackHttp::SilentPeer silent(LoopbackHttp::SilentPeer::kAcceptAndStaySilent);
    LoopbackHttp::SilentPeer unanswered(LoopbackHttp::SilentPeer::kNeverAccept);
    // A silent peer after part of a body: the stall counts from the last byte.
    server.Route("/stalls",
                 [](const Request&, Response& r)
                 {
                     r.StartHead(200, {{"Content-Length", "100"}});
                     r.WriteRaw("first part");
                     std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                 });
    // A request on a kept connection that goes silent times out as well:
    // its first request is answered here, its second runs with the cases.
    LoopbackHttp::SilentPeer once(LoopbackHttp::SilentPeer::kAnswerFirstRequestOnly);
    WWWHandle first(Get(once.Url("/first")));
    ASSERT_TRUE(Finished(*first.www));
    EXPECT_EQ(nullptr, first->GetError());
    EXPECT_EQ("ok", Body(*first.www));

    // The requests run at once, each timed from the common start to its own
    // end: every time-out is at least the second the setting gives, and
    // they do not add up.
    struct Case
    {
        const char* what;
        std::string url;
        size_t bodySize;
        std::unique_ptr<WWWHandle> www;
        double seconds;
    } cases[] = {
        {"accepted, silent", silent.Url("/"), 0, nullptr, -1},
        {"never connected", unanswered.Url("/"), 0, nullptr, -1},
        {"stalled in the body", server.Url("/stalls"), 10, nullptr, -1},
        {"kept connection gone silent", once.Url("/second"), 0, nullptr, -1},
    };
    const auto start = std::chrono::steady_clock::now();
    for (Case& c : cases)
        c.www.reset(new WWWHandle(Get(c.url)));
    ASSERT_TRUE(RunUntil(
        [&]
        {
            bool all = true;
            for (Case& c : cases)
                if (c.seconds < 0 && (*c.www)->IsTransferDone())
                    c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                else if (c.seconds < 0)
                    all = false;
            return all;
        },
        8.0))
        << "a request did not end within 8 s";
    for (Case& c : cases)
    {
        WWWHandle& www = *c.www;
        EXPECT_GE(c.seconds, 0.9) << c.what;
        EXPECT_LT(c.seconds, 5.0) << c.what;
        ASSERT_NE(nullptr, www->GetError()) << c.what;
        EXPECT_EQ(0u, std::string(www->GetError()).find("Timeout was reached")) << c.what << ": " << www->GetError();
        EXPECT_EQ(c.bodySize, www->GetSize()) << c.what;
    }
    EXPECT_EQ(1, silent.Accepted());
    EXPECT_EQ(1, once.Accepted()) << "the second request went out on the first one's connection";

    // The blocking form of a request ends the same way.
    URLRequest request;
    request.url = silent.Url("/");
    URLResponse response;
    std::vector<uint8_t> data;
    std::string error;
    URLConnection::SendSynchronousRequest(request, &response, &data, &error);
    EXPECT_EQ(0u, error.find("Timeout was reached")) << error;
    EXPECT_EQ(0, response.statusCode);
}

TEST_F(WebRequests, HeaderLinesThatKeepArrivingAreNoStall)
{
    // Each header line comes within the stall time-out, the whole head takes
    // three times as long: the bytes of the head move, the request goes on.
    URLConnection::SetTimeouts({1, 1});
    server.Route("/slow-head",
                 [](const Request&, Response& r)
                 {
                     for (const char* line : {"HTTP/1.1 200 OK\r\n", "X-One: 1\r\n", "X-Two: 2\r\n", "X-Three: 3\r\n",
                                              "Content-Length: 2\r\n", "\r\n"})
                     {
                         r.WriteRaw(line);
                         std::this_thread::sleep_for(std::chrono::milliseconds(600));
                     }
                     r.WriteRaw("ok");
                 });
    WWWHandle www(Get(server.Url("/slow-head")));
    ASSERT_TRUE(RunUntil([&] { return www->IsTransferDone(); }, 10.0));
    EXPECT_EQ(nullptr, www->GetError()) << www->GetError();
    EXPECT_EQ("ok", Body(*www.www));
    EXPECT_NE(std::string::npos, www->GetResponseHeaders().find("X-Three: 3")) << www->GetResponseHeaders();
}

namespace
{
// A TLS server on loopback with a self-signed certificate (the openssl
// tool's test server), stopped by its process id.
class SelfSignedTlsServer
{
public:
    SelfSignedTlsServer()
    {
        const std::string folder = MakeTempFolder("korva-tls");
        const std::string key = folder + "/key.pem", cert = folder + "/cert.pem";
        const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                                 "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                 key + " -out " + cert + " > " + folder + "/req.log 2>&1";
        certificate = cert;
        if (std::system(make.c_str()) != 0)
            return;
        {
            Server probe; // a free loopback port, given up for the TLS server
            port = probe.Port();
        }
        m_Pid = fork();
        if (m_Pid == 0)
        {
            const std::string accept = "127.0.0.1:" + std::to_string(port);
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(), "-key", key.c_str(),
                   "-cert", cert.c_str(), (char*)nullptr);
            _exit(127);
        }
        // Ready once it accepts a connection.
        for (int i = 0; i < 200 && !ready; ++i)
        {
            int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a = {};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ready = connect(s, (sockaddr*)&a, sizeof(a)) == 0;
            close(s);
            if (!ready)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ~SelfSignedTlsServer()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    int port = 0;
    bool ready = false;
    std::string certificate; // also its own authority

private:
    pid_t m_Pid = -1;
};
} // namespace

TEST_F(WebRequests, AnUntrustedCertificateFailsTheRequest)
{
    SelfSignedTlsServer tls;
    ASSERT_TRUE(tls.ready) << "the openssl test server did not start";
    WWWHandle www(Get("https://127.0.0.1:" + std::to_string(tls.port) + "/"));
    ASSERT_TRUE(Finished(*www.www));
    ASSERT_NE(nullptr, www->GetError());
    EXPECT_NE(std::string::npos, std::string(www->GetError()).find("certificate")) << www->GetError();
    EXPECT_EQ(0u, www->GetSize());
}

TEST_F(WebRequests, TheCertificateAuthorityFileOfTheSettingVerifiesThePeerAndNothingElse)
{
    SelfSignedTlsServer tls;
    ASSERT_TRUE(tls.ready) << "the openssl test server did not start";
    const std::string url = "https://127.0.0.1:" + std::to_string(tls.port) + "/";
    URLConnection::SetCertificateAuthorityFile(tls.certificate);
    {
        WWWHandle www(Get(url));
        ASSERT_TRUE(Finished(*www.www));
        EXPECT_EQ(nullptr, www->GetError()) << www->GetError();
        EXPECT_NE(0u, www->GetSize());
    }
    // The host name must still match: the certificate names 127.0.0.1 only.
    {
        WWWHandle www(Get("https://localhost:" + std::to_string(tls.port) + "/"));
        ASSERT_TRUE(Finished(*www.www));
        ASSERT_NE(nullptr, www->GetError());
    }
    // A file that cannot be read trusts nothing.
    URLConnection::SetCertificateAuthorityFile(tls.certificate + ".missing");
    {
        WWWHandle www(Get(url));
        ASSERT_TRUE(Finished(*www.www));
        ASSERT_NE(nullptr, www->GetError());
        EXPECT_EQ(0u, www->GetSize());
    }
}

TEST_F(WebRequests, MalformedAnswersFinishWithAnErrorAndKeepWhatArrived)
{
    // Each answer is written byte for byte; none may leave the request
    // running forever, report success, or read past what arrived.
    const struct
    {
        const char* path;
        const char* raw;
        bool failed;
    } kCases[] = {
        {"/short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this", true},
        {"/negative", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc", true},
        {"/huge", "HTTP/1.1 200 OK\r\nContent-Length: 999999999999999999999999\r\n\r\nabc", true},
        {"/status", "HTTP/1.1 abc nonsense\r\n\r\nabc", true},
        {"/garbage", "\x01\x02\x03 not http at all\r\n\r\n", true},
        {"/nocolon", "HTTP/1.1 200 OK\r\nno colon here\r\n: empty name\r\nContent-Length: 2\r\n\r\nok", true},
        {"/badchunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n", true},
        {"/empty", "", true},
        {"/longer", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA", false},
    };
    for (const auto& c : kCases)
    {
        const std::string raw = c.raw;
        server.Route(c.path, [raw](const Request&, Response& r) {
            if (raw.empty())
                r.WriteRaw(std::string());
            else
                r.WriteRaw(raw);
        });
        WWWHandle www(Get(server.Url(c.path)));
        ASSERT_TRUE(Finished(*www.www)) << c.path;
        EXPECT_EQ(c.failed, www->GetError() != nullptr) << c.path << ": " << (www->GetError() ? www->GetError() : "");
        if (!c.failed)
            EXPECT_EQ("ok", Body(*www.www)) << c.path;
        EXPECT_LE(www->GetSize(), raw.size()) << c.path;
    }
}
