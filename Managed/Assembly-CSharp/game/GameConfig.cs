using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using GameJson;
using KorvaEngine;

// The game's configuration and start-up service: one component on a game
// object that survives scene loads. It holds the server addresses (read from
// the deployment file, never built in), the current locale, the parts of
// every game-server query string and the content versions; at start it sets
// frame rate and sleep policy, starts the text table, the account store, the
// screen stack and the rich-text engine and hooks its three error-dialog
// handlers into the requester. It also offers delayed calls, a throttled
// release of unused assets and scene loading with a busy guard.
public partial class GameConfig : MonoBehaviour
{
    public const string ObjectName = "GameConfig";
    // The locale of the game's right-to-left language.
    public const string RightToLeftLocale = "he";
    public const string DefaultLocale = "en";
    public const string DeploymentVariable = "KORVA_DEPLOYMENT_FILE";
    public const string DeploymentFileName = "deployment.json";
    // The default server profile.
    public const string ProfileGameId = "korva";
    public const string ProfileChannel = "c0";
    public const string ProfilePlatformChannel = "p0";
    public const string PlatformSetting = "standard";
    public const string FixedDeviceId = "device-for-tests";
    public const int TargetFrameRate = 50;
    public const float DevicePollSeconds = 2f;
    public const string ErrorDialogPath = ProtocolNames.ContentResources.ErrorDialog;
    public const int ErrorDialogDepth = -1200;
    public const string ErrorTitleKey = ProtocolNames.TextKeys.ErrorTitle;
    public const string ErrorMessageKey = ProtocolNames.TextKeys.ErrorNetwork;
    public const string ErrorCodePrefix = "error ";
    public const int NoDialogCode = 10006;
    public const string UpdateScreenPath = "Common/ContentUpdate";
    public const string StartScene = "Start";
    public const string MarkupFontName = ProtocolNames.Objects.GameFont;
    public const int MarkupFontSize = 31;
    public const string StartLine = "GameConfig: start ";
    public const string VersionText = "1.0.0";

    static GameConfig instance;

    public string platformServiceAddress = "";
    public string platformSetting = PlatformSetting;
    public string downloadAddress = "";
    public string platformChannel = ProfilePlatformChannel;
    public string gameId = ProfileGameId;
    public string localeCode0 = DefaultLocale;
    public string localeCode1 = DefaultLocale;
    public string localeCode2 = DefaultLocale;
    public string localeCode3 = DefaultLocale;
    public string channelText = ProfileChannel;
    // The server profile's locale, a setting of the game's build: the data
    // builder writes the locale the bundle plays in (the default locale
    // unless the build names another).
    public string profileLocale = DefaultLocale;
    public string startStamp = DateTime.Now.ToString(ProtocolNames.Query.StampFormat, CultureInfo.InvariantCulture);
    public string serverAddress = "";
    public string secondServerAddress = "";
    public string bundleAddress = "";
    public string fixedDeviceId = FixedDeviceId;
    public object platformConnector;
    public bool deviceIdReady;
    public int accountMode;
    public bool restarting;
    public bool serverFlag;
    public bool bundleIndexEnabled = true;
    public bool screenMark;
    public float assetReleaseInterval = 30f;
    // Only tests set this: outside them the device id is always the platform's.
    public bool useFixedDeviceId;
    public int assetSource = 2;
    public bool screenSwitch;
    public bool socketConnected;
    public bool editorOption = true;
    public bool skipGuideSave;
    public float lastAssetRelease;
    public bool versionPromptDone = true;
    public int serverContentVersion;
    public int acceptedContentVersion;
    public bool errorDialogOpen;
    // When set, the loading screen does not go on without the prepared
    // assets; when clear a failed preparation leaves the built-in ones.
    public bool assetsRequired;
    public string versionText = VersionText;
    // The launch road: register a quick account at once in the game's own
    // login mode; the login answer's role-extras flag; a pending platform
    // account check.
    public bool autoRegister;
    public bool roleExtras;
    public bool checkPending;
    // The saved login's scramble key (8 hexadecimal digits), a deployment
    // setting.
    public string scrambleKey = "";
    // The chosen server's identifier (the server screens set it).
    public string chosenServer = "";
    // Hosts a server may hand out (account host, asset base, links).
    public List<string> allowedHosts = new List<string>();
    // The platform library's account key, from the deployment file: kept out
    // of the serialised fields and never logged.
    string m_PlatformAccountKey = "";

