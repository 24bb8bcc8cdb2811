// The player as a user runs it, on a level whose script drives the game's
// requester against the game-server peer over verified TLS: addresses carry
// the configuration's query string and consecutive request numbers, the echo
// value goes back on later requests, every failure (server refusal, empty
// body, bad JSON, reset connection) ends in exactly one callback after the
// failure handler, and nothing of an answer reaches the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"

namespace
{
std::vector<std::string> ServicesLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

void ServicesReplace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    text.replace(at, from.size(), to);
}

// A bundle whose first level carries the probe script `probe` in its own
// assembly, with `assets` added to the shared assets file and `resources` to
// the resource names.
std::string MakeServicesBundle(const std::string& probe, const std::string& assets, const std::string& resources,
                               std::string* error, const std::string& tail = "")
{
    std::string description = ReadText(KORVA_SAMPLE_DESCRIPTION);
    ServicesReplace(description, "m_ClassName = \"FrameCounter\"\n  m_AssemblyName = \"SampleScripts.dll\"",
                    "m_ClassName = \"" + probe + "\"\n  m_AssemblyName = \"ServicesProbe.dll\"");
    if (!assets.empty())
        ServicesReplace(description, "\nfile sharedassets0.assets\n", "\nfile sharedassets0.assets\n" + assets);
    if (!resources.empty())
        ServicesReplace(description, "[\"uisounds/click\", ref \"sharedassets0.assets\" 952]]",
                        "[\"uisounds/click\", ref \"sharedassets0.assets\" 952], " + resources + "]");
    description += tail;
    ServicesReplace(description, "\"SampleScripts.dll\"]", "\"SampleScripts.dll\", \"ServicesProbe.dll\"]");
    return MakeBundleWithProbeAssembly(description, SHELL_SERVICES_PROBE_DLL, "korva-services-", error);
}

std::string ServicesPrefabText(int id, const std::string& name)
{
    return "object " + std::to_string(id) + " GameObject\n  m_Name = \"" + name + "\"\n  m_IsActive = true\n  component " +
           std::to_string(id + 1) + "\nobject " + std::to_string(id + 1) + " Transform\n";
}

// A bundle file of the data folder ("entries.bundle" uncompressed unless
// another packing is given) holding one entry prefab under the loader's key
// of "Screens/Entry".
std::string ServicesEntryBundle(const std::string& packing = "entries.bundle raw")
{
    return "\nfile CAB-entries\nobject 1 AssetBundle\n  m_Name = \"entries\"\n  m_PreloadTable = [ref 2, ref 3]\n"
           "  m_Container = [[\"assets/screens/entry\", [0, 2, ref 2]]]\n  m_MainAsset = [0, 2, ref 2]\n"
           "  m_RuntimeCompatibility = 1\nobject 2 GameObject\n  m_Name = \"Entry\"\n  m_IsActive = true\n  component 3\n"
           "object 3 Transform\nbundle " + packing + " 3 CAB-entries\n";
}

// A red square (a quad of the built-in mesh in an unlit colour, 300 virtual
// pixels wide) as the child of the prefab transform `parent`, with the path
// ids from `first`.
std::string ServicesRedPanel(int parent, int first)
{
    const std::string t = std::to_string(first + 1);
    return "  m_Children = [ref " + t + "]\nobject " + std::to_string(first) +
           " GameObject\n  m_Name = \"Panel\"\n  m_IsActive = true\n  component " + t + "\n  component " +
           std::to_string(first + 2) + "\n  component " + std::to_string(first + 3) + "\nobject " + t +
           " Transform\n  m_Father = ref " + std::to_string(parent) +
           "\n  m_LocalScale.x = 300\n  m_LocalScale.y = 300\n  m_LocalScale.z = 1\nobject " + std::to_string(first + 2) +
           " MeshFilter\n  m_Mesh = ref \"library/korva default resources\" 10202\nobject " + std::to_string(first + 3) +
           " MeshRenderer\n  m_CastShadows = false\n  m_Materials = [ref " + std::to_string(first + 4) + "]\nobject " +
           std::to_string(first + 4) + " Material\n  m_Name = \"Panel Red\"\n"
           "  m_Shader = ref \"library/korva default resources\" 10002\n"
           "  m_SavedProperties.m_Colors = [[[\"_Color\"], [1, 0, 0, 1]]]\n";
}

// The middle pixel of a frame is the panels' red.
::testing::AssertionResult ServicesMiddleIsRed(const std::string& png)
{
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    if (!ReadPng(png, rgba, width, height))
        return ::testing::AssertionFailure() << "no frame " << png;
    const uint8_t* middle = PixelAt(rgba, width, height, width / 2, height / 2);
    if (middle[0] > 200 && middle[1] < 60 && middle[2] < 60)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the middle is " << int(middle[0]) << " " << int(middle[1]) << " "
                                         << int(middle[2]);
}

// Runs the player on the bundle with a home of its own, the deployment file
// and the peers' test CA, for up to 100000 frames (the probes quit).
int ServicesRun(const std::string& bundle, const std::string& deployment, const std::string& arguments,
                std::string* output)
{
    return RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + deployment +
                         " KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                     "-frames 100000" + arguments, output);
}

// A scripted tap on the first immediate-mode layout button (top left).
std::string ServicesTapFirstButton(const std::string& bundle)
{
    const std::string input = bundle + "/input.txt";
    WriteTextFile(input, "6 touch 1 began 12 12\n7 touch 1 ended 12 12\n");
    return " -input " + input;
}

class ServicesGameServer
{
public:
    explicit ServicesGameServer(const std::string& scenario, const std::string& peerName = "game_server")
    {
        state = MakeTempFolder("korva-services-peer") + "/state";
        const std::string scenarioFile = state + ".scenario.json";
        WriteTextFile(scenarioFile, scenario);
        const std::string start = std::string(KORVA_PYTHON) + " " + std::string(KORVA_SOURCE_DIR) +
                                  "/Tools/Peers/peer_ctl.py start " + peerName + " --state " + state + " --protocol " +
                                  KORVA_PROTOCOL_JSON + " --tls " + KORVA_PEERS_TLS_DIR + " --scenario " +
                                  scenarioFile + " > " + state + ".log 2>&1";
        started = std::system(start.c_str()) == 0;
        if (!started)
            log = ReadText(state + ".log");
    }
    ~ServicesGameServer()
    {
        StopPeer(state);
    }
    std::string state, log;
    bool started = false;
};

// The number after a JSON member in one record line, or -1.
long ServicesNumber(const std::string& record, const std::string& member)
{
    const size_t at = record.find("\"" + member + "\": ");
    if (at == std::string::npos)
        return -1;
    return std::strtol(record.c_str() + at + member.size() + 4, nullptr, 10);
}
} // namespace

