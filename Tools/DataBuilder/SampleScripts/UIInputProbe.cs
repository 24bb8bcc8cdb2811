using System;
using System.Collections.Generic;
using KorvaEngine;

// Logs every UI camera event its object receives, one line each:
// "UIInputProbe event <object> <message>[ <argument>] at <frame>".
public class UIInputProbeRecorder : MonoBehaviour
{
    public static List<string> trace = new List<string>();
    public static bool quiet;

    void Note(string message, string argument)
    {
        string line = name + " " + message + (argument != null ? " " + argument : "");
        trace.Add(line);
        if (!quiet)
            Console.WriteLine("UIInputProbe event " + line + " at " + Time.frameCount);
    }

    static string Vec(Vector2 v) { return "(" + v.x.ToString("0") + "," + v.y.ToString("0") + ")"; }

    void HoverChanged(bool on) { Note("HoverChanged", on ? "true" : "false"); }
    void PressChanged(bool on) { Note("PressChanged", on ? "true" : "false"); }
    void Clicked() { Note("Clicked", null); }
    void DoubleClicked() { Note("DoubleClicked", null); }
    void SelectionChanged(bool on) { Note("SelectionChanged", on ? "true" : "false"); }
    void Dragged(Vector2 delta) { Note("Dragged", Vec(delta)); }
    void DroppedOn(GameObject dragged) { Note("DroppedOn", dragged != null ? dragged.name : "null"); }
    void TextTyped(string text) { Note("TextTyped", text); }
    void KeyNavigated(int key) { Note("KeyNavigated", key.ToString()); }
    void EntrySubmitted(string text) { Note("EntrySubmitted", "'" + text + "'"); }
    void EntryTextChanged(UITextEntry entry) { Note("EntryTextChanged", "'" + entry.text + "'"); }
    void OnSelectionChanged(string choice) { Note("OnSelectionChanged", choice); }
}

// A plain widget with a border, for the controls' layout checks.
public class UIInputProbeBox : UIWidget
{
    public Vector4 border;
    public override bool HasBorder() { return border != Vector4.zero; }
    public override Vector4 GetBorder() { return border; }
}

// A 50-row list in a clipped scroll area with a vertical bar: each frame it
// logs the list's position when it moved ("UIInputProbe list <frame> y <y>
// bar <value>") and counts the frames whose bar is out of step with it.
public class UIInputProbeList : MonoBehaviour
{
    public const int Rows = 50;
    public const float RowHeight = 40f, Window = 200f;
    public UIScrollArea area;
    public UIScrollBar bar;
    float m_LastY = float.NaN;
    float m_StartY = float.NaN;
    int m_Frames, m_OutOfStep;
    string m_Worst = "";

    System.Collections.IEnumerator Start()
    {
        // Each frame is looked at once everything has moved in it.
        while (true)
        {
            yield return new WaitForEndOfFrame();
            Look();
        }
    }

    void Look()
    {
        if (float.IsNaN(m_StartY))
            m_StartY = area.transform.localPosition.y;
        // The list's movement from where it started, up positive.
        float y = area.transform.localPosition.y - m_StartY;
        Vector4 clip = area.Panel().GetClipRect();
        float expected = Mathf.Clamp01((-clip.y) / (Rows * RowHeight - Window));
        ++m_Frames;
        bool inside = clip.y <= 0.01f && clip.y >= -(Rows * RowHeight - Window) - 0.01f;
        if (inside && (Mathf.Abs(bar.GetValue() - expected) > 0.002f || Mathf.Abs(bar.GetThumbShare() - Window / (Rows * RowHeight)) > 0.002f))
        {
            ++m_OutOfStep;
            m_Worst = "frame " + Time.frameCount + " y " + y + " bar " + bar.GetValue() + " wanted " + expected +
                      " share " + bar.GetThumbShare();
        }
        if (y != m_LastY)
            Console.WriteLine("UIInputProbe list " + Time.frameCount + " y " + y.ToString("0.0") + " bar " +
                              bar.GetValue().ToString("0.000"));
        m_LastY = y;
        if (Time.frameCount == 590)
            Console.WriteLine("UIInputProbe list bars in step: " + m_Frames + " frames, " + m_OutOfStep + " out of step " +
                              m_Worst);
    }
}

// Runs the UI camera in the player: an orthographic UI camera (one unit a
// pixel, origin at the screen's centre) over box colliders placed by their
// top-left screen pixels, so that the scripted input of the player test
// taps, drags and drops on them through the engine's ray casts; and checks
// what needs no input (highlights, copies, the state machine on a mouse
// pointer, callbacks, the text entry's typing and submit rules), one line
// each ("UIInputProbe check <name>: ok" or "UIInputProbe FAILED ...").
public partial class UIInputProbe : MonoBehaviour
{
    public const int UILayer = 8;

    int m_Checks;
    int m_Failures;

