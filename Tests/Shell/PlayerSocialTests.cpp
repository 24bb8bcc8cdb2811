// The social network in the running player: the front initialises through
// the compiled device loader, signs in through the SDK glue against the
// social-network peer, reads the profile with a graph request and posts a
// text, each result arriving in its callback; the remote loader fetches
// nothing; the token reaches neither the log nor the disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Assets/Plugins/iOS/PlatformJson.h"
#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The probe whose console lines the run is read by.
const char* const kShareProbe = "ShareProbe";
// How far each channel of a pixel may lie from the colour it is counted as.
const int kShareTolerance = 30;

// Pixels inside the rectangle (top-left origin) near the colour.
size_t ShareCount(const std::string& png, const ScreenRect& r, int red, int green, int blue)
{
    return PngPixelsNear(png, r, red, green, blue, kShareTolerance);
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The first file below the folder whose bytes hold the text, or "".
std::string SocialFileHolding(const std::string& folder, const std::string& text)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file() && ReadText(entry.path().string()).find(text) != std::string::npos)
            return entry.path().string();
    return "";
}

std::string MakeSocialBundle(std::string* error)
{
    std::string description = ReadText(KORVA_SAMPLE_DESCRIPTION);
    ReplaceAll(description, "m_ClassName = \"FrameCounter\"\n  m_AssemblyName = \"SampleScripts.dll\"",
               "m_ClassName = \"SocialProbe\"\n  m_AssemblyName = \"SocialProbe.dll\"");
    ReplaceAll(description, "\"SampleScripts.dll\"]", "\"SampleScripts.dll\", \"SocialProbe.dll\"]");
    // The settings asset's class is a script the data knows, so that its
    // in-memory default instance can be made when the data has no asset.
    ReplaceAll(description, "m_Scripts = [ref 201]", "m_Scripts = [ref 201, ref 9901]");
    ReplaceAll(description, "object 202 GameObject\n",
               "object 9901 MonoScript\n  m_Name = \"SocialnetAppSettings\"\n  m_ClassName = \"SocialnetAppSettings\"\n"
               "  m_AssemblyName = \"Assembly-CSharp.dll\"\nobject 202 GameObject\n");
    return MakeBundleWithProbeAssembly(description, SHELL_SOCIAL_PROBE_DLL, "korva-social-", error);
}
} // namespace

