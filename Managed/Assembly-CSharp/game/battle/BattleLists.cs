using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using B = ProtocolNames.Battle;

// The list screens around the battle: opponents, battle records, the timed
// challenge and the rankings. Each asks the server for its list, shows one
// row per entry and starts a battle through the battle screen's controller.
public static class BattleListRows
{
    // A row: a clone of the prefab under the grid at the given z, scale one,
    // named by the list's number format.
    internal static GameObject Clone(GameObject prefab, Transform parent, int index, float z)
    {
        GameObject row = prefab != null ? KorvaEngine.Object.Instantiate(prefab) as GameObject : null;
        if (row == null)
            return null;
        row.transform.parent = parent;
        row.transform.localPosition = new Vector3(0f, 0f, z);
        row.transform.localScale = Vector3.one;
        row.name = index.ToString(B.ListNumberFormat, CultureInfo.InvariantCulture);
        return row;
    }

    public static void ClearChildren(Transform parent)
    {
        if (parent == null)
            return;
        for (int i = parent.childCount - 1; i >= 0; --i)
        {
            Transform child = parent.GetChild(i);
            KorvaEngine.Object.Destroy(child.gameObject);
            child.parent = null;
        }
    }

    public static JsonData Entries(Response response)
    {
        JsonData data = response != null ? response.GetData() : null;
        JsonData list = data != null ? data.Find(B.ListMember) : null;
        return list != null && list.IsArray() ? list : null;
    }

    public static int Int(JsonData entry, string member) { return entry != null ? BattleRead.IntOr(entry.Find(member), 0) : 0; }

    public static string Text(JsonData entry, string member) { return entry != null ? BattleRead.Text(entry.Find(member)) ?? "" : ""; }

    // The icon path of a row's picture; an entry without a picture id, or
    // with one that names no icon, shows no picture and logs a line instead
    // of stopping the list's fill.
    internal static string PicturePath(string id, string folder)
    {
        try
        {
            if (!string.IsNullOrEmpty(id))
                return IconPath.Resolve(id, folder);
        }
        catch (FormatException)
        {
        }
        BattleLog.Line(B.NoPictureLine + (string.IsNullOrEmpty(id) ? "none" : id));
        return null;
    }

    // The entry's picture, handed to the row's own load callback.
    public static void LoadPicture(JsonData entry, UITextureWidget picture, AssetCallback loaded)
    {
        if (picture == null)
            return;
        string path = PicturePath(Text(entry, B.FighterPortrait), Text(entry, B.FighterPortraitFolder));
        if (path == null)
            return;
        AssetLoader.Instance().LoadAsync(path, loaded);
    }

    // A loaded texture becomes the picture's texture; anything else clears it.
    internal static void ShowPicture(UITextureWidget picture, KorvaEngine.Object loaded)
    {
        if (picture != null)
            picture.SetTexture(loaded as Texture);
    }

    // Win rate: wins * 100 / (wins + losses), or a fixed text for no games.
    public static string Rate(int wins, int losses)
    {
        int total = wins + losses;
        if (total == 0)
            return B.NoGamesText;
        return BattleRead.Decimal(wins * 100 / total) + B.RateSuffix;
    }

    public static void SnapLabels(GameObject root)
    {
        foreach (Component c in root.GetComponentsInChildren(typeof(UITextWidget)))
        {
            UITextWidget label = (UITextWidget)c;
            if (label.Font != null && label.Font.name != ProtocolNames.Objects.SnapFont)
                label.SnapToPixels();
        }
    }

    public static void FitColliders(UIImageWidget background, BoxCollider a, BoxCollider b)
    {
        if (background == null || a == null || b == null)
            return;
        Vector3 s = background.transform.localScale;
        a.size = new Vector3(s.x, s.y + 20f, a.size.z);
        a.center = new Vector3(s.x / 2f, 10f, a.center.z);
        b.center = new Vector3(b.size.x / 2f, b.center.y, b.center.z);
    }

