/*
 * Runs one camera's frame from its cull output. BuildRenderObjectLists turns visible nodes into
 * one record per material slot and splits them by queue into an opaque and a transparent list.
 * DoRenderLoop then draws the opaque half, the skybox, the image filters and the transparent half,
 * in that order. The RenderLoop object carries the view data, queue range and lists between these
 * steps, so Setup has to run before the lists are built. InstallRenderLoopHooks connects all this
 * to the camera and the batch renderer.
 */
#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RenderLoops/ReplacementRendering.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

using Korva::Material;

RenderLoop* RenderLoop::Create(Camera& camera)
{
    // The loop keeps a plain pointer to the camera and does not own it.
    RenderLoop* loop = new RenderLoop();
    loop->camera = &camera;
    return loop;
}

void RenderLoop::Destroy(RenderLoop* loop)
{
    // Null is accepted. The filters exist only if GetImageFilters was called, and their targets
    // are released while the object is still alive.
    if (loop && loop->imageFilters)
    {
        loop->imageFilters->ReleaseTargets();
        delete loop->imageFilters;
    }
    delete loop;
}

ImageFilters& RenderLoop::GetImageFilters()
{
    if (!imageFilters)
        imageFilters = new ImageFilters();
    return *imageFilters;
}

void RenderLoop::AddTemporary(RenderTexture* texture)
{
    // Textures recorded here are handed back by ReleaseTemporaries; the array has room for eight.
    if (temporaryCount < 8)
        temporaries[temporaryCount++] = texture;
}

void RenderLoop::RenderDepthTextures(Camera& camera, RenderTexture* depthTarget, RenderTexture* depthNormalsTarget,
                                     const RenderObjectDataList& records, bool depthTargetIsPlain,
                                     bool depthAlreadyRendered, int setupOptions)
{
    // Without a depth target the depth-normals target is skipped too, whatever its value.
    if (!depthTarget || records.empty() || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderTexture* current = camera.GetCurrentTargetTexture();
    const RenderSurfaceHandle currentDepth = current ? current->GetDepthSurface() : device.GetBackBufferDepthSurface();
    Shader* depthShader = nullptr;
    // Bit 0 of the mode asks for depth and bit 1 for depth-normals, so mode 3 runs both passes.
    // The shader is fetched last, once the cheaper conditions have passed.
    if (!depthAlreadyRendered && gGraphicsCaps.supportsDepthTextures && (camera.GetDepthTextureMode() & 1) &&
        (depthShader = GetDepthTextureShader()) != nullptr)
    {
        if (depthTargetIsPlain)
            RenderTexture::SetActive(depthTarget, 0, -1, 0);
        else
        {
            // A target that is not plain is bound as colour, paired with the depth surface the
            // camera is currently using.
            RenderSurfaceHandle color = depthTarget->GetColorSurface();
            RenderTexture::SetActiveTargets(1, &color, currentDepth, depthTarget, 0, -1, 0);
        }
        RenderRecordsWithReplacement(records, depthShader, "RenderType");
        camera.SetupRender(setupOptions);
    }
    Shader* depthNormalsShader = nullptr;
    // depthAlreadyRendered has no say here: it covers the depth pass alone.
    if (depthNormalsTarget && (camera.GetDepthTextureMode() & 2) &&
        (depthNormalsShader = GetDepthNormalsTextureShader()) != nullptr)
    {
        RenderSurfaceHandle color = depthNormalsTarget->GetColorSurface();
        RenderTexture::SetActiveTargets(1, &color, currentDepth, depthNormalsTarget, 0, -1, 0);
        RenderRecordsWithReplacement(records, depthNormalsShader, "RenderType");
        camera.SetupRender(setupOptions);
    }
}

void RenderLoop::ReleaseTemporaries()
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    // Without a pool the entries are just forgotten. Resetting the count is what keeps a second
    // call from releasing the same textures again, since the slots keep their old pointers.
    for (int i = 0; i < temporaryCount; ++i)
        if (temporaries[i] && pool)
            pool->Release(temporaries[i]);
    temporaryCount = 0;
}

