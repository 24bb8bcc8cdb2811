using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;

// Where the paged request starts: page from 1, page size 10.
public class PageCursor
{
    public const int FirstPage = 1;
    public const int DefaultSize = 10;

    public int page = FirstPage;
    public int size = DefaultSize;

    public static PageCursor Shared() { return SharedInstance<PageCursor>.Instance(); }

    public void Restart()
    {
        page = FirstPage;
        size = DefaultSize;
    }

    // The start field of a page: (page - 1) * size. A cursor a screen moved
    // below page 1 or to a size below 1, or past what 32 bits hold, asks for
    // nothing rather than for a negative or wrapped start.
    public bool TryGetRange(out int start, out int count)
    {
        start = 0;
        count = 0;
        if (page < FirstPage || size < 1)
            return false;
        long first = ((long)page - 1) * size;
        if (first > int.MaxValue)
            return false;
        start = (int)first;
        count = size;
        return true;
    }
}

// The data node of one paged answer.
public class PagedAnswer
{
    public readonly JsonData node;

    public PagedAnswer(JsonData data)
    {
        node = data;
    }
}

// What the session needs of the screens it shows things on: the notice
// queue, the screens' daily reset and the finish-now overlay's label holder.
// The screens attach their implementation once; until then each use is a log
// line.
public interface ISessionScreens
{
    void PushNotice(string text);
    void EnqueueNotice(int depth, ChoiceCallback callback);
    void CheckDayChange(PlayerData previous);
    // False when the overlay has no label holder.
    bool FillLabelHolder(GameObject overlay, string textKey, string[] args, ChoiceCallback confirm);
}

// The signed-in player's state: the records built from the server's answers,
// the plain slots the screens share, one request per record kind (each
// answer stored, then broadcast to the open screens), a one-second tick, a
// five-minute refresh and the finish-now dialog.
public class PlayerSession : MonoBehaviour
{
    // The level-change notice goes to the notice queue at this depth.
    public const int LevelNoticeDepth = -1200;
    public const int LevelNoticeStep = 19;
    public const int AdEventLevel = 8;
    public const float TickDelay = 10f;
    public const float TickRepeat = 1f;
    public const float RefreshSeconds = 300f;
    public const string TickMethod = "NotifyIfChanged";
    public const string RefreshMethod = "RequestPlayer";

    static PlayerSession instance;

    public static ISessionScreens screens;

    public Dictionary<object, object> cache = new Dictionary<object, object>();
    public PlayerData player;
    public ProgressBook progress;
    public EntryBook entries;
    public SocketIdentity socketIdentity;
    public PagedAnswer page;
    public CardGroupSet cardGroups;
    public CardStore cards;
    public ItemStore items;
    public PeerList peers;
    // The limit table: the limit records by key; the player record names its
    // own (PlayerProfile.GetLimitKey).
    public LimitTable limits;
    // The player's group record and the last group page (game/groups).
    public SessionExtra Group;
    public GroupPage GroupMembers;

    public object tagSlot;
    public string fixedText = ProtocolNames.Session.DefaultText;
    public Dictionary<string, string> textMap = new Dictionary<string, string>();
    public int finishNowSeconds;
    public object screenObject;
    public int firstLevel;
    public int levelMark;
    public bool screenFlag1;
    public bool screenFlag2;
    public bool screenFlag3;
    public bool screenFlag4;
    public int returnMode;
    public int screenValue1;
    public int screenValue2;
    // Set to 1 by the strengthen screen when its mode changes and when it
    // closes, and by the sell screen when it opens and closes, so that other
    // screens know the owned pieces may have changed.
    public int StrengthenFlag;
    // The navigation mode the card shop leaves for the screen it opens (3
    // before its first linked screen).
    public static int NavigationMode;
    // Set by another screen: the mailbox opens its compose panel at once
    // when it is shown.
    public static bool openComposer;
    // The session's ready flag: cleared by the configuration when the server
    // announces new content, read by the screens.
    public bool ready = true;
    public int screenValue;
    // Set by a screen right before it opens the screen that reads it.
    public int screenMode;
    // The player levels at which the lineup's card and gear slots were last
    // shown (a level-up that opened a slot plays its effect once).
    public int lastCardSlotLevel;
    public int lastGearSlotLevel;
    // The lineups as the server last sent them, checked against the open
    // slots of the player's level (none until the first answer).
    public LineupStore lineups;
    // 1 after a lineup purchase: the lineup list is built again.
    public int lineupRefresh;
    // The last lineup answer that succeeded but was refused when read (its
    // lists disagree): the screens that hear it show none of it.
    public Response refusedLineups;
    public int selection = -1;
    public bool hold;
    public bool refreshStarted;
    // Set by a log-out; while set, a player answer only clears the player.
    // The next game log-in clears it.
    public bool closed;
    // Set while the platform asks for a new log-in; the platform's session
    // reset clears it.
    public bool relogin;

