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

        int bytes = 0;
        double total = 0;
        for (int i = 0; i < Requests; ++i)
        {
            bool done = false;
            Stopwatch clock = Stopwatch.StartNew();
            HttpRequester.Instance().Send(ProtocolNames.Paths.Cards, null, a => {
                GameJson.JsonData data = a.GetData();
                bytes = data != null ? data.Find("blob").ToText().Length : -1;
                done = true;
            });
            while (!done)
                yield return null;
            total += clock.Elapsed.TotalMilliseconds;
        }
        Console.WriteLine("ServicesBench answer_bytes " + bytes);
        Console.WriteLine("ServicesBench request_ms " + (total / Requests).ToString("0.000", System.Globalization.CultureInfo.InvariantCulture));

        // The request's floor in frames: the same answer fetched by a bare
        // download and waited for the same way, a frame at a time, so both
        // sides count the frames they wait (the bare fetch outside the player
        // waits for none).
        GameConfig config = GameConfig.Instance;
        total = 0;
        int fetched = 0;
        for (int i = 0; i < Requests; ++i)
        {
            Stopwatch clock = Stopwatch.StartNew();
            WWW download = new WWW(config.serverAddress + ProtocolNames.Paths.Cards + ProtocolNames.Query.RequestNumberPrefix + (1000 + i));
            while (!download.isDone)
                yield return null;
            total += clock.Elapsed.TotalMilliseconds;
            fetched = download.error == null ? download.bytes.Length : -1;
            download.Dispose();
        }
        Console.WriteLine("ServicesBench fetch_bytes " + fetched);
        Console.WriteLine("ServicesBench fetch_ms " + (total / Requests).ToString("0.000", System.Globalization.CultureInfo.InvariantCulture));

        GameObject root = new GameObject("UI Root");
        root.AddComponent<UIScreenScaler>();
        GameObject cameraObject = new GameObject("UI Camera");
        cameraObject.transform.parent = root.transform;
        cameraObject.AddComponent<Camera>().enabled = false;
        cameraObject.AddComponent<UICamera>();
        ScreenStack stack = ScreenStack.Instance();
        stack.Init();
        total = 0;
        int[] framesWaited = new int[Screens];
        for (int i = 0; i < Screens; ++i)
        {
            GameObject opened = null;
            Stopwatch clock = Stopwatch.StartNew();
            stack.OpenWithCallback("Entry", s => opened = s);
            while (opened == null)
            {
                ++framesWaited[i];
                yield return null;
            }
            total += clock.Elapsed.TotalMilliseconds;
            stack.RemoveScreen(opened);
        }
        Console.WriteLine("ServicesBench stack_screen_ms " + (total / Screens).ToString("0.000", System.Globalization.CultureInfo.InvariantCulture));

        // The screen's floor in frames: the same prefab instantiated and
        // waited for as many frames as the stack's open of the same round
        // waited (it loads asynchronously, so at least one), so both sides
        // count the frames they wait.
        KorvaEngine.Object prefab = bundle.Load("assets/Screens/Entry", typeof(GameObject));
        total = 0;
        for (int i = 0; i < Screens; ++i)
        {
            Stopwatch clock = Stopwatch.StartNew();
            KorvaEngine.Object made = KorvaEngine.Object.Instantiate(prefab);
            for (int f = 0; f < framesWaited[i]; ++f)
                yield return null;
            total += clock.Elapsed.TotalMilliseconds;
            KorvaEngine.Object.DestroyImmediate(made);
        }
        Console.WriteLine("ServicesBench instantiate_ms " + (total / Screens).ToString("0.000", System.Globalization.CultureInfo.InvariantCulture));
        Application.Quit();
    }
}
