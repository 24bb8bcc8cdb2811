/*
 * Draws lens flares as textured quads strung along the line from a light's screen position through
 * the screen centre. Components take a slot in one shared manager and push their state into it,
 * while each camera with a flare layer gets a brightness list parallel to those slots. Rendering
 * first fades the current camera's list towards what a screen test and raycast report, then builds
 * camera-space quads for the flares with brightness left. A slot index serves as the handle, so
 * slots are marked free and reused rather than erased, and a camera must be added before anything
 * is drawn for it.
 */
#include "Runtime/Camera/Flare.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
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
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"

IMPLEMENT_OBJECT_SERIALIZE(Flare)
IMPLEMENT_OBJECT_SERIALIZE(LensFlare)
IMPLEMENT_OBJECT_SERIALIZE(FlareLayer)

using Korva::Material;

namespace
{
// Length of the occlusion ray for directional flares, which have no position to measure to; a
// blocker farther than this does not hide them.
const float kDirectionalRayLength = 10000.0f;
FlareRaycastFunction s_Raycast = nullptr;
// Kept by instance id: the material is found again while it lives.
int32_t s_FlareMaterialID = 0;

Texture* ResolveTexture(int32_t id)
{
    return id ? PPtr<Texture>(id).Dereference() : nullptr;
}

Flare* ResolveFlare(int32_t id)
{
    return id ? PPtr<Flare>(id).Dereference() : nullptr;
}

// A range [lo, hi] inset by h at the ends the layout asks for.
void Inset(float lo, float hi, float h, bool both, float& outLo, float& outHi)
{
    // With both false, just the high end moves in and the low edge stays exactly on the cell
    // border.
    outLo = both ? lo + h : lo;
    outHi = hi - h;
}

void LensFlareTransformChanged(Object* receiver, int, MessageArgument&)
{
    static_cast<LensFlare*>(receiver)->OnTransformChanged();
}
} // namespace

void SetFlareRaycastFunction(FlareRaycastFunction function)
{
    s_Raycast = function;
}

// Cells are counted from 0, left to right and then in rows of growing v. Here v grows downwards in
// the picture; BuildFlareVertices flips it with 1 - v. The index is not checked against the number
// of cells, so a large one gives a range beyond 1.
FlareImageRange GetFlareImageRange(int layout, uint32_t image, float hx, float hy)
{
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    bool both = true;
    // In 64 bits: an image index from data may use all 32 bits, and must not
    // wrap to a negative cell.
    const int64_t k = image;
    // Layout 0: image 0 fills the half with v below 0.5, and images 1 to 4 form a 2 by 2 grid in
    // the other half. Image 4 gives i = 3, column 1, row 1, so u is 0.5 to 1 and v is 0.75 to 1.
    if (layout == 0)
    {
        if (k == 0)
            u0 = 0, u1 = 1, v0 = 0, v1 = 0.5f;
        else
        {
            const int64_t i = k - 1, column = i & 1, row = i >> 1;
            u0 = 0.5f * column, u1 = 0.5f * (column + 1);
            v0 = 0.5f + 0.25f * row, v1 = 0.5f + 0.25f * (row + 1);
        }
    }
    else if (layout == 1)
    {
        if (k <= 2)
        {
            // The three larger images of this layout are inset at their high edges alone; the
            // small cells from index 3 on are inset at both.
            both = false;
            if (k == 0)
                u0 = 0, u1 = 1, v0 = 0, v1 = 0.5f;
            else
                u0 = 0, u1 = 0.5f, v0 = k == 1 ? 0.5f : 0.75f, v1 = k == 1 ? 0.75f : 1.0f;
        }
        else
        {
            // Small cells are a quarter wide and an eighth high, two to a row, in the quarter
            // where u and v both exceed 0.5. Image 6 gives i = 3, column 1, row 1: u 0.75 to 1, v
            // 0.625 to 0.75.
            const int64_t i = k - 3, column = i & 1, row = i >> 1;
            u0 = 0.5f + 0.25f * column, u1 = 0.5f + 0.25f * (column + 1);
            v0 = 0.5f + 0.125f * row, v1 = 0.5f + 0.125f * (row + 1);
        }
    }
    else
    {
        // From layout 2 up, the texture is a plain grid of layout - 1 cells a side. Layout 5 with
        // image 6 gives n = 4, column 2, row 1: u 0.5 to 0.75, v 0.25 to 0.5.
        const int64_t n = int64_t(layout) - 1, column = k % n, row = k / n;
        u0 = float(column) / n, u1 = float(column + 1) / n;
        v0 = float(row) / n, v1 = float(row + 1) / n;
    }
    FlareImageRange r;
    Inset(u0, u1, hx, both, r.uMin, r.uMax);
    Inset(v0, v1, hy, both, r.vMin, r.vMax);
    return r;
}