TEST(PlayerServices, TheChatCentresPopupsShowTheirMessageUnderTheirTitle)
{
    std::string error;
    const std::string bundle = MakeServicesBundle("ChatProbe", ServicesPrefabText(7040, "MessagePopup"),
                                                  "[\"screens/message\", ref \"sharedassets0.assets\" 7040]", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    // Right after the login: return code 1 (the centre disconnects and opens
    // its restart popup), or server event 8 (a popup, the channel stays).
    const struct
    {
        const char* after;
        const char* shown;
    } cases[] = {
        {R"({"id": 5, "code": 1})", "ChatProbe: popup [chat.lost.text|???|chat.lost.title] active False\n"},
        {R"({"id": 113, "kind": 100, "texts": ["sys", "sys", "", "event.kick"]})",
         "ChatProbe: popup [event.notice.text|???|event.notice.title] active True\n"},
    };
    for (const auto& c : cases)
    {
        ServicesGameServer peer(std::string(R"({"socket": {"player": "player-7", "after_login": [)") + c.after + "]}}");
        ASSERT_TRUE(peer.started) << peer.log;
        std::string output;
        EXPECT_EQ(0, RunPlayer("CHAT_PROBE_POPUP=1 KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle +
                                   "/home KORVA_DEPLOYMENT_FILE=" + peer.state + "/deployment.json KORVA_URL_CA_FILE=" +
                                   KORVA_PEERS_TLS_DIR + "/ca.pem",
                               "-frames 100000", &output))
            << output;
        EXPECT_NE(std::string::npos, output.find(c.shown)) << c.after << "\n" << output;
    }
}

TEST(PlayerServices, AnswersWithNullOrOddMembersEndInOneCallbackEach)
{
    std::string error;
    const std::string bundle = MakeServicesBundle(
        "ServicesProbe", ServicesPrefabText(7030, "ErrorDialog") + ServicesRedPanel(7031, 7060),
        "[\"screens/common/errordialog\", ref \"sharedassets0.assets\" 7030]", &error, ServicesEntryBundle());
    ASSERT_FALSE(bundle.empty()) << error;
    ServicesGameServer peer(R"({"answers": {
        "FightMode7": {"raw": {"code": 0, "errno": null, "data": {}}},
        "FightMode8": {"raw": {"code": "one", "errno": [7], "msg": null, "data": 5, "time": null, "server_time": null}},
        "FightMap": {"raw": {}},
        "FightMove": {"raw": null}}})");
    ASSERT_TRUE(peer.started) << peer.log;
    std::string output;
    EXPECT_EQ(0, RunPlayer("SERVICES_PROBE_ODD_ANSWERS=1 KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle +
                               "/home KORVA_DEPLOYMENT_FILE=" + peer.state + "/deployment.json KORVA_URL_CA_FILE=" +
                               KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames 100000", &output))
        << output;
    ASSERT_NE(std::string::npos, output.find("ServicesProbe: done\n")) << output;
    // A null member reads as missing; a member of another kind is no number.
    const std::pair<const char*, const char*> cases[] = {{"/api/fight/mode7", "(none)"},
                                                         {"/api/fight/mode8", "(JSON array)"},
                                                         {"/api/fight/map", "(none)"},
                                                         {"/api/fight/move", "(none)"}};
    for (const auto& c : cases)
        EXPECT_NE(std::string::npos, output.find(std::string("ServicesProbe: ") + c.first +
                                                 " callback success=False handled=False message=(none) errno=" +
                                                 c.second + " data=(none) | answer-handler success=False | callbacks 1\n"))
            << c.first << "\n" << output;
    EXPECT_NE(std::string::npos, output.find("ServicesProbe: texts (none) shown\n")) << output;
}

TEST(PlayerServices, RequestsEndInOneCallbackEachAndTheLogKeepsAnswersOut)
{
    std::string error;
    const std::string bundle = MakeServicesBundle(
        "ServicesProbe", ServicesPrefabText(7030, "ErrorDialog") + ServicesRedPanel(7031, 7060),
        "[\"screens/common/errordialog\", ref \"sharedassets0.assets\" 7030]", &error, ServicesEntryBundle());
    ASSERT_FALSE(bundle.empty()) << error;
    ServicesGameServer peer(R"({"answers": {
        "Cards": {"code": 1, "data": {"n": "secret-cards-41"}},
        "Page": {"code": 1, "data": [{"name": "a"}, {"name": "b"}, {"name": "c"}]},
        "Items": {"code": 0, "msg": "refused-items", "errno": 7},
        "Peers": {"code": 0, "msg": "no handler", "errno": 1314},
        "Materials": {"fault": "empty"},
        "MaterialUse": {"fault": "badjson"},
        "Entries": {"fault": "reset"},
        "Progress": {"fault": "delay", "seconds": 4},
        "SignIn": {"code": 1, "fault": "delay", "seconds": 2},
        "2:Cards": {"code": 10006},
        "2:Items": {"code": 5}}})");
    ASSERT_TRUE(peer.started) << peer.log;

    std::string output;
    const int status = ServicesRun(bundle, peer.state + "/deployment.json", "", &output);
    EXPECT_EQ(0, status) << output;
    ASSERT_NE(std::string::npos, output.find("ServicesProbe: done\n")) << output;

    // The callback runs before the answer handler, which marks the answer
    // only afterwards; failures reach the failure handler first; each request
    // ends in exactly one callback and the shared answer is reset after it.
    const std::vector<std::string> expected = {
        "ServicesProbe: /api/cards callback success=True handled=False message=(none) errno=(none) data=secret-cards-41 "
        "| answer-handler success=True | callbacks 1\n",
        "ServicesProbe: /api/page callback success=True handled=False message=(none) errno=(none) data=(none) | "
        "answer-handler success=True | callbacks 1\n",
        "ServicesProbe: /api/items callback success=False handled=False message=refused-items errno=7 data=(none) | "
        "answer-handler success=False | callbacks 1\n",
        "ServicesProbe: /api/peers callback success=False handled=False message=no handler errno=1314 data=(none) | "
        "callbacks 1\n",
        "ServicesProbe: /api/materials failure-handler message=(none) | callback success=False handled=False "
        "message=(none) errno=(none) data=(none) | callbacks 1\n",
        "ServicesProbe: /api/material/use failure-handler message=the answer is not JSON | callback success=False "
        "handled=False message=the answer is not JSON errno=(none) data=(none) | callbacks 1\n",
    };
    for (const std::string& line : expected)
        EXPECT_NE(std::string::npos, output.find(line)) << line << output;
    // A request that outlasts its time-out ends as a transport failure.
    EXPECT_NE(std::string::npos,
              output.find("ServicesProbe: /api/progress failure-handler message=the request timed out | callback "
                          "success=False handled=False message=the request timed out errno=(none) data=(none) | callbacks 1\n"))
        << output;
    // The time-out counts wall time, not frames.
    EXPECT_NE(std::string::npos,
              output.find("ServicesProbe: /api/signin/rewards failure-handler message=the request timed out | callback "
                          "success=False handled=False message=the request timed out errno=(none) data=(none) | callbacks 1\n"))
        << output;
    // A plain download is handed over only once finished, whatever the time-out.
    EXPECT_NE(std::string::npos, output.find("ServicesProbe: held fetch done True body True\n")) << output;
    const size_t reset = output.find("ServicesProbe: /api/entries failure-handler message=");
    ASSERT_NE(std::string::npos, reset) << output;
    EXPECT_NE(std::string::npos, output.find("| callbacks 1\n", reset)) << output;
    // (The player writes each line twice: with its process prefix and plain.)
    size_t answers = 0, cleared = 0;
    for (const std::string& line : ServicesLines(output))
        if (line.rfind("ServicesProbe: after ", 0) == 0)
        {
            ++answers;
            if (line.size() > 31 && line.compare(line.size() - 31, 31, "answer empty=True handled=False") == 0)
                ++cleared;
        }
    EXPECT_EQ(9u, answers) << output;
    EXPECT_EQ(answers, cleared) << "the handler's mark never outlives the answer\n" << output;

    // The log has path, number, code and time, and nothing of the answers or
    // the echo value.
    EXPECT_NE(std::string::npos, output.find("request /api/items #")) << output;
    EXPECT_EQ(std::string::npos, output.find("secret-cards-41\"")) << output;
    EXPECT_EQ(std::string::npos, output.find("refused-items\n")) << output;
    EXPECT_EQ(std::string::npos, output.find("session-1")) << output;

    // A refused answer opens the configuration's error dialog; the failure
    // handler's dialog stays until it is closed. On the second form, 10006
    // opens nothing and clears the flag, so code 5 is shown.
    // Handlers run in the order added: the probe's, added first, marks every
    // answer handled, so the configuration's then sees no success and opens
    // its dialog for the two good answers and the refused one (1314 reaches
    // no handler); the four failures in a row open one (the flag holds back
    // the others); the second form's code 5 opens one.
    EXPECT_EQ(5u, CountConsoleLines(output, "GameConfig: error dialog shown")) << output;
    EXPECT_TRUE(ServicesMiddleIsRed(bundle + "/home/Documents/errordialog.png")) << "the dialog is drawn\n" << output;
    EXPECT_NE(std::string::npos, output.find("ServicesProbe: dialog open True\n")) << output;

    // Entries from the bundle arrive frames after the answer was reset, and
    // are filled from the data the closures took: three elements named with
    // the number, then four indexed entries of which the fourth (past the
    // answer's three) is kept switched off.
    EXPECT_NE(std::string::npos, output.find("ServicesProbe: entry bundle True\n")) << output;
    EXPECT_NE(std::string::npos, output.find("ServicesProbe: list entries at once 0\n")) << output;
    EXPECT_NE(std::string::npos,
              output.find("ServicesProbe: list entries later a#4 b#4 c#4 000 001 002 003(off) slots 4\n"))
        << output;
    EXPECT_NE(std::string::npos, output.find("ServicesProbe: second form /api/cards success=False code 10006\n")) << output;
    EXPECT_NE(std::string::npos, output.find("ServicesProbe: 10006 leaves the dialog flag False\n")) << output;
    EXPECT_NE(std::string::npos, output.find("ServicesProbe: code 5 leaves the dialog flag True\n")) << output;
    // Each dialog's message line holds the message (the refusal's own text
    // in place of the key; "???" is a key this bundle has no text for), its
    // second line the confirm button's caption, the same for every dialog.
    EXPECT_NE(std::string::npos, output.find("ServicesProbe: dialogs [||button.ok.txt] [||button.ok.txt] [|refused-items|button.ok.txt] "
                                             "[error.network|???|button.ok.txt] [error.network|???|button.ok.txt]\n")) << output;

    // The peer's record (without the plain download, which has no number):
    // seven requests (and the two timed-out ones, not checked here) with consecutive numbers from 1000 to
    // 9998 on (the transport may retry the one whose connection was reset on
    // a reused connection), the query string's parts, the first a GET without
    // a form and the others posts with it, and from the second request on the
    // echo value of the last answer that set one.
    std::vector<std::string> records;
    for (const std::string& r : ServicesLines(ReadText(peer.state + "/requests.jsonl")))
        if (r.find("\"form_kind\": 1") == std::string::npos || r.find("\"request_number\": null") != std::string::npos)
            continue;
        else if (records.empty() || ServicesNumber(r, "request_number") != ServicesNumber(records.back(), "request_number"))
            records.push_back(r);
    ASSERT_EQ(9u, records.size()) << ReadText(peer.state + "/requests.jsonl");
    records.pop_back();
    records.pop_back();
    const long first = ServicesNumber(records[0], "request_number");
    EXPECT_GE(first, 1000);
    EXPECT_LE(first, 9998);
    const char* echoes[] = {"null", "\"session-1\"", "\"session-2\"", "\"session-3\"",
                            "\"session-4\"", "\"session-4\"", "\"session-4\""};
    for (size_t i = 0; i < records.size(); ++i)
    {
        const std::string& r = records[i];
        EXPECT_EQ(first + long(i), ServicesNumber(r, "request_number")) << r;
        EXPECT_NE(std::string::npos, r.find("\"locale\": \"en\"")) << r;
        EXPECT_NE(std::string::npos, r.find("\"game\": \"korva\"")) << r;
        EXPECT_NE(std::string::npos, r.find("\"channel\": \"c0\"")) << r;
        if (i == 0)
        {
            EXPECT_NE(std::string::npos, r.find("\"method\": \"GET\"")) << r;
            EXPECT_NE(std::string::npos, r.find("\"body_bytes\": 0")) << r;
        }
        else
        {
            EXPECT_NE(std::string::npos, r.find("\"method\": \"POST\"")) << r;
            EXPECT_NE(std::string::npos, r.find("\"form\": [[\"id\", \"7\"]]")) << r;
            EXPECT_NE(std::string::npos, r.find("\"content_type\": \"application/x-www-form-urlencoded\"")) << r;
        }
        EXPECT_NE(std::string::npos, r.find(std::string("\"echo\": ") + echoes[i])) << r;
    }
}

