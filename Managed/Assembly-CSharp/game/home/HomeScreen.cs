using System;
using KorvaEngine;
using S = ProtocolNames.Screens;

// The join of one load's eight answers. Each load has its own number, and
// each of its eight requests answers once: an answer of an earlier load, a
// second answer to one request, or an answer that no request of this load
// asked for changes nothing. Another screen's broadcast of the same answer
// therefore cannot finish a load early.
public class LoadJoin
{
    public const int Requests = 8;

    public int load;
    public int pending;
    public bool loadDone;
    readonly bool[] m_Answered = new bool[Requests];

    public int Begin()
    {
        ++load;
        pending = Requests;
        loadDone = false;
        Array.Clear(m_Answered, 0, Requests);
        return load;
    }

    // True exactly once per load: for the answer that completes it.
    public bool Answer(int forLoad, int request)
    {
        if (forLoad != load || loadDone || request < 0 || request >= Requests || m_Answered[request])
            return false;
        m_Answered[request] = true;
        if (--pending > 0)
            return false;
        loadDone = true;
        return true;
    }
}

// The home screen: on opening it records that a role exists, starts the
// music and loads the player's data with eight requests, staying hidden
// behind the waiting overlay until all eight answered; then it shows
// itself, starts the chat channel and, once per load, the server notice.
public class HomeScreen : MonoBehaviour
{
    public const int BannerByteCap = 2 * 1024 * 1024;
    // The load's eight requests, each counted once under its number.
    public const int Request0Player = 0, RequestLimits = 1, RequestGroupRecord = 2, RequestStatusRecord = 3, RequestCards = 4,
                     RequestItems = 5, RequestNotice = 6, RequestBanner = 7;

    public UITextureWidget bannerTexture;
    public GameTextLabel bannerCaption;
    public ChatScreen chat;
    public GameObject badge;
    public GameJson.JsonData noticeData;
    public GameObject hiddenAtOpen;
    public DateTime serverTime;
    public bool loaded;
    public readonly LoadJoin join = new LoadJoin();

    public bool LoadDone { get { return join.loadDone; } }
    public int Pending { get { return join.pending; } }

    // The screen's own object as the screen stack knows it.
    GameObject Self { get { return gameObject; } }

    // The screen stack's opening message. The screen asks for the waiting
    // overlay (the stack hides it behind the transition) and keeps it until
    // the load's eight answers are in.
    public void OnScreenOpen(ScreenOptions options) { OnOpened(options); }
    public void OnOpened(ScreenOptions options)
    {
        PlayerPrefs.SetString(ProtocolNames.Prefs.RoleCreated, ProtocolNames.Prefs.Marker);
        PlayerPrefs.Save();
        Application.runInBackground = false;
        LoadAll();
        if (options != null)
            options.animate = true;
        SoundSettings.Instance().PlayMusicAt(S.HomeMusic);
        InvokeRepeating(S.CheckBadge, 2f, 360f);
        if (hiddenAtOpen != null)
            hiddenAtOpen.SetActive(false);
    }

    public void LoadAll()
    {
        PlayerSession session = PlayerSession.Instance();
        int load = join.Begin();
        // The session's six player data requests in their order, then the
        // notice and the banner. Each answer is stored (and, but for the
        // status, broadcast) by the session first, then counted for this
        // load.
        session.RequestPlayer(a => OnPlayerInfo(a, load));
        session.RequestData2(a => OnOneAnswer(load, RequestLimits));
        session.RequestGroup(a => OnOneAnswer(load, RequestGroupRecord));
        session.RequestStatus(a => OnOneAnswer(load, RequestStatusRecord));
        session.RequestData5(a => OnOneAnswer(load, RequestCards));
        session.RequestData6(a => OnOneAnswer(load, RequestItems));
        HttpRequester http = HttpRequester.Instance();
        http.Send(ProtocolNames.Paths.HomeNotice, null, a => OnNoticeAnswer(a, load));
        http.Send(ProtocolNames.Paths.HomeBanner, null, a => OnBannerAnswer(a, load));
    }

