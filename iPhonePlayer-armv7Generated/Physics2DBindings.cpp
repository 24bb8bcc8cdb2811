// The scripts' 2D physics: world settings and queries, bodies, colliders,
// joints and materials, over the 2D physics module.
//
// Managed hit and contact records are laid out by the runtime (their
// reference slots are this machine's pointer size): field offsets are read
// once from the runtime and checked, never taken from a 32-bit table, and
// every reference is stored through the write barrier, since the records may
// live in managed arrays or objects the collector moves.

#include <cmath>
#include <cstring>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/Physics2DBindings.h"

namespace
{
// The post-load mode of an object a script created.
const int kPhysics2DScriptCreatedPostLoadMode = 4;

// Gives the offset of a field inside the unboxed record, which is the form array elements and
// by-reference arguments take. A caller adds the result straight to the address of the record's
// first byte. Use Physics2DObjectFieldOffset for class instances, where the header stays in the
// count.
size_t Physics2DValueFieldOffset(MonoClass* klass, const char* name)
{
    // The lookup goes by the managed field's exact name, so renaming a field on the script side
    // turns into a raised exception here instead of a write to the wrong place.
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    if (!field)
        RaiseKorvaException("A managed 2D physics record lacks a field");
    // Offsets of a value type's fields count the boxed object's header.
    return size_t(mono_field_get_offset(field)) - sizeof(MonoObject);
}

// The counterpart for reference types. The header stays in the offset because callers add it to
// the MonoObject pointer itself, which points at the header.
size_t Physics2DObjectFieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    if (!field)
        RaiseKorvaException("A managed 2D physics record lacks a field");
    return size_t(mono_field_get_offset(field));
}

// What WriteHit2D needs to fill one managed hit: the element class, the stride between elements
// and the four field offsets, all in bytes from the start of the unboxed record.
struct ManagedHit2DLayout
{
    // Doubles as the filled mark: while it is null, Hit2DLayout has yet to complete a successful
    // read.
    MonoClass* klass = nullptr;
    // The unboxed size, used as the array stride. It includes any padding the runtime adds, so it
    // must not be replaced by a sum of the field sizes.
    size_t size = 0;
    size_t point = 0, normal = 0, fraction = 0, collider = 0;
};

// Returns the one shared layout, reading it from the runtime on first use. Later calls cost only
// the null test, so WriteHit2D can call it for every hit.
const ManagedHit2DLayout& Hit2DLayout()
{
    static ManagedHit2DLayout layout;
    if (!layout.klass)
    {
        // The class is found by its managed name, and a missing class raises at once, since
        // without it neither the stride nor the offsets can be known.
        MonoClass* klass = (MonoClass*)GetMonoManager().GetEngineClass("RaycastHit2D");
        if (!klass)
            RaiseKorvaException("The managed RaycastHit2D record is missing");
        // The values are gathered in a local and copied to the static only after the check below.
        // If a lookup raises halfway, the static still has a null class and the next call starts
        // afresh rather than using half-filled offsets.
        ManagedHit2DLayout l;
        l.klass = klass;
        // This is the size of the bare value without an object header, matching the offsets from
        // Physics2DValueFieldOffset. The alignment result is not wanted, hence the null.
        l.size = size_t(mono_class_value_size(klass, nullptr));
        l.point = Physics2DValueFieldOffset(klass, "m_Point");
        l.normal = Physics2DValueFieldOffset(klass, "m_Normal");
        l.fraction = Physics2DValueFieldOffset(klass, "m_Fraction");
        // Example of the check that follows: with 4-byte pointers, a fraction at 16, a collider at
        // 20 and a size of 24 pass, as 20 + 4 is not above 24 and 16 + 4 is not above 20. With
        // 8-byte pointers, a collider at 24 in a 32-byte record passes too.
        l.collider = Physics2DValueFieldOffset(klass, "m_Collider");
        // The collider slot holds a reference; the scalars must fit before it.
        if (l.collider + sizeof(void*) > l.size || l.fraction + sizeof(float) > l.collider)
            RaiseKorvaException("The managed RaycastHit2D record does not match the native one");
        // This copy publishes the layout, class pointer included, so from here on the block is
        // skipped.
        layout = l;
    }
    return layout;
}

// Turns a native object into its script-side object, with null staying null. It may have to create
// the wrapper, and that allocates managed memory, so callers filling a fresh array hold a handle
// on it across these calls.
MonoObject* Wrapper2D(Object* object)
{
    return object ? (MonoObject*)GetOrCreateManagedWrapper(object) : nullptr;
}

// Copies one native hit into one managed hit. The destination must have room for a whole record:
// either an array element or the record a script passed by reference.
void WriteHit2D(void* hit, const RaycastHit2DRecord& record)
{
    const ManagedHit2DLayout& l = Hit2DLayout();
    char* base = static_cast<char*>(hit);
    // The scalar fields go in by memcpy at runtime offsets, which needs no matching C++ struct and
    // makes no assumption about the alignment of the target. They hold no references, so no
    // barrier is involved.
    std::memcpy(base + l.point, &record.point, sizeof(Vector2f));
    std::memcpy(base + l.normal, &record.normal, sizeof(Vector2f));
    std::memcpy(base + l.fraction, &record.fraction, sizeof(float));
    // The generic form of the barrier is used because only the slot's address is known here, not
    // the object around it. A hit without a collider stores null, which also overwrites any
    // reference left in a reused record.
    mono_gc_wbarrier_generic_store(base + l.collider, Wrapper2D(record.collider));
}

// Builds a new managed array of exactly as many hits as the query gave. No hits gives an empty
// array, not null, so scripts can loop over the result without a test.
ScriptingArrayPtr Hits2DToArray(const std::vector<RaycastHit2DRecord>& hits)
{
    // Fetched before anything is allocated, so a layout that fails its check raises while there is
    // no handle to release.
    const ManagedHit2DLayout& l = Hit2DLayout();
    MonoArray* array = mono_array_new(mono_domain_get(), l.klass, uintptr_t(hits.size()));
    // WriteHit2D may create collider wrappers, and each allocation can start a collection. The
    // handle keeps the new array reachable for the length of the loop.
    uint32_t handle = mono_gchandle_new((MonoObject*)array, false);
    // The stride has to be the runtime's record size. Element i starts at i times that size, so
    // with a size of 24 the hit at index 2 goes to byte 48 of the element data.
    for (size_t i = 0; i < hits.size(); ++i)
        WriteHit2D(mono_array_addr_with_size(array, int(l.size), uintptr_t(i)), hits[i]);
    // The handle is given back only after the last element is written; a handle left unfreed would
    // keep the array alive for good.
    mono_gchandle_free(handle);
    return (ScriptingArrayPtr)array;
}

// The hits written into the caller's array, from index 0; the count.
int Hits2DIntoArray(ScriptingArrayPtr results, const std::vector<RaycastHit2DRecord>& hits)
{
    const int capacity = GetScriptingArrayLength(results);
    // The smaller of the two lengths wins. With room for 4 and 6 hits, the first 4 are written and
    // 4 is returned; with room for 4 and 1 hit, elements 1 to 3 keep their earlier contents, so
    // the script must rely on the count.
    const int count = std::min(capacity, int(hits.size()));
    const ManagedHit2DLayout& l = Hit2DLayout();
    for (int i = 0; i < count; ++i)
        WriteHit2D(mono_array_addr_with_size((MonoArray*)results, int(l.size), uintptr_t(i)), hits[size_t(i)]);
    return count;
}

// The element type for arrays of colliders. It is the base class, so one array can hold circles,
// boxes, edges and polygons together.
MonoClass* Collider2DClass()
{
    // Looked up on each call, unlike the hit layout, which is kept after the first read.
    MonoClass* klass = (MonoClass*)GetMonoManager().GetEngineClass("Collider2D");
    if (!klass)
        RaiseKorvaException("The managed Collider2D class is missing");
    return klass;
}

