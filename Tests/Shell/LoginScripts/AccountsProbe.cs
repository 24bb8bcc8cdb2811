using System;
using System.Collections;
using GameJson;
using KorvaEngine;

// A level script in the content kit's start scene for the kit's account
// screens against the game-server and payment peers; LOGIN_PROBE_MODE picks
// the part:
// - "accounts": the launch screen's login panel and its saved login, the
//   registration screen with and without a picture code, the binding
//   panel, the code entry panel, the server login screen and a server row,
//   and role names;
// - "restart": the saved login and the picked server after a restart;
// - "picture": a verification picture that never arrives.
public class AccountsProbe : MonoBehaviour
{
    static void Say(string text) { Console.WriteLine("AccountsProbe: " + text); }

    void Start()
    {
        // The probe goes on with the launch scene it loads.
        DontDestroyOnLoad(gameObject);
        string mode = Environment.GetEnvironmentVariable("LOGIN_PROBE_MODE") ?? "";
        StartCoroutine(mode == "restart" ? Restart() : mode == "picture" ? Picture() : Accounts());
    }

    static IEnumerator Until(Func<bool> condition) { return ProbeSteps.Until(condition, 120); }

    static IEnumerator Frames(int count) { return ProbeSteps.Frames(count); }

    static string Top() { return ProbeSteps.TopScreen(); }

    static T Shown<T>() where T : Component { return ProbeSteps.Shown<T>(); }

    // Closes every message popup that is up; the count.
    static int CloseMessages()
    {
        int n = 0;
        foreach (TwoLabelPanel notice in FindObjectsOfType(typeof(TwoLabelPanel)))
            if (notice != null && notice.gameObject.activeInHierarchy)
            {
                ScreenStack.Instance().ClosePopup(notice.gameObject);
                ++n;
            }
        return n;
    }

