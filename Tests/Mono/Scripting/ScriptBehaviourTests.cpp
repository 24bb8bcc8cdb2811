#include <mono/metadata/object.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

namespace
{
struct ScriptRun
{
    std::vector<std::string> traces;
    std::string log;
};

// Adds the script to a fresh game object and runs `frames` frames, with the
// log captured from the add on.
ScriptRun RunScriptLogged(const char* script, int frames, float deltaTime)
{
    TakeTrace();
    TestGameObject object;
    ScriptRun run;
    LogCapture capture;
    object.AddScript(script);
    run.traces = RunFrames(frames, deltaTime);
    run.log = capture.Text();
    return run;
}

// Runs `frames` frames with the log captured.
ScriptRun RunFramesLogged(int frames, float deltaTime)
{
    ScriptRun run;
    LogCapture capture;
    run.traces = RunFrames(frames, deltaTime);
    run.log = capture.Text();
    return run;
}
} // namespace

TEST(ScriptBehaviours, LifeCycleRunsInOrderAcrossFrames)
{
    TakeTrace();
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("LifecycleProbe");
    EXPECT_EQ("Awake;OnEnable;", TakeTrace());
    EXPECT_EQ(1u, CountInUpdateList());

    // One fixed step per frame at a frame time equal to the fixed step, two
    // at twice it.
    EXPECT_EQ((std::vector<std::string>{"Start;FixedUpdate;Update;LateUpdate;", "FixedUpdate;Update;LateUpdate;",
                                        "FixedUpdate;FixedUpdate;Update;LateUpdate;"}),
              std::vector<std::string>({RunFrames(2, 0.02f)[0], RunFrames(1, 0.02f)[0], RunFrames(1, 0.04f)[0]}));

    behaviour->SetEnabled(false);
    EXPECT_EQ("OnDisable;", TakeTrace());
    EXPECT_EQ((std::vector<std::string>{""}), RunFrames(1, 0.02f));
    EXPECT_EQ(0u, CountInUpdateList());
    behaviour->SetEnabled(true);
    EXPECT_EQ("OnEnable;", TakeTrace()); // no second Awake, no second Start
    EXPECT_EQ((std::vector<std::string>{"FixedUpdate;Update;LateUpdate;"}), RunFrames(1, 0.02f));

    DestroyObjectChecked(object.go, false);
    EXPECT_EQ("OnDisable;OnDestroy;", TakeTrace());
    EXPECT_EQ(0u, CountInUpdateList());
    EXPECT_EQ(0u, CountInFixedUpdateList());
    EXPECT_EQ(0u, CountInLateUpdateList());
    EXPECT_EQ((std::vector<std::string>{""}), RunFrames(1, 0.02f));
}

TEST(ScriptBehaviours, SettingTheSameScriptAgainKeepsTheInstance)
{
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("LifecycleProbe");
    ScriptingObjectPtr instance = behaviour->GetInstance();
    TakeTrace();
    behaviour->SetScript(behaviour->GetScriptInstanceID());
    EXPECT_EQ(instance, behaviour->GetInstance());
    EXPECT_EQ("", TakeTrace()) << "neither left nor joined again";
}

TEST(ScriptBehaviours, ActivationWakesScriptsInTheirScriptsExecutionOrder)
{
    TakeTrace();
    TestGameObject object;
    object.go->SetActive(false);
    // Added in the opposite order to their scripts' execution order.
    MonoBehaviour* late = object.AddScript("LateWaker");
    MonoBehaviour* early = object.AddScript("EarlyWaker");
    EXPECT_EQ("", TakeTrace()); // an inactive game object wakes nothing
    late->GetScript()->SetExecutionOrder(10);
    early->GetScript()->SetExecutionOrder(-10);
    object.go->SetActive(true);
    EXPECT_EQ("Early;Late;", TakeTrace());
}

TEST(ScriptBehaviours, FirstUpdateRunsMainThenStartOnceWhenTheDelayedStartIsPending)
{
    TakeTrace();
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("MainAndStart");
    behaviour->Update();
    EXPECT_EQ("Main;Start;Update;", TakeTrace());
    // The pending delayed start finds the start done.
    EXPECT_EQ((std::vector<std::string>{"Update;"}), RunFrames(1, 0.02f));
}

