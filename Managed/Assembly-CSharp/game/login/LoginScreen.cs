using GameJson;
using KorvaEngine;
using System;
using System.Text;
using A = ProtocolNames.Accounts;

// The account log-in with a name and a password, optionally remembered:
// after the account service accepts it, the account is kept, the game
// server logs in and the login is saved (in its own private file) for the
// next start.
public class LoginScreen : MonoBehaviour
{
    public UITextEntry accountInput;
    public UITextEntry passwordInput;
    public UITickBox rememberBox;
    public byte[] scrambleKey;

    static ScreenCallback s_Alert;
    static ScreenCallback s_NoAccountAlert;

    // A prefab's copy comes with an empty key (the field is stored with the
    // prefab); only a four-byte key is one.
    void Awake()
    {
        if (!SavedLogin.IsKey(scrambleKey))
            scrambleKey = SavedLogin.Key();
    }

    // The entries show their prompts from the text table, then the launch
    // screen's entries and tick box show the login saved at the last log-in
    // as soon as the screen starts.
    void Start()
    {
        AccountChecks.SetDefaultTextKey(accountInput, ProtocolNames.TextKeys.LaunchAccountEntry);
        AccountChecks.SetDefaultTextKey(passwordInput, ProtocolNames.TextKeys.LaunchPasswordEntry);
        LoadSavedLogin();
    }

    // What the entry holds (typed, or filled from the saved login).
    static string TextOf(UITextEntry input) { return input != null ? input.GetText() ?? "" : ""; }

    void SetRemember(bool ticked)
    {
        if (rememberBox != null)
            rememberBox.SetChecked(ticked);
    }

    public void LoadSavedLogin()
    {
        string saved = SavedLogin.Read();
        if (saved == null)
        {
            SetRemember(false);
            return;
        }
        // Without the key the file cannot be read; it is kept for a run whose
        // deployment has the key, not deleted as unreadable.
        if (!SavedLogin.IsKey(scrambleKey))
        {
            Debug.LogError(A.NoKeyToReadLine);
            SetRemember(false);
            return;
        }
        JsonData record = null;
        string text = LoginScreen.Unscramble(saved, scrambleKey);
        try
        {
            record = text != null ? JsonText.Parse(text) : null;
        }
        catch (System.Exception)
        {
            record = null;
        }
        if (record != null && record.IsObject() && record.HasKey(A.SavedAccountMember) && record.HasKey(A.SavedPasswordMember))
        {
            if (accountInput != null)
                accountInput.SetText(LoginForms.Text(record, A.SavedAccountMember));
            string password = LoginForms.Text(record, A.SavedPasswordMember);
            if (password.Length == 0)
                SetRemember(false);
            else
            {
                SetRemember(true);
                if (passwordInput != null)
                    passwordInput.SetText(password);
            }
            return;
        }
        DebugConsole.Log(A.SavedRefusedLine);
        Debug.Log(A.SavedRefusedLine);
        SavedLogin.Delete();
        SetRemember(false);
    }

    public void Login()
    {
        string account = TextOf(accountInput);
        if (account.Length == 0)
        {
            TextTable.GetOrDefault(ProtocolNames.TextKeys.AccountNameEmpty);
            return;
        }
        string password = TextOf(passwordInput);
        if (password.Length == 0)
        {
            TextTable.GetOrDefault(ProtocolNames.TextKeys.PasswordEmpty);
            return;
        }
        Debug.Log(A.LoginStepLine);
        ScreenStack.Instance().CloseTop(gameObject);
        AccountClient.Login(account, password, OnAccountLogin);
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }

    internal void OnNothing() { }

    public void OnAccountLogin(PlatformResult result)
    {
        ScreenStack stack = ScreenStack.Instance();
        Debug.Log(A.AccountCodeLine + (result != null ? result.code : -1));
        if (result == null || result.code != 0)
        {
            stack.ShowTopOnly(gameObject);
            AccountClient.ShowAlert(ref s_Alert);
            return;
        }
        if (!AccountClient.StatusIsZero(result))
        {
            stack.ShowTopOnly(gameObject);
            AccountClient.ShowStatus(result);
            return;
        }
        JsonData account = AccountClient.AccountData(result);
        if (account != null)
        {
            // The account log-in names the game server's account and says
            // whether it must choose its server before the game log-in.
            AccountStore.SaveUnchecked(JsonText.Write(account));
            PassportLogin.Instance().Login(OnGameLogin);
            return;
        }
        stack.ShowTopOnly(gameObject);
        DebugConsole.Log(A.NoAccountDataLine);
        AccountClient.ShowAlert(ref s_NoAccountAlert);
    }

