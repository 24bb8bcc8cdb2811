using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using GameJson;
using HtMarkup;
using KorvaEngine;

// The game widgets in the running player, on a widget screen the probe
// builds under its own UI camera (one unit a pixel, origin at the screen's
// centre, a grey background): an outlined label in the base locale and a
// shaped one in the right-to-left locale (engine font, drawn by their
// twins), a recycling list of 100 rows in a clipped, draggable window, the
// rich-text demo panel with its links, and the touch-area and counting
// widgets. It logs "WidgetsProbe <what>" lines that the test reads.
public class WidgetsProbe : MonoBehaviour
{
    public const int Layer = 8;
    public const int Rows = 100;

    GameObject m_Root;
    UIImageAtlas m_Atlas;
    UIFontAsset m_Font;
    RecyclingList m_List;
    UIRichTextLabel m_Rich;
    CountingLabel m_Counting;
    int m_Fills;

    static void Log(string line) { Console.WriteLine("WidgetsProbe " + line); }

    static string F(float v) { return v.ToString("0.##", CultureInfo.InvariantCulture); }

    Vector3 At(float x, float y) { return new Vector3(x - Screen.width * 0.5f, Screen.height * 0.5f - y, 0f); }

    static UIImageAtlas.Region Region(string name, float x)
    {
        UIImageAtlas.Region r = new UIImageAtlas.Region();
        r.name = name;
        r.outerRect = new Rect(x, 0, 1, 1);
        r.innerRect = new Rect(x, 0, 1, 1);
        return r;
    }

    UIImageAtlas MakeAtlas()
    {
        Color[] colours = { new Color(0.2f, 0.3f, 0.9f, 1f), new Color(0.9f, 0.8f, 0.2f, 1f), Color.white };
        string[] names = { "blue", "yellow", "white" };
        Texture2D texture = new Texture2D(4, 1, TextureFormat.RGBA32, false);
        texture.filterMode = FilterMode.Point;
        for (int i = 0; i < 4; ++i)
            texture.SetPixel(i, 0, i < colours.Length ? colours[i] : Color.black);
        texture.Apply();
        Material material = new Material(Shader.Find("UI/Unlit Vertex Colour"));
        material.mainTexture = texture;
        UIImageAtlas atlas = new GameObject("Widget Atlas").AddComponent<UIImageAtlas>();
        atlas.SetMaterial(material);
        List<UIImageAtlas.Region> regions = new List<UIImageAtlas.Region>();
        for (int i = 0; i < names.Length; ++i)
            regions.Add(Region(names[i], i));
        atlas.SetRegions(regions);
        return atlas;
    }

    GameObject Child(string name, Transform parent, Vector3 position)
    {
        GameObject go = new GameObject(name);
        go.layer = Layer;
        go.transform.parent = parent;
        go.transform.localPosition = position;
        return go;
    }

    GameTextLabel Label(string name, Vector3 position, int size, string text)
    {
        GameObject go = Child(name, m_Root.transform, position);
        go.transform.localScale = new Vector3(size, size, 1f);
        GameTextLabel label = go.AddComponent<GameTextLabel>();
        label.SetFont(m_Font);
        label.SetOrigin(UIWidget.Origin.Left);
        label.SetEffectStyle(2);
        label.SetEffectColor(Color.black);
        label.SetEffectDistance(3f, 3f);
        label.SetText(text);
        return label;
    }

