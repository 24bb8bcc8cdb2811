using System;
using System.Collections;
using KorvaEngine;

// Forwards the tap the UI camera sends to a collider as one named message
// of a screen, once.
public class RoadButton : MonoBehaviour
{
    public MonoBehaviour target;
    public string method;

    void Clicked()
    {
        Console.WriteLine("RoadProbe: tap on " + name);
        if (target != null)
            target.SendMessage(method);
        Destroy(gameObject);
    }
}

// The login road from the title to home in the running player, driven by
// the scripted input's taps and on-screen keyboard: the title's start
// button, the registration's three entries and register button, the role
// name and the submit button, then the main scene's home screen. Each screen shows
// its stage colour while it is up and is captured once.
public class RoadProbe : MonoBehaviour
{
    static readonly Color[] Stages = { Color.red, Color.green, Color.blue, Color.yellow, Color.white };
    static readonly string[] StageNames = { "title", "registration", "role", "loading", "home" };
    static int s_Stage = -1;
    static Texture2D s_Pixel;
    GameObject m_Camera;

    static void Say(string text) { Console.WriteLine("RoadProbe: " + text); }

    void Awake()
    {
        if (FindObjectsOfType(typeof(RoadProbe)).Length > 1)
        {
            Destroy(gameObject);
            return;
        }
        DontDestroyOnLoad(gameObject);
        GameObject root = new GameObject("UI Root");
        DontDestroyOnLoad(root);
        root.AddComponent<UIScreenScaler>();
        m_Camera = new GameObject("UI Camera");
        m_Camera.transform.parent = root.transform;
        Camera ui = m_Camera.AddComponent<Camera>();
        ui.orthographic = true;
        ui.orthographicSize = 1f;
        ui.clearFlags = CameraClearFlags.Depth;
        ui.depth = 50f;
        m_Camera.AddComponent<UICamera>();
    }

    void Start() { StartCoroutine(Road()); }

    void OnGUI()
    {
        if (s_Stage < 0)
            return;
        if (s_Pixel == null)
            s_Pixel = new Texture2D(1, 1);
        s_Pixel.SetPixel(0, 0, Stages[s_Stage]);
        s_Pixel.Apply();
        GUI.DrawTexture(new Rect(200, 400, 240, 160), s_Pixel);
    }

    // A button over the whole view that sends `method` to `target` on a tap.
    GameObject Button(string name, MonoBehaviour target, string method)
    {
        GameObject button = new GameObject(name);
        button.transform.parent = m_Camera.transform;
        // Under the scaled root one unit is one virtual pixel; the stack's
        // UI camera sees up to 0.5 in front of it.
        button.transform.localPosition = new Vector3(0f, 0f, 100f);
        button.transform.localScale = Vector3.one;
        button.AddComponent<BoxCollider>().size = new Vector3(4000f, 4000f, 1f);
        RoadButton relay = button.AddComponent<RoadButton>();
        relay.target = target;
        relay.method = method;
        return button;
    }

    IEnumerator Stage(int stage)
    {
        s_Stage = stage;
        yield return null;
        yield return null;
        Application.CaptureScreenshot("road_" + StageNames[stage] + ".png");
        Say("stage " + StageNames[stage]);
        yield return null;
    }

