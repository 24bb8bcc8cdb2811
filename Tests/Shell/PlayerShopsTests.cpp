// The shop screens in the running player, on the content kit with the
// game-server peer: the kit's goods shop (its tab buttons, tabs by keyword,
// the special group's 30 variant items, the selection, the sale badges, the
// card form and the card purchase whose codes are never logged), the kit's
// top-up screen with its level bar, the kit's points card shop, the card
// shop's purchases at the price due now with the balances the server
// answers, the kit's reward notice, result dialog (the result order) and
// high-star notice, the small list components on the kit's card shop rows,
// the kit's action menu from the kit's player list and the purchase
// receiver, which shows what the server credited once per
// transaction; and the purchase road's crash tests (the player killed at
// each step, or the game server refusing once), each purchase credited
// exactly once and shown; and two walks by taps from home on the playable
// world: the top-up's card form with a card credited once, and the area's
// screens, each shot with its title and the world's content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
std::string ShopsLine(const std::string& output, const std::string& start)
{
    return ProbeLine(output, "ShopsProbe", start);
}

// How often `part` stands anywhere in a player's output.
size_t ShopsOccurrences(const std::string& output, const std::string& part)
{
    size_t n = 0;
    for (size_t at = output.find(part); at != std::string::npos; at = output.find(part, at + 1))
        ++n;
    return n;
}

size_t ShopsRequests(const PluginsTestPeer& peer, const std::string& name)
{
    size_t n = 0;
    for (const PlatformJson& record : peer.Requests())
        n += record.TextOf("name") == name;
    return n;
}

const char* const kShopsScenario = R"({"answers": {
    "AccountLogin": {"data": {"id": "1001"}},
    "Player": {"data": {"id": "1001", "name": "Ann", "level": 12, "gain1": 0, "gain2": 0, "gain3": 0, "reset_mark": 0, "kind": 1, "hint": 1}},
    "GoodsShop": {"data": {"featured_1234": "3", "goodlist": [
        {"groupid": "ch12", "title1": "Ten", "cost": "6", "productid": "gem.10", "entry_texts": "e10", "cnt": "1"},
        {"groupid": "ch12", "title1": "Month", "cost": "30", "productid": "month", "entry_texts": "em", "cnt": "7"},
        {"groupid": "ch12", "title1": "Sixty", "cost": "30", "productid": "gem.60", "entry_texts": "e60", "cnt": "0"},
        {"groupid": "ch12", "title1": "Ten again", "cost": "6", "productid": "gem.10", "entry_texts": "e10b", "cnt": "2"}]},
                  "extra": {"banner": "sale.png"}},
    "CardShop18": {"data": {"my_amount": "500", "offers": [{"card": "12", "price": "120"}, {"card": "112", "price": "90"}]}},
    "CardShopBuy18": {"data": {"my_amount": "380"}},
    "RecordDetail": {"code": 1, "data": {}},
    "ActionRequestPath": {"data": {}},
    "TopUpLevels": {"data": {"topup_amount": "320", "topup_threshold": [0, 100, 200, 300, 500, 800, 1200, 1600, 2000, 3000, 5000],
                             "level_no": "3", "tier_table": {"a": {"x": "1"}, "b": {}}}}},
  "shop": {"balances": {"coins": 125, "gems": 40, "third": 0},
           "featured": [{"shop_entry": "e1", "entry_name": "Starter", "amount_text": "x3", "coins": "100", "price_step": "10", "bought": "2",
                         "picture": "starter.png"}],
           "normal": [{"shop_entry": "e2", "entry_name": "Gem pack", "amount_text": "x1", "gold": "40"},
                      {"shop_entry": "e2", "entry_name": "Gem pack again", "amount_text": "x9", "gold": "1"}],
           "rewards": {"e1": "12_112_30", "e2": "30"},
           "purchases": [{"transaction": "t-1", "product": "gem.10", "gems": 100}],
           "cards": {"accept": [["918273", "645321"]]}}})";
// White pixels in a box around a point (top-left origin).
int ShopsLitPixels(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, int cx, int cy, int half)
{
    int lit = 0;
    for (int y = std::max(0, cy - half); y < std::min<int>(height, cy + half); ++y)
        for (int x = std::max(0, cx - 3 * half); x < std::min<int>(width, cx + 3 * half); ++x)
        {
            const uint8_t* p = PixelAt(rgba, width, height, x, height - 1 - y);
            lit += (p[0] > 200 && p[1] > 200 && p[2] > 200) ? 1 : 0;
        }
    return lit;
}
// The dark brown pixels (the kit's text colour on light panels, and its
// blends with the panel) in the same box: none where a panel covers a text.
int ShopsDarkTextPixels(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, int cx, int cy, int half)
{
    int dark = 0;
    for (int y = std::max(0, cy - half); y < std::min<int>(height, cy + half); ++y)
        for (int x = std::max(0, cx - 3 * half); x < std::min<int>(width, cx + 3 * half); ++x)
        {
            const uint8_t* p = PixelAt(rgba, width, height, x, height - 1 - y);
            dark += (p[0] < 100 && p[1] < 70 && p[2] < 40) ? 1 : 0;
        }
    return dark;
}
// The pixels of a band around a label's centre (half its height and three
// times that to each side) that stand out from the band's commonest colour:
// a drawn text has some, a plain fill none.
int ShopsTextPixels(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, int cx, int cy, int half)
{
    ScreenRect band = Box(cx - 3 * half, cy - half, cx + 3 * half, cy + half);
    return StandingPixels(rgba, width, height, band);
}
} // namespace

TEST(PlayerShops, TheShopScreensListChooseAndBuyWithTheServersBalances)
{
    PluginsTestPeer peer("game_server", kShopsScenario);
    ASSERT_TRUE(peer.started) << peer.log;
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_SHOPS_PROBE_DLL, "prefab ShopsProbe 1100\n  node \"Shops Probe\"\n    script ShopsProbe ShopsProbe.dll\nend\n", "korva-shops-",
        &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + peer.state +
                               "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames 40000", &output))
        << output;
    ASSERT_NE(std::string::npos, output.find("ShopsProbe done")) << output;
    EXPECT_EQ("balances 125 40 0", ShopsLine(output, "balances")) << output;
    // The kit's goods shop's first tab (its object "Gems") before the shop
    // sets its tabs up.
    EXPECT_EQ("tab names 2Gems 02Gems", ShopsLine(output, "tab names")) << output;
    // The banner's download fails (no such picture): logged, the sale layout stays.
    EXPECT_EQ("shop open sale True tabs shown False False", ShopsLine(output, "shop open")) << output;
    EXPECT_NE(std::string::npos, output.find("GoodsShopScreen: the banner download failed")) << output;
    // A shown tab is named by its position and group text, and its set-up
    // puts the position in front once more.
    EXPECT_EQ("tabs 00App Store gems 0 11cardpvCard 1 current 0 special sp", ShopsLine(output, "tabs ")) << output;
    // The set-up names the special group's tab (the second shown, for the
    // world's ten-character special group) by the special tab name, so it
    // shows the special look under the special locale, selected and not,
    // beside the first tab's own look; under the default locale both show
    // the common look. Every picture is one the kit's atlas holds.
    EXPECT_EQ("tab looks 11cardpvCard shop_tab_normal1,tab_sp_s,shop_tab_select1,tab_sp_n,"
              "shop_tab_normal1,shop_tab_select1,shop_tab_select1,shop_tab_normal1",
              ShopsLine(output, "tab looks")) << output;
    // With the special group listed first its tab is named for the first
    // position and keeps the special look; the other group's tab does not
    // take it at the second position.
    EXPECT_EQ("special group first: 11App Store gems=shop_tab_normal1,00cardpvCard=tab_sp_s,11App Store gems=shop_tab_select1,00cardpvCard=tab_sp_n",
              ShopsLine(output, "special group first")) << output;
    EXPECT_EQ("special grid 30 first 0_goods last 29_goods", ShopsLine(output, "special grid")) << output;
    // Item 17 is the second goods in the third variant; the highlight
    // marks it and keeps its position for the payment.
    EXPECT_EQ("picked 17 goods card.b entry vr_thr payment 17 topup 17 frame s1 other False variant icon card_varnt_2 shown True "
              "name Variant 3 price shown False",
              ShopsLine(output, "picked")) << output;
    EXPECT_EQ("special buy form True pending False", ShopsLine(output, "special buy")) << output;
    EXPECT_EQ("plain grid 3 badges $2.5,$5,$10 captions Gems Gems 0|Gems Gems 1|Gems Gems 2", ShopsLine(output, "plain grid")) << output;
    EXPECT_EQ("nothing picked True", ShopsLine(output, "nothing picked")) << output;
    EXPECT_EQ("buy without a pick popups +1", ShopsLine(output, "buy without")) << output;
    EXPECT_NE(std::string::npos, output.find("ShopNotice: shop.choose.first")) << output;
    EXPECT_EQ("form defaults Enter an amount | Card number | Card password", ShopsLine(output, "form defaults")) << output;
    EXPECT_EQ("card purchase answered notice pay.ok!", ShopsLine(output, "card purchase answered")) << output;
    EXPECT_EQ("card form without a pick refused notice True", ShopsLine(output, "card form without a pick")) << output;
    // The card purchase went once, with both codes, which no log line holds.
    EXPECT_EQ(1u, ShopsRequests(peer, "CardPurchasePath")) << ReadText(peer.state + "/requests.jsonl");
    EXPECT_EQ(std::string::npos, output.find("918273")) << output;
    EXPECT_EQ(std::string::npos, output.find("645321")) << output;
    EXPECT_NE(std::string::npos, output.find("ShopNotice: pay.ok!")) << output;
    // A text without the result member is not reported; one with it is,
    // once, with its identifier.
    EXPECT_EQ("platform result reported pending False", ShopsLine(output, "platform result")) << output;
    EXPECT_NE(std::string::npos, output.find("PaymentPanel: the platform result is no JSON")) << output;
    const std::vector<PlatformJson> reports = peer.Requests();
    size_t reported = 0;
    for (const PlatformJson& r : reports)
        if (r.TextOf("name") == "PaymentReport")
        {
            ++reported;
            bool carried = false;
            for (const PlatformJson& field : r.Find("form")->items)
                carried |= field.items.size() == 2 && field.items[0].text == "orderid" && field.items[1].text == "o-9";
            EXPECT_TRUE(carried) << r.Find("form")->Write();
        }
    EXPECT_EQ(1u, reported) << ReadText(peer.state + "/requests.jsonl");
    // The kit's top-up screen: the level bar filled to 0.64 (lit before that
    // point, the dim track after it), the progress text on screen.
    EXPECT_EQ("level 3 of 11 bar 0.64 progress 320/500 missing Still missing 180 icons vip_level3 vip_level4 coins 125 table 2 form False",
              ShopsLine(output, "level ")) << output;
    int fromX = 0, toX = 0, barY = 0, x = 0, y = 0;
    ASSERT_EQ(2, std::sscanf(ShopsLine(output, "top-up bar from").c_str(), "top-up bar from %d %d", &fromX, &barY)) << output;
    ASSERT_EQ(1, std::sscanf(ShopsLine(output, "top-up bar to").c_str(), "top-up bar to %d", &toX)) << output;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // No notice is left over the top-up screen when it is shot.
    EXPECT_EQ("top-up shot popups 0", ShopsLine(output, "top-up shot popups")) << output;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/topup.png", rgba, width, height)) << output;
    const int filled = ShopsLitPixels(rgba, width, height, fromX + (toX - fromX) * 3 / 10, barY, 4);
    const int empty = ShopsLitPixels(rgba, width, height, fromX + (toX - fromX) * 85 / 100, barY, 4);
    EXPECT_GT(filled, 40) << fromX << " " << toX << " " << barY;
    EXPECT_LT(empty, 5) << fromX << " " << toX << " " << barY;
    ASSERT_EQ(2, std::sscanf(ShopsLine(output, "top-up progress at").c_str(), "top-up progress at %d %d", &x, &y)) << output;
    EXPECT_GT(ShopsLitPixels(rgba, width, height, x, y, 12), 20) << x << " " << y;
    // The two level pictures are the kit's level tiles, their numbers drawn
    // in the dark ink (a name the atlas lacks left the prefab's red badge).
    for (const char* icon : {"top-up level icon at", "top-up next icon at"})
    {
        ASSERT_EQ(2, std::sscanf(ShopsLine(output, icon).c_str(), (std::string(icon) + " %d %d").c_str(), &x, &y)) << output;
        EXPECT_GT(ShopsDarkTextPixels(rgba, width, height, x, y, 8), 8) << icon << " " << x << " " << y;
    }
    // The top-up list's sale layout moves it 0.4 down in world units.
    // A goods id given twice keeps the later record, with a log line.
    EXPECT_EQ("top-up list catalogue 4 by id 3 grid 0_goods,2_goods,3_goods featured True month count 3 badge True moved -0.4 grid y 150 marker lst",
              ShopsLine(output, "top-up list")) << output;
    EXPECT_NE(std::string::npos, output.find("goods id given twice: gem.10")) << output;
    // Nothing is bought without a selection or with a cancelled question.
    // Each entry's caption carries its own price in the confirmation's text.
    EXPECT_EQ("points list 2 balance 500 names Twelve,Wave Sage highlights pt_normal,pt_selected selected 1 asked without a pick +0 "
              "captions Buy for 120 points?|Buy for 90 points?",
              ShopsLine(output, "points list"))
        << output;
    EXPECT_EQ("points question point.buy.confirm", ShopsLine(output, "points question")) << output;
    ASSERT_EQ(2, std::sscanf(ShopsLine(output, "points balance at").c_str(), "points balance at %d %d", &x, &y)) << output;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/points.png", rgba, width, height)) << output;
    EXPECT_GT(ShopsLitPixels(rgba, width, height, x, y, 14), 20) << x << " " << y;
    EXPECT_EQ("points bought balance 380", ShopsLine(output, "points bought")) << output;
    EXPECT_EQ(1u, ShopsRequests(peer, "CardShopBuy18"));
    // The card shop: one featured entry moves the grid to 140 - 160.
    // An entry listed twice is skipped with a log line; the rest is read.
    EXPECT_NE(std::string::npos, output.find("CardShopScreen: the entry e2 is listed twice")) << output;
    EXPECT_EQ("card shop views 2 grid y -20 e1 price 120 icon icon_coin e2 icon icon_gem coins 125", ShopsLine(output, "card shop views"))
        << output;
    // The balances after a purchase are the server's; the entry it asked
    // about is the one marked bought.
    EXPECT_EQ("bought e1 coins 5 bought 3 price 130 reward 12_112_30 pending e1", ShopsLine(output, "bought e1")) << output;
    EXPECT_EQ("short coins popups +1", ShopsLine(output, "short coins")) << output;
    EXPECT_EQ("gems question True key shop.gems.confirm gems 40", ShopsLine(output, "gems question")) << output;
    EXPECT_EQ("bought e2 gems 0 label 0", ShopsLine(output, "bought e2")) << output;
    // The recharge prompt in front of the rows below it: its buttons'
    // captions dark on the buttons, its panel where a row's border is.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/recharge.png", rgba, width, height)) << output;
    for (const char* what : {"recharge ok at", "recharge cancel at"})
    {
        ASSERT_EQ(2, std::sscanf(ShopsLine(output, what).c_str(), (std::string(what) + " %d %d").c_str(), &x, &y)) << output;
        EXPECT_GT(ShopsDarkTextPixels(rgba, width, height, x, y, 12), 20) << what << " " << x << " " << y;
    }
    ASSERT_EQ(2, std::sscanf(ShopsLine(output, "recharge covered row at").c_str(), "recharge covered row at %d %d", &x, &y)) << output;
    // The row's frame (90 high) has a dark border 4 pixels in from its lower
    // edge: there the prompt's light panel shows, not the border.
    EXPECT_GT(ShopsLitPixels(rgba, width, height, x, y + 41, 2), 30) << "a row draws over the prompt at " << x << " " << y + 41;
    EXPECT_EQ(2u, ShopsRequests(peer, "CardShopBuy")) << ReadText(peer.state + "/requests.jsonl");
    // The kit's reward notice, then its result dialog with the best cards
    // first and one notice for the five-star card, each on screen.
    EXPECT_EQ("reward notice cardshop.got icons 3 depth -1300", ShopsLine(output, "reward notice")) << output;
    // Its second line is the notice's own text, not the missing-text title.
    EXPECT_EQ("reward second cardshop.got.where [They are in your collection now.]", ShopsLine(output, "reward second")) << output;
    ASSERT_EQ(2, std::sscanf(ShopsLine(output, "reward line at").c_str(), "reward line at %d %d", &x, &y)) << output;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/reward.png", rgba, width, height)) << output;
    // Dark text on the notice's light panel, which covers the entry row
    // below it, texts and all.
    EXPECT_GT(ShopsDarkTextPixels(rgba, width, height, x, y, 12), 20) << x << " " << y;
    ASSERT_EQ(2, std::sscanf(ShopsLine(output, "reward covered row at").c_str(), "reward covered row at %d %d", &x, &y)) << output;
    EXPECT_EQ(0, ShopsDarkTextPixels(rgba, width, height, x, y, 12)) << "the row draws over the notice at " << x << " " << y;
    EXPECT_EQ("result order 112:Wave Sage,30:Thirty,12:Twelve", ShopsLine(output, "result order")) << output;
    EXPECT_EQ("high star 112 Wave Sage notices 1 result coins 5", ShopsLine(output, "high star 1")) << output;
    // The notice's picture is the card's icon of the kit (its type's blue
    // artwork), not the loader's grey stand-in.
    EXPECT_EQ("high star picture 32x32", ShopsLine(output, "high star picture")) << output;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/result.png", rgba, width, height)) << output;
    EXPECT_GT(ShareNear(rgba, width, height, Inset(ProbeRect(output, "ShopsProbe", "high star picture"), 4, 4), 60, 160, 230, 40), 0.5)
        << ShopsLine(output, "rect high star picture");
    // The notice's card name dark on its light panel; the dialog's balance
    // behind the notice's shade.
    ASSERT_EQ(2, std::sscanf(ShopsLine(output, "high star name at").c_str(), "high star name at %d %d", &x, &y)) << output;
    EXPECT_GT(ShopsDarkTextPixels(rgba, width, height, x, y, 12), 20) << x << " " << y;
    ASSERT_EQ(2, std::sscanf(ShopsLine(output, "result coins at").c_str(), "result coins at %d %d", &x, &y)) << output;
    EXPECT_GT(ShopsTextPixels(rgba, width, height, x, y, 12), 20) << x << " " << y;
    EXPECT_EQ("buy again popups +1 coins 5", ShopsLine(output, "buy again")) << output;
    // The small list components on the kit's card shop rows: a row's frame
    // (520 x 120) gives the row's touch area 520 x 150, centred at 260; the
    // three rows deselected, the goods item beside them passed over.
    EXPECT_EQ("fit row (520.0, 120.0, 1.0) (520.0, 150.0, 1.0) 260 twice (520.0, 150.0, 1.0) 260", ShopsLine(output, "fit ")) << output;
    EXPECT_EQ("deselected 3 views True children 4 featured 0", ShopsLine(output, "deselected")) << output;
    // The kit's player list makes one row of the kit's row prefab from its
    // answer's second record (the first is the player's own).
    EXPECT_EQ("player list rows 1 row 000000 Bo", ShopsLine(output, "player list rows")) << output;
    // The action menu from a player list row: the request went once with the
    // row's player id, its notice showed; the details choice showed the card.
    // The request choice opened the records' request dialog, which asked
    // for the row's player record and closed with the answer.
    EXPECT_EQ("action menu 2 popups 1 menu open False 3 card Bo menu open False "
              "4 dialog record_id=p9,record_number=0,record_type=detail closed True menu open False",
              ShopsLine(output, "action menu")) << output;
    EXPECT_EQ(1u, ShopsRequests(peer, "RecordDetail")) << ReadText(peer.state + "/requests.jsonl");
    EXPECT_NE(std::string::npos, output.find("ShopNotice: request.sent")) << output;
    size_t actions = 0;
    for (const PlatformJson& r : peer.Requests())
        if (r.TextOf("name") == "ActionRequestPath")
        {
            ++actions;
            bool carried = false;
            for (const PlatformJson& field : r.Find("form")->items)
                carried |= field.items.size() == 2 && field.items[0].text == "id" && field.items[1].text == "p9";
            EXPECT_TRUE(carried) << r.Find("form")->Write();
        }
    // Once per choice 2: the one above and the one whose list was left
    // before the answer.
    EXPECT_EQ(2u, actions) << ReadText(peer.state + "/requests.jsonl");
    EXPECT_EQ("card group after refusal none after success g7", ShopsLine(output, "card group")) << output;
    EXPECT_EQ(1u, ShopsRequests(peer, "CardGroups")) << ReadText(peer.state + "/requests.jsonl");
    // Credited once for the transaction, though confirmed twice.
    EXPECT_EQ("receiver True", ShopsLine(output, "receiver")) << output;
    EXPECT_EQ("credited gems 0 100 100 credited 2 refusals 0", ShopsLine(output, "credited gems")) << output;
    // Answers that come after their screen was left leave the wait of the
    // screen below up and throw nothing; a purchase's balances still reach
    // the player record.
    for (const char* late : {"points list", "points bought", "card shop list", "card shop bought", "top-up level", "top-up card", "goods shop",
                             "goods groups", "result dialog"})
        EXPECT_EQ(std::string("late ") + late + " waiting True threw False top True", ShopsLine(output, std::string("late ") + late + " waiting"))
            << output;
    EXPECT_EQ("action menu left list notice True waiting True", ShopsLine(output, "action menu left list")) << output;
    // Broken answers: each screen takes its wait down and throws nothing;
    // balances that are no numbers keep the shown ones.
    for (const char* broken : {"points list", "card shop list", "card shop bought", "top-up level", "top-up level ten", "goods no groups"})
        EXPECT_EQ(std::string("broken ") + broken + " waiting False threw False", ShopsLine(output, std::string("broken ") + broken + " waiting"))
            << output;
    // The goods shop's own answer leaves the wait to the platform's groups.
    EXPECT_EQ("broken goods shop waiting True threw False", ShopsLine(output, "broken goods shop waiting")) << output;
    // A reward text with ids that are no card numbers: the notice shows the others.
    EXPECT_EQ("broken card shop bought notice icons 2", ShopsLine(output, "broken card shop bought notice")) << output;
    EXPECT_EQ("broken balances threw False kept True", ShopsLine(output, "broken balances")) << output;
    EXPECT_EQ("late card shop bought coins 77", ShopsLine(output, "late card shop bought coins")) << output;
    EXPECT_EQ("late result dialog coins 66", ShopsLine(output, "late result dialog coins")) << output;
    EXPECT_EQ(2u, ShopsRequests(peer, "ConfirmedPath"));
    EXPECT_NE(std::string::npos, ReadText(peer.state + "/shop_state.json").find("\"credits\": 1")) << ReadText(peer.state + "/shop_state.json");
}

