using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using S = ProtocolNames.Servers;

// The chosen server's screen: its name, the choice told to the account
// service and the log-in on that server, which goes on as the launch
// screen's does.
public class ServerLoginScreen : MonoBehaviour
{
    public UITextWidget serverNameLabel;

    public static ServerLoginScreen instance;
    static ResponseCallback s_SelectAnswer;

    void Awake() { instance = this; }

    // Until a server is chosen on this device the name label asks for one.
    void Start()
    {
        if (SavedServer() == null)
            ShowPrompt();
    }

    void ShowPrompt()
    {
        string prompt = TextTable.Instance().Get(ProtocolNames.TextKeys.ServerPrompt);
        if (serverNameLabel != null && prompt != null)
            serverNameLabel.SetText(prompt);
    }

    public static JsonData SavedServer()
    {
        string text = PlayerPrefs.GetString(S.SavedServerKey, "");
        if (text.Length == 0)
            return null;
        try
        {
            JsonData server = JsonText.Parse(text);
            return server != null && server.IsObject() ? server : null;
        }
        catch (System.Exception)
        {
            return null;
        }
    }

    // The selection form: the fixed pair, the server's identifier, then the
    // account check's further fields in their order.
    internal static MultipartForm SelectionForm(JsonData server)
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.SelectKind, ProtocolNames.Fields.SelectValue);
        form.AddField(ProtocolNames.Fields.ServerId, LoginForms.Text(server, S.IdMember));
        foreach (KeyValuePair<string, string> field in PassportLogin.state.selectionFields)
            form.AddField(field.Key, field.Value ?? "");
        return form;
    }

    public void ShowSelected()
    {
        JsonData server = SavedServer();
        if (server == null)
        {
            // Nothing to tell the account service; the label keeps (or,
            // once the text table is in, takes) the prompt.
            ShowPrompt();
            return;
        }
        if (serverNameLabel != null)
            serverNameLabel.SetText(LoginForms.Text(server, S.NameMember));
        if (s_SelectAnswer == null)
            s_SelectAnswer = OnSelectAnswer;
        HttpRequester.Instance().SendPlain(GameConfig.Instance.secondServerAddress + ProtocolNames.Paths.ServerSelect, SelectionForm(server),
                                           s_SelectAnswer);
    }

    public static void OnSelectAnswer(Response response)
    {
        if (response != null && response.IsSuccess())
            Debug.Log(S.SelectedLine);
    }

    public void Enter()
    {
        Debug.Log(S.EnterLine);
        MultipartForm form = PassportLogin.state.gameLoginForm;
        if (form == null)
        {
            Debug.LogWarning(S.NoLoginFormLine);
            return;
        }
        HttpRequester.Instance().Send(ProtocolNames.Paths.ServerLogin, form, OnLoginAnswer);
    }

    public void OpenServerList() { ScreenStack.Instance().Open(S.ListScreen); }

    public bool NeedsRole() { return LoginContinuation.NeedsRole(); }

    // As the launch screen's, except that the feature flag goes to the
    // configuration's server flag and only for a new player.
    public void OnLoginAnswer(Response response)
    {
        Debug.Log(S.LoginAnswerLine + (response != null ? response.GetCode() : -1));
        ScreenStack stack = ScreenStack.Instance();
        if (response == null || !response.IsSuccess())
        {
            stack.ShowTopOnly(gameObject);
            return;
        }
        // A new log-in: the session, reset when the account answer stopped
        // the log-in, takes player answers again. The log-in the answer
        // stopped is done, so the game's own log-in mode comes back: a
        // launch after a log-out shows the log-in form again, not this
        // panel with a spent log-in form.
        PlayerSession.Instance().OnLogin();
        PassportLogin.state.stopAfterAccount = false;
        GameConfig.Instance.accountMode = 0;
        JsonData data = response.GetData();
        if (LoginForms.Number(data, ProtocolNames.Launch.NewPlayerMember) != 0)
        {
            if (data.HasKey(ProtocolNames.Launch.FeatureMember))
                GameConfig.Instance.serverFlag = LoginForms.Number(data, ProtocolNames.Launch.FeatureMember) != 0;
            stack.ShowTopOnly(gameObject);
            stack.Open(ProtocolNames.Launch.RoleScreen);
            return;
        }
        HttpRequester.Instance().Send(ProtocolNames.Paths.Player, null, OnPlayerInfoAnswer);
    }

    public void OnPlayerInfoAnswer(Response response) { LoginContinuation.OnPlayerInfoAnswer(response); }
}