namespace
{
// Plain prefabs for the stack: two screens (one with a button inside), a
// popup (the probe gives it the popup component), and the stack's own
// blockers and toast.
std::string ServicesPrefab(int id, const std::string& name) { return ServicesPrefabText(id, name); }

const char* kServicesResources =
    "[\"screens/main\", ref \"sharedassets0.assets\" 7000], [\"screens/game/detail\", ref \"sharedassets0.assets\" 7002], "
    "[\"screens/common/dialog\", ref \"sharedassets0.assets\" 7010], "
    "[\"screens/common/modalbackground\", ref \"sharedassets0.assets\" 7020], "
    "[\"screens/common/transitionblocker\", ref \"sharedassets0.assets\" 7022], "
    "[\"screens/common/toast\", ref \"sharedassets0.assets\" 7024], "
    "[\"texts/text_en_table\", ref \"sharedassets0.assets\" 7040], [\"texts/words_en\", ref \"sharedassets0.assets\" 7041]";

std::string ServicesAssets()
{
    return ServicesPrefab(7000, "Main") + ServicesRedPanel(7001, 7050) + ServicesPrefab(7002, "Detail") + "  m_Children = [ref 7005]\n" +
           ServicesPrefab(7004, "Button") + "  m_Father = ref 7003\n" +
           ServicesPrefab(7010, "Dialog") +
           ServicesPrefab(7020, "ModalBackground") + ServicesPrefab(7022, "TransitionBlocker") + ServicesPrefab(7024, "Toast") +
           "object 7040 TextAsset\n  m_Name = \"text_en_table\"\n  m_Script = \"{\\\"greeting\\\": \\\"hello\\\", "
           "\\\"exit.question\\\": \\\"Leave the game?\\\", \\\"identity.leader\\\": \\\"Leader of $0\\\"}\"\n"
           "object 7041 TextAsset\n  m_Name = \"words_en\"\n  m_Script = \"{\\\"words\\\": [\\\"bad\\\"]}\"\n";
}

// Every line appears in the output, each after the one before it.
::testing::AssertionResult ServicesInOrder(const std::string& output, const std::vector<std::string>& lines)
{
    return LinesInOrder(output, lines);
}
} // namespace

