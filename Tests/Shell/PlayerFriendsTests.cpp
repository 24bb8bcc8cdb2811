// The friend screens and the mailbox in the running player, on the content
// kit's prefabs against the game-server peer, which keeps the friends,
// requests, flags and mails: the friend list joins the profile and the
// friend list answers over ten recycled rows of 25 friends, a scripted tap
// claims a friend's gift, two taps select and accept a request up to the
// friend limit, the profile panel opens a private line that the peer's
// channel receives, and four taps read a mail, go back and delete it. The
// peer's records and screenshots with pixel probes show each change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The probe whose console lines the run is read by.
const char* const kFriendsProbe = "FriendsProbe";
// How far each channel of a pixel may lie from the colour it is counted as.
const int kFriendsTolerance = 30;

// The share of the rectangle's inner pixels (a 4-pixel margin left out)
// near the colour.
double FriendsShare(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const ScreenRect& r, int red, int green, int blue)
{
    return ShareNear(rgba, width, height, Inset(r, 4, 4), red, green, blue, kFriendsTolerance);
}

// The friends of the scenario: f1 can be claimed from, f2 not; every friend
// can be sent a gift.
std::string FriendsEntries(int count)
{
    std::string list;
    for (int i = 1; i <= count; ++i)
    {
        char entry[400];
        std::snprintf(entry, sizeof entry,
                      R"(%s{"uid": "f%d", "nickname": "%s", "level": %d, "rank_no": "%s", "wins": %d, "losses": 1, "face": "101",
                          "can_claim": %s, "can_send": true, "friend_count": 4, "friend_limit": 30, "group_name": "%s"})",
                      i > 1 ? ", " : "", i, i == 1 ? "Ann" : i == 2 ? "[ff0000]Bob[-] <b>x</b>" : ("Friend " + std::to_string(i)).c_str(), 10 + i,
                      i == 2 ? "~" : std::to_string(100 + i).c_str(), i == 1 ? 3 : 0, i == 1 ? "true" : "false",
                      i == 2 ? "" : "Blades");
        list += entry;
    }
    return "[" + list + "]";
}

std::string FriendsScenario(const std::string& extraAnswers)
{
    return R"({"answers": {
        "AccountLogin": {"data": {"id": "1001"}},
        "Player": {"data": {"id": "1001", "name": "Me", "level": 20, "gold": 30, "gain1": 0, "gain2": 0, "gain3": 0,
                            "reset_mark": 0, "kind": 1, "energy": 7, "energy_cap": 100, "side_count": 1, "friend_limit": 26, )" +
           FinishedGuidesMember() + "}}" +
           extraAnswers + R"(},
      "friends": {"player": "1001", "limit": 26, "friends": )" +
           FriendsEntries(25) + R"(,
        "candidates": [{"uid": "c1", "nickname": "Eve", "level": 9, "wins": 3, "losses": 1},
                       {"uid": "1001", "nickname": "Me", "level": 20}],
        "requests": [{"uid": "r1", "nickname": "Cy", "level": 3, "wins": 1, "losses": 1},
                     {"uid": "r2", "nickname": "Di", "level": 4, "wins": 0, "losses": 0}],
        "mails": [{"mail_id_text": "m1", "to_user": "Ann", "body_": "hello\\nthere", "status": "u"},
                  {"mail_id_text": "m2", "to_user": "Bob", "body_": "read one", "status": "r"},
                  {"mail_id_text": "m3", "to_user": "<i>Cy</i>", "body_": "unread too", "status": "u"}]}})";
}

std::string RunFriendsBundle(const PluginsTestPeer& peer, const std::string& bundle, int frames, const std::string& input)
{
    std::string arguments = "-frames " + std::to_string(frames);
    if (!input.empty())
    {
        WriteTextFile(bundle + "/taps.txt", input);
        arguments += " -input " + bundle + "/taps.txt";
    }
    std::string output;
    RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + peer.state +
                  "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
              arguments, &output);
    return output;
}

std::string RunFriendsProbe(const PluginsTestPeer& peer, const std::string& suite, const std::string& taps,
                            const std::string& points, int frames, const std::string& input, std::string* bundleOut)
{
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_FRIENDS_PROBE_DLL,
        "prefab FriendsProbe 1100\n  node \"Friends Probe\"\n    script FriendsProbe FriendsProbe.dll\n      taps = \"" + taps +
            "\"\n      points = \"" + points + "\"\n      suite = \"" + suite + "\"\nend\n",
        "korva-friends-", &error);
    if (bundle.empty())
        return "(no bundle) " + error;
    *bundleOut = bundle;
    return RunFriendsBundle(peer, bundle, frames, input);
}

size_t FriendsCount(const PluginsTestPeer& peer, const std::string& name)
{
    size_t n = 0;
    for (const PlatformJson& record : peer.Requests())
        n += record.TextOf("name") == name;
    return n;
}
} // namespace

TEST(PlayerFriends, TheFriendListRequestsProfileAndMailboxActAtThePeerByScriptedTaps)
{
    PluginsTestPeer peer("game_server", FriendsScenario(""));
    ASSERT_TRUE(peer.started) << peer.log;
    // The taps, each some frames after the screen it needs is ready (the
    // probe holds the frames back while it waits for an answer before a
    // tap): the claim button of the first row, the first request row, the
    // accept button, the first mail row, the back button, the first mail
    // row, delete.
    const int taps[] = {380, 615, 665, 1450, 1505, 1595, 1650};
    const int points[][2] = {{480, 120}, {320, 120}, {200, 860}, {320, 120}, {70, 50}, {320, 120}, {470, 880}};
    std::string input, tapList, pointList;
    for (int i = 0; i < 7; ++i)
    {
        const std::string at = " " + std::to_string(points[i][0]) + " " + std::to_string(points[i][1]) + "\n";
        // Each tap comes as soon as the probe is ready for it, at its frame
        // at the latest.
        input += std::to_string(taps[i]) + " when FriendsProbe ready for tap " + std::to_string(i) + " True\n" + std::to_string(taps[i]) +
                 " touch 1 began" + at + std::to_string(taps[i] + 2) + " touch 1 ended" + at;
        tapList += (i ? "," : "") + std::to_string(taps[i]);
        pointList += (i ? ";" : "") + std::to_string(points[i][0]) + " " + std::to_string(points[i][1]);
    }
    std::string bundle;
    const std::string output = RunFriendsProbe(peer, "road", tapList, pointList, 2600, input, &bundle);
    ASSERT_NE(std::string::npos, output.find("FriendsProbe done")) << output;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ("ready for tap " + std::to_string(i) + " True", ProbeLine(output, kFriendsProbe, "ready for tap " + std::to_string(i))) << output;

    // The join: ten rows for 25 friends, the count once both answers are in,
    // the badge of the profile's count; the rows follow the records' flags,
    // the names escaped, the none-marker a placeholder.
    EXPECT_EQ("home True chat True bottom home True", ProbeLine(output, kFriendsProbe, "home True"));
    EXPECT_EQ("list rows 10 shown 10 count [25/26] badge True overlay False", ProbeLine(output, kFriendsProbe, "list rows")) << output;
    EXPECT_EQ("row 0 f1 [Ann] [Level 11] [75%] [101] claim claim_ready True send send_ready_ok True", ProbeLine(output, kFriendsProbe, "row 0"));
    EXPECT_EQ("row 1 f2 [[\\u200Bff0000]Bob[\\u200B-] <b>x</b>] [Level 12] [0%] [-] claim claim_done False send send_ready_ok True",
              ProbeLine(output, kFriendsProbe, "row 1"));
    EXPECT_EQ("point claim0 480 120", ProbeLine(output, kFriendsProbe, "point claim0")) << "the claim tap's point";
    // The scripted claim: energy 7 -> 8 from the success answer, the done
    // picture, the button disabled; a second click sends nothing.
    EXPECT_EQ("claimed energy 7 -> 8 claim claim_done False flag False", ProbeLine(output, kFriendsProbe, "claimed")) << output;
    EXPECT_EQ("second claim pending False", ProbeLine(output, kFriendsProbe, "second claim")) << output;
    EXPECT_EQ("sent send_done_ok False energy 8", ProbeLine(output, kFriendsProbe, "sent ")) << output;
    EXPECT_EQ(1u, FriendsCount(peer, "FriendAccept"));
    EXPECT_EQ(1u, FriendsCount(peer, "FriendRefuse"));
    // Dragging five rows in one frame moves five slots; no row is made.
    const std::string dragged = ProbeLine(output, kFriendsProbe, "dragged slots");
    EXPECT_EQ("dragged slots 3,4,5,6,7,8,9,10,11,12 last f13 [Friend 13] children 10", dragged) << output;
    EXPECT_EQ("back slots -1h,0,1,2,3,4,5,6,7,8", ProbeLine(output, kFriendsProbe, "back slots")) << output;
    EXPECT_EQ("reload badges 1 rows 10 children 10 count [25/26]", ProbeLine(output, kFriendsProbe, "reload badges")) << output;

    // The requests: opening them removes the badge and the count; the tap
    // selects the first, the accept reaches the limit, a second accept at
    // the limit sends nothing, the list reloads with the new friend.
    EXPECT_EQ("requests 2 count [25/26] badge after False side count 0", ProbeLine(output, kFriendsProbe, "requests ")) << output;
    EXPECT_EQ("selected r1 background s1 accept accept_btn_s", ProbeLine(output, kFriendsProbe, "selected")) << output;
    EXPECT_EQ("accepted count [26/26] rows 1 reload True", ProbeLine(output, kFriendsProbe, "accepted")) << output;
    EXPECT_EQ("at the limit busy False", ProbeLine(output, kFriendsProbe, "at the limit")) << output;
    EXPECT_EQ(1u, FriendsCount(peer, "FriendRequestAnswer")) << "the accept at the limit sent nothing";
    EXPECT_EQ("reloaded count [26/26] rows 10 children 10 badges 1", ProbeLine(output, kFriendsProbe, "reloaded")) << output;

    // The profile panel and the private line the peer's channel received.
    EXPECT_EQ("profile f2 [[\\u200Bff0000]Bob[\\u200B-] <b>x</b>] [-] [Level 12] group [No motto yet.]", ProbeLine(output, kFriendsProbe, "profile f2")) << output;
    EXPECT_EQ("whisper top home True target f2", ProbeLine(output, kFriendsProbe, "whisper")) << output;
    bool line = false;
    for (const PlatformJson& record : peer.Requests())
        line |= record.TextOf("channel") == "socket" && record.TextOf("to") == "f2" && record.TextOf("text").find("hello friend") != std::string::npos;
    EXPECT_TRUE(line) << ReadText(peer.state + "/requests.jsonl");

    // The mailbox: the unread count moves with the read, the delete and the
    // read-all, each after the peer's answer; compose reaches the peer.
    EXPECT_EQ("mails 3 unread 2 profile 2 preview [Ann:hello\\nthere] state mail_new", ProbeLine(output, kFriendsProbe, "mails ")) << output;
    EXPECT_EQ("opened [Ann] [hello|   there] icon mail_icon_det", ProbeLine(output, kFriendsProbe, "opened")) << output;
    EXPECT_EQ("after back unread 1 state mail_state_opened profile 1", ProbeLine(output, kFriendsProbe, "after back")) << output;
    EXPECT_EQ("deleted rows 2 unread 1 detail False", ProbeLine(output, kFriendsProbe, "deleted")) << output;
    EXPECT_EQ("marking 1 state before the answer mail_new", ProbeLine(output, kFriendsProbe, "marking")) << "shown read only after the answer";
    EXPECT_EQ("refused read unread 1 state mail_new profile 1", ProbeLine(output, kFriendsProbe, "refused read")) << output;
    EXPECT_EQ("all read unread 0 profile 0", ProbeLine(output, kFriendsProbe, "all read")) << output;
    EXPECT_EQ("compose panel True receiver input True", ProbeLine(output, kFriendsProbe, "compose panel")) << output;
    EXPECT_EQ("compose frame typing False 100 left True 0", ProbeLine(output, kFriendsProbe, "compose frame")) << output;
    EXPECT_EQ("composed sent True", ProbeLine(output, kFriendsProbe, "composed")) << output;

    // The peer's records: the claim, the gift, the new friend, the request
    // left at the limit, the mails read and deleted, the mail sent as typed.
    PlatformJson world;
    ASSERT_TRUE(PlatformJson::Parse(ReadText(peer.state + "/friends.json"), &world));
    const std::string worldText = world.Write();
    EXPECT_NE(std::string::npos, worldText.find(R"("claims":["f1"])")) << worldText;
    EXPECT_NE(std::string::npos, worldText.find(R"("gifts":["f2"])")) << worldText;
    EXPECT_NE(std::string::npos, worldText.find(R"("requests":[{"uid":"r2")")) << worldText;
    EXPECT_NE(std::string::npos, worldText.find(R"("uid":"r1")")) << worldText;
    EXPECT_EQ(std::string::npos, worldText.find(R"("mail_id_text":"m1")")) << worldText;
    EXPECT_NE(std::string::npos, worldText.find(R"("sent_mails":[{"to_user":"Bob","body_":"see you <b>soon</b>"}])")) << worldText;
    EXPECT_EQ(3u, FriendsCount(peer, "MailRead")) << "the first mail by the back tap, the third refused once, then read";

    // The screenshots: the first row's claim button green and its send
    // button blue, the second row's claim button grey; the unread marks red,
    // and the first mark grey after it was read.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/friends.png", rgba, width, height));
    EXPECT_GT(FriendsShare(rgba, width, height, ProbeRect(output, kFriendsProbe, "claim0"), 40, 200, 60), 0.9) << ProbeLine(output, kFriendsProbe, "rect claim0");
    EXPECT_GT(FriendsShare(rgba, width, height, ProbeRect(output, kFriendsProbe, "send0"), 40, 120, 230), 0.9) << ProbeLine(output, kFriendsProbe, "rect send0");
    EXPECT_GT(FriendsShare(rgba, width, height, ProbeRect(output, kFriendsProbe, "claim1"), 110, 110, 110), 0.9) << ProbeLine(output, kFriendsProbe, "rect claim1");
    // The second friend's name carries a colour tag: it is drawn in the
    // label's white, none of it red.
    const ScreenRect name1 = ProbeRect(output, kFriendsProbe, "name1");
    EXPECT_GT(FriendsShare(rgba, width, height, name1, 255, 255, 255), 0.05) << ProbeLine(output, kFriendsProbe, "rect name1");
    EXPECT_EQ(0.0, FriendsShare(rgba, width, height, name1, 255, 0, 0)) << ProbeLine(output, kFriendsProbe, "rect name1");
    // A long name starts at its label and runs right: none of it left of
    // the row.
    ScreenRect leftOfRow;
    leftOfRow.top = name1.top;
    leftOfRow.bottom = name1.bottom;
    leftOfRow.right = 24;
    EXPECT_EQ(0.0, FriendsShare(rgba, width, height, leftOfRow, 255, 255, 255)) << ProbeLine(output, kFriendsProbe, "rect name1");
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/mail.png", rgba, width, height));
    EXPECT_GT(FriendsShare(rgba, width, height, ProbeRect(output, kFriendsProbe, "mail0"), 230, 40, 40), 0.9) << ProbeLine(output, kFriendsProbe, "rect mail0");
    // The marks are snapped to their 16-pixel pictures: a smaller inside.
    EXPECT_GT(FriendsShare(rgba, width, height, ProbeRect(output, kFriendsProbe, "mail1"), 120, 120, 120), 0.5) << ProbeLine(output, kFriendsProbe, "rect mail1");
    EXPECT_LT(FriendsShare(rgba, width, height, ProbeRect(output, kFriendsProbe, "mail1"), 230, 40, 40), 0.05) << "the read mail's mark is not red";
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/mailread.png", rgba, width, height));
    EXPECT_GT(FriendsShare(rgba, width, height, ProbeRect(output, kFriendsProbe, "mail0"), 120, 120, 120), 0.5) << "the first mark after the read";
    EXPECT_LT(FriendsShare(rgba, width, height, ProbeRect(output, kFriendsProbe, "mail0"), 230, 40, 40), 0.05) << "no longer red";
}

