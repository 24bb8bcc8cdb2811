// The platform plug-ins in the running player: a level reports its launch
// through the scripts' ad front and buys a product through the purchase
// entry, against the store layer and the payment and ad-event peers over
// verified TLS; a player killed after the platform credited a purchase but
// before it finished the transaction gets it redelivered at the next start,
// and the platform credits it once; every registered entry is callable from
// C#; the toasts fade in over the presented frames, a payment notice in the
// place of the one before it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Assets/Plugins/iOS/PlatformJson.h"
#include "Platform/Foundation/DeploymentFile.h"
#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// A bundle whose first level carries the plug-ins' probe script.
std::string MakePluginsBundle(std::string* error)
{
    std::string description = ReadText(KORVA_SAMPLE_DESCRIPTION);
    ReplaceAll(description, "m_ClassName = \"FrameCounter\"\n  m_AssemblyName = \"SampleScripts.dll\"",
               "m_ClassName = \"PluginsProbe\"\n  m_AssemblyName = \"PluginsProbe.dll\"");
    ReplaceAll(description, "\"SampleScripts.dll\"]", "\"SampleScripts.dll\", \"PluginsProbe.dll\"]");
    return MakeBundleWithProbeAssembly(description, SHELL_PLUGINS_PROBE_DLL, "korva-plugins-", error);
}

// The player's settings: the payment peer's server pairs and store key, the
// ad-event peer's address and cipher settings, one CA.
struct PluginsPlayerRig
{
    PluginsPlayerRig(const std::string& paymentScenario)
        : payment("payment", paymentScenario), ads("ad_event", "")
    {
        bundle = MakePluginsBundle(&error);
        home = MakeTempFolder("korva-plugins-home");
        PlatformJson doc = payment.deployment;
        for (const char* member : {"ad_event_address", "ad_key", "ad_iv"})
            if (const PlatformJson* v = ads.deployment.Find(member))
                doc.Set(member, *v);
        doc.Set("platform_app_code", PlatformJson::String("korva-game"));
        deployment = home + "/deployment.json";
        WriteTextFile(deployment, doc.Write());
        WriteTextFile(home + "/store.txt", "product gem.10 0.99 Ten gems\n");
    }
    std::string Environment(const std::string& mode) const
    {
        return "KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + home + "/home KORVA_DEPLOYMENT_FILE=" + deployment +
               " KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem KORVA_STORE_SCRIPT=" + home +
               "/store.txt KORVA_STORE_KEY_FILE=" + payment.state + "/store.private.pem" +
               " KORVA_ADVERTISING_ID=AD-E2E-1 PLUGINS_PROBE_MODE=" + mode;
    }
    bool Ready() const { return payment.started && ads.started && !bundle.empty(); }
    std::string Why() const { return payment.log + ads.log + error; }
    // The purchase records the player keeps (in the library folder), as its
    // next start reads them (with the saves a killed run left).
    std::string Records() const { return ReadWithLeftSaves(home + "/home/Library/Payments/my_transactions9987.json"); }
    std::string Transactions() const { return ReadText(home + "/home/Library/Store/Transactions"); }

    PluginsTestPeer payment, ads;
    std::string bundle, home, deployment, error;
};
} // namespace

TEST(PlayerPlatformPlugins, ALevelBuysThroughTheEntryAndItsLaunchReachesTheAdReceiver)
{
    // The first upload is refused, the second credited.
    PluginsPlayerRig rig("{\"answers\": {\"inAppPurchaseJson\": [{\"code\": \"1\"}, {}]}}");
    ASSERT_TRUE(rig.Ready()) << rig.Why();
    std::string output;
    const int status = RunPlayer(rig.Environment("buy"), "-frames 100000", &output);
    EXPECT_EQ(0, status) << output;
    EXPECT_NE(std::string::npos, output.find("PluginsProbe bought gem.10")) << output;
    // Confirmed, the purchase waited for the game's credit, which the probe
    // gave.
    EXPECT_NE(std::string::npos, output.find("PluginsProbe to credit [{\"transaction\":\"")) << output;
    EXPECT_NE(std::string::npos, output.find("Payment: the game server credited transaction ")) << output;
    // Two uploads carrying the level's parameters; the second credited.
    const std::vector<PlatformJson> uploads = rig.payment.Requests("inAppPurchaseJson");
    ASSERT_EQ(2u, uploads.size()) << output;
    EXPECT_EQ("o-level", uploads[1].Find("parameters")->TextOf("order"));
    EXPECT_TRUE(uploads[1].Find("credited")->boolean);
    // Nothing left pending: no record, no unfinished transaction.
    EXPECT_EQ(std::string::npos, rig.Records().find("gem.10")) << rig.Records();
    EXPECT_EQ(std::string::npos, rig.Transactions().find("gem.10")) << rig.Transactions();
    // The launch report, deciphered by the receiver.
    const std::vector<PlatformJson> reports = rig.ads.Requests();
    ASSERT_EQ(1u, reports.size()) << output;
    const std::string plain = reports[0].TextOf("plain");
    for (const char* field : {"os=ios&", "gameid=game-7&", "eventName=launch&", "uid=u-7&", "idfa=AD-E2E-1&"})
        EXPECT_NE(std::string::npos, plain.find(field)) << field << " in " << plain;
    // The log names services, attempts and codes only.
    // The token is kept in a string of its own: the list holds its characters
    // and must not outlive them.
    const std::string token = uploads[1].Find("parameters")->TextOf("token");
    for (const char* secret : {"o-level", "u-7", "AD-E2E-1", token.c_str()})
        EXPECT_EQ(std::string::npos, output.find(secret)) << secret;
    EXPECT_NE(std::string::npos, output.find("times: 1")) << output;
}

