using System;
using System.Collections.Generic;
using System.Globalization;

// The rounds of a pair a bench probe times (a case and its floor): each
// round runs the two sides in an order drawn at random (FirstGoesFirst), so
// a burst of other work on the machine meets both sides instead of deciding
// the pair, and adds the two sides' times (Add). The pair's figure is the
// median of the rounds' ratios, printed with their spread and count. The
// probe runs a first round of both sides untimed, as the native benches do.
public class PairRounds
{
    readonly Random order = new Random(7);
    readonly List<double> firsts = new List<double>(), seconds = new List<double>(), ratios = new List<double>();

    public bool FirstGoesFirst()
    {
        return order.Next(2) == 0;
    }

    public void Add(double first, double second)
    {
        firsts.Add(first);
        seconds.Add(second);
        if (second > 0)
            ratios.Add(first / second);
    }

    public int Count { get { return ratios.Count; } }
    public double Ratio { get { return Median(ratios); } }
    public double MinRatio { get { return ratios.Count > 0 ? Min(ratios) : 0; } }
    public double MaxRatio { get { return ratios.Count > 0 ? Max(ratios) : 0; } }
    public double FirstMedian { get { return Median(firsts); } }
    public double SecondMedian { get { return Median(seconds); } }
    public double FirstMean { get { return Mean(firsts); } }
    public double SecondMean { get { return Mean(seconds); } }

    // "<prefix> <name> <ratio>", then <name>_min, <name>_max and <name>_rounds.
    public void PrintRatio(string prefix, string name)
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

    static double Median(List<double> values)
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

    static double Min(List<double> values)
    {
        double m = values[0];
        foreach (double v in values)
            m = Math.Min(m, v);
        return m;
    }

    static double Max(List<double> values)
    {
        double m = values[0];
        foreach (double v in values)
            m = Math.Max(m, v);
        return m;
    }
}
