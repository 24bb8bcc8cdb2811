using System;
using KorvaEngine;

// Makes a clipped panel on the same object scrollable by dragging: a drag
// moves the object and shifts the panel's clip range the opposite way, so
// the content slides under a window that stays put. After release the
// content glides and, when pulled past an edge, springs back; the wheel
// scrolls; two optional scroll bars show and set the position. The scrolled
// items carry a scroll relay that forwards their press, drag and wheel
// events here.
public class UIScrollArea : UIRealTimeBehaviour
{
    public enum Inertia
    {
        Off = 0,
        Glide = 1,
        GlideAndSpringBack = 2
    }

    public enum BarVisibility
    {
        AlwaysShown = 0,
        ShownIfOverflowing = 1,
        ShownWhileDragging = 2
    }

    public delegate void DragSettled();

    public const int NoPointer = -10;
    public const float SpringBackStrength = 13f;

    public UIScrollBar barX;
    public UIScrollBar barY;
    public DragSettled onDragSettled;
    public Transform ownTransform;
    public UIWidgetPanel panel;
    public bool keepContentInside = true;
    public bool lockWhenFits;
    public Inertia inertia = Inertia.GlideAndSpringBack;
    public bool lagStart = true;
    public Vector3 axisWeights = Vector3.one;
    public float wheelStep;
    public float glideFactor = 35f;
    public Vector2 restAnchor = Vector2.zero;
    public bool pendingReanchor;
    public bool rubberBand = true;
    public BarVisibility barMode = BarVisibility.ShownIfOverflowing;
    public Plane dragPlane;
    public Vector3 lastHitPoint;
    public bool isPressed;
    public Vector3 glide;
    public float wheelVelocity;
    public Bounds contentBounds;
    public bool boundsValid;
    public bool canDrag;
    public bool syncingBars;
    public int dragPointerId = NoPointer;
    public Vector2 startOffset = Vector2.zero;
    public bool dragBegun;

    Action m_GeometryChanged;
    Vector4 m_SyncedClip;
    UIScrollBar.ValueListener m_BarChanged;

    public UIWidgetPanel Panel() { return panel; }

    void Awake()
    {
        ownTransform = transform;
        panel = GetComponent<UIWidgetPanel>();
        m_GeometryChanged = OnPanelGeometryChanged;
        if (panel != null)
            panel.onGeometryChanged = (Action)Delegate.Combine(panel.onGeometryChanged, m_GeometryChanged);
    }

    void Start()
    {
        BeginRealTime();
        SyncBars(true);
        m_BarChanged = OnBarChanged;
        if (barX != null)
        {
            barX.valueListeners.Add(m_BarChanged);
            barX.SetAlpha(barMode == BarVisibility.AlwaysShown || OverflowsX() ? 1f : 0f);
        }
        if (barY != null)
        {
            barY.valueListeners.Add(m_BarChanged);
            barY.SetAlpha(barMode == BarVisibility.AlwaysShown || OverflowsY() ? 1f : 0f);
        }
    }

    void OnDestroy()
    {
        if (panel != null)
            panel.onGeometryChanged = (Action)Delegate.Remove(panel.onGeometryChanged, m_GeometryChanged);
    }

    bool Usable() { return enabled && UIToolbox.IsActive(gameObject); }
    bool Clipping() { return panel != null && panel.GetClipMode() != UIBatchRenderer.ClipMode.None; }
    bool SoftClipping() { return panel != null && panel.GetClipMode() == UIBatchRenderer.ClipMode.SoftClip; }

    public Bounds ContentBounds()
    {
        if (!boundsValid)
        {
            contentBounds = UILayoutMath.BoundsOfWidgetsIn(ownTransform, ownTransform);
            boundsValid = true;
        }
        return contentBounds;
    }