// The servers the account check delivered, one row each.
public class ServerListScreen : MonoBehaviour
{
    public Transform rows;

    // The screen stack's opened message builds the rows.
    public void OnScreenOpen(ScreenOptions options) { Build(); }

    public void Build()
    {
        List<JsonData> servers = PassportLogin.state.serverList;
        Object prefab = Resources.Load(S.RowPrefab);
        for (int i = 0; i < servers.Count; ++i)
        {
            GameObject row = prefab != null ? Instantiate(prefab) as GameObject : null;
            if (row == null)
            {
                Debug.LogError(S.NoRowLine);
                return;
            }
            row.name = i.ToString();
            row.transform.parent = rows;
            row.transform.localScale = Vector3.one;
            row.transform.localPosition = new Vector3(0f, 0f, -5f);
            ServerEntry entry = row.GetComponent<ServerEntry>() ?? row.AddComponent<ServerEntry>();
            entry.server = servers[i];
            entry.Show();
        }
        // Every row is made at one place; a layout under the rows (the kit's
        // is one column) spreads them on its next update.
        UIChildLayout layout = rows != null ? rows.GetComponent<UIChildLayout>() : null;
        if (layout != null)
            layout.relayoutPending = true;
    }

    public void OnBack()
    {
        ScreenStack.Instance().Back(gameObject);
        if (ServerLoginScreen.instance != null)
            ServerLoginScreen.instance.ShowSelected();
    }
}

// One server row: its name and its coloured state; a tap chooses it.
public class ServerEntry : MonoBehaviour
{
    public JsonData server;
    public UITextWidget nameLabel;
    public UITextWidget statusLabel;

    static readonly string[] s_Codes = { S.StateFirst, S.StateSecond, S.StateThird, S.StateFourth, S.StateFifth, S.StateSixth };
    static readonly Color[] s_Colours = { new Color(1f, 0f, 0f, 1f), new Color(0f, 1f, 0f, 1f), new Color(0f, 1f, 0f, 1f), new Color(0f, 1f, 0f, 1f),
                                          new Color(0.5f, 0.5f, 0.5f, 1f), new Color(1f, 0.92156863f, 0.015686275f, 1f) };

    // The colour of a state code; false for a code outside the six.
    public static bool ColourOf(string code, out Color colour)
    {
        colour = Color.white;
        int index = System.Array.IndexOf(s_Codes, code);
        if (index < 0)
            return false;
        colour = s_Colours[index];
        return true;
    }

    public void Show()
    {
        // Level 2 of the engine log (its error level) with the record's JSON
        // text; a server record holds no secret.
        Debug.LogError(S.RowLine + (server != null ? JsonText.Write(server) : "none"));
        // The name's text, as the server login screen shows it (its JSON
        // text would put a name in quotes).
        if (nameLabel != null)
            nameLabel.SetText(LoginForms.Text(server, S.NameMember));
        string code = LoginForms.Text(server, S.StateMember);
        Color colour;
        if (statusLabel == null)
            return;
        if (ColourOf(code, out colour))
            statusLabel.SetColor(colour);
        statusLabel.SetText(S.OpenBracket + (TextTable.Instance().Get(S.StateKeyPrefix + code) ?? "") + S.CloseBracket);
    }

    public void OnClick()
    {
        PlayerPrefs.SetString(S.SavedServerKey, server != null ? JsonText.Write(server) : "");
        PlayerPrefs.Save();
        GameConfig.Instance.chosenServer = LoginForms.Text(server, S.IdMember);
        if (ServerLoginScreen.instance != null)
            ServerLoginScreen.instance.ShowSelected();
        ScreenStack.Instance().BackToFirst();
    }
}
