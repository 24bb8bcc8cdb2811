// The scripts' wheel collider over the native component. The hit record is
// laid out by the runtime (its collider word is a reference of this
// machine's size): its offsets are read by name, and the collider goes in
// through the write barrier.

#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBehaviourBinding.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Physics/WheelCollider.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
// The static_cast checks nothing at run time: the class id handed to
// ScriptingObjectToObjectOrThrow is what ties the result to WheelCollider, so the two must name
// the same class. Returning a reference lets the calls below use the wheel without a null test of
// their own.
WheelCollider& WheelSelf(ScriptingObjectPtr self)
{
    return *static_cast<WheelCollider*>(ScriptingObjectToObjectOrThrow(self, WheelCollider::GetClassIDStatic()));
}

// Gives the place of a field inside the unboxed record. Mono counts a field's offset from the
// start of a boxed object, header included, while the hit pointer addresses the bare value, so the
// header is taken off. With 4-byte pointers MonoObject is 8 bytes, and a field reported at 20 lies
// at byte 12 of the record.
size_t WheelHitOffset(MonoClass* klass, const char* name)
{
    // The lookup is by text, so a field renamed on the managed side still compiles here and is
    // noticed only when a hit is being copied.
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    if (!field)
        RaiseKorvaException("The managed WheelHit record lacks a field");
    return size_t(mono_field_get_offset(field)) - sizeof(MonoObject);
}

// Structs go back through a pointer the managed caller supplies, not as a return value. The
// pointer is checked before the wheel is resolved, so a null one is reported ahead of a bad self.
void WheelCollider_INTERNAL_get_center(ScriptingObjectPtr self, Vector3f* out)
{
    RequireNonNull(out);
    *out = WheelSelf(self).GetCenter();
}

void WheelCollider_INTERNAL_set_center(ScriptingObjectPtr self, const Vector3f* value)
{
    // Has to come before the dereference below, since SetCenter is given *value.
    RequireNonNull(value);
    WheelSelf(self).SetCenter(*value);
}

// The spring is copied as one block by plain assignment, with no lookup of fields by name as the
// hit record has. The managed struct must therefore keep the same members, order and sizes as
// JointSpring.
void WheelCollider_INTERNAL_get_suspensionSpring(ScriptingObjectPtr self, JointSpring* out)
{
    RequireNonNull(out);
    *out = WheelSelf(self).GetSuspensionSpring();
}

void WheelCollider_INTERNAL_set_suspensionSpring(ScriptingObjectPtr self, const JointSpring* value)
{
    RequireNonNull(value);
    WheelSelf(self).SetSuspensionSpring(*value);
}

// Forward and sideways friction share the type WheelFrictionCurve, so a getter or setter swapped
// between the two pairs would compile without complaint.
void WheelCollider_INTERNAL_get_forwardFriction(ScriptingObjectPtr self, WheelFrictionCurve* out)
{
    RequireNonNull(out);
    *out = WheelSelf(self).GetForwardFriction();
}

void WheelCollider_INTERNAL_set_forwardFriction(ScriptingObjectPtr self, const WheelFrictionCurve* value)
{
    RequireNonNull(value);
    WheelSelf(self).SetForwardFriction(*value);
}

void WheelCollider_INTERNAL_get_sidewaysFriction(ScriptingObjectPtr self, WheelFrictionCurve* out)
{
    RequireNonNull(out);
    *out = WheelSelf(self).GetSidewaysFriction();
}

void WheelCollider_INTERNAL_set_sidewaysFriction(ScriptingObjectPtr self, const WheelFrictionCurve* value)
{
    RequireNonNull(value);
    WheelSelf(self).SetSidewaysFriction(*value);
}

// Writes a getter and a setter for one float property. Name is pasted into both function names, so
// radius yields WheelCollider_get_radius and WheelCollider_set_radius, the names the registration
// below refers to. Floats travel by value, so there is no pointer to check, and the setter
// receives the script's number with no clamping here.
#define WHEEL_FLOAT(Name, Getter, Setter)                                                                              \
    float WheelCollider_get_##Name(ScriptingObjectPtr self)                                                            \
    {                                                                                                                  \
        return WheelSelf(self).Getter();                                                                               \
    }                                                                                                                  \
    void WheelCollider_set_##Name(ScriptingObjectPtr self, float value)                                                \
    {                                                                                                                  \
        WheelSelf(self).Setter(value);                                                                                 \
    }
// Both accessors are needed for each entry; a property that is only read, such as rpm, has to be
// written out by hand.
WHEEL_FLOAT(radius, GetRadius, SetRadius)
WHEEL_FLOAT(suspensionDistance, GetSuspensionDistance, SetSuspensionDistance)
WHEEL_FLOAT(mass, GetMass, SetMass)
WHEEL_FLOAT(motorTorque, GetMotorTorque, SetMotorTorque)
WHEEL_FLOAT(brakeTorque, GetBrakeTorque, SetBrakeTorque)
WHEEL_FLOAT(steerAngle, GetSteerAngle, SetSteerAngle)
#undef WHEEL_FLOAT

