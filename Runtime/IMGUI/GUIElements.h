#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

class Font;
class Texture;
namespace Korva
{
class Material;
}
namespace Glimweave
{
class PropertySheet;
}

// The screen-space GUI elements: components that show a texture or a text
// in front of what a camera drew, placed by their transform in viewport
// units. Enabled elements are listed in one process-wide registry that the
// camera's GUI layer walks.

// The ids of the enabled elements. Elements only queue their additions and
// removals; the queue is applied when a layer draws.
class GUIElementRegistry
{
public:
    void QueueAdd(int instanceID) { m_Pending.push_back(std::make_pair(true, instanceID)); }
    void QueueRemove(int instanceID) { m_Pending.push_back(std::make_pair(false, instanceID)); }
    void ApplyPending();
    const std::set<int>& GetElements() const { return m_Elements; }

private:
    std::set<int> m_Elements;
    std::vector<std::pair<bool, int>> m_Pending;
};

GUIElementRegistry* GetGUIElementRegistry();

class GUIElement : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUIElement, Behaviour, 133, "GUIElement", true)
public:
    GUIElement(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // The element's rectangle in pixels from the lower left corner of the
    // camera rectangle, y upwards; each kind of element overrides it (the
    // class is abstract and never made itself).
    virtual Rectf GetScreenRect(const Rectf&) { return Rectf(0, 0, 0, 0); }
    // Draws the element over the camera rectangle (its size; the device's
    // viewport is the camera's).
    virtual void RenderGUIElement(const Rectf&) {}
    // Whether the point is inside the screen rectangle: the left and bottom
    // edges inside, the right and top edges outside.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);

protected:
    void AddToManager() override;
    void RemoveFromManager() override;
    // The transform's world position and lossy world scale.
    Vector3f GetWorldPosition() const;
    Vector3f GetWorldScale() const;
};

class GUIText : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUIText, GUIElement, 132, "GUIText", false)
public:
    GUIText(MemLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;
    void RenderGUIElement(const Rectf& cameraRect) override;

    // The font and material the text draws with: its own, else the font's
    // material, else the default font's; both null (with a log line) when
    // the default font or its material is missing.
    std::pair<Font*, Korva::Material*> GetFontAndMaterial();
    // Its own font when that resolves, else the default font.
    Font* GetFont() const;

    std::string m_Text;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_PixelCorrect = true;
    bool m_RichText = true;
    Vector2f m_PixelOffset = Vector2f(0.0f, 0.0f);
    int m_FontSize = 0;
    int m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    PPtr<Font> m_Font;
    PPtr<Korva::Material> m_Material;
};

class GUITexture : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUITexture, GUIElement, 131, "GUITexture", false)
public:
    GUITexture(MemLabel label, ObjectCreationMode mode);
    ~GUITexture() override;
    DECLARE_OBJECT_SERIALIZE()

    static void CleanupClass();

    void Reset() override;
    void PostLoad(int mode) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;
    // One 4 x 4 grid (nine-slice by the borders, also when they are 0) in
    // the packed colour, with the element's own sheet.
    void RenderGUIElement(const Rectf& cameraRect) override;

    // Store the texture (caching its size) or the colour, and rebuild the
    // sheet.
    void SetTexture(Texture* texture);
    void SetColor(const ColorRGBAf& color);
    // A new sheet of the GUI texture shader binding the texture; the old
    // sheet stays when the texture does not resolve.
    void BuildSheet();
    const Glimweave::PropertySheet* GetSheet() const { return m_Sheet; }

    int m_LeftBorder = 0, m_RightBorder = 0, m_TopBorder = 0, m_BottomBorder = 0;
    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    Rectf m_PixelInset = Rectf(0.0f, 0.0f, 0.0f, 0.0f);

private:
    void CacheTextureSize(Texture* texture);
    int m_CachedWidth = 0;
    int m_CachedHeight = 0;
    int m_CachedTextureLimit = 0;
    Glimweave::PropertySheet* m_Sheet = nullptr;
};

// The camera's GUI layer: the registered elements the camera sees, and the
// element under a screen point.
class GUILayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUILayer, Behaviour, 92, "GUILayer", false)
public:
    GUILayer(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();
    static void CleanupClass();

    // The front-most element (largest local z, the lower id on a tie) under
    // a screen point, or null. Layer 2 never receives hits.
    GUIElement* HitTest(const Vector2f& screenPoint);
    // Draws the registered elements the camera's culling mask sees, back to
    // front by local z, after the camera rendered.
    void RenderGUILayer();

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// The four classes and the registry's life with the GUILayer class.
void RegisterGUIElementClasses();

template <class TransferFunction> void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", 0x800);
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor", 0x800);
    transfer.Transfer(m_Alignment, "m_Alignment", 0x800);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}

template <class TransferFunction> void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

template <class TransferFunction> void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
