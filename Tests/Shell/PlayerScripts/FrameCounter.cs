using System;
using System.Runtime.InteropServices;
using KorvaEngine;

// Stands in for the sample level's script (same class, same assembly name)
// in a copy of the sample bundle: in its first frame it calls a plug-in
// entry point through the game's declarations and has native code queue a
// message back to its own game object, and looks up the built-in shaders
// by name. Every frame it prints the touches
// and acceleration samples the shell's input records hold for the frame,
// read from the executable's own functions.
public class FrameCounter : MonoBehaviour
{
    [DllImport("__Internal")]
    private static extern void QueueScriptMessage(string objectName, string methodName, string text);

    [StructLayout(LayoutKind.Sequential)]
    private struct NativeTouch
    {
        public int fingerId;
        public float x, y, rawX, rawY, deltaX, deltaY, deltaTime;
        public int tapCount, phase;
    }

    [StructLayout(LayoutKind.Sequential)]
    private struct NativeAcceleration
    {
        public float x, y, z, deltaTime;
    }

    [DllImport("__Internal", EntryPoint = "_Z13GetTouchCountv")]
    private static extern uint GetTouchCount();
    [DllImport("__Internal", EntryPoint = "_Z14GetTouchRecordjP11TouchRecord")]
    [return: MarshalAs(UnmanagedType.I1)]
    private static extern bool GetTouchRecord(uint index, out NativeTouch touch);
    [DllImport("__Internal", EntryPoint = "_Z25GetAccelerationEventCountv")]
    private static extern uint GetAccelerationEventCount();
    [DllImport("__Internal", EntryPoint = "_Z20GetAccelerationEventjP17AccelerationEvent")]
    private static extern void GetAccelerationEvent(uint index, out NativeAcceleration sample);

    private int m_Frames;

    void Update()
    {
        ++m_Frames;
        Console.WriteLine("FrameCounter update " + m_Frames);
        uint touches = GetTouchCount();
        for (uint i = 0; i < touches; ++i)
        {
            NativeTouch t;
            if (GetTouchRecord(i, out t))
                Console.WriteLine("FrameCounter touch finger " + t.fingerId + " phase " + t.phase + " at (" + (int)t.x +
                                  ", " + (int)t.y + ") taps " + t.tapCount + " in update " + m_Frames);
        }
        uint samples = GetAccelerationEventCount();
        for (uint i = 0; i < samples; ++i)
        {
            NativeAcceleration a;
            GetAccelerationEvent(i, out a);
            Console.WriteLine("FrameCounter acceleration (" + (int)(a.x * 100) + ", " + (int)(a.y * 100) + ", " +
                              (int)(a.z * 100) + ") in update " + m_Frames);
        }
        if (m_Frames != 1)
            return;
        Console.WriteLine("FrameCounter plug-in answered " + NativePlugins._isSocialnetConnected());
        // The built-in shaders of the default resources, found by name.
        foreach (string name in new string[] { "VertexLit", "Korva/Unlit Color", "Korva/Magenta", "vertexlit" })
        {
            Shader shader = Shader.Find(name);
            Console.WriteLine("FrameCounter shader '" + name + "' " +
                              (shader == null ? "not found"
                                              : "is " + shader.name + " supported " + shader.isSupported + " queue " +
                                                    shader.renderQueue));
        }
        QueueScriptMessage("Frame Counter", "OnNativeMessage", "queued in frame 1");
        QueueScriptMessage("Frame Counter", "NoSuchMethod", "");
    }

    void OnNativeMessage(string text)
    {
        Console.WriteLine("FrameCounter received '" + text + "' after update " + m_Frames);
    }
}
