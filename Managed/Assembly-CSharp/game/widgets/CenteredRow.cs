using KorvaEngine;

// Places a laid-out row so that it is centred on, or right-aligned to, the
// position it had at first use.
public class CenteredRow : MonoBehaviour
{
    public UIChildLayout layout;
    public float originX, originY, originZ;
    public bool initialised;
    public int alignment;

    public static float RowX(float originX, float cellWidth, int childCount, int alignment)
    {
        if (alignment == 0)
            return originX - cellWidth * (childCount - 1) / 2f;
        if (alignment == 1)
            return originX - cellWidth * (childCount - 1);
        return originX;
    }

    public void Recenter()
    {
        Transform t = transform;
        if (!initialised)
        {
            initialised = true;
            layout = GetComponent<UIChildLayout>();
            Vector3 p = t.localPosition;
            originX = p.x;
            originY = p.y;
            originZ = p.z;
        }
        float cell = layout != null ? layout.cellSizeX : 0f;
        t.localPosition = new Vector3(RowX(originX, cell, t.childCount, alignment), originY, originZ);
        if (layout != null)
            layout.ArrangeChildren();
    }
}
