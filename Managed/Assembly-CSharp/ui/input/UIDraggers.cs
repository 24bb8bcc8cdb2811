using KorvaEngine;

// Drags another transform under the pointer, with glide after release and,
// optionally, confinement to the clip window of the panel that draws it. It
// sits on an object with a collider and takes the UI camera's events itself.
public class UIObjectDragger : UIRealTimeBehaviour
{
    public enum Inertia
    {
        Off = 0,
        Glide = 1,
        GlideAndSpringBack = 2
    }

    public Transform target;
    public UIWidgetPanel panel;
    public Vector3 axisWeights = Vector3.one;
    public float wheelStep;
    public bool keepInsidePanel;
    public Inertia inertia = Inertia.GlideAndSpringBack;
    public float glideFactor = 35f;
    public Plane dragPlane;
    public Vector3 lastHitPoint;
    public bool isPressed;
    public Vector3 glide;
    public float wheelVelocity;
    public Bounds targetBounds;

    bool Usable() { return enabled && UIToolbox.IsActive(gameObject); }
    bool Clipping() { return panel != null && panel.GetClipMode() != UIBatchRenderer.ClipMode.None; }

    public void FindPanel()
    {
        panel = target != null ? UIWidgetPanel.FindOrCreate(target, false) : null;
        if (panel == null)
            keepInsidePanel = false;
    }

    void StopTargetSpring()
    {
        SpringPosition sp = target != null ? target.GetComponent<SpringPosition>() : null;
        if (sp != null)
            sp.enabled = false;
    }

    void PressChanged(bool pressed)
    {
        if (Usable() && target != null)
            HandlePress(pressed);
    }

    void Dragged(Vector2 delta)
    {
        if (Usable() && target != null)
            HandleDrag(delta);
    }

    void Scrolled(float delta)
    {
        if (Usable())
            HandleWheel(delta);
    }

    public void HandlePress(bool pressed)
    {
        isPressed = pressed;
        if (pressed)
        {
            if (keepInsidePanel && panel == null)
                FindPanel();
            if (keepInsidePanel)
                targetBounds = UILayoutMath.BoundsOfWidgetsIn(panel.CachedTransform, target);
            glide = Vector3.zero;
            wheelVelocity = 0f;
            StopTargetSpring();
            lastHitPoint = UICamera.latestHit.point;
            Quaternion rotation = panel != null ? panel.CachedTransform.rotation
                                  : UICamera.activeCamera != null ? UICamera.activeCamera.transform.rotation
                                                                  : Quaternion.identity;
            dragPlane = new Plane(rotation * new Vector3(0f, 0f, -1f), lastHitPoint);
        }
        else if (keepInsidePanel && Clipping() && inertia == Inertia.GlideAndSpringBack)
            panel.KeepInsideClip(target, ref targetBounds, false);
    }

    public void HandleDrag(Vector2 delta)
    {
        UICamera.MouseOrTouch p = UICamera.activePointer;
        Camera cam = UICamera.activeCamera;
        if (p == null || cam == null)
            return;
        p.clickReport = UICamera.ClickReport.UnlessMoved;
        Ray ray = cam.ScreenPointToRay(new Vector3(p.position.x, p.position.y, 0f));
        float t;
        if (!dragPlane.Raycast(ray, out t))
            return;
        Vector3 q = ray.GetPoint(t);
        Vector3 offset = q - lastHitPoint;
        lastHitPoint = q;
        if (offset.x != 0f || offset.y != 0f)
        {
            offset = target.InverseTransformDirection(offset);
            offset.Scale(axisWeights);
            offset = target.TransformDirection(offset);
        }
        if (inertia != Inertia.Off)
            glide = Vector3.Lerp(glide, glide + offset * (0.01f * glideFactor), 0.67f);
        if (!keepInsidePanel)
        {
            target.position += offset;
            return;
        }
        Vector3 before = target.localPosition;
        target.position += offset;
        targetBounds.center += target.localPosition - before;
        if (inertia != Inertia.GlideAndSpringBack && Clipping() && panel.KeepInsideClip(target, ref targetBounds, true))
        {
            glide = Vector3.zero;
            wheelVelocity = 0f;
        }
    }

