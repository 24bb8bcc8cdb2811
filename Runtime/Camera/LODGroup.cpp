/*
 * Ties a group's detail levels to the LOD group manager and to the renderers those levels list.
 * Register hands the manager the world position and size and links the renderers, Unregister
 * undoes both, and setters that change registered data run the pair again through Refresh. The
 * shared state is m_LODGroupManagerIndex: -1 means not registered, 0 means registered without a
 * manager record, and other values name the record. Renderers learn their index and level bits
 * from GetLODIndexAndMask.
 */
#include "Runtime/Camera/LODGroup.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Player/Settings/QualitySettings.h"

IMPLEMENT_OBJECT_SERIALIZE(LODGroup)

namespace
{
void LODGroupTransformChanged(Object* receiver, int, MessageArgument& data)
{
    static_cast<LODGroup*>(receiver)->OnTransformChanged(int(data.value));
}

Transform* GroupTransform(const Korva::Component& component)
{
    Korva::GameObject* go = component.GetGameObjectPtr();
    return go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
}

Renderer* ResolveRenderer(int32_t instanceID)
{
    return CastToClass<Renderer>(DereferenceRendererReference(instanceID));
}
} // namespace

LODGroupRendererServices& GetLODGroupRendererServices()
{
    // The table gives out a renderer's box and matrix without its users needing the Renderer
    // class. The second function casts without checking, so it may only get objects that the first
    // one accepted.
    static LODGroupRendererServices services = {
        [](Object* object, LODBoundingBox& box)
        {
            Renderer* renderer = CastToClass<Renderer>(object);
            if (!renderer)
                return false;
            // Brings the local box up to date before it is read.
            renderer->UpdateLocalAABB();
            const AABB& local = renderer->GetTransformInfo().localAABB;
            for (int axis = 0; axis < 3; ++axis)
            {
                box.center[axis] = local.m_Center[axis];
                box.extent[axis] = local.m_Extent[axis];
            }
            return true;
        },
        [](Object* object, float matrix[16])
        {
            const Matrix4x4f m = static_cast<Renderer*>(object)->GetLocalToWorldMatrix();
            std::copy(m.GetPtr(), m.GetPtr() + 16, matrix);
        }};
    return services;
}

LODGroup::LODGroup(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode), m_RegisteredRenderers(kMemDynamicArray) {}

LODGroup::~LODGroup()
{
    // Leaves neither the renderers nor the manager with a pointer to the destroyed group.
    Unregister();
}

void LODGroup::InitializeClass()
{
    CreateLODGroupManager();
    RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, &LODGroupTransformChanged,
                           kTransformChanged.parameterClassID);
    // Applying a quality level hands its LOD bias and highest level to the
    // manager.
    QualitySettingsServices& quality = GetQualitySettingsServices();
    // These functions ask for the manager on each call instead of keeping it, because CleanupClass
    // destroys it while the services stay installed.
    quality.lodGroupManagerExists = [] { return GetLODGroupManager() != nullptr; };
    quality.setLODBias = [](float bias)
    {
        if (LODGroupManager* manager = GetLODGroupManager())
            manager->SetLODBias(bias);
    };
    quality.setMaximumLODLevel = [](int level)
    {
        if (LODGroupManager* manager = GetLODGroupManager())
            manager->SetMaximumLODLevel(level);
    };
}

void LODGroup::CleanupClass()
{
    DestroyLODGroupManager();
}

void LODGroup::Reset()
{
    Super::Reset();
    m_LocalReferencePoint = Vector3f(0, 0, 0);
    m_Size = 1.0f;
    m_ScreenRelativeTransitionHeight = 0.0f;
    m_LODs.clear();
}

void LODGroup::ResetWithDefaults()
{
    const float heights[3] = {0.6f, 0.3f, 0.1f};
    // Appends three levels without renderers, so it expects the empty list that Reset leaves.
    for (float h : heights)
    {
        LOD lod;
        lod.screenRelativeHeight = h;
        m_LODs.push_back(lod);
    }
}

void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Levels that did not come through SetLODs can be more than the manager's record holds, so the
    // surplus is cut here as well.
    if (m_LODs.size() > size_t(kMaximumLODLevels))
        m_LODs.resize(kMaximumLODLevels);
}

bool LODGroup::IsActiveInHierarchy() const
{
    Korva::GameObject* go = GetGameObjectPtr();
    return go && go->IsActiveInHierarchy();
}

void LODGroup::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Drops the links made from the earlier data before the new lists are used. For an inactive
    // group the index is then -1, and the Refresh below does nothing.
    Unregister();
    if (IsActiveInHierarchy())
        Register();
    Refresh();
}

void LODGroup::Deactivate(int mode)
{
    Super::Deactivate(mode);
    Unregister();
}

void LODGroup::Refresh()
{
    // A setter on an unregistered group only stores its value; the next Register reads it.
    if (m_LODGroupManagerIndex == -1)
        return;
    Unregister();
    Register();
}

void LODGroup::SetLocalReferencePoint(const Vector3f& point)
{
    m_LocalReferencePoint = point;
    Refresh();
}

void LODGroup::SetSize(float size)
{
    m_Size = size;
    Refresh();
}

void LODGroup::SetScreenRelativeTransitionHeight(float height)
{
    m_ScreenRelativeTransitionHeight = height;
    Refresh();
}

void LODGroup::SetLODs(const std::vector<LOD>& lods)
{
    // The manager's record has room for eight levels; further ones are
    // never kept.
    const size_t count = std::min(lods.size(), size_t(kMaximumLODLevels));
    m_LODs.assign(lods.begin(), lods.begin() + std::ptrdiff_t(count));
    Refresh();
}

