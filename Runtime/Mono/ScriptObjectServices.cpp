/*
 * Carries out what scripts ask of engine objects: sending messages by method name, finding
 * components and objects, destroying objects and creating scriptable objects. The internal calls
 * near the end turn managed arguments into native ones and hand over to the functions above them.
 * Message sending keeps instance ids instead of pointers, because a receiver's code may destroy or
 * change what is being walked. Searches hand back managed objects: a script component's own
 * instance or an engine object's wrapper. Script assets are looked up through the Mono manager and
 * count as not found when there is none.
 */
#include "Runtime/Mono/ScriptObjectServices.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/GameCode/TransformHierarchyAccess.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"

namespace
{
typedef bool (*GameObjectVisitor)(Korva::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);

// Sends to one game object; *destroyed tells whether a receiver destroyed it.
bool SendToScripts(Korva::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument, bool* destroyed)
{
    *destroyed = false;
    // Checked once, before any receiver runs: a receiver that deactivates the object does not stop
    // its remaining components from getting the message.
    if (!gameObject.IsActiveInHierarchy())
        return false;
    // Kept because gameObject may dangle once a receiver has run, while the id can still be looked
    // up.
    const int32_t id = gameObject.GetInstanceID();
    bool received = false;
    // Component ids first: a receiver may add or remove components.
    std::vector<int32_t> components;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == MonoBehaviour::GetClassIDStatic())
            if (Korva::Component* component = gameObject.GetComponentPtrAtIndex(i))
                components.push_back(component->GetInstanceID());
    for (int32_t componentID : components)
    {
        // A component destroyed by an earlier receiver no longer resolves and is skipped, and one
        // added meanwhile is not in the list. With components A, B and C, where A's method
        // destroys B at once and adds D, the message reaches A and C.
        MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(ObjectFromInstanceID(componentID));
        if (!behaviour || !behaviour->IsInstanceLinked())
            continue;
        // A script without the method is passed over and does not count as a receiver, so the
        // result stays false when no script has it.
        ScriptingMethodHandle* method = behaviour->FindMethod(methodName);
        if (!method)
            continue;
        behaviour->InvokeMethodAndStartCoroutine(method, argument);
        received = true;
        // This lookup has to follow each invocation, before anything else is done with the object.
        // The result is true here because a method has just run.
        if (!ObjectFromInstanceID(id))
        {
            *destroyed = true;
            return true;
        }
    }
    return received;
}

Korva::Component* Transform(Korva::GameObject& gameObject)
{
    return gameObject.GetTransformPtr();
}

// Depth first: the object's own scripts, then the whole subtree of one child after another. The
// result is true when at least one script in the tree received the message.
bool BroadcastRecursive(Korva::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    const int32_t id = gameObject.GetInstanceID();
    bool destroyed = false;
    bool received = SendToScripts(gameObject, methodName, argument, &destroyed);
    // After a destruction the transform may no longer be read, so the children are not visited.
    if (destroyed)
        return true;
    const TransformHierarchyAccess* access = GetTransformHierarchyAccess();
    Korva::Component* transform = Transform(gameObject);
    if (!access || !transform)
        return received;
    // The ids are taken after the object's own scripts ran, so children they added are included,
    // while children added during the loop below are not.
    std::vector<int32_t> children;
    for (int i = 0; i < access->getChildCount(transform); ++i)
        if (Korva::GameObject* child = access->getChildGameObject(transform, i))
            children.push_back(child->GetInstanceID());
    for (int32_t childID : children)
    {
        // If a receiver lower down destroys this object, the remaining children are left out. A
        // child destroyed by a sibling's script is skipped on its own by the next lookup, and a
        // child moved elsewhere still gets the message, since its id resolves.
        if (!ObjectFromInstanceID(id))
            break;
        if (Korva::GameObject* child = CastToClass<Korva::GameObject>(ObjectFromInstanceID(childID)))
            received |= BroadcastRecursive(*child, methodName, argument);
    }
    return received;
}

