#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Camera/InstanceReference.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/TagManager/NamedObject.h"
#include "Runtime/Geometry/Renderers/LineBuilder.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

class Camera;
namespace Korva
{
class Material;
}

inline constexpr char kTextureReferenceType[] = "PPtr<Texture>";
typedef InstanceReference<kTextureReferenceType> TextureReference;

// One textured quad of a flare, placed on the line from the flare through
// the screen centre.
struct FlareElement
{
    uint32_t m_ImageIndex = 0;
    float m_Position = 0.0f; // 0 at the flare, 1 at the screen centre
    float m_Size = 0.5f;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 0);
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ImageIndex, "m_ImageIndex");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Size, "m_Size");
        transfer.Transfer(m_Color, "m_Color");
        transfer.Transfer(m_UseLightColor, "m_UseLightColor");
        transfer.Transfer(m_Rotate, "m_Rotate");
        transfer.Transfer(m_Zoom, "m_Zoom");
        transfer.Transfer(m_Fade, "m_Fade");
        transfer.Align();
    }
};

// The texture range of an element's sub-image in a texture layout, inset by
// the half-texel offsets (hx, hy) as the layout asks.
struct FlareImageRange
{
    float uMin, uMax, vMin, vMax;
};
FlareImageRange GetFlareImageRange(int layout, uint32_t image, float hx, float hy);

// A flare asset: its texture, the texture's layout of sub-images and the
// elements drawn along the flare line.
class Flare : public NamedObject
{
    DECLARE_OBJECT_CLASS(Flare, NamedObject, 121, "Flare", false)
public:
    Flare(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void Reset() override;
    void PostLoad(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    std::vector<FlareElement>& GetElements() { return m_Elements; }
    const std::vector<FlareElement>& GetElements() const { return m_Elements; }
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool fog) { m_UseFog = fog; }
    int32_t GetTextureID() const { return m_FlareTexture.m_InstanceID; }
    void SetTextureID(int32_t id) { m_FlareTexture.m_InstanceID = id; }

    // Half a texel of the texture; recomputed after a load on first use.
    void RefreshHalfTexel();
    float GetHalfTexelX() const { return m_HalfTexelX; }
    float GetHalfTexelY() const { return m_HalfTexelY; }

private:
    TextureReference m_FlareTexture;
    int m_TextureLayout = 0;
    std::vector<FlareElement> m_Elements;
    bool m_UseFog = true;
    float m_HalfTexelX = 0.0f;
    float m_HalfTexelY = 0.0f;
};

// Writes four vertices per element of the flare seen at camera-space point p
// with brightness b (fog already applied) and entry colour; returns the
// vertex count. The screen direction of rotated elements is p's (x, y)
// direction, (1, 0) at the screen centre.
int BuildFlareVertices(const Flare& flare, const Vector3f& p, float brightness, const ColorRGBAf& entryColor,
                       StreamVertex* out);

struct FlareEntry
{
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    Vector3f position = Vector3f(0, 0, 0); // world position, or world direction when directional
    int32_t flare = 0;
    int layerMask = -1;
    int ignoreLayers = -1;
    float brightness = 0.0f;
    float fadeSpeed = 3.0f;
    bool directional = false;
    bool used = true;
};

// Whether something on the layers blocks the ray (origin, unit direction,
// length); installed by the 3D physics module. Without it every on-screen
// flare is unoccluded.
typedef bool (*FlareRaycastFunction)(const Vector3f& origin, const Vector3f& direction, float length,
                                     uint32_t layerMask);
void SetFlareRaycastFunction(FlareRaycastFunction function);

// Every active flare (lens-flare components and lights with a flare), each
// camera's faded brightness of each, and their drawing.
class FlareManager
{
public:
    int AddFlare();
    void UpdateFlare(int index, int32_t flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, float fadeSpeed, int layerMask, int ignoreLayers);
    void DeleteFlare(int index);
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // Fades the camera's brightness of every entry towards its visibility.
    void UpdateVisibility(Camera& camera);
    // Draws the flares for the current camera (visibility first).
    void RenderFlares();

    const std::vector<FlareEntry>& GetEntries() const { return m_Entries; }
    // The camera's brightness of each entry, or null when it has no list.
    const std::vector<float>* GetBrightness(const Camera& camera) const;

private:
    std::map<int32_t, std::vector<float>> m_Brightness;
    std::vector<FlareEntry> m_Entries;
};

FlareManager& GetFlareManager();
// The flare material from "Hidden/Internal-Flare", looked up until found.
Korva::Material* GetFlareMaterial();

// Puts a flare at its game object, or infinitely far away against the
// object's forward axis when directional.
class LensFlare : public Behaviour
{
    DECLARE_OBJECT_CLASS(LensFlare, Behaviour, 123, "LensFlare", false)
public:
    LensFlare(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~LensFlare() override;
    static void InitializeClass();
    void Reset() override;
    void PostLoad(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    void OnTransformChanged() { Refresh(); }
    int GetHandle() const { return m_Handle; }
    int32_t GetFlareID() const { return m_Flare.m_InstanceID; }
    void SetFlare(int32_t id);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetBrightness() const { return m_Brightness; }
    void SetBrightness(float brightness);
    float GetFadeSpeed() const { return m_FadeSpeed; }
    void SetFadeSpeed(float speed);
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; Refresh(); }
    void SetDirectional(bool directional) { m_Directional = directional; Refresh(); }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void Refresh();
    FlareReference m_Flare;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 0);
    float m_Brightness = 1.0f;
    float m_FadeSpeed = 3.0f;
    BitField m_IgnoreLayers;
    bool m_Directional = false;
    int m_Handle = -1;
};

// A camera draws flares only with an enabled flare layer on its object.
class FlareLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(FlareLayer, Behaviour, 124, "FlareLayer", false)
public:
    FlareLayer(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

protected:
    void AddToManager() override;
    void RemoveFromManager() override;
};

// Registers the flare classes.
void RegisterFlareClasses();
// The camera's flares, when its object has an enabled flare layer.
void RenderCameraFlares(Camera& camera);

template <class TransferFunction> void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture");
    transfer.Transfer(m_TextureLayout, "m_TextureLayout");
    transfer.Transfer(m_Elements, "m_Elements");
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
}

template <class TransferFunction> void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_FadeSpeed, "m_FadeSpeed");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
    transfer.Align();
}

template <class TransferFunction> void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