    public void OnOneAnswer(int load, int request)
    {
        if (!join.Answer(load, request))
            return;
        ScreenStack.Instance().ShowTopOnly(Self);
        loaded = true;
        // The guides are built from the player's kept progress (once per
        // start: a finished guide is not built again) and told that home is
        // loaded.
        if (PlayerSession.Profile != null)
        {
            GameFlow flow = GameFlow.Instance();
            flow.BuildGuides();
            flow.RunStep(2);
        }
    }

    public void OnPlayerInfo(Response answer, int load)
    {
        if (answer.IsSuccess())
        {
            PlayerSession.Instance().StartTick();
            ChatCenter center = ChatCenter.Instance();
            if (!GameConfig.Instance.socketConnected && !center.active)
                center.Connect();
        }
        OnOneAnswer(load, Request0Player);
    }

    public void OnNoticeAnswer(Response answer, int load)
    {
        OnOneAnswer(load, RequestNotice);
        if (!answer.IsSuccess())
            return;
        noticeData = answer.GetData();
        serverTime = answer.HasServerTime() ? answer.GetServerTime() : DateTime.Now;
    }

    // The banner's address must be an https address on the deployment's
    // allow-list; any other is logged and not fetched.
    public void OnBannerAnswer(Response answer, int load)
    {
        // Only a text is an address: an answer without one (no data, an
        // empty object) shows no banner.
        GameJson.JsonData data = answer.IsSuccess() ? answer.GetData() : null;
        string address = data != null && data.IsString() ? data.ToText() ?? "" : "";
        if (address.Length > 0)
        {
            string reason;
            if (GameConfig.Instance.IsAllowedServerAddress(address, out reason))
                HttpRequester.Instance().Fetch(address, OnBannerTexture);
            else
                Debug.LogWarning(S.BannerRefused + reason);
        }
        OnOneAnswer(load, RequestBanner);
    }

    public void OnBannerTexture(WWW download)
    {
        if (download == null || !string.IsNullOrEmpty(download.error))
            return;
        byte[] bytes = download.bytes;
        if (bytes == null || bytes.Length > BannerByteCap)
        {
            Debug.LogWarning(S.BannerTooLarge + (bytes != null ? bytes.Length : 0));
            return;
        }
        Texture2D texture = download.texture;
        if (texture != null && bannerTexture != null)
        {
            bannerTexture.SetTexture(texture);
            bannerTexture.gameObject.SetActive(true);
            if (bannerCaption != null)
                bannerCaption.gameObject.SetActive(true);
        }
    }

    void Update()
    {
        if (!loaded || PlayerSession.Profile == null)
            return;
        loaded = false;
        if (noticeData == null)
        {
            DebugConsole.Log(S.NoNoticeLine);
            return;
        }
        if (GameFlow.Instance().IsIdle())
        {
            GameJson.JsonData data = noticeData;
            DateTime time = serverTime;
            ScreenStack.Instance().OpenWithCallback(S.NoticePopup, popup => {
                ServerNoticePopup notice = popup != null ? popup.GetComponentInChildren<ServerNoticePopup>() : null;
                if (notice != null)
                    notice.Show(data, time);
            });
            DebugConsole.Log(S.NoticePopup + " " + time.ToString("u"));
        }
    }

    void OnApplicationPause(bool paused)
    {
        DebugConsole.Log(S.PauseLine + paused);
        if (paused)
        {
            SoundSettings.Instance().PauseMusic();
            return;
        }
        SoundSettings.Instance().ResumeMusic();
        RefreshPlayer();
        Invoke(S.RefreshPlayer, 15f);
        Invoke(S.RefreshPlayer, 30f);
    }

    // The platform code on which home leaves the music playing.
    public const int MusicKeptPlatform = 7;

    public void StopMusic()
    {
        if ((int)Application.platform != MusicKeptPlatform)
            SoundSettings.Instance().StopMusic();
    }

    public void RefreshPlayer() { PlayerSession.Instance().RequestPlayer(); }

