using KorvaEngine;

// The touch-area sizes of rows and small panels: box colliders sized from
// the local scale of the background picture.
public static class TouchAreas
{
    // One collider: the picture's size, its left edge at the origin.
    internal static void FitOne(BoxCollider a, float w, float h)
    {
        Vector3 size = a.size;
        a.size = new Vector3(w, h, size.z);
        Vector3 c = a.center;
        a.center = new Vector3(w / 2f, c.y, c.z);
    }

    // A row: collider A 20 units taller than the picture, collider B the
    // picture's size.
    public static void FitRow(BoxCollider a, BoxCollider b, float w, float h)
    {
        a.size = new Vector3(w, h + 20f, a.size.z);
        a.center = new Vector3(w / 2f, 10f, a.center.z);
        b.size = new Vector3(w, h, b.size.z);
        b.center = new Vector3(b.size.x / 2f, b.center.y, b.center.z);
    }

    // Two stacked pictures: A covers both and 35 more, B both.
    public static void FitStacked(BoxCollider a, BoxCollider b, float w, float h1, float h2)
    {
        a.size = new Vector3(w, h1 + h2 + 35f, a.size.z);
        float by = b.center.y;
        a.center = new Vector3(a.size.x / 2f, by, a.center.z);
        b.size = new Vector3(w, h1 + h2, b.size.z);
        b.center = new Vector3(b.size.x / 2f, 15f, b.center.z);
    }
}
