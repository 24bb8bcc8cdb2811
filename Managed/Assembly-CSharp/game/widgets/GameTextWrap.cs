using System.Text;

// The game label's own line breaking: colour codes ("[RRGGBB]" and "[-]")
// and inline tags stay whole and cost no width of their own, words of
// Latin, Greek and Cyrillic letters and of digits stay together, and every
// ideograph (or other character of no word class) is a word of its own.
// Widths come from a measure callback in whole font pixels, so the routine
// runs the same with a real font and in tests. The word rule and the line
// end are the label's own (GameTextLabel.IsSameWord, GameTextLabel.EndLine).
public static class GameTextWrap
{
    // Width of `length` characters of the text from `start` in font
    // pixels, kerned against the previous character (0 for none).
    public delegate int Measure(string text, int start, int length, char previous);

    // Reads an inline tag at index i of the text; its length (0 for none)
    // and the text it shows.
    public delegate int TagReader(string text, int i, out string shown);

    // The length of a colour code or a closing code at index i ('['), 0 when
    // there is none: "[-]" is 3, "[RRGGBB]" with six hexadecimal digits that
    // write back as themselves upper-cased is 8.
    public static int ColorCodeLength(string text, int i)
    {
        if (i + 2 >= text.Length || text[i] != '[')
            return 0;
        if (text[i + 1] == '-' && text[i + 2] == ']')
            return 3;
        if (i + 7 >= text.Length || text[i + 7] != ']')
            return 0;
        for (int k = 1; k <= 6; ++k)
        {
            char c = text[i + k];
            bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!hex)
                return 0;
        }
        return 8;
    }

    // Breaks the text into lines of at most maxWidth font pixels and at most
    // maxLines lines (0: any number); text past the last line is cut.
    public static string Wrap(string text, int maxWidth, int maxLines, bool markup, Measure measure, TagReader tags)
    {
        if (string.IsNullOrEmpty(text) || maxWidth < 1)
            return text ?? "";
        StringBuilder built = new StringBuilder(text.Length + 8);
        int remaining = maxWidth;
        char previous = (char)0;
        int start = 0;
        int lines = 1;
        bool lineEmpty = true;
        bool multiLine = maxLines != 1;
        int length = text.Length;
        int m = 0;
        for (; m < length; ++m)
        {
            char c = text[m];
            if (c == '\n')
            {
                if (!multiLine || lines == maxLines)
                    break;
                built.Append(text, start, m - start + 1);
                remaining = maxWidth;
                lineEmpty = true;
                previous = (char)0;
                start = m + 1;
                ++lines;
                continue;
            }
            if (markup && c == '[')
            {
                int code = ColorCodeLength(text, m);
                if (code > 0)
                {
                    m += code - 1;
                    continue;
                }
            }
            int tagLength = 0;
            string tagText = null;
            if (markup && c == '<' && tags != null)
                tagLength = tags(text, m, out tagText);
            bool isTag = tagLength >= 1;
            if (!isTag && start < m && !GameTextLabel.IsSameWord(previous, c))
            {
                built.Append(text, start, m - start);
                lineEmpty = false;
                start = m;
            }
            int width = isTag ? measure(tagText ?? "", 0, (tagText ?? "").Length, previous) : measure(text, m, 1, previous);
            remaining -= width;
            bool linesLeft = multiLine && lines != maxLines;
            if (remaining < 0 && !lineEmpty && linesLeft)
            {
                // The pending word moves to a new line and is walked again.
                while (start < length && text[start] == ' ')
                    ++start;
                lineEmpty = true;
                remaining = maxWidth;
                previous = (char)0;
                GameTextLabel.EndLine(built);
                ++lines;
                m = start - 1;
                continue;
            }
            if (remaining < 0)
            {
                built.Append(text, start, m - start);
                if (!linesLeft)
                {
                    // Nothing more is shown.
                    start = length;
                    m = length;
                    break;
                }
                GameTextLabel.EndLine(built);
                lineEmpty = true;
                if (c == ' ')
                {
                    start = m + 1;
                    remaining = maxWidth;
                }
                else
                {
                    start = m;
                    remaining = maxWidth - width;
                }
                previous = (char)0;
                ++lines;
                // A tag that starts the new line is appended below, like
                // one that fits (nothing of the text is pending before it).
                if (!isTag)
                    continue;
            }
            if (isTag)
            {
                built.Append(text, start, m - start);
                built.Append(tagText);
                lineEmpty = false;
                previous = string.IsNullOrEmpty(tagText) ? (char)0 : tagText[tagText.Length - 1];
                m += tagLength - 1;
                start = m + 1;
                continue;
            }
            previous = c;
        }
        if (start < length)
            built.Append(text, start, (m < length ? m : length) - start);
        return built.ToString();
    }
}
