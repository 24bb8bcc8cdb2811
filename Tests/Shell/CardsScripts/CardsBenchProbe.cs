using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using KorvaEngine;

// The card loop's frame work in the player: 1,000 elements dragged back and
// forth for 3,000 frames (recycling, perspective and snap test of every
// frame) against a strip of 11 views standing still (the floor: the same
// perspective pass, no recycling). Each frame's carousel step is timed on
// the wall clock; the managed heap's growth during the step, the views
// re-filled and the picture loads they ask for are counted. The two strips
// run in alternated runs of frames, in a random order (AlternatedRounds);
// "loop_over_floor" is the median of the runs' median steps' ratios. One
// figure per line.
public class CardsBenchProbe : MonoBehaviour
{
    // The test command's single run (KORVA_BENCH_ONCE=1) only shows that every
    // figure is measured: a few frames do that, where 3,000 software-rendered
    // frames would take minutes.
    public static readonly int Frames = AlternatedRounds.BenchCount(3000, 60);

    static void Figure(string name, double value)
    {
        Console.WriteLine("CardsBench " + name + " " + value.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture));
    }

    static GameObject Child(GameObject parent, string name)
    {
        GameObject child = new GameObject(name);
        child.transform.parent = parent.transform;
        return child;
    }

    // A card view with every part it fills, for the benchmark's strip.
    static CardView MakeCardView(GameObject root)
    {
        CardView view = root.AddComponent<CardView>();
        view.typeImage = Child(root, "Type").AddComponent<UIImageWidget>();
        view.picture = Child(root, "Picture").AddComponent<UITextureWidget>();
        view.firstStatLabel = Child(root, "StatA").AddComponent<UITextWidget>();
        view.costLabel = Child(root, "Cost").AddComponent<UITextWidget>();
        view.secondStatLabel = Child(root, "StatB").AddComponent<UITextWidget>();
        view.levelLabel = Child(root, "Level").AddComponent<UITextWidget>();
        view.nameLabel = Child(root, "Name").AddComponent<UITextWidget>();
        GameObject stars = Child(root, "Stars");
        view.starPips = stars.AddComponent<ObjectList>();
        view.starPips.objects = new GameObject[5];
        for (int i = 0; i < 5; ++i)
            view.starPips.objects[i] = Child(stars, "star" + i);
        view.pickedMarker = Child(root, "Picked").transform;
        GameObject badge = Child(root, "Copies");
        view.copyBadge = badge.transform;
        view.copyCountLabel = Child(badge, "Count").AddComponent<UITextWidget>();
        view.copyCaptionLabel = Child(badge, "Caption").AddComponent<UITextWidget>();
        view.copyLimitLabel = Child(badge, "Limit").AddComponent<UITextWidget>();
        view.costDigit = Child(root, "CostDigit").AddComponent<UIImageWidget>();
        view.costTensDigit = Child(root, "CostTens").AddComponent<UIImageWidget>();
        view.costUnitsDigit = Child(root, "CostUnits").AddComponent<UIImageWidget>();
        view.levelDigit = Child(root, "LevelDigit").AddComponent<UIImageWidget>();
        view.levelTensDigit = Child(root, "LevelTens").AddComponent<UIImageWidget>();
        view.levelUnitsDigit = Child(root, "LevelUnits").AddComponent<UIImageWidget>();
        view.badgeTexture5 = new Texture2D(2, 2) { name = "badge5" };
        view.badgeTexture34 = new Texture2D(2, 2) { name = "badge34" };
        view.badgeTexture12 = new Texture2D(2, 2) { name = "badge12" };
        view.evolutionBadge = Child(root, "Badge").AddComponent<UITextureWidget>();
        view.evolutionLabel = Child(root, "Evolution").AddComponent<UITextWidget>();
        view.extraObject = Child(root, "Extra").transform;
        return view;
    }

    static CardLoop MakeLoop(out GameObject scroll)
    {
        GameObject template = new GameObject("BenchViewTemplate");
        MakeCardView(template);
        template.transform.localPosition = new Vector3(0f, 0f, 5000f);
        scroll = new GameObject("BenchScroll");
        scroll.AddComponent<UIWidgetPanel>();
        UIScrollArea area = scroll.AddComponent<UIScrollArea>();
        area.keepContentInside = false;
        GameObject loopObject = new GameObject("BenchLoop");
        loopObject.transform.parent = scroll.transform;
        GameObject band = new GameObject("BenchBand");
        GameObject centre = new GameObject("Centre");
        centre.transform.parent = band.transform;
        GameObject edge = new GameObject("Edge");
        edge.transform.parent = band.transform;
        edge.transform.localPosition = new Vector3(136f, 0f, 0f);
        CardLoop loop = loopObject.AddComponent<CardLoop>();
        loop.cardViewPrefab = template;
        loop.centreReference = centre.transform;
        loop.edgeReference = edge.transform;
        return loop;
    }

    // One side of the pair: a strip of `elements` views, dragged or still,
    // and what its timed frames measured.
    sealed class Strip
    {
        public string name;
        public bool drag;
        public GameObject scroll;
        public CardLoop loop;
        public float span, x, speed = 97f;
        public List<double> times = new List<double>(Frames);
        public long grown;
        public int frames, loads;
    }

    IEnumerator MakeStrip(Strip strip, int elements)
    {
        strip.loop = MakeLoop(out strip.scroll);
        yield return null;
        CardLoop loop = strip.loop;
        loop.enabled = false;
        loop.Bind((id, picked) => true, flag => { });
        for (int i = 0; i < elements; ++i)
            loop.AddElement("loop" + (i % 200), i % 7, false);
        loop.Build(true);
        SpringPosition spring = strip.scroll.GetComponent<SpringPosition>();
        if (spring != null)
            spring.enabled = false;
        strip.span = (elements - 1) * 136f;
        strip.scroll.SetActive(false);
        yield return null;
    }

    // A run of `frames` frames of one strip, the other put away: a frame to
    // settle, then each frame's carousel step timed; hands over the run's
    // median step in microseconds.
    static IEnumerator Step(Strip strip, Strip other, int frames, Action<double> took)
    {
        other.scroll.SetActive(false);
        strip.scroll.SetActive(true);
        yield return null;
        List<double> run = new List<double>(frames);
        Stopwatch watch = new Stopwatch();
        int loadsBefore = ViewParts.pictureLoads;
        for (int frame = 0; frame < frames; ++frame)
        {
            if (strip.drag)
            {
                strip.x -= strip.speed;
                if (strip.x < -strip.span || strip.x > 0f)
                {
                    strip.speed = -strip.speed;
                    strip.x = Mathf.Clamp(strip.x, -strip.span, 0f);
                }
            }
            strip.scroll.transform.localPosition = new Vector3(strip.x, 0f, 0f);
            long before = GC.GetTotalMemory(false);
            watch.Reset();
            watch.Start();
            strip.loop.Tick();
            watch.Stop();
            long after = GC.GetTotalMemory(false);
            if (after > before)
                strip.grown += after - before;
            run.Add(watch.Elapsed.TotalMilliseconds * 1000.0);
            yield return null;
        }
        strip.loads += ViewParts.pictureLoads - loadsBefore;
        strip.frames += frames;
        strip.times.AddRange(run);
        took(AlternatedRounds.Median(run));
    }

    static void Report(Strip strip)
    {
        List<double> times = strip.times;
        times.Sort();
        Figure(strip.name + "_p99_us", times[(int)(times.Count * 0.99)]);
        Figure(strip.name + "_median_us", times[times.Count / 2]);
        Figure(strip.name + "_heap_bytes_per_frame", (double)strip.grown / strip.frames);
        Figure(strip.name + "_refills_per_frame", (double)strip.loop.recycleCount / strip.frames);
        Figure(strip.name + "_loads_per_frame", (double)strip.loads / strip.frames);
        if (strip.loop.recycleCount > 0)
            Figure(strip.name + "_loads_per_refill", (double)strip.loads / strip.loop.recycleCount);
        Figure(strip.name + "_views", strip.loop.transform.childCount);
    }

    IEnumerator Start()
    {
        GameConfig config = GameConfig.Instance;
        yield return null;
        CardsProbe.FillTables();
        Strip loop = new Strip { name = "loop", drag = true }, floor = new Strip { name = "floor", drag = false };
        yield return StartCoroutine(MakeStrip(loop, 1000));
        yield return StartCoroutine(MakeStrip(floor, 11));
        // The frames in runs of Frames / 30, the two strips' runs alternated
        // in a random order; the figures count the timed runs' frames alone.
        const int RoundCount = 30;
        int frames = Math.Max(1, Frames / RoundCount);
        AlternatedRounds rounds = new AlternatedRounds();
        yield return StartCoroutine(rounds.Run(this, took => Step(loop, floor, frames, took), took => Step(floor, loop, frames, took), RoundCount));
        // The untimed first round's steps are left out of the step figures.
        foreach (Strip strip in new[] { loop, floor })
            strip.times.RemoveRange(0, frames);
        Report(loop);
        Report(floor);
        rounds.Print("CardsBench", "loop_over_floor");
        Destroy(loop.scroll);
        Destroy(floor.scroll);
        Console.WriteLine("CardsBenchProbe done");
        Application.Quit();
    }
}