    // The keys, relay, language picker, centring and fitted-collider checks
    // (UIInputProbeKeys.cs).
    partial void SetUpKeyChecks();
    partial void RunKeyChecks();
    partial void LaterKeyChecks(int frame);
    GameObject m_Root;
    UICamera m_Camera;
    UIFontAsset m_Font;
    UIDropdownList m_Dropdown;
    GameObject m_Handle;
    Vector3 m_HandleStart;

    void Check(string name, bool ok, string detail)
    {
        ++m_Checks;
        if (ok)
            Console.WriteLine("UIInputProbe check " + name + ": ok");
        else
        {
            ++m_Failures;
            Console.WriteLine("UIInputProbe FAILED " + name + ": " + detail);
        }
    }

    static string Trace() { return string.Join(" | ", UIInputProbeRecorder.trace.ToArray()); }

    // A box collider of w x h pixels whose centre is (x, y) pixels from the
    // screen's top left.
    GameObject Target(string name, float x, float y, float w, float h)
    {
        GameObject go = new GameObject(name);
        go.layer = UILayer;
        go.transform.parent = m_Root.transform;
        go.transform.localPosition = new Vector3(x - Screen.width * 0.5f, Screen.height * 0.5f - y, 0f);
        BoxCollider box = go.AddComponent<BoxCollider>();
        box.size = new Vector3(w, h, 1f);
        go.AddComponent<UIInputProbeRecorder>();
        return go;
    }

    UITextEntry Entry(string name, float x, float y, bool saved)
    {
        GameObject go = Target(name, x, y, 200, 40);
        GameObject labelObject = new GameObject(name + " Label");
        labelObject.layer = UILayer;
        labelObject.transform.parent = go.transform;
        labelObject.transform.localPosition = new Vector3(-100f, 0f, 0f);
        labelObject.transform.localScale = new Vector3(24f, 24f, 1f);
        UITextWidget label = labelObject.AddComponent<UITextWidget>();
        label.SetFont(m_Font);
        label.SetOrigin(UIWidget.Origin.Left);
        label.SetMaxLines(1);
        label.SetText("Your name");
        return saved ? (UITextEntry)go.AddComponent<UISavedTextEntry>() : go.AddComponent<UITextEntry>();
    }

    void Start()
    {
        // What the set-up reports (a drop-down's first choice) is not part
        // of the input's trace.
        UIInputProbeRecorder.quiet = true;
        // The level's own camera draws nothing: the checks read events and
        // positions, no pixels, and the level's scene drawn in each of the
        // run's 660 frames was most of its time.
        Camera main = Camera.main;
        if (main != null)
            main.cullingMask = 0;
        GameObject cameraObject = new GameObject("UI Camera");
        cameraObject.layer = UILayer;
        cameraObject.transform.position = new Vector3(0f, 0f, -100f);
        Camera ui = cameraObject.AddComponent<Camera>();
        ui.orthographic = true;
        ui.orthographicSize = Screen.height * 0.5f;
        ui.nearClipPlane = 1f;
        ui.farClipPlane = 200f;
        ui.clearFlags = CameraClearFlags.Depth;
        ui.cullingMask = 1 << UILayer;
        ui.depth = 50f;
        m_Camera = cameraObject.AddComponent<UICamera>();

        m_Root = new GameObject("UI Root");
        m_Root.layer = UILayer;
        m_Root.AddComponent<UIWidgetPanel>();
        m_Font = new GameObject("Entry Font").AddComponent<UIFontAsset>();
        m_Font.DynamicFont = (Font)Resources.Load("UIText/DejaVuSans");
        m_Font.DynamicSize = 24;

        // The scripted input's targets (see the player test).
        Target("A", 100, 100, 80, 40);
        Target("B", 300, 100, 80, 40);
        Target("C", 380, 100, 80, 40);
        UITextEntry entry = Entry("Entry", 200, 250, false);
        entry.maxLength = 8;
        entry.validator = NoDigits;
        MakeList();
        MakeDropdown();
        m_Handle = Target("Handle", 560, 700, 60, 60);
        UIObjectDragger dragger = m_Handle.AddComponent<UIObjectDragger>();
        dragger.target = m_Handle.transform;
        dragger.inertia = UIObjectDragger.Inertia.Off;
        m_HandleStart = m_Handle.transform.localPosition;
        SetUpKeyChecks();

    }

    static char NoDigits(string text, char c) { return c >= '0' && c <= '9' ? (char)0 : c; }

    int m_Frame;

    void Update()
    {
        if (Time.frameCount == 595)
        {
            Vector3 moved = m_Handle.transform.localPosition - m_HandleStart;
            Console.WriteLine("UIInputProbe handle moved " + moved.x.ToString("0.0") + " " + moved.y.ToString("0.0"));
        }
        // The UI camera's start runs in the first frame; the checks that
        // need no input run after it, on objects the input never touches.
        ++m_Frame;
        LaterKeyChecks(Time.frameCount);
        if (m_Frame != 2)
            return;
        Console.WriteLine("UIInputProbe drop-down starts with " + m_Dropdown.GetChoice());
        Console.WriteLine("UIInputProbe platform " + Application.platform + " camera touch " + m_Camera.touchInput +
                          " mouse " + m_Camera.mouseInput);
        UIInputProbeRecorder.quiet = true;
        CheckCameraLookups();
        CheckHighlights();
        CheckCopies();
        CheckMousePointer();
        CheckCallbacks();
        CheckEntryTyping();
        CheckSavedEntries();
        CheckScrollBar();
        CheckSlider();
        CheckFilters();
        CheckTextLog();
        CheckTooltip();
        CheckStateImage();
        RunKeyChecks();
        UIInputProbeRecorder.quiet = false;
        UIInputProbeRecorder.trace.Clear();
        UICamera.SetSelection(null);
        Console.WriteLine("UIInputProbe checks done: " + m_Checks + " passed " + (m_Checks - m_Failures) +
                          ", failed " + m_Failures);
    }

