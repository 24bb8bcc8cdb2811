using System;
using System.Collections;
using System.IO;
using KorvaEngine;

// The benchmark's level script: the loading screen refreshes its five tables
// from the game server (forced each round), timed on the wall clock from the
// start of the work until the tables are done, alternated in rounds with the
// same five files fetched from the peer by bare downloads, waited for a
// frame at a time as the screen's are (the floor); then the files are read
// from the folder the peer serves them from (the disk's figure). In its cold
// start modes it times the process from its start to the title, or to a
// loaded home screen. One figure a line: "LoginBench <name> <value>".
public class LoadingBenchProbe : MonoBehaviour
{
    // The pair's timed rounds; the test command's single run (KORVA_BENCH_ONCE=1)
    // runs one (AlternatedRounds.Rounds), which shows that every figure is
    // measured.
    public static readonly int Rounds = AlternatedRounds.Rounds(7);
    static readonly string[] Files = { "progress.json", "cards.json", "items.json", "skills.json", "params.json" };

    void Start()
    {
        string mode = Environment.GetEnvironmentVariable("LOGIN_BENCH_MODE") ?? "";
        StartCoroutine(mode == "title" ? ColdTitle() : mode == "home" ? ColdHome() : Run());
    }

    // Milliseconds since the player's process started.
    static string SinceStart()
    {
        double ms = (DateTime.Now - System.Diagnostics.Process.GetCurrentProcess().StartTime).TotalMilliseconds;
        return ms.ToString(System.Globalization.CultureInfo.InvariantCulture);
    }

    // The floor: a cold start up to the title screen's start.
    IEnumerator ColdTitle()
    {
        yield return null;
        new GameObject("Title").AddComponent<TitleScreen>();
        yield return null;
        Console.WriteLine("LoginBench title_ms " + SinceStart());
        Application.Quit();
    }

    // A returning player's cold start up to a loaded home screen: the title,
    // its start once the start button is up, the next level's launch screen
    // with the stored account and role, the game log-in, the player's
    // information and the home screen's eight answers.
    IEnumerator ColdHome()
    {
        DontDestroyOnLoad(gameObject);
        GameObject root = new GameObject("UI Root");
        DontDestroyOnLoad(root);
        root.AddComponent<UIScreenScaler>();
        GameObject cameraObject = new GameObject("UI Camera");
        cameraObject.transform.parent = root.transform;
        cameraObject.AddComponent<Camera>().orthographic = true;
        cameraObject.AddComponent<UICamera>();
        yield return null;
        PlayerPrefs.SetString(ProtocolNames.Prefs.RoleCreated, ProtocolNames.Prefs.Marker);
        AccountStore.SaveUnchecked("{\"account_id\": \"b-1\", \"account_name\": \"bench\", \"session_key\": \"s-1\", " +
                                   "\"account_uid\": \"bu-1\", \"account_sign\": \"g-1\"}");
        TitleScreen title = new GameObject("Title").AddComponent<TitleScreen>();
        yield return null;
        while (title.IsInvoking(ProtocolNames.Title.FollowUpMethod))
            yield return null;
        title.OnStart();
        ScreenStack stack = ScreenStack.Instance();
        while (Application.loadedLevelName != ProtocolNames.Title.NextLevel || stack.IsBusy())
            yield return null;
        LaunchScreen launch = new GameObject("Launch").AddComponent<LaunchScreen>();
        yield return null;
        launch.OnScreenOpen(new ScreenOptions());
        HomeScreen home = null;
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        bool opened = false;
        while (home == null && clock.Elapsed.TotalSeconds < 60)
        {
            // The log-in goes on to the main scene, whose first screen is
            // home: the bench's main level is bare, so home opens here.
            if (!opened && Application.loadedLevelName == ProtocolNames.Loading.MainScene && !stack.IsBusy())
            {
                stack.OpenWithCallback(ProtocolNames.Launch.HomeScreen, null);
                opened = true;
            }
            GameObject top = stack.Top();
            if (top != null && top.name == ProtocolNames.Screens.HomeScreen)
            {
                home = top.AddComponent<HomeScreen>();
                home.OnScreenOpen(new ScreenOptions());
            }
            yield return null;
        }
        while (home != null && !home.LoadDone && clock.Elapsed.TotalSeconds < 60)
            yield return null;
        if (home == null || !home.LoadDone)
            Console.WriteLine("LoginBench failed home " + (home != null));
        else
            Console.WriteLine("LoginBench home_ms " + SinceStart());
        Application.Quit();
    }