// classID is the engine class asked for, or -1 when klass has to be compared as a script class.
// klass is read only in the second case.
bool ComponentMatchesClass(Korva::Component& component, ScriptingClassPtr klass, int classID)
{
    int componentClass = component.GetClassID();
    if (classID != -1)
    {
        // These three ids match only themselves; for the others a component of a derived class
        // counts as well.
        if (classID == 4 || classID == 20 || classID == 111)
            return componentClass == classID;
        return IsDerivedFrom(componentClass, classID);
    }
    if (componentClass != MonoBehaviour::GetClassIDStatic())
        return false;
    // The cast relies on the class id test above. A script component whose script class is null
    // matches nothing.
    ScriptingClassPtr scriptClass = static_cast<MonoBehaviour&>(component).GetScriptClass();
    return scriptClass && IsScriptingSubclassOf(scriptClass, klass);
}

// Gives -1 without a manager too, and -1 makes ComponentMatchesClass look at script components
// only.
int EngineClassID(ScriptingClassPtr klass)
{
    return HasMonoManager() ? GetMonoManager().GetClassIDForClass(klass) : -1;
}

// Appends to out in walk order: the object's own matches, then those of each child's subtree. The
// pointers are raw, so the caller has to use them before anything can destroy a component.
void CollectComponents(Korva::GameObject& gameObject, ScriptingClassPtr klass, int classID, bool recursive,
                       bool includeInactive, std::vector<Korva::Component*>& out)
{
    // An inactive object withholds only its own components; with recursive set its children are
    // still visited and tested for themselves.
    if (includeInactive || gameObject.IsActiveInHierarchy())
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            if (Korva::Component* component = gameObject.GetComponentPtrAtIndex(i))
                if (ComponentMatchesClass(*component, klass, classID))
                    out.push_back(component);
    if (!recursive)
        return;
    const TransformHierarchyAccess* access = GetTransformHierarchyAccess();
    Korva::Component* transform = Transform(gameObject);
    if (!access || !transform)
        return;
    for (int i = 0; i < access->getChildCount(transform); ++i)
        if (Korva::GameObject* child = access->getChildGameObject(transform, i))
            CollectComponents(*child, klass, classID, true, includeInactive, out);
}

// A script component is represented by the instance of its script class, which may be null, so
// that case is tried before the general wrapper. Callers that cannot pass on a null have to test
// for it.
ScriptingObjectPtr WrapperOf(Object* object)
{
    if (MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(object))
        return behaviour->GetInstance();
    return GetOrCreateManagedWrapper(object);
}

void DisableBehaviours(Korva::GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Behaviour* behaviour = CastToClass<Behaviour>(gameObject.GetComponentPtrAtIndex(i)))
            behaviour->SetEnabled(false);
}
} // namespace

// The destroyed flag is dropped because gameObject is not touched after the send. The caller's
// reference may dangle by then, so it has to look the object up again before using it.
bool SendMessageToGameObject(Korva::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    bool destroyed = false;
    return SendToScripts(gameObject, methodName, argument, &destroyed);
}

bool BroadcastMessageToGameObject(Korva::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    return BroadcastRecursive(gameObject, methodName, argument);
}

bool SendMessageUpwardsFromGameObject(Korva::GameObject& gameObject, const char* methodName,
                                      ScriptingObjectPtr argument)
{
    const TransformHierarchyAccess* access = GetTransformHierarchyAccess();
    bool received = false;
    for (Korva::GameObject* current = &gameObject; current;)
    {
        bool destroyed = false;
        received |= SendToScripts(*current, methodName, argument, &destroyed);
        // The father cannot be read from a destroyed object, so the walk ends here, with true
        // because its receiver did get the message.
        if (destroyed)
            return true;
        // The father is read after the send: a receiver that moves the object under a new father
        // makes the message continue along the new chain. Without hierarchy access only the
        // starting object is served.
        Korva::Component* transform = Transform(*current);
        current = access && transform ? access->getFatherGameObject(transform) : nullptr;
    }
    return received;
}

