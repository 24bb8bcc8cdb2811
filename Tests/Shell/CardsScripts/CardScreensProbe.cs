using System;
using System.Collections;
using System.Collections.Generic;
using System.Text;
using GameJson;
using KorvaEngine;
using static ProbeSteps;
using C = ProtocolNames.Cards;

// A start-scene script of the content kit that runs the lineup, collection,
// material, album, summary and collectables screens against the game-server
// peer: each screen is made from the kit's own prefab under the screen
// stack's UI root (the card summary from the sign-in screen's card panel),
// its requests go to the peer, and their answers come back through the
// session's broadcasts. Lines: "CardScreensProbe <what>".
public class CardScreensProbe : MonoBehaviour
{
    static void Say(string text) { Console.WriteLine("CardScreensProbe " + text); }

    // The screen paths of the card area the game opens that had no prefab
    // or an incomplete one, as the screen stack loads them.
    static readonly string[] AreaPaths = {
        "card_detail", "popups/item_info", "Common/LineupBuy", "featured_card", "stage_follow_up", "stage_record",
        "screens/events", "screens/challenges", "event_board", "battle", "opponents", "records", "event_battle", "timed_challenge",
        "ranking_list", "event_ranking", "reward_list", "chapter_map", "stage_opponents", "challenge_list", "challenge_detail",
        "maze_floor_01", "common/result", "lineup", "lineup_list", "collection", "card_album", "item_album", "material", "collectables" };

    // The battle's card views and effects, by resource path, and the
    // effects' sounds.
    static readonly string[] BattlePaths = {
        "battle/hand_card", "battle/play_card", "battle/discard_card", "effects/damage", "effects/heal", "effects/hit", "effects/hit_magic",
        "effects/gauge_up", "effects/press", "effects/glow", "effects/gear_1", "effects/gear_2", "effects/gear_3", "effects/gear_4",
        "effects/mark_1101", "effects/mark_1102", "effects/mark_1103", "effects/mark_1104", "effects/mark_1105", "effects/mark_1106",
        "effects/mark_1107", "effects/mark_1108" };
    static readonly string[] EffectSounds = { "hit", "hit_magic", "damage", "heal", "gauge_up", "mark", "glow", "gear" };

    // Fields the scripts fill at run time (an optional twin label, the
    // default shader, textures loaded later, a tween's caller, lists and
    // selections the screens build), not in the prefab.
    static readonly string[] RunTimeFields = {
        "GameTextLabel.twinLabel", "UITextureWidget.shader", "UITextureWidget.ownTexture", "UIScaleTween.finishReceiver",
        "OpponentListScreen.items", "OpponentListScreen.scrollArea", "OpponentListScreen.selected",
        "BattleRecordScreen.items", "BattleRecordScreen.scrollArea", "BattleRecordScreen.selected",
        // The battle: the controller and step player fetched beside each
        // other and handed to the sides at opening, the shown selection
        // and effects, a card view's own tween and shader, a tween's caller
        // and what an effect finds on itself when it starts (a replacement
        // is read only for a prefab flagged to be replaced).
        "FightController.stepPlayer", "FightEventExecutor.controller", "FightEventExecutor.stepPlayer", "FightEventExecutor.selectedView",
        "FightStepPlayer.controller", "FightStepPlayer.executor", "Fighter.battle", "FighterGearIcon.activeEffect", "FightCard.mover",
        "FightCard.baseShader", "FightCard.pressMarker", "UIPositionTween.finishReceiver", "Effect.frameAnimation", "Effect.particles",
        "Effect.replacementPrefab", "NumberEffect.frameAnimation", "NumberEffect.particles", "NumberEffect.replacementPrefab",
        // The battle's lists: their rows, scroll areas and clip panels, found
        // or built when they fill, and the ranking list's spare object, which
        // nothing reads; a scroll area's own transform and panel, found when
        // it starts, and its scroll bars, which a list may go without; a
        // scroll bar's own transform and the camera its drags go through,
        // found when it is first dragged.
        "TimedChallengeScreen.items", "TimedChallengeScreen.scrollArea", "TimedChallengeScreen.selected", "RankingListScreen.panel",
        "RankingListScreen.scrollArea", "RankingListScreen.spare", "UIScrollArea.ownTransform", "UIScrollArea.panel", "UIScrollArea.barX",
        "UIScrollArea.barY", "UIScrollBar.ownTransform", "UIScrollBar.eventCamera" };

    // Each path's prefab and the engine-object fields its scripts leave
    // unset (serialised fields of every script component, array items
    // included, less those filled at run time), or "none".
    static void KitAreaPrefabs()
    {
        const System.Reflection.BindingFlags flags =
            System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.Public | System.Reflection.BindingFlags.NonPublic;
        List<string> paths = new List<string>();
        foreach (string path in AreaPaths)
            paths.Add(ScreenStack.ScreenFolder + path);
        paths.AddRange(BattlePaths);
        foreach (string name in EffectSounds)
            Say("kit sound " + name + ": " + (Resources.Load(Effect.SoundFolder + name) is AudioClip ? "clip" : "none"));
        foreach (string full in paths)
        {
            string path = full.StartsWith(ScreenStack.ScreenFolder, StringComparison.Ordinal) ? full.Substring(ScreenStack.ScreenFolder.Length) : full;
            GameObject prefab = Resources.Load(full) as GameObject;
            if (prefab == null)
            {
                Say("kit area " + path + ": no prefab");
                continue;
            }
            List<string> unset = new List<string>();
            foreach (Component c in prefab.GetComponentsInChildren(typeof(MonoBehaviour), true))
            {
                for (Type t = c.GetType(); t != null && t != typeof(MonoBehaviour); t = t.BaseType)
                    foreach (System.Reflection.FieldInfo f in t.GetFields(flags | System.Reflection.BindingFlags.DeclaredOnly))
                    {
                        bool serialised = (f.IsPublic && !f.IsNotSerialized) || f.IsDefined(typeof(SerializeField), false);
                        if (!serialised)
                            continue;
                        object value = f.GetValue(c);
                        bool missing = false;
                        if (typeof(KorvaEngine.Object).IsAssignableFrom(f.FieldType))
                            missing = (KorvaEngine.Object)value == null;
                        else if (f.FieldType.IsArray && typeof(KorvaEngine.Object).IsAssignableFrom(f.FieldType.GetElementType()))
                        {
                            Array items = value as Array;
                            missing = items == null || items.Length == 0;
                            if (items != null)
                                foreach (object item in items)
                                    missing |= (KorvaEngine.Object)item == null;
                        }
                        string name = c.GetType().Name + "." + f.Name;
                        if (missing && Array.IndexOf(RunTimeFields, name) < 0 && !unset.Contains(name))
                            unset.Add(name);
                    }
            }
            unset.Sort(string.CompareOrdinal);
            Say("kit area " + path + ": " + prefab.name + " unset " + (unset.Count == 0 ? "none" : string.Join(",", unset.ToArray())));
        }
    }

    static GameObject Child(GameObject parent, string name)
    {
        GameObject child = new GameObject(name);
        child.transform.parent = parent.transform;
        return child;
    }

    static string On(Component c) { return c == null ? "none" : c.gameObject.activeSelf ? "on" : "off"; }

    static Response Answer(string data)
    {
        Response r = new Response();
        r.SetRoot(JsonText.Parse("{\"" + ProtocolNames.Members.Code + "\": 1, \"" + ProtocolNames.Members.Data + "\": " + data + "}"));
        return r;
    }

    static Response Refusal()
    {
        Response r = new Response();
        r.SetRoot(JsonText.Parse("{\"" + ProtocolNames.Members.Code + "\": 0}"));
        return r;
    }

    static void SetPlayer(int level, string active)
    {
        PlayerSession.Instance().player = new PlayerData(JsonText.Parse("{\"" + ProtocolNames.Player.Level + "\": " + level + ", \"" +
            C.PlayerActiveLineup + "\": \"" + active + "\", \"" + C.PlayerCostLimit + "\": 20, \"" + ProtocolNames.Screens.Coins + "\": 500, \"" +
            ProtocolNames.Player.Currency + "\": 90}"));
    }

    static Transform UiRoot()
    {
        ScreenStack stack = ScreenStack.Instance();
        if (stack.uiRoot == null)
            stack.uiRoot = new GameObject("ProbeUIRoot").AddComponent<UIScreenScaler>();
        return stack.uiRoot.transform;
    }

    // "units" runs each screen's steps; "flow" waits for the scripted input
    // file's drag and taps on the kit's collection screen.
    public string suite = "units";
    // The frame of the input file's first touch; the screen must be ready
    // before it.
    public int firstTouchFrame = 1200;
    // The frames of the input file's touches that the probe waits for
    // ("1200,2900"): the drag's press, then each tap's press.
    public string taps = "";
    ScriptedTaps tapList;

    IEnumerator Start()
    {
        tapList = new ScriptedTaps(taps, "");
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        if (suite == "flow")
        {
            yield return StartCoroutine(Flow());
            Application.Quit();
            yield break;
        }
        CardsProbe.FillTables();
        Positions();
        yield return StartCoroutine(LineupScreens());
        yield return StartCoroutine(ListScreen());
        yield return StartCoroutine(NameDialog());
        yield return StartCoroutine(Collection());
        yield return StartCoroutine(Materials());
        yield return StartCoroutine(Albums());
        yield return StartCoroutine(Summary());
        yield return StartCoroutine(Collectables());
        RetireProbeScreens();
        yield return StartCoroutine(KitMaterials());
        yield return StartCoroutine(KitLineups());
        yield return StartCoroutine(KitAlbums());
        yield return StartCoroutine(KitWalk());
        KitAreaPrefabs();
        // A session reset (the log-out) forgets the lineups.
        PlayerSession.Instance().lineups = LineupStore.current = new LineupStore();
        PlayerSession.Instance().SetCardMarked("c9", true);
        PlayerSession.Instance().Reset();
        Say("reset: lineups " + (PlayerSession.Instance().lineups == null) + " current " + (LineupStore.current == null) + " marks " +
            PlayerSession.Instance().markedCards.Count);
        Say("done");
        Application.Quit();
    }

