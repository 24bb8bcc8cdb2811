using System.Globalization;
using GameJson;
using KorvaEngine;
using G = ProtocolNames.Groups;

// The group screens' sums: the exchange clock, the speed-up price, the
// exchange grid's empty cells and the amount popup's steps.
public static class GroupSums
{
    internal static string Decimal(int v) { return v.ToString(CultureInfo.InvariantCulture); }

    static int CeilDiv(int a, int b) { return b <= 0 ? 0 : a / b + (a % b != 0 ? 1 : 0); }

    // Whole minutes of the wait, whole steps of those minutes, the price per
    // step times the steps; no steps without a step length.
    public static int SpeedUpPrice(int waitSeconds, int minutesPerStep, int pricePerStep)
    {
        return pricePerStep * CeilDiv(CeilDiv(waitSeconds, 60), minutesPerStep);
    }

    public static int FillerCount(int cards) { return cards % 4 == 0 ? 0 : 4 - cards % 4; }

    // The amount after one plus step: 1000 more, with no cap (an amount
    // over the limit is refused at submit, with its notice); a text that is
    // no amount starts again from the first step, and the sum stops at the
    // largest whole number rather than wrap round to a negative amount.
    public static int PlusStep(string text)
    {
        int value;
        if (string.IsNullOrEmpty(text) || !int.TryParse(text, NumberStyles.None, CultureInfo.InvariantCulture, out value))
            value = 0;
        long next = (long)value + 1000;
        return next > int.MaxValue ? int.MaxValue : (int)next;
    }
}

// One choice of the emblem or kind picker.
public class GroupPickerCell : MonoBehaviour
{
    public GameObject picture;
    public GameObject mark;
    public string mode;
    public GameObject pickerObject;
    public int currentValue;
    public int value = -1;

    public void Setup(GameObject picker, int cellValue, string cellMode)
    {
        pickerObject = picker;
        value = cellValue;
        mode = cellMode;
    }

    public int GetValue() { return value; }

    public void OnClick()
    {
        if (mode == G.EmblemMode)
        {
            GroupEmblemPicker picker = pickerObject != null ? pickerObject.GetComponent<GroupEmblemPicker>() : null;
            if (picker != null)
                picker.Select(gameObject);
            if (mark != null)
                mark.SetActive(true);
        }
        else if (mode == G.KindMode)
        {
            if (value == currentValue)
            {
                GroupScreens.Notice(ProtocolNames.TextKeys.GroupSameKind);
                return;
            }
            GroupKindPicker picker = pickerObject != null ? pickerObject.GetComponent<GroupKindPicker>() : null;
            if (picker != null)
                picker.Select(gameObject);
            if (mark != null)
                mark.SetActive(true);
        }
    }

    public void RequestCurrentKind()
    {
        ScreenStack.Instance().CloseTop(pickerObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupKinds, null, answer => {
            ScreenStack.Instance().ShowTopOnly(pickerObject);
            int kind;
            if (Response.Succeeded(answer) && RecordRead.TryParseInt(RecordRead.TextOrEmpty(answer.GetData(), G.KindMember), out kind))
                currentValue = kind;
        });
    }
}

// The shared part of the two pickers: the cells' parent, the selection and
// the way back to the info panel.
public abstract class GroupPickerBase : MonoBehaviour
{
    public GameObject grid;
    public GameObject cellPrefab;
    public GameObject ownerObject;
    public GameObject hubObject;
    public GameObject selectedCell;

    protected GroupPickerCell MakeCell(Vector3 position, Vector3 scale, string pictureName, int value, string mode)
    {
        GameObject cell = cellPrefab != null ? Instantiate(cellPrefab) as GameObject : null;
        if (cell == null)
            return null;
        cell.transform.parent = grid != null ? grid.transform : transform;
        cell.transform.localPosition = position;
        cell.transform.localScale = scale;
        GroupPickerCell c = cell.GetComponent<GroupPickerCell>();
        if (c == null)
            return null;
        GroupScreens.SetPicture(c.picture, pictureName);
        c.Setup(gameObject, value, mode);
        return c;
    }

    public abstract void Show(GameObject owner, GameObject hub);

    public void Select(GameObject cell)
    {
        GroupPickerCell previous = selectedCell != null ? selectedCell.GetComponent<GroupPickerCell>() : null;
        if (previous != null && previous.mark != null)
            previous.mark.SetActive(false);
        selectedCell = cell;
    }

