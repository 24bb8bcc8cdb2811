using System;
using System.Collections;
using System.Diagnostics;
using System.Text;
using GameJson;
using KorvaEngine;
using B = ProtocolNames.Battle;

// The battle replay's throughput in the player: a log of 2,000 events
// (draws, plays, gauge and health changes, attacks, side health, discards,
// returns to the deck and re-lays) replayed on the content kit's battle
// screen with instant tweens, bars and effects, against walking the same log
// through the executor with no views (the floor: each event's type, actor,
// amount and targets read and their cards looked up), once spread over as
// many frames as the replay took (frames with frames) and once in one go
// (the walk's own cost). Wall-clock events per
// second and managed heap growth per event, one figure per line.
public class BattleBenchProbe : MonoBehaviour
{
    // The test command's single run (KORVA_BENCH_ONCE=1) only shows that every
    // figure is measured.
    public static readonly int Events = Environment.GetEnvironmentVariable("KORVA_BENCH_ONCE") == "1" ? 60 : 2000;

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
        JsonData log = MakeLog(Events);

        controller.result = 0;
        long heap = GC.GetTotalMemory(false);
        Stopwatch watch = Stopwatch.StartNew();
        int frames = 0;
        int lastFrame = Time.frameCount;
        if (Environment.GetEnvironmentVariable("KORVA_BATTLE_BENCH_TRACE") == "1")
            FightEventExecutor.eventCompleted = e => {
                Fighter.Card c0 = controller.firstFighter.FindCard("a_c0");
                FightCard v = c0 != null ? (c0.handView ?? c0.playView) : null;
                Console.WriteLine("BattleBenchTrace " + JsonText.Write(e) + " frames " + (Time.frameCount - lastFrame) + " view " +
                                  (v != null && v.mover != null ? v.mover.passDuration + " real " + v.mover.useRealTime : "-"));
                lastFrame = Time.frameCount;
            };
        controller.GetComponent<FightStepPlayer>().AddSteps(log);
        while (!controller.moveReady && frames < Events * 40)
        {
            ++frames;
            yield return null;
        }
        watch.Stop();
        long grown = GC.GetTotalMemory(false) - heap;
        Figure("replay_events", executor.completedEvents);
        Figure("replay_events_per_s", executor.completedEvents / watch.Elapsed.TotalSeconds);
        Figure("replay_frames_per_event", (double)frames / Math.Max(1, executor.completedEvents));
        Figure("replay_heap_bytes_per_event", (double)Math.Max(0L, grown) / Math.Max(1, executor.completedEvents));

        // The floor: the same events walked through the executor's readers
        // and the sides' lookups, no views, no frames.
        JsonData events = log.ItemAt(0).Find(B.StepEvents);
        int found = 0;
        heap = GC.GetTotalMemory(false);
        watch = Stopwatch.StartNew();
        for (int i = 0; i < events.Count(); ++i)
        {
            executor.eventData = events.ItemAt(i);
            executor.targets = null;
            executor.GetEventType();
            executor.GetAmount();
            string actor = executor.GetActorKey();
            Fighter side = actor != null && actor.StartsWith(B.SidePrefixA, StringComparison.Ordinal) ? controller.firstFighter : controller.secondFighter;
            found += side.FindCard(actor) != null ? 1 : 0;
            if (executor.GetTargets() != null)
                foreach (string t in executor.GetTargets())
                    found += controller.secondFighter.FindCard(t) != null || controller.firstFighter.FindCard(t) != null ? 1 : 0;
        }
        watch.Stop();
        grown = GC.GetTotalMemory(false) - heap;
        Figure("floor_events", events.Count());
        Figure("floor_events_per_s", events.Count() / Math.Max(1e-9, watch.Elapsed.TotalSeconds));
        Figure("floor_heap_bytes_per_event", (double)Math.Max(0L, grown) / Math.Max(1, events.Count()));
        Figure("floor_lookups", found);

        // The floor in frames: the same walk spread over as many frames as
        // the replay took, the events of each frame walked in it, so both
        // sides count the frames they wait.
        int pacedFrames = Math.Max(1, frames), walked = 0;
        watch = Stopwatch.StartNew();
        for (int f = 0; f < pacedFrames; ++f)
        {
            for (int end = (int)((long)events.Count() * (f + 1) / pacedFrames); walked < end; ++walked)
            {
                executor.eventData = events.ItemAt(walked);
                executor.targets = null;
                executor.GetEventType();
                executor.GetAmount();
                string actor = executor.GetActorKey();
                Fighter side = actor != null && actor.StartsWith(B.SidePrefixA, StringComparison.Ordinal) ? controller.firstFighter : controller.secondFighter;
                found += side.FindCard(actor) != null ? 1 : 0;
                if (executor.GetTargets() != null)
                    foreach (string t in executor.GetTargets())
                        found += controller.secondFighter.FindCard(t) != null || controller.firstFighter.FindCard(t) != null ? 1 : 0;
            }
            yield return null;
        }
        watch.Stop();
        Figure("paced_floor_events", walked);
        Figure("paced_floor_frames", pacedFrames);
        Figure("paced_floor_events_per_s", walked / Math.Max(1e-9, watch.Elapsed.TotalSeconds));
        Console.WriteLine("BattleBenchProbe done");
        Application.Quit();
    }
}
