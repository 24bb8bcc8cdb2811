using System;
using System.Collections.Generic;
using System.Reflection;
using GameJson;
using KorvaEngine;
using N = ProtocolNames.Login;
using F = ProtocolNames.LoginFronts;

// What an account answer leaves behind for one front: the server list, the
// last game-login form, the stop-after-account flag, whether an account was
// answered and the answer's login member.
public class AccountAnswerState
{
    public List<JsonData> serverList = new List<JsonData>();
    public MultipartForm gameLoginForm;
    public bool stopAfterAccount;
    public bool accountAnswered;
    public JsonData accountData;
    // Further fields of the server selection form, in their order.
    public List<KeyValuePair<string, string>> selectionFields = new List<KeyValuePair<string, string>>();

    // Takes the account answer's data: the flag, the server list and the
    // platform account (kept only in the account store's own file, never in
    // the preferences); then builds the game-login form for the front.
    public void Take(JsonData data, string loginType, string front)
    {
        stopAfterAccount = LoginForms.Number(data, N.StopFlag) != 0;
        serverList.Clear();
        JsonData list = data.HasKey(N.ServerList) ? data.Find(N.ServerList) : null;
        if (list != null && list.IsArray())
            for (int i = 0; i < list.Count(); ++i)
                serverList.Add(list.ItemAt(i));
        JsonData account = data.HasKey(N.PlatformAccount) ? data.Find(N.PlatformAccount) : null;
        AccountStore.SaveUnchecked(account != null ? JsonText.Write(account) : "");
        accountAnswered = true;
        accountData = data.HasKey(N.LoginMember) ? data.Find(N.LoginMember) : null;
        gameLoginForm = LoginForms.GameLogin(accountData, loginType, front);
        // The server selection names the account as the log-in form does:
        // the login member's identifier (the world's one-time ticket) and
        // its name.
        selectionFields.Clear();
        if (accountData != null && accountData.IsObject() && accountData.HasKey(N.LoginId))
        {
            selectionFields.Add(new KeyValuePair<string, string>(N.LoginId, LoginForms.Text(accountData, N.LoginId)));
            selectionFields.Add(new KeyValuePair<string, string>(N.LoginNick, LoginForms.Text(accountData, N.LoginNick)));
        }
    }

    // What the front does when the account answer ends the log-in before
    // the game log-in: the session and the requester's pending state are
    // cleared and the log-in mode becomes the platform-driven one (3).
    public static void StopAfterAccount()
    {
        PlayerSession.Instance().Reset();
        HttpRequester.ClearPending();
        GameConfig.Instance.accountMode = 3;
    }
}

// The forms both account fronts send.
public static class LoginForms
{
    public const int PlatformNumber = 2;

    public static string Text(JsonData node, string key)
    {
        if (node == null || !node.IsObject() || !node.HasKey(key))
            return "";
        return JsonText.ToDisplayString(node.Find(key)) ?? "";
    }

    // A member's number; 0 when it is absent or no number.
    public static long Number(JsonData node, string key)
    {
        long value;
        return long.TryParse(Text(node, key), out value) ? value : 0;
    }

    internal static string LoginAddress() { return GameConfig.Instance.secondServerAddress + ProtocolNames.Paths.PassportLogin; }

    // The game-login form, twelve fields in this order.
    public static MultipartForm GameLogin(JsonData login, string loginType, string front)
    {
        string id = Text(login, N.LoginId);
        MultipartForm form = new MultipartForm();
        form.AddField(N.FieldAccount, id);
        form.AddField(N.LoginType, loginType);
        form.AddField(N.LoginNick, Text(login, N.LoginNick));
        form.AddField(N.LoginAvatar, Text(login, N.LoginAvatar));
        form.AddField(N.LoginGender, Text(login, N.LoginGender));
        form.AddField(N.LoginClientField, N.LoginClientText);
        form.AddField(N.LoginIdCopy1, id);
        form.AddField(N.LoginIdCopy2, id);
        form.AddField(N.LoginIdCopy3, id);
        form.AddField(N.FrontField, front);
        form.AddField(N.PlatformNumber, PlatformNumber.ToString());
        form.AddField(N.LoginCount, Number(login, N.LoginCount).ToString());
        return form;
    }
}

// The game's own account log-in: the account answer names the account and
// the game server; the game log-in follows unless the answer says stop.
public class PassportLogin
{
    public string accountText1 = "", accountText2 = "", accountText3 = "", accountText4 = "", accountText5 = "";
    public ResponseCallback loginCallback;

    public static readonly AccountAnswerState state = new AccountAnswerState();

    public static PassportLogin Instance() { return SharedInstance<PassportLogin>.Instance(); }