TEST(PlayerSocial, TheFrontSignsInReadsTheProfileAndPostsThroughTheGlue)
{
    PluginsTestPeer social("social", "");
    ASSERT_TRUE(social.started) << social.log;
    std::string error;
    const std::string bundle = MakeSocialBundle(&error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string home = MakeTempFolder("korva-social-home");
    const std::string deployment = home + "/deployment.json";
    WriteTextFile(deployment, social.deployment.Write());
    const std::string environment = "KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + home +
                                    "/home KORVA_DEPLOYMENT_FILE=" + deployment + " KORVA_URL_CA_FILE=" +
                                    KORVA_PEERS_TLS_DIR + "/ca.pem";
    std::string output;
    EXPECT_EQ(0, RunPlayer(environment, "-frames 100000", &output));

    // Before Init: defaults, and a request raises the not-initialised error.
    EXPECT_NE(std::string::npos, output.find("SocialProbe before init logged in False user ''")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialProbe early login: The social network is not initialised")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialProbe settings once True app id '0' valid False suffix '' switches "
                                             "True True True False True"))
        << output;
    EXPECT_NE(std::string::npos, output.find("SocialProbe init complete, implementation IOSSocialnet")) << output;
    // The peer's user, in the front and in the login-state result.
    const std::vector<PlatformJson> records = social.Requests();
    ASSERT_FALSE(records.empty()) << output;
    EXPECT_NE(std::string::npos, output.find("SocialProbe login True user ")) << output;
    EXPECT_EQ(std::string::npos, output.find("token length 0")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialProbe graph error '' text {")) << output;
    EXPECT_NE(std::string::npos, output.find("\"name\": \"Player ")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialProbe feed {")) << output;
    EXPECT_NE(std::string::npos, output.find("\"posts\": 1")) << output;
    // The remote loader refused without fetching: no request for a class library.
    EXPECT_NE(std::string::npos, output.find("loading a class library is not supported")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialProbe remote loads failed 1")) << output;
    // Answers: once each, for pending ids only; malformed ones log two errors.
    EXPECT_NE(std::string::npos, output.find("SocialProbe answer {}")) << output;
    EXPECT_EQ(std::string::npos, output.find("SocialProbe answer {\"again\"")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialProbe answer calls 1")) << output;
    EXPECT_EQ(4u, Count(output, "Socialnet: a request answer without a callback id")) << output; // two answers, echoed
    EXPECT_NE(std::string::npos, output.find("SocialProbe after a cancelled login logged in True")) << output;
    // The bridge: the empty app id refused before anything is sent, one error
    // line for the login, no callback, dialog mode 0, and no key text while
    // the device implementation runs.
    EXPECT_NE(std::string::npos, output.find("SocialProbe bridge refused an empty app id")) << output;
    EXPECT_EQ(2u, Count(output, "Socialnet: there is no native bridge on this platform")) << output;
    EXPECT_EQ(std::string::npos, output.find("SocialProbe bridge callback ran")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialProbe bridge dialog mode 0 key text ''")) << output;
    const std::string recorded = ReadText(social.state + "/requests.jsonl");
    EXPECT_EQ(std::string::npos, recorded.find(".dll")) << recorded;
    EXPECT_EQ(std::string::npos, output.find("access_token=")) << output;
}

TEST(PlayerSocial, SharesThroughTheFacadeReachTheReceiverAndTheCallbacks)
{
    std::string error;
    const std::string bundle = MakeSocialBundle(&error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string home = MakeTempFolder("korva-social-home");
    std::string output;
    EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + home + " SOCIAL_PROBE_MODE=share" +
                               " KORVA_SHARE_ANSWERS=activity.postToSocialnet,activity.postToTwitter,cancel," +
                               "activity.postToWeibo,activity.message,activity.mail",
                           "-frames 100000", &output));
    EXPECT_NE(std::string::npos, output.find("Diffusion initialized")) << output;
    EXPECT_NE(std::string::npos, output.find("Diffusion share: I reached level 7 | http://korva.test/level/7 | "))
        << output;
    EXPECT_NE(std::string::npos, output.find("Diffusion share: share 1 |  | ")) << output;
    // In order: the receiver's handler, then the callback, for each answer.
    std::string seen;
    for (size_t at = output.find("SocialProbe "); at != std::string::npos; at = output.find("SocialProbe ", at + 1))
    {
        const size_t end = output.find('\n', at);
        const std::string line = output.substr(at, end - at);
        if (line.find("share ") != std::string::npos || line.find("callback") != std::string::npos)
            seen += line + ";";
    }
    // Each line is echoed by the log; the first of each pair is enough.
    for (const char* expected :
         {"SocialProbe share completed 2;", "SocialProbe completed callback 2;", "SocialProbe share completed 4;",
          "SocialProbe share cancelled;", "SocialProbe cancelled callback;", "SocialProbe share completed 8;",
          "SocialProbe share completed 16;", "SocialProbe share completed 32;", "SocialProbe completed callback 32;"})
        EXPECT_NE(std::string::npos, seen.find(expected)) << expected << "\n" << seen;
    EXPECT_LT(seen.find("completed 2;"), seen.find("completed 4;")) << seen;
    EXPECT_LT(seen.find("completed 4;"), seen.find("share cancelled;")) << seen;
    EXPECT_LT(seen.find("share cancelled;"), seen.find("completed 32;")) << seen;
}

TEST(PlayerSocial, TheDeveloperTokenDialogChecksAPastedTokenAtThePeerAndKeepsItInMemoryOnly)
{
    const std::string token = "dev-pasted-token-5d1f";
    PluginsTestPeer social("social", R"({"tokens": {"dev-pasted-token-5d1f": "udev1"}})");
    ASSERT_TRUE(social.started) << social.log;
    std::string error;
    const std::string bundle = MakeSocialBundle(&error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string home = MakeTempFolder("korva-social-home");
    const std::string deployment = home + "/deployment.json";
    WriteTextFile(deployment, social.deployment.Write());
    std::string output;
    EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + home + "/home KORVA_DEPLOYMENT_FILE=" + deployment +
                               " KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem SOCIAL_PROBE_MODE=developer",
                           "-frames 100000", &output));
    ASSERT_NE(std::string::npos, output.find("DeveloperProbe done")) << output;
    // No web implementation is ever fetched, so the initialisation waits.
    EXPECT_NE(std::string::npos, output.find("DeveloperProbe implementation DeveloperSocialnet web False remote loads failed 1 "
                                             "init ran False"))
        << output;
    EXPECT_NE(std::string::npos, output.find("DeveloperProbe feed without a web implementation: ")) << output;
    EXPECT_NE(std::string::npos, output.find("DeveloperProbe dialog height True\n")) << output;
    // The skin's address has no server here: its failed fetch is logged and
    // the default skin draws the window.
    EXPECT_NE(std::string::npos, output.find("Socialnet: the dialog skin could not be fetched: ")) << output;
    EXPECT_NE(std::string::npos, output.find("DeveloperProbe checking True")) << output;
    EXPECT_NE(std::string::npos, output.find("DeveloperProbe good token: logged in True user udev1 token kept True dialog gone True"))
        << output;
    EXPECT_NE(std::string::npos, output.find("Socialnet: the token was issued to another application; expected another-app")) << output;
    EXPECT_NE(std::string::npos, output.find("DeveloperProbe other app: logged in False user '' token '' listeners called 0")) << output;
    EXPECT_NE(std::string::npos, output.find("DeveloperProbe unknown token: logged in False user '' token '' listeners called 0"))
        << output;
    // Four logins so far, each with its listener: a cancel tells them all.
    EXPECT_NE(std::string::npos, output.find("DeveloperProbe cancel: listeners called 4 logged in False dialog gone True")) << output;
    EXPECT_NE(std::string::npos, output.find("DeveloperProbe before a web implementation: init ran False")) << output;
    EXPECT_NE(std::string::npos, output.find("DeveloperProbe after a web implementation: init ran True web True")) << output;
    // The peer saw three checks, each with a token (kept out of its record).
    size_t checks = 0;
    for (const PlatformJson& record : social.Requests())
        checks += record.TextOf("path") == "/api/batch";
    EXPECT_EQ(3u, checks);
    EXPECT_EQ(std::string::npos, ReadText(social.state + "/requests.jsonl").find(token));
    // The pasted token is neither logged nor stored.
    EXPECT_EQ(std::string::npos, output.find(token)) << output;
    EXPECT_EQ("", SocialFileHolding(home, token));
    // The window was drawn over the level: its centred rectangle changed.
    int screenWidth = 0, screenHeight = 0, window = 0;
    const size_t at = output.find("DeveloperProbe screen ");
    ASSERT_NE(std::string::npos, at) << output;
    std::sscanf(output.c_str() + at, "DeveloperProbe screen %d %d window %d", &screenWidth, &screenHeight, &window);
    std::vector<uint8_t> before, after;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(home + "/home/Documents/developer_before.png", before, width, height));
    ASSERT_TRUE(ReadPng(home + "/home/Documents/developer_dialog.png", after, width, height));
    ASSERT_EQ(before.size(), after.size());
    size_t inside = 0, changed = 0, outsideChanged = 0;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
        {
            const uint8_t* a = PixelAt(before, width, height, x, y);
            const uint8_t* b = PixelAt(after, width, height, x, y);
            const bool differs = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30;
            const int top = static_cast<int>(height - 1 - y);
            const bool in = static_cast<int>(x) >= screenWidth / 2 - 296 && static_cast<int>(x) < screenWidth / 2 + 296 &&
                            top >= screenHeight / 2 - window / 2 && top < screenHeight / 2 + window / 2;
            inside += in;
            changed += in && differs;
            outsideChanged += !in && differs;
        }
    EXPECT_GT(changed, inside / 4) << changed << " of " << inside;
    EXPECT_LT(outsideChanged, inside / 10) << outsideChanged;
}

namespace
{
} // namespace

// The share road in the kit: the reward screen from the game-server peer,
// its mail button tapped by the scripted input opens the share popup, whose
// mail button shares through the share sheet stand-in and sees the
// completion; then every share platform through the popup's confirm, and
// the connector's address through the browser stand-in.
TEST(PlayerSocial, AScriptedTapOpensTheSharePopupFromTheRewardScreenSharesAndSeesTheCompletion)
{
    PluginsTestPeer peer("game_server", R"({"answers": {
        "AccountLogin": {"data": {"id": "1001"}},
        "Player": {"data": {"id": "1001", "name": "Sharer", "level": 20, "gold": 30, "gain1": 0, "gain2": 0, "gain3": 0,
                            "reset_mark": 0, "kind": 1, "portrait": "101", "portrait_set": 0, "share_code": "K-77"}}},
      "share": {"sharelines": "Share [ffd24a]twice[-] a day", "refuse_from": 2}})");
    ASSERT_TRUE(peer.started) << peer.log;
    // Each tap some frames after the screen it needs is ready.
    const int taps[] = {110, 180};
    const int points[][2] = {{320, 820}, {320, 560}};
    std::string input, tapList, pointList;
    for (int i = 0; i < 2; ++i)
    {
        const std::string at = " " + std::to_string(points[i][0]) + " " + std::to_string(points[i][1]) + "\n";
        // Each tap comes as soon as the probe is ready for it, at its frame
        // at the latest.
        input += std::to_string(taps[i]) + " when ShareProbe ready for tap " + std::to_string(i) + " True\n" + std::to_string(taps[i]) +
                 " touch 1 began" + at + std::to_string(taps[i] + 2) + " touch 1 ended" + at;
        tapList += (i ? "," : "") + std::to_string(taps[i]);
        pointList += (i ? ";" : "") + std::to_string(points[i][0]) + " " + std::to_string(points[i][1]);
    }
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(SHELL_SOCIAL_PROBE_DLL,
                                                      "prefab ShareProbe 1100\n  node \"Share Probe\"\n    script ShareProbe SocialProbe.dll\n"
                                                      "      taps = \"" + tapList + "\"\n      points = \"" + pointList + "\"\nend\n",
                                                      "korva-share-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    WriteTextFile(bundle + "/taps.txt", input);
    // The deployment names the game's web pages; the browser stand-in keeps
    // each launch's arguments, one per line.
    PlatformJson deployment = peer.deployment;
    deployment.Set("page_address", PlatformJson::String("https://127.0.0.1:9/pages"));
    WriteTextFile(bundle + "/deployment.json", deployment.Write());
    const std::string launcher = bundle + "/browser.sh";
    WriteTextFile(launcher, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + bundle + "/browser.$$.tmp\"\nmv \"" + bundle +
                                "/browser.$$.tmp\" \"" + bundle + "/browser.record\"\n");
    ASSERT_EQ(0, chmod(launcher.c_str(), 0755));
    std::string output;
    EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + bundle +
                               "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem KORVA_BROWSER_LAUNCHER=" + launcher +
                               " KORVA_SHARE_ANSWERS=activity.mail,cancel,activity.message",
                           "-frames 6000 -input " + bundle + "/taps.txt", &output));
    ASSERT_NE(std::string::npos, output.find("ShareProbe done")) << output;

    // The reward screen: the overlay while the overview is on its way, then
    // the peer's entries; the none-marker-free bonus shows both holders.
    EXPECT_EQ("reward waiting True featured before ''", ProbeLine(output, kShareProbe, "reward waiting")) << output;
    EXPECT_EQ("reward [Share and earn] [Share [ffd24a]twice[-] a day] [Coins x500] [Gems x20] [Energy x5] [101 x1]",
              ProbeLine(output, kShareProbe, "reward [")) << output;
    EXPECT_EQ("bonus [Weekly bonus] icon True count True [3] stored mail starts 011010", ProbeLine(output, kShareProbe, "bonus [")) << output;
    EXPECT_EQ("icons featured True bonus True", ProbeLine(output, kShareProbe, "icons")) << output;
    size_t overviews = 0;
    for (const PlatformJson& record : peer.Requests())
        overviews += record.TextOf("name") == "ShareOverview";
    EXPECT_EQ(2u, overviews);

    // Tap 0 opened the popup for mail (32) with the share value as the
    // message's argument; tap 1 shared, and the sheet's completion (mail)
    // closed the popup with the sent notice.
    EXPECT_EQ("ready for tap 0 True", ProbeLine(output, kShareProbe, "ready for tap 0")) << output;
    EXPECT_EQ("tap 0 hits Share5", ProbeLine(output, kShareProbe, "tap 0 ")) << output;
    EXPECT_EQ("popup mode 32 mask 32 receiver True key share.rewarded name [Sharer] layout 100011100 avatar True",
              ProbeLine(output, kShareProbe, "popup mode")) << output;
    EXPECT_NE(std::string::npos, ProbeLine(output, kShareProbe, "popup text").find("copy True facade [")) << output;
    EXPECT_NE(std::string::npos, output.find("SharePopup: registered")) << output;
    EXPECT_NE(std::string::npos, output.find("SharePopup: show share.rewarded mode 32")) << output;
    EXPECT_EQ("ready for tap 1 True", ProbeLine(output, kShareProbe, "ready for tap 1")) << output;
    EXPECT_EQ("tap 1 hits Mail", ProbeLine(output, kShareProbe, "tap 1 ")) << output;
    EXPECT_NE(std::string::npos, output.find("SharePopup: sharing by mail")) << output;
    EXPECT_NE(std::string::npos, output.find("SharePopup: share result 32")) << output;
    EXPECT_EQ("completion results 4 popup closed True notices share.sent", ProbeLine(output, kShareProbe, "completion")) << output;

    // The six buttons' platform values; every confirm reports 4 (and the
    // cancel of a popup left open 0); 16 was dismissed (closed, no notice),
    // 32 completed as a message (notice).
    for (const char* line : {"handler 1 mode 5 results 4,0 left open True notices none",
                             "handler 2 mode 4 results 4,0 left open True notices none",
                             "handler 3 mode 2 results 4,0 left open True notices none",
                             "handler 4 mode 16 results 4 left open False notices none",
                             "handler 5 mode 32 results 4 left open False notices share.sent",
                             "handler 6 mode 8 results 4,0 left open True notices none"})
        EXPECT_EQ(line, ProbeLine(output, kShareProbe, std::string(line).substr(0, 10))) << output;
    // The second confirm of handlers 4 and 5 came while the sheet was up:
    // refused, one sheet each (the tap's, the two handlers' and the plain
    // popup's none).
    size_t busy = 0, sheets = 0;
    // (The player's own log lines, which begin with its name and process.)
    for (size_t at = output.find("] SharePopup: a share is already under way"); at != std::string::npos;
         at = output.find("] SharePopup: a share is already under way", at + 1))
        ++busy;
    for (size_t at = output.find("] Diffusion share: "); at != std::string::npos; at = output.find("] Diffusion share: ", at + 1))
        ++sheets;
    EXPECT_EQ(2u, busy) << output;
    EXPECT_EQ(3u, sheets) << output;
    EXPECT_NE(std::string::npos, output.find("SharePopup: mode 5")) << output;
    EXPECT_NE(std::string::npos, output.find("SharePopup: share result 0")) << output;
    EXPECT_NE(std::string::npos, output.find("open URL https://127.0.0.1:9/pages/share")) << output;
    for (const char* line : {"ShareReward: by message\n", "ShareReward: by mail!\n", "ShareReward: by weibo!\n"})
        EXPECT_NE(std::string::npos, output.find(line)) << line;
    // The plain kind text: rows A and B off, C on, the mode kept at 0.
    EXPECT_EQ("plain mode 0 mask 1 layout 001011100 results 4", ProbeLine(output, kShareProbe, "plain mode")) << output;
    EXPECT_EQ("after code 0 popup False notices none", ProbeLine(output, kShareProbe, "after code 0")) << output;

    // The refused second overview: the overlay went, the prefab's texts
    // stayed, and the featured item opened its popup with no id.
    EXPECT_EQ("refused overview: overlay False [Share] [] [] featured '' item popup True", ProbeLine(output, kShareProbe, "refused overview"))
        << output;
    // The connector opened its address through the browser stand-in: "--",
    // then the address, as two arguments.
    EXPECT_EQ("--\nhttps://127.0.0.1/share?from=probe\n", ReadText(bundle + "/browser.record"));

    // Pixels: the reward screen's panel (its rows and buttons cover much
    // of it) and the two icons (the kit's card art), the popup's panel
    // over the dimmed screen and its portrait.
    const std::string reward = bundle + "/home/Documents/share_reward.png";
    const ScreenRect panel = ProbeRect(output, kShareProbe, "reward");
    EXPECT_GT(ShareCount(reward, panel, 230, 225, 210), size_t((panel.right - panel.left) * (panel.bottom - panel.top) / 5))
        << ProbeLine(output, kShareProbe, "rect reward");
    // The two icons show the kit's card art (a red or a blue card).
    const auto art = [](const std::string& png, const ScreenRect& r) { return ShareCount(png, r, 220, 70, 40) + ShareCount(png, r, 60, 160, 230); };
    EXPECT_GT(art(reward, ProbeRect(output, kShareProbe, "featured")), 2000u) << ProbeLine(output, kShareProbe, "rect featured");
    EXPECT_GT(art(reward, ProbeRect(output, kShareProbe, "bonus")), 1000u) << ProbeLine(output, kShareProbe, "rect bonus");
    // The fourth reward's amount is dark text on the light panel, and a tap
    // on its picture reaches the featured item's trigger.
    const ScreenRect amount = ProbeRect(output, kShareProbe, "amount");
    EXPECT_GT(ShareCount(reward, amount, 77, 31, 5), 20u) << ProbeLine(output, kShareProbe, "rect amount");
    EXPECT_EQ("featured tap hits Featured", ProbeLine(output, kShareProbe, "featured tap")) << output;
    const std::string popupPng = bundle + "/home/Documents/share_popup.png";
    const ScreenRect popup = ProbeRect(output, kShareProbe, "popup");
    EXPECT_GT(ShareCount(popupPng, popup, 230, 225, 210), size_t((popup.right - popup.left) * (popup.bottom - popup.top) / 6))
        << ProbeLine(output, kShareProbe, "rect popup");
    EXPECT_GT(art(popupPng, ProbeRect(output, kShareProbe, "avatar")), 2000u) << ProbeLine(output, kShareProbe, "rect avatar");
    // The message is dark text on the popup's light panel.
    const ScreenRect message = ProbeRect(output, kShareProbe, "message");
    EXPECT_GT(ShareCount(popupPng, message, 77, 31, 5), 100u) << ProbeLine(output, kShareProbe, "rect message");
    EXPECT_LT(ShareCount(popupPng, message, 255, 255, 255), 5u) << ProbeLine(output, kShareProbe, "rect message");
    // Outside the popup the reward screen's panel is dimmed.
    EXPECT_LT(ShareCount(popupPng, ScreenRect{0, 0, 640, 100}, 230, 225, 210), 100u);
}
