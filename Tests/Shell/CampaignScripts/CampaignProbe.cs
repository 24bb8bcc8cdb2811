using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using static ProbeSteps;
using C = ProtocolNames.Campaign;
using G = ProtocolNames.Guides;

// Opens the content kit's chapter map against the game-server peer and logs
// ("CampaignProbe <what>") what it shows. The test's scripted input taps the
// first stage's node, the stage popup's start button and the battle result
// popup's close button: the probe waits for each tap and logs what changed
// (the battle is the peer's, played in one answer; the won battle brings the
// stage's third star). Then, by code: the maze stage's attempt popup and
// its state, the maze floor it opens with a walk to the floor's battle cell
// and the battle won at the peer, a free and a paid attempt and a multi-run; the challenge
// list, a fight and the detail's reset; the friends guide started by the
// maze stage's tap for a player who finished the cards guide, then the
// mail guide on the maze floor's gate; last, a progress and a challenge
// answer that come after the end of the session that asked for them (by
// each path that ends one), and the last player's chat after that end.
// Screenshots: map.png (two stars on
// the first node), popup.png, stars.png (three stars).
public class CampaignProbe : MonoBehaviour
{
    public string taps = "";
    public string points = "";

    ScriptedTaps tapList;

    static void Log(string line) { Console.WriteLine("CampaignProbe " + line); }

    void Start()
    {
        tapList = new ScriptedTaps(taps, points);
        StartCoroutine(Road());
    }

    // Holds the frames back while the probe is not yet ready for its next
    // tap and sleeps briefly while it awaits an answer; full speed otherwise.
    void Update() { tapList.Pace(); }

    IEnumerator AfterTap(int n, Func<bool> done)
    {
        Log("ready for tap " + n + " " + tapList.Reach(n) + " frame " + Time.frameCount);
        Log("tap " + n + " hits " + HitAt(tapList.X(n), tapList.Y(n)));
        yield return StartCoroutine(tapList.Past(n));
        yield return StartCoroutine(Until(done));
    }

    static Camera UiCamera()
    {
        UICamera ui = ScreenStack.Instance().uiCamera;
        return ui != null ? ui.GetComponent<Camera>() : null;
    }

