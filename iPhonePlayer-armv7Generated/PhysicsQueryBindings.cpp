// The scripts' 3D physics queries, settings and collision filtering, and the
// colliders' members, over the physics manager and the collider components.
// The 2D query has no 2D physics scene behind it yet and meets nothing.
//
// The managed hit record is laid out by the runtime (its collider word is a
// reference of this machine's size): its field offsets are read once from
// the runtime, and the collider is stored through the write barrier, since
// the record may live in a managed array or object the collector moves.

#include <cmath>
#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
const int kComponentClassID = 2;

struct ManagedHitLayout
{
    MonoClass* klass = nullptr;
    size_t size = 0;
    size_t point = 0, normal = 0, faceID = 0, distance = 0, uv = 0, collider = 0;
};

size_t ValueFieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    if (!field)
        RaiseKorvaException("The managed RaycastHit record lacks a field");
    // Offsets of a value type's fields count the boxed object's header.
    return size_t(mono_field_get_offset(field)) - sizeof(MonoObject);
}

const ManagedHitLayout& HitLayout()
{
    static ManagedHitLayout layout;
    if (!layout.klass)
    {
        MonoClass* klass = (MonoClass*)GetMonoManager().GetEngineClass("RaycastHit");
        if (!klass)
            RaiseKorvaException("The managed RaycastHit record is missing");
        ManagedHitLayout l;
        l.klass = klass;
        l.size = size_t(mono_class_value_size(klass, nullptr));
        l.point = ValueFieldOffset(klass, "m_Point");
        l.normal = ValueFieldOffset(klass, "m_Normal");
        l.faceID = ValueFieldOffset(klass, "m_FaceID");
        l.distance = ValueFieldOffset(klass, "m_Distance");
        l.uv = ValueFieldOffset(klass, "m_UV");
        l.collider = ValueFieldOffset(klass, "m_Collider");
        layout = l;
    }
    return layout;
}

// Clearing writes only null references, which needs no barrier.
void ClearHit(void* hit)
{
    std::memset(hit, 0, HitLayout().size);
}

void WriteHit(void* hit, const RaycastHitRecord& record)
{
    const ManagedHitLayout& l = HitLayout();
    char* base = static_cast<char*>(hit);
    std::memcpy(base + l.point, &record.point, sizeof(Vector3f));
    std::memcpy(base + l.normal, &record.normal, sizeof(Vector3f));
    std::memcpy(base + l.faceID, &record.faceIndex, sizeof(uint32_t));
    std::memcpy(base + l.distance, &record.distance, sizeof(float));
    std::memcpy(base + l.uv, &record.barycentric, sizeof(Vector2f));
    MonoObject* collider = record.collider ? (MonoObject*)GetOrCreateComponentWrapper(record.collider) : nullptr;
    mono_gc_wbarrier_generic_store(base + l.collider, collider);
}

ScriptingArrayPtr HitsToArray(const std::vector<RaycastHitRecord>& hits)
{
    const ManagedHitLayout& l = HitLayout();
    MonoArray* array = mono_array_new(mono_domain_get(), l.klass, uintptr_t(hits.size()));
    for (size_t i = 0; i < hits.size(); ++i)
        WriteHit(mono_array_addr_with_size(array, int(l.size), uintptr_t(i)), hits[i]);
    return (ScriptingArrayPtr)array;
}

PhysicsManager& Manager()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!manager)
        RaiseKorvaException("3D physics is not running");
    return *manager;
}

// The direction must have a length above 1e-5; the query gets it normalised.
bool NormalizedDirection(const Vector3f& direction, Vector3f& out)
{
    const float length = Magnitude(direction);
    if (!(length > 1e-5f))
        return false;
    out = direction / length;
    return true;
}

template <class T> T& Self(ScriptingObjectPtr self)
{
    return *static_cast<T*>(ScriptingObjectToObjectOrThrow(self, T::GetClassIDStatic()));
}

MonoBoolean Physics_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, void* hit,
                                                   float distance, int layerMask)
{
    RequireNonNull(origin);
    RequireNonNull(direction);
    RequireNonNull(hit);
    ClearHit(hit);
    PhysicsRay ray{*origin, Vector3f(0, 0, 0)};
    if (!NormalizedDirection(*direction, ray.direction))
        return 0;
    RaycastHitRecord record;
    if (!Manager().Raycast(ray, distance, record, layerMask))
        return 0;
    WriteHit(hit, record);
    return 1;
}

MonoBoolean Physics_INTERNAL_CALL_Internal_RaycastTest(const Vector3f* origin, const Vector3f* direction,
                                                       float distance, int layerMask)
{
    RequireNonNull(origin);
    RequireNonNull(direction);
    PhysicsRay ray{*origin, Vector3f(0, 0, 0)};
    if (!NormalizedDirection(*direction, ray.direction))
        return 0;
    return Manager().RaycastTest(ray, distance, layerMask) ? 1 : 0;
}