    // The player record's values after a battle (level, experience and the
    // first currency), from the result data's player and reward members.
    internal static void ApplyPlayerResult(JsonData player, int currencyGain)
    {
        if (player == null)
            return;
        if (Int(player, ProtocolNames.Player.Level) > BattleSession.Level())
            PlayerSession.Instance().RequestPlayer();
        BattleSession.Set(ProtocolNames.Cards.OwnedExp, Int(player, ProtocolNames.Cards.OwnedExp));
        BattleSession.Set(ProtocolNames.Cards.PlayerLevelExp, Int(player, ProtocolNames.Cards.PlayerLevelExp));
        string next = Text(player, ProtocolNames.Cards.PlayerNextExp);
        BattleSession.Set(ProtocolNames.Cards.PlayerNextExp, next == B.TopLevelText ? -1 : BattleRead.IntOr(new JsonData(next), 0));
        BattleSession.AddCurrencyA(currencyGain);
    }
}

public class OpponentListScreen : MonoBehaviour
{
    public UIChildLayout grid;
    public GameObject itemPrefab;
    public OpponentListItem selected;
    public GameObject[] items;
    public UIScrollArea scrollArea;

    public void OnScreenOpen(ScreenOptions args) { OnOpen(args); }
    public void OnOpen(ScreenOptions args)
    {
        scrollArea = grid != null && grid.transform.parent != null ? grid.transform.parent.GetComponent<UIScrollArea>() : null;
        if (args != null)
            args.animate = true;
        HttpRequester.Instance().Send(RequestPaths.OpponentList, null, OnList);
    }

    public void Refresh()
    {
        HttpRequester.Instance().Send(RequestPaths.OpponentList, null, OnList);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnList(Response response)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        JsonData list = BattleListRows.Entries(response);
        if (list == null)
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        if (items != null)
            foreach (GameObject o in items)
                if (o != null)
                    KorvaEngine.Object.Destroy(o);
        BattleListRows.ClearChildren(grid.transform);
        items = null;
        selected = null;
        if (list.Count() < 1)
            return;
        items = new GameObject[list.Count()];
        for (int i = 0; i < list.Count(); ++i)
        {
            items[i] = BattleListRows.Clone(itemPrefab, grid.transform, i, 0f);
            OpponentListItem item = items[i] != null ? items[i].GetComponent<OpponentListItem>() : null;
            if (item == null)
                continue;
            item.Setup(list.ItemAt(i), this);
            if (i == 0)
                item.OnSelect();
        }
        grid.ArrangeChildren();
        GameConfig.Instance.Delay(Relayout);
        BattleGuide.Notify(18);
    }

    public void Select(OpponentListItem item)
    {
        if (item == selected)
            return;
        if (selected != null)
            selected.ShowNormal();
        selected = item;
    }

    public void Relayout()
    {
        if (scrollArea != null)
            scrollArea.ReapplyOffsets();
        if (grid != null)
            grid.ArrangeChildren();
    }

    public void OnChallenge()
    {
        if (selected == null)
            return;
        ScreenStack.Instance().OpenWithCallback(B.BattleScreen, OnBattleScreen);
    }

    public void OnBattleScreen(GameObject screen)
    {
        FightController c = FightController.Of(screen);
        if (c != null && selected != null)
            c.StartMode7(OnBattleFinished, selected.GetId(), true);
    }

    public void OnBattleFinished(bool won, JsonData resultInfo)
    {
        if (resultInfo == null)
            return;
        Refresh();
        JsonData reward = resultInfo.Find(B.RewardMember);
        if (resultInfo.Count() > 0 && reward != null)
        {
            BattleLog.Line(B.ResultLine + JsonText.Write(resultInfo));
            string text = BattleRead.Text(reward.Find(B.RewardText));
            if (text != null)
            {
                NoticeQueue.Push(B.RewardNoticePrefix + text);
                NoticeQueue.Show(null);
            }
        }
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }

    public void OnPaidAnswer(Response response) { TimedChallengeScreen.PayFromAnswer(response); }
}

public class OpponentListItem : MonoBehaviour
{
    public UIImageWidget background;
    public UITextWidget nameLabel;
    public UITextWidget levelLabel;
    public UITextWidget rateLabel;
    public UITextWidget totalLabel;
    public UITextWidget numberLabel;
    public UITextureWidget picture;
    public Component marker;
    public BoxCollider colliderA;
    public BoxCollider colliderB;
    public JsonData entry;
    public OpponentListScreen owner;