TEST(PlayerServices, TheConfigurationStartsInOrderAndTheScreenStackPlacesEveryKind)
{
    std::string error;
    const std::string bundle = MakeServicesBundle("ScreenStackProbe", ServicesAssets(), kServicesResources, &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string home = bundle + "/home";
    std::string output;
    const std::string shot = bundle + "/last.png";
    EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + home, "-frames 150 -screenshot " + shot, &output))
        << output;
    // The open screen's red panel fills the middle of the last frame.
    EXPECT_TRUE(ServicesMiddleIsRed(shot)) << output;

    // The start sequence, in its order, before the probe's first step.
    std::vector<std::string> steps;
    for (int i = 1; i <= 14; ++i)
        steps.push_back("GameConfig: start " + std::to_string(i) + ": ");
    steps.push_back("ScreenStackProbe: first volumes 1.00 1.00\n");
    ASSERT_TRUE(ServicesInOrder(output, steps));
    const std::vector<std::string> lines = {
        "ScreenStackProbe: music source Music\n",
        "ScreenStackProbe: text hello missing True masked a ***, ***der day\n",
        "ScreenStackProbe: delay at once False\n",
        "ScreenStackProbe: delay later True\n",
        "ScreenStackProbe: camera near -7.0 far 0.5 multi-touch False\n",
        // Loads that need no bundle arrive inside the call.
        "ScreenStackProbe: main opened at once True\n",
        "ScreenStackProbe: main again same True depth 1\n",
        "ScreenStackProbe: detail Detail depth 2 main z 100000 detail z 0\n",
        "ScreenStackProbe: back to Main depth 1 main z 0 detail gone True\n",
        "ScreenStackProbe: back from the last none depth 1\n",
        "ScreenStackProbe: missing screen called back with none True depth 1\n",
        "ScreenStackProbe: missing popup called back with none True queue 0\n",
        "ScreenStackProbe: popups -700 100000 queue 2 background True\n",
        "ScreenStackProbe: close from outside queue 2\n",
        "ScreenStackProbe: after close True second -800 queue 1\n",
        "ScreenStackProbe: toasts -600 True False\n",
        "ScreenStackProbe: toast done True next active True queue 1\n",
        "ScreenStackProbe: transition True blocker -1100\n",
        "ScreenStackProbe: transition ended True blocker gone True\n",
        "ScreenStackProbe: left mid-transition True ended True blocker gone True depth 1\n",
        "ScreenStackProbe: input blocker -1295\n",
        "ScreenStackProbe: input blocker gone True\n",
        "ScreenStackProbe: notice -1000 second True blocker True\n",
        "ScreenStackProbe: busy open True back True\n",
        "ScreenStackProbe: after scene change depth 1 top Main\n",
        "ScreenStackProbe: texture set True\n",
        "ScreenStackProbe: text asset clears True\n",
        "missing icon: Textures/NoSuchIcon",
        // The item detail panels' pictures: a later load wins; a picture that
        // shows nothing names the card by "key" and the gear by "rune_key".
        // The calendar's card entry is shown and logs only a load of nothing,
        // under the same text as the reward dialog's warning above.
        "ScreenStackProbe: item panels card shown True then False card line True gear line True lines 3\n",
        "ScreenStackProbe: record entry shown True line for a text asset False line for nothing True\n",
        // The reward table entry's picture, one callback for its card and its
        // item load: a texture shows quietly; either kind's missing picture is
        // the pictures' shared console line naming the entry by its
        // identifier, as the goods entry's names its card.
        "ScreenStackProbe: reward table picture shown True silent True then False card line True item line True goods line True\n",
        // Each record view's picture: shown, then cleared by a load of no texture.
        "ScreenStackProbe: record views album True True; achievement True True; shop entry True True;\n",
        "ScreenStackProbe: placeholder rows 3 at depth 3\n",
        "ScreenStackProbe: flash Flash z -12 scale 114\n",
        "ScreenStackProbe: flash of a texture False copies 0\n",
        "ScreenStackProbe: real-time loop at time scale 0 ran True stepped True game time still True\n",
        // The debug console's effect button places its effect under the UI camera.
        "ScreenStackProbe: test effect under camera True at (0, 0, 0)\n",
        // A rich-text label scrolled to its end at the end of its rebuild's frame.
        "ScreenStackProbe: rich label reset to (0, 1)\n",
        "ScreenStackProbe: done\n",
    };
    for (const std::string& line : lines)
        EXPECT_NE(std::string::npos, output.find(line)) << line << output;
    // A screen or popup with no prefab is named in the engine log, not only
    // in the debug console, which a build may show nowhere: a button whose
    // screen is missing leaves a line behind.
    for (const char* line : {"ScreenStack: no screen prefab Nope\n", "ScreenStack: no popup prefab NopePopup\n"})
        EXPECT_NE(std::string::npos, output.find(line)) << line << output;

    // A second run on the same home keeps the volumes the first one set.
    std::string again;
    EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + home, "-frames 200", &again)) << again;
    EXPECT_NE(std::string::npos, again.find("ScreenStackProbe: kept volumes 0.25 0.50\n")) << again;
}

TEST(PlayerServices, TheBackKeyClosesThePopupThenTheTopScreenThenAsksToLeave)
{
    std::string error;
    const std::string bundle =
        MakeServicesBundle("BackKeyProbe", ServicesAssets() + ServicesPrefab(7026, "ExitPopup"),
                           std::string(kServicesResources) + ", [\"screens/common/exitpopup\", ref \"sharedassets0.assets\" 7026]",
                           &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string input = bundle + "/input.txt";
    WriteTextFile(input, "20 key escape down\n21 key escape up\n"
                         "30 key escape down\n31 key escape up\n"
                         "40 key escape down\n41 key escape up\n"
                         "60 key escape down\n61 key escape up\n"
                         "75 key escape down\n76 key escape up\n"
                         "85 key escape down\n86 key escape up\n"
                         "100 key escape down\n101 key escape up\n"
                         "110 key escape down\n111 key escape up\n");
    std::string output;
    EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home",
                           "-frames 160 -input " + input, &output))
        << output;
    const std::vector<std::string> lines = {
        "BackKeyProbe: ready depth 2 popups 1\n",
        // The shown popup goes first, its choice callback told 0.
        "BackKeyProbe: popup back: popups 0 choice 0 depth 2\n",
        "BackKeyProbe: screen back: depth 1 top Main\n",
        // On the first screen the exit question opens above everything.
        "BackKeyProbe: exit popup -1300 asks Leave the game? depth 1\n",
        "BackKeyProbe: exit answered: exit none\n",
        // A guided sequence keeps the screen: the key asks to leave.
        "BackKeyProbe: guided press: depth 2 exit open\n",
        // A fight is paused while the question is up and goes on after a no:
        // the key pressed again while the question is up.
        "BackKeyProbe: fight press: depth 2 exit open paused True holds 1\n",
        "BackKeyProbe: fight answered: exit none paused False holds 0\n",
        // On the login road the key waits for an account form.
        "BackKeyProbe: login road press: depth 2 exit none\n",
        "BackKeyProbe: account form press: depth 1\n",
    };
    EXPECT_TRUE(ServicesInOrder(output, lines));
}