// ---- the asset

void Flare::Reset()
{
    Super::Reset();
    m_Elements.assign(1, FlareElement());
    m_TextureLayout = 0;
    m_UseFog = true;
}

void Flare::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // -1 marks the offsets as not yet computed. The texture is not looked up here but at the first
    // RefreshHalfTexel.
    m_HalfTexelX = m_HalfTexelY = -1.0f;
}

// Must run before BuildFlareVertices, which reads the cached offsets. If the texture cannot be
// resolved they become 0, which also counts as computed, so the lookup is not repeated until the
// next PostLoad.
void Flare::RefreshHalfTexel()
{
    if (m_HalfTexelX != -1.0f && m_HalfTexelY != -1.0f)
        return;
    if (Texture* texture = ResolveTexture(m_FlareTexture.m_InstanceID))
    {
        m_HalfTexelX = 0.5f * texture->GetTexelSizeX();
        m_HalfTexelY = 0.5f * texture->GetTexelSizeY();
    }
    else
        m_HalfTexelX = m_HalfTexelY = 0.0f;
}

// The caller provides room for four vertices per element. Corners go round the quad in order, as
// quad drawing expects.
int BuildFlareVertices(const Flare& flare, const Vector3f& p, float brightness, const ColorRGBAf& entryColor,
                       StreamVertex* out)
{
    float cosine = 1.0f, sine = 0.0f;
    const float lengthSq = p.x * p.x + p.y * p.y;
    // Near the screen centre the direction is undefined and the division would blow up, so the
    // default (1, 0) stays.
    if (lengthSq > 1e-5f)
    {
        const float length = std::sqrt(lengthSq);
        cosine = p.x / length;
        sine = p.y / length;
    }
    int written = 0;
    for (const FlareElement& e : flare.GetElements())
    {
        const float s = e.m_Zoom ? brightness * 0.01f : 0.01f;
        // Size grows with depth, so the perspective divide cancels it and a flare keeps its screen
        // size at any distance. The sign of p.z carries over into h.
        const float h = e.m_Size * p.z * s;
        // For a rotated quad, (b, a) is the half diagonal along the flare's screen direction; 1.4
        // is close to the square root of 2, so its size matches the upright quad with half side h.
        // With direction (1, 0), a = 0 and b = 1.4h, which gives a diamond with corners on the
        // axes.
        const float a = e.m_Rotate ? 1.4f * h * sine : h;
        const float b = e.m_Rotate ? 1.4f * h * cosine : h;
        // Position 0 leaves the element at the flare, 1 puts it at the centre, and 2 mirrors it to
        // the opposite side at -p.x, -p.y.
        const float cx = p.x * (1.0f - e.m_Position), cy = p.y * (1.0f - e.m_Position);
        ColorRGBAf c;
        if (!e.m_UseLightColor)
            c = ColorRGBAf(e.m_Color.r * brightness, e.m_Color.g * brightness, e.m_Color.b * brightness,
                           e.m_Color.a * brightness);
        else
        {
            // m_Fade matters just for elements tinted by the entry colour; the branch above scales
            // by brightness regardless.
            const float k = e.m_Fade ? brightness : 1.0f;
            c = ColorRGBAf(e.m_Color.r * entryColor.r * k, e.m_Color.g * entryColor.g * k,
                           e.m_Color.b * entryColor.b * k, e.m_Color.a * entryColor.a * k);
        }
        const ColorRGBA32 packed = c.ToColorRGBA32();
        const FlareImageRange r =
            GetFlareImageRange(flare.GetTextureLayout(), e.m_ImageIndex, flare.GetHalfTexelX(), flare.GetHalfTexelY());
        // When p.z is negative, h is too, so an upright quad's first corner lies at +x, +y of its
        // centre. That is why it takes uMax and the flipped vMin.
        const float corners[4][4] = {
            {cx - b, cy - a, r.uMax, 1 - r.vMin},
            {cx + a, cy - b, r.uMin, 1 - r.vMin},
            {cx + b, cy + a, r.uMin, 1 - r.vMax},
            {cx - a, cy + b, r.uMax, 1 - r.vMax},
        };
        for (const float* q : corners)
        {
            StreamVertex& v = out[written++];
            v.position = Vector3f(q[0], q[1], p.z);
            v.color = packed;
            v.uv = Vector2f(q[2], q[3]);
        }
    }
    return written;
}

