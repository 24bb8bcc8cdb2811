// The region and spot screens in the running player, on the content kit's
// screens against the game-server peer's spots and regions: a scripted
// input file taps the current region's node on the map, a reached site, the
// opponent's fight (a region battle the peer wins for the player), a spot
// entry's detail, the shop link and a buy; the probe logs what each screen
// showed. Screenshots with pixel probes of the pips and the lock markers,
// and the peer's records.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The probe whose console lines the run is read by.
const char* const kRegionsProbe = "RegionsProbe";
// How far each channel of a pixel may lie from the colour it is counted as.
const int kRegionsTolerance = 30;

// The share of the rectangle's middle half (top-left origin) near the colour.
double RegionsShare(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const ScreenRect& r, int red, int green, int blue)
{
    return ShareNear(rgba, width, height, MiddleHalf(r), red, green, blue, kRegionsTolerance);
}

size_t RegionsCount(const PluginsTestPeer& peer, const std::string& name)
{
    size_t n = 0;
    for (const PlatformJson& record : peer.Requests())
        n += record.TextOf("name") == name;
    return n;
}
} // namespace

TEST(PlayerRegions, TheMapDetailOpponentAndSpotScreensWalkByScriptedTapsAgainstThePeer)
{
    PluginsTestPeer peer("game_server", R"({"answers": {
        "AccountLogin": {"data": {"id": "1001"}},
        "Player": {"data": {"id": "1001", "name": "Ann", "level": 20, "gold": 100, "gain1": 0, "gain2": 0, "gain3": 0, "reset_mark": 0, "kind": 1}}},
      "regions": {"gold": 100, "level": 15, "attempts_used": 3, "win_levels": 10}})");
    ASSERT_TRUE(peer.started) << peer.log;
    // The taps: the map's second node, site 3 of the detail, the fight
    // button, the first spot's detail button, the shop link, the first buy.
    const int taps[] = {80, 140, 210, 400, 490, 550};
    const int points[][2] = {{180, 600}, {296, 380}, {120, 810}, {540, 195}, {120, 900}, {540, 180}};
    std::string input, tapList, pointList;
    for (int i = 0; i < 6; ++i)
    {
        const std::string at = " " + std::to_string(points[i][0]) + " " + std::to_string(points[i][1]) + "\n";
        input += std::to_string(taps[i]) + " touch 1 began" + at + std::to_string(taps[i] + 2) + " touch 1 ended" + at;
        tapList += (i ? "," : "") + std::to_string(taps[i]);
        pointList += (i ? ";" : "") + std::to_string(points[i][0]) + " " + std::to_string(points[i][1]);
    }
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(SHELL_REGIONS_PROBE_DLL,
                                                      "prefab RegionsProbe 1100\n  node \"Regions Probe\"\n    script RegionsProbe RegionsProbe.dll\n      taps = \"" +
                                                          tapList + "\"\n      points = \"" + pointList + "\"\nend\n",
                                                      "korva-regions-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    WriteTextFile(bundle + "/taps.txt", input);
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + peer.state +
                               "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames 860 -input " + bundle + "/taps.txt", &output))
        << output;
    ASSERT_NE(std::string::npos, output.find("RegionsProbe done")) << output;
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(0u, ProbeLine(output, kRegionsProbe, "ready for tap " + std::to_string(i)).find("ready for tap " + std::to_string(i) + " True")) << output;
        EXPECT_EQ(std::string::npos, ProbeLine(output, kRegionsProbe, "tap " + std::to_string(i) + " hits").find("nothing")) << output;
    }

    // The map at level 15 with three attempts used: region 2 is current and
    // the only one without a lock marker; regions 3 to 6 are locked; two of
    // the five pips show.
    for (const std::string line : {
             "player gold 100",
             "map level 15 current 1 id 102 markers 101111 overlays 001111 states 101111",
             "map pips value 2 shown 00011 cooldown 0 skip 0 new 1 holder [Ruler] none 0",
             // Other players' names (holders, the opponent) are never read
             // as markup.
             "map holder markup False",
             "opponent name markup False",
             "spot holder markup False",
             "spot detail holder markup False",
             "node 1 state region.unlocked [Open] node 3 state region.locked [20]",
             "locked node opens RegionsNoticeWindow region.node.locked",
             "skip without cooldown opens none",
             // The detail of region 2: its layout, sites 4 and 5 above the level.
             "detail mode 1 region [Region 2] level [15] locked 00011 site1 -360,125 site5 200,-90 pips 2",
             "locked site opens RegionsNoticeWindow region.site.locked",
             // The opponent: seven cells at 132 i - 315 in rows of five.
             "opponent [Rival 1] [Lv.17] status [Ready] free 1 cells 001@-315,-38 002@-183,-38 003@-51,-38 004@81,-38 005@213,-38 "
             "006@-315,-165 007@-183,-165",
             "challenged region [Region 2] mode 1",
             // The paid action: free first; then the confirmation with the
             // cost, and the balance the server answered.
             "free action status [Weakened 1] cost 10 free 0 gold 100 -> 100",
             "paid action asks RegionsConfirmDialog region.action.ask [10]",
             "paid action status [Weakened 2] cost 20 gold 90",
             // The region battle: won, the opponent left, the level 25 moves
             // the detail on by one region with the message.
             "battle mode 10",
             "battle result 1 popup True",
             "after battle top region_detail opponent gone True level 25 region [Region 3] current 2 RegionsNoticeWindow region.advanced pips 1",
             "late map closed True",
             "late map still closed True",
             "five regions send the map back True top Title",
             // The spots: entries, the detail, the quiet rebuild, the action,
             // the shop and the buy; an empty list opens the other screen.
             "spots 3 headers [Gems 90] [Held 0] rows in the scroll area True",
             "spot 000 [Spot 1] [Holder 1] [3/5] remark [-] status spot.status.open countdown 1 marker 0",
             "spot 001 [Spot 2] [Holder 2] [2/5] remark [calm] status spot.status.held countdown 0 marker 1",
             "spot detail [Spot 1] [3/5] bar 0.60 status spot.status.open holder [Holder 1] [900] rewards 110 [Ember] list shown False selected 1 outcome 1",
             "speed-up without cooldown opens none",
             "back list shown True rebuilt True entries 3 children 3",
             "action marker 0 header [90] -> [100]",
             "shop goods 2 [Seal] price 30 buy 1",
             "bought buy 0 header [70] local gold 90 -> 90",
             "speed-up at 61 s asks RegionsConfirmDialog spot.speedup.ask [2]",
             "outcome at the threshold 2",
             "challenge at the threshold opens RegionsNoticeWindow spot.cooldown.wait",
             "outcome without progress 0",
             "seven holders rows 00000",
             "holders rows 11000 caption spot.holder.caption first spot.holder.row [Holder 1,900]",
             "preview first 110 [Ember] [Tide] stars True second 11100",
             "preview of 4 and 6 ids first 0 second 0",
             "preview of an unknown id first 01 second 11111",
             "record 000 kind card_rewards icon 1 badge 1 currency 0 frame record_frame_read caption spot.record.card [2,Ember] info 101",
             "record 001 kind gems_b icon 0 badge 0 currency 1 frame record_frame caption spot.record.gems_b [7] info 102",
             "record 002 kind card_pieces icon 1 badge 0 currency 0 frame record_frame caption spot.record.piece [Tide] info none",
             "record tap 000 opens 101 marker 1",
             "record tap 001 opens 102 marker 0",
             "empty list gone True top home",
         })
        EXPECT_NE(std::string::npos, output.find("RegionsProbe " + line + "\n"))
            << line << "\n  nearest: " << ProbeLine(output, kRegionsProbe, line.substr(0, line.find(' ', 6)));
    // The late status answer of the closed map was dropped with its line.
    EXPECT_NE(std::string::npos, output.find("Regions: an answer for a closed screen is dropped: RegionMap")) << output;
    EXPECT_NE(std::string::npos, output.find("Regions: a list of the wrong size is not shown: regions 1")) << output;

    // The peer's records: the battle named the opponent, the spot detail
    // the spot, the buy the goods; gates re-checked there (one challenge).
    EXPECT_EQ(1u, RegionsCount(peer, "RegionChallenge"));
    EXPECT_EQ(2u, RegionsCount(peer, "RegionPaidAction"));
    EXPECT_EQ(1u, RegionsCount(peer, "SpotShopBuy"));
    EXPECT_EQ(1u, RegionsCount(peer, "SpotAction"));
    for (const PlatformJson& record : peer.Requests())
    {
        if (record.TextOf("name") == "FightMode10")
            EXPECT_EQ("rival-1", RecordedField(record, "id"));
        if (record.TextOf("name") == "SpotDetail")
            EXPECT_EQ("1", RecordedField(record, "spot_id"));
        if (record.TextOf("name") == "SpotShopBuy")
            EXPECT_EQ("301", RecordedField(record, "goods_id"));
    }
    EXPECT_EQ(1u, RegionsCount(peer, "FightMode10"));
    const std::string kept = ReadText(peer.state + "/regions.json");
    EXPECT_NE(std::string::npos, kept.find("\"gold\": 70")) << kept;
    EXPECT_NE(std::string::npos, kept.find("\"level\": 25")) << kept;
    EXPECT_NE(std::string::npos, kept.find("\"bought\": [301]")) << kept;

    // The pixels: the last two pips drawn, the first three not; region 1's
    // lock marker drawn, the current region's not.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/map.png", rgba, width, height));
    for (int i = 1; i <= 5; ++i)
    {
        const double share = RegionsShare(rgba, width, height, ProbeRect(output, kRegionsProbe, "pip" + std::to_string(i)), 60, 220, 120);
        if (i >= 4)
            EXPECT_GT(share, 0.8) << "pip " << i << " " << ProbeLine(output, kRegionsProbe, "rect pip" + std::to_string(i));
        else
            EXPECT_LT(share, 0.05) << "pip " << i;
    }
    EXPECT_GT(RegionsShare(rgba, width, height, ProbeRect(output, kRegionsProbe, "lock1"), 230, 40, 200), 0.8) << ProbeLine(output, kRegionsProbe, "rect lock1");
    EXPECT_LT(RegionsShare(rgba, width, height, ProbeRect(output, kRegionsProbe, "lock2"), 230, 40, 200), 0.05) << ProbeLine(output, kRegionsProbe, "rect lock2");
}
