// The login road in the running player, against the game-server peer: the
// loading screen refreshes the five data tables and asks for the asset base,
// ends in the failure dialog when a table fails or the mandatory assets do,
// and otherwise accepts the data version and goes on to the main scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
void LoginReplace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    text.replace(at, from.size(), to);
}

// The English text table of the fixture: the tip lead and the 37 tips.
std::string LoginTexts()
{
    std::string texts = "\\\"loading.tip.lead\\\": \\\"Tip: \\\"";
    for (int i = 1; i <= 37; ++i)
        texts += ", \\\"loading.tip." + std::to_string(i) + "\\\": \\\"number " + std::to_string(i) + "\\\"";
    return "object 7040 TextAsset\n  m_Name = \"text_en_table\"\n  m_Script = \"{" + texts + "}\"\n";
}

std::string LoginPrefab(int id, const std::string& name)
{
    return "object " + std::to_string(id) + " GameObject\n  m_Name = \"" + name + "\"\n  m_IsActive = true\n  component " +
           std::to_string(id + 1) + "\nobject " + std::to_string(id + 1) + " Transform\n";
}

// The sample level with the probe script `probe` of LoginProbe.dll, the
// text table and the popups the screens open.
std::string LoginBundle(const std::string& probe, std::string* error)
{
    std::string description = ReadText(KORVA_SAMPLE_DESCRIPTION);
    LoginReplace(description, "\nfile sharedassets0.assets\n",
                 "\nfile sharedassets0.assets\n" + LoginTexts() + LoginPrefab(7010, "message") +
                     LoginPrefab(7020, "ModalBackground") + LoginPrefab(7022, "TransitionBlocker"));
    LoginReplace(description, "[\"uisounds/click\", ref \"sharedassets0.assets\" 952]]",
                 "[\"uisounds/click\", ref \"sharedassets0.assets\" 952], [\"texts/text_en_table\", ref \"sharedassets0.assets\" 7040], "
                 "[\"screens/message\", ref \"sharedassets0.assets\" 7010], "
                 "[\"screens/common/modalbackground\", ref \"sharedassets0.assets\" 7020], "
                 "[\"screens/common/transitionblocker\", ref \"sharedassets0.assets\" 7022]]");
    LoginReplace(description, "m_ClassName = \"FrameCounter\"\n  m_AssemblyName = \"SampleScripts.dll\"",
                 "m_ClassName = \"" + probe + "\"\n  m_AssemblyName = \"LoginProbe.dll\"");
    LoginReplace(description, "\"SampleScripts.dll\"]", "\"SampleScripts.dll\", \"LoginProbe.dll\"]");
    return MakeBundleWithProbeAssembly(description, SHELL_LOGIN_PROBE_DLL, "korva-login-", error);
}

// The game-server peer with a scenario, started for one test and stopped
// with it; its records of each request are read from its state folder.
class LoginPeer
{
public:
    explicit LoginPeer(const std::string& scenario)
    {
        state = MakeTempFolder("korva-login-peer") + "/state";
        const std::string scenarioFile = state + ".scenario.json";
        WriteTextFile(scenarioFile, scenario);
        const std::string start = "python3 " + std::string(KORVA_SOURCE_DIR) + "/Tools/Peers/peer_ctl.py start game_server --state " +
                                  state + " --protocol " + KORVA_PROTOCOL_JSON + " --tls " + KORVA_PEERS_TLS_DIR +
                                  " --scenario " + scenarioFile + " > " + state + ".log 2>&1";
        started = std::system(start.c_str()) == 0;
        if (!started)
            log = ReadText(state + ".log");
    }
    ~LoginPeer() { std::system(("python3 " + std::string(KORVA_SOURCE_DIR) + "/Tools/Peers/peer_ctl.py stop --state " + state).c_str()); }
    std::string Requests() const { return ReadText(state + "/requests.jsonl"); }
    int Count(const std::string& name) const
    {
        const std::string text = Requests(), key = "\"name\": \"" + name + "\"";
        int n = 0;
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
            ++n;
        return n;
    }
    std::string state, log;
    bool started = false;
};

int LoginRun(const std::string& bundle, const LoginPeer& peer, std::string* output)
{
    return RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + peer.state +
                         "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                     "-frames 100000", output);
}

