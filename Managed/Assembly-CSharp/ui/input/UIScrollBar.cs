using System.Collections.Generic;
using KorvaEngine;

// A bar of two widgets: a track spanning the bar and a thumb that the bar
// sizes and moves inside it. The value (0 to 1) says where the thumb sits,
// the thumb share (0 to 1) how much of the track it covers. Pressing or
// dragging the track jumps the thumb under the pointer; dragging the thumb
// moves it with the pointer, keeping the offset it was grabbed at.
public class UIScrollBar : MonoBehaviour
{
    public enum Orientation
    {
        Horizontal = 0,
        Vertical = 1
    }

    public delegate void ValueListener(UIScrollBar bar);
    public delegate void DragEnded();

    public UIWidget barTrack;
    public UIWidget barThumb;
    public Transform ownTransform;
    public Camera eventCamera;
    public List<ValueListener> valueListeners = new List<ValueListener>();
    public DragEnded onDragEnded;
    public Orientation orientation = Orientation.Horizontal;
    public bool invertValue;
    public float barValue;
    public float thumbShare = 1f;
    public bool layoutDirty;
    public Vector2 pressScreenPos;

    Transform OwnTransform
    {
        get
        {
            if (ownTransform == null)
                ownTransform = transform;
            return ownTransform;
        }
    }

    public UIWidget Track
    {
        get { return barTrack; }
        set
        {
            if (barTrack != value)
            {
                barTrack = value;
                layoutDirty = true;
            }
        }
    }

    public UIWidget Thumb
    {
        get { return barThumb; }
        set
        {
            if (barThumb != value)
            {
                barThumb = value;
                layoutDirty = true;
            }
        }
    }

    public bool InvertValue
    {
        get { return invertValue; }
        set
        {
            if (invertValue != value)
            {
                invertValue = value;
                layoutDirty = true;
            }
        }
    }

    public float GetValue() { return barValue; }
    public float GetThumbShare() { return thumbShare; }
    internal Orientation GetOrientation() { return orientation; }

    void CallListeners()
    {
        for (int i = 0; i < valueListeners.Count; ++i)
            if (valueListeners[i] != null)
                valueListeners[i](this);
    }

    public void SetValue(float v)
    {
        v = Mathf.Clamp01(v);
        if (v == barValue)
            return;
        barValue = v;
        layoutDirty = true;
        CallListeners();
    }

    public void SetThumbShare(float v)
    {
        v = Mathf.Clamp01(v);
        if (v == thumbShare)
            return;
        thumbShare = v;
        layoutDirty = true;
        CallListeners();
    }

    public float GetAlpha()
    {
        if (barThumb != null)
            return barThumb.GetColor().a;
        if (barTrack != null)
            return barTrack.GetColor().a;
        return 0f;
    }

    static void SetWidgetAlpha(UIWidget w, float alpha)
    {
        if (w == null)
            return;
        w.SetAlpha(alpha);
        UIToolbox.SetSelfActive(w.gameObject, alpha > 0.001f);
    }

    public void SetAlpha(float alpha)
    {
        SetWidgetAlpha(barThumb, alpha);
        SetWidgetAlpha(barTrack, alpha);
    }

    public void SetOrientation(Orientation o)
    {
        if (o != orientation)
        {
            orientation = o;
            layoutDirty = true;
        }
        if (barTrack == null)
            return;
        Transform t = barTrack.transform;
        Vector3 s = t.localScale;
        if ((o == Orientation.Vertical && s.x > s.y) || (o == Orientation.Horizontal && s.x < s.y))
        {
            t.localScale = new Vector3(s.y, s.x, s.z);
            Relayout();
            if (barTrack.GetComponent<Collider>() != null)
                UIToolbox.FitColliderToWidgets(barTrack.gameObject);
            if (barThumb != null && barThumb.GetComponent<Collider>() != null)
                UIToolbox.FitColliderToWidgets(barThumb.gameObject);
        }
    }

    void Start()
    {
        if (barTrack != null && barTrack.GetComponent<Collider>() != null)
        {
            UIEventCallbacks c = UIEventCallbacks.For(barTrack.gameObject);
            c.whenPressChanged += OnTrackPress;
            c.whenDragged += OnTrackDrag;
        }
        if (barThumb != null && barThumb.GetComponent<Collider>() != null)
        {
            UIEventCallbacks c = UIEventCallbacks.For(barThumb.gameObject);
            c.whenPressChanged += OnThumbPress;
            c.whenDragged += OnThumbDrag;
        }
        Relayout();
    }

    void Update()
    {
        if (layoutDirty)
            Relayout();
    }