    // The area's screens that the runs above do not draw, each opened from
    // its path as the game opens it, with the peer answering what it asks
    // for: the stack's top after the opening and a screenshot each
    // (walk_<path>.png), then back to the screen below. The chapter map
    // and the ranking list, which need the campaign's and an event's state,
    // are drawn by the campaign's and the battle's runs; the featured card
    // and a stage's opponents, which show what their opener hands them (the
    // won card, the stage's request), by the battle area's tap walks.
    static readonly string[] WalkPaths = {
        "collection", "challenge_list", "challenge_detail", "opponents", "records", "timed_challenge",
        "event_ranking", "event_battle", "stage_follow_up", "stage_record", "screens/events", "screens/challenges", "battle" };

    // Opened by path, these screens leave the screen stack's transition to
    // their openers to end (the lineup screen's list for the collection, a
    // fight's start for the battle screen); the walk runs neither, and they
    // ask the peer for nothing: what they show is there once they are placed.
    static readonly string[] OpenerEndsTransition = { "collection", "battle" };

    // Whether every list script of the screen (a component with an "items"
    // field of rows) has its rows.
    static bool RowsBuilt(GameObject screen)
    {
        foreach (Component c in screen.GetComponentsInChildren(typeof(MonoBehaviour), true))
        {
            System.Reflection.FieldInfo rows = c.GetType().GetField("items");
            if (rows != null && rows.FieldType.IsArray && rows.GetValue(c) == null)
                return false;
        }
        return true;
    }

    // The texts the screen's shown labels show, each in brackets (line
    // breaks as "|").
    static string ShownTexts(GameObject root)
    {
        StringBuilder texts = new StringBuilder();
        if (root != null)
            foreach (UITextWidget label in root.GetComponentsInChildren<UITextWidget>())
                if (label.gameObject.activeInHierarchy && !string.IsNullOrEmpty(label.Text))
                    texts.Append("[").Append(label.Text.Replace("\n", "|")).Append("]");
        return texts.ToString();
    }

