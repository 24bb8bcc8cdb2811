// The card screens' components in the running player on the content kit:
// effects and number effects, the object list and the camera fit; on the
// kit's own prefabs the item detail popup with its card and gear panels, the
// reward list, the collection's card and gear views, lineup panels and card
// strip (the card loop over 200 elements), the lineup screen's slot grid and
// player bar, and the pick guard, on the session's owned cards and the
// probe's templates.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <string>
#include <vector>

#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// Every line appears in the output, each after the one before it.
::testing::AssertionResult CardsInOrder(const std::string& output, const std::vector<std::string>& lines)
{
    return LinesInOrder(output, lines);
}
} // namespace

TEST(PlayerCards, EffectsViewsPickGuardAndCardLoopWorkOnOwnedCards)
{
    PluginsTestPeer peer("game_server", "{}");
    ASSERT_TRUE(peer.started) << peer.log;
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_CARDS_PROBE_DLL, "prefab CardsProbe 1100\n  node \"Cards Probe\"\n    script CardsProbe CardsProbe.dll\nend\n", "korva-cards-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + peer.state +
                               "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames 8000", &output))
        << output;
    ASSERT_NE(std::string::npos, output.find("CardsProbe: done")) << output;
    EXPECT_TRUE(CardsInOrder(output, {
        // A prefab without an effect gets one with the initial values; a
        // flagged prefab gives its replacement; one that replaces itself
        // gives none instead of spawning forever.
        "CardsProbe: spawn plain plain_effect added True duration 0.5 speed 0.5\n",
        "CardsProbe: spawn flagged plain_effect flag False\n",
        "nothing is spawned for self_effect\n",
        "CardsProbe: spawn self-replacing none\n",
        // The life time is 0.5 x 0.5 s: both finish handlers run once, on a
        // later frame, after 0.26 s and never again; without a handler delay
        // the timed handler never fires; an effect without particles or
        // animation lives on.
        "CardsProbe: after 0.04 life 0.01 finished 0 timed 0\n",
        "CardsProbe: after 0.02 life -0.01 finished 11 timed 0\n",
        "CardsProbe: later finished 11 alive True object True\n",
        "CardsProbe: timed after 0.1 0\n", "CardsProbe: timed after 0.2 1\n", "CardsProbe: timed after 0.3 1\n",
        "CardsProbe: stopped finished 1 alive False object False\n",
        "CardsProbe: missing prefab called True effect none\n",
        "CardsProbe: number 0 shows 0\n", "CardsProbe: number -3 shows -3\n", "CardsProbe: number 1 shows +1\n",
        "CardsProbe: number 12 shows +12\n",
        "CardsProbe: show first 0 00000\n", "CardsProbe: show first 3 11100\n", "CardsProbe: show first 99 11111\n",
        "CardsProbe: show first -1 00000\n", "CardsProbe: fit 640x960 scale 1792 2688 1\n"}));

    EXPECT_TRUE(CardsInOrder(output, {
        "CardsProbe: owned cards 206 gear 3\n",
        // Level 9 at evolution 1: cost 9 + 1 shows the two digits 1 and 0.
        "CardsProbe: card c9: name Twelve chars | type type_1 | level digit_9 -- label off | cost - digit_1digit_0 label 10 off | "
        "stats 109 14 | evolution on +1 badge on badge12 | stars 3 | picked off False | extra off\n",
        // Level 10 switches to the two level digits and the second type image.
        "CardsProbe: card c10: name Twelve chars | type type_high_1 | level - digit_1digit_0 label off | cost digit_9 -- label 9 off | "
        "stats 110 15 | evolution off",
        " | stars 3 | picked on True | extra off\n",
        // Thirteen characters are cut to eleven and the suffix.
        "CardsProbe: card c15: name Thirteen ch\xE2\x80\xA6 | type type_high_8 | level - digit_1digit_5 label off | cost digit_4 -- label 4 off | "
        "stats 115 20 | evolution off",
        // A level beyond a stat table shows no stat, with a log line; an
        // unknown type text gets the default image; evolution 5 adds 3.
        "Cards: the level lies outside the stat table of template 13 2\n",
        "CardsProbe: card c2: name Short | type type_none | level digit_2 -- label off | cost - digit_1digit_5 label 15 off | stats  7 | "
        "evolution on MAX badge on badge5 | stars 1",
        // Characters are text elements: 13 of them are cut to 11 and the
        // suffix, keeping the letter with its combining mark and the
        // surrogate pair whole.
        "CardsProbe: card cs: name Abcdefghie\xCC\x81\xF0\x9F\x98\x80\xE2\x80\xA6 | type type_3",
        // An unknown id keeps the previous face; a card without a template
        // keeps only its id and evolution.
        "CardsProbe: card nobody: id c2 name Short",
        "CardsProbe: card cx: id cx name Short | type type_none | level digit_5 -- label off | cost - digit_1digit_5 label 15 off | stats  10 | "
        "evolution on +3 badge on badge34",
        // Evolutions 0 to 6 over template cost 9: bonus bands 0, 1, 1, 2, 2, 3, 0.
        "CardsProbe: evolution 0: name Twelve chars | type type_high_1 | level - digit_1digit_0 label off | cost digit_9 -- label 9 off | "
        "stats 110 15 | evolution off",
        " badge off ",
        "CardsProbe: evolution 1: ", "cost - digit_1digit_0 label 9 off | stats 110 15 | evolution on +1 badge on badge12",
        "CardsProbe: evolution 2: ", "cost - digit_1digit_0 label 9 off | stats 110 15 | evolution on +2 badge on badge12",
        "CardsProbe: evolution 3: ", "cost - digit_1digit_1 label 9 off | stats 110 15 | evolution on +3 badge on badge34",
        "CardsProbe: evolution 4: ", "cost - digit_1digit_1 label 9 off | stats 110 15 | evolution on +4 badge on badge34",
        "CardsProbe: evolution 5: ", "cost - digit_1digit_2 label 9 off | stats 110 15 | evolution on MAX badge on badge5",
        "CardsProbe: evolution 6: ", "cost digit_9 -- label 9 off | stats 110 15 | evolution on MAX badge off",
        "CardsProbe: as text: name Twelve chars | type type_1 | level - -- label on | cost - -- label 10 on",
        "CardsProbe: copies 0: badge off",
        "CardsProbe: copies 1: badge on 1 /2 Copies: colour 255 255 255 1\n",
        "CardsProbe: copies 2: badge on 2 /2 Copies: colour 255 0 0 1\n",
        "CardsProbe: copies on an unlimited card: limit 0 badge off\n",
        // A foreign id: the card view broadcasts nothing, the gear view still does.
        "CardsProbe: card deselect other: broadcasts 0 picked False\n", "CardsProbe: card select own: broadcasts 1 picked True on\n",
        "CardsProbe: card deselect own: broadcasts 2 picked False\n",
        "CardsProbe: attachment null at an empty slot: scale 2 entries 1\n", "CardsProbe: attachment null at slot 0: scale 0.5 entries 0\n",
        "CardsProbe: gear g1: name Flask type gear_type_2 level digit_3 label off stars 4 picked on id g1\n",
        "CardsProbe: gear deselect other: broadcasts 1 picked True\n", "CardsProbe: gear deselect own: broadcasts 2 picked False\n",
        // Copy limit 2: a second copy passes, a third is refused and undone
        // (the toggle heard twice, the second time with the state before the
        // tap); limit 0 is unlimited.
        "CardsProbe: pick c9 with 2 placed: allowed True picked True marker on toggles c9=True notified 1 broadcasts 1\n",
        "CardsProbe: pick c9 with 3 placed: allowed False picked False marker off toggles c9=True,c9=False notified 0 broadcasts 1\n",
        "CardsProbe: pick c15 with 7 placed: allowed True picked True marker on toggles c15=True notified 1 broadcasts 1\n"}));

    EXPECT_TRUE(CardsInOrder(output, {
        // Level 4: list A in the compact list; the detail list holds all
        // three, B marked with 5 and C with 10; the unknown skill 999 adds no
        // row. The experience within the level and its span. The hidden
        // evolution text and mark keep the kit's "+1" and lowest mark.
        "CardsProbe: panel 11 at 4: name Twelve chars | level digit_4 -- | cost digit_9 -- | stats 104 9 | art art1 | max off | "
        "evolution off +1 mark off low | extra off  | limit on Copy limit: 2 | type cards.type.1 | exp 25/50 fill 0.50 | "
        "skills Strike/skill_7@0 Guard/skill_0@41 | details Strike Guard Second[5] Third[10]\n",
        // Level 5: list B joins the compact list (icon -2 keeps its sign) and loses its mark.
        "CardsProbe: panel 11 at 5: ", "exp 30/60 fill 0.50 | skills Strike/skill_7@0 Guard/skill_0@41 Second/skill_-2@82 | "
        "details Strike Guard Second Third[10]\n",
        "CardsProbe: panel 11 at 9: name Twelve chars | level digit_9 -- | ", "exp 50/100 fill 0.50",
        // Level 10: two level digits, list C, the highest level's text and a full bar.
        "CardsProbe: panel 11 at 10: name Twelve chars | level - digit_1digit_0 | ", "exp MAX LEVEL fill 1.00 | "
        "skills Strike/skill_7@0 Guard/skill_0@41 Second/skill_-2@82 Third/skill_12@123 | details Strike Guard Second Third\n",
        // Level 15 of type 5: no decoration; a copy limit of 0 hides its line.
        "CardsProbe: panel 15 at 15: name Fifth | level - digit_1digit_5 | cost digit_3 -- | stats 115 20 | art art5 | max off | ",
        "limit off ", "type cards.type.other",
        // Level 15 of type 1: the decoration in the full display only.
        "CardsProbe: panel plain 11 at 15: max off\n", "CardsProbe: panel full 11 at 15: max on\n",
        // Evolutions 0 to 6 over cost 9.
        "CardsProbe: panel evolution 0: name Twelve chars | level digit_9 -- | cost digit_9 -- | ", "evolution off +1 mark off low | extra off ",
        "CardsProbe: panel evolution 1: ", "cost - digit_1digit_0 | ", "evolution on +1 mark on low | extra on ",
        "CardsProbe: panel evolution 2: ", "cost - digit_1digit_0 | ", "evolution on +2 mark on low",
        "CardsProbe: panel evolution 3: ", "cost - digit_1digit_1 | ", "evolution on +3 mark on mid",
        "CardsProbe: panel evolution 4: ", "cost - digit_1digit_1 | ", "evolution on +4 mark on mid",
        "CardsProbe: panel evolution 5: ", "cost - digit_1digit_2 | ", "evolution on MAX mark on top",
        "CardsProbe: panel evolution 6: ", "cost digit_9 -- | ", "evolution on MAX mark off",
        // An extra skill joins both lists.
        "CardsProbe: panel extra skill: ", "skills Strike/skill_7@0 Guard/skill_0@41 Extra/skill_3@82 | details Strike Guard Second[5] Third[10] Extra\n",
        // A level beyond a stat table shows no stat and logs it; an unknown
        // template leaves the panel as it was.
        "Cards: the level lies outside the stat table of template 13 4\n", "CardsProbe: panel beyond the tables: name Short | level digit_4 -- | "
        "cost - digit_1digit_2 | stats  9 |",
        "Cards: no template nosuch\n", "CardsProbe: panel unknown: name Short\n",
        // Gear: the bar below the highest level, the maximum at level 4, no
        // skill rows and untouched labels at level 7.
        "CardsProbe: gear panel at 2: Flask gear_type_2 digit_2 cards.geartype.2 exp 20/40 fill 0.50 skill  rows 0\n",
        "CardsProbe: gear panel at 3: Flask gear_type_2 digit_3 cards.geartype.2 exp 20/50 fill 0.40 skill Gear skill rows 1\n",
        "CardsProbe: gear panel at 4: Flask gear_type_2 digit_4 cards.geartype.2 exp MAX LEVEL fill 1.00 skill Gear skill rows 1\n",
        "CardsProbe: gear panel at 7: Flask gear_type_2 digit_7 cards.geartype.2 exp MAX LEVEL fill 1.00 skill Gear skill rows 1\n",
        "CardsProbe: gear panel unknown: Flask\n",
        // The popup: a pair shows the first item, the flip the second, the
        // next flip closes with 2 and 4 (no item id is set: the kit's popup
        // keeps its empty one); below level 30 the badge keeps the kit's
        // picture. The kit's turning tween shows the second item at its
        // half turn; without the tween the flip shows it at once.
        "CardsProbe: popup buttons A on use B off\n",
        "CardsProbe: popup pair shows Twelve chars single False second 12 badge off Badge\n",
        "CardsProbe: popup flipped shows Thirteen char single True\n",
        "CardsProbe: popup closed: actions :2 results 4\n",
        "CardsProbe: popup underscore first shows Thirteen char single True\n",
        "CardsProbe: popup tweened flip shows Thirteen char then Twelve chars single True results 0\n",
        "CardsProbe: popup tweened flip again: actions :2 results 4\n",
        "CardsProbe: popup untweened flip shows Twelve chars single True results 0\n",
        "CardsProbe: popup untweened flip again: actions :2 results 4\n",
        "CardsProbe: popup owned c9: card on gear off Twelve chars id c9\n",
        "CardsProbe: popup buttons: actions c9:1,c9:3,c9:0,c9:2 results 3,2,2,0\n",
        "CardsProbe: popup owned nobody: card off gear off\n",
        // With no collection loaded yet, the lineups' own cards and gear
        // items still open in the popup.
        "CardsProbe: popup lineup card a2: card on gear off Thirteen char id a2\n",
        "CardsProbe: popup lineup gear q1: card off gear on id q1\n",
        // The mark answers: refused, nothing changes; accepted, both mark
        // buttons go, the card is marked (for the evolve screen too) and the
        // caller hears the zero text and 0; unmarked again; a template shown
        // in place of an owned card is never marked.
        "ItemInfoPopup: the card mark was refused for c9\n",
        "CardsProbe: popup mark refused: marked False buttons on on actions []\n",
        "CardsProbe: popup marked: marked True evolve True other False buttons off off actions [0:0]\n",
        "CardsProbe: popup unmarked: marked False evolve False buttons off actions [0:0,0:0]\n",
        "ItemInfoPopup: no owned card to mark: 11\n",
        "CardsProbe: popup mark on a template: marked False buttons on actions [0:0,0:0]\n",
        // The opener opens the kit's popup on the stack with the template.
        "CardsProbe: popup opened from popups/item_info: Twelve chars card on gear off\n"}));

    EXPECT_TRUE(CardsInOrder(output, {
        // Top rows: a card with its name, an amount with its symbol, and a
        // card id that is no number, which gets neither icon nor name; a
        // single reward of kind 3 stays an empty row; ranges 10, 50 and 0
        // run 0-10, 11-50 and 51 and beyond; a range below its start and a
        // row of another kind stay blank (the kit row's own frame and badge)
        // and leave the start alone.
        "Cards: an item id that is no number has no icon: ../x\n",
        "CardsProbe: rewards standing 42 rows 9\n"
        "reward0[reward_frame_1 - icon on badge reward_badge_1 name '1st' count 'Twelve chars']\n"
        "reward1[reward_frame_3 reward_amount icon off badge reward_badge_1 name '2nd' count '500']\n"
        "reward2[reward_frame_1 - icon on badge reward_badge_1 name '3rd' count '']\n"
        "reward3[reward_frame_1 - icon on badge reward_badge_1 name '' count '']\n"
        "reward4[reward_frame_4 reward_range icon off badge reward_badge_3 name '0 - 10' count '300']\n"
        "reward5[reward_frame_4 reward_range icon off badge reward_badge_3 name '11 - 50' count '200']\n"
        "reward6[reward_frame_1 - icon on badge reward_badge_1 name '' count '']\n"
        "reward7[reward_frame_1 - icon on badge reward_badge_1 name '' count '']\n"
        "reward8[reward_frame_4 reward_range icon off badge reward_badge_3 name '51 - and beyond' count '100']\n",
        // An unknown card leaves the icon as it was.
        "CardsProbe: reward icon 12 7 Thirteen char\n"}));
    EXPECT_NE(std::string::npos, output.find("RewardListPopup: a range row is refused: {\"kind\":\"1\",\"value\":\"150\",\"upper\":\"20\"}")) << output;

    EXPECT_TRUE(CardsInOrder(output, {
        // Three of the collection panel's six slots open; the costs carry
        // the evolution bonus (c9: 9 + 1); above the limit of 20 the total
        // turns red; a fourth card finds no open slot.
        "CardsProbe: slots open: _ _ _ L_ L_ L_ | total 0 white limit 20 ids null,null,null\n",
        "CardsProbe: slots add c10 True: c10$9 _ _ L_ L_ L_ | total 9 white limit 20 ids c10,null,null\n",
        "CardsProbe: slots add c9 True c15 True cs False: c10$9 c9$10 c15$4 L_ L_ L_ | total 23 red limit 20\n",
        "CardsProbe: slots count of 11 2 of 12 1 contains c9 True\n",
        // A second removal finds nothing; after the slot is reused, removing
        // the old id leaves the new card and its cost alone.
        "CardsProbe: slots remove c10 True again False: _ c9$10 c15$4 L_ L_ L_ | total 14 white limit 20\n",
        "CardsProbe: slots add cs True: cs$1 c9$10 c15$4 L_ L_ L_ | total 15 white limit 20\n",
        "CardsProbe: slots remove c10 after reuse False: cs$1 c9$10 c15$4 L_ L_ L_ | total 15 white limit 20\n",
        "CardsProbe: slot locked: open False card True lock True\n",
        // The guard counts placed copies through the panel: the third copy of
        // a template with limit 2 is refused and taken out again.
        "CardsProbe: slots pick c9: allowed True picked True c9$10 _ _ L_ L_ L_ | total 10 white limit 20\n",
        "CardsProbe: slots pick c10: allowed True picked True c9$10 c10$9 _ L_ L_ L_ | total 19 white limit 20\n",
        "CardsProbe: slots pick loop0: allowed False picked False c9$10 c10$9 _ L_ L_ L_ | total 19 white limit 20\n",
        // A second gear item of one template is refused while a slot is free.
        "CardsProbe: gear slots add g1 True g2 False g3 True ids g1,g3\n",
        "CardsProbe: gear slots remove g1 True again False add g2 True ids g2,g3 lock True False\n"}));

    EXPECT_TRUE(CardsInOrder(output, {
        // The lineup answer is read whole or refused with its reason: a key
        // twice, an id that is no owned item of its kind, an id twice in one
        // lineup, more slots than a level-9 player has open.
        "CardsProbe: lineups good: keys L1,L2,L3 L1 cards a1,null,a2 gear q1 default L2 card a2 True\n",
        "CardsProbe: lineups twice: refused (the lineup key L1 occurs twice in the answer)\n",
        "CardsProbe: lineups not owned: refused (lineup L1 names zz, which is no owned item of its kind)\n",
        "CardsProbe: lineups gear as card: refused (lineup L1 names q1, which is no owned item of its kind)\n",
        "CardsProbe: lineups same card twice: refused (lineup L1 names a1 twice)\n",
        "CardsProbe: lineups beyond the slots: refused (lineup L1 fills 4 card_ids slots of 3 open)\n",
        // A level-40 player gets six positions.
        "CardsProbe: lineup slots by level 1:3/1 9:3/1 10:4/2 25:5/3 40:6/4 99:6/4\n",
        // 150 in a level from 100 to 300: 150 missing, a quarter of the bar;
        // the top level shows 0 and a full bar; the default lineup takes the
        // default caption, the third key the numbered caption with 2; an
        // active key that is no lineup leaves the line as it was.
        "CardsProbe: info bar exp 150 in 100..300 active L2: Ann level 40 missing 150 ratio 0.25 limit 20 line Main lineup values 20 21 stored kept\n",
        "CardsProbe: info bar exp 900 in 800..-1 active L3: Ann level 40 missing 0 ratio 1.00 limit 20 line Lineup 2 values 30 31 stored kept\n",
        "CardsProbe: info bar exp 5 in 0..10 active L1: Ann level 40 missing 5 ratio 0.50 limit 20 line Lineup 1 values 10 11 stored kept\n",
        "CardsProbe: info bar exp 5 in 0..10 active L9: Ann level 40 missing 5 ratio 0.50 limit 20 line Lineup 1 values 10 0 stored kept\n"}));

    EXPECT_TRUE(CardsInOrder(output, {
        // Three of the lineup screen's six slots open with the requirement 25
        // on the first locked one; a full grid places nothing more; a card
        // without a template keeps its slot with the none marker; an emptied
        // slot is reused and removing the old id again leaves the new card;
        // all six open show no requirement; short names get their fillers.
        "CardsProbe: grid 3 of 6: _ _ _ L_(Lv.25) L_ L_ seen 20\n",
        "CardsProbe: grid placed: c9 c15 cx L_(Lv.25) L_ L_ | Twelve chars|Lv.9|ATK 109|HP 14 | cx |~\n",
        "CardsProbe: grid reused: c9 c2 cx L_(Lv.25) L_ L_ | c2 Short|ATK ~\n",
        "CardsProbe: grid all open: c9 c2 cx _ _ _\n",
        "CardsProbe: fillers: 2 '    ' 3 '   ' 4 '  ' 5 ''\n"}));

    EXPECT_TRUE(CardsInOrder(output, {
        // 200 elements keep 11 views at every position; a view one step from
        // the centre is outside the band; the centred view is drawn large.
        "CardsProbe: loop built views 11 slots 11 orders 0..10\n",
        "CardsProbe: loop at -2.0: views 11 orders 0..10 refills 0 centre view2 | 0:0.50 1:0.50 2:1.00 3:0.50 4:0.50 ",
        "CardsProbe: loop at -3.0: views 11 orders 1..11 refills 1 centre view3 | 1:0.50 2:0.50 3:1.00 4:0.50 ",
        "CardsProbe: loop at -3.4: views 11 orders 1..11 refills 0 centre none | 1:0.50 2:0.50 3:0.80 4:0.70 5:0.50 ",
        "CardsProbe: loop at -10.0: views 11 orders 8..18 refills 7 centre view10 | 8:0.50 9:0.50 10:1.00 11:0.50 ",
        "CardsProbe: loop at -199.0: views 11 orders 189..199 refills 181 centre view199 | ", " 198:0.50 199:1.00\n",
        "CardsProbe: loop at -150.5: views 11 orders 149..159 refills 40 centre none | 149:0.50 150:0.75 151:0.75 152:0.50 ",
        "CardsProbe: loop at 0.0: views 11 orders 0..10 refills 149 centre view0 | 0:1.00 1:0.50 ",
        "CardsProbe: snap from 20.3 to 20.00 interactive True\n",
        "CardsProbe: snap to tapped 28 at 28.00\n",
        "CardsProbe: scroll to -5 at 0.00 views 11\n", "CardsProbe: scroll to 1000 at 199.00 views 11\n",
        "CardsProbe: command without match: interactive False toggle False\n",
        "CardsProbe: command card_loop40 at 40.00 interactive True\n",
        // The first unpicked level-0 card of template 12 is element 7.
        "CardsProbe: command freecard_12 at 7.00\n",
        "CardsProbe: locked True True area False\n",
        "CardsProbe: picks: loop3 True loop4 True\n",
        "CardsProbe: eleven: views 11 refills 0\n",
        "CardsProbe: done\n"}));
}

