using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.Text;
using GameJson;
using KorvaEngine;
using T = ProtocolNames.Territory;

// The territory map's frame time under plot pushes: the content kit's map of
// 33 plots bound to a record of the probe's own, in blocks of frames with no
// pushes (the floor) alternated with as many frames with 100 owner pushes a
// second of game time (each one socket line to the player from the
// territory's sender, through the chat's line handling, the push's checks
// and a rebind of the 33 plots). Wall-clock frame times, one figure a line.
public class TerritoryBenchProbe : MonoBehaviour
{
    public static readonly int Frames = AlternatedRounds.BenchCount(600, 60);
    public const float PushesPerSecond = 100f;
    // The frames of a block, and the measured rounds of a floor block and a
    // pushed block each.
    public const int BlockFrames = 60;
    public static readonly int Rounds = Frames / BlockFrames;

    float owed = 0f;
    int pushes = 0;
    Protocol.ServerToTarget line = new Protocol.ServerToTarget();

    // A block of frames, with owner pushes at the bench's rate or with none
    // (the floor): each frame's wall time, and each push's handling.
    IEnumerator FrameBlock(bool pushing, Stopwatch clock, List<double> frames, List<double> handling)
    {
        ChatCenter chat = ChatCenter.Instance();
        for (int i = 0; i < BlockFrames; ++i)
        {
            double before = clock.Elapsed.TotalMilliseconds;
            if (pushing)
            {
                owed += PushesPerSecond * Time.deltaTime;
                while (owed >= 1f)
                {
                    owed -= 1f;
                    int plot = 1 + pushes % 33;
                    line.text4 = "[{\"" + T.PlotId + "\":\"" + plot + "\",\"" + T.PlotOwner + "\":\"" + (1 + (pushes / 33 + plot) % 5) + "\"}]";
                    double start = clock.Elapsed.TotalMilliseconds;
                    ChatEvents.OnTargetLine(chat, line);
                    handling.Add(clock.Elapsed.TotalMilliseconds - start);
                    ++pushes;
                }
            }
            yield return null;
            frames.Add(clock.Elapsed.TotalMilliseconds - before);
        }
    }

    static void Figure(string name, double value)
    {
        Console.WriteLine("TerritoryBench " + name + " " + value.ToString("0.###", CultureInfo.InvariantCulture));
    }

    void Start() { StartCoroutine(Run()); }

    static string RecordText()
    {
        StringBuilder plots = new StringBuilder("{");
        for (int id = 1; id <= 33; ++id)
        {
            int row = (id - 1) / 11, col = (id - 1) % 11;
            List<string> near = new List<string>();
            if (row > 0) near.Add((id - 11).ToString(CultureInfo.InvariantCulture));
            if (row < 2) near.Add((id + 11).ToString(CultureInfo.InvariantCulture));
            if (col > 0) near.Add((id - 1).ToString(CultureInfo.InvariantCulture));
            if (col < 10) near.Add((id + 1).ToString(CultureInfo.InvariantCulture));
            plots.Append(id > 1 ? "," : "").AppendFormat(CultureInfo.InvariantCulture,
                "\"{0}\":{{\"owner\":\"{1}\",\"flag\":0,\"capacity\":100,\"name\":\"Plot {0}\",\"stock\":{{\"1\":{2},\"2\":10,\"3\":20,\"4\":30}},\"neighbours\":\"{3}\"}}",
                id, 1 + (id - 1) % 5, id * 3 % 90, string.Join(",", near.ToArray()));
        }
        plots.Append('}');
        string slot = "{\"name\":\"A\",\"type\":\"11\",\"v2\":\"20\",\"v3\":\"40\",\"v4\":\"60\",\"v5\":\"0\",\"v6\":\"0\"}";
        return "{\"board_no\":\"41\",\"first\":{\"1\":12,\"2\":8,\"3\":5,\"4\":8},\"second\":{\"1\":{\"left\":5}},\"third\":" + plots +
               ",\"slots\":[" + slot + "," + slot + "," + slot + "," + slot + "],\"cooldowns\":[0,0,0,0]" +
               ",\"b01\":\"2\",\"b02\":\"7\",\"b03\":\"0\",\"b04\":\"3\",\"b05\":\"9999\",\"b06\":\"1\",\"b07\":\"2\",\"b08\":\"3\",\"b10\":\"2\"}";
    }

    static double Median(List<double> values)
    {
        List<double> sorted = new List<double>(values);
        sorted.Sort();
        return sorted.Count > 0 ? sorted[sorted.Count / 2] : 0;
    }

    static double Mean(List<double> values)
    {
        double sum = 0;
        foreach (double v in values)
            sum += v;
        return values.Count > 0 ? sum / values.Count : 0;
    }

    static double Percentile(List<double> values, double share)
    {
        List<double> sorted = new List<double>(values);
        sorted.Sort();
        return sorted.Count > 0 ? sorted[Math.Min(sorted.Count - 1, (int)(sorted.Count * share))] : 0;
    }

