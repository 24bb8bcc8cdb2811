using System;
using System.Collections;
using System.Collections.Generic;
using KorvaEngine;

// A level script that drives the game's requester against the game-server
// peer: one request per scripted answer, sent one after the other, each
// callback and global handler noted in order, then the player quits.
public class ServicesProbe : MonoBehaviour
{
    readonly List<string> m_Events = new List<string>();
    int m_Callbacks;

    // While set, every frame lasts 50 ms of wall time, so the frame clock
    // runs at a third of the wall clock.
    bool m_SlowFrames;

    void Awake() { ProbeUI.MakeRoot(); }

    void Update()
    {
        if (m_SlowFrames)
            System.Threading.Thread.Sleep(50);
    }

    void Start()
    {
        // The configuration's error dialog: a plain prefab that gets its panel here.
        GameObject dialog = (GameObject)Resources.Load(ScreenStack.ScreenFolder + GameConfig.ErrorDialogPath);
        if (dialog != null)
            ProbePanels.AddTwoLabels(dialog);
        // A bundle of entry prefabs from the data folder, named by the loader's
        // index, so entries arrive from the bundle frames after the answer.
        AssetLoader loader = AssetLoader.Instance();
        AssetLoader.ReadIndex("{\"bundles\": [[\"entries\", 1]], \"assets\": [[\"assets/Screens/Entry\", " +
                              "\"KorvaEngine.GameObject\", \"entries\"]]}", loader.assetIndex, loader.bundles);
        loader.bundles["entries"].bundle = AssetBundle.CreateFromFile(Application.dataPath + "/entries.bundle");
        Console.WriteLine("ServicesProbe: entry bundle " + (loader.bundles["entries"].bundle != null));
        HttpRequester requester = HttpRequester.Instance();
        requester.AddFailureHandler(a => m_Events.Add("failure-handler message=" + (a.GetMessage() ?? "(none)")));
        requester.AddAnswerHandler(a => {
            m_Events.Add("answer-handler success=" + a.IsSuccess());
            // The handler marks the answer dealt with: the callback ran first
            // and never sees the mark.
            a.handled = true;
        });
        StartCoroutine(Run());
    }

    IEnumerator Send(string path, MultipartForm form)
    {
        int before = m_Callbacks;
        m_Events.Clear();
        HttpRequester.Instance().Send(path, form, a => {
            ++m_Callbacks;
            if (path == RequestPaths.Page)
                FillList(a);
            // What the callback needs is taken before the shared answer resets.
            GameJson.JsonData data = a.GetData();
            m_Events.Add("callback success=" + a.IsSuccess() + " handled=" + a.handled +
                         " message=" + (a.GetMessage() ?? "(none)") + " errno=" + (a.GetErrorNumberText() ?? "(none)") +
                         " data=" + (data != null && data.HasKey("n") ? data.Find("n").ToText() : "(none)"));
        });
        float started = Time.realtimeSinceStartup;
        while (m_Callbacks == before && Time.realtimeSinceStartup - started < 40f)
            yield return null;
        // One more frame: a second callback of the same request would land here.
        yield return null;
        Console.WriteLine("ServicesProbe: " + path + " " + string.Join(" | ", m_Events.ToArray()) +
                          " | callbacks " + (m_Callbacks - before));
        Response shared = HttpRequester.Instance().answer;
        Console.WriteLine("ServicesProbe: after " + path + " answer empty=" + shared.IsEmpty() + " handled=" + shared.handled);
    }

    GameObject m_List;
    readonly List<EntrySlot> m_Slots = new List<EntrySlot>();

    // A list screen's fill from the answer: the entries come from the bundle
    // after the shared answer was reset, with the data taken before.
    void FillList(Response answer)
    {
        m_List = new GameObject("Entry List");
        AssetLoader.Instance().LoadAsync(ScreenStack.ScreenFolder + "Entry", ListCallbacks.EntryFill(answer, m_List.transform, null,
            (entry, element, number) => entry.name = element.Find("name").ToText() + "#" + number, 4));
        GameJson.JsonData records = answer.GetData();
        for (int i = 0; i < 4; ++i)
            AssetLoader.Instance().LoadAsync(ScreenStack.ScreenFolder + "Entry", ListCallbacks.IndexedEntry("Entry", i, m_List.transform,
                records, records.Count(), (entry, record) => entry.SendMessage("Missing", SendMessageOptions.DontRequireReceiver), m_Slots));
        Console.WriteLine("ServicesProbe: list entries at once " + m_List.transform.childCount);
    }

    IEnumerator Send2(string path)
    {
        bool answered = false;
        HttpRequester.Instance().Send2(path, null, a => {
            answered = true;
            Console.WriteLine("ServicesProbe: second form " + path + " success=" + a.IsSuccess() + " code " + a.GetCode());
        });
        float started = Time.realtimeSinceStartup;
        while (!answered && Time.realtimeSinceStartup - started < 40f)
            yield return null;
        yield return null;
    }

