using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using System.Text.RegularExpressions;
using System.Threading;

// Masks banned words in player-typed text before it is shown or sent. The
// nine patterns are alternations of the word lists below; each is compiled
// once and matched with a time-out, so that a long or hostile text cannot
// stall a frame. Words are escaped into the patterns (a listed word is
// never read as pattern syntax) and longer words come first, so a word that
// contains a shorter listed word is masked whole.
public class TextFilter
{
    // Removed from the text first, so typed text cannot pose as the escape
    // that the backslash becomes.
    public const string EscapeFour = ProtocolNames.Widgets.FilterEscapeFour;
    public const string EscapeFive = ProtocolNames.Widgets.FilterEscapeFive;
    public const string Source = ProtocolNames.Widgets.FilterSource;
    public const string MaskText = ProtocolNames.Codes.Mask;
    public const string TimeoutLine = ProtocolNames.Widgets.FilterTimedOut;
    public static readonly TimeSpan MatchTimeout = TimeSpan.FromMilliseconds(100);

    public static readonly string Pattern1;
    public static readonly string Pattern2;
    public static readonly string Pattern3;
    public static readonly string Pattern4;
    public static readonly string Pattern5;
    public static readonly string Pattern6;
    public static readonly string Pattern7;
    public static readonly string Pattern8;
    public static readonly string Pattern9;

    static readonly Regex[] s_Plain;
    static readonly Regex[] s_IgnoreCase;

    // The game's word lists, one per pattern.
    static readonly string[][] s_Lists = {
        new[] { "damn", "dammit", "darn", "crap", "crud", "bloody" },
        new[] { "idiot", "idiots", "moron", "morons", "stupid", "dumb", "dumbass", "loser", "imbecile" },
        new[] { "scam", "scammer", "hack", "hacker", "cheat", "cheater", "exploit", "botting" },
        new[] { "gold seller", "cheap gold", "free gems", "sell account", "buy account" },
        new[] { "kill yourself", "kys", "die noob" },
        new[] { "nazi", "racist", "bigot" },
        new[] { "admin", "moderator", "gamemaster", "official" },
        null,
        new[] { "http://", "https://", "www.", ".com", ".net" },
    };

    // The eighth pattern is no list: a run of eight or more of one
    // character (flooding).
    const string FloodPattern = "(.)\\1{7,}";

    static TextFilter()
    {
        string[] patterns = new string[9];
        for (int i = 0; i < 9; ++i)
            patterns[i] = s_Lists[i] != null ? Alternation(s_Lists[i]) : FloodPattern;
        Pattern1 = patterns[0];
        Pattern2 = patterns[1];
        Pattern3 = patterns[2];
        Pattern4 = patterns[3];
        Pattern5 = patterns[4];
        Pattern6 = patterns[5];
        Pattern7 = patterns[6];
        Pattern8 = patterns[7];
        Pattern9 = patterns[8];
        s_Plain = PlainPatterns(MatchTimeout);
        s_IgnoreCase = IgnoreCasePatterns(MatchTimeout);
    }

    // Where the time-out line goes: the engine log (tests without the engine
    // take it).
    public static Action<string> warn = line => KorvaEngine.Debug.LogWarning(line);

    // The seven patterns matched as they stand, with the given time-out.
    public static Regex[] PlainPatterns(TimeSpan timeout)
    {
        string[] patterns = { Pattern1, Pattern2, Pattern3, Pattern4, Pattern5, Pattern6, Pattern7 };
        Regex[] compiled = new Regex[patterns.Length];
        for (int i = 0; i < patterns.Length; ++i)
            compiled[i] = new Regex(patterns[i], RegexOptions.CultureInvariant, timeout);
        return compiled;
    }

    // The flood and address patterns, matched without regard to case.
    public static Regex[] IgnoreCasePatterns(TimeSpan timeout)
    {
        return new[] {
            new Regex(Pattern8, RegexOptions.IgnoreCase | RegexOptions.CultureInvariant, timeout),
            new Regex(Pattern9, RegexOptions.IgnoreCase | RegexOptions.CultureInvariant, timeout) };
    }

