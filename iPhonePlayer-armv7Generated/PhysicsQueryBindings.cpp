// The ray queries scripts make of the 3D and 2D physics scenes. No physics
// scene is part of the player yet, so every query that gets past its checks
// meets nothing: the 3D query answers false with an empty hit record, the 2D
// one writes no hit and answers 0. Colliders have no native part yet either,
// so their attached rigidbody is always null.

#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
const int kComponentClassID = 2;

size_t RaycastHitSize()
{
    static size_t size = 0;
    if (!size)
    {
        MonoClass* klass = (MonoClass*)GetMonoManager().GetEngineClass("RaycastHit");
        if (!klass)
            RaiseKorvaException("The managed RaycastHit record is missing");
        size = size_t(mono_class_value_size(klass, nullptr));
    }
    return size;
}

// The record lives on the caller's stack or in a managed object: clearing it
// only ever writes null references, which needs no write barrier.
MonoBoolean Physics_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, void* hit,
                                                   float, int)
{
    RequireNonNull(origin);
    RequireNonNull(direction);
    RequireNonNull(hit);
    std::memset(hit, 0, RaycastHitSize());
    return 0;
}

int Physics2D_INTERNAL_CALL_GetRayIntersectionNonAlloc(const void* ray, ScriptingArrayPtr results, float, int)
{
    RequireNonNull(ray);
    RequireNonNull(results);
    return 0;
}

ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr self)
{
    ScriptingObjectToObjectOrThrow(self, kComponentClassID);
    return nullptr;
}
} // namespace

void RegisterPhysicsQueryInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics::INTERNAL_CALL_Internal_Raycast",
                                     Physics_INTERNAL_CALL_Internal_Raycast);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionNonAlloc",
                                     Physics2D_INTERNAL_CALL_GetRayIntersectionNonAlloc);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Collider::get_attachedRigidbody", Collider_get_attachedRigidbody);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Collider2D::get_attachedRigidbody", Collider_get_attachedRigidbody);
}
