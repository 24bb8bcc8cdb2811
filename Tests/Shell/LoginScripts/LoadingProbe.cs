using System;
using System.Collections;
using KorvaEngine;

// A level script in the content kit's title scene that runs the kit's
// loading screen three times against the
// game-server peer: a failing table, then the mandatory assets failing, then
// a forced reload of every table with a refused asset base while assets are
// optional, which goes on to the main scene. Each run prints the screen's
// states, the shown percentage and what followed.
public class LoadingProbe : MonoBehaviour
{
    static void Say(string text) { Console.WriteLine("LoadingProbe: " + text); }

    void Awake()
    {
        // The kit's title scene holds the UI root the screens go under. The
        // last run goes on to the kit's main scene, which may load before
        // the run has reported: the probe lives on through it.
        DontDestroyOnLoad(gameObject);
        Say("config " + (GameConfig.Instance != null) + " ui root " + (UiRoot() != null));
    }

    void Start() { StartCoroutine(Run()); }

    static Transform UiRoot()
    {
        GameObject root = GameObject.Find("UI Root");
        return root != null ? root.transform : null;
    }

    // The kit's prefab at a screen path, made under the UI root as the
    // screen stack makes it, without the stack's opening (the run opens it).
    static T KitScreen<T>(string path, string name) where T : Component
    {
        GameObject prefab = Resources.Load((ScreenStack.ScreenFolder + path).ToLowerInvariant()) as GameObject;
        if (prefab == null || prefab.GetComponent<T>() == null)
        {
            Say("the kit has no " + typeof(T).Name + " at " + path + (prefab == null ? " (no prefab)" : ""));
            return null;
        }
        GameObject made = (GameObject)Instantiate(prefab);
        made.name = name;
        made.transform.parent = UiRoot();
        made.transform.localPosition = Vector3.zero;
        made.transform.localScale = Vector3.one;
        return made.GetComponent<T>();
    }

    // Whether the tip line is the lead and one of the table's tips.
    static bool TipFromTable(string shown)
    {
        TextEntries texts = TextTable.Instance();
        string lead = texts.Get(ProtocolNames.TextKeys.LoadingTipLead);
        for (int i = 1; i <= LoadingScreen.TipCount; ++i)
            if (shown == lead + texts.Get("loading.tip." + i))
                return true;
        return false;
    }

    // The queued message popups: the failure dialogs (the kit's title scene
    // queues dialogs of its own, which are not counted).
    static int Popups()
    {
        int count = 0;
        foreach (GameObject queued in ScreenStack.Instance().popupQueue)
            if (queued != null && queued.name == ProtocolNames.ContentResources.MessagePopup)
                ++count;
        return count;
    }

