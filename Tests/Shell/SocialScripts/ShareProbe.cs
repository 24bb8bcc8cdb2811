using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using static ProbeSteps;
using S = ProtocolNames.Social;

// The share screens in the content kit's start scene, against the
// game-server peer: the share reward screen fills itself from the overview;
// scripted tap 0 presses its mail button, which opens the share popup for
// mail; tap 1 presses the popup's mail button, which shares through the
// share sheet stand-in and sees the completion. Then every share button's
// platform value through the popup's confirm, the plain kind text, and the
// connector's address opened through the browser stand-in.
public class ShareProbe : MonoBehaviour
{
    public string taps = "";
    public string points = "";

    ScriptedTaps tapList;
    readonly List<int> results = new List<int>();

    static void Log(string line) { Console.WriteLine("ShareProbe " + line); }

    void Start()
    {
        tapList = new ScriptedTaps(taps, points);
        StartCoroutine(Run());
    }

    // Holds the frames back while the probe is not yet ready for its next
    // tap and sleeps briefly while it awaits an answer; full speed otherwise.
    void Update() { tapList.Pace(); }

    IEnumerator AfterTap(int n, Func<bool> done)
    {
        // The tap comes as soon as the probe says it is ready for it: once
        // the tap's point takes it.
        yield return StartCoroutine(tapList.Settle(n));
        Log("ready for tap " + n + " " + tapList.Reach(n));
        Log("frame before tap " + n + " " + Time.frameCount + " of " + tapList.Frame(n));
        Log("tap " + n + " hits " + HitAt(tapList.X(n), tapList.Y(n)));
        yield return StartCoroutine(tapList.Past(n));
        yield return StartCoroutine(Until(done));
    }

    // A widget's rectangle on the screen (top-left origin) from its centre
    // and scale.
    static void LogRect(string what, Component widget)
    {
        Log("rect " + what + " " + ScreenRect(widget != null ? widget.transform : null));
    }

    // A text label's area on the screen (top-left origin): its centre and
    // a half width and height in pixels.
    static void LogTextRect(string what, Component label, int halfWidth, int halfHeight)
    {
        Camera camera = UiCamera();
        if (camera == null || label == null)
        {
            Log("rect " + what + " none");
            return;
        }
        Vector3 c = camera.WorldToScreenPoint(label.transform.position);
        Log("rect " + what + " " + N(c.x - halfWidth) + " " + N(Screen.height - c.y - halfHeight) + " " + N(c.x + halfWidth) + " " +
            N(Screen.height - c.y + halfHeight));
    }

    // What a tap at the widget's centre reaches.
    static void LogTapAt(string what, Component widget)
    {
        Camera camera = UiCamera();
        RaycastHit hit;
        if (camera == null || widget == null || !UICamera.CastPointerRay(camera.WorldToScreenPoint(widget.transform.position), out hit))
        {
            Log(what + " tap hits nothing");
            return;
        }
        Log(what + " tap hits " + hit.collider.gameObject.name);
    }

    static T Shown<T>() where T : Component { return ProbeSteps.Shown<T>(); }

    static SharePopup Popup() { return Shown<SharePopup>(); }

    static string Text(UITextWidget w) { return w != null ? w.Text : "(none)"; }

    static string On(GameObject o) { return o != null && o.activeSelf ? "1" : "0"; }

    static string Layout(SharePopup p)
    {
        return On(p.layoutA) + On(p.layoutB) + On(p.layoutC) + On(p.layoutD) + On(p.layoutE) + On(p.layoutF) + On(p.layoutG) +
               On(p.layoutH) + On(p.layoutI);
    }

    // The notices the popup opened: their first keys; each is closed.
    static string TakeNotices()
    {
        string keys = "";
        foreach (TwoLabelPanel notice in FindObjectsOfType(typeof(TwoLabelPanel)))
        {
            if (notice == null)
                continue;
            GameTextLabel first = notice.firstLabelObject != null ? notice.firstLabelObject.GetComponent<GameTextLabel>() : null;
            keys += (keys.Length > 0 ? "," : "") + (first != null ? first.GetTextKey() : "?");
            ScreenStack.Instance().ClosePopup(notice.gameObject);
        }
        return keys.Length > 0 ? keys : "none";
    }

