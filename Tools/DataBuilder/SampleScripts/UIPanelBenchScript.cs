using System;
using KorvaEngine;
using Object = KorvaEngine.Object;

// The UI panel benchmark's player side: a panel of 1,000 solid quads over 5
// materials (200 each, interleaved, 7 depths) before a UI camera. It times,
// in its first frame, opening such a screen (making its 1,000 widgets and the
// panel's first batching), the panel's steady frame (nothing changed), and a
// frame in which one widget moved (one material re-batched), and prints the
// figures as "UIPanelBench <name> <value>" lines.
public class UIPanelBenchScript : MonoBehaviour
{
    const int Layer = 8;
    const int Widgets = 1000;
    const int Materials = 5;
    const int Opens = 5;
    const int Frames = 300;

    Material[] m_Materials;

    static double Now() { return DateTime.UtcNow.Ticks / (double)TimeSpan.TicksPerMillisecond; }

    UIWidgetPanel OpenScreen(string name)
    {
        GameObject root = new GameObject(name);
        root.layer = Layer;
        UIWidgetPanel panel = root.AddComponent<UIWidgetPanel>();
        Transform parent = root.transform;
        for (int i = 0; i < Widgets; ++i)
        {
            GameObject go = new GameObject("Quad");
            go.layer = Layer;
            Transform t = go.transform;
            t.parent = parent;
            t.localPosition = new Vector3((i * 37) % 600 - 300, (i * 53) % 900 - 450, 0f);
            t.localScale = new Vector3(20f + i % 13, 20f + i % 7, 1f);
            UISolidQuad w = go.AddComponent<UISolidQuad>();
            w.SetColor(new Color((i % 3) * 0.5f, (i % 5) * 0.25f, 1f, 1f));
            w.SetDepth(i % 7);
            w.SetMaterial(m_Materials[i % Materials]);
        }
        panel.LateRefresh();
        return panel;
    }

    void Start()
    {
        Camera[] cameras = Camera.allCameras;
        for (int i = 0; i < cameras.Length; ++i)
            cameras[i].cullingMask &= ~(1 << Layer);
        GameObject cameraObject = new GameObject("UIBenchCamera");
        cameraObject.transform.position = new Vector3(0f, 0f, -100f);
        Camera c = cameraObject.AddComponent<Camera>();
        c.orthographic = true;
        c.orthographicSize = Screen.height * 0.5f;
        c.cullingMask = 1 << Layer;
        c.clearFlags = CameraClearFlags.Depth;
        c.depth = 50;
        cameraObject.AddComponent<UICamera>();

        Texture2D white = new Texture2D(1, 1, TextureFormat.RGBA32, false);
        white.SetPixel(0, 0, Color.white);
        white.Apply();
        m_Materials = new Material[Materials];
        for (int i = 0; i < Materials; ++i)
        {
            m_Materials[i] = new Material(Shader.Find("UI/Unlit Vertex Colour"));
            m_Materials[i].mainTexture = white;
            m_Materials[i].name = "BenchMaterial" + i;
        }

        // Opening a screen: the first one warms the code paths up.
        Object.DestroyImmediate(OpenScreen("Warm").gameObject);
        double opened = 0;
        for (int n = 0; n < Opens; ++n)
        {
            double start = Now();
            UIWidgetPanel opening = OpenScreen("Screen" + n);
            opened += Now() - start;
            Object.DestroyImmediate(opening.gameObject);
        }
        Console.WriteLine("UIPanelBench screen_opened_ms " + (opened / Opens).ToString("0.###"));

        UIWidgetPanel panel = OpenScreen("Panel");
        panel.LateRefresh();
        long before = GC.GetTotalMemory(false);
        double steadyStart = Now();
        for (int f = 0; f < Frames; ++f)
            panel.LateRefresh();
        double steady = (Now() - steadyStart) / Frames;
        long allocated = GC.GetTotalMemory(false) - before;
        Console.WriteLine("UIPanelBench steady_frame_us " + (steady * 1000.0).ToString("0.##"));
        Console.WriteLine("UIPanelBench steady_frame_bytes " + Math.Max(0L, allocated / Frames));

        Transform moving = panel.Widgets[Widgets / 2].CachedTransform;
        double movedStart = Now();
        for (int f = 0; f < Frames; ++f)
        {
            moving.localPosition += new Vector3((f & 1) == 0 ? 1f : -1f, 0f, 0f);
            panel.LateRefresh();
        }
        double moved = (Now() - movedStart) / Frames;
        Console.WriteLine("UIPanelBench one_widget_moved_us " + (moved * 1000.0).ToString("0.##"));
        Console.WriteLine("UIPanelBench batches " + panel.GetBatches().count);
    }
}
