using System;
using System.Collections.Generic;
using KorvaEngine;
using Object = KorvaEngine.Object;

// A widget that fills one quad of its colour over its whole rectangle: the
// plain solid-colour widget of the toolkit's tests.
public class UISolidQuad : UIWidget
{
    public int fills;

    public override void FillGeometry(GrowList<Vector3> vertices, GrowList<Vector2> uvs, GrowList<Color32> colors)
    {
        ++fills;
        vertices.Add(new Vector3(0f, 0f, 0f));
        vertices.Add(new Vector3(0f, -1f, 0f));
        vertices.Add(new Vector3(1f, -1f, 0f));
        vertices.Add(new Vector3(1f, 0f, 0f));
        Color32 c = m_Color;
        for (int i = 0; i < 4; ++i)
        {
            uvs.Add(new Vector2(0.5f, 0.5f));
            colors.Add(c);
        }
    }
}

// The same quad from a widget whose material is its own.
public class UIKeepingQuad : UISolidQuad
{
    public override bool KeepsMaterial() { return true; }
}

// Runs the UI toolkit core's suites in the player (widgets, panels, batch
// renderers, toolbox, debug overlay, real-time steps) and puts a clipping
// panel with two materials before a UI camera for the screenshot. The clip
// mode comes from KORVA_UI_PROBE_CLIP (0, 1 or 3).
public class UIToolkitProbe : MonoBehaviour
{
    const int ScreenLayer = 8;
    const int SuiteLayer = 9;
    const int OtherLayer = 10;

    int m_Passed;
    int m_Failed;
    int m_Errors;
    readonly List<string> m_ErrorLines = new List<string>();
    Material m_Red;
    Material m_Green;
    Texture2D m_White;
    UIWidgetPanel m_ScreenPanel;
    Camera m_PickCamera;
    Camera m_FittedCamera;
    GameObject m_PickRoot;
    UISolidQuad m_PickFirst, m_PickSecond, m_PickDeep, m_PickAway;
    int m_ClipMode;

    void Check(bool condition, string what)
    {
        if (condition)
            ++m_Passed;
        else
        {
            ++m_Failed;
            Console.WriteLine("UIToolkitProbe FAILED: " + what);
        }
    }

    void Near(float expected, float actual, string what) { Check(Mathf.Abs(expected - actual) < 1e-4f, what + ": expected " + expected + ", got " + actual); }

    void NearV(Vector3 expected, Vector3 actual, string what)
    {
        Check((expected - actual).sqrMagnitude < 1e-8f, what + ": expected " + expected + ", got " + actual);
    }

    void OnLog(string condition, string stackTrace, LogType type)
    {
        if (type == LogType.Error)
        {
            ++m_Errors;
            m_ErrorLines.Add(condition);
        }
    }

    Material NewMaterial(string shader)
    {
        Material m = new Material(Shader.Find(shader));
        m.mainTexture = m_White;
        return m;
    }

    static GameObject Root(string name, int layer)
    {
        GameObject go = new GameObject(name);
        go.layer = layer;
        return go;
    }

    static T Quad<T>(GameObject parent, Material m, Color c, Vector3 position, Vector3 scale) where T : UISolidQuad
    {
        GameObject go = new GameObject(typeof(T).Name);
        go.layer = parent.layer;
        go.transform.parent = parent.transform;
        go.transform.localPosition = position;
        go.transform.localScale = scale;
        T w = go.AddComponent<T>();
        w.SetColor(c);
        w.SetMaterial(m);
        return w;
    }

    void Start()
    {
        Console.WriteLine("UIToolkitProbe screen " + Screen.width + "x" + Screen.height);
        // The suites' layers are drawn by no camera of the level.
        Camera[] cameras = Camera.allCameras;
        for (int i = 0; i < cameras.Length; ++i)
            cameras[i].cullingMask &= ~((1 << ScreenLayer) | (1 << SuiteLayer) | (1 << OtherLayer));
        m_White = new Texture2D(1, 1, TextureFormat.RGBA32, false);
        m_White.SetPixel(0, 0, Color.white);
        m_White.Apply();
        m_Red = NewMaterial("UI/Unlit Vertex Colour");
        m_Red.name = "ProbeRed";
        m_Green = NewMaterial("UI/Unlit Vertex Colour");
        m_Green.name = "ProbeGreen";
        Check(Shader.Find("UI/Unlit Text (Soft Clip)") != null && Shader.Find(UIBatchRenderer.DepthShaderName) != null,
              "the toolkit's shaders are found by name");

        Application.RegisterLogCallback(OnLog);
        RunSuite("widget", WidgetSuite);
        RunSuite("panel", PanelSuite);
        RunSuite("batch plan", BatchPlanSuite);
        RunSuite("batch", BatchSuite);
        RunSuite("toolbox", ToolboxSuite);
        RunSuite("overlay", OverlaySuite);
        RunSuite("realtime", RealTimeSuite);
        GameObject fitted = new GameObject("FittedCamera");
        m_FittedCamera = fitted.AddComponent<Camera>();
        m_FittedCamera.orthographic = false;
        m_FittedCamera.cullingMask = 0;
        m_FittedCamera.rect = new Rect(0f, 0f, 1f, 0.5f);
        m_FittedCamera.orthographicSize = 1f;
        fitted.AddComponent<UICameraSizeFitter>();
        Application.RegisterLogCallback(null);

        string mode = Environment.GetEnvironmentVariable("KORVA_UI_PROBE_CLIP");
        m_ClipMode = string.IsNullOrEmpty(mode) ? 0 : int.Parse(mode);
        BuildScreen();
    }

    void RunSuite(string name, Action suite)
    {
        try
        {
            suite();
        }
        catch (Exception e)
        {
            ++m_Failed;
            Console.WriteLine("UIToolkitProbe FAILED: the " + name + " suite threw " + e);
        }
    }

    // --- widgets ---

