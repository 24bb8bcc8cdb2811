/*
 * Resolves managed classes and methods for native code and remembers the answers, misses included.
 * A lookup by names goes through the class cache to the method cache, which asks the factory only
 * when no stored answer fits the flags, and then climbs to the parent class. The method cache
 * keeps one handle per runtime method, so a handle's address identifies its method until Clear.
 * Direct-call thunks hang on the handles: one is set at creation under the fast-call switch, the
 * other is looked up on demand.
 */
#include "Runtime/Mono/ScriptingMethodHandle.h"

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>

#include <cstring>
#include <set>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
bool s_FastCallsEnabled = false;
}

// A handle takes its thunk when it is created, so a change here reaches only handles made
// afterwards; those already cached keep what they have.
void SetScriptingFastCallsEnabled(bool enabled)
{
    s_FastCallsEnabled = enabled;
}

bool GetScriptingFastCallsEnabled()
{
    return s_FastCallsEnabled;
}

ScriptingFastCallThunk GetFastCallThunk(ScriptingMethodPtr method)
{
    if (!s_FastCallsEnabled || !method)
        return nullptr;
    return (ScriptingFastCallThunk)mono_method_get_unmanaged_thunk(method);
}

namespace
{
// Whether a result of this type comes back in registers, so a call through a
// thunk typed as returning a word leaves the arguments where they belong.
bool ReturnsInRegisters(MonoType* type)
{
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_VOID:
    case MONO_TYPE_BOOLEAN:
    case MONO_TYPE_CHAR:
    case MONO_TYPE_I1:
    case MONO_TYPE_U1:
    case MONO_TYPE_I2:
    case MONO_TYPE_U2:
    case MONO_TYPE_I4:
    case MONO_TYPE_U4:
    case MONO_TYPE_I8:
    case MONO_TYPE_U8:
    case MONO_TYPE_R4:
    case MONO_TYPE_R8:
    case MONO_TYPE_I:
    case MONO_TYPE_U:
    case MONO_TYPE_PTR:
    case MONO_TYPE_STRING:
    case MONO_TYPE_CLASS:
    case MONO_TYPE_OBJECT:
    case MONO_TYPE_SZARRAY:
    case MONO_TYPE_ARRAY:
        return true;
    // An enum has the type code of a value type but comes back as its underlying integer, so it
    // qualifies; a struct does not.
    case MONO_TYPE_VALUETYPE:
        return mono_class_is_enum(mono_class_from_mono_type(type));
    // A generic instance ends up here even when it is a reference type, so a method returning
    // List<int> is refused and loses only the direct entry.
    default:
        return false;
    }
}
} // namespace

ScriptingFastCallThunk GetDroppedResultCallThunk(ScriptingMethodHandle* handle)
{
    // The flag is kept apart from the pointer because null is a valid answer: a refused method
    // must not be examined again on every call.
    if (handle->droppedResultThunkLooked)
        return handle->droppedResultThunk;
    // Set before the checks, so that each early return below also counts as the remembered answer.
    handle->droppedResultThunkLooked = true;
    ScriptingMethodPtr method = handle->method;
    if (!method || !handle->instance || GetScriptingMethodParameterCount(method) != 0)
        return nullptr;
    MonoMethodSignature* signature = mono_method_signature(method);
    MonoClass* klass = mono_method_get_class(method);
    // The return type was covered by ReturnsInRegisters; the other two tests look at the declaring
    // class, so methods of generic instances and of value types are refused whatever they return.
    if (!signature || !ReturnsInRegisters(mono_signature_get_return_type(signature)) ||
        mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_GENERICINST || mono_class_is_valuetype(klass))
        return nullptr;
    handle->droppedResultThunk = (ScriptingFastCallThunk)mono_method_get_unmanaged_thunk(method);
    return handle->droppedResultThunk;
}

