// The group hub in the running player, on the content kit's hub prefab
// against the game-server peer's groups: a player in no group sees the list
// and create tabs and eleven groups on two pages; a closed group refuses the
// join before any request and an open one gets the application; refused
// names send nothing; the created group takes the fee, gives the leader's
// tabs and the chat's rank; the settings and the rename reach the peer; the
// leave clears the record. Screenshots with pixel probes of the tabs and
// the list rows, and the peer's records.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The probes whose console lines the runs are read by: the hub's and the road's.
const char* const kGroupsProbe = "GroupsProbe";
const char* const kGroupsRoad = "GroupsRoad";
// How far each channel of a pixel may lie from the colour it is counted as.
const int kGroupsTolerance = 30;

// The share of the rectangle's pixels (top-left origin, the middle half of
// it) near the colour.
double GroupsShare(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const ScreenRect& r, int red, int green, int blue)
{
    return ShareNear(rgba, width, height, MiddleHalf(r), red, green, blue, kGroupsTolerance);
}

std::string GroupsScenario()
{
    std::string groups, players;
    for (int i = 0; i < 11; ++i)
    {
        const std::string n = std::to_string(i);
        groups += std::string(i ? ", " : "") + "{\"id\": \"" + std::to_string(100 + i) + "\", \"name\": \"G" + n +
                  "\", \"leader\": \"l" + n + "\", \"members\": [\"l" + n + "\"], \"emblem\": 2, \"kind\": 3" +
                  (i == 1 ? ", \"open\": \"c\"" : "") + "}";
        players += ", {\"uid\": \"l" + n + "\", \"name\": \"Lead" + n + "\", \"level\": 30}";
    }
    return R"({"answers": {
        "AccountLogin": {"data": {"id": "1001"}},
        "Player": {"data": {"id": "1001", "name": "Ann", "level": 20, "gold": 300, "coins": 5000, "gain1": 0, "gain2": 0, "gain3": 0,
                            "reset_mark": 0, "kind": 1}},
        "ExchangeList": {"data": {"cardids": ["101", "102", "103", "104", "105"], "wait_s_": "61", "refresh_sec": "3725"}},
        "ExchangeSpeedUp": {"data": {"cost": "3"}}},
      "groups": {"player": {"uid": "1001", "name": "Ann", "level": 20, "gems": 300, "coins": 5000}, "players": [)" +
           players.substr(2) +
           R"(, {"uid": "p2", "name": "Bo", "level": 9}, {"uid": "p3", "name": "Cy", "level": 9}, {"uid": "p4", "name": "Di", "level": 9}], "auto_apply": ["p2", "p3", "p4"], "groups": [)" +
           groups +
           R"(], "rewards": [["r1", "a", "101", "First"], ["r2", "b", "102", "Second"], ["r3", "c", "101", "Third"]], "kind_today": 4, "create_level": 10, "join_level": 5, "fee": 100}})";
}
} // namespace

