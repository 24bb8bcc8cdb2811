using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using KorvaEngine;

// Times the two sides of a bench probe's pair (a case and its floor) in
// rounds that alternate them, each round's order drawn at random, so that a
// burst of other work on the machine meets both sides instead of deciding
// the pair; the pair's figure is the median of the rounds' ratios. A first
// round of both sides runs untimed (caches, pools and lazily made state
// warmed). Run drives the rounds itself, each side a coroutine of one run
// that hands the milliseconds it timed to the callback it is given (it may
// wait frames or set itself up untimed around its own timing); a probe
// that drives its own rounds asks FirstGoesFirst for each round's order and
// adds the round's two times with Add.
public sealed class AlternatedRounds
{
    public delegate IEnumerator Side(Action<double> took);

    // Whether this is the bench test's single run (KORVA_BENCH_ONCE=1, set
    // by the bench test command), which only has to run each side and every
    // check of the probe, its figures unread.
    public static bool RunsOnce
    {
        get { return Environment.GetEnvironmentVariable("KORVA_BENCH_ONCE") == "1"; }
    }

    // A size of a probe's own work (rounds, frames, openings, events) that
    // the single run takes smaller: `count` when the bench is run by hand,
    // `onceCount` in the single run.
    public static int BenchCount(int count, int onceCount)
    {
        return RunsOnce ? onceCount : count;
    }

    // The timed rounds of a pair: `rounds` by hand, one in the single run.
    public static int Rounds(int rounds)
    {
        return BenchCount(rounds, 1);
    }

    // Each round's time of either side, and their ratios (first over
    // second), in round order.
    public readonly List<double> First = new List<double>(), Second = new List<double>(), Ratios = new List<double>();

    readonly System.Random order = new System.Random(7);

    public bool FirstGoesFirst()
    {
        return order.Next(2) == 1;
    }

    public void Add(double first, double second)
    {
        First.Add(first);
        Second.Add(second);
        if (second > 0)
            Ratios.Add(first / second);
    }

    public IEnumerator Run(MonoBehaviour owner, Side first, Side second, int rounds)
    {
        double a = 0, b = 0;
        yield return owner.StartCoroutine(first(ms => a = ms));
        yield return owner.StartCoroutine(second(ms => b = ms));
        for (int round = 0; round < rounds; ++round)
        {
            bool firstFirst = FirstGoesFirst();
            yield return owner.StartCoroutine(firstFirst ? first(ms => a = ms) : second(ms => b = ms));
            yield return owner.StartCoroutine(firstFirst ? second(ms => b = ms) : first(ms => a = ms));
            Add(a, b);
        }
    }

    public static double Median(List<double> values)
    {
        if (values.Count == 0)
            return 0;
        List<double> sorted = new List<double>(values);
        sorted.Sort();
        return sorted[sorted.Count / 2];
    }

    static double Mean(List<double> values)
    {
        double sum = 0;
        foreach (double v in values)
            sum += v;
        return values.Count > 0 ? sum / values.Count : 0;
    }

    public int Count { get { return Ratios.Count; } }
    public double Ratio { get { return Median(Ratios); } }
    public double FirstMs { get { return Median(First); } }
    public double SecondMs { get { return Median(Second); } }
    public double FirstMean { get { return Mean(First); } }
    public double SecondMean { get { return Mean(Second); } }
    public double MinRatio { get { return Ratios.Count > 0 ? Min(Ratios) : 0; } }
    public double MaxRatio { get { return Ratios.Count > 0 ? Max(Ratios) : 0; } }

    static double Min(List<double> v) { double m = v[0]; foreach (double x in v) m = Math.Min(m, x); return m; }
    static double Max(List<double> v) { double m = v[0]; foreach (double x in v) m = Math.Max(m, x); return m; }

    // The pair's figure lines "<prefix> <name> <ratio>", and <name>_min,
    // <name>_max and <name>_rounds, as the bench reads figures.
    public void Print(string prefix, string name)
    {
        Console.WriteLine(prefix + " " + name + " " + Text(Ratio));
        Console.WriteLine(prefix + " " + name + "_min " + Text(MinRatio));
        Console.WriteLine(prefix + " " + name + "_max " + Text(MaxRatio));
        Console.WriteLine(prefix + " " + name + "_rounds " + Count);
    }

    public static string Text(double value)
    {
        return value.ToString("0.####", CultureInfo.InvariantCulture);
    }
}
