// One frame of the player loop with native behaviours in the Update,
// FixedUpdate and LateUpdate lists, and a frame that runs 10,000 delayed
// calls. The clock advances one fixed step per frame, so each frame runs one
// fixed step as a steady 50 Hz game does.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Player/Behaviour/Behaviour.h"
#include "Runtime/Player/Behaviour/BehaviourManager.h"
#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Runtime/Player/Time/PlayerClock.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
double s_Now = 0.0;
double ReadClock()
{
    return s_Now;
}

// A native behaviour in all three lists that does a little work per call.
class CountingBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(CountingBehaviour, Behaviour, 227, "CountingBehaviour", false)
public:
    CountingBehaviour(MemLabel label, ObjectCreationMode mode)
        : Behaviour(label, mode), m_Update(this), m_Fixed(this), m_Late(this)
    {
    }
    int m_Key = 0;
    void Update() override { benchmark::DoNotOptimize(++m_Count); }
    void FixedUpdate() override { benchmark::DoNotOptimize(++m_Count); }
    void LateUpdate() override { benchmark::DoNotOptimize(++m_Count); }

protected:
    void AddToManager() override
    {
        GetBehaviourManager().AddBehaviour(m_Update, m_Key);
        GetFixedBehaviourManager().AddBehaviour(m_Fixed, m_Key);
        GetLateBehaviourManager().AddBehaviour(m_Late, m_Key);
    }
    void RemoveFromManager() override
    {
        GetBehaviourManager().RemoveBehaviour(m_Update);
        GetFixedBehaviourManager().RemoveBehaviour(m_Fixed);
        GetLateBehaviourManager().RemoveBehaviour(m_Late);
    }

private:
    int m_Count = 0;
    BehaviourListNode m_Update, m_Fixed, m_Late;
};

// The object model with the player's classes, started once for the run.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RecordMainThread();
    ObjectModelStaticInitialize();
    RegisterPlayerClassModule();
    RecordAllClassEntries();
    RegisterClassCallbacks(CountingBehaviour::GetClassIDStatic(), &CountingBehaviour::RegisterClassInfo, nullptr,
                           nullptr, nullptr);
    InitializeRecordedClasses();
}

template <class T> T* Make()
{
    T* object =
        static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

struct World
{
    TimeManager* time;
    DelayedCallManager* calls;
    Korva::GameObject* holder;
    std::vector<Object*> objects;

    explicit World(int behaviourCount)
    {
        StartEngine();
        SetPlayerClockFunction(&ReadClock);
        time = Make<TimeManager>();
        calls = Make<DelayedCallManager>();
        SetGameManagerAtIndex(kTimeManager, time);
        SetGameManagerAtIndex(kDelayedCallManager, calls);
        holder = Make<Korva::GameObject>();
        holder->Activate();
        objects = {time, calls, holder};
        for (int i = 0; i < behaviourCount; ++i)
        {
            CountingBehaviour* b = Make<CountingBehaviour>();
            // A handful of execution-order keys, as scripts have.
            b->m_Key = (i % 4) * 100 - 100;
            holder->AttachComponent(*b);
            objects.push_back(b);
        }
    }
    ~World()
    {
        for (size_t i = objects.size(); i-- > 0;)
            DeleteObject(objects[i]);
        SetPlayerClockFunction(nullptr);
    }
    void Frame()
    {
        s_Now += 0.02;
        PlayerLoop();
    }
};

void BM_PlayerLoopFrame(benchmark::State& state)
{
    World world(int(state.range(0)));
    world.Frame();
    world.Frame();
    for (auto _ : state)
        world.Frame();
    state.counters["behaviours"] = double(state.range(0));
}
BENCHMARK(BM_PlayerLoopFrame)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void CountCall(Object*, void* data)
{
    ++*static_cast<int*>(data);
}

// 10,000 calls scheduled and run every frame (spread over the frame's
// passes by their modes), as coroutines and invokes produce them.
void BM_PlayerLoopFrameWithDelayedCalls(benchmark::State& state)
{
    World world(0);
    int ran = 0;
    const int modes[] = {kRunStartupFrame, kRunDynamicFrameRate, kRunFixedFrameRate | kRunDynamicFrameRate,
                         kEndOfFrame};
    world.Frame();
    world.Frame();
    for (auto _ : state)
    {
        for (int i = 0; i < 10000; ++i)
            world.calls->Schedule(CountCall, world.holder->GetInstanceID(), 0.0f, &ran, 0.0f, nullptr, modes[i & 3]);
        world.Frame();
    }
    if (world.calls->GetCallCount() != 0)
        state.SkipWithError("delayed calls left over after the frame");
    state.counters["calls/frame"] = 10000;
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_PlayerLoopFrameWithDelayedCalls)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