// A friend list whose list answer fails leaves again, without the waiting
// overlay.
TEST(PlayerFriends, AFailedFriendListAnswerClosesTheList)
{
    PluginsTestPeer peer("game_server", FriendsScenario(R"(, "FriendList": {"code": 0, "msg": "down"})"));
    ASSERT_TRUE(peer.started) << peer.log;
    std::string bundle;
    const std::string output = RunFriendsProbe(peer, "failing", "", "", 3000, "", &bundle);
    ASSERT_NE(std::string::npos, output.find("FriendsProbe done")) << output;
    EXPECT_EQ("after the failed list top home overlay False", ProbeLine(output, kFriendsProbe, "after the failed list")) << output;
}

// Broken answers: the friend list's rows show only the friends the table
// holds (no null, id-less or repeated element takes a row); a mailbox shown
// only to compose leaves the profile's unread count alone; a refused delete
// keeps the mail and is not logged as done; owned portraits that name no
// card are skipped; the session's reset drops the friends.
TEST(PlayerFriends, BrokenAnswersShowWhatTheyHoldAndLoseNothing)
{
    PluginsTestPeer peer("game_server", FriendsScenario(R"(,
        "Player": {"data": {"id": "1001", "name": "Me", "level": 20, "gold": 30, "gain1": 0, "gain2": 0, "gain3": 0,
                            "reset_mark": 0, "kind": 1, "energy": 7, "friend_limit": 26, "top_count": 4, )" +
                                        FinishedGuidesMember() + R"(}},
        "FriendList": {"data": {"friends": [null, 5, {"nickname": "no id"}, {"uid": "f1", "nickname": "Ann"},
                                            {"uid": "f1", "nickname": "Again"}, {"uid": 7, "nickname": "Num"}]}},
        "MailDelete": {"code": 0, "msg": "kept"},
        "PortraitList": {"data": {"avatars": [null, "101", {"key": "102"}, ["102"]]}})"));
    ASSERT_TRUE(peer.started) << peer.log;
    std::string bundle;
    const std::string output = RunFriendsProbe(peer, "broken", "", "", 3000, "", &bundle);
    ASSERT_NE(std::string::npos, output.find("FriendsProbe done")) << output;
    EXPECT_EQ("bad list count [2/26] rows f1:Ann 7:Num h h h h h h h h", ProbeLine(output, kFriendsProbe, "bad list")) << output;
    EXPECT_EQ("unasked profile list open True joined False", ProbeLine(output, kFriendsProbe, "unasked profile")) << output;
    EXPECT_EQ("compose only unread 4 -> 4 -> 4", ProbeLine(output, kFriendsProbe, "compose only")) << output;
    EXPECT_EQ("refused delete rows 3 detail True", ProbeLine(output, kFriendsProbe, "refused delete")) << output;
    EXPECT_NE(std::string::npos, output.find("the server refused the delete; the mail stays: m1")) << output;
    EXPECT_EQ("bad portraits cells 000000=0 1_3_0000000101=101 2_2_0000000102=- arranged True", ProbeLine(output, kFriendsProbe, "bad portraits"))
        << output;
    EXPECT_EQ("reset friends none", ProbeLine(output, kFriendsProbe, "reset friends")) << output;
    EXPECT_EQ(std::string::npos, output.find("NullReferenceException")) << output;
}

// The settings screen: the switches survive a restart of the player, the
// portrait picker offers only owned cells, and a rename is checked here
// (a backslash, an empty and a banned name send nothing) and at the peer (a
// taken name is refused there and the panel stays), then sent as typed.
TEST(PlayerFriends, TheSettingsSwitchesSurviveARestartAndARenameIsCheckedHereAndAtThePeer)
{
    PluginsTestPeer peer("game_server", R"({"answers": {
        "AccountLogin": {"data": {"id": "1001"}},
        "Player": {"data": {"id": "1001", "name": "Me", "level": 20, "gold": 30, "gain1": 0, "gain2": 0, "gain3": 0,
                            "reset_mark": 0, "kind": 1, "portrait": "0", )" +
                                FinishedGuidesMember() + R"(}}},
      "friends": {"player": "1001", "owned_portraits": ["101"], "taken_names": ["taken"]}})");
    ASSERT_TRUE(peer.started) << peer.log;
    std::string bundle;
    const std::string first = RunFriendsProbe(peer, "settings", "", "", 4000, "", &bundle);
    ASSERT_NE(std::string::npos, first.find("FriendsProbe done")) << first;
    EXPECT_EQ("switches first sw_on_a/sw_on_b sw_on_a/sw_on_b sw_on_a/sw_on_b hint False", ProbeLine(first, kFriendsProbe, "switches")) << first;
    EXPECT_EQ("switch sides [On][Off]", ProbeLine(first, kFriendsProbe, "switch sides")) << first;
    EXPECT_EQ("cells 000000=0 1_3_0000000101=101 2_2_0000000102=-/frame_t2 99_4_0000000104=-/frame_t99", ProbeLine(first, kFriendsProbe, "cells"))
        << first;
    EXPECT_EQ("unowned tap portrait 0", ProbeLine(first, kFriendsProbe, "unowned tap"));
    EXPECT_EQ("owned tap portrait 101", ProbeLine(first, kFriendsProbe, "owned tap"));
    EXPECT_EQ("at once music 0 effects 1 option stored False", ProbeLine(first, kFriendsProbe, "at once")) << first;
    EXPECT_EQ("back closes the picker True screen open True", ProbeLine(first, kFriendsProbe, "back closes"));
    EXPECT_EQ("name panel max 28 current [Me]", ProbeLine(first, kFriendsProbe, "name panel"));
    EXPECT_EQ("submit [] checked none", ProbeLine(first, kFriendsProbe, "submit []"));
    EXPECT_EQ("submit [a\\b] checked none", ProbeLine(first, kFriendsProbe, "submit [a"));
    EXPECT_EQ("submit [you idiot] checked none", ProbeLine(first, kFriendsProbe, "submit [you"));
    EXPECT_EQ("dialog [name.change?]", ProbeLine(first, kFriendsProbe, "dialog [")) << first;
    EXPECT_EQ("taken panel open True name Me", ProbeLine(first, kFriendsProbe, "taken panel")) << first;
    EXPECT_EQ("renamed panel closed True name [ New Name ]", ProbeLine(first, kFriendsProbe, "renamed")) << first;
    EXPECT_EQ("portrait beside the name panel picker True name panel gone True kept True", ProbeLine(first, kFriendsProbe, "portrait beside"))
        << first;
    EXPECT_EQ("left True music 0 effects 1 option 0", ProbeLine(first, kFriendsProbe, "left ")) << first;
    std::vector<std::string> renames;
    size_t saves = 0;
    for (const PlatformJson& record : peer.Requests())
    {
        if (record.TextOf("name") == "PlayerRename")
            renames.push_back(record.Write());
        saves += record.TextOf("name") == "SettingsSave";
    }
    ASSERT_EQ(2u, renames.size()) << "only the taken and the good name reached the peer, the second confirmation sent nothing";
    EXPECT_NE(std::string::npos, renames[0].find(R"(["new_name","Taken"])")) << renames[0];
    EXPECT_NE(std::string::npos, renames[1].find(R"(["new_name"," New Name "])")) << renames[1];
    EXPECT_EQ(1u, saves) << "the portrait is saved once, when the screen is left";
    const std::string world = ReadText(peer.state + "/friends.json");
    EXPECT_NE(std::string::npos, world.find(R"("portrait_saves": [
  "101"
 ])")) << world;

    // A second run on the same preferences shows the switches as left.
    const std::string second = RunFriendsBundle(peer, bundle, 3000, "");
    ASSERT_NE(std::string::npos, second.find("FriendsProbe done")) << second;
    EXPECT_EQ("switches second sw_off/sw_off_b sw_on_a/sw_on_b sw_off/sw_off_b hint False", ProbeLine(second, kFriendsProbe, "switches")) << second;
}

// The friend search's candidates and add, the profile panel's remove and
// battle, the player list's filter on the kit's option list, the player list
// with only the own record, and the profile screen's row of cards and its
// two screens.
TEST(PlayerFriends, SearchAndAddRemoveAndBattleThePlayerListAndTheProfileCards)
{
    PluginsTestPeer peer("game_server", FriendsScenario(R"(,
        "PlayerList": [{"data": {"players_list": [{"uid": "1001", "nickname": "Me", "level": "20", "wins": "2", "games": "3"},
                                                  {"uid": "p1", "nickname": "Ama", "level": "5", "games": "0", "kind": "1"},
                                                  {"uid": "p2", "nickname": "Bo", "level": "6", "games": "0", "kind": "2"},
                                                  {"uid": "p3", "nickname": "Cid", "level": "7", "games": "0", "kind": "2"},
                                                  {"uid": "p4", "nickname": "Dan", "level": "8", "games": "0"}]}},
                       {"data": {"players_list": [{"uid": "1001", "nickname": "Me", "level": "20", "wins": "2", "games": "3"}]}}],
        "Profile": {"data": {"player": {"nickname": "Zed", "text_a": "[00ff00]hi", "type": "3"},
                             "cards": [{"nickname": "One"}, {"nickname": "Two", "type": "2"}, {"nickname": "Three"}]}})"));
    ASSERT_TRUE(peer.started) << peer.log;
    std::string bundle;
    const std::string output = RunFriendsProbe(peer, "more", "", "", 6000, "", &bundle);
    ASSERT_NE(std::string::npos, output.find("FriendsProbe done")) << output;
    EXPECT_EQ("search owner True count [25/26] rows c1:Eve:75% 1001:Me:--", ProbeLine(output, kFriendsProbe, "search owner")) << output;
    EXPECT_NE(std::string::npos, output.find("FriendsProbe notice [Choose a player first.]")) << output;
    EXPECT_NE(std::string::npos, output.find("FriendsProbe notice [You cannot add yourself.]")) << output;
    EXPECT_NE(std::string::npos, output.find("FriendsProbe notice [Request sent.]")) << output;
    EXPECT_EQ("selected c1 self background s_normal eve background s1", ProbeLine(output, kFriendsProbe, "selected")) << output;
    EXPECT_EQ("added reload True eve background s_normal", ProbeLine(output, kFriendsProbe, "added")) << output;
    EXPECT_EQ("search [Eve ] rows 0", ProbeLine(output, kFriendsProbe, "search [Eve ]")) << "the text is sent as typed";
    EXPECT_EQ("search [Eve] rows c1:Eve:75%", ProbeLine(output, kFriendsProbe, "search [Eve]")) << output;
    EXPECT_EQ(1u, FriendsCount(peer, "FriendRequest")) << "the own entry and nothing selected sent nothing";
    EXPECT_EQ("dialog [fr.del]", ProbeLine(output, kFriendsProbe, "dialog [")) << output;
    EXPECT_EQ("remove 0 sends False", ProbeLine(output, kFriendsProbe, "remove 0"));
    EXPECT_EQ("removed count [24/26] second row f3", ProbeLine(output, kFriendsProbe, "removed")) << output;
    EXPECT_EQ(1u, FriendsCount(peer, "FriendRemove")) << "a second confirmation while the first runs sends nothing";
    EXPECT_NE(std::string::npos, output.find("FriendProfilePanel: a battle against f1\n")) << output;
    EXPECT_EQ("battle screen True mode 7", ProbeLine(output, kFriendsProbe, "battle screen")) << output;
    // The battle against the friend: one mode-7 start naming the friend,
    // with the field a friend battle adds.
    size_t starts = 0;
    for (const PlatformJson& record : peer.Requests())
        if (record.TextOf("name") == "FightMode7")
        {
            ++starts;
            EXPECT_NE(std::string::npos, record.Write().find("\"f1\"")) << record.Write();
        }
    EXPECT_EQ(1u, starts) << ReadText(peer.state + "/requests.jsonl");
    EXPECT_EQ("left early top FriendListScreen", ProbeLine(output, kFriendsProbe, "left early")) << output;
    // The filter's option list from the kit: the three choices' captions at
    // the font's size; the third row centred, a press shows the band, the
    // centred row's tap area lies under it; an uncentred row's tap chooses
    // nothing, the centred one's keeps the rows of type 2 and closes the list.
    EXPECT_EQ("filter menu 0:[All]@24 1:[Online]@24 2:[Nearby level]@24 band False", ProbeLine(output, kFriendsProbe, "filter menu")) << output;
    EXPECT_EQ("filter centred 2 band True tap hits 2/Tap", ProbeLine(output, kFriendsProbe, "filter centred")) << output;
    // On the screenshot the band is drawn, a button's face, and the centred
    // caption reads dark in it.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/filter.png", rgba, width, height));
    const ScreenRect band = ProbeRect(output, kFriendsProbe, "filterband");
    EXPECT_GT(ShareNear(rgba, width, height, Inset(band, 8, 8), 240, 170, 40, 40), 0.5) << ProbeLine(output, kFriendsProbe, "rect filterband");
    EXPECT_TRUE(TextReadable(bundle + "/home/Documents/filter.png", band.left + 8, band.top + 8, band.right - 8, band.bottom - 8))
        << ProbeLine(output, kFriendsProbe, "rect filterband");
    // A row's portrait tapped through the raycast opens the kit's player
    // card with that player's texts for the list; its OK closes it; the
    // header's portrait (the player's own id) opens none and says why.
    EXPECT_EQ("card tap hits CardTap", ProbeLine(output, kFriendsProbe, "card tap")) << output;
    EXPECT_EQ("player card [Ama] [Level 5] [p1] owner True", ProbeLine(output, kFriendsProbe, "player card")) << output;
    EXPECT_EQ("card ok hits OK", ProbeLine(output, kFriendsProbe, "card ok")) << output;
    EXPECT_EQ("card closed True", ProbeLine(output, kFriendsProbe, "card closed")) << output;
    // A row's action button tapped through the raycast opens the kit's
    // action menu; its details choice shows the row's player card and its
    // close choice sends nothing; both close the menu.
    EXPECT_EQ("row actions hits Actions menu True hits Show open False card [Ama] hits Actions menu True hits Close open False",
              ProbeLine(output, kFriendsProbe, "row actions")) << output;
    EXPECT_EQ(0u, FriendsCount(peer, "ActionRequestPath"));
    EXPECT_EQ(std::string::npos, output.find("ActionMenuChain: the opened menu has no ActionMenu")) << output;
    EXPECT_EQ("own card tap hits CardTap", ProbeLine(output, kFriendsProbe, "own card tap")) << output;
    EXPECT_EQ("own card shown False", ProbeLine(output, kFriendsProbe, "own card shown")) << output;
    EXPECT_NE(std::string::npos, output.find("DialogSetups: no player card for the player's own id 1001")) << output;
    EXPECT_EQ("filtered rows p1:False p2:True p3:True p4:False menu open after an uncentred tap True after the tap False",
              ProbeLine(output, kFriendsProbe, "filtered rows")) << output;
    EXPECT_EQ("players header [Me] [Level 20] [66%] rows 0 children 0", ProbeLine(output, kFriendsProbe, "players header")) << output;
    EXPECT_EQ(std::string::npos, output.find("NullReferenceException")) << output;
    EXPECT_EQ("profile [Zed] [[\\u200B00ff00]hi] emblem type_3 content True cards profile_card_0@-25,-12[One] "
              "profile_card_1@145,-12[Two] profile_card_2@315,-12[Three]",
              ProbeLine(output, kFriendsProbe, "profile [")) << output;
    EXPECT_EQ("profile again cards 3", ProbeLine(output, kFriendsProbe, "profile again")) << "the first answer's cards are gone";
    EXPECT_EQ("profile second top share_reward", ProbeLine(output, kFriendsProbe, "profile second")) << output;
    EXPECT_EQ("profile first top PlayerSettingsScreen below ProfileScreen", ProbeLine(output, kFriendsProbe, "profile first")) << output;
    const std::string world = ReadText(peer.state + "/friends.json");
    EXPECT_NE(std::string::npos, world.find(R"("sent_requests": [
  "c1"
 ])")) << world;
    EXPECT_EQ(std::string::npos, world.find(R"("uid": "f2")")) << world;
}

// Two players in one playable world, two player processes against one set
// of peers, each logged in with its own account: the second player's world
// chat line reaches the first player's chat, whose tap on the sender's name
// opens the player-action popup; its friend button sends a request that the
// second player sees in its request screen and accepts, after which each is
// in the other's friend list; the first player creates a group in the group
// hub, the second finds it in the hub's list and applies, and the first
// accepts the application in the members tab, all by taps. Before that the
// first player sends the second a mail from its mailbox's form, both fields
// typed on the on-screen keyboard by the run's input, which the second
// finds, unread, in its mailbox opened from home. Screenshots of the popup,
// the player's card, the request row, the friend row and the mail row, with
// pixel probes.
TEST(PlayerFriends, TwoPlayersInOneWorldChatBefriendEachOtherAndShareAGroup)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    // The first player is the world's own level-18 player, whose gems pay
    // the group's fee (a new player's do not).
    const std::string veteran = world.VeteranPassword("veteran");
    ASSERT_FALSE(veteran.empty());
    ASSERT_TRUE(world.Register("borin", "pw-Two-2"));
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_FRIENDS_PROBE_DLL, "prefab TwoPlayersProbe 1100\n  node \"Two Players\"\n    script TwoPlayersProbe FriendsProbe.dll\nend\n",
        "korva-two-players-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string players[2][2] = {{"first veteran " + veteran + " Sable Borin", "first"},
                                       {"second borin pw-Two-2 Borin Sable", "second"}};
    // The first player's mail is typed: once its form is up, a tap on the
    // receiver's field, the name typed on the on-screen keyboard and Done,
    // then the same for the mail's text (each step once the probe says the
    // one before it took).
    const int kReceiverX = 320, kReceiverY = 330, kContentX = 320, kContentY = 440;
    WriteTextFile(bundle + "/mail_input.txt",
                  "1 wait TwoPlayers compose form up\n"
                  "1 touch 1 began " + std::to_string(kReceiverX) + " " + std::to_string(kReceiverY) + "\n"
                  "3 touch 1 ended " + std::to_string(kReceiverX) + " " + std::to_string(kReceiverY) + "\n"
                  "4 wait TwoPlayers receiver keyboard up True\n"
                  "4 keyboard text Borin\n"
                  "6 keyboard done\n"
                  "7 wait TwoPlayers receiver typed\n"
                  "7 touch 2 began " + std::to_string(kContentX) + " " + std::to_string(kContentY) + "\n"
                  "9 touch 2 ended " + std::to_string(kContentX) + " " + std::to_string(kContentY) + "\n"
                  "10 wait TwoPlayers content keyboard up True\n"
                  "10 keyboard text see you at the gate\n"
                  "12 keyboard done\n");
    std::string outputs[2];
    int status[2] = {-1, -1};
    std::vector<std::thread> runs;
    for (int i = 0; i < 2; ++i)
        runs.emplace_back(
            [&, i]()
            {
                status[i] = RunPlayer("KORVA_TWO_PLAYERS=\"" + std::string(players[i][0]) + "\" KORVA_BUNDLE_PATH=" + bundle +
                                          " KORVA_HOME=" + bundle + "/" + players[i][1] + " KORVA_DEPLOYMENT_FILE=" +
                                          world.Folder() + "/deployment.json",
                                      "-frames 60000" + std::string(i == 0 ? " -input " + bundle + "/mail_input.txt" : ""), &outputs[i]);
            });
    for (std::thread& run : runs)
        run.join();
    const std::string& ann = outputs[0];
    const std::string& bo = outputs[1];
    const char* const probe = "TwoPlayers";
    ASSERT_NE(std::string::npos, ann.find("TwoPlayers done")) << ann;
    ASSERT_NE(std::string::npos, bo.find("TwoPlayers done")) << bo;
    for (const std::string* output : {&ann, &bo})
    {
        EXPECT_EQ("login 0", ProbeLine(*output, probe, "login")) << *output;
        EXPECT_EQ("role True", ProbeLine(*output, probe, "role")) << *output;
    }
    EXPECT_EQ("home True chat True name Sable", ProbeLine(ann, probe, "home")) << ann;
    EXPECT_EQ("home True chat True name Borin", ProbeLine(bo, probe, "home")) << bo;

    // The other process sends its line as a player does: into the entry of
    // home's chat panel, whose Send sends it and empties the entry.
    EXPECT_EQ("chat shown True", ProbeLine(bo, probe, "chat shown")) << bo;
    EXPECT_EQ("chat send hits Send entry []", ProbeLine(bo, probe, "chat send")) << bo;
    // The line of blanks typed before it was not sent: the world's channel
    // received the hello lines and no line without a letter.
    EXPECT_EQ("blank send hits Send entry [   ]", ProbeLine(bo, probe, "blank send")) << bo;
    {
        std::istringstream records(ReadText(world.Folder() + "/game_server/requests.jsonl"));
        std::string record;
        unsigned hellos = 0, blanks = 0;
        while (std::getline(records, record))
        {
            PlatformJson entry;
            if (!PlatformJson::Parse(record, &entry) || entry.TextOf("channel") != "socket" || entry.TextOf("dir") != "C" ||
                entry.Find("text") == nullptr)
                continue;
            const std::string text = entry.TextOf("text");
            hellos += text.find("hello from Borin") != std::string::npos;
            blanks += text.find_first_not_of(" \t") == std::string::npos;
        }
        EXPECT_GT(hellos, 0u);
        EXPECT_EQ(0u, blanks);
    }
    // The chat line from the other process, the popup over it and its taps.
    EXPECT_EQ("line from Borin hello from Borin sender Borin", ProbeLine(ann, probe, "line from")) << ann;
    EXPECT_EQ("actions True name [Borin] labels [Add as friend] [Private chat] [Player card] [Close]",
              ProbeLine(ann, probe, "actions ")) << ann;
    // The popup opened both times by a tap on the sender's name: the ray
    // hits the name's link run of the line.
    EXPECT_EQ(2u, CountConsoleLines(ann, "TwoPlayers link tap hits RichTextRun\n")) << ann;
    EXPECT_EQ("friend tap hits Friend", ProbeLine(ann, probe, "friend tap")) << ann;
    EXPECT_EQ("info tap hits Info", ProbeLine(ann, probe, "info tap")) << ann;
    const std::string card = ProbeLine(ann, probe, "card ");
    EXPECT_EQ(0u, card.find("card [Borin] [")) << card;
    EXPECT_NE(std::string::npos, card.find("] id True")) << card;
    // The card's number is captioned as the player's id.
    EXPECT_EQ("card id caption [Player ID]", ProbeLine(ann, probe, "card id caption")) << ann;
    EXPECT_EQ("card close hits OK", ProbeLine(ann, probe, "card close")) << ann;

    // The mail: the first player types it into its mailbox's form to the
    // other's name and sends it; it reaches the other player's mailbox,
    // unread, with the sender's name and text.
    // Each leaves its mailbox by the screen's own Back, home again.
    EXPECT_EQ("mail tap hits Tabs", ProbeLine(ann, probe, "mail tap")) << ann;
    EXPECT_EQ("compose tap hits Delete", ProbeLine(ann, probe, "compose tap")) << ann;
    // Each field was typed where the input tapped it: the taps' points lie
    // in the fields' boxes, each field's keyboard came up, and the form
    // holds the typed texts when Send is tapped.
    for (const auto& field : {std::make_pair(std::string("mail.receiver"), std::make_pair(kReceiverX, kReceiverY)),
                              std::make_pair(std::string("mail.content"), std::make_pair(kContentX, kContentY))})
    {
        const ScreenRect box = ProbeRect(ann, probe, field.first);
        EXPECT_TRUE(box.left < field.second.first && field.second.first < box.right && box.top < field.second.second &&
                    field.second.second < box.bottom)
            << ProbeLine(ann, probe, "rect " + field.first);
    }
    EXPECT_EQ("receiver keyboard up True", ProbeLine(ann, probe, "receiver keyboard up")) << ann;
    EXPECT_EQ("receiver typed [Borin]", ProbeLine(ann, probe, "receiver typed")) << ann;
    EXPECT_EQ("content keyboard up True", ProbeLine(ann, probe, "content keyboard up")) << ann;
    EXPECT_EQ("content typed [see you at the gate]", ProbeLine(ann, probe, "content typed")) << ann;
    EXPECT_EQ("mail typed [Borin] [see you at the gate]", ProbeLine(ann, probe, "mail typed")) << ann;
    EXPECT_EQ("send mail tap hits Send", ProbeLine(ann, probe, "send mail tap")) << ann;
    EXPECT_EQ("mail sent True [Notice] [Your mail is sent.] [OK]", ProbeLine(ann, probe, "mail sent ")) << ann;
    EXPECT_EQ("mail sent tap hits OK", ProbeLine(ann, probe, "mail sent tap")) << ann;
    EXPECT_EQ("mail at the world True", ProbeLine(bo, probe, "mail at the world")) << bo;
    EXPECT_EQ("mail tap hits Tabs", ProbeLine(bo, probe, "mail tap")) << bo;
    EXPECT_EQ("mail from Sable [Sable:see you at the gate] unread mail_new", ProbeLine(bo, probe, "mail from")) << bo;
    for (const std::string* output : {&ann, &bo})
        EXPECT_EQ("mailbox back hits Back", ProbeLine(*output, probe, "mailbox back")) << *output;

    // The request in the other process, its accept, both friend lists.
    EXPECT_EQ("request from Sable True", ProbeLine(bo, probe, "request from")) << bo;
    EXPECT_EQ("request row [Sable]", ProbeLine(bo, probe, "request row")) << bo;
    // The shot's labels draw the font's current glyph places (the title,
    // the row's name and level, the count and the three buttons at least).
    const std::string glyphs = ProbeLine(bo, probe, "requests glyphs");
    EXPECT_NE(std::string::npos, glyphs.find(" labels, stale []")) << bo;
    EXPECT_GE(std::atoi(glyphs.c_str() + std::string("requests glyphs ").size()), 7) << glyphs;
    EXPECT_EQ(0u, ProbeLine(bo, probe, "row tap").find("row tap hits ")) << bo;
    EXPECT_EQ(std::string::npos, ProbeLine(bo, probe, "row tap").find("nothing")) << bo;
    EXPECT_EQ("accept tap hits Accept", ProbeLine(bo, probe, "accept tap")) << bo;
    EXPECT_EQ("friends with Sable True", ProbeLine(bo, probe, "friends with")) << bo;
    EXPECT_EQ("friends with Borin True", ProbeLine(ann, probe, "friends with")) << ann;
    const std::string friendRow = ProbeLine(ann, probe, "friend row");
    EXPECT_NE(std::string::npos, friendRow.find("[Borin] other True")) << friendRow;

    // The group of one that the other joined, each step a tap: the main
    // menu's Group for both; the create tab's name, kind, Create and Yes for
    // the first; the list's row and Join for the second; the members tab's
    // applications and Accept for the first.
    for (const std::string* output : {&ann, &bo})
    {
        EXPECT_EQ("menu tap hits Hub", ProbeLine(*output, probe, "menu tap")) << *output;
        EXPECT_EQ("group tap hits ScreenG", ProbeLine(*output, probe, "group tap")) << *output;
    }
    for (const char* tap : {"create tab hits TabCreate", "name tap hits Name", "kind tap hits KindButtnB", "create tap hits Create",
                            "yes tap hits Yes", "list tab hits TabList", "members tap hits TabMembers", "applications tap hits Applications",
                            "accept tap hits Accept"})
        EXPECT_EQ(tap, ProbeLine(ann, probe, std::string(tap).substr(0, std::string(tap).find(" hits")))) << ann;
    EXPECT_EQ(0u, ProbeLine(ann, probe, "applicant tap").find("applicant tap hits ")) << ann;
    EXPECT_EQ("group created True", ProbeLine(ann, probe, "group created")) << ann;
    EXPECT_EQ("listed [Lantern]", ProbeLine(bo, probe, "listed")) << bo;
    EXPECT_EQ(0u, ProbeLine(bo, probe, "group row tap").find("group row tap hits group_row__")) << bo;
    EXPECT_EQ("join tap hits Join", ProbeLine(bo, probe, "join tap")) << bo;
    EXPECT_EQ("applied True", ProbeLine(bo, probe, "applied")) << bo;
    EXPECT_EQ("application accepted True", ProbeLine(ann, probe, "application accepted")) << ann;
    EXPECT_EQ("member of Lantern True", ProbeLine(bo, probe, "member of")) << bo;

    // The peers' records: each player's book holds the other as a friend.
    const std::string books = ReadText(world.Folder() + "/game_server/friends.json");
    EXPECT_NE(std::string::npos, books.find("\"nickname\": \"Sable\"")) << books;
    EXPECT_NE(std::string::npos, books.find("\"nickname\": \"Borin\"")) << books;

    // The pictures: the popup's orange friend button on its light panel,
    // the card's panel, the names in the request and friend rows drawn.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/first/Documents/actions.png", rgba, width, height));
    EXPECT_GT(ShareNear(rgba, width, height, MiddleHalf(ProbeRect(ann, probe, "actions.friend")), 240, 170, 40, 40), 0.5)
        << ProbeLine(ann, probe, "rect actions.friend");
    EXPECT_GT(ShareNear(rgba, width, height, Inset(ProbeRect(ann, probe, "actions.panel"), 12, 12), 230, 225, 210, 30), 0.2)
        << ProbeLine(ann, probe, "rect actions.panel");
    ASSERT_TRUE(ReadPng(bundle + "/first/Documents/info.png", rgba, width, height));
    EXPECT_GT(ShareNear(rgba, width, height, Inset(ProbeRect(ann, probe, "info.panel"), 12, 12), 230, 225, 210, 30), 0.3)
        << ProbeLine(ann, probe, "rect info.panel");
    EXPECT_GT(ShareNear(rgba, width, height, Inset(ProbeRect(ann, probe, "info.idcaption"), -30, -2), 64, 31, 5, 60), 0.03)
        << ProbeLine(ann, probe, "rect info.idcaption");
    // The request row's name is read right of the name label's left end
    // (the box around the label reaches over the row's portrait).
    ASSERT_TRUE(ReadPng(bundle + "/second/Documents/requests.png", rgba, width, height));
    ScreenRect requester = ProbeRect(bo, probe, "requests.name");
    requester.left = (requester.left + requester.right) / 2;
    EXPECT_GT(ShareNear(rgba, width, height, requester, 255, 255, 255, 40), 0.05) << ProbeLine(bo, probe, "rect requests.name");
    // The mail's row in the second player's mailbox: its sender and text
    // drawn in white on the row.
    ASSERT_TRUE(ReadPng(bundle + "/second/Documents/mail.png", rgba, width, height));
    EXPECT_GT(ShareNear(rgba, width, height, ProbeRect(bo, probe, "mail.row"), 255, 255, 255, 40), 0.05)
        << ProbeLine(bo, probe, "rect mail.row");
    ASSERT_TRUE(ReadPng(bundle + "/first/Documents/friends.png", rgba, width, height));
    EXPECT_GT(ShareNear(rgba, width, height, ProbeRect(ann, probe, "friends.name"), 255, 255, 255, 40), 0.05)
        << ProbeLine(ann, probe, "rect friends.name");
}

namespace
{
// A tap walk from home in the playable world as one of the world's own
// players (the password the world drew for it at its start).
std::string RunVeteranWalk(TestWorld& world, const std::string& account, const std::string& role, const std::string& steps,
                           std::string* bundle)
{
    const std::string password = world.VeteranPassword(account);
    if (password.empty())
        return "(the world has no player " + account + ")";
    std::string error;
    *bundle = MakeKitBundleWithProbe(
        SHELL_FRIENDS_PROBE_DLL, "prefab SocialWalkProbe 1100\n  node \"Social Walk\"\n    script SocialWalkProbe FriendsProbe.dll\nend\n",
        "korva-veteran-walk-", &error);
    if (bundle->empty())
        return "(no bundle) " + error;
    std::string output;
    RunPlayer("KORVA_WALK_PLAYER=\"" + account + " " + password + " " + role + "\" KORVA_TAP_WALK=\"" + steps + "\" KORVA_BUNDLE_PATH=" +
                  *bundle + " KORVA_HOME=" + *bundle + "/home KORVA_DEPLOYMENT_FILE=" + world.Folder() + "/deployment.json",
              "-frames 60000", &output);
    WriteTextFile(*bundle + "/output.txt", output);
    return output;
}

// The screens of the social area as the tap walk below reaches them: each
// shot's name, the title its top label shows (the profile's is the
// player's name; null for a screen whose top label is not a title: the
// group hub's tab, the territory's Back), and
// the screen's own element the walk measures ("rect") after that shot.
struct WalkScreen
{
    const char* shot;
    const char* title;
    const char* element;
};
const WalkScreen kWalkScreens[] = {
    {"friends", "Friends", "Players"},
    {"players", "Players", "000000"},
    {"search", "Friends", "friend_player_row_0"},
    {"mailbox", "Mail", "0000"},
    {"profile", "Sable", "Settings"},
    {"settings", "Settings", "PortraitButton"},
    {"share", "Share and earn", "Share1"},
    {"share_popup", "Thanks for sharing!", "Web"},
    {"groups", nullptr, "group_row__0"},
    {"code", "Gift code", "Submit"},
    {"territory", nullptr, "plot_arr_1"},
    {"account_menu", "Account", "First"},
    {"account_bind", "Bind the account", "Bind"},
    {"password", "Change the password", "Change"}};

// The share of the rectangle's pixels at which two frames of one size
// differ (by more than 60 over the three channels).
double DifferingShare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, unsigned width, unsigned height, const ScreenRect& r)
{
    size_t all = 0, differing = 0;
    for (int y = std::max(0, r.top); y < std::min<int>(int(height), r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min<int>(int(width), r.right); ++x)
        {
            const size_t at = (size_t(y) * width + x) * 4;
            ++all;
            differing += std::abs(a[at] - b[at]) + std::abs(a[at + 1] - b[at + 1]) + std::abs(a[at + 2] - b[at + 2]) > 60;
        }
    return all > 0 ? double(differing) / double(all) : 0.0;
}
} // namespace

// Every screen of the social area in the running player on the playable
// world, reached from home by the taps a player makes (home's buttons, its
// menus and the screens' own buttons), each left by its own back or close
// button: the friend list with its player list and search, the mailbox,
// the profile with its settings and sharing (and the share popup), the
// group hub and the gift code from the main menu, the territory from the
// feature menu (the world's level-18 player reaches it), and, after the
// main menu's log-out, the launch screen's account menu with its bind and
// password forms. Every tap hits what it aims at and every wait is met; each
// screen's shot draws its title, draws its own element (a button, a row, a
// plot) where home shows something else, and differs from home over much of
// the frame.
// (The chat's player popups need another player's chat line: the
// two-player test reaches them.)
TEST(PlayerFriends, EverySocialScreenOpensFromHomeInThePlayableWorldAndIsLeftAgain)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    std::string bundle;
    const std::string output = RunVeteranWalk(
        world, "veteran", "Sable",
        "wait ServerNoticePopup;tap OK;wait HomeScreen;frames 10;shot home;"
        "tap Friends;wait FriendListScreen;shot friends;rect Players;tap Players;wait 000001;shot players;rect 000000;tap Back;"
        "wait FriendListScreen;tap Search;wait FriendSearchScreen;wait friend_player_row_1;shot search;rect friend_player_row_0;tap Back;"
        "wait FriendListScreen;tap Back;wait HomeScreen;"
        "tap Tabs;wait MailboxScreen;wait 0000;shot mailbox;rect 0000;tap Back;wait HomeScreen;"
        "tap Features;wait Third;tap Third;wait profile_card_0;shot profile;rect Settings;tap Settings;wait PlayerSettingsScreen;"
        "wait PortraitButton;shot settings;rect PortraitButton;tap Back;wait ProfileScreen;tap Share;wait ShareRewardScreen;wait Share1;"
        "shot share;rect Share1;tap Share1;wait Diffusion;shot share_popup;rect Web;tap Close;gone Diffusion;tap Close;wait ProfileScreen;"
        "tap Back;wait Third;tap Back;wait HomeScreen;"
        "tap Hub;wait MenuHubScreen;tap ScreenG;wait GroupHubScreen;wait group_row__0;shot groups;rect group_row__0;tap Back;"
        "wait MenuHubScreen;tap ScreenE;wait CodeEntryScreen;shot code;rect Submit;tap Back;wait MenuHubScreen;tap Back;wait HomeScreen;"
        "tap Territory;wait FeatureMenu;tap Territory;wait TerritoryMapScreen;wait Balance;shot territory;rect plot_arr_1;tap Back;"
        "wait FeatureMenu;tap Close;wait HomeScreen;"
        "tap Hub;wait MenuHubScreen;tap LogOut;wait Yes;tap Yes;wait TitleScreen;tap Start;wait LaunchScreen;tap NewAccount;"
        "wait AccountMenuScreen;shot account_menu;rect First;tap First;wait AccountBindForm;shot account_bind;rect Bind;tap Back;"
        "wait AccountMenuScreen;tap Second;wait PasswordChangeForm;shot password;rect Change;tap Back;wait AccountMenuScreen;tap Back;"
        "wait LaunchScreen",
        &bundle);
    const char* const probe = "SocialWalk";
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    EXPECT_EQ("home True login 0", ProbeLine(output, probe, "home")) << output;
    // Each tap hits the object it names, each wait and gone is met, each
    // measured element is found, and the
    // walk ends where its last step waits (the log-out's launch screen).
    size_t steps = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        char verb[16] = "", name[64] = "";
        if (line.rfind("SocialWalk tap ", 0) != 0 || std::sscanf(line.c_str(), "SocialWalk tap %*d %15s %63s", verb, name) != 2)
            continue;
        ++steps;
        const std::string result = line.substr(line.find(" -> ") + 4);
        if (std::string(verb) == "tap")
            EXPECT_EQ(0u, result.find("hits " + std::string(name) + " ")) << line;
        else if (std::string(verb) == "wait" || std::string(verb) == "gone" || std::string(verb) == "rect")
            EXPECT_EQ(0u, result.find("ok ")) << line;
    }
    EXPECT_EQ(115u, steps) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk tap 114 wait LaunchScreen -> ok top Launch")) << output;
    // The pictures.
    std::vector<uint8_t> home;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/home.png", home, width, height));
    ScreenRect frame;
    frame.right = int(width);
    frame.bottom = int(height);
    for (const WalkScreen& screen : kWalkScreens)
    {
        const std::string png = bundle + "/home/Documents/" + screen.shot + ".png";
        ExpectTitleDrawn(output, probe, screen.shot, png, screen.title);
        std::vector<uint8_t> rgba;
        unsigned w = 0, h = 0;
        ASSERT_TRUE(ReadPng(png, rgba, w, h)) << png;
        ASSERT_TRUE(w == width && h == height) << png;
        const ScreenRect element = ProbeRect(output, probe, screen.element);
        ASSERT_GT(element.right - element.left, 8) << ProbeLine(output, probe, std::string("rect ") + screen.element);
        // The element is drawn (its labels, pictures or text stand out of
        // its own face) where home shows something else.
        EXPECT_GT(StandingPixels(rgba, width, height, element), 100) << screen.shot << " " << screen.element;
        EXPECT_GT(DifferingShare(rgba, home, width, height, element), 0.5) << screen.shot << " " << screen.element;
        EXPECT_GT(DifferingShare(rgba, home, width, height, frame), 0.3) << screen.shot;
    }
    // The share screen's reward rows and its weekly bonus are dark slots:
    // their captions (the reward's name, the bonus and its count) are light
    // on them.
    const std::string share = bundle + "/home/Documents/share.png";
    for (const int y : {200, 260, 320})
        EXPECT_TRUE(TextReadable(share, 120, y - 18, 300, y + 18)) << "reward row at " << y;
    EXPECT_TRUE(TextReadable(share, 280, 550, 480, 630));
    // The mailbox's Delete or write reads dark on its red button.
    EXPECT_TRUE(TextReadable(bundle + "/home/Documents/mailbox.png", 396, 856, 544, 904));
}

