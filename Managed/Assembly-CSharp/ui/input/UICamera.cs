using System.Collections.Generic;
using KorvaEngine;

// Turns pointer input into named event messages for the objects of the
// game's screens. It sits on a camera's game object; all UI cameras share
// one static state: the camera list (highest depth first), the pointer
// records of the three mouse buttons, the touches and the keys/controller
// pointer, the selection, the reference-counted highlights and the context
// of the event being delivered. This file holds the ray cast, the delivery,
// the highlight, the selection and the per-pointer state machine; the
// per-frame polling is in UICameraPolling.cs.
public partial class UICamera : MonoBehaviour
{
    public enum ClickReport
    {
        Never = 0,
        OnRelease = 1,
        UnlessMoved = 2
    }

    // One pointer: a mouse button, a finger or the keys/controller pointer.
    public class MouseOrTouch
    {
        public Camera pressCamera;
        public GameObject underPointer;
        public GameObject pressTarget;
        public GameObject dragTarget;
        public Vector2 position;
        public Vector2 moveDelta;
        public Vector2 pressTravel;
        public float lastClickTime;
        public ClickReport clickReport = ClickReport.OnRelease;
        public bool freshTouch = true;
        public bool pressActive;
        public bool dragActive;
    }

    public class HighlightRecord
    {
        public GameObject go;
        public int count;
    }

    public delegate void InputHook();

    // The event messages, by name.
    public const string HoverChangedMessage = "HoverChanged";
    public const string PressChangedMessage = "PressChanged";
    public const string ClickedMessage = "Clicked";
    public const string DoubleClickedMessage = "DoubleClicked";
    public const string SelectionChangedMessage = "SelectionChanged";
    public const string DraggedMessage = "Dragged";
    public const string DroppedOnMessage = "DroppedOn";
    public const string TextTypedMessage = "TextTyped";
    public const string ScrolledMessage = "Scrolled";
    public const string KeyNavigatedMessage = "KeyNavigated";
    public const string TooltipToggledMessage = "TooltipToggled";

    public const float DoubleClickWindow = 0.35f;
    public const int MousePointerBaseId = -1;
    public const int ControllerPointerId = -100;

    public string wheelAxis = "Mouse ScrollWheel";
    public string upDownAxis = "Vertical";
    public string leftRightAxis = "Horizontal";
    public GameObject tooltipTarget;
    public Camera ownCamera;
    public bool mouseInput = true;
    public bool touchInput = true;
    public bool multiTouch = true;
    public bool keyboardInput = true;
    public bool controllerInput = true;
    public bool keepPressTarget = true;
    public int eventLayers = -1;
    public bool panelClippedHits = true;
    public float tooltipWait = 1f;
    public bool keepTooltipWhileMoving = true;
    public float mouseDragStart = 4f;
    public float mouseClickSlop = 10f;
    public float touchDragStart = 40f;
    public float touchClickSlop = 40f;
    public float rayLength = -1f;
    public int confirmKeyA = 13;
    public int confirmKeyB = 330;
    public int backKeyA = 27;
    public int backKeyB = 331;
    public float tooltipDueTime;
    public bool mouseAsTouch;

    public static InputHook customInputHook;
    public static bool tooltipsEnabled = true;
    public static Vector2 lastPointerPosition = Vector2.zero;
    public static RaycastHit latestHit;
    public static UICamera activeUICamera;
    public static Camera activeCamera;
    public static int activePointerId = -1;
    public static MouseOrTouch activePointer;
    public static bool typingFocus;
    public static GameObject eventCopyTarget;
    public static GameObject missTarget;
    public static List<UICamera> cameraList = new List<UICamera>();
    public static List<HighlightRecord> highlightList = new List<HighlightRecord>();
    static GameObject selection;
    public static MouseOrTouch[] mousePointers = new MouseOrTouch[] { new MouseOrTouch(), new MouseOrTouch(), new MouseOrTouch() };
    public static GameObject mouseHover;
    public static MouseOrTouch controllerPointer = new MouseOrTouch();
    public static float nextAxisStepTime;
    public static Dictionary<int, MouseOrTouch> touchPointers = new Dictionary<int, MouseOrTouch>();
    public static bool dragInProgress;
    public static GameObject rayTarget;

