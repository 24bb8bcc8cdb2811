using System.Collections.Generic;
using KorvaEngine;
using S = ProtocolNames.Strengthen;

public delegate void OpDataCallback(StrengthenOpData selection);

// The list in which the player picks cards (modes 0 and 1) or equipment
// pieces (modes 2 and 3) for another screen's operation: one piece to
// upgrade in modes 0 and 2, any number in modes 1 and 3. Every choice is
// made on the shared selection, which the opener reads when it is shown
// again. The order and filters live in the selection too.
public class CardEquipmentPicker : MonoBehaviour
{
    // Material auto-selection takes only pieces below this level and below
    // this many stars.
    public const int AutoSelectLevelBelow = 6;
    public const int AutoSelectStarsBelow = 5;
    public const int GuideEvent = 12;

    public CardLoop cardList;
    public GameObject detailPanel;
    public UITickBox excludeExperiencedToggle;
    public UITickBox selectAllToggle;
    public GameTextLabel modeTitleLabel;
    public UITextWidget experienceLabel;
    public UIImageWidget experienceBar;
    public GameTextLabel countLabel;
    public GameTextLabel captionLabelA;
    public GameTextLabel captionLabelB;
    public GameTextLabel captionLabelC;
    public GameTextLabel kindLabel;
    public GameTextLabel captionLabelD;
    public GameTextLabel listTitleLabel;
    public Component detailWidgetA;
    public Component detailWidgetB;
    public StrengthenOpData selection;
    public OpDataCallback onDone;
    public bool cardMode = true;
    public bool lineupOnlyCards;
    public bool lineupOnlyEquipment;
    public bool selectAll;
    public int context;
    public int mode;

    void Start()
    {
        SetKey(captionLabelA, S.PickerCaptionA);
        SetKey(captionLabelB, S.PickerCaptionB);
        SetKey(captionLabelC, S.PickerCaptionC);
        if (captionLabelC != null)
            captionLabelC.SetExtraArray(new string[] { S.ZeroCount });
        SetKey(captionLabelD, S.PickerCaptionD);
    }

    static void SetKey(GameTextLabel label, string key)
    {
        if (label != null)
            label.SetTextKey(key);
    }

    // The stack keeps its waiting blocker over the picker until the card or item
    // collection has been reloaded (the reload's answer takes it down).
    public void OnScreenOpen(ScreenOptions options)
    {
        if (options != null)
            options.animate = true;
    }

    public void Show(StrengthenOpData selection, int mode, OpDataCallback onDone, int context)
    {
        selectAll = false;
        this.onDone = onDone;
        this.mode = mode;
        this.context = context;
        this.selection = selection;
        SetDetailVisible(false);
        ShowDetailWidgets();
        bool equipment = mode != 0 && mode != 1;
        SetKey(kindLabel, equipment ? S.PickerKindEquipment : S.PickerKindCards);
        gameObject.BroadcastMessage(S.ListedKindMessage, equipment ? 1 : 0, SendMessageOptions.DontRequireReceiver);
        if (cardList != null)
            cardList.onFocusChanged = OnFocusChanged;
        if (mode == 0 || mode == 2)
            PieceRead.Show(selectAllToggle, false);
        else if (mode == 1)
            SetKey(modeTitleLabel, S.PickerTitleMulti);
        else if (mode == 3)
            SetKey(modeTitleLabel, S.PickerTitleMulti2);
        PlayerSession session = PlayerSession.Instance();
        cardMode = !equipment;
        if (cardMode)
        {
            SetKey(listTitleLabel, S.PickerListCards);
            if (session != null)
                session.RequestCards();
        }
        else
        {
            SetKey(listTitleLabel, S.PickerListEquipment);
            if (session != null)
                session.RequestItems();
        }
        UpdateCountLabel();
    }

    // The session's broadcasts after the card or item store was reloaded.
    public void OnCards(Response answer) { OnCardsRefreshed(answer); }

    public void OnItems(Response answer) { OnEquipmentRefreshed(answer); }

    public void OnCardsRefreshed(Response answer)
    {
        if (!Reloaded(answer))
            return;
        GameConfig.Instance.Delay(() => {
            ApplyCardSort();
            BuildCardList();
            GuideNotify();
        });
    }

