using System;
using KorvaEngine;

// The base behaviour of everything the toolkit draws. A widget owns a colour,
// a depth, an origin point and a fill buffer, and belongs to the nearest panel
// up its hierarchy, which batches the geometry of all widgets of one material
// into one draw call. The base fills no geometry: subclasses append their
// quads in FillGeometry and describe their size, margins and border.
public class UIWidget : MonoBehaviour
{
    // Which point of the widget rectangle sits at the transform's position.
    public enum Origin
    {
        TopLeft = 0,
        Top = 1,
        TopRight = 2,
        Left = 3,
        Center = 4,
        Right = 5,
        BottomLeft = 6,
        Bottom = 7,
        BottomRight = 8,
    }

    public const string LayerWarning = "UIWidget: the widget's layer differs from its panel's; it is moved to the panel's layer";
    // Widgets this transparent are not drawn.
    public const float InvisibleAlpha = 0.001f;
    // A corner that moved by at most this squared distance in panel space does
    // not refill the widget.
    public const float CornerMoveThreshold = 0.000001f;

    protected Material m_Material;
    protected Texture m_Texture;
    GameObject m_CachedGameObject;
    Transform m_CachedTransform;
    protected UIWidgetPanel m_Panel;
    protected readonly UIFillBuffer m_FillBuffer = new UIFillBuffer();
    // The colour, origin and depth are the widget's own settings: a scene or
    // prefab stores them, so that content sets a label's colour, where a
    // widget is anchored and the drawing order within a material's batch.
    [SerializeField] protected Color m_Color = Color.white;
    [SerializeField] protected Origin m_Origin = Origin.Center;
    [SerializeField] protected int m_Depth;
    protected bool m_Dirty = true;
    Matrix4x4 m_LocalToPanel;
    bool m_ShownByPanel = true;
    float m_LastAlpha;
    bool m_LastForceShow;
    Vector3 m_LastCornerA;
    Vector3 m_LastCornerB;
    // The widget moved in its panel (its corners did) while nothing it
    // draws changed: its fill, kept in the widget's own space, only goes
    // to panel space again. The local scale of the last fill tells a move
    // from a resize (nine-slice and tiled images fill by their scale).
    bool m_Moved;
    Vector3 m_FilledScale;
    // The panel refresh in which this widget's geometry last changed (the
    // panel's count of refreshes): a batch none of whose widgets changed in
    // a refresh keeps its mesh.
    internal int m_ChangedInRefresh;

    static Comparison<UIWidget> s_DepthDescending;

    // --- what subclasses describe ---

    // Appends the widget's quads (four vertices each, top-left corner of the
    // rectangle at (0, 0), y upwards) to the three lists, which arrive empty.
    public virtual void FillGeometry(GrowList<Vector3> vertices, GrowList<Vector2> uvs, GrowList<Color32> colors) { }

    protected virtual void OnStartHook() { }

    public virtual bool HasBorder() { return false; }

    public virtual bool KeepsMaterial() { return false; }

    // Left, bottom, right and top border sizes (x, y, z, w).
    public virtual Vector4 GetBorder() { return Vector4.zero; }

    // Extra space: x to the left, y at the top, z to the right, w at the bottom.
    public virtual Vector4 GetMargins() { return Vector4.zero; }

    public virtual Vector2 GetUnitSize() { return Vector2.one; }

    public virtual void SnapToPixels()
    {
        Transform t = CachedTransform;
        Vector3 scale = t.localScale;
        int w = Mathf.RoundToInt(scale.x);
        int h = Mathf.RoundToInt(scale.y);
        scale = new Vector3(w, h, 1f);
        Vector3 position = t.localPosition;
        position.z = Mathf.RoundToInt(position.z);
        if (w % 2 == 1 && IsCentreColumn(m_Origin))
            position.x = Mathf.Floor(position.x) + 0.5f;
        else
            position.x = Mathf.Round(position.x);
        if (h % 2 == 1 && IsMiddleRow(m_Origin))
            position.y = Mathf.Ceil(position.y) - 0.5f;
        else
            position.y = Mathf.Round(position.y);
        t.localPosition = position;
        t.localScale = scale;
    }

    public virtual void OnFrame()
    {
        if (m_Panel == null)
            AttachToPanel();
    }

    public virtual void OnEnabled()
    {
        m_Dirty = true;
        if (!KeepsMaterial())
        {
            m_Material = null;
            m_Texture = null;
        }
        m_Panel = null;
    }

    public virtual void OnAwake() { m_CachedGameObject = gameObject; }

