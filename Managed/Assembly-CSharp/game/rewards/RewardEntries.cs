using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using R = ProtocolNames.Rewards;

// What the reward screens hand on to the screens they return to: the last
// claimed entry's title and amount, and the header value of the entry list.
public class SharedGameState
{
    static SharedGameState s_Instance;

    public static SharedGameState Instance() { return s_Instance ?? (s_Instance = new SharedGameState()); }

    public string titleText = "";
    public string amountText = "";
    public int headerValue;
}

// The parts the list screens share: clearing and filling a grid with one
// instance of a row prefab per element.
public static class RewardGrid
{
    public static void Destroy(GameObject[] rows)
    {
        if (rows == null)
            return;
        foreach (GameObject row in rows)
            if (row != null)
            {
                row.SetActive(false);
                Object.Destroy(row);
            }
    }

    public static GameObject Place(GameObject prefab, Transform parent, string name, Vector3 position)
    {
        GameObject row = prefab != null ? Object.Instantiate(prefab) as GameObject : null;
        if (row == null)
            return null;
        row.transform.parent = parent;
        row.transform.localScale = Vector3.one;
        row.transform.localPosition = position;
        row.name = name;
        return row;
    }

    internal static void LoadTexture(string path, UIWidget target)
    {
        if (path == null || target == null)
            return;
        AssetLoader.Instance().LoadAsync(path, loaded => {
            if (target != null)
                target.SetTexture(loaded != null && loaded.GetType() == typeof(Texture2D) ? (Texture)loaded : null);
        });
    }

    public static void SetLabel(Component label, string text)
    {
        UITextWidget w = label != null ? label.GetComponent<UITextWidget>() : null;
        if (w != null)
            w.SetText(text ?? "");
    }

    public static void Show(Component c, bool on)
    {
        if (c != null)
            c.gameObject.SetActive(on);
    }
}

// A server-side list shown ten entries at a time, with a next-page control
// while the answer names a further page.
public class PagedListScreen : MonoBehaviour
{
    public GameObject rowPrefab;
    public UIChildLayout grid;
    public Component moreControl;
    public GameObject[] rows;
    public int nextStart;

    public void Request(int start)
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Start, start);
        form.AddField(ProtocolNames.Fields.Count, RewardRules.PageSize);
        HttpRequester.Instance().Send(RequestPaths.Page, form, OnAnswer);
    }

    public void OnScreenOpen(ScreenOptions options) { OnRefresh(options); }

    public void OnRefresh(ScreenOptions flag)
    {
        if (flag != null)
            flag.animate = true;
        Request(0);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnFirstPage() { Request(0); }

    public void OnNextPage() { Request(nextStart); }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }

    public void OnAnswer(Response answer)
    {
        // A refused page keeps the rows it had; the wait its request began
        // still comes down, or the stack would stay blocked.
        JsonData data;
        if (!ScreenStack.AnsweredData(this, answer, out data))
            return;
        nextStart = RewardRules.NextStart(data);
        RewardGrid.Show(moreControl, RewardRules.ShowsMore(nextStart));
        RewardGrid.Destroy(rows);
        rows = null;
        JsonData list = data != null && data.HasKey(R.PageList) ? data.Find(R.PageList) : null;
        int n = list != null && list.IsArray() ? list.Count() : 0;
        rows = new GameObject[n];
        for (int i = 0; i < n && grid != null; ++i)
        {
            rows[i] = RewardGrid.Place(rowPrefab, grid.transform, (i + 1).ToString(R.RowFormat, CultureInfo.InvariantCulture), Vector3.zero);
            PagedListRow row = rows[i] != null ? rows[i].GetComponent<PagedListRow>() : null;
            if (row != null)
                row.Show(list.ItemAt(i));
        }
        if (grid != null)
            grid.ArrangeChildren();
    }
}

// One entry of the paged list: four texts and an icon.
public class PagedListRow : MonoBehaviour
{
    public GameTextLabel labelA;
    public GameTextLabel labelB;
    public GameTextLabel labelC;
    public GameTextLabel labelD;
    public UIWidget icon;

    public void Show(JsonData entry)
    {
        GameTextLabel[] labels = { labelA, labelB, labelC, labelD };
        string[] members = { R.PageTextA, R.PageTextB, R.PageTextC, R.PageTextD };
        for (int i = 0; i < 4; ++i)
            if (labels[i] != null)
                labels[i].SetText(RecordRead.TextOrEmpty(entry, members[i]));
        string id = RecordRead.TextOrEmpty(entry, R.PageIconId);
        int n;
        // The icon's id is read as a number by the icon paths: anything else
        // leaves the row without a picture.
        if (id.Length > 0 && int.TryParse(id, NumberStyles.None, CultureInfo.InvariantCulture, out n))
            RewardGrid.LoadTexture(IconPath.Resolve(id, RecordRead.TextOrEmpty(entry, R.PageIconKind)), icon);
    }
}

