using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.Runtime.InteropServices;
using System.Text;
using GameJson;
using KorvaEngine;

// One player frame on the content kit's home screen and on its battle
// screen while a battle log plays (real tweens, bars and effects), or, in a
// run of its own, one of the start scene with its UI hidden (the UI cameras
// off: no widget is drawn, the scripts go on), the floor. The floor has a
// run of its own because the start scene is not the same once home has
// been opened; the bench alternates the two kinds of run. Each side is
// measured over a block of frames after its screen settled. A frame's
// figures: the main thread's CPU time (this thread's CPU clock, from one
// frame's start to the next one's; the software rasteriser's fill runs on
// its own threads when the player has them) and its wall-clock time. Each
// side's median and mean over its frames, one figure per line.
public class ScreenFrameBenchProbe : MonoBehaviour
{
    // The test command's single run (KORVA_BENCH_ONCE=1) only shows that every
    // figure is measured.
    public static readonly int Frames = AlternatedRounds.BenchCount(300, 20);

    // The run's side: "start_scene" measures the floor alone, anything else
    // home and the battle.
    public static readonly bool FloorRun = Environment.GetEnvironmentVariable("KORVA_SCREEN_FRAMES_SIDE") == "start_scene";

    struct TimeSpec
    {
        public long seconds;
        public long nanoseconds;
    }

    const int ThreadCpuClock = 3; // the calling thread's CPU-time clock

    [DllImport("__Internal", EntryPoint = "clock_gettime")]
    static extern int ClockGetTime(int clock, out TimeSpec time);

    static void Figure(string name, double value)
    {
        Console.WriteLine("ScreenFrames " + name + " " + value.ToString("0.###", CultureInfo.InvariantCulture));
    }

    static string Top() { return ProbeSteps.TopScreen(); }

    static double Mean(List<double> values)
    {
        double sum = 0;
        foreach (double v in values)
            sum += v;
        return values.Count > 0 ? sum / values.Count : 0;
    }

    static double Median(List<double> values)
    {
        List<double> sorted = new List<double>(values);
        sorted.Sort();
        return sorted.Count > 0 ? sorted[sorted.Count / 2] : 0;
    }

    // The calling thread's CPU time in milliseconds, or a negative value
    // where the clock is not there.
    static double ThreadCpuMs()
    {
        try
        {
            TimeSpec t;
            if (ClockGetTime(ThreadCpuClock, out t) != 0)
                return -1;
            return t.seconds * 1e3 + t.nanoseconds / 1e6;
        }
        catch (Exception)
        {
            return -1;
        }
    }

    // A side's frames: each one's main-thread CPU and wall milliseconds.
    class Side
    {
        public readonly string name;
        public readonly List<double> cpu = new List<double>();
        public readonly List<double> wall = new List<double>();
        public Side(string name) { this.name = name; }

        public void Report()
        {
            Figure(name + "_cpu_ms_median", Median(cpu));
            Figure(name + "_cpu_ms_mean", Mean(cpu));
            Figure(name + "_frame_ms_median", Median(wall));
            Figure(name + "_frame_ms_mean", Mean(wall));
        }
    }

    // Adds `frames` frames to the side, each from one frame's start to the
    // next one's.
    static IEnumerator Measure(Side into, int frames)
    {
        yield return null;
        Stopwatch watch = Stopwatch.StartNew();
        double cpu = ThreadCpuMs();
        for (int i = 0; i < frames; ++i)
        {
            yield return null;
            double now = ThreadCpuMs();
            into.wall.Add(watch.Elapsed.TotalMilliseconds);
            into.cpu.Add(cpu >= 0 && now >= 0 ? now - cpu : 0);
            cpu = now;
            watch.Reset();
            watch.Start();
        }
    }

    // The UI cameras the floor turned off, shown again after it.
    static readonly List<Camera> hidden = new List<Camera>();

