using System;
using System.Runtime.CompilerServices;
using KorvaEngine;

// A script that fails in its first Update: a level that uses it shows how the
// player reports a script's exception (the message and the managed stack
// trace, each frame with its file and line) and goes on running.
public class FailingScript : MonoBehaviour
{
    private int m_Frames;

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 1)
            Fail();
        Console.WriteLine("FailingScript update " + m_Frames);
    }

    // Kept a frame of its own, so the trace shows two frames.
    [MethodImpl(MethodImplOptions.NoInlining)]
    void Fail()
    {
        throw new InvalidOperationException("sample failure");
    }
}