void ScriptDestroyObject(int32_t instanceID, float delay)
{
    Object* object = ObjectFromInstanceID(instanceID);
    if (!object)
        return;
    // With a delay of 0 or less the behaviours are switched off at once, before the destruction is
    // requested. With a delay of 2.5 nothing is disabled here and the object is only handed on
    // with its delay.
    if (delay <= 0.0f)
    {
        if (Behaviour* behaviour = CastToClass<Behaviour>(object))
            behaviour->SetEnabled(false);
        // For a game object this covers the behaviours on it and on its direct children; deeper
        // descendants are not touched by this step.
        if (Korva::GameObject* gameObject = CastToClass<Korva::GameObject>(object))
        {
            DisableBehaviours(*gameObject);
            const TransformHierarchyAccess* access = GetTransformHierarchyAccess();
            // Without hierarchy access transform becomes null, which keeps the loop from calling
            // through a null access pointer.
            if (Korva::Component* transform = access ? Transform(*gameObject) : nullptr)
                for (int i = 0; i < access->getChildCount(transform); ++i)
                    if (Korva::GameObject* child = access->getChildGameObject(transform, i))
                        DisableBehaviours(*child);
        }
    }
    DestroyObjectDelayed(object, delay);
}

void DestroyObjectImmediateFromScript(Object* object)
{
    // Immediate destruction under the rules of the player (refusals logged).
    DestroyObjectChecked(object, false);
}

// Looks at the object itself, active or not, and not at its children. The first match in component
// order is taken, and null stands for no match.
ScriptingObjectPtr GetComponentOfClass(Korva::GameObject& gameObject, ScriptingClassPtr klass)
{
    std::vector<Korva::Component*> found;
    CollectComponents(gameObject, klass, EngineClassID(klass), false, true, found);
    return found.empty() ? nullptr : WrapperOf(found.front());
}

// typedArray chooses the element class: a search for class A gives an array of A when it is set
// and an array of the common component class otherwise. A null klass skips the search and gives an
// empty array of the component class.
ScriptingArrayPtr GetComponentsOfClass(Korva::GameObject& gameObject, ScriptingClassPtr klass, bool typedArray,
                                       bool recursive, bool includeInactive)
{
    ScriptingClassPtr componentClass = HasMonoManager() ? GetMonoManager().GetCommonClasses().component : nullptr;
    std::vector<Korva::Component*> found;
    if (klass)
        CollectComponents(gameObject, klass, EngineClassID(klass), recursive, includeInactive, found);
    ScriptingClassPtr elementClass = typedArray && klass ? klass : componentClass;
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, found.size());
    // mono_array_setref stores through the collector's write barrier, which a plain store into the
    // managed array would bypass.
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(array, i, WrapperOf(found[i]));
    return array;
}

ScriptingObjectPtr GetComponentByName(Korva::GameObject& gameObject, const char* name)
{
    // Engine class names come first, so a script that shares its name with an engine component
    // class is not looked up. An engine class that is not a component falls through to the
    // scripts.
    int classID = ClassIDFromCString(name);
    if (classID != -1 && IsDerivedFrom(classID, Korva::Component::GetClassIDStatic()))
    {
        Korva::Component* component = gameObject.FindComponentDerivedFrom(classID);
        return component ? WrapperOf(component) : nullptr;
    }
    MonoScript* script =
        HasMonoManager()
            ? CastToClass<MonoScript>(ObjectFromInstanceID(GetMonoManager().FindScriptByClassName(name)))
            : nullptr;
    ScriptingClassPtr klass = script ? script->GetClass() : nullptr;
    if (!klass)
        return nullptr;
    // The class of the instance is compared, so a component whose class derives from the named one
    // is found as well. Components without an instance are skipped, and the first hit in component
    // order is returned.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(gameObject.GetComponentPtrAtIndex(i)))
            if (ScriptingObjectPtr instance = behaviour->GetInstance())
                if (IsScriptingSubclassOf(GetManagedObjectClass(instance), klass))
                    return instance;
    return nullptr;
}

