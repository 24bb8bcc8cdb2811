// The scripts' character controller: its moves, its state and its settings
// over the native component, and the script hit object each touch of a move
// becomes before "OnControllerColliderHit" reaches the scripts.

#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBehaviourBinding.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Physics/CharacterController.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
// Native access for the controller entry points starts here. T supplies the class ID handed to the
// conversion, and the conversion raises on failure, which is why its result is dereferenced with
// no null test.
template <class T> T& ControllerSelf(ScriptingObjectPtr self)
{
    // static_cast makes no runtime check of its own, so the class ID passed to the conversion and
    // the cast's target have to come from the same T.
    return *static_cast<T*>(ScriptingObjectToObjectOrThrow(self, T::GetClassIDStatic()));
}

// A null object maps to a null script reference, so a hit without a collider gets a null
// m_Collider and no wrapper is requested for it.
MonoObject* ControllerWrapperOf(Object* object)
{
    return object ? (MonoObject*)GetOrCreateComponentWrapper(object) : nullptr;
}

// Zero doubles as "no such field". That works because Mono counts an instance field's offset from
// the start of the object, header included, so a real field of a class never sits at 0. Callers
// skip the store on zero, so a field renamed in the script class stays unset without any error.
size_t ControllerFieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    return field ? size_t(mono_field_get_offset(field)) : 0;
}

// The script's hit object: the controller and the touched collider go in
// through the write barrier, the values by their field offsets.
void* CreateManagedControllerHit(CharacterController& controller, const ControllerHitRecord& hit)
{
    MonoClass* klass = (MonoClass*)GetMonoManager().GetEngineClass("ControllerColliderHit");
    // With no script class there is nothing to allocate, so null is a possible result for whoever
    // calls the converter.
    if (!klass)
        return nullptr;
    // mono_object_new runs no constructor and returns zeroed fields, so whatever is skipped below
    // stays zero or null.
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    // The strong handle roots the new object while the wrappers are fetched or created, since
    // creating one can allocate and set off a collection.
    const uint32_t handle = mono_gchandle_new(object, false);
    const std::pair<const char*, MonoObject*> references[] = {{"m_Controller", ControllerWrapperOf(&controller)},
                                                              {"m_Collider", ControllerWrapperOf(hit.collider)}};
    // References are stored through the barrier so that the collector learns of them. The memcpy
    // used for the plain values further down would not tell it.
    for (const auto& reference : references)
        if (size_t at = ControllerFieldOffset(klass, reference.first))
            mono_gc_wbarrier_set_field(object, (char*)object + at, reference.second);
    const std::pair<const char*, const Vector3f*> vectors[] = {
        {"m_Point", &hit.point}, {"m_Normal", &hit.normal}, {"m_MoveDirection", &hit.motionDirection}};
    // Each copy moves sizeof(Vector3f) bytes straight into the object, so the script's vector
    // fields must share the native layout.
    for (const auto& v : vectors)
        if (size_t at = ControllerFieldOffset(klass, v.first))
            std::memcpy((char*)object + at, v.second, sizeof(Vector3f));
    if (size_t at = ControllerFieldOffset(klass, "m_MoveLength"))
        std::memcpy((char*)object + at, &hit.motionLength, sizeof(float));
    // The value is a fixed-width integer because its four bytes are copied raw over m_Push.
    const int32_t push = 0;
    if (size_t at = ControllerFieldOffset(klass, "m_Push"))
        std::memcpy((char*)object + at, &push, sizeof(push));
    mono_gchandle_free(handle);
    return object;
}

MonoBoolean CharacterController_INTERNAL_CALL_SimpleMove(ScriptingObjectPtr self, const Vector3f* speed)
{
    // The argument is checked before self is resolved, so a null pointer is reported first when
    // both are bad.
    RequireNonNull(speed);
    return ControllerSelf<CharacterController>(self).SimpleMove(*speed) ? 1 : 0;
}

// The native result passes through as an integer, unlike SimpleMove, whose result is narrowed to 1
// or 0.
int CharacterController_INTERNAL_CALL_Move(ScriptingObjectPtr self, const Vector3f* motion)
{
    RequireNonNull(motion);
    return ControllerSelf<CharacterController>(self).Move(*motion);
}

MonoBoolean CharacterController_get_isGrounded(ScriptingObjectPtr self)
{
    return ControllerSelf<CharacterController>(self).IsGrounded() ? 1 : 0;
}

