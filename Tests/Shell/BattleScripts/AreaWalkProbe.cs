using System;
using System.Collections;
using System.Collections.Generic;
using KorvaEngine;
using static ProbeSteps;

// Walks the card, battle and campaign screens by scripted taps from home in
// the playable world: the player logs in (KORVA_WALK_PLAYER: "account
// password role"), creates its role and opens home; then each tap of
// `taps`/`points` (named by `steps`) is logged with what it hits, and after
// it the screen on top, its title, the overlays in front and what the
// screens show of the world ("AreaWalk after <step> top <name> title [<text>]
// front [<names>]" and "AreaWalk shows <step> ..."), the title's screen
// rectangle for the test's pixel probe, and a screenshot named after the step.
public class AreaWalkProbe : MonoBehaviour
{
    public string taps = "";
    public string points = "";
    public string steps = "";
    // 1: the walk sets the configuration flag the world's game log-in
    // answers.
    public int readFlag;
    // 1: the lineup screen's report names its positions, buy button and gems.
    public int lineupBuy;
    // Above 0: the walk starts with this highest recorded card grade, as a
    // won card of that grade leaves it.
    public int highestGrade;
    // Above 0: the event battle screen the walk opens polls the world's
    // queue this many seconds apart, in place of its own delay (logged
    // first): the world's queue is ready at a count of polls, not at a time,
    // so the walk waits on that and not on the screen's clock.
    public int eventPollSeconds;
    // 1: the test's input holds each tap until the probe's ready line (a
    // wait after the tap's when): the waits for a tap's change end on the
    // wall clock rather than on the next tap's frame, and no frames are
    // held back for a tap.
    public int held;
    static bool walkBuys;

    // The longest a held walk waits for a tap's screen, overlay or in-place
    // change to come and its transition to end.
    const double ChangeSeconds = 20;

    ScriptedTaps tapList;

    static void Log(string line) { Console.WriteLine("AreaWalk " + line); }

    void Start()
    {
        string[] player = (Environment.GetEnvironmentVariable("KORVA_WALK_PLAYER") ?? "").Split(' ');
        if (player.Length != 3)
        {
            Log("needs KORVA_WALK_PLAYER=\"account password role\"");
            Application.Quit();
            return;
        }
        tapList = new ScriptedTaps(taps, points) { held = held == 1 };
        walkBuys = lineupBuy == 1;
        StartCoroutine(Run(player[0], player[1], player[2]));
    }

    void Update()
    {
        if (tapList != null)
            tapList.Pace();
    }

    static string TopName()
    {
        GameObject top = ScreenStack.Instance().Top();
        return top != null ? top.name : "none";
    }

    // The overlays in front, oldest first.
    static string Front()
    {
        List<string> names = new List<string>();
        foreach (GameObject o in ScreenStack.Instance().popupQueue)
            if (o != null && o.activeInHierarchy)
                names.Add(o.name);
        return string.Join(",", names.ToArray());
    }

    // The maze has no revealed cell waiting for its request or its answer.
    static bool CellsAnswered(Maze maze)
    {
        return maze != null && !maze.cellRequestRunning && maze.openQueueOfCells.Count == 0;
    }

    // What a tap can change in front of the screen on top without opening a
    // screen or an overlay of the stack: the stage's dialogue, the stage
    // popup the map opens after it and the maze floor its board shows.
    // A held walk also counts the lineup the lineup screen selected (its
    // next and previous buttons turn it in place).
    string InPlace()
    {
        ChapterMapScreen map = Top<ChapterMapScreen>();
        MazeFloorPanel maze = Top<MazeFloorPanel>();
        LineupScreen lineup = Top<LineupScreen>();
        return (MarqueeQueue.Current != null ? "dialogue " : "") + (map != null && map.stagePopup != null ? "stage popup " : "") +
               (maze != null ? "floor " + maze.shownFloor : "") + (lineup != null && tapList.held ? "lineup " + lineup.selectedKey : "");
    }