TEST(PlayerServices, TheDebugConsoleKeepsItsLinesAndRunsTypedCommands)
{
    std::string error;
    const std::string bundle = MakeServicesBundle("ConsoleProbe", "", "", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home", "-frames 100", &output))
        << output;
    // Lines carry a time stamp ("hh:mm:ss: "), which the probe cuts off.
    const std::vector<std::string> lines = {
        "ConsoleProbe: named LogWindow found True\n",
        "ConsoleProbe: lost True order True timed colour True\n",
        // The echo follows the command, so after clear only the echo is left.
        "ConsoleProbe: after clear : [80ff80]command > clear[-]| entry ''\n",
        // A missing number, a negative one and one past the build's levels
        // are refused; an unknown word is echoed plainly.
        "> level|", "! missing level argument|", "> level -1|", "! level not found|", "bogus word|",
        "ConsoleProbe: blanks keep '   '\n",
        "ConsoleProbe: kept 100 first line 50 last line 149\n",
    };
    for (const std::string& line : lines)
        EXPECT_NE(std::string::npos, output.find(line)) << line << output;
    const size_t notFound = output.find("! level not found|");
    ASSERT_NE(std::string::npos, notFound);
    EXPECT_NE(std::string::npos, output.find("! level not found|", notFound + 1)) << "the level count is refused too\n"
                                                                                << output;
}

TEST(PlayerServices, PlatformCallsEndInOneResultAndTheAccountStaysInItsOwnFile)
{
    std::string error;
    const std::string bundle = MakeServicesBundle("PlatformProbe", "", "", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    ServicesGameServer game(R"({"answers": {"AccountLogin": {"code": 0, "msg": "refused", "errno": 3}}})");
    ASSERT_TRUE(game.started) << game.log;
    ServicesGameServer payment(R"({"answers": {
        "accountLogin": {"code": "0", "data": {"account_id": "u1", "account_uid": "au1", "account_name": "user1",
                                                "session_key": "tok-secret", "account_sign": "sig-secret",
                                                "server": "https://127.0.0.1:9"}},
        "guestInfo": {"fault": "badjson"}}})",
                               "payment");
    ASSERT_TRUE(payment.started) << payment.log;
    // One deployment file naming both peers.
    const std::string deployment = bundle + "/deployment.json";
    PlatformJson joined;
    ASSERT_TRUE(JoinDeployments(game.state + "/deployment.json", payment.state + "/deployment.json", &joined));
    WriteTextFile(deployment, joined.Write());
    const std::string home = bundle + "/home";
    std::string output;
    EXPECT_EQ(0, ServicesRun(bundle, deployment, "", &output)) << output;
    const std::vector<std::string> lines = {
        "PlatformProbe: identity True service True\n",
        "PlatformProbe: device fixed False platform True asked fixed True\n",
        // An old preferences record moves to the file only when the file is
        // written; until then it stays where it was and is still used.
        "PlatformProbe: unwritable move kept True account u5\n", "PlatformProbe: move kept False account u5 stored u5\n",
        "PlatformProbe: account id is the device's True\n", "PlatformProbe: call 1 code 0\n",
        // The account's server is on the allow-list and becomes the game's;
        // the stored account's id is the player's account id.
        "PlatformProbe: account u1 server follows True account id u1\n",
        "PlatformProbe: call 2 code 0\n", "PlatformProbe: call 3 code 0\n", "PlatformProbe: call 4 code 0\n",
        "PlatformProbe: call 5 code 0\n", "PlatformProbe: call 6 code 0\n", "PlatformProbe: call 7 code 0\n",
        "PlatformProbe: call 8 code 0\n",
        // An unreadable answer, a refused game log-in, an unreachable service.
        "PlatformProbe: call 9 code -2 (", "PlatformProbe: call 10 code 0\n",
        // A server-given address must be https, on the allow-list and without
        // a user part before the game's requests follow it.
        "PlatformProbe: plain server follows False\n", "PlatformProbe: user-part server follows False\n",
        "PlatformProbe: other host server follows False\n", "PlatformProbe: allowed server follows True\n",
        "PlatformProbe: log-in flow code -5 (",
        "PlatformProbe: unreachable code -1 (", "PlatformProbe: stored u1 file True\n",
    };
    for (const std::string& line : lines)
        EXPECT_NE(std::string::npos, output.find(line)) << line << output;
    // The peer's deployment names it by IP address, which the platform
    // library's TLS cannot verify: the front says so at set-up.
    EXPECT_NE(std::string::npos, output.find("PlatformFront: the platform address names the IP address 127.0.0.1, but the "
                                             "platform library verifies certificates against host names only"))
        << output;
    // Login fields and the account record never reach the log.
    for (const char* secret : {"pw-secret-9", "pw-secret-10", "tok-secret", "sig-secret"})
        EXPECT_EQ(std::string::npos, output.find(secret)) << secret;

    // The peer saw the calls' bodies (it records their members sorted, the
    // password as a mark: its record holds no secret either).
    const std::string calls = ReadText(payment.state + "/requests.jsonl");
    EXPECT_NE(std::string::npos, calls.find("\"members\": [\"callPara\", \"serviceName\"]")) << calls;
    EXPECT_EQ(std::string::npos, calls.find("pw-secret-9")) << calls;
    EXPECT_NE(std::string::npos, calls.find("\"lang\": \"en\", \"locale\": \"en\", \"password\": \"(secret)\", "
                                            "\"region\": \"en\", \"user\": \"user1\"}, \"path\": \"/dralm/httpService.do\", "
                                            "\"seq\": 1, \"service\": \"accountLogin\""))
        << calls;
    EXPECT_NE(std::string::npos, calls.find("\"service\": \"orderReport\"")) << calls;

    // The account lives in a file of its own, readable by its owner only,
    // and nowhere in the preferences.
    const std::string found = bundle + "/account-path.txt";
    ASSERT_EQ(0, std::system(("find " + home + " -name account.json > " + found).c_str()));
    const std::vector<std::string> files = ServicesLines(ReadText(found));
    ASSERT_EQ(1u, files.size()) << ReadText(found);
    ASSERT_EQ(0, std::system(("stat -c %a '" + files[0] + "' > " + found).c_str()));
    EXPECT_EQ("600\n", ReadText(found));
    EXPECT_NE(std::string::npos, ReadText(files[0]).find("\"account_uid\"")) << ReadText(files[0]);
    ASSERT_EQ(0, std::system(("grep -rl tok-secret " + home + " > " + found + "; true").c_str()));
    EXPECT_EQ(files[0] + "\n", ReadText(found)) << "the account's token is only in its own file";
}

