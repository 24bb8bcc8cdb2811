using System;
using KorvaEngine;

// Shows the content kit's widget screen in the running player, in the locale
// it is given: loads the title scene, then puts the widget screen under the
// title's UI camera, and logs what its labels show, where the tail marker
// stands and what the rich-text panel drew ("WidgetsKitProbe <what>"); then
// it switches the tailed label's own object off. In the right-to-left locale
// it then opens the kit's battle result popup and shows each of its numbered
// tips, logging the tip's paragraph in reading order and the lines its label
// lays out ("WidgetsKitProbe tip N [paragraph] lines [line|line]"); in the
// other locales it shrinks the group list row's description to fit.
public class WidgetsKitProbe : MonoBehaviour
{
    public string locale = "";
    int m_Frame;
    GameObject m_Screen;
    int m_Placed;

    static void Log(string line) { Console.WriteLine("WidgetsKitProbe " + line); }

    void Start() { DontDestroyOnLoad(gameObject); }

    void Update()
    {
        ++m_Frame;
        if (m_Frame == 1)
            Application.LoadLevel(1);
        else if (m_Frame == 4)
            Log("configuration " + (GameConfig.Instance != null));
        else if (m_Frame == 8)
        {
            // After the configuration of the title scene has started (it
            // sets the default locale): the locale's text table loads while
            // the screen is made.
            GameConfig.Instance.localeCode1 = locale;
            // The kit's text table of the locale, at the registry's path,
            // becomes the table the labels look their keys up in.
            TextTable.Shared().loaded = true;
            TextAsset table = Resources.Load(ProtocolNames.TextTable.Folder + ProtocolNames.TextTable.TextPrefix + locale.ToLowerInvariant() +
                                             ProtocolNames.TextTable.TextSuffix) as TextAsset;
            TextTable.Instance().root = table != null ? GameJson.JsonText.Parse(table.text) : null;
        }
        else if (m_Frame > 8 && m_Screen == null && m_Placed == 0 && (TextTable.Instance().root != null || m_Frame == 60))
        {
            Log("text table " + (TextTable.Instance().root != null) + " at " + m_Frame);
            Place();
            m_Placed = m_Frame;
        }
        else if (m_Placed > 0 && m_Frame == m_Placed + 5)
            Report();
    }

    void Place()
    {
        GameObject camera = GameObject.Find("UI Camera");
        GameObject prefab = Resources.Load(ProtocolNames.ContentPaths.ScreenFolder + ProtocolNames.Widgets.WidgetScreen) as GameObject;
        if (camera == null || prefab == null)
        {
            Log("no camera or no widget screen");
            return;
        }
        // The title's own screen gives the widget screen the whole view.
        foreach (Transform child in camera.transform)
            child.gameObject.SetActive(false);
        m_Screen = (GameObject)Instantiate(prefab);
        m_Screen.transform.parent = camera.transform;
        m_Screen.transform.localPosition = Vector3.zero;
        m_Screen.transform.localScale = Vector3.one;
        Log("placed " + m_Screen.name + " in " + GameConfig.GetLocale());
    }

    void Report()
    {
        if (m_Screen == null)
            return;
        GameTextLabel sample = m_Screen.transform.Find("Sample Label").GetComponent<GameTextLabel>();
        Log("sample text [" + sample.GetText() + "] twin " + (sample.twinLabel != null ? sample.twinLabel.Effect.ToString() : "none"));
        TextTailMarker marker = m_Screen.AddComponent<TextTailMarker>();
        // The printer publishes the tail label's printed width.
        GameTextLabel tailed = m_Screen.transform.Find(TextTailMarker.LabelName).GetComponent<GameTextLabel>();
        tailed.GetFont().EmitGlyphs(tailed.GetProcessedText(), Color.white, new GrowList<Vector3>(), new GrowList<Vector2>(),
                                    new GrowList<Color32>(), false, UISymbolMode.None, UITextAlignment.Left, 0, false);
        marker.Place();
        Log("tail marker x " + marker.marker.transform.localPosition.x.ToString("0.#") + " printed " +
            TextTailMarker.LastPrintedWidth.ToString("0.#"));
        // The tailed label, drawn by its twin, has its own object switched
        // off: the frame shows no "Tail".
        bool drawn = tailed.twinLabel != null && tailed.twinLabel.FillBuffer.HasGeometry();
        tailed.gameObject.SetActive(false);
        Log("tail label switched off, drawn by its twin before " + drawn);
        UIRichTextLabel rich = m_Screen.GetComponentInChildren<UIRichTextLabel>();
        Log("device " + HtMarkup.MarkupEngine.Device.GetType().Name + " face " + HtMarkup.MarkupEngine.DefaultFontFace);
        Log("rich children " + rich.transform.childCount + " height " + rich.Height + " links " +
            rich.GetComponentsInChildren<RichTextLink>().Length);
        if (GameConfig.GetLocale() == GameConfig.RightToLeftLocale)
            ReportTips();
        else
            ReportShrink();
    }