    protected int SelectedValue()
    {
        GroupPickerCell c = selectedCell != null ? selectedCell.GetComponent<GroupPickerCell>() : null;
        return c != null ? c.value : -1;
    }

    protected GroupInfoPanel Info() { return ownerObject != null ? ownerObject.GetComponent<GroupInfoPanel>() : null; }

    public void Close()
    {
        if (ownerObject != null)
            ownerObject.SetActive(true);
        Destroy(gameObject);
    }
}

// Fifty emblems in a grid of six columns; the first is selected at start.
public class GroupEmblemPicker : GroupPickerBase
{
    public const int EmblemCount = 50;

    public static string CellName(int value)
    {
        return (value >= 10 ? G.EmblemCellLong : G.EmblemCellShort) + value.ToString(CultureInfo.InvariantCulture);
    }

    public static Vector3 CellPosition(int i) { return new Vector3(i % 6 * 100 - 250, 150 - i / 6 * 100, 0f); }

    public override void Show(GameObject owner, GameObject hub)
    {
        for (int i = 0; i < EmblemCount; ++i)
        {
            int v = i + 1;
            GroupPickerCell cell = MakeCell(CellPosition(i), Vector3.one, G.EmblemPrefix + v.ToString(CultureInfo.InvariantCulture), v,
                                            G.EmblemMode);
            if (cell == null)
                continue;
            cell.name = CellName(v);
            if (i == 0)
            {
                selectedCell = cell.gameObject;
                if (cell.mark != null)
                    cell.mark.SetActive(true);
            }
        }
        ownerObject = owner;
        hubObject = hub;
    }

    public void Confirm()
    {
        if (selectedCell == null)
            return;
        MultipartForm form = new MultipartForm();
        form.AddField(G.Emblem, SelectedValue().ToString(CultureInfo.InvariantCulture));
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupEmblem, form, OnAnswer);
        ScreenStack.Instance().CloseTop(hubObject);
    }

    public void OnAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(hubObject);
        if (!Response.Succeeded(answer))
            return;
        GroupScreens.Notice(G.EmblemChangedKey);
        GroupInfoPanel info = Info();
        if (info != null)
            GroupScreens.SetPicture(info.emblemImage, G.EmblemPrefix + SelectedValue().ToString(CultureInfo.InvariantCulture));
        Close();
    }
}

// The kinds other than the current one, in one row, and the server's text
// about the current kind.
public class GroupKindPicker : GroupPickerBase
{
    public UITextWidget currentKindLabel;

    static readonly string[] s_Pictures = { G.KindPicture1, G.KindPicture2, G.KindPicture3, G.KindPicture4 };

    // The kinds offered beside the current one.
    public static int[] Offered(string currentKind)
    {
        System.Collections.Generic.List<int> kinds = new System.Collections.Generic.List<int>();
        for (int k = 1; k <= 4; ++k)
            if (k.ToString(CultureInfo.InvariantCulture) != currentKind)
                kinds.Add(k);
        return kinds.ToArray();
    }

    public override void Show(GameObject owner, GameObject hub)
    {
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupKinds, null, OnCurrentKindAnswer);
        PlayerSession.Instance().RequestGroup();
        float x = -140f;
        foreach (int k in Offered(RecordRead.TextOrEmpty(GroupInfoPanel.OwnGroup(), G.Kind)))
        {
            MakeCell(new Vector3(x, 0f, -1f), new Vector3(1.3f, 1.3f, 0f), s_Pictures[k - 1], k, G.KindMode);
            x += 140f;
        }
        ownerObject = owner;
        hubObject = hub;
    }

    public void OnCurrentKindAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (Response.Succeeded(answer) && currentKindLabel != null)
        {
            currentKindLabel.SetEncoding(false);
            currentKindLabel.Text = RecordRead.TextOrEmpty(answer.GetData(), G.KindText);
        }
    }

    // The kind request puts up no waiting overlay: a second tap while it
    // runs sends nothing more.
    public bool sending;

    public void Confirm()
    {
        if (selectedCell == null || sending)
            return;
        MultipartForm form = new MultipartForm();
        form.AddField(G.Kind, SelectedValue().ToString(CultureInfo.InvariantCulture));
        sending = HttpRequester.Instance().Send(ProtocolNames.Paths.GroupKindChange, form, OnAnswer);
    }

    public void OnAnswer(Response answer)
    {
        sending = false;
        ScreenStack.Instance().ShowTopOnly(hubObject);
        // A picker closed before its answer came changes nothing more.
        if (this == null || !Response.Succeeded(answer))
            return;
        GroupScreens.Notice(G.KindChangedKey);
        GroupInfoPanel info = Info();
        if (info != null)
            GroupScreens.SetPicture(info.kindImage, G.KindPrefix + SelectedValue().ToString(CultureInfo.InvariantCulture));
        PlayerSession.Instance().RequestGroup();
        Close();
    }
}