    static IEnumerator Until(Func<bool> condition)
    {
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!condition() && clock.Elapsed.TotalSeconds < 120)
            yield return null;
    }

    static string Top()
    {
        var screens = ScreenStack.Instance().screens;
        return screens.Count > 0 && screens[screens.Count - 1] != null ? screens[screens.Count - 1].name : "none";
    }

    static UITextEntry Input(string name, string text)
    {
        UITextEntry input = new GameObject(name).AddComponent<UITextEntry>();
        input.text = text;
        return input;
    }

    // A text entry over the whole view, its collider off until its turn: a
    // tap selects it and opens the on-screen keyboard, which the scripted
    // input types into.
    UITextEntry Entry(string name, bool password)
    {
        GameObject entryObject = new GameObject(name);
        entryObject.transform.parent = m_Camera.transform;
        entryObject.transform.localPosition = new Vector3(0f, 0f, 100f);
        entryObject.transform.localScale = Vector3.one;
        BoxCollider box = entryObject.AddComponent<BoxCollider>();
        box.size = new Vector3(4000f, 4000f, 1f);
        box.enabled = false;
        GameObject label = new GameObject(name + " label");
        label.transform.parent = entryObject.transform;
        label.AddComponent<UITextWidget>();
        UITextEntry entry = entryObject.AddComponent<UITextEntry>();
        entry.password = password;
        return entry;
    }

    // Waits until the keyboard has typed `wanted` into the entry and closed.
    // The scripted input types its texts in turn, one per tap, so a text
    // meant for another entry is typed over at the next tap.
    IEnumerator Type(UITextEntry entry, string wanted)
    {
        Collider box = entry.GetComponent<Collider>();
        box.enabled = true;
        int keyboards = 0;
        bool up = false;
        yield return StartCoroutine(Until(() => {
            if (entry.keyboard != null && !up)
                ++keyboards;
            up = entry.keyboard != null;
            return !up && entry.GetText() == wanted;
        }));
        box.enabled = false;
        Say("typed " + entry.name + " " + (entry.GetText() == wanted) + " through the keyboard " + (keyboards > 0));
    }

    IEnumerator Road()
    {
        yield return null;
        // The title: the identifier arrives, the start button appears and
        // its tap loads the next level.
        GameObject titleObject = new GameObject("Title");
        titleObject.SetActive(false);
        TitleScreen title = titleObject.AddComponent<TitleScreen>();
        GameObject start = Button("start button", title, "OnStart");
        start.GetComponent<Collider>().enabled = false;
        title.startButton = start.transform;
        titleObject.SetActive(true);
        yield return StartCoroutine(Stage(0));
        yield return StartCoroutine(Until(() => SetUdid.Identifier != null && start.GetComponent<Collider>().enabled));
        Say("identifier " + (SetUdid.Identifier != null) + " start button on " + start.GetComponent<Collider>().enabled);
        yield return StartCoroutine(Until(() => Application.loadedLevelName == ProtocolNames.Title.NextLevel));
        yield return null;
        Say("level " + Application.loadedLevelName);

        // The launch screen of the game's own accounts without automatic
        // registration: the player registers by hand.
        ScreenStack stack = ScreenStack.Instance();
        stack.Open("Base");
        yield return StartCoroutine(Until(() => Top() == "Base"));
        GameObject launchObject = new GameObject("Launch");
        launchObject.AddComponent<LaunchScreen>();
        yield return null;
        Say("launch overlay " + (stack.transitionBlocker != null));

        GameObject registrationObject = new GameObject("Registration");
        RegistrationScreen registration = registrationObject.AddComponent<RegistrationScreen>();
        registration.accountInput = Entry("account", false);
        registration.passwordInput = Entry("password", true);
        registration.repeatInput = Entry("repeat", true);
        registration.pictureCodeInput = Input("code", "");
        registration.invitationInput = Input("invitation", "");
        registration.OnScreenOpen(new ScreenOptions());
        yield return StartCoroutine(Until(() => registration.serversPresent));
        yield return StartCoroutine(Stage(1));
        yield return StartCoroutine(Type(registration.accountInput, "roadrunner"));
        yield return StartCoroutine(Type(registration.passwordInput, "pw-road-secret"));
        yield return StartCoroutine(Type(registration.repeatInput, "pw-road-secret"));
        Button("register button", registration, "Register");
        yield return StartCoroutine(Until(() => Top() == "role_create_panel"));
        Say("registered and logged in: top " + Top());

        // Role creation on the screen the road opened.
        GameObject roleScreen = stack.screens[stack.screens.Count - 1];
        RoleCreationScreen role = roleScreen.AddComponent<RoleCreationScreen>();
        role.nameInput = Entry("role name", false);
        role.extraInput = Input("role extra", "");
        yield return StartCoroutine(Stage(2));
        yield return StartCoroutine(Type(role.nameInput, "Roadie"));
        Button("submit button", role, "OnSubmit");
        yield return StartCoroutine(Until(() => Top() == ProtocolNames.ContentResources.LoadingScreen));
        Say("role created " + PlayerPrefs.GetString(ProtocolNames.Prefs.RoleCreated, "none") + " top " + Top());

        // The loading screen brings the tables up to date, then home.
        GameObject loadingObject = stack.screens[stack.screens.Count - 1];
        LoadingScreen loading = loadingObject.AddComponent<LoadingScreen>();
        loading.OnScreenOpen(new ScreenOptions());
        yield return StartCoroutine(Stage(3));
        yield return StartCoroutine(Until(() => loading.finished));
        Say("loading finished ready " + loading.IsAllReady() + " tables " + loading.tableState + " assets " + loading.assetState);
        // The loading screen loads the main scene; there the game's home
        // screen opens and loads the player's data from the server.
        yield return StartCoroutine(Until(() => Application.loadedLevelName == ProtocolNames.Loading.MainScene && !stack.IsBusy()));
        Say("level " + Application.loadedLevelName);
        stack.Open(ProtocolNames.Screens.HomeScreen);
        yield return StartCoroutine(Until(() => Top() == ProtocolNames.Screens.HomeScreen));
        GameObject homeObject = stack.screens.Count > 0 ? stack.screens[stack.screens.Count - 1] : null;
        HomeScreen home = homeObject != null ? homeObject.AddComponent<HomeScreen>() : null;
        if (home != null)
        {
            home.OnScreenOpen(new ScreenOptions());
            yield return StartCoroutine(Until(() => home.LoadDone));
        }
        yield return StartCoroutine(Stage(4));
        Say("home " + (home != null) + " loaded " + (home != null && home.LoadDone) + " player " +
            (PlayerSession.Instance().GetPlayer() != null));
        Say("done");
        Application.Quit();
    }
}