void LODGroup::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    Unregister();
    // A disabled group on an active object is registered as well: Register then gives it index 0
    // and still links its renderers.
    if (IsActiveInHierarchy())
        Register();
}

float LODGroup::GetWorldSpaceScale() const
{
    Transform* transform = GroupTransform(*this);
    if (!transform)
        return 1.0f;
    const Vector3f scale = transform->GetApproximateWorldScale();
    // The largest axis counts, without its sign: a scale of (1, -3, 2) gives 3, so Register passes
    // a world size of 6 for an m_Size of 2.
    return std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
}

Vector3f LODGroup::GetWorldReferencePoint() const
{
    Transform* transform = GroupTransform(*this);
    return transform ? transform->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
}

void LODGroup::GetWorldToLocalMatrix(float matrix[16]) const
{
    Transform* transform = GroupTransform(*this);
    Matrix4x4f m;
    if (transform)
        m = transform->GetWorldToLocalMatrix();
    else
        m.SetIdentity();
    std::copy(m.GetPtr(), m.GetPtr() + 16, matrix);
}

void LODGroup::Register()
{
    LODGroupManager* manager = GetLODGroupManager();
    // Done before the renderers are linked, so the index is settled when they ask for it. The 0
    // differs from -1 so that Unregister still knows there are renderers to unlink.
    if (m_Enabled && manager)
        manager->AddGroup(*this, GetWorldReferencePoint(), GetWorldSpaceScale() * m_Size);
    else
        m_LODGroupManagerIndex = 0;

    for (size_t lod = 0; lod < m_LODs.size(); ++lod)
    {
        for (const LODRenderer& entry : m_LODs[lod].renderers)
        {
            Renderer* renderer = ResolveRenderer(entry.renderer.m_InstanceID);
            if (!renderer)
                continue;
            LODGroupAccess* current = renderer->GetLODGroup();
            // A renderer listed in several levels of this group is linked once; on later entries
            // current is already this group. If another group holds it, that group keeps it and
            // this one only warns.
            if (!current)
            {
                m_RegisteredRenderers.push_back(renderer);
                // The renderer computes its node's level bits from all
                // levels that list it.
                renderer->SetLODGroup(this);
            }
            else if (current != this)
            {
                const LODGroup* other = static_cast<const LODGroup*>(current);
                const std::string message = std::string("Renderer '") + renderer->GetName() +
                                            "' is registered with more than one LODGroup ('" + GetName() + "' and '" +
                                            other->GetName() + "').";
                WarningStringObject(message, renderer->GetInstanceID());
            }
        }
    }
}

void LODGroup::Unregister()
{
    // Makes repeated calls harmless, which PostLoad, Deactivate and the destructor rely on.
    if (m_LODGroupManagerIndex == -1)
        return;
    // Only renderers this group linked are in the list, so those held by another group keep their
    // link.
    for (Renderer* renderer : m_RegisteredRenderers)
        renderer->SetLODGroup(nullptr);
    m_RegisteredRenderers.clear();
    LODGroupManager* manager = GetLODGroupManager();
    if (m_LODGroupManagerIndex != 0 && manager)
        manager->RemoveGroup(*this);
    m_LODGroupManagerIndex = -1;
}

void LODGroup::SetLODGroupManagerIndexInternal(int index)
{
    m_LODGroupManagerIndex = index;
    // The linked renderers took the old index from GetLODIndexAndMask, so they have to fetch it
    // again.
    for (Renderer* renderer : m_RegisteredRenderers)
        renderer->UpdateLODInfo();
}

void LODGroup::OnTransformChanged(int changeBits)
{
    LODGroupManager* manager = GetLODGroupManager();
    if (m_LODGroupManagerIndex == -1 || !manager)
        return;
    // A scale change alters the world size, so the whole record is updated; other changes can only
    // move the reference point.
    if (changeBits & kScaleChanged)
        manager->UpdateGroup(m_LODGroupManagerIndex, *this, GetWorldReferencePoint(), GetWorldSpaceScale() * m_Size);
    else
        manager->UpdateReferencePoint(m_LODGroupManagerIndex, GetWorldReferencePoint());
}

void LODGroup::GetLODIndexAndMask(const Renderer& renderer, int& index, uint32_t& mask) const
{
    index = m_LODGroupManagerIndex;
    mask = 0;
    const int32_t id = renderer.GetInstanceID();
    // One bit per level: a renderer listed in levels 0 and 2 gets the mask 5, and one that isn't
    // listed gets 0. The bound of 32 keeps the shift within the mask.
    for (size_t lod = 0; lod < m_LODs.size() && lod < 32; ++lod)
        for (const LODRenderer& entry : m_LODs[lod].renderers)
            if (entry.renderer.m_InstanceID == id)
                mask |= 1u << lod;
}

void LODGroup::SetForcedLODMask(uint32_t mask)
{
    if (LODGroupManager* manager = GetLODGroupManager())
        manager->SetForcedMask(m_LODGroupManagerIndex, mask);
}

void LODGroup::RemoveRenderer(Object* object)
{
    for (size_t i = 0; i < m_RegisteredRenderers.size(); ++i)
        if (m_RegisteredRenderers[i] == object)
        {
            // The order of the list carries no meaning, so the last entry fills the gap. Register
            // adds a renderer only once, so the first match is the only one. The levels in m_LODs
            // keep their reference, and the renderer is not called back.
            m_RegisteredRenderers[i] = m_RegisteredRenderers.back();
            m_RegisteredRenderers.pop_back();
            return;
        }
}
