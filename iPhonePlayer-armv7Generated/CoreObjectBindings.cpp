/*
 * Implements native functions behind managed engine-object calls and binds them to Mono by their
 * full managed names. A call resolves its receiver through one of the Self helpers, which raise
 * rather than hand back null, then lets the engine do the work and turns a native result into a
 * managed object through WrapperOf. Component calls about tags, activation or sibling components
 * take one more step, from the component to its game object. The code keeps no mutable state of
 * its own. RegisterCoreObjectInternalCalls is the one function visible outside, and it has to run
 * before scripts make these calls.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/Camera/ScriptGameObjects.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/TagManager/TagManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptGameObjectQueries.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/Behaviour/Behaviour.h"
#include "Runtime/Player/GameObjects/ComponentRequirements.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Loading/CloneObject.h"
#include "Runtime/Player/Loading/LevelLoading.h"
#include "Runtime/Player/Utilities/Primitives.h"

// The native halves of the managed Object, GameObject, Component, Behaviour
// and MonoBehaviour that are not served by the scripting bridge itself
// (comparison, destruction, messages, coroutines and invokes live there).
// Every call that resolves a receiver can raise, so all are registered
// through the raising-safe outer entry.
namespace
{
// Class ID handed to the resolvers where the receiver need be no more than an Object; it pairs
// with the casts to Object* below.
const int kObjectClassID = 0;
const char* const kNotAttached = "The component is not attached to any game object!";

// Function is a template argument, so each native function gets its own Entry instantiation. Every
// instantiation of Register has the type void (const char*), which lets the getter table store
// them as plain pointers whatever the signature of the getter.
template <class Signature, Signature* Function> void Register(const char* name)
{
    // Mono stores a bare address and does not compare signatures. The parameters and return type
    // of Function must therefore match the managed declaration, since a mismatch shows up only as
    // corrupted arguments at run time.
    mono_add_internal_call(name, (const void*)&ScriptingInternalCall<Signature, Function>::Entry);
}

Object& SelfObject(ScriptingObjectPtr self)
{
    // The result is dereferenced without a test, which relies on the OrThrow resolver raising when
    // there is no native object to return.
    return *static_cast<Object*>(ScriptingObjectToObjectOrThrow(self, kObjectClassID));
}

Korva::GameObject& SelfGameObject(ScriptingObjectPtr self)
{
    // The static_cast checks nothing at run time, so the class ID passed to the resolver and the
    // type in the cast must be changed together.
    return *static_cast<Korva::GameObject*>(
        ScriptingObjectToObjectOrThrow(self, Korva::GameObject::GetClassIDStatic()));
}

Korva::Component& SelfComponent(ScriptingObjectPtr self)
{
    return *static_cast<Korva::Component*>(ScriptingObjectToObjectOrThrow(self, Korva::Component::GetClassIDStatic()));
}

// The game object of a component receiver; a component on no game object
// raises the engine exception.
Korva::GameObject& AttachedGameObject(ScriptingObjectPtr self)
{
    // The component is resolved first, so a bad receiver raises from the resolver and only a live
    // component can reach the not-attached error.
    Korva::GameObject* gameObject = SelfComponent(self).GetGameObjectPtr();
    // The raise must not return, because the pointer is dereferenced straight after it.
    if (!gameObject)
        RaiseKorvaException("%s", kNotAttached);
    return *gameObject;
}

// Maps a null native pointer to a null managed reference, so results of searches and creations can
// be passed in unchecked. A native object that already has a wrapper gets that one back.
ScriptingObjectPtr WrapperOf(Object* object)
{
    return object ? GetOrCreateManagedWrapper(object) : nullptr;
}

// A null type gives a null class instead of raising. Callers that must refuse a null type, such as
// Component_GetComponent, test it themselves before coming here; the array searches pass the null
// class on.
ScriptingClassPtr ClassOfType(ScriptingObjectPtr type)
{
    return type ? GetClassOfTypeObject((ScriptingTypeObjectPtr)type) : nullptr;
}

// ---- KorvaEngine.Object ----------------------------------------------------------

ScriptingObjectPtr Object_Internal_CloneSingle(ScriptingObjectPtr source)
{
    return WrapperOf(CloneObject(SelfObject(source)));
}

// Position and rotation arrive by address and are read through the pointers without a test, so the
// managed side must pass both.
ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingle(ScriptingObjectPtr source, const Vector3f* position,
                                                                   const Quaternionf* rotation)
{
    return WrapperOf(InstantiateObject(SelfObject(source), *position, *rotation));
}

ScriptingArrayPtr Object_FindSceneObjectsOfType(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(ClassOfType(type), 1);
}

ScriptingArrayPtr Object_FindObjectsOfTypeIncludingAssets(ScriptingObjectPtr type)
{
    // Differs from Object_FindSceneObjectsOfType only in the last argument, 0 here and 1 there.
    return FindAllObjectsOfType(ClassOfType(type), 0);
}

ScriptingStringPtr Object_get_name(ScriptingObjectPtr self)
{
    return CreateScriptingStringFromCString(SelfObject(self).GetName());
}

void Object_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // Resolving the receiver before converting the name means a bad receiver raises first,
    // whatever the name is.
    Object& object = SelfObject(self);
    // The temporary string lives until the end of this statement, so the character pointer is
    // valid for the whole SetName call but not after it.
    object.SetName(ScriptingStringToStdString(name).c_str());
}

int Object_get_hideFlags(ScriptingObjectPtr self)
{
    return SelfObject(self).GetHideFlags();
}

void Object_set_hideFlags(ScriptingObjectPtr self, int flags)
{
    SelfObject(self).SetHideFlags(flags);
}

void Object_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    // Uses the resolver that returns null instead of raising, so a target without a native object
    // is silently ignored. The inner call is the engine's own function, not this binding.
    if (Object* object = static_cast<Object*>(ScriptingObjectToObject(target, kObjectClassID)))
        DontDestroyOnLoad(*object);
}

ScriptingStringPtr Object_ToString(ScriptingObjectPtr self)
{
    // A wrapper without a native object does not raise here: the null pointer goes on to
    // GetObjectDescription, which has to accept it. This keeps printing a destroyed object
    // possible.
    EngineString text = GetObjectDescription(static_cast<Object*>(ScriptingObjectToObject(self, kObjectClassID)));
    return CreateScriptingStringFromCString(text.c_str());
}

// ---- Tags, shared by game objects and components ------------------------------------

ScriptingStringPtr TagOf(Korva::GameObject& gameObject)
{
    // The object stores only a tag number. An empty name for that number is taken to mean the tag
    // is undefined, and it raises instead of returning an empty string.
    const EngineString& name = TagName(gameObject.GetTag());
    if (name.empty())
        RaiseKorvaException("GameObject has undefined tag!");
    return CreateScriptingStringFromCString(name.c_str());
}

void SetTagOf(Korva::GameObject& gameObject, ScriptingStringPtr tag)
{
    // The number is narrowed to 16 bits, the width in which a tag is stored, so tag numbers have
    // to stay within 0 to 65535.
    gameObject.SetTag(uint16_t(TagNameToNumber(tag)));
}

// ---- The typed component getters -----------------------------------------------------

template <int ClassID, bool Exact> ScriptingObjectPtr FirstComponentOf(Korva::GameObject& gameObject)
{
    // Exact is fixed at compile time. The camera getter, for example, becomes
    // FindComponentExact(20), while the renderer getter becomes FindComponentDerivedFrom(25) and
    // so also finds derived classes. When nothing matches, WrapperOf turns the null into a null
    // reference.
    return WrapperOf(Exact ? gameObject.FindComponentExact(ClassID) : gameObject.FindComponentDerivedFrom(ClassID));
}

template <int ClassID, bool Exact> ScriptingObjectPtr GameObject_GetTyped(ScriptingObjectPtr self)
{
    return FirstComponentOf<ClassID, Exact>(SelfGameObject(self));
}

// Searches the game object that the component sits on. An unattached component raises, whereas a
// missing component of the wanted class gives null.
template <int ClassID, bool Exact> ScriptingObjectPtr Component_GetTyped(ScriptingObjectPtr self)
{
    return FirstComponentOf<ClassID, Exact>(AttachedGameObject(self));
}

// One row of the getter table: a property that exists on both GameObject and Component, with the
// function that registers each version.
struct TypedGetter
{
    // The bare property name; the class name and the get_ prefix are added at registration.
    const char* property;
    void (*registerGameObject)(const char*);
    void (*registerComponent)(const char*);
};

// Builds one table row. The class ID and the exact flag become template arguments, so they must be
// compile-time constants: ("rigidbody", 54, false) yields GameObject_GetTyped<54, false> and
// Component_GetTyped<54, false>, each wrapped in its own Register.
#define KORVA_TYPED_GETTER(property, classID, exact)                                                                   \
    {                                                                                                                  \
        property, &Register<decltype(GameObject_GetTyped<classID, exact>), &GameObject_GetTyped<classID, exact>>,      \
            &Register<decltype(Component_GetTyped<classID, exact>), &Component_GetTyped<classID, exact>>               \
    }

// The transform getters are registered with the Transform's calls.
const TypedGetter kTypedGetters[] = {
    KORVA_TYPED_GETTER("rigidbody", 54, false),       KORVA_TYPED_GETTER("rigidbody2D", 50, false),
    KORVA_TYPED_GETTER("camera", 20, true),           KORVA_TYPED_GETTER("light", 108, true),
    KORVA_TYPED_GETTER("animation", 111, true),       KORVA_TYPED_GETTER("constantForce", 75, false),
    KORVA_TYPED_GETTER("renderer", 25, false),        KORVA_TYPED_GETTER("audio", 82, false),
    KORVA_TYPED_GETTER("guiText", 132, false),        KORVA_TYPED_GETTER("networkView", 148, false),
    KORVA_TYPED_GETTER("guiElement", 133, false),     KORVA_TYPED_GETTER("guiTexture", 131, false),
    KORVA_TYPED_GETTER("collider", 56, false),        KORVA_TYPED_GETTER("collider2D", 53, false),
    KORVA_TYPED_GETTER("hingeJoint", 59, false),      KORVA_TYPED_GETTER("particleEmitter", 88, false),
    KORVA_TYPED_GETTER("particleSystem", 198, false),
};
#undef KORVA_TYPED_GETTER

// ---- KorvaEngine.Component ---------------------------------------------------------------

ScriptingObjectPtr Component_InternalGetGameObject(ScriptingObjectPtr self)
{
    // Goes through SelfComponent rather than AttachedGameObject, so an unattached component yields
    // null here instead of raising.
    return WrapperOf(SelfComponent(self).GetGameObjectPtr());
}

ScriptingObjectPtr Component_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // Attachment is checked before the type, so an unattached component given a null type raises
    // the engine exception, not the argument exception.
    Korva::GameObject& gameObject = AttachedGameObject(self);
    if (!type)
        RaiseArgumentException("Type can not be null.");
    return GetComponentOfClass(gameObject, ClassOfType(type));
}

ScriptingArrayPtr Component_GetComponents(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // The flags follow the order named in GameObject_GetComponentsInternal: an untyped array, no
    // recursion, inactive objects included.
    return GetComponentsOfClass(AttachedGameObject(self), ClassOfType(type), false, false, true);
}

ScriptingArrayPtr Component_GetComponentsWithCorrectReturnType(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // Same search as Component_GetComponents, but with the typed-array flag set.
    return GetComponentsOfClass(AttachedGameObject(self), ClassOfType(type), true, false, true);
}

MonoBoolean Component_get_active(ScriptingObjectPtr self)
{
    // Reading the state tolerates an unattached component and reports false; the setter below
    // raises in the same situation.
    Korva::GameObject* gameObject = SelfComponent(self).GetGameObjectPtr();
    return gameObject && gameObject->IsActiveInHierarchy();
}

void Component_set_active(ScriptingObjectPtr self, MonoBoolean value)
{
    AttachedGameObject(self).SetActive(value != 0);
}

ScriptingStringPtr Component_get_tag(ScriptingObjectPtr self)
{
    return TagOf(AttachedGameObject(self));
}

void Component_set_tag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    SetTagOf(AttachedGameObject(self), tag);
}

MonoBoolean Component_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    Korva::GameObject& gameObject = AttachedGameObject(self);
    // Compares tag numbers, not strings. The object's own tag name is never looked up, so the
    // undefined-tag error of TagOf cannot arise from this comparison.
    return TagNameToNumber(tag) == gameObject.GetTag();
}

// ---- KorvaEngine.GameObject --------------------------------------------------------------

void GameObject_Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // A null name and an empty name are kept apart: null is passed on as nullptr, an empty one as
    // a pointer to an empty string. The local copy owns the characters until the creation call has
    // returned.
    const std::string text = name ? ScriptingStringToStdString(name) : std::string();
    Korva::GameObject* gameObject = CreateGameObjectForScript(name ? text.c_str() : nullptr);
    // The managed object already exists, since its constructor is the caller. It is therefore
    // bound to the new native object; WrapperOf would produce a second managed object instead.
    if (gameObject)
        BindManagedWrapper(self, gameObject);
}

ScriptingObjectPtr GameObject_CreatePrimitive(int type)
{
    return WrapperOf(CreatePrimitive(type));
}

ScriptingArrayPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                   MonoBoolean typedArray, MonoBoolean recursive,
                                                   MonoBoolean includeInactive)
{
    return GetComponentsOfClass(SelfGameObject(self), ClassOfType(type), typedArray != 0, recursive != 0,
                                includeInactive != 0);
}

ScriptingObjectPtr GameObject_AddComponent(ScriptingObjectPtr self, ScriptingStringPtr className)
{
    Korva::GameObject& gameObject = SelfGameObject(self);
    // A null class name raises here, before the conversion, and only after the receiver has been
    // resolved.
    const std::string name = ScriptingStringToStdString(RequireNonNull(className));
    return WrapperOf(AddComponentForScript(&gameObject, name.c_str()));
}

ScriptingObjectPtr GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    Korva::GameObject& gameObject = SelfGameObject(self);
    // Tested before ClassOfType, which would otherwise turn the null type into a null class
    // without complaint.
    if (!type)
        RaiseArgumentException("Type can not be null.");
    return WrapperOf(AddComponentWithTypeForScript(&gameObject, ClassOfType(type), false));
}

MonoBoolean GameObject_get_activeSelf(ScriptingObjectPtr self)
{
    // Reports the object's own flag, which can be true while an inactive parent keeps the object
    // inactive in the hierarchy.
    return SelfGameObject(self).IsSelfActive();
}

MonoBoolean GameObject_get_activeInHierarchy(ScriptingObjectPtr self)
{
    return SelfGameObject(self).IsActiveInHierarchy();
}

void GameObject_SetActive(ScriptingObjectPtr self, MonoBoolean value)
{
    SelfGameObject(self).SetActive(value != 0);
}

void GameObject_SetActiveRecursively(ScriptingObjectPtr self, MonoBoolean value)
{
    SelfGameObject(self).SetActiveRecursively(value != 0);
}

int GameObject_get_layer(ScriptingObjectPtr self)
{
    return int(SelfGameObject(self).GetLayer());
}

void GameObject_set_layer(ScriptingObjectPtr self, int layer)
{
    // The cast turns a negative layer into a large unsigned number, -1 into 4294967295. No range
    // check happens here, so judging the value is left to SetLayer.
    SelfGameObject(self).SetLayer(uint32_t(layer));
}

MonoBoolean GameObject_get_isStatic(ScriptingObjectPtr self)
{
    // Called only for its side effect of raising on a bad receiver. The answer comes from a static
    // function and does not depend on the object.
    SelfGameObject(self);
    return Korva::GameObject::GetIsStatic();
}

MonoBoolean GameObject_get_isStaticBatchable(ScriptingObjectPtr self)
{
    SelfGameObject(self);
    return Korva::GameObject::GetIsStaticBatchable();
}

void GameObject_set_isStatic(ScriptingObjectPtr self, MonoBoolean)
{
    // The new value is ignored: the setter validates the receiver and changes nothing.
    SelfGameObject(self);
}

ScriptingStringPtr GameObject_get_tag(ScriptingObjectPtr self)
{
    return TagOf(SelfGameObject(self));
}

void GameObject_set_tag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    SetTagOf(SelfGameObject(self), tag);
}

ScriptingArrayPtr GameObject_FindGameObjectsWithTag(ScriptingStringPtr tag)
{
    std::vector<Korva::GameObject*> found;
    // The tag is turned into a number once, and the search then works on numbers.
    FindGameObjectsWithTag(TagNameToNumber(tag), found);
    ScriptingClassPtr klass =
        HasMonoManager() ? GetMonoManager().GetClassForClassID(Korva::GameObject::GetClassIDStatic()) : nullptr;
    // Sized from the search result, so finding nothing asks for an array of length zero rather
    // than returning null.
    ScriptingArrayPtr array = CreateScriptingArray(klass, found.size());
    for (size_t i = 0; i < found.size(); ++i)
        SetScriptingArrayElementObject(array, i, WrapperOf(found[i]));
    return array;
}

ScriptingObjectPtr GameObject_Find(ScriptingStringPtr path)
{
    // A null path raises, while an empty one returns null without searching.
    const std::string text = ScriptingStringToStdString(RequireNonNull(path));
    if (text.empty())
        return nullptr;
    // The lookup returns a Transform, so one more step to its game object is needed before
    // wrapping.
    Transform* transform = FindGameObjectByPath(text.c_str());
    return transform ? WrapperOf(transform->GetGameObjectPtr()) : nullptr;
}

void GameObject_PlayAnimation(ScriptingObjectPtr self, ScriptingObjectPtr)
{
    // Checks the receiver, then only logs an error; no animation is started and the second
    // argument is unused.
    SelfGameObject(self);
    ErrorString("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();");
}

void GameObject_StopAnimation(ScriptingObjectPtr self)
{
    SelfGameObject(self);
    ErrorString("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
}

// ---- KorvaEngine.Behaviour and KorvaEngine.MonoBehaviour ------------------------------------

Behaviour& SelfBehaviour(ScriptingObjectPtr self)
{
    return *static_cast<Behaviour*>(ScriptingObjectToObjectOrThrow(self, Behaviour::GetClassIDStatic()));
}

MonoBoolean Behaviour_get_enabled(ScriptingObjectPtr self)
{
    return SelfBehaviour(self).GetEnabled();
}

void Behaviour_set_enabled(ScriptingObjectPtr self, MonoBoolean enabled)
{
    // Comparing with zero accepts any non-zero byte as true.
    SelfBehaviour(self).SetEnabled(enabled != 0);
}

// A script object made with new stays unbound; the engine binds the ones it
// makes itself.
void MonoBehaviour_ctor(ScriptingObjectPtr) {}

MonoBehaviour& SelfScript(ScriptingObjectPtr self)
{
    // Asks for the MonoBehaviour class, so a behaviour that is not a script is refused here
    // although SelfBehaviour would accept it.
    return *static_cast<MonoBehaviour*>(ScriptingObjectToObjectOrThrow(self, MonoBehaviour::GetClassIDStatic()));
}

MonoBoolean MonoBehaviour_get_useGUILayout(ScriptingObjectPtr self)
{
    return SelfScript(self).GetUseGUILayout();
}

void MonoBehaviour_set_useGUILayout(ScriptingObjectPtr self, MonoBoolean use)
{
    SelfScript(self).SetUseGUILayout(use != 0);
}
} // namespace

// Each string must match the managed namespace, class and method exactly. Mono looks the name up
// when the method is first needed, so a misspelling goes unnoticed here and surfaces only when a
// script calls it.
void RegisterCoreObjectInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Object::Internal_CloneSingle", Object_Internal_CloneSingle);
    // The INTERNAL_CALL_ prefix belongs to the managed method's name and must be kept in the
    // string.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
                                     Object_INTERNAL_CALL_Internal_InstantiateSingle);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Object::FindSceneObjectsOfType", Object_FindSceneObjectsOfType);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Object::FindObjectsOfTypeIncludingAssets",
                                     Object_FindObjectsOfTypeIncludingAssets);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Object::get_name", Object_get_name);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Object::set_name", Object_set_name);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Object::get_hideFlags", Object_get_hideFlags);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Object::set_hideFlags", Object_set_hideFlags);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Object::DontDestroyOnLoad", Object_DontDestroyOnLoad);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Object::ToString", Object_ToString);

    // Registers each table row twice: "rigidbody" becomes KorvaEngine.GameObject::get_rigidbody
    // and KorvaEngine.Component::get_rigidbody. A new shared getter therefore needs only a new row
    // in the table.
    for (const TypedGetter& getter : kTypedGetters)
    {
        // The joined name is a temporary that dies with this statement, which works because Mono
        // keeps its own copy of the name.
        getter.registerGameObject((std::string("KorvaEngine.GameObject::get_") + getter.property).c_str());
        getter.registerComponent((std::string("KorvaEngine.Component::get_") + getter.property).c_str());
    }

    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Component::InternalGetGameObject", Component_InternalGetGameObject);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Component::GetComponent", Component_GetComponent);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Component::GetComponents", Component_GetComponents);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Component::GetComponentsWithCorrectReturnType",
                                     Component_GetComponentsWithCorrectReturnType);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Component::get_active", Component_get_active);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Component::set_active", Component_set_active);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Component::get_tag", Component_get_tag);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Component::set_tag", Component_set_tag);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Component::CompareTag", Component_CompareTag);

    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::Internal_CreateGameObject",
                                     GameObject_Internal_CreateGameObject);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::CreatePrimitive", GameObject_CreatePrimitive);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::GetComponentsInternal", GameObject_GetComponentsInternal);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::AddComponent", GameObject_AddComponent);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::Internal_AddComponentWithType",
                                     GameObject_Internal_AddComponentWithType);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::get_activeSelf", GameObject_get_activeSelf);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::get_activeInHierarchy", GameObject_get_activeInHierarchy);
    // The active property reads the hierarchy state, but its setter below changes the object's own
    // flag. Setting it to true under an inactive parent can therefore still read back as false.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::get_active", GameObject_get_activeInHierarchy);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::set_active", GameObject_SetActive);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::SetActive", GameObject_SetActive);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::SetActiveRecursively", GameObject_SetActiveRecursively);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::get_layer", GameObject_get_layer);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::set_layer", GameObject_set_layer);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::get_isStatic", GameObject_get_isStatic);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::get_isStaticBatchable", GameObject_get_isStaticBatchable);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::set_isStatic", GameObject_set_isStatic);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::get_tag", GameObject_get_tag);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::set_tag", GameObject_set_tag);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::FindGameObjectsWithTag",
                                     GameObject_FindGameObjectsWithTag);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::Find", GameObject_Find);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::PlayAnimation", GameObject_PlayAnimation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::StopAnimation", GameObject_StopAnimation);

    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Behaviour::get_enabled", Behaviour_get_enabled);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Behaviour::set_enabled", Behaviour_set_enabled);
    // The managed constructor is itself an internal call, so it needs this entry even though the
    // native body is empty; without it, constructing a script object would fail at the lookup.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MonoBehaviour::.ctor", MonoBehaviour_ctor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MonoBehaviour::get_useGUILayout", MonoBehaviour_get_useGUILayout);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MonoBehaviour::set_useGUILayout", MonoBehaviour_set_useGUILayout);
}
