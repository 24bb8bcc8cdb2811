#include "Runtime/Camera/Renderer.h"

#include <algorithm>

#include "Runtime/Camera/RendererAnimationBinding.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Core/BaseClasses/EventManager.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/LOD/LODGroupBounds.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/TagManager/TagManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Player/GameObjects/ComponentRequirements.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

using Korva::Material;

// The renderers whose scene membership is re-evaluated before the next
// render: a circular list through the renderers with a sentinel head.
struct RendererPendingList
{
    Renderer* prevOfHead = nullptr;
    Renderer* nextOfHead = nullptr;

    static bool IsHead(const Renderer* r) { return r == nullptr; }

    void LinkFront(Renderer& r)
    {
        r.m_PendingPrev = reinterpret_cast<Renderer*>(&s_HeadMarker);
        r.m_PendingNext = nextOfHead;
        if (nextOfHead)
            nextOfHead->m_PendingPrev = &r;
        else
            prevOfHead = &r;
        nextOfHead = &r;
    }
    void Unlink(Renderer& r)
    {
        if (!r.m_PendingPrev)
            return;
        Renderer* prev = r.m_PendingPrev == reinterpret_cast<Renderer*>(&s_HeadMarker) ? nullptr : r.m_PendingPrev;
        Renderer* next = r.m_PendingNext;
        if (prev)
            prev->m_PendingNext = next;
        else
            nextOfHead = next;
        if (next)
            next->m_PendingPrev = prev ? prev : reinterpret_cast<Renderer*>(&s_HeadMarker);
        else
            prevOfHead = prev;
        r.m_PendingPrev = nullptr;
        r.m_PendingNext = nullptr;
    }
    static char s_HeadMarker;
};
char RendererPendingList::s_HeadMarker = 0;

namespace
{
RendererPendingList s_Pending;
PPtr<Korva::GameObject> s_IdentityObject;

// Stored flags of the renderer's fields.
const uint32_t kLightmapMetaFlags = 0x800001;

void RendererTransformChanged(Object* receiver, int, MessageArgument&)
{
    static_cast<Renderer*>(receiver)->TransformChanged();
}

void RendererLayersChanged(Object* receiver, int, MessageArgument&)
{
    Renderer* r = static_cast<Renderer*>(receiver);
    if (r->GetSceneHandle() != -1 && GetScenePtr())
        GetScene().SetNodeLayer(r->GetSceneHandle(), r->GetLayer());
}
} // namespace

BaseRenderer::~BaseRenderer()
{
    delete m_CustomProperties;
}

AABB BaseRenderer::GetWorldAABB()
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    return m_TransformInfo.worldAABB;
}

void BaseRenderer::SetLightmapIndexInt(int index)
{
    if (index == -1)
        m_LightmapIndex = kNoLightmapIndex;
    else if (index >= 0 && index <= 255)
        m_LightmapIndex = uint8_t(index);
    else
    {
        m_LightmapIndex = kNoLightmapIndex;
        ErrorString("Lightmap index must be less than 256");
    }
}

CustomPropertiesScope BaseRenderer::ApplyCustomPropertiesToMaterial(Material& material, Shader* shader,
                                                                   int subShaderIndex) const
{
    CustomPropertiesScope scope;
    if (!m_CustomProperties || !shader || !shader->GetIntShader())
        return scope;
    Glimweave::IntShader& parsed = *shader->GetIntShader();
    if (subShaderIndex < 0 || subShaderIndex >= parsed.GetSubShaderCount())
        return scope;
    const std::vector<int32_t>& used = parsed.GetSubShader(subShaderIndex).m_UsedProperties;
    if (used.empty())
        return scope;
    const float* values = m_CustomProperties->GetValues().data();
    for (const MaterialPropertyBlockRecord& r : m_CustomProperties->GetRecords())
    {
        const int32_t id = int32_t(r.nameIndex);
        if (!std::binary_search(used.begin(), used.end(), id))
            continue;
        const float* v = values + r.offset;
        if (r.rows == 1 && r.cols == 1)
        {
            scope.Save(material, id);
            material.SetFloat(id, v[0]);
        }
        else if (r.rows == 1 && r.cols == 4)
        {
            scope.Save(material, id);
            material.SetColor(id, ColorRGBAf(v[0], v[1], v[2], v[3]));
        }
        else if (r.rows == 4 && r.cols == 4)
        {
            scope.Save(material, id);
            material.SetMatrix(id, v);
        }
    }
    return scope;
}

