// The scripts' 3D physics queries, settings and collision filtering, and the
// colliders' members, over the physics manager and the collider components.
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
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBehaviourBinding.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/Physics2DBindings.h"

namespace
{

// Holds the shape of the managed hit record as byte counts, so native code can fill it without a
// matching C++ struct. The offsets are measured from the start of the raw value, not of a boxed
// object, and size is the unboxed size. HitLayout fills it in.
struct ManagedHitLayout
{
    // Doubles as the "already filled" mark: HitLayout looks the record up as long as this is null,
    // and HitsToArray uses it as the element class of the arrays it makes.
    MonoClass* klass = nullptr;
    // Used both as the number of bytes ClearHit zeroes and as the stride between elements in
    // HitsToArray, so it has to be the runtime's own value size, padding included.
    size_t size = 0;
    size_t point = 0, normal = 0, faceID = 0, distance = 0, uv = 0, collider = 0;
};

// Finds a field by name and turns the runtime's offset into one that can be added to a pointer to
// the raw value. On a 32-bit machine the object header is two pointers, 8 bytes, so a first field
// reported at 8 becomes 0 and one reported at 20 becomes 12. ObjectFieldOffset is the counterpart
// for reference types and keeps the header in.
size_t ValueFieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    // A missing field raises here instead of yielding a made-up offset, because WriteHit and
    // CreateManagedCollision write through the result without a further test. Renaming a field on
    // the script side therefore shows up as an exception and not as scribbled memory.
    if (!field)
        RaiseKorvaException("The managed RaycastHit record lacks a field");
    // Offsets of a value type's fields count the boxed object's header.
    return size_t(mono_field_get_offset(field)) - sizeof(MonoObject);
}

// Gives the record's layout, looked up on the first call and kept in a function-local static for
// later ones. ClearHit, WriteHit and HitsToArray all go through here, so they agree on the same
// size and offsets.
const ManagedHitLayout& HitLayout()
{
    static ManagedHitLayout layout;
    if (!layout.klass)
    {
        // The class is looked up by its script-side name, so this has to run after the engine's
        // managed classes are available. A missing class raises, and the next call tries again
        // because the static is still unset.
        MonoClass* klass = (MonoClass*)GetMonoManager().GetEngineClass("RaycastHit");
        if (!klass)
            RaiseKorvaException("The managed RaycastHit record is missing");
        // The layout is put together in a local and copied to the static only once every lookup
        // has succeeded. If a field lookup raises halfway, the static keeps its null class, so a
        // half-filled layout can't be taken for a finished one on the next call.
        ManagedHitLayout l;
        l.klass = klass;
        // The unboxed size, without the object header. The second argument would receive the
        // alignment, which isn't needed here.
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
    // The length comes from the runtime's layout and not from sizeof(RaycastHitRecord): the native
    // record is a different type, and using its size could clear too little or run past the
    // script's value.
    std::memset(hit, 0, HitLayout().size);
}

// Copies one native hit into a managed record, field by field at the offsets from HitLayout. The
// target may be a script's local passed by pointer or an element inside a managed array, and both
// are raw values with no header. Every field of the layout is written, so it also works on memory
// that wasn't cleared first.
void WriteHit(void* hit, const RaycastHitRecord& record)
{
    const ManagedHitLayout& l = HitLayout();
    char* base = static_cast<char*>(hit);
    // The plain values hold no references, so a byte copy at the computed offset is enough and no
    // barrier is called for. Copying bytes also avoids assuming that the address is suitably typed
    // or aligned for the native vector type.
    std::memcpy(base + l.point, &record.point, sizeof(Vector3f));
    std::memcpy(base + l.normal, &record.normal, sizeof(Vector3f));
    // Four bytes are copied as they are, so an unsigned index and the managed field share the same
    // bits. CalculateRaycastTexCoord's binding casts its int back to uint32_t, which restores the
    // value: 4294967295 travels as -1 and comes back unchanged.
    std::memcpy(base + l.faceID, &record.faceIndex, sizeof(uint32_t));
    std::memcpy(base + l.distance, &record.distance, sizeof(float));
    // The managed m_UV field receives the barycentric coordinates of the hit on its face, not a
    // texture coordinate. RaycastHit_INTERNAL_CALL_CalculateRaycastTexCoord is the step that works
    // out a texture coordinate, from such a pair, a point and a face index.
    std::memcpy(base + l.uv, &record.barycentric, sizeof(Vector2f));
    // The wrapper may have to be created, which allocates managed memory, so it is fetched in full
    // before the store. A hit without a collider stores a null reference.
    MonoObject* collider = record.collider ? (MonoObject*)GetOrCreateComponentWrapper(record.collider) : nullptr;
    mono_gc_wbarrier_generic_store(base + l.collider, collider);
}

// Turns a list of native hits into a managed array of hit records. The records are values lying
// side by side inside the array, so each is filled in place by WriteHit with no boxing. An empty
// list gives an array of length 0, never null, which the callers use as their answer for "no
// hits".
ScriptingArrayPtr HitsToArray(const std::vector<RaycastHitRecord>& hits)
{
    const ManagedHitLayout& l = HitLayout();
    MonoArray* array = mono_array_new(mono_domain_get(), l.klass, uintptr_t(hits.size()));
    // Element i starts i * size bytes after the first one, so the stride must be the runtime's
    // value size. With a size of 44, for example, element 2 starts 88 bytes in.
    for (size_t i = 0; i < hits.size(); ++i)
        WriteHit(mono_array_addr_with_size(array, int(l.size), uintptr_t(i)), hits[i]);
    return (ScriptingArrayPtr)array;
}

// Fetches the physics manager for every call and raises if there is none, so the bindings can use
// the reference without testing it. The pointer isn't kept here, so a manager that goes away or is
// replaced is noticed at the next call.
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
    // The test is written as "not greater" so that a NaN length is refused too; length <= 1e-5f
    // would let it through, since comparisons with NaN are false. A direction of (0, 0, 2) has
    // length 2 and gives (0, 0, 1), while (0, 0, 0.000001) is refused.
    const float length = Magnitude(direction);
    if (!(length > 1e-5f))
        return false;
    // Divides only after the length test, so a zero vector never reaches the division. On refusal
    // the output is left as the caller had it, and callers must leave without using it.
    out = direction / length;
    return true;
}

// Resolves a script object to its native component of type T, and is the first step of nearly
// every member binding below. The class id handed to the lookup is what justifies the static_cast,
// so T must be the type that the managed method is declared on. The result is dereferenced at
// once, so the lookup has to raise and not return null when there is no such object.
template <class T> T& Self(ScriptingObjectPtr self)
{
    return *static_cast<T*>(ScriptingObjectToObjectOrThrow(self, T::GetClassIDStatic()));
}

// Casts a ray through the world and reports the nearest call's result in the script's hit record,
// returning 1 for a hit and 0 otherwise. The order is fixed: pointers are checked, the record is
// cleared, the direction is normalised, and only then is the world asked. On every 0 the script
// sees an all-zero record and not leftovers of an earlier query.
MonoBoolean Physics_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, void* hit,
                                                   float distance, int layerMask)
{
    RequireNonNull(origin);
    RequireNonNull(direction);
    RequireNonNull(hit);
    ClearHit(hit);
    // The zero direction is only a placeholder, which NormalizedDirection overwrites on success.
    // On failure the ray is never used.
    PhysicsRay ray{*origin, Vector3f(0, 0, 0)};
    if (!NormalizedDirection(*direction, ray.direction))
        return 0;
    RaycastHitRecord record;
    // The manager is fetched only after the direction has passed, so a direction that is too short
    // answers 0 even when physics isn't running, while a usable one raises in that case. The layer
    // mask is handed on as the script gave it.
    if (!Manager().Raycast(ray, distance, record, layerMask))
        return 0;
    WriteHit(hit, record);
    return 1;
}

