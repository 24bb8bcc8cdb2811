#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Geometry/Renderers/LineBuilder.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

namespace Korva
{
class Material;
}

struct HaloEntry
{
    Vector3f position = Vector3f(0, 0, 0);
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
    float size = 1.0f;
    int handle = 0;
    int layerMask = 1;
};

// Halos of one strip: 3120 halos of 21 vertices stay within 65535 vertices.
const int kMaxHalos = 3120;
const int kHaloVertexCount = 21;

// Writes the strip of the first kMaxHalos entries that lie wholly in front
// of the camera on a layer it renders (21 vertices each, camera space) and
// returns how many halos it wrote.
int BuildHaloVertices(const HaloEntry* entries, int count, const Matrix4x4f& worldToCamera, uint32_t cullingMask,
                      StreamVertex* out);

// The level's halos (of Halo components and of lights), drawn for every
// camera in one strip as the camera renderable at order 3000.
class HaloManager : public LevelGameManager, public Renderable
{
    DECLARE_OBJECT_CLASS(HaloManager, LevelGameManager, 127, "HaloManager", false)
public:
    HaloManager(MemLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    ~HaloManager() override;
    DECLARE_OBJECT_SERIALIZE()
    void PostLoad(int mode) override;

    // A new entry's handle: one past the last entry's, 1 for an empty list.
    int AddHalo();
    // An unknown handle changes nothing.
    void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, int layerMask);
    void DeleteHalo(int handle);
    const std::vector<HaloEntry>& GetEntries() const { return m_Halos; }

    void RenderRenderable(const CameraCullOutput& cull) override;

private:
    std::vector<HaloEntry> m_Halos;
};

// A process-wide material (hidden, not saved) of the named shader, kept by
// its instance id in materialID and made again when it is gone; null while
// the script mapper does not know the shader.
Korva::Material* FindOrMakeHiddenMaterial(const char* shaderName, int32_t& materialID);

// The level's halo manager, or null.
HaloManager* GetHaloManager();
// The halo material, made from "Hidden/Internal-Halo" on the first call
// that finds the shader; null while it cannot be found.
Korva::Material* GetHaloMaterial();

// A glowing disc around its game object.
class Halo : public Behaviour
{
    DECLARE_OBJECT_CLASS(Halo, Behaviour, 122, "Halo", false)
public:
    Halo(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~Halo() override;
    static void InitializeClass();
    void Reset() override;
    void PostLoad(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    void OnTransformChanged();
    int GetHandle() const { return m_Handle; }
    const ColorRGBA32& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA32& color) { m_Color = color; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void Refresh();
    ColorRGBA32 m_Color = ColorRGBA32(128, 128, 128, 255);
    float m_Size = 5.0f;
    int m_Handle = 0;
};

// A camera's marker for halos; enabling it changes nothing.
class HaloLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(HaloLayer, Behaviour, 125, "HaloLayer", false)
public:
    HaloLayer(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()
};

// Registers the halo classes and the lights' halo hooks.
void RegisterHaloClasses();

template <class TransferFunction> void HaloManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template <class TransferFunction> void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_Size, "m_Size");
}

template <class TransferFunction> void HaloLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