    public void HandleWheel(float delta)
    {
        if (Mathf.Sign(wheelVelocity) != Mathf.Sign(delta))
            wheelVelocity = 0f;
        wheelVelocity += delta * wheelStep;
    }

    void LateUpdate() { Step(AdvanceRealTime()); }

    internal void Step(float dt)
    {
        if (target == null)
            return;
        if (!isPressed)
        {
            glide += axisWeights * (wheelVelocity * -0.05f);
            wheelVelocity = UILayoutMath.SpringApproach(wheelVelocity, 0f, 20f, dt);
            if (glide.magnitude > 0.0001f)
            {
                if (panel == null)
                    FindPanel();
                if (panel != null)
                {
                    target.position += UILayoutMath.SpringDecay(ref glide, 9f, dt);
                    if (keepInsidePanel && Clipping())
                    {
                        targetBounds = UILayoutMath.BoundsOfWidgetsIn(panel.CachedTransform, target);
                        if (!panel.KeepInsideClip(target, ref targetBounds, inertia == Inertia.Off))
                            StopTargetSpring();
                    }
                    return;
                }
            }
            else
                wheelVelocity = 0f;
        }
        else
        {
            StopTargetSpring();
            wheelVelocity = 0f;
        }
        UILayoutMath.SpringDecay(ref glide, 9f, dt);
    }
}

// Pans a UI camera by the pointer's movement, with glide, inside the screen
// bounds of a root object's widgets. Its input comes through drag relays.
public class UICameraDragger : UIRealTimeBehaviour
{
    public const string NoBoundsError = ": a camera dragger needs a bounds root; it turns itself off";
    public const float SpringBackPull = 13f;

    public Transform boundsRoot;
    public Camera ownCamera;
    public Transform ownTransform;
    public UIScreenScaler screenRoot;
    public Vector2 axisWeights = Vector2.one;
    public float wheelStep;
    public UIObjectDragger.Inertia inertia = UIObjectDragger.Inertia.GlideAndSpringBack;
    public bool lagStart = true;
    public float glideFactor = 35f;
    public bool isPressed;
    public Vector2 glide = Vector2.zero;
    public Bounds rootBounds;
    public float wheelVelocity;
    public bool dragBegun;

    // Initialisation runs at start, so that code that adds the dragger can
    // name its bounds root first.
    void Start()
    {
        BeginRealTime();
        ownCamera = GetComponent<Camera>();
        ownTransform = transform;
        if (boundsRoot == null)
        {
            Debug.LogError(UIToolbox.HierarchyPath(gameObject) + NoBoundsError);
            enabled = false;
            return;
        }
        screenRoot = UIToolbox.FindInAncestors<UIScreenScaler>(gameObject);
    }

    public Vector2 GetGlide() { return glide; }
    public void SetGlide(Vector2 v) { glide = v; }

    void StopOwnSpring()
    {
        SpringPosition sp = GetComponent<SpringPosition>();
        if (sp != null)
            sp.enabled = false;
    }

    public Vector3 ConstrainOffset()
    {
        if (boundsRoot == null || boundsRoot.childCount == 0 || ownCamera == null)
            return Vector3.zero;
        Rect r = ownCamera.rect;
        Vector3 bl = ownCamera.ScreenToWorldPoint(new Vector3(r.xMin * Screen.width, r.yMin * Screen.height, 0f));
        Vector3 tr = ownCamera.ScreenToWorldPoint(new Vector3(r.xMax * Screen.width, r.yMax * Screen.height, 0f));
        Vector2 o = UILayoutMath.OffsetToFit(new Vector2(rootBounds.min.x, rootBounds.min.y),
                                             new Vector2(rootBounds.max.x, rootBounds.max.y), new Vector2(bl.x, bl.y),
                                             new Vector2(tr.x, tr.y));
        return new Vector3(o.x, o.y, 0f);
    }