// Mode 1 keeps only non-persistent objects, and of game objects and components only the active
// ones. Mode 2 ignores the hide flags, and other values leave out just the objects carrying the
// flag below. An unusable type logs an error and gives null, while a search without hits gives an
// empty array.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingClassPtr klass, int mode)
{
    if (!klass)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    int classID = GetClassIDForScriptingClass(klass);
    if (classID == -1)
    {
        ErrorString(std::string("FindAllObjectsOfType: The type has to be derived from KorvaEngine.Object. Type is ") +
                    GetScriptingClassName(klass) + ".");
        return nullptr;
    }
    const int kHideAndDontSave = 4;
    // The objects of the class as the table lists them; those taken are put
    // in id order afterwards, so only they are sorted. A script component
    // without an instance of the type is passed over first, by its script's
    // class, as GetComponent takes it (the instance is made of that class):
    // a read of the component's own script cache, where the instance's class
    // is a read of managed memory for every script component of the scene.
    // Components of one script met one after another (a list's rows) are
    // tested once. Nothing here runs script code (a wrapper is
    // made without it), so no object goes while the list is read.
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfClass(classID, &objects, false);
    std::vector<std::pair<int32_t, ScriptingObjectPtr>> taken;
    const bool scriptType = IsDerivedFrom(classID, MonoBehaviour::GetClassIDStatic());
    // The null start pairs with lastOfType being false, so components with a null script class at
    // the head of the list are skipped untested. For scripts of the classes A, A, B the subclass
    // test runs twice, not three times.
    ScriptingClassPtr lastClass = nullptr;
    bool lastOfType = false;
    for (Object* object : objects)
    {
        if (scriptType)
        {
            // The cast needs no check because the table was asked for a class id that is
            // MonoBehaviour's or derives from it.
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
            if (!behaviour->GetInstance())
                continue;
            ScriptingClassPtr scriptClass = behaviour->GetScriptClass();
            if (scriptClass != lastClass)
            {
                lastClass = scriptClass;
                lastOfType = IsScriptingSubclassOf(scriptClass, klass);
            }
            if (!lastOfType)
                continue;
        }
        // A single bit is tested, whatever other flags are set: flags of 5 give 5 & 4 = 4 and the
        // object is left out, flags of 3 give 0 and it stays.
        if (mode != 2 && (object->GetHideFlags() & kHideAndDontSave))
            continue;
        if (mode == 1)
        {
            if (object->IsPersistent())
                continue;
            if (Korva::GameObject* gameObject = CastToClass<Korva::GameObject>(object))
            {
                if (!gameObject->IsActiveInHierarchy())
                    continue;
            }
            else if (Korva::Component* component = CastToClass<Korva::Component>(object))
            {
                Korva::GameObject* owner = component->GetGameObjectPtr();
                MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(object);
                // A scriptable object is natively a MonoBehaviour that is made without a game
                // object, so the owner test must not apply to it. A component, in contrast, is
                // dropped when it has no owner or the owner is inactive.
                bool scriptable =
                    behaviour && behaviour->GetScript() && behaviour->GetScriptKind() == kScriptKindScriptableObject;
                if (!scriptable && (!owner || !owner->IsActiveInHierarchy()))
                    continue;
            }
        }
        ScriptingObjectPtr wrapper = WrapperOf(object);
        if (!wrapper)
            continue;
        const int kCubemapClassID = 89;
        // For these objects the native class id is too coarse. A search for a base class of
        // MonoBehaviour also lists script components, and only the managed class tells whether one
        // is of the requested type. Script types were already tested above by their script class.
        if (!scriptType &&
            (object->IsDerivedFrom(MonoBehaviour::GetClassIDStatic()) || object->IsDerivedFrom(kCubemapClassID)) &&
            !IsScriptingSubclassOf(GetManagedObjectClass(wrapper), klass))
            continue;
        taken.emplace_back(object->GetInstanceID(), wrapper);
    }
    // Makes the result independent of the table's own order. The ids are signed, so 12, -4, 7 come
    // out as -4, 7, 12.
    std::sort(taken.begin(), taken.end(),
              [](const std::pair<int32_t, ScriptingObjectPtr>& a, const std::pair<int32_t, ScriptingObjectPtr>& b)
              { return a.first < b.first; });
    MonoArray* array = mono_array_new(mono_domain_get(), klass, taken.size());
    for (size_t i = 0; i < taken.size(); ++i)
        mono_array_setref(array, i, taken[i].second);
    return array;
}