    IEnumerator Run()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        PlatformResult login = null;
        JsonData account = JsonText.Parse("{\"" + ProtocolNames.Login.AccountRequired + "\": \"1001\", \"" + ProtocolNames.Login.AccountId +
                                          "\": \"1001\", \"" + ProtocolNames.Login.AccountFirst + "\": \"t\"}");
        PlatformClient.GameLogin(account, "", "", "", r => login = r);
        yield return StartCoroutine(Until(() => login != null));
        PlayerSession.Instance().RequestPlayer();
        yield return StartCoroutine(Until(() => PlayerSession.Profile != null));
        PlayerPrefs.SetString(S.LastShareKey, "{\"" + S.LastShareMember + "\": \"mail\"}");

        // The reward screen waits behind the overlay for its overview.
        ScreenStack stack = ScreenStack.Instance();
        stack.Open(S.RewardScreen);
        ShareRewardScreen screen = null;
        yield return StartCoroutine(Until(() => (screen = Shown<ShareRewardScreen>()) != null));
        Log("reward waiting " + stack.IsTransitionRunning() + " featured before '" + screen.featuredItemId + "'");
        yield return StartCoroutine(Until(() => screen.titleText.Text != "Share" && ProbeSteps.TransitionEnded()));
        yield return StartCoroutine(Frames(8));
        Log("reward [" + Text(screen.titleText) + "] [" + Text(screen.subtitleText) + "] [" + Text(screen.rewardName1) + " " +
            screen.rewardAmount1.GetProcessedText() + "] [" + Text(screen.rewardName2) + " " + screen.rewardAmount2.GetProcessedText() + "] [" +
            Text(screen.rewardName3) + " " + screen.rewardAmount3.GetProcessedText() + "] [" + screen.featuredItemId + " " +
            screen.rewardAmount4.GetProcessedText() + "]");
        Log("bonus [" + Text(screen.bonusName) + "] icon " + screen.bonusIconHolder.activeSelf + " count " + screen.bonusCountHolder.activeSelf +
            " [" + Text(screen.bonusCount) + "] stored " + screen.storedValue + " starts " + On(screen.startObject1) + On(screen.startObject2) +
            On(screen.startObject3) + On(screen.startObject4) + On(screen.startObject5) + On(screen.startObject6));
        Log("icons featured " + (screen.featuredIcon.GetTexture() != null) + " bonus " + (screen.bonusIcon.GetTexture() != null));
        LogRect("reward", screen.transform.Find("Panel"));
        LogRect("featured", screen.featuredIcon);
        LogRect("bonus", screen.bonusIcon);
        LogTextRect("amount", screen.rewardAmount4, 30, 14);
        LogTapAt("featured", screen.featuredIcon);
        Application.CaptureScreenshot("share_reward.png");
        yield return StartCoroutine(Frames(2));

        // Tap 0: the mail button opens the share popup for mail.
        yield return StartCoroutine(AfterTap(0, () => Popup() != null && Popup().nameLabel.Text.Length > 0));
        SharePopup popup = Popup();
        popup.SetResultCallback(c => results.Add(c));
        yield return StartCoroutine(Frames(8));
        Log("popup mode " + popup.mode + " mask " + popup.diffusion.activityMask + " receiver " + (popup.diffusion.receiver == popup.gameObject) +
            " key " + popup.messageLabel.GetTextKey() + " name [" + Text(popup.nameLabel) + "] layout " + Layout(popup) + " avatar " +
            (popup.avatar.GetTexture() != null));
        Log("popup text [" + popup.shareText + "] copy " + (popup.shareTextCopy == popup.shareText) + " facade [" + popup.diffusion.defaultText + "]");
        LogRect("popup", popup.transform.Find("Panel"));
        LogRect("avatar", popup.avatar);
        LogTextRect("message", popup.messageLabel, 200, 14);
        Application.CaptureScreenshot("share_popup.png");
        yield return StartCoroutine(Frames(2));

