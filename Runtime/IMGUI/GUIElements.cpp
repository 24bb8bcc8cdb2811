#include "Runtime/IMGUI/GUIElements.h"

#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera.h"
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
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"

IMPLEMENT_OBJECT_SERIALIZE(GUIText)
IMPLEMENT_OBJECT_SERIALIZE(GUITexture)
IMPLEMENT_OBJECT_SERIALIZE(GUILayer)

namespace
{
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
} // namespace

// ---- registry

void GUIElementRegistry::ApplyPending()
{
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
    if (Font* font = m_Font.Get())
        return font;
    return GetBuiltinFont();
}

std::pair<Font*, Korva::Material*> GUIText::GetFontAndMaterial()
{
    Font* font = m_Font.Get();
    Korva::Material* material = m_Material.Get();
    if (font && !material)
        material = font->GetDefaultMaterial().Get();
    if (!font || !material)
    {
        Font* builtin = GetBuiltinFont();
        if (!builtin)
        {
            LogString("Couldn't load default font!");
            return std::make_pair(nullptr, nullptr);
        }
        Korva::Material* builtinMaterial = builtin->GetDefaultMaterial().Get();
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
    Vector2f o = GetTextAnchorOffset(*generated, 0.0f, 0.0f, -w, 2.0f * h);
    Rectf window = WindowRect();
    Vector3f p = GetWorldPosition();
    float x, y0, b, width;
    if (m_PixelCorrect)
    {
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
        float sx = k * s.x, sy = -k * s.y;
        b = h * sy * window.height;
        y0 = (p.y - o.y * sy) * window.height;
        x = (p.x + o.x * sx) * window.width;
        width = w * sx * window.width;
    }
    return Rectf(x, b < 0.0f ? y0 + b : y0, width, std::fabs(b));
}

// ---- GUITexture

GUITexture::GUITexture(MemLabel label, ObjectCreationMode mode) : GUIElement(label, mode)
{
    m_CachedTextureLimit = Texture::GetMasterTextureLimit();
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
    CacheTextureSize(m_Texture.Get());
}

void GUITexture::CacheTextureSize(Texture* texture)
{
    if (texture)
    {
        m_CachedWidth = texture->GetPixelWidth();
        m_CachedHeight = texture->GetPixelHeight();
        m_CachedTextureLimit = texture->HasMipChain() ? Texture::GetMasterTextureLimit() : 0;
    }
    else
        m_CachedTextureLimit = Texture::GetMasterTextureLimit();
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture ? texture->GetInstanceID() : 0);
    CacheTextureSize(texture);
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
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
}

void GUILayer::CleanupClass()
{
    delete s_Registry;
    s_Registry = nullptr;
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPoint)
{
    Korva::GameObject* go = GetGameObjectPtr();
    Camera* camera = go ? static_cast<Camera*>(go->FindComponentDerivedFrom(Camera::GetClassIDStatic())) : nullptr;
    if (!camera || !s_Registry)
        return nullptr;
    Vector3f v = camera->ScreenToViewportPoint(Vector3f(screenPoint.x, screenPoint.y, camera->GetNear()));
    if (!(v.x >= 0.0f && v.x < 1.0f && v.y >= 0.0f && v.y < 1.0f))
        return nullptr;
    Rectf window = WindowRect();
    Vector2f q(v.x * window.width, v.y * window.height);
    uint32_t mask = camera->GetCullingMask() & ~(1u << 2);
    Rectf cameraRect = camera->GetPixelRect();
    GUIElement* best = nullptr;
    float bestZ = -std::numeric_limits<float>::infinity();
    for (int id : s_Registry->GetElements())
    {
        GUIElement* element = dynamic_korva_cast<GUIElement>(PPtr<Object>(id).Get());
        Korva::GameObject* owner = element ? element->GetGameObjectPtr() : nullptr;
        if (!owner || owner->GetLayer() >= 32 || !(mask & (1u << owner->GetLayer())))
            continue;
        if (!element->HitTest(q, cameraRect))
            continue;
        Transform* transform = TransformOf(*element);
        float z = transform ? transform->GetLocalPosition().z : 0.0f;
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
    RegisterClassCallbacks(GUILayer::GetClassIDStatic(), &GUILayer::RegisterClassInfo, &GUILayer::InitializeClass,
                           nullptr, &GUILayer::CleanupClass);
    RegisterClassCallbacks(GUIText::GetClassIDStatic(), &GUIText::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GUITexture::GetClassIDStatic(), &GUITexture::RegisterClassInfo, nullptr, nullptr, nullptr);
}