    static System.Comparison<UICamera> s_CompareDepth;
    static System.Comparison<RaycastHit> s_CompareDistance;

    // --- cameras ---

    public Camera OwnCamera()
    {
        if (ownCamera == null)
            ownCamera = GetComponent<Camera>();
        return ownCamera;
    }

    static bool IsUsable(UICamera c) { return c != null && c.enabled && UIToolbox.IsActive(c.gameObject); }

    public static UICamera FirstActiveCamera()
    {
        for (int i = 0; i < cameraList.Count; ++i)
            if (IsUsable(cameraList[i]))
                return cameraList[i];
        return null;
    }

    public bool IsFirstActive() { return FirstActiveCamera() == this; }

    public static Camera FirstActiveViewCamera()
    {
        UICamera c = FirstActiveCamera();
        return c != null ? c.OwnCamera() : null;
    }

    public static UICamera CameraForLayer(int layer)
    {
        int bit = 1 << (layer & 31);
        for (int i = 0; i < cameraList.Count; ++i)
        {
            UICamera c = cameraList[i];
            if (c == null)
                continue;
            Camera cam = c.OwnCamera();
            if (cam != null && (cam.cullingMask & bit) != 0)
                return c;
        }
        return null;
    }

    // The larger engine camera depth first.
    public static int CompareDepth(UICamera a, UICamera b)
    {
        float da = a.OwnCamera().depth, db = b.OwnCamera().depth;
        if (da < db)
            return 1;
        if (da > db)
            return -1;
        return 0;
    }

    void OnEnable()
    {
        if (!cameraList.Contains(this))
            cameraList.Add(this);
        if (s_CompareDepth == null)
            s_CompareDepth = CompareDepth;
        cameraList.Sort(s_CompareDepth);
    }

    void OnDisable() { cameraList.Remove(this); }

    // The highlight list is emptied when a UI camera goes away with its
    // screen; nothing else calls this handler.
    void OnDestroy() { highlightList.Clear(); }

    // --- ray cast ---

    static int CompareDistance(RaycastHit a, RaycastHit b) { return a.distance.CompareTo(b.distance); }

    static bool PassesClip(RaycastHit hit)
    {
        Collider c = hit.collider;
        if (c == null)
            return false;
        UIWidgetPanel panel = UIToolbox.FindInAncestors<UIWidgetPanel>(c.gameObject);
        return panel == null || panel.PointVisible(hit.point);
    }

    public static bool CastPointerRay(Vector3 screenPosition, out RaycastHit hit)
    {
        for (int i = 0; i < cameraList.Count; ++i)
        {
            UICamera c = cameraList[i];
            if (!IsUsable(c))
                continue;
            Camera cam = c.OwnCamera();
            activeCamera = cam;
            if (cam == null)
                continue;
            Vector3 v = cam.ScreenToViewportPoint(screenPosition);
            if (v.x < 0f || v.x > 1f || v.y < 0f || v.y > 1f)
                continue;
            Ray ray = cam.ScreenPointToRay(screenPosition);
            int mask = cam.cullingMask & c.eventLayers;
            float length = c.rayLength > 0f ? c.rayLength : cam.farClipPlane - cam.nearClipPlane;
            if (c.panelClippedHits)
            {
                RaycastHit[] hits = Physics.RaycastAll(ray, length, mask);
                if (hits.Length > 1)
                {
                    if (s_CompareDistance == null)
                        s_CompareDistance = CompareDistance;
                    System.Array.Sort(hits, s_CompareDistance);
                    for (int h = 0; h < hits.Length; ++h)
                        if (PassesClip(hits[h]))
                        {
                            hit = hits[h];
                            return true;
                        }
                }
                else if (hits.Length == 1 && PassesClip(hits[0]))
                {
                    hit = hits[0];
                    return true;
                }
            }
            else if (Physics.Raycast(ray, out hit, length, mask))
                return true;
        }
        hit = new RaycastHit();
        return false;
    }

