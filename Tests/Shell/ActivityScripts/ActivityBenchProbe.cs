using System;
using System.Collections;
using System.Diagnostics;
using System.Text;
using GameJson;
using KorvaEngine;
using A = ProtocolNames.Activity;

// The event board's opening in the player: 100 events, each with a picture
// already in the session's cache, filled into the content kit's board and
// drawn, against the same 100 rows with no pictures (the floor). Wall-clock
// milliseconds per opening (the fill and the frame that draws it) and
// managed heap growth per opening, one figure per line.
public class ActivityBenchProbe : MonoBehaviour
{
    // The test command's single run (KORVA_BENCH_ONCE=1) only shows that every
    // figure is measured.
    public static readonly int Openings = Environment.GetEnvironmentVariable("KORVA_BENCH_ONCE") == "1" ? 2 : 10;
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
        foreach (bool pictures in new[] { true, false })
        {
            JsonData list = pictures ? withPictures : without;
            double ms = 0;
            long heap = GC.GetTotalMemory(false);
            int shown = 0;
            for (int n = 0; n < Openings; ++n)
            {
                ActivityViews.ClearChildren(board.grid.transform);
                yield return null;
                Stopwatch clock = Stopwatch.StartNew();
                board.Populate(list, DateTime.Now);
                yield return new WaitForEndOfFrame();
                ms += clock.Elapsed.TotalMilliseconds;
                shown = 0;
                foreach (EventBoardEntry e in board.grid.GetComponentsInChildren<EventBoardEntry>())
                    shown += e.picture.gameObject.activeSelf ? 1 : 0;
            }
            string name = pictures ? "board" : "floor";
            Figure(name + "_ms_per_opening", ms / Openings);
            Figure(name + "_heap_kb_per_opening", (GC.GetTotalMemory(false) - heap) / 1024.0 / Openings);
            Figure(name + "_pictures_shown", shown);
        }
        Console.WriteLine("ActivityBenchProbe done");
        Application.Quit();
    }
}
