using System.Collections.Generic;
using KorvaEngine;
using C = ProtocolNames.Cards;

// The player's owned cards or gear items in the card strip, sorted and
// filtered through three option menus, with the lineup being edited above
// it: picking an item places it in the card or gear panel, and the confirm
// button sends the picked ids to the server as the lineup.
public class CollectionScreen : MonoBehaviour
{
    public const float FillDelay = 0.5f;
    public const string CardsFillMethod = "ShowCardsList";
    public const string GearFillMethod = "ShowGearList";

    public LineupCardSlots cardPanel;
    public LineupGearSlots gearPanel;
    public Component unusedA;
    public Component unusedB;
    public GameObject listMarker;
    public CardLoop strip;
    public GameTextLabel firstCaption;
    public GameTextLabel secondCaption;
    public int spare;
    public LineupScreen opener;
    public LineupListScreen secondOpener;
    public Component blocker;
    public Component unusedC;
    public bool cardMode = true;
    public bool browseOnly;
    public bool firstFill = true;
    public bool loaded;
    public int cardSortMode;
    public int gearSortMode;
    public int cardStarFilter;
    public int gearStarFilter;
    public int cardTypeFilter;
    public int gearTypeFilter;

    static readonly string[] s_CardSorts = { C.CardSort0, C.CardSort1, C.CardSort2, C.CardSort3, C.CardSort4, C.CardSort5, C.CardSort6, C.CardSort7, C.CardSort8 };
    static readonly string[] s_GearSorts = { C.GearSort0, C.GearSort1, C.GearSort2, C.GearSort3, C.GearSort4 };
    static readonly int[] s_CardTypes = { 0, 1, 2, 4, 3, 99 };
    static readonly string[] s_CardTypeKeys = { C.CardType0, C.CardType1, C.CardType2, C.CardType4, C.CardType3, C.CardType99 };

    public void SetFixedTexts()
    {
        if (firstCaption != null)
            firstCaption.SetTextKey(C.CollectionCaptionA);
        if (secondCaption != null)
            secondCaption.SetTextKey(C.CollectionCaptionB);
    }

    public void OpenForCards(bool mode, LineupScreen from)
    {
        Open(mode);
        opener = from;
    }

    public void OpenForGear(bool mode, LineupListScreen from)
    {
        Open(mode);
        secondOpener = from;
    }

    // Opened with no lineup screen to ask for its list (a guide's start
    // brings it up): the player's cards to browse, instead of the screen
    // staying hidden behind its waiting overlay.
    public void OpenToBrowse()
    {
        browseOnly = true;
        Open(true);
    }

    // The open callback of a screen that opens the collection by its path
    // alone (a guide's start, the stage's grade warning): the collection
    // it opened shows the player's cards to browse.
    public static void BrowseOpened(GameObject opened)
    {
        CollectionScreen collection = opened != null ? opened.GetComponentInChildren<CollectionScreen>() : null;
        if (collection != null)
            collection.OpenToBrowse();
    }

    void Open(bool mode)
    {
        loaded = false;
        cardMode = mode;
        SetListVisible(false);
        if (mode)
            ShowCards();
        else
            ShowGear();
        firstFill = true;
    }

    public void Prepare(ScreenOptions token)
    {
        HideBlocker();
        if (token != null)
            token.animate = true;
        if (strip != null)
            strip.onFocusChanged = OnFocusChanged;
        if (cardPanel != null)
            cardPanel.Reset();
        if (gearPanel != null)
            gearPanel.Reset();
    }

    public void OnScreenOpen(ScreenOptions token) { Prepare(token); }

    public void ShowBlocker() { ScreenSteps.Show(blocker, true); }
    public void HideBlocker() { ScreenSteps.Show(blocker, false); }

    public void SetListVisible(bool flag)
    {
        if (listMarker != null)
            listMarker.SetActive(flag);
    }

    public int GetSpare() { return spare; }
    public void SetSpare(int value) { spare = value; }
    public void SetBrowseOnly(bool flag) { browseOnly = flag; }