// The purchase road's peers and bundle: the payment peer (the library's
// scenario with the receipt answers given), the game-server peer crediting
// the platform's confirmed purchases, the kit with the probe's suite, one
// deployment naming both peers, the runtime's trust store and the store's
// script, and the scripted input that taps the first goods item and then
// the buy button.
struct ShopsPurchaseRig
{
    std::unique_ptr<PluginsTestPeer> payment, game;
    std::string probe, bundle, environment, noPlatform, taps, problem;

    // `confirmedAnswers`: the game server's scripted answers to the purchase
    // confirmations (a JSON list; empty: the shops' own answers); `suite`:
    // the probe's suite; `shopEntries`: more members of the shop scenario;
    // `worldMembers`: more members of the game server's scenario (its other
    // worlds, as "name": {...} pairs).
    ShopsPurchaseRig(const std::string& receiptAnswers, const std::string& storeScript,
                     const std::string& moreTaps = "", const std::string& confirmedAnswers = "",
                     const std::string& suite = "buy1", const std::string& shopEntries = "",
                     const std::string& worldMembers = "")
    {
        std::string payments = ReadText(std::string(KORVA_SOURCE_DIR) + "/Tests/Peers/scenarios/dralm_library.json");
        const size_t answers = payments.find("\"answers\": {");
        if (answers == std::string::npos)
        {
            problem = "the library's scenario has no answers";
            return;
        }
        payments.insert(answers + 12, "\n  \"inAppPurchaseJson\": " + receiptAnswers + ",");
        payment.reset(new PluginsTestPeer("payment", payments));
        if (!payment->started)
        {
            problem = payment->log;
            return;
        }
        const std::string confirmed = confirmedAnswers.empty() ? "" : "\"ConfirmedPath\": " + confirmedAnswers + ",";
        game.reset(new PluginsTestPeer("game_server", std::string(R"({"answers": {)") + confirmed + R"(
            "AccountLogin": {"data": {"id": "1001"}},
            "Player": {"data": {"id": "1001", "name": "Ann", "level": 12, "gain1": 0, "gain2": 0, "gain3": 0, "reset_mark": 0, "kind": 1,
                                "hint": 1, "p03": "ann-77", )" + FinishedGuidesMember() + R"(}}},
          "shop": {"balances": {"coins": 125, "gems": 40, "third": 0}, "gems_per_product": {"gem.10": 10}, )" + shopEntries + R"("payment_state": ")" +
                                                          payment->state + "\"}" + (worldMembers.empty() ? "" : ", " + worldMembers) + "}"));
        if (!game->started)
        {
            problem = game->log;
            return;
        }
        probe = "prefab ShopsProbe 1100\n  node \"Shops Probe\"\n    script ShopsProbe ShopsProbe.dll\n      suite = \"" + suite + "\"\nend\n";
        bundle = MakeKitBundleWithProbe(SHELL_SHOPS_PROBE_DLL, probe, "korva-shops-buy-", &problem);
        if (bundle.empty())
            return;
        // The platform library's TLS matches host names only: the payment
        // peer is "localhost", trusted through a runtime store in a home of
        // the run's own.
        const std::string deployment = bundle + "/deployment.json";
        PlatformJson joined;
        if (!JoinDeployments(game->state + "/deployment.json", payment->state + "/deployment.json", &joined))
        {
            problem = "the deployments could not be joined";
            return;
        }
        std::string both = joined.Write();
        ReplaceAll(both, "\"https://127.0.0.1:", "\"https://localhost:");
        WriteTextFile(deployment, both);
        // The same with the native payment service's platform pairs on a
        // port nobody listens on: a run whose receipt cannot reach the
        // platform.
        const std::string unreachable = bundle + "/deployment-no-platform.json";
        PlatformJson unreached;
        if (!PlatformJson::Parse(both, &unreached))
        {
            problem = "the deployment without the platform could not be written";
            return;
        }
        for (const char* pair : {"payment_test_address", "payment_release_address", "payment_other_address"})
            unreached.Set(pair, PlatformJson::String("https://localhost:1"));
        WriteTextFile(unreachable, unreached.Write());
        const std::string monoHome = bundle + "/mono-home";
        if (std::system(("HOME=" + monoHome + " XDG_CONFIG_HOME=" + monoHome + "/.config cert-sync --quiet --user " + KORVA_PEERS_TLS_DIR +
                         "/ca.pem > /dev/null 2>&1")
                            .c_str()) != 0)
        {
            problem = "cert-sync failed";
            return;
        }
        WriteTextFile(bundle + "/store.txt", storeScript);
        environment = "KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + deployment +
                      " KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem HOME=" + monoHome + " XDG_CONFIG_HOME=" + monoHome +
                      "/.config KORVA_STORE_SCRIPT=" + bundle + "/store.txt KORVA_STORE_KEY_FILE=" + payment->state + "/store.private.pem";
        noPlatform = environment;
        ReplaceAll(noPlatform, "KORVA_DEPLOYMENT_FILE=" + deployment, "KORVA_DEPLOYMENT_FILE=" + unreachable);
        taps = bundle + "/taps.txt";
        // The shop is up within a few hundred frames (the probe's waits for
        // answers hold the frames back); the run checks it was before the
        // first tap. The first goods and Buy each come once the probe is
        // ready for them, at their frames at the latest.
        WriteTextFile(taps, suite == "buy1" ? "1000 when ShopsProbe tap 0 ready\n1000 touch 1 began 120 434\n1002 touch 1 ended 120 434\n"
                                              "1200 when ShopsProbe tap 1 ready\n1200 touch 1 began 520 850\n1202 touch 1 ended 520 850\n" +
                                                  moreTaps
                                            : moreTaps);
    }

    std::string Run() const
    {
        std::string output;
        const int status = RunPlayer(environment, "-frames 40000 -input " + taps, &output);
        return status == 0 ? output : "(the player ended with " + std::to_string(status) + ")\n" + output;
    }

    // The probe's suite for the next runs: the bundle's data made again with it.
    bool UseSuite(const std::string& suite, std::string* error) const
    {
        std::string next = probe;
        ReplaceAll(next, "\"buy1\"", "\"" + suite + "\"");
        const std::string again =
            MakeKitBundleWithProbe(SHELL_SHOPS_PROBE_DLL, next, "korva-shops-" + suite + "-", error);
        return !again.empty() &&
               std::system(
                   ("rm -rf '" + bundle + "/Data' && cp -r '" + again + "/Data' '" + bundle + "/Data'").c_str()) == 0;
    }

    // A run that buys (suite "buyheld") and is killed with SIGKILL as soon as
    // `step` holds; its output. `env` is the run's environment (by default
    // the rig's). Sets `killed` when the step came.
    std::string RunKilledAt(const std::function<bool(const std::string& log)>& step, bool* killed,
                            const std::string& env = "")
    {
        std::string error;
        *killed = false;
        if (!UseSuite("buyheld", &error))
            return "(the bundle could not be made: " + error + ")";
        const std::string log = bundle + "/killed-run.log";
        *killed = RunPlayerKilledAt(
            env.empty() ? environment : env, "-frames 40000 -input " + taps, log, [&] { return step(ReadText(log)); },
            120);
        return ReadText(log);
    }

    // The next start on the same folders (suite "buy2"): its output, once the
    // shop shows the credited gems.
    std::string Restart()
    {
        std::string error;
        if (!UseSuite("buy2", &error))
            return "(the bundle could not be made: " + error + ")";
        std::string output;
        const int status = RunPlayer(environment, "-frames 40000", &output);
        return status == 0 ? output : "(the player ended with " + std::to_string(status) + ")\n" + output;
    }

    // The player's purchase records as its next start reads them (with the
    // saves a killed run left), and the store's unfinished transactions.
    std::string Records() const { return ReadWithLeftSaves(bundle + "/home/Library/Payments/my_transactions9987.json"); }
    std::string Transactions() const { return ReadText(bundle + "/home/Library/Store/Transactions"); }
    // The game server's shop state.
    PlatformJson ShopState() const
    {
        PlatformJson doc;
        PlatformJson::Parse(ReadText(game->state + "/shop_state.json"), &doc);
        return doc;
    }
    // The store transaction the platform credited (the first credited
    // receipt upload's), or none.
    std::string CreditedTransaction() const
    {
        for (const PlatformJson& upload : payment->Requests("inAppPurchaseJson"))
            if (const PlatformJson* credited = upload.Find("credited"))
                if (credited->boolean)
                    return upload.TextOf("transaction");
        return std::string();
    }
};

// Whether a player's log holds the text.
static bool ShopsLogHas(const std::string& log, const std::string& text)
{
    return log.find(text) != std::string::npos;
}

// The purchase ended credited exactly once, by its transaction: one credited
// receipt upload at the platform, the game server's credit list holding that
// transaction once and its balance ten gems up, every confirmation the game
// server got naming it, nothing left pending in the player, and the shop of
// the last run (`output`) showing the credited gems.
static void ExpectCreditedOnceAndShown(const ShopsPurchaseRig& rig, const std::string& output, const std::string& line)
{
    const std::string transaction = rig.CreditedTransaction();
    ASSERT_FALSE(transaction.empty()) << ReadText(rig.payment->state + "/requests.jsonl");
    size_t creditedUploads = 0;
    for (const PlatformJson& upload : rig.payment->Requests("inAppPurchaseJson"))
        creditedUploads += upload.Find("credited") && upload.Find("credited")->boolean;
    EXPECT_EQ(1u, creditedUploads) << ReadText(rig.payment->state + "/requests.jsonl");
    const PlatformJson state = rig.ShopState();
    const PlatformJson* credited = state.Find("credited");
    ASSERT_TRUE(credited && credited->kind == PlatformJson::kArray) << ReadText(rig.game->state + "/shop_state.json");
    ASSERT_EQ(1u, credited->items.size()) << ReadText(rig.game->state + "/shop_state.json");
    EXPECT_EQ(transaction, credited->items[0].text);
    EXPECT_NE(std::string::npos, ReadText(rig.game->state + "/shop_state.json").find("\"credits\": 1"))
        << ReadText(rig.game->state + "/shop_state.json");
    const PlatformJson* gems = state.Find("balances") ? state.Find("balances")->Find("gems") : nullptr;
    EXPECT_EQ("50", gems ? gems->text : std::string()) << ReadText(rig.game->state + "/shop_state.json");
    size_t confirmations = 0;
    for (const PlatformJson& r : rig.game->Requests())
        if (r.TextOf("name") == "ConfirmedPath")
        {
            ++confirmations;
            EXPECT_EQ(transaction, RecordedField(r, "transaction_id")) << r.Write();
            EXPECT_EQ("gem.10", RecordedField(r, "product_id")) << r.Write();
        }
    EXPECT_GE(confirmations, 1u);
    EXPECT_EQ(std::string::npos, rig.Records().find("gem.10")) << rig.Records();
    EXPECT_EQ(std::string::npos, rig.Transactions().find("gem.10")) << rig.Transactions();
    // The credited balance on screen.
    EXPECT_EQ(0u, ShopsLine(output, line).find(line + " gems 50 label 50")) << output;
    int x = 0, y = 0;
    ASSERT_EQ(2, std::sscanf(ShopsLine(output, "gems label at").c_str(), "gems label at %d %d", &x, &y)) << output;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(rig.bundle + "/home/Documents/credited.png", rgba, width, height)) << output;
    EXPECT_GT(ShopsLitPixels(rgba, width, height, x, y, 14), 20) << x << " " << y;
}