void BaseRenderer::UpdateCustomPropertiesHash()
{
    if (!m_CustomProperties)
    {
        m_CustomPropertiesHash = 0;
        return;
    }
    const dynamic_array<float>& values = m_CustomProperties->GetValues();
    m_CustomPropertiesHash = ComputeMurmurHash2(values.data(), values.size() * sizeof(float), kMurmurHash2Seed);
}

Renderer::Renderer(RendererType type, MemLabel label, ObjectCreationMode mode)
    : Korva::Component(label, mode), BaseRenderer(type)
{
}

Renderer::~Renderer()
{
    // The group must not keep a pointer to a destroyed renderer.
    if (m_LODGroup)
        m_LODGroup->RemoveRenderer(this);
    s_Pending.Unlink(*this);
}

void Renderer::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, &RendererTransformChanged,
                           kTransformChanged.parameterClassID);
    RegisterMessageHandler(GetClassIDStatic(), kLayersChanged, &RendererLayersChanged, kLayersChanged.parameterClassID);
    InitializeRendererAnimationBindings();
}

void Renderer::CleanupClass()
{
    s_IdentityObject = PPtr<Korva::GameObject>();
    CleanupRendererAnimationBindings();
    while (s_Pending.nextOfHead)
        s_Pending.Unlink(*s_Pending.nextOfHead);
}

Transform* GetRendererIdentityTransform()
{
    Korva::GameObject* go = s_IdentityObject.Dereference();
    if (!go)
    {
        // Hidden and never saved: hide flags 13.
        go = CreateGameObjectWithHideFlags("Renderer Identity", 1, 13, "Transform", nullptr);
        s_IdentityObject = PPtr<Korva::GameObject>(go);
    }
    return go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
}

void Renderer::Reset()
{
    Super::Reset();
    SetMaterialCount(1);
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    SyncSubsetIndices();
}

void Renderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if ((mode & 1) == 0)
        SetVisible(m_Renderable);
    Korva::GameObject* go = GetGameObjectPtr();
    QueueSceneUpdate(go && go->IsActiveInHierarchy());
    UpdateSortingKey();
    m_TransformDirty = true;
    m_BoundsDirty = true;
}

void Renderer::Deactivate(int mode)
{
    Super::Deactivate(mode);
    RemoveFromSceneNode();
    s_Pending.Unlink(*this);
}

void Renderer::MessageInterestChanged(uint32_t mask)
{
    if (m_SceneHandle != -1)
        RefreshSceneNode();
}

int Renderer::GetLayer() const
{
    Korva::GameObject* go = GetGameObjectPtr();
    return go ? int(go->GetLayer()) : 0;
}

PPtr<Material> Renderer::GetMaterial(int index) const
{
    return index >= 0 && index < int(m_Materials.size()) ? m_Materials[size_t(index)] : PPtr<Material>();
}

int Renderer::GetSubsetIndex(int index) const
{
    if (m_SubsetIndices.empty() || index < 0 || index >= int(m_SubsetIndices.size()))
        return index;
    return int(m_SubsetIndices[size_t(index)]);
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    SetVisible(m_Renderable);
}

bool Renderer::ShouldBeInScene() const
{
    Korva::GameObject* go = GetGameObjectPtr();
    return m_Enabled && m_Renderable && go && go->IsActiveInHierarchy();
}

