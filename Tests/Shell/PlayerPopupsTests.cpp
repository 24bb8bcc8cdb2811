// The game's popups, notices and timed screens in the running player, on
// the content kit's start scene with its popup prefabs: the overlay queue's
// order, the typed-code check, the outcome popup's sections, the sixteen
// notice kinds and the notices that do not fit, chaining with one follow-up,
// the high-water mark and the level check, the sliding frame, the card and
// item panels, countdowns, toasts held back by a screen, the option menus
// and the marquee. Against the game-server peer: the status poll every 5
// seconds of the game's clock, a claim whose answer queues three notices
// and then a toast, each window drawn and tapped away, and the peer
// request, the reward result and the unlock screen taken through their
// answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
std::string PopupsBundle(const std::string& suite, std::string* error)
{
    return MakeKitBundleWithProbe(SHELL_POPUPS_PROBE_DLL,
                                  "prefab PopupsProbe 1100\n  node \"Popups Probe\"\n    script PopupsProbe PopupsProbe.dll\n"
                                  "      suite = \"" + suite + "\"\nend\n",
                                  "korva-popups-", error);
}

int PopupsRun(const std::string& bundle, const std::string& deployment, std::string* output)
{
    std::string environment = "KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home";
    if (!deployment.empty())
        environment += " KORVA_DEPLOYMENT_FILE=" + deployment + " KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem";
    return RunPlayer(environment, "-frames 20000", output);
}

// The probe's line that starts with `start`, without the prefix.
std::string PopupsLine(const std::string& output, const std::string& start)
{
    return ProbeLine(output, "PopupsProbe", start);
}

void ExpectLines(const std::string& output, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
    {
        size_t words = 0;
        for (int i = 0; i < 3 && words != std::string::npos; ++i)
            words = line.find(' ', words + (i > 0));
        EXPECT_NE(std::string::npos, output.find("PopupsProbe " + line + "\n"))
            << line << "\n  the nearest line: " << PopupsLine(output, line.substr(0, words));
    }
}

struct PopupsColour
{
    int r, g, b;
};

// The pixel at (x, y) from the top left is near the colour.
::testing::AssertionResult PixelNear(const std::string& png, unsigned x, unsigned y, PopupsColour c)
{
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    if (!ReadPng(png, rgba, width, height))
        return ::testing::AssertionFailure() << "no frame " << png;
    const uint8_t* p = PixelAt(rgba, width, height, x, height - 1 - y);
    if (std::abs(p[0] - c.r) < 24 && std::abs(p[1] - c.g) < 24 && std::abs(p[2] - c.b) < 24)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << png << " (" << x << ", " << y << ") is " << int(p[0]) << " " << int(p[1]) << " "
                                         << int(p[2]) << ", not " << c.r << " " << c.g << " " << c.b;
}
} // namespace