    // The group list row's description (the kit's 12-pixel font, rasterised
    // at 32: 110 pixels wide, two lines at most), shrinking to fit: a long
    // French text, then a word ("WidgetsKitProbe shrink <what> scale S lines
    // N height H width W", H and W in pixels, the text's own height and its
    // widest line at that scale).
    void ReportShrink()
    {
        GameObject hub = Resources.Load("screens/groupshub") as GameObject;
        GroupHubScreen screen = hub != null ? hub.GetComponent<GroupHubScreen>() : null;
        GroupListPanel list = screen != null && screen.listPanelPrefab != null ? screen.listPanelPrefab.GetComponent<GroupListPanel>() : null;
        TextAsset french = Resources.Load(ProtocolNames.TextTable.Folder + ProtocolNames.TextTable.TextPrefix + "fr" +
                                          ProtocolNames.TextTable.TextSuffix) as TextAsset;
        if (list == null || list.rowPrefab == null || french == null)
        {
            Log("shrink: no group row or no French table");
            return;
        }
        GameObject row = (GameObject)Instantiate(list.rowPrefab);
        row.transform.parent = m_Screen.transform;
        row.transform.localPosition = new Vector3(0f, -300f, 0f);
        row.transform.localScale = Vector3.one;
        UITextWidget label = row.transform.Find("Description").GetComponent<UITextWidget>();
        label.SetEncoding(false);
        label.SetAutoResize(true);
        string text = GameJson.JsonText.Parse(french.text).Find("guide.guide_maze.2").ToText();
        foreach (string shown in new string[] { text, "Monde" })
        {
            label.Text = shown;
            string laidOut = label.GetLayoutText();
            float scale = label.transform.localScale.x;
            Vector2 size = label.Font.MeasureText(laidOut, false, UISymbolMode.None);
            Log("shrink " + (shown == text ? "long" : "word") + " scale " + scale.ToString("0.##") + " lines " +
                laidOut.Split('\n').Length + " height " + (size.y * scale).ToString("0.##") + " width " +
                (size.x * scale).ToString("0.##"));
        }
    }

    void ReportTips()
    {
        GameObject popup = null;
        ScreenStack.Instance().OpenAtDepth(ProtocolNames.Battle.ResultPopup, -1300, p => popup = p);
        ResultPopup result = popup != null ? popup.GetComponent<ResultPopup>() : null;
        if (result == null)
        {
            Log("tips: no result popup");
            return;
        }
        for (int n = 1; n <= OutcomePopupBase.TipCount; ++n)
        {
            string tip = n.ToString(System.Globalization.CultureInfo.InvariantCulture);
            result.ShowTip(tip);
            Log("tip " + tip + " [" + PopupText.Lookup(OutcomePopupBase.TipPrefix) + OutcomePopupBase.TipSeparator +
                PopupText.Lookup(OutcomePopupBase.TipPrefix + tip) + "] lines [" +
                result.tipLabel.GetProcessedText().Replace('\n', '|') + "]");
        }
        // The frame shows the widget screen again.
        ScreenStack.Instance().ClosePopup(popup);
    }
}