void CharacterController_INTERNAL_get_velocity(ScriptingObjectPtr self, Vector3f* out)
{
    // The vector goes back through the caller's storage, so that pointer is checked before
    // anything is written to it.
    RequireNonNull(out);
    *out = ControllerSelf<CharacterController>(self).GetVelocity();
}

int CharacterController_get_collisionFlags(ScriptingObjectPtr self)
{
    return ControllerSelf<CharacterController>(self).GetCollisionFlags();
}

float CharacterController_get_radius(ScriptingObjectPtr self)
{
    return ControllerSelf<CharacterController>(self).GetRadius();
}

void CharacterController_set_radius(ScriptingObjectPtr self, float value)
{
    // No range is enforced at this level: a radius of -1 would reach SetRadius as -1. The other
    // float setters here pass their values on in the same way.
    ControllerSelf<CharacterController>(self).SetRadius(value);
}

float CharacterController_get_height(ScriptingObjectPtr self)
{
    return ControllerSelf<CharacterController>(self).GetHeight();
}

void CharacterController_set_height(ScriptingObjectPtr self, float value)
{
    ControllerSelf<CharacterController>(self).SetHeight(value);
}

void CharacterController_INTERNAL_get_center(ScriptingObjectPtr self, Vector3f* out)
{
    RequireNonNull(out);
    *out = ControllerSelf<CharacterController>(self).GetCenter();
}

void CharacterController_INTERNAL_set_center(ScriptingObjectPtr self, const Vector3f* value)
{
    RequireNonNull(value);
    ControllerSelf<CharacterController>(self).SetCenter(*value);
}

float CharacterController_get_slopeLimit(ScriptingObjectPtr self)
{
    return ControllerSelf<CharacterController>(self).GetSlopeLimit();
}

void CharacterController_set_slopeLimit(ScriptingObjectPtr self, float value)
{
    ControllerSelf<CharacterController>(self).SetSlopeLimit(value);
}

float CharacterController_get_stepOffset(ScriptingObjectPtr self)
{
    return ControllerSelf<CharacterController>(self).GetStepOffset();
}

void CharacterController_set_stepOffset(ScriptingObjectPtr self, float value)
{
    ControllerSelf<CharacterController>(self).SetStepOffset(value);
}

MonoBoolean CharacterController_get_detectCollisions(ScriptingObjectPtr self)
{
    return ControllerSelf<CharacterController>(self).GetDetectCollisions() ? 1 : 0;
}

void CharacterController_set_detectCollisions(ScriptingObjectPtr self, MonoBoolean value)
{
    // Any nonzero byte counts as true, so 2 and 1 both arrive as true.
    ControllerSelf<CharacterController>(self).SetDetectCollisions(value != 0);
}
} // namespace

// The entry points have internal linkage, so these name and function pairs are what makes them
// reachable from scripts. A new property needs its pair here as well as its function above.
// Grounded state, velocity and collision flags have getters only. The last call installs the hit
// converter, so this function has to run before moves can produce script hit objects through it.
void RegisterPhysicsControllerInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterController::INTERNAL_CALL_SimpleMove",
                                     CharacterController_INTERNAL_CALL_SimpleMove);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterController::INTERNAL_CALL_Move",
                                     CharacterController_INTERNAL_CALL_Move);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterController::get_isGrounded",
                                     CharacterController_get_isGrounded);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterController::INTERNAL_get_velocity",
                                     CharacterController_INTERNAL_get_velocity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterController::get_collisionFlags",
                                     CharacterController_get_collisionFlags);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterController::get_radius", CharacterController_get_radius);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterController::set_radius", CharacterController_set_radius);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterController::get_height", CharacterController_get_height);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterController::set_height", CharacterController_set_height);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterController::INTERNAL_get_center",
                                     CharacterController_INTERNAL_get_center);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterController::INTERNAL_set_center",
                                     CharacterController_INTERNAL_set_center);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterController::get_slopeLimit",
                                     CharacterController_get_slopeLimit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterController::set_slopeLimit",
                                     CharacterController_set_slopeLimit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterController::get_stepOffset",
                                     CharacterController_get_stepOffset);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterController::set_stepOffset",
                                     CharacterController_set_stepOffset);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterController::get_detectCollisions",
                                     CharacterController_get_detectCollisions);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CharacterController::set_detectCollisions",
                                     CharacterController_set_detectCollisions);
    // Each touch of a move reaches the scripts as their hit object.
    SetControllerHitConverter(&CreateManagedControllerHit);
}
