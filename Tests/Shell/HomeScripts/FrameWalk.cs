using System;
using System.Collections;
using System.Collections.Generic;
using KorvaEngine;

// Walks the frame of the game by scripted taps on the kit's own prefabs:
// from home into the hub (and its log-out question), the feature menu, the
// extras menu (its entries and a locked one), the territory menu, the help list (a topic's
// detail), the activity navigation (the picture pages) and a locked home
// feature, back to home after each. Before each tap it logs what the tap
// point hits; after it, the screen on top, its title and what it shows of
// the peer's world, the screen rectangles of the title and of that element
// for the test's pixel probe, and a screenshot named after the step.
public class FrameWalkProbe : MonoBehaviour
{
    public string taps = "";
    public string points = "";
    public string steps = "";

    ScriptedTaps tapList;

    static void Log(string line) { Console.WriteLine("FrameWalk " + line); }

    void Start()
    {
        tapList = new ScriptedTaps(taps, points);
        StartCoroutine(Run());
    }

    void Update()
    {
        if (tapList != null)
            tapList.Pace();
    }

    static string TextOf(Transform root, string path)
    {
        Transform t = root != null ? root.Find(path) : null;
        UITextWidget w = t != null ? t.GetComponent<UITextWidget>() : null;
        GameTextLabel g = t != null ? t.GetComponent<GameTextLabel>() : null;
        return w != null ? w.Text : g != null ? g.GetText() : "(none)";
    }

    static string TopName()
    {
        GameObject top = ScreenStack.Instance().Top();
        return top != null ? top.name : "none";
    }

    // The popup in front, when one is up.
    static GameObject Front()
    {
        foreach (ConfirmPopup c in FindObjectsOfType(typeof(ConfirmPopup)))
            if (c.gameObject.activeInHierarchy)
                return c.gameObject;
        foreach (TwoLabelPanel p in FindObjectsOfType(typeof(TwoLabelPanel)))
            if (p.gameObject.activeInHierarchy)
                return p.gameObject;
        return null;
    }

    static void Rect(string name, Transform t, int width, int height)
    {
        Log("rect " + name + " " + (t != null ? ProbeSteps.ScreenRectAround(t, width, height) : "none"));
    }

