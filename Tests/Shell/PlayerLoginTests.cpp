// The login road in the running player, against the game-server peer: the
// loading screen refreshes the five data tables and asks for the asset base,
// ends in the failure dialog when a table fails or the mandatory assets do,
// and otherwise accepts the data version and goes on to the main scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// How far each channel of the middle pixel may lie from the colour it is checked for.
const int kLoginTolerance = 40;

// Whether the middle pixel of the PNG is near the colour.
bool LoginColourAt(const std::string& png, int r, int g, int b, std::string* seen)
{
    return PngPixelNear(png, 320, 480, r, g, b, kLoginTolerance, seen);
}

// The message popup's face over another screen: the band above its title
// (x 100 to 540, y 350 to 370 from the top, where the launch screen's typed
// name lies below) and the band between its title and its message (y 405 to
// 440) are the light face alone, none of the screen below's labels,
// entries or typed stars drawn through it.
::testing::AssertionResult LoginPopupFaceClear(const std::string& png)
{
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    if (!ReadPng(png, rgba, width, height))
        return ::testing::AssertionFailure() << "no capture " << png;
    const uint8_t* face = PixelAt(rgba, width, height, 110, height - 1 - 420);
    int others = 0;
    for (const std::array<int, 4>& r : {std::array<int, 4>{100, 405, 540, 440}, std::array<int, 4>{100, 350, 540, 370}})
        for (int y = r[1]; y < r[3]; ++y)
            for (int x = r[0]; x < r[2]; ++x)
            {
                const uint8_t* p = PixelAt(rgba, width, height, x, height - 1 - y);
                others += std::abs(p[0] - face[0]) > 8 || std::abs(p[1] - face[1]) > 8 || std::abs(p[2] - face[2]) > 8;
            }
    if (others > 0 || !(face[0] > 200 && face[1] > 200 && face[2] > 180))
        return ::testing::AssertionFailure() << png << ": face " << int(face[0]) << "," << int(face[1]) << "," << int(face[2])
                                             << ", " << others << " pixels of the screen below drawn through the popup";
    return ::testing::AssertionSuccess();
}

// The left channel of a run's 16-bit stereo WAV.
struct LoginSound
{
    std::vector<int16_t> left;
    unsigned rate = 0;
    double seconds() const { return rate ? double(left.size()) / rate : 0; }
    // The share of 20 ms windows between two times that are not quiet.
    double LoudShare(double from, double to) const
    {
        int loud = 0, all = 0;
        for (double t = from; t + 0.02 <= to; t += 0.02, ++all)
            loud += Rms(t, t + 0.02) > 2000;
        return all ? double(loud) / all : 0;
    }
    // The highest rate of rising zero crossings (per second) of a 20 ms
    // window between two times: the pitch of the highest loud tone there.
    double HighestTone(double from, double to) const
    {
        double best = 0;
        for (double t = from; t + 0.02 <= to; t += 0.01)
        {
            const size_t a = size_t(t * rate), b = std::min(left.size(), size_t((t + 0.02) * rate));
            int crossings = 0;
            for (size_t i = a + 1; i < b; ++i)
                crossings += left[i - 1] < 0 && left[i] >= 0;
            best = std::max(best, crossings / 0.02);
        }
        return best;
    }
    // The highest rate of rising zero crossings (per second) in one player
    // frame's sound (1/60 s) of the frames first..end.
    double HighestFrameTone(int first, int end) const
    {
        double best = 0;
        for (int frame = std::max(first, 0); frame < end; ++frame)
        {
            const size_t a = size_t(frame) * rate / 60, b = std::min(left.size(), size_t(frame + 1) * rate / 60);
            int crossings = 0;
            for (size_t i = a + 1; i < b; ++i)
                crossings += left[i - 1] < 0 && left[i] >= 0;
            best = std::max(best, crossings * 60.0);
        }
        return best;
    }
    double Rms(double from, double to) const
    {
        const size_t a = size_t(from * rate), b = std::min(left.size(), size_t(to * rate));
        double sum = 0;
        for (size_t i = a; i < b; ++i)
            sum += double(left[i]) * left[i];
        return b > a ? std::sqrt(sum / (b - a)) : 0;
    }
};

LoginSound LoginReadSound(const std::string& path)
{
    LoginSound sound;
    const std::string wav = ReadText(path);
    if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0)
        return sound;
    auto u16 = [&](size_t at) { return unsigned(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8); };
    if (u16(22) != 2 || u16(34) != 16)
        return sound;
    sound.rate = u16(24) | u16(26) << 16;
    for (size_t at = 44; at + 4 <= wav.size(); at += 4)
        sound.left.push_back(int16_t(u16(at)));
    return sound;
}

void LoginReplace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    text.replace(at, from.size(), to);
}

// The game-server peer with a scenario, started for one test and stopped
// with it; its records of each request are read from its state folder.
class LoginPeer
{
public:
    explicit LoginPeer(const std::string& scenario, const std::string& kind = "game_server", const std::string& content = "")
    {
        state = MakeTempFolder("korva-login-peer") + "/state";
        const std::string scenarioFile = state + ".scenario.json";
        WriteTextFile(scenarioFile, scenario);
        const std::string start = std::string(KORVA_PYTHON) + " " + std::string(KORVA_SOURCE_DIR) + "/Tools/Peers/peer_ctl.py start " + kind + " --state " +
                                  state + " --protocol " + KORVA_PROTOCOL_JSON + " --tls " + KORVA_PEERS_TLS_DIR +
                                  " --scenario " + scenarioFile + (content.empty() ? "" : " --content " + content) + " > " + state +
                                  ".log 2>&1";
        started = std::system(start.c_str()) == 0;
        if (!started)
            log = ReadText(state + ".log");
    }
    ~LoginPeer() { StopPeer(state); }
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

int LoginRun(const std::string& bundle, const std::string& deployment, std::string* output, const std::string& environment = "")
{
    return RunPlayer(environment + "KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" +
                         deployment + " KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                     "-frames 100000", output);
}

int LoginRun(const std::string& bundle, const LoginPeer& peer, std::string* output)
{
    return LoginRun(bundle, peer.state + "/deployment.json", output);
}

// One deployment file naming both peers (the first one's values first).
std::string LoginDeployment(const std::string& bundle, const LoginPeer& game, const LoginPeer& payment)
{
    const std::string deployment = bundle + "/deployment.json";
    PlatformJson joined;
    if (!JoinDeployments(game.state + "/deployment.json", payment.state + "/deployment.json", &joined))
        return "";
    joined.Set("scramble_key", PlatformJson::String("4bf000ff"));
    WriteTextFile(deployment, joined.Write());
    return deployment;
}

// The recorded requests of one route, one line each: the field names in the
// order the peer received them.
// The same of a peer's state folder.
std::string LoginFieldOrdersIn(const std::string& state, const std::string& name)
{
    std::string orders;
    for (const PlatformJson& record : ReadJsonLines(state + "/requests.jsonl"))
    {
        if (record.TextOf("name") != name)
            continue;
        std::string fields;
        if (const PlatformJson* form = record.Find("form"))
            for (const PlatformJson& pair : form->items)
                fields += (fields.empty() ? "" : ",") + (pair.items.empty() ? std::string() : pair.items[0].text);
        orders += fields + "\n";
    }
    return orders;
}

std::string LoginFieldOrders(const LoginPeer& peer, const std::string& name) { return LoginFieldOrdersIn(peer.state, name); }

// The item table fails once, then its rows are refused; the asset address is refused by the server,
// then names an allowed host where nothing answers, then a plain http one.
const char* kLoginLoadingScenario = R"({"answers": {
    "CardTable": {"code": 1, "data": {"rows": [{"key": "11", "name": "Ember", "grade": 5, "type": "1"}]}},
    "ItemTable": [{"code": 0, "msg": "refused"},
                  {"code": 1, "data": {"rows": [{"rune_name": "Flask", "grade": 5, "rune_type": "1"}]}},
                  {"code": 1, "data": {"rows": [{"rune_key": "31", "rune_name": "Flask", "grade": 5, "rune_type": "1"}]}}],
    "SkillTable": {"code": 1, "data": {"rows": [{"skill_key": "s1", "k04": 7}]}},
    "ProgressTable": {"code": 1, "data": [{"id": "g0", "position": 0,
        "steps": [{"step": "k1", "id": "g0", "position": 0, "step_type": 0}]}]},
    "GameParams": {"code": 1, "data": {"gp01": 60}},
    "AssetAddress": [{"code": 0, "msg": "no assets"},
                     {"code": 1, "data": {"asset_address": "https://127.0.0.1:9/"}},
                     {"code": 1, "data": {"asset_address": "http://127.0.0.1/assets/"}}]}})";
} // namespace

// The content kit's data with a login probe in its start scene (below).
std::string LoginKitProbeBundle(std::string* error, const std::string& probe);

// The kit's loading screen and message popup, made from their prefabs in the
// kit's title scene.
TEST(PlayerLogin, TheLoadingScreenFailsOnATableOrMandatoryAssetsAndOtherwiseGoesOnToTheMainScene)
{
    std::string error;
    const std::string bundle = LoginKitProbeBundle(&error, "LoadingProbe");
    ASSERT_FALSE(bundle.empty()) << error;
    LoginPeer peer(kLoginLoadingScenario);
    ASSERT_TRUE(peer.started) << peer.log;
    std::string output;
    EXPECT_EQ(0, LoginRun(bundle, peer, &output)) << output;
    ASSERT_NE(std::string::npos, output.find("LoadingProbe: done\n")) << output;
    EXPECT_TRUE(LinesInOrder(output, {
        // Ten points a second, never past 99.
        "LoadingProbe: advance 0.05 s from 0: 0.5, 1 s from 98.9: 99, 200 frames of 0.05 s: 99\n",
        "LoadingProbe: first tip Tip: ", " | from the table True | group shown",
        // Every table of the first run is loaded, in the screen's order.
        "LoadingScreen: table forms", "LoadingScreen: table cards", "LoadingScreen: table equipment",
        "LoadingScreen: table skills", "LoadingScreen: table parameters",
        "LoadingScreen: a table load failed with code 0",
        // The failed table keeps the count above zero while the other four succeed.
        "LoadingProbe: first finished True tables 3 pending 1 assets 3 ready False group shown True | percent at most 99 True "
        "label follows True | dialogs 1 | scene change False\n",
        // The message goes on the panel's message line, the title on its title.
        "LoadingProbe: restart callback set True kept True | message loading.failed.text title button.ok.txt\n",
        // Only the item table is loaded again, and its reader refuses the
        // answer's rows (a row without its key): a failure like a failed
        // answer. The allowed asset base fails its index, and the assets
        // are mandatory.
        "LoadingScreen: a table's answer is refused by its reader",
        "LoadingProbe: second finished True tables 3 pending 1 assets 3 ready False group shown True | percent at most 99 True "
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

// The platform registers a quick account; the game server logs it in as a
// new player, then as one with a role; the passport front's account check
// answers with a server list, then the kit front's stops the log-in.
const char* kLoginLaunchGame = R"({"answers": {
    "AccountLogin": [{"code": 1, "data": {"newplayer": 1, "extras": 1}}, {"code": 1, "data": {"newplayer": 0}},
                     {"code": 1, "data": {"newplayer": 0}}],
    "Player": {"code": 1, "data": {"name": "ann", "level": 3}},
    "PassportLogin": [{"code": 1, "data": {"stop": 0, "servers": [{"id": 1}, {"id": 2}],
                        "platform_account": {"account_uid": "p-1", "server_id": "7", "account_name": "ann", "session_key": "pass-session-secret"},
                        "login": {"login_id": "L1", "nickname": "Ann", "avatar": "3", "gender": "f", "login_count": 4}}},
                      {"code": 1, "data": {"stop": 1, "platform_account": {"account_uid": "k-1", "server_id": "7"},
                        "login": {"login_id": "K1", "login_count": 1}}}]}})";
const char* kLoginLaunchPayment = R"({"answers": {
    "guestLogin": {"code": "0", "data": {"account_id": "g-1", "account_name": "guest", "session_key": "guest-session-secret",
                                         "account_uid": "gu-1", "account_sign": "guest-sign-secret"}}}})";

// The game server of the launch roads on the kit: the kit's canned player
// answers (home's) with the log-ins' and the passport front's answers.
std::string LoginKitLaunchScenario();
// The content kit's data with a login probe in its start scene (below).
std::string LoginKitProbeBundle(std::string* error, const std::string& probe);