// The yes-or-no form of the raycast. It takes no hit record, so there is nothing to clear and no
// collider wrapper is created, which spares managed allocations when the script only needs to know
// whether something is in the way.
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
    // A direction that is too short answers with an empty array and not null, so a script can loop
    // over the result without a test of its own.
    if (!NormalizedDirection(*direction, ray.direction))
        return HitsToArray({});
    return HitsToArray(Manager().RaycastAll(ray, distance, layerMask));
}

// Sweeps a capsule given by two points and a radius along a direction. It follows the same steps
// as the raycast: clear the record, normalise the direction, query, then write the hit. The points
// and the radius go to the manager as given; only the direction is treated here.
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
    // The distance is measured along a unit direction, so normalising matters to the result: with
    // direction (0, 0, 5) and distance 10 the sweep covers 10 units and not 50.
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
    // As in RaycastAll, a refused direction gives an empty array before the manager is touched.
    if (!NormalizedDirection(*direction, dir))
        return HitsToArray({});
    return HitsToArray(Manager().CapsuleCastAll(*p0, *p1, radius, dir, distance, layerMask));
}

// Collects the colliders in a sphere as a managed array of references. Unlike the hit arrays, the
// elements are object references and not inline values, so the array is built here and not by
// HitsToArray.
ScriptingArrayPtr Physics_INTERNAL_CALL_OverlapSphere(const Vector3f* position, float radius, int layerMask)
{
    RequireNonNull(position);
    const std::vector<Collider*>& colliders = Manager().OverlapSphere(*position, radius, layerMask);
    // The array's element class is the base collider class, so it can hold wrappers of box,
    // sphere, mesh and other colliders alike.
    MonoClass* klass = (MonoClass*)GetMonoManager().GetEngineClass("Collider");
    MonoArray* array = mono_array_new(mono_domain_get(), klass, uintptr_t(colliders.size()));
    // mono_array_setref stores through the write barrier, which a plain assignment into the
    // array's memory would skip. Wrappers are created as needed, so the loop can allocate, and a
    // collection can happen between two elements.
    for (size_t i = 0; i < colliders.size(); ++i)
        mono_array_setref(array, uintptr_t(i), (MonoObject*)GetOrCreateComponentWrapper(colliders[i]));
    return (ScriptingArrayPtr)array;
}

MonoBoolean Physics_INTERNAL_CALL_CheckSphere(const Vector3f* position, float radius, int layerMask)
{
    RequireNonNull(position);
    // Answers only whether anything is there. When the script doesn't need the colliders this
    // avoids the array and wrappers that OverlapSphere builds.
    return Manager().CheckSphere(*position, radius, layerMask) ? 1 : 0;
}

MonoBoolean Physics_INTERNAL_CALL_CheckCapsule(const Vector3f* start, const Vector3f* end, float radius, int layerMask)
{
    RequireNonNull(start);
    RequireNonNull(end);
    return Manager().CheckCapsule(*start, *end, radius, layerMask) ? 1 : 0;
}

// Switches collisions between two particular colliders off or back on. Both are resolved before
// the manager is called, so if either lookup raises, nothing has been changed.
void Physics_IgnoreCollision(ScriptingObjectPtr a, ScriptingObjectPtr b, MonoBoolean ignore)
{
    Collider& first = Self<Collider>(a);
    Collider& second = Self<Collider>(b);
    Manager().IgnoreCollision(first, second, ignore != 0);
}

void Physics_IgnoreLayerCollision(int layer1, int layer2, MonoBoolean ignore)
{
    // Works on pairs of layers and not on single colliders. A managed boolean arrives as a byte,
    // and the comparison with 0 turns any non-zero value into true.
    Manager().IgnoreLayerCollision(layer1, layer2, ignore != 0);
}

MonoBoolean Physics_GetIgnoreLayerCollision(int layer1, int layer2)
{
    return Manager().GetIgnoreLayerCollision(layer1, layer2) ? 1 : 0;
}

// Vectors cross between scripts and native code by pointer, so a getter fills storage that the
// caller provides, while plain numbers are returned directly. This split is why the names here and
// below come with and without INTERNAL. The pointer is checked first, so a null one is reported
// even when physics isn't running.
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

// No setting stands behind this property. The getter answers 0 and the setter below discards its
// argument, so storing 5 and reading back gives 0. Neither of them asks for the manager, so unlike
// the other settings they also work while physics isn't running.
float Physics_get_penetrationPenaltyForce()
{
    return 0.0f;
}

void Physics_set_penetrationPenaltyForce(float) {}

// Generates the getter and setter of one world-wide float setting, each forwarding to the manager
// and raising through Manager() if there is none. The first argument becomes part of both function
// names, which the registration at the end refers to, so changing it here means changing it there.
#define PHYSICS_KIT_SETTING(Name, Getter, Setter)                                                                      \
    float Physics_get_##Name()                                                                                         \
    {                                                                                                                  \
        return Manager().Getter();                                                                                     \
    }                                                                                                                  \
    void Physics_set_##Name(float value)                                                                               \
    {                                                                                                                  \
        Manager().Setter(value);                                                                                       \
    }
// The first use expands to Physics_get_minPenetrationForPenalty and
// Physics_set_minPenetrationForPenalty. The sleep and angular velocity settings below share their
// script names with members of the rigid body, but these act on the manager and those on a single
// body.
PHYSICS_KIT_SETTING(minPenetrationForPenalty, GetMinPenetrationForPenalty, SetMinPenetrationForPenalty)
PHYSICS_KIT_SETTING(bounceThreshold, GetBounceThreshold, SetBounceThreshold)
PHYSICS_KIT_SETTING(sleepVelocity, GetSleepVelocity, SetSleepVelocity)
PHYSICS_KIT_SETTING(sleepAngularVelocity, GetSleepAngularVelocity, SetSleepAngularVelocity)
PHYSICS_KIT_SETTING(maxAngularVelocity, GetMaxAngularVelocity, SetMaxAngularVelocity)
#undef PHYSICS_KIT_SETTING

// Colliders.

MonoBoolean Collider_get_enabled(ScriptingObjectPtr self)
{
    // The result is spelled out as 1 or 0 because the managed boolean is an integer type. The
    // collider members below follow one pattern: resolve the object through Self, which raises on
    // failure, then forward.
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

// Gives the body that the collider is attached to, as a script object. A collider without a body
// answers null and doesn't raise, so scripts can use the result as a test.
ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr self)
{
    Collider& collider = Self<Collider>(self);
    Object* body = reinterpret_cast<Object*>(collider.GetAttachedRigidbody());
    return body ? GetOrCreateComponentWrapper(body) : nullptr;
}

