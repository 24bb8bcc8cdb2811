using System.Globalization;
using GameJson;
using KorvaEngine;
using F = ProtocolNames.Friends;
using P = ProtocolNames.PlayerLists;

// A list of players from the server: the first record is the player's own
// (the header), the others become rows. The player selects a row to
// challenge or befriend that player, challenges a row directly, or filters
// the rows by type.
public class PlayerListScreen : MonoBehaviour, IActionMenuOwner
{
    public UITextureWidget ownPortrait;
    public UITextWidget ownNameLabel;
    public UITextWidget ownLevelLabel;
    public UITextWidget ownRateLabel;
    public UITextWidget ownGamesLabel;
    public UIScrollArea scrollArea;
    public GameObject entryPrefab;
    public UIChildLayout entryGrid;
    public PlayerListEntry selected;
    public string[] filterTexts;
    public PlayerListEntry[] entries;
    public JsonData ownRecord;

    static ScreenCallback s_NoticeNoTarget;
    static ScreenCallback s_NoticeNoFriend;
    static ScreenCallback s_NoticeSent;

    // The rate text of a record: whole-number percent of the games won, or
    // the no-games text.
    public static string Rate(int wins, int games)
    {
        return games == 0 ? F.NoRate : FriendText.Decimal((int)((long)wins * 100 / games)) + F.RateSuffix;
    }

    public static int Number(JsonData record, string member)
    {
        int value;
        return RecordRead.TryParseInt(RecordRead.TextOrEmpty(record, member), out value) ? value : 0;
    }

    // The rows of a list answer: every record after the own one.
    public static int RowCount(JsonData list) { return list != null ? System.Math.Max(0, list.Count() - 1) : 0; }

    // Whether a row of the type text is shown under the filter choice.
    public static bool Passes(int filter, string type) { return filter == 0 || type == FriendText.Decimal(filter); }

    public void OnScreenOpen(ScreenOptions options) { OnScreenShown(options); }
    public void OnScreenShown(ScreenOptions options)
    {
        filterTexts = new[] { ProtocolNames.TextKeys.PlayerFilter1, ProtocolNames.TextKeys.PlayerFilter2, ProtocolNames.TextKeys.PlayerFilter3 };
        if (options != null)
            options.animate = true;
        HttpRequester.Instance().Send(ProtocolNames.Paths.PlayerList, null, OnListAnswer);
    }

    public void OnListAnswer(Response answer)
    {
        // An answer that arrives after the screen was closed changes nothing.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer.IsEmpty() || !answer.IsSuccess())
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        Select(null);
        JsonData list = FriendBook.ListOf(answer.GetData(), P.PlayerListMember);
        JsonData own = list != null && list.Count() > 0 ? list.ItemAt(0) : null;
        ownRecord = own;
        if (own != null)
        {
            if (ownNameLabel != null)
                ownNameLabel.SetText(FriendText.Safe(RecordRead.TextOrEmpty(own, F.Name)));
            if (ownLevelLabel != null)
                ownLevelLabel.SetText(FriendText.Level(RecordRead.TextOrEmpty(own, F.Level)));
            if (ownRateLabel != null)
                ownRateLabel.SetText(Rate(Number(own, F.Wins), Number(own, P.Games)));
            if (ownGamesLabel != null)
                ownGamesLabel.SetText(FriendText.Safe(RecordRead.TextOrEmpty(own, P.Games)));
            FriendButtons.LoadPortrait(ownPortrait != null ? ownPortrait.gameObject : null,
                                       FriendButtons.PortraitPath(RecordRead.TextOrEmpty(own, F.PortraitId), RecordRead.TextOrEmpty(own, F.PortraitPrefix), true));
        }
        ClearRows();
        // Without other players the header stays and the list is empty: no
        // array of a negative size.
        int count = RowCount(list);
        entries = new PlayerListEntry[count];
        for (int i = 1; i <= count && entryPrefab != null && entryGrid != null; ++i)
        {
            GameObject row = Instantiate(entryPrefab) as GameObject;
            entries[i - 1] = row.GetComponent<PlayerListEntry>();
            row.transform.parent = entryGrid.transform;
            row.transform.localPosition = Vector3.zero;
            row.transform.localScale = Vector3.one;
            row.name = (i - 1).ToString(P.PlayerListFormat, CultureInfo.InvariantCulture);
            if (entries[i - 1] != null)
                entries[i - 1].Init(list.ItemAt(i), this);
        }
        if (entryGrid != null)
            entryGrid.ArrangeChildren();
        RefreshLayout();
        FriendButtons.SnapSmallLabels(gameObject);
    }