// The group's card rewards from the group info: each row claimable once.
public class RewardClaimList : MonoBehaviour
{
    public GameObject screen;
    public GameObject unused2;
    public GameObject rowPrefab;
    public GameObject[] rows;
    public UIChildLayout grid;

    public void Fill(GameObject screenObject)
    {
        if (grid != null)
            foreach (Transform child in grid.transform)
                Destroy(child.gameObject);
        JsonData own = GroupInfoPanel.OwnGroup();
        JsonData list = own != null && own.HasKey(G.RewardList) ? own.Find(G.RewardList) : null;
        int count = list != null && list.IsArray() ? list.Count() : 0;
        screen = screenObject;
        rows = new GameObject[count];
        for (int i = 0; i < count; ++i)
        {
            GameObject row = rowPrefab != null ? Instantiate(rowPrefab) as GameObject : null;
            if (row == null)
                continue;
            row.transform.parent = grid != null ? grid.transform : transform;
            row.transform.localPosition = new Vector3(0f, 0f, -1f);
            row.transform.localScale = Vector3.one;
            row.name = i.ToString(CultureInfo.InvariantCulture);
            RewardClaimRow r = row.GetComponent<RewardClaimRow>();
            if (r != null)
                r.Setup(list.ItemAt(i), i, this);
            rows[i] = row;
        }
        Relayout();
    }

    public void Relayout()
    {
        if (grid != null)
            grid.ArrangeChildren();
    }

    public void Back() { ScreenStack.Instance().Back(screen); }

    public void SetKind(int kind) { }
}

// One reward: the card, its description and the state button.
public class RewardClaimRow : MonoBehaviour
{
    public UIImageWidget stateImage;
    public UITextureWidget picture;
    public GameTextLabel descLabel;
    public GameTextLabel nameLabel;
    public Transform stars;
    public RewardClaimList list;
    public JsonData entry;
    public string rewardId;
    public string state;
    // The state button's caption: what the state means to the player
    // (locked, claim, claimed), beside its picture.
    public GameTextLabel stateLabel;

    bool sending;

    void SetButton(string pictureName, bool enabled)
    {
        if (stateLabel != null)
            stateLabel.SetTextKey(pictureName == G.RewardWaiting ? G.RewardLockedKey : pictureName == G.RewardClaimable ? G.RewardClaimKey
                                                                                                                      : G.RewardClaimedKey);
        if (stateImage == null)
            return;
        stateImage.SetImageName(pictureName);
        Collider collider = stateImage.transform.parent != null ? stateImage.transform.parent.GetComponent<Collider>() : null;
        if (collider != null)
            collider.enabled = enabled;
    }

    public void Setup(JsonData reward, int position, RewardClaimList owner)
    {
        entry = reward;
        list = owner;
        rewardId = RecordRead.TextOrEmpty(reward, G.RewardId);
        state = RecordRead.TextOrEmpty(reward, G.RewardState);
        string card = RecordRead.TextOrEmpty(reward, G.CardId);
        Debug.Log(G.RewardLog + card);
        AssetLoader.Instance().LoadAsync(IconPath.ForId(card), asset => {
            if (this != null && picture != null && asset is Texture2D)
                picture.SetTexture(asset as Texture2D);
        });
        CardInfo record = DataTable.Instance().Find(card);
        int shown = record != null ? record.GetGrade() : 0;
        if (stars != null)
            for (int i = 0; i < stars.childCount; ++i)
                stars.GetChild(i).gameObject.SetActive(i < shown);
        if (nameLabel != null)
            nameLabel.SetText(record != null ? record.GetName() : "");
        if (descLabel != null)
            descLabel.SetText(RecordRead.TextOrEmpty(reward, G.Description));
        if (state == ProtocolNames.Codes.Code0)
            SetButton(G.RewardWaiting, false);
        else if (state == ProtocolNames.Codes.Code1)
            SetButton(G.RewardClaimable, true);
        else if (state == ProtocolNames.Codes.Code2)
            SetButton(G.RewardClaimed, false);
    }

