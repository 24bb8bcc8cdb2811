// The scripts' cloth components over the native ones. Vertex and
// coefficient arrays cross as copies; value types by address.

#include <cstring>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBehaviourBinding.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/Collider.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
// Backs the script-side cloth classes with functions that turn a managed self into its native
// object, forward one call to it, and convert the arguments or result on the way. Two short-lived
// macros generate the plain property pairs, while arrays, object references and calls with several
// arguments are written by hand. No state is kept here; everything read or written belongs to the
// native cloth or renderer. The functions sit in an unnamed namespace, so scripts reach them only
// through the table that RegisterPhysicsClothInternalCalls fills, which has to run before a script
// first uses one of these members.
template <class T> T& ClothSelf(ScriptingObjectPtr self)
{
    // The static_cast does no checking of its own. It relies on the lookup having been given the
    // class ID of the same T, so the two must always name the same type. The result is
    // dereferenced with no null test, so a failed lookup has to leave by throwing.
    return *static_cast<T*>(ScriptingObjectToObjectOrThrow(self, T::GetClassIDStatic()));
}

// Shared by the vertex and normal getters. Each call allocates a new managed array, so a script
// that edits the result does not change the cloth, and a script that reads it in a loop pays for
// an allocation and a full copy every time.
ScriptingArrayPtr ClothVectorArray(const std::vector<Vector3f>& values)
{
    // The element class has to be the managed vector whose layout equals Vector3f, because the
    // values are moved as raw bytes and not field by field.
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetCommonClasses().vector3, values.size());
    // An empty vector may have a null data pointer and an empty array has no element 0 to take the
    // address of, so the copy is skipped. The script still gets an array of length 0, not null.
    if (!values.empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(Vector3f)), values.data(),
                    values.size() * sizeof(Vector3f));
    return array;
}

// Each use generates a getter and a setter whose names are pasted together, so CLOTH_VALUE(Cloth,
// damping, ...) yields Cloth_get_damping and Cloth_set_damping, the names the registration table
// refers to. Type is what the native setter takes and ManagedType is what crosses to the script.
// They differ for flags: a native true becomes 1 on the way out, and a nonzero byte such as 2
// becomes true on the way in. No range check is made here, so values reach the native setter as
// the script gave them.
#define CLOTH_VALUE(Class, Name, Type, ManagedType, Getter, Setter)                                                    \
    ManagedType Class##_get_##Name(ScriptingObjectPtr self)                                                            \
    {                                                                                                                  \
        return ManagedType(ClothSelf<Korva::Class>(self).Getter());                                                    \
    }                                                                                                                  \
    void Class##_set_##Name(ScriptingObjectPtr self, ManagedType value)                                                \
    {                                                                                                                  \
        ClothSelf<Korva::Class>(self).Setter(Type(value));                                                             \
    }
// A new row here also needs its two entries in RegisterPhysicsClothInternalCalls. The first
// argument picks both the function prefix and the Korva class that self is resolved to, so it must
// be the class that has the named getter and setter.
CLOTH_VALUE(Cloth, bendingStiffness, float, float, GetBendingStiffness, SetBendingStiffness)
CLOTH_VALUE(Cloth, stretchingStiffness, float, float, GetStretchingStiffness, SetStretchingStiffness)
CLOTH_VALUE(Cloth, damping, float, float, GetDamping, SetDamping)
CLOTH_VALUE(Cloth, thickness, float, float, GetThickness, SetThickness)
CLOTH_VALUE(Cloth, useGravity, bool, MonoBoolean, GetUseGravity, SetUseGravity)
CLOTH_VALUE(Cloth, selfCollision, bool, MonoBoolean, GetSelfCollision, SetSelfCollision)
CLOTH_VALUE(Cloth, enabled, bool, MonoBoolean, GetEnabled, SetEnabled)
CLOTH_VALUE(InteractiveCloth, friction, float, float, GetFriction, SetFriction)
CLOTH_VALUE(InteractiveCloth, density, float, float, GetDensity, SetDensity)
CLOTH_VALUE(InteractiveCloth, pressure, float, float, GetPressure, SetPressure)
CLOTH_VALUE(InteractiveCloth, collisionResponse, float, float, GetCollisionResponse, SetCollisionResponse)
CLOTH_VALUE(InteractiveCloth, tearFactor, float, float, GetTearFactor, SetTearFactor)
CLOTH_VALUE(InteractiveCloth, attachmentTearFactor, float, float, GetAttachmentTearFactor, SetAttachmentTearFactor)
CLOTH_VALUE(InteractiveCloth, attachmentResponse, float, float, GetAttachmentResponse, SetAttachmentResponse)
CLOTH_VALUE(SkinnedCloth, worldVelocityScale, float, float, GetWorldVelocityScale, SetWorldVelocityScale)
CLOTH_VALUE(SkinnedCloth, worldAccelerationScale, float, float, GetWorldAccelerationScale, SetWorldAccelerationScale)
#undef CLOTH_VALUE