TEST(PlayerLogin, TheLaunchRoadsLogInAtThePeersWithTheFieldsInOrder)
{
    std::string error;
    const std::string bundle = LoginKitProbeBundle(&error, "LaunchProbe");
    ASSERT_FALSE(bundle.empty()) << error;
    LoginPeer game(LoginKitLaunchScenario());
    ASSERT_TRUE(game.started) << game.log;
    LoginPeer payment(kLoginLaunchPayment, "payment");
    ASSERT_TRUE(payment.started) << payment.log;
    const std::string deployment = LoginDeployment(bundle, game, payment);
    ASSERT_FALSE(deployment.empty());
    std::string output;
    EXPECT_EQ(0, LoginRun(bundle, deployment, &output, "LOGIN_PROBE_MODE=launch ")) << output;
    ASSERT_NE(std::string::npos, output.find("LaunchProbe: done\n")) << output;
    EXPECT_TRUE(LinesInOrder(output, {
        "LaunchProbe: mode 1 polls False watches False overlay False\n",
        "LaunchScreen: no automatic registration; the overlay goes",
        "LaunchProbe: mode 0 without registration overlay False\n",
        "LaunchScreen: a new player: role creation",
        // The account lives in its own file only.
        "LaunchProbe: registered: account file True in the preferences False | top role_create_panel overlay False\n",
        "LaunchProbe: role exists: top loading overlay False quit dialog False\n",
        "LaunchProbe: open in mode 1 with a role: overlay False\n",
        "LaunchScreen: the stored account has no id; it is deleted",
        "LaunchProbe: record without id: file False account False\n",
        // A different server identifier than stored: the content version restarts at 0.
        "LaunchProbe: platform mode: answered True servers 2 stop False | polls False watches False | panel z 0 | content version 0\n",
        "LaunchProbe: kit params a=1 t missing '' empty '' twice '' no mark ''\n",
        "SdkLoginReceiver: the kit text is refused: a key is given twice",
        "LaunchProbe: refused kit text values '' ''\n",
        "LaunchProbe: kit: current True answered True stop True account mode 3 | waiting False panel z -50\n",
        "LoginBridge: not on the allow-list, nothing loaded: System / System.Diagnostics.Process",
        "LaunchProbe: bridge other False allowed but absent False\n",
    }));
    // The quick registration reached the platform once; the game log-ins
    // carry their fields in order: the stored account's seven, then the
    // passport front's twelve. The kit's stop sends no game log-in.
    EXPECT_NE(std::string::npos, ReadText(payment.state + "/requests.jsonl").find("\"service\": \"guestLogin\""));
    EXPECT_EQ("device_id,account,session,game_id,uid,sign,extra\ndevice_id,account,session,game_id,uid,sign,extra\n"
              "account,login_type,nickname,avatar,gender,client_kind,login_id2,login_id3,login_id4,front,platform,login_count\n",
              LoginFieldOrders(game, "AccountLogin"));
    // The passport front's account log-in carries the stored account's
    // session after its four fixed fields; the kit front's its two values.
    EXPECT_EQ("login_type,client,source,platform,uid,session,sign\nlogin_type,kit_uid,kit_token\n", LoginFieldOrders(game, "PassportLogin"));
    // Tokens, kit texts and account answers never reach the log.
    for (const char* secret : {"guest-session-secret", "guest-sign-secret", "pass-session-secret", "kit-token-secret", "kit-user-1"})
        EXPECT_EQ(std::string::npos, output.find(secret)) << secret;
}

// The payment platform's value of `member` in every call of `service`, in order.
std::string LoginPlatformValues(const LoginPeer& peer, const std::string& service, const std::string& member)
{
    std::string values;
    for (const PlatformJson& record : ReadJsonLines(peer.state + "/requests.jsonl"))
    {
        if (record.TextOf("service") != service)
            continue;
        const PlatformJson* parameters = record.Find("parameters");
        if (parameters == nullptr)
            parameters = record.Find("callPara");
        const PlatformJson* value = parameters != nullptr ? parameters->Find(member) : nullptr;
        values += (value == nullptr ? "-" : value->kind == PlatformJson::kString ? value->text : value->Write()) + "\n";
    }
    return values;
}

std::string LoginPlatformServices(const LoginPeer& peer)
{
    std::string services;
    for (const PlatformJson& record : ReadJsonLines(peer.state + "/requests.jsonl"))
        services += (record.Find("service") != nullptr ? record.TextOf("service") : "-") + "\n";
    return services;
}

// A content folder for the game server: the verification picture's page and
// (when `withImage`) its picture, a small grey PNG.
std::string LoginPictureContent(bool withImage)
{
    const std::string folder = MakeTempFolder("korva-login-content");
    const std::string make = std::string(KORVA_PYTHON) + " -c \"import os,struct,sys,zlib\nd=os.path.join(sys.argv[1],'pictures')\nos.makedirs(d)\n"
                             "open(os.path.join(d,'verify.txt'),'w').write('page <key>code1.png</key> end')\n"
                             "def c(k,b): return struct.pack('>I',len(b))+k+b+struct.pack('>I',zlib.crc32(k+b)&0xffffffff)\n"
                             "png=b'\\x89PNG\\r\\n\\x1a\\n'+c(b'IHDR',struct.pack('>IIBBBBB',8,4,8,0,0,0,0))+c(b'IDAT',zlib.compress(b'\\x00\\x80'*0+(b'\\x00'+b'\\x80'*8)*4))+c(b'IEND',b'')\n"
                             "sys.argv[2]=='1' and open(os.path.join(d,'code1.png'),'wb').write(png)\" " +
                             folder + " " + (withImage ? "1" : "0");
    return std::system(make.c_str()) == 0 ? folder : "";
}

// The login screen's account has a role (home follows its information); the
// two registered accounts are new players (role creation follows).
const char* kLoginAccountsGame = R"({"answers": {
    "AccountLogin": [{"code": 1, "data": {"newplayer": 0}}, {"code": 1, "data": {"newplayer": 1}}],
    "Player": {"code": 1, "data": {"name": "ann", "level": 1}},
    "CodeEntry": {"code": 1, "data": {}},
    "ServerSelect": {"code": 1, "data": {}},
    "RoleCreate": {"code": 1, "data": {}}}})";
const char* kLoginAccountsPayment = R"({"answers": {
    "accountLogin": {"code": "0", "data": {"account_id": "a-1", "account_name": "ann", "session_key": "ann-session-secret",
                                           "account_uid": "au-1", "account_sign": "ann-sign-secret"}},
    "registerOptions": [{"code": "0", "data": {"picture_mode": "required", "default_server": "srv-0046",
                          "server_list": "[{\"key\": \"srv-0046\", \"name\": \"A\"}, {\"key\": \"srv-0047\", \"name\": \"B\"}]"}},
                        {"code": "0", "data": {"default_server": "srv-0046",
                          "server_list": "[{\"key\": \"srv-0046\", \"name\": \"A\"}, {\"key\": \"srv-0047\", \"name\": \"B\"}]"}}],
    "codeCheck": {"code": "0", "data": {}},
    "accountCheck": {"code": "1", "data": {}},
    "accountRegister": {"code": "0", "data": {"account_id": "n-1", "account_name": "newbie", "session_key": "new-session-secret",
                                              "account_uid": "nu-1", "account_sign": "new-sign-secret"}},
    "accountBind": [{"code": "0", "data": {}}, {"code": "7", "data": {}}, {"fault": "badjson"}]}})";

TEST(PlayerLogin, TheAccountScreensLogInRegisterBindAndKeepTheirChoicesAcrossARestart)
{
    std::string error;
    const std::string bundle = LoginKitProbeBundle(&error, "AccountsProbe");
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string content = LoginPictureContent(true);
    ASSERT_FALSE(content.empty());
    LoginPeer game(kLoginAccountsGame, "game_server", content);
    ASSERT_TRUE(game.started) << game.log;
    LoginPeer payment(kLoginAccountsPayment, "payment");
    ASSERT_TRUE(payment.started) << payment.log;
    const std::string deployment = LoginDeployment(bundle, game, payment);
    ASSERT_FALSE(deployment.empty());
    std::string output;
    EXPECT_EQ(0, LoginRun(bundle, deployment, &output, "LOGIN_PROBE_MODE=accounts ")) << output;
    ASSERT_NE(std::string::npos, output.find("AccountsProbe: done\n")) << output;
    EXPECT_TRUE(LinesInOrder(output, {
        "AccountsProbe: nothing saved: box False\n",
        "AccountsProbe: logged in: top loading saved True in the preferences False\n",
        "RegistrationScreen: picture shown",
        "AccountsProbe: registration 0: picture required True shown True holder True key code1.png | servers 2 selected srv-0046\n",
        "RegistrationScreen: step picture code", "RegistrationScreen: step account name", "RegistrationScreen: step registration",
        "RegistrationScreen: step game log-in",
        // Nine characters and more: the prefix names the server and is dropped from the stored code.
        "AccountsProbe: registration 0 done: top role_create_panel invitation friend1\n",
        "AccountsProbe: registration 1: picture required False shown False holder False key  | servers 2 selected srv-0046\n",
        "AccountsProbe: registration 1 done: top role_create_panel invitation \n",
        "AccountsProbe: binding: answer 0 reported 1 panel kept False | answer 1 reported 1 panel kept True | "
        "answer 2 reported 1 panel kept True | code -5 reported 1 popups 0 | refusals account.password.short account.repeat.differs\n",
        "AccountsProbe: code panel: input cleared True\n",
        "AccountsProbe: server row: unknown state keeps its colour True | fifth grey True\n",
        // The row the probe made stands under the UI camera, drawn at the
        // root's scale as the stack's screens are.
        "AccountsProbe: server picked: label Loopback 2 chosen s-2 | batches True off the root's scale 0\n",
        "AccountsProbe: role created done\n",
    }));
    // The account service's steps in order: without a picture code the
    // code check is skipped.
    EXPECT_EQ("accountLogin\nregisterOptions\ncodeCheck\naccountCheck\naccountRegister\nregisterOptions\naccountCheck\naccountRegister\n"
              "accountBind\naccountBind\naccountBind\n",
              LoginPlatformServices(payment));
    EXPECT_EQ("srv-0047\nsrv-0046\n", LoginPlatformValues(payment, "accountRegister", "serverCode"));
    EXPECT_EQ("code1.png\n", LoginPlatformValues(payment, "codeCheck", "codeKey"));
    // One ten-character code reached the game server; the refused role
    // names did not; the server pick went with its fields in order.
    EXPECT_EQ("code\n", LoginFieldOrders(game, "CodeEntry"));
    EXPECT_EQ("roleName,role_extra,sex\n", LoginFieldOrders(game, "RoleCreate"));
    EXPECT_NE(std::string::npos, game.Requests().find("[\"roleName\", \"Aren\"], [\"role_extra\", \"000000\"], [\"sex\", \"0\"]"))
        << game.Requests();
    EXPECT_EQ("from,srvid,extra_a\n", LoginFieldOrders(game, "ServerSelect"));
    EXPECT_EQ(3, game.Count("AccountLogin")) << "the login screen and the two registrations log in; nothing else does";
    for (const char* secret : {"pw-secret-1", "pw-secret-2", "pw-secret-3", "ann-session-secret", "new-session-secret", "third-0"})
        EXPECT_EQ(std::string::npos, output.find(secret)) << secret;
    // The saved login is a private file that holds no clear text.
    const std::string saved = ReadText(bundle + "/home/Documents/login.saved");
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(std::string::npos, saved.find("ann"));
    // No file of the run (preferences, account record, copies) holds a password in the clear.
    EXPECT_NE(0, std::system(("grep -rqs -e pw-secret-1 -e pw-secret-2 " + bundle + "/home").c_str()));

    // A restart reads the saved login and the picked server back.
    std::string again;
    EXPECT_EQ(0, LoginRun(bundle, deployment, &again, "LOGIN_PROBE_MODE=restart ")) << again;
    EXPECT_TRUE(LinesInOrder(again, {
        "LoginScreen: no scramble key; the saved login is not read and stays",
        "AccountsProbe: no key: saved login kept True box False account ''\n",
        "AccountsProbe: after restart: account ann password kept True box True | server Loopback 2\n",
        "LoginScreen: the saved login is unreadable and deleted",
        "AccountsProbe: unreadable saved login kept False box False\n",
    }));
}

TEST(PlayerLogin, AVerificationPictureThatNeverArrivesIsFetchedABoundedNumberOfTimes)
{
    std::string error;
    const std::string bundle = LoginKitProbeBundle(&error, "AccountsProbe");
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string content = LoginPictureContent(false);
    ASSERT_FALSE(content.empty());
    LoginPeer game("{}", "game_server", content);
    ASSERT_TRUE(game.started) << game.log;
    std::string output;
    EXPECT_EQ(0, LoginRun(bundle, game.state + "/deployment.json", &output, "LOGIN_PROBE_MODE=picture ")) << output;
    EXPECT_TRUE(LinesInOrder(output, {
        "RegistrationScreen: the picture failed; attempt 1", "RegistrationScreen: the picture failed; attempt 2",
        "RegistrationScreen: the picture failed; no more attempts after 3",
        // (The registration screen the probe made draws at the root's scale.)
        "AccountsProbe: picture failures 3 shown False | batches True off the root's scale 0\n",
    }));
    // Three pages and three pictures asked, then no more.
    const std::string requests = game.Requests();
    size_t pictures = 0;
    for (size_t at = requests.find("code1.png\""); at != std::string::npos; at = requests.find("code1.png\"", at + 1))
        ++pictures;
    EXPECT_EQ(3u, pictures) << requests;
}

// The account front's answer for the kit platform's account: no server
// choice, the login member's ticket and name.
#define LOGIN_KIT_FRONT_ANSWER \
    R"("PassportLogin": {"code": 1, "data": {"stop": 0, "servers": [], "platform_account": {"account_id": "k-1", "account_name": "newbie", )" \
    R"("session_key": "kit-session-secret", "account_uid": "ku-1", "account_sign": "kit-sign-secret"}, )" \
    R"("login": {"login_id": "kit-ticket", "nickname": "newbie"}}})"

const char* kLoginKitGame = R"({"answers": {)" LOGIN_KIT_FRONT_ANSWER R"(,
    "AccountLogin": {"code": 1, "data": {"newplayer": 1}},
    "Player": {"code": 1, "data": {"id": "1001", "name": "Kit", "level": 1, "gain1": 0, "gain2": 0, "gain3": 0, "reset_mark": 0}},
    "CardTable": {"code": 1, "data": {"rows": [{"key": "11", "name": "Ember", "grade": 5, "type": "1"}]}},
    "ItemTable": {"code": 1, "data": {"rows": [{"rune_key": "31", "rune_name": "Flask", "grade": 5, "rune_type": "1"}]}},
    "SkillTable": {"code": 1, "data": {"rows": [{"skill_key": "s1", "k04": 7}]}},
    "ProgressTable": {"code": 1, "data": [{"id": "g0", "position": 0,
        "steps": [{"step": "k1", "id": "g0", "position": 0, "step_type": 0}]}]},
    "GameParams": {"code": 1, "data": {"gp01": 60}},
    "AssetAddress": {"code": 0, "msg": "no assets"}}})";
const char* kLoginKitPayment = R"({"answers": {
    "accountLogin": {"code": "0", "data": {"account_id": "k-1", "account_name": "newbie", "session_key": "kit-session-secret",
                                           "account_uid": "ku-1", "account_sign": "kit-sign-secret"}}}})";

