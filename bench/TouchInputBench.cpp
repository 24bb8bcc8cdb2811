// Touch events through the shell into the touch records, the mouse emulation
// and the input manager: ten fingers moving every frame.
//   BM_TenFingersThroughTheShell: the device's events as the input source
//     delivers them (pixels), through the touch tracker and the main view's
//     callbacks, then the frame close (motion read, touch frame, mouse).
//   BM_TenFingersProcessTouches: the platform's one callback with all ten
//     moved touches, then the frame close: the touch layer's own cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Classes/KorvaAppController.h"
#include "Classes/KorvaView.h"
#include "Classes/MotionSensors.h"
#include "Classes/MouseEmulation.h"
#include "Classes/PlayerStartup.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/TouchInput.h"
#include "Platform/Input/InputSource.h"
#include "Platform/Input/PlatformTouch.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"

namespace
{
// Both cases share one input manager and one app controller, which StartInput and App build on
// first use and keep for the whole process. Each case therefore resets the touch layer, puts ten
// fingers down and closes one frame before its timed loop. An iteration then moves all ten,
// updates the touch frame, checks the record count and closes the frame, in that order.
const int kFingers = 10;

// The benchmark library may call a case several times while it settles the iteration count, so the
// static pointer makes the setup run once. Classes are recorded and then initialized before the
// manager is created by its class ID.
InputManager* StartInput()
{
    static InputManager* s_Input = nullptr;
    if (s_Input)
        return s_Input;
    RecordMainThread();
    ObjectModelStaticInitialize();
    RecordPlayerClassEntries();
    InitializeRecordedClasses();
    s_Input = static_cast<InputManager*>(
        CreateObjectFromClassID(InputManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    s_Input->Reset();
    SetGameManagerAtIndex(kInputManager, s_Input);
    // The first case's fingers stay inside this size: x runs from 40 to at most 496 and y from 400
    // to 404.
    CreateScreenManager().SetSystemScreenSize(640, 960);
    return s_Input;
}

KorvaAppController& App()
{
    static KorvaAppController* s_App = []()
    {
        KorvaAppController* app = new KorvaAppController;
        // Runs before the pointer is stored, so a caller of App() gets a controller whose view
        // setup has already been run.
        app->InitKorvaView();
        return app;
    }();
    return *s_App;
}

void FrameEnd(InputManager* input)
{
    input->InputEndFrame();
    benchmark::DoNotOptimize(TakeQueuedInputEvents());
}

void BM_TenFingersThroughTheShell(benchmark::State& state)
{
    InputManager* input = StartInput();
    App();
    // No case lifts its fingers, so without this the touches of an earlier run would still be
    // down.
    ResetTouchInput();
    InputEvent e;
    for (int f = 0; f < kFingers; ++f)
    {
        e.type = InputEvent::kTouchBegan;
        e.finger = f;
        e.x = 40.0f + 50.0f * f;
        e.y = 400;
        PostInputEvent(e);
    }
    DeliverPlatformInput();
    UpdateTouchFrame();
    FrameEnd(input);
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int f = 0; f < kFingers; ++f)
        {
            e.type = InputEvent::kTouchMoved;
            e.finger = f;
            // The remainders make x and y both change on every frame while keeping the finger near
            // its start: the offsets stay within 0 to 6 and 0 to 4.
            e.x = 40.0f + 50.0f * f + float(frame % 7);
            e.y = 400.0f + float(frame % 5);
            PostInputEvent(e);
        }
        DeliverPlatformInput();
        UpdateMotionSensors();
        UpdateTouchFrame();
        if (GetTouchCount() != unsigned(kFingers))
        {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("the fingers did not reach the touch records");
            break;
        }
        FrameEnd(input);
    }
    state.SetItemsProcessed(state.iterations() * kFingers);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TenFingersThroughTheShell);

void BM_TenFingersProcessTouches(benchmark::State& state)
{
    InputManager* input = StartInput();
    KorvaView* view = App().korvaView();
    ResetTouchInput();
    // Owns the touches while the set holds plain pointers to them. Growing the vector moves only
    // the unique_ptrs, so those addresses stay valid.
    std::vector<std::unique_ptr<PlatformTouch>> owned;
    PlatformTouchSet all;
    for (int f = 0; f < kFingers; ++f)
    {
        owned.emplace_back(new PlatformTouch);
        PlatformTouch& t = *owned.back();
        t.view = view;
        t.phase = PlatformTouch::kBegan;
        t.location[0] = t.previousLocation[0] = 20.0f + 25.0f * f;
        t.location[1] = t.previousLocation[1] = 200;
        all.push_back(&t);
    }
    // One set serves as both arguments because all ten touches change in every call.
    ProcessTouches(all, all);
    UpdateTouchFrame();
    FrameEnd(input);
    double time = 0;
    for (auto _ : state)
    {
        time += 1.0 / 60;
        for (auto& t : owned)
        {
            t->phase = PlatformTouch::kMoved;
            // Must be copied before the location moves, or the touch would show no movement; each
            // frame is a step of 0.5 in x.
            t->previousLocation[0] = t->location[0];
            t->location[0] += 0.5f;
            t->timestamp = time;
        }
        ProcessTouches(all, all);
        UpdateTouchFrame();
        if (GetTouchCount() != unsigned(kFingers))
        {
            state.SkipWithError("the fingers did not reach the touch records");
            break;
        }
        FrameEnd(input);
    }
    state.SetItemsProcessed(state.iterations() * kFingers);
}
BENCHMARK(BM_TenFingersProcessTouches);
} // namespace

BENCHMARK_MAIN();