    static void LogRect(string what, Transform t, float w, float h)
    {
        Camera camera = UiCamera();
        if (camera == null || t == null)
        {
            Log("rect " + what + " none");
            return;
        }
        Vector3 a = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(-w / 2, h / 2, 0f)));
        Vector3 b = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(w / 2, -h / 2, 0f)));
        Log("rect " + what + " " + N(a.x) + " " + N(Screen.height - a.y) + " " + N(b.x) + " " + N(Screen.height - b.y));
    }

    // The screen rectangle round a parent's children, each `size` wide and
    // high, grown by a margin of 4.
    static void LogChildrenRect(string what, Transform parent, float size)
    {
        Camera camera = UiCamera();
        if (camera == null || parent == null || parent.childCount == 0)
        {
            Log("rect " + what + " none");
            return;
        }
        float left = float.MaxValue, top = float.MaxValue, right = float.MinValue, bottom = float.MinValue;
        for (int i = 0; i < parent.childCount; ++i)
        {
            Vector3 p = camera.WorldToScreenPoint(parent.GetChild(i).position);
            left = Math.Min(left, p.x - size / 2);
            right = Math.Max(right, p.x + size / 2);
            top = Math.Min(top, Screen.height - p.y - size / 2);
            bottom = Math.Max(bottom, Screen.height - p.y + size / 2);
        }
        Log("rect " + what + " " + N(left - 4) + " " + N(top - 4) + " " + N(right + 4) + " " + N(bottom + 4));
    }

    // Closes whatever the notices and overlays put up, logging each.
    void DismissPopups()
    {
        ScreenStack stack = ScreenStack.Instance();
        int dismissed = 0;
        while (stack.popupQueue.Count > 0 && dismissed++ < 20)
        {
            GameObject front = stack.popupQueue.Peek();
            PopupPanel panel = front != null ? front.GetComponentInChildren<PopupPanel>() : null;
            Log("dismissed " + (front != null ? front.name : "null"));
            if (panel != null)
                panel.OnBackKey(false);
            else
                stack.ClosePopup(front);
        }
    }

    static int Gems() { return CampaignSession.Get(C.GemsMember); }

    static string NodeLine(StageNode node)
    {
        Vector3 p = node.transform.localPosition;
        return node.stageId + " at " + N(p.x) + "," + N(p.y) + " stars " + node.StarCount();
    }

    ChapterMapScreen map;

    // The widgets' picture names, each marked when the atlas has no such
    // picture (the widget then draws nothing).
    static string Pictures(params UIImageWidget[] widgets)
    {
        List<string> names = new List<string>();
        foreach (UIImageWidget w in widgets)
            names.Add(w == null ? "none" : w.GetImageName() + (w.GetSprite() != null ? "" : " missing"));
        return string.Join(", ", names.ToArray());
    }

    void LogNodes(string what)
    {
        List<string> nodes = new List<string>();
        foreach (StageNode node in map.stagePage.nodes)
            nodes.Add(node != null ? NodeLine(node) : "_");
        Log(what + " " + string.Join("; ", nodes.ToArray()) + " stars " + map.starsText.Text + " percent " + map.percentText.Text);
    }

    IEnumerator Road()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        DataTable.Instance().Fill(JsonText.Parse(
            "[{\"key\": \"101\", \"name\": \"Flame Knight\", \"grade\": 5, \"type\": \"1\"}, {\"key\": \"102\", \"name\": \"Tide Mage\", \"grade\": 3, \"type\": \"3\"}]"));
        PlayerSession.Instance().player = new PlayerData(JsonText.Parse(
            "{\"id\": \"1001\", \"name\": \"Ann\", \"level\": 12, \"energy\": 30, \"gold\": 500, \"gem\": 50}"));
        PlayerPrefsFlag.SetBattleSpeed(4);
        ScreenStack stack = ScreenStack.Instance();
        // Opened as home's button opens it: before any progress answer, so
        // the map asks for its store itself and shows its chapters then.
        Log("progress before the map " + (CampaignSession.Progress() != null));
        stack.Open(C.MapScreenPath);
        yield return StartCoroutine(Until(() => (map = stack.Top() != null ? stack.Top().GetComponent<ChapterMapScreen>() : null) != null &&
                                                 map.stagePage != null && ProbeSteps.TransitionEnded()));
        yield return StartCoroutine(Frames(5));
        LogNodes("map");
        Log("buttons " + map.chapterButtons[0].locked + " " + map.chapterButtons[1].locked + " selected " + map.selectedButtonIndex);
        Log("done marks " + map.chapterButtons[0].completeMark.gameObject.activeSelf + " " + map.chapterButtons[1].completeMark.gameObject.activeSelf);
        Log("pictures map " + Pictures(map.chapterButtons[0].frameImage, map.chapterButtons[1].frameImage, map.bannerImage,
                                   map.stagePage.nodes[0].kindImage));
        StageNode first = map.stagePage.nodes[0];
        LogChildrenRect("stars11", first.starParent.transform, 28);
        Application.CaptureScreenshot("map.png");
        yield return StartCoroutine(Frames(3));

        // Tap 0: the first stage's node opens its popup (two stars, so no
        // battle at once).
        yield return StartCoroutine(AfterTap(0, () => map.stagePopup != null));
        yield return StartCoroutine(Frames(3));
        StagePopup popup = map.stagePopup as StagePopup;
        Log("popup " + (popup != null) + " stars " + (popup != null ? popup.stars : -1) + " cost " + (popup != null ? popup.costText.Text : "") +
            " icons " + (popup != null ? popup.rewardRow.transform.childCount : 0));
        if (popup != null)
        {
            List<string> views = new List<string>();
            foreach (StageRewardItem item in popup.itemViews)
                views.Add(item.index + ":" + item.gameObject.activeSelf + ":" + (item.GetComponent<Collider>() != null && item.GetComponent<Collider>().enabled) +
                          ":" + (item.earnedPart != null) + ":" + (item.rewardPart != null));
            Log("steps " + string.Join(" ", views.ToArray()));
        }
        if (popup != null)
        {
            LogChildrenRect("popupstars", popup.rewardRow.transform, 32);
            Log("pictures popup " + Pictures(popup.stageImage));
            // Each figure a new player meets is named: the dot of a star
            // still to earn, the badge of stars earned and the energy the
            // start costs, each caption just below or beside its figure.
            Log("popup captions " + Caption(popup.transform, "Next", new Vector3(0, -28, 0)) + " | " +
                Caption(popup.transform, "Earned", new Vector3(0, -28, 0)) + " | " +
                Caption(popup.transform, "Start/Cost", new Vector3(-76, 0, 0)));
        }
        Application.CaptureScreenshot("popup.png");
        yield return StartCoroutine(Frames(3));

        // Tap 1: the start button starts the stage's battle; the peer plays
        // it in one answer and the result popup opens.
        FightController battle = null;
        ResultPopup result = null;
        yield return StartCoroutine(AfterTap(1, () => (battle = FindObjectOfType(typeof(FightController)) as FightController) != null));
        yield return StartCoroutine(Until(() => (result = FindObjectOfType(typeof(ResultPopup)) as ResultPopup) != null));
        Log("battle mode " + battle.GetMode() + " key " + battle.opponentKey + " result " + battle.result + " popup " + (result != null));
        yield return StartCoroutine(Frames(20));
        // The popup's coins and second reward are the sums of the result's
        // reward lists, whose item texts the campaign result reads too.
        Log("battle popup numbers " + result.firstNumberLabel.Text + " " + result.thirdNumberLabel.Text);

        // Tap 2: the result popup's close button leaves the battle; the
        // result gives the stage its third star.
        yield return StartCoroutine(AfterTap(2, () => map.lastResult != null));
        yield return StartCoroutine(Frames(10));
        DismissPopups();
        yield return StartCoroutine(Until(() => stack.Top() == map.gameObject && ProbeSteps.TransitionEnded()));
        yield return StartCoroutine(Frames(30));
        DismissPopups();
        yield return StartCoroutine(Frames(10));
        LogNodes("after");
        StageProgress sp = CampaignSession.Progress().FindStage("11");
        Log("progress 11 stars " + sp.GetStars() + " complete " + sp.IsComplete() + " energy " + CampaignSession.Get(C.EnergyMember) +
            " gold " + CampaignSession.Get(C.CoinsBalance) + " highest " + CampaignSession.highestGrade);
        LogChildrenRect("stars11after", map.stagePage.nodes[0].starParent.transform, 28);
        Application.CaptureScreenshot("stars.png");
        yield return StartCoroutine(Frames(3));

        // A dialogue line over the map: the kit's line popup, its band moved
        // over the first node's stars, hides them (the popup is in front of
        // the screen below it).
        MarqueeQueue.Push(new MarqueeMessage { message = "Over the stars", firstName = "Ann", firstId = "101" });
        MarqueeQueue.ShowNext(null);
        yield return StartCoroutine(Until(() => MarqueeQueue.Current != null));
        Transform starRow = map.stagePage.nodes[0].starParent.transform;
        Transform line = MarqueeQueue.Current.transform;
        line.position = new Vector3(line.position.x, starRow.position.y, line.position.z);
        yield return StartCoroutine(Frames(3));
        LogChildrenRect("starsundermarquee", starRow, 28);
        Application.CaptureScreenshot("marquee.png");
        yield return StartCoroutine(Frames(3));
        MarqueeQueue.ShowNext(null);
        yield return StartCoroutine(Frames(3));

        // The result's rules by direct calls: a lost battle and a win whose
        // grade is not 1 change no stars; a first win of stage 12 creates
        // its record and opens stage 13; energy is the answer's; a bad item
        // stops the item loop with a log line; a null result is logged.
        map.currentStageId = "12";
        map.OnBattleFinished(false, JsonText.Parse("{\"win_grade\": \"1\", \"energy\": 25}"));
        bool lostNone = CampaignSession.Progress().FindStage("12") == null;
        map.OnBattleFinished(true, JsonText.Parse("{\"win_grade\": \"0\", \"energy\": 25}"));
        bool gradeNone = CampaignSession.Progress().FindStage("12") == null;
        map.OnBattleFinished(true, JsonText.Parse("{\"win_grade\": \"1\", \"energy\": 19, \"rewards1\": [\"coin_x\"]}"));
        StageProgress twelve = CampaignSession.Progress().FindStage("12");
        map.OnBattleFinished(true, null);
        yield return StartCoroutine(Frames(10));
        DismissPopups();
        Log("rules lost " + lostNone + " grade " + gradeNone + " created " + (twelve != null ? twelve.GetStars() : -1) + " new " + map.lastResult.newStage +
            " energy " + CampaignSession.Get(C.EnergyMember) + " open " + map.stagePage.OpenCount());

        // The stage popup of the complete stage: its runs at the peer and
        // its opponent list (stars 3: four icons each).
        GameObject shown = Instantiate(map.stagePopupPrefab) as GameObject;
        shown.transform.parent = map.transform;
        shown.transform.localPosition = Vector3.zero;
        shown.transform.localScale = Vector3.one;
        StagePopup again = shown.GetComponent<StagePopup>();
        map.stagePopup = again;
        again.Show(map, "11");
        Log("complete popup cost " + again.costText.Text + " next mark " + (again.nextStarMark != null));
        // The destroyed mark takes its caption with it (gone at the frame's end).
        yield return StartCoroutine(Frames(1));
        Log("complete popup next caption " + (again.transform.Find("Next/Caption") != null));
        int queued = stack.popupQueue.Count;
        again.OnRunManyButton();
        yield return StartCoroutine(Until(() => CampaignSession.Get(C.EnergyMember) != 19));
        yield return StartCoroutine(Frames(10));
        Log("runs energy " + CampaignSession.Get(C.EnergyMember) + " gold " + CampaignSession.Get(C.CoinsBalance) + " notices " + (stack.popupQueue.Count - queued));
        DismissPopups();
        // The runs' answer names the battles they left in the records: the
        // record screen comes with their count; back from it to the map.
        BattleRecordScreen records = null;
        yield return StartCoroutine(Until(() => (records = stack.Top() != null ? stack.Top().GetComponent<BattleRecordScreen>() : null) != null &&
                                                 ProbeSteps.TransitionEnded()));
        Log("runs records open " + (records != null) + " count " + ResultHolder.Instance().value);
        records.OnBack();
        yield return StartCoroutine(Until(() => stack.Top() == map.gameObject && ProbeSteps.TransitionEnded()));
        again.OnOpponentButton();
        StageOpponentListScreen opponents = null;
        yield return StartCoroutine(Until(() => (opponents = stack.Top() != null ? stack.Top().GetComponent<StageOpponentListScreen>() : null) != null &&
                                                 opponents.listParent.transform.childCount == 2));
        List<string> entries = new List<string>();
        foreach (StageOpponentEntry entry in opponents.GetComponentsInChildren<StageOpponentEntry>())
            entries.Add(entry.playerId + " " + entry.nameText.Text + (entry.nameText.SupportsEncoding ? " markup" : " plain") + " " +
                        entry.levelText.Text + " icons " + entry.IconCount());
        Log("opponents mode " + opponents.mode + " | " + string.Join(" | ", entries.ToArray()));
        opponents.OnBack();
        yield return StartCoroutine(Until(() => stack.Top() == map.gameObject && ProbeSteps.TransitionEnded()));
        map.CloseStagePopup();
        yield return StartCoroutine(Frames(3));

        // The maze stage of the chapter map: its tap opens the attempt popup,
        // whose state button opens the maze floor screen on the server's
        // floor of the maze the stage leads into. The walk goes round the
        // wall to the floor's battle cell; the peer's battle is won and the
        // marker steps on into the cell.
        map.OnStageTapped("14");
        AttemptStagePopup attempt = null;
        yield return StartCoroutine(Until(() => (attempt = map.stagePopup as AttemptStagePopup) != null && attempt.state != null &&
                                                 ProbeSteps.TransitionEnded()));
        Log("pictures attempt " + Pictures(attempt.stageImage, attempt.actionImage));
        Log("attempt status " + attempt.statusLabel.GetTextKey() + " free " + attempt.freeButton.gameObject.activeSelf + " multi " + attempt.multiRunCost);
        AttemptStagePopup.floorRequested = (path, key, floor) => Log("floor " + path + " key " + key + " floor " + floor);
        attempt.OnStateButton();
        MazeFloorPanel floorPanel = null;
        yield return StartCoroutine(Until(() => (floorPanel = stack.Top() != null ? stack.Top().GetComponentInChildren<MazeFloorPanel>() : null) != null &&
                                                 floorPanel.shownFloor > 0 && floorPanel.maze != null && floorPanel.maze.ready &&
                                                 ProbeSteps.TransitionEnded()));
        yield return StartCoroutine(Frames(5));
        Maze maze = floorPanel != null ? floorPanel.maze : null;
        if (maze != null)
        {
            Log("maze floor " + floorPanel.GetMazeId() + " " + floorPanel.floorLabel.Text + " first " + floorPanel.firstCountLabel.Text + " at " +
                maze.current + " refusals " + floorPanel.refusals);
            foreach (Maze.Position step in new[] { new Maze.Position(2, 0), new Maze.Position(2, 1), new Maze.Position(3, 1) })
            {
                Maze.Position target = step;
                maze.OnCellTapped(target);
                yield return StartCoroutine(Until(() => maze.ready && !maze.walking && maze.current == target));
            }
            Log("maze walked to " + maze.current + " battle cell " + maze.cells[3, 0]);
            maze.OnCellTapped(new Maze.Position(3, 0));
            result = null;
            yield return StartCoroutine(Until(() => (result = FindObjectOfType(typeof(ResultPopup)) as ResultPopup) != null));
            yield return StartCoroutine(Frames(5));
            if (result != null)
                result.Close(false);
            yield return StartCoroutine(Until(() => stack.Top() == floorPanel.gameObject && ProbeSteps.TransitionEnded() && !maze.walking));
            yield return StartCoroutine(Frames(10));
            DismissPopups();
            Log("maze battle won at " + maze.current + " cell " + maze.cells[3, 0] + " first " + floorPanel.firstCountLabel.Text + " battles " + maze.battles +
                " energy " + CampaignSession.Get(C.EnergyMember));
            floorPanel.Close();
            yield return StartCoroutine(Until(() => stack.Top() == map.gameObject && ProbeSteps.TransitionEnded()));
            yield return StartCoroutine(Frames(3));
        }
        Log("back on the map popup " + (map.stagePopup == attempt));
        JsonData before = attempt.state;
        attempt.OnAttemptButton();
        yield return StartCoroutine(Until(() => attempt.state != before));
        yield return StartCoroutine(Frames(5));
        DismissPopups();
        Log("free attempt gems " + Gems() + " free left " + CampaignRead.Int(attempt.state, C.FreeCount, -1));
        attempt.OnAttemptButton();
        LabelHolder price = null;
        yield return StartCoroutine(Until(() => (price = FindObjectOfType(typeof(LabelHolder)) as LabelHolder) != null));
        yield return StartCoroutine(Frames(2));
        Log("price " + (price != null ? price.label.GetTextKey() : "none"));
        before = attempt.state;
        if (price != null)
            price.OnButton1();
        yield return StartCoroutine(Until(() => attempt.state != before));
        yield return StartCoroutine(Frames(5));
        DismissPopups();
        Log("paid attempt gems " + Gems());
        attempt.OnMultiRunButton();
        price = null;
        yield return StartCoroutine(Until(() => (price = FindObjectOfType(typeof(LabelHolder)) as LabelHolder) != null));
        yield return StartCoroutine(Frames(2));
        before = attempt.state;
        int queuedBefore = stack.popupQueue.Count;
        if (price != null)
            price.OnButton1();
        yield return StartCoroutine(Until(() => attempt.state != before));
        yield return StartCoroutine(Frames(10));
        Log("multi-run gems " + Gems() + " notices " + (stack.popupQueue.Count - queuedBefore + 1));
        DismissPopups();
        map.CloseStagePopup();
        yield return StartCoroutine(Frames(5));

        // The challenge list and a fight; the detail's reset.
        stack.Open(C.ChallengeListScreen);
        ChallengeListScreen list = null;
        yield return StartCoroutine(Until(() => (list = stack.Top() != null ? stack.Top().GetComponent<ChallengeListScreen>() : null) != null &&
                                                 list.rowContainer.transform.childCount > 0));
        yield return StartCoroutine(Frames(3));
        List<string> rows = new List<string>();
        foreach (ChallengeRow row in list.GetComponentsInChildren<ChallengeRow>())
            rows.Add(row.challengeId + " " + row.progressLabel.Text + " " + row.selectionImage.GetImageName() + " ready " + row.readyObject.activeSelf +
                     " done " + row.doneObject.activeSelf);
        Log("challenges selected " + list.selectedId + " | " + string.Join(" | ", rows.ToArray()));
        list.Select("ch2");
        yield return null;
        int chCoins = CampaignSession.Get(ProtocolNames.Player.Currency);
        list.StartSelected();
        result = null;
        yield return StartCoroutine(Until(() => (result = FindObjectOfType(typeof(ResultPopup)) as ResultPopup) != null));
        yield return StartCoroutine(Frames(5));
        result.Close(false);
        yield return StartCoroutine(Until(() => stack.Top() == list.gameObject && ProbeSteps.TransitionEnded()));
        yield return StartCoroutine(Frames(10));
        Log("challenge fight coins " + (CampaignSession.Get(ProtocolNames.Player.Currency) - chCoins) + " exp " + CampaignSession.Get(C.ExpMember));
        DismissPopups();
        // The list's Detail opens the selected challenge as the server
        // answers it (the fight counted one more).
        list.OpenDetail();
        ChallengeDetailScreen detail = null;
        yield return StartCoroutine(Until(() => (detail = stack.Top() != null ? stack.Top().GetComponent<ChallengeDetailScreen>() : null) != null &&
                                                 detail.record != null));
        Log("detail opened " + detail.challengeId + " " + detail.progressLabel.Text + " level " + detail.levelLabel.Text);
        // Its Back asks for the list again: the list's answer, which counts
        // the fight as the detail's did, is waited for before the second
        // detail shows the list's row.
        int counted = detail.record.GetCount();
        detail.BackToList();
        yield return StartCoroutine(Until(() => stack.Top() == list.gameObject && ProbeSteps.TransitionEnded()));
        yield return StartCoroutine(Until(() => CampaignSession.challenges.ItemAt(1) != null && CampaignSession.challenges.ItemAt(1).GetCount() == counted, 30));
        stack.Open(C.DetailScreenPath);
        detail = null;
        yield return StartCoroutine(Until(() => (detail = stack.Top() != null ? stack.Top().GetComponent<ChallengeDetailScreen>() : null) != null));
        detail.OnStart();
        detail.Show(CampaignSession.challenges.ItemAt(1), 30);
        Log("detail " + detail.progressLabel.Text + " bar " + detail.progressBar.gameObject.activeSelf + " " + N(detail.progressBar.localScale.x));
        detail.ResetChallenge();
        yield return StartCoroutine(Until(() => detail.record != null && detail.record.GetCount() == 0));
        Log("reset " + detail.progressLabel.Text + " bar " + detail.progressBar.gameObject.activeSelf);
        yield return StartCoroutine(FriendsAndMailGuides(stack));
        yield return StartCoroutine(StaleAnswers());
        Log("done");
        Application.Quit();
    }

    // The guide's step at its index as a number, "-" for none.
    static string StepAt(Guide guide)
    {
        GuideStep step = guide != null && guide.index >= 0 && guide.index < guide.StepCount() ? guide.steps[guide.index] : null;
        return step != null ? step.number.ToString(CultureInfo.InvariantCulture) : "-";
    }

    static string GuideAt(Guide guide)
    {
        return guide == null ? "none" : (guide.running ? "running" : "waiting") + " step " + StepAt(guide);
    }

    static GuideDialog OpenGuideDialog()
    {
        GameObject notice = ScreenStack.Instance().noticeObject;
        return notice != null ? notice.GetComponent<GuideDialog>() : null;
    }

    // The friends guide as a player meets it: on the kit's chapter map, a
    // player who finished every guide before it (the cards guide, its
    // prerequisite, among them) taps the maze stage, the kit's special
    // stage; the guide's dialogs come over the map, each Continue bringing
    // the next. The mail guide, which needs the friends guide done, starts
    // as a maze floor's next-floor gate is found.
    IEnumerator FriendsAndMailGuides(ScreenStack stack)
    {
        stack.BackTo(C.MapScreenPath);
        yield return StartCoroutine(Until(() => stack.Top() == map.gameObject && ProbeSteps.TransitionEnded()));
        map.CloseStagePopup();
        PlayerData player = PlayerSession.Instance().GetPlayer();
        GameFlow flow = GameFlow.Instance();
        flow.Reset();
        foreach (GuideDefinition d in GuideBook.Guides)
            if (d.key != G.Key7 && d.key != G.Key8)
                player.RaiseMapValue(d.key, d.completion);
        flow.BuildGuides();
        Log("guides pending " + flow.pending.Count + " friends " + flow.pending.ContainsKey(G.Key7) + " mail " + flow.pending.ContainsKey(G.Key8));
        map.OnStageTapped("14");
        yield return StartCoroutine(Until(() => OpenGuideDialog() != null, 20));
        Guide friends;
        flow.pending.TryGetValue(G.Key7, out friends);
        Log("maze stage tapped: friends guide " + GuideAt(friends) + " dialog " + (OpenGuideDialog() != null));
        yield return StartCoroutine(Frames(5));
        Application.CaptureScreenshot("friends.png");
        yield return StartCoroutine(Frames(3));
        List<string> shown = new List<string>();
        for (int i = 0; i < 10 && OpenGuideDialog() != null; ++i)
        {
            shown.Add(StepAt(friends));
            GuideDialog dialog = OpenGuideDialog();
            dialog.Close();
            yield return StartCoroutine(Until(() => OpenGuideDialog() != dialog && ProbeSteps.TransitionEnded(), 20));
            yield return StartCoroutine(Frames(2));
        }
        // The completion save goes to the server; the guide is over once
        // its answer came.
        yield return StartCoroutine(Until(() => flow.IsFinished(G.Key7), 20));
        Log("friends dialogs " + string.Join(" ", shown.ToArray()) + " finished " + flow.IsFinished(G.Key7) + " progress " + GuidePlayer.Progress(G.Key7));
        // The tap again: the guide over, the stage's popup; its floor, whose
        // next-floor gate, revealed, is found: the mail guide's first dialog.
        map.OnStageTapped("14");
        AttemptStagePopup attempt = null;
        yield return StartCoroutine(Until(() => (attempt = map.stagePopup as AttemptStagePopup) != null && attempt.state != null &&
                                                 ProbeSteps.TransitionEnded(), 20));
        Log("maze stage tapped again: popup " + (attempt != null) + " friends " + GuideAt(flow.pending.ContainsKey(G.Key7) ? flow.pending[G.Key7] : null));
        if (attempt != null)
        {
            attempt.OnStateButton();
            MazeFloorPanel floorPanel = null;
            yield return StartCoroutine(Until(() => (floorPanel = stack.Top() != null ? stack.Top().GetComponentInChildren<MazeFloorPanel>() : null) != null &&
                                                     floorPanel.maze != null && floorPanel.maze.ready && ProbeSteps.TransitionEnded(), 20));
            Maze maze = floorPanel != null ? floorPanel.maze : null;
            string gate = "none";
            for (int x = 0; maze != null && x < maze.cells.GetLength(0) && gate == "none"; ++x)
                for (int y = 0; y < maze.cells.GetLength(1) && gate == "none"; ++y)
                    if (Math.Abs(maze.cells[x, y]) == 5)
                    {
                        gate = x + "," + y + (maze.cells[x, y] < 0 ? " shown" : " covered");
                        if (maze.cells[x, y] > 0)
                            maze.RevealCell(new Maze.Position(x, y));
                    }
            yield return StartCoroutine(Until(() => OpenGuideDialog() != null, 20));
            Guide mail;
            flow.pending.TryGetValue(G.Key8, out mail);
            Log("gate " + gate);
            Log("mail guide " + GuideAt(mail) + " dialog " + (OpenGuideDialog() != null));
            yield return StartCoroutine(Frames(5));
            Application.CaptureScreenshot("mail.png");
            yield return StartCoroutine(Frames(3));
            flow.Reset();
            if (stack.noticeObject != null)
                stack.CloseNotice(stack.noticeObject);
            if (floorPanel != null)
                floorPanel.Close();
            yield return StartCoroutine(Until(() => stack.Top() == map.gameObject && ProbeSteps.TransitionEnded(), 20));
        }
        map.CloseStagePopup();
        flow.Reset();
        yield return StartCoroutine(Frames(3));
    }

    // An answer of a request the session sent, and what of it the session
    // keeps: the request, the line its drop logs, a reading of the kept
    // value, and the value the next player's session starts with.
    struct SessionAnswer
    {
        public string what;
        public Action send;
        public string staleLine;
        public Func<object> kept;
        public Action<object> keep;
        public Func<object> fresh;
    }

    // The paths that end a player's session: the log-out's session reset
    // (the restart's, which then loads the start scene), the account answer
    // that stops before the game log-in, and the platform's session reset.
    // Each forgets the campaign, the chat and the unshown notices of the
    // player before.
    static readonly KeyValuePair<string, Action>[] SessionEnds = {
        new KeyValuePair<string, Action>("reset", () => PlayerSession.Instance().Reset()),
        new KeyValuePair<string, Action>("account stop", AccountAnswerState.StopAfterAccount),
        new KeyValuePair<string, Action>("platform reset", () => {
            PlatformEventReceiver receiver = FindObjectOfType<PlatformEventReceiver>();
            if (receiver == null)
                receiver = new GameObject("Platform Events").AddComponent<PlatformEventReceiver>();
            receiver.OnSessionReset();
        }),
    };

    // Answers of the last player's session: each request goes out, the
    // session ends (by each path in turn) before its answer comes, and the
    // next player's session holds its own value (an empty store, a
    // challenge list of its own). The late answer is dropped with its line,
    // and the value stays the new session's.
    IEnumerator StaleAnswers()
    {
        SessionAnswer[] cases = {
            new SessionAnswer { what = "progress", send = CampaignSession.RequestProgress, staleLine = CampaignSession.StaleProgressLine,
                                kept = () => CampaignSession.progress, keep = v => CampaignSession.progress = (ProgressStore)v,
                                fresh = () => new ProgressStore(CampaignTables.Instance()) },
            new SessionAnswer { what = "challenges", send = PlayerSession.RequestChallenges, staleLine = CampaignSession.StaleChallengesLine,
                                kept = () => CampaignSession.challenges, keep = v => CampaignSession.challenges = (ChallengeList)v,
                                fresh = () => new ChallengeList(JsonText.Parse("[{\"cid\": \"next1\"}]")) },
        };
        int accountMode = GameConfig.Instance.accountMode;
        ChatCenter chat = ChatCenter.Instance();
        foreach (KeyValuePair<string, Action> end in SessionEnds)
        {
            // The last player's chat: a line of theirs, the connection
            // logged in as them. The session's end closes it and forgets
            // the line, so the next player's home connects as that player.
            chat.messages.Add(new ChatMessage { senderName = "Last", text = "for the last player" });
            chat.unread = true;
            chat.active = chat.loggedIn = true;
            // And a notice read from the last player's answers, not shown.
            NoticeQueue.Push("notice for the last player");
            foreach (SessionAnswer c in cases)
            {
                bool dropped = false;
                string line = c.staleLine;
                Application.RegisterLogCallback((text, trace, type) => dropped |= text.StartsWith(line, StringComparison.Ordinal));
                c.send();
                end.Value();
                object own = c.fresh();
                c.keep(own);
                // Until the answer came: dropped, or taken in place of the
                // new session's value.
                yield return StartCoroutine(Until(() => dropped || !ReferenceEquals(c.kept(), own), 30));
                Application.RegisterLogCallback(null);
                Log("stale " + c.what + " after " + end.Key + " dropped " + dropped + " kept " + ReferenceEquals(c.kept(), own));
            }
            Log("chat after " + end.Key + " lines " + chat.messages.Count + " unread " + chat.unread + " active " + chat.active + " logged in " + chat.loggedIn
                + " notices " + NoticeQueue.Count);
        }
        GameConfig.Instance.accountMode = accountMode;
    }

    // The caption label of a figure: its text and whether it sits at the
    // expected offset from the figure (CostCaption beside Cost, Caption
    // under a mark); "-" when the figure has none.
    static string Caption(Transform popup, string figure, Vector3 offset)
    {
        Transform mark = popup.Find(figure);
        if (mark == null)
            return "-";
        Transform caption = mark.parent.Find(mark.name == "Cost" ? "CostCaption" : mark.name + "/Caption");
        GameTextLabel label = caption != null ? caption.GetComponent<GameTextLabel>() : null;
        if (label == null)
            return "-";
        Vector3 local = mark.name == "Cost" ? caption.localPosition - mark.localPosition : caption.localPosition;
        bool placed = Mathf.Abs(local.x - offset.x) < 0.5f && Mathf.Abs(local.y - offset.y) < 0.5f;
        return label.text + (placed ? "" : " (misplaced)");
    }
}