TEST(PlayerShops, APurchaseStoppedAfterTheStoresConfirmationIsCreditedOnceAfterTheRestart)
{
    // The payment peer credits the first receipt upload but holds its
    // answer back, so the first run stops before the platform's answer.
    // Buy is tapped a second time while the store's purchase is under way.
    ShopsPurchaseRig rig("[{\"check\": true, \"fault\": \"delay\", \"seconds\": 8}, {}]",
                         "product gem.10 0.99 Ten gems\nproduct gem.60 4.99 Sixty gems\npurchase purchased\n",
                         "1260 touch 1 began 520 850\n1262 touch 1 ended 520 850\n");
    ASSERT_TRUE(rig.problem.empty()) << rig.problem;
    PluginsTestPeer& payment = *rig.payment;
    PluginsTestPeer& game = *rig.game;
    const std::string first = rig.Run();
    int itemX = 0, itemY = 0;
    ASSERT_EQ(2, std::sscanf(ShopsLine(first, "first item at").c_str(), "first item at %d %d", &itemX, &itemY)) << first;
    EXPECT_NEAR(120, itemX, 3);
    EXPECT_NEAR(434, itemY, 3);
    EXPECT_EQ("platform tabs True ch12 False grid 0_goods,1_goods", ShopsLine(first, "platform tabs")) << first;
    EXPECT_EQ("tab again grid 0_goods,1_goods goods 2", ShopsLine(first, "tab again")) << first;
    int itemFrame = 0;
    ASSERT_EQ(1, std::sscanf(ShopsLine(first, "first item at").c_str(), "first item at %*d %*d frame %d", &itemFrame)) << first;
    EXPECT_LT(itemFrame, 1000) << "the shop is up before the input file's first tap";
    // The goods were picked by the input's first tap, which came in the
    // frame after the probe was ready for it.
    int readyFrame = 0, buyingFrame = 0;
    ASSERT_EQ(1, std::sscanf(ShopsLine(first, "tap 0 ready").c_str(), "tap 0 ready at frame %d", &readyFrame)) << first;
    ASSERT_EQ(1, std::sscanf(ShopsLine(first, "buying").c_str(), "buying gem.10 gems 40 frame %d", &buyingFrame)) << first;
    EXPECT_GT(buyingFrame, readyFrame) << first;
    EXPECT_LE(buyingFrame, readyFrame + 10) << first;
    EXPECT_EQ("buy tapped pending True", ShopsLine(first, "buy tapped")) << first;
    EXPECT_EQ("stopping confirmations 0 failures 0 gems 40", ShopsLine(first, "stopping")) << first;
    // The second tap started no second purchase.
    EXPECT_EQ(1u, ShopsOccurrences(first, "] Product id: ")) << first;
    EXPECT_EQ(1u, CountConsoleLines(first, "PaymentPanel: a purchase is under way; the tap is refused")) << first;
    ASSERT_EQ(1u, payment.Requests("inAppPurchaseJson").size()) << ReadText(payment.state + "/requests.jsonl");
    // The store was asked for the selected product.
    EXPECT_EQ("gem.10", payment.Requests("inAppPurchaseJson")[0].TextOf("product")) << ReadText(payment.state + "/requests.jsonl");
    EXPECT_EQ(0u, ShopsRequests(game, "ConfirmedPath"));

    // The next start: the store delivers the transaction again, the
    // platform confirms it without a second credit, the game server
    // credits it once and the shop shows its balance.
    const std::string second = rig.Restart();
    ASSERT_NE(std::string::npos, second.find("ShopsProbe done")) << second;
    EXPECT_NE(std::string::npos, second.find("PurchaseReceiver: the store confirmed gem.10")) << second;
    const std::vector<PlatformJson> uploads = payment.Requests("inAppPurchaseJson");
    ASSERT_EQ(2u, uploads.size()) << ReadText(payment.state + "/requests.jsonl");
    EXPECT_TRUE(uploads[0].Find("credited")->boolean);
    EXPECT_FALSE(uploads[1].Find("credited")->boolean);
    EXPECT_EQ(1u, ShopsRequests(game, "ConfirmedPath"));
    ExpectCreditedOnceAndShown(rig, second, "after restart");
}

// The crash tests of the purchase road: the player is killed with SIGKILL at
// one step (after the store's confirmation, during the receipt upload, after
// the platform's confirmation, after the game server's credit) and started
// again on the same folders; each purchase ends credited exactly once, by its
// transaction, and shown. The peers hold the step's answer back where the
// step would otherwise pass too fast to be caught.

TEST(PlayerShops, APlayerKilledAfterTheStoresConfirmationIsCreditedOnceAfterTheRestart)
{
    // The first run's receipt cannot reach the platform: the player dies with
    // the store's purchase and its own record only.
    ShopsPurchaseRig rig("[{}]", "product gem.10 0.99 Ten gems\npurchase purchased\n");
    ASSERT_TRUE(rig.problem.empty()) << rig.problem;
    bool killed = false;
    const std::string first =
        rig.RunKilledAt([](const std::string& log) { return ShopsLogHas(log, "] times: 0"); }, &killed, rig.noPlatform);
    ASSERT_TRUE(killed) << first;
    EXPECT_TRUE(ShopsLogHas(first, "Payment: the store confirmed transaction ")) << first;
    EXPECT_EQ(0u, rig.payment->Requests("inAppPurchaseJson").size());
    EXPECT_NE(std::string::npos, rig.Transactions().find("gem.10")) << rig.Transactions();
    EXPECT_NE(std::string::npos, rig.Records().find("\"purchased\"")) << rig.Records();
    EXPECT_EQ(0u, ShopsRequests(*rig.game, "ConfirmedPath"));

    const std::string second = rig.Restart();
    ASSERT_NE(std::string::npos, second.find("ShopsProbe done")) << second;
    EXPECT_EQ(1u, rig.payment->Requests("inAppPurchaseJson").size())
        << ReadText(rig.payment->state + "/requests.jsonl");
    ExpectCreditedOnceAndShown(rig, second, "after restart");
}

TEST(PlayerShops, APlayerKilledDuringTheUploadIsCreditedOnceAfterTheRestart)
{
    // The platform credits the receipt and holds its answer; the player dies
    // meanwhile.
    ShopsPurchaseRig rig("[{\"check\": true, \"fault\": \"delay\", \"seconds\": 20}, {}]",
                         "product gem.10 0.99 Ten gems\npurchase purchased\n");
    ASSERT_TRUE(rig.problem.empty()) << rig.problem;
    bool killed = false;
    const std::string first = rig.RunKilledAt(
        [&](const std::string&) { return !rig.payment->Requests("inAppPurchaseJson").empty(); }, &killed);
    ASSERT_TRUE(killed) << first;
    EXPECT_FALSE(rig.CreditedTransaction().empty());
    EXPECT_EQ(0u, ShopsRequests(*rig.game, "ConfirmedPath"));

    const std::string second = rig.Restart();
    ASSERT_NE(std::string::npos, second.find("ShopsProbe done")) << second;
    ExpectCreditedOnceAndShown(rig, second, "after restart");
}

TEST(PlayerShops, APlayerKilledAfterThePlatformsConfirmationIsCreditedOnceAfterTheRestart)
{
    // The platform confirms the receipt; the game server holds the
    // confirmation without crediting it, and the player dies meanwhile. The
    // next start's confirmation is credited.
    ShopsPurchaseRig rig("[{}]", "product gem.10 0.99 Ten gems\npurchase purchased\n", "",
                         "[{\"fault\": \"delay\", \"seconds\": 20}, {\"check\": true}]");
    ASSERT_TRUE(rig.problem.empty()) << rig.problem;
    bool killed = false;
    const std::string first =
        rig.RunKilledAt([&](const std::string&) { return ShopsRequests(*rig.game, "ConfirmedPath") > 0; }, &killed);
    ASSERT_TRUE(killed) << first;
    EXPECT_TRUE(ShopsLogHas(first, "upload confirmed at attempt 0")) << first;
    EXPECT_TRUE(ShopsLogHas(first, "Payment: the platform confirmed transaction ")) << first;
    EXPECT_NE(std::string::npos, rig.Records().find("\"confirmed\"")) << rig.Records();
    EXPECT_NE(std::string::npos, rig.Transactions().find("gem.10")) << rig.Transactions();
    EXPECT_FALSE(rig.CreditedTransaction().empty());
    EXPECT_EQ(std::string::npos, ReadText(rig.game->state + "/shop_state.json").find("\"credits\": 1"))
        << ReadText(rig.game->state + "/shop_state.json");

    const std::string second = rig.Restart();
    ASSERT_NE(std::string::npos, second.find("ShopsProbe done")) << second;
    // The platform is not asked again: its confirmation was kept, and the
    // purchase is credited from the record at start.
    EXPECT_EQ(1u, rig.payment->Requests("inAppPurchaseJson").size())
        << ReadText(rig.payment->state + "/requests.jsonl");
    EXPECT_TRUE(ShopsLogHas(second, "confirmed by the platform in an earlier run, waits for the game server's credit"))
        << second;
    EXPECT_EQ("after restart gems 50 label 50 confirmations 0 credited 1 refusals 0",
              ShopsLine(second, "after restart"))
        << second;
    ExpectCreditedOnceAndShown(rig, second, "after restart");
}

TEST(PlayerShops, APlayerKilledAfterTheGameServersCreditIsCreditedOnceAfterTheRestart)
{
    // The game server credits the confirmation and holds its answer; the
    // player dies meanwhile. The next start's confirmation is a replay: it
    // credits nothing, and the purchase is finished. The replay's answer is
    // held back a little: the shop shows the gems from the record at once,
    // and the run must still wait for it.
    ShopsPurchaseRig rig("[{}]", "product gem.10 0.99 Ten gems\npurchase purchased\n", "",
                         "[{\"check\": true, \"fault\": \"delay\", \"seconds\": 20}, {\"check\": true, \"fault\": \"delay\", \"seconds\": 3}]");
    ASSERT_TRUE(rig.problem.empty()) << rig.problem;
    bool killed = false;
    const std::string first =
        rig.RunKilledAt([&](const std::string&) { return ShopsRequests(*rig.game, "ConfirmedPath") > 0; }, &killed);
    ASSERT_TRUE(killed) << first;
    EXPECT_NE(std::string::npos, ReadText(rig.game->state + "/shop_state.json").find("\"credits\": 1"))
        << ReadText(rig.game->state + "/shop_state.json");

    const std::string second = rig.Restart();
    ASSERT_NE(std::string::npos, second.find("ShopsProbe done")) << second;
    EXPECT_EQ(2u, ShopsRequests(*rig.game, "ConfirmedPath")) << ReadText(rig.game->state + "/requests.jsonl");
    EXPECT_TRUE(ShopsLogHas(second, "(credited by this confirmation: 0)")) << second;
    ExpectCreditedOnceAndShown(rig, second, "after restart");
}

TEST(PlayerShops, AConfirmationTheGameServerRefusesOnceIsAskedAgainAndCreditedOnce)
{
    ShopsPurchaseRig rig("[{}]", "product gem.10 0.99 Ten gems\npurchase purchased\n", "",
                         "[{\"code\": 0, \"msg\": \"busy\"}, {\"check\": true}]");
    ASSERT_TRUE(rig.problem.empty()) << rig.problem;
    std::string error;
    ASSERT_TRUE(rig.UseSuite("buy3", &error)) << error;
    const std::string output = rig.Run();
    ASSERT_NE(std::string::npos, output.find("ShopsProbe done")) << output;
    EXPECT_EQ(2u, ShopsRequests(*rig.game, "ConfirmedPath")) << ReadText(rig.game->state + "/requests.jsonl");
    EXPECT_EQ("after credit gems 50 label 50 confirmations 1 credited 1 refusals 1", ShopsLine(output, "after credit"))
        << output;
    EXPECT_TRUE(ShopsLogHas(output, "PurchaseReceiver: the game server did not take the confirmation of ")) << output;
    EXPECT_TRUE(ShopsLogHas(output, "; asked again in 2 s")) << output;
    ExpectCreditedOnceAndShown(rig, output, "after credit");
}

// The game server credits the confirmation but its answer's "credited"
// member is a JSON null: the purchase is still finished and its balance shown
// in the same run (a null member reads as missing).
TEST(PlayerShops, ACreditAnswerWithANullCreditedMemberStillFinishesThePurchase)
{
    ShopsPurchaseRig rig("[{}]", "product gem.10 0.99 Ten gems\npurchase purchased\n", "",
                         "[{\"check\": true, \"data\": {\"credited\": null}}, {\"check\": true}]");
    ASSERT_TRUE(rig.problem.empty()) << rig.problem;
    std::string error;
    ASSERT_TRUE(rig.UseSuite("buy3", &error)) << error;
    const std::string output = rig.Run();
    ASSERT_NE(std::string::npos, output.find("ShopsProbe done")) << output;
    ExpectCreditedOnceAndShown(rig, output, "after credit");
}

TEST(PlayerShops, AFailedPurchaseShowsTheFailureNoticeAndCreditsNothing)
{
    ShopsPurchaseRig rig("{}", "product gem.10 0.99 Ten gems\npurchase failed the card was declined\n");
    ASSERT_TRUE(rig.problem.empty()) << rig.problem;
    const std::string output = rig.Run();
    EXPECT_EQ(0u, ShopsLine(output, "buying").find("buying gem.10 gems 40")) << output;
    EXPECT_EQ("stopping confirmations 0 failures 1 gems 40", ShopsLine(output, "stopping")) << output;
    EXPECT_NE(std::string::npos, output.find("PurchaseReceiver: the store refused gem.10")) << output;
    EXPECT_NE(std::string::npos, output.find("PlatformFront: result notice pay_result_store shown as ")) << output;
    EXPECT_EQ(0u, rig.payment->Requests("inAppPurchaseJson").size());
    EXPECT_EQ(0u, ShopsRequests(*rig.game, "ConfirmedPath"));
}

// The top-up screen's Buy after the store ended a purchase: after a
// purchase the store confirmed and the game server credited, and after one
// the store refused, a second Buy reaches the store and is credited.
TEST(PlayerShops, TopUpBuysAgainAfterTheStoreConfirmedOrRefusedThePurchase)
{
    struct Case
    {
        const char* store;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"purchase purchased\n", "top-up again round 1 confirmations 1 failures 0 credited 1 gems 50 pending False",
         "top-up again round 2 confirmations 2 failures 0 credited 2 gems 60 pending False"},
        {"purchase failed the card was declined\npurchase purchased\n",
         "top-up again round 1 confirmations 0 failures 1 credited 0 gems 40 pending False",
         "top-up again round 2 confirmations 1 failures 1 credited 1 gems 50 pending False"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.store);
        ShopsPurchaseRig rig("[{}, {}]", std::string("product gem.10 0.99 Ten gems\nproduct gem.60 4.99 Sixty gems\n") + c.store,
                             "1000 when ShopsProbe tap 0 ready\n1000 touch 1 began 120 434\n1002 touch 1 ended 120 434\n"
                             "1200 when ShopsProbe tap 1 ready\n1200 touch 1 began 500 850\n1202 touch 1 ended 500 850\n",
                             "", "topupagain");
        ASSERT_TRUE(rig.problem.empty()) << rig.problem;
        const std::string output = rig.Run();
        EXPECT_EQ("top-up again picked gem.10", ShopsLine(output, "top-up again picked")) << output;
        EXPECT_EQ(c.first, ShopsLine(output, "top-up again round 1")) << output;
        EXPECT_EQ("top-up again buy hits Buy pending True", ShopsLine(output, "top-up again buy")) << output;
        EXPECT_EQ(c.second, ShopsLine(output, "top-up again round 2")) << output;
        EXPECT_EQ(std::string::npos, output.find("TopUpScreen: a purchase is under way")) << output;
    }
}

