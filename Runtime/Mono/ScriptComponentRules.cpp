/*
 * Answers the component rules' questions about scripts by translating between engine objects and
 * managed classes. InstallComponentScriptServices puts the local functions into the shared service
 * table and registers the add-by-name function separately; RemoveComponentScriptServices undoes
 * both. The functions take generic objects and components, cast them to MonoScript or
 * MonoBehaviour, and give a neutral answer when the cast fails. Those that look up classes or
 * scripts first check that the Mono manager exists, so they can be called without one.
 */
#include "Runtime/Mono/ScriptComponentRules.h"

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/GameObjects/ComponentRequirements.h"

namespace
{
MonoScript* AsScript(Object* object)
{
    return CastToClass<MonoScript>(object);
}

MonoBehaviour* AsBehaviour(Korva::Component* component)
{
    return CastToClass<MonoBehaviour>(component);
}

// A null object or one that is not a MonoScript reports kScriptKindNotInitialized, the same answer
// as a script whose class has not been set up.
int ScriptLoadState(Object* script)
{
    MonoScript* s = AsScript(script);
    return s ? s->GetScriptKind() : kScriptKindNotInitialized;
}

bool ScriptIsEditorScript(Object* script)
{
    MonoScript* s = AsScript(script);
    return s && s->IsEditorScript();
}

// A script's own name, else its class name (scripts made at run time are not
// named).
const char* ScriptName(Object* script)
{
    MonoScript* s = AsScript(script);
    if (!s)
        return "";
    const char* name = s->GetName();
    return name && *name ? name : s->GetScriptClassName().c_str();
}

// The behaviour takes its script by instance ID, and a null script is passed as ID 0. Components
// that are not MonoBehaviours are left alone.
void SetComponentScript(Korva::Component* component, Object* script)
{
    if (MonoBehaviour* behaviour = AsBehaviour(component))
        behaviour->SetScript(script ? script->GetInstanceID() : 0);
}

Object* ComponentScript(Korva::Component* component)
{
    MonoBehaviour* behaviour = AsBehaviour(component);
    return behaviour ? behaviour->GetScript() : nullptr;
}

ManagedClassHandle ScriptClass(Object* script)
{
    MonoScript* s = AsScript(script);
    return s ? s->GetClass() : nullptr;
}

// Reads the class from the live managed instance, whereas ScriptClass asks the script asset. It is
// null while the behaviour has no instance, even if its script has a class.
ManagedClassHandle InstanceClass(Korva::Component* component)
{
    MonoBehaviour* behaviour = AsBehaviour(component);
    ScriptingObjectPtr instance = behaviour ? behaviour->GetInstance() : nullptr;
    return instance ? GetManagedObjectClass(instance) : nullptr;
}

ManagedClassHandle ClassForClassID(int classID)
{
    if (!HasMonoManager() || classID < 0)
        return nullptr;
    ScriptingManager& manager = GetScriptingManager();
    // The ID is an index into the manager's map: with a map size of 100, IDs 0 to 99 are looked
    // up, while 100 gives null.
    return size_t(classID) < manager.GetClassIDMapSize() ? manager.GetClassForClassID(classID) : nullptr;
}

bool SubclassOrSame(ManagedClassHandle klass, ManagedClassHandle base)
{
    return IsScriptingSubclassOf((ScriptingClassPtr)klass, (ScriptingClassPtr)base);
}

// Both outputs are overwritten on every call; a null class or a null name from the runtime becomes
// an empty string, since assigning a null pointer to std::string is undefined.
void ClassName(ManagedClassHandle klass, std::string& ns, std::string& name)
{
    const char* n = klass ? GetScriptingClassNamespace((ScriptingClassPtr)klass) : nullptr;
    const char* c = klass ? GetScriptingClassName((ScriptingClassPtr)klass) : nullptr;
    ns = n ? n : "";
    name = c ? c : "";
}

// Appends to the caller's vector without clearing it. Null entries, and types with no class, are
// dropped, so an array of three types with one null adds at most two classes.
void RequiredTypes(ManagedClassHandle klass, std::vector<ManagedClassHandle>& types)
{
    ScriptingArrayPtr array = GetRequiredComponentTypes((ScriptingClassPtr)klass);
    const int count = array ? GetScriptingArrayLength(array) : 0;
    for (int i = 0; i < count; ++i)
    {
        ScriptingObjectPtr type = GetScriptingArrayElementObject(array, i);
        if (ScriptingClassPtr required = type ? GetClassOfTypeObject((ScriptingTypeObjectPtr)type) : nullptr)
            types.push_back(required);
    }
}

Object* ScriptByClassName(const char* className)
{
    if (!HasMonoManager() || !className)
        return nullptr;
    const int id = GetMonoManager().FindScriptByClassName(className);
    // ID 0 means that the registry has no such script, so it is not looked up as an object.
    return id ? ObjectFromInstanceID(id) : nullptr;
}

Object* ScriptByClass(ManagedClassHandle klass)
{
    if (!HasMonoManager() || !klass)
        return nullptr;
    const int id = GetMonoManager().FindScriptByClass((ScriptingClassPtr)klass);
    return id ? ObjectFromInstanceID(id) : nullptr;
}

bool BeingDestroyed(Korva::Component* component)
{
    MonoBehaviour* behaviour = AsBehaviour(component);
    return behaviour && behaviour->IsBeingDestroyed();
}

// A component named by a script class: a script of the registry by that
// name, else a behaviour class of the managed engine (the engine's own
// dialogs), with its registered script or one made for it now.
Korva::Component* AddScriptComponentByName(Korva::GameObject& gameObject, const char* className, EngineString* error)
{
    // The registry is asked first, so a registered script hides an engine class of the same name.
    if (Object* script = ScriptByClassName(className))
        return AddComponentChecked(gameObject, MonoBehaviour::GetClassIDStatic(), script, error);
    ScriptingClassPtr klass = HasMonoManager() ? GetMonoManager().GetEngineClass(className, true) : nullptr;
    ScriptingClassPtr behaviour = klass ? GetMonoManager().GetCommonClasses().monoBehaviour : nullptr;
    // Only a proper subclass of the common MonoBehaviour class gets past here; the base class
    // itself is refused too. A missing manager or an unknown class leaves behaviour null and ends
    // in the same error.
    if (!behaviour || klass == behaviour || !IsScriptingSubclassOf(klass, behaviour))
    {
        if (error)
            *error = (std::string("Can't add component because class '") + className + "' doesn't exist!").c_str();
        return nullptr;
    }
    // A script already registered for the class is reused, and one is made only when the lookup
    // finds none.
    MonoScript* script = AsScript(ScriptByClass(klass));
    if (!script)
        script = CreateMonoScriptForClass(klass);
    return AddComponentChecked(gameObject, MonoBehaviour::GetClassIDStatic(), script, error);
}
} // namespace