    void ClearRows()
    {
        if (entries == null)
            return;
        foreach (PlayerListEntry e in entries)
            if (e != null)
                Destroy(e.gameObject);
        entries = null;
        if (entryGrid != null)
            entryGrid.transform.DetachChildren();
    }

    public void Select(PlayerListEntry entry)
    {
        if (entry == selected)
            return;
        if (selected != null)
            selected.Deselect();
        selected = entry;
    }

    public void RefreshLayout()
    {
        if (scrollArea != null)
            scrollArea.ReapplyOffsets();
        if (entryGrid != null)
            entryGrid.ArrangeChildren();
    }

    public void Close() { ScreenStack.Instance().Back(gameObject); }

    // A tap on a record's portrait shows that player's card; the header's
    // record is the player's own, whose card is not shown.
    public bool ShowCard(JsonData record)
    {
        if (record == null)
            return false;
        return DialogSetups.OpenPlayerCard(this, RecordRead.TextOrEmpty(record, F.Name), FriendText.Level(RecordRead.TextOrEmpty(record, F.Level)),
                                           RecordRead.TextOrEmpty(record, F.Uid));
    }

    public void ShowOwnCard() { ShowCard(ownRecord); }

    // The action menu about a row's player; its choices run the menu's
    // request chain with this screen as the owner.
    public void OpenActions(PlayerListEntry entry)
    {
        if (entry == null)
            return;
        ScreenStack.Instance().OpenOverlay(ProtocolNames.Shops.ActionMenuPath, RequestChains.ActionMenuOpened(this, entry.GetUid(), entry.record));
    }

    // None once the screen is gone, so a late answer of its chains finds no owner.
    public GameObject OwnerObject() { return this != null ? gameObject : null; }

    // The menu's "show" choice: the player's details are the card of the
    // row's record.
    public void ShowPlayer(string id, object second) { ShowCard(second as JsonData); }

    public void ChallengeSelected()
    {
        if (selected == null)
        {
            FriendButtons.NoticeOnce(ref s_NoticeNoTarget, P.NoTargetKey);
            return;
        }
        ScreenStack.Instance().OpenWithCallback(ProtocolNames.Battle.BattleScreen, OnBattleScreenLoaded);
    }

    public void OnBattleScreenLoaded(GameObject screen)
    {
        FightController c = FightController.Of(screen);
        if (c != null && selected != null)
            c.StartMode7((won, info) => OnBattleFinished(), selected.GetUid(), false);
    }