    public virtual void Invalidate()
    {
        m_Dirty = true;
        if (!Application.isPlaying && m_Panel != null && enabled && UIToolbox.IsActive(CachedGameObject) &&
            GetMaterial() != null)
        {
            m_Panel.RegisterWidget(this);
            SyncLayerWithPanel();
        }
    }

    public virtual void SetTexture(Texture texture)
    {
        Material m = GetMaterial();
        if (m != null && m.mainTexture == texture)
            return;
        if (m_Panel != null)
            m_Panel.UnregisterWidget(this);
        m_Panel = null;
        m_Texture = texture;
        m = GetMaterial();
        if (m != null)
        {
            m.mainTexture = texture;
            if (enabled)
                AttachToPanel();
        }
    }

    public virtual Texture GetTexture()
    {
        Material m = GetMaterial();
        if (m == null)
            return m_Texture;
        Texture main = m.mainTexture;
        if (main != null)
            m_Texture = main;
        else if (m_Texture != null)
        {
            // The material lost its texture: give it back and re-batch.
            if (m_Panel != null)
                m_Panel.UnregisterWidget(this);
            m_Panel = null;
            if (m_Material != null)
                m_Material.mainTexture = m_Texture;
            if (enabled)
                AttachToPanel();
        }
        return m_Texture;
    }

    public virtual void SetMaterial(Material material)
    {
        if (object.ReferenceEquals(m_Material, material))
            return;
        if (m_Material != null && m_Panel != null)
            m_Panel.UnregisterWidget(this);
        m_Panel = null;
        m_Material = material;
        m_Texture = null;
        if (m_Material != null)
            AttachToPanel();
    }

    public virtual Material GetMaterial() { return m_Material; }

    // --- accessors ---

    public GameObject CachedGameObject
    {
        get
        {
            // Its own game object lives as long as the widget: a reference
            // test is enough (the engine's null test is a native call).
            if (object.ReferenceEquals(m_CachedGameObject, null))
                m_CachedGameObject = gameObject;
            return m_CachedGameObject;
        }
    }

    public Transform CachedTransform
    {
        get
        {
            if (object.ReferenceEquals(m_CachedTransform, null))
                m_CachedTransform = transform;
            return m_CachedTransform;
        }
    }

    public UIFillBuffer FillBuffer { get { return m_FillBuffer; } }

    public bool IsDirty { get { return m_Dirty; } }

    public Matrix4x4 LocalToPanel { get { return m_LocalToPanel; } }

    public Color GetColor() { return m_Color; }

    public void SetColor(Color c)
    {
        if (c.r != m_Color.r || c.g != m_Color.g || c.b != m_Color.b || c.a != m_Color.a)
        {
            m_Color = c;
            m_Dirty = true;
        }
    }

    public float GetAlpha() { return m_Color.a; }

    public void SetAlpha(float alpha)
    {
        Color c = m_Color;
        c.a = alpha;
        SetColor(c);
    }

    public float GetEffectiveAlpha()
    {
        if (m_Panel == null)
            AttachToPanel();
        return m_Panel != null ? m_Color.a * m_Panel.GetAlpha() : m_Color.a;
    }

    public bool IsDrawable() { return m_ShownByPanel && GetEffectiveAlpha() > InvisibleAlpha; }

    public Origin GetOrigin() { return m_Origin; }

    // Moves the transform so that the widget stays where it is on screen.
    public void SetOrigin(Origin origin)
    {
        if (origin == m_Origin)
            return;
        Vector3 before = UILayoutMath.WorldCorners(this)[0];
        m_Origin = origin;
        m_Dirty = true;
        Vector3 after = UILayoutMath.WorldCorners(this)[0];
        Transform t = CachedTransform;
        Vector3 p = t.position;
        float z = t.localPosition.z;
        p.x += before.x - after.x;
        p.y += before.y - after.y;
        t.position = p;
        Vector3 local = t.localPosition;
        local.x = Mathf.Round(local.x);
        local.y = Mathf.Round(local.y);
        local.z = z;
        t.localPosition = local;
    }

    public int GetDepth() { return m_Depth; }

    // A depth change re-batches the material; the vertices stay as they are.
    public void SetDepth(int depth)
    {
        if (depth == m_Depth)
            return;
        m_Depth = depth;
        if (m_Panel != null)
            m_Panel.MarkMaterialChanged(GetMaterial(), true);
    }

    internal static bool IsCentreColumn(Origin o) { return o == Origin.Top || o == Origin.Center || o == Origin.Bottom; }

