using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using static ProbeSteps;
using R = ProtocolNames.Regions;
using T = ProtocolNames.CardTemplate;

// Logs in at the game-server peer and walks the content kit's region and
// spot screens, logging ("RegionsProbe <what>") what they show. The test's
// scripted input taps the current region's node on the map, a site of the
// region detail, the opponent's fight button, a spot entry's detail button,
// the list's shop link and a goods entry's buy button: the probe waits for
// each tap's frame and logs what it changed. Between the taps it calls the
// screens' own handlers for the steps the test reads from the log (the paid
// action, a locked site, the late map answer, the quiet reload, the empty
// list). Screenshots: map.png (the pips and lock markers), opponent.png
// (the reward cells) and spots.png (the entries).
public class RegionsProbe : MonoBehaviour
{
    public string taps = "";
    public string points = "";

    ScriptedTaps tapList;
    readonly HashSet<ResultPopup> seenPopups = new HashSet<ResultPopup>();

    static void Log(string line) { Console.WriteLine("RegionsProbe " + line); }

    void Start()
    {
        tapList = new ScriptedTaps(taps, points);
        StartCoroutine(Run());
    }

    // Holds the frames back while the probe is not yet ready for its next
    // tap and sleeps briefly while it awaits an answer; full speed otherwise.
    void Update() { tapList.Pace(); }

    // Waits for the scripted tap n: logs the frame, that the screen was
    // ready before it and what the tap's point hits, then waits two frames
    // past it and for the condition.
    IEnumerator AfterTap(int n, Func<bool> done)
    {
        bool ready = n < tapList.Count && tapList.Reach(n);
        Log("ready for tap " + n + " " + ready + " at frame " + Time.frameCount);
        if (n >= tapList.Count)
            yield break;
        int before = tapList.Frame(n) - 1;
        yield return StartCoroutine(Until(() => Time.frameCount >= before));
        Log("tap " + n + " hits " + HitAt(tapList.X(n), tapList.Y(n)));
        yield return StartCoroutine(tapList.Past(n));
        yield return StartCoroutine(Until(done));
    }

    static void LogPoint(string what, Component c)
    {
        Vector3 p = ScreenPoint(c != null ? c.transform : null);
        Log("point " + what + " " + N(p.x) + " " + N(p.y));
    }

    // A widget's rectangle on the screen (top-left origin) from its centre
    // and scale.
    static void LogRect(string what, Component widget)
    {
        Log("rect " + what + " " + ScreenRect(widget != null ? widget.transform : null));
    }

    static string On(Component c) { return c != null && c.gameObject.activeInHierarchy ? "1" : "0"; }

    static T Top<T>() where T : Component
    {
        GameObject top = ScreenStack.Instance().Top();
        return top != null ? top.GetComponent<T>() : null;
    }

    static string Key(GameTextLabel label) { return label != null ? label.GetTextKey() : "-"; }

    // The two-text or confirm popup the last step opened: its name and key;
    // every popup is closed again.
    static string TakeOverlay()
    {
        ScreenStack stack = ScreenStack.Instance();
        GameObject top = null;
        foreach (GameObject p in stack.popupQueue)
            top = p;
        if (top == null)
            return "none";
        string key = "-";
        TwoLabelPanel panel = top.GetComponentInChildren<TwoLabelPanel>();
        if (panel != null && panel.firstLabelObject != null)
            key = panel.firstLabelObject.GetComponent<GameTextLabel>().GetTextKey();
        LabelHolder holder = top.GetComponentInChildren<LabelHolder>();
        if (holder != null && holder.label != null)
        {
            key = holder.label.GetTextKey();
            if (holder.label.formatArgs != null)
                key += " [" + string.Join(",", holder.label.formatArgs) + "]";
        }
        return top.name + " " + key;
    }

    static IEnumerator CloseOverlays()
    {
        ScreenStack stack = ScreenStack.Instance();
        int n = 0;
        while (stack.popupQueue.Count > 0 && n++ < 10)
        {
            GameObject front = stack.popupQueue.Peek();
            PopupPanel panel = front != null ? front.GetComponentInChildren<PopupPanel>() : null;
            if (panel != null)
                panel.OnBackKey(false);
            else
                stack.ClosePopup(front);
            yield return null;
        }
    }

