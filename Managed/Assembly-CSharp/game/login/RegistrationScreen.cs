using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using A = ProtocolNames.Accounts;
using K = ProtocolNames.TextKeys;

// One element of the account service's server list.
public class ServerRecord
{
    public readonly JsonData node;

    public ServerRecord(JsonData node) { this.node = node; }

    public string GetKey() { return LoginForms.Text(node, A.ServerKeyMember); }
    public string GetName() { return LoginForms.Text(node, A.ServerNameMember); }
}

// The three-character code of a server key, as invitation codes begin.
public static class ServerCode
{
    public const string Alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

    public static string FromKey(string key)
    {
        if (key == null || key == A.DefaultServerKey)
            return "";
        string tail = key.Length > 4 ? key.Substring(key.Length - 4) : key;
        int n;
        if (!int.TryParse(tail, out n) || n < 0)
            return "";
        int d = Alphabet.Length;
        return new string(new[] { Alphabet[(n / d / d) % d], Alphabet[(n / d) % d], Alphabet[n % d] });
    }
}

// Creates an account at the account service in four confirmed steps (the
// picture code, the account name, the registration, the game log-in).
public class RegistrationScreen : MonoBehaviour
{
    public const int MinimumAccountLength = 4;
    public const int MinimumPasswordLength = 4;
    public const int PrefixLength = 3;
    public const int PrefixedCodeLength = 9;
    // The verification picture is fetched at most this many times in a row,
    // with this delay between attempts, so a failing service is not asked
    // again and again without end.
    public const int PictureAttempts = 3;
    public const float PictureRetrySeconds = 1f;
    public const float LoginAfterRegisterSeconds = 3f;

    public UITextEntry accountInput, passwordInput, repeatInput, pictureCodeInput, invitationInput;
    public UITextWidget serverNameLabel;
    public UITextureWidget picture;
    public List<ServerRecord> servers = new List<ServerRecord>();
    public string selectedServerKey = "";
    public string pictureMode = "";
    public UITextWidget hintA;
    public GameObject serverListObject;
    public string pictureKey = "";
    public UITextWidget hintC, hintB;
    public bool pictureRequired;
    public bool serversPresent;

    public int pictureFailures;

    static ScreenCallback s_Alert1, s_Alert2, s_Alert3, s_Alert4;

    static string TextOf(UITextEntry input) { return AccountChecks.TextOf(input); }

    public void OnScreenOpen(ScreenOptions options) { OnScreenOpened(options); }
    public void OnScreenOpened(ScreenOptions options)
    {
        TextEntries texts = TextTable.Instance();
        if (hintA != null)
            hintA.SetText(texts.Get(K.RegisterHintA) ?? "");
        if (hintB != null)
            hintB.SetText(texts.Get(K.RegisterHintB) ?? "");
        if (hintC != null)
            hintC.SetText(texts.Get(K.RegisterHintC) ?? "");
        AccountChecks.SetDefaultTextKey(accountInput, K.RegisterAccountEntry);
        AccountChecks.SetDefaultTextKey(passwordInput, K.RegisterPasswordEntry);
        AccountChecks.SetDefaultTextKey(repeatInput, K.RegisterRepeatEntry);
        AccountChecks.SetDefaultTextKey(invitationInput, K.RegisterInvitationEntry);
        AccountChecks.SetDefaultTextKey(pictureCodeInput, K.RegisterCodeEntry);
        if (options != null)
            options.localize = false;
        ScreenStack.Instance().CloseTop(gameObject);
        AccountClient.GetRegisterOptions(OnRegisterOptions);
        if (serverListObject != null)
            serverListObject.SetActive(false);
        serversPresent = false;
    }

    public void OnRegisterOptions(PlatformResult result)
    {
        ScreenStack stack = ScreenStack.Instance();
        stack.ShowTopOnly(gameObject);
        Debug.Log(A.OptionsCodeLine + (result != null ? result.code : -1));
        if (result == null || result.code != 0)
        {
            AccountClient.ShowAlert(ref s_Alert1);
            stack.Back(gameObject);
            return;
        }
        if (!AccountClient.StatusIsZero(result))
        {
            AccountClient.ShowStatus(result);
            stack.Back(gameObject);
            return;
        }
        JsonData options = AccountClient.AccountData(result);
        if (options == null)
        {
            DebugConsole.Log(A.NoOptionsLine);
            AccountClient.ShowAlert(ref s_Alert2);
            stack.Back(gameObject);
            return;
        }
        TakeOptions(options);
    }

