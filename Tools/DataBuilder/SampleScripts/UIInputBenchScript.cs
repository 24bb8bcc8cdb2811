using System;
using KorvaEngine;

// Times the UI camera's touch polling in the player: 200 box colliders in a
// 20 x 10 grid of 40-pixel cells before an orthographic UI camera, and ten
// fingers that press on them and then slide across them, each frame running
// every finger through the camera's ray cast and pointer state machine.
// Prints "UIInputBench frame_us <mean>", "UIInputBench hits_per_frame <n>"
// and "UIInputBench colliders <n>".
public class UIInputBenchScript : MonoBehaviour
{
    const int Layer = 8, Columns = 20, Rows = 10, Fingers = 10, Frames = 300;
    const float Cell = 40f;

    int m_Hits;

    // The scripts stand on mscorlib alone, so the clock is the system time.
    static double NowMs() { return DateTime.UtcNow.Ticks / (double)TimeSpan.TicksPerMillisecond; }

    void Counter(GameObject go) { ++m_Hits; }

    System.Collections.IEnumerator Start()
    {
        Camera[] cameras = Camera.allCameras;
        for (int i = 0; i < cameras.Length; ++i)
            cameras[i].cullingMask &= ~(1 << Layer);
        GameObject cameraObject = new GameObject("UIInputBenchCamera");
        cameraObject.transform.position = new Vector3(0f, 0f, -100f);
        Camera c = cameraObject.AddComponent<Camera>();
        c.orthographic = true;
        c.orthographicSize = Screen.height * 0.5f;
        c.nearClipPlane = 1f;
        c.farClipPlane = 200f;
        c.cullingMask = 1 << Layer;
        c.clearFlags = CameraClearFlags.Depth;
        c.depth = 50;
        UICamera ui = cameraObject.AddComponent<UICamera>();
        ui.eventLayers = 1 << Layer;

        GameObject root = new GameObject("UIInputBenchRoot");
        root.layer = Layer;
        root.AddComponent<UIWidgetPanel>();
        int colliders = 0;
        for (int y = 0; y < Rows; ++y)
            for (int x = 0; x < Columns; ++x)
            {
                GameObject go = new GameObject("Cell");
                go.layer = Layer;
                go.transform.parent = root.transform;
                go.transform.localPosition = new Vector3(x * Cell - Screen.width * 0.5f + Cell * 0.5f,
                                                         Screen.height * 0.5f - y * Cell - Cell * 0.5f, 0f);
                BoxCollider box = go.AddComponent<BoxCollider>();
                box.size = new Vector3(Cell - 2f, Cell - 2f, 1f);
                UIEventCallbacks.For(go).whenPressChanged += delegate(GameObject o, bool on) { Counter(o); };
                ++colliders;
            }

        // The colliders join the physics scene by the next frame; then a
        // warm-up pass and the timed frames.
        yield return null;
        RunFrames(ui, 30);
        m_Hits = 0;
        double start = NowMs();
        RunFrames(ui, Frames);
        double us = (NowMs() - start) * 1000.0 / Frames;
        Console.WriteLine("UIInputBench frame_us " + us.ToString("0.##"));
        Console.WriteLine("UIInputBench hits_per_frame " + ((double)m_Hits / Frames).ToString("0.##"));
        Console.WriteLine("UIInputBench colliders " + colliders);
    }

    // Each finger presses in its own row, slides 30 frames along it and
    // lifts; ten fingers at once.
    void RunFrames(UICamera ui, int frames)
    {
        for (int f = 0; f < frames; ++f)
        {
            int step = f % 30;
            TouchStage phase = step == 0 ? TouchStage.Began : step == 29 ? TouchStage.Ended : TouchStage.Moved;
            for (int i = 0; i < Fingers; ++i)
            {
                float px = 20f + step * 20f + i * 3f;
                float py = Screen.height - (i * Cell + Cell * 0.5f);
                ui.ProcessTouch(i, new Vector2(px, py), phase, 1);
            }
        }
    }
}
