using KorvaEngine;

// Draws the geometry of one run of a panel's widgets that share one material
// as one mesh with one renderer. It alternates between two meshes on every
// fill, builds the quad index list, swaps in a clipping variant of the
// material's shader when the panel clips, and hands the clip rectangle to
// that material just before the engine draws it.
public class UIBatchRenderer : MonoBehaviour
{
    // 1 and 2 both draw the hard-clip variant; 3 the soft-edged one.
    public enum ClipMode
    {
        None = 0,
        HardClip = 1,
        AlphaClip = 2,
        SoftClip = 3,
    }

    // Clip variants are found by name: the plain shader's name plus a suffix.
    public const string HardClipSuffix = " (Hard Clip)";
    public const string SoftClipSuffix = " (Soft Clip)";
    public const string DepthShaderName = "UI/Depth Only";
    // The clip shaders' edge sharpness (x, y) property.
    public const string SharpnessProperty = "_ClipSharpness";
    public const string MeshAPrefix = "UI batch A ";
    public const string MeshBPrefix = "UI batch B ";
    // A mesh index is 16 bits: 65000 vertices or more are refused.
    public const int VertexLimit = 65000;
    public const string BadGeometryError = "UIBatchRenderer: the geometry is inconsistent (unequal list lengths or not whole quads); vertices: ";
    public const string TooManyVerticesError = "UIBatchRenderer: too many vertices for one draw call (the limit is 64996); vertices: ";

    Transform m_CachedTransform;
    Material m_Material;
    Mesh m_MeshA;
    Mesh m_MeshB;
    MeshFilter m_Filter;
    MeshRenderer m_Renderer;
    Material m_ClipMaterial;
    Material m_DepthMaterial;
    int[] m_Indices;
    // The lists its panel fills this batch's geometry into, kept from one
    // fill to the next: SetGeometry trims them to their count, so a batch
    // filled again with as many vertices as before (a card moving, a bar
    // running) fits the storage as it is and hands its meshes the same
    // arrays, with nothing allocated or copied into a new array.
    internal readonly GrowList<Vector3> fillVertices = new GrowList<Vector3>();
    internal readonly GrowList<Vector3> fillNormals = new GrowList<Vector3>();
    internal readonly GrowList<Vector4> fillTangents = new GrowList<Vector4>();
    internal readonly GrowList<Vector2> fillUvs = new GrowList<Vector2>();
    internal readonly GrowList<Color32> fillColors = new GrowList<Color32>();
    ClipMode m_ClipMode = ClipMode.None;
    Vector4 m_ClipRect;
    Vector2 m_EdgeSoftness;
    bool m_DepthPrepass;
    bool m_NeedsRefresh = true;
    // The clip values last handed to the clip material, which holds them
    // until it is made or refreshed again: a batch hands them over only when
    // they change, not before every draw (three engine calls, each looking a
    // property up by its name).
    bool m_ClipValuesHeld;
    Vector2 m_HeldOffset;
    Vector2 m_HeldScale;
    Vector4 m_HeldSharpness;
    bool m_UseMeshA = true;
    float m_SortDepth;
    // The z range of the drawn mesh's own vertices, as its last fill left
    // its bounds: a sort depth widens the bounds from this range, never from
    // bounds an earlier depth widened already.
    float m_MeshMinZ;
    float m_MeshMaxZ;
    // The bounds a fill just gave the drawn mesh, held for the sort depth
    // that follows the fill: it widens them without asking the engine for
    // the filter's mesh and its bounds again (two engine calls a fill).
    Bounds m_FilledBounds;
    bool m_FilledBoundsHeld;

    public Transform CachedTransform
    {
        get
        {
            if (m_CachedTransform == null)
                m_CachedTransform = transform;
            return m_CachedTransform;
        }
    }

    public Material GetMaterial() { return m_Material; }

    public void SetMaterial(Material material) { m_Material = material; }