TEST(PlayerGroups, TheHubWalksFromTheListThroughCreatingToTheLeadersTabsAndBackAtThePeer)
{
    PluginsTestPeer peer("game_server", GroupsScenario());
    ASSERT_TRUE(peer.started) << peer.log;
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_GROUPS_PROBE_DLL,
        "prefab GroupsProbe 1100\n  node \"Groups Probe\"\n    script GroupsProbe GroupsProbe.dll\nend\n",
        "korva-groups-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    // The input file: a tap on the create tab (280, 60) at frame 600 and
    // one on the list tab (178, 60) at frame 800 at the latest, each as soon
    // as the probe is ready for it. The hub is up well before (the probe's
    // waits for answers hold the frames back); the probe says whether it
    // was.
    WriteTextFile(bundle + "/taps.txt", "600 when GroupsProbe ready for the tab taps True\n600 touch 1 began 280 60\n602 touch 1 ended 280 60\n"
                                        "800 when GroupsProbe ready for the list tab tap\n800 touch 1 began 178 60\n802 touch 1 ended 178 60\n");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" +
                               peer.state + "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames 20000 -input " + bundle + "/taps.txt", &output))
        << output;
    ASSERT_NE(std::string::npos, output.find("GroupsProbe done"))
        << "the walk stopped in its step " << LastProbeStep(output, kGroupsProbe) << "\n"
        << output;

    for (const std::string line : {
             "player level 20 gems 300",
             "record member False rank none",
             "tabs list 1 create 1 members 0 info 0 rewards 0 settings 0 current TabList",
             "page rows 10 label 1/2 hint 1",
             "list clip 380 reset 307",
             "first row group_row__0 id 100 name [G0] emblem embl_2 kind group_kind_p_3",
             "list columns Emblem[Emblem] Kind[Kind] Name[Name] Level[Lv] Count[Members] Leader[Leader] Description[About]",
             "ready for the tab taps True",
             "tapped the create tab: current TabCreate create panel shown True",
             "tapped the list tab: current TabList list panel shown True",
             "members tab without a group: current TabList",
             "page 2 rows 1 label 2/2",
             "next on the last page GroupsNoticeWindow group.last0",
             "previous on the first page GroupsNoticeWindow group.first0",
             "join closed GroupsNoticeWindow group.is.closed",
             "selection pictures grp_row_lite grp_row_dark",
             "join open GroupsNoticeWindow grp.app.sent",
             "create back target is the hub True prefab's is empty True current kind 4",
             "same kind GroupsNoticeWindow group.kind.is.already.it selected 0",
             "kind 3 selected 3 marks 0010",
             "refused [you IDIOT] GroupsNoticeWindow bad",
             "refused [a<b] GroupsNoticeWindow bad",
             "refused [back\\slash] GroupsNoticeWindow bad",
             "confirm GroupsConfirmDialog group.create.prompt",
             "created gems 200 role 1 chat rank 1",
             "member tabs list 1 create 0 members 1 info 1 rewards 1 settings 1 current TabList hint 0",
             "info tab TabInfo",
             "info name [Blue Wolves] level 1 funds 1000 count 3 leader objects 11",
             "editing b button edit_save_p label shown 0",
             "announced [Raid at [b]nine[/b]] mode a button edit_open_p",
             "upgrade asks [Upgrading costs 100 of the group's funds.]",
             "upgraded level 2 funds 900",
             "unknown status opens none",
             "refused daily cost overlay False then [Today's action costs 50.]",
             "emblems 50 first emblem_01 info shown False",
             "emblem now embl_12 info shown True GroupsNoticeWindow group.emblem.changed.to.it",
             "kinds offered 1 2 4 text [kind 3 now]",
             "kind pickers open 1",
             "kind now group_kind_p_4 GroupsNoticeWindow group.kind.switched",
             "page answers since the upgrade 3 record answers 2",
             "late claim answer on a removed row: removed True state b",
             "rewards a:reward_wait_pict b:reward_can_go c:reward_got_pic",
             "claimed c reward_got_pic",
             "paid text [100 gems: the group's funds|grow by 100.] breaks True",
             "option 1 gems 200 -> 100 GroupsNoticeWindow paid.option.got",
             "option 2 gems 100 -> 80 GroupsNoticeWindow paid.option.got",
             "option 1 waiting overlay False",
             "option 2 waiting overlay False",
             "amount steps 1000 2000 3000 4000 over the limit GroupsNoticeWindow paid.over.cap requests 0 max 3000 coins 5000 -> 2000",
             "amount waiting overlay False",
             "exchange items 5 fillers 3 wait 01:01 refresh 01:02:05 first [Flame Knight] frame_2 price 3",
             "exchange stats [1200][800] without arrays [][]",
             "after two ticks wait 00:59 refresh 01:02:03",
             "speed up asks exchange.speed.up [3]",
             "sped up gems 80 -> 77 wait READY!!!",
             "settings back target is the hub True",
             "settings one text GroupsNoticeWindow group.empty",
             "settings sent GroupsNoticeWindow group.settings.applied texts [][]",
             "text dialog empty none banned GroupsNoticeWindow group.name.taboo value 3",
             "text dialog sent, gone True GroupsNoticeWindow group.text.was.sent",
             "rename current [Blue Wolves] limit 28",
             "rename refused GroupsNoticeWindow bad",
             "renamed, dialog gone True hub still open True overlay False",
             "level popup group_level_p9 group_level_p10 button 1 cost 90 | group_level_p10 group_level_p11 button 1 cost 100 | "
             "group_level_p11 level 11 "
             "button 0",
             "member row lit member_row_b member_row_low_b normal member_row_a member_row_low_a name [[ff0000]Ann] "
             "markup False",
             "members 0:00000:1001:Ann roles 1110",
             "members description markup False",
             "leader mark 1 recycled to a member 0 back 1",
             "broken member lists rows 0 0 0 panel shown True",
             "applicants p2 p3 p4 accept accept_btn_off_1 reject reject_btn_off_17",
             // Each of the applications' buttons says what it does.
             "applications buttons Accept>Accept Close>Close Reject>Reject Toggle>ToggleClosed p2>OnClick(elsewhere) p3>OnClick(elsewhere) "
             "p4>OnClick(elsewhere) captions [Accept][Reject][Close][Open/close]",
             "refused applicant list overlay False rows 3",
             // The toggle's tap closes the group at the peer; the mark
             // follows the answer.
             "toggle mark False False True hits Toggle",
             "refused accept keeps rows 3 selected ghost",
             "picked p2 accept accept_btn_1 rows appl_row_b appl_row_aa",
             "applications left 0",
             "members 0:00000:1001:Ann 1:00001:p2:Bo 2:00002:p4:Di",
             "detail p2 leader buttons 11",
             // The member detail's buttons, each captioned and taking its
             // tap: the leader's Remove asks, the question's Cancel takes
             // the question away, its Confirm removes the member.
             "detail buttons Back>OnClick(elsewhere) Close>Close Friend>AddFriend HandOver>OpenHandOverConfirm Remove>OpenRemoveConfirm "
             "captions [Add as friend][Remove][Hand over][Close]",
             "remove question buttons Cancel>Cancel Confirm>Confirm captions [Confirm][Cancel] cancelled gone True",
             "remove asks kick.ask warning shown 0",
             "remove question name [[|ff0000]Bo[|-]]",
             "removed GroupsNoticeWindow member.out members 0:00000:1001:Ann 1:00001:p4:Di taps hits Remove hits Cancel hits Remove hits Confirm",
             "leave check as the leader of two GroupsNoticeWindow group.leave.forbidden notices 1 dialogs 0",
             "leader leave leave.as.leader.q countdown -5- -4- -3- -2- -1- button after 5 s",
             // The leave question's Confirm and Cancel are captioned; Cancel
             // closes the question and the player stays in the group.
             "leave buttons Cancel>Close Confirm>Confirm captions [Confirm][Cancel]",
             "leave cancel hits Cancel dialog gone True member True",
             "hand-over asks lead.give warning lead.give.warned",
             "handed over GroupsNoticeWindow lead.given.ok",
             "member leave leave.as.memb button 1",
             "hand-over and leave taps hits HandOver hits Confirm hits Confirm",
             "after leaving member False",
             "create dialog cost [10,100]",
             "create dialog banned GroupsNoticeWindow group.name.taboo",
             "create dialog refused gems 77 -> 77 open True member False",
             "late answers after the panels closed: nothing built",
             // The kit's dialogs and settings panel, as a player gets them.
             "kit create dialog cost [group.create.levels 10,100] input True buttons Cancel>Cancel Confirm>Confirm",
             "kit rename dialog wired True limit 28 buttons Cancel>Cancel Confirm>Confirm",
             "kit settings inputs True buttons Close>Close Submit>Submit",
             "kit openers create True rename True",
             // The list's Back, Join and Create, its rows (each takes its own
             // tap), the information panel's buttons with its Back.
             "kit list buttons Back>Close CreateButton>Create Join>Join "
             "group_row__0>OnClick(elsewhere) group_row__1>OnClick(elsewhere) group_row__2>OnClick(elsewhere) group_row__3>OnClick(elsewhere) group_row__4>OnClick(elsewhere) "
             "group_row__5>OnClick(elsewhere) group_row__6>OnClick(elsewhere) group_row__7>OnClick(elsewhere) group_row__8>OnClick(elsewhere) group_row__9>OnClick(elsewhere) | info buttons Action>RequestInfo Back>Close "
             "EditButton>ToggleEdit Exchange>OpenCardExchange LevelUp>OpenLevelUpgrade Rename>OpenRenameDialog Support>OpenPaidOptions "
             "Upgrade>OpenUpgrade announcement entry True",
             "kit action popup buttons Cancel>Close Confirm>OnConfirmClick",
             "left GroupsNoticeWindow group.left.now id 0 own 0 chat rank none tabs list 1 create 1 members 0 info 0 "
             "rewards 0 "
             "settings 0 current TabList",
         })
        EXPECT_NE(std::string::npos, output.find("GroupsProbe " + line + "\n"))
            << line << "\n  nearest: " << ProbeLine(output, kGroupsProbe, line.substr(0, 10));

    // The peer's records: one create with the typed name, kind 3 and the
    // second text as typed; no create for a refused name; the application,
    // the settings and the new name in its state.
    size_t creates = 0, joins = 0;
    for (const PlatformJson& record : peer.Requests())
    {
        creates += record.TextOf("name") == "GroupCreate";
        joins += record.TextOf("name") == "GroupJoin";
    }
    EXPECT_EQ(2u, creates) << "the create screen's and the create dialog's (refused), one for two taps";
    size_t upgrades = 0;
    for (const PlatformJson& record : peer.Requests())
        upgrades += record.TextOf("name") == "GroupUpgrade";
    EXPECT_EQ(1u, upgrades) << "a second tap while the upgrade runs sends nothing";
    size_t kindChanges = 0;
    for (const PlatformJson& record : peer.Requests())
        kindChanges += record.TextOf("name") == "GroupKindChange";
    EXPECT_EQ(1u, kindChanges) << "a second tap while the kind change runs sends nothing";
    size_t dailies = 0;
    for (const PlatformJson& record : peer.Requests())
        dailies += record.TextOf("name") == "GroupDaily";
    EXPECT_EQ(0u, dailies) << "a daily action whose cost did not come is not sent";
    // One kind check and one leave check, each tapped twice while it ran.
    size_t permissions = 0, friendLists = 0;
    bool friendListAfterRename = false;
    std::string previous;
    for (const PlatformJson& record : peer.Requests())
    {
        const std::string name = record.TextOf("name");
        permissions += name == "GroupPermission";
        friendLists += name == "FriendList";
        friendListAfterRename |= previous == "GroupRename" && name == "FriendList";
        previous = name;
    }
    EXPECT_EQ(2u, permissions) << "a second tap while a permission check runs sends nothing";
    EXPECT_TRUE(friendListAfterRename) << "the friend list is asked for again after a rename";
    EXPECT_GE(friendLists, 2u) << "the info panel asks for the friend list when it shows the group";
    size_t claims = 0, amounts = 0;
    for (const PlatformJson& record : peer.Requests())
    {
        claims += record.TextOf("name") == "GroupRewardClaim";
        amounts += record.TextOf("name") == "GroupOption";
    }
    EXPECT_EQ(1u, claims) << "one claim for the one claimable reward";
    EXPECT_EQ(3u, amounts) << "two options and one amount, the second submit sends nothing";
    EXPECT_NE(std::string::npos, ReadText(peer.state + "/groups.json").find("\"coins\": 2000"));
    EXPECT_EQ(1u, joins) << ReadText(peer.state + "/requests.jsonl");
    const std::string requests = ReadText(peer.state + "/requests.jsonl");
    EXPECT_NE(std::string::npos,
              requests.find(R"([["name", "Blue Wolves"], ["gkind", "3"], ["note", "We <b>win</b>"]])"))
        << requests;
    const std::string state = ReadText(peer.state + "/groups.json");
    EXPECT_NE(std::string::npos, state.find("\"name\": \"Grey Wolves\"")) << state;
    EXPECT_NE(std::string::npos, state.find("\"first\": \"Welcome all\"")) << state;
    EXPECT_NE(std::string::npos, state.find("\"texts\": [\n    \"Hello all\"\n   ]")) << "one text for two taps: " << state;
    EXPECT_NE(std::string::npos, state.find("\"applications\": [\n    \"1001\"\n   ]")) << state;
    EXPECT_NE(std::string::npos, state.find("\"gems\": 80")) << state;
    EXPECT_NE(std::string::npos, state.find("\"announcement\": \"Raid at [b]nine[/b]\"")) << state;
    EXPECT_NE(std::string::npos, state.find("\"level\": 2")) << state;
    EXPECT_NE(std::string::npos, state.find("\"open\": \"c\"")) << "the toggle closed the group at the peer";
    // The funds: 1000, 100 for the upgrade, then the paid options' 100 and
    // 20 gems and the 3000 coins (30) given to the group.
    EXPECT_NE(std::string::npos, state.find("\"funds\": 1050")) << state;

    // The list before the group: the list tab lit (its caption covers a
    // part of it), the create tab plain in the place the members tab takes
    // in a group, the other member tabs hidden (the backdrop shows), the
    // first row in the list rows' colour.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/hub_list.png", rgba, width, height));
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsProbe, "tablist"), 240, 170, 40), 0.75)
        << ProbeLine(output, kGroupsProbe, "rect tablist");
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsProbe, "tabmembers"), 210, 205, 190), 0.75)
        << ProbeLine(output, kGroupsProbe, "rect tabm");
    EXPECT_LT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsProbe, "tabinfo"), 210, 205, 190), 0.1)
        << ProbeLine(output, kGroupsProbe, "rect tabinfo");
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsProbe, "row0"), 30, 130, 60), 0.3)
        << ProbeLine(output, kGroupsProbe, "rect row0");
    // The member rows: every row in the rows' colour, the leader's mark on
    // the leader's row only.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/hub_members.png", rgba, width, height));
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsProbe, "member1"), 200, 90, 200), 0.3)
        << ProbeLine(output, kGroupsProbe, "rect member1");
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsProbe, "leader0"), 255, 210, 0), 0.5)
        << ProbeLine(output, kGroupsProbe, "rect leader0");
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsProbe, "leader1"), 200, 90, 200), 0.9)
        << ProbeLine(output, kGroupsProbe, "rect leader1") << ": a member's row shows no leader mark";
    // The leader's tabs: the settings tab lit, the list tab plain.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/hub_member.png", rgba, width, height));
    const size_t later = output.find("GroupsProbe rect tabsettings");
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsProbe, "tabsettings"), 240, 170, 40), 0.75)
        << output.substr(later, 200);
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsProbe, "tablist", later), 210, 205, 190), 0.75)
        << output.substr(later, 200);
}