namespace
{
// The render queue of a draw: the material's own queue when set, else the
// chosen shader's.
int QueueFor(const Material& material, Shader* shader, int subShader)
{
    // The material's own queue wins even under a replacement shader: 3000 on the material puts the
    // draw in the transparent list although the shader says 2000.
    if (material.GetCustomRenderQueue() >= 0)
        return material.GetCustomRenderQueue();
    if (subShader >= 0 && shader && shader->GetIntShader())
        return shader->GetIntShader()->GetSubShaderQueue(subShader);
    return shader ? shader->GetRenderQueue() : 2000;
}

// The subshader a replacement shader gives the material: 0 without a tag;
// with one, the first subshader whose tag value equals the material's, or
// -2 when the material is not drawn.
int ReplacementSubShader(const Material& material, Shader& replacement, const CameraCullOutput& cull)
{
    if (!cull.hasReplacementTag)
        return 0;
    Shader* own = material.GetShader();
    const int32_t value = own ? own->GetActiveSubShaderTagValue(cull.replacementTag) : -1;
    // Covers a material without a shader as well as one lacking the tag. The result is -2 because
    // -1 already means "no subshader chosen" in a record.
    if (value < 0)
        return -2;
    const int found = replacement.FindSubShaderWithTag(cull.replacementTag, value);
    return found >= 0 ? found : -2;
}
} // namespace

const int32_t* GetNodeLightIndices(const CameraCullOutput& cull, const VisibleNode& node, int32_t& count)
{
    count = 0;
    if (cull.visibleNodes.empty())
        return nullptr;
    // The index comes from pointer subtraction, so node must be a reference into cull.visibleNodes
    // itself; a copy would give a meaningless index.
    const size_t index = size_t(&node - cull.visibleNodes.data());
    // Offsets hold one entry more than the nodes they cover. With offsets 0, 2, 5, node 1 starts
    // at 2 and has 3 lights, while node 2 has no end entry and gets none.
    if (index + 1 >= cull.objectLightOffsets.size())
        return nullptr;
    const int32_t begin = cull.objectLightOffsets[index];
    count = cull.objectLightOffsets[index + 1] - begin;
    return cull.objectLightIndices.data() + begin;
}

void BuildRenderObjectLists(RenderLoop& loop, CameraCullOutput& cull)
{
    loop.opaqueList.clear();
    loop.transparentList.clear();
    Shader* replacement = cull.replacementShader;
    const Matrix4x4f& m = loop.worldToCamera;
    for (const VisibleNode& node : cull.visibleNodes)
    {
        if (!std::isfinite(node.invScale) || !node.renderer)
            continue;
        BaseRenderer& r = *node.renderer;
        const Vector3f c = node.worldAABB.m_Center;
        // View-space z of the bounds' centre, from the third row of the view matrix.
        const float z = c.x * m.Get(2, 0) + c.y * m.Get(2, 1) + c.z * m.Get(2, 2) + m.Get(2, 3);
        const Vector3f d = c - loop.cameraPosition;
        // Both forms grow towards the camera. The squared length is negated and needs no root: 5
        // units away gives -25, which is larger than -100 for 10 units.
        const float distance = loop.sortByViewDepth ? z : -(d.x * d.x + d.y * d.y + d.z * d.z);
        const int count = r.GetMaterialCount();
        for (int i = 0; i < count; ++i)
        {
            Material* material = r.GetMaterial(i).Dereference();
            // An empty slot draws with the default material; it is dropped only when there is no
            // default either.
            if (!material)
                material = Material::GetDefault();
            if (!material)
                continue;
            int subShader = -1;
            Shader* shader = material->GetShader();
            if (replacement)
            {
                subShader = ReplacementSubShader(*material, *replacement, cull);
                if (subShader == -2)
                    continue;
                shader = replacement;
            }
            RenderObjectData rec;
            rec.material = material;
            // This value also picks the list below: 2500 is still opaque, 2501 is transparent. The
            // subshader is passed only under replacement, otherwise the shader's overall queue
            // applies.
            rec.queue = int16_t(QueueFor(*material, shader, replacement ? subShader : -1));
            rec.subsetIndex = int16_t(r.GetSubsetIndex(i));
            rec.subShaderIndex = int16_t(subShader);
            rec.materialIndex = int16_t(i);
            rec.lightmapIndex = r.GetLightmapIndex();
            rec.staticBatchIndex = r.GetStaticBatchIndex();
            // A positive fudge makes the record count as farther: -25 with a fudge of 80 becomes
            // -105, behind one at -100.
            rec.distance = distance - r.GetSortingFudge();
            rec.viewDepth = -z;
            // Points into cull.visibleNodes, so that vector must stay unchanged while the records
            // are in use.
            rec.visibleNode = &node;
            rec.shader = shader;
            rec.sortingKey = r.GetSortingKey();
            (rec.queue <= kLastOpaqueQueue ? loop.opaqueList : loop.transparentList).push_back(rec);
        }
    }
}

