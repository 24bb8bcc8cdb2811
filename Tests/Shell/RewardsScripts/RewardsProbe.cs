using System;
using System.Collections;
using System.Globalization;
using GameJson;
using KorvaEngine;
using R = ProtocolNames.Rewards;

// Logs in at the game-server peer, opens the home screen, then the content
// kit's reward list and achievement screens through the screen stack, and
// logs ("RewardsProbe <what>") what they show. The test's scripted input
// taps the reward list's claim-all button and the first achievement's claim
// button; the probe waits for each tap's frame, logs what changed, and opens
// each screen again to show what the peer kept. Screenshots: listed.png
// (the rewards), claimed.png (the list after the reload) and
// achievements.png (the claimed achievement after the reload).
public class RewardsProbe : MonoBehaviour
{
    public string taps = "";
    public string points = "";

    int[] tapFrames;

    static void Log(string line) { Console.WriteLine("RewardsProbe " + line); }

    static string N(float v) { return ((int)Math.Round(v)).ToString(CultureInfo.InvariantCulture); }

    void Start()
    {
        string[] parts = taps.Split(new[] { ',' }, StringSplitOptions.RemoveEmptyEntries);
        tapFrames = new int[parts.Length];
        for (int i = 0; i < parts.Length; ++i)
            tapFrames[i] = int.Parse(parts[i], CultureInfo.InvariantCulture);
        StartCoroutine(Road());
    }

    // Each frame takes at least 4 ms of wall time, so that the scripted
    // taps' frames come after the peer's answers.
    void Update() { System.Threading.Thread.Sleep(4); }