#define CLOTH_VECTOR(Name, Getter, Setter)                                                                             \
    void Cloth_INTERNAL_get_##Name(ScriptingObjectPtr self, Vector3f* out)                                             \
    {                                                                                                                  \
        RequireNonNull(out);                                                                                           \
        *out = ClothSelf<Korva::Cloth>(self).Getter();                                                                 \
    }                                                                                                                  \
    void Cloth_INTERNAL_set_##Name(ScriptingObjectPtr self, const Vector3f* value)                                     \
    {                                                                                                                  \
        RequireNonNull(value);                                                                                         \
        ClothSelf<Korva::Cloth>(self).Setter(*value);                                                                  \
    }
CLOTH_VECTOR(externalAcceleration, GetExternalAcceleration, SetExternalAcceleration)
CLOTH_VECTOR(randomAcceleration, GetRandomAcceleration, SetRandomAcceleration)
#undef CLOTH_VECTOR

ScriptingArrayPtr Cloth_get_vertices(ScriptingObjectPtr self)
{
    // The native vector is copied within this one expression, so the array is a snapshot and does
    // not follow the simulation afterwards.
    return ClothVectorArray(ClothSelf<Korva::Cloth>(self).GetVertices());
}

ScriptingArrayPtr Cloth_get_normals(ScriptingObjectPtr self)
{
    // Goes through the same copy as the vertices, but as a separate call. A script that pairs
    // normals with vertices by index should read both before the cloth changes.
    return ClothVectorArray(ClothSelf<Korva::Cloth>(self).GetNormals());
}

MonoBoolean InteractiveCloth_get_isTeared(ScriptingObjectPtr self)
{
    // Read-only for scripts: no matching setter is defined or registered.
    return ClothSelf<Korva::InteractiveCloth>(self).GetIsTeared() ? 1 : 0;
}

ScriptingObjectPtr InteractiveCloth_get_mesh(ScriptingObjectPtr self)
{
    // The cloth holds its mesh as a reference that has to be resolved first. That can yield no
    // object, in which case the script receives null and no wrapper is requested.
    Object* mesh = ClothSelf<Korva::InteractiveCloth>(self).GetMesh().Dereference();
    return mesh ? GetOrCreateManagedWrapper(mesh) : nullptr;
}

void InteractiveCloth_set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    // Only the instance ID is stored in the reference, and the mesh itself is not looked up here.
    // A null mesh becomes ID 0, so assigning null from a script clears the reference instead of
    // raising an error.
    ClothSelf<Korva::InteractiveCloth>(self).SetMesh(PPtr<Mesh>(mesh ? GetScriptingObjectInstanceID(mesh) : 0));
}

// The two vectors arrive as pointers, whereas radius and mode come by value. The mode stays a
// plain integer and is handed to the native call unchanged.
void InteractiveCloth_INTERNAL_CALL_AddForceAtPosition(ScriptingObjectPtr self, const Vector3f* force,
                                                       const Vector3f* position, float radius, int32_t mode)
{
    // Both pointers are checked before either is dereferenced in the call below.
    RequireNonNull(force);
    RequireNonNull(position);
    ClothSelf<Korva::InteractiveCloth>(self).AddForceAtPosition(*force, *position, radius, mode);
}

