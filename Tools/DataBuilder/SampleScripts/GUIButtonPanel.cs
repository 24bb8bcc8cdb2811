using System;
using KorvaEngine;

// Draws a button and a label near the top right of the screen in OnGUI, in
// the player's default skin, and prints a line each time the button is
// pressed, so a level that carries it shows the GUI's controls and that a
// touch reaches them. With a control count in the environment variable
// KORVA_GUI_PANEL_LOAD, it also lays out that many buttons and labels
// automatically in the screen's left half (a GUI load for frame timings).
public class GUIButtonPanel : MonoBehaviour
{
    static readonly Rect kButtonRect = new Rect(400f, 40f, 200f, 60f);
    static readonly Rect kLabelRect = new Rect(400f, 110f, 200f, 30f);
    static readonly Rect kLoadArea = new Rect(0f, 0f, 320f, 960f);

    int m_LayoutControls;
    int m_Presses;

    void Start()
    {
        int.TryParse(Environment.GetEnvironmentVariable("KORVA_GUI_PANEL_LOAD"), out m_LayoutControls);
    }

    void OnGUI()
    {
        if (GUI.Button(kButtonRect, "Press"))
        {
            ++m_Presses;
            Console.WriteLine("GUIButtonPanel pressed " + m_Presses);
        }
        GUI.Label(kLabelRect, "Presses: " + m_Presses);
        if (m_LayoutControls > 0)
            LayOutControls(m_LayoutControls);
    }

    // Rows of a button and a label, ten rows to a column.
    static void LayOutControls(int count)
    {
        AutoLayout.OpenArea(kLoadArea);
        AutoLayout.OpenRow();
        for (int i = 0; i < count; i += 2)
        {
            if (i % 20 == 0)
            {
                if (i > 0)
                    AutoLayout.CloseColumn();
                AutoLayout.OpenColumn();
            }
            AutoLayout.PlaceButton("B");
            AutoLayout.PlaceLabel("L");
        }
        AutoLayout.CloseColumn();
        AutoLayout.CloseRow();
        AutoLayout.CloseArea();
    }
}
