using System;
using System.Reflection;
using KorvaEngine;

namespace KorvaTests
{
    // Script components with the calls that the GUI, the render manager,
    // cameras and the audio module make.
    public class GUIProbe : MonoBehaviour
    {
        public static string mode = "plain";

        public static void SetMode(string value) { mode = value; }

        // What the last BeginGUI stored.
        static object GUIField(string name)
        {
            return typeof(GUIUtility).GetField(name, BindingFlags.NonPublic | BindingFlags.Static).GetValue(null);
        }

        void Start() { Trace.Add("Start"); }

        void OnGUI()
        {
            Trace.Add("OnGUI:" + GUIField("s_OriginalID") + ":" + GUIField("s_SkinMode"));
            if (mode == "throw")
                throw new InvalidOperationException("gui failed");
            if (mode == "exit")
                throw new ExitGUIException();
        }
    }

    public class RenderObjectProbe : MonoBehaviour
    {
        void OnRenderObject() { Trace.Add("OnRenderObject"); }
    }

    public class PlainImageFilter : MonoBehaviour
    {
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            Trace.Add("OnRenderImage:" + (source == null) + ":" + (destination == null));
        }
    }

    public class OpaqueImageFilter : MonoBehaviour
    {
        [ImageEffectOpaque]
        [ImageEffectTransformsToLDR]
        void OnRenderImage(RenderTexture source, RenderTexture destination) { Trace.Add("Opaque"); }
    }

    public class AudioFilterProbe : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels) { }
    }
}
