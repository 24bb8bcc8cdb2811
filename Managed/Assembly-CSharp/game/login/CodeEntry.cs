using GameJson;
using KorvaEngine;
using C = ProtocolNames.Codes2;

// A code typed by the player goes to the publisher's platform; its answer
// is shown as a message.
public class CodeEntryScreen : MonoBehaviour
{
    public UITextEntry codeInput;
    public UITextWidget titleLabel;
    public UITextWidget hintLabel;

    static ScreenCallback s_ErrorPopup;

    void Start()
    {
        if (titleLabel != null)
            titleLabel.SetText(TextTable.Instance().Get(ProtocolNames.TextKeys.CodeTitle) ?? "");
        if (hintLabel != null)
            hintLabel.SetText(TextTable.Instance().Get(ProtocolNames.TextKeys.CodeHint) ?? "");
    }

    public void OnSubmit()
    {
        string text = codeInput != null ? codeInput.text : null;
        if (string.IsNullOrEmpty(text))
        {
            TextTable.GetOrDefault(ProtocolNames.TextKeys.CodeEmpty);
            return;
        }
        ScreenStack.Instance().CloseTop(gameObject);
        PlatformClient.Call(C.SubmitService, new[] { ProtocolNames.PlatformCalls.Code, text, ProtocolNames.PlatformCalls.Device,
                                                     PlatformClient.deviceId }, OnCodeAnswer);
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }

    // The game's own gift codes go to the game server through the code
    // entry panel, over this screen.
    public void OpenPanel() { ScreenStack.Instance().Open(C.PanelPath); }

    public void OnCodeAnswer(PlatformResult answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        Debug.Log(C.ScreenAnswerLine + (answer != null ? answer.code : -1));
        if (answer == null || answer.code != 0)
        {
            if (s_ErrorPopup == null)
                s_ErrorPopup = LaunchScreen.FillErrorPopup;
            ScreenStack.Instance().OpenOverlay(ProtocolNames.ContentResources.MessagePopup, s_ErrorPopup);
            return;
        }
        if (AccountClient.StatusIsZero(answer))
            TextTable.GetOrDefault(ProtocolNames.TextKeys.CodeAccepted);
        else
            TextTable.GetOrDefault(ProtocolNames.Launch.ErrorPrefix + AccountClient.StatusText(answer));
    }

    public static void FillErrorPopup(GameObject popup) { LaunchScreen.FillErrorPopup(popup); }
}

// A ten-character code sent to the game server, which answers whether it
// was accepted.
public class CodeEntryPanel : MonoBehaviour
{
    public const int CodeLength = 10;

    public UITextEntry codeInput;
    // A code sent whose answer has not come back.
    bool sending;

    static ScreenCallback s_LengthNotice;
    static ScreenCallback s_AcceptedNotice;

    public void Submit()
    {
        string text = codeInput != null ? codeInput.text : null;
        Debug.Log(C.PanelLine + C.LengthText + (text != null ? text.Length : 0));
        if (text != null && text.Length == CodeLength)
        {
            // A second tap before the answer would send the code again.
            if (sending)
            {
                Debug.LogWarning(C.BusyLine);
                return;
            }
            sending = true;
            MultipartForm form = new MultipartForm();
            form.AddField(ProtocolNames.Fields.SplitText, text);
            HttpRequester.Instance().Send(ProtocolNames.Paths.CodeEntry, form, OnCodeAnswer);
            return;
        }
        if (s_LengthNotice == null)
            s_LengthNotice = ShowLengthNotice;
        ScreenStack.Instance().OpenOverlay(ProtocolNames.ContentResources.MessagePopup, s_LengthNotice);
    }

    public void OnCodeAnswer(Response response)
    {
        sending = false;
        if (codeInput != null)
            codeInput.SetText("");
        if (response == null || !response.IsSuccess())
            return;
        if (s_AcceptedNotice == null)
            s_AcceptedNotice = ShowAcceptedNotice;
        ScreenStack.Instance().OpenOverlay(ProtocolNames.ContentResources.MessagePopup, s_AcceptedNotice);
    }

    public void Close() { ScreenStack.Instance().Back(gameObject); }

    public void OnShown() { }

    internal void OnHidden() { }

    static void Fill(GameObject popup, string key)
    {
        TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
        if (panel != null)
            panel.SetTexts(key, ProtocolNames.TextKeys.ButtonOk);
        else
            Debug.LogError(ProtocolNames.Launch.NoPanelLine);
    }