    public void Setup(JsonData e, OpponentListScreen list)
    {
        entry = e;
        owner = list;
        EntryRows.Fill(e, nameLabel, levelLabel, rateLabel, totalLabel, numberLabel, picture, OnPictureLoaded);
        if (marker != null && BattleListRows.Int(e, B.MarkerMember) == 0)
            marker.gameObject.SetActive(false);
        BattleListRows.SnapLabels(gameObject);
    }

    public void ShowNormal()
    {
        if (background != null)
            background.SetImageName(B.RowNormalImage);
    }

    public void OnSelect()
    {
        if (background != null)
            background.SetImageName(B.RowSelectedImage);
        if (owner != null)
            owner.Select(this);
    }

    public string GetId() { return BattleListRows.Text(entry, B.EntryId); }

    public void OnPictureLoaded(KorvaEngine.Object loaded) { BattleListRows.ShowPicture(picture, loaded); }

    public void FitColliders() { BattleListRows.FitColliders(background, colliderA, colliderB); }
}

// The shared filling of an entry row: name, level, win rate, total, number
// and picture.
public static class EntryRows
{
    public static void Fill(JsonData e, UITextWidget name, UITextWidget level, UITextWidget rate, UITextWidget total, UITextWidget number,
                            UITextureWidget picture, AssetCallback pictureLoaded)
    {
        if (name != null)
            name.SetText(BattleListRows.Text(e, B.FighterName));
        if (level != null)
            level.SetText(B.LevelPrefix + BattleListRows.Text(e, B.Level));
        int wins = BattleListRows.Int(e, B.WinsMember), losses = BattleListRows.Int(e, B.LossesMember);
        if (rate != null)
            rate.SetText(BattleListRows.Rate(wins, losses));
        if (total != null)
            total.SetText(BattleRead.Decimal(wins + losses));
        if (number != null)
            number.SetText(BattleListRows.Text(e, B.EntryNumber));
        BattleListRows.LoadPicture(e, picture, pictureLoaded);
    }
}

public class BattleRecordScreen : MonoBehaviour
{
    public UIScrollArea scrollArea;
    public GameObject itemPrefab;
    public UIChildLayout grid;
    public BattleRecordItem selected;
    public BattleRecordItem[] items;

    public void OnScreenOpen(ScreenOptions args) { OnOpen(args); }
    public void OnOpen(ScreenOptions args)
    {
        scrollArea = grid != null && grid.transform.parent != null ? grid.transform.parent.GetComponent<UIScrollArea>() : null;
        if (args != null)
            args.animate = true;
        HttpRequester.Instance().Send(RequestPaths.BattleRecords, null, OnList);
    }

    public void OnList(Response response)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        JsonData list = BattleListRows.Entries(response);
        if (list == null)
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        items = new BattleRecordItem[list.Count()];
        for (int i = 0; i < list.Count(); ++i)
        {
            GameObject row = BattleListRows.Clone(itemPrefab, grid.transform, i, 0f);
            items[i] = row != null ? row.GetComponent<BattleRecordItem>() : null;
            if (items[i] != null)
                items[i].Setup(list.ItemAt(i), this);
        }
        grid.ArrangeChildren();
        ReapplyScroll();
    }

    public void Select(BattleRecordItem item)
    {
        if (item == selected)
            return;
        if (selected != null)
            selected.ShowNormal();
        selected = item;
    }

    public void ReapplyScroll()
    {
        if (scrollArea == null)
            return;
        scrollArea.ReapplyOffsets();
        scrollArea.ReapplyOffsets();
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
}

public class BattleRecordItem : MonoBehaviour
{
    public UIImageWidget background;
    public UITextWidget timeLabel;
    public UITextWidget nameLabel;
    public UITextWidget levelLabel;
    public UITextureWidget picture;
    public Component furtherA;
    public Component furtherB;
    public UIImageWidget markerImage;
    public UIImageWidget trendImage;
    public UITextWidget trendLabel;
    public JsonData entry;
    public BattleRecordScreen owner;