    void CheckCameraLookups()
    {
        Check("platform defaults of the device", !m_Camera.mouseInput && m_Camera.touchInput && !m_Camera.keyboardInput &&
                  !m_Camera.controllerInput && m_Camera.eventLayers == (1 << UILayer),
              "mouse " + m_Camera.mouseInput + " keys " + m_Camera.keyboardInput + " layers " + m_Camera.eventLayers);
        Check("camera for the UI layer", UICamera.CameraForLayer(UILayer) == m_Camera && UICamera.CameraForLayer(3) == null &&
                  UICamera.CameraForLayer(UILayer + 32) == m_Camera,
              "found " + UICamera.CameraForLayer(UILayer));
        Check("first active camera", UICamera.FirstActiveCamera() == m_Camera && m_Camera.IsFirstActive(), "other camera");
        UIWidgetPanel panel = m_Root.GetComponent<UIWidgetPanel>();
        Check("the panel draws with the UI camera", panel.DrawingCamera == m_Camera.OwnCamera(),
              "panel camera " + panel.DrawingCamera);
        RaycastHit hit;
        Vector3 onA = new Vector3(100f, Screen.height - 100f, 0f);
        bool hitA = UICamera.CastPointerRay(onA, out hit);
        Check("a ray through A hits A", hitA && hit.collider.gameObject.name == "A", hitA ? hit.collider.name : "no hit");
        Check("a ray beside everything misses", !UICamera.CastPointerRay(new Vector3(5f, 5f, 0f), out hit), "hit");
        // A clip rectangle that leaves A out lets the ray pass through it.
        panel.SetClipMode(UIBatchRenderer.ClipMode.HardClip);
        panel.SetClipRect(new Vector4(Screen.width * 0.5f, 0f, 10f, 10f));
        bool clipped = UICamera.CastPointerRay(onA, out hit);
        panel.SetClipMode(UIBatchRenderer.ClipMode.None);
        Check("a hit clipped away by its panel does not count", !clipped, clipped ? hit.collider.name : "");
    }

    void CheckHighlights()
    {
        GameObject h = Target("Highlighted", 2000, 2000, 10, 10);
        UIInputProbeRecorder.trace.Clear();
        UICamera.SetHighlight(h, true);
        UICamera.SetHighlight(h, true);
        UICamera.SetHighlight(h, false);
        bool still = UICamera.HasHighlight(h);
        UICamera.SetHighlight(h, false);
        UICamera.SetHighlight(h, false);
        Check("highlights are counted", still && !UICamera.HasHighlight(h) &&
                  Trace() == "Highlighted HoverChanged true | Highlighted HoverChanged false", Trace());
    }

    void CheckCopies()
    {
        GameObject t = Target("Copied", 2000, 2100, 10, 10);
        GameObject copy = Target("Copy", 2000, 2200, 10, 10);
        UIInputProbeRecorder.trace.Clear();
        UICamera.eventCopyTarget = copy;
        UICamera.SendEvent(t, UICamera.ClickedMessage);
        UICamera.SendEvent(copy, UICamera.ClickedMessage);
        UICamera.SendEvent(null, UICamera.ClickedMessage);
        UICamera.eventCopyTarget = null;
        Check("the copy target gets every event once more", Trace() == "Copied Clicked | Copy Clicked | Copy Clicked", Trace());
    }

    // Drives one mouse pointer through the state machine by hand: the
    // device has no mouse, but the rules for it hold all the same.
    void Step(UICamera.MouseOrTouch p, GameObject under, Vector2 delta, bool pressed, bool released)
    {
        UICamera.activePointer = p;
        p.underPointer = under;
        p.moveDelta = delta;
        m_Camera.AdvancePointer(pressed, released);
        UICamera.activePointer = null;
    }