namespace
{
// The probe's line that starts with `start` (without the probe's prefix).
std::string ScreensLine(const std::string& output, const std::string& start)
{
    return ProbeLine(output, "CardScreensProbe", start);
}

// The forms of the peer's requests of one registry path, in order, each as
// "field=value " pairs.
std::vector<std::string> PeerForms(const PluginsTestPeer& peer, const std::string& name)
{
    std::vector<std::string> forms;
    for (const PlatformJson& record : peer.Requests())
        if (record.TextOf("name") == name)
        {
            std::string form;
            if (const PlatformJson* fields = record.Find("form"))
                for (const PlatformJson& field : fields->items)
                    if (field.items.size() == 2)
                        form += field.items[0].text + "=" + field.items[1].text + " ";
            forms.push_back(form);
        }
    return forms;
}

// The collectables' counts: members 1 to 8, the odd ones owning three.
std::string CollectCountsJson()
{
    std::string counts;
    for (int i = 1; i <= 8; ++i)
        counts += std::string(i > 1 ? ", " : "") + "\"" + std::to_string(i) + "\": {\"item\": " + std::to_string(500 + i) +
                  ", \"num\": " + std::to_string(i % 2 ? 3 : 0) + "}";
    return counts;
}

using CardsRect = ScreenRect;

// Pixels in the rectangle (top-left origin) near the colour.
size_t CardsCount(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const CardsRect& r, int red, int green, int blue)
{
    return PixelsNear(rgba, width, height, r, red, green, blue, 30);
}

// Pixels in the rectangle whose channels differ: drawn in colour, not grey.
size_t CardsColoured(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const CardsRect& r)
{
    return PixelsWhere(rgba, width, height, r, [](const uint8_t* p) {
        return std::abs(p[0] - p[1]) > 24 || std::abs(p[1] - p[2]) > 24 || std::abs(p[0] - p[2]) > 24;
    });
}

// The peer's lineup state: three lineups over owned cards and gear of the
// probe's templates (which the card and item lists also give), 13 materials, the album's owned list and the
// collectables' counts.
std::string ScreensScenario()
{
    std::string materials;
    for (int i = 0; i < 13; ++i)
        materials += std::string(i ? ", " : "") + "{\"template_id\": \"" + (i % 2 ? "12" : "15") + "\", \"cost\": " + std::to_string(10 + i) +
                     ", \"current\": " + std::to_string(i == 1 ? 10 : 8) + ", \"maximum\": 10}";
    const std::string counts = CollectCountsJson();
    return R"({"lineups": {
        "owned_cards": [{"card_id": "c9", "template_id": "11", "level": 9, "evolution": 1}, {"card_id": "c10", "template_id": "11", "level": 10},
                        {"card_id": "c2", "template_id": "13", "level": 2, "evolution": 5}, {"card_id": "c15", "template_id": "12", "level": 15}],
        "owned_items": [{"item_id": "g1", "template_id": "31", "level": 3}],
        "lineups": [{"lineup_key": "7", "card_ids": ["c9"], "gear_ids": ["g1"]}, {"lineup_key": "8", "card_ids": ["c10", "c15"], "gear_ids": []},
                    {"lineup_key": "9", "card_ids": [], "gear_ids": []}],
        "default_lineup": "~", "extra_lineups": 2, "lineup_price": 40},
      "inventory": {
        "cards": [{"card_id": "c9", "template_id": "11", "level": 9, "evolution": 1}, {"card_id": "c10", "template_id": "11", "level": 10},
                  {"card_id": "c2", "template_id": "13", "level": 2, "evolution": 5}, {"card_id": "c15", "template_id": "12", "level": 15}],
        "items": [{"item_id": "g1", "template_id": "31", "level": 3}]},
      "answers": {
        "Materials": {"data": {"step_3": 4, "step_4": 5, "step_other": 1, "materials": [)" + materials + R"(]}},
        "AlbumOwned": {"data": {"cardids": ["11", "15", "404"]}},
        "AlbumOwnedOther": {"data": {"itemids": ["31"]}},
        "CollectCounts": {"data": {)" + counts + R"(}}}})";
}
} // namespace

