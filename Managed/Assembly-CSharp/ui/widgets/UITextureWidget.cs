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

    [SerializeField] Shader m_Shader;
    [SerializeField] Texture m_OwnTexture;
    [NonSerialized] Material m_OwnMaterial;
    [SerializeField] Rect m_TexRect = new Rect(0f, 0f, 1f, 1f);
    [NonSerialized] bool m_CreatingMaterial;
    // -1 not yet known, 0 not premultiplied, 1 premultiplied.
    [NonSerialized] int m_PremultipliedState = -1;

    public Rect GetTexRect() { return m_TexRect; }

    public void SetTexRect(Rect rect)
    {
        if (rect.x == m_TexRect.x && rect.y == m_TexRect.y && rect.width == m_TexRect.width &&
            rect.height == m_TexRect.height)
            return;
        m_TexRect = rect;
        Invalidate();
    }

    public Shader GetShader()
    {
        if (m_Shader == null)
        {
            Material material = GetMaterial();
            if (material != null)
                m_Shader = material.shader;
            if (m_Shader == null)
                m_Shader = Shader.Find(DefaultShaderName);
        }
        return m_Shader;
    }

    public void SetShader(Shader shader)
    {
        if (m_Shader == shader)
            return;
        m_Shader = shader;
        Material material = GetMaterial();
        if (material != null)
            material.shader = shader;
        m_PremultipliedState = -1;
    }

    public bool HasOwnMaterial() { return m_OwnMaterial != null; }

    // The widget keeps its own material when it is disabled or moves to
    // another panel.
    public override bool KeepsMaterial() { return true; }

    public bool IsPremultiplied()
    {
        if (m_PremultipliedState == -1)
            m_PremultipliedState = UIImageAtlas.IsPremultipliedMaterial(GetMaterial()) ? 1 : 0;
        return m_PremultipliedState == 1;
    }

    public override Texture GetTexture() { return m_OwnTexture != null ? m_OwnTexture : base.GetTexture(); }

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
        m_OwnTexture = texture;
        m_Material.mainTexture = texture;
        if (enabled)
            AttachToPanel();
    }

    // A material replacing the widget's own one destroys it.
    public override void SetMaterial(Material material)
    {
        if (m_OwnMaterial != material)
        {
            if (m_OwnMaterial != null)
                UIToolbox.Destroy(m_OwnMaterial);
            m_OwnMaterial = null;
        }
        base.SetMaterial(material);
        m_PremultipliedState = -1;
    }

    // The widget's material, made from its shader when a texture is known
    // and the widget has none.
    public override Material GetMaterial()
    {
        if (m_CreatingMaterial || m_Material != null)
            return m_Material;
        m_CreatingMaterial = true;
        Texture texture = GetTexture();
        if (texture != null)
        {
            if (m_Shader == null)
                m_Shader = Shader.Find(DefaultShaderName);
            Material made = MakeOwnMaterial(m_Shader);
            if (made != null)
            {
                made.mainTexture = texture;
                base.SetMaterial(made);
                // The shader may blend premultiplied colours: tested when
                // first asked.
                m_PremultipliedState = -1;
            }
        }
        m_CreatingMaterial = false;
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
        m_OwnMaterial = made;
        return made;
    }

    // The widget takes the size of the part of the texture it shows, then
    // snaps like every widget.
    public override void SnapToPixels()
    {
        Texture texture = GetTexture();
        if (texture != null)
            CachedTransform.localScale =
                new Vector3(texture.width * m_TexRect.width, texture.height * m_TexRect.height, 1f);
        base.SnapToPixels();
    }

    public override void FillGeometry(GrowList<Vector3> vertices, GrowList<Vector2> uvs, GrowList<Color32> colors)
    {
        Color c = m_Color;
        c.a = GetEffectiveAlpha();
        if (IsPremultiplied())
            c = UIToolbox.PremultiplyColor(c);
        UIImageGeometry.FillPlain(m_TexRect, c, vertices, uvs, colors);
    }

    protected override void OnDestroyed()
    {
        base.OnDestroyed();
        if (m_OwnMaterial != null)
            UIToolbox.Destroy(m_OwnMaterial);
        m_OwnMaterial = null;
    }
}