void Collider_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* out)
{
    // The output pointer is checked before the collider is resolved, so with both wrong the script
    // hears about the pointer. The getters and setters that take pointers keep this order.
    RequireNonNull(out);
    *out = Self<Collider>(self).GetBounds();
}

void Collider_INTERNAL_CALL_ClosestPointOnBounds(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out)
{
    RequireNonNull(position);
    RequireNonNull(out);
    // The native call delivers a second result through this argument. The script method has no
    // place for it, so it is received and dropped.
    float squared = 0;
    *out = Self<Collider>(self).ClosestPointOnBounds(*position, squared);
}

// Laid over the script's ray value, which arrives by pointer. Nothing is converted on the way, so
// the order and the types of these fields are part of the agreement with the managed type: adding
// or swapping a field here would make the query read the wrong floats.
struct ManagedRay
{
    Vector3f origin;
    Vector3f direction;
};

// Casts a ray against one collider only, without the manager or a layer mask. The record is
// cleared before the collider is resolved, so it is already zeroed if that lookup raises, and it
// stays zeroed on a miss.
MonoBoolean Collider_INTERNAL_CALL_Internal_Raycast(ScriptingObjectPtr self, const ManagedRay* ray, void* hit,
                                                    float distance)
{
    RequireNonNull(ray);
    RequireNonNull(hit);
    ClearHit(hit);
    Collider& collider = Self<Collider>(self);
    // The ray goes to the collider just as the script built it. Unlike the world queries there is
    // no NormalizedDirection step here, so neither the length test nor the scaling to unit length
    // applies at this level.
    PhysicsRay query{ray->origin, ray->direction};
    RaycastHitRecord record;
    if (!collider.Raycast(query, distance, record))
        return 0;
    WriteHit(hit, record);
    return 1;
}

// One body shared by the collider types that have a centre. The registration instantiates it for
// box, sphere, capsule and raycast colliders, and Self then checks for exactly the type named
// there. A new collider type needs only a GetCenter method and a registration line.
template <class T> void GetCenter(ScriptingObjectPtr self, Vector3f* out)
{
    RequireNonNull(out);
    *out = Self<T>(self).GetCenter();
}

// The writing half of GetCenter, instantiated for the same four types. The value is read through
// the pointer only after the null check.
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

// Shared by sphere and capsule colliders, which both offer a radius. As a plain float it is
// returned directly and needs no output pointer.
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

ScriptingObjectPtr MeshCollider_get_sharedMesh(ScriptingObjectPtr self)
{
    // The collider keeps its mesh as a reference that is resolved at the moment of reading. If
    // nothing is found the script gets null. A mesh isn't a component, so it is wrapped with
    // GetOrCreateManagedWrapper and not with the component version used for bodies and colliders.
    Object* mesh = Self<MeshCollider>(self).GetSharedMesh().Dereference();
    return mesh ? GetOrCreateManagedWrapper(mesh) : nullptr;
}

void MeshCollider_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    MeshCollider& collider = Self<MeshCollider>(self);
    // Only the mesh's instance id is stored, and id 0 stands for "no mesh", so a script that
    // assigns null clears the reference. The collider was resolved on the line before, so a bad
    // collider raises before the mesh is looked at.
    collider.SetSharedMesh(PPtr<Mesh>(mesh ? GetScriptingObjectInstanceID(mesh) : 0));
}

MonoBoolean MeshCollider_get_convex(ScriptingObjectPtr self)
{
    return Self<MeshCollider>(self).GetConvex() ? 1 : 0;
}

void MeshCollider_set_convex(ScriptingObjectPtr self, MonoBoolean value)
{
    Self<MeshCollider>(self).SetConvex(value != 0);
}

MonoBoolean MeshCollider_get_smoothSphereCollisions(ScriptingObjectPtr self)
{
    return Self<MeshCollider>(self).GetSmoothSphereCollisions() ? 1 : 0;
}

void MeshCollider_set_smoothSphereCollisions(ScriptingObjectPtr self, MonoBoolean value)
{
    Self<MeshCollider>(self).SetSmoothSphereCollisions(value != 0);
}

float RaycastCollider_get_length(ScriptingObjectPtr self)
{
    return Self<RaycastCollider>(self).GetLength();
}

void RaycastCollider_set_length(ScriptingObjectPtr self, float value)
{
    Self<RaycastCollider>(self).SetLength(value);
}

int CapsuleCollider_get_direction(ScriptingObjectPtr self)
{
    return Self<CapsuleCollider>(self).GetDirection();
}

void CapsuleCollider_set_direction(ScriptingObjectPtr self, int value)
{
    // The number is handed on unchanged, with no range test at this level.
    Self<CapsuleCollider>(self).SetDirection(value);
}

// Rigid bodies.

#define BODY_VECTOR(Name, Getter, Setter)                                                                              \
    void Rigidbody_INTERNAL_get_##Name(ScriptingObjectPtr self, Vector3f* out)                                         \
    {                                                                                                                  \
        RequireNonNull(out);                                                                                           \
        *out = Self<Rigidbody>(self).Getter();                                                                         \
    }                                                                                                                  \
    void Rigidbody_INTERNAL_set_##Name(ScriptingObjectPtr self, const Vector3f* value)                                 \
    {                                                                                                                  \
        RequireNonNull(value);                                                                                         \
        Self<Rigidbody>(self).Setter(*value);                                                                          \
    }
// Each line expands to a getter and a setter named Rigidbody_INTERNAL_get_ and
// Rigidbody_INTERNAL_set_ plus the first argument. Both check the pointer first and resolve the
// body second. Setting position here goes through SetPosition, a different native call from the
// MovePosition binding further down.
BODY_VECTOR(velocity, GetVelocity, SetVelocity)
BODY_VECTOR(angularVelocity, GetAngularVelocity, SetAngularVelocity)
BODY_VECTOR(position, GetPosition, SetPosition)
#undef BODY_VECTOR

void Rigidbody_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* out)
{
    RequireNonNull(out);
    *out = Self<Rigidbody>(self).GetRotation();
}

void Rigidbody_INTERNAL_set_rotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    RequireNonNull(value);
    Self<Rigidbody>(self).SetRotation(*value);
}

// Generates the getter and setter of a value returned directly. The getter casts to the managed
// type, so the native getter may return an enum or another convertible type. The setter passes the
// value without a cast, so the native setter must accept that type as it is.
#define BODY_VALUE(Type, Name, Getter, Setter)                                                                         \
    Type Rigidbody_get_##Name(ScriptingObjectPtr self)                                                                 \
    {                                                                                                                  \
        return Type(Self<Rigidbody>(self).Getter());                                                                   \
    }                                                                                                                  \
    void Rigidbody_set_##Name(ScriptingObjectPtr self, Type value)                                                     \
    {                                                                                                                  \
        Self<Rigidbody>(self).Setter(value);                                                                           \
    }
// The integer members constraints and interpolation cross as plain ints. The same constraints
// value is also read and changed by the freezeRotation pair below, so a write through either is
// seen by the other.
BODY_VALUE(float, drag, GetDrag, SetDrag)
BODY_VALUE(float, angularDrag, GetAngularDrag, SetAngularDrag)
BODY_VALUE(float, mass, GetMass, SetMass)
BODY_VALUE(int, constraints, GetConstraints, SetConstraints)
BODY_VALUE(int, interpolation, GetInterpolation, SetInterpolation)
#undef BODY_VALUE

