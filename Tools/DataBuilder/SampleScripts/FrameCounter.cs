using System;
using KorvaEngine;

// The sample level's script: it says when it wakes and starts, reports the
// main camera, the screen, the displays and the quality level once and dims the level's
// light, and counts the frames it is updated in, one console line per frame.
public class FrameCounter : MonoBehaviour
{
    private int m_Frames;

    void Awake()
    {
        Console.WriteLine("FrameCounter awake");
    }

    void Start()
    {
        Console.WriteLine("FrameCounter started");
        Camera main = Camera.main;
        Console.WriteLine("FrameCounter main camera " + (main != null ? main.name + " depth " + main.depth : "none") +
                          ", screen " + Screen.width + "x" + Screen.height + ", " + Camera.allCameras.Length +
                          " cameras");
        Console.WriteLine("FrameCounter displays " + Display.displays.Length + ", main renders " +
                          Display.main.renderingWidth + "x" + Display.main.renderingHeight);
        Console.WriteLine("FrameCounter quality level " + QualitySettings.GetQualityLevel() + " " +
                          QualitySettings.names[QualitySettings.GetQualityLevel()]);
        Light[] lights = Light.GetLights(LightType.Directional, 0);
        if (lights.Length > 0)
        {
            lights[0].intensity = 0.5f;
            Console.WriteLine("FrameCounter light " + lights[0].name + " intensity " + lights[0].intensity);
        }
    }

    void Update()
    {
        ++m_Frames;
        Console.WriteLine("FrameCounter update " + m_Frames);
    }
}
