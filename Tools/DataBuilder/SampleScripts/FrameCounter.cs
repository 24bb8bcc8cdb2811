using System;
using KorvaEngine;

// The sample level's script: it says when it wakes and starts, and counts
// the frames it is updated in, one console line per frame.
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
    }

    void Update()
    {
        ++m_Frames;
        Console.WriteLine("FrameCounter update " + m_Frames);
    }
}