    public void OnClaimClick()
    {
        if (state != ProtocolNames.Codes.Code1 || sending)
            return;
        MultipartForm form = new MultipartForm();
        form.AddField(G.RewardId, rewardId);
        sending = true;
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupRewardClaim, form, OnClaimAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    // A claimed reward is claimed once: the row's state follows the answer,
    // so a second tap sends nothing.
    public void OnClaimAnswer(Response answer)
    {
        sending = false;
        // A fill of the list while the claim was out removed this row: the
        // waiting overlay still goes, and the new rows show what their page
        // holds.
        bool removed = this == null;
        ScreenStack.Instance().ShowTopOnly(removed ? null : gameObject);
        if (removed)
            return;
        if (Response.Succeeded(answer))
        {
            state = ProtocolNames.Codes.Code2;
            SetButton(G.RewardClaimed, false);
        }
        else
            DebugConsole.Log(G.SettingsFailed);
    }

    public void OnPictureClick() { ScreenOpener.OpenCardDetail(RecordRead.TextOrEmpty(entry, G.CardId), null, null, null); }

    public void OnPress(bool pressed) { DebugConsole.Log(G.RowPressed + (pressed ? "True" : "False")); }
}

// One of the reward list's kind tabs.
public class RewardKindTab : MonoBehaviour
{
    public GameObject icon;
    public GameObject listObject;
    public int kind = -1;

    public int GetKind() { return kind; }

    public void Setup(GameObject list, int tabKind)
    {
        listObject = list;
        kind = tabKind;
        if (tabKind >= 0 && tabKind <= 9)
            GroupScreens.SetPicture(icon, G.RewardKindPrefix + tabKind.ToString(CultureInfo.InvariantCulture));
    }

    public void OnClick()
    {
        RewardClaimList list = listObject != null ? listObject.GetComponent<RewardClaimList>() : null;
        if (list != null)
            list.SetKind(kind);
    }
}

// Two fixed paid options on one target and the way to the amount popup.
public class PaidOptionsPopup : MonoBehaviour
{
    public const int Option1Price = 100;
    public const int Option2Price = 20;

    public UITextWidget textA;
    public UITextWidget textB;
    public UITextWidget textC;
    public GameObject amountPopupPrefab;
    public GameObject screen;
    public bool paid;
    public GameObject unused;
    public int targetId = -1;

    bool sending;

    static void SetKeyText(UITextWidget label, string key)
    {
        if (label != null)
            label.Text = (TextTable.Instance().Get(key) ?? "").Replace(G.PaidFrom, G.PaidTo);
    }

    public void Setup(GameObject screenObject, int target)
    {
        SetKeyText(textA, G.PaidText1);
        SetKeyText(textB, G.PaidText2);
        SetKeyText(textC, G.PaidText3);
        screen = screenObject;
        targetId = target;
    }

    void Ask(string key, ChoiceCallback onResult)
    {
        if (targetId == -1)
            return;
        ScreenStack.Instance().OpenOverlay(G.ConfirmPath, dialog => {
            ConfirmPopup confirm = dialog != null ? dialog.GetComponent<ConfirmPopup>() : null;
            if (confirm == null)
                return;
            confirm.SetTextKey(key);
            confirm.SetResultCallback(onResult);
        });
    }

    public void OnOption1Click() { Ask(ProtocolNames.TextKeys.PaidOption1, OnOption1Confirmed); }

    public void OnOption2Click() { Ask(ProtocolNames.TextKeys.PaidOption2, OnOption2Confirmed); }

    void Send(string option, ResponseCallback callback)
    {
        if (sending)
            return;
        MultipartForm form = new MultipartForm();
        form.AddField(G.AmountField, ProtocolNames.Codes.Code0);
        form.AddField(ProtocolNames.Fields.Target, targetId.ToString(CultureInfo.InvariantCulture));
        form.AddField(ProtocolNames.Fields.Option, option);
        sending = true;
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupOption, form, callback);
        ScreenStack.Instance().CloseTop(screen);
    }

    public void OnOption1Confirmed(int result)
    {
        if (result == 1)
            Send(ProtocolNames.Codes.Code1, OnOption1Answer);
    }