void InteractiveCloth_AttachToCollider(ScriptingObjectPtr self, ScriptingObjectPtr collider, MonoBoolean tearable,
                                       MonoBoolean twoWay)
{
    // Self and collider are both resolved before the native call, so if either lookup throws, the
    // cloth's attachments are untouched.
    Korva::InteractiveCloth& cloth = ClothSelf<Korva::InteractiveCloth>(self);
    Collider& target = *static_cast<Collider*>(ScriptingObjectToObjectOrThrow(collider, Collider::GetClassIDStatic()));
    cloth.AttachToCollider(target, tearable != 0, twoWay != 0);
}

// Counterpart of InteractiveCloth_AttachToCollider. It takes no flags, since the collider alone
// identifies what to detach.
void InteractiveCloth_DetachFromCollider(ScriptingObjectPtr self, ScriptingObjectPtr collider)
{
    Korva::InteractiveCloth& cloth = ClothSelf<Korva::InteractiveCloth>(self);
    Collider& target = *static_cast<Collider*>(ScriptingObjectToObjectOrThrow(collider, Collider::GetClassIDStatic()));
    cloth.DetachFromCollider(target);
}

ScriptingArrayPtr SkinnedCloth_get_coefficients(ScriptingObjectPtr self)
{
    // Bound by reference to avoid a second native copy; the bytes go straight from this list into
    // the managed array.
    const std::vector<ClothConstrainCoefficients>& list = ClothSelf<Korva::SkinnedCloth>(self).GetCoefficients();
    // The managed element class is found by name, and its name differs from that of the native
    // struct. The two must keep the same size and field order, because the block copy below does
    // no conversion. A field added to one has to be added to the other.
    ScriptingArrayPtr array =
        CreateScriptingArray(GetMonoManager().GetEngineClass("ClothSkinningCoefficient"), list.size());
    if (!list.empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(ClothConstrainCoefficients)), list.data(),
                    list.size() * sizeof(ClothConstrainCoefficients));
    return array;
}

// Replaces the whole set at once. The array has to hold exactly as many entries as the cloth
// already has, so the usual script sequence is to read the coefficients, edit them and assign the
// array back.
void SkinnedCloth_set_coefficients(ScriptingObjectPtr self, ScriptingArrayPtr values)
{
    Korva::SkinnedCloth& cloth = ClothSelf<Korva::SkinnedCloth>(self);
    // The raise must not return, because the length of values is read right after it.
    if (!values)
        RaiseNullReferenceException("(null)");
    // SetCoefficients receives a bare pointer with no count, so this comparison is what keeps the
    // two sizes in agreement. With 100 coefficients in the cloth, an array of 99 or 101 is
    // refused.
    if (size_t(GetScriptingArrayLength(values)) != cloth.GetCoefficients().size())
    {
        // A wrong length is logged and not thrown: the script carries on and the cloth keeps its
        // old coefficients.
        ErrorString("Number of coefficients must match number of vertices!");
        return;
    }
    // Reached with an empty array only when the cloth has no coefficients either, since 0 equals 0
    // passes the length check. Returning here avoids taking the address of element 0 in an empty
    // array.
    if (cloth.GetCoefficients().empty())
        return;
    // The native side is given this buffer and not a pointer into the managed array. The buffer
    // ends with this function, so the pointer is valid only for the duration of the
    // SetCoefficients call.
    std::vector<ClothConstrainCoefficients> copy(cloth.GetCoefficients().size());
    std::memcpy(copy.data(), ScriptingArrayElementAddress(values, 0, sizeof(ClothConstrainCoefficients)),
                copy.size() * sizeof(ClothConstrainCoefficients));
    cloth.SetCoefficients(copy.data());
}

void SkinnedCloth_SetEnabledFading(ScriptingObjectPtr self, MonoBoolean enabled, float time)
{
    ClothSelf<Korva::SkinnedCloth>(self).SetEnabledFading(enabled != 0, time);
}

MonoBoolean ClothRenderer_get_pauseWhenNotVisible(ScriptingObjectPtr self)
{
    // Reads the field directly, without an accessor. ClothRenderer is also named without the Korva
    // qualifier that the cloth classes carry.
    return ClothSelf<ClothRenderer>(self).m_PauseWhenNotVisible ? 1 : 0;
}

void ClothRenderer_set_pauseWhenNotVisible(ScriptingObjectPtr self, MonoBoolean value)
{
    ClothSelf<ClothRenderer>(self).m_PauseWhenNotVisible = value != 0;
}
} // namespace