    // The key of the lineup being edited.
    static string EditedKey() { return CardPickGuard.Instance().selectedLineupKey; }

    static Lineup Edited()
    {
        LineupStore store = LineupPlayer.Store();
        return store != null ? store.Find(EditedKey()) : null;
    }

    GuideTarget Tutorial() { return strip != null ? strip.TutorialArgument() : null; }

    public void ShowCards()
    {
        if (loaded && cardMode)
            return;
        ScreenSteps.BeginWait(gameObject);
        ClearStrip();
        cardMode = true;
        if (firstFill)
            RefreshPanels();
        PlayerSession.Instance().RequestCards();
    }

    public void ShowGear()
    {
        if (loaded && !cardMode)
            return;
        ScreenSteps.BeginWait(gameObject);
        ClearStrip();
        cardMode = false;
        if (firstFill)
            RefreshPanels();
        GameFlow.Instance().RunStepWithTarget(13, Tutorial());
        PlayerSession.Instance().RequestItems();
    }

    internal void ShowCardsAgain() { ShowCards(); }

    // The session's broadcasts of the card and gear answers.
    public void OnCards(Response response) { OnCardsAnswer(response); }
    public void OnItems(Response response) { OnGearAnswer(response); }

    public void OnCardsAnswer(Response response) { OnAnswer(response, CardsFillMethod); }

    public void OnGearAnswer(Response response) { OnAnswer(response, GearFillMethod); }

    void OnAnswer(Response response, string fill)
    {
        if (Response.Succeeded(response))
        {
            Invoke(fill, FillDelay);
            return;
        }
        ScreenSteps.EndWait(gameObject);
        ScreenStack.Instance().Back(gameObject);
    }

    public void ShowCardsList() { DelayedFill(true); }

    public void ShowGearList() { DelayedFill(false); }

    void DelayedFill(bool cards)
    {
        ScreenSteps.EndWait(gameObject);
        loaded = true;
        if (cards)
            FillCards();
        else
            FillGear();
        ScreenSteps.EndWait(gameObject);
        if (firstFill)
            GameFlow.Instance().RunStepWithTarget(cards ? 8 : 13, Tutorial());
        firstFill = false;
    }

    public void ClearStrip()
    {
        if (strip != null)
            strip.Clear();
        SetListVisible(false);
    }

    public void RefreshPanels()
    {
        int level = LineupPlayer.Level();
        Lineup edited = browseOnly ? null : Edited();
        if (cardPanel != null)
        {
            cardPanel.SetUnlocked(LevelTable.CardSlots(level), LevelTable.NextCardSlotLevel(level));
            if (edited != null)
                foreach (string id in edited.CardIds())
                    if (id != null)
                        cardPanel.Add(id);
        }
        if (gearPanel != null)
        {
            gearPanel.SetUnlocked(LevelTable.GearSlots(level));
            if (edited != null)
                foreach (string id in edited.GearIds())
                    if (id != null)
                        gearPanel.Add(id);
        }
    }

    static bool Ascending(int mode, bool cards)
    {
        return cards ? mode == 2 || mode == 4 || mode == 6 || mode == 8 : mode == 2 || mode == 4;
    }

    bool Picked(string id, bool cards)
    {
        if (firstFill)
        {
            if (browseOnly)
                return false;
            Lineup edited = Edited();
            return edited != null && (cards ? edited.HasCard(id) : edited.HasGear(id)) != null;
        }
        if (cards)
            return cardPanel != null && cardPanel.Contains(id);
        return gearPanel != null && gearPanel.Contains(id);
    }