    public static PlayerSession Instance() { return SceneSingleton.Find(ref instance, ProtocolNames.Objects.PlayerSession); }

    // The session if one is open, without opening one.
    public static PlayerSession Existing() { return SceneSingleton.Existing(ref instance); }

    // The held session alone, without searching the scene: every session
    // makes itself the held one as it wakes, so a caller that asks every
    // frame whether a player is logged in needs no search of the objects.
    public static PlayerSession Held() { return instance != null ? instance : null; }

    void Awake()
    {
        EnsureSingle();
        if (this != null && instance == this)
        {
            AttachChat();
            AttachPlatform();
        }
    }

    // The platform front's payments name the session's player: the record's
    // third member and the player's id, empty while no player is loaded.
    static void AttachPlatform()
    {
        PlatformFront.playerText = () => {
            PlayerProfile p = Profile;
            return p != null ? p.GetAccountText() : "";
        };
        PlatformFront.playerId = () => {
            PlayerData p = Instance().player;
            return p != null ? p.GetId() : "";
        };
    }

    // What the chat handlers read and change of the player's state.
    static void AttachChat()
    {
        ChatPlayer.id = () => {
            PlayerData p = Instance().player;
            return p != null ? p.GetId() : "";
        };
        ChatPlayer.groupNumber = () => {
            SocketIdentity identity = Instance().socketIdentity;
            int number;
            return identity != null && RecordRead.TryParseInt(RecordRead.TextOrEmpty(identity.node, ProtocolNames.Records.UserNumber), out number)
                       ? number
                       : 0;
        };
        ChatPlayer.boardGroup = () => {
            RecordBoard board = RecordStore.Instance().GetBoard();
            return board != null ? (int?)board.GetValue(RecordBoard.GroupValueIndex) : null;
        };
        ChatPlayer.setRecordMember = (member, value) => {
            PlayerData p = Instance().player;
            if (p == null)
                return;
            if (member == 47 && value is bool)
                p.SetMember47((bool)value);
            else if (member == 8 && value is int)
                p.SetMember08((int)value);
        };
        ChatPlayer.addToRecordMember = member => {
            PlayerData p = Instance().player;
            if (p == null)
                return;
            if (member == 42)
                p.SetMember42(p.GetMember42() + 1);
            else if (member == 35)
                p.SetMember35(p.GetMember35() + 1);
        };
        ChatPlayer.requestPlayer = () => Instance().RequestPlayer();
        ChatScreen.groupRank = () => {
            GroupRankRecord group = RecordStore.Instance().GetGroup();
            return group != null ? (int?)group.rank : null;
        };
        ChatPlayer.requestSocketIdentity = () => Instance().RequestSocketIdentity();
        ChatPlayer.replaceIdentity = data => {
            SocketIdentity identity = data != null && data.IsObject() ? new SocketIdentity(data) : null;
            Instance().SetSocketIdentity(identity);
            int number = ChatPlayer.groupNumber();
            return new KeyValuePair<int, string>(number, identity != null ? RecordRead.TextOrEmpty(data, ProtocolNames.Records.PeerText4) : "");
        };
        ChatPlayer.cardTemplate = key => {
            CardInfo info = key != null ? DataTable.Instance().Find(key) : null;
            return info != null ? new[] { info.GetKey(), info.GetName() } : null;
        };
        ChatPlayer.itemTemplate = key => {
            RuneInfo info = key != null ? ItemTemplateTable.Instance().Find(key) : null;
            return info != null ? new[] { info.GetKey(), info.GetName() } : null;
        };
    }

    void Start() { StartTick(); }

    void OnDisable() { StopTick(); }

    public void EnsureSingle()
    {
        if (Instance() != this)
            DestroyImmediate(gameObject);
    }

    public void CacheIfMissing(object key, object value)
    {
        if (key != null && !cache.ContainsKey(key))
            cache.Add(key, value);
    }