MonoBoolean Rigidbody_get_useGravity(ScriptingObjectPtr self)
{
    return Self<Rigidbody>(self).GetUseGravity() ? 1 : 0;
}
void Rigidbody_set_useGravity(ScriptingObjectPtr self, MonoBoolean value)
{
    Self<Rigidbody>(self).SetUseGravity(value != 0);
}
MonoBoolean Rigidbody_get_isKinematic(ScriptingObjectPtr self)
{
    return Self<Rigidbody>(self).GetIsKinematic() ? 1 : 0;
}
void Rigidbody_set_isKinematic(ScriptingObjectPtr self, MonoBoolean value)
{
    Self<Rigidbody>(self).SetIsKinematic(value != 0);
}
MonoBoolean Rigidbody_get_freezeRotation(ScriptingObjectPtr self)
{
    // 112 is 16 + 32 + 64, three bits of the constraints value, and the answer is true only if all
    // three are set. Constraints of 126 give 126 & 112 = 112, so true; constraints of 48 give 48,
    // so false, even though two of the bits are on.
    return (Self<Rigidbody>(self).GetConstraints() & 112) == 112 ? 1 : 0;
}
void Rigidbody_set_freezeRotation(ScriptingObjectPtr self, MonoBoolean value)
{
    Rigidbody& body = Self<Rigidbody>(self);
    // Sets or clears the three bits and leaves the rest alone: constraints 2 become 114 when
    // switched on and 2 again when switched off. A partial setting isn't remembered, though: 18,
    // which has just one of the three bits, goes to 114 and then back to 2. The body is resolved
    // once, since its value is both read and written.
    body.SetConstraints(value ? (body.GetConstraints() | 112) : (body.GetConstraints() & ~112));
}

// The macro's argument serves as the end of the binding's name and also as the native method to
// call, so the two must be spelled alike. The mode is passed on as a bare int.
#define BODY_FORCE(Name)                                                                                               \
    void Rigidbody_INTERNAL_CALL_##Name(ScriptingObjectPtr self, const Vector3f* v, int mode)                          \
    {                                                                                                                  \
        RequireNonNull(v);                                                                                             \
        Self<Rigidbody>(self).Name(*v, mode);                                                                          \
    }
BODY_FORCE(AddForce)
BODY_FORCE(AddRelativeForce)
BODY_FORCE(AddTorque)
BODY_FORCE(AddRelativeTorque)
#undef BODY_FORCE

void Rigidbody_INTERNAL_CALL_AddForceAtPosition(ScriptingObjectPtr self, const Vector3f* force,
                                                const Vector3f* position, int mode)
{
    RequireNonNull(force);
    RequireNonNull(position);
    // Takes two vectors, so it can't come from the macro above, which passes only one. Both
    // pointers are checked before the body is resolved or any force is applied.
    Self<Rigidbody>(self).AddForceAtPosition(*force, *position, mode);
}

void Rigidbody_INTERNAL_CALL_GetPointVelocity(ScriptingObjectPtr self, const Vector3f* point, Vector3f* out)
{
    RequireNonNull(point);
    RequireNonNull(out);
    // The velocity is asked of the physics actor and not of the component, and a body may have no
    // actor at the moment. Such a body answers zero velocity and doesn't raise.
    Rigidbody& body = Self<Rigidbody>(self);
    *out = body.GetActor() ? body.GetActor()->GetPointVelocity(*point) : Vector3f(0, 0, 0);
}

void Rigidbody_INTERNAL_CALL_MovePosition(ScriptingObjectPtr self, const Vector3f* position)
{
    RequireNonNull(position);
    // Forwards to the body's own MovePosition, kept apart from the position setter so that scripts
    // can choose between the two native calls.
    Self<Rigidbody>(self).MovePosition(*position);
}

void Rigidbody_INTERNAL_CALL_MoveRotation(ScriptingObjectPtr self, const Quaternionf* rotation)
{
    RequireNonNull(rotation);
    Self<Rigidbody>(self).MoveRotation(*rotation);
}

void Rigidbody_INTERNAL_CALL_SetDensity(ScriptingObjectPtr self, float density)
{
    Self<Rigidbody>(self).SetDensity(density);
}

int Rigidbody_get_collisionDetectionMode(ScriptingObjectPtr self)
{
    return Self<Rigidbody>(self).GetCollisionDetectionMode();
}

void Rigidbody_set_collisionDetectionMode(ScriptingObjectPtr self, int mode)
{
    Self<Rigidbody>(self).SetCollisionDetectionMode(mode);
}

void Rigidbody_INTERNAL_CALL_AddExplosionForce(ScriptingObjectPtr self, float force, const Vector3f* position,
                                               float radius, float upwardsModifier, int mode)
{
    RequireNonNull(position);
    Self<Rigidbody>(self).AddExplosionForce(force, *position, radius, upwardsModifier, mode);
}

// Writes zero to the output before the body is resolved, so if the lookup raises, the caller's
// storage holds (0, 0, 0) and not whatever was there before. Only then is the real answer computed
// and written over it.
void Rigidbody_INTERNAL_CALL_ClosestPointOnBounds(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out)
{
    RequireNonNull(position);
    RequireNonNull(out);
    *out = Vector3f(0, 0, 0);
    // Receives the native call's second result, which the script method doesn't return, as in the
    // collider's version of this call.
    float squared = 0;
    *out = Self<Rigidbody>(self).ClosestPointOnBounds(*position, squared);
}

// Unlike GetPointVelocity above, this leaves everything to the body's own method and doesn't look
// at the actor here.
void Rigidbody_INTERNAL_CALL_GetRelativePointVelocity(ScriptingObjectPtr self, const Vector3f* point, Vector3f* out)
{
    RequireNonNull(point);
    RequireNonNull(out);
    *out = Self<Rigidbody>(self).GetRelativePointVelocity(*point);
}

// A second macro under the name BODY_VALUE, with its first two arguments in the other order, name
// before type. It is also a different kind of binding, passing the value by pointer in both
// directions. It relies on the earlier one having been undefined; without that #undef the two
// definitions would clash.
#define BODY_VALUE(Name, Type, Getter, Setter)                                                                         \
    void Rigidbody_INTERNAL_get_##Name(ScriptingObjectPtr self, Type* out)                                             \
    {                                                                                                                  \
        RequireNonNull(out);                                                                                           \
        *out = Self<Rigidbody>(self).Getter();                                                                         \
    }                                                                                                                  \
    void Rigidbody_INTERNAL_set_##Name(ScriptingObjectPtr self, const Type* value)                                     \
    {                                                                                                                  \
        RequireNonNull(value);                                                                                         \
        Self<Rigidbody>(self).Setter(*value);                                                                          \
    }
// The type argument is what sets this apart from BODY_VECTOR: it lets the tensor's rotation travel
// as a quaternion beside the two vectors.
BODY_VALUE(centerOfMass, Vector3f, GetCenterOfMass, SetCenterOfMass)
BODY_VALUE(inertiaTensor, Vector3f, GetInertiaTensor, SetInertiaTensor)
BODY_VALUE(inertiaTensorRotation, Quaternionf, GetInertiaTensorRotation, SetInertiaTensorRotation)
#undef BODY_VALUE