    void Start()
    {
        // The level's cameras draw nothing: the widget camera clears the
        // whole view to its own colour over them, and drawing the level's
        // scene beneath was most of each frame's time.
        foreach (Camera c in FindObjectsOfType<Camera>())
            c.cullingMask = 0;
        GameObject cameraObject = new GameObject("Widget Camera");
        cameraObject.transform.position = new Vector3(0f, 0f, -100f);
        Camera ui = cameraObject.AddComponent<Camera>();
        ui.orthographic = true;
        ui.orthographicSize = Screen.height * 0.5f;
        ui.nearClipPlane = 1f;
        ui.farClipPlane = 200f;
        ui.clearFlags = CameraClearFlags.SolidColor;
        ui.backgroundColor = new Color(0.5f, 0.5f, 0.5f, 1f);
        ui.cullingMask = 1 << Layer;
        ui.depth = 50f;
        cameraObject.AddComponent<UICamera>();
        Log("screen " + Screen.width + " x " + Screen.height);

        m_Root = new GameObject("Widget Root");
        m_Root.layer = Layer;
        m_Root.AddComponent<UIWidgetPanel>();
        m_Atlas = MakeAtlas();
        m_Font = new GameObject("Widget Font").AddComponent<UIFontAsset>();
        m_Font.DynamicFont = (Font)Resources.Load("UIText/DejaVuSans");
        m_Font.DynamicSize = 32;

        MakeLabels();
        MakeList();
        MakeRichText();
        CheckTouchAreas();
        CheckFilter();
        MakeCounting();
        MakeSmallWidgets();
        MakeFollowPanel();
    }

    // A panel of its own with one image, away from the rest: its batch
    // renderer's transform must take the panel's place, turn and scale when
    // the panel moves, and be left alone while the panel stands still.
    UIWidgetPanel m_FollowPanel;

    void MakeFollowPanel()
    {
        GameObject go = Child("Follow Panel", m_Root.transform, At(3000, 3000));
        m_FollowPanel = go.AddComponent<UIWidgetPanel>();
        UIImageWidget image = UIToolbox.CreateImage(go, m_Atlas, "yellow");
        image.transform.localScale = new Vector3(20f, 20f, 1f);
    }

    void CheckFollowPanel(int frame)
    {
        GrowList<UIBatchRenderer> batches = m_FollowPanel.GetBatches();
        if (batches.count != 1)
        {
            if (frame == 20)
                Log("follow batches " + batches.count);
            return;
        }
        Transform panel = m_FollowPanel.transform, batch = batches[0].transform;
        if (frame == 20)
            batch.hasChanged = false;
        if (frame == 23)
        {
            // Two late updates of a still panel have passed.
            Log("follow still batch written " + batch.hasChanged);
            panel.position += new Vector3(7f, -3f, 0f);
            panel.rotation = Quaternion.Euler(0f, 0f, 30f);
            panel.localScale = new Vector3(2f, 3f, 1f);
        }
        if (frame == 24)
            Log("follow moved batch at panel " + (V(batch.position) == V(panel.position)) + " turned " +
                (Quaternion.Angle(batch.rotation, panel.rotation) < 0.01f) + " scaled " +
                (V(batch.localScale) == V(panel.lossyScale)) + " " + V(batch.localScale));
    }

    CountdownLabel m_Clock;
    CountdownLabel m_Duration;
    UISpringMotion m_PanelSpring;
    ScrollCenterOnItem m_Centring;
    GameTextLabel m_TailLabel;
    UISpringMotion m_WidthSpring;