namespace
{
// A tap walk from home in the playable world (SocialWalkProbe's
// KORVA_TAP_WALK steps) for a new account; the output, the bundle in *bundle.
std::string RunTapWalk(TestWorld& world, const std::string& account, const std::string& steps, std::string* bundle)
{
    if (!world.Register(account, "pw-Tap-1"))
        return "(the account could not be registered)";
    return RunSocialWalk(world, account + " pw-Tap-1 Tapper", steps, "korva-tap-walk-", 60000, bundle);
}

} // namespace

// A game server that stops answering under the friend list, by taps from
// home in the playable world: home's Friends opens the list, whose friend
// list request the world carries out and never answers. The waiting
// overlay is up at once and its sign shows once the wait lasts; when the
// request times out the log says so, the list closes, the overlay goes and
// the network notice says the server cannot be reached; its OK leaves home
// working (its mail button opens the mailbox with the world's mails).
TEST(PlayerFriends, AFriendListTheGameServerNeverAnswersTimesOutClosesAndLeavesHomeWorking)
{
    TestWorld world("--hold FriendList");
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    std::string bundle;
    const std::string output =
        RunTapWalk(world, "stranded",
                   "wait ServerNoticePopup;tap OK;wait HomeScreen;press Friends;frames 20;waiting;signed;waiting;shot dead_waiting;"
                   "timeout TwoLabelPanel;waiting;stack;shot dead_notice;tap OK;gone TwoLabelPanel;wait HomeScreen;tap Tabs;wait MailboxScreen;"
                   "wait 0000;shot dead_mailbox;tap Back;wait HomeScreen",
                   &bundle);
    const char* const probe = "SocialWalk";
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    // The list waits under the overlay, its sign shown once the wait lasts.
    EXPECT_NE(std::string::npos, output.find("SocialWalk tap 3 press Friends -> hits Friends top friends_and_requests")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk tap 6 signed -> ok top friends_and_requests")) << output;
    EXPECT_TRUE(LinesInOrder(output, {"SocialWalk waiting True sign False", "SocialWalk waiting True sign True",
                                      "SocialWalk shot dead_waiting top friends_and_requests",
                                      "request /api/friend/list/mine #", "SocialWalk waiting False sign False"}));
    // One friend list request, timed out after the requester's wait.
    EXPECT_EQ(1u, CountConsoleLines(output, "request /api/friend/list/mine #")) << output;
    const std::string failed = output.substr(output.find("request /api/friend/list/mine #"));
    EXPECT_NE(std::string::npos, failed.substr(0, failed.find('\n')).find(" failed (the request timed out) in ")) << failed.substr(0, 200);
    // The list closed under the notice, which names the fault; home's mail
    // button works after its OK.
    EXPECT_EQ("stack [Title home]", ProbeLine(output, probe, "stack")) << output;
    EXPECT_NE(std::string::npos, ProbeLine(output, probe, "shown dead_notice").find("[The game server cannot be reached.]")) << output;
    for (const char* step : {"tap 9 timeout TwoLabelPanel -> ok top home", "tap 13 tap OK -> hits OK top home", "tap 14 gone TwoLabelPanel -> ok",
                             "tap 16 tap Tabs -> hits Tabs top mailbox_in_tabs_popup", "tap 18 wait 0000 -> ok",
                             "tap 20 tap Back -> hits Back top home", "tap 21 wait HomeScreen -> ok"})
        EXPECT_NE(std::string::npos, output.find(std::string("SocialWalk ") + step)) << step << "\n" << output;
    // The pictures: the sign's light panel and its text over the dimmed
    // screen while the list waits, gone under the notice, whose title is
    // drawn; the mailbox's title drawn after it.
    const ScreenRect signBand{120, 264, 520, 276}, signText{150, 232, 490, 260};
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/dead_waiting.png", rgba, width, height));
    EXPECT_GT(ShareNear(rgba, width, height, signBand, 230, 225, 210, 16), 0.9);
    EXPECT_GT(StandingPixels(rgba, width, height, signText), 100);
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/dead_notice.png", rgba, width, height));
    EXPECT_LT(ShareNear(rgba, width, height, signBand, 230, 225, 210, 16), 0.1);
    ExpectTitleDrawn(output, probe, "dead_notice", bundle + "/home/Documents/dead_notice.png", "Notice");
    ExpectTitleDrawn(output, probe, "dead_mailbox", bundle + "/home/Documents/dead_mailbox.png", "Mail");
}

// The mailbox by taps from home: home's mail button, the world's first
// mail (it carries 50 gems), its claim button; the game server credits the
// gems once and the player's balance shows them, the detail view says the
// reward is claimed and the claim button is gone.
TEST(PlayerFriends, AMailsRewardIsClaimedByTapsFromHomeAndCreditedOnce)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    std::string bundle;
    const std::string output =
        RunTapWalk(world, "mailer",
                   "wait ServerNoticePopup;tap OK;wait HomeScreen;shot mail_home;tap Tabs;wait 0000;shot mail_list;tap 0000;wait Claim;text Reward;rect Reward;rect Claim;rect Detail/Frame;textbox Sender;textbox Body;shot mail_detail;"
                   "tap Claim;gone Claim;text Reward;shot mail_claimed;tap Back;tap Back;wait HomeScreen;shot mail_back;"
                   "tap Tabs;wait 0000;tap Delete;wait MailComposePanel;frames 5;text ToCaption;text TextCaption;text Send/Label;"
                   "text MailComposePanel/Title;rect MailComposePanel/Title;rect ToCaption;shot mail_compose;tap Receiver;type Nobody;tap Content;type See you at the gate;textbox Receiver;"
                   "textbox Content;rect ReceiverBack;rect ContentBack;shot mail_typed;tap Send;wait TwoLabelPanel;shot mail_refused;tap OK;"
                   "gone TwoLabelPanel;wait MailComposePanel;text Receiver;tap Back;wait HomeScreen",
                   &bundle);
    const char* const probe = "SocialWalk";
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    EXPECT_EQ("home True login 0", ProbeLine(output, probe, "home")) << output;
    EXPECT_NE(std::string::npos, ProbeLine(output, probe, "tap 4 tap Tabs").find("-> hits Tabs top mailbox_in_tabs_popup")) << output;
    EXPECT_NE(std::string::npos, ProbeLine(output, probe, "tap 7 tap 0000").find("-> hits 0000")) << output;
    EXPECT_EQ("text Reward [Reward: 50 gems]", ProbeLine(output, probe, "text Reward")) << output;
    EXPECT_NE(std::string::npos, ProbeLine(output, probe, "tap 16 tap Claim").find("-> hits Claim")) << output;
    EXPECT_NE(std::string::npos, ProbeLine(output, probe, "tap 17 gone Claim").find("-> ok")) << output;
    // The sender and the mail's text stand inside the detail's frame with
    // a margin beyond its rim (8 pixels) on the left and on the right.
    const ScreenRect frame = ProbeRect(output, probe, "Detail/Frame");
    ASSERT_GT(frame.right, frame.left) << ProbeLine(output, probe, "rect Detail/Frame");
    for (const char* text : {"Sender:text", "Body:text"})
    {
        const ScreenRect drawn = ProbeRect(output, probe, text);
        ASSERT_GT(drawn.right, drawn.left) << text << "\n" << output;
        EXPECT_GE(drawn.left, frame.left + 20) << ProbeLine(output, probe, std::string("rect ") + text) << "\n" << ProbeLine(output, probe, "rect Detail/Frame");
        EXPECT_LE(drawn.right, frame.right - 20) << ProbeLine(output, probe, std::string("rect ") + text);
    }
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Reward [Claimed: 50 gems]")) << output;
    EXPECT_NE(std::string::npos, output.find("MailboxScreen: the reward is claimed, gems 50 m1")) << output;
    // The balance: 50 gems more than at home before, at home again too.
    const int before = SocialWalkGems(output, "mail_home");
    ASSERT_GE(before, 0) << output;
    EXPECT_EQ(before + 50, SocialWalkGems(output, "mail_claimed")) << output;
    EXPECT_EQ(before + 50, SocialWalkGems(output, "mail_back")) << output;
    EXPECT_NE(std::string::npos, ProbeLine(output, probe, "tap 22 wait HomeScreen").find("-> ok")) << output;
    // The mailbox's Write opens the compose form, whose two fields and Send
    // say what they are for; the mailbox's Back leaves both.
    EXPECT_EQ("text ToCaption [To: a player's name]", ProbeLine(output, probe, "text ToCaption")) << output;
    EXPECT_EQ("text TextCaption [Your mail]", ProbeLine(output, probe, "text TextCaption")) << output;
    EXPECT_EQ("text Send/Label [Send]", ProbeLine(output, probe, "text Send/Label")) << output;
    EXPECT_EQ("text MailComposePanel/Title [Write a mail]", ProbeLine(output, probe, "text MailComposePanel/Title")) << output;
    EXPECT_NE(std::string::npos, ProbeLine(output, probe, "tap 53 wait HomeScreen").find("-> ok")) << output;
    // Typed text starts inside its field: the name on the receiver's slot,
    // the mail's text from the top left of its own.
    const ScreenRect receiverBack = ProbeRect(output, probe, "ReceiverBack");
    const ScreenRect receiverText = ProbeRect(output, probe, "Receiver:text");
    const ScreenRect contentBack = ProbeRect(output, probe, "ContentBack");
    const ScreenRect contentText = ProbeRect(output, probe, "Content:text");
    ASSERT_GT(receiverText.right, receiverText.left) << ProbeLine(output, probe, "rect Receiver:text");
    ASSERT_GT(contentText.right, contentText.left) << ProbeLine(output, probe, "rect Content:text");
    for (const auto& field : {std::make_pair(receiverBack, receiverText), std::make_pair(contentBack, contentText)})
    {
        EXPECT_GE(field.second.left, field.first.left + 4) << output;
        EXPECT_LE(field.second.left, field.first.left + 20) << output;
        EXPECT_LE(field.second.right, field.first.right) << output;
        EXPECT_GE(field.second.top, field.first.top) << output;
        EXPECT_LE(field.second.bottom, field.first.bottom) << output;
    }
    EXPECT_LE(contentText.top, contentBack.top + 20) << output;
    // The world refuses a mail to a name none of its players has: the error
    // notice says so in the mail form's words, the log keeps the world's
    // (the kit's text of an unknown player), and the form keeps what was
    // typed.
    EXPECT_NE(std::string::npos, ProbeLine(output, probe, "shown mail_refused").find("[The mail was not sent."))
        << output;
    EXPECT_EQ(std::string::npos, ProbeLine(output, probe, "shown mail_refused").find("no player is named")) << output;
    EXPECT_NE(std::string::npos, output.find("MailComposePanel: the server refused the mail; the form keeps it: No such player.")) << output;
    EXPECT_EQ("text Receiver [Nobody]", ProbeLine(output, probe, "text Receiver")) << output;
    // The peer: the mail is claimed in the player's book, and its shops hold
    // the credited gems.
    const std::string books = ReadText(world.Folder() + "/game_server/friends.json");
    EXPECT_NE(std::string::npos, books.find("\"reward_claimed\": \"1\"")) << books;
    const size_t claims = books.rfind("\"mail_claims\": [");
    ASSERT_NE(std::string::npos, claims) << books;
    EXPECT_EQ(books.find("\"m1\"", claims), books.find_first_not_of(" \n", claims + 16)) << books;
    // The pictures: the reward line in dark ink on the detail panel, the
    // claim button's orange frame.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/mail_detail.png", rgba, width, height));
    const ScreenRect claim = ProbeRect(output, probe, "Claim");
    EXPECT_GT(ShareNear(rgba, width, height, Inset(claim, 6, 6), 240, 170, 40, 40), 0.3) << ProbeLine(output, probe, "rect Claim");
    ScreenRect line = Box(200, 460, 440, 480);
    EXPECT_GT(ShareNear(rgba, width, height, line, 64, 31, 5, 40), 0.03);
    // The receiver's caption drawn dark on the form's light middle, the
    // form's title light on its frame.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/mail_compose.png", rgba, width, height));
    EXPECT_GT(ShareNear(rgba, width, height, Inset(ProbeRect(output, probe, "ToCaption"), 0, -8), 64, 31, 5, 60), 0.03)
        << ProbeLine(output, probe, "rect ToCaption");
    EXPECT_GT(StandingPixels(rgba, width, height, ProbeRect(output, probe, "MailComposePanel/Title")), 10)
        << ProbeLine(output, probe, "rect MailComposePanel/Title");
    // The typed name is drawn on its slot: inside the text's box the slot's
    // own colour (at the slot's right end) gives way to the letters.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/mail_typed.png", rgba, width, height));
    const size_t slot = 4 * (static_cast<size_t>((receiverBack.top + receiverBack.bottom) / 2) * width + receiverBack.right - 8);
    EXPECT_LT(ShareNear(rgba, width, height, receiverText, rgba[slot], rgba[slot + 1], rgba[slot + 2], 30), 0.9)
        << ProbeLine(output, probe, "rect Receiver:text");
}