    void WidgetSuite()
    {
        GameObject root = Root("WidgetRoot", SuiteLayer);
        UISolidQuad w = Quad<UISolidQuad>(root, m_Red, Color.white, new Vector3(10f, 20f, 0f), new Vector3(100f, 50f, 1f));
        UIWidgetPanel panel = w.GetPanel();
        Check(panel != null && panel.gameObject == root, "a widget attaches to a panel made on its topmost ancestor");
        Check(panel.Widgets.count == 1, "the panel holds the widget");

        panel.LateRefresh();
        Check(!w.IsDirty, "a rebuild clears the dirty flag");
        w.SetColor(new Color(1f, 1f, 1f, 1f));
        Check(!w.IsDirty, "an equal colour leaves the widget clean");
        w.SetAlpha(0.5f);
        Check(w.IsDirty, "an alpha change sets dirty");
        w.SetAlpha(1f);

        // Origin shift with zero margins and unit size.
        UIWidget.Origin[] origins = {UIWidget.Origin.TopLeft, UIWidget.Origin.Top, UIWidget.Origin.Center,
                                     UIWidget.Origin.Right, UIWidget.Origin.Bottom, UIWidget.Origin.BottomRight};
        Vector2[] shifts = {new Vector2(0f, 0f), new Vector2(-0.5f, 0f), new Vector2(-0.5f, 0.5f), new Vector2(-1f, 0.5f),
                            new Vector2(-0.5f, 1f), new Vector2(-1f, 1f)};
        GameObject loose = Root("OriginWidget", SuiteLayer);
        UISolidQuad shifted = loose.AddComponent<UISolidQuad>();
        for (int i = 0; i < origins.Length; ++i)
        {
            shifted.SetOrigin(origins[i]);
            Vector2 s = shifted.GetOriginShift();
            Check(s == shifts[i], "origin shift of " + origins[i] + ": " + s);
        }

        // From the centre to the top-left corner the transform moves onto the
        // old top-left corner, so the widget stays where it was.
        shifted.SetOrigin(UIWidget.Origin.Center);
        loose.transform.position = new Vector3(10f, 20f, 3f);
        loose.transform.localScale = new Vector3(100f, 50f, 1f);
        shifted.SetOrigin(UIWidget.Origin.TopLeft);
        NearV(new Vector3(-40f, 45f, 3f), loose.transform.position, "SetOrigin keeps the widget in place");

        // Pixel snapping, with values that reach the rounding at run time.
        float[] scalesX = {99.6f, 101f, 101f, -101f, 100f};
        float[] positionsX = {0f, 10.3f, 10.3f, 10.3f, 10.5f};
        UIWidget.Origin[] snapOrigins = {UIWidget.Origin.Center, UIWidget.Origin.Center, UIWidget.Origin.TopLeft,
                                         UIWidget.Origin.Center, UIWidget.Origin.TopLeft};
        float[] snappedX = {0f, 10.5f, 10f, 10f, 10f};
        for (int i = 0; i < scalesX.Length; ++i)
        {
            shifted.SetOrigin(snapOrigins[i]);
            loose.transform.localScale = new Vector3(scalesX[i], 50.2f, 1f);
            loose.transform.localPosition = new Vector3(positionsX[i], 7.5f, 0.5f);
            shifted.SnapToPixels();
            Vector3 p = loose.transform.localPosition;
            Near(snappedX[i], p.x, "snapped x for scale " + scalesX[i] + " and origin " + snapOrigins[i]);
            Near(8f, p.y, "y 7.5 rounds to the even 8 (even height)");
            Near(0f, p.z, "z 0.5 rounds to the even 0");
        }
        NearV(new Vector3(100f, 50f, 1f), SnapScale(shifted, new Vector3(99.6f, 50.2f, 3f)), "scale snaps to whole pixels");

        // A transparent widget empties its buffer once, then reports nothing.
        panel.LateRefresh();
        Check(w.FillBuffer.HasGeometry(), "a drawn widget has geometry");
        w.SetAlpha(0.001f);
        Check(!w.IsDrawable(), "alpha 0.001 is not drawable");
        Check(w.RebuildGeometry(panel, true), "the first rebuild after fading empties the buffer");
        Check(!w.FillBuffer.HasGeometry(), "the buffer is empty");
        Check(!w.RebuildGeometry(panel, true), "later rebuilds change nothing");
        w.SetAlpha(1f);
        panel.LateRefresh();

        // A move below the threshold in panel space does not refill.
        int fills = w.fills;
        float placedX = w.FillBuffer.panelVertices[0].x;
        w.transform.localPosition += new Vector3(0.0005f, 0f, 0f);
        Check(!w.RebuildGeometry(panel, true), "a tiny move is not refilled");
        // A real move takes the kept fill to its new place without filling
        // again; a new scale fills again.
        w.transform.localPosition += new Vector3(0.5f, 0f, 0f);
        Check(w.RebuildGeometry(panel, true) && w.fills == fills, "a real move re-places the kept fill");
        Near(placedX + 0.5005f, w.FillBuffer.panelVertices[0].x, "the re-placed fill follows both moves");
        w.transform.localScale = w.transform.localScale * 2f;
        Check(w.RebuildGeometry(panel, true) && w.fills == fills + 1, "a new scale fills again");

        // Depth: an equal value does nothing, a change on a detached widget
        // only stores it.
        UISolidQuad detached = loose.GetComponent<UISolidQuad>();
        detached.SetDepth(0);
        detached.SetDepth(5);
        Check(detached.GetDepth() == 5 && detached.GetPanel() == null, "a detached widget stores its depth");

        // Re-parenting under another panel in play mode clears even a kept
        // material.
        GameObject other = Root("OtherPanelRoot", SuiteLayer);
        other.AddComponent<UIWidgetPanel>();
        UIKeepingQuad kept = Quad<UIKeepingQuad>(root, m_Green, Color.white, Vector3.zero, Vector3.one * 10f);
        Check(kept.GetPanel() == panel, "the kept widget starts in the first panel");
        kept.transform.parent = other.transform;
        kept.RecheckPanel();
        Check(kept.GetMaterial() == null && !panel.Widgets.Contains(kept), "re-parenting clears the material and leaves the old panel");

        // Picking: a root whose layer no camera draws gives nothing; with a
        // camera, equal depths keep the children query's order.
        Check(UIWidget.WidgetsUnderPoint(root, new Vector2(Screen.width * 0.5f, Screen.height * 0.5f)).count == 0,
              "no camera draws the layer: nothing under the point");
        // Disabling drops the derived material and leaves the panel; a texture
        // set on the widget goes into its material.
        UISolidQuad toggled = Quad<UISolidQuad>(root, m_Green, Color.white, Vector3.zero, Vector3.one);
        toggled.enabled = false;
        Check(toggled.GetMaterial() == null && !panel.Widgets.Contains(toggled), "a disabled widget leaves its panel");
        toggled.enabled = true;
        Material own = NewMaterial("UI/Unlit Vertex Colour");
        toggled.SetMaterial(own);
        Check(panel.Widgets.Contains(toggled), "a material attaches it again");
        Texture2D other2 = new Texture2D(2, 2, TextureFormat.RGBA32, false);
        toggled.SetTexture(other2);
        Check(own.mainTexture == other2 && toggled.GetTexture() == other2 && panel.Widgets.Contains(toggled),
              "SetTexture writes the material's texture and re-attaches");
        UIKeepingQuad keeper = Quad<UIKeepingQuad>(root, own, Color.white, Vector3.zero, Vector3.one);
        keeper.enabled = false;
        Check(keeper.GetMaterial() == own && !panel.Widgets.Contains(keeper), "a widget keeping its material leaves the panel only");
        keeper.enabled = true;
        Check(keeper.GetMaterial() == own, "and keeps it when enabled again");

        // Picking with a camera is checked once that camera has drawn a frame
        // (PickingSuite).
        m_PickCamera = MakeUICamera("PickCamera", OtherLayer, -10);
        m_PickRoot = Root("PickRoot", OtherLayer);
        m_PickFirst = Quad<UISolidQuad>(m_PickRoot, m_Red, Color.white, Vector3.zero, new Vector3(100f, 100f, 1f));
        m_PickSecond = Quad<UISolidQuad>(m_PickRoot, m_Red, Color.white, new Vector3(10f, 0f, 0f), new Vector3(100f, 100f, 1f));
        m_PickDeep = Quad<UISolidQuad>(m_PickRoot, m_Red, Color.white, new Vector3(20f, 0f, 0f), new Vector3(100f, 100f, 1f));
        m_PickAway = Quad<UISolidQuad>(m_PickRoot, m_Red, Color.white, new Vector3(300f, 0f, 0f), new Vector3(10f, 10f, 1f));
        m_PickDeep.SetDepth(3);
        Object.Destroy(root);
        Object.Destroy(loose);
        Object.Destroy(other);
    }