void RenderLoop::Setup(CameraCullOutput& cull)
{
    cullOutput = &cull;
    shadowCullData = cull.shadowCullData;
    worldToCamera = camera->GetWorldToCameraMatrix();
    renderRect = camera->GetRenderTargetRect();
    cameraPosition = camera->GetPosition();
    const int sortMode = camera->GetTransparencySortMode();
    // Mode 2 forces view depth and mode 0 follows the camera's projection; other values sort by
    // distance from the camera position.
    sortByViewDepth = sortMode == 2 || (sortMode == 0 && camera->GetOrthographic());
    // Targets a previous frame of this camera left with the loop go back to
    // the pool before new ones are taken, so that none is lost.
    ReleaseTemporaries();
}

void DoRenderLoop(RenderLoop& loop, int renderingPath, CameraCullOutput& cull)
{
    Camera& camera = *loop.camera;
    loop.Setup(cull);
    BuildRenderObjectLists(loop, cull);
    const bool linear = GetEffectiveColorSpace() == 1;

    const bool vertexLit = renderingPath == kLoopPathVertexLit;
    // The deferred path also gets the forward loop here, for its transparent half.
    auto drawHalf = vertexLit ? &RenderVertexLitLoop : &RenderForwardLoop;
    loop.queueStart = 0;
    loop.queueEnd = kLastOpaqueQueue + 1;
    DeferredDepthTargets depthTargets;
    if (renderingPath == kLoopPathDeferred)
        depthTargets = RenderDeferredOpaqueHalf(loop, cull, linear);
    else
        drawHalf(loop, loop.opaqueList, true, linear, true);

    if (IsGfxDevice())
        GetGfxDevice().SetSRGBWrite(linear);
    // Drawn between the halves so that transparent surfaces can blend over it. sRGB writing is
    // switched on just for this draw, and only in linear colour space.
    camera.DrawSkybox();
    if (IsGfxDevice())
        GetGfxDevice().SetSRGBWrite(false);
    // At this point the filters see the opaque half and the skybox but no transparent draws.
    RunImageFilters(loop, camera.GetTargetTexture(), true);

    loop.queueStart = kLastOpaqueQueue + 1;
    loop.queueEnd = kQueueEnd;
    drawHalf(loop, loop.transparentList, false, linear, false);
    // Adds the transparent records to the depth textures. Only the deferred branch assigns
    // depthTargets; the other paths pass its defaults.
    RenderLoop::RenderDepthTextures(camera, depthTargets.depth, depthTargets.depthNormals, loop.transparentList,
                                    depthTargets.plainTarget, false, kRenderSetTarget | kRenderSecondImageFilterTarget);
    // The cull output belongs to the caller, so the loop drops its pointers when the frame ends.
    loop.cullOutput = nullptr;
    loop.shadowCullData = nullptr;
}

namespace
{
void CameraRenderLoop(Camera& camera, CameraCullOutput& cull)
{
    DoRenderLoop(camera.GetRenderLoop(), cull.sceneCullParameters.renderingPath, cull);
}
} // namespace

void InstallRenderLoopHooks()
{
    // The current hooks are read, changed and written back, so entries not set here keep their
    // values. The batch services below are handled the same way.
    CameraRenderHooks hooks = GetCameraRenderHooks();
    hooks.renderLoop = &CameraRenderLoop;
    hooks.processPendingSceneUpdates = &Renderer::ProcessPendingSceneUpdates;
    SetCameraRenderHooks(hooks);

    // The device's draw collector reaches the renderers through these.
    BatchRendererServices batch = GetBatchRendererServices();
    batch.rendererKind = [](const BaseRenderer* renderer) { return int(renderer->GetRendererType()); };
    batch.render = [](BaseRenderer* renderer, int subsetIndex, const VertexChannelMap& channels)
    { renderer->Render(subsetIndex, channels); };
    SetBatchRendererServices(batch);
}
