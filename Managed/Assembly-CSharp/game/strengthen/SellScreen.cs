using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using S = ProtocolNames.Strengthen;

// The screen where the player sells cards and items for gold: pieces are
// added through the picker, shown as tiles in two grids with the total sale
// value, removed by tapping a tile, and sold with one request. Rare or
// high-level pieces ask for a confirmation first, a card with an extra count
// for a typed number. The new balance is the server's: the answer names it.
public class SellScreen : MonoBehaviour
{
    public const int PreciousStars = 4;
    public const int PreciousLevel = 6;
    public const int CurrencyEventKind = 1;

    public StrengthenOpData selection = new StrengthenOpData();
    public UIChildLayout cardTileGrid;
    public UIChildLayout equipmentTileGrid;
    public GameObject tilePrefab;
    public UITextWidget goldLabel;
    public UITextWidget totalLabel;
    public GameTextLabel captionLabelE;
    public GameTextLabel captionLabelF;
    public int cardTotal;
    public int equipmentTotal;
    // True once the lineup answer the screen asked for on opening has come:
    // the picker's lists leave out the lineup's pieces, so nothing is sold
    // before it is known.
    public bool lineupsReady;
    // True while a sell request is unanswered: a second tap would sell the
    // same pieces again.
    public bool sellPending;

    void Start()
    {
        if (captionLabelE != null)
            captionLabelE.SetTextKey(S.SellCaptionA);
        if (captionLabelF != null)
            captionLabelF.SetTextKey(S.SellCaptionB);
    }

    static PlayerData Player() { PlayerSession s = PlayerSession.Instance(); return s != null ? s.GetPlayer() : null; }

    static int Gold() { PlayerData p = Player(); return p != null ? p.GetCurrency() : 0; }

    void ShowGold() { PieceRead.SetText(goldLabel, PieceRead.Decimal(Gold())); }

    // The screen stays under the waiting blocker until the lineups have been
    // reloaded; opening marks the owned pieces as possibly changed.
    public void OnScreenOpen(ScreenOptions options)
    {
        if (options != null)
            options.animate = true;
        cardTotal = 0;
        equipmentTotal = 0;
        lineupsReady = false;
        ShowGold();
        PlayerSession session = PlayerSession.Instance();
        if (session == null)
            return;
        session.StrengthenFlag = 1;
        session.RequestLineups();
    }

    // The session's broadcast after the lineups were reloaded. A failed or
    // refused answer goes back: the screen cannot tell which pieces are in
    // the lineup.
    public void OnLineups(Response answer) { OnLineupRefreshed(answer); }

