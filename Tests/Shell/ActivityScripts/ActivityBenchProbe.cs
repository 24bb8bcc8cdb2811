using System;
using System.Collections;
using System.Diagnostics;
using System.Text;
using GameJson;
using KorvaEngine;
using A = ProtocolNames.Activity;

// The event board's opening in the player: 100 events, each with a picture
// already in the session's cache, filled into the content kit's board and
// drawn, against the same 100 rows with no pictures (the floor), the two
// alternated in rounds of a random order (AlternatedRounds). Wall-clock
// milliseconds per opening (the fill and the frame that draws it, each
// side's median), the median of the rounds' ratios and managed heap growth
// per opening, one figure per line.
public class ActivityBenchProbe : MonoBehaviour
{
    // The test command's single run (KORVA_BENCH_ONCE=1) only shows that every
    // figure is measured.
    public static readonly int Openings = AlternatedRounds.BenchCount(10, 2);
    public const int Entries = 100;

    static void Figure(string name, double value)
    {
        Console.WriteLine("ActivityBench " + name + " " + value.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture));
    }

    static JsonData Board(bool pictures)
    {
        StringBuilder s = new StringBuilder("[");
        for (int i = 0; i < Entries; ++i)
        {
            s.Append(i > 0 ? "," : "").Append("{\"" + A.Link + "\": \"https://127.0.0.1/e" + i + "\"");
            if (pictures)
                s.Append(", \"" + A.Picture + "\": \"bench" + i + ".png\"");
            s.Append("}");
        }
        return JsonText.Parse(s.Append("]").ToString());
    }

    void Start() { StartCoroutine(Run()); }

    // One opening of the board with `list` (side 0 with pictures, 1 without):
    // the board cleared a frame before, then the fill and the frame that
    // draws it timed.
    static IEnumerator Open(EventBoardScreen board, JsonData list, int side, long[] heap, int[] openings, int[] shown,
                            Action<double> took)
    {
        long before = GC.GetTotalMemory(false);
        ActivityViews.ClearChildren(board.grid.transform);
        yield return null;
        Stopwatch clock = Stopwatch.StartNew();
        board.Populate(list, DateTime.Now);
        yield return new WaitForEndOfFrame();
        took(clock.Elapsed.TotalMilliseconds);
        heap[side] += GC.GetTotalMemory(false) - before;
        ++openings[side];
        shown[side] = 0;
        foreach (EventBoardEntry e in board.grid.GetComponentsInChildren<EventBoardEntry>())
            shown[side] += e.picture.gameObject.activeSelf ? 1 : 0;
    }

    IEnumerator Run()
    {
        // The pictures the board will find in the cache: one small texture each.
        for (int i = 0; i < Entries; ++i)
        {
            Texture2D t = new Texture2D(64, 32);
            ActivitySession.pictures.Put("bench" + i + ".png", t);
        }
        EventBoardScreen board = null;
        ScreenStack.Instance().OpenWithCallback(A.BoardPath, o => board = o != null ? o.GetComponent<EventBoardScreen>() : null);
        for (int i = 0; i < 600 && board == null; ++i)
            yield return null;
        if (board == null)
        {
            Console.WriteLine("ActivityBench no board");
            yield break;
        }
        yield return null;
        JsonData withPictures = Board(true), without = Board(false);
        // Per side: the heap's growth over its openings, their count, the
        // pictures its last opening showed.
        long[] heap = new long[2];
        int[] openings = new int[2], shown = new int[2];
        AlternatedRounds.Side boardSide = took => Open(board, withPictures, 0, heap, openings, shown, took);
        AlternatedRounds.Side floorSide = took => Open(board, without, 1, heap, openings, shown, took);
        AlternatedRounds rounds = new AlternatedRounds();
        yield return StartCoroutine(rounds.Run(this, boardSide, floorSide, Openings));
        for (int side = 0; side < 2; ++side)
        {
            string name = side == 0 ? "board" : "floor";
            Figure(name + "_ms_per_opening", side == 0 ? rounds.FirstMs : rounds.SecondMs);
            Figure(name + "_heap_kb_per_opening", heap[side] / 1024.0 / openings[side]);
            Figure(name + "_pictures_shown", shown[side]);
        }
        rounds.Print("ActivityBench", "board_over_floor");
        Console.WriteLine("ActivityBenchProbe done");
        Application.Quit();
    }
}
