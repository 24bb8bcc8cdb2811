using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.Text;
using GameJson;
using KorvaEngine;

// The wall-clock time of one player frame on the content kit's home screen
// and on its battle screen while a battle log plays (real tweens, bars and
// effects), each the median and the mean of a run of frames after the
// screen settled;
// the start scene's frame alone before them is the floor. One figure per
// line.
public class ScreenFrameBenchProbe : MonoBehaviour
{
    // The test command's single run (KORVA_BENCH_ONCE=1) only shows that every
    // figure is measured.
    public static readonly int Frames = Environment.GetEnvironmentVariable("KORVA_BENCH_ONCE") == "1" ? 20 : 300;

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

    // The milliseconds of each of `frames` frames, from one frame's start to
    // the next one's.
    static IEnumerator Measure(List<double> into, int frames)
    {
        Stopwatch watch = Stopwatch.StartNew();
        for (int i = 0; i < frames; ++i)
        {
            yield return null;
            into.Add(watch.Elapsed.TotalMilliseconds);
            watch.Reset();
            watch.Start();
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
        List<double> floor = new List<double>();
        yield return StartCoroutine(Measure(floor, Frames));
        Figure("start_scene_frame_ms_median", Median(floor));
        Figure("start_scene_frame_ms_mean", Mean(floor));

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
        List<double> home = new List<double>();
        yield return StartCoroutine(Measure(home, Frames));
        Figure("home_frame_ms_median", Median(home));
        Figure("home_frame_ms_mean", Mean(home));
        ScreenStack.Instance().BackToFirst();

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
        List<double> battle = new List<double>();
        yield return StartCoroutine(Measure(battle, Frames));
        Figure("battle_frame_ms_median", Median(battle));
        Figure("battle_frame_ms_mean", Mean(battle));
        Figure("battle_events", executor.completedEvents - before);
        Console.WriteLine("ScreenFrameBenchProbe done");
        Application.Quit();
    }
}
