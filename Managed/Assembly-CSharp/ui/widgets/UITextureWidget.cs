using System;
using KorvaEngine;

// The widget that draws one whole texture (or a rectangle of it, in texture
// coordinates) as one quad. Unlike the atlas images it owns a material: when
// it is given a texture and has no material it makes one from its shader, so
// each texture widget can form a draw call of its own.
public class UITextureWidget : UIWidget
{
    // The shader of the widget's own material when none is set: the toolkit's
    // texture times vertex colour.
    public const string DefaultShaderName = "UI/Unlit Vertex Colour";
    public const string NoShaderError = "UITextureWidget: no shader to make the widget's material with: ";

    [SerializeField] Shader shader;
    [SerializeField] Texture ownTexture;
    [NonSerialized] Material ownMaterial;
    [SerializeField] Rect texRect = new Rect(0f, 0f, 1f, 1f);
    [NonSerialized] bool creatingMaterial;
    // -1 not yet known, 0 not premultiplied, 1 premultiplied.
    [NonSerialized] int premultipliedState = -1;

    public Rect GetTexRect() { return texRect; }

    public void SetTexRect(Rect rect)
    {
        if (rect.x == texRect.x && rect.y == texRect.y && rect.width == texRect.width &&
            rect.height == texRect.height)
            return;
        texRect = rect;
        Invalidate();
    }

    public Shader GetShader()
    {
        if (shader == null)
        {
            Material material = GetMaterial();
            if (material != null)
                shader = material.shader;
            if (shader == null)
                shader = Shader.Find(DefaultShaderName);
        }
        return shader;
    }

    public void SetShader(Shader shader)
    {
        if (this.shader == shader)
            return;
        this.shader = shader;
        Material material = GetMaterial();
        if (material != null)
            material.shader = shader;
        premultipliedState = -1;
    }

    public bool HasOwnMaterial() { return ownMaterial != null; }

    // The widget keeps its own material when it is disabled or moves to
    // another panel.
    public override bool KeepsMaterial() { return true; }

    public bool IsPremultiplied()
    {
        if (premultipliedState == -1)
            premultipliedState = UIImageAtlas.IsPremultipliedMaterial(GetMaterial()) ? 1 : 0;
        return premultipliedState == 1;
    }

    public override Texture GetTexture() { return ownTexture != null ? ownTexture : base.GetTexture(); }

    public override void SetTexture(Texture texture)
    {
        if (m_Panel != null && m_Material != null)
            m_Panel.UnregisterWidget(this);
        if (m_Material == null)
        {
            Shader shader = GetShader();
            // Looking the shader up may have made the material already (from
            // a texture given earlier); it is reused then.
            if (m_Material == null)
            {
                Material made = MakeOwnMaterial(shader);
                if (made == null)
                    return;
                m_Material = made;
            }
        }
        m_Panel = null;
        m_Texture = texture;
        ownTexture = texture;
        m_Material.mainTexture = texture;
        if (enabled)
            AttachToPanel();
    }

    // A material replacing the widget's own one destroys it.
    public override void SetMaterial(Material material)
    {
        if (ownMaterial != material)
        {
            if (ownMaterial != null)
                UIToolbox.Destroy(ownMaterial);
            ownMaterial = null;
        }
        base.SetMaterial(material);
        premultipliedState = -1;
    }

    // The widget's material, made from its shader when a texture is known
    // and the widget has none.
    public override Material GetMaterial()
    {
        if (creatingMaterial || m_Material != null)
            return m_Material;
        creatingMaterial = true;
        Texture texture = GetTexture();
        if (texture != null)
        {
            if (shader == null)
                shader = Shader.Find(DefaultShaderName);
            Material made = MakeOwnMaterial(shader);
            if (made != null)
            {
                made.mainTexture = texture;
                base.SetMaterial(made);
                // The shader may blend premultiplied colours: tested when
                // first asked.
                premultipliedState = -1;
            }
        }
        creatingMaterial = false;
        return m_Material;
    }

    Material MakeOwnMaterial(Shader shader)
    {
        if (shader == null)
        {
            Debug.LogError(NoShaderError + DefaultShaderName, this);
            return null;
        }
        Material made = new Material(shader);
        made.hideFlags = HideFlags.DontSave;
        ownMaterial = made;
        return made;
    }

    // The widget takes the size of the part of the texture it shows, then
    // snaps like every widget.
    public override void SnapToPixels()
    {
        Texture texture = GetTexture();
        if (texture != null)
            CachedTransform.localScale =
                new Vector3(texture.width * texRect.width, texture.height * texRect.height, 1f);
        base.SnapToPixels();
    }

    public override void FillGeometry(GrowList<Vector3> vertices, GrowList<Vector2> uvs, GrowList<Color32> colors)
    {
        Color c = m_Color;
        c.a = GetEffectiveAlpha();
        if (IsPremultiplied())
            c = UIToolbox.PremultiplyColor(c);
        UIImageGeometry.FillPlain(texRect, c, vertices, uvs, colors);
    }

    protected override void OnDestroyed()
    {
        base.OnDestroyed();
        if (ownMaterial != null)
            UIToolbox.Destroy(ownMaterial);
        ownMaterial = null;
    }
}