// The friend screens by taps from home: home's friends button, the friend
// list's player list (the own record over the kit's players, one of them
// asked to be a friend), back, its requests (none yet: the notice's OK
// leaves them) and its search, each left by its own back button, and home
// again; the player list is drawn with its rows.
TEST(PlayerFriends, TheFriendScreensAndThePlayerListAreWalkedByTapsFromHome)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    std::string bundle;
    const std::string output = RunTapWalk(
        world, "friender",
        "wait ServerNoticePopup;tap OK;wait HomeScreen;tap Friends;wait FriendListScreen;shot friends;tap Players;wait 000001;"
        "text Own;shot players;rect 000000;tap 000000;tap Add;tap OK;tap Back;wait FriendListScreen;tap Requests;wait FriendRequestScreen;"
        "shot requests;tap OK;wait FriendListScreen;tap Search;wait FriendSearchScreen;wait friend_player_row_1;tap Input;type Cato;release;"
        "tap Search;gone friend_player_row_1;wait friend_player_row_0;text friend_player_row_0/Name;shot search;tap friend_player_row_0;"
        "tap Add;wait OK;text Body;tap OK;tap Back;wait FriendListScreen;"
        "tap Back;wait HomeScreen",
        &bundle);
    const char* const probe = "SocialWalk";
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    for (const char* step : {"tap 3 tap Friends -> hits Friends", "tap 5 shot friends -> taken top friends_and_requests",
                             "tap 6 tap Players -> hits Players", "tap 7 wait 000001 -> ok top PlayerList",
                             "tap 11 tap 000000 -> hits 000000", "tap 12 tap Add -> hits Add", "tap 13 tap OK -> hits OK",
                             "tap 14 tap Back -> hits Back top friends_and_requests", "tap 16 tap Requests -> hits Requests",
                             "tap 17 wait FriendRequestScreen -> ok", "tap 19 tap OK -> hits OK top friends_and_requests", "tap 21 tap Search -> hits Search",
                             "tap 22 wait FriendSearchScreen -> ok", "tap 27 tap Search -> hits Search",
                             "tap 32 tap friend_player_row_0 -> hits", "tap 33 tap Add -> hits Add", "tap 36 tap OK -> hits OK",
                             "tap 37 tap Back -> hits Back top friends_and_requests", "tap 39 tap Back -> hits Back top home",
                             "tap 40 wait HomeScreen -> ok"})
        EXPECT_NE(std::string::npos, output.find(std::string("SocialWalk ") + step)) << step << "\n" << output;
    // The player list's header names the player, its rows the kit's players.
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Own [Tapper]")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk shot players top PlayerList")) << output;
    ExpectTitleDrawn(output, probe, "players", bundle + "/home/Documents/players.png", "Players");
    // The win rate and the battle count are captioned, over the player's own
    // figures and over each row's.
    EXPECT_NE(std::string::npos, ProbeLine(output, probe, "shown players").find("[Tapper][Level 12][--][0][Win rate / Battles]")) << output;
    EXPECT_NE(std::string::npos, ProbeLine(output, probe, "shown players").find("[Bela][Level 9][--][0][Win rate / Battles]")) << output;
    // Each row shows its player's portrait from the kit: the first listed
    // player's (Bela's, the kit's red picture 101) on the first row, and on
    // the search's one row Cato's (the blue picture 102).
    {
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/players.png", rgba, width, height));
        EXPECT_GT(ShareNear(rgba, width, height, ProbeRect(output, probe, "000000"), 220, 70, 40, 30), 0.015)
            << ProbeLine(output, probe, "rect 000000");
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/search.png", rgba, width, height));
        ScreenRect frame;
        frame.right = int(width);
        frame.bottom = int(height);
        EXPECT_GT(ShareNear(rgba, width, height, frame, 60, 160, 230, 30), 0.002);
    }
    // The request to the first listed player is in the player's book.
    const std::string books = ReadText(world.Folder() + "/game_server/friends.json");
    const size_t sent = books.rfind("\"sent_requests\": [");
    ASSERT_NE(std::string::npos, sent) << books;
    EXPECT_EQ(books.find("\"p2\"", sent), books.find_first_not_of(" \n", sent + 18)) << books;
    // The search by the typed name finds that one player, and the search
    // screen's Add sends the request for the selected row.
    EXPECT_EQ("text friend_player_row_0/Name [Cato]", ProbeLine(output, probe, "text friend_player_row_0/Name")) << output;
    EXPECT_NE(std::string::npos, books.find("\"p3\"", sent)) << books;
    // The player list's first row drawn: its light row back behind dark
    // and light text.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/players.png", rgba, width, height));
    const ScreenRect row = ProbeRect(output, probe, "000000");
    ASSERT_GT(row.right, row.left) << ProbeLine(output, probe, "rect 000000");
    const uint8_t* corner = &rgba[(size_t(height - 4) * width + 4) * 4];
    EXPECT_LT(ShareNear(rgba, width, height, row, corner[0], corner[1], corner[2], 12), 0.7) << ProbeLine(output, probe, "rect 000000");
}