    // The battle screen tells the list it finished: the list is asked again.
    public void OnBattleFinished()
    {
        selected = null;
        ClearRows();
        HttpRequester.Instance().Send(ProtocolNames.Paths.PlayerList, null, OnListAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void AddSelected()
    {
        if (selected == null)
        {
            FriendButtons.NoticeOnce(ref s_NoticeNoFriend, P.NoFriendKey);
            return;
        }
        FriendButtons.SendOneField(ProtocolNames.Paths.FriendRequest, ProtocolNames.Fields.Uid, selected.GetUid(), OnAddAnswer, gameObject);
    }

    public void OnAddAnswer(Response answer)
    {
        // An answer that arrives after the screen was closed changes nothing.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer.IsEmpty() || !answer.IsSuccess())
            return;
        FriendButtons.NoticeOnce(ref s_NoticeSent, ProtocolNames.TextKeys.FriendSent);
    }

    public void OpenFilter() { ScreenStack.Instance().OpenOverlay(P.FilterPopupPath, FillFilter); }

    public void FillFilter(GameObject popup)
    {
        ItemListBuilder builder = popup != null ? popup.GetComponentInChildren<ItemListBuilder>() : null;
        if (builder == null || filterTexts == null)
            return;
        for (int i = 0; i < filterTexts.Length; ++i)
            builder.AddItem(filterTexts[i], i);
        builder.Layout(0);
        builder.Show(ApplyFilter);
    }

    public void ApplyFilter(int index)
    {
        if (entries != null)
            foreach (PlayerListEntry e in entries)
                if (e != null)
                    e.gameObject.SetActive(Passes(index, e.GetType()));
        GameConfig.Instance.Delay(RefreshLayout);
    }

    public void OnPress(bool pressed) { DebugConsole.Log(F.PressedLog + pressed); }
}

// One player of the player list: date, name, level, rate, games, portrait,
// a flag mark and a type label; a tap selects it, its button challenges.
public class PlayerListEntry : MonoBehaviour
{
    public UIImageWidget selectionImage;
    public UITextWidget dateLabel;
    public UITextWidget nameLabel;
    public UITextWidget levelLabel;
    public UITextWidget rateLabel;
    public UITextWidget gamesLabel;
    public UITextureWidget portrait;
    // The shared texture apply of the portrait's current load.
    AssetCallback portraitLoad;
    public BoxCollider rowCollider;
    public BoxCollider buttonCollider;
    public UIImageWidget flagImage;
    public GameTextLabel typeLabel;
    public JsonData record;
    public PlayerListScreen owner;

    // The record's time member as a local date and time; none for a time
    // that is no number.
    public static string DateText(string seconds)
    {
        long value;
        if (!long.TryParse(seconds, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out value) || value < 0 || value > 253402300799L)
            return "";
        return Common.FromUnixText(seconds).ToString(P.PlayerListDateFormat, CultureInfo.InvariantCulture);
    }

    public void Init(JsonData entry, PlayerListScreen screen)
    {
        record = entry;
        owner = screen;
        if (dateLabel != null)
            dateLabel.SetText(DateText(RecordRead.TextOrEmpty(entry, P.Time)));
        if (nameLabel != null)
            nameLabel.SetText(FriendText.Safe(RecordRead.TextOrEmpty(entry, F.Name)));
        if (levelLabel != null)
            levelLabel.SetText(FriendText.Level(RecordRead.TextOrEmpty(entry, F.Level)));
        if (rateLabel != null)
            rateLabel.SetText(PlayerListScreen.Rate(PlayerListScreen.Number(entry, F.Wins), PlayerListScreen.Number(entry, P.Games)));
        if (gamesLabel != null)
            gamesLabel.SetText(FriendText.Safe(RecordRead.TextOrEmpty(entry, P.Games)));
        string path = FriendButtons.PortraitPath(RecordRead.TextOrEmpty(entry, F.PortraitId), RecordRead.TextOrEmpty(entry, F.PortraitPrefix), true);
        portraitLoad = portrait != null && path != null ? new TextureApply { widget = portrait, path = path }.Callback() : null;
        if (portraitLoad != null)
            AssetLoader.Instance().LoadAsync(path, OnPortraitLoaded);
        else
            FriendButtons.LoadPortrait(portrait != null ? portrait.gameObject : null, path);
        if (flagImage != null && RecordRead.TextOrEmpty(entry, P.Flag) == P.FlagYes)
            flagImage.SetImageName(P.FlagPicture);
        if (typeLabel != null)
        {
            typeLabel.SetTextKey("");
            string key = GetType() == P.TypeK2 ? ProtocolNames.TextKeys.PlayerFilter3 : ProtocolNames.TextKeys.PlayerFilter2;
            string text = TextTable.Instance().Get(key) ?? "";
            if (GameConfig.GetLocale() == ProtocolNames.Locales.RightToLeft)
                text = RtlShaper.Shape(text, true, false, false, 99);
            typeLabel.SetText(text);
        }
        FriendButtons.SnapSmallLabels(gameObject);
    }

    public string GetUid() { return RecordRead.TextOrEmpty(record, F.Uid); }

    public new string GetType() { return RecordRead.TextOrEmpty(record, P.Kind); }

    public void SelectThis()
    {
        if (selectionImage != null)
            selectionImage.SetImageName(P.EntrySelected);
        if (owner != null)
            owner.Select(this);
    }

    public void Deselect()
    {
        if (selectionImage != null)
            selectionImage.SetImageName(P.EntryPlain);
    }

    public void ShowCard()
    {
        if (owner != null)
            owner.ShowCard(record);
    }

    // A tap on the row's action button opens the action menu about its player.
    public void OpenActions()
    {
        if (owner != null)
            owner.OpenActions(this);
    }

    public void Challenge()
    {
        SelectThis();
        ScreenStack.Instance().OpenWithCallback(ProtocolNames.Battle.BattleScreen, OnBattleScreenLoaded);
    }

    // The record's battle target is the request path of the battle; the
    // controller takes only a path the registry names.
    public void OnBattleScreenLoaded(GameObject screen)
    {
        FightController c = FightController.Of(screen);
        if (c != null)
            c.StartMode3(RecordRead.TextOrEmpty(record, P.BattleTarget), null);
    }

    // A 2D texture becomes the portrait's texture; anything else sets none.
    public void OnPortraitLoaded(KorvaEngine.Object loaded)
    {
        if (portraitLoad != null)
            portraitLoad(loaded);
    }

    public void FitColliders()
    {
        if (selectionImage == null || rowCollider == null || buttonCollider == null)
            return;
        Vector3 s = selectionImage.transform.localScale;
        rowCollider.size = new Vector3(s.x, s.y + 20f, rowCollider.size.z);
        rowCollider.center = new Vector3(s.x / 2f, 10f, rowCollider.center.z);
        buttonCollider.center = new Vector3(buttonCollider.size.x / 2f, buttonCollider.center.y, buttonCollider.center.z);
    }

    void Start() { FitColliders(); }

    public void OnPress(bool pressed) { DebugConsole.Log(F.PressedLog + pressed); }
}
