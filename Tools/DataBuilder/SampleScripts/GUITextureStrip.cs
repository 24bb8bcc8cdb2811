using KorvaEngine;

// Draws a four-texel strip (red, green, blue, yellow from left to right) in
// OnGUI under the level's GUI panel three ways: fitted into a box twice as
// wide as high (it keeps its 4:1 shape, centred with the sky above and
// below), cropped to fill a box of the same shape (the middle two texels
// fill it) and its last texel alone by texture coordinates.
public class GUITextureStrip : MonoBehaviour
{
    static readonly Rect kFitRect = new Rect(400f, 160f, 200f, 100f);
    static readonly Rect kCropRect = new Rect(400f, 280f, 100f, 50f);
    static readonly Rect kLastTexelRect = new Rect(520f, 280f, 80f, 50f);

    Texture2D m_Strip;

    void OnGUI()
    {
        if (Event.current.type != EventType.Repaint)
            return;
        if (m_Strip == null)
        {
            m_Strip = new Texture2D(4, 1);
            m_Strip.filterMode = FilterMode.Point;
            m_Strip.SetPixel(0, 0, new Color(1f, 0f, 0f, 1f));
            m_Strip.SetPixel(1, 0, new Color(0f, 1f, 0f, 1f));
            m_Strip.SetPixel(2, 0, new Color(0f, 0f, 1f, 1f));
            m_Strip.SetPixel(3, 0, new Color(1f, 1f, 0f, 1f));
            m_Strip.Apply();
        }
        GUI.DrawTexture(kFitRect, m_Strip, TextureScaleMode.Fit);
        GUI.DrawTexture(kCropRect, m_Strip, TextureScaleMode.Crop);
        GUI.DrawTextureWithTexCoords(kLastTexelRect, m_Strip, new Rect(0.75f, 0f, 0.25f, 1f));
    }
}