// The array form of the overlap queries. It follows the same pattern as Hits2DToArray: allocate,
// hold by handle, fill, release.
ScriptingArrayPtr CollidersToArray(const std::vector<Collider2D*>& colliders)
{
    MonoArray* array = mono_array_new(mono_domain_get(), Collider2DClass(), uintptr_t(colliders.size()));
    // Wrapper2D may allocate on every turn of the loop, so the array needs a root besides the
    // local pointer until it is filled.
    uint32_t handle = mono_gchandle_new((MonoObject*)array, false);
    // Elements are references here, not records, so mono_array_setref is used: it computes the
    // slot and stores through the barrier in one step.
    for (size_t i = 0; i < colliders.size(); ++i)
        mono_array_setref(array, uintptr_t(i), Wrapper2D(colliders[i]));
    mono_gchandle_free(handle);
    return (ScriptingArrayPtr)array;
}

// Fills an array the script already owns, from index 0, and returns how many entries are valid.
// Colliders beyond the array's length are dropped without notice, and slots beyond the count are
// left as they were.
int CollidersIntoArray(ScriptingArrayPtr results, const std::vector<Collider2D*>& colliders)
{
    const int count = std::min(GetScriptingArrayLength(results), int(colliders.size()));
    for (int i = 0; i < count; ++i)
        mono_array_setref((MonoArray*)results, uintptr_t(i), Wrapper2D(colliders[size_t(i)]));
    return count;
}

// The way in for every world query. It turns a missing manager into a script exception, so the
// query functions can use the reference without a test of their own.
Physics2DManager& Manager2D()
{
    Physics2DManager* manager = GetPhysics2DManager();
    if (!manager)
        RaiseKorvaException("2D physics is not running");
    return *manager;
}

// Same idea as Manager2D, but for the stored settings. Iterations, gravity and the layer matrix go
// through here, so they do not need a running manager.
Physics2DSettings& Settings2D()
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    if (!settings)
        RaiseKorvaException("The 2D physics settings are missing");
    return *settings;
}

// Resolves a script's object to its native one. The class ID checked by the lookup and the target
// of the cast both come from T, so the two cannot drift apart.
template <class T> T& Self2D(ScriptingObjectPtr self)
{
    // static_cast makes no check at run time; it depends wholly on the lookup raising for an
    // object that does not fit the class ID.
    return *static_cast<T*>(ScriptingObjectToObjectOrThrow(self, T::GetClassIDStatic()));
}

// A managed bool arrives as a byte, and any value other than 0 counts as true. In the other
// direction the getters write out 1 or 0, so scripts see just those two values.
bool ManagedBool(MonoBoolean value)
{
    return value != 0;
}

// The script's ray as it lies in managed memory: six floats, origin first. Its address is used
// directly with no copying or conversion, so the order and types of these fields must match the
// managed struct. The vectors have three components, unlike those of the planar queries.
struct ManagedRay2D
{
    Vector3f origin;
    Vector3f direction;
};

// Copies native points into a new managed array. It takes no handle, because nothing else is
// allocated between creating the array and returning it.
ScriptingArrayPtr Vector2Array(const std::vector<Vector2f>& points)
{
    MonoClass* klass = (MonoClass*)GetMonoManager().GetEngineClass("Vector2");
    if (!klass)
        RaiseKorvaException("The managed Vector2 type is missing");
    // No points gives an array of length 0; the copy is then skipped, so the address of an element
    // that does not exist is never formed.
    MonoArray* array = mono_array_new(mono_domain_get(), klass, uintptr_t(points.size()));
    // One block copy does the whole array: 3 points are 24 bytes at two floats each. This depends
    // on the managed Vector2 having the same two-float layout, and it needs no barrier because
    // floats are not references.
    if (!points.empty())
        std::memcpy(mono_array_addr_with_size(array, int(sizeof(Vector2f)), 0), points.data(),
                    points.size() * sizeof(Vector2f));
    return (ScriptingArrayPtr)array;
}

// The reverse of Vector2Array. The result is a native copy, so the colliders are handed memory
// that the collector does not manage and that scripts cannot change.
std::vector<Vector2f> Vector2Vector(ScriptingArrayPtr array)
{
    // The vector is sized first, because memcpy writes into existing elements and does not grow
    // it.
    std::vector<Vector2f> points(size_t(GetScriptingArrayLength(array)));
    if (!points.empty())
        std::memcpy(points.data(), mono_array_addr_with_size((MonoArray*)array, int(sizeof(Vector2f)), 0),
                    points.size() * sizeof(Vector2f));
    return points;
}

// ---- Physics2D -------------------------------------------------------------

int Physics2D_get_velocityIterations()
{
    // The getters and setters of this group pass values straight through; any range check on an
    // iteration count would be the settings object's own.
    return Settings2D().GetVelocityIterations();
}
void Physics2D_set_velocityIterations(int value)
{
    Settings2D().SetVelocityIterations(value);
}
int Physics2D_get_positionIterations()
{
    return Settings2D().GetPositionIterations();
}
void Physics2D_set_positionIterations(int value)
{
    Settings2D().SetPositionIterations(value);
}
// Vectors cross the script boundary by address in these calls: a getter fills the caller's
// variable and a setter reads from it. RequireNonNull guards the address before it is used.
void Physics2D_INTERNAL_get_gravity(Vector2f* out)
{
    *RequireNonNull(out) = Settings2D().GetGravity();
}
void Physics2D_INTERNAL_set_gravity(const Vector2f* value)
{
    Settings2D().SetGravity(*RequireNonNull(value));
}
MonoBoolean Physics2D_get_raycastsHitTriggers()
{
    return Settings2D().GetRaycastsHitTriggers() ? 1 : 0;
}
void Physics2D_set_raycastsHitTriggers(MonoBoolean value)
{
    Settings2D().SetRaycastsHitTriggers(ManagedBool(value));
}
void Physics2D_IgnoreLayerCollision(int layer1, int layer2, MonoBoolean ignore)
{
    // The layer numbers are handed on unchanged, in the order given; only the flag is converted.
    Settings2D().IgnoreLayerCollision(layer1, layer2, ManagedBool(ignore));
}
MonoBoolean Physics2D_GetIgnoreLayerCollision(int layer1, int layer2)
{
    return Settings2D().GetIgnoreLayerCollision(layer1, layer2) ? 1 : 0;
}

// The single-hit form. The script passes its own hit record by reference, and the function has no
// return value, so a miss shows only in that record being left as it was.
void Physics2D_INTERNAL_CALL_Internal_Linecast(const Vector2f* start, const Vector2f* end, int layerMask,
                                               float minDepth, float maxDepth, void* hit)
{
    // All three addresses are tested before the query runs, so a null one raises without any work
    // done.
    RequireNonNull(start);
    RequireNonNull(end);
    RequireNonNull(hit);
    RaycastHit2DRecord record;
    // With a limit of 1, the result 1 means the record was filled. On any other result the
    // record's contents are not read, so nothing undefined reaches the script.
    if (Manager2D().Linecast(*start, *end, layerMask, minDepth, maxDepth, &record, 1) == 1)
        WriteHit2D(hit, record);
}
// The form that allocates: the manager grows the vector to as many hits as it finds, and a managed
// array of that length is made from it.
ScriptingArrayPtr Physics2D_INTERNAL_CALL_LinecastAll(const Vector2f* start, const Vector2f* end, int layerMask,
                                                      float minDepth, float maxDepth)
{
    std::vector<RaycastHit2DRecord> hits;
    Manager2D().LinecastAll(*RequireNonNull(start), *RequireNonNull(end), layerMask, minDepth, maxDepth, hits);
    return Hits2DToArray(hits);
}
// Reuses the script's array, so no managed array is made for the result. The return value is the
// number of valid elements from index 0.
int Physics2D_INTERNAL_CALL_LinecastNonAlloc(const Vector2f* start, const Vector2f* end, ScriptingArrayPtr results,
                                             int layerMask, float minDepth, float maxDepth)
{
    RequireNonNull(start);
    RequireNonNull(end);
    const int capacity = GetScriptingArrayLength(results);
    // An array without room answers 0 before the manager is asked for, so this case does not raise
    // even when 2D physics is not running.
    if (capacity == 0)
        return 0;
    // A native buffer as long as the script's array receives the hits first. The manager writes
    // plain native records, which only afterwards are turned into managed ones with wrappers.
    std::vector<RaycastHit2DRecord> hits(static_cast<size_t>(capacity));
    // Resizing cuts the buffer to the count returned. With room for 8 and 3 hits found, it shrinks
    // from 8 to 3, and only those 3 are copied into the script's array. The count must lie between
    // 0 and the capacity, as a negative one would become a huge size.
    hits.resize(size_t(Manager2D().Linecast(*start, *end, layerMask, minDepth, maxDepth, hits.data(), capacity)));
    return Hits2DIntoArray(results, hits);
}

