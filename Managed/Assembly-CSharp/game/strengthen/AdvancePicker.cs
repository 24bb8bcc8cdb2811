using System.Collections.Generic;
using KorvaEngine;
using S = ProtocolNames.Strengthen;

// The card list of the advance screen: the player picks the card to advance
// (mode 0: growth-1 cards from level 10), then one duplicate of it (mode 1)
// or the evolve materials its template names (mode 2, up to the named
// count). Choices are made on the shared selection; confirming goes back and
// tells the opener.
public class AdvancePicker : MonoBehaviour
{
    public CardLoop cardList;
    public GameObject detailPanel;
    public Component singleModeObjectA;
    public UITickBox selectAllToggle;
    public GameTextLabel modeTitleLabel;
    public Component singleModeObjectB;
    public Component singleModeObjectC;
    public Component focusInfoA;
    public Component focusInfoB;
    public GameTextLabel countLabel;
    public GameTextLabel captionLabelA;
    public GameTextLabel captionLabelB;
    public GameTextLabel captionLabelC;
    public GameTextLabel kindLabel;
    public GameTextLabel captionLabelD;
    public GameTextLabel listTitleLabel;
    public StrengthenOpData selection;
    public OpDataCallback onDone;
    public string pendingUncheckId;
    public bool lineupOnly;
    public int mode;

    static void SetKey(GameTextLabel label, string key)
    {
        if (label != null)
            label.SetTextKey(key);
    }

    void Start()
    {
        SetKey(captionLabelA, S.PickerCaptionA);
        SetKey(captionLabelB, S.PickerCaptionB);
        SetKey(captionLabelC, S.PickerCaptionC);
        if (captionLabelC != null)
            captionLabelC.SetExtraArray(new string[] { S.ZeroCount });
        SetKey(captionLabelD, S.PickerCaptionD);
    }

    // The stack keeps its waiting blocker over the picker until the card
    // collection has been reloaded (the reload's answer takes it down). An
    // opener calls Show in its open callback, right after this message; the
    // card menu opens the picker on its own, and without a Show no reload
    // would ever take the blocker down: on a later frame the picker shows
    // itself, listing the cards ready to advance on a selection of its own.
    public void OnScreenOpen(ScreenOptions options)
    {
        if (options != null)
            options.animate = true;
        GameConfig.Instance.Delay(ShowOnItsOwn);
    }

    public void ShowOnItsOwn()
    {
        if (this != null && selection == null)
            Show(new StrengthenOpData(), 0, null);
    }

    public void Show(StrengthenOpData selection, int mode, OpDataCallback onDone)
    {
        gameObject.SetActive(true);
        this.onDone = onDone;
        this.mode = mode;
        this.selection = selection;
        SetDetailVisible(false);
        SetKey(kindLabel, S.PickerKindCards);
        gameObject.BroadcastMessage(S.ListedKindMessage, 0, SendMessageOptions.DontRequireReceiver);
        if (cardList != null)
            cardList.onFocusChanged = OnFocusChanged;
        bool single = mode == 0;
        PieceRead.Show(singleModeObjectB, single);
        PieceRead.Show(singleModeObjectC, single);
        PieceRead.Show(singleModeObjectA, single);
        PieceRead.Show(selectAllToggle, false);
        if (mode == 1)
            SetKey(modeTitleLabel, S.PickerTitleMulti);
        else if (mode == 2)
            SetKey(modeTitleLabel, S.PickerTitleMulti2);
        PlayerSession session = PlayerSession.Instance();
        if (session != null)
            session.RequestCards();
        SetKey(listTitleLabel, S.PickerListCards);
        UpdateCountLabel();
        if (selectAllToggle != null)
            selectAllToggle.SetChecked(false);
    }