TEST(PlayerServices, TheRequestTestPanelsButtonSendsItsRequest)
{
    std::string error;
    const std::string bundle = MakeServicesBundle("RequestPanelProbe", "", "", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    ServicesGameServer peer(R"({"answers": {}})");
    ASSERT_TRUE(peer.started) << peer.log;
    std::string output;
    EXPECT_EQ(0, ServicesRun(bundle, peer.state + "/deployment.json", ServicesTapFirstButton(bundle), &output)) << output;
    EXPECT_NE(std::string::npos, output.find("RequestPanelProbe: done\n")) << output;
    const std::vector<std::string> records = ServicesLines(ReadText(peer.state + "/requests.jsonl"));
    ASSERT_EQ(1u, records.size()) << ReadText(peer.state + "/requests.jsonl") << output;
    EXPECT_NE(std::string::npos, records[0].find("\"name\": \"DebugRequest\"")) << records[0];
    EXPECT_NE(std::string::npos, records[0].find("\"form\": [[\"debugcase\", \"one1\"]]")) << records[0];
    EXPECT_NE(std::string::npos, output.find("request /api/debug/request/01 #")) << output;
}

TEST(PlayerServices, TheAssetLoaderUsesItsIndexAndFallsBackFromABrokenBundle)
{
    // The index bundle holds the index text; "entries" holds the entry
    // prefab; "broken" is served as bytes that are no bundle.
    const std::string index = "{\\\"bundles\\\": [[\\\"entries\\\", 1], [\\\"broken\\\", 1], [\\\"../up\\\", 1]], "
                              "\\\"assets\\\": [[\\\"assets/Screens/Entry\\\", \\\"KorvaEngine.GameObject\\\", \\\"entries\\\"], "
                              "[\\\"assets/Screens/Main\\\", \\\"KorvaEngine.GameObject\\\", \\\"broken\\\"]]}";
    const std::string tail =
        "\nfile CAB-index\nobject 1 AssetBundle\n  m_Name = \"index\"\n  m_PreloadTable = [ref 2]\n"
        "  m_Container = [[\"index\", [0, 1, ref 2]]]\n  m_MainAsset = [0, 1, ref 2]\n  m_RuntimeCompatibility = 1\n"
        "object 2 TextAsset\n  m_Name = \"index\"\n  m_Script = \"" + index + "\"\n"
        "bundle index.pack lzma 3 CAB-index\n" + ServicesEntryBundle("entries.web lzma");
    std::string error;
    const std::string bundle = MakeServicesBundle("LoaderProbe", ServicesAssets(), kServicesResources, &error, tail);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string indexFile = ReadText(bundle + "/Data/index.pack"), entries = ReadText(bundle + "/Data/entries.web");
    ASSERT_FALSE(indexFile.empty());
    ASSERT_FALSE(entries.empty());

    std::string output;
    {
        LoopbackHttp::Server server;
        server.Route("/bundles/index_ios.bundle",
                     [&](const LoopbackHttp::Request&, LoopbackHttp::Response& r) { r.Send(200, indexFile); });
        server.Route("/bundles/ios/entries_v1.bundle",
                     [&](const LoopbackHttp::Request&, LoopbackHttp::Response& r) { r.Send(200, entries); });
        server.Route("/bundles/ios/broken_v1.bundle",
                     [&](const LoopbackHttp::Request&, LoopbackHttp::Response& r) { r.Send(200, "no bundle at all"); });
        const std::string deployment = bundle + "/deployment.json";
        WriteTextFile(deployment, "{\"bundle_address\": \"" + server.Url("/") + "\", \"allowed_hosts\": [\"127.0.0.1\"]}");
        EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" +
                                   deployment,
                               "-frames 100000", &output))
            << output;
        size_t entryFetches = 0;
        for (const LoopbackHttp::Request& request : server.Received())
            entryFetches += request.path == "/bundles/ios/entries_v1.bundle";
        EXPECT_EQ(1u, entryFetches) << "two loads of one bundle share one download";
    }
    const std::vector<std::string> lines = {
        // The entry naming a path outside the cache is refused.
        "AssetLoader: bundle entry 2 of the index is refused",
        "LoaderProbe: index state 2 bundles 2 assets 2\n",
        "LoaderProbe: outside the index at once Toast\n",
        "AssetLoader: bundle broken cannot be loaded (",
        "LoaderProbe: newest only 1 Entry from bundle True\n",
        "LoaderProbe: broken bundle gives Main\n",
    };
    for (const std::string& line : lines)
        EXPECT_NE(std::string::npos, output.find(line)) << line << output;
}

TEST(PlayerServices, ATapOpensASampleScreenThatShowsItsPanelOnceItsDataArrived)
{
    std::string error;
    const std::string bundle = MakeServicesBundle("TapProbe", ServicesAssets(), kServicesResources, &error);
    ASSERT_FALSE(bundle.empty()) << error;
    ServicesGameServer peer(R"({"answers": {"Page": {"code": 1, "data": [{"name": "a"}, {"name": "b"}]}}})");
    ASSERT_TRUE(peer.started) << peer.log;
    std::string output;
    EXPECT_EQ(0, ServicesRun(bundle, peer.state + "/deployment.json", ServicesTapFirstButton(bundle), &output)) << output;
    EXPECT_NE(std::string::npos, output.find("TapProbe: screen open Main\n")) << output;
    EXPECT_NE(std::string::npos, output.find("TapProbe: data 2\n")) << output;
    EXPECT_NE(std::string::npos, output.find("TapProbe: done True\n")) << output;
    EXPECT_TRUE(ServicesMiddleIsRed(bundle + "/home/Documents/screen.png")) << output;
    EXPECT_NE(std::string::npos, ReadText(peer.state + "/requests.jsonl").find("\"name\": \"Page\"")) << output;
}

namespace
{
// One player answer of the session test: the members the session reads.
std::string SessionPlayer(int level, int gold, int gain1, int gain2, int gain3)
{
    return "{\"data\": {\"id\": \"1001\", \"name\": \"ann\", \"level\": " + std::to_string(level) + ", \"gold\": " +
           std::to_string(gold) + ", \"gain1\": " + std::to_string(gain1) + ", \"gain2\": " + std::to_string(gain2) +
           ", \"gain3\": " + std::to_string(gain3) + ", \"reset_mark\": 4}}";
}

std::string SessionSlot(const std::string& name, int last)
{
    return "{\"name\": \"" + name + "\", \"type\": 1, \"v2\": 2, \"v3\": 3, \"v4\": 4, \"v5\": 5, \"v6\": " + std::to_string(last) + "}";
}

// The peer's records of one path, in order.
std::vector<std::string> SessionRecords(const std::string& state, const std::string& name)
{
    std::vector<std::string> found;
    for (const std::string& r : ServicesLines(ReadText(state + "/requests.jsonl")))
        if (r.find("\"name\": \"" + name + "\"") != std::string::npos)
            found.push_back(r);
    return found;
}

// Pixels of a band (GUI coordinates, y from the top) that are near white.
int SessionLitPixels(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, unsigned x0, unsigned x1, unsigned y0,
                     unsigned y1)
{
    int lit = 0;
    for (unsigned x = x0; x < x1 && x < width; ++x)
        for (unsigned y = y0; y < y1 && y < height; ++y)
        {
            const uint8_t* p = PixelAt(rgba, width, height, x, height - 1 - y);
            lit += (p[0] > 200 && p[1] > 200 && p[2] > 200) ? 1 : 0;
        }
    return lit;
}
} // namespace