    public void OnOption2Confirmed(int result)
    {
        if (result == 1)
            Send(ProtocolNames.Codes.Code2, OnOption2Answer);
    }

    void Paid(Response answer, int price)
    {
        sending = false;
        if (!Response.Succeeded(answer))
        {
            ScreenStack.Instance().ShowTopOnly(screen);
            return;
        }
        // The waiting overlay comes down on success too: the popup stays open
        // for its close (which asks for the fresh page) and further options.
        ScreenStack.Instance().ShowTopOnly(screen);
        GroupScreens.Notice(G.PaidDoneKey);
        PlayerProfile profile = PlayerSession.Profile;
        if (profile != null)
            profile.SetGems(profile.GetGems() - price);
        paid = true;
    }

    public void OnOption1Answer(Response answer) { Paid(answer, Option1Price); }

    public void OnOption2Answer(Response answer) { Paid(answer, Option2Price); }

    public void OpenAmountPopup()
    {
        GameObject popup = amountPopupPrefab != null ? Instantiate(amountPopupPrefab) as GameObject : null;
        if (popup == null)
            return;
        popup.transform.parent = transform.parent;
        popup.transform.localScale = Vector3.one;
        popup.transform.localPosition = new Vector3(0f, 0f, -35f);
        AmountEntryPopup amount = popup.GetComponent<AmountEntryPopup>();
        if (amount != null)
            amount.Setup(screen, targetId);
    }

    internal static void CloseAfter(MonoBehaviour popup, bool paid, GameObject screen)
    {
        if (paid)
        {
            PlayerSession.Instance().RequestGroupMembers();
            ScreenStack.Instance().CloseTop(screen);
        }
        Destroy(popup.gameObject);
    }

    public void Close() { CloseAfter(this, paid, screen); }
}

// An amount of the first currency in steps of 1000, up to the limit of the
// game constants; one request at a time.
public class AmountEntryPopup : MonoBehaviour
{
    public GameObject amountField;
    public GameObject screen;
    public string sentAmount;
    public int targetId;
    public bool paid;

    bool sending;

    public void Setup(GameObject screenObject, int target)
    {
        screen = screenObject;
        targetId = target;
        SnapLabels();
    }

    public void SnapLabels() { GroupScreens.SnapLabels(gameObject); }

    public void OnPlusClick()
    {
        GroupScreens.SetTextOf(amountField, GroupScreens.Decimal(GroupSums.PlusStep(GroupScreens.TextOf(amountField))));
    }

    public void OnMaxClick() { GroupScreens.SetTextOf(amountField, GroupScreens.Decimal(GameConstants.Instance().GetTransferLimit())); }

    public void OnSubmitClick()
    {
        string text = GroupScreens.TextOf(amountField);
        int n;
        if (text.Length == 0 || sending)
            return;
        if (!int.TryParse(text, NumberStyles.None, CultureInfo.InvariantCulture, out n))
        {
            Debug.LogWarning("AmountEntryPopup: the amount is no whole number; nothing is sent");
            return;
        }
        PlayerProfile profile = PlayerSession.Profile;
        if (profile == null || profile.GetCoins() < n)
        {
            GroupScreens.Notice(G.AmountShortKey);
            return;
        }
        if (GameConstants.Instance().GetTransferLimit() < n)
        {
            GroupScreens.Notice(G.AmountCapKey);
            return;
        }
        MultipartForm form = new MultipartForm();
        string path = ProtocolNames.Paths.GroupAmount;
        if (targetId != 0)
        {
            form.AddField(ProtocolNames.Fields.Target, targetId.ToString(CultureInfo.InvariantCulture));
            form.AddField(ProtocolNames.Fields.Option, ProtocolNames.Codes.Code3);
            path = ProtocolNames.Paths.GroupOption;
        }
        form.AddField(G.AmountField, text);
        sentAmount = text;
        sending = true;
        HttpRequester.Instance().Send(path, form, OnAnswer);
        ScreenStack.Instance().CloseTop(screen);
    }