        // Tap 1: the popup's mail button shares; the sheet's completion
        // closes the popup and opens the sent notice.
        yield return StartCoroutine(AfterTap(1, () => Popup() == null));
        yield return StartCoroutine(Frames(4));
        Log("completion results " + string.Join(",", results.ConvertAll(r => r.ToString(CultureInfo.InvariantCulture)).ToArray()) +
            " popup closed " + (Popup() == null) + " notices " + TakeNotices());
        yield return StartCoroutine(Frames(4));

        // Every share button's platform value through the popup's confirm:
        // 5, 4 and 2 do not share, 8 opens the web page, 16 and 32 share (the
        // sheet dismissed for 16; 32 completes as a message).
        Action[] handlers = { screen.ShareTo1, screen.ShareTo2, screen.ShareTo3, screen.ShareTo4, screen.ShareTo5, screen.ShareTo6 };
        for (int k = 0; k < handlers.Length; ++k)
        {
            results.Clear();
            handlers[k]();
            yield return StartCoroutine(Until(() => Popup() != null));
            popup = Popup();
            popup.SetResultCallback(c => results.Add(c));
            int mode = popup.mode;
            bool shares = mode == 16 || mode == 32;
            popup.Confirm();
            // A second tap while the share sheet is up opens no second
            // sheet and reports nothing more.
            if (shares)
                popup.Confirm();
            if (shares)
                yield return StartCoroutine(Until(() => Popup() == null));
            else
                yield return StartCoroutine(Frames(3));
            bool open = Popup() != null;
            if (open)
                Popup().Cancel();
            yield return StartCoroutine(Frames(3));
            Log("handler " + (k + 1) + " mode " + mode + " results " +
                string.Join(",", results.ConvertAll(r => r.ToString(CultureInfo.InvariantCulture)).ToArray()) + " left open " + open +
                " notices " + TakeNotices());
            yield return StartCoroutine(Frames(3));
        }

        // The plain kind text keeps the stored mode (0 on a new popup):
        // confirm then only reports 4.
        stack.OpenOverlay(S.PopupPath, null);
        yield return StartCoroutine(Until(() => Popup() != null));
        popup = Popup();
        results.Clear();
        popup.SetResultCallback(c => results.Add(c));
        popup.ShowDefault(ProtocolNames.TextKeys.ShareReward, new string[0], S.PopupKindText);
        popup.Confirm();
        Log("plain mode " + popup.mode + " mask " + popup.diffusion.activityMask + " layout " + Layout(popup) + " results " +
            string.Join(",", results.ConvertAll(r => r.ToString(CultureInfo.InvariantCulture)).ToArray()));
        popup.OnShareResult(0);
        yield return StartCoroutine(Frames(3));
        Log("after code 0 popup " + (Popup() != null) + " notices " + TakeNotices());

        // The connector's one real operation: the browser stand-in records
        // its argument list.
        new Connector.ConnectorService().OpenUrl("https://127.0.0.1/share?from=probe");
        yield return StartCoroutine(Frames(30));
        // A second visit whose overview is refused: the featured item pressed
        // before any answer opens the item popup with no id; the overlay
        // goes and the prefab's texts stay.
        screen.Close();
        yield return StartCoroutine(Frames(6));
        stack.Open(S.RewardScreen);
        yield return StartCoroutine(Until(() => (screen = Shown<ShareRewardScreen>()) != null));
        screen.OpenFeaturedItem();
        yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded()));
        yield return StartCoroutine(Frames(6));
        Log("refused overview: overlay " + stack.IsTransitionRunning() + " [" + Text(screen.titleText) + "] [" + Text(screen.subtitleText) +
            "] [" + Text(screen.rewardName1) + "] featured '" + screen.featuredItemId + "' item popup " + (Shown<ItemInfoPopup>() != null));
        Log("done");
        Application.Quit();
    }
}