    public static void ShowLengthNotice(GameObject popup) { Fill(popup, ProtocolNames.TextKeys.CodeWrongLength); }

    public static void ShowAcceptedNotice(GameObject popup) { Fill(popup, ProtocolNames.TextKeys.CodeThanks); }
}

// The panel that binds the player's account to a password and a third
// value: one instance for the whole run, attached to its caller's content.
public class AccountBindPanel : MonoBehaviour
{
    public Component unusedA;
    public UITextEntry passwordInput, repeatInput, thirdInput;
    public Component unusedB;
    public GameObject content;
    public ChoiceCallback resultCallback;
    public float depth = -70f;

    static AccountBindPanel instance;
    static ScreenCallback s_Alert;

    public static AccountBindPanel Instance()
    {
        if (instance != null)
            return instance;
        Object[] found = FindObjectsOfType(typeof(AccountBindPanel));
        if (found != null && found.Length > 0)
        {
            instance = (AccountBindPanel)found[0];
            return instance;
        }
        KorvaEngine.Object prefab = Resources.Load(C.BindPanelPrefab);
        GameObject made = prefab != null ? Instantiate(prefab) as GameObject : null;
        if (made == null)
        {
            Debug.LogError(C.NoBindPanelLine);
            return null;
        }
        instance = made.GetComponent<AccountBindPanel>() ?? made.AddComponent<AccountBindPanel>();
        made.name = C.BindPanelObject;
        DontDestroyOnLoad(made);
        return instance;
    }

    void Awake() { CheckSingle(); }

    // The entries' default texts in the player's locale.
    void Start()
    {
        AccountChecks.SetDefaultTextKey(passwordInput, ProtocolNames.TextKeys.PasswordEntry);
        AccountChecks.SetDefaultTextKey(repeatInput, ProtocolNames.TextKeys.RepeatEntry);
        AccountChecks.SetDefaultTextKey(thirdInput, ProtocolNames.TextKeys.MailEntry);
    }

    public void CheckSingle()
    {
        if (instance == null)
            instance = this;
        if (Instance() != this)
            DestroyImmediate(gameObject);
    }

    public void AttachTo(GameObject target)
    {
        content = target;
        if (target == null)
        {
            Destroy(gameObject);
            return;
        }
        transform.parent = target.transform;
        transform.localPosition = new Vector3(0f, 0f, depth);
        transform.localScale = Vector3.one;
        gameObject.SetActive(true);
    }

    public void Close()
    {
        Destroy(gameObject);
        if (resultCallback != null)
            resultCallback(0);
    }

    // The account name to send: the player's own unless it is the stored
    // account's id.
    internal static string AccountToSend()
    {
        PlayerData player = PlayerSession.Instance().GetPlayer();
        if (player == null)
            return "";
        string name = player.GetAccountName();
        return GameConfig.Instance.GetAccountId() != name ? name : "";
    }

    // The first refusal's message key, or none.
    public static string Check(string password, string repeat, string third)
    {
        if (string.IsNullOrEmpty(password))
            return ProtocolNames.TextKeys.PasswordEmpty;
        if (password.Length < AccountChecks.MinimumLength)
            return ProtocolNames.TextKeys.PasswordShort;
        if (repeat != password)
            return ProtocolNames.TextKeys.RepeatDiffers;
        if (string.IsNullOrEmpty(third))
            return ProtocolNames.TextKeys.ThirdEmpty;
        return null;
    }

    public void Submit()
    {
        string account = AccountToSend();
        string password = AccountChecks.TextOf(passwordInput), repeat = AccountChecks.TextOf(repeatInput), third = AccountChecks.TextOf(thirdInput);
        if (AccountChecks.Refused(Check(password, repeat, third)))
            return;
        // The step only: the account and the third value are the player's.
        DebugConsole.Log(C.BindStepLine);
        ScreenStack.Instance().CloseTop(content);
        AccountClient.Submit(account, password, third, OnResult);
    }

    public void OnResult(PlatformResult result)
    {
        ScreenStack.Instance().ShowTopOnly(content);
        int code = result != null ? result.code : -1;
        Debug.Log(C.BindCodeLine + code);
        if (code == 0)
        {
            if (AccountClient.StatusIsZero(result))
            {
                TextTable.GetOrDefault(ProtocolNames.TextKeys.BindDone);
                Destroy(gameObject);
            }
            else
                AccountClient.ShowStatus(result);
        }
        else if (code != -5)
            AccountClient.ShowAlert(ref s_Alert);
        if (resultCallback != null)
            resultCallback(1);
    }
}
