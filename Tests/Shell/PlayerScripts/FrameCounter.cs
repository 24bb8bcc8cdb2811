using System;
using System.Runtime.InteropServices;
using KorvaEngine;

// Stands in for the sample level's script (same class, same assembly name)
// in a copy of the sample bundle: in its first frame it calls a plug-in
// entry point through the game's declarations and has native code queue a
// message back to its own game object.
public class FrameCounter : MonoBehaviour
{
    [DllImport("__Internal")]
    private static extern void QueueScriptMessage(string objectName, string methodName, string text);

    private int m_Frames;

    void Update()
    {
        ++m_Frames;
        Console.WriteLine("FrameCounter update " + m_Frames);
        if (m_Frames != 1)
            return;
        Console.WriteLine("FrameCounter plug-in answered " + NativePlugins._isSocialnetConnected());
        QueueScriptMessage("Frame Counter", "OnNativeMessage", "queued in frame 1");
        QueueScriptMessage("Frame Counter", "NoSuchMethod", "");
    }

    void OnNativeMessage(string text)
    {
        Console.WriteLine("FrameCounter received '" + text + "' after update " + m_Frames);
    }
}