    public bool OverflowsX()
    {
        if (panel == null)
            return false;
        float w = ContentBounds().size.x;
        if (SoftClipping())
            w += panel.GetEdgeSoftness().x * 2f;
        return w > panel.GetClipRect().z;
    }

    public bool OverflowsY()
    {
        if (panel == null)
            return false;
        float h = ContentBounds().size.y;
        if (SoftClipping())
            h += panel.GetEdgeSoftness().y * 2f;
        return h > panel.GetClipRect().w;
    }

    public bool ComputeCanDrag()
    {
        if (!lockWhenFits)
            return true;
        if (panel == null)
            panel = GetComponent<UIWidgetPanel>();
        if (panel == null)
            return false;
        Vector4 clip = panel.GetClipRect();
        Bounds b = ContentBounds();
        float hx = clip.z == 0f ? Screen.width : clip.z * 0.5f;
        float hy = clip.w == 0f ? Screen.height : clip.w * 0.5f;
        if (!Mathf.Approximately(axisWeights.x, 0f) && (b.min.x < clip.x - hx || b.max.x > clip.x + hx))
            return true;
        if (!Mathf.Approximately(axisWeights.y, 0f) && (b.min.y < clip.y - hy || b.max.y > clip.y + hy))
            return true;
        return false;
    }

    public Vector3 GetGlide() { return glide; }

    public void SetGlide(Vector3 v)
    {
        glide = v;
        canDrag = true;
    }

    Vector3 OffsetIntoClip()
    {
        Bounds b = ContentBounds();
        return panel.OffsetIntoClip(new Vector2(b.min.x, b.min.y), new Vector2(b.max.x, b.max.y));
    }

    public bool PullInside(bool instant)
    {
        if (panel == null)
            return false;
        Vector3 c = OffsetIntoClip();
        if (c.magnitude <= 0.001f)
            return false;
        if (instant || inertia != Inertia.GlideAndSpringBack)
        {
            ShiftBy(c);
            glide = Vector3.zero;
            wheelVelocity = 0f;
        }
        else
            UIScrollSpring.Launch(panel.gameObject, ownTransform.localPosition + c, SpringBackStrength);
        return true;
    }

    public void StopSpring()
    {
        UIScrollSpring sp = GetComponent<UIScrollSpring>();
        if (sp != null)
            sp.enabled = false;
    }

    public void SyncBars(bool recomputeBounds)
    {
        if (panel == null)
            return;
        if (barX == null && barY == null)
        {
            if (recomputeBounds)
                boundsValid = false;
            return;
        }
        if (recomputeBounds)
        {
            boundsValid = false;
            canDrag = ComputeCanDrag();
        }
        Bounds b = ContentBounds();
        Vector2 lo = new Vector2(b.min.x, b.min.y), hi = new Vector2(b.max.x, b.max.y);
        if (SoftClipping())
        {
            Vector2 soft = panel.GetEdgeSoftness();
            lo -= soft;
            hi += soft;
        }
        Vector4 clip = panel.GetClipRect();
        m_SyncedClip = clip;
        if (barX != null && hi.x > lo.x)
        {
            float half = clip.z * 0.5f;
            float before = (clip.x - half) - b.min.x;
            float after = b.max.x - half - clip.x;
            float span = hi.x - lo.x;
            before = Mathf.Clamp01(before / span);
            after = Mathf.Clamp01(after / span);
            float sum = before + after;
            syncingBars = true;
            barX.SetThumbShare(1f - sum);
            barX.SetValue(sum > 0.001f ? before / sum : 0f);
            syncingBars = false;
        }
        if (barY != null && hi.y > lo.y)
        {
            float half = clip.w * 0.5f;
            float before = (clip.y - half) - lo.y;
            float after = hi.y - half - clip.y;
            float span = hi.y - lo.y;
            before = Mathf.Clamp01(before / span);
            after = Mathf.Clamp01(after / span);
            float sum = before + after;
            syncingBars = true;
            barY.SetThumbShare(1f - sum);
            barY.SetValue(sum > 0.001f ? 1f - before / sum : 0f);
            syncingBars = false;
        }
        if (recomputeBounds)
            boundsValid = false;
    }

