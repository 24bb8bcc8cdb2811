/*
 * Chooses a camera's sky material and draws it as a cube centred on the camera. Two hooks connect
 * this to camera rendering: one asks whether a material is found, the other looks it up again and
 * draws. The component holds its material as an instance id and resolves it on use, so a material
 * that is gone reads as null. Drawing replaces the device's world and projection matrices and puts
 * the saved ones back afterwards.
 */
#include "Runtime/Camera/Skybox.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_OBJECT_SERIALIZE(Skybox)

using Korva::Material;

namespace
{
// Six faces of four corners: position x, y, z and texture u, v.
const float kSkyCube[6][4][5] = {
    {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0}},     // +z
    {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}}, // -z
    {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}},     // +x
    {{-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}}, // -x
    {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}},     // +y
    {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}}, // -y
};

Material* ResolveMaterial(int32_t instanceID)
{
    return instanceID ? PPtr<Material>(instanceID).Dereference() : nullptr;
}
} // namespace

Material* Skybox::GetMaterial() const
{
    return ResolveMaterial(m_CustomSkybox.m_InstanceID);
}

void Skybox::SetMaterial(Material* material)
{
    m_CustomSkybox.m_InstanceID = material ? material->GetInstanceID() : 0;
}

Material* GetCameraSkyboxMaterial(const Camera& camera)
{
    // A component that is missing, disabled or without a live material falls through to the render
    // settings, so an empty Skybox does not blank the sky.
    if (Korva::GameObject* go = camera.GetGameObjectPtr())
        if (Skybox* sky = CastToClass<Skybox>(go->FindComponentDerivedFrom(Skybox::GetClassIDStatic())))
            if (sky->GetEnabled())
                if (Material* material = sky->GetMaterial())
                    return material;
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings ? ResolveMaterial(settings->GetSkyboxMaterialID()) : nullptr;
}

void DrawSkybox(Material* material, const Camera& camera)
{
    if (!material || !IsGfxDevice())
        return;
    Shader* shader = material->GetShader();
    Glimweave::IntShader* parsed = shader ? shader->GetIntShader() : nullptr;
    if (!parsed || parsed->GetSubShaderCount() == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);

    // With near 0.3 and far 1000, the near plane becomes 0.003 and the cube's faces lie 10,000
    // units from the camera.
    const float nearPlane = 0.01f * camera.GetNear();
    const float size = 10.0f * camera.GetFar();
    Matrix4x4f projection;
    if (camera.GetOrthographic())
        projection.SetIdentity();
    else
        projection = camera.CalculateProjectionMatrixWithNear(nearPlane);
    // The far plane at infinity: the cube never clips, whatever its size.
    projection.Get(2, 2) = -0.999999f;
    // Under perspective, the three entries give a point at view depth d the value z/w = 0.999999 -
    // 1.999999 * nearPlane / d: -1 at the near plane, and just below 1 however far out the cube
    // reaches.
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = -1.999999f * nearPlane;

    Matrix4x4f world;
    world.SetScale(Vector3f(size, size, size));
    const Vector3f position = camera.GetPosition();
    // Moving the cube with the camera cancels the camera's position, so the sky shifts with
    // rotation but not with travel.
    world.Get(0, 3) = position.x;
    world.Get(1, 3) = position.y;
    world.Get(2, 3) = position.z;
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);

    const int passes = parsed->GetActiveSubShader().GetPassCount();
    const int sub = parsed->GetActiveSubShaderIndex();
    if (passes == 6)
    {
        // The material's pass order must match kSkyCube: pass 0 paints +z, pass 1 -z, pass 4 +y. A
        // pass that cannot be set leaves out its own face and the loop goes on.
        for (int face = 0; face < 6; ++face)
        {
            if (!material->SetPassWithShader(face, shader, sub))
                continue;
            device.ImmediateBegin(kPrimitiveQuads);
            for (const float* v : kSkyCube[face])
            {
                device.ImmediateTexCoord(0, v[3], v[4], 0.0f);
                device.ImmediateVertex(v[0], v[1], v[2]);
            }
            device.ImmediateEnd();
        }
    }
    else
    {
        for (int pass = 0; pass < passes; ++pass)
        {
            if (!material->SetPassWithShader(pass, shader, sub))
                continue;
            device.ImmediateBegin(kPrimitiveQuads);
            for (const auto& face : kSkyCube)
                for (const float* v : face)
                {
                    // Every unit looks the cube up by direction.
                    device.ImmediateTexCoordAll(v[0], v[1], v[2]);
                    // The same corner serves as direction and position; the world matrix scales
                    // the position up from 1 to size.
                    device.ImmediateVertex(v[0], v[1], v[2]);
                }
            device.ImmediateEnd();
        }
    }
    RestoreDeviceMatrices(saved);
}

void InstallSkyboxHooks()
{
    // Starting from the current hooks keeps the other entries as they are; a fresh struct would
    // overwrite them.
    CameraRenderHooks hooks = GetCameraRenderHooks();
    hooks.hasSkybox = [](const Camera& camera) { return GetCameraSkyboxMaterial(camera) != nullptr; };
    hooks.drawSkybox = [](Camera& camera) { DrawSkybox(GetCameraSkyboxMaterial(camera), camera); };
    SetCameraRenderHooks(hooks);
}