// Ties each managed member name to its function. The strings must match the script-side
// declarations exactly, and the pairing is made by hand: two floats getters swapped by mistake
// would still compile and simply return each other's values.
void RegisterPhysicsClothInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::get_bendingStiffness", Cloth_get_bendingStiffness);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::set_bendingStiffness", Cloth_set_bendingStiffness);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::get_stretchingStiffness", Cloth_get_stretchingStiffness);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::set_stretchingStiffness", Cloth_set_stretchingStiffness);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::get_damping", Cloth_get_damping);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::set_damping", Cloth_set_damping);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::get_thickness", Cloth_get_thickness);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::set_thickness", Cloth_set_thickness);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::get_useGravity", Cloth_get_useGravity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::set_useGravity", Cloth_set_useGravity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::get_selfCollision", Cloth_get_selfCollision);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::set_selfCollision", Cloth_set_selfCollision);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::get_enabled", Cloth_get_enabled);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::set_enabled", Cloth_set_enabled);
    // The vector properties carry an INTERNAL_ prefix in both the string and the function name,
    // because these entry points pass the vector through a pointer instead of returning it.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::INTERNAL_get_externalAcceleration",
                                     Cloth_INTERNAL_get_externalAcceleration);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::INTERNAL_set_externalAcceleration",
                                     Cloth_INTERNAL_set_externalAcceleration);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::INTERNAL_get_randomAcceleration",
                                     Cloth_INTERNAL_get_randomAcceleration);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::INTERNAL_set_randomAcceleration",
                                     Cloth_INTERNAL_set_randomAcceleration);
    // Vertices and normals have getters only, so scripts cannot write either array back through
    // this table.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::get_vertices", Cloth_get_vertices);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Cloth::get_normals", Cloth_get_normals);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::get_mesh", InteractiveCloth_get_mesh);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::set_mesh", InteractiveCloth_set_mesh);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::get_friction", InteractiveCloth_get_friction);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::set_friction", InteractiveCloth_set_friction);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::get_density", InteractiveCloth_get_density);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::set_density", InteractiveCloth_set_density);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::get_pressure", InteractiveCloth_get_pressure);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::set_pressure", InteractiveCloth_set_pressure);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::get_collisionResponse",
                                     InteractiveCloth_get_collisionResponse);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::set_collisionResponse",
                                     InteractiveCloth_set_collisionResponse);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::get_tearFactor", InteractiveCloth_get_tearFactor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::set_tearFactor", InteractiveCloth_set_tearFactor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::get_attachmentTearFactor",
                                     InteractiveCloth_get_attachmentTearFactor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::set_attachmentTearFactor",
                                     InteractiveCloth_set_attachmentTearFactor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::get_attachmentResponse",
                                     InteractiveCloth_get_attachmentResponse);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::set_attachmentResponse",
                                     InteractiveCloth_set_attachmentResponse);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::get_isTeared", InteractiveCloth_get_isTeared);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::INTERNAL_CALL_AddForceAtPosition",
                                     InteractiveCloth_INTERNAL_CALL_AddForceAtPosition);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::AttachToCollider",
                                     InteractiveCloth_AttachToCollider);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.InteractiveCloth::DetachFromCollider",
                                     InteractiveCloth_DetachFromCollider);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SkinnedCloth::get_coefficients", SkinnedCloth_get_coefficients);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SkinnedCloth::set_coefficients", SkinnedCloth_set_coefficients);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SkinnedCloth::get_worldVelocityScale",
                                     SkinnedCloth_get_worldVelocityScale);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SkinnedCloth::set_worldVelocityScale",
                                     SkinnedCloth_set_worldVelocityScale);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SkinnedCloth::get_worldAccelerationScale",
                                     SkinnedCloth_get_worldAccelerationScale);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SkinnedCloth::set_worldAccelerationScale",
                                     SkinnedCloth_set_worldAccelerationScale);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.SkinnedCloth::SetEnabledFading", SkinnedCloth_SetEnabledFading);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ClothRenderer::get_pauseWhenNotVisible",
                                     ClothRenderer_get_pauseWhenNotVisible);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ClothRenderer::set_pauseWhenNotVisible",
                                     ClothRenderer_set_pauseWhenNotVisible);
}
