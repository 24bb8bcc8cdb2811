using GameJson;
using KorvaEngine;
using R = ProtocolNames.Regions;

// The player's active opponent in the region feature: name, level, icon,
// two values, the status text and the reward items in rows of five; the
// fight (a region battle), the paid action, giving the opponent up, two
// linked screens and the way back.
public class OpponentInfo : MonoBehaviour
{
    public UITextureWidget opponentIcon;
    public UITextWidget opponentNameLabel;
    public UITextWidget secondValueLabel;
    public UITextWidget opponentLevelLabel;
    public UITextWidget firstValueLabel;
    public UITextWidget statusLabel;
    public Component freeMarker;
    public GameObject rewardCellPrefab;
    public JsonData data;
    public GameObject[] rewardCells;
    public Object spareObject;
    public int actionCost;
    public bool leaving;

    void Start() { }

    public JsonData Opponent() { return data != null && data.IsObject() ? data.Find(R.Opponent) : null; }

    public void OnScreenOpen(ScreenOptions options)
    {
        data = RegionContext.Instance().opponentData;
        JsonData o = Opponent();
        RegionUi.SetPlainText(opponentNameLabel, RegionRules.Text(o, R.Name));
        RegionUi.SetText(firstValueLabel, TextFormat.Fill(PopupText.Lookup(R.FirstTemplateKey), new object[] { RegionRules.Text(o, R.OpponentAmount) }));
        RegionUi.SetText(statusLabel, RegionRules.Text(o, R.StatusText));
        RegionUi.SetText(secondValueLabel, TextFormat.Fill(PopupText.Lookup(R.SecondTemplateKey), new object[] { RegionRules.Text(o, R.SecondValue) }));
        string level = RegionRules.Text(o, R.OpponentLevel);
        RegionUi.SetText(opponentLevelLabel, RegionUi.IsRightToLeft() ? level + R.LevelSuffix : R.LevelPrefix + level);
        actionCost = RegionRules.Int(data != null && data.IsObject() ? data.Find(R.Counters) : null, R.ActionCost);
        AssetLoader.Instance().LoadAsync(IconPath.Resolve(RegionRules.Text(o, R.IconKind), RegionRules.Text(o, R.IconId)), OnIconLoaded);
        RegionUi.Show(freeMarker, actionCost == 0);
        JsonData rewards = o != null && o.IsObject() ? o.Find(R.OpponentRewards) : null;
        int count = rewards != null && rewards.IsArray() ? rewards.Count() : 0;
        rewardCells = new GameObject[count];
        for (int i = 0; i < count; ++i)
        {
            rewardCells[i] = RegionUi.Place(rewardCellPrefab, transform, RegionRules.CellPosition(i), RegionUi.Name(i + 1));
            RewardItemCell cell = rewardCells[i] != null ? rewardCells[i].GetComponent<RewardItemCell>() : null;
            if (cell != null)
                cell.Show(rewards.ItemAt(i));
        }
    }

    public void OnBackClick()
    {
        ScreenStack.Instance().Back(gameObject);
        RegionContext.Instance().InvokeDetailClose();
    }

    public void OnFirstLinkClick() { ScreenStack.Instance().Open(R.RegionLinkPath); }

    public void OnSecondLinkClick() { ScreenStack.Instance().Open(R.SpotListPath); }

    public void OnFightClick()
    {
        string opponentId = RegionRules.Text(Opponent(), R.OpponentId);
        FightController.OpenBattle(battle => battle.StartMode10(OnBattleFinished, opponentId));
    }

    public void OnBattleFinished(bool won, JsonData result)
    {
        Debug.Log(R.BattleDoneLine);
        if (result == null || this == null)
            return;
        RegionContext.Instance().RequestStatus();
        Debug.Log(R.ResultLine);
        LeaveOpponent();
    }

    public void OnPaidActionClick()
    {
        if (actionCost != 0)
            ScreenStack.Instance().OpenOverlay(R.ConfirmPath, OnActionDialogOpened);
        else
            PaidAction();
    }