// Works like the linecast, but takes an origin, a direction and a distance in place of two end
// points. The direction is passed on as given, without being normalised here.
void Physics2D_INTERNAL_CALL_Internal_Raycast(const Vector2f* origin, const Vector2f* direction, float distance,
                                              int layerMask, float minDepth, float maxDepth, void* hit)
{
    RequireNonNull(origin);
    RequireNonNull(direction);
    RequireNonNull(hit);
    RaycastHit2DRecord record;
    // As with the linecast, the script's record is written only when exactly one hit came back.
    if (Manager2D().Raycast(*origin, *direction, distance, layerMask, minDepth, maxDepth, &record, 1) == 1)
        WriteHit2D(hit, record);
}
// Gathers hits into a vector without a limit set here, then copies them into an array made to fit.
ScriptingArrayPtr Physics2D_INTERNAL_CALL_RaycastAll(const Vector2f* origin, const Vector2f* direction,
                                                     float distance, int layerMask, float minDepth, float maxDepth)
{
    std::vector<RaycastHit2DRecord> hits;
    Manager2D().RaycastAll(*RequireNonNull(origin), *RequireNonNull(direction), distance, layerMask, minDepth,
                           maxDepth, hits);
    return Hits2DToArray(hits);
}
int Physics2D_INTERNAL_CALL_RaycastNonAlloc(const Vector2f* origin, const Vector2f* direction,
                                            ScriptingArrayPtr results, float distance, int layerMask, float minDepth,
                                            float maxDepth)
{
    RequireNonNull(origin);
    RequireNonNull(direction);
    const int capacity = GetScriptingArrayLength(results);
    // Leaves before the buffer is made: with no elements there would be nothing for the manager to
    // write to.
    if (capacity == 0)
        return 0;
    std::vector<RaycastHit2DRecord> hits(static_cast<size_t>(capacity));
    // The manager's count decides how much of the buffer is real; the default records after it are
    // cut off so that they are not copied out as hits.
    hits.resize(size_t(
        Manager2D().Raycast(*origin, *direction, distance, layerMask, minDepth, maxDepth, hits.data(), capacity)));
    return Hits2DIntoArray(results, hits);
}

// Tests a ray with three components against the 2D world. Unlike the other casts it takes no depth
// range, because the ray itself carries z values.
void Physics2D_INTERNAL_CALL_Internal_GetRayIntersection(const ManagedRay2D* ray, float distance, int layerMask,
                                                         void* hit)
{
    // The ray must be tested before the query line, which reads its origin and direction through
    // the pointer.
    RequireNonNull(ray);
    RequireNonNull(hit);
    RaycastHit2DRecord record;
    if (Manager2D().GetRayIntersection(ray->origin, ray->direction, distance, layerMask, &record, 1) == 1)
        WriteHit2D(hit, record);
}
// The two vectors are passed as references into the script's own ray, so they are read in place
// for the length of the query.
ScriptingArrayPtr Physics2D_INTERNAL_CALL_GetRayIntersectionAll(const ManagedRay2D* ray, float distance,
                                                                int layerMask)
{
    RequireNonNull(ray);
    std::vector<RaycastHit2DRecord> hits;
    Manager2D().GetRayIntersectionAll(ray->origin, ray->direction, distance, layerMask, hits);
    return Hits2DToArray(hits);
}
int Physics2D_INTERNAL_CALL_GetRayIntersectionNonAlloc(const ManagedRay2D* ray, ScriptingArrayPtr results,
                                                       float distance, int layerMask)
{
    RequireNonNull(ray);
    const int capacity = GetScriptingArrayLength(results);
    if (capacity == 0)
        return 0;
    std::vector<RaycastHit2DRecord> hits(static_cast<size_t>(capacity));
    // Same scheme as the other calls that fill a given array: query up to the capacity, cut to the
    // count, then copy.
    hits.resize(size_t(
        Manager2D().GetRayIntersection(ray->origin, ray->direction, distance, layerMask, hits.data(), capacity)));
    return Hits2DIntoArray(results, hits);
}

// Returns one collider or null. Null means nothing was found, and the script sees it as a plain
// null reference.
ScriptingObjectPtr Physics2D_INTERNAL_CALL_OverlapPoint(const Vector2f* point, int layerMask, float minDepth,
                                                        float maxDepth)
{
    Collider2D* found = nullptr;
    // The pointer is used only when the count is 1, so the null it starts with is never mistaken
    // for a find. Overlap queries yield colliders alone, with no point or normal, so no hit record
    // is involved.
    return Manager2D().OverlapPoint(*RequireNonNull(point), layerMask, minDepth, maxDepth, &found, 1) == 1
               ? (ScriptingObjectPtr)Wrapper2D(found)
               : nullptr;
}
ScriptingArrayPtr Physics2D_INTERNAL_CALL_OverlapPointAll(const Vector2f* point, int layerMask, float minDepth,
                                                          float maxDepth)
{
    std::vector<Collider2D*> colliders;
    Manager2D().OverlapPointAll(*RequireNonNull(point), layerMask, minDepth, maxDepth, colliders);
    return CollidersToArray(colliders);
}
// Differs from the cast versions: it collects every match in a growing vector first and limits the
// number only while copying. The query therefore runs even for an array of length 0, and the count
// returned is still at most the array's length.
int Physics2D_INTERNAL_CALL_OverlapPointNonAlloc(const Vector2f* point, ScriptingArrayPtr results, int layerMask,
                                                 float minDepth, float maxDepth)
{
    std::vector<Collider2D*> colliders;
    Manager2D().OverlapPointAll(*RequireNonNull(point), layerMask, minDepth, maxDepth, colliders);
    return CollidersIntoArray(results, colliders);
}

// The same single-result pattern as the point query, with a radius added. The radius is passed on
// without a check here.
ScriptingObjectPtr Physics2D_INTERNAL_CALL_OverlapCircle(const Vector2f* centre, float radius, int layerMask,
                                                         float minDepth, float maxDepth)
{
    Collider2D* found = nullptr;
    return Manager2D().OverlapCircle(*RequireNonNull(centre), radius, layerMask, minDepth, maxDepth, &found, 1) == 1
               ? (ScriptingObjectPtr)Wrapper2D(found)
               : nullptr;
}
ScriptingArrayPtr Physics2D_INTERNAL_CALL_OverlapCircleAll(const Vector2f* centre, float radius, int layerMask,
                                                           float minDepth, float maxDepth)
{
    std::vector<Collider2D*> colliders;
    Manager2D().OverlapCircleAll(*RequireNonNull(centre), radius, layerMask, minDepth, maxDepth, colliders);
    return CollidersToArray(colliders);
}
// Collects all matches, then keeps as many as fit: 5 colliders and an array of 3 give the first 3
// and a return value of 3.
int Physics2D_INTERNAL_CALL_OverlapCircleNonAlloc(const Vector2f* centre, float radius, ScriptingArrayPtr results,
                                                  int layerMask, float minDepth, float maxDepth)
{
    std::vector<Collider2D*> colliders;
    Manager2D().OverlapCircleAll(*RequireNonNull(centre), radius, layerMask, minDepth, maxDepth, colliders);
    return CollidersIntoArray(results, colliders);
}

