using System;
using System.Collections;
using System.Collections.Generic;
using KorvaEngine;
using static ProbeSteps;

// The screens of the social area one after another in the playable world,
// opened by the paths the home screen's buttons open: the player logs in
// (KORVA_WALK_PLAYER: "account password role"), creates its role and opens
// home; then each screen of KORVA_WALK_SCREENS ("path;path;...", a leading
// '+' for a popup) is opened, waited for, logged ("SocialWalk <n> <path> up
// <True|False> top <name> popups <count> label [<text>]": the highest label
// with a text) and shot (walk_<n>.png), then left by its own back or close
// button when it has one (a tap through the raycast at the button) or by
// the stack.
public class SocialWalkProbe : MonoBehaviour
{
    static void Log(string line) { Console.WriteLine("SocialWalk " + line); }

    // The messages of the buttons that leave a screen.
    static readonly string[] LeaveMessages = { "OnBack", "Back", "OnClose", "Close", "OnConfirm", "OnChoice0", "OnButton0", "OnCancel" };

    void Start()
    {
        string[] player = (Environment.GetEnvironmentVariable("KORVA_WALK_PLAYER") ?? "").Split(' ');
        string screens = Environment.GetEnvironmentVariable("KORVA_WALK_SCREENS") ?? "";
        if (player.Length != 3 || screens.Length == 0)
        {
            Log("needs KORVA_WALK_PLAYER=\"account password role\" and KORVA_WALK_SCREENS");
            Application.Quit();
            return;
        }
        StartCoroutine(Run(player[0], player[1], player[2], screens.Split(';')));
    }

    void Update() { Pace(); }

    IEnumerator Run(string account, string password, string role, string[] screens)
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        PlatformResult login = null;
        PlatformClient.LoginFlow(account, password, "", r => login = r);
        yield return StartCoroutine(Until(() => login != null));
        bool made = false;
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Role.NameField, role);
        HttpRequester.Instance().Send(ProtocolNames.Paths.RoleCreate, form, a => made = true);
        yield return StartCoroutine(Until(() => made));
        ScreenStack stack = ScreenStack.Instance();
        stack.Open(ProtocolNames.Screens.HomeScreen);
        HomeScreen home = null;
        yield return StartCoroutine(Until(() => (home = Top<HomeScreen>()) != null && home.LoadDone));
        yield return StartCoroutine(Frames(10));
        CloseAllPopups();
        Log("home " + (home != null && home.LoadDone) + " login " + (login != null ? login.code.ToString() : "none"));
        for (int i = 0; i < screens.Length; ++i)
            yield return StartCoroutine(Walk(i, screens[i]));
        Log("done");
        Application.Quit();
    }

    static void CloseAllPopups()
    {
        ScreenStack stack = ScreenStack.Instance();
        for (int i = 0; i < 10 && stack.popupQueue.Count > 0; ++i)
        {
            GameObject front = stack.popupQueue.Peek();
            PopupPanel panel = front != null ? front.GetComponentInChildren<PopupPanel>() : null;
            if (panel != null)
                panel.OnBackKey(false);
            else
                stack.ClosePopup(front);
        }
    }

    IEnumerator Walk(int n, string entry)
    {
        ScreenStack stack = ScreenStack.Instance();
        // A notice the home screen put up on its reveal is closed first.
        CloseAllPopups();
        for (int i = 0; i < 5 && stack.screens.Count > 1 && stack.Top() != null && stack.Top().GetComponentInChildren<HomeScreen>() == null; ++i)
        {
            Log(n + " closes " + stack.Top().name);
            stack.Back(stack.Top());
            yield return StartCoroutine(Until(() => !stack.IsTransitionRunning(), 10));
        }
        bool popup = entry.StartsWith("+");
        string path = popup ? entry.Substring(1) : entry;
        GameObject home = stack.Top();
        GameObject opened = null;
        bool answered = false;
        if (popup)
            stack.OpenOverlay(path, o => { opened = o; answered = true; });
        else
            stack.OpenWithCallback(path, o => { opened = o; answered = true; });
        yield return StartCoroutine(Until(() => answered));
        // The screen's own answers and its opening motion.
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (clock.Elapsed.TotalSeconds < 4 || stack.IsTransitionRunning())
        {
            if (clock.Elapsed.TotalSeconds > 30)
                break;
            Waiting();
            yield return null;
        }
        yield return StartCoroutine(Frames(5));
        bool up = opened != null && opened.activeInHierarchy && (popup ? stack.popupQueue.Contains(opened) : stack.Top() == opened);
        UITextWidget label = FirstLabel(opened);
        GameObject top = stack.Top();
        Log(n + " " + entry + " up " + up + " top " + (top != null ? top.name : "none") + " popups " + stack.popupQueue.Count + " label [" +
            (label != null ? label.Text.Replace("\n", "|") : "") + "]");
        Application.CaptureScreenshot("walk_" + n + ".png");
        yield return StartCoroutine(Frames(3));
        // Left as a player leaves it: its own button, else the stack.
        string left = "none";
        if (opened != null)
        {
            try
            {
                Transform button = LeaveButton(opened);
                if (button != null)
                    left = TapThrough(button);
            }
            catch (Exception e)
            {
                left = "threw " + e.GetType().Name + " " + e.StackTrace.Replace("\n", " | ");
            }
        }
        yield return StartCoroutine(Frames(5));
        CloseAllPopups();
        if (!popup && opened != null && stack.Top() == opened)
            stack.Back(opened);
        yield return StartCoroutine(Until(() => stack.Top() == home && !stack.IsTransitionRunning(), 20));
        Log(n + " left " + left + " back home " + (stack.Top() == home));
    }

    // The first label of the screen with a text, the highest on the screen.
    static UITextWidget FirstLabel(GameObject screen)
    {
        if (screen == null)
            return null;
        UITextWidget best = null;
        foreach (UITextWidget label in screen.GetComponentsInChildren<UITextWidget>())
            if (label.gameObject.activeInHierarchy && !string.IsNullOrEmpty(label.Text) && label.Text.Trim().Length > 1 &&
                (best == null || label.transform.position.y > best.transform.position.y))
                best = label;
        return best;
    }

    static Transform LeaveButton(GameObject screen)
    {
        foreach (string message in LeaveMessages)
            foreach (UITriggerMessage trigger in screen.GetComponentsInChildren<UITriggerMessage>())
                if (trigger.messageName == message && trigger.gameObject.activeInHierarchy && trigger.GetComponent<Collider>() != null)
                    return trigger.transform;
        return null;
    }
}