    // Casts at a screen position and sets rayTarget: the hit object, else
    // the miss target, else the copy target.
    internal static void CastAt(Vector3 screenPosition)
    {
        if (CastPointerRay(screenPosition, out latestHit))
            rayTarget = latestHit.collider.gameObject;
        else
            rayTarget = missTarget != null ? missTarget : eventCopyTarget;
    }

    // --- delivery, highlight, selection ---

    public static void SendEvent(GameObject target, string message, object argument)
    {
        if (target == null)
            return;
        target.SendMessage(message, argument, SendMessageOptions.DontRequireReceiver);
        if (eventCopyTarget != null && eventCopyTarget != target)
            eventCopyTarget.SendMessage(message, argument, SendMessageOptions.DontRequireReceiver);
    }

    public static void SendEvent(GameObject target, string message) { SendEvent(target, message, null); }

    public static bool HasHighlight(GameObject go)
    {
        for (int i = 0; i < highlightList.Count; ++i)
        {
            HighlightRecord r = highlightList[i];
            if (r != null && r.go != null && r.go == go)
                return true;
        }
        return false;
    }

    public static void SetHighlight(GameObject go, bool on)
    {
        if (go == null)
            return;
        for (int i = highlightList.Count - 1; i >= 0; --i)
        {
            HighlightRecord r = highlightList[i];
            if (r == null || r.go == null)
            {
                highlightList.RemoveAt(i);
                continue;
            }
            if (r.go != go)
                continue;
            if (on)
                ++r.count;
            else if (--r.count < 1)
            {
                highlightList.RemoveAt(i);
                SendEvent(go, HoverChangedMessage, false);
            }
            return;
        }
        if (on)
        {
            HighlightRecord added = new HighlightRecord();
            added.go = go;
            added.count = 1;
            highlightList.Add(added);
            SendEvent(go, HoverChangedMessage, true);
        }
    }

    public static GameObject Selection() { return selection; }

    public static void SetSelection(GameObject go)
    {
        if (go == selection)
            return;
        GameObject old = selection;
        if (old != null)
        {
            UICamera c = CameraForLayer(old.layer);
            if (c != null)
            {
                activeUICamera = c;
                activeCamera = c.OwnCamera();
                SendEvent(old, SelectionChangedMessage, false);
                if (c.controllerInput || c.keyboardInput)
                    SetHighlight(old, false);
                activeUICamera = null;
            }
        }
        selection = go;
        if (go != null)
        {
            UICamera c = CameraForLayer(go.layer);
            if (c != null)
            {
                activeUICamera = c;
                activeCamera = c.OwnCamera();
                if (c.controllerInput || c.keyboardInput)
                    SetHighlight(go, true);
                SendEvent(go, SelectionChangedMessage, true);
                activeUICamera = null;
            }
        }
    }

    // --- pointer records ---

    public static MouseOrTouch PointerForFinger(int id)
    {
        MouseOrTouch p;
        if (!touchPointers.TryGetValue(id, out p))
        {
            p = new MouseOrTouch();
            touchPointers.Add(id, p);
        }
        return p;
    }

    public static void ForgetFinger(int id) { touchPointers.Remove(id); }

    static int CountPointers(bool drag)
    {
        int n = 0;
        foreach (KeyValuePair<int, MouseOrTouch> e in touchPointers)
            if ((drag ? e.Value.dragTarget : e.Value.pressTarget) != null)
                ++n;
        for (int i = 0; i < mousePointers.Length; ++i)
            if ((drag ? mousePointers[i].dragTarget : mousePointers[i].pressTarget) != null)
                ++n;
        if ((drag ? controllerPointer.dragTarget : controllerPointer.pressTarget) != null)
            ++n;
        return n;
    }

    public static int PressedPointerCount() { return CountPointers(false); }
    public static int DraggingPointerCount() { return CountPointers(true); }

