using System;
using System.Collections.Generic;
using KorvaEngine;
using Object = KorvaEngine.Object;

// Notes the messages its object receives into a list of its own (not the
// input probe's event trace): "<message>[ <argument>]".
public class UIInputProbeMessageLog : MonoBehaviour
{
    public List<string> lines = new List<string>();

    public string Text()
    {
        string s = string.Join(",", lines.ToArray());
        lines.Clear();
        return s;
    }

    void HoverChanged(bool on) { lines.Add("HoverChanged " + on); }
    void PressChanged(bool on) { lines.Add("PressChanged " + on); }
    void Clicked() { lines.Add("Clicked"); }
    void DoubleClicked() { lines.Add("DoubleClicked"); }
    void SelectionChanged(bool on) { lines.Add("SelectionChanged " + on); }
    void Dragged(Vector2 delta) { lines.Add("Dragged " + delta.x.ToString("0") + " " + delta.y.ToString("0")); }
    void DroppedOn(GameObject dragged) { lines.Add("DroppedOn " + (dragged != null ? dragged.name : "null")); }
    void TextTyped(string text) { lines.Add("TextTyped " + text); }
    void EntrySubmitted() { lines.Add("EntrySubmitted"); }
    void Scrolled(float delta) { lines.Add("Scrolled " + delta); }
}

// The input probe's keys, event relay, language picker, child centring and
// fitted collider: what needs no input is checked in the probe's check
// frame; the key shortcut and Shift+Tab are driven by the scripted keys of
// the player test from frame 610 on ("UIInputProbe key checks done: N"
// once they ran).
public partial class UIInputProbe
{
    public const int KeyFrame = 610;

    int m_KeyChecks;
    UIInputProbeMessageLog m_ShortcutLog;
    UITextEntry m_KeyEntry;
    UIKeyNavigator m_UpOnly;
    UIKeyNavigator m_LeftRight;
    UIDropdownList m_Languages;
    GameObject m_Fitted;
    Vector3 m_FittedScreen;

    void KeyCheck(string name, bool ok, string detail)
    {
        ++m_KeyChecks;
        Check(name, ok, detail);
    }

    GameObject Plain(string name, float x, float y)
    {
        GameObject go = new GameObject(name);
        go.layer = UILayer;
        go.transform.parent = m_Root.transform;
        go.transform.localPosition = new Vector3(x - Screen.width * 0.5f, Screen.height * 0.5f - y, 0f);
        return go;
    }

    UIKeyNavigator Navigator(string name, float x, out GameObject up, out GameObject left, out GameObject right)
    {
        UIKeyNavigator nav = Plain(name, x, 3000).AddComponent<UIKeyNavigator>();
        up = Plain(name + " Up", x, 3100);
        left = Plain(name + " Left", x - 50, 3000);
        right = Plain(name + " Right", x + 50, 3000);
        return nav;
    }