    public void OnAnswer(Response answer)
    {
        string sent = sentAmount;
        sentAmount = "";
        sending = false;
        if (!Response.Succeeded(answer))
        {
            ScreenStack.Instance().ShowTopOnly(screen);
            return;
        }
        // With a target the close asks for the fresh page; either way the
        // waiting overlay comes down so the popup can be closed.
        if (targetId != 0)
            paid = true;
        ScreenStack.Instance().ShowTopOnly(screen);
        GroupScreens.Notice(G.PaidDoneKey);
        PlayerProfile profile = PlayerSession.Profile;
        int amount;
        if (profile != null && int.TryParse(sent, NumberStyles.None, CultureInfo.InvariantCulture, out amount))
            profile.SetCoins(profile.GetCoins() - amount);
    }

    public void Close() { PaidOptionsPopup.CloseAfter(this, paid, screen); }
}

// Cards offered for exchange, four to a row, with the wait and refresh
// countdowns; the wait can be ended early for a price.
public class CardExchangeScreen : MonoBehaviour
{
    public GameObject screen;
    public UITextWidget counterLabel;
    public UITextWidget waitLabel;
    public UITextWidget bonusLabel;
    public UITextWidget refreshLabel;
    public UITextWidget bonusTitle;
    public GameObject grid;
    public GameObject itemPrefab;
    public GameObject fillerPrefab;
    public GameObject[] items;
    public GameObject[] fillers;
    public int waitSeconds;
    public int refreshSeconds;

    bool sending;

    static JsonData Exchange()
    {
        GroupPage page = GroupHubScreen.Page();
        JsonData node = page != null ? page.node : null;
        JsonData b = node != null && node.HasKey(G.PageExtra) ? node.Find(G.PageExtra) : null;
        return b != null && b.IsObject() && b.Count() > 0 ? b : null;
    }

    public void SnapLabels() { GroupScreens.SnapLabels(gameObject); }

    static void Shown(UITextWidget label, bool on)
    {
        if (label != null)
            label.gameObject.SetActive(on);
    }

    public void Open(GameObject screenObject)
    {
        screen = screenObject;
        Shown(bonusTitle, false);
        Shown(bonusLabel, false);
        HttpRequester.Instance().Send(ProtocolNames.Paths.ExchangeList, null, OnListAnswer);
        ScreenStack.Instance().CloseTop(screen);
    }

    static void Destroyed(GameObject[] list, GameObject grid)
    {
        if (list == null)
            return;
        foreach (GameObject o in list)
            if (o != null)
                Destroy(o);
        if (grid != null)
            grid.transform.DetachChildren();
    }

    GameObject Place(GameObject prefab, string name)
    {
        GameObject o = prefab != null ? Instantiate(prefab) as GameObject : null;
        if (o == null)
            return null;
        o.name = name;
        o.transform.parent = grid != null ? grid.transform : transform;
        o.transform.localPosition = new Vector3(0f, 0f, -1f);
        o.transform.localScale = Vector3.one;
        return o;
    }

    static int IntOf(JsonData data, string name)
    {
        int value;
        return RecordRead.TryParseInt(RecordRead.TextOrEmpty(data, name), out value) ? value : 0;
    }

