using System;
using System.Collections.Generic;
using System.Diagnostics;
using HtMarkup;
using KorvaEngine;

// The chat screen's channel switch on its player side: 200 buffered lines,
// each turned into its line's markup (tags, links checked against the card
// table, the banned-word mask and the escaping of other players' text) and
// laid out by the markup engine at the line width ("switch_ms"), against
// laying out the same lines' markup made beforehand ("layout_ms", the
// floor). The two alternate in rounds of a random order after an untimed
// one of each; each side's median and the median of the rounds' ratios
// ("switch_over_layout", with its spread) are printed as
// "ChatSwitchBench <name> <value>".
public class ChatSwitchBenchScript : MonoBehaviour
{
    const int Lines = 200;
    const int Rounds = 20;
    const int Width = 560;

    static double Median(List<double> values)
    {
        List<double> sorted = new List<double>(values);
        sorted.Sort();
        return sorted[sorted.Count / 2];
    }

    void Start()
    {
        Dictionary<string, string> cards = new Dictionary<string, string>();
        for (int i = 0; i < 50; ++i)
            cards[(100 + i).ToString()] = "Card " + i;
        ChatLineText.cardByKey = k => k != null && cards.ContainsKey(k) ? new[] { k, cards[k] } : null;
        ChatLineText.itemByKey = k => null;
        ChatLineText.display = key => "[" + key + "]";
        ChatLineText.ownId = () => "p0";
        string[] tabs = { ProtocolNames.Chat.TabWorld, ProtocolNames.Chat.TabGroup, ProtocolNames.Chat.TabPrivate, ProtocolNames.Chat.TabSystem };
        List<ChatMessage> buffer = new List<ChatMessage>();
        for (int i = 0; i < Lines; ++i)
        {
            string reference = ProtocolNames.Chat.CardOpen + (100 + i % 60) + ProtocolNames.Chat.CardMiddle + "x" + ProtocolNames.Chat.CardClose;
            buffer.Add(new ChatMessage {
                tab = tabs[i % tabs.Length], senderId = "p" + (i % 7), senderName = "<b>Player " + i + "</b>",
                text = "line " + i + " about " + reference + " and a <i>tag</i>, you idiot, see www.example" + (i % 3 == 0 ? " damn" : ""),
                showFlag = true, system = i % 13 == 0,
            });
        }
        Dictionary<string, string> names = new Dictionary<string, string> { { "p3", "Three" } };
        string[] made = new string[Lines];
        for (int i = 0; i < Lines; ++i)
            made[i] = ChatLineText.Build(buffer[i], 2, names);
        MarkupDocument layout = MarkupEngine.NewDocument();
        int height = 0, floorHeight = 0;
        Func<double> switchRound = () =>
        {
            Stopwatch watch = Stopwatch.StartNew();
            height = 0;
            for (int i = 0; i < Lines; ++i)
            {
                layout.Compile(ChatLineText.Build(buffer[i], 2, names), Width);
                height += layout.Height;
            }
            return watch.Elapsed.TotalMilliseconds;
        };
        Func<double> layoutRound = () =>
        {
            Stopwatch watch = Stopwatch.StartNew();
            floorHeight = 0;
            for (int i = 0; i < Lines; ++i)
            {
                layout.Compile(made[i], Width);
                floorHeight += layout.Height;
            }
            return watch.Elapsed.TotalMilliseconds;
        };
        // A first untimed round of each, then the rounds in a random order of
        // the two.
        switchRound();
        layoutRound();
        System.Random order = new System.Random(7);
        List<double> switched = new List<double>(), floor = new List<double>(), ratios = new List<double>();
        for (int round = 0; round < Rounds; ++round)
        {
            double a, b;
            if (order.Next(2) == 1)
            {
                a = switchRound();
                b = layoutRound();
            }
            else
            {
                b = layoutRound();
                a = switchRound();
            }
            switched.Add(a);
            floor.Add(b);
            if (b > 0)
                ratios.Add(a / b);
        }
        layout.Release();
        Console.WriteLine("ChatSwitchBench lines " + Lines);
        Console.WriteLine("ChatSwitchBench same_height " + (height == floorHeight ? 1 : 0));
        Console.WriteLine("ChatSwitchBench switch_ms " + Median(switched).ToString("0.###"));
        Console.WriteLine("ChatSwitchBench layout_ms " + Median(floor).ToString("0.###"));
        ratios.Sort();
        Console.WriteLine("ChatSwitchBench switch_over_layout " + Median(ratios).ToString("0.####"));
        Console.WriteLine("ChatSwitchBench switch_over_layout_min " + ratios[0].ToString("0.####"));
        Console.WriteLine("ChatSwitchBench switch_over_layout_max " + ratios[ratios.Count - 1].ToString("0.####"));
    }
}