    void FitterSuite()
    {
        Near(Screen.height * 0.25f, m_FittedCamera.orthographicSize, "a lower-half viewport gets half the full-screen size");
        Check(m_FittedCamera.orthographic, "the fitter makes the camera orthographic");
        Object.Destroy(m_FittedCamera.gameObject);
    }

    void PickingSuite()
    {
        GrowList<UIWidget> hits = UIWidget.WidgetsUnderPoint(m_PickRoot, new Vector2(Screen.width * 0.5f + 15f, Screen.height * 0.5f));
        Check(hits.count == 3 && hits[0] == m_PickDeep && hits[1] == m_PickFirst && hits[2] == m_PickSecond,
              "hits come deepest first, equal depths in query order (" + hits.count + ")");
        Check(!hits.Contains(m_PickAway), "a widget away from the point is not hit");
        Object.Destroy(m_PickCamera.gameObject);
        Object.Destroy(m_PickRoot);
    }

    static Vector3 SnapScale(UIWidget w, Vector3 scale)
    {
        w.transform.localScale = scale;
        w.SnapToPixels();
        return w.transform.localScale;
    }

    Camera MakeUICamera(string name, int layer, float depth)
    {
        GameObject go = new GameObject(name);
        go.transform.position = new Vector3(0f, 0f, -100f);
        Camera c = go.AddComponent<Camera>();
        c.orthographic = true;
        c.orthographicSize = Screen.height * 0.5f;
        c.nearClipPlane = 1f;
        c.farClipPlane = 1000f;
        c.cullingMask = 1 << layer;
        c.clearFlags = CameraClearFlags.SolidColor;
        c.backgroundColor = Color.black;
        c.depth = depth;
        // The toolkit finds the camera of a layer through its UI cameras.
        go.AddComponent<UICamera>();
        return c;
    }

    // --- panels ---

    const string KeptValueProperty = "_KeptValue";