    public void FillCards()
    {
        if (strip == null)
            return;
        strip.Bind(OnCardToggled, SetListVisible);
        CardStore store = PlayerSession.Instance().GetCards();
        List<string> ids = store != null ? store.GetCardIds() : new List<string>();
        bool up = Ascending(cardSortMode, true);
        for (int n = 0; n < ids.Count; ++n)
        {
            string id = ids[up ? n : ids.Count - 1 - n];
            CardData card = store.GetCard(id);
            string template = card != null ? card.GetTemplateId() : null;
            if (template == null || !MatchesStars(template, true) || !MatchesCardType(template) || CardFace.Find(template) == null)
                continue;
            strip.AddElement(id, card.GetLevel(), Picked(id, true));
        }
        strip.Build(true);
        gameObject.BroadcastMessage(C.StarFilterMessage, cardStarFilter, SendMessageOptions.DontRequireReceiver);
        gameObject.BroadcastMessage(C.CardTypeMessage, cardTypeFilter, SendMessageOptions.DontRequireReceiver);
    }

    public void FillGear()
    {
        if (strip == null)
            return;
        strip.Bind(OnGearToggled, SetListVisible);
        ItemStore store = PlayerSession.Instance().GetItems();
        List<string> ids = store != null ? store.GetItemIds() : new List<string>();
        bool up = Ascending(gearSortMode, false);
        for (int n = 0; n < ids.Count; ++n)
        {
            string id = ids[up ? n : ids.Count - 1 - n];
            ItemData gear = store.GetItem(id);
            string template = gear != null ? gear.GetTemplateId() : null;
            if (template == null || !MatchesStars(template, false) || !MatchesGearType(template))
                continue;
            strip.AddElement(id, OwnedItems.GearLevel(gear), Picked(id, false));
        }
        strip.Build(false);
        gameObject.BroadcastMessage(C.StarFilterMessage, gearStarFilter, SendMessageOptions.DontRequireReceiver);
        gameObject.BroadcastMessage(C.GearTypeMessage, gearTypeFilter, SendMessageOptions.DontRequireReceiver);
    }

    public bool MatchesStars(string templateId, bool isCard)
    {
        int filter = isCard ? cardStarFilter : gearStarFilter;
        if (filter == 0)
            return true;
        if (isCard)
        {
            CardFace card = CardFace.Find(templateId);
            return card != null && card.stars == filter;
        }
        GearFace gear = GearFace.Find(templateId);
        return gear != null && gear.stars == filter;
    }

    static int TypeNumber(string type)
    {
        int n;
        return int.TryParse(type, System.Globalization.NumberStyles.Integer, System.Globalization.CultureInfo.InvariantCulture, out n) ? n : int.MinValue;
    }

    public bool MatchesCardType(string templateId)
    {
        if (cardTypeFilter == 0)
            return true;
        CardFace card = CardFace.Find(templateId);
        return card != null && TypeNumber(card.type) == cardTypeFilter;
    }

    public bool MatchesGearType(string templateId)
    {
        if (gearTypeFilter == 0)
            return true;
        GearFace gear = GearFace.Find(templateId);
        return gear != null && TypeNumber(gear.type) == gearTypeFilter;
    }

    // The three menus: each opens the option list with the current mode's
    // options and takes the chosen value through its setter.
    public void OpenSortMenu() { ScreenStack.Instance().OpenOverlay(C.OptionMenuPopup, OnSortMenuOpened); }
    public void OpenStarMenu() { ScreenStack.Instance().OpenOverlay(C.OptionMenuPopup, OnStarMenuOpened); }
    public void OpenTypeMenu() { ScreenStack.Instance().OpenOverlay(C.OptionMenuPopup, OnTypeMenuOpened); }

    static ItemListBuilder Builder(GameObject popup) { return popup != null ? popup.GetComponentInChildren<ItemListBuilder>() : null; }

    public void OnSortMenuOpened(GameObject popup)
    {
        ItemListBuilder list = Builder(popup);
        if (list == null)
            return;
        string[] keys = cardMode ? s_CardSorts : s_GearSorts;
        for (int v = 0; v < keys.Length; ++v)
            list.AddItem(keys[v], v);
        list.Layout(cardMode ? cardSortMode : gearSortMode);
        list.Show(SetSortMode);
    }