    // The kit's launch scene, once the game's start sequence has its texts;
    // hands over its login panel's screen.
    IEnumerator LoadLaunch(Action<LoginScreen> found)
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        ScreenStack stack = ScreenStack.Instance();
        Application.LoadLevel(ProtocolNames.Title.NextLevel);
        yield return StartCoroutine(Until(() => Application.loadedLevelName == ProtocolNames.Title.NextLevel && !stack.IsBusy() &&
                                              FindObjectOfType<LoginScreen>() != null && ProbeSteps.TransitionEnded()));
        yield return StartCoroutine(Frames(5));
        found(FindObjectOfType<LoginScreen>());
    }

    // Back to the launch screen with its motion ended and no popup up.
    IEnumerator BackToLaunch()
    {
        ScreenStack stack = ScreenStack.Instance();
        CloseMessages();
        stack.BackToFirst();
        yield return StartCoroutine(Until(() => stack.screens.Count == 1 && ProbeSteps.TransitionEnded()));
        yield return StartCoroutine(Frames(5));
    }

    IEnumerator Accounts()
    {
        LoginScreen login = null;
        yield return StartCoroutine(LoadLaunch(l => login = l));
        ScreenStack stack = ScreenStack.Instance();

        // The login panel: nothing saved yet; an empty account is refused
        // before the password is looked at.
        login.rememberBox.SetChecked(true);
        login.LoadSavedLogin();
        Say("nothing saved: box " + login.rememberBox.IsChecked);
        login.Login();
        yield return StartCoroutine(Until(() => Shown<TwoLabelPanel>() != null));
        CloseMessages();
        login.accountInput.SetText("ann");
        login.passwordInput.SetText("pw-secret-1");
        login.rememberBox.SetChecked(true);
        login.Login();
        // An account with a role goes on towards home, not to role creation:
        // on this device, which has no tables yet, through the loading screen.
        yield return StartCoroutine(Until(() => Top() == "home" || Top() == "loading"));
        Say("logged in: top " + Top() + " saved " + SavedLogin.Exists() + " in the preferences " + PlayerPrefs.HasKey(ProtocolNames.Prefs.Account));
        yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded()));
        yield return StartCoroutine(BackToLaunch());

        // The registration screen with a picture code and a nine-character
        // invitation code naming its server, then without a picture code.
        for (int round = 0; round < 2; ++round)
        {
            stack.Open(ProtocolNames.Accounts.MenuThirdScreen);
            RegistrationScreen registration = null;
            yield return StartCoroutine(Until(() => (registration = Shown<RegistrationScreen>()) != null &&
                                                    (registration.serversPresent || registration.pictureRequired)));
            if (registration.pictureRequired)
                yield return StartCoroutine(Until(() => registration.picture.GetTexture() != null));
            GameObject holder = registration.picture.transform.parent.gameObject;
            registration.accountInput.SetText("newbie" + round);
            registration.passwordInput.SetText("pw-secret-2");
            registration.repeatInput.SetText("pw-secret-2");
            registration.pictureCodeInput.SetText("4711");
            registration.invitationInput.SetText(round == 0 ? "01Bfriend1" : "");
            Say("registration " + round + ": picture required " + registration.pictureRequired + " shown " +
                (registration.picture.GetTexture() != null) + " holder " + holder.activeSelf + " key " + registration.pictureKey +
                " | servers " + registration.servers.Count + " selected " + registration.selectedServerKey);
            registration.Register();
            yield return StartCoroutine(Until(() => Top() == "role_create_panel"));
            Say("registration " + round + " done: top " + Top() + " invitation " + LoginForms.Text(AccountStore.account, "invitation"));
            yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded()));
            yield return StartCoroutine(BackToLaunch());
        }

        // The kit's binding panel on the launch screen: a success, a status,
        // an unreadable answer and -5.
        GameObject content = stack.screens[0];
        string heard = "";
        for (int i = 0; i < 3; ++i)
        {
            AccountBindPanel panel = AccountBindPanel.Instance();
            panel.AttachTo(content);
            panel.passwordInput.SetText("pw-secret-3");
            panel.repeatInput.SetText("pw-secret-3");
            panel.thirdInput.SetText("third-" + i);
            int reported = -1;
            panel.resultCallback = choice => reported = choice;
            panel.Submit();
            yield return StartCoroutine(Until(() => reported >= 0));
            yield return StartCoroutine(Frames(2));
            heard += "answer " + i + " reported " + reported + " panel kept " + (panel != null) + " | ";
            if (panel != null)
                Destroy(panel.gameObject);
            CloseMessages();
            yield return StartCoroutine(Frames(2));
        }
        AccountBindPanel last = AccountBindPanel.Instance();
        int lastReport = -1;
        last.resultCallback = choice => lastReport = choice;
        int popups = stack.popupQueue.Count;
        last.OnResult(new PlatformResult(-5, null));
        yield return StartCoroutine(Frames(3));
        Say("binding: " + heard + "code -5 reported " + lastReport + " popups " + (stack.popupQueue.Count - popups) +
            " | refusals " + AccountBindPanel.Check("abc", "abc", "x") + " " + AccountBindPanel.Check("abcd", "abce", "x"));
        if (last != null)
            Destroy(last.gameObject);
        CloseMessages();

        // The kit's code entry panel: nine and eleven characters send
        // nothing; ten do.
        stack.Open(ProtocolNames.Codes2.PanelPath);
        CodeEntryPanel codes = null;
        yield return StartCoroutine(Until(() => (codes = Shown<CodeEntryPanel>()) != null && ProbeSteps.TransitionEnded()));
        codes.codeInput.SetText("123456789");
        codes.Submit();
        codes.codeInput.SetText("12345678901");
        codes.Submit();
        codes.codeInput.SetText("ABCDE12345");
        codes.Submit();
        yield return StartCoroutine(Until(() => codes.codeInput.GetText() == ""));
        Say("code panel: input cleared " + (codes.codeInput.GetText() == ""));
        yield return StartCoroutine(Frames(5));
        yield return StartCoroutine(BackToLaunch());

        // The server pick on the kit's server login screen and row: saved,
        // shown and told to the account service.
        stack.Open(ProtocolNames.Servers.LoginScreen);
        ServerLoginScreen serverLogin = null;
        yield return StartCoroutine(Until(() => (serverLogin = Shown<ServerLoginScreen>()) != null && ProbeSteps.TransitionEnded()));
        PassportLogin.state.selectionFields.Add(new System.Collections.Generic.KeyValuePair<string, string>("extra_a", "1"));
        // (Under the UI camera as the stack's screens stand, so that its
        // pixels are scaled to the camera's units.)
        GameObject rowObject = stack.Place(Resources.Load(ProtocolNames.Servers.RowPrefab), "ServerRowProbe", 0f);
        ServerEntry entry = rowObject.GetComponentInChildren<ServerEntry>();
        entry.server = JsonText.Parse("{\"srvname\": \"Loopback 2\", \"srvstatus\": \"9\", \"srvid\": \"s-2\"}");
        Color before = entry.statusLabel.GetColor();
        entry.Show();
        Color colour;
        Say("server row: unknown state keeps its colour " + (entry.statusLabel.GetColor() == before) + " | fifth grey " +
            (ServerEntry.ColourOf("4", out colour) && colour == new Color(0.5f, 0.5f, 0.5f, 1f)));
        entry.OnClick();
        yield return StartCoroutine(Frames(30));
        Say("server picked: label " + serverLogin.serverNameLabel.Text + " chosen " + GameConfig.Instance.chosenServer +
            " | " + ProbeSteps.BatchScales());
        Destroy(rowObject);
        yield return StartCoroutine(BackToLaunch());

        // Role names on the kit's role creation screen: refused ones never
        // reach the server.
        stack.Open(ProtocolNames.Launch.RoleScreen);
        RoleCreationScreen role = null;
        yield return StartCoroutine(Until(() => (role = Shown<RoleCreationScreen>()) != null && ProbeSteps.TransitionEnded()));
        foreach (string name in new[] { "BigDAMNer", "Ann\\Lee", "Aren" })
        {
            role.nameInput.SetText(name);
            role.OnSubmit();
            yield return null;
            CloseMessages();
        }
        yield return StartCoroutine(Until(() => PlayerPrefs.HasKey(ProtocolNames.Prefs.RoleCreated)));
        Say("role created " + PlayerPrefs.GetString(ProtocolNames.Prefs.RoleCreated, "none"));
        yield return StartCoroutine(Frames(10));
        Say("done");
        Application.Quit();
    }

    IEnumerator Restart()
    {
        LoginScreen login = null;
        yield return StartCoroutine(LoadLaunch(l => login = l));
        // The screen's start filled the entries from the saved login: they
        // are cleared, and read again without the scramble key (a deployment
        // without the setting), which cannot read the saved login but keeps
        // it for a run that has it.
        login.accountInput.SetText("");
        login.passwordInput.SetText("");
        login.rememberBox.SetChecked(false);
        login.scrambleKey = null;
        login.LoadSavedLogin();
        Say("no key: saved login kept " + SavedLogin.Exists() + " box " + login.rememberBox.IsChecked + " account '" +
            login.accountInput.GetText() + "'");
        login.scrambleKey = SavedLogin.Key();
        login.LoadSavedLogin();
        Say("after restart: account " + login.accountInput.GetText() + " password kept " + (login.passwordInput.GetText() == "pw-secret-1") +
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
        yield return StartCoroutine(LoadLaunch(l => { }));
        // The kit's registration prefab, put up without the stack's open
        // (which would ask a service that does not answer this run for its
        // options): the options a service gives ask for a picture.
        GameObject made = ProbeSteps.PlaceKitScreen(ProtocolNames.Accounts.MenuThirdScreen, "RegistrationProbe");
        RegistrationScreen registration = made != null ? made.GetComponentInChildren<RegistrationScreen>() : null;
        yield return null;
        if (registration == null)
        {
            Say("no kit registration screen");
            Application.Quit();
            yield break;
        }
        registration.TakeOptions(JsonText.Parse("{\"picture_mode\": \"required\"}"));
        yield return StartCoroutine(Until(() => registration.pictureFailures >= RegistrationScreen.PictureAttempts));
        yield return StartCoroutine(Frames(200));
        Say("picture failures " + registration.pictureFailures + " shown " + (registration.picture.GetTexture() != null) +
            " | " + ProbeSteps.BatchScales());
        Say("done");
        Application.Quit();
    }
}