    void MakeSmallWidgets()
    {
        GameConfig config = GameConfig.Instance;
        // A label that shrinks until its text fits one line of 200 pixels.
        GameTextLabel shrink = Label("Shrink Label", At(2000, 2000), 48, "Shrinking text that is long");
        shrink.SetEffectStyle(0);
        shrink.SetMaxLineCount(1);
        shrink.SetLineWidth(200);
        shrink.SetShrinkToFit(true);
        shrink.ProcessText();
        Log("shrink scale " + F(shrink.transform.localScale.x) + " lines " + shrink.GetProcessedText().Split('\n').Length +
            " from 48");

        // A panel's registry: a widget registered again, or null, adds
        // nothing; each widget keeps its place.
        UIWidgetPanel registry = new GameObject("Registry Panel").AddComponent<UIWidgetPanel>();
        GameTextLabel first = Label("Registry A", At(2000, 2000), 20, "a");
        GameTextLabel second = Label("Registry B", At(2000, 2000), 20, "b");
        registry.RegisterWidget(first);
        registry.RegisterWidget(second);
        registry.RegisterWidget(first);
        registry.RegisterWidget(second);
        registry.RegisterWidget(null);
        Log("registry " + registry.Widgets.count + " first " + (registry.Widgets[0] == first) + " second " +
            (registry.Widgets[1] == second));
        registry.UnregisterWidget(first);
        registry.UnregisterWidget(second);
        Destroy(registry.gameObject);

        // The label's setter rules.
        GameTextLabel rules = Label("Rules Label", At(2000, 2000), 20, "shown");
        rules.SetMultiLine(true);
        rules.SetPassword(true);
        string password = rules.GetMaxLineCount() + " " + rules.GetMarkupEnabled();
        rules.SetMarkupEnabled(true);
        string markupOn = rules.GetPassword().ToString();
        rules.SetPassword(true);
        rules.SetMultiLine(true);
        string multiOn = rules.GetPassword() + " " + rules.GetMaxLineCount();
        rules.SetMaxLineCount(-3);
        rules.SetTextKey("");
        string emptyKey = "[" + rules.GetTextKey() + "] " + rules.GetText();
        rules.SetText(null);
        Log("setters password " + password + " markup clears it " + markupOn + " multi-line " + multiOn + " lines " +
            rules.GetMaxLineCount() + " empty key " + emptyKey + " null text [" + rules.GetText() + "] changed " + rules.HasChanged());

        // The countdowns: clock and duration.
        GameTextLabel clockLabel = Label("Clock Label", At(2000, 2000), 20, "");
        m_Clock = clockLabel.gameObject.AddComponent<CountdownLabel>();
        m_Clock.label = clockLabel;
        m_Clock.SetSeconds(3);
        Log("clock starts [" + clockLabel.GetText() + "] invoking " + m_Clock.IsInvoking(CountdownLabel.TickMethod));
        m_Duration = new GameObject("Duration").AddComponent<CountdownLabel>();
        m_Duration.SetDuration(61);
        Log("duration without a label " + m_Duration.GetDurationSeconds());
        GameTextLabel hours = Label("Hours Label", At(2000, 2000), 20, "");
        CountdownLabel hoursCount = hours.gameObject.AddComponent<CountdownLabel>();
        hoursCount.label = hours;
        hoursCount.SetDuration(3725);
        Log("duration 3725 [" + hours.GetText() + "] clock 65 [" + TimeFormat.FormatSeconds(65, TimeFormat.ClockFormat) + "]");

        // The locale font switch: only in the base locale.
        GameTextLabel switched = Label("Switched Label", At(2000, 2000), 20, "x");
        LocaleFontSwitch fontSwitch = switched.gameObject.AddComponent<LocaleFontSwitch>();
        UIFontAsset other = new GameObject("Other Font").AddComponent<UIFontAsset>();
        other.DynamicFont = m_Font.DynamicFont;
        other.DynamicSize = 20;
        fontSwitch.font = other;
        config.localeCode1 = ProtocolNames.Locales.Default;
        fontSwitch.Apply();
        bool keptOutside = switched.GetFont() == m_Font;
        config.localeCode1 = ProtocolNames.Locales.Base;
        fontSwitch.Apply();
        Log("font switch outside " + keptOutside + " in the base locale " + (switched.GetFont() == other));

        // The letterbox on the camera object it looks for.
        GameObject letterboxCamera = new GameObject(AspectLetterbox.CameraName);
        Camera boxed = letterboxCamera.AddComponent<Camera>();
        boxed.cullingMask = 0;
        boxed.depth = -10f;
        AspectLetterbox letterbox = letterboxCamera.AddComponent<AspectLetterbox>();
        letterbox.FitNow();
        Rect r = boxed.rect;
        Log("letterbox " + F(r.x) + " " + F(r.y) + " " + F(r.width) + " " + F(r.height));

        // A centred row, the width panel and the pixel snap.
        GameObject row = Child("Row", m_Root.transform, new Vector3(100f, 50f, 0f));
        UIChildLayout rowLayout = row.AddComponent<UIChildLayout>();
        rowLayout.cellSizeX = 60f;
        for (int i = 0; i < 3; ++i)
            Child("Cell " + i, row.transform, Vector3.zero);
        CenteredRow centred = row.AddComponent<CenteredRow>();
        centred.Recenter();
        Log("centred row x " + F(row.transform.localPosition.x));
        GameObject widthPanel = Child("Width Panel", m_Root.transform, At(2000, 2000));
        UISpringMotion widthSpring = widthPanel.AddComponent<UISpringMotion>();
        widthSpring.target = new Vector4(0f, 0f, 400f, 100f);
        ScreenWidthPanel width = widthPanel.AddComponent<ScreenWidthPanel>();
        width.widthMode = 1;
        width.anchor = 1;
        width.Setup();
        m_WidthSpring = widthSpring;
        GameObject snapped = Child("Snapped", m_Root.transform, new Vector3(10.3f, 20.7f, 0.4f));
        snapped.transform.localScale = new Vector3(30.4f, 19.6f, 1f);
        snapped.AddComponent<UIWidget>().SetOrigin(UIWidget.Origin.TopLeft);
        snapped.AddComponent<PixelSnapOnStart>().Snap();
        Log("snapped scale " + V(snapped.transform.localScale));

        // The scroll centre: an item inside a spring-driven clipping panel.
        GameObject springPanel = Child("Spring Panel", m_Root.transform, At(2000, 2000));
        springPanel.AddComponent<UIWidgetPanel>().SetClipRect(new Vector4(0f, 0f, 300f, 200f));
        m_PanelSpring = springPanel.AddComponent<UISpringMotion>();
        GameObject content = Child("Content", springPanel.transform, Vector3.zero);
        GameObject item = Child("Item", content.transform, new Vector3(0f, -240f, 0f));
        item.AddComponent<UIWidgetPanel>().SetClipRect(new Vector4(0f, 0f, 300f, 200f));
        item.AddComponent<UISpringMotion>();
        m_Centring = item.AddComponent<ScrollCenterOnItem>();
        m_Centring.Start();
        GameObject lonely = new GameObject("Lonely");
        ScrollCenterOnItem none = lonely.AddComponent<ScrollCenterOnItem>();
        none.Start();
        none.Center();
        Log("centre found " + (m_Centring.panelSpring == m_PanelSpring) + " lonely " + (none.panelSpring == null));

        // The tail marker behind a printed label.
        m_TailLabel = Label(TextTailMarker.LabelName, At(40, 220), 24, "Tail");
        m_TailLabel.SetEffectStyle(0);
        Child(TextTailMarker.MarkerName, m_Root.transform, At(0, 220));

        // The screen message button, through the screen stack's root.
        new GameObject("Message Button").AddComponent<ScreenMessageButton>().Send();
        Log("message button sent " + ScreenMessageButton.MessageName);

        // The label fixer in the right-to-left locale, reversing itself.
        config.localeCode1 = ProtocolNames.Locales.RightToLeft;
        GameTextLabel keyed = Label("Keyed Label", At(2000, 2000), 20, "");
        keyed.SetTextKey(ProtocolNames.TextKeys.WidgetSample);
        RtlLabelFixer fixer = keyed.gameObject.AddComponent<RtlLabelFixer>();
        fixer.reverseChars = true;
        fixer.Start();
        config.localeCode1 = ProtocolNames.Locales.Base;
        Log("fixer key [" + fixer.savedKey + "] now [" + keyed.GetTextKey() + "] rtl " + keyed.GetRightToLeft() +
            " text [" + keyed.GetText() + "]");
    }