    internal string platformAccountKey { get { return m_PlatformAccountKey; } }

    public static GameConfig Instance
    {
        get
        {
            if (instance == null)
            {
                instance = null;
                KorvaEngine.Object[] found = FindObjectsOfType(typeof(GameConfig));
                if (found != null && found.Length > 0 && found[0].GetType() == typeof(GameConfig))
                    instance = (GameConfig)found[0];
                if (instance == null)
                {
                    GameObject holder = new GameObject();
                    instance = holder.AddComponent<GameConfig>();
                    holder.name = ObjectName;
                    DontDestroyOnLoad(holder);
                }
            }
            return instance;
        }
    }

    public static string GetLocale() { return Instance.localeCode1; }

    // The duplicate check runs on wake-up, before the start sequence.
    void Awake()
    {
        if (instance != null && instance != this)
        {
            DestroyImmediate(gameObject);
            return;
        }
        // A configuration placed in a scene lives on when the next scene
        // loads: its state and its scene-loaded message (which ends the
        // screen stack's scene change) must not go with the scene.
        instance = this;
        DontDestroyOnLoad(gameObject);
        ReadDeployment();
    }

    static void Step(int number, string what) { Debug.Log(StartLine + number + ": " + what); }

    void Start()
    {
        if (instance != this && instance != null)
            return;
        Step(1, "platform settings");
        platformSetting = PlatformSetting;
        accountMode = 0;
        Step(2, "frame rate " + TargetFrameRate);
        Application.targetFrameRate = TargetFrameRate;
        Step(3, "default server profile");
        UseDefaultServerProfile();
        Step(4, "main-thread queue");
        if (MainThreadQueue.Current == null)
            Debug.LogError("GameConfig: no main-thread queue");
        Step(5, "never sleep");
        Screen.sleepTimeout = -1;
        Step(6, "sound settings");
        SoundSettings.Instance().Attach();
        Step(7, "text table");
        TextTable.Shared().EnsureLoaded();
        Step(8, "platform library front; account store");
        PlatformFront.Instance().Init();
        PurchaseReceiver.Ensure();
        AccountStore.Load();
        Step(9, "content version");
        serverContentVersion = acceptedContentVersion = -1;
        if (PlayerPrefs.HasKey(ProtocolNames.Prefs.ContentVersion))
            serverContentVersion = acceptedContentVersion = PlayerPrefs.GetInt(ProtocolNames.Prefs.ContentVersion, -1);
        Step(10, "request handlers");
        HttpRequester requester = HttpRequester.Instance();
        requester.AddFailureHandler(OnRequestFailure);
        requester.AddAnswer2Handler(OnAnswer2);
        requester.AddAnswerHandler(OnAnswer);
        Step(11, "screen stack");
        if (ScreenStack.Instance() == null)
            DebugConsole.LogTimedAlt("GameConfig: no screen stack");
        PlayerSession.screens = new SessionScreens();
        Step(12, "rich text");
        HtMarkup.MarkupEngine.SetLogger(new HtMarkup.GuiMarkupLogger());
        HtMarkup.MarkupEngine.MinimumLogLevel = 3;
        HtMarkup.MarkupEngine.SetDevice(new HtMarkup.GuiMarkupDevice());
        // The game's rich text is drawn by the UI toolkit's device, which takes
        // the immediate-mode one's place.
        HtMarkup.MarkupEngine.SetDevice(new UIRichTextDevice());
        HtMarkup.MarkupEngine.DefaultFontFace = MarkupFontName;
        HtMarkup.MarkupEngine.DefaultFontSize = MarkupFontSize;
        Step(13, "device identifier");
        string device = GetDeviceId();
        if (string.IsNullOrEmpty(device))
        {
            DebugConsole.Log("GameConfig: waiting for the device identifier");
            InvokeRepeating("PollDeviceId", 0f, DevicePollSeconds);
        }
        else
            HandOverIdentity(device);
        Step(14, "done");
    }

