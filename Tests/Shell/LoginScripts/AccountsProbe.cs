using System;
using System.Collections;
using GameJson;
using KorvaEngine;

// A level script for the account screens against the game-server and
// payment peers; LOGIN_PROBE_MODE picks the part:
// - "accounts": the login screen and its saved login, registration with and
//   without a picture code, the binding panel, the code entry panel, the
//   server pick and role names;
// - "restart": the saved login and the picked server after a restart;
// - "picture": a verification picture that never arrives.
public class AccountsProbe : MonoBehaviour
{
    static void Say(string text) { Console.WriteLine("AccountsProbe: " + text); }

    void Awake()
    {
        // The level's own camera draws nothing: the run reads the screens'
        // lines, not the level's pixels, and drawing the level's scene was
        // most of each frame's time.
        Camera main = Camera.main;
        if (main != null)
            main.cullingMask = 0;
        GameObject root = new GameObject("UI Root");
        root.AddComponent<UIScreenScaler>();
        GameObject cameraObject = new GameObject("UI Camera");
        cameraObject.transform.parent = root.transform;
        Camera ui = cameraObject.AddComponent<Camera>();
        ui.orthographic = true;
        ui.clearFlags = CameraClearFlags.Depth;
        ui.depth = 50f;
        cameraObject.AddComponent<UICamera>();
    }

    void Start()
    {
        string mode = Environment.GetEnvironmentVariable("LOGIN_PROBE_MODE") ?? "";
        StartCoroutine(mode == "restart" ? Restart() : mode == "picture" ? Picture() : Accounts());
    }

