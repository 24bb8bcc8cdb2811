using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.Text;
using GameJson;
using KorvaEngine;
using B = ProtocolNames.Battle;

// The battle replay's throughput in the player: a log of about 2,000 events
// (draws, plays, gauge and health changes, attacks, side health, discards,
// returns to the deck and re-lays) replayed on the content kit's battle
// screen with instant tweens, bars and effects, against walking the same log
// through the executor with no views (the floor: each event's type, actor,
// amount and targets read and their cards looked up), once spread over as
// many frames as the replay took (frames with frames) and once in one go
// (the walk's own cost). The log is replayed in rounds, each round's replay
// and floor in a random order (AlternatedRounds). Wall-clock events per
// second and managed heap growth per event over the timed rounds, and the
// medians of the rounds' ratios ("floor_over_replay", "walk_over_replay",
// with their spreads), one figure per line.
public class BattleBenchProbe : MonoBehaviour
{
    // The test command's single run (KORVA_BENCH_ONCE=1) only shows that every
    // figure is measured.
    public static readonly int Events = AlternatedRounds.BenchCount(2000, 60);

    static void Figure(string name, double value)
    {
        Console.WriteLine("BattleBench " + name + " " + value.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture));
    }

    internal static string Side(string prefix, int cards)
    {
        StringBuilder s = new StringBuilder("{\"name\": \"" + prefix + "\", \"portrait\": \"101\", \"portrait_folder\": \"0\", \"lv\": \"9\", \"hp\": \"100000\", \"cards\": [");
        for (int i = 0; i < cards; ++i)
            s.Append(i > 0 ? "," : "").Append("{\"key\": \"" + prefix + "c" + i + "\", \"def\": \"101\", \"gauge\": \"5\", \"hp\": \"1000\", \"lv\": \"3\"}");
        return s.Append("], \"gears\": []}").ToString();
    }

    static string E(int type, string actor, string targets, int amount)
    {
        return "{\"type\": \"" + type + "\"" + (actor != null ? ", \"actor\": \"" + actor + "\"" : "") + (targets != null ? ", \"targets\": " + targets : "") +
               ", \"amount\": \"" + amount + "\"}";
    }

    // Cycles of nine events per card, so that every card goes round deck,
    // hand, play row and discard pile and the log stays valid at any length.
    internal static JsonData MakeLog(int events)
    {
        StringBuilder s = new StringBuilder("[{\"turn\": 1, \"side\": 1, \"events\": [");
        for (int n = 0, k = 0; n < events; ++k)
        {
            string card = "a_c" + (k % 5);
            string[] cycle = {
                E(1001, card, null, 0), E(1002, card, null, 0), E(1020, null, "[\"" + card + "\"]", 1), E(1040, null, "[[\"" + card + "\"]]", -1),
                E(1030, card, "[\"b_\", \"b_c0\"]", 0), E(1022, null, "\"b_\"", -1), E(1003, card, null, 0), E(1004, card, "[\"" + card + "\"]", 0),
                E(1060, null, null, 3)
            };
            foreach (string e in cycle)
                if (n++ < events)
                    s.Append(n > 1 ? "," : "").Append(e);
        }
        return JsonText.Parse(s.Append("]}]").ToString());
    }

    static void Instant()
    {
        foreach (string path in new[] { B.HandPrefab, B.PlayPrefab, B.DiscardPrefab })
        {
            GameObject prefab = Resources.Load(path) as GameObject;
            UIPositionTween tween = prefab != null ? prefab.GetComponent<UIPositionTween>() : null;
            // A tween of a ten-thousandth of a second ends on its first frame.
            if (tween != null)
                tween.passDuration = 0.0001f;
            if (Environment.GetEnvironmentVariable("KORVA_BATTLE_BENCH_TRACE") == "1")
                Console.WriteLine("BattleBenchTrace prefab " + path + " " + (prefab != null) + " tween " + (tween != null));
        }
        foreach (string name in new[] { B.DamageEffect, B.HealEffect, B.AttackEffectA })
        {
            GameObject prefab = Resources.Load(Effect.EffectFolder + name) as GameObject;
            Effect effect = prefab != null ? prefab.GetComponent<Effect>() : null;
            if (effect != null)
                effect.duration = 0.0001f;
        }
    }

    // The kit's battle screen opened on top with a side of five cards
    // against one whose one card stays in its play row; opened(null) when
    // the screen does not come.
    internal static IEnumerator OpenBattle(Action<FightController> opened)
    {
        DataTable.Instance().Fill(JsonText.Parse("[{\"key\": \"101\", \"name\": \"Flame Knight\", \"grade\": 5, \"type\": \"1\"}]"));
        FightController controller = null;
        FightController.OpenBattle(c => controller = c);
        for (int i = 0; i < 600 && controller == null; ++i)
            yield return null;
        if (controller == null)
        {
            opened(null);
            yield break;
        }
        ScreenStack.Instance().ShowTopOnly(controller.gameObject);
        controller.firstFighter.Setup(JsonText.Parse(Side("a_", 5)));
        controller.secondFighter.Setup(JsonText.Parse(Side("b_", 1)));
        controller.secondFighter.DrawCard("b_c0", v => { });
        yield return null;
        controller.secondFighter.PlayCard("b_c0", v => { });
        for (int i = 0; i < 30; ++i)
            yield return null;
        opened(controller);
    }

    // The rounds of the log: a few in the test command's single run.
    public static readonly int Rounds = AlternatedRounds.BenchCount(8, 2);

    // A side's sums over its runs, and the first run's share, taken off once
    // the rounds are done.
    sealed class Totals
    {
        public double ms;
        public int events, frames, lookups, runs;
        public long grown;
        double firstMs;
        int firstEvents, firstFrames, firstLookups;
        long firstGrown;

        public void Add(double runMs, int runEvents, int runFrames, int runLookups, long runGrown)
        {
            if (runs++ == 0)
            {
                firstMs = runMs;
                firstEvents = runEvents;
                firstFrames = runFrames;
                firstLookups = runLookups;
                firstGrown = runGrown;
            }
            ms += runMs;
            events += runEvents;
            frames += runFrames;
            lookups += runLookups;
            grown += runGrown;
        }

        public void DropFirst()
        {
            ms -= firstMs;
            events -= firstEvents;
            frames -= firstFrames;
            lookups -= firstLookups;
            grown -= firstGrown;
        }
    }

    // One replay of the log on the battle screen, timed until the step ends.
    static IEnumerator Replay(FightController controller, JsonData log, Totals totals, Action<int> replayed, Action<double> took)
    {
        FightEventExecutor executor = controller.GetComponent<FightEventExecutor>();
        controller.result = 0;
        controller.moveReady = false;
        int before = executor.completedEvents, frames = 0, limit = log.ItemAt(0).Find(B.StepEvents).Count() * 40;
        long heap = GC.GetTotalMemory(false);
        Stopwatch watch = Stopwatch.StartNew();
        controller.GetComponent<FightStepPlayer>().AddSteps(log);
        while (!controller.moveReady && frames < limit)
        {
            ++frames;
            yield return null;
        }
        watch.Stop();
        totals.Add(watch.Elapsed.TotalMilliseconds, executor.completedEvents - before, frames, 0, GC.GetTotalMemory(false) - heap);
        replayed(frames);
        took(watch.Elapsed.TotalMilliseconds);
    }

    // One event of the floor: its type, actor, amount and targets read
    // through the executor and their cards looked up; the lookups found.
    static int WalkEvent(FightController controller, FightEventExecutor executor, JsonData e)
    {
        int found = 0;
        executor.eventData = e;
        executor.targets = null;
        executor.GetEventType();
        executor.GetAmount();
        string actor = executor.GetActorKey();
        Fighter side = actor != null && actor.StartsWith(B.SidePrefixA, StringComparison.Ordinal) ? controller.firstFighter : controller.secondFighter;
        found += side.FindCard(actor) != null ? 1 : 0;
        if (executor.GetTargets() != null)
            foreach (string t in executor.GetTargets())
                found += controller.secondFighter.FindCard(t) != null || controller.firstFighter.FindCard(t) != null ? 1 : 0;
        return found;
    }

    // The floor in frames: the walk spread over as many frames as the last
    // replay took, the events of each frame walked in it, so both sides
    // count the frames they wait (timed); then the walk in one go, the
    // walk's own cost (timed apart, into walkMs).
    static IEnumerator PacedWalk(FightController controller, FightEventExecutor executor, JsonData events, int replayFrames, Totals paced,
                                 Totals walk, List<double> walkMs, Action<double> took)
    {
        int pacedFrames = Math.Max(1, replayFrames), walked = 0, found = 0;
        Stopwatch watch = Stopwatch.StartNew();
        for (int f = 0; f < pacedFrames; ++f)
        {
            for (int end = (int)((long)events.Count() * (f + 1) / pacedFrames); walked < end; ++walked)
                found += WalkEvent(controller, executor, events.ItemAt(walked));
            yield return null;
        }
        watch.Stop();
        paced.Add(watch.Elapsed.TotalMilliseconds, walked, pacedFrames, found, 0);
        took(watch.Elapsed.TotalMilliseconds);

        found = 0;
        long heap = GC.GetTotalMemory(false);
        watch = Stopwatch.StartNew();
        for (int i = 0; i < events.Count(); ++i)
            found += WalkEvent(controller, executor, events.ItemAt(i));
        watch.Stop();
        walk.Add(watch.Elapsed.TotalMilliseconds, events.Count(), 0, found, GC.GetTotalMemory(false) - heap);
        walkMs.Add(watch.Elapsed.TotalMilliseconds);
    }

    IEnumerator Start()
    {
        while (TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) == null)
            yield return null;
        Instant();
        FightController controller = null;
        yield return StartCoroutine(OpenBattle(c => controller = c));
        if (controller == null)
        {
            Console.WriteLine("BattleBenchProbe no battle screen");
            Application.Quit();
            yield break;
        }
        FightEventExecutor executor = controller.GetComponent<FightEventExecutor>();
        executor.barSeconds = 0f;
        // The log in rounds of Events / Rounds events (whole cycles, so that
        // every card is back in its deck when a round ends), the replay's and
        // the paced floor's alternated in a random order (AlternatedRounds);
        // the walk in one go runs after each paced floor.
        JsonData log = MakeLog((Events / Rounds + 8) / 9 * 9);
        JsonData events = log.ItemAt(0).Find(B.StepEvents);
        if (Environment.GetEnvironmentVariable("KORVA_BATTLE_BENCH_TRACE") == "1")
        {
            int lastFrame = Time.frameCount;
            FightEventExecutor.eventCompleted = e => {
                Fighter.Card c0 = controller.firstFighter.FindCard("a_c0");
                FightCard v = c0 != null ? (c0.handView ?? c0.playView) : null;
                Console.WriteLine("BattleBenchTrace " + JsonText.Write(e) + " frames " + (Time.frameCount - lastFrame) + " view " +
                                  (v != null && v.mover != null ? v.mover.passDuration + " real " + v.mover.useRealTime : "-"));
                lastFrame = Time.frameCount;
            };
        }
        Totals replay = new Totals(), walk = new Totals(), paced = new Totals();
        List<double> walkMs = new List<double>();
        int replayFrames = 1;
        AlternatedRounds.Side replaySide = took => Replay(controller, log, replay, frames => replayFrames = frames, took);
        AlternatedRounds.Side pacedSide = took => PacedWalk(controller, executor, events, replayFrames, paced, walk, walkMs, took);
        AlternatedRounds rounds = new AlternatedRounds();
        yield return StartCoroutine(rounds.Run(this, replaySide, pacedSide, Rounds));
        // The sums count the timed rounds alone: the first of each side
        // (untimed) is taken off.
        replay.DropFirst();
        paced.DropFirst();
        walk.DropFirst();
        Figure("replay_events", replay.events);
        Figure("replay_events_per_s", replay.events / Math.Max(1e-9, replay.ms / 1000));
        Figure("replay_frames_per_event", (double)replay.frames / Math.Max(1, replay.events));
        Figure("replay_heap_bytes_per_event", (double)Math.Max(0L, replay.grown) / Math.Max(1, replay.events));
        Figure("floor_events", walk.events);
        Figure("floor_events_per_s", walk.events / Math.Max(1e-9, walk.ms / 1000));
        Figure("floor_heap_bytes_per_event", (double)Math.Max(0L, walk.grown) / Math.Max(1, walk.events));
        Figure("floor_lookups", walk.lookups);
        Figure("paced_floor_events", paced.events);
        Figure("paced_floor_frames", paced.frames);
        Figure("paced_floor_events_per_s", paced.events / Math.Max(1e-9, paced.ms / 1000));
        // Events per second of a floor over the replay's, round by round: the
        // replay's time over the floor's.
        rounds.Print("BattleBench", "floor_over_replay");
        AlternatedRounds overWalk = new AlternatedRounds();
        for (int r = 0; r < rounds.First.Count; ++r)
            if (walkMs[r + 1] > 0)
                overWalk.Ratios.Add(rounds.First[r] / walkMs[r + 1]);
        overWalk.Print("BattleBench", "walk_over_replay");
        Console.WriteLine("BattleBenchProbe done");
        Application.Quit();
    }
}
