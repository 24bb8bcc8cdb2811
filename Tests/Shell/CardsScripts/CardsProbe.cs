using System;
using System.Collections;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using static ProbeSteps;
using C = ProtocolNames.Cards;
using R = ProtocolNames.Records;
using T = ProtocolNames.CardTemplate;
using G = ProtocolNames.RuneTemplate;

// Counts the selection-changed broadcasts that reach the UI root.
public class SelectionCounter : MonoBehaviour
{
    public static int count;

    public void OnSelectionChanged() { ++count; }
}

// A start-scene script of the content kit that runs the card screens'
// components in the player: effects and number effects, the object list and
// camera fit; then, on the kit's own prefabs (the item detail popup with its
// card and gear panels, the reward list, the collection screen with its
// lineup panels, card and gear views and card strip, the lineup screen's
// slot grid and player bar, the event battle's reward icon), the views on
// the session's owned cards and the probe's templates, the pick guard, the
// lineup records and the card loop over 200 elements.
public class CardsProbe : MonoBehaviour
{
    public static void Say(string text) { Console.WriteLine("CardsProbe: " + text); }

    static GameObject Child(GameObject parent, string name)
    {
        GameObject child = new GameObject(name);
        child.transform.parent = parent.transform;
        return child;
    }

    static Response MarkAnswer(bool success)
    {
        Response r = new Response();
        r.SetRoot(JsonText.Parse("{\"" + ProtocolNames.Members.Code + "\": " + (success ? 1 : 0) + ", \"" + ProtocolNames.Members.Data + "\": {}}"));
        return r;
    }

    static string Shown(Component c) { return c == null ? "none" : c.gameObject.activeSelf ? "on" : "off"; }

    static string Image(UIImageWidget image) { return image.gameObject.activeSelf ? image.GetImageName() : "-"; }

    // The kit's screens whose parts the cases drive, each made from its
    // prefab under the UI root (without the stack's opening).
    CollectionScreen collection;
    LineupScreen lineupScreen;