// The lineup list, lineup, collection and material screens, the albums, the
// card summary panel and the collectables screen in the running player on
// the content kit, their requests answered by the game-server peer, which
// keeps the player's lineups; then a walk of the area's other screens, each
// opened from its path and drawn, and the check of the area's prefabs.
TEST(PlayerCards, TheLineupCollectionMaterialAlbumAndCollectableScreensWorkAgainstThePeer)
{
    PluginsTestPeer peer("game_server", ScreensScenario());
    ASSERT_TRUE(peer.started) << peer.log;
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_CARDS_PROBE_DLL, "prefab CardScreensProbe 1100\n  node \"Card Screens Probe\"\n    script CardScreensProbe CardsProbe.dll\nend\n",
        "korva-card-screens-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + peer.state +
                               "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames 20000", &output))
        << output;
    ASSERT_NE(std::string::npos, output.find("CardScreensProbe done")) << output;
    const std::vector<std::pair<std::string, std::string>> expected = {
        // The positions of both screens by level, special lineup, extra
        // positions and bonus flag.
        {"positions", "positions 14L00=2 15L00=3 15Ls00=4 35L21=7 35Ls21=8 14Ss00=1 24S00=2 25Ss00=4 40S20=6 40Ss21=8"},
        // Level 40 with two extra positions: six, the empty ones named by
        // the prefix; the raw key's preference never shows.
        {"lineup 40 extra 2:", "lineup 40 extra 2: keys L1,L2,L3,empty_3,empty_4,empty_5 selected L2 title [Lineup 2] prev on next on "
                               "activate on buy off edit on cards c10 c15 _ _ _ _"},
        {"lineup named:", "lineup named: title [Lineup 2 \xE2\x80\x93 Night]"},
        {"lineup first:", "lineup first: keys L1,L2,L3,empty_3,empty_4,empty_5 selected L1 title [Lineup 1] prev off next on activate on "
                          "buy off edit on cards c9 _ _ _ _ _"},
        {"lineup last empty without", "lineup last empty without a price: keys L1,L2,L3,empty_3,empty_4,empty_5 selected empty_5 title "
                                      "[Lineup 6] prev on next off activate off buy off edit on cards _ _ _ _ _ _"},
        {"lineup 14 special:", "lineup 14 special: keys 9 selected 9 title [Main lineup] prev off next off activate off buy off edit on "
                               "cards c9 _ _ _ L_ L_"},
        {"lineup special third:", "lineup special third: keys 9,L2,L1,empty_3,empty_4 selected L1 title [Lineup 2]"},
        {"lineup key twice:", "lineup key twice: positions 0"},
        {"lineup key twice at", "lineup key twice at the screen: positions 0"},
        {"lineup refused answer:", "lineup refused answer: positions 0"},
        {"lineup surplus:", "lineup surplus: keys L1 selected L1"},
        {"lineup last empty with a", "lineup last empty with a price: keys L1,empty_1,empty_2,empty_3,empty_4,empty_5 selected empty_5 title "
                                   "[Lineup 6] prev on next off activate off buy on edit off cards L_ L_ L_ L_ L_ L_"},
        // Against the peer: a refused activation keeps the active lineup,
        // an accepted one changes it.
        {"peer lineups:", "peer lineups: keys 7,8,9,empty_3,empty_4,empty_5 selected 7 title [Lineup 1]"},
        {"peer refuses", "peer refuses nope: active 7"},
        {"peer takes", "peer takes 8: active 8 shown 8"},
        {"peer sells", "peer sells a lineup: gems 50 positions 7 selected 8 just bought False"},
        // The list screen's entries, locks and buy entry.
        {"list 14:", "list 14: 01:lineup_entry_1/active 02:-/note/buy"},
        {"list 35 extra 2 bonus 1:", "list 35 extra 2 bonus 1: 01:lineup_entry_1 02:lineup_entry_2/active 03:lineup_entry_3 04:lineup_entry_4 "
                                     "05:lineup_entry_x5 06:lineup_entry_x6 07:-/note/buy"},
        {"list same active", "list same active rebuilt False"},
        {"list select nope", "list select nope: active 7 highlight off current False"},
        {"list select 8", "list select 8: active 8 highlight on current True"},
        // The name dialog: the login's preference stays.
        {"dialog shown", "dialog shown: title [Name the lineup] value [No name yet] max 28"},
        {"dialog in", "dialog in ja: max 12"},
        {"dialog empty", "dialog empty: stored False open True"},
        {"dialog named", "dialog named: stored [Dawn] login [{\"kept\": 1}] open False"},
        {"dialog long", "dialog long: stored [Abcdefghe\xCC\x81\xF0\x9F\x98\x80xy] units 14"},
        // The collection: the edited lineup's card placed and marked; each
        // sort order in two directions; filters per mode; the type menu's
        // order; a save over the cost limit blocked.
        {"collection first fill", "collection first fill: 205 [loop199 loop198 loop197 loop196 loop195 loop194] panel c9,_,_,_,_,_"},
        {"collection slot stars", "collection slot stars: 3/3,_,_,_,_,_"},
        {"collection sort 3", "collection sort 3: mode 3 order 2 strip 205 [loop199 loop198 loop197 loop196 loop195 loop194]"},
        {"collection sort 4", "collection sort 4: mode 4 order 2 strip 205 [c9* c10 c15 c2 cs loop0]"},
        {"collection sort 9", "collection sort 9: mode 0 order 0 strip 205 [loop199"},
        {"collection stars 5", "collection stars 5: 101 [loop199 loop197 loop195"},
        {"collection gear stars 4", "collection gear stars 4: 2 [g2 g1*] card filter kept 5"},
        {"collection type 8", "collection type 8: 101 [loop199 loop197"},
        {"collection type menu", "collection type menu: 0 1 2 4 3 99"},
        {"collection kit type menu", "collection kit type menu: 0 1 2 4 3 99 marked 2 closed True filter 2"},
        {"collection save over", "collection save over the limit blocked: cost 25 requests 0"},
        {"collection browse save", "collection browse save: browse False"},
        {"collection peer keys", "collection peer keys after the browse save: 7,8,9,L4"},
        // 13 materials make three pages; a 4-star material with step 5 at 8
        // of 10 takes 2 and shows the max marker; a full one shows the none
        // marker; steps of 0 or less keep the rows' 0.
        {"materials 13", "materials 13: 0:1/3 1:2/3 2:3/3 2:3/3 currency 500"},
        {"material row 0", "material row 0: 01 Fifth amount 2 (2) progress 8/10 max on steps 4/5/1"},
        {"material row 1", "material row 1: 02 Thirteen char amount ~ (0) progress 10/10 max on steps 4/5/1"},
        {"material pages of 12", "material pages of 12: 1/2 2/2"},
        {"material selected", "material selected: caption on"},
        {"material used", "material used: currency 470 last 11"},
        {"material zero steps", "material zero steps: 01 Twelve chars amount 0 (0) progress 1/9 max off steps 0/0/0"},
        // The album: no cell for type 5, 8 or an unknown type; the owned card
        // shows; each press inverts its kind's cells.
        {"album:", "album: 1_3_0000000011:owned 11 3_2_0000000014:album_lock_earth"},
        {"album kind 1 pressed", "album kind 1 pressed: 1_3_0000000011:owned 11 3_2_0000000014:album_lock_earth hidden True"},
        {"album kind 1 twice", "album kind 1 twice, kind 3 once: 1_3_0000000011(hidden):owned 11 3_2_0000000014(hidden):album_lock_earth"},
        {"album without an owned list:", "album without an owned list: 1_3_0000000011:album_lock_fire_ 3_2_0000000014:album_lock_earth"},
        {"summary frame for type 0", "summary frame for type 0: unchanged"},
        {"summary frame for type 5", "summary frame for type 5: unchanged"},
        {"summary 11", "summary 11: Twelve chars 100/5 cost 9 given 7 frame summary_frame_1 id 11"},
        {"summary empty arrays", "summary empty arrays: Hollow [/] frame summary_frame_2"},
        // Collectables: eight members read; owned ones keep their shader,
        // the others go grey; a tap before the answer shows nothing.
        {"collectables tap before", "collectables tap before the answer: info off normal UI/Unlit Vertex Colour"},
        {"collectables:", "collectables: entries 8 shaders owned:normal,UI/Grey Vertex Colour,owned:normal,UI/Grey Vertex Colour,owned:normal,"
                          "UI/Grey Vertex Colour,owned:normal,UI/Grey Vertex Colour"},
        {"collectables tap 0", "collectables tap 0: info on key collect.entry.501 args [1|owned]"},
        {"collectables tap 1", "collectables tap 1: info on key collect.entry.502 args [2|not owned]"},
        {"collectables tap 8", "collectables tap 8: info off"},
        // The kit's material screen: the peer's first page of six rows, the
        // first selected by a tap; the use through the kit's confirmation
        // and the result popup whose type icon is off.
        {"kit materials:", "kit materials: rows 6 page 1/3 currency 500 row 0 [Fifth] amount 2 progress 8/10 frame frame_selected max on selected True "
                           "hit 01"},
        {"kit material confirm:", "kit material confirm: "},
        {"kit material result:", "kit material result: [Fifth] icon enabled False currency 500 -> 490 last 15"},
        // The kit's lineup screen by the game's opener: lineup 7's card and
        // gear item in their slots; the kit's name dialog stores the name
        // under the prefixed key and the title shows it. The kit's list
        // screen: an entry a position (level 40, two extras) and the buy
        // entry, the active one marked. The kit's albums: a kind's button
        // hides its cells.
        {"kit lineup:", "kit lineup: keys 7,8,9,L4,empty_4,empty_5,empty_6 selected 7 title [Lineup 1] prev off next on activate on buy off "
                        "edit on cards c9 _ _ _ _ _ gear g1 _ _ _"},
        // Positions locked by the level: each says so, the first with the
        // level that opens it; open empty ones show nothing; the bar's level
        // is captioned.
        {"kit lineup locked:", "kit lineup locked: cards [Twelve chars|ATK 109|HP 14|Lv.9] _ _ _ [Locked|Lv.20] [Locked] gear _ _ [Locked|Lv.20] [Locked] bar [Lv] [40]"},
        // A slot's name line holds the kit's longest card names whole.
        {"kit lineup names:", "kit lineup names: whole"},
        // A filled slot's detail, with no collection loaded: the card with
        // the slot's two buttons, closed by the close button; the gear item
        // on the popup's gear side, closed by its detail button.
        {"kit slot detail:", "kit slot detail: id c9 card on gear off [Twelve chars] ButtonA button_detail ButtonB button_remove close on"},
        {"kit slot detail closed:", "kit slot detail closed: True"},
        {"kit gear slot detail:", "kit gear slot detail: id g1 card off gear on [Flask] ButtonA button_detail ButtonB button_remove close on"},
        {"kit gear slot detail closed:", "kit gear slot detail closed: True"},
        {"kit name dialog:", "kit name dialog: title [Name the lineup] value [No name yet] max 28"},
        {"kit named:", "kit named: title [Lineup 1 \xE2\x80\x93 Dawn] dialog gone True stored [Dawn]"},
        // The collection screen by the lineup screen's edit button, its star
        // menu the kit's option list on the marked filter; a tap on the
        // centred row chooses it and closes the menu.
        {"kit option menu:", "kit option menu: rows 6 marked 4 centred 4"},
        {"kit option menu chosen:", "kit option menu chosen: closed True filter 4"},
        {"kit collection buttons:", "kit collection buttons: menus SortMenu 9 TypeMenu 6 gear True cards True"},
        {"kit collection slot remove:", "kit collection slot remove: before c9,picked,_,_,_,_ detail id picked remove on after c9,_,_,_,_,_ strip marked False"},
        {"kit collection back:", "kit collection back: left True top lineup True"},
        {"kit lineup list:", "kit lineup list: 01:lineup_entry_1/active 02:lineup_entry_2 03:lineup_entry_3 04:lineup_entry_4 05:lineup_entry_x5 "
                             "06:lineup_entry_x6 07:-/note/buy"},
        {"kit lineup list area:", "kit lineup list area: scrolls True"},
        {"kit lineup list pick:", "kit lineup list pick: chosen 8 collection True browse False key 8"},
        {"kit card album:", "kit card album: 1_3_0000000011:owned 11 3_2_0000000014:album_lock_earth"},
        {"kit card album kind 1", "kit card album kind 1 pressed: hidden True cells 1_3_0000000011(hidden):owned 11 3_2_0000000014:album_lock_earth"},
        {"kit card album back:", "kit card album back: left True kind 1 cells 1 gone True"},
        {"kit item album:", "kit item album: 1_2_0000000032:itemlock1 2_4_0000000031:owned 31"},
        {"kit item album back:", "kit item album back: left True"},
        {"reward list back:", "reward list back: left True blocker False"},
        // The kit's reward list popup: a card row, an amount row, the empty
        // single reward, and ranges 0-10 and 11 and beyond, each row below
        // the last; its back button leaves it.
        {"kit reward list:", "kit reward list: standing 3 rows reward0[reward_frame_1 '1st' 'Twelve chars'] reward1[reward_frame_3 '2nd' '500'] "
                             "reward2[reward_frame_1 '' ''] reward3[reward_frame_4 '0 - 10' '300'] reward4[reward_frame_4 '11 - and beyond' '100'] "
                             "stacked True"},
        {"kit reward list back:", "kit reward list back: left True"},
        {"reset:", "reset: lineups True current True marks 0"},
    };
    for (const auto& line : expected)
        EXPECT_EQ(line.second, ScreensLine(output, line.first).substr(0, line.second.size())) << output;
    // Every screen path of the area, the battle's card views and its
    // effects have their prefabs, and their scripts' engine-object fields
    // are all set there.
    for (const char* path : {"card_detail", "featured_card", "event_board", "popups/item_info", "Common/LineupBuy", "stage_follow_up", "stage_record", "screens/events",
                             "screens/challenges", "battle", "opponents", "records", "event_battle", "common/result", "challenge_list",
                             "challenge_detail", "stage_opponents", "card_album", "item_album", "timed_challenge", "ranking_list",
                             "event_ranking", "reward_list", "battle/hand_card", "battle/play_card",
                             "battle/discard_card", "effects/damage", "effects/heal", "effects/hit", "effects/hit_magic", "effects/gauge_up",
                             "effects/press", "effects/glow", "effects/gear_1", "effects/gear_2", "effects/gear_3", "effects/gear_4",
                             "effects/mark_1101", "effects/mark_1102", "effects/mark_1103", "effects/mark_1104", "effects/mark_1105",
                             "effects/mark_1106", "effects/mark_1107", "effects/mark_1108"})
    {
        const std::string line = ScreensLine(output, std::string("kit area ") + path + ":");
        EXPECT_NE(std::string::npos, line.find(" unset none")) << line;
    }
    // The walk: each of the area's other screens opens from its path against
    // the peer and stays on top; its title reads back and is drawn in its
    // screenshot, and it shows a text of its own or the peer's. (The
    // featured card and a stage's opponents show only what their opener
    // hands them: the battle area's tap walks check them with the world's
    // card and players.)
    struct WalkShot
    {
        const char* path;
        const char* title;
        const char* content;
    };
    // (A screen without a title label has its highest label checked as
    // drawn.)
    const WalkShot walk[] = {
        {"collection", nullptr, "[Cost][Limit][Save]"},
        {"challenge_list", nullptr, "[Speed up][Details][Fight][Back][00:02:00]"},
        {"challenge_detail", nullptr, "[Fight][Refresh][Reset]"},
        {"opponents", "Opponents", "[Bo][Lv.10][75%][4][100][Cy][Lv.11]"},
        {"records", "Battle records", "[12/11/2026 14:40:00][Bo][Lv.20][-3]"},
        {"timed_challenge", "Timed challenge", "[Eve][Lv.30][100%][4][5][Fay][Lv.31]"},
        {"event_ranking", "Event ranking", "[Top][My rank][Rewards]"},
        {"event_battle", "Event battle", "[700/1000][12]"},
        {"stage_follow_up", "Opponents", "[Bo][Lv.10][75%]"},
        {"stage_record", "Battle records", "[Cy][Lv.21][±0]"},
        {"screens/events", "Event battle", "[700/1000][12]"},
        {"screens/challenges", nullptr, "[Speed up][Details][Fight]"},
        {"battle", nullptr, "[Confirm][Auto]"},
    };
    for (const WalkShot& step : walk)
    {
        const std::string line = ScreensLine(output, std::string("walk ") + step.path + " top");
        EXPECT_EQ(std::string::npos, line.find(" top none")) << step.path << ": " << line;
        std::string shot = std::string("walk_") + step.path;
        std::replace(shot.begin(), shot.end(), '/', '_');
        const std::string shown = ScreensLine(output, "shown " + shot + " ");
        EXPECT_NE(std::string::npos, shown.find(step.content)) << step.content << "\n" << shown;
        ExpectTitleDrawn(output, "CardScreensProbe", shot, bundle + "/home/Documents/" + shot + ".png", step.title);
    }
    // Each effect's sound is a clip of the kit.
    for (const char* sound : {"hit", "hit_magic", "damage", "heal", "gauge_up", "mark", "glow", "gear"})
        EXPECT_EQ(std::string("kit sound ") + sound + ": clip", ScreensLine(output, std::string("kit sound ") + sound + ":")) << output;
    // The battle screen before any result: its status shows the running
    // picture, not the finished battle's green victory word.
    {
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/walk_battle.png", rgba, width, height));
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{564, 462, 596, 478}, 60, 160, 220), 300u) << "the running status";
        EXPECT_LT(CardsCount(rgba, width, height, CardsRect{556, 456, 604, 484}, 40, 150, 50), 10u) << "a victory word";
    }
    // The kit's material screen: the first row's frame yellow (selected),
    // the second's grey, both with the red max marker, the backdrop below
    // the sixth row; the result popup draws the card's name but not the
    // switched-off type icon.
    {
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/materials.png", rgba, width, height));
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{300, 103, 400, 115}, 240, 200, 40), 800u) << "the selected row's frame";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{300, 213, 400, 225}, 90, 90, 110), 800u) << "the second row's frame";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{560, 170, 580, 190}, 220, 60, 60), 300u) << "the first row's max marker";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{100, 760, 540, 790}, 30, 40, 60), 10000u) << "the backdrop below the rows";
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/material_result.png", rgba, width, height));
        EXPECT_LT(CardsCount(rgba, width, height, CardsRect{140, 460, 180, 500}, 250, 220, 60), 20u) << "no type icon";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{60, 400, 580, 560}, 230, 225, 210), 500u) << "the result frame";
    }
    // The kit's lineup screen: the filled card slot green with its card's
    // type icon, picture and stars, the open ones grey without them, the
    // gear item's picture and stars over its slot, the player bar's band
    // below the gear; the name dialog's panel over the screen; the option
    // menu over the collection screen; the list's first entry with the
    // active mark, the second without, the entries clipped above the player
    // bar and the buy entry's marker at the list's end; in both albums the owned
    // cell shows its picture, the locked one its kind's placeholder.
    {
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        // The reward list: the amount row's symbol in its frame, the range
        // rows' symbols, and an empty single-reward row without one.
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/reward_list.png", rgba, width, height));
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{90, 260, 110, 280}, 80, 200, 240), 300u) << "the amount row's symbol";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{90, 440, 110, 460}, 240, 120, 200), 300u) << "a range row's symbol";
        EXPECT_LT(CardsCount(rgba, width, height, CardsRect{90, 350, 110, 370}, 80, 200, 240), 20u) << "the empty row has no symbol";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{76, 246, 124, 294}, 120, 220, 160), 300u) << "the amount row's frame";
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/slot_detail.png", rgba, width, height));
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{130, 893, 250, 923}, 60, 120, 220), 2500u) << "the slot detail's detail button";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{390, 893, 510, 923}, 220, 60, 60), 2500u) << "the slot detail's remove button";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{250, 450, 390, 540}, 24, 32, 64), 9000u) << "the slot detail's fill";
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/lineup.png", rgba, width, height));
        // The filled slot: the dark plate of its white stat rows above the
        // card's picture, its green body below the name's plate, the picture
        // (the probe's white one) and the card's three stars, no fourth.
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{30, 172, 110, 194}, 20, 51, 25), 1000u) << "the filled card slot's stat plate";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{27, 284, 113, 289}, 40, 230, 60), 300u) << "the filled card slot's body";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{35, 205, 105, 245}, 255, 255, 255), 2000u) << "the filled card slot's picture";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{36, 248, 76, 260}, 255, 210, 0), 60u) << "the filled card slot's stars";
        EXPECT_LT(CardsCount(rgba, width, height, CardsRect{78, 248, 90, 260}, 255, 210, 0), 10u) << "no fourth star";
        EXPECT_LT(CardsCount(rgba, width, height, CardsRect{136, 248, 176, 260}, 255, 210, 0), 10u) << "no stars on an open slot";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{62, 200, 78, 216}, 220, 70, 40), 150u) << "the filled card slot's type icon";
        EXPECT_LT(CardsCount(rgba, width, height, CardsRect{162, 200, 178, 216}, 220, 70, 40), 20u) << "no type icon on an open slot";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{400, 540, 620, 590}, 230, 225, 210), 9000u) << "the player bar's band";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{135, 190, 205, 270}, 90, 90, 90), 4000u) << "an open card slot";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{140, 390, 200, 450}, 255, 255, 255), 3000u) << "the filled gear slot's picture";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{130, 450, 190, 462}, 255, 210, 0), 80u) << "the filled gear slot's stars";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{240, 390, 300, 450}, 90, 90, 90), 3000u) << "an open gear slot";
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/lineup_name.png", rgba, width, height));
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{110, 330, 530, 350}, 150, 60, 150), 6000u) << "the name dialog";
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/option_menu.png", rgba, width, height));
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{160, 480, 480, 640}, 230, 225, 210), 40000u) << "the option menu's panel";
        // Its rows read dark on the panel's light face (the marked one at the
        // list's middle line, the next below it), and the rows scrolled above
        // the panel are not drawn over the collection.
        EXPECT_TRUE(TextReadable(bundle + "/home/Documents/option_menu.png", 200, 312, 440, 350));
        EXPECT_TRUE(TextReadable(bundle + "/home/Documents/option_menu.png", 200, 382, 440, 420));
        EXPECT_LT(CardsCount(rgba, width, height, CardsRect{200, 20, 440, 240}, 255, 255, 255), 50u) << "no row above the option menu";
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/lineup_list.png", rgba, width, height));
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{150, 110, 450, 190}, 60, 140, 200), 15000u) << "the first entry";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{515, 130, 555, 170}, 40, 230, 60), 1000u) << "the active mark";
        // Each entry's number image shows its digit dark on its light square.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_GT(CardsCount(rgba, width, height, CardsRect{88, 128 + 100 * i, 128, 172 + 100 * i}, 30, 20, 10), 40u) << "entry " << i + 1 << "'s number";
            EXPECT_GT(CardsCount(rgba, width, height, CardsRect{88, 128 + 100 * i, 128, 172 + 100 * i}, 240, 240, 240), 400u) << "entry " << i + 1 << "'s square";
        }
        EXPECT_LT(CardsCount(rgba, width, height, CardsRect{515, 230, 555, 270}, 40, 230, 60), 20u) << "no mark on the second entry";
        // The entries end above the player bar; the rest scroll into view.
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{400, 660, 620, 700}, 230, 225, 210), 7000u) << "the player bar's band";
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/lineup_list_end.png", rgba, width, height));
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{462, 587, 498, 623}, 250, 220, 60), 1000u) << "the buy marker at the list's end";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{400, 660, 620, 700}, 230, 225, 210), 7000u) << "the player bar's band at the list's end";
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/card_album.png", rgba, width, height));
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{50, 130, 140, 230}, 255, 255, 255), 7000u) << "the owned cell's picture";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{200, 130, 290, 230}, 130, 100, 50), 7000u) << "the locked cell";
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/item_album.png", rgba, width, height));
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{50, 130, 140, 230}, 90, 90, 170), 7000u) << "the locked item";
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{200, 130, 290, 230}, 255, 255, 255), 7000u) << "the owned item's picture";
    }
    // Nothing the list, lineup or dialog screens did wrote to the raw keys.
    EXPECT_NE(std::string::npos, output.find("Lineups: the lineup positions are refused: ")) << output;
    EXPECT_NE(std::string::npos, output.find("Lineups: the lineup answer was refused; the screen shows none of it")) << output;
    EXPECT_NE(std::string::npos, output.find("Album: the ownership answer has no owned list cardids")) << output;
    EXPECT_NE(std::string::npos, output.find("Lineups: more lineups than positions; left out: 1")) << output;
    EXPECT_NE(std::string::npos, output.find("Lineups: the server refused the lineup; the active lineup stays 7")) << output;

    // The peer's record: the browse-only save sent the ids without a lineup
    // key and made lineup L4, which the activation then named; the list
    // screen's edit of the picked lineup 8 activated that one last.
    EXPECT_EQ(std::vector<std::string>{"cards=c9 gear=g1 "}, PeerForms(peer, "LineupSave"));
    EXPECT_EQ((std::vector<std::string>{"lineup_key=nope ", "lineup_key=8 ", "lineup_key=L4 ", "lineup_key=8 "}), PeerForms(peer, "LineupActivate"));
    const std::string kept = ReadText(peer.state + "/lineups.json");
    EXPECT_NE(std::string::npos, kept.find("{\"lineup_key\": \"L4\", \"card_ids\": [\"c9\"], \"gear_ids\": [\"g1\"]}")) << kept;
    EXPECT_NE(std::string::npos, kept.find("\"active\": \"8\"")) << kept;
}

