using System;
using System.Collections;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using static ProbeSteps;
using S = ProtocolNames.Strengthen;

// Hears the pickers' uncheck broadcasts below a picker.
public class UncheckListener : MonoBehaviour
{
    public List<string> ids = new List<string>();

    public void UncheckCard(string id) { ids.Add(id); }
}

// Receives the tiles' removal messages above a tile.
public class TileCatcher : MonoBehaviour
{
    public static string removed;

    public void OnCardTileRemoved(string id) { removed = "card:" + id; }
    public void OnEquipmentTileRemoved(string id) { removed = "item:" + id; }
}

// Runs the strengthen and sell screens in the player ("StrengthenProbe
// <what>" lines): first their rules one at a time on a session the probe
// fills, then the whole road against the game-server peer's inventory: the
// card menu opens the strengthen screen, scripted taps open the pickers,
// the probe's own taps where the cards are drawn choose the target and
// three materials, and scripted taps go back, strengthen and confirm the
// precious material; the result screen shows the answer; then the sell
// screen sells two cards and the evolve screen sends an operation.
// Screenshots: strengthen.png, result.png, evolve.png.
public class StrengthenProbe : MonoBehaviour
{
    public int firstTapFrame = 600;
    public int strengthenTapFrame = 3000;
    public int confirmTapFrame = 3100;
    // The frames of the pickers' back taps: the probe's own card taps come
    // before them.
    public int targetBackTapFrame = 700;
    public int materialsBackTapFrame = 1100;

    static void Log(string line) { Console.WriteLine("StrengthenProbe " + line); }

    static string J(string text) { return text.Replace('\'', '"'); }

    static string F(float v) { return v.ToString("0.00", System.Globalization.CultureInfo.InvariantCulture); }

    static string P(float v) { return ((int)Math.Round(v)).ToString(System.Globalization.CultureInfo.InvariantCulture); }

    void Start() { StartCoroutine(Run()); }

    // Frames sleep briefly only while the probe waits for an answer or a
    // screen.
    void Update() { Pace(); }

    static GameObject Child(GameObject parent, string name)
    {
        GameObject child = new GameObject(name);
        child.transform.parent = parent.transform;
        return child;
    }

    const string Thresholds = "[0, 10, 30, 60, 100, 150, 210, 280, 360, 450, 550, 660, 780, 910, 1050, 1200]";

    static string CardRow(string key, string name, int grade, string type, int growth, int sale, int baseExp)
    {
        return J("{'evolve_rule': '" + (key == "2" ? "1_2" : "") + "', 'key': '" + key + "', 'name': '" + name + "', 'grade': " + grade + ", 'type': '" + type + "', 'growth': " + growth +
                 ", 'sale': " + sale + ", 'base_exp': " + baseExp + ", 'skill_at_5': '501', 'skill_at_10': '502', 'values_c': " + Thresholds +
                 ", 'values_a': [100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115]" +
                 ", 'values_b': [50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65]}");
    }

    static string RuneRow(string key, string name, int grade, string type, int sale)
    {
        return J("{'rune_key': '" + key + "', 'rune_name': '" + name + "', 'grade': " + grade + ", 'rune_type': '" + type + "', 'rune_sale': " + sale +
                 ", 'rune_base_exp': 20, 's10': '601', 's11': '602', 'r08': '603', 'r09': '604', 'r14': '605', 'values_c': [0, 20, 50, 90, 140]}");
    }

    static string Skill(string key, string name) { return J("{'skill_key': '" + key + "', 'info': '" + name + "', 'k04': 1}"); }

    static void FillTables()
    {
        DataTable.Instance().Fill(JsonText.Parse("[" + CardRow("1", "Base", 1, "1", 0, 100, 100) + ", " +
            CardRow("2", "Knight", 3, "2", 1, 300, 100) + ", " + CardRow("3", "Dragon", 4, "3", 0, 900, 200) + ", " +
            CardRow("4", "Sprite", 5, "99", 0, 2000, 50) + ", " + CardRow("5", "Squire", 2, "1", 0, 80, 100) + "]"));
        ItemTemplateTable.Instance().Fill(JsonText.Parse("[" + RuneRow("31", "Flask", 4, "2", 150) + ", " +
            RuneRow("32", "Ring", 2, "1", 50) + ", " + RuneRow("33", "Crown", 5, "3", 500) + "]"));
        SharedInstance<SkillTable>.Instance().Fill(JsonText.Parse("[" + Skill("501", "Flare") + ", " + Skill("502", "Storm") + ", " +
            Skill("601", "Spark I") + ", " + Skill("602", "Spark II") + ", " + Skill("603", "Spark III") + ", " + Skill("604", "Spark IV") + ", " +
            Skill("605", "Spark V") + "]"));
    }

    static string Card(string id, string template, int level, int exp, int extra)
    {
        return J("{'card_id': '" + id + "', 'template_id': '" + template + "', 'level': " + level + ", 'exp': " + exp +
                 (extra > 0 ? ", 'opt_a': " + extra : "") + "}");
    }

    static string Item(string id, string template, int level, int exp)
    {
        return J("{'item_id': '" + id + "', 'template_id': '" + template + "', 'level': " + level + ", 'exp': " + exp + "}");
    }

    // The units' own session: cards and items of every rule below, one card
    // in the lineup.
    static void FillSession()
    {
        PlayerSession session = PlayerSession.Instance();
        session.player = new PlayerData(JsonText.Parse(J("{'id': '1001', 'name': 'Ann', 'level': 44, 'gold': 1000, 'coins': 1000}")));
        string[] cards = {
            Card("a1", "1", 3, 70, 0), Card("a2", "2", 9, 0, 0), Card("a3", "2", 10, 0, 0), Card("a4", "2", 10, 570, 2),
            Card("a5", "1", 10, 560, 0), Card("a6", "2", 15, 1200, 5), Card("m1", "1", 1, 0, 0), Card("m2", "1", 2, 5, 0),
            Card("m3", "1", 6, 0, 0), Card("m4", "4", 1, 0, 0), Card("m5", "3", 1, 0, 0), Card("l1", "1", 1, 0, 0),
            Card("f1", "2", 1, 20, 0), Card("x1", "99", 1, 0, 0),
        };
        session.cards = new CardStore();
        session.cards.Load(JsonText.Parse(J("{'owned_cards': [") + string.Join(", ", cards) + "]}"));
        session.items = new ItemStore();
        session.items.Load(JsonText.Parse(J("{'owned_items': [") + Item("g1", "31", 3, 100) + ", " + Item("g2", "31", 4, 140) + ", " +
                                          Item("g3", "32", 0, 0) + ", " + Item("g4", "33", 1, 0) + ", " + Item("g5", "32", 2, 55) + "]}"));
        LineupStore lineups = new LineupStore();
        Lineup main = new Lineup { key = lineups.defaultKey, name = "Main", cardIds = new string[] { "l1" }, gearIds = new string[] { "g5" } };
        lineups.lineups.Add(main);
        lineups.byKey.Add(main.key, main);
        LineupStore.current = lineups;
    }

