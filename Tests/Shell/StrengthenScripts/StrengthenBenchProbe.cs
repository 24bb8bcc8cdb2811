using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using GameJson;
using KorvaEngine;

// Opening the material picker over 1,000 owned cards in the player: the
// order option applied to the collection, then the list of the cards that
// pass a star and a category filter and the mode's rules, handed to the
// card loop as elements; against the floor, the same sort of the same cards
// on a plain list. Each opening is timed on the wall clock, alternated with
// its floor in rounds of a random order after an untimed first round
// (AlternatedRounds); the medians, the median of the rounds' ratios and the
// listed count are printed, one figure per line.
public class StrengthenBenchProbe : MonoBehaviour
{
    public static readonly int Rounds = AlternatedRounds.BenchCount(300, 5);
    public const int CardCount = 1000;

    static void Figure(string name, double value)
    {
        Console.WriteLine("StrengthenBench " + name + " " + value.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture));
    }

    static string Q(string text) { return text.Replace('\'', '"'); }

    static void Fill()
    {
        List<string> rows = new List<string>();
        for (int k = 1; k <= 10; ++k)
            rows.Add(Q("{'key': '" + k + "', 'name': 'Card " + k + "', 'grade': " + (1 + k % 5) + ", 'type': '" + (1 + k % 4) +
                       "', 'growth': " + (k % 2) + ", 'sale': " + (10 * k) + ", 'values_c': [0, 10, 30, 60, 100, 150, 210, 280, 360, 450, 550]" +
                       ", 'values_a': [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11], 'values_b': [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]}"));
        DataTable.Instance().Fill(JsonText.Parse("[" + string.Join(", ", rows.ToArray()) + "]"));
        System.Random random = new System.Random(71);
        List<string> cards = new List<string>();
        for (int i = 0; i < CardCount; ++i)
            cards.Add(Q("{'card_id': 'c" + i + "', 'template_id': '" + random.Next(1, 11) + "', 'level': " + random.Next(0, 11) + ", 'exp': " +
                        random.Next(0, 500) + "}"));
        PlayerSession session = PlayerSession.Instance();
        session.cards = new CardStore();
        session.cards.Load(JsonText.Parse(Q("{'owned_cards': [") + string.Join(", ", cards.ToArray()) + "]}"));
    }

    IEnumerator Start()
    {
        yield return null;
        Fill();
        GameObject pickerObject = new GameObject("BenchPicker");
        CardEquipmentPicker picker = pickerObject.AddComponent<CardEquipmentPicker>();
        picker.enabled = false;
        GameObject loopObject = new GameObject("BenchLoop");
        loopObject.transform.parent = pickerObject.transform;
        CardLoop loop = loopObject.AddComponent<CardLoop>();
        loop.enabled = false;
        picker.cardList = loop;
        picker.mode = 1;
        StrengthenOpData selection = new StrengthenOpData();
        selection.mainCardId = "c0";
        selection.cardStarFilter = StarFilter.Three;
        selection.cardCategoryFilter = CardCategoryFilter.Third;
        picker.selection = selection;
        int listed = 0;
        Stopwatch clock = new Stopwatch();
        CardStore cards = PlayerSession.Instance().cards;
        AlternatedRounds pair = new AlternatedRounds();
        for (int round = -1; round < Rounds; ++round)
        {
            int kind = 1 + Math.Max(round, 0) % 8;
            selection.cardSortKind = kind;
            bool openFirst = pair.FirstGoesFirst();
            double openUs = 0, floorUs = 0;
            for (int side = 0; side < 2; ++side)
            {
                clock.Reset();
                clock.Start();
                if ((side == 0) == openFirst)
                {
                    picker.ApplyCardSort();
                    List<CardPiece> shown = picker.ListedCards();
                    loop.Bind(picker.OnEntryToggled, null);
                    foreach (CardPiece p in shown)
                        loop.AddElement(p.id, p.level, selection.HasMaterialCard(p.id));
                    clock.Stop();
                    openUs = clock.Elapsed.TotalMilliseconds * 1000.0;
                    listed = listed < 0 ? listed : shown.Count;
                }
                else
                {
                    List<CardData> sorted = RecordOrder.SortCards(cards.cardIndex.Values, SortOption.Criterion(kind, SortOption.CardTop));
                    clock.Stop();
                    floorUs = clock.Elapsed.TotalMilliseconds * 1000.0;
                    if (sorted.Count != CardCount)
                        listed = -1;
                }
            }
            if (round >= 0)
                pair.Add(openUs, floorUs);
            if (round % 20 == 19)
                yield return null;
        }
        Figure("open_us", pair.FirstMs);
        Figure("floor_us", pair.SecondMs);
        pair.Print("StrengthenBench", "ratio");
        Figure("listed", listed);
        Figure("owned", cards.GetCardCount());
        Console.WriteLine("StrengthenBenchProbe done");
        Application.Quit();
    }
}
