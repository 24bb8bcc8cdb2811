using System;
using System.Collections.Generic;
using KorvaEngine;

// One texture atlas: the material whose main texture holds the images, and
// the named regions (the images) inside that texture. An atlas may forward
// everything to a replacement atlas; every query and setter then acts on the
// end of the forwarding chain, so whatever uses the atlas can be switched to
// another one by changing one reference. When an atlas changes, the image
// widgets, fonts and labels that draw from it are told to rebuild.
public class UIImageAtlas : MonoBehaviour
{
    // The unit of the regions' rectangles.
    public enum RectUnits
    {
        InPixels = 0,
        InTextureSpace = 1,
    }

    // One image of the atlas: its whole rectangle, the inner rectangle that
    // stretches when it is drawn nine-sliced, and four margins (fractions of
    // the region's size) that image widgets and fonts add around it.
    [Serializable]
    public class Region
    {
        public const string DefaultName = "Unnamed";

        public string name = DefaultName;
        public Rect outerRect = new Rect(0f, 0f, 1f, 1f);
        public Rect innerRect = new Rect(0f, 0f, 1f, 1f);
        public float marginLeft;
        public float marginRight;
        public float marginTop;
        public float marginBottom;

        public bool HasPadding
        {
            get { return marginLeft != 0f || marginRight != 0f || marginTop != 0f || marginBottom != 0f; }
        }
    }

    // Shaders whose name contains this text blend premultiplied colours; the
    // image widgets, fonts, labels and texture widgets then premultiply their
    // vertex colours.
    public const string PremultipliedShaderMarker = "Premultiplied";
    public const string UnitsNeedTextureError =
        "UIImageAtlas: the rectangle units can only be switched while the atlas's material has a texture";
    public const string ForwardingLoopError =
        "UIImageAtlas: the forwarding chain loops back on itself; it is followed up to the loop only";
    public const float MinPixelScale = 0.25f;
    public const float MaxPixelScale = 4f;
    // Chains longer than this are checked for a loop before they are walked
    // further.
    const int ShortChain = 16;

    [SerializeField] Material m_Material;
    [SerializeField] List<Region> m_Regions = new List<Region>();
    [SerializeField] UIImageAtlas m_ForwardTo;
    [SerializeField] RectUnits m_RectUnits = RectUnits.InPixels;
    [SerializeField] float m_PixelScale = 1f;
    // Cached premultiplied-shader test: -1 not yet tested, 0 no, 1 yes.
    [NonSerialized] int m_PremultipliedState = -1;

    // --- the forwarding chain ---

    // The atlas at the end of the forwarding chain (this one when it forwards
    // nowhere). A chain that loops (which only stored data can make: the
    // setter never closes a loop) ends at the last atlas before the loop
    // repeats, and the loop is reported.
    public UIImageAtlas Target
    {
        get
        {
            UIImageAtlas atlas = this;
            for (int i = 0; i < ShortChain; ++i)
            {
                UIImageAtlas next = atlas.m_ForwardTo;
                if (next == null)
                    return atlas;
                atlas = next;
            }
            List<UIImageAtlas> chain = Chain();
            return chain[chain.Count - 1];
        }
    }

    // This atlas and every atlas it forwards to, in chain order, each once.
    List<UIImageAtlas> Chain()
    {
        List<UIImageAtlas> chain = new List<UIImageAtlas>();
        UIImageAtlas atlas = this;
        while (atlas != null)
        {
            for (int i = 0; i < chain.Count; ++i)
            {
                if (object.ReferenceEquals(chain[i], atlas))
                {
                    Debug.LogError(ForwardingLoopError, this);
                    return chain;
                }
            }
            chain.Add(atlas);
            atlas = atlas.m_ForwardTo;
        }
        return chain;
    }

    public UIImageAtlas ForwardTo { get { return m_ForwardTo; } }

    // Forwards to another atlas (null, or this atlas itself, ends the
    // forwarding). A link that would close a loop is refused by clearing the
    // forwarding of the atlas in the new target's chain that points back at
    // this one, so two atlases never forward to each other and no longer
    // chain loops either.
    public void SetForwardTo(UIImageAtlas atlas)
    {
        UIImageAtlas r = object.ReferenceEquals(atlas, this) || atlas == null ? null : atlas;
        if (r == m_ForwardTo)
            return;
        if (r != null)
        {
            List<UIImageAtlas> chain = r.Chain();
            for (int i = 0; i < chain.Count; ++i)
            {
                if (object.ReferenceEquals(chain[i].m_ForwardTo, this))
                {
                    chain[i].SetForwardTo(null);
                    break;
                }
            }
        }
        if (m_ForwardTo != null)
            MarkDependantsChanged();
        m_ForwardTo = r;
        MarkDependantsChanged();
    }

