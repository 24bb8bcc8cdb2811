using KorvaEngine;

// One widget's geometry between rebuilds: the quads its subclass fills in the
// widget's own space, and the same positions moved into the panel's space
// once per refill. The lists keep their storage, so a widget refilled with
// the same amount of geometry allocates nothing. Sealed, as its lists are:
// an asset unload's liveness walk passes a widget's buffer by.
public sealed class UIFillBuffer
{
    public GrowList<Vector3> vertices = new GrowList<Vector3>();
    public GrowList<Vector2> uvs = new GrowList<Vector2>();
    public GrowList<Color32> colors = new GrowList<Color32>();
    public GrowList<Vector3> panelVertices = new GrowList<Vector3>();
    // The widget's normal and tangent in panel space, one for all vertices.
    public Vector3 normal;
    public Vector4 tangent;

    public bool HasGeometry() { return vertices.count > 0; }

    public bool HasPanelVertices() { return panelVertices != null && panelVertices.count > 0 && panelVertices.count == vertices.count; }

    public void Clear()
    {
        vertices.Clear();
        uvs.Clear();
        colors.Clear();
        panelVertices.Clear();
    }

    public void ShiftVertices(Vector3 offset)
    {
        Vector3[] v = vertices.items;
        for (int i = 0, n = vertices.count; i < n; ++i)
            v[i] += offset;
    }

    public void ToPanelSpace(Matrix4x4 m)
    {
        panelVertices.Clear();
        if (vertices.count == 0)
            return;
        Vector3[] v = vertices.items;
        for (int i = 0, n = vertices.count; i < n; ++i)
            panelVertices.Add(m.MultiplyPoint3x4(v[i]));
        normal = Vector3.Normalize(m.MultiplyVector(new Vector3(0f, 0f, -1f)));
        Vector3 t = Vector3.Normalize(m.MultiplyVector(new Vector3(1f, 0f, 0f)));
        tangent = new Vector4(t.x, t.y, t.z, -1f);
    }

    // Appends the panel-space geometry to the panel's lists; the normal and
    // tangent lists are both given or both null.
    public void WriteTo(GrowList<Vector3> v, GrowList<Vector2> u, GrowList<Color32> c, GrowList<Vector3> n, GrowList<Vector4> t)
    {
        if (panelVertices == null || panelVertices.count == 0)
            return;
        Vector3[] pv = panelVertices.items;
        Vector2[] uv = uvs.items;
        Color32[] cv = colors.items;
        for (int i = 0, count = panelVertices.count; i < count; ++i)
        {
            v.Add(pv[i]);
            u.Add(uv[i]);
            c.Add(cv[i]);
            if (n != null)
            {
                n.Add(normal);
                t.Add(tangent);
            }
        }
    }
}