// The game's own bundle run with scripted input: the title's start button
// (320, 680) is tapped once it takes taps; once the launch scene is up, its
// name (320, 360) and password (320, 460) entries are typed into through the
// on-screen keyboard (twice over) and its log-in button (320, 780) is
// tapped. With a role name, the role creation screen's name entry
// (320, 360) is typed into once the screen is up and its submit button
// (320, 680) tapped. The run's folder is `home`; its last frame goes to
// home/launch.png, the output to home/output.txt.
// Each step waits for the line that says the screen before it is done
// (the title's start button taking taps, the launch screen's overlay gone,
// the role creation screen's step report answered), so a slow machine plays
// the same run and a fast one draws no frames for nothing; the frames after
// a wait count from the frame it passes. The run ends 90 frames after the
// console line `endLine` (what it shows is drawn by then), once its last
// tap was taken; at the frame limit at the latest.
int LoginKitRun(const std::string& home, const std::string& deployment, const std::string& password, std::string* output,
                const std::string& roleName = "", const std::string& environment = "", const std::string& endLine = "")
{
    // The screenshot beside the start button's first tap and the one beside
    // the log-in tap tell the frames they came in ("-> wrote frame N", the
    // frame before).
    std::string lines = "99 wait TitleScreen: the start button takes taps\n"
                        "100 touch 1 began 320 680\n100 screenshot " + home + "/start-tap.png\n101 touch 1 ended 320 680\n"
                        "102 wait LaunchScreen: no automatic registration; the overlay goes\n";
    const int login = 130;
    const auto at = [login](int offset) { return std::to_string(login + offset); };
    // Each entry is typed twice (a keyboard that came up late misses the
    // first round); the second round types the same texts again.
    for (int round = 0; round < 2; ++round)
    {
        const int o = round * 120;
        lines += at(o) + " touch 2 began 320 360\n" + at(o + 1) + " touch 2 ended 320 360\n" + at(o + 6) + " keyboard text newbie\n" +
                 at(o + 10) + " keyboard done\n" + at(o + 60) + " touch 3 began 320 460\n" + at(o + 61) + " touch 3 ended 320 460\n" +
                 at(o + 66) + " keyboard text " + password + "\n" + at(o + 70) + " keyboard done\n";
    }
    lines += at(200) + " touch 4 began 320 780\n" + at(200) + " screenshot " + home + "/login-tap.png\n" + at(201) + " touch 4 ended 320 780\n";
    // The role creation screen reports its first step when it starts; once
    // that answer is in, no request holds the input. The name is typed
    // twice (the second round lands if the screen's opening motion took the
    // first); the submit goes twice, the second one landing on the next
    // screen once the first was taken.
    int last = 201;
    if (!roleName.empty())
    {
        lines += at(202) + " wait request /api/role/step/report/now #\n";
        for (int frame = login + 260; frame < login + 500; frame += 120)
            lines += std::to_string(frame) + " touch 5 began 320 360\n" + std::to_string(frame + 1) + " touch 5 ended 320 360\n" +
                     std::to_string(frame + 6) + " keyboard text " + roleName + "\n" + std::to_string(frame + 10) + " keyboard done\n";
        lines += at(540) + " touch 6 began 320 680\n" + at(541) + " touch 6 ended 320 680\n" + at(690) + " touch 6 began 320 680\n" +
                 at(691) + " touch 6 ended 320 680\n";
        last = 691;
    }
    // The run ends at its end line; the frame limit only bounds a run that
    // never prints it. Frames pass fast while the player waits for answers
    // or loads a scene, so on a loaded machine the launch scene's load
    // alone can take a thousand of them, and the loading road's downloads
    // and the main scene thousands more.
    const int limit = last + (roleName.empty() ? 4000 : 8000);
    if (!endLine.empty())
        lines += at(limit - 400) + " when " + endLine + "\n" + at(limit - 310) + " quit\n";
    WriteTextFile(home + "/input.txt", lines);
    const int status = RunPlayer(environment + "KORVA_HOME=" + home + "/home KORVA_BUNDLE_PATH=" + KORVA_GAME_BUNDLE + " KORVA_DEPLOYMENT_FILE=" +
                                     deployment + " KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                                 "-frames " + at(limit) + " -input " + home + "/input.txt -screenshot " + home + "/launch.png", output);
    WriteTextFile(home + "/output.txt", *output);
    return status;
}

// The game's own bundle as a new player meets it: the title's start button
// loads the launch scene, whose account log-in is typed and sent; the
// account service and the game server answer, and the saved login is
// written; the role creation screen takes a typed name, and the loading
// screen brings the tables up to date and loads the main scene. The
// configuration started by the start scene lives on through every scene
// load (one start sequence).
// The game server of the kit's own world: the kit's canned player answers
// (its server scenario) with the log-in's (a new player, who creates a
// role), and the kit's five tables served from its content folder.
std::string LoginKitWorldScenario()
{
    std::string scenario = ReadText(std::string(KORVA_SOURCE_DIR) + "/Tools/DataBuilder/GameContent/Server/player.json");
    LoginReplace(scenario, "\"answers\": {",
                 std::string("\"answers\": {") + LOGIN_KIT_FRONT_ANSWER +
                     ", \"AccountLogin\": {\"code\": 1, \"data\": {\"newplayer\": 1}}, \"AssetAddress\": {\"code\": 0, \"msg\": \"no assets\"}, ");
    return scenario;
}

std::string LoginKitLaunchScenario()
{
    std::string scenario = ReadText(std::string(KORVA_SOURCE_DIR) + "/Tools/DataBuilder/GameContent/Server/player.json");
    std::string launch = kLoginLaunchGame;
    // The launch answers without their own player record (the kit's is taken).
    LoginReplace(launch, "\n    \"Player\": {\"code\": 1, \"data\": {\"name\": \"ann\", \"level\": 3}},", "");
    const size_t open = launch.find("{", launch.find("\"answers\"")) + 1;
    const size_t close = launch.rfind("}", launch.rfind("}") - 1);
    LoginReplace(scenario, "\"answers\": {", "\"answers\": {" + launch.substr(open, close - open) + ", ");
    return scenario;
}

std::string LoginKitContentFolder()
{
    const std::string folder = MakeTempFolder("korva-login-kit-content-");
    std::system(("ln -s '" + std::string(KORVA_SOURCE_DIR) + "/Tools/DataBuilder/GameContent/Tables' '" + folder + "/tables'").c_str());
    return folder;
}

TEST(PlayerLogin, TheGameBundleGoesFromTheTitleThroughTheTypedLogInAndRoleToTheMainScene)
{
    LoginPeer game(LoginKitWorldScenario(), "game_server", LoginKitContentFolder());
    ASSERT_TRUE(game.started) << game.log;
    LoginPeer payment(kLoginKitPayment, "payment");
    ASSERT_TRUE(payment.started) << payment.log;
    const std::string home = MakeTempFolder("korva-login-kit-");
    const std::string deployment = LoginDeployment(home, game, payment);
    ASSERT_FALSE(deployment.empty());
    const std::string shot = home + "/launch.png";
    std::string output;
    EXPECT_EQ(0, LoginKitRun(home, deployment, "pw-kit-secret", &output, "Kitty", "KORVA_AUDIO_OUTPUT=wav:" + home + "/road.wav ",
                             "GameFlow: guides built")) << output;
    EXPECT_TRUE(LinesInOrder(output, {
        "TitleScreen: start tapped", "LaunchScreen: launch", "LaunchScreen: no automatic registration; the overlay goes",
        "LoginScreen: account log-in", "LoginScreen: account answer code 0", "account: player information code 1",
        "RoleCreationScreen: role sent", "RoleCreationScreen: role created", "LoadingScreen: done, data version",
    }));
    EXPECT_NE(std::string::npos, game.Requests().find("[\"roleName\", \"Kitty\"]")) << game.Requests();
    EXPECT_EQ(1u, CountConsoleLines(output, "GameConfig: start 14: done")) << output;
    // The kit's tables and player answers are taken by their readers.
    for (const char* refusal : {"is refused", "has no member", "holds no decimal integer", "LoadingScreen: a table"})
        EXPECT_EQ(std::string::npos, output.find(refusal)) << refusal << "\n" << output;
    for (const char* table : {"CardTable", "ItemTable", "SkillTable", "ProgressTable", "GameParams"})
        EXPECT_EQ(1, game.Count(table)) << table;
    // The typed texts reached the account service, the account's session
    // the account front, whose login member's ticket the game server's
    // log-in carries; nothing secret is in the output.
    EXPECT_EQ("newbie\n", LoginPlatformValues(payment, "accountLogin", "user"));
    EXPECT_EQ("login_type,client,source,platform,uid,session,sign\n", LoginFieldOrders(game, "PassportLogin"));
    EXPECT_NE(std::string::npos, game.Requests().find("[\"uid\", \"ku-1\"]")) << game.Requests();
    EXPECT_EQ("account,login_type,nickname,avatar,gender,client_kind,login_id2,login_id3,login_id4,front,platform,login_count\n", LoginFieldOrders(game, "AccountLogin"));
    EXPECT_NE(std::string::npos, game.Requests().find("[\"account\", \"kit-ticket\"]")) << game.Requests();
    EXPECT_TRUE(ReadText(home + "/home/Documents/login.saved").size() > 0) << "the saved login is written";
    for (const char* secret : {"pw-kit-secret", "kit-session-secret", "kit-sign-secret", "kit-ticket"})
        EXPECT_EQ(std::string::npos, output.find(secret)) << secret;
    // The loading screen's main scene opens home, which loads the player's
    // data and then shows its server notice: the notice's light panel in
    // the middle, the dark background at the top (counted from the bottom).
    for (const char* request : {"\"HomeNotice\"", "\"HomeBanner\""})
        EXPECT_NE(std::string::npos, game.Requests().find(request)) << request << "\n" << game.Requests();
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(shot, rgba, width, height)) << output;
    const uint8_t* panel = PixelAt(rgba, width, height, 320, 480);
    const uint8_t* background = PixelAt(rgba, width, height, 320, 960 - 20);
    EXPECT_GT(panel[0] + panel[1] + panel[2], 400) << "the server notice's light panel";
    EXPECT_LT(background[0] + background[1] + background[2], 150) << "the dark background";

    // The road's sound: the title's music from its start, on through the
    // launch scene (the 2.5 s before the log-in tap, which comes 200 frames
    // after the launch screen's overlay went at the earliest), and the tap
    // sound (a high tone, far above the music's notes) right after the start
    // button's first tap and the log-in tap, at the frames they came in
    // (later under load: they wait for the start button and the launch
    // screen).
    const LoginSound sound = LoginReadSound(home + "/road.wav");
    ASSERT_GT(sound.seconds(), 10.0);
    EXPECT_GT(sound.LoudShare(0.3, 1.6), 0.9) << "the title's music";
    int loginTapFrame = 0;
    for (const char* shot : {"start-tap.png", "login-tap.png"})
    {
        const std::string wrote = "-> wrote frame ";
        const size_t at = output.find(" to " + home + "/" + shot + "\n");
        ASSERT_NE(std::string::npos, at) << shot << "\n" << output;
        const size_t start = output.rfind(wrote, at);
        ASSERT_NE(std::string::npos, start) << shot;
        // A tap's effect lies up to two frames before the tap's frame in the
        // file (as the road reads it too), and the start button's click may
        // be cut short there: the launch scene that replaces the title loads
        // in wall time, in few frames when the frames are slow.
        const int tapFrame = std::atoi(output.c_str() + start + wrote.size()) + 1;
        EXPECT_GT(sound.HighestFrameTone(tapFrame - 2, tapFrame + 10), 1200) << "the tap sound at frame " << tapFrame << " (" << shot << ")";
        loginTapFrame = tapFrame;
    }
    EXPECT_GT(sound.LoudShare(loginTapFrame / 60.0 - 2.5, loginTapFrame / 60.0), 0.9) << "the music on the launch scene";
    EXPECT_LT(sound.HighestTone(0.3, 1.6), 900) << "no tap sound before the first tap";
}

// A role the game server refuses, on the same road: the player is shown
// the game's own text for a name that cannot be used (in the player's
// locale) in place of the server's text, which goes to the log, and stays
// on role creation with the name cleared.
TEST(PlayerLogin, ARoleTheGameServerRefusesShowsTheGamesOwnTextAndLogsTheServersReason)
{
    std::string scenario = LoginKitWorldScenario();
    LoginReplace(scenario, "\"answers\": {", "\"answers\": {\"RoleCreate\": {\"code\": 0, \"msg\": \"the role name is taken\"}, ");
    LoginPeer game(scenario, "game_server", LoginKitContentFolder());
    ASSERT_TRUE(game.started) << game.log;
    LoginPeer payment(kLoginKitPayment, "payment");
    ASSERT_TRUE(payment.started) << payment.log;
    const std::string home = MakeTempFolder("korva-login-kit-refused-");
    const std::string deployment = LoginDeployment(home, game, payment);
    ASSERT_FALSE(deployment.empty());
    std::string output;
    EXPECT_EQ(0, LoginKitRun(home, deployment, "pw-kit-secret", &output, "Kitty", "", "GameConfig: error dialog shown")) << output;
    EXPECT_TRUE(LinesInOrder(output, {
        "RoleCreationScreen: role sent", "RoleCreationScreen: the role is refused with code 0",
        "RoleCreationScreen: the game server's reason: the role name is taken", "GameConfig: error dialog shown",
    })) << output;
    EXPECT_EQ(std::string::npos, output.find("RoleCreationScreen: role created")) << output;
    EXPECT_EQ(std::string::npos, output.find("LoadingScreen: done")) << output;
    // The server's text is only in the log line; the name typed was sent.
    EXPECT_EQ(1u, CountConsoleLines(output, "RoleCreationScreen: the game server's reason: the role name is taken")) << output;
    EXPECT_NE(std::string::npos, game.Requests().find("[\"roleName\", \"Kitty\"]")) << game.Requests();
}

