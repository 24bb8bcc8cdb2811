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

    [SerializeField] UIImageAtlas imageAtlas;
    [SerializeField] string imageName = "";
    [NonSerialized] UIImageAtlas.Region cachedSprite;
    [SerializeField] ImageType imageType = ImageType.Plain;
    [SerializeField] bool drawCentre = true;
    [SerializeField] FillMode fillMode = FillMode.FullSweep;
    [SerializeField] float fillRatio = 1f;
    [SerializeField] bool fillReversed;
    // The region's rectangles as the atlas stores them, and in texture
    // coordinates (origin bottom left, y upward).
    [NonSerialized] Rect centreRect;
    [NonSerialized] Rect centreTexRect;
    [NonSerialized] internal Rect fullRect;
    [NonSerialized] Rect fullTexRect;
    // The local scale seen at the last refresh (nine-slice and tiled images,
    // whose geometry depends on it).
    [NonSerialized] Vector3 lastScale = Vector3.one;
    // The cached region may be trusted; false forces a new lookup.
    [NonSerialized] bool spriteResolved;

    // --- the atlas and the image ---

    public UIImageAtlas GetAtlas() { return imageAtlas; }

    public void SetAtlas(UIImageAtlas atlas)
    {
        if (imageAtlas == atlas)
            return;
        imageAtlas = atlas;
        spriteResolved = false;
        cachedSprite = null;
        SetMaterial(atlas != null ? atlas.Material : null);
        if (string.IsNullOrEmpty(imageName) && atlas != null)
        {
            // A widget without a name shows the atlas's first image; a list
            // that starts with an empty entry gives it none.
            List<UIImageAtlas.Region> regions = atlas.Regions;
            if (regions != null && regions.Count > 0 && regions[0] != null)
                SetSprite(regions[0]);
        }
        if (!string.IsNullOrEmpty(imageName))
        {
            // The name is set again so that it counts as changed and is
            // looked up in the new atlas.
            string kept = imageName;
            imageName = "";
            SetImageName(kept);
            m_Dirty = true;
            RefreshSprite(true);
        }
    }

    public string GetImageName() { return imageName; }

    public void SetImageName(string name)
    {
        if (string.IsNullOrEmpty(name))
        {
            if (!string.IsNullOrEmpty(imageName))
            {
                imageName = "";
                cachedSprite = null;
                m_Dirty = true;
                spriteResolved = false;
            }
            return;
        }
        if (string.Equals(imageName, name))
            return;
        imageName = name;
        cachedSprite = null;
        m_Dirty = true;
        spriteResolved = false;
        if (HasSprite())
            RefreshSprite(true);
    }

    // The region the image name gives, looked up and cached; null without an
    // atlas or when the atlas does not hold the name.
    public UIImageAtlas.Region GetSprite()
    {
        if (!spriteResolved)
            cachedSprite = null;
        if (cachedSprite == null && imageAtlas != null)
        {
            if (!string.IsNullOrEmpty(imageName))
            {
                UIImageAtlas.Region found = imageAtlas.FindRegion(imageName);
                if (found == null)
                    return null;
                SetSprite(found);
            }
            else
            {
                List<UIImageAtlas.Region> regions = imageAtlas.Regions;
                if (regions != null && regions.Count > 0)
                {
                    UIImageAtlas.Region first = regions[0];
                    if (first == null)
                        return null;
                    SetSprite(first);
                }
            }
            if (cachedSprite != null)
            {
                SetMaterial(imageAtlas.Material);
                RefreshSprite(true);
            }
        }
        return cachedSprite;
    }

    // Stores a resolved region and takes its name; null goes back to the
    // previously cached region's name.
    public void SetSprite(UIImageAtlas.Region region)
    {
        m_Dirty = true;
        spriteResolved = true;
        if (region != null)
        {
            cachedSprite = region;
            imageName = region.name;
        }
        else
        {
            imageName = cachedSprite != null ? cachedSprite.name : "";
            cachedSprite = null;
        }
    }

    public bool HasSprite() { return GetSprite() != null; }

    // --- type and fill settings ---

    public virtual ImageType GetImageType() { return imageType; }

    public virtual void SetImageType(ImageType type)
    {
        if (imageType == type)
            return;
        imageType = type;
        Invalidate();
    }

    public bool GetDrawCentre() { return drawCentre; }

    public void SetDrawCentre(bool draw)
    {
        if (drawCentre == draw)
            return;
        drawCentre = draw;
        Invalidate();
    }

    public FillMode GetFillMode() { return fillMode; }

    public void SetFillMode(FillMode mode)
    {
        if (fillMode == mode)
            return;
        fillMode = mode;
        m_Dirty = true;
    }

    public float GetFillRatio() { return fillRatio; }

    public void SetFillRatio(float ratio)
    {
        float clamped = Mathf.Clamp01(ratio);
        if (fillRatio == clamped)
            return;
        fillRatio = clamped;
        m_Dirty = true;
    }

    public bool GetFillReversed() { return fillReversed; }

    public void SetFillReversed(bool reversed)
    {
        if (fillReversed == reversed)
            return;
        fillReversed = reversed;
        m_Dirty = true;
    }

    public Rect GetCentreTexRect()
    {
        RefreshSprite(false);
        return centreTexRect;
    }

    public Rect GetFullTexRect()
    {
        RefreshSprite(false);
        return fullTexRect;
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
            if (scale != lastScale)
            {
                lastScale = scale;
                m_Dirty = true;
            }
        }
        if (HasSprite() && force)
        {
            Texture texture = GetTexture();
            if (texture != null)
            {
                UIImageAtlas.Region region = cachedSprite;
                centreRect = region.innerRect;
                centreTexRect = region.innerRect;
                fullRect = region.outerRect;
                fullTexRect = region.outerRect;
                if (imageAtlas.Units == UIImageAtlas.RectUnits.InPixels)
                {
                    fullTexRect = UILayoutMath.PixelRectToUV(fullTexRect, texture.width, texture.height);
                    centreTexRect = UILayoutMath.PixelRectToUV(centreTexRect, texture.width, texture.height);
                }
            }
        }
    }

    // --- what the widget base asks ---

    public override Material GetMaterial()
    {
        if (m_Material != null)
            return m_Material;
        Material material = imageAtlas != null ? imageAtlas.Material : null;
        cachedSprite = null;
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
        if (imageAtlas.Units == UIImageAtlas.RectUnits.InTextureSpace && texture != null)
        {
            outer = UILayoutMath.UVRectToPixels(outer, texture.width, texture.height, true);
            inner = UILayoutMath.UVRectToPixels(inner, texture.width, texture.height, true);
        }
        float s = imageAtlas.PixelScale;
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
            Rect pixels = UILayoutMath.UVRectToPixels(fullTexRect, texture.width, texture.height, true);
            float ps = imageAtlas.PixelScale;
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
        if (imageAtlas != null)
            RefreshSprite(true);
    }

    public override void OnFrame()
    {
        base.OnFrame();
        if (m_Dirty || !spriteResolved)
        {
            // The name is looked up again.
            spriteResolved = true;
            cachedSprite = null;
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
        if (imageAtlas != null && imageAtlas.IsPremultiplied)
            c = UIToolbox.PremultiplyColor(c);
        return c;
    }

    float PixelScale { get { return imageAtlas != null ? imageAtlas.PixelScale : 1f; } }

    protected void FillPlain(GrowList<Vector3> vertices, GrowList<Vector2> uvs, GrowList<Color32> colors)
    {
        UIImageGeometry.FillPlain(fullTexRect, VertexColour(), vertices, uvs, colors);
    }

    protected void FillNineSlice(GrowList<Vector3> vertices, GrowList<Vector2> uvs, GrowList<Color32> colors)
    {
        Texture texture = GetTexture();
        bool hasTexture = texture != null;
        UIImageGeometry.FillNineSlice(fullTexRect, centreTexRect, hasTexture, hasTexture ? texture.width : 0,
                                      hasTexture ? texture.height : 0, PixelScale, CachedTransform.localScale,
                                      (int)m_Origin, drawCentre, VertexColour(), vertices, uvs, colors);
    }

    protected void FillTiled(GrowList<Vector3> vertices, GrowList<Vector2> uvs, GrowList<Color32> colors)
    {
        Material material = GetMaterial();
        Texture texture = material != null ? material.mainTexture : null;
        if (texture == null)
            return;
        int width = texture.width;
        int height = texture.height;
        Rect tile = centreRect;
        if (imageAtlas != null && imageAtlas.Units == UIImageAtlas.RectUnits.InTextureSpace)
            tile = UILayoutMath.UVRectToPixels(tile, width, height, true);
        if (!UIImageGeometry.FillTiled(tile, width, height, CachedTransform.localScale, PixelScale, VertexColour(),
                                       vertices, uvs, colors))
            Debug.LogWarning(SmallTilesWarningStart + UIToolbox.HierarchyPath(CachedGameObject) + SmallTilesWarningEnd,
                             this);
    }

    protected void FillPartial(GrowList<Vector3> vertices, GrowList<Vector2> uvs, GrowList<Color32> colors)
    {
        UIImageGeometry.FillPartial(fullTexRect, (int)fillMode, fillRatio, fillReversed, VertexColour(),
                                    vertices, uvs, colors);
    }

    // Cuts the quad P (positions) / Q (texture coordinates) to the part of a
    // quarter turn about corner 2 that f gives: not inverted the part grows
    // from the edge to corner 1 towards the edge to corner 3, inverted from
    // the edge to corner 3 towards corner 1. False when nothing is left.
    public static bool CutQuarter(Vector2[] p, Vector2[] q, float f, bool inv)
    {
        if (f < 0.001f)
            return false;
        if (!inv && f > 0.999f)
            return true;
        float angle = Mathf.Clamp01(f);
        if (!inv)
            angle = 1f - angle;
        angle *= 1.5707964f;
        float s = Mathf.Sin(angle);
        float c = Mathf.Cos(angle);
        if (c < s)
        {
            c *= 1f / s;
            s = 1f;
            if (!inv)
            {
                p[0].y = Mathf.Lerp(p[2].y, p[0].y, c);
                p[3].y = p[0].y;
                q[0].y = Mathf.Lerp(q[2].y, q[0].y, c);
                q[3].y = q[0].y;
            }
        }
        else if (s < c)
        {
            s *= 1f / c;
            c = 1f;
            if (inv)
            {
                p[0].x = Mathf.Lerp(p[2].x, p[0].x, s);
                p[1].x = p[0].x;
                q[0].x = Mathf.Lerp(q[2].x, q[0].x, s);
                q[1].x = q[0].x;
            }
        }
        else
        {
            s = 1f;
            c = 1f;
        }
        if (inv)
        {
            p[1].y = Mathf.Lerp(p[2].y, p[0].y, c);
            q[1].y = Mathf.Lerp(q[2].y, q[0].y, c);
        }
        else
        {
            p[3].x = Mathf.Lerp(p[2].x, p[0].x, s);
            q[3].x = Mathf.Lerp(q[2].x, q[0].x, s);
        }
        return true;
    }

    // Turns a corner list by n places, swapping each corner's x and y as it
    // moves (fraction space is mirrored on its diagonal at every step).
    public static void RotateCorners(Vector2[] v, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            Vector2 last = v[3];
            v[3] = new Vector2(v[2].y, v[2].x);
            v[2] = new Vector2(v[1].y, v[1].x);
            v[1] = new Vector2(v[0].y, v[0].x);
            v[0] = new Vector2(last.y, last.x);
        }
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