    // The words, lower-cased in the invariant culture, escaped and longest
    // first.
    public static string Alternation(string[] words)
    {
        List<string> sorted = new List<string>();
        foreach (string w in words)
            if (!string.IsNullOrEmpty(w))
                sorted.Add(w.ToLowerInvariant());
        sorted.Sort((a, b) => b.Length != a.Length ? b.Length - a.Length : string.CompareOrdinal(a, b));
        StringBuilder p = new StringBuilder();
        for (int i = 0; i < sorted.Count; ++i)
        {
            if (i > 0)
                p.Append('|');
            p.Append(Regex.Escape(sorted[i]));
        }
        return p.ToString();
    }

    static string RemoveAll(string text, string piece)
    {
        string s = text;
        while (s.IndexOf(piece, StringComparison.Ordinal) >= 0)
            s = s.Replace(piece, "");
        return s;
    }

    // The masked form of a player-typed text. A match that runs out of time
    // masks the whole text: the text is refused rather than let through.
    public static string Mask(string text) { return Mask(text, true); }

    // The chat line's variant skips the lower-casing.
    public static string Mask(string text, bool lowerCase) { return MaskWith(text, lowerCase, s_Plain, s_IgnoreCase); }

    // The mask's steps with the given patterns: those matched as they stand,
    // then those matched without regard to case (the filter's own are the
    // nine patterns above).
    public static string MaskWith(string text, bool lowerCase, Regex[] plain, Regex[] ignoreCase)
    {
        if (string.IsNullOrEmpty(text))
            return text ?? "";
        // Removed until neither is left: a removal of either must not join
        // the pieces around it into a new escape text of the other kind.
        string s = text;
        string before;
        do
        {
            before = s;
            s = RemoveAll(RemoveAll(s, EscapeFour), EscapeFive);
        } while (s.Length != before.Length);
        s = s.Replace(Source, EscapeFour);
        if (lowerCase)
            s = s.ToLower(CultureInfo.InvariantCulture);
        try
        {
            for (int i = 0; i < plain.Length; ++i)
                s = plain[i].Replace(s, MaskText);
            for (int i = 0; i < ignoreCase.Length; ++i)
                s = ignoreCase[i].Replace(s, MaskText);
        }
        catch (RegexMatchTimeoutException)
        {
            warn(TimeoutLine + text.Length);
            return MaskText;
        }
        return s;
    }
}

// Builds the text filter and runs its steps once on a worker thread, so that
// the first text a player submits is not also the frame in which the
// filter's nine patterns are parsed and the runtime compiles its regular
// expressions (about 30 ms on the main thread). A class of its own: the
// first call of any of the filter's static methods runs the filter's static
// initialiser on the calling thread, which is the work moved here. Later
// calls do nothing. The worker's patterns have no time-out, so a busy
// machine slowing the preparation logs nothing.
public static class TextFilterPreparation
{
    // A text that some patterns match (a listed word, a flood, an address),
    // so that the replacing is compiled as well as the matching.
    const string Text = "Damn aaaaaaaa www.";
    static readonly object s_Lock = new object();
    static bool s_Started;

    public static void Start()
    {
        lock (s_Lock)
        {
            if (s_Started)
                return;
            s_Started = true;
        }
        Thread worker = new Thread(Run);
        worker.IsBackground = true;
        worker.Start();
    }

    // A failure here changes nothing: the first mask then does the work.
    static void Run()
    {
        try
        {
            TextFilter.MaskWith(Text, true, TextFilter.PlainPatterns(Regex.InfiniteMatchTimeout),
                                TextFilter.IgnoreCasePatterns(Regex.InfiniteMatchTimeout));
        }
        catch (Exception)
        {
        }
    }
}
