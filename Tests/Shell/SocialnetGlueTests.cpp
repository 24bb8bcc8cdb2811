// The social network's glue in process, against the social-network peer
// over verified TLS: the scripts' entry calls become the OAuth 2 code grant,
// the post and the sign-out, and every answer comes back as the script
// message the glue's receiver expects; the peer's record shows the requests
// as the network saw them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Assets/Plugins/iOS/SocialnetGlue.h"
#include "Classes/PluginEntryPoints.h"
#include "Classes/ScriptMessageQueue.h"
#include "Platform/Foundation/DeploymentFile.h"
#include "Platform/URLLoading/URLConnection.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// One social-network peer in a fresh state folder, stopped at the end.
class SocialnetPeer
{
public:
    // Starts the peer and waits for the start command to end, so the deployment file can be read
    // straight after. A constructor cannot use the ASSERT macros, so a failure is left in
    // `started` and `log`, and each test asserts `started` before it uses the peer.
    explicit SocialnetPeer(const std::string& scenarioText = "")
    {
        const std::string folder = MakeTempFolder("korva-social");
        state = folder + "/state";
        std::string scenario;
        if (!scenarioText.empty())
        {
            WriteTextFile(folder + "/scenario.json", scenarioText);
            scenario = " --scenario " + folder + "/scenario.json";
        }
        const std::string start = std::string(KORVA_PYTHON) + " " + std::string(KORVA_SOURCE_DIR) +
                                  "/Tools/Peers/peer_ctl.py start social --state " + state + " --protocol " +
                                  KORVA_PROTOCOL_JSON + " --tls " + KORVA_PEERS_TLS_DIR + scenario + " > " + folder +
                                  "/start.log 2>&1";
        started = std::system(start.c_str()) == 0;
        log = ReadText(folder + "/start.log");
        std::string error;
        if (started && !DeploymentFile::Read(state + "/deployment.json", &deployment, &error))
            log += error;
    }
    // Runs after a failed ASSERT too, since that returns from the test body, so no peer process
    // stays behind.
    ~SocialnetPeer()
    {
        StopPeer(state);
    }
    SocialnetGlue::Settings Settings() const
    {
        // The order is that of the Settings members: address, app key, app secret.
        return {deployment.Text("social_address"), deployment.Text("app_key"), deployment.Text("app_secret")};
    }
    std::string Requests() const { return ReadText(state + "/requests.jsonl"); }

    std::string state, log;
    FlatJsonObject deployment;
    bool started = false;
};

// Collects what the glue sends, as (method, text) pairs in order of arrival. Sending takes the
// lock, but the tests read `seen` without it, so they may do so only after WaitUntilIdle.
struct SocialnetMessages
{
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> seen;
    SocialnetGlue::Sender Sender()
    {
        // The sender points at this object, which must therefore outlive the glue's use of it: a
        // local glue is declared after it and so destroyed first.
        return [this](const std::string& method, const std::string& text) {
            std::lock_guard<std::mutex> hold(lock);
            seen.push_back({method, text});
        };
    }
};

// The glue verifies the peer with the test CA, as the deployment sets it.
struct SocialnetTestCA
{
    // The CA file is a setting of the whole process, so the old value is read before the body
    // overwrites it and comes back at the end. Tests declare this first, so that it is undone
    // last, after their glue and peer are gone.
    SocialnetTestCA() : previous(URLConnection::GetCertificateAuthorityFile())
    {
        URLConnection::SetCertificateAuthorityFile(std::string(KORVA_PEERS_TLS_DIR) + "/ca.pem");
    }
    ~SocialnetTestCA() { URLConnection::SetCertificateAuthorityFile(previous); }
    std::string previous;
};
} // namespace