    // An event state mark that is shown: its picture's name and size and
    // the word beside it.
    static string EventMark(GameObject state)
    {
        if (state == null || !state.activeInHierarchy)
            return "";
        Transform mark = state.transform.Find("Mark");
        Transform caption = state.transform.Find("Caption");
        UIImageWidget picture = mark != null ? mark.GetComponent<UIImageWidget>() : null;
        GameTextLabel word = caption != null ? caption.GetComponent<GameTextLabel>() : null;
        return (picture != null ? picture.GetImageName() + " " + (int)mark.localScale.x + "x" + (int)mark.localScale.y : "(no picture)") + " " +
               (word != null ? word.GetText() : "(no word)");
    }

    // The featured card's three figures, each after the caption beside it.
    static string FeaturedFigures(CardShopCardPanel panel)
    {
        Func<string, string> caption = name => {
            Transform node = panel.transform.Find(name);
            GameTextLabel label = node != null ? node.GetComponent<GameTextLabel>() : null;
            return label != null ? label.GetText() : "(none)";
        };
        return caption("ValueCaption") + " [" + (panel.valueLabel != null ? panel.valueLabel.Text : "") + "] " + caption("FirstValueCaption") + " [" +
               (panel.firstValueLabel != null ? panel.firstValueLabel.Text : "") + "] " + caption("CaptionCaption") + " [" +
               (panel.captionLabel != null ? panel.captionLabel.Text : "") + "]";
    }

    static T Find<T>() where T : Component
    {
        foreach (T c in FindObjectsOfType(typeof(T)))
            if (c.gameObject.activeInHierarchy)
                return c;
        return null;
    }

    static int CountActive<T>(GameObject root) where T : Component
    {
        int n = 0;
        if (root != null)
            foreach (T c in root.GetComponentsInChildren<T>())
                if (c.gameObject.activeInHierarchy)
                    ++n;
        return n;
    }

    // The collection screen shows its gear: its strip built in gear mode
    // from the gear answer.
    static bool GearShown(CollectionScreen collection)
    {
        return collection != null && collection.loaded && !collection.cardMode && collection.strip != null && !collection.strip.cardMode &&
               collection.strip.transform.childCount > 0;
    }

    // The lineup screen's card slots that show a card.
    static int FilledSlots(LineupScreen lineup)
    {
        int n = 0;
        if (lineup != null && lineup.cardGrid != null)
            foreach (CardSlot slot in lineup.cardGrid.slots)
                if (slot != null && slot.filledObject != null && slot.filledObject.activeInHierarchy)
                    ++n;
        return n;
    }

    IEnumerator Run(string account, string password, string role)
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        PlatformResult login = null;
        yield return StartCoroutine(LogInWithRole(account, password, role, r => login = r));
        // The log-in screen takes the configuration flag from the game
        // log-in's answer; the walk, logged in through the platform client,
        // sets what the world's log-in answers (1, which the peers' tests
        // check) as that screen would.
        if (readFlag == 1)
            GameConfig.Instance.serverFlag = true;
        // On to the loading screen as role creation goes: it brings the
        // world's tables in (the card templates among them) and opens the
        // main scene, whose first screen is home.
        DontDestroyOnLoad(gameObject);
        ScreenStack.Instance().Open(ProtocolNames.ContentResources.LoadingScreen);
        HomeScreen home = null;
        yield return StartCoroutine(Until(() => (home = Top<HomeScreen>()) != null && home.LoadDone && ProbeSteps.TransitionEnded()));
        ScreenStack stack = ScreenStack.Instance();
        // The server's notice comes up over home once its answers are in.
        yield return StartCoroutine(Until(() => Find<ServerNoticePopup>() != null, 10));
        ServerNoticePopup notice = Find<ServerNoticePopup>();
        if (notice != null)
            notice.OnConfirm();
        yield return StartCoroutine(Until(() => Top<HomeScreen>() != null && ProbeSteps.TransitionEnded()));
        Log("home " + (home != null && home.LoadDone) + " login " + (login != null ? login.code.ToString() : "none"));
        if (highestGrade > 0)
            CampaignSession.highestGrade = highestGrade;