    static IEnumerator Until(Func<bool> condition)
    {
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!condition() && clock.Elapsed.TotalSeconds < 30)
            yield return null;
    }

    IEnumerator AfterTap(int n, Func<bool> done)
    {
        Log("ready for tap " + n + " " + (Time.frameCount < tapFrames[n]));
        Log("frame before tap " + n + " " + Time.frameCount);
        string[] xy = points.Split(';')[n].Split(' ');
        RaycastHit hit;
        bool hits = UICamera.CastPointerRay(new Vector3(float.Parse(xy[0], CultureInfo.InvariantCulture),
                                                        Screen.height - float.Parse(xy[1], CultureInfo.InvariantCulture), 0f), out hit);
        Log("tap " + n + " hits " + (hits ? hit.collider.gameObject.name : "nothing"));
        yield return StartCoroutine(Until(() => Time.frameCount > tapFrames[n] + 2));
        yield return StartCoroutine(Until(done));
    }

    static T Find<T>() where T : Component
    {
        GameObject top = ScreenStack.Instance().Top();
        return top != null ? top.GetComponent<T>() : null;
    }

    static Camera UiCamera()
    {
        ScreenStack stack = ScreenStack.Instance();
        return stack.uiCamera != null ? stack.uiCamera.GetComponent<Camera>() : null;
    }

    static void LogRect(string what, Component widget)
    {
        Camera camera = UiCamera();
        if (camera == null || widget == null)
        {
            Log("rect " + what + " none");
            return;
        }
        Transform t = widget.transform;
        Vector3 a = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(-0.5f, 0.5f, 0f)));
        Vector3 b = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(0.5f, -0.5f, 0f)));
        Log("rect " + what + " " + N(a.x) + " " + N(Screen.height - a.y) + " " + N(b.x) + " " + N(Screen.height - b.y));
    }

    static void LogPoint(string what, Transform t)
    {
        Camera camera = UiCamera();
        Vector3 p = camera != null && t != null ? camera.WorldToScreenPoint(t.position) : Vector3.zero;
        Log("point " + what + " " + N(p.x) + " " + N(Screen.height - p.y));
    }

    static string Text(Component o)
    {
        UITextWidget w = o != null ? o.GetComponent<UITextWidget>() : null;
        return w != null ? w.Text : "(none)";
    }

    static string Image(UIImageWidget w) { return w != null ? w.GetImageName() : "(none)"; }

    // The message popup in front, once it is up: its first label's text.
    static TwoLabelPanel Notice()
    {
        ScreenStack stack = ScreenStack.Instance();
        return stack.popupQueue.Count > 0 && stack.popupQueue.Peek() != null ? stack.popupQueue.Peek().GetComponentInChildren<TwoLabelPanel>() : null;
    }

    static string NoticeText(TwoLabelPanel notice)
    {
        GameTextLabel first = notice != null && notice.firstLabelObject != null ? notice.firstLabelObject.GetComponent<GameTextLabel>() : null;
        return first != null ? first.GetTextKey() : "(none)";
    }

    static string Balances()
    {
        HomeProfile p = HomeProfile.Current();
        return p == null ? "(no profile)" : "coins " + p.GetCoins() + " gems " + p.GetGems() + " third " + p.Read(R.ThirdCurrency) +
                                              " counter " + p.Read(R.RewardCount);
    }

    IEnumerator LogIn()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        Log("screen " + Screen.width + "x" + Screen.height);
        PlatformResult login = null;
        JsonData account = JsonText.Parse("{\"" + ProtocolNames.Login.AccountRequired + "\": \"1001\", \"" + ProtocolNames.Login.AccountId + "\": \"1001\", \"" +
                                          ProtocolNames.Login.AccountFirst + "\": \"t\"}");
        PlatformClient.GameLogin(account, "", "", "", r => login = r);
        yield return StartCoroutine(Until(() => login != null));
        AccountStore.account = account;
        ScreenStack stack = ScreenStack.Instance();
        stack.Open(ProtocolNames.Screens.HomeScreen);
        HomeScreen home = null;
        yield return StartCoroutine(Until(() => (home = Find<HomeScreen>()) != null && home.LoadDone));
        GameObject bottom = stack.First();
        if (home != null && bottom != null && bottom != home.gameObject)
            stack.RemoveScreen(bottom);
        System.Diagnostics.Stopwatch noticeClock = System.Diagnostics.Stopwatch.StartNew();
        ServerNoticePopup notice = null;
        while (noticeClock.Elapsed.TotalSeconds < 2 &&
               (notice = stack.Top() != null ? stack.Top().GetComponentInChildren<ServerNoticePopup>() : null) == null)
            yield return null;
        if (notice != null)
        {
            notice.OnConfirm();
            yield return StartCoroutine(Until(() => stack.Top() == home.gameObject));
        }
        Log("home " + (home != null && home.LoadDone) + " " + Balances());
    }

    IEnumerator OpenRewardList()
    {
        ScreenStack.Instance().Open(R.ListScreenPath);
        RewardListScreen list = null;
        yield return StartCoroutine(Until(() => (list = Find<RewardListScreen>()) != null && list.rows != null &&
                                                 !ScreenStack.Instance().IsTransitionRunning()));
        yield return null;
    }

    IEnumerator OpenAchievements()
    {
        ScreenStack.Instance().Open(R.AchievementScreenPath);
        AchievementScreen screen = null;
        yield return StartCoroutine(Until(() => (screen = Find<AchievementScreen>()) != null && screen.entries != null &&
                                                 Text(screen.pageLabel).Length > 0 && !ScreenStack.Instance().IsTransitionRunning()));
        yield return null;
    }

    static string Entry(AchievementEntry e)
    {
        return e.achievementId + " [" + Text(e.titleLabel) + "] [" + Text(e.progressLabel) + "] " + Image(e.buttonBackImage) + " " +
               Image(e.buttonTextImage) + " frame " + Image(e.frameImage);
    }

    IEnumerator Road()
    {
        yield return StartCoroutine(LogIn());
        ScreenStack stack = ScreenStack.Instance();

        // The reward list: four rewards, the resources summed.
        yield return StartCoroutine(OpenRewardList());
        RewardListScreen list = Find<RewardListScreen>();
        Log("list rows " + list.rows.Length + " count [" + Text(list.countLabel) + "] sums " + list.sumResource1 + " " + list.sumResource2 + " " +
            list.sumResource3);
        for (int i = 0; i < list.rows.Length; ++i)
        {
            RewardItemView v = list.rows[i].GetComponent<RewardItemView>();
            Log("reward " + i + " [" + Text(v.amountLabel) + "] [" + Text(v.descriptionLabel) + "] picture " +
                (v.pictureWidget.gameObject.activeSelf ? Image(v.pictureWidget) : "hidden") + " icon " + v.icon.gameObject.activeSelf);
        }
        LogRect("reward0", list.rows[0].GetComponent<RewardItemView>().pictureWidget);
        LogPoint("claimall", list.transform.Find("ClaimAll"));
        Application.CaptureScreenshot("listed.png");
        yield return null;

        // Tap 0: claim all; the notice confirms, its button goes back.
        string before = Balances();
        yield return StartCoroutine(AfterTap(0, () => Notice() != null));
        Log("claimed " + before + " -> " + Balances() + " notice " + NoticeText(Notice()));
        Notice().OnConfirm();
        yield return StartCoroutine(Until(() => Find<RewardListScreen>() == null));
        Log("after the notice top list " + (Find<RewardListScreen>() != null));

        // The reload: the peer kept the claim.
        yield return StartCoroutine(OpenRewardList());
        list = Find<RewardListScreen>();
        Log("reloaded rows " + list.rows.Length + " count [" + Text(list.countLabel) + "]");
        yield return null;
        Application.CaptureScreenshot("claimed.png");
        yield return null;
        yield return null;
        list.OnBack();
        yield return StartCoroutine(Until(() => Find<RewardListScreen>() == null));

        // The achievements: three entries, the first and third claimable.
        yield return StartCoroutine(OpenAchievements());
        AchievementScreen screen = Find<AchievementScreen>();
        Log("achievements " + screen.entries.Length + " count [" + Text(screen.countLabel) + "] page [" + Text(screen.pageLabel) + "] summary [" +
            screen.summaryLabel.GetProcessedText() + "]");
        foreach (AchievementEntry e in screen.entries)
            Log("entry " + Entry(e));
        AchievementEntry first = screen.entries[0];
        LogRect("claim0", first.buttonBackImage);
        LogPoint("claim0", first.buttonBackImage.transform);

        // Tap 1: the first achievement's claim; the reward dialog shows the gems.
        before = Balances();
        yield return StartCoroutine(AfterTap(1, () => first.buttonState == RewardRules.Claimed && stack.popupQueue.Count > 0));
        yield return null;
        RewardDialog dialog = stack.popupQueue.Peek().GetComponentInChildren<RewardDialog>();
        Log("achieved " + before + " -> " + Balances() + " entry " + Entry(first) + " dialog [" + (dialog != null ? dialog.label.GetText() : "none") + "]");
        dialog.OnConfirm();
        first.Claim();
        Log("second claim sent " + first.claiming);

        // The chain: the third turns into its successor with the progress kept.
        AchievementEntry third = screen.entries[2];
        third.Claim();
        yield return StartCoroutine(Until(() => third.achievementId == "4" && !third.claiming));
        yield return null;
        Log("chained " + Entry(third) + " " + Balances());
        while (stack.popupQueue.Count > 0)
        {
            RewardDialog d = stack.popupQueue.Peek().GetComponentInChildren<RewardDialog>();
            if (d == null)
                break;
            d.OnConfirm();
        }

        // The reload: the claim and the chain were kept by the peer.
        screen.Close();
        yield return StartCoroutine(Until(() => Find<AchievementScreen>() == null));
        yield return StartCoroutine(OpenAchievements());
        screen = Find<AchievementScreen>();
        foreach (AchievementEntry e in screen.entries)
            Log("reloaded entry " + Entry(e));
        LogRect("claimed0", screen.entries[0].buttonBackImage);
        LogRect("below1", screen.entries[1].buttonBackImage);
        yield return null;
        Application.CaptureScreenshot("achievements.png");
        yield return null;
        yield return null;

        // Tab C twice: mode 2 with its mark, then mode 1 without one.
        screen.ToggleTabC();
        yield return StartCoroutine(Until(() => !stack.IsTransitionRunning() && Text(screen.pageLabel).Length > 0));
        Log("tab c mode " + screen.mode + " entries " + screen.entries.Length + " mark " + screen.tabMarkC.activeSelf);
        screen.ToggleTabC();
        yield return StartCoroutine(Until(() => !stack.IsTransitionRunning()));
        Log("tab c again mode " + screen.mode + " entries " + screen.entries.Length + " marks " + screen.tabMarkA.activeSelf +
            screen.tabMarkB.activeSelf + screen.tabMarkC.activeSelf);
        int requests = screen.pageRequests;
        screen.NextPage();
        yield return StartCoroutine(Until(() => Notice() != null));
        Log("last page requests " + (screen.pageRequests - requests) + " notice " + NoticeText(Notice()));
        Log("done");
        Application.Quit();
    }
}