    static IEnumerator Until(Func<bool> condition)
    {
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!condition() && clock.Elapsed.TotalSeconds < 120)
            yield return null;
    }

    static IEnumerator Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            yield return null;
    }

    static UITextEntry Input(string name, string text)
    {
        UITextEntry input = new GameObject(name).AddComponent<UITextEntry>();
        input.text = text;
        return input;
    }

    static string Top()
    {
        var screens = ScreenStack.Instance().screens;
        return screens.Count > 0 && screens[screens.Count - 1] != null ? screens[screens.Count - 1].name : "none";
    }

    static LoginScreen MakeLogin()
    {
        GameObject screen = new GameObject("Login");
        LoginScreen login = screen.AddComponent<LoginScreen>();
        login.accountInput = Input("account", "");
        login.passwordInput = Input("password", "");
        login.rememberBox = new GameObject("remember").AddComponent<UITickBox>();
        return login;
    }

    IEnumerator Accounts()
    {
        yield return null;
        ScreenStack stack = ScreenStack.Instance();
        stack.Open("Base");
        yield return StartCoroutine(Frames(3));

        // The login screen: nothing saved yet; an empty account is refused
        // before the password is looked at.
        LoginScreen login = MakeLogin();
        yield return null;
        login.rememberBox.SetChecked(true);
        login.LoadSavedLogin();
        Say("nothing saved: box " + login.rememberBox.IsChecked);
        login.Login();
        login.accountInput.text = "ann";
        login.passwordInput.text = "pw-secret-1";
        login.rememberBox.SetChecked(true);
        login.Login();
        // An account with a role goes on to home, not to role creation.
        yield return StartCoroutine(Until(() => Top() == "home"));
        Say("logged in: top " + Top() + " saved " + SavedLogin.Exists() + " in the preferences " + PlayerPrefs.HasKey(ProtocolNames.Prefs.Account));
        stack.BackToFirst();

        // Registration with a picture code and a nine-character invitation
        // code naming its server, then without a picture code.
        for (int round = 0; round < 2; ++round)
        {
            GameObject screen = new GameObject("Registration " + round);
            RegistrationScreen registration = screen.AddComponent<RegistrationScreen>();
            registration.accountInput = Input("r account", "newbie" + round);
            registration.passwordInput = Input("r password", "pw-secret-2");
            registration.repeatInput = Input("r repeat", "pw-secret-2");
            registration.pictureCodeInput = Input("r code", "4711");
            registration.invitationInput = Input("r invitation", round == 0 ? "01Bfriend1" : "");
            GameObject holder = new GameObject("picture holder");
            holder.SetActive(false);
            registration.picture = new GameObject("picture").AddComponent<UITextureWidget>();
            registration.picture.transform.parent = holder.transform;
            registration.OnScreenOpen(new ScreenOptions());
            yield return StartCoroutine(Until(() => registration.serversPresent || registration.pictureRequired));
            if (registration.pictureRequired)
                yield return StartCoroutine(Until(() => registration.picture.GetTexture() != null));
            Say("registration " + round + ": picture required " + registration.pictureRequired + " shown " +
                (registration.picture.GetTexture() != null) + " holder " + holder.activeSelf + " key " + registration.pictureKey +
                " | servers " + registration.servers.Count + " selected " + registration.selectedServerKey);
            registration.Register();
            yield return StartCoroutine(Until(() => Top() == "role_create_panel"));
            Say("registration " + round + " done: top " + Top() + " invitation " + LoginForms.Text(AccountStore.account, "invitation"));
            stack.BackToFirst();
            Destroy(screen);
        }

        // The binding panel: a success, a status, an unreadable answer and -5.
        GameObject content = stack.screens[0];
        string heard = "";
        for (int i = 0; i < 3; ++i)
        {
            AccountBindPanel panel = new GameObject("Bind " + i).AddComponent<AccountBindPanel>();
            panel.AttachTo(content);
            panel.passwordInput = Input("b password", "pw-secret-3");
            panel.repeatInput = Input("b repeat", "pw-secret-3");
            panel.thirdInput = Input("b third", "third-" + i);
            int reported = -1;
            panel.resultCallback = choice => reported = choice;
            panel.Submit();
            yield return StartCoroutine(Until(() => reported >= 0));
            yield return StartCoroutine(Frames(2));
            heard += "answer " + i + " reported " + reported + " panel kept " + (panel != null) + " | ";
            if (panel != null)
                Destroy(panel.gameObject);
            yield return null;
        }
        AccountBindPanel last = new GameObject("Bind last").AddComponent<AccountBindPanel>();
        int lastReport = -1;
        last.resultCallback = choice => lastReport = choice;
        int popups = stack.popupQueue.Count;
        last.OnResult(new PlatformResult(-5, null));
        yield return StartCoroutine(Frames(3));
        Say("binding: " + heard + "code -5 reported " + lastReport + " popups " + (stack.popupQueue.Count - popups) +
            " | refusals " + AccountBindPanel.Check("abc", "abc", "x") + " " + AccountBindPanel.Check("abcd", "abce", "x"));

        // The code entry panel: nine and eleven characters send nothing; ten do.
        CodeEntryPanel codes = new GameObject("Codes").AddComponent<CodeEntryPanel>();
        codes.codeInput = Input("code", "123456789");
        codes.Submit();
        codes.codeInput.text = "12345678901";
        codes.Submit();
        codes.codeInput.text = "ABCDE12345";
        codes.Submit();
        yield return StartCoroutine(Until(() => codes.codeInput.text == ""));
        Say("code panel: input cleared " + (codes.codeInput.text == ""));

        // The server pick: saved, shown and told to the account service.
        GameObject loginScreen = new GameObject("Server login");
        ServerLoginScreen serverLogin = loginScreen.AddComponent<ServerLoginScreen>();
        serverLogin.serverNameLabel = new GameObject("server name").AddComponent<UITextWidget>();
        PassportLogin.state.selectionFields.Add(new System.Collections.Generic.KeyValuePair<string, string>("extra_a", "1"));
        ServerEntry entry = new GameObject("Server row").AddComponent<ServerEntry>();
        entry.server = JsonText.Parse("{\"srvname\": \"Loopback 2\", \"srvstatus\": \"9\", \"srvid\": \"s-2\"}");
        entry.statusLabel = new GameObject("state").AddComponent<UITextWidget>();
        Color before = entry.statusLabel.GetColor();
        entry.Show();
        Color colour;
        Say("server row: unknown state keeps its colour " + (entry.statusLabel.GetColor() == before) + " | fifth grey " +
            (ServerEntry.ColourOf("4", out colour) && colour == new Color(0.5f, 0.5f, 0.5f, 1f)));
        entry.OnClick();
        yield return StartCoroutine(Frames(30));
        Say("server picked: label " + serverLogin.serverNameLabel.Text + " chosen " + GameConfig.Instance.chosenServer);

        // Role names: refused ones never reach the server.
        GameObject roleObject = new GameObject("Role");
        roleObject.SetActive(false);
        RoleCreationScreen role = roleObject.AddComponent<RoleCreationScreen>();
        role.nameInput = Input("role name", "");
        role.extraInput = Input("role extra", "");
        foreach (string name in new[] { "BigDAMNer", "Ann\\Lee", "Aren" })
        {
            role.nameInput.text = name;
            role.OnSubmit();
        }
        yield return StartCoroutine(Until(() => PlayerPrefs.HasKey(ProtocolNames.Prefs.RoleCreated)));
        Say("role created " + PlayerPrefs.GetString(ProtocolNames.Prefs.RoleCreated, "none"));
        yield return StartCoroutine(Frames(10));
        Say("done");
        Application.Quit();
    }

    IEnumerator Restart()
    {
        yield return null;
        LoginScreen login = MakeLogin();
        // Without the scramble key (a deployment without the setting) the
        // saved login cannot be read at the screen's start, but it is kept
        // for a run that has it.
        login.scrambleKey = null;
        yield return null;
        login.LoadSavedLogin();
        Say("no key: saved login kept " + SavedLogin.Exists() + " box " + login.rememberBox.IsChecked + " account '" +
            login.accountInput.text + "'");
        login.scrambleKey = SavedLogin.Key();
        login.LoadSavedLogin();
        Say("after restart: account " + login.accountInput.text + " password kept " + (login.passwordInput.text == "pw-secret-1") +
            " box " + login.rememberBox.IsChecked + " | server " + LoginForms.Text(ServerLoginScreen.SavedServer(), "srvname"));
        // A saved login that does not read is deleted.
        System.IO.File.WriteAllText(SavedLogin.FilePath(), "00ff");
        login.LoadSavedLogin();
        Say("unreadable saved login kept " + SavedLogin.Exists() + " box " + login.rememberBox.IsChecked);
        Say("done");
        Application.Quit();
    }

    IEnumerator Picture()
    {
        yield return null;
        RegistrationScreen registration = new GameObject("Registration").AddComponent<RegistrationScreen>();
        registration.picture = new GameObject("picture").AddComponent<UITextureWidget>();
        registration.TakeOptions(JsonText.Parse("{\"picture_mode\": \"required\"}"));
        yield return StartCoroutine(Until(() => registration.pictureFailures >= RegistrationScreen.PictureAttempts));
        yield return StartCoroutine(Frames(200));
        Say("picture failures " + registration.pictureFailures + " shown " + (registration.picture.GetTexture() != null));
        Say("done");
        Application.Quit();
    }
}
