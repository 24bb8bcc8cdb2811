using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using S = ProtocolNames.Strengthen;

// The material strengthen screen: the player picks one owned card (card
// mode) or item (item mode) and feeds it other owned pieces; the server
// raises the target's experience and level. The choice lives in a
// `StrengthenOpData` that the picker edits. Fees and gained experience are
// computed in integers: the percentages and star factors are whole numbers
// of hundredths and tenths, so a fee never drifts by a float rounding.
public class StrengthenScreen : MonoBehaviour
{
    // Material items of this many stars or more ask for a confirmation.
    public const int PreciousItemStars = 5;
    public const int GuideStep = 10;
    public static readonly Vector3 RightToLeftFeePosition = new Vector3(-750f, -35f, -10f);

    public StrengthenOpData op = new StrengthenOpData();
    public Transform targetSlot;
    public GameObject cardViewPrefab;
    public GameObject itemViewPrefab;
    public GameObject targetPanel;
    public GameObject infoPanel;
    public UIImageWidget expBar;
    public UITextWidget levelLabel;
    public UITextWidget expLabel;
    public UITextWidget coinsLabel;
    public UITextWidget feeLabel;
    public Transform feePanel;
    public GameObject targetCardView;
    public RecyclingList materialList;
    public GameTextLabel titleLabel;
    public float shownFee;
    public int groupBonus;
    public int reportByMessage;
    public int itemMode;
    public float gainedExp;

    void Start()
    {
        if (GameConfig.GetLocale() == GameConfig.RightToLeftLocale)
        {
            if (feePanel != null)
                feePanel.localPosition = RightToLeftFeePosition;
            // The fee is read from the right in that locale: the label's
            // right edge sits at its position.
            if (feeLabel != null)
            {
                feeLabel.SetOrigin(UIWidget.Origin.Right);
                feeLabel.transform.localPosition = RightToLeftFeePosition;
            }
        }
        if (titleLabel != null)
            titleLabel.SetTextKey(ProtocolNames.TextKeys.StrengthenTitle);
    }

    // The screen stays covered by the waiting blocker until the group
    // answer takes it down (every branch of `OnGroupAnswer` does).
    public void Open(ScreenOptions options)
    {
        if (options != null)
            options.animate = true;
        // The lineups first, so that the pickers leave the pieces they hold
        // out of the materials even when no lineup screen was opened before.
        PlayerSession session = PlayerSession.Instance();
        if (session != null)
            session.RequestLineups();
        RequestGroupBonus();
    }

    public void OnScreenOpen(ScreenOptions options) { Open(options); }

    // The card menu's entry: equipment true shows item mode.
    public void ShowKind(bool equipment) { SetMode(equipment ? 1 : 0); }

    bool IsItemMode() { return itemMode != 0; }

    public void SetMode(int mode)
    {
        if (materialList != null)
            materialList.fillItem = FillMaterialObject;
        itemMode = mode;
        gameObject.BroadcastMessage(S.ModeMessage, mode != 0 ? 1 : 0, SendMessageOptions.DontRequireReceiver);
        PieceRead.Show(targetPanel, false);
        PieceRead.Show(infoPanel, false);
        ShowCoins();
        shownFee = 0f;
        PieceRead.SetText(feeLabel, PieceRead.Decimal((int)System.Math.Floor(shownFee)));
        PlayerSession session = PlayerSession.Instance();
        session.RequestGroup();
        session.StrengthenFlag = 1;
    }


    // The player's coins, the balance the fees are paid in.
    static int Coins()
    {
        PlayerProfile profile = PlayerSession.Profile;
        return profile != null ? profile.GetCoins() : 0;
    }

    void ShowCoins() { PieceRead.SetText(coinsLabel, PieceRead.Decimal(Coins())); }

    // The picker's callback with the edited choice.
    public void Refresh(StrengthenOpData chosen)
    {
        PieceRead.Show(targetPanel, false);
        op = chosen ?? op;
        if (IsItemMode())
            RefreshItem();
        else
            RefreshCard();
        ShowMaterials();
        PieceRead.SetText(feeLabel, IsItemMode() ? ItemFee() : CardFee());
    }