    public void CheckBadge()
    {
        PlayerProfile profile = PlayerSession.Profile;
        if (profile == null)
        {
            Invoke(S.CheckBadge, 1f);
            return;
        }
        if (profile.GetHintFlag() == 1 && profile.GetBadgeState() == -1)
        {
            profile.SetBadgeState(2);
            profile.SetBadgeFlag(1);
        }
        if (badge != null)
            badge.SetActive(profile.GetBadgeState() == 2);
    }

    // What a gated button does at a level: open its screen, or show its
    // locked notice.
    internal static string GateFor(int level, int above, string path, string lockedKey) { return level > above ? path : lockedKey; }

    void Open(string path) { ScreenStack.Instance().Open(path); }

    void OpenGated(int above, string path, string lockedKey)
    {
        PlayerProfile profile = PlayerSession.Profile;
        if (PlayerProfile.Opens(profile, above))
            Open(path);
        else
            ScreenStack.Instance().OpenOverlay(TextTable.MessagePopupPath, popup => SetLockedTexts(popup, lockedKey));
    }

    // A locked feature's notice: its key over the confirm button's text.
    static void SetLockedTexts(GameObject popup, string key)
    {
        TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
        if (panel != null)
            panel.SetTexts(key, ProtocolNames.TextKeys.ButtonOk);
    }

    void HideChat()
    {
        if (chat != null && chat.IsShown())
            chat.HidePanel();
    }

    internal void OnFirstFeature() { HideChat(); Open(S.HomeFeature1); }
    internal void OnSecondFeature() { Open(S.HomeFeature2); }

    internal void OnBadgeFeature()
    {
        PlayerProfile profile = PlayerSession.Profile;
        if (badge != null && badge.activeSelf && profile != null)
        {
            badge.SetActive(false);
            profile.SetBadgeState(1);
            profile.SetBadgeFlag(1);
        }
        Open(S.HomeBadgeFeature);
    }

    internal void OnTabPopupFirst() { OpenTabPopup(0); }
    internal void OnTabPopupSecond() { OpenTabPopup(1); }

    void OpenTabPopup(int tab)
    {
        ScreenStack.Instance().OpenWithCallback(S.HomeTabPopup, popup => {
            if (popup != null)
                popup.SendMessage(S.LinkArgumentMessage, tab, SendMessageOptions.DontRequireReceiver);
        });
    }

    internal void OnLevel11Feature() { OpenGated(10, S.HomeFeature11, ProtocolNames.TextKeys.HomeLocked11); }
    internal void OnListFeature() { Open(S.HomeList); }
    internal void OnLevel7Feature() { HideChat(); OpenGated(6, S.HomeFeature7, ProtocolNames.TextKeys.HomeLocked7); }
    internal void OnLevel21Feature() { OpenGated(20, S.HomeFeature21, ProtocolNames.TextKeys.HomeLocked21); }
    internal void OnPlain1() { Open(S.HomePlain1); }
    internal void OnPlain2() { Open(S.HomePlain2); }
    internal void OnPlain3() { Open(S.HomePlain3); }
    internal void OnPlain4() { Open(S.HomePlain4); }
    internal void OnPlain5() { Open(S.HomePlain5); }

    // Home's own group entry opens for a member from level 18.
    const int GroupEntryOpensAbove = 17;

    internal void OnGroupEntry()
    {
        RefreshPlayer();
        PlayerProfile profile = PlayerSession.Profile;
        if (!PlayerProfile.Opens(profile, GroupEntryOpensAbove))
        {
            LockedAtDepth(S.HomeLocked18);
            return;
        }
        if (profile.GetGroupId() == 0)
        {
            LockedAtDepth(ProtocolNames.TextKeys.HomeNoGroup);
            return;
        }
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.GroupEntryKey, 1);
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupEntry, form, OnGroupEntryAnswer);
    }

    void LockedAtDepth(string key)
    {
        ScreenStack.Instance().ShowTopOnly(Self);
        ScreenStack.Instance().OpenAtDepth(TextTable.MessagePopupPath, PlayerSession.LevelNoticeDepth,
                                           popup => SetLockedTexts(popup, key));
    }

    public void OnGroupEntryAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(Self);
        if (answer.IsSuccess())
            Open(S.GroupScreen);
    }
}
