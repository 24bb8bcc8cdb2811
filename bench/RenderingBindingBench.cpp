// Rendering internal calls from a script loop, 10 million calls per
// iteration:
//   - Mesh.vertexCount on a managed mesh that holds its native pointer (the
//     common path: one test of the cached pointer);
//   - the same getter on a managed mesh that holds only the instance id (the
//     id-table lookup and the class test);
//   - an empty internal call of the same shape through the same outer entry:
//     the floor.
// And Mesh.vertices of a 65,000-vertex mesh against its floor, Marshal.Copy
// of the same 780,000 bytes into a new array. Each case is also timed
// alternated with its floor in short shuffled rounds (bench/AlternatedPair.h).

#include <benchmark/benchmark.h>

#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Geometry/GeometryClassRegistration.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBridgeInternalCalls.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Time/PlayerClock.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "bench/ScriptingBenchSupport.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
const int kGetterCalls = 10000000;
const int kMeshVertices = 65000;

double s_Clock = 1.0;
double ReadClock()
{
    return s_Clock;
}

using ScriptingBench::Fail;

template <class T> void MakeManager(int index)
{
    Object* manager = CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault);
    manager->Reset();
    SetGameManagerAtIndex(index, manager);
}

int EmptyCall(ScriptingObjectPtr)
{
    return 1;
}

void RegisterBenchInternalCalls()
{
    RegisterScriptingBridgeInternalCalls();
    RegisterEngineApiInternalCalls();
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaBench.RenderingCalls::EmptyCall", EmptyCall);
}

// The engine's object model with the geometry classes, the managed runtime
// with the engine API's calls, and two managed faces of one 65,000-vertex
// mesh: its own wrapper and a second object that holds only its id.
struct Fixture
{
    MonoManager* manager = nullptr;
    MonoClass* calls = nullptr;
    Mesh* mesh = nullptr;
    ScriptingGCHandle wrapper = 0;
    ScriptingGCHandle idOnly = 0;
    std::vector<float> positions;