    void ClearTargetView()
    {
        if (targetCardView != null)
            Destroy(targetCardView);
        targetCardView = null;
        if (targetSlot != null && targetSlot.childCount > 0)
        {
            Transform child = targetSlot.GetChild(0);
            child.parent = null;
            Destroy(child.gameObject);
        }
    }

    GameObject PlaceTargetView(GameObject prefab, string id)
    {
        PieceRead.Show(targetPanel, true);
        GameObject view = prefab != null ? Instantiate(prefab) as GameObject : null;
        if (view == null)
            return null;
        view.transform.parent = targetSlot;
        view.transform.localPosition = new Vector3(0f, 0f, -1f);
        view.transform.localScale = Vector3.one;
        view.name = S.TargetViewPrefix + id;
        return view;
    }

    void RefreshCard()
    {
        ClearTargetView();
        if (string.IsNullOrEmpty(op.mainCardId))
        {
            PieceRead.Show(infoPanel, false);
            return;
        }
        CardPiece target = CardPiece.Find(op.mainCardId);
        if (target == null)
        {
            DebugConsole.LogTimedAlt(S.MissingCard + op.mainCardId);
            return;
        }
        op.materialCardIds.Remove(op.mainCardId);
        if (target.level >= target.LevelCap())
        {
            op.mainCardId = null;
            PieceRead.Show(infoPanel, false);
            Notice(S.CardAtMaxKey);
            return;
        }
        targetCardView = PlaceTargetView(cardViewPrefab, target.id);
        CardView view = targetCardView != null ? targetCardView.GetComponentInChildren<CardView>() : null;
        if (view != null)
            view.Setup(target.id, target.level, false);
        PieceRead.Show(infoPanel, true);
        PieceRead.SetText(levelLabel, S.LevelPrefix + PieceRead.Decimal(target.level));
        PieceRead.ShowBar(expBar, expLabel, target.expTable, target.level, target.exp, false);
    }

    void RefreshItem()
    {
        ClearTargetView();
        if (string.IsNullOrEmpty(op.mainEquipmentId))
        {
            PieceRead.Show(infoPanel, false);
            return;
        }
        ItemPiece target = ItemPiece.Find(op.mainEquipmentId);
        if (target == null)
        {
            DebugConsole.LogTimedAlt(S.MissingItem + op.mainEquipmentId);
            return;
        }
        op.materialEquipmentIds.Remove(op.mainEquipmentId);
        if (target.level >= RuneInfo.MaxLevel - 1)
        {
            op.mainEquipmentId = null;
            PieceRead.Show(infoPanel, false);
            Notice(S.ItemAtMaxKey);
            return;
        }
        GameObject view = PlaceTargetView(itemViewPrefab, target.id);
        GearView gear = view != null ? view.GetComponentInChildren<GearView>() : null;
        if (gear != null)
            gear.Setup(target.id, target.level, false);
        PieceRead.Show(infoPanel, true);
        PieceRead.SetText(levelLabel, S.LevelPrefix + PieceRead.Decimal(target.level));
        PieceRead.ShowBar(expBar, expLabel, target.expTable, target.level, target.exp, target.level + 1 >= RuneInfo.MaxLevel);
    }

    List<string> Materials() { return IsItemMode() ? op.materialEquipmentIds : op.materialCardIds; }

    public void ShowMaterials()
    {
        JsonData list = JsonText.Parse("[]");
        foreach (string id in Materials())
            list.Append(JsonText.FromString(id));
        if (materialList != null)
            materialList.SetData(list);
    }

    // Each material is shown as a picked tile; tapping it drops the material.
    public void FillMaterialObject(GameObject item, JsonData node)
    {
        PickedTile tile = item != null ? item.GetComponentInChildren<PickedTile>() : null;
        if (tile == null || node == null)
            return;
        if (IsItemMode())
            tile.ShowEquipment(node.ToText());
        else
            tile.ShowCard(node.ToText());
    }

    public void OnCardTileRemoved(string id) { RemoveCardMaterial(id); }
    public void OnEquipmentTileRemoved(string id) { RemoveItemMaterial(id); }