// The flags add up: 5, instance only plus no parameters, demands both, and asking for static and
// instance together passes nothing. kScriptingMethodThisClassOnly is not tested here; it steers
// the walk to the parent classes in the callers.
bool ScriptingMethodPassesFlags(ScriptingMethodPtr method, int flags)
{
    if (flags == 0)
        return true;
    bool instance = ScriptingMethodIsInstance(method);
    if ((flags & kScriptingMethodStaticOnly) && instance)
        return false;
    if ((flags & kScriptingMethodInstanceOnly) && !instance)
        return false;
    if ((flags & kScriptingMethodNoParameters) && GetScriptingMethodParameterCount(method) != 0)
        return false;
    return true;
}

// ---- Factory ---------------------------------------------------------------------

ScriptingMethodHandle* ScriptingMethodFactory_Mono::FindMethod(ScriptingClassPtr klass, const char* name, int flags)
{
    if (!klass || !name)
        return nullptr;
    // The runtime keeps its place in this pointer; it must start as null for the walk to begin at
    // the first method.
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        // Among overloads the first that passes wins, so a caller that needs the parameterless one
        // has to say so in the flags. Only the class's own methods are seen here; parents are the
        // method cache's job.
        if (std::strcmp(mono_method_get_name(method), name) == 0 && ScriptingMethodPassesFlags(method, flags))
            return CreateHandle(method);
    }
    return nullptr;
}

ScriptingMethodHandle* ScriptingMethodFactory_Mono::CreateHandle(ScriptingMethodPtr method)
{
    ScriptingMethodHandle* handle = new ScriptingMethodHandle();
    handle->method = method;
    handle->instance = ScriptingMethodIsInstance(method);
    // The thunk type has room for the object and the exception slot only, so static methods and
    // methods with parameters keep a null thunk.
    if (handle->instance && GetScriptingMethodParameterCount(method) == 0)
        handle->fastCallThunk = GetFastCallThunk(method);
    return handle;
}

void ScriptingMethodFactory_Mono::ReleaseHandle(ScriptingMethodHandle* handle)
{
    delete handle;
}

// ---- Class cache -------------------------------------------------------------------

ScriptingClassPtr ScriptingClassCache::FindClass(const char* ns, const char* name)
{
    // Null and empty strings give the same key, so both share one entry.
    std::pair<std::string, std::string> key(ns ? ns : "", name ? name : "");
    auto found = m_Classes.find(key);
    if (found != m_Classes.end())
        return found->second;
    ScriptingClassPtr klass = nullptr;
    if (m_Provider)
    {
        klass = m_Provider->FindClass(key.first.c_str(), key.second.c_str());
        if (klass)
            klass = m_Provider->ClassToHandle(klass);
    }
    // A miss is stored as null too, so a class that becomes available later stays missing until
    // Clear.
    m_Classes[key] = klass;
    return klass;
}

ScriptingClassPtr ScriptingClassCache::GetClassHandle(ScriptingClassPtr runtimeClass)
{
    auto found = m_Handles.find(runtimeClass);
    if (found != m_Handles.end())
        return found->second;
    // Without a provider the runtime class serves as its own handle.
    ScriptingClassPtr handle = m_Provider ? m_Provider->ClassToHandle(runtimeClass) : runtimeClass;
    m_Handles[runtimeClass] = handle;
    return handle;
}

void ScriptingClassCache::Clear()
{
    // The handles go back to the provider before the map that lists them is emptied.
    if (m_Provider)
        for (auto& entry : m_Handles)
            m_Provider->ReleaseClassHandle(entry.second);
    m_Classes.clear();
    m_Handles.clear();
}

ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object)
{
    if (!object)
        return nullptr;
    ScriptingClassPtr klass = mono_object_get_class(object);
    // Before a manager exists there is no cache to ask, and the plain runtime class is returned.
    return HasMonoManager() ? GetMonoManager().GetClassCache().GetClassHandle(klass) : klass;
}

// ---- Method cache ------------------------------------------------------------------

ScriptingMethodHandle* ScriptingMethodCache::FindMethod(const char* ns, const char* className, const char* methodName,
                                                        int flags)
{
    ScriptingClassPtr klass = m_ClassCache->FindClass(ns, className);
    if (!klass)
        return nullptr;
    return FindMethodInClass(klass, methodName, flags);
}