    // Whether this atlas is the given one or forwards to it, directly or
    // through others.
    public bool LeadsTo(UIImageAtlas atlas)
    {
        if (atlas == null)
            return false;
        UIImageAtlas a = this;
        for (int i = 0; i < ShortChain; ++i)
        {
            if (a == atlas)
                return true;
            a = a.m_ForwardTo;
            if (a == null)
                return false;
        }
        List<UIImageAtlas> chain = Chain();
        for (int i = 0; i < chain.Count; ++i)
            if (chain[i] == atlas)
                return true;
        return false;
    }

    public static bool Related(UIImageAtlas a, UIImageAtlas b)
    {
        if (a == null || b == null)
            return false;
        return a == b || a.LeadsTo(b) || b.LeadsTo(a);
    }

    // --- queries and setters, all on the chain's end ---

    public Material Material { get { return Target.m_Material; } }

    // The setters act on the chain's end itself: in a looped chain every
    // atlas stops the walk at a different one, so asking the end to forward
    // again would go round the loop for ever.
    public void SetMaterial(Material material) { Target.SetOwnMaterial(material); }

    void SetOwnMaterial(Material material)
    {
        if (m_Material == null)
        {
            // The first material is tested when first asked about, like
            // every later one.
            m_PremultipliedState = -1;
            m_Material = material;
            return;
        }
        MarkDependantsChanged();
        m_PremultipliedState = -1;
        m_Material = material;
        MarkDependantsChanged();
    }

    public bool IsPremultiplied
    {
        get
        {
            UIImageAtlas target = Target;
            if (target.m_PremultipliedState == -1)
                target.m_PremultipliedState = IsPremultipliedMaterial(target.m_Material) ? 1 : 0;
            return target.m_PremultipliedState == 1;
        }
    }

    // Whether the material's shader blends premultiplied colours (the marker
    // in its name); false without a material or shader.
    public static bool IsPremultipliedMaterial(Material material)
    {
        if (material == null)
            return false;
        Shader shader = material.shader;
        return shader != null && shader.name.IndexOf(PremultipliedShaderMarker, StringComparison.Ordinal) >= 0;
    }

    // The region list itself (shared, not copied).
    public List<Region> Regions { get { return Target.m_Regions; } }

    public void SetRegions(List<Region> regions) { Target.m_Regions = regions; }

    public Texture Texture
    {
        get
        {
            Material material = Target.m_Material;
            return material != null ? material.mainTexture : null;
        }
    }

    public RectUnits Units { get { return Target.m_RectUnits; } }

    // Switches the unit of every region's rectangles, converting them with
    // the texture's size; without a texture the rectangles cannot be
    // converted and nothing changes.
    public void SetUnits(RectUnits units) { Target.SetOwnUnits(units); }

    void SetOwnUnits(RectUnits units)
    {
        if (units == m_RectUnits)
            return;
        Texture texture = m_Material != null ? m_Material.mainTexture : null;
        if (texture == null)
        {
            Debug.LogError(UnitsNeedTextureError, this);
            return;
        }
        m_RectUnits = units;
        int width = texture.width;
        int height = texture.height;
        if (m_Regions == null)
            return;
        for (int i = 0; i < m_Regions.Count; ++i)
        {
            Region region = m_Regions[i];
            if (region == null)
                continue;
            if (units == RectUnits.InTextureSpace)
            {
                region.outerRect = UILayoutMath.PixelRectToUV(region.outerRect, width, height);
                region.innerRect = UILayoutMath.PixelRectToUV(region.innerRect, width, height);
            }
            else
            {
                region.outerRect = UILayoutMath.UVRectToPixels(region.outerRect, width, height, true);
                region.innerRect = UILayoutMath.UVRectToPixels(region.innerRect, width, height, true);
            }
        }
    }

    public float PixelScale { get { return Target.m_PixelScale; } }

    public void SetPixelScale(float scale) { Target.SetOwnPixelScale(scale); }

