// The scripts' joints over the native joint components. The value records
// cross by address and are copied field by field: the motor's free-spin
// flag is the script's one-byte bool, read as that byte alone (the three
// bytes after it are padding whose contents nothing promises).

#include <cstring>

#include <mono/metadata/object.h>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/ScriptBehaviourBinding.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/Joints.h"
#include "Runtime/Physics/Rigidbody.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
// Resolves a script joint to the native type that the entry point asks for. Properties shared by
// the joints ask for Korva::Joint, while the hinge, spring, character and configurable entries ask
// for their own class, so the class ID used depends on the function called. A failed conversion
// raises, and the callers therefore use the reference without testing it.
template <class T> T& JointSelf(ScriptingObjectPtr self)
{
    // The cast itself is unchecked; passing T's own class ID to the conversion is what ties the
    // object's real class to the type it is cast to.
    return *static_cast<T*>(ScriptingObjectToObjectOrThrow(self, T::GetClassIDStatic()));
}

// The script's 12-byte motor record: two floats and the flag's byte.
struct ManagedJointMotor
{
    // The order and width of these members are a contract with the script's struct, because the
    // motor accessors receive its address directly. The velocity sits at byte 0, the force at byte
    // 4 and the flag at byte 8.
    float targetVelocity;
    float force;
    // Declared as a byte and not as bool, because reading a C++ bool that holds anything other
    // than 0 or 1 is undefined, while a byte can hold any value and be compared with zero.
    uint8_t freeSpin;
    // Named padding brings the record to 4 + 4 + 1 + 3 = 12 bytes. The setter never reads these
    // bytes, and the getter clears them.
    uint8_t padding[3];
};
// Stops the build if a member is added or resized here without the script's struct in mind. It
// checks the total size only, so swapping the two floats would still pass and has to be avoided by
// hand.
static_assert(sizeof(ManagedJointMotor) == 12, "the script's motor record is 12 bytes");

// The joint holds its body as a PPtr, which is resolved on each read. A reference that resolves to
// nothing gives the script null, and no wrapper is requested for it.
ScriptingObjectPtr Joint_get_connectedBody(ScriptingObjectPtr self)
{
    Rigidbody* body = JointSelf<Korva::Joint>(self).GetConnectedBody().Dereference();
    return body ? GetOrCreateComponentWrapper(body) : nullptr;
}

// The link is stored by instance ID and not by address, so the body is not resolved to a native
// object here. The getter does that later, when the property is read.
void Joint_set_connectedBody(ScriptingObjectPtr self, ScriptingObjectPtr body)
{
    // A null body becomes instance ID 0, the empty reference, which is how a script detaches the
    // joint from its connected body. The test also keeps the ID lookup from being called with
    // null.
    JointSelf<Korva::Joint>(self).SetConnectedBody(PPtr<Rigidbody>(body ? GetScriptingObjectInstanceID(body) : 0));
}

// Stamps out a getter and setter pair for one vector property of the base joint. Name is pasted
// into both function names, so axis yields Joint_INTERNAL_get_axis and Joint_INTERNAL_set_axis,
// the names the registration function uses. Vectors cross by address in both directions, and each
// function checks that address before it resolves self, so a null pointer never reaches the
// assignment or the dereference.
#define JOINT_VECTOR(Name, Getter, Setter)                                                                             \
    void Joint_INTERNAL_get_##Name(ScriptingObjectPtr self, Vector3f* out)                                             \
    {                                                                                                                  \
        RequireNonNull(out);                                                                                           \
        *out = JointSelf<Korva::Joint>(self).Getter();                                                                 \
    }                                                                                                                  \
    void Joint_INTERNAL_set_##Name(ScriptingObjectPtr self, const Vector3f* value)                                     \
    {                                                                                                                  \
        RequireNonNull(value);                                                                                         \
        JointSelf<Korva::Joint>(self).Setter(*value);                                                                  \
    }