// Bad answers on the same road: a wrong password (a status other than the
// zero text), an unreadable account answer, an account service that is
// down, and a game server that refuses the log-in. Each ends with the
// launch scene up again and a message, nothing saved and no secret logged.
TEST(PlayerLogin, TheGameBundlesLogInShowsAMessageForEachBadAnswerAndSavesNothing)
{
    struct Case
    {
        const char* name;
        const char* payment;
        const char* game;
        const char* line;
    };
    const Case cases[] = {
        {"wrong password", R"({"answers": {"accountLogin": {"code": "7", "data": {}}}})", kLoginKitGame,
         "LoginScreen: account answer code 0"},
        {"unreadable answer", R"({"answers": {"accountLogin": {"fault": "badjson"}}})", kLoginKitGame, "LoginScreen: account answer code -"},
        {"service down", nullptr, kLoginKitGame, "LoginScreen: account answer code -"},
        {"game log-in refused", kLoginKitPayment, R"({"answers": {)" LOGIN_KIT_FRONT_ANSWER R"(, "AccountLogin": {"code": 0, "msg": "no"}}})",
         "account: the game log-in failed with code 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoginPeer game(c.game);
        ASSERT_TRUE(game.started) << game.log;
        LoginPeer payment(c.payment ? c.payment : "{}", "payment");
        ASSERT_TRUE(payment.started) << payment.log;
        const std::string home = MakeTempFolder("korva-login-kit-bad-");
        const std::string deployment = LoginDeployment(home, game, payment);
        ASSERT_FALSE(deployment.empty());
        if (!c.payment)
            StopPeer(payment.state);
        std::string output;
        EXPECT_EQ(0, LoginKitRun(home, deployment, "pw-bad-secret", &output, "", "", c.line)) << output;
        EXPECT_TRUE(LinesInOrder(output, {"TitleScreen: start tapped", "LoginScreen: account log-in", c.line}));
        EXPECT_EQ(std::string::npos, output.find("account: player information code")) << output;
        EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
        EXPECT_EQ(std::string::npos, output.find("pw-bad-secret")) << output;
        EXPECT_TRUE(ReadText(home + "/home/Documents/login.saved").empty()) << "nothing is saved";
        // The message popup is up over the launch scene: its light panel
        // in the middle of the view (between its title and its message,
        // which may take two lines), the launch screen's labels and typed
        // entries hidden behind it.
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPng(home + "/launch.png", rgba, width, height)) << output;
        const uint8_t* panel = PixelAt(rgba, width, height, 320, height - 1 - 425);
        EXPECT_GT(panel[0] + panel[1] + panel[2], 500) << output;
        EXPECT_TRUE(LoginPopupFaceClear(home + "/launch.png"));
    }
}

// The content kit's data with the kit screens' probe in its start scene and
// the login probes' assembly beside the game's; empty with the reason on
// failure.
std::string LoginKitProbeBundle(std::string* error, const std::string& probe = "KitScreensProbe")
{
    const std::string root = MakeTempFolder("korva-login-kitprobe-");
    const std::string content = std::string(KORVA_SOURCE_DIR) + "/Tools/DataBuilder/GameContent";
    if (std::system(("cp -r '" + content + "' '" + root + "/kit'").c_str()) != 0)
    {
        *error = "the kit could not be copied";
        return "";
    }
    std::string description = ReadText(root + "/kit/GameData.txt");
    LoginReplace(description, "\"Assembly-CSharp.dll\"]", "\"Assembly-CSharp.dll\", \"LoginProbe.dll\"]");
    LoginReplace(description, "\nfile sharedassets0.assets\n",
                 "\nprefab Probe 1100\n  node \"Kit Screens Probe\"\n    script " + probe + " LoginProbe.dll\nend\n"
                 "\nfile sharedassets0.assets\n");
    WriteTextFile(root + "/kit/GameData.txt", description);
    // The builder reads the scripts' assemblies from a Managed folder: the
    // sample bundle's and the probes'.
    for (const std::string& folder : {root + "/scripts/Managed", root + "/Data/Managed"})
    {
        std::system(("mkdir -p '" + folder + "'").c_str());
        for (const char* file : {"KorvaEngine.dll", "Assembly-CSharp-firstpass.dll", "DralmLib.dll", "ISocialnet.dll",
                                 "Connector.dll", "Assembly-CSharp.dll"})
            CopyFile(std::string(KORVA_SAMPLE_BUNDLE) + "/Data/Managed/" + file, folder + "/" + file);
        CopyFile(SHELL_LOGIN_PROBE_DLL, folder + "/LoginProbe.dll");
    }
    if (!BuildKitDataWithStartScene(root, root + "/scripts", error))
        return "";
    return root;
}

// The kit's own title screen in the running player, started twice on one
// device home: the identifier receiver is made once, the start button takes
// taps only once the title's follow-up turned its collider on, and one tap
// loads the launch scene (a second meets the collider off). There the
// start scene's receiver of the platform's events lives on, one object,
// and takes each event by name: the state texts, the forced message (the
// kit's message popup with its fixed texts), the session reset and the
// account check's watch step, which finds the launch screen's login panel.
TEST(PlayerLogin, TheKitsTitleTakesOneStartTapOnceItsButtonIsShownAndThePlatformsEventsReachTheKitsReceiver)
{
    std::string error;
    const std::string bundle = LoginKitProbeBundle(&error, "LaunchProbe");
    ASSERT_FALSE(bundle.empty()) << error;
    LoginPeer peer("{}");
    ASSERT_TRUE(peer.started) << peer.log;
    const std::string environment = "LOGIN_PROBE_MODE=title KORVA_ADVERTISING_ID=AD-LOGIN-7 ";
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        std::string output;
        EXPECT_EQ(0, LoginRun(bundle, peer.state + "/deployment.json", &output, environment)) << output;
        ASSERT_NE(std::string::npos, output.find("LaunchProbe: done\n")) << output;
        EXPECT_TRUE(LinesInOrder(output, {
            // The screen starts the advertising library with the game's text.
            "init gameid:korva-cards\n",
            "TitleScreen: asking the identifier",
            // The first start of the installation sets the marker; a later one finds it.
            std::string("LaunchProbe: first launch before ") + (run == 0 ? "False" : "True") +
                " marker done | content shown True | button before the follow-up False takes taps False\n",
            "LaunchProbe: receiver IDFA has its script True\n",
            "LaunchProbe: identifier arrived True matches True | device id is the identifier True\n",
            "TitleScreen: the start button takes taps",
            "LaunchProbe: button after the follow-up True takes taps True | version Version number: 1.0.0\n",
            // (The second title the probe made draws at the root's scale.)
            "LaunchProbe: second title True | one receiver True objects named IDFA 1 | batches True off the root's scale 0\n",
            "TitleScreen: start tapped",
            "LaunchProbe: tap on start hits Start | button after the tap False scene change True | second tap hits ",
            "LaunchProbe: level Enter\n",
            "LaunchProbe: events: receiver True receivers 1\n",
            "PlatformEventReceiver: the receiver is up",
            "LaunchProbe: events: state flags False True True True False False | answers False/False True/True True/True "
            "False/True False/False False/False\n",
            "PlatformEventReceiver: forced message, characters 21",
            "LaunchProbe: events: forced message [Notice][A message from the platform.][OK]\n",
            "LaunchProbe: events: session reset relogin False overlay False | blocker before True guides ready False pending 0 active 0 blocker False\n",
            "LaunchProbe: events: watch found ServerLoginPanelView panel z 0\n",
        }));
        // One start tap went through; the identifier and the platform's own
        // text never reach the log.
        EXPECT_EQ(1u, CountConsoleLines(output, "TitleScreen: start tapped")) << output;
        EXPECT_EQ(std::string::npos, output.find("tap on start hits Start | button after the tap False scene change True | second tap hits Start"))
            << output;
        EXPECT_EQ(std::string::npos, output.find("AD-LOGIN-7")) << output;
        EXPECT_EQ(std::string::npos, output.find("words of the platform")) << output;
    }
    // The forced message's popup is legible on its face.
    EXPECT_TRUE(TextReadable(bundle + "/home/Documents/kit_forced_message.png", 100, 350, 540, 480));
}

const char* kLoginKitScreensPayment = R"({"answers": {
    "registerOptions": {"code": "0", "data": {"default_server": "srv-0046",
                        "server_list": "[{\"key\": \"srv-0046\", \"name\": \"Alpha\"}, {\"key\": \"srv-0047\", \"name\": \"Beta\"}]"}},
    "accountCheck": {"code": "2", "data": {}},
    "accountRegister": {"code": "0", "data": {"account_id": "k-9", "account_name": "kitnew", "session_key": "kit9-session-secret",
                                              "account_uid": "ku-9", "account_sign": "kit9-sign-secret"}}}})";

// The kit's registration, confirmation, server login and server list
// screens in the running player: the registration asks the service for its
// options, and a name the service wants confirmed goes to registration only
// once the kit's confirmation popup is answered yes (a no sends nothing).
// Each screen's capture shows the kit's pictures where that screen puts them
// and the title's own colours did not have them.
TEST(PlayerLogin, TheKitsRegistrationConfirmationAndServerScreensOpenInThePlayer)
{
    std::string error;
    const std::string bundle = LoginKitProbeBundle(&error);
    ASSERT_FALSE(bundle.empty()) << error;
    LoginPeer game(kLoginKitGame);
    ASSERT_TRUE(game.started) << game.log;
    LoginPeer payment(kLoginKitScreensPayment, "payment");
    ASSERT_TRUE(payment.started) << payment.log;
    const std::string deployment = LoginDeployment(bundle, game, payment);
    ASSERT_FALSE(deployment.empty());
    std::string output;
    EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + deployment +
                               " KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames 100000", &output))
        << output;
    ASSERT_NE(std::string::npos, output.find("KitScreensProbe: done\n")) << output;
    EXPECT_TRUE(LinesInOrder(output, {
        "KitScreensProbe: registration: servers 2 selected srv-0046 name Alpha picture shown False\n",
        "KitScreensProbe: round 0: confirm key register.name.confirm\n",
        "KitScreensProbe: declined: account False popup False\n",
        "KitScreensProbe: round 1: confirm key register.name.confirm\n",
        "KitScreensProbe: confirmed: account kitnew\n",
        "KitScreensProbe: server login: Loopback 2\n",
        "KitScreensProbe: server list: rows 2\n",
    })) << output;
    // A music or effect path that holds no sound is logged; the kit's home
    // music and click are found.
    EXPECT_NE(std::string::npos, output.find("SoundSettings: no music at music/none\n")) << output;
    EXPECT_NE(std::string::npos, output.find("SoundSettings: no sound at sounds/none\n")) << output;
    EXPECT_EQ(std::string::npos, output.find("SoundSettings: no music at music/home_bgm")) << output;
    EXPECT_EQ(std::string::npos, output.find("SoundSettings: no sound at sounds/click")) << output;
    // The log-in road's dialogs from the kit, each with its texts: the
    // server list in the option list popup (the registration's pick marked, a tap picks
    // another and the confirm shows it on the registration), the launch
    // screen's quit-or-retry dialog, the message popup's title and button,
    // the finish-now overlay with its cost, the launch screen's side screen
    // (the account menu) and the two notice screens.
    EXPECT_TRUE(LinesInOrder(output, {
        "KitScreensProbe: server list popup: selected srv-0046 rows [Alpha marked] [Beta] | [Choose one][OK][Cancel]\n",
        "KitScreensProbe: server list popup: picked srv-0047 marks False True\n",
        "KitScreensProbe: server list popup: closed, registration shows srv-0047 Beta\n",
        "KitScreensProbe: server list popup: again selected srv-0047 - marked, cancelled, registration shows srv-0047 Beta\n",
        "KitScreensProbe: quit dialog: shown True\n",
        "KitScreensProbe: quit dialog: quit.query [Notice][Leave the game or try again?][Quit][Try again]\n",
        "KitScreensProbe: quit dialog: closed True\n",
        "KitScreensProbe: message popup: [Notice][Enter an account name.][OK]\n",
        "KitScreensProbe: fixed popup: [Notice][The network is not reachable.][OK]\n",
        "KitScreensProbe: fixed popup: [Notice][A message from the platform.][OK]\n",
        "KitScreensProbe: fixed popup: [Notice][This name cannot be used.][OK]\n",
        "KitScreensProbe: fixed popup: [Notice][The account service cannot be\nreached.][OK]\n",
        "KitScreensProbe: finish now: finishnow.cost [Notice][Finish now for 10 gems?][No][Yes]\n",
        // The keyed title draws through its twin, which lies after the
        // buttons.
        "KitScreensProbe: side screen: account_menu_of_the_launch_screen [Bind the account][Change the password][Register]"
        "[Back][Account]\n",
        "KitScreensProbe: side screen: closed True",
        "KitScreensProbe: account notice: [Your account][Please read the notice for your account.][OK]\n",
        "KitScreensProbe: server notice: [Welcome back][The arena opens at noon.][2026-12-18][OK]\n",
        "KitScreensProbe: content update: restart True [Update][New game content is ready. The game\nrestarts to load it.][OK]\n",
    })) << output;
    // Two name checks, one registration: the declined one sent nothing.
    EXPECT_EQ("registerOptions\naccountCheck\naccountCheck\naccountRegister\n", LoginPlatformServices(payment));
    EXPECT_EQ("kitnew\n", LoginPlatformValues(payment, "accountRegister", "user"));
    for (const char* secret : {"pw-kit-2", "kit9-session-secret", "kit9-sign-secret"})
        EXPECT_EQ(std::string::npos, output.find(secret)) << secret;

    // Pixel probes (x, y counted from the bottom of the 640 x 960 view):
    // the panel's light face and the buttons' orange where each screen puts
    // them; the title's capture, before any of them, differs there.
    struct Spot
    {
        const char* shot;
        int x, y;
        bool light;  // the panel's face; otherwise a button's orange
    };
    const Spot spots[] = {
        {"registration", 570, 480, true},  {"registration", 105, 90, false}, {"registration", 345, 90, false},
        {"confirm", 200, 480, true},       {"confirm", 180, 380, false},     {"server_login", 225, 370, false},
        {"server_login", 580, 660, true},  {"server_list", 225, 140, false},
    };
    std::vector<uint8_t> title;
    unsigned tw = 0, th = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/kit_title.png", title, tw, th)) << output;
    for (const Spot& spot : spots)
    {
        SCOPED_TRACE(std::string(spot.shot) + " at " + std::to_string(spot.x) + "," + std::to_string(spot.y));
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/kit_" + spot.shot + ".png", rgba, width, height));
        const uint8_t* p = PixelAt(rgba, width, height, spot.x, spot.y);
        const uint8_t* before = PixelAt(title, tw, th, spot.x, spot.y);
        const std::string seen = std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
        if (spot.light)
            EXPECT_TRUE(p[0] > 200 && p[1] > 200 && p[2] > 180) << seen;
        else
            EXPECT_TRUE(p[0] > 200 && p[1] > 130 && p[1] < 210 && p[2] < 90) << seen;
        EXPECT_FALSE(p[0] == before[0] && p[1] == before[1] && p[2] == before[2]) << seen << " is the title's colour";
    }
    // The server list's first row: its dark face, on which the states' own
    // colours read.
    {
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/kit_server_list.png", rgba, width, height));
        const uint8_t* p = PixelAt(rgba, width, height, 100, 780);
        EXPECT_TRUE(p[0] < 40 && p[1] < 40 && p[2] < 40) << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }
    // Every dialog's texts are dark on its light face (the title, the
    // message and the buttons' labels), with nothing of the screen below
    // drawn through it; the typed texts of the entries are dark on theirs.
    struct Face
    {
        const char* shot;
        int x0, y0, x1, y1;
    };
    const Face faces[] = {
        {"quit_dialog", 100, 350, 540, 480},    {"quit_dialog", 130, 550, 290, 590},  {"quit_dialog", 350, 550, 510, 590},
        {"message", 120, 360, 520, 500},        {"message", 250, 535, 390, 575},      {"finish_now", 100, 350, 540, 480},
        {"finish_now", 350, 550, 510, 590},     {"side_screen", 160, 340, 480, 380},  {"side_screen", 200, 540, 440, 580},
        {"account_notice", 80, 330, 560, 500},  {"content_update", 80, 330, 560, 500}, {"server_list_popup", 100, 205, 540, 245},
        {"server_list_popup", 140, 280, 500, 320}, {"server_list_popup", 150, 710, 290, 750},
        {"registration_typed", 136, 160, 504, 200}, {"registration_typed", 136, 240, 504, 280},
        {"server_notice", 90, 320, 550, 560},     {"server_notice", 250, 585, 390, 625},
    };
    for (const Face& face : faces)
        EXPECT_TRUE(TextReadable(bundle + "/home/Documents/kit_" + face.shot + ".png", face.x0, face.y0, face.x1, face.y1));
    // The popup over the registration hides the registration's labels: the
    // band between its title and its message (where the invitation entry's
    // label lies below) is its face alone.
    EXPECT_TRUE(LoginPopupFaceClear(bundle + "/home/Documents/kit_registration_message.png"));
}

