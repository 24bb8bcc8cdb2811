/*
 * Serves drawing that happens outside the camera's render loops: grab passes, immediate mesh draws
 * and the view matrix they use. GrabPassHook receives a query from the shader code and, for an
 * apply query, runs ApplyGrabPass, which copies the frame into a pooled texture, binds it globally
 * and gives it a matrix for its coordinates. The copies stay in two file-level variables until
 * ClearGrabTextures returns them to the pool or ResetGrabTextures forgets them.
 * InstallCameraDrawServices must run first, since it hands these functions to the other modules.
 */
#include "Runtime/Camera/CameraDrawServices.h"

#include <utility>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/ImmediateDrawing.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace
{
// The texture unnamed grab passes fill, and the named ones by property id.
RenderTexture* s_SharedGrabTexture = nullptr;
// Holds at most one texture per id, since ApplyGrabPass appends only after its search finds none.
// The textures come from the temporary pool and go back to it.
std::vector<std::pair<int32_t, RenderTexture*>> s_NamedGrabTextures;

Camera* CurrentCamera()
{
    return HasRenderManager() ? GetRenderManager().GetCurrentCamera() : nullptr;
}

RenderTexture* GetGrabTemporary(const Camera& camera, int width, int height)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (!pool)
        return nullptr;
    const int colorFormat = camera.GetUsingHDR() ? kRTFormatDefaultHDR : kRTFormatDefault;
    return pool->Get(width, height, 2, colorFormat, 0, 0, 1);
}

// Copies the current camera's part of the frame into the pass's texture and
// binds it globally, with a texture matrix that maps clip space to the
// copy's coordinates.
void ApplyGrabPass(Glimweave::Pass& pass)
{
    Camera* camera = CurrentCamera();
    GfxDevice* device = GetGfxDevicePtr();
    if (!camera || !device)
        return;
    int width, height;
    // The active texture's size wins. On the screen the camera's rectangle is rounded instead, so
    // a width of 639.6 becomes int(640.1) = 640.
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = active->GetPixelWidth();
        height = active->GetPixelHeight();
    }
    else
    {
        const Rectf rect = camera->GetPixelRect();
        width = int(rect.width + 0.5f);
        height = int(rect.height + 0.5f);
    }

    const int32_t id = pass.m_GrabTextureID;
    RenderTexture* texture = nullptr;
    bool fill = true;
    // Unnamed grabs copy the frame anew at each pass, giving back the previous texture first. A
    // named grab copies once: later passes with that id find the stored texture and clear fill, so
    // they see the frame as it was at the first one.
    if (id == -1)
    {
        if (s_SharedGrabTexture)
            if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
                pool->Release(s_SharedGrabTexture);
        s_SharedGrabTexture = texture = GetGrabTemporary(*camera, width, height);
    }
    else
    {
        for (const auto& named : s_NamedGrabTextures)
            if (named.first == id && named.second)
            {
                texture = named.second;
                fill = false;
                break;
            }
        if (fill)
        {
            texture = GetGrabTemporary(*camera, width, height);
            // A failed allocation is not stored, so the next pass with this id tries again.
            if (texture)
                s_NamedGrabTextures.emplace_back(id, texture);
        }
    }
    if (!texture)
        return;
    if (fill)
    {
        const PixelRect r = RoundRectToPixels(camera->GetPixelRect(false));
        texture->GrabPixels(r.x, r.y, r.width, r.height);
        texture->CorrectVerticalTexelSize(false);
    }
    texture->SetFilterMode(1);
    FastPropertyName name;
    if (id == -1)
        name.SetFromString("_GrabTexture");
    else
        name.index = id;
    texture->SetGlobalShaderProperty(name.GetName());
    Glimweave::TexEnv* env = Glimweave::GetGlobalProperties().FindTexEnv(name.index);
    if (!env)
        return;
    const float sy = device->IsRenderingToTexture() || device->UsesOpenGLTextureCoords() ? 0.5f : -0.5f;
    // S scales x, z by 0.5 and y by sy, then moves all three by 0.5.
    const float scale[3] = {0.5f, sy, 0.5f};
    const Matrix4x4f& p = camera->GetProjectionMatrix();
    Matrix4x4f m;
    for (int c = 0; c < 4; ++c)
    {
        // Adding half of row 3, which is clip w, makes the offset survive the divide by w: clip x
        // of -w, 0 and w become 0, 0.5 and 1. With sy at -0.5 the y ends swap, so clip y of w
        // gives 0.
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) = scale[r] * p.Get(r, c) + 0.5f * p.Get(3, c);
        m.Get(3, c) = p.Get(3, c);
    }
    env->SetMatrix(m.GetPtr());
    env->SetTexGen(3);
}

// A can-run query gets its answer from the result, while an apply query does its work and still
// returns false, so that result tells nothing about success.
bool GrabPassHook(int query, Glimweave::Pass* pass)
{
    if (query == Glimweave::kGrabPassQueryCanRun)
        return RenderTexture::IsEnabled();
    if (query == Glimweave::kGrabPassQueryApply && pass)
        ApplyGrabPass(*pass);
    return false;
}

uint32_t ChannelMask(const VertexChannelMap& channels)
{
    return channels.sourceMask;
}
} // namespace

void ClearGrabTextures()
{
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
    {
        if (s_SharedGrabTexture)
            pool->Release(s_SharedGrabTexture);
        for (const auto& named : s_NamedGrabTextures)
            if (named.second)
                pool->Release(named.second);
    }
    // Forgetting the pointers keeps a later pass from binding a texture already handed back.
    ResetGrabTextures();
}

void ResetGrabTextures()
{
    s_SharedGrabTexture = nullptr;
    s_NamedGrabTextures.clear();
}

void InstallCameraDrawServices()
{
    Glimweave::SetGrabPassHook(&GrabPassHook);
    // Destroying every temporary at once leaves the grab copies dangling.
    SetTemporariesDestroyedFunction(&ResetGrabTextures);
    ImmediateMeshFunctions mesh;
    mesh.getSubMeshCount = [](Mesh& m) { return int(m.GetSubMeshCount()); };
    mesh.getSubMesh = [](Mesh& m, int index)
    {
        const SubMesh& s = m.GetSubMesh(uint32_t(index));
        SubMeshDrawRecord record;
        record.firstIndexByte = s.firstByte;
        record.indexCount = s.indexCount;
        record.topology = s.topology;
        record.firstVertex = s.firstVertex;
        record.vertexCount = s.vertexCount;
        return record;
    };
    mesh.getSharedVBO = [](Mesh& m, const VertexChannelMap& channels) { return m.GetSharedVBO(ChannelMask(channels)); };
    SetImmediateMeshFunctions(mesh);
    // Returns false and leaves the matrix unwritten when no camera is current.
    SetImmediateCameraViewFunction(
        [](Matrix4x4f* worldToCamera)
        {
            Camera* camera = CurrentCamera();
            if (!camera)
                return false;
            *worldToCamera = camera->GetWorldToCameraMatrix();
            return true;
        });
}
