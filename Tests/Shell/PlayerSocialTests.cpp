// The social network in the running player: the front initialises through
// the compiled device loader, signs in through the SDK glue against the
// social-network peer, reads the profile with a graph request and posts a
// text, each result arriving in its callback; the remote loader fetches
// nothing; the token reaches neither the log nor the disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Assets/Plugins/iOS/PlatformJson.h"
#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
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
