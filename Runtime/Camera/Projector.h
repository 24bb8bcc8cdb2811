#pragma once

#include <cstdint>

#include "Runtime/Camera/InstanceReference.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

class Shader;
namespace Korva
{
class Material;
}

// What one projector draw needs: the matrices that take a renderer's world
// matrix into projector space, the material and its first sub-shader's
// pass count.
struct ProjectorSettings
{
    Matrix4x4f projectorMatrix; // points to texture coordinates 0..1 across the frustum
    Matrix4x4f distanceMatrix;  // first coordinate: local depth over the far plane
    Matrix4x4f clipMatrix;      // first coordinate: local depth from near (0) to far (1)
    Matrix4x4f cullMatrix;      // the frustum as a clip matrix
    Korva::Material* material = nullptr;
    Shader* shader = nullptr;
    int passCount = 0;
};

// Throws its material onto the visible renderers inside its frustum: while
// enabled it is a camera renderable at its material's queue, and draws each
// touched renderer once more per pass of the material.
class Projector : public Behaviour, public Renderable
{
    DECLARE_OBJECT_CLASS(Projector, Behaviour, 119, "Projector", false)
public:
    Projector(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~Projector() override;

    static void InitializeClass();
    void Reset() override;
    void CheckConsistency() override;
    DECLARE_OBJECT_SERIALIZE()

    void RenderRenderable(const CameraCullOutput& cull) override;

    Matrix4x4f GetProjectionMatrix() const;
    // False (and nothing set) when the material has no usable shader.
    bool SetupProjectorSettings(Korva::Material* material, ProjectorSettings& settings) const;
    // The render-manager key the projector registers at.
    int GetRenderOrder() const;

    // Setters store the field only; a new material's queue counts from the
    // next registration.
    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float v) { m_NearClipPlane = v; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float v) { m_FarClipPlane = v; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float v) { m_FieldOfView = v; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float v) { m_AspectRatio = v; }
    bool GetOrthographic() const { return m_Orthographic != 0; }
    void SetOrthographic(bool v) { m_Orthographic = v ? 1 : 0; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float v) { m_OrthographicSize = v; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(uint32_t v) { m_IgnoreLayers.m_Bits = v; }
    int32_t GetMaterialID() const { return m_Material.m_InstanceID; }
    void SetMaterialID(int32_t id) { m_Material.m_InstanceID = id; }
    Korva::Material* GetMaterial() const;

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    uint8_t m_Orthographic = 0;
    float m_OrthographicSize = 10.0f;
    MaterialReference m_Material;
    BitField m_IgnoreLayers;
};

template <class TransferFunction> void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane");
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane");
    transfer.Transfer(m_FieldOfView, "m_FieldOfView");
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}