    void MakeLabels()
    {
        GameConfig config = GameConfig.Instance;
        config.localeCode1 = ProtocolNames.Locales.Base;
        GameTextLabel base_ = Label("Base Label", At(40, 60), 48, "WIDE");
        config.localeCode1 = ProtocolNames.Locales.RightToLeft;
        GameTextLabel rtl = Label("Rtl Label", At(40, 140), 32, "שלום abc עולם");
        config.localeCode1 = ProtocolNames.Locales.Base;
        Log("rtl text [" + rtl.GetText() + "]");
        Log("base text [" + base_.GetText() + "]");
        // Processing makes the twins that draw an engine font's text.
        base_.GetProcessedText();
        rtl.GetProcessedText();
        UITextWidget twin = base_.twinLabel;
        Log("twin " + (twin != null ? twin.name : "none") + " effect " + (twin != null ? twin.Effect.ToString() : "-"));
    }

    void MakeList()
    {
        // The row template: a picture, a label, a collider the drags reach.
        GameObject template = new GameObject("Row Template");
        template.layer = Layer;
        BoxCollider box = template.AddComponent<BoxCollider>();
        box.size = new Vector3(300f, 36f, 1f);
        template.AddComponent<UIScrollRelay>();
        UIImageWidget face = UIToolbox.CreateImage(template, m_Atlas, "blue");
        face.SetOrigin(UIWidget.Origin.Center);
        face.transform.localScale = new Vector3(300f, 36f, 1f);
        GameObject labelObject = Child("Text", template.transform, new Vector3(-140f, 0f, -1f));
        labelObject.transform.localScale = new Vector3(24f, 24f, 1f);
        UITextWidget text = labelObject.AddComponent<UITextWidget>();
        text.SetFont(m_Font);
        text.SetOrigin(UIWidget.Origin.Left);
        text.SetColor(Color.black);
        text.SetDepth(5);
        template.transform.position = new Vector3(10000f, 10000f, 0f);

        // The scroll area rests at its parent's origin: the list scrolls back
        // to local y 0 when it is filled.
        GameObject place = Child("List Place", m_Root.transform, At(240, 420));
        GameObject window = Child("List Window", place.transform, Vector3.zero);
        UIWidgetPanel panel = window.AddComponent<UIWidgetPanel>();
        panel.SetClipMode(UIBatchRenderer.ClipMode.HardClip);
        panel.SetClipRect(new Vector4(0f, 0f, 300f, 200f));
        UIScrollArea area = window.AddComponent<UIScrollArea>();
        area.axisWeights = new Vector3(0f, 1f, 1f);
        // Only ten rows exist at a time: the list, not the area, keeps the
        // content's extent.
        area.keepContentInside = false;
        area.rubberBand = false;
        window.AddComponent<UISpringMotion>();
        GameObject grid = Child("Grid", window.transform, new Vector3(0f, 80f, 0f));
        UIChildLayout layout = grid.AddComponent<UIChildLayout>();
        layout.fillOrder = UIChildLayout.FillOrder.FillColumns;
        layout.cellSizeY = 40f;

        StringBuilder json = new StringBuilder("[");
        for (int i = 0; i < Rows; ++i)
            json.Append(i == 0 ? "" : ",").Append("{\"n\":").Append(i).Append('}');
        json.Append(']');
        m_List = m_Root.AddComponent<RecyclingList>();
        m_List.grid = layout;
        m_List.itemPrefab = template;
        m_List.fillItem = delegate(GameObject item, JsonData element) {
            ++m_Fills;
            item.GetComponentInChildren<UITextWidget>().SetText("Row " + element.Find("n").ToText());
        };
        m_List.SetData(JsonText.Parse(json.ToString()));
        Log("list items " + grid.transform.childCount + " of " + Rows);

        // Fewer elements than rows, and none.
        GameObject small = Child("Small Grid", m_Root.transform, At(2000, 2000));
        UIChildLayout smallLayout = small.AddComponent<UIChildLayout>();
        RecyclingList few = small.AddComponent<RecyclingList>();
        few.grid = smallLayout;
        few.itemPrefab = template;
        few.fillItem = delegate(GameObject item, JsonData element) { };
        few.SetData(JsonText.Parse("[1,2,3]"));
        Log("three elements active " + ActiveCount(few));
        few.SetData(null);
        Log("no elements active " + ActiveCount(few) + " items " + few.slots.Count);
        few.Track();
        few.Clear();
        Log("cleared " + few.slots.Count);
    }