    public void OnListAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(screen);
        // A screen closed before its list came builds nothing and starts no
        // clock.
        if (this == null)
            return;
        if (!Response.Succeeded(answer))
        {
            Destroy(gameObject);
            return;
        }
        Destroyed(items, grid);
        Destroyed(fillers, grid);
        items = fillers = null;
        JsonData data = answer.GetData();
        JsonData list = data != null && data.IsObject() && data.HasKey(G.ExchangeCards) ? data.Find(G.ExchangeCards) : null;
        int count = list != null && list.IsArray() ? list.Count() : 0;
        items = new GameObject[count];
        DebugConsole.Log(list != null ? JsonText.Write(list) : "[]");
        for (int i = 0; i < count; ++i)
        {
            items[i] = Place(itemPrefab, i.ToString(G.ItemFormat, CultureInfo.InvariantCulture));
            CardExchangeItem item = items[i] != null ? items[i].GetComponent<CardExchangeItem>() : null;
            if (item != null)
                item.Setup(JsonText.ToDisplayString(list.ItemAt(i)), screen, gameObject);
        }
        int fill = GroupSums.FillerCount(count);
        fillers = new GameObject[fill];
        for (int i = 0; i < fill; ++i)
            fillers[i] = Place(fillerPrefab, G.FillerPrefix + i.ToString(CultureInfo.InvariantCulture));
        JsonData exchange = Exchange();
        if (exchange != null && counterLabel != null)
            counterLabel.Text = RecordRead.TextOrEmpty(exchange, G.ExchangeCount);
        JsonData own = GroupInfoPanel.OwnGroup();
        string bonus = RecordRead.TextOrEmpty(data, G.ExchangeBonus);
        if (own != null && own.Count() > 0 && data.HasKey(G.ExchangeBonus) && bonus != ProtocolNames.Codes.Code0)
        {
            Shown(bonusTitle, true);
            if (bonusTitle != null)
                bonusTitle.SnapToPixels();
            Shown(bonusLabel, true);
            if (bonusLabel != null)
            {
                bonusLabel.SetEncoding(false);
                bonusLabel.Text = bonus;
            }
        }
        waitSeconds = IntOf(data, G.ExchangeWait);
        refreshSeconds = IntOf(data, G.ExchangeRefresh);
        ShowWait();
        if (refreshLabel != null)
            refreshLabel.Text = FormatClock(refreshSeconds);
        UIChildLayout layout = grid != null ? grid.GetComponent<UIChildLayout>() : null;
        if (layout != null)
            layout.ArrangeChildren();
        CancelInvoke(G.TickMethod);
        InvokeRepeating(G.TickMethod, 1f, 1f);
    }

    void ShowWait()
    {
        if (waitLabel != null)
            waitLabel.Text = waitSeconds > 0 ? FormatClock(waitSeconds) : G.ReadyText;
    }

    internal void ExchangeTicker() { Tick(); }
    internal void Tick()
    {
        if (refreshSeconds > 0)
        {
            if (waitSeconds > 0)
            {
                --waitSeconds;
                ShowWait();
            }
            --refreshSeconds;
            if (refreshLabel != null)
                refreshLabel.Text = FormatClock(refreshSeconds);
            return;
        }
        HttpRequester.Instance().Send(ProtocolNames.Paths.ExchangeList, null, OnListAnswer);
        ScreenStack.Instance().CloseTop(screen);
        CancelInvoke();
    }

    public void SetWait(int seconds, int counter)
    {
        waitSeconds = seconds;
        ShowWait();
        JsonData exchange = Exchange();
        if (exchange != null)
        {
            exchange.SetMember(G.ExchangeCount, JsonText.FromInt(counter));
            if (counterLabel != null)
                counterLabel.Text = GroupScreens.Decimal(counter);
        }
    }

    public int SpeedUpPrice()
    {
        GameConstants c = GameConstants.Instance();
        return GroupSums.SpeedUpPrice(waitSeconds, c.GetSpeedUpMinutes(), c.GetSpeedUpPrice());
    }

    public void OnSpeedUpClick()
    {
        if (waitLabel != null && waitLabel.Text == G.ReadyText)
            return;
        string[] price = { GroupScreens.Decimal(SpeedUpPrice()) };
        ScreenStack.Instance().OpenOverlay(G.ArgsConfirmPath, dialog => {
            ConfirmPopup confirm = dialog != null ? dialog.GetComponent<ConfirmPopup>() : null;
            if (confirm == null)
                return;
            confirm.SetTextKey(G.SpeedUpKey);
            confirm.SetTextArray(price);
            confirm.SetResultCallback(OnSpeedUpConfirmed);
        });
    }

    public void OnSpeedUpConfirmed(int result)
    {
        if (result != 1 || sending)
            return;
        sending = true;
        HttpRequester.Instance().Send(ProtocolNames.Paths.ExchangeSpeedUp, null, OnSpeedUpAnswer);
        ScreenStack.Instance().CloseTop(screen);
    }

    // The gems go down by the cost the answer names, and only by a cost of
    // at least 0.
    public void OnSpeedUpAnswer(Response answer)
    {
        sending = false;
        ScreenStack.Instance().ShowTopOnly(screen);
        if (!Response.Succeeded(answer))
            return;
        int cost;
        PlayerProfile profile = PlayerSession.Profile;
        if (profile != null && RecordRead.TryParseInt(RecordRead.TextOrEmpty(answer.GetData(), G.RowCost), out cost) && cost >= 0)
            profile.SetGems(profile.GetGems() - cost);
        else
            Debug.LogWarning("CardExchangeScreen: the answer names no cost; the gems are left as they are");
        waitSeconds = 0;
        ShowWait();
    }

    public void Close() { Destroy(gameObject); }

    // H:MM:SS with the hour part only when there are hours (one or two
    // digits); minutes and seconds always two digits.
    public static string FormatClock(int seconds)
    {
        int h = seconds / 3600, m = seconds % 3600 / 60, s = seconds % 60;
        string sep = G.ClockSeparator, zero = ProtocolNames.Codes.ZeroText;
        string hours = h >= 10 && h < 100 ? GroupSums.Decimal(h) + sep : h >= 1 && h < 10 ? zero + GroupSums.Decimal(h) + sep : "";
        return hours + (m < 10 ? zero : "") + GroupSums.Decimal(m) + sep + (s < 10 ? zero : "") + GroupSums.Decimal(s);
    }
}