    void HandOverIdentity(string device)
    {
        DebugConsole.Log("GameConfig: device identifier known");
        PlatformClient.SetIdentity(platformServiceAddress, device, localeCode2, localeCode3, platformChannel, localeCode0, gameId);
        deviceIdReady = true;
    }

    public void PollDeviceId()
    {
        string device = GetDeviceId();
        if (string.IsNullOrEmpty(device))
            return;
        CancelInvoke();
        HandOverIdentity(device);
    }

    // The platform's device identifier; the fixed one only where a test asks.
    // The advertising identifier once the identifier receiver has it, else
    // the platform's device identifier.
    public string GetDeviceId()
    {
        if (useFixedDeviceId)
            return fixedDeviceId;
        return !string.IsNullOrEmpty(SetUdid.Identifier) ? SetUdid.Identifier : SystemInfo.deviceUniqueIdentifier;
    }

    // The player's account id: the stored platform account's id when one is
    // stored, else the device identifier.
    public string GetAccountId()
    {
        string stored = AccountStore.AccountId();
        return !string.IsNullOrEmpty(stored) ? stored : GetDeviceId();
    }

    // The start-up values the title screen applies again: the frame rate and
    // the never-sleep policy.
    public void ApplyStartupSettings()
    {
        Application.targetFrameRate = TargetFrameRate;
        Screen.sleepTimeout = -1;
    }

    // Starts the advertising library with the game's text; the title screen calls it.
    public void InitAdHelper() { vesk_adv_lib.IosHelper.Init(ProtocolNames.AdEvent.GameText); }

    public object GetConnector()
    {
        if (platformConnector == null)
            platformConnector = new Connector.ConnectorService();
        return platformConnector;
    }

    // The server addresses and the host allow-list come from the deployment
    // file; without one the addresses stay empty and every request fails with
    // a transport error, which the failure handler shows.
    void ReadDeployment()
    {
        string file = Environment.GetEnvironmentVariable(DeploymentVariable);
        if (string.IsNullOrEmpty(file))
            file = Path.Combine(Application.persistentDataPath, DeploymentFileName);
        JsonData settings;
        try
        {
            settings = File.Exists(file) ? JsonText.Parse(File.ReadAllText(file)) : null;
        }
        catch (Exception e)
        {
            Debug.LogError("GameConfig: the deployment file cannot be read: " + e.GetType().Name);
            return;
        }
        if (settings == null || !settings.IsObject())
        {
            Debug.LogError("GameConfig: no deployment settings; the game server is not reachable");
            return;
        }
        serverAddress = Setting(settings, ProtocolNames.Deployment.ServerAddress);
        secondServerAddress = serverAddress;
        downloadAddress = Setting(settings, ProtocolNames.Deployment.DownloadAddress);
        platformServiceAddress = Setting(settings, ProtocolNames.Deployment.PlatformAddress);
        m_PlatformAccountKey = Setting(settings, ProtocolNames.Deployment.AccountKey);
        bundleAddress = Setting(settings, ProtocolNames.Deployment.BundleAddress);
        scrambleKey = Setting(settings, ProtocolNames.Deployment.ScrambleKey);
        allowedHosts.Clear();
        JsonData hosts = settings.HasKey(ProtocolNames.Deployment.AllowedHosts) ? settings.Find(ProtocolNames.Deployment.AllowedHosts) : null;
        if (hosts != null && hosts.IsArray())
            for (int i = 0; i < hosts.Count(); ++i)
                allowedHosts.Add(hosts.ItemAt(i).ToText());
    }

    static string Setting(JsonData settings, string key)
    {
        JsonData value = settings.HasKey(key) ? settings.Find(key) : null;
        return value != null ? value.ToText() : "";
    }

    // True when the address's host is on the deployment's allow-list.
    // True when a server hands out an address the game may switch to: an
    // https address on the allow-list with no user part, so that a record
    // from a server can neither move the game's requests (log-in tokens
    // among them) to plain http nor to a host of its own choosing.
    internal bool IsAllowedServerAddress(string address, out string reason)
    {
        return new HostAllowList(allowedHosts).AllowsAddress(address, out reason);
    }

    internal HostAllowList AllowedHostList() { return new HostAllowList(allowedHosts); }