// The first argument is the script-side property name and the other two are the native accessors,
// so changing the first also changes the function names that registration refers to. The macro is
// undefined after its last use, as is the value macro below it, which does the same for properties
// passed directly and converts between the native type and the type the script sees.
JOINT_VECTOR(axis, GetAxis, SetAxis)
JOINT_VECTOR(anchor, GetAnchor, SetAnchor)
JOINT_VECTOR(connectedAnchor, GetConnectedAnchor, SetConnectedAnchor)
#undef JOINT_VECTOR

#define JOINT_VALUE(Class, Type, ManagedType, Name, Getter, Setter)                                                    \
    ManagedType Class##_get_##Name(ScriptingObjectPtr self)                                                            \
    {                                                                                                                  \
        return ManagedType(JointSelf<Korva::Class>(self).Getter());                                                    \
    }                                                                                                                  \
    void Class##_set_##Name(ScriptingObjectPtr self, ManagedType value)                                                \
    {                                                                                                                  \
        JointSelf<Korva::Class>(self).Setter(Type(value));                                                             \
    }
JOINT_VALUE(Joint, bool, MonoBoolean, autoConfigureConnectedAnchor, GetAutoConfigureConnectedAnchor,
            SetAutoConfigureConnectedAnchor)
JOINT_VALUE(Joint, float, float, breakForce, GetBreakForce, SetBreakForce)
JOINT_VALUE(Joint, float, float, breakTorque, GetBreakTorque, SetBreakTorque)
JOINT_VALUE(HingeJoint, bool, MonoBoolean, useMotor, GetUseMotor, SetUseMotor)
JOINT_VALUE(HingeJoint, bool, MonoBoolean, useLimits, GetUseLimits, SetUseLimits)
JOINT_VALUE(HingeJoint, bool, MonoBoolean, useSpring, GetUseSpring, SetUseSpring)
JOINT_VALUE(SpringJoint, float, float, spring, GetSpring, SetSpring)
JOINT_VALUE(SpringJoint, float, float, damper, GetDamper, SetDamper)
JOINT_VALUE(SpringJoint, float, float, minDistance, GetMinDistance, SetMinDistance)
JOINT_VALUE(SpringJoint, float, float, maxDistance, GetMaxDistance, SetMaxDistance)
#undef JOINT_VALUE

void HingeJoint_INTERNAL_get_motor(ScriptingObjectPtr self, ManagedJointMotor* out)
{
    // Must come before the memset, which would otherwise write through a null pointer.
    RequireNonNull(out);
    // Taken by const reference, which is sound whether GetMotor returns a reference or a
    // temporary, since binding a temporary this way extends its life to the end of the function.
    // Self is also resolved before out is touched, so a failed conversion leaves the caller's
    // record as it was.
    const JointMotor& m = JointSelf<Korva::HingeJoint>(self).GetMotor();
    // Clears all 12 bytes so that the three padding bytes leave with a known value. The
    // assignments that follow cover only the first nine.
    std::memset(out, 0, sizeof(*out));
    out->targetVelocity = m.targetVelocity;
    out->force = m.force;
    // Normalised to exactly 0 or 1, because the script sees this byte as a bool. A native flag of
    // 4, for instance, is handed over as 1.
    out->freeSpin = m.freeSpin != 0 ? 1 : 0;
}

// The reverse of the getter: it builds a native motor from the script's record and passes it on in
// a single SetMotor call. The whole motor is replaced, so a script that wants to change only the
// force has to read the record, edit it and write it back.
void HingeJoint_INTERNAL_set_motor(ScriptingObjectPtr self, const ManagedJointMotor* value)
{
    RequireNonNull(value);
    // A separate native record is filled because the two structs are distinct types.
    // Reinterpreting the script's memory as a JointMotor could bring the padding bytes along with
    // the flag.
    JointMotor m;
    m.targetVelocity = value->targetVelocity;
    m.force = value->force;
    // Only the flag's own byte is tested. If the 12 bytes end in 00 FF FF FF, the flag is 0 and
    // the result is 0, whereas reading those four bytes as one integer would give a nonzero value
    // and turn the flag on.
    m.freeSpin = value->freeSpin != 0 ? 1 : 0;
    JointSelf<Korva::HingeJoint>(self).SetMotor(m);
}

