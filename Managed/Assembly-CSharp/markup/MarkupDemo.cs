using HtMarkup;
using KorvaEngine;

// Shows sample markup texts beside an editor for them, with the rendered
// result, the link under a click and the time the GUI pass took.
public class MarkupDemo : MonoBehaviour
{
    public const string StartLine = "MarkupDemo started";
    public const string NoLinkText = "(no link)";
    public const string NoLinkLine = "MarkupDemo: no link under the click";
    public const string LinkLine = "MarkupDemo: clicked link ";

    static readonly string[] s_Names = {"Words", "Styles", "Colours", "Links", "Images", "Blocks", "Effects", "Timing"};
    static readonly string[] s_Samples = {
        "Plain words flow from line to line and break where the line is full.",
        "<b>Bold</b>, <i>italic</i>, <u>underlined</u>, <s>struck</s> and <mono>mono</mono> text.",
        "<font color=red>red</font> <font color=#0f0>green</font> <font color=#0000FFFF>blue</font>",
        "Go <link target=first>to the first link</link> or <link target=second>the second</link>.",
        "A clock: <img src=clock> and a missing image: <img src=nothing width=16 height=16>",
        "<block width=120 align=center>a centred block of words</block> beside text",
        "<effect name=shadow amount=2>shadowed</effect> and <effect name=outline>outlined</effect>",
        "<p align=center>layout and draw times of the quick draw below</p>",
    };

    string m_Text = "";
    string[] m_SampleNames = s_Names;
    string[] m_SampleTexts = s_Samples;
    MarkupDocument m_Document;
    string m_ClickedLink = NoLinkText;
    bool m_Dirty = true;
    int m_Selected;
    int m_TextWidth;
    int m_TextHeight;

    public string Text
    {
        get { return m_Text; }
        set
        {
            m_Text = value;
            m_Dirty = true;
        }
    }

    public MarkupDocument Document { get { return m_Document; } }
    public string ClickedLink { get { return m_ClickedLink; } }

    void Awake() { m_TextWidth = Screen.width / 2 - 5; }

    void Start()
    {
        Debug.Log(StartLine);
        MarkupEngine.SetLogger(new GuiMarkupLogger());
        MarkupEngine.SetDevice(new GuiMarkupDevice());
        m_Document = MarkupEngine.NewDocument();
        Text = m_SampleTexts[0];
    }

    void Update()
    {
        if (!m_Dirty || m_Document == null)
            return;
        m_Document.Compile(m_Text, m_TextWidth);
        m_TextHeight = m_Document.Height;
        m_Dirty = false;
    }

    void OnGUI()
    {
        if (m_Document == null)
            return;
        Event current = Event.current;
        float passStart = 0;
        if (current.type == EventType.Repaint)
            passStart = Time.realtimeSinceStartup;
        int selected = GUI.Toolbar(new Rect(5, 5, Screen.width - 10, 40), m_Selected, m_SampleNames);
        if (selected != m_Selected)
        {
            m_Selected = selected;
            Text = m_SampleTexts[selected];
        }
        string edited = GUI.TextArea(new Rect(m_TextWidth + 10, 50, m_TextWidth - 5, Screen.height - 55), m_Text);
        if (GUI.changed && edited != m_Text)
            Text = edited;
        if (current.type == EventType.Repaint)
        {
            GUI.BeginGroup(new Rect(5, 50, m_TextWidth, m_TextHeight));
            m_Document.Draw(Time.deltaTime);
            GUI.EndGroup();
            if (m_Selected == 7)
                GuiMarkupFont.DrawQuick(new Rect(10, 300, m_TextWidth, 400),
                    string.Format("{0:HH:mm:ss} layout {1:0.00} ms, draw {2:0.00} ms", System.DateTime.Now,
                        GuiMarkupStats.LayoutSeconds * 1000, GuiMarkupStats.DrawSeconds * 1000));
        }
        if (current.type == EventType.MouseUp)
        {
            string link = m_Document.GetLinkAt((int)(current.mousePosition.x - 5), (int)(current.mousePosition.y - 50));
            if (link == null)
            {
                m_ClickedLink = NoLinkText;
                Debug.Log(NoLinkLine);
            }
            else
            {
                m_ClickedLink = link;
                Debug.Log(LinkLine + link);
            }
        }
        if (current.type == EventType.Repaint)
            GUI.Label(new Rect(10, Screen.height - 30, Screen.width, 30),
                string.Format("{0:0.0} ms, link: {1}", (Time.realtimeSinceStartup - passStart) * 1000, m_ClickedLink));
    }

    void OnDestroy()
    {
        if (m_Document != null)
            m_Document.Release();
        m_Document = null;
    }
}