    public PlayerData GetPlayer() { return player; }
    public ProgressBook GetProgress() { return progress; }
    internal EntryBook GetEntries() { return entries; }
    internal SocketIdentity GetSocketIdentity() { return socketIdentity; }
    public void SetSocketIdentity(SocketIdentity value) { socketIdentity = value; }
    public PagedAnswer GetPage() { return page; }
    internal CardGroupSet GetCardGroups() { return cardGroups; }
    public CardStore GetCards() { return cards; }
    public ItemStore GetItems() { return items; }
    public PeerList GetPeers() { return peers; }
    public LimitTable GetLimits() { return limits; }

    // The player's profile over the session's player record (none before
    // the player answer arrived). One profile per player record, so that its
    // plain fields (the hint state and the changed flag) last as long as the
    // record does; a new record from the server starts a new profile.
    static PlayerProfile s_Profile;

    public static PlayerProfile Profile
    {
        get
        {
            PlayerData data = PlayerProfile.current();
            if (data == null || data.node == null)
                return null;
            if (s_Profile == null || s_Profile.record != data)
                s_Profile = new PlayerProfile(data);
            return s_Profile;
        }
    }

    // The friend table of the last friend list answer; the friend screens'
    // book (FriendBook) keeps it and the requests that refresh it.
    public static FriendTable Friends { get { return FriendBook.friends; } }

    // An owned card by its instance id: in a card list, or in the general
    // owned list (the owned cards of the lineups); none when the list is
    // absent or does not hold it.
    public static CardData FindCard(CardStore cards, string id) { return cards != null && id != null ? cards.GetCard(id) : null; }
    public static CardData FindCardAny(LineupStore owned, string id) { return owned != null && id != null ? owned.FindCard(id) : null; }

    // The same for an owned item: in an item list, or in the owned items of
    // the lineups.
    public static ItemData FindItem(ItemStore items, string id) { return items != null && id != null ? items.GetItem(id) : null; }
    public static ItemData FindItemAny(LineupStore owned, string id) { return owned != null && id != null ? owned.FindGear(id) : null; }

    // The player's own limit record: the record of the limit table under the
    // player record's limit key; none before both answers arrived or for a
    // key the table does not hold.
    public LimitRecord FindPlayerLimit()
    {
        PlayerProfile profile = PlayerSession.Profile;
        return limits != null && profile != null ? limits.Find(profile.GetLimitKey()) : null;
    }
    internal object GetScreenObject() { return screenObject; }
    internal void SetScreenObject(object value) { screenObject = value; }
    internal bool GetHold() { return hold; }
    internal void SetHold(bool value) { hold = value; }

    // The owned cards the player has marked: they may not be used as
    // material. Ids are compared as exact texts.
    public HashSet<string> markedCards = new HashSet<string>(System.StringComparer.Ordinal);

    public bool IsCardMarked(string cardId) { return cardId != null && markedCards.Contains(cardId); }

    public void SetCardMarked(string cardId, bool marked)
    {
        if (cardId == null)
            return;
        if (marked)
            markedCards.Add(cardId);
        else
            markedCards.Remove(cardId);
    }

    // The card groups and the card and item stores each hold their own record
    // of an owned card or item; these keep both in step.
    public void UpdateCardLevelPair(string id, int level, int value2)
    {
        if (cardGroups != null)
            cardGroups.UpdateCardLevelPair(id, level, value2);
        if (cards != null)
            cards.UpdateCardLevelPair(id, level, value2);
    }

    public void UpdateCardOptions(string id, int a, int b, int c)
    {
        if (cardGroups != null)
            cardGroups.UpdateCardOptions(id, a, b, c);
        if (cards != null)
            cards.UpdateCardOptions(id, a, b, c);
    }

    public void UpdateItemLevelPair(string id, int level, int value2)
    {
        if (cardGroups != null)
            cardGroups.UpdateItemLevelPair(id, level, value2);
        if (items != null)
            items.UpdateItemLevelPair(id, level, value2);
    }

    public void StartTick()
    {
        DebugConsole.Log(ProtocolNames.Session.TickStarted);
        InvokeRepeating(TickMethod, TickDelay, TickRepeat);
    }

    public void StopTick()
    {
        CancelInvoke(TickMethod);
        DebugConsole.Log(ProtocolNames.Session.TickStopped);
    }

