using System;
using System.Collections;
using System.Collections.Generic;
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

    static string Top() { return ProbeSteps.TopScreen(); }

    static T Shown<T>() where T : Component { return ProbeSteps.Shown<T>(); }

    static string Texts(GameObject root) { return ProbeSteps.ActiveTexts(root); }

    // The texts of the active toolkit labels under an object, in order (a
    // screen whose labels are the toolkit's own).
    static string PlainTexts(GameObject root)
    {
        string texts = "";
        foreach (UITextWidget label in root.GetComponentsInChildren<UITextWidget>())
            if (label.gameObject.activeInHierarchy)
                texts += "[" + label.Text + "]";
        return texts;
    }

    // Half a second of the game's clock, which the screens' opening and
    // closing motions run on, stepped a twentieth of a second a frame: the
    // motions come to rest in a third of the frames the display's 60 a
    // second would draw.
    static IEnumerator Settle()
    {
        Time.captureFramerate = 20;
        float start = Time.time;
        for (int i = 0; i < 30 && Time.time - start < 0.5f; ++i)
            yield return null;
        Time.captureFramerate = 0;
    }

    // The log-in road's dialogs, each opened the way the game opens it,
    // its texts reported and its frame captured.
    IEnumerator Dialogs(ScreenStack stack)
    {
        stack.BackToFirst();
        yield return StartCoroutine(Settle());
        // A music or effect path that holds no sound is logged; the home
        // music and the click the kit holds play.
        SoundSettings.Instance().PlayMusicAt("music/none");
        SoundSettings.Instance().PlayMusicAt(ProtocolNames.Screens.HomeMusic);
        SoundSettings.PlayEffectAt("sounds/none");
        SoundSettings.PlayEffectAt(ProtocolNames.ContentResources.ClickSound);
        yield return StartCoroutine(Settle());
        // The launch screen's, through the kit's launch screen of the level
        // the title's start loads, added beside this one.
        Application.LoadLevelAdditive(ProtocolNames.Title.NextLevel);
        yield return StartCoroutine(Until(() => FindObjectOfType<LaunchScreen>() != null));
        yield return StartCoroutine(Settle());
        LaunchScreen launch = FindObjectOfType<LaunchScreen>();
        if (launch == null)
        {
            Say("no kit launch screen");
            Application.Quit();
            yield break;
        }
        Say("quit dialog: shown " + launch.ShowQuitDialog());
        yield return StartCoroutine(Until(() => Shown<LabelHolder>() != null));
        yield return StartCoroutine(Settle());
        LabelHolder quit = Shown<LabelHolder>();
        Say("quit dialog: " + (quit != null ? quit.label.GetTextKey() + " " + Texts(quit.gameObject) : "none"));
        yield return StartCoroutine(Shot("quit_dialog"));
        if (quit != null)
            quit.OnButton1();  // try again: the launch runs once more
        yield return StartCoroutine(Settle());
        Say("quit dialog: closed " + (Shown<LabelHolder>() == null));

        // The message popup the text table opens, with its title and button.
        TextTable.GetOrDefault(ProtocolNames.TextKeys.AccountNameEmpty);
        yield return StartCoroutine(Until(() => Shown<TwoLabelPanel>() != null));
        yield return StartCoroutine(Settle());
        TwoLabelPanel message = Shown<TwoLabelPanel>();
        Say("message popup: " + (message != null ? Texts(message.gameObject) : "none"));
        yield return StartCoroutine(Shot("message"));
        if (message != null)
            message.OnConfirm();
        yield return StartCoroutine(Settle());

        // The log-in road's message popups with fixed keys, each filled by
        // its own screen: the title and button are the text table's.
        ScreenCallback alert = null;
        ScreenCallback[] fills = { LaunchScreen.FillErrorPopup, PlatformEventReceiver.FillMessagePopup,
                                   RoleCreationScreen.FillInvalidNamePopup, null };
        foreach (ScreenCallback fill in fills)
        {
            if (fill != null)
                stack.OpenOverlay(TextTable.MessagePopupPath, fill);
            else
                AccountClient.ShowAlert(ref alert);
            yield return StartCoroutine(Until(() => Shown<TwoLabelPanel>() != null));
            yield return StartCoroutine(Settle());
            TwoLabelPanel fixedPopup = Shown<TwoLabelPanel>();
            Say("fixed popup: " + (fixedPopup != null ? Texts(fixedPopup.gameObject) : "none"));
            if (fixedPopup != null)
                fixedPopup.OnConfirm();
            yield return StartCoroutine(Settle());
        }

        // The finish-now overlay, with its cost.
        PlayerSession.Instance().OpenFinishNowDialog(0, 1200);
        yield return StartCoroutine(Until(() => Shown<LabelHolder>() != null));
        yield return StartCoroutine(Settle());
        LabelHolder finish = Shown<LabelHolder>();
        Say("finish now: " + (finish != null ? finish.label.GetTextKey() + " " + Texts(finish.gameObject) : "none"));
        yield return StartCoroutine(Shot("finish_now"));
        if (finish != null)
            finish.OnButton0();
        yield return StartCoroutine(Settle());

        // The launch screen's side screen is the account menu; the screens
        // of fixed texts: the account notice and the content update.
        launch.OpenSideScreen();
        yield return StartCoroutine(Until(() => Shown<AccountMenuScreen>() != null));
        yield return StartCoroutine(Settle());
        AccountMenuScreen side = Shown<AccountMenuScreen>();
        Say("side screen: " + (side != null ? side.name + " " + PlainTexts(side.gameObject) : "none"));
        yield return StartCoroutine(Shot("side_screen"));
        if (side != null)
            side.OnBack();
        yield return StartCoroutine(Until(() => Shown<AccountMenuScreen>() == null));
        Say("side screen: closed " + (Shown<AccountMenuScreen>() == null) + " top " + Top());

        stack.Open(ProtocolNames.Accounts.SecondScreen);
        yield return StartCoroutine(Until(() => Shown<NoticeScreen>() != null));
        yield return StartCoroutine(Settle());
        NoticeScreen account = Shown<NoticeScreen>();
        Say("account notice: " + (account != null ? Texts(account.gameObject) : "none"));
        yield return StartCoroutine(Shot("account_notice"));
        if (account != null)
            account.OnClose();
        yield return StartCoroutine(Until(() => Shown<NoticeScreen>() == null));

        // The home screen's server notice, with a notice of the server's shape.
        stack.OpenWithCallback(ProtocolNames.Screens.NoticePopup, popup => {
            ServerNoticePopup shown = popup != null ? popup.GetComponentInChildren<ServerNoticePopup>() : null;
            if (shown != null)
                shown.Show(JsonText.Parse("{\"headline\": \"Welcome back\", \"body\": \"The arena opens at noon.\"}"),
                           new DateTime(2026, 12, 18, 12, 0, 0, DateTimeKind.Utc));
        });
        yield return StartCoroutine(Until(() => Shown<ServerNoticePopup>() != null));
        yield return StartCoroutine(Settle());
        ServerNoticePopup notice = Shown<ServerNoticePopup>();
        Say("server notice: " + (notice != null ? Texts(notice.gameObject) : "none"));
        yield return StartCoroutine(Shot("server_notice"));
        if (notice != null)
            notice.OnConfirm();
        yield return StartCoroutine(Until(() => Shown<ServerNoticePopup>() == null));

        stack.OpenWithCallback(GameConfig.UpdateScreenPath, null);
        yield return StartCoroutine(Until(() => Shown<NoticeScreen>() != null));
        yield return StartCoroutine(Settle());
        NoticeScreen update = Shown<NoticeScreen>();
        Say("content update: " + (update != null ? "restart " + update.restart + " " + Texts(update.gameObject) : "none"));
        yield return StartCoroutine(Shot("content_update"));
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

        // The server list in the option list popup: a row per server, the
        // selected one marked; picking the second and confirming shows it on
        // the registration, which the host on its screen fills.
        registration.OpenServerList();
        yield return StartCoroutine(Until(() => Shown<OptionListPopup>() != null && Shown<OptionListPopup>().rowContainer.transform.childCount > 0));
        OptionListPopup servers = Shown<OptionListPopup>();
        if (servers != null)
        {
            List<OptionListItem> items = new List<OptionListItem>();
            foreach (Transform child in servers.rowContainer.transform)
                items.Add(child.GetComponent<OptionListItem>());
            string rowTexts = "";
            foreach (OptionListItem row in items)
                rowTexts += " [" + row.label.Text + (row.isMarked ? " marked" : "") + "]";
            Say("server list popup: selected " + servers.selectedKey + " rows" + rowTexts + " | " + Texts(servers.gameObject));
            yield return StartCoroutine(Shot("server_list_popup"));
            items[1].OnClick();
            Say("server list popup: picked " + servers.selectedKey + " marks " + items[0].isMarked + " " + items[1].isMarked);
            servers.Confirm();
            yield return StartCoroutine(Until(() => Shown<OptionListPopup>() == null));
            Say("server list popup: closed, registration shows " + registration.SelectedServerKey() + " " +
                registration.serverNameLabel.Text);
            // Opened again, the popup starts on the server confirmed last,
            // and a cancel leaves the registration's server as it was.
            registration.OpenServerList();
            yield return StartCoroutine(Until(() => Shown<OptionListPopup>() != null && Shown<OptionListPopup>().rowContainer.transform.childCount > 0));
            OptionListPopup again = Shown<OptionListPopup>();
            if (again != null)
            {
                string againMarked = "";
                foreach (Transform child in again.rowContainer.transform)
                    againMarked += child.GetComponent<OptionListItem>().isMarked ? " marked" : " -";
                again.Cancel();
                yield return StartCoroutine(Until(() => Shown<OptionListPopup>() == null));
                Say("server list popup: again selected " + again.selectedKey + againMarked + ", cancelled, registration shows " +
                    registration.SelectedServerKey() + " " + registration.serverNameLabel.Text);
            }
            registration.ShowServerName("srv-0046");
        }
        else
            Say("server list popup: none; top " + Top());
        // Typed text in the entries, in the entries' own typed colour.
        registration.accountInput.SetText("kitnew");
        registration.passwordInput.SetText("pw-kit-2");
        yield return StartCoroutine(Shot("registration_typed"));
        // The message popup over the registration, whose labels lie under it.
        TextTable.GetOrDefault(ProtocolNames.TextKeys.AccountNameEmpty);
        yield return StartCoroutine(Until(() => Shown<TwoLabelPanel>() != null));
        yield return StartCoroutine(Shot("registration_message"));
        if (Shown<TwoLabelPanel>() != null)
            Shown<TwoLabelPanel>().OnConfirm();
        yield return StartCoroutine(Settle());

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
        // The screen builds its rows as it opens.
        ServerListScreen list = Shown<ServerListScreen>();
        int rows = list != null ? list.rows.childCount : -1;
        Say("server list: rows " + rows);
        yield return StartCoroutine(Shot("server_list"));
        yield return StartCoroutine(Dialogs(stack));
        Say("done");
        Application.Quit();
    }
}
