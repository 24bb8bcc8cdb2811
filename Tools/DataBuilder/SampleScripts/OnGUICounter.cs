using System;
using KorvaEngine;

// Counts its OnGUI calls and prints, in every Update, how many came since
// the previous Update: the layout and repaint calls of the last frame's
// repaint, and one layout and one input call for every GUI event queued in
// this frame.
public class OnGUICounter : MonoBehaviour
{
    int calls;

    void OnGUI()
    {
        calls++;
    }

    void Update()
    {
        Console.WriteLine("OnGUICounter: " + calls + " calls before frame " + Time.frameCount);
        calls = 0;
    }
}