    internal bool IsAllowedAddress(string address)
    {
        string host = HttpRequester.HostOf(address);
        if (host.Length == 0)
            return false;
        foreach (string allowed in allowedHosts)
            if (string.Equals(allowed, host, StringComparison.OrdinalIgnoreCase))
                return true;
        return false;
    }

    // Joined without separators; only the time stamp is escaped.
    public string BuildQueryString()
    {
        return ProtocolNames.Query.GamePart + gameId + ProtocolNames.Query.LocalePart + localeCode0 +
               ProtocolNames.Query.ChannelPart + channelText + ProtocolNames.Query.StampPart + WWW.EscapeURL(startStamp);
    }

    public void UseDefaultServerProfile()
    {
        platformChannel = ProfilePlatformChannel;
        gameId = ProfileGameId;
        localeCode0 = localeCode1 = localeCode2 = localeCode3 =
            string.IsNullOrEmpty(profileLocale) ? DefaultLocale : profileLocale;
        channelText = ProfileChannel;
    }

    public void Delay(SimpleCallback callback) { DelayFor(callback, 0f); }

    // Runs the callback once on a later frame (seconds 0) or after the
    // seconds of game time.
    public void DelayFor(SimpleCallback callback, float seconds)
    {
        if (callback != null)
            StartCoroutine_Auto(new ConfigDelayRoutine(callback, seconds));
    }

    public void DelayWithArg(Action<object> callback, object argument, float seconds)
    {
        if (callback != null)
            StartCoroutine_Auto(new ConfigDelayArgRoutine(callback, argument, seconds));
    }

    public void ReleaseUnusedAssetsNow() { ReleaseUnusedAssets(false); }

    public void ReleaseUnusedAssets(bool force)
    {
        float now = Time.realtimeSinceStartup;
        if (!force && now - lastAssetRelease <= assetReleaseInterval)
            return;
        lastAssetRelease = now;
        Resources.UnloadUnusedAssets();
        if (force)
            GC.Collect();
    }

    public void LoadScene(string name)
    {
        if (ScreenStack.Instance().IsBusy())
        {
            DebugConsole.LogTimed("GameConfig: a scene change is under way; " + name + " is not loaded");
            return;
        }
        ScreenStack.Instance().BeginSceneChange();
        Application.LoadLevelAsync(name);
    }

    public void BeginSceneChange() { ScreenStack.Instance().BeginSceneChange(); }

    void OnLevelWasLoaded(int level) { ScreenStack.Instance().EndSceneChange(); }

    void Update()
    {
        ScreenStack.Instance().HandleBackKey();
        ReleaseUnusedAssetsNow();
    }

    public void AcceptContentVersion()
    {
        versionPromptDone = false;
        acceptedContentVersion = serverContentVersion;
        PlayerPrefs.SetInt(ProtocolNames.Prefs.ContentVersion, acceptedContentVersion);
        PlayerPrefs.Save();
    }

    public void Restart()
    {
        versionPromptDone = true;
        AccountStore.Clear();
        if (accountMode == 0)
        {
            PlayerPrefs.DeleteKey(ProtocolNames.Prefs.AccountName);
            PlayerPrefs.Save();
        }
        restarting = true;
        // The session's end closes the chat and forgets the campaign too.
        PlayerSession.Instance().Reset();
        GameFlow.Instance().Reset();
        LoadScene(StartScene);
    }

    // Opens the error dialog; closing it (or failing to open it) clears the
    // dialog flag when `clearsFlag` is set.
    void OpenErrorDialog(string titleKey, string messageKey, string message, bool clearsFlag)
    {
        ScreenStack.Instance().OpenAtDepth(ErrorDialogPath, ErrorDialogDepth, popup => {
            TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
            if (panel == null)
            {
                DebugConsole.LogTimedAlt("GameConfig: the error dialog cannot be shown");
                if (clearsFlag)
                    errorDialogOpen = false;
                return;
            }
            // The panel's first label is the message line, its second the
            // confirm button's caption (the title is the prefab's own).
            panel.SetTexts(messageKey, ProtocolNames.TextKeys.ButtonOk);
            if (message != null)
                panel.SetMessage(message);
            if (clearsFlag)
                panel.SetChoiceCallback(choice => errorDialogOpen = false);
            Debug.Log("GameConfig: error dialog shown");
        });
    }

