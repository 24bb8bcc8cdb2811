#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Math/Vector4.h"

class Light;
struct VisibleLight;
namespace Korva
{
class Material;
}

// One renderer that throws a shadow for the light being rendered: its parts
// are [partsStart, partsEnd) of the part list; bit i of the cascade mask
// says it is drawn into cascade i.
struct ShadowCasterData
{
    const RendererNode* node = nullptr;
    AABB worldAABB;
    int partsStart = 0;
    int partsEnd = 0;
    uint32_t visibleCascades = 1;
};

// One material slot of a caster that has a shadow-caster pass.
struct ShadowCasterPartData
{
    int subMeshIndex = 0;
    int subShaderIndex = 0;
    Shader* shader = nullptr;
    Korva::Material* material = nullptr;
};

typedef std::vector<ShadowCasterData> ShadowCasters;
typedef std::vector<ShadowCasterPartData> ShadowCasterParts;

// The planes that bound the casters of one light.
struct ShadowCasterCullPlanes
{
    enum
    {
        kMaxPlanes = 10
    };
    Plane planes[kMaxPlanes];
    int count = 0;
};

// One cascade as the shadow-map renderer fits it.
struct ShadowCascadeInfo
{
    bool enabled = false;
    Matrix4x4f lightMatrix;
    Matrix4x4f projMatrix;
    Matrix4x4f shadowMatrix;
    Vector3f outerSphereCenter = Vector3f(0, 0, 0);
    float outerSphereRadius = -1e9f;
    float minViewDistance = 0.0f;
    float maxViewDistance = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
};

// The camera's shadow record: the receiver region, its planes and sphere.
void CalculateShadowCullData(Camera& camera, const Vector3f& cameraPosition, Shader* replacementShader,
                             int replacementTag, bool hasReplacementTag, const SceneCullingParameters& params,
                             ShadowCullData& out);
// The shadow sphere of the stable fit; false (outputs untouched) with the
// close fit.
bool CalculateShadowSphere(const Camera& camera, Vector3f& center, float& radius);
// The forward offset factor of the shadow sphere: at most 0.4.
float CalculateShadowSphereOffset(const Camera& camera);
// "_LightShadowData" and "korva_ShadowFadeCenterAndType"; true when the
// shadow sphere is in use.
bool CalculateShadowFade(const Camera& camera, float shadowStrength, Vector4f& fade, Vector4f& fadeCenterAndType);
// Whether a receiver's bounds can be in shadow.
bool IsInShadowRange(const ShadowCullData& data, const AABB& bounds);

// The caster planes of a light: the camera planes that face it and the
// silhouette planes between them. skip[i] leaves camera plane i out.
void CalculateShadowCasterCullPlanes(const Plane cameraPlanes[6], const Matrix4x4f& clipToWorld,
                                     const Vector3f& eyePos, float nearRatio, float farRatio, int lightType,
                                     const Vector3f& lightVector, const bool skip[6], ShadowCasterCullPlanes& out);
// The per-light scene cull for casters into out's index lists.
void CullShadowCasters(const Light& light, const ShadowCullData& data, bool skipLightmapped, CameraCullOutput& out);
// The per-node caster filter.
bool IsShadowCaster(const ShadowCullData& data, bool skipLightmapped, uint32_t layerMask, const RendererNode& node,
                    const AABB& bounds);
// The casters and parts of the visible lists; directional lights grow the
// caster bounds by the casters inside the camera's frustum.
void CollectShadowCasters(const Light& light, const ShadowCullData& data, const CameraCullOutput& visible,
                          MinMaxAABB& casterBounds, ShadowCasters& casters, ShadowCasterParts& parts);
// Narrows each caster's cascade mask to the cascades it can reach.
void AssignCasterCascades(ShadowCasters& casters, const ShadowCascadeInfo* cascades, int cascadeCount,
                          const Matrix4x4f& lightToWorld, const ShadowCullData& data);