    internal static bool IsRightColumn(Origin o) { return o == Origin.TopRight || o == Origin.Right || o == Origin.BottomRight; }

    internal static bool IsMiddleRow(Origin o) { return o == Origin.Left || o == Origin.Center || o == Origin.Right; }

    internal static bool IsBottomRow(Origin o) { return o == Origin.BottomLeft || o == Origin.Bottom || o == Origin.BottomRight; }

    // Where the origin point lies, in units of the rectangle's size, from its
    // top-left corner.
    public Vector2 GetOriginShift()
    {
        Vector4 m = GetMargins();
        Vector2 shift;
        if (IsCentreColumn(m_Origin))
            shift.x = (m.x - m.z - 1f) * 0.5f;
        else if (IsRightColumn(m_Origin))
            shift.x = -1f - m.z;
        else
            shift.x = m.x;
        if (IsMiddleRow(m_Origin))
            shift.y = (m.w - m.y + 1f) * 0.5f;
        else if (IsBottomRow(m_Origin))
            shift.y = 1f + m.w;
        else
            shift.y = -m.y;
        return shift;
    }

    public UIWidgetPanel GetPanel()
    {
        if (m_Panel == null)
            AttachToPanel();
        return m_Panel;
    }

    public void SetPanel(UIWidgetPanel panel) { m_Panel = panel; }

    public void FlagDirty() { m_Dirty = true; }

    public void AppendGeometry(GrowList<Vector3> vertices, GrowList<Vector2> uvs, GrowList<Color32> colors,
                               GrowList<Vector3> normals, GrowList<Vector4> tangents)
    {
        m_FillBuffer.WriteTo(vertices, uvs, colors, normals, tangents);
    }

    public void HandleParentChange() { RecheckPanel(); }

    // --- the panel link ---

    public void AttachToPanel()
    {
        if (m_Panel != null || !enabled || !UIToolbox.IsActive(CachedGameObject) || GetMaterial() == null)
            return;
        m_Panel = UIWidgetPanel.FindOrCreate(CachedTransform);
        if (m_Panel != null)
        {
            SyncLayerWithPanel();
            m_Panel.RegisterWidget(this);
            m_Dirty = true;
        }
    }

    public void SyncLayerWithPanel()
    {
        if (m_Panel == null)
            return;
        int layer = m_Panel.CachedGameObject.layer;
        if (layer != CachedGameObject.layer)
        {
            Debug.LogWarning(LayerWarning, this);
            CachedGameObject.layer = layer;
        }
    }

    public void RecheckPanel()
    {
        if (m_Panel == null)
            return;
        UIWidgetPanel found = UIWidgetPanel.FindOrCreate(CachedTransform);
        if (found == m_Panel)
            return;
        m_Panel.UnregisterWidget(this);
        if (!KeepsMaterial() || Application.isPlaying)
            SetMaterial(null);
        m_Panel = null;
        AttachToPanel();
    }

    // --- engine messages ---

    void Awake() { OnAwake(); }

    void OnEnable() { OnEnabled(); }

    void Start() { OnStarted(); }

    void Update() { OnFrame(); }

    void OnDisable() { OnDisabled(); }

    void OnDestroy() { OnDestroyed(); }

    protected void OnStarted()
    {
        OnStartHook();
        AttachToPanel();
    }

    protected virtual void OnDisabled()
    {
        if (!KeepsMaterial())
            SetMaterial(null);
        else if (m_Panel != null)
            m_Panel.UnregisterWidget(this);
        m_Panel = null;
    }

    protected virtual void OnDestroyed()
    {
        if (m_Panel != null)
        {
            m_Panel.UnregisterWidget(this);
            m_Panel = null;
        }
    }

    // --- the frame's rebuild step ---

    void WidgetRect(out float x0, out float y0, out float x1, out float y1)
    {
        Vector2 s = GetUnitSize();
        Vector2 o = GetOriginShift();
        Vector4 m = GetMargins();
        x0 = o.x * s.x - m.x;
        y0 = o.y * s.y + m.y;
        x1 = x0 + s.x + m.x + m.z;
        y1 = y0 - s.y - m.y - m.w;
    }