// The game server's lineups with their owned cards, without which the sell
// screen the card road opens goes back at once (it cannot tell which pieces
// are in a lineup).
static std::string ShopsWalkWorlds()
{
    return R"("lineups": {"owned_cards": [{"card_id": "c9", "template_id": "11", "level": 9}, {"card_id": "c15", "template_id": "12", "level": 15}],
                  "owned_items": [{"item_id": "g1", "template_id": "31", "level": 3}],
                  "lineups": [{"lineup_key": "7", "card_ids": ["c9"], "gear_ids": ["g1"]}], "default_lineup": "~"})";
}

// A goods list drawn through its clip: its second goods is drawn where the
// list shows it (its cream frame at its centre), and not once the list is
// scrolled up past the clip's top edge, where the backdrop shows instead.
static void ShopsExpectClipped(const std::string& output, const std::string& bundle, const std::string& what)
{
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    int x = 0, y = 0;
    const std::string shot = what == "top-up" ? "topup" : "goods";
    ASSERT_EQ(2, std::sscanf(ShopsLine(output, what + " second item now at").c_str(), (what + " second item now at %d %d").c_str(), &x, &y)) << output;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/walk_" + shot + "_credited.png", rgba, width, height));
    EXPECT_GT(ShopsLitPixels(rgba, width, height, x, y, 10), 200) << what << " at " << x << " " << y;
    ASSERT_EQ(2, std::sscanf(ShopsLine(output, what + " scrolled row at").c_str(), (what + " scrolled row at %d %d shown True").c_str(), &x, &y))
        << output;
    EXPECT_NEAR(150, 434 - y, 3);
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/walk_" + shot + "_clipped.png", rgba, width, height));
    EXPECT_EQ(0, ShopsLitPixels(rgba, width, height, x, y, 10)) << what << " drawn outside its clip at " << x << " " << y;
}

// The top-up road by taps on the kit's screens: the first platform goods
// and Buy in the top-up screen, the store's purchase confirmed by the
// payment peer and credited by the game server, the balance shown; then the
// card shop's gem entry and the question's yes, which spend the gems at the
// game server; then from home by taps the goods shop, whose first goods
// bought at the store are credited by the game server; then the card menu's
// sell and advance links and evolve's level notice. The area's other screens
// are reached by taps on the playable world (the walk below).
TEST(PlayerShops, TopUpBuysGemsByTapsAndTheCardShopSpendsThemAndTheCardMenuOpensItsLinks)
{
    // Taps: the first goods, Buy, the card shop entry's buy button, the
    // question's yes; home's shop button, the goods shop's first goods, Buy.
    // Each comes once the probe is ready for it, at its frame at the latest.
    std::string taps;
    const struct
    {
        int frame, x, y;
    } road[] = {{1000, 120, 434}, {1200, 500, 850}, {3000, 560, 280}, {3300, 420, 550}, {4000, 530, 412}, {4400, 120, 434}, {4600, 520, 850}};
    for (size_t i = 0; i < sizeof road / sizeof road[0]; ++i)
    {
        const std::string f = std::to_string(road[i].frame), at = " " + std::to_string(road[i].x) + " " + std::to_string(road[i].y) + "\n";
        taps += f + " when ShopsProbe tap " + std::to_string(i) + " ready\n" + f + " touch 1 began" + at + std::to_string(road[i].frame + 2) +
                " touch 1 ended" + at;
    }
    ShopsPurchaseRig rig("[{}]", "product gem.10 0.99 Ten gems\nproduct gem.60 4.99 Sixty gems\npurchase purchased\n", taps,
                         "", "topup",
                         R"("normal": [{"shop_entry": "e2", "entry_name": "Gem pack", "amount_text": "x1", "gold": "30"}], "rewards": {"e2": "30"}, )",
                         ShopsWalkWorlds());
    ASSERT_TRUE(rig.problem.empty()) << rig.problem;
    const std::string output = rig.Run();
    ASSERT_NE(std::string::npos, output.find("ShopsProbe done")) << output;
    int x = 0, y = 0, bx = 0, by = 0, frame = 0;
    ASSERT_EQ(5, std::sscanf(ShopsLine(output, "top-up first item at").c_str(), "top-up first item at %d %d buy at %d %d frame %d", &x, &y, &bx, &by,
                             &frame))
        << output;
    EXPECT_NEAR(120, x, 3);
    EXPECT_NEAR(434, y, 3);
    EXPECT_NEAR(500, bx, 3);
    EXPECT_NEAR(850, by, 3);
    EXPECT_LT(frame, 1000) << "the goods are up before the first tap";
    EXPECT_EQ("top-up goods 0_goods,1_goods gems 40", ShopsLine(output, "top-up goods")) << output;
    EXPECT_EQ("top-up picked gem.10", ShopsLine(output, "top-up picked")) << output;
    // Bought at the store, confirmed by the payment peer, credited once by
    // the game server: 40 + 10 gems on the screen.
    EXPECT_EQ("top-up credited gems 50 label 50 confirmations 1", ShopsLine(output, "top-up credited")) << output;
    // The top-up's and the goods shop's purchases, each confirmed and
    // credited once.
    ASSERT_EQ(2u, rig.payment->Requests("inAppPurchaseJson").size()) << ReadText(rig.payment->state + "/requests.jsonl");
    EXPECT_EQ("gem.10", rig.payment->Requests("inAppPurchaseJson")[0].TextOf("product"));
    EXPECT_EQ("gem.10", rig.payment->Requests("inAppPurchaseJson")[1].TextOf("product"));
    EXPECT_EQ(2u, ShopsRequests(*rig.game, "ConfirmedPath"));
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_EQ(2, std::sscanf(ShopsLine(output, "top-up gems at").c_str(), "top-up gems at %d %d", &x, &y)) << output;
    ASSERT_TRUE(ReadPng(rig.bundle + "/home/Documents/walk_topup_credited.png", rgba, width, height)) << output;
    EXPECT_GT(ShopsLitPixels(rgba, width, height, x, y, 14), 20) << x << " " << y;
    ShopsExpectClipped(output, rig.bundle, "top-up");
    // The card shop's gem entry: 30 of the 50 gems spent at the game server.
    ASSERT_EQ(3, std::sscanf(ShopsLine(output, "card shop buy at").c_str(), "card shop buy at %d %d gems 50 frame %d", &x, &y, &frame)) << output;
    EXPECT_NEAR(560, x, 3);
    EXPECT_NEAR(280, y, 3);
    EXPECT_LT(frame, 3000);
    ASSERT_EQ(2, std::sscanf(ShopsLine(output, "card shop question").c_str(), "card shop question %*s yes at %d %d", &x, &y)) << output;
    EXPECT_NEAR(420, x, 3);
    EXPECT_NEAR(550, y, 3);
    EXPECT_EQ("card shop bought gems 20 label 20", ShopsLine(output, "card shop bought")) << output;
    EXPECT_EQ(1u, ShopsRequests(*rig.game, "CardShopBuy")) << ReadText(rig.game->state + "/requests.jsonl");
    // From home by taps: its shop button opens the goods shop, whose first
    // goods and Buy buy ten gems at the store; the payment peer confirms,
    // the game server credits them and the shop shows 20 + 10.
    ASSERT_EQ(3, std::sscanf(ShopsLine(output, "home shop at").c_str(), "home shop at %d %d hits Shop frame %d", &x, &y, &frame)) << output;
    EXPECT_NEAR(530, x, 3);
    EXPECT_NEAR(412, y, 3);
    EXPECT_LT(frame, 4000);
    ASSERT_EQ(5, std::sscanf(ShopsLine(output, "goods shop first item at").c_str(), "goods shop first item at %d %d buy at %d %d gems 20 frame %d", &x,
                             &y, &bx, &by, &frame))
        << output;
    EXPECT_NEAR(120, x, 3);
    EXPECT_NEAR(434, y, 3);
    EXPECT_NEAR(520, bx, 3);
    EXPECT_NEAR(850, by, 3);
    EXPECT_LT(frame, 4400);
    EXPECT_EQ("goods shop picked gem.10", ShopsLine(output, "goods shop picked")) << output;
    EXPECT_EQ("goods shop credited gems 30 label 30 confirmations 2", ShopsLine(output, "goods shop credited")) << output;
    ASSERT_EQ(2, std::sscanf(ShopsLine(output, "goods shop gems at").c_str(), "goods shop gems at %d %d", &x, &y)) << output;
    ASSERT_TRUE(ReadPng(rig.bundle + "/home/Documents/walk_goods_credited.png", rgba, width, height)) << output;
    EXPECT_GT(ShopsLitPixels(rgba, width, height, x, y, 14), 20) << x << " " << y;
    ShopsExpectClipped(output, rig.bundle, "goods shop");
    // From home by taps through the hub's cards button to the kit's card
    // menu: its sell and advance links open their screens, shown and drawn
    // with their titles, and each screen's back button returns to the menu;
    // evolve below level 45 shows the level notice; back to home.
    for (const char* step : {"card road shop back", "card road home hub", "card road hub cards", "card road menu OnFirstLinkClick",
                             "card road OnFirstLinkClick back", "card road menu OnSecondLinkClick", "card road OnSecondLinkClick back",
                             "card road menu evolve", "card road menu back", "card road hub back"})
        EXPECT_EQ(0u, ShopsLine(output, step).find(std::string(step) + " hits ")) << step << "\n" << output;
    for (const auto& screen : {std::make_pair("OnFirstLinkClick", "sell"), std::make_pair("OnSecondLinkClick", "advance")})
    {
        const std::string opened = ShopsLine(output, std::string("card road ") + screen.first + " top");
        ASSERT_EQ(2, std::sscanf(opened.c_str(), ("card road " + std::string(screen.first) + " top " + screen.second + " shown True title at %d %d").c_str(),
                                 &x, &y))
            << opened;
        ASSERT_TRUE(ReadPng(rig.bundle + "/home/Documents/walk_card_road_" + screen.second + ".png", rgba, width, height));
        EXPECT_GT(ShopsTextPixels(rgba, width, height, x, y, 12), 15) << opened;
    }
    EXPECT_EQ("card road evolve notice menu.level_gate", ShopsLine(output, "card road evolve notice"));
}

namespace
{
// A walk by taps from home on the playable world, by the social walk's
// probe (its steps: tap, wait, gone, shot, rect, text, type, seen,
// release): a new account with its role (or, with `registers` false, the
// account of an earlier walk), then the steps; the output. The device store
// is the world's, which sells its gem goods (as on the road).
std::string ShopsTapWalk(TestWorld& world, const std::string& account, const std::string& steps, std::string* bundle, bool registers = true)
{
    if (registers && !world.Register(account, "pw-Shop-1"))
        return "(the account could not be registered)";
    std::string error;
    *bundle = MakeKitBundleWithProbe(
        SHELL_FRIENDS_PROBE_DLL, "prefab SocialWalkProbe 1100\n  node \"Social Walk\"\n    script SocialWalkProbe FriendsProbe.dll\nend\n",
        "korva-shops-walk-", &error);
    if (bundle->empty())
        return "(no bundle) " + error;
    std::string output;
    RunPlayer("KORVA_WALK_PLAYER=\"" + account + " pw-Shop-1 Shopper\" KORVA_TAP_WALK=\"" + steps + "\" KORVA_BUNDLE_PATH=" + *bundle +
                  " KORVA_HOME=" + *bundle + "/home KORVA_DEPLOYMENT_FILE=" + world.Folder() + "/deployment.json HOME=" + world.Folder() +
                  "/config XDG_CONFIG_HOME=" + world.Folder() + "/config/.config KORVA_STORE_SCRIPT=" + world.Folder() + "/store.txt",
              "-frames 60000", &output);
    WriteTextFile(*bundle + "/output.txt", output);
    return output;
}

// The walk's line of step n ("tap <n> <step> -> <result> top <screen>").
std::string ShopsStep(const std::string& output, int n, const std::string& step)
{
    return ProbeLine(output, "SocialWalk", "tap " + std::to_string(n) + " " + step + " ");
}

// A walk's shot, its screen's title (none for a screen the kit gives no
// title) and a text of the world's records the shot shows.
struct ShopsShot
{
    const char *shot, *title, *content;
};

// The shot shows its screen's title and content of the world's, read back
// from the screen's labels: the title (the label named so, else the highest)
// has its text and is drawn (its text's box holds pixels that stand out from
// the box's commonest colour); the world's text is among the shown labels.
// A screen without a title (its highest label is a row's) has only that
// label's drawing checked.
void ShopsExpectShotShows(const std::string& output, const std::string& bundle, const ShopsShot& shot)
{
    const std::string name = shot.shot;
    EXPECT_NE(std::string::npos, ProbeLine(output, "SocialWalk", "shown " + name + " ").find(shot.content))
        << shot.content << "\n" << ProbeLine(output, "SocialWalk", "shown " + name + " ");
    ExpectTitleDrawn(output, "SocialWalk", name, bundle + "/home/Documents/" + name + ".png", shot.title);
}
} // namespace