    public bool GetDepthPrepass() { return m_DepthPrepass; }

    public void SetDepthPrepass(bool on)
    {
        if (m_DepthPrepass != on)
        {
            m_DepthPrepass = on;
            m_NeedsRefresh = true;
        }
    }

    public ClipMode GetClipMode() { return m_ClipMode; }

    public void SetClipMode(ClipMode mode)
    {
        if (m_ClipMode != mode)
        {
            m_ClipMode = mode;
            m_NeedsRefresh = true;
        }
    }

    public Vector4 GetClipRect() { return m_ClipRect; }

    public void SetClipRect(Vector4 rect) { m_ClipRect = rect; }

    public Vector2 GetEdgeSoftness() { return m_EdgeSoftness; }

    public void SetEdgeSoftness(Vector2 softness) { m_EdgeSoftness = softness; }

    public bool IsClipped() { return m_ClipMaterial != null; }

    public Material ClipMaterial { get { return m_ClipMaterial; } }

    public Material DepthMaterial { get { return m_DepthMaterial; } }

    // The mesh that holds the latest geometry (null before the first fill).
    public Mesh CurrentMesh { get { return m_UseMeshA ? m_MeshA : m_MeshB; } }

    public int[] Indices { get { return m_Indices; } }

    public int TriangleCount()
    {
        Mesh mesh = CurrentMesh;
        return mesh != null ? mesh.vertexCount >> 1 : 0;
    }

    void ClearDrawnMesh()
    {
        m_FilledBoundsHeld = false;
        if (m_Filter != null && m_Filter.sharedMesh != null)
            m_Filter.sharedMesh.Clear(true);
        m_MeshMinZ = m_MeshMaxZ = 0f;
    }

    // Replaces the drawn geometry with the panel's lists; normals and tangents
    // are both given or both null.
    public void SetGeometry(GrowList<Vector3> v, GrowList<Vector3> n, GrowList<Vector4> t, GrowList<Vector2> uv,
                            GrowList<Color32> c)
    {
        m_FilledBoundsHeld = false;
        int count = v.count;
        if (count == 0 || uv.count != count || c.count != count || (count & 3) != 0 ||
            (n != null && n.count != count) || (t != null && t.count != count))
        {
            ClearDrawnMesh();
            Debug.LogError(BadGeometryError + count);
            return;
        }
        if (m_Filter == null)
        {
            m_Filter = gameObject.GetComponent<MeshFilter>();
            if (m_Filter == null)
                m_Filter = gameObject.AddComponent<MeshFilter>();
        }
        if (m_Renderer == null)
        {
            m_Renderer = gameObject.GetComponent<MeshRenderer>();
            if (m_Renderer == null)
            {
                m_Renderer = gameObject.AddComponent<MeshRenderer>();
                RefreshMaterials();
            }
            else if (m_ClipMaterial != null && m_ClipMaterial.mainTexture != m_Material.mainTexture)
                RefreshMaterials();
        }
        else if (m_ClipMaterial != null && m_ClipMaterial.mainTexture != m_Material.mainTexture)
            RefreshMaterials();
        if (count >= VertexLimit)
        {
            ClearDrawnMesh();
            Debug.LogError(TooManyVerticesError + count);
            return;
        }
        int indexCount = (count >> 1) * 3;
        bool rebuildIndices = m_Indices == null || m_Indices.Length != indexCount;
        if (rebuildIndices)
        {
            m_Indices = new int[indexCount];
            for (int i = 0, k = 0; i < count; i += 4)
            {
                m_Indices[k++] = i;
                m_Indices[k++] = i + 1;
                m_Indices[k++] = i + 2;
                m_Indices[k++] = i + 2;
                m_Indices[k++] = i + 3;
                m_Indices[k++] = i;
            }
        }
        Mesh mesh = NextMesh(ref rebuildIndices, count);
        mesh.vertices = v.ToTrimmedArray();
        if (n != null)
            mesh.normals = n.ToTrimmedArray();
        if (t != null)
            mesh.tangents = t.ToTrimmedArray();
        mesh.uv = uv.ToTrimmedArray();
        mesh.colors32 = c.ToTrimmedArray();
        if (rebuildIndices)
            mesh.triangles = m_Indices;
        mesh.RecalculateBounds();
        Bounds filled = mesh.bounds;
        m_MeshMinZ = filled.min.z;
        m_MeshMaxZ = filled.max.z;
        m_Filter.mesh = mesh;
        m_FilledBounds = filled;
        m_FilledBoundsHeld = true;
    }