    partial void SetUpKeyChecks()
    {
        // Warnings and errors are counted until the later checks ran.
        Application.RegisterLogCallback(OnKeyCheckLog);
        SetUpCameraDragger();
        // The shortcut answers the key "b" (98) with a press and a click.
        GameObject shortcut = Plain("Shortcut", 2400, 3000);
        shortcut.AddComponent<UIKeyShortcut>().keyCode = 98;
        m_ShortcutLog = shortcut.AddComponent<UIInputProbeMessageLog>();
        m_KeyEntry = Entry("Key Entry", 2400, 3100, false);
        // It carries the probe's recorder; the key phase runs quiet.
        GameObject up, left, right;
        m_UpOnly = Navigator("Up Only", 2600, out up, out left, out right);
        m_UpOnly.upNeighbour = up.transform;
        m_LeftRight = Navigator("Left Right", 2800, out up, out left, out right);
        m_LeftRight.leftNeighbour = left.transform;
        m_LeftRight.rightNeighbour = right.transform;

        // The language picker fills its list from the catalog's languages,
        // skipping an empty slot.
        UITextCatalog catalog = UITextCatalog.Instance;
        catalog.languageAssets = new TextAsset[] { Resources.Load("English", typeof(TextAsset)) as TextAsset, null,
                                                   Resources.Load("Deutsch", typeof(TextAsset)) as TextAsset };
        GameObject languages = Plain("Languages", 2400, 3200);
        m_Languages = languages.AddComponent<UIDropdownList>();
        m_Languages.choices.Add("Klingon");
        languages.AddComponent<UILanguagePicker>();

        // The fitted collider: a sphere far larger than the object's one
        // 40 x 20 widget, replaced by a box round the widget. The object
        // sits in the screen's top right, clear of the scripted taps.
        m_FittedScreen = new Vector3(Screen.width - 60f, Screen.height - 40f, 0f);
        m_Fitted = Plain("Fitted", m_FittedScreen.x, Screen.height - m_FittedScreen.y);
        m_Fitted.AddComponent<SphereCollider>().radius = 60f;
        UIInputProbeBox face = Box("Fitted Face", m_Fitted.transform, new Vector3(40f, 20f, 1f), Vector4.zero);
        face.SetOrigin(UIWidget.Origin.Center);
        face.SetDepth(3);
        BoxCollider fitted = UIToolbox.FitColliderToWidgets(m_Fitted);
        KeyCheck("a fitted collider is a trigger box round the widgets, in front of them",
                 fitted != null && fitted.isTrigger && (fitted.size - new Vector3(40f, 20f, 0f)).sqrMagnitude < 1e-6f &&
                     (fitted.center - new Vector3(0f, 0f, -1f)).sqrMagnitude < 1e-6f,
                 fitted == null ? "none" : "size " + fitted.size + " centre " + fitted.center);
        KeyCheck("fitting again keeps the box", UIToolbox.FitColliderToWidgets(m_Fitted) == fitted &&
                                                    UIToolbox.FitColliderToWidgets(null) == null,
                 "another collider");
    }

    // The checks that need no input, in the probe's check frame.
    partial void RunKeyChecks()
    {
        CheckNavigatorKeys();
        CheckRelay();
        CheckCentring();
        CheckStartSelection();
    }

    // The start step is run by hand on a disabled navigator (which the
    // engine does not start), so that the selection is known around it.
    void CheckStartSelection()
    {
        GameObject first = Plain("Start Navigator", 3000, 3000);
        UIKeyNavigator nav = first.AddComponent<UIKeyNavigator>();
        nav.enabled = false;
        nav.selectAtStart = true;
        GameObject second = Plain("Later Navigator", 3100, 3000);
        UIKeyNavigator later = second.AddComponent<UIKeyNavigator>();
        later.enabled = false;
        later.selectAtStart = true;
        UICamera.SetSelection(null);
        first.SendMessage("Start");
        KeyCheck("a navigator selects itself at start when nothing is selected", UICamera.Selection() == first,
                 "" + UICamera.Selection());
        second.SendMessage("Start");
        KeyCheck("and leaves an active selection alone", UICamera.Selection() == first, "" + UICamera.Selection());
        first.SetActive(false);
        second.SendMessage("Start");
        KeyCheck("an inactive selection counts as none", UICamera.Selection() == second, "" + UICamera.Selection());
        UICamera.SetSelection(null);
        Object.DestroyImmediate(first);
        Object.DestroyImmediate(second);
    }

    void CheckNavigatorKeys()
    {
        UICamera.SetSelection(null);
        m_UpOnly.SendMessage("KeyNavigated", UICamera.KeyTab);
        KeyCheck("Tab with only an up neighbour selects it", UICamera.Selection() == m_UpOnly.upNeighbour.gameObject,
                 "" + UICamera.Selection());
        m_LeftRight.SendMessage("KeyNavigated", UICamera.KeyTab);
        KeyCheck("Tab selects the right neighbour first", UICamera.Selection() == m_LeftRight.rightNeighbour.gameObject,
                 "" + UICamera.Selection());
        m_LeftRight.SendMessage("KeyNavigated", UICamera.KeyLeft);
        KeyCheck("the left arrow selects the left neighbour", UICamera.Selection() == m_LeftRight.leftNeighbour.gameObject,
                 "" + UICamera.Selection());
        GameObject before = UICamera.Selection();
        m_LeftRight.SendMessage("KeyNavigated", UICamera.KeyUp);
        m_LeftRight.SendMessage("KeyNavigated", 13);
        KeyCheck("a key without its neighbour, or no navigation key, leaves the selection", UICamera.Selection() == before,
                 "" + UICamera.Selection());
        m_LeftRight.enabled = false;
        m_LeftRight.SendMessage("KeyNavigated", UICamera.KeyRight);
        KeyCheck("a disabled navigator does nothing", UICamera.Selection() == before, "" + UICamera.Selection());
        m_LeftRight.enabled = true;
        m_UpOnly.selectOnClick = m_LeftRight.rightNeighbour;
        m_UpOnly.SendMessage("Clicked");
        KeyCheck("a click selects the object to select on click",
                 UICamera.Selection() == m_LeftRight.rightNeighbour.gameObject, "" + UICamera.Selection());
        m_UpOnly.selectOnClick = null;
        UICamera.SetSelection(null);
    }