namespace
{
// The second player: once the leader's group is in the peer's state, it
// applies to it as the seeded player "p2" (the peer's other-player header)
// and leaves a marker in the leader's home folder when the peer took the
// application. It looks until the group is there or the leader's run is
// over (the stop file exists): a loaded machine may take minutes to bring
// the leader to the group, and the run's own time-out bounds the test.
const char* const kSecondPlayer = R"(
import json, os, ssl, sys, time, urllib.parse, urllib.request
state, protocol_file, home, name, uid = sys.argv[1:6]
p = json.load(open(protocol_file))
deployment = json.load(open(os.path.join(state, "deployment.json")))
address = deployment[p["Deployment"]["ServerAddress"]]
context = ssl.create_default_context(cafile=deployment[p["Deployment"]["CaFile"]])
while not os.path.exists(os.path.join(home, "road_over")):
    try:
        groups = json.load(open(os.path.join(state, "groups.json")))["groups"]
    except (OSError, ValueError, KeyError):
        groups = {}
    found = [g["id"] for g in groups.values() if g.get("name") == name]
    if found:
        body = urllib.parse.urlencode({p["Fields"]["GroupId"]: found[0]}).encode()
        request = urllib.request.Request(address + p["Paths"]["GroupJoin"], body, {
            "Korva-Peer-Player": uid, p["Headers"]["Content"]: p["HeaderValues"]["Content"]})
        answer = json.load(urllib.request.urlopen(request, context=context, timeout=30))
        print("second player answer", json.dumps(answer))
        if answer.get(p["Members"]["Code"]) != 1:
            sys.exit(1)
        with open(os.path.join(home, "second_player_applied"), "w") as f:
            f.write(json.dumps(answer))
        sys.exit(0)
    time.sleep(0.05)
print("second player: no group named", name)
sys.exit(2)
)";
} // namespace

