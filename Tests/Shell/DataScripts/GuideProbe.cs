using System;
using System.Collections;
using System.Threading;
using KorvaEngine;
using G = ProtocolNames.Guides;

// Forwards a tap ("Clicked") on its object to the guide panel of the
// object or to the probe screen.
public class GuideProbeButton : MonoBehaviour
{
    public GuideStepPanel panel;
    public GuideProbeScreen screen;
    public string what;

    void Clicked()
    {
        Console.WriteLine("GuideProbe: tap on " + what);
        if (panel != null)
            panel.OnPressed();
        if (screen != null)
            screen.OnTap(what);
    }
}

// The main screen of the probe: the guide target with one highlighted
// control ("Target") and one the guide does not point at ("Decoy"). Its
// control reports the end trigger of the hint step that points at it; a step
// that waits for its start trigger gets it a frame later, as from the screen
// or battle moment the guide leads to.
public class GuideProbeScreen : MonoBehaviour, GuideTarget
{
    public int taps;
    public GameObject hint;
    public int hints;
    GuideStep m_Reported;

    public void OnGuideStepBegins() { Console.WriteLine("GuideProbe: step begins on the screen"); }

    public void OnGuideStepEnds()
    {
        if (hint != null)
            Destroy(hint);
        hint = null;
    }

    public bool IsGuideStepActive() { return hint != null; }

    // The hint panel: a blocker frame around the target and a marker beside it.
    public void ShowGuideHint(string text)
    {
        ++hints;
        GameObject prefab = Resources.Load("screens/guide/hint") as GameObject;
        hint = Instantiate(prefab) as GameObject;
        hint.transform.parent = ScreenStack.Instance().uiCamera.transform;
        hint.transform.localScale = Vector3.one;
        hint.transform.localPosition = new Vector3(0f, 0f, -500f);
        InputBlockerFrame frame = hint.GetComponent<InputBlockerFrame>();
        frame.target = transform.FindChild("Target").gameObject;
        GuideStepContent content = new GuideStepContent();
        content.text = text;
        hint.GetComponent<GuideStepPanel>().Show(content);
        Console.WriteLine("GuideProbe: hint " + text + " left " + Size(frame.leftBlocker) + " right " + Size(frame.rightBlocker) +
                          " top " + Size(frame.topBlocker) + " bottom " + Size(frame.bottomBlocker));
    }

    static string Size(BoxCollider box) { return box.size.x + "x" + box.size.y + "@" + box.center.x + "," + box.center.y; }

    static GuideStep CurrentStep()
    {
        GameFlow flow = GameFlow.Instance();
        Guide first = flow.pending.ContainsKey(G.Key1) ? flow.pending[G.Key1] : null;
        if (first == null || !first.running || first.index < 0 || first.index >= first.StepCount())
            return null;
        return first.steps[first.index];
    }

    public void OnTap(string what)
    {
        if (what == "decoy")
        {
            Console.WriteLine("GuideProbe: decoy clicked");
            return;
        }
        ++taps;
        GuideStep step = CurrentStep();
        if (step != null && step.executed && step.dialogPath == null)
            GameFlow.Instance().RunStepWithTarget(step.endTrigger, this);
    }

    void Update()
    {
        GuideStep step = CurrentStep();
        if (step == null || step.executed || step.startTrigger == 0 || step == m_Reported)
            return;
        m_Reported = step;
        StartCoroutine(ReportLater(step.startTrigger));
    }

    IEnumerator ReportLater(int trigger)
    {
        yield return null;
        GameFlow.Instance().RunStepWithTarget(trigger, this);
    }
}

// A level script: logs the player in at the game server, builds the guides,
// opens the main screen, which starts the first guide, and follows the guide
// while a scripted input file taps through its dialogs and highlighted
// controls. Frames last 30 ms so the taps of the input file meet the steps
// (a step's end waits for the peer's answer to its save), except while a
// refused completion save waits for its retry.
// GUIDE_PROBE_STOP_AT stops the run when that step number is reached (a
// restart in the middle of the guide).
public class GuideProbe : MonoBehaviour
{
    int m_LastNumber;
    bool m_DialogShot;
    bool m_HintShot;

    void Awake()
    {
        // The level's own camera draws nothing: the run's frames show only
        // the guide's screens, whose pixels the test reads.
        ProbeUI.MakeRoot();
        PreparePrefabs();
    }

    // The prefabs carry only transforms and meshes; the components are
    // added to the loaded prefabs, so every copy has them.
    static void PreparePrefabs()
    {
        GameObject main = Resources.Load("screens/home") as GameObject;
        GuideProbeScreen screen = main.AddComponent<GuideProbeScreen>();
        foreach (string name in new[] { "Target", "Decoy" })
        {
            GameObject control = main.transform.FindChild(name).gameObject;
            control.AddComponent<BoxCollider>();
            GuideProbeButton button = control.AddComponent<GuideProbeButton>();
            button.screen = screen;
            button.what = name.ToLowerInvariant();
        }
        GameObject dialog = Resources.Load("screens/guide/dialog") as GameObject;
        dialog.AddComponent<GuideDialog>();
        GuideTextPanel panel = dialog.AddComponent<GuideTextPanel>();
        BoxCollider area = dialog.AddComponent<BoxCollider>();
        area.size = new Vector3(300f, 200f, 1f);
        GuideProbeButton press = dialog.AddComponent<GuideProbeButton>();
        press.panel = panel;
        press.what = "dialog";
        GameObject hint = Resources.Load("screens/guide/hint") as GameObject;
        hint.AddComponent<GuideTextPanel>();
        InputBlockerFrame frame = hint.AddComponent<InputBlockerFrame>();
        frame.leftBlocker = hint.transform.FindChild("Left").gameObject.AddComponent<BoxCollider>();
        frame.rightBlocker = hint.transform.FindChild("Right").gameObject.AddComponent<BoxCollider>();
        frame.topBlocker = hint.transform.FindChild("Top").gameObject.AddComponent<BoxCollider>();
        frame.bottomBlocker = hint.transform.FindChild("Bottom").gameObject.AddComponent<BoxCollider>();
    }

