using System;
using System.Collections;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;

// Logs in at the game-server peer, opens the content kit's home screen
// through the screen stack and logs ("HomeProbe <what>") how it waits for
// its eight answers, then the chat lines its panel shows from the peer's
// socket lines. It moves the card link of the world line to a fixed screen
// point, which the test's scripted input taps, and logs the screen the tap
// opened. Screenshots: chat.png with the lines, card.png after the tap.
public class HomeProbe : MonoBehaviour
{
    public int tapFrame = 2500;
    public float tapX = 320f, tapY = 700f;

    static void Log(string line) { Console.WriteLine("HomeProbe " + line); }

    static string F(float v) { return ((int)Math.Round(v)).ToString(System.Globalization.CultureInfo.InvariantCulture); }

    void Start() { StartCoroutine(Run()); }

    // Each frame takes at least 4 ms of wall time, so that the scripted
    // tap's frame comes well after the peer's answers.
    void Update() { System.Threading.Thread.Sleep(4); }

    // Waits in wall time (at most 30 s) until the condition holds.
    static IEnumerator Until(Func<bool> condition)
    {
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!condition() && clock.Elapsed.TotalSeconds < 30)
            yield return null;
    }

    IEnumerator Run()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        Log("screen " + Screen.width + "x" + Screen.height);
        SharedInstance<DataTable>.Instance().Fill(JsonText.Parse("[{\"key\": \"101\", \"name\": \"Flame Knight\", \"grade\": 5, \"type\": \"1\"}]"));

        PlatformResult login = null;
        JsonData account = JsonText.Parse("{\"" + ProtocolNames.PlatformCalls.AccountId + "\": \"1001\", \"" +
                                          ProtocolNames.PlatformCalls.AccountToken + "\": \"t\"}");
        PlatformClient.GameLogin(account, "", "", "", r => login = r);
        yield return StartCoroutine(Until(() => login != null));
        AccountStore.account = account;
        Log("logged in " + (login != null));

        ScreenStack stack = ScreenStack.Instance();
        stack.Open(ProtocolNames.Screens.HomeScreen);
        HomeScreen home = null;
        yield return StartCoroutine(Until(() => (home = FindHome()) != null));
        if (home == null)
        {
            Log("no home screen");
            Application.Quit();
            yield break;
        }
        // While answers are missing the screen stays behind the waiting
        // overlay; each change of the count is logged once.
        int lastPending = -1;
        bool hiddenWhileWaiting = true;
        System.Diagnostics.Stopwatch wall = System.Diagnostics.Stopwatch.StartNew();
        while (!home.LoadDone && wall.Elapsed.TotalSeconds < 30)
        {
            if (home.Pending != lastPending)
            {
                lastPending = home.Pending;
                Log("waiting pending " + lastPending + " overlay " + stack.IsTransitionRunning() + " z " + F(home.transform.localPosition.z));
            }
            hiddenWhileWaiting &= stack.IsTransitionRunning();
            yield return null;
        }
        Log("joined " + home.LoadDone + " pending " + home.Pending + " hidden while waiting " + hiddenWhileWaiting + " overlay now " +
            stack.IsTransitionRunning() + " z " + F(home.transform.localPosition.z));
        ChatCenter center = ChatCenter.Instance();
        yield return StartCoroutine(Until(() => center.loggedIn));
        Log("chat logged in " + center.loggedIn);

        // The refused answer's error dialog is dismissed, as a player would.
        int dismissed = 0;
        while (stack.popupQueue.Count > 0 && dismissed < 10)
        {
            GameObject front = stack.popupQueue.Peek();
            PopupPanel panel = front != null ? front.GetComponentInChildren<PopupPanel>() : null;
            Log("dismiss " + (front != null ? front.name : "none"));
            if (panel != null)
                panel.OnBackKey(false);
            else
                stack.ClosePopup(front);
            ++dismissed;
            yield return null;
        }
        ChatScreen chat = home.chat;
        chat.ShowPanel();
        yield return StartCoroutine(Until(() => chat.lines != null && chat.lines.Count >= 3));
        // A frame for the labels to draw.
        yield return null;
        yield return null;
        Camera camera = stack.uiCamera != null ? stack.uiCamera.GetComponent<Camera>() : null;
        RichTextLink cardLink = null;
        foreach (ChatLine line in chat.lines)
        {
            UIRichTextLabel label = line.GetComponent<UIRichTextLabel>();
            Log("line " + line.message.tab + " [" + label.Text.Replace("\n", "|") + "]");
            foreach (RichTextLink link in line.GetComponentsInChildren<RichTextLink>())
            {
                Log("link " + link.linkText);
                if (link.linkText.StartsWith(ProtocolNames.Screens.LinkCard))
                    cardLink = link;
            }
        }
        if (cardLink == null || camera == null)
        {
            Log("no card link");
            Application.Quit();
            yield break;
        }
        // The lines move so that the card link's centre is at the tap point.
        Vector3 at = camera.WorldToScreenPoint(cardLink.transform.position);
        Vector3 target = camera.ScreenToWorldPoint(new Vector3(tapX, Screen.height - tapY, at.z));
        Vector3 shift = target - cardLink.transform.position;
        chat.lineContainer.position += new Vector3(shift.x, shift.y, 0f);
        yield return null;
        foreach (ChatLine line in chat.lines)
        {
            UIRichTextLabel label = line.GetComponent<UIRichTextLabel>();
            Vector3 topLeft = camera.WorldToScreenPoint(line.transform.position);
            Vector3 bottomRight = camera.WorldToScreenPoint(line.transform.TransformPoint(new Vector3(label.maxWidth, -line.GetHeight(), 0f)));
            Log("rect " + line.message.tab + " " + F(topLeft.x) + " " + F(Screen.height - topLeft.y) + " " + F(bottomRight.x) + " " +
                F(Screen.height - bottomRight.y));
        }
        RaycastHit hit;
        bool hits = UICamera.CastPointerRay(new Vector3(tapX, Screen.height - tapY, 0f), out hit);
        Log("tap point hits " + (hits ? hit.collider.gameObject.name + " " + (hit.collider.GetComponent<RichTextLink>() != null ? hit.collider.GetComponent<RichTextLink>().linkText : "-") : "nothing"));
        Vector3 moved = camera.WorldToScreenPoint(cardLink.transform.position);
        Log("card link at " + F(moved.x) + " " + F(Screen.height - moved.y));
        Log("badge shown " + (home.badge != null && home.badge.activeSelf) + " intro shown " + (home.hiddenAtOpen != null && home.hiddenAtOpen.activeSelf) +
            " at " + F(Time.time) + " s invoking " + home.IsInvoking(ProtocolNames.Screens.CheckBadge) + " state " +
            new HomeProfile(PlayerSession.Instance().GetPlayer()).GetBadgeState());
        Application.CaptureScreenshot("chat.png");
        yield return null;
        Log("ready before the tap " + (Time.frameCount < tapFrame) + " frame " + Time.frameCount);
        while (Time.frameCount < tapFrame + 40 && (stack.Top() == null || stack.Top().name != ProtocolNames.Screens.LinkCard))
            yield return null;
        yield return null;
        yield return null;
        Log("top screen " + (stack.Top() != null ? stack.Top().name : "none"));
        Application.CaptureScreenshot("card.png");
        yield return null;
        Log("done");
        Application.Quit();
    }

    static HomeScreen FindHome()
    {
        GameObject top = ScreenStack.Instance().Top();
        return top != null ? top.GetComponent<HomeScreen>() : null;
    }
}