// The player session and the record store against the game-server peer: the
// game log-in, the player's load, a level change, a log-out that closes the
// session and a second log-in that opens it again, the board's four requests
// with the forms the peer sees, the finish-now paid by the answer's amount,
// refused answers that store nothing, per-player preferences, broadcasts that
// reach the open screen and not the closed one, and a screen that shows the
// player's name and currency.
TEST(PlayerServices, TheSessionLoadsThePlayerAtThePeerAndTheBoardActsThere)
{
    std::string error;
    const std::string bundle = MakeServicesBundle("SessionProbe", ServicesAssets() + ServicesPrefab(7090, "FinishNow"),
                                                  std::string(kServicesResources) +
                                                      ", [\"screens/common/finishnow\", ref \"sharedassets0.assets\" 7090]",
                                                  &error);
    ASSERT_FALSE(bundle.empty()) << error;
    ServicesGameServer peer("{\"answers\": {\"AccountLogin\": {\"data\": {\"id\": \"1001\"}}, \"Player\": [" +
                            SessionPlayer(1, 500, 0, 0, 0) + ", " + SessionPlayer(1, 500, 10, 20, 3) + ", " +
                            SessionPlayer(8, 500, 15, 22, 4) + ", " + SessionPlayer(8, 500, 15, 22, 4) + ", " +
                            SessionPlayer(8, 480, 15, 22, 4) + ", " + SessionPlayer(8, 480, 15, 22, 4) + ", " +
                            "{\"data\": {\"id\": \"1001\", \"name\": \"eve\", \"gold\": 1}}], " +
                            "\"RecordRefresh\": {\"data\": {\"board_no\": 77, \"b01\": 5, \"slots\": [" + SessionSlot("a", 6) + ", " +
                            SessionSlot("b", 7) + ", " + SessionSlot("c", 8) + ", {\"name\": \"d\"}]}}, " +
                            "\"RecordSubmit\": {\"data\": {}}, \"RecordClaim\": {\"data\": {\"gold\": \"30\"}}, "
                            "\"RecordBuy\": {\"data\": {}}, \"FinishNow1\": {\"data\": {\"gold\": \"7\"}}, "
                            "\"FinishNow2\": {\"data\": {\"gold\": \"20\"}}, "
                            "\"Cards\": {\"data\": {\"owned_cards\": [{\"card_id\": \"c1\", \"template_id\": \"1\", \"level\": 0}, "
                            "{\"card_id\": \"c1\", \"template_id\": \"2\", \"level\": 0}]}}, "
                            "\"Peers\": {\"hostile\": \"huge_array\", \"member\": \"peers\", \"size\": 250000}, "
                            "\"Page\": {\"data\": [1, 2]}, \"Items\": {\"data\": {\"owned_items\": [{\"item_id\": \"i1\", \"template_id\": \"10\", \"level\": 1, "
                            "\"value2\": 0}]}}}}");
    ASSERT_TRUE(peer.started) << peer.log;

    std::string output;
    EXPECT_EQ(0, ServicesRun(bundle, peer.state + "/deployment.json", "", &output)) << output;
    ASSERT_NE(std::string::npos, output.find("SessionProbe: done\n")) << output;
    const std::string shot = bundle + "/home/Documents/session.png";

    const std::vector<std::string> lines = {
        "SessionProbe: screens attached True\n",
        "SessionProbe: log-in closed False\n",
        "SessionProbe: day change after none\n",
        "SessionProbe: loaded name ann level 1 currency 500 first level 1 detail heard 1\n",
        "SessionProbe: last seen kept True reset mark 4\n",
        "SessionProbe: day check same False other mark True other day True\n",
        // A level change (to 8, which reports an ad event) queues its notice at depth -1200.
        "SessionProbe: notice text level up 5 / 2 / 1\n",
        "SessionProbe: notice queued at -1200\n",
        "SessionProbe: guide step run\n",
        "SessionProbe: day change after 1001\n",
        "SessionProbe: level change name ann level 8 currency 500 level mark 1 main heard 2 detail closed True\n",
        "SessionProbe: after log-out none broadcast False\n",
        "SessionProbe: second log-in closed False\n",
        "SessionProbe: reloaded name ann level 8 currency 480\n",
        "SessionProbe: refresh True after reset stopped True again True tick True\n",
        "SessionProbe: player flag before False\n",
        "SessionProbe: player flag after True key a7.1001.flag\n",
        "SessionProbe: battle flag set True cleared False\n",
        "SessionProbe: board 77 slot 0 a 6 slot 3 none value 1 5\n",
        "SessionProbe: submitted 2 boards 2\n",
        "SessionProbe: claim took 30\n",
        "SessionProbe: bought True currency 350\n",
        "SessionProbe: finish-now took 7 paid answers 1\n",
        "SessionProbe: finish-now overlay FinishNow finishnow.cost cost none confirms False\n",
        "SessionProbe: finish-now overlay FinishNow finishnow.cost cost 20 confirms True\n",
        "SessionProbe: finish-now overlay took 20\n",
        "SessionProbe: cards none peers none items 1\n",
        "SessionProbe: bad player answer kept name ann level 8 currency 323\n",
        "SessionProbe: cached 1\n",
        "SessionProbe: page True\n",
        "SessionProbe: identity popup identity.leader [Leader of Red Fox] | button.ok.txt\n",
        "SessionProbe: done\n",
    };
    EXPECT_TRUE(ServicesInOrder(output, lines));
    EXPECT_NE(std::string::npos, output.find("PlayerSession: the card answer is refused (the card id c1 occurs twice in the answer)"))
        << output;
    EXPECT_NE(std::string::npos, output.find("PlayerSession: the player answer is refused (the record has no member level)"))
        << output;
    EXPECT_NE(std::string::npos, output.find("SessionProbe: changed heard ")) << output;
    EXPECT_EQ(std::string::npos, output.find("SessionProbe: changed heard 0\n")) << output;

    // The peer saw the forms: the board's refresh kind, the submit's four
    // numbers, the buy's mode and id, and one finish-now (choice 0 sends
    // nothing) asking the cost of 601 seconds.
    const std::vector<std::string> refreshes = SessionRecords(peer.state, "RecordRefresh");
    ASSERT_EQ(2u, refreshes.size()) << ReadText(peer.state + "/requests.jsonl");
    EXPECT_NE(std::string::npos, refreshes[0].find("\"form\": [[\"type\", \"2\"]]")) << refreshes[0];
    const std::vector<std::string> submits = SessionRecords(peer.state, "RecordSubmit");
    ASSERT_EQ(1u, submits.size());
    EXPECT_NE(std::string::npos, submits[0].find("[[\"board_no\", \"77\"], [\"board_target\", \"5\"], [\"board_position\", \"2\"], "
                                                 "[\"board_confirm\", \"1\"]]"))
        << submits[0];
    const std::vector<std::string> buys = SessionRecords(peer.state, "RecordBuy");
    ASSERT_EQ(1u, buys.size());
    EXPECT_NE(std::string::npos, buys[0].find("[[\"buy_mode\", \"1\"], [\"buy_id\", \"7\"]]")) << buys[0];
    EXPECT_EQ(1u, SessionRecords(peer.state, "RecordClaim").size());
    const std::vector<std::string> finishes = SessionRecords(peer.state, "FinishNow1");
    ASSERT_EQ(1u, finishes.size());
    EXPECT_NE(std::string::npos, finishes[0].find("[[\"gold\", \"10\"]]")) << finishes[0];
    const std::vector<std::string> finishes2 = SessionRecords(peer.state, "FinishNow2");
    ASSERT_EQ(1u, finishes2.size());
    EXPECT_NE(std::string::npos, finishes2[0].find("[[\"gold\", \"20\"]]")) << finishes2[0];
    EXPECT_EQ(2u, SessionRecords(peer.state, "AccountLogin").size());
    // Page 3 of 10 asks from 20; a cursor at page 0 asks nothing.
    const std::vector<std::string> pages = SessionRecords(peer.state, "Page");
    ASSERT_EQ(1u, pages.size());
    EXPECT_NE(std::string::npos, pages[0].find("[[\"start\", \"20\"], [\"count\", \"10\"]]")) << pages[0];

    // The open screen shows the name and a bar as wide as the currency (323).
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(shot, rgba, width, height)) << output;
    const uint8_t* inBar = PixelAt(rgba, width, height, 313, height - 1 - 220);
    const uint8_t* pastBar = PixelAt(rgba, width, height, 333, height - 1 - 220);
    EXPECT_TRUE(inBar[1] > 200 && inBar[0] < 60 && inBar[2] < 60) << int(inBar[0]) << " " << int(inBar[1]) << " " << int(inBar[2]);
    EXPECT_FALSE(pastBar[1] > 200 && pastBar[0] < 60 && pastBar[2] < 60) << "the bar ends at the currency";
    EXPECT_GT(SessionLitPixels(rgba, width, height, 20, 200, 100, 140), 40) << "the name and currency label";
}