    IEnumerator Run()
    {
        for (int i = 0; i < 1200 && TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) == null; ++i)
            yield return null;
        PlayerSession.Instance().player = new PlayerData(JsonText.Parse("{\"id\": \"1001\", \"name\": \"Ann\", \"level\": 12, \"" +
                                                                          ProtocolNames.Player.Currency + "\": 290}"));
        JsonData data = JsonText.Parse(RecordText());
        string why;
        RecordStore.Instance().territory = TerritoryRecord.Build(RecordBoard.Parse(data), data, out why);
        if (why != null)
        {
            Console.WriteLine("TerritoryBench record refused: " + why);
            Application.Quit();
            yield break;
        }
        ScreenStack.Instance().Open(T.MapScreenPath);
        TerritoryMapScreen map = null;
        for (int i = 0; i < 1200 && (map = FindObjectOfType(typeof(TerritoryMapScreen)) as TerritoryMapScreen) == null; ++i)
            yield return null;
        if (map == null)
        {
            Console.WriteLine("TerritoryBench no map");
            Application.Quit();
            yield break;
        }
        // No server here: the map's own refresh timer stops, the probe hands
        // it the record once.
        map.CancelInvoke(TerritoryMapScreen.RefreshTimer);
        map.OnRecordBoard(0);
        for (int i = 0; i < 30; ++i)
            yield return null;

        // The floor's frames and the pushed frames alternate in blocks, each
        // round's order drawn at random after an untimed first round of both
        // (AlternatedRounds); a round's ratio is its pushed block's median frame
        // over its floor block's.
        List<double> floor = new List<double>(), pushed = new List<double>(), handling = new List<double>();
        Stopwatch clock = Stopwatch.StartNew();
        line.kind = 204;
        line.text1 = T.PushSender;
        line.text2 = T.PushSender;
        AlternatedRounds pair = new AlternatedRounds();
        for (int round = -1; round < Rounds; ++round)
        {
            List<double> floorBlock = new List<double>(), pushBlock = new List<double>();
            bool pushFirst = pair.FirstGoesFirst();
            for (int side = 0; side < 2; ++side)
            {
                bool pushing = (side == 0) == pushFirst;
                yield return StartCoroutine(FrameBlock(pushing, clock, pushing ? pushBlock : floorBlock, handling));
            }
            if (round < 0)
            {
                handling.Clear();
                continue;
            }
            floor.AddRange(floorBlock);
            pushed.AddRange(pushBlock);
            pair.Add(Median(pushBlock), Median(floorBlock));
        }
        // The parts of one push's handling, apart: the JSON parse and checks
        // alone, then the map's full rebind of the 33 plots alone (a
        // record refresh; an owner push rebinds only the plots it touched).
        List<double> parse = new List<double>();
        List<double> rebind = new List<double>();
        for (int i = 0; i < 200; ++i)
        {
            string text = "[{\"" + T.PlotId + "\":\"" + (1 + i % 33) + "\",\"" + T.PlotOwner + "\":\"" + (1 + i % 5) + "\"}]";
            double start = clock.Elapsed.TotalMilliseconds;
            string refused;
            JsonData list = TerritoryRules.ParsePush(text, out refused);
            if (refused != null || TerritoryRules.CheckOwnersPush(list) != null)
                Console.WriteLine("TerritoryBench push refused: " + (refused ?? "owners"));
            parse.Add(clock.Elapsed.TotalMilliseconds - start);
            start = clock.Elapsed.TotalMilliseconds;
            map.Refresh(2);
            rebind.Add(clock.Elapsed.TotalMilliseconds - start);
        }
        int owned = 0;
        foreach (TerritoryPlot p in map.plots)
            owned += p.picture != null && p.picture.GetImageName() != T.PlotPictureNone ? 1 : 0;
        Figure("frames", Frames);
        Figure("pushes", pushes);
        Figure("pushes_per_game_second", pushes / ((Rounds + 1) * BlockFrames * Time.deltaTime));
        Figure("floor_frame_ms_median", Median(floor));
        Figure("floor_frame_ms_mean", Mean(floor));
        Figure("floor_frame_ms_p99", Percentile(floor, 0.99));
        Figure("push_frame_ms_median", Median(pushed));
        Figure("push_frame_ms_mean", Mean(pushed));
        Figure("push_frame_ms_p99", Percentile(pushed, 0.99));
        pair.Print("TerritoryBench", "push_over_floor_median");
        Figure("push_handling_ms_mean", Mean(handling));
        Figure("push_parse_ms_mean", Mean(parse));
        Figure("push_rebind_ms_mean", Mean(rebind));
        Figure("plots_owned", owned);
        Console.WriteLine("TerritoryBenchProbe done");
        Application.Quit();
    }
}