// The entries the player can claim, one row each.
public class RewardEntryListScreen : MonoBehaviour
{
    public GameObject rowPrefab;
    public UIChildLayout grid;
    public UITextWidget headerLabel;
    public GameObject[] rows;

    public void OnScreenOpen(ScreenOptions flag) { OnOpen(flag); }
    public void OnOpen(ScreenOptions flag)
    {
        int value = SharedGameState.Instance().headerValue;
        DebugConsole.Log(R.EntryListOpened + RewardRules.Decimal(value));
        if (headerLabel != null)
            headerLabel.SetText(RewardRules.Decimal(value));
        if (flag != null)
            flag.animate = true;
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(RequestPaths.RewardList, null, OnListAnswer);
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }

    public void OnListAnswer(Response answer)
    {
        JsonData data;
        if (!ScreenStack.AnsweredData(this, answer, out data))
            return;
        JsonData list = data != null && data.HasKey(R.EntryList) ? data.Find(R.EntryList) : null;
        int n = list != null && list.IsArray() ? list.Count() : 0;
        GameObject[] made = new GameObject[n];
        for (int i = 0; i < n && grid != null; ++i)
        {
            made[i] = RewardGrid.Place(rowPrefab, grid.transform, (i + 1).ToString(R.RowFormat, CultureInfo.InvariantCulture), Vector3.zero);
            RewardEntryRow row = made[i] != null ? made[i].GetComponent<RewardEntryRow>() : null;
            if (row != null)
                row.Show(list.ItemAt(i));
        }
        rows = made;
        if (grid != null)
            grid.ArrangeChildren();
    }
}

// One claimable entry: texts, a quality picture and its state; the claim
// answer opens one reward dialog per kind of reward it carries.
public class RewardEntryRow : MonoBehaviour
{
    public UIImageWidget qualityImage;
    public Component normalGroup;
    public UITextWidget titleLabel;
    public GameTextLabel stateLabel;
    public UITextWidget detailLabel;
    public Component claimedMark;
    public GameTextLabel specialLabel;
    public UIImageWidget stateImage;
    public Component specialGroup;
    public int entryId;
    public int amount;
    public int state;
    // Set while a claim is on its way: a second tap sends nothing.
    public bool claiming;
    public int dialogsOpened;

    public void SetState(int value)
    {
        state = value;
        RewardGrid.Show(stateImage, false);
        RewardGrid.Show(claimedMark, false);
        string picture = RewardRules.StatePicture(value);
        if (picture != null && stateImage != null)
        {
            stateImage.gameObject.SetActive(true);
            stateImage.SetImageName(picture);
        }
        RewardGrid.Show(claimedMark, RewardRules.ShowsClaimedMark(value));
    }

    public void Show(JsonData entry)
    {
        int id;
        entryId = RecordRead.TryParseInt(RecordRead.TextOrEmpty(entry, R.EntryId), out id) ? id : 0;
        RewardGrid.Show(specialGroup, false);
        RewardGrid.Show(specialLabel, false);
        RewardGrid.Show(normalGroup, false);
        RewardGrid.Show(stateImage, false);
        RewardGrid.Show(claimedMark, false);
        if (RewardRules.IsSpecial(entry))
        {
            state = RewardRules.SpecialKind;
            RewardGrid.Show(specialLabel, true);
            RewardGrid.Show(specialGroup, true);
            if (specialLabel != null)
                specialLabel.SetTextKey(R.SpecialKey);
            if (stateLabel != null)
                stateLabel.SetText(RecordRead.TextOrEmpty(entry, R.EntryDescription));
        }
        else
        {
            RewardGrid.Show(normalGroup, true);
            string amountText = RecordRead.TextOrEmpty(entry, R.EntryAmount);
            if (stateLabel != null)
            {
                stateLabel.SetTextKey(R.AmountKey);
                stateLabel.SetExtraArray(new[] { amountText });
            }
            int value;
            amount = RecordRead.TryParseInt(amountText, out value) ? value : 0;
            SetState(RecordRead.TryParseInt(RecordRead.TextOrEmpty(entry, R.EntryState), out value) ? value : -1);
        }
        if (titleLabel != null)
            titleLabel.SetText(RecordRead.TextOrEmpty(entry, R.EntryTitle));
        if (detailLabel != null)
            detailLabel.SetText(RecordRead.TextOrEmpty(entry, R.EntryDetail));
        string quality = RewardRules.QualityPicture(entry);
        if (quality != null && qualityImage != null)
            qualityImage.SetImageName(quality);
    }