TEST(PlayerPlatformPlugins, APlayerKilledAfterTheCreditGetsThePurchaseAgainAndItIsCreditedOnce)
{
    // The first upload is credited but its answer held back; the player is
    // killed meanwhile. The next start's upload is answered at once.
    PluginsPlayerRig rig(
        "{\"answers\": {\"inAppPurchaseJson\": [{\"check\": true, \"fault\": \"delay\", \"seconds\": 20}, {}]}}");
    ASSERT_TRUE(rig.Ready()) << rig.Why();
    const std::string log = rig.home + "/first.log";
    const std::string script = rig.Environment("buy") + " " + KORVA_PLAYER_EXE + " -frames 100000 > " + log +
                               " 2>&1 & p=$!; for i in $(seq 1 600); do grep -q inAppPurchaseJson " +
                               rig.payment.state + "/requests.jsonl 2>/dev/null && break; sleep 0.05; done; " +
                               "kill -9 $p; wait $p";
    std::system(("sh -c '" + script + "'").c_str());
    ASSERT_EQ(1u, rig.payment.Requests("inAppPurchaseJson").size()) << ReadText(log);
    EXPECT_EQ(std::string::npos, ReadText(log).find("PluginsProbe bought")) << ReadText(log);
    // Killed: the record and the unfinished transaction are on disk.
    EXPECT_NE(std::string::npos, rig.Records().find("\"purchased\""));
    EXPECT_NE(std::string::npos, rig.Transactions().find("gem.10"));

    std::string output;
    EXPECT_EQ(0, RunPlayer(rig.Environment("wait") + " PLUGINS_PROBE_WAIT=8", "-frames 100000", &output));
    const std::vector<PlatformJson> uploads = rig.payment.Requests("inAppPurchaseJson");
    ASSERT_EQ(2u, uploads.size()) << output;
    EXPECT_TRUE(uploads[0].Find("credited")->boolean);
    EXPECT_FALSE(uploads[1].Find("credited")->boolean);
    // The redelivered upload carried the first run's request.
    EXPECT_EQ("o-level", uploads[1].Find("parameters")->TextOf("order"));
    EXPECT_EQ(std::string::npos, rig.Records().find("gem.10")) << rig.Records();
    EXPECT_EQ(std::string::npos, rig.Transactions().find("gem.10")) << rig.Transactions();
}