// ---- the manager

FlareManager& GetFlareManager()
{
    // Allocated once and not destroyed, so component destructors that run late can still reach it.
    static FlareManager* manager = new FlareManager;
    GetFlareMaterial();
    return *manager;
}

Material* GetFlareMaterial()
{
    return FindOrMakeHiddenMaterial("Hidden/Internal-Flare", s_FlareMaterialID);
}

// Returns the slot index used as a handle. The lowest free slot is taken first, and every camera's
// list is reset or extended with it, which keeps those lists as long as m_Entries. A reused slot
// holds its former values until UpdateFlare is called.
int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (!m_Entries[i].used)
        {
            m_Entries[i].used = true;
            // Clears the fade left by the previous owner, so the new flare fades in from nothing.
            for (auto& camera : m_Brightness)
                camera.second[i] = 0.0f;
            return int(i);
        }
    FlareEntry entry;
    entry.position = Vector3f(0, 0, 0);
    m_Entries.push_back(entry);
    for (auto& camera : m_Brightness)
        camera.second.push_back(0.0f);
    return int(m_Entries.size()) - 1;
}

void FlareManager::UpdateFlare(int index, int32_t flare, const Vector3f& position, bool directional, float brightness,
                               const ColorRGBAf& color, float fadeSpeed, int layerMask, int ignoreLayers)
{
    if (index < 0 || size_t(index) >= m_Entries.size())
        return;
    FlareEntry& e = m_Entries[size_t(index)];
    e.flare = flare;
    e.position = position;
    e.directional = directional;
    e.brightness = brightness;
    e.color = color;
    e.fadeSpeed = fadeSpeed;
    e.layerMask = layerMask;
    e.ignoreLayers = ignoreLayers;
}