    public void Setup(JsonData e, BattleRecordScreen list)
    {
        entry = e;
        owner = list;
        if (timeLabel != null)
        {
            DateTime when;
            try
            {
                when = Common.FromUnixText(BattleListRows.Text(e, B.TimeMember));
                timeLabel.SetText(when.ToString(CultureInfo.CurrentCulture));
            }
            catch (FormatException)
            {
                timeLabel.SetText("");
            }
        }
        if (nameLabel != null)
            nameLabel.SetText(BattleListRows.Text(e, B.FighterName));
        if (levelLabel != null)
            levelLabel.SetText(B.LevelPrefix + BattleListRows.Text(e, B.Level));
        BattleListRows.LoadPicture(e, picture, OnPictureLoaded);
        if (markerImage != null && BattleListRows.Text(e, B.MarkerMember) == B.RecordMarkerText)
            markerImage.SetImageName(B.RecordMarkerImage);
        string number = BattleListRows.Text(e, B.EntryNumber);
        int n = BattleListRows.Int(e, B.EntryNumber);
        string image = n < 0 ? B.TrendDownImage : n == 0 ? B.TrendEvenImage : B.TrendUpImage;
        string prefix = n < 0 ? B.TrendDownPrefix : n == 0 ? B.TrendEvenPrefix : B.TrendUpPrefix;
        if (trendImage != null)
            trendImage.SetImageName(image);
        if (trendLabel != null)
            trendLabel.SetText(prefix + number);
        BattleListRows.SnapLabels(gameObject);
    }

    public void ShowNormal()
    {
        if (background != null)
            background.SetImageName(B.RowNormalImage);
    }

    public void OnSelect()
    {
        if (background != null)
            background.SetImageName(B.RowSelectedImage);
        if (owner != null)
            owner.Select(this);
    }

    // The record's battle: its path is passed on as text, and the battle
    // controller takes it only when the registry names it as a battle path.
    public void OnChallenge()
    {
        OnSelect();
        ScreenStack.Instance().OpenWithCallback(B.BattleScreen, OnBattleScreen);
    }

    public void OnBattleScreen(GameObject screen)
    {
        FightController c = FightController.Of(screen);
        if (c != null)
            c.StartMode3(BattleListRows.Text(entry, B.BattlePathMember), OnBattleFinished);
    }

    public void OnBattleFinished(bool won, JsonData resultInfo) { }

    public void OnPictureLoaded(KorvaEngine.Object loaded) { BattleListRows.ShowPicture(picture, loaded); }
}

public class PlayerEntryItem : MonoBehaviour
{
    public UIImageWidget background;
    public UITextWidget nameLabel;
    public UITextWidget levelLabel;
    public UITextWidget rateLabel;
    public UITextWidget totalLabel;
    public UITextWidget numberLabel;
    public UITextureWidget picture;
    public BoxCollider colliderA;
    public BoxCollider colliderB;
    public JsonData entry;
    public GameObject ownerObject;
    public string ownerKind;

    public void Setup(JsonData e, GameObject owner, string kind)
    {
        entry = e;
        ownerObject = owner;
        ownerKind = kind;
        EntryRows.Fill(e, nameLabel, levelLabel, rateLabel, totalLabel, numberLabel, picture, OnPictureLoaded);
        BattleListRows.SnapLabels(gameObject);
    }

    public void ShowNormal()
    {
        if (background != null)
            background.SetImageName(B.RowNormalImage);
    }

    public void ShowSelected()
    {
        if (background != null)
            background.SetImageName(B.RowSelectedImage);
    }

    public void OnSelect()
    {
        ShowSelected();
        if (ownerObject == null)
            return;
        if (ownerKind == B.RankingKind)
        {
            RankingListScreen list = ownerObject.GetComponent<RankingListScreen>();
            if (list != null)
                list.Select(this);
        }
        else if (ownerKind == B.ChallengeKind)
        {
            TimedChallengeScreen screen = ownerObject.GetComponent<TimedChallengeScreen>();
            if (screen != null)
                screen.Select(this);
        }
    }

    public string GetId() { return BattleListRows.Text(entry, B.EntryId); }
    public string GetNumber() { return BattleListRows.Text(entry, B.EntryNumber); }
    public void OnPictureLoaded(KorvaEngine.Object loaded) { BattleListRows.ShowPicture(picture, loaded); }
    public void FitColliders() { BattleListRows.FitColliders(background, colliderA, colliderB); }
}

