#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/Utilities/Primitives.h"

namespace
{
bool s_ModuleRegistered = false;
} // namespace

void RecordPhysicsClasses()
{
    // New capsule and cylinder primitives get their collider's height here.
    GetPrimitiveServices().setCapsuleHeight = [](Korva::Component* collider, float height)
    {
        if (CapsuleCollider* capsule = dynamic_korva_cast<CapsuleCollider>(collider))
            capsule->SetHeight(height);
    };
    RegisterClassCallbacks(PhysicsManager::GetClassIDStatic(), &PhysicsManager::RegisterClassInfo,
                           &PhysicsManager::InitializePhysics, nullptr, &PhysicsManager::CleanupPhysics);
    RegisterClassCallbacks(PhysicMaterial::GetClassIDStatic(), &PhysicMaterial::RegisterClassInfo,
                           &PhysicMaterial::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(Rigidbody::GetClassIDStatic(), &Rigidbody::RegisterClassInfo, &Rigidbody::InitializeClass,
                           nullptr, nullptr);
    RegisterClassCallbacks(ConstantForce::GetClassIDStatic(), &ConstantForce::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(Collider::GetClassIDStatic(), &Collider::RegisterClassInfo, &Collider::InitializeClass,
                           nullptr, nullptr);
    RegisterClassCallbacks(BoxCollider::GetClassIDStatic(), &BoxCollider::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(SphereCollider::GetClassIDStatic(), &SphereCollider::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(MeshCollider::GetClassIDStatic(), &MeshCollider::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(RaycastCollider::GetClassIDStatic(), &RaycastCollider::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(CapsuleCollider::GetClassIDStatic(), &CapsuleCollider::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
}

void RegisterPhysicsClassModule()
{
    if (s_ModuleRegistered)
        return;
    s_ModuleRegistered = true;
    RegisterModuleCallbacks(&RecordPhysicsClasses, nullptr);
}

bool PhysicsOcclusionRaycast(const Vector3f& origin, const Vector3f& direction, float length, uint32_t layerMask)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    PhysicsRay ray = {origin, direction};
    return manager && manager->RaycastTest(ray, length, int(layerMask));
}