// Frees the slot but leaves its data in place. The owner must then forget the index, since a
// second delete could free a slot already handed to another flare.
void FlareManager::DeleteFlare(int index)
{
    if (index >= 0 && size_t(index) < m_Entries.size())
        m_Entries[size_t(index)].used = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    // Sized to the current slots, including free ones. Adding a camera again restarts all its
    // fades at 0.
    m_Brightness[camera.GetInstanceID()].assign(m_Entries.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_Brightness.erase(camera.GetInstanceID());
}

const std::vector<float>* FlareManager::GetBrightness(const Camera& camera) const
{
    auto it = m_Brightness.find(camera.GetInstanceID());
    return it == m_Brightness.end() ? nullptr : &it->second;
}

// Advances the fades by one step per call, so calling it twice for a camera in one frame doubles
// the fade speed.
void FlareManager::UpdateVisibility(Camera& camera)
{
    auto found = m_Brightness.find(camera.GetInstanceID());
    if (found == m_Brightness.end() || m_Entries.empty())
        return;
    std::vector<float>& brightness = found->second;
    TimeManager* time = GetTimeManagerPtr();
    // Outside play mode a whole second passes per call, so the default speed of 3 reaches its
    // target at once.
    const float delta = IsPlayMode() && time ? time->GetDeltaTime() : 1.0f;
    const Vector3f eye = camera.GetPosition();
    for (size_t i = 0; i < m_Entries.size() && i < brightness.size(); ++i)
    {
        const FlareEntry& e = m_Entries[i];
        // A flare whose own layer is ignored is skipped and keeps its current brightness. A fresh
        // entry, with both masks -1, is skipped too until UpdateFlare fills it.
        if (!e.used || (e.layerMask & ~e.ignoreLayers) == 0)
            continue;
        const float step = e.fadeSpeed * delta;
        float target = 0.0f;
        // A directional entry stores the direction its light travels, so its source appears one
        // step from the eye the opposite way. The far-plane test below is left out for it because
        // that point's depth means nothing.
        const Vector3f viewport = camera.WorldToViewportPoint(e.directional ? eye - e.position : e.position);
        const bool onScreen = viewport.x > 0 && viewport.x < 1 && viewport.y > 0 && viewport.y < 1 &&
                              (e.directional || viewport.z < camera.GetFar());
        if (onScreen)
        {
            Vector3f direction = e.directional ? -e.position : e.position - eye;
            float length = kDirectionalRayLength;
            // The ray ends at the flare, so objects behind it do not count as blockers.
            if (!e.directional)
                length = Magnitude(direction);
            const float norm = Magnitude(direction);
            if (norm > 0.0f)
                direction = direction / norm;
            const bool hit = s_Raycast && s_Raycast(eye, direction, length, ~uint32_t(e.ignoreLayers));
            target = hit ? 0.0f : 1.0f;
        }
        // Fading out runs at half the speed of fading in. With speed 3 and a 0.02 s frame,
        // brightness rises 0.06 per frame (17 frames to full) and falls 0.03 (34 frames to zero).
        // The clamps stop it from overshooting the target.
        float& b = brightness[i];
        if (target > b)
            b = std::min(1.0f, b + step);
        else if (target < b)
            b = std::max(0.0f, b - step * 0.5f);
    }
}

void FlareManager::RenderFlares()
{
    Material* material = GetFlareMaterial();
    Camera* camera = HasRenderManager() ? GetRenderManager().GetCurrentCamera() : nullptr;
    if (!material || !material->GetShader() || !camera || !IsGfxDevice())
        return;
    UpdateVisibility(*camera);
    const std::vector<float>* brightness = GetBrightness(*camera);
    if (!brightness)
        return;
    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices saved;
    SaveDeviceMatrices(saved);
    // BuildFlareVertices returns camera-space positions, so view and world are identity while
    // drawing. The loop below skips flares with continue rather than returning, so the saved
    // matrices are restored at the end.
    device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
    static FastPropertyName textureName;
    if (textureName.index == -1)
        textureName.SetFromString("_FlareTexture");
    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    RenderSettings* settings = GetRenderSettingsPtr();
    Texture* lastTexture = nullptr;
    const VertexChannelMap* channels = nullptr;
    for (size_t i = 0; i < m_Entries.size() && i < brightness->size(); ++i)
    {
        const FlareEntry& e = m_Entries[i];
        const float b = (*brightness)[i];
        Flare* flare = e.used && b > 0.0f ? ResolveFlare(e.flare) : nullptr;
        Texture* texture = flare ? ResolveTexture(flare->GetTextureID()) : nullptr;
        if (!texture)
            continue;
        // A directional flare has no distance, so it is put twice the near distance from the eye,
        // 0.6 units for a near plane of 0.3, to keep it clear of near clipping. Its direction is
        // transformed without the camera's translation.
        const Vector3f p = e.directional
                               ? worldToCamera.MultiplyVector3(-(e.position * (2.0f * camera->GetNear())))
                               : worldToCamera.MultiplyPoint3(e.position);
        // Consecutive flares with the same texture share one pass set-up. If SetPass returns null,
        // the following flares with that texture are skipped without another try.
        if (texture != lastTexture)
        {
            material->SetTexture(textureName.index, texture);
            channels = material->SetPass(0);
            lastTexture = texture;
        }
        if (!channels)
            continue;
        flare->RefreshHalfTexel();
        float strength = b * e.brightness;
        if (flare->GetUseFog() && settings)
            strength *= 1.0f - settings->CalcFogFactor(p.z);
        const size_t vertices = flare->GetElements().size() * 4;
        DynamicVBO& vbo = device.GetDynamicVBO();
        void* memory = nullptr;
        if (vertices == 0 ||
            !vbo.GetChunk(kStreamVertexChannels, uint32_t(vertices), 0, DynamicVBO::kDrawQuads, &memory, nullptr) ||
            !memory)
            continue;
        const int written = BuildFlareVertices(*flare, p, strength, e.color, static_cast<StreamVertex*>(memory));
        // The chunk must be released with the number of vertices written before it can be drawn.
        vbo.ReleaseChunk(uint32_t(written), 0);
        vbo.DrawChunk(*channels);
    }
    RestoreDeviceMatrices(saved);
}

// RenderFlares draws for the render manager's current camera, so the camera passed here should be
// that one.
void RenderCameraFlares(Camera& camera)
{
    Korva::GameObject* go = camera.GetGameObjectPtr();
    FlareLayer* layer =
        go ? CastToClass<FlareLayer>(go->FindComponentDerivedFrom(FlareLayer::GetClassIDStatic())) : nullptr;
    if (layer && layer->GetEnabled() && layer->IsAddedToManager())
        GetFlareManager().RenderFlares();
}

// ---- the components

LensFlare::~LensFlare()
{
    // Covers destruction without a prior RemoveFromManager, which would otherwise leave the slot
    // in use.
    if (m_Handle != -1)
        GetFlareManager().DeleteFlare(m_Handle);
}

void LensFlare::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, &LensFlareTransformChanged,
                           kTransformChanged.parameterClassID);
}