    void CheckRelay()
    {
        GameObject from = Plain("Relay", 2400, 3300);
        UIEventRelay relay = from.AddComponent<UIEventRelay>();
        UIInputProbeMessageLog target = Plain("Relay Target", 2500, 3300).AddComponent<UIInputProbeMessageLog>();
        relay.relayTarget = target.gameObject;
        relay.relayDrag = true;
        string[] plain = { "Clicked", "DoubleClicked", "EntrySubmitted" };
        Action sendAll = delegate() {
            from.SendMessage("HoverChanged", true);
            from.SendMessage("PressChanged", true);
            from.SendMessage("SelectionChanged", false);
            from.SendMessage("Dragged", new Vector2(3f, -4f));
            from.SendMessage("DroppedOn", from);
            from.SendMessage("TextTyped", "hi");
            from.SendMessage("Scrolled", 0.5f);
            for (int i = 0; i < plain.Length; ++i)
                from.SendMessage(plain[i]);
        };
        sendAll();
        string got = target.Text();
        KeyCheck("a relay of drags only forwards drags", got == "Dragged 3 -4", got);
        relay.relayHover = relay.relayPress = relay.relayClick = relay.relayDoubleClick = relay.relaySelect = true;
        relay.relayDrop = relay.relayText = relay.relaySubmit = relay.relayScroll = true;
        sendAll();
        got = target.Text();
        KeyCheck("a relay of everything forwards each event with its argument",
                 got == "HoverChanged True,PressChanged True,SelectionChanged False,Dragged 3 -4,DroppedOn Relay," +
                            "TextTyped hi,Scrolled 0.5,Clicked,DoubleClicked,EntrySubmitted",
                 got);
        relay.relayTarget = null;
        sendAll();
        KeyCheck("a relay without a target forwards nothing", target.Text() == "", "");
    }

    // A horizontal list of three children at -100, 0 and 100 in a window
    // 300 x 100 centred on the scroll area.
    UIChildCentering CentringList(string name, float y, float[] xs, out UIScrollArea area)
    {
        GameObject areaObject = Plain(name, 2400, y);
        UIWidgetPanel panel = areaObject.AddComponent<UIWidgetPanel>();
        panel.SetClipMode(UIBatchRenderer.ClipMode.HardClip);
        panel.SetClipRect(new Vector4(0f, 0f, 300f, 100f));
        area = areaObject.AddComponent<UIScrollArea>();
        area.axisWeights = new Vector3(1f, 0f, 0f);
        area.keepContentInside = false;
        GameObject grid = new GameObject(name + " Grid");
        grid.layer = UILayer;
        grid.transform.parent = areaObject.transform;
        grid.transform.localPosition = Vector3.zero;
        for (int i = 0; i < xs.Length; ++i)
        {
            GameObject child = new GameObject(name + " Child " + i);
            child.transform.parent = grid.transform;
            child.transform.localPosition = new Vector3(xs[i], 0f, 0f);
        }
        grid.SetActive(false);
        // The centring finds the scroll area above it when it first runs.
        return grid.AddComponent<UIChildCentering>();
    }

