/*
 * Keeps a list of glowing discs and draws them for a camera in one triangle strip. A Halo
 * component takes a handle from the HaloManager when it is added, pushes its position, colour,
 * size and layer into that entry through Refresh, and gives the entry up on removal. When a camera
 * renders, the manager culls and fades the entries in camera space, writes them to a dynamic
 * vertex chunk and draws it with the hidden halo material.
 */
#include "Runtime/Camera/Halo.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Graphics/DynamicVBO.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_OBJECT_SERIALIZE(HaloManager)
IMPLEMENT_OBJECT_SERIALIZE(Halo)
IMPLEMENT_OBJECT_SERIALIZE(HaloLayer)

using Korva::Material;

namespace
{
const int kHaloRenderOrder = 3000;
const int kHideAndDontSave = 13;
// Kept by instance id: the material is found again while it lives.
int32_t s_HaloMaterialID = 0;

// The ring around the centre, as offsets in units of the size with their
// texture coordinates; every ring vertex follows a centre vertex.
const float kRing[9][4] = {
    {-1, 0, 0, 0.5f}, {-1, -1, 0, 0}, {0, -1, 0.5f, 0}, {1, -1, 1, 0},  {1, 0, 1, 0.5f},
    {1, 1, 1, 1},     {0, 1, 0.5f, 1}, {-1, 1, 0, 1},   {-1, 0, 0, 0.5f},
};

StreamVertex Vertex(float x, float y, float z, const ColorRGBA32& color, float u, float v)
{
    StreamVertex out;
    out.position = Vector3f(x, y, z);
    out.color = color;
    out.uv = Vector2f(u, v);
    return out;
}

// Shifting a 32-bit value by 32 or more is undefined, so such layers get an empty mask, which
// matches no camera.
uint32_t LayerMaskOf(const Korva::GameObject& go)
{
    return go.GetLayer() < 32 ? 1u << go.GetLayer() : 0u;
}

void HaloTransformChanged(Object* receiver, int, MessageArgument&)
{
    static_cast<Halo*>(receiver)->OnTransformChanged();
}
} // namespace

int BuildHaloVertices(const HaloEntry* entries, int count, const Matrix4x4f& worldToCamera, uint32_t cullingMask,
                      StreamVertex* out)
{
    int drawn = 0;
    count = std::min(count, kMaxHalos);
    for (int i = 0; i < count; ++i)
    {
        const HaloEntry& e = entries[i];
        const Vector3f p = worldToCamera.MultiplyPoint3(e.position);
        const float s = e.size;
        // The camera looks along -z, so a halo of size 5 is dropped at z = -4 and kept at z = -5.
        // The negated test also drops a NaN depth.
        if (!(p.z <= -s) || (uint32_t(e.layerMask) & cullingMask) == 0)
            continue;
        ColorRGBA32 color = e.color;
        // Between one and two sizes from the camera plane the halo fades out
        // towards the plane.
        if (p.z > -2.0f * s)
        {
            // k is 0 at one size from the plane and nears 255 at two. At 1.5 sizes it is
            // floor(127.5 + 0.5) = 128, and a channel of 200 becomes 200 * 129 >> 8 = 100. Adding
            // 1 to k lets 255 keep the full value.
            const int k = int(std::floor(255.0f * (-p.z / s) - 255.0f + 0.5f));
            for (int c = 0; c < 4; ++c)
                color[c] = uint8_t((int(color[c]) * (k + 1)) >> 8);
        }
        // The centre is moved a third of the size towards the camera, while the ring stays at the
        // halo's own depth.
        const StreamVertex centre = Vertex(p.x, p.y, p.z + 0.333f * s, color, 0.5f, 0.5f);
        StreamVertex* v = out + drawn * kHaloVertexCount;
        *v++ = centre;
        // Each ring vertex after the first forms a visible triangle with the centre and the ring
        // vertex before it; the repeated centres make the triangles in between empty. The extra
        // centres at both ends hide the join to the next halo: 1 + 9 * 2 + 2 = 21 vertices.
        for (const float* r : kRing)
        {
            *v++ = centre;
            *v++ = Vertex(p.x + r[0] * s, p.y + r[1] * s, p.z, color, r[2], r[3]);
        }
        *v++ = centre;
        *v++ = centre;
        ++drawn;
    }
    return drawn;
}

// ---- the manager

HaloManager* GetHaloManager()
{
    return CastToClass<HaloManager>(GetGameManagerOrNull(kHaloManager));
}

// The id is stored on success alone, so a failed lookup is tried again on the next call, and an id
// whose material is gone falls through to making a new one.
Material* FindOrMakeHiddenMaterial(const char* shaderName, int32_t& materialID)
{
    if (Material* material = materialID ? PPtr<Material>(materialID).Dereference() : nullptr)
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    if (Shader* shader = mapper ? mapper->FindShader(shaderName) : nullptr)
        if (Material* material = Material::CreateMaterial(shader, kHideAndDontSave))
        {
            materialID = material->GetInstanceID();
            return material;
        }
    return nullptr;
}