ScriptingArrayPtr GetRequiredComponentTypes(ScriptingClassPtr klass)
{
    if (!klass || !HasMonoManager())
        return nullptr;
    ScriptingMethodHandle* method = GetMonoManager().GetCommonClasses().getRequiredComponents;
    if (!method)
        return nullptr;
    ScriptingArgumentList arguments;
    // The managed method takes a System.Type, so the class is wrapped in its type object; the null
    // instance in the call below means that it is invoked as a static method.
    arguments.AddObject((ScriptingObjectPtr)GetScriptingTypeObject(klass));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = ScriptingMethodInvoke(method, nullptr, arguments, &exception);
    if (exception)
    {
        LogScriptingException(exception, 0, "");
        // After a throw the result is not used. The caller sees the same null as for a class
        // without requirements, so RequiredTypes then adds nothing.
        return nullptr;
    }
    return (ScriptingArrayPtr)result;
}

void InstallComponentScriptServices()
{
    ComponentScriptServices& services = GetComponentScriptServices();
    services.getLoadState = &ScriptLoadState;
    services.isEditorScript = &ScriptIsEditorScript;
    services.getScriptName = &ScriptName;
    services.setScript = &SetComponentScript;
    services.getComponentScript = &ComponentScript;
    services.getScriptClass = &ScriptClass;
    services.getInstanceClass = &InstanceClass;
    services.getClassForClassID = &ClassForClassID;
    services.isSubclassOrSame = &SubclassOrSame;
    services.getClassName = &ClassName;
    services.getRequiredComponentTypes = &RequiredTypes;
    services.findScriptByClassName = &ScriptByClassName;
    services.findScriptByClass = &ScriptByClass;
    services.isScriptBeingDestroyed = &BeingDestroyed;
    SetAddScriptComponentFunction(&AddScriptComponentByName);
}

void RemoveComponentScriptServices()
{
    // Assigning a fresh table clears all entries at once, including any added to the struct later.
    // The add-by-name function is kept outside the table and needs its own reset.
    GetComponentScriptServices() = ComponentScriptServices();
    SetAddScriptComponentFunction(nullptr);
}
