#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
class Shader;
class RenderTexture;
struct CameraCullOutput;
struct ShadowCullData;
struct VisibleNode;
namespace Korva
{
class Material;
}

// One draw of one renderer's material slot, as the loops sort and draw it.
struct RenderObjectData
{
    Korva::Material* material = nullptr;
    int16_t queue = 0;
    int16_t subsetIndex = 0;
    int16_t subShaderIndex = -1;
    int16_t materialIndex = 0;
    uint16_t lightmapIndex = 255;
    int32_t staticBatchIndex = 0;
    // Larger is nearer.
    float distance = 0.0f;
    float viewDepth = 0.0f;
    const VisibleNode* visibleNode = nullptr;
    Shader* shader = nullptr;
    uint32_t sortingKey = 0;

    // The two halves of the renderer's sorting key.
    int16_t GetSortingLayer() const { return int16_t(sortingKey & 0xFFFFu); }
    int16_t GetSortingOrder() const { return int16_t(sortingKey >> 16); }
};
typedef std::vector<RenderObjectData> RenderObjectDataList;

// The loops' common leading keys: sorting layer, sorting order, queue (all
// ascending); -1, 0 or 1.
inline int CompareLayerOrderQueue(const RenderObjectData& A, const RenderObjectData& B)
{
    if (A.GetSortingLayer() != B.GetSortingLayer())
        return A.GetSortingLayer() < B.GetSortingLayer() ? -1 : 1;
    if (A.GetSortingOrder() != B.GetSortingOrder())
        return A.GetSortingOrder() < B.GetSortingOrder() ? -1 : 1;
    if (A.queue != B.queue)
        return A.queue < B.queue ? -1 : 1;
    return 0;
}

// The slots of a shader's per-path sub-shader choice, which the loops read
// for the sub-shader a record draws with.
enum PathSubShaderSlot
{
    kPathSlotVertexLit = 0,
    kPathSlotVertexLitLightmapped = 1,
    kPathSlotForward = 2,
    kPathSlotPrePass = 3
};

// An object's instance id, 0 for none: the loops order records by it.
template <typename T> inline int InstanceIDOrZero(const T* o)
{
    return o ? o->GetInstanceID() : 0;
}

// How a loop orders records of one static batch against another.
enum StaticBatchOrder
{
    kStaticBatchesDescending,
    kStaticBatchesAscending
};

// The material state the loops order records by after their leading keys:
// lightmap, static batch, material slot (outside batches), then the shader
// (where the loop draws several shaders' passes together), the material and
// the item's pass; -1, 0 or 1.
template <typename PassItem>
inline int CompareMaterialState(const RenderObjectData& A, const RenderObjectData& B, const PassItem& a,
                                const PassItem& b, StaticBatchOrder batches, bool byShader)
{
    if (A.lightmapIndex != B.lightmapIndex)
        return A.lightmapIndex < B.lightmapIndex ? -1 : 1;
    if (A.staticBatchIndex != B.staticBatchIndex)
        return (batches == kStaticBatchesAscending) == (A.staticBatchIndex < B.staticBatchIndex) ? -1 : 1;
    if (A.staticBatchIndex == 0 && uint16_t(A.materialIndex) != uint16_t(B.materialIndex))
        return uint16_t(A.materialIndex) < uint16_t(B.materialIndex) ? -1 : 1;
    if (byShader)
    {
        const int sa = InstanceIDOrZero(A.shader), sb = InstanceIDOrZero(B.shader);
        if (sa != sb)
            return sa < sb ? -1 : 1;
    }
    const int ma = InstanceIDOrZero(A.material), mb = InstanceIDOrZero(B.material);
    if (ma != mb)
        return ma < mb ? -1 : 1;
    if (a.GetPassIndex() != b.GetPassIndex())
        return unsigned(a.GetPassIndex()) < unsigned(b.GetPassIndex()) ? -1 : 1;
    return 0;
}