    void CheckMousePointer()
    {
        GameObject m = Target("Mouse Target", 2100, 2000, 10, 10);
        UICamera.MouseOrTouch p = UICamera.mousePointers[0];
        UIInputProbeRecorder.trace.Clear();
        Step(p, m, Vector2.zero, true, false);
        Step(p, m, new Vector2(11f, 0f), false, false);
        Step(p, m, new Vector2(-11f, 0f), false, true);
        Check("a mouse press 11 pixels away and back drags and does not click",
              Trace() == "Mouse Target PressChanged true | Mouse Target Dragged (11,0) | Mouse Target Dragged (-11,0) | " +
                             "Mouse Target PressChanged false | Mouse Target SelectionChanged true" &&
                  UICamera.Selection() == m,
              Trace());
        UICamera.SetSelection(null);

        // A mouse press moving 3 pixels stays a click (drag start 4).
        UIInputProbeRecorder.trace.Clear();
        Step(p, m, Vector2.zero, true, false);
        Step(p, m, new Vector2(3f, 0f), false, true);
        Check("a mouse press within its drag start clicks",
              Trace() == "Mouse Target PressChanged true | Mouse Target PressChanged false | " +
                             "Mouse Target SelectionChanged true | Mouse Target Clicked",
              Trace());
        // The second click of the pointer 0.3 s after the first also double
        // clicks; 0.4 s after it does not.
        float[] gaps = { 0.3f, 0.4f };
        for (int i = 0; i < gaps.Length; ++i)
        {
            UICamera.SetSelection(null);
            UIInputProbeRecorder.trace.Clear();
            p.lastClickTime = Time.realtimeSinceStartup - gaps[i];
            Step(p, m, Vector2.zero, true, true);
            bool doubled = Trace().EndsWith("Mouse Target Clicked | Mouse Target DoubleClicked");
            Check("a second click " + gaps[i] + " s later", doubled == (i == 0) && Trace().Contains("Clicked"), Trace());
        }
        Check("pressed and dragging pointers are counted", UICamera.PressedPointerCount() == 0, "pressed " +
              UICamera.PressedPointerCount());
        UICamera.SetSelection(null);
    }

    void CheckCallbacks()
    {
        GameObject c = Target("Callbacks", 2200, 2000, 10, 10);
        UIEventCallbacks callbacks = UIEventCallbacks.For(c);
        Check("the callbacks component is made once", UIEventCallbacks.For(c) == callbacks, "two components");
        List<string> calls = new List<string>();
        callbacks.whenPressChanged += delegate(GameObject go, bool on) { calls.Add("first " + go.name + " " + on); };
        callbacks.whenPressChanged += delegate(GameObject go, bool on) { calls.Add("second " + go.name + " " + on); };
        UICamera.SendEvent(c, UICamera.PressChangedMessage, true);
        UICamera.SendEvent(c, UICamera.ClickedMessage);
        callbacks.whenDragged = delegate(GameObject go, Vector2 d) { calls.Add("drag " + d.x); };
        UICamera.SendEvent(c, UICamera.DraggedMessage, new Vector2(5f, 0f));
        string got = string.Join(",", calls.ToArray());
        Check("combined callbacks run in order with the own object",
              got == "first Callbacks True,second Callbacks True,drag 5", got);
    }

    // Selects an entry for the checks that type into it directly. On the
    // device the selection opens the on-screen keyboard, which the checks
    // close again so that it does not type or submit in a later frame.
    static void SelectForTyping(UITextEntry e, List<string> keyboards)
    {
        UICamera.SetSelection(e.gameObject);
        if (e.keyboard != null)
        {
            keyboards.Add(e.name);
            e.keyboard.active = false;
            e.keyboard = null;
        }
    }

    void CheckEntryTyping()
    {
        List<string> keyboards = new List<string>();
        UITextEntry e = Entry("Typing Entry", 2300, 2000, false);
        e.maxLength = 5;
        e.GetText();
        Check("an entry starts from its label's default text", e.GetDefaultText() == "Your name" && e.GetText() == "",
              "default '" + e.GetDefaultText() + "' text '" + e.GetText() + "'");
        SelectForTyping(e, keyboards);
        Check("selecting an entry showing its default text empties it", e.IsSelected() && e.text == "", e.text);
        UIInputProbeRecorder.trace.Clear();
        // The device ignores typed text (it types through its keyboard);
        // the typing rules are run directly.
        UICamera.activeUICamera = m_Camera;
        e.ApplyTyped("abc" + UICamera.DeleteMarker + "def");
        Check("typing and the delete marker", e.text == "abdef", e.text);
        e.ApplyTyped("g");
        Check("the length limit cuts on the label's refresh", e.text == "abdef" && e.label.Text == "abdef|",
              e.text + " / " + e.label.Text);
        e.ApplyTyped("\nxyz");
        UICamera.activeUICamera = null;
        Check("Return submits, deselects and drops what follows",
              !e.IsSelected() && e.text == "abdef" &&
                  Trace().EndsWith("Typing Entry EntrySubmitted 'abdef' | Typing Entry SelectionChanged false"),
              Trace());

        // Characters typed in the frame of a submit do not pass the limit.
        SelectForTyping(e, keyboards);
        UIInputProbeRecorder.trace.Clear();
        UICamera.activeUICamera = m_Camera;
        e.ApplyTyped("zzzz\n");
        UICamera.activeUICamera = null;
        Check("the length limit holds on a submit in the same frame", Trace().Contains("EntrySubmitted 'abdef'"),
              Trace());

        UITextEntry secret = Entry("Password Entry", 2300, 2100, false);
        secret.password = true;
        SelectForTyping(secret, keyboards);
        UICamera.activeUICamera = m_Camera;
        secret.ApplyTyped("hunter");
        UICamera.activeUICamera = null;
        string opened = string.Join(",", keyboards.ToArray());
        Check("the device opens its keyboard on selection",
              opened == "Typing Entry,Typing Entry,Password Entry", opened);
        Check("a password shows as masks", secret.label.Text == "******|" && secret.text == "hunter", secret.label.Text);
        UICamera.SetSelection(null);
    }