// The groups road by taps in one player run: the list's create dialog with
// a typed name, a second player's application through the peer accepted in
// the applications screen, the announcement typed in the info panel and the
// level upgraded through the action popup; screenshots with pixel probes of
// the hub's tabs and the member rows, and the peer's records.
TEST(PlayerGroups, TheLeaderCreatesAcceptsAnnouncesAndUpgradesByTaps)
{
    // Ten groups fill the list's first page, more rows than its clip shows.
    std::string seeded;
    for (int i = 0; i < 10; ++i)
        seeded += std::string(i ? ", " : "") + "{\"id\": \"" + std::to_string(100 + i) + "\", \"name\": \"G" + std::to_string(i) +
                  "\", \"leader\": \"l0\", \"members\": [\"l0\"], \"emblem\": 2, \"kind\": 3}";
    const std::string scenario = R"({"answers": {
        "AccountLogin": {"data": {"id": "1001"}},
        "Player": {"data": {"id": "1001", "name": "Ann", "level": 20, "gold": 300, "coins": 5000, "gain1": 0, "gain2": 0, "gain3": 0,
                            "reset_mark": 0, "kind": 1}},
        "ExchangeList": {"data": {"cardids": ["101", "102"], "wait_s_": "61", "refresh_sec": "3725"}}},
      "groups": {"player": {"uid": "1001", "name": "Ann", "level": 20, "gems": 300, "coins": 5000},
                 "players": [{"uid": "l0", "name": "Lead0", "level": 30}, {"uid": "p2", "name": "Bo", "level": 9}],
                 "groups": [)" + seeded + R"(],
                 "kind_today": 4, "create_level": 10, "join_level": 5, "fee": 100}})";
    PluginsTestPeer peer("game_server", scenario);
    ASSERT_TRUE(peer.started) << peer.log;
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_GROUPS_PROBE_DLL, "prefab GroupsRoad 235000\n  node \"Groups Road\"\n    script GroupsRoad GroupsProbe.dll\nend\n",
        "korva-groups-road-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string home = bundle + "/home";
    std::system(("mkdir -p '" + home + "'").c_str());

    // The taps, thirty frames apart at the earliest: each waits for the
    // script's line that the state it needs is in (ready or timed out), so
    // a slow answer never lets the tap come first.
    struct Tap
    {
        const char* what;
        int x, y;
        const char* typed;
    };
    const Tap taps[] = {
        {"create button", 540, 920, nullptr}, {"name input", 320, 470, "Red Foxes"},
        {"create confirm", 410, 570, nullptr}, {"create tab", 280, 60, nullptr},
        {"list tab", 178, 60, nullptr}, {"members tab", 280, 60, nullptr},
        {"applications button", 520, 800, nullptr}, {"applicant row", 320, 230, nullptr},
        {"accept", 220, 780, nullptr}, {"close applications", 570, 860, nullptr},
        {"info tab", 380, 60, nullptr}, {"edit button", 540, 420, nullptr},
        {"announcement input", 320, 480, "Raid at nine"}, {"save button", 540, 420, nullptr},
        {"upgrade", 520, 680, nullptr}, {"action confirm", 450, 540, nullptr},
    };
    std::string lines;
    int frame = 60;
    for (const Tap& tap : taps)
    {
        const std::string at = " " + std::to_string(tap.x) + " " + std::to_string(tap.y) + "\n";
        lines += std::to_string(frame) + " wait GroupsRoad " + tap.what + " ready\n";
        lines += std::to_string(frame) + " touch 1 began" + at + std::to_string(frame + 2) + " touch 1 ended" + at;
        if (tap.typed)
            lines += std::to_string(frame + 6) + " keyboard text " + tap.typed + "\n" + std::to_string(frame + 10) +
                     " keyboard done\n";
        frame += 30;
    }
    WriteTextFile(bundle + "/taps.txt", lines);

    const std::string helper = bundle + "/second_player.py";
    WriteTextFile(helper, kSecondPlayer);
    int secondPlayer = -1;
    std::thread second([&] {
        secondPlayer = std::system((std::string(KORVA_PYTHON) + " '" + helper + "' '" + peer.state + "' '" + KORVA_PROTOCOL_JSON + "' '" + home +
                                    "' 'Red Foxes' p2 > '" + bundle + "/second_player.log' 2>&1")
                                       .c_str());
    });
    std::string output;
    const int status =
        RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + home + " KORVA_DEPLOYMENT_FILE=" + peer.state +
                      "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                  "-frames 12000 -input " + bundle + "/taps.txt", &output);
    WriteTextFile(home + "/road_over", "");
    second.join();
    ASSERT_EQ(0, status) << output;
    EXPECT_EQ(0, secondPlayer) << ReadText(bundle + "/second_player.log");
    ASSERT_NE(std::string::npos, output.find("GroupsRoad done")) << output;

    // Every tap came after the state it needs, and did what it is for.
    for (const Tap& tap : taps)
        EXPECT_NE(std::string::npos, output.find("GroupsRoad " + std::string(tap.what) + " ready True"))
            << ProbeLine(output, kGroupsRoad, tap.what + std::string(" ready")) << "\n  " << ProbeLine(output, kGroupsRoad, "aim " + std::string(tap.what));
    for (const std::string line : {
             "tabs list 1 create 1 members 0 info 0 rewards 0 settings 0 current TabList",
             "list rows 10 clip HardClip size 600 380",
             "list reset moving True target 307",
             "list clip after the reset 600 307",
             "typed [Red Foxes]",
             "after the create answer list 1 create 1 members 0 info 0 rewards 0 settings 0 current TabList",
             "created gems 200 role 1 tabs list 1 create 0 members 1 info 1 rewards 1 settings 1 current TabList",
             "members before 0:1001:Ann",
             "applicants p2 [Bo]",
             "applicant portrait True",
             "member portrait True position label True",
             "members after 0:1001:Ann 1:p2:Bo",
             "info name [Red Foxes] level 1 funds 1000",
             "typing lifts the panel by 180",
             "announced [Raid at nine]",
             "upgrade asks [Upgrading costs 100 of the group's funds.]",
             "upgraded level 2 funds 900 tabs list 1 create 0 members 1 info 1 rewards 1 settings 1 current TabInfo",
             // The exchange's cards: stats from the record's two arrays, the
             // points where the record holds them, a star per grade.
             "exchange card 101 [Flame Knight] stats [1200][800] points [45] frame frame_2 stars 3",
             "exchange card 102 [Plain] stats [][] points [] frame frame_1 stars 1",
         })
        EXPECT_NE(std::string::npos, output.find("GroupsRoad " + line + "\n"))
            << line << "\n  nearest: " << ProbeLine(output, kGroupsRoad, line.substr(0, 8));

    // The peer's records: one create with the typed name, one answer to the
    // application, one announcement and one upgrade; the group in the state
    // with both members, the text, level 2 and the funds the upgrade took.
    std::map<std::string, int> sent;
    for (const PlatformJson& record : peer.Requests())
        ++sent[record.TextOf("name")];
    EXPECT_EQ(1, sent["GroupCreate"]);
    EXPECT_EQ(1, sent["GroupJoin"]) << "the second player's application";
    EXPECT_EQ(1, sent["GroupApplication"]);
    EXPECT_EQ(1, sent["GroupText"]);
    EXPECT_EQ(1, sent["GroupUpgrade"]);
    const std::string requests = ReadText(peer.state + "/requests.jsonl");
    EXPECT_NE(std::string::npos, requests.find(R"([["name", "Red Foxes"]])")) << requests;
    const std::string groups = ReadText(peer.state + "/groups.json");
    EXPECT_NE(std::string::npos, groups.find("\"name\": \"Red Foxes\"")) << groups;
    EXPECT_NE(std::string::npos, groups.find("\"roles\": {\n    \"1001\": \"1\",\n    \"p2\": \"4\"\n   }")) << groups;
    EXPECT_NE(std::string::npos, groups.find("\"announcement\": \"Raid at nine\"")) << groups;
    EXPECT_NE(std::string::npos, groups.find("\"level\": 2")) << groups;
    EXPECT_NE(std::string::npos, groups.find("\"funds\": 900")) << groups;
    EXPECT_EQ(std::string::npos, groups.find("\"applications\": [\n    \"p2\"")) << "the application was answered: " << groups;
    EXPECT_NE(std::string::npos, groups.find("\"gems\": 200")) << groups;

    // Before the group: the list tab lit, the create tab plain where the
    // members tab stands in a group, the other member tabs hidden.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(home + "/Documents/road_list.png", rgba, width, height));
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsRoad, "tablist"), 240, 170, 40), 0.75)
        << ProbeLine(output, kGroupsRoad, "rect tablist");
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsRoad, "tabmembers"), 210, 205, 190), 0.75)
        << ProbeLine(output, kGroupsRoad, "rect tabmembers");
    EXPECT_LT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsRoad, "tabinfo"), 210, 205, 190), 0.1)
        << ProbeLine(output, kGroupsRoad, "rect tabinfo");
    // The list area clips its rows: the first row shows in the rows'
    // colour, the page's last row lies below the clip and does not.
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsRoad, "row0"), 30, 130, 60), 0.3) << ProbeLine(output, kGroupsRoad, "rect row0");
    EXPECT_LT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsRoad, "lastrow"), 30, 130, 60), 0.05)
        << ProbeLine(output, kGroupsRoad, "rect lastrow");
    // The rows' labels are clipped with them: the first row's name and
    // counts show in white, the last row's not at all.
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsRoad, "row0"), 255, 255, 255), 0.01) << ProbeLine(output, kGroupsRoad, "rect row0");
    EXPECT_LT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsRoad, "lastrow"), 255, 255, 255), 0.002)
        << ProbeLine(output, kGroupsRoad, "rect lastrow") << ": a label below the clip still drawn";
    // The two members: both rows in the rows' colour, the leader's mark on
    // the leader's row only.
    ASSERT_TRUE(ReadPng(home + "/Documents/road_members.png", rgba, width, height));
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsRoad, "member0"), 200, 90, 200), 0.3)
        << ProbeLine(output, kGroupsRoad, "rect member0");
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsRoad, "member1"), 200, 90, 200), 0.3)
        << ProbeLine(output, kGroupsRoad, "rect member1");
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsRoad, "leader0"), 255, 210, 0), 0.5)
        << ProbeLine(output, kGroupsRoad, "rect leader0");
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsRoad, "leader1"), 200, 90, 200), 0.9)
        << ProbeLine(output, kGroupsRoad, "rect leader1") << ": a member's row shows no leader mark";
    // The leader's portrait covers its spot of the row.
    EXPECT_LT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsRoad, "portrait0"), 200, 90, 200), 0.5)
        << ProbeLine(output, kGroupsRoad, "rect portrait0");
    // After the upgrade: the info tab lit, the members and list tabs shown
    // plain (each with its caption over a part of it).
    ASSERT_TRUE(ReadPng(home + "/Documents/road_info.png", rgba, width, height));
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsRoad, "upgraded_info"), 240, 170, 40), 0.75)
        << ProbeLine(output, kGroupsRoad, "rect upgraded_info");
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsRoad, "upgraded_members"), 210, 205, 190), 0.75)
        << ProbeLine(output, kGroupsRoad, "rect upgraded_members");
    EXPECT_GT(GroupsShare(rgba, width, height, ProbeRect(output, kGroupsRoad, "upgraded_list"), 210, 205, 190), 0.75)
        << ProbeLine(output, kGroupsRoad, "rect upgraded_list");
}

