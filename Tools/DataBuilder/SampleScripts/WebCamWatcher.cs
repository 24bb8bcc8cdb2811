using System;
using KorvaEngine;

// A script that lists the cameras, plays the first one and watches its
// picture: it prints the first frames it sees arrive, draws the picture onto
// a quad in a render texture and reads that back, then pauses and stops the
// camera and quits.
public class WebCamWatcher : MonoBehaviour
{
    WebCamTexture m_Camera;
    // The camera runs on the wall clock, whatever the player's own time does.
    DateTime m_Started = DateTime.UtcNow;
    int m_LastFrameIndex = -1;
    int m_Moves;
    int m_Step;

    static string F(float v)
    {
        return v.ToString("0.000", System.Globalization.CultureInfo.InvariantCulture);
    }

    void Start()
    {
        foreach (WebCamDevice device in WebCamTexture.devices)
            Console.WriteLine("WebCamWatcher device " + device.name + (device.isFrontFacing ? " (front)" : " (back)"));
        m_Camera = new WebCamTexture(200, 150, 60);
        m_Camera.Play();
        Console.WriteLine("WebCamWatcher playing " + m_Camera.deviceName + ": " + m_Camera.isPlaying);
    }

    void Update()
    {
        if (m_Step == 0)
            Watch();
        else if (m_Step == 1)
        {
            Console.WriteLine("WebCamWatcher paused: playing " + m_Camera.isPlaying + ", pixel alpha " +
                              F(m_Camera.GetPixel(5, 5).a));
            m_Camera.Stop();
            m_Step = 2;
        }
        else if (m_Step == 2)
        {
            Console.WriteLine("WebCamWatcher stopped: playing " + m_Camera.isPlaying + ", pixel alpha " +
                              F(m_Camera.GetPixel(5, 5).a));
            Application.Quit();
            m_Step = 3;
        }
    }

    void Watch()
    {
        if ((DateTime.UtcNow - m_Started).TotalSeconds > 15)
        {
            Console.WriteLine("WebCamWatcher: the picture did not move");
            Application.Quit();
            m_Step = 3;
            return;
        }
        if (!m_Camera.didUpdateThisFrame)
            return;
        Color pixel = m_Camera.GetPixel(5, 5);
        // The picture is opaque; anything else is not a camera frame.
        if (pixel.a < 1)
            return;
        int index = (int)Math.Round(pixel.b * 255);
        if (index == m_LastFrameIndex)
            return;
        m_LastFrameIndex = index;
        Console.WriteLine("WebCamWatcher frame " + m_Camera.width + "x" + m_Camera.height + " pixel " + F(pixel.r) +
                          " " + F(pixel.g) + (m_Moves > 0 ? " moved" : ""));
        if (++m_Moves < 3)
            return;
        DrawOnQuad();
        m_Camera.Pause();
        m_Step = 1;
    }

    // The texture drawn on a quad over a render texture, read back: red and
    // green stand for the picture's row and column, so they must match the
    // camera's pixels at two places.
    void DrawOnQuad()
    {
        int w = m_Camera.width, h = m_Camera.height;
        RenderTexture target = new RenderTexture(w, h, 0);
        Graphics.Blit(m_Camera, target);
        RenderTexture.active = target;
        Texture2D shot = new Texture2D(w, h, TextureFormat.ARGB32, false);
        shot.ReadPixels(new Rect(0, 0, w, h), 0, 0);
        RenderTexture.active = null;
        foreach (int x in new int[] { 5, 100 })
        {
            Color drawn = shot.GetPixel(x, 20), source = m_Camera.GetPixel(x, 20);
            Console.WriteLine("WebCamWatcher quad at " + x + ": " + F(drawn.r) + " " + F(drawn.g) + " camera " +
                              F(source.r) + " " + F(source.g));
        }
        target.Release();
    }
}