    // The account log-in carries the stored platform account's session (its
    // required member, session key and sign, as the game log-in does), so
    // that the login service answers only for the account that holds it.
    public void Login(ResponseCallback callback)
    {
        loginCallback = callback;
        MultipartForm form = new MultipartForm();
        form.AddField(N.LoginType, N.LoginTypePassport);
        form.AddField(N.ClientField, N.ClientText);
        form.AddField(N.SourceField, N.ClientText);
        form.AddField(N.PlatformNumber, LoginForms.PlatformNumber.ToString());
        form.AddField(N.FieldUid, AccountStore.Required() ?? "");
        form.AddField(N.FieldSession, AccountStore.Second() ?? "");
        form.AddField(N.FieldSign, AccountStore.Third() ?? "");
        DebugConsole.Log(F.PassportStep);
        HttpRequester.Instance().SendPlain(LoginForms.LoginAddress(), form, OnAccountAnswer);
    }

    public void OnAccountAnswer(Response answer)
    {
        JsonData data = answer != null ? answer.GetData() : null;
        DebugConsole.Log(F.AccountAnswerLine + (answer != null ? answer.GetCode() : -1));
        if (data == null || !data.IsObject())
        {
            // The caller's screen waits for an answer: it gets the failed one
            // and comes forward again (nothing is retried).
            if (loginCallback != null)
                loginCallback(answer);
            return;
        }
        state.Take(data, N.LoginTypePassport, N.FrontPassport);
        // A different server than last time: the stored content version no
        // longer applies.
        JsonData account = data.HasKey(N.PlatformAccount) ? data.Find(N.PlatformAccount) : null;
        string server = LoginForms.Text(account, N.AccountServerId);
        if (PlayerPrefs.GetString(ProtocolNames.Prefs.ServerIdentifier, "") != server)
            GameConfig.Instance.acceptedContentVersion = 0;
        PlayerPrefs.SetString(ProtocolNames.Prefs.ServerIdentifier, server);
        PlayerPrefs.Save();
        if (ServerLoginScreen.instance != null)
            ServerLoginScreen.instance.ShowSelected();
        if (!state.stopAfterAccount)
        {
            HttpRequester.Instance().Send(ProtocolNames.Paths.AccountLogin, state.gameLoginForm, OnGameLoginAnswer);
            return;
        }
        // The account must choose its server first: the launch screen, now
        // in the platform-driven mode, watches the answer and brings the
        // server login panel into view.
        Debug.Log(F.PassportStopLine);
        AccountAnswerState.StopAfterAccount();
        LaunchScreen launch = KorvaEngine.Object.FindObjectOfType<LaunchScreen>();
        if (launch != null)
            launch.RunLaunch();
    }

    public void OnGameLoginAnswer(Response answer)
    {
        if (answer != null && answer.IsSuccess())
            PlayerSession.Instance().OnLogin();
        if (loginCallback != null)
            loginCallback(answer);
    }
}

// The log-in through the external account kit, which reports to the game by
// engine messages. The kit's texts and the account answers carry tokens:
// only their steps and codes are logged.
public class SdkLoginReceiver : MonoBehaviour
{
    public const float WaitFirstSeconds = 1f;
    public const float WaitEverySeconds = 2f;
    public const string WaitMethod = "WaitForAccount";

    public string kitValueA = "";
    public string kitValueB = "";
    public GameObject loginObject;

    public static SdkLoginReceiver current;
    public static readonly AccountAnswerState state = new AccountAnswerState();

    internal string GetKitValueA() { return kitValueA; }
    internal string GetKitValueB() { return kitValueB; }

    void Awake()
    {
        current = this;
        DontDestroyOnLoad(gameObject);
    }

    // The kit's login result: "key=value" pairs separated by '|'.
    public void OnKitLogin(string text)
    {
        Debug.Log(F.KitLoginLine + (text ?? "").Length);
        Dictionary<string, string> pairs;
        try
        {
            pairs = ParseParams(text);
        }
        catch (FormatException e)
        {
            Debug.LogError(F.KitRefusedLine + e.Message);
            return;
        }
        kitValueA = Param(pairs, KeyOf(N.KitKeyA));
        kitValueB = Param(pairs, KeyOf(N.KitKeyB));
        PostAccountLogin(kitValueA, kitValueB);
    }

    internal void OnKitLogout(string text)
    {
        Debug.Log(F.KitLogoutLine);
        GameConfig.Instance.Restart();
    }

    internal void OnKitMessage(string text) { }

    // The kit keys are written with their key-value mark; the key is the
    // text before it.
    static string KeyOf(string keyWithMark) { return keyWithMark.EndsWith("=") ? keyWithMark.Substring(0, keyWithMark.Length - 1) : keyWithMark; }

    static string Param(Dictionary<string, string> pairs, string key)
    {
        string value;
        return pairs != null && pairs.TryGetValue(key, out value) ? value : "";
    }

    // The pairs of a kit text, or none for an empty text. A piece without
    // '=' or a key given twice makes the whole text refused.
    public static Dictionary<string, string> ParseParams(string text)
    {
        if (string.IsNullOrEmpty(text))
            return null;
        Dictionary<string, string> pairs = new Dictionary<string, string>();
        foreach (string piece in text.Split('|'))
        {
            int mark = piece.IndexOf('=');
            if (mark < 0)
                throw new FormatException("a piece has no '='");
            string key = piece.Substring(0, mark);
            if (pairs.ContainsKey(key))
                throw new FormatException("a key is given twice");
            pairs.Add(key, piece.Substring(mark + 1));
        }
        return pairs;
    }