namespace
{
// A tap walk from home in the playable world (SocialWalkProbe's
// KORVA_TAP_WALK steps) as one of the world's seeded players; the output,
// the bundle in *bundle.
std::string RunWorldWalk(TestWorld& world, const std::string& account, const std::string& role, const std::string& steps,
                         std::string* bundle)
{
    const std::string password = world.VeteranPassword(account);
    if (password.empty())
        return "(the world has no player " + account + ")";
    return RunSocialWalk(world, account + " " + password + " " + role, steps, "korva-group-walk-", 90000, bundle);
}

} // namespace

// The group hub's last tabs and the level upgrade by taps in the playable
// world, as the world's level-18 player: it founds a group (the world takes
// the fee), opens the Rewards tab (the world's reward row with its card's
// name), the Settings tab (two typed texts the world keeps), and the info
// tab's level button; the level upgrade popup raises the group level by
// level, each raise priced by the kit's level table and paid from the
// player's gems, until the top level hides its upgrade button. Then the
// info tab's Rename gives the group a new name, which the world keeps.
TEST(PlayerGroups, TheRewardsAndSettingsTabsAndTheLevelUpgradeAreWalkedByTapsInThePlayableWorld)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    std::string raises;
    for (int level = 2; level <= 10; ++level)
        raises += "tap Upgrade;wait Body;tap OK;gone Body;image Current;text Level;shot level_" + std::to_string(level) + ";";
    const std::string steps =
        "wait ServerNoticePopup;tap OK;wait HomeScreen;tap Hub;wait ScreenG;tap ScreenG;wait group_row__0;tap TabCreate;"
        "wait KindButtnB;tap Name;type Lantern;release;tap KindButtnB;tap Create;wait Yes;tap Yes;gone Yes;tap TabList;tap Back;"
        "wait ScreenG;tap ScreenG;wait GroupInfoPanel;wait Back;seen Applications;seen Daily action;shot group_info;"
        "tap TabRewards;wait RewardClaimRow;text Name;text Desc;text RewardClaimRow/Caption;rect 0;shot group_rewards;tap Button;seen Claimed;"
        "shot group_claimed;"
        "tap TabSettings;wait GroupSettingsPanel;tap First;type Evening raids;release;tap Second;type Level ten and up;release;"
        "rect First;shot group_settings;tap Submit;wait Body;text Body;tap OK;gone Body;"
        "tap TabInfo;wait LevelUp;tap LevelUp;wait LevelUpgradePopup;image Current;image Next;text Level;text Row;rect Next;shot level_1;" +
        raises + "gone Upgrade;image Next;text Row;shot level_top;tap Close;wait GroupInfoPanel;text Level;shot level_closed;"
        "tap Rename;wait GroupRenameDialog;text GroupRenameDialog/Current;tap GroupRenameDialog/Name;type Lantern Hall;release;"
        "shot group_rename;tap GroupRenameDialog/Confirm;wait Yes;tap Yes;gone GroupRenameDialog;text GroupInfoPanel/Name;shot group_renamed";
    std::string bundle;
    const std::string output = RunWorldWalk(world, "veteran", "Sable", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    const char* const probe = "SocialWalk";
    // The information panel names its figures and the leader's buttons.
    for (const char* step : {"seen Applications -> ok", "seen Daily action -> ok", "tap TabRewards -> hits TabRewards top GroupsHub", "wait RewardClaimRow -> ok",
                             "tap TabSettings -> hits TabSettings", "type Evening raids -> typed into First [Evening raids]",
                             "tap Submit -> hits Submit", "tap TabInfo -> hits TabInfo", "tap LevelUp -> hits LevelUp",
                             "wait LevelUpgradePopup -> ok", "gone Upgrade -> ok", "tap Close -> hits Close"})
        EXPECT_NE(std::string::npos, output.find(std::string(" ") + step)) << step << "\n" << output;
    // The rewards tab lists the world's reward with its card's name; the
    // settings reach the world, which says they are saved.
    EXPECT_EQ("text Name [Fire Knight]", ProbeLine(output, probe, "text Name")) << output;
    EXPECT_EQ("text Desc [First victory]", ProbeLine(output, probe, "text Desc")) << output;
    // The reward's state button says what a tap on it does; the tap claims
    // it, and the caption says so.
    EXPECT_EQ("text RewardClaimRow/Caption [Claim]", ProbeLine(output, probe, "text RewardClaimRow/Caption")) << output;
    EXPECT_NE(std::string::npos, output.find(" tap Button -> hits Button")) << output;
    EXPECT_NE(std::string::npos, output.find(" seen Claimed -> ok")) << output;
    EXPECT_EQ("text Body [Group settings saved.]", ProbeLine(output, probe, "text Body")) << output;
    // The popup starts at level 1 with level 2's picture next; each raise
    // moves both pictures one level on and costs the level table's price
    // (4 gems a level), paid from the player's balance; at level 10, the top,
    // the upgrade button is gone, the next picture stays and the panel's
    // level reads 10 when the popup is closed.
    EXPECT_NE(std::string::npos, output.find("SocialWalk image Current [group_level_p1]\n")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk image Next [group_level_p2]\n")) << output;
    EXPECT_EQ(200, SocialWalkGems(output, "level_1")) << output;
    for (int level = 2; level <= 10; ++level)
    {
        const std::string n = std::to_string(level);
        EXPECT_NE(std::string::npos, output.find("SocialWalk image Current [group_level_p" + n + "]\n")) << n;
        EXPECT_EQ(200 - 2 * level * (level - 1), SocialWalkGems(output, "level_" + n)) << n;
    }
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Level [The group is at the top level.]")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk image Next [group_level_p10]\n")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Level [10]\n")) << output;
    EXPECT_EQ(20, SocialWalkGems(output, "level_closed")) << output;
    // The leader's Rename opens the rename dialog over the panel with the
    // group's name; the typed name, confirmed, is the world's and the
    // panel's.
    EXPECT_EQ("text GroupRenameDialog/Current [Lantern]", ProbeLine(output, probe, "text GroupRenameDialog/Current")) << output;
    EXPECT_EQ("text GroupInfoPanel/Name [Lantern Hall]", ProbeLine(output, probe, "text GroupInfoPanel/Name")) << output;
    // The world's record: the group at level 10 with the typed settings,
    // under its new name.
    const std::string groups = ReadText(world.Folder() + "/game_server/groups.json");
    const size_t lantern = groups.find("\"name\": \"Lantern Hall\"");
    ASSERT_NE(std::string::npos, lantern) << groups;
    // The group's record runs from its id to the next group's name.
    const size_t group = groups.rfind("\"id\"", lantern);
    const size_t next = groups.find("\"name\"", groups.find("\"roles\"", lantern));
    const std::string record = groups.substr(group, next == std::string::npos ? std::string::npos : next - group);
    EXPECT_NE(std::string::npos, record.find("\"level\": 10")) << record;
    EXPECT_NE(std::string::npos, record.find("\"first\": \"Evening raids\"")) << record;
    EXPECT_NE(std::string::npos, record.find("\"second\": \"Level ten and up\"")) << record;
    EXPECT_NE(std::string::npos, record.find("\"state\": \"c\"")) << "the reward claimed by its button: " << record;

    // The pictures: the reward's name in dark ink on the rewards panel; the
    // typed setting in dark ink in its field; the next level's tile (level
    // 2's colour) beside the current one; at the top no orange upgrade
    // button where it stood.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/group_rewards.png", rgba, width, height));
    ScreenRect name = Box(100, 200, 240, 232);
    EXPECT_GT(ShareNear(rgba, width, height, name, 64, 31, 5, 60), 0.05);
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/group_settings.png", rgba, width, height));
    EXPECT_GT(ShareNear(rgba, width, height, Inset(ProbeRect(output, probe, "First"), 10, 8), 77, 31, 5, 60), 0.02)
        << ProbeLine(output, probe, "rect First");
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/level_1.png", rgba, width, height));
    const ScreenRect tile = ProbeRect(output, probe, "Next");
    ASSERT_GT(tile.right, tile.left) << ProbeLine(output, probe, "rect Next");
    EXPECT_GT(ShareNear(rgba, width, height, tile, 211, 181, 90, 20), 0.5) << ProbeLine(output, probe, "rect Next");
    // The group's emblem (the world's new group has emblem 1, red) in the
    // next picture's top left corner, drawn over it.
    ScreenRect emblem{tile.left + 16, tile.top + 16, tile.left + 38, tile.top + 38};
    EXPECT_GT(ShareNear(rgba, width, height, emblem, 220, 60, 60, 30), 0.6);
    ScreenRect upgrade = Box(160, 508, 300, 552);
    EXPECT_GT(ShareNear(rgba, width, height, upgrade, 240, 170, 40, 30), 0.4);
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/level_top.png", rgba, width, height));
    EXPECT_LT(ShareNear(rgba, width, height, upgrade, 240, 170, 40, 30), 0.01);
}

