using System;
using System.Collections.Generic;
using System.Text;
using System.Text.RegularExpressions;

// Shapes a right-to-left text and then puts the pieces of each run of
// left-to-right material (words of Latin letters and digits with single
// spaces between them) into reading order inside it. A run starts and ends
// with a word, so the spaces around it stay where they are. The shaper
// already lays a left-to-right run out in reading order, words included, so
// a run is one piece: reversing the words would read them backwards.
public static class RtlTextUtil
{
    public const string RunPattern = ProtocolNames.Widgets.RtlRunPattern;
    public const string PiecePattern = ProtocolNames.Widgets.RtlPiecePattern;

    static readonly Regex s_Run = new Regex(RunPattern, RegexOptions.ECMAScript, TimeSpan.FromMilliseconds(100));
    static readonly Regex s_Piece = new Regex(PiecePattern, RegexOptions.ECMAScript, TimeSpan.FromMilliseconds(100));

    public static string ShapeKeepingRuns(string text, bool flag1, bool flag2, int lineLength, bool skipWhole)
    {
        return ReverseRunPieces(GameTextLabel.ShapeRightToLeft(text, flag1, flag2, lineLength), skipWhole);
    }

    // The run step alone, on an already shaped text.
    public static string ReverseRunPieces(string shaped, bool skipWhole)
    {
        if (string.IsNullOrEmpty(shaped))
            return shaped ?? "";
        string s = shaped;
        MatchCollection runs = s_Run.Matches(shaped);
        foreach (Match run in runs)
        {
            string value = run.Value;
            if (value.Trim().Length == 0)
                continue;
            if (skipWhole && value.Length >= s.Length - 1)
                continue;
            MatchCollection pieces = s_Piece.Matches(value);
            List<string> words = new List<string>(pieces.Count);
            foreach (Match piece in pieces)
                words.Add(piece.Value);
            words.Reverse();
            s = s.Replace(value, string.Join(RtlLabelFixer.DirectionMark, words.ToArray()));
        }
        return s;
    }
}