void Renderer::SetVisible(bool renderable)
{
    m_Renderable = renderable;
    const bool should = ShouldBeInScene();
    const bool in = m_SceneHandle != -1;
    if (should == in)
        return;
    if (!should)
    {
        RemoveFromSceneNode();
        s_Pending.Unlink(*this);
        InvokeObjectEventCallbacks(this, 1);
    }
    else
        QueueSceneUpdate(true);
}

void Renderer::QueueSceneUpdate(bool link)
{
    if (link == IsQueuedForSceneUpdate())
        return;
    if (link)
        s_Pending.LinkFront(*this);
    else
        s_Pending.Unlink(*this);
}

namespace
{
// Renderers queued for the next frame's pass, by instance id so that a
// renderer destroyed meanwhile is skipped.
std::vector<int32_t> s_NextFrameQueue;
} // namespace

void Renderer::QueueSceneUpdateNextFrame()
{
    s_NextFrameQueue.push_back(GetInstanceID());
}

void Renderer::ProcessPendingSceneUpdates()
{
    std::vector<int32_t> deferred;
    deferred.swap(s_NextFrameQueue);
    for (int32_t id : deferred)
        if (Renderer* r = CastToClass<Renderer>(PPtr<Object>(id).Dereference()))
            r->QueueSceneUpdate(true);
    while (Renderer* r = s_Pending.nextOfHead)
    {
        s_Pending.Unlink(*r);
        r->UpdateSceneMembership();
    }
}

void Renderer::UpdateSceneMembership()
{
    if (!ShouldBeInScene())
    {
        RemoveFromSceneNode();
        return;
    }
    Scene* scene = GetScenePtr();
    if (!scene)
        return;
    if (m_SceneHandle == -1)
        m_SceneHandle = scene->AddRenderer(this);
    RefreshSceneNode();
}

void Renderer::RefreshSceneNode()
{
    Scene* scene = GetScenePtr();
    if (m_SceneHandle == -1 || !scene)
        return;
    Korva::GameObject* go = GetGameObjectPtr();
    const bool willRender = go && (go->GetSupportedMessages() & kSupportsWillRenderObject);
    scene->RefreshNode(m_SceneHandle, GetWorldAABB(), willRender, GetLayer());
    UpdateLODInfo();
}

void Renderer::SetLODGroup(LODGroupAccess* group)
{
    m_LODGroup = group;
    UpdateLODInfo();
}

void Renderer::UpdateLODInfo()
{
    Scene* scene = GetScenePtr();
    if (m_SceneHandle == -1 || !scene)
        return;
    // Without a group the node is in LOD group 0 with no level bits.
    int groupIndex = 0;
    uint32_t mask = 0;
    if (m_LODGroup)
    {
        groupIndex = m_LODGroup->GetLODGroupManagerIndex();
        const int32_t self = GetInstanceID();
        const int levels = std::min(m_LODGroup->GetLODCount(), 32);
        for (int lod = 0; lod < levels; ++lod)
            for (int i = 0; i < m_LODGroup->GetRendererCount(lod); ++i)
                if (m_LODGroup->GetRendererReference(lod, i) == self)
                {
                    mask |= 1u << lod;
                    break;
                }
    }
    scene->SetNodeLOD(m_SceneHandle, groupIndex, mask);
}

void Renderer::RemoveFromSceneNode()
{
    if (m_SceneHandle == -1)
        return;
    const bool wasVisible = m_IsVisible;
    if (Scene* scene = GetScenePtr())
        scene->RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (wasVisible)
        BecameInvisible();
}

void Renderer::BecameVisible()
{
    m_IsVisible = true;
    InvokeObjectEventCallbacks(this, 0);
    if (Korva::GameObject* go = GetGameObjectPtr())
    {
        MessageArgument none;
        go->SendMessageToComponents(kBecameVisible, none);
    }
}

void Renderer::BecameInvisible()
{
    m_IsVisible = false;
    if (Korva::GameObject* go = GetGameObjectPtr())
    {
        MessageArgument none;
        go->SendMessageToComponents(kBecameInvisible, none);
    }
    InvokeObjectEventCallbacks(this, 1);
}