    public void StartRefresh()
    {
        if (refreshStarted)
            return;
        refreshStarted = true;
        InvokeRepeating(RefreshMethod, RefreshSeconds, RefreshSeconds);
    }

    public void NotifyIfChanged()
    {
        PlayerData shared = Instance().player;
        if (shared != null && shared.IsChanged())
            shared.NotifyChanged();
    }

    // A new game log-in: player answers are stored again.
    public void OnLogin()
    {
        if (closed)
            DebugConsole.Log("PlayerSession: a new log-in; player answers are taken again");
        closed = false;
    }

    public void RequestPlayer() { RequestPlayer(null); }
    public void RequestProgress() { Send(ProtocolNames.Paths.Progress, null, OnProgress); }
    public void RequestEntries() { Send(ProtocolNames.Paths.Entries, null, OnEntries); }
    public void RequestSocketIdentity() { Send(ProtocolNames.Paths.SocketIdentity, null, OnSocketIdentity); }
    public void RequestCardGroups() { Send(ProtocolNames.Paths.CardGroups, null, OnCardGroups); }
    public void RequestCardGroupsLogged() { Send(RequestPaths.CardGroups, null, OnCardGroupsLogged); }
    public void RequestCards() { Send(ProtocolNames.Paths.Cards, null, OnCards); }
    public void RequestItems() { Send(ProtocolNames.Paths.Items, null, OnItems); }
    public void RequestPeers() { Send(ProtocolNames.Paths.Peers, null, OnPeers); }
    public void RequestLineups() { Send(ProtocolNames.Paths.Lineups, null, OnLineups); }
    public void RequestGroup() { RequestGroup(null); }

    // Home's six player data requests, in home's order: the player
    // information (RequestPlayer), the limit table (RequestData2), the group
    // record (RequestGroup), the status (RequestStatus), the cards
    // (RequestData5) and the items (RequestData6). Each overload with a
    // callback runs the session's own handler first and then the callback,
    // so that home counts the answer after the session stored it.
    public void RequestData2() { RequestData2(null); }
    public void RequestStatus() { RequestStatus(null); }
    public void RequestData5() { RequestData5(null); }
    public void RequestData6() { RequestData6(null); }

    internal void RequestPlayer(ResponseCallback then) { Send(ProtocolNames.Paths.Player, null, Then(OnPlayer, then)); }
    internal void RequestData2(ResponseCallback then) { Send(ProtocolNames.Paths.Limits, null, Then(OnLimits, then)); }
    internal void RequestGroup(ResponseCallback then) { Send(ProtocolNames.Paths.GroupMine, null, Then(OnGroup, then)); }
    // The status is the player's socket identity (the chat's log-in values,
    // the user number of the player's group and its standing there): the
    // session keeps it for the chat and the group messages, which read it
    // from the session, and broadcasts nothing.
    internal void RequestStatus(ResponseCallback then) { Send(ProtocolNames.Paths.SocketIdentity, null, Then(OnStatus, then)); }
    internal void RequestData5(ResponseCallback then) { Send(ProtocolNames.Paths.Cards, null, Then(OnCards, then)); }
    internal void RequestData6(ResponseCallback then) { Send(ProtocolNames.Paths.Items, null, Then(OnItems, then)); }

    static ResponseCallback Then(ResponseCallback handler, ResponseCallback then)
    {
        if (then == null)
            return handler;
        return answer => {
            handler(answer);
            then(answer);
        };
    }

    public void RequestGroupMembers() { Send(ProtocolNames.Paths.GroupInfo, GroupSession.PageForm(), OnGroupMembers); }

    // The friend list; its answer replaces the friend table (Friends) and is
    // broadcast by the friend book (FriendBook.OnFriendList).
    public static void RequestFriendList() { Send(ProtocolNames.Paths.FriendList, null, FriendBook.OnFriendList); }

    // The challenge list; its answer is kept and broadcast by the campaign
    // session (CampaignSession.OnChallenges), unless it comes after the
    // log-out of the session it was asked in.
    public static void RequestChallenges() { Send(ProtocolNames.Paths.Challenges, null, CampaignSession.ChallengesHandler()); }

    internal void OnGroup(Response answer)
    {
        Group = GroupSession.StoreGroup(answer, Group);
        Broadcast(ProtocolNames.Groups.GroupAnswer, answer);
    }