    // The UI hidden or shown again: every screen, popup and widget is drawn
    // by the cameras under the screen stack's roots; its scripts go on.
    static void ShowUI(bool shown)
    {
        if (shown)
        {
            foreach (Camera camera in hidden)
                if (camera != null)
                    camera.enabled = true;
            hidden.Clear();
            return;
        }
        ScreenStack stack = ScreenStack.Instance();
        foreach (UIScreenScaler root in new[] { stack.uiRoot, stack.taggedRoot })
            if (root != null)
                foreach (Camera camera in root.GetComponentsInChildren<Camera>())
                    if (camera.enabled && !hidden.Contains(camera))
                    {
                        camera.enabled = false;
                        hidden.Add(camera);
                    }
    }

    // Draws, plays, attacks with damage and returns, over and over: a log
    // that lasts longer than the measured frames.
    static JsonData Log(int cycles)
    {
        StringBuilder s = new StringBuilder("[{\"turn\": 1, \"side\": 1, \"events\": [");
        for (int k = 0; k < cycles; ++k)
        {
            string card = "a_c" + (k % 5);
            s.Append(k > 0 ? "," : "")
                .Append("{\"type\": \"1001\", \"actor\": \"" + card + "\", \"amount\": \"0\"},")
                .Append("{\"type\": \"1002\", \"actor\": \"" + card + "\", \"amount\": \"0\"},")
                .Append("{\"type\": \"1030\", \"actor\": \"" + card + "\", \"targets\": [\"b_\", \"b_c0\"], \"amount\": \"0\"},")
                .Append("{\"type\": \"1022\", \"targets\": \"b_\", \"amount\": \"-1\"},")
                .Append("{\"type\": \"1003\", \"actor\": \"" + card + "\", \"amount\": \"0\"},")
                .Append("{\"type\": \"1004\", \"actor\": \"" + card + "\", \"targets\": [\"" + card + "\"], \"amount\": \"0\"}");
        }
        return JsonText.Parse(s.Append("]}]").ToString());
    }

    IEnumerator Start()
    {
        while (TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) == null)
            yield return null;
        for (int i = 0; i < 30; ++i)
            yield return null;
        if (ThreadCpuMs() < 0)
            Console.WriteLine("ScreenFrameBenchProbe no thread CPU clock");

        if (FloorRun)
        {
            Side floor = new Side("start_scene");
            ShowUI(false);
            for (int i = 0; i < 10; ++i)
                yield return null;
            yield return StartCoroutine(Measure(floor, Frames));
            ShowUI(true);
            floor.Report();
            Console.WriteLine("ScreenFrameBenchProbe done");
            Application.Quit();
            yield break;
        }

        Side home = new Side("home");
        ScreenStack.Instance().Open(ProtocolNames.Launch.HomeScreen);
        for (int i = 0; i < 600 && Top() != ProtocolNames.Launch.HomeScreen; ++i)
            yield return null;
        if (Top() != ProtocolNames.Launch.HomeScreen)
        {
            Console.WriteLine("ScreenFrameBenchProbe no home screen (top " + Top() + ")");
            Application.Quit();
            yield break;
        }
        for (int i = 0; i < 60; ++i)
            yield return null;
        yield return StartCoroutine(Measure(home, Frames));
        ScreenStack.Instance().BackToFirst();

        // The battle playing its log.
        Side battle = new Side("battle");
        FightController controller = null;
        yield return StartCoroutine(BattleBenchProbe.OpenBattle(c => controller = c));
        if (controller == null)
        {
            Console.WriteLine("ScreenFrameBenchProbe no battle screen");
            Application.Quit();
            yield break;
        }
        controller.result = 0;
        FightEventExecutor executor = controller.GetComponent<FightEventExecutor>();
        controller.GetComponent<FightStepPlayer>().AddSteps(Log(Frames));
        for (int i = 0; i < 30; ++i)
            yield return null;
        int before = executor.completedEvents;
        yield return StartCoroutine(Measure(battle, Frames));
        home.Report();
        battle.Report();
        Figure("battle_events", executor.completedEvents - before);
        Console.WriteLine("ScreenFrameBenchProbe done");
        Application.Quit();
    }
}