void Renderer::BoundsChanged()
{
    m_BoundsDirty = true;
    if (m_SceneHandle != -1)
        if (Scene* scene = GetScenePtr())
            scene->MarkBoundsDirty(m_SceneHandle);
}

void Renderer::TransformChanged()
{
    m_TransformDirty = true;
    BoundsChanged();
}

Transform* Renderer::GetRenderTransform() const
{
    if (m_SubsetIndices.empty())
    {
        Korva::GameObject* go = GetGameObjectPtr();
        return go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
    }
    if (Transform* root = m_StaticBatchRoot.Dereference())
        return root;
    return GetRendererIdentityTransform();
}

Matrix4x4f Renderer::GetLocalToWorldMatrix() const
{
    Transform* t = GetRenderTransform();
    return t ? t->GetLocalToWorldMatrix() : Matrix4x4f();
}

Matrix4x4f Renderer::GetWorldToLocalMatrix() const
{
    Transform* t = GetRenderTransform();
    return t ? t->GetWorldToLocalMatrix() : Matrix4x4f();
}

void Renderer::UpdateTransformInfo()
{
    Transform* t = GetRenderTransform();
    if (!t)
        return;
    if (m_TransformDirty)
    {
        m_TransformInfo.invScale = 1.0f;
        m_TransformInfo.transformType = int(t->ComputeWorldMatrix(m_TransformInfo.worldMatrix));
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    m_TransformInfo.worldAABB = TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix);
    if (m_TransformInfo.transformType == 0)
        return;
    Matrix4x4f scaleOnly;
    float scale = 1.0f;
    const int kind = int(t->ComputeWorldMatrixAndScale(m_TransformInfo.worldMatrix, scaleOnly, scale));
    m_TransformInfo.invScale = 1.0f / scale;
    if (kind & kNonUniformScaleTransform)
    {
        UpdateLocalAABB();
        m_TransformInfo.localAABB = TransformAABB(m_TransformInfo.localAABB, scaleOnly);
    }
}

Vector3f Renderer::GetLightProbeSamplePosition(const Vector3f& defaultPosition) const
{
    Transform* anchor = m_LightProbeAnchor.Dereference();
    return anchor ? anchor->GetPosition() : defaultPosition;
}

void Renderer::SetMaterialCount(int count)
{
    count = std::max(0, count);
    if (count == int(m_Materials.size()))
        return;
    m_Materials.resize(size_t(count));
    SyncSubsetIndices();
    BoundsChanged();
}

void Renderer::SetMaterialID(PPtr<Material> material, int index)
{
    if (index < 0 || index >= int(m_Materials.size()))
    {
        ErrorStringObject("Material slot out of range", GetInstanceID());
        return;
    }
    m_Materials[size_t(index)] = material;
}

void Renderer::SyncSubsetIndices()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize(m_Materials.size());
    for (size_t i = old; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = uint32_t(i);
    BoundsChanged();
}

void Renderer::SetSubsetIndex(int index, int subset)
{
    if (index < 0)
        return;
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize(m_Materials.size());
        for (size_t k = 0; k < m_SubsetIndices.size(); ++k)
            m_SubsetIndices[k] = uint32_t(k);
    }
    if (index >= int(m_SubsetIndices.size()))
        return;
    m_SubsetIndices[size_t(index)] = uint32_t(subset);
    BoundsChanged();
}

void Renderer::ClearSubsetIndices()
{
    m_SubsetIndices.clear();
    BoundsChanged();
}

Material* Renderer::GetInstantiatedMaterial(int index)
{
    Material* current =
        index >= 0 && index < int(m_Materials.size()) ? m_Materials[size_t(index)].Dereference() : nullptr;
    Material* instance = Material::GetInstantiated(current, this, false);
    if (instance != current && index >= 0)
    {
        SetMaterialCount(std::max(int(m_Materials.size()), index + 1));
        m_Materials[size_t(index)] = PPtr<Material>(instance);
    }
    return instance;
}