ScriptingArrayPtr Physics_INTERNAL_CALL_RaycastAll(const Vector3f* origin, const Vector3f* direction, float distance,
                                                   int layerMask)
{
    RequireNonNull(origin);
    RequireNonNull(direction);
    PhysicsRay ray{*origin, Vector3f(0, 0, 0)};
    if (!NormalizedDirection(*direction, ray.direction))
        return HitsToArray({});
    return HitsToArray(Manager().RaycastAll(ray, distance, layerMask));
}

MonoBoolean Physics_INTERNAL_CALL_Internal_CapsuleCast(const Vector3f* p0, const Vector3f* p1, float radius,
                                                       const Vector3f* direction, void* hit, float distance,
                                                       int layerMask)
{
    RequireNonNull(p0);
    RequireNonNull(p1);
    RequireNonNull(direction);
    RequireNonNull(hit);
    ClearHit(hit);
    Vector3f dir;
    if (!NormalizedDirection(*direction, dir))
        return 0;
    RaycastHitRecord record;
    if (!Manager().CapsuleCast(*p0, *p1, radius, dir, distance, record, layerMask))
        return 0;
    WriteHit(hit, record);
    return 1;
}

ScriptingArrayPtr Physics_INTERNAL_CALL_CapsuleCastAll(const Vector3f* p0, const Vector3f* p1, float radius,
                                                       const Vector3f* direction, float distance, int layerMask)
{
    RequireNonNull(p0);
    RequireNonNull(p1);
    RequireNonNull(direction);
    Vector3f dir;
    if (!NormalizedDirection(*direction, dir))
        return HitsToArray({});
    return HitsToArray(Manager().CapsuleCastAll(*p0, *p1, radius, dir, distance, layerMask));
}

ScriptingArrayPtr Physics_INTERNAL_CALL_OverlapSphere(const Vector3f* position, float radius, int layerMask)
{
    RequireNonNull(position);
    const std::vector<Collider*>& colliders = Manager().OverlapSphere(*position, radius, layerMask);
    MonoClass* klass = (MonoClass*)GetMonoManager().GetEngineClass("Collider");
    MonoArray* array = mono_array_new(mono_domain_get(), klass, uintptr_t(colliders.size()));
    for (size_t i = 0; i < colliders.size(); ++i)
        mono_array_setref(array, uintptr_t(i), (MonoObject*)GetOrCreateComponentWrapper(colliders[i]));
    return (ScriptingArrayPtr)array;
}

MonoBoolean Physics_INTERNAL_CALL_CheckSphere(const Vector3f* position, float radius, int layerMask)
{
    RequireNonNull(position);
    return Manager().CheckSphere(*position, radius, layerMask) ? 1 : 0;
}

MonoBoolean Physics_INTERNAL_CALL_CheckCapsule(const Vector3f* start, const Vector3f* end, float radius, int layerMask)
{
    RequireNonNull(start);
    RequireNonNull(end);
    return Manager().CheckCapsule(*start, *end, radius, layerMask) ? 1 : 0;
}

void Physics_IgnoreCollision(ScriptingObjectPtr a, ScriptingObjectPtr b, MonoBoolean ignore)
{
    Collider& first = Self<Collider>(a);
    Collider& second = Self<Collider>(b);
    Manager().IgnoreCollision(first, second, ignore != 0);
}

void Physics_IgnoreLayerCollision(int layer1, int layer2, MonoBoolean ignore)
{
    Manager().IgnoreLayerCollision(layer1, layer2, ignore != 0);
}

MonoBoolean Physics_GetIgnoreLayerCollision(int layer1, int layer2)
{
    return Manager().GetIgnoreLayerCollision(layer1, layer2) ? 1 : 0;
}

void Physics_INTERNAL_get_gravity(Vector3f* out)
{
    RequireNonNull(out);
    *out = Manager().GetGravity();
}

void Physics_INTERNAL_set_gravity(const Vector3f* value)
{
    RequireNonNull(value);
    Manager().SetGravity(*value);
}

int Physics_get_solverIterationCount()
{
    return Manager().GetSolverIterationCount();
}

void Physics_set_solverIterationCount(int value)
{
    Manager().SetSolverIterationCount(value);
}

float Physics_get_penetrationPenaltyForce()
{
    return 0.0f;
}

void Physics_set_penetrationPenaltyForce(float) {}