    IEnumerator Run()
    {
        yield return StartCoroutine(ProbeSteps.Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        Log("screen " + Screen.width + "x" + Screen.height);
        PlatformResult login = null;
        yield return StartCoroutine(ProbeSteps.LogInTestAccount(r => login = r));
        Log("logged in " + (login != null));
        ScreenStack stack = ScreenStack.Instance();
        stack.Open(ProtocolNames.Screens.HomeScreen);
        HomeScreen home = null;
        yield return StartCoroutine(ProbeSteps.Until(() => (home = ProbeSteps.Top<HomeScreen>()) != null && home.LoadDone &&
                                                         !stack.IsTransitionRunning()));
        MainMenuScreen menu = home != null ? home.GetComponentInChildren<MainMenuScreen>() : null;
        yield return StartCoroutine(ProbeSteps.Until(() => menu != null && menu.nameText.Text == "Ann"));
        yield return StartCoroutine(ProbeSteps.Frames(3));
        Log("home joined " + (home != null && home.LoadDone) + " menu name [" + (menu != null ? menu.nameText.Text : "-") +
            "] level [" + (menu != null ? menu.levelText.Text : "-") + "] gems [" + (menu != null ? menu.gemsText.Text : "-") + "]");
        if (menu != null)
        {
            Log("home features " + menu.featureImage1.GetImageName() + " " + menu.featureImage2.GetImageName() + " " +
                menu.featureImage3.GetImageName() + " clock [" + menu.timerText.Text + "]");
            Rect("home_name", menu.nameText.transform, 90, 36);
        }
        Application.CaptureScreenshot("home.png");
        yield return null;

        string[] names = steps.Split(',');
        for (int n = 0; n < tapList.Count; ++n)
        {
            string step = n < names.Length ? names[n] : "step" + n;
            string before = TopName();
            GameObject frontBefore = Front();
            Log("ready for tap " + n + " " + tapList.Reach(n));
            Log("tap " + n + " " + step + " hits " + ProbeSteps.HitAt(tapList.X(n), tapList.Y(n)));
            yield return StartCoroutine(tapList.Past(n));
            // The tap's screen or popup opens (or goes) and its transition
            // ends, some frames before the next tap.
            int limit = n + 1 < tapList.Count ? tapList.Frame(n + 1) - 12 : Time.frameCount + 90;
            while (Time.frameCount < limit && (stack.IsTransitionRunning() || (TopName() == before && Front() == frontBefore)))
                yield return null;
            yield return StartCoroutine(ProbeSteps.Frames(4));
            GameObject top = stack.Top();
            Transform t = top != null ? top.transform : null;
            GameObject front = Front();
            Log("after " + step + " top " + TopName() + " title [" + TextOf(t, "Title") + "] front " +
                (front != null ? front.name : "none"));
            if (t != null && t.Find("Title") != null)
                Rect(step + "_title", t.Find("Title"), 200, 40);
            Report(step, top, front);
            Application.CaptureScreenshot(step + ".png");
            yield return null;
        }
        Log("done");
        Application.Quit();
    }

    // What the screen shows from the peer's answers.
    static void Report(string step, GameObject top, GameObject front)
    {
        if (front != null)
        {
            // Its labels from the top down; the rectangle of the first one
            // below the popup's title.
            List<GameTextLabel> labels = new List<GameTextLabel>();
            foreach (GameTextLabel l in front.GetComponentsInChildren<GameTextLabel>())
                if (l.GetText() != "")
                    labels.Add(l);
            labels.Sort((a, b) => b.transform.localPosition.y.CompareTo(a.transform.localPosition.y));
            List<string> texts = new List<string>();
            foreach (GameTextLabel l in labels)
                texts.Add(l.GetText());
            Log("shows " + step + " popup [" + string.Join("|", texts.ToArray()) + "]");
            if (labels.Count > 0)
                Rect(step + "_content", labels[labels.Count > 1 ? 1 : 0].transform, 160, 30);
            // The popup's confirm button and the caption on it (the panel's
            // second label).
            TwoLabelPanel two = front.GetComponent<TwoLabelPanel>();
            if (two != null && two.secondLabelObject != null)
                Rect(step + "_caption", two.secondLabelObject.transform, 60, 26);
            if (two != null && two.secondLabelObject != null)
                Log("shows " + step + " caption [" + two.secondLabelObject.GetComponent<GameTextLabel>().GetText() + "] on " +
                    two.secondLabelObject.transform.parent.name);
            return;
        }
        MenuHubScreen hub = top != null ? top.GetComponent<MenuHubScreen>() : null;
        if (hub != null)
        {
            Log("shows " + step + " hub badge " + (hub.badge != null) + " unread " + hub.unreadMarker.activeSelf);
            Rect(step + "_content", hub.unreadMarker.transform, 16, 16);
        }
        HelpPagesScreen help = top != null ? top.GetComponent<HelpPagesScreen>() : null;
        if (help != null)
        {
            List<string> rows = new List<string>();
            foreach (HelpRow row in help.itemGrid.GetComponentsInChildren<HelpRow>())
                rows.Add(row.titleLabel.Text);
            bool detail = help.detailPage.activeSelf;
            Log("shows " + step + " help rows [" + string.Join("|", rows.ToArray()) + "] detail " + detail + " title [" +
                help.titleLabel.Text + "] body [" + help.bodyLabel.Text.Replace("\n", "|") + "]");
            if (detail)
                Rect(step + "_content", help.titleLabel.transform, 120, 36);
        }
        FeatureMenuPanel panel = top != null ? top.GetComponent<FeatureMenuPanel>() : null;
        if (panel != null)
        {
            Transform contents = top.transform.Find(ProtocolNames.Screens.MenuChild);
            Log("shows " + step + " contents " + (contents != null && contents.gameObject.activeSelf) + " first [" +
                TextOf(top.transform, ProtocolNames.Screens.MenuChild + "/First/Label") + "]");
        }
        ExtrasMenu extras = top != null ? top.GetComponent<ExtrasMenu>() : null;
        if (extras != null)
            Log("shows " + step + " entries " + extras.entryA.gameObject.activeSelf + " " + extras.entryB.gameObject.activeSelf + " " +
                extras.entryC.gameObject.activeSelf);
        PicturePagesScreen pages = top != null ? top.GetComponent<PicturePagesScreen>() : null;
        if (pages != null)
        {
            int shown = 0;
            foreach (UIWidget w in pages.pictures)
                if (w != null && w.GetTexture() != null)
                    ++shown;
            Log("shows " + step + " pictures " + shown + " of " + pages.pictures.Length);
            Rect(step + "_content", pages.pictures[1].transform, 200, 160);
        }
        HomeScreen home = top != null ? top.GetComponent<HomeScreen>() : null;
        if (home != null)
            Log("shows " + step + " home name [" + home.GetComponentInChildren<MainMenuScreen>().nameText.Text + "]");
    }
}
