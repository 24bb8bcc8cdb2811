/*
 * Draws texts and textures placed by their transforms over a camera's picture, and finds the one
 * under a screen point. Elements queue their ids in a shared registry; the camera's render step
 * reaches RenderGUILayer through a hook, which applies the queue, sorts the elements by local z
 * and lets each draw itself. Hit testing walks the same registry without applying the queue, so it
 * works on the set as of the last draw. When drawing, both element kinds save the device matrices,
 * load their own and put the saved ones back.
 */
#include "Runtime/IMGUI/GUIElements.h"

#include <cmath>
#include <limits>

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/Geometry/Text/TextLayout.h"
#include "Runtime/Geometry/Renderers/LineBuilder.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/IMGUI/TextMeshGenerator.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"

IMPLEMENT_OBJECT_SERIALIZE(GUIText)
IMPLEMENT_OBJECT_SERIALIZE(GUITexture)
IMPLEMENT_OBJECT_SERIALIZE(GUILayer)

namespace
{
// Null before GUILayer::InitializeClass and after CleanupClass, so each user tests it first.
GUIElementRegistry* s_Registry = nullptr;

Transform* TransformOf(const Korva::Component& component)
{
    Korva::GameObject* go = component.GetGameObjectPtr();
    return go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
}

// The size of a window of the render manager, or of nothing.
Rectf WindowRect()
{
    return HasRenderManager() ? GetRenderManager().GetWindowRect() : Rectf(0, 0, 0, 0);
}

// An element without a transform sorts as if it lay at depth 0.
float LocalZ(const GUIElement& element)
{
    Transform* transform = TransformOf(element);
    return transform ? transform->GetLocalPosition().z : 0.0f;
}

// The camera's render step draws the game object's enabled GUI layer.
void RenderCameraGUILayer(Camera& camera)
{
    Korva::GameObject* go = camera.GetGameObjectPtr();
    GUILayer* layer =
        go ? static_cast<GUILayer*>(go->FindComponentDerivedFrom(GUILayer::GetClassIDStatic())) : nullptr;
    if (layer && layer->GetEnabled())
        layer->RenderGUILayer();
}

// The master texture limit when the texture has mip maps, else 0.
int TextureLimitFor(Texture& texture)
{
    return texture.HasMipChain() ? Texture::GetMasterTextureLimit() : 0;
}

// Loads the device's projection for pixels of a rectangle of this size from
// its lower left corner, with identity view and world matrices.
void LoadPixelMatrixForSize(const Rectf& rect)
{
    LoadPixelMatrixForRect(Rectf(0, 0, rect.width, rect.height), true);
    GetGfxDevice().SetWorldMatrix(Matrix4x4f());
}
} // namespace

// ---- registry

void GUIElementRegistry::ApplyPending()
{
    // The order of the queue decides: an add followed by a remove of the same id leaves it out,
    // the reverse leaves it in. Being a set, the registry takes a repeated add or the removal of
    // an absent id without effect.
    for (const std::pair<bool, int>& change : m_Pending)
        if (change.first)
            m_Elements.insert(change.second);
        else
            m_Elements.erase(change.second);
    m_Pending.clear();
}

GUIElementRegistry* GetGUIElementRegistry()
{
    return s_Registry;
}

// ---- GUIElement

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    // A rect of zero width or height contains no point, so an empty text, whose rect is all zero,
    // is never hit.
    Rectf r = GetScreenRect(cameraRect);
    return point.x >= r.x && point.x < r.x + r.width && point.y >= r.y && point.y < r.y + r.height;
}