MonoBoolean WheelCollider_get_isGrounded(ScriptingObjectPtr self)
{
    return WheelSelf(self).IsGrounded() ? 1 : 0;
}

float WheelCollider_get_rpm(ScriptingObjectPtr self)
{
    return WheelSelf(self).GetRpm();
}

// Returns 0 and leaves the caller's record untouched when the wheel reports no hit; otherwise
// fills its eight fields and returns 1. A script must look at the result before it reads the
// record, which may still hold values from an earlier call.
MonoBoolean WheelCollider_GetGroundHit(ScriptingObjectPtr self, void* hit)
{
    // Here self is resolved before the pointer is checked, the reverse of the struct properties
    // above, so a bad self is the error reported when both are wrong.
    WheelCollider& wheel = WheelSelf(self);
    RequireNonNull(hit);
    WheelHit record;
    if (!wheel.GetGroundHit(record))
        return 0;
    // The class is looked up only once there is a hit to copy, so a missing managed type goes
    // unnoticed while the wheel is off the ground.
    MonoClass* klass = (MonoClass*)GetMonoManager().GetEngineClass("WheelHit");
    if (!klass)
        RaiseKorvaException("The managed WheelHit record is missing");
    // Offsets are in bytes, hence the char pointer for the additions below.
    char* out = static_cast<char*>(hit);
    // Entries are untyped and the loop copies sizeof(Vector3f) for each, so only vector members
    // may be listed here.
    const std::pair<const char*, const void*> values[] = {{"m_Point", &record.point},
                                                          {"m_Normal", &record.normal},
                                                          {"m_ForwardDir", &record.forwardDir},
                                                          {"m_SidewaysDir", &record.sidewaysDir}};
    for (const auto& v : values)
        std::memcpy(out + WheelHitOffset(klass, v.first), v.second, sizeof(Vector3f));
    // Kept apart from the vectors because the copy size differs; these entries are one float each.
    const std::pair<const char*, const float*> floats[] = {
        {"m_Force", &record.force}, {"m_ForwardSlip", &record.forwardSlip}, {"m_SidewaysSlip", &record.sidewaysSlip}};
    for (const auto& f : floats)
        std::memcpy(out + WheelHitOffset(klass, f.first), f.second, sizeof(float));
    // A hit without a collider still stores null below, which clears a reference left in a reused
    // record.
    MonoObject* collider = record.collider ? (MonoObject*)GetOrCreateComponentWrapper(record.collider) : nullptr;
    // The record may live in a managed object the collector moves.
    mono_gc_wbarrier_generic_store(out + WheelHitOffset(klass, "m_Collider"), collider);
    return 1;
}
} // namespace

// Ties the functions above to their managed declarations. The text must match the managed
// namespace, class and method exactly, and the calls must be registered before a script uses them.
void RegisterPhysicsWheelInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::INTERNAL_get_center",
                                     WheelCollider_INTERNAL_get_center);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::INTERNAL_set_center",
                                     WheelCollider_INTERNAL_set_center);
    // The functions for the float properties come out of WHEEL_FLOAT, so a text search for their
    // full names finds only these registrations.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::get_radius", WheelCollider_get_radius);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::set_radius", WheelCollider_set_radius);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::get_suspensionDistance",
                                     WheelCollider_get_suspensionDistance);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::set_suspensionDistance",
                                     WheelCollider_set_suspensionDistance);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::INTERNAL_get_suspensionSpring",
                                     WheelCollider_INTERNAL_get_suspensionSpring);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::INTERNAL_set_suspensionSpring",
                                     WheelCollider_INTERNAL_set_suspensionSpring);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::get_mass", WheelCollider_get_mass);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::set_mass", WheelCollider_set_mass);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::INTERNAL_get_forwardFriction",
                                     WheelCollider_INTERNAL_get_forwardFriction);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::INTERNAL_set_forwardFriction",
                                     WheelCollider_INTERNAL_set_forwardFriction);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::INTERNAL_get_sidewaysFriction",
                                     WheelCollider_INTERNAL_get_sidewaysFriction);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::INTERNAL_set_sidewaysFriction",
                                     WheelCollider_INTERNAL_set_sidewaysFriction);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::get_motorTorque", WheelCollider_get_motorTorque);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::set_motorTorque", WheelCollider_set_motorTorque);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::get_brakeTorque", WheelCollider_get_brakeTorque);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::set_brakeTorque", WheelCollider_set_brakeTorque);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::get_steerAngle", WheelCollider_get_steerAngle);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::set_steerAngle", WheelCollider_set_steerAngle);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::get_isGrounded", WheelCollider_get_isGrounded);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::GetGroundHit", WheelCollider_GetGroundHit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WheelCollider::get_rpm", WheelCollider_get_rpm);
}
