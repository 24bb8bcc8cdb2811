using System;
using System.Collections;
using System.Collections.Generic;
using KorvaEngine;

// A level script for the start of the login road against the game-server and
// payment peers; LOGIN_PROBE_MODE picks the part:
// - "title": the title screen, the identifier receiver and the start tap;
// - "launch": the launch screen's roads, the account fronts, the kit
//   receiver, the bridge and the platform event receiver.
public class LaunchProbe : MonoBehaviour
{
    static void Say(string text) { Console.WriteLine("LaunchProbe: " + text); }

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

    void Start()
    {
        string mode = Environment.GetEnvironmentVariable("LOGIN_PROBE_MODE") ?? "";
        StartCoroutine(mode == "title" ? Title() : Launch());
    }

    // Waits in wall time (at most 60 s) until the condition holds.
    static IEnumerator Until(Func<bool> condition)
    {
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!condition() && clock.Elapsed.TotalSeconds < 60)
            yield return null;
    }

    static IEnumerator Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            yield return null;
    }

    static TitleScreen MakeTitle(string name)
    {
        GameObject screen = new GameObject(name);
        screen.SetActive(false);
        TitleScreen title = screen.AddComponent<TitleScreen>();
        title.contentRoot = new GameObject(name + " content");
        title.contentRoot.SetActive(false);
        GameObject button = new GameObject(name + " start");
        button.AddComponent<BoxCollider>().enabled = false;
        title.startButton = button.transform;
        title.versionLabel = new GameObject(name + " version").AddComponent<UITextWidget>();
        screen.SetActive(true);
        return title;
    }

    static bool ButtonOn(TitleScreen title) { return title.startButton.GetComponent<Collider>().enabled; }

    IEnumerator Title()
    {
        yield return null;
        bool firstBefore = PlayerPrefs.HasKey(ProtocolNames.Prefs.FirstLaunch);
        TitleScreen title = MakeTitle("Title");
        yield return null;
        Say("first launch before " + firstBefore + " marker " + PlayerPrefs.GetString(ProtocolNames.Prefs.FirstLaunch, "none") +
            " | content shown " + title.contentRoot.activeSelf + " | button before the follow-up " + ButtonOn(title));
        GameObject receiver = TitleScreen.IdentifierObject;
        Say("receiver " + (receiver != null ? receiver.name : "none") + " has its script " +
            (receiver != null && receiver.GetComponent<SetUdid>() != null));
        yield return StartCoroutine(Until(() => SetUdid.Identifier != null));
        string expected = Environment.GetEnvironmentVariable("KORVA_ADVERTISING_ID");
        Say("identifier arrived " + (SetUdid.Identifier != null) + " matches " + (SetUdid.Identifier == expected) +
            " | device id is the identifier " + (GameConfig.Instance.GetDeviceId() == expected));
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!ButtonOn(title) && clock.Elapsed.TotalSeconds < 20)
            yield return null;
        title.ShowVersion();
        Say("button after the follow-up " + ButtonOn(title) + " | version " + title.versionLabel.Text);

        // A second title screen finds the receiver and makes no copy.
        TitleScreen second = MakeTitle("Second title");
        yield return null;
        Say("one receiver " + ReferenceEquals(receiver, TitleScreen.IdentifierObject) + " objects named IDFA " + CountNamed("IDFA"));
        Destroy(second.gameObject);

        title.OnStart();
        Say("after start button " + ButtonOn(title) + " scene change " + ScreenStack.Instance().IsBusy());
        yield return StartCoroutine(Frames(5));
        Say("done");
        Application.Quit();
    }

    static int CountNamed(string name)
    {
        int n = 0;
        foreach (GameObject o in (GameObject[])FindObjectsOfType(typeof(GameObject)))
            if (o.name == name)
                ++n;
        return n;
    }

    static string Top()
    {
        List<GameObject> screens = ScreenStack.Instance().screens;
        return screens.Count > 0 && screens[screens.Count - 1] != null ? screens[screens.Count - 1].name : "none";
    }

    static bool Overlay() { return ScreenStack.Instance().transitionBlocker != null; }

    static LaunchScreen MakeLaunch(string name)
    {
        GameObject screen = new GameObject(name);
        screen.SetActive(false);
        LaunchScreen launch = screen.AddComponent<LaunchScreen>();
        launch.enabled = false;
        screen.SetActive(true);
        return launch;
    }

    IEnumerator Launch()
    {
        yield return null;
        GameConfig config = GameConfig.Instance;
        ScreenStack stack = ScreenStack.Instance();
        stack.Open("Base");
        yield return StartCoroutine(Frames(3));

        // A mode other than 0, 2 and 3: no poll, no registration.
        config.accountMode = 1;
        LaunchScreen launch = MakeLaunch("Launch");
        launch.RunLaunch();
        Say("mode 1 polls " + launch.IsInvoking(ProtocolNames.Launch.PollMethod) + " watches " +
            launch.IsInvoking(ProtocolNames.Launch.WatchMethod) + " overlay " + Overlay());

        // The game's own mode without automatic registration: the overlay the
        // screen put up is gone again.
        config.accountMode = 0;
        config.autoRegister = false;
        launch.RunLaunch();
        yield return null;
        Say("mode 0 without registration overlay " + Overlay());

        // With it: the quick registration at the platform, the account in
        // its file, the game log-in of a new player, then role creation.
        config.autoRegister = true;
        launch.RunLaunch();
        yield return StartCoroutine(Until(() => Top() == "role_create_panel"));
        Say("registered: account file " + System.IO.File.Exists(AccountStore.FilePath()) + " in the preferences " +
            PlayerPrefs.HasKey(ProtocolNames.Prefs.SavedAccount) + " | top " + Top() + " overlay " + Overlay());

        // A player with a role: the player's information, then home.
        PlayerPrefs.SetString(ProtocolNames.Prefs.RoleCreated, ProtocolNames.Prefs.Marker);
        launch.OnScreenOpen(new ScreenOptions());
        yield return StartCoroutine(Until(() => Top() == ProtocolNames.Screens.HomeScreen));
        Say("role exists: top " + Top() + " overlay " + Overlay() + " quit dialog " + launch.ShowQuitDialog());
        // The quit-or-retry dialog is a one-label popup that gets the
        // question and reports the choice back.
        GameObject quit = new GameObject("Quit dialog");
        LabelHolder holder = quit.AddComponent<LabelHolder>();
        holder.label = quit.AddComponent<GameTextLabel>();
        launch.FillQuitDialog(quit);
        Say("quit dialog: key " + holder.label.GetTextKey() + " choice set " + (holder.choiceCallback != null));
        Destroy(quit);
        // Outside the game's own login mode the open sends no log-in, so no
        // waiting overlay goes up that no answer would take down.
        config.accountMode = 1;
        launch.OnScreenOpen(new ScreenOptions());
        for (int i = 0; i < 5; ++i)
            yield return null;
        Say("open in mode 1 with a role: overlay " + Overlay());
        config.accountMode = 0;

        // A stored record without its id is deleted on open; no log-in goes.
        AccountStore.SaveUnchecked("{\"nick\": \"x\"}");
        launch.OnScreenOpen(new ScreenOptions());
        Say("record without id: file " + System.IO.File.Exists(AccountStore.FilePath()) + " account " + (AccountStore.account != null));

        // The platform-driven mode: the account check is polled through the
        // passport front until it answers; the watch step brings the login
        // panel forward.
        GameObject panel = new GameObject(ProtocolNames.Objects.LoginObject);
        config.accountMode = 2;
        LaunchScreen platform = MakeLaunch("Platform launch");
        platform.RunLaunch();
        yield return StartCoroutine(Until(() => PassportLogin.state.accountAnswered && !platform.IsInvoking(ProtocolNames.Launch.WatchMethod)));
        yield return StartCoroutine(Until(() => Top() == ProtocolNames.Screens.HomeScreen && !platform.IsInvoking(ProtocolNames.Launch.PollMethod)));
        Say("platform mode: answered " + PassportLogin.state.accountAnswered + " servers " + PassportLogin.state.serverList.Count +
            " stop " + PassportLogin.state.stopAfterAccount + " | polls " + platform.IsInvoking(ProtocolNames.Launch.PollMethod) +
            " watches " + platform.IsInvoking(ProtocolNames.Launch.WatchMethod) + " | panel z " + panel.transform.localPosition.z +
            " | content version " + config.acceptedContentVersion);
        Destroy(platform.gameObject);

        // The kit front: a refused text posts nothing; a good one posts its
        // two values and the answer stops the log-in.
        Say("kit params " + SdkLoginReceiver.GetParam("uid=a=1|token=t", "uid") + " " + SdkLoginReceiver.GetParam("token=t|uid=u", "token") +
            " missing '" + SdkLoginReceiver.GetParam("token=t", "uid") + "' empty '" + SdkLoginReceiver.GetParam("", "uid") +
            "' twice '" + SdkLoginReceiver.GetParam("uid=1|uid=2", "uid") + "' no mark '" + SdkLoginReceiver.GetParam("uid=1|junk", "uid") + "'");
        GameObject kitObject = new GameObject(ProtocolNames.Objects.SdkLoginReceiver);
        SdkLoginReceiver kit = kitObject.AddComponent<SdkLoginReceiver>();
        kit.OnKitLogin("uid=1|uid=2");
        Say("refused kit text values '" + kit.kitValueA + "' '" + kit.kitValueB + "'");
        panel.transform.localPosition = Vector3.zero;
        kit.OnKitLogin("token=kit-token-secret|uid=kit-user-1");
        yield return StartCoroutine(Until(() => SdkLoginReceiver.state.accountAnswered && !kit.IsInvoking(SdkLoginReceiver.WaitMethod)));
        Say("kit: current " + (SdkLoginReceiver.current == kit) + " answered " + SdkLoginReceiver.state.accountAnswered + " stop " +
            SdkLoginReceiver.state.stopAfterAccount + " account mode " + config.accountMode + " | waiting " +
            kit.IsInvoking(SdkLoginReceiver.WaitMethod) + " panel z " + panel.transform.localPosition.z);

        // The bridge loads only its allow-listed assembly and type.
        LoginBridge bridge = new GameObject("Bridge").AddComponent<LoginBridge>();
        bridge.assemblyName = "System";
        bridge.typeName = "System.Diagnostics.Process";
        bool other = bridge.Hand();
        bridge.assemblyName = ProtocolNames.LoginFronts.BridgeAssembly;
        bridge.typeName = ProtocolNames.LoginFronts.BridgeType;
        Say("bridge other " + other + " allowed but absent " + bridge.Hand());

        // The platform event receiver's state texts.
        PlatformEventReceiver receiver = new GameObject("Receiver").AddComponent<PlatformEventReceiver>();
        string answers = "";
        foreach (string text in new[] { "done", "begin", "begin", "other", "done", "done" })
            answers += receiver.OnStateText(text) + "/" + receiver.stateFlag + " ";
        Say("state texts " + answers.Trim());

        // A session reset stops the guided flow: a running guide and the
        // guides' input blocker go with the session.
        GameFlow flow = GameFlow.Instance();
        flow.ready = true;
        GuideDefinition running = new GuideDefinition();
        running.key = "probe_guide";
        running.triggers = new[] { 2 };
        running.steps = new GuideStepRow[0];
        Guide guide = new Guide(flow, running);
        flow.pending[running.key] = guide;
        flow.active.Enqueue(guide);
        ScreenStack.Instance().SetInputBlocker(false);
        PlayerSession.Instance().relogin = true;
        bool blocked = ScreenStack.Instance().inputBlocker != null;
        receiver.OnSessionReset();
        Say("session reset: blocker before " + blocked + " | guides ready " + flow.ready + " pending " + flow.pending.Count + " active " +
            flow.active.Count + " blocker " + (ScreenStack.Instance().inputBlocker != null) + " relogin " + PlayerSession.Instance().relogin);
        Say("done");
        Application.Quit();
    }
}
