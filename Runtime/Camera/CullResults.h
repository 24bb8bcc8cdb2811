#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Occlusion/OcclusionCulling.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"

class Camera;
class Shader;
struct CameraCullOutput;

// One drawable entry of the scene table, of a one-frame draw list or of the
// terrain list.
struct RendererNode
{
    BaseRenderer* renderer = nullptr;
    int32_t layer = 0;
    int32_t staticIndex = -1;
    int32_t lodGroupIndex = 0;
    uint32_t lodMask = 0;
    uint8_t willRender = 0;
    uint8_t boundsDirty = 0;
    uint8_t pendingRemoval = 0;
};

// A view over parallel node and bounds arrays.
struct RendererNodeSet
{
    const AABB* bounds = nullptr;
    const RendererNode* nodes = nullptr;
    int count = 0;
};

// Visible node indices of one node set.
struct CullIndexList
{
    int* indices = nullptr;
    int size = 0;
    int capacity = 0;

    CullIndexList() = default;
    CullIndexList(const CullIndexList&) = delete;
    CullIndexList& operator=(const CullIndexList&) = delete;
    ~CullIndexList() { Free(); }
    // An aligned array of n indices, size 0.
    void Allocate(int n);
    void Free();
};

struct VisibleNode : TransformInfo
{
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;
};

enum
{
    kNodeSetStatic = 0,
    kNodeSetDynamic = 1,
    kNodeSetSceneIntermediate = 2,
    kNodeSetCameraIntermediate = 3,
    kNodeSetTerrain = 4,
    kNodeSetCount = 5
};

enum CullingDistanceMode
{
    kCullDistanceNone = 0,
    kCullDistancePlanar = 1,
    kCullDistanceSpherical = 2
};

struct SceneCullingParameters
{
    Vector3f lodPosition = Vector3f(0, 0, 0);
    float fieldOfView = 60.0f;
    float orthoSize = 5.0f;
    float pixelHeight = 0.0f;
    Plane planes[10];
    int planeCount = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    float layerFarDistances[32] = {};
    int distanceMode = kCullDistanceNone;
    bool orthographic = false;
    Vector3f lightDirection = Vector3f(0, 0, 0);
    Matrix4x4f worldToClip;
    Vector3f position = Vector3f(0, 0, 0);
    RendererNodeSet nodeSets[kNodeSetCount];
    const uint8_t* lodMasks = nullptr;
    int lodMaskCount = 0;
    bool useOcclusionCulling = false;
    bool occlusionForShadows = false;
    bool occlusionForLights = false;
    bool lightmapFlag = false;
    bool needsPerObjectLights = false;
    bool cullLights = false;
    int renderingPath = 1;
    CameraCullOutput* cullOutput = nullptr;
    const OcclusionData* occlusionData = nullptr;
    int occlusionParameterA = 0;
    const OcclusionQuery* occlusionQuery = nullptr;
    int occlusionParameterB = 0;
};

// One camera's shadow set-up: the region in which shadows are visible and
// the camera values the shadow maps are fitted to. Made right after the
// camera's cull; the shadow-map renderer fills the cascade fields.
struct ShadowCullData
{
    Camera* camera = nullptr;
    Matrix4x4f shadowClipToWorld;
    Matrix4x4f shadowWorldToClip;
    Matrix4x4f cameraWorldToClip;
    Vector3f eyePos = Vector3f(0, 0, 0);
    Vector3f viewDir = Vector3f(0, 0, 1);
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    // The far plane at distance s along the view is (normal, farPlaneBase + s).
    float farPlaneBase = 0.0f;
    Plane cameraFarPlanes[6] = {};
    // The far plane (the last) sits at the shadow distance: the range plane.
    Plane shadowPlanes[6] = {};
    Vector3f sphereCenter = Vector3f(0, 0, 0);
    float sphereRadius = 0.0f;
    float sphereRadiusSq = 0.0f;
    bool useSphere = false;
    float shadowDistance = 0.0f;
    float projectionNear = 0.3f;
    float projectionFar = 1000.0f;
    float shadowDistanceRatio = 0.0f;
    // The camera's clip planes (the light culling reads them).
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    // The camera's cull output when it has an occlusion query, else null.
    CameraCullOutput* cullOutput = nullptr;
    const SceneCullingParameters* sceneCullParameters = nullptr;
    Shader* replacementShader = nullptr;
    int replacementTag = 0;
    bool hasReplacementTag = false;
    int cascadeCount = 1;
    float splitDistances[5] = {};
    float splitFractions[5] = {};
    struct SplitSphere
    {
        Vector3f center;
        float radiusSq;
    };
    SplitSphere splitSpheres[4] = {};
    int resolutionShift = 0;
};

// One camera's cull: made empty before the cull, destroyed after the
// camera's render.
struct CameraCullOutput
{
    CullIndexList indexLists[kNodeSetCount];
    // The kit's output for this camera (null without occlusion data), with
    // the storage of its cluster list.
    OcclusionVisibility* occlusionVisibility = nullptr;
    OcclusionIndexList occlusionObjects;
    OcclusionIndexList occlusionClusters;
    std::vector<int> occlusionClusterStorage;
    std::vector<VisibleNode> visibleNodes;
    VisibleLightSet visibleLights;
    std::vector<int32_t> objectLightIndices;
    std::vector<int32_t> objectLightOffsets;
    std::vector<int32_t> shadowedLights;
    SceneCullingParameters sceneCullParameters;
    std::vector<uint8_t> lodMasks;
    std::vector<float> lodFades;
    std::vector<RendererNode> terrainNodes;
    std::vector<AABB> terrainBounds;
    ShadowCullData* shadowCullData = nullptr;
    Shader* replacementShader = nullptr;
    int replacementTag = 0;
    bool hasReplacementTag = false;

    CameraCullOutput() = default;
    CameraCullOutput(const CameraCullOutput&) = delete;
    CameraCullOutput& operator=(const CameraCullOutput&) = delete;
    ~CameraCullOutput();
};
