#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/object.h>

#include <string>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"

// The native halves of the managed Transform, and the getters that reach a
// transform from its game object or one of its components. Every call can
// raise (a receiver that does not resolve, a child index out of range), so
// all are registered through the raising-safe outer entry.
namespace
{
// Below this length a look direction counts as zero.
const float kLookDirectionEpsilon = 0.00001f;

Transform& TransformSelf(ScriptingObjectPtr self)
{
    return *static_cast<Transform*>(ScriptingObjectToObjectOrThrow(self, Transform::GetClassIDStatic()));
}

ScriptingObjectPtr TransformWrapperOf(Transform* transform)
{
    return transform ? GetOrCreateManagedWrapper(transform) : nullptr;
}

// ---- Pose --------------------------------------------------------------------

void Transform_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* value)
{
    *value = TransformSelf(self).GetPosition();
}
void Transform_INTERNAL_set_position(ScriptingObjectPtr self, const Vector3f* value)
{
    TransformSelf(self).SetPosition(*value);
}
void Transform_INTERNAL_get_localPosition(ScriptingObjectPtr self, Vector3f* value)
{
    *value = TransformSelf(self).GetLocalPosition();
}
void Transform_INTERNAL_set_localPosition(ScriptingObjectPtr self, const Vector3f* value)
{
    TransformSelf(self).SetLocalPosition(*value);
}
void Transform_INTERNAL_get_localEulerAngles(ScriptingObjectPtr self, Vector3f* value)
{
    *value = TransformSelf(self).GetLocalEulerAngles();
}
void Transform_INTERNAL_set_localEulerAngles(ScriptingObjectPtr self, const Vector3f* value)
{
    TransformSelf(self).SetLocalEulerAngles(*value);
}
void Transform_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* value)
{
    *value = TransformSelf(self).GetRotation();
}
void Transform_INTERNAL_set_rotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    TransformSelf(self).SetRotation(*value);
}
void Transform_INTERNAL_get_localRotation(ScriptingObjectPtr self, Quaternionf* value)
{
    *value = TransformSelf(self).GetLocalRotation();
}
void Transform_INTERNAL_set_localRotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    TransformSelf(self).SetLocalRotation(*value);
}
void Transform_INTERNAL_get_localScale(ScriptingObjectPtr self, Vector3f* value)
{
    *value = TransformSelf(self).GetLocalScale();
}
void Transform_INTERNAL_set_localScale(ScriptingObjectPtr self, const Vector3f* value)
{
    TransformSelf(self).SetLocalScale(*value);
}
void Transform_INTERNAL_get_lossyScale(ScriptingObjectPtr self, Vector3f* value)
{
    *value = TransformSelf(self).GetApproximateWorldScale();
}
void Transform_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    *value = TransformSelf(self).GetWorldToLocalMatrix();
}
void Transform_INTERNAL_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    *value = TransformSelf(self).GetLocalToWorldMatrix();
}

// ---- Hierarchy ---------------------------------------------------------------

ScriptingObjectPtr Transform_get_parent(ScriptingObjectPtr self)
{
    return TransformWrapperOf(TransformSelf(self).GetFather());
}

// A parent that does not resolve (null or destroyed) makes the transform a
// root; the world placement is kept either way.
void Transform_set_parent(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform& transform = TransformSelf(self);
    Transform* father = static_cast<Transform*>(ScriptingObjectToObject(parent, Transform::GetClassIDStatic()));
    transform.Reparent(father, kReparentWorldPositionStays);
}

ScriptingObjectPtr Transform_get_root(ScriptingObjectPtr self)
{
    return TransformWrapperOf(TransformSelf(self).GetTopmost());
}

int Transform_get_childCount(ScriptingObjectPtr self)
{
    return TransformSelf(self).GetChildCount();
}

ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, int index)
{
    Transform& transform = TransformSelf(self);
    if (index < 0 || index >= transform.GetChildCount())
        RaiseKorvaException("Transform child out of bounds");
    return TransformWrapperOf(transform.GetChild(index));
}

void Transform_DetachChildren(ScriptingObjectPtr self)
{
    TransformSelf(self).DetachChildren();
}

ScriptingObjectPtr Transform_Find(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Transform& transform = TransformSelf(self);
    const std::string path = ScriptingStringToStdString(name);
    return TransformWrapperOf(Transform::FindChildByPath(&transform, path.c_str()));
}

MonoBoolean Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform& transform = TransformSelf(self);
    return transform.IsChildOf(&TransformSelf(parent)) ? 1 : 0;
}

MonoBoolean Transform_get_hasChanged(ScriptingObjectPtr self)
{
    return TransformSelf(self).GetHasChanged() ? 1 : 0;
}
void Transform_set_hasChanged(ScriptingObjectPtr self, MonoBoolean changed)
{
    TransformSelf(self).SetHasChanged(changed != 0);
}

// ---- Conversions and turning -------------------------------------------------