#define PHYSICS_KIT_SETTING(Name, Getter, Setter)                                                                      \
    float Physics_get_##Name()                                                                                         \
    {                                                                                                                  \
        return Manager().Getter();                                                                                     \
    }                                                                                                                  \
    void Physics_set_##Name(float value)                                                                               \
    {                                                                                                                  \
        Manager().Setter(value);                                                                                       \
    }
PHYSICS_KIT_SETTING(minPenetrationForPenalty, GetMinPenetrationForPenalty, SetMinPenetrationForPenalty)
PHYSICS_KIT_SETTING(bounceThreshold, GetBounceThreshold, SetBounceThreshold)
PHYSICS_KIT_SETTING(sleepVelocity, GetSleepVelocity, SetSleepVelocity)
PHYSICS_KIT_SETTING(sleepAngularVelocity, GetSleepAngularVelocity, SetSleepAngularVelocity)
PHYSICS_KIT_SETTING(maxAngularVelocity, GetMaxAngularVelocity, SetMaxAngularVelocity)
#undef PHYSICS_KIT_SETTING

// Colliders.

MonoBoolean Collider_get_enabled(ScriptingObjectPtr self)
{
    return Self<Collider>(self).GetEnabled() ? 1 : 0;
}

void Collider_set_enabled(ScriptingObjectPtr self, MonoBoolean value)
{
    Self<Collider>(self).SetEnabled(value != 0);
}

MonoBoolean Collider_get_isTrigger(ScriptingObjectPtr self)
{
    return Self<Collider>(self).GetIsTrigger() ? 1 : 0;
}

void Collider_set_isTrigger(ScriptingObjectPtr self, MonoBoolean value)
{
    Self<Collider>(self).SetIsTrigger(value != 0);
}

ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr self)
{
    Collider& collider = Self<Collider>(self);
    Object* body = reinterpret_cast<Object*>(collider.GetAttachedRigidbody());
    return body ? GetOrCreateComponentWrapper(body) : nullptr;
}

ScriptingObjectPtr Collider2D_get_attachedRigidbody(ScriptingObjectPtr self)
{
    ScriptingObjectToObjectOrThrow(self, kComponentClassID);
    return nullptr;
}

void Collider_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* out)
{
    RequireNonNull(out);
    *out = Self<Collider>(self).GetBounds();
}

void Collider_INTERNAL_CALL_ClosestPointOnBounds(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out)
{
    RequireNonNull(position);
    RequireNonNull(out);
    float squared = 0;
    *out = Self<Collider>(self).ClosestPointOnBounds(*position, squared);
}

struct ManagedRay
{
    Vector3f origin;
    Vector3f direction;
};

MonoBoolean Collider_INTERNAL_CALL_Internal_Raycast(ScriptingObjectPtr self, const ManagedRay* ray, void* hit,
                                                    float distance)
{
    RequireNonNull(ray);
    RequireNonNull(hit);
    ClearHit(hit);
    Collider& collider = Self<Collider>(self);
    PhysicsRay query{ray->origin, ray->direction};
    RaycastHitRecord record;
    if (!collider.Raycast(query, distance, record))
        return 0;
    WriteHit(hit, record);
    return 1;
}

template <class T> void GetCenter(ScriptingObjectPtr self, Vector3f* out)
{
    RequireNonNull(out);
    *out = Self<T>(self).GetCenter();
}

template <class T> void SetCenter(ScriptingObjectPtr self, const Vector3f* value)
{
    RequireNonNull(value);
    Self<T>(self).SetCenter(*value);
}

void BoxCollider_INTERNAL_get_size(ScriptingObjectPtr self, Vector3f* out)
{
    RequireNonNull(out);
    *out = Self<BoxCollider>(self).GetSize();
}

void BoxCollider_INTERNAL_set_size(ScriptingObjectPtr self, const Vector3f* value)
{
    RequireNonNull(value);
    Self<BoxCollider>(self).SetSize(*value);
}

template <class T> float GetRadius(ScriptingObjectPtr self)
{
    return Self<T>(self).GetRadius();
}

template <class T> void SetRadius(ScriptingObjectPtr self, float value)
{
    Self<T>(self).SetRadius(value);
}

float CapsuleCollider_get_height(ScriptingObjectPtr self)
{
    return Self<CapsuleCollider>(self).GetHeight();
}

void CapsuleCollider_set_height(ScriptingObjectPtr self, float value)
{
    Self<CapsuleCollider>(self).SetHeight(value);
}

int CapsuleCollider_get_direction(ScriptingObjectPtr self)
{
    return Self<CapsuleCollider>(self).GetDirection();
}

void CapsuleCollider_set_direction(ScriptingObjectPtr self, int value)
{
    Self<CapsuleCollider>(self).SetDirection(value);
}

