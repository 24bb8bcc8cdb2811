using System;
using System.Collections;
using KorvaEngine;

// A level script that runs the loading screen three times against the
// game-server peer: a failing table, then the mandatory assets failing, then
// a forced reload of every table with a refused asset base while assets are
// optional, which goes on to the main scene. Each run prints the screen's
// states, the shown percentage and what followed.
public class LoadingProbe : MonoBehaviour
{
    static void Say(string text) { Console.WriteLine("LoadingProbe: " + text); }

    void Awake()
    {
        // The level's own camera draws nothing: the run reads the screens'
        // lines, not the level's pixels, and drawing the level's scene was
        // most of each frame's time.
        Camera main = Camera.main;
        if (main != null)
            main.cullingMask = 0;
        GameObject root = new GameObject("UI Root");
        root.AddComponent<UIScreenScaler>();
        GameObject cameraObject = new GameObject("UI Camera");
        cameraObject.transform.parent = root.transform;
        Camera ui = cameraObject.AddComponent<Camera>();
        ui.orthographic = true;
        ui.clearFlags = CameraClearFlags.Depth;
        ui.depth = 50f;
        cameraObject.AddComponent<UICamera>();
        Say("config " + (GameConfig.Instance != null));
    }

    void Start() { StartCoroutine(Run()); }

    static LoadingScreen MakeScreen(string name)
    {
        GameObject screen = new GameObject(name);
        LoadingScreen loading = screen.AddComponent<LoadingScreen>();
        loading.progressGroup = new GameObject("Progress");
        loading.progressGroup.SetActive(false);
        loading.progressLabel = new GameObject("Percent").AddComponent<UITextWidget>();
        loading.tipLabel = new GameObject("Tip").AddComponent<GameTextLabel>();
        return loading;
    }

    static int Popups() { return ScreenStack.Instance().popupQueue.Count; }

    IEnumerator RunScreen(string name)
    {
        LoadingScreen screen = MakeScreen(name);
        int popups = Popups();
        screen.OnScreenOpen(new ScreenOptions());
        Say(name + " tip " + screen.tipLabel.GetText() + " | group shown " + screen.progressGroup.activeSelf);
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        float highest = 0f;
        bool labelMatches = true;
        int opened = 0;
        while (!screen.finished && clock.Elapsed.TotalSeconds < 30)
        {
            yield return null;
            opened = Math.Max(opened, Popups() - popups);
            highest = Math.Max(highest, screen.progress);
            if (screen.progressLabel.Text != ((int)screen.progress) + "%" && screen.progressLabel.Text != "0%" &&
                screen.progressLabel.Text != "")
                labelMatches = false;
        }
        for (int i = 0; i < 5; ++i)
        {
            opened = Math.Max(opened, Popups() - popups);
            yield return null;
        }
        Say(name + " finished " + screen.finished + " tables " + screen.tableState + " pending " + screen.pendingTables + " assets " +
            screen.assetState + " ready " + screen.IsAllReady() + " group shown " + screen.progressGroup.activeSelf +
            " | percent at most 99 " + (highest <= 99f) + " label follows " + labelMatches + " | dialogs " + opened + " | scene change " + ScreenStack.Instance().IsBusy());
    }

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
        GameObject dialog = new GameObject("Dialog");
        TwoLabelPanel panel = dialog.AddComponent<TwoLabelPanel>();
        panel.firstLabelObject = new GameObject("Message");
        panel.firstLabelObject.AddComponent<GameTextLabel>();
        panel.secondLabelObject = new GameObject("Title");
        panel.secondLabelObject.AddComponent<GameTextLabel>();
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
