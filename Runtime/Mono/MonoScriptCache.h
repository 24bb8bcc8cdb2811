#pragma once

#include <atomic>
#include <map>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/ScriptingMethodHandle.h"
#include "Runtime/Mono/ScriptingTypes.h"

// What kind of script a class is.
enum ScriptKind
{
    kScriptKindBehaviour = 0,
    kScriptKindScriptableObject = 1,
    kScriptKindScriptableAccepted = 2,
    kScriptKindNotInitialized = -1,
    kScriptKindNotDerived = -2,
    kScriptKindClassNotFound = -3,
    kScriptKindAbstract = -4,
    kScriptKindInterface = -5,
    kScriptKindGeneric = -6,
    kScriptKindMissing = -7
};

bool IsValidScriptKind(int kind);
void GetScriptKindMessage(std::string& out, int kind, const char* scriptName);

// The fixed entries of a script's method table; entry 20 + i is the
// handler of engine message i.
enum ScriptMethodIndex
{
    kScriptUpdate = 0,
    kScriptLateUpdate,
    kScriptFixedUpdate,
    kScriptAwake,
    kScriptStart,
    kScriptMain,
    kScriptOnRenderObject,
    kScriptOnEnable,
    kScriptOnDisable,
    kScriptOnDisableINTERNAL,
    kScriptCoroutineStart,
    kScriptCoroutineMain,
    kScriptOnRenderImage,
    kScriptOnDrawGizmos,
    kScriptOnGUI,
    kScriptOnValidate,
    kScriptOnSerializeNetworkView,
    kScriptOnNetworkInstantiate,
    kScriptOnDestroy,
    kScriptOnAudioFilterRead,
    kScriptMethodCount
};

extern const char* const kScriptMethodNames[kScriptMethodCount];

// Shared by every behaviour of one script; counted atomically.
class MonoScriptCache
{
public:
    static MonoScriptCache* Build(ScriptingClassPtr klass, bool isEditorScript, int scriptInstanceID);

    void Retain();
    void Release();
    int GetReferenceCount() const { return m_RefCount.load(); }

    ScriptingClassPtr klass = nullptr;
    dynamic_array<ScriptingMethodHandle*> methods;
    std::map<std::string, ScriptingMethodHandle*> methodsByName;
    int scriptKind = kScriptKindNotInitialized;
    const char* className = nullptr;
    // The engine messages the script's methods take part in (the
    // kSupports... bits of a game object), found once with the methods: a
    // game object asks for them each time its components change.
    int supportedMessages = 0;
    // The parameterless constructor each new instance runs (null: none),
    // found once when constructorFound; otherwise it is looked up per
    // instance.
    ScriptingMethodHandle* constructor = nullptr;
    bool constructorFound = false;

    ScriptingMethodHandle* GetMethod(int index) const { return index < (int)methods.size() ? methods[index] : nullptr; }
    ScriptingMethodHandle* FindMethodByName(const char* name) const;

private:
    MonoScriptCache();
    ~MonoScriptCache() = default;
    std::atomic<int> m_RefCount{1};
};

// Checks a fixed method's parameter classes; logs a script error and
// answers false on a mismatch.
bool CheckFixedMethodParameters(ScriptingMethodPtr method, const ScriptingClassPtr* expected,
                                const char* const* expectedNames, int count, const char* className,
                                int scriptInstanceID);

// Multiplayer networking learns the names of remote-callable methods here.
void SetRPCNameCallback(void (*callback)(const char* methodName));

// The names by which a MonoScript finds its class.
struct MonoScriptNames
{
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;

    void InitFromClass(ScriptingClassPtr klass);
    std::string GetFullClassName() const;
};