TEST(PlayerPlatformPlugins, EveryRegisteredEntryIsCallableFromCSharp)
{
    PluginsPlayerRig rig("");
    ASSERT_TRUE(rig.Ready()) << rig.Why();
    std::string output;
    EXPECT_EQ(0, RunPlayer(rig.Environment("entries"), "-frames 100000", &output));
    const char* entries[] = {
        "webViewPluginInit", "webViewPluginDestroy", "webViewPluginLoadURL", "webViewPluginSetVisibility",
        "webViewPluginSetFrame", "webViewPluginSetMargins", "_share", "_prewarm", "_addCustomActivity",
        "_isSocialnetConnected", "_isTwitterConnected", "iosInit", "iosLogin", "iosLogout", "iosSetShareDialogMode",
        "iosFeedRequest", "iosAppRequest", "iosSNSettingsPublishInstall", "iosSNAppEventsLogEvent",
        "iosSNAppEventsLogPurchase", "iosSNAppEventsSetLimitEventUsage", "iosGetDeepLink", "_GetIDFA", "vq_ad_init",
        "vq_ad_reportEvent", "InAppPurchase", "InAppPurchasesToCredit", "FinishInAppPurchase", "OpenWebView",
        "OpenWebBrowser", "KorvaNSObject_RetainObject", "KorvaNSObject_ReleaseObject", "KorvaNSError_Code",
        "KorvaNSError_Description", "KorvaNSError_Reason", "KorvaNSNotification_Name"};
    ASSERT_EQ(36u, sizeof entries / sizeof entries[0]);
    for (const char* entry : entries)
        EXPECT_NE(std::string::npos, output.find(std::string("PluginsProbe entry ") + entry + " called"))
            << entry << "\n" << output;
    EXPECT_EQ(std::string::npos, output.find("EntryPointNotFoundException")) << output;
    EXPECT_NE(std::string::npos, output.find("PluginsProbe accounts False False")) << output;
    // The identifier arrives a frame later as its script message.
    EXPECT_NE(std::string::npos, output.find("PluginsProbe identifier 'AD-E2E-1'")) << output;
    EXPECT_NE(std::string::npos, output.find("Diffusion initialized")) << output;
    // No purchase waits for a credit; a finish of none finishes nothing.
    EXPECT_NE(std::string::npos, output.find("PluginsProbe to credit []")) << output;
    EXPECT_NE(std::string::npos,
              output.find("Payment: transaction (none) is no purchase the platform confirmed; nothing is finished"))
        << output;
    // The null purchase text ends as a purchase without a product: no record.
    struct stat st;
    EXPECT_NE(0, stat((rig.home + "/home/Library/Payments/my_transactions9987.json").c_str(), &st));
}

TEST(PlayerPlatformPlugins, ToastsFadeInOverThePresentedFrames)
{
    PluginsPlayerRig rig("");
    ASSERT_TRUE(rig.Ready()) << rig.Why();
    // A product the store does not sell: "Querying product information
    // from app store", then at once "No product", which takes its place.
    // Two points (upright on the portrait screen, at scale 2): one of the
    // "No product" box's padding (92 x 29 points; 12 points below its
    // centre, below its glyphs) and one of the first box's only (292 x 46;
    // 60 points right of the centre, 20 below). Each without a toast, 0.1 s
    // into the fade-in and later: the second box 0.2 grey at alpha 0.75 over
    // the frame, the first one gone.
    int shown[3][3], first[3][3];
    size_t glyphs[3] = {0, 0, 0};
    const struct
    {
        const char* mode;
        int frames;
    } runs[] = {{"none", 40}, {"toast", 7}, {"toast", 40}};
    for (int r = 0; r < 3; ++r)
    {
        const std::string shot = rig.home + "/frame" + std::to_string(r) + ".png";
        std::string output;
        ASSERT_EQ(0, RunPlayer(rig.Environment(runs[r].mode),
                               "-frames " + std::to_string(runs[r].frames) + " -screenshot " + shot, &output))
            << output;
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPng(shot, rgba, width, height)) << output;
        ASSERT_EQ(640u, width);
        const uint8_t* p = PixelAt(rgba, width, height, width / 2, height / 2 - 24);
        const uint8_t* q = PixelAt(rgba, width, height, width / 2 + 120, height / 2 - 40);
        for (int c = 0; c < 3; ++c)
        {
            shown[r][c] = p[c];
            first[r][c] = q[c];
        }
        // The white label inside the "No product" box (184 x 58 pixels):
        // under the shown box nothing else is that bright.
        for (unsigned y = height / 2 - 27; y < height / 2 + 27; ++y)
            for (unsigned x = width / 2 - 90; x < width / 2 + 90; ++x)
            {
                const uint8_t* g = PixelAt(rgba, width, height, x, y);
                glyphs[r] += g[0] > 230 && g[1] > 230 && g[2] > 230;
            }
    }
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(0.2 * 255 * 0.75 + 0.25 * shown[0][c], shown[2][c], 3.0) << "channel " << c;
        // Partway: strictly between the frame and the shown box.
        EXPECT_GT(std::abs(shown[1][c] - shown[0][c]), 3) << "channel " << c;
        EXPECT_GT(std::abs(shown[1][c] - shown[2][c]), 3) << "channel " << c;
        EXPECT_EQ(shown[0][c] > shown[2][c], shown[1][c] > shown[2][c]) << "channel " << c;
        // The first notice has left the frame: no box under or round the second.
        EXPECT_NEAR(first[0][c], first[2][c], 3.0) << "channel " << c;
    }
    // The frame is bright there without the box; the shown box leaves its
    // glyphs only.
    EXPECT_GT(glyphs[2], 100u) << "the shown toast's text";
    EXPECT_LT(glyphs[2], glyphs[0] / 2) << "the box over the frame";
}