// The regions and spots by taps from home: the hub's region entry, the map's
// current (second) region and its detail, back to the map, its spot link, the spot
// list's first entry's detail, back, the shop and the records links, each
// left by its own back button, and home again; each screen is drawn with
// the world's content.
TEST(PlayerFriends, TheRegionsAndSpotsAreWalkedByTapsFromHome)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    std::string bundle;
    const std::string output = RunTapWalk(
        world, "wanderer",
        "wait ServerNoticePopup;tap OK;wait HomeScreen;tap Hub;wait ScreenH;shot hub;tap ScreenH;wait RegionMap;wait 002;shot regions;"
        "tap 002;wait RegionDetail;shot region;tap Back;wait RegionMap;tap SpotLink;wait SpotList;wait 000;shot spots;tap Detail;wait SpotDetail;shot spot;"
        "tap Back;wait SpotList;tap ShopLink;wait SpotShopList;shot spot_shop;tap Back;wait SpotList;tap RecordLink;wait SpotRecordList;"
        "shot spot_records;tap Back;wait SpotList;text HeaderFirstCaption;text HeaderFirst;tap Back;wait RegionMap;text LevelCaption;text Level;"
        "text 005/Caption;text 005/State;rect LevelCaption;rect 005/Caption;tap Back;wait ScreenH;tap Back;"
        "wait HomeScreen",
        &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    for (const char* step :
         {"tap 3 tap Hub -> hits Hub", "tap 6 tap ScreenH -> hits ScreenH top h", "tap 8 wait 002 -> ok", "tap 10 tap 002 -> hits 002 top region_detail",
          "tap 13 tap Back -> hits Back top h", "tap 15 tap SpotLink -> hits SpotLink top spot_list", "tap 17 wait 000 -> ok",
          "tap 19 tap Detail -> hits Detail", "tap 20 wait SpotDetail -> ok", "tap 22 tap Back -> hits Back top spot_list",
          "tap 24 tap ShopLink -> hits ShopLink", "tap 25 wait SpotShopList -> ok", "tap 27 tap Back -> hits Back top spot_list",
          "tap 29 tap RecordLink -> hits RecordLink", "tap 30 wait SpotRecordList -> ok", "tap 32 tap Back -> hits Back top spot_list",
          "tap 36 tap Back -> hits Back top h", "tap 44 tap Back -> hits Back top main_hub_of_screen_buttons", "tap 46 tap Back -> hits Back top home",
          "tap 47 wait HomeScreen -> ok"})
        EXPECT_NE(std::string::npos, output.find(std::string("SocialWalk ") + step)) << step << "\n" << output;
    // The world's regions and spots: the region's name over its detail, the
    // spot list's balance line, which is the player's one gems balance, the
    // 40 the record (and home) shows, after the gems' own caption.
    EXPECT_NE(std::string::npos, output.find("SocialWalk shot region top region_detail gems 40 label [Region 2]")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk shot spots top spot_list gems 40")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text HeaderFirstCaption [Gems]")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text HeaderFirst [40]")) << output;
    // The shop's entries show the world's prices before their Buy.
    EXPECT_NE(std::string::npos, output.find("SocialWalk shown spot_shop [Seal][Buy][-][-][Price: 30 gems][Crown][Buy][-][-][Price: 500 gems]"))
        << output;
    // The shop and the records have their titles at the top.
    ExpectTitleDrawn(output, "SocialWalk", "spot_shop", bundle + "/home/Documents/spot_shop.png", "Shop");
    ExpectTitleDrawn(output, "SocialWalk", "spot_records", bundle + "/home/Documents/spot_records.png", "Records");
    // The region map's figures under their captions: the player's level in
    // the region feature (the world's regions, 15), captioned as such so that
    // it is not read as the player's own level, and, on a region above it, the level
    // the region needs (the fifth's 40), each caption drawn in its light ink.
    EXPECT_EQ("text LevelCaption [Region level]", ProbeLine(output, "SocialWalk", "text LevelCaption")) << output;
    EXPECT_EQ("text Level [15]", ProbeLine(output, "SocialWalk", "text Level [")) << output;
    EXPECT_EQ("text 005/Caption [Needs level]", ProbeLine(output, "SocialWalk", "text 005/Caption")) << output;
    EXPECT_EQ("text 005/State [40]", ProbeLine(output, "SocialWalk", "text 005/State")) << output;
    {
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/regions.png", rgba, width, height));
        for (const char* caption : {"LevelCaption", "005/Caption"})
            EXPECT_GT(ShareNear(rgba, width, height, Inset(ProbeRect(output, "SocialWalk", caption), -25, -2), 217, 217, 230, 60), 0.03)
                << ProbeLine(output, "SocialWalk", std::string("rect ") + caption);
    }
    // Each screen draws more than its backdrop.
    for (const char* shot : {"regions", "region", "spots", "spot", "spot_shop", "spot_records"})
    {
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/" + shot + ".png", rgba, width, height)) << shot;
        const uint8_t* corner = &rgba[(size_t(height - 4) * width + 4) * 4];
        ScreenRect frame;
        frame.right = int(width);
        frame.bottom = int(height);
        EXPECT_LT(ShareNear(rgba, width, height, frame, corner[0], corner[1], corner[2], 12), 0.95) << shot;
    }
}