ScriptingMethodHandle* ScriptingMethodCache::FindMethodInClass(ScriptingClassPtr klass, const char* name, int flags)
{
    if (!klass || !name)
        return nullptr;
    // A name holds a list because different flags can select different overloads. If a lookup with
    // flags 0 stored an overload with parameters, one with kScriptingMethodNoParameters skips it,
    // asks the factory and appends a second handle.
    auto byClass = m_ByName.find(klass);
    if (byClass != m_ByName.end())
    {
        auto byName = byClass->second.find(name);
        if (byName != byClass->second.end())
        {
            // The first null or passing answer decides, even when null: a
            // name cached as missing stays missing whatever the flags.
            for (ScriptingMethodHandle* handle : byName->second)
                if (!handle || ScriptingMethodPassesFlags(handle->method, flags))
                    return handle;
        }
    }

    ScriptingMethodHandle* answer = m_Factory->FindMethod(klass, name, flags);
    if (answer)
    {
        // Keep one handle per runtime method.
        auto known = m_ByMethod.find(answer->method);
        if (known != m_ByMethod.end())
        {
            // The factory makes a fresh handle for each answer. Nobody has seen this one yet,
            // while the known one may already be in callers' hands, so the new one goes.
            m_Factory->ReleaseHandle(answer);
            answer = known->second;
        }
        else
            m_ByMethod[answer->method] = answer;
    }
    else if (!(flags & kScriptingMethodThisClassOnly))
    {
        // The recursion stores the answer for the parent as well, so an inherited method ends up
        // under each class passed on the way, all with the same handle.
        if (ScriptingClassPtr parent = mono_class_get_parent(klass))
            answer = FindMethodInClass(parent, name, flags);
    }
    m_ByName[klass][name].push_back(answer);
    return answer;
}

ScriptingMethodHandle* ScriptingMethodCache::GetMethodHandle(ScriptingMethodPtr method)
{
    if (!method)
        return nullptr;
    auto found = m_ByMethod.find(method);
    if (found != m_ByMethod.end())
        return found->second;
    ScriptingMethodHandle* handle = m_Factory->CreateHandle(method);
    // Entered by method only; a later lookup by name meets this entry and adopts the handle.
    m_ByMethod[method] = handle;
    return handle;
}

void ScriptingMethodCache::GetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodHandle*>& handles, int flags)
{
    // Goes from the class upwards and appends, so derived methods come before inherited ones and
    // an override is listed along with the method it overrides.
    for (; klass; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
            if (ScriptingMethodPassesFlags(method, flags))
                handles.push_back(GetMethodHandle(method));
        if (flags & kScriptingMethodThisClassOnly)
            break;
    }
}

void ScriptingMethodCache::Clear()
{
    // One handle can sit in the method map and under several classes and names; the set makes sure
    // it is released once.
    std::set<ScriptingMethodHandle*> distinct;
    for (auto& byClass : m_ByName)
        for (auto& byName : byClass.second)
            for (ScriptingMethodHandle* handle : byName.second)
                if (handle)
                    distinct.insert(handle);
    for (auto& entry : m_ByMethod)
        distinct.insert(entry.second);
    // Pointers handed out earlier are dead after this. The destructor comes through here as well,
    // so the factory must outlive the cache.
    for (ScriptingMethodHandle* handle : distinct)
        m_Factory->ReleaseHandle(handle);
    m_ByName.clear();
    m_ByMethod.clear();
}

void CollectScriptingClassMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodHandle*>& handles)
{
    if (!klass || !HasMonoManager())
        return;
    GetMonoManager().GetMethodCache().GetMethods(klass, handles, kScriptingMethodThisClassOnly);
}

ScriptingMethodHandle* GetVirtualMethodForObject(ScriptingObjectPtr object, ScriptingMethodHandle* method)
{
    if (!object || !method || !HasMonoManager())
        return nullptr;
    MonoMethod* resolved = mono_object_get_virtual_method(object, method->method);
    // Going through the cache gives the same handle each time the same override is resolved.
    return GetMonoManager().GetMethodCache().GetMethodHandle(resolved);
}