// The kit's code entry screen and panel, the account binding panel, the
// account menu with its two forms, the role creation screen's name lists
// and the server list's rows in the running player, each captured with its
// panel's face and a button's orange where the probe says they are.
TEST(PlayerLogin, TheKitsCodeEntryBindingAccountMenuRoleNamesAndServerRowsOpenInThePlayer)
{
    std::string error;
    const std::string bundle = LoginKitProbeBundle(&error, "KitFormsProbe");
    ASSERT_FALSE(bundle.empty()) << error;
    LoginPeer game(kLoginKitGame);
    ASSERT_TRUE(game.started) << game.log;
    LoginPeer payment(kLoginKitScreensPayment, "payment");
    ASSERT_TRUE(payment.started) << payment.log;
    const std::string deployment = LoginDeployment(bundle, game, payment);
    ASSERT_FALSE(deployment.empty());
    std::string output;
    EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + deployment +
                               " KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames 100000", &output))
        << output;
    ASSERT_NE(std::string::npos, output.find("KitFormsProbe: done\n")) << output;
    EXPECT_TRUE(LinesInOrder(output, {
        "KitFormsProbe: code screen: [Gift code] [Type the code you received.] input True\n",
        "KitFormsProbe: code panel: nine characters: notice code.length.10\n",
        " length10",  // the panel's line: the length only, never the code
        "KitFormsProbe: code panel: ten characters: notice code.thanks input cleared True\n",
        "KitFormsProbe: bind panel: loaded True name AccountBindPanel inputs True same True\n",
        "KitFormsProbe: bind panel: closed with 0 gone True\n",
        // The forms show their hints as they first show, with nothing
        // calling them from outside.
        "KitFormsProbe: bind form: inputs True hints [At least 4 characters.] [Keep your password to yourself.]\n",
        "KitFormsProbe: password form: inputs True hints [At least 4 characters.] [Keep your password to yourself.]\n",
        "KitFormsProbe: role lists: 4 3 3\n",
        "KitFormsProbe: role name gender 0: listed\n",
        "KitFormsProbe: role name gender 1: listed\n",
        // One column of rows, 90 apart, at the depth the list gives them;
        // the names as text, the states' texts in brackets.
        "KitFormsProbe: server row 0 at 0 0 -5 [Loopback 1] [[Open]]\n",
        "KitFormsProbe: server row 1 at 0 -90 -5 [Loopback 2] [[Closed]]\n",
        "KitFormsProbe: server row 2 at 0 -180 -5 [Loopback 3] [[Full]]\n",
    })) << output;
    // The ten-character code reached the game server once (the second tap
    // while it was on its way was refused); the nine did not.
    EXPECT_EQ(1, game.Count("CodeEntry")) << game.Requests();
    EXPECT_NE(std::string::npos, output.find("CodeEntryPanel: a code is already on its way; the tap is ignored")) << output;

    // Each capture: the panel's light face inside its rectangle and the
    // button's orange inside its own.
    for (const char* shot : {"code_screen", "code_panel", "bind_panel", "account_menu", "bind_form", "password_form"})
    {
        SCOPED_TRACE(shot);
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/kit_" + std::string(shot) + ".png", rgba, width, height)) << output;
        for (const char* part : {" panel ", " button "})
        {
            const std::string key = "KitFormsProbe: rect " + std::string(shot) + part;
            const size_t at = output.find(key);
            ASSERT_NE(std::string::npos, at) << key;
            int left = 0, top = 0, right = 0, bottom = 0;
            std::sscanf(output.c_str() + at + key.size(), "%d %d %d %d", &left, &top, &right, &bottom);
            const bool panel = std::string(part) == " panel ";
            size_t hits = 0, all = 0;
            for (int y = std::max(0, top); y < std::min<int>(height, bottom); ++y)
                for (int x = std::max(0, left); x < std::min<int>(width, right); ++x)
                {
                    const uint8_t* p = PixelAt(rgba, width, height, x, height - 1 - y);
                    ++all;
                    hits += panel ? (p[0] > 200 && p[1] > 200 && p[2] > 180) : (p[0] > 200 && p[1] > 130 && p[1] < 210 && p[2] < 90);
                }
            EXPECT_GT(hits, all / 5) << part << hits << " of " << all;
        }
    }
    // The server rows: three dark faces one under the other, each state's
    // own colour readable on its face.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/kit_server_rows.png", rgba, width, height)) << output;
    for (int row = 0; row < 3; ++row)
    {
        const std::string key = "KitFormsProbe: rect server row " + std::to_string(row) + " ";
        const size_t at = output.find(key);
        ASSERT_NE(std::string::npos, at) << key;
        int left = 0, top = 0, right = 0, bottom = 0;
        std::sscanf(output.c_str() + at + key.size(), "%d %d %d %d", &left, &top, &right, &bottom);
        const int x = (left + right) / 2, y = (top + bottom) / 2;
        const uint8_t* p = PixelAt(rgba, width, height, x - 150, height - 1 - y);
        EXPECT_TRUE(p[0] < 40 && p[1] < 40 && p[2] < 40) << "row " << row << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
        EXPECT_TRUE(TextReadable(bundle + "/home/Documents/kit_server_rows.png", x + 80, y - 16, x + 220, y + 16)) << "row " << row;
    }
}

namespace
{
// A walk of the social probe's steps in the running player on the playable
// world: from the title before any log-in (KORVA_LAUNCH_WALK) or, with an
// account, from home (KORVA_TAP_WALK). The output; the bundle in *bundle.
std::string RunAccountWalkOn(TestWorld& world, const std::string& variable, const std::string& player, const std::string& steps,
                             const std::string& bundle);

std::string RunAccountWalk(TestWorld& world, const std::string& variable, const std::string& player, const std::string& steps,
                           std::string* bundle)
{
    std::string error;
    *bundle = MakeKitBundleWithProbe(
        SHELL_FRIENDS_PROBE_DLL, "prefab SocialWalkProbe 1100\n  node \"Social Walk\"\n    script SocialWalkProbe FriendsProbe.dll\nend\n",
        "korva-account-walk-", &error);
    if (bundle->empty())
        return "(no bundle) " + error;
    return RunAccountWalkOn(world, variable, player, steps, *bundle);
}

// The walk again on a bundle of an earlier walk: the player starts anew on
// the same home folder, with what the earlier runs kept there.
std::string RunAccountWalkOn(TestWorld& world, const std::string& variable, const std::string& player, const std::string& steps,
                             const std::string& bundleFolder)
{
    const std::string* bundle = &bundleFolder;
    std::string output;
    RunPlayer((player.empty() ? "" : "KORVA_WALK_PLAYER=\"" + player + "\" ") + variable + "=\"" + steps + "\" KORVA_BUNDLE_PATH=" +
                  *bundle + " KORVA_HOME=" + *bundle + "/home KORVA_DEPLOYMENT_FILE=" + world.Folder() + "/deployment.json",
              "-frames 60000", &output);
    WriteTextFile(*bundle + "/output.txt", output);
    return output;
}

// The share of a capture's rectangle in the kit's light panel face, and in
// its buttons' orange.
double PanelShare(const std::string& png, const ScreenRect& r)
{
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    return ReadPng(png, rgba, width, height) ? ShareNear(rgba, width, height, r, 230, 225, 210, 16) : 0.0;
}
double ButtonShare(const std::string& png, const ScreenRect& r)
{
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    return ReadPng(png, rgba, width, height) ? ShareNear(rgba, width, height, r, 240, 170, 40, 40) : 0.0;
}
} // namespace

// The account screens by taps from the title, before any log-in: the
// launch screen's New account opens the account menu, whose first button
// opens the bind form (a password and a mail typed, its Bind answered by
// the world's platform with the form's success message) and whose second
// opens the password form; each goes back to the menu, the menu to the
// launch screen. Each capture shows its panel and its buttons where the
// kit lays them out.
TEST(PlayerLogin, TheAccountMenuAndItsFormsOpenByTapsFromTheLaunchScreenInThePlayableWorld)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    std::string bundle;
    const std::string output = RunAccountWalk(
        world, "KORVA_LAUNCH_WALK", "",
        "tap Start;wait LaunchScreen;shot walk_launch;tap NewAccount;wait AccountMenuScreen;shot walk_menu;rect First;"
        "tap First;wait AccountBindForm;shot walk_bind;tap Password;type pw-Bind-1;tap Third;type walker@example.invalid;tap Bind;"
        "wait TwoLabelPanel;seen bound;shot walk_bound;tap OK;tap Back;wait AccountMenuScreen;tap Second;wait PasswordChangeForm;"
        "shot walk_password;text Title;tap Back;wait AccountMenuScreen;tap Back;wait LaunchScreen",
        &bundle);
    const char* const probe = "SocialWalk";
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    for (const char* step : {"tap 0 tap Start -> hits Start", "tap 1 wait LaunchScreen -> ok",
                             "tap 3 tap NewAccount -> hits NewAccount top account_menu_of_the_launch_screen",
                             "tap 4 wait AccountMenuScreen -> ok", "tap 7 tap First -> hits First top account_bind",
                             "tap 11 type pw-Bind-1 -> typed into Password", "tap 14 tap Bind -> hits Bind",
                             "tap 15 wait TwoLabelPanel -> ok", "tap 16 seen bound -> ok", "tap 18 tap OK -> hits OK",
                             "tap 19 tap Back -> hits Back top account_menu_of_the_launch_screen",
                             "tap 21 tap Second -> hits Second top password_change", "tap 22 wait PasswordChangeForm -> ok",
                             "tap 25 tap Back -> hits Back top account_menu_of_the_launch_screen",
                             "tap 27 tap Back -> hits Back top Launch", "tap 28 wait LaunchScreen -> ok"})
        EXPECT_NE(std::string::npos, output.find(std::string("SocialWalk ") + step)) << step << "\n" << output;
    EXPECT_EQ("text Title [Change the password]", ProbeLine(output, probe, "text Title")) << output;
    // The bind went to the world's platform once, without the password in
    // the player's output.
    EXPECT_NE(std::string::npos, output.find("account form: answer code 0")) << output;
    EXPECT_EQ(std::string::npos, output.find("pw-Bind-1\n")) << output;
    const std::string payment = ReadText(world.Folder() + "/payment/requests.jsonl");
    EXPECT_NE(std::string::npos, payment.find("accountBind")) << payment;
    // The pixels: each screen's light panel and orange buttons, the
    // launch screen's New account below its Log in.
    const std::string shots = bundle + "/home/Documents/";
    const ScreenRect first = ProbeRect(output, probe, "First");
    ASSERT_GT(first.right, first.left) << ProbeLine(output, probe, "rect First");
    EXPECT_GT(ButtonShare(shots + "walk_launch.png", ScreenRect{180, 864, 460, 876}), 0.8);
    EXPECT_GT(ButtonShare(shots + "walk_menu.png", Inset(first, 10, 8)), 0.5) << ProbeLine(output, probe, "rect First");
    EXPECT_GT(PanelShare(shots + "walk_menu.png", ScreenRect{80, 200, 560, 220}), 0.9);
    EXPECT_GT(PanelShare(shots + "walk_bind.png", ScreenRect{60, 140, 580, 160}), 0.9);
    EXPECT_GT(ButtonShare(shots + "walk_bind.png", ScreenRect{140, 694, 200, 704}), 0.8);
    EXPECT_GT(PanelShare(shots + "walk_password.png", ScreenRect{60, 110, 580, 130}), 0.9);
    EXPECT_GT(PanelShare(shots + "walk_bound.png", ScreenRect{200, 440, 440, 450}), 0.9);
    EXPECT_TRUE(TextReadable(shots + "walk_bound.png", 100, 420, 540, 500));
}