public class TimedChallengeScreen : MonoBehaviour
{
    public const int CooldownSeconds = 600;
    public const int SpeedUpKind = 3;

    public UIChildLayout grid;
    public GameObject itemPrefab;
    public PlayerEntryItem selected;
    public CountdownLabel cooldown;
    public UITextWidget ownNumberLabel;
    public UITextWidget countLabel;
    public string priceText;
    public GameObject[] items;
    public UIScrollArea scrollArea;

    static ScreenCallback s_InfoDialog;

    public void OnScreenOpen(ScreenOptions args) { OnOpen(args); }
    public void OnOpen(ScreenOptions args)
    {
        scrollArea = grid != null && grid.transform.parent != null ? grid.transform.parent.GetComponent<UIScrollArea>() : null;
        if (args != null)
            args.animate = true;
        HttpRequester.Instance().Send(RequestPaths.ChallengeList, null, OnList);
    }

    public void OnList(Response response)
    {
        DebugConsole.Log(B.ChallengeListLine);
        ScreenStack.Instance().ShowTopOnly(gameObject);
        JsonData list = BattleListRows.Entries(response);
        if (list == null)
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        JsonData data = response.GetData();
        if (items != null)
            foreach (GameObject o in items)
                if (o != null)
                    KorvaEngine.Object.Destroy(o);
        Transform parent = grid != null ? grid.transform : transform;
        BattleListRows.ClearChildren(parent);
        selected = null;
        items = new GameObject[list.Count()];
        for (int i = 0; i < list.Count(); ++i)
        {
            items[i] = BattleListRows.Clone(itemPrefab, parent, i, 0f);
            PlayerEntryItem item = items[i] != null ? items[i].GetComponent<PlayerEntryItem>() : null;
            if (item == null)
                continue;
            item.Setup(list.ItemAt(i), gameObject, B.ChallengeKind);
            if (i == 0)
                item.OnSelect();
        }
        if (grid != null)
            grid.ArrangeChildren();
        if (cooldown != null)
            cooldown.SetSeconds(BattleListRows.Int(data, B.CooldownMember));
        priceText = BattleListRows.Text(data, B.PriceMember);
        if (ownNumberLabel != null)
            ownNumberLabel.SetText(BattleListRows.Text(data, B.OwnNumberMember));
        ShowCount();
        GameConfig.Instance.Delay(Relayout);
        BattleGuide.Notify(18);
    }

    void ShowCount()
    {
        if (countLabel != null)
            countLabel.SetText(BattleRead.Decimal(BattleSession.Get(B.ChallengeCount)));
    }

    public void Relayout()
    {
        if (scrollArea != null)
            scrollArea.ReapplyOffsets();
        if (grid != null)
            grid.ArrangeChildren();
    }

    public void Select(PlayerEntryItem item)
    {
        if (item == selected)
            return;
        if (selected != null)
            selected.ShowNormal();
        selected = item;
    }

    public void OnChallenge()
    {
        if (selected == null)
            return;
        ScreenStack.Instance().OpenWithCallback(B.BattleScreen, OnBattleScreen);
    }

    public void OnBattleScreen(GameObject screen)
    {
        FightController c = FightController.Of(screen);
        if (c != null && selected != null)
            c.StartMode8(OnBattleFinished, selected.GetNumber());
    }

    public int CooldownLeft() { return cooldown != null ? cooldown.GetSeconds() : 0; }

    public void OnBattleFinished(bool won, JsonData resultInfo)
    {
        if (resultInfo == null)
            return;
        // A challenge counts only when no cooldown runs.
        if (CooldownLeft() <= 0)
        {
            if (cooldown != null)
                cooldown.SetSeconds(CooldownSeconds);
            int count = BattleSession.Get(B.ChallengeCount);
            if (count > 0)
            {
                BattleSession.Set(B.ChallengeCount, count - 1);
                ShowCount();
            }
        }
        JsonData player = resultInfo.Find(B.PlayerMember);
        JsonData reward = resultInfo.Find(B.RewardMember);
        if (player != null && reward != null)
            BattleListRows.ApplyPlayerResult(player, BattleListRows.Int(reward, B.RewardA));
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(RequestPaths.ChallengeList, null, OnList);
    }