    IEnumerator Run()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        Log("screen " + Screen.width + "x" + Screen.height);
        yield return StartCoroutine(LoadKitPrefabs());
        FillTables();
        FillSession();
        Selection();
        yield return StartCoroutine(KeyLabel());
        Picker();
        yield return StartCoroutine(Advance());
        Fees();
        yield return StartCoroutine(Previews());
        yield return StartCoroutine(Results());
        yield return StartCoroutine(Sell());
        yield return StartCoroutine(SellWarnings());
        yield return StartCoroutine(Tiles());
        yield return StartCoroutine(Menu());
        yield return StartCoroutine(EvolveUnits());
        yield return StartCoroutine(Flow());
        yield return StartCoroutine(EvolveFlow());
        yield return StartCoroutine(PickersWait());
        Log("done");
        Application.Quit();
    }

    // --- the shared selection ---------------------------------------------

    static string Describe(StrengthenOpData d)
    {
        return (d.mainCardId ?? "null") + " [" + string.Join(",", d.materialCardIds.ToArray()) + "] [" + string.Join(",", d.evolveCardIds.ToArray()) +
               "] " + (d.mainEquipmentId ?? "null") + " [" + string.Join(",", d.materialEquipmentIds.ToArray()) + "] " + d.cardSortKind + " " +
               (int)d.cardStarFilter + " " + (int)d.cardCategoryFilter + " " + d.equipmentSortKind + " " + (int)d.equipmentStarFilter + " " +
               (int)d.equipmentCategoryFilter;
    }

    static StrengthenOpData Chosen()
    {
        StrengthenOpData d = new StrengthenOpData();
        d.mainCardId = "a1";
        d.materialCardIds.Add("m1");
        d.evolveCardIds.Add("m2");
        d.mainEquipmentId = "g1";
        d.materialEquipmentIds.Add("g3");
        d.cardSortKind = 3;
        d.cardStarFilter = StarFilter.Two;
        d.equipmentCategoryFilter = EquipmentCategoryFilter.Third;
        return d;
    }

    static void Selection()
    {
        StrengthenOpData fresh = new StrengthenOpData();
        string before = Describe(fresh);
        fresh.Reset();
        Log("selection reset fresh equal " + (before == Describe(fresh)) + ": " + Describe(fresh));
        StrengthenOpData a = Chosen();
        List<string> kept = a.materialCardIds;
        a.ClearCards();
        Log("selection clear cards: " + Describe(a) + " same list " + ReferenceEquals(kept, a.materialCardIds));
        StrengthenOpData b = Chosen();
        b.ClearEquipment();
        Log("selection clear equipment: " + Describe(b));
        Log("selection has m1 " + Chosen().HasMaterialCard("m1") + " M1 " + Chosen().HasMaterialCard("M1") + " evolve m2 " +
            Chosen().HasEvolveCard("m2") + " item g3 " + Chosen().HasMaterialEquipment("g3"));
        string sorts = "";
        foreach (int k in new int[] { -1, 0, 1, 2, 3, 4, 7, 8, 9 })
            sorts += " " + k + ":" + SortOption.Criterion(k, SortOption.CardTop) + (SortOption.Forward(k, SortOption.CardTop) ? "f" : "b");
        string gear = "";
        foreach (int k in new int[] { 0, 1, 2, 3, 4, 5 })
            gear += " " + k + ":" + SortOption.Criterion(k, SortOption.EquipmentTop) + (SortOption.Forward(k, SortOption.EquipmentTop) ? "f" : "b");
        Log("sort cards" + sorts + " | equipment" + gear);
    }

    // --- the two-state key label --------------------------------------------

    // On the kit's picker: the caption of its skip-experienced switch, a
    // fresh copy for each preset.
    IEnumerator KeyLabel()
    {
        foreach (int preset in new int[] { 0, 1, 2, 7 })
        {
            CardEquipmentPicker picker = Copy<CardEquipmentPicker>(s_PickerPrefab);
            GameObject o = picker.transform.Find("Exclude/State").gameObject;
            GameTextLabel label = o.GetComponent<GameTextLabel>();
            ToggleKeyLabel toggle = o.GetComponent<ToggleKeyLabel>();
            toggle.enabled = false;
            toggle.preset = preset;
            toggle.ApplyPreset();
            toggle.SetState(true);
            string on = label.GetTextKey() + "=" + label.GetText();
            label.changed = false;
            toggle.SetState(true);
            bool unchanged = !label.changed;
            toggle.SetState(false);
            Log("key label preset " + preset + ": on " + on + " again unchanged " + unchanged + " off " + label.GetTextKey() + "=" + label.GetText());
            KorvaEngine.Object.Destroy(picker.gameObject);
        }
        // The switch's own change message sets its caption.
        CardEquipmentPicker shown = Copy<CardEquipmentPicker>(s_PickerPrefab);
        GameTextLabel state = shown.transform.Find("Exclude/State").GetComponent<GameTextLabel>();
        yield return null;
        string before = state.GetText();
        shown.excludeExperiencedToggle.SetChecked(true);
        Log("key label on the skip switch: " + before + " then " + state.GetText() + " checked " + shown.excludeExperiencedToggle.IsChecked);
        KorvaEngine.Object.Destroy(shown.gameObject);
    }

    // --- the card and equipment picker ---------------------------------------

    // An unopened copy of the kit's picker in a mode (kept for destruction
    // at the end of the rules).
    static List<GameObject> s_Pickers = new List<GameObject>();

    static CardEquipmentPicker NewPicker(int mode, StrengthenOpData selection)
    {
        CardEquipmentPicker picker = Copy<CardEquipmentPicker>(s_PickerPrefab);
        picker.mode = mode;
        picker.selection = selection;
        picker.cardMode = mode == 0 || mode == 1;
        // The copy's switches have not started (their state is announced at
        // start): the skip switch is set off as the kit starts it.
        picker.excludeExperiencedToggle.SetChecked(false);
        s_Pickers.Add(picker.gameObject);
        return picker;
    }

    static string Listed(CardEquipmentPicker p)
    {
        List<string> ids = new List<string>();
        if (p.cardMode)
            foreach (CardPiece c in p.ListedCards())
                ids.Add(c.id);
        else
            foreach (ItemPiece i in p.ListedEquipment())
                ids.Add(i.id);
        return string.Join(",", ids.ToArray());
    }

    static void Picker()
    {
        PlayerSession.Instance().cards.SortCards(0);
        StrengthenOpData d = new StrengthenOpData();
        CardEquipmentPicker p0 = NewPicker(0, d);
        Log("picker mode 0 order 0: " + Listed(p0));
        d.cardSortKind = 2;
        Log("picker mode 0 order 2: " + Listed(p0));
        d.cardSortKind = 9;
        p0.ApplyCardSort();
        Log("picker order 9 stored as " + d.cardSortKind + ": " + Listed(p0));
        p0.lineupOnlyCards = true;
        Log("picker mode 0 lineup only: " + Listed(p0));
        p0.lineupOnlyCards = false;
        d.cardStarFilter = StarFilter.Three;
        Log("picker mode 0 three stars: " + Listed(p0));
        d.cardStarFilter = StarFilter.All;
        d.cardCategoryFilter = CardCategoryFilter.Special;
        Log("picker mode 0 category 99: " + Listed(p0));
        d.cardCategoryFilter = CardCategoryFilter.All;
        p0.OnEntryToggled("a2", true);
        p0.OnEntryToggled("a4", true);
        Log("picker mode 0 picks a2 then a4: main " + d.mainCardId + " count " + p0.CountText());

        CardEquipmentPicker p1 = NewPicker(1, d);
        Log("picker mode 1: " + Listed(p1));
        p1.lineupOnlyCards = true;
        Log("picker mode 1 lineup only: " + Listed(p1));
        p1.lineupOnlyCards = false;
        // The pieces of a lineup other than the active one are no materials
        // either: the server refuses to use up what any lineup holds.
        Lineup spare = new Lineup { key = "L2", name = "Spare", cardIds = new string[] { "m5" }, gearIds = new string[] { "g3" } };
        LineupStore.current.lineups.Add(spare);
        Log("picker beside a second lineup, mode 1: " + Listed(p1));
        Log("picker beside a second lineup, mode 3: " + Listed(NewPicker(3, d)));
        LineupStore.current.lineups.Remove(spare);
        d.materialCardIds.Add("a5");
        p1.OnSelectAllChanged(true);
        Log("picker select all: [" + string.Join(",", d.materialCardIds.ToArray()) + "] count " + p1.CountText());
        p1.OnStarFilterChosen(1);
        Log("picker star filter 1 after select all: select all " + p1.selectAll + " toggle " + p1.selectAllToggle.IsChecked + " chosen [" +
            string.Join(",", d.materialCardIds.ToArray()) + "] listed " + Listed(p1));
        p1.OnStarFilterChosen(0);
        p1.OnSelectAllChanged(true);
        p1.OnSelectAllChanged(false);
        Log("picker select all off: [" + string.Join(",", d.materialCardIds.ToArray()) + "]");
        p1.excludeExperiencedToggle.SetChecked(true);
        p1.OnSelectAllChanged(true);
        Log("picker select all without experienced: [" + string.Join(",", d.materialCardIds.ToArray()) + "]");
        p1.OnSelectAllChanged(false);

        CardEquipmentPicker p2 = NewPicker(2, d);
        Log("picker mode 2: " + Listed(p2));
        CardEquipmentPicker p3 = NewPicker(3, d);
        d.mainEquipmentId = "g1";
        p3.OnSelectAllChanged(true);
        Log("picker mode 3: " + Listed(p3) + " select all [" + string.Join(",", d.materialEquipmentIds.ToArray()) + "]");

        // The focused entry's bar.
        foreach (string id in new string[] { "a1", "a6", "a4" })
        {
            p1.ShowCardExperience(id);
            Log("picker focus " + id + ": " + p1.experienceLabel.Text + " fill " + F(p1.experienceBar.GetFillRatio()));
        }
        foreach (string id in new string[] { "g1", "g2" })
        {
            p3.ShowEquipmentExperience(id);
            Log("picker focus " + id + ": " + p3.experienceLabel.Text + " fill " + F(p3.experienceBar.GetFillRatio()));
        }
        p1.ShowCardExperience("x1");
        Log("picker focus x1: " + p1.experienceLabel.Text + " fill " + F(p1.experienceBar.GetFillRatio()));
        foreach (GameObject o in s_Pickers)
            KorvaEngine.Object.Destroy(o);
        s_Pickers.Clear();
    }

    // --- the advance picker ---------------------------------------------------

    static string Listed(AdvancePicker p)
    {
        List<string> ids = new List<string>();
        foreach (CardPiece c in p.ListedCards())
            ids.Add(c.id);
        return string.Join(",", ids.ToArray());
    }

    IEnumerator Advance()
    {
        AdvancePicker p = Copy<AdvancePicker>(s_AdvancePrefab);
        GameObject o = p.gameObject;
        // A listener below the picker hears the unchecks it broadcasts.
        UncheckListener heard = Child(o, "entry").AddComponent<UncheckListener>();
        StrengthenOpData d = new StrengthenOpData();
        p.selection = d;
        p.mode = 0;
        Log("advance mode 0: " + Listed(p));
        p.lineupOnly = true;
        Log("advance mode 0 lineup only: " + Listed(p));
        p.lineupOnly = false;
        p.OnEntryToggled("a3", true);
        p.OnEntryToggled("a4", true);
        Log("advance mode 0 picks a3 then a4: main " + d.mainCardId + " unchecked " + string.Join(",", heard.ids.ToArray()) + " count " + p.CountText());
        heard.ids.Clear();
        p.mode = 1;
        p.lineupOnly = true;
        Log("advance mode 1 (lineup only ignored): " + Listed(p));
        p.OnEntryToggled("a2", true);
        p.OnEntryToggled("a6", true);
        Log("advance mode 1 picks a2 then a6: [" + string.Join(",", d.materialCardIds.ToArray()) + "] unchecked " + string.Join(",", heard.ids.ToArray()));
        heard.ids.Clear();
        p.mode = 2;
        Log("advance mode 2: " + Listed(p));
        ScreenStack stack = ScreenStack.Instance();
        int popups = stack.popupQueue.Count;
        p.OnEntryToggled("m1", true);
        p.OnEntryToggled("m2", true);
        p.OnEntryToggled("m3", true);
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > popups));
        GameObject[] queued = stack.popupQueue.ToArray();
        TwoLabelPanel notice = queued.Length > popups ? queued[queued.Length - 1].GetComponent<TwoLabelPanel>() : null;
        Log("advance third material: notice " + (notice != null) + " key " +
            (notice != null ? notice.firstLabelObject.GetComponent<GameTextLabel>().GetTextKey() : "-") + " unchecked before close " + heard.ids.Count);
        if (notice != null)
            notice.OnBackKey(false);
        Log("advance notice closed: unchecked " + string.Join(",", heard.ids.ToArray()) + " evolve [" + string.Join(",", d.evolveCardIds.ToArray()) +
            "] count " + p.CountText());
        d.mainCardId = "x1";
        Log("advance mode 2 without a template: '" + Listed(p) + "'");
        KorvaEngine.Object.Destroy(o);
    }

    // --- fees, materials and answers -----------------------------------------

    // The kit's strengthen and result screens, loaded once: the rule
    // sections make a fresh unopened copy of one for each case.
    static GameObject s_StrengthenPrefab;
    static GameObject s_ResultPrefab;

    static GameObject s_AdvancePrefab;
    static GameObject s_PickerPrefab;
    static GameObject s_EvolvePrefab;
    static GameObject s_EvolvePopupPrefab;

    IEnumerator LoadKitPrefabs()
    {
        int pending = 6;
        AssetLoader.Instance().LoadAsync(ScreenStack.ScreenFolder + ProtocolNames.Strengthen.PickerScreen,
                                         prefab => { s_PickerPrefab = prefab as GameObject; --pending; });
        AssetLoader.Instance().LoadAsync(ScreenStack.ScreenFolder + ProtocolNames.Strengthen.AdvancePickerScreen,
                                         prefab => { s_AdvancePrefab = prefab as GameObject; --pending; });
        AssetLoader.Instance().LoadAsync(ScreenStack.ScreenFolder + ProtocolNames.Strengthen.StrengthenScreenPath,
                                         prefab => { s_StrengthenPrefab = prefab as GameObject; --pending; });
        AssetLoader.Instance().LoadAsync(ScreenStack.ScreenFolder + ProtocolNames.Strengthen.ResultScreen,
                                         prefab => { s_ResultPrefab = prefab as GameObject; --pending; });
        AssetLoader.Instance().LoadAsync(ScreenStack.ScreenFolder + ProtocolNames.Strengthen.GatedScreenPath,
                                         prefab => { s_EvolvePrefab = prefab as GameObject; --pending; });
        AssetLoader.Instance().LoadAsync(ScreenStack.ScreenFolder + ProtocolNames.Strengthen.ResultPopupScreen,
                                         prefab => { s_EvolvePopupPrefab = prefab as GameObject; --pending; });
        yield return StartCoroutine(Until(() => pending == 0));
        Log("kit prefabs strengthen " + (s_StrengthenPrefab != null) + " picker " + (s_PickerPrefab != null) + " result " + (s_ResultPrefab != null) + " evolve " +
            (s_EvolvePrefab != null) + " evolve result " + (s_EvolvePopupPrefab != null));
    }

    // An unopened copy of a loaded kit screen, placed as the screen stack
    // places its screens; its scripts' own updates off.
    static T Copy<T>(GameObject prefab) where T : Behaviour
    {
        GameObject o = ProbeSteps.PlaceKitPrefab(prefab, prefab.name + "Probe");
        T script = o.GetComponent<T>();
        script.enabled = false;
        return script;
    }

    static StrengthenScreen NewScreen()
    {
        GameObject o = ProbeSteps.PlaceKitPrefab(s_StrengthenPrefab, s_StrengthenPrefab.name + "Probe");
        StrengthenScreen s = o.GetComponent<StrengthenScreen>();
        s.enabled = false;
        return s;
    }

    static void SetGroupBonus(int percent)
    {
        PlayerSession.Instance().Group = new SessionExtra(JsonText.Parse(J("{'id': '7', 'bonus': '" + percent + "'}")));
    }

    static void Fees()
    {
        StrengthenScreen s = NewScreen();
        Log("fee without target " + s.CardFee());
        s.op.mainCardId = "f1";
        Log("fee without materials " + s.CardFee());
        // Base 100 + own 20, bonus 10 %, three stars (factor 1.5), target of
        // three stars (cost factor 5): 132, 198, 990.
        // The bonus is the session group's; the screen's own copy of the
        // bonus answer (50 here, which would make the fee 1350) is not read.
        s.op.materialCardIds.Add("f1");
        s.op.mainCardId = "a2";
        SetGroupBonus(10);
        s.groupBonus = 50;
        Log("fee one knight at 10 % " + s.CardFee() + " gained " + s.gainedExp);
        // 115 % of 100 is 115 whole; a float product drifts to 114.99.
        s.op.materialCardIds.Clear();
        s.op.materialCardIds.Add("m1");
        foreach (int bonus in new int[] { 5, 10, 57 })
        {
            SetGroupBonus(bonus);
            Log("fee one base card at " + bonus + " % " + s.CardFee() + " gained " + s.gainedExp + " float " +
                Math.Floor(100f * (1f + bonus / 100f)));
        }
        SetGroupBonus(0);
        s.groupBonus = 0;
        s.op.materialCardIds.Clear();
        s.op.materialCardIds.AddRange(new string[] { "m1", "m2", "m5" });
        Log("join " + s.JoinCardMaterials() + " precious " + (s.FirstPreciousCard() ?? "none"));
        foreach (string[] c in new string[][] { new string[] { "m1" }, new string[] { "m1", "m5" }, new string[] { "a1", "m3" } })
        {
            s.op.materialCardIds.Clear();
            s.op.materialCardIds.AddRange(c);
            Log("precious of " + string.Join("+", c) + ": " + (s.FirstPreciousCard() ?? "none") + " join " + s.JoinCardMaterials());
        }
        s.itemMode = 1;
        s.op.mainEquipmentId = "g3";
        s.op.materialEquipmentIds.AddRange(new string[] { "g1", "g4" });
        Log("item fee " + s.ItemFee() + " precious " + (s.FirstPreciousItem() ?? "none") + " join " + s.JoinItemMaterials());
        s.itemMode = 0;

        // A target chosen again as material leaves the materials; a target
        // at its cap is refused and cleared.
        s.op.mainCardId = "a2";
        s.op.materialCardIds.Clear();
        s.op.materialCardIds.AddRange(new string[] { "m1", "a2" });
        s.Refresh(s.op);
        Log("refresh a2: main " + s.op.mainCardId + " materials " + s.JoinCardMaterials() + " fee " + s.feeLabel.Text);
        s.op.mainCardId = "a5";
        s.Refresh(s.op);
        Log("refresh a5 at its cap: main " + (s.op.mainCardId ?? "null"));
        s.itemMode = 1;
        foreach (string id in new string[] { "g2", "g1" })
        {
            s.op.mainEquipmentId = id;
            s.Refresh(s.op);
            Log("refresh item " + id + ": main " + (s.op.mainEquipmentId ?? "null"));
        }
        s.itemMode = 0;

        // Answers: a good one, a gone card, a level past the cap, a negative fee.
        foreach (string[] c in new string[][] {
                     new string[] { "a1", "{'exp': '300', 'new_level': '6', 'coins': '990'}" },
                     new string[] { "zz", "{'exp': '300', 'new_level': '6', 'coins': '990'}" },
                     new string[] { "a1", "{'exp': '300', 'new_level': '11', 'coins': '990'}" },
                     new string[] { "a1", "{'exp': '300', 'new_level': '2', 'coins': '990'}" },
                     new string[] { "a1", "{'exp': '300', 'new_level': '6', 'coins': '-5'}" } })
        {
            Response answer = new Response();
            answer.SetRoot(JsonText.Parse(J("{'code': 1, 'data': " + c[1] + "}")));
            StrengthenScreen.Outcome o = StrengthenScreen.ReadOutcome(answer, c[0], StrengthenResultForm.For(true, false));
            Log("outcome " + c[0] + " " + J(c[1]) + ": " + (o == null ? "refused" : o.oldLevel + "->" + o.newLevel + " exp " + o.oldExp + "->" + o.newExp + " fee " + o.fee));
        }
        EngineDestroy(s.gameObject);
    }

    static void EngineDestroy(GameObject o) { KorvaEngine.Object.Destroy(o); }

    // Preview answers: broken ones (a member missing, no number, not an
    // object) are refused with a log line and open nothing; a good one, which
    // names no fee, opens the kit's result screen with its action button
    // keyed and its notify button hidden.
    IEnumerator Previews()
    {
        StrengthenScreen s = NewScreen();
        s.op.mainCardId = "a1";
        s.op.materialCardIds.Add("m1");
        ScreenStack stack = ScreenStack.Instance();
        string[] broken = { "{'new_level': '4'}", "{'exp': '120'}", "{'exp': 'many', 'new_level': '4'}", "{'exp': '120', 'new_level': 'four'}",
                            "{'exp': '120', 'new_level': ''}", "[1, 2]", "'text'" };
        int screens = stack.screens.Count;
        foreach (string data in broken)
        {
            string error = "none";
            Response answer = new Response();
            answer.SetRoot(JsonText.Parse(J("{'code': 1, 'data': " + data + "}")));
            try { s.OnCardPreview(answer); }
            catch (Exception e) { error = e.GetType().Name; }
            Log("preview " + J(data) + ": exception " + error);
        }
        for (int i = 0; i < 3; ++i)
            yield return null;
        Log("previews refused: screens added " + (stack.screens.Count - screens));
        Response good = new Response();
        good.SetRoot(JsonText.Parse(J("{'code': 1, 'data': {'exp': '120', 'new_level': '4'}}")));
        s.OnCardPreview(good);
        StrengthenResult r = null;
        for (int i = 0; i < 300 && (r = Top<StrengthenResult>()) == null; ++i)
            yield return null;
        if (r == null)
        {
            Log("preview kit screen: none");
            EngineDestroy(s.gameObject);
            yield break;
        }
        yield return null;
        Transform notify = r.transform.Find(S.NotifyChild);
        Log("preview kit screen: " + r.gainLabel.Text + " " + r.oldLevelLabel.Text + " -> " + r.newLevelLabel.Text + " action " +
            (r.actionButton != null ? r.actionButton.activeSelf.ToString() : "-") + " '" + (r.actionLabel != null ? r.actionLabel.GetTextKey() : "-") +
            "' hook " + (r.actionCallback != null ? r.actionCallback.Method.Name : "none") + " notify " +
            (notify != null ? notify.gameObject.activeSelf.ToString() : "-"));
        r.OnBackClick();
        yield return StartCoroutine(Until(() => Top<StrengthenResult>() == null));
        // The result form of a strengthening on the kit's screen: no action
        // button, the notify button shown.
        stack.OpenWithCallback(S.ResultScreen, screen => StrengthenResultForm.For(true, false).Fill(screen,
            new StrengthenScreen.Outcome { id = "a1", oldLevel = 3, oldExp = 70, newLevel = 4, newExp = 120 }, s));
        yield return StartCoroutine(Until(() => (r = Top<StrengthenResult>()) != null));
        yield return null;
        notify = r.transform.Find(S.NotifyChild);
        Log("result kit screen: action " + (r.actionButton != null ? r.actionButton.activeSelf.ToString() : "-") + " notify " +
            (notify != null ? notify.gameObject.activeSelf.ToString() : "-"));
        r.OnBackClick();
        yield return StartCoroutine(Until(() => Top<StrengthenResult>() == null));
        EngineDestroy(s.gameObject);
    }

    // --- the result screen -------------------------------------------------

    static StrengthenResult NewResult()
    {
        GameObject o = ProbeSteps.PlaceKitPrefab(s_ResultPrefab, s_ResultPrefab.name + "Probe");
        StrengthenResult r = o.GetComponent<StrengthenResult>();
        r.enabled = false;
        return r;
    }

    static string ResultText(StrengthenResult r)
    {
        return r.gainLabel.Text + " | " + r.oldLevelLabel.Text + " -> " + r.newLevelLabel.Text + " (" + r.levelCaption.Text +
               ") | " + r.firstAttributeOldLabel.Text + " " + r.firstAttributeNewLabel.Text + " " + r.secondAttributeOldLabel.Text + " " +
               r.secondAttributeNewLabel.Text + " | skill " + (r.skillLabel.gameObject.activeSelf ? "'" + r.skillLabel.Text + "'" : "hidden") +
               " | effects '" + r.effectCurrentLabel.Text + "' '" + r.effectNextLabel.Text + "' | " + r.experienceLabel.Text + " fill " +
               F(r.experienceBar.GetFillRatio()) + " | copies " + r.itemParent.childCount;
    }

    IEnumerator Results()
    {
        StrengthenResult r = NewResult();
        r.ShowCardFrom("a1", 40, 600, 3, 12);
        Log("result a1 3->12: " + ResultText(r));
        r.ShowCardFrom("a1", 40, 300, 6, 11);
        Log("result a1 6->11: " + ResultText(r));
        r.ShowCardFrom("a1", 40, 120, 3, 4);
        Log("result a1 3->4: " + ResultText(r));
        // Level 10 of growth 0: 11 > 10, full. Growth 1 with an extra count
        // of 2: the bar runs from T[10] to T[11].
        r.ShowCardFrom("a5", 560, 600, 10, 10);
        Log("result a5 at 10: " + ResultText(r));
        r.ShowCardFrom("a4", 570, 600, 10, 10);
        Log("result a4 at 10 growth 1 extra 2: " + ResultText(r));
        r.ShowEquipmentFrom("g2", 140, 140, 3, 4);
        Log("result g2 3->4: " + ResultText(r));
        r.ShowEquipmentFrom("g1", 100, 110, 3, 3);
        Log("result g1 at 3: " + ResultText(r));
        r.ShowEquipmentFrom("g5", 55, 60, 2, 2);
        Log("result g5 2->2: " + ResultText(r));
        r.ShowCard("zz", 1, 1, 2);
        Log("result unknown: " + ResultText(r));
        r.OnCardResultMessage(new string[] { "a1", "120", "3", "4" });
        Log("result message: " + ResultText(r));
        r.OnCardResultMessage(new string[] { "a1", "x", "3" });
        int closed = 0;
        r.SetCloseCallback(() => ++closed);
        r.OnCloseClick();
        r.OnCloseClick();
        r.OnCloseClick();
        Log("result closed three times: callback " + closed);
        KorvaEngine.Object.Destroy(r.gameObject);
        yield return null;

        // The four result forms: cards (1, 2) or items (3, 4); the previews
        // (2, 4) show the action button and hook the screen's strengthen and
        // close; the card preview hides the notify child, here on a screen
        // that has one and a screen that has none.
        StrengthenScreen owner = NewScreen();
        foreach (int number in new int[] { 1, 2, 3, 4 })
            foreach (bool withNotify in new bool[] { true, false })
            {
                StrengthenResult f = NewResult();
                f.actionButton.SetActive(false);
                // The kit's result screen has the notify child; the case
                // without one takes it off.
                Transform notifyChild = f.transform.Find(S.NotifyChild);
                GameObject notify = notifyChild != null ? notifyChild.gameObject : null;
                if (!withNotify && notify != null)
                {
                    notify.transform.parent = null;
                    KorvaEngine.Object.Destroy(notify);
                    notify = null;
                }
                StrengthenResultForm form = StrengthenResultForm.For(number <= 2, number % 2 == 0);
                bool card = form.IsCard;
                StrengthenScreen.Outcome o = new StrengthenScreen.Outcome { id = card ? "a1" : "g2", oldLevel = 3, oldExp = card ? 40 : 140,
                                                                            newLevel = 4, newExp = card ? 120 : 140 };
                form.Fill(f.gameObject, o, owner);
                Log("result form " + form.number + (withNotify ? " with" : " without") + " notify: " + f.gainLabel.Text + " " + f.oldLevelLabel.Text +
                    " -> " + f.newLevelLabel.Text + " card " + f.isCard + " action " + f.actionButton.activeSelf + " '" + f.actionLabel.GetTextKey() +
                    "' hooks " + (f.actionCallback != null ? f.actionCallback.Method.Name : "none") + " " +
                    (f.closeCallback != null ? f.closeCallback.Method.Name : "none") + " notify " + (notify != null ? notify.activeSelf.ToString() : "-"));
                KorvaEngine.Object.Destroy(f.gameObject);
            }
        // The action runs once, and leaves the close callback unrun.
        StrengthenResult acted = NewResult();
        int actions = 0;
        closed = 0;
        acted.SetMode(true);
        acted.SetActionCallback(() => ++actions);
        acted.SetCloseCallback(() => ++closed);
        acted.OnActionClick();
        acted.OnActionClick();
        acted.OnCloseClick();
        Log("result action tapped twice: actions " + actions + " closes " + closed);
        // A screen without the result panel is left alone.
        GameObject bare = new GameObject("bare result");
        StrengthenResultForm.For(true, true).Fill(bare, new StrengthenScreen.Outcome { id = "a1" }, owner);
        Log("result form on a bare screen: children " + bare.transform.childCount);
        KorvaEngine.Object.Destroy(bare);
        KorvaEngine.Object.Destroy(acted.gameObject);
        KorvaEngine.Object.Destroy(owner.gameObject);
        yield return null;

        // A strengthen answer reported by message to the open panel: the gain
        // is measured from the experience before the answer (a1: level 3, 70).
        StrengthenResult open = NewResult();
        StrengthenScreen s = NewScreen();
        s.op.mainCardId = "a1";
        s.op.materialCardIds.Add("f1");
        s.reportByMessage = 1;
        PlayerProfile player = PlayerSession.Profile;
        int coins = player.GetCoins();
        Response overdrawn = new Response();
        overdrawn.SetRoot(JsonText.Parse(J("{'code': 1, 'data': {'exp': '120', 'new_level': '4', 'coins': '" + (coins + 10) + "'}}")));
        s.OnCardStrengthened(overdrawn);
        CardData before = CardPiece.FindOwned("a1");
        Log("result fee above the balance: coins kept " + (player.GetCoins() == coins) + " Lv " + before.GetLevel() + " exp " +
            OwnedItems.GetExp(before) + " materials " + s.op.materialCardIds.Count + " report " + s.reportByMessage);
        Response answer = new Response();
        answer.SetRoot(JsonText.Parse(J("{'code': 1, 'data': {'exp': '120', 'new_level': '4', 'coins': '0'}}")));
        s.OnCardStrengthened(answer);
        CardData a1 = CardPiece.FindOwned("a1");
        Log("result by message: " + ResultText(open) + " | report " + s.reportByMessage + " stored Lv " + a1.GetLevel() + " exp " +
            OwnedItems.GetExp(a1) + " materials " + s.op.materialCardIds.Count);
        PieceRead.SetProgress(PlayerSession.Instance().cards, "a1", 3, 70);
        KorvaEngine.Object.Destroy(open.gameObject);
        KorvaEngine.Object.Destroy(s.gameObject);
        yield return null;
    }

    // --- the sell screen ---------------------------------------------------

    IEnumerator Sell()
    {
        yield return StartCoroutine(Kit(ProtocolNames.Strengthen.SellScreenPath));
        GameObject o = kitObject;
        SellScreen s = o.GetComponent<SellScreen>();
        s.enabled = false;
        foreach (string[] c in new string[][] { new string[] { "m3" }, new string[] { "f1" }, new string[] { "m5" }, new string[] { "a1", "f1" } })
        {
            s.selection.materialCardIds.Clear();
            s.selection.materialCardIds.AddRange(c);
            Log("sell precious " + string.Join("+", c) + ": " + s.HasPreciousCard());
        }
        s.selection.materialCardIds.Clear();
        s.selection.materialEquipmentIds.Clear();
        s.selection.materialEquipmentIds.Add("g3");
        Log("sell precious item g3: " + s.HasPreciousEquipment());
        s.selection.materialEquipmentIds.Add("g1");
        Log("sell precious item g3+g1: " + s.HasPreciousEquipment());
        s.selection.materialCardIds.AddRange(new string[] { "m1", "f1", "m5" });
        s.RebuildCardTiles(s.selection);
        s.RebuildEquipmentTiles(s.selection);
        string before = s.totalLabel.Text;
        s.OnCardTileRemoved("f1");
        string after = s.totalLabel.Text;
        s.OnCardTileRemoved("f1");
        Log("sell total " + before + " remove f1 " + after + " again " + s.totalLabel.Text + " cards " +
            string.Join(",", s.selection.materialCardIds.ToArray()) + " join " + s.JoinCardIds() + " | " + s.JoinEquipmentIds());
        int requests = HttpRequester.Instance().requestCounter;
        int gold = PlayerSession.Instance().GetPlayer().GetCurrency();
        s.SendSell(0);
        s.SendSell(2);
        Log("sell cancel: requests " + (HttpRequester.Instance().requestCounter - requests) + " gold " +
            (PlayerSession.Instance().GetPlayer().GetCurrency() - gold) + " chosen " + s.selection.materialCardIds.Count);
        KorvaEngine.Object.Destroy(o);
    }

    // The first matching warning opens: the typed code for a card with an
    // extra count before the precious-card question, that before the
    // precious-item one; nothing is sent before the answer.
    IEnumerator SellWarnings()
    {
        yield return StartCoroutine(Kit(ProtocolNames.Strengthen.SellScreenPath));
        GameObject o = kitObject;
        SellScreen s = o.GetComponent<SellScreen>();
        s.enabled = false;
        // Before the lineup answer a tap sells nothing and opens nothing (f1
        // is no card of the peer's, so a wrong sale changes nothing there).
        s.selection.materialCardIds.Add("f1");
        int early = HttpRequester.Instance().requestCounter;
        int earlyPopups = ScreenStack.Instance().popupQueue.Count;
        s.OnSellClick();
        Log("sell before the lineups: requests " + (HttpRequester.Instance().requestCounter - early) + " popups " +
            (ScreenStack.Instance().popupQueue.Count - earlyPopups));
        s.lineupsReady = true;
        PlayerSession.Instance().cards.cardIndex["lk"] = new CardData(JsonText.Parse(J("{'card_id': 'lk', 'template_id': '1', 'level': 1, 'opt_a': 1}")));
        ScreenStack stack = ScreenStack.Instance();
        string[][] cases = { new string[] { "m3", "lk" }, new string[] { "m3" }, new string[] { "m1" } };
        foreach (string[] c in cases)
        {
            s.selection.materialCardIds.Clear();
            s.selection.materialCardIds.AddRange(c);
            s.selection.materialEquipmentIds.Clear();
            s.selection.materialEquipmentIds.Add("g1");
            int requests = HttpRequester.Instance().requestCounter;
            int popups = stack.popupQueue.Count;
            s.OnSellClick();
            yield return StartCoroutine(Until(() => stack.popupQueue.Count > popups));
            GameObject[] queued = stack.popupQueue.ToArray();
            GameObject popup = queued.Length > popups ? queued[queued.Length - 1] : null;
            string kind = popup == null ? "none" : popup.GetComponent<ConfirmPopup>() != null ? "typed code" :
                          popup.GetComponent<LabelHolder>() != null ? "question " + popup.GetComponent<LabelHolder>().label.GetTextKey() : popup.name;
            Log("sell warning " + string.Join("+", c) + "+g1: " + kind + " requests " + (HttpRequester.Instance().requestCounter - requests));
            if (popup != null)
                popup.GetComponent<PopupPanel>().OnBackKey(false);
            yield return null;
        }
        PlayerSession.Instance().cards.cardIndex.Remove("lk");
        KorvaEngine.Object.Destroy(o);
    }

    // --- the picked tile ---------------------------------------------------

    // The kit's tile, the sell screen's tile prefab, under a grid whose
    // catcher hears the removal.
    IEnumerator Tiles()
    {
        yield return StartCoroutine(Kit(ProtocolNames.Strengthen.SellScreenPath));
        GameObject sellObject = kitObject;
        GameObject tilePrefab = sellObject.GetComponent<SellScreen>().tilePrefab;
        KorvaEngine.Object.Destroy(sellObject);
        GameObject grid = new GameObject("grid");
        grid.AddComponent<TileCatcher>();
        GameObject o = KorvaEngine.Object.Instantiate(tilePrefab) as GameObject;
        o.transform.parent = grid.transform;
        PickedTile t = o.GetComponent<PickedTile>();
        t.ShowCard("m5");
        string shown = t.nameLabel.Text + " " + t.levelLabel.Text + " " + t.itemId;
        t.ShowCard("nobody");
        Log("tile m5: " + shown + " | unknown: " + t.nameLabel.Text + " " + t.levelLabel.Text + " " + t.itemId + " card " + t.isCard);
        t.ShowEquipment("g1");
        Log("tile g1: " + t.nameLabel.Text + " " + t.levelLabel.Text + " " + t.itemId + " card " + t.isCard);
        t.OnClick();
        Log("tile click: sent " + TileCatcher.removed + " children now " + grid.transform.childCount + " alive " + (t != null));
        yield return null;
        Log("tile next frame alive " + (t != null));
        KorvaEngine.Object.Destroy(grid);
    }

    // --- the card menu -----------------------------------------------------

    IEnumerator Menu()
    {
        yield return StartCoroutine(Kit(ProtocolNames.Strengthen.CardMenuPath));
        GameObject o = kitObject;
        CardMenu menu = o.GetComponent<CardMenu>();
        ScreenStack stack = ScreenStack.Instance();
        int popups = stack.popupQueue.Count;
        menu.OnGatedLinkClick();
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > popups));
        GameObject[] queued = stack.popupQueue.ToArray();
        GameObject notice = queued.Length > popups ? queued[queued.Length - 1] : null;
        TwoLabelPanel panel = notice != null ? notice.GetComponent<TwoLabelPanel>() : null;
        GameTextLabel first = panel != null ? panel.firstLabelObject.GetComponent<GameTextLabel>() : null;
        Log("menu at level 44: notice " + (panel != null) + " key " + (first != null ? first.GetTextKey() : "-"));
        PlayerSession.Instance().GetPlayer().SetLevel(45);
        int before = stack.popupQueue.Count;
        menu.OnGatedLinkClick();
        EvolveScreen evolve = null;
        yield return StartCoroutine(Until(() => (evolve = Top<EvolveScreen>()) != null));
        Log("menu at level 45: notices added " + (stack.popupQueue.Count - before) + " opened " + (evolve != null ? evolve.name : "nothing"));
        if (evolve != null)
            evolve.Close();
        yield return null;
        PlayerSession.Instance().GetPlayer().SetLevel(44);
        KorvaEngine.Object.Destroy(o);
    }

    // The kit's screen of a path, made from its prefab and placed as the
    // screen stack places it but not opened (no opening message, no request of its own):
    // the probe drives its handlers. `kitObject` holds it afterwards.
    GameObject kitObject;

    IEnumerator Kit(string path)
    {
        kitObject = null;
        bool done = false;
        AssetLoader.Instance().LoadAsync(ScreenStack.ScreenFolder + path, prefab => {
            kitObject = prefab != null ? ProbeSteps.PlaceKitPrefab(prefab, ScreenStack.NameOf(path) + "Probe") : null;
            done = true;
        });
        yield return StartCoroutine(Until(() => done));
        if (kitObject == null)
            Log("no kit screen " + path);
    }

    static GameObject FindOverlay<T>() where T : Component
    {
        T found = KorvaEngine.Object.FindObjectOfType(typeof(T)) as T;
        return found != null ? found.gameObject : null;
    }

    // --- the evolve screen, its result animation, option item and popup -----

    static string Owned(string id)
    {
        CardData c = CardPiece.FindOwned(id);
        return c == null ? "none" : "evolution " + OwnedItems.GetEvolution(c) + " skill " + OwnedItems.GetExtraSkill(c) + " extra " + OwnedItems.GetExtraCount(c);
    }

    static StrengthenResultPopup NewPopup()
    {
        return Copy<StrengthenResultPopup>(s_EvolvePopupPrefab);
    }

    static string PopupText(StrengthenResultPopup p)
    {
        return p.levelBeforeLabel.Text + " -> " + p.levelAfterLabel.Text + " | " + p.evolutionBeforeLabel.Text + " -> " + p.evolutionAfterLabel.Text +
               " | " + p.skillALabel.Text + " / " + p.skillBLabel.Text;
    }

    IEnumerator EvolveUnits()
    {
        string colours = "";
        foreach (int g in new int[] { -1, 0, 1, 2, 3, 4, 5, 7 })
            colours += " " + g + ":" + StrengthenOptionItem.ColourIndex(g);
        Log("option colours" + colours);

        // A marked card and a card at evolution 2 with an extra count of 5.
        CardStore cards = PlayerSession.Instance().cards;
        cards.cardIndex["mk"] = new CardData(JsonText.Parse(J("{'card_id': 'mk', 'template_id': '1', 'level': 1, 'marked': 1}")));
        cards.cardIndex["v5"] = new CardData(JsonText.Parse(J("{'card_id': 'v5', 'template_id': '2', 'level': 10, 'evolution': 2, 'extra_count': 5, 'extra_skill': 501}")));
        EvolveScreen e = Copy<EvolveScreen>(s_EvolvePrefab);
        GameObject o = e.gameObject;
        e.op.mainCardId = "a4";
        e.mode = 2;
        e.op.materialCardIds.AddRange(new string[] { "m1", "m2", "m5" });
        Log("evolve strengthen materials " + e.MaterialsText() + " refusal " + (e.Refusal() ?? "none"));
        e.mode = 3;
        e.requiredCount = "2";
        e.op.evolveCardIds.Add("m1");
        Log("evolve one material " + e.MaterialsText() + " refusal " + (e.Refusal() ?? "none"));
        e.op.evolveCardIds.Add("mk");
        Log("evolve two with a marked one " + e.MaterialsText() + " refusal " + (e.Refusal() ?? "none"));
        e.op.evolveCardIds.Clear();
        e.op.evolveCardIds.AddRange(new string[] { "m1", "m2", "m3" });
        Log("evolve three " + e.MaterialsText() + " refusal " + (e.Refusal() ?? "none"));
        e.mode = 1;
        Log("evolve mode 1 refusal " + (e.Refusal() ?? "none"));
        Response options = new Response();
        options.SetRoot(JsonText.Parse(J("{'code': 1, 'data': {'options': ['502', '999', '501'], 'cost': '40'}}")));
        e.OnOptions(options);
        Log("evolve options " + string.Join(",", e.optionValues) + " selected " + e.selectedSkill + " cost " + e.cost + " items " + e.optionItems.Count);
        KorvaEngine.Object.Destroy(o);

        // The animation's end runs the callback once, whatever else calls it:
        // the result panel of a copy of the kit's evolve screen.
        EvolveScreen panelScreen = Copy<EvolveScreen>(s_EvolvePrefab);
        StrengthenResultPanel panel = panelScreen.resultPanel;
        GameObject panelObject = panel.gameObject;
        int done = 0;
        panel.Show("v5", null);
        panel.Play(d => ++done);
        panel.Play(d => done += 10);
        float start = Time.time;
        while (Time.time - start < 3.3f)
            yield return null;
        panel.Finish();
        panel.Finish();
        Log("result panel after 3.3 s: callbacks " + done + " shown " + panelObject.activeSelf);
        KorvaEngine.Object.Destroy(panelScreen.gameObject);

        // The popup stores the answer's evolution (at most 5), skill and one
        // more extra count; a skill change stores the answer's evolution and
        // leaves the count; closing undoes nothing.
        StrengthenResultPopup p = NewPopup();
        int closed = -1;
        p.Show("a1", "7", "0", "501", true, 0, op => closed = op ? 1 : 0);
        Log("popup operation a1: " + Owned("a1") + " | " + PopupText(p));
        p.Close();
        Log("popup operation closed: callback " + closed + " " + Owned("a1"));
        StrengthenResultPopup q = NewPopup();
        q.Show("v5", "3", "501", "502", false, 0, op => closed = op ? 1 : 0);
        Log("popup skill change v5: " + Owned("v5") + " | " + PopupText(q));
        q.Close();
        Log("popup skill change closed: callback " + closed + " " + Owned("v5"));
        StrengthenResultPopup r = NewPopup();
        r.Show("v5", "4", "502", "0", true, 0, null);
        Log("popup operation at the cap v5: " + Owned("v5") + " | " + PopupText(r));
        KorvaEngine.Object.Destroy(p.gameObject);
        KorvaEngine.Object.Destroy(q.gameObject);
        KorvaEngine.Object.Destroy(r.gameObject);

        // The skill an operation or skill answer hands the card is the zero
        // text or a skill of the table; anything else refuses the answer.
        string checkedSkills = "";
        foreach (string skill in new string[] { "502", "0", "999", "abc" })
            checkedSkills += " " + skill + "=" + EvolveScreen.CheckResult(JsonText.Parse("{\"" + S.EvolutionMember + "\": \"3\", \"" +
                                                                                         S.SkillBMember + "\": \"" + skill + "\"}"), "v5");
        Log("evolve answer skills" + checkedSkills);
        // An operation answer without a secondary count changes nothing and
        // says why.
        EvolveScreen lacking = Copy<EvolveScreen>(s_EvolvePrefab);
        lacking.op.mainCardId = "v5";
        lacking.cost = 40;
        PlayerData player = PlayerSession.Instance().GetPlayer();
        int goldBefore = player != null ? player.GetCurrency() : -1;
        Response noSecondary = new Response();
        noSecondary.SetRoot(JsonText.Parse("{\"code\": 1, \"data\": {\"" + S.EvolutionMember + "\": \"3\", \"" + S.SkillBMember + "\": \"0\"}}"));
        lacking.OnOperationDone(noSecondary);
        Log("evolve answer without a secondary count: gold kept " + ((player != null ? player.GetCurrency() : -1) == goldBefore) + " " + Owned("v5"));
        KorvaEngine.Object.Destroy(lacking.gameObject);
        yield return null;
    }

    static string Shown(Transform stars)
    {
        string text = "";
        for (int i = 0; i < stars.childCount; ++i)
            text += stars.GetChild(i).gameObject.activeSelf ? "*" : "-";
        return text;
    }

    // The kit's evolve screen, opened by the card menu's gated link:
    // the main card e1 (a three-star Knight) and its target (a one-star
    // Base), the tabs, the options at the peer; then the operation.
    IEnumerator EvolveFlow()
    {
        EvolveScreen e = null;
        yield return StartCoroutine(Kit(ProtocolNames.Strengthen.CardMenuPath));
        GameObject menuObject = kitObject;
        CardMenu menu = menuObject.GetComponent<CardMenu>();
        PlayerData player = PlayerSession.Instance().GetPlayer();
        int level = player.GetLevel();
        player.SetLevel(CardMenu.GatedLevel);
        menu.OnGatedLinkClick();
        yield return StartCoroutine(Until(() => (e = Top<EvolveScreen>()) != null));
        player.SetLevel(level);
        KorvaEngine.Object.Destroy(menuObject);
        if (e == null)
        {
            Log("no evolve screen: top " + (ScreenStack.Instance().Top() != null ? ScreenStack.Instance().Top().name : "none"));
            yield break;
        }
        Log("evolve screen open: tabs " + e.strengthenTabObject.activeSelf + " " + e.evolveTabObject.activeSelf + " pictures " +
            e.strengthenTabImage.GetImageName() + " " + e.evolveTabImage.GetImageName() + " main shown " + e.mainShown.activeSelf +
            " caption '" + e.fixedLabel.Text + "'");
        ScreenStack stack = ScreenStack.Instance();
        int popups = stack.popupQueue.Count;
        e.ShowEvolveTab();
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > popups));
        GameObject notice = stack.popupQueue.Count > 0 ? stack.popupQueue.Peek() : null;
        TwoLabelPanel noticePanel = notice != null ? notice.GetComponent<TwoLabelPanel>() : null;
        GameTextLabel noticeKey = noticePanel != null ? noticePanel.firstLabelObject.GetComponent<GameTextLabel>() : null;
        Log("evolve tab without a main card: mode " + e.mode + " notice " + (noticeKey != null ? noticeKey.GetTextKey() : "none"));
        if (noticePanel != null)
            noticePanel.OnBackKey(false);
        yield return StartCoroutine(Until(() => stack.popupQueue.Count == popups));
        // The main card through the kit's advance picker: e1 picked, confirmed.
        e.PickMainCard();
        AdvancePicker picker = null;
        yield return StartCoroutine(Until(() => (picker = Top<AdvancePicker>()) != null));
        yield return StartCoroutine(Until(() => picker.cardList != null && picker.cardList.count > 0));
        int listed = picker.cardList.count;
        picker.cardList.OnViewToggle("e1", true);
        Log("evolve picker: mode " + e.mode + " listed " + listed + " chose " + (picker.selection.mainCardId ?? "none"));
        picker.OnConfirmClick();
        yield return StartCoroutine(Until(() => Top<EvolveScreen>() == e));
        yield return StartCoroutine(Until(() => e.optionValues != null && e.optionItems.Count > 0));
        Log("evolve at the peer: options " + (e.optionValues != null ? string.Join(",", e.optionValues) : "none") + " cost " + e.cost +
            " required " + e.requiredCount);
        Log("evolve picked: main " + e.mainNameLabel.Text + " " + Shown(e.mainStars) + " target " + e.targetNameLabel.Text + " " +
            Shown(e.targetStars) + " tabs " + e.strengthenTabObject.activeSelf + " " + e.evolveTabObject.activeSelf + " pictures " +
            e.strengthenTabImage.GetImageName() + " " + e.evolveTabImage.GetImageName() + " secondary shown " + e.secondaryLabel.gameObject.activeSelf);
        Log("evolve materials: count " + e.materialCountLabel.Text + " caption '" + e.constantLabel.Text + "' required " + e.requiredLabel.Text);
        // Pressing an option lets the list drag again; the list's settling
        // keeps its place.
        e.listDragBehaviour.enabled = false;
        e.optionItems[0].GetComponent<StrengthenOptionItem>().OnPress(true);
        Vector3 g = e.optionGrid.transform.localPosition;
        e.optionGrid.transform.localPosition = new Vector3(g.x, g.y + 50f, g.z);
        e.OnListMotionFinished();
        Log("evolve list: drag " + e.listDragBehaviour.enabled + " kept y " + P(e.optionsY - g.y) + " grid children " + e.optionGrid.transform.childCount +
            " first " + e.optionItems[0].GetComponent<StrengthenOptionItem>().label.Text + " shown " + e.optionItems[0].activeInHierarchy);
        e.optionGrid.transform.localPosition = g;
        Log("rect evolve option " + ScreenRect(e.optionItems[0].GetComponent<StrengthenOptionItem>().label, 20, 20));
        e.ShowEvolveTab();
        yield return null;
        yield return null;
        Log("evolve tab: mode " + e.mode + " tabs " + e.strengthenTabObject.activeSelf + " " + e.evolveTabObject.activeSelf + " pictures " +
            e.strengthenTabImage.GetImageName() + " " + e.evolveTabImage.GetImageName());
        Log("rect evolve strengthen tab " + ScreenRect(e.strengthenTabImage, 280, 60));
        Log("rect evolve evolve tab " + ScreenRect(e.evolveTabImage, 280, 60));
        for (int i = 0; i < 2; ++i)
        {
            Log("rect evolve main star " + (i + 3) + " " + ScreenRect(e.mainStars.GetChild(i + 2), 24, 24));
            Log("rect evolve target star " + (i + 1) + " " + ScreenRect(e.targetStars.GetChild(i), 24, 24));
        }
        Log("rect evolve main icon " + ScreenRect(e.mainIcon, 96, 96));
        Log(ProbeSteps.TitleLine("evolve", e.gameObject));
        Application.CaptureScreenshot("evolve.png");
        yield return null;
        GameObject o = e.gameObject;
        e.mode = 2;
        e.op.materialCardIds.AddRange(new string[] { "e2", "e3", "e4" });
        int gold = PlayerSession.Instance().GetPlayer().GetCurrency();
        e.OnConfirmChoice(1);
        yield return StartCoroutine(Until(() => PlayerSession.Instance().GetPlayer().GetCurrency() != gold));
        Log("evolve operation: gold " + gold + " -> " + PlayerSession.Instance().GetPlayer().GetCurrency() + " stones " +
            EvolveScreen.Secondary(PlayerSession.Instance().GetPlayer()));
        // The answer starts the result animation: the work panels give way
        // to the result panel.
        bool worksHidden = true;
        foreach (GameObject w in e.workPanels)
            worksHidden &= !w.activeSelf;
        Log("evolve result: panel " + e.resultPanel.gameObject.activeSelf + " playing " + e.resultPanel.playing + " work hidden " + worksHidden);
        e.Close();
    }

    // Both pickers opened by the stack keep its waiting blocker until their
    // collection's answer: it is up in the open callback (which the stack
    // runs right after the open message) and down once the list is built.
    IEnumerator PickersWait()
    {
        ScreenStack stack = ScreenStack.Instance();
        yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded()));
        bool covered = false;
        CardEquipmentPicker picker = null;
        stack.OpenWithCallback(S.PickerScreen, screen => {
            covered = stack.IsTransitionRunning();
            picker = screen != null ? screen.GetComponent<CardEquipmentPicker>() : null;
            if (picker != null)
                picker.Show(new StrengthenOpData(), 1, null, 2);
        });
        yield return StartCoroutine(Until(() => picker != null && picker.cardList.count > 0));
        Log("picker waited: covered at open " + covered + " listed " + (picker != null ? picker.cardList.count : -1) + " covered then " +
            stack.IsTransitionRunning());
        if (picker != null)
            picker.OnBackClick();
        yield return StartCoroutine(Until(() => Top<CardEquipmentPicker>() == null && ProbeSteps.TransitionEnded()));
        covered = false;
        AdvancePicker advance = null;
        stack.OpenWithCallback(S.AdvancePickerScreen, screen => {
            covered = stack.IsTransitionRunning();
            advance = screen != null ? screen.GetComponent<AdvancePicker>() : null;
            if (advance != null)
                advance.Show(new StrengthenOpData(), 0, null);
        });
        yield return StartCoroutine(Until(() => advance != null && ProbeSteps.TransitionEnded()));
        Log("advance picker waited: covered at open " + covered + " covered then " + stack.IsTransitionRunning());
        if (advance != null)
            advance.OnConfirmClick();
        yield return null;
    }

    // --- the whole road at the peer ----------------------------------------

    static T Top<T>() where T : Component
    {
        GameObject top = ScreenStack.Instance().Top();
        return top != null ? top.GetComponent<T>() : null;
    }

    static string ScreenRect(Component c, float w, float h)
    {
        Camera camera = ScreenStack.Instance().uiCamera != null ? ScreenStack.Instance().uiCamera.GetComponent<Camera>() : null;
        if (camera == null)
            return "none";
        Vector3 a = camera.WorldToScreenPoint(c.transform.TransformPoint(new Vector3(-0.5f, 0.5f, 0f)));
        Vector3 b = camera.WorldToScreenPoint(c.transform.TransformPoint(new Vector3(0.5f, -0.5f, 0f)));
        return P(a.x) + " " + P(Screen.height - a.y) + " " + P(b.x) + " " + P(Screen.height - b.y);
    }

    static UITriggerMessage TriggerOf(float x, float y)
    {
        RaycastHit hit;
        return UICamera.CastPointerRay(new Vector3(x, Screen.height - y, 0f), out hit) ? hit.collider.GetComponent<UITriggerMessage>() : null;
    }

    static string TriggerAt(float x, float y)
    {
        UITriggerMessage t = TriggerOf(x, y);
        return t != null ? t.gameObject.name + ":" + t.messageName : "nothing";
    }

    // What a tap on the point sends, without waiting for a scripted frame.
    static void PressAt(float x, float y)
    {
        UITriggerMessage t = TriggerOf(x, y);
        if (t != null)
            t.Send();
        else
            Log("nothing to press at " + x + "," + y);
    }

    static string Hit(float x, float y)
    {
        RaycastHit hit;
        return UICamera.CastPointerRay(new Vector3(x, Screen.height - y, 0f), out hit) ? hit.collider.gameObject.name : "nothing";
    }

    IEnumerator PickInPicker(int mode, string[] ids)
    {
        CardEquipmentPicker picker = null;
        yield return StartCoroutine(Until(() => (picker = Top<CardEquipmentPicker>()) != null));
        yield return StartCoroutine(Until(() => picker.cardList != null && picker.cardList.count > 0));
        Log("picker " + mode + " listed " + (picker.cardList != null ? picker.cardList.count : -1) + " count " + picker.CountText());
        foreach (string id in ids)
            picker.cardList.OnViewToggle(id, true);
        Log("picker " + mode + " chose " + picker.CountText());
        picker.OnBackClick();
        yield return null;
    }

    // The probe's own taps on the picker's cards: a finger's press and
    // release fed to the UI camera's pointer handling (its input hook runs
    // in its frame step), at the card as the picker draws it, so a tap goes
    // where a player sees the card however the carousel has scrolled.
    const int TouchFinger = 9;
    static readonly Queue<KeyValuePair<Vector2, TouchStage>> s_Touches = new Queue<KeyValuePair<Vector2, TouchStage>>();
    static int s_ReleaseFrame = -1;

    static void FeedTouch()
    {
        if (s_Touches.Count == 0 || UICamera.activeUICamera == null)
            return;
        KeyValuePair<Vector2, TouchStage> touch = s_Touches.Dequeue();
        UICamera.activeUICamera.ProcessTouch(TouchFinger, touch.Key, touch.Value, 1);
        if (touch.Value == TouchStage.Ended)
            s_ReleaseFrame = Time.frameCount;
    }

    static void QueueTap(Vector2 at)
    {
        UICamera.customInputHook = FeedTouch;
        s_Touches.Enqueue(new KeyValuePair<Vector2, TouchStage>(at, TouchStage.Began));
        s_Touches.Enqueue(new KeyValuePair<Vector2, TouchStage>(at, TouchStage.Ended));
    }

    // Whether the view's centre is drawn inside the clip of the carousel's
    // scroll area.
    static bool InView(Camera camera, CardLoop loop, Transform view)
    {
        UIWidgetPanel panel = null;
        for (Transform up = view; up != null && panel == null; up = up.parent)
            panel = up.GetComponent<UIWidgetPanel>();
        if (panel == null)
            return false;
        Vector4 clip = panel.GetClipRect();
        Vector3 a = camera.WorldToScreenPoint(panel.transform.TransformPoint(new Vector3(clip.x - clip.z / 2f, clip.y - clip.w / 2f, 0f)));
        Vector3 b = camera.WorldToScreenPoint(panel.transform.TransformPoint(new Vector3(clip.x + clip.z / 2f, clip.y + clip.w / 2f, 0f)));
        Vector3 c = camera.WorldToScreenPoint(view.position);
        return c.x >= Mathf.Min(a.x, b.x) && c.x <= Mathf.Max(a.x, b.x) && c.y >= Mathf.Min(a.y, b.y) && c.y <= Mathf.Max(a.y, b.y);
    }

    // The card of the carousel drawn in its view, not picked, nearest the
    // view's centre: the next card a player picks.
    static CardView NextShownCard(Camera camera, CardLoop loop)
    {
        CardView best = null;
        float bestDistance = float.MaxValue;
        Vector3 centre = loop.centreReference != null ? camera.WorldToScreenPoint(loop.centreReference.position) : Vector3.zero;
        foreach (CardLoopSlot slot in loop.slots)
        {
            CardView view = slot.view != null ? slot.view.GetComponent<CardView>() : null;
            if (view == null || view.picked || !InView(camera, loop, slot.view))
                continue;
            float distance = Mathf.Abs(camera.WorldToScreenPoint(slot.view.position).x - centre.x);
            if (distance < bestDistance)
            {
                best = view;
                bestDistance = distance;
            }
        }
        return best;
    }

    // Picks cards one after another by tapping where each is drawn; waits
    // after each tap for its choice and for the carousel to come to rest
    // (a tapped card springs to the centre).
    IEnumerator TapCards(CardEquipmentPicker picker, int mode, int count)
    {
        Camera camera = ScreenStack.Instance().uiCamera.GetComponent<Camera>();
        CardLoop loop = picker.cardList;
        for (int k = 0; k < count; ++k)
        {
            CardView view = NextShownCard(camera, loop);
            if (view == null)
            {
                string seen = "";
                foreach (CardLoopSlot slot in loop.slots)
                {
                    CardView v = slot.view != null ? slot.view.GetComponent<CardView>() : null;
                    seen += " " + (v == null ? "none" : v.cardId + ":" + v.picked + ":" + (v.nameLabel != null ? v.nameLabel.Text : "-") + ":" +
                                                             InView(camera, loop, slot.view));
                }
                Log("picker " + mode + " shows no card to pick:" + seen);
                yield break;
            }
            Vector3 at = camera.WorldToScreenPoint(view.transform.position);
            int chosen = mode == 0 ? (string.IsNullOrEmpty(picker.selection.mainCardId) ? 0 : 1) : picker.selection.materialCardIds.Count;
            Log("picker " + mode + " taps [" + (view.nameLabel != null ? view.nameLabel.Text : "") + "] " + view.cardId + " at " + P(at.x) + "," + P(Screen.height - at.y) + "=" +
                Hit(at.x, Screen.height - at.y));
            QueueTap(new Vector2(at.x, at.y));
            System.Diagnostics.Stopwatch wall = System.Diagnostics.Stopwatch.StartNew();
            SpringPosition spring = null;
            int chosenFrame = -1;
            while (wall.Elapsed.TotalSeconds < 20 &&
                   (s_Touches.Count > 0 || chosenFrame < 0 || loop.snapPending ||
                    ((spring = loop.scrollArea.GetComponent<SpringPosition>()) != null && spring.enabled)))
            {
                if (chosenFrame < 0 &&
                    (mode == 0 ? (string.IsNullOrEmpty(picker.selection.mainCardId) ? 0 : 1) : picker.selection.materialCardIds.Count) != chosen)
                    chosenFrame = Time.frameCount;
                Waiting();
                yield return null;
            }
            Log("picker " + mode + " tapped " + view.cardId + " chosen in the frame of its release " + (chosenFrame >= s_ReleaseFrame && chosenFrame - s_ReleaseFrame <= 1) +
                " centred " + (loop.focusedElement == view.gameObject));
        }
    }

    // Waits for the picker a tap opened, logs what it lists and where its
    // first views are on the screen, picks the given number of cards by
    // tapping where they are drawn, then waits for the tap that goes back.
    IEnumerator TappedPicker(int mode, int picks)
    {
        CardEquipmentPicker picker = null;
        yield return StartCoroutine(Until(() => (picker = Top<CardEquipmentPicker>()) != null && picker.mode == mode));
        yield return StartCoroutine(Until(() => picker.cardList != null && picker.cardList.count > 0 && picker.cardList.transform.childCount > 0));
        yield return null;
        string ids = "";
        foreach (CardPiece c in picker.ListedCards())
            ids += (ids.Length > 0 ? "," : "") + c.id;
        Camera camera = ScreenStack.Instance().uiCamera.GetComponent<Camera>();
        string at = "";
        for (int i = 0; i < picker.cardList.transform.childCount && i < 3; ++i)
        {
            Vector3 p = camera.WorldToScreenPoint(picker.cardList.transform.GetChild(i).position);
            at += " " + P(p.x) + "," + P(Screen.height - p.y) + "=" + Hit(p.x, Screen.height - p.y);
        }
        Log("picker " + mode + " lists " + ids + " at" + at + " back " + Hit(70f, 50f) + " frame " + Time.frameCount);
        yield return StartCoroutine(TapCards(picker, mode, picks));
        Log("picker " + mode + " picked before the back tap " + (Time.frameCount < (mode == 0 ? targetBackTapFrame : materialsBackTapFrame)));
        string last = "";
        System.Diagnostics.Stopwatch wall = System.Diagnostics.Stopwatch.StartNew();
        // A destroyed picker compares equal to none, so the test is by reference.
        while (ReferenceEquals(Top<CardEquipmentPicker>(), picker) && wall.Elapsed.TotalSeconds < 30)
        {
            string now = mode == 0 ? picker.selection.mainCardId ?? "" : string.Join(",", picker.selection.materialCardIds.ToArray());
            if (now != last)
                Log("picker " + mode + " chose " + now + " at frame " + Time.frameCount);
            last = now;
            yield return null;
        }
        Log("picker " + mode + " closed with " + (mode == 0 ? picker.selection.mainCardId : string.Join(",", picker.selection.materialCardIds.ToArray())) +
            " frame " + Time.frameCount);
    }

    IEnumerator Flow()
    {
        // A fresh session: the cards and items come from the peer.
        PlayerSession session = PlayerSession.Instance();
        session.cards = null;
        session.items = null;
        LineupStore.current = null;
        PlatformResult login = null;
        yield return StartCoroutine(LogInTestAccount(r => login = r));
        session.player = new PlayerData(JsonText.Parse(J("{'id': '1001', 'name': 'Ann', 'level': 44, 'gold': 1000, 'coins': 1000}")));
        Log("logged in " + (login != null));

        // Whatever popup the title left open is dismissed, as a player would.
        ScreenStack stack = ScreenStack.Instance();
        for (int i = 0; i < 10 && stack.popupQueue.Count > 0; ++i)
        {
            GameObject front = stack.popupQueue.Peek();
            PopupPanel panel = front != null ? front.GetComponentInChildren<PopupPanel>() : null;
            Log("dismiss " + (front != null ? front.name : "none"));
            if (panel != null)
                panel.OnBackKey(false);
            else
                stack.ClosePopup(front);
            yield return null;
        }
        yield return StartCoroutine(Kit(ProtocolNames.Strengthen.CardMenuPath));
        GameObject menuObject = kitObject;
        CardMenu menu = menuObject.GetComponent<CardMenu>();
        // The menu drives the screens' opening; it is not one of the stack's
        // screens here, so it is put away to leave the taps to them.
        menuObject.SetActive(false);
        session.StrengthenFlag = 0;
        menu.OnCardStrengthenClick();
        StrengthenScreen screen = null;
        yield return StartCoroutine(Until(() => (screen = Top<StrengthenScreen>()) != null));
        // The waiting blocker covers the screen until the group answer.
        bool covered = stack.IsTransitionRunning();
        yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded()));
        yield return StartCoroutine(Until(() => screen.itemMode == 0 && screen.coinsLabel != null && screen.coinsLabel.Text == "1000"));
        Log("strengthen screen open coins " + screen.coinsLabel.Text + " fee " + screen.feeLabel.Text);
        Log("strengthen screen waited: covered at open " + covered + " then uncovered " + !stack.IsTransitionRunning() + " flag " +
            session.StrengthenFlag);
        // The player's taps: the target button, the one card the three-star
        // filter lists, the picker's back button; the materials button, the
        // three one-star cards, back.
        screen.op.cardStarFilter = StarFilter.Three;
        Log("ready before the target tap " + (Time.frameCount < firstTapFrame) + " hit " + Hit(160f, 680f));
        Log("frame before the target tap " + Time.frameCount + " of " + firstTapFrame);
        yield return StartCoroutine(TappedPicker(0, 1));
        yield return StartCoroutine(Until(() => Top<StrengthenScreen>() == screen));
        yield return null;
        Log("target " + screen.op.mainCardId + " level " + screen.levelLabel.Text + " exp " + screen.expLabel.Text + " fill " +
            F(screen.expBar.GetFillRatio()) + " info " + screen.infoPanel.activeSelf + " frame " + Time.frameCount);
        CardView targetView = screen.targetCardView != null ? screen.targetCardView.GetComponentInChildren<CardView>() : null;
        Log("target view " + (screen.targetCardView != null ? screen.targetCardView.name : "none") + " of " +
            (targetView != null ? targetView.cardId : "none") + " under the slot " + (screen.targetSlot.childCount == 1));
        screen.op.cardStarFilter = StarFilter.One;
        yield return StartCoroutine(TappedPicker(1, 3));
        yield return StartCoroutine(Until(() => Top<StrengthenScreen>() == screen));
        yield return null;
        Log("materials " + screen.JoinCardMaterials() + " fee " + screen.feeLabel.Text + " precious " + (screen.FirstPreciousCard() ?? "none") +
            " frame " + Time.frameCount);
        string tiles = "";
        PickedTile[] shownTiles = screen.materialList != null ? screen.materialList.grid.GetComponentsInChildren<PickedTile>() : new PickedTile[0];
        foreach (PickedTile tile in shownTiles)
            tiles += (tiles.Length > 0 ? "," : "") + tile.itemId + "=" + tile.nameLabel.Text;
        Log("material tiles " + tiles);
        Log("rect bar " + ScreenRect(screen.expBar, 400, 24));
        Component go = screen.transform.Find("Go");
        Log("rect go " + ScreenRect(go, 240, 80) + " hit " + Hit(320f, 780f));
        Log("strengthen buttons " + TriggerAt(160f, 680f) + " " + TriggerAt(480f, 680f) + " " + TriggerAt(320f, 780f) + " " + TriggerAt(120f, 880f) + " " +
            TriggerAt(70f, 60f));
        Log(ProbeSteps.TitleLine("strengthen", screen.gameObject));
        Application.CaptureScreenshot("strengthen.png");
        yield return null;
        Log("ready before the strengthen tap " + (Time.frameCount < strengthenTapFrame) + " frame " + Time.frameCount);

        // The scripted tap on the strengthen button opens the confirmation;
        // the second tap confirms.
        LabelHolder confirm = null;
        while (Time.frameCount < confirmTapFrame - 20 && (confirm = FindOverlay<LabelHolder>() != null ? FindOverlay<LabelHolder>().GetComponent<LabelHolder>() : null) == null)
            yield return null;
        Log("confirmation " + (confirm != null ? confirm.label.GetTextKey() : "none") + " at frame " + Time.frameCount + " before the tap " +
            (Time.frameCount < confirmTapFrame));
        if (confirm != null)
            Log("rect yes " + ScreenRect(confirm.transform.Find("Yes"), 140, 56) + " hit " + Hit(230f, 540f));
        StrengthenResult result = null;
        while (Time.frameCount < confirmTapFrame + 2000 && (result = Top<StrengthenResult>()) == null)
        {
            Waiting();
            yield return null;
        }
        yield return StartCoroutine(Until(() => result != null && result.gainLabel.Text.Length > 0));
        yield return null;
        yield return null;
        if (result == null)
        {
            Log("no result screen");
            yield break;
        }
        Log("result " + result.gainLabel.Text + " | " + result.oldLevelLabel.Text + " -> " + result.newLevelLabel.Text + " | skill '" +
            result.skillLabel.Text + "' | " + result.experienceLabel.Text + " fill " + F(result.experienceBar.GetFillRatio()));
        CardData t1 = session.cards.GetCard("t1");
        Log("session t1 level " + t1.GetLevel() + " exp " + OwnedItems.GetExp(t1) + " coins " + PlayerSession.Profile.GetCoins() + " gold " +
            session.GetPlayer().GetCurrency() + " materials left " +
            screen.op.materialCardIds.Count);
        CardView copy = result.itemParent.GetComponentInChildren<CardView>();
        Log("result copy " + result.itemParent.childCount + " " + (copy != null ? copy.gameObject.name + " of " + copy.cardId : "none"));
        Log("rect result bar " + ScreenRect(result.experienceBar, 400, 24));
        Log(ProbeSteps.TitleLine("result", result.gameObject));
        Application.CaptureScreenshot("result.png");
        yield return null;
        yield return null;
        result.OnCloseClick();
        yield return StartCoroutine(Until(() => Top<StrengthenScreen>() == screen));
        session.StrengthenFlag = 0;
        yield return null;
        yield return null;
        PressAt(70f, 60f);
        Log("strengthen screen closed: flag " + session.StrengthenFlag);
        yield return null;

        // Selling two cards: their sale values come back as the peer's balance.
        session.StrengthenFlag = 0;
        menu.OnFirstLinkClick();
        SellScreen sell = null;
        yield return StartCoroutine(Until(() => (sell = Top<SellScreen>()) != null));
        // The waiting blocker covers the sell screen until the lineup answer.
        bool sellCovered = stack.IsTransitionRunning();
        bool readyAtOpen = sell.lineupsReady;
        yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded()));
        Log("sell screen waited: covered at open " + sellCovered + " ready " + readyAtOpen + " then " + sell.lineupsReady + " flag " +
            session.StrengthenFlag);
        // The screen's own buttons, found where a tap would land: the add
        // buttons, the sell button and back.
        yield return null;
        yield return null;
        Log("sell buttons " + TriggerAt(120f, 790f) + " " + TriggerAt(520f, 790f) + " " + TriggerAt(320f, 860f) + " " + TriggerAt(70f, 60f));
        PressAt(120f, 790f);
        yield return StartCoroutine(PickInPicker(1, new string[] { "s1", "s2" }));
        yield return StartCoroutine(Until(() => Top<SellScreen>() == sell));
        yield return null;
        Log("sell tiles " + sell.cardTileGrid.transform.childCount + " total " + sell.totalLabel.Text + " gold " + sell.goldLabel.Text);
        // The peer refuses the first sale: the screen keeps its choice and
        // the gold shown, and the one error notice says so in the game's
        // words; its OK, tapped where it is drawn, closes it.
        int refusedFrom = HttpRequester.Instance().requestCounter;
        PressAt(320f, 860f);
        TwoLabelPanel refusal = null;
        yield return StartCoroutine(Until(() => (refusal = ProbeSteps.Shown<TwoLabelPanel>()) != null && ProbeSteps.TransitionEnded() &&
                                                !sell.sellPending));
        yield return null;
        yield return null;
        int notices = 0;
        foreach (TwoLabelPanel shown in FindObjectsOfType(typeof(TwoLabelPanel)))
            notices += shown.gameObject.activeInHierarchy ? 1 : 0;
        Log("sell refused: requests " + (HttpRequester.Instance().requestCounter - refusedFrom) + " notices " + notices + " says " +
            (refusal != null ? ProbeSteps.ActiveTexts(refusal.gameObject).Replace("\n", " ") : "nothing") + " tiles " + sell.cardTileGrid.transform.childCount +
            " total " + sell.totalLabel.Text + " gold " + sell.goldLabel.Text + " chosen " + string.Join(",", sell.selection.materialCardIds.ToArray()) +
            " s1 owned " + (session.cards.GetCard("s1") != null));
        Application.CaptureScreenshot("sell_refused.png");
        yield return null;
        yield return null;
        Transform ok = null;
        if (refusal != null)
            foreach (UITriggerMessage button in refusal.GetComponentsInChildren<UITriggerMessage>())
                if (button.gameObject.activeInHierarchy && button.messageName == "OnConfirm")
                    ok = button.transform;
        Camera uiCamera = ProbeSteps.UiCamera();
        if (ok != null && uiCamera != null)
        {
            Vector3 at = uiCamera.WorldToScreenPoint(ok.position);
            PressAt(at.x, Screen.height - at.y);
        }
        else
            Log("sell refused: no OK to tap");
        yield return StartCoroutine(Until(() => ProbeSteps.Shown<TwoLabelPanel>() == null && ProbeSteps.TransitionEnded()));
        Log("sell refusal closed: notices " + (ProbeSteps.Shown<TwoLabelPanel>() != null ? 1 : 0) + " top " + ProbeSteps.TopScreen());
        int before = session.GetPlayer().GetCurrency();
        // A second tap before the answer sends nothing (the peer records one
        // sale).
        PressAt(320f, 860f);
        PressAt(320f, 860f);
        yield return StartCoroutine(Until(() => session.GetPlayer().GetCurrency() != before));
        yield return null;
        Log("sold: gold " + session.GetPlayer().GetCurrency() + " label " + sell.goldLabel.Text + " total " + sell.totalLabel.Text +
            " chosen " + sell.selection.materialCardIds.Count + " s1 owned " + (session.cards.GetCard("s1") != null));
        session.StrengthenFlag = 0;
        PressAt(70f, 60f);
        Log("sell screen closed: flag " + session.StrengthenFlag);
        yield return null;
        // The card menu's advance link opens the advance picker with no
        // opener to call Show: it shows itself, and lists the peer's cards
        // ready to advance (e1; t1 is at level 8).
        yield return StartCoroutine(Until(() => Top<SellScreen>() == null && ProbeSteps.TransitionEnded()));
        menu.OnSecondLinkClick();
        AdvancePicker advance = null;
        yield return StartCoroutine(Until(() => (advance = Top<AdvancePicker>()) != null && advance.cardList != null && advance.cardList.count > 0 &&
                                                ProbeSteps.TransitionEnded()));
        string ready = "";
        if (advance != null)
            foreach (CardPiece c in advance.ListedCards())
                ready += (ready.Length > 0 ? "," : "") + c.id;
        Log("advance from the menu: shown " + (advance != null && advance.transform.localPosition.z == 0f && !stack.IsTransitionRunning()) + " mode " +
            (advance != null ? advance.mode : -1) + " listed " + ready);
        if (advance != null)
            advance.OnConfirmClick();
        yield return StartCoroutine(Until(() => Top<AdvancePicker>() == null && ProbeSteps.TransitionEnded()));
        KorvaEngine.Object.Destroy(menuObject);
    }
}