    void CheckSavedEntries()
    {
        const string key = "UIInputProbe.SavedName";
        const string secretKey = "UIInputProbe.SavedSecret";
        PlayerPrefs.DeleteKey(key);
        PlayerPrefs.DeleteKey(secretKey);
        UISavedTextEntry named = (UISavedTextEntry)Entry("Saved Entry", 2400, 2000, true);
        named.preferenceKey = key;
        named.SetText("Ilka");
        UISavedTextEntry unnamed = (UISavedTextEntry)Entry("Keyless Entry", 2400, 2100, true);
        unnamed.SetText("nothing");
        UISavedTextEntry secret = (UISavedTextEntry)Entry("Saved Password", 2400, 2200, true);
        secret.password = true;
        secret.preferenceKey = secretKey;
        secret.SetText("hunter2");
        secret.SaveCurrent();
        Check("a saved entry stores its text under its key", PlayerPrefs.GetString(key, "") == "Ilka", PlayerPrefs.GetString(key, ""));
        Check("a password entry never stores its text", !PlayerPrefs.HasKey(secretKey), PlayerPrefs.GetString(secretKey, ""));
    }

    UIInputProbeBox Box(string name, Transform parent, Vector3 scale, Vector4 border)
    {
        GameObject go = new GameObject(name);
        go.layer = UILayer;
        go.transform.parent = parent;
        go.transform.localPosition = Vector3.zero;
        go.transform.localScale = scale;
        UIInputProbeBox box = go.AddComponent<UIInputProbeBox>();
        box.border = border;
        return box;
    }

    void CheckScrollBar()
    {
        GameObject go = new GameObject("Scroll Bar");
        go.layer = UILayer;
        go.transform.parent = m_Root.transform;
        go.transform.localPosition = new Vector3(3000f, 0f, 0f);
        UIScrollBar bar = go.AddComponent<UIScrollBar>();
        int calls = 0;
        bar.valueListeners.Add(delegate(UIScrollBar b) { ++calls; });
        bar.SetValue(1.5f);
        bar.SetValue(2f);
        Check("a scroll bar's value is clamped and reported once", bar.GetValue() == 1f && calls == 1, "value " +
              bar.GetValue() + " calls " + calls);
        bar.Relayout();
        Check("a scroll bar without widgets lays out nothing", !bar.layoutDirty, "still dirty");

        UIInputProbeBox track = Box("Track", go.transform, new Vector3(210f, 20f, 1f), new Vector4(5f, 0f, 5f, 0f));
        UIInputProbeBox thumb = Box("Thumb", go.transform, new Vector3(10f, 10f, 1f), new Vector4(2f, 0f, 2f, 0f));
        bar.Track = track;
        bar.Thumb = thumb;
        bar.SetThumbShare(0.25f);
        bar.SetValue(0.5f);
        bar.Relayout();
        Vector3 tp = thumb.transform.localPosition, ts = thumb.transform.localScale;
        // Inner width 200: a thumb of 50 (plus its borders) at 5 - 2 + 150 * 0.5.
        Check("the thumb sits at its share and value", tp.x == 78f && ts.x == 54f && ts.y == 20f &&
                  track.GetOrigin() == UIWidget.Origin.Left,
              "thumb at " + tp.x + " size " + ts.x + " x " + ts.y);
        bar.SetOrientation(UIScrollBar.Orientation.Vertical);
        Vector3 turned = track.transform.localScale;
        Check("turning the bar upright turns its track", turned.x == 20f && turned.y == 210f &&
                  track.GetOrigin() == UIWidget.Origin.Top,
              turned.x + " x " + turned.y);
        bar.SetAlpha(0f);
        bool hidden = !track.gameObject.activeSelf && !thumb.gameObject.activeSelf;
        bar.SetAlpha(1f);
        Check("alpha 0 hides both widgets and alpha 1 shows them", hidden && track.gameObject.activeSelf &&
                  thumb.gameObject.activeSelf, "hidden " + hidden);
        // A full thumb leaves no room: a point anywhere gives 0.
        bar.SetOrientation(UIScrollBar.Orientation.Horizontal);
        bar.SetThumbShare(1f);
        bar.Relayout();
        bar.ValueFromLocalPoint(new Vector2(150f, 0f));
        Check("a full thumb reads 0 anywhere", bar.GetValue() == 0f, "value " + bar.GetValue());
    }