namespace
{
// The probe's card templates' experience table: the total experience at
// which each level starts.
const int kFlowLevelStarts[] = {0, 10, 30, 60, 100, 150, 210, 280, 360, 450, 550, 660, 780, 910, 1050, 1200};

// Card i stands at level i with experience 3 past its level's start, as a
// card the world levels by its template's table has.
int FlowCardExp(int level) { return kFlowLevelStarts[level] + 3; }

std::string FlowScenario()
{
    std::string cards;
    for (int i = 1; i <= 12; ++i)
        cards += std::string(i > 1 ? ", " : "") + "{\"card_id\": \"c" + std::to_string(i) + "\", \"template_id\": \"" + (i % 2 ? "15" : "12") +
                 "\", \"level\": " + std::to_string(i) + ", \"exp\": " + std::to_string(FlowCardExp(i)) + "}";
    const std::string gear = R"({"item_id": "g1", "template_id": "31", "level": 3}, {"item_id": "g2", "template_id": "32", "level": 1})";
    const std::string counts = CollectCountsJson();
    return R"({"lineups": {"owned_cards": [)" + cards + R"(], "owned_items": [)" + gear +
           R"(], "lineups": [{"lineup_key": "7", "card_ids": ["c1"], "gear_ids": []}], "default_lineup": "~"},
      "answers": {"Cards": {"data": {"owned_cards": [)" + cards + R"(]}}, "Items": {"data": {"owned_items": [)" + gear + R"(]}},
                  "CollectCounts": {"data": {)" + counts + R"(}}}})";
}
} // namespace

