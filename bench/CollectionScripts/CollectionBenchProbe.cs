using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.Text;
using GameJson;
using KorvaEngine;

// The collection screen filled from a 1 MB card answer in the player: the
// game's JSON reader parses it, the card store takes it, the screen sorts
// it by one of its orders, filters it by stars and fills its strip (11
// views built and set up); the floor is the runtime's own System.Json
// parsing the same text alone. Each is timed on the wall clock, the two
// alternated in rounds of a random order (AlternatedRounds): each side's
// median and the median of the rounds' ratios ("fill_to_floor"), one figure
// per line.
public class CollectionBenchProbe : MonoBehaviour
{
    // The test command's single run (KORVA_BENCH_ONCE=1) only shows that every
    // figure is measured: one round (AlternatedRounds.Rounds).
    public static readonly int Runs = AlternatedRounds.Rounds(12);

    static void Figure(string name, double value)
    {
        Console.WriteLine("CollectionBench " + name + " " + value.ToString("0.###", CultureInfo.InvariantCulture));
    }

    static GameObject Child(GameObject parent, string name)
    {
        GameObject child = new GameObject(name);
        child.transform.parent = parent.transform;
        return child;
    }

    // 40 card templates over five grades and four types.
    static void FillTemplates()
    {
        StringBuilder rows = new StringBuilder("[");
        for (int t = 0; t < 40; ++t)
        {
            if (t > 0)
                rows.Append(", ");
            rows.Append("{\"").Append(ProtocolNames.CardTemplate.Key).Append("\": \"").Append(100 + t).Append("\", \"")
                .Append(ProtocolNames.CardTemplate.Name).Append("\": \"Card ").Append(t).Append("\", \"")
                .Append(ProtocolNames.CardTemplate.Grade).Append("\": ").Append(1 + t % 5).Append(", \"")
                .Append(ProtocolNames.CardTemplate.TypeCode).Append("\": \"").Append(1 + t % 4).Append("\", \"")
                .Append(ProtocolNames.CardTemplate.M16).Append("\": ").Append(3 + t % 9).Append(", \"")
                .Append(ProtocolNames.CardTemplate.ArrayA).Append("\": [10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20], \"")
                .Append(ProtocolNames.CardTemplate.ArrayB).Append("\": [5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15], \"")
                .Append(ProtocolNames.CardTemplate.ArrayC).Append("\": [0, 10, 30, 60, 100, 150, 210, 280, 360, 450, 550]}");
        }
        rows.Append("]");
        DataTable.Instance().Fill(JsonText.Parse(rows.ToString()));
    }

    // Owned cards until the text reaches the size.
    static string MakeAnswer(int bytes, out int cards)
    {
        StringBuilder text = new StringBuilder("{\"" + ProtocolNames.Collections.StoreCards + "\": [");
        cards = 0;
        while (text.Length < bytes - 100)
        {
            if (cards > 0)
                text.Append(", ");
            text.Append("{\"").Append(ProtocolNames.Records.CardId).Append("\": \"c").Append(cards).Append("\", \"")
                .Append(ProtocolNames.Records.TemplateId).Append("\": \"").Append(100 + cards % 40).Append("\", \"")
                .Append(ProtocolNames.Records.Level).Append("\": ").Append(cards % 10).Append(", \"")
                .Append(ProtocolNames.Cards.OwnedEvolution).Append("\": ").Append(cards % 6).Append("}");
            ++cards;
        }
        text.Append("]}");
        return text.ToString();
    }

