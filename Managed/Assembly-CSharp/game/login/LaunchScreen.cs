using System.Collections;
using GameJson;
using KorvaEngine;
using L = ProtocolNames.Launch;

// What the launch screen and the platform event receiver do alike once an
// account log-in answers: the role-creation screen for a new player, else
// the player's information and then the home screen; and the watch step that
// brings the login panel forward once the platform account check answered.
public static class LoginContinuation
{
    // Answers a log-in; false when it failed (the caller's screen comes
    // forward again).
    public static void OnLoginAnswer(GameObject owner, Response answer, ResponseCallback onPlayerInfo, string logPrefix)
    {
        ScreenStack stack = ScreenStack.Instance();
        if (answer == null || !answer.IsSuccess())
        {
            Debug.Log(L.LoginFailedLine + (answer != null ? answer.GetCode() : -1));
            stack.ShowTopOnly(owner);
            return;
        }
        JsonData data = answer.GetData();
        if (data != null && data.IsObject() && data.HasKey(L.FeatureMember))
            GameConfig.Instance.roleExtras = LoginForms.Number(data, L.FeatureMember) != 0;
        if (logPrefix != null)
            Debug.Log(logPrefix + answer.GetCode());
        if (LoginForms.Number(data, L.NewPlayerMember) != 0)
        {
            Debug.Log(L.NewPlayerLine);
            stack.ShowTopOnly(owner);
            stack.Open(L.RoleScreen);
            return;
        }
        HttpRequester.Instance().Send(ProtocolNames.Paths.Player, null, onPlayerInfo);
    }

    public static void OnPlayerInfoAnswer(Response answer)
    {
        Debug.Log(L.PlayerInfoLine + (answer != null ? answer.GetCode() : -1));
        ScreenStack.Instance().ShowTopOnly(null);
        if (answer != null && answer.IsSuccess())
            OpenGame();
        else
            DebugConsole.Log(L.PlayerInfoFailedLine);
    }

    // Where a known player's log-in goes: home, through the loading screen
    // first (as a new role goes) when a table is missing on this device or
    // older than the server's, so that a player on any device meets the same
    // cards, equipment and skills. With the tables current, a log-in on the
    // launch scene goes on to the main scene, whose first screen is home, as
    // the loading screen does: home opened over the launch screen would
    // leave the log-in road's screens below it (the launch screen's server
    // login panel keeps the back key ignored, and home would not be the
    // first screen the back key stops at).
    public static void OpenGame()
    {
        if (!LoadingScreen.TablesCurrent())
        {
            Debug.Log(L.TablesFirstLine);
            ScreenStack.Instance().OpenWithCallback(L.TablesScreen, null);
            return;
        }
        if (Application.loadedLevelName != ProtocolNames.Loading.MainScene)
        {
            Debug.Log(L.MainSceneLine);
            GameConfig.Instance.LoadScene(ProtocolNames.Loading.MainScene);
            return;
        }
        ScreenStack.Instance().OpenWithCallback(L.HomeScreen, null);
    }

    // The watch step; true once it has seen the account answered (the
    // caller then stops repeating it).
    internal static bool Watch(GameObject owner, ref GameObject loginPanel)
    {
        loginPanel = GameObject.Find(ProtocolNames.Objects.LoginObject);
        if (loginPanel == null)
            return false;
        Debug.Log(L.WatchLine);
        if (!PassportLogin.state.accountAnswered)
            return false;
        Debug.Log(L.WatchAnsweredLine);
        ScreenStack.Instance().ShowTopOnly(owner);
        if (PassportLogin.state.stopAfterAccount)
        {
            Debug.Log(L.WatchStopLine);
            ScreenStack.Instance().ShowTopOnly(owner);
            loginPanel.transform.localPosition = new Vector3(0f, 0f, -50f);
        }
        return true;
    }

    public static bool NeedsRole() { return !PlayerPrefs.HasKey(ProtocolNames.Prefs.RoleCreated); }
}

// The screen from start-up to the game: a platform account (registered at
// once in the game's own login mode, or polled from the platform in modes 2
// and 3), the game log-in with it, then role creation or the home screen.
// The waiting overlay goes on every end of the road, also when the road
// stops because automatic registration is off.
public class LaunchScreen : MonoBehaviour
{
    public const float PollSeconds = 2f;
    public const float WatchFirstSeconds = 3f;
    public const float RetrySeconds = 3f;

    public static int ProtocolVersion = 2;
    static ScreenCallback s_ErrorPopup;

    public GameObject loginPanel;

    void Start() { RunLaunch(); }

    public void RunLaunch()
    {
        Debug.Log(L.RunLine);
        RequestBuilder.Instance().BuildSessionBody(L.StartEvent);
        GameConfig config = GameConfig.Instance;
        if (config.accountMode == 2 || config.accountMode == 3)
        {
            Debug.Log(L.PlatformModeLine);
            InvokeRepeating(L.PollMethod, 0f, PollSeconds);
            InvokeRepeating(L.WatchMethod, WatchFirstSeconds, PollSeconds);
        }
        if (config.accountMode != 0)
            return;
        Debug.Log(L.OwnModeLine);
        ScreenStack stack = ScreenStack.Instance();
        stack.CloseTop(gameObject);
        if (!config.autoRegister)
        {
            // Nothing follows on this road: the player logs in by hand, so
            // the waiting overlay must not stay.
            Debug.Log(L.NoAutoRegisterLine);
            stack.ShowTopOnly(gameObject);
            return;
        }
        // The device identifier is never logged; only that one is known.
        Debug.Log(L.DevicePrefix + (string.IsNullOrEmpty(config.GetDeviceId()) ? "none" : "known"));
        PlatformClient.QuickRegister(OnRegisterAnswer);
    }