    // The value of `key` in a kit text; the empty text when the key is
    // absent, the text is empty or refused.
    public static string GetParam(string text, string key)
    {
        try
        {
            return Param(ParseParams(text), key);
        }
        catch (FormatException)
        {
            return "";
        }
    }

    public void PostAccountLogin(string a, string b)
    {
        MultipartForm form = new MultipartForm();
        form.AddField(N.LoginType, N.LoginTypeKit);
        form.AddField(N.KitFieldA, a);
        form.AddField(N.KitFieldB, b);
        string address = LoginForms.LoginAddress();
        Debug.LogError(F.KitPostLine + address);
        HttpRequester.Instance().SendPlain(address, form, OnAccountAnswer);
    }

    public void OnAccountAnswer(Response answer)
    {
        int code = answer != null ? answer.GetCode() : -1;
        Debug.Log(F.AccountAnswerLine + code);
        JsonData data = answer != null ? answer.GetData() : null;
        if (code != 1 || data == null || !data.IsObject())
            return;
        state.Take(data, N.LoginTypeKit, N.FrontKit);
        if (!state.stopAfterAccount)
        {
            HttpRequester.Instance().Send(ProtocolNames.Paths.AccountLogin, state.gameLoginForm, OnGameLoginAnswer);
            return;
        }
        // The account ends the log-in here: the platform continues it.
        AccountAnswerState.StopAfterAccount();
        InvokeRepeating(WaitMethod, WaitFirstSeconds, WaitEverySeconds);
    }

    public void OnGameLoginAnswer(Response answer)
    {
        Debug.Log(F.GameLoginLine + (answer != null ? answer.GetCode() : -1));
        if (answer == null || !answer.IsSuccess())
        {
            ScreenStack.Instance().ShowTopOnly(gameObject);
            return;
        }
        PlayerSession.Instance().OnLogin();
        if (LoginForms.Number(answer.GetData(), N.StateMember) == 0)
        {
            HttpRequester.Instance().Send(ProtocolNames.Paths.LoginFollowUp, null, OnFollowUpAnswer);
            return;
        }
        ScreenStack.Instance().ShowTopOnly(gameObject);
        ScreenStack.Instance().Open(F.KitStateScreen);
    }

    public void OnFollowUpAnswer(Response answer)
    {
        if (answer != null && answer.IsSuccess())
            ScreenStack.Instance().OpenWithCallback(F.KitFollowUpScreen, null);
        else
            Debug.Log(F.FollowUpFailedLine);
    }

    // The waiting check: once the account is answered the log-in object is
    // brought forward (and into view when the account stopped the log-in).
    public void WaitForAccount()
    {
        loginObject = GameObject.Find(ProtocolNames.Objects.LoginObject);
        if (loginObject == null)
            return;
        Debug.Log(F.WaitLine);
        if (!state.accountAnswered)
            return;
        Debug.Log(F.WaitAnsweredLine);
        CancelInvoke();
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!state.stopAfterAccount)
            return;
        Debug.Log(F.WaitStopLine);
        ScreenStack.Instance().ShowTopOnly(gameObject);
        loginObject.transform.localPosition = new Vector3(0f, 0f, -50f);
    }
}

// Hands itself to a static entry point of a named assembly. Only the one
// assembly and type of the allow-list are loaded; any other name is logged
// and nothing is loaded or invoked.
public class LoginBridge : MonoBehaviour
{
    public string assemblyName = F.BridgeAssembly;
    public string typeName = F.BridgeType;
    public string methodName = F.BridgeMethod;

    static LoginBridge instance;

    public static LoginBridge Instance() { return instance; }

    internal static bool IsAllowed(string assembly, string type)
    {
        return assembly == F.BridgeAssembly && type == F.BridgeType;
    }

    void Start() { Hand(); }

    // True when the entry point was found and invoked.
    public bool Hand()
    {
        if (!IsAllowed(assemblyName, typeName))
        {
            Debug.LogError(F.BridgeRefusedLine + assemblyName + " / " + typeName);
            return false;
        }
        try
        {
            Assembly assembly = Assembly.Load(assemblyName);
            Type type = assembly.GetType(typeName, false);
            MethodInfo method = type != null ? type.GetMethod(methodName, BindingFlags.Public | BindingFlags.Static) : null;
            if (method == null)
            {
                Debug.LogError(F.BridgeMissingLine + typeName + "." + methodName);
                return false;
            }
            method.Invoke(null, new object[] { this });
            return true;
        }
        catch (Exception e)
        {
            Debug.LogError(F.BridgeMissingLine + assemblyName + ": " + e.GetType().Name);
            return false;
        }
    }
}