// The area is given by two points, passed on in the order received; no sorting into minimum and
// maximum takes place here.
ScriptingObjectPtr Physics2D_INTERNAL_CALL_OverlapArea(const Vector2f* a, const Vector2f* b, int layerMask,
                                                       float minDepth, float maxDepth)
{
    Collider2D* found = nullptr;
    return Manager2D().OverlapArea(*RequireNonNull(a), *RequireNonNull(b), layerMask, minDepth, maxDepth, &found,
                                   1) == 1
               ? (ScriptingObjectPtr)Wrapper2D(found)
               : nullptr;
}
ScriptingArrayPtr Physics2D_INTERNAL_CALL_OverlapAreaAll(const Vector2f* a, const Vector2f* b, int layerMask,
                                                         float minDepth, float maxDepth)
{
    std::vector<Collider2D*> colliders;
    Manager2D().OverlapAreaAll(*RequireNonNull(a), *RequireNonNull(b), layerMask, minDepth, maxDepth, colliders);
    return CollidersToArray(colliders);
}
// Like the other two overlap calls of this kind, the limit comes from CollidersIntoArray and not
// from the query.
int Physics2D_INTERNAL_CALL_OverlapAreaNonAlloc(const Vector2f* a, const Vector2f* b, ScriptingArrayPtr results,
                                                int layerMask, float minDepth, float maxDepth)
{
    std::vector<Collider2D*> colliders;
    Manager2D().OverlapAreaAll(*RequireNonNull(a), *RequireNonNull(b), layerMask, minDepth, maxDepth, colliders);
    return CollidersIntoArray(results, colliders);
}

// ---- Rigidbody2D -------------------------------------------------------------

void Rigidbody2D_INTERNAL_get_velocity(ScriptingObjectPtr self, Vector2f* out)
{
    // The body is resolved in a statement of its own, so a bad object is always reported before a
    // null address. Within one expression the order of the two checks could be left to the
    // compiler.
    Rigidbody2D& body = Self2D<Rigidbody2D>(self);
    *RequireNonNull(out) = body.GetVelocity();
}
void Rigidbody2D_INTERNAL_set_velocity(ScriptingObjectPtr self, const Vector2f* value)
{
    // Both checks come before the setter runs, so a call that raises leaves the velocity
    // unchanged.
    Rigidbody2D& body = Self2D<Rigidbody2D>(self);
    body.SetVelocity(*RequireNonNull(value));
}

// Makes a getter and a setter for one float property. Name is pasted into the function names and
// must match the text used at registration: drag gives Rigidbody2D_get_drag and
// Rigidbody2D_set_drag, the names P2D builds later.
#define RIGIDBODY2D_FLOAT(Name, Getter, Setter)                                                                        \
    float Rigidbody2D_get_##Name(ScriptingObjectPtr self)                                                              \
    {                                                                                                                  \
        return Self2D<Rigidbody2D>(self).Getter();                                                                     \
    }                                                                                                                  \
    void Rigidbody2D_set_##Name(ScriptingObjectPtr self, float value)                                                  \
    {                                                                                                                  \
        Self2D<Rigidbody2D>(self).Setter(value);                                                                       \
    }
// Each line here stands for two script calls. A property added to this list also needs its get and
// set lines in RegisterPhysics2DInternalCalls, or scripts cannot reach it.
RIGIDBODY2D_FLOAT(angularVelocity, GetAngularVelocity, SetAngularVelocity)
RIGIDBODY2D_FLOAT(drag, GetDrag, SetDrag)
RIGIDBODY2D_FLOAT(angularDrag, GetAngularDrag, SetAngularDrag)
RIGIDBODY2D_FLOAT(gravityScale, GetGravityScale, SetGravityScale)
RIGIDBODY2D_FLOAT(mass, GetMass, SetMass)
#undef RIGIDBODY2D_FLOAT

#define RIGIDBODY2D_BOOL(Name, Getter, Setter)                                                                         \
    MonoBoolean Rigidbody2D_get_##Name(ScriptingObjectPtr self)                                                        \
    {                                                                                                                  \
        return Self2D<Rigidbody2D>(self).Getter() ? 1 : 0;                                                             \
    }                                                                                                                  \
    void Rigidbody2D_set_##Name(ScriptingObjectPtr self, MonoBoolean value)                                            \
    {                                                                                                                  \
        Self2D<Rigidbody2D>(self).Setter(ManagedBool(value));                                                          \
    }
RIGIDBODY2D_BOOL(isKinematic, GetIsKinematic, SetIsKinematic)
RIGIDBODY2D_BOOL(fixedAngle, GetFixedAngle, SetFixedAngle)
#undef RIGIDBODY2D_BOOL

#define RIGIDBODY2D_MODE(Name, Getter, Setter)                                                                         \
    int Rigidbody2D_get_##Name(ScriptingObjectPtr self)                                                                \
    {                                                                                                                  \
        return Self2D<Rigidbody2D>(self).Getter();                                                                     \
    }                                                                                                                  \
    void Rigidbody2D_set_##Name(ScriptingObjectPtr self, int value)                                                    \
    {                                                                                                                  \
        Self2D<Rigidbody2D>(self).Setter(value);                                                                       \
    }
RIGIDBODY2D_MODE(interpolation, GetInterpolation, SetInterpolation)
RIGIDBODY2D_MODE(sleepMode, GetSleepMode, SetSleepMode)
RIGIDBODY2D_MODE(collisionDetectionMode, GetCollisionDetectionMode, SetCollisionDetectionMode)
#undef RIGIDBODY2D_MODE

MonoBoolean Rigidbody2D_IsSleeping(ScriptingObjectPtr self)
{
    // Sleep state is exposed through four calls but rests on one native flag: two read it and two
    // set it.
    return Self2D<Rigidbody2D>(self).IsSleeping() ? 1 : 0;
}
MonoBoolean Rigidbody2D_IsAwake(ScriptingObjectPtr self)
{
    // Derived by inverting the sleeping flag, so for the same state exactly one of IsSleeping and
    // IsAwake answers 1.
    return Self2D<Rigidbody2D>(self).IsSleeping() ? 0 : 1;
}
void Rigidbody2D_Sleep(ScriptingObjectPtr self)
{
    Self2D<Rigidbody2D>(self).SetSleeping(true);
}
void Rigidbody2D_WakeUp(ScriptingObjectPtr self)
{
    Self2D<Rigidbody2D>(self).SetSleeping(false);
}
// Passes only the force; there is no mode argument, and the point of application has its own call
// below.
void Rigidbody2D_INTERNAL_CALL_AddForce(ScriptingObjectPtr self, const Vector2f* force)
{
    Rigidbody2D& body = Self2D<Rigidbody2D>(self);
    body.AddForce(*RequireNonNull(force));
}
void Rigidbody2D_AddTorque(ScriptingObjectPtr self, float torque)
{
    Self2D<Rigidbody2D>(self).AddTorque(torque);
}
// Takes two vectors by address, and both are tested before the body is touched, so a null position
// does not leave the force half applied.
void Rigidbody2D_INTERNAL_CALL_AddForceAtPosition(ScriptingObjectPtr self, const Vector2f* force,
                                                  const Vector2f* position)
{
    Rigidbody2D& body = Self2D<Rigidbody2D>(self);
    body.AddForceAtPosition(*RequireNonNull(force), *RequireNonNull(position));
}

// ---- Collider2D and the shapes ----------------------------------------------

