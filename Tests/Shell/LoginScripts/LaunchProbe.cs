using System;
using System.Collections;
using System.Collections.Generic;
using KorvaEngine;

// A level script for the start of the login road against the game-server and
// payment peers; LOGIN_PROBE_MODE picks the part:
// - "title": in the content kit's start scene, the kit's title screen, its
//   identifier receiver and its start button's tap, then the kit's receiver
//   of the platform's events on the launch scene the tap loads;
// - "launch": in the kit's start scene too, the roads of the kit's launch
//   screen on its own scene (the kit's role creation and home screens open
//   on them), the account fronts, the kit receiver and the bridge.
public class LaunchProbe : MonoBehaviour
{
    static void Say(string text) { Console.WriteLine("LaunchProbe: " + text); }

    static string Mode() { return Environment.GetEnvironmentVariable("LOGIN_PROBE_MODE") ?? ""; }

    // Read before the kit title's start sets it.
    bool m_FirstLaunchBefore;

    void Awake()
    {
        m_FirstLaunchBefore = PlayerPrefs.HasKey(ProtocolNames.Prefs.FirstLaunch);
        Say("config " + (GameConfig.Instance != null));
    }

    void Start()
    {
        StartCoroutine(Mode() == "title" ? Title() : Launch());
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

    static bool ButtonOn(TitleScreen title) { return title.startButton.GetComponent<Collider>().enabled; }

    static T Shown<T>() where T : Component { return ProbeSteps.Shown<T>(); }

    static string Texts(GameObject root) { return ProbeSteps.ActiveTexts(root); }

    IEnumerator Title()
    {
        // The probe follows the tap onto the launch scene.
        DontDestroyOnLoad(gameObject);
        yield return null;
        TitleScreen title = FindObjectOfType<TitleScreen>();
        if (title == null)
        {
            Say("no kit title screen");
            Application.Quit();
            yield break;
        }
        Transform start = title.startButton.transform;
        Say("first launch before " + m_FirstLaunchBefore + " marker " + PlayerPrefs.GetString(ProtocolNames.Prefs.FirstLaunch, "none") +
            " | content shown " + title.contentRoot.activeSelf + " | button before the follow-up " + ButtonOn(title) + " takes taps " +
            ProbeSteps.TakesTaps(start));
        GameObject receiver = TitleScreen.IdentifierObject;
        Say("receiver " + (receiver != null ? receiver.name : "none") + " has its script " +
            (receiver != null && receiver.GetComponent<SetUdid>() != null));
        yield return StartCoroutine(ProbeSteps.Until(() => SetUdid.Identifier != null, 60));
        string expected = Environment.GetEnvironmentVariable("KORVA_ADVERTISING_ID");
        Say("identifier arrived " + (SetUdid.Identifier != null) + " matches " + (SetUdid.Identifier == expected) +
            " | device id is the identifier " + (GameConfig.Instance.GetDeviceId() == expected));
        // The title's follow-up turns the collider on about a second after
        // its start.
        yield return StartCoroutine(ProbeSteps.UntilTakesTaps(() => start, 20));
        title.ShowVersion();
        Say("button after the follow-up " + ButtonOn(title) + " takes taps " + ProbeSteps.TakesTaps(start) + " | version " +
            title.versionLabel.Text);

        // A second title screen of the kit's prefab finds the receiver and
        // makes no copy.
        // (Placed as the stack places its screens, so that its pixels are
        // scaled to the camera's units.)
        GameObject second = ProbeSteps.PlaceKitScreen(ProtocolNames.ContentResources.TitleScreen, "SecondTitleProbe");
        yield return null;
        Say("second title " + (second != null && second.GetComponentInChildren<TitleScreen>() != null) + " | one receiver " +
            ReferenceEquals(receiver, TitleScreen.IdentifierObject) + " objects named IDFA " + CountNamed("IDFA") + " | " +
            ProbeSteps.BatchScales());
        if (second != null)
            Destroy(second);

        // A tap on the start button loads the launch scene; a second one
        // meets a collider that is off.
        Say("tap on start " + ProbeSteps.TapThrough(start) + " | button after the tap " + ButtonOn(title) + " scene change " +
            ScreenStack.Instance().IsBusy() + " | second tap " + ProbeSteps.TapThrough(start));
        ScreenStack stack = ScreenStack.Instance();
        yield return StartCoroutine(ProbeSteps.Until(() => Application.loadedLevelName == ProtocolNames.Title.NextLevel && !stack.IsBusy() &&
                                                           FindObjectOfType<LaunchScreen>() != null, 60));
        yield return StartCoroutine(Frames(5));
        Say("level " + Application.loadedLevelName);
        yield return StartCoroutine(Events());
        Say("done");
        Application.Quit();
    }

    // The kit's receiver of the platform's events, made by the start scene,
    // on the launch scene: one object, reached by name, takes each event.
    IEnumerator Events()
    {
        GameObject events = GameObject.Find(ProtocolNames.Objects.PlatformEvents);
        PlatformEventReceiver receiver = events != null ? events.GetComponent<PlatformEventReceiver>() : null;
        Say("events: receiver " + (receiver != null) + " receivers " + FindObjectsOfType<PlatformEventReceiver>().Length);
        if (receiver == null)
            yield break;
        events.SendMessage("OnLog");
        // The state texts: the first marker clears the flag only when it was
        // set; the second always sets it and answers true.
        string flags = "", answers = "";
        foreach (string text in new[] { "done", "begin", "begin", "other", "done", "done" })
        {
            events.SendMessage("OnStateText", text);
            flags += receiver.stateFlag + " ";
        }
        receiver.stateFlag = false;
        foreach (string text in new[] { "done", "begin", "begin", "other", "done", "done" })
            answers += receiver.OnStateText(text) + "/" + receiver.stateFlag + " ";
        Say("events: state flags " + flags.Trim() + " | answers " + answers.Trim());

        // The forced message opens the kit's message popup with its fixed
        // texts; the platform's own text is not shown.
        events.SendMessage("OnForcedMessage", "words of the platform");
        yield return StartCoroutine(ProbeSteps.Until(() => Shown<TwoLabelPanel>() != null, 30));
        yield return StartCoroutine(Frames(30));
        TwoLabelPanel popup = Shown<TwoLabelPanel>();
        Say("events: forced message " + (popup != null ? Texts(popup.gameObject) : "none"));
        Application.CaptureScreenshot("kit_forced_message.png");
        yield return StartCoroutine(Frames(3));
        if (popup != null)
            popup.OnConfirm();
        yield return StartCoroutine(ProbeSteps.Until(() => Shown<TwoLabelPanel>() == null, 30));

        // The session reset clears the session's relogin mark, takes the
        // waiting overlay down and stops the guided flow: a running guide and
        // the guides' input blocker go with the session.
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
        bool blocked = ScreenStack.Instance().inputBlocker != null;
        PlayerSession.Instance().relogin = true;
        events.SendMessage("OnSessionReset");
        yield return StartCoroutine(Frames(3));
        Say("events: session reset relogin " + PlayerSession.Instance().relogin + " overlay " + (ScreenStack.Instance().transitionBlocker != null) +
            " | blocker before " + blocked + " guides ready " + flow.ready + " pending " + flow.pending.Count + " active " + flow.active.Count +
            " blocker " + (ScreenStack.Instance().inputBlocker != null));

        // The watch step finds the launch screen's login panel by name; the
        // account check has not answered, so the panel stays where it is.
        events.SendMessage("WatchAccountCheck");
        Say("events: watch found " + (receiver.loginPanel != null ? receiver.loginPanel.name : "none") + " panel z " +
            (receiver.loginPanel != null ? receiver.loginPanel.transform.localPosition.z : 0f));
    }

    static int CountNamed(string name)
    {
        int n = 0;
        foreach (GameObject o in (GameObject[])FindObjectsOfType(typeof(GameObject)))
            if (o.name == name)
                ++n;
        return n;
    }

    static string Top() { return ProbeSteps.TopScreen(); }

    static bool HomeUp()
    {
        foreach (GameObject screen in ScreenStack.Instance().screens)
            if (screen != null && screen.name == ProtocolNames.Screens.HomeScreen)
                return true;
        return false;
    }

    static bool LoadingFinished()
    {
        LoadingScreen loading = FindObjectOfType<LoadingScreen>();
        return loading != null && loading.IsAllFinished();
    }

    static bool Overlay() { return ScreenStack.Instance().transitionBlocker != null; }

    IEnumerator Launch()
    {
        // The probe goes on with the launch scene, which it loads once the
        // game's start sequence has its texts.
        DontDestroyOnLoad(gameObject);
        yield return StartCoroutine(ProbeSteps.Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null, 60));
        GameConfig config = GameConfig.Instance;
        ScreenStack stack = ScreenStack.Instance();
        Application.LoadLevel(ProtocolNames.Title.NextLevel);
        yield return StartCoroutine(ProbeSteps.Until(() => Application.loadedLevelName == ProtocolNames.Title.NextLevel && !stack.IsBusy() &&
                                                           FindObjectOfType<LaunchScreen>() != null, 60));
        yield return StartCoroutine(Frames(5));
        LaunchScreen launch = FindObjectOfType<LaunchScreen>();
        Say("kit launch screen " + launch.name + " top " + Top());

        // A mode other than 0, 2 and 3: no poll, no registration.
        config.accountMode = 1;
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

        // A player with a role: the player's information, then home; on this
        // device, which has no tables yet, the loading screen first.
        PlayerPrefs.SetString(ProtocolNames.Prefs.RoleCreated, ProtocolNames.Prefs.Marker);
        launch.OnScreenOpen(new ScreenOptions());
        // The screen opens with its motion: the road's overlay is looked at
        // once that has ended.
        yield return StartCoroutine(Until(() => (Top() == ProtocolNames.Screens.HomeScreen || Top() == ProtocolNames.Launch.TablesScreen) &&
                                                ProbeSteps.TransitionEnded()));
        // (The quit-or-retry dialog itself, its question and its choices,
        // is probed on the kit's dialog by KitScreensProbe.)
        Say("role exists: top " + Top() + " overlay " + Overlay() + " quit dialog " + launch.ShowQuitDialog());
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
        GameObject panel = GameObject.Find(ProtocolNames.Objects.LoginObject);
        Say("kit login panel " + (panel != null) + " z " + (panel != null ? panel.transform.localPosition.z : 1f));
        config.accountMode = 2;
        LaunchScreen platform = launch;
        platform.RunLaunch();
        yield return StartCoroutine(Until(() => PassportLogin.state.accountAnswered && !platform.IsInvoking(ProtocolNames.Launch.WatchMethod)));
        // The log-in goes on to home (the kit's home may have its server
        // notice over it by now), or to the loading screen first, whose
        // tables this game server does not give: the road ends once either
        // is reached and the polls are over.
        yield return StartCoroutine(Until(() => (HomeUp() || LoadingFinished()) && !platform.IsInvoking(ProtocolNames.Launch.PollMethod)));
        Say("platform mode: answered " + PassportLogin.state.accountAnswered + " servers " + PassportLogin.state.serverList.Count +
            " stop " + PassportLogin.state.stopAfterAccount + " | polls " + platform.IsInvoking(ProtocolNames.Launch.PollMethod) +
            " watches " + platform.IsInvoking(ProtocolNames.Launch.WatchMethod) + " | panel z " + panel.transform.localPosition.z +
            " | content version " + config.acceptedContentVersion);
        platform.CancelInvoke();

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

        Say("done");
        Application.Quit();
    }
}