TEST(ScriptBehaviours, MethodWithParametersIsLeftOutWithAScriptError)
{
    TakeTrace();
    TestGameObject object;
    LogCapture capture;
    object.AddScript("BadUpdate");
    EXPECT_TRUE(Has(capture.Text(), "Script error (BadUpdate): Update() can not take parameters.")) << capture.Text();
    EXPECT_EQ(0u, CountInUpdateList());
    EXPECT_EQ((std::vector<std::string>{"LateUpdate;"}), RunFrames(1, 0.02f));
}

TEST(ScriptBehaviours, ExceptionInUpdateIsLoggedWithItsManagedTraceAndTheFrameGoesOn)
{
    TakeTrace();
    TestGameObject object;
    object.AddScript("ThrowingUpdate");
    const ScriptRun run = RunFramesLogged(2, 0.02f);
    const std::vector<std::string>& traces = run.traces;
    const std::string& log = run.log;
    EXPECT_EQ((std::vector<std::string>{"Update1;LateUpdate1;", "Update2;LateUpdate2;"}), traces);
    EXPECT_TRUE(Has(log, "InvalidOperationException: update boom")) << log;
    EXPECT_TRUE(Has(log, "KorvaTests.ThrowingUpdate:Update() (at ")) << log;
    EXPECT_EQ(1, CountOccurrences(log, "update boom"));
    // The trace is the script's frames only, however the engine entered the
    // script: no frame of the runtime's entry into managed code.
    EXPECT_FALSE(Has(log, "wrapper")) << log;
}

TEST(ScriptBehaviours, PerFrameMethodsWithResultsRunOnTheirOwnInstance)
{
    // Each call reaches its instance whatever the method returns; a struct
    // result returned through memory must not displace the instance.
    TakeTrace();
    TestGameObject first, second;
    first.AddScript("ResultUpdates");
    second.AddScript("ResultUpdates");
    EXPECT_EQ((std::vector<std::string>{"FixedUpdate0;FixedUpdate0;Update1;Update1;LateUpdate1;LateUpdate1;",
                                        "FixedUpdate1;FixedUpdate1;Update2;Update2;LateUpdate2;LateUpdate2;"}),
              RunFrames(2, 0.02f));
}

TEST(ScriptBehaviours, ExceptionInAwakeDisablesTheBehaviour)
{
    TakeTrace();
    TestGameObject object;
    LogCapture capture;
    MonoBehaviour* behaviour = object.AddScript("ThrowingAwake");
    EXPECT_TRUE(Has(capture.Text(), "awake boom"));
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_EQ((std::vector<std::string>{""}), RunFrames(1, 0.02f));
}

TEST(ScriptCoroutines, NullWaitForSecondsAndAnotherCoroutineResumeOnTheirFrames)
{
    TakeTrace();
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("CoroutineProbe");
    // Frames 0.05 s apart: null waits one frame, WaitForSeconds(0.1) two
    // frames, and the inner coroutine's end resumes the outer one at once.
    EXPECT_EQ((std::vector<std::string>{"c0;U;", "U;c1;", "U;", "U;c2;i0;", "U;i1;c3;", "U;"}), RunFrames(6, 0.05f));
    EXPECT_EQ(nullptr, behaviour->GetFirstCoroutine());
}

TEST(ScriptCoroutines, WaitsDerivedFromTheYieldInstructionsWaitAsTheirBases)
{
    TakeTrace();
    TestGameObject object;
    object.AddScript("DerivedWaitProbe");
    // The tenth of a second takes two frames 0.05 s apart; the fixed-step
    // wait resumes after the next frame's fixed step, before its Update.
    EXPECT_EQ((std::vector<std::string>{"w0;U;", "U;", "U;w1;", "w2;U;", "U;"}), RunFrames(5, 0.05f));
}