    static Response Answer(string json)
    {
        Response r = new Response();
        r.SetRoot(JsonText.Parse(json));
        return r;
    }

    ResultPopup NewPopup()
    {
        foreach (ResultPopup p in FindObjectsOfType(typeof(ResultPopup)))
            if (p != null && !seenPopups.Contains(p) && p.gameObject.activeInHierarchy)
            {
                seenPopups.Add(p);
                return p;
            }
        return null;
    }

    // A screen a tap should have opened and did not: logged, and the run ends.
    static bool Missing(Component c, string what)
    {
        if (c != null)
            return false;
        Log("no " + what + " (top " + (ScreenStack.Instance().Top() != null ? ScreenStack.Instance().Top().name : "none") + ")");
        Application.Quit();
        return true;
    }

    // Two card templates, 101 (two stars) and 102 (three), for the reward
    // cards the peer names.
    static string Row(string key, string name, int grade)
    {
        return "{\"" + T.M10 + "\": \"101\", \"" + T.M11 + "\": \"201\", \"" + T.M14 + "\": \"301\", \"" + T.M03 + "\": \"slot\", \"" + T.ArrayC +
               "\": [0, 10, 30, 60, 100, 150, 210, 280, 360, 450], \"" + T.Key + "\": \"" + key + "\", \"" + T.Name + "\": \"" + name + "\", \"" +
               T.Grade + "\": " + grade + ", \"" + T.TypeCode + "\": \"1\", \"" + T.M16 + "\": 3, \"" + T.ArrayA +
               "\": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], \"" + T.ArrayB + "\": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]}";
    }

    static string Markers(RegionMap map, Func<RegionNode, Component> part)
    {
        string text = "";
        foreach (GameObject o in map.nodes)
            text += On(part(o.GetComponent<RegionNode>()));
        return text;
    }

    IEnumerator Run()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        yield return StartCoroutine(ProbeSteps.LogInTestAccount());
        PlayerSession session = PlayerSession.Instance();
        session.RequestPlayer();
        yield return StartCoroutine(Until(() => session.GetPlayer() != null));
        Log("player gold " + PlayerSession.Profile.GetGems());
        PlayerPrefsFlag.SetBattleSpeed(4);
        DataTable.Instance().Fill(JsonText.Parse("[" + Row("101", "Ember", 2) + ", " + Row("102", "Tide", 3) + "]"));
        ScreenStack stack = ScreenStack.Instance();
        RegionContext context = RegionContext.Instance();

        // The map: level 15 makes region 2 the current one; three attempts
        // used leave two pips.
        stack.Open(R.RegionMapPath);
        RegionMap map = null;
        yield return StartCoroutine(Until(() => (map = Top<RegionMap>()) != null && map.Pips() != null));
        yield return StartCoroutine(Frames(5));
        PipBar pips = map.Pips();
        string shown = "";
        foreach (UIImageWidget p in pips.pips)
            shown += On(p);
        Log("map level " + map.levelLabel.Text + " current " + context.currentRegionIndex + " id " + context.currentRegionId + " markers " +
            Markers(map, n => n.lockMarker) + " overlays " + Markers(map, n => n.lockOverlay) + " states " + Markers(map, n => n.stateLabel));
        Log("map pips value " + pips.value + " shown " + shown + " cooldown " + On(map.cooldownCountdown) + " skip " + On(map.cooldownPartB) +
            " new " + On(map.newMarker.transform) + " holder [" + map.holderNameLabel.Text + "] none " + On(map.noHolderLabel));
        Log("map holder markup " + map.holderNameLabel.SupportsEncoding);
        RegionNode first = map.nodes[0].GetComponent<RegionNode>(), second = map.nodes[1].GetComponent<RegionNode>();
        Log("node 1 state " + Key(first.stateLabel) + " [" + first.stateLabel.GetText() + "] node 3 state " +
            Key(map.nodes[2].GetComponent<RegionNode>().stateLabel) + " [" + map.nodes[2].GetComponent<RegionNode>().stateLabel.GetText() + "]");
        for (int i = 0; i < 5; ++i)
            LogRect("pip" + (i + 1), pips.pips[i]);
        LogRect("lock1", first.lockMarker);
        LogRect("lock2", second.lockMarker);
        LogPoint("node2", second);
        Application.CaptureScreenshot("map.png");
        yield return StartCoroutine(Frames(2));
        // A locked node's tap shows the message and sends nothing.
        first.OnClick();
        yield return StartCoroutine(Frames(3));
        Log("locked node opens " + TakeOverlay());
        yield return StartCoroutine(CloseOverlays());
        // The skip while no cooldown runs does nothing.
        map.OnSkipClick();
        yield return null;
        Log("skip without cooldown opens " + TakeOverlay());

