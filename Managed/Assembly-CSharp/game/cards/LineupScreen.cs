using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using C = ProtocolNames.Cards;

// The player's lineups one at a time: the card and gear slots of the lineup
// in view, its numbered title with its custom name, and buttons that step to
// the previous or next lineup (which makes it the active one on the server),
// edit its cards or gear, rename it and buy one more position.
public class LineupScreen : MonoBehaviour
{
    public GameObject renameDialogPrefab;
    public GameObject renameDialog;
    public GearSlotGrid gearGrid;
    public CardSlotGrid cardGrid;
    public PlayerInfoBar playerBar;
    public UITextWidget titleLabel;
    public Component buyButton;
    public Component activateButton;
    public Component previousButton;
    public Component nextButton;
    public Component cardEditButton;
    public Component gearEditButton;
    public Dictionary<string, int> keyToIndex = new Dictionary<string, int>();
    public Dictionary<int, string> indexToKey = new Dictionary<int, string>();
    public string shownKey = ProtocolNames.Codes.NoneMarker;
    public string selectedKey;
    public JsonData[] positions = new JsonData[0];
    public bool emptyPosition;
    public int specialId;
    public int extraPositions;
    public int extraFlag;
    public bool justBought;

    public void OnShown()
    {
        keyToIndex.Clear();
        indexToKey.Clear();
        shownKey = ProtocolNames.Codes.NoneMarker;
    }

    internal void OnShownAgain() { OnShown(); }

    public void OnScreenOpen(ScreenOptions token)
    {
        OnShown();
        Reload(token);
    }

    public void OnBack()
    {
        GameFlow.Instance().RunStep(34);
        ScreenStack.Instance().Back(gameObject);
    }

    public void RequestLineups() { PlayerSession.Instance().RequestLineups(); }

    public void Reload(ScreenOptions token)
    {
        if (token != null)
            token.animate = true;
        shownKey = selectedKey = LineupPlayer.ActiveLineup();
        RequestLineups();
        if (playerBar != null)
            playerBar.Refresh();
    }

    public void EditCards() { OpenCollection(true); }

    public void EditGear() { OpenCollection(false); }

    public void OpenCollection(bool cardMode)
    {
        bool browse = emptyPosition;
        ScreenStack.Instance().OpenWithCallback(C.CollectionScreenPath, screen => {
            CollectionScreen collection = screen != null ? screen.GetComponentInChildren<CollectionScreen>() : null;
            if (collection == null)
                return;
            collection.browseOnly = browse;
            collection.OpenForCards(cardMode, this);
        });
    }

    int IndexOf(string key) { int i; return key != null && keyToIndex.TryGetValue(key, out i) ? i : -1; }

    public void ShowPrevious() { Step(-1); }

    public void ShowNext() { Step(1); }

    void Step(int by)
    {
        string key;
        if (indexToKey.TryGetValue(IndexOf(selectedKey) + by, out key))
            SelectLineup(key);
    }

    public string GetShownKey() { return shownKey; }
    public void SetShownKey(string key) { shownKey = key; }

    public void SpawnHelper()
    {
        renameDialog = renameDialogPrefab != null ? Object.Instantiate(renameDialogPrefab) as GameObject : null;
        if (renameDialog == null)
            return;
        renameDialog.transform.parent = transform;
        renameDialog.transform.localScale = Vector3.one;
        renameDialog.transform.localPosition = new Vector3(0f, 0f, -10f);
        LineupNameDialog dialog = renameDialog.GetComponent<LineupNameDialog>();
        if (dialog != null)
            dialog.Show();
    }

    // A renamed lineup shows its new name at once.
    internal void OnLineupNamed() { ShowTitle(); }

    public void ShowTitle() { SetTitle(TitleOf(selectedKey)); }

    // The title a person reads: the lineup's caption ("Lineup 2", the
    // special lineup's own caption), then its custom name when it has one.
    // The position index the screen counts from 0 is never shown beside
    // the caption's number counted from 1.
    string TitleOf(string key)
    {
        string caption = Caption(IndexOf(key), specialId != 0);
        return LineupNames.Has(key) ? caption + C.TitleSeparator + LineupNames.Get(key) : caption;
    }