    // One refresh of the five tables by the loading screen (forced by a new
    // content version); false in ok[0] when the tables did not finish.
    IEnumerator TimeLoading(GameConfig config, int version, double[] ms, bool[] ok)
    {
        config.serverContentVersion = version;
        config.acceptedContentVersion = 0;
        LoadingScreen screen = new GameObject("Loading " + version).AddComponent<LoadingScreen>();
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        screen.BeginLoading();
        while (!screen.IsTablesFinished() && clock.Elapsed.TotalSeconds < 60)
            yield return null;
        ms[0] = clock.Elapsed.TotalMilliseconds;
        if (screen.tableState != LoadingScreen.Done)
        {
            Console.WriteLine("LoginBench failed tables " + screen.tableState);
            ok[0] = false;
        }
        Destroy(screen.gameObject);
        yield return null;
    }

    // The floor in frames: the five files fetched from the same peer by bare
    // downloads, all at once as the screen asks for its tables, and waited
    // for the same way, a frame at a time; their bytes in fetched[0].
    IEnumerator TimeFetch(GameConfig config, double[] ms, long[] fetched)
    {
        string[] paths = { ProtocolNames.Paths.ProgressTable, ProtocolNames.Paths.CardTable, ProtocolNames.Paths.ItemTable,
                           ProtocolNames.Paths.SkillTable, ProtocolNames.Paths.GameParams };
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        WWW[] downloads = new WWW[paths.Length];
        for (int i = 0; i < paths.Length; ++i)
            downloads[i] = new WWW(config.serverAddress + paths[i]);
        foreach (WWW download in downloads)
            while (!download.isDone && clock.Elapsed.TotalSeconds < 60)
                yield return null;
        ms[0] = clock.Elapsed.TotalMilliseconds;
        fetched[0] = 0;
        foreach (WWW download in downloads)
        {
            fetched[0] += download.isDone && download.error == null ? download.bytes.Length : 0;
            download.Dispose();
        }
    }

    // The refresh and its floor in rounds, each round's order drawn at random
    // and a first round of both untimed (AlternatedRounds); then the disk's read.
    IEnumerator Run()
    {
        yield return null;
        GameConfig config = GameConfig.Instance;
        yield return null;
        AlternatedRounds pair = new AlternatedRounds();
        double[] loadingMs = new double[1], fetchMs = new double[1];
        bool[] ok = { true };
        long[] fetched = new long[1];
        int version = 0;
        for (int round = -1; round < Rounds; ++round)
        {
            bool loadingFirst = pair.FirstGoesFirst();
            for (int side = 0; side < 2; ++side)
            {
                if ((side == 0) == loadingFirst)
                    yield return StartCoroutine(TimeLoading(config, ++version, loadingMs, ok));
                else
                    yield return StartCoroutine(TimeFetch(config, fetchMs, fetched));
                if (!ok[0])
                {
                    Application.Quit();
                    yield break;
                }
            }
            if (round >= 0)
                pair.Add(loadingMs[0], fetchMs[0]);
        }
        string folder = Environment.GetEnvironmentVariable("LOGIN_BENCH_TABLES") ?? "";
        double reading = 0;
        long bytes = 0;
        for (int round = 0; round < Rounds; ++round)
        {
            System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
            bytes = 0;
            foreach (string file in Files)
                bytes += File.ReadAllBytes(Path.Combine(folder, file)).Length;
            reading += clock.Elapsed.TotalMilliseconds;
        }
        Console.WriteLine("LoginBench table_bytes " + bytes);
        Console.WriteLine("LoginBench loading_ms " + AlternatedRounds.Text(pair.FirstMean));
        Console.WriteLine("LoginBench read_ms " + AlternatedRounds.Text(reading / Rounds));
        Console.WriteLine("LoginBench fetch_bytes " + fetched[0]);
        Console.WriteLine("LoginBench fetch_ms " + AlternatedRounds.Text(pair.SecondMean));
        pair.Print("LoginBench", "loading_over_fetch");
        Application.Quit();
    }
}