    IEnumerator Run()
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Id, 7);
        if (Environment.GetEnvironmentVariable("SERVICES_PROBE_ODD_ANSWERS") == "1")
        {
            // Answers whose members are null, of other kinds or missing.
            foreach (string path in new[] {ProtocolNames.Paths.FightMode7, ProtocolNames.Paths.FightMode8,
                                           ProtocolNames.Paths.FightMap, ProtocolNames.Paths.FightMove})
                yield return StartCoroutine(Send(path, form));
            // A display text that is null reads as missing.
            TextEntries texts = new TextEntries {root = GameJson.JsonText.Parse("{\"k\": null, \"j\": \"shown\"}")};
            Console.WriteLine("ServicesProbe: texts " + (texts.Get("k") ?? "(none)") + " " + (texts.Get("j") ?? "(none)"));
            Console.WriteLine("ServicesProbe: done");
            Application.Quit();
            yield break;
        }
        yield return StartCoroutine(Send(ProtocolNames.Paths.Cards, null));
        yield return StartCoroutine(Send(RequestPaths.Page, form));
        yield return StartCoroutine(Send(ProtocolNames.Paths.Items, form));
        // The refusal's error dialog is up: the frame shows it.
        yield return null;
        Application.CaptureScreenshot("errordialog.png");
        yield return null;
        yield return null;
        yield return StartCoroutine(Send(ProtocolNames.Paths.Peers, form));
        yield return StartCoroutine(Send(RequestPaths.Materials, form));
        yield return StartCoroutine(Send(RequestPaths.MaterialUse, form));
        yield return StartCoroutine(Send(ProtocolNames.Paths.Entries, form));
        HttpRequester.Instance().timeoutSeconds = 1f;
        yield return StartCoroutine(Send(ProtocolNames.Paths.Progress, form));
        // A plain download reaches its callee finished, also when it takes
        // longer than the requests' time-out.
        WWW fetched = null;
        HttpRequester.Instance().FetchFromServer(ProtocolNames.Paths.Progress, d => fetched = d);
        float fetchStarted = Time.realtimeSinceStartup;
        while (fetched == null && Time.realtimeSinceStartup - fetchStarted < 40f)
            yield return null;
        Console.WriteLine("ServicesProbe: held fetch done " + (fetched != null && fetched.isDone) + " body " +
                          (fetched != null && fetched.isDone && string.IsNullOrEmpty(fetched.error) && fetched.bytes.Length > 0));
        if (fetched != null)
            fetched.Dispose();
        // The time-out is wall time: with frames three times slower than the
        // wall clock, an answer held 2 s still outlasts a 1 s time-out.
        m_SlowFrames = true;
        yield return StartCoroutine(Send(RequestPaths.SignIn, form));
        m_SlowFrames = false;
        HttpRequester.Instance().timeoutSeconds = HttpRequester.DefaultTimeoutSeconds;
        System.Text.StringBuilder names = new System.Text.StringBuilder();
        for (int i = 0; i < m_List.transform.childCount; ++i)
        {
            Transform child = m_List.transform.GetChild(i);
            names.Append(child.name).Append(child.gameObject.activeSelf ? "" : "(off)").Append(" ");
        }
        Console.WriteLine("ServicesProbe: list entries later " + names.ToString().Trim() + " slots " + m_Slots.Count);
        Console.WriteLine("ServicesProbe: dialog open " + GameConfig.Instance.errorDialogOpen);

        // The second form: 10006 opens no dialog and leaves the flag clear, so
        // the next refusal is shown.
        GameConfig.Instance.errorDialogOpen = false;
        yield return StartCoroutine(Send2(ProtocolNames.Paths.Cards));
        Console.WriteLine("ServicesProbe: 10006 leaves the dialog flag " + GameConfig.Instance.errorDialogOpen);
        yield return StartCoroutine(Send2(ProtocolNames.Paths.Items));
        Console.WriteLine("ServicesProbe: code 5 leaves the dialog flag " + GameConfig.Instance.errorDialogOpen);
        // What each error dialog shows, in opening order: the message line's
        // key and text, then the title's key.
        System.Text.StringBuilder shown = new System.Text.StringBuilder();
        foreach (GameObject opened in ScreenStack.Instance().popupQueue)
            shown.Append(ProbePanels.Describe(opened.GetComponentInChildren<TwoLabelPanel>())).Append(" ");
        Console.WriteLine("ServicesProbe: dialogs " + shown.ToString().Trim());
        Console.WriteLine("ServicesProbe: done");
        Application.Quit();
    }
}