// The top-up's card form by taps from home on the playable world: the hub,
// top-up, its card tab (the world's second pay group, the prepaid card's
// goods in their variants), the first goods, Buy, the form filled with one
// of the world's cards and sent; the game server credits the goods' gems
// once, the top-up shows them with the success notice, the level bar has
// moved, and the same card sent again is refused with its cause.
TEST(PlayerShops, ACardPurchaseFromTopUpIsCreditedByTheWorldAndShown)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    std::string bundle;
    const std::string output = ShopsTapWalk(
        world, "carder",
        "wait ServerNoticePopup;tap OK;wait HomeScreen;tap Hub;wait MenuHubScreen;tap ScreenC;seen 10 gems;text Gems;text Progress;"
        "shot card_topup;tap 11cardpvCard;seen Variant 1;shot card_tab;tap 0_goods;tap Buy;wait CardForm;tap Amount;type 30;"
        "tap First;type 5000111122223333;tap Second;type 4821;release;rect Send;shot card_form;tap Send;seen The card was accepted.;shot card_done;"
        "tap OK;gone OK;text Gems;tap Buy;wait CardForm;tap Amount;type 30;tap First;type 5000111122223333;tap Second;type 4821;release;"
        "tap Send;seen This card has paid already.;shot card_refused;tap OK;gone OK;tap Close;wait MenuHubScreen;tap ScreenC;seen 10 gems;"
        "text Progress;shot card_level;"
        // The card tab under the locale of the special look: the tab set-up
        // named it by the special tab name, so its selection draws the
        // special look.
        "locale ja;tap 11cardpvCard;seen Variant 1;image 11cardpvCard/Frame;rect 11cardpvCard;shot card_special;locale en",
        &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    EXPECT_EQ("text Gems [40]", ProbeLine(output, "SocialWalk", "text Gems")) << output;
    // A new player has topped up nothing: level 0 toward the first threshold.
    EXPECT_EQ("text Progress [0/10]", ProbeLine(output, "SocialWalk", "text Progress")) << output;
    EXPECT_NE(std::string::npos, ShopsStep(output, 10, "tap 11cardpvCard").find("-> hits 11cardpvCard")) << output;
    EXPECT_NE(std::string::npos, ShopsStep(output, 13, "tap 0_goods").find("-> hits 0_goods")) << output;
    EXPECT_NE(std::string::npos, ShopsStep(output, 15, "wait CardForm").find("-> ok")) << output;
    EXPECT_NE(std::string::npos, ShopsStep(output, 17, "type 30").find("typed into Amount [30]")) << output;
    EXPECT_NE(std::string::npos, ShopsStep(output, 25, "tap Send").find("-> hits Send")) << output;
    // Credited once at the game server: 30 gems more on the top-up screen.
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Gems [70]")) << output;
    EXPECT_NE(std::string::npos, output.find("ShopNotice: pay.ok!")) << output;
    // The card again: refused with the card's cause from the pay texts in
    // one notice (one OK closes it, and the common error dialog does not
    // repeat the refusal), nothing credited; the level counts the card's 30
    // gems.
    EXPECT_NE(std::string::npos, ShopsStep(output, 41, "seen This card has paid already.").find("-> ok")) << output;
    EXPECT_NE(std::string::npos, ShopsStep(output, 43, "tap OK").find("-> hits OK")) << output;
    EXPECT_NE(std::string::npos, ShopsStep(output, 44, "gone OK").find("-> ok")) << output;
    EXPECT_EQ(std::string::npos, output.find("GameConfig: error dialog shown")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Gems [70]")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Progress [30/50]")) << output;
    // The special look, named and drawn: the selected card tab in its violet.
    EXPECT_EQ("image 11cardpvCard/Frame [tab_sp_s]", ProbeLine(output, "SocialWalk", "image 11cardpvCard/Frame"));
    {
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/card_special.png", rgba, width, height));
        const ScreenRect tab = ProbeRect(output, "SocialWalk", "11cardpvCard");
        EXPECT_GT(ShareNear(rgba, width, height, Inset(tab, 20, 12), 215, 140, 235, 20), 0.5) << ProbeLine(output, "SocialWalk", "rect 11cardpvCard");
    }
    // The card's codes are the card's secret: no log line but the walk's
    // own steps holds them.
    std::string logged;
    for (size_t at = 0; at < output.size();)
    {
        const size_t end = std::min(output.find('\n', at), output.size());
        const std::string line = output.substr(at, end - at);
        if (line.find("SocialWalk ") == std::string::npos)
            logged += line + "\n";
        at = end + 1;
    }
    // The player numbers its requests ("request <path> #<n>", counting up from
    // a random start), and a counter may read 4821: those counters are left
    // out of the search for the password.
    std::string withoutCounters;
    for (size_t i = 0; i < logged.size(); ++i)
    {
        if (logged[i] == '#' && i + 1 < logged.size() && std::isdigit(static_cast<unsigned char>(logged[i + 1])))
        {
            while (i + 1 < logged.size() && std::isdigit(static_cast<unsigned char>(logged[i + 1])))
                ++i;
            continue;
        }
        withoutCounters += logged[i];
    }
    // The short code stands alone wherever it is logged; the digits of a
    // longer figure (a timing such as "2.014821 ms") are not the code.
    size_t alone = std::string::npos;
    for (size_t at = withoutCounters.find("4821"); at != std::string::npos && alone == std::string::npos; at = withoutCounters.find("4821", at + 1))
    {
        const bool before = at > 0 && (std::isdigit(static_cast<unsigned char>(withoutCounters[at - 1])) || withoutCounters[at - 1] == '.');
        const bool after = at + 4 < withoutCounters.size() && std::isdigit(static_cast<unsigned char>(withoutCounters[at + 4]));
        if (!before && !after)
            alone = at;
    }
    EXPECT_EQ(std::string::npos, alone) << logged;
    const std::string requests = ReadText(world.Folder() + "/game_server/requests.jsonl");
    size_t cardPurchases = 0;
    for (size_t at = requests.find("\"CardPurchasePath\""); at != std::string::npos; at = requests.find("\"CardPurchasePath\"", at + 1))
        ++cardPurchases;
    EXPECT_EQ(2u, cardPurchases) << requests;
    // The card form in front of the goods list: its panel's light colour
    // where the first goods item's frame would be.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/card_form.png", rgba, width, height));
    const ScreenRect form = ProbeRect(output, "SocialWalk", "Send");
    ScreenRect panel = Box(100, 440, 200, 470);
    EXPECT_GT(ShareNear(rgba, width, height, panel, 232, 226, 212, 20), 0.5) << "the goods are drawn over the card form";
    EXPECT_GT(form.right, 0) << ProbeLine(output, "SocialWalk", "rect Send");
    // Each shot shows its screen's title and a text of the world's records.
    const ShopsShot shown[] = {
        {"card_topup", "Top up", "[0/10]"},
        {"card_tab", "Top up", "[Variant 1]"},
        {"card_form", "Top up", "[Prepaid card]"},
        {"card_done", "Notice", "[The card was accepted.]"},
        {"card_refused", "Notice", "[This card has paid already.]"},
        {"card_level", "Top up", "[30/50]"},
    };
    for (const ShopsShot& shot : shown)
        ShopsExpectShotShows(output, bundle, shot);
    // The form's shot reads back the screen's texts, not the codes typed
    // into its entries.
    for (const char* code : {"5000111122223333", "4821"})
        EXPECT_EQ(std::string::npos, ProbeLine(output, "SocialWalk", "shown card_form ").find(code)) << ProbeLine(output, "SocialWalk", "shown card_form ");
}

// Gems bought by top-up in the playable world and spent there, by taps from
// home: the hub's top-up, its sixty-gem goods bought at the world's device
// store, whose receipt the world's payment peer confirms and its game
// server credits (40 + 60 shown); then the hub's card shop, whose featured
// Fire Pack (50 gems and 10 more for the one bought before) is bought with
// them (100 - 60 shown), and the purchase's result lists the cards under its
// title. The payment peer's and the game server's records hold the receipt,
// the confirmation, the purchase and the balance after.
TEST(PlayerShops, GemsBoughtByTopUpInTheWorldAreCreditedThereAndSpentInTheCardShop)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    std::string bundle;
    const char* const steps[] = {"wait ServerNoticePopup", "tap OK", "wait HomeScreen", "tap Hub", "wait MenuHubScreen", "tap ScreenC",
                                 "seen 60 gems", "text Gems", "seconds 2", "tap 1_goods", "tap Buy", "reads Gems 100", "text Gems",
                                 "shot gems_bought", "tap Close", "wait MenuHubScreen", "tap ScreenB", "wait CardShopScreen", "text Gems",
                                 "tap Featured/Buy", "tap Yes", "seen You got new cards!", "shot gems_spent", "text Gems",
                                 "tap Ok", "wait CardShopResultDialog", "text ValueCaption", "text FirstCaption", "text RankCaption", "shot gems_result",
                                 "rect CardShopResultDialog/Close", "rect CardShopResultDialog/Frame"};
    std::string walk;
    for (const char* step : steps)
        walk += (walk.empty() ? "" : ";") + std::string(step);
    const std::string output = ShopsTapWalk(world, "spender", walk, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i)
    {
        const std::string step = steps[i];
        const std::string line = ShopsStep(output, int(i), step);
        if (step.rfind("tap ", 0) == 0)
            EXPECT_NE(std::string::npos, line.find("-> hits " + step.substr(step.rfind('/') == std::string::npos ? 4 : step.rfind('/') + 1)))
                << i << " " << line << "\n" << output;
        else if (step.rfind("wait ", 0) == 0 || step.rfind("seen ", 0) == 0 || step.rfind("gone ", 0) == 0 || step.rfind("reads ", 0) == 0)
            EXPECT_NE(std::string::npos, line.find("-> ok")) << i << " " << line << "\n" << output;
    }
    // The balance shown: 40 before, 40 + 60 once credited (on the top-up
    // and on the card shop), 100 - 60 after the Fire Pack.
    std::vector<std::string> shown;
    for (size_t at = output.find("SocialWalk text Gems ["); at != std::string::npos; at = output.find("SocialWalk text Gems [", at + 1))
        if (at == 0 || output[at - 1] == '\n')
            shown.push_back(output.substr(at + 22, output.find(']', at) - at - 22));
    EXPECT_EQ((std::vector<std::string>{"40", "100", "100", "40"}), shown) << output;
    // The payment peer confirmed the store's receipt of the sixty gems once.
    size_t receipts = 0;
    const std::string payments = ReadText(world.Folder() + "/payment/requests.jsonl");
    for (size_t at = 0; at < payments.size();)
    {
        const size_t end = std::min(payments.find('\n', at), payments.size());
        PlatformJson record;
        if (PlatformJson::Parse(payments.substr(at, end - at), &record) && record.TextOf("service") == "inAppPurchaseJson")
        {
            ++receipts;
            EXPECT_EQ("gem.60", record.TextOf("product")) << payments;
            EXPECT_TRUE(record.Find("credited") && record.Find("credited")->boolean) << payments;
        }
        at = end + 1;
    }
    EXPECT_EQ(1u, receipts) << payments;
    // The game server was asked to credit it once and sold the Fire Pack
    // once; its record of the player's shop holds the credit and the
    // balance after the spend.
    const std::string requests = ReadText(world.Folder() + "/game_server/requests.jsonl");
    EXPECT_EQ(1u, ShopsOccurrences(requests, "\"ConfirmedPath\"")) << requests;
    EXPECT_EQ(1u, ShopsOccurrences(requests, "\"CardShopBuy\"")) << requests;
    std::string shops;
    for (const auto& player : std::filesystem::directory_iterator(world.Folder() + "/game_server/players"))
    {
        PlatformJson state;
        if (!PlatformJson::Parse(ReadText(player.path().string() + "/shop_state.json"), &state) || !state.Find("credits"))
            continue;
        shops += ReadText(player.path().string() + "/shop_state.json") + "\n";
        if (state.Find("credits")->text != "1")
            continue;
        const PlatformJson* gems = state.Find("balances") ? state.Find("balances")->Find("gems") : nullptr;
        EXPECT_EQ("40", gems ? gems->text : std::string()) << shops;
        const PlatformJson* credited = state.Find("credited");
        ASSERT_TRUE(credited && credited->kind == PlatformJson::kArray) << shops;
        EXPECT_EQ(1u, credited->items.size()) << shops;
    }
    EXPECT_EQ(1u, ShopsOccurrences(shops, "\"credits\": 1")) << shops;
    // The shots show the credited balance and the purchase's notice.
    EXPECT_NE(std::string::npos, ProbeLine(output, "SocialWalk", "shown gems_bought ").find("[100]")) << output;
    EXPECT_NE(std::string::npos, ProbeLine(output, "SocialWalk", "shot gems_spent ").find("gems 40")) << output;
    // The purchase's result under its title, each card's figures after
    // their captions.
    ShopsExpectShotShows(output, bundle, {"gems_result", "Cards bought", "[Value]"});
    EXPECT_EQ("text ValueCaption [Value]", ProbeLine(output, "SocialWalk", "text ValueCaption")) << output;
    EXPECT_EQ("text FirstCaption [Attack]", ProbeLine(output, "SocialWalk", "text FirstCaption")) << output;
    EXPECT_EQ("text RankCaption [Rank]", ProbeLine(output, "SocialWalk", "text RankCaption")) << output;
    // The result's way back stands where the kit's other screens have Back.
    ExpectKitBackPlace(output, "SocialWalk", "CardShopResultDialog/Close", bundle + "/home/Documents/gems_result.png");
    // The card rows stand centred on the screen.
    const ScreenRect cardRow = ProbeRect(output, "SocialWalk", "CardShopResultDialog/Frame");
    EXPECT_EQ(500, cardRow.right - cardRow.left) << ProbeLine(output, "SocialWalk", "rect CardShopResultDialog/Frame ");
    EXPECT_NEAR(640, cardRow.left + cardRow.right, 2) << ProbeLine(output, "SocialWalk", "rect CardShopResultDialog/Frame ");
    // The first row's rank stands on its caption's baseline: the lowest row
    // of the caption's ink and of the figure's (no descenders in either).
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/gems_result.png", rgba, width, height));
    const int middleX = (cardRow.left + cardRow.right) / 2, middleY = (cardRow.top + cardRow.bottom) / 2;
    const auto inkBottom = [&](int left, int right) {
        int bottom = -1;
        for (int y = middleY + 4; y < middleY + 38; ++y)
            if (PixelsNear(rgba, width, height, ScreenRect{left, y, right, y + 1}, 64, 31, 5, 60) > 0)
                bottom = y;
        return bottom;
    };
    const int captionBottom = inkBottom(middleX + 10, middleX + 50), figureBottom = inkBottom(middleX + 64, middleX + 80);
    ASSERT_GT(captionBottom, 0) << "the rank's caption";
    ASSERT_GT(figureBottom, 0) << "the rank";
    EXPECT_NEAR(captionBottom, figureBottom, 1) << "the rank off its caption's baseline";
}

