#pragma once

#include "Runtime/Camera/InstanceReference.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

class Camera;
namespace Korva
{
class Material;
}

// A camera's own sky: when enabled on the camera's game object, its
// material replaces the render settings' sky for that camera.
class Skybox : public Behaviour
{
    DECLARE_OBJECT_CLASS(Skybox, Behaviour, 45, "Skybox", false)
public:
    Skybox(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    // The custom material, or null when unset or gone.
    Korva::Material* GetMaterial() const;
    void SetMaterial(Korva::Material* material);

private:
    MaterialReference m_CustomSkybox;
};

// The sky material the camera clears with: its enabled Skybox component's
// material when it has one, else the render settings' sky; null for none.
Korva::Material* GetCameraSkyboxMaterial(const Camera& camera);

// Draws a huge cube around the camera with the material on the device's
// current target and viewport; a material whose active sub-shader has six
// passes draws face i with pass i, any other draws the whole cube once per
// pass. A null material draws nothing.
void DrawSkybox(Korva::Material* material, const Camera& camera);

// The camera's sky hooks.
void InstallSkyboxHooks();

template <class TransferFunction> void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", 0x800);
}