namespace
{
// Whether the world's platform logs the account in with the password.
bool WorldLogsIn(const TestWorld& world, const std::string& name, const std::string& password)
{
    const std::string script = "import json, sys; sys.path.insert(0, '" + std::string(KORVA_SOURCE_DIR) +
                               "/Tools/Peers'); import world_accounts; p = json.load(open('" + KORVA_PROTOCOL_JSON +
                               "')); sys.exit(0 if world_accounts.PlatformAccounts(p, '" + world.Folder() +
                               "/accounts.json').login('" + name + "', '" + password + "')[0] == '0' else 1)";
    return std::system((std::string(KORVA_PYTHON) + " -c \"" + script + "\"").c_str()) == 0;
}
} // namespace

// The password form by taps from the launch screen, on an account of the
// world: a wrong current password is refused with the game's own text of a
// wrong name or password and changes nothing; the right one changes it,
// with the form's success message, and the world then logs the account in
// with the new password only.
TEST(PlayerLogin, ThePasswordFormChangesThePasswordAtTheWorldAndAWrongCurrentOneIsRefusedByTaps)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    ASSERT_TRUE(world.Register("walker", "first-pw"));
    std::string bundle;
    const std::string form = "tap Account;type walker;tap New;type second-pw;tap Repeat;type second-pw;tap Current;";
    const std::string output = RunAccountWalk(
        world, "KORVA_LAUNCH_WALK", "",
        "tap Start;wait LaunchScreen;tap NewAccount;wait AccountMenuScreen;tap Second;wait PasswordChangeForm;" + form +
            "type not-it;tap Change;wait TwoLabelPanel;seen account name or the;shot pw_refused;tap OK;" + form +
            "type first-pw;tap Change;seen password is changed;shot pw_changed;tap OK;tap Back;wait AccountMenuScreen",
        &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk seen account name or the at")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk seen password is changed at")) << output;
    EXPECT_TRUE(TextReadable(bundle + "/home/Documents/pw_refused.png", 100, 420, 540, 500));
    EXPECT_FALSE(WorldLogsIn(world, "walker", "first-pw"));
    EXPECT_TRUE(WorldLogsIn(world, "walker", "second-pw"));
    // Neither password is in the platform's record of the requests.
    const std::string payment = ReadText(world.Folder() + "/payment/requests.jsonl");
    EXPECT_NE(std::string::npos, payment.find("passwordChange")) << payment;
    for (const char* secret : {"first-pw", "second-pw", "not-it"})
        EXPECT_EQ(std::string::npos, payment.find(secret)) << secret;
}

// The code entry screen by taps from home: home's Main menu opens the hub,
// whose Gift code opens the screen with its title and hint; a code typed
// and submitted goes to the world's platform, whose answer is the screen's
// accepted message over it; its OK and the screen's Back go to the hub.
TEST(PlayerLogin, TheCodeEntryScreenOpensByTapsFromTheHubAndSubmitsToThePlayableWorld)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    ASSERT_TRUE(world.Register("coder", "pw-Code-1"));
    std::string bundle;
    const std::string output = RunAccountWalk(
        world, "KORVA_TAP_WALK", "coder pw-Code-1 Coder",
        "wait ServerNoticePopup;tap OK;wait HomeScreen;tap Hub;wait MenuHubScreen;tap ScreenE;wait CodeEntryScreen;text Title;"
        "text Hint;rect Submit;shot code_screen;tap Code;type GIFTCODE26;shot code_typed;tap Submit;wait TwoLabelPanel;seen accepted;shot code_answer;"
        "tap OK;tap Back;wait MenuHubScreen",
        &bundle);
    const char* const probe = "SocialWalk";
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    for (const char* step : {"tap 3 tap Hub -> hits Hub top main_hub_of_screen_buttons", "tap 5 tap ScreenE -> hits ScreenE top e",
                             "tap 6 wait CodeEntryScreen -> ok", "tap 14 tap Submit -> hits Submit", "tap 15 wait TwoLabelPanel -> ok",
                             "tap 16 seen accepted -> ok", "tap 18 tap OK -> hits OK", "tap 19 tap Back -> hits Back top main_hub_of_screen_buttons",
                             "tap 20 wait MenuHubScreen -> ok"})
        EXPECT_NE(std::string::npos, output.find(std::string("SocialWalk ") + step)) << step << "\n" << output;
    EXPECT_EQ("text Title [Gift code]", ProbeLine(output, probe, "text Title")) << output;
    EXPECT_EQ("text Hint [Type the code you received.]", ProbeLine(output, probe, "text Hint")) << output;
    const std::string payment = ReadText(world.Folder() + "/payment/requests.jsonl");
    EXPECT_NE(std::string::npos, payment.find("codeSubmit")) << payment;
    const std::string shots = bundle + "/home/Documents/";
    const ScreenRect submit = ProbeRect(output, probe, "Submit");
    ASSERT_GT(submit.right, submit.left) << ProbeLine(output, probe, "rect Submit");
    EXPECT_GT(ButtonShare(shots + "code_screen.png", Inset(submit, 10, 8)), 0.5) << ProbeLine(output, probe, "rect Submit");
    EXPECT_TRUE(TextReadable(shots + "code_screen.png", 160, 275, 480, 305));
    // The typed code is dark on the entry's light face.
    EXPECT_TRUE(TextReadable(shots + "code_typed.png", 140, 432, 500, 468));
    EXPECT_TRUE(TextReadable(shots + "code_answer.png", 100, 420, 540, 500));
}

// The registration by taps from the launch screen against the world's
// platform: the digits of the world's verification picture typed wrong are
// refused with the picture-code message and nothing is registered; typed
// as the picture shows them, the account is registered and logged in, and
// role creation comes up.
TEST(PlayerLogin, TheRegistrationRefusesAWrongPictureCodeAndRegistersWithTheWorldsOne)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string picture = ReadText(world.Folder() + "/picture.json");
    const size_t at = picture.find("\"code\": \"");
    ASSERT_NE(std::string::npos, at) << picture;
    const std::string code = picture.substr(at + 9, 4);
    const std::string wrong = std::string(1, code[0] == '9' ? '0' : char(code[0] + 1)) + code.substr(1);
    std::string bundle;
    const std::string output = RunAccountWalk(
        world, "KORVA_LAUNCH_WALK", "",
        "tap Start;wait LaunchScreen;tap NewAccount;wait AccountMenuScreen;tap Third;wait RegistrationScreen;seen Loopback;"
        "tap Pick;wait OptionListPopup;wait OptionListRow_1;shot servers;tap OptionListRow_1;tap Confirm;gone OptionListPopup;"
        "seen Loopback 2;rect Name;shot server_picked;"
        "tap Account;type newcomer;tap Password;type pw-New-1;tap Repeat;type pw-New-1;tap Code;type " + wrong +
            ";tap Register;wait TwoLabelPanel;seen picture code;shot refused;tap OK;gone TwoLabelPanel;tap Code;type " + code +
            ";tap Register;wait RoleCreationScreen;shot role",
        &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    for (const std::string step : {"tap 4 tap Third -> hits Third top registration", "tap 5 wait RegistrationScreen -> ok",
                                   "tap 6 seen Loopback -> ok", "tap 7 tap Pick -> hits Pick top options",
                                   "tap 11 tap OptionListRow_1 -> hits OptionListRow_1", "tap 12 tap Confirm -> hits Confirm top registration",
                                   "tap 13 gone OptionListPopup -> ok", "tap 14 seen Loopback 2 -> ok",
                                   "tap 25 tap Register -> hits Register",
                                   "tap 26 wait TwoLabelPanel -> ok", "tap 27 seen picture code -> ok",
                                   "tap 33 tap Register -> hits Register", "tap 34 wait RoleCreationScreen -> ok"})
        EXPECT_NE(std::string::npos, output.find("SocialWalk " + step)) << step << "\n" << output;
    EXPECT_NE(std::string::npos, output.find("RegistrationScreen: picture shown")) << output;
    EXPECT_NE(std::string::npos, output.find("RegistrationScreen: registered")) << output;
    // One account, registered once: the wrong code stopped at the check.
    const std::string accounts = ReadText(world.Folder() + "/accounts.json");
    EXPECT_NE(std::string::npos, accounts.find("\"newcomer\"")) << accounts;
    // The server picked in the option list popup is the one the account
    // registered on.
    EXPECT_NE(std::string::npos, accounts.find("\"server\": \"srv-0002\"")) << accounts;
    EXPECT_EQ(std::string::npos, accounts.find("pw-New-1")) << "only a hash of the password is kept";
    const std::string payment = ReadText(world.Folder() + "/payment/requests.jsonl");
    size_t registrations = 0;
    for (size_t from = payment.find("accountRegister"); from != std::string::npos; from = payment.find("accountRegister", from + 1))
        ++registrations;
    EXPECT_EQ(1u, registrations) << payment;
    EXPECT_EQ(std::string::npos, output.find("pw-New-1\n")) << output;
    // The refusal's message on its light panel over the registration, and
    // role creation's panel after it.
    const std::string shots = bundle + "/home/Documents/";
    EXPECT_TRUE(TextReadable(shots + "refused.png", 100, 420, 540, 500));
    // The option list popup lists the world's two servers, the default one
    // marked; after the pick the registration's server label shows the
    // second one's name in dark ink.
    EXPECT_TRUE(TextReadable(shots + "servers.png", 140, 280, 500, 320));
    EXPECT_TRUE(TextReadable(shots + "servers.png", 140, 350, 500, 390));
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(shots + "servers.png", rgba, width, height));
    ScreenRect mark{142, 292, 158, 308};
    EXPECT_GT(ShareNear(rgba, width, height, mark, 60, 170, 60, 30), 0.5) << "the default server's row is marked";
    mark.top += 70;
    mark.bottom += 70;
    EXPECT_LT(ShareNear(rgba, width, height, mark, 60, 170, 60, 30), 0.05) << "the other row is not";
    const ScreenRect name = ProbeRect(output, "SocialWalk", "Name");
    ASSERT_GT(name.bottom, name.top) << ProbeLine(output, "SocialWalk", "rect Name");
    EXPECT_TRUE(TextReadable(shots + "server_picked.png", 200, name.top - 4, 440, name.bottom + 4))
        << ProbeLine(output, "SocialWalk", "rect Name");
    EXPECT_GT(PanelShare(shots + "role.png", ScreenRect{60, 470, 580, 490}), 0.9);
}

// The login road of a new player on the kit's screens in the playable
// world, by taps from the title: the launch screen's New account, the
// account menu's Register, the registration's three entries and the
// verification picture's digits, then role creation's name and submit, the
// loading screen and home behind the world's notice. The world's records
// hold each request of the road in its order and with its fields in order;
// nothing secret reaches the output.
TEST(PlayerLogin, ANewPlayerRegistersAndGoesThroughRoleCreationAndLoadingToHomeByTapsInThePlayableWorld)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string picture = ReadText(world.Folder() + "/picture.json");
    const size_t at = picture.find("\"code\": \"");
    ASSERT_NE(std::string::npos, at) << picture;
    const std::string code = picture.substr(at + 9, 4);
    const std::string steps =
        "tap Start;wait LaunchScreen;tap NewAccount;wait AccountMenuScreen;tap Third;wait RegistrationScreen;seen Loopback;"
        "tap Account;type roadrunner;tap Password;type pw-road-secret;tap Repeat;type pw-road-secret;tap Code;type " + code +
        ";tap Register;wait RoleCreationScreen;shot role;"
        // A name of blanks is refused here, with the game's own text, and
        // never sent.
        "tap Name;typeblanks;release;tap Submit;wait TwoLabelPanel;seen This name cannot be used.;tap OK;gone TwoLabelPanel;"
        "wait RoleCreationScreen;"
        "tap Name;type Roadie;release;tap Submit;wait LoadingScreen;shot loading;"
        "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;seen Roadie;shot home";
    std::string bundle;
    const std::string output = RunAccountWalk(world, "KORVA_LAUNCH_WALK", "", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, steps);
    EXPECT_TRUE(LinesInOrder(output, {
        "TitleScreen: the start button takes taps", "TitleScreen: start tapped",
        "LaunchScreen: no automatic registration; the overlay goes",
        "RegistrationScreen: step picture code", "RegistrationScreen: step account name", "RegistrationScreen: step registration",
        "RegistrationScreen: step game log-in", "RoleCreationScreen: the name is refused", "RoleCreationScreen: role created",
        "LoadingScreen: done, data version",
    })) << output;
    // The world's platform checked the code and the name, then registered
    // the typed account; the game server's log-in and role creation carry
    // their fields in order, with the typed role name.
    const std::string payment = ReadText(world.Folder() + "/payment/requests.jsonl");
    const size_t check = payment.find("\"codeCheck\""), name = payment.find("\"accountCheck\""),
                 registered = payment.find("\"accountRegister\"");
    EXPECT_TRUE(check != std::string::npos && name != std::string::npos && registered != std::string::npos && check < name &&
                name < registered)
        << payment;
    EXPECT_NE(std::string::npos, payment.find("roadrunner")) << payment;
    const std::string server = world.Folder() + "/game_server";
    EXPECT_EQ("device_id,account,session,game_id,uid,sign,extra\n", LoginFieldOrdersIn(server, "AccountLogin"));
    EXPECT_EQ("roleName,role_extra,sex\n", LoginFieldOrdersIn(server, "RoleCreate"));
    const std::string requests = ReadText(server + "/requests.jsonl");
    EXPECT_NE(std::string::npos, requests.find("[\"roleName\", \"Roadie\"]")) << requests;
    // The blank name never left the game: the one role request is Roadie's.
    EXPECT_EQ(1u, CountConsoleLines(output, "RoleCreationScreen: role sent")) << output;
    EXPECT_EQ(std::string::npos, requests.find("[\"roleName\", \"   \"]")) << requests;
    for (const char* table : {"ProgressTable", "CardTable", "ItemTable", "SkillTable", "GameParams", "HomeNotice", "HomeBanner"})
        EXPECT_NE(std::string::npos, requests.find(std::string("\"name\": \"") + table + "\"")) << table;
    for (const char* secret : {"pw-road-secret\n"})
        EXPECT_EQ(std::string::npos, output.find(secret)) << secret;
    // Each screen of the road was up in its turn: role creation's panel, the
    // loading screen's bar on its dark ground, home's main menu band.
    const std::string shots = bundle + "/home/Documents/";
    EXPECT_GT(PanelShare(shots + "role.png", ScreenRect{60, 470, 580, 490}), 0.9);
    EXPECT_EQ(0u, ProbeLine(output, "SocialWalk", "shot home ").find("shot home top home ")) << output;
}