    public void Relayout()
    {
        layoutDirty = false;
        if (barTrack == null || barThumb == null)
            return;
        thumbShare = Mathf.Clamp01(thumbShare);
        barValue = Mathf.Clamp01(barValue);
        // Borders are (left, top, right, bottom).
        Vector4 bb = barTrack.GetBorder();
        Vector4 fb = barThumb.GetBorder();
        Vector3 s = barTrack.transform.localScale;
        float iw = Mathf.Max(0f, s.x - bb.x - bb.z);
        float ih = Mathf.Max(0f, s.y - bb.y - bb.w);
        float v = invertValue ? 1f - barValue : barValue;
        float tw, th;
        Transform thumb = barThumb.transform;
        if (orientation == Orientation.Horizontal)
        {
            tw = iw * thumbShare;
            th = ih;
            barTrack.SetOrigin(UIWidget.Origin.Left);
            barThumb.SetOrigin(UIWidget.Origin.Left);
            barTrack.transform.localPosition = Vector3.zero;
            thumb.localPosition = new Vector3(bb.x - fb.x + (iw - tw) * v, 0f, 0f);
        }
        else
        {
            tw = iw;
            th = ih * thumbShare;
            barTrack.SetOrigin(UIWidget.Origin.Top);
            barThumb.SetOrigin(UIWidget.Origin.Top);
            barTrack.transform.localPosition = Vector3.zero;
            thumb.localPosition = new Vector3(0f, fb.y - bb.y - (ih - th) * v, 0f);
        }
        thumb.localScale = new Vector3(tw + fb.x + fb.z, th + fb.y + fb.w, 1f);
        if (v > 0.001f && v < 0.999f)
            barThumb.SnapToPixels();
    }

    public void ValueFromLocalPoint(Vector2 p)
    {
        if (barTrack == null || barThumb == null)
            return;
        Bounds b = UILayoutMath.InnerBoundsIn(OwnTransform, barTrack);
        Bounds f = UILayoutMath.InnerBoundsIn(OwnTransform, barThumb);
        float v;
        if (orientation == Orientation.Horizontal)
        {
            float d = b.size.x - f.size.x;
            float start = b.center.x - d * 0.5f;
            v = d > 0f ? (p.x - start) / d : 0f;
        }
        else
        {
            float d = b.size.y - f.size.y;
            float start = b.center.y - d * 0.5f;
            v = d > 0f ? 1f - (p.y - start) / d : 0f;
        }
        if (invertValue)
            v = 1f - v;
        SetValue(v);
    }

    Camera EventCamera()
    {
        if (eventCamera == null)
            eventCamera = UIToolbox.CameraDrawingLayer(gameObject.layer);
        return eventCamera;
    }

    public void ValueFromScreenPoint(Vector2 screen)
    {
        Camera cam = EventCamera();
        if (cam == null)
            return;
        Transform t = OwnTransform;
        Plane plane = new Plane(t.rotation * new Vector3(0f, 0f, -1f), t.position);
        Ray ray = cam.ScreenPointToRay(new Vector3(screen.x, screen.y, 0f));
        float enter;
        if (!plane.Raycast(ray, out enter))
            return;
        Vector3 local = t.InverseTransformPoint(ray.GetPoint(enter));
        ValueFromLocalPoint(new Vector2(local.x, local.y));
    }

    public void OnTrackPress(GameObject go, bool pressed)
    {
        eventCamera = UICamera.activeCamera;
        ValueFromScreenPoint(UICamera.lastPointerPosition);
        if (!pressed && onDragEnded != null)
            onDragEnded();
    }

    public void OnTrackDrag(GameObject go, Vector2 delta)
    {
        eventCamera = UICamera.activeCamera;
        ValueFromScreenPoint(UICamera.lastPointerPosition);
    }

    public void OnThumbPress(GameObject go, bool pressed)
    {
        if (pressed)
        {
            eventCamera = UICamera.activeCamera;
            Camera cam = EventCamera();
            if (cam != null && barThumb != null)
            {
                Bounds b = UILayoutMath.WorldBoundsOfWidgets(barThumb.transform);
                Vector3 s = cam.WorldToScreenPoint(b.center);
                pressScreenPos = new Vector2(s.x, s.y);
            }
        }
        else if (onDragEnded != null)
            onDragEnded();
    }

    public void OnThumbDrag(GameObject go, Vector2 delta)
    {
        eventCamera = UICamera.activeCamera;
        UICamera.MouseOrTouch p = UICamera.activePointer;
        ValueFromScreenPoint(pressScreenPos + (p != null ? p.pressTravel : Vector2.zero));
    }
}