    void PanelSuite()
    {
        GameObject root = Root("PanelRoot", SuiteLayer);
        UIWidgetPanel panel = root.AddComponent<UIWidgetPanel>();
        int changes = 0;
        panel.onGeometryChanged += () => ++changes;
        UISolidQuad a = Quad<UISolidQuad>(root, m_Red, Color.red, Vector3.zero, new Vector3(50f, 50f, 1f));
        UISolidQuad b = Quad<UISolidQuad>(root, m_Green, Color.green, new Vector3(100f, 0f, 0f), new Vector3(50f, 50f, 1f));
        panel.SetClipMode(UIBatchRenderer.ClipMode.HardClip);
        panel.SetClipRect(new Vector4(0f, 0f, 400f, 400f));
        panel.LateRefresh();
        panel.LateRefresh();
        Check(panel.GetBatches().count == 2, "two materials make two batch renderers (" + panel.GetBatches().count + ")");
        Check(panel.BatchFor(m_Red, false).TriangleCount() == 2 && panel.BatchFor(m_Green, false).TriangleCount() == 2,
              "each batch draws one quad");

        int before = changes;
        panel.SetClipRect(new Vector4(0f, 0f, 400f, 400f));
        panel.LateRefresh();
        Check(changes == before, "the same clip range again re-batches nothing");
        a.SetColor(new Color(1f, 0f, 0f, 0.5f));
        panel.LateRefresh();
        Check(changes == before + 1, "a colour change re-batches");

        // The last visible widget of a material gone: its batch goes too.
        // (The green batch draws once first, which takes its materials.)
        UIBatchRenderer green = panel.BatchFor(m_Green, false);
        if (green != null)
            green.OnBeforeRender();
        b.SetAlpha(0f);
        panel.LateRefresh();
        Check(panel.BatchFor(m_Green, false) == null && panel.GetBatches().count == 1,
              "a material without visible widgets loses its batch renderer");
        // Its renderer is kept; taken back by the widget shown again, it
        // draws (from its next draw on) with a clip copy of its material's
        // values of now, one set while it was kept included.
        m_Green.SetFloat(KeptValueProperty, 0.25f);
        b.SetAlpha(1f);
        panel.LateRefresh();
        UIBatchRenderer back = panel.BatchFor(m_Green, false);
        if (back != null)
            back.OnBeforeRender();
        Check(back == green && back.ClipMaterial != null && back.ClipMaterial.GetFloat(KeptValueProperty) == 0.25f,
              "a kept renderer taken back copies its material's values again");
        b.SetAlpha(0f);
        panel.LateRefresh();

        panel.SetAlpha(0.0005f);
        Check(!panel.PointVisible(Vector3.zero) && !panel.WidgetVisible(a), "alpha 0.0005 hides points and widgets");
        panel.SetAlpha(1f);
        Check(panel.PointVisible(Vector3.zero) && panel.WidgetVisible(a), "alpha 1 shows them again");

        // A clip width of 0 is the camera's pixel width. The panel takes the
        // deepest-drawn UI camera of its layer (the picking camera shares it).
        Camera c = MakeUICamera("PanelCamera", OtherLayer, -5);
        root.layer = OtherLayer;
        panel.SetClipRect(new Vector4(0f, 0f, 0f, 100f));
        panel.LateRefresh();
        float half = c.pixelWidth * 0.5f;
        Check(panel.DrawingCamera == c, "the panel takes the camera of its layer");
        Check(panel.PointVisible(new Vector3(half - 1f, 0f, 0f)) && !panel.PointVisible(new Vector3(half + 1f, 0f, 0f)),
              "a zero clip width spans the camera's pixel width");
        Check(!panel.PointVisible(new Vector3(0f, 51f, 0f)), "the clip height still applies");

        // A layer change moves widgets (not those of a nested panel) and batches.
        Check(a.gameObject.layer == OtherLayer, "the widget follows the panel's layer");
        GameObject nested = new GameObject("Nested");
        nested.layer = SuiteLayer;
        nested.transform.parent = root.transform;
        nested.AddComponent<UIWidgetPanel>();
        UISolidQuad inner = Quad<UISolidQuad>(nested, m_Red, Color.white, Vector3.zero, Vector3.one);
        root.layer = SuiteLayer + 2;
        panel.LateRefresh();
        Check(a.gameObject.layer == SuiteLayer + 2 && inner.gameObject.layer == SuiteLayer,
              "nested panels keep their widgets' layer");
        Check(panel.BatchFor(m_Red, false).gameObject.layer == SuiteLayer + 2, "batch objects take the layer");

        // Debug mode 2 shows the batch objects; alpha reaches nested panels.
        panel.SetDebugMode(UIWidgetPanel.DebugMode.ShowBatches);
        Check(panel.BatchFor(m_Red, false).gameObject.hideFlags == (HideFlags)12, "debug mode 2 gives hide flags 12");
        panel.SetDebugMode(UIWidgetPanel.DebugMode.None);
        Check(panel.BatchFor(m_Red, false).gameObject.hideFlags == (HideFlags)13, "other modes give 13");
        panel.SetAlphaInChildren(0.5f, true);
        Check(nested.GetComponent<UIWidgetPanel>().GetAlpha() == 0.5f && panel.GetAlpha() == 0.5f, "SetAlphaInChildren reaches nested panels");
        panel.SetAlpha(3f);
        Check(panel.GetAlpha() == 1f, "the alpha is clamped to 1");

        // No panel above a root: nothing is found or made.
        GameObject bare = Root("Bare", SuiteLayer);
        Check(UIWidgetPanel.FindOrCreate(bare.transform) == null && bare.GetComponent<UIWidgetPanel>() == null,
              "FindOrCreate on a root makes no panel");

        // Soft clipping keeps content off the soft edges.
        panel.SetClipMode(UIBatchRenderer.ClipMode.SoftClip);
        panel.SetClipRect(new Vector4(0f, 0f, 200f, 200f));
        Vector3 offset = panel.OffsetIntoClip(new Vector2(30f, -10f), new Vector2(90f, 10f));
        NearV(new Vector3(-30f, 0f, 0f), offset, "the soft edge narrows the clip area");
        Object.Destroy(c.gameObject);
        Object.Destroy(root);
        Object.Destroy(bare);
    }

    // A panel's batches as its plan changes: a batch none of whose widgets
    // changed keeps its mesh (a batch renderer alternates two meshes on every
    // fill), also beside a changed batch of its material, two batches
    // that change places keep their renderers, and a renderer the plan left
    // over is kept for its material's next batch.
    void BatchPlanSuite()
    {
        GameObject root = Root("PlanRoot", SuiteLayer);
        UIWidgetPanel panel = root.AddComponent<UIWidgetPanel>();
        UISolidQuad far = Quad<UISolidQuad>(root, m_Red, Color.red, new Vector3(0f, 0f, 0f), new Vector3(50f, 50f, 1f));
        UISolidQuad mid = Quad<UISolidQuad>(root, m_Green, Color.green, new Vector3(20f, 0f, -1f), new Vector3(50f, 50f, 1f));
        UISolidQuad near = Quad<UISolidQuad>(root, m_Red, Color.red, new Vector3(40f, 0f, -2f), new Vector3(50f, 50f, 1f));
        panel.LateRefresh();
        panel.LateRefresh();
        GrowList<UIBatchRenderer> batches = panel.GetBatches();
        Check(batches.count == 3 && batches[0].GetMaterial() == m_Red && batches[1].GetMaterial() == m_Green &&
                  batches[2].GetMaterial() == m_Red,
              "a green quad between two red ones makes three batches (" + batches.count + ")");
        if (batches.count != 3)
        {
            Object.Destroy(root);
            return;
        }
        UIBatchRenderer farBatch = batches[0], midBatch = batches[1], nearBatch = batches[2];
        Mesh farMesh = farBatch.CurrentMesh, nearMesh = nearBatch.CurrentMesh;

        near.SetColor(Color.yellow);
        panel.LateRefresh();
        Check(farBatch.CurrentMesh == farMesh, "the far red batch keeps its mesh when the near one changes");
        Color32 drawn = nearBatch.CurrentMesh.colors32[0], yellow = Color.yellow;
        Check(nearBatch.CurrentMesh != nearMesh && drawn.r == yellow.r && drawn.g == yellow.g && drawn.b == yellow.b,
              "the near red batch is filled again with the new colour");

        // The red quad in front: green first, then one red batch of both.
        Mesh midMesh = midBatch.CurrentMesh;
        far.transform.localPosition = new Vector3(0f, 0f, -3f);
        panel.LateRefresh();
        batches = panel.GetBatches();
        Check(batches.count == 2 && batches[0] == midBatch && batches[1].GetMaterial() == m_Red &&
                  (batches[1] == farBatch || batches[1] == nearBatch),
              "the batches that change places keep their renderers");
        Check(midBatch.CurrentMesh == midMesh, "the green batch, whose quad did not change, keeps its mesh");
        Check(batches.count == 2 && batches[1].TriangleCount() == 4, "the red batch draws both red quads");
        if (batches.count != 2)
        {
            Object.Destroy(root);
            return;
        }

        // The red renderer the plan left over is kept inactive, drawing
        // nothing; the red quad back behind the green one takes it again.
        UIBatchRenderer spare = batches[1] == farBatch ? nearBatch : farBatch;
        Check(spare != null && !spare.gameObject.activeSelf, "the red renderer left over is kept inactive");
        far.transform.localPosition = new Vector3(0f, 0f, 0f);
        panel.LateRefresh();
        batches = panel.GetBatches();
        Check(batches.count == 3 && batches[1] == midBatch &&
                  ((batches[0] == spare && batches[2] != spare) || (batches[2] == spare && batches[0] != spare)) &&
                  (batches[0] == farBatch || batches[0] == nearBatch) && (batches[2] == farBatch || batches[2] == nearBatch),
              "a red batch that comes back takes the kept renderer (" + batches.count + ")");
        Check(spare.gameObject.activeSelf && spare.gameObject.layer == SuiteLayer && spare.TriangleCount() == 2 &&
                  spare.GetComponent<MeshFilter>().sharedMesh == spare.CurrentMesh,
              "the renderer taken back is active on the panel's layer and draws its quad");
        Object.Destroy(root);
    }

