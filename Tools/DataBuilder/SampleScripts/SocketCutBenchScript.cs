using System;
using System.Diagnostics;
using KorvaEngine;

// The socket channel benchmark's player side: one stream of about 1 MB
// holding 10,000 packets, cut by the socket client's receive path (fed in the
// link's read size, every packet handed to a handler) against a plain walk of
// the same stream's length fields (the floor). Each is timed over several
// rounds and printed as "SocketCutBench <name> <value>".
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
        for (int round = 0; round < Rounds; ++round)
        {
            s_Handled = 0;
            Stopwatch watch = Stopwatch.StartNew();
            for (int at = 0; at < size; at += chunk.Length)
            {
                int count = Math.Min(chunk.Length, size - at);
                Buffer.BlockCopy(stream, at, chunk, 0, count);
                client.Feed(chunk, count);
            }
            cut += watch.Elapsed.TotalMilliseconds;

            watch = Stopwatch.StartNew();
            walked = 0;
            for (int at = 0; at + Protocol.HeadSize <= size; at += Protocol.ReadLength(stream, at) + 4)
                ++walked;
            walk += watch.Elapsed.TotalMilliseconds;
        }
        Console.WriteLine("SocketCutBench packets " + s_Handled);
        Console.WriteLine("SocketCutBench walked " + walked);
        Console.WriteLine("SocketCutBench stream_bytes " + size);
        Console.WriteLine("SocketCutBench cut_ms " + (cut / Rounds).ToString("0.###"));
        Console.WriteLine("SocketCutBench walk_ms " + (walk / Rounds).ToString("0.###"));
    }
}