    public void ApplyScrollFractions(float fx, float fy, bool clipOnly)
    {
        if (panel == null)
            return;
        StopSpring();
        Bounds b = ContentBounds();
        if (b.min.x == b.max.x || b.min.y == b.max.y)
            return;
        Vector4 clip = panel.GetClipRect();
        float hx = clip.z * 0.5f, hy = clip.w * 0.5f;
        float left = b.min.x + hx, right = b.max.x - hx, bottom = b.min.y + hy, top = b.max.y - hy;
        if (SoftClipping())
        {
            Vector2 soft = panel.GetEdgeSoftness();
            left -= soft.x;
            right += soft.x;
            bottom -= soft.y;
            top += soft.y;
        }
        float ox = Mathf.Lerp(left, right, fx);
        float oy = Mathf.Lerp(top, bottom, fy);
        if (!clipOnly)
        {
            Vector3 p = ownTransform.localPosition;
            if (axisWeights.x != 0f)
                p.x += clip.x - ox;
            if (axisWeights.y != 0f)
                p.y += clip.y - oy;
            ownTransform.localPosition = p;
        }
        panel.SetClipRect(new Vector4(ox, oy, clip.z, clip.w));
        if (clipOnly)
            SyncBars(false);
    }

    public void ReapplyOffsets()
    {
        boundsValid = false;
        ApplyScrollFractions(restAnchor.x, restAnchor.y, false);
        ApplyScrollFractions(restAnchor.x, restAnchor.y, true);
    }

    void OnBarChanged(UIScrollBar bar)
    {
        if (syncingBars)
            return;
        ApplyScrollFractions(barX != null ? barX.GetValue() : 0f, barY != null ? barY.GetValue() : 0f, false);
    }

    public void OnBarXChanged(UIScrollBar bar) { OnBarChanged(bar); }
    public void OnBarYChanged(UIScrollBar bar) { OnBarChanged(bar); }

    public void OnPanelGeometryChanged() { SyncBars(true); }

    public void ShiftBy(Vector3 d)
    {
        ownTransform.localPosition += d;
        if (panel != null)
        {
            Vector4 clip = panel.GetClipRect();
            panel.SetClipRect(new Vector4(clip.x - d.x, clip.y - d.y, clip.z, clip.w));
        }
        SyncBars(false);
    }

    public void ShiftByWorld(Vector3 w)
    {
        Vector3 d = ownTransform.InverseTransformPoint(w) - ownTransform.InverseTransformPoint(Vector3.zero);
        ShiftBy(d);
    }

    public void HandlePress(bool pressed)
    {
        if (lagStart && pressed)
        {
            dragBegun = false;
            startOffset = Vector2.zero;
        }
        if (!Usable())
            return;
        if (!pressed && dragPointerId == UICamera.activePointerId)
            dragPointerId = NoPointer;
        boundsValid = false;
        canDrag = ComputeCanDrag();
        if (!canDrag)
            return;
        isPressed = pressed;
        if (pressed)
        {
            glide = Vector3.zero;
            wheelVelocity = 0f;
            StopSpring();
            lastHitPoint = UICamera.latestHit.point;
            dragPlane = new Plane(ownTransform.rotation * new Vector3(0f, 0f, -1f), lastHitPoint);
        }
        else
        {
            if (keepContentInside && Clipping() && inertia == Inertia.GlideAndSpringBack)
                PullInside(false);
            if (onDragSettled != null)
                onDragSettled();
        }
    }