    public void OnStarMenuOpened(GameObject popup)
    {
        ItemListBuilder list = Builder(popup);
        if (list == null)
            return;
        for (int v = 0; v <= 5; ++v)
            list.AddItem(OptionCaptions.ThirdSet(v), v);
        list.Layout(cardMode ? cardStarFilter : gearStarFilter);
        list.Show(SetStarFilter);
    }

    public void OnTypeMenuOpened(GameObject popup)
    {
        ItemListBuilder list = Builder(popup);
        if (list == null)
            return;
        if (cardMode)
            for (int i = 0; i < s_CardTypes.Length; ++i)
                list.AddItem(s_CardTypeKeys[i], s_CardTypes[i]);
        else
            for (int v = 0; v <= 4; ++v)
                list.AddItem(OptionCaptions.SecondSet(v), v);
        list.Layout(cardMode ? cardTypeFilter : gearTypeFilter);
        list.Show(SetTypeFilter);
    }

    // Each order comes in two modes: the odd one lists the collection's order
    // from its end, the even one from its start.
    public void SetSortMode(int mode)
    {
        PlayerSession session = PlayerSession.Instance();
        if (cardMode)
        {
            cardSortMode = mode;
            int order = mode >= 1 && mode <= 8 ? (mode + 1) / 2 : 0;
            if (order == 0)
                cardSortMode = 0;
            if (session.GetCards() != null)
                session.GetCards().SortCards(order);
        }
        else
        {
            gearSortMode = mode;
            int order = mode >= 1 && mode <= 4 ? (mode + 1) / 2 : 0;
            if (order == 0)
                gearSortMode = 0;
            if (session.GetItems() != null)
                session.GetItems().SortItems(order);
        }
        Refill();
    }

    public void SetStarFilter(int value)
    {
        if (cardMode)
            cardStarFilter = value;
        else
            gearStarFilter = value;
        Refill();
    }

    public void SetTypeFilter(int value)
    {
        if (cardMode)
            cardTypeFilter = value;
        else
            gearTypeFilter = value;
        Refill();
    }

    public void Refill()
    {
        ClearStrip();
        if (cardMode)
            FillCards();
        else
            FillGear();
    }

    public bool OnCardToggled(string id, bool picked)
    {
        if (cardPanel == null)
            return false;
        return picked ? cardPanel.Add(id) : cardPanel.Remove(id);
    }

    internal bool OnGearToggled(string id, bool picked) { return ToggleGear(id, picked); }

    public bool ToggleGear(string id, bool picked)
    {
        if (gearPanel == null)
            return false;
        return picked ? gearPanel.Add(id) : gearPanel.Remove(id);
    }

    // A slot's removal: the strip's view of the item is unmarked too.
    internal void OnUnpickCard(string id) { UnpickCard(id); }

    internal void OnUnpickGear(string id) { UnpickGear(id); }

    public void UnpickCard(string id)
    {
        bool removed = cardPanel != null && cardPanel.Remove(id);
        if (removed && cardMode)
            Unmark(id);
    }

    public void UnpickGear(string id)
    {
        ShowBlocker();
        bool removed = ToggleGear(id, false);
        if (removed && !cardMode)
            Unmark(id);
    }

    void Unmark(string id)
    {
        if (strip != null)
            strip.gameObject.SendMessage(C.PickMessage, new PickMessage(id, false), SendMessageOptions.DontRequireReceiver);
        Messaging.Broadcast(C.SelectionChanged, id);
    }

    public void OnFocusChanged()
    {
        if (strip == null || strip.CurrentObject() == null)
            return;
        SetListVisible(true);
        CardView view = strip.CurrentObject().GetComponent<CardView>();
        if (view != null && view.templateId != null && MatchesGearType(view.templateId) && cardPanel != null)
            view.ShowCopies(cardPanel.CountTemplate(view.templateId));
    }