    // Centres the drawn mesh's bounds on a depth (z of the panel space the
    // mesh is in), keeping them round every vertex: the engine orders the
    // batches by the depth of their bounds' centres. A mesh just filled
    // always takes it (its bounds were made again); a kept one only when the
    // depth moved. The bounds reach from the depth to the farther end of the
    // vertices' own z range, so a kept batch whose depth keeps moving keeps
    // bounds of the same reach.
    public void SetSortDepth(float z, bool refilled)
    {
        if (!refilled && z == m_SortDepth)
            return;
        m_SortDepth = z;
        // Right after a fill the drawn mesh is the one just filled, with the
        // bounds it was given.
        bool held = refilled && m_FilledBoundsHeld;
        m_FilledBoundsHeld = false;
        Mesh mesh = held ? CurrentMesh : m_Filter != null ? m_Filter.sharedMesh : null;
        if (mesh == null)
            return;
        Bounds b = held ? m_FilledBounds : mesh.bounds;
        float half = Mathf.Max(m_MeshMaxZ - z, z - m_MeshMinZ);
        mesh.bounds = new Bounds(new Vector3(b.center.x, b.center.y, z), new Vector3(b.size.x, b.size.y, 2f * half));
    }

    Mesh NextMesh(ref bool rebuildIndices, int count)
    {
        m_UseMeshA = !m_UseMeshA;
        Mesh mesh = m_UseMeshA ? m_MeshA : m_MeshB;
        if (mesh == null)
        {
            mesh = new Mesh();
            mesh.hideFlags = (HideFlags)4;
            mesh.name = (m_UseMeshA ? MeshAPrefix : MeshBPrefix) + (m_Material != null ? m_Material.name : "");
            mesh.MarkDynamic();
            if (m_UseMeshA)
                m_MeshA = mesh;
            else
                m_MeshB = mesh;
            rebuildIndices = true;
        }
        else if (rebuildIndices || mesh.vertexCount != count)
        {
            rebuildIndices = true;
            mesh.Clear(true);
        }
        return mesh;
    }

    // The materials are refreshed from the batch's material (its clip and
    // depth copies take its values again) and the clip values handed over
    // again before the next draw.
    public void MarkForRefresh()
    {
        m_NeedsRefresh = true;
        m_ClipValuesHeld = false;
    }

