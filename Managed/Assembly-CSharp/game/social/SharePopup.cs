using System.Globalization;
using KorvaEngine;
using S = ProtocolNames.Social;

// A popup about something the player achieved: the localised message, the
// player's name and portrait, and a row of actions: share the message
// through the device's share sheet (by the share facade, whose results come
// back to this popup by message), open the game's web page in the device
// browser, or acknowledge. Every action is reported to the opener with 4.
public class SharePopup : PopupBase
{
    public const float NoticeDepth = -1200f;
    public const float RepeatInterval = 2.0f;

    public Diffusion diffusion;
    public GameTextLabel messageLabel;
    public UITextureWidget avatar;
    public string shareText;
    public UITextWidget nameLabel;
    public string shareTextCopy;
    // The prefab's alternative button rows and decorations.
    public GameObject layoutA;
    public GameObject layoutB;
    public GameObject layoutD;
    public GameObject layoutC;
    public GameObject layoutH;
    public GameObject layoutF;
    public GameObject layoutE;
    public GameObject layoutI;
    public GameObject layoutG;
    public UITextEntry textInput;
    public int mode;
    // A share handed to the share sheet whose result has not come back.
    bool sharing;

    public bool Sharing { get { return sharing; } }

    // Set by openers before they fill the popup; nothing here reads it.
    public static bool openerFlag;
    static SharePopup current;
    static ScreenCallback noticeCallback;

    public static SharePopup Current { get { return current; } }

    void Start() { Register(); }

    public void Register()
    {
        Debug.Log(S.RegisterLine);
        if (diffusion != null)
            diffusion.receiver = gameObject;
        current = this;
    }

    public void ShowDefault(string key, string[] arguments, string kindText)
    {
        Show(key, arguments, false, kindText, 1);
    }

    public void ShowWithMode(string key, string[] arguments, string kindText, int newMode)
    {
        Show(key, arguments, false, kindText, newMode);
    }

    public void Show(string key, string[] arguments, bool ignoredFlag, string kindText, int newMode)
    {
        if (kindText == S.PopupKindText)
        {
            SetActive(layoutA, false);
            SetActive(layoutB, false);
            SetActive(layoutC, true);
        }
        else
        {
            mode = newMode;
            if (newMode != 4)
            {
                SetActive(layoutB, false);
                SetActive(layoutA, true);
                SetActive(layoutD, false);
            }
        }
        Debug.Log(S.ShowLine + key + S.ShowSeparator + newMode.ToString(CultureInfo.InvariantCulture));
        string[] args = arguments ?? new string[0];
        if (messageLabel != null)
        {
            messageLabel.SetTextKey(key);
            if (RightToLeft())
            {
                for (int i = 0; i < args.Length; ++i)
                    args[i] = PopupText.Shape(args[i], 0);
                messageLabel.SetText(PopupText.Shape(messageLabel.GetText(), 0));
            }
            messageLabel.SetExtraArray(args);
        }
        if (nameLabel != null)
            nameLabel.SetText(PlayerName());
        shareText = TextFormat.Fill(messageLabel != null ? messageLabel.GetText() : "", args);
        shareTextCopy = shareText;
        if (diffusion != null)
            diffusion.defaultText = shareText;
        Debug.Log(S.ShareTextLine + shareText);
        if (mode != 4)
        {
            SetActive(layoutE, true);
            SetActive(layoutF, true);
            SetActive(layoutG, true);
            SetActive(layoutH, false);
            SetActive(layoutI, false);
        }
        if (diffusion != null)
            diffusion.activityMask = newMode;
        LoadAvatar();
    }

    static string PlayerName()
    {
        PlayerProfile profile = PlayerSession.Profile;
        return profile != null ? profile.GetName() : "";
    }

    void LoadAvatar()
    {
        PlayerProfile profile = PlayerSession.Profile;
        string id = profile != null ? profile.GetPortraitId() : "";
        int variant = profile != null ? profile.GetPortraitVariant() : 0;
        AssetLoader.Instance().LoadAsync(IconPath.Resolve(id, variant.ToString(CultureInfo.InvariantCulture)),
                                         loaded => OnAvatarLoaded(loaded, id));
    }

    void OnAvatarLoaded(Object loaded, string id)
    {
        if (this == null || avatar == null)
            return;
        avatar.SetTexture(loaded as Texture);
        if (avatar.GetTexture() == null)
            DebugConsole.Log(S.AvatarLinePrefix + id + S.AvatarLineSuffix);
    }

