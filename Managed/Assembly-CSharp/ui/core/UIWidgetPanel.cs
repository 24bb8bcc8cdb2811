using System;
using KorvaEngine;
using Object = KorvaEngine.Object;

// Draws the widgets below it. Once per frame, in its late update, it asks
// every widget to rebuild when needed and, when any geometry changed, plans
// its visible widgets into batches back to front and copies each batch's
// widgets, which share a material, in depth order into one batch renderer:
// a widget of one material nearer than another's is drawn after it, so a
// label between two pictures of one atlas is drawn between them. It can
// clip its content to a rectangle (hard or with soft edges) and culls
// widgets outside it.
public class UIWidgetPanel : MonoBehaviour
{
    public enum DebugMode
    {
        None = 0,
        Geometry = 1,
        ShowBatches = 2,
    }

    // Batch renderer objects are named prefix + material name + suffix.
    public const string BatchNamePrefix = "_UIBatch for ";
    public const string BatchNameSuffix = "]";
    // After a clip range change, culling pauses this long (real seconds).
    public const float CullPause = 0.15f;

    public Action onGeometryChanged;

    readonly GrowList<UIWidget> m_Widgets = new GrowList<UIWidget>();
    readonly GrowList<Material> m_ChangedMaterials = new GrowList<Material>();
    // The changed materials whose every batch is filled again: those marked
    // by a registration, a depth or alpha change or a new glyph texture, not
    // only by a widget's geometry changing.
    readonly GrowList<Material> m_RefillMaterials = new GrowList<Material>();
    // Counts the refreshes of every panel; a widget whose geometry changes
    // takes the refresh's number (UIWidget.m_ChangedInRefresh).
    static int s_Refreshes;
    int m_Refresh;
    readonly GrowList<UIBatchRenderer> m_Batches = new GrowList<UIBatchRenderer>();
    // The batch renderers the plan left over, kept inactive with their
    // meshes for a later batch of their material: a batch that comes and
    // goes (a battle's card moving between panels, a bar's part fading out
    // and in) takes one back rather than making its object, components,
    // meshes and buffers anew each time. At most MaxSpareBatches are kept;
    // the panel's disabling destroys them with its batches.
    readonly GrowList<UIBatchRenderer> m_SpareBatches = new GrowList<UIBatchRenderer>();
    public const int MaxSpareBatches = 8;
    // The widgets of the last rebuild with geometry, in the widget list's
    // order, and the order they are copied in.
    readonly GrowList<DrawEntry> m_Entries = new GrowList<DrawEntry>();
    long[] m_SortKeys = new long[0];
    int[] m_FillOrder = new int[0];
    int[] m_BatchStarts = new int[0];
    GameObject m_CachedGameObject;
    Transform m_CachedTransform;
    Camera m_Camera;
    UIWidgetPanel[] m_ChildPanels;
    public bool generateNormals;
    public bool depthPass;
    public bool staticWidgets;
    public bool cullAlways;
    Matrix4x4 m_WorldToPanel = Matrix4x4.identity;
    float m_Alpha = 1f;
    DebugMode m_DebugMode = DebugMode.Geometry;
    // The clip mode and region are kept with the panel, so a prefab can
    // make a clipping panel.
    [SerializeField] UIBatchRenderer.ClipMode m_ClipMode = UIBatchRenderer.ClipMode.None;
    [SerializeField] Vector4 m_ClipRange;
    Vector2 m_ClipSoftness = new Vector2(40f, 40f);
    int m_Layer = -1;
    // The frame of the panel's latest refresh, whether one is running, and
    // whether the font glyphs moved while it ran (a font texture refill):
    // widgets filled before the move hold texture coordinates of the old
    // glyph places, and the panel fills them again before the frame is drawn.
    int m_RefreshedFrame = -1;
    bool m_Refreshing;
    bool m_GlyphsMoved;
    // A refill that moves glyphs again at every pass stops after this many.
    public const int MaxGlyphRefillPasses = 3;
    bool m_ResortWidgets;
    float m_CullPauseEnd;
    float m_UpdateTime;
    float m_MatrixTime;
    Vector2 m_ClipMin;
    Vector2 m_ClipMax;

    // --- accessors ---