    public void RefreshMaterials()
    {
        m_ClipValuesHeld = false;
        if (m_ClipMode == ClipMode.None)
        {
            if (m_ClipMaterial != null)
                UIToolbox.Destroy(m_ClipMaterial);
            m_ClipMaterial = null;
        }
        else
        {
            string name = m_Material.shader.name.Replace(HardClipSuffix, "").Replace(SoftClipSuffix, "");
            Shader shader = Shader.Find(name + (m_ClipMode == ClipMode.SoftClip ? SoftClipSuffix : HardClipSuffix));
            if (shader == null)
                m_ClipMode = ClipMode.None;
            if (shader != null)
            {
                if (m_ClipMaterial == null)
                {
                    m_ClipMaterial = new Material(m_Material);
                    m_ClipMaterial.hideFlags = (HideFlags)4;
                }
                m_ClipMaterial.shader = shader;
                m_ClipMaterial.CopyPropertiesFromMaterial(m_Material);
            }
            else
            {
                if (m_ClipMaterial != null)
                    UIToolbox.Destroy(m_ClipMaterial);
                m_ClipMaterial = null;
            }
        }
        if (!m_DepthPrepass)
        {
            if (m_DepthMaterial != null)
                UIToolbox.Destroy(m_DepthMaterial);
            m_DepthMaterial = null;
        }
        else
        {
            if (m_DepthMaterial == null)
            {
                m_DepthMaterial = new Material(Shader.Find(DepthShaderName));
                m_DepthMaterial.hideFlags = (HideFlags)4;
            }
            m_DepthMaterial.mainTexture = m_Material.mainTexture;
        }
        if (m_Renderer == null)
            return;
        Material m = m_ClipMaterial != null ? m_ClipMaterial : m_Material;
        if (m_DepthMaterial == null)
        {
            if (m_Renderer.sharedMaterial != m)
                m_Renderer.sharedMaterials = new Material[] {m};
        }
        else
        {
            Material[] current = m_Renderer.sharedMaterials;
            if (current == null || current.Length != 2 || current[1] != m)
                m_Renderer.sharedMaterials = new Material[] {m_DepthMaterial, m};
        }
    }

    // The clip rectangle (centre x, y and half sizes z, w) maps to -1 ... 1
    // through the main texture's offset and scale; the sharpness property gets
    // the half sizes over the soft edge widths (1000 for a hard edge).
    public static void ClipParameters(Vector4 clip, Vector2 softness, out Vector2 offset, out Vector2 scale,
                                      out Vector4 sharpness)
    {
        offset = new Vector2(-clip.x / clip.z, -clip.y / clip.w);
        scale = new Vector2(1f / clip.z, 1f / clip.w);
        sharpness = new Vector4(1000f, 1000f, 0f, 0f);
        if (softness.x > 0f)
            sharpness.x = clip.z / softness.x;
        if (softness.y > 0f)
            sharpness.y = clip.w / softness.y;
    }

    public void OnBeforeRender()
    {
        if (m_NeedsRefresh)
        {
            m_NeedsRefresh = false;
            RefreshMaterials();
        }
        if (m_ClipMaterial != null)
        {
            Vector2 offset, scale;
            Vector4 sharpness;
            ClipParameters(m_ClipRect, m_EdgeSoftness, out offset, out scale, out sharpness);
            if (m_ClipValuesHeld && Same(offset, m_HeldOffset) && Same(scale, m_HeldScale) &&
                Same(sharpness, m_HeldSharpness))
                return;
            m_ClipMaterial.mainTextureOffset = offset;
            m_ClipMaterial.mainTextureScale = scale;
            m_ClipMaterial.SetVector(SharpnessProperty, sharpness);
            m_ClipValuesHeld = true;
            m_HeldOffset = offset;
            m_HeldScale = scale;
            m_HeldSharpness = sharpness;
        }
    }

    // Exact equality, component by component (the engine's equality of
    // vectors allows a tiny difference, which a clip must not lag by). A NaN
    // never equals itself, so such a value is handed over every time.
    static bool Same(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }

    static bool Same(Vector4 a, Vector4 b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

    public void OnDestroyed()
    {
        UIToolbox.DestroyImmediateInEditor(m_MeshA);
        UIToolbox.DestroyImmediateInEditor(m_MeshB);
        UIToolbox.DestroyImmediateInEditor(m_ClipMaterial);
        UIToolbox.DestroyImmediateInEditor(m_DepthMaterial);
        // A disabled panel keeps its lists of batches, and so this one, until
        // it is destroyed itself: the geometry storage goes now.
        fillVertices.ClearAndFree();
        fillNormals.ClearAndFree();
        fillTangents.ClearAndFree();
        fillUvs.ClearAndFree();
        fillColors.ClearAndFree();
        m_Indices = null;
    }

    void OnWillRenderObject() { OnBeforeRender(); }

    void OnDestroy() { OnDestroyed(); }
}