    // Refills the geometry when it must be; true when it changed. The panel
    // calls it once per frame for each of its widgets.
    public bool RebuildGeometry(UIWidgetPanel p, bool forceVisible)
    {
        if (object.ReferenceEquals(p, null) || GetMaterial() == null)
            return false;
        m_Panel = p;
        bool hasMatrix = false;
        // The effective alpha with the panel just set.
        float a = m_Color.a * p.GetAlpha();
        bool visibleByAlpha = a > InvisibleAlpha;
        bool show = forceVisible || m_ShownByPanel;
        Transform t = CachedTransform;
        if (t.hasChanged)
        {
            t.hasChanged = false;
            if (!p.StaticWidgets)
            {
                m_LocalToPanel = p.WorldToPanel * t.localToWorldMatrix;
                hasMatrix = true;
                float x0, y0, x1, y1;
                WidgetRect(out x0, out y0, out x1, out y1);
                Vector3 cornerA = m_LocalToPanel.MultiplyPoint3x4(new Vector3(x0, y0, 0f));
                Vector3 cornerB = m_LocalToPanel.MultiplyPoint3x4(new Vector3(x1, y1, 0f));
                if ((m_LastCornerA - cornerA).sqrMagnitude > CornerMoveThreshold ||
                    (m_LastCornerB - cornerB).sqrMagnitude > CornerMoveThreshold)
                {
                    m_Moved = true;
                    m_LastCornerA = cornerA;
                    m_LastCornerB = cornerB;
                }
            }
            if (visibleByAlpha || m_LastForceShow != forceVisible)
            {
                m_LastForceShow = forceVisible;
                show = forceVisible || p.WidgetVisible(this);
            }
        }
        else if (visibleByAlpha && m_LastForceShow != forceVisible)
        {
            m_LastForceShow = forceVisible;
            show = p.WidgetVisible(this);
        }
        if (m_ShownByPanel != show)
        {
            m_ShownByPanel = show;
            m_Dirty = true;
        }
        if (m_ShownByPanel && m_LastAlpha != a)
            m_Dirty = true;
        m_LastAlpha = a;
        if (!m_Dirty)
        {
            if (!m_Moved)
                return false;
            m_Moved = false;
            if (m_ShownByPanel && a > InvisibleAlpha && m_FillBuffer.HasGeometry() && SameScale(t.localScale, m_FilledScale))
            {
                m_FillBuffer.ToPanelSpace(m_LocalToPanel);
                return true;
            }
        }
        m_Dirty = false;
        m_Moved = false;
        if (m_ShownByPanel && a > InvisibleAlpha)
        {
            m_FillBuffer.Clear();
            FillGeometry(m_FillBuffer.vertices, m_FillBuffer.uvs, m_FillBuffer.colors);
            if (m_FillBuffer.HasGeometry())
            {
                m_FilledScale = t.localScale;
                Vector2 s = GetUnitSize();
                Vector2 o = GetOriginShift();
                if (!hasMatrix)
                    m_LocalToPanel = p.WorldToPanel * t.localToWorldMatrix;
                m_FillBuffer.ShiftVertices(new Vector3(o.x * s.x, o.y * s.y, 0f));
                m_FillBuffer.ToPanelSpace(m_LocalToPanel);
            }
            return true;
        }
        if (m_FillBuffer.HasGeometry())
        {
            m_FillBuffer.Clear();
            return true;
        }
        return false;
    }

    // Exact equality, component by component (the engine's equality allows
    // a tiny difference).
    static bool SameScale(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

    // --- ordering and picking ---

    public static int CompareDepthAscending(UIWidget a, UIWidget b)
    {
        if (a.m_Depth > b.m_Depth)
            return 1;
        if (a.m_Depth < b.m_Depth)
            return -1;
        return 0;
    }

    public static int CompareDepthDescending(UIWidget a, UIWidget b) { return b.m_Depth.CompareTo(a.m_Depth); }

    // The widgets below root whose quadrilateral on screen holds the point,
    // deepest first (equal depths in the children query's order).
    public static GrowList<UIWidget> WidgetsUnderPoint(GameObject root, Vector2 point)
    {
        GrowList<UIWidget> result = new GrowList<UIWidget>();
        UICamera ui = UICamera.CameraForLayer(root.layer);
        Camera c = ui != null ? ui.OwnCamera() : null;
        if (c == null)
            return result;
        UIWidget[] widgets = root.GetComponentsInChildren<UIWidget>();
        for (int i = 0; i < widgets.Length; ++i)
        {
            Vector3[] corners = UILayoutMath.WorldCorners(widgets[i]);
            if (UILayoutMath.ScreenDistanceToCorners(corners, point, c) == 0f)
                result.Add(widgets[i]);
        }
        if (s_DepthDescending == null)
            s_DepthDescending = CompareDepthDescending;
        result.SortBy(s_DepthDescending);
        return result;
    }
}