    static int ActiveCount(RecyclingList list)
    {
        int n = 0;
        foreach (RecyclingSlot s in list.slots)
            if (s.item.activeSelf)
                ++n;
        return n;
    }

    void MakeRichText()
    {
        GameObject go = Child("Rich Label", m_Root.transform, At(40, 600));
        m_Rich = go.AddComponent<UIRichTextLabel>();
        m_Rich.maxWidth = 400;
        m_Rich.textColor = Color.white;
        go.AddComponent<RichTextDemoPanel>();
        GameObject status = Child("Rich Status", m_Root.transform, At(40, 820));
        status.transform.localScale = new Vector3(20f, 20f, 1f);
        UITextWidget statusLabel = status.AddComponent<UITextWidget>();
        statusLabel.SetFont(m_Font);
        statusLabel.SetOrigin(UIWidget.Origin.Left);
        go.GetComponent<RichTextDemoPanel>().statusLabel = statusLabel;
    }

    void CheckTouchAreas()
    {
        GameObject parent = Child("Touch Row", m_Root.transform, At(2000, 2000));
        BoxCollider parentBox = parent.AddComponent<BoxCollider>();
        GameObject picture = Child("Picture", parent.transform, Vector3.zero);
        picture.transform.localScale = new Vector3(200f, 60f, 1f);
        BoxCollider own = picture.AddComponent<BoxCollider>();
        own.size = new Vector3(5f, 5f, 5f);
        picture.AddComponent<ParentColliderFitter>().Fit();
        Log("parent collider size " + V(parentBox.size) + " centre " + V(parentBox.center) + " own " + V(own.size));
        BoxCollider a = Child("A", parent.transform, Vector3.zero).AddComponent<BoxCollider>();
        BoxCollider b = Child("B", parent.transform, Vector3.zero).AddComponent<BoxCollider>();
        b.center = new Vector3(0f, 7f, 0f);
        TouchAreas.FitRow(a, b, 200f, 60f);
        Log("row A " + V(a.size) + " " + V(a.center) + " B " + V(b.size) + " " + V(b.center));
        TouchAreas.FitStacked(a, b, 200f, 60f, 30f);
        TouchAreas.FitStacked(a, b, 200f, 60f, 30f);
        Log("stacked twice A centre y " + F(a.center.y) + " size " + V(a.size));
    }