    internal void OnGroupMembers(Response answer)
    {
        GroupMembers = GroupSession.StorePage(answer, GroupMembers);
        Broadcast(ProtocolNames.Groups.GroupPageAnswer, answer);
    }

    public void RequestPage()
    {
        int start, count;
        if (!PageCursor.Shared().TryGetRange(out start, out count))
        {
            Debug.LogWarning("PlayerSession: the page cursor is out of range; no page is asked for");
            return;
        }
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Start, RecordRead.Decimal(start));
        form.AddField(ProtocolNames.Fields.Count, RecordRead.Decimal(count));
        Send(ProtocolNames.Paths.Page, form, OnPage);
    }

    static void Send(string path, MultipartForm form, ResponseCallback handler) { HttpRequester.Instance().Send(path, form, handler); }

    static void Broadcast(string message, Response answer) { Messaging.Broadcast(message, answer); }

    // Builds a record from a successful answer's data. An answer whose data
    // is no object or array, or whose records break their rules (a repeated
    // id, an element that is no object, a number that is none), stores
    // nothing: the previous record stays and the failure is logged.
    delegate T RecordBuilder<T>(JsonData data);

    static bool TryBuild<T>(Response answer, string what, RecordBuilder<T> build, out T record) where T : class
    {
        record = null;
        if (!answer.IsSuccess())
            return false;
        JsonData data = answer.GetData();
        if (data == null || !(data.IsObject() || data.IsArray()))
        {
            Debug.LogWarning("PlayerSession: the " + what + " answer holds no data; nothing is stored");
            return false;
        }
        try
        {
            record = build(data);
            if (record == null)
                Debug.LogWarning("PlayerSession: the " + what + " answer is refused (its data is not the record's shape); nothing is stored");
            return record != null;
        }
        catch (Exception e)
        {
            if (!(e is RecordError || e is ArgumentException || e is FormatException || e is InvalidCastException ||
                  e is OverflowException || e is JsonError))
                throw;
            Debug.LogWarning("PlayerSession: the " + what + " answer is refused (" + e.Message + "); nothing is stored");
            return false;
        }
    }

    // A collection loaded from a successful answer, as TryBuild refuses.
    static bool TryLoad<T>(Response answer, string what, out T record) where T : class, IAnswerRecord, new()
    {
        return TryBuild(answer, what, data => {
            T loaded = new T();
            loaded.Load(data);
            return loaded;
        }, out record);
    }

    public void OnProgress(Response answer)
    {
        ProgressBook book;
        if (TryLoad(answer, "progress", out book))
        {
            progress = book;
            progress.stamp = answer.GetTime();
        }
        Broadcast(ProtocolNames.Messages.OnProgress, answer);
    }

    public void OnEntries(Response answer)
    {
        EntryBook book;
        if (TryLoad(answer, "entry", out book))
            entries = book;
        Broadcast(ProtocolNames.Messages.OnEntries, answer);
    }

    public void OnSocketIdentity(Response answer)
    {
        SocketIdentity identity;
        if (TryBuild(answer, "socket identity", data => new SocketIdentity(data), out identity))
            socketIdentity = identity;
        Broadcast(ProtocolNames.Messages.OnSocketIdentity, answer);
    }

    public void OnLimits(Response answer)
    {
        LimitTable table;
        if (TryLoad(answer, "limit", out table))
            limits = table;
        Broadcast(ProtocolNames.Messages.OnLimits, answer);
    }

    // The status answer: the socket identity, kept without a broadcast. A
    // refused answer keeps the identity the session had.
    public void OnStatus(Response answer)
    {
        SocketIdentity identity;
        if (TryBuild(answer, "status", data => data.IsObject() ? new SocketIdentity(data) : null, out identity))
            socketIdentity = identity;
    }

    public void OnCardGroups(Response answer) { StoreCardGroups(answer, ProtocolNames.Messages.OnCardGroups); }

    public void OnCardGroupsLogged(Response answer)
    {
        JsonData data = answer.IsSuccess() ? answer.GetData() : null;
        if (data != null)
            DebugConsole.Log(JsonText.Write(data));
        StoreCardGroups(answer, ProtocolNames.Messages.OnCardGroupsLogged);
    }

    void StoreCardGroups(Response answer, string message)
    {
        CardGroupSet set;
        if (TryLoad(answer, "card group", out set))
            cardGroups = set;
        Broadcast(message, answer);
    }

    public void OnCards(Response answer)
    {
        CardStore store;
        if (TryLoad(answer, "card", out store))
            cards = store;
        Broadcast(ProtocolNames.Messages.OnCards, answer);
    }

    public void OnItems(Response answer)
    {
        ItemStore store;
        if (TryLoad(answer, "item", out store))
            items = store;
        Broadcast(ProtocolNames.Messages.OnItems, answer);
    }

    // A refused lineup answer keeps the previous lineups; the answer is
    // broadcast in every case so that the open lineup screens end their wait.
    public void OnLineups(Response answer)
    {
        LineupStore store;
        int level = player != null ? OwnedItems.OptionalInt(player.node, ProtocolNames.Player.Level) : 0;
        if (TryBuild(answer, "lineup", data => LineupStore.Read(data, LevelTable.CardSlots(level), LevelTable.GearSlots(level)), out store))
        {
            lineups = store;
            LineupStore.current = store;
            refusedLineups = null;
        }
        else if (answer.IsSuccess())
            refusedLineups = answer;
        Broadcast(ProtocolNames.Cards.LineupsMessage, answer);
    }

    public void OnPeers(Response answer)
    {
        PeerList list;
        if (TryLoad(answer, "peer", out list))
            peers = list;
        Broadcast(ProtocolNames.Messages.OnPeers, answer);
    }

    public void OnPage(Response answer)
    {
        PagedAnswer paged;
        if (TryBuild(answer, "page", data => new PagedAnswer(data), out paged))
            page = paged;
        Broadcast(ProtocolNames.Messages.OnPage, answer);
    }

    public void OnPlayer(Response answer)
    {
        if (hold)
            return;
        if (closed)
        {
            player = null;
            return;
        }
        PlayerData fresh;
        if (TryBuild(answer, "player", data => data.IsObject() ? CheckedPlayer(data) : null, out fresh))
            TakePlayer(fresh);
        Broadcast(ProtocolNames.Messages.OnPlayer, answer);
    }

    // The record is taken only when the members the session itself reads
    // (id, level, the three gains, the reset mark) are there and numbers.
    static PlayerData CheckedPlayer(JsonData data)
    {
        PlayerData record = new PlayerData(data);
        if (record.GetId().Length == 0)
            throw new RecordError("the player has an empty id");
        record.GetLevel();
        record.GetGain1();
        record.GetGain2();
        record.GetGain3();
        record.GetResetMark();
        return record;
    }

    void TakePlayer(PlayerData fresh)
    {
        PlayerData old = player;
        player = fresh;
        if (old != null && old.GetLevel() != fresh.GetLevel())
            AnnounceLevelChange(old, fresh);
        if (screens != null)
            screens.CheckDayChange(old);
        else
            DebugConsole.Log("PlayerSession: no daily reset is attached");
        string id = fresh.GetId();
        // The calendar check compares this record with the previous arrival,
        // then this arrival is kept for the next one.
        SignInCheck.Check(fresh);
        SignInCheck.Store(fresh);
        PlayerPrefs.SetString(LastSeenKey(id), DateTime.Now.ToString(ProtocolNames.Session.LastSeenFormat, CultureInfo.InvariantCulture));
        PlayerPrefs.SetString(ResetMarkKey(id), RecordRead.Decimal(fresh.GetResetMark()));
        PlayerPrefs.Save();
        if (firstLevel == 0)
        {
            firstLevel = levelMark = fresh.GetLevel();
            RequestPlayerBooks();
        }
    }

    // The progress book and the entry list go with the player record: the
    // session asks for both once a log-in's first player record is in (home's
    // six requests have no place for them), and their readers (the unlock
    // screens, the battle's result hint, the main menu's entry badge) find
    // them in the session.
    void RequestPlayerBooks()
    {
        RequestProgress();
        RequestEntries();
    }

    // The preference keys of one player: a fixed prefix, the player id and a
    // suffix, so that no player id can reach another player's keys or a key
    // of the game's own.
    public static string LastSeenKey(string playerId) { return PlayerKey(playerId, ProtocolNames.Prefs.LastSeenSuffix); }
    public static string ResetMarkKey(string playerId) { return PlayerKey(playerId, ProtocolNames.Prefs.ResetMarkSuffix); }

    // The player's own on/off option (the settings screen's third switch),
    // kept per player in the preferences: on until the player turns it off.
    public bool GetOption3() { return GetOption3(PlayerIdText()); }
    public void SetOption3(bool on) { SetOption3(PlayerIdText(), on); }

    internal static bool GetOption3(string playerId)
    {
        return KorvaEngine.PlayerPrefs.GetInt(PlayerKey(playerId, ProtocolNames.Friends.Switch3Suffix), 1) != 0;
    }

    internal static void SetOption3(string playerId, bool on)
    {
        KorvaEngine.PlayerPrefs.SetInt(PlayerKey(playerId, ProtocolNames.Friends.Switch3Suffix), on ? 1 : 0);
    }

    string PlayerIdText() { return player != null ? RecordRead.TextOrEmpty(player.node, ProtocolNames.Player.Id) : ""; }

    public static string PlayerKey(string playerId, string suffix)
    {
        return ProtocolNames.Prefs.PlayerPrefix + Uri.EscapeDataString(playerId ?? "") + suffix;
    }

    public static string LevelChangeText(PlayerData old, PlayerData fresh)
    {
        string s = ProtocolNames.Session.LevelText + RecordRead.Decimal(fresh.GetGain1() - old.GetGain1()) +
                   ProtocolNames.Session.LevelSeparator + RecordRead.Decimal(fresh.GetGain2() - old.GetGain2());
        if (fresh.GetGain3() > old.GetGain3())
            s += ProtocolNames.Session.LevelSeparator + RecordRead.Decimal(fresh.GetGain3() - old.GetGain3());
        return s;
    }

    void AnnounceLevelChange(PlayerData old, PlayerData fresh)
    {
        string s = LevelChangeText(old, fresh);
        DebugConsole.Log(ProtocolNames.Session.LevelLogPrefix + s);
        if (screens != null)
        {
            screens.PushNotice(s);
            screens.EnqueueNotice(LevelNoticeDepth, OnGuideNotice);
        }
        else
            Debug.LogWarning("PlayerSession: no notice queue is attached; the level-change notice is not shown");
        if (fresh.GetLevel() == AdEventLevel)
            vesk_adv_lib.IosHelper.ReportAdEvent(ProtocolNames.Session.LevelEvent, fresh.GetId());
    }

    // The choice is not read: closing the notice runs the guided flow's step.
    public void OnGuideNotice(int choice) { GameFlow.Instance().RunStep(LevelNoticeStep); }

    public void ReplaceTextSet(JsonData node)
    {
        textMap.Clear();
        if (node == null || !node.IsArray() || JsonText.ToNumber(node) <= 0)
            return;
        for (int i = 0; i < node.Count(); ++i)
        {
            string text = JsonText.ToDisplayString(node.ItemAt(i));
            if (text != null)
                textMap[text] = text;
        }
    }

    public void Reset()
    {
        CancelInvoke(RefreshMethod);
        refreshStarted = false;
        player = null;
        progress = null;
        entries = null;
        socketIdentity = null;
        page = null;
        cardGroups = null;
        cards = null;
        items = null;
        peers = null;
        limits = null;
        // The next player must not see this player's lineups.
        lineups = null;
        LineupStore.current = null;
        lineupRefresh = 0;
        refusedLineups = null;
        markedCards.Clear();
        // Nor this player's friends, or a compose panel asked for by them.
        FriendBook.Reset();
        openComposer = false;
        // Nor this player's campaign: an answer to a progress or challenge
        // request of this session that comes later is dropped.
        CampaignSession.Reset();
        // Nor this player's chat: its connection is logged in as this
        // player, so it closes (the next player's home connects again) and
        // its lines go with it.
        ChatCenter chat = ChatCenter.Instance();
        chat.Disconnect();
        chat.ClearMessages();
        // Nor the notices queued from this player's answers and not shown.
        NoticeQueue.Clear();
        closed = true;
        firstLevel = levelMark = 0;
        PageCursor.Shared().Restart();
    }

    // Finish-now: the remaining seconds become a currency cost; the player
    // confirms in an overlay and the matching request goes out.
    public void OpenFinishNowDialog(int kind, int seconds)
    {
        finishNowSeconds = seconds;
        ScreenStack.Instance().OpenOverlay(ProtocolNames.ContentResources.FinishNow, overlay => FillNowDialog(overlay, kind));
    }

    public void FillNowDialog(GameObject overlay, int kind)
    {
        string[] args = new string[1];
        ChoiceCallback confirm = null;
        switch (kind)
        {
            case 0:
                confirm = ConfirmFinishNow1;
                args[0] = RecordRead.Decimal(FinishNowCost1(finishNowSeconds));
                break;
            case 1:
                confirm = ConfirmFinishNow2;
                args[0] = RecordRead.Decimal(FinishNowCost2(finishNowSeconds));
                break;
            case 2:
                confirm = ConfirmFinishNow3;
                args[0] = RecordRead.Decimal(FinishNowCost3(finishNowSeconds));
                break;
            case 3:
                confirm = ConfirmFinishNow4;
                args[0] = RecordRead.Decimal(FinishNowCost4(finishNowSeconds));
                break;
        }
        if (overlay == null || screens == null || !screens.FillLabelHolder(overlay, ProtocolNames.TextKeys.FinishNowCost, args, confirm))
            Debug.LogWarning("PlayerSession: the finish-now overlay cannot be filled");
    }

    // n / d rounded up; negative seconds count as none.
    internal static int CeilDiv(int n, int d)
    {
        if (n <= 0)
            return 0;
        return n / d + (n % d > 0 ? 1 : 0);
    }

    public static int FinishNowCost1(int seconds) { return 5 * CeilDiv(seconds, 600); }
    public static int FinishNowCost2(int seconds) { return 10 * CeilDiv(seconds, 60); }
    public static int FinishNowCost3(int seconds) { return 5 * CeilDiv(seconds, 60); }
    public static int FinishNowCost4(int seconds) { return CeilDiv(seconds, 60); }

    static MultipartForm CurrencyForm(int cost)
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Currency, RecordRead.Decimal(cost));
        return form;
    }

    public void ConfirmFinishNow1(int choice)
    {
        if (choice == 1)
            Send(ProtocolNames.Paths.FinishNow1, CurrencyForm(FinishNowCost1(finishNowSeconds)), OnFinishNowPaid1);
    }

    public void ConfirmFinishNow2(int choice)
    {
        if (choice == 1)
            Send(ProtocolNames.Paths.FinishNow2, CurrencyForm(FinishNowCost2(finishNowSeconds)), OnFinishNowPaid2);
    }

    public void ConfirmFinishNow3(int choice)
    {
        if (choice == 1)
            Send(ProtocolNames.Paths.FinishNow3, null, OnFinishNowDone3);
    }

    public void ConfirmFinishNow4(int choice)
    {
        if (choice == 1)
            Send(ProtocolNames.Paths.FinishNow4, null, OnFinishNowDone4);
    }

    public void OnFinishNowPaid1(Response answer)
    {
        if (answer.IsSuccess())
            DeductFromAnswer(answer, "PlayerSession: finish-now");
        Broadcast(ProtocolNames.Messages.OnSpeedUpAnswer, answer);
    }

    public void OnFinishNowPaid2(Response answer)
    {
        if (answer.IsSuccess())
            DeductFromAnswer(answer, "PlayerSession: finish-now");
        Broadcast(ProtocolNames.Messages.OnSpeedUpAnswer, answer);
    }

    public void OnFinishNowDone3(Response answer) { Broadcast(ProtocolNames.Messages.OnFinishNow3, answer); }

    public void OnFinishNowDone4(Response answer) { Broadcast(ProtocolNames.Messages.OnFinishNow4, answer); }

    // The amount a successful answer's data names under the currency member,
    // when it is a decimal integer of at least 0; none otherwise.
    public static bool TryAnswerAmount(Response answer, out int amount)
    {
        amount = 0;
        JsonData data = answer != null && answer.IsSuccess() ? answer.GetData() : null;
        JsonData member = data != null && data.IsObject() ? data.Find(ProtocolNames.Player.Currency) : null;
        if (member != null && RecordRead.TryParseInt(member.ToText(), out amount) && amount >= 0)
            return true;
        amount = 0;
        return false;
    }

    // Takes the amount the server's answer names off the player's currency;
    // an amount that is missing, negative or no number changes nothing.
    internal static void DeductFromAnswer(Response answer, string what)
    {
        PlayerData shared = Instance().player;
        int amount;
        if (!TryAnswerAmount(answer, out amount))
        {
            Debug.LogWarning(what + ": the answer names no amount; the currency is left as it is");
            return;
        }
        if (shared == null)
            return;
        shared.SetCurrency(shared.GetCurrency() - amount);
    }
}