TEST(PlayerPopups, PopupsNoticesPanelsAndTimersBehaveInThePlayer)
{
    std::string error;
    const std::string bundle = PopupsBundle("units", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    ASSERT_EQ(0, PopupsRun(bundle, "", &output)) << output;
    ASSERT_NE(std::string::npos, output.find("PopupsProbe done")) << output;
    EXPECT_EQ(std::string::npos, output.find("PopupsProbe fixture failed")) << output;
    EXPECT_EQ(std::string::npos, output.find("xception")) << output;

    // The item action dialogs and the message question, asked by the scripts
    // that hold their callbacks, and the owner list's two openers, each
    // popup answered by a tap through the UI camera: each dialog's text and
    // arguments, and the owner handler its answer reaches (1 and 3 the
    // first, 2 the second, 4 the third).
    ExpectLines(output, {
        "dialog 1 taps OK TextPanel item.action.first choices 1 -1 -1 closed True",
        "dialog 2 taps Yes LabelHolder item.action.describe(Ember Rune) choices -1 1 -1 closed True",
        "dialog 3 taps OK TwoLabelPanel item.action.third popup.title choices 1 -1 -1 closed True",
        "dialog 4 taps No LabelHolder item.action.fourth choices -1 -1 0 closed True",
        "message screen taps Yes message.body(Aria) choice 1",
        "owner list First rows Alpha|Beta label0 [Alpha] label2 [] detailed True flags True False",
        "owner list Second rows Gamma label0 [Gamma] label2 [] detailed False flags False False",
    });
    // The two confirmation questions are asked with the arguments their
    // owner prepared; the owner of the two forms takes each confirmation's
    // panel from the slot its popup filled and hears the form's choice (the
    // second closed with the back key, a cancel).
    ExpectLines(output, {
        "confirm 1 taps OK confirm.first(Aria|3) popup.title choice 1 closed True",
        "confirm 2 taps OK confirm.second(Gem pack) popup.title choice 1 closed True",
        "form 1 taps OK confirm.form.first popup.title slot True taken True heard form 1 choice 1 closed True",
        "form 2 taps none confirm.form.second popup.title slot True taken True heard form 2 choice 0 closed True",
    });
    ExpectLines(output, {
        // Overlays: first in, first out; the waiting one is revealed.
        "overlay opened z -500 100000 waiting tween False",
        "overlay revealed z -700 tween True front True",
        // A frame's content by name: the backdrop sized only for its two
        // names, each clone the current content, nothing for no prefab.
        "frame by name other scale 3x4 under body True at (0.0, 0.0, 0.0) collider False; wide scale 700x350 new True "
        "first kept True; tall scale 740x480; none scale 1 kept True; texture kept True; effect of a texture none",
        // A placed prefab: at z 100 under its owner, the owner's fixed object
        // hidden; a missing one is logged with its path and nothing is kept.
        "prefab place missing kept 0 hidden active True; placed kept 1 under owner True at (0.0, 0.0, 100.0) "
        "scale (1.0, 1.0, 1.0) hidden active False",
        // The typed code: only the right number confirms; a text that is no
        // number is refused like a wrong one, without an exception.
        "code [1234] result 1 front none drawn in range True prompt True",
        "code [1235] result -1 front CodeError drawn in range True prompt True",
        "code [12a4] result -1 front CodeError drawn in range True prompt True",
        "code [] result -1 front CodeError drawn in range True prompt True",
        "code none result 1",
        // Each setter shows its own section.
        "outcome texts C [bac]",
        "outcome first AC 11",
        "outcome third AC 33",
        "outcome second B 22",
        "outcome grade 1 D image False",
        "outcome grade 6 D image True GradeTop labels 10 3",
        "outcome grade 3 image 3",
        "outcome texts after grade C",
        "outcome details E second shown False",
        "outcome details two True [two]",
        "outcome loss at 6 further False True image Loss ",
        "outcome loss at 7 further True True image Loss ",
        "outcome win further False False image Win",
        "outcome tip [Tip: Activity tasks give points; enough points open a reward.]",
        "outcome hint [Bo, you can do better next time!]",
        "outcome count [Tries left 4]",
        "outcome closed 1 pending False",
        // Each button closes the popup with result 1 before it opens its screen;
        // the lineup screen asks for the lineups, and when that fails at once
        // it leaves without a transition left holding the taps; the second
        // button's card shop asks for its entries.
        "outcome go first told 1 result popups 0 asked True",
        "outcome go first screen left True transition False",
        "outcome go second told 1 result popups 0 asked True",
        "outcome go second screen left True transition False",
    });
    const std::string randomTip = PopupsLine(output, "outcome random tip [Tip: ");
    ASSERT_GT(randomTip.size(), std::string("outcome random tip [Tip: ]").size()) << output;
    EXPECT_EQ(".]", randomTip.substr(randomTip.size() - 2)) << output;

    // The sixteen kinds, one window each at depth -500, in order; the
    // notices that do not fit are dropped with a line each and the queue goes
    // on (the caller then hears 1 at once).
    ExpectLines(output, {
        "unfit notices opened 0 callback 1 with 1",
        "kinds opened 17 at depth -500",
        "kind 0 Gain title=[Reward] sub=[] args=[Gold|250|] level=[] text=[] number=[] extra=[] icon=none optional=True",
        "kind 1 Gain title=[Reward] sub=[] args=[Gold|100|Day 3] level=[] text=[] number=[] extra=[] icon=none optional=True",
        "kind 2 Gain title=[New record] sub=[] args=[Best|0|] level=[] text=[] number=[] extra=[] icon=none optional=False",
        "kind 3 Message title=[Notice] sub=[From the team] args=[||] level=[] text=[Maintenance at noon] number=[] extra=[] icon=none optional=False",
        // The level notice's icon: the player's, here the default avatar's face.
        "kind 4 Level title=[Level up!] sub=[] args=[||] level=[Level 12] text=[Lv. 12|Gold +30|Gems +5] number=[] extra=[] icon=Portrait optional=False",
        "kind 5 Item title=[New card] sub=[] args=[||] level=[] text=[Flame Knight] number=[Grade 5] extra=[x2] icon=TypeArt1 optional=False",
        "kind 6 Item title=[New card] sub=[] args=[||] level=[] text=[Tide Mage] number=[Grade 2] extra=[] icon=TypeArt2 optional=False",
        "kind 7 Item title=[Card upgraded] sub=[] args=[||] level=[] text=[Flame Knight] number=[Grade 5] extra=[] icon=TypeArt1 optional=False",
        "kind 8 Item title=[New rune] sub=[] args=[||] level=[] text=[Ember Rune] number=[Grade 3] extra=[] icon=none optional=False",
        "kind 9 Item title=[Rune upgraded] sub=[] args=[||] level=[] text=[] number=[Grade 0] extra=[] icon=none optional=False",
        "kind 10 Item title=[Reward] sub=[Spend them in the shop] args=[||] level=[] text=[Coins: 500] number=[] extra=[] icon=none optional=False",
        "kind 11 Item title=[Reward] sub=[Gems buy cards] args=[||] level=[] text=[Gems: 20] number=[] extra=[] icon=none optional=False",
        "kind 12 Item title=[Reward] sub=[Points rank you] args=[||] level=[] text=[Points: 7] number=[] extra=[] icon=none optional=False",
        "kind 13 Picture title=[] sub=[] args=[||] level=[] text=[You found Flame Knight!] number=[] extra=[] icon=none optional=False picture=True TypeArt1",
        "kind 14 Rewards title=[You received] sub=[] args=[||] level=[] text=[] number=[] extra=[] icon=none optional=False panel=[You received] slots=[0:Flame Knight x1 stars 5;1:Tide Mage x1 stars 2;2:Flame Knight x1 stars 5;]",
        "kind 15 Rewards title=[You received] sub=[] args=[||] level=[] text=[] number=[] extra=[] icon=none optional=False panel=[You received] slots=[0:Flame Knight x2 stars 5;1:Tide Mage x5 stars 2;]",
        // A card the table does not know leaves its slot empty.
        "kind 16 Rewards title=[You received] sub=[] args=[||] level=[] text=[] number=[] extra=[] icon=none optional=False panel=[You received] slots=[0:Flame Knight x1 stars 5;1: stars 0;]",
    });
    EXPECT_NE(std::string::npos, output.find("SixSlotCardPanel: the card table has no card for slot 1")) << output;
    for (const char* reason : {"an unknown notice kind", "notice kind 0 needs 3 fields, it has 2",
                               "notice kind 14 holds 7 ids; 1 to 6 fit", "reward 1 of notice kind 15 is not an id and a count",
                               "an empty notice", "notice kind 2 needs a number", "notice kind 15 holds 7 rewards; 1 to 6 fit"})
        EXPECT_NE(std::string::npos, output.find(std::string("NoticeQueue: a notice is dropped: ") + reason)) << reason;

    // Backdrops that arrive after their windows opened: the windows keep the
    // notices' order and each is filled once its backdrop is there.
    ExpectLines(output, {
        "late backdrops at first -C- then Rewards title=[You received] sub=[] args=[||] level=[] text=[] number=[] extra=[] icon=none optional=False "
        "panel=[You received] slots=[0:Flame Knight x2 stars 5;1:Tide Mage x5 stars 2;] / "
        "Gain title=[Reward] sub=[] args=[Gold|9|] level=[] text=[] number=[] extra=[] icon=none optional=True / "
        "Picture title=[] sub=[] args=[||] level=[] text=[You found Tide Mage?] number=[] extra=[] icon=none optional=False picture=True TypeArt2 / ",
        "late backdrops heard 1",
    });
    EXPECT_NE(std::string::npos, output.find("AssetLoader: bundle late.bundle cannot be loaded")) << output;

    ExpectLines(output, {
        // Shown one after another; the caller hears once, after the last.
        "chain Coins: 1 z -500 heard 0; Coins: 2 z -500 heard 0; Coins: 3 z -500 heard 0; after 1 still queued 1",
        "chain empty queue callback 1 opened 0",
        // A notice that closes itself waits for its 3 seconds until it is
        // shown, then slides out and reports once.
        "chain timed notice waiting queued 2 heard 0; shown after 1 s 1 heard 0; after 5 s 0 heard 1",
        // The mark only grows, per player; a continuation raises it.
        "mark 40+40 40=40 12=40 57+57 x9=57 other player 0 key player.p7.announced",
        "mark after notices 63 next 1",
        "level check above True equal False word False missing False",
        "announce common opened 0",
        "announce rare Aria obtained the grade 5 card Flame Knight! depth -1200 single True double False",
        // The slide from the right edge, for three screens and this one.
        "slide x 960x640 1310 1136x640 1486 1024x768 1203",
        "slide start 776 body 776 collider False waiting tween False body 776",
        "slide in body 0 waiting body 776 collider True",
        "slide empty content True background (600.0, 320.0, 1.0)",
        "slide reward background (700.0, 350.0, 1.0)",
        "slide out from 0 to -776",
        "slide out closed True revealed front True tween True",
        // The six-slot panel after a reset, and the item panel by name.
        "six reset sEsEsEsEsEsE e title [You received] names [Flame Knight|Tide Mage|Flame Knight x3|Tide Mage] stars 10 2 0 "
        "picture TypeArt1",
        "six picture of another texture class cleared",
        "portrait TypeArt1 then a prefab cleared",
        "info picture picture True image False",
        "info image picture False image True",
        "info both picture False image False",
        "info setters title [Level 9] description [A blade] lines [- a|- b|- c|Owned: d] shown True True rtl False stars 3",
        // Countdowns: 3, 2, 1, 0, then the time-up once; 9999 stays.
        "countdown 2 [00:02] counting up 0; 1 [00:01] counting up 0; 0 [00:00] counting up 0; -1 [00:00] counting up 1; "
        "-1 [00:00] idle up 1; -1 [00:00] idle up 1; ",
        "countdown frozen 9999 [kept] up 1",
        "remaining 90061 [25:01:01] same span of the day [01:01:01]",
        // A toast waits while a screen holds toasts back.
        "toast held 0 shown after release True within True text [Notice: held]",
        "toast queue 2 second active False",
        "menu rows 7 missing value keeps 0 marked 2 caption [All] heard select 99 result 101 select 2 result 0 ",
        "option rows OptionListRow_0 OptionListRow_1 marked b after select a: True False key a",
        "option unknown key marks 0 confirm off the stack keeps key z",
        "marquee queued 2",
        "marquee [Kai: hello] first Kai/k1 second -/-; [Champion Mo: second] first -/- second Champion Mo/Aria; done 1 "
        "slot free True",
    });
    EXPECT_NE(std::string::npos, output.find("MarqueeQueue: an element without its members is skipped: 2")) << output;

    // The four-choice buttons tapped through the UI camera's ray report 2, 3,
    // 4 and 0; a holder's button reports each press and keeps its callback
    // (a closed popup drops it); a reward popup without ids only sets its
    // keys; the small outcome popup's grade and number rules; the timed
    // sequences of a slot screen on the game's clock; a screen that holds
    // toasts closes after the asset release and reports.
    ExpectLines(output, {
        "four choice 2 closed ; 3 closed ; 4 closed ; 0 closed ; ",
        "label holder [Level 4] button 2 heard 2 calls 2",
        "choice [Notice] heard 010 after close True",
        "reward popup empty icons 0 keys [Reward|New record] icons 2 0 1 TypeArt2",
        "lite grade 6 D 6 extra True grade 5 GradeTop numbers keep D second 2 grade 1 extra False image False tip [Tip: A group's "
        "leader accepts new members from the applications list.]",
        "sequence dots [.][..][...][.] cooldowns [1 00:01 0 64 01:04][0 00:00 0 63 01:03][0 00:00 0 62 01:02][0 00:00 0 61 "
        "01:01] advances at 17 34 51 68 overlay message [Status] main shown False",
        "outcome screen held True reported True ref released True closed True top Title",
        // A detail result announces a rare card after its follow-up story
        // notice; for a reward record only the reward dialog opens.
        "detail rare story [Guide: welcome] dialogs announce.rare story slot free True",
        "detail reward dialogs announce.reward story False text [Aria, you received: Silver chest] single True",
        // The five-second title, the menus' caption keys, the label
        // alignment and the delayed refresh.
        "five seconds title [Please wait] first False counts [Time left -5-] [Time left -4-] [Time left -3-] [Time left -2-] "
        "[Time left -1-] [hidden] first True",
        "five seconds off title [Ready] first True count False",
        "captions before init unchanged True 1=option.sort.level 4=option.sort.type 95=option.sort.new 96=option.sort.old "
        "99=option.sort.all 0=option.sort.none 97=option.sort.none 98=option.sort.none s1=option.filter.fire "
        "s4=option.filter.earth s5=option.filter.any b1=option.view.one b5=option.view.five b6=option.view.any ",
        "aligned x for 62.5 after 100: 162.5 moved True y 7 z -1 in the fixed locale (664.0, 7.0, -1.0) opened widgets",
        "refresh after 0.9 s 0 after 1.2 s 1",
    });
    // The kit's console label laid out a line at a time gives what one pass
    // over its whole text gives, through wrapping, colour codes and trimming.
    EXPECT_NE(std::string::npos, output.find("PopupsProbe console layout by lines equals one pass True wrapped True trimmed True"))
        << output;
    // The console sets its label from the lines it held once, hidden when
    // asked and shown at the frame's end, to what appending and trimming
    // them one at a time gives.
    EXPECT_NE(std::string::npos,
              output.find("PopupsProbe console held lines as appended one at a time True label untouched while held True kept 100\n"))
        << output;
    EXPECT_NE(std::string::npos, output.find("ConfirmPopup: the typed code is no number; refused, length 4")) << output;
    EXPECT_NE(std::string::npos, output.find("SixSlotCardPanel: no slot 6")) << output;
    float gone = 0;
    ASSERT_EQ(1, std::sscanf(PopupsLine(output, "toast first gone after ").c_str(), "toast first gone after %f", &gone))
        << output;
    EXPECT_GT(gone, 1.0f);
    EXPECT_NE(std::string::npos, PopupsLine(output, "toast first gone after ").find("second active True")) << output;
}

TEST(PlayerPopups, AGuidesNoticeStepShowsItsNoticesAndMovesOnWhenTheLastCloses)
{
    std::string error;
    const std::string bundle = PopupsBundle("guide", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    ASSERT_EQ(0, PopupsRun(bundle, "", &output)) << output;
    ASSERT_NE(std::string::npos, output.find("PopupsProbe done")) << output;
    EXPECT_EQ(std::string::npos, output.find("xception")) << output;
    ExpectLines(output, {
        "guide hint guide.hint",
        // One text notice per part of the step's data, in its order, each
        // in the player's language (the pair's and the scalar's with their
        // counts); the input blocker is gone while they are up.
        "guide notices 5 at 3 executed blocker False "
        "Message title=[Notice] sub=[From the team] args=[||] level=[] text=[Gold received] number=[] extra=[] icon=none optional=False / "
        "Message title=[Notice] sub=[From the team] args=[||] level=[] text=[Gems received] number=[] extra=[] icon=none optional=False / "
        "Message title=[Notice] sub=[From the team] args=[||] level=[] text=[Cards received x3] number=[] extra=[] icon=none optional=False / "
        "Message title=[Notice] sub=[From the team] args=[||] level=[] text=[Rune received] number=[] extra=[] icon=none optional=False / "
        "Message title=[Notice] sub=[From the team] args=[||] level=[] text=[Bonus x5] number=[] extra=[] icon=none optional=False / ",
        // The guide's notes keep the notice texts (their keys), the pair's
        // name count times.
        "guide notes reward.gold,reward.gem,card.card,card.card,card.card,item.rune",
        // The step waits for the last window; then the guide goes on to its
        // next step, a dialog that starts as the notices end.
        "guide closing 3 executed; 3 executed; 3 executed; 3 executed; 4 executed; ",
        // Nothing to show: the step ends a frame later and the next one runs.
        "guide empty notices at 1 executed then 2 executed windows 0",
    });
}

TEST(PlayerPopups, TheStatusPollAndAClaimsNoticesAndToastReachThePlayer)
{
    PluginsTestPeer peer("game_server", R"({"answers": {
        "StatusWait": [{"code": 0, "msg": "still waiting"}, {"code": 1, "data": {"state": "soon"}}, {"code": 0, "msg": "still waiting"}],
        "AnswerRowsList": {"code": 1, "data": {"rows": [{"name": "Ama"}, {"name": "[ff0000]Bo"}, "Cid", {"name": "Dan"}]}},
        "GoodsQuote": {"code": 1, "data": {"goods_name": "Card pack", "price": 300}},
        "RewardClaimed": {"code": 1, "data": {}},
        "RecordDetail": [{"code": 1, "data": {"title": "Brin's deck"}}, {"code": 1, "data": {"level": 12, "rare_card": "101"}},
                         {"code": 0, "msg": "no such record"}, {"code": 1, "data": {"level": 12}}],
        "RewardResult": {"code": 1, "data": {"record": {"title": "[ff0000]Silver[-] chest"}, "number": "3",
                                             "gains": ["notice.gain_Gold_250"], "rare_card": "101"}},
        "UnlockBuy": {"code": 1, "data": {"cost": 50, "cards": ["102", "101", "103"]}},
        "RewardClaim": {"code": 1, "data": {"gains": ["notice.gain_Gold_250", "notice.card_101_x2",
                                                      "notice.counts_101*2_102*5"], "amount": "12345",
                                            "totals": {"v1": 1, "v2": 2, "v4": 4, "v5": 5, "v6": 6, "v7": 7},
                                            "extra": {"v3": 3}},
                        "notices": [{"msg": "Claimed"}]}}})");
    ASSERT_TRUE(peer.started) << peer.log;
    std::string error;
    const std::string bundle = PopupsBundle("peer", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    ASSERT_EQ(0, PopupsRun(bundle, peer.state + "/deployment.json", &output)) << output;
    ASSERT_NE(std::string::npos, output.find("PopupsProbe done")) << output;

    // Requests at 0, 5, 10 and 15 seconds of the game's clock; the failed
    // answers and the one whose state is no number are logged and the poll
    // goes on; none after the screen closed.
    size_t polls = 0;
    for (const PlatformJson& record : peer.Requests())
        if (record.TextOf("name") == "StatusWait")
            ++polls;
    EXPECT_EQ(4u, polls) << ReadText(peer.state + "/requests.jsonl");
    EXPECT_EQ("poll countdown [--:--:--]", PopupsLine(output, "poll countdown"));
    EXPECT_EQ("poll countdown from 3662 [01:01:01] 3661", PopupsLine(output, "poll countdown from"));
    EXPECT_EQ("poll answers 4 after 16 s countdown [01:00:48]", PopupsLine(output, "poll answers"));
    EXPECT_EQ(3u, CountConsoleLines(output, "StatusWaitScreen: the status request failed, code 0")) << output;
    EXPECT_EQ(1u, CountConsoleLines(output, "StatusWaitScreen: the answer's state is no number; the poll goes on: soon")) << output;

    // The answer list shows the rows of the peer's answer (names as plain
    // text, three labels); the goods confirmation shows its owner's item,
    // then the peer's quote for it with the item's count, each taken before
    // the shared answer was reset; its yes and no reach the owner's toggle.
    EXPECT_EQ("answer list rows Ama|[ff0000]Bo|Cid|Dan labels [Ama] [[\xE2\x80\x8B" "ff0000]Bo] [Cid]",
              PopupsLine(output, "answer list")) << output;
    EXPECT_EQ("goods confirm Item taps Yes Shop|Gem pack|Gift|120|3 mark True name [Gem pack] price [120] confirmed 1",
              PopupsLine(output, "goods confirm Item")) << output;
    EXPECT_EQ("goods confirm Quote taps No Shop|Card pack|Gift|300|3 mark True name [Card pack] price [300] confirmed 0",
              PopupsLine(output, "goods confirm Quote")) << output;
    EXPECT_NE(std::string::npos, output.find("GoodsConfirm: answer {\"goods_name\":")) << output;
    // The back key is a no that the owner hears once; a quote without the
    // goods' name or price opens no confirmation and says so.
    EXPECT_EQ("goods confirm back True confirmed 0 heard 1 closed True", PopupsLine(output, "goods confirm back")) << output;
    EXPECT_EQ("goods confirm broken quotes none,none,none,none,none", PopupsLine(output, "goods confirm broken")) << output;
    EXPECT_EQ(5u, CountConsoleLines(output, "DialogSetups: the quote has no goods name or price; nothing opens for the goods confirmation"))
        << output;
    size_t rowRequests = 0, quotes = 0;
    for (const PlatformJson& record : peer.Requests())
    {
        rowRequests += record.TextOf("name") == "AnswerRowsList";
        quotes += record.TextOf("name") == "GoodsQuote";
    }
    EXPECT_EQ(1u, rowRequests);
    EXPECT_EQ(1u, quotes);

    // The claim's three notices in order, then the toast; each drawn.
    const std::vector<std::string> order = {
        "PopupsProbe claim answered True queued 3",
        "PopupsProbe claim window 1 Gain title=[Reward] sub=[] args=[Gold|250|] level=[] text=[] number=[] extra=[] icon=none optional=True",
        "PopupsProbe claim tapped 1 left 2",
        "PopupsProbe claim window 2 Item title=[New card] sub=[] args=[||] level=[] text=[Flame Knight] number=[Grade 5] extra=[x2] icon=TypeArt1 optional=False",
        "PopupsProbe claim tapped 2 left 1",
        "PopupsProbe claim window 3 Rewards title=[You received] sub=[] args=[||] level=[] text=[] number=[] extra=[] icon=none optional=False panel=[You received] slots=[0:Flame Knight x2 stars 5;1:Tide Mage x5 stars 2;]",
        "PopupsProbe claim notices done 1",
        "PopupsProbe claim tapped 3 left 0",
        "PopupsProbe claim toast shown True",
        "PopupsProbe claim toast [Notice: Claimed]",
    };
    size_t at = 0;
    for (const std::string& line : order)
    {
        const size_t next = output.find(line, at);
        ASSERT_NE(std::string::npos, next) << line << "\n" << output;
        at = next + line.size();
    }
    const std::string documents = bundle + "/home/Documents/";
    // The goods confirmation covers its owner screen's buttons: its panel
    // shows where the screen's Item and Quote frames lie beneath it.
    EXPECT_TRUE(PixelNear(documents + "goods1.png", 180, 400, {230, 225, 210}));
    EXPECT_TRUE(PixelNear(documents + "goods1.png", 180, 560, {230, 225, 210}));
    // Each window's backdrop fill below its labels, then the toast's panel.
    EXPECT_TRUE(PixelNear(documents + "notice1.png", 120, 516, {40, 170, 70}));
    EXPECT_TRUE(PixelNear(documents + "notice2.png", 120, 516, {40, 90, 200}));
    EXPECT_TRUE(PixelNear(documents + "notice3.png", 120, 516, {230, 130, 30}));
    // The fill reaches down to the button row: no band of the window's bare
    // panel shows under the content, left or right of the button.
    for (const std::pair<const char*, PopupsColour> shot : {std::make_pair("notice1.png", PopupsColour{40, 170, 70}),
                                                            std::make_pair("notice2.png", PopupsColour{40, 90, 200}),
                                                            std::make_pair("notice3.png", PopupsColour{230, 130, 30})})
        for (const unsigned x : {120u, 520u})
            EXPECT_TRUE(PixelNear(documents + shot.first, x, 580, shot.second)) << " at " << x;
    // The rewards notice's first slot lies inside its fill (its left edge at
    // x 40): its white frame and name right of the edge, none of either
    // over the window's bare panel left of it.
    {
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPng(documents + "notice3.png", rgba, width, height));
        const auto light = [](const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
        EXPECT_EQ(0u, PixelsWhere(rgba, width, height, ScreenRect{0, 380, 40, 520}, light)) << "the first slot hangs off the fill";
        EXPECT_GT(PixelsWhere(rgba, width, height, ScreenRect{50, 390, 140, 470}, light), 400u) << "the first slot's frame";
    }
    EXPECT_TRUE(PixelNear(documents + "toast.png", 440, 500, {240, 220, 40}));
    // The notices are gone when the toast shows.
    EXPECT_FALSE(PixelNear(documents + "toast.png", 120, 516, {230, 130, 30}));

    // Fill callbacks made in the answer's handler keep their values after
    // the requester has reset the shared answer: the reward (5 characters:
    // the icon further left), the summary in its label order, the dialog's
    // argument as it was when the callback was made.
    // The reward dialog claims once, with the record's id, and the
    // successful claim reloads the player.
    size_t claims = 0, playerAfter = 0;
    for (const PlatformJson& record : peer.Requests())
    {
        if (record.TextOf("name") == "RewardClaimed")
        {
            ++claims;
            EXPECT_NE(std::string::npos, record.Write().find("\"r9\"")) << record.Write();
        }
        else if (record.TextOf("name") == "Player" && claims > 0)
            ++playerAfter;
    }
    EXPECT_EQ(1u, claims) << ReadText(peer.state + "/requests.jsonl");
    EXPECT_EQ(1u, playerAfter) << ReadText(peer.state + "/requests.jsonl");
    ExpectLines(output, {
        "reward dialog kept after 3 True closed by its button True",
        "fills after the reset: the shared answer is empty True",
        "fill reward amount [+12345] icon IconGold caption [Gold] holder x -90",
        "fill summary 1 7 6 4 2 5 3 ",
        "fill dialog [Pay 7?|button.ok.txt]",
    });

    // The peer request, the reward result and the unlock screen, asked by
    // the scripts that hold their callbacks: the peer request goes through
    // the request dialog, which closes with the answer; the reward result
    // shows its view (the record's name coloured by its tags: the first
    // glyph red, the last in the label's own colour, no bracket drawn), then the answer's
    // notice, then the rare card's announcement; the unlock screen's record
    // queues its story, opens its second panel once (the mark rises to its
    // id), buys (the price leaves the currency, the last rare card known to
    // the tables is announced) and closes; its detail shows the record's own
    // story and then its follow-up, announces the answer's rare card; the
    // refused second form is heard, shows the game's error dialog and no
    // announcement; a record whose progress is due asks for its detail
    // instead of opening a panel.
    ExpectLines(output, {
        "peer screen answers 1 ok True label [Brin's deck] dialog closed True",
        "reward result taps OK view [[ff0000]Silver[-] chest] [3] drawn quads 12 ff0000ff..3f1e05ff queued 1 order view, notice, "
        "announce announce.rare(5|Flame Knight|Aria) left none",
        "unlock open panel UnlockPanelSecond(Clone) under the screen True title [Crystal gate] mark 12 stories queued 1",
        "unlock open again panels 1",
        "unlock buy obtained 102|101|103 currency 450 front announce announce.rare(5|Flame Knight|Aria)",
        "unlock close slot free True panel gone True",
        "unlock detail sent request current 12 answers 1 story [Guide: gate found|Guide: gate opened] "
        "front announce announce.rare(5|Flame Knight|Aria)",
        "unlock detail alt answers 2 front ErrorDialog story False",
        "unlock due sent request answers 3 panel False front none story False",
    });
    // The result view's panel in the middle; the screen beside it lies
    // under the popup's modal background, whose dim sheet darkens it.
    EXPECT_TRUE(PixelNear(bundle + "/home/Documents/resultview.png", 180, 490, {230, 225, 210}));
    EXPECT_TRUE(PixelNear(bundle + "/home/Documents/resultview.png", 60, 490, {7, 22, 26}));
    EXPECT_EQ(1u, CountConsoleLines(output, "UnlockScreen: a record panel is open; not opening 12")) << output;
    EXPECT_EQ(1u, CountConsoleLines(output, "UnlockScreen: the detail was refused for 12")) << output;
    EXPECT_EQ(1u, CountConsoleLines(output, "RequestDialog: the request failed, code 0")) << output;
    // Each form's fields as the peer saw them: the peer's record with 0 and
    // the fixed type, the buy with the record, the detail with the player's
    // own id, the second form with the record alone.
    std::vector<std::string> forms;
    for (const PlatformJson& record : peer.Requests())
    {
        const std::string name = record.TextOf("name");
        if (name == "RecordDetail" || name == "UnlockBuy")
        {
            const std::string text = record.Write();
            const size_t at = text.find("\"form\":");
            forms.push_back(name + " " + text.substr(at + 7, text.find("]]", at) + 2 - at - 7));
        }
    }
    const std::vector<std::string> sent = {
        "RecordDetail [[\"record_id\",\"p21\"],[\"record_number\",\"0\"],[\"record_type\",\"detail\"]]",
        "UnlockBuy [[\"record_id\",\"12\"]]",
        "RecordDetail [[\"record_id\",\"12\"],[\"player_id\",\"p7\"]]",
        "RecordDetail [[\"record_id\",\"12\"]]",
        "RecordDetail [[\"record_id\",\"12\"],[\"player_id\",\"p7\"]]",
    };
    EXPECT_EQ(sent, forms) << ReadText(peer.state + "/requests.jsonl");
}
