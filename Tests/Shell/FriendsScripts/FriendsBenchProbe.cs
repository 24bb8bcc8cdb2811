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
// refilled and the whole frame's time. One figure per line.
public class FriendsBenchProbe : MonoBehaviour
{
    // The test command's single run (KORVA_BENCH_ONCE=1) only shows that every
    // figure is measured: a few frames do that.
    public static readonly int Frames = Environment.GetEnvironmentVariable("KORVA_BENCH_ONCE") == "1" ? 60 : 600;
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

    IEnumerator Measure(string name, bool drag)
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
        Transform panel = list.clipPanel.transform;
        float step = list.RowStep();
        float span = (Friends - 10) * step, y = 0f, speed = 37f;
        List<double> steps = new List<double>(Frames), frames = new List<double>(Frames);
        long grown = 0;
        list.refills = 0;
        Stopwatch watch = new Stopwatch(), frame = Stopwatch.StartNew();
        for (int f = 0; f < Frames; ++f)
        {
            if (drag)
            {
                y += speed;
                if (y > span || y < 0f)
                {
                    speed = -speed;
                    y = Mathf.Clamp(y, 0f, span);
                }
            }
            panel.localPosition = new Vector3(0f, y, 0f);
            long before = GC.GetTotalMemory(false);
            watch.Reset();
            watch.Start();
            list.UpdateRows();
            watch.Stop();
            long after = GC.GetTotalMemory(false);
            if (after > before)
                grown += after - before;
            steps.Add(watch.Elapsed.TotalMilliseconds * 1000.0);
            yield return null;
            frames.Add(frame.Elapsed.TotalMilliseconds);
            frame.Reset();
            frame.Start();
        }
        steps.Sort();
        frames.Sort();
        Figure(name + "_p99_us", steps[(int)(steps.Count * 0.99)]);
        Figure(name + "_median_us", steps[steps.Count / 2]);
        Figure(name + "_heap_bytes_per_frame", (double)grown / Frames);
        Figure(name + "_refills_per_frame", (double)list.refills / Frames);
        Figure(name + "_frame_median_ms", frames[frames.Count / 2]);
        Figure(name + "_rows", list.grid.transform.childCount);
        Destroy(screen);
        yield return null;
    }

    IEnumerator Start()
    {
        while (TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) == null)
            yield return null;
        yield return StartCoroutine(Measure("drag", true));
        yield return StartCoroutine(Measure("floor", false));
        Console.WriteLine("FriendsBenchProbe done");
        Application.Quit();
    }
}