TEST(SocialnetGlue, EntryCallsSignInPostAndSignOutAsScriptMessages)
{
    SocialnetTestCA ca;
    SocialnetPeer peer;
    ASSERT_TRUE(peer.started) << peer.log;
    SocialnetMessages messages;
    // The ios entry calls name no glue, so the sender and settings have to be put on the shared
    // one.
    SocialnetGlue& glue = SocialnetGlue::Shared();
    glue.SetSettings(peer.Settings());
    glue.SetSender(messages.Sender());

    // Eight calls follow one another without a wait and must give eight messages in the same
    // order. Request 4 needs the token of the sign-in queued just before it, while requests 3 and
    // 6 fall outside the signed-in stretch.
    iosInit(false, false, false, false, "");
    iosFeedRequest(3, "", "", "", "", "before sign-in", "", "", "", "", "");
    iosLogin("publish");
    iosFeedRequest(4, "", "https://x.example/", "", "a caption", "", "", "", "", "", "");
    iosGetDeepLink();
    iosAppRequest(5, "hi", nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, false, 0, nullptr, nullptr);
    iosLogout();
    iosFeedRequest(6, "", "", "", "", "after sign-out", "", "", "", "", "");
    glue.WaitUntilIdle();
    // The shared glue lives on after this test, while its sender points at the local `messages`.
    glue.SetSender(nullptr);

    ASSERT_EQ(8u, messages.seen.size());
    EXPECT_EQ(std::make_pair(std::string("OnInitComplete"), std::string()), messages.seen[0]);
    EXPECT_EQ("OnRequestComplete", messages.seen[1].first);
    // The answer's text is the request number given to the call, a comma and then JSON:
    // iosFeedRequest(3, ...) is answered by "3,{...}".
    EXPECT_EQ("3,{\"error\":\"not signed in\"}", messages.seen[1].second);
    // The sign-in: the code grant's token and user, the expiry in seconds.
    EXPECT_EQ("OnLogin", messages.seen[2].first);
    FlatJsonObject login;
    ASSERT_TRUE(login.Parse(messages.seen[2].second)) << messages.seen[2].second;
    const std::string user = login.Text("user_id"), token = login.Text("access_token");
    EXPECT_EQ('u', user[0]) << messages.seen[2].second;
    EXPECT_FALSE(token.empty());
    const long long expiry = std::atoll(login.Text("expiration_timestamp").c_str());
    // The stamp is an absolute time in seconds. A bare lifetime, say 3600, would fail here, being
    // far below the present time plus 3000.
    EXPECT_GT(expiry, static_cast<long long>(std::time(nullptr)) + 3000);
    // The post went out with the caption (no description), under the user.
    EXPECT_EQ("4,{\"uid\": \"" + user + "\", \"posts\": 1}", messages.seen[3].second);
    EXPECT_EQ(std::make_pair(std::string("OnGetDeepLinkComplete"), std::string("{\"deep_link\":\"\"}")),
              messages.seen[4]);
    EXPECT_EQ("5,{\"error\":\"the social network offers no app requests\"}", messages.seen[5].second);
    EXPECT_EQ(std::make_pair(std::string("OnLogout"), std::string()), messages.seen[6]);
    EXPECT_EQ("6,{\"error\":\"not signed in\"}", messages.seen[7].second);
    EXPECT_FALSE(glue.HasToken());

    // What the network saw: the authorisation page, the token request (its
    // secret is recorded as withheld), the landing page and one post.
    const std::string requests = peer.Requests();
    // The record is searched as plain text, so the needles carry its exact spacing, with a blank
    // after each colon.
    EXPECT_NE(std::string::npos, requests.find("\"path\": \"/oauth/authorize\"")) << requests;
    EXPECT_NE(std::string::npos, requests.find("\"client_secret\": \"(secret)\"")) << requests;
    EXPECT_NE(std::string::npos, requests.find("\"scope\": \"publish\"")) << requests;
    EXPECT_NE(std::string::npos, requests.find("\"text\": \"a caption\"")) << requests;
    EXPECT_EQ(std::string::npos, requests.find(peer.deployment.Text("app_secret"))) << requests;
    // The post refused for want of a token must not have reached the network at all.
    EXPECT_EQ(std::string::npos, requests.find("before sign-in")) << requests;
}

TEST(SocialnetGlue, ACancelledOrFailingSignInSendsTheEmptyLogin)
{
    SocialnetTestCA ca;
    SocialnetPeer cancelling("{\"cancel\": true}");
    ASSERT_TRUE(cancelling.started) << cancelling.log;
    SocialnetMessages messages;
    SocialnetGlue glue;
    glue.SetSender(messages.Sender());
    glue.SetSettings(cancelling.Settings());
    glue.Login("");
    // A wrong secret: the token request is refused.
    SocialnetPeer peer;
    ASSERT_TRUE(peer.started) << peer.log;
    SocialnetGlue::Settings wrong = peer.Settings();
    wrong.clientSecret += "x";
    // The first sign-in has to be over before the settings change and the capture starts, so that
    // the captured output belongs to the second one alone.
    glue.WaitUntilIdle();
    glue.SetSettings(wrong);
    testing::internal::CaptureStdout();
    glue.Login("");
    glue.WaitUntilIdle();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(2u, messages.seen.size());
    // A cancelled and a refused sign-in look alike to the scripts: OnLogin with an empty text.
    EXPECT_EQ(std::make_pair(std::string("OnLogin"), std::string()), messages.seen[0]);
    EXPECT_EQ(std::make_pair(std::string("OnLogin"), std::string()), messages.seen[1]);
    EXPECT_FALSE(glue.HasToken());
    EXPECT_NE(std::string::npos, out.find("Socialnet: the token request failed: status 401")) << out;
    EXPECT_EQ(std::string::npos, out.find(wrong.clientSecret)) << out;
}