// Unlike the motor, the limits have no separate script-side record. The native JointLimits is
// assigned whole into the script's memory, so the script's struct must match it member for member,
// and a change to JointLimits has to be made on both sides.
void HingeJoint_INTERNAL_get_limits(ScriptingObjectPtr self, JointLimits* out)
{
    RequireNonNull(out);
    *out = JointSelf<Korva::HingeJoint>(self).GetLimits();
}

// The record goes to SetLimits as it came, with no comparison or clamping of its members here.
// Whether the limits are in use is a separate property, useLimits, which this call does not touch.
void HingeJoint_INTERNAL_set_limits(ScriptingObjectPtr self, const JointLimits* value)
{
    RequireNonNull(value);
    JointSelf<Korva::HingeJoint>(self).SetLimits(*value);
}

// Follows the same whole-record rule as the limits: JointSpring is both the native type and the
// layout assumed for the script's struct.
void HingeJoint_INTERNAL_get_spring(ScriptingObjectPtr self, JointSpring* out)
{
    RequireNonNull(out);
    *out = JointSelf<Korva::HingeJoint>(self).GetSpring();
}

// Replaces the hinge's spring record in one call and leaves the useSpring switch alone. It is
// unrelated to SpringJoint's spring property, which is a single float on another class.
void HingeJoint_INTERNAL_set_spring(ScriptingObjectPtr self, const JointSpring* value)
{
    RequireNonNull(value);
    JointSelf<Korva::HingeJoint>(self).SetSpring(*value);
}

// A measured value with no setter in this group. It is returned directly because a float needs no
// out pointer, so there is no address to check.
float HingeJoint_get_velocity(ScriptingObjectPtr self)
{
    return JointSelf<Korva::HingeJoint>(self).GetVelocity();
}

// Read-only like the velocity, and asked of the native hinge on each call; nothing is cached at
// this level.
float HingeJoint_get_angle(ScriptingObjectPtr self)
{
    return JointSelf<Korva::HingeJoint>(self).GetAngle();
}
// The character joint's counterpart of the vector macro, with the record type as a parameter so
// that vectors, limits, drives and rotations share one body. Type must name a struct whose native
// layout equals the script's, since the address is used as is and the record is copied by
// assignment. For swingAxis with Vector3f it produces CharacterJoint_INTERNAL_get_swingAxis and
// its set twin, and both of them reject a null address before resolving self.
#define CHARACTER_RECORD(Name, Type, Getter, Setter)                                                                   \
    void CharacterJoint_INTERNAL_get_##Name(ScriptingObjectPtr self, Type* out)                                        \
    {                                                                                                                  \
        RequireNonNull(out);                                                                                           \
        *out = JointSelf<Korva::CharacterJoint>(self).Getter();                                                        \
    }                                                                                                                  \
    void CharacterJoint_INTERNAL_set_##Name(ScriptingObjectPtr self, const Type* value)                                \
    {                                                                                                                  \
        RequireNonNull(value);                                                                                         \
        JointSelf<Korva::CharacterJoint>(self).Setter(*value);                                                         \
    }
