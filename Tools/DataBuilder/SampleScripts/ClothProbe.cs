using KorvaEngine;

// Builds the banner's sheet (11 x 11 vertices, side 3, red, in the XZ plane
// round its object) at the start, hands it to the banner's cloth and pins
// its near edge to the post; then prints how it hangs at frames 1 and 150:
// its highest and lowest vertex and whether the pinned corner held; and,
// when the level's skinned strip carries a skinned cloth, whether that
// cloth's vertices follow the strip's bent skin.
public class ClothProbe : MonoBehaviour
{
    int m_Frames;

    void Start()
    {
        const int n = 10;
        Vector3[] points = new Vector3[(n + 1) * (n + 1)];
        Vector3[] normals = new Vector3[points.Length];
        Vector2[] uv = new Vector2[points.Length];
        Color32[] colors = new Color32[points.Length];
        for (int z = 0; z <= n; ++z)
            for (int x = 0; x <= n; ++x)
            {
                int i = z * (n + 1) + x;
                points[i] = new Vector3(3f * x / n - 1.5f, 0, 3f * z / n - 1.5f);
                normals[i] = new Vector3(0, 1, 0);
                uv[i] = new Vector2((float)x / n, (float)z / n);
                colors[i] = new Color32(255, 0, 0, 255);
            }
        int[] triangles = new int[n * n * 6];
        int t = 0;
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
            {
                int a = z * (n + 1) + x;
                triangles[t++] = a;
                triangles[t++] = a + n + 1;
                triangles[t++] = a + 1;
                triangles[t++] = a + 1;
                triangles[t++] = a + n + 1;
                triangles[t++] = a + n + 2;
            }
        Mesh mesh = new Mesh();
        mesh.vertices = points;
        mesh.normals = normals;
        mesh.uv = uv;
        mesh.colors32 = colors;
        mesh.triangles = triangles;
        InteractiveCloth cloth = GetComponent<InteractiveCloth>();
        cloth.mesh = mesh;
        cloth.AttachToCollider(GameObject.Find("Cloth Post").GetComponent<BoxCollider>());
        Debug.Log("ClothProbe built " + cloth.vertices.Length + " vertices");
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames != 1 && m_Frames != 150)
            return;
        Vector3[] v = GetComponent<InteractiveCloth>().vertices;
        float top = v[0].y, bottom = v[0].y;
        foreach (Vector3 p in v)
        {
            top = Mathf.Max(top, p.y);
            bottom = Mathf.Min(bottom, p.y);
        }
        Debug.Log("ClothProbe frame " + m_Frames + " top " + top.ToString("0.0") + " bottom " +
                  (bottom < 4.5f ? "below 4.5" : "above 4.5") + " pinned corner " +
                  (Mathf.Abs(v[0].y - 6f) < 0.001f && Mathf.Abs(v[0].z + 1.5f) < 0.001f ? "held" : "moved"));
        // A skinned cloth on the level's skinned strip, where a run gives it
        // one: whether its vertices are the bent skin's (left of the root).
        GameObject strip = GameObject.Find("Skinned Strip");
        SkinnedCloth skinned = strip != null ? strip.GetComponent<SkinnedCloth>() : null;
        if (skinned == null || m_Frames != 150)
            return;
        Vector3[] sv = skinned.vertices;
        float left = 0;
        foreach (Vector3 p in sv)
            left = Mathf.Min(left, p.x);
        Debug.Log("ClothProbe strip cloth " + sv.Length + " vertices bent left " + (left < -0.5f));
    }
}