        // Tap 0: the current region's node; no opponent: the region detail.
        RegionDetail detail = null;
        yield return StartCoroutine(AfterTap(0, () => (detail = Top<RegionDetail>()) != null));
        if (Missing(detail, "region detail"))
            yield break;
        yield return StartCoroutine(Frames(3));
        string locks = "";
        foreach (UITextWidget l in detail.siteRequirementLabels)
            locks += On(l);
        Vector3 s1 = detail.site1.transform.localPosition, s5 = detail.site5.transform.localPosition;
        Log("detail mode " + context.detailMode + " region [" + detail.regionNameLabel.GetText() + "] level [" + detail.levelLabel.GetText() +
            "] locked " + locks + " site1 " + N(s1.x) + "," + N(s1.y) + " site5 " + N(s5.x) + "," + N(s5.y) + " pips " + detail.Pips().value);
        detail.OnSiteClick5();
        yield return StartCoroutine(Frames(3));
        Log("locked site opens " + TakeOverlay());
        yield return StartCoroutine(CloseOverlays());
        LogPoint("site3", detail.site3);

        // Tap 1: site 3, reached: the challenge opens the opponent screen.
        OpponentInfo opponent = null;
        yield return StartCoroutine(AfterTap(1, () => (opponent = Top<OpponentInfo>()) != null));
        if (Missing(opponent, "opponent screen"))
            yield break;
        yield return StartCoroutine(Frames(3));
        string cells = "";
        foreach (GameObject c in opponent.rewardCells)
            cells += " " + c.name + "@" + N(c.transform.localPosition.x) + "," + N(c.transform.localPosition.y);
        Log("opponent [" + opponent.opponentNameLabel.Text + "] [" + opponent.opponentLevelLabel.Text + "] status [" + opponent.statusLabel.Text +
            "] free " + On(opponent.freeMarker) + " cells" + cells);
        Log("opponent name markup " + opponent.opponentNameLabel.SupportsEncoding);
        Log("challenged region [" + context.challengedRegionName + "] mode " + context.detailMode);
        LogRect("cell1", opponent.rewardCells[0].transform.Find("Back"));
        Application.CaptureScreenshot("opponent.png");
        yield return StartCoroutine(Frames(2));
        // The paid action: free first (no confirmation), then a confirmed
        // cost of 10 taken from the server's balance.
        int gold = PlayerSession.Profile.GetGems();
        opponent.OnPaidActionClick();
        yield return StartCoroutine(Until(() => opponent.statusLabel.Text != "Ready"));
        Log("free action status [" + opponent.statusLabel.Text + "] cost " + opponent.actionCost + " free " + On(opponent.freeMarker) + " gold " +
            gold + " -> " + PlayerSession.Profile.GetGems());
        opponent.OnPaidActionClick();
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > 0));
        yield return StartCoroutine(Frames(2));
        Log("paid action asks " + TakeOverlay());
        stack.popupQueue.Peek().GetComponentInChildren<LabelHolder>().OnButton1();
        yield return StartCoroutine(Until(() => opponent.actionCost == 20));
        Log("paid action status [" + opponent.statusLabel.Text + "] cost " + opponent.actionCost + " gold " + PlayerSession.Profile.GetGems());
        LogPoint("fight", opponent.transform.Find("Fight"));

        // Tap 2: the fight; the peer's region battle is won, the opponent
        // left, the detail reloaded, and the status moves the region on.
        FightController battle = null;
        yield return StartCoroutine(AfterTap(2, () => (battle = FindObjectOfType(typeof(FightController)) as FightController) != null));
        if (Missing(battle, "battle screen"))
            yield break;
        Log("battle mode " + (battle != null ? battle.mode : -1));
        ResultPopup popup = null;
        yield return StartCoroutine(Until(() => (popup = NewPopup()) != null));
        Log("battle result " + (battle != null ? battle.result : -1) + " popup " + (popup != null));
        if (popup != null)
            popup.Close(false);
        yield return StartCoroutine(Until(() => opponent == null && stack.popupQueue.Count > 0 && context.level == 25));
        yield return StartCoroutine(Frames(5));
        Log("after battle top " + stack.Top().name + " opponent gone " + (opponent == null) + " level " + context.level + " region [" +
            detail.regionNameLabel.GetText() + "] current " + context.currentRegionIndex + " " + TakeOverlay() + " pips " + detail.Pips().value);
        yield return StartCoroutine(CloseOverlays());

        // A map closed before its answer is never refreshed by it.
        stack.BackToFirst();
        yield return null;
        // The map is closed in the frame it opened and sent its request.
        RegionMap late = null;
        bool opened = false;
        stack.OpenWithCallback(R.RegionMapPath, screen => {
            late = screen != null ? screen.GetComponent<RegionMap>() : null;
            opened = true;
            stack.Back(screen);
        });
        yield return StartCoroutine(Until(() => opened));
        yield return null;
        Log("late map closed " + (late == null));
        context.RequestStatus();
        yield return StartCoroutine(Frames(60));
        Log("late map still closed " + (Top<RegionMap>() == null));

        // A status answer without six regions of at most five sites sends the
        // map back, with its line.
        stack.Open(R.RegionMapPath);
        RegionMap checkedMap = null;
        yield return StartCoroutine(Until(() => (checkedMap = Top<RegionMap>()) != null && checkedMap.Pips() != null));
        checkedMap.OnStatusAnswer(Answer("{\"code\": 1, \"data\": {\"feature_level\": \"15\", \"regions\": [{\"sites\": []}]}}"));
        yield return null;
        Log("five regions send the map back " + (checkedMap == null) + " top " + stack.Top().name);

        // The spot list: three entries; tap 3 opens the first one's detail.
        stack.Open(R.SpotListPath);
        SpotList list = null;
        yield return StartCoroutine(Until(() => (list = Top<SpotList>()) != null && list.items != null && list.items.Length > 0));
        yield return StartCoroutine(Frames(5));
        // Each header figure after its caption: the kit's text of the gems
        // and of the spots held, the figures the world's answer.
        GameTextLabel gemsCaption = list.transform.Find("HeaderFirstCaption").GetComponent<GameTextLabel>();
        GameTextLabel heldCaption = list.transform.Find("HeaderSecondCaption").GetComponent<GameTextLabel>();
        Log("spots " + list.items.Length + " headers [" + gemsCaption.GetText() + " " + list.headerFirstLabel.Text + "] [" +
            heldCaption.GetText() + " " + list.headerSecondLabel.Text + "] rows in the scroll area " +
            (list.scrollView != null && list.grid.transform.parent == list.scrollView.transform));
        for (int i = 0; i < list.items.Length; ++i)
        {
            SpotItem e = list.items[i].GetComponent<SpotItem>();
            Log("spot " + list.items[i].name + " [" + e.titleLabel.Text + "] [" + e.nameLabel.Text + "] [" + e.progressLabel.Text + "] remark [" +
                e.remarkLabel.Text + "] status " + Key(e.statusLabel) + " countdown " + On(e.countdown) + " marker " + On(e.marker));
        }
        Log("spot holder markup " + list.items[0].GetComponent<SpotItem>().nameLabel.SupportsEncoding);
        LogRect("spot0", list.items[0].transform.Find("Back"));
        Application.CaptureScreenshot("spots.png");
        yield return StartCoroutine(Frames(2));
        LogPoint("detail0", list.items[0].transform.Find("Detail"));
        GameObject oldEntry = list.items[0];
        SpotDetail spot = null;
        yield return StartCoroutine(AfterTap(3, () => (spot = Top<SpotDetail>()) != null && spot.detailData != null && spot.reward1 != null));
        if (Missing(spot, "spot detail"))
            yield break;
        yield return StartCoroutine(Frames(3));
        Log("spot detail [" + spot.titleLabel.Text + "] [" + spot.progressLabel.Text + "] bar " + spot.progressBar.GetFillRatio().ToString("0.00", CultureInfo.InvariantCulture) +
            " status " + Key(spot.statusLabel) + " holder [" + spot.holderNameLabel.Text + "] [" + spot.holderRatingLabel.Text + "] rewards " +
            On(spot.rewardPanel1) + On(spot.rewardPanel2) + On(spot.rewardPanel3) + " [" + spot.rewardName1.Text + "] list shown " + list.gameObject.activeSelf +
            " selected " + SpotContext.Instance().selectedSpotId + " outcome " + spot.ChallengeOutcome());
        Log("spot detail holder markup " + spot.holderNameLabel.SupportsEncoding);
        spot.OnSpeedUpClick();
        yield return null;
        Log("speed-up without cooldown opens " + TakeOverlay());
        // A cooldown of 61 s asks for 2 minutes; at the threshold the
        // challenge shows the message; without progress it does nothing.
        spot.cooldown.SetSeconds(61);
        spot.OnSpeedUpClick();
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > 0));
        yield return null;
        Log("speed-up at 61 s asks " + TakeOverlay());
        yield return StartCoroutine(CloseOverlays());
        int threshold = spot.cooldownThreshold;
        spot.cooldownThreshold = spot.CooldownLeft();
        Log("outcome at the threshold " + spot.ChallengeOutcome());
        spot.OnChallengeClick();
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > 0));
        yield return null;
        Log("challenge at the threshold opens " + TakeOverlay());
        yield return StartCoroutine(CloseOverlays());
        int progress = spot.progressValue;
        spot.progressValue = 0;
        Log("outcome without progress " + spot.ChallengeOutcome());
        spot.progressValue = progress;
        spot.cooldownThreshold = threshold;
        spot.cooldown.SetSeconds(0);
        // The holder list: two holders fill the first two of five rows.
        spot.OnHoldersClick();
        SpotHolderRows rows = null;
        yield return StartCoroutine(Until(() => (rows = FindObjectOfType(typeof(SpotHolderRows)) as SpotHolderRows) != null));
        yield return null;
        string shownRows = "";
        foreach (GameTextLabel row in rows.Rows())
            shownRows += On(row);
        Log("holders rows " + shownRows + " caption " + Key(rows.caption) + " first " + Key(rows.row1) + " [" + string.Join(",", rows.row1.formatArgs) + "]");
        rows.Fill(JsonText.Parse("[{}, {}, {}, {}, {}, {}, {}]"));
        shownRows = "";
        foreach (GameTextLabel row in rows.Rows())
            shownRows += On(row);
        Log("seven holders rows " + shownRows);
        yield return StartCoroutine(CloseOverlays());
        // Back: the list shows again and reloads quietly, its old entries
        // destroyed.
        spot.OnBackClick();
        yield return StartCoroutine(Until(() => list.gameObject.activeSelf && list.items != null && list.items.Length > 0 && list.items[0] != oldEntry));
        yield return null;
        Log("back list shown " + list.gameObject.activeSelf + " rebuilt " + (oldEntry == null) + " entries " + list.items.Length + " children " +
            list.grid.transform.childCount);
        // The held spot's action: the marker goes, the headers refresh.
        SpotItem held = list.items[1].GetComponent<SpotItem>();
        string header = list.headerFirstLabel.Text;
        held.OnActionClick();
        yield return StartCoroutine(Until(() => list.headerFirstLabel.Text != header));
        yield return StartCoroutine(Frames(3));
        Log("action marker " + On(held.marker) + " header [" + header + "] -> [" + list.headerFirstLabel.Text + "]");
        yield return StartCoroutine(CloseOverlays());
        LogPoint("shoplink", list.transform.Find("ShopLink"));

        // Tap 4: the shop; tap 5: buy the first goods.
        SpotShopList shop = null;
        yield return StartCoroutine(AfterTap(4, () => (shop = Top<SpotShopList>()) != null && shop.items != null && shop.items.Length > 0));
        if (Missing(shop, "spot shop"))
            yield break;
        yield return StartCoroutine(Frames(3));
        SpotShopItem goods = shop.items[0].GetComponent<SpotShopItem>();
        Log("shop goods " + shop.items.Length + " [" + goods.nameLabel.Text + "] price " + goods.price + " buy " + On(goods.buyButton));
        LogPoint("buy0", goods.buyButton);
        header = list.headerFirstLabel.Text;
        int before = PlayerSession.Profile.GetGems();
        yield return StartCoroutine(AfterTap(5, () => !goods.buyButton.gameObject.activeSelf && list.headerFirstLabel.Text != header));
        Log("bought buy " + On(goods.buyButton) + " header [" + list.headerFirstLabel.Text + "] local gold " + before + " -> " + PlayerSession.Profile.GetGems());

        shop.OnBackClick();
        yield return null;

        // The reward preview: two first-group cards with their names, three
        // of the second group; other counts hide their group.
        stack.Open(R.SpotPreviewPath);
        SpotRewardPreview preview = null;
        yield return StartCoroutine(Until(() => (preview = Top<SpotRewardPreview>()) != null && preview.secondCard1 != null));
        yield return null;
        Log("preview first " + On(preview.firstPanel1) + On(preview.firstPanel2) + On(preview.firstPanel3) + " [" + preview.firstName1.Text + "] [" +
            preview.firstName2.Text + "] stars " + preview.firstStars2.GetChild(2).gameObject.activeSelf + " second " + On(preview.secondPanel1) +
            On(preview.secondPanel2) + On(preview.secondPanel3) + On(preview.secondPanel4) + On(preview.secondPanel5));
        preview.HideRewardPanels();
        preview.OnPreviewAnswer(Answer("{\"code\": 1, \"data\": {\"reward_ids\": [101, 102, 101, 102], \"bonus_ids\": [101, 101, 101, 101, 101, 101]}}"));
        Log("preview of 4 and 6 ids first " + On(preview.firstPanel1) + " second " + On(preview.secondPanel1));
        preview.OnPreviewAnswer(Answer("{\"code\": 1, \"data\": {\"reward_ids\": [999, 102], \"bonus_ids\": [101, 102, 101, 102, 101]}}"));
        Log("preview of an unknown id first " + On(preview.firstPanel1) + On(preview.firstPanel2) + " second " + On(preview.secondPanel1) +
            On(preview.secondPanel2) + On(preview.secondPanel3) + On(preview.secondPanel4) + On(preview.secondPanel5));
        preview.OnBackClick();
        yield return null;

        // The records: the first reward kind present decides what shows.
        list.OnSecondLinkClick();
        SpotRecordList records = null;
        yield return StartCoroutine(Until(() => (records = Top<SpotRecordList>()) != null && records.items != null && records.items.Length > 0));
        yield return null;
        foreach (GameObject o in records.items)
        {
            SpotRecordItem r = o.GetComponent<SpotRecordItem>();
            Log("record " + o.name + " kind " + r.shownKind + " icon " + On(r.rewardIcon) + " badge " + On(r.countBadge) + " currency " + On(r.currencyIcon) +
                " frame " + r.frame.GetImageName() + " caption " + Key(r.rewardLabel) + " [" + string.Join(",", r.rewardLabel.formatArgs ?? new string[0]) +
                "] info " + (r.InfoTarget() ?? "none"));
        }
        // A card reward's tap opens the information screen with its marker, an
        // item reward's without it.
        foreach (int i in new[] { 0, 1 })
        {
            records.items[i].GetComponent<SpotRecordItem>().OnItemClick();
            ItemInfoPopup info = null;
            yield return StartCoroutine(Until(() => (info = (ItemInfoPopup)FindObjectOfType(typeof(ItemInfoPopup))) != null && info.itemId != null));
            yield return null;
            Log("record tap " + records.items[i].name + " opens " + info.itemId + " marker " + On(info.marker));
            ScreenStack.Instance().ClosePopup(info.gameObject);
            yield return StartCoroutine(Until(() => FindObjectOfType(typeof(ItemInfoPopup)) == null));
        }
        records.OnBackClick();
        yield return null;

        // An empty list closes the list and opens the other screen.
        list.OnListAnswer(Answer("{\"code\": 1, \"data\": {\"spots\": [], \"header_first\": \"x\"}}"));
        yield return StartCoroutine(Until(() => list == null && stack.Top() != null && stack.Top().name == ScreenStack.NameOf(R.NoSpotsPath)));
        Log("empty list gone " + (list == null) + " top " + (stack.Top() != null ? stack.Top().name : "none"));
        Log("done");
        Application.Quit();
    }
}