    public void TakeOptions(JsonData options)
    {
        if (options.HasKey(A.PictureModeMember))
            pictureMode = LoginForms.Text(options, A.PictureModeMember);
        if (pictureMode == A.PictureModeRequired)
        {
            pictureRequired = true;
            if (picture != null && picture.transform.parent != null)
                picture.transform.parent.gameObject.SetActive(true);
            pictureFailures = 0;
            LoadPicture();
        }
        if (options.HasKey(A.ServerListMember))
        {
            JsonData list = null;
            try
            {
                list = JsonText.Parse(LoginForms.Text(options, A.ServerListMember));
            }
            catch (System.Exception)
            {
                Debug.LogWarning(A.BadServerListLine);
            }
            if (list != null && list.IsArray())
            {
                for (int i = 0; i < list.Count(); ++i)
                    servers.Add(new ServerRecord(list.ItemAt(i)));
                if (serverListObject != null)
                    serverListObject.SetActive(true);
                serversPresent = true;
            }
        }
        if (options.HasKey(A.DefaultServerMember))
            ShowServerName(LoginForms.Text(options, A.DefaultServerMember));
    }

    public void ShowServerName(string key)
    {
        foreach (ServerRecord server in servers)
            if (server.GetKey() == key)
            {
                selectedServerKey = key;
                if (serverNameLabel != null)
                    serverNameLabel.SetText(server.GetName());
                OptionListHost host = GetComponent<OptionListHost>();
                if (host != null)
                    host.currentKey = key;
                return;
            }
    }

    public void ReloadPicture()
    {
        pictureFailures = 0;
        LoadPicture();
    }

    // The servers are picked in the option list popup through the option
    // list host on this screen: its options are the servers (a server's key
    // and name), its current key the selected server and its label the
    // server name label. The popup starts on the selected server, and its
    // confirm has the host show the pick in the label; the registration
    // registers on it.
    public void OpenServerList()
    {
        OptionListHost host = GetComponent<OptionListHost>();
        if (host == null)
        {
            Debug.LogError(A.NoServerHostLine);
            return;
        }
        host.options.Clear();
        foreach (ServerRecord server in servers)
            host.options.Add(new OptionRecord(server.GetKey(), server.GetName()));
        host.currentKey = SelectedServerKey();
        if (host.label == null)
            host.label = serverNameLabel;
        host.OpenList();
    }

    // The selected server: the one the host took from the popup's confirm,
    // else the one shown last (the service's default).
    public string SelectedServerKey()
    {
        OptionListHost host = GetComponent<OptionListHost>();
        if (host != null && !string.IsNullOrEmpty(host.currentKey))
            selectedServerKey = host.currentKey;
        return selectedServerKey;
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }

    internal void OnNothing() { }

    Collider PictureCollider() { return picture != null ? picture.GetComponent<Collider>() : null; }

    public void LoadPicture()
    {
        Collider collider = PictureCollider();
        if (collider != null)
            collider.enabled = false;
        HttpRequester.Instance().FetchFromServer(A.PicturePagePath, OnPicturePage);
    }

    public void OnPicturePage(WWW download)
    {
        if (download == null || !string.IsNullOrEmpty(download.error))
        {
            Debug.Log(A.PicturePageFailedLine);
            return;
        }
        string page = download.text ?? "";
        int start = page.IndexOf(A.PictureStartMarker);
        int end = start >= 0 ? page.IndexOf(A.PictureEndMarker, start + A.PictureStartMarker.Length) : -1;
        string key = end >= 0 ? page.Substring(start + A.PictureStartMarker.Length, end - start - A.PictureStartMarker.Length) : "";
        // The key becomes part of an address: only a plain file name is taken.
        if (!AssetLoader.IsSafeName(key))
        {
            Debug.LogWarning(A.PictureKeyRefusedLine);
            return;
        }
        pictureKey = key;
        HttpRequester.Instance().FetchFromServer(A.PictureImagePrefix + key, OnPictureImage);
    }