MonoBoolean Collider2D_get_isTrigger(ScriptingObjectPtr self)
{
    return Self2D<Collider2D>(self).GetIsTrigger() ? 1 : 0;
}
void Collider2D_set_isTrigger(ScriptingObjectPtr self, MonoBoolean value)
{
    Self2D<Collider2D>(self).SetIsTrigger(ManagedBool(value));
}
ScriptingObjectPtr Collider2D_get_attachedRigidbody(ScriptingObjectPtr self)
{
    // A collider without a body yields null through Wrapper2D, so scripts can test the property
    // directly.
    return (ScriptingObjectPtr)Wrapper2D(Self2D<Collider2D>(self).GetAttachedRigidbody());
}
int Collider2D_get_shapeCount(ScriptingObjectPtr self)
{
    return Self2D<Collider2D>(self).GetShapeCount();
}
MonoBoolean Collider2D_INTERNAL_CALL_OverlapPoint(ScriptingObjectPtr self, const Vector2f* point)
{
    Collider2D& collider = Self2D<Collider2D>(self);
    // Asks this one collider about the point, without going through Manager2D, so it takes no
    // layer mask or depth range.
    return collider.OverlapPoint(*RequireNonNull(point)) ? 1 : 0;
}
ScriptingObjectPtr Collider2D_get_sharedMaterial(ScriptingObjectPtr self)
{
    // The collider keeps its material as an instance ID and not as a pointer. ID 0 means none is
    // set and answers null without a lookup.
    const int32_t id = Self2D<Collider2D>(self).GetMaterial().GetInstanceID();
    // An ID whose object cannot be found also ends as null, because Wrapper2D passes null through.
    return id ? (ScriptingObjectPtr)Wrapper2D(ObjectFromInstanceID(id)) : nullptr;
}
void Collider2D_set_sharedMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    // Only the ID of the material is handed over, so the collider refers to the script's material
    // object itself and not to a copy. The reference is resolved again on each read.
    Self2D<Collider2D>(self).SetMaterial(PPtr<PhysicsMaterial2D>(GetScriptingObjectInstanceID(material)));
}

// Makes a getter and a setter for one vector property of one shape class. Class serves both as the
// function prefix and as the type Self2D checks, so a call registered for a box resolves its
// object as a box.
#define COLLIDER2D_VECTOR(Class, Name, Getter, Setter)                                                                 \
    void Class##_INTERNAL_get_##Name(ScriptingObjectPtr self, Vector2f* out)                                           \
    {                                                                                                                  \
        Class& c = Self2D<Class>(self);                                                                                \
        *RequireNonNull(out) = c.Getter();                                                                             \
    }                                                                                                                  \
    void Class##_INTERNAL_set_##Name(ScriptingObjectPtr self, const Vector2f* value)                                   \
    {                                                                                                                  \
        Class& c = Self2D<Class>(self);                                                                                \
        c.Setter(*RequireNonNull(value));                                                                              \
    }
// This produces CircleCollider2D_INTERNAL_get_center and CircleCollider2D_INTERNAL_set_center. The
// box lines do the same for two properties, giving six functions in all.
COLLIDER2D_VECTOR(CircleCollider2D, center, GetCenter, SetCenter)
COLLIDER2D_VECTOR(BoxCollider2D, center, GetCenter, SetCenter)
COLLIDER2D_VECTOR(BoxCollider2D, size, GetSize, SetSize)
#undef COLLIDER2D_VECTOR

float CircleCollider2D_get_radius(ScriptingObjectPtr self)
{
    return Self2D<CircleCollider2D>(self).GetRadius();
}
void CircleCollider2D_set_radius(ScriptingObjectPtr self, float radius)
{
    Self2D<CircleCollider2D>(self).SetRadius(radius);
}

void EdgeCollider2D_Reset(ScriptingObjectPtr self)
{
    // Runs the native object's own Reset, so the default shape is defined there and not in this
    // binding.
    Self2D<EdgeCollider2D>(self).Reset();
}
int EdgeCollider2D_get_edgeCount(ScriptingObjectPtr self)
{
    return Self2D<EdgeCollider2D>(self).GetEdgeCount();
}
int EdgeCollider2D_get_pointCount(ScriptingObjectPtr self)
{
    return Self2D<EdgeCollider2D>(self).GetPointCount();
}
ScriptingArrayPtr EdgeCollider2D_get_points(ScriptingObjectPtr self)
{
    // The script gets a fresh array on each read. Changing its elements does not move the edge;
    // the array has to be assigned back.
    return Vector2Array(Self2D<EdgeCollider2D>(self).GetPoints());
}
void EdgeCollider2D_set_points(ScriptingObjectPtr self, ScriptingArrayPtr points)
{
    EdgeCollider2D& edge = Self2D<EdgeCollider2D>(self);
    // Copied out of managed memory first, so SetPoints works on a native buffer with a fixed
    // address.
    const std::vector<Vector2f> copy = Vector2Vector(points);
    // A refusal by the collider is logged and not raised, so the script carries on after the
    // assignment. What counts as valid is decided by SetPoints.
    if (!edge.SetPoints(copy.data(), int(copy.size())))
        ErrorString("Invalid points assigned to 2D edge collider.");
}

// The points property stands for the first path only. Further paths, if there are any, are reached
// through PolygonCollider2D_GetPath.
ScriptingArrayPtr PolygonCollider2D_get_points(ScriptingObjectPtr self)
{
    const Polygon2D& poly = Self2D<PolygonCollider2D>(self).GetPolygon();
    // Path 0 exists only if the count is above 0, so a polygon with no paths gives an empty array
    // instead of an invalid access.
    return Vector2Array(poly.GetPathCount() > 0 ? poly.GetPath(0) : std::vector<Vector2f>());
}
void PolygonCollider2D_set_points(ScriptingObjectPtr self, ScriptingArrayPtr points)
{
    PolygonCollider2D& collider = Self2D<PolygonCollider2D>(self);
    const std::vector<Vector2f> copy = Vector2Vector(points);
    // Editing the polygon changes the stored outline only; the collision shapes are built from it
    // in a separate step. The edit must therefore come before RecreateCollider, or the shapes
    // would be rebuilt from the old points.
    collider.GetPolygonForEdit().SetPoints(copy.data(), int(copy.size()));
    collider.RecreateCollider();
}
ScriptingArrayPtr PolygonCollider2D_GetPath(ScriptingObjectPtr self, int index)
{
    const Polygon2D& poly = Self2D<PolygonCollider2D>(self).GetPolygon();
    // Valid indices run from 0 to the path count less one: with 2 paths, 0 and 1 pass while -1 and
    // 2 raise. A polygon without paths raises for every index.
    if (index < 0 || index >= poly.GetPathCount())
        RaiseIndexOutOfRangeException("Path %d does not exist.", index);
    return Vector2Array(poly.GetPath(index));
}
void PolygonCollider2D_SetPath(ScriptingObjectPtr self, int index, ScriptingArrayPtr points)
{
    PolygonCollider2D& collider = Self2D<PolygonCollider2D>(self);
    // Replaces a single path from a native copy of the script's points, and the rebuild that
    // follows covers the collider as a whole.
    collider.GetPolygonForEdit().SetPath(index, Vector2Vector(points));
    collider.RecreateCollider();
}
int PolygonCollider2D_get_pathCount(ScriptingObjectPtr self)
{
    return Self2D<PolygonCollider2D>(self).GetPolygon().GetPathCount();
}
void PolygonCollider2D_set_pathCount(ScriptingObjectPtr self, int count)
{
    PolygonCollider2D& collider = Self2D<PolygonCollider2D>(self);
    // Changing the number of paths alters the outline as well, so it needs the same rebuild as
    // setting points.
    collider.GetPolygonForEdit().SetPathCount(count);
    collider.RecreateCollider();
}
int PolygonCollider2D_GetTotalPointCount(ScriptingObjectPtr self)
{
    // The polygon is held by reference, so the loop counts the stored paths without copying the
    // whole shape.
    const Polygon2D& poly = Self2D<PolygonCollider2D>(self).GetPolygon();
    int total = 0;
    // Adds up the points of all paths, so paths of 4 and 3 points give 7. With no paths the loop
    // does not run and the result is 0.
    for (int i = 0; i < poly.GetPathCount(); ++i)
        total += int(poly.GetPath(i).size());
    return total;
}
// Replaces the shape with a regular primitive after checking its arguments. Null addresses raise,
// while unsuitable numbers are only logged and leave the collider as it was.
void PolygonCollider2D_INTERNAL_CALL_CreatePrimitive(ScriptingObjectPtr self, int sides, const Vector2f* scale,
                                                     const Vector2f* offset)
{
    PolygonCollider2D& collider = Self2D<PolygonCollider2D>(self);
    RequireNonNull(scale);
    RequireNonNull(offset);
    // Three is the lowest number that passes, since a closed polygon needs at least three sides.
    if (sides <= 2)
    {
        ErrorString("Cannot create a 2D polygon primitive collider with less than two sides.");
        return;
    }
    // Either axis is enough to refuse: a scale of (1, 0) is turned down just as (0, 0) is. The
    // offset has no such limit and may be negative.
    if (scale->x <= 0.0f || scale->y <= 0.0f)
    {
        ErrorString("Cannot create a 2D polygon primitive collider with an axis scale less than or equal to zero.");
        return;
    }
    // No RecreateCollider call follows here, unlike in the point and path setters, because this
    // goes through the collider's own method and not through its editable polygon.
    collider.CreatePrimitive(sides, *scale, *offset);
}

