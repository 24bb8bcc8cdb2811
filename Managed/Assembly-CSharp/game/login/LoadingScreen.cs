using System;
using GameJson;
using KorvaEngine;
using L = ProtocolNames.Loading;

// The screen that brings the downloadable data up to date: it refreshes the
// five data tables from the game server, asks for the asset base address and
// lets the asset loader prepare the assets, while a percentage climbs ten
// points a second up to 99 under a random tip. When everything is done the
// game goes on to the main scene (or, when that is loaded already, tells the
// stack's screens and goes back); when a table fails, or the assets fail
// while the configuration needs them, a dialog offers only the restart.
public class LoadingScreen : MonoBehaviour
{
    public const int Running = 0;
    public const int Done = 2;
    public const int Failed = 3;
    public const int TipCount = 37;
    public const float PercentPerSecond = 10f;
    public const float PercentCap = 99f;
    public const float StartDelaySeconds = 0.5f;
    public const string StartMethod = "BeginLoading";

    public GameObject progressGroup;
    public GameTextLabel tipLabel;
    public UITextWidget progressLabel;
    public float progress;
    public int tableState;
    public int assetState;
    public int pendingTables;
    public bool finished;

    bool m_Started;
    static ChoiceCallback s_Restart;

    public void OnScreenOpen(ScreenOptions options)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        int tip = KorvaEngine.Random.Range(1, TipCount + 1);
        TextEntries texts = TextTable.Instance();
        string lead = texts.Get(ProtocolNames.TextKeys.LoadingTipLead);
        string tipText = texts.Get(L.TipKeyPrefix + tip);
        if (tipLabel != null)
        {
            if (GameConfig.GetLocale() == GameConfig.RightToLeftLocale)
                tipLabel.SetText(lead + tipText);
            else
            {
                tipLabel.SetText(lead);
                tipLabel.SetText(tipLabel.GetText() + tipText);
            }
        }
        Step(L.OpenLine);
        Invoke(StartMethod, StartDelaySeconds);
    }

    // Starts the work once: by the delayed call of the open message.
    public void BeginLoading()
    {
        if (m_Started)
            return;
        m_Started = true;
        // The main scene's chat lines and typed texts are masked.
        TextFilterPreparation.Start();
        if (progressGroup != null)
            progressGroup.SetActive(true);
        if (progressLabel != null)
            progressLabel.SetText(L.InitialText);
        GameConfig config = GameConfig.Instance;
        RefreshTables(config.serverContentVersion != config.acceptedContentVersion);
        HttpRequester.Instance().Send(ProtocolNames.Paths.AssetAddress, null, OnAssetAddressAnswer);
    }

    public void RefreshTables(bool force)
    {
        pendingTables = 0;
        tableState = Running;
        // In the order the game handles them: forms (the progress steps),
        // cards, equipment, skills and the saved parameters.
        RefreshTable(SharedInstance<ProgressTable>.Instance(), force, L.FormTableLine);
        RefreshTable(DataTable.Instance(), force, L.CardTableLine);
        RefreshTable(ItemTemplateTable.Instance(), force, L.EquipmentTableLine);
        RefreshTable(SharedInstance<SkillTable>.Instance(), force, L.SkillTableLine);
        RefreshTable(SharedInstance<GameParams>.Instance(), force, L.SavedTableLine);
        if (pendingTables == 0)
            tableState = Done;
    }

    // Whether the five tables are all loaded and the stored data version is
    // the server's: the loading screen would download none of them.
    public static bool TablesCurrent()
    {
        GameConfig config = GameConfig.Instance;
        return config.serverContentVersion == config.acceptedContentVersion && SharedInstance<ProgressTable>.Instance().IsLoaded() &&
               DataTable.Instance().IsLoaded() && ItemTemplateTable.Instance().IsLoaded() && SharedInstance<SkillTable>.Instance().IsLoaded() &&
               SharedInstance<GameParams>.Instance().IsLoaded();
    }

    void RefreshTable(DataTableBase table, bool force, string line)
    {
        if (!force && table.IsLoaded())
            return;
        Step(line);
        ++pendingTables;
        table.Download(OnTableLoaded);
    }

    // A failed table (its answer failed, or its reader refused the rows)
    // leaves the counter above zero, so later successes of the other tables
    // cannot turn the failure into a finish.
    public void OnTableLoaded(Response answer)
    {
        if (answer != null && answer.IsSuccess())
        {
            if (--pendingTables <= 0 && tableState != Failed)
                tableState = Done;
        }
        else
        {
            tableState = Failed;
            if (answer != null && answer.handled)
                Debug.LogWarning(L.TableRefusedLine);
            else
                Debug.LogWarning(L.TableFailedLine + (answer != null ? answer.GetCode().ToString() : "none"));
        }
    }

    // The asset base the server names is taken only when it is an https
    // address on the deployment's allow-list; any other counts as a failed
    // preparation, so a server answer cannot move the downloads elsewhere.
    public void OnAssetAddressAnswer(Response answer)
    {
        if (answer == null || !answer.IsSuccess())
        {
            assetState = Failed;
            return;
        }
        JsonData data = answer.GetData();
        JsonData member = data != null && data.IsObject() && data.HasKey(L.AssetAddressMember) ? data.Find(L.AssetAddressMember) : null;
        string address = member != null ? member.ToText() : "";
        string reason;
        if (!GameConfig.Instance.IsAllowedServerAddress(address, out reason))
        {
            Debug.LogWarning(L.AssetAddressRefused + reason);
            assetState = Failed;
            return;
        }
        Debug.Log(L.AssetAddressLine + address);
        GameConfig.Instance.bundleAddress = address;
        AssetLoader loader = AssetLoader.Instance();
        loader.SetBundleBase(address);
        loader.DownloadIndex(OnAssetsPrepared);
    }

    public void OnAssetsPrepared() { assetState = AssetLoader.Instance().indexState == Done ? Done : Failed; }

    // A step goes to the in-game console and the engine log.
    static void Step(string line)
    {
        DebugConsole.Log(line);
        Debug.Log(line);
    }

    public bool IsTablesFinished() { return tableState == Done || tableState == Failed; }

    public bool IsAssetsFinished() { return assetState == Done || assetState == Failed; }

    public bool IsAssetsReady() { return assetState == Done || (assetState == Failed && !GameConfig.Instance.assetsRequired); }

    public bool IsAllFinished() { return IsTablesFinished() && IsAssetsFinished(); }

    public bool IsAllReady() { return tableState == Done && IsAssetsReady(); }

    // The shown percentage after `seconds` more of loading: ten points a
    // second, never past the cap.
    public static float Advance(float shown, float seconds) { return Math.Min(shown + seconds * PercentPerSecond, PercentCap); }

    void Update()
    {
        if (finished || !m_Started)
            return;
        progress = Advance(progress, Time.deltaTime);
        if (progressLabel != null)
        {
            progressLabel.SetRightToLeft(false);
            progressLabel.SetText(((int)progress).ToString() + L.PercentSuffix);
        }
        if (!IsAllFinished())
            return;
        finished = true;
        if (!IsAllReady())
        {
            Debug.LogWarning(L.FailedLine + "tables " + tableState + " assets " + assetState);
            ScreenStack.Instance().OpenOverlay(ProtocolNames.ContentResources.MessagePopup, OnFailureDialogOpened);
            return;
        }
        GameConfig config = GameConfig.Instance;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        Step(L.VersionLineA + config.acceptedContentVersion + L.VersionLineB + config.serverContentVersion);
        config.AcceptContentVersion();
        if (Application.loadedLevelName != L.MainScene)
            config.LoadScene(L.MainScene);
        else
        {
            Messaging.Broadcast(L.DoneMessage, null);
            ScreenStack.Instance().Back(gameObject);
        }
    }

    public void OnFailureDialogOpened(GameObject dialog)
    {
        TwoLabelPanel panel = dialog != null ? dialog.GetComponent<TwoLabelPanel>() : null;
        if (panel == null)
        {
            Debug.LogError(L.NoDialogLine);
            return;
        }
        // The panel's first label is its message line, the second its title.
        panel.SetTexts(ProtocolNames.TextKeys.LoadingFailedText, ProtocolNames.TextKeys.ButtonOk);
        // The confirm button restarts; made once, it captures nothing.
        if (s_Restart == null)
            s_Restart = choice => {
                if (choice == 1)
                    GameConfig.Instance.Restart();
            };
        panel.SetChoiceCallback(s_Restart);
    }
}
