using System;
using System.Collections.Generic;
using HtMarkup;
using KorvaEngine;

// A demo of the rich-text label: seven sample texts chosen by buttons, a
// running clock, and the link text of a clicked link in a status label.
public class RichTextDemoPanel : MonoBehaviour
{
    public const string StartLine = ProtocolNames.Widgets.RichDemoStarted;
    public const string LinkLine = ProtocolNames.Widgets.RichDemoLink;
    public const string HoverColorText = "#FFD700";
    public const string StatusPrefix = "Link: [";
    public const string StatusSuffix = "]";
    public const int ClockSample = 5;

    public static readonly string[] ButtonNames = {
        "Sample0", "Sample1", "Sample2", "Sample3", "Sample4", "Sample5", "Sample6" };

    public static readonly string[] Samples = {
        "Rich text: <b>bold</b>, <i>italic</i> and <font color=yellow>coloured</font> words that wrap at the label's width.",
        "<font face=kit size=24>Large</font> and <font size=12>small</font> text on one line.",
        "Open the <link target=title>title screen</link> or the <link target=message:hello>message</link>.",
        "<effect name=shadow amount=2>A shadow</effect> and <effect name=outline amount=1>an outline</effect>.",
        "A picture <img src=kit/Button> inside the text.",
        "The time is <img src=clock>.",
        "<p align=center>A centred paragraph</p><p align=right>and a right-aligned one</p>",
    };

    static Dictionary<string, int> s_Buttons;

    public UITextWidget statusLabel;
    public UIRichTextLabel label;
    public bool showClock;

    void Start()
    {
        MarkupEngine.Log(MarkupLogLevel.Debug, StartLine);
        Debug.Log(StartLine);
        MarkupEngine.SetLogger(new RichTextEngineLogger());
        MarkupEngine.SetDevice(new UIRichTextDevice());
        MarkupEngine.LinkHoverColor = HtColor.Parse(HoverColorText);
        MarkupEngine.LinkPressFactor = 0.5f;
        MarkupEngine.LinkMessageName = ProtocolNames.Widgets.RichLinkMessage;
        label = GetComponent<UIRichTextLabel>();
        if (label != null)
            label.Text = Samples[0];
    }

    void Update()
    {
        if (!showClock)
            return;
        Transform t = transform;
        for (int i = 0; i < t.childCount; ++i)
        {
            Transform child = t.GetChild(i);
            if (child.name != UIRichTextImage.ClockId)
                continue;
            UITextWidget w = child.GetComponent<UITextWidget>();
            if (w != null)
                w.SetText(UIRichTextImage.ClockText());
        }
    }

    public static int ButtonIndex(string name)
    {
        if (s_Buttons == null)
        {
            s_Buttons = new Dictionary<string, int>();
            for (int i = 0; i < ButtonNames.Length; ++i)
                s_Buttons[ButtonNames[i]] = i;
        }
        int k;
        return name != null && s_Buttons.TryGetValue(name, out k) ? k : -1;
    }

    public void OnDemoButton(GameObject clicked)
    {
        showClock = false;
        string name = clicked != null ? clicked.name : null;
        if (string.IsNullOrEmpty(name))
            return;
        int k = ButtonIndex(name);
        if (k < 0 || label == null)
            return;
        label.Text = Samples[k];
        if (k == ClockSample)
            showClock = true;
    }

    internal void OnRichTextLink(GameObject clicked)
    {
        RichTextLink link = clicked != null ? clicked.GetComponent<RichTextLink>() : null;
        if (link == null)
            return;
        Debug.Log(LinkLine + link.linkText);
        if (statusLabel != null)
            statusLabel.SetText(StatusPrefix + link.linkText + StatusSuffix);
    }
}

// Sends the markup engine's lines to the engine log by level.
public class RichTextEngineLogger : MarkupLogger
{
    public override void Log(MarkupLogLevel level, string message)
    {
        if ((int)level >= 3)
            Debug.LogError(message);
        else if ((int)level == 2)
            Debug.LogWarning(message);
        else
            Debug.Log(message);
    }
}