namespace
{
// The areas walk from home, in named sections: a step that fails is placed
// by its section's name.
struct AreasSection
{
    const char* name;
    std::vector<const char*> steps;
};
const std::vector<AreasSection>& AreasWalk()
{
    static const std::vector<AreasSection> walk = {
        {"rune pick",
         {"wait ServerNoticePopup", "tap OK", "wait HomeScreen", "tap Activities", "wait NavigationPanel",
          "tap Second", "wait RunePickScreen", "seen Flame Rune", "seen Frost Rune", "seen Storm Rune",
          "seen Stone Rune", "shot area_runes", "tap 00", "tap Confirm", "seen Your rune is chosen.",
          "shot area_rune_done", "tap OK", "gone OK", "text StatusA", "text StatusB", "text StatusC",
          "text StatusCCaption", "tap Back", "wait NavigationPanel", "tap Back", "wait HomeScreen"}},
        {"feature menu",
         {"tap Territory", "wait FeatureMenu", "shot area_features", "tap Tasks", "seen Win a battle", "rect Digit1",
          "rect Digit2", "shot area_tasks", "tap Close", "wait FeatureMenu", "tap Rewards", "wait RewardCenterScreen",
          "shot area_centre", "tap NavC", "wait SignInScreen", "shot area_signin", "tap NavRewards",
          "seen Fire Knight", "rect Tab1", "rect Tab2", "shot area_categories", "tap NavBack", "wait FeatureMenu",
          "tap Events", "wait EventBoardScreen", "wait 0000/Picture", "wait 0001/Picture", "shot area_board",
          "tap NavBack", "wait FeatureMenu", "tap Close", "wait HomeScreen"}},
        {"gem shop",
         {"tap Shop", "wait GoodsShopScreen", "shot area_goods", "tap Linked", "wait TopUpScreen", "seen 10 gems",
          "shot area_recharge", "tap Close", "wait GoodsShopScreen", "tap Close", "wait HomeScreen"}},
        {"card shop",
         {"tap Hub", "wait MenuHubScreen", "tap ScreenB", "wait CardShopScreen", "shot area_card_shop",
          "rect Entries/Picture", "rect Featured/Picture", "rect Entries/Icon", "text Entries",
          // The world's Sold Out entry has no price and shows no Buy of its
          // own: the screen's Buy with it selected says it cannot be bought.
          "tap 03_s4", "tap CardShopScreen/Buy", "seen This entry cannot be bought.", "shot area_not_for_sale", "tap OK", "gone OK", "tap Help",
          "wait CardShopHelpScreen", "shot area_card_help", "tap Close", "wait CardShopScreen", "tap Draw",
          "wait RewardCollectScreen", "shot area_collect", "tap Draw", "seen Gems", "shot area_collect_drawn",
          "tap Shop", "seen Buy for 120 points?", "shot area_points", "rect PointCardShopScreen/Close", "tap Close",
          "wait RewardCollectScreen",
          "tap Back", "wait CardShopScreen", "tap Close", "wait MenuHubScreen"}},
        {"card strengthen",
         {"tap ScreenA", "wait CardMenu", "shot area_card_menu", "tap Cards", "wait StrengthenScreen",
          "shot area_strengthen", "tap PickTarget", "wait CardEquipmentPicker", "carousel", "shot area_pick_target",
          "glyphs view0", "glyphs view1", "glyphs view2",
          // More cards than the view holds: a drag on the cards brings the
          // last one in, and the target is picked after it by the name drawn
          // on its card (the tap centres it). The material is a card no
          // lineup holds: the starter lineup's cards are no materials.
          "drag card:Gale Archer -300", "carousel", "shot area_pick_scrolled", "touch card:Tide Mage", "carousel",
          "tap Back", "wait StrengthenScreen", "tap PickMaterials", "wait CardEquipmentPicker", "carousel",
          "touch card:Gale Archer", "carousel", "shot area_materials_picked", "rect view1", "textbox view1",
          "tap Back", "wait StrengthenScreen", "text Fee",
          "shot area_strengthen_ready", "rect PickedTile", "textbox PickedTile", "tap Go",
          // A four-star material: the screen asks first whether to use it.
          "seen A precious card is among the materials. Use it?", "tap Yes", "wait StrengthenResult",
          "seen 950 EXP", "shot area_strengthen_result", "tap Close", "wait StrengthenScreen",
          // The Tide Mage stands at level 10 now, its cap: the screen says
          // so and lets it go as its target.
          "seen This card is at its highest level.", "tap OK", "gone OK", "tap Back", "wait CardMenu"}},
        {"item strengthen",
         {"tap Items", "wait StrengthenScreen", "shot area_strengthen_items",
          // An item strengthened with the player's second item: the result's
          // detail shows the item's template at the new experience.
          "tap PickTarget", "wait CardEquipmentPicker", "touch card:Iron Blade", "tap Back", "wait StrengthenScreen",
          "tap PickMaterials", "wait CardEquipmentPicker", "carousel", "touch card:Iron Blade", "tap Back",
          "wait StrengthenScreen", "tap Go", "wait StrengthenResult", "shot area_item_result", "tap Detail",
          "wait ItemInfoPopup", "iteminfo", "text Experience", "shot area_item_detail", "tap Close",
          "gone ItemInfoPopup", "tap Close", "wait StrengthenScreen", "tap Back", "wait CardMenu"}},
        {"sell and advance",
         {"tap Sell", "wait SellScreen", "text CaptionE", "shot area_sell", "tap Back", "wait CardMenu",
          "tap Advance", "wait AdvancePicker", "wait view0", "seen Fire Knight", "seen Picked 0/1",
          "shot area_advance", "touch card:Fire Knight", "seen Picked 1/1", "rect view1", "shot area_advance_picked",
          "tap Confirm", "wait CardMenu", "tap Evolve", "wait EvolveScreen", "shot area_evolve", "tap Back",
          "wait CardMenu", "tap Close", "wait MenuHubScreen"}},
        {"points purchase",
          // The draw's points card shop again, after the strengthen (the card
          // bought joins the cards the strengthen picker lists): its first
          // offer bought by taps.
         {"tap ScreenB", "wait CardShopScreen", "tap Draw", "wait RewardCollectScreen", "tap Shop",
          "seen Buy for 120 points?", "text Balance", "tap Point Card(Clone)", "tap Buy", "wait ConfirmPopup",
          "shot area_points_confirm", "tap Yes", "gone Yes", "seen 180", "text Balance", "shot area_points_bought",
          "tap Close", "wait RewardCollectScreen", "tap Back", "wait CardShopScreen", "tap Close",
          "wait MenuHubScreen"}},
        {"evolve",
          // The Fire Knight advanced on evolve: picked as the main card (the
          // Ember Lord its rule names is the target), the Ember Lord just
          // bought picked as its evolve material, confirmed with the code the
          // confirmation shows, and the world's answer in the result popup.
         {"tap ScreenA", "wait CardMenu", "tap Evolve", "wait EvolveScreen", "tap PickMain", "wait AdvancePicker",
          "wait view0", "seen Fire Knight", "touch card:Fire Knight", "tap Confirm", "wait EvolveScreen",
          "seen Ember Lord", "tap EvolveButton", "tap Pick", "wait AdvancePicker", "wait view0", "seen Ember Lord",
          "touch card:Ember Lord", "tap Confirm", "wait EvolveScreen", "text CostCaption", "text CurrencyCaption",
          "shot area_evolve_ready", "tap Confirm", "wait ConfirmPopup", "tap Input", "typeshown Message", "release",
          "shot area_evolve_confirm", "tap Yes", "wait StrengthenResultPopup", "text EvolutionBefore",
          "text EvolutionAfter", "text EvolutionCaption", "text LevelBefore", "text LevelAfter", "text SkillA",
          "text SkillB", "text StrengthenResultPopup/Title", "shot area_evolve_result", "tap Close",
          "wait EvolveScreen", "tap Back", "wait CardMenu", "tap Close", "wait MenuHubScreen"}},
        {"materials",
          // The card menu's material screen on the world's offers: the first
          // (the kit's Stone Guard, three stars, progress 2 of 10 at 40 coins
          // a step of 3) used in the all mode, its one step confirmed, its
          // card shown in the result, and the list and balance reloaded.
         {"tap ScreenA", "wait CardMenu", "tap Materials", "wait MaterialScreen", "wait 01/Progress", "frames 10",
          "text MaterialScreen/Currency", "text 01/Progress", "text 01/Amount", "shot area_materials", "tap 01", "tap All",
          "wait TwoLabelPanel", "text Message/Title", "text Message/Body", "tap OK", "gone TwoLabelPanel", "text 01/Progress", "tap Use",
          "wait ConfirmPopup", "seen Use 3 of this material?", "tap Yes", "wait OK", "shot area_material_result",
          "tap OK", "gone OK", "frames 30", "text MaterialScreen/Currency", "text 01/Progress", "tap MaterialScreen/Back",
          "wait CardMenu", "tap Close", "wait MenuHubScreen"}},
        {"achievements and rewards",
         {"tap ScreenD", "wait AchievementScreen", "shot area_achievements", "tap Close", "wait MenuHubScreen",
          "tap Unread", "wait RewardListScreen", "shot area_reward_list",
          // The reward list's table button: the world's reward table, the
          // card entry named from the kit's card table.
          "tap Table", "wait RewardTableScreen", "seen Fire Knight", "text RewardTableScreen/Title",
          "shot area_reward_table", "tap Back", "wait RewardListScreen", "tap Back", "wait MenuHubScreen", "tap Back",
          "wait HomeScreen"}},
        {"card album",
         {"tap Features", "tap First", "wait CardAlbumScreen", "shot area_card_album", "tap Back",
          "wait FeatureMenuPanel", "tap Back", "wait HomeScreen"}},
        {"step ladder",
          // The achievements' steps button: the world's ladder of steps, its
          // way out back to home.
         {"tap Hub", "wait MenuHubScreen", "tap ScreenD", "wait AchievementScreen", "tap Steps",
          "wait StepStatusPanel", "wait StepRow", "seen at step", "text StepStatusPanel/Title", "shot area_steps",
          // A step row's tap shows that step's detail, the world's entries of
          // the step, in the ladder's place; its next button the next step's,
          // its close the ladder again.
          "tap 02", "wait StepDetailPanel", "seen Ten coins", "text StepDetailPanel/Title",
          "image StepDetailPanel/Image", "shot area_step_detail", "tap Next", "seen A rune",
          "image StepDetailPanel/Image", "shot area_step_next", "tap Close", "gone StepDetailPanel", "seen at step",
          // The ladder's code button: the split entry panel, whose send
          // waits for all four parts and then sends them joined.
          "tap Code", "wait SplitEntryPanel", "tap InputA", "type AB12", "release", "tap InputB", "type CD34", "release",
          "tap InputC", "type EF56", "release", "tap Send", "frames 30", "tap InputD", "type GH78", "release",
          "shot area_split_entry", "tap Send", "frames 30", "tap Close", "gone SplitEntryPanel", "wait StepStatusPanel",
          "tap Back", "wait AchievementScreen"}}
    };
    return walk;
}

// The section of the last step of the walk whose line the output holds.
std::string AreasSectionReached(const std::string& output, const std::vector<const char*>& steps,
                                const std::vector<const char*>& sectionOf)
{
    for (size_t i = steps.size(); i-- > 0;)
        if (ShopsStep(output, int(i), steps[i]).rfind("(no line", 0) != 0)
            return sectionOf[i] + std::string(" (step ") + std::to_string(i) + " " + steps[i] + ")";
    return "(none)";
}

// What the areas walk left to check: its output, its bundle (the shots)
// and the world's folder (the kept state).
struct AreasRun
{
    std::string output, bundle, world;
};

void ExpectAreasTaskPoints(const AreasRun& run)
{
    const std::string& output = run.output;
    const std::string& bundle = run.bundle;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // The task points (the world's 45) in digit pictures: the 4 and the 5
    // drawn in white strokes on the task panel (a glyph covers a part of its
    // box), not the white disc that filled each box before.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/area_tasks.png", rgba, width, height));
    for (const char* digit : {"Digit1", "Digit2"})
    {
        const ScreenRect r = ProbeRect(output, "SocialWalk", digit);
        const double white = ShareNear(rgba, width, height, r, 255, 255, 255, 40);
        EXPECT_GT(white, 0.06) << digit << " " << ProbeLine(output, "SocialWalk", std::string("rect ") + digit);
        EXPECT_LT(white, 0.4) << digit << " " << ProbeLine(output, "SocialWalk", std::string("rect ") + digit);
    }
}

void ExpectAreasTabCaptions(const AreasRun& run)
{
    const std::string& output = run.output;
    const std::string& bundle = run.bundle;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // The tabs' captions, dark on the shown tab's picture and on the other
    // tabs' light one.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/area_categories.png", rgba, width, height));
    for (const char* name : {"Tab1", "Tab2"})
    {
        const ScreenRect tab = ProbeRect(output, "SocialWalk", name);
        EXPECT_GT(ShareNear(rgba, width, height, Inset(tab, 40, 12), 77, 31, 5, 60), 0.03) << ProbeLine(output, "SocialWalk", std::string("rect ") + name);
    }
    EXPECT_GT(ShareNear(rgba, width, height, ProbeRect(output, "SocialWalk", "Tab2"), 175, 165, 145, 12), 0.4)
        << ProbeLine(output, "SocialWalk", "rect Tab2");
}

void ExpectAreasCardShopEntry(const AreasRun& run)
{
    const std::string& output = run.output;
    const std::string& bundle = run.bundle;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // The card shop's first regular entry shows its picture, the kit's
    // texture of the picture name the world's entry gives (the gear box's
    // blade frame: a grey-blue fill in a dark edge), not a white square,
    // and its price's currency icon.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/area_card_shop.png", rgba, width, height));
    {
        const ScreenRect picture = ProbeRect(output, "SocialWalk", "Entries/Picture");
        const std::string line = ProbeLine(output, "SocialWalk", "rect Entries/Picture") + "\n" + ProbeLine(output, "SocialWalk", "text Entries");
        ASSERT_GT(picture.right - picture.left, 20) << line;
        EXPECT_LT(ShareNear(rgba, width, height, picture, 255, 255, 255, 30), 0.05) << line;
        EXPECT_GT(ShareNear(rgba, width, height, Inset(picture, 8, 8), 180, 180, 200, 24), 0.8) << line;
        // Its price in coins beside the coin icon: a gold disc.
        const ScreenRect icon = ProbeRect(output, "SocialWalk", "Entries/Icon");
        EXPECT_GT(ShareNear(rgba, width, height, icon, 250, 200, 40, 30), 0.4) << ProbeLine(output, "SocialWalk", "rect Entries/Icon");
    }
    // The Buy tap with the Sold Out entry selected opened the notice and
    // sent no purchase (the walk buys nothing else at the card shop).
    EXPECT_NE(std::string::npos, output.find("CardShop: the entry s4 has no price and cannot be bought")) << output;
    const std::string requests = ReadText(run.world + "/game_server/requests.jsonl");
    EXPECT_EQ(0u, ShopsOccurrences(requests, "\"CardShopBuy\"")) << requests;
}

void ExpectAreasNamesInsideTiles(const AreasRun& run)
{
    const std::string& output = run.output;
    // The card names stay inside their tiles: on the picker's tiles and on
    // the strengthen screen's picked tile (whose name the tile snaps to its
    // font's size), each name's drawn text lies within its tile, two pixels
    // clear of the frame's edges.
    for (const char* tile : {"view1", "PickedTile"})
    {
        const ScreenRect frame = ProbeRect(output, "SocialWalk", tile);
        const ScreenRect name = ProbeRect(output, "SocialWalk", tile + std::string(":text"));
        const std::string lines = ProbeLine(output, "SocialWalk", std::string("rect ") + tile) + "\n" +
                                  ProbeLine(output, "SocialWalk", std::string("rect ") + tile + ":text");
        ASSERT_GT(frame.right, frame.left) << lines;
        ASSERT_GT(name.right, name.left) << lines;
        EXPECT_GE(name.left, frame.left + 2) << lines;
        EXPECT_LE(name.right, frame.right - 2) << lines;
        EXPECT_GE(name.top, frame.top) << lines;
        EXPECT_LE(name.bottom, frame.bottom) << lines;
    }
}

void ExpectAreasCentredCard(const AreasRun& run)
{
    const std::string& output = run.output;
    // The advance picker's picked card (the Fire Knight, after the Tide Mage
    // at its level cap) is the carousel's centred card, drawn at full size
    // (its tile 110 wide); the card beside it at the halved size.
    {
        // (The strengthen's material view1 comes before: read the advance
        // picker's, after its first shot.)
        const ScreenRect centred = ProbeRect(output, "SocialWalk", "view1", output.find("SocialWalk shot area_advance "));
        EXPECT_GE(centred.right - centred.left, 100) << ProbeLine(output, "SocialWalk", "rect view1");
    }
}

void ExpectAreasThinLetters(const AreasRun& run)
{
    const std::string& output = run.output;
    const std::string& bundle = run.bundle;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // The picker's tile names, drawn at about a fifth of the font's size:
    // every i and l of them is drawn, light pixels down the middle of its
    // glyph (a thin letter's quad once fell between the screen's pixels and
    // left a gap in "Gale Archer").
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/area_pick_target.png", rgba, width, height));
    int thinLetters = 0;
    for (const char* tile : {"view0", "view1", "view2"})
    {
        const std::string line = ProbeLine(output, "SocialWalk", std::string("glyphs ") + tile);
        const size_t close = line.find(']');
        ASSERT_NE(std::string::npos, close) << line;
        EXPECT_EQ(std::string::npos, line.find("fewer quads")) << line;
        std::stringstream entries(line.substr(close + 1));
        std::string entry;
        while (std::getline(entries, entry, ';'))
        {
            if (entry.size() < 3 || (entry[1] != 'i' && entry[1] != 'l'))
                continue;
            float left = 0, right = 0, top = 0, bottom = 0;
            std::istringstream(entry.substr(2)) >> left >> right >> top >> bottom;
            ASSERT_GT(right, left) << entry << "\n" << line;
            ++thinLetters;
            // The pixels whose centres lie within three quarters of a pixel of
            // the glyph's middle, between its top and bottom, lighter than the
            // tile's grey (90): a stem this thin shares its light between two
            // columns.
            const float middle = 0.5f * (left + right);
            int lit = 0;
            for (int y = int(top) + 1; y < int(bottom); ++y)
                for (int x = int(std::ceil(middle - 1.25f)); x + 0.5f <= middle + 0.75f; ++x)
                {
                    if (x < 0 || y < 0 || x >= int(width) || y >= int(height))
                        continue;
                    const uint8_t* px = &rgba[(size_t(y) * width + x) * 4];
                    if (px[0] >= 110 && px[1] >= 110 && px[2] >= 110)
                        ++lit;
                }
            EXPECT_GT(lit, 1) << tile << " '" << entry[1] << "' at " << entry << "\n" << line;
        }
    }
    EXPECT_GE(thinLetters, 2) << ProbeLine(output, "SocialWalk", "glyphs view0") << "\n" << ProbeLine(output, "SocialWalk", "glyphs view1");
}

void ExpectAreasCaptionsAndFigures(const AreasRun& run)
{
    const std::string& output = run.output;
    // The sell screen captions the player's balance with its currency, the
    // gems.
    EXPECT_EQ("text CaptionE [Gems]", ProbeLine(output, "SocialWalk", "text CaptionE")) << output;
    // The points card shop's purchase: its first offer (120 points) bought
    // by taps, the balance shown before and after it the world's. (The
    // advance picker's one card, the Fire Knight at level 10, and its count
    // before and after the pick are the walk's seen steps.)
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Balance [300]")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Balance [180]")) << output;
    // The evolve's cost and the gems to pay it stand under their captions,
    // beside the Details and Skill buttons.
    EXPECT_EQ("text CostCaption [Cost]", ProbeLine(output, "SocialWalk", "text CostCaption")) << output;
    EXPECT_EQ("text CurrencyCaption [Gems]", ProbeLine(output, "SocialWalk", "text CurrencyCaption")) << output;
    // The evolve's result popup opened on the world's answer: the kit's
    // template 1 has an experience table of sixteen levels, so the card
    // level limit is 15 and the first advance shows its figures: evolution
    // 0 to 1, the level limit 10 to 11, and the skill chosen under its
    // name in the player's locale (the world names the kit's skills).
    // (The evolution itself is checked at the world.)
    for (const char* line : {"text EvolutionBefore [0]", "text EvolutionAfter [1]", "text LevelBefore [Lv 10]", "text LevelAfter [Lv 11]",
                             "text SkillB [Flame Strike]"})
        EXPECT_EQ(line, ProbeLine(output, "SocialWalk", std::string(line).substr(0, std::string(line).find(" ["))));
    // The item's result opens the item's template at the experience the
    // result shows (the new item's level 0 and the material's 40 of the 60
    // its template's table takes to level 1), not the owned piece "201.1".
    EXPECT_EQ("iteminfo [201]", ProbeLine(output, "SocialWalk", "iteminfo")) << output;
    EXPECT_EQ("text Experience [40/60]", ProbeLine(output, "SocialWalk", "text Experience")) << output;
}