    public GameObject CachedGameObject
    {
        get
        {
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

    public Matrix4x4 WorldToPanel { get { return m_WorldToPanel; } }

    public bool StaticWidgets { get { return staticWidgets; } }

    public Camera DrawingCamera { get { return m_Camera; } }

    public GrowList<UIWidget> Widgets { get { return m_Widgets; } }

    public float GetAlpha() { return m_Alpha; }

    public void SetAlpha(float alpha)
    {
        alpha = Mathf.Clamp01(alpha);
        if (alpha == m_Alpha)
            return;
        m_Alpha = alpha;
        for (int i = 0; i < m_Batches.count; ++i)
            if (m_Batches[i] != null)
                MarkMaterialChanged(m_Batches[i].GetMaterial(), false);
        for (int i = 0; i < m_Widgets.count; ++i)
            if (m_Widgets[i] != null)
                m_Widgets[i].FlagDirty();
    }

    public void SetAlphaInChildren(float alpha, bool refresh)
    {
        if (refresh || m_ChildPanels == null || m_ChildPanels.Length == 0)
            m_ChildPanels = GetComponentsInChildren<UIWidgetPanel>(true);
        for (int i = 0; i < m_ChildPanels.Length; ++i)
            m_ChildPanels[i].SetAlpha(alpha);
    }

    internal DebugMode GetDebugMode() { return m_DebugMode; }

    public void SetDebugMode(DebugMode mode)
    {
        if (mode == m_DebugMode)
            return;
        m_DebugMode = mode;
        GrowList<UIBatchRenderer> batches = GetBatches();
        for (int i = 0; i < batches.count; ++i)
        {
            GameObject go = batches[i].gameObject;
            UIToolbox.SetSelfActive(go, false);
            go.hideFlags = BatchHideFlags(mode);
            UIToolbox.SetSelfActive(go, true);
        }
    }

    static HideFlags BatchHideFlags(DebugMode mode) { return (HideFlags)(mode == DebugMode.ShowBatches ? 12 : 13); }

    public UIBatchRenderer.ClipMode GetClipMode() { return m_ClipMode; }

    public void SetClipMode(UIBatchRenderer.ClipMode mode)
    {
        if (mode == m_ClipMode)
            return;
        m_ClipMode = mode;
        m_MatrixTime = 0f;
        PushClipToBatches();
    }

    public Vector4 GetClipRect() { return m_ClipRange; }

    public void SetClipRect(Vector4 range)
    {
        if (range == m_ClipRange)
            return;
        m_CullPauseEnd = m_CullPauseEnd == 0f ? 0.001f : Time.realtimeSinceStartup + CullPause;
        m_ClipRange = range;
        m_MatrixTime = 0f;
        PushClipToBatches();
    }

    internal Vector2 GetEdgeSoftness() { return m_ClipSoftness; }

    public void SetEdgeSoftness(Vector2 softness)
    {
        if (softness == m_ClipSoftness)
            return;
        m_ClipSoftness = softness;
        PushClipToBatches();
    }

    public GrowList<UIBatchRenderer> GetBatches()
    {
        for (int i = m_Batches.count - 1; i >= 0; --i)
            if (m_Batches[i] == null)
                m_Batches.RemoveAt(i);
        return m_Batches;
    }

    // --- widget registry ---

    public void RegisterWidget(UIWidget w)
    {
        if (w == null || HoldsWidget(w))
            return;
        m_Widgets.Add(w);
        AddRefillMaterial(w.GetMaterial());
        m_ResortWidgets = true;
    }

    // Whether the live widget w is registered. A live object has one script
    // object, so the scan compares references: the engine objects' equality
    // is a native call per entry, and registering the widgets of many open
    // windows in one panel made that quadratic (about 250,000 calls for the
    // 700 widgets of 50 notices).
    bool HoldsWidget(UIWidget w)
    {
        UIWidget[] items = m_Widgets.items;
        for (int i = 0; i < m_Widgets.count; ++i)
            if (ReferenceEquals(items[i], w))
                return true;
        return false;
    }

    public void UnregisterWidget(UIWidget w)
    {
        if (w != null && m_Widgets.Remove(w))
            AddRefillMaterial(w.GetMaterial());
    }

    public void MarkMaterialChanged(Material m, bool resort)
    {
        if (m == null)
            return;
        if (resort)
            m_ResortWidgets = true;
        AddRefillMaterial(m);
    }

    void AddChangedMaterial(Material m)
    {
        if (m != null && !m_ChangedMaterials.Contains(m))
            m_ChangedMaterials.Add(m);
    }

    void AddRefillMaterial(Material m)
    {
        AddChangedMaterial(m);
        if (m != null && !m_RefillMaterials.Contains(m))
            m_RefillMaterials.Add(m);
    }

    // --- visibility ---

    bool Clips { get { return m_ClipMode != UIBatchRenderer.ClipMode.None; } }

    public bool PointVisible(Vector3 point)
    {
        if (m_Alpha < UIWidget.InvisibleAlpha)
            return false;
        if (!Clips)
            return true;
        RefreshMatrix();
        Vector3 p = m_WorldToPanel.MultiplyPoint3x4(point);
        return p.x >= m_ClipMin.x && p.y >= m_ClipMin.y && p.x <= m_ClipMax.x && p.y <= m_ClipMax.y;
    }

    public bool RectVisible(Vector3 a, Vector3 b, Vector3 c, Vector3 d)
    {
        RefreshMatrix();
        a = m_WorldToPanel.MultiplyPoint3x4(a);
        b = m_WorldToPanel.MultiplyPoint3x4(b);
        c = m_WorldToPanel.MultiplyPoint3x4(c);
        d = m_WorldToPanel.MultiplyPoint3x4(d);
        float xmin = Mathf.Min(Mathf.Min(a.x, b.x), Mathf.Min(c.x, d.x));
        float xmax = Mathf.Max(Mathf.Max(a.x, b.x), Mathf.Max(c.x, d.x));
        float ymin = Mathf.Min(Mathf.Min(a.y, b.y), Mathf.Min(c.y, d.y));
        float ymax = Mathf.Max(Mathf.Max(a.y, b.y), Mathf.Max(c.y, d.y));
        return xmax >= m_ClipMin.x && ymax >= m_ClipMin.y && xmin <= m_ClipMax.x && ymin <= m_ClipMax.y;
    }

    public bool WidgetVisible(UIWidget w)
    {
        if (m_Alpha < UIWidget.InvisibleAlpha || !w.enabled || !UIToolbox.IsActive(w.CachedGameObject) ||
            w.GetColor().a < UIWidget.InvisibleAlpha)
            return false;
        if (!Clips)
            return true;
        Vector2 size = w.GetUnitSize();
        Vector2 o = w.GetOriginShift();
        Vector3 p = new Vector3(o.x * size.x, o.y * size.y, 0f);
        Vector3 q = p + new Vector3(size.x, -size.y, 0f);
        Transform t = w.CachedTransform;
        return RectVisible(t.TransformPoint(p), t.TransformPoint(new Vector3(p.x, q.y, 0f)), t.TransformPoint(q),
                           t.TransformPoint(new Vector3(q.x, p.y, 0f)));
    }

    // --- batches ---

    public UIBatchRenderer BatchFor(Material m, bool create)
    {
        GrowList<UIBatchRenderer> batches = GetBatches();
        for (int i = 0; i < batches.count; ++i)
            if (batches[i].GetMaterial() == m)
                return batches[i];
        if (!create)
            return null;
        UIBatchRenderer batch = NewBatch(m);
        m_Batches.Add(batch);
        return batch;
    }

    UIBatchRenderer NewBatch(Material m)
    {
        GameObject go = new GameObject(BatchNamePrefix + m.name + BatchNameSuffix);
        Object.DontDestroyOnLoad(go);
        go.hideFlags = BatchHideFlags(m_DebugMode);
        go.layer = CachedGameObject.layer;
        UIBatchRenderer batch = go.AddComponent<UIBatchRenderer>();
        batch.SetMaterial(m);
        return batch;
    }

    // --- constraining ---

    public Vector3 OffsetIntoClip(Vector2 min, Vector2 max)
    {
        Vector2 half = new Vector2(m_ClipRange.z, m_ClipRange.w) * 0.5f;
        Vector2 centre = new Vector2(m_ClipRange.x, m_ClipRange.y);
        Vector2 areaMin = centre - half;
        Vector2 areaMax = centre + half;
        if (m_ClipMode == UIBatchRenderer.ClipMode.SoftClip)
        {
            areaMin += m_ClipSoftness;
            areaMax -= m_ClipSoftness;
        }
        Vector2 offset = UILayoutMath.OffsetToFit(min, max, areaMin, areaMax);
        return new Vector3(offset.x, offset.y, 0f);
    }

    // Moves target so that the bounds lie inside the clip area; true when it
    // had to move. Immediate moves it at once (and stops a running spring);
    // otherwise a spring pulls it there.
    public bool KeepInsideClip(Transform target, ref Bounds bounds, bool immediate)
    {
        Vector3 offset = OffsetIntoClip(new Vector2(bounds.min.x, bounds.min.y), new Vector2(bounds.max.x, bounds.max.y));
        if (offset.magnitude == 0f)
            return false;
        if (immediate)
        {
            target.localPosition += offset;
            bounds.center += offset;
            SpringPosition spring = target.GetComponent<SpringPosition>();
            if (spring != null)
                spring.enabled = false;
        }
        else
        {
            // Eased: the target springs inside on real time.
            SpringPosition spring = SpringPosition.Launch(target.gameObject, target.localPosition + offset, 13f);
            spring.useRealTime = true;
            spring.inWorldSpace = false;
        }
        return true;
    }

    public bool KeepInsideClip(Transform target, bool immediate)
    {
        Bounds bounds = UILayoutMath.BoundsOfWidgetsIn(CachedTransform, target);
        return KeepInsideClip(target, ref bounds, immediate);
    }

    // --- finding the panel of a transform ---

    public static UIWidgetPanel FindOrCreate(Transform t) { return FindOrCreate(t, true); }

    public static UIWidgetPanel FindOrCreate(Transform t, bool create)
    {
        Transform root = t;
        UIWidgetPanel panel = null;
        for (Transform at = t; at != null; at = at.parent)
        {
            root = at;
            panel = at.GetComponent<UIWidgetPanel>();
            if (panel != null)
                return panel;
        }
        if (create && root != t)
        {
            panel = root.gameObject.AddComponent<UIWidgetPanel>();
            SetLayerBelow(panel.CachedTransform, panel.CachedGameObject.layer);
        }
        return panel;
    }

    public static void SetLayerBelow(Transform t, int layer)
    {
        for (int i = 0, n = t.childCount; i < n; ++i)
        {
            Transform child = t.GetChild(i);
            if (child.GetComponent<UIWidgetPanel>() != null)
                continue;
            if (child.GetComponent<UIWidget>() != null)
                child.gameObject.layer = layer;
            SetLayerBelow(child, layer);
        }
    }

    // --- the frame ---

    void RefreshMatrix()
    {
        if (m_UpdateTime != 0f && m_MatrixTime == m_UpdateTime)
            return;
        m_MatrixTime = m_UpdateTime;
        m_WorldToPanel = CachedTransform.worldToLocalMatrix;
        if (Clips)
        {
            Vector2 size = new Vector2(m_ClipRange.z, m_ClipRange.w);
            if (size.x == 0f)
                size.x = m_Camera != null ? m_Camera.pixelWidth : Screen.width;
            if (size.y == 0f)
                size.y = m_Camera != null ? m_Camera.pixelHeight : Screen.height;
            Vector2 centre = new Vector2(m_ClipRange.x, m_ClipRange.y);
            m_ClipMin = centre - size * 0.5f;
            m_ClipMax = centre + size * 0.5f;
        }
    }

    // The clip range as the batch renderers take it: centre and half sizes,
    // a zero size standing for the screen's.
    internal Vector4 BatchClipRange()
    {
        Vector4 range = Vector4.zero;
        if (Clips)
            range = new Vector4(m_ClipRange.x, m_ClipRange.y, m_ClipRange.z * 0.5f, m_ClipRange.w * 0.5f);
        if (range.z == 0f)
            range.z = Screen.width * 0.5f;
        if (range.w == 0f)
            range.w = Screen.height * 0.5f;
        int platform = Application.platform;
        if (platform == 2 || platform == 5 || platform == 7)
        {
            range.x -= 0.5f;
            range.y += 0.5f;
        }
        return range;
    }

    // Runs after every late update, so a batch's transform is written only
    // where it differs from the panel's: a write marks the batch moved,
    // and the engine then notifies the transform's listeners and works out
    // the renderer's bounds again, each frame, for a panel that stood still.
    // The panel's own values are read once for all its batches.
    void PushClipToBatches()
    {
        Vector4 range = BatchClipRange();
        bool depthPrepass = depthPass && !Clips;
        Transform own = null;
        Vector3 position = Vector3.zero, scale = Vector3.zero;
        Quaternion rotation = Quaternion.identity;
        for (int i = 0; i < m_Batches.count; ++i)
        {
            UIBatchRenderer b = m_Batches[i];
            if (b == null)
                continue;
            b.SetClipMode(m_ClipMode);
            b.SetClipRect(range);
            b.SetEdgeSoftness(m_ClipSoftness);
            b.SetDepthPrepass(depthPrepass);
            if (ReferenceEquals(own, null))
            {
                own = CachedTransform;
                position = own.position;
                rotation = own.rotation;
                scale = own.lossyScale;
            }
            Transform bt = b.CachedTransform;
            if (!SameVector(bt.position, position))
                bt.position = position;
            if (!SameRotation(bt.rotation, rotation))
                bt.rotation = rotation;
            if (!SameVector(bt.localScale, scale))
                bt.localScale = scale;
        }
    }

    // Exact equality, component by component: the engine's equality of
    // vectors and rotations allows a tiny difference, and a batch must not
    // lag its panel by one.
    static bool SameVector(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

    static bool SameRotation(Quaternion a, Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

    Camera FindCamera(int layer)
    {
        UICamera c = UICamera.CameraForLayer(layer);
        return c != null ? c.OwnCamera() : null;
    }

    public void RefreshAll()
    {
        UIWidget[] widgets = GetComponentsInChildren<UIWidget>();
        for (int i = 0; i < widgets.Length; ++i)
            widgets[i].OnFrame();
        LateRefresh();
    }

    public void LateRefresh()
    {
        m_UpdateTime = Time.realtimeSinceStartup;
        RefreshMatrix();
        int layer = CachedGameObject.layer;
        if (layer != m_Layer)
        {
            m_Layer = layer;
            m_Camera = FindCamera(layer);
            SetLayerBelow(CachedTransform, layer);
            for (int i = 0; i < m_Batches.count; ++i)
                if (m_Batches[i] != null)
                    m_Batches[i].gameObject.layer = layer;
        }
        bool forceVisible = cullAlways ? false : (!Clips || m_UpdateTime < m_CullPauseEnd);
        m_RefreshedFrame = Time.frameCount;
        m_Refresh = ++s_Refreshes;
        m_Refreshing = true;
        try
        {
            // A widget's fill may refill the font texture; the labels marked
            // changed by it (some filled already, some moved behind the loop
            // when they re-registered) are filled again in a further pass.
            for (int pass = 1;; ++pass)
            {
                m_GlyphsMoved = false;
                for (int i = 0; i < m_Widgets.count; ++i)
                {
                    UIWidget w = m_Widgets[i];
                    if (w != null && w.RebuildGeometry(this, forceVisible))
                    {
                        w.m_ChangedInRefresh = m_Refresh;
                        AddChangedMaterial(w.GetMaterial());
                    }
                }
                if (!m_GlyphsMoved || pass >= MaxGlyphRefillPasses)
                    break;
            }
            if (m_ChangedMaterials.count > 0 && onGeometryChanged != null)
                onGeometryChanged();
            if (m_ResortWidgets)
            {
                m_ResortWidgets = false;
                m_Widgets.SortBy(UIWidget.CompareDepthAscending);
            }
            if (m_ChangedMaterials.count > 0)
                RebuildRuns();
            PushClipToBatches();
            m_ChangedMaterials.Clear();
            m_RefillMaterials.Clear();
        }
        finally
        {
            m_Refreshing = false;
        }
    }

    // The font glyphs moved (the font texture was refilled) and this panel's
    // labels were marked changed. A panel whose batches were filled earlier
    // in this frame fills them again now, so the frame is not drawn with the
    // old glyph places; a panel in the middle of its refresh takes another
    // pass; any other panel fills its changed labels at its next refresh.
    public void RefillAfterGlyphsMoved()
    {
        if (m_Refreshing)
        {
            m_GlyphsMoved = true;
            return;
        }
        if (m_RefreshedFrame == Time.frameCount && enabled && CachedGameObject.activeInHierarchy)
            LateRefresh();
    }

    // One widget with geometry: its material, its z in panel space (the
    // larger, the farther from the camera) and the batch it is drawn in.
    struct DrawEntry
    {
        internal UIWidget widget;
        internal Material material;
        internal float z;
        internal int batch;
    }

    // The sort key of the entry at place k: back to front (z in steps of
    // 1/1024, the farther first), then the widget list's depth order.
    static long BackToFrontKey(float z, int k)
    {
        long step = (long)Math.Floor(-z * 1024.0 + 0.5);
        return (step << 20) + k;
    }

    // At most this many widgets in one panel take part in the plan's key.
    const int KeyPlaces = 1 << 20;

    // A batch of the plan: its material and the z range of its widgets.
    struct PlannedBatch
    {
        internal Material material;
        internal float nearest;
        internal float farthest;
    }

    // The sort depth (panel space) step between two batches, so the engine
    // keeps their order.
    public const float RunDepthStep = 0.001f;
    // Widgets whose z differ by no more than this lie at one z.
    public const float SameZ = 0.001f;

    readonly GrowList<PlannedBatch> m_Plan = new GrowList<PlannedBatch>();
    // The widgets of the last fill, batch after batch, each batch's count and
    // the batch renderer that drew them.
    GrowList<UIWidget> m_Filled = new GrowList<UIWidget>();
    GrowList<int> m_FilledCounts = new GrowList<int>();
    GrowList<UIBatchRenderer> m_FilledBatches = new GrowList<UIBatchRenderer>();
    GrowList<UIWidget> m_NextFilled = new GrowList<UIWidget>();
    GrowList<int> m_NextCounts = new GrowList<int>();
    GrowList<UIBatchRenderer> m_NextBatches = new GrowList<UIBatchRenderer>();

    // Rebuilds the batches. Between materials the farther widget is drawn
    // first (at one z their order is free); in a batch, of one material, the
    // widgets are drawn in depth order. The plan walks the widgets back to
    // front: a widget joins the last batch of its material when that batch
    // is the plan's last, or reaches the widget's z while every batch after
    // it lies at that z; else it starts a new batch. So a label between two
    // pictures of one atlas splits that atlas's batch, and the widgets of one
    // z share a batch per material. The engine draws the
    // batches by the depth of their bounds' centres, so each batch's bounds
    // are centred on the middle of its widgets' depths, or a step in front of
    // the batch before it when that lies nearer: the panel's batches draw in
    // the plan's order, and among other panels each lies where its own
    // widgets are. A batch whose widgets are the same, in the same order, and
    // none of whose widgets changed keeps its mesh, wherever its place in the
    // plan, unless its material was marked for a whole refill; the batch
    // renderers are kept by material as the plan's order changes.
    void RebuildRuns()
    {
        int batches = m_Batches.count;
        if (GetBatches().count != batches)
        {
            m_FilledCounts.Clear();
            m_FilledBatches.Clear();
        }
        m_Entries.Clear();
        for (int i = 0; i < m_Widgets.count;)
        {
            UIWidget w = m_Widgets[i];
            if (w == null)
            {
                m_Widgets.RemoveAt(i);
                continue;
            }
            // This panel is live: a reference test spares a native call.
            if (!ReferenceEquals(w.GetPanel(), this))
            {
                if (w.IsDrawable())
                {
                    m_Widgets.RemoveAt(i);
                    continue;
                }
            }
            else if (w.FillBuffer.HasGeometry() && w.IsDrawable() && m_Entries.count < KeyPlaces)
            {
                Material m = w.GetMaterial();
                if (m != null)
                {
                    DrawEntry e;
                    e.widget = w;
                    e.material = m;
                    e.z = w.LocalToPanel.m23;
                    e.batch = 0;
                    m_Entries.Add(e);
                }
            }
            ++i;
        }
        int n = m_Entries.count;
        DrawEntry[] entries = m_Entries.items;
        if (m_SortKeys.Length < n)
        {
            m_SortKeys = new long[m_Entries.items.Length];
            m_FillOrder = new int[m_Entries.items.Length];
        }
        for (int k = 0; k < n; ++k)
            m_SortKeys[k] = BackToFrontKey(entries[k].z, k);
        Array.Sort(m_SortKeys, 0, n);
        m_Plan.Clear();
        for (int s = 0; s < n; ++s)
        {
            int k = (int)(m_SortKeys[s] & (KeyPlaces - 1));
            float z = entries[k].z;
            Material material = entries[k].material;
            int join = -1;
            for (int j = m_Plan.count - 1; j >= 0; --j)
            {
                // The last batch of the widget's material takes it when it
                // is the plan's last, or reaches the widget's z (the batch
                // then keeps its z range, whatever panel lies between). A
                // live material has one script object: a reference test
                // spares the engine's equality, a native call.
                if (ReferenceEquals(m_Plan.items[j].material, material))
                {
                    if (j == m_Plan.count - 1 || m_Plan.items[j].nearest <= z + SameZ)
                        join = j;
                    break;
                }
                if (m_Plan.items[j].farthest > z + SameZ)
                    break;
            }
            if (join < 0)
            {
                PlannedBatch b;
                b.material = material;
                b.nearest = z;
                b.farthest = z;
                m_Plan.Add(b);
                join = m_Plan.count - 1;
            }
            else if (z < m_Plan.items[join].nearest)
                m_Plan.items[join].nearest = z;
            entries[k].batch = join;
        }
        // The entries by batch, in a batch in the widget list's depth order.
        int batchCount = m_Plan.count;
        if (m_BatchStarts.Length < batchCount + 1)
            m_BatchStarts = new int[Math.Max(batchCount + 1, 2 * m_BatchStarts.Length)];
        Array.Clear(m_BatchStarts, 0, batchCount + 1);
        for (int k = 0; k < n; ++k)
            ++m_BatchStarts[entries[k].batch + 1];
        for (int b = 0; b < batchCount; ++b)
            m_BatchStarts[b + 1] += m_BatchStarts[b];
        for (int k = 0; k < n; ++k)
            m_FillOrder[m_BatchStarts[entries[k].batch]++] = k;
        // Each start moved to the next batch's: shift them back.
        for (int b = batchCount; b > 0; --b)
            m_BatchStarts[b] = m_BatchStarts[b - 1];
        m_BatchStarts[0] = 0;
        m_NextFilled.Clear();
        m_NextCounts.Clear();
        m_NextBatches.Clear();
        float lastDepth = float.MaxValue;
        for (int place = 0; place < batchCount; ++place)
        {
            int start = m_BatchStarts[place], end = m_BatchStarts[place + 1];
            Material m = m_Plan.items[place].material;
            UIBatchRenderer b = RunBatch(place, m);
            // The batch's widgets of the last fill, when it drew any.
            int filledAt = 0, last = -1;
            for (int f = 0; f < m_FilledBatches.count && f < m_FilledCounts.count; ++f)
            {
                if (ReferenceEquals(m_FilledBatches.items[f], b))
                {
                    last = f;
                    break;
                }
                filledAt += m_FilledCounts.items[f];
            }
            bool same = last >= 0 && m_FilledCounts.items[last] == end - start && !m_RefillMaterials.Contains(m);
            for (int k = start; k < end; ++k)
            {
                UIWidget w = entries[m_FillOrder[k]].widget;
                if (same && (!ReferenceEquals(m_Filled.items[filledAt + k - start], w) || w.m_ChangedInRefresh == m_Refresh))
                    same = false;
                m_NextFilled.Add(w);
            }
            m_NextCounts.Add(end - start);
            m_NextBatches.Add(b);
            if (!same)
            {
                // Into the batch's own lists: one list shared by the panel's
                // batches was trimmed to each batch's count in turn and grew
                // again for the next larger one, every frame they refilled.
                GrowList<Vector3> normals = generateNormals ? b.fillNormals : null;
                GrowList<Vector4> tangents = generateNormals ? b.fillTangents : null;
                for (int k = start; k < end; ++k)
                    entries[m_FillOrder[k]].widget.AppendGeometry(b.fillVertices, b.fillUvs, b.fillColors, normals,
                                                                  tangents);
                b.SetDepthPrepass(depthPass && !Clips);
                b.SetGeometry(b.fillVertices, normals, tangents, b.fillUvs, b.fillColors);
                b.fillVertices.Clear();
                b.fillNormals.Clear();
                b.fillTangents.Clear();
                b.fillUvs.Clear();
                b.fillColors.Clear();
            }
            PlannedBatch planned = m_Plan.items[place];
            float depth = Mathf.Min((planned.nearest + planned.farthest) * 0.5f, lastDepth - RunDepthStep);
            b.SetSortDepth(depth, !same);
            lastDepth = depth;
        }
        while (m_Batches.count > m_Plan.count)
            KeepSpare(m_Batches.PopLast());
        // The lists swap: the next fill compares with this one.
        GrowList<UIWidget> filled = m_Filled;
        m_Filled = m_NextFilled;
        m_NextFilled = filled;
        GrowList<int> counts = m_FilledCounts;
        m_FilledCounts = m_NextCounts;
        m_NextCounts = counts;
        GrowList<UIBatchRenderer> drawn = m_FilledBatches;
        m_FilledBatches = m_NextBatches;
        m_NextBatches = drawn;
    }

    // The batch renderer of the run at that place in the drawing order, of
    // that material: the first one of that material at this place or after
    // it, moved to this place, else a new one inserted there. The places
    // before this one are taken; the renderers after the plan's last place
    // are destroyed once the plan is filled. So a batch that comes or goes
    // in the middle of the plan, or two batches of different materials that
    // change places, leave the other renderers and their meshes as they are
    // (where one material has several batches, those after the change
    // shift along its renderers and are filled again).
    UIBatchRenderer RunBatch(int place, Material m)
    {
        for (int i = place; i < m_Batches.count;)
        {
            UIBatchRenderer b = m_Batches[i];
            if (b == null)
            {
                m_Batches.RemoveAt(i);
                continue;
            }
            // A live material has one script object: a reference test
            // spares the engine's equality, a native call per batch.
            if (ReferenceEquals(b.GetMaterial(), m))
            {
                if (i != place)
                {
                    m_Batches.RemoveAt(i);
                    m_Batches.Insert(place, b);
                }
                return b;
            }
            ++i;
        }
        UIBatchRenderer batch = TakeSpare(m);
        if (batch == null)
            batch = NewBatch(m);
        m_Batches.Insert(place, batch);
        return batch;
    }

    // A batch renderer the plan no longer draws: kept inactive while there
    // is room for it, else destroyed.
    void KeepSpare(UIBatchRenderer extra)
    {
        if (extra == null)
            return;
        if (m_SpareBatches.count >= MaxSpareBatches)
        {
            UIToolbox.DestroyImmediateInEditor(extra.gameObject);
            return;
        }
        UIToolbox.SetSelfActive(extra.gameObject, false);
        m_SpareBatches.Add(extra);
    }

    // A kept batch renderer of that material, active again with the panel's
    // layer and hide flags, or null. It is filled again (it drew no widget
    // of the last fill) and takes its material's values again before its
    // next draw, as a new one would.
    UIBatchRenderer TakeSpare(Material m)
    {
        for (int i = m_SpareBatches.count - 1; i >= 0; --i)
        {
            UIBatchRenderer b = m_SpareBatches[i];
            if (b == null)
            {
                m_SpareBatches.RemoveAt(i);
                continue;
            }
            if (!ReferenceEquals(b.GetMaterial(), m))
                continue;
            m_SpareBatches.RemoveAt(i);
            GameObject go = b.gameObject;
            HideFlags flags = BatchHideFlags(m_DebugMode);
            if (go.hideFlags != flags)
                go.hideFlags = flags;
            int layer = CachedGameObject.layer;
            if (go.layer != layer)
                go.layer = layer;
            b.MarkForRefresh();
            UIToolbox.SetSelfActive(go, true);
            return b;
        }
        return null;
    }

    void DestroySpares()
    {
        for (int i = 0; i < m_SpareBatches.count; ++i)
            if (m_SpareBatches[i] != null)
                UIToolbox.DestroyImmediateInEditor(m_SpareBatches[i].gameObject);
        m_SpareBatches.Clear();
    }

    // --- engine messages ---

    void Awake()
    {
        m_CachedGameObject = gameObject;
        m_CachedTransform = transform;
    }

    void Start()
    {
        m_Layer = CachedGameObject.layer;
        m_Camera = FindCamera(m_Layer);
    }

    void OnEnable()
    {
        for (int i = m_Widgets.count - 1; i >= 0; --i)
            if (m_Widgets[i] == null)
                m_Widgets.RemoveAt(i);
        for (int i = 0; i < m_Widgets.count; ++i)
            MarkMaterialChanged(m_Widgets[i].GetMaterial(), true);
    }

    void OnDisable()
    {
        for (int i = 0; i < m_Batches.count; ++i)
            if (m_Batches[i] != null)
                UIToolbox.DestroyImmediateInEditor(m_Batches[i].gameObject);
        m_Batches.Clear();
        DestroySpares();
        m_Filled.Clear();
        m_FilledCounts.Clear();
        m_FilledBatches.Clear();
        m_ChangedMaterials.Clear();
        m_RefillMaterials.Clear();
    }

    void LateUpdate() { LateRefresh(); }
}
