using System;
using System.Collections.Generic;
using KorvaEngine;

// The widget that shows one image: one region of an atlas, looked up by name
// and cached until the name or the atlas change. It draws as one of four
// image types (plain, nine-slice, tiled, partially filled) in the unit
// rectangle that its transform's local scale sizes on screen; the quads come
// from UIImageGeometry.
public class UIImageWidget : UIWidget
{
    public enum ImageType
    {
        Plain = 0,
        NineSlice = 1,
        Tiled = 2,
        Partial = 3,
    }

    public enum FillMode
    {
        Horizontal = 0,
        Vertical = 1,
        QuarterSweep = 2,
        HalfSweep = 3,
        FullSweep = 4,
    }

    public const string SmallTilesWarningStart = "UIImageWidget: the tiles of ";
    public const string SmallTilesWarningEnd = " are under a hundredth of the widget; they are drawn that size";

    [SerializeField] UIImageAtlas m_Atlas;
    [SerializeField] string m_ImageName = "";
    [NonSerialized] UIImageAtlas.Region m_CachedSprite;
    [SerializeField] ImageType m_ImageType = ImageType.Plain;
    [SerializeField] bool m_DrawCentre = true;
    [SerializeField] FillMode m_FillMode = FillMode.FullSweep;
    [SerializeField] float m_FillRatio = 1f;
    [SerializeField] bool m_FillReversed;
    // The region's rectangles as the atlas stores them, and in texture
    // coordinates (origin bottom left, y upward).
    [NonSerialized] Rect m_CentreRect;
    [NonSerialized] Rect m_CentreTexRect;
    [NonSerialized] Rect m_FullTexRect;
    // The local scale seen at the last refresh (nine-slice and tiled images,
    // whose geometry depends on it).
    [NonSerialized] Vector3 m_LastScale = Vector3.one;
    // The cached region may be trusted; false forces a new lookup.
    [NonSerialized] bool m_SpriteResolved;

    // --- the atlas and the image ---

    public UIImageAtlas GetAtlas() { return m_Atlas; }

    public void SetAtlas(UIImageAtlas atlas)
    {
        if (m_Atlas == atlas)
            return;
        m_Atlas = atlas;
        m_SpriteResolved = false;
        m_CachedSprite = null;
        SetMaterial(atlas != null ? atlas.Material : null);
        if (string.IsNullOrEmpty(m_ImageName) && atlas != null)
        {
            // A widget without a name shows the atlas's first image; a list
            // that starts with an empty entry gives it none.
            List<UIImageAtlas.Region> regions = atlas.Regions;
            if (regions != null && regions.Count > 0 && regions[0] != null)
                SetSprite(regions[0]);
        }
        if (!string.IsNullOrEmpty(m_ImageName))
        {
            // The name is set again so that it counts as changed and is
            // looked up in the new atlas.
            string kept = m_ImageName;
            m_ImageName = "";
            SetImageName(kept);
            m_Dirty = true;
            RefreshSprite(true);
        }
    }

    public string GetImageName() { return m_ImageName; }

    public void SetImageName(string name)
    {
        if (string.IsNullOrEmpty(name))
        {
            if (!string.IsNullOrEmpty(m_ImageName))
            {
                m_ImageName = "";
                m_CachedSprite = null;
                m_Dirty = true;
                m_SpriteResolved = false;
            }
            return;
        }
        if (string.Equals(m_ImageName, name))
            return;
        m_ImageName = name;
        m_CachedSprite = null;
        m_Dirty = true;
        m_SpriteResolved = false;
        if (HasSprite())
            RefreshSprite(true);
    }