// Returns a script only when it is of a scriptable kind and its class is present. Each failure
// logs its own reason, so callers can simply pass the null on.
MonoScript* FindScriptForScriptableClass(ScriptingClassPtr klass)
{
    if (!klass)
    {
        ErrorString("Instance couldn't be created because type was null.");
        return nullptr;
    }
    std::string name = GetScriptingClassName(klass);
    MonoScript* script =
        HasMonoManager()
            ? CastToClass<MonoScript>(ObjectFromInstanceID(GetMonoManager().FindScriptByClass(klass)))
            : nullptr;
    if (!script)
    {
        ErrorString("Instance of " + name + " couldn't be created because there is no script with that name.");
        return nullptr;
    }
    // The kind is judged before the class: a script of another kind gets the message about
    // deriving from ScriptableObject even when its class is missing too.
    int kind = script->GetScriptKind();
    if (kind == kScriptKindScriptableObject || kind == kScriptKindScriptableAccepted)
    {
        if (script->GetClass())
            return script;
        ErrorString("Instance of " + name + " couldn't be created. All script needs to successfully compile first!");
        return nullptr;
    }
    ErrorString("Instance of " + name +
                " couldn't be created. The the script class needs to derive from ScriptableObject.");
    return nullptr;
}

namespace
{
// instance is a managed object that already exists and is to be attached to the new native one.
// When it is null, the caller gets whatever instance the behaviour holds after waking.
ScriptingObjectPtr CreateScriptableObject(MonoScript& script, ScriptingObjectPtr instance = nullptr)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
        CreateObjectFromClassID(MonoBehaviour::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (!behaviour)
        return nullptr;
    // Script and instance are set first so that the behaviour wakes with both in place; the
    // instance is read back only after that.
    behaviour->SetScript(script.GetInstanceID(), instance);
    behaviour->ResetAndAwakeFromCode();
    return behaviour->GetInstance();
}
} // namespace

// Serves a managed object that a script built with new. The script is told to use CreateInstance,
// but the object still gets its native side, so that it works like one made the proper way.
void CreateNativeScriptableObject(ScriptingObjectPtr managed)
{
    // A non-zero id means the managed object already belongs to a native one, so no second one is
    // made and nothing is logged.
    if (!managed || GetScriptingObjectInstanceID(managed) != 0)
        return;
    ScriptingClassPtr klass = GetManagedObjectClass(managed);
    std::string ns = GetScriptingClassNamespace(klass);
    std::string name = GetScriptingClassName(klass);
    // The dot appears only with a namespace: class Skin in namespace Game gives "Game.Skin must be
    // instantiated ... instead of new Skin.", and without a namespace the text starts with "Skin
    // must".
    std::string text = ns + (ns.empty() ? "" : ".") + name +
                       " must be instantiated using the ScriptableObject.CreateInstance method instead of new " + name +
                       ".";
    EmitLogMessage(text.c_str(), 0, "", __LINE__, 512, 0, 0);
    // The created instance is not returned because the script already holds it. When no script is
    // found, the lookup has logged why and the managed object stays without a native one.
    if (MonoScript* script = FindScriptForScriptableClass(klass))
        CreateScriptableObject(*script, managed);
}