void ExpectAreasWorldRecords(const AreasRun& run)
{
    const std::string& output = run.output;
    // The rune picked and confirmed at the world, and a reward drawn there.
    const std::string requests = ReadText(run.world + "/game_server/requests.jsonl");
    EXPECT_NE(std::string::npos, requests.find("\"RuneConfirm\"")) << requests;
    EXPECT_NE(std::string::npos, requests.find("\"RewardDraw\"")) << requests;
    // The world keeps each player's rewards in a folder of the player's own:
    // the first rune listed (the kit's Flame Rune) is the choice kept.
    std::string choices;
    for (const auto& player : std::filesystem::directory_iterator(run.world + "/game_server/players"))
    {
        PlatformJson kept;
        if (PlatformJson::Parse(ReadText(player.path().string() + "/rewards.json"), &kept) && kept.Find("choices"))
            choices += kept.Find("choices")->Write();
    }
    EXPECT_EQ("[\"5001\"]", choices);
    // The strengthen at the world: its target gained the material's
    // experience, the material is used up, and the fee the result shows
    // came off the coins the player's record shows, the screen's balance.
    std::string inventory, shop;
    for (const auto& player : std::filesystem::directory_iterator(run.world + "/game_server/players"))
    {
        inventory += ReadText(player.path().string() + "/inventory.json");
        shop += ReadText(player.path().string() + "/shop_state.json");
    }
    PlatformJson kept;
    ASSERT_TRUE(PlatformJson::Parse(inventory, &kept) && kept.Find("materials") && kept.Find("cards")) << inventory;
    PlatformJson balances;
    ASSERT_TRUE(PlatformJson::Parse(shop, &balances) && balances.Find("balances") && balances.Find("balances")->Find("gems")) << shop;
    // The world's fee is the one the strengthen screen shows: the material's
    // base 200 and its own 275 at its four stars' factor 2.0 give 950 points
    // (shown as "950 EXP"), at the two-star target's 3 per ten 2,850
    // coins; the item's strengthen 80 more (40 points at 2 per ten); the
    // material use one step's 40 (ExpectAreasMaterialUse). The evolve
    // operation's 100 gems came off the 2,000 gems.
    EXPECT_EQ("1900", balances.Find("balances")->Find("gems")->text) << shop;
    EXPECT_EQ("2030", balances.Find("balances")->Find("coins")->text) << shop;
    EXPECT_EQ("text Fee [2850]", ProbeLine(output, "SocialWalk", "text Fee")) << output;
    // The points came off the player's third currency, once, and the card
    // bought (the kit's Ember Lord) was the Fire Knight's evolve material:
    // used up at the world, the Fire Knight one evolution up, the
    // operation's 100 gems and one stone paid.
    EXPECT_EQ("180", balances.Find("balances")->Find("third")->text) << shop;
    EXPECT_EQ(std::string::npos, inventory.find("\"template_id\": \"111\"")) << inventory;
    const PlatformJson* fireKnight = nullptr;
    for (const PlatformJson& card : kept.Find("cards")->items)
        if (card.TextOf("template_id") == "101")
            fireKnight = &card;
    ASSERT_NE(nullptr, fireKnight) << inventory;
    EXPECT_EQ("1", fireKnight->Find("evolution") != nullptr ? fireKnight->Find("evolution")->text : "none") << inventory;
    EXPECT_EQ("2", kept.Find("stones") != nullptr ? kept.Find("stones")->text : "none") << inventory;
    ASSERT_EQ(3u, kept.Find("materials")->items.size()) << inventory;
    size_t pointPurchases = 0;
    for (size_t at = requests.find("\"CardShopBuy18\""); at != std::string::npos; at = requests.find("\"CardShopBuy18\"", at + 1))
        ++pointPurchases;
    EXPECT_EQ(1u, pointPurchases) << requests;
}

// The number a walk's "text NAME [..." line starts its text with, after the
// given run position; -1 when there is no such line or no number.
long AreasShownNumber(const std::string& output, const std::string& name, size_t from, size_t* at = nullptr)
{
    const std::string line = "SocialWalk text " + name + " [";
    const size_t found = output.find(line, from);
    if (found == std::string::npos)
        return -1;
    if (at != nullptr)
        *at = found;
    const std::string rest = output.substr(found + line.size(), 12);
    return !rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0])) ? std::stol(rest) : -1;
}

void ExpectAreasMaterialUse(const AreasRun& run)
{
    const std::string& output = run.output;
    // The material screen opened on the world's offers and the player's
    // balance: the first row's progress and the amount it will use.
    size_t opened = 0;
    const long balance = AreasShownNumber(output, "MaterialScreen/Currency", 0, &opened);
    ASSERT_GT(balance, 0) << output;
    size_t progressAt = 0;
    const long current = AreasShownNumber(output, "01/Progress", opened, &progressAt);
    const size_t slash = output.find('/', progressAt + std::string("SocialWalk text 01/Progress [").size());
    ASSERT_NE(std::string::npos, slash) << output;
    const long maximum = std::stol(output.substr(slash + 1, 12));
    const long amount = AreasShownNumber(output, "01/Amount", opened);
    ASSERT_TRUE(current >= 0 && amount > 0 && current < maximum) << output;
    // The confirmation asked for that amount in the all mode, and the world
    // was asked for the row's template with the all switch on.
    EXPECT_NE(std::string::npos, output.find("Use " + std::to_string(amount) + " of this material?", opened)) << output;
    const std::string requests = ReadText(run.world + "/game_server/requests.jsonl");
    EXPECT_EQ(1u, ShopsOccurrences(requests, "\"MaterialUse\"")) << requests;
    std::string templateId, allSwitch;
    for (size_t line = 0; line < requests.size();)
    {
        const size_t next = std::min(requests.find('\n', line), requests.size());
        PlatformJson record;
        if (PlatformJson::Parse(requests.substr(line, next - line), &record) && record.TextOf("name") == "MaterialUse")
        {
            templateId = RecordedField(record, "template_id");
            allSwitch = RecordedField(record, "all");
        }
        line = next + 1;
    }
    EXPECT_EQ("1", allSwitch) << requests;
    // The world's own offer of the template: its cost in coins.
    PlatformJson scenario;
    ASSERT_TRUE(PlatformJson::Parse(ReadText(run.world + "/scenario.json"), &scenario)) << run.world;
    long cost = -1;
    const PlatformJson* inventory = scenario.Find("inventory");
    const PlatformJson* offers = inventory != nullptr ? inventory->Find("material_offers") : nullptr;
    for (const PlatformJson& offer : offers != nullptr ? offers->items : std::vector<PlatformJson>())
        if (offer.TextOf("template_id") == templateId && offer.Find("cost") != nullptr)
            cost = std::stol(offer.Find("cost")->text);
    ASSERT_GT(cost, 0) << "no offer of " << templateId;
    // The use the screen confirmed is the one the world made: the amount
    // moved the kept progress (up to the maximum), the row's cost came off
    // the kept coins, and the reloaded screen shows both.
    const size_t used = output.find("shot area_material_result", opened);
    ASSERT_NE(std::string::npos, used) << output;
    const long kept = std::min(maximum, current + amount);
    EXPECT_EQ(balance - cost, AreasShownNumber(output, "MaterialScreen/Currency", used)) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text 01/Progress [" + std::to_string(kept) + "/" + std::to_string(maximum) + "]", used)) << output;
    std::string inventoryText, shop;
    for (const auto& player : std::filesystem::directory_iterator(run.world + "/game_server/players"))
    {
        inventoryText += ReadText(player.path().string() + "/inventory.json");
        shop += ReadText(player.path().string() + "/shop_state.json");
    }
    PlatformJson keptInventory, keptShop;
    ASSERT_TRUE(PlatformJson::Parse(inventoryText, &keptInventory) && keptInventory.Find("material_progress") &&
                keptInventory.Find("cards")) << inventoryText;
    const PlatformJson* progress = keptInventory.Find("material_progress")->Find(templateId);
    EXPECT_EQ(std::to_string(kept), progress != nullptr ? progress->text : "none") << inventoryText;
    ASSERT_TRUE(PlatformJson::Parse(shop, &keptShop) && keptShop.Find("balances") && keptShop.Find("balances")->Find("coins")) << shop;
    EXPECT_EQ(std::to_string(balance - cost), keptShop.Find("balances")->Find("coins")->text) << shop;
    // The result popup names the card the use gave, and the world gave it:
    // the player's first Stone Guard and the new one.
    EXPECT_NE(std::string::npos, ProbeLine(output, "SocialWalk", "shown area_material_result").find("[Stone Guard]")) << output;
    size_t stoneGuards = 0;
    for (const PlatformJson& card : keptInventory.Find("cards")->items)
        stoneGuards += card.TextOf("template_id") == templateId ? 1 : 0;
    EXPECT_EQ(2u, stoneGuards) << inventoryText;
}

void ExpectAreasEvolveTabs(const AreasRun& run)
{
    const std::string& bundle = run.bundle;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // Evolve's two tabs: each caption dark on its tab, the other tab's
    // light picture in place of the dark one its caption was lost on.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/area_evolve.png", rgba, width, height));
    for (int tabX : {170, 470})
        EXPECT_GT(ShopsDarkTextPixels(rgba, width, height, tabX, 110, 10), 20) << "evolve tab at " << tabX;
    ScreenRect tabs = Box(30, 82, 610, 138);
    EXPECT_GT(ShareNear(rgba, width, height, tabs, 175, 165, 145, 12), 0.2);
}

void ExpectAreasDrawSlotGlow(const AreasRun& run)
{
    const std::string& bundle = run.bundle;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // The draw's slot glow frames the lit slot: the screen's middle shows the
    // backdrop of its top right corner.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/area_collect.png", rgba, width, height));
    const uint8_t* backdrop = PixelAt(rgba, width, height, 600, height - 1 - 20);
    const uint8_t* middle = PixelAt(rgba, width, height, 320, height - 1 - 600);
    EXPECT_TRUE(std::equal(backdrop, backdrop + 3, middle)) << int(middle[0]) << "," << int(middle[1]) << "," << int(middle[2]);
}

void ExpectAreasShotsShowTitles(const AreasRun& run)
{
    const std::string& output = run.output;
    const std::string& bundle = run.bundle;
    // Each shot shows its screen's title and a text of the world's records.
    const ShopsShot shown[] = {
        {"area_runes", nullptr, "[Burns the foe]"},
        {"area_rune_done", "Notice", "[Your rune is chosen.]"},
        {"area_features", "Activities", "[Tasks]"},
        {"area_tasks", "Tasks", "[Win a battle]"},
        {"area_centre", "Rewards", "[Daily coins]"},
        {"area_signin", nullptr, "[Coins: 100]"},
        {"area_categories", nullptr, "[Collect the fire cards]"},
        {"area_board", "Events", "[Sign-in]"},
        {"area_goods", "Gem shop", "[10 gems]"},
        {"area_recharge", "Top up", "[0/10]"},
        {"area_card_shop", "Card shop", "[Fire Pack]"},
        {"area_card_help", "Help", "[Pick an entry, then press its buy button."},
        {"area_collect", nullptr, "[Potion]"},
        {"area_collect_drawn", nullptr, "[Gems]"},
        {"area_points", "Point shop", "[Ember Lord]"},
        {"area_card_menu", "Cards", "[Strengthen cards]"},
        {"area_strengthen", "Strengthen", "[5000]"},
        {"area_pick_target", "Choose what to strengthen", "[Dawn Cleric]"},
        {"area_pick_scrolled", "Choose what to strengthen", "[Tide Mage]"},
        {"area_materials_picked", "Choose materials", "[Picked 1]"},
        {"area_strengthen_ready", "Strengthen", "[2850]"},
        {"area_strengthen_result", "Strengthened!", "[950 EXP]"},
        {"area_strengthen_items", "Strengthen", "[2150]"},
        {"area_item_result", "Strengthened!", "[Iron Blade]"},
        {"area_item_detail", nullptr, "[Iron Blade]"},
        {"area_sell", "Sell", "[2000]"},
        {"area_advance", "Advance", "[Fire Knight]"},
        {"area_advance_picked", "Advance", "[Picked 1/1]"},
        {"area_evolve", "Grow your card", "[2000]"},
        {"area_points_confirm", "Buy for 120 points?", "[Yes]"},
        {"area_points_bought", "Point shop", "[180]"},
        {"area_evolve_ready", "Grow your card", "[Ember Lord]"},
        {"area_evolve_confirm", "Type this number to confirm:|", "[Yes]"},
        {"area_evolve_result", "Evolve result", "[Lv 11]"},
        {"area_achievements", "Achievements", "[Win ten battles]"},
        {"area_reward_list", "Rewards", "[40 coins]"},
        {"area_reward_table", "Reward table", "[Fire Knight]"},
        {"area_steps", "Steps", "[220 more to the next step]"},
        {"area_card_album", "Card books", "[Fire]"},
        {"area_step_detail", "Rewards of this step", "[Ten coins]"},
        {"area_step_next", "Rewards of this step", "[A rune]"},
        {"area_split_entry", "Type the code in its four parts", "[Send]"},
    };
    for (const ShopsShot& shot : shown)
        ShopsExpectShotShows(output, bundle, shot);
    // Those titles are the screens' own title nodes, not the highest label.
    for (const char* title : {"StrengthenResultPopup/Title [Evolve result]", "RewardTableScreen/Title [Reward table]", "StepStatusPanel/Title [Steps]",
                              "StepDetailPanel/Title [Rewards of this step]"})
    {
        const std::string line = std::string("text ") + title;
        EXPECT_EQ(line, ProbeLine(output, "SocialWalk", line.substr(0, line.find(" ["))));
    }
    // The step detail names the step it shows: its picture is that step's,
    // with the step's number on it (the first row's step 1, then 2 after
    // Next).
    EXPECT_EQ("image StepDetailPanel/Image [step_1]", ProbeLine(output, "SocialWalk", "image StepDetailPanel/Image"));
    EXPECT_NE(std::string::npos, output.find("SocialWalk image StepDetailPanel/Image [step_2]")) << output;
}

void ExpectAreasPickerLegends(const AreasRun& run)
{
    const std::string& output = run.output;
    const std::string& bundle = run.bundle;
    // The pickers show one state of the pick: beside a count of picks no
    // caption says that none is picked; the count's legend says how both
    // kinds of count read (a many-pick count beside it, "Picked 1", as well
    // as a single pick's "1/1"), and is drawn inside the screen.
    for (const char* shot : {"area_materials_picked", "area_advance_picked"})
    {
        const std::string shown = ProbeLine(output, "SocialWalk", std::string("shown ") + shot + " ");
        EXPECT_EQ(std::string::npos, shown.find("None picked")) << shown;
        EXPECT_NE(std::string::npos, shown.find("[0/1 for one pick, a number for several]")) << shown;
    }
    // (The advance picker's legend is drawn on its own line under the list's
    // title, not beside the count where it ran off the screen's edge.)
    {
        std::vector<uint8_t> shot;
        unsigned w = 0, h = 0;
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/area_advance_picked.png", shot, w, h));
        EXPECT_GT(ShopsTextPixels(shot, w, h, 320, 275, 10), 15) << "the legend's line";
        ScreenRect edge = Box(560, 72, 640, 102);
        EXPECT_EQ(0, StandingPixels(shot, w, h, edge)) << "text at the count's line's right edge";
    }
}

void ExpectAreasStepDetailAlone(const AreasRun& run)
{
    const std::string& output = run.output;
    // The next step's detail shows its own entry alone.
    EXPECT_EQ(std::string::npos, ProbeLine(output, "SocialWalk", "shown area_step_next ").find("[Ten coins]"))
        << ProbeLine(output, "SocialWalk", "shown area_step_next ");
}

void ExpectAreasSplitEntry(const AreasRun& run)
{
    // Three parts typed sent nothing; the fourth sent the four joined once,
    // and the world kept the code with the player's rewards.
    const std::string requests = ReadText(run.world + "/game_server/requests.jsonl");
    size_t sent = 0;
    for (size_t at = requests.find("\"name\": \"SplitEntry\""); at != std::string::npos;
         at = requests.find("\"name\": \"SplitEntry\"", at + 1))
        ++sent;
    EXPECT_EQ(1u, sent) << requests;
    std::string codes;
    for (const auto& player : std::filesystem::directory_iterator(run.world + "/game_server/players"))
    {
        PlatformJson kept;
        if (PlatformJson::Parse(ReadText(player.path().string() + "/rewards.json"), &kept) && kept.Find("codes"))
            codes += kept.Find("codes")->Write();
    }
    EXPECT_EQ("[\"AB12CD34EF56GH78\"]", codes);
}