TEST(SocialnetGlue, SettingsComeFromTheDeploymentFileAndAFileWithoutThemFailsTheSignIn)
{
    SocialnetTestCA ca;
    SocialnetPeer peer;
    ASSERT_TRUE(peer.started) << peer.log;
    const char* before = std::getenv("KORVA_DEPLOYMENT_FILE");
    // Copied, because setenv may invalidate the pointer getenv returned. Afterwards `before` only
    // tells whether the variable was set.
    const std::string kept = before ? before : "";
    SocialnetMessages messages;
    {
        // This glue gets no SetSettings call, so what it signs in with comes from the file named
        // here.
        setenv("KORVA_DEPLOYMENT_FILE", (peer.state + "/deployment.json").c_str(), 1);
        SocialnetGlue glue;
        glue.SetSender(messages.Sender());
        glue.Login("");
        glue.WaitUntilIdle();
        EXPECT_TRUE(glue.HasToken());
    }
    {
        const std::string folder = MakeTempFolder("korva-social-settings");
        // The app key is there, but the address is plain http and the secret is absent.
        WriteTextFile(folder + "/deployment.json", "{\"social_address\": \"http://127.0.0.1:1\", \"app_key\": \"k\"}");
        setenv("KORVA_DEPLOYMENT_FILE", (folder + "/deployment.json").c_str(), 1);
        SocialnetGlue glue;
        glue.SetSender(messages.Sender());
        testing::internal::CaptureStdout();
        glue.Login("");
        glue.WaitUntilIdle();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find("lacks the social network's https address, app key or app secret"))
            << out;
    }
    // A variable that was not set is removed rather than set to "", so later tests find the
    // environment as it was.
    if (before)
        setenv("KORVA_DEPLOYMENT_FILE", kept.c_str(), 1);
    else
        unsetenv("KORVA_DEPLOYMENT_FILE");
    ASSERT_EQ(2u, messages.seen.size());
    EXPECT_EQ("OnLogin", messages.seen[0].first);
    EXPECT_NE(std::string::npos, messages.seen[0].second.find("\"access_token\":")) << messages.seen[0].second;
    EXPECT_EQ(std::make_pair(std::string("OnLogin"), std::string()), messages.seen[1]);
}

TEST(SocialnetGlue, WithoutATestHookMessagesGoToTheScriptMessageQueue)
{
    ScriptMessageQueue& queue = GetScriptMessageQueue();
    // The queue is shared by the process and may already hold messages, so the test counts from
    // here: Init and GetDeepLink add one each.
    const size_t before = queue.PendingCount();
    SocialnetGlue glue;
    glue.Init();
    glue.GetDeepLink();
    glue.WaitUntilIdle();
    EXPECT_EQ(before + 2, queue.PendingCount());
    // No receiver of that name exists here: the drain drops them.
    testing::internal::CaptureStdout();
    queue.SendMessage();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, queue.PendingCount());
}

TEST(DeploymentFile, TextsAndListsAreReadAndAnythingButOneObjectIsRefused)
{
    FlatJsonObject o;
    ASSERT_TRUE(o.Parse(" {\"a\": \"x\\\"y\\u00e9\\ud83d\\ude00\", \"n\": 12.5e3, \"l\": [\"h1\", \"h2\"], \"o\": {\"k\": [1, "
                        "{}]}, \"m\": [1, \"t\"], \"b\": true, \"z\": null} "));
    EXPECT_EQ("x\"y\xc3\xa9\xf0\x9f\x98\x80", o.Text("a"));
    EXPECT_EQ((std::vector<std::string>{"h1", "h2"}), o.Texts("l"));
    EXPECT_TRUE(o.Texts("m").empty()) << "a list that is not all texts is not a list of texts";
    // A number must be well formed for the parse to succeed, but it is not kept as a member.
    EXPECT_FALSE(o.Has("n"));
    EXPECT_EQ("", o.Text("missing"));
    for (const char* bad : {"", "[]", "{", "{\"a\" \"b\"}", "{\"a\": \"b\",}", "{\"a\": \"b\"} x", "{\"a\": tru}",
                            "{\"a\": \"\\ud800\"}", "{\"a\": \"line\nbreak\"}", "{\"a\": 1 2}"})
    {
        EXPECT_FALSE(o.Parse(bad)) << bad;
        // A failed parse leaves the object empty: neither the text of the good parse above nor a
        // member read before the error, as in {"a": "b",}, may remain.
        EXPECT_EQ("", o.Text("a")) << bad;
    }
    EXPECT_EQ("\"q\\\"\\\\\\u000a\"", JsonQuote("q\"\\\n"));
    std::string error;
    EXPECT_FALSE(DeploymentFile::Read("/nonexistent/deployment.json", &o, &error));
    EXPECT_NE(std::string::npos, error.find("/nonexistent/deployment.json cannot be read")) << error;
}