    public void OnGameLogin(Response response)
    {
        ScreenStack stack = ScreenStack.Instance();
        if (response == null || !response.IsSuccess())
        {
            Debug.Log(A.GameLoginFailedLine + (response != null ? response.GetCode() : -1));
            stack.ShowTopOnly(gameObject);
            // The game server did not answer at all: a player who has no role
            // yet has nothing to go back to, so the launch screen asks
            // whether to leave the game or try again (a refusal keeps its
            // message alone).
            if (response == null || response.IsEmpty())
            {
                LaunchScreen launch = null;
                for (Transform t = transform; t != null && launch == null; t = t.parent)
                    launch = t.GetComponent<LaunchScreen>();
                if (launch != null)
                    launch.ShowQuitDialog();
            }
            return;
        }
        bool remember = rememberBox != null && rememberBox.IsChecked;
        if (SavedLogin.IsKey(scrambleKey))
            SavedLogin.Write(TextOf(accountInput), remember ? TextOf(passwordInput) : "", scrambleKey);
        else
            Debug.LogError(A.NoScrambleKeyLine);
        ContinueAfterGameLogin(gameObject, response, true, OnPlayerInfo);
    }

    // Whether the last game log-in answered for a player without a role (its
    // new-player member, as the launch screen reads it): the player's
    // information then leads to role creation, else home.
    public static bool newPlayer;

    // What follows a game log-in of the login and registration screens: the
    // configuration flag, a redirect to the second screen, or the player's
    // information.
    internal static void ContinueAfterGameLogin(GameObject owner, Response response, bool backFirst, ResponseCallback onPlayerInfo)
    {
        ScreenStack stack = ScreenStack.Instance();
        JsonData data = response.GetData();
        newPlayer = LoginForms.Number(data, ProtocolNames.Launch.NewPlayerMember) != 0;
        if (data != null && data.IsObject() && data.HasKey(A.FlagMember))
            GameConfig.Instance.serverFlag = LoginForms.Number(data, A.FlagMember) != 0;
        if (LoginForms.Number(data, A.RedirectMember) != 0)
        {
            stack.ShowTopOnly(owner);
            if (backFirst)
                stack.Back(owner);
            stack.Open(A.SecondScreen);
            return;
        }
        DebugConsole.Log(A.PlayerInfoStepLine);
        HttpRequester.Instance().Send(ProtocolNames.Paths.Player, null, onPlayerInfo);
    }

    public void OnPlayerInfo(Response response) { AnswerPlayerInfo(gameObject, response); }

    internal static void AnswerPlayerInfo(GameObject owner, Response response)
    {
        Debug.Log(A.PlayerInfoLine + (response != null ? response.GetCode() : -1));
        ScreenStack.Instance().ShowTopOnly(owner);
        if (response != null && response.IsSuccess())
        {
            if (newPlayer)
                ScreenStack.Instance().OpenWithCallback(ProtocolNames.Launch.RoleScreen, null);
            else
                LoginContinuation.OpenGame();
        }
    }

    public static string Scramble(string text, byte[] key)
    {
        byte[] bytes = Encoding.UTF8.GetBytes(text ?? "");
        StringBuilder hex = new StringBuilder(bytes.Length * 2);
        for (int i = 0; i < bytes.Length; ++i)
            hex.Append(((byte)(bytes[i] ^ SavedLogin.Mask(key, i))).ToString(SavedLogin.HexFormat));
        return hex.ToString();
    }

    // An odd number of digits decodes the pairs that fit; a pair that is no
    // hexadecimal number makes the whole text unreadable (none).
    public static string Unscramble(string text, byte[] key)
    {
        text = text ?? "";
        if (text.Length % 2 != 0)
            DebugConsole.LogTimed(A.OddLengthLine);
        byte[] bytes = new byte[text.Length / 2];
        for (int i = 0; i < bytes.Length; ++i)
        {
            int value;
            if (!int.TryParse(text.Substring(i * 2, 2), System.Globalization.NumberStyles.AllowHexSpecifier, null, out value))
                return null;
            bytes[i] = (byte)(value ^ SavedLogin.Mask(key, i));
        }
        try
        {
            return new UTF8Encoding(false, true).GetString(bytes);
        }
        catch (ArgumentException)
        {
            return null;
        }
    }
}