// Every line appears in the output, each after the one before it.
::testing::AssertionResult LoginInOrder(const std::string& output, const std::vector<std::string>& lines)
{
    size_t last = 0;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const size_t found = output.find(lines[i], i == 0 ? 0 : last + 1);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing (in order): " << lines[i] << "\n" << output;
        last = found;
    }
    return ::testing::AssertionSuccess();
}

// The item table fails once; the asset address is refused by the server,
// then names an allowed host where nothing answers, then a plain http one.
const char* kLoginLoadingScenario = R"({"answers": {
    "CardTable": {"code": 1, "data": {"rows": [{"key": "11", "name": "Ember", "grade": 5, "type": "1"}]}},
    "ItemTable": [{"code": 0, "msg": "refused"},
                  {"code": 1, "data": {"rows": [{"rune_key": "31", "rune_name": "Flask", "grade": 5, "rune_type": "1"}]}}],
    "SkillTable": {"code": 1, "data": {"rows": [{"skill_key": "s1", "k04": 7}]}},
    "ProgressTable": {"code": 1, "data": [{"id": "g0", "position": 0,
        "steps": [{"step": "k1", "id": "g0", "position": 0, "step_type": 0}]}]},
    "GameParams": {"code": 1, "data": {"gp01": 60}},
    "AssetAddress": [{"code": 0, "msg": "no assets"},
                     {"code": 1, "data": {"asset_address": "https://127.0.0.1:9/"}},
                     {"code": 1, "data": {"asset_address": "http://127.0.0.1/assets/"}}]}})";
} // namespace

TEST(PlayerLogin, TheLoadingScreenFailsOnATableOrMandatoryAssetsAndOtherwiseGoesOnToTheMainScene)
{
    std::string error;
    const std::string bundle = LoginBundle("LoadingProbe", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    LoginPeer peer(kLoginLoadingScenario);
    ASSERT_TRUE(peer.started) << peer.log;
    std::string output;
    EXPECT_EQ(0, LoginRun(bundle, peer, &output)) << output;
    ASSERT_NE(std::string::npos, output.find("LoadingProbe: done\n")) << output;
    EXPECT_TRUE(LoginInOrder(output, {
        // Ten points a second, never past 99.
        "LoadingProbe: advance 0.05 s from 0: 0.5, 1 s from 98.9: 99, 200 frames of 0.05 s: 99\n",
        "LoadingProbe: first tip Tip: number ",
        // Every table of the first run is loaded, in the screen's order.
        "LoadingScreen: table forms", "LoadingScreen: table cards", "LoadingScreen: table equipment",
        "LoadingScreen: table skills", "LoadingScreen: table parameters",
        "LoadingScreen: a table load failed with code 0",
        // The failed table keeps the count above zero while the other four succeed.
        "LoadingProbe: first finished True tables 3 pending 1 assets 3 ready False group shown True | percent at most 99 True "
        "label follows True | dialogs 1 | scene change False\n",
        "LoadingProbe: restart callback set True kept True\n",
        // Only the item table is loaded again; the allowed asset base fails
        // its index, and the assets are mandatory.
        "LoadingProbe: second finished True tables 2 pending 0 assets 3 ready False group shown True | percent at most 99 True "
        "label follows True | dialogs 1 | scene change False\n",
        "LoadingProbe: asset base after second https://127.0.0.1:9/\n",
        // Versions differ: all five again; the plain-http base is refused and
        // the assets are optional, so the game goes on.
        "LoadingScreen: the asset base is refused: ",
        "LoadingScreen: done, data version 3 to 5",
        "LoadingProbe: third finished True tables 2 pending 0 assets 3 ready True group shown True | percent at most 99 True "
        "label follows True | dialogs 0 | scene change True\n",
        "LoadingProbe: accepted version 5 stored 5 asset base https://127.0.0.1:9/\n",
    }));
    // The second run asked for the item table only; the third for all five.
    EXPECT_EQ(3, peer.Count("ItemTable"));
    EXPECT_EQ(2, peer.Count("CardTable"));
    EXPECT_EQ(2, peer.Count("ProgressTable"));
    EXPECT_EQ(3, peer.Count("AssetAddress"));
    EXPECT_EQ(std::string::npos, output.find("LoadingScreen: asset base http://")) << output;
}