    void CheckCentring()
    {
        UIScrollArea area;
        UIChildCentering c = CentringList("Centred", 3400, new float[] { -100f, 0f, 100f }, out area);
        int arrived = 0;
        c.onCentred = delegate() { ++arrived; };
        Transform content = area.transform;
        Vector3 start = content.localPosition;
        c.gameObject.SetActive(true);
        UIScrollSpring spring = area.GetComponent<UIScrollSpring>();
        KeyCheck("at rest the child at the window's centre is chosen and nothing moves",
                 c.CentredObject() == c.transform.GetChild(1).gameObject && spring != null && spring.target == start,
                 c.CentredObject() + " target " + (spring != null ? spring.target.ToString() : "none"));
        KeyCheck("the centring takes over the scroll area's drag-settled callback", area.onDragSettled != null, "none");

        // Dragged by 60 and let go: the child that was at -100 sits at -40,
        // nearest the centre, and the content springs on by 40.
        area.ShiftBy(new Vector3(60f, 0f, 0f));
        area.glide = Vector3.zero;
        area.onDragSettled();
        Transform first = c.transform.GetChild(0);
        KeyCheck("after a drag of 60 the nearest child is chosen and the content springs on by 40",
                 c.CentredObject() == first.gameObject && Mathf.Abs(spring.target.x - (start.x + 100f)) < 1e-3f &&
                     spring.enabled,
                 c.CentredObject() + " target " + spring.target);
        for (int i = 0; i < 200 && spring.enabled; ++i)
            spring.Step(0.05f);
        Vector3 window = area.Panel().CachedTransform.TransformPoint(new Vector3(area.Panel().GetClipRect().x, 0f, 0f));
        KeyCheck("the spring arrives with the chosen child at the window's centre",
                 !spring.enabled && arrived == 1 && Mathf.Abs(first.position.x - window.x) < 1e-3f,
                 "arrived " + arrived + " child at " + first.position.x + " window at " + window.x);

        // A glide leads the probe: a flick to the left lands a child further.
        area.glide = new Vector3(-100f / (area.glideFactor * 0.1f), 0f, 0f);
        c.Recentre();
        KeyCheck("a glide leads the search and is replaced by the spring",
                 c.CentredObject() == c.transform.GetChild(1).gameObject && area.glide == Vector3.zero && area.canDrag,
                 c.CentredObject() + " glide " + area.glide);

        // Weights 0 on x: the x part of the offset is dropped.
        area.axisWeights = new Vector3(0f, 1f, 0f);
        area.ShiftBy(new Vector3(30f, 0f, 0f));
        Vector3 at = content.localPosition;
        c.Recentre();
        KeyCheck("a vertical-only area drops the x part of the centring", spring.target == at, "target " + spring.target +
                 " at " + at);

        // Equal distances: the first child wins.
        UIScrollArea tieArea;
        UIChildCentering tie = CentringList("Tie", 3600, new float[] { -50f, 50f }, out tieArea);
        tie.gameObject.SetActive(true);
        KeyCheck("of two children equally far the first is chosen", tie.CentredObject() == tie.transform.GetChild(0).gameObject,
                 "" + tie.CentredObject());

        // Without a scroll area: one warning, and the centring turns off.
        GameObject lone = Plain("Lone Centring", 2400, 3800);
        lone.SetActive(false);
        UIChildCentering alone = lone.AddComponent<UIChildCentering>();
        int warnings = m_Warnings;
        lone.SetActive(true);
        KeyCheck("a centring without a scroll area warns once and turns off",
                 !alone.enabled && m_Warnings == warnings + 1 && m_LastWarning.Contains("UIChildCentering") &&
                     m_LastWarning.Contains("UIScrollArea"),
                 "warnings " + (m_Warnings - warnings) + ": " + m_LastWarning);

        // A relay with no scroll area above it forwards nothing (and fails
        // nothing).
        GameObject loose = Plain("Loose Relay", 2400, 3900);
        UIScrollRelay relay = loose.AddComponent<UIScrollRelay>();
        loose.SendMessage("PressChanged", true);
        loose.SendMessage("Dragged", new Vector2(5f, 5f));
        KeyCheck("a scroll relay without a scroll area forwards nothing", relay.scrollArea == null && area.isPressed == false,
                 "relay area " + relay.scrollArea);
        Object.Destroy(content.gameObject);
        Object.Destroy(tieArea.gameObject);
        Object.Destroy(lone);
        Object.Destroy(loose);
    }

    int m_Warnings;
    string m_LastWarning = "";
    int m_Errors;
    // The dragger's own error: other scripts of the level log errors of
    // their own in the same frames.
    string m_DraggerError = "";

    void OnKeyCheckLog(string condition, string stackTrace, LogType type)
    {
        if (type == LogType.Warning)
        {
            ++m_Warnings;
            m_LastWarning = condition;
        }
        if (type == LogType.Error)
        {
            ++m_Errors;
            if (condition.EndsWith(UICameraDragger.NoBoundsError))
                m_DraggerError = condition;
        }
    }