    public void OnSpeedUp() { PlayerSession.Instance().OpenFinishNowDialog(SpeedUpKind, CooldownLeft()); }

    // The price of cutting the cooldown short, as the session's offer shows it.
    public int SpeedUpPrice() { return PlayerSession.FinishNowCost4(CooldownLeft()); }

    public void OnPaidAnswer(Response response)
    {
        if (response == null || !response.IsSuccess())
            return;
        if (cooldown != null)
            cooldown.SetSeconds(0);
        PayFromAnswer(response);
    }

    internal static void PayFromAnswer(Response response)
    {
        if (response == null || !response.IsSuccess())
            return;
        BattleSession.SpendCurrencyB(BattleListRows.Int(response.GetData(), B.CostMember));
    }

    public void OnBuy()
    {
        if (BattleSession.Get(B.PlayerPrivilege) == 0)
        {
            if (s_InfoDialog == null)
                s_InfoDialog = dialog => {
                    TwoLabelPanel panel = dialog != null ? dialog.GetComponent<TwoLabelPanel>() : null;
                    if (panel != null)
                        panel.SetTexts(B.NoPrivilegeTitleKey, B.NoPrivilegeKey);
                };
            ScreenStack.Instance().OpenOverlay(ProtocolNames.ContentResources.MessagePopup, s_InfoDialog);
            return;
        }
        ScreenStack.Instance().OpenOverlay(B.ConfirmPopup, popup => {
            LabelHolder holder = popup != null ? popup.GetComponent<LabelHolder>() : null;
            if (holder == null)
                return;
            holder.SetTextAndArray(B.BuyChallengeKey, new[] { priceText });
            holder.SetResultCallback(OnBuyConfirmed);
        });
    }

    public void OnBuyConfirmed(int code)
    {
        if (code != 1)
            return;
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(RequestPaths.ChallengeBuy, null, OnBought);
    }

    public void OnBought(Response response)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (response == null || !response.IsSuccess())
            return;
        JsonData data = response.GetData();
        BattleSession.Set(B.ChallengeCount, BattleSession.Get(B.ChallengeCount) + 1);
        priceText = BattleListRows.Text(data, B.NextPriceMember);
        ShowCount();
        BattleSession.SpendCurrencyB(BattleListRows.Int(data, B.PriceMember));
    }

    public void OpenScreenA() { ScreenStack.Instance().Open(B.ChallengeScreenA); }
    public void OpenScreenB() { ScreenStack.Instance().Open(ProtocolNames.Cards.LineupScreenPath); }
    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
}

// A long player list shown with ten recycled rows.
public class RankingListScreen : MonoBehaviour
{
    public const int RowCount = 10;

    public class Row
    {
        public GameObject rowObject;
        public int index;

        public Row(GameObject o, int i)
        {
            rowObject = o;
            index = i;
        }
    }

    public UIChildLayout grid;
    public GameObject itemPrefab;
    public GameObject spare;
    public List<Row> rows = new List<Row>();
    public UIScrollArea scrollArea;
    public UIWidgetPanel panel;
    public JsonData entries;
    public string selectedId;
    public float baseY;
    public float lastY;

    public void OnScreenOpen(ScreenOptions args) { OnOpen(args); }
    public void OnOpen(ScreenOptions args)
    {
        scrollArea = grid != null && grid.transform.parent != null ? grid.transform.parent.GetComponent<UIScrollArea>() : null;
        panel = scrollArea != null ? scrollArea.GetComponent<UIWidgetPanel>() : null;
        if (args != null)
            args.animate = true;
        Send(ProtocolNames.Paths.RankingFirst, false);
    }

    void Send(string path, bool second)
    {
        MultipartForm form = new MultipartForm();
        form.AddField(B.RankingField, B.RankingFieldValue);
        if (second)
            form.AddField(B.RankingField2, B.RankingField2Value);
        HttpRequester.Instance().Send(path, form, OnList);
    }