    IEnumerator Start()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        yield return StartCoroutine(Effects());
        collection = CardScreensProbe.KitScreen<CollectionScreen>(C.CollectionScreenPath, "CardsCollectionProbe");
        lineupScreen = CardScreensProbe.KitScreen<LineupScreen>(C.LineupScreenPath, "CardsLineupProbe");
        // Their parts start (the grids and panels lock their slots) before
        // the cases fill them.
        yield return null;
        yield return StartCoroutine(Lists());
        FillTables();
        yield return StartCoroutine(CardViews());
        yield return StartCoroutine(GearViews());
        yield return StartCoroutine(Picks());
        yield return StartCoroutine(Panels());
        yield return null;
        yield return StartCoroutine(Popup());
        yield return null;
        yield return StartCoroutine(Rewards());
        yield return StartCoroutine(Slots());
        Lineups();
        Grids();
        yield return StartCoroutine(Loop());
        Say("done");
        Application.Quit();
    }

    // A copy of a kit prefab's view (a card view of the collection's strip,
    // its gear view) under the UI root, started.
    static IEnumerator KitView(GameObject prefab, string name, Action<GameObject> made)
    {
        GameObject view = prefab != null ? (GameObject)Instantiate(prefab) : null;
        if (view == null)
        {
            Say("the kit has no view for " + name);
            yield break;
        }
        view.name = name;
        view.transform.parent = ScreenStack.Instance().uiRoot.transform;
        view.transform.localPosition = new Vector3(0f, 0f, 4000f);
        view.transform.localScale = Vector3.one;
        yield return null;
        made(view);
    }

    // The collection strip's card view and gear view prefabs.
    GameObject CardViewPrefab() { return collection.strip.cardViewPrefab; }

    GameObject GearViewPrefab() { return collection.strip.gearViewPrefab; }

    // --- effects -----------------------------------------------------------

    static Effect Disabled(Effect effect)
    {
        // Driven by hand with fixed steps; the engine's own start and frame
        // stay out of it.
        effect.enabled = false;
        effect.OnStart();
        return effect;
    }

    IEnumerator Effects()
    {
        GameObject plain = new GameObject("plain_effect");
        GameObject flagged = new GameObject("flagged_effect");
        Effect flag = flagged.AddComponent<Effect>();
        flag.replaceFlag = true;
        flag.replacementPrefab = plain;
        GameObject self = new GameObject("self_effect");
        Effect selfFlag = self.AddComponent<Effect>();
        selfFlag.replaceFlag = true;
        selfFlag.replacementPrefab = self;

        Effect a = Effect.Spawn(plain);
        Say("spawn plain " + a.gameObject.name + " added " + (a != null) + " duration " + a.duration + " speed " + a.speedFactor);
        Effect b = Effect.Spawn(flagged);
        Say("spawn flagged " + b.gameObject.name + " flag " + b.replaceFlag);
        Say("spawn self-replacing " + (Effect.Spawn(self) == null ? "none" : "some"));

        int finished = 0, timed = 0;
        Effect e = Disabled(Effect.Spawn(plain));
        e.AddFinishHandler(() => ++finished);
        e.AddFinishHandler(() => finished += 10);
        e.AddTimerHandler(() => ++timed);
        float[] steps = { 0.1f, 0.1f, 0.04f, 0.02f };
        foreach (float dt in steps)
        {
            e.Step(dt);
            yield return null;
            yield return null;
            Say("after " + dt + " life " + e.lifeTimer.ToString("0.00") + " finished " + finished + " timed " + timed);
        }
        for (int i = 0; i < 20; ++i)
            e.Step(0.1f);
        yield return null;
        yield return null;
        Say("later finished " + finished + " alive " + e.alive + " object " + (e != null));

        int delayed = 0;
        Effect d = Disabled(Effect.Spawn(plain));
        d.handlerDelay = 0.15f;
        d.AddTimerHandler(() => ++delayed);
        d.Step(0.1f);
        Say("timed after 0.1 " + delayed);
        d.Step(0.1f);
        Say("timed after 0.2 " + delayed);
        d.Step(0.1f);
        Say("timed after 0.3 " + delayed);

        int stopped = 0;
        Effect s = Disabled(Effect.Spawn(plain));
        s.AddFinishHandler(() => ++stopped);
        s.Step(0.05f);
        s.Stop();
        s.Step(0.05f);
        s.Step(0.05f);
        yield return null;
        yield return null;
        Say("stopped finished " + stopped + " alive " + s.alive + " object " + (s != null));

        bool called = false;
        Effect loaded = null;
        Effect.LoadByName("no_such_effect", x => { called = true; loaded = x; });
        for (int i = 0; i < 30 && !called; ++i)
            yield return null;
        Say("missing prefab called " + called + " effect " + (loaded == null ? "none" : "some"));

        // The kit's damage number, held before it starts.
        GameObject damage = Resources.Load(Effect.EffectFolder + ProtocolNames.Battle.DamageEffect) as GameObject;
        GameObject numberObject = damage != null ? (GameObject)Instantiate(damage) : null;
        NumberEffect number = numberObject != null ? numberObject.GetComponent<NumberEffect>() : null;
        if (number == null)
        {
            Say("the kit has no number effect");
            yield break;
        }
        number.enabled = false;
        foreach (int v in new[] { 0, -3, 1, 12 })
        {
            number.SetNumber(v);
            Say("number " + v + " shows " + number.numberLabel.Text);
        }
        Destroy(numberObject);
    }

    // --- small behaviours --------------------------------------------------

    // The star pips of the kit's card view, then the camera fit of a
    // backdrop of the probe's own (no prefab of the kit fits one).
    IEnumerator Lists()
    {
        CardView view = null;
        yield return StartCoroutine(KitView(CardViewPrefab(), "CardsStarsProbe", o => view = o.GetComponent<CardView>()));
        if (view == null || view.starPips == null)
        {
            Say("the kit's card view has no star pips");
            yield break;
        }
        ObjectList list = view.starPips;
        foreach (int n in new[] { 0, 3, 5, 99, -1 })
        {
            list.ShowFirst(n);
            string shown = "";
            foreach (GameObject o in list.objects)
                shown += o.activeSelf ? "1" : "0";
            Say("show first " + n + " " + shown);
        }
        Destroy(view.gameObject);
        Camera camera = Camera.main;
        if (camera == null)
            camera = (Camera)EngineObjectOf(typeof(Camera));
        GameObject background = new GameObject("Background");
        CameraFitScaler scaler = background.AddComponent<CameraFitScaler>();
        scaler.fitCamera = camera;
        scaler.Apply();
        Vector3 s = background.transform.localScale;
        Say("fit " + camera.pixelWidth + "x" + camera.pixelHeight + " scale " + s.x + " " + s.y + " " + s.z);
    }

    static KorvaEngine.Object EngineObjectOf(Type type) { return KorvaEngine.Object.FindObjectOfType(type); }

    // --- card and gear views -----------------------------------------------

    static string Row(string key, string name, int grade, string type, int cost, string limit, string statsA)
    {
        return "{\"" + T.M10 + "\": \"101_102\", \"" + T.M11 + "\": \"201\", \"" + T.M14 + "\": \"301_999\", \"" + T.M03 + "\": \"slot " + key +
               "\", \"" + T.ArrayC + "\": [0, 10, 30, 60, 100, 150, 210, 280, 360, 450, 550, 660, 780, 910, 1050, 1200], \"" + T.Key + "\": \"" + key + "\", \"" + T.Name + "\": \"" + name + "\", \"" + T.Grade + "\": " + grade +
               ", \"" + T.TypeCode + "\": \"" + type + "\", \"" + T.M16 + "\": " + cost +
               (limit != null ? ", \"" + T.M12 + "\": \"" + limit + "\"" : "") + ", \"" + T.ArrayA + "\": " + statsA +
               ", \"" + T.ArrayB + "\": [5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20]}";
    }

    static string Owned(string id, string template, int level, int evolution)
    {
        return "{\"" + R.CardId + "\": \"" + id + "\", \"" + R.TemplateId + "\": \"" + template + "\", \"" + R.Level + "\": " + level +
               (evolution >= 0 ? ", \"" + ProtocolNames.Cards.OwnedEvolution + "\": " + evolution : "") + "}";
    }

    public static void FillTables()
    {
        string statsA = "[100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115]";
        DataTable.Instance().Fill(JsonText.Parse("[" +
            Row("11", "Twelve chars", 3, "1", 9, "2", statsA) + ", " + Row("12", "Thirteen char", 5, "8", 4, "0", statsA) + ", " +
            Row("13", "Short", 1, "zz", 12, null, "[1, 2]") + ", " + Row("14", "Abcdefghie\u0301\ud83d\ude00kl", 2, "3", 1, "2", statsA) + ", " +
            Row("15", "Fifth", 4, "5", 3, "0", statsA) + "]"));
        SharedInstance<SkillTable>.Instance().Fill(JsonText.Parse("[" + Skill("101", "Strike", 7) + ", " + Skill("102", "Guard", 0) + ", " +
            Skill("201", "Second", -2) + ", " + Skill("301", "Third", 12) + ", " + Skill("77", "Extra", 3) + ", " + Skill("401", "Gear skill", 5) + "]"));
        ItemTemplateTable.Instance().Fill(JsonText.Parse("[{\"" + G.Key + "\": \"31\", \"" + G.Name + "\": \"Flask\", \"" +
            G.Grade + "\": 4, \"" + G.TypeCode + "\": \"2\", \"" + G.Description + "\": \"bright\", \"" + G.M10 + "\": 6, \"" + G.M09 +
            "\": \"401\", \"" + G.Values + "\": [0, 20, 50, 90, 140]}, {\"" + G.Key + "\": \"32\", \"" + G.Name + "\": \"Ring\", \"" + G.Grade +
            "\": 2, \"" + G.TypeCode + "\": \"1\"}]"));
        List<string> owned = new List<string>();
        owned.Add(Owned("c9", "11", 9, 1));
        owned.Add(Owned("c10", "11", 10, 0));
        owned.Add(Owned("c15", "12", 15, -1));
        owned.Add(Owned("c2", "13", 2, 5));
        owned.Add(Owned("cs", "14", 1, 0));
        owned.Add(Owned("cx", "99", 1, 3));
        for (int i = 0; i < 200; ++i)
            owned.Add(Owned("loop" + i, i % 2 == 0 ? "11" : "12", i % 7, 0));
        PlayerSession session = PlayerSession.Instance();
        session.cards = new CardStore();
        session.cards.Load(JsonText.Parse("{\"" + ProtocolNames.Collections.StoreCards + "\": [" + string.Join(", ", owned.ToArray()) + "]}"));
        session.items = new ItemStore();
        session.items.Load(JsonText.Parse("{\"" + ProtocolNames.Collections.StoreItems + "\": [{\"" + R.ItemId + "\": \"g1\", \"" +
            R.TemplateId + "\": \"31\", \"" + R.Level + "\": 3}, {\"" + R.ItemId + "\": \"g2\", \"" + R.TemplateId + "\": \"31\", \"" + R.Level +
            "\": 1}, {\"" + R.ItemId + "\": \"g3\", \"" + R.TemplateId + "\": \"32\", \"" + R.Level + "\": 0}]}"));
        Say("owned cards " + session.cards.GetCardCount() + " gear " + session.items.GetItemCount());
    }

    static string Skill(string key, string name, int icon)
    {
        return "{\"" + ProtocolNames.SkillTemplate.Key + "\": \"" + key + "\", \"" + ProtocolNames.SkillTemplate.M02 + "\": \"" + name + "\", \"" +
               ProtocolNames.SkillTemplate.M04 + "\": " + icon + ", \"" + ProtocolNames.SkillTemplate.M11 + "\": \"about " + name + "\"}";
    }

    // --- detail panels and popup -------------------------------------------

    static string Rows(GameObject list)
    {
        string rows = "";
        for (int i = 0; i < list.transform.childCount; ++i)
        {
            Transform row = list.transform.GetChild(i);
            SkillRow compact = row.GetComponent<SkillRow>();
            SkillDetailRow detail = row.GetComponent<SkillDetailRow>();
            if (compact != null)
                rows += compact.nameLabel.Text + "/" + compact.iconImage.GetImageName() + "@" + row.localPosition.y + " ";
            else if (detail != null)
                rows += detail.nameLabel.Text + (detail.unlockMarkA.gameObject.activeSelf ? "[5]" : "") +
                        (detail.unlockMarkB.gameObject.activeSelf ? "[10]" : "") + " ";
        }
        return rows.Trim();
    }

    // The panel's texture by the panel's own texture fields: the type
    // artworks art1 to art7 and the evolution marks top, mid and low.
    static string TextureName(CardInfoPanel p, Texture t)
    {
        if (t == null)
            return "none";
        Texture[] art = { p.typeTexture1, p.typeTexture2, p.typeTexture3, p.typeTexture4, p.typeTexture5, p.typeTexture6, p.typeTexture7 };
        for (int i = 0; i < art.Length; ++i)
            if (t == art[i])
                return "art" + (i + 1);
        return t == p.evolutionTextureTop ? "top" : t == p.evolutionTextureMid ? "mid" : t == p.evolutionTextureLow ? "low" : "other";
    }

    static string PanelState(CardInfoPanel p)
    {
        return "name " + p.nameLabel.Text + " | level " + Image(p.levelDigit) + " " + Image(p.levelTens) + Image(p.levelUnits) + " | cost " +
               Image(p.costDigit) + " " + Image(p.costTens) + Image(p.costUnits) + " | stats " + p.statALabel.Text + " " + p.statBLabel.Text +
               " | art " + TextureName(p, p.typeTexture.GetTexture()) + " | max " + Shown(p.maxLevelMark1) + " | evolution " + Shown(p.evolutionLabel) +
               " " + p.evolutionLabel.Text + " mark " + Shown(p.evolutionMark) + " " + TextureName(p, p.evolutionMark.GetTexture()) + " | extra " +
               Shown(p.extraCountLabel) + " " + p.extraCountLabel.Text + " | limit " + Shown(p.copyLimitObject) + " " + p.copyLimitLabel.Text +
               " | type " + p.typeNameLabel.GetTextKey() + " | exp " + p.expLabel.Text + " fill " + p.expFill.GetFillRatio().ToString("0.00") +
               " | skills " + Rows(p.skillList) + " | details " + Rows(p.detailList);
    }

    // The kit's item detail popup, made from its prefab and started.
    static IEnumerator KitPopup(string name, Action<ItemInfoPopup> made)
    {
        ItemInfoPopup popup = CardScreensProbe.KitScreen<ItemInfoPopup>(C.ItemPopupPath, name);
        if (popup == null)
            yield break;
        yield return null;
        made(popup);
    }

    IEnumerator Panels()
    {
        ItemInfoPopup holder = null;
        yield return StartCoroutine(KitPopup("CardsPanelsProbe", p => holder = p));
        if (holder == null)
            yield break;
        // The popup's card panel and gear panel, shown by the cases without
        // the popup's own steps.
        CardInfoPanel panel = holder.cardPanel;
        object[][] cases = { new object[] { "11", 4, 125 }, new object[] { "11", 5, 180 }, new object[] { "11", 9, 500 }, new object[] { "11", 10, 550 },
                             new object[] { "15", 15, 0 } };
        foreach (object[] c in cases)
        {
            panel.ShowCardFull((string)c[0], (int)c[1], (int)c[2], 0, 0, 0);
            Say("panel " + c[0] + " at " + c[1] + ": " + PanelState(panel));
        }
        panel.ShowCard("11", 15, 0);
        Say("panel plain 11 at 15: max " + Shown(panel.maxLevelMark1));
        panel.ShowCardFull("11", 15, 0, 0, 0, 0);
        Say("panel full 11 at 15: max " + Shown(panel.maxLevelMark1));
        for (int evolution = 0; evolution <= 6; ++evolution)
        {
            panel.ShowCardFull("11", 9, 450, evolution, 0, evolution);
            Say("panel evolution " + evolution + ": " + PanelState(panel));
        }
        panel.ShowCardFull("11", 2, 10, 0, 77, 0);
        Say("panel extra skill: " + PanelState(panel));
        panel.ShowCardFull("13", 4, 0, 0, 0, 0);
        Say("panel beyond the tables: " + PanelState(panel));
        panel.ShowCardFull("nosuch", 4, 0, 0, 0, 0);
        Say("panel unknown: name " + panel.nameLabel.Text);

        GearInfoPanel gear = holder.gearPanel;
        int[] gearExp = { 0, 0, 70, 110, 140, 0, 0, 0 };
        foreach (int level in new[] { 2, 3, 4, 7 })
        {
            gear.Show("31", level, gearExp[level]);
            Say("gear panel at " + level + ": " + gear.nameLabel.Text + " " + gear.typeImage.GetImageName() + " " + gear.levelDigit.GetImageName() +
                " " + gear.typeNameLabel.GetTextKey() + " exp " + gear.expLabel.Text + " fill " + gear.expFill.GetFillRatio().ToString("0.00") +
                " skill " + gear.skillNameLabel.Text + " rows " + gear.skillRowCount);
        }
        gear.Show("nosuch", 1, 0);
        Say("gear panel unknown: " + gear.nameLabel.Text);
        CardScreensProbe.Retire(holder);
    }

    static string ButtonImage(Component button)
    {
        Component[] images = button != null ? button.GetComponentsInChildren(typeof(UIImageWidget), true) : new Component[0];
        return images.Length > 0 ? ((UIImageWidget)images[0]).GetImageName() : "none";
    }

    IEnumerator Popup()
    {
        ItemInfoPopup popup = null;
        yield return StartCoroutine(KitPopup("CardsPopupProbe", p => popup = p));
        if (popup == null)
            yield break;
        List<string> actions = new List<string>();
        List<int> results = new List<int>();
        popup.SetResultCallback(r => results.Add(r));
        popup.SetButtons("use", null, (id, code) => actions.Add((id ?? "null") + ":" + code));
        Say("popup buttons A " + Shown(popup.buttonA) + " " + ButtonImage(popup.buttonA) + " B " + Shown(popup.buttonB));
        popup.ShowItemText("11_12", true);
        Say("popup pair shows " + popup.cardPanel.nameLabel.Text + " single " + popup.single + " second " + popup.secondId + " badge " + Shown(popup.badge) + " " +
            ButtonImage(popup.badge));
        popup.OnFlipHalf();
        Say("popup flipped shows " + popup.cardPanel.nameLabel.Text + " single " + popup.single);
        popup.OnFlip();
        Say("popup closed: actions " + string.Join(",", actions.ToArray()) + " results " + string.Join(",", results.ConvertAll(r => r.ToString()).ToArray()));
        popup.ShowItemText("_12");
        Say("popup underscore first shows " + popup.cardPanel.nameLabel.Text + " single " + popup.single);
        // The kit's turning tween: the flip turns the first item away and the
        // second shows at the half turn; the next press closes.
        actions.Clear();
        results.Clear();
        popup.ShowItemText("12_11");
        popup.OnFlip();
        string before = popup.cardPanel.nameLabel.Text;
        yield return StartCoroutine(Until(() => popup.single, 5));
        Say("popup tweened flip shows " + before + " then " + popup.cardPanel.nameLabel.Text + " single " + popup.single + " results " + results.Count);
        popup.OnFlip();
        Say("popup tweened flip again: actions " + string.Join(",", actions.ToArray()) + " results " +
            string.Join(",", results.ConvertAll(r => r.ToString()).ToArray()));
        // A popup without a turning tween turns to the second item at once,
        // and the next press closes.
        UITweener tween = popup.flipTween;
        popup.flipTween = null;
        actions.Clear();
        results.Clear();
        popup.ShowItemText("12_11");
        popup.OnFlip();
        Say("popup untweened flip shows " + popup.cardPanel.nameLabel.Text + " single " + popup.single + " results " + results.Count);
        popup.OnFlip();
        Say("popup untweened flip again: actions " + string.Join(",", actions.ToArray()) + " results " +
            string.Join(",", results.ConvertAll(r => r.ToString()).ToArray()));
        popup.flipTween = tween;
        actions.Clear();
        results.Clear();
        popup.ShowOwnedCard("c9");
        Say("popup owned c9: card " + Shown(popup.cardPanel) + " gear " + Shown(popup.gearPanel) + " " + popup.cardPanel.nameLabel.Text + " id " + popup.itemId);
        popup.OnButtonC();
        popup.OnButtonA();
        popup.OnButtonB();
        popup.Close(false);
        Say("popup buttons: actions " + string.Join(",", actions.ToArray()) + " results " + string.Join(",", results.ConvertAll(r => r.ToString()).ToArray()));
        popup.ShowOwnedCard("nobody");
        Say("popup owned nobody: card " + Shown(popup.cardPanel) + " gear " + Shown(popup.gearPanel));

        // Before any collection was loaded (the lineup screen's slots), the
        // popup finds the owned card and gear item among the lineups' items.
        PlayerSession lineupOnly = PlayerSession.Instance();
        CardStore keptCards = lineupOnly.cards;
        ItemStore keptItems = lineupOnly.items;
        LineupStore keptLineups = lineupOnly.lineups;
        lineupOnly.cards = null;
        lineupOnly.items = null;
        lineupOnly.lineups = LineupStore.Read(JsonText.Parse(LineupAnswer(LineupEntry("L1", "[\"a2\"]", "[\"q1\"]", 1))), 6, 4);
        popup.ShowOwnedCard("a2");
        Say("popup lineup card a2: card " + Shown(popup.cardPanel) + " gear " + Shown(popup.gearPanel) + " " + popup.cardPanel.nameLabel.Text +
            " id " + popup.itemId);
        popup.ShowOwnedGear("q1");
        Say("popup lineup gear q1: card " + Shown(popup.cardPanel) + " gear " + Shown(popup.gearPanel) + " id " + popup.itemId);
        lineupOnly.cards = keptCards;
        lineupOnly.items = keptItems;
        lineupOnly.lineups = keptLineups;

        // The mark answers on the shown owned card: a refused answer changes
        // nothing; a successful one hides both mark buttons, marks the card
        // (which the evolve screen then keeps out of its materials) and tells
        // the caller; the unmark answer takes the mark away again; a popup
        // showing a template, not an owned card, marks nothing.
        PlayerSession session = PlayerSession.Instance();
        session.markedCards.Clear();
        actions.Clear();
        popup.ShowOwnedCard("c9");
        popup.extraObjectA.gameObject.SetActive(true);
        popup.extraObjectB.gameObject.SetActive(true);
        popup.OnMarkAnswer(MarkAnswer(false));
        Say("popup mark refused: marked " + session.IsCardMarked("c9") + " buttons " + Shown(popup.extraObjectA) + " " + Shown(popup.extraObjectB) +
            " actions [" + string.Join(",", actions.ToArray()) + "]");
        popup.OnMarkAnswer(MarkAnswer(true));
        Say("popup marked: marked " + session.IsCardMarked("c9") + " evolve " + EvolveScreen.IsMarked("c9") + " other " + session.IsCardMarked("C9") +
            " buttons " + Shown(popup.extraObjectA) + " " + Shown(popup.extraObjectB) + " actions [" + string.Join(",", actions.ToArray()) + "]");
        popup.extraObjectA.gameObject.SetActive(true);
        popup.OnUnmarkAnswer(MarkAnswer(true));
        Say("popup unmarked: marked " + session.IsCardMarked("c9") + " evolve " + EvolveScreen.IsMarked("c9") + " buttons " + Shown(popup.extraObjectA) +
            " actions [" + string.Join(",", actions.ToArray()) + "]");
        popup.ShowCard("11", 1, 0, false);
        popup.extraObjectA.gameObject.SetActive(true);
        popup.OnMarkAnswer(MarkAnswer(true));
        Say("popup mark on a template: marked " + session.IsCardMarked("11") + " buttons " + Shown(popup.extraObjectA) + " actions [" +
            string.Join(",", actions.ToArray()) + "]");
        CardScreensProbe.Retire(popup);
        // The opener opens the kit's popup through the screen stack, showing
        // the template.
        ScreenOpener.Open("11", null, null, null, false);
        ItemInfoPopup opened = null;
        yield return StartCoroutine(Until(() => (opened = Shown<ItemInfoPopup>()) != null, 10));
        Say("popup opened from " + C.ItemPopupPath + ": " + (opened != null ? opened.cardPanel.nameLabel.Text + " card " + Shown(opened.cardPanel) +
            " gear " + Shown(opened.gearPanel) : "none"));
        if (opened != null)
            ScreenStack.Instance().ClosePopup(opened.gameObject);
        yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded(), 10));
    }

    // --- rewards -----------------------------------------------------------

    static string EntryState(Transform row)
    {
        RewardEntry e = row.GetComponent<RewardEntry>();
        return row.name + "[" + e.frameImage.GetImageName() + " " + (e.symbolImage.gameObject.activeSelf ? e.symbolImage.GetImageName() : "-") +
               " icon " + Shown(e.icon) + " badge " + e.badgeImage.GetImageName() + " name '" + e.nameLabel.Text + "' count '" + e.countLabel.Text + "']";
    }

    IEnumerator Rewards()
    {
        RewardListPopup popup = CardScreensProbe.KitScreen<RewardListPopup>(ProtocolNames.Battle.RewardListScreen, "CardsRewardListProbe");
        if (popup == null)
            yield break;
        yield return null;
        string k = C.RewardKindMember, v = C.RewardValueMember, n = C.RewardNumberMember, u = C.RewardUpperMember;
        JsonData top = JsonText.Parse("[{\"" + k + "\": \"4\", \"" + v + "\": \"11\", \"" + n + "\": \"1st\"}, {\"" + k + "\": \"3\", \"" + v +
                                      "\": \"500\", \"" + n + "\": \"2nd\"}, {\"" + k + "\": \"4\", \"" + v + "\": \"../x\", \"" + n + "\": \"3rd\"}]");
        JsonData single = JsonText.Parse("{\"" + k + "\": \"3\", \"" + v + "\": \"9\"}");
        JsonData ranges = JsonText.Parse("[{\"" + k + "\": \"1\", \"" + v + "\": \"300\", \"" + u + "\": \"10\"}, {\"" + k + "\": \"1\", \"" + v +
                                         "\": \"200\", \"" + u + "\": \"50\"}, {\"" + k + "\": \"3\", \"" + v + "\": \"7\"}, {\"" + k + "\": \"1\", \"" + v +
                                         "\": \"150\", \"" + u + "\": \"20\"}, {\"" + k + "\": \"1\", \"" + v + "\": \"100\", \"" + u + "\": \"0\"}]");
        popup.Open(42, top, single, ranges);
        string rows = "";
        for (int i = 0; i < popup.container.transform.childCount; ++i)
            rows += EntryState(popup.container.transform.GetChild(i)) + "\n";
        Say("rewards standing " + popup.standingLabel.Text + " rows " + popup.entryCounter + "\n" + rows.TrimEnd());
        CardScreensProbe.Retire(popup);

        // The event battle screen's main reward icon.
        EventBattleScreen screen = CardScreensProbe.KitScreen<EventBattleScreen>(ProtocolNames.Battle.EventBattleScreenPath, "CardsEventBattleProbe");
        Component[] icons = screen != null ? screen.GetComponentsInChildren(typeof(RewardIcon), true) : new Component[0];
        RewardIcon icon = icons.Length > 0 ? (RewardIcon)icons[0] : null;
        if (icon == null)
        {
            Say("reward icon none");
            yield break;
        }
        icon.Set("12", 7);
        icon.Set("nosuch", 3);
        Say("reward icon " + icon.cardId + " " + icon.number + " " + icon.nameLabel.Text);
        CardScreensProbe.Retire(screen);
    }

    // --- lineup edit slots --------------------------------------------------

    static string CardSlots(LineupCardSlots panel)
    {
        string text = "";
        foreach (LineupCardSlot slot in panel.slots)
            text += (slot.IsLocked() ? "L" : "") + (slot.IsFilled() ? slot.GetCardId() + "$" + slot.GetCost() : "_") + " ";
        Color c = panel.totalLabel.GetColor();
        return text + "| total " + panel.totalLabel.Text + (c.g == 0f ? " red" : " white") + " limit " + panel.limitLabel.Text;
    }

    static string Ids(string[] ids)
    {
        return ids == null ? "none" : string.Join(",", System.Array.ConvertAll(ids, i => i ?? "null"));
    }

    // The collection screen's card and gear panels (six card slots, four
    // gear slots).
    IEnumerator Slots()
    {
        PlayerSession.Instance().player = new PlayerData(JsonText.Parse("{\"" + C.PlayerCostLimit + "\": 20}"));
        LineupCardSlots panel = collection.cardPanel;
        panel.Reset();
        panel.SetUnlocked(3, 0);
        Say("slots open: " + CardSlots(panel) + " ids " + Ids(panel.Ids()));
        Say("slots add c10 " + panel.Add("c10") + ": " + CardSlots(panel) + " ids " + Ids(panel.Ids()));
        Say("slots add c9 " + panel.Add("c9") + " c15 " + panel.Add("c15") + " cs " + panel.Add("cs") + ": " + CardSlots(panel));
        Say("slots count of 11 " + panel.CountTemplate("11") + " of 12 " + panel.CountTemplate("12") + " contains c9 " + panel.Contains("c9"));
        Say("slots remove c10 " + panel.Remove("c10") + " again " + panel.Remove("c10") + ": " + CardSlots(panel));
        Say("slots add cs " + panel.Add("cs") + ": " + CardSlots(panel));
        Say("slots remove c10 after reuse " + panel.Remove("c10") + ": " + CardSlots(panel));
        panel.slots[1].SetLocked(true, true);
        Say("slot locked: open " + panel.slots[1].openObject.activeSelf + " card " + panel.slots[1].cardObject.activeSelf + " lock " +
            panel.slots[1].lockObject.activeSelf);

        // The guard counts the placed copies through the panel.
        panel.SetUnlocked(3, 0);
        CardView view = null;
        yield return StartCoroutine(KitView(CardViewPrefab(), "CardsSlotPickProbe", o => view = o.GetComponent<CardView>()));
        if (view == null)
            yield break;
        view.toggleCallback = (id, picked) => picked ? panel.Add(id) : panel.Remove(id);
        int notified = 0;
        CardPickGuard.Instance().SetNotify(() => ++notified);
        foreach (string id in new[] { "c9", "c10", "loop0" })
        {
            view.Setup(id, 1, false);
            view.OnClick();
            Say("slots pick " + id + ": allowed " + CardPickGuard.Instance().allowed + " picked " + view.picked + " " + CardSlots(panel));
        }
        CardPickGuard.Instance().SetCountProvider(null);
        CardPickGuard.Instance().allowed = true;
        Destroy(view.gameObject);

        LineupGearSlots gear = collection.gearPanel;
        gear.Reset();
        gear.SetUnlocked(2);
        Say("gear slots add g1 " + gear.Add("g1") + " g2 " + gear.Add("g2") + " g3 " + gear.Add("g3") + " ids " + Ids(gear.Ids()));
        Say("gear slots remove g1 " + gear.Remove("g1") + " again " + gear.Remove("g1") + " add g2 " + gear.Add("g2") + " ids " + Ids(gear.Ids()) +
            " lock " + gear.slots[2].lockWidget.gameObject.activeSelf + " " + gear.slots[0].lockWidget.gameObject.activeSelf);
        panel.Reset();
        gear.Reset();
    }

    // --- lineup store and information bar ------------------------------------

    static string LineupAnswer(string lineups)
    {
        return "{\"" + ProtocolNames.Collections.StoreCards + "\": [" + Owned("a1", "11", 1, 0) + ", " + Owned("a2", "12", 2, 0) + "], \"" +
               ProtocolNames.Collections.StoreItems + "\": [{\"" + R.ItemId + "\": \"q1\", \"" + R.TemplateId + "\": \"31\", \"" + R.Level +
               "\": 0}], \"" + ProtocolNames.Cards.LineupDefault + "\": \"L2\", \"" + ProtocolNames.Cards.LineupList + "\": [" + lineups + "]}";
    }

    static string LineupEntry(string key, string cards, string gear, int value)
    {
        return "{\"" + ProtocolNames.Cards.LineupKey + "\": \"" + key + "\", \"" + ProtocolNames.Cards.LineupCards + "\": " + cards + ", \"" +
               ProtocolNames.Cards.LineupGear + "\": " + gear + ", \"" + ProtocolNames.Cards.LineupCardValue + "\": " + value + ", \"" +
               ProtocolNames.Cards.LineupGearValue + "\": " + (value + 1) + "}";
    }

    void Lineups()
    {
        string good = LineupEntry("L1", "[\"a1\", \"~\", \"a2\"]", "[\"q1\"]", 10) + ", " + LineupEntry("L2", "[\"a2\"]", "[]", 20) + ", " +
                      LineupEntry("L3", "[]", "[]", 30);
        string[][] answers = {
            new[] { "good", LineupAnswer(good) },
            new[] { "twice", LineupAnswer(LineupEntry("L1", "[]", "[]", 1) + ", " + LineupEntry("L1", "[]", "[]", 2)) },
            new[] { "not owned", LineupAnswer(LineupEntry("L1", "[\"zz\"]", "[]", 1)) },
            new[] { "gear as card", LineupAnswer(LineupEntry("L1", "[\"q1\"]", "[]", 1)) },
            new[] { "same card twice", LineupAnswer(LineupEntry("L1", "[\"a1\", \"a1\"]", "[]", 1)) },
            new[] { "beyond the slots", LineupAnswer(LineupEntry("L1", "[\"a1\", \"~\", \"~\", \"a2\"]", "[]", 1)) },
        };
        LineupStore store = null;
        foreach (string[] a in answers)
        {
            try
            {
                LineupStore read = LineupStore.Read(JsonText.Parse(a[1]), LevelTable.CardSlots(9), LevelTable.GearSlots(9));
                if (store == null)
                    store = read;
                Say("lineups " + a[0] + ": keys " + string.Join(",", read.Keys().ToArray()) + " L1 cards " + Ids(read.Find("L1").CardIds()) +
                    " gear " + Ids(read.Find("L1").GearIds()) + " default " + read.defaultKey + " card a2 " + (read.FindCard("a2") != null));
            }
            catch (RecordError e)
            {
                Say("lineups " + a[0] + ": refused (" + e.Message + ")");
            }
        }
        string slots = "";
        foreach (int level in new[] { 1, 9, 10, 25, 40, 99 })
            slots += level + ":" + LevelTable.CardSlots(level) + "/" + LevelTable.GearSlots(level) + " ";
        Say("lineup slots by level " + slots.Trim());

        // The lineup screen's player bar, with the kit's lineup captions.
        PlayerInfoBar bar = lineupScreen.playerBar;
        LineupStore.current = store;
        PlayerPrefs.SetString(ProtocolNames.Cards.InfoPrefsKey, "{\"" + ProtocolNames.Cards.InfoMember + "\": \"kept\"}");
        string[][] players = { new[] { "150", "100", "300", "L2" }, new[] { "900", "800", "-1", "L3" }, new[] { "5", "0", "10", "L1" },
                               new[] { "5", "0", "10", "L9" } };
        foreach (string[] p in players)
        {
            PlayerSession.Instance().player = new PlayerData(JsonText.Parse("{\"" + ProtocolNames.Player.Name + "\": \"Ann\", \"" +
                ProtocolNames.Player.Level + "\": \"40\", \"" + ProtocolNames.Cards.OwnedExp + "\": " + p[0] + ", \"" + ProtocolNames.Cards.PlayerLevelExp +
                "\": " + p[1] + ", \"" + ProtocolNames.Cards.PlayerNextExp + "\": " + p[2] + ", \"" + ProtocolNames.Cards.PlayerActiveLineup + "\": \"" +
                p[3] + "\", \"" + ProtocolNames.Cards.PlayerCostLimit + "\": 20}"));
            bar.Refresh();
            bar.RefreshLineupLine();
            Say("info bar exp " + p[0] + " in " + p[1] + ".." + p[2] + " active " + p[3] + ": " + bar.nameLabel.Text + " level " + bar.levelLabel.Text +
                " missing " + bar.expLabel.Text + " ratio " + bar.expBar.GetFillRatio().ToString("0.00") + " limit " + bar.costLimitLabel.Text +
                " line " + bar.lineupCaptionLabel.Text + " values " + bar.lineupNumberLabel.Text + " " + bar.counterBLabel.Text + " stored " +
                bar.storedInfoLabel.Text);
        }
        LineupStore.current = null;
    }

    // --- lineup grids --------------------------------------------------------

    static string Grid(CardSlotGrid grid)
    {
        string text = "";
        foreach (CardSlot slot in grid.slots)
            text += (slot.IsLocked() ? "L" : "") + (slot.IsFilled() ? slot.GetCardId() : "_") +
                    (slot.requirementLabel.gameObject.activeSelf ? "(" + slot.requirementLabel.Text + ")" : "") + " ";
        return text.Trim();
    }

    void Grids()
    {
        // The lineup screen's grid of six card slots.
        CardSlotGrid grid = lineupScreen.cardGrid;
        PlayerSession session = PlayerSession.Instance();
        session.player = new PlayerData(JsonText.Parse("{\"" + ProtocolNames.Player.Level + "\": \"20\"}"));
        session.lastCardSlotLevel = 19;
        grid.Init();
        grid.SetUnlocked(3, 25);
        Say("grid 3 of 6: " + Grid(grid) + " seen " + session.lastCardSlotLevel);
        grid.Place("c9");
        grid.Place("c15");
        grid.Place("cx");
        grid.Place("c10");
        Say("grid placed: " + Grid(grid) + " | " + grid.slots[0].nameLabel.Text + "|" + grid.slots[0].levelLabel.Text + "|" +
            grid.slots[0].firstStatLabel.Text + "|" + grid.slots[0].secondStatLabel.Text + " | cx " + grid.slots[2].nameLabel.Text + "|" +
            grid.slots[2].levelLabel.Text);
        grid.Remove("c15");
        grid.Place("c2");
        grid.Remove("c15");
        Say("grid reused: " + Grid(grid) + " | c2 " + grid.slots[1].nameLabel.Text + "|" + grid.slots[1].firstStatLabel.Text);
        grid.SetUnlocked(6, 0);
        Say("grid all open: " + Grid(grid));
        Say("fillers: 2 '" + CardSlot.Filler("ab") + "' 3 '" + CardSlot.Filler("abc") + "' 4 '" + CardSlot.Filler("abcd") + "' 5 '" +
            CardSlot.Filler("abcde") + "'");
        session.player = null;
    }

    static string Stars(ObjectList list)
    {
        int n = 0;
        foreach (GameObject o in list.objects)
            if (o.activeSelf)
                ++n;
        return n.ToString();
    }

    static string BadgeName(CardView v, Texture t)
    {
        return t == null ? "none" : t == v.badgeTexture5 ? "badge5" : t == v.badgeTexture34 ? "badge34" : t == v.badgeTexture12 ? "badge12" : "other";
    }

    static string CardState(CardView v)
    {
        Texture badge = v.evolutionBadge.GetTexture();
        return "name " + v.nameLabel.Text + " | type " + v.typeImage.GetImageName() + " | level " + Image(v.levelDigit) + " " +
               Image(v.levelTensDigit) + Image(v.levelUnitsDigit) + " label " + Shown(v.levelLabel) + " | cost " + Image(v.costDigit) + " " +
               Image(v.costTensDigit) + Image(v.costUnitsDigit) + " label " + v.costLabel.Text + " " + Shown(v.costLabel) +
               " | stats " + v.firstStatLabel.Text + " " + v.secondStatLabel.Text + " | evolution " + Shown(v.evolutionLabel) + " " +
               v.evolutionLabel.Text + " badge " + Shown(v.evolutionBadge) + " " + BadgeName(v, badge) +
               " | stars " + Stars(v.starPips) + " | picked " + Shown(v.pickedMarker) + " " + v.picked;
    }

    IEnumerator CardViews()
    {
        CardView view = null;
        yield return StartCoroutine(KitView(CardViewPrefab(), "CardsCardViewProbe", o => view = o.GetComponent<CardView>()));
        if (view == null)
            yield break;
        GameObject root = view.gameObject;
        string[][] cases = { new[] { "c9", "9" }, new[] { "c10", "10" }, new[] { "c15", "15" }, new[] { "c2", "2" }, new[] { "cs", "1" } };
        foreach (string[] c in cases)
        {
            view.extraObject.gameObject.SetActive(true);
            view.Setup(c[0], int.Parse(c[1]), c[0] == "c10");
            Say("card " + c[0] + ": " + CardState(view) + " | extra " + Shown(view.extraObject));
        }
        // A level beyond the stat table shows no stat.
        view.Setup("c2", 5, false);
        Say("card c2 at 5: " + CardState(view));
        // An id nobody owns keeps the previous face; a card without a template
        // keeps its id and evolution only.
        view.Setup("nobody", 3, true);
        Say("card nobody: id " + view.GetCardId() + " " + CardState(view));
        view.Setup("cx", 3, true);
        Say("card cx: id " + view.GetCardId() + " " + CardState(view));
        for (int evolution = 0; evolution <= 6; ++evolution)
        {
            view.SetupWithEvolution("c10", 10, false, evolution);
            Say("evolution " + evolution + ": " + CardState(view));
        }
        view.SetupWithTextNumbers("c9", 9, false, 2, true);
        Say("as text: " + CardState(view));

        view.Setup("c9", 9, false);
        foreach (int n in new[] { 0, 1, 2 })
        {
            view.ShowCopies(n);
            Color colour = view.copyCountLabel.GetColor();
            Say("copies " + n + ": badge " + Shown(view.copyBadge) + " " + view.copyCountLabel.Text + " " + view.copyLimitLabel.Text +
                " " + view.copyCaptionLabel.Text + " colour " + colour.r + " " + colour.g + " " + colour.b + " " + colour.a);
        }
        view.Setup("c15", 15, false);
        view.ShowCopies(3);
        Say("copies on an unlimited card: limit " + view.copyLimit + " badge " + Shown(view.copyBadge));

        EnsureUiRoot();
        SelectionCounter.count = 0;
        view.Setup("c9", 9, false);
        view.Deselect("other");
        Say("card deselect other: broadcasts " + SelectionCounter.count + " picked " + view.picked);
        view.Select("c9");
        Say("card select own: broadcasts " + SelectionCounter.count + " picked " + view.picked + " " + Shown(view.pickedMarker));
        view.Deselect("c9");
        Say("card deselect own: broadcasts " + SelectionCounter.count + " picked " + view.picked);

        view.SetAttachment(root.transform, false, 0);
        root.transform.localScale = new Vector3(2f, 2f, 2f);
        view.SetAttachment(null, false, 1);
        Say("attachment null at an empty slot: scale " + root.transform.localScale.x + " entries " + view.attachments.Count);
        view.SetAttachment(null, false, 0);
        Say("attachment null at slot 0: scale " + root.transform.localScale.x + " entries " + view.attachments.Count);
        Destroy(root);
    }

    static void EnsureUiRoot()
    {
        ScreenStack stack = ScreenStack.Instance();
        if (stack.uiRoot == null)
            stack.uiRoot = new GameObject("ProbeUIRoot").AddComponent<UIScreenScaler>();
        if (stack.uiRoot.GetComponentInChildren<SelectionCounter>() == null)
            Child(stack.uiRoot.gameObject, "Counter").AddComponent<SelectionCounter>();
    }

    IEnumerator GearViews()
    {
        GearView gear = null;
        yield return StartCoroutine(KitView(GearViewPrefab(), "CardsGearViewProbe", o => gear = o.GetComponent<GearView>()));
        if (gear == null)
            yield break;
        gear.Setup("g1", 3, true);
        Say("gear g1: name " + gear.nameLabel.Text + " type " + gear.typeImage.GetImageName() + " level " + Image(gear.levelDigit) +
            " label " + Shown(gear.levelLabel) + " stars " + Stars(gear.starPips) + " picked " + Shown(gear.pickedMarker) + " id " + gear.GetGearId());
        SelectionCounter.count = 0;
        gear.Deselect("other");
        Say("gear deselect other: broadcasts " + SelectionCounter.count + " picked " + gear.picked);
        gear.Deselect("g1");
        Say("gear deselect own: broadcasts " + SelectionCounter.count + " picked " + gear.picked);
        Destroy(gear.gameObject);
    }

    // --- pick guard --------------------------------------------------------

    IEnumerator Picks()
    {
        CardView view = null;
        yield return StartCoroutine(KitView(CardViewPrefab(), "CardsPickProbe", o => view = o.GetComponent<CardView>()));
        if (view == null)
            yield break;
        CardPickGuard guard = CardPickGuard.Instance();
        int notified = 0;
        guard.SetNotify(() => ++notified);
        List<string> toggles = new List<string>();
        view.toggleCallback = (id, picked) => { toggles.Add(id + "=" + picked); return true; };
        // count, template: the copies placed including the new one.
        object[][] cases = { new object[] { "c9", 2 }, new object[] { "c9", 3 }, new object[] { "c15", 7 } };
        foreach (object[] c in cases)
        {
            int placed = (int)c[1];
            guard.SetCountProvider(template => placed);
            view.Setup((string)c[0], 9, false);
            toggles.Clear();
            notified = 0;
            SelectionCounter.count = 0;
            view.OnClick();
            Say("pick " + c[0] + " with " + placed + " placed: allowed " + guard.allowed + " picked " + view.picked + " marker " +
                Shown(view.pickedMarker) + " toggles " + string.Join(",", toggles.ToArray()) + " notified " + notified +
                " broadcasts " + SelectionCounter.count);
        }
        guard.SetCountProvider(null);
        guard.allowed = true;
        Destroy(view.gameObject);
    }

    // --- card loop ---------------------------------------------------------

    // Waits until the carousel's spring scroll has arrived.
    static IEnumerator Settle(GameObject scroll)
    {
        yield return null;
        for (int i = 0; i < 900; ++i)
        {
            SpringPosition spring = scroll.GetComponent<SpringPosition>();
            if (spring == null || !spring.enabled)
                break;
            yield return null;
        }
    }

    IEnumerator Loop()
    {
        // The collection screen's strip: its card loop in the clipped,
        // scrolled strip, the band's references beside the strip at the
        // centre and one view's pitch to its right.
        CardLoop loop = collection.strip;
        GameObject scroll = loop.transform.parent.gameObject;
        UIScrollArea area = scroll.GetComponent<UIScrollArea>();
        float rowY = scroll.transform.localPosition.y;
        yield return null;
        loop.Bind((id, picked) => true, flag => { });
        for (int i = 0; i < 200; ++i)
            loop.AddElement("loop" + i, i % 7, false);
        loop.Build(true);
        yield return null;
        Say("loop built views " + loop.transform.childCount + " slots " + loop.slots.Count + " orders " + loop.firstOrder + ".." + loop.lastOrder);

        float[] positions = { -136f * 2, -136f * 3, -136f * 3.4f, -136f * 10, -136f * 199, -136f * 150.5f, 0f };
        foreach (float x in positions)
        {
            SpringPosition spring = scroll.GetComponent<SpringPosition>();
            if (spring != null)
                spring.enabled = false;
            scroll.transform.localPosition = new Vector3(x, rowY, 0f);
            int before = loop.recycleCount;
            yield return null;
            GameObject centreView = loop.GetCentreObject();
            string names = "";
            foreach (CardLoopSlot slot in loop.slots)
                names += slot.order + ":" + slot.view.localScale.x.ToString("0.00") + " ";
            Say("loop at " + (x / 136f).ToString("0.0") + ": views " + loop.transform.childCount + " orders " + loop.firstOrder + ".." +
                loop.lastOrder + " refills " + (loop.recycleCount - before) + " centre " + (centreView != null ? centreView.name : "none") +
                " | " + names.Trim());
        }

        // A released drag snaps to the nearest element once the motion is
        // over; a tapped view wins over the nearest.
        scroll.transform.localPosition = new Vector3(-136f * 20.3f, rowY, 0f);
        yield return null;
        loop.OnDragReleased();
        yield return StartCoroutine(Settle(scroll));
        Say("snap from 20.3 to " + (scroll.transform.localPosition.x / -136f).ToString("0.00") + " interactive " + loop.interactive);
        loop.SetSnapTarget(loop.slots[loop.slots.Count - 1].view);
        int tapped = loop.slots[loop.slots.Count - 1].order;
        loop.OnDragReleased();
        yield return StartCoroutine(Settle(scroll));
        Say("snap to tapped " + tapped + " at " + (scroll.transform.localPosition.x / -136f).ToString("0.00"));
        foreach (int k in new[] { -5, 1000 })
        {
            loop.ScrollTo(k);
            yield return StartCoroutine(Settle(scroll));
            Say("scroll to " + k + " at " + (scroll.transform.localPosition.x / -136f).ToString("0.00") + " views " + loop.transform.childCount);
        }
        // A guide command that matches nothing leaves the views refusing
        // toggles until the next spring scroll ends.
        loop.guideTarget.Command("card_nosuch");
        Say("command without match: interactive " + loop.interactive + " toggle " + loop.OnViewToggle("loop1", true));
        loop.guideTarget.Command("card_loop40");
        yield return StartCoroutine(Settle(scroll));
        Say("command card_loop40 at " + (scroll.transform.localPosition.x / -136f).ToString("0.00") + " interactive " + loop.interactive);
        loop.guideTarget.Command("freecard_12");
        yield return StartCoroutine(Settle(scroll));
        Say("command freecard_12 at " + (scroll.transform.localPosition.x / -136f).ToString("0.00"));
        loop.guideTarget.Lock();
        Say("locked " + loop.guideTarget.IsLocked() + " " + loop.locked + " area " + area.enabled);
        loop.guideTarget.Unlock();

        // Picks change the element data only.
        loop.OnPickMessage(new PickMessage("loop3", true));
        CardPickGuard.Instance().cardId = "loop4";
        CardPickGuard.Instance().picked = true;
        loop.OnPickConfirmed();
        Say("picks: loop3 " + loop.elements[3].picked + " loop4 " + loop.elements[4].picked);

        // Eleven elements or fewer are never recycled.
        loop.Bind((id, picked) => true, flag => { });
        for (int i = 0; i < 11; ++i)
            loop.AddElement("loop" + i, 1, false);
        loop.Build(true);
        int refills = 0;
        foreach (float x in new[] { -136f * 5, -136f * 10, 0f })
        {
            scroll.transform.localPosition = new Vector3(x, rowY, 0f);
            yield return null;
            refills += loop.recycleCount;
        }
        Say("eleven: views " + loop.slots.Count + " refills " + refills);
    }
}
