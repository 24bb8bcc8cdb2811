using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using GameJson;
using KorvaEngine;
using B = ProtocolNames.Battle;

// A battle's frame time with the kit's effects against the same battle with
// them off: one log (draws, plays, gauge and health changes, attacks, side
// health, discards, returns and re-lays) replayed on the kit's battle screen
// at speed 1 with the effects as the kit makes them, then again with their
// particle systems, frame animations and the hit card's jolt switched off
// (the effects still load, report and sound), then with the effects on at
// speeds 2 and 4; the effects and plain runs are made twice each, in the
// order effects, plain, plain, effects after an uncounted warm-up, and each
// figure is over both. Per run: wall-clock milliseconds per frame, frames
// per event, frames per event of the events that move cards (the value
// bars' events take their 0.3 seconds of real time at every speed) and the
// most particles alive in one frame; one figure per line.
public class BattleEffectsBenchProbe : MonoBehaviour
{
    // The test command's single run (KORVA_BENCH_ONCE=1), whose figures are
    // not read: a shorter log, and each run made once without the warm-up.
    static readonly bool Once = Environment.GetEnvironmentVariable("KORVA_BENCH_ONCE") == "1";
    public static readonly int Events = Once ? 18 : 90;

    static readonly string[] EffectNames = { B.DamageEffect, B.HealEffect, B.GaugeEffect, B.AttackEffectA, B.AttackEffectB };

