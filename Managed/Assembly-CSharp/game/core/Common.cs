using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;

// Placeholder filling of localised templates: "$d" or "d$" with a single
// decimal digit d stands for argument d.
public static class TextFormat
{
    // Put around every template under the right-to-left locale so the text
    // keeps its direction inside mixed lines.
    public const string RightToLeftMark = "\u200F";

    public static string Fill(string template, object[] args)
    {
        return Fill(template, args, GameConfig.GetLocale() == GameConfig.RightToLeftLocale);
    }

    public static string Fill(string template, object[] args, bool rightToLeft)
    {
        StringBuilder text = new StringBuilder(template);
        if (rightToLeft)
        {
            text.Insert(0, RightToLeftMark);
            text.Append(RightToLeftMark);
        }
        int pos = 0;
        while (pos < text.Length)
        {
            int at = IndexOf(text, '$', pos);
            if (at < 0)
                break;
            int argument;
            if (at + 1 < text.Length && IsDigit(text[at + 1]))
            {
                argument = text[at + 1] - '0';
                pos = argument < args.Length ? Replace(text, at, args[argument]) : at + 1;
            }
            else if (at > 0 && IsDigit(text[at - 1]))
            {
                argument = text[at - 1] - '0';
                pos = argument < args.Length ? Replace(text, at - 1, args[argument]) : at + 1;
            }
            else
                pos = at + 1;
        }
        return text.ToString();
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    static int IndexOf(StringBuilder text, char c, int from)
    {
        for (int i = from; i < text.Length; ++i)
            if (text[i] == c)
                return i;
        return -1;
    }

    // Replaces the two characters at `at` by the argument's text and returns
    // the index after it, so inserted texts are never scanned again.
    static int Replace(StringBuilder text, int at, object argument)
    {
        string value = argument != null ? argument.ToString() : "";
        text.Remove(at, 2);
        text.Insert(at, value);
        return at + value.Length;
    }
}

// Resource paths of the icons of item ids.
public static partial class IconPath
{
    public const string IconFolder = "Textures/Icons/ItemIcons/Small/";
    public const string LargeFolder = "Textures/Icons/Items/Large/";
    public const string FolderA = "Textures/Icons/Card/";
    public const string FolderB = "Textures/Icons/Skills/";
    public const string FolderC = "Textures/Icons/Backdrop/";
    // Four-character ids that start with this character name the icon of
    // their value modulo 7000.
    public const string FoldedPrefix = "7";
    public const string Unset = "0";
    public const string VariantSeparator = "_";
    // Five consecutive ids share each of these icons.
    static readonly string[] s_SharedNames = { "9106", "9111", "9116", "9121" };

    public static string ForId(string id) { return Resolve(id, Unset); }

    public static string Resolve(string id, string variant)
    {
        string name = id;
        if (IsFolded(id))
            name = (int.Parse(id, CultureInfo.InvariantCulture) % 7000).ToString(CultureInfo.InvariantCulture);
        name = Shared(name);
        string result = IconFolder + name;
        if (name == Unset)
            result += VariantSeparator + variant;
        return result;
    }

    public static string ResolveLarge(string id)
    {
        if (IsFolded(id))
            return LargeFolder + (int.Parse(id, CultureInfo.InvariantCulture) % 7000).ToString(CultureInfo.InvariantCulture);
        return LargeFolder + Shared(id);
    }

    public static string InFolderA(string id) { return FolderA + id; }
    public static string InFolderB(string id) { return FolderB + id; }
    public static string InFolderC(string id) { return FolderC + id; }

    static bool IsFolded(string id) { return id.Length == 4 && id.StartsWith(FoldedPrefix, StringComparison.Ordinal); }

    static string Shared(string name)
    {
        int v = int.Parse(name, CultureInfo.InvariantCulture);
        if (v >= 9106 && v <= 9125)
            return s_SharedNames[(v - 9106) / 5];
        return name;
    }
}

// Clock and duration texts.
public static class TimeFormat
{
    // The clock format, shared with the debug console's time stamps.
    public const string ClockFormat = "HH:mm:ss";

    public static string FormatClock(long seconds) { return FormatSeconds(seconds, ClockFormat); }

    // A day or more wraps into the date part, which a clock format hides.
    public static string FormatSeconds(long seconds, string format)
    {
        if (seconds < 0)
            seconds = 0;
        return new DateTime(0).AddSeconds(seconds).ToString(format, CultureInfo.InvariantCulture);
    }