    // --- batch renderers ---

    static void FillQuads(int quads, GrowList<Vector3> v, GrowList<Vector2> u, GrowList<Color32> c)
    {
        v.Clear();
        u.Clear();
        c.Clear();
        for (int i = 0; i < quads * 4; ++i)
        {
            v.Add(new Vector3(i, 0f, 0f));
            u.Add(Vector2.zero);
            c.Add(new Color32(255, 255, 255, 255));
        }
    }

    void BatchSuite()
    {
        GameObject go = Root("BatchProbe", SuiteLayer);
        UIBatchRenderer batch = go.AddComponent<UIBatchRenderer>();
        batch.SetMaterial(m_Red);
        GrowList<Vector3> v = new GrowList<Vector3>();
        GrowList<Vector2> u = new GrowList<Vector2>();
        GrowList<Color32> c = new GrowList<Color32>();
        string[] expected = {UIBatchRenderer.MeshBPrefix, UIBatchRenderer.MeshAPrefix, UIBatchRenderer.MeshBPrefix};
        for (int i = 0; i < 3; ++i)
        {
            FillQuads(2, v, u, c);
            batch.SetGeometry(v, null, null, u, c);
            Check(batch.CurrentMesh.name == expected[i] + m_Red.name, "fill " + (i + 1) + " uses " + expected[i]);
        }
        int[] indices = batch.Indices;
        Check(string.Join(",", Array.ConvertAll(indices, x => x.ToString())) == "0,1,2,2,3,0,4,5,6,6,7,4",
              "eight vertices give two quads' indices");
        Check(batch.TriangleCount() == 4, "eight vertices are four triangles");
        Check(go.GetComponent<MeshFilter>().sharedMesh == batch.CurrentMesh, "the filter draws the latest mesh");

        // A sort depth centres the bounds on it, reaching to the farther end
        // of the vertices' own z range (0 to 2 here); a kept mesh whose depth
        // keeps moving keeps bounds of that reach.
        FillQuads(1, v, u, c);
        v.Clear();
        for (int i = 0; i < 4; ++i)
            v.Add(new Vector3(i, 0f, i < 2 ? 0f : 2f));
        batch.SetGeometry(v, null, null, u, c);
        string reach = "";
        for (int i = 0; i < 5; ++i)
        {
            float z = i == 0 ? 1f : i % 2 == 1 ? -1f : 3f;
            batch.SetSortDepth(z, i == 0);
            Bounds b = go.GetComponent<MeshFilter>().sharedMesh.bounds;
            reach += " " + Mathf.Round(b.center.z * 100f) / 100f + "/" + Mathf.Round(b.size.z * 100f) / 100f;
            if (i == 0)
                Check(b.center.x == 1.5f && b.size.x == 3f && b.center.y == 0f && b.size.y == 0f,
                      "the depth after a fill keeps the fill's own x and y bounds (" + b + ")");
        }
        Check(reach == " 1/2 -1/6 3/6 -1/6 3/6", "the bounds' depth and z extent at each sort depth:" + reach);

        // Not whole quads: the drawn mesh is cleared and an error names the count.
        int errors = m_Errors;
        v.Clear();
        u.Clear();
        c.Clear();
        for (int i = 0; i < 6; ++i)
        {
            v.Add(Vector3.zero);
            u.Add(Vector2.zero);
            c.Add(new Color32(0, 0, 0, 255));
        }
        batch.SetGeometry(v, null, null, u, c);
        Check(m_Errors == errors + 1 && m_ErrorLines[m_ErrorLines.Count - 1] == UIBatchRenderer.BadGeometryError + "6",
              "six vertices are refused with their count");
        Check(go.GetComponent<MeshFilter>().sharedMesh.vertexCount == 0, "the refused geometry clears the drawn mesh");

        // The vertex limit: 64996 vertices are drawn, 65000 refused.
        FillQuads(64996 / 4, v, u, c);
        batch.SetGeometry(v, null, null, u, c);
        Check(batch.CurrentMesh.vertexCount == 64996, "64996 vertices are accepted");
        errors = m_Errors;
        FillQuads(65000 / 4, v, u, c);
        batch.SetGeometry(v, null, null, u, c);
        Check(m_Errors == errors + 1 && m_ErrorLines[m_ErrorLines.Count - 1] == UIBatchRenderer.TooManyVerticesError + "65000",
              "65000 vertices are refused with their count");
        Check(go.GetComponent<MeshFilter>().sharedMesh.vertexCount == 0, "the refused geometry clears the drawn mesh");

        // Unequal list lengths are refused as well (normals given short).
        FillQuads(1, v, u, c);
        GrowList<Vector3> n = new GrowList<Vector3>();
        GrowList<Vector4> t = new GrowList<Vector4>();
        n.Add(Vector3.back);
        t.Add(Vector4.zero);
        errors = m_Errors;
        batch.SetGeometry(v, n, t, u, c);
        Check(m_Errors == errors + 1, "normals of another length are refused");

        // A clip mode whose variant is missing falls back to no clipping.
        GameObject plainGo = Root("PlainBatch", SuiteLayer);
        UIBatchRenderer plain = plainGo.AddComponent<UIBatchRenderer>();
        Material unlit = new Material(Shader.Find("Korva/Unlit Color"));
        plain.SetMaterial(unlit);
        FillQuads(1, v, u, c);
        plain.SetGeometry(v, null, null, u, c);
        plain.SetClipMode(UIBatchRenderer.ClipMode.SoftClip);
        plain.OnBeforeRender();
        Check(plain.GetClipMode() == UIBatchRenderer.ClipMode.None && !plain.IsClipped(), "a missing clip variant turns clipping off");
        Check(plainGo.GetComponent<MeshRenderer>().sharedMaterial == unlit, "the plain material is drawn");

        // A clip variant that exists: the copy gets the clip rectangle.
        FillQuads(1, v, u, c);
        batch.SetGeometry(v, null, null, u, c);
        batch.SetClipMode(UIBatchRenderer.ClipMode.SoftClip);
        batch.SetClipRect(new Vector4(10f, 0f, 100f, 50f));
        batch.SetEdgeSoftness(new Vector2(0f, 4f));
        batch.OnBeforeRender();
        Material clip = batch.ClipMaterial;
        Check(clip != null && clip.shader.name == "UI/Unlit Vertex Colour" + UIBatchRenderer.SoftClipSuffix,
              "soft clipping draws the soft variant");
        Check(go.GetComponent<MeshRenderer>().sharedMaterial == clip, "the renderer draws the clip copy");
        Vector4 sharpness = clip.GetVector(UIBatchRenderer.SharpnessProperty);
        Check(sharpness == new Vector4(1000f, 12.5f, 0f, 0f), "sharpness (1000, 12.5): " + sharpness);
        Check(clip.mainTextureScale == new Vector2(0.01f, 0.02f) && clip.mainTextureOffset == new Vector2(-0.1f, 0f),
              "the clip rectangle reaches the clip material's offset and scale");
        // The clip values are handed over again only when they change: a
        // moved rectangle and a new edge reach the copy before the next
        // draw, and so do unchanged values once a refresh has copied the
        // material's own over them.
        batch.SetClipRect(new Vector4(0f, 10f, 50f, 100f));
        batch.OnBeforeRender();
        Check(clip.mainTextureScale == new Vector2(0.02f, 0.01f) && clip.mainTextureOffset == new Vector2(0f, -0.1f),
              "a moved clip rectangle reaches the clip material: " + clip.mainTextureScale + " " + clip.mainTextureOffset);
        batch.SetEdgeSoftness(new Vector2(5f, 0f));
        batch.OnBeforeRender();
        sharpness = clip.GetVector(UIBatchRenderer.SharpnessProperty);
        Check(sharpness == new Vector4(10f, 1000f, 0f, 0f), "a new edge reaches the clip material: " + sharpness);
        batch.SetClipMode(UIBatchRenderer.ClipMode.HardClip);
        batch.OnBeforeRender();
        Check(batch.ClipMaterial == clip && clip.mainTextureScale == new Vector2(0.02f, 0.01f) &&
                  clip.mainTextureOffset == new Vector2(0f, -0.1f) &&
                  clip.GetVector(UIBatchRenderer.SharpnessProperty) == new Vector4(10f, 1000f, 0f, 0f),
              "after a refresh the clip material holds the clip values: " + clip.mainTextureScale + " " +
                  clip.mainTextureOffset);

        // The depth pass: two materials, depth first; off again, one.
        batch.SetClipMode(UIBatchRenderer.ClipMode.None);
        batch.SetDepthPrepass(true);
        batch.OnBeforeRender();
        Material[] both = go.GetComponent<MeshRenderer>().sharedMaterials;
        Check(both.Length == 2 && both[0] == batch.DepthMaterial && both[1] == m_Red, "the depth pass is drawn first");
        Check(batch.ClipMaterial == null, "no clipping drops the clip copy");
        batch.SetDepthPrepass(false);
        batch.OnBeforeRender();
        Material[] one = go.GetComponent<MeshRenderer>().sharedMaterials;
        Check(one.Length == 1 && one[0] == m_Red && batch.DepthMaterial == null, "without the depth pass one material is drawn");
        Object.Destroy(go);
        Object.Destroy(plainGo);
    }