    void SetOwnPixelScale(float scale)
    {
        float clamped = Mathf.Clamp(scale, MinPixelScale, MaxPixelScale);
        if (clamped == m_PixelScale)
            return;
        m_PixelScale = clamped;
        MarkDependantsChanged();
    }

    // The first region whose (non-empty) name is exactly the given one.
    public Region FindRegion(string name)
    {
        if (string.IsNullOrEmpty(name))
            return null;
        List<Region> regions = Regions;
        if (regions == null)
            return null;
        for (int i = 0; i < regions.Count; ++i)
        {
            Region region = regions[i];
            if (region != null && !string.IsNullOrEmpty(region.name) && string.Equals(region.name, name))
                return region;
        }
        return null;
    }

    // A new list of the non-empty region names, in stored order.
    public List<string> RegionNames()
    {
        List<string> names = new List<string>();
        List<Region> regions = Regions;
        if (regions == null)
            return names;
        for (int i = 0; i < regions.Count; ++i)
        {
            Region region = regions[i];
            if (region != null && !string.IsNullOrEmpty(region.name))
                names.Add(region.name);
        }
        return names;
    }

    // The names that match a search text: the one name equal to it ignoring
    // case when there is one, else every name that contains each of its
    // space-separated words, ignoring case, in stored order.
    public List<string> RegionNames(string match)
    {
        if (string.IsNullOrEmpty(match))
            return RegionNames();
        List<string> names = new List<string>();
        List<Region> regions = Regions;
        if (regions == null)
            return names;
        for (int i = 0; i < regions.Count; ++i)
        {
            Region region = regions[i];
            if (region != null && !string.IsNullOrEmpty(region.name) &&
                string.Equals(region.name, match, StringComparison.OrdinalIgnoreCase))
            {
                names.Add(region.name);
                return names;
            }
        }
        string[] parts = match.Split(new char[] { ' ' }, StringSplitOptions.RemoveEmptyEntries);
        for (int k = 0; k < parts.Length; ++k)
            parts[k] = parts[k].ToLowerInvariant();
        for (int i = 0; i < regions.Count; ++i)
        {
            Region region = regions[i];
            if (region == null || string.IsNullOrEmpty(region.name))
                continue;
            string lower = region.name.ToLowerInvariant();
            bool all = true;
            for (int k = 0; k < parts.Length && all; ++k)
                all = lower.IndexOf(parts[k], StringComparison.Ordinal) >= 0;
            if (all)
                names.Add(region.name);
        }
        return names;
    }

    // Tells everything that draws from this atlas (or from an atlas related
    // to it through forwarding) to rebuild: the end of the chain is marked
    // first, then each atlas back to this one.
    public void MarkDependantsChanged()
    {
        List<UIImageAtlas> chain = Chain();
        for (int i = chain.Count - 1; i >= 0; --i)
            chain[i].MarkOwnDependantsChanged();
    }

    void MarkOwnDependantsChanged()
    {
        UIImageWidget[] images = UIToolbox.FindAllOfType<UIImageWidget>();
        if (images != null)
        {
            for (int i = 0; i < images.Length; ++i)
            {
                UIImageWidget image = images[i];
                UIImageAtlas atlas = image.GetAtlas();
                if (Related(atlas, this))
                {
                    image.SetAtlas(null);
                    image.SetAtlas(atlas);
                }
            }
        }
        MarkTextDependantsChanged();
    }

    // The fonts (active or not) and the labels whose font draws from a
    // related atlas rebuild by having their atlas, or their font, set to null
    // and back.
    void MarkTextDependantsChanged()
    {
        KorvaEngine.Object[] fonts = Resources.FindObjectsOfTypeAll(typeof(UIFontAsset));
        if (fonts != null)
        {
            for (int i = 0; i < fonts.Length; ++i)
            {
                UIFontAsset font = fonts[i] as UIFontAsset;
                if (font == null)
                    continue;
                UIImageAtlas atlas = font.Atlas;
                if (Related(atlas, this))
                {
                    font.SetAtlas(null);
                    font.SetAtlas(atlas);
                }
            }
        }
        UITextWidget[] labels = UIToolbox.FindAllOfType<UITextWidget>();
        if (labels == null)
            return;
        for (int i = 0; i < labels.Length; ++i)
        {
            UITextWidget label = labels[i];
            UIFontAsset font = label.Font;
            if (font != null && Related(font.Atlas, this))
            {
                label.SetFont(null);
                label.SetFont(font);
            }
        }
    }
}