void Rigidbody_INTERNAL_get_worldCenterOfMass(ScriptingObjectPtr self, Vector3f* out)
{
    // Read-only for scripts: there is a getter alone, and only centerOfMass has a setter.
    RequireNonNull(out);
    *out = Self<Rigidbody>(self).GetWorldCenterOfMass();
}

// Generates the pair for a boolean member, converting at the border both ways: a native bool
// leaves as 1 or 0, and any non-zero managed byte arrives as true.
#define BODY_FLAG(Name, Getter, Setter)                                                                                \
    MonoBoolean Rigidbody_get_##Name(ScriptingObjectPtr self)                                                          \
    {                                                                                                                  \
        return Self<Rigidbody>(self).Getter() ? 1 : 0;                                                                 \
    }                                                                                                                  \
    void Rigidbody_set_##Name(ScriptingObjectPtr self, MonoBoolean value)                                              \
    {                                                                                                                  \
        Self<Rigidbody>(self).Setter(value != 0);                                                                      \
    }
BODY_FLAG(detectCollisions, GetDetectCollisions, SetDetectCollisions)
BODY_FLAG(useConeFriction, GetUseConeFriction, SetUseConeFriction)
#undef BODY_FLAG

int Rigidbody_get_solverIterationCount(ScriptingObjectPtr self)
{
    // The count belongs to this body. The property of the same name on the physics class goes to
    // the manager through a separate pair of functions.
    return Self<Rigidbody>(self).GetSolverIterationCount();
}

void Rigidbody_set_solverIterationCount(ScriptingObjectPtr self, int count)
{
    Self<Rigidbody>(self).SetSolverIterationCount(count);
}

// Like the first BODY_VALUE, but fixed to float and without the cast, so the native getter's
// result reaches the script through the ordinary conversion to float.
#define BODY_FLOAT(Name, Getter, Setter)                                                                               \
    float Rigidbody_get_##Name(ScriptingObjectPtr self)                                                                \
    {                                                                                                                  \
        return Self<Rigidbody>(self).Getter();                                                                         \
    }                                                                                                                  \
    void Rigidbody_set_##Name(ScriptingObjectPtr self, float value)                                                    \
    {                                                                                                                  \
        Self<Rigidbody>(self).Setter(value);                                                                           \
    }
// These three carry the same names as settings generated for the manager earlier. The prefix
// Rigidbody_ keeps the functions apart, and a value set here goes to one body.
BODY_FLOAT(sleepVelocity, GetSleepVelocity, SetSleepVelocity)
BODY_FLOAT(sleepAngularVelocity, GetSleepAngularVelocity, SetSleepAngularVelocity)
BODY_FLOAT(maxAngularVelocity, GetMaxAngularVelocity, SetMaxAngularVelocity)
#undef BODY_FLOAT

// The sweeps check the direction before they resolve the body, so a short
// direction answers "nothing" even for a destroyed body.
MonoBoolean Rigidbody_INTERNAL_CALL_SweepTest(ScriptingObjectPtr self, const Vector3f* direction, void* hit,
                                              float distance)
{
    RequireNonNull(direction);
    RequireNonNull(hit);
    // Cleared ahead of both early exits, so a direction that is too short and a sweep that meets
    // nothing leave the same all-zero record.
    ClearHit(hit);
    Vector3f unit;
    if (!NormalizedDirection(*direction, unit))
        return 0;
    RaycastHitRecord record;
    // The body is resolved only here, in the same expression that runs the sweep. Moving the
    // lookup further up would make a short direction raise for a body that no longer exists.
    if (!Self<Rigidbody>(self).SweepTest(unit, distance, record))
        return 0;
    WriteHit(hit, record);
    return 1;
}

ScriptingArrayPtr Rigidbody_INTERNAL_CALL_SweepTestAll(ScriptingObjectPtr self, const Vector3f* direction,
                                                       float distance)
{
    RequireNonNull(direction);
    Vector3f unit;
    if (!NormalizedDirection(*direction, unit))
        return HitsToArray({});
    // The hits go through the same array builder as the world queries, so scripts get the same
    // record layout, and no hits means an empty array and not null.
    return HitsToArray(Self<Rigidbody>(self).SweepTestAll(unit, distance));
}

// The hit's texture coordinate: a null or destroyed collider is no mesh
// collider and gives (0, 0), without an exception.
void RaycastHit_INTERNAL_CALL_CalculateRaycastTexCoord(Vector2f* out, ScriptingObjectPtr collider, const Vector2f* uv,
                                                       const Vector3f* point, int faceIndex, int channel)
{
    RequireNonNull(out);
    RequireNonNull(uv);
    RequireNonNull(point);
    // Uses the lookup that doesn't raise, in contrast to Self, because having no collider is a
    // normal case here. The null then reaches the native calculation, which has to accept it.
    Collider* native =
        collider ? static_cast<Collider*>(ScriptingObjectToObject(collider, Collider::GetClassIDStatic())) : nullptr;
    *out = CalculateRaycastTexCoord(native, *uv, *point, uint32_t(faceIndex), channel);
}

// Materials. A collider's own material is made on first read; the shared
// one is the stored reference as it stands.
PhysicMaterial* MaterialOfInstanceID(int32_t instanceID)
{
    // The collider's material reference is typed as a plain object, as SetMaterial's PPtr<Object>
    // shows, so the object found by id is narrowed to a material here.
    return CastToClass<PhysicMaterial>(ObjectFromInstanceID(instanceID));
}

// Reading this property can change the collider. The stored material is looked up,
// GetInstantiatedMaterial gives the collider's own one, and that is stored in place of the shared
// one. From then on, edits a script makes through the result affect this collider's own material.
// Code that only wants to look should read sharedMaterial, which never stores anything.
ScriptingObjectPtr Collider_get_material(ScriptingObjectPtr self)
{
    Collider& collider = Self<Collider>(self);
    PhysicMaterial* shared = MaterialOfInstanceID(collider.GetMaterial().GetInstanceID());
    PhysicMaterial* own = PhysicMaterial::GetInstantiatedMaterial(shared, collider);
    // Stores the reference only when a different material came back. If the collider held id 40
    // and its own instance has id 52, the reference becomes 52. When the lookup gives back the
    // material that is already stored, the collider isn't written to at all.
    if (own != shared)
        collider.SetMaterial(PPtr<Object>(own ? own->GetInstanceID() : 0));
    return own ? GetOrCreateManagedWrapper(own) : nullptr;
}

void Collider_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    // Stores the id as it is and makes no instance; null becomes id 0, which clears the reference.
    // This one function is registered as the setter of both material and sharedMaterial, so the
    // two properties differ only when read.
    Self<Collider>(self).SetMaterial(PPtr<Object>(material ? GetScriptingObjectInstanceID(material) : 0));
}

ScriptingObjectPtr Collider_get_sharedMaterial(ScriptingObjectPtr self)
{
    // Looks up the stored id and wraps what it finds, without making an instance or touching the
    // collider. The object isn't narrowed to a material, as the wrapper call takes any object.
    Object* material = ObjectFromInstanceID(Self<Collider>(self).GetMaterial().GetInstanceID());
    return material ? GetOrCreateManagedWrapper(material) : nullptr;
}

