using GameJson;
using KorvaEngine;
using R = ProtocolNames.Rewards;

// A list of reward entries fetched in one request, with the player's three
// balances; each entry shows by kind a fixed picture, a card or an item.
public class RewardTableScreen : MonoBehaviour
{
    public GameObject unusedA;
    public GameObject unusedB;
    public GameObject itemPrefab;
    public UIChildLayout itemList;
    public UITextWidget coinsLabel;
    public UITextWidget gemsLabel;
    public UITextWidget thirdCurrencyLabel;
    public GameObject[] items;
    public GameObject unusedC;

    public void OnScreenOpen(ScreenOptions args) { Open(args); }

    public void Open(ScreenOptions args)
    {
        if (args != null)
            args.animate = true;
        RefreshBalances();
        RequestList();
        ScreenStack.Instance().CloseTop(gameObject);
    }

    void RequestList() { HttpRequester.Instance().Send(ProtocolNames.Paths.RewardTable, null, OnListAnswer); }

    public void Reload()
    {
        if (itemList != null)
            for (int i = itemList.transform.childCount - 1; i >= 0; --i)
                Destroy(itemList.transform.GetChild(i).gameObject);
        RequestList();
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void RefreshBalances()
    {
        PlayerProfile profile = PlayerSession.Profile;
        if (profile == null)
            return;
        if (coinsLabel != null)
            coinsLabel.SetText(RewardRules.Decimal(profile.GetCoins()));
        if (gemsLabel != null)
            gemsLabel.SetText(RewardRules.Decimal(profile.GetGems()));
        if (thirdCurrencyLabel != null)
            thirdCurrencyLabel.SetText(RewardRules.Decimal(profile.GetThirdCurrency()));
    }

    public void Back() { ScreenStack.Instance().Back(gameObject); }

    public void OnListAnswer(Response answer)
    {
        if (!ScreenStack.AnsweredOrBack(this, answer))
            return;
        JsonData data = answer.GetData();
        DebugConsole.Log(R.TableLine + (data != null ? JsonText.Write(data) : ""));
        JsonData list = data != null && data.HasKey(R.TableList) ? data.Find(R.TableList) : null;
        int n = list != null && list.IsArray() ? list.Count() : 0;
        items = new GameObject[n];
        for (int i = 0; i < n && itemList != null; ++i)
        {
            JsonData entry = list.ItemAt(i);
            items[i] = RewardGrid.Place(itemPrefab, itemList.transform, RewardRules.TableName(entry, i), new Vector3(0f, 0f, -1f));
            RewardTableItem item = items[i] != null ? items[i].GetComponent<RewardTableItem>() : null;
            if (item != null)
                item.Setup(entry, i, R.TableList, this);
        }
        if (itemList != null)
            itemList.ArrangeChildren();
    }
}

// One reward of the table.
public class RewardTableItem : MonoBehaviour
{
    public UIImageWidget kindImage;
    public UIWidget iconWidget;
    public Behaviour starEffect;
    public GameTextLabel nameLabel;
    public UITextWidget amountLabel;
    public Component frame;
    public Transform starRow;
    public JsonData entry;
    public string listName;
    public RewardTableScreen owner;
    public int position;

    void Plain(string picture)
    {
        if (kindImage == null)
            return;
        kindImage.SetImageName(picture);
        if (kindImage.transform.parent != null)
            kindImage.transform.parent.gameObject.SetActive(true);
        if (nameLabel != null)
            nameLabel.SetText(RecordRead.TextOrEmpty(entry, R.TableName));
        kindImage.gameObject.SetActive(true);
    }

    public void Setup(JsonData shown, int at, string list, RewardTableScreen screen)
    {
        entry = shown;
        position = at;
        listName = list;
        owner = screen;
        string kind = RecordRead.TextOrEmpty(shown, R.TableKind);
        string id = RecordRead.TextOrEmpty(shown, R.TableId);
        if (kind == R.TableKindA)
            Plain(R.TablePictureA);
        else if (kind == R.TableKindB)
            Plain(R.TablePictureB);
        else if (kind == R.TableKindC)
            Plain(R.TablePictureC);
        else if (kind == R.TableKindCard)
        {
            string path = RewardRules.IconFor(id);
            if (path != null && iconWidget != null)
                AssetLoader.Instance().LoadAsync(path, PictureApply(path));
            CardInfo card = DataTable.Instance().Find(id);
            int stars = RewardRules.Stars(card != null ? card.GetGrade() : 0, starRow != null ? starRow.childCount : 0);
            for (int i = 0; i < stars; ++i)
                starRow.GetChild(i).gameObject.SetActive(true);
            if (starEffect != null)
                starEffect.enabled = true;
            if (iconWidget != null)
                iconWidget.gameObject.SetActive(true);
            if (nameLabel != null)
                nameLabel.SetText(card != null ? card.GetName() : "");
        }
        else if (kind == R.TableKindItem)
        {
            int n;
            if (RecordRead.TryParseInt(id, out n) && n >= 0 && iconWidget != null)
            {
                string path = IconPath.InFolderC(id);
                AssetLoader.Instance().LoadAsync(path, PictureApply(path));
            }
            RuneInfo item = ItemTemplateTable.Instance().Find(id);
            if (iconWidget != null)
                iconWidget.gameObject.SetActive(true);
            if (nameLabel != null)
            {
                nameLabel.SetTextKey(ProtocolNames.TextKeys.RewardTableName);
                nameLabel.SetExtraArray(new[] { item != null ? item.GetName() : "" });
            }
        }
        if (amountLabel != null)
            amountLabel.SetText(RecordRead.TextOrEmpty(shown, R.TableAmount));
    }

    // The card's or the item's picture, one callback for both loads: the
    // texture on the icon widget, and the pictures' shared no-texture line
    // naming the entry by its identifier when the widget then shows none.
    public AssetCallback PictureApply(string path)
    {
        return new TextureApply {
            widget = iconWidget, record = entry, idMember = R.TableId, path = path,
            log = TextureApply.FailureLog.ConsoleWhenShownNone,
        }.Callback();
    }

    public void OnClick() { ScreenOpener.Open(RecordRead.TextOrEmpty(entry, R.TableId), "", "", null, false); }

    public void LogPress(bool flag) { DebugConsole.Log(R.TablePressLine + flag); }
}

// The buttons that open the reward screens from the screens that already
// show the player's rewards: the reward list opens the table, the entries
// to claim and the reward log, the achievements screen the steps, the step
// ladder the split entry panel.
public class RewardScreenOpener : MonoBehaviour
{
    public void OpenTable() { ScreenStack.Instance().Open(ProtocolNames.Rewards.TableScreenPath); }
    public void OpenSteps() { ScreenStack.Instance().Open(ProtocolNames.Rewards.StepScreenPath); }
    public void OpenEntries() { ScreenStack.Instance().Open(ProtocolNames.Rewards.EntryScreenPath); }
    public void OpenPages() { ScreenStack.Instance().Open(ProtocolNames.Rewards.PagedScreenPath); }
    public void OpenSplitEntry() { ScreenStack.Instance().Open(ProtocolNames.Rewards.SplitScreenPath); }
}