    // --- toolbox ---

    void ToolboxSuite()
    {
        int three = 3;
        Check(UIToolbox.RandomInclusive(three, three) == 3, "RandomInclusive(3, 3)");
        bool sawSix = false;
        for (int i = 0; i < 400 && !sawSix; ++i)
            sawSix = UIToolbox.RandomInclusive(1, 6) == 6;
        Check(sawSix, "RandomInclusive(1, 6) can return 6");

        GrowList<Color> stack = new GrowList<Color>();
        stack.Add(new Color(1f, 1f, 1f, 0.5f));
        Check(UIToolbox.ReadColorTag("[ff8000]x", 0, stack, false) == 8 && stack.count == 2, "a lower-case tag is read");
        Color pushed = stack[1];
        Check(Mathf.Abs(pushed.g - 128f / 255f) < 1e-6f && pushed.a == 0.5f, "the pushed colour takes the current alpha");
        Check(UIToolbox.ReadColorTag("[ff80g0]", 0, stack, false) == 0, "a non-digit is not a tag");
        Check(UIToolbox.ReadColorTag("[-]", 0, stack, false) == 3 && stack.count == 1, "[-] pops");
        Check(UIToolbox.ReadColorTag("[-]", 0, stack, false) == 3 && stack.count == 1, "[-] never pops the first colour");
        UIToolbox.ReadColorTag("[FF0000]", 0, stack, true);
        Check(Mathf.Abs(stack[1].r - 0.5f) < 1e-6f, "a premultiplied tag is blended from clear by the alpha");
        Check(UIToolbox.RemoveColorTags("a[FF0000][00ff00]b[-]c[zz]") == "abc[zz]", "adjacent tags are removed");
        Check(UIToolbox.HexTextOfColor(new Color(1f, 0.5f, 0f, 0.2f)) == "FF8000", "hex text of a colour");

        GameObject root = Root("ToolboxRoot", SuiteLayer);
        Check(UIToolbox.DepthAboveWidgets(root) == 0, "no widgets: depth 0");
        UISolidQuad d2 = Quad<UISolidQuad>(root, m_Red, Color.white, Vector3.zero, Vector3.one);
        UISolidQuad d7 = Quad<UISolidQuad>(root, m_Red, Color.white, Vector3.zero, Vector3.one);
        d2.SetDepth(2);
        d7.SetDepth(7);
        Check(UIToolbox.DepthAboveWidgets(root) == 8, "depths 2 and 7: 8");
        UISolidQuad made = UIToolbox.CreateWidget<UISolidQuad>(root);
        Check(made.GetDepth() == 8 && made.transform.localScale == new Vector3(100f, 100f, 1f) &&
              made.gameObject.layer == SuiteLayer && made.gameObject.name == "SolidQuad",
              "CreateWidget places a widget above the others");
        Check(UIToolbox.HierarchyPath(made.gameObject) == "\"ToolboxRoot/SolidQuad\"", "hierarchy path " + UIToolbox.HierarchyPath(made.gameObject));
        Check(UIToolbox.TopmostObject(made.gameObject) == root && UIToolbox.IsDescendant(root.transform, made.transform) &&
              !UIToolbox.IsDescendant(made.transform, root.transform), "ancestry");
        Check(UIToolbox.FindInAncestors<UIWidgetPanel>(made.gameObject) == d2.GetPanel(), "the panel is found above");

        // Snapping a widget's root leaves its children alone.
        GameObject child = new GameObject("SnapChild");
        child.transform.parent = d2.transform;
        child.transform.localPosition = new Vector3(0.3f, 0.3f, 0f);
        d2.transform.localPosition = new Vector3(1.2f, 1.2f, 0f);
        UIToolbox.SnapHierarchy(d2.transform);
        Check(child.transform.localPosition == new Vector3(0.3f, 0.3f, 0f), "the widget's children are not visited");
        GameObject group = new GameObject("SnapGroup");
        group.transform.localPosition = new Vector3(2.5f, 3.5f, 0f);
        UIToolbox.SnapHierarchy(group.transform);
        Check(group.transform.localPosition == new Vector3(2f, 4f, 0f), "halves round to even: " + group.transform.localPosition);

        // Branches: a branch switched off child by child comes back whole; one
        // with an active child keeps its inner state.
        GameObject branch = new GameObject("Branch");
        GameObject c1 = new GameObject("C1");
        GameObject c2 = new GameObject("C2");
        c1.transform.parent = branch.transform;
        c2.transform.parent = branch.transform;
        UIToolbox.SetChildrenActive(branch, false);
        UIToolbox.DisableBranch(branch.transform);
        UIToolbox.SetBranchActive(branch, true);
        Check(branch.activeSelf && c1.activeSelf && c2.activeSelf, "a branch switched off child by child comes back whole");
        c2.SetActive(false);
        UIToolbox.EnableBranch(branch.transform);
        Check(c1.activeSelf && !c2.activeSelf, "an active child keeps the branch's inner state");
        UIToolbox.SetLayerDeep(branch, OtherLayer);
        Check(c2.layer == OtherLayer, "SetLayerDeep reaches inactive descendants");
        Check(UIToolbox.ShortTypeName(typeof(UIWidgetPanel)) == "WidgetPanel" && UIToolbox.ShortTypeName(typeof(Camera)) == "Camera",
              "short type names");

        // Data files.
        string name = "uitoolkit-probe.bin";
        Check(UIToolbox.WriteDataFile(name, null) && UIToolbox.ReadDataFile(name) == null, "deleting a missing file succeeds and makes none");
        Check(UIToolbox.WriteDataFile(name, new byte[] {1, 2, 3}), "a file is written");
        byte[] back = UIToolbox.ReadDataFile(name);
        Check(back != null && back.Length == 3 && back[2] == 3, "and read back");
        UIToolbox.WriteDataFile(name, null);
        Check(UIToolbox.ReadDataFile(name) == null, "and deleted");
        UIDebugOverlay.Lines.Clear();
        Check(!UIToolbox.WriteDataFile("no-such-folder/x.bin", new byte[] {1}) && UIDebugOverlay.Lines.Count == 1,
              "a file that cannot be made reports to the overlay");

        float volume = UIToolbox.GetEffectsVolume();
        UIToolbox.SetEffectsVolume(0.25f);
        Check(UIToolbox.GetEffectsVolume() == 0.25f && PlayerPrefs.GetFloat(UIToolbox.EffectsVolumeKey, 1f) == 0.25f,
              "the effects volume is kept in the preferences");
        UIToolbox.SetEffectsVolume(volume);
        Object.Destroy(root);
        Object.Destroy(group);
        Object.Destroy(branch);
    }

