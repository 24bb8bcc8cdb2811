#pragma once

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Mono/EngineMessages.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingTypes.h"

// The managed side of a script component: its managed instance (held by a
// pinned GC handle), the cache of its script, its instance id and whether
// it is enabled. The engine's MonoBehaviour holds one and forwards its
// by-name calls and engine messages here.
class ScriptBehaviourBinding
{
public:
    ScriptBehaviourBinding() = default;
    ~ScriptBehaviourBinding();
    ScriptBehaviourBinding(const ScriptBehaviourBinding&) = delete;
    ScriptBehaviourBinding& operator=(const ScriptBehaviourBinding&) = delete;

    // Binds a managed instance and retains the cache; Unbind releases both.
    void Bind(ScriptingObjectPtr instance, MonoScriptCache* cache);
    void Unbind();

    ScriptingObjectPtr GetInstance() const;
    MonoScriptCache* GetCache() const { return m_Cache; }
    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

    ScriptingMethodHandle* FindMethod(const char* name) const;
    bool CallMethodByName(const char* name);
    ScriptingObjectPtr InvokeWithOptionalArgument(ScriptingMethodHandle* method, ScriptingObjectPtr argument,
                                                  ScriptingExceptionPtr* exception);
    void InvokeMethodAndStartCoroutine(ScriptingMethodHandle* method, ScriptingObjectPtr argument);

    bool CanHandleMessage(const EngineMessage& message) const;
    void HandleMessage(const EngineMessage& message, const EngineMessageData& data);
    int GetSupportedMessageMask() const;

private:
    void TryStartCoroutineFromResult(ScriptingMethodHandle* method, ScriptingObjectPtr result);

    ScriptingGCHandle m_Instance = 0;
    MonoScriptCache* m_Cache = nullptr;
    int m_InstanceID = 0;
    bool m_Enabled = true;
};

// Supported-message mask bits: the game object's (SupportedMessages).

// Hooks of the subsystems that own coroutines and physics collisions.
// Starting a coroutine on the behaviour from the enumerator a method
// returned.
typedef void (*StartCoroutineFromResultFunction)(ScriptBehaviourBinding& behaviour, ScriptingMethodHandle* method,
                                                 ScriptingObjectPtr enumerator);
void SetStartCoroutineFromResultFunction(StartCoroutineFromResultFunction function);
StartCoroutineFromResultFunction GetStartCoroutineFromResultFunction();
// The managed collision object of a native 3D (is2D false) or 2D collision.
typedef ScriptingObjectPtr (*ConvertCollisionFunction)(void* nativeCollision, bool is2D);
void SetConvertCollisionFunction(ConvertCollisionFunction function);
