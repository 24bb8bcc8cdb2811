// 1,000 calls of a parameterless managed instance method (Base.Increment of
// the test scripts) per iteration:
//   - through ScriptingInvocationNoArgs as the player makes them (fast calls
//     off: the runtime's invoke);
//   - through the same invocation with the fast-call thunk switched on;
//   - a bare loop of the runtime's unmanaged thunk: the floor.
// And one Update step of the player loop over 1,000 script components whose
// Update is empty (the behaviour list calling each through its script's
// method table, which calls through the runtime's unmanaged thunk whatever
// the fast-call switch says), against its floor, a bare loop of 1,000
// unmanaged-thunk calls of the same empty method on the same instances, and
// against a bare loop of the runtime's invoke of that method (the way the
// per-frame calls went before they used the thunk).
// And making 1,000 managed instances of a class of a script's size (a dozen
// methods, field initialisers), each with its parameterless constructor
// run: looked up per instance among the class's methods and run through the
// runtime's invoke, against found once and run through the runtime's
// unmanaged thunk (as a script component's instance is now made).
// And the liveness walk over a graph of 10,000 managed objects (each with a
// reference, an inline struct and an array of structs), against its floor,
// the runtime's own full collection with the same graph alive, and both
// walks (from that root, and from the statics as an asset unload opens its
// walk) alternated with that floor in one run. And the asset unload over the
// 1,000 script components' objects against its floor, a walk of the object
// table and a full collection, alternated in one run. And the scripts'
// search for the objects of a script type among 1,010 script components,
// for 1,000 and for 10 of them, alternated with a managed array of the
// found instances (for the 10, picked from the 1,010 by class) and with a
// walk of a map like the object table's.

#include <benchmark/benchmark.h>

#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-gc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingBridgeInternalCalls.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethodHandle.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/UnloadManagedReferences.h"
#include "Runtime/Mono/korva_liveness.h"
#include "Runtime/Player/Loading/UnloadUnusedAssets.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/Behaviour/BehaviourManager.h"
#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Runtime/Player/Time/PlayerClock.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "bench/ScriptingBenchSupport.h"

namespace
{
const int kCalls = 1000;

double s_Clock = 0.0;
double ReadClock()
{
    return s_Clock;
}

template <class T> void MakeManager(int index)
{
    Object* manager = CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault);
    manager->Reset();
    SetGameManagerAtIndex(index, manager);
}

using ScriptingBench::Fail;

// The engine's object model with the player's and the scripting bridge's
// classes, the player's frame managers and the managed runtime, whose script
// manager loads the engine assembly, the test scripts and the bench scripts
// from a data folder of its own.
struct Fixture
{
    MonoClass* base = nullptr;
    MonoObject* instance = nullptr;
    ScriptingGCHandle handle = 0;
    ScriptingMethodFactory_Mono factory;
    MonoManager* manager = nullptr;
    std::vector<MonoBehaviour*> behaviours;