int Physics2D_INTERNAL_CALL_GetRayIntersectionNonAlloc(const void* ray, ScriptingArrayPtr results, float, int)
{
    RequireNonNull(ray);
    RequireNonNull(results);
    return 0;
}
} // namespace

void RegisterPhysicsQueryInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::INTERNAL_CALL_Internal_Raycast",
                                     Physics_INTERNAL_CALL_Internal_Raycast);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::INTERNAL_CALL_Internal_RaycastTest",
                                     Physics_INTERNAL_CALL_Internal_RaycastTest);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::INTERNAL_CALL_RaycastAll", Physics_INTERNAL_CALL_RaycastAll);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast",
                                     Physics_INTERNAL_CALL_Internal_CapsuleCast);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::INTERNAL_CALL_CapsuleCastAll",
                                     Physics_INTERNAL_CALL_CapsuleCastAll);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::INTERNAL_CALL_OverlapSphere",
                                     Physics_INTERNAL_CALL_OverlapSphere);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::INTERNAL_CALL_CheckSphere",
                                     Physics_INTERNAL_CALL_CheckSphere);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::INTERNAL_CALL_CheckCapsule",
                                     Physics_INTERNAL_CALL_CheckCapsule);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::IgnoreCollision", Physics_IgnoreCollision);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::IgnoreLayerCollision", Physics_IgnoreLayerCollision);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::GetIgnoreLayerCollision", Physics_GetIgnoreLayerCollision);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::INTERNAL_get_gravity", Physics_INTERNAL_get_gravity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::INTERNAL_set_gravity", Physics_INTERNAL_set_gravity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::get_solverIterationCount", Physics_get_solverIterationCount);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::set_solverIterationCount", Physics_set_solverIterationCount);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::get_penetrationPenaltyForce",
                                     Physics_get_penetrationPenaltyForce);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::set_penetrationPenaltyForce",
                                     Physics_set_penetrationPenaltyForce);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::get_minPenetrationForPenalty",
                                     Physics_get_minPenetrationForPenalty);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::set_minPenetrationForPenalty",
                                     Physics_set_minPenetrationForPenalty);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::get_bounceThreshold", Physics_get_bounceThreshold);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::set_bounceThreshold", Physics_set_bounceThreshold);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::get_sleepVelocity", Physics_get_sleepVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::set_sleepVelocity", Physics_set_sleepVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::get_sleepAngularVelocity", Physics_get_sleepAngularVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::set_sleepAngularVelocity", Physics_set_sleepAngularVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::get_maxAngularVelocity", Physics_get_maxAngularVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::set_maxAngularVelocity", Physics_set_maxAngularVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc",
                                     Physics2D_INTERNAL_CALL_GetRayIntersectionNonAlloc);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Collider::get_enabled", Collider_get_enabled);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Collider::set_enabled", Collider_set_enabled);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Collider::get_isTrigger", Collider_get_isTrigger);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Collider::set_isTrigger", Collider_set_isTrigger);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Collider::get_attachedRigidbody", Collider_get_attachedRigidbody);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Collider::INTERNAL_get_bounds", Collider_INTERNAL_get_bounds);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Collider::INTERNAL_CALL_ClosestPointOnBounds",
                                     Collider_INTERNAL_CALL_ClosestPointOnBounds);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Collider::INTERNAL_CALL_Internal_Raycast",
                                     Collider_INTERNAL_CALL_Internal_Raycast);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Collider2D::get_attachedRigidbody", Collider2D_get_attachedRigidbody);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.BoxCollider::INTERNAL_get_center", GetCenter<BoxCollider>);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.BoxCollider::INTERNAL_set_center", SetCenter<BoxCollider>);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.BoxCollider::INTERNAL_get_size", BoxCollider_INTERNAL_get_size);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.BoxCollider::INTERNAL_set_size", BoxCollider_INTERNAL_set_size);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SphereCollider::INTERNAL_get_center", GetCenter<SphereCollider>);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SphereCollider::INTERNAL_set_center", SetCenter<SphereCollider>);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SphereCollider::get_radius", GetRadius<SphereCollider>);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SphereCollider::set_radius", SetRadius<SphereCollider>);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CapsuleCollider::INTERNAL_get_center", GetCenter<CapsuleCollider>);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CapsuleCollider::INTERNAL_set_center", SetCenter<CapsuleCollider>);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CapsuleCollider::get_radius", GetRadius<CapsuleCollider>);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CapsuleCollider::set_radius", SetRadius<CapsuleCollider>);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CapsuleCollider::get_height", CapsuleCollider_get_height);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CapsuleCollider::set_height", CapsuleCollider_set_height);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CapsuleCollider::get_direction", CapsuleCollider_get_direction);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CapsuleCollider::set_direction", CapsuleCollider_set_direction);
}