    Fixture()
    {
        const std::string dataFolder =
            ScriptingBench::MakeDataFolder((std::string(KORVA_MANAGED_DIR) + "/KorvaEngine.dll").c_str(), {BENCH_SCRIPTS_DLL});
        const std::string managed = dataFolder + "/Managed";

        RecordMainThread();
        RegisterAndInitializeScriptingEngineClasses({&RecordGeometryClasses});
        SetPlayerClockFunction(&ReadClock);
        MakeManager<TimeManager>(kTimeManager);
        MakeManager<DelayedCallManager>(kDelayedCallManager);
        MakeManager<BuildSettings>(kBuildSettings);

        SetRegisterInternalCallsFunction(&RegisterBenchInternalCalls);
        SetScriptingDataFolder(dataFolder);
        if (!InitializeScriptingRuntime({managed, "/usr/lib/mono/4.5", "/usr/lib/mono/4.5/Facades"}, "/etc"))
            Fail("managed runtime failed to start");
        manager = static_cast<MonoManager*>(
            CreateObjectFromClassID(MonoManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        manager->SetAssemblyNames({"KorvaEngine.dll", "KorvaEditor.dll", "BenchScripts.dll"});
        manager->PostLoad(0);
        std::filesystem::remove_all(dataFolder);

        calls = manager->FindClassInAssemblies("RenderingCalls", "KorvaBench");
        if (!calls)
            Fail((std::string("cannot find KorvaBench.RenderingCalls in ") + BENCH_SCRIPTS_DLL).c_str());

        mesh = static_cast<Mesh*>(
            CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        positions.resize(size_t(kMeshVertices) * 3);
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = float(i % 97);
        mesh->SetVertices(reinterpret_cast<const Vector3f*>(positions.data()), kMeshVertices);
        if (mesh->GetVertexCount() != uint32_t(kMeshVertices))
            Fail("the mesh did not take its vertices");

        ScriptingObjectPtr own = GetOrCreateManagedWrapper(mesh);
        if (!own || GetCachedNativePointer(own) != mesh)
            Fail("the mesh has no linked managed object");
        wrapper = ScriptingGCHandleNew(own);
        ScriptingObjectPtr second = mono_object_new(mono_domain_get(), GetManagedObjectClass(own));
        SetScriptingObjectInstanceID(second, mesh->GetInstanceID());
        idOnly = ScriptingGCHandleNew(second);
    }

    int Run(const char* method, void** arguments, int argumentCount)
    {
        MonoMethod* m = mono_class_get_method_from_name(calls, method, argumentCount);
        if (!m)
            Fail(method);
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(m, nullptr, arguments, &exception);
        if (exception || !result)
            Fail("a benchmark loop raised");
        return *static_cast<int*>(mono_object_unbox(result));
    }

    int RunOnMesh(const char* method, ScriptingGCHandle target, int count)
    {
        void* arguments[] = {ScriptingGCHandleGetTarget(target), &count};
        return Run(method, arguments, 2);
    }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// One script loop of `calls` getter calls, its sum checked.
void GetterLoop(Fixture& f, const char* method, bool throughID, int calls)
{
    // The loops sum what each call returns in wrapping 32-bit arithmetic.
    const uint32_t perCall = method[0] == 'E' ? 1u : uint32_t(kMeshVertices);
    const int expected = int(uint32_t(uint64_t(calls) * perCall));
    if (f.RunOnMesh(method, throughID ? f.idOnly : f.wrapper, calls) != expected)
        Fail("a getter loop returned the wrong sum");
}

void RunGetterLoop(benchmark::State& state, const char* method, bool throughID)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
        GetterLoop(f, method, throughID, kGetterCalls);
    state.SetItemsProcessed(state.iterations() * kGetterCalls);
}

void VerticesOnce(Fixture& f)
{
    if (f.RunOnMesh("Vertices", f.wrapper, 1) != kMeshVertices)
        Fail("Mesh.vertices returned the wrong length");
}

void MarshalCopyOnce(Fixture& f)
{
    void* source = f.positions.data();
    int floats = kMeshVertices * 3;
    int count = 1;
    void* arguments[] = {&source, &floats, &count};
    if (f.Run("MarshalCopies", arguments, 3) != kMeshVertices)
        Fail("the copy loop returned the wrong length");
}

void BM_GetterThroughCachedPointer(benchmark::State& state)
{
    RunGetterLoop(state, "Getters", false);
}
BENCHMARK(BM_GetterThroughCachedPointer)->Unit(benchmark::kMillisecond);

void BM_GetterThroughInstanceID(benchmark::State& state)
{
    RunGetterLoop(state, "Getters", true);
}
BENCHMARK(BM_GetterThroughInstanceID)->Unit(benchmark::kMillisecond);

void BM_EmptyInternalCallFloor(benchmark::State& state)
{
    RunGetterLoop(state, "EmptyCalls", false);
}
BENCHMARK(BM_EmptyInternalCallFloor)->Unit(benchmark::kMillisecond);

void BM_MeshVertices65k(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
        VerticesOnce(f);
    state.SetBytesProcessed(state.iterations() * int64_t(kMeshVertices) * 12);
}
BENCHMARK(BM_MeshVertices65k)->Unit(benchmark::kMicrosecond);

void BM_MarshalCopy65kFloor(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
        MarshalCopyOnce(f);
    state.SetBytesProcessed(state.iterations() * int64_t(kMeshVertices) * 12);
}
BENCHMARK(BM_MarshalCopy65kFloor)->Unit(benchmark::kMicrosecond);

// The getters against the empty call, a million calls a round, and the
// vertices against the copy, each pair alternated.
void BM_RenderingCallsOverFloors(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const int calls = KorvaBenchCount(1000000, 1000), rounds = KorvaBenchCount(21, 1);
    AlternatedPairResult cached, throughID, vertices;
    for (auto _ : state)
    {
        cached = RunAlternatedPair([&] { GetterLoop(f, "Getters", false, calls); },
                                   [&] { GetterLoop(f, "EmptyCalls", false, calls); }, rounds, 1);
        throughID = RunAlternatedPair([&] { GetterLoop(f, "Getters", true, calls); },
                                      [&] { GetterLoop(f, "EmptyCalls", false, calls); }, rounds, 1);
        vertices = RunAlternatedPair([&] { VerticesOnce(f); }, [&] { MarshalCopyOnce(f); }, rounds,
                                     KorvaBenchCount(20, 1));
    }
    // Per call for the getters, per copy for the vertices.
    SetAlternatedPairCounters(state, "cached_pointer_over_empty", "cached_pointer_ns", "empty_call_ns", cached,
                              double(calls));
    SetAlternatedPairCounters(state, "instance_id_over_empty", "instance_id_ns", "empty_call_ns", throughID,
                              double(calls));
    SetAlternatedPairCounters(state, "vertices_over_marshal_copy", "vertices_us", "marshal_copy_us", vertices, 1e3);
}
BENCHMARK(BM_RenderingCallsOverFloors)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

BENCHMARK_MAIN();