TEST(ScriptCoroutines, OnlyOneCoroutineMayWaitForAnother)
{
    const ScriptRun run = RunScriptLogged("SharedWaitProbe", 3, 0.05f);
    // The first waiter resumes as the shared routine ends; the second is
    // refused with an error and never resumes.
    EXPECT_EQ((std::vector<std::string>{"a0;b0;", "shared;a1;", ""}), run.traces);
    EXPECT_EQ(1,
              CountOccurrences(run.log, "Another coroutine is already waiting for this coroutine!\nCurrently only one "
                                        "coroutine can wait for another coroutine!"))
        << run.log;
}

TEST(ScriptCoroutines, RecordLetGoOfByTheEngineAndTheFinaliserAtOnceIsFreedExactlyOnce)
{
    // Each record is held by the engine (its one reference) and by a managed
    // Coroutine object. The engine releases it on this thread while the
    // finaliser thread lets go of it at the same moment; every record must
    // be freed once, neither leaked nor freed twice.
    const int before = Coroutine::LiveRecordCount();
    const int kRecords = 20000;
    std::vector<Coroutine*> records(kRecords);
    for (Coroutine*& record : records)
    {
        record = new Coroutine();
        Coroutine::AddManagedHolder(record);
    }
    std::atomic<int> released{-1};
    std::thread finaliser(
        [&]
        {
            for (int i = 0; i < kRecords; ++i)
            {
                while (released.load(std::memory_order_acquire) < i)
                {
                }
                Coroutine::ManagedFinalize(records[i]);
            }
        });
    for (int i = 0; i < kRecords; ++i)
    {
        released.store(i, std::memory_order_release);
        Coroutine::Release(records[i]);
    }
    finaliser.join();
    EXPECT_EQ(before, Coroutine::LiveRecordCount());

    // Either order alone frees the record once too.
    Coroutine* first = new Coroutine();
    Coroutine::AddManagedHolder(first);
    Coroutine::ManagedFinalize(first);
    EXPECT_EQ(before + 1, Coroutine::LiveRecordCount()); // the engine still holds it
    Coroutine::Release(first);
    EXPECT_EQ(before, Coroutine::LiveRecordCount());
}

TEST(ScriptCoroutines, StartStopAndImmediateFinish)
{
    TakeTrace();
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("CoroutineControl");
    // A coroutine that ends in its first step gives no Coroutine.
    EXPECT_TRUE(UnboxBool(CallOn(behaviour, "StartFinishing")));
    EXPECT_EQ("once;", TakeTrace());
    EXPECT_EQ(nullptr, behaviour->GetFirstCoroutine());

    CallOn(behaviour, "StartTickerByName");
    CallOn(behaviour, "StartTickerFromEnumerator");
    EXPECT_EQ("tick0;tick0;", TakeTrace());
    EXPECT_EQ((std::vector<std::string>{"tick1;tick1;"}), RunFrames(1, 0.02f));
    // Stopping by name never stops one started from an enumerator object.
    CallOn(behaviour, "StopTicker");
    EXPECT_EQ((std::vector<std::string>{"tick2;"}), RunFrames(1, 0.02f));
    CallOn(behaviour, "StopAll");
    EXPECT_EQ((std::vector<std::string>{""}), RunFrames(1, 0.02f));
    EXPECT_EQ(nullptr, behaviour->GetFirstCoroutine());

    // WaitForSeconds(0) resumes in the next frame, like null.
    CallOn(behaviour, "StartWaitZero");
    EXPECT_EQ("z0;", TakeTrace());
    EXPECT_EQ((std::vector<std::string>{"z1;"}), RunFrames(1, 0.02f));
}

TEST(ScriptCoroutines, CoroutineStoppedWhileItsYieldedValueIsReadIsNotScheduled)
{
    TakeTrace();
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("CoroutineControl");
    RunFrames(1, 0.02f);
    EXPECT_TRUE(UnboxBool(CallOn(behaviour, "StartStoppedWhileCurrentIsRead")));
    EXPECT_EQ("s0;", TakeTrace());
    EXPECT_EQ(nullptr, behaviour->GetFirstCoroutine());
    EXPECT_EQ(0u, CountDelayedCalls());
    EXPECT_EQ((std::vector<std::string>{""}), RunFrames(1, 0.02f));
}