    void CheckSlider()
    {
        GameObject go = new GameObject("Slider");
        go.layer = UILayer;
        go.transform.parent = m_Root.transform;
        go.transform.localPosition = new Vector3(3000f, 200f, 0f);
        BoxCollider box = go.AddComponent<BoxCollider>();
        box.size = new Vector3(200f, 20f, 1f);
        box.center = new Vector3(100f, 0f, 0f);
        UIValueSlider slider = go.AddComponent<UIValueSlider>();
        UIInputProbeBox fill = Box("Fill", go.transform, new Vector3(200f, 20f, 1f), Vector4.zero);
        fill.transform.localPosition = new Vector3(0f, -10f, 0f);
        UIInputProbeBox knob = Box("Knob", go.transform, new Vector3(10f, 10f, 1f), Vector4.zero);
        slider.fillTarget = fill.transform;
        slider.knob = knob.transform;
        slider.stepCount = 5;
        List<float> values = new List<float>();
        slider.onSlide.Add(delegate(float v) { values.Add(v); });
        float[] raw = { 0.3f, 0.375f, 0.625f };
        float[] read = { 0.25f, 0.5f, 0.5f };
        string steps = "";
        for (int i = 0; i < raw.Length; ++i)
        {
            slider.SetValue(raw[i]);
            steps += slider.GetValue() + (slider.GetValue() == read[i] ? "" : " (wanted " + read[i] + ")") + " ";
        }
        Check("stepped values round halves to even", !steps.Contains("wanted"), steps);
        slider.SetValue(0.30f);
        values.Clear();
        slider.SetValue(0.32f);
        Check("a change within a step reports nothing", values.Count == 0 && slider.unsteppedValue == 0.32f &&
                  slider.GetValue() == 0.25f, values.Count + " reports");
        slider.SetValue(0.0005f);
        Check("a tiny value is 0 and hides the fill", slider.unsteppedValue == 0f && values.Count == 1 &&
                  values[0] == 0f && !fill.enabled,
              "value " + slider.unsteppedValue + " fill " + fill.enabled);
        slider.stepCount = 0;
        slider.SetValue(0.5f);
        Check("the fill and knob follow the value", fill.transform.localScale.x == 100f &&
                  knob.transform.localPosition.x == 100f && fill.enabled,
              "fill " + fill.transform.localScale.x + " knob " + knob.transform.localPosition.x);
        slider.SendMessage("KeyNavigated", UICamera.KeyRight);
        Check("the right arrow moves by an eighth", slider.GetValue() == 0.625f, "value " + slider.GetValue());
        slider.stepCount = 11;
        slider.SendMessage("KeyNavigated", UICamera.KeyLeft);
        Check("with 11 steps the left arrow moves by a tenth", Mathf.Abs(slider.unsteppedValue - 0.525f) < 1e-5f,
              "value " + slider.unsteppedValue);

        UIInputProbeBox tinted = Box("Tinted", go.transform, Vector3.one, Vector4.zero);
        tinted.SetColor(new Color(1f, 1f, 1f, 0.5f));
        UIValueSliderTint tint = go.AddComponent<UIValueSliderTint>();
        tint.targetWidget = tinted;
        tint.slider = slider;
        slider.stepCount = 0;
        slider.SetValue(0.75f);
        tint.UpdateColor();
        Color want = Color.Lerp(Color.yellow, Color.green, 0.5f);
        Color got = tinted.GetColor();
        Check("the tint blends yellow and green at 0.75", Mathf.Abs(got.r - want.r) < 1e-4f &&
                  Mathf.Abs(got.g - want.g) < 1e-4f && got.a == 0.5f,
              got.ToString());
    }

    // The list window is 200 x 200 pixels centred at (200, 420) from the
    // screen's top left; 50 rows of 40 scroll in it vertically.
    void MakeList()
    {
        GameObject listObject = new GameObject("List");
        listObject.layer = UILayer;
        listObject.transform.parent = m_Root.transform;
        listObject.transform.localPosition = new Vector3(200f - Screen.width * 0.5f, Screen.height * 0.5f - 420f, 0f);
        UIWidgetPanel panel = listObject.AddComponent<UIWidgetPanel>();
        panel.SetClipMode(UIBatchRenderer.ClipMode.HardClip);
        panel.SetClipRect(new Vector4(0f, 0f, UIInputProbeList.Window, UIInputProbeList.Window));
        for (int i = 0; i < UIInputProbeList.Rows; ++i)
        {
            UIInputProbeBox row = Box("Row " + i, listObject.transform, new Vector3(200f, 40f, 1f), Vector4.zero);
            row.transform.localPosition = new Vector3(0f, 80f - 40f * i, 0f);
            BoxCollider box = row.gameObject.AddComponent<BoxCollider>();
            box.size = new Vector3(1f, 1f, 0.1f);
            row.gameObject.AddComponent<UIScrollRelay>();
        }
        UIScrollArea area = listObject.AddComponent<UIScrollArea>();
        area.axisWeights = new Vector3(0f, 1f, 1f);

        GameObject barObject = new GameObject("List Bar");
        barObject.layer = UILayer;
        barObject.transform.parent = m_Root.transform;
        barObject.transform.localPosition = new Vector3(310f - Screen.width * 0.5f, Screen.height * 0.5f - 320f, 0f);
        UIScrollBar bar = barObject.AddComponent<UIScrollBar>();
        bar.Track = Box("List Track", barObject.transform, new Vector3(10f, 200f, 1f), Vector4.zero);
        bar.Thumb = Box("List Thumb", barObject.transform, new Vector3(10f, 20f, 1f), Vector4.zero);
        bar.SetOrientation(UIScrollBar.Orientation.Vertical);
        area.barY = bar;

        UIInputProbeList watcher = new GameObject("List Watcher").AddComponent<UIInputProbeList>();
        watcher.area = area;
        watcher.bar = bar;
    }

