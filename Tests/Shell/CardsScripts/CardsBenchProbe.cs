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
// re-filled and the picture loads they ask for are counted. One figure per line.
public class CardsBenchProbe : MonoBehaviour
{
    // The test command's single run (KORVA_BENCH_ONCE=1) only shows that every
    // figure is measured: a few frames do that, where 3,000 software-rendered
    // frames would take minutes.
    public static readonly int Frames = Environment.GetEnvironmentVariable("KORVA_BENCH_ONCE") == "1" ? 60 : 3000;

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

    IEnumerator Measure(string name, int elements, bool drag)
    {
        GameObject scroll;
        CardLoop loop = MakeLoop(out scroll);
        yield return null;
        loop.enabled = false;
        loop.Bind((id, picked) => true, flag => { });
        for (int i = 0; i < elements; ++i)
            loop.AddElement("loop" + (i % 200), i % 7, false);
        loop.Build(true);
        SpringPosition spring = scroll.GetComponent<SpringPosition>();
        if (spring != null)
            spring.enabled = false;
        yield return null;
        List<double> times = new List<double>(Frames);
        long grown = 0;
        Stopwatch watch = new Stopwatch();
        float span = (elements - 1) * 136f;
        float x = 0f, speed = 97f;
        loop.recycleCount = 0;
        ViewParts.pictureLoads = 0;
        for (int frame = 0; frame < Frames; ++frame)
        {
            if (drag)
            {
                x -= speed;
                if (x < -span || x > 0f)
                {
                    speed = -speed;
                    x = Mathf.Clamp(x, -span, 0f);
                }
            }
            scroll.transform.localPosition = new Vector3(x, 0f, 0f);
            long before = GC.GetTotalMemory(false);
            watch.Reset();
            watch.Start();
            loop.Tick();
            watch.Stop();
            long after = GC.GetTotalMemory(false);
            if (after > before)
                grown += after - before;
            times.Add(watch.Elapsed.TotalMilliseconds * 1000.0);
            yield return null;
        }
        times.Sort();
        Figure(name + "_p99_us", times[(int)(times.Count * 0.99)]);
        Figure(name + "_median_us", times[times.Count / 2]);
        Figure(name + "_heap_bytes_per_frame", (double)grown / Frames);
        Figure(name + "_refills_per_frame", (double)loop.recycleCount / Frames);
        Figure(name + "_loads_per_frame", (double)ViewParts.pictureLoads / Frames);
        if (loop.recycleCount > 0)
            Figure(name + "_loads_per_refill", (double)ViewParts.pictureLoads / loop.recycleCount);
        Figure(name + "_views", loop.transform.childCount);
        Destroy(scroll);
    }

    IEnumerator Start()
    {
        GameConfig config = GameConfig.Instance;
        yield return null;
        CardsProbe.FillTables();
        yield return StartCoroutine(Measure("loop", 1000, true));
        yield return StartCoroutine(Measure("floor", 11, false));
        Console.WriteLine("CardsBenchProbe done");
        Application.Quit();
    }
}