// A spot battle by taps from home: the spot list's first spot's detail, its
// challenge button; the won battle's result adds its coins to the record's
// coins, the balance home shows, and the world keeps the same figure.
TEST(PlayerFriends, AWonSpotBattlesCoinsJoinTheBalanceTheWorldKeeps)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    std::string bundle;
    const std::string output = RunTapWalk(
        world, "spotter",
        "wait ServerNoticePopup;tap OK;wait HomeScreen;tap Hub;wait ScreenH;tap ScreenH;wait RegionMap;wait 002;tap SpotLink;wait SpotList;"
        "wait 000;tap Detail;wait SpotDetail;coins before;tap Challenge;wait Outcome;coins result;shot spot_result;tap Close;wait SpotDetail;"
        "coins after",
        &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk shot spot_result top battle ")) << output;
    const auto coins = [&](const std::string& name) {
        int value = -1;
        std::sscanf(ProbeLine(output, "SocialWalk", "coins " + name + " ").c_str(), ("coins " + name + " %d").c_str(), &value);
        return value;
    };
    const int before = coins("before");
    ASSERT_GE(before, 0) << output;
    EXPECT_EQ(before + 30, coins("result")) << output;
    EXPECT_EQ(before + 30, coins("after")) << output;
    std::string shop;
    for (const auto& kept : std::filesystem::directory_iterator(world.Folder() + "/game_server/players"))
        shop += ReadText(kept.path().string() + "/shop_state.json");
    PlatformJson balances;
    ASSERT_TRUE(PlatformJson::Parse(shop, &balances) && balances.Find("balances") && balances.Find("balances")->Find("coins")) << shop;
    EXPECT_EQ(std::to_string(before + 30), balances.Find("balances")->Find("coins")->text) << shop;
}

// A group by taps from home: home's group entry only shows its level-18
// notice to the world's new player (level 12, in no group); the main menu's
// Group opens the group hub on its list of the world's groups; its create
// tab takes a kind's tap; back on the list a tap selects the first group
// (its leader, a player of the world, takes the application at once) and
// Join sends the application, noticed; the list's Back leaves the hub, and
// the main menu's Group opens it again on the information tab of the group
// the player is now a member of, whose members tab lists them with their
// positions. The peer's
// groups hold the member; the list rows and the information are drawn.
TEST(PlayerFriends, AGroupOfTheWorldIsJoinedByTapsFromHome)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    std::string bundle;
    // The walk leaves by the information tab's Back: on the members tab the
    // first shown "Back" is a member row's face, whose tap opens that
    // member's detail.
    const std::string steps =
        "wait ServerNoticePopup;tap OK;wait HomeScreen;tap Group;wait Body;text Body;tap OK;gone Body;tap Hub;"
        "wait ScreenG;tap ScreenG;wait group_row__1;shot group_list;rect group_row__0;textbox group_row__0/Description;rect Join;"
        "rect GroupListPanel/Back;rect TabList;"
        "rect TabCreate;tap TabCreate;"
        "wait KindButtnB;tap KindButtnB;wait Mark2;shot group_create;tap TabList;wait group_row__0;tap group_row__0;"
        "tap Join;wait Body;text Body;shot group_applied;tap OK;gone Body;tap Back;wait ScreenG;tap ScreenG;"
        "wait GroupInfoPanel;wait Back;text Name;text FundsCaption;text CountCaption;shot group_info;rect GroupInfoPanel/Back;"
        "rect GroupInfoPanel/EditButton;tap TabMembers;wait Leave;text Position;rect GroupMemberPanel/Position;rect GroupMemberPanel/Description;shot group_members;rect GroupMemberPanel/Back;rect GroupMemberPanel/EditButton;rect TabMembers;rect TabInfo;"
        "rect TabRewards;tap TabInfo;wait GroupInfoPanel;tap Back;wait ScreenG;tap Back;wait HomeScreen";
    const std::string output = RunTapWalk(world, "joiner", steps, &bundle);
    const char* const probe = "SocialWalk";
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    // Every step met, the walk's way back home too: a wait that timed out
    // would otherwise pass as long as an earlier step logged the same line.
    ExpectEveryStepMet(output, steps);
    // Each step as the walk logs it after its number.
    for (const char* step : {"tap Group -> hits Group top home", "wait Body -> ok top home", "tap Hub -> hits Hub",
                             "tap ScreenG -> hits ScreenG top GroupsHub", "wait group_row__1 -> ok",
                             "tap TabCreate -> hits TabCreate", "tap KindButtnB -> hits KindButtnB", "wait Mark2 -> ok",
                             "tap TabList -> hits TabList", "tap group_row__0 -> hits group_row__0", "tap Join -> hits Join",
                             "tap OK -> hits OK top GroupsHub", "tap Back -> hits Back top main_hub_of_screen_buttons", "wait GroupInfoPanel -> ok",
                             "tap TabMembers -> hits TabMembers", "wait Leave -> ok", "wait HomeScreen -> ok top home"})
        EXPECT_NE(std::string::npos, output.find(std::string(" ") + step)) << step << "\n" << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Body [Opens at level 18.]")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Body [Your application was sent.]")) << output;
    // The list's, the information's and the members' Back stand where the
    // kit's other screens have theirs, drawn in front of the hub, and the
    // hub's tabs start right of it: without a group the list and create
    // tabs, in a group the list, members, information and rewards tabs.
    // The first group's description (the world's "Raids every evening")
    // stands inside its row, broken over two lines.
    const ScreenRect firstRow = ProbeRect(output, probe, "group_row__0");
    const ScreenRect description = ProbeRect(output, probe, "group_row__0/Description:text");
    EXPECT_GT(description.right, description.left) << ProbeLine(output, probe, "rect group_row__0/Description:text");
    EXPECT_LE(description.right, firstRow.right - 4) << ProbeLine(output, probe, "rect group_row__0/Description:text")
                                                     << ProbeLine(output, probe, "rect group_row__0 ");
    const std::string shots = bundle + "/home/Documents/";
    ExpectKitBackPlace(output, probe, "GroupListPanel/Back", shots + "group_list.png");
    ExpectKitBackPlace(output, probe, "GroupInfoPanel/Back", shots + "group_info.png");
    ExpectKitBackPlace(output, probe, "GroupMemberPanel/Back", shots + "group_members.png");
    int right = ProbeRect(output, probe, "GroupListPanel/Back").right;
    for (const char* tab : {"TabList", "TabCreate", "TabMembers", "TabInfo", "TabRewards"})
    {
        const ScreenRect r = ProbeRect(output, probe, tab);
        EXPECT_GT(r.left, right) << ProbeLine(output, probe, std::string("rect ") + tab + " ");
        EXPECT_LE(r.right, 640) << ProbeLine(output, probe, std::string("rect ") + tab + " ");
        // Create and the members tab take the same place, each shown on its
        // own.
        if (std::string(tab) != "TabCreate")
            right = r.right;
    }
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Name [Iron Wolves]")) << output;
    // The information's figures stand under their captions.
    EXPECT_NE(std::string::npos, output.find("SocialWalk text FundsCaption [Funds]")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text CountCaption [Applications]")) << output;
    // The member list's first row, the leader's, names the position the
    // world gives it in the player's locale.
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Position [Leader]")) << output;
    // The rows start right under the group's description, with no empty
    // band between them.
    const ScreenRect position = ProbeRect(output, probe, "GroupMemberPanel/Position");
    const ScreenRect describedAt = ProbeRect(output, probe, "GroupMemberPanel/Description");
    EXPECT_GT(position.top, describedAt.bottom) << ProbeLine(output, probe, "rect GroupMemberPanel/Position ");
    EXPECT_LT(position.top - describedAt.bottom, 100) << ProbeLine(output, probe, "rect GroupMemberPanel/Position ")
                                                      << ProbeLine(output, probe, "rect GroupMemberPanel/Description ");
    // The peer: the player is a member of the first group, beside its two
    // seeded members.
    const std::string groups = ReadText(world.Folder() + "/game_server/groups.json");
    const size_t wolves = groups.find("\"name\": \"Iron Wolves\"");
    ASSERT_NE(std::string::npos, wolves) << groups;
    const size_t roles = groups.find("\"roles\": {", wolves);
    ASSERT_NE(std::string::npos, roles) << groups;
    const size_t end = groups.find('}', roles);
    EXPECT_EQ(3, std::count(groups.begin() + roles + 10, groups.begin() + end, ':')) << groups;
    // The pictures: the list's rows drawn over the hub's backdrop (dark rows
    // with light names), the information panel's name on its fill.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/group_list.png", rgba, width, height));
    const ScreenRect row = ProbeRect(output, probe, "group_row__0");
    ASSERT_GT(row.right, row.left) << ProbeLine(output, probe, "rect group_row__0");
    EXPECT_GT(ShareNear(rgba, width, height, row, 255, 255, 255, 60), 0.01) << ProbeLine(output, probe, "rect group_row__0");
    EXPECT_GT(ShareNear(rgba, width, height, Inset(ProbeRect(output, probe, "Join"), 6, 6), 240, 170, 40, 40), 0.3)
        << ProbeLine(output, probe, "rect Join");
    // The information's edit button says Edit, dark on its face.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/group_info.png", rgba, width, height));
    const ScreenRect edit = ProbeRect(output, probe, "GroupInfoPanel/EditButton");
    ASSERT_GT(edit.right, edit.left) << ProbeLine(output, probe, "rect GroupInfoPanel/EditButton");
    EXPECT_GT(ShareNear(rgba, width, height, Inset(edit, 4, 4), 240, 170, 40, 40), 0.3) << ProbeLine(output, probe, "rect GroupInfoPanel/EditButton");
    EXPECT_GT(ShareNear(rgba, width, height, Inset(edit, 4, 4), 60, 24, 4, 60), 0.03) << ProbeLine(output, probe, "rect GroupInfoPanel/EditButton");
    // It looks like the kit's other buttons: the brown rim of their frame
    // runs down both sides of the face.
    for (const ScreenRect& rim : {Box(edit.left + 1, edit.top + 8, edit.left + 4, edit.bottom - 8), Box(edit.right - 4, edit.top + 8, edit.right - 1, edit.bottom - 8)})
        EXPECT_GT(ShareNear(rgba, width, height, rim, 120, 60, 10, 30), 0.8) << ProbeLine(output, probe, "rect GroupInfoPanel/EditButton");
    // The members tab's announcement Edit is framed the same way, inside
    // the panel above the first member's row.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/group_members.png", rgba, width, height));
    const ScreenRect membersEdit = ProbeRect(output, probe, "GroupMemberPanel/EditButton");
    ASSERT_GT(membersEdit.right, membersEdit.left) << ProbeLine(output, probe, "rect GroupMemberPanel/EditButton");
    EXPECT_GT(ShareNear(rgba, width, height, Inset(membersEdit, 4, 4), 60, 24, 4, 60), 0.03) << ProbeLine(output, probe, "rect GroupMemberPanel/EditButton");
    for (const ScreenRect& rim : {Box(membersEdit.left + 1, membersEdit.top + 8, membersEdit.left + 4, membersEdit.bottom - 8),
                                  Box(membersEdit.right - 4, membersEdit.top + 8, membersEdit.right - 1, membersEdit.bottom - 8)})
        EXPECT_GT(ShareNear(rgba, width, height, rim, 120, 60, 10, 30), 0.8) << ProbeLine(output, probe, "rect GroupMemberPanel/EditButton");
}