    static UIImageAtlas.Region Region(string name, float x, float y, float w, float h)
    {
        UIImageAtlas.Region r = new UIImageAtlas.Region();
        r.name = name;
        r.outerRect = new Rect(x, y, w, h);
        r.innerRect = new Rect(x, y, w, h);
        return r;
    }

    UIImageAtlas MakeAtlas()
    {
        Texture2D texture = new Texture2D(4, 4, TextureFormat.RGBA32, false);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texture.SetPixel(x, y, x < 2 ? new Color(0.2f, 0.2f, 0.6f, 1f) : Color.white);
        texture.Apply();
        Material material = new Material(
            "Shader \"UIInputProbe/Vertex Colour\" { Properties { _MainTex (\"Texture\", 2D) = \"white\" {} } " +
            "SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Lighting Off Cull Off ZWrite Off ZTest Always " +
            "Fog { Mode Off } Blend SrcAlpha OneMinusSrcAlpha BindChannels { Bind \"Vertex\", vertex " +
            "Bind \"Color\", color Bind \"TexCoord\", texcoord } SetTexture [_MainTex] { combine texture * primary } } } }");
        material.mainTexture = texture;
        UIImageAtlas atlas = new GameObject("Probe Atlas").AddComponent<UIImageAtlas>();
        atlas.SetMaterial(material);
        atlas.SetRegions(new List<UIImageAtlas.Region> { Region("panel", 0, 0, 2, 4), Region("marker", 2, 0, 2, 4),
                                                              Region("normal", 0, 0, 1, 1), Region("lit", 1, 0, 1, 1),
                                                              Region("down", 2, 0, 1, 1), Region("off", 3, 0, 1, 1) });
        return atlas;
    }

    // A drop-down button 120 x 40 centred at (450, 100) from the top left;
    // its choice is saved under a preference key.
    void MakeDropdown()
    {
        GameObject go = Target("Drop", 450, 100, 120, 40);
        UIInputProbeBox face = Box("Drop Face", go.transform, new Vector3(120f, 40f, 1f), Vector4.zero);
        face.SetOrigin(UIWidget.Origin.Center);
        GameObject captionObject = new GameObject("Drop Caption");
        captionObject.layer = UILayer;
        captionObject.transform.parent = go.transform;
        captionObject.transform.localPosition = new Vector3(-50f, 0f, 0f);
        UITextWidget caption = captionObject.AddComponent<UITextWidget>();
        caption.SetFont(m_Font);
        caption.SetOrigin(UIWidget.Origin.Left);
        m_Dropdown = go.AddComponent<UIDropdownList>();
        m_Dropdown.itemAtlas = MakeAtlas();
        m_Dropdown.itemFont = m_Font;
        m_Dropdown.panelImageName = "panel";
        m_Dropdown.markerImageName = "marker";
        m_Dropdown.captionLabel = caption;
        m_Dropdown.choices.Add("Red");
        m_Dropdown.choices.Add("Green");
        m_Dropdown.choices.Add("Blue");
        m_Dropdown.messageTarget = go;
        UISavedChoice saved = go.AddComponent<UISavedChoice>();
        saved.storageKey = "UIInputProbe.Colour";
        // The saved choice was applied when it was enabled; the key is set
        // after it, so it reads again.
        saved.enabled = false;
        saved.enabled = true;
    }

    static string Typed(UIInputFilter filter, string keys)
    {
        string text = "";
        for (int i = 0; i < keys.Length; ++i)
        {
            char c = filter.Filter(text, keys[i]);
            if (c != 0)
                text += c;
        }
        return text;
    }

    void CheckFilters()
    {
        UIInputFilter f = new GameObject("Filter").AddComponent<UIInputFilter>();
        string[] cases = {
            "WholeNumber", "-12-3a", "-123",
            "DecimalNumber", "-1.2.5", "-1.25",
            "LettersAndDigits", "a B_9!", "aB9",
            "LoginName", "Ilka Varn7", "ilkavarn7",
            "PersonName", "ilka  varn's'x", "Ilka Varn'sx",
            "PersonName", "o'BRIEN", "O'Brien",
        };
        string bad = "";
        for (int i = 0; i < cases.Length; i += 3)
        {
            f.filterMode = (UIInputFilter.Mode)System.Enum.Parse(typeof(UIInputFilter.Mode), cases[i]);
            string got = Typed(f, cases[i + 1]);
            if (got != cases[i + 2])
                bad += cases[i] + " '" + cases[i + 1] + "' gave '" + got + "' ";
        }
        Check("the input filters", bad == "", bad);
        f.enabled = false;
        Check("a disabled filter lets everything through", Typed(f, "x y!") == "x y!", Typed(f, "x y!"));
    }