    static bool IsMousePointer(MouseOrTouch p)
    {
        return p == mousePointers[0] || p == mousePointers[1] || p == mousePointers[2];
    }

    void HideTooltipIfShown()
    {
        if (tooltipTarget != null)
            SetTooltipVisible(false);
    }

    // Advances activePointer by one frame: press, drag (with re-targeting
    // when keepPressTarget is off), release with click, double click or drop.
    public void AdvancePointer(bool pressedNow, bool releasedNow)
    {
        MouseOrTouch p = activePointer;
        if (p == null)
            return;
        bool mouse = IsMousePointer(p);
        float dragStart = mouse ? mouseDragStart : touchDragStart;
        float clickSlop = mouse ? mouseClickSlop : touchClickSlop;

        if (pressedNow)
        {
            HideTooltipIfShown();
            p.pressActive = true;
            SendEvent(p.pressTarget, PressChangedMessage, false);
            p.pressTarget = p.underPointer;
            p.dragTarget = p.underPointer;
            p.clickReport = mouse ? ClickReport.UnlessMoved : ClickReport.OnRelease;
            p.pressTravel = Vector2.zero;
            p.dragActive = false;
            SendEvent(p.pressTarget, PressChangedMessage, true);
            if (p.pressTarget != selection)
            {
                HideTooltipIfShown();
                SetSelection(null);
            }
        }
        else
        {
            if (p.clickReport != ClickReport.Never && !keepPressTarget && !releasedNow && p.pressActive &&
                p.pressTarget != rayTarget)
            {
                dragInProgress = true;
                SendEvent(p.pressTarget, PressChangedMessage, false);
                p.pressTarget = rayTarget;
                SendEvent(p.pressTarget, PressChangedMessage, true);
                dragInProgress = false;
            }
            if (p.pressTarget != null && p.moveDelta.magnitude != 0f)
            {
                p.pressTravel += p.moveDelta;
                float m = p.pressTravel.magnitude;
                if (!p.dragActive && m > dragStart)
                {
                    p.dragActive = true;
                    p.moveDelta = p.pressTravel;
                }
                if (p.dragActive)
                {
                    HideTooltipIfShown();
                    dragInProgress = true;
                    bool wasNever = p.clickReport == ClickReport.Never;
                    SendEvent(p.dragTarget, DraggedMessage, p.moveDelta);
                    dragInProgress = false;
                    if (wasNever)
                        p.clickReport = ClickReport.Never;
                    else if (p.clickReport == ClickReport.UnlessMoved && m > clickSlop)
                        p.clickReport = ClickReport.Never;
                }
            }
        }

        if (releasedNow)
        {
            p.pressActive = false;
            HideTooltipIfShown();
            if (p.pressTarget != null)
            {
                SendEvent(p.pressTarget, PressChangedMessage, false);
                if (mouseInput && p.pressTarget == mouseHover)
                    SendEvent(p.pressTarget, HoverChangedMessage, true);
                bool click = p.dragTarget == p.underPointer ||
                             (p.clickReport != ClickReport.Never && p.pressTravel.magnitude < dragStart);
                if (click)
                {
                    if (p.pressTarget != selection)
                    {
                        selection = p.pressTarget;
                        SendEvent(p.pressTarget, SelectionChangedMessage, true);
                    }
                    if (p.clickReport != ClickReport.Never)
                    {
                        float t = Time.realtimeSinceStartup;
                        SendEvent(p.pressTarget, ClickedMessage);
                        // The first click of a record is never a double click:
                        // its last click time starts at 0, which a run that
                        // is younger than the window would otherwise match.
                        if (p.lastClickTime != 0f && p.lastClickTime + DoubleClickWindow > t)
                            SendEvent(p.pressTarget, DoubleClickedMessage);
                        p.lastClickTime = t;
                    }
                }
                else
                    SendEvent(p.underPointer, DroppedOnMessage, p.dragTarget);
            }
            p.dragActive = false;
            p.pressTarget = null;
            p.dragTarget = null;
        }
    }
}