TEST(ScriptCoroutines, DeactivatingTheGameObjectStopsItsCoroutines)
{
    TakeTrace();
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("CoroutineControl");
    CallOn(behaviour, "StartTickerByName");
    EXPECT_EQ("tick0;", TakeTrace());
    object.go->Deactivate(0);
    EXPECT_EQ(nullptr, behaviour->GetFirstCoroutine());
    EXPECT_EQ(0u, CountDelayedCalls());
    EXPECT_EQ((std::vector<std::string>{""}), RunFrames(1, 0.02f));
    // Starting on an inactive game object is refused.
    LogCapture capture;
    CallOn(behaviour, "StartTickerFromEnumerator");
    EXPECT_TRUE(Has(capture.Text(), "Coroutine couldn't be started because the the game object 'Probe' is inactive!"));
}

TEST(ScriptInvoke, InvokeRunsOnceAfterTheDelayAndRepeatsWithARate)
{
    TakeTrace();
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("InvokeProbe");
    ScriptingArgumentList once;
    once.AddFloat(0.05f);
    once.AddFloat(0.0f);
    CallOn(behaviour, "Schedule", &once);
    EXPECT_TRUE(UnboxBool(CallOn(behaviour, "Invoking")));
    EXPECT_EQ((std::vector<std::string>{"", "", "ping;", ""}), RunFrames(4, 0.02f));
    EXPECT_FALSE(UnboxBool(CallOn(behaviour, "Invoking")));

    ScriptingArgumentList repeating;
    repeating.AddFloat(0.0f);
    repeating.AddFloat(0.04f);
    CallOn(behaviour, "Schedule", &repeating);
    // Frames slightly longer than half the rate keep every due time clear of
    // a frame's time: the manager compares single-precision times, where a
    // due time exactly on a frame may fall on either side.
    EXPECT_EQ((std::vector<std::string>{"ping;", "ping;", "", "ping;", ""}), RunFrames(5, 0.021f));
    CallOn(behaviour, "Cancel");
    EXPECT_FALSE(UnboxBool(CallOn(behaviour, "Invoking")));
    EXPECT_EQ((std::vector<std::string>{"", ""}), RunFrames(2, 0.02f));

    ScriptingObjectPtr message = CallOn(behaviour, "TryBadRate");
    EXPECT_EQ("Invoke repeat rate has to be larger than 0.00001F)",
              ScriptingStringToStdString((ScriptingStringPtr)message));
    EXPECT_FALSE(UnboxBool(CallOn(behaviour, "Invoking")));
}

TEST(ScriptMessages, SendMessageReachesEveryScriptWithTheMethod)
{
    TakeTrace();
    TestGameObject object;
    object.AddScript("MessageTarget");
    object.AddScript("LifecycleProbe");
    object.AddScript("MessageTarget");
    TakeTrace();
    ScriptingObjectPtr argument = (ScriptingObjectPtr)CreateScriptingString("x");
    EXPECT_TRUE(SendMessageToGameObject(*object.go, "Hit", argument));
    EXPECT_EQ("hit:x;hit:x;", TakeTrace());

    // No receiver: nothing happens and nothing is logged.
    LogCapture capture;
    EXPECT_FALSE(SendMessageToGameObject(*object.go, "NoSuchMethod", argument));
    EXPECT_EQ("", TakeTrace());
    object.go->Deactivate(0);
    EXPECT_FALSE(SendMessageToGameObject(*object.go, "Hit", argument));
    EXPECT_EQ("OnDisable;", TakeTrace());
    EXPECT_EQ("", capture.Text());
}

TEST(ScriptMessages, ReceiverThatDestroysItsGameObjectEndsTheDelivery)
{
    TakeTrace();
    TestGameObject object;
    object.AddScript("SelfDestroyingTarget");
    object.AddScript("MessageTarget");
    EXPECT_TRUE(SendMessageToGameObject(*object.go, "Hit", (ScriptingObjectPtr)CreateScriptingString("x")));
    EXPECT_EQ("destroyer;", TakeTrace());
    EXPECT_FALSE(object.Alive());
}