// Runs when a script constructs a new material: the managed object already exists, and this makes
// the native one and ties the two together. Until BindManagedWrapper has run, the managed object
// has no native side, so members that go through Self can't be used on it yet.
void PhysicMaterial_Internal_CreateDynamicsMaterial(ScriptingObjectPtr managed, ScriptingStringPtr name)
{
    RequireNonNull(managed);
    Object* object =
        CreateObjectFromClassID(PhysicMaterial::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    // If no native object could be made, the managed one is simply left unbound, and nothing is
    // raised here.
    if (!object)
        return;
    // An object made from its class id hasn't been loaded from any data, so Reset and PostLoad are
    // called by hand to put it through its set-up. They come before the name and the binding, so
    // the script is tied to an object that is ready.
    object->Reset();
    object->PostLoad(0);
    // A null name becomes an empty one. The converted string is a temporary that lives until the
    // end of this statement, so c_str() is valid during SetName; keeping that pointer in a
    // variable and using it on a later line would leave it dangling.
    object->SetName(name ? ScriptingStringToStdString(name).c_str() : "");
    BindManagedWrapper(managed, object);
}

// Generates the float members of a material. Self resolves the script object as a PhysicMaterial,
// not as a collider, so writes act on that material and are seen by every collider that refers to
// it.
#define MATERIAL_FLOAT(Name, Getter, Setter)                                                                           \
    float PhysicMaterial_get_##Name(ScriptingObjectPtr self)                                                           \
    {                                                                                                                  \
        return Self<PhysicMaterial>(self).Getter();                                                                    \
    }                                                                                                                  \
    void PhysicMaterial_set_##Name(ScriptingObjectPtr self, float value)                                               \
    {                                                                                                                  \
        Self<PhysicMaterial>(self).Setter(value);                                                                      \
    }
MATERIAL_FLOAT(dynamicFriction, GetDynamicFriction, SetDynamicFriction)
MATERIAL_FLOAT(staticFriction, GetStaticFriction, SetStaticFriction)
MATERIAL_FLOAT(bounciness, GetBounciness, SetBounciness)
MATERIAL_FLOAT(dynamicFriction2, GetDynamicFriction2, SetDynamicFriction2)
MATERIAL_FLOAT(staticFriction2, GetStaticFriction2, SetStaticFriction2)
#undef MATERIAL_FLOAT

void PhysicMaterial_INTERNAL_get_frictionDirection2(ScriptingObjectPtr self, Vector3f* out)
{
    RequireNonNull(out);
    *out = Self<PhysicMaterial>(self).GetFrictionDirection2();
}

void PhysicMaterial_INTERNAL_set_frictionDirection2(ScriptingObjectPtr self, const Vector3f* value)
{
    // A vector member, so it goes by pointer and is written out by hand, as the macro above covers
    // floats only.
    RequireNonNull(value);
    Self<PhysicMaterial>(self).SetFrictionDirection2(*value);
}

int PhysicMaterial_get_frictionCombine(ScriptingObjectPtr self)
{
    return Self<PhysicMaterial>(self).GetFrictionCombine();
}

void PhysicMaterial_set_frictionCombine(ScriptingObjectPtr self, int mode)
{
    // The combine mode travels as a bare int both ways, with no range test at this level.
    Self<PhysicMaterial>(self).SetFrictionCombine(mode);
}

int PhysicMaterial_get_bounceCombine(ScriptingObjectPtr self)
{
    return Self<PhysicMaterial>(self).GetBounceCombine();
}

void PhysicMaterial_set_bounceCombine(ScriptingObjectPtr self, int mode)
{
    Self<PhysicMaterial>(self).SetBounceCombine(mode);
}

void Rigidbody_INTERNAL_CALL_Sleep(ScriptingObjectPtr self)
{
    Self<Rigidbody>(self).Sleep();
}
MonoBoolean Rigidbody_INTERNAL_CALL_IsSleeping(ScriptingObjectPtr self)
{
    return Self<Rigidbody>(self).IsSleeping() ? 1 : 0;
}
void Rigidbody_INTERNAL_CALL_WakeUp(ScriptingObjectPtr self)
{
    Self<Rigidbody>(self).WakeUp();
}

// Constant forces: the setters only store.
#define CONSTANT_FORCE_VECTOR(Name, Member)                                                                            \
    void ConstantForce_INTERNAL_get_##Name(ScriptingObjectPtr self, Vector3f* out)                                     \
    {                                                                                                                  \
        RequireNonNull(out);                                                                                           \
        *out = Self<ConstantForce>(self).Member;                                                                       \
    }                                                                                                                  \
    void ConstantForce_INTERNAL_set_##Name(ScriptingObjectPtr self, const Vector3f* value)                             \
    {                                                                                                                  \
        RequireNonNull(value);                                                                                         \
        Self<ConstantForce>(self).Member = *value;                                                                     \
    }
// These read and write the component's fields directly, without accessor functions. The second
// argument must therefore be the name of a member that is reachable from here. A write takes
// effect when other code next reads the field.
CONSTANT_FORCE_VECTOR(force, m_Force)
CONSTANT_FORCE_VECTOR(relativeForce, m_RelativeForce)
CONSTANT_FORCE_VECTOR(torque, m_Torque)
CONSTANT_FORCE_VECTOR(relativeTorque, m_RelativeTorque)
#undef CONSTANT_FORCE_VECTOR

// The script's collision for a collision record, seen by the receiving side
// (the record's swapped flag): the other side's body and collider, the other
// body's velocity minus the receiver's, and the points with this and the
// other collider in the receiver's order. Fields are found by name; every
// reference goes in through the write barrier.
MonoObject* WrapperOf(Object* object)
{
    // Passes null through as null, so optional parts of a collision, such as a missing body,
    // become null references in the script's object without a test at each use.
    return object ? (MonoObject*)GetOrCreateComponentWrapper(object) : nullptr;
}

size_t ObjectFieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    // The offset keeps the object header in, because it will be added to a pointer to the whole
    // object. That also frees 0 to mean "no such field": with an 8-byte header on a 32-bit
    // machine, an instance field can't start before 8. Callers must test for 0, since writing
    // there would overwrite the header.
    return field ? size_t(mono_field_get_offset(field)) : 0;
}