    public void Refresh()
    {
        Send(ProtocolNames.Paths.RankingFirst, false);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void RefreshAlt()
    {
        Send(ProtocolNames.Paths.RankingSecond, true);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    float PanelY() { return panel != null ? panel.transform.localPosition.y : 0f; }

    public void OnList(Response response)
    {
        JsonData list = BattleListRows.Entries(response);
        if (list == null)
        {
            ScreenStack.Instance().ShowTopOnly(gameObject);
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        Fill(list);
        ScreenStack.Instance().ShowTopOnly(gameObject);
    }

    // Builds the ten rows over the entries.
    public void Fill(JsonData list)
    {
        if (rows.Count > 0)
        {
            foreach (Row r in rows)
                if (r.rowObject != null)
                    KorvaEngine.Object.Destroy(r.rowObject);
            rows.Clear();
            BattleListRows.ClearChildren(grid.transform);
        }
        selectedId = null;
        entries = list;
        for (int i = 0; i < RowCount; ++i)
        {
            GameObject o = BattleListRows.Clone(itemPrefab, grid.transform, i, 0f);
            if (o == null)
                continue;
            PlayerEntryItem item = o.GetComponent<PlayerEntryItem>();
            if (i < entries.Count() && item != null)
            {
                item.Setup(entries.ItemAt(i), gameObject, B.RankingKind);
                if (i == 0)
                    item.OnSelect();
            }
            else
                o.SetActive(false);
            rows.Add(new Row(o, i));
        }
        grid.ArrangeChildren();
        if (scrollArea != null)
            scrollArea.transform.localPosition = Vector3.zero;
        if (panel != null)
        {
            UISpringMotion spring = panel.GetComponent<UISpringMotion>();
            if (spring == null)
                spring = panel.gameObject.AddComponent<UISpringMotion>();
            Vector4 clip = panel.GetClipRect();
            spring.Begin(0f, 0f, clip.z, clip.w);
        }
        baseY = lastY = PanelY();
    }

    void Update() { UpdateRows(); }

    public void UpdateRows()
    {
        if (rows.Count < 2)
            return;
        float y = PanelY();
        float h = grid.cellSizeY;
        if (y > lastY)
        {
            int first = (int)((y - baseY) / h);
            lastY = y;
            while (rows[0].index < first - 2)
            {
                Row r = rows[0];
                rows.RemoveAt(0);
                r.index = rows[rows.Count - 1].index + 1;
                rows.Add(r);
                Place(r);
            }
        }
        else if (y < lastY)
        {
            int first = (int)((y - baseY) / h);
            lastY = y;
            while (rows[rows.Count - 1].index > first + 8)
            {
                Row r = rows[rows.Count - 1];
                rows.RemoveAt(rows.Count - 1);
                r.index = rows[0].index - 1;
                rows.Insert(0, r);
                Place(r);
            }
        }
        lastY = PanelY();
    }

    void Place(Row r)
    {
        r.rowObject.transform.localPosition = new Vector3(0f, -r.index * grid.cellSizeY, 0f);
        if (r.index >= 0 && entries != null && r.index < entries.Count())
        {
            r.rowObject.SetActive(true);
            PlayerEntryItem item = r.rowObject.GetComponent<PlayerEntryItem>();
            if (item == null)
                return;
            item.Setup(entries.ItemAt(r.index), gameObject, B.RankingKind);
            if (item.GetId() == selectedId)
                item.ShowSelected();
            else
                item.ShowNormal();
        }
        else
            r.rowObject.SetActive(false);
    }

    public void Select(PlayerEntryItem item)
    {
        if (item == null)
            return;
        string id = item.GetId();
        if (id == selectedId)
            return;
        if (!string.IsNullOrEmpty(selectedId))
        {
            GameObject old = FindRowObject(selectedId);
            if (old != null)
                old.GetComponent<PlayerEntryItem>().ShowNormal();
        }
        selectedId = id;
    }

    public GameObject FindRowObject(string id)
    {
        if (string.IsNullOrEmpty(id))
            return null;
        foreach (Row r in rows)
        {
            PlayerEntryItem item = r.rowObject != null ? r.rowObject.GetComponent<PlayerEntryItem>() : null;
            if (item != null && item.entry != null && item.GetId() == id)
                return r.rowObject;
        }
        return null;
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
}
