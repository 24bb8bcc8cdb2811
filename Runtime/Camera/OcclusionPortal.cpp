/*
 * Sends the portals' open state to the scene's occlusion data and registers the hooks through
 * which a portal is reached by instance ID. A portal must hold an index, set through the
 * setPortalIndex hook, before anything it publishes reaches the scene.
 */
#include "Runtime/Camera/OcclusionPortal.h"

#include "Runtime/Camera/Scene.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

IMPLEMENT_OBJECT_SERIALIZE(OcclusionArea)
IMPLEMENT_OBJECT_SERIALIZE(OcclusionPortal)

namespace
{
// ID 0 gives null without a lookup.
OcclusionPortal* ResolvePortal(int32_t instanceID)
{
    return instanceID ? CastToClass<OcclusionPortal>(PPtr<Object>(instanceID).Dereference()) : nullptr;
}
} // namespace

void OcclusionArea::Reset()
{
    Super::Reset();
    m_Size = Vector3f(1, 1, 1);
    m_Center = Vector3f(0, 0, 0);
    m_IsViewVolume = true;
}

bool OcclusionPortal::IsOpenEffective() const
{
    Korva::GameObject* go = GetGameObjectPtr();
    if (!go || !go->IsActiveInHierarchy())
        return true;
    return m_Open;
}

void OcclusionPortal::Publish(bool open) const
{
    // -1 is the index a portal starts with. Setting an index publishes nothing by itself; the
    // state goes out with the next SetOpen, PostLoad or Deactivate.
    if (m_PortalIndex == -1)
        return;
    if (Scene* scene = GetScenePtr())
        scene->SetPortalOpen(m_PortalIndex, open);
}

void OcclusionPortal::SetOpen(bool open)
{
    m_Open = open;
    // Publishes the effective state, not the flag: closing a portal on an inactive object stores
    // false but still sends true.
    Publish(IsOpenEffective());
}

void OcclusionPortal::PostLoad(int mode)
{
    Super::PostLoad(mode);
    Publish(IsOpenEffective());
}

void OcclusionPortal::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // A deactivated portal lets everything through.
    Publish(true);
}

void RegisterOcclusionClasses()
{
    RegisterClassCallbacks(OcclusionArea::GetClassIDStatic(), &OcclusionArea::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(OcclusionPortal::GetClassIDStatic(), &OcclusionPortal::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    OcclusionPortalHooks hooks;
    hooks.isPortal = [](int32_t id) { return ResolvePortal(id) != nullptr; };
    hooks.getOpen = [](int32_t id)
    {
        OcclusionPortal* portal = ResolvePortal(id);
        // An ID that resolves to no portal counts as open, so it blocks nothing.
        return !portal || portal->IsOpenEffective();
    };
    hooks.setPortalIndex = [](int32_t id, int index)
    {
        if (OcclusionPortal* portal = ResolvePortal(id))
            portal->SetPortalIndex(index);
    };
    SetOcclusionPortalHooks(hooks);
}
