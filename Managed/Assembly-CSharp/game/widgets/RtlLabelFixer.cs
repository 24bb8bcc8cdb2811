using System;
using System.Text;
using KorvaEngine;

// Beside a game text label, in the right-to-left locale: turns the label's
// keyed text into fixed text at start, so the key no longer replaces it,
// and optionally puts the characters into display order itself instead of
// letting the label shape them.
public class RtlLabelFixer : MonoBehaviour
{
    public const string DirectionMark = ProtocolNames.Widgets.RtlMark;
    // A line-break escape comes out of the character reversal backwards.
    public const string ReversedBreak = ProtocolNames.Widgets.RtlReversedBreak;
    public const string LineBreak = ProtocolNames.Widgets.RtlLineBreak;

    public GameTextLabel label;
    public string savedKey;
    public bool reverseChars;

    public void Start()
    {
        if (!string.Equals(GameConfig.GetLocale(), GameConfig.RightToLeftLocale, StringComparison.Ordinal))
            return;
        label = GetComponent<GameTextLabel>();
        if (label == null)
            return;
        savedKey = label.GetTextKey();
        string t = label.GetText();
        label.SetTextKey("");
        label.SetText(t + DirectionMark);
        if (!reverseChars)
            return;
        label.SetRightToLeft(false);
        label.SetText(Reverse(label.GetText()));
        label.SetText(label.GetText().Replace(ReversedBreak, LineBreak));
    }

    // The characters in reverse order (a surrogate pair stays in order).
    public static string Reverse(string text)
    {
        if (string.IsNullOrEmpty(text))
            return text ?? "";
        StringBuilder b = new StringBuilder(text.Length);
        for (int i = text.Length - 1; i >= 0; --i)
        {
            if (char.IsLowSurrogate(text[i]) && i > 0 && char.IsHighSurrogate(text[i - 1]))
            {
                b.Append(text[i - 1]).Append(text[i]);
                --i;
            }
            else
                b.Append(text[i]);
        }
        return b.ToString();
    }

    // What the fixer does to a text with character reversal on, after the
    // direction mark: reversed, and the reversed line-break escapes mended.
    public static string FixReversed(string text)
    {
        return Reverse(text + DirectionMark).Replace(ReversedBreak, LineBreak);
    }
}