ScriptingObjectPtr CreateScriptableObjectFromClass(ScriptingClassPtr klass)
{
    // A null class ends here silently, before FindScriptForScriptableClass could log its message
    // about a null type.
    if (!klass)
        return nullptr;
    MonoScript* script = FindScriptForScriptableClass(klass);
    return script ? CreateScriptableObject(*script) : nullptr;
}

namespace
{
// A scriptable class of the engine assembly itself (a skin, for one) has no
// script asset of its own: one is made and registered the first time it is
// asked for by name.
MonoScript* ScriptForEngineScriptableClass(const char* className)
{
    ScriptingClassPtr klass = GetMonoManager().GetEngineClass(className, true);
    ScriptingClassPtr base = klass ? GetMonoManager().GetCommonClasses().scriptableObject : nullptr;
    // The base class itself is refused along with classes that do not derive from it; only true
    // subclasses get a script made. The caller must have checked that the manager exists, since it
    // is used here without a test.
    if (!base || klass == base || !IsScriptingSubclassOf(klass, base))
        return nullptr;
    return CreateMonoScriptForClass(klass);
}
} // namespace

ScriptingObjectPtr CreateScriptableObjectByName(const char* className)
{
    MonoScript* script =
        HasMonoManager()
            ? CastToClass<MonoScript>(ObjectFromInstanceID(GetMonoManager().FindScriptByClassName(className)))
            : nullptr;
    // The engine's own classes are tried only after the script lookup failed, so a project script
    // of the same name wins.
    if (!script && HasMonoManager() && className)
        script = ScriptForEngineScriptableClass(className);
    if (!script)
    {
        ErrorString(std::string("Instance of ") + className +
                    " couldn't be created because there is no script with that name.");
        return nullptr;
    }
    // Narrower than FindScriptForScriptableClass: a script of the kind
    // kScriptKindScriptableAccepted is refused here and ends at the last message.
    if (script->GetScriptKind() == kScriptKindScriptableObject)
    {
        if (script->GetClass())
            return CreateScriptableObject(*script);
        ErrorString(std::string("Instance of ") + className +
                    " couldn't be created. All script needs to successfully compile first!");
        return nullptr;
    }
    ErrorString(std::string("Instance of ") + className +
                " couldn't be created. The the script class needs to derive from ScriptableObject.");
    return nullptr;
}

// ---- Internal calls ------------------------------------------------------------