    static string V(Vector3 v) { return "(" + F(v.x) + ", " + F(v.y) + ", " + F(v.z) + ")"; }

    void CheckFilter()
    {
        Log("filter [" + TextFilter.Mask("Visit WWW.Example.COM, you IDIOT") + "]");
        // A pattern that backtracks without end runs out of its time: the
        // text is masked whole.
        System.Text.RegularExpressions.Regex slow = new System.Text.RegularExpressions.Regex(
            "(a+)+$", System.Text.RegularExpressions.RegexOptions.None, TimeSpan.FromMilliseconds(20));
        Log("filter out of time [" + TextFilter.MaskWith(new string('a', 40) + "b", true, new[] { slow },
                                                         new System.Text.RegularExpressions.Regex[0]) + "]");
    }

    void MakeCounting()
    {
        GameObject go = Child("Counter", m_Root.transform, At(40, 900));
        go.transform.localScale = new Vector3(24f, 24f, 1f);
        UITextWidget text = go.AddComponent<UITextWidget>();
        text.SetFont(m_Font);
        m_Counting = go.AddComponent<CountingLabel>();
        m_Counting.SetMax(0).SetValue(0);
        Log("zero maximum text " + text.Text + " colour " + (text.GetColor() == m_Counting.criticalColor));
        m_Counting.SetMax(100).SetValue(50);
        m_Counting.CountTo(80, 0.5f, delegate { Log("count done at " + m_Counting.value); });
    }