void ExpectAreasCarousels(const AreasRun& run)
{
    const std::string& output = run.output;
    // The strengthen pickers' carousels, as the walk's "carousel" steps
    // read them: the target picker lists four cards, one more than its view
    // shows; the drag brings the last one (the Tide Mage) into the view; the
    // target picked after it by its name is picked and, tapped, centred.
    // The material picker lists the two cards no lineup holds, and its card
    // picked by its name is picked and centred likewise.
    {
        std::vector<std::string> loops;
        // (The player's output carries each probe line twice.)
        for (size_t at = output.find("SocialWalk carousel "); at != std::string::npos; at = output.find("SocialWalk carousel ", at + 1))
        {
            const std::string line = output.substr(at, output.find('\n', at) - at);
            if (loops.empty() || loops.back() != line)
                loops.push_back(line);
        }
        ASSERT_GE(loops.size(), 5u) << output;
        const auto inView = [](const std::string& line) { return line.substr(0, line.find(" centre ")); };
        EXPECT_EQ(0u, loops[0].find("SocialWalk carousel elements 4 views 4 inview ")) << loops[0];
        EXPECT_NE(std::string::npos, inView(loops[0]).find("[Dawn Cleric]")) << loops[0];
        EXPECT_EQ(std::string::npos, inView(loops[0]).find("[Tide Mage]")) << loops[0];
        EXPECT_NE(std::string::npos, inView(loops[1]).find("[Tide Mage]")) << loops[1];
        EXPECT_NE(std::string::npos, inView(loops[1]).find("[Gale Archer]")) << loops[1];
        EXPECT_NE(std::string::npos, loops[2].find("centre [Tide Mage] picked [Tide Mage]")) << loops[2];
        EXPECT_EQ(0u, loops[3].find("SocialWalk carousel elements 2 ")) << loops[3];
        EXPECT_EQ(std::string::npos, inView(loops[3]).find("[Fire Knight]")) << loops[3];
        EXPECT_NE(std::string::npos, loops[4].find("centre [Gale Archer] picked [Gale Archer]")) << loops[4];
        EXPECT_EQ(std::string::npos, inView(loops[4]).find("[Tide Mage]")) << loops[4];
    }
}

void ExpectAreasEventBoardClock(const AreasRun& run)
{
    const std::string& output = run.output;
    // The event board's clock runs: a date and a time ("2026-12-20
    // 04:15:37"; the world's answer gives no server time, so the device's).
    {
        const std::string board = ProbeLine(output, "SocialWalk", "shown area_board ");
        bool clock = false;
        for (size_t open = board.find('['); open != std::string::npos && !clock; open = board.find('[', open + 1))
        {
            int year = 0, month = 0, day = 0, hour = -1, minute = -1, second = -1;
            clock = std::sscanf(board.c_str() + open, "[%4d-%2d-%2d  %2d:%2d:%2d]", &year, &month, &day, &hour, &minute, &second) == 6 &&
                    year >= 2000 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour < 24;
        }
        EXPECT_TRUE(clock) << board;
    }
}

void ExpectAreasRuneFigures(const AreasRun& run)
{
    const std::string& output = run.output;
    // The rune pick's three figures, after the pick, are the world's for
    // the player under their captions: one rune chosen of the four on
    // offer, two of the three picks left.
    for (const char* line : {"text StatusA [1]", "text StatusB [4]", "text StatusC [2]", "text StatusCCaption [Picks left]"})
        EXPECT_EQ(line, ProbeLine(output, "SocialWalk", std::string(line).substr(0, std::string(line).find(" ["))));
}

void ExpectAreasEventPictures(const AreasRun& run)
{
    const std::string& bundle = run.bundle;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // The event board's two entries show the pictures the world serves for
    // its two events (the kit's spring green and festival pink frames), not
    // their grey placeholders.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/area_board.png", rgba, width, height));
    {
        const ScreenRect first = Box(60, 115, 580, 185), second = Box(60, 245, 580, 315);
        EXPECT_GT(ShareNear(rgba, width, height, first, 120, 200, 110, 20), 0.8) << "the first event's picture";
        EXPECT_GT(ShareNear(rgba, width, height, second, 220, 120, 170, 20), 0.8) << "the second event's picture";
    }
}

void ExpectAreasCalendarDays(const AreasRun& run)
{
    const std::string& bundle = run.bundle;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // The calendar's cells carry their day numbers in their top left
    // corners: light strokes where day 1's and day 20's numbers stand.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/area_signin.png", rgba, width, height));
    EXPECT_GT(ShopsLitPixels(rgba, width, height, 52, 322, 6), 3) << "day 1's number";
    EXPECT_GT(ShopsLitPixels(rgba, width, height, 516, 675, 6), 6) << "day 20's number";
}

void ExpectAreasAchievementButtons(const AreasRun& run)
{
    const std::string& bundle = run.bundle;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // The achievements' claim buttons show their state's word, not a block
    // over the caption: dark letters on the claimable button, light ones
    // on the one below its target.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/area_achievements.png", rgba, width, height));
    EXPECT_GT(ShopsDarkTextPixels(rgba, width, height, 540, 220, 8), 10) << "the claimable button's word";
    EXPECT_GT(ShopsLitPixels(rgba, width, height, 540, 320, 8), 10) << "the waiting button's word";
}

void ExpectAreasPointShopIcon(const AreasRun& run)
{
    const std::string& bundle = run.bundle;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // The point shop's balance stands beside the third currency's icon.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/area_points.png", rgba, width, height));
    {
        ScreenRect icon = Box(242, 97, 258, 113);
        EXPECT_GT(ShareNear(rgba, width, height, icon, 200, 90, 200, 30), 0.6) << "the balance's currency icon";
    }
    // Its way back stands where the kit's other screens have Back.
    ExpectKitBackPlace(run.output, "SocialWalk", "PointCardShopScreen/Close", bundle + "/home/Documents/area_points.png");
}

void ExpectAreasCardShopRows(const AreasRun& run)
{
    const std::string& output = run.output;
    const std::string& bundle = run.bundle;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // The card shop's normal entries follow the featured one with no empty
    // row between them, and the entry priced in no currency shows no buy
    // button (its row's right end is the row's light fill).
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/area_card_shop.png", rgba, width, height));
    {
        // The pictures of the featured row and the first normal row one
        // featured cell (160) apart, the 80 between them the rows' gap.
        const ScreenRect featured = ProbeRect(output, "SocialWalk", "Featured/Picture");
        const ScreenRect picture = ProbeRect(output, "SocialWalk", "Entries/Picture");
        ASSERT_GT(featured.bottom, featured.top) << ProbeLine(output, "SocialWalk", "rect Featured/Picture");
        EXPECT_LE(picture.top - featured.bottom, 80) << ProbeLine(output, "SocialWalk", "rect Featured/Picture") << "\n"
                                                     << ProbeLine(output, "SocialWalk", "rect Entries/Picture");
        ScreenRect buy = Box(535, picture.top + 2 * 140 + 5, 585, picture.top + 2 * 140 + 75);
        EXPECT_LT(ShareNear(rgba, width, height, buy, 240, 170, 40, 40), 0.05) << "the sold-out entry's buy button";
    }
}

void ExpectAreasRewardTablePictures(const AreasRun& run)
{
    const std::string& bundle = run.bundle;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // The reward table shows the world's card entry with the kit's picture
    // of that card (the Fire Knight's red fill), and the step ladder the
    // picture of the world's current step (step 1's blue).
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/area_reward_table.png", rgba, width, height));
    {
        ScreenRect card = Box(46, 326, 74, 354);
        EXPECT_GT(ShareNear(rgba, width, height, card, 220, 90, 40, 40), 0.6) << "the table's card picture";
        // The card's star stands in its row, under its name right of the
        // picture, and nothing of it left of the row's edge.
        ScreenRect star = Box(98, 350, 122, 374);
        EXPECT_GT(ShareNear(rgba, width, height, star, 255, 210, 0, 40), 0.15) << "the table's card star";
        ScreenRect outside = Box(0, 302, 18, 378);
        EXPECT_LT(ShareNear(rgba, width, height, outside, 255, 210, 0, 40), 0.01) << "a star left of the row";
    }
}

void ExpectAreasEvolveResultCaption(const AreasRun& run)
{
    const std::string& output = run.output;
    const std::string& bundle = run.bundle;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // The evolve result's evolution figures have their caption between
    // them, drawn.
    EXPECT_EQ("text EvolutionCaption [Evolution]", ProbeLine(output, "SocialWalk", "text EvolutionCaption"));
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/area_evolve_result.png", rgba, width, height));
    EXPECT_GT(ShopsTextPixels(rgba, width, height, 320, 397, 10), 15) << "the evolution's caption";
}

void ExpectAreasStepPictures(const AreasRun& run)
{
    const std::string& bundle = run.bundle;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // The step ladder's picture of the world's current step, and the step
    // detail's number on its picture.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/area_steps.png", rgba, width, height));
    {
        ScreenRect step = Box(500, 40, 580, 120);
        EXPECT_GT(ShareNear(rgba, width, height, step, 20, 120, 200, 30), 0.6) << "the ladder's step picture";
    }
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/area_step_detail.png", rgba, width, height));
    {
        // The number's white strokes on the detail's step picture.
        ScreenRect number = Box(280, 60, 360, 140);
        EXPECT_GT(ShareNear(rgba, width, height, number, 255, 255, 255, 40), 0.04) << "the step's number";
        EXPECT_GT(ShareNear(rgba, width, height, number, 20, 120, 200, 30), 0.5) << "the step's picture";
    }
}

void ExpectAreasMoreThanBackdrop(const AreasRun& run)
{
    const std::string& bundle = run.bundle;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // Each screen draws more than its backdrop.
    for (const char* shot : {"area_runes", "area_rune_done", "area_features", "area_tasks", "area_centre", "area_signin", "area_categories",
                             "area_board", "area_goods", "area_recharge", "area_card_shop", "area_card_help", "area_collect",
                             "area_collect_drawn", "area_points", "area_points_confirm", "area_points_bought", "area_card_menu", "area_strengthen", "area_pick_target", "area_materials_picked",
                             "area_strengthen_ready", "area_strengthen_result", "area_strengthen_items", "area_item_result", "area_item_detail", "area_sell",
                             "area_advance", "area_advance_picked", "area_evolve", "area_evolve_ready", "area_evolve_confirm", "area_evolve_result", "area_achievements", "area_reward_list", "area_reward_table", "area_card_album", "area_steps", "area_pick_scrolled", "area_step_detail", "area_step_next"})
    {
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/" + shot + ".png", rgba, width, height)) << shot;
        const uint8_t* corner = &rgba[(size_t(height - 4) * width + 4) * 4];
        ScreenRect frame;
        frame.right = int(width);
        frame.bottom = int(height);
        EXPECT_LT(ShareNear(rgba, width, height, frame, corner[0], corner[1], corner[2], 12), 0.95) << shot;
    }
}

// The checks of the areas walk, in order, each named in its failures.
struct AreasCheck
{
    const char* name;
    void (*expect)(const AreasRun& run);
};
const AreasCheck kAreasChecks[] = {
    {"task points", ExpectAreasTaskPoints},
    {"tab captions", ExpectAreasTabCaptions},
    {"card shop entry", ExpectAreasCardShopEntry},
    {"names inside their tiles", ExpectAreasNamesInsideTiles},
    {"advance picker's centred card", ExpectAreasCentredCard},
    {"thin letters of the tile names", ExpectAreasThinLetters},
    {"captions and figures", ExpectAreasCaptionsAndFigures},
    {"the world's records", ExpectAreasWorldRecords},
    {"evolve tabs", ExpectAreasEvolveTabs},
    {"material use", ExpectAreasMaterialUse},
    {"draw slot glow", ExpectAreasDrawSlotGlow},
    {"shots show their titles and content", ExpectAreasShotsShowTitles},
    {"picker legends", ExpectAreasPickerLegends},
    {"step detail alone", ExpectAreasStepDetailAlone},
    {"split entry", ExpectAreasSplitEntry},
    {"carousels", ExpectAreasCarousels},
    {"event board clock", ExpectAreasEventBoardClock},
    {"rune figures", ExpectAreasRuneFigures},
    {"event pictures", ExpectAreasEventPictures},
    {"calendar day numbers", ExpectAreasCalendarDays},
    {"achievement buttons", ExpectAreasAchievementButtons},
    {"point shop icon and Back", ExpectAreasPointShopIcon},
    {"card shop rows", ExpectAreasCardShopRows},
    {"reward table pictures", ExpectAreasRewardTablePictures},
    {"evolve result caption", ExpectAreasEvolveResultCaption},
    {"step pictures", ExpectAreasStepPictures},
    {"screens draw more than their backdrop", ExpectAreasMoreThanBackdrop},
};
} // namespace

// The area's screens by taps from home on the playable world, each reached
// as a person reaches it and shot: the gallery's rune pick (the kit's runes
// listed, one picked and confirmed at the world); the territory feature
// menu's tasks (the world's tasks, the points in digits, the close button
// back to the menu), its reward centre, the sign-in page and the category
// page by the pages' navigation row (the world's categories under captioned
// tabs), and its event board; home's goods shop and its top-up link; the
// hub's card shop with its help page and its reward draw (a draw made at the
// world, then the draw's points card shop with the world's offers, each
// caption with its price); the hub's card menu with both strengthen screens,
// sell (its balance captioned with the gems), advance (the player's one card
// ready to advance, picked) and evolve; the points card shop again, where
// the first offer is bought; evolve, where the Fire Knight is advanced with
// the card just bought; its achievements and its reward list; home's card
// album; home again.
TEST(PlayerShops, TheAreasScreensAreReachedByTapsFromHomeAndShowTheWorldsContent)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    std::string bundle;
    // A player who has played a while: a first walk makes the role, and the
    // world, stopped, gives its record level 45 (evolve opens there), its
    // shop 2,000 gems (the evolve operation is paid in them; a strengthen's
    // fee in the shop's coins), kept as the
    // world keeps a player's shop from its scenario's shop, and its Fire
    // Knight level 10 (a card of growth kind 1 there is ready to advance)
    // with the experience at which its template's level 10 starts.
    ASSERT_NE(std::string::npos, ShopsTapWalk(world, "walker", "wait ServerNoticePopup", &bundle).find("SocialWalk done"));
    ASSERT_TRUE(world.Restart([](const std::string& folder) {
        const char* const grow =
            "import glob, json, os, sys\n"
            "w = sys.argv[1]\n"
            "players = json.load(open(w + '/game_server/players.json'))\n"
            "players['walker']['record']['level'] = 45\n"
            "json.dump(players, open(w + '/game_server/players.json', 'w'))\n"
            "scenario = json.load(open(w + '/scenario.json'))\n"
            "shop = scenario['shop']\n"
            "start = scenario['inventory']['card_templates']['101']['exp'][10]\n"
            "state = {'balances': dict(shop['balances'], gems=2000), 'credited': [], 'credits': 0, 'card_purchases': 0,\n"
            "         'entries': [{'kind': k, 'entry': e} for k in ('featured', 'normal') for e in shop.get(k, [])]}\n"
            "for player in glob.glob(w + '/game_server/players/*/'):\n"
            "    json.dump(state, open(os.path.join(player, 'shop_state.json'), 'w'))\n"
            "    kept = json.load(open(os.path.join(player, 'inventory.json')))\n"
            "    for card in kept['cards']:\n"
            "        if card['template_id'] == '101':\n"
            "            card['level'], card['exp'] = 10, start\n"
            "    json.dump(kept, open(os.path.join(player, 'inventory.json'), 'w'))\n";
        WriteTextFile(folder + ".grow.py", grow);
        ASSERT_EQ(0, std::system((std::string(KORVA_PYTHON) + " " + folder + ".grow.py " + folder).c_str()));
    }));
    std::vector<const char*> steps, sectionOf;
    for (const AreasSection& section : AreasWalk())
        for (const char* step : section.steps)
        {
            steps.push_back(step);
            sectionOf.push_back(section.name);
        }
    std::string walk;
    for (const char* step : steps)
        walk += (walk.empty() ? "" : ";") + std::string(step);
    const std::string output = ShopsTapWalk(world, "walker", walk, &bundle, false);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done"))
        << "the walk stopped in its section " << AreasSectionReached(output, steps, sectionOf) << "\n"
        << output;
    // Every step came through: each tap hit its button, each wait ended.
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const std::string line = ShopsStep(output, int(i), steps[i]);
        const std::string step = steps[i];
        const std::string name = step.substr(step.find(' ') + 1);
        if (step.rfind("tap ", 0) == 0)
            EXPECT_NE(std::string::npos, line.find("-> hits " + name.substr(name.rfind('/') + 1))) << sectionOf[i] << ": step " << i << " " << line << "\n" << output;
        else if (step.rfind("touch card:", 0) == 0 || step.rfind("drag card:", 0) == 0)
            EXPECT_NE(std::string::npos, line.find("-> hits view")) << sectionOf[i] << ": step " << i << " " << line << "\n" << output;
        else if (step.rfind("wait ", 0) == 0 || step.rfind("seen ", 0) == 0)
            EXPECT_NE(std::string::npos, line.find("-> ok")) << sectionOf[i] << ": step " << i << " " << line << "\n" << output;
    }
    EXPECT_NE(std::string::npos, ShopsStep(output, 6, "wait RunePickScreen").find(" top rune_pick")) << output;
    const AreasRun run{output, bundle, world.Folder()};
    for (const AreasCheck& check : kAreasChecks)
    {
        SCOPED_TRACE(check.name);
        check.expect(run);
    }
}