namespace
{
// The static cast is unchecked and relies on the call being registered for a GameObject method,
// whose self is a game object.
Korva::GameObject& SelfGameObject(ScriptingObjectPtr self)
{
    return *static_cast<Korva::GameObject*>(ScriptingObjectToObjectOrThrow(self, 1));
}

Korva::GameObject& GameObjectOfComponent(ScriptingObjectPtr self)
{
    Korva::Component* component = static_cast<Korva::Component*>(ScriptingObjectToObjectOrThrow(self, 2));
    Korva::GameObject* gameObject = component->GetGameObjectPtr();
    // The raise does not return, so the dereference below is reached only with a game object.
    if (!gameObject)
        RaiseKorvaException("The component is not attached to any game object!");
    return *gameObject;
}

// A null type becomes a null class, and each caller decides what that means: GetComponent raises
// before coming here, FindObjectsOfType logs an error, and CreateInstanceFromType returns null.
ScriptingClassPtr ClassOfType(ScriptingObjectPtr type)
{
    if (!type)
        return nullptr;
    return mono_class_from_mono_type(mono_reflection_type_get_type((MonoReflectionType*)type));
}

// The three sending functions share this signature, which lets Send do the name conversion for all
// of them.
typedef bool (*SendFunction)(Korva::GameObject&, const char*, ScriptingObjectPtr);

void Send(SendFunction send, Korva::GameObject& gameObject, ScriptingStringPtr method, ScriptingObjectPtr value)
{
    // The native copy of the name has to live until send returns, since the receivers' methods are
    // looked up with it one after another. self was resolved by the caller, so a missing object
    // raises before a null method name does.
    std::string name = ScriptingStringToStdString(RequireNonNull(method));
    send(gameObject, name.c_str(), value);
}

// The trailing int belongs to the managed signature and is not read. Send also drops the result,
// so a message that no script received passes without a report.
void GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr method, ScriptingObjectPtr value, int)
{
    Send(&SendMessageToGameObject, SelfGameObject(self), method, value);
}
void GameObject_BroadcastMessage(ScriptingObjectPtr self, ScriptingStringPtr method, ScriptingObjectPtr value, int)
{
    Send(&BroadcastMessageToGameObject, SelfGameObject(self), method, value);
}
void GameObject_SendMessageUpwards(ScriptingObjectPtr self, ScriptingStringPtr method, ScriptingObjectPtr value, int)
{
    Send(&SendMessageUpwardsFromGameObject, SelfGameObject(self), method, value);
}
// The Component forms differ from the GameObject ones only in finding the target: the message goes
// to the component's game object, and so to all its scripts, not just to the component it was
// called on.
void Component_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr method, ScriptingObjectPtr value, int)
{
    Send(&SendMessageToGameObject, GameObjectOfComponent(self), method, value);
}
void Component_BroadcastMessage(ScriptingObjectPtr self, ScriptingStringPtr method, ScriptingObjectPtr value, int)
{
    Send(&BroadcastMessageToGameObject, GameObjectOfComponent(self), method, value);
}
void Component_SendMessageUpwards(ScriptingObjectPtr self, ScriptingStringPtr method, ScriptingObjectPtr value, int)
{
    Send(&SendMessageUpwardsFromGameObject, GameObjectOfComponent(self), method, value);
}

ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    Korva::GameObject& gameObject = SelfGameObject(self);
    // Tested here because a null class would otherwise reach the search as if it were a script
    // class.
    if (!type)
        RaiseArgumentException("Type can not be null.");
    return GetComponentOfClass(gameObject, ClassOfType(type));
}

ScriptingObjectPtr ScriptableObject_CreateInstanceFromType(ScriptingObjectPtr type)
{
    return CreateScriptableObjectFromClass(ClassOfType(type));
}

void ScriptableObject_Internal_CreateScriptableObject(ScriptingObjectPtr self)
{
    CreateNativeScriptableObject(self);
}

ScriptingObjectPtr GameObject_GetComponentByName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    std::string text = ScriptingStringToStdString(RequireNonNull(name));
    return GetComponentByName(SelfGameObject(self), text.c_str());
}

// Mode 1 limits scripts to active, non-persistent objects.
ScriptingArrayPtr Object_FindObjectsOfType(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(ClassOfType(type), 1);
}

ScriptingObjectPtr ScriptableObject_CreateInstance(ScriptingStringPtr className)
{
    std::string name = ScriptingStringToStdString(RequireNonNull(className));
    return CreateScriptableObjectByName(name.c_str());
}
} // namespace

// The strings are the full names of the managed methods. The C++ parameters have to agree with the
// managed declarations in order and type, self first for instance methods, because Mono passes the
// arguments on without comparing the two.
void RegisterScriptObjectServiceInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::SendMessage", GameObject_SendMessage);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::BroadcastMessage", GameObject_BroadcastMessage);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::SendMessageUpwards", GameObject_SendMessageUpwards);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Component::SendMessage", Component_SendMessage);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Component::BroadcastMessage", Component_BroadcastMessage);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Component::SendMessageUpwards", Component_SendMessageUpwards);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::GetComponent", GameObject_GetComponent);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ScriptableObject::CreateInstanceFromType",
                                     ScriptableObject_CreateInstanceFromType);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ScriptableObject::CreateInstance", ScriptableObject_CreateInstance);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ScriptableObject::Internal_CreateScriptableObject",
                                     ScriptableObject_Internal_CreateScriptableObject);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GameObject::GetComponentByName", GameObject_GetComponentByName);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Object::FindObjectsOfType", Object_FindObjectsOfType);
}
