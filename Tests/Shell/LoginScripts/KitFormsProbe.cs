using System;
using System.Collections;
using System.Globalization;
using GameJson;
using KorvaEngine;

// A level script in the content kit's start scene: opens the kit's code
// entry screen and panel (a nine-character code gets the length notice, a
// ten-character one goes to the game server), the account binding panel on
// the panel's screen, the account menu with its two forms, the role
// creation screen with its name lists, and the server list with three rows.
// Each is captured to Documents/kit_<name>.png, and the rectangles of its
// panel and one button are printed.
public class KitFormsProbe : MonoBehaviour
{
    static void Say(string text) { Console.WriteLine("KitFormsProbe: " + text); }

    static string N(float v) { return ((int)Math.Round(v)).ToString(CultureInfo.InvariantCulture); }

    void Start() { StartCoroutine(Run()); }

    static IEnumerator Until(Func<bool> condition)
    {
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!condition() && clock.Elapsed.TotalSeconds < 120)
            yield return null;
    }

    static IEnumerator Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            yield return null;
    }

    static T Shown<T>() where T : Component { return ProbeSteps.Shown<T>(); }

    // The rectangle (top-left origin) of the node's unit square, for a node
    // whose scale is its size.
    static void Rect(string what, Transform t)
    {
        ScreenStack stack = ScreenStack.Instance();
        Camera camera = stack.uiCamera != null ? stack.uiCamera.GetComponent<Camera>() : null;
        if (camera == null || t == null)
        {
            Say("rect " + what + " none");
            return;
        }
        Vector3 a = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(-0.5f, 0.5f, 0f)));
        Vector3 b = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(0.5f, -0.5f, 0f)));
        Say("rect " + what + " " + N(a.x) + " " + N(Screen.height - a.y) + " " + N(b.x) + " " + N(Screen.height - b.y));
    }

    IEnumerator Shot(string name, Component screen, string button)
    {
        yield return StartCoroutine(Frames(6));
        Rect(name + " panel", screen.transform.Find("Panel"));
        Rect(name + " button", screen.transform.Find(button + "/Frame"));
        Application.CaptureScreenshot("kit_" + name + ".png");
        yield return StartCoroutine(Frames(2));
    }

    static string NoticeKey()
    {
        foreach (TwoLabelPanel notice in FindObjectsOfType(typeof(TwoLabelPanel)))
        {
            if (notice == null)
                continue;
            GameTextLabel first = notice.firstLabelObject != null ? notice.firstLabelObject.GetComponent<GameTextLabel>() : null;
            string key = first != null ? first.GetTextKey() : "?";
            ScreenStack.Instance().ClosePopup(notice.gameObject);
            return key;
        }
        return "none";
    }

    IEnumerator Run()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        yield return StartCoroutine(Frames(60));
        ScreenStack stack = ScreenStack.Instance();

        // The code entry screen: its two texts from the table.
        stack.Open(ProtocolNames.Codes2.ScreenPath);
        yield return StartCoroutine(Until(() => Shown<CodeEntryScreen>() != null));
        CodeEntryScreen codeScreen = Shown<CodeEntryScreen>();
        yield return StartCoroutine(Frames(2));
        Say("code screen: [" + codeScreen.titleLabel.Text + "] [" + codeScreen.hintLabel.Text + "] input " + (codeScreen.codeInput != null));
        yield return StartCoroutine(Shot("code_screen", codeScreen, "Submit"));
        codeScreen.OnBack();
        yield return StartCoroutine(Frames(10));

        // The code entry panel: nine characters get the length notice, ten
        // go to the game server, whose answer brings the thanks.
        stack.Open(ProtocolNames.Codes2.PanelPath);
        yield return StartCoroutine(Until(() => Shown<CodeEntryPanel>() != null));
        CodeEntryPanel panel = Shown<CodeEntryPanel>();
        yield return StartCoroutine(Shot("code_panel", panel, "Submit"));
        panel.codeInput.SetText("ABCDE1234");
        panel.Submit();
        yield return StartCoroutine(Until(() => Shown<TwoLabelPanel>() != null));
        Say("code panel: nine characters: notice " + NoticeKey());
        yield return StartCoroutine(Frames(4));
        panel.codeInput.SetText("ABCDE12345");
        panel.Submit();
        // A second tap before the answer sends the code no second time.
        panel.Submit();
        yield return StartCoroutine(Until(() => Shown<TwoLabelPanel>() != null));
        Say("code panel: ten characters: notice " + NoticeKey() + " input cleared " + (panel.codeInput.GetText() == "" && panel.codeInput.label != null && panel.codeInput.label.Text == panel.codeInput.GetDefaultText()));
        yield return StartCoroutine(Frames(4));

        // The binding panel, loaded from the kit once and attached to the
        // code panel's screen.
        AccountBindPanel bind = AccountBindPanel.Instance();
        Say("bind panel: loaded " + (bind != null) + " name " + (bind != null ? bind.gameObject.name : "") + " inputs " +
            (bind != null && bind.passwordInput != null && bind.repeatInput != null && bind.thirdInput != null) + " same " +
            (AccountBindPanel.Instance() == bind));
        if (bind != null)
        {
            bind.AttachTo(panel.gameObject);
            yield return StartCoroutine(Shot("bind_panel", bind, "Bind"));
            int closed = -1;
            bind.resultCallback = c => closed = c;
            bind.Close();
            yield return null;
            Say("bind panel: closed with " + closed + " gone " + (bind == null));
        }
        panel.Close();
        yield return StartCoroutine(Frames(10));

        // The account menu and its two forms.
        stack.Open(ProtocolNames.Accounts.MenuScreen);
        yield return StartCoroutine(Until(() => Shown<AccountMenuScreen>() != null));
        AccountMenuScreen menu = Shown<AccountMenuScreen>();
        yield return StartCoroutine(Shot("account_menu", menu, "First"));
        menu.OpenFirst();
        yield return StartCoroutine(Until(() => Shown<AccountBindForm>() != null));
        AccountBindForm bindForm = Shown<AccountBindForm>();
        yield return StartCoroutine(Frames(2));
        Say("bind form: inputs " + (bindForm.accountInput != null && bindForm.passwordInput != null && bindForm.thirdInput != null) +
            " hints [" + bindForm.firstHint.Text + "] [" + bindForm.secondHint.Text + "]");
        yield return StartCoroutine(Shot("bind_form", bindForm, "Bind"));
        bindForm.OnBack();
        yield return StartCoroutine(Frames(10));
        menu.OpenSecond();
        yield return StartCoroutine(Until(() => Shown<PasswordChangeForm>() != null));
        PasswordChangeForm change = Shown<PasswordChangeForm>();
        yield return StartCoroutine(Frames(2));
        Say("password form: inputs " + (change.accountInput != null && change.currentPasswordInput != null && change.newPasswordInput != null &&
                                          change.repeatInput != null) +
            " hints [" + change.firstHint.Text + "] [" + change.secondHint.Text + "]");
        yield return StartCoroutine(Shot("password_form", change, "Change"));
        change.OnBack();
        yield return StartCoroutine(Frames(10));
        menu.OnBack();
        yield return StartCoroutine(Frames(10));

        // The role creation screen's three name lists: a random name is a
        // surname followed by a given name of the chosen gender, drawn in the
        // name entry (the entry's text and its label agree).
        stack.Open(ProtocolNames.Launch.RoleScreen);
        yield return StartCoroutine(Until(() => Shown<RoleCreationScreen>() != null));
        RoleCreationScreen role = Shown<RoleCreationScreen>();
        yield return StartCoroutine(Until(() => role.givenNames1 != null));
        Say("role lists: " + Count(role.surnameList) + " " + Count(role.givenNames0) + " " + Count(role.givenNames1));
        role.OnGender0();
        role.RandomName();
        Say("role name gender 0: " + Composed(Drawn(role.nameInput), role.surnameList, role.givenNames0));
        role.OnGender1();
        role.RandomName();
        Say("role name gender 1: " + Composed(Drawn(role.nameInput), role.surnameList, role.givenNames1));
        stack.BackToFirst();
        yield return StartCoroutine(Frames(10));

        // The server list: three rows, each at its own place, with its
        // state's text.
        PassportLogin.state.serverList.Clear();
        PassportLogin.state.serverList.Add(JsonText.Parse("{\"srvid\": \"1\", \"srvname\": \"Loopback 1\", \"srvstatus\": \"1\"}"));
        PassportLogin.state.serverList.Add(JsonText.Parse("{\"srvid\": \"2\", \"srvname\": \"Loopback 2\", \"srvstatus\": \"4\"}"));
        PassportLogin.state.serverList.Add(JsonText.Parse("{\"srvid\": \"3\", \"srvname\": \"Loopback 3\", \"srvstatus\": \"5\"}"));
        stack.Open(ProtocolNames.Servers.ListScreen);
        yield return StartCoroutine(Until(() => Shown<ServerListScreen>() != null));
        // The screen builds its rows as it opens.
        ServerListScreen list = Shown<ServerListScreen>();
        yield return StartCoroutine(Frames(4));
        for (int i = 0; i < list.rows.childCount; ++i)
        {
            Transform row = list.rows.GetChild(i);
            ServerEntry entry = row.GetComponent<ServerEntry>();
            Say("server row " + i + " at " + N(row.localPosition.x) + " " + N(row.localPosition.y) + " " + N(row.localPosition.z) + " [" +
                entry.nameLabel.Text + "] [" + entry.statusLabel.Text + "]");
            Rect("server row " + i, row.Find("Frame"));
        }
        Application.CaptureScreenshot("kit_server_rows.png");
        yield return StartCoroutine(Frames(3));
        Say("done");
        Application.Quit();
    }

    static int Count(JsonData list)
    {
        JsonData names = list != null ? list.Find(ProtocolNames.Role.NamesMember) : null;
        return names != null ? names.Count() : -1;
    }

    // An entry's text when its label draws it, else both.
    static string Drawn(UITextEntry entry)
    {
        string shown = entry.label != null ? entry.label.Text : "(no label)";
        return shown == entry.GetText() ? shown : "text [" + entry.GetText() + "] drawn [" + shown + "]";
    }

    // Whether the name is a listed surname followed by a listed given name.
    static string Composed(string name, JsonData surnames, JsonData given)
    {
        JsonData a = surnames.Find(ProtocolNames.Role.NamesMember), b = given.Find(ProtocolNames.Role.NamesMember);
        for (int i = 0; i < a.Count(); ++i)
            for (int j = 0; j < b.Count(); ++j)
                if (name == a.ItemAt(i).ToText() + b.ItemAt(j).ToText())
                    return "listed";
        return "not listed [" + name + "]";
    }
}