// ---- Joints -------------------------------------------------------------------

ScriptingObjectPtr Joint2D_get_connectedBody(ScriptingObjectPtr self)
{
    // The joint stores its connected body by instance ID, read the same way as a collider's
    // material: 0 means no body, and an ID that finds no object also gives null.
    const int32_t id = Self2D<Joint2D>(self).GetConnectedBody().GetInstanceID();
    return id ? (ScriptingObjectPtr)Wrapper2D(ObjectFromInstanceID(id)) : nullptr;
}
void Joint2D_set_connectedBody(ScriptingObjectPtr self, ScriptingObjectPtr body)
{
    // Stores the body's ID in the joint, so the joint does not hold a managed reference to the
    // script's object.
    Self2D<Joint2D>(self).SetConnectedBody(PPtr<Rigidbody2D>(GetScriptingObjectInstanceID(body)));
}
MonoBoolean Joint2D_get_collideConnected(ScriptingObjectPtr self)
{
    return Self2D<Joint2D>(self).GetCollideConnected() ? 1 : 0;
}
void Joint2D_set_collideConnected(ScriptingObjectPtr self, MonoBoolean value)
{
    Self2D<Joint2D>(self).SetCollideConnected(ManagedBool(value));
}

// Each joint class has its own anchor calls, resolving its own class.
#define JOINT2D_ANCHORS(Class)                                                                                         \
    void Class##_INTERNAL_get_anchor(ScriptingObjectPtr self, Vector2f* out)                                           \
    {                                                                                                                  \
        Class& j = Self2D<Class>(self);                                                                                \
        *RequireNonNull(out) = j.GetAnchor();                                                                          \
    }                                                                                                                  \
    void Class##_INTERNAL_set_anchor(ScriptingObjectPtr self, const Vector2f* value)                                   \
    {                                                                                                                  \
        Class& j = Self2D<Class>(self);                                                                                \
        j.SetAnchor(*RequireNonNull(value));                                                                           \
    }                                                                                                                  \
    void Class##_INTERNAL_get_connectedAnchor(ScriptingObjectPtr self, Vector2f* out)                                  \
    {                                                                                                                  \
        Class& j = Self2D<Class>(self);                                                                                \
        *RequireNonNull(out) = j.GetConnectedAnchor();                                                                 \
    }                                                                                                                  \
    void Class##_INTERNAL_set_connectedAnchor(ScriptingObjectPtr self, const Vector2f* value)                          \
    {                                                                                                                  \
        Class& j = Self2D<Class>(self);                                                                                \
        j.SetConnectedAnchor(*RequireNonNull(value));                                                                  \
    }
// Each line creates four functions, two for the joint's own anchor and two for the one on the
// connected side. P2D_ANCHORS in the registration must list the same classes.
JOINT2D_ANCHORS(SpringJoint2D)
JOINT2D_ANCHORS(DistanceJoint2D)
JOINT2D_ANCHORS(HingeJoint2D)
JOINT2D_ANCHORS(SliderJoint2D)
#undef JOINT2D_ANCHORS

#define JOINT2D_FLOAT(Class, Name, Getter, Setter)                                                                     \
    float Class##_get_##Name(ScriptingObjectPtr self)                                                                  \
    {                                                                                                                  \
        return Self2D<Class>(self).Getter();                                                                           \
    }                                                                                                                  \
    void Class##_set_##Name(ScriptingObjectPtr self, float value)                                                      \
    {                                                                                                                  \
        Self2D<Class>(self).Setter(value);                                                                             \
    }
JOINT2D_FLOAT(SpringJoint2D, distance, GetDistance, SetDistance)
JOINT2D_FLOAT(SpringJoint2D, dampingRatio, GetDampingRatio, SetDampingRatio)
JOINT2D_FLOAT(SpringJoint2D, frequency, GetFrequency, SetFrequency)
JOINT2D_FLOAT(DistanceJoint2D, distance, GetDistance, SetDistance)
JOINT2D_FLOAT(SliderJoint2D, angle, GetAngle, SetAngle)
#undef JOINT2D_FLOAT

#define JOINT2D_BOOL(Class, Name, Getter, Setter)                                                                      \
    MonoBoolean Class##_get_##Name(ScriptingObjectPtr self)                                                            \
    {                                                                                                                  \
        return Self2D<Class>(self).Getter() ? 1 : 0;                                                                   \
    }                                                                                                                  \
    void Class##_set_##Name(ScriptingObjectPtr self, MonoBoolean value)                                                \
    {                                                                                                                  \
        Self2D<Class>(self).Setter(ManagedBool(value));                                                                \
    }
JOINT2D_BOOL(HingeJoint2D, useMotor, GetUseMotor, SetUseMotor)
JOINT2D_BOOL(HingeJoint2D, useLimits, GetUseLimits, SetUseLimits)
JOINT2D_BOOL(SliderJoint2D, useMotor, GetUseMotor, SetUseMotor)
JOINT2D_BOOL(SliderJoint2D, useLimits, GetUseLimits, SetUseLimits)
#undef JOINT2D_BOOL

// The motor and limit records cross by value (two floats each).
#define JOINT2D_RECORD(Class, Name, Type, Getter, Setter)                                                              \
    Type Class##_get_##Name(ScriptingObjectPtr self)                                                                   \
    {                                                                                                                  \
        return Self2D<Class>(self).Getter();                                                                           \
    }                                                                                                                  \
    void Class##_set_##Name(ScriptingObjectPtr self, Type value)                                                       \
    {                                                                                                                  \
        Self2D<Class>(self).Setter(value);                                                                             \
    }
JOINT2D_RECORD(HingeJoint2D, motor, JointMotor2D, GetMotor, SetMotor)
JOINT2D_RECORD(HingeJoint2D, limits, JointAngleLimit2D, GetLimits, SetLimits)
JOINT2D_RECORD(SliderJoint2D, motor, JointMotor2D, GetMotor, SetMotor)
JOINT2D_RECORD(SliderJoint2D, limits, JointTranslationLimits2D, GetLimits, SetLimits)
#undef JOINT2D_RECORD

// ---- PhysicsMaterial2D ------------------------------------------------------

void PhysicsMaterial2D_Internal_Create(ScriptingObjectPtr managed, ScriptingStringPtr name)
{
    // Creates the native half of a material that a script has just constructed. The managed half
    // already exists and is passed in, so the two are joined at the end rather than a new wrapper
    // being made.
    Object* object =
        CreateObjectFromClassID(PhysicsMaterial2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    // Without a native object there is nothing to bind, so the managed object stays unbound and no
    // exception is raised.
    if (!object)
        return;
    // Defaults are set first, then the post-load step runs on them, and only then is the name
    // given, so that neither step can overwrite it.
    object->Reset();
    object->PostLoad(kPhysics2DScriptCreatedPostLoadMode);
    object->SetName(ScriptingStringToStdString(name).c_str());
    // Binding comes last, so the script's object is linked to a native material that is already
    // set up and named.
    BindManagedWrapper(managed, object);
}
float PhysicsMaterial2D_get_bounciness(ScriptingObjectPtr self)
{
    // Plain pass-through, like the three accessors below: the value is neither clamped nor checked
    // in this layer.
    return Self2D<PhysicsMaterial2D>(self).GetBounciness();
}
void PhysicsMaterial2D_set_bounciness(ScriptingObjectPtr self, float value)
{
    Self2D<PhysicsMaterial2D>(self).SetBounciness(value);
}
float PhysicsMaterial2D_get_friction(ScriptingObjectPtr self)
{
    return Self2D<PhysicsMaterial2D>(self).GetFriction();
}
void PhysicsMaterial2D_set_friction(ScriptingObjectPtr self, float value)
{
    Self2D<PhysicsMaterial2D>(self).SetFriction(value);
}
} // namespace

