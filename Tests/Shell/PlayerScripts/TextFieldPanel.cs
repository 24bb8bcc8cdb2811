using KorvaEngine;

// Text fields for a screenshot of frame 3, all in one white-text style: a
// focused text area (a steady red cursor at its start where the skin has
// settings), the same area unfocused, a password field, and text fields
// showing what the password field must and must not show.
public class TextFieldPanel : MonoBehaviour
{
    private int m_Frame;
    private GUIStyle m_Style;
    private string m_Area = "WIDE";
    private string m_Password = "abc";

    void Update()
    {
        ++m_Frame;
        if (m_Frame == 3)
            Application.CaptureScreenshot("textfields.png");
    }

    void OnGUI()
    {
        if (m_Style == null)
        {
            m_Style = new GUIStyle();
            m_Style.normal.textColor = Color.white;
            m_Style.focused.textColor = Color.white;
            m_Style.padding = new RectOffset(4, 4, 4, 4);
            m_Style.fontSize = 24;
        }
        GUI.skin.settings.cursorColour = Color.red;
        GUI.skin.settings.cursorFlashSpeed = 0f;
        GUI.SetNextControlName("area");
        m_Area = GUI.TextArea(new Rect(20, 120, 200, 40), m_Area, m_Style);
        GUI.TextArea(new Rect(20, 180, 200, 40), "WIDE", m_Style);
        m_Password = GUI.PasswordField(new Rect(20, 240, 200, 40), m_Password, '*', m_Style);
        GUI.TextField(new Rect(20, 300, 200, 40), "***", m_Style);
        GUI.TextField(new Rect(20, 360, 200, 40), "abc", m_Style);
        if (m_Frame == 1)
            GUI.FocusControl("area");
        if (Event.current.type == EventType.Repaint && m_Frame == 3)
            Debug.Log("TextFieldPanel focus " + GUI.GetNameOfFocusedControl() + " password " + m_Password);
    }
}