// The profile and the settings by taps from home: home's Features, its
// Profile (the player's name and the profile cards of the world's answer),
// its Settings; the portrait picker lists the card table's portraits with
// the player's own cards owned, and a tap on one makes it the portrait; the
// name change takes a typed name behind its question, and the world gives
// the role that name: the profile, opened again after the settings were
// left (which saves the portrait), shows it, and the world's record holds
// both.
TEST(PlayerFriends, TheProfileAndTheSettingsChangeThePortraitAndTheNameByTapsFromHome)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    std::string bundle;
    const std::string output = RunTapWalk(
        world, "renamer",
        "wait ServerNoticePopup;tap OK;wait HomeScreen;tap Features;wait Third;tap Third;wait profile_card_0;text Name;"
        "shot profile;tap Settings;wait PlayerSettingsScreen;wait PortraitButton;shot settings;tap PortraitButton;"
        "wait 000000;wait 1_1_0000000101;shot portraits;tap 1_1_0000000101;tap Back;gone 000000;tap Name;wait Submit;"
        "tap Input;type Kestrel;release;tap Submit;wait Yes;tap Yes;gone Yes;gone Submit;shot renamed;tap Back;"
        "wait ProfileScreen;tap Back;wait Third;tap Third;wait profile_card_0;text Name;tap Back;wait Third;tap Back;"
        "wait HomeScreen",
        &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    for (const char* step : {"tap 3 tap Features -> hits Features", "tap 5 tap Third -> hits Third top profile_of_the_player_with_settings_and_picture",
                             "tap 6 wait profile_card_0 -> ok", "text Name [Tapper]", "tap 9 tap Settings -> hits Settings top PlayerSettingsScreen",
                             "tap 13 tap PortraitButton -> hits PortraitButton", "tap 15 wait 1_1_0000000101 -> ok",
                             "tap 17 tap 1_1_0000000101 -> hits 1_1_0000000101", "tap 18 tap Back -> hits Back top PlayerSettingsScreen",
                             "tap 20 tap Name -> hits Name", "tap 22 tap Input -> hits Input", "tap 23 type Kestrel -> typed into Input [Kestrel]",
                             "tap 25 tap Submit -> hits Submit", "tap 27 tap Yes -> hits Yes", "tap 31 tap Back -> hits Back top profile_of_the_player_with_settings_and_picture",
                             "tap 33 tap Back -> hits Back top features", "tap 35 tap Third -> hits Third top profile_of_the_player_with_settings_and_picture",
                             "text Name [Kestrel]", "tap 41 wait HomeScreen -> ok"})
        EXPECT_NE(std::string::npos, output.find(std::string("SocialWalk ") + step)) << step << "\n" << output;
    // The world: the role's new name and the saved portrait in its record.
    const std::string players = ReadText(world.Folder() + "/game_server/players.json");
    EXPECT_NE(std::string::npos, players.find("\"role\": \"Kestrel\"")) << players;
    EXPECT_NE(std::string::npos, players.find("\"portrait\": \"101\"")) << players;
    ExpectTitleDrawn(output, "SocialWalk", "settings", bundle + "/home/Documents/settings.png", "Settings");
    // The pictures: the profile's cards and the picker's cells drawn over
    // their backdrops.
    for (const char* shot : {"profile", "settings", "portraits"})
    {
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/" + shot + ".png", rgba, width, height)) << shot;
        const uint8_t* corner = &rgba[(size_t(height - 4) * width + 4) * 4];
        ScreenRect frame;
        frame.right = int(width);
        frame.bottom = int(height);
        EXPECT_LT(ShareNear(rgba, width, height, frame, corner[0], corner[1], corner[2], 12), 0.9) << shot;
    }
}

// Sharing and a region's opponent by taps from home: the profile's Share
// opens the share reward screen on the world's share overview (its rewards
// named), whose first share button opens the share popup over it, closed
// again; then the main menu's Regions, a region's detail and its Challenge:
// the world's opponent on the opponent screen, its reward cells whole on the
// screen, left by its Back.
TEST(PlayerFriends, TheShareRewardsAndARegionsOpponentAreReachedByTapsFromHome)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    std::string bundle;
    const std::string output = RunTapWalk(
        world, "sharer",
        "wait ServerNoticePopup;tap OK;wait HomeScreen;tap Features;wait Third;tap Third;wait profile_card_0;tap Share;"
        "wait ShareRewardScreen;wait Share1;text Reward1;shot share;tap Share1;wait Diffusion;shot share_popup;"
        "tap Close;gone Diffusion;tap Close;wait ProfileScreen;tap Back;wait Third;tap Back;wait HomeScreen;tap Hub;"
        "wait ScreenH;tap ScreenH;wait 002;tap 002;wait RegionDetail;tap Challenge;wait OpponentInfo;wait Fight;"
        "text Name;rect 001;rect 005;shot opponent;tap Back;wait RegionMap;tap Back;wait ScreenH;tap Back;wait HomeScreen",
        &bundle);
    const char* const probe = "SocialWalk";
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    for (const char* step : {"tap 7 tap Share -> hits Share top share_reward", "tap 8 wait ShareRewardScreen -> ok",
                             "tap 12 tap Share1 -> hits Share1", "tap 13 wait Diffusion -> ok", "tap 15 tap Close -> hits Close",
                             "tap 17 tap Close -> hits Close top profile_of_the_player_with_settings_and_picture", "tap 25 tap ScreenH -> hits ScreenH top h",
                             "tap 29 tap Challenge -> hits Challenge top opponent", "tap 30 wait OpponentInfo -> ok",
                             "tap 36 tap Back -> hits Back top h", "tap 41 wait HomeScreen -> ok"})
        EXPECT_NE(std::string::npos, output.find(std::string("SocialWalk ") + step)) << step << "\n" << output;
    // The world's share rewards and its opponent.
    EXPECT_EQ(std::string::npos, ProbeLine(output, probe, "text Reward1").find("[]")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Name [Rival 1]")) << output;
    // The opponent's reward cells, a row of five, lie whole on the screen:
    // the first and the fifth cell's slot inside its left and right edges.
    const ScreenRect first = ProbeRect(output, probe, "001");
    const ScreenRect fifth = ProbeRect(output, probe, "005");
    EXPECT_GE(first.left, 0) << ProbeLine(output, probe, "rect 001");
    EXPECT_LE(fifth.right, 640) << ProbeLine(output, probe, "rect 005");
    EXPECT_GT(first.right, first.left + 90) << ProbeLine(output, probe, "rect 001");
    for (const char* shot : {"share", "share_popup", "opponent"})
    {
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/" + shot + ".png", rgba, width, height)) << shot;
        const uint8_t* corner = &rgba[(size_t(height - 4) * width + 4) * 4];
        ScreenRect frame;
        frame.right = int(width);
        frame.bottom = int(height);
        EXPECT_LT(ShareNear(rgba, width, height, frame, corner[0], corner[1], corner[2], 12), 0.9) << shot;
    }
}

// The chat by taps from home: home's chat button shows the chat panel over
// home (once the channel's welcome line shows it is up), a line typed into
// its send box and sent reaches the world's channel
// and comes back as a line of the panel, the tabs switch channels, the close
// button hides the panel and home's buttons take taps again.
TEST(PlayerFriends, TheChatIsUsedByTapsFromHome)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    std::string bundle;
    const std::string output = RunTapWalk(
        world, "chatter",
        "wait ServerNoticePopup;tap OK;wait HomeScreen;rect FeatureRow/Caption;rect Gate2/GateLight;rect Gate3/GateLight;shot chat_home;rect ChatButton;tap ChatButton;seen Welcome to the chat;tap Input;type hello from the walk;shot chat_typed;tap Send;"
        "release;seen hello from the walk;seen ready for the arena;richlines ready for the arena;rect Send;shot chat_sent;tap TabWorld;tap TabAll;seen hello from the walk;tap Chat/Back;tap Friends;"
        "wait FriendListScreen",
        &bundle);
    const char* const probe = "SocialWalk";
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    for (const char* step : {"tap 8 tap ChatButton -> hits ChatButton top home", "tap 9 seen Welcome to the chat -> ok", "tap 10 tap Input -> hits Input",
                             "tap 11 type hello from the walk -> typed into Input [hello from the walk]", "tap 13 tap Send -> hits Send",
                             "tap 15 seen hello from the walk -> ok", "tap 20 tap TabWorld -> hits TabWorld", "tap 21 tap TabAll -> hits TabAll",
                             "tap 22 seen hello from the walk -> ok", "tap 23 tap Chat/Back -> hits Back", "tap 24 tap Friends -> hits Friends",
                             "tap 25 wait FriendListScreen -> ok"})
        EXPECT_NE(std::string::npos, output.find(std::string("SocialWalk ") + step)) << step << "\n" << output;
    // The pictures: the send button's orange frame over the panel's dark
    // board, and the sent line drawn (white) in the lines' place.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/chat_sent.png", rgba, width, height));
    EXPECT_GT(ShareNear(rgba, width, height, Inset(ProbeRect(output, probe, "Send"), 8, 8), 240, 170, 40, 40), 0.2)
        << ProbeLine(output, probe, "rect Send");
    // The point the probe names is the origin of the label that shows the
    // text: the line's top left, or the centre of the rich text's run that
    // holds it. The box around it covers the text either way.
    int x = 0, y = 0;
    ASSERT_EQ(2, std::sscanf(ProbeLine(output, probe, "seen hello from the walk at").c_str(), "seen hello from the walk at %d %d", &x, &y)) << output;
    ScreenRect line = Box(std::max(0, x - 150), std::max(0, y - 15), x + 250, y + 30);
    ASSERT_GT(line.top, 0) << ProbeLine(output, probe, "seen hello from the walk at");
    EXPECT_GT(ShareNear(rgba, width, height, line, 255, 255, 255, 60), 0.03) << ProbeLine(output, probe, "seen hello from the walk at");
    // Home's row of gated features for this level-12 player: Battles and
    // Maze open, Territory closed; the row's "Opens at level" caption stands
    // between the open Maze and the closed Territory, beside the level it
    // names, not at the row's far left.
    const ScreenRect caption = ProbeRect(output, probe, "FeatureRow/Caption");
    const ScreenRect maze = ProbeRect(output, probe, "Gate2/GateLight");
    const ScreenRect territory = ProbeRect(output, probe, "Gate3/GateLight");
    ASSERT_GT(territory.right, territory.left) << ProbeLine(output, probe, "rect Gate3/GateLight");
    EXPECT_GT(caption.left, maze.right) << ProbeLine(output, probe, "rect FeatureRow/Caption") << "\n" << ProbeLine(output, probe, "rect Gate2/GateLight");
    EXPECT_LT(caption.right, territory.left) << ProbeLine(output, probe, "rect FeatureRow/Caption");
    EXPECT_LT(territory.left - caption.right, 60) << ProbeLine(output, probe, "rect FeatureRow/Caption");
    {
        // And it is drawn there: the caption's dark text in the band
        // between the two lights.
        std::vector<uint8_t> home;
        unsigned w = 0, h = 0;
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/chat_home.png", home, w, h));
        EXPECT_GT(ShareNear(home, w, h, Box(maze.right + 6, caption.top - 10, territory.left - 6, caption.bottom + 10), 31, 26, 26, 50), 0.05)
            << ProbeLine(output, probe, "rect FeatureRow/Caption");
    }
    // The panel's board covers the screen down to its bottom edge: no band
    // of home shows below it.
    EXPECT_GT(ShareNear(rgba, width, height, Box(0, height - 50, width, height), 24, 32, 64, 12), 0.9);
    // Another player's line, wider than the panel, wraps between words (no
    // word is cut in two), and the channel tag stands a space apart from
    // the sender's name after it.
    const std::string laid = ProbeLine(output, probe, "richlines ready for the arena ");
    const std::string words = " [Chat] Bela My new Tide Mage is ready for the arena ";
    std::string shown = laid.substr(std::min(laid.size(), laid.find('[') + 1));
    for (size_t bar = shown.find('|'); bar != std::string::npos; bar = shown.find('|', bar + 3))
        shown.replace(bar, 1, " | ");
    std::vector<std::pair<int, int>> spans;
    int lines = 1;
    std::istringstream chunks(shown);
    for (std::string chunk; chunks >> chunk;)
    {
        if (chunk == "|")
        {
            ++lines;
            continue;
        }
        const size_t at = chunk.rfind('@');
        const std::string word = chunk.substr(0, at);
        EXPECT_NE(std::string::npos, words.find(" " + word + " ")) << word << " is no whole word\n" << laid;
        int x = 0, w = 0;
        if (at != std::string::npos && std::sscanf(chunk.c_str() + at, "@%d+%d", &x, &w) == 2)
            spans.push_back({x, w});
    }
    EXPECT_EQ(2, lines) << laid;
    ASSERT_EQ(0u, laid.find("richlines ready for the arena [[Chat]@")) << laid;
    ASSERT_GE(spans.size(), 2u) << laid;
    EXPECT_GE(spans[1].first - (spans[0].first + spans[0].second), 4) << "the tag touches the name\n" << laid;
}