// Builds the script's collision object from a native record: first the array of contact points,
// then the object itself, then its fields. When the swapped flag is set the receiver is side 1,
// and every choice between sides below turns on that flag. The steps in between allocate managed
// memory, so both new objects are held by handles until the end.
ScriptingObjectPtr CreateManagedCollision(void* nativeCollision, bool is2D)
{
    // 2D records are a different type and are converted elsewhere. This test has to come first,
    // because the cast further down reads the pointer as a 3D record.
    if (is2D)
        return CreateScriptingCollision2D(nativeCollision);
    if (!nativeCollision)
        return nullptr;
    // The pointer arrives untyped, so the cast trusts that whoever calls with is2D false passes a
    // CollisionRecord.
    const CollisionRecord& r = *static_cast<const CollisionRecord*>(nativeCollision);
    MonoClass* collisionClass = (MonoClass*)GetMonoManager().GetEngineClass("Collision");
    MonoClass* pointClass = (MonoClass*)GetMonoManager().GetEngineClass("ContactPoint");
    // Missing classes give null here, whereas HitLayout raises for a missing hit record. Missing
    // fields of the contact point do raise, in the lookups that follow.
    if (!collisionClass || !pointClass)
        return nullptr;
    const size_t point = ValueFieldOffset(pointClass, "m_Point"), normal = ValueFieldOffset(pointClass, "m_Normal");
    const size_t thisCollider = ValueFieldOffset(pointClass, "m_ThisCollider");
    const size_t otherCollider = ValueFieldOffset(pointClass, "m_OtherCollider");
    // Contact points are values stored inline in the array, so this unboxed size is the step from
    // one element to the next.
    const int pointSize = mono_class_value_size(pointClass, nullptr);

    MonoArray* contacts = mono_array_new(mono_domain_get(), pointClass, uintptr_t(r.points.size()));
    // Keeps the array reachable while the loop creates wrappers and the collision object is
    // allocated, as each of these can start a collection. Nothing managed refers to the array
    // until it is stored in the collision near the end.
    uint32_t contactsHandle = mono_gchandle_new((MonoObject*)contacts, false);
    for (size_t i = 0; i < r.points.size(); ++i)
    {
        const CollisionContactPoint& p = r.points[i];
        // The stored normal is given from one side's view, so it is turned round for the other:
        // (0, 1, 0) stays as it is for the first side and becomes (0, -1, 0) when the record is
        // swapped.
        const Vector3f n = r.swapped ? -p.normal : p.normal;
        // Unswapped, the receiver's collider is collider0; swapped, it is collider1, and the next
        // line takes the opposite one. The two choices must stay mirror images, or a contact would
        // name the same collider twice.
        MonoObject* mine = WrapperOf(r.swapped ? p.collider1 : p.collider0);
        MonoObject* theirs = WrapperOf(r.swapped ? p.collider0 : p.collider1);
        // The element's address is taken after both wrappers exist. Creating a wrapper can
        // allocate, and a raw address into the array taken before that could go stale if the
        // collector moved the array.
        char* element = mono_array_addr_with_size(contacts, pointSize, uintptr_t(i));
        std::memcpy(element + point, &p.point, sizeof(Vector3f));
        std::memcpy(element + normal, &n, sizeof(Vector3f));
        mono_gc_wbarrier_generic_store(element + thisCollider, mine);
        mono_gc_wbarrier_generic_store(element + otherCollider, theirs);
    }
    // Allocates the object without running a constructor; its fields start as zero and null. A
    // field that isn't found by name below simply keeps that value.
    MonoObject* collision = mono_object_new(mono_domain_get(), collisionClass);
    // The second handle protects the collision object while the wrappers for the body and the
    // collider are created on the next lines.
    uint32_t collisionHandle = mono_gchandle_new(collision, false);
    // The script gets the other side's velocity minus the receiver's, so the record holds side 0's
    // minus side 1's. With side 0 moving at (3, 0, 0) and side 1 at (1, 0, 0) the record has (2,
    // 0, 0): side 0 receives (-2, 0, 0), and side 1, the swapped case, receives (2, 0, 0).
    const Vector3f velocity = r.swapped ? r.relativeVelocity : -r.relativeVelocity;
    // These name the other party: side 1 for an unswapped record and side 0 for a swapped one, the
    // reverse of the "mine" choice in the loop. A side without a rigid body yields a null
    // reference.
    MonoObject* body = WrapperOf(reinterpret_cast<Object*>(r.swapped ? r.rigidbody0 : r.rigidbody1));
    MonoObject* collider = WrapperOf(r.swapped ? r.collider0 : r.collider1);
    // The velocity is a plain value, so bytes are copied with no barrier. A missing field is
    // skipped and doesn't raise, in contrast to the contact point's fields.
    if (size_t at = ObjectFieldOffset(collisionClass, "m_RelativeVelocity"))
        std::memcpy((char*)collision + at, &velocity, sizeof(Vector3f));
    const std::pair<const char*, MonoObject*> references[] = {
        {"m_Rigidbody", body}, {"m_Collider", collider}, {"m_Contacts", (MonoObject*)contacts}};
    // The three references are stored through one loop, so each gets both the missing-field test
    // and the write barrier. Another reference field needs only an entry in the table above.
    for (const auto& reference : references)
        if (size_t at = ObjectFieldOffset(collisionClass, reference.first))
            mono_gc_wbarrier_set_field(collision, (char*)collision + at, reference.second);
    // The handles are released only after the last store. By now the array is reachable through
    // the collision's m_Contacts, and the collision itself is handed to the caller. A handle that
    // is never freed would keep its object alive for good, so a new early return after the handles
    // are made must free them too.
    mono_gchandle_free(contactsHandle);
    mono_gchandle_free(collisionHandle);
    return (ScriptingObjectPtr)collision;
}

} // namespace