// The script's Collision2D for a contact record, seen by the receiving side:
// the other side's body and collider, the normal towards the receiver, the
// receiver's velocity against the other, and one contact point per point of
// the pair. Every reference goes in through the write barrier; the new
// objects are pinned by handles while they are filled.
ScriptingObjectPtr CreateScriptingCollision2D(void* nativeRecord)
{
    // No record gives no collision. This is an ordinary null result and not an exception.
    if (!nativeRecord)
        return nullptr;
    // The pointer's type is not checked, so callers must pass a Collision2DRecord. It is only read
    // here and not kept.
    const Collision2DRecord& r = *static_cast<const Collision2DRecord*>(nativeRecord);
    MonoClass* collisionClass = (MonoClass*)GetMonoManager().GetEngineClass("Collision2D");
    MonoClass* pointClass = (MonoClass*)GetMonoManager().GetEngineClass("ContactPoint2D");
    // A missing class also ends in null, whereas a missing field raises through the offset
    // helpers.
    if (!collisionClass || !pointClass)
        return nullptr;
    // The contact point is a value type stored inside the array, so its offsets are taken without
    // the header. They are read once per collision, ahead of the loop and before any handle
    // exists.
    const size_t point = Physics2DValueFieldOffset(pointClass, "m_Point");
    const size_t normal = Physics2DValueFieldOffset(pointClass, "m_Normal");
    const size_t other = Physics2DValueFieldOffset(pointClass, "m_Collider");
    const size_t own = Physics2DValueFieldOffset(pointClass, "m_OtherCollider");
    const int pointSize = mono_class_value_size(pointClass, nullptr);

    // Without the flip the receiver is side B and the reported other side is A; with it the roles
    // swap. Body and collider must be picked from the same side, or the script would see the body
    // of one object with the collider of another.
    Rigidbody2D* body = r.flipped ? r.rigidbodyB : r.rigidbodyA;
    Collider2D* collider = r.flipped ? r.colliderB : r.colliderA;
    Collider2D* receiver = r.flipped ? r.colliderA : r.colliderB;
    // The record holds one normal and one velocity for the pair, so the second viewpoint comes
    // from changing their sign. A normal of (0.6, 0.8) stays as it is unflipped and becomes (-0.6,
    // -0.8) when flipped.
    const float sign = r.flipped ? -1.0f : 1.0f;
    const Vector2f n(r.normal.x * sign, r.normal.y * sign);
    const Vector2f velocity(r.relativeVelocity.x * sign, r.relativeVelocity.y * sign);

    // The count is held between 0 and 2 before it is used as an array length and loop bound: 3
    // becomes 2, and -1 becomes 0, which gives an empty contact array.
    const int count = std::max(0, std::min(int(r.pointCount), 2));
    MonoArray* contacts = mono_array_new(mono_domain_get(), pointClass, uintptr_t(count));
    // Taken before the first wrapper is requested, because creating one may start a collection
    // while the array is otherwise held only by a local.
    uint32_t contactsHandle = mono_gchandle_new((MonoObject*)contacts, false);
    MonoObject* colliderWrapper = Wrapper2D(collider);
    // A side without a collider has no wrapper, so no handle is made and 0 marks that. The release
    // loop at the end depends on this mark.
    uint32_t colliderHandle = colliderWrapper ? mono_gchandle_new(colliderWrapper, false) : 0;
    MonoObject* receiverWrapper = Wrapper2D(receiver);
    uint32_t receiverHandle = receiverWrapper ? mono_gchandle_new(receiverWrapper, false) : 0;
    // Every contact shares the same normal and the same two colliders; only the position differs
    // from one element to the next.
    for (int i = 0; i < count; ++i)
    {
        char* element = mono_array_addr_with_size(contacts, pointSize, uintptr_t(i));
        std::memcpy(element + point, &r.points[i], sizeof(Vector2f));
        std::memcpy(element + normal, &n, sizeof(Vector2f));
        // The first slot takes the other side's collider and the second the receiver's own,
        // matching the m_Collider and m_OtherCollider offsets read above. Swapping them would make
        // scripts mistake their own collider for the one they hit.
        mono_gc_wbarrier_generic_store(element + other, colliderWrapper);
        mono_gc_wbarrier_generic_store(element + own, receiverWrapper);
    }
    // A collider may have no body, in which case the script's collision carries a null there and
    // its handle stays 0.
    MonoObject* bodyWrapper = Wrapper2D(body);
    uint32_t bodyHandle = bodyWrapper ? mono_gchandle_new(bodyWrapper, false) : 0;
    // Created last, when everything it will refer to is already held by a handle, so this
    // allocation cannot cost any of those objects.
    MonoObject* collision = mono_object_new(mono_domain_get(), collisionClass);
    uint32_t collisionHandle = mono_gchandle_new(collision, false);
    // The velocity is two floats and can be copied directly. The offset includes the object
    // header, since it is added to the object pointer.
    std::memcpy((char*)collision + Physics2DObjectFieldOffset(collisionClass, "m_RelativeVelocity"), &velocity,
                sizeof(Vector2f));
    // Here the containing object is known, so the field form of the barrier is used in place of
    // the generic one that the array elements need.
    mono_gc_wbarrier_set_field(collision, (char*)collision + Physics2DObjectFieldOffset(collisionClass, "m_Rigidbody"),
                               bodyWrapper);
    mono_gc_wbarrier_set_field(collision, (char*)collision + Physics2DObjectFieldOffset(collisionClass, "m_Collider"),
                               colliderWrapper);
    mono_gc_wbarrier_set_field(collision, (char*)collision + Physics2DObjectFieldOffset(collisionClass, "m_Contacts"),
                               (MonoObject*)contacts);
    // All handles are released together once the collision refers to its parts. From then on the
    // collision object keeps the rest alive, and the caller must hold on to the collision itself.
    for (uint32_t handle : {contactsHandle, colliderHandle, receiverHandle, bodyHandle, collisionHandle})
        if (handle)
            mono_gchandle_free(handle);
    return (ScriptingObjectPtr)collision;
}