namespace
{
// Keeps, in the stopped world, what the world announces to an account's
// player (its kept "login" or "content" members) before its first log-in.
void AnnounceToPlayer(const std::string& folder, const std::string& account, const std::string& membersJson)
{
    EXPECT_TRUE(SetKeptPlayerMembers(folder + "/game_server/players.json", account, "", membersJson)) << account;
}

const char* const kTypedLogIn = "tap Start;wait LaunchScreen;tap Account;type %s;tap Password;type %s;release;tap Enter;";

std::string TypedLogIn(const std::string& account, const std::string& password)
{
    char steps[256];
    std::snprintf(steps, sizeof steps, kTypedLogIn, account.c_str(), password.c_str());
    return steps;
}

// A dialog's light panel over the dimmed screen and its dark text on it.
void ExpectDialogDrawn(const std::string& png, const ScreenRect& text)
{
    EXPECT_GT(PanelShare(png, ScreenRect{120, 340, 520, 348}), 0.9) << png;
    EXPECT_TRUE(TextReadable(png, text.left, text.top, text.right, text.bottom)) << png;
}
} // namespace

// A returning player on a fresh device meets the tables a new player meets:
// the world's veteran, logged in by typing on a device that has never run
// the game, goes through the loading screen (its five tables downloaded)
// to home, and no card of its collection lacks its template. On the next
// start of that device the kept account logs in by itself and, the tables
// kept there and current, goes straight home.
TEST(PlayerLogin, AReturningPlayerOnAFreshDeviceGetsTheTablesThroughTheLoadingScreenBeforeHome)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string password = world.VeteranPassword("veteran");
    ASSERT_FALSE(password.empty());
    const std::string steps = TypedLogIn("veteran", password) + "wait LoadingScreen;wait ServerNoticePopup;tap OK;gone ServerNoticePopup;"
                                                                "wait HomeScreen;seen Sable;frames 30";
    std::string bundle;
    const std::string first = RunAccountWalk(world, "KORVA_LAUNCH_WALK", "", steps, &bundle);
    ASSERT_NE(std::string::npos, first.find("SocialWalk done")) << first;
    ExpectEveryStepMet(first, steps);
    EXPECT_TRUE(LinesInOrder(first, {"LaunchScreen: the data tables are not current; the loading screen first",
                                     "LoadingScreen: table cards", "LoadingScreen: done, data version"}))
        << first;
    EXPECT_EQ(std::string::npos, first.find("Cards: no template")) << first;
    const std::string requests = ReadText(world.Folder() + "/game_server/requests.jsonl");
    for (const char* table : {"ProgressTable", "CardTable", "ItemTable", "SkillTable", "GameParams"})
        EXPECT_NE(std::string::npos, requests.find(std::string("\"name\": \"") + table + "\"")) << table;

    const std::string again = "tap Start;wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;frames 30";
    const std::string second = RunAccountWalkOn(world, "KORVA_LAUNCH_WALK", "", again, bundle);
    ASSERT_NE(std::string::npos, second.find("SocialWalk done")) << second;
    ExpectEveryStepMet(second, again);
    EXPECT_EQ(std::string::npos, second.find("the loading screen first")) << second;
    EXPECT_EQ(std::string::npos, second.find("LoadingScreen: open")) << second;
    EXPECT_EQ(std::string::npos, second.find("Cards: no template")) << second;
}

namespace
{
// The centre "x y" a walk's "seen TEXT at x y x y" line gives the text at.
bool SeenAt(const std::string& output, const std::string& text, int* x, int* y)
{
    const std::string line = ProbeLine(output, "SocialWalk", "seen " + text + " at ");
    return std::sscanf(line.c_str() + std::min(line.size(), text.size() + 9), "%d %d", x, y) == 2;
}

// The share of the pixels around a shown text near a colour.
double ShareAroundText(const std::string& png, const std::string& output, const std::string& text, int red, int green, int blue)
{
    int x = 0, y = 0;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    if (!SeenAt(output, text, &x, &y) || !ReadPng(png, rgba, width, height))
        return -1.0;
    return ShareNear(rgba, width, height, ScreenRect{x - 50, y - 12, x + 50, y + 12}, red, green, blue, 70);
}
} // namespace

// The server choice, reached by taps in the playable world: the world's
// player whose kept server has closed logs in by typing on the launch
// screen; the account answer stops the log-in before the game log-in, and
// the launch screen's watch brings the server login panel into view. Its
// server list shows the world's servers with their coloured states; a tap
// on a row keeps that server (the world keeps it for the account) and
// shows its name on the panel, whose Enter logs in on it and goes home. A
// second log-in, on another device, meets no choice and goes home.
TEST(PlayerLogin, AnAccountWhoseServerClosedChoosesAnotherByTapsAndTheWorldKeepsThePick)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string password = world.VeteranPassword("pilgrim");
    ASSERT_FALSE(password.empty());
    // Before a pick (a device that keeps no server), the panel asks for
    // one; it hides the log-in form and the new-account button behind it
    // and takes the taps aimed at them.
    const std::string steps = TypedLogIn("pilgrim", password) +
                              "tap Servers;wait ServerListScreen;tap Back;gone ServerListScreen;text ServerLoginPanelView/Name;"
                              "rect LoginPanel/Enter;rect NewAccount;shot server_prompt;aim LoginPanel/Enter;aim NewAccount;aim Account;"
                              "tap Servers;wait ServerListScreen;seen Old Loopback;seen [Open];seen [New];seen [Closed];shot server_list;"
                              "tap Rows/1;gone ServerListScreen;seen Loopback 2;text ServerLoginPanelView/Name;shot server_login;"
                              "tap EnterServer;wait LoadingScreen;wait ServerNoticePopup;tap OK;gone ServerNoticePopup;"
                              "wait HomeScreen;seen Tamsin;"
                              // After a log-out the launch screen shows its
                              // log-in form again, the server panel away.
                              "tap Hub;wait MenuHubScreen;tap LogOut;wait ConfirmPopup;tap Yes;wait TitleScreen;tap Start;"
                              "wait LaunchScreen;frames 200;tap Account;frames 30";
    std::string bundle;
    const std::string first = RunAccountWalk(world, "KORVA_LAUNCH_WALK", "", steps, &bundle);
    ASSERT_NE(std::string::npos, first.find("SocialWalk done")) << first;
    ExpectEveryStepMet(first, steps);
    EXPECT_TRUE(LinesInOrder(first, {"LoginScreen: account answer code 0", "PassportLogin: the account chooses its server before the game log-in",
                                     "ServerLoginScreen: saved", "ServerLoginScreen: enter", "ServerLoginScreen: login answer: 1",
                                     "LoadingScreen: done, data version"}))
        << first;
    EXPECT_EQ("text ServerLoginPanelView/Name [Choose a server]", ProbeLine(first, "SocialWalk", "text ServerLoginPanelView/Name"));
    const size_t picked = first.rfind("SocialWalk text ServerLoginPanelView/Name");
    EXPECT_EQ("text ServerLoginPanelView/Name [Loopback 2]",
              ProbeLine(first.substr(picked == std::string::npos ? 0 : picked), "SocialWalk", "text ServerLoginPanelView/Name"));
    // The form's buttons are not drawn: their places show the backdrop's
    // colour, with none of a button's orange.
    const std::string prompt = bundle + "/home/Documents/server_prompt.png";
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(prompt, rgba, width, height)) << prompt;
    for (const char* button : {"LoginPanel/Enter", "NewAccount"})
    {
        const ScreenRect place = ProbeRect(first, "SocialWalk", button);
        ASSERT_GT(place.right, place.left) << button << "\n" << first;
        EXPECT_GT(ShareNear(rgba, width, height, place, 24, 32, 64, 20), 0.95) << button;
        EXPECT_LT(ShareNear(rgba, width, height, place, 240, 170, 40, 40), 0.01) << button;
    }
    // The taps aimed at the form land on the backdrop, or on the panel's
    // face where it lies over them, and do nothing: the launch screen stays
    // on top (no account menu) and the typed log-in is the one account
    // log-in.
    for (const auto& aimed : {std::make_pair("LoginPanel/Enter", "Backdrop"), std::make_pair("NewAccount", "Backdrop"),
                              std::make_pair("Account", "Panel")})
        EXPECT_NE(std::string::npos, first.find(std::string(" aim ") + aimed.first + " -> hits " + aimed.second + " top Launch\n"))
            << aimed.first << "\n" << first;
    EXPECT_EQ(1u, CountConsoleLines(first, "LoginScreen: account answer code 0")) << first;
    // The rows' states in their colours: the open ones green, the closed
    // one grey.
    const std::string list = bundle + "/home/Documents/server_list.png";
    EXPECT_GT(ShareAroundText(list, first, "[Open]", 0, 255, 0), 0.02) << first;
    EXPECT_GT(ShareAroundText(list, first, "[New]", 0, 255, 0), 0.02) << first;
    EXPECT_GT(ShareAroundText(list, first, "[Closed]", 128, 128, 128), 0.02) << first;
    EXPECT_LT(ShareAroundText(list, first, "[Closed]", 0, 255, 0), 0.005) << first;
    // No game log-in left before the choice; the world keeps the pick.
    const std::string requests = ReadText(world.Folder() + "/game_server/requests.jsonl");
    EXPECT_EQ(std::string::npos, requests.find("\"AccountLogin\"")) << requests;
    EXPECT_NE(std::string::npos, ReadText(world.Folder() + "/accounts.json").find("\"server\": \"srv-0002\"")) << "the kept pick";
    // The world's ticket (the log-in's identifier fields) is in no line of
    // the output (the walk's own lines echo the typed password).
    const std::string mark = "[\"login_id2\", \"";
    const size_t at = requests.find(mark);
    ASSERT_NE(std::string::npos, at) << requests;
    const std::string ticket = requests.substr(at + mark.size(), requests.find('"', at + mark.size()) - at - mark.size());
    ASSERT_GE(ticket.size(), 16u);
    EXPECT_EQ(std::string::npos, first.find(ticket)) << ticket;

    // Then a log-out and a log-in again in the same run, the tables already
    // loaded: home comes up without the loading screen, and the back key
    // works on its screens as after the first log-in (the hub goes back).
    const std::string again = TypedLogIn("pilgrim", password) + "wait LoadingScreen;wait ServerNoticePopup;tap OK;gone ServerNoticePopup;"
                                                                 "wait HomeScreen;seen Tamsin;frames 30;"
                                                                 "tap Hub;wait MenuHubScreen;tap LogOut;wait ConfirmPopup;tap Yes;wait TitleScreen;" +
                              TypedLogIn("pilgrim", password) + "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;"
                                                                "wait HomeScreen;seen Tamsin;tap Hub;wait MenuHubScreen;backkey;gone MenuHubScreen;"
                                                                "wait HomeScreen;frames 30";
    std::string other;
    const std::string second = RunAccountWalk(world, "KORVA_LAUNCH_WALK", "", again, &other);
    ASSERT_NE(std::string::npos, second.find("SocialWalk done")) << second;
    ExpectEveryStepMet(second, again);
    EXPECT_NE(std::string::npos, second.find(" backkey -> ok ")) << second;
    EXPECT_EQ(1u, CountConsoleLines(second, "LoadingScreen: done, data version")) << second;
    EXPECT_EQ(std::string::npos, second.find("chooses its server")) << second;
    EXPECT_EQ(std::string::npos, second.find("ServerLoginScreen: enter")) << second;
}