    // The action of the current mode; the opener hears 4 whatever it was.
    // The popup stays open: the share's result, a notice or a cancel closes
    // it.
    // While a share is out, a second tap would open a second share sheet
    // and report the action twice: it is refused.
    public void Confirm()
    {
        if (sharing)
        {
            Debug.LogWarning(S.ShareBusyLine);
            return;
        }
        switch (mode)
        {
            case 4:
                DebugConsole.Log(S.AckLine);
                break;
            case 5:
                Debug.Log(S.ModeLine + mode.ToString(CultureInfo.InvariantCulture));
                break;
            case 8:
                OpenWebPage();
                break;
            case 16:
                Share();
                break;
            case 32:
                Debug.Log(S.MailLine);
                Share();
                break;
        }
        if (choiceCallback != null)
            choiceCallback(4);
    }

    void Share()
    {
        if (diffusion == null)
            return;
        sharing = true;
        diffusion.ShareCurrent();
    }

    // The game's web page, from the deployment's page address; the browser
    // opens web addresses only.
    static void OpenWebPage()
    {
        string page = null;
        try
        {
            page = DeploymentSettings.Load().GetText(ProtocolNames.Deployment.PageAddress);
        }
        catch (DeploymentSettings.Error)
        {
        }
        if (string.IsNullOrEmpty(page))
        {
            Debug.LogWarning(S.NoPageLine);
            return;
        }
        Dralm.Plugin.IOS.IosHelper.OpenWebBrowser(page.TrimEnd('/') + S.WebPagePath);
    }

    public void PickMode2() { PickMode(2); }
    public void PickMode32() { PickMode(32); }
    public void PickMode16() { PickMode(16); }
    public void PickMode8() { PickMode(8); }
    public void PickMode5() { PickMode(5); }

    public void PickMode(int m)
    {
        if (sharing)
        {
            Debug.LogWarning(S.ShareBusyLine);
            return;
        }
        mode = m;
        if ((m == 32 || m == 16) && diffusion != null)
            diffusion.activityMask = m;
        Confirm();
    }

    public void Cancel()
    {
        ScreenStack.Instance().ClosePopup(gameObject);
        if (choiceCallback != null)
            choiceCallback(0);
    }

    internal void CancelAlt() { Cancel(); }

    // The share facade's messages: a completed share's activity, a
    // dismissed sheet (which closes the popup like code 0).
    void OnShareCompleted(DiffusionPlatform activity) { OnShareResult((int)activity); }

    void OnShareCancelled() { OnShareResult(0); }

    public void OnShareResult(int code)
    {
        Debug.Log(S.ResultLine + code.ToString(CultureInfo.InvariantCulture));
        sharing = false;
        if (code == 32 || code == 16)
        {
            if (noticeCallback == null)
                noticeCallback = FillSentNotice;
            ScreenStack.Instance().OpenOverlay(ProtocolNames.Strengthen.NoticeScreen, noticeCallback);
        }
        ScreenStack.Instance().ClosePopup(gameObject);
    }

    static void FillSentNotice(GameObject notice)
    {
        TwoLabelPanel panel = notice != null ? notice.GetComponent<TwoLabelPanel>() : null;
        if (panel != null)
            panel.SetTexts(S.SentKey, ProtocolNames.TextKeys.ButtonOk);
    }

    public void OnShareText(string text)
    {
        Debug.Log(S.TextLine + text);
        ScreenStack.Instance().ClosePopup(gameObject);
    }

    public void ShowFirstNotice() { ShowNotice(S.FirstNoticeKey); }

    public void ShowSecondNotice() { ShowNotice(S.SecondNoticeKey); }

    void ShowNotice(string key)
    {
        ScreenStack.Instance().OpenAtDepth(ProtocolNames.Strengthen.NoticeScreen, (int)NoticeDepth, notice => {
            TwoLabelPanel panel = notice != null ? notice.GetComponent<TwoLabelPanel>() : null;
            if (panel != null)
                panel.SetTexts(key, ProtocolNames.TextKeys.ButtonOk);
            if (this != null)
                ScreenStack.Instance().ClosePopup(gameObject);
        });
    }

    public void StartRepeating() { InvokeRepeating(S.RepeatMethod, 0f, RepeatInterval); }

    public void CheckInput()
    {
        string text = textInput != null ? textInput.text : "";
        Debug.Log(S.InputLine + text);
        if (text == "")
            Debug.LogError(S.EmptyInputLine);
    }

    internal void LogOpened() { Debug.Log(S.OpenedLine); }

    internal void LogClosed() { Debug.Log(S.ClosedLine); }

    internal void LogStep(int step) { Debug.Log(S.StepLine + step.ToString(CultureInfo.InvariantCulture)); }

    static void SetActive(GameObject target, bool on)
    {
        if (target != null)
            target.SetActive(on);
    }
}