    // --- debug overlay ---

    void OverlaySuite()
    {
        UIDebugOverlay.Lines.Clear();
        for (int i = 1; i <= 30; ++i)
            UIDebugOverlay.Log("line " + i);
        List<string> lines = UIDebugOverlay.Lines;
        Check(lines.Count == 21 && lines[0] == "line 10" && lines[20] == "line 30", "the overlay keeps lines 10 to 30");
        Check(Object.FindObjectsOfType<UIDebugOverlay>().Length == 1 && UIDebugOverlay.Instance != null,
              "exactly one overlay object");
    }

    // --- real-time steps ---

    void RealTimeSuite()
    {
        GameObject go = new GameObject("RealTime");
        UIRealTimeBehaviour timer = go.AddComponent<UIRealTimeBehaviour>();
        float now = 10f;
        Check(timer.AdvanceRealTimeTo(now) == 0f, "the first step is 0");
        float[] expected = {0.016f, 0.017f, 0.016f, 0.017f};
        for (int i = 0; i < expected.Length; ++i)
        {
            now += 0.0164f;
            Near(expected[i], timer.AdvanceRealTimeTo(now), "16.4 ms step " + i);
        }
        now += 5f;
        Check(timer.AdvanceRealTimeTo(now) == 1f && Mathf.Abs(timer.CarriedRealTime) < 0.001f, "a stall gives 1 s and carries nothing");

        // Steps below half a millisecond hand out nothing; 1.5 ms goes up to 2.
        UIRealTimeBehaviour fine = go.AddComponent<UIRealTimeBehaviour>();
        float t = 0f;
        fine.AdvanceRealTimeTo(t);
        float step = 0.0004f;
        t += step;
        Check(fine.AdvanceRealTimeTo(t) == 0f, "0.4 ms hands out nothing");
        UIRealTimeBehaviour half = go.AddComponent<UIRealTimeBehaviour>();
        half.AdvanceRealTimeTo(0f);
        float oneAndHalf = 0.0015f;
        Near(0.002f, half.AdvanceRealTimeTo(oneAndHalf), "1.5 ms goes up to 2 ms");
        Object.Destroy(go);
    }