    public void HandleDrag(Vector2 delta)
    {
        if (!Usable() || !canDrag)
            return;
        if (dragPointerId == NoPointer)
            dragPointerId = UICamera.activePointerId;
        UICamera.MouseOrTouch p = UICamera.activePointer;
        Camera cam = UICamera.activeCamera;
        if (p == null || cam == null)
            return;
        p.clickReport = UICamera.ClickReport.UnlessMoved;
        if (lagStart && !dragBegun)
        {
            dragBegun = true;
            startOffset = p.pressTravel;
        }
        Vector2 at = lagStart ? p.position - startOffset : p.position;
        Ray ray = cam.ScreenPointToRay(new Vector3(at.x, at.y, 0f));
        float t;
        if (!dragPlane.Raycast(ray, out t))
            return;
        Vector3 q = ray.GetPoint(t);
        Vector3 offset = q - lastHitPoint;
        lastHitPoint = q;
        if (offset.x != 0f || offset.y != 0f)
        {
            offset = ownTransform.InverseTransformDirection(offset);
            offset.Scale(axisWeights);
            offset = ownTransform.TransformDirection(offset);
        }
        glide = Vector3.Lerp(glide, glide + offset * (0.01f * glideFactor), 0.67f);
        if (!rubberBand)
            ShiftByWorld(offset);
        else if (panel != null && OffsetIntoClip().magnitude > 0.001f)
        {
            ShiftByWorld(offset * 0.5f);
            glide *= 0.5f;
        }
        else
            ShiftByWorld(offset);
        if (keepContentInside && Clipping() && inertia != Inertia.GlideAndSpringBack)
            PullInside(true);
    }

    public void HandleWheel(float delta)
    {
        if (!Usable() || wheelStep == 0f)
            return;
        StopSpring();
        canDrag = ComputeCanDrag();
        if (Mathf.Sign(wheelVelocity) != Mathf.Sign(delta))
            wheelVelocity = 0f;
        wheelVelocity += delta * wheelStep;
    }

    // The frame step runs in the late update, after the frame's drag events.
    void LateUpdate()
    {
        if (pendingReanchor)
        {
            pendingReanchor = false;
            boundsValid = false;
            ApplyScrollFractions(restAnchor.x, restAnchor.y, true);
        }
        if (!Application.isPlaying)
            return;
        Step(AdvanceRealTime());
    }

    // One frame step over a real-time step of dt seconds.
    internal void Step(float dt)
    {
        // The scroll spring moves the content outside this class; the bars
        // follow it here.
        if (panel != null && panel.GetClipRect() != m_SyncedClip)
            SyncBars(false);
        if (barMode != BarVisibility.AlwaysShown)
        {
            bool showX = false, showY = false;
            if (!(barMode == BarVisibility.ShownWhileDragging && dragPointerId == NoPointer && glide.magnitude <= 0.01f))
            {
                showY = OverflowsY();
                showX = OverflowsX();
            }
            FadeBar(barY, showY, dt);
            FadeBar(barX, showX, dt);
        }
        if (canDrag && !isPressed)
        {
            glide -= axisWeights * (wheelVelocity * 0.05f);
            if (glide.magnitude > 0.0001f)
            {
                wheelVelocity = UILayoutMath.SpringApproach(wheelVelocity, 0f, 20f, dt);
                Vector3 offset = UILayoutMath.SpringDecay(ref glide, 9f, dt);
                ShiftByWorld(offset);
                if (keepContentInside && Clipping())
                    PullInside(false);
                if (glide.magnitude < 0.0001f && onDragSettled != null)
                    onDragSettled();
                return;
            }
            wheelVelocity = 0f;
            glide = Vector3.zero;
        }
        else
            wheelVelocity = 0f;
        UILayoutMath.SpringDecay(ref glide, 9f, dt);
    }

    static void FadeBar(UIScrollBar bar, bool shown, float dt)
    {
        if (bar == null)
            return;
        float before = bar.GetAlpha();
        float a = Mathf.Clamp01(before + (shown ? dt * 6f : -dt * 3f));
        if (a != before)
            bar.SetAlpha(a);
    }
}