        string[] names = steps.Split(',');
        for (int n = 0; n < tapList.Count; ++n)
        {
            string step = n < names.Length ? names[n] : "step" + n;
            // A result's confirm after a battle the walk reported while it
            // ran waits for the result popup (until just before its tap).
            if (step == "challenge_ok" && Find<ResultPopup>() == null)
            {
                int tapFrame = tapList.Frame(n) - 2;
                yield return StartCoroutine(Until(() => Find<ResultPopup>() != null || (!tapList.held && Time.frameCount >= tapFrame), 120));
            }
            // The tap comes as soon as the probe says it is ready for it:
            // once the tap's point takes it.
            yield return StartCoroutine(tapList.Settle(n));
            string before = TopName(), frontBefore = Front(), inPlaceBefore = InPlace();
            Log("ready for tap " + n + " " + tapList.Reach(n));
            Log("tap " + n + " " + step + " hits " + HitAt(tapList.X(n), tapList.Y(n)));
            yield return StartCoroutine(tapList.Past(n));
            // A tap that starts a battle the server plays (a stage's fight,
            // the timed challenge, the event's join and its polls) waits for
            // its result on a game clock stepped six times as far a frame:
            // the replay's frames are not what the walk reads, its result is.
            if (step == "fight" || step == "challenge" || step == "join")
                Time.captureFramerate = 10;
            // The tap's screen or overlay comes (or goes), or what it changes
            // in place, its answers and transition end, at the latest some
            // frames before the next tap (in a held walk, ChangeSeconds),
            // after the last tap some frames after it.
            int limit = n + 1 < tapList.Count ? tapList.Frame(n + 1) - 12 : Time.frameCount + 90;
            System.Diagnostics.Stopwatch changeClock = System.Diagnostics.Stopwatch.StartNew();
            Func<bool> late = () => tapList.held && n + 1 < tapList.Count ? changeClock.Elapsed.TotalSeconds >= ChangeSeconds : Time.frameCount >= limit;
            // A tap that changes the screen it falls on (the battle's speed
            // button) is reported some frames after it.
            // A tab turns its screen's pages in place too.
            bool inPlace = step.StartsWith("speed_button", StringComparison.Ordinal) || step == "ranking_tab" || step == "gear_tab";
            while (!inPlace && !late() &&
                   (!ProbeSteps.TransitionEnded() || (TopName() == before && Front() == frontBefore && InPlace() == inPlaceBefore)))
            {
                Waiting();
                yield return null;
            }
            yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded() || late()));
            // The lineup screen fills its slots from the lineups answer, the
            // collection its strip half a second after the cards answer.
            // A lineup bought: the lineups asked again after the answer.
            if (step == "buy_lineup_yes")
                yield return StartCoroutine(Until(() => Top<LineupScreen>() != null && Find<LabelHolder>() == null &&
                                                        Top<LineupScreen>().positions.Length > 4, 30));
            if (step == "cards" || step == "collection_back")
                yield return StartCoroutine(Until(() => FilledSlots(Top<LineupScreen>()) > 0, 30));
            if (step == "edit_cards" || step == "warning_yes")
                yield return StartCoroutine(Until(() => Top<CollectionScreen>() != null && Top<CollectionScreen>().loaded &&
                                                        CountActive<CardView>(Top<CollectionScreen>().strip.gameObject) > 0, 30));
            if (step == "detail")
                yield return StartCoroutine(Until(() => Find<ItemInfoPopup>() != null, 20));
            // The gear tab fills the strip from the gear answer half a second
            // after it (the strip emptied at the tap, built again in gear
            // mode); the gear's detail comes with its panel.
            if (step == "gear_tab")
                yield return StartCoroutine(Until(() => GearShown(Top<CollectionScreen>()), 20));
            if (step == "gear_detail")
                yield return StartCoroutine(Until(() => Find<ItemInfoPopup>() != null && Find<ItemInfoPopup>().gearPanel != null &&
                                                        Find<ItemInfoPopup>().gearPanel.gameObject.activeInHierarchy, 20));
            // A stage's battle plays out before its result popup comes; the
            // result's notices come over the map once the popup is closed.
            if (step == "fight")
                yield return StartCoroutine(Until(() => Find<ResultPopup>() != null, 60));
            // A start the grade warning stops: its question comes instead of
            // the battle, and the grade limit it stored is logged.
            if (step == "fight_warned")
            {
                yield return StartCoroutine(Until(() => Find<LabelHolder>() != null, 20));
                Log("warned grade " + PlayerPrefs.GetInt(CampaignSession.UserId() + ProtocolNames.Campaign.WarnedGradeSuffix, -1) + " highest " +
                    CampaignSession.highestGrade);
            }
            if (step == "result_ok")
                yield return StartCoroutine(Until(() => Top<ChapterMapScreen>() != null && Find<PrefabFactory>() != null, 30));
            // The featured card comes over the map once the result's notices
            // are gone, its picture loaded after it opens.
            if (step == "featured_notice")
                yield return StartCoroutine(Until(() => Find<HighStarCardNotice>() != null && FeaturedPicture(Find<HighStarCardNotice>()) != null, 30));
            // The timed challenge: its rows from the list answer; its battle,
            // played by the server, to the result popup; the list asked
            // again with the cooldown the battle started; the speed-up's
            // question, and the cooldown its paid answer ends.
            if (step == "timed")
                yield return StartCoroutine(Until(() => CountActive<PlayerEntryItem>(stack.Top()) > 0, 30));
            if (step == "challenge")
                yield return StartCoroutine(Until(() => Find<ResultPopup>() != null, 240));
            // A challenge's battle, reported once its replay runs.
            if (step == "challenge_fight")
                yield return StartCoroutine(Until(() => Find<FightStepPlayer>() != null && !Find<FightStepPlayer>().finished, 30));
            // A bought try: the question, then the count the answer raised.
            if (step == "buy")
                yield return StartCoroutine(Until(() => Find<LabelHolder>() != null, 20));
            if (step == "buy_yes")
                yield return StartCoroutine(Until(() => Top<TimedChallengeScreen>() != null && Find<LabelHolder>() == null, 20));
            if (step == "challenge_ok")
                yield return StartCoroutine(Until(() => Top<TimedChallengeScreen>() != null && Top<TimedChallengeScreen>().CooldownLeft() > 0 &&
                                                        CountActive<PlayerEntryItem>(stack.Top()) > 0, 30));
            if (step == "speed_up")
                yield return StartCoroutine(Until(() => Find<LabelHolder>() != null, 20));
            if (step == "speed_up_yes")
                yield return StartCoroutine(Until(() => Top<TimedChallengeScreen>() != null && Top<TimedChallengeScreen>().CooldownLeft() == 0, 30));
            // The event battle: its state answer; the join, the polls a poll
            // delay apart until the queue is ready, the fight the server
            // plays and its result; the event ranking's rows.
            if (step == "event_open" || step == "event_result_ok")
                yield return StartCoroutine(Until(() => Top<EventBattleScreen>() != null && Top<EventBattleScreen>().progressMaximum > 0, 30));
            if (step == "event_open" && eventPollSeconds > 0 && Top<EventBattleScreen>() != null)
            {
                Log("event poll delay " + Top<EventBattleScreen>().pollDelay + " set " + eventPollSeconds);
                Top<EventBattleScreen>().pollDelay = eventPollSeconds;
            }
            if (step == "ranking_tab")
                yield return StartCoroutine(Until(() => Top<EventBattleScreen>() != null && Top<EventBattleScreen>().secondTab != null &&
                                                        Top<EventBattleScreen>().secondTab.activeInHierarchy, 20));
            if (step == "join")
                yield return StartCoroutine(Until(() => Find<ResultPopup>() != null, 120));
            if (step == "ranking")
                yield return StartCoroutine(Until(() => Top<RankingScreen>() != null && CountActive<RankingRow>(stack.Top()) > 0, 30));
            // The albums' cells after the ownership answer; the material
            // screen's rows and the ranking list's from their answers.
            if (step == "card_album")
                yield return StartCoroutine(Until(() => Top<CardAlbumScreen>() != null && CountActive<CardAlbumCell>(stack.Top()) > 0, 30));
            if (step == "item_album")
                yield return StartCoroutine(Until(() => Top<ItemAlbumScreen>() != null && CountActive<ItemAlbumCell>(stack.Top()) > 0, 30));
            if (step == "materials")
                yield return StartCoroutine(Until(() => Top<MaterialScreen>() != null && CountActive<MaterialRow>(stack.Top()) > 0, 30));
            if (step == "rankings")
                yield return StartCoroutine(Until(() => Top<RankingListScreen>() != null && CountActive<PlayerEntryItem>(stack.Top()) > 0, 30));
            // Several runs of a stage: the world's answer opens the stage
            // record, whose rows come from the records answer.
            if (step == "run_many")
                yield return StartCoroutine(Until(() => Top<BattleRecordScreen>() != null && CountActive<BattleRecordItem>(stack.Top()) > 0, 30));
            if (step == "stage_opponents")
                yield return StartCoroutine(Until(() => Top<StageOpponentListScreen>() != null && CountActive<StageOpponentEntry>(stack.Top()) > 0, 30));
            if (step == "challenges")
                yield return StartCoroutine(Until(() => Top<ChallengeListScreen>() != null && CountActive<ChallengeRow>(stack.Top()) > 0, 30));
            // The challenge list's speed-up: its question, and the list's
            // wait its paid answer ends.
            if (step == "challenges_speed_up" || step == "event_speed_up")
                yield return StartCoroutine(Until(() => Find<LabelHolder>() != null, 20));
            if (step == "challenges_speed_up_yes")
                yield return StartCoroutine(Until(() => Top<ChallengeListScreen>() != null &&
                                                        Top<ChallengeListScreen>().listCountdown.GetSeconds() == 0, 30));
            // The first floor's answer, then the cells it revealed: each is
            // reported to the world in turn behind the request dialog, which
            // dims the board until its answer comes.
            if (step == "maze_enter")
                yield return StartCoroutine(Until(() => Top<MazeFloorPanel>() != null && Top<MazeFloorPanel>().shownFloor == 1 &&
                                                        CellsAnswered(Top<MazeFloorPanel>().maze) && Front() == "" && ProbeSteps.ScreenSettled(), 30));
            Time.captureFramerate = 0;
            yield return StartCoroutine(Frames(6));
            GameObject top = stack.Top();
            Transform title = top != null ? top.transform.Find("Title") : null;
            // A title is a plain label or a keyed one (its text from the text table).
            UITextWidget titleText = title != null ? title.GetComponent<UITextWidget>() : null;
            GameTextLabel keyedTitle = title != null ? title.GetComponent<GameTextLabel>() : null;
            string titleShown = keyedTitle != null ? keyedTitle.GetText() : titleText != null ? titleText.Text : null;
            Log("after " + step + " top " + TopName() + " title [" + (titleShown ?? "(none)") + "] front [" + Front() + "]");
            if (title != null)
                Log("rect " + step + "_title " + ScreenRectAround(title, 200, 40));
            Report(step, top);
            LogCaptions(step, top);
            Application.CaptureScreenshot(step + ".png");
            yield return null;
        }
        Log("done");
        Application.Quit();
    }

    // The featured card's picture once loaded (the panel's widget texture).
    static Texture FeaturedPicture(HighStarCardNotice notice)
    {
        CardShopCardPanel panel = notice != null ? notice.cardPanel : null;
        return panel != null && panel.pictureWidget != null ? panel.pictureWidget.GetTexture() : null;
    }

    // The captions of the screen on top and of a stage popup in front: each
    // keyed label named as a caption or a column header (not a button's own
    // "Caption"), with its text as the text table gave it.
    static void LogCaptions(string step, GameObject top)
    {
        List<string> shown = new List<string>();
        List<GameObject> roots = new List<GameObject>();
        if (top != null)
            roots.Add(top);
        StagePopupBase popup = Find<StagePopupBase>();
        if (popup != null && popup.gameObject != top)
            roots.Add(popup.gameObject);
        foreach (GameObject root in roots)
            foreach (GameTextLabel label in root.GetComponentsInChildren<GameTextLabel>())
            {
                string name = label.gameObject.name;
                if (label.gameObject.activeInHierarchy && name != "Caption" && (name.EndsWith("Caption") || name.EndsWith("Header")))
                    shown.Add(name + "=" + label.GetText());
            }
        Log("captions " + step + " [" + string.Join("|", shown.ToArray()) + "]");
    }

    static string Shown(UIWidget entry) { return entry != null ? Shown(entry.gameObject) : "off"; }
    static string Shown(GameObject o) { return o != null && o.activeInHierarchy ? "on" : "off"; }

    // What the screen on top and the overlays in front show of the world.
    static void Report(string step, GameObject top)
    {
        List<string> parts = new List<string>();
        if (top != null && top.GetComponent<LineupScreen>() != null)
        {
            LineupScreen lineup = top.GetComponent<LineupScreen>();
            parts.Add("lineup cards " + FilledSlots(lineup));
            // The positions, the buy button and the gems the record shows
            // (the price a purchase takes), for a lineup purchase.
            if (walkBuys)
                parts.Add("positions " + lineup.positions.Length + " buy " + Shown(lineup.buyButton != null ? lineup.buyButton.gameObject : null) +
                          " gems " + LineupPlayer.CurrencyB());
        }
        if (top != null && top.GetComponent<CollectionScreen>() != null)
        {
            GameObject strip = top.GetComponent<CollectionScreen>().strip.gameObject;
            parts.Add("collection items " + CountActive<CardView>(strip));
            // The cards the strip shows, each its owned id and its name, and
            // where each name is drawn.
            List<string> shown = new List<string>();
            foreach (CardView view in strip.GetComponentsInChildren<CardView>())
            {
                if (!view.gameObject.activeInHierarchy || view.nameLabel == null)
                    continue;
                shown.Add(view.cardId + " " + view.nameLabel.Text);
                Log("rect " + step + "_card_" + view.cardId + "_name " + ScreenRectAround(view.nameLabel.transform, 110, 26));
            }
            parts.Add("cards [" + string.Join(" | ", shown.ToArray()) + "]");
        }
        ItemInfoPopup detail = Find<ItemInfoPopup>();
        if (detail != null && detail.gearPanel != null && detail.gearPanel.gameObject.activeInHierarchy)
        {
            // The gear's panel: its name, level and experience line.
            GearInfoPanel gear = detail.gearPanel;
            parts.Add("gear detail name [" + (gear.nameLabel != null ? gear.nameLabel.Text : "") + "] level [" +
                      (gear.levelLabel != null ? gear.levelLabel.Text : "") + "] exp [" + (gear.expLabel != null ? gear.expLabel.Text : "") + "]");
        }
        else if (detail != null)
        {
            parts.Add("detail name [" + detail.cardPanel.nameLabel.Text + "]");
            // The skill rows and the copy limit line the card's template gives.
            CardInfoPanel panel = detail.cardPanel;
            parts.Add("skill rows " + panel.skillRowCount + " limit " + Shown(panel.copyLimitObject != null ? panel.copyLimitObject.gameObject : null) +
                      " [" + (panel.copyLimitLabel != null ? panel.copyLimitLabel.Text : "") + "]");
        }
        if (top != null && top.GetComponent<OpponentListScreen>() != null)
            parts.Add("opponents " + CountActive<OpponentListItem>(top));
        // The stage's opponents: how many, and each row's name, level and
        // mode icons kept.
        if (top != null && top.GetComponent<StageOpponentListScreen>() != null)
        {
            List<string> rows = new List<string>();
            foreach (StageOpponentEntry row in top.GetComponentsInChildren<StageOpponentEntry>())
                if (row.gameObject.activeInHierarchy)
                    rows.Add(row.nameText.Text + " " + row.levelText.Text + " icons " + row.IconCount());
            parts.Add("stage opponents " + rows.Count + " [" + string.Join(" | ", rows.ToArray()) + "]");
            foreach (StageOpponentEntry row in top.GetComponentsInChildren<StageOpponentEntry>())
                if (row.gameObject.activeInHierarchy)
                {
                    Log("rect " + step + "_first_opponent_name " + ScreenRectAround(row.nameText.transform, 80, 30));
                    break;
                }
        }
        if (top != null && top.GetComponent<BattleRecordScreen>() != null)
            parts.Add("records " + CountActive<BattleRecordItem>(top));
        ChapterMapScreen map = top != null ? top.GetComponent<ChapterMapScreen>() : null;
        if (map != null)
            parts.Add("map stages " + (map.stagePage != null ? map.stagePage.nodes.Length : 0) + " stars [" + map.starsText.Text + "]");
        if (Find<StagePopupBase>() != null)
            parts.Add("stage popup");
        if (Find<FightController>() != null)
            parts.Add("battle");
        // The battle's cards: the picture of the first card that shows one
        // (its texture's size: a placeholder is 48 by 64) and the names.
        if (Find<FightController>() != null)
        {
            List<string> names = new List<string>();
            string picture = "none";
            foreach (FightCard view in FindObjectsOfType(typeof(FightCard)))
            {
                if (!view.gameObject.activeInHierarchy || view.card == null)
                    continue;
                Texture t = view.picture != null ? view.picture.GetTexture() : null;
                if (t != null && picture == "none")
                    picture = view.card.GetDefId() + " " + t.width + "x" + t.height;
                if (view.nameLabel != null && names.Count < 2)
                    names.Add(view.nameLabel.Text);
            }
            parts.Add("card picture " + picture + " names [" + string.Join("|", names.ToArray()) + "]");
        }
        // The battle's speed button: shown or not, the speed's picture and
        // the time scale it set.
        FightStepPlayer steps = Find<FightStepPlayer>();
        if (steps != null && steps.speedImage != null)
            parts.Add("speed button " + Shown(steps.speedImage.transform.parent.gameObject) + " picture " + steps.speedImage.GetImageName() +
                      " timeScale " + Time.timeScale.ToString("0.##", System.Globalization.CultureInfo.InvariantCulture));
        // A dialogue line in the notice slot: the text its line shows.
        StoryWindow story = Find<StoryWindow>();
        if (story != null && story.line != null)
        {
            parts.Add("story [" + story.line.Text + "]");
            Log("rect " + step + "_story_line " + ScreenRectAround(story.line.transform, 400, 60));
        }
        // The featured card: its header, the card's name, its shown stars and
        // its picture's size.
        HighStarCardNotice featured = Find<HighStarCardNotice>();
        if (featured != null && featured.cardPanel != null)
        {
            CardShopCardPanel panel = featured.cardPanel;
            int stars = 0;
            if (panel.starRow != null && panel.starRow.objects != null)
                foreach (GameObject star in panel.starRow.objects)
                    if (star != null && star.activeInHierarchy)
                        ++stars;
            Texture picture = FeaturedPicture(featured);
            parts.Add("featured [" + (panel.headerLabel != null ? panel.headerLabel.GetText() : "") + "] card " + panel.cardId + " [" +
                      (panel.cardNameLabel != null ? panel.cardNameLabel.Text : "") + "] stars " + stars + " picture " +
                      (picture != null ? picture.width + "x" + picture.height : "none") + " type [" +
                      (panel.typeLabel != null ? panel.typeLabel.GetText() : "") + "] " + FeaturedFigures(panel));
            // The picture's screen rectangle: its widget's size in the
            // 640 by 960 view.
            Vector3 size = panel.pictureWidget.transform.localScale;
            Log("rect " + step + "_featured_picture " + ScreenRectAround(panel.pictureWidget.transform, (int)size.x, (int)size.y));
        }
        ResultPopup result = Find<ResultPopup>();
        if (result != null)
            parts.Add("result coins [" + result.firstNumberLabel.Text + "]");
        ExtrasMenu extras = top != null ? top.GetComponent<ExtrasMenu>() : null;
        if (extras != null)
            parts.Add("extras " + Shown(extras.entryA) + " " + Shown(extras.entryB) + " " + Shown(extras.entryC));
        TimedChallengeScreen timed = top != null ? top.GetComponent<TimedChallengeScreen>() : null;
        if (timed != null)
            parts.Add("challenge rows " + CountActive<PlayerEntryItem>(top) + " cooldown " + (timed.CooldownLeft() > 0 ? "running" : "0") + " count [" +
                      timed.countLabel.Text + "] own [" + timed.ownNumberLabel.Text + "] speed-up " + timed.SpeedUpPrice());
        LabelHolder question = Find<LabelHolder>();
        if (question != null && question.label != null)
            parts.Add("question [" + question.label.processedText + "]");
        TwoLabelPanel notice = Find<TwoLabelPanel>();
        if (notice != null && notice.firstLabelObject != null)
        {
            GameTextLabel first = notice.firstLabelObject.GetComponent<GameTextLabel>();
            parts.Add("notice [" + (first != null ? first.processedText : "") + "]");
        }
        EventBattleScreen eventBattle = top != null ? top.GetComponent<EventBattleScreen>() : null;
        if (eventBattle != null)
        {
            parts.Add("event progress [" + eventBattle.progressLabel.Text + "] standing [" + eventBattle.standingLabel.Text + "] polls " +
                      eventBattle.pollsSent + " tabs " + Shown(eventBattle.firstTab) + " " + Shown(eventBattle.secondTab) + " mark [" +
                      EventMark(eventBattle.noProgressState) + EventMark(eventBattle.progressState) + "]");
            if (eventBattle.progressState != null && eventBattle.progressState.activeInHierarchy)
                Log("rect " + step + "_event_mark " + ScreenRectAround(eventBattle.progressState.transform.Find("Mark"), 24, 24));
        }
        if (top != null && top.GetComponent<RankingScreen>() != null)
        {
            List<string> rows = new List<string>();
            foreach (RankingRow row in top.GetComponentsInChildren<RankingRow>())
                if (row.gameObject.activeInHierarchy)
                    rows.Add(row.rankLabel.Text + " " + row.nameLabel.Text + " " + row.levelLabel.Text + " " + row.scoreLabel.Text);
            parts.Add("ranking rows " + string.Join(" | ", rows.ToArray()));
        }
        if (top != null && top.GetComponent<ChallengeListScreen>() != null)
            parts.Add("challenge list rows " + CountActive<ChallengeRow>(top) + " wait " +
                      (top.GetComponent<ChallengeListScreen>().listCountdown.GetSeconds() > 0 ? "running" : "0"));
        // The albums: their cells, and the ids of those the world's
        // ownership answer shows owned (a picture in place of the kind's
        // placeholder).
        if (top != null && top.GetComponent<CardAlbumScreen>() != null)
        {
            List<string> owned = new List<string>();
            int cells = 0;
            foreach (CardAlbumCell cell in top.GetComponentsInChildren<CardAlbumCell>())
            {
                ++cells;
                if (cell.cardId != "" && cell.picture != null && cell.picture.gameObject.activeSelf)
                    owned.Add(cell.cardId);
            }
            parts.Add("card album cells " + cells + " owned [" + string.Join(" ", owned.ToArray()) + "]");
        }
        if (top != null && top.GetComponent<ItemAlbumScreen>() != null)
        {
            List<string> owned = new List<string>();
            int cells = 0;
            foreach (ItemAlbumCell cell in top.GetComponentsInChildren<ItemAlbumCell>())
            {
                ++cells;
                if (cell.itemId != "" && cell.picture != null && cell.picture.gameObject.activeSelf)
                    owned.Add(cell.itemId);
            }
            parts.Add("item album cells " + cells + " owned [" + string.Join(" ", owned.ToArray()) + "]");
        }
        // The material screen's rows: the first row's name and progress.
        MaterialScreen materials = top != null ? top.GetComponent<MaterialScreen>() : null;
        if (materials != null)
        {
            List<string> rows = new List<string>();
            foreach (MaterialRow row in top.GetComponentsInChildren<MaterialRow>())
                if (row.gameObject.activeInHierarchy && rows.Count < 2)
                    rows.Add(row.nameLabel.Text + " " + row.progressLabel.Text);
            parts.Add("material rows " + CountActive<MaterialRow>(top) + " page [" + materials.pageLabel.Text + "] first [" +
                      string.Join(" | ", rows.ToArray()) + "]");
        }
        // The ranking list's shown rows: number, name and level.
        if (top != null && top.GetComponent<RankingListScreen>() != null)
        {
            List<string> rows = new List<string>();
            foreach (PlayerEntryItem row in top.GetComponentsInChildren<PlayerEntryItem>())
                if (row.gameObject.activeInHierarchy)
                    rows.Add(row.numberLabel.Text + " " + row.nameLabel.Text + " " + row.levelLabel.Text);
            parts.Add("ranking list rows " + string.Join(" | ", rows.ToArray()));
        }
        MazeFloorPanel maze = top != null ? top.GetComponentInChildren<MazeFloorPanel>() : null;
        if (maze != null)
            parts.Add("maze floor " + maze.shownFloor + " [" + maze.floorLabel.Text + "] battles [" + maze.firstCountLabel.Text + "]");
        Log("shows " + step + " " + (parts.Count > 0 ? string.Join("; ", parts.ToArray()) : "nothing"));
        // The record's gems and coins, the balances home shows, and the
        // battle's mode: what its start asked the server for.
        PlayerProfile profile = PlayerSession.Profile;
        if (profile != null)
            Log("record " + step + " gems " + profile.GetGems() + " coins " + profile.GetCoins());
        FightController battle = Find<FightController>();
        if (battle != null)
            Log("battle " + step + " mode " + battle.GetMode());
    }
}