TEST(PlayerServices, ThePlatformFrontLoadsChannelsAndProductsAndShowsAFailedPaymentsNotice)
{
    std::string error;
    const std::string bundle = MakeServicesBundle(
        "PlatformFrontProbe", ServicesPrefabText(7030, "message") + ServicesRedPanel(7031, 7060),
        "[\"screens/message\", ref \"sharedassets0.assets\" 7030]", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    ServicesGameServer peer(ReadText(std::string(KORVA_SOURCE_DIR) + "/Tests/Peers/scenarios/dralm_library.json"),
                            "payment");
    ASSERT_TRUE(peer.started) << peer.log;
    // The platform library's TLS (the runtime's) matches DNS names only: the
    // peer is named "localhost". Its trust store, in a home of the run's own,
    // holds the peers' test CA.
    std::string deployment = ReadText(peer.state + "/deployment.json");
    ReplaceAll(deployment, "\"https://127.0.0.1:", "\"https://localhost:");
    WriteTextFile(bundle + "/deployment.json", deployment);
    const std::string monoHome = bundle + "/mono-home";
    ASSERT_EQ(0, std::system(("HOME=" + monoHome + " XDG_CONFIG_HOME=" + monoHome + "/.config cert-sync --quiet --user " +
                              KORVA_PEERS_TLS_DIR + "/ca.pem > /dev/null 2>&1")
                                 .c_str()));
    WriteTextFile(bundle + "/store.txt", "product gem.10 0.99 Ten gems\npurchase failed the card was declined\n");

    std::string output;
    const int status = RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" +
                                     bundle + "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR +
                                     "/ca.pem HOME=" + monoHome + " XDG_CONFIG_HOME=" + monoHome +
                                     "/.config KORVA_STORE_SCRIPT=" + bundle + "/store.txt KORVA_STORE_KEY_FILE=" +
                                     peer.state + "/store.private.pem",
                                 "-frames 100000", &output);
    EXPECT_EQ(0, status) << output;
    ASSERT_NE(std::string::npos, output.find("PlatformFrontProbe: done\n")) << output;
    // At start the front configured the library once, with the deployment's
    // platform address and the default locale's language.
    for (const char* line : {"PlatformFrontProbe: configured True again same True service path True language en\n",
                             "PlatformFrontProbe: channels asked True\n",
                             "PlatformFrontProbe: channels code 0 on main count 2\n",
                             "PlatformFrontProbe: products code 0 on main ids gem.10,gem.60\n",
                             "PlatformFrontProbe: products again True on main\n",
                             "PlatformFrontProbe: catalogue 2 has gem.10 True group gems\n",
                             "PlatformFrontProbe: after a malformed message 2\n",
                             "PlatformFrontProbe: after a second message 1 first gone True group coins\n",
                             "PlatformFrontProbe: unknown channel asked True\n",
                             "PlatformFront: no loaded pay channel has the id ch99",
                             "PlatformFrontProbe: paid as user ann-77 role 1001 unknown channel silent\n",
                             "PlatformFrontProbe: panel opened False\n",
                             "PlatformFrontProbe: receiver got from native same True name 55\n",
                             "the receiver's action failed\n",
                             "PlatformFrontProbe: redirect handed on True\n",
                             "DralmLib: platform message of 52 characters\n",
                             "PlatformFrontProbe: purchase failed gem.10\n",
                             "PlatformFrontProbe: pay callback none\n"})
        EXPECT_NE(std::string::npos, output.find(line)) << line << output;
    // One purchase entry call with the nine purchase members, failed by the store.
    const std::string entryLine = "parameter is\xEF\xBC\x9A" "mode 0, 9 members\n";
    const size_t entry = output.find(entryLine);
    EXPECT_NE(std::string::npos, entry) << output;
    EXPECT_EQ(std::string::npos, output.find("parameter is", entry + entryLine.size())) << "one entry call\n" << output;
    EXPECT_NE(std::string::npos, output.find("pay error:: the card was declined")) << output;
    // The notice: no text for the result key, so the fallback key's, drawn.
    EXPECT_NE(std::string::npos, output.find("PlatformFront: result notice pay_result_store shown as ")) << output;
    EXPECT_NE(std::string::npos, output.find("PlatformFrontProbe: notice key is the fallback True")) << output;
    EXPECT_NE(std::string::npos, output.find("PlatformFrontProbe: notice shown True")) << output;
    EXPECT_TRUE(ServicesMiddleIsRed(bundle + "/home/Documents/notice.png")) << "the notice is drawn\n" << output;
    // The calls the library made, as the peer recorded them.
    std::vector<std::string> services;
    for (const std::string& record : ServicesLines(ReadText(peer.state + "/requests.jsonl")))
    {
        const size_t at = record.find("\"service\": \"");
        if (at != std::string::npos)
            services.push_back(record.substr(at + 12, record.find('"', at + 12) - at - 12));
    }
    EXPECT_EQ((std::vector<std::string>{"getPayChannel", "getPayChannelProduct"}), services) << output;
    // Of two web payments in one frame only the second page opened, with the
    // library's eight members in their order (the peer's "library" route).
    EXPECT_NE(std::string::npos, output.find("PlatformFrontProbe: web pay waiting 1\n")) << output;
    EXPECT_NE(std::string::npos, output.find("PlatformFrontProbe: web pay opened True\n")) << output;
    std::vector<std::string> pages;
    for (const std::string& record : ServicesLines(ReadText(peer.state + "/requests.jsonl")))
        if (record.find("\"route\": \"library\"") != std::string::npos)
            pages.push_back(record);
    ASSERT_EQ(1u, pages.size()) << ReadText(peer.state + "/requests.jsonl");
    EXPECT_NE(std::string::npos, pages[0].find("[\"productId\", \"gem.60\"]")) << pages[0];
    EXPECT_NE(std::string::npos, pages[0].find("[\"payment_channel\", \"paypalWeb1\"]")) << pages[0];
    EXPECT_EQ(std::string::npos, output.find("tok-4417")) << "a redirect's token is not logged\n" << output;
    // The deployment (by host name, with its account key) gives the front
    // nothing to complain about.
    EXPECT_EQ(std::string::npos, output.find("PlatformFront: the ")) << output;
    // The account key the front hands the library stays out of the log.
    const size_t key = deployment.find("\"account_key\": \"");
    ASSERT_NE(std::string::npos, key);
    EXPECT_EQ(std::string::npos, output.find(deployment.substr(key + 16, 32))) << "the account key is not logged";
}
