using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.Text;
using GameJson;
using KorvaEngine;

// The friend list's frame work in the player, on the content kit's screen
// and row prefabs: 500 friends dragged up and down for 600 frames over the
// ten recycled rows, against the same ten rows standing still (the floor).
// Each frame's recycling step (slots moved and rows refilled) is timed on
// the wall clock, with the managed heap's growth during the step, the rows
// refilled and the whole frame's time. The two lists run in alternated runs
// of frames, in a random order (AlternatedRounds); "drag_over_floor" is the
// median of the runs' median steps' ratios. One figure per line.
public class FriendsBenchProbe : MonoBehaviour
{
    // The test command's single run (KORVA_BENCH_ONCE=1) only shows that every
    // figure is measured: a few frames do that.
    public static readonly int Frames = AlternatedRounds.BenchCount(600, 60);
    public const int Friends = 500;

    static void Figure(string name, double value)
    {
        Console.WriteLine("FriendsBench " + name + " " + value.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture));
    }

    static Response FriendAnswer()
    {
        StringBuilder list = new StringBuilder();
        for (int i = 0; i < Friends; ++i)
            list.Append(i > 0 ? ", " : "").Append("{\"uid\": \"f").Append(i).Append("\", \"nickname\": \"Friend ").Append(i)
                .Append("\", \"level\": ").Append(1 + i % 90).Append(", \"rank_no\": \"").Append(100 + i).Append("\", \"wins\": ").Append(i % 7)
                .Append(", \"losses\": 2, \"face\": \"101\", \"can_claim\": ").Append(i % 2 == 0 ? "true" : "false").Append(", \"can_send\": true}");
        JsonData data = JsonText.Parse("{\"" + ProtocolNames.Friends.ListMember + "\": [" + list + "]}");
        FriendBook.Store(data);
        Response answer = new Response();
        answer.SetRoot(JsonText.Parse("{\"" + ProtocolNames.Members.Code + "\": 1, \"" + ProtocolNames.Members.Data + "\": " + JsonText.Write(data) + "}"));
        return answer;
    }

    // One side of the pair: a friend list screen, dragged or still, and what
    // its timed frames measured.
    sealed class ListSide
    {
        public string name;
        public bool drag;
        public GameObject screen;
        public FriendListScreen list;
        public Transform panel;
        public float span, y, speed = 37f;
        public List<double> steps = new List<double>(Frames), frames = new List<double>(Frames);
        public long grown;
        public int frameCount;
    }

    IEnumerator MakeList(ListSide side)
    {
        KorvaEngine.Object prefab = null;
        bool loaded = false;
        AssetLoader.Instance().LoadAsync(ScreenStack.ScreenFolder + ProtocolNames.Friends.ListScreenPath, p => { prefab = p; loaded = true; });
        while (!loaded)
            yield return null;
        GameObject screen = Instantiate(prefab) as GameObject;
        ScreenStack stack = ScreenStack.Instance();
        if (stack.uiCamera != null)
            screen.transform.parent = stack.uiCamera.transform;
        screen.transform.localScale = Vector3.one;
        screen.transform.localPosition = Vector3.zero;
        FriendListScreen list = screen.GetComponent<FriendListScreen>();
        list.enabled = false;
        list.FindScrollParts();
        if (list.scrollArea != null)
            list.scrollArea.enabled = false;
        list.AwaitAnswers();
        list.OnFriendList(FriendAnswer());
        yield return null;
        side.screen = screen;
        side.list = list;
        side.panel = list.clipPanel.transform;
        side.span = (Friends - 10) * list.RowStep();
        list.refills = 0;
        screen.SetActive(false);
        yield return null;
    }

    // A run of `count` frames of one list, the other put away: a frame to
    // settle, then each frame's recycling step and the whole frame timed;
    // hands over the run's median step in microseconds.
    static IEnumerator Step(ListSide side, ListSide other, int count, Action<double> took)
    {
        other.screen.SetActive(false);
        side.screen.SetActive(true);
        yield return null;
        List<double> run = new List<double>(count);
        Stopwatch watch = new Stopwatch(), frame = Stopwatch.StartNew();
        for (int f = 0; f < count; ++f)
        {
            if (side.drag)
            {
                side.y += side.speed;
                if (side.y > side.span || side.y < 0f)
                {
                    side.speed = -side.speed;
                    side.y = Mathf.Clamp(side.y, 0f, side.span);
                }
            }
            side.panel.localPosition = new Vector3(0f, side.y, 0f);
            long before = GC.GetTotalMemory(false);
            watch.Reset();
            watch.Start();
            side.list.UpdateRows();
            watch.Stop();
            long after = GC.GetTotalMemory(false);
            if (after > before)
                side.grown += after - before;
            run.Add(watch.Elapsed.TotalMilliseconds * 1000.0);
            yield return null;
            side.frames.Add(frame.Elapsed.TotalMilliseconds);
            frame.Reset();
            frame.Start();
        }
        side.frameCount += count;
        side.steps.AddRange(run);
        took(AlternatedRounds.Median(run));
    }

    static void Report(ListSide side)
    {
        side.steps.Sort();
        side.frames.Sort();
        Figure(side.name + "_p99_us", side.steps[(int)(side.steps.Count * 0.99)]);
        Figure(side.name + "_median_us", side.steps[side.steps.Count / 2]);
        Figure(side.name + "_heap_bytes_per_frame", (double)side.grown / side.frameCount);
        Figure(side.name + "_refills_per_frame", (double)side.list.refills / side.frameCount);
        Figure(side.name + "_frame_median_ms", side.frames[side.frames.Count / 2]);
        Figure(side.name + "_rows", side.list.grid.transform.childCount);
    }

    IEnumerator Start()
    {
        while (TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) == null)
            yield return null;
        ListSide drag = new ListSide { name = "drag", drag = true }, floor = new ListSide { name = "floor", drag = false };
        yield return StartCoroutine(MakeList(drag));
        yield return StartCoroutine(MakeList(floor));
        // The frames in runs of Frames / 20, the two lists' runs alternated in
        // a random order; the untimed first round's steps and frames are left
        // out of the distributions.
        const int RoundCount = 20;
        int count = Math.Max(1, Frames / RoundCount);
        AlternatedRounds rounds = new AlternatedRounds();
        yield return StartCoroutine(rounds.Run(this, took => Step(drag, floor, count, took), took => Step(floor, drag, count, took), RoundCount));
        foreach (ListSide side in new[] { drag, floor })
        {
            side.steps.RemoveRange(0, count);
            side.frames.RemoveRange(0, count);
        }
        Report(drag);
        Report(floor);
        rounds.Print("FriendsBench", "drag_over_floor");
        Destroy(drag.screen);
        Destroy(floor.screen);
        yield return null;
        Console.WriteLine("FriendsBenchProbe done");
        Application.Quit();
    }
}