    // The last run's success loads the kit's main scene, which destroys the
    // screen under the title scene's UI root: how soon depends on the
    // machine (a loaded one takes fewer frames). The screen's state is
    // read in the frame it finishes, each object read only while it still
    // exists, and the scene change counts whether it has begun or already
    // ended (the level loaded).
    IEnumerator RunScreen(string name)
    {
        LoadingScreen screen = KitScreen<LoadingScreen>(ProtocolNames.ContentResources.LoadingScreen, name);
        if (screen == null)
            yield break;
        int popups = Popups();
        levelLoaded = false;
        screen.OnScreenOpen(new ScreenOptions());
        Say(name + " tip " + screen.tipLabel.GetText() + " | from the table " + TipFromTable(screen.tipLabel.GetText()) + " | group shown " + screen.progressGroup.activeSelf);
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        float highest = 0f;
        bool labelMatches = true;
        int opened = 0;
        bool groupShown = screen.progressGroup.activeSelf;
        while (clock.Elapsed.TotalSeconds < 30)
        {
            yield return null;
            opened = Math.Max(opened, Popups() - popups);
            highest = Math.Max(highest, screen.progress);
            if (screen.progressGroup != null)
                groupShown = screen.progressGroup.activeSelf;
            if (screen.finished || screen.progressLabel == null)
                break;
            if (screen.progressLabel.Text != ((int)screen.progress) + "%" && screen.progressLabel.Text != "0%" &&
                screen.progressLabel.Text != "")
                labelMatches = false;
        }
        // A failed run finishes at its first failure, while the other
        // tables' answers may still be on their way (a loaded machine takes
        // longer): its counts are read once no request is in flight. The
        // screen stays after a failure, so the wait loses nothing.
        if (screen != null && screen.finished && !screen.IsAllReady())
        {
            System.Diagnostics.Stopwatch settle = System.Diagnostics.Stopwatch.StartNew();
            while (RequestRoutine.InFlight > 0 && settle.Elapsed.TotalSeconds < 10)
                yield return null;
        }
        string state = name + " finished " + screen.finished + " tables " + screen.tableState + " pending " + screen.pendingTables +
                       " assets " + screen.assetState + " ready " + screen.IsAllReady() + " group shown " +
                       groupShown + " | percent at most 99 " + (highest <= 99f) +
                       " label follows " + labelMatches;
        bool sceneChange = ScreenStack.Instance().IsBusy() || levelLoaded;
        for (int i = 0; i < 5; ++i)
        {
            opened = Math.Max(opened, Popups() - popups);
            yield return null;
        }
        Say(state + " | dialogs " + opened + " | scene change " + sceneChange);
    }

    bool levelLoaded;

    void OnLevelWasLoaded(int level) { levelLoaded = true; }

    IEnumerator Run()
    {
        yield return null;
        GameConfig config = GameConfig.Instance;
        Say("advance 0.05 s from 0: " + LoadingScreen.Advance(0f, 0.05f) + ", 1 s from 98.9: " + LoadingScreen.Advance(98.9f, 1f) +
            ", 200 frames of 0.05 s: " + Steps(200));

        // The item table fails its first download and the asset address is
        // refused by the server: the failure dialog, whatever the flag says.
        config.serverContentVersion = config.acceptedContentVersion = 3;
        yield return StartCoroutine(RunScreen("first"));

        // The dialog's confirm is the restart, made once for every screen.
        // The kit's message popup, the dialog the failure opens.
        TwoLabelPanel panel = KitScreen<TwoLabelPanel>(ProtocolNames.ContentResources.MessagePopup, "FailureDialog");
        if (panel == null)
        {
            Application.Quit();
            yield break;
        }
        GameObject dialog = panel.gameObject;
        new LoadingScreen().OnFailureDialogOpened(dialog);
        ChoiceCallback first = panel.choiceCallback;
        new LoadingScreen().OnFailureDialogOpened(dialog);
        Say("restart callback set " + (first != null) + " kept " + ReferenceEquals(first, panel.choiceCallback) + " | message " +
            panel.firstLabelObject.GetComponent<GameTextLabel>().GetTextKey() + " title " +
            panel.secondLabelObject.GetComponent<GameTextLabel>().GetTextKey());

        // Only the item table is loaded again; the asset base is allowed but
        // nothing answers there, and the assets are mandatory.
        config.assetsRequired = true;
        yield return StartCoroutine(RunScreen("second"));
        Say("asset base after second " + config.bundleAddress);

        // Versions differ: every table again; the asset base is plain http,
        // refused, and the assets are optional: the game goes on.
        config.assetsRequired = false;
        config.serverContentVersion = 5;
        yield return StartCoroutine(RunScreen("third"));
        Say("accepted version " + config.acceptedContentVersion + " stored " +
            PlayerPrefs.GetInt(ProtocolNames.Prefs.ContentVersion, -1) + " asset base " + config.bundleAddress);
        Say("done");
        Application.Quit();
    }

    static float Steps(int frames)
    {
        float shown = 0f;
        for (int i = 0; i < frames; ++i)
            shown = LoadingScreen.Advance(shown, 0.05f);
        return shown;
    }
}