    // --- the screenshot scene ---

    void BuildScreen()
    {
        Camera c = MakeUICamera("UICamera", ScreenLayer, 50);
        c.gameObject.AddComponent<UICameraSizeFitter>();
        GameObject root = Root("ClipPanel", ScreenLayer);
        m_ScreenPanel = root.AddComponent<UIWidgetPanel>();
        m_ScreenPanel.SetClipMode((UIBatchRenderer.ClipMode)m_ClipMode);
        m_ScreenPanel.SetClipRect(new Vector4(0f, 0f, 200f, 200f));
        m_ScreenPanel.SetEdgeSoftness(new Vector2(40f, 40f));
        Quad<UISolidQuad>(root, m_Red, Color.red, Vector3.zero, new Vector3(400f, 100f, 1f));
        Quad<UISolidQuad>(root, m_Green, Color.green, new Vector3(0f, -80f, 0f), new Vector3(60f, 20f, 1f));
        Console.WriteLine("UIToolkitProbe clip mode " + m_ClipMode);
        BuildOrderCells();
    }

    // One panel of overlapping quads of the two materials, a cell per order
    // (from the left, 75 apart, centred at y 200): each row of the table is
    // a quad's cell, material, z and depth; a widget is drawn over one of
    // another material when it is nearer (smaller z), over one of its own
    // material at one z when it is deeper. Two quads far behind and off the
    // screen, one of each material, stand for the hidden screens of a stack,
    // whose widgets join the same panel.
    struct OrderQuad
    {
        public int cell;
        public bool red;
        public float z;
        public int depth;
        public float size;
        public bool yellow;
    }

    static readonly OrderQuad[] s_OrderTable = {
        // 0: a label (green, nearer) over a picture (red)
        new OrderQuad { cell = 0, red = true, z = 0f, depth = 10, size = 60f },
        new OrderQuad { cell = 0, red = false, z = -4f, depth = 0, size = 40f },
        // 1: a picture (red, nearer) over a label (green) of a higher depth
        new OrderQuad { cell = 1, red = false, z = 0f, depth = 50, size = 60f },
        new OrderQuad { cell = 1, red = true, z = -4f, depth = 0, size = 40f },
        // 2: one material at one z: the deeper quad (red) over the other
        // (yellow)
        new OrderQuad { cell = 2, red = true, z = -1f, depth = 5, size = 60f },
        new OrderQuad { cell = 2, red = true, z = -1f, depth = 3, size = 40f, yellow = true },
        // 4: a green quad between two red ones of one material
        new OrderQuad { cell = 4, red = true, z = 0f, depth = 10, size = 60f },
        new OrderQuad { cell = 4, red = false, z = -1f, depth = 11, size = 40f },
        new OrderQuad { cell = 4, red = true, z = -2f, depth = 12, size = 20f },
    };

    void BuildOrderCells()
    {
        GameObject root = Root("OrderPanel", ScreenLayer);
        root.AddComponent<UIWidgetPanel>();
        foreach (OrderQuad q in s_OrderTable)
        {
            Vector3 at = new Vector3(-225f + 75f * q.cell, 200f, q.z);
            UISolidQuad w = Quad<UISolidQuad>(root, q.red ? m_Red : m_Green, q.yellow ? Color.yellow : q.red ? Color.red : Color.green, at,
                                              new Vector3(q.size, q.size, 1f));
            w.SetDepth(q.depth);
        }
        Quad<UISolidQuad>(root, m_Red, Color.red, new Vector3(3000f, 0f, 800f), new Vector3(10f, 10f, 1f));
        Quad<UISolidQuad>(root, m_Green, Color.green, new Vector3(3000f, 0f, 800f), new Vector3(10f, 10f, 1f));
    }

    void Update()
    {
        if (Time.frameCount == 3)
        {
            RunSuite("picking", PickingSuite);
            RunSuite("camera size fitter", FitterSuite);
            Console.WriteLine("UIToolkitProbe suites: " + m_Passed + " passed, " + m_Failed + " failed");
        }
        if (Time.frameCount != 4 || m_ScreenPanel == null)
            return;
        GrowList<UIBatchRenderer> batches = m_ScreenPanel.GetBatches();
        int renderers = 0;
        for (int i = 0; i < batches.count; ++i)
            if (batches[i].GetComponent<MeshRenderer>() != null && batches[i].GetComponent<MeshRenderer>().sharedMaterials.Length == 1)
                ++renderers;
        Console.WriteLine("UIToolkitProbe screen batches " + batches.count + ", single-material renderers " + renderers);
        UIBatchRenderer red = m_ScreenPanel.BatchFor(m_Red, false);
        if (red != null && red.ClipMaterial != null)
        {
            Material clip = red.ClipMaterial;
            Vector4 s = clip.GetVector(UIBatchRenderer.SharpnessProperty);
            Console.WriteLine("UIToolkitProbe clip material " + clip.shader.name + " scale " + clip.mainTextureScale.x.ToString("0.####") +
                              " offset " + clip.mainTextureOffset.x.ToString("0.####") + " sharpness " + s.x.ToString("0.###"));
        }
    }
}
