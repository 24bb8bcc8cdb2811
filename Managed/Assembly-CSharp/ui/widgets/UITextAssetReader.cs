using System;
using System.Collections.Generic;
using System.Text;
using KorvaEngine;

// Reads a language file: UTF-8 text, one "key = value" pair per line. Control
// bytes before a line are skipped, so empty lines and CR LF line ends never
// count; a line starting with the comment marker is ignored.
public class UITextAssetReader
{
    public const string CommentMarker = "//";
    // The escape a value writes for a line break, and the break it becomes.
    public const string LineBreakEscape = "\\n";
    public const string LineBreak = "\n";

    static readonly char[] s_KeySeparator = { '=' };

    byte[] data;
    int readPosition;

    public UITextAssetReader(byte[] bytes) { data = bytes; }

    public UITextAssetReader(TextAsset asset) { data = asset != null ? asset.bytes : null; }

    public bool CanRead() { return data != null && readPosition < data.Length; }

    // The next line, or null at the end.
    public string ReadLine()
    {
        int length = data != null ? data.Length : 0;
        while (readPosition < length && data[readPosition] < 32)
            ++readPosition;
        if (readPosition >= length)
        {
            readPosition = length;
            return null;
        }
        int end = readPosition;
        while (end < length && data[end] != 10 && data[end] != 13)
            ++end;
        string line = Encoding.UTF8.GetString(data, readPosition, end - readPosition);
        readPosition = end + 1;
        return line;
    }

    public Dictionary<string, string> ReadKeyValues()
    {
        Dictionary<string, string> table = new Dictionary<string, string>();
        while (CanRead())
        {
            string line = ReadLine();
            if (line == null)
                break;
            if (line.StartsWith(CommentMarker, StringComparison.Ordinal))
                continue;
            string[] parts = line.Split(s_KeySeparator, 2, StringSplitOptions.RemoveEmptyEntries);
            if (parts.Length != 2)
                continue;
            string key = parts[0].Trim();
            string value = parts[1].Trim().Replace(LineBreakEscape, LineBreak);
            table[key] = value;
        }
        return table;
    }
}
