using System;
using KorvaEngine;

// A name field in OnGUI: a touch on it opens the on-screen keyboard. The
// script prints the field's text whenever it differs from the last one it
// saw, and the text the field hands back when the keyboard is done or
// cancelled (the frame in which GUI.changed comes back set).
public class TextEntryForm : MonoBehaviour
{
    static readonly Rect kFieldRect = new Rect(40f, 40f, 300f, 60f);

    string m_Name = "Ilka";

    void OnGUI()
    {
        GUI.changed = false;
        string text = GUI.TextField(kFieldRect, m_Name, 16);
        if (text != m_Name)
            Console.WriteLine("TextEntryForm shows '" + text + "'");
        if (GUI.changed)
            Console.WriteLine("TextEntryForm submitted '" + text + "'" +
                              (TouchScreenKeyboard.visible ? " with the keyboard up" : ""));
        m_Name = text;
    }
}