// The group's two shops by taps from the information panel in the playable
// world: the card exchange's first card taken for the group's funds and its
// wait ended for gems, then the paid options' 20 gems given to the group.
TEST(PlayerGroups, AMemberTakesACardFromTheExchangeAndGivesToTheGroupByTapsInThePlayableWorld)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string steps =
        "wait ServerNoticePopup;tap OK;wait HomeScreen;tap Hub;wait ScreenG;tap ScreenG;wait group_row__0;tap TabCreate;"
        "wait KindButtnB;tap Name;type Lantern;release;tap KindButtnB;tap Create;wait Yes;tap Yes;gone Yes;tap TabList;tap Back;"
        "wait ScreenG;tap ScreenG;wait GroupInfoPanel;wait Back;text Funds;"
        "tap Exchange;wait CardExchangeItem;frames 3;text Wait;text 000000/Name;text 000000/Points;text 000000/PointsCaption;text 000000/StatACaption;text 000000/StatA;text 000000/StatBCaption;text 000000/StatB;rect 000000/StatACaption;rect 000000/StatBCaption;rect 000000/Points;rect 000000;rect 000000/Frame;rect 000003/Frame;rect Take;shot group_exchange;"
        "tap Take;wait Yes;text Message;tap Yes;gone Yes;frames 5;text Counter;shot group_exchanged;"
        "tap SpeedUp;wait Yes;shown Message;shot group_speedup;tap Yes;gone Yes;frames 5;text Wait;shot group_sped;tap ExchangeClose;gone CardExchangeItem;"
        "tap Support;wait PaidOptionsPopup;text PaidOptionsPopup/A;text PaidOptionsPopup/B;text PaidOptionsPopup/C;rect Option2;text PaidOptionsPopup/Title;rect PaidOptionsPopup/Title;rect PaidOptionsPopup/Fill;rect GroupInfoPanel/Rename;shot group_paid;tap Option2;wait Yes;text Message;shot group_paid_ask;tap Yes;"
        "wait Body;text Body;tap OK;gone Body;tap PaidClose;gone PaidOptionsPopup;wait GroupInfoPanel;frames 5;text Funds;shot group_funds";
    std::string bundle;
    const std::string output = RunWorldWalk(world, "veteran", "Sable", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    const char* const probe = "SocialWalk";
    for (const char* step : {"tap Exchange -> hits Exchange", "wait CardExchangeItem -> ok", "tap Take -> hits Take", "tap SpeedUp -> hits SpeedUp",
                             "tap ExchangeClose -> hits ExchangeClose", "gone CardExchangeItem -> ok", "tap Support -> hits Support",
                             "tap Option2 -> hits Option2", "tap PaidClose -> hits PaidClose"})
        EXPECT_NE(std::string::npos, output.find(std::string(" ") + step)) << step << "\n" << output;
    // The exchange lists the world's offers (the kit's Fire Knight first)
    // with no wait yet; the exchange asks, takes 200 of the new group's 1000
    // funds and counts one exchange; ending the 10 minutes' wait costs 2
    // steps of 5 minutes at 3 gems of the 200 the creation left.
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Funds [1000]\n")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Wait [READY!!!]\n")) << output;
    EXPECT_EQ("text 000000/Name [Fire Knight]", ProbeLine(output, probe, "text 000000/Name")) << output;
    // Each card shows its points, its price in the group's funds: the
    // Fire Knight's 200, which the exchange takes.
    EXPECT_EQ("text 000000/Points [200]", ProbeLine(output, probe, "text 000000/Points")) << output;
    EXPECT_EQ("text 000000/PointsCaption [Funds]", ProbeLine(output, probe, "text 000000/PointsCaption")) << output;
    // Its two figures are the card's attack and health (the kit's Fire
    // Knight's 100 and 300), each under its caption.
    EXPECT_EQ("text 000000/StatACaption [Attack]", ProbeLine(output, probe, "text 000000/StatACaption")) << output;
    EXPECT_EQ("text 000000/StatA [100]", ProbeLine(output, probe, "text 000000/StatA [")) << output;
    EXPECT_EQ("text 000000/StatBCaption [Health]", ProbeLine(output, probe, "text 000000/StatBCaption")) << output;
    EXPECT_EQ("text 000000/StatB [300]", ProbeLine(output, probe, "text 000000/StatB [")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Message [Exchange this card?]")) << output;
    EXPECT_EQ("text Counter [1]", ProbeLine(output, probe, "text Counter")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk shown Message [End the wait for 6 gems?]")) << output;
    EXPECT_EQ(194, SocialWalkGems(output, "group_sped")) << output;
    // The paid options: their texts, the 20 gems' option asked and thanked
    // for; the panel shows the group's funds after the close: 800 + 20.
    // The texts say what the world does with each: the gems or coins given
    // grow the group's funds.
    EXPECT_EQ("text PaidOptionsPopup/A [100 gems: the group's funds|grow by 100.]", ProbeLine(output, probe, "text PaidOptionsPopup/A")) << output;
    EXPECT_EQ("text PaidOptionsPopup/B [20 gems: the group's funds|grow by 20.]", ProbeLine(output, probe, "text PaidOptionsPopup/B")) << output;
    EXPECT_EQ("text PaidOptionsPopup/C [Coins, in steps of 1000:|100 coins add 1 to the funds.]", ProbeLine(output, probe, "text PaidOptionsPopup/C"))
        << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Message [Give 20 gems to the group's funds?]")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Body [Thank you!]")) << output;
    EXPECT_EQ(174, SocialWalkGems(output, "group_funds")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Funds [820]\n")) << output;

    // The world's records: the group's funds, the member's exchange with its
    // card, and that card the last one of the member's collection.
    PlatformJson doc;
    ASSERT_TRUE(PlatformJson::Parse(ReadText(world.Folder() + "/game_server/groups.json"), &doc));
    const PlatformJson* groups = doc.Find("groups");
    ASSERT_NE(nullptr, groups);
    const PlatformJson* lantern = nullptr;
    for (const auto& member : groups->members)
        if (member.second.TextOf("name") == "Lantern")
            lantern = &member.second;
    ASSERT_NE(nullptr, lantern) << doc.Write();
    ASSERT_NE(nullptr, lantern->Find("funds"));
    EXPECT_EQ("820", lantern->Find("funds")->text);
    const PlatformJson* exchanges = lantern->Find("exchanges");
    ASSERT_TRUE(exchanges != nullptr && exchanges->members.size() == 1) << lantern->Write();
    const PlatformJson& mine = exchanges->members[0].second;
    ASSERT_TRUE(mine.Find("count") != nullptr && mine.Find("cards") != nullptr) << mine.Write();
    EXPECT_EQ("1", mine.Find("count")->text);
    ASSERT_EQ(1u, mine.Find("cards")->items.size());
    EXPECT_EQ("101", mine.Find("cards")->items[0].text);
    bool collected = false;
    for (const auto& kept : std::filesystem::directory_iterator(world.Folder() + "/game_server/players"))
    {
        const std::string inventory = ReadText(kept.path().string() + "/inventory.json");
        const size_t last = inventory.rfind("\"card_id\"");
        collected |= last != std::string::npos && inventory.find("\"101\"", last) != std::string::npos &&
                     inventory.find("\"level\": 0", last) != std::string::npos;
    }
    EXPECT_TRUE(collected);

    // The pictures: the exchange's first cell with its button's orange
    // frame; the paid options' second option button.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/group_exchange.png", rgba, width, height));
    EXPECT_GT(ShareNear(rgba, width, height, ProbeRect(output, probe, "Take"), 240, 170, 40, 40), 0.3) << ProbeLine(output, probe, "rect Take");
    // The points drawn in white on the card's cell.
    EXPECT_GT(ShareNear(rgba, width, height, Inset(ProbeRect(output, probe, "000000/Points"), -20, -4), 255, 255, 255, 60), 0.03)
        << ProbeLine(output, probe, "rect 000000/Points");
    // The two figures' captions drawn in white on the cell.
    for (const char* caption : {"000000/StatACaption", "000000/StatBCaption"})
        EXPECT_GT(ShareNear(rgba, width, height, Inset(ProbeRect(output, probe, caption), -20, -2), 255, 255, 255, 60), 0.03)
            << ProbeLine(output, probe, std::string("rect ") + caption);
    // A row's four cells lie in the middle of the panel's light fill (80 to
    // 560 of the 640 across): the first cell's left edge and the fourth's
    // right edge, with the light fill beside them.
    const ScreenRect first = ProbeRect(output, probe, "000000/Frame"), fourth = ProbeRect(output, probe, "000003/Frame");
    ASSERT_GT(fourth.right, first.left + 400) << ProbeLine(output, probe, "rect 000000/Frame") << ProbeLine(output, probe, "rect 000003/Frame");
    EXPECT_GE(first.left, 80) << ProbeLine(output, probe, "rect 000000/Frame");
    EXPECT_LE(fourth.right, 560) << ProbeLine(output, probe, "rect 000003/Frame");
    ScreenRect beside = Box(80, first.top + 20, first.left, first.bottom - 20);
    if (beside.right > beside.left)
        EXPECT_GT(ShareNear(rgba, width, height, beside, 230, 225, 210, 30), 0.9) << ProbeLine(output, probe, "rect 000000/Frame");
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/group_paid.png", rgba, width, height));
    EXPECT_GT(ShareNear(rgba, width, height, ProbeRect(output, probe, "Option2"), 240, 170, 40, 40), 0.3) << ProbeLine(output, probe, "rect Option2");
    // The popup's title is drawn on its panel, and the panel covers the
    // info panel's row of buttons behind it.
    EXPECT_EQ("text PaidOptionsPopup/Title [Add to the group's funds]", ProbeLine(output, probe, "text PaidOptionsPopup/Title")) << output;
    EXPECT_GT(StandingPixels(rgba, width, height, ProbeRect(output, probe, "PaidOptionsPopup/Title")), 10)
        << ProbeLine(output, probe, "rect PaidOptionsPopup/Title");
    const ScreenRect fill = ProbeRect(output, probe, "PaidOptionsPopup/Fill");
    const ScreenRect rename = ProbeRect(output, probe, "GroupInfoPanel/Rename");
    ASSERT_GT(rename.bottom, rename.top) << ProbeLine(output, probe, "rect GroupInfoPanel/Rename");
    EXPECT_LE(fill.top, rename.top) << ProbeLine(output, probe, "rect PaidOptionsPopup/Fill");
    EXPECT_GE(fill.bottom, rename.bottom) << ProbeLine(output, probe, "rect PaidOptionsPopup/Fill") << ProbeLine(output, probe, "rect GroupInfoPanel/Rename");
}