// Ties script methods to the functions above and installs the two collision converters. It is the
// one function here with outside linkage, and it has to run before scripts call any of these
// methods. Each name must match the managed declaration exactly, and the parameters must agree by
// hand, since a bare function pointer carries no signature for the runtime to check.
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
    // Registered even though the functions hold no setting, so scripts that use the property still
    // find a native method behind it.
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
    // Naming a template with its type here is what creates the function for that collider. The
    // type in angle brackets must be the class in the string, because Self checks the script
    // object against it.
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
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_get_velocity", Rigidbody_INTERNAL_get_velocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_set_velocity", Rigidbody_INTERNAL_set_velocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_get_angularVelocity",
                                     Rigidbody_INTERNAL_get_angularVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_set_angularVelocity",
                                     Rigidbody_INTERNAL_set_angularVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_get_position", Rigidbody_INTERNAL_get_position);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_set_position", Rigidbody_INTERNAL_set_position);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_get_rotation", Rigidbody_INTERNAL_get_rotation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_set_rotation", Rigidbody_INTERNAL_set_rotation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::get_drag", Rigidbody_get_drag);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::set_drag", Rigidbody_set_drag);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::get_angularDrag", Rigidbody_get_angularDrag);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::set_angularDrag", Rigidbody_set_angularDrag);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::get_mass", Rigidbody_get_mass);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::set_mass", Rigidbody_set_mass);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::get_constraints", Rigidbody_get_constraints);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::set_constraints", Rigidbody_set_constraints);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::get_interpolation", Rigidbody_get_interpolation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::set_interpolation", Rigidbody_set_interpolation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::get_useGravity", Rigidbody_get_useGravity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::set_useGravity", Rigidbody_set_useGravity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::get_isKinematic", Rigidbody_get_isKinematic);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::set_isKinematic", Rigidbody_set_isKinematic);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::get_freezeRotation", Rigidbody_get_freezeRotation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::set_freezeRotation", Rigidbody_set_freezeRotation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_CALL_AddForce", Rigidbody_INTERNAL_CALL_AddForce);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_CALL_AddRelativeForce",
                                     Rigidbody_INTERNAL_CALL_AddRelativeForce);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_CALL_AddTorque",
                                     Rigidbody_INTERNAL_CALL_AddTorque);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_CALL_AddRelativeTorque",
                                     Rigidbody_INTERNAL_CALL_AddRelativeTorque);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_CALL_AddForceAtPosition",
                                     Rigidbody_INTERNAL_CALL_AddForceAtPosition);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_CALL_GetPointVelocity",
                                     Rigidbody_INTERNAL_CALL_GetPointVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_CALL_MovePosition",
                                     Rigidbody_INTERNAL_CALL_MovePosition);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_CALL_MoveRotation",
                                     Rigidbody_INTERNAL_CALL_MoveRotation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_CALL_Sleep", Rigidbody_INTERNAL_CALL_Sleep);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_CALL_IsSleeping",
                                     Rigidbody_INTERNAL_CALL_IsSleeping);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_CALL_WakeUp", Rigidbody_INTERNAL_CALL_WakeUp);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConstantForce::INTERNAL_get_force", ConstantForce_INTERNAL_get_force);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConstantForce::INTERNAL_set_force", ConstantForce_INTERNAL_set_force);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConstantForce::INTERNAL_get_relativeForce",
                                     ConstantForce_INTERNAL_get_relativeForce);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConstantForce::INTERNAL_set_relativeForce",
                                     ConstantForce_INTERNAL_set_relativeForce);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConstantForce::INTERNAL_get_torque",
                                     ConstantForce_INTERNAL_get_torque);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConstantForce::INTERNAL_set_torque",
                                     ConstantForce_INTERNAL_set_torque);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConstantForce::INTERNAL_get_relativeTorque",
                                     ConstantForce_INTERNAL_get_relativeTorque);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConstantForce::INTERNAL_set_relativeTorque",
                                     ConstantForce_INTERNAL_set_relativeTorque);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.RaycastCollider::INTERNAL_get_center", GetCenter<RaycastCollider>);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.RaycastCollider::INTERNAL_set_center", SetCenter<RaycastCollider>);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.RaycastCollider::get_length", RaycastCollider_get_length);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.RaycastCollider::set_length", RaycastCollider_set_length);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MeshCollider::get_sharedMesh", MeshCollider_get_sharedMesh);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MeshCollider::set_sharedMesh", MeshCollider_set_sharedMesh);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MeshCollider::get_convex", MeshCollider_get_convex);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MeshCollider::set_convex", MeshCollider_set_convex);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MeshCollider::get_smoothSphereCollisions",
                                     MeshCollider_get_smoothSphereCollisions);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MeshCollider::set_smoothSphereCollisions",
                                     MeshCollider_set_smoothSphereCollisions);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_CALL_SetDensity",
                                     Rigidbody_INTERNAL_CALL_SetDensity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::get_collisionDetectionMode",
                                     Rigidbody_get_collisionDetectionMode);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::set_collisionDetectionMode",
                                     Rigidbody_set_collisionDetectionMode);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_CALL_AddExplosionForce",
                                     Rigidbody_INTERNAL_CALL_AddExplosionForce);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_CALL_ClosestPointOnBounds",
                                     Rigidbody_INTERNAL_CALL_ClosestPointOnBounds);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_CALL_GetRelativePointVelocity",
                                     Rigidbody_INTERNAL_CALL_GetRelativePointVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_get_centerOfMass",
                                     Rigidbody_INTERNAL_get_centerOfMass);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_set_centerOfMass",
                                     Rigidbody_INTERNAL_set_centerOfMass);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_get_worldCenterOfMass",
                                     Rigidbody_INTERNAL_get_worldCenterOfMass);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_get_inertiaTensorRotation",
                                     Rigidbody_INTERNAL_get_inertiaTensorRotation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_set_inertiaTensorRotation",
                                     Rigidbody_INTERNAL_set_inertiaTensorRotation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_get_inertiaTensor",
                                     Rigidbody_INTERNAL_get_inertiaTensor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_set_inertiaTensor",
                                     Rigidbody_INTERNAL_set_inertiaTensor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::get_detectCollisions", Rigidbody_get_detectCollisions);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::set_detectCollisions", Rigidbody_set_detectCollisions);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::get_useConeFriction", Rigidbody_get_useConeFriction);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::set_useConeFriction", Rigidbody_set_useConeFriction);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::get_solverIterationCount",
                                     Rigidbody_get_solverIterationCount);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::set_solverIterationCount",
                                     Rigidbody_set_solverIterationCount);
    // The same member names as the physics class's settings registered earlier, told apart only by
    // the class in the string and the Rigidbody_ prefix of the function.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::get_sleepVelocity", Rigidbody_get_sleepVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::set_sleepVelocity", Rigidbody_set_sleepVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::get_sleepAngularVelocity",
                                     Rigidbody_get_sleepAngularVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::set_sleepAngularVelocity",
                                     Rigidbody_set_sleepAngularVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::get_maxAngularVelocity", Rigidbody_get_maxAngularVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::set_maxAngularVelocity", Rigidbody_set_maxAngularVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_CALL_SweepTest",
                                     Rigidbody_INTERNAL_CALL_SweepTest);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Rigidbody::INTERNAL_CALL_SweepTestAll",
                                     Rigidbody_INTERNAL_CALL_SweepTestAll);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord",
                                     RaycastHit_INTERNAL_CALL_CalculateRaycastTexCoord);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Collider::get_material", Collider_get_material);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Collider::set_material", Collider_set_material);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Collider::get_sharedMaterial", Collider_get_sharedMaterial);
    // Deliberately the same function as for set_material on a line above: assigning either
    // property stores the reference as given. Only the getters are separate functions.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Collider::set_sharedMaterial", Collider_set_material);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.PhysicMaterial::Internal_CreateDynamicsMaterial",
                                     PhysicMaterial_Internal_CreateDynamicsMaterial);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.PhysicMaterial::get_dynamicFriction",
                                     PhysicMaterial_get_dynamicFriction);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.PhysicMaterial::set_dynamicFriction",
                                     PhysicMaterial_set_dynamicFriction);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.PhysicMaterial::get_staticFriction",
                                     PhysicMaterial_get_staticFriction);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.PhysicMaterial::set_staticFriction",
                                     PhysicMaterial_set_staticFriction);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.PhysicMaterial::get_bounciness", PhysicMaterial_get_bounciness);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.PhysicMaterial::set_bounciness", PhysicMaterial_set_bounciness);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.PhysicMaterial::INTERNAL_get_frictionDirection2",
                                     PhysicMaterial_INTERNAL_get_frictionDirection2);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.PhysicMaterial::INTERNAL_set_frictionDirection2",
                                     PhysicMaterial_INTERNAL_set_frictionDirection2);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.PhysicMaterial::get_dynamicFriction2",
                                     PhysicMaterial_get_dynamicFriction2);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.PhysicMaterial::set_dynamicFriction2",
                                     PhysicMaterial_set_dynamicFriction2);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.PhysicMaterial::get_staticFriction2",
                                     PhysicMaterial_get_staticFriction2);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.PhysicMaterial::set_staticFriction2",
                                     PhysicMaterial_set_staticFriction2);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.PhysicMaterial::get_frictionCombine",
                                     PhysicMaterial_get_frictionCombine);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.PhysicMaterial::set_frictionCombine",
                                     PhysicMaterial_set_frictionCombine);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.PhysicMaterial::get_bounceCombine", PhysicMaterial_get_bounceCombine);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.PhysicMaterial::set_bounceCombine", PhysicMaterial_set_bounceCombine);
    // Collision messages reach scripts as the script collision of the record.
    SetConvertCollisionFunction(&CreateManagedCollision);
    // This second route to scripts takes a function of one argument, so a lambda fills in is2D as
    // false and only 3D records may come this way. It captures nothing, which lets it convert to a
    // plain function pointer.
    SetPhysicsCollisionConverter([](void* record) -> void* { return CreateManagedCollision(record, false); });
}