    void Update()
    {
        if (m_Counting != null)
            m_Counting.Tick();
        int second = Time.frameCount;
        if (m_FollowPanel != null)
            CheckFollowPanel(second);
        if (m_Clock != null && (second == 65 || second == 125 || second == 185 || second == 245 || second == 305))
            Log("clock at " + second + " [" + m_Clock.label.GetText() + "] invoking " + m_Clock.IsInvoking(CountdownLabel.TickMethod));
        if (m_Duration != null && (second == 65 || second == 125))
            Log("duration at " + second + " " + m_Duration.GetDurationSeconds() + " invoking " +
                m_Duration.IsInvoking(CountdownLabel.DurationTickMethod));
        if (second == 10 && m_Centring != null)
        {
            m_Centring.Center();
            Vector4 t = m_Centring.ownSpring.GetTarget();
            Log("centre target " + F(t.x) + " " + F(t.y) + " " + F(t.z) + " " + F(t.w));
        }
        if (second == 70 && m_Centring != null)
        {
            Vector4 clip = m_Centring.GetComponent<UIWidgetPanel>().GetClipRect();
            Log("centre clip after a second " + F(clip.x) + " " + F(clip.y) + " spring running " + m_Centring.ownSpring.enabled);
        }
        if (second == 5 && m_WidthSpring != null)
        {
            Vector4 t = m_WidthSpring.GetTarget();
            Log("width panel target " + F(t.x) + " " + F(t.y) + " " + F(t.z) + " " + F(t.w));
        }
        if (second == 12 && m_TailLabel != null)
        {
            // The printer publishes the width of the line it printed last:
            // the label's text printed, the marker follows its end.
            m_Font.EmitGlyphs(m_TailLabel.GetProcessedText(), Color.white, new GrowList<Vector3>(), new GrowList<Vector2>(),
                              new GrowList<Color32>(), false, UISymbolMode.None, UITextAlignment.Left, 0, false);
            m_TailLabel.gameObject.AddComponent<TextTailMarker>().Place();
            Log("tail marker x " + F(GameObject.Find(TextTailMarker.MarkerName).transform.localPosition.x) + " label x " +
                F(m_TailLabel.transform.localPosition.x) + " printed " + F(TextTailMarker.LastPrintedWidth));
        }
        if (m_List == null)
            return;
        m_List.SendMessage("Track");
        int objects = FindObjectsOfType<GameObject>().Length;
        int frame = Time.frameCount;
        if (frame % 10 == 0)
        {
            RecyclingSlot first = m_List.slots[0], last = m_List.slots[m_List.slots.Count - 1];
            Log("list frame " + frame + " y " + F(m_List.clipPanel.transform.localPosition.y) + " first " + first.index +
                " last " + last.index + " fills " + m_Fills);
        }
        if (frame == 90)
        {
            // The demo's third sample: links.
            GameObject button = new GameObject(RichTextDemoPanel.ButtonNames[2]);
            m_Rich.GetComponent<RichTextDemoPanel>().OnDemoButton(button);
            Destroy(button);
        }
        if (frame == 95)
        {
            foreach (RichTextLink link in m_Rich.GetComponentsInChildren<RichTextLink>())
            {
                Camera ui = GameObject.Find("Widget Camera").GetComponent<Camera>();
                Vector3 p = ui.WorldToScreenPoint(link.transform.position);
                Log("link " + link.linkText + " " + link.name + " at " + F(p.x) + " " + F(Screen.height - p.y));
            }
            Log("rich height " + m_Rich.Height + " children " + m_Rich.transform.childCount);
        }
        if (frame == 120)
            m_Rich.Text = "<link target=shop>away</link> <link target=main:a.b>up</link> <font size=5000>big</font>";
        if (frame == 122)
        {
            Log("hostile links " + m_Rich.GetComponentsInChildren<RichTextLink>().Length);
        }
    }
}
