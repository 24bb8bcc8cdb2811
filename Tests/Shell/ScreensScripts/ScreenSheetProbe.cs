using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using KorvaEngine;
using static ProbeSteps;

// Shows every screen of the content kit in turn, for a maintainer's sheet
// of the screens (Tools/Road/screen_sheet.py). KORVA_SCREEN_SHEET names a
// file of the screens, one "<name> <path>" a line (the path below the
// kit's screen folder); with KORVA_SHEET_PLAYER ("account password role")
// the probe first logs that player of the world in, downloads the tables
// the loading screen downloads and opens home, so that a screen that reads
// the player's data finds it.
// Each screen is opened through the screen stack as a player's tap opens it
// (a prefab whose root is a popup panel as a popup over home, any other as
// a screen), left until it settles (ProbeSteps.Settle), described and then
// announced by "ScreenSheet shot <n>." for the input file's screenshot of
// the frame; then everything it opened goes and the next one comes:
//   ScreenSheet screen <n> <name> placed|failed <why> top <front> popups <k>
//       texts <t> widgets <w> exceptions <e> it shown|hidden|gone|-
//       unsettled no|transition|blocker|request|geometry [<text>]...
// (of the front: the notice, the front popup or the screen shown; "it": the
// placed screen shown, held hidden by the stack until its own answer, or
// gone). A screen held hidden is shown alone for its shot all the same.
// and at the end "ScreenSheet done <n> screens". A screen that loads
// another scene, or leaves, is described as the player finds it then.
public class ScreenSheetProbe : MonoBehaviour
{
    static void Log(string line) { Console.WriteLine("ScreenSheet " + line); }

    // The depth the game's own popups open at over the screens.
    const int PopupDepth = -1200;
    // The most frames a screen is given to settle, and the frames the shot
    // of it is held for (the input's screenshot comes a frame after the
    // line it waits for).
    const int SettleMost = 300;
    const int HoldFrames = 4;
    // The texts of a screen's description, at most.
    const int TextsLogged = 12;

    static bool s_Running;
    static readonly List<string> s_Exceptions = new List<string>();