// The four limits all use SoftJointLimit, so the compiler would not notice two of these accessors
// being swapped. Each row has to keep its property name and its native getter and setter in step.
// The low and high twist limits are separate properties, and nothing here compares one with the
// other when either is set.
CHARACTER_RECORD(swingAxis, Vector3f, GetSwingAxis, SetSwingAxis)
CHARACTER_RECORD(lowTwistLimit, SoftJointLimit, GetLowTwistLimit, SetLowTwistLimit)
CHARACTER_RECORD(highTwistLimit, SoftJointLimit, GetHighTwistLimit, SetHighTwistLimit)
CHARACTER_RECORD(swing1Limit, SoftJointLimit, GetSwing1Limit, SetSwing1Limit)
CHARACTER_RECORD(swing2Limit, SoftJointLimit, GetSwing2Limit, SetSwing2Limit)
CHARACTER_RECORD(targetRotation, Quaternionf, GetTargetRotation, SetTargetRotation)
CHARACTER_RECORD(targetAngularVelocity, Vector3f, GetTargetAngularVelocity, SetTargetAngularVelocity)
CHARACTER_RECORD(rotationDrive, JointDrive, GetRotationDrive, SetRotationDrive)
#undef CHARACTER_RECORD

// The configurable joint: records copied whole, enumerations as ints.
#define CONFIGURABLE_RECORD(Name, Type, Getter, Setter)                                                                \
    void ConfigurableJoint_INTERNAL_get_##Name(ScriptingObjectPtr self, Type* out)                                     \
    {                                                                                                                  \
        RequireNonNull(out);                                                                                           \
        *out = JointSelf<Korva::ConfigurableJoint>(self).Getter();                                                     \
    }                                                                                                                  \
    void ConfigurableJoint_INTERNAL_set_##Name(ScriptingObjectPtr self, const Type* value)                             \
    {                                                                                                                  \
        RequireNonNull(value);                                                                                         \
        JointSelf<Korva::ConfigurableJoint>(self).Setter(*value);                                                      \
    }
#define CONFIGURABLE_VALUE(Name, Type, ManagedType, Getter, Setter)                                                    \
    ManagedType ConfigurableJoint_get_##Name(ScriptingObjectPtr self)                                                  \
    {                                                                                                                  \
        return ManagedType(JointSelf<Korva::ConfigurableJoint>(self).Getter());                                        \
    }                                                                                                                  \
    void ConfigurableJoint_set_##Name(ScriptingObjectPtr self, ManagedType value)                                      \
    {                                                                                                                  \
        JointSelf<Korva::ConfigurableJoint>(self).Setter(Type(value));                                                 \
    }