    public void ShowDetail()
    {
        string id = strip != null ? strip.CurrentId() : null;
        if (id == null)
            return;
        PlayerSession session = PlayerSession.Instance();
        if (cardMode)
        {
            CardData card = session.GetCards() != null ? session.GetCards().GetCard(id) : null;
            if (card != null && CardFace.Find(card.GetTemplateId()) != null)
                ScreenOpener.OpenCardDetail(id, null, null, null);
            else
                CardLog.Warn(C.NoDetail + id);
            return;
        }
        ItemData gear = session.GetItems() != null ? session.GetItems().GetItem(id) : null;
        if (gear != null && GearFace.Find(gear.GetTemplateId()) != null)
            ScreenOpener.OpenGearDetail(id, null, null, null);
        else
            CardLog.Warn(C.NoDetail + id);
    }

    static string Joined(string[] ids)
    {
        List<string> kept = new List<string>();
        if (ids != null)
            foreach (string id in ids)
                if (!string.IsNullOrEmpty(id))
                    kept.Add(id);
        return string.Join(C.IdSeparator, kept.ToArray());
    }

    // The lineup's key for the save: the edited lineup's, the one the list
    // screen or the lineup screen chose.
    string SaveKey()
    {
        if (secondOpener != null && secondOpener.GetLineupKey() != null)
            return secondOpener.GetLineupKey();
        return EditedKey();
    }

    public void SaveLineup()
    {
        if (cardPanel != null && cardPanel.GetPlacedCost() > cardPanel.GetCostLimit())
        {
            GameFlow.Instance().RunStepWithTarget(29, Tutorial());
            if (strip != null && strip.saveBlock)
                return;
        }
        ScreenSteps.BeginWait(gameObject);
        MultipartForm form = new MultipartForm();
        form.AddField(C.SaveCardsField, Joined(cardPanel != null ? cardPanel.Ids() : null));
        if (!browseOnly)
            form.AddField(C.LineupKey, SaveKey() ?? "");
        form.AddField(C.SaveGearField, Joined(gearPanel != null ? gearPanel.Ids() : null));
        ScreenSteps.Send(ProtocolNames.Paths.LineupSave, form, OnSaveAnswer);
    }

    public void OnSaveAnswer(Response response)
    {
        ScreenSteps.EndWait(gameObject);
        if (!Response.Succeeded(response))
            return;
        browseOnly = false;
        ScreenStack.Instance().Back(gameObject);
        GameJson.JsonData keyMember = response.GetData() != null ? response.GetData().Find(C.LineupKey) : null;
        string key = keyMember != null ? keyMember.ToText() : null;
        if (!string.IsNullOrEmpty(key))
        {
            MultipartForm form = new MultipartForm();
            form.AddField(C.LineupKey, key);
            ScreenSteps.Send(ProtocolNames.Paths.LineupActivate, form, answer => {
                if (!Response.Succeeded(answer))
                {
                    CardLog.Warn(C.LineupChoiceRefused + LineupPlayer.ActiveLineup());
                    return;
                }
                LineupPlayer.SetActiveLineup(key);
                PlayerSession.Instance().RequestLineups();
            });
        }
        PlayerSession.Instance().RequestLineups();
    }

    public void CancelBrowse()
    {
        DebugConsole.Log(C.CancelLine + EditedKey());
        if (secondOpener != null && secondOpener.GetLineupKey() != ProtocolNames.Codes.NoneMarker)
            PlayerSession.Instance().RequestLineups();
        ScreenStack.Instance().Back(gameObject);
        DebugConsole.Log(C.CancelLine + EditedKey());
    }

    public void SendSeenMarks(bool flag)
    {
        if (!flag)
            return;
        MultipartForm form = new MultipartForm();
        foreach (string value in new[] { C.SeenValue1, C.SeenValue2, C.SeenValue3 })
        {
            form.AddField(C.SeenField, value);
            ScreenSteps.Send(ProtocolNames.Paths.LineupSave, form, null);
        }
    }
}