// One card offered for exchange.
public class CardExchangeItem : MonoBehaviour
{
    public UIImageWidget frame;
    public UITextureWidget picture;
    public UITextWidget statBLabel;
    public UITextWidget statALabel;
    public UITextWidget nameLabel;
    public ObjectList stars;
    public UITextWidget pointsLabel;
    public string cardId;
    public GameObject screen;
    public GameObject owner;

    bool sending;

    public void Setup(string id, GameObject screenObject, GameObject ownerObject)
    {
        screen = screenObject;
        owner = ownerObject;
        cardId = id;
        CardInfo record = DataTable.Instance().Find(id);
        if (record == null)
            return;
        if (nameLabel != null)
            nameLabel.Text = record.GetName();
        // The first values of the card's second and first arrays; a card
        // without the array shows none.
        if (statBLabel != null)
            statBLabel.Text = record.valuesB != null ? GroupScreens.Decimal(record.valuesB[0]) : "";
        if (statALabel != null)
            statALabel.Text = record.valuesA != null ? GroupScreens.Decimal(record.valuesA[0]) : "";
        if (stars != null)
            stars.ShowFirst(record.GetGrade());
        // The card's points; a record without the member shows none rather
        // than ending the fill before the frame and the picture.
        if (pointsLabel != null)
            pointsLabel.Text = DataMember.Node(record.node, ProtocolNames.CardTemplate.M07) != null ? GroupScreens.Decimal(record.GetPoints()) : "";
        int type;
        if (frame != null && int.TryParse(record.GetTypeCode(), NumberStyles.None, CultureInfo.InvariantCulture, out type) && type >= 1 &&
            type <= 4)
            frame.SetImageName(G.FramePrefix + GroupScreens.Decimal(type));
        // The card's own picture, from the card picture folder the other
        // card screens load it from.
        AssetLoader.Instance().LoadAsync(IconPath.CardPicture(record.GetKey()), asset => {
            if (this != null && picture != null && asset is Texture2D)
                picture.SetTexture(asset as Texture2D);
        });
    }

    public void OnExchangeClick()
    {
        ScreenStack.Instance().OpenOverlay(G.ArgsConfirmPath, dialog => {
            ConfirmPopup confirm = dialog != null ? dialog.GetComponent<ConfirmPopup>() : null;
            if (confirm == null)
                return;
            confirm.SetTextKey(G.ExchangeKey);
            confirm.SetResultCallback(OnExchangeConfirmed);
        });
    }

    public void OnExchangeConfirmed(int result)
    {
        if (result != 1 || sending)
            return;
        MultipartForm form = new MultipartForm();
        form.AddField(G.CardId, cardId ?? "");
        sending = true;
        HttpRequester.Instance().Send(ProtocolNames.Paths.ExchangeGo, form, OnExchangeAnswer);
        ScreenStack.Instance().CloseTop(screen);
    }

    public void OnExchangeAnswer(Response answer)
    {
        sending = false;
        ScreenStack.Instance().ShowTopOnly(screen);
        if (!Response.Succeeded(answer))
            return;
        JsonData data = answer.GetData();
        int wait, counter;
        CardExchangeScreen exchange = owner != null ? owner.GetComponent<CardExchangeScreen>() : null;
        if (exchange != null && RecordRead.TryParseInt(RecordRead.TextOrEmpty(data, G.ExchangeWait), out wait) &&
            RecordRead.TryParseInt(RecordRead.TextOrEmpty(data, G.ExchangeCount), out counter))
            exchange.SetWait(wait, counter);
    }

    public void OnPictureClick() { ScreenOpener.OpenCardDetail(cardId, null, null, null); }

    public void OnPress(bool pressed) { DebugConsole.Log(G.RowPressed + (pressed ? "True" : "False")); }
}