    // Days, hours and minutes, each followed by its word of unitWords
    // ("day:hour:minute"), a unit shown only when it is above 0.
    public static string FormatDuration(long seconds, string unitWords)
    {
        if (seconds < 0)
            seconds = 0;
        string[] words = unitWords.Split(':');
        long days = seconds / 86400;
        long hours = (seconds - days * 86400) / 3600;
        long minutes = ((seconds - days * 86400) / 60) % 60;
        StringBuilder text = new StringBuilder();
        if (days > 0)
            text.Append(days.ToString(CultureInfo.InvariantCulture)).Append(words[0]);
        if (hours > 0)
            text.Append(hours.ToString(CultureInfo.InvariantCulture)).Append(words[1]);
        if (minutes > 0)
            text.Append(minutes.ToString(CultureInfo.InvariantCulture)).Append(words[2]);
        return text.ToString();
    }
}

// The rest of the game's small helpers: Unix time, short codes of numbers and
// glyph checks against a bitmap font.
public static class Common
{
    public const string BuildMark = "korva-services-1.0.0";
    public const string ShortCodeAlphabet = "0123456789ABCDEFGHIJKLMNPQRSTUVWXYZ";
    // A number text that has no short code.
    public const string NoShortCode = "0000000000";
    // Turns a count of seconds in decimal into a count of 100-nanosecond ticks.
    public const string TickSuffix = "0000000";

    static readonly DateTime s_Epoch = new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc);

    public static long UnixNow() { return (DateTime.UtcNow.Ticks - 621355968000000000L) / 10000000L; }

    public static DateTime FromUnixText(string text)
    {
        long ticks = long.Parse(text + TickSuffix, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture);
        return s_Epoch.AddTicks(ticks).ToLocalTime();
    }

    // A local time is taken back to UTC first, so that a time read with
    // FromUnixText gives its seconds back in every time zone.
    public static int ToUnixSeconds(DateTime dateTime)
    {
        if (dateTime.Kind == DateTimeKind.Local)
            dateTime = dateTime.ToUniversalTime();
        return (int)((double)(dateTime.Ticks - s_Epoch.Ticks) / 10000000.0);
    }

    public static string ShortCode(string numberText)
    {
        if (numberText == NoShortCode)
            return "";
        if (numberText.Length > 4)
            numberText = numberText.Substring(numberText.Length - 4);
        int n = int.Parse(numberText, CultureInfo.InvariantCulture);
        int b = ShortCodeAlphabet.Length;
        return new string(new char[] { ShortCodeAlphabet[n / b / b], ShortCodeAlphabet[(n / b) % b], ShortCodeAlphabet[n % b] });
    }

    public static string ReplaceMissingGlyphs(string text, string replacement, UIFontAsset font)
    {
        if (string.IsNullOrEmpty(text))
            return text;
        UIBitmapFontData bitmap = font.GetBitmapFont();
        StringBuilder result = new StringBuilder(text.Length);
        foreach (char c in text)
        {
            if (char.IsWhiteSpace(c) || (bitmap != null && bitmap.GetGlyph(c) != null))
                result.Append(c);
            else
                result.Append(replacement);
        }
        return result.ToString();
    }
}

// Finds where a leading markup element of a label text ends, so that line
// wrapping can keep the element as one unit.
public static class MarkupScanner
{
    public const string TagOpening = "<";
    public const string UnclosedLine = "markup element left open";

    static Stack<string> tagStack = new Stack<string>();
    static string innerText = "";
    static readonly string[] knownTags = { "b", "i", "font" };

    public static string GetInnerText() { return innerText; }

    public static int FindElementEnd(string text)
    {
        if (!text.StartsWith(TagOpening, StringComparison.Ordinal))
            return 0;
        tagStack.Clear();
        StringBuilder inner = new StringBuilder();
        int tagStart = -1, end = 0;
        char quote = '\0';
        for (int i = 0; i < text.Length; ++i)
        {
            char c = text[i];
            if (c == '"' || c == '\'')
            {
                if (quote == '\0')
                    quote = c;
                else if (quote == c)
                    quote = '\0';
            }
            if (c == '<' && quote == '\0')
            {
                if (tagStart < 0)
                    tagStart = i;
                continue;
            }
            if (c == '>' && tagStart >= 0 && quote == '\0')
            {
                string tag = text.Substring(tagStart, i - tagStart + 1);
                if (Accept(tag))
                {
                    end = i + 1;
                    tagStart = -1;
                    if (tagStack.Count == 0)
                        break;
                }
                else
                    inner.Append(tag);
                continue;
            }
            if (tagStart < 0)
                inner.Append(c);
        }
        innerText = inner.ToString();
        if (tagStack.Count > 0)
            DebugConsole.LogTimed(UnclosedLine);
        return end;
    }

    static bool Accept(string tag)
    {
        bool closing = tag.Length > 1 && tag[1] == '/';
        int i = closing ? 2 : 1;
        int last = tag.Length - 1;
        while (i < last && char.IsWhiteSpace(tag[i]))
            ++i;
        int start = i;
        while (i < last && !char.IsWhiteSpace(tag[i]))
            ++i;
        string name = tag.Substring(start, i - start);
        if (!closing)
        {
            if (Array.IndexOf(knownTags, name) < 0)
                return false;
            tagStack.Push(name);
            return true;
        }
        if (tagStack.Count == 0 || tagStack.Peek() != name)
            return false;
        tagStack.Pop();
        return true;
    }
}
