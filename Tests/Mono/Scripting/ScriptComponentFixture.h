#pragma once

#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// Game objects with script components of the test scripts, the frame loop
// and the scripts' trace.
namespace ScriptComponentFixture
{
inline std::string TakeTrace()
{
    return CallStaticString("Trace", "Take");
}

// A game object made active, destroyed with its components at the end.
struct TestGameObject
{
    Korva::GameObject* go;
    int32_t id;

    explicit TestGameObject(const char* name = "Probe")
    {
        go = CreateGameObjectWithComponents(name, nullptr);
        id = go->GetInstanceID();
    }
    ~TestGameObject()
    {
        if (Alive())
            DestroyObjectChecked(go, false);
        TakeTrace();
    }
    bool Alive() const { return ObjectFromInstanceID(id) != nullptr; }

    // A script component of a test class, created the way run-time code
    // adds one: its script made for the class, bound, then post-loaded.
    MonoBehaviour* AddScript(const char* className)
    {
        MonoScript* script = CreateMonoScriptForClass(TestClass(className));
        MonoBehaviour* behaviour =
            static_cast<MonoBehaviour*>(AddComponentByClassID(*go, MonoBehaviour::GetClassIDStatic(), script, nullptr));
        behaviour->SetScript(script->GetInstanceID());
        behaviour->PostLoad(4);
        return behaviour;
    }
};

inline ScriptingObjectPtr CallOn(MonoBehaviour* behaviour, const char* method,
                                 ScriptingArgumentList* arguments = nullptr)
{
    ScriptingMethodHandle* handle =
        GetMonoManager().GetMethodCache().FindMethodInClass(behaviour->GetScriptClass(), method, 0);
    EXPECT_NE(nullptr, handle) << method;
    if (!handle)
        return nullptr;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingArgumentList none;
    ScriptingObjectPtr result =
        ScriptingMethodInvoke(handle, behaviour->GetInstance(), arguments ? *arguments : none, &exception);
    EXPECT_EQ(nullptr, exception) << method;
    return result;
}

inline bool UnboxBool(ScriptingObjectPtr boxed)
{
    return boxed && *(MonoBoolean*)mono_object_unbox(boxed) != 0;
}

inline bool CallStaticBool(const char* className, const char* method)
{
    return UnboxBool(CallStatic(className, method));
}

// Script components joined to the player's Update, FixedUpdate and
// LateUpdate lists.
inline size_t CountInUpdateList()
{
    return GetBehaviourManager().CountBehaviours();
}
inline size_t CountInFixedUpdateList()
{
    return GetFixedBehaviourManager().CountBehaviours();
}
inline size_t CountInLateUpdateList()
{
    return GetLateBehaviourManager().CountBehaviours();
}
inline size_t CountDelayedCalls()
{
    return GetDelayedCallManager().GetCallCount();
}

// Runs frames and gives each frame's trace.
inline std::vector<std::string> RunFrames(int count, float deltaTime)
{
    std::vector<std::string> traces;
    for (int i = 0; i < count; ++i)
    {
        RunPlayerFrame(deltaTime);
        traces.push_back(TakeTrace());
    }
    return traces;
}

inline bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
} // namespace ScriptComponentFixture
using namespace ScriptComponentFixture;
