using System.Runtime.CompilerServices;
using System.Text;

// Shapes text of a right-to-left language for display: each line is turned
// into the order its characters are drawn from left to right, Arabic letters
// take their joined forms and brackets are mirrored (GNU FriBidi underneath).
public static class RtlShaper
{
    const int RightToLeftBase = 1;
    const int NoJoining = 2;
    const int NoMirroring = 4;

    // text: logical order; rightToLeftBase: the paragraph runs right to left
    // (else its first strong character decides); noJoining, noMirroring turn
    // those steps off. A line length above 0 first breaks every paragraph
    // into lines of at most that many characters, at blanks where it can;
    // the lines keep their top-down order.
    public static string Shape(string text, bool rightToLeftBase, bool noJoining, bool noMirroring, int lineLength)
    {
        if (string.IsNullOrEmpty(text))
            return text;
        int flags = (rightToLeftBase ? RightToLeftBase : 0) | (noJoining ? NoJoining : 0) | (noMirroring ? NoMirroring : 0);
        StringBuilder shaped = new StringBuilder(text.Length + 8);
        int start = 0;
        while (start <= text.Length)
        {
            int end = text.IndexOf('\n', start);
            if (end < 0)
                end = text.Length;
            ShapeParagraph(text, start, end, flags, lineLength, shaped);
            if (end < text.Length)
                shaped.Append('\n');
            start = end + 1;
        }
        return shaped.ToString();
    }

    static void ShapeParagraph(string text, int start, int end, int flags, int lineLength, StringBuilder shaped)
    {
        bool first = true;
        while (start < end || first)
        {
            int lineEnd = end;
            if (lineLength > 0 && end - start > lineLength)
            {
                lineEnd = start + lineLength;
                int blank = text.LastIndexOf(' ', lineEnd, lineEnd - start);
                if (blank > start)
                    lineEnd = blank;
            }
            if (!first)
                shaped.Append('\n');
            first = false;
            if (lineEnd > start)
                shaped.Append(INTERNAL_ShapeLine(text.Substring(start, lineEnd - start), flags));
            start = lineEnd;
            // The blank a line was broken at starts no line.
            while (start < end && text[start] == ' ' && lineEnd < end)
                ++start;
        }
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern string INTERNAL_ShapeLine(string line, int flags);
}