TEST(ScriptObjects, DestroyedObjectsCompareEqualToNullInScripts)
{
    TakeTrace();
    {
        TestGameObject object;
        MonoBehaviour* behaviour = object.AddScript("DestroyProbe");
        CallOn(behaviour, "HoldGameObject");
        EXPECT_FALSE(CallStaticBool("Trace", "HeldEqualsNull"));
        EXPECT_TRUE(CallStaticBool("Trace", "HeldIsTrue"));
        DestroyObjectChecked(object.go, false);
        EXPECT_TRUE(CallStaticBool("Trace", "HeldEqualsNull"));
        EXPECT_FALSE(CallStaticBool("Trace", "HeldIsTrue"));
    }
    {
        TestGameObject object;
        MonoBehaviour* behaviour = object.AddScript("DestroyProbe");
        CallOn(behaviour, "HoldSelf");
        EXPECT_FALSE(CallStaticBool("Trace", "HeldEqualsNull"));
        // Destroy from a script: the behaviour goes disabled at once and the
        // object in the next delayed-call pass.
        CallOn(behaviour, "DestroyGameObject");
        EXPECT_FALSE(behaviour->GetEnabled());
        EXPECT_TRUE(object.Alive());
        EXPECT_EQ((std::vector<std::string>{""}), RunFrames(1, 0.02f));
        EXPECT_FALSE(object.Alive());
        EXPECT_TRUE(CallStaticBool("Trace", "HeldEqualsNull"));
    }
}

TEST(ScriptSelfDestruction, AScriptDestroyingItselfInAnyEngineCallEndsThatCallCleanly)
{
    struct Case
    {
        const char* when;
        const char* trace; // from adding the script through one frame
    } cases[] = {
        {"Awake", "Awake;OnDisable;OnDestroy;"}, // joined before Awake, so it leaves through OnDisable
        {"OnEnable", "Awake;OnEnable;OnDisable;OnDestroy;"},
        {"Start", "Awake;OnEnable;Start;OnDisable;OnDestroy;"},
        {"Update", "Awake;OnEnable;Start;Update;OnDisable;OnDestroy;"},
        {"Ping", "Awake;OnEnable;Ping;OnDisable;OnDestroy;"},
    };
    auto setWhen = [](const char* when)
    {
        ScriptingInvocation set(TestClass("DestroysSelfWhen"), "SetWhen");
        set.arguments.AddString(when);
        set.InvokeDefault();
    };
    for (const Case& c : cases)
    {
        setWhen(c.when);
        TestGameObject object;
        TakeTrace();
        // Added as run-time code adds a script, asking for the component by
        // id after each step: the script may be gone already.
        MonoScript* script = CreateMonoScriptForClass(TestClass("DestroysSelfWhen"));
        const int32_t id =
            AddComponentByClassID(*object.go, MonoBehaviour::GetClassIDStatic(), script, nullptr)->GetInstanceID();
        if (MonoBehaviour* added = CastToClass<MonoBehaviour>(ObjectFromInstanceID(id)))
            added->SetScript(script->GetInstanceID());
        if (MonoBehaviour* added = CastToClass<MonoBehaviour>(ObjectFromInstanceID(id)))
            added->PostLoad(4);
        if (std::string(c.when) == "Ping" && object.go->GetComponentCount() == 1)
            SendMessageToGameObject(*object.go, "Ping", nullptr);
        if (object.go->GetComponentCount() == 1)
            RunPlayerFrame(0.02f);
        EXPECT_EQ(0, object.go->GetComponentCount()) << c.when << ": the script is gone";
        EXPECT_EQ(c.trace, TakeTrace()) << c.when;
    }
    setWhen("");
}