    public void OnEquipmentRefreshed(Response answer)
    {
        if (!Reloaded(answer))
            return;
        ApplyEquipmentSort();
        BuildEquipmentList();
        GuideNotify();
    }

    bool Reloaded(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer == null || answer.IsEmpty() || !answer.IsSuccess())
        {
            ScreenStack.Instance().Back(gameObject);
            return false;
        }
        return true;
    }

    void GuideNotify()
    {
        GameFlow.Instance().RunStepWithTarget(GuideEvent, cardList != null ? cardList.guideTarget : null);
    }

    static CardStore Cards() { return PickerLists.Cards(); }
    static ItemStore Items() { PlayerSession s = PlayerSession.Instance(); return s != null ? s.items : null; }
    static LineupStore Lineups() { return LineupStore.current; }
    static Lineup ActiveLineup() { return PickerLists.ActiveLineup(); }
    static bool InLineupCards(string id) { return PickerLists.InLineupCards(id); }
    static bool InLineupGear(string id) { return PickerLists.InLineupGear(id); }

    public void ApplyCardSort() { PickerLists.ApplyCardSort(selection); }

    public void ApplyEquipmentSort()
    {
        int k = SortOption.Normalised(selection.equipmentSortKind, SortOption.EquipmentTop);
        selection.equipmentSortKind = k;
        ItemStore items = Items();
        if (items != null)
            items.SortItems(SortOption.Criterion(k, SortOption.EquipmentTop));
        if (Lineups() != null)
            Lineups().items.SortItems(SortOption.Criterion(k, SortOption.EquipmentTop));
    }

    List<string> CardIds() { return PickerLists.CardIds(mode == 0 && lineupOnlyCards); }

    List<string> EquipmentIds()
    {
        if (mode == 2 && lineupOnlyEquipment)
        {
            Lineup l = ActiveLineup();
            List<string> ids = new List<string>();
            if (l != null)
                foreach (string id in l.GearIds())
                    if (id != null)
                        ids.Add(id);
            return ids;
        }
        ItemStore items = Items();
        return items != null ? items.GetItemIds() : new List<string>();
    }

    // The cards the list shows, in the walking order of the sort option.
    public List<CardPiece> ListedCards()
    {
        List<CardPiece> listed = new List<CardPiece>();
        foreach (string id in SortOption.Walk(CardIds(), selection.cardSortKind, SortOption.CardTop))
        {
            CardData record = CardPiece.FindOwned(id);
            if (record == null)
                continue;
            CardPiece piece = CardPiece.Of(record);
            if (PassesCard(piece, record.GetLevel(), id))
                listed.Add(piece ?? CardPiece.Bare(record));
        }
        return listed;
    }

    public List<ItemPiece> ListedEquipment()
    {
        List<ItemPiece> listed = new List<ItemPiece>();
        foreach (string id in SortOption.Walk(EquipmentIds(), selection.equipmentSortKind, SortOption.EquipmentTop))
        {
            ItemData record = ItemPiece.FindOwned(id);
            if (record == null)
                continue;
            ItemPiece piece = ItemPiece.Of(record);
            if (PassesEquipment(piece, record.GetLevel(), id))
                listed.Add(piece ?? ItemPiece.Bare(record));
        }
        return listed;
    }

    // A missing template fails every non-zero filter.
    bool PassesCard(CardPiece piece, int level, string id)
    {
        return FiltersPassCard(piece) && IsCardEligible(piece, id, level);
    }

    bool PassesEquipment(ItemPiece piece, int level, string id)
    {
        return FiltersPassEquipment(piece) && IsEquipmentEligible(id, level);
    }

    // The star filter of the listed kind: the card filter or the equipment one.
    bool PassesStarFilter(int stars, bool known, bool cards)
    {
        return PickerLists.StarPasses(cards ? selection.cardStarFilter : selection.equipmentStarFilter, stars, known);
    }

    bool PassesCardCategoryFilter(CardPiece piece) { return PickerLists.CardCategoryPasses(selection, piece); }

    bool PassesEquipmentCategoryFilter(ItemPiece piece)
    {
        return selection.equipmentCategoryFilter == EquipmentCategoryFilter.All
               || (piece != null && piece.CategoryNumber() == (int)selection.equipmentCategoryFilter);
    }

    public bool IsCardEligible(CardPiece piece, string id, int level)
    {
        switch (mode)
        {
        case 0:
            if (piece == null)
                return false;
            if (piece.growth == 1)
            {
                if (level >= CardPiece.LevelLimit())
                    return false;
                return level < CardInfo.MaxLevel || piece.extraCount != 0;
            }
            return level < CardInfo.MaxLevel;
        case 1:
            if (lineupOnlyCards && level > 0)
                return false;
            if (string.Equals(id, selection.mainCardId, System.StringComparison.Ordinal))
                return false;
            return !InLineupCards(id);
        default:
            return true;
        }
    }

    public bool IsEquipmentEligible(string id, int level)
    {
        switch (mode)
        {
        case 2:
            return level < RuneInfo.MaxLevel - 1;
        case 3:
            if (lineupOnlyEquipment && level > 0)
                return false;
            if (string.Equals(id, selection.mainEquipmentId, System.StringComparison.Ordinal))
                return false;
            return !InLineupGear(id);
        default:
            return true;
        }
    }

    bool IsCardSelected(string id)
    {
        if (mode == 0)
            return string.Equals(id, selection.mainCardId, System.StringComparison.Ordinal);
        return mode == 1 && selection.HasMaterialCard(id);
    }

    bool IsEquipmentSelected(string id)
    {
        if (mode == 2)
            return string.Equals(id, selection.mainEquipmentId, System.StringComparison.Ordinal);
        return mode == 3 && selection.HasMaterialEquipment(id);
    }

    public void BuildCardList()
    {
        List<CardPiece> listed = ListedCards();
        if (cardList != null)
        {
            cardList.Bind(OnEntryToggled, null);
            foreach (CardPiece p in listed)
                cardList.AddElement(p.id, p.level, IsCardSelected(p.id));
            cardList.Build(true);
            OnScreenLayer();
        }
        if (CardIds().Count > 0)
            SetDetailVisible(true);
        gameObject.BroadcastMessage(S.StarValueMessage, selection.cardStarFilter, SendMessageOptions.DontRequireReceiver);
        gameObject.BroadcastMessage(S.CardCategoryMessage, selection.cardCategoryFilter, SendMessageOptions.DontRequireReceiver);
    }

    public void BuildEquipmentList()
    {
        List<ItemPiece> listed = ListedEquipment();
        if (cardList != null)
        {
            cardList.Bind(OnEntryToggled, null);
            foreach (ItemPiece p in listed)
                cardList.AddElement(p.id, p.level, IsEquipmentSelected(p.id));
            cardList.Build(false);
            OnScreenLayer();
        }
        if (EquipmentIds().Count > 0)
            SetDetailVisible(true);
        gameObject.BroadcastMessage(S.StarValueMessage, selection.equipmentStarFilter, SendMessageOptions.DontRequireReceiver);
        gameObject.BroadcastMessage(S.EquipCategoryMessage, selection.equipmentCategoryFilter, SendMessageOptions.DontRequireReceiver);
    }

    // The list's views are made from their prefab on its own layer; they
    // join the screen's layer, which the UI camera draws and sends input on.
    void OnScreenLayer()
    {
        Transform list = cardList.transform;
        for (int i = 0; i < list.childCount; ++i)
            UIToolbox.SetLayerDeep(list.GetChild(i).gameObject, gameObject.layer);
    }

    public bool OnEntryToggled(string id, bool on)
    {
        switch (mode)
        {
        case 0:
            if (on)
            {
                if (!string.IsNullOrEmpty(selection.mainCardId))
                    gameObject.BroadcastMessage(S.UncheckCardMessage, selection.mainCardId, SendMessageOptions.DontRequireReceiver);
                selection.mainCardId = id;
            }
            else
                selection.mainCardId = null;
            break;
        case 1:
            if (on)
                StrengthenOpData.AddOnce(selection.materialCardIds, id);
            else
                selection.materialCardIds.Remove(id);
            break;
        case 2:
            if (on)
            {
                if (!string.IsNullOrEmpty(selection.mainEquipmentId))
                    gameObject.BroadcastMessage(S.UncheckEquipMessage, selection.mainEquipmentId, SendMessageOptions.DontRequireReceiver);
                selection.mainEquipmentId = id;
            }
            else
                selection.mainEquipmentId = null;
            break;
        case 3:
            if (on)
                StrengthenOpData.AddOnce(selection.materialEquipmentIds, id);
            else
                selection.materialEquipmentIds.Remove(id);
            break;
        }
        UpdateCountLabel();
        return true;
    }

    bool ExcludeExperienced() { return excludeExperiencedToggle != null && excludeExperiencedToggle.IsChecked; }

    // Select-all works over the collection in its own order, whatever the
    // walking direction, and picks only cheap pieces: below level 6 and below
    // five stars (and without experience when the exclusion is on).
    public void OnSelectAllChanged(bool on)
    {
        if (on == selectAll)
            return;
        selectAll = on;
        if (cardMode)
        {
            foreach (string id in CardIds())
            {
                CardData record = CardPiece.FindOwned(id);
                if (record == null)
                    continue;
                CardPiece piece = CardPiece.Of(record);
                if (!PassesCard(piece, record.GetLevel(), id))
                    continue;
                if (!on)
                    selection.materialCardIds.Remove(id);
                else if (CanAutoSelectCard(piece, record.GetLevel())
                         && !(ExcludeExperienced() && OwnedItems.GetExp(record) > 0))
                    StrengthenOpData.AddOnce(selection.materialCardIds, id);
            }
        }
        else
        {
            foreach (string id in EquipmentIds())
            {
                ItemData record = ItemPiece.FindOwned(id);
                if (record == null)
                    continue;
                ItemPiece piece = ItemPiece.Of(record);
                if (!PassesEquipment(piece, record.GetLevel(), id))
                    continue;
                if (!on)
                    selection.materialEquipmentIds.Remove(id);
                else if (CanAutoSelectEquipment(piece, record.GetLevel()))
                    StrengthenOpData.AddOnce(selection.materialEquipmentIds, id);
            }
        }
        Refresh();
    }

    // Select all takes low pieces only: in the multi-choice mode of the kind,
    // below level 6 and below 5 stars, with a known template.
    bool CanAutoSelectCard(CardPiece piece, int level) { return CanAutoSelect(piece != null ? piece.stars : int.MaxValue, piece != null, level, 1); }

    bool CanAutoSelectEquipment(ItemPiece piece, int level) { return CanAutoSelect(piece != null ? piece.stars : int.MaxValue, piece != null, level, 3); }

    bool CanAutoSelect(int stars, bool known, int level, int multiMode)
    {
        return mode == multiMode && known && level < AutoSelectLevelBelow && stars < AutoSelectStarsBelow;
    }

    public void OnLineupOnlyChanged(bool on)
    {
        if (cardMode ? on != lineupOnlyCards : on != lineupOnlyEquipment)
        {
            if (cardMode)
                lineupOnlyCards = on;
            else
                lineupOnlyEquipment = on;
            if (on && selectAll)
                DropIneligible();
            Refresh();
        }
        UncheckSelectAll();
    }

    // The chosen ids that pass both filters but are no longer eligible.
    void DropIneligible()
    {
        if (cardMode)
        {
            foreach (string id in CardIds())
            {
                CardData record = CardPiece.FindOwned(id);
                CardPiece piece = record != null ? CardPiece.Of(record) : null;
                if (record != null && FiltersPassCard(piece) && !IsCardEligible(piece, id, record.GetLevel()))
                    selection.materialCardIds.Remove(id);
            }
        }
        else
        {
            foreach (string id in EquipmentIds())
            {
                ItemData record = ItemPiece.FindOwned(id);
                ItemPiece piece = record != null ? ItemPiece.Of(record) : null;
                if (record != null && FiltersPassEquipment(piece) && !IsEquipmentEligible(id, record.GetLevel()))
                    selection.materialEquipmentIds.Remove(id);
            }
        }
    }

    bool FiltersPassCard(CardPiece piece)
    {
        return PassesStarFilter(piece != null ? piece.stars : 0, piece != null, true) && PassesCardCategoryFilter(piece);
    }

    bool FiltersPassEquipment(ItemPiece piece)
    {
        return PassesStarFilter(piece != null ? piece.stars : 0, piece != null, false) && PassesEquipmentCategoryFilter(piece);
    }

    // Switching the toggle off by code sends its change message; the state is
    // cleared first so the handler finds nothing to do and keeps the choice.
    void UncheckSelectAll()
    {
        selectAll = false;
        if (selectAllToggle != null)
            selectAllToggle.SetChecked(false);
    }

    public void OnFocusChanged()
    {
        GameObject focused = cardList != null ? cardList.GetCentreObject() : null;
        if (focused == null)
        {
            SetDetailVisible(false);
            PieceRead.Show(experienceLabel, false);
            PieceRead.Show(experienceBar, false);
            return;
        }
        SetDetailVisible(true);
        PieceRead.Show(experienceLabel, true);
        PieceRead.Show(experienceBar, true);
        if (cardMode)
        {
            CardView view = focused.GetComponentInChildren<CardView>();
            ShowCardExperience(view != null ? view.cardId : null);
        }
        else
        {
            GearView view = focused.GetComponentInChildren<GearView>();
            ShowEquipmentExperience(view != null ? view.gearId : null);
        }
    }

    public void ShowCardExperience(string id)
    {
        CardData record = CardPiece.FindOwned(id);
        CardPiece piece = record != null ? CardPiece.Of(record) : null;
        if (piece == null)
        {
            NoData(record != null ? record.GetTemplateId() : id);
            return;
        }
        PieceRead.ShowBar(experienceBar, experienceLabel, piece.expTable, piece.level, piece.exp, piece.level >= CardPiece.LevelLimit());
    }

    public void ShowEquipmentExperience(string id)
    {
        ItemData record = ItemPiece.FindOwned(id);
        ItemPiece piece = record != null ? ItemPiece.Of(record) : null;
        if (piece == null)
        {
            NoData(record != null ? record.GetTemplateId() : id);
            return;
        }
        PieceRead.ShowBar(experienceBar, experienceLabel, piece.expTable, piece.level, piece.exp, piece.level + 1 >= RuneInfo.MaxLevel);
    }

    void NoData(string templateId)
    {
        DebugConsole.LogTimed(S.NoDefinitionPrefix + templateId);
        if (experienceBar != null)
            experienceBar.SetFillRatio(0f);
        PieceRead.SetText(experienceLabel, S.NoDataText);
    }

    public void OnDetailClick()
    {
        GameObject focused = cardList != null ? cardList.GetCentreObject() : null;
        if (focused == null)
            return;
        if (cardMode)
        {
            CardView view = focused.GetComponentInChildren<CardView>();
            string id = view != null ? view.cardId : null;
            CardData record = CardPiece.FindOwned(id);
            if (record == null)
                DebugConsole.LogTimed(S.MissingCard + id);
            else if (CardPiece.Of(record) != null)
                ScreenOpener.OpenCardDetail(id, null, null, null);
        }
        else
        {
            GearView view = focused.GetComponentInChildren<GearView>();
            string id = view != null ? view.gearId : null;
            ItemData record = ItemPiece.FindOwned(id);
            if (record == null)
                DebugConsole.LogTimed(S.MissingItem + id);
            else if (ItemPiece.Of(record) != null)
                ScreenOpener.OpenGearDetail(id, null, null, null);
        }
    }

    public void OnBackClick() { ScreenStack.Instance().Back(gameObject); }

    // The detail area's first widget with the experience line; the second hidden.
    public void ShowDetailWidgets()
    {
        PieceRead.Show(detailWidgetB, false);
        PieceRead.Show(detailWidgetA, true);
        PieceRead.Show(experienceLabel, true);
        PieceRead.Show(experienceBar, true);
    }

    public void HideDetailWidgets()
    {
        PieceRead.Show(detailWidgetB, false);
        PieceRead.Show(detailWidgetA, false);
        PieceRead.Show(experienceLabel, false);
        PieceRead.Show(experienceBar, false);
    }

    public void SetDetailVisible(bool visible) { PieceRead.Show(detailPanel, visible); }

    public void OnSortClick() { OpenChoices(FillSortChoices); }
    public void OnStarFilterClick() { OpenChoices(FillStarFilterChoices); }
    public void OnCategoryFilterClick() { OpenChoices(FillCategoryFilterChoices); }

    static void OpenChoices(ScreenCallback fill) { ScreenStack.Instance().OpenOverlay(S.ChoicePopup, fill); }

    static ItemListBuilder ListOf(GameObject popup) { return popup != null ? popup.GetComponent<ItemListBuilder>() : null; }

    public void FillSortChoices(GameObject popup)
    {
        ItemListBuilder list = ListOf(popup);
        if (list == null)
            return;
        if (cardMode)
            ChoiceOptions.Fill(list, ChoiceOptions.CardOrders, ChoiceOptions.CardOrderKey, selection.cardSortKind, OnCardSortChosen);
        else
            ChoiceOptions.Fill(list, ChoiceOptions.EquipmentOrders, ChoiceOptions.EquipmentOrderKey, selection.equipmentSortKind,
                               OnEquipmentSortChosen);
    }

    public void FillStarFilterChoices(GameObject popup)
    {
        ItemListBuilder list = ListOf(popup);
        if (list != null)
            ChoiceOptions.Fill(list, ChoiceOptions.Stars, ChoiceOptions.StarKey,
                               (int)(cardMode ? selection.cardStarFilter : selection.equipmentStarFilter), OnStarFilterChosen);
    }

    public void FillCategoryFilterChoices(GameObject popup)
    {
        ItemListBuilder list = ListOf(popup);
        if (list == null)
            return;
        if (cardMode)
            ChoiceOptions.Fill(list, ChoiceOptions.CardCategories, ChoiceOptions.CardCategoryKey, (int)selection.cardCategoryFilter,
                               OnCardCategoryChosen);
        else
            ChoiceOptions.Fill(list, ChoiceOptions.EquipmentCategories, ChoiceOptions.EquipmentCategoryKey,
                               (int)selection.equipmentCategoryFilter, OnEquipmentCategoryChosen);
    }

    public void OnCardSortChosen(int v)
    {
        if (!cardMode)
            return;
        selection.cardSortKind = v;
        ApplyCardSort();
        Refresh();
    }

    public void OnEquipmentSortChosen(int v)
    {
        if (cardMode)
            return;
        selection.equipmentSortKind = v;
        ApplyEquipmentSort();
        Refresh();
    }

    public void OnStarFilterChosen(int v)
    {
        if (cardMode)
            selection.cardStarFilter = (StarFilter)v;
        else
            selection.equipmentStarFilter = (StarFilter)v;
        AfterFilter();
    }

    public void OnCardCategoryChosen(int v)
    {
        if (!cardMode)
            return;
        selection.cardCategoryFilter = (CardCategoryFilter)v;
        DebugConsole.Log(S.CategoryLinePrefix + ((CardCategoryFilter)v).ToString());
        AfterFilter();
    }

    public void OnEquipmentCategoryChosen(int v)
    {
        if (cardMode)
            return;
        selection.equipmentCategoryFilter = (EquipmentCategoryFilter)v;
        AfterFilter();
    }

    void AfterFilter()
    {
        Refresh();
        UncheckSelectAll();
    }

    public void Refresh()
    {
        ClearList();
        if (cardMode)
            BuildCardList();
        else
            BuildEquipmentList();
        UpdateCountLabel();
    }

    void ClearList()
    {
        if (cardList != null)
            cardList.Clear();
        SetDetailVisible(false);
    }

    public string CountText()
    {
        switch (mode)
        {
        case 0:
            return string.IsNullOrEmpty(selection.mainCardId) ? S.ZeroCount : S.OneCount;
        case 2:
            return string.IsNullOrEmpty(selection.mainEquipmentId) ? S.ZeroCount : S.OneCount;
        case 1:
            return PieceRead.Decimal(selection.materialCardIds.Count);
        case 3:
            return PieceRead.Decimal(selection.materialEquipmentIds.Count);
        default:
            return null;
        }
    }

    void UpdateCountLabel()
    {
        if (countLabel != null)
            countLabel.SetExtraArray(new string[] { CountText() });
    }
}