void LensFlare::Reset()
{
    Super::Reset();
    m_Flare.m_InstanceID = 0;
    m_Color = ColorRGBAf(1, 1, 1, 0);
    m_Brightness = 1.0f;
    m_FadeSpeed = 3.0f;
    m_IgnoreLayers.m_Bits = 6;
    m_Directional = false;
}

void LensFlare::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if ((mode & 1) == 0)
        Refresh();
}

// Pushes the whole component state into its slot. Without a slot it does nothing, so setters may
// be called at any time; AddToManager pushes the values later.
void LensFlare::Refresh()
{
    Korva::GameObject* go = GetGameObjectPtr();
    if (m_Handle == -1 || !go)
        return;
    Transform* t = static_cast<Transform*>(go->GetTransformPtr());
    Vector3f position(0, 0, 0);
    // For a directional flare this is the object's world-space forward axis, not a place.
    if (t)
        position = m_Directional ? t->TransformDirection(Vector3f(0, 0, 1)) : t->GetPosition();
    // A shift by 32 or more is undefined, so such a layer gives an empty mask, which
    // UpdateVisibility skips.
    const int layerMask = go->GetLayer() < 32 ? int(1u << go->GetLayer()) : 0;
    GetFlareManager().UpdateFlare(m_Handle, m_Flare.m_InstanceID, position, m_Directional, m_Brightness, m_Color,
                                  m_FadeSpeed, layerMask, int(m_IgnoreLayers.m_Bits));
}

void LensFlare::SetFlare(int32_t id)
{
    m_Flare.m_InstanceID = id;
    Refresh();
}

void LensFlare::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    Refresh();
}

void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    Refresh();
}

void LensFlare::SetFadeSpeed(float speed)
{
    m_FadeSpeed = speed;
    Refresh();
}

void LensFlare::AddToManager()
{
    // The handle must be set before Refresh, which returns early while it is -1.
    m_Handle = GetFlareManager().AddFlare();
    Refresh();
}

void LensFlare::RemoveFromManager()
{
    if (m_Handle != -1)
        GetFlareManager().DeleteFlare(m_Handle);
    // Stops later setters and the destructor from touching a slot that another flare may have
    // taken.
    m_Handle = -1;
}

// Gives the camera on the same object its brightness list; RenderFlares draws nothing for a camera
// without one.
void FlareLayer::AddToManager()
{
    Korva::GameObject* go = GetGameObjectPtr();
    if (Camera* camera = go ? CastToClass<Camera>(go->FindComponentDerivedFrom(Camera::GetClassIDStatic())) : nullptr)
        GetFlareManager().AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    Korva::GameObject* go = GetGameObjectPtr();
    if (Camera* camera = go ? CastToClass<Camera>(go->FindComponentDerivedFrom(Camera::GetClassIDStatic())) : nullptr)
        GetFlareManager().RemoveCamera(*camera);
}

void RegisterFlareClasses()
{
    RegisterClassCallbacks(Flare::GetClassIDStatic(), &Flare::RegisterClassInfo, nullptr, nullptr, nullptr);
    // LensFlare alone needs a class initializer, because it subscribes to transform changes.
    RegisterClassCallbacks(LensFlare::GetClassIDStatic(), &LensFlare::RegisterClassInfo, &LensFlare::InitializeClass,
                           nullptr, nullptr);
    RegisterClassCallbacks(FlareLayer::GetClassIDStatic(), &FlareLayer::RegisterClassInfo, nullptr, nullptr, nullptr);
}