    // The first guide once built: while its refused completion save waits
    // for its retry (a delay of the game's clock) nothing awaits the peer or
    // a tap, and those frames run at full speed. Before, each frame sleeps a
    // little, so that the peer's answers (the player, the completion save)
    // come in few frames; the test's taps wait for the steps' lines, not
    // for frames.
    Guide m_First;
    const int WaitSleepMs = 5;

    void Update()
    {
        if (m_First == null || m_First.completionTries == 0)
            Thread.Sleep(WaitSleepMs);
    }

    IEnumerator Start()
    {
        string stop = Environment.GetEnvironmentVariable("GUIDE_PROBE_STOP_AT");
        int stopAt = string.IsNullOrEmpty(stop) ? 0 : int.Parse(stop);
        GameConfig config = GameConfig.Instance;
        // The refused completion save is tried again a quarter second later
        // rather than the game's three: the retry, not its delay, is what
        // the test looks at.
        GameFlow.completionFirstDelay = 0.25f;
        yield return null;
        Camera ui = ScreenStack.Instance().uiCamera.GetComponent<Camera>();
        Console.WriteLine("GuideProbe: screen " + Screen.width + "x" + Screen.height);
        PlayerSession session = PlayerSession.Instance();
        HttpRequester.Instance().Send(ProtocolNames.Paths.Player, null, answer => {
            Console.WriteLine("GuideProbe: player answer " + answer.IsSuccess() + " " + (answer.message ?? "") + " frame " + Time.frameCount);
            session.OnPlayer(answer);
            Console.WriteLine("GuideProbe: player " + (session.GetPlayer() != null ? session.GetPlayer().GetName() : "none"));
        });
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (session.GetPlayer() == null && clock.Elapsed.TotalSeconds < 30)
            yield return null;
        GameFlow flow = GameFlow.Instance();
        flow.BuildGuides();
        Console.WriteLine("GuideProbe: guides " + flow.pending.Count + " first " + flow.pending.ContainsKey(G.Key1) +
                          " progress " + GuidePlayer.Progress(G.Key1) + " second flag " + session.screenFlag2);
        GuideProbeScreen screen = null;
        ScreenStack.Instance().OpenWithCallback(G.StartPath1, opened => {
            screen = opened.GetComponent<GuideProbeScreen>();
            Vector3 target = ui.WorldToScreenPoint(opened.transform.FindChild("Target").position);
            Vector3 decoy = ui.WorldToScreenPoint(opened.transform.FindChild("Decoy").position);
            Console.WriteLine("GuideProbe: target at " + (int)target.x + "," + (int)target.y + " decoy at " + (int)decoy.x + "," + (int)decoy.y +
                              " frame " + Time.frameCount);
            flow.RunStepWithTarget(2, screen);
        });
        Guide first = flow.pending.ContainsKey(G.Key1) ? flow.pending[G.Key1] : null;
        m_First = first;
        for (int frame = 0; first != null && frame < 1500; ++frame)
        {
            GuideStep step = first.index >= 0 && first.index < first.StepCount() ? first.steps[first.index] : null;
            int number = step != null && step.executed ? step.number : 0;
            if (number != 0 && number != m_LastNumber)
            {
                m_LastNumber = number;
                Console.WriteLine("GuideProbe: step " + number + (step.dialogPath != null ? " dialog" : " hint") + " frame " + Time.frameCount);
                if (number == stopAt)
                    break;
                if (step.dialogPath != null && !m_DialogShot)
                {
                    m_DialogShot = true;
                    yield return null;
                    Application.CaptureScreenshot("guide_dialog.png");
                }
                if (step.dialogPath == null && !m_HintShot)
                {
                    m_HintShot = true;
                    yield return null;
                    Application.CaptureScreenshot("guide_hint.png");
                }
            }
            if (!flow.pending.ContainsKey(G.Key1) && GuidePlayer.Progress(G.Key1) >= first.completion)
                break;
            yield return null;
        }
        Console.WriteLine("GuideProbe: stopped at " + m_LastNumber + " pending first " + flow.pending.ContainsKey(G.Key1) +
                          " progress " + GuidePlayer.Progress(G.Key1) + " hints " + (screen != null ? screen.hints : -1));
        // The input file's last tap lands on the decoy once no hint covers it.
        for (int i = 0; i < 40; ++i)
            yield return null;
        Console.WriteLine("GuideProbe: done");
        Application.Quit();
    }
}