    void Start()
    {
        string list = Environment.GetEnvironmentVariable("KORVA_SCREEN_SHEET") ?? "";
        if (s_Running)
        {
            // A screen that loaded the start scene again brought a second
            // probe: the sheet goes on in the first.
            Destroy(gameObject);
            return;
        }
        List<string[]> screens = new List<string[]>();
        try
        {
            foreach (string line in File.ReadAllLines(list))
            {
                string[] parts = line.Trim().Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries);
                if (parts.Length == 2)
                    screens.Add(parts);
            }
        }
        catch (Exception e)
        {
            Log("needs KORVA_SCREEN_SHEET, a file of \"<name> <path>\" lines: " + e.Message);
            Application.Quit();
            return;
        }
        s_Running = true;
        DontDestroyOnLoad(gameObject);
        Application.RegisterLogCallback(OnLog);
        string[] player = (Environment.GetEnvironmentVariable("KORVA_SHEET_PLAYER") ?? "").Split(' ');
        StartCoroutine(Run(screens, player.Length == 3 ? player : null));
    }

    void Update() { Pace(); }

    static void OnLog(string condition, string stackTrace, LogType type)
    {
        if (type == LogType.Exception)
            s_Exceptions.Add(condition);
    }

    IEnumerator Run(List<string[]> screens, string[] player)
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        if (player != null)
            yield return StartCoroutine(LogIn(player[0], player[1], player[2]));
        for (int n = 0; n < screens.Count; ++n)
            yield return StartCoroutine(Show(n, screens[n][0], screens[n][1]));
        Log("done " + screens.Count + " screens");
        Application.Quit();
    }

    // The player's log-in, its role, the tables and home, as the walks of
    // the world's players have them.
    IEnumerator LogIn(string account, string password, string role)
    {
        PlatformResult login = null;
        yield return StartCoroutine(LogInWithRole(account, password, role, r => login = r));
        yield return StartCoroutine(DownloadTables());
        ScreenStack.Instance().Open(ProtocolNames.Screens.HomeScreen);
        HomeScreen home = null;
        yield return StartCoroutine(Until(() => (home = Top<HomeScreen>()) != null && home.LoadDone));
        // Home's server notice, when the world has one, goes with the
        // popups: the screens are shown over home alone.
        yield return StartCoroutine(AwaitHomeNotice(home, notice => { }));
        yield return StartCoroutine(Settle(SettleMost));
        yield return StartCoroutine(Clear(ScreenStack.Instance().screens.IndexOf(home != null ? home.gameObject : null) + 1));
        Log("home " + (home != null && home.LoadDone) + " login " + (login != null ? login.code.ToString() : "none") + " stack " + Stack());
    }

    IEnumerator Show(int n, string name, string path)
    {
        ScreenStack stack = ScreenStack.Instance();
        int below = stack.screens.Count;
        int exceptions = s_Exceptions.Count;
        string failed = null;
        GameObject prefab = Resources.Load((ScreenStack.ScreenFolder + path).ToLowerInvariant()) as GameObject;
        GameObject shown = null;
        if (prefab == null)
            failed = "no prefab at " + path;
        else
        {
            bool answered = false;
            ScreenCallback placed = o => {
                shown = o;
                answered = true;
            };
            if (prefab.GetComponent<PopupPanel>() != null)
                stack.OpenAtDepth(path, PopupDepth, placed);
            else
                stack.OpenWithCallback(path, placed);
            yield return StartCoroutine(Until(() => answered, 30));
            if (!answered)
                failed = "the stack never placed it";
            else if (shown == null)
                failed = "the stack placed nothing";
            else
            {
                // A screen the stack holds already (the start scene's
                // first, home) is shown alone as it is.
                if (stack.screens.IndexOf(shown) >= 0 && stack.screens.IndexOf(shown) < below)
                    foreach (GameObject screen in stack.screens)
                        if (screen == shown)
                            stack.ShowScreen(screen);
                        else
                            stack.HideScreen(screen);
                yield return StartCoroutine(Settle(SettleMost));
            }
        }
        int texts = 0, widgets = 0;
        string said = "";
        GameObject front = Front(shown);
        if (front != null)
        {
            foreach (UIWidget widget in front.GetComponentsInChildren<UIWidget>())
                if (widget.gameObject.activeInHierarchy)
                    ++widgets;
            foreach (UITextWidget label in front.GetComponentsInChildren<UITextWidget>())
                if (label.gameObject.activeInHierarchy && !string.IsNullOrEmpty(label.Text) && label.Text.Trim().Length > 0)
                {
                    if (texts < TextsLogged)
                        said += "[" + label.Text.Replace("\n", "|") + "]";
                    ++texts;
                }
        }
        // A screen the stack keeps hidden (its opening waits for the
        // screen's own answer), or one gone (it left): what holds it.
        string held = failed != null ? "-" : shown == null || !shown.activeInHierarchy ? "gone" :
                      shown.transform.localPosition.z == ScreenStack.HiddenZ ? "hidden" : "shown";
        string why = Unsettled();
        if (held == "hidden")
        {
            // Shown for the sheet all the same, alone, as its opener's data
            // would show it: what it lays out without that.
            foreach (GameObject screen in stack.screens)
                if (screen == shown)
                    stack.ShowScreen(screen);
                else
                    stack.HideScreen(screen);
            yield return StartCoroutine(Frames(HoldFrames));
        }
        Log("screen " + n + " " + name + " " + (failed == null ? "placed" : "failed " + failed) + " top " + (front != null ? front.name : "none") +
            " popups " + stack.popupQueue.Count + " texts " + texts + " widgets " + widgets + " exceptions " + (s_Exceptions.Count - exceptions) +
            " it " + held + " unsettled " + (why.Length > 0 ? why : "no") + " " + said);
        for (int i = exceptions; i < s_Exceptions.Count; ++i)
            Log("exception " + n + " " + name + ": " + s_Exceptions[i]);
        Log("shot " + n + ".");
        yield return StartCoroutine(Frames(HoldFrames));
        yield return StartCoroutine(Clear(below));
    }

    // What the player sees in front: the notice, the front popup, else the
    // screen shown (the top one, or one the stack held already and shows
    // alone).
    static GameObject Front(GameObject shown)
    {
        ScreenStack stack = ScreenStack.Instance();
        if (stack.noticeObject != null)
            return stack.noticeObject;
        if (stack.popupQueue.Count > 0 && stack.popupQueue.Peek() != null)
            return stack.popupQueue.Peek();
        return shown != null && shown.transform.localPosition.z == 0f && stack.screens.Contains(shown) ? shown : stack.Top();
    }

    // Back to the stack's first `keep` screens alone, the lowest of them
    // shown: every notice, popup and toast closed, every screen above them
    // taken away.
    IEnumerator Clear(int keep)
    {
        ScreenStack stack = ScreenStack.Instance();
        yield return StartCoroutine(Until(() => !stack.IsBusy(), 30));
        if (stack.noticeObject != null)
            stack.CloseNotice(stack.noticeObject);
        if (stack.exitPopup != null)
            stack.ClosePopup(stack.exitPopup);
        for (int i = 0; i < 20 && stack.popupQueue.Count > 0; ++i)
        {
            GameObject popup = stack.popupQueue.Peek();
            if (popup != null)
                stack.ClosePopup(popup);
            else
                stack.popupQueue.Dequeue();
        }
        foreach (GameObject toast in stack.toastQueue)
            if (toast != null)
                Destroy(toast);
        stack.toastQueue.Clear();
        while (stack.screens.Count > Math.Max(1, keep))
            stack.RemoveScreen(stack.Top());
        foreach (GameObject screen in stack.screens)
            if (screen != stack.Top())
                stack.HideScreen(screen);
        stack.ShowScreen(stack.Top());
        yield return StartCoroutine(Settle(60));
    }
}