    static void Figure(string name, double value)
    {
        Console.WriteLine("BattleEffectsBench " + name + " " + value.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture));
    }

    // Switches the effect prefabs' particle systems and frame animations
    // (each on a child of its effect) and the play card's jolt on or off.
    static void EffectsOn(bool on)
    {
        foreach (string name in EffectNames)
        {
            GameObject prefab = Resources.Load(Effect.EffectFolder + name) as GameObject;
            if (prefab == null)
                continue;
            foreach (ParticleSystem p in prefab.GetComponentsInChildren<ParticleSystem>(true))
                p.gameObject.SetActive(on);
            foreach (UIImageFlipbook f in prefab.GetComponentsInChildren<UIImageFlipbook>(true))
                if (f.gameObject != prefab)
                    f.gameObject.SetActive(on);
        }
        GameObject card = Resources.Load(B.PlayPrefab) as GameObject;
        Animation jolt = card != null ? card.GetComponent<Animation>() : null;
        if (jolt != null)
            jolt.enabled = on;
    }

    // Draws, plays, discards, returns and attacks: the log's events that move
    // a card or play an attack's effect.
    static bool MovesCards(JsonData e)
    {
        JsonData type = e != null ? e.Find(B.EventType) : null;
        string t = type != null ? JsonText.ToDisplayString(type) : "";
        return t == "1001" || t == "1002" || t == "1003" || t == "1004" || t == "1030";
    }

    static int LiveParticles()
    {
        int n = 0;
        foreach (ParticleSystem p in FindObjectsOfType(typeof(ParticleSystem)))
            n += p.particleCount;
        return n;
    }

    // The sums of the runs so far, by run name: a run made twice reports
    // over both (each figure once, after its last run).
    class Sums
    {
        public double ms;
        public int runs, frames, events, moveFrames, moveEvents, particles;
    }
    readonly Dictionary<string, Sums> sums = new Dictionary<string, Sums>();

    // count: whether the run adds to its sums (a warm-up does not); report:
    // whether its figures are written after it.
    IEnumerator Replay(FightController controller, JsonData log, string run, int speed, bool count = true, bool report = true)
    {
        FightEventExecutor executor = controller.GetComponent<FightEventExecutor>();
        FightStepPlayer player = controller.GetComponent<FightStepPlayer>();
        player.SetSpeed(speed);
        controller.moveReady = false;
        int before = executor.completedEvents, frames = 0, particles = 0;
        Stopwatch watch = Stopwatch.StartNew();
        // The frames of the events that move cards or play an attack's
        // effect, which run on the game's scaled time, apart from those of
        // the value bars' events, which the bars show over real time.
        int moveFrames = 0, moveEvents = 0, lastFrame = Time.frameCount;
        FightEventExecutor.eventCompleted = e => {
            if (MovesCards(e))
            {
                moveFrames += Time.frameCount - lastFrame;
                ++moveEvents;
            }
            lastFrame = Time.frameCount;
        };
        player.AddSteps(log);
        while (!controller.moveReady && frames < Events * 400)
        {
            ++frames;
            particles = Math.Max(particles, LiveParticles());
            yield return null;
        }
        watch.Stop();
        FightEventExecutor.eventCompleted = null;
        if (!count)
            yield break;
        Sums s;
        if (!sums.TryGetValue(run, out s))
            sums[run] = s = new Sums();
        ++s.runs;
        s.ms += watch.Elapsed.TotalMilliseconds;
        s.frames += frames;
        s.events += executor.completedEvents - before;
        s.moveFrames += moveFrames;
        s.moveEvents += moveEvents;
        s.particles = Math.Max(s.particles, particles);
        if (!report)
            yield break;
        Figure(run + "_events", s.events / s.runs);
        Figure(run + "_ms_per_frame", s.ms / Math.Max(1, s.frames));
        Figure(run + "_frames_per_event", (double)s.frames / Math.Max(1, s.events));
        Figure(run + "_frames_per_move_event", (double)s.moveFrames / Math.Max(1, s.moveEvents));
        Figure(run + "_particles", s.particles);
    }

    IEnumerator Start()
    {
        while (TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) == null)
            yield return null;
        DataTable.Instance().Fill(JsonText.Parse("[{\"key\": \"101\", \"name\": \"Flame Knight\", \"grade\": 5, \"type\": \"1\"}]"));
        FightController controller = null;
        FightController.OpenBattle(c => controller = c);
        for (int i = 0; i < 600 && controller == null; ++i)
            yield return null;
        if (controller == null)
        {
            Console.WriteLine("BattleEffectsBenchProbe no battle screen");
            Application.Quit();
            yield break;
        }
        ScreenStack.Instance().ShowTopOnly(controller.gameObject);
        controller.firstFighter.Setup(JsonText.Parse(BattleBenchProbe.Side("a_", 5)));
        controller.secondFighter.Setup(JsonText.Parse(BattleBenchProbe.Side("b_", 1)));
        JsonData log = BattleBenchProbe.MakeLog(Events);
        controller.secondFighter.DrawCard("b_c0", v => { });
        yield return null;
        controller.secondFighter.PlayCard("b_c0", v => { });
        for (int i = 0; i < 30; ++i)
            yield return null;
        controller.result = 0;
        // A first replay, not counted, warms the effects' prefabs, shaders
        // and code; then the effects and plain runs in the order effects,
        // plain, plain, effects, each figure over both of its runs, so that
        // a machine that slows or speeds up through the run weighs on both
        // sides alike (the last figure of each name is the one read).
        // The single run of the test command makes each run once, with no
        // warm-up: only that every case replays the whole log matters there.
        if (!Once)
        {
            EffectsOn(true);
            yield return StartCoroutine(Replay(controller, log, "warm", 1, false, false));
            yield return StartCoroutine(Replay(controller, log, "effects", 1, true, false));
        }
        EffectsOn(false);
        if (!Once)
            yield return StartCoroutine(Replay(controller, log, "plain", 1, true, false));
        yield return StartCoroutine(Replay(controller, log, "plain", 1));
        EffectsOn(true);
        yield return StartCoroutine(Replay(controller, log, "effects", 1));
        yield return StartCoroutine(Replay(controller, log, "speed2", 2));
        yield return StartCoroutine(Replay(controller, log, "speed4", 4));
        Console.WriteLine("BattleEffectsBenchProbe done");
        Application.Quit();
    }
}
