#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"

// A managed method as native code holds it: the method, an optional direct
// native entry (for parameterless instance methods, when fast calls are
// switched on) and whether it takes `this`. Made only by the method factory;
// owned by the method cache.
typedef void* (*ScriptingFastCallThunk)(ScriptingObjectPtr self, ScriptingExceptionPtr* exception);

struct ScriptingMethodHandle
{
    ScriptingMethodPtr method = nullptr;
    ScriptingFastCallThunk fastCallThunk = nullptr;
    bool instance = false;
    // The direct entry of the per-frame calls, which drop the result (see
    // GetDroppedResultCallThunk): looked up on the first such call, whatever
    // the fast-call switch says.
    ScriptingFastCallThunk droppedResultThunk = nullptr;
    bool droppedResultThunkLooked = false;
};

// Lookup flags.
enum ScriptingMethodLookupFlags
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoParameters = 4,
    kScriptingMethodThisClassOnly = 8
};

bool ScriptingMethodPassesFlags(ScriptingMethodPtr method, int flags);

// The process-wide fast-call switch. Start-up switches it off before the
// managed modules are registered, so every call goes through the runtime's
// invoke; the thunk path stays available for when it is on.
void SetScriptingFastCallsEnabled(bool enabled);
bool GetScriptingFastCallsEnabled();
// The runtime's direct-call entry of a method when fast calls are on.
ScriptingFastCallThunk GetFastCallThunk(ScriptingMethodPtr method);
// A direct entry for calling a parameterless instance method whose result the
// caller drops: the runtime's unmanaged thunk, which catches a managed
// exception into its out slot as the runtime's invoke does. Null when the
// runtime has none (code compiled ahead of time) and when the result would
// not come back in registers (a struct return changes the native call's
// arguments) or the method belongs to a generic instance; such calls go
// through the runtime's invoke. Cached in the handle; main thread only.
ScriptingFastCallThunk GetDroppedResultCallThunk(ScriptingMethodHandle* handle);

class IScriptingMethodFactory
{
public:
    virtual ~IScriptingMethodFactory() {}
    virtual ScriptingMethodHandle* FindMethod(ScriptingClassPtr klass, const char* name, int flags) = 0;
    virtual ScriptingMethodHandle* CreateHandle(ScriptingMethodPtr method) = 0;
    virtual void ReleaseHandle(ScriptingMethodHandle* handle) = 0;
};

class ScriptingMethodFactory_Mono : public IScriptingMethodFactory
{
public:
    ScriptingMethodHandle* FindMethod(ScriptingClassPtr klass, const char* name, int flags) override;
    ScriptingMethodHandle* CreateHandle(ScriptingMethodPtr method) override;
    void ReleaseHandle(ScriptingMethodHandle* handle) override;
};

// Finds runtime classes by (namespace, name); implemented by MonoManager.
class IScriptingTypeProvider
{
public:
    virtual ~IScriptingTypeProvider() {}
    virtual ScriptingClassPtr FindClass(const char* ns, const char* name) = 0;
    virtual ScriptingClassPtr ClassToHandle(ScriptingClassPtr klass) = 0;
    virtual void ReleaseClassHandle(ScriptingClassPtr klass) = 0;
};

// Classes by (namespace, name), misses included.
class ScriptingClassCache
{
public:
    explicit ScriptingClassCache(IScriptingTypeProvider* provider) : m_Provider(provider) {}
    ScriptingClassPtr FindClass(const char* ns, const char* name);
    ScriptingClassPtr GetClassHandle(ScriptingClassPtr runtimeClass);
    void Clear();

private:
    IScriptingTypeProvider* m_Provider;
    std::map<std::pair<std::string, std::string>, ScriptingClassPtr> m_Classes;
    std::map<ScriptingClassPtr, ScriptingClassPtr> m_Handles;
};

// Methods by (class, name) with every answer a lookup gave, misses included.
// Owns every handle it hands out until Clear.
class ScriptingMethodCache
{
public:
    ScriptingMethodCache(IScriptingMethodFactory* factory, ScriptingClassCache* classCache)
        : m_Factory(factory), m_ClassCache(classCache)
    {
    }
    ~ScriptingMethodCache() { Clear(); }

    ScriptingMethodHandle* FindMethod(const char* ns, const char* className, const char* methodName, int flags);
    ScriptingMethodHandle* FindMethodInClass(ScriptingClassPtr klass, const char* name, int flags);
    ScriptingMethodHandle* GetMethodHandle(ScriptingMethodPtr method);
    void GetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodHandle*>& handles, int flags);
    void Clear();

private:
    IScriptingMethodFactory* m_Factory;
    ScriptingClassCache* m_ClassCache;
    std::map<ScriptingClassPtr, std::map<std::string, std::vector<ScriptingMethodHandle*>>> m_ByName;
    std::map<ScriptingMethodPtr, ScriptingMethodHandle*> m_ByMethod;
};

ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object);

// Every method declared by the class, in declaration order, as handles of
// the scripting manager's method cache.
void CollectScriptingClassMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodHandle*>& handles);
// The override of a method for the object's class.
ScriptingMethodHandle* GetVirtualMethodForObject(ScriptingObjectPtr object, ScriptingMethodHandle* method);