CONFIGURABLE_RECORD(secondaryAxis, Vector3f, GetSecondaryAxis, SetSecondaryAxis)
CONFIGURABLE_RECORD(linearLimit, SoftJointLimit, GetLinearLimit, SetLinearLimit)
CONFIGURABLE_RECORD(lowAngularXLimit, SoftJointLimit, GetLowAngularXLimit, SetLowAngularXLimit)
CONFIGURABLE_RECORD(highAngularXLimit, SoftJointLimit, GetHighAngularXLimit, SetHighAngularXLimit)
CONFIGURABLE_RECORD(angularYLimit, SoftJointLimit, GetAngularYLimit, SetAngularYLimit)
CONFIGURABLE_RECORD(angularZLimit, SoftJointLimit, GetAngularZLimit, SetAngularZLimit)
CONFIGURABLE_RECORD(targetPosition, Vector3f, GetTargetPosition, SetTargetPosition)
CONFIGURABLE_RECORD(targetVelocity, Vector3f, GetTargetVelocity, SetTargetVelocity)
CONFIGURABLE_RECORD(xDrive, JointDrive, GetXDrive, SetXDrive)
CONFIGURABLE_RECORD(yDrive, JointDrive, GetYDrive, SetYDrive)
CONFIGURABLE_RECORD(zDrive, JointDrive, GetZDrive, SetZDrive)
CONFIGURABLE_RECORD(targetRotation, Quaternionf, GetTargetRotation, SetTargetRotation)
CONFIGURABLE_RECORD(targetAngularVelocity, Vector3f, GetTargetAngularVelocity, SetTargetAngularVelocity)
CONFIGURABLE_RECORD(angularXDrive, JointDrive, GetAngularXDrive, SetAngularXDrive)
CONFIGURABLE_RECORD(angularYZDrive, JointDrive, GetAngularYZDrive, SetAngularYZDrive)
CONFIGURABLE_RECORD(slerpDrive, JointDrive, GetSlerpDrive, SetSlerpDrive)
CONFIGURABLE_VALUE(xMotion, int, int32_t, GetXMotion, SetXMotion)
CONFIGURABLE_VALUE(yMotion, int, int32_t, GetYMotion, SetYMotion)
CONFIGURABLE_VALUE(zMotion, int, int32_t, GetZMotion, SetZMotion)
CONFIGURABLE_VALUE(angularXMotion, int, int32_t, GetAngularXMotion, SetAngularXMotion)
CONFIGURABLE_VALUE(angularYMotion, int, int32_t, GetAngularYMotion, SetAngularYMotion)
CONFIGURABLE_VALUE(angularZMotion, int, int32_t, GetAngularZMotion, SetAngularZMotion)
CONFIGURABLE_VALUE(rotationDriveMode, int, int32_t, GetRotationDriveMode, SetRotationDriveMode)
CONFIGURABLE_VALUE(projectionMode, int, int32_t, GetProjectionMode, SetProjectionMode)
CONFIGURABLE_VALUE(projectionDistance, float, float, GetProjectionDistance, SetProjectionDistance)
CONFIGURABLE_VALUE(projectionAngle, float, float, GetProjectionAngle, SetProjectionAngle)
CONFIGURABLE_VALUE(configuredInWorldSpace, bool, MonoBoolean, GetConfiguredInWorldSpace, SetConfiguredInWorldSpace)
CONFIGURABLE_VALUE(swapBodies, bool, MonoBoolean, GetSwapBodies, SetSwapBodies)
#undef CONFIGURABLE_RECORD
#undef CONFIGURABLE_VALUE
} // namespace