// The log-in road's dialogs, each reached by taps in the playable world as
// a player meets it: the account notice when the world's log-in answer
// redirects the account there (its OK goes back to the launch screen); the
// content update when the world publishes new content while the player
// plays (its OK restarts the game at the title); the quit-or-retry dialog
// after the network error when the game server is dead and the player has
// no role yet (its retry runs the launch again). Each capture shows its
// panel and its text.
TEST(PlayerLogin, TheAccountNoticeTheContentUpdateAndTheQuitDialogOpenInThePlayableWorld)
{
    const char* const probe = "SocialWalk";
    {
        TestWorld world;
        ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
        ASSERT_TRUE(world.Register("noticed", "pw-Note-1"));
        ASSERT_TRUE(world.Register("updater", "pw-Upd-1"));
        ASSERT_TRUE(world.Restart([](const std::string& folder) {
            AnnounceToPlayer(folder, "noticed", R"({"login": {"redirect": 1}})");
            AnnounceToPlayer(folder, "updater", R"({"content": {"after": "HelpList", "version": 7}})");
        }));
        std::string bundle;
        const std::string noticeSteps = TypedLogIn("noticed", "pw-Note-1") +
                                        "wait NoticeScreen;seen Please read the notice;shot account_notice;tap OK;gone NoticeScreen;"
                                        "wait LoginPanel;shot notice_closed";
        const std::string notice = RunAccountWalk(world, "KORVA_LAUNCH_WALK", "", noticeSteps, &bundle);
        ASSERT_NE(std::string::npos, notice.find("SocialWalk done")) << notice;
        for (const std::string step : {"tap 7 tap Enter -> hits Enter top account_notice", "tap 8 wait NoticeScreen -> ok",
                                       "tap 9 seen Please read the notice -> ok", "tap 11 tap OK -> hits OK top Launch",
                                       "tap 12 gone NoticeScreen -> ok", "tap 13 wait LoginPanel -> ok top Launch"})
            EXPECT_NE(std::string::npos, notice.find("SocialWalk " + step)) << step << "\n" << notice;
        EXPECT_EQ("shot account_notice top account_notice gems none label [Your account]",
                  ProbeLine(notice, probe, "shot account_notice"));
        // The notice came instead of the player's information.
        EXPECT_EQ(std::string::npos, notice.find("request /api/player/information")) << notice;
        ExpectDialogDrawn(bundle + "/home/Documents/account_notice.png", ScreenRect{100, 420, 540, 500});

        const std::string updateSteps = TypedLogIn("updater", "pw-Upd-1") +
                                        "wait RoleCreationScreen;tap Name;type Updater;release;tap Submit;"
                                        "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;tap HelpList;"
                                        "wait NoticeScreen;seen New game content;shot content_update;tap OK;wait TitleScreen;"
                                        "shot update_restarted";
        const std::string update = RunAccountWalk(world, "KORVA_LAUNCH_WALK", "", updateSteps, &bundle);
        ASSERT_NE(std::string::npos, update.find("SocialWalk done")) << update;
        for (const std::string step : {"tap 17 tap HelpList -> hits HelpList top ContentUpdate", "tap 18 wait NoticeScreen -> ok",
                                       "tap 19 seen New game content -> ok", "tap 21 tap OK -> hits OK",
                                       "tap 22 wait TitleScreen -> ok top Title"})
            EXPECT_NE(std::string::npos, update.find("SocialWalk " + step)) << step << "\n" << update;
        EXPECT_EQ("shot content_update top ContentUpdate gems 40 label [Update]", ProbeLine(update, probe, "shot content_update"));
        ExpectDialogDrawn(bundle + "/home/Documents/content_update.png", ScreenRect{100, 420, 540, 500});
    }
    {
        TestWorld world("--dead game_server");
        ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
        ASSERT_TRUE(world.Register("stranded", "pw-Dead-1"));
        std::string bundle;
        const std::string steps = TypedLogIn("stranded", "pw-Dead-1") +
                                  "wait TwoLabelPanel;shot network_error;tap OK;gone TwoLabelPanel;wait LabelHolder;"
                                  "seen Leave the game or try again?;shot quit_dialog;tap Retry;gone LabelHolder;wait LoginPanel";
        const std::string quit = RunAccountWalk(world, "KORVA_LAUNCH_WALK", "", steps, &bundle);
        ASSERT_NE(std::string::npos, quit.find("SocialWalk done")) << quit;
        for (const std::string step : {"tap 8 wait TwoLabelPanel -> ok", "tap 10 tap OK -> hits OK", "tap 12 wait LabelHolder -> ok",
                                       "tap 13 seen Leave the game or try again? -> ok", "tap 15 tap Retry -> hits Retry",
                                       "tap 16 gone LabelHolder -> ok", "tap 17 wait LoginPanel -> ok top Launch"})
            EXPECT_NE(std::string::npos, quit.find("SocialWalk " + step)) << step << "\n" << quit;
        EXPECT_NE(std::string::npos, quit.find("account: the game log-in failed with code")) << quit;
        // The retry ran the launch again.
        EXPECT_EQ(2u, CountConsoleLines(quit, "LaunchScreen: launch")) << quit;
        ExpectDialogDrawn(bundle + "/home/Documents/quit_dialog.png", ScreenRect{100, 430, 540, 480});
    }
}

// A log-in while the game server does not answer (it holds its log-in
// answer back), by taps in the playable world: once the wait lasts, the
// waiting overlay's sign dims the launch screen and says that the game
// waits; a second tap on Enter meets the overlay and sends nothing; when the
// request times out, the network error and then the quit-or-retry dialog
// follow. The game's time is stopped (time scale 0) over the wait: the sign
// counts its moment in real time and shows all the same.
TEST(PlayerLogin, ALogInTheGameServerDoesNotAnswerShowsTheWaitingSignTakesNoSecondTapAndEndsInTheQuitDialog)
{
    TestWorld world("--hold AccountLogin");
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    ASSERT_TRUE(world.Register("waiter", "pw-Wait-1"));
    std::string bundle;
    const std::string steps = "tap Start;wait LaunchScreen;shot before_wait;tap Account;type waiter;tap Password;type pw-Wait-1;"
                              "release;timescale 0;press Enter;frames 20;waiting;seconds 1.2;waiting;shot login_waiting;timescale 1;press Enter;"
                              "timeout TwoLabelPanel;tap OK;gone TwoLabelPanel;wait LabelHolder;seen Leave the game or try again?;"
                              "waiting";
    const std::string out = RunAccountWalk(world, "KORVA_LAUNCH_WALK", "", steps, &bundle);
    ASSERT_NE(std::string::npos, out.find("SocialWalk done")) << out;
    // Up at once, its sign only once the wait lasts, gone with the answer.
    EXPECT_NE(std::string::npos, out.find("SocialWalk waiting True sign False\n")) << out;
    EXPECT_NE(std::string::npos, out.find("SocialWalk waiting True sign True\n")) << out;
    EXPECT_NE(std::string::npos, out.find("SocialWalk waiting False sign False\n")) << out;
    for (const std::string step : {"tap 8 timescale 0 -> ok 0", "tap 9 press Enter -> hits Enter", "tap 15 timescale 1 -> ok 1",
                                   "tap 16 press Enter -> hits TransitionBlocker", "tap 17 timeout TwoLabelPanel -> ok",
                                   "tap 20 wait LabelHolder -> ok", "tap 21 seen Leave the game or try again? -> ok"})
        EXPECT_NE(std::string::npos, out.find("SocialWalk " + step)) << step << "\n" << out;
    // One log-in went out: the second tap sent nothing.
    EXPECT_EQ(1u, CountConsoleLines(out, "LoginScreen: account log-in")) << out;
    EXPECT_EQ(1u, CountConsoleLines(out, "account: the game log-in failed with code 0")) << out;
    EXPECT_EQ(1u, CountConsoleLines(out, "request /api/account/login #")) << out;
    // The sign in the capture: the launch screen dimmed (its Log in button's
    // orange), the light panel of the line above the entries, dark text on it.
    std::vector<uint8_t> before, waiting;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/before_wait.png", before, width, height));
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/login_waiting.png", waiting, width, height));
    const ScreenRect button{210, 750, 430, 805}, panelBand{120, 222, 520, 228};
    EXPECT_GT(ShareNear(before, width, height, button, 240, 170, 40, 40), 0.3);
    EXPECT_LT(ShareNear(waiting, width, height, button, 240, 170, 40, 40), 0.05);
    EXPECT_LT(PanelShare(bundle + "/home/Documents/before_wait.png", panelBand), 0.1);
    EXPECT_GT(PanelShare(bundle + "/home/Documents/login_waiting.png", panelBand), 0.9);
    EXPECT_TRUE(TextReadable(bundle + "/home/Documents/login_waiting.png", 140, 235, 500, 265));
}

namespace
{
// The saved login's file read back with the deployment's scramble key (its
// eight hexadecimal digits): each byte of the text is XORed with the key's
// byte of its position plus the position, modulo 256.
std::string UnscrambledSavedLogin(const std::string& file, const std::string& deployment)
{
    const std::string text = ReadText(file), settings = ReadText(deployment);
    const std::string member = "\"scramble_key\": \"";
    const size_t at = settings.find(member);
    if (at == std::string::npos || text.size() % 2 != 0)
        return "(unreadable)";
    const std::string keyHex = settings.substr(at + member.size(), 8);
    int key[4];
    for (int i = 0; i < 4; ++i)
        key[i] = std::stoi(keyHex.substr(i * 2, 2), nullptr, 16);
    std::string plain;
    for (size_t i = 0; i * 2 < text.size(); ++i)
        plain += char(std::stoi(text.substr(i * 2, 2), nullptr, 16) ^ ((key[i % 4] + int(i % 256)) % 256));
    return plain;
}

// The share of a rectangle's pixels that differ between two captures.
double ChangedShare(const std::string& a, const std::string& b, const ScreenRect& r)
{
    std::vector<uint8_t> first, second;
    unsigned width = 0, height = 0, width2 = 0, height2 = 0;
    if (!ReadPng(a, first, width, height) || !ReadPng(b, second, width2, height2) || width != width2 || height != height2)
        return -1;
    int changed = 0, all = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x, ++all)
        {
            const uint8_t* p = PixelAt(first, width, height, x, height - 1 - y);
            const uint8_t* q = PixelAt(second, width, height, x, height - 1 - y);
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
        }
    return all ? double(changed) / all : 0;
}
} // namespace

// Remember me across restarts of the player on one home folder, by taps in
// the playable world: a log-in with the box ticked saves the name and the
// password, and the next start draws both in the launch screen's entries
// (the password as its mask) with the box ticked, and logs in again from
// them with one tap; that log-in with the box unticked keeps the name only,
// so the start after it draws the name, the password entry's own prompt and
// an unticked box. No run logs the password.
TEST(PlayerLogin, RememberMeFillsTheLaunchScreensEntriesAndTickBoxOnTheNextStartInThePlayableWorld)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    ASSERT_TRUE(world.Register("saver", "pw-Save-1"));
    const char* const probe = "SocialWalk";
    const std::string deployment = world.Folder() + "/deployment.json";
    std::string bundle;
    const std::string first = RunAccountWalk(world, "KORVA_LAUNCH_WALK", "",
                                             "tap Start;wait LaunchScreen;wait LoginPanel;ticked Remember;tap Account;type saver;"
                                             "tap Password;type pw-Save-1;release;click Remember;ticked Remember;tap Enter;"
                                             "wait RoleCreationScreen",
                                             &bundle);
    ASSERT_NE(std::string::npos, first.find("SocialWalk done")) << first;
    EXPECT_EQ("ticked Remember False mark 0", ProbeLine(first, probe, "ticked Remember")) << "nothing saved yet: the box starts unticked";
    EXPECT_NE(std::string::npos, first.find("SocialWalk ticked Remember True mark 1")) << first;
    EXPECT_NE(std::string::npos, first.find("SocialWalk tap 12 wait RoleCreationScreen -> ok")) << first;
    const std::string saved = bundle + "/home/Documents/login.saved";
    EXPECT_EQ(R"({"account":"saver","password":"pw-Save-1"})", UnscrambledSavedLogin(saved, deployment));

    const std::string second = RunAccountWalkOn(world, "KORVA_LAUNCH_WALK", "",
                                                "tap Start;wait LaunchScreen;wait LoginPanel;drawn Account;drawn Password;"
                                                "ticked Remember;rect Remember;shot remembered;click Remember;tap Enter;"
                                                "wait RoleCreationScreen",
                                                bundle);
    ASSERT_NE(std::string::npos, second.find("SocialWalk done")) << second;
    EXPECT_EQ("drawn Account [saver]", ProbeLine(second, probe, "drawn Account")) << second;
    EXPECT_EQ("drawn Password [*********]", ProbeLine(second, probe, "drawn Password")) << second;
    EXPECT_EQ("ticked Remember True mark 1", ProbeLine(second, probe, "ticked Remember")) << second;
    // The filled entries log in with no typing: the account service got the
    // saved name and password again.
    EXPECT_NE(std::string::npos, second.find("SocialWalk tap 10 wait RoleCreationScreen -> ok")) << second;
    EXPECT_NE(std::string::npos, second.find("LoginScreen: account answer code 0")) << second;
    EXPECT_EQ(R"({"account":"saver","password":""})", UnscrambledSavedLogin(saved, deployment)) << "unticked: the name only";

    const std::string third = RunAccountWalkOn(world, "KORVA_LAUNCH_WALK", "",
                                               "tap Start;wait LaunchScreen;wait LoginPanel;drawn Account;drawn Password;"
                                               "ticked Remember;shot forgotten",
                                               bundle);
    ASSERT_NE(std::string::npos, third.find("SocialWalk done")) << third;
    EXPECT_EQ("drawn Account [saver]", ProbeLine(third, probe, "drawn Account")) << third;
    EXPECT_EQ("drawn Password [Password]", ProbeLine(third, probe, "drawn Password")) << third;
    EXPECT_EQ("ticked Remember False mark 0", ProbeLine(third, probe, "ticked Remember")) << third;
    for (const std::string* output : {&first, &second, &third})
        EXPECT_EQ(std::string::npos, output->find("pw-Save-1\n")) << *output;
    EXPECT_EQ(std::string::npos, second.find("pw-Save-1")) << "the filled password is never logged";
    // The pixels: the check mark drawn in the box on the start after the
    // ticked log-in and gone on the start after the unticked one.
    const ScreenRect box = ProbeRect(second, probe, "Remember");
    ASSERT_GT(box.right, box.left) << ProbeLine(second, probe, "rect Remember");
    const std::string shots = bundle + "/home/Documents/";
    EXPECT_GT(ChangedShare(shots + "remembered.png", shots + "forgotten.png", Inset(box, 8, 8)), 0.2);
}