// The territory by taps from home as the world's level-18 player (the
// world's new player, at level 12, only gets the feature menu's low-level
// notice): home's Territory opens the feature menu, whose Territory asks the
// world for the side status; the first side key opens the territory, and the
// world's record fills the map (the player's name and balance, the plots'
// names, drawn over its pictures). The map's menu slides out; its finish-now asks for the build's
// price and is declined; its Sides opens the side overview of the
// world's four sides, drawn with their names and the world's players on
// them, and the player's own side's Members its members popup with a row
// for each of them; each is left by its own button, and home again.
TEST(PlayerFriends, TheTerritoryAndItsSidesAreReachedByTapsFromHomeByALevel18Player)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    std::string bundle;
    const std::string output = RunVeteranWalk(
        world, "veteran", "Sable",
        "wait ServerNoticePopup;tap OK;wait HomeScreen;tap Territory;wait FeatureMenu;tap Territory;wait TerritoryMapScreen;"
        "wait Balance;text Name;text Balance;text Caption;shot territory_map;tap Toggle;wait Exit;wait FinishNow;wait Sides;"
        "rect Sides;shot territory_menu;tap FinishNow;wait LabelHolder;rect Yes;rect LabelHolder/Panel;shown Message;shot territory_finish;tap No;"
        "gone LabelHolder;tap Sides;wait SideOverviewScreen;wait Detail;seen Sable;seen 162;text Side1/Top0;rect Caption;rect Detail;"
        "shot territory_sides;tap Side1/Detail;wait SideMembersPopup;seen Sable;text SideMembersPopup/Name;rect SideMembersPopup/Emblem;"
        "shot territory_members;shown SideMembersPopup/Value;rect SideMembersPopup/Value;tap Close;"
        "gone SideMembersPopup;text Side1/PlotsCaption;text Side1/ReadyCaption;text Side1/MapPlotsCaption;rect Side1/PlotsCaption;tap Close;"
        "wait TerritoryMapScreen;text SideCaptions/C2;rect SideCaptions/C2;text BalanceCaption;rect BalanceCaption;text StatusCaption;"
        "tap Toggle;frames 40;rect Exit;rect Sides;rect Toggle;rect Back;shot territory_menu_closed;tap Back;wait FeatureMenu;tap Close;wait HomeScreen",
        &bundle);
    const char* const probe = "SocialWalk";
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    for (const char* step : {"tap 3 tap Territory -> hits Territory top events", "tap 5 tap Territory -> hits Territory",
                             "tap 6 wait TerritoryMapScreen -> ok top territory_map", "tap 12 tap Toggle -> hits Toggle",
                             "tap 18 tap FinishNow -> hits FinishNow", "tap 19 wait LabelHolder -> ok", "tap 24 tap No -> hits No",
                             "tap 25 gone LabelHolder -> ok top territory_map", "tap 26 tap Sides -> hits Sides top side_overview",
                             "tap 29 seen Sable -> ok top side_overview", "tap 30 seen 162 -> ok top side_overview",
                             "tap 35 tap Side1/Detail -> hits Detail top side_members",
                             "tap 37 seen Sable -> ok", "tap 43 tap Close -> hits Close top side_overview",
                             "tap 49 tap Close -> hits Close top territory_map", "tap 56 tap Toggle -> hits Toggle top territory_map",
                             "tap 63 tap Back -> hits Back top events", "tap 65 tap Close -> hits Close",
                             "tap 66 wait HomeScreen -> ok top home"})
        EXPECT_NE(std::string::npos, output.find(std::string("SocialWalk ") + step)) << step << "\n" << output;
    // The menu's toggle opens its row of the sides, finish-now and exit
    // into the top bar right of Back, and its second tap slides the row out
    // of the screen again.
    const ScreenRect sidesOpen = ProbeRect(output, probe, "Sides");
    const size_t closed = output.find("SocialWalk tap 56 tap Toggle");
    const ScreenRect sidesClosed = ProbeRect(output, probe, "Sides", closed);
    const ScreenRect exitClosed = ProbeRect(output, probe, "Exit", closed);
    ASSERT_NE(std::string::npos, closed) << output;
    EXPECT_GT(sidesOpen.left, 125) << ProbeLine(output, probe, "rect Sides ");
    EXPECT_GE(sidesOpen.top, 0) << ProbeLine(output, probe, "rect Sides ");
    EXPECT_LT(sidesOpen.right, 640) << ProbeLine(output, probe, "rect Sides ");
    EXPECT_GE(sidesClosed.left, 640) << output.substr(closed, 400);
    EXPECT_GE(exitClosed.left, 640) << output.substr(closed, 400);
    // The toggle stands level with Back on the title's line, clear of the
    // screen's top edge.
    const ScreenRect toggle = ProbeRect(output, probe, "Toggle", closed);
    const ScreenRect back = ProbeRect(output, probe, "Back", closed);
    EXPECT_NEAR(back.top + back.bottom, toggle.top + toggle.bottom, 2) << output.substr(closed, 600);
    EXPECT_GE(toggle.top, 20) << output.substr(closed, 600);
    // The world's record on the map: the player's role and the gems the
    // world's player has earned, the first plot's name.
    EXPECT_EQ("text Name [Sable]", ProbeLine(output, probe, "text Name")) << output;
    EXPECT_EQ("text Balance [300]", ProbeLine(output, probe, "text Balance")) << output;
    EXPECT_EQ("text Caption [Plot 1]", ProbeLine(output, probe, "text Caption [P")) << output;
    // The player's three figures under their captions: the 7 plots of the
    // kit's map the world gives the player's side, no map fight won and no
    // action bought yet.
    EXPECT_NE(std::string::npos, ProbeLine(output, probe, "shown territory_map ").find("[Plots held][Fights won][Actions used][7][0][0]"))
        << ProbeLine(output, probe, "shown territory_map ");
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // The map draws its labels over its pictures: the player's name (at
    // (-150, -290) of the 640 x 960 map) over the backdrop, the first plot's
    // name (at (-250, 300)) over its picture, both in white.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/territory_map.png", rgba, width, height));
    ScreenRect label = Box(140, 760, 200, 780);
    EXPECT_GT(ShareNear(rgba, width, height, label, 255, 255, 255, 60), 0.08);
    label = Box(45, 170, 95, 190);
    EXPECT_GT(ShareNear(rgba, width, height, label, 255, 255, 255, 60), 0.08);
    // The menu's finish-now asks with the price of the build countdown's
    // started minutes, and its No leaves the map as it was.
    EXPECT_EQ(0u, ProbeLine(output, probe, "shown Message").find("shown Message [Finish now for ")) << output;
    // The question's Yes has its dark caption on its orange frame.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/territory_finish.png", rgba, width, height));
    const ScreenRect yes = ProbeRect(output, probe, "Yes");
    EXPECT_GT(ShareNear(rgba, width, height, Inset(yes, 8, 8), 240, 170, 40, 40), 0.3) << ProbeLine(output, probe, "rect Yes");
    EXPECT_GT(ShareNear(rgba, width, height, Inset(yes, 20, 12), 64, 31, 5, 60), 0.03) << ProbeLine(output, probe, "rect Yes");
    // The question names its currency, and the popup draws in front of the
    // map: between the question and the buttons its panel is one light
    // colour, with none of the plots' white captions and capacities below it
    // showing through.
    const std::string question = ProbeLine(output, probe, "shown Message");
    int price = 0;
    char tail[16] = {0};
    ASSERT_EQ(2, std::sscanf(question.c_str(), "shown Message [Finish now for %d %15[^]]", &price, tail)) << question;
    EXPECT_EQ(std::string("gems?"), tail) << question;
    EXPECT_GT(price, 0) << question;
    const ScreenRect panel = ProbeRect(output, probe, "LabelHolder/Panel");
    ASSERT_GT(panel.right, panel.left + 300) << ProbeLine(output, probe, "rect LabelHolder/Panel");
    ScreenRect strip = Box(panel.left + 12, panel.top + 85, panel.right - 12, yes.top - 6);
    ASSERT_GT(strip.bottom, strip.top + 30) << ProbeLine(output, probe, "rect LabelHolder/Panel") << ProbeLine(output, probe, "rect Yes");
    const size_t corner = 4 * (static_cast<size_t>(strip.top) * width + strip.left);
    EXPECT_GT(ShareNear(rgba, width, height, strip, rgba[corner], rgba[corner + 1], rgba[corner + 2], 24), 0.995)
        << ProbeLine(output, probe, "rect LabelHolder/Panel");
    EXPECT_GT(rgba[corner] + rgba[corner + 1] + rgba[corner + 2], 3 * 180) << ProbeLine(output, probe, "rect LabelHolder/Panel");
    // The pictures: the menu's row slid in (its Sides button's orange frame
    // where the row ends up), the overview's Members button drawn with its
    // dark caption on the orange frame, the side's member rows in dark ink on
    // the popup's light panel.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/territory_menu.png", rgba, width, height));
    const ScreenRect sides = ProbeRect(output, probe, "Sides");
    ASSERT_GT(sides.right, sides.left) << ProbeLine(output, probe, "rect Sides");
    EXPECT_GT(ShareNear(rgba, width, height, Inset(sides, 6, 6), 240, 170, 40, 40), 0.3) << ProbeLine(output, probe, "rect Sides");
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/territory_sides.png", rgba, width, height));
    const ScreenRect detail = ProbeRect(output, probe, "Detail");
    EXPECT_GT(ShareNear(rgba, width, height, Inset(detail, 6, 6), 240, 170, 40, 40), 0.3) << ProbeLine(output, probe, "rect Detail");
    EXPECT_GT(ShareNear(rgba, width, height, Inset(detail, 10, 8), 77, 31, 5, 60), 0.03) << ProbeLine(output, probe, "rect Detail");
    // The first side's caption: its name (the world's) in dark ink round the
    // caption's centre on the side's light panel.
    const ScreenRect caption = ProbeRect(output, probe, "Caption");
    const int captionX = (caption.left + caption.right) / 2, captionY = (caption.top + caption.bottom) / 2;
    const ScreenRect name = Box(captionX - 40, captionY - 10, captionX + 40, captionY + 10);
    EXPECT_GT(ShareNear(rgba, width, height, name, 77, 31, 5, 60), 0.05) << ProbeLine(output, probe, "rect Caption");
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/territory_members.png", rgba, width, height));
    int x = 0, y = 0;
    const size_t popup = output.find("SocialWalk tap 36 ");
    ASSERT_NE(std::string::npos, popup) << output;
    ASSERT_EQ(2, std::sscanf(ProbeLine(output.substr(popup), probe, "seen Sable at").c_str(), "seen Sable at %d %d", &x, &y)) << output;
    ScreenRect row = Box(x - 40, y - 10, x + 40, y + 10);
    EXPECT_GT(ShareNear(rgba, width, height, row, 77, 31, 5, 60), 0.03) << ProbeLine(output.substr(popup), probe, "seen Sable at");
    // The popup's emblem is the side's own picture: the player's side's
    // colour (the overview's) at the popup's top left.
    EXPECT_GT(ShareNear(rgba, width, height, Inset(ProbeRect(output, probe, "SideMembersPopup/Emblem"), 4, 4), 40, 200, 200, 40), 0.5)
        << ProbeLine(output, probe, "rect SideMembersPopup/Emblem");
    // The side's members are the world's players: the player's own side
    // (the second) lists the player, the overview's first name and the
    // popup's first row both, and that name is a role of the world's
    // players' records; no side shows a name the world has no player of.
    EXPECT_EQ("text Side1/Top0 [Sable]", ProbeLine(output, probe, "text Side1/Top0")) << output;
    EXPECT_EQ("text SideMembersPopup/Name [Sable]", ProbeLine(output, probe, "text SideMembersPopup/Name")) << output;
    PlatformJson players;
    ASSERT_TRUE(PlatformJson::Parse(ReadText(world.Folder() + "/game_server/players.json"), &players));
    bool known = false;
    for (const auto& player : players.members)
        known |= player.second.TextOf("role") == "Sable";
    EXPECT_TRUE(known) << players.Write();
    EXPECT_EQ(std::string::npos, output.find("North 1")) << output;

    // Every figure has its caption beside it: the member's value is the
    // level; the overview's figures are the side's plots, stock, count,
    // ready seconds and capacity, and the board's number and the map's
    // plots; the map's counts belong to their sides (the second side's
    // second from the left), the balance is the gems and the status number
    // is named. Each caption is drawn: its ink on its panel or backdrop.
    EXPECT_EQ("shown SideMembersPopup/Value [Level 18]", ProbeLine(output, probe, "shown SideMembersPopup/Value")) << output;
    EXPECT_EQ("text Side1/PlotsCaption [Plots]", ProbeLine(output, probe, "text Side1/PlotsCaption")) << output;
    EXPECT_EQ("text Side1/ReadyCaption [Ready in (s)]", ProbeLine(output, probe, "text Side1/ReadyCaption")) << output;
    EXPECT_EQ("text Side1/MapPlotsCaption [Map plots]", ProbeLine(output, probe, "text Side1/MapPlotsCaption")) << output;
    EXPECT_EQ("text SideCaptions/C2 [Side 2]", ProbeLine(output, probe, "text SideCaptions/C2")) << output;
    EXPECT_EQ("text BalanceCaption [Gems]", ProbeLine(output, probe, "text BalanceCaption")) << output;
    EXPECT_EQ("text StatusCaption [Status]", ProbeLine(output, probe, "text StatusCaption")) << output;
    const struct
    {
        const char* shot;
        const char* node;
        int red, green, blue;
    } drawn[] = {{"territory_members", "SideMembersPopup/Value", 77, 31, 5},
                 {"territory_sides", "Side1/PlotsCaption", 77, 31, 5},
                 {"territory_map", "SideCaptions/C2", 217, 217, 230},
                 {"territory_map", "BalanceCaption", 217, 217, 230}};
    for (const auto& caption : drawn)
    {
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/" + caption.shot + ".png", rgba, width, height)) << caption.shot;
        const ScreenRect box = ProbeRect(output, probe, caption.node);
        ASSERT_GT(box.right, box.left) << ProbeLine(output, probe, std::string("rect ") + caption.node);
        EXPECT_GT(ShareNear(rgba, width, height, box, caption.red, caption.green, caption.blue, 60), 0.05)
            << caption.shot << " " << ProbeLine(output, probe, std::string("rect ") + caption.node);
    }
}

// A group's fee by taps from home, the kit's 100 gems: a new player (40
// gems) types a name in the group hub's create tab, picks a kind, taps Create
// and Yes, and the world refuses with the game's own text of the level and
// the fee, which the error notice shows; the balance stays and no group is
// made. The world's level-18 player (300 gems) makes the same group: its
// gems go to 200, and the hub, opened again, shows the player's new group.
TEST(PlayerFriends, AGroupsFeeIsTakenFromTheBalanceAndAShortBalanceIsRefusedByTaps)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string create =
        "wait ServerNoticePopup;tap OK;wait HomeScreen;shot fee_home;tap Hub;wait ScreenG;tap ScreenG;wait group_row__0;tap TabCreate;"
        "wait KindButtnB;tap Name;type Lantern;release;tap KindButtnB;tap Create;wait Yes;tap Yes;gone Yes;";
    std::string bundle;
    const std::string refused = RunTapWalk(world, "founder", create + "wait Body;text Body;shot fee_refused;tap OK;gone Body;shot fee_after", &bundle);
    const char* const probe = "SocialWalk";
    ASSERT_NE(std::string::npos, refused.find("SocialWalk done")) << refused;
    for (const char* step : {"tap 8 tap TabCreate -> hits TabCreate", "tap 10 tap Name -> hits Name", "tap 11 type Lantern -> typed into Name [Lantern]",
                             "tap 13 tap KindButtnB -> hits KindButtnB", "tap 14 tap Create -> hits Create", "tap 16 tap Yes -> hits Yes",
                             "tap 18 wait Body -> ok"})
        EXPECT_NE(std::string::npos, refused.find(std::string("SocialWalk ") + step)) << step << "\n" << refused;
    EXPECT_EQ("text Body [Creating a group needs level 10 and 100 gems.]", ProbeLine(refused, probe, "text Body")) << refused;
    EXPECT_EQ(40, SocialWalkGems(refused, "fee_home")) << refused;
    EXPECT_EQ(40, SocialWalkGems(refused, "fee_after")) << refused;
    // The notice's text drawn: dark ink on its light panel round the body.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/fee_refused.png", rgba, width, height));
    ScreenRect middle = Box(120, 380, 520, 580);
    EXPECT_GT(ShareNear(rgba, width, height, middle, 64, 31, 5, 60), 0.01);
    std::string groups = ReadText(world.Folder() + "/game_server/groups.json");
    EXPECT_EQ(std::string::npos, groups.find("\"name\": \"Lantern\"")) << groups;

    const std::string made =
        RunVeteranWalk(world, "veteran", "Sable", create + "shot fee_paid;tap TabList;tap Back;wait ScreenG;tap ScreenG;wait GroupInfoPanel;wait Back;text Name;shot fee_group",
                       &bundle);
    ASSERT_NE(std::string::npos, made.find("SocialWalk done")) << made;
    EXPECT_NE(std::string::npos, made.find("SocialWalk tap 23 wait GroupInfoPanel -> ok")) << made;
    EXPECT_EQ("text Name [Lantern]", ProbeLine(made, probe, "text Name")) << made;
    EXPECT_EQ(300, SocialWalkGems(made, "fee_home")) << made;
    EXPECT_EQ(200, SocialWalkGems(made, "fee_paid")) << made;
    groups = ReadText(world.Folder() + "/game_server/groups.json");
    EXPECT_NE(std::string::npos, groups.find("\"name\": \"Lantern\"")) << groups;
}
