using System;
using System.Collections;
using System.Diagnostics;
using KorvaEngine;

// The services' benchmark script: times requests with a large answer through
// the requester against bare downloads of the same answer, both waited for a
// frame at a time, and a screen opened from a bundle through the stack against
// instantiating the same prefab and waiting as many frames, on the wall clock;
// prints one figure line each ("ServicesBench <name> <milliseconds>") and
// quits.
public class ServicesBenchProbe : MonoBehaviour
{
    public const int Requests = 20;
    public const int Screens = 50;

    void Start() { StartCoroutine(Run()); }

    IEnumerator Run()
    {
        AssetLoader loader = AssetLoader.Instance();
        AssetLoader.ReadIndex("{\"bundles\": [[\"entries\", 1]], \"assets\": [[\"assets/Screens/Entry\", " +
                              "\"KorvaEngine.GameObject\", \"entries\"]]}", loader.assetIndex, loader.bundles);
        AssetBundle bundle = AssetBundle.CreateFromFile(Application.dataPath + "/entries.bundle");
        loader.bundles["entries"].bundle = bundle;
        yield return null;

        // Both sides run once untimed first (the connection, the parse and
        // the download's own first use warmed), then in rounds, each round
        // one request and one bare download in an order of its own, so a
        // burst of other work meets both sides; the pair's figure is the
        // median of the rounds' ratios.
        GameConfig config = GameConfig.Instance;
        System.Random order = new System.Random(1);
        int bytes = 0, fetched = 0;
        double requestTotal = 0, fetchTotal = 0;
        double[] requestMs = new double[1];
        double[] fetchMs = new double[1];
        double[] ratios = new double[Requests];
        for (int i = -1; i < Requests; ++i)
        {
            bool requestFirst = order.Next(2) == 0;
            for (int side = 0; side < 2; ++side)
            {
                if ((side == 0) == requestFirst)
                {
                    yield return StartCoroutine(TimeRequest(requestMs, n => bytes = n));
                }
                else
                {
                    yield return StartCoroutine(TimeFetch(config, 1000 + Math.Max(i, 0), fetchMs, n => fetched = n));
                }
            }
            if (i < 0)
                continue;
            requestTotal += requestMs[0];
            fetchTotal += fetchMs[0];
            ratios[i] = fetchMs[0] > 0 ? requestMs[0] / fetchMs[0] : 0;
        }
        Console.WriteLine("ServicesBench answer_bytes " + bytes);
        Console.WriteLine("ServicesBench request_ms " + Figure(requestTotal / Requests));
        // The request's floor in frames: the same answer fetched by a bare
        // download and waited for the same way, a frame at a time, so both
        // sides count the frames they wait (the bare fetch outside the player
        // waits for none).
        Console.WriteLine("ServicesBench fetch_bytes " + fetched);
        Console.WriteLine("ServicesBench fetch_ms " + Figure(fetchTotal / Requests));
        Console.WriteLine("ServicesBench request_over_fetch_median " + Figure(Median(ratios)));

        GameObject root = new GameObject("UI Root");
        root.AddComponent<UIScreenScaler>();
        GameObject cameraObject = new GameObject("UI Camera");
        cameraObject.transform.parent = root.transform;
        cameraObject.AddComponent<Camera>().enabled = false;
        cameraObject.AddComponent<UICamera>();
        ScreenStack stack = ScreenStack.Instance();
        stack.Init();
        // The screen's floor in frames: the same prefab instantiated and
        // waited for as many frames as the stack's open of the same round
        // waited (it loads asynchronously, so at least one), so both sides
        // count the frames they wait. Each round opens first (its frame
        // count is the floor's) and instantiates right after; a first round
        // of both is untimed.
        KorvaEngine.Object prefab = bundle.Load("assets/Screens/Entry", typeof(GameObject));
        double stackTotal = 0, instantiateTotal = 0;
        double[] screenRatios = new double[Screens];
        for (int i = -1; i < Screens; ++i)
        {
            GameObject opened = null;
            int framesWaited = 0;
            Stopwatch clock = Stopwatch.StartNew();
            stack.OpenWithCallback("Entry", s => opened = s);
            while (opened == null)
            {
                ++framesWaited;
                yield return null;
            }
            double openMs = clock.Elapsed.TotalMilliseconds;
            stack.RemoveScreen(opened);

            clock = Stopwatch.StartNew();
            KorvaEngine.Object made = KorvaEngine.Object.Instantiate(prefab);
            for (int f = 0; f < framesWaited; ++f)
                yield return null;
            double instantiateMs = clock.Elapsed.TotalMilliseconds;
            KorvaEngine.Object.DestroyImmediate(made);
            if (i < 0)
                continue;
            stackTotal += openMs;
            instantiateTotal += instantiateMs;
            screenRatios[i] = instantiateMs > 0 ? openMs / instantiateMs : 0;
        }
        Console.WriteLine("ServicesBench stack_screen_ms " + Figure(stackTotal / Screens));
        Console.WriteLine("ServicesBench instantiate_ms " + Figure(instantiateTotal / Screens));
        Console.WriteLine("ServicesBench stack_over_instantiate_median " + Figure(Median(screenRatios)));
        Application.Quit();
    }

    // One request through the requester, waited for a frame at a time.
    IEnumerator TimeRequest(double[] ms, Action<int> answerBytes)
    {
        bool done = false;
        Stopwatch clock = Stopwatch.StartNew();
        HttpRequester.Instance().Send(ProtocolNames.Paths.Cards, null, a => {
            GameJson.JsonData data = a.GetData();
            answerBytes(data != null ? data.Find("blob").ToText().Length : -1);
            done = true;
        });
        while (!done)
            yield return null;
        ms[0] = clock.Elapsed.TotalMilliseconds;
    }

    // One bare download of the same answer, waited for the same way.
    IEnumerator TimeFetch(GameConfig config, int number, double[] ms, Action<int> fetchedBytes)
    {
        Stopwatch clock = Stopwatch.StartNew();
        WWW download = new WWW(config.serverAddress + ProtocolNames.Paths.Cards + ProtocolNames.Query.RequestNumberPrefix + number);
        while (!download.isDone)
            yield return null;
        ms[0] = clock.Elapsed.TotalMilliseconds;
        fetchedBytes(download.error == null ? download.bytes.Length : -1);
        download.Dispose();
    }

    static double Median(double[] values)
    {
        double[] sorted = (double[])values.Clone();
        Array.Sort(sorted);
        return sorted.Length == 0 ? 0 : sorted[sorted.Length / 2];
    }

    static string Figure(double value)
    {
        return value.ToString("0.000", System.Globalization.CultureInfo.InvariantCulture);
    }
}