    UICameraDragger m_CameraDragger;
    UICameraDragger m_Unbounded;
    UICameraDragRelay m_CameraRelay;
    UICameraDragRelay m_LooseCameraRelay;
    int m_ErrorsBeforeStart;

    // A camera (not drawing) over a content root whose one widget fills its
    // view exactly, far from the probe's screen; and one without a root.
    void SetUpCameraDragger()
    {
        GameObject content = new GameObject("Dragged Content");
        content.transform.position = new Vector3(5000f, 0f, 0f);
        UIInputProbeBox fill = Box("Dragged Fill", content.transform, new Vector3(Screen.width, Screen.height, 1f), Vector4.zero);
        fill.SetOrigin(UIWidget.Origin.Center);
        GameObject cameraObject = new GameObject("Dragged Camera");
        cameraObject.transform.position = new Vector3(5000f, 0f, -100f);
        Camera cam = cameraObject.AddComponent<Camera>();
        cam.orthographic = true;
        cam.orthographicSize = Screen.height * 0.5f;
        cam.cullingMask = 0;
        cam.enabled = false;
        m_CameraDragger = cameraObject.AddComponent<UICameraDragger>();
        m_CameraDragger.boundsRoot = content.transform;
        m_CameraDragger.wheelStep = 1f;
        GameObject relayObject = new GameObject("Camera Relay");
        relayObject.transform.parent = cameraObject.transform;
        m_CameraRelay = relayObject.AddComponent<UICameraDragRelay>();
        m_LooseCameraRelay = new GameObject("Loose Camera Relay").AddComponent<UICameraDragRelay>();
        m_ErrorsBeforeStart = m_Errors;
        GameObject unbounded = new GameObject("Unbounded Camera");
        unbounded.AddComponent<Camera>().enabled = false;
        m_Unbounded = unbounded.AddComponent<UICameraDragger>();
    }

    void CheckCameraDragger()
    {
        KeyCheck("a camera dragger without a bounds root logs its path and turns off",
                 !m_Unbounded.enabled && m_Errors >= m_ErrorsBeforeStart + 1 &&
                     m_DraggerError == "\"Unbounded Camera\"" + UICameraDragger.NoBoundsError,
                 "enabled " + m_Unbounded.enabled + ": " + m_DraggerError);
        UICameraDragger d = m_CameraDragger;
        Transform t = d.transform;
        Vector3 start = t.localPosition;
        m_CameraRelay.SendMessage("PressChanged", true);
        m_CameraRelay.SendMessage("Dragged", new Vector2(10f, 0f));
        KeyCheck("the relay presses its dragger; the first drag of the press is swallowed",
                 d.isPressed && m_CameraRelay.dragger == d && t.localPosition == start, "at " + t.localPosition);
        // The content is exactly as high as the view, so any vertical move
        // takes the view past it.
        m_CameraRelay.SendMessage("Dragged", new Vector2(4f, 10f));
        KeyCheck("the camera moves against the finger and gathers glide",
                 t.localPosition == start + new Vector3(-4f, -10f, 0f) && d.GetGlide().y < 0f, "at " + t.localPosition +
                 " glide " + d.GetGlide());
        m_CameraRelay.SendMessage("PressChanged", false);
        SpringPosition back = d.GetComponent<SpringPosition>();
        KeyCheck("let go past the content, it springs back with pull 13",
                 !d.isPressed && back != null && back.enabled && back.pull == 13f && back.inWorldSpace && back.useRealTime &&
                     Mathf.Abs(back.goal.y - start.y) < 1e-3f,
                 back == null ? "no spring" : "goal " + back.goal + " pull " + back.pull);
        d.HandlePress(true);
        KeyCheck("a new press stops the spring", !back.enabled, "still springing");
        t.localPosition = start;

        // With plain glide the view is pulled back at every drag and the
        // glide is cancelled.
        d.inertia = UIObjectDragger.Inertia.Glide;
        d.HandleDrag(new Vector2(0f, 10f));
        d.HandleDrag(new Vector2(0f, 10f));
        KeyCheck("with plain glide a drag past the content is pulled back at once",
                 (t.localPosition - start).sqrMagnitude < 1e-4f && d.GetGlide() == Vector2.zero,
                 "at " + t.localPosition.y + " glide " + d.GetGlide());
        d.HandlePress(false);

        d.HandleWheel(1f);
        d.HandleWheel(1f);
        float forward = d.wheelVelocity;
        d.HandleWheel(-0.5f);
        KeyCheck("a wheel turn the other way first cancels the gathered speed",
                 forward == 2f && d.wheelVelocity == -0.5f, forward + " then " + d.wheelVelocity);
        m_LooseCameraRelay.SendMessage("PressChanged", true);
        KeyCheck("a relay with no dragger above it forwards nothing", m_LooseCameraRelay.dragger == null && !d.isPressed,
                 "pressed " + d.isPressed);
        Object.Destroy(d.gameObject);
        Object.Destroy(d.boundsRoot.gameObject);
        Object.Destroy(m_Unbounded.gameObject);
        Object.Destroy(m_LooseCameraRelay.gameObject);
    }