// The two draw orders of a loop's pass items, total orders over records
// and items. Opaque: leading keys, first passes first, material state,
// near before far, list order. Transparent: leading keys, far before near,
// first passes first, material state, list order.
template <typename PassItem>
inline bool OpaquePassItemLess(const RenderObjectDataList& objects, const PassItem& a, const PassItem& b,
                               StaticBatchOrder batches, bool byShader)
{
    const RenderObjectData& A = objects[size_t(a.objectIndex)];
    const RenderObjectData& B = objects[size_t(b.objectIndex)];
    if (int c = CompareLayerOrderQueue(A, B))
        return c < 0;
    if (a.IsFirstPass() != b.IsFirstPass())
        return a.IsFirstPass();
    if (int c = CompareMaterialState(A, B, a, b, batches, byShader))
        return c < 0;
    if (A.distance != B.distance)
        return A.distance > B.distance;
    return a.objectIndex < b.objectIndex;
}

template <typename PassItem>
inline bool TransparentPassItemLess(const RenderObjectDataList& objects, const PassItem& a, const PassItem& b,
                                    StaticBatchOrder batches, bool byShader)
{
    const RenderObjectData& A = objects[size_t(a.objectIndex)];
    const RenderObjectData& B = objects[size_t(b.objectIndex)];
    if (int c = CompareLayerOrderQueue(A, B))
        return c < 0;
    if (A.distance != B.distance)
        return A.distance < B.distance;
    if (a.IsFirstPass() != b.IsFirstPass())
        return a.IsFirstPass();
    if (int c = CompareMaterialState(A, B, a, b, batches, byShader))
        return c < 0;
    return a.objectIndex < b.objectIndex;
}

// What one camera's frame builds from its cull: the records of the opaque
// and transparent queues, kept between frames for their storage.
struct RenderLoop
{
    Camera* camera = nullptr;
    CameraCullOutput* cullOutput = nullptr;
    ShadowCullData* shadowCullData = nullptr;
    Matrix4x4f worldToCamera;
    Rectf renderRect;
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    bool sortByViewDepth = false;
    int queueStart = 0;
    int queueEnd = 0;
    RenderObjectDataList opaqueList;
    RenderObjectDataList transparentList;
    RenderTexture* temporaries[8] = {};
    int temporaryCount = 0;
    // The camera's image filters, made on first use.
    struct ImageFilters* imageFilters = nullptr;

    static RenderLoop* Create(Camera& camera);
    static void Destroy(RenderLoop* loop);
    // The frame's start: the cull output kept, the camera's view matrix,
    // render rectangle, position and transparency sorting copied, and the
    // temporaries of a previous frame released.
    void Setup(CameraCullOutput& cull);
    void AddTemporary(RenderTexture* texture);
    void ReleaseTemporaries();
    struct ImageFilters& GetImageFilters();
    // Draws the records into the depth target (unless its depth counts as
    // drawn) and the depth-normals target that a loop made, with the
    // camera's depth shaders where the camera asks for those textures; the
    // camera's targets are set up again with setupOptions after each.
    static void RenderDepthTextures(Camera& camera, RenderTexture* depthTarget, RenderTexture* depthNormalsTarget,
                                    const RenderObjectDataList& records, bool depthTargetIsPlain,
                                    bool depthAlreadyRendered, int setupOptions);
};

// Queues up to this one are opaque.
const int kLastOpaqueQueue = 2500;
const int kQueueEnd = 5000;

// Rendering paths as the cull output records them.
enum
{
    kLoopPathVertexLit = 0,
    kLoopPathForward = 1,
    kLoopPathDeferred = 2
};

// The cull's light indices of a visible node of it (count 0 and null when
// the cull has none for it).
const int32_t* GetNodeLightIndices(const CameraCullOutput& cull, const VisibleNode& node, int32_t& count);

// Splits the cull into records (step one of a camera's frame); public so
// that the record building can be checked on its own.
void BuildRenderObjectLists(RenderLoop& loop, CameraCullOutput& cull);
// Draws the camera's cull with the loop of its rendering path.
void DoRenderLoop(RenderLoop& loop, int renderingPath, CameraCullOutput& cull);
// Installs the loops as the camera's render hooks.
void InstallRenderLoopHooks();