    void CheckTextLog()
    {
        GameObject go = new GameObject("Log");
        go.layer = UILayer;
        go.transform.parent = m_Root.transform;
        go.transform.localPosition = new Vector3(4000f, 0f, 0f);
        GameObject labelObject = new GameObject("Log Label");
        labelObject.layer = UILayer;
        labelObject.transform.parent = go.transform;
        labelObject.transform.localScale = new Vector3(20f, 20f, 1f);
        UITextWidget label = labelObject.AddComponent<UITextWidget>();
        label.SetFont(m_Font);
        UITextLog log = go.AddComponent<UITextLog>();
        log.label = label;
        log.areaWidth = 100000f;
        log.areaHeight = 200f;
        log.order = (int)UITextLog.Order.BottomAnchored;
        for (int i = 1; i <= 30; ++i)
            log.Add("L" + i);
        Check("a chat log shows its last lines", label.Text.StartsWith("L21\n") && label.Text.EndsWith("\nL30") &&
                  log.lineCount == 30, label.Text.Replace("\n", ","));
        log.SendMessage("Scrolled", 1f);
        bool ignored = label.Text.StartsWith("L21");
        log.SendMessage("HoverChanged", true);
        log.SendMessage("Scrolled", 1f);
        Check("a wheel unit over the log scrolls ten lines back", ignored && log.scrollLines == 10f &&
                  label.Text.StartsWith("L11\n") && label.Text.EndsWith("\nL20"),
              log.scrollLines + ": " + label.Text.Replace("\n", ","));
        log.order = (int)UITextLog.Order.TopAnchored;
        log.scrollLines = 0f;
        log.Refresh();
        bool top = label.Text.StartsWith("L1\n") && label.Text.EndsWith("\nL10");
        log.SendMessage("Scrolled", -3f);
        Check("a top-anchored log clamps its scrolling", top && log.scrollLines == 20f && label.Text.StartsWith("L21"),
              log.scrollLines + ": " + label.Text.Replace("\n", ","));
        for (int i = 31; i <= 51; ++i)
            log.Add("L" + i);
        Check("the entry limit drops the oldest", log.entries.Count == 50 && log.entries[0].text == "L2" &&
                  log.lineCount == 50, log.entries.Count + " entries from " + log.entries[0].text);
        // A limit of 0 or less still keeps the newest entry instead of
        // reusing an oldest one that is not there.
        log.Clear();
        log.entryLimit = 0;
        log.Add("first");
        log.Add("second");
        Check("a log limited to no entries keeps its newest", log.entries.Count == 1 && log.entries[0].text == "second" &&
                  label.Text == "second", log.entries.Count + " entries, label " + label.Text);
    }

    void CheckTooltip()
    {
        UIPointerTooltip saved = UIPointerTooltip.current;
        UIPointerTooltip.current = null;
        UIPointerTooltip.Show("nobody");
        GameObject go = new GameObject("Tooltip");
        UIPointerTooltip tip = go.AddComponent<UIPointerTooltip>();
        Check("the woken tooltip is the current one", UIPointerTooltip.current == tip, "another");
        tip.boxSize = new Vector3(200f, 50f, 1f);
        tip.ShowAt(new Vector3(900f, 10f, 0f), 960f, 640f);
        Check("the box stays on the screen", tip.anchorPos.x == 280f && tip.anchorPos.y == 50f - 320f,
              tip.anchorPos.ToString());
        tip.targetLevel = 1f;
        tip.growEffect = false;
        tip.Animate(1f / 60f);
        Check("each frame goes a sixth of the way at rate 10", Mathf.Abs(tip.currentLevel - 1f / 6f) < 1e-4f,
              "level " + tip.currentLevel);
        KorvaEngine.Object.Destroy(go);
        UIPointerTooltip.current = saved;
    }

    void CheckStateImage()
    {
        GameObject go = Target("Stateful", 2500, 2000, 10, 10);
        UIImageWidget image = UIToolbox.CreateImage(go, m_Dropdown.itemAtlas, "normal");
        UIStateImage state = go.AddComponent<UIStateImage>();
        state.targetImage = image;
        state.normalImage = "normal";
        state.highlightImage = "lit";
        state.pressedImage = "down";
        state.disabledImage = "off";
        state.SendMessage("HoverChanged", true);
        string lit = image.GetImageName();
        state.SetButtonEnabled(false);
        string off = image.GetImageName();
        state.SendMessage("HoverChanged", true);
        string stillOff = image.GetImageName();
        state.SendMessage("PressChanged", true);
        string down = image.GetImageName();
        Check("the state image follows hover, disabling and press", lit == "lit" && off == "off" && stillOff == "off" &&
                  down == "down", lit + " " + off + " " + stillOff + " " + down);
    }
}

