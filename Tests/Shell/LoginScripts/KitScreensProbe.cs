using System;
using System.Collections;
using GameJson;
using KorvaEngine;

// A level script in the content kit's start scene: opens the kit's
// registration screen against the peers, registers a name the service asks
// to confirm (declined once, then confirmed through the kit's confirmation
// popup), then opens the kit's server login and server list screens. Each
// screen is captured to Documents/kit_<name>.png once it is drawn.
public class KitScreensProbe : MonoBehaviour
{
    static void Say(string text) { Console.WriteLine("KitScreensProbe: " + text); }

    void Start() { StartCoroutine(Run()); }

    static IEnumerator Until(Func<bool> condition)
    {
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!condition() && clock.Elapsed.TotalSeconds < 120)
            yield return null;
    }

    static IEnumerator Shot(string name)
    {
        for (int i = 0; i < 4; ++i)
            yield return null;
        Application.CaptureScreenshot("kit_" + name + ".png");
        yield return null;
        yield return null;
    }

    static string Top()
    {
        var screens = ScreenStack.Instance().screens;
        return screens.Count > 0 && screens[screens.Count - 1] != null ? screens[screens.Count - 1].name : "none";
    }

    static T Shown<T>() where T : Component
    {
        foreach (T found in FindObjectsOfType<T>())
            if (found.gameObject.activeInHierarchy)
                return found;
        return null;
    }

    IEnumerator Run()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        for (int i = 0; i < 90; ++i)
            yield return null;
        yield return StartCoroutine(Shot("title"));
        ScreenStack stack = ScreenStack.Instance();

        // Registration: the service's options name two servers and no picture.
        stack.Open(ProtocolNames.Accounts.MenuThirdScreen);
        yield return StartCoroutine(Until(() => Shown<RegistrationScreen>() != null && Shown<RegistrationScreen>().serversPresent));
        RegistrationScreen registration = Shown<RegistrationScreen>();
        if (registration == null)
        {
            Say("no registration screen; top " + Top());
            Application.Quit();
            yield break;
        }
        Say("registration: servers " + registration.servers.Count + " selected " + registration.selectedServerKey + " name " +
            registration.serverNameLabel.Text + " picture shown " + registration.picture.transform.parent.gameObject.activeSelf);
        yield return StartCoroutine(Shot("registration"));

        registration.accountInput.text = "kitnew";
        registration.passwordInput.text = "pw-kit-2";
        registration.repeatInput.text = "pw-kit-2";
        for (int round = 0; round < 2; ++round)
        {
            registration.Register();
            yield return StartCoroutine(Until(() => Shown<ConfirmPopup>() != null));
            ConfirmPopup confirm = Shown<ConfirmPopup>();
            if (confirm == null)
            {
                Say("round " + round + ": no confirmation popup");
                break;
            }
            Say("round " + round + ": confirm key " + confirm.label.GetTextKey());
            if (round == 0)
            {
                yield return StartCoroutine(Shot("confirm"));
                confirm.OnCancel();
                for (int i = 0; i < 30; ++i)
                    yield return null;
                Say("declined: account " + (AccountStore.account != null) + " popup " + (Shown<ConfirmPopup>() != null));
            }
            else
            {
                confirm.OnConfirm();
                yield return StartCoroutine(Until(() => AccountStore.First() == "kitnew"));
                Say("confirmed: account " + AccountStore.First());
            }
        }
        yield return StartCoroutine(Until(() => !stack.busy));
        for (int i = 0; i < 60; ++i)
            yield return null;
        stack.BackToFirst();
        for (int i = 0; i < 30; ++i)
            yield return null;

        // The server screens: the saved pick on the login screen, and a row
        // per listed server (the second one in the grey of its state).
        PlayerPrefs.SetString(ProtocolNames.Servers.SavedServerKey, "{\"srvid\": \"2\", \"srvname\": \"Loopback 2\", \"srvstatus\": \"1\"}");
        stack.Open(ProtocolNames.Servers.LoginScreen);
        yield return StartCoroutine(Until(() => Shown<ServerLoginScreen>() != null));
        ServerLoginScreen login = Shown<ServerLoginScreen>();
        if (login != null)
            login.ShowSelected();
        Say("server login: " + (login != null ? login.serverNameLabel.Text : "none"));
        yield return StartCoroutine(Shot("server_login"));

        PassportLogin.state.serverList.Clear();
        PassportLogin.state.serverList.Add(JsonText.Parse("{\"srvid\": \"1\", \"srvname\": \"Loopback 1\", \"srvstatus\": \"1\"}"));
        PassportLogin.state.serverList.Add(JsonText.Parse("{\"srvid\": \"2\", \"srvname\": \"Loopback 2\", \"srvstatus\": \"4\"}"));
        stack.Open(ProtocolNames.Servers.ListScreen);
        yield return StartCoroutine(Until(() => Shown<ServerListScreen>() != null));
        ServerListScreen list = Shown<ServerListScreen>();
        if (list != null)
            list.Build();
        int rows = list != null ? list.rows.childCount : -1;
        Say("server list: rows " + rows);
        yield return StartCoroutine(Shot("server_list"));
        Say("done");
        Application.Quit();
    }
}