    public void OnCards(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer == null || answer.IsEmpty() || !answer.IsSuccess())
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        GameConfig.Instance.Delay(OnRefreshDelayDone);
    }

    public void OnRefreshDelayDone()
    {
        ApplyCardSort();
        BuildCardList();
    }

    public void ApplyCardSort() { PickerLists.ApplyCardSort(selection); }

    CardPiece MainCard() { return CardPiece.Find(selection.mainCardId); }

    // The main card's evolve rule; false when it has none of the form id_count.
    bool TryRule(out string target, out int count)
    {
        CardPiece main = MainCard();
        target = null;
        count = 0;
        return main != null && main.TryEvolveRule(out target, out count);
    }

    public bool IsEligible(CardPiece piece, string id, int level)
    {
        switch (mode)
        {
        case 0:
            return piece != null && level >= CardInfo.MaxLevel && piece.growth == 1;
        case 1:
        {
            if (PickerLists.InLineupCards(id) || string.Equals(id, selection.mainCardId, System.StringComparison.Ordinal))
                return false;
            CardPiece main = MainCard();
            return main != null && piece != null && string.Equals(piece.templateId, main.templateId, System.StringComparison.Ordinal);
        }
        case 2:
        {
            if (PickerLists.InLineupCards(id))
                return false;
            string target;
            int count;
            CardPiece main = MainCard();
            if (main == null || string.IsNullOrEmpty(main.evolveRule))
                return false;
            main.TryEvolveRule(out target, out count);
            return piece != null && string.Equals(piece.templateId, target, System.StringComparison.Ordinal);
        }
        default:
            return true;
        }
    }

    bool IsSelected(string id)
    {
        switch (mode)
        {
        case 0:
            return string.Equals(id, selection.mainCardId, System.StringComparison.Ordinal);
        case 1:
            return selection.HasMaterialCard(id);
        case 2:
            return selection.HasEvolveCard(id);
        default:
            return false;
        }
    }

    bool PassesStarFilter(CardPiece piece) { return PickerLists.StarPasses(selection.cardStarFilter, piece != null ? piece.stars : 0, piece != null); }

    bool PassesCategoryFilter(CardPiece piece) { return PickerLists.CardCategoryPasses(selection, piece); }

    public List<CardPiece> ListedCards()
    {
        List<CardPiece> listed = new List<CardPiece>();
        foreach (string id in SortOption.Walk(PickerLists.CardIds(mode == 0 && lineupOnly), selection.cardSortKind, SortOption.CardTop))
        {
            CardData record = CardPiece.FindOwned(id);
            if (record == null)
                continue;
            CardPiece piece = CardPiece.Of(record);
            if (PassesStarFilter(piece) && PassesCategoryFilter(piece) && IsEligible(piece, id, record.GetLevel()))
                listed.Add(piece ?? CardPiece.Bare(record));
        }
        return listed;
    }

    public void BuildCardList()
    {
        List<CardPiece> listed = ListedCards();
        if (cardList != null)
        {
            cardList.Bind(OnEntryToggled, null);
            foreach (CardPiece p in listed)
                cardList.AddElement(p.id, p.level, IsSelected(p.id));
            cardList.Build(true);
        }
        if (PickerLists.CardIds(mode == 0 && lineupOnly).Count > 0)
            SetDetailVisible(true);
        if (mode == 0)
        {
            gameObject.BroadcastMessage(S.StarValueMessage, selection.cardStarFilter, SendMessageOptions.DontRequireReceiver);
            gameObject.BroadcastMessage(S.CardCategoryMessage, selection.cardCategoryFilter, SendMessageOptions.DontRequireReceiver);
        }
    }

    void Uncheck(string id) { gameObject.BroadcastMessage(S.UncheckCardMessage, id, SendMessageOptions.DontRequireReceiver); }

    public bool OnEntryToggled(string id, bool on)
    {
        switch (mode)
        {
        case 0:
            if (on)
            {
                if (!string.IsNullOrEmpty(selection.mainCardId))
                    Uncheck(selection.mainCardId);
                selection.mainCardId = id;
            }
            else
                selection.mainCardId = null;
            break;
        case 1:
            if (on)
            {
                UncheckAllMaterials();
                selection.materialCardIds.Add(id);
            }
            else
                selection.materialCardIds.Remove(id);
            break;
        case 2:
            if (on)
            {
                string target;
                int count;
                TryRule(out target, out count);
                if (selection.evolveCardIds.Count != count)
                    StrengthenOpData.AddOnce(selection.evolveCardIds, id);
                else
                {
                    pendingUncheckId = id;
                    ScreenStack.Instance().OpenOverlay(S.NoticeScreen, OnLimitNoticeOpened);
                }
            }
            else
                selection.evolveCardIds.Remove(id);
            break;
        }
        UpdateCountLabel();
        return true;
    }

    public void OnLimitNoticeOpened(GameObject popup)
    {
        TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
        if (panel == null)
        {
            // Without the notice the entry is switched off at once.
            OnLimitNoticeClosed(0);
            return;
        }
        panel.SetTexts(S.LimitKey, S.NoticeSecondKey);
        panel.SetResultCallback(OnLimitNoticeClosed);
    }

    public void OnLimitNoticeClosed(int choice)
    {
        if (pendingUncheckId != null)
            Uncheck(pendingUncheckId);
        pendingUncheckId = null;
    }

    public void UncheckAllMaterials()
    {
        foreach (string id in selection.materialCardIds)
            Uncheck(id);
        selection.materialCardIds.Clear();
    }

    public string CountText()
    {
        switch (mode)
        {
        case 0:
            return string.IsNullOrEmpty(selection.mainCardId) ? S.ZeroCount : S.OneCount;
        case 1:
            return PieceRead.Decimal(selection.materialCardIds.Count);
        case 2:
            return PieceRead.Decimal(selection.evolveCardIds.Count);
        default:
            return null;
        }
    }

    void UpdateCountLabel()
    {
        if (countLabel != null)
            countLabel.SetExtraArray(new string[] { CountText() });
    }

    public void OnFocusChanged()
    {
        if (cardList == null || cardList.GetCentreObject() == null)
        {
            SetDetailVisible(false);
            PieceRead.Show(focusInfoA, false);
            PieceRead.Show(focusInfoB, false);
        }
        else
            SetDetailVisible(true);
    }

    public void SetDetailVisible(bool visible) { PieceRead.Show(detailPanel, visible); }

    public void OnDetailClick()
    {
        GameObject focused = cardList != null ? cardList.GetCentreObject() : null;
        CardView view = focused != null ? focused.GetComponentInChildren<CardView>() : null;
        if (view == null)
            return;
        CardData record = CardPiece.FindOwned(view.cardId);
        if (record == null)
            DebugConsole.LogTimed(S.MissingCard + view.cardId);
        else if (CardPiece.Of(record) != null)
            ScreenOpener.OpenCardDetail(view.cardId, null, null, null);
    }

    public void OnConfirmClick()
    {
        ScreenStack.Instance().Back(gameObject);
        if (onDone != null)
            onDone(selection);
    }

    public void OnSortClick() { ScreenStack.Instance().OpenOverlay(S.ChoicePopup, FillSortChoices); }
    public void OnStarFilterClick() { ScreenStack.Instance().OpenOverlay(S.ChoicePopup, FillStarFilterChoices); }
    public void OnCategoryFilterClick() { ScreenStack.Instance().OpenOverlay(S.ChoicePopup, FillCategoryFilterChoices); }

    static ItemListBuilder ListOf(GameObject popup) { return popup != null ? popup.GetComponent<ItemListBuilder>() : null; }

    public void FillSortChoices(GameObject popup)
    {
        ItemListBuilder list = ListOf(popup);
        if (list != null)
            ChoiceOptions.Fill(list, ChoiceOptions.CardOrders, ChoiceOptions.CardOrderKey, selection.cardSortKind, OnSortChosen);
    }

    public void FillStarFilterChoices(GameObject popup)
    {
        ItemListBuilder list = ListOf(popup);
        if (list != null)
            ChoiceOptions.Fill(list, ChoiceOptions.Stars, ChoiceOptions.StarKey, (int)selection.cardStarFilter, OnStarFilterChosen);
    }

    public void FillCategoryFilterChoices(GameObject popup)
    {
        ItemListBuilder list = ListOf(popup);
        if (list != null)
            ChoiceOptions.Fill(list, ChoiceOptions.CardCategories, ChoiceOptions.CardCategoryKey, (int)selection.cardCategoryFilter,
                               OnCategoryFilterChosen);
    }

    public void OnSortChosen(int v)
    {
        selection.cardSortKind = v;
        ApplyCardSort();
        Refresh();
    }

    public void OnStarFilterChosen(int v)
    {
        selection.cardStarFilter = (StarFilter)v;
        Refresh();
        UncheckSelectAll();
    }

    public void OnCategoryFilterChosen(int v)
    {
        selection.cardCategoryFilter = (CardCategoryFilter)v;
        Refresh();
        UncheckSelectAll();
    }

    public void OnLineupOnlyChanged(bool on)
    {
        if (on != lineupOnly)
        {
            lineupOnly = on;
            Refresh();
        }
        UncheckSelectAll();
    }

    void UncheckSelectAll()
    {
        if (selectAllToggle != null)
            selectAllToggle.SetChecked(false);
    }

    public void Refresh()
    {
        if (cardList != null)
            cardList.Clear();
        SetDetailVisible(false);
        BuildCardList();
        UpdateCountLabel();
    }
}