    // The region the image name gives, looked up and cached; null without an
    // atlas or when the atlas does not hold the name.
    public UIImageAtlas.Region GetSprite()
    {
        if (!m_SpriteResolved)
            m_CachedSprite = null;
        if (m_CachedSprite == null && m_Atlas != null)
        {
            if (!string.IsNullOrEmpty(m_ImageName))
            {
                UIImageAtlas.Region found = m_Atlas.FindRegion(m_ImageName);
                if (found == null)
                    return null;
                SetSprite(found);
            }
            else
            {
                List<UIImageAtlas.Region> regions = m_Atlas.Regions;
                if (regions != null && regions.Count > 0)
                {
                    UIImageAtlas.Region first = regions[0];
                    if (first == null)
                        return null;
                    SetSprite(first);
                }
            }
            if (m_CachedSprite != null)
            {
                SetMaterial(m_Atlas.Material);
                RefreshSprite(true);
            }
        }
        return m_CachedSprite;
    }

    // Stores a resolved region and takes its name; null goes back to the
    // previously cached region's name.
    public void SetSprite(UIImageAtlas.Region region)
    {
        m_Dirty = true;
        m_SpriteResolved = true;
        if (region != null)
        {
            m_CachedSprite = region;
            m_ImageName = region.name;
        }
        else
        {
            m_ImageName = m_CachedSprite != null ? m_CachedSprite.name : "";
            m_CachedSprite = null;
        }
    }

    public bool HasSprite() { return GetSprite() != null; }

    // --- type and fill settings ---

    public virtual ImageType GetImageType() { return m_ImageType; }

    public virtual void SetImageType(ImageType type)
    {
        if (m_ImageType == type)
            return;
        m_ImageType = type;
        Invalidate();
    }

    public bool GetDrawCentre() { return m_DrawCentre; }

    public void SetDrawCentre(bool draw)
    {
        if (m_DrawCentre == draw)
            return;
        m_DrawCentre = draw;
        Invalidate();
    }

    public FillMode GetFillMode() { return m_FillMode; }

    public void SetFillMode(FillMode mode)
    {
        if (m_FillMode == mode)
            return;
        m_FillMode = mode;
        m_Dirty = true;
    }

    public float GetFillRatio() { return m_FillRatio; }

    public void SetFillRatio(float ratio)
    {
        float clamped = Mathf.Clamp01(ratio);
        if (m_FillRatio == clamped)
            return;
        m_FillRatio = clamped;
        m_Dirty = true;
    }

    public bool GetFillReversed() { return m_FillReversed; }

    public void SetFillReversed(bool reversed)
    {
        if (m_FillReversed == reversed)
            return;
        m_FillReversed = reversed;
        m_Dirty = true;
    }

    public Rect GetCentreTexRect()
    {
        RefreshSprite(false);
        return m_CentreTexRect;
    }

    public Rect GetFullTexRect()
    {
        RefreshSprite(false);
        return m_FullTexRect;
    }

    // --- refreshing from the region ---

    // Notes a scale change of the scale-dependent types and, when forced,
    // takes the region's rectangles again. Without a texture the rectangles
    // keep their last values.
    public virtual void RefreshSprite(bool force)
    {
        ImageType type = GetImageType();
        if (type == ImageType.NineSlice || type == ImageType.Tiled)
        {
            Vector3 scale = CachedTransform.localScale;
            if (scale != m_LastScale)
            {
                m_LastScale = scale;
                m_Dirty = true;
            }
        }
        if (HasSprite() && force)
        {
            Texture texture = GetTexture();
            if (texture != null)
            {
                UIImageAtlas.Region region = m_CachedSprite;
                m_CentreRect = region.innerRect;
                m_CentreTexRect = region.innerRect;
                m_FullTexRect = region.outerRect;
                if (m_Atlas.Units == UIImageAtlas.RectUnits.InPixels)
                {
                    m_FullTexRect = UILayoutMath.PixelRectToUV(m_FullTexRect, texture.width, texture.height);
                    m_CentreTexRect = UILayoutMath.PixelRectToUV(m_CentreTexRect, texture.width, texture.height);
                }
            }
        }
    }