Vector3f Transform_INTERNAL_CALL_TransformPoint(ScriptingObjectPtr self, const Vector3f* point)
{
    return TransformSelf(self).TransformPoint(*point);
}
Vector3f Transform_INTERNAL_CALL_InverseTransformPoint(ScriptingObjectPtr self, const Vector3f* point)
{
    return TransformSelf(self).InverseTransformPoint(*point);
}
Vector3f Transform_INTERNAL_CALL_TransformDirection(ScriptingObjectPtr self, const Vector3f* direction)
{
    return TransformSelf(self).TransformDirection(*direction);
}
Vector3f Transform_INTERNAL_CALL_InverseTransformDirection(ScriptingObjectPtr self, const Vector3f* direction)
{
    return TransformSelf(self).InverseTransformDirection(*direction);
}

// Serves both the turn about a world axis and its older entry point.
void Transform_INTERNAL_CALL_RotateAround(ScriptingObjectPtr self, const Vector3f* axis, float radians)
{
    TransformSelf(self).RotateAround(*axis, radians);
}
void Transform_INTERNAL_CALL_RotateAroundLocal(ScriptingObjectPtr self, const Vector3f* axis, float radians)
{
    TransformSelf(self).RotateAroundLocal(*axis, radians);
}

// Faces the target with up as near to worldUp as the direction allows. When
// no look rotation exists (a direction along up) the forward axis is turned
// straight onto the direction; a target at the transform's own position
// leaves it as it is.
void Transform_INTERNAL_CALL_LookAt(ScriptingObjectPtr self, const Vector3f* target, const Vector3f* worldUp)
{
    Transform& transform = TransformSelf(self);
    const Vector3f direction = *target - transform.GetPosition();
    Quaternionf rotation = Quaternionf::identity();
    if (!LookRotationToQuaternion(direction, *worldUp, &rotation))
    {
        const float length = Magnitude(direction);
        if (!(length > kLookDirectionEpsilon))
            return;
        rotation = FromToRotation(Vector3f(0.0f, 0.0f, 1.0f), direction / length);
    }
    transform.SetRotation(rotation);
}

// ---- From game objects and components ----------------------------------------

ScriptingObjectPtr TransformOfGameObject(Korva::GameObject& gameObject)
{
    return TransformWrapperOf(static_cast<Transform*>(gameObject.GetTransformPtr()));
}

ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self)
{
    return TransformOfGameObject(
        *static_cast<Korva::GameObject*>(ScriptingObjectToObjectOrThrow(self, Korva::GameObject::GetClassIDStatic())));
}

ScriptingObjectPtr Component_InternalGetTransform(ScriptingObjectPtr self)
{
    Korva::Component* component =
        static_cast<Korva::Component*>(ScriptingObjectToObjectOrThrow(self, Korva::Component::GetClassIDStatic()));
    Korva::GameObject* gameObject = component->GetGameObjectPtr();
    if (!gameObject)
        RaiseKorvaException("The component is not attached to any game object!");
    return TransformOfGameObject(*gameObject);
}
} // namespace

void RegisterTransformInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_get_position", Transform_INTERNAL_get_position);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_set_position", Transform_INTERNAL_set_position);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_get_localPosition",
                                     Transform_INTERNAL_get_localPosition);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_set_localPosition",
                                     Transform_INTERNAL_set_localPosition);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_get_localEulerAngles",
                                     Transform_INTERNAL_get_localEulerAngles);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_set_localEulerAngles",
                                     Transform_INTERNAL_set_localEulerAngles);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_get_rotation", Transform_INTERNAL_get_rotation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_set_rotation", Transform_INTERNAL_set_rotation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_get_localRotation",
                                     Transform_INTERNAL_get_localRotation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_set_localRotation",
                                     Transform_INTERNAL_set_localRotation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_get_localScale",
                                     Transform_INTERNAL_get_localScale);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_set_localScale",
                                     Transform_INTERNAL_set_localScale);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_get_lossyScale",
                                     Transform_INTERNAL_get_lossyScale);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_get_worldToLocalMatrix",
                                     Transform_INTERNAL_get_worldToLocalMatrix);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_get_localToWorldMatrix",
                                     Transform_INTERNAL_get_localToWorldMatrix);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::get_parent", Transform_get_parent);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::set_parent", Transform_set_parent);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::get_root", Transform_get_root);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::get_childCount", Transform_get_childCount);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::GetChildCount", Transform_get_childCount);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::GetChild", Transform_GetChild);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::DetachChildren", Transform_DetachChildren);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::Find", Transform_Find);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::IsChildOf", Transform_IsChildOf);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::get_hasChanged", Transform_get_hasChanged);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::set_hasChanged", Transform_set_hasChanged);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_CALL_TransformPoint",
                                     Transform_INTERNAL_CALL_TransformPoint);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_CALL_InverseTransformPoint",
                                     Transform_INTERNAL_CALL_InverseTransformPoint);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_CALL_TransformDirection",
                                     Transform_INTERNAL_CALL_TransformDirection);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_CALL_InverseTransformDirection",
                                     Transform_INTERNAL_CALL_InverseTransformDirection);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_CALL_RotateAroundInternal",
                                     Transform_INTERNAL_CALL_RotateAround);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_CALL_RotateAround",
                                     Transform_INTERNAL_CALL_RotateAround);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_CALL_RotateAroundLocal",
                                     Transform_INTERNAL_CALL_RotateAroundLocal);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Transform::INTERNAL_CALL_LookAt", Transform_INTERNAL_CALL_LookAt);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::get_transform", GameObject_get_transform);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Component::InternalGetTransform", Component_InternalGetTransform);
}