// The collection screen of the content kit through a scripted input file:
// a drag moves the strip, two taps pick two cards (their marks and the
// panel's filled slots are drawn green), the detail button opens the centre
// card's popup, the gear tab and a tap pick a gear item, and the save button
// sends the lineup, which the peer keeps and shows in its next answer. Then
// the collectables screen draws the ones not owned grey.
TEST(PlayerCards, TheCollectionScreenTakesADragPicksADetailAndASaveFromTheInputFile)
{
    PluginsTestPeer peer("game_server", FlowScenario());
    ASSERT_TRUE(peer.started) << peer.log;
    std::string error;
    const int first = 110;
    // The presses the probe waits for: the drag's, then each tap's, as
    // frames after the drag's, each some frames after the probe is ready
    // for it (it holds the frames back while it is not).
    const int after[] = {0, 150, 260, 370, 420, 510, 560, 650};
    std::string taps;
    for (int i = 0; i < 8; ++i)
        taps += (i ? "," : "") + std::to_string(first + after[i]);
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_CARDS_PROBE_DLL,
        "prefab CardScreensProbe 1100\n  node \"Card Screens Probe\"\n    script CardScreensProbe CardsProbe.dll\n      suite = \"flow\"\n"
        "      firstTouchFrame = " + std::to_string(first) + "\n      taps = \"" + taps + "\"\nend\n",
        "korva-card-flow-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    // Screen points, top-left origin: the strip's row at 580, the buttons'
    // at 880 (save 120, detail 320, gear 520).
    std::string input;
    const auto touch = [&input](int frame, const char* phase, int x, int y) {
        input += std::to_string(frame) + " touch 1 " + phase + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    };
    // A slow drag of 272 pixels from the view right of the centre, held
    // still before its release so that it ends without a glide; two taps
    // right of the centre, each of which snaps the tapped view to the
    // centre; the detail button; the gear tab and a tap on the centre gear
    // item; the detail button again (the gear item's detail); the save
    // button.
    touch(first, "began", 456, 580);
    for (int i = 1; i <= 8; ++i)
        touch(first + 2 * i, "moved", 456 - 34 * i, 580);
    for (int i = 0; i < 20; ++i)
        touch(first + 18 + i, "stationary", 184, 580);
    touch(first + 40, "ended", 184, 580);
    const int x[] = {0, 456, 456, 320, 520, 320, 320, 120}, y[] = {0, 580, 580, 880, 880, 580, 880, 880};
    for (int i = 1; i < 8; ++i)
    {
        touch(first + after[i], "began", x[i], y[i]);
        touch(first + after[i] + 2, "ended", x[i], y[i]);
    }
    WriteTextFile(bundle + "/flow.txt", input);
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + peer.state +
                               "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames " + std::to_string(first + after[7] + 1700) + " -input " + bundle + "/flow.txt", &output))
        << output;
    ASSERT_NE(std::string::npos, output.find("CardScreensProbe done")) << output;
    // The strip lists c12 down to c1; the drag leaves element k in the
    // centre, the taps pick elements k + 1 and k + 2, and the second one
    // stands in the centre when the detail opens.
    EXPECT_EQ("flow ready True strip 12 cards c1,_,_,_,_,_ gear _,_,_,_", ScreensLine(output, "flow ready").substr(0, 56)) << output;
    for (int i = 0; i < 8; ++i)
    {
        const std::string ready = "flow touch " + std::to_string(i) + " ready True";
        EXPECT_EQ(ready, ScreensLine(output, "flow touch " + std::to_string(i) + " ").substr(0, ready.size())) << output;
    }
    int k = -1;
    std::sscanf(ScreensLine(output, "flow dragged to").c_str(), "flow dragged to %d", &k);
    ASSERT_GE(k, 1) << ScreensLine(output, "flow dragged to");
    ASSERT_LE(k, 8) << ScreensLine(output, "flow dragged to");
    const auto card = [](int element) { return "c" + std::to_string(12 - element); };
    const std::string a = card(k + 1), b = card(k + 2);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"flow dragged", "flow dragged to " + std::to_string(k) + ".00 centre " + card(k)},
        {"flow picked", "flow picked cards c1," + a + "," + b + ",_,_,_ gear _,_,_,_ centre " + b},
        // The centre card's experience within its level, of its level's span.
        {"flow detail", "flow detail " + b + " " + ((12 - k - 2) % 2 ? "Fifth" : "Thirteen char") + " exp 3/" +
                            std::to_string(kFlowLevelStarts[12 - k - 1] - kFlowLevelStarts[12 - k - 2])},
        {"flow record tap", "flow record tap True"},
        {"flow record panel", "flow record panel RecordPanel [" + std::string((12 - k - 2) % 2 ? "Fifth (15)" : "Thirteen char (12)") + "] [record.panel.title]"},
        {"flow gear strip", "flow gear strip 2"},
        {"flow gear picked", "flow gear picked cards c1," + a + "," + b + ",_,_,_ gear g2,_,_,_"},
        {"flow gear slot", "flow gear slot picture Picture UITextureWidget atlas texture Kit"},
        {"flow gear detail", "flow gear detail g2 card off gear on [Ring] "},
        {"flow saved", "flow saved c1," + a + "," + b + " gear g2"},
    };
    for (const auto& line : expected)
        EXPECT_EQ(line.second, ScreensLine(output, line.first).substr(0, line.second.size())) << output;

    // The peer's record: the save named lineup 7 with the picked ids.
    EXPECT_EQ(std::vector<std::string>{"cards=c1," + a + "," + b + " lineup_key=7 gear=g2 "}, PeerForms(peer, "LineupSave"));
    const std::string kept = ReadText(peer.state + "/lineups.json");
    EXPECT_NE(std::string::npos, kept.find("{\"lineup_key\": \"7\", \"card_ids\": [\"c1\", \"" + a + "\", \"" + b + "\"], \"gear_ids\": [\"g2\"]}"))
        << kept;

    // The picked marks over the centre view (b) and its left neighbour (a),
    // none over the right one, the centre view's face, and the panel's three
    // filled slots, drawn green.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/picks.png", rgba, width, height));
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{270, 490, 370, 560}, 40, 230, 60), 200u) << "the centre view's mark";
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{140, 490, 230, 560}, 40, 230, 60), 200u) << "the left view's mark";
    EXPECT_LT(CardsCount(rgba, width, height, CardsRect{410, 490, 500, 560}, 40, 230, 60), 20u) << "the right view has no mark";
    // The centre view's face: its type image at the top and its first stat
    // in dark ink on the card's body.
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{312, 494, 328, 510}, 150, 90, 200), 150u) << "the centre view's type image";
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{282, 590, 308, 610}, 0, 0, 0), 15u) << "the centre view's first stat";
    // Its two top-corner figures are captioned beneath them, in the same
    // dark ink: the cost on the left, the level on the right.
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{276, 514, 300, 524}, 0, 0, 0), 8u) << "the cost's caption";
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{340, 514, 364, 524}, 0, 0, 0), 4u) << "the level's caption";
    // The strip's scroll bar lies under the centred card: its thumb keeps
    // the bar's thickness while the strip scrolls and covers none of the
    // card's lower edge.
    EXPECT_EQ(0u, CardsCount(rgba, width, height, CardsRect{0, 600, 640, 654}, 230, 225, 210)) << "the bar over the centre view";
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{10, 655, 630, 661}, 7, 22, 26), 1200u) << "the bar's track under the strip";
    // Its thumb is about as long as the share of the strip's cards in view
    // (the view's width over the cards' extent, which holds only while the
    // bar's view has followed the strip's springs), drawn along the
    // 620-pixel track where its value puts it; the vertical bar stays
    // hidden, as the cards fit the strip's height.
    const std::string bar = ScreensLine(output, "flow bar");
    float share = -1.f, value = -1.f, inView = -1.f, alpha = -1.f, down = -1.f;
    ASSERT_EQ(5, std::sscanf(bar.c_str(), "flow bar share %f value %f in view %f alpha %f down %f", &share, &value, &inView, &alpha, &down)) << bar;
    EXPECT_GT(share, 0.1f) << bar;
    EXPECT_LT(share, 0.9f) << bar;
    EXPECT_NEAR(inView, share, 0.1f) << bar;
    EXPECT_GE(value, 0.f) << bar;
    EXPECT_LE(value, 1.f) << bar;
    EXPECT_EQ(1.f, alpha) << bar;
    EXPECT_EQ(0.f, down) << bar;
    int thumbColumns = 0, thumbStart = -1;
    for (int column = 10; column < 630; ++column)
        if (CardsCount(rgba, width, height, CardsRect{column, 655, column + 1, 661}, 230, 225, 210) >= 3)
        {
            thumbStart = thumbStart < 0 ? column : thumbStart;
            ++thumbColumns;
        }
    EXPECT_NEAR(share * 620.f, float(thumbColumns), 14.f) << "the thumb's length, " << bar;
    EXPECT_NEAR(10.f + value * (1.f - share) * 620.f, float(thumbStart), 14.f) << "the thumb's place, " << bar;
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(CardsCount(rgba, width, height, CardsRect{50 + 100 * i, 110, 110 + 100 * i, 190}, 40, 230, 60), 1000u) << "filled slot " << i;
    EXPECT_LT(CardsCount(rgba, width, height, CardsRect{350, 110, 410, 190}, 40, 230, 60), 20u) << "slot 3 is open";
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/detail.png", rgba, width, height));
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{220, 380, 420, 580}, 24, 32, 64), 5000u) << "the detail popup's fill";
    // The popup covers the strip: the centre view below it is not drawn
    // over the popup's fill.
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{285, 530, 355, 570}, 24, 32, 64), 2600u) << "the popup over the centre view";
    // Its pictures lie in front of the fill and the dim sheet: the level
    // digit's dark band at full colour, the first stat's red mark.
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{222, 156, 266, 188}, 70, 55, 40), 300u) << "the level digit's band";
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{350, 326, 366, 342}, 220, 70, 40), 150u) << "the first stat's mark";
    // The name, the stats and the detail rows are legible: light letters
    // on the dark fill.
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{380, 210, 560, 240}, 255, 255, 255), 60u) << "the card's name";
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{40, 640, 200, 670}, 255, 214, 0), 60u) << "the detail name";

    // The gear item's detail: its fill, frame and close button in the kit
    // atlas's colours (not the plain white of an atlas drawn without its
    // texture), its name and type name legible on the fill, its two stars
    // lit.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/gear_detail.png", rgba, width, height));
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{300, 420, 600, 900}, 24, 32, 64), 100000u) << "the gear popup's fill";
    EXPECT_LT(CardsCount(rgba, width, height, CardsRect{300, 420, 600, 900}, 255, 255, 255), 100u) << "the gear popup's fill is not white";
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{21, 300, 27, 900}, 70, 80, 110), 2000u) << "the gear popup's frame";
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{556, 76, 604, 124}, 240, 170, 40), 600u) << "the gear popup's close button";
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{330, 205, 430, 245}, 255, 255, 255), 60u) << "the gear item's name";
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{330, 245, 440, 275}, 220, 220, 235), 40u) << "the gear item's type name";
    EXPECT_GT(CardsCount(rgba, width, height, CardsRect{345, 282, 420, 318}, 255, 214, 0), 100u) << "the gear item's stars";
    EXPECT_LT(CardsCount(rgba, width, height, CardsRect{420, 282, 480, 318}, 255, 214, 0), 10u) << "no third star";

    // Collectables: slots 0, 2, 4 and 6 are owned and drawn in colour; the
    // others go through the grey shader.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/collectables.png", rgba, width, height));
    for (int i = 0; i < 8; ++i)
    {
        const int x = 320 - 225 + 150 * (i % 4), y = 480 - 200 + 250 * (i / 4);
        const size_t coloured = CardsColoured(rgba, width, height, CardsRect{x - 55, y - 75, x + 55, y + 75});
        if (i % 2 == 0)
            EXPECT_GT(coloured, 500u) << "owned collectable " << i;
        else
            EXPECT_EQ(0u, coloured) << "greyed collectable " << i;
    }
}