    // --- what the widget base asks ---

    public override Material GetMaterial()
    {
        if (m_Material != null)
            return m_Material;
        Material material = m_Atlas != null ? m_Atlas.Material : null;
        m_CachedSprite = null;
        SetMaterial(material);
        if (material != null)
            RefreshSprite(true);
        return m_Material;
    }

    public override bool HasBorder() { return GetImageType() == ImageType.NineSlice; }

    // The nine-slice region's borders in pixels times the pixel scale: left,
    // top, right, bottom (pixel rectangles run y downward).
    public override Vector4 GetBorder()
    {
        if (GetImageType() != ImageType.NineSlice)
            return base.GetBorder();
        UIImageAtlas.Region region = GetSprite();
        if (region == null)
            return Vector4.zero;
        Rect outer = region.outerRect;
        Rect inner = region.innerRect;
        Texture texture = GetTexture();
        if (m_Atlas.Units == UIImageAtlas.RectUnits.InTextureSpace && texture != null)
        {
            outer = UILayoutMath.UVRectToPixels(outer, texture.width, texture.height, true);
            inner = UILayoutMath.UVRectToPixels(inner, texture.width, texture.height, true);
        }
        float s = m_Atlas.PixelScale;
        return new Vector4((inner.x - outer.x) * s, (inner.y - outer.y) * s,
                           ((outer.x + outer.width) - (inner.x + inner.width)) * s,
                           ((outer.y + outer.height) - (inner.y + inner.height)) * s);
    }

    // A plain image's region margins: left, top, right, bottom.
    public override Vector4 GetMargins()
    {
        if (GetImageType() == ImageType.Plain)
        {
            UIImageAtlas.Region region = GetSprite();
            if (region != null)
                return new Vector4(region.marginLeft, region.marginTop, region.marginRight, region.marginBottom);
        }
        return base.GetMargins();
    }

    // Sizes and places the widget on whole pixels: nine-slice images on even
    // sizes, tiled ones on whole sizes, plain and partial ones at the
    // region's size in pixels times the pixel scale, with half a pixel added
    // on a centred axis of odd size.
    public override void SnapToPixels()
    {
        UIImageAtlas.Region region = GetSprite();
        if (region == null)
            return;
        RefreshSprite(false);
        Transform t = CachedTransform;
        ImageType type = GetImageType();
        if (type == ImageType.NineSlice || type == ImageType.Tiled)
        {
            t.localPosition = UIImageGeometry.Nearest(t.localPosition);
            t.localScale = type == ImageType.NineSlice ? UIImageGeometry.EvenScale(t.localScale)
                                                       : UIImageGeometry.WholeScale(t.localScale);
            return;
        }
        if (type != ImageType.Plain && type != ImageType.Partial)
            return;
        Vector3 scale = t.localScale;
        Texture texture = GetTexture();
        if (texture != null)
        {
            Rect pixels = UILayoutMath.UVRectToPixels(m_FullTexRect, texture.width, texture.height, true);
            float ps = m_Atlas.PixelScale;
            scale = new Vector3(Mathf.RoundToInt(pixels.width * ps) * Mathf.Sign(scale.x),
                                Mathf.RoundToInt(pixels.height * ps) * Mathf.Sign(scale.y), 1f);
            t.localScale = scale;
        }
        int w = Mathf.RoundToInt(Mathf.Abs(scale.x) * (1f + region.marginLeft + region.marginRight));
        int h = Mathf.RoundToInt(Mathf.Abs(scale.y) * (1f + region.marginTop + region.marginBottom));
        t.localPosition = UIImageGeometry.SnapPosition(t.localPosition, w, h, (int)m_Origin);
    }

    protected override void OnStartHook()
    {
        if (m_Atlas != null)
            RefreshSprite(true);
    }