void GUIElement::AddToManager()
{
    if (s_Registry)
        s_Registry->QueueAdd(GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    if (s_Registry)
        s_Registry->QueueRemove(GetInstanceID());
}

Vector3f GUIElement::GetWorldPosition() const
{
    Transform* transform = TransformOf(*this);
    return transform ? transform->GetPosition() : Vector3f(0, 0, 0);
}

Vector3f GUIElement::GetWorldScale() const
{
    Transform* transform = TransformOf(*this);
    if (!transform)
        return Vector3f(1, 1, 1);
    // Only the diagonal is kept; skew that rotated and unevenly scaled parents bring in is
    // dropped.
    Matrix3x3f scale = transform->GetWorldScale();
    return Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
}

// ---- GUIText

void GUIText::Reset()
{
    Super::Reset();
    m_Alignment = 0;
    m_Anchor = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

Font* GUIText::GetFont() const
{
    if (Font* font = m_Font.Dereference())
        return font;
    return GetBuiltinFont();
}

std::pair<Font*, Korva::Material*> GUIText::GetFontAndMaterial()
{
    Font* font = m_Font.Dereference();
    Korva::Material* material = m_Material.Dereference();
    if (font && !material)
        material = font->GetDefaultMaterial().Dereference();
    // The default font fills in just what is missing: a font of its own without a usable material
    // keeps its glyphs and borrows the default material. Both defaults must resolve to get through
    // here, even if only one of them is needed.
    if (!font || !material)
    {
        Font* builtin = GetBuiltinFont();
        if (!builtin)
        {
            LogString("Couldn't load default font!");
            return std::make_pair(nullptr, nullptr);
        }
        Korva::Material* builtinMaterial = builtin->GetDefaultMaterial().Dereference();
        if (!builtinMaterial)
        {
            LogString("Couldn't load default font material!");
            return std::make_pair(nullptr, nullptr);
        }
        if (!font)
            font = builtin;
        if (!material)
            material = builtinMaterial;
    }
    return std::make_pair(font, material);
}

// Measures against the render manager's window and leaves the camera rectangle unused.
// GUILayer::HitTest scales its point by the same window, so the two agree.
Rectf GUIText::GetScreenRect(const Rectf&)
{
    Font* font = m_Text.empty() ? nullptr : GetFontAndMaterial().first;
    if (!font)
        return Rectf(0, 0, 0, 0);
    Utf16Text text(m_Text);
    const GeneratedText* generated =
        GetTextMeshGenerator(text.text(), text.length(), font, m_Anchor, m_Alignment, 0.0f, m_TabSize, m_LineSpacing,
                             m_RichText, m_PixelCorrect, m_Color, m_FontSize, m_FontStyle);
    if (!generated)
        return Rectf(0, 0, 0, 0);
    float w = generated->width, h = generated->height;
    // RenderGUIElement asks for its offset with the same rect values; changing them in one place
    // alone would part the hit area from the drawn text.
    Vector2f o = GetTextAnchorOffset(*generated, 0.0f, 0.0f, -w, 2.0f * h);
    Rectf window = WindowRect();
    Vector3f p = GetWorldPosition();
    float x, y0, b, width;
    if (m_PixelCorrect)
    {
        // Adding 0.5 before floor rounds to the nearest whole pixel: a window 800 wide, p.x = 0.5
        // and an offset of 0.3 give floor(400.8) = 400.
        float px = std::floor(window.width * p.x + m_PixelOffset.x + 0.5f);
        float py = std::floor(window.height * p.y + m_PixelOffset.y + 0.5f);
        x = o.x + px;
        b = -h;
        y0 = o.y + py;
        width = w;
    }
    else
    {
        Vector3f s = GetWorldScale();
        float k = font->GetPixelScale() * 0.05f;
        // sy is negative because text rows grow downwards while viewport y grows upwards. With a
        // pixel scale of 1 and s.y = 1 it is -0.05; a text of height 2 in a window 600 high then
        // gets b = 2 * -0.05 * 600 = -60.
        float sx = k * s.x, sy = -k * s.y;
        b = h * sy * window.height;
        y0 = (p.y - o.y * sy) * window.height;
        x = (p.x + o.x * sx) * window.width;
        width = w * sx * window.width;
    }
    // b is the signed height measured from y0. A negative one moves y down to the lower edge: y0 =
    // 300 and b = -60 give y = 240 and a height of 60.
    return Rectf(x, b < 0.0f ? y0 + b : y0, width, std::fabs(b));
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    if (m_Text.empty() || !IsGfxDevice())
        return;
    std::pair<Font*, Korva::Material*> fontAndMaterial = GetFontAndMaterial();
    Font* font = fontAndMaterial.first;
    Korva::Material* material = fontAndMaterial.second;
    if (!font || !material)
        return;
    TextMeshGenerator* generator =
        TextMeshGenerator::Get(Utf16Text(m_Text), font, m_Anchor, m_Alignment, 0.0f, m_TabSize, m_LineSpacing,
                               m_RichText, m_PixelCorrect, m_Color, m_FontSize, m_FontStyle);
    if (!generator)
        return;
    const float w = generator->GetSize().x, h = generator->GetSize().y;
    Vector2f o = generator->GetTextOffset(Rectf(0, 0, -w, 2.0f * h));
    // Alignment 1 shifts the text right by half its width, alignment 2 by all of it. In
    // pixel-correct mode the half is rounded so that the text stays on whole pixels: w = 25 gives
    // floor(13.0) = 13.
    if (m_Alignment == 1)
        o.x += m_PixelCorrect ? std::floor(w / 2.0f + 0.5f) : w / 2.0f;
    else if (m_Alignment == 2)
        o.x += w;

    // From here to RestoreDeviceMatrices the projection, view and world matrices are replaced. A
    // return added in between would leave them in force for whatever draws next.
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    GfxDevice& device = GetGfxDevice();
    const Vector3f p = GetWorldPosition();
    Matrix4x4f placement, step;
    if (m_PixelCorrect)
    {
        LoadPixelMatrixForSize(cameraRect);
        const float px = std::floor(cameraRect.width * p.x + m_PixelOffset.x + 0.5f);
        const float py = std::floor(cameraRect.height * p.y + m_PixelOffset.y + 0.5f);
        // The text's rows grow downwards: mirror them into the y-up pixels.
        placement.SetTranslate(Vector3f(px, py, 0.0f));
        // The last factor acts on a vertex first: it is shifted by the offset, then mirrored, then
        // moved to (px, py). A text y thus ends at py + o.y - y, which is why the offset's y is
        // negated below; py = 100, o.y = 0 and y = 20 give 80.
        placement *= step.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
        placement *= step.SetTranslate(Vector3f(o.x, -o.y, 0.0f));
    }
    else
    {
        Matrix4x4f unit;
        // A projection of 0 to 1 on both axes lets the transform's position serve directly as a
        // fraction of the viewport, so the text grows with the camera rectangle instead of keeping
        // a pixel size.
        unit.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(unit);
        device.SetWorldMatrix(Matrix4x4f());
        const Vector3f s = GetWorldScale();
        const float k = font->GetPixelScale() * 0.05f;
        const float sx = k * s.x, sy = -k * s.y;
        // The offset is scaled by hand here because the translation is applied after the scale,
        // and so is not scaled by it.
        placement.SetTranslate(Vector3f(p.x + sx * o.x, p.y - sy * o.y, 0.0f));
        placement *= step.SetScale(Vector3f(sx, sy, 1.0f));
    }
    // The placement goes in as the view matrix while the world matrix stays identity, so it alone
    // carries the vertices into the projection's space.
    device.SetViewMatrix(placement);
    const int passes = material->GetPassCount();
    // A pass that yields no channel map is skipped and the later ones still draw.
    for (int pass = 0; pass < passes; ++pass)
        if (const VertexChannelMap* channels = material->SetPass(pass))
            generator->Render(*channels);
    RestoreDeviceMatrices(saved);
}

// ---- GUITexture

GUITexture::GUITexture(MemLabel label, ObjectCreationMode mode) : GUIElement(label, mode)
{
    m_CachedTextureLimit = Texture::GetMasterTextureLimit();
}

GUITexture::~GUITexture()
{
    // The element holds one reference to its sheet, given back here or when BuildSheet replaces
    // it.
    if (m_Sheet)
        m_Sheet->Release();
}

void GUITexture::CleanupClass()
{
    CleanupGUITextureMaterial();
}

void GUITexture::Reset()
{
    Super::Reset();
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void GUITexture::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The size has to be cached before the sheet is built, since BuildSheet passes the cached
    // width and height to GUITextureKeepsScale.
    CacheTextureSize(m_Texture.Dereference());
    BuildSheet();
}

void GUITexture::CacheTextureSize(Texture* texture)
{
    // Without a texture the old width and height stay. They are compared again only once a texture
    // resolves in RenderGUIElement.
    if (texture)
    {
        m_CachedWidth = texture->GetPixelWidth();
        m_CachedHeight = texture->GetPixelHeight();
        m_CachedTextureLimit = TextureLimitFor(*texture);
    }
    else
        m_CachedTextureLimit = Texture::GetMasterTextureLimit();
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture ? texture->GetInstanceID() : 0);
    CacheTextureSize(texture);
    BuildSheet();
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    BuildSheet();
}

void GUITexture::BuildSheet()
{
    Korva::Material* material = GetGUITextureMaterial();
    Shader* shader = material ? material->GetShader() : nullptr;
    Texture* texture = m_Texture.Dereference();
    if (!shader || !texture)
        return;
    Glimweave::PropertySheet* sheet = shader->CreatePropertySheet();
    if (!sheet)
        return;
    // The old sheet is released only when its successor exists, so each early return above leaves
    // the element with the sheet it had.
    if (m_Sheet)
        m_Sheet->Release();
    m_Sheet = sheet;
    BindGUITexture(*sheet, *texture);
    // A texture sampled over its whole image keeps the full range whatever
    // its own UV scale says.
    static FastPropertyName mainTex;
    // The name is looked up on the first call and the index shared by all elements afterwards.
    if (mainTex.index == -1)
        mainTex.SetFromString("_MainTex");
    if (GUITextureKeepsScale(*texture, m_CachedWidth, m_CachedHeight))
        sheet->SetTextureScale(mainTex.index, 1.0f, 1.0f);
}

// Lays out the corners of a nine-slice, with borders in pixels on screen and divided by the
// texture size for the UVs. A rect at x = 10 of width 100 with left and right borders of 8 on a
// texture 64 wide gives x 10, 18, 102, 110 and u 0, 0.125, 0.875, 1. Rows run from the bottom up,
// so the bottom border comes first. Borders of 0 collapse the outer cells and leave the centre to
// fill the rect.
void GUITexture::BuildGrid(const Rectf& r, int leftBorder, int rightBorder, int topBorder, int bottomBorder, float tw,
                           float th, ColorRGBA32 color, GUITextureVertex out[16])
{
    // Both edges are rounded, not the origin and the size, so elements sharing an edge meet on the
    // same pixel: x = 10.4 and width = 20.3 give edges 10 and 31.
    const float x0 = std::floor(r.x + 0.5f), x3 = std::floor(r.x + r.width + 0.5f);
    const float y0 = std::floor(r.y + 0.5f), y3 = std::floor(r.y + r.height + 0.5f);
    const float L = float(leftBorder), R = float(rightBorder), T = float(topBorder), B = float(bottomBorder);
    const float xs[4] = {x0, x0 + L, x3 - R, x3};
    const float us[4] = {0.0f, L / tw, 1.0f - R / tw, 1.0f};
    const float ys[4] = {y0, y0 + B, y3 - T, y3};
    const float vs[4] = {0.0f, B / th, 1.0f - T / th, 1.0f};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            out[row * 4 + col] = GUITextureVertex{xs[col], ys[row], 0.0f, color, us[col], vs[row]};
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = m_Texture.Dereference();
    if (!texture || !IsGfxDevice())
        return;
    // The texture's size or the mip limit can change after the sheet was built. The sheet's scale
    // depends on the cached size, so both are renewed before drawing.
    if (texture->GetPixelWidth() != m_CachedWidth || texture->GetPixelHeight() != m_CachedHeight ||
        TextureLimitFor(*texture) != m_CachedTextureLimit)
    {
        CacheTextureSize(texture);
        BuildSheet();
    }
    Korva::Material* material = GetGUITextureMaterial();
    Shader* shader = material ? material->GetShader() : nullptr;
    // m_Sheet is still null when no earlier BuildSheet got as far as creating one; nothing is
    // drawn then.
    if (!shader || !m_Sheet)
        return;

    GUITextureVertex grid[16];
    BuildGrid(GetScreenRect(cameraRect), m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder,
              float(texture->GetPixelWidth()), float(texture->GetPixelHeight()), m_Color.ToColorRGBA32(), grid);

    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    LoadPixelMatrixForSize(cameraRect);
    const int subShader = shader->GetActiveSubShaderIndex();
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        // The 54 indices are 9 cells of two triangles each. A failed pass or draw leaves the loop
        // with break, not return, so that the matrices are still restored.
        const VertexChannelMap* channels = shader->ApplyPass(subShader, pass, 0, m_Sheet);
        if (!channels || !DrawGUIVertices(grid, 16, kGUINineSliceIndices, 54, *channels))
            break;
    }
    RestoreDeviceMatrices(saved);
}

Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    Vector3f p = GetWorldPosition();
    Vector3f s = GetWorldScale();
    const Rectf& i = m_PixelInset;
    float W = cameraRect.width, H = cameraRect.height;
    float x = i.x + W * (p.x - s.x / 2.0f);
    float y = i.y + H * (p.y - s.y / 2.0f);
    float width = W * (p.x + s.x / 2.0f) + i.x + i.width - x;
    float height = H * (p.y + s.y / 2.0f) + i.y + i.height - y;
    return Rectf(x, y, width, height);
}