// Binds the joint functions to their script names. The functions live in an unnamed namespace and
// most come out of the macros above, so adding a macro row alone exposes nothing: its getter and
// setter each need a line here too. The INTERNAL_ prefix marks the accessors that pass a struct by
// address, while numbers, flags and object references use plain get_ and set_ names.
void RegisterPhysicsJointInternalCalls()
{
    // The connected body crosses as an object reference, so it has a plain name and no address
    // check. Null is a legal value in both directions.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Joint::get_connectedBody", Joint_get_connectedBody);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Joint::set_connectedBody", Joint_set_connectedBody);
    // The axis and the two anchors come from the vector macro and are bound on the base Joint
    // class, so they resolve self as Korva::Joint whichever kind of joint the script holds.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Joint::INTERNAL_get_axis", Joint_INTERNAL_get_axis);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Joint::INTERNAL_set_axis", Joint_INTERNAL_set_axis);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Joint::INTERNAL_get_anchor", Joint_INTERNAL_get_anchor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Joint::INTERNAL_set_anchor", Joint_INTERNAL_set_anchor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Joint::INTERNAL_get_connectedAnchor",
                                     Joint_INTERNAL_get_connectedAnchor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Joint::INTERNAL_set_connectedAnchor",
                                     Joint_INTERNAL_set_connectedAnchor);
    // The flag crosses as a MonoBoolean. The getter's conversion from bool gives 0 or 1, and the
    // setter's conversion to bool makes every nonzero byte true.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Joint::get_autoConfigureConnectedAnchor",
                                     Joint_get_autoConfigureConnectedAnchor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Joint::set_autoConfigureConnectedAnchor",
                                     Joint_set_autoConfigureConnectedAnchor);
    // Break force and torque are floats passed through unchanged, so special values such as
    // infinity reach the native setter as they are.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Joint::get_breakForce", Joint_get_breakForce);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Joint::set_breakForce", Joint_set_breakForce);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Joint::get_breakTorque", Joint_get_breakTorque);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Joint::set_breakTorque", Joint_set_breakTorque);
    // These two are written out by hand and not generated, because the motor is the one record
    // here that is translated member by member.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.HingeJoint::INTERNAL_get_motor", HingeJoint_INTERNAL_get_motor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.HingeJoint::INTERNAL_set_motor", HingeJoint_INTERNAL_set_motor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.HingeJoint::INTERNAL_get_limits", HingeJoint_INTERNAL_get_limits);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.HingeJoint::INTERNAL_set_limits", HingeJoint_INTERNAL_set_limits);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.HingeJoint::INTERNAL_get_spring", HingeJoint_INTERNAL_get_spring);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.HingeJoint::INTERNAL_set_spring", HingeJoint_INTERNAL_set_spring);
    // The three switches are independent of the records they go with: setting a motor does not set
    // useMotor at this level, so a script that wants both makes two calls.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.HingeJoint::get_useMotor", HingeJoint_get_useMotor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.HingeJoint::set_useMotor", HingeJoint_set_useMotor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.HingeJoint::get_useLimits", HingeJoint_get_useLimits);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.HingeJoint::set_useLimits", HingeJoint_set_useLimits);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.HingeJoint::get_useSpring", HingeJoint_get_useSpring);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.HingeJoint::set_useSpring", HingeJoint_set_useSpring);
    // Velocity and angle are bound as getters only, which leaves a script no setter to call for
    // them through this table.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.HingeJoint::get_velocity", HingeJoint_get_velocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.HingeJoint::get_angle", HingeJoint_get_angle);
    // The spring joint's settings are all plain floats, so they come from the value macro and need
    // no address check.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SpringJoint::get_spring", SpringJoint_get_spring);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SpringJoint::set_spring", SpringJoint_set_spring);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SpringJoint::get_damper", SpringJoint_get_damper);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SpringJoint::set_damper", SpringJoint_set_damper);
    // The two distances are set separately and are not compared here. A script raising the range
    // from 1..2 to 5..6 passes through a state such as 5..2 if it sets the minimum first, and each
    // value is handed on as given.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SpringJoint::get_minDistance", SpringJoint_get_minDistance);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SpringJoint::set_minDistance", SpringJoint_set_minDistance);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SpringJoint::get_maxDistance", SpringJoint_get_maxDistance);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SpringJoint::set_maxDistance", SpringJoint_set_maxDistance);
    // Only the swing axis is bound for the character joint's own class; its main axis and anchors
    // are reached through the base Joint entries above.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterJoint::INTERNAL_get_swingAxis",
                                     CharacterJoint_INTERNAL_get_swingAxis);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterJoint::INTERNAL_set_swingAxis",
                                     CharacterJoint_INTERNAL_set_swingAxis);
    // Each limit crosses as a complete SoftJointLimit, so changing one member from a script means
    // getting the record, editing the copy and setting it again.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterJoint::INTERNAL_get_lowTwistLimit",
                                     CharacterJoint_INTERNAL_get_lowTwistLimit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterJoint::INTERNAL_set_lowTwistLimit",
                                     CharacterJoint_INTERNAL_set_lowTwistLimit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterJoint::INTERNAL_get_highTwistLimit",
                                     CharacterJoint_INTERNAL_get_highTwistLimit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterJoint::INTERNAL_set_highTwistLimit",
                                     CharacterJoint_INTERNAL_set_highTwistLimit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterJoint::INTERNAL_get_swing1Limit",
                                     CharacterJoint_INTERNAL_get_swing1Limit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterJoint::INTERNAL_set_swing1Limit",
                                     CharacterJoint_INTERNAL_set_swing1Limit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterJoint::INTERNAL_get_swing2Limit",
                                     CharacterJoint_INTERNAL_get_swing2Limit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterJoint::INTERNAL_set_swing2Limit",
                                     CharacterJoint_INTERNAL_set_swing2Limit);
    // The rotation is copied as a Quaternionf without being normalised at this level, so the
    // native setter sees exactly the components the script supplied.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterJoint::INTERNAL_get_targetRotation",
                                     CharacterJoint_INTERNAL_get_targetRotation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterJoint::INTERNAL_set_targetRotation",
                                     CharacterJoint_INTERNAL_set_targetRotation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterJoint::INTERNAL_get_targetAngularVelocity",
                                     CharacterJoint_INTERNAL_get_targetAngularVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterJoint::INTERNAL_set_targetAngularVelocity",
                                     CharacterJoint_INTERNAL_set_targetAngularVelocity);
    // The drive is a JointDrive record, the same type the configurable joint uses for its axis
    // drives, so a layout change to it affects both classes' accessors.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterJoint::INTERNAL_get_rotationDrive",
                                     CharacterJoint_INTERNAL_get_rotationDrive);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterJoint::INTERNAL_set_rotationDrive",
                                     CharacterJoint_INTERNAL_set_rotationDrive);
    // The configurable joint adds a secondary axis; the primary one is the axis property bound on
    // Joint.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_get_secondaryAxis",
                                     ConfigurableJoint_INTERNAL_get_secondaryAxis);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_set_secondaryAxis",
                                     ConfigurableJoint_INTERNAL_set_secondaryAxis);
    // One linear limit record is exposed for the joint as a whole, in contrast to the angular
    // limits that follow, which are split by axis.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_get_linearLimit",
                                     ConfigurableJoint_INTERNAL_get_linearLimit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_set_linearLimit",
                                     ConfigurableJoint_INTERNAL_set_linearLimit);
    // Only the X axis has separate low and high records. Y and Z have one limit each, so code that
    // walks the three axes cannot treat them alike.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_get_lowAngularXLimit",
                                     ConfigurableJoint_INTERNAL_get_lowAngularXLimit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_set_lowAngularXLimit",
                                     ConfigurableJoint_INTERNAL_set_lowAngularXLimit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_get_highAngularXLimit",
                                     ConfigurableJoint_INTERNAL_get_highAngularXLimit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_set_highAngularXLimit",
                                     ConfigurableJoint_INTERNAL_set_highAngularXLimit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_get_angularYLimit",
                                     ConfigurableJoint_INTERNAL_get_angularYLimit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_set_angularYLimit",
                                     ConfigurableJoint_INTERNAL_set_angularYLimit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_get_angularZLimit",
                                     ConfigurableJoint_INTERNAL_get_angularZLimit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_set_angularZLimit",
                                     ConfigurableJoint_INTERNAL_set_angularZLimit);
    // The target position and velocity are vectors copied whole, so a script cannot write a single
    // component through these calls without supplying the other two.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_get_targetPosition",
                                     ConfigurableJoint_INTERNAL_get_targetPosition);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_set_targetPosition",
                                     ConfigurableJoint_INTERNAL_set_targetPosition);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_get_targetVelocity",
                                     ConfigurableJoint_INTERNAL_get_targetVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_set_targetVelocity",
                                     ConfigurableJoint_INTERNAL_set_targetVelocity);
    // The linear drives are separate properties with the same record type, so a mismatched name
    // and function among them would still have compatible arguments and would show up only as the
    // wrong axis being driven.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_get_xDrive",
                                     ConfigurableJoint_INTERNAL_get_xDrive);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_set_xDrive",
                                     ConfigurableJoint_INTERNAL_set_xDrive);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_get_yDrive",
                                     ConfigurableJoint_INTERNAL_get_yDrive);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_set_yDrive",
                                     ConfigurableJoint_INTERNAL_set_yDrive);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_get_zDrive",
                                     ConfigurableJoint_INTERNAL_get_zDrive);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_set_zDrive",
                                     ConfigurableJoint_INTERNAL_set_zDrive);
    // The character joint has properties of the same names. The class prefix in the generated
    // function names keeps the two sets apart, and each resolves self as its own class.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_get_targetRotation",
                                     ConfigurableJoint_INTERNAL_get_targetRotation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_set_targetRotation",
                                     ConfigurableJoint_INTERNAL_set_targetRotation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_get_targetAngularVelocity",
                                     ConfigurableJoint_INTERNAL_get_targetAngularVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_set_targetAngularVelocity",
                                     ConfigurableJoint_INTERNAL_set_targetAngularVelocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_get_angularXDrive",
                                     ConfigurableJoint_INTERNAL_get_angularXDrive);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_set_angularXDrive",
                                     ConfigurableJoint_INTERNAL_set_angularXDrive);
    // Y and Z share one angular drive record while X has its own, so there is no way to set Y
    // without Z through this pair.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_get_angularYZDrive",
                                     ConfigurableJoint_INTERNAL_get_angularYZDrive);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_set_angularYZDrive",
                                     ConfigurableJoint_INTERNAL_set_angularYZDrive);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_get_slerpDrive",
                                     ConfigurableJoint_INTERNAL_get_slerpDrive);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::INTERNAL_set_slerpDrive",
                                     ConfigurableJoint_INTERNAL_set_slerpDrive);
    // The motion settings are enumerations on the script side and cross as 32-bit integers. No
    // range is checked here, so a number outside the enumeration, say 99, reaches SetXMotion
    // unchanged.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::get_xMotion", ConfigurableJoint_get_xMotion);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::set_xMotion", ConfigurableJoint_set_xMotion);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::get_yMotion", ConfigurableJoint_get_yMotion);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::set_yMotion", ConfigurableJoint_set_yMotion);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::get_zMotion", ConfigurableJoint_get_zMotion);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::set_zMotion", ConfigurableJoint_set_zMotion);
    // The angular motions follow the same integer convention as the linear ones, but each is a
    // separate property, so changing one axis leaves the other five motion settings unmentioned in
    // the call.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::get_angularXMotion",
                                     ConfigurableJoint_get_angularXMotion);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::set_angularXMotion",
                                     ConfigurableJoint_set_angularXMotion);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::get_angularYMotion",
                                     ConfigurableJoint_get_angularYMotion);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::set_angularYMotion",
                                     ConfigurableJoint_set_angularYMotion);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::get_angularZMotion",
                                     ConfigurableJoint_get_angularZMotion);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::set_angularZMotion",
                                     ConfigurableJoint_set_angularZMotion);
    // Also an enumeration sent as an integer. It is set independently of the drive records, and
    // setting it here rewrites none of them.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::get_rotationDriveMode",
                                     ConfigurableJoint_get_rotationDriveMode);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::set_rotationDriveMode",
                                     ConfigurableJoint_set_rotationDriveMode);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::get_projectionMode",
                                     ConfigurableJoint_get_projectionMode);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::set_projectionMode",
                                     ConfigurableJoint_set_projectionMode);
    // The distance and angle are passed as plain floats, with no unit conversion or clamping in
    // this layer.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::get_projectionDistance",
                                     ConfigurableJoint_get_projectionDistance);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::set_projectionDistance",
                                     ConfigurableJoint_set_projectionDistance);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::get_projectionAngle",
                                     ConfigurableJoint_get_projectionAngle);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::set_projectionAngle",
                                     ConfigurableJoint_set_projectionAngle);
    // These last two properties are flags and follow the 0 or 1 convention described for
    // autoConfigureConnectedAnchor.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::get_configuredInWorldSpace",
                                     ConfigurableJoint_get_configuredInWorldSpace);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::set_configuredInWorldSpace",
                                     ConfigurableJoint_set_configuredInWorldSpace);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::get_swapBodies", ConfigurableJoint_get_swapBodies);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ConfigurableJoint::set_swapBodies", ConfigurableJoint_set_swapBodies);
}