TEST(ScriptSelfDestruction, ScriptableObjectDestroyingItselfWhenDisabledIsReportedGone)
{
    MonoScript* script = CreateMonoScriptForClass(TestClass("DisablingDestroysSelf"));
    MonoBehaviour* asset = static_cast<MonoBehaviour*>(
        CreateObjectFromClassID(MonoBehaviour::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    const int32_t id = asset->GetInstanceID();
    asset->SetScript(script->GetInstanceID());
    asset->PostLoad(4);
    TakeTrace();
    EXPECT_FALSE(asset->DisableScriptableObject());
    EXPECT_EQ(nullptr, ObjectFromInstanceID(id));
    EXPECT_EQ("OnDisable;OnDisable;OnDestroy;", TakeTrace());
}

TEST(ScriptSelfDestruction, ScriptDestroyingItselfWhenItsScriptIsReplacedIsNotRebound)
{
    auto setWhen = [](const char* when)
    {
        ScriptingInvocation set(TestClass("DestroysSelfWhen"), "SetWhen");
        set.arguments.AddString(when);
        set.InvokeDefault();
    };
    setWhen("OnDisable");
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("DestroysSelfWhen");
    MonoScript* other = CreateMonoScriptForClass(TestClass("LifecycleProbe"));
    TakeTrace();
    behaviour->SetScript(other->GetInstanceID());
    EXPECT_EQ(0, object.go->GetComponentCount());
    // The old script is disabled and destroyed; the new one is never made.
    EXPECT_EQ("OnDisable;OnDisable;OnDestroy;", TakeTrace());
    setWhen("");
}

TEST(ScriptDestroy, DelayedDestroyGoesThroughTheCheckedDestruction)
{
    struct Case
    {
        const char* what;
        const char* trace; // from the call through one frame
        bool gameObjectLives;
        int components; // left on the game object when it lives
        const char* error;
    } cases[] = {
        // Disabled at once, told of its destruction in the next pass.
        {"component", "OnDisable;OnDestroy;", true, 1, nullptr},
        {"scriptable object", "asset:OnEnable;asset:OnDisable;asset:OnDestroy;", true, 2, nullptr},
        // Refused: the game object and its child keep their transforms.
        {"transform", "", true, 2, "Can't destroy Transform component of 'Parent'"},
        {"game object", "OnDisable;OnDestroy;", false, 0, nullptr},
        // Repeated destroys of what is already on its way are one destruction.
        {"game object and itself twice", "OnDisable;OnDestroy;", false, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        Korva::GameObject* parent = CreateGameObjectWithComponents("Parent", "Transform", nullptr);
        Korva::GameObject* child = CreateGameObjectWithComponents("Child", "Transform", nullptr);
        Transform* parentTransform = static_cast<Transform*>(parent->GetTransformPtr());
        ASSERT_TRUE(static_cast<Transform*>(child->GetTransformPtr())->Reparent(parentTransform));
        const int32_t parentID = parent->GetInstanceID(), childID = child->GetInstanceID();
        MonoScript* script = CreateMonoScriptForClass(TestClass("DelayedDestroyer"));
        CreateMonoScriptForClass(TestClass("DestroyedAsset"));
        MonoBehaviour* destroyer = static_cast<MonoBehaviour*>(
            AddComponentByClassID(*parent, MonoBehaviour::GetClassIDStatic(), script, nullptr));
        destroyer->SetScript(script->GetInstanceID());
        destroyer->PostLoad(4);
        TakeTrace();

        LogCapture capture;
        ScriptingArgumentList arguments;
        arguments.AddString(c.what);
        CallOn(destroyer, "DestroyNow", &arguments);
        const std::string trace = TakeTrace() + RunFrames(1, 0.02f)[0];
        const std::string log = capture.Text();
        EXPECT_EQ(c.trace, trace) << c.what;
        if (c.error)
            EXPECT_TRUE(Has(log, c.error)) << c.what << ": " << log;
        else
            EXPECT_FALSE(Has(log, "rror")) << c.what << ": " << log;

        EXPECT_EQ(c.gameObjectLives, ObjectFromInstanceID(parentID) != nullptr) << c.what;
        EXPECT_EQ(c.gameObjectLives, ObjectFromInstanceID(childID) != nullptr) << c.what;
        if (c.gameObjectLives)
        {
            EXPECT_EQ(c.components, parent->GetComponentCount()) << c.what;
            ASSERT_EQ(parentTransform, parent->GetTransformPtr()) << c.what;
            ASSERT_EQ(1, parentTransform->GetChildCount()) << c.what;
            EXPECT_EQ(child, &parentTransform->GetChild(0)->GetGameObject()) << c.what;
            DestroyObjectChecked(parent, false);
        }
        TakeTrace();
    }
}

TEST(ScriptBehaviours, ExceptionsInStartAndInACoroutineAreLoggedWithScriptFramesOnly)
{
    const ScriptRun run = RunScriptLogged("ThrowingStartAndRoutine", 3, 0.02f);
    // The coroutine's first step runs inside Start before it throws; the
    // routine fails in the next frame and Update goes on every frame.
    EXPECT_EQ((std::vector<std::string>{"r0;Start;Update;", "Update;", "Update;"}), run.traces);
    EXPECT_TRUE(Has(run.log, "ArgumentException: start boom\nKorvaTests.ThrowingStartAndRoutine:Start() (at "))
        << run.log;
    EXPECT_TRUE(Has(run.log, "InvalidOperationException: routine boom\nKorvaTests.ThrowingStartAndRoutine:Fail() (at "))
        << run.log;
    EXPECT_TRUE(Has(run.log, "\nKorvaTests.ThrowingStartAndRoutine+<Routine>c__Iterator0:MoveNext() (at ")) << run.log;
    // The engine's coroutine driver and the runtime's entry leave no frame.
    EXPECT_FALSE(Has(run.log, "KorvaEngine.")) << run.log;
    EXPECT_FALSE(Has(run.log, "wrapper")) << run.log;
}

TEST(ScriptBehaviours, AnEngineExceptionRaisedInsideAnEngineCallPointsAtTheScriptsLine)
{
    const std::string log = RunScriptLogged("UndefinedTagUpdate", 1, 0.02f).log;
    // The runtime's native-call wrapper leaves no line, so the first frame
    // is the script's, and the entry's file and line are read from it.
    const size_t entry =
        log.find("KorvaException: Tag: NoSuchTag is not defined!\nKorvaTests.UndefinedTagUpdate:Update() (at ");
    ASSERT_NE(std::string::npos, entry) << log;
    const size_t at = log.find("(at ", entry) + 4;
    const std::string path = log.substr(at, log.find(':', at) - at);
    const std::string script = "/Tests/Mono/Scripts/Behaviours.cs";
    ASSERT_GT(path.size(), script.size()) << log;
    EXPECT_EQ(script, path.substr(path.size() - script.size())) << log;
    EXPECT_TRUE(Has(log, "(Filename: " + path + " Line: ")) << log;
    EXPECT_FALSE(Has(log, "wrapper")) << log;
}

// The Update list from the second frame on calls its scripts straight
// through their records: the order and the skipping stay those of the list
// (one that throws is logged and the run goes on; one that disables or
// destroys itself is not called again and the next one still is; one added
// during the run first runs next frame, after the others; one destroyed
// before it was reached is not called).
TEST(ScriptBehaviours, UpdateListOrderAndSkippingHoldOnTheDirectCalls)
{
    TakeTrace();
    CallStatic("ListMember", "ResetLetters");
    TestGameObject object;
    for (int i = 0; i < 7; ++i)
        object.AddScript("ListMember");
    const ScriptRun run = RunFramesLogged(5, 0.02f);
    const std::vector<std::string>& traces = run.traces;
    const std::string& log = run.log;
    EXPECT_EQ((std::vector<std::string>{"A1;B1;C1;D1;E1;F1;G1;", "A2;B2;C2;D2;E2;F2;G2;", "A3;B3;C3;D3;E3;F3;",
                                        "A4;B4;E4;F4;N1;", "A5;B5;E5;F5;N2;"}),
              traces);
    EXPECT_EQ(1, CountOccurrences(log, "member boom")) << log;
    EXPECT_TRUE(Has(log, "KorvaTests.ListMember:Update() (at ")) << log;
    EXPECT_EQ(5u, CountInUpdateList());

    // Deactivating the game object takes them all out; activating it again
    // brings them back in their order.
    object.go->Deactivate(0);
    EXPECT_EQ((std::vector<std::string>{""}), RunFrames(1, 0.02f));
    object.go->Activate();
    EXPECT_EQ((std::vector<std::string>{"A6;B6;E6;F6;N3;"}), RunFrames(1, 0.02f));
}