// ---- GUILayer

void GUILayer::InitializeClass()
{
    if (!s_Registry)
        s_Registry = new GUIElementRegistry();
    SetCameraGUILayerHook(&RenderCameraGUILayer);
}

void GUILayer::CleanupClass()
{
    // The hook goes first, so that camera rendering is no longer routed here when the registry is
    // deleted. The pointer is then nulled because elements removed later still test it before
    // queueing.
    SetCameraGUILayerHook(nullptr);
    delete s_Registry;
    s_Registry = nullptr;
}

void GUILayer::RenderGUILayer()
{
    if (!s_Registry)
        return;
    // Applied before the test for an empty registry; otherwise the first elements ever queued
    // would never get in.
    s_Registry->ApplyPending();
    if (s_Registry->GetElements().empty())
        return;
    Korva::GameObject* go = GetGameObjectPtr();
    Camera* camera = go ? static_cast<Camera*>(go->FindComponentDerivedFrom(Camera::GetClassIDStatic())) : nullptr;
    if (!camera)
        return;
    std::vector<GUIElement*> elements;
    elements.reserve(s_Registry->GetElements().size());
    for (int id : s_Registry->GetElements())
        // An element leaves the registry before it is destroyed; one that
        // does not resolve is passed over rather than drawn through.
        if (GUIElement* element = CastToClass<GUIElement>(PPtr<Object>(id).Dereference()))
            elements.push_back(element);
    // Equal depths draw in instance-id order.
    std::stable_sort(elements.begin(), elements.end(),
              [](const GUIElement* a, const GUIElement* b) { return LocalZ(*a) < LocalZ(*b); });
    const uint32_t mask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetPixelRect();
    for (GUIElement* element : elements)
    {
        Korva::GameObject* owner = element->GetGameObjectPtr();
        // The range test guards the shift, as shifting a 32-bit value by 32 or more is undefined.
        // A layer of 5 needs bit 0x20 in the mask.
        if (owner && owner->GetLayer() < 32 && (mask & (1u << owner->GetLayer())))
            element->RenderGUIElement(cameraRect);
    }
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPoint)
{
    Korva::GameObject* go = GetGameObjectPtr();
    Camera* camera = go ? static_cast<Camera*>(go->FindComponentDerivedFrom(Camera::GetClassIDStatic())) : nullptr;
    if (!camera || !s_Registry)
        return nullptr;
    Vector3f v = camera->ScreenToViewportPoint(Vector3f(screenPoint.x, screenPoint.y, camera->GetNear()));
    // Written as a negated range so that a NaN coordinate is rejected too.
    if (!(v.x >= 0.0f && v.x < 1.0f && v.y >= 0.0f && v.y < 1.0f))
        return nullptr;
    Rectf window = WindowRect();
    // The viewport fraction is scaled to the whole window: (0.25, 0.5) in a window of 800 x 600
    // becomes (200, 300).
    Vector2f q(v.x * window.width, v.y * window.height);
    uint32_t mask = camera->GetCullingMask() & ~(1u << 2);
    Rectf cameraRect = camera->GetPixelRect();
    GUIElement* best = nullptr;
    // Starting at minus infinity lets the first element hit win at any finite depth.
    float bestZ = -std::numeric_limits<float>::infinity();
    for (int id : s_Registry->GetElements())
    {
        GUIElement* element = CastToClass<GUIElement>(PPtr<Object>(id).Dereference());
        Korva::GameObject* owner = element ? element->GetGameObjectPtr() : nullptr;
        if (!owner || owner->GetLayer() >= 32 || !(mask & (1u << owner->GetLayer())))
            continue;
        if (!element->HitTest(q, cameraRect))
            continue;
        Transform* transform = TransformOf(*element);
        float z = transform ? transform->GetLocalPosition().z : 0.0f;
        // The comparison must stay strict: ids are walked in ascending order, so with ids 4 and 9
        // both at z = 1, element 4 is kept.
        if (z > bestZ)
        {
            bestZ = z;
            best = element;
        }
    }
    return best;
}

void RegisterGUIElementClasses()
{
    RegisterClassCallbacks(GUIElement::GetClassIDStatic(), &GUIElement::RegisterClassInfo, nullptr, nullptr, nullptr);
    // The registry is made and deleted by these two callbacks, so elements can be listed only
    // between them.
    RegisterClassCallbacks(GUILayer::GetClassIDStatic(), &GUILayer::RegisterClassInfo, &GUILayer::InitializeClass,
                           nullptr, &GUILayer::CleanupClass);
    RegisterClassCallbacks(GUIText::GetClassIDStatic(), &GUIText::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GUITexture::GetClassIDStatic(), &GUITexture::RegisterClassInfo, nullptr, nullptr,
                           &GUITexture::CleanupClass);
}