    public override void OnFrame()
    {
        base.OnFrame();
        if (m_Dirty || !m_SpriteResolved)
        {
            // The name is looked up again.
            m_SpriteResolved = true;
            m_CachedSprite = null;
            m_Dirty = true;
            RefreshSprite(true);
        }
        else
            RefreshSprite(false);
    }

    // --- geometry ---

    public override void FillGeometry(GrowList<Vector3> vertices, GrowList<Vector2> uvs, GrowList<Color32> colors)
    {
        switch (GetImageType())
        {
        case ImageType.Plain:
            FillPlain(vertices, uvs, colors);
            break;
        case ImageType.NineSlice:
            FillNineSlice(vertices, uvs, colors);
            break;
        case ImageType.Tiled:
            FillTiled(vertices, uvs, colors);
            break;
        case ImageType.Partial:
            FillPartial(vertices, uvs, colors);
            break;
        }
    }

    // The widget's colour with the panel's alpha, premultiplied for an atlas
    // whose shader blends premultiplied colours.
    Color32 VertexColour()
    {
        Color c = m_Color;
        c.a = GetEffectiveAlpha();
        if (m_Atlas != null && m_Atlas.IsPremultiplied)
            c = UIToolbox.PremultiplyColor(c);
        return c;
    }

    float PixelScale { get { return m_Atlas != null ? m_Atlas.PixelScale : 1f; } }

    protected void FillPlain(GrowList<Vector3> vertices, GrowList<Vector2> uvs, GrowList<Color32> colors)
    {
        UIImageGeometry.FillPlain(m_FullTexRect, VertexColour(), vertices, uvs, colors);
    }

    protected void FillNineSlice(GrowList<Vector3> vertices, GrowList<Vector2> uvs, GrowList<Color32> colors)
    {
        Texture texture = GetTexture();
        bool hasTexture = texture != null;
        UIImageGeometry.FillNineSlice(m_FullTexRect, m_CentreTexRect, hasTexture, hasTexture ? texture.width : 0,
                                      hasTexture ? texture.height : 0, PixelScale, CachedTransform.localScale,
                                      (int)m_Origin, m_DrawCentre, VertexColour(), vertices, uvs, colors);
    }

    protected void FillTiled(GrowList<Vector3> vertices, GrowList<Vector2> uvs, GrowList<Color32> colors)
    {
        Material material = GetMaterial();
        Texture texture = material != null ? material.mainTexture : null;
        if (texture == null)
            return;
        int width = texture.width;
        int height = texture.height;
        Rect tile = m_CentreRect;
        if (m_Atlas != null && m_Atlas.Units == UIImageAtlas.RectUnits.InTextureSpace)
            tile = UILayoutMath.UVRectToPixels(tile, width, height, true);
        if (!UIImageGeometry.FillTiled(tile, width, height, CachedTransform.localScale, PixelScale, VertexColour(),
                                       vertices, uvs, colors))
            Debug.LogWarning(SmallTilesWarningStart + UIToolbox.HierarchyPath(CachedGameObject) + SmallTilesWarningEnd,
                             this);
    }

    protected void FillPartial(GrowList<Vector3> vertices, GrowList<Vector2> uvs, GrowList<Color32> colors)
    {
        UIImageGeometry.FillPartial(m_FullTexRect, (int)m_FillMode, m_FillRatio, m_FillReversed, VertexColour(),
                                    vertices, uvs, colors);
    }
}

// An image widget that always draws nine-sliced.
public class UINineSliceImage : UIImageWidget
{
    public override ImageType GetImageType() { return ImageType.NineSlice; }
}

// An image widget that always repeats its region's inner rectangle.
public class UITiledImage : UINineSliceImage
{
    public override ImageType GetImageType() { return ImageType.Tiled; }
}

// An image widget that always draws a part of its region, cut or swept by its
// fill ratio.
public class UIPartialImage : UIImageWidget
{
    public override ImageType GetImageType() { return ImageType.Partial; }
}