// Connects the script-side declarations to the functions above. Those functions sit in an unnamed
// namespace, so this table is how the runtime gets their addresses, and it has to run before a
// script makes one of these calls.
void RegisterPhysics2DInternalCalls()
{
// Builds the managed name and the C++ name from the same two words. P2D(Physics2D, get_gravity)
// would pair KorvaEngine.Physics2D::get_gravity with Physics2D_get_gravity, so a misspelt method
// fails to compile instead of failing when a script calls it.
#define P2D(Class, Method) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #Class "::" #Method, Class##_##Method)
    P2D(Physics2D, get_velocityIterations);
    P2D(Physics2D, set_velocityIterations);
    P2D(Physics2D, get_positionIterations);
    P2D(Physics2D, set_positionIterations);
    P2D(Physics2D, INTERNAL_get_gravity);
    P2D(Physics2D, INTERNAL_set_gravity);
    P2D(Physics2D, get_raycastsHitTriggers);
    P2D(Physics2D, set_raycastsHitTriggers);
    P2D(Physics2D, IgnoreLayerCollision);
    P2D(Physics2D, GetIgnoreLayerCollision);
    // The prefix is part of the managed method's name and must be kept letter for letter. In this
    // table the INTERNAL_ entries are the ones whose vectors or rays cross by address.
    P2D(Physics2D, INTERNAL_CALL_Internal_Linecast);
    P2D(Physics2D, INTERNAL_CALL_LinecastAll);
    P2D(Physics2D, INTERNAL_CALL_LinecastNonAlloc);
    P2D(Physics2D, INTERNAL_CALL_Internal_Raycast);
    P2D(Physics2D, INTERNAL_CALL_RaycastAll);
    P2D(Physics2D, INTERNAL_CALL_RaycastNonAlloc);
    P2D(Physics2D, INTERNAL_CALL_Internal_GetRayIntersection);
    P2D(Physics2D, INTERNAL_CALL_GetRayIntersectionAll);
    P2D(Physics2D, INTERNAL_CALL_GetRayIntersectionNonAlloc);
    P2D(Physics2D, INTERNAL_CALL_OverlapPoint);
    P2D(Physics2D, INTERNAL_CALL_OverlapPointAll);
    P2D(Physics2D, INTERNAL_CALL_OverlapPointNonAlloc);
    P2D(Physics2D, INTERNAL_CALL_OverlapCircle);
    P2D(Physics2D, INTERNAL_CALL_OverlapCircleAll);
    P2D(Physics2D, INTERNAL_CALL_OverlapCircleNonAlloc);
    P2D(Physics2D, INTERNAL_CALL_OverlapArea);
    P2D(Physics2D, INTERNAL_CALL_OverlapAreaAll);
    P2D(Physics2D, INTERNAL_CALL_OverlapAreaNonAlloc);

    // The entries from here mix handwritten functions with those made by the RIGIDBODY2D macros;
    // both kinds follow the Class_Method naming that P2D expects.
    P2D(Rigidbody2D, INTERNAL_get_velocity);
    P2D(Rigidbody2D, INTERNAL_set_velocity);
    P2D(Rigidbody2D, get_angularVelocity);
    P2D(Rigidbody2D, set_angularVelocity);
    P2D(Rigidbody2D, get_drag);
    P2D(Rigidbody2D, set_drag);
    P2D(Rigidbody2D, get_angularDrag);
    P2D(Rigidbody2D, set_angularDrag);
    P2D(Rigidbody2D, get_gravityScale);
    P2D(Rigidbody2D, set_gravityScale);
    P2D(Rigidbody2D, get_isKinematic);
    P2D(Rigidbody2D, set_isKinematic);
    P2D(Rigidbody2D, get_fixedAngle);
    P2D(Rigidbody2D, set_fixedAngle);
    P2D(Rigidbody2D, IsSleeping);
    P2D(Rigidbody2D, IsAwake);
    P2D(Rigidbody2D, Sleep);
    P2D(Rigidbody2D, WakeUp);
    P2D(Rigidbody2D, get_interpolation);
    P2D(Rigidbody2D, set_interpolation);
    P2D(Rigidbody2D, get_sleepMode);
    P2D(Rigidbody2D, set_sleepMode);
    P2D(Rigidbody2D, get_collisionDetectionMode);
    P2D(Rigidbody2D, set_collisionDetectionMode);
    P2D(Rigidbody2D, get_mass);
    P2D(Rigidbody2D, set_mass);
    P2D(Rigidbody2D, INTERNAL_CALL_AddForce);
    P2D(Rigidbody2D, AddTorque);
    P2D(Rigidbody2D, INTERNAL_CALL_AddForceAtPosition);

    P2D(Collider2D, get_isTrigger);
    P2D(Collider2D, set_isTrigger);
    P2D(Collider2D, get_attachedRigidbody);
    P2D(Collider2D, get_shapeCount);
    P2D(Collider2D, INTERNAL_CALL_OverlapPoint);
    P2D(Collider2D, get_sharedMaterial);
    P2D(Collider2D, set_sharedMaterial);
    // Centre and size come from COLLIDER2D_VECTOR, so these names must follow its INTERNAL_get_
    // and INTERNAL_set_ pattern, while the radius is a plain float with an ordinary accessor.
    P2D(CircleCollider2D, INTERNAL_get_center);
    P2D(CircleCollider2D, INTERNAL_set_center);
    P2D(CircleCollider2D, get_radius);
    P2D(CircleCollider2D, set_radius);
    P2D(BoxCollider2D, INTERNAL_get_center);
    P2D(BoxCollider2D, INTERNAL_set_center);
    P2D(BoxCollider2D, INTERNAL_get_size);
    P2D(BoxCollider2D, INTERNAL_set_size);
    P2D(EdgeCollider2D, Reset);
    P2D(EdgeCollider2D, get_edgeCount);
    P2D(EdgeCollider2D, get_pointCount);
    P2D(EdgeCollider2D, get_points);
    P2D(EdgeCollider2D, set_points);
    P2D(PolygonCollider2D, get_points);
    P2D(PolygonCollider2D, set_points);
    P2D(PolygonCollider2D, GetPath);
    P2D(PolygonCollider2D, SetPath);
    P2D(PolygonCollider2D, get_pathCount);
    P2D(PolygonCollider2D, set_pathCount);
    P2D(PolygonCollider2D, GetTotalPointCount);
    P2D(PolygonCollider2D, INTERNAL_CALL_CreatePrimitive);

    // Calls shared by the joints are registered once on the base class, while the anchors are
    // registered for each joint class in turn.
    P2D(Joint2D, get_connectedBody);
    P2D(Joint2D, set_connectedBody);
    P2D(Joint2D, get_collideConnected);
    P2D(Joint2D, set_collideConnected);
// The class name is put in before P2D is expanded, so each inner line turns into text with the
// real class, such as SpringJoint2D. The last line has no semicolon because the place of use
// supplies it.
#define P2D_ANCHORS(Class)                                                                                             \
    P2D(Class, INTERNAL_get_anchor);                                                                                   \
    P2D(Class, INTERNAL_set_anchor);                                                                                   \
    P2D(Class, INTERNAL_get_connectedAnchor);                                                                          \
    P2D(Class, INTERNAL_set_connectedAnchor)
    P2D_ANCHORS(SpringJoint2D);
    P2D_ANCHORS(DistanceJoint2D);
    P2D_ANCHORS(HingeJoint2D);
    P2D_ANCHORS(SliderJoint2D);
#undef P2D_ANCHORS
    P2D(SpringJoint2D, get_distance);
    P2D(SpringJoint2D, set_distance);
    P2D(SpringJoint2D, get_dampingRatio);
    P2D(SpringJoint2D, set_dampingRatio);
    P2D(SpringJoint2D, get_frequency);
    P2D(SpringJoint2D, set_frequency);
    P2D(DistanceJoint2D, get_distance);
    P2D(DistanceJoint2D, set_distance);
    P2D(HingeJoint2D, get_useMotor);
    P2D(HingeJoint2D, set_useMotor);
    P2D(HingeJoint2D, get_useLimits);
    P2D(HingeJoint2D, set_useLimits);
    // Motors and limits are registered without the INTERNAL_ prefix, as these small records are
    // passed and returned by value.
    P2D(HingeJoint2D, get_motor);
    P2D(HingeJoint2D, set_motor);
    P2D(HingeJoint2D, get_limits);
    P2D(HingeJoint2D, set_limits);
    P2D(SliderJoint2D, get_angle);
    P2D(SliderJoint2D, set_angle);
    P2D(SliderJoint2D, get_useMotor);
    P2D(SliderJoint2D, set_useMotor);
    P2D(SliderJoint2D, get_useLimits);
    P2D(SliderJoint2D, set_useLimits);
    P2D(SliderJoint2D, get_motor);
    P2D(SliderJoint2D, set_motor);
    P2D(SliderJoint2D, get_limits);
    P2D(SliderJoint2D, set_limits);

    // Called with the managed object as its first argument, so it fills in an object the script
    // side has already made.
    P2D(PhysicsMaterial2D, Internal_Create);
    P2D(PhysicsMaterial2D, get_bounciness);
    P2D(PhysicsMaterial2D, set_bounciness);
    P2D(PhysicsMaterial2D, get_friction);
    P2D(PhysicsMaterial2D, set_friction);
#undef P2D
}
