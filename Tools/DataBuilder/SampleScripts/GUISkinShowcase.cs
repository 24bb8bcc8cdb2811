using System;
using System.Globalization;
using KorvaEngine;

// Shows the default skin's looks on a black backdrop in the screen's middle
// band (GUI y 150-700), for pixel checks of a player run: one wide button
// in each of the normal, hover and active states and a narrow normal one,
// all without text, so that only their nine-slice backgrounds show; a small
// group holding a label longer than the group; and a scroll view whose one
// button is far larger than the view; two overlapping windows, the first
// declared kept in front, each filled by a box larger than itself, and a
// plain box declared after them that they cover. On its first repaint it
// prints what the skin it draws with holds.
public class GUISkinShowcase : MonoBehaviour
{
    public static readonly Rect kBackdrop = new Rect(0f, 150f, 640f, 550f);
    public static readonly Rect kGroup = new Rect(20f, 400f, 60f, 40f);
    public static readonly Rect kScrollView = new Rect(20f, 480f, 150f, 100f);
    public static readonly Rect kFrontWindow = new Rect(400f, 300f, 150f, 100f);
    public static readonly Rect kBackWindow = new Rect(450f, 340f, 150f, 100f);
    public static readonly Rect kUnderBox = new Rect(420f, 370f, 200f, 100f);
    const int kFrontWindowID = 20, kBackWindowID = 21;

    GUIStyle m_Backdrop, m_Red, m_Green, m_Blue;
    bool m_Reported;

    void OnGUI()
    {
        if (m_Backdrop == null)
        {
            Texture2D black = new Texture2D(1, 1);
            black.SetPixel(0, 0, Color.black);
            black.Apply();
            m_Backdrop = new GUIStyle();
            m_Backdrop.normal.background = black;
            m_Red = SolidStyle(Color.red);
            m_Green = SolidStyle(Color.green);
            m_Blue = SolidStyle(Color.blue);
        }
        if (Event.current.type == EventType.Repaint && !m_Reported)
        {
            m_Reported = true;
            GUISkin skin = GUI.skin;
            Console.WriteLine(string.Format(CultureInfo.InvariantCulture,
                "GUISkinShowcase skin '{0}' font '{1}' button '{2}' border {3} thumb {4} custom {5} selection {6} flash {7}",
                skin.name, skin.font != null ? skin.font.name : "none", skin.button.name, skin.button.border.left,
                skin.FindStyleOrNull("horizontalScrollbarThumb") == skin.horizontalScrollbarThumb,
                skin.customStyles.Length, skin.settings.selectionColour.r, skin.settings.cursorFlashSpeed));
        }
        if (Event.current.type == EventType.Repaint)
        {
            GUIStyle button = GUI.skin.button;
            m_Backdrop.Draw(kBackdrop, false, false, false, false);
            button.Draw(new Rect(20f, 200f, 300f, 50f), false, false, false, false);
            button.Draw(new Rect(20f, 260f, 300f, 50f), true, false, false, false);
            button.Draw(new Rect(20f, 320f, 300f, 50f), true, true, false, false);
            button.Draw(new Rect(340f, 200f, 40f, 50f), false, false, false, false);
        }
        GUI.BeginGroup(kGroup);
        GUI.Label(new Rect(0f, 0f, 300f, 40f), "WWWWWWWWWWWW");
        GUI.EndGroup();
        GUI.BeginScrollView(kScrollView, Vector2.zero, new Rect(0f, 0f, 400f, 400f));
        GUI.Button(new Rect(0f, 0f, 400f, 400f), "");
        GUI.EndScrollView();
        GUI.Window(kFrontWindowID, kFrontWindow, FillWindow, GUIContent.none, GUIStyle.none);
        GUI.Window(kBackWindowID, kBackWindow, FillWindow, GUIContent.none, GUIStyle.none);
        GUI.BringWindowToFront(kFrontWindowID);
        GUI.Box(kUnderBox, GUIContent.none, m_Blue);
    }

    void FillWindow(int id)
    {
        GUI.Box(new Rect(0f, 0f, 400f, 400f), GUIContent.none, id == kFrontWindowID ? m_Red : m_Green);
    }

    static GUIStyle SolidStyle(Color colour)
    {
        Texture2D texture = new Texture2D(1, 1);
        texture.SetPixel(0, 0, colour);
        texture.Apply();
        GUIStyle style = new GUIStyle();
        style.normal.background = texture;
        return style;
    }
}