    // The checks of later frames: the language picker and the start
    // selection once their starts ran, the fitted collider once the sphere
    // it replaced is gone, and the scripted keys.
    partial void LaterKeyChecks(int frame)
    {
        if (m_Frame == 3)
        {
            string choices = string.Join(",", m_Languages.choices.ToArray());
            KeyCheck("the language picker lists the catalog's languages, skipping an empty slot",
                     choices == "English,Deutsch" && m_Languages.messageTarget == m_Languages.gameObject &&
                         m_Languages.messageName == UILanguagePicker.ChosenMessage,
                     choices + " message " + m_Languages.messageName);
            m_Languages.SetChoice("Deutsch");
            string picked = UITextCatalog.Instance.GetLanguage();
            UITextCatalog.Instance.SetLanguage("English");
            KeyCheck("a language picked from the list switches the catalog", picked == "Deutsch", picked);

            Collider[] colliders = m_Fitted.GetComponents<Collider>();
            RaycastHit hit;
            bool onWidget = UICamera.CastPointerRay(m_FittedScreen, out hit);
            string hitName = onWidget ? hit.collider.name : "nothing";
            bool besideWidget = UICamera.CastPointerRay(m_FittedScreen + new Vector3(30f, 0f, 0f), out hit);
            KeyCheck("a ray through the fitted widget hits its box; beside it, where the sphere was, nothing",
                     colliders.Length == 1 && onWidget && hitName == "Fitted" && !besideWidget,
                     "colliders " + colliders.Length + ", on the widget " + hitName + ", beside " + besideWidget);
            CheckCameraDragger();
            Application.RegisterLogCallback(null);
        }
        if (frame == KeyFrame - 5)
        {
            // From here the probe's event trace is left alone.
            UIInputProbeRecorder.quiet = true;
            m_ShortcutLog.Text();
        }
        if (frame == KeyFrame + 8)
        {
            string got = m_ShortcutLog.Text();
            KeyCheck("a held shortcut key presses once; released, it releases and clicks",
                     got == "PressChanged True,PressChanged False,Clicked", got);
            List<string> keyboards = new List<string>();
            SelectForTyping(m_KeyEntry, keyboards);
        }
        if (frame == KeyFrame + 20)
        {
            string got = m_ShortcutLog.Text();
            KeyCheck("a shortcut does nothing while a text entry has the typing focus", got == "" && UICamera.typingFocus,
                     got + " focus " + UICamera.typingFocus);
            UICamera.SetSelection(null);
        }
        if (frame == KeyFrame + 34)
        {
            m_UpOnly.SendMessage("KeyNavigated", UICamera.KeyTab);
            bool up = UICamera.Selection() == m_UpOnly.upNeighbour.gameObject;
            m_LeftRight.SendMessage("KeyNavigated", UICamera.KeyTab);
            KeyCheck("Shift+Tab selects the only neighbour, or the left one first",
                     up && UICamera.Selection() == m_LeftRight.leftNeighbour.gameObject, "" + UICamera.Selection());
        }
        if (frame == KeyFrame + 40)
        {
            m_LeftRight.SendMessage("KeyNavigated", UICamera.KeyTab);
            KeyCheck("Shift let go, Tab selects the right one again",
                     UICamera.Selection() == m_LeftRight.rightNeighbour.gameObject, "" + UICamera.Selection());
            UICamera.SetSelection(null);
            Console.WriteLine("UIInputProbe key checks done: " + m_KeyChecks);
        }
    }
}