    public void RemoveCardMaterial(string id)
    {
        op.materialCardIds.Remove(id);
        PieceRead.SetText(feeLabel, CardFee());
        ShowMaterials();
    }

    public void RemoveItemMaterial(string id)
    {
        op.materialEquipmentIds.Remove(id);
        PieceRead.SetText(feeLabel, ItemFee());
        ShowMaterials();
    }

    static int Factor(int[] table, int stars)
    {
        int i = Mathf.Clamp(stars - 1, 0, table.Length - 1);
        return table[i];
    }

    // The experience one material card gives: its base and own experience
    // raised by the bonus percentage, then by its star factor.
    internal static long CardMaterialExp(CardPiece m, int bonusPercent)
    {
        long w = (long)(m.baseExp + m.exp) * (100 + bonusPercent) / 100;
        return w * Factor(CardInfo.ExpFactors, m.stars) / 10;
    }

    internal static long ItemMaterialExp(ItemPiece m, int bonusPercent)
    {
        return (long)(m.exp + m.baseExp) * (100 + bonusPercent) / 100;
    }

    // Whole tens of coins for the experience at the target's cost factor.
    internal static long FeeFor(long exp, int costFactor) { return exp * costFactor / 10 * 10; }

    // The fees read the bonus of the player's group as the session holds it
    // (the group answer the screen asks for on a mode change), not the
    // screen's own copy of the bonus answer; no group gives no bonus, and a
    // negative percentage counts as none.
    internal static int SessionBonusPercent()
    {
        PlayerSession session = PlayerSession.Instance();
        SessionExtra group = session != null ? session.Group : null;
        return group != null ? System.Math.Max(0, group.GetBonusPercent()) : 0;
    }

    public string CardFee()
    {
        if (string.IsNullOrEmpty(op.mainCardId))
            return S.EmptyFee;
        int bonus = SessionBonusPercent();
        long sum = 0;
        foreach (string id in op.materialCardIds)
        {
            CardPiece m = CardPiece.Find(id);
            if (m != null)
                sum += CardMaterialExp(m, bonus);
        }
        CardPiece target = CardPiece.Find(op.mainCardId);
        gainedExp = sum;
        if (target == null)
            return S.EmptyFee;
        return FeeFor(sum, Factor(CardInfo.CostFactors, target.stars)).ToString(System.Globalization.CultureInfo.InvariantCulture);
    }

    public string ItemFee()
    {
        if (string.IsNullOrEmpty(op.mainEquipmentId))
            return S.EmptyFee;
        shownFee = 0f;
        int bonus = SessionBonusPercent();
        long sum = 0;
        foreach (string id in op.materialEquipmentIds)
        {
            ItemPiece m = ItemPiece.Find(id);
            if (m != null)
                sum += ItemMaterialExp(m, bonus);
        }
        ItemPiece target = ItemPiece.Find(op.mainEquipmentId);
        if (target == null)
            return S.EmptyFee;
        return FeeFor(sum, Factor(RuneInfo.CostFactors, target.stars)).ToString(System.Globalization.CultureInfo.InvariantCulture);
    }

    public float CardMaterialWorth(string id)
    {
        CardPiece m = CardPiece.Find(id);
        return m == null ? 0f : (float)(m.baseExp + m.exp) * Factor(CardInfo.CostFactors, m.stars) * 3;
    }

    public float ItemMaterialWorth(string id)
    {
        ItemPiece m = ItemPiece.Find(id);
        return m == null ? 0f : (float)(m.exp + m.baseExp);
    }

    void Notice(string key) { NoticeWith(key); }

    internal static void NoticeWith(string key)
    {
        ScreenStack.Instance().OpenOverlay(S.NoticeScreen, popup => {
            TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
            if (panel != null)
                panel.SetTexts(key, S.NoticeSecondKey);
        });
    }

    public void ChooseTarget() { OpenPicker(IsItemMode() ? 2 : 0); }

    public void ChooseMaterials()
    {
        if (!IsItemMode() && string.IsNullOrEmpty(op.mainCardId))
        {
            Notice(S.NoTargetKey);
            return;
        }
        OpenPicker(IsItemMode() ? 3 : 1);
    }