    public void OnPictureImage(WWW download)
    {
        if (download == null || !string.IsNullOrEmpty(download.error) || download.texture == null)
        {
            ++pictureFailures;
            if (pictureFailures < PictureAttempts)
            {
                Debug.Log(A.PictureRetryLine + pictureFailures);
                Invoke(A.PictureRetryMethod, PictureRetrySeconds);
            }
            else
                Debug.LogWarning(A.PictureGiveUpLine + pictureFailures);
            return;
        }
        pictureFailures = 0;
        if (picture != null)
        {
            picture.SetTexture(download.texture);
            picture.SnapToPixels();
            if (picture.GetComponent<Collider>() == null)
                picture.gameObject.AddComponent<BoxCollider>();
            picture.GetComponent<Collider>().enabled = true;
        }
        Debug.Log(A.PictureShownLine);
    }

    internal void RetryPicture() { LoadPicture(); }

    // The first refusal's message key, or none; `serverKey` is the server the
    // registration names (none for no choice).
    public static string CheckInput(string account, string password, string repeat, string invitation, List<ServerRecord> servers,
                                    bool serversPresent, string selectedKey, out string serverKey)
    {
        serverKey = null;
        if (string.IsNullOrEmpty(account))
            return K.AccountNameEmpty;
        if (account.Length < MinimumAccountLength)
            return K.AccountNameShort;
        if (string.IsNullOrEmpty(password))
            return K.PasswordEmpty;
        if (password.Length < MinimumPasswordLength)
            return K.PasswordShort;
        if (string.IsNullOrEmpty(repeat))
            return K.RepeatEmpty;
        if (repeat != password)
            return K.RepeatDiffers;
        if (!string.IsNullOrEmpty(invitation))
        {
            string prefix = "";
            if (invitation.Length >= PrefixedCodeLength)
                prefix = invitation.Substring(0, PrefixLength);
            else
                serverKey = A.DefaultServerKey;
            if (servers.Count == 0)
            {
                if (prefix.Length > 0)
                    return K.InvitationUnknown;
            }
            else
            {
                bool matched = false;
                foreach (ServerRecord server in servers)
                {
                    if (prefix.Length == 0 ? server.GetKey() == serverKey : ServerCode.FromKey(server.GetKey()) == prefix)
                    {
                        serverKey = server.GetKey();
                        matched = true;
                        break;
                    }
                }
                if (!matched)
                {
                    if (prefix.Length > 0)
                        return K.InvitationUnknown;
                    serverKey = null;
                }
            }
        }
        if (string.IsNullOrEmpty(serverKey) && serversPresent)
            serverKey = selectedKey;
        return null;
    }

    string m_Account, m_Password, m_ServerKey;

    public void Register()
    {
        string serverKey;
        string refusal = CheckInput(TextOf(accountInput), TextOf(passwordInput), TextOf(repeatInput), TextOf(invitationInput), servers,
                                    serversPresent, SelectedServerKey(), out serverKey);
        if (AccountChecks.Refused(refusal))
            return;
        m_Account = TextOf(accountInput);
        m_Password = TextOf(passwordInput);
        m_ServerKey = serverKey;
        ScreenStack stack = ScreenStack.Instance();
        stack.CloseTop(gameObject);
        if (!pictureRequired)
        {
            GameConfig.Instance.Delay(CheckName);
            return;
        }
        string code = TextOf(pictureCodeInput);
        if (code.Length == 0)
        {
            TextTable.GetOrDefault(K.PictureCodeEmpty);
            stack.ShowTopOnly(gameObject);
            return;
        }
        Debug.Log(A.StepLine + "picture code");
        AccountClient.CheckCode(pictureKey, code, result => {
            if (result == null || result.code != 0)
            {
                stack.ShowTopOnly(gameObject);
                AccountClient.ShowAlert(ref s_Alert4);
                return;
            }
            if (!AccountClient.StatusIsZero(result))
            {
                stack.ShowTopOnly(gameObject);
                AccountClient.ShowStatus(result);
                return;
            }
            GameConfig.Instance.Delay(CheckName);
        });
    }