    public void OnClaim()
    {
        if (claiming)
        {
            DebugConsole.Log(R.ClaimBusy + RewardRules.Decimal(entryId));
            return;
        }
        claiming = true;
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Id, entryId);
        HttpRequester.Instance().Send(RequestPaths.RewardClaim, form, OnClaimAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnClaimAnswer(Response answer)
    {
        if (this == null)
            return;
        claiming = false;
        JsonData data = answer != null ? answer.GetData() : null;
        DebugConsole.Log(data != null ? JsonText.Write(data) : "");
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!Response.Succeeded(answer))
            return;
        SharedGameState shared = SharedGameState.Instance();
        shared.titleText = titleLabel != null ? titleLabel.Text : "";
        shared.amountText = RewardRules.Decimal(amount);
        if (data != null)
            foreach (string member in RewardRules.DialogRewards(data))
            {
                JsonData reward = data.Find(member);
                string kind = member;
                ++dialogsOpened;
                ScreenStack.Instance().OpenAtDepth(R.RewardDialogPath, -1200, dialog => FillDialog(dialog, kind, reward));
            }
        SetState(-1);
        // A rare card the claim gave is announced after its dialogs, on its
        // own: the claim shows no queued notices and reloads no player.
        NoticeFollowUp.AnnounceMarked(ClaimedCard(data));
    }

    // The card of the claim's card reward, as the tables know it.
    static CardFacts ClaimedCard(JsonData data)
    {
        JsonData reward = data != null && data.IsObject() && data.HasKey(R.CardReward) ? data.Find(R.CardReward) : null;
        JsonData card = RewardRules.FirstCard(reward);
        return card != null ? PopupRecords.FindCard(RecordRead.TextOrEmpty(card, R.CardKey)) : new CardFacts();
    }

    static void FillDialog(GameObject dialog, string kind, JsonData reward)
    {
        RewardDialog panel = dialog != null ? dialog.GetComponentInChildren<RewardDialog>() : null;
        if (panel == null)
            return;
        if (kind == R.TextReward)
        {
            panel.SetText(reward.ToText());
            panel.SetPicture(R.TextRewardPicture);
            return;
        }
        JsonData card = RewardRules.FirstCard(reward);
        CardInfo info = card != null ? DataTable.Instance().Find(RecordRead.TextOrEmpty(card, R.CardKey)) : null;
        if (info == null)
            return;
        if (kind == R.CardReward)
        {
            panel.SetText(info.GetName());
            // The card's large icon; the engine warns with its path when it
            // does not load.
            string icon = RewardRules.IconFor(info.GetKey()) != null ? IconPath.ResolveLarge(info.GetKey()) : null;
            if (icon != null && panel.texture != null)
            {
                TextureApply apply = new TextureApply {
                    widget = panel.texture, recordId = info.GetKey(), path = icon,
                    log = TextureApply.FailureLog.WarningWhenLoadedNone,
                };
                AssetLoader.Instance().LoadAsync(icon, apply.Callback());
            }
            if (panel.picture != null)
                panel.picture.enabled = false;
            return;
        }
        string word = TextTable.Instance().Get(R.AmountWordKey) ?? "";
        string name = info.GetName();
        string count = RecordRead.TextOrEmpty(card, R.CardAmount);
        bool rtl = GameConfig.GetLocale() == GameConfig.RightToLeftLocale;
        panel.SetText(name + (rtl ? R.RtlSeparator : "") + word + count);
        RewardGrid.LoadTexture(RewardRules.IconFor(info.GetKey()), panel.texture);
        if (panel.picture != null)
            panel.picture.gameObject.SetActive(true);
    }
}

// The reward dialog: a label, a picture and a loaded icon; closes on its
// confirm button.
public class RewardDialog : PopupBase
{
    public GameTextLabel label;
    public UIImageWidget picture;
    public UITextureWidget texture;

    public void SetText(string text)
    {
        if (label != null)
            label.SetText(text ?? "");
    }

    public void SetPicture(string name)
    {
        if (picture != null)
            picture.SetImageName(name);
    }

    public void OnConfirm() { CloseWith(1); }
}