void Renderer::SetLightmapTilingOffset(const Vector4f& value)
{
    if (value.x != m_LightmapTilingOffset.x || value.y != m_LightmapTilingOffset.y ||
        value.z != m_LightmapTilingOffset.z || value.w != m_LightmapTilingOffset.w)
        m_LightmapTilingOffset = value;
}

MaterialPropertyBlock& Renderer::GetOrCreateCustomProperties()
{
    if (!m_CustomProperties)
        m_CustomProperties = new MaterialPropertyBlock();
    return *m_CustomProperties;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    delete m_CustomProperties;
    m_CustomProperties = new MaterialPropertyBlock(block);
    UpdateCustomPropertiesHash();
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& dest) const
{
    if (m_CustomProperties)
        dest = *m_CustomProperties;
    else
        dest.Clear();
}

void Renderer::ClearPropertyBlock()
{
    delete m_CustomProperties;
    m_CustomProperties = nullptr;
    UpdateCustomPropertiesHash();
}

void Renderer::SetSortingLayerValue(int value)
{
    if (value == m_SortingLayer)
        return;
    m_SortingLayer = int16_t(value);
    UpdateSortingKey();
}

namespace
{
// The tag manager's sorting layer a stored value names, or null. Unlike the
// tag manager's own lookup, value 0 names no entry: a renderer on the
// default layer reports an empty name and id 0.
const SortingLayerEntry* SortingLayerAtValue(int value)
{
    TagManager* tags = GetTagManagerPtr();
    if (value == 0 || !tags)
        return nullptr;
    const std::vector<SortingLayerEntry>& layers = tags->GetSortingLayers();
    const int index = value + tags->GetDefaultSortingLayerIndex();
    return index >= 0 && size_t(index) < layers.size() ? &layers[size_t(index)] : nullptr;
}

uint32_t SortingLayerUniqueIDForValue(int value)
{
    const SortingLayerEntry* layer = SortingLayerAtValue(value);
    return layer ? layer->uniqueID : 0;
}

int SortingLayerValueForUniqueID(uint32_t uniqueID)
{
    TagManager* tags = GetTagManagerPtr();
    if (uniqueID == 0 || !tags)
        return 0;
    const std::vector<SortingLayerEntry>& layers = tags->GetSortingLayers();
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].uniqueID == uniqueID)
            return int(i) - tags->GetDefaultSortingLayerIndex();
    return 0;
}
} // namespace

EngineString Renderer::GetSortingLayerName() const
{
    const SortingLayerEntry* layer = SortingLayerAtValue(m_SortingLayer);
    return layer ? layer->name : EngineString();
}

void Renderer::SetSortingLayerName(const char* name)
{
    SetSortingLayerID(SortingLayerUniqueIDForValue(SortingLayerValueForName(name)));
}

uint32_t Renderer::GetSortingLayerID() const
{
    return SortingLayerUniqueIDForValue(m_SortingLayer);
}

void Renderer::SetSortingLayerID(uint32_t uniqueID)
{
    SetSortingLayerValue(SortingLayerValueForUniqueID(uniqueID));
}

void Renderer::SetSortingOrder(int order)
{
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = int16_t(order);
    UpdateSortingKey();
}

void Renderer::UpdateSortingKey()
{
    m_SortingKey = (uint32_t(uint16_t(m_SortingOrder)) << 16) | (uint32_t(m_SortingLayer) & 0xFFFFu);
}

template <class TransferFunction> void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kLightmapMetaFlags);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kLightmapMetaFlags);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", 1);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
    transfer.Transfer(m_UseLightProbes, "m_UseLightProbes");
    transfer.Align();
    transfer.Transfer(m_LightProbeAnchor, "m_LightProbeAnchor");
    transfer.Align();
    transfer.Transfer(m_SortingLayer, "m_SortingLayer", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
}

IMPLEMENT_OBJECT_SERIALIZE(Renderer)