    void CheckName()
    {
        DebugConsole.Log(A.StepLine + "account name");
        Debug.Log(A.StepLine + "account name");
        ScreenStack stack = ScreenStack.Instance();
        AccountClient.CheckAccountName(m_Account, result => {
            if (result == null || result.code != 0)
            {
                stack.ShowTopOnly(gameObject);
                AccountClient.ShowAlert(ref s_Alert4);
                return;
            }
            string status = AccountClient.StatusText(result);
            if (AccountClient.StatusIsZero(result))
            {
                stack.ShowTopOnly(gameObject);
                TextTable.GetOrDefault(K.AccountNameTaken);
                LoadPicture();
            }
            else if (status == A.NameFreeStatus)
                SendRegistration(m_Account, m_Password, m_ServerKey, pictureKey, TextOf(pictureCodeInput));
            else if (status == A.NameConfirmStatus)
            {
                stack.ShowTopOnly(gameObject);
                ConfirmName(stack);
            }
            else
            {
                stack.ShowTopOnly(gameObject);
                AccountClient.ShowAlert(ref s_Alert4);
            }
        });
    }

    // Asks before registering a name the service wants confirmed (the wait
    // has ended): yes waits again and registers with the same values,
    // anything else leaves the screen as it is. A confirmation prefab without
    // its popup registers nothing and says so.
    void ConfirmName(ScreenStack stack)
    {
        stack.OpenOverlay(A.NameConfirmPopup, popup => {
            ConfirmPopup confirm = popup != null ? popup.GetComponentInChildren<ConfirmPopup>() : null;
            if (confirm == null)
            {
                Debug.LogError(A.NoConfirmPopupLine + A.NameConfirmPopup);
                return;
            }
            confirm.SetTextKey(K.AccountNameConfirm);
            confirm.SetResultCallback(choice => {
                if (choice != 1)
                    return;
                stack.CloseTop(gameObject);
                SendRegistration(m_Account, m_Password, m_ServerKey, pictureKey, TextOf(pictureCodeInput));
            });
        });
    }

    public void SendRegistration(string account, string password, string serverKey, string key, string code)
    {
        Debug.Log(A.StepLine + "registration");
        AccountClient.Register(account, password, serverKey, key, code, result => Registered(result, true));
    }

    public void OnRegistered(PlatformResult result) { Registered(result, true); }

    public void OnLoginAfterRegister(PlatformResult result) { Registered(result, false); }

    void Registered(PlatformResult result, bool newPicture)
    {
        ScreenStack stack = ScreenStack.Instance();
        if (result == null || result.code != 0 || !AccountClient.StatusIsZero(result))
        {
            stack.ShowTopOnly(gameObject);
            if (result == null || result.code != 0)
                AccountClient.ShowAlert(ref s_Alert3);
            else
                AccountClient.ShowStatus(result);
            if (newPicture && pictureRequired)
                LoadPicture();
            return;
        }
        // The account data carries tokens: only the step is logged.
        DebugConsole.Log(A.RegisteredLine);
        Debug.Log(A.RegisteredLine);
        JsonData account = AccountClient.AccountData(result);
        if (account != null)
        {
            AddInvitationCode(account);
            Debug.Log(A.StepLine + "game log-in");
            QuickLogin.Login(OnGameLogin);
        }
        else
            Invoke(A.LoginAfterRegisterMethod, LoginAfterRegisterSeconds);
    }

    public void LoginAfterRegister()
    {
        DebugConsole.Log(A.StepLine + "log-in after registration");
        AccountClient.Login(TextOf(accountInput), TextOf(passwordInput), OnLoginAfterRegister);
    }

    // The invitation code without its server prefix (longer than 8
    // characters) joins the account record.
    public void AddInvitationCode(JsonData account)
    {
        string invitation = TextOf(invitationInput);
        if (invitation.Length > 0)
            account.SetMember(A.InvitationMember, JsonText.FromString(InvitationValue(invitation)));
        AccountStore.SaveUnchecked(JsonText.Write(account));
    }

    public static string InvitationValue(string invitation)
    {
        return invitation.Length > PrefixedCodeLength - 1 ? invitation.Substring(PrefixLength) : invitation;
    }

    public void OnGameLogin(Response response)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (response == null || !response.IsSuccess())
        {
            DebugConsole.Log(A.GameLoginFailedLine + (response != null ? response.GetCode() : -1));
            Debug.Log(A.GameLoginFailedLine + (response != null ? response.GetCode() : -1));
            return;
        }
        LoginScreen.ContinueAfterGameLogin(gameObject, response, false, OnPlayerInfo);
    }

    public void OnPlayerInfo(Response response) { LoginScreen.AnswerPlayerInfo(gameObject, response); }
}
