using System;
using System.Collections.Generic;
using System.Diagnostics;
using KorvaEngine;

// The socket channel benchmark's player side: one stream of about 1 MB
// holding 10,000 packets, cut by the socket client's receive path (fed in the
// link's read size, every packet handed to a handler) against a plain walk of
// the same stream's length fields (the floor). The two alternate in rounds,
// each round's order drawn at random after a first round of both untimed, so
// a burst of other work meets both; each is printed as its mean over the
// rounds, and the pair as the median of the rounds' ratios with their
// spread: "SocketCutBench <name> <value>".
public class SocketCutBenchScript : MonoBehaviour
{
    const int Packets = 10000;
    const int Body = 98;
    const int Rounds = 20;
    const ushort BenchId = 64001;

    static int s_Handled;

    void Start()
    {
        int size = Packets * (Body + Protocol.HeadSize);
        byte[] stream = new byte[size];
        for (int i = 0; i < Packets; ++i)
        {
            int at = i * (Body + Protocol.HeadSize);
            BitConverter.GetBytes(Body + 2).CopyTo(stream, at);
            BitConverter.GetBytes(BenchId).CopyTo(stream, at + 4);
            stream[at + Protocol.HeadSize] = (byte)i;
        }
        Protocol.AddHandler(BenchId, buffer => { ++s_Handled; return true; });
        SocketClient client = new SocketClient();
        client.Reset();
        client.log = line => Console.WriteLine("SocketCutBench: " + line);
        byte[] chunk = new byte[SocketLink.ReadSize];

        double cut = 0, walk = 0;
        int walked = 0;
        System.Random order = new System.Random(7);
        List<double> ratios = new List<double>();
        for (int round = -1; round < Rounds; ++round)
        {
            bool cutFirst = order.Next(2) == 0;
            double cutMs = 0, walkMs = 0;
            for (int side = 0; side < 2; ++side)
            {
                Stopwatch watch = Stopwatch.StartNew();
                if ((side == 0) == cutFirst)
                {
                    s_Handled = 0;
                    for (int at = 0; at < size; at += chunk.Length)
                    {
                        int count = Math.Min(chunk.Length, size - at);
                        Buffer.BlockCopy(stream, at, chunk, 0, count);
                        client.Feed(chunk, count);
                    }
                    cutMs = watch.Elapsed.TotalMilliseconds;
                }
                else
                {
                    walked = 0;
                    for (int at = 0; at + Protocol.HeadSize <= size; at += Protocol.ReadLength(stream, at) + 4)
                        ++walked;
                    walkMs = watch.Elapsed.TotalMilliseconds;
                }
            }
            if (round < 0)
                continue;
            cut += cutMs;
            walk += walkMs;
            if (walkMs > 0)
                ratios.Add(cutMs / walkMs);
        }
        ratios.Sort();
        Console.WriteLine("SocketCutBench packets " + s_Handled);
        Console.WriteLine("SocketCutBench walked " + walked);
        Console.WriteLine("SocketCutBench stream_bytes " + size);
        Console.WriteLine("SocketCutBench cut_ms " + (cut / Rounds).ToString("0.###"));
        Console.WriteLine("SocketCutBench walk_ms " + (walk / Rounds).ToString("0.###"));
        if (ratios.Count > 0)
        {
            Console.WriteLine("SocketCutBench cut_over_walk " + ratios[ratios.Count / 2].ToString("0.###"));
            Console.WriteLine("SocketCutBench cut_over_walk_min " + ratios[0].ToString("0.###"));
            Console.WriteLine("SocketCutBench cut_over_walk_max " + ratios[ratios.Count - 1].ToString("0.###"));
            Console.WriteLine("SocketCutBench rounds " + ratios.Count);
        }
    }
}