    public bool PullInside(bool instant)
    {
        if (ownTransform == null || boundsRoot == null)
            return false;
        Vector3 offset = ConstrainOffset();
        if (offset.magnitude <= 0f)
            return false;
        if (instant)
            ownTransform.position -= offset;
        else
        {
            SpringPosition sp = SpringPosition.Launch(gameObject, ownTransform.position - offset, SpringBackPull);
            sp.inWorldSpace = true;
            sp.useRealTime = true;
        }
        return true;
    }

    public void HandlePress(bool pressed)
    {
        if (pressed)
            dragBegun = false;
        if (boundsRoot == null)
            return;
        isPressed = pressed;
        if (pressed)
        {
            rootBounds = UILayoutMath.WorldBoundsOfWidgets(boundsRoot);
            glide = Vector2.zero;
            wheelVelocity = 0f;
            StopOwnSpring();
        }
        else if (inertia == UIObjectDragger.Inertia.GlideAndSpringBack)
            PullInside(false);
    }

    public void HandleDrag(Vector2 delta)
    {
        if (lagStart && !dragBegun)
        {
            dragBegun = true;
            return;
        }
        UICamera.MouseOrTouch p = UICamera.activePointer;
        if (p != null)
            p.clickReport = UICamera.ClickReport.UnlessMoved;
        if (screenRoot != null)
            delta *= screenRoot.GetVirtualPixelFactor();
        Vector2 offset = new Vector2(-delta.x * axisWeights.x, -delta.y * axisWeights.y);
        ownTransform.localPosition += new Vector3(offset.x, offset.y, 0f);
        glide = Vector2.Lerp(glide, glide + offset * (0.01f * glideFactor), 0.67f);
        if (inertia != UIObjectDragger.Inertia.GlideAndSpringBack && PullInside(true))
        {
            glide = Vector2.zero;
            wheelVelocity = 0f;
        }
    }

    public void HandleWheel(float delta)
    {
        if (!enabled || !UIToolbox.IsActive(gameObject))
            return;
        if (Mathf.Sign(wheelVelocity) != Mathf.Sign(delta))
            wheelVelocity = 0f;
        wheelVelocity += delta * wheelStep;
    }

    void LateUpdate() { Step(AdvanceRealTime()); }

    internal void Step(float dt)
    {
        if (isPressed)
        {
            StopOwnSpring();
            wheelVelocity = 0f;
        }
        else
        {
            glide += axisWeights * (wheelVelocity * 20f);
            wheelVelocity = UILayoutMath.SpringApproach(wheelVelocity, 0f, 20f, dt);
            if (glide.magnitude > 0.01f)
            {
                Vector2 move = UILayoutMath.SpringDecay2D(ref glide, 9f, dt);
                ownTransform.localPosition += new Vector3(move.x, move.y, 0f);
                rootBounds = UILayoutMath.WorldBoundsOfWidgets(boundsRoot);
                if (!PullInside(inertia == UIObjectDragger.Inertia.Off))
                    StopOwnSpring();
                return;
            }
            wheelVelocity = 0f;
        }
        UILayoutMath.SpringDecay2D(ref glide, 9f, dt);
    }
}

// Forwards its object's press, drag and wheel events to a camera dragger.
public class UICameraDragRelay : MonoBehaviour
{
    public UICameraDragger dragger;
    public Component legacyTarget;

    void Start()
    {
        if (legacyTarget != null)
        {
            if (dragger == null)
            {
                dragger = legacyTarget.GetComponent<UICameraDragger>();
                if (dragger == null)
                    dragger = legacyTarget.gameObject.AddComponent<UICameraDragger>();
            }
            legacyTarget = null;
        }
        else if (dragger == null)
            dragger = UIToolbox.FindInAncestors<UICameraDragger>(gameObject);
    }

    bool Forwards() { return enabled && UIToolbox.IsActive(gameObject) && dragger != null; }

    void PressChanged(bool pressed)
    {
        if (Forwards())
            dragger.HandlePress(pressed);
    }

    void Dragged(Vector2 delta)
    {
        if (Forwards())
            dragger.HandleDrag(delta);
    }

    void Scrolled(float delta)
    {
        if (Forwards())
            dragger.HandleWheel(delta);
    }
}