    public void OnActionDialogOpened(GameObject dialog)
    {
        LabelHolder holder = dialog != null ? dialog.GetComponentInChildren<LabelHolder>() : null;
        if (holder == null)
            return;
        holder.SetTextAndArray(R.ActionAskKey, new[] { RegionRules.Decimal(actionCost) });
        holder.SetResultCallback(OnActionConfirmed);
    }

    public void OnActionConfirmed(int result)
    {
        if (result == 1 && this != null)
            PaidAction();
    }

    public void PaidAction()
    {
        HttpRequester.Instance().Send(ProtocolNames.Paths.RegionPaidAction, null, OnActionAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnActionAnswer(Response answer)
    {
        if (!ScreenStack.Answered(this, answer))
            return;
        JsonData reply = answer.GetData();
        // The charge is the cost shown before this answer; the balance the
        // answer carries wins over it.
        RegionRules.ApplyCharge(reply, null, actionCost);
        RegionUi.SetText(statusLabel, RegionRules.Text(reply != null && reply.IsObject() ? reply.Find(R.Opponent) : null, R.StatusText));
        actionCost = RegionRules.Int(reply != null && reply.IsObject() ? reply.Find(R.Counters) : null, R.ActionCost);
        RegionUi.Show(freeMarker, actionCost == 0);
    }

    public void OnQuitClick()
    {
        HttpRequester.Instance().Send(ProtocolNames.Paths.RegionQuit, null, OnQuitAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnQuitAnswer(Response answer)
    {
        JsonData reply = Response.Succeeded(answer) ? answer.GetData() : null;
        DebugConsole.Log(reply != null ? JsonText.Write(reply) : "");
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (reply != null)
            LeaveOpponent();
    }

    public void LeaveOpponent()
    {
        // Leaving happens once: a battle result and a quit answer that both
        // arrive leave one screen, not two.
        if (leaving)
            return;
        leaving = true;
        Debug.Log(R.LeaveLine);
        ScreenStack.Instance().Back(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.RegionPending, null, OnPendingReloaded);
    }

    public static void OnPendingReloaded(Response answer)
    {
        JsonData reply = Response.Succeeded(answer) ? answer.GetData() : null;
        DebugConsole.Log(reply != null ? JsonText.Write(reply) : "");
        if (reply == null)
            return;
        RegionContext context = RegionContext.Instance();
        context.pendingData = reply;
        context.detailMode = 1;
        context.InvokeDetailReload();
    }

    public void OnIconLoaded(Object asset)
    {
        if (this != null)
            RegionUi.SetTexture(opponentIcon, asset);
    }
}

// One reward item: its icon and stars; a tap opens the item's detail.
public class RewardItemCell : MonoBehaviour
{
    public Transform starParent;
    public UITextureWidget iconTexture;
    public int itemId;
    public int amount;
    public int extraA;
    public int extraB;
    public int extraC;

    void Start() { }

    void Update() { }

    public void Show(JsonData item)
    {
        if (item == null || !item.IsObject() || !item.HasKey(R.ItemId))
            return;
        itemId = RegionRules.Int(item, R.ItemId);
        amount = RegionRules.Int(item, R.OpponentAmount);
        extraA = Optional(item, R.ExtraA);
        extraB = Optional(item, R.ExtraB);
        extraC = Optional(item, R.ExtraC);
        AssetLoader.Instance().LoadAsync(IconPath.ForId(RegionRules.Decimal(itemId)), OnIconLoaded);
        CardFace card = CardFace.Find(RegionRules.Decimal(itemId));
        int stars = card != null ? card.stars : 0;
        for (int i = 0; starParent != null && i < stars && i < starParent.childCount; ++i)
            starParent.GetChild(i).gameObject.SetActive(true);
    }

    static int Optional(JsonData item, string name)
    {
        JsonData member = item.Find(name);
        return member != null && member.GetScalar() != null ? JsonText.ToNumber(member) : 0;
    }

    public void OnClick()
    {
        ScreenOpener.OpenWithMoreArgs(RegionRules.Decimal(itemId), amount, 0, extraA, extraB, extraC, null, null, null, false);
    }

    public void OnIconLoaded(Object asset)
    {
        if (this != null)
            RegionUi.SetTexture(iconTexture, asset);
    }
}
