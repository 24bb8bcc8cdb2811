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
#include <string>
#include <vector>

#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
std::string GroupsLine(const std::string& output, const std::string& start)
{
    const size_t at = output.find("GroupsProbe " + start);
    if (at == std::string::npos)
        return "(no line " + start + ")";
    const size_t end = output.find('\n', at);
    return output.substr(at + 12, end == std::string::npos ? std::string::npos : end - at - 12);
}

struct GroupsRect
{
    int left = 0, top = 0, right = 0, bottom = 0;
};

GroupsRect GroupsRectOf(const std::string& output, const std::string& name, size_t from = 0)
{
    GroupsRect r;
    const size_t at = output.find("GroupsProbe rect " + name + " ", from);
    if (at != std::string::npos)
        std::sscanf(output.c_str() + at, "GroupsProbe rect %*s %d %d %d %d", &r.left, &r.top, &r.right, &r.bottom);
    return r;
}

// The share of the rectangle's pixels (top-left origin, the middle half of
// it) near the colour.
double GroupsShare(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const GroupsRect& r, int red,
                   int green, int blue)
{
    size_t n = 0, all = 0;
    const int w = r.right - r.left, h = r.bottom - r.top;
    for (int y = std::max(0, r.top + h / 4); y < std::min<int>(height, r.bottom - h / 4); ++y)
        for (int x = std::max(0, r.left + w / 4); x < std::min<int>(width, r.right - w / 4); ++x)
        {
            const uint8_t* p = PixelAt(rgba, width, height, x, height - 1 - y);
            n += std::abs(p[0] - red) < 30 && std::abs(p[1] - green) < 30 && std::abs(p[2] - blue) < 30;
            ++all;
        }
    return all ? double(n) / all : 0.0;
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
    // The input file: a tap on the create tab (170, 60) at frame 600 and
    // one on the list tab (70, 60) at frame 800. The hub is up well before
    // (the probe's waits for answers hold the frames back); the probe says
    // whether it was.
    WriteTextFile(bundle + "/taps.txt", "600 touch 1 began 170 60\n602 touch 1 ended 170 60\n"
                                        "800 touch 1 began 70 60\n802 touch 1 ended 70 60\n");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" +
                               peer.state + "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames 20000 -input " + bundle + "/taps.txt", &output))
        << output;
    ASSERT_NE(std::string::npos, output.find("GroupsProbe done")) << output;

    for (const std::string line : {
             "player level 20 gems 300",
             "record member False rank none",
             "tabs list 1 create 1 members 0 info 0 rewards 0 settings 0 current TabList",
             "page rows 10 label 1/2 hint 1",
             "list clip 380 reset 307",
             "first row group_row__0 id 100 name [G0] emblem embl_2 kind group_kind_p_3",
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
             "info name [Blue Wolves] level 1 funds 1000 count a leader objects 11",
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
             "rewards a:reward_wait_pict b:reward_can_go c:reward_got_pic",
             "claimed c reward_got_pic",
             "paid text [Pay 100 gems once.|The bonus lasts a day.] breaks True",
             "option 1 gems 200 -> 100 GroupsNoticeWindow paid.option.got",
             "option 2 gems 100 -> 80 GroupsNoticeWindow paid.option.got",
             "option 1 waiting overlay False",
             "option 2 waiting overlay False",
             "amount steps 1000 2000 3000 3000 coins 5000 -> 2000",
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
             "level popup group_level_p9 group_level_p10 button 1 | group_level_p10 group_level_p11 button 1 | "
             "group_level_p11 level 11 "
             "button 0",
             "member row lit member_row_b member_row_low_b normal member_row_a member_row_low_a name [[ff0000]Ann] "
             "markup False",
             "members 0:00000:1001:Ann roles 1110",
             "members description markup False",
             "leader mark 1 recycled to a member 0 back 1",
             "broken member lists rows 0 0 0 panel shown True",
             "applicants p2 p3 p4 accept accept_btn_off_1 reject reject_btn_off_17",
             "refused applicant list overlay False rows 3",
             "toggle mark False False True",
             "refused accept keeps rows 3 selected ghost",
             "picked p2 accept accept_btn_1 rows appl_row_b appl_row_aa",
             "applications left 0",
             "members 0:00000:1001:Ann 1:00001:p2:Bo 2:00002:p4:Di",
             "detail p2 leader buttons 11",
             "remove asks kick.ask warning shown 0",
             "remove question name [[|ff0000]Bo[|-]]",
             "removed GroupsNoticeWindow member.out members 0:00000:1001:Ann 1:00001:p4:Di",
             "leave check as the leader of two GroupsNoticeWindow group.leave.forbidden notices 1 dialogs 0",
             "leader leave leave.as.leader.q countdown -5- -4- -3- -2- -1- button after 5 s",
             "hand-over asks lead.give warning lead.give.warned",
             "handed over GroupsNoticeWindow lead.given.ok",
             "member leave leave.as.memb button 1",
             "after leaving member False",
             "create dialog cost [10,100]",
             "create dialog banned GroupsNoticeWindow group.name.taboo",
             "create dialog refused gems 77 -> 77 open True member False",
             "late answers after the panels closed: nothing built",
             // The kit's dialogs and settings panel, as a player gets them.
             "kit create dialog cost [group.create.levels 10,100] input True buttons Cancel>Cancel Confirm>Confirm",
             "kit text dialog shows [Hello] in an entry True buttons Cancel>Cancel Confirm>Confirm",
             "kit rename dialog wired True limit 28 buttons Cancel>Cancel Confirm>Confirm",
             "kit settings inputs True buttons Close>Close Submit>Submit",
             "kit openers create True rename True",
             "kit list buttons CreateButton>Create | info buttons Action>RequestInfo EditButton>ToggleEdit "
             "Rename>OpenRenameDialog Upgrade>OpenUpgrade announcement entry True",
             "kit action popup buttons Cancel>Close Confirm>OnConfirmClick",
             "left GroupsNoticeWindow group.left.now id 0 own 0 chat rank none tabs list 1 create 1 members 0 info 0 "
             "rewards 0 "
             "settings 0 current TabList",
         })
        EXPECT_NE(std::string::npos, output.find("GroupsProbe " + line + "\n"))
            << line << "\n  nearest: " << GroupsLine(output, line.substr(0, 10));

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
    EXPECT_NE(std::string::npos, state.find("\"funds\": 900")) << state;

    // The list before the group: the list tab lit, the member tabs hidden
    // (the backdrop shows), the first row in the list rows' colour.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/hub_list.png", rgba, width, height));
    EXPECT_GT(GroupsShare(rgba, width, height, GroupsRectOf(output, "tablist"), 240, 170, 40), 0.9)
        << GroupsLine(output, "rect tablist");
    EXPECT_LT(GroupsShare(rgba, width, height, GroupsRectOf(output, "tabmembers"), 60, 70, 90), 0.1)
        << GroupsLine(output, "rect tabm");
    EXPECT_GT(GroupsShare(rgba, width, height, GroupsRectOf(output, "row0"), 30, 130, 60), 0.3)
        << GroupsLine(output, "rect row0");
    // The member rows: every row in the rows' colour, the leader's mark on
    // the leader's row only.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/hub_members.png", rgba, width, height));
    EXPECT_GT(GroupsShare(rgba, width, height, GroupsRectOf(output, "member1"), 200, 90, 200), 0.3)
        << GroupsLine(output, "rect member1");
    EXPECT_GT(GroupsShare(rgba, width, height, GroupsRectOf(output, "leader0"), 255, 210, 0), 0.5)
        << GroupsLine(output, "rect leader0");
    EXPECT_GT(GroupsShare(rgba, width, height, GroupsRectOf(output, "leader1"), 200, 90, 200), 0.9)
        << GroupsLine(output, "rect leader1") << ": a member's row shows no leader mark";
    // The leader's tabs: the settings tab lit, the list tab plain.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/hub_member.png", rgba, width, height));
    const size_t later = output.find("GroupsProbe rect tabsettings");
    EXPECT_GT(GroupsShare(rgba, width, height, GroupsRectOf(output, "tabsettings"), 240, 170, 40), 0.9)
        << output.substr(later, 200);
    EXPECT_GT(GroupsShare(rgba, width, height, GroupsRectOf(output, "tablist", later), 60, 70, 90), 0.9)
        << output.substr(later, 200);
}