    public void PollAccountCheck()
    {
        if (PassportLogin.state.accountAnswered)
        {
            Debug.Log(L.PollDoneLine);
            CancelInvoke(L.PollMethod);
            return;
        }
        Debug.Log(L.PollLine);
        PassportLogin.Instance().Login(OnLoginAnswer);
        Debug.Log(L.PollSentLine);
    }

    // The names the repeated invokes and the retry enter by.
    internal void CheckAccounts() { PollAccountCheck(); }
    internal void WatchAccount() { WatchAccountCheck(); }
    internal void RetryOnce() { Retry(); }

    public void WatchAccountCheck()
    {
        if (LoginContinuation.Watch(gameObject, ref loginPanel))
            CancelInvoke(L.WatchMethod);
    }

    public void Retry()
    {
        RunLaunch();
        RequestBuilder.Instance().BuildSessionBody(L.RetryEvent);
    }

    public void OnRegisterAnswer(PlatformResult answer)
    {
        ScreenStack stack = ScreenStack.Instance();
        if (answer == null || answer.code != 0)
        {
            Debug.Log(L.RegisterFailedLine + (answer != null ? answer.code : -1));
            stack.ShowTopOnly(gameObject);
            if (s_ErrorPopup == null)
                s_ErrorPopup = FillErrorPopup;
            stack.OpenOverlay(ProtocolNames.ContentResources.MessagePopup, s_ErrorPopup);
            return;
        }
        JsonData data = answer.data;
        JsonData code = data != null && data.IsObject() && data.HasKey(ProtocolNames.PlatformService.ResultCode)
                            ? data.Find(ProtocolNames.PlatformService.ResultCode) : null;
        Debug.Log(L.RegisterAnswerLine + " " + (code != null ? JsonText.ToDisplayString(code) : "none"));
        if (code != null && code.SameAs(JsonText.FromString(ProtocolNames.PlatformService.SuccessCode)))
        {
            JsonData account = data.HasKey(ProtocolNames.PlatformService.ResultObjects) ? data.Find(ProtocolNames.PlatformService.ResultObjects) : null;
            if (account != null && account.IsObject())
            {
                // The account goes to the account store's own file only.
                AccountStore.SaveUnchecked(JsonText.Write(account));
                vesk_adv_lib.IosHelper.ReportAdEvent(L.RegisterAdEvent, "");
                QuickLogin.LoginIfAccountMode(OnLoginAnswer);
            }
            else
            {
                DebugConsole.Log(L.NoAccountLine);
                Debug.Log(L.NoAccountLine);
                stack.ShowTopOnly(gameObject);
                Invoke(L.RetryMethod, RetrySeconds);
            }
            return;
        }
        stack.ShowTopOnly(gameObject);
        TextTable.GetOrDefault(L.ErrorPrefix + (code != null ? JsonText.ToDisplayString(code) : ""));
    }

    public void OnLoginAnswer(Response answer) { LoginContinuation.OnLoginAnswer(gameObject, answer, OnPlayerInfoAnswer, null); }

    public void OnPlayerInfoAnswer(Response answer) { LoginContinuation.OnPlayerInfoAnswer(answer); }

    // With a role and a stored account the game log-in goes at once; a
    // stored record without its required member is deleted instead.
    public void OnScreenOpen(ScreenOptions options) { OnOpened(options); }
    public void OnOpened(ScreenOptions options)
    {
        if (NeedsRole() || AccountStore.account == null)
            return;
        if (AccountStore.account.Count() != 0 && !AccountStore.account.HasKey(ProtocolNames.Login.AccountRequired))
        {
            Debug.Log(L.BadAccountLine);
            AccountStore.Clear();
            AccountStore.account = null;
            return;
        }
        // Only the game's own login mode sends the log-in; in the others no
        // answer would come to take the waiting overlay down again.
        if (GameConfig.Instance.accountMode != 0)
            return;
        QuickLogin.Login(OnLoginAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public bool ShowQuitDialog()
    {
        if (!NeedsRole())
            return false;
        ScreenStack.Instance().OpenOverlay(L.QuitDialog, FillQuitDialog);
        return true;
    }

    public bool NeedsRole() { return LoginContinuation.NeedsRole(); }

    public void ResetCheckState()
    {
        GameConfig.Instance.checkPending = false;
        PassportLogin.state.accountAnswered = false;
    }

    public void ReportOpened() { RequestBuilder.Instance().BuildSessionBody(L.OpenedEvent); }

    public void OpenSideScreen() { ScreenStack.Instance().Open(L.SideScreen); }

    public IEnumerator Wait() { yield return new WaitForSeconds(2f); }

    // The quit-or-retry dialog is a one-label popup: the question, and the
    // choice back to this screen.
    public void FillQuitDialog(GameObject dialog)
    {
        LabelHolder holder = dialog != null ? dialog.GetComponent<LabelHolder>() : null;
        if (holder == null || holder.label == null)
        {
            Debug.LogError(L.NoPanelLine);
            return;
        }
        holder.SetTextKey(ProtocolNames.TextKeys.QuitQuestion);
        holder.SetResultCallback(OnQuitDialogChoice);
    }

    public void OnQuitDialogChoice(int choice)
    {
        if (choice == 1)
            Retry();
        else
            Application.Quit();
    }

    public static void FillErrorPopup(GameObject popup)
    {
        TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
        if (panel != null)
            panel.SetTexts(ProtocolNames.TextKeys.LaunchNetworkError, TextTable.MessageSecondKey);
        else
            Debug.LogError(L.NoPanelLine);
    }
}
