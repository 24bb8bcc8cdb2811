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
// speeds 2 and 4; the effects and plain runs alternate in rounds of a
// random order after an uncounted first run of each, each figure is over
// the counted runs and the effects' frame time over the plain one is the
// median of the rounds' ratios. Per run: wall-clock milliseconds per frame, frames
// per event, frames per event of the events that move cards (the value
// bars' events take their 0.3 seconds of real time at every speed) and the
// most particles alive in one frame; one figure per line.
public class BattleEffectsBenchProbe : MonoBehaviour
{
    // The test command's single run (KORVA_BENCH_ONCE=1), whose figures are
    // not read: a shorter log, one cycle of the log's nine kinds of event
    // (each replay of the six plays them all), and one round.
    public static readonly int Events = AlternatedRounds.BenchCount(90, 9);
    static readonly int Rounds = AlternatedRounds.Rounds(4);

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
    // took: handed the run's milliseconds per frame.
    IEnumerator Replay(FightController controller, JsonData log, string run, int speed, bool count = true, bool report = true,
                       Action<double> took = null)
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
        if (took != null)
            took(watch.Elapsed.TotalMilliseconds / Math.Max(1, frames));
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
        if (report)
            Report(run);
    }

    // The figures of a run's name over its counted runs.
    void Report(string run)
    {
        Sums s = sums[run];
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
        // The effects and plain runs alternate in rounds of a random order
        // (AlternatedRounds) after an uncounted first run of each, which
        // warms the effects' prefabs, shaders and code; each figure is over
        // the counted runs, and "effects_over_plain_frame_time" the median of
        // the rounds' ratios of milliseconds per frame.
        bool warmEffects = true, warmPlain = true;
        AlternatedRounds.Side effectsSide = took =>
        {
            EffectsOn(true);
            bool count = !warmEffects;
            warmEffects = false;
            return Replay(controller, log, "effects", 1, count, false, took);
        };
        AlternatedRounds.Side plainSide = took =>
        {
            EffectsOn(false);
            bool count = !warmPlain;
            warmPlain = false;
            return Replay(controller, log, "plain", 1, count, false, took);
        };
        AlternatedRounds rounds = new AlternatedRounds();
        yield return StartCoroutine(rounds.Run(this, effectsSide, plainSide, Rounds));
        Report("effects");
        Report("plain");
        rounds.Print("BattleEffectsBench", "effects_over_plain_frame_time");
        EffectsOn(true);
        yield return StartCoroutine(Replay(controller, log, "speed2", 2));
        yield return StartCoroutine(Replay(controller, log, "speed4", 4));
        Console.WriteLine("BattleEffectsBenchProbe done");
        Application.Quit();
    }
}