    static CollectionScreen MakeScreen()
    {
        GameObject template = new GameObject("BenchCardView");
        CardView view = template.AddComponent<CardView>();
        view.nameLabel = Child(template, "Name").AddComponent<UITextWidget>();
        view.levelLabel = Child(template, "Level").AddComponent<UITextWidget>();
        view.costLabel = Child(template, "Cost").AddComponent<UITextWidget>();
        view.firstStatLabel = Child(template, "StatA").AddComponent<UITextWidget>();
        view.secondStatLabel = Child(template, "StatB").AddComponent<UITextWidget>();
        view.typeImage = Child(template, "Type").AddComponent<UIImageWidget>();
        view.pickedMarker = Child(template, "Picked").transform;
        template.transform.localPosition = new Vector3(0f, 0f, 5000f);
        GameObject root = new GameObject("BenchCollection");
        CollectionScreen screen = root.AddComponent<CollectionScreen>();
        GameObject scroll = Child(root, "Scroll");
        scroll.AddComponent<UIWidgetPanel>();
        scroll.AddComponent<UIScrollArea>().keepContentInside = false;
        CardLoop loop = Child(scroll, "Loop").AddComponent<CardLoop>();
        loop.cardViewPrefab = template;
        screen.strip = loop;
        LineupCardSlots panel = Child(root, "Panel").AddComponent<LineupCardSlots>();
        panel.slots = new LineupCardSlot[6];
        for (int i = 0; i < 6; ++i)
            panel.slots[i] = Child(panel.gameObject, "slot" + i).AddComponent<LineupCardSlot>();
        screen.cardPanel = panel;
        return screen;
    }

    // One fill of the screen from the answer, timed after a collection; the
    // heap's growth over it and the strip's elements.
    static IEnumerator Fill(CollectionScreen screen, string answer, Action<double> took, Action<long, int> done)
    {
        GC.Collect();
        long before = GC.GetTotalMemory(true);
        Stopwatch watch = Stopwatch.StartNew();
        CardStore store = new CardStore();
        store.Load(JsonText.Parse(answer));
        PlayerSession.Instance().cards = store;
        screen.cardStarFilter = 3;
        screen.SetSortMode(3);
        watch.Stop();
        took(watch.Elapsed.TotalMilliseconds);
        done(GC.GetTotalMemory(false) - before, screen.strip.count);
        yield return null;
    }

    // The floor: System.Json parsing the same text alone.
    static IEnumerator ParseAlone(string answer, Action<double> took)
    {
        GC.Collect();
        Stopwatch watch = Stopwatch.StartNew();
        System.Json.JsonValue parsed = System.Json.JsonValue.Parse(answer);
        watch.Stop();
        took(watch.Elapsed.TotalMilliseconds);
        if (parsed == null)
            Figure("floor_failed", 1);
        yield return null;
    }

    IEnumerator Start()
    {
        GameConfig config = GameConfig.Instance;
        yield return null;
        FillTemplates();
        int cards;
        string answer = MakeAnswer(1024 * 1024, out cards);
        PlayerSession session = PlayerSession.Instance();
        session.player = new PlayerData(JsonText.Parse("{\"" + ProtocolNames.Player.Level + "\": 30}"));
        CollectionScreen screen = MakeScreen();
        yield return null;
        screen.cardMode = true;
        screen.firstFill = false;
        screen.cardPanel.Reset();
        screen.cardPanel.SetUnlocked(6, 0);
        long grown = 0;
        int fills = 0, elements = 0;
        AlternatedRounds.Side fillSide = took => Fill(screen, answer, took, (bytes, strip) => { grown += bytes; ++fills; elements = strip; });
        AlternatedRounds.Side floorSide = took => ParseAlone(answer, took);
        AlternatedRounds rounds = new AlternatedRounds();
        yield return StartCoroutine(rounds.Run(this, fillSide, floorSide, Runs));
        Figure("answer_bytes", answer.Length);
        Figure("cards", cards);
        Figure("strip_elements", elements);
        Figure("strip_views", screen.strip.transform.childCount);
        Figure("fill_median_ms", rounds.FirstMs);
        Figure("floor_median_ms", rounds.SecondMs);
        rounds.Print("CollectionBench", "fill_to_floor");
        Figure("heap_mb_per_fill", grown / (double)fills / (1024 * 1024));
        Console.WriteLine("CollectionBenchProbe done");
        Application.Quit();
    }
}