    IEnumerator KitWalk()
    {
        ScreenStack stack = ScreenStack.Instance();
        foreach (string path in WalkPaths)
        {
            yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded(), 10));
            GameObject below = stack.Top();
            for (int attempt = 0; attempt < 3 && stack.Top() == below; ++attempt)
            {
                stack.Open(path);
                yield return StartCoroutine(Until(() => stack.Top() != below, 10));
            }
            yield return StartCoroutine(Frames(20));
            GameObject top = stack.Top();
            // A list screen is drawn once the peer's answer has built its rows
            // (and the answer ended the transition, unless its opener would).
            bool openerEnds = Array.IndexOf(OpenerEndsTransition, path) >= 0;
            yield return StartCoroutine(Until(() => top == null || top == below || (RowsBuilt(top) && (openerEnds || ProbeSteps.TransitionEnded())), 20));
            if (top != null && top != below)
                stack.ShowTopOnly(top);
            yield return StartCoroutine(Frames(10));
            Say("walk " + path + " top " + (top != null && top != below ? top.name : "none") + " rows " + (top != null && RowsBuilt(top)));
            string shot = "walk_" + path.Replace('/', '_');
            GameObject shown = top != null && top != below ? top : null;
            // What the shot shows, read back from the screen's labels, and
            // where its title is drawn.
            Say("shown " + shot + " " + ShownTexts(shown));
            Say(ProbeSteps.TitleLine(shot, shown));
            Application.CaptureScreenshot(shot + ".png");
            yield return StartCoroutine(Frames(2));
            if (top != null && top != below)
            {
                stack.Back(top);
                yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded() && stack.Top() != top, 10));
            }
        }
    }

    // --- lineup positions --------------------------------------------------

    void Positions()
    {
        int[][] cases = {
            // level, special, extra, bonus, list screen (1) or lineup screen (0)
            new[] { 14, 0, 0, 0, 1 }, new[] { 15, 0, 0, 0, 1 }, new[] { 15, 7, 0, 0, 1 }, new[] { 35, 0, 2, 1, 1 }, new[] { 35, 7, 2, 1, 1 },
            new[] { 14, 7, 0, 0, 0 }, new[] { 24, 0, 0, 0, 0 }, new[] { 25, 7, 0, 0, 0 }, new[] { 40, 0, 2, 0, 0 }, new[] { 40, 7, 2, 1, 0 },
        };
        StringBuilder line = new StringBuilder("positions");
        foreach (int[] c in cases)
            line.Append(" ").Append(c[0]).Append(c[4] == 1 ? "L" : "S").Append(c[1] != 0 ? "s" : "").Append(c[2]).Append(c[3]).Append("=")
                .Append(LineupPositions.Count(c[0], c[1], c[2], c[3], c[4] == 1));
        Say(line.ToString());
    }

    // --- lineup screen ------------------------------------------------------

    static string Entry(string key, string cards, string gear)
    {
        return "{\"" + C.LineupKey + "\": \"" + key + "\", \"" + C.LineupCards + "\": " + cards + ", \"" + C.LineupGear + "\": " + gear + "}";
    }

    // A lineup answer over the probe's owned cards.
    static string LineupData(string extra, string entries)
    {
        string owned = "";
        foreach (string[] c in new[] { new[] { "c9", "11", "1" }, new[] { "c10", "11", "0" }, new[] { "c15", "12", "0" }, new[] { "c2", "13", "5" } })
            owned += (owned.Length > 0 ? ", " : "") + "{\"" + ProtocolNames.Records.CardId + "\": \"" + c[0] + "\", \"" + ProtocolNames.Records.TemplateId +
                     "\": \"" + c[1] + "\", \"" + ProtocolNames.Records.Level + "\": 5, \"" + C.OwnedEvolution + "\": " + c[2] + "}";
        return "{\"" + ProtocolNames.Collections.StoreCards + "\": [" + owned + "], " + extra + "\"" + C.LineupList + "\": [" + entries + "]}";
    }

    // The lineup answer as the session takes it: stored, then broadcast to
    // the open screens.
    static void Feed(string data) { PlayerSession.Instance().OnLineups(Answer(data)); }

    static string Grid(CardSlotGrid grid)
    {
        string text = "";
        foreach (CardSlot slot in grid.slots)
            text += (slot.IsLocked() ? "L" : "") + (slot.IsFilled() ? slot.GetCardId() : "_") + " ";
        return text.Trim();
    }

    static string Describe(LineupScreen s)
    {
        List<string> keys = new List<string>();
        for (int i = 0; i < s.positions.Length; ++i)
            keys.Add(s.indexToKey.ContainsKey(i) ? s.indexToKey[i] : "?");
        return "keys " + string.Join(",", keys.ToArray()) + " selected " + s.selectedKey + " title [" + s.titleLabel.Text + "] prev " + On(s.previousButton) +
               " next " + On(s.nextButton) + " activate " + On(s.activateButton) + " buy " + On(s.buyButton) + " edit " + On(s.cardEditButton) +
               " cards " + Grid(s.cardGrid);
    }

    // A finished case's screen leaves the UI root, so that later lineup
    // broadcasts do not reach it.
    internal static void Retire(MonoBehaviour screen)
    {
        screen.transform.parent = null;
        screen.gameObject.SetActive(false);
    }

    // The kit's prefab of a screen path, made under the UI root as the screen
    // stack makes it but without the stack's opening (each case drives the
    // screen itself); its name ends in "Probe", so that the kit walk
    // retires it.
    internal static T KitScreen<T>(string path, string name) where T : Component
    {
        GameObject prefab = Resources.Load((ScreenStack.ScreenFolder + path).ToLowerInvariant()) as GameObject;
        if (prefab == null || prefab.GetComponent<T>() == null)
        {
            Say("the kit has no " + typeof(T).Name + " at " + path);
            return null;
        }
        GameObject root = (GameObject)Instantiate(prefab);
        root.name = name;
        root.transform.parent = UiRoot();
        root.transform.localPosition = Vector3.zero;
        root.transform.localScale = Vector3.one;
        return root.GetComponent<T>();
    }

    // The kit's lineup screen, once its grids have started (their start
    // locks every slot, before the case's answers fill them).
    LineupScreen lineupScreen;

    IEnumerator KitLineupScreen()
    {
        lineupScreen = KitScreen<LineupScreen>(C.LineupScreenPath, "LineupScreenProbe");
        yield return null;
    }

    IEnumerator LineupScreens()
    {
        yield return StartCoroutine(KitLineupScreen());
        LineupScreen screen = lineupScreen;
        // Level 40, two extra positions, no special lineup: six positions,
        // the three without a lineup named by the empty-position prefix.
        SetPlayer(40, "L2");
        PlayerPrefs.SetString("L2", "raw key");
        PlayerPrefs.DeleteKey(LineupNames.PrefsKey("L2"));
        string three = Entry("L1", "[\"c9\"]", "[]") + ", " + Entry("L2", "[\"c10\", \"c15\"]", "[]") + ", " + Entry("L3", "[]", "[]");
        screen.OnShown();
        Feed((LineupData("\"" + C.LineupExtra + "\": 2, ", three)));
        Say("lineup 40 extra 2: " + Describe(screen));
        // A custom name, stored under the prefixed key, shows in the title;
        // the raw key's value never does.
        PlayerPrefs.SetString(LineupNames.PrefsKey("L2"), "Night");
        screen.ShowLineup("L2");
        Say("lineup named: title [" + screen.titleLabel.Text + "]");
        screen.ShowLineup("L1");
        Say("lineup first: " + Describe(screen));
        screen.ShowLineup(C.EmptyPositionPrefix + "5");
        Say("lineup last empty without a price: " + Describe(screen));

        Retire(screen);
        yield return StartCoroutine(KitLineupScreen());
        screen = lineupScreen;
        // Level 14 with a special lineup: one position holding it.
        SetPlayer(14, "9");
        screen.OnShown();
        Feed((LineupData("\"" + C.LineupSpecial + "\": 9, ", Entry("9", "[\"c9\"]", "[]"))));
        Say("lineup 14 special: " + Describe(screen));
        Retire(screen);
        yield return StartCoroutine(KitLineupScreen());
        screen = lineupScreen;
        // The special lineup arriving third moves to position 0.
        SetPlayer(35, "L1");
        screen.OnShown();
        Feed((LineupData("\"" + C.LineupSpecial + "\": 9, ", Entry("L1", "[]", "[]") + ", " + Entry("L2", "[]", "[]") + ", " +
                                                  Entry("9", "[]", "[]"))));
        Say("lineup special third: " + Describe(screen));
        Retire(screen);
        yield return StartCoroutine(KitLineupScreen());
        screen = lineupScreen;
        // A key twice refuses the table, both at the session and when such
        // an answer reaches the screen itself; more lineups than positions
        // drop the surplus.
        screen.OnShown();
        string twice = LineupData("", Entry("L1", "[]", "[]") + ", " + Entry("L1", "[]", "[]"));
        Feed(twice);
        Say("lineup key twice: positions " + screen.keyToIndex.Count);
        screen.OnLineupsAnswer(Answer(twice));
        Say("lineup key twice at the screen: positions " + screen.keyToIndex.Count);
        Retire(screen);
        yield return StartCoroutine(KitLineupScreen());
        screen = lineupScreen;
        // An answer the session refuses (a lineup naming a card nobody owns)
        // shows none of its positions.
        SetPlayer(10, "L7");
        screen.OnShown();
        Feed(LineupData("", Entry("L7", "[\"zz\"]", "[]")));
        Say("lineup refused answer: positions " + screen.keyToIndex.Count);
        Retire(screen);
        yield return StartCoroutine(KitLineupScreen());
        screen = lineupScreen;
        SetPlayer(10, "L1");
        screen.OnShown();
        Feed((LineupData("", Entry("L1", "[]", "[]") + ", " + Entry("L2", "[]", "[]"))));
        Say("lineup surplus: " + Describe(screen));
        Retire(screen);
        yield return StartCoroutine(KitLineupScreen());
        screen = lineupScreen;
        // The buy button on the last empty position when a purchase is
        // offered.
        SetPlayer(40, "L1");
        screen.OnShown();
        Feed((LineupData("\"" + C.LineupExtra + "\": 2, \"" + C.LineupPrice + "\": 50, ", Entry("L1", "[]", "[]"))));
        screen.ShowLineup(C.EmptyPositionPrefix + "5");
        Say("lineup last empty with a price: " + Describe(screen));

        Retire(screen);
        yield return StartCoroutine(KitLineupScreen());
        screen = lineupScreen;
        // Against the peer: the session's lineups come in by broadcast; an
        // activation the peer refuses leaves the active lineup, one it takes
        // changes it and reloads.
        SetPlayer(40, "7");
        PlayerSession.Instance().lineups = null;
        screen.OnShown();
        screen.Reload(null);
        yield return StartCoroutine(Until(() => screen.keyToIndex.Count > 0));
        Say("peer lineups: " + Describe(screen) + " store " + (PlayerSession.Instance().lineups != null));
        screen.SelectLineup("nope");
        yield return StartCoroutine(Until(() => screen.pendingKey == null));
        Say("peer refuses nope: active " + LineupPlayer.ActiveLineup());
        screen.SelectLineup("8");
        yield return StartCoroutine(Until(() => screen.pendingKey == null && screen.shownKey == "8"));
        Say("peer takes 8: active " + LineupPlayer.ActiveLineup() + " shown " + screen.shownKey);
        // A purchase the peer takes: the price leaves the second currency and
        // the next answer has one position more, the selection kept.
        yield return StartCoroutine(Until(() => screen.selectedKey == "8" && screen.keyToIndex.Count == 6));
        screen.OnBuyResult(1);
        yield return StartCoroutine(Until(() => screen.keyToIndex.Count == 7));
        Say("peer sells a lineup: gems " + LineupPlayer.CurrencyB() + " positions " + screen.keyToIndex.Count + " selected " + screen.selectedKey +
            " just bought " + screen.justBought);
    }

    // --- lineup list screen -------------------------------------------------

    static string Entries(LineupListScreen list)
    {
        string text = "";
        foreach (GameObject o in list.entries)
        {
            LineupListItem item = o.GetComponent<LineupListItem>();
            text += o.name + ":" + (item.entryImage.gameObject.activeSelf ? item.entryImage.GetImageName() : "-") + (item.noteLabel.gameObject.activeSelf ? "/note" : "") +
                    (item.buyMarker.gameObject.activeSelf ? "/buy" : "") + (item.highlight.gameObject.activeSelf ? "/active" : "") + " ";
        }
        return text.Trim();
    }

    IEnumerator ListScreen()
    {
        LineupListScreen list = KitScreen<LineupListScreen>(C.LineupListScreenPath, "LineupListProbe");
        if (list == null)
            yield break;
        yield return null;
        SetPlayer(14, "L1");
        PlayerSession.Instance().lineups = LineupStore.Read(JsonText.Parse(LineupData("\"" + C.LineupDefault + "\": \"~\", ", Entry("L1", "[]", "[]"))), 6, 4);
        list.Build(JsonText.Parse(LineupData("", Entry("L1", "[]", "[]"))));
        Say("list 14: " + Entries(list));
        SetPlayer(35, "L2");
        PlayerSession.Instance().lineups.price = 50;
        list.Build(JsonText.Parse(LineupData("\"" + C.LineupExtra + "\": 2, \"" + C.LineupBonus + "\": 1, ", Entry("L1", "[]", "[]") + ", " + Entry("L2", "[]", "[]"))));
        Say("list 35 extra 2 bonus 1: " + Entries(list));
        // The same active lineup builds nothing new.
        GameObject first = list.entries[0];
        list.Build(JsonText.Parse(LineupData("", Entry("L1", "[]", "[]"))));
        Say("list same active rebuilt " + (list.entries[0] != first));

        // Selecting against the peer: a refusal keeps the active lineup and
        // its highlight; an answer of success moves both.
        SetPlayer(35, "7");
        Retire(list);
        LineupListItem second = KitEntry(list, "SecondEntryProbe");
        LineupListItem third = KitEntry(list, "ThirdEntryProbe");
        yield return null;
        second.index = 1;
        third.index = 2;
        LineupListItem.current = null;
        second.SetHighlight(false);
        third.SetHighlight(false);
        foreach (string key in new[] { "nope", "8" })
        {
            LineupListItem item = key == "nope" ? second : third;
            item.lineup = JsonText.Parse(Entry(key, "[]", "[]"));
            ScreenSteps.Show(item.noteLabel, false);
            ScreenSteps.Show(item.buyMarker, false);
            item.OnClick();
            // The refusal changes nothing to wait for: two seconds are ample
            // for the peer on the loopback.
            System.Diagnostics.Stopwatch wall = System.Diagnostics.Stopwatch.StartNew();
            yield return StartCoroutine(Until(() => key == "8" ? LineupPlayer.ActiveLineup() == "8" : wall.Elapsed.TotalSeconds > 2));
            Say("list select " + key + ": active " + LineupPlayer.ActiveLineup() + " highlight " + On(item.highlight) + " current " +
                (LineupListItem.current == item));
        }
    }

    // An entry of the kit's list screen, made from the screen's own entry
    // prefab under the UI root.
    static LineupListItem KitEntry(LineupListScreen list, string name)
    {
        GameObject entry = (GameObject)Instantiate(list.entryPrefab);
        entry.name = name;
        entry.transform.parent = UiRoot();
        entry.transform.localPosition = Vector3.zero;
        entry.transform.localScale = Vector3.one;
        return entry.GetComponent<LineupListItem>();
    }

    // --- lineup name dialog -------------------------------------------------

    // The kit's name dialog, the one its lineup screen opens, made from its
    // prefab under the UI root.
    static LineupNameDialog KitNameDialog(string name)
    {
        GameObject screen = Resources.Load(ScreenStack.ScreenFolder.ToLowerInvariant() + C.LineupScreenPath) as GameObject;
        LineupScreen lineup = screen != null ? screen.GetComponent<LineupScreen>() : null;
        if (lineup == null || lineup.renameDialogPrefab == null)
        {
            Say("dialog: the kit's lineup screen has no name dialog");
            return null;
        }
        GameObject root = (GameObject)Instantiate(lineup.renameDialogPrefab);
        root.name = name;
        root.transform.parent = UiRoot();
        root.transform.localPosition = Vector3.zero;
        root.transform.localScale = Vector3.one;
        return root.GetComponent<LineupNameDialog>();
    }

    IEnumerator NameDialog()
    {
        LineupNameDialog dialog = KitNameDialog("NameDialogProbe");
        if (dialog == null)
            yield break;
        // The active lineup's key equals the login's preference key: the name
        // goes under the prefix and the login stays.
        string login = ProtocolNames.Prefs.Account;
        PlayerPrefs.SetString(login, "{\"kept\": 1}");
        SetPlayer(20, login);
        dialog.Show();
        Say("dialog shown: title [" + dialog.titleLabel.Text + "] value [" + dialog.valueLabel.Text + "] max " + dialog.nameInput.maxLength);
        GameConfig.Instance.localeCode1 = ProtocolNames.Locales.Locale1;
        dialog.Show();
        Say("dialog in " + GameConfig.GetLocale() + ": max " + dialog.nameInput.maxLength);
        GameConfig.Instance.localeCode1 = GameConfig.DefaultLocale;
        dialog.nameInput.text = "";
        dialog.OnConfirm();
        yield return null;
        Say("dialog empty: stored " + PlayerPrefs.HasKey(LineupNames.PrefsKey(login)) + " open " + (dialog != null));
        dialog.nameInput.text = "Dawn";
        dialog.OnConfirm();
        yield return null;
        Say("dialog named: stored [" + PlayerPrefs.GetString(LineupNames.PrefsKey(login)) + "] login [" + PlayerPrefs.GetString(login) + "] open " + (dialog != null));
        // Thirteen characters at the limit of 12, one of them a surrogate pair
        // and one a letter with a combining mark: twelve are kept whole.
        LineupNameDialog longDialog = KitNameDialog("NameDialogLongProbe");
        GameConfig.Instance.localeCode1 = ProtocolNames.Locales.Locale1;
        longDialog.Show();
        GameConfig.Instance.localeCode1 = GameConfig.DefaultLocale;
        longDialog.nameInput.text = "Abcdefghe\u0301\ud83d\ude00xyz";
        longDialog.OnConfirm();
        yield return null;
        string kept = PlayerPrefs.GetString(LineupNames.PrefsKey(login));
        Say("dialog long: stored [" + kept + "] units " + kept.Length);
    }

    // --- collection screen --------------------------------------------------

    // The option list the screen stack shows, if any.
    static ItemListBuilder KitMenu()
    {
        foreach (GameObject popup in ScreenStack.Instance().popupQueue)
            if (popup != null && popup.GetComponent<ItemListBuilder>() != null)
                return popup.GetComponent<ItemListBuilder>();
        return null;
    }

    static string Strip(CardLoop loop)
    {
        List<string> ids = new List<string>();
        for (int i = 0; i < loop.elements.Count && ids.Count < 6; ++i)
            ids.Add(loop.elements[i].id + (loop.elements[i].picked ? "*" : ""));
        return loop.elements.Count + " [" + string.Join(" ", ids.ToArray()) + "]";
    }

    static string SlotStars(LineupCardSlot slot)
    {
        if (slot.starPips == null)
            return "none";
        if (!slot.starPips.gameObject.activeSelf)
            return "_";
        int shown = 0;
        foreach (GameObject pip in slot.starPips.objects)
            shown += pip.activeSelf ? 1 : 0;
        CardFace face = slot.templateId != null ? CardFace.Find(slot.templateId) : null;
        return shown + "/" + (face != null ? face.stars.ToString() : "?");
    }

    static int Requests(string path) { return HttpRequester.Instance().requestCounter; }

    IEnumerator Collection()
    {
        CollectionScreen screen = KitScreen<CollectionScreen>(C.CollectionScreenPath, "CollectionProbe");
        if (screen == null)
            yield break;
        yield return null;
        SetPlayer(30, "7");
        PlayerSession session = PlayerSession.Instance();
        CardStore ownCards = session.cards;
        ItemStore ownItems = session.items;
        // The edited lineup comes from the peer's lineups.
        session.lineups = null;
        session.RequestLineups();
        yield return StartCoroutine(Until(() => session.lineups != null));
        CardPickGuard.Instance().selectedLineupKey = "7";
        screen.Prepare(null);
        screen.cardMode = true;
        screen.firstFill = true;
        screen.RefreshPanels();
        session.cards = ownCards;
        session.items = ownItems;
        screen.FillCards();
        Say("collection first fill: " + Strip(screen.strip) + " panel " + string.Join(",", Array.ConvertAll(screen.cardPanel.Ids(), i => i ?? "_")));
        // Each filled slot shows as many star pips as its card's template has.
        Say("collection slot stars: " + string.Join(",", Array.ConvertAll(screen.cardPanel.slots, SlotStars)));
        screen.firstFill = false;
        foreach (int mode in new[] { 3, 4, 9 })
        {
            screen.SetSortMode(mode);
            Say("collection sort " + mode + ": mode " + screen.cardSortMode + " order " + session.cards.cardSortMode + " strip " + Strip(screen.strip));
        }
        screen.SetStarFilter(5);
        Say("collection stars 5: " + Strip(screen.strip));
        screen.cardMode = false;
        screen.SetStarFilter(4);
        Say("collection gear stars 4: " + Strip(screen.strip) + " card filter kept " + screen.cardStarFilter);
        screen.cardMode = true;
        screen.SetStarFilter(0);
        screen.SetTypeFilter(8);
        Say("collection type 8: " + Strip(screen.strip));
        screen.SetTypeFilter(0);

        // The type menu in card mode: 0, 1, 2, 4, 3, 99.
        ItemListBuilder builder = KitScreen<ItemListBuilder>(C.OptionMenuPopup, "MenuProbe");
        GameObject menu = builder != null ? builder.gameObject : null;
        yield return null;
        screen.OnTypeMenuOpened(menu);
        List<string> values = new List<string>();
        Transform rows = builder != null ? builder.rowContainer.transform : null;
        for (int i = 0; rows != null && i < rows.childCount; ++i)
            values.Add(rows.GetChild(i).GetComponent<ItemListRow>().GetValue().ToString());
        Say("collection type menu: " + string.Join(" ", values.ToArray()));
        if (menu != null)
            Destroy(menu);

        // The same menu from the content kit's option list: its rows in the
        // same order with their captions; closed without a choice, the
        // filter stays.
        // The error dialogs the earlier refused requests left queued go
        // first, so that the menu is the popup shown.
        screen.SetTypeFilter(2);
        ScreenStack popups = ScreenStack.Instance();
        for (int i = 0; i < 10 && popups.popupQueue.Count > 0; ++i)
            popups.ClosePopup(popups.popupQueue.Peek());
        screen.OpenTypeMenu();
        ItemListBuilder kitMenu = null;
        yield return StartCoroutine(Until(() => (kitMenu = KitMenu()) != null));
        yield return null;
        yield return null;
        List<string> kitRows = new List<string>();
        if (kitMenu != null)
            foreach (Transform t in kitMenu.rowContainer.transform)
            {
                ItemListRow row = t.GetComponent<ItemListRow>();
                UITextWidget shown = row != null && row.caption != null ? row.caption.twinLabel : null;
                kitRows.Add(row != null ? row.GetValue() + (shown != null && shown.Text.Length > 0 ? "" : "(no caption)") : "(no row " + t.name + ")");
            }
        int marked = kitMenu != null ? kitMenu.selectedValue : -1;
        if (kitMenu != null)
            kitMenu.Close(false);
        yield return null;
        Say("collection kit type menu: " + string.Join(" ", kitRows.ToArray()) + " marked " + marked +
            " closed " + (KitMenu() == null) + " filter " + screen.cardTypeFilter);
        screen.SetTypeFilter(0);

        // Saving: over the cost limit with the block set sends nothing; in
        // browse-only mode no lineup key goes with the ids.
        screen.cardPanel.Reset();
        screen.cardPanel.SetUnlocked(6, 0);
        screen.cardPanel.Add("c2");
        screen.cardPanel.Add("c9");
        screen.strip.saveBlock = true;
        int before = HttpRequester.Instance().requestCounter;
        screen.SaveLineup();
        Say("collection save over the limit blocked: cost " + screen.cardPanel.GetPlacedCost() + " requests " + (HttpRequester.Instance().requestCounter - before));
        screen.strip.saveBlock = false;
        screen.cardPanel.Remove("c2");
        screen.browseOnly = true;
        screen.SaveLineup();
        yield return StartCoroutine(Until(() => !screen.browseOnly));
        Say("collection browse save: browse " + screen.browseOnly);
        yield return StartCoroutine(Until(() => session.lineups != null && session.lineups.Keys().Count > 3));
        Say("collection peer keys after the browse save: " + (session.lineups != null ? string.Join(",", session.lineups.Keys().ToArray()) : "none"));
        screen.gameObject.SetActive(false);
        session.cards = ownCards;
        session.items = ownItems;
    }

    // --- material screen ----------------------------------------------------

    static string Row(MaterialScreen screen, int i)
    {
        GameObject o = screen.rows[i];
        if (o == null)
            return "-";
        MaterialRow row = o.GetComponent<MaterialRow>();
        return o.name + " " + row.nameLabel.Text + " amount " + row.amountLabel.Text + " (" + row.amount + ") progress " + row.progressLabel.Text + " max " + On(row.maxMarker) +
               " steps " + row.step3 + "/" + row.step4 + "/" + row.stepOther;
    }

    // The kit's material screen, made from its prefab under the UI root as
    // the screen stack makes it (its opening's own request is the probe's to
    // send); its name ends in "Probe", so that the kit walk retires it.
    IEnumerator Materials()
    {
        GameObject prefab = Resources.Load(ScreenStack.ScreenFolder.ToLowerInvariant() + C.MaterialScreenPath) as GameObject;
        if (prefab == null)
        {
            Say("materials: the kit has no material screen");
            yield break;
        }
        GameObject root = (GameObject)Instantiate(prefab);
        root.name = "MaterialProbe";
        root.transform.parent = UiRoot();
        root.transform.localPosition = Vector3.zero;
        root.transform.localScale = Vector3.one;
        MaterialScreen screen = root.GetComponent<MaterialScreen>();
        SetPlayer(30, "7");
        // The peer's 13 materials: three pages.
        screen.Reload(null);
        yield return StartCoroutine(Until(() => screen.items.Length > 0));
        string pages = "";
        for (int i = 0; i < 4; ++i)
        {
            pages += screen.page + ":" + screen.pageLabel.Text + " ";
            screen.NextPage();
        }
        Say("materials 13: " + pages.Trim() + " currency " + screen.currencyLabel.Text);
        screen.page = 0;
        screen.ShowPage(0);
        Say("material row 0: " + Row(screen, 0));
        Say("material row 1: " + Row(screen, 1));
        Say("material row 2: " + Row(screen, 2));
        foreach (int n in new[] { 12, 6, 0 })
            Say("material pages of " + n + ": " + MaterialScreen.PageText(0, n) + " " + MaterialScreen.PageText(1, n));
        // A use: the peer's success answer takes the cost off the first
        // currency and reloads.
        screen.rows[0].GetComponent<MaterialRow>().Select();
        Say("material selected: caption " + On(screen.selectionCaption));
        screen.Use(11, false, 30);
        yield return StartCoroutine(Until(() => LineupPlayer.CurrencyA() != 500));
        Say("material used: currency " + LineupPlayer.CurrencyA() + " last " + screen.lastTemplateId);
        // Steps of 0 or less leave the rows' defaults.
        screen.OnMaterialsAnswer(Answer("{\"" + C.MaterialStep3 + "\": 0, \"" + C.MaterialStep4 + "\": -2, \"" + C.MaterialList + "\": [{\"" +
                                        C.MaterialTemplate + "\": \"11\", \"" + C.MaterialCurrent + "\": 1, \"" + C.MaterialMaximum + "\": 9}]}"));
        Say("material zero steps: " + Row(screen, 0));
        MaterialRow.selected = null;
    }

    // --- the kit's screens --------------------------------------------------

    // The screens the probe put together from widgets leave the picture, so
    // that the screenshots show the kit's screens alone; popups still queued
    // from the earlier steps close.
    static void RetireProbeScreens()
    {
        List<GameObject> built = new List<GameObject>();
        foreach (Transform t in UiRoot())
            if (t.name.EndsWith("Probe"))
                built.Add(t.gameObject);
        // The row, entry and cell templates the steps made stand at the
        // scene's root; they leave the picture too.
        Transform uiRoot = UiRoot().root;
        foreach (UIWidget w in (UIWidget[])FindObjectsOfType(typeof(UIWidget)))
            if (w.gameObject.activeInHierarchy && w.transform.root != uiRoot && !built.Contains(w.transform.root.gameObject))
                built.Add(w.transform.root.gameObject);
        foreach (GameObject o in built)
        {
            o.transform.parent = null;
            o.SetActive(false);
        }
        ScreenStack popups = ScreenStack.Instance();
        for (int i = 0; i < 20 && popups.popupQueue.Count > 0; ++i)
            popups.ClosePopup(popups.popupQueue.Peek());
    }

    static string DetailState(ItemInfoPopup popup)
    {
        if (popup == null)
            return "none";
        string text = "id " + popup.itemId + " card " + On(popup.cardPanel) + " gear " + On(popup.gearPanel);
        if (popup.cardPanel != null && popup.cardPanel.gameObject.activeSelf)
            text += " [" + popup.cardPanel.nameLabel.Text + "]";
        if (popup.gearPanel != null && popup.gearPanel.gameObject.activeSelf)
            text += " [" + popup.gearPanel.nameLabel.Text + "]";
        foreach (Component button in new[] { popup.buttonA, popup.buttonB })
            text += button == null ? " none" : " " + button.name + " " + (On(button) == "on" ? button.GetComponentInChildren<UIImageWidget>().GetImageName() : "off");
        return text + " close " + On(popup.transform.Find("Close"));
    }

    static T Shown<T>() where T : Component
    {
        ScreenStack stack = ScreenStack.Instance();
        GameObject front = stack.popupQueue.Count > 0 ? stack.popupQueue.Peek() : null;
        return front != null && front.activeInHierarchy ? front.GetComponentInChildren<T>() : null;
    }

    // The kit's material screen through the stack: the peer's first page,
    // a tap on the first row selects it (its frame turns yellow), the use
    // goes through the kit's confirmation to the peer, and the result popup
    // shows the card's name with the content's type icon switched off.
    IEnumerator KitMaterials()
    {
        ScreenStack stack = ScreenStack.Instance();
        MaterialRow.selected = null;
        SetPlayer(30, "7");
        stack.Open(C.MaterialScreenPath);
        MaterialScreen screen = null;
        yield return StartCoroutine(Until(() => (screen = Top<MaterialScreen>()) != null && screen.rows != null && screen.rows.Length > 0 &&
                                                 screen.rows[0] != null && ProbeSteps.TransitionEnded()));
        if (screen == null || screen.rows == null || screen.rows[0] == null)
        {
            Say("kit materials: no screen " + Stack());
            yield break;
        }
        yield return null;
        MaterialRow first = screen.rows[0].GetComponent<MaterialRow>();
        string hit = HitAt(320f, 150f);
        first.GetComponent<UITriggerMessage>().Send();
        yield return null;
        int count = 0;
        foreach (GameObject o in screen.rows)
            count += o != null ? 1 : 0;
        Say("kit materials: rows " + count + " page " + screen.pageLabel.Text + " currency " + screen.currencyLabel.Text + " row 0 [" + first.nameLabel.Text +
            "] amount " + first.amountLabel.Text + " progress " + first.progressLabel.Text + " frame " + first.selectionFrame.GetImageName() + " max " +
            On(first.maxMarker) + " selected " + (MaterialRow.selected == first) + " hit " + hit);
        Application.CaptureScreenshot("materials.png");
        yield return null;
        int before = LineupPlayer.CurrencyA();
        screen.OnUse();
        ConfirmPopup confirm = null;
        yield return StartCoroutine(Until(() => (confirm = Shown<ConfirmPopup>()) != null));
        Say("kit material confirm: " + (confirm != null ? confirm.gameObject.name : "none"));
        if (confirm != null)
            confirm.OnConfirm();
        MaterialResultPanel result = null;
        yield return StartCoroutine(Until(() => (result = Shown<MaterialResultPanel>()) != null));
        PrefabFactory frame = Shown<PrefabFactory>();
        yield return StartCoroutine(Until(() => frame == null || !frame.slideTween.enabled));
        yield return null;
        Say("kit material result: " + (result != null ? "[" + result.nameLabel.Text + "] icon enabled " + result.typeIcon.enabled : "none") + " currency " +
            before + " -> " + LineupPlayer.CurrencyA() + " last " + screen.lastTemplateId);
        Application.CaptureScreenshot("material_result.png");
        yield return null;
        if (frame != null)
            stack.ClosePopup(frame.gameObject);
        stack.Back(screen.gameObject);
        MaterialRow.selected = null;
    }

    static string GearGrid(GearSlotGrid grid)
    {
        string text = "";
        foreach (GearSlot slot in grid.slots)
            text += (slot.IsLocked() ? "L" : "") + (slot.IsFilled() ? slot.GetGearId() : "_") + " ";
        return text.Trim();
    }

    // The texts a slot shows, per slot, empty ones as "_".
    // How the first filled slot's name label lays out each name: "whole"
    // when every name stands on its line as it is, else each cut name with
    // what is shown of it. The slot's own name comes back after.
    static string NamesLaidOut(CardSlot[] slots, string[] names)
    {
        CardSlot filled = null;
        foreach (CardSlot slot in slots)
            if (filled == null && slot.IsFilled() && slot.nameLabel != null)
                filled = slot;
        if (filled == null)
            return "no filled slot";
        string own = filled.nameLabel.Text;
        List<string> cut = new List<string>();
        foreach (string name in names)
        {
            filled.nameLabel.Text = name;
            string shown = filled.nameLabel.GetLayoutText() ?? "";
            if (shown != name)
                cut.Add(name + " as " + shown.Replace("\n", "|"));
        }
        filled.nameLabel.Text = own;
        return cut.Count == 0 ? "whole" : string.Join(", ", cut.ToArray());
    }

    static string SlotTexts<T>(T[] slots) where T : MonoBehaviour
    {
        List<string> shown = new List<string>();
        foreach (T slot in slots)
        {
            string text = ShownTexts(slot.transform);
            shown.Add(text.Length > 0 ? "[" + text + "]" : "_");
        }
        return string.Join(" ", shown.ToArray());
    }

    // The texts of the labels shown under an object, in hierarchy order.
    static string ShownTexts(Transform root)
    {
        if (root == null || !root.gameObject.activeInHierarchy)
            return "";
        List<string> texts = new List<string>();
        foreach (UIWidget widget in root.GetComponentsInChildren<UIWidget>(false))
        {
            string text = widget is UITextWidget ? ((UITextWidget)widget).Text : widget is GameTextLabel ? ((GameTextLabel)widget).GetText() : null;
            // A caption's twin drawing repeats the caption's text.
            if (widget.gameObject.name.EndsWith(GameTextLabel.TwinSuffix, StringComparison.Ordinal))
                continue;
            if (!string.IsNullOrEmpty(text) && widget.gameObject.activeInHierarchy)
                texts.Add(text);
        }
        return string.Join("|", texts.ToArray());
    }

    static void Press(MonoBehaviour screen, string button) { screen.transform.Find(button).GetComponent<UITriggerMessage>().Send(); }

    // Back from a kit screen, once the stack is still again.
    IEnumerator Leave(MonoBehaviour screen)
    {
        ScreenStack stack = ScreenStack.Instance();
        stack.Back(screen.gameObject);
        yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded() && stack.Top() != screen.gameObject));
    }

    // The kit's lineup screen through the game's opener with the peer's
    // lineups: lineup 7 with its card and gear item in their slots; its
    // rename button opens the kit's name dialog, whose confirm button
    // stores the name the title then shows. Then the kit's lineup list
    // screen with an entry a position, the active one marked.
    IEnumerator KitLineups()
    {
        ScreenStack stack = ScreenStack.Instance();
        SetPlayer(40, "7");
        PlayerPrefs.DeleteKey(LineupNames.PrefsKey("7"));
        stack.Open(C.LineupScreenPath);
        LineupScreen screen = null;
        yield return StartCoroutine(Until(() => (screen = Top<LineupScreen>()) != null && screen.keyToIndex.Count > 0 && ProbeSteps.TransitionEnded()));
        if (screen == null || screen.keyToIndex.Count == 0)
        {
            Say("kit lineup: no screen " + Stack());
            yield break;
        }
        yield return null;
        Say("kit lineup: " + Describe(screen) + " gear " + GearGrid(screen.gearGrid));
        Application.CaptureScreenshot("lineup.png");
        yield return null;
        // Below the level that opens them, the last positions are locked:
        // each says so, the first of them with the level that opens it, and
        // an open empty position shows no text; the bar's level has its
        // caption.
        screen.cardGrid.SetUnlocked(4, 20);
        screen.gearGrid.SetUnlocked(2, 20);
        yield return null;
        Say("kit lineup locked: cards " + SlotTexts(screen.cardGrid.slots) + " gear " + SlotTexts(screen.gearGrid.slots) + " bar [" +
            ShownTexts(screen.playerBar.transform.Find("LevelCaption")) + "] [" + ShownTexts(screen.playerBar.levelLabel.transform) + "]");
        // The kit's longest card names, each on a filled slot's one name
        // line: laid out whole, none cut at the slot's width.
        Say("kit lineup names: " + NamesLaidOut(screen.cardGrid.slots, new[] { "Stone Guard", "Gale Archer", "Fire Knight", "Dawn Cleric" }));
        screen.ShowLineup(screen.selectedKey);
        yield return null;

        // A filled slot's tap opens the kit's detail popup on the slot's
        // item, found among the lineups' items while no collection is
        // loaded: the card with the slot's detail and remove buttons, closed
        // by its close button; the gear item on the gear side, closed by the
        // detail button.
        PlayerSession owner = PlayerSession.Instance();
        CardStore ownedCards = owner.cards;
        ItemStore ownedItems = owner.items;
        owner.cards = null;
        owner.items = null;
        Press(screen, "Cards/Slot0");
        ItemInfoPopup detail = null;
        yield return StartCoroutine(Until(() => (detail = Shown<ItemInfoPopup>()) != null));
        yield return null;
        yield return null;
        Say("kit slot detail: " + DetailState(detail));
        Application.CaptureScreenshot("slot_detail.png");
        yield return null;
        if (detail != null)
            detail.transform.Find("Close").GetComponent<UITriggerMessage>().Send();
        yield return StartCoroutine(Until(() => stack.popupQueue.Count == 0));
        Say("kit slot detail closed: " + (stack.popupQueue.Count == 0));
        Press(screen, "Gear/Slot0");
        yield return StartCoroutine(Until(() => (detail = Shown<ItemInfoPopup>()) != null));
        yield return null;
        Say("kit gear slot detail: " + DetailState(detail));
        if (detail != null)
            detail.transform.Find("ButtonA").GetComponent<UITriggerMessage>().Send();
        yield return StartCoroutine(Until(() => stack.popupQueue.Count == 0));
        Say("kit gear slot detail closed: " + (stack.popupQueue.Count == 0));
        owner.cards = ownedCards;
        owner.items = ownedItems;
        Press(screen, "Rename");
        LineupNameDialog dialog = screen.renameDialog != null ? screen.renameDialog.GetComponent<LineupNameDialog>() : null;
        yield return null;
        if (dialog == null)
        {
            Say("kit name dialog: none");
            yield break;
        }
        Say("kit name dialog: title [" + dialog.titleLabel.Text + "] value [" + dialog.valueLabel.Text + "] max " + dialog.nameInput.maxLength);
        Application.CaptureScreenshot("lineup_name.png");
        yield return null;
        dialog.nameInput.text = "Dawn";
        dialog.transform.Find("Confirm").GetComponent<UITriggerMessage>().Send();
        yield return null;
        Say("kit named: title [" + screen.titleLabel.Text + "] dialog gone " + (screen.renameDialog == null) + " stored [" +
            PlayerPrefs.GetString(LineupNames.PrefsKey("7")) + "]");
        PlayerPrefs.DeleteKey(LineupNames.PrefsKey("7"));

        // The lineup screen's edit button opens the kit's collection screen;
        // its star menu is the kit's option list, and a tap on the row the
        // list centres (the current filter) chooses it and closes the menu.
        Press(screen, "EditCards");
        CollectionScreen collection = null;
        yield return StartCoroutine(Until(() => (collection = Top<CollectionScreen>()) != null && collection.loaded && ProbeSteps.TransitionEnded(), 20));
        if (collection != null)
        {
            collection.SetStarFilter(4);
            Press(collection, "StarMenu");
            ItemListBuilder menu = null;
            yield return StartCoroutine(Until(() => (menu = Shown<ItemListBuilder>()) != null && menu.rowContainer.transform.childCount > 0, 20));
            yield return null;
            yield return null;
            // The list stands on the marked row, and its centring has
            // recorded that row without a drag.
            UIChildCentering centring = menu != null ? menu.rowContainer.GetComponent<UIChildCentering>() : null;
            GameObject centred = centring != null ? centring.CentredObject() : null;
            Say("kit option menu: rows " + (menu != null ? menu.rowContainer.transform.childCount : 0) + " marked " + (menu != null ? menu.selectedValue : -1) +
                " centred " + (centred != null ? centred.GetComponent<ItemListRow>().GetValue().ToString() : "none"));
            Application.CaptureScreenshot("option_menu.png");
            yield return null;
            ItemListRowButton tap = centred != null ? centred.GetComponentInChildren<ItemListRowButton>() : null;
            collection.SetStarFilter(0);
            // The tap as the UI camera delivers it: its click message to the
            // object hit, which the row's trigger passes on.
            if (tap != null)
                tap.gameObject.SendMessage(UICamera.ClickedMessage, SendMessageOptions.DontRequireReceiver);
            yield return null;
            Say("kit option menu chosen: closed " + (Shown<ItemListBuilder>() == null) + " filter " + collection.cardStarFilter);
            // The other two menu buttons open their menus; the gear and card
            // tabs switch the strip; the back button leaves without saving.
            string menus = "";
            foreach (string button in new[] { "SortMenu", "TypeMenu" })
            {
                Press(collection, button);
                yield return StartCoroutine(Until(() => (menu = Shown<ItemListBuilder>()) != null && menu.rowContainer.transform.childCount > 0, 20));
                menus += button + " " + (menu != null ? menu.rowContainer.transform.childCount : 0) + " ";
                if (menu != null)
                    stack.ClosePopup(stack.popupQueue.Peek());
                yield return StartCoroutine(Until(() => stack.popupQueue.Count == 0));
            }
            Press(collection, "GearTab");
            yield return StartCoroutine(Until(() => !collection.cardMode && collection.loaded && ProbeSteps.TransitionEnded(), 20));
            bool gearShown = !collection.cardMode && collection.loaded;
            Press(collection, "CardTab");
            yield return StartCoroutine(Until(() => collection.cardMode && collection.loaded && ProbeSteps.TransitionEnded(), 20));
            Say("kit collection buttons: menus " + menus + "gear " + gearShown + " cards " + (collection.cardMode && collection.loaded));
            // A card picked from the strip lands in the panel's second slot;
            // that slot's tap opens the card's detail with the remove button,
            // which takes the card out of the panel and unmarks it in the strip.
            collection.SetStarFilter(0);
            yield return StartCoroutine(Until(() => collection.strip.cardViews != null && collection.strip.cardViews.Length > 0 &&
                                                     collection.strip.cardViews[0] != null));
            CardView first = collection.strip.cardViews.Length > 0 ? collection.strip.cardViews[0] : null;
            string pickedId = first != null ? first.GetCardId() : null;
            if (first != null)
                first.OnClick();
            yield return null;
            string before = string.Join(",", Array.ConvertAll(collection.cardPanel.Ids(), i => i ?? "_"));
            Press(collection, "CardPanel/Slot1");
            ItemInfoPopup slotDetail = null;
            yield return StartCoroutine(Until(() => (slotDetail = Shown<ItemInfoPopup>()) != null));
            yield return null;
            string shownDetail = slotDetail != null ? "id " + slotDetail.itemId + " remove " + On(slotDetail.buttonB) : "none";
            if (slotDetail != null)
                slotDetail.transform.Find("ButtonB").GetComponent<UITriggerMessage>().Send();
            yield return StartCoroutine(Until(() => stack.popupQueue.Count == 0));
            yield return null;
            bool stillMarked = true;
            foreach (CardLoop.CardElementStruct e in collection.strip.elements.Values)
                if (e.id == pickedId)
                    stillMarked = e.picked;
            Say("kit collection slot remove: before " + before.Replace(pickedId ?? "?", "picked") + " detail " +
                shownDetail.Replace(pickedId ?? "?", "picked") + " after " + string.Join(",", Array.ConvertAll(collection.cardPanel.Ids(), i => i ?? "_")) +
                " strip marked " + stillMarked);
            Press(collection, "BackButton");
            yield return StartCoroutine(Until(() => collection == null || (ProbeSteps.TransitionEnded() && stack.Top() != collection.gameObject)));
            Say("kit collection back: left " + (collection == null || stack.Top() != collection.gameObject) + " top lineup " + (Top<LineupScreen>() == screen));
            if (collection != null && stack.Top() == collection.gameObject)
                yield return StartCoroutine(Leave(collection));
        }
        else
            Say("kit option menu: no collection screen " + Stack());
        yield return StartCoroutine(Leave(screen));

        LineupListItem.current = null;
        PlayerSession.Instance().lineupRefresh = 1;
        stack.Open(C.LineupListScreenPath);
        LineupListScreen list = null;
        yield return StartCoroutine(Until(() => (list = Top<LineupListScreen>()) != null && list.entries != null && list.entries.Length > 0 &&
                                                 ProbeSteps.TransitionEnded()));
        if (list == null || list.entries == null)
        {
            Say("kit lineup list: no screen " + Stack());
            yield break;
        }
        yield return null;
        Say("kit lineup list: " + Entries(list));
        Application.CaptureScreenshot("lineup_list.png");
        yield return null;
        // The list scrolls in its clipped area: at its end the last (buy)
        // entry shows above the player bar.
        UIScrollArea listArea = list.holderParent != null ? list.holderParent.GetComponent<UIScrollArea>() : null;
        Say("kit lineup list area: " + (listArea != null ? "scrolls " + listArea.OverflowsY() : "none"));
        if (listArea != null)
            listArea.ApplyScrollFractions(0f, 1f, false);
        yield return null;
        yield return null;
        Application.CaptureScreenshot("lineup_list_end.png");
        yield return null;
        if (listArea != null)
            listArea.ApplyScrollFractions(0f, 0f, false);
        yield return null;
        // The second entry's pick button chooses its lineup; the edit button
        // then opens the collection screen on it.
        CardPickGuard.Instance().selectedLineupKey = ProtocolNames.Codes.NoneMarker;
        Press(list.entries[1].GetComponent<LineupListItem>(), "Choose");
        string chosen = CardPickGuard.Instance().selectedLineupKey;
        Press(list, "Edit");
        CollectionScreen edited = null;
        yield return StartCoroutine(Until(() => (edited = Top<CollectionScreen>()) != null && edited.loaded && ProbeSteps.TransitionEnded(), 20));
        Say("kit lineup list pick: chosen " + chosen + " collection " + (edited != null) + " browse " + (edited != null && edited.browseOnly) +
            " key " + list.GetLineupKey());
        if (edited != null)
            yield return StartCoroutine(Leave(edited));
        yield return StartCoroutine(Leave(list));
    }

    // The kit's two albums through the stack: the card album's cells from
    // the card table with the peer's owned cards; its kind 1 button hides
    // that kind's cells. The item album with the peer's owned item.
    IEnumerator KitAlbums()
    {
        ScreenStack stack = ScreenStack.Instance();
        stack.Open(C.CardAlbumScreenPath);
        CardAlbumScreen album = null;
        yield return StartCoroutine(Until(() => (album = Top<CardAlbumScreen>()) != null && album.cellGrid.transform.childCount > 0 &&
                                                 ProbeSteps.TransitionEnded()));
        if (album == null || album.cellGrid.transform.childCount == 0)
        {
            Say("kit card album: no screen " + Stack());
            yield break;
        }
        yield return null;
        Say("kit card album: " + Cells(album));
        Application.CaptureScreenshot("card_album.png");
        yield return null;
        Press(album, "Kind1");
        Say("kit card album kind 1 pressed: hidden " + album.kind1Hidden + " cells " + Cells(album));
        // The album's own back button leaves it, its cells destroyed.
        List<GameObject> kind1 = new List<GameObject>(album.kind1Cells);
        Press(album, "Back");
        yield return StartCoroutine(Until(() => album == null || (ProbeSteps.TransitionEnded() && stack.Top() != album.gameObject)));
        yield return null;
        Say("kit card album back: left " + (album == null || stack.Top() != album.gameObject) + " kind 1 cells " + kind1.Count + " gone " +
            kind1.TrueForAll(c => c == null));

        stack.Open(C.ItemAlbumScreenPath);
        ItemAlbumScreen items = null;
        yield return StartCoroutine(Until(() => (items = Top<ItemAlbumScreen>()) != null && items.cellGrid.transform.childCount > 0 &&
                                                 ProbeSteps.TransitionEnded()));
        if (items == null || items.cellGrid.transform.childCount == 0)
        {
            Say("kit item album: no screen " + Stack());
            yield break;
        }
        yield return null;
        string cells = "";
        foreach (Transform t in items.cellGrid.transform)
        {
            ItemAlbumCell cell = t.GetComponent<ItemAlbumCell>();
            cells += t.name + ":" + (cell.kindImage.gameObject.activeSelf ? cell.kindImage.GetImageName() : "owned " + cell.itemId) + " ";
        }
        Say("kit item album: " + cells.Trim());
        Application.CaptureScreenshot("item_album.png");
        yield return null;
        Press(items, "Back");
        yield return StartCoroutine(Until(() => items == null || (ProbeSteps.TransitionEnded() && stack.Top() != items.gameObject)));
        Say("kit item album back: left " + (items == null || stack.Top() != items.gameObject));

        // The reward list popup opens as a screen; its back entry leaves it
        // (it does not put up the waiting blocker and stay).
        stack.Open(C.CardAlbumScreenPath);
        CardAlbumScreen host = null;
        yield return StartCoroutine(Until(() => (host = Top<CardAlbumScreen>()) != null && host.cellGrid.transform.childCount > 0 &&
                                                 ProbeSteps.TransitionEnded()));
        if (host == null)
        {
            Say("reward list back: no screen " + Stack());
            yield break;
        }
        host.gameObject.AddComponent<RewardListPopup>().OnBack();
        yield return StartCoroutine(Until(() => host == null || (ProbeSteps.TransitionEnded() && stack.Top() != host.gameObject), 5));
        Say("reward list back: left " + (host == null || stack.Top() != host.gameObject) + " blocker " + stack.IsTransitionRunning());
        if (host != null && stack.Top() == host.gameObject)
        {
            stack.ShowTopOnly(host.gameObject);
            yield return StartCoroutine(Leave(host));
        }

        // The kit's reward list popup, opened as the ranking screen opens it:
        // the standing, a card row, an amount row and two rank ranges laid
        // out one below the other; its back button leaves it.
        string k = ProtocolNames.Cards.RewardKindMember, v = ProtocolNames.Cards.RewardValueMember, n = ProtocolNames.Cards.RewardNumberMember,
               u = ProtocolNames.Cards.RewardUpperMember;
        RewardListPopup rewards = null;
        stack.OpenWithCallback(ProtocolNames.Battle.RewardListScreen, opened => {
            rewards = opened != null ? opened.GetComponentInChildren<RewardListPopup>() : null;
            if (rewards != null)
                rewards.Open(3, JsonText.Parse("[{\"" + k + "\": \"4\", \"" + v + "\": \"11\", \"" + n + "\": \"1st\"}, {\"" + k + "\": \"3\", \"" + v +
                                               "\": \"500\", \"" + n + "\": \"2nd\"}]"),
                             JsonText.Parse("{\"" + k + "\": \"3\", \"" + v + "\": \"9\"}"),
                             JsonText.Parse("[{\"" + k + "\": \"1\", \"" + v + "\": \"300\", \"" + u + "\": \"10\"}, {\"" + k + "\": \"1\", \"" + v +
                                            "\": \"100\", \"" + u + "\": \"0\"}]"));
        });
        yield return StartCoroutine(Until(() => rewards != null && rewards.container.transform.childCount > 0 && ProbeSteps.TransitionEnded()));
        yield return null;
        yield return null;
        if (rewards == null)
        {
            Say("kit reward list: no screen " + Stack());
            yield break;
        }
        string rewardRows = "";
        float lastY = float.MaxValue;
        bool below = true;
        foreach (Transform row in rewards.container.transform)
        {
            RewardEntry e = row.GetComponent<RewardEntry>();
            rewardRows += row.name + "[" + e.frameImage.GetImageName() + " '" + e.nameLabel.Text + "' '" + e.countLabel.Text + "'] ";
            below &= row.localPosition.y < lastY;
            lastY = row.localPosition.y;
        }
        Say("kit reward list: standing " + rewards.standingLabel.Text + " rows " + rewardRows + "stacked " + below);
        Application.CaptureScreenshot("reward_list.png");
        yield return null;
        RewardListPopup leaving = rewards;
        Press(rewards, "Back");
        yield return StartCoroutine(Until(() => leaving == null || (ProbeSteps.TransitionEnded() && stack.Top() != leaving.gameObject)));
        Say("kit reward list back: left " + (leaving == null || stack.Top() != leaving.gameObject));
    }

    // --- albums -------------------------------------------------------------

    static string Cells(CardAlbumScreen album)
    {
        string text = "";
        Transform grid = album.cellGrid.transform;
        for (int i = 0; i < grid.childCount; ++i)
        {
            Transform t = grid.GetChild(i);
            CardAlbumCell cell = t.GetComponent<CardAlbumCell>();
            text += t.name + (t.gameObject.activeSelf ? "" : "(hidden)") + ":" + (cell.kindImage.gameObject.activeSelf ? cell.kindImage.GetImageName() : "owned " + cell.cardId) + " ";
        }
        return text.Trim();
    }

    IEnumerator Albums()
    {
        CardAlbumScreen album = KitScreen<CardAlbumScreen>(C.CardAlbumScreenPath, "AlbumProbe");
        if (album == null)
            yield break;
        yield return null;
        album.OnScreenOpen(null);
        yield return StartCoroutine(Until(() => album.cellGrid.transform.childCount > 0));
        yield return null;
        Say("album: " + Cells(album));
        // A cell inactive before two presses is inactive after them.
        album.kind1Cells[0].SetActive(false);
        album.ToggleKind1();
        Say("album kind 1 pressed: " + Cells(album) + " hidden " + album.kind1Hidden);
        album.ToggleKind1();
        album.ToggleKind3();
        album.UpdateButtonTints();
        Say("album kind 1 twice, kind 3 once: " + Cells(album));
        // An answer without its owned list leaves every cell locked, with a
        // log line.
        CardAlbumScreen without = KitScreen<CardAlbumScreen>(C.CardAlbumScreenPath, "BareAlbumProbe");
        yield return null;
        without.cellsByKind = new[] { without.kind1Cells, without.kind2Cells, without.kind3Cells, without.kind4Cells };
        without.BuildCells(JsonText.Parse("{\"" + C.AlbumCards + "\": \"11\"}"));
        Say("album without an owned list: " + Cells(without));
    }

    // --- card summary panel -------------------------------------------------

    // The card summary on the kit's sign-in card panel (the sign-in
    // screen's panel prefab), made under the UI root.
    IEnumerator Summary()
    {
        SignInScreen signIn = KitScreen<SignInScreen>(ProtocolNames.Activity.PageCPath, "SummaryScreenProbe");
        GameObject prefab = signIn != null ? signIn.cardPanelPrefab : null;
        CardSummaryPanel panel = prefab != null ? prefab.GetComponent<CardSummaryPanel>() : null;
        if (panel == null)
        {
            Say("summary: the kit's sign-in card panel has no card summary");
            yield break;
        }
        GameObject root = (GameObject)Instantiate(prefab);
        root.name = "SummaryProbe";
        root.transform.parent = UiRoot();
        root.transform.localScale = Vector3.one;
        Retire(signIn);
        yield return null;
        panel = root.GetComponent<CardSummaryPanel>();
        panel.typeFrame.SetImageName("unchanged");
        foreach (int type in new[] { 0, 5, 3 })
        {
            panel.SetTypeFrame(type);
            Say("summary frame for type " + type + ": " + panel.typeFrame.GetImageName());
        }
        panel.Show(CardFace.Find("11"), 7);
        Say("summary 11: " + panel.nameLabel.Text + " " + panel.firstArrayLabel.Text + "/" + panel.secondArrayLabel.Text + " cost " + panel.numberLabel.Text +
            " given " + panel.givenLabel.Text + " frame " + panel.typeFrame.GetImageName() + " id " + panel.cardId);
        CardFace empty = new CardFace();
        empty.id = "77";
        empty.name = "Hollow";
        empty.type = "2";
        empty.statsA = new int[0];
        empty.statsB = new int[0];
        panel.Show(empty, 3);
        Say("summary empty arrays: " + panel.nameLabel.Text + " [" + panel.firstArrayLabel.Text + "/" + panel.secondArrayLabel.Text + "] frame " +
            panel.typeFrame.GetImageName());
    }

    // --- collectables -------------------------------------------------------

    IEnumerator Collectables()
    {
        CollectablesScreen screen = KitScreen<CollectablesScreen>(C.CollectablesScreenPath, "CollectablesProbe");
        if (screen == null)
            yield break;
        yield return null;
        string normal = screen.slots[0].image.GetShader() != null ? screen.slots[0].image.GetShader().name : "none";
        screen.OnOpened(null);
        screen.ShowEntry(0);
        Say("collectables tap before the answer: info " + On(screen.infoLabel) + " normal " + normal);
        yield return StartCoroutine(Until(() => screen.entries.Count > 0));
        for (int i = 0; i < 30; ++i)
            yield return null;
        string shaders = "";
        foreach (CollectionSlot slot in screen.slots)
            shaders += (slot.owned ? "owned:" : "") + (slot.image.GetShader() == null ? "none" : slot.image.GetShader().name == normal ? "normal" : slot.image.GetShader().name) + ",";
        Say("collectables: entries " + screen.entries.Count + " shaders " + shaders.TrimEnd(','));
        foreach (int i in new[] { 0, 1, 8 })
        {
            screen.infoLabel.gameObject.SetActive(false);
            screen.ShowEntry(i);
            Say("collectables tap " + i + ": info " + On(screen.infoLabel) + " key " + screen.infoLabel.GetTextKey() + " args [" +
                (screen.infoLabel.formatArgs != null ? string.Join("|", screen.infoLabel.formatArgs) : "") + "]");
        }
    }

    // --- the collection screen through the scripted input -------------------

    // Frames sleep briefly only while the probe waits for an answer or a
    // screen, and are held back while it is not yet ready for a touch.
    void Update()
    {
        if (tapList != null)
            tapList.Pace();
    }

    static string At(Camera camera, Transform t)
    {
        Vector3 p = camera.WorldToScreenPoint(t.position);
        return ((int)Math.Round(p.x)) + " " + ((int)Math.Round(Screen.height - p.y));
    }

    static string Hit(float x, float y)
    {
        RaycastHit hit;
        return UICamera.CastPointerRay(new Vector3(x, Screen.height - y, 0f), out hit) ? hit.collider.gameObject.name : "nothing";
    }

    static string Panel(CollectionScreen screen)
    {
        return "cards " + string.Join(",", Array.ConvertAll(screen.cardPanel.Ids(), i => i ?? "_")) + " gear " +
               string.Join(",", Array.ConvertAll(screen.gearPanel.Ids() ?? new string[0], i => i ?? "_"));
    }

    // The probe is ready for touch n: logs the frame and whether the touch
    // is still ahead.
    void ReachTouch(int n)
    {
        if (n < tapList.Count)
            Say("flow touch " + n + " ready " + tapList.Reach(n) + " at frame " + Time.frameCount + " of " + tapList.Frame(n));
    }

    // The strip's horizontal bar: its thumb share and value, and the share
    // the cards in view make of the strip's laid-out cards (the view's width
    // over the cards' extent); the vertical bar's alpha.
    static string StripBar(UIScrollArea area)
    {
        if (area == null || area.barX == null)
            return "none";
        Bounds b = area.ContentBounds();
        float view = area.Panel().GetClipRect().z;
        return "share " + area.barX.GetThumbShare().ToString("0.000") + " value " + area.barX.GetValue().ToString("0.000") + " in view " +
               (b.size.x > 0f ? Mathf.Clamp01(view / b.size.x) : 0f).ToString("0.000") + " alpha " + area.barX.GetAlpha().ToString("0.0") +
               " down " + (area.barY != null ? area.barY.GetAlpha().ToString("0.0") : "none");
    }

    IEnumerator Flow()
    {
        CardsProbe.FillTables();
        PlayerSession session = PlayerSession.Instance();
        session.player = new PlayerData(JsonText.Parse("{\"" + ProtocolNames.Player.Level + "\": 30, \"" + C.PlayerActiveLineup + "\": \"7\", \"" +
                                                       C.PlayerCostLimit + "\": 99}"));
        session.RequestLineups();
        yield return StartCoroutine(Until(() => session.lineups != null));
        CardPickGuard.Instance().selectedLineupKey = "7";
        ScreenStack stack = ScreenStack.Instance();
        CollectionScreen screen = null;
        stack.OpenWithCallback(C.CollectionScreenPath, opened => {
            screen = opened != null ? opened.GetComponentInChildren<CollectionScreen>() : null;
            if (screen != null)
                screen.OpenForCards(true, null);
        });
        yield return StartCoroutine(Until(() => screen != null && screen.loaded && ProbeSteps.TransitionEnded()));
        if (screen == null || !screen.loaded)
        {
            Say("flow: no collection screen");
            yield break;
        }
        Camera camera = stack.uiCamera != null ? stack.uiCamera.GetComponent<Camera>() : null;
        yield return null;
        ReachTouch(0);
        Say("flow ready " + (Time.frameCount < firstTouchFrame) + " strip " + screen.strip.count + " " + Panel(screen));
        Say("flow views at " + At(camera, screen.strip.transform) + " hits " + Hit(320f, 580f) + " save " + Hit(120f, 880f));

        // The drag moves the strip and it snaps; then two taps, each right
        // of the centre, pick two views.
        float start = screen.strip.scrollArea.transform.localPosition.x;
        yield return StartCoroutine(Until(() => screen.strip.scrollArea.transform.localPosition.x < start - 100f));
        yield return StartCoroutine(Until(() => !screen.strip.scrollArea.isPressed));
        yield return StartCoroutine(Until(() => screen.strip.interactive && !screen.strip.snapPending &&
                                                 screen.strip.scrollArea.GetComponent<SpringPosition>() != null &&
                                                 !screen.strip.scrollArea.GetComponent<SpringPosition>().enabled));
        UIScrollArea area = screen.strip.scrollArea;
        Say("flow dragged to " + (area.transform.localPosition.x / -screen.strip.Step()).ToString("0.00") + " centre " +
            screen.strip.CurrentId() + " (pending " + screen.strip.snapPending + " glide " + area.GetGlide().magnitude + " pressed " + area.isPressed +
            " can drag " + area.canDrag + " frame " + Time.frameCount + ")");
        ReachTouch(1);
        // The first tap picks, and snaps its view to the centre.
        yield return StartCoroutine(Until(() => screen.cardPanel.Ids()[1] != null));
        yield return null;
        yield return StartCoroutine(Until(() => screen.strip.interactive && !screen.strip.snapPending &&
                                                 !screen.strip.scrollArea.GetComponent<SpringPosition>().enabled));
        ReachTouch(2);
        yield return StartCoroutine(Until(() => screen.cardPanel.Ids()[2] != null));
        // The second tap snaps its view to the centre.
        yield return null;
        yield return StartCoroutine(Until(() => screen.strip.interactive && !screen.strip.snapPending &&
                                                 !screen.strip.scrollArea.GetComponent<SpringPosition>().enabled));
        yield return null;
        Say("flow picked " + Panel(screen) + " centre " + screen.strip.CurrentId());
        Say("flow bar " + StripBar(screen.strip.scrollArea));
        Application.CaptureScreenshot("picks.png");
        yield return null;
        ReachTouch(3);

        // The detail button opens the centre card's detail popup.
        yield return StartCoroutine(Until(() => FindObjectOfType(typeof(ItemInfoPopup)) != null));
        ItemInfoPopup popup = (ItemInfoPopup)FindObjectOfType(typeof(ItemInfoPopup));
        yield return null;
        yield return null;
        Say("flow detail " + (popup != null ? popup.itemId + " " + popup.cardPanel.nameLabel.Text + " exp " + popup.cardPanel.expLabel.Text : "none"));
        Application.CaptureScreenshot("detail.png");
        yield return null;
        // A tap on the card's name (through the raycast) asks for the card's
        // record panel, which shows once the detail popup has closed.
        Camera uiCamera = ScreenStack.Instance().uiCamera != null ? ScreenStack.Instance().uiCamera.GetComponent<Camera>() : null;
        Transform recordTap = popup != null ? popup.transform.Find("RecordTap") : null;
        RaycastHit recordHit;
        bool recordHits = uiCamera != null && recordTap != null &&
                          UICamera.CastPointerRay(uiCamera.WorldToScreenPoint(recordTap.position), out recordHit) &&
                          recordHit.collider.transform == recordTap;
        if (recordHits)
            recordTap.GetComponent<UITriggerMessage>().Send();
        Say("flow record tap " + recordHits);
        if (popup != null)
            popup.Close(false);
        TwoLabelPanel record = null;
        yield return StartCoroutine(Until(() => (record = (TwoLabelPanel)FindObjectOfType(typeof(TwoLabelPanel))) != null &&
                                                 ScreenStack.Instance().popupQueue.Count == 1));
        yield return null;
        Say("flow record panel " + (record != null ? record.name + " [" + record.firstLabelObject.GetComponent<GameTextLabel>().GetText() + "] [" +
                                                    record.secondLabelObject.GetComponent<GameTextLabel>().GetTextKey() + "]" : "none"));
        if (record != null)
            record.OnConfirm();
        yield return StartCoroutine(Until(() => ScreenStack.Instance().popupQueue.Count == 0));
        ReachTouch(4);

        // The gear tab shows the gear, a tap picks the centre item, and the
        // save sends the lineup and leaves the screen.
        yield return StartCoroutine(Until(() => !screen.cardMode && screen.loaded && screen.strip.count > 0));
        Say("flow gear strip " + screen.strip.count);
        ReachTouch(5);
        yield return StartCoroutine(Until(() => screen.gearPanel.Ids()[0] != null));
        Say("flow gear picked " + Panel(screen));
        // The first gear slot takes the picked item's picture (the walk's
        // gear has none) on its texture widget once the load has answered;
        // the kit atlas's texture, which the slot's frame and lock draw
        // with, stays in place.
        LineupGearSlot gearSlot = screen.gearPanel.slots[0];
        yield return StartCoroutine(Until(() => gearSlot.picture != null && gearSlot.picture.gameObject.activeSelf));
        UIImageAtlas kitAtlas = ((UIImageWidget)gearSlot.lockWidget).GetAtlas();
        Say("flow gear slot picture " + gearSlot.picture.name + " " + gearSlot.picture.GetType().Name + " atlas texture " +
            (kitAtlas.Texture != null ? kitAtlas.Texture.name : "none"));
        ReachTouch(6);

        // The detail button in gear mode opens the centre item's detail
        // popup with its gear panel; closed, the collection takes the save.
        ItemInfoPopup gearPopup = null;
        yield return StartCoroutine(Until(() => (gearPopup = ProbeSteps.Shown<ItemInfoPopup>()) != null && gearPopup.gearPanel.gameObject.activeSelf &&
                                                 ProbeSteps.TransitionEnded()));
        yield return null;
        yield return null;
        GearInfoPanel gearPanel = gearPopup != null ? gearPopup.gearPanel : null;
        Say("flow gear detail " + (gearPanel != null ? gearPopup.itemId + " card " + On(gearPopup.cardPanel) + " gear " + On(gearPanel) + " [" +
                                                       gearPanel.nameLabel.Text + "] [" + gearPanel.descriptionLabel.Text + "] exp [" + gearPanel.expLabel.Text +
                                                       "] skill [" + gearPanel.skillNameLabel.Text + "] rows " + gearPanel.skillRowCount : "none"));
        Application.CaptureScreenshot("gear_detail.png");
        yield return null;
        if (gearPopup != null)
            gearPopup.Close(false);
        yield return StartCoroutine(Until(() => ScreenStack.Instance().popupQueue.Count == 0 && ProbeSteps.Shown<ItemInfoPopup>() == null));
        ReachTouch(7);
        yield return StartCoroutine(Until(() => screen == null));
        yield return StartCoroutine(Until(() => LineupPlayer.ActiveLineup() == "7" && session.lineups != null && session.lineups.Find("7") != null &&
                                                 session.lineups.Find("7").CardIds().Length == 3));
        Lineup saved = session.lineups.Find("7");
        Say("flow saved " + (saved != null ? string.Join(",", Array.ConvertAll(saved.CardIds(), i => i ?? "_")) + " gear " +
                             string.Join(",", Array.ConvertAll(saved.GearIds(), i => i ?? "_")) : "none"));

        // The collectables screen: the owned ones drawn as they are, the
        // others grey.
        CollectablesScreen collectables = null;
        stack.OpenWithCallback(ProtocolNames.Cards.CollectablesScreenPath, opened => {
            collectables = opened != null ? opened.GetComponentInChildren<CollectablesScreen>() : null;
        });
        yield return StartCoroutine(Until(() => collectables != null && collectables.entries.Count > 0 && ProbeSteps.TransitionEnded()));
        for (int i = 0; i < 20; ++i)
            yield return null;
        if (collectables != null)
            for (int i = 0; i < collectables.slots.Length; ++i)
                Say("flow collectable " + i + " at " + At(camera, collectables.slots[i].transform) + " owned " + collectables.slots[i].owned);
        Application.CaptureScreenshot("collectables.png");
        yield return null;
        yield return null;
        Say("done");
    }
}
