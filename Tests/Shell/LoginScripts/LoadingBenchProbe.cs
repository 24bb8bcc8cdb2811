using System;
using System.Collections;
using System.IO;
using KorvaEngine;

// The benchmark's level script: the loading screen refreshes its five tables
// from the game server (forced each round), timed on the wall clock from the
// start of the work until the tables are done; then the same five files are
// read from the folder the peer serves them from (the floor). One figure a
// line: "LoginBench <name> <value>".
public class LoadingBenchProbe : MonoBehaviour
{
    public const int Rounds = 3;
    static readonly string[] Files = { "progress.json", "cards.json", "items.json", "skills.json", "params.json" };

    void Start() { StartCoroutine(Run()); }

    IEnumerator Run()
    {
        yield return null;
        GameConfig config = GameConfig.Instance;
        yield return null;
        double loading = 0, reading = 0;
        long bytes = 0;
        for (int round = 0; round < Rounds; ++round)
        {
            config.serverContentVersion = round + 1;
            config.acceptedContentVersion = 0;
            LoadingScreen screen = new GameObject("Loading " + round).AddComponent<LoadingScreen>();
            System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
            screen.BeginLoading();
            while (!screen.IsTablesFinished() && clock.Elapsed.TotalSeconds < 60)
                yield return null;
            loading += clock.Elapsed.TotalMilliseconds;
            if (screen.tableState != LoadingScreen.Done)
            {
                Console.WriteLine("LoginBench failed tables " + screen.tableState);
                Application.Quit();
                yield break;
            }
            Destroy(screen.gameObject);
            yield return null;
        }
        string folder = Environment.GetEnvironmentVariable("LOGIN_BENCH_TABLES") ?? "";
        for (int round = 0; round < Rounds; ++round)
        {
            System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
            bytes = 0;
            foreach (string file in Files)
                bytes += File.ReadAllBytes(Path.Combine(folder, file)).Length;
            reading += clock.Elapsed.TotalMilliseconds;
        }
        Console.WriteLine("LoginBench table_bytes " + bytes);
        Console.WriteLine("LoginBench loading_ms " + (loading / Rounds).ToString(System.Globalization.CultureInfo.InvariantCulture));
        Console.WriteLine("LoginBench read_ms " + (reading / Rounds).ToString(System.Globalization.CultureInfo.InvariantCulture));
        Application.Quit();
    }
}