    void SetTitle(string text)
    {
        if (titleLabel != null)
            titleLabel.SetText(text);
    }

    internal void OnPlaceholder1() { }
    internal void OnPlaceholder2() { }
    internal void OnPlaceholder3() { }
    internal void OnPlaceholder4() { }
    internal void OnPlaceholder5() { }

    public void OnLineups(Response response) { OnLineupsAnswer(response); }

    public void OnLineupsAnswer(Response response)
    {
        if (!ScreenSteps.LineupsTaken(response))
        {
            ScreenSteps.EndWait(gameObject);
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        ScreenSteps.EndWait(gameObject);
        GameFlow.Instance().RunStep(7);
        if (keyToIndex.Count == 0 && !BuildSlotTable(response.GetData()))
            return;
        if (justBought)
            justBought = false;
        else if (shownKey == ProtocolNames.Codes.NoneMarker)
            selectedKey = LineupPlayer.ActiveLineup();
        if (!keyToIndex.ContainsKey(selectedKey ?? ""))
            selectedKey = indexToKey.Count > 0 ? indexToKey[0] : null;
        if (selectedKey != null)
            ShowLineup(selectedKey);
        if (playerBar != null)
            playerBar.RefreshLineupLine();
    }

    // Lays the answer's lineups out on the positions of the player's level.
    // A key that two positions would share refuses the table with a log line
    // (the screen then shows nothing) instead of failing mid-way.
    public bool BuildSlotTable(JsonData data)
    {
        if (data != null && data.Find(C.LineupSpecial) != null)
            specialId = LineupPositions.IntMember(data, C.LineupSpecial);
        if (data != null && data.Find(C.LineupExtra) != null)
            extraPositions = LineupPositions.IntMember(data, C.LineupExtra);
        if (data != null && data.Find(C.LineupBonus) != null)
            extraFlag = LineupPositions.IntMember(data, C.LineupBonus);
        int count = LineupPositions.Count(LineupPlayer.Level(), specialId, extraPositions, extraFlag, false);
        positions = LineupPositions.Arrange(data != null ? data.Find(C.LineupList) : null, count, specialId);
        keyToIndex.Clear();
        indexToKey.Clear();
        for (int i = 0; i < positions.Length; ++i)
        {
            string key = positions[i] != null ? LineupPositions.KeyOf(positions[i]) : C.EmptyPositionPrefix + ScreenSteps.Decimal(i);
            if (string.IsNullOrEmpty(key) || keyToIndex.ContainsKey(key))
            {
                CardLog.Warn(C.LineupTableRefused + "the key " + key + " of position " + i + " is empty or taken");
                keyToIndex.Clear();
                indexToKey.Clear();
                return false;
            }
            keyToIndex.Add(key, i);
            indexToKey[i] = key;
        }
        return true;
    }

    static bool IsEmptyKey(string key)
    {
        return string.IsNullOrEmpty(key) || key.StartsWith(C.EmptyPositionPrefix, System.StringComparison.Ordinal);
    }

    static string Caption(int index, bool withSpecial)
    {
        TextEntries texts = TextTable.Instance();
        if (withSpecial && index == 0)
            return texts.Get(C.DefaultLineupKey) ?? C.DefaultLineupKey;
        string template = texts.Get(C.NumberedLineupKey) ?? C.NumberedLineupKey;
        return TextFormat.Fill(template, new object[] { ScreenSteps.Decimal(withSpecial ? index : index + 1) });
    }

    public void ShowLineup(string key)
    {
        selectedKey = key;
        if (cardGrid != null)
            cardGrid.LockAll();
        if (gearGrid != null)
            gearGrid.LockAll();
        int level = LineupPlayer.Level();
        if (cardGrid != null)
            cardGrid.SetUnlocked(LevelTable.CardSlots(level), LevelTable.NextCardSlotLevel(level));
        if (gearGrid != null)
            gearGrid.SetUnlocked(LevelTable.GearSlots(level), LevelTable.NextGearSlotLevel(level));
        ScreenSteps.Show(previousButton, true);
        ScreenSteps.Show(nextButton, true);
        ScreenSteps.Show(cardEditButton, true);
        ScreenSteps.Show(gearEditButton, true);
        ScreenSteps.Show(buyButton, false);
        ScreenSteps.Show(activateButton, false);
        int index = IndexOf(key);
        bool last = index == positions.Length - 1;
        string number = C.TitlePrefix + ScreenSteps.Decimal(index);
        SetTitle(TitleOf(key));
        if (IsEmptyKey(key))
        {
            ScreenSteps.Show(activateButton, false);
            emptyPosition = true;
            shownKey = ProtocolNames.Codes.NoneMarker;
            if (level >= 35 && last)
            {
                ScreenSteps.Show(nextButton, false);
                LineupStore offer = LineupPlayer.Store();
                bool forSale = offer != null && offer.price != 0;
                ScreenSteps.Show(buyButton, forSale);
                ScreenSteps.Show(cardEditButton, !forSale);
                ScreenSteps.Show(gearEditButton, !forSale);
                if (forSale)
                {
                    if (cardGrid != null)
                        cardGrid.LockAll();
                    if (gearGrid != null)
                        gearGrid.LockAll();
                }
                return;
            }
        }
        else
        {
            CardPickGuard.Instance().selectedLineupKey = key;
            shownKey = key;
            emptyPosition = false;
            Messaging.Broadcast(C.LineupShownMessage, number);
            LineupStore store = LineupPlayer.Store();
            Lineup shown = store != null ? store.Find(key) : null;
            if (shown != null && cardGrid != null)
                foreach (string id in shown.CardIds())
                    if (id != null)
                        cardGrid.Place(id);
            // The gear row shows the active lineup's gear.
            Lineup active = store != null ? store.Find(LineupPlayer.ActiveLineup()) : null;
            if (active != null && gearGrid != null)
                foreach (string id in active.GearIds())
                    if (id != null)
                        gearGrid.Place(id);
            bool special = key == ScreenSteps.Decimal(specialId);
            if (special)
                ScreenSteps.Show(buyButton, false);
            ScreenSteps.Show(activateButton, !special);
            if (index == 0)
                ScreenSteps.Show(previousButton, false);
        }
        if (last)
            ScreenSteps.Show(nextButton, false);
    }

    public void SelectLineup(string key)
    {
        selectedKey = key;
        if (IsEmptyKey(key))
        {
            shownKey = "";
            ShowLineup(key);
            return;
        }
        pendingKey = key;
        ApplyLineup();
    }

    // The key sent for activation; the player record takes it only once the
    // server has taken it, so a refusal leaves the previous lineup active.
    public string pendingKey;

    public void ApplyLineup()
    {
        ScreenSteps.BeginWait(gameObject);
        MultipartForm form = new MultipartForm();
        form.AddField(C.LineupKey, pendingKey ?? LineupPlayer.ActiveLineup());
        ScreenSteps.Send(ProtocolNames.Paths.LineupActivate, form, OnApplyAnswer);
    }

    public void OnApplyAnswer(Response response)
    {
        ScreenSteps.EndWait(gameObject);
        string key = pendingKey ?? LineupPlayer.ActiveLineup();
        pendingKey = null;
        if (Response.Succeeded(response))
        {
            LineupPlayer.SetActiveLineup(key);
            shownKey = key;
            RequestLineups();
            return;
        }
        CardLog.Warn(C.LineupChoiceRefused + LineupPlayer.ActiveLineup());
    }

    public void AskBuySlot() { ScreenStack.Instance().OpenOverlay(C.LineupBuyPopup, OnBuyPopupOpened); }

    public void OnBuyPopupOpened(GameObject popup) { LineupPurchase.Fill(popup, OnBuyResult); }

    public void OnBuyResult(int result)
    {
        if (result == 1)
            LineupPurchase.Send(gameObject, ProtocolNames.Paths.LineupBuy, OnBuyAnswer);
    }

    public void OnBuyAnswer(Response response)
    {
        if (!LineupPurchase.Paid(gameObject, response))
            return;
        keyToIndex.Clear();
        indexToKey.Clear();
        justBought = true;
        PlayerSession.Instance().RequestLineups();
    }
}