    void OnRequestFailure(Response answer)
    {
        if (errorDialogOpen)
            return;
        errorDialogOpen = true;
        OpenErrorDialog(ErrorTitleKey, ErrorMessageKey, null, true);
    }

    // Code 10006 opens no dialog and leaves the flag clear, so later failures
    // are still shown.
    void OnAnswer2(Response2 answer)
    {
        if (answer.IsSuccess() || errorDialogOpen)
            return;
        errorDialogOpen = true;
        if (answer.IsEmpty())
            OpenErrorDialog(ErrorTitleKey, ErrorMessageKey, null, true);
        else if (answer.GetCode() != NoDialogCode)
            OpenErrorDialog(ErrorCodePrefix + answer.GetCode().ToString(CultureInfo.InvariantCulture), ErrorMessageKey, null, true);
        else
            errorDialogOpen = false;
    }

    // The answer is reset when this returns, so what the dialog shows later
    // is taken now.
    // One toast per notice element, with its message as the argument; the
    // message is shaped first in the right-to-left locale.
    static void ShowNoticeToasts(JsonData notices)
    {
        DebugConsole.Log("GameConfig: " + notices.Count() + " notices as toasts");
        for (int i = 0; i < notices.Count(); ++i)
        {
            JsonData element = notices.ItemAt(i);
            JsonData message = element != null && element.IsObject() && element.HasKey(ProtocolNames.Members.Message)
                                   ? element.Find(ProtocolNames.Members.Message)
                                   : null;
            string text = message != null ? message.ToText() : "";
            if (GetLocale() == RightToLeftLocale)
                text = RtlShaper.Shape(text, true, false, false, 0);
            ToastNotice.Show(ProtocolNames.TextKeys.NoticeToast, new string[] { text });
        }
    }

    void OnAnswer(Response answer)
    {
        if (!answer.IsSuccess())
        {
            OpenErrorDialog("", ErrorMessageKey, answer.GetMessage() ?? "", false);
            return;
        }
        JsonData notices = answer.GetNotices();
        if (notices != null && notices.IsArray() && notices.Count() > 0)
            ShowNoticeToasts(notices);
        JsonData version = answer.GetVersionInfo();
        if (version == null)
            return;
        int parsed;
        JsonData member = version.HasKey(ProtocolNames.Members.Version) ? version.Find(ProtocolNames.Members.Version) : null;
        if (member == null || !int.TryParse(member.ToText(), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out parsed))
            return;
        serverContentVersion = parsed;
        if (!versionPromptDone && serverContentVersion != acceptedContentVersion)
        {
            versionPromptDone = true;
            PlayerSession.Instance().ready = false;
            answer.handled = true;
            ScreenStack.Instance().OpenWithCallback(UpdateScreenPath, null);
        }
    }
}

// Waits one frame (0 seconds) or the given seconds, then calls back once.
public sealed class ConfigDelayRoutine : CoroutineObject
{
    readonly SimpleCallback m_Callback;
    readonly float m_Seconds;

    public ConfigDelayRoutine(SimpleCallback callback, float seconds)
    {
        m_Callback = callback;
        m_Seconds = seconds;
    }

    protected override int SuspensionPoints { get { return 1; } }

    protected override bool Resume(int from)
    {
        if (from == 0)
            return Suspend(1, m_Seconds == 0f ? null : new WaitForSeconds(m_Seconds));
        m_Callback();
        return false;
    }
}

// The same wait, then calls back once with the argument it was given.
public sealed class ConfigDelayArgRoutine : CoroutineObject
{
    readonly Action<object> m_Callback;
    readonly object m_Argument;
    readonly float m_Seconds;

    public ConfigDelayArgRoutine(Action<object> callback, object argument, float seconds)
    {
        m_Callback = callback;
        m_Argument = argument;
        m_Seconds = seconds;
    }

    protected override int SuspensionPoints { get { return 1; } }

    protected override bool Resume(int from)
    {
        if (from == 0)
            return Suspend(1, m_Seconds == 0f ? null : new WaitForSeconds(m_Seconds));
        m_Callback(m_Argument);
        return false;
    }
}