    public void OnLineupRefreshed(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!ScreenSteps.LineupsTaken(answer))
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        lineupsReady = true;
    }

    // The picker above has closed.
    public void OnScreenReveal(ScreenOptions options)
    {
        ShowGold();
        RebuildCardTiles(selection);
        RebuildEquipmentTiles(selection);
    }

    static void ClearGrid(UIChildLayout grid)
    {
        Transform t = grid.transform;
        for (int i = 0; i < t.childCount; ++i)
            Destroy(t.GetChild(i).gameObject);
        t.DetachChildren();
    }

    PickedTile PlaceTile(UIChildLayout grid)
    {
        GameObject tile = tilePrefab != null ? Instantiate(tilePrefab) as GameObject : null;
        if (tile == null)
            return null;
        tile.transform.parent = grid.transform;
        tile.transform.localPosition = Vector3.zero;
        tile.transform.localScale = Vector3.one;
        return tile.GetComponent<PickedTile>();
    }

    static void ReapplyScroll(UIChildLayout grid)
    {
        Transform parent = grid.transform.parent;
        UIScrollArea area = parent != null ? parent.GetComponent<UIScrollArea>() : null;
        if (area != null)
            GameConfig.Instance.Delay(() => { if (area != null) area.ReapplyOffsets(); });
    }

    public void RebuildCardTiles(StrengthenOpData data)
    {
        cardTotal = 0;
        if (cardTileGrid != null)
        {
            ReapplyScroll(cardTileGrid);
            ClearGrid(cardTileGrid);
        }
        foreach (string id in data.materialCardIds)
        {
            PickedTile tile = cardTileGrid != null ? PlaceTile(cardTileGrid) : null;
            if (tile != null)
                tile.ShowCard(id);
            cardTotal += CardValue(id);
        }
        UpdateTotal();
        if (cardTileGrid != null)
            cardTileGrid.ArrangeChildren();
    }

    public void RebuildEquipmentTiles(StrengthenOpData data)
    {
        equipmentTotal = 0;
        if (equipmentTileGrid != null)
        {
            ReapplyScroll(equipmentTileGrid);
            ClearGrid(equipmentTileGrid);
        }
        foreach (string id in data.materialEquipmentIds)
        {
            PickedTile tile = equipmentTileGrid != null ? PlaceTile(equipmentTileGrid) : null;
            if (tile != null)
                tile.ShowEquipment(id);
            equipmentTotal += EquipmentValue(id);
        }
        UpdateTotal();
        if (equipmentTileGrid != null)
            equipmentTileGrid.ArrangeChildren();
    }

    public int Total() { return cardTotal + equipmentTotal; }

    void UpdateTotal() { PieceRead.SetText(totalLabel, PieceRead.Decimal(Total())); }

    public static int CardValue(string id) { CardPiece p = CardPiece.Find(id); return p != null ? p.sale : 0; }

    public static int EquipmentValue(string id) { ItemPiece p = ItemPiece.Find(id); return p != null ? p.sale : 0; }

    // A tile tells which choice it took back; only a chosen id changes the total.
    public void OnCardTileRemoved(string id)
    {
        if (!selection.materialCardIds.Remove(id))
            return;
        if (cardTileGrid != null)
            cardTileGrid.relayoutPending = true;
        cardTotal -= CardValue(id);
        UpdateTotal();
    }

    public void OnEquipmentTileRemoved(string id)
    {
        if (!selection.materialEquipmentIds.Remove(id))
            return;
        if (equipmentTileGrid != null)
            equipmentTileGrid.relayoutPending = true;
        equipmentTotal -= EquipmentValue(id);
        UpdateTotal();
    }

    public void OnAddCardsClick() { ScreenStack.Instance().OpenWithCallback(S.PickerScreen, OnCardPickerOpened); }

    public void OnAddEquipmentClick() { ScreenStack.Instance().OpenWithCallback(S.PickerScreen, OnEquipmentPickerOpened); }

    // The picker in card mode (1) or equipment mode (3) over this screen's
    // selection; its done callback rebuilds the matching tiles.
    public void OnCardPickerOpened(GameObject screen) { ShowPicker(screen, 1, RebuildCardTiles); }

    public void OnEquipmentPickerOpened(GameObject screen) { ShowPicker(screen, 3, RebuildEquipmentTiles); }

    void ShowPicker(GameObject screen, int mode, OpDataCallback done)
    {
        CardEquipmentPicker picker = screen != null ? screen.GetComponent<CardEquipmentPicker>() : null;
        if (picker != null)
            picker.Show(selection, mode, done, 2);
    }

    internal bool HasLockedCard()
    {
        foreach (string id in selection.materialCardIds)
        {
            CardData record = CardPiece.FindOwned(id);
            if (record != null && record.GetOptionA() >= 1)
                return true;
        }
        return false;
    }

    public bool HasPreciousCard()
    {
        foreach (string id in selection.materialCardIds)
        {
            CardPiece p = CardPiece.Find(id);
            if (p != null && (p.stars >= PreciousStars || p.level >= PreciousLevel))
                return true;
        }
        return false;
    }

    public bool HasPreciousEquipment()
    {
        foreach (string id in selection.materialEquipmentIds)
        {
            ItemPiece p = ItemPiece.Find(id);
            if (p != null && p.stars >= PreciousStars)
                return true;
        }
        return false;
    }

    // The first matching warning wins: a card with an extra count asks for
    // the typed number, then precious cards, then precious items.
    public void OnSellClick()
    {
        if (!CanSell())
            return;
        if (HasLockedCard())
            ScreenStack.Instance().OpenOverlay(S.TypedCodePopup, OnLockedWarningOpened);
        else if (HasPreciousCard())
            ScreenStack.Instance().OpenOverlay(S.ConfirmScreen, OnPreciousCardWarningOpened);
        else if (HasPreciousEquipment())
            ScreenStack.Instance().OpenOverlay(S.ConfirmScreen, OnPreciousEquipmentWarningOpened);
        else
            SendSell(1);
    }

    public void OnLockedWarningOpened(GameObject popup)
    {
        ConfirmPopup confirm = popup != null ? popup.GetComponent<ConfirmPopup>() : null;
        if (confirm == null)
        {
            PopupLog.Warn(S.TypedCodePopup + " has no typed-code popup: nothing is sold");
            return;
        }
        confirm.SetTextKey(S.SellWarningKey);
        confirm.PrepareCode();
        confirm.SetResultCallback(SendSell);
    }

    public void OnPreciousCardWarningOpened(GameObject popup) { Warn(popup); }

    public void OnPreciousEquipmentWarningOpened(GameObject popup) { Warn(popup); }

    void Warn(GameObject popup)
    {
        LabelHolder holder = popup != null ? popup.GetComponent<LabelHolder>() : null;
        if (holder == null)
        {
            PopupLog.Warn(S.ConfirmScreen + " has no message popup: nothing is sold");
            return;
        }
        holder.SetTextKey(S.SellWarningKey);
        holder.SetResultCallback(SendSell);
    }

    public string JoinCardIds() { return PieceRead.Join(selection.materialCardIds, ProtocolNames.Fields.SellSeparator); }

    public string JoinEquipmentIds() { return PieceRead.Join(selection.materialEquipmentIds, ProtocolNames.Fields.SellSeparator); }

    bool CanSell()
    {
        if (!lineupsReady)
        {
            Debug.Log(S.SellNotReadyLine);
            return false;
        }
        if (sellPending)
        {
            Debug.Log(S.SellPendingLine);
            return false;
        }
        return true;
    }

    public void SendSell(int choice)
    {
        if (choice != 1 || !CanSell())
            return;
        sellPending = true;
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.SellCards, JoinCardIds());
        form.AddField(ProtocolNames.Fields.SellEquipment, JoinEquipmentIds());
        HttpRequester.Instance().Send(ProtocolNames.Paths.Sell, form, OnSellAnswer);
    }

    // The new balance is the answer's gold member, checked to be a count;
    // the gain reported is the difference to the balance before.
    public void OnSellAnswer(Response answer)
    {
        DebugConsole.Log(S.AnswerPrefix + (answer != null ? answer.ToText() : ""));
        sellPending = false;
        if (answer == null)
            return;
        if (!answer.IsSuccess())
        {
            // A refusal keeps the choice and the gold as they are. The
            // server's reason is for the log, in its own words; the error
            // notice the answer handler opens after this callback shows the
            // game's text in the player's language.
            if (answer.IsEmpty())
                return;
            Debug.LogWarning(S.SellRefusedLine + (answer.GetMessage() ?? ""));
            string own = TextTable.Instance().Get(S.SellRefusedKey);
            if (!string.IsNullOrEmpty(own) && answer.root != null && answer.root.IsObject())
                answer.root.SetMember(ProtocolNames.Members.Message, new JsonData(own));
            return;
        }
        JsonData data = answer.GetData();
        int balance = PieceRead.ParseOr(PieceRead.Text(data, ProtocolNames.Player.Currency), -1);
        if (balance < 0)
        {
            Debug.LogWarning(S.RefusedAnswer + "the sell answer names no gold balance: " + answer.ToText());
            return;
        }
        int gained = balance - Gold();
        if (gained > 0)
            EventRecorder.Instance().RecordValueEvent(CurrencyEventKind, gained);
        PlayerData player = Player();
        if (player != null)
            player.SetCurrency(balance);
        RemoveSold();
        selection.materialCardIds.Clear();
        selection.materialEquipmentIds.Clear();
        cardTotal = 0;
        equipmentTotal = 0;
        RebuildCardTiles(selection);
        RebuildEquipmentTiles(selection);
        UpdateTotal();
        ShowGold();
    }

    // The sold pieces leave the session's stores, so no later screen offers
    // them again before the next reload.
    void RemoveSold()
    {
        PlayerSession session = PlayerSession.Instance();
        if (session == null)
            return;
        if (session.cards != null)
            foreach (string id in selection.materialCardIds)
                session.cards.cardIndex.Remove(id);
        if (session.items != null)
            foreach (string id in selection.materialEquipmentIds)
                session.items.itemIndex.Remove(id);
    }

    public void OnBackClick()
    {
        PlayerSession session = PlayerSession.Instance();
        if (session != null)
            session.StrengthenFlag = 1;
        ScreenStack.Instance().Back(gameObject);
    }
}