    Fixture()
    {
        const std::string dataFolder = ScriptingBench::MakeDataFolder((std::string(KORVA_MANAGED_DIR) + "/KorvaEngine.dll").c_str(),
                                                                      {SCRIPTING_TEST_SCRIPTS_DLL, BENCH_SCRIPTS_DLL});
        const std::string managed = dataFolder + "/Managed";

        RecordMainThread();
        RegisterAndInitializeScriptingEngineClasses();
        s_Clock = 1.0;
        SetPlayerClockFunction(&ReadClock);
        MakeManager<TimeManager>(kTimeManager);
        MakeManager<DelayedCallManager>(kDelayedCallManager);
        MakeManager<BuildSettings>(kBuildSettings);

        SetRegisterInternalCallsFunction(&RegisterScriptingBridgeInternalCalls);
        SetScriptingDataFolder(dataFolder);
        if (!InitializeScriptingRuntime({managed, "/usr/lib/mono/4.5", "/usr/lib/mono/4.5/Facades"}, "/etc"))
            Fail("managed runtime failed to start");
        manager = static_cast<MonoManager*>(
            CreateObjectFromClassID(MonoManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        manager->SetAssemblyNames(
            {"KorvaEngine.dll", "KorvaEditor.dll", "ScriptingTestScripts.dll", "BenchScripts.dll"});
        manager->PostLoad(0);
        std::filesystem::remove_all(dataFolder);

        base = manager->FindClassInAssemblies("Base", "KorvaTests");
        if (!base)
            Fail((std::string("cannot find KorvaTests.Base in ") + SCRIPTING_TEST_SCRIPTS_DLL).c_str());
        instance = mono_object_new(mono_domain_get(), base);
        mono_runtime_object_init(instance);
        handle = ScriptingGCHandleNew(instance); // keeps it in place
    }

    // 1,000 active game objects, each with a script component of the empty
    // Update script, bound and woken the way run-time code adds them; the
    // first frame runs their delayed starts.
    void MakeBehaviours()
    {
        if (!behaviours.empty())
            return;
        MonoClass* klass = manager->FindClassInAssemblies("EmptyUpdate", "KorvaBench");
        if (!klass)
            Fail((std::string("cannot find KorvaBench.EmptyUpdate in ") + BENCH_SCRIPTS_DLL).c_str());
        MonoScript* script = CreateMonoScriptForClass(klass);
        for (int i = 0; i < 1000; ++i)
        {
            Korva::GameObject* go = CreateGameObjectWithComponents("Bench", nullptr);
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
                AddComponentByClassID(*go, MonoBehaviour::GetClassIDStatic(), script, nullptr));
            behaviour->SetScript(script->GetInstanceID());
            behaviour->PostLoad(4);
            if (!behaviour->GetInstance())
                Fail("a script component has no managed instance");
            behaviours.push_back(behaviour);
        }
        s_Clock += 0.02;
        PlayerLoop();
        if (GetBehaviourManager().CountBehaviours() != behaviours.size())
            Fail("the script components are not all in the Update list");
    }
};

Fixture& Get()
{
    static Fixture fixture;
    return fixture;
}

void InvocationPath(benchmark::State& state, bool fastCalls)
{
    Fixture& f = Get();
    SetScriptingFastCallsEnabled(fastCalls);
    ScriptingMethodHandle* method = f.factory.FindMethod(f.base, "Increment", 0);
    SetScriptingFastCallsEnabled(false);
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            ScriptingInvocationNoArgs invocation(method);
            invocation.object = f.instance;
            ScriptingExceptionPtr exception = nullptr;
            benchmark::DoNotOptimize(invocation.Invoke(&exception));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    f.factory.ReleaseHandle(method);
}

void BM_InvocationRuntimeInvoke(benchmark::State& state)
{
    InvocationPath(state, false);
}
BENCHMARK(BM_InvocationRuntimeInvoke);

void BM_InvocationFastCallThunk(benchmark::State& state)
{
    InvocationPath(state, true);
}
BENCHMARK(BM_InvocationFastCallThunk);

void ConstructInstances(benchmark::State& state, bool foundOnce)
{
    Fixture& f = Get();
    MonoClass* klass = f.manager->FindClassInAssemblies("ConstructedScript", "KorvaBench");
    if (!klass)
        Fail((std::string("cannot find KorvaBench.ConstructedScript in ") + BENCH_SCRIPTS_DLL).c_str());
    bool complete = false;
    ScriptingMethodPtr found = FindParameterlessConstructor(klass, &complete);
    if (!found || !complete)
        Fail("KorvaBench.ConstructedScript has no parameterless constructor");
    ScriptingMethodHandle* constructor = f.factory.CreateHandle(found);
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            ScriptingObjectPtr instance = CreateScriptingInstance(klass);
            ScriptingExceptionPtr exception = nullptr;
            if (foundOnce)
                RunFoundParameterlessConstructor(constructor, instance, &exception);
            else
                RunParameterlessConstructor(instance, &exception);
            if (exception)
                Fail("the constructor threw");
            benchmark::DoNotOptimize(instance);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    f.factory.ReleaseHandle(constructor);
}

void BM_ConstructorLookedUpAndInvoked(benchmark::State& state)
{
    ConstructInstances(state, false);
}
BENCHMARK(BM_ConstructorLookedUpAndInvoked);

void BM_ConstructorFoundOnceThroughThunk(benchmark::State& state)
{
    ConstructInstances(state, true);
}
BENCHMARK(BM_ConstructorFoundOnceThroughThunk);

void BM_BareUnmanagedThunkLoop(benchmark::State& state)
{
    Fixture& f = Get();
    MonoMethod* method = mono_class_get_method_from_name(f.base, "Increment", 0);
    typedef int (*Thunk)(MonoObject*, MonoException**);
    Thunk thunk = (Thunk)mono_method_get_unmanaged_thunk(method);
    for (auto _ : state)
    {
        for (int i = 0; i < kCalls; ++i)
        {
            MonoException* exception = nullptr;
            benchmark::DoNotOptimize(thunk(f.instance, &exception));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_BareUnmanagedThunkLoop);

// The player loop's Update step: the Update list calls each of the 1,000
// script components, which calls its script's Update through the method
// table (instance, game-object and start checks included).
void BM_ScriptUpdateThroughBehaviourList(benchmark::State& state)
{
    Fixture& f = Get();
    f.MakeBehaviours();
    for (auto _ : state)
        GetBehaviourManager().RunList();
    state.SetItemsProcessed(state.iterations() * int64_t(f.behaviours.size()));
}
BENCHMARK(BM_ScriptUpdateThroughBehaviourList);

// The managed instances of the 1,000 script components and their script's
// empty Update, for the bare loops.
MonoMethod* ScriptInstancesAndTheirUpdate(std::vector<MonoObject*>& instances)
{
    Fixture& f = Get();
    f.MakeBehaviours();
    for (MonoBehaviour* behaviour : f.behaviours)
        instances.push_back(behaviour->GetInstance());
    return mono_class_get_method_from_name(mono_object_get_class(instances[0]), "Update", 0);
}

// The floor: the same empty Update called on the same 1,000 instances
// through its unmanaged thunk, in a bare loop.
void BM_ScriptUpdateBareThunkLoop(benchmark::State& state)
{
    std::vector<MonoObject*> instances;
    MonoMethod* update = ScriptInstancesAndTheirUpdate(instances);
    typedef void (*Thunk)(MonoObject*, MonoException**);
    Thunk thunk = (Thunk)mono_method_get_unmanaged_thunk(update);
    for (auto _ : state)
    {
        for (MonoObject* instance : instances)
        {
            MonoException* exception = nullptr;
            thunk(instance, &exception);
            benchmark::DoNotOptimize(exception);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(instances.size()));
}
BENCHMARK(BM_ScriptUpdateBareThunkLoop);

// The floor of the player's call path with fast calls off: the runtime's
// invoke of the same empty Update on the same 1,000 instances, in a bare
// loop, without arguments.
void BM_ScriptUpdateBareRuntimeInvokeLoop(benchmark::State& state)
{
    std::vector<MonoObject*> instances;
    MonoMethod* update = ScriptInstancesAndTheirUpdate(instances);
    for (auto _ : state)
    {
        for (MonoObject* instance : instances)
        {
            MonoObject* exception = nullptr;
            mono_runtime_invoke(update, instance, nullptr, &exception);
            benchmark::DoNotOptimize(exception);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(instances.size()));
}
BENCHMARK(BM_ScriptUpdateBareRuntimeInvokeLoop);

const int kGraphNodes = 10000;

// The graph of the bench scripts, held by a GC handle.
ScriptingGCHandle LivenessGraph()
{
    static ScriptingGCHandle graph = 0;
    if (graph)
        return graph;
    Fixture& f = Get();
    MonoClass* klass = f.manager->FindClassInAssemblies("LivenessGraph", "KorvaBench");
    if (!klass)
        Fail((std::string("cannot find KorvaBench.LivenessGraph in ") + BENCH_SCRIPTS_DLL).c_str());
    MonoMethod* build = mono_class_get_method_from_name(klass, "Build", 1);
    int count = kGraphNodes;
    void* arguments[] = {&count};
    MonoObject* exception = nullptr;
    MonoObject* nodes = mono_runtime_invoke(build, nullptr, arguments, &exception);
    if (!nodes || exception)
        Fail("the graph could not be built");
    graph = ScriptingGCHandleNew(nodes);
    return graph;
}

void CountReached(MonoObject**, int count, void* total)
{
    *static_cast<int64_t*>(total) += count;
}

// One walk from the node array: every node and its struct array reached,
// listed and reported (a null filter), then the state closed.
void BM_LivenessWalkFromRoot(benchmark::State& state)
{
    ScriptingGCHandle graph = LivenessGraph();
    int64_t reached = 0;
    for (auto _ : state)
    {
        LivenessState* walk = korva_liveness_begin(nullptr, kGraphNodes * 2, &CountReached, &reached);
        korva_liveness_from_root(ScriptingGCHandleGetTarget(graph), walk);
        korva_liveness_end(walk);
    }
    if (reached != int64_t(state.iterations()) * kGraphNodes * 2)
        Fail("the walk did not reach every node and struct array");
    state.SetItemsProcessed(state.iterations() * kGraphNodes * 2);
}
BENCHMARK(BM_LivenessWalkFromRoot);

// The floor: the runtime's full collection, which marks the same graph.
void BM_LivenessFloorFullCollection(benchmark::State& state)
{
    LivenessGraph();
    for (auto _ : state)
        mono_gc_collect(mono_gc_max_generation());
    state.SetItemsProcessed(state.iterations() * kGraphNodes * 2);
}
BENCHMARK(BM_LivenessFloorFullCollection);

// The walk from the graph's root and the full collection alternated in
// short shuffled rounds (bench/AlternatedPair.h): the median of the rounds'
// ratios, with the walk from the statics of the loaded script assemblies
// (as an asset unload opens its walk) timed in the same rounds against the
// same floor.
void BM_LivenessWalkOverFullCollection(benchmark::State& state)
{
    ScriptingGCHandle graph = LivenessGraph();
    int64_t reached = 0, fromStatics = 0;
    const auto walk = [&]
    {
        LivenessState* state = korva_liveness_begin(nullptr, kGraphNodes * 2, &CountReached, &reached);
        korva_liveness_from_root(ScriptingGCHandleGetTarget(graph), state);
        korva_liveness_end(state);
    };
    const auto statics = [&]
    {
        LivenessState* state = korva_liveness_begin(nullptr, kGraphNodes * 2, &CountReached, &fromStatics);
        korva_liveness_from_statics(state);
        korva_liveness_end(state);
    };
    const auto collect = [] { mono_gc_collect(mono_gc_max_generation()); };
    AlternatedPairResult fromRoot, fromStaticsPair;
    for (auto _ : state)
    {
        fromRoot = RunAlternatedPair(walk, collect, KorvaBenchCount(21, 1), KorvaBenchCount(10, 1));
        fromStaticsPair = RunAlternatedPair(statics, collect, KorvaBenchCount(21, 1), KorvaBenchCount(10, 1));
    }
    if (reached == 0 || reached % (kGraphNodes * 2) != 0)
        Fail("the walk did not reach every node and struct array");
    state.counters["root_ratio_to_collection"] = fromRoot.ratio;
    state.counters["root_walk_us"] = fromRoot.firstNs / 1000;
    state.counters["collection_us"] = fromRoot.secondNs / 1000;
    state.counters["statics_ratio_to_collection"] = fromStaticsPair.ratio;
    state.counters["statics_walk_us"] = fromStaticsPair.firstNs / 1000;
}
BENCHMARK(BM_LivenessWalkOverFullCollection)->Iterations(1)->Unit(benchmark::kMillisecond);

// The scripts' search for the objects of a script type (Object.
// FindObjectsOfType, the active ones) among the 1,000 script components of
// the empty Update and 10 of another script, alternated in short shuffled
// rounds with its floor: for the 1,000, a managed array filled with them;
// for the 10, a bare loop over the 1,010 instances that picks the 10 by
// class and a managed array of them. Each is also alternated with the walk
// the search began with before the table listed its objects by class:
// every bucket of a map like the table's (the same objects in a map sized
// as the table is made), each object's class read.
void BM_FindObjectsOfTypeOverFloor(benchmark::State& state)
{
    Fixture& f = Get();
    f.MakeBehaviours();
    MonoClass* common = mono_object_get_class(f.behaviours[0]->GetInstance());
    MonoClass* sought = f.manager->FindClassInAssemblies("SoughtScript", "KorvaBench");
    if (!sought)
        Fail((std::string("cannot find KorvaBench.SoughtScript in ") + BENCH_SCRIPTS_DLL).c_str());
    static std::vector<MonoObject*> soughtInstances;
    if (soughtInstances.empty())
    {
        MonoScript* script = CreateMonoScriptForClass(sought);
        for (int i = 0; i < 10; ++i)
        {
            Korva::GameObject* go = CreateGameObjectWithComponents("Sought", nullptr);
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
                AddComponentByClassID(*go, MonoBehaviour::GetClassIDStatic(), script, nullptr));
            behaviour->SetScript(script->GetInstanceID());
            behaviour->PostLoad(4);
            soughtInstances.push_back(behaviour->GetInstance());
        }
    }
    std::vector<MonoObject*> instances, everyInstance;
    for (MonoBehaviour* behaviour : f.behaviours)
        instances.push_back(behaviour->GetInstance());
    everyInstance = instances;
    everyInstance.insert(everyInstance.end(), soughtInstances.begin(), soughtInstances.end());
    uintptr_t foundCommon = 0, foundSought = 0;
    const auto searchCommon = [&]
    {
        MonoArray* array = FindAllObjectsOfType(common, 1);
        foundCommon = array ? mono_array_length(array) : 0;
        benchmark::DoNotOptimize(array);
    };
    const auto searchSought = [&]
    {
        MonoArray* array = FindAllObjectsOfType(sought, 1);
        foundSought = array ? mono_array_length(array) : 0;
        benchmark::DoNotOptimize(array);
    };
    const auto fill = [&]
    {
        MonoArray* array = mono_array_new(mono_domain_get(), common, instances.size());
        for (size_t i = 0; i < instances.size(); ++i)
            mono_array_setref(array, i, instances[i]);
        benchmark::DoNotOptimize(array);
    };
    std::vector<MonoObject*> picked;
    const auto pick = [&]
    {
        picked.clear();
        for (MonoObject* instance : everyInstance)
            if (mono_object_get_class(instance) == sought)
                picked.push_back(instance);
        MonoArray* array = mono_array_new(mono_domain_get(), sought, picked.size());
        for (size_t i = 0; i < picked.size(); ++i)
            mono_array_setref(array, i, picked[i]);
        benchmark::DoNotOptimize(array);
    };
    dynamic_array<Object*> all(kMemTempAlloc);
    FindObjectsOfClass(0, &all, false);
    InstanceIDMap walked(0x20000);
    walked.set_empty_key(-1);
    walked.set_deleted_key(-2);
    for (Object* object : all)
        walked.insert(std::make_pair(object->GetInstanceID(), object));
    const auto mapWalk = [&]
    {
        size_t behaviours = 0;
        for (InstanceIDMap::const_iterator it = walked.begin(); it != walked.end(); ++it)
            behaviours += it->second->IsDerivedFrom(MonoBehaviour::GetClassIDStatic());
        benchmark::DoNotOptimize(behaviours);
    };
    AlternatedPairResult commonOverFloor, soughtOverFloor, soughtOverWalk;
    for (auto _ : state)
    {
        commonOverFloor = RunAlternatedPair(searchCommon, fill, KorvaBenchCount(21, 1), KorvaBenchCount(10, 1));
        soughtOverFloor = RunAlternatedPair(searchSought, pick, KorvaBenchCount(21, 1), KorvaBenchCount(10, 1));
        soughtOverWalk = RunAlternatedPair(searchSought, mapWalk, KorvaBenchCount(21, 1), KorvaBenchCount(10, 1));
    }
    if (foundCommon != f.behaviours.size() || foundSought != soughtInstances.size() ||
        picked.size() != soughtInstances.size())
        Fail("the search did not find every script component of its type");
    state.counters["common_us"] = commonOverFloor.firstNs / 1e3;
    state.counters["common_ratio_to_fill"] = commonOverFloor.ratio;
    state.counters["sought_us"] = soughtOverFloor.firstNs / 1e3;
    state.counters["sought_ratio_to_pick"] = soughtOverFloor.ratio;
    state.counters["map_walk_us"] = soughtOverWalk.secondNs / 1e3;
    state.counters["sought_ratio_to_map_walk"] = soughtOverWalk.ratio;
    state.counters["objects"] = double(GetObjectTableSize());
}
BENCHMARK(BM_FindObjectsOfTypeOverFloor)->Iterations(1)->Unit(benchmark::kMillisecond);

int SilentConsole(int, const char*, va_list)
{
    return 0;
}

// Times the asset unload (managed references followed) alternated with its
// floor, a walk of the object table and a full managed collection; fails
// when the unload deleted any of the `live` objects the scripts hold. The
// first unload takes whatever the earlier benches left unused. Its report
// lines are kept off the output while it runs.
void TimeUnloadOverFloor(benchmark::State& state, size_t live, const char* deletedHeld)
{
    const auto unload = [] { UnloadUnusedAssets(kUnloadFollowManagedReferences); };
    const auto floor = []
    {
        dynamic_array<Object*> all(kMemTempAlloc);
        FindObjectsOfClass(0, &all, false);
        benchmark::DoNotOptimize(all.data());
        mono_gc_collect(mono_gc_max_generation());
    };
    SetConsoleHook(&SilentConsole);
    unload();
    const size_t kept = GetObjectTableSize();
    AlternatedPairResult result;
    for (auto _ : state)
        result = RunAlternatedPair(unload, floor, KorvaBenchCount(21, 1), KorvaBenchCount(3, 1));
    SetConsoleHook(nullptr);
    if (GetObjectTableSize() != kept || kept + 100 < live)
        Fail(deletedHeld);
    state.counters["ratio_to_floor"] = result.ratio;
    state.counters["unload_ms"] = result.firstNs / 1e6;
    state.counters["floor_ms"] = result.secondNs / 1e6;
    state.counters["objects"] = double(kept);
}

// The asset unload as a screen change runs it (the managed references
// followed) over the 1,000 script components' game objects, alternated in
// short shuffled rounds with its floor: one walk of the whole object table
// and one full collection of the managed heap, the two heaps' bare marks.
// Its report lines are kept off the output while it runs.
void BM_UnloadUnusedAssetsOverFloor(benchmark::State& state)
{
    Fixture& f = Get();
    f.MakeBehaviours();
    LivenessGraph();
    InstallUnloadManagedReferenceWalker();
    const size_t live = GetObjectTableSize();
    TimeUnloadOverFloor(state, live, "the unload deleted objects that the script components hold");
}
BENCHMARK(BM_UnloadUnusedAssetsOverFloor)->Iterations(1)->Unit(benchmark::kMillisecond);

// The asset unload with 1,000 more game objects, each with a script
// component whose serialised fields are an engine object and a list of 8
// records, each record holding one of 100 text assets (the scripts' fields
// cannot be copied directly), alternated with the same floor as above.
void BM_UnloadOverScriptRecordsOverFloor(benchmark::State& state)
{
    const int kTextAssetClassID = 49;
    Fixture& f = Get();
    f.MakeBehaviours();
    LivenessGraph();
    InstallUnloadManagedReferenceWalker();
    static std::vector<MonoBehaviour*> holders;
    if (holders.empty())
    {
        MonoClass* klass = f.manager->FindClassInAssemblies("RecordHolder", "KorvaBench");
        if (!klass)
            Fail((std::string("cannot find KorvaBench.RecordHolder in ") + BENCH_SCRIPTS_DLL).c_str());
        MonoMethod* fill = mono_class_get_method_from_name(klass, "Fill", 2);
        MonoScript* script = CreateMonoScriptForClass(klass);
        MonoArray* targets = mono_array_new(mono_domain_get(), f.manager->GetClassForClassID(0), 100);
        ScriptingGCHandle held = ScriptingGCHandleNew((MonoObject*)targets);
        for (int i = 0; i < 100; ++i)
            mono_array_setref(targets, i,
                              GetOrCreateManagedWrapper(
                                  CreateObjectFromClassID(kTextAssetClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        for (int i = 0; i < 1000; ++i)
        {
            Korva::GameObject* go = CreateGameObjectWithComponents("Holder", nullptr);
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
                AddComponentByClassID(*go, MonoBehaviour::GetClassIDStatic(), script, nullptr));
            behaviour->SetScript(script->GetInstanceID());
            behaviour->PostLoad(4);
            if (!behaviour->GetInstance())
                Fail("a record holder has no managed instance");
            int count = 8;
            void* arguments[] = {targets, &count};
            MonoObject* exception = nullptr;
            mono_runtime_invoke(fill, behaviour->GetInstance(), arguments, &exception);
            if (exception)
                Fail("a record holder could not be filled");
            holders.push_back(behaviour);
        }
        ScriptingGCHandleRelease(held);
    }
    const size_t live = GetObjectTableSize();
    TimeUnloadOverFloor(state, live, "the unload deleted objects that the record holders hold");
}
BENCHMARK(BM_UnloadOverScriptRecordsOverFloor)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