Material* GetHaloMaterial()
{
    return FindOrMakeHiddenMaterial("Hidden/Internal-Halo", s_HaloMaterialID);
}

HaloManager::~HaloManager()
{
    // Unregisters so that the render manager is not left with a pointer to a destroyed object.
    if (HasRenderManager())
        GetRenderManager().RemoveCameraRenderable(this);
}

void HaloManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (HasRenderManager())
    {
        // Removing first keeps a second load from registering the manager twice.
        GetRenderManager().RemoveCameraRenderable(this);
        GetRenderManager().AddCameraRenderable(this, kHaloRenderOrder);
    }
}

int HaloManager::AddHalo()
{
    HaloEntry entry;
    // Entries are appended and erased in place, so handles rise through the list and the last plus
    // one is free. From 1, 2, 3, deleting 1 makes the next handle 4, while deleting 3 gives out 3
    // again. 0 is left to mean no halo.
    entry.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(entry);
    return entry.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, int layerMask)
{
    for (HaloEntry& e : m_Halos)
        if (e.handle == handle)
        {
            e.position = position;
            e.color = color;
            e.size = size;
            e.layerMask = layerMask;
            return;
        }
}

void HaloManager::DeleteHalo(int handle)
{
    for (auto it = m_Halos.begin(); it != m_Halos.end(); ++it)
        if (it->handle == handle)
        {
            m_Halos.erase(it);
            return;
        }
}

void HaloManager::RenderRenderable(const CameraCullOutput& cull)
{
    // Every camera's render reaches here, halos or none: with none nothing
    // is drawn, and the material is not looked up (a content set without the
    // halo shader would search the shader table by name in every camera's
    // every frame).
    if (m_Halos.empty() || cull.replacementShader)
        return;
    Material* material = GetHaloMaterial();
    Camera* camera = HasRenderManager() ? GetRenderManager().GetCurrentCamera() : nullptr;
    if (!material || !camera || !IsGfxDevice())
        return;
    const int n = std::min(int(m_Halos.size()), kMaxHalos);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* memory = nullptr;
    if (!vbo.GetChunk(kStreamVertexChannels, uint32_t(n * kHaloVertexCount), 0, DynamicVBO::kDrawTriangleStrip,
                      &memory, nullptr) ||
        !memory)
        return;
    const int drawn = BuildHaloVertices(m_Halos.data(), n, camera->GetWorldToCameraMatrix(), camera->GetCullingMask(),
                                        static_cast<StreamVertex*>(memory));
    // The chunk was sized for n halos, but culling may have written fewer, so the real vertex
    // count is handed over before drawing.
    vbo.ReleaseChunk(uint32_t(drawn * kHaloVertexCount), 0);
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    // The vertices are already in camera space, so the view and world matrices are replaced for
    // this draw, then restored even if SetPass returns null.
    device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
    if (const VertexChannelMap* channels = material->SetPass(0))
        vbo.DrawChunk(*channels);
    RestoreDeviceMatrices(saved);
}

// ---- the component

Halo::~Halo()
{
    // RemoveFromManager zeroes the handle, so this deletes an entry just when the component still
    // holds one.
    if (m_Handle != 0)
        if (HaloManager* manager = GetHaloManager())
            manager->DeleteHalo(m_Handle);
}

void Halo::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, &HaloTransformChanged,
                           kTransformChanged.parameterClassID);
}

void Halo::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if ((mode & 1) == 0)
        Refresh();
    // The result is dropped: calling it at load lets rendering find the material by its id.
    GetHaloMaterial();
}

void Halo::OnTransformChanged()
{
    Refresh();
}

// Does nothing until AddToManager has given a handle. SetColor and SetSize do not call it, so
// their values reach the manager at the next Refresh.
void Halo::Refresh()
{
    HaloManager* manager = GetHaloManager();
    Korva::GameObject* go = GetGameObjectPtr();
    if (m_Handle == 0 || !manager || !go)
        return;
    Transform* t = static_cast<Transform*>(go->GetTransformPtr());
    manager->UpdateHalo(m_Handle, t ? t->GetPosition() : Vector3f(0, 0, 0), m_Color, m_Size, int(LayerMaskOf(*go)));
}

void Halo::AddToManager()
{
    HaloManager* manager = GetHaloManager();
    if (!manager)
        return;
    // The handle must be set before Refresh, which ignores a handle of 0.
    m_Handle = manager->AddHalo();
    Refresh();
}

void Halo::RemoveFromManager()
{
    if (m_Handle != 0)
        if (HaloManager* manager = GetHaloManager())
            manager->DeleteHalo(m_Handle);
    m_Handle = 0;
}

void RegisterHaloClasses()
{
    // Of the three classes just Halo passes an initialise function, which registers its transform
    // message handler.
    RegisterClassCallbacks(HaloManager::GetClassIDStatic(), &HaloManager::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(Halo::GetClassIDStatic(), &Halo::RegisterClassInfo, &Halo::InitializeClass, nullptr,
                           nullptr);
    RegisterClassCallbacks(HaloLayer::GetClassIDStatic(), &HaloLayer::RegisterClassInfo, nullptr, nullptr, nullptr);
}