    void OpenPicker(int kind)
    {
        ScreenStack.Instance().OpenWithCallback(S.PickerScreen, screen => {
            CardEquipmentPicker picker = screen != null ? screen.GetComponent<CardEquipmentPicker>() : null;
            if (picker != null)
                picker.Show(op, kind, Refresh, 1);
        });
    }

    // The screen stack's return message: the picker has closed.
    public void OnScreenReveal(ScreenOptions options) { Refresh(op); }

    public void ShowTargetDetails()
    {
        if (targetSlot == null || targetSlot.childCount == 0)
            return;
        if (IsItemMode())
        {
            ScreenOpener.OpenGearDetail(op.mainEquipmentId, null, null, null);
            return;
        }
        CardPiece card = CardPiece.Find(op.mainCardId);
        if (card != null)
            ScreenOpener.OpenWithMoreArgs(card.templateId, card.level, 0, card.extraCount, card.optionB, card.optionC, null, null, null, false);
    }

    public void Close()
    {
        PlayerSession.Instance().StrengthenFlag = 1;
        ScreenStack.Instance().Back(gameObject);
    }

    public void RequestGroupBonus() { HttpRequester.Instance().Send(ProtocolNames.Paths.GroupMine, null, OnGroupAnswer); }

    // The bonus is the group's: its answer first brings the player's status
    // (the group standing the session keeps) up to date.
    public void OnGroupAnswer(Response answer)
    {
        PlayerSession.Instance().RequestStatus();
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer == null || answer.IsEmpty() || !answer.IsSuccess())
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        JsonData data = answer.GetData();
        groupBonus = data != null ? System.Math.Max(0, PieceRead.Int(data, S.BonusMember)) : 0;
        GameFlow.Instance().RunStep(GuideStep);
    }

    public void RefreshWithBalance(int value)
    {
        ShowCoins();
        Refresh(op);
        GameFlow.Instance().RunStep(GuideStep);
    }

    public void SendAuxRequest()
    {
        HttpRequester.Instance().Send(ProtocolNames.Paths.StrengthenAux, null,
                                      answer => DebugConsole.Log(S.AnswerPrefix + (answer != null ? answer.ToText() : "")));
    }

    // --- requests and results ---------------------------------------------

    public string JoinCardMaterials() { return PieceRead.Join(op.materialCardIds, S.MaterialSeparator); }
    public string JoinItemMaterials() { return PieceRead.Join(op.materialEquipmentIds, S.MaterialSeparator); }

    public MultipartForm CardForm()
    {
        MultipartForm form = new MultipartForm();
        form.AddField(S.CardMaterialsField, JoinCardMaterials());
        form.AddField(S.CardTargetField, op.mainCardId);
        return form;
    }

    internal MultipartForm ItemForm()
    {
        MultipartForm form = new MultipartForm();
        form.AddField(S.ItemMaterialsField, JoinItemMaterials());
        form.AddField(S.ItemTargetField, op.mainEquipmentId);
        return form;
    }

    void Post(string path, MultipartForm form, ResponseCallback callback)
    {
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(path, form, callback);
    }

    public void Preview()
    {
        if (IsItemMode())
            PreviewItem();
        else
            PreviewCard();
    }

    void PreviewCard()
    {
        if (string.IsNullOrEmpty(op.mainCardId))
            Notice(S.NoTargetKey);
        else if (op.materialCardIds.Count > 0)
            Post(ProtocolNames.Paths.StrengthenCardPreview, CardForm(), OnCardPreview);
        else
            Notice(S.NoMaterialsKey);
    }

    void PreviewItem()
    {
        if (string.IsNullOrEmpty(op.mainEquipmentId))
            Notice(S.NoTargetKey);
        else if (op.materialEquipmentIds.Count > 0)
            Post(ProtocolNames.Paths.StrengthenItemPreview, ItemForm(), OnItemPreview);
        else
            Notice(S.NoMaterialsKey);
    }

    public void Strengthen()
    {
        Debug.Log(S.StrengthenLine);
        if (IsItemMode())
            StrengthenItem();
        else
            StrengthenCard();
    }

    public void StrengthenAndReport(int value)
    {
        reportByMessage = value;
        Strengthen();
    }

    // The first precious material card: more than three stars, or level 6
    // or more; none when every material is plain.
    public string FirstPreciousCard()
    {
        foreach (string id in op.materialCardIds)
        {
            CardPiece m = CardPiece.Find(id);
            if (m != null && (m.stars > 3 || m.level >= 6))
                return id;
        }
        return null;
    }

    public string FirstPreciousItem()
    {
        foreach (string id in op.materialEquipmentIds)
        {
            ItemPiece m = ItemPiece.Find(id);
            if (m != null && m.stars >= PreciousItemStars)
                return id;
        }
        return null;
    }

    void StrengthenCard()
    {
        if (string.IsNullOrEmpty(op.mainCardId))
        {
            Notice(S.NoTargetKey);
            return;
        }
        if (op.materialCardIds.Count == 0)
        {
            Notice(S.NoMaterialsKey);
            return;
        }
        CardPiece target = CardPiece.Find(op.mainCardId);
        if (target != null && target.level >= target.LevelCap())
        {
            Notice(S.CardAtMaxKey);
            return;
        }
        if (FirstPreciousCard() != null)
            Confirm(S.CardConfirmKey, SendCardStrengthen);
        else
            SendCardStrengthen(1);
    }

    void StrengthenItem()
    {
        if (string.IsNullOrEmpty(op.mainEquipmentId))
        {
            Notice(S.NoTargetKey);
            return;
        }
        if (op.materialEquipmentIds.Count == 0)
        {
            Notice(S.NoMaterialsKey);
            return;
        }
        if (FirstPreciousItem() != null)
            Confirm(S.ItemConfirmKey, SendItemStrengthen);
        else
            SendItemStrengthen(1);
    }

    static void Confirm(string key, ChoiceCallback then)
    {
        ScreenStack.Instance().OpenOverlay(S.ConfirmScreen, popup => {
            LabelHolder holder = popup != null ? popup.GetComponent<LabelHolder>() : null;
            if (holder == null)
            {
                PopupLog.Warn(S.ConfirmScreen + " has no message popup: nothing is sent");
                return;
            }
            holder.SetTextKey(key);
            holder.SetResultCallback(then);
        });
    }

    public void SendCardStrengthen(int button)
    {
        if (button == 1)
            Post(ProtocolNames.Paths.StrengthenCard, CardForm(), OnCardStrengthened);
    }

    public void SendItemStrengthen(int button)
    {
        if (button == 1)
            Post(ProtocolNames.Paths.StrengthenItem, ItemForm(), OnItemStrengthened);
    }

    // The result an answer names, checked against the session: the target
    // must still be owned, and the level, experience and (for a
    // strengthening) the charged fee must be numbers in range (a level
    // beyond the target's cap or below its old level, or a negative amount,
    // is refused).
    public class Outcome
    {
        public string id;
        public int oldLevel;
        public int oldExp;
        public int newLevel;
        public int newExp;
        public int fee;
    }

    public static Outcome ReadOutcome(Response answer, string id, StrengthenResultForm form)
    {
        bool card = form.IsCard;
        string levelMember = form.LevelMember;
        JsonData data = answer.GetData();
        if (data == null || !data.IsObject())
            return Refuse("no data");
        int oldLevel, oldExp, cap;
        if (card)
        {
            CardPiece t = CardPiece.Find(id);
            if (t == null)
                return Refuse("the card " + id + " is no longer owned");
            oldLevel = t.level;
            oldExp = t.exp;
            cap = t.LevelCap();
        }
        else
        {
            ItemPiece t = ItemPiece.Find(id);
            if (t == null)
                return Refuse("the item " + id + " is no longer owned");
            oldLevel = t.level;
            oldExp = t.exp;
            cap = RuneInfo.MaxLevel - 1;
        }
        int newExp, newLevel;
        if (!form.TryValues(data, out newExp, out newLevel))
            return Refuse("the experience " + PieceRead.Text(data, S.ExpMember) + " or the level " + PieceRead.Text(data, levelMember) + " of " + id +
                          " is missing or no number");
        // Only a strengthening charges: a preview answer need not name a fee.
        // The fee is in coins, under the player record's coins member.
        int fee = form.IsPreview ? 0 : PieceRead.ParseOr(PieceRead.Text(data, ProtocolNames.Screens.Coins), int.MinValue);
        if (newLevel < oldLevel || newLevel > cap)
            return Refuse("the new level " + PieceRead.Text(data, levelMember) + " of " + id + " lies outside " + oldLevel + ".." + cap);
        if (newExp < 0)
            return Refuse("the experience " + PieceRead.Text(data, S.ExpMember) + " of " + id + " is no count");
        if (fee < 0)
            return Refuse("the fee " + PieceRead.Text(data, ProtocolNames.Screens.Coins) + " is no count");
        return new Outcome { id = id, oldLevel = oldLevel, oldExp = oldExp, newLevel = newLevel, newExp = newExp, fee = fee };
    }

    static Outcome Refuse(string why)
    {
        DebugConsole.LogTimedAlt(S.RefusedAnswer + why);
        Debug.LogWarning(S.RefusedAnswer + why);
        return null;
    }

    bool Answered(Response answer)
    {
        DebugConsole.Log(S.AnswerPrefix + (answer != null ? answer.ToText() : ""));
        ScreenStack.Instance().ShowTopOnly(gameObject);
        return answer != null && answer.IsSuccess();
    }

    public void OnCardPreview(Response answer) { Previewed(answer, true); }
    internal void OnItemPreview(Response answer) { Previewed(answer, false); }

    void Previewed(Response answer, bool card)
    {
        if (!Answered(answer))
            return;
        StrengthenResultForm form = StrengthenResultForm.For(card, true);
        Outcome o = ReadOutcome(answer, card ? op.mainCardId : op.mainEquipmentId, form);
        if (o != null)
            OpenResult(o, form);
    }

    // The preview closed without strengthening: the choice stays, and the
    // coins and the fee are shown again.
    public void OnResultClosed()
    {
        ShowCoins();
        PieceRead.SetText(feeLabel, IsItemMode() ? ItemFee() : CardFee());
    }

    public void OnCardStrengthened(Response answer) { Strengthened(answer, true); }
    internal void OnItemStrengthened(Response answer) { Strengthened(answer, false); }

    void Strengthened(Response answer, bool card)
    {
        if (!Answered(answer))
            return;
        StrengthenResultForm form = StrengthenResultForm.For(card, false);
        Outcome o = ReadOutcome(answer, card ? op.mainCardId : op.mainEquipmentId, form);
        if (o == null)
            return;
        // A charge above the balance cannot have been paid: the answer does
        // not match this player's coins.
        PlayerProfile profile = PlayerSession.Profile;
        if (profile != null && o.fee > profile.GetCoins())
        {
            Refuse("the fee " + PieceRead.Decimal(o.fee) + " is above the coins " + PieceRead.Decimal(profile.GetCoins()));
            return;
        }
        if (profile != null)
            profile.SetCoins(profile.GetCoins() - o.fee);
        // The open panel that hears the broadcast measures the gain from the
        // session's copy, so the new progress is stored after the broadcast.
        if (reportByMessage != 0)
        {
            string[] values = { o.id, PieceRead.Decimal(o.newExp), PieceRead.Decimal(o.oldLevel), PieceRead.Decimal(o.newLevel) };
            Messaging.Broadcast(card ? S.CardResultMessage : S.EquipResultMessage, values);
            reportByMessage = 0;
        }
        else
            OpenResult(o, form);
        PlayerSession session = PlayerSession.Instance();
        if (card)
            PieceRead.SetProgress(session.cards, o.id, o.newLevel, o.newExp);
        else
            PieceRead.SetProgress(session.items, o.id, o.newLevel, o.newExp);
        Materials().Clear();
        ShowCoins();
    }

    // The values are taken before the session's copy is updated, so the
    // panel shows the gain from the old experience whenever it loads.
    void OpenResult(Outcome o, StrengthenResultForm form)
    {
        ScreenStack.Instance().OpenWithCallback(S.ResultScreen, screen => form.Fill(screen, o, this));
    }
}
