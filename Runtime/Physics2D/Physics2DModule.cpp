#include "Runtime/Physics2D/Physics2DModule.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
bool s_Physics2DModuleRegistered = false;

void Physics2DModuleNothing() {}
} // namespace

void RecordPhysics2DClasses()
{
    RegisterClassCallbacks(Physics2DSettings::GetClassIDStatic(), &Physics2DSettings::RegisterClassInfo, nullptr,
                           &InitializePhysics2D, &CleanupPhysics2D);
    RegisterClassCallbacks(Rigidbody2D::GetClassIDStatic(), &Rigidbody2D::RegisterClassInfo,
                           &Rigidbody2D::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(Collider2D::GetClassIDStatic(), &Collider2D::RegisterClassInfo,
                           &Collider2D::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(CircleCollider2D::GetClassIDStatic(), &CircleCollider2D::RegisterClassInfo, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(PolygonCollider2D::GetClassIDStatic(), &PolygonCollider2D::RegisterClassInfo, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(PolygonColliderBase2D::GetClassIDStatic(), &PolygonColliderBase2D::RegisterClassInfo,
                           nullptr, nullptr, nullptr);
    RegisterClassCallbacks(BoxCollider2D::GetClassIDStatic(), &BoxCollider2D::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(EdgeCollider2D::GetClassIDStatic(), &EdgeCollider2D::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(Joint2D::GetClassIDStatic(), &Joint2D::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(SpringJoint2D::GetClassIDStatic(), &SpringJoint2D::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(DistanceJoint2D::GetClassIDStatic(), &DistanceJoint2D::RegisterClassInfo, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(HingeJoint2D::GetClassIDStatic(), &HingeJoint2D::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(SliderJoint2D::GetClassIDStatic(), &SliderJoint2D::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(PhysicsMaterial2D::GetClassIDStatic(), &PhysicsMaterial2D::RegisterClassInfo, nullptr,
                           nullptr, nullptr);
}

void RegisterPhysics2DModule()
{
    if (s_Physics2DModuleRegistered)
        return;
    s_Physics2DModuleRegistered = true;
    RegisterModuleCallbacks(&RecordPhysics2DClasses, &Physics2DModuleNothing);
}
