using KorvaEngine;

// Remaining seconds in a game label, counted down once a second, as clock
// text or as days, hours and minutes.
public class CountdownLabel : MonoBehaviour
{
    public const string TickMethod = "Tick";
    public const string DurationTickMethod = "TickDuration";
    public const string DaysKey = ProtocolNames.TextKeys.TimeDays;
    public const string HoursKey = ProtocolNames.TextKeys.TimeHours;
    public const string MinutesKey = ProtocolNames.TextKeys.TimeMinutes;
    public const string Separator = ":";

    public GameTextLabel label;
    public string clockFormat = TimeFormat.ClockFormat;
    public string durationFormat;
    public int clockSeconds;
    public int durationSeconds;

    public void SetSeconds(int seconds)
    {
        if (IsInvoking(TickMethod))
            CancelInvoke(TickMethod);
        clockSeconds = seconds < 0 ? 0 : seconds;
        if (label != null)
            label.SetText(TimeFormat.FormatSeconds(clockSeconds, clockFormat));
        InvokeRepeating(TickMethod, 1f, 1f);
    }

    public void SetSecondsWithFormat(int seconds, string format)
    {
        clockFormat = format;
        SetSeconds(seconds);
    }

    public int GetSeconds() { return clockSeconds; }

    public void Tick()
    {
        clockSeconds -= 1;
        if (clockSeconds < 0)
        {
            clockSeconds = 0;
            CancelInvoke(TickMethod);
        }
        if (label != null)
            label.SetText(TimeFormat.FormatSeconds(clockSeconds, clockFormat));
    }

    public static string DurationFormatOf(string days, string hours, string minutes)
    {
        return (days ?? "") + Separator + (hours ?? "") + Separator + (minutes ?? "");
    }

    public void SetDuration(int seconds)
    {
        TextEntries texts = TextTable.Instance();
        durationFormat = DurationFormatOf(texts.Get(DaysKey), texts.Get(HoursKey), texts.Get(MinutesKey));
        if (IsInvoking(DurationTickMethod))
            CancelInvoke(DurationTickMethod);
        durationSeconds = seconds < 0 ? 0 : seconds;
        if (label != null)
            label.SetText(TimeFormat.FormatDuration(durationSeconds, durationFormat));
        InvokeRepeating(DurationTickMethod, 1f, 1f);
    }

    public int GetDurationSeconds() { return durationSeconds; }

    public void TickDuration()
    {
        durationSeconds -= 1;
        if (durationSeconds < 60)
        {
            durationSeconds = 0;
            CancelInvoke(DurationTickMethod);
        }
        if (label != null)
            label.SetText(TimeFormat.FormatDuration(durationSeconds, durationFormat));
    }
}
