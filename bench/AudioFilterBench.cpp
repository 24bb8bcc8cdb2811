// What a script audio filter costs per block of 1,024 stereo frames: one
// looping voice mixed through a channel group whose chain holds
//   - the kit unit of a script component's OnAudioFilterRead (HalfGainFilter
//     of the bench scripts: copy into the pinned array, the runtime's call,
//     copy back), as the mixer calls it;
//   - a native unit of the same gain (its read callback halves the block);
//   - nothing: the floor of the voice alone.
// Read the script filter against the native gain (their ratio, and their
// difference per block), best as BM_ScriptFilterPairsAlternated times them:
// alternated in one run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingBridgeInternalCalls.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/Behaviour/BehaviourManager.h"
#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Time/PlayerClock.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "bench/ScriptingBenchSupport.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
const unsigned kBlock = 1024;

double s_AudioFilterClock = 1.0;
double ReadAudioFilterClock()
{
    return s_AudioFilterClock;
}

// The bridge's calls and the engine API's, as the player registers them:
// the filter script's constructor is one of the engine API's.
void RegisterBenchInternalCalls()
{
    RegisterScriptingBridgeInternalCalls();
    RegisterEngineApiInternalCalls();
}

template <class T> void MakeAudioFilterManager(int index)
{
    Object* manager = CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault);
    manager->Reset();
    SetGameManagerAtIndex(index, manager);
}

AudioKit::Result HalveBlock(AudioKit::DSPState*, float* in, float* out, unsigned frames, int inChannels, int)
{
    const size_t n = (size_t)frames * (size_t)inChannels;
    for (size_t i = 0; i < n; ++i)
        out[i] = in[i] * 0.5f;
    return AudioKit::kOK;
}

// The engine with the audio module and the managed runtime, a script
// component of the half-gain filter, and one looping tone on a kit channel
// in a group of its own.
struct AudioFilterFixture
{
    AudioManager* audio = nullptr;
    AudioKit::System* system = nullptr;
    AudioKit::ChannelGroup* group = nullptr;
    AudioKit::DSP* scriptUnit = nullptr;
    AudioKit::DSP* nativeUnit = nullptr;

    AudioFilterFixture()
    {
        const std::string dataFolder = ScriptingBench::MakeDataFolder(
            (std::string(KORVA_MANAGED_DIR) + "/KorvaEngine.dll").c_str(), {BENCH_SCRIPTS_DLL});
        const std::string managed = dataFolder + "/Managed";
        RecordMainThread();
        RegisterAndInitializeScriptingEngineClasses({&RecordAudioClasses});
        SetPlayerClockFunction(&ReadAudioFilterClock);
        MakeAudioFilterManager<TimeManager>(kTimeManager);
        MakeAudioFilterManager<DelayedCallManager>(kDelayedCallManager);
        MakeAudioFilterManager<BuildSettings>(kBuildSettings);
        RegisterAudioModule();
        AudioKit::OutputDriverConfig config;
        AudioKit::SetOutputDriverConfig(&config);
        MakeAudioFilterManager<AudioManager>(kAudioManager);
        audio = &GetAudioManager();
        audio->PostLoad(0);
        if (!audio->HasSystem())
            ScriptingBench::Fail("the audio system did not start");
        system = audio->GetSystem();
        system->setOfflineCapacity(0);

        SetRegisterInternalCallsFunction(&RegisterBenchInternalCalls);
        SetScriptingDataFolder(dataFolder);
        if (!InitializeScriptingRuntime({managed, "/usr/lib/mono/4.5", "/usr/lib/mono/4.5/Facades"}, "/etc"))
            ScriptingBench::Fail("managed runtime failed to start");
        auto* monoManager = static_cast<MonoManager*>(
            CreateObjectFromClassID(MonoManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        monoManager->SetAssemblyNames({"KorvaEngine.dll", "KorvaEditor.dll", "BenchScripts.dll"});
        monoManager->PostLoad(0);
        std::filesystem::remove_all(dataFolder);

        MonoClass* klass = monoManager->FindClassInAssemblies("HalfGainFilter", "KorvaBench");
        if (!klass)
            ScriptingBench::Fail("cannot find KorvaBench.HalfGainFilter");
        MonoScript* script = CreateMonoScriptForClass(klass);
        Korva::GameObject* go = CreateGameObjectWithComponents("Filter", nullptr);
        auto* behaviour =
            static_cast<MonoBehaviour*>(AddComponentByClassID(*go, MonoBehaviour::GetClassIDStatic(), script, nullptr));
        behaviour->SetScript(script->GetInstanceID());
        behaviour->PostLoad(4);
        s_AudioFilterClock += 0.02;
        PlayerLoop();
        scriptUnit = static_cast<AudioKit::DSP*>(behaviour->GetAudioFilterDSP());
        if (!behaviour->GetInstance() || !scriptUnit)
            ScriptingBench::Fail("the script component has no filter unit");
        bool bypass = true;
        scriptUnit->getBypass(&bypass);
        if (bypass)
            ScriptingBench::Fail("the enabled script's filter unit is bypassed");

        AudioKit::DSPDescription description{};
        description.read = &HalveBlock;
        system->createDSP(&description, &nativeUnit);
        system->createChannelGroup("Bench", &group);
        std::vector<float> tone(44100);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5f * (float)std::sin(2.0 * M_PI * 441.0 * (double)i / 44100.0);
        AudioKit::CreateSoundExInfo info{};
        info.length = (unsigned)(tone.size() * sizeof(float));
        info.format = AudioKit::kFormatPCMFloat;
        info.numchannels = 1;
        info.defaultfrequency = 44100;
        AudioKit::Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(tone.data()),
                            AudioKit::kModeOpenMemory | AudioKit::kModeOpenRaw | AudioKit::kMode2D, &info, &sound);
        AudioKit::Channel channel;
        system->playSound(-1, sound, false, &channel);
        channel.setMode(AudioKit::kModeLoopNormal);
        channel.setChannelGroup(group);
        // Each unit must halve the mix, or the figures mean nothing.
        const float open = PeakOfABlock(nullptr);
        if (!(open > 0.4f) || std::fabs(PeakOfABlock(scriptUnit) / open - 0.5f) > 0.01f ||
            std::fabs(PeakOfABlock(nativeUnit) / open - 0.5f) > 0.01f)
            ScriptingBench::Fail("a unit does not halve the mix");
    }

    // The largest sample of the mix's next 4,096 frames through `unit`.
    float PeakOfABlock(AudioKit::DSP* unit)
    {
        Use(unit);
        system->render(4096);
        AudioKit::ChannelGroup* master = nullptr;
        system->getMasterChannelGroup(&master);
        std::vector<float> mix(4096);
        master->getWaveData(mix.data(), 4096, 0);
        float peak = 0.0f;
        for (float x : mix)
            peak = std::max(peak, std::fabs(x));
        return peak;
    }

    // The group's chain holds `unit` alone (none for the floor).
    void Use(AudioKit::DSP* unit)
    {
        scriptUnit->remove();
        nativeUnit->remove();
        if (unit)
            group->addDSP(unit);
    }
};

AudioFilterFixture& GetAudioFilterFixture()
{
    static AudioFilterFixture fixture;
    return fixture;
}

void RenderBlocks(benchmark::State& state, AudioKit::DSP* unit)
{
    AudioFilterFixture& f = GetAudioFilterFixture();
    f.Use(unit);
    for (auto _ : state)
        f.system->render(kBlock);
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_ScriptFilterBlock(benchmark::State& state)
{
    RenderBlocks(state, GetAudioFilterFixture().scriptUnit);
}
BENCHMARK(BM_ScriptFilterBlock)->Unit(benchmark::kMicrosecond);

void BM_NativeGainBlock(benchmark::State& state)
{
    RenderBlocks(state, GetAudioFilterFixture().nativeUnit);
}
BENCHMARK(BM_NativeGainBlock)->Unit(benchmark::kMicrosecond);

void BM_NoUnitBlock(benchmark::State& state)
{
    RenderBlocks(state, nullptr);
}
BENCHMARK(BM_NoUnitBlock)->Unit(benchmark::kMicrosecond);

// The script filter against the native gain and against the voice alone,
// alternated in short shuffled rounds (bench/AlternatedPair.h), each side's
// unit put into the chain before its run of blocks: the medians of the
// rounds' ratios, and the script's cost over the native gain per block.
void BM_ScriptFilterPairsAlternated(benchmark::State& state)
{
    AudioFilterFixture& f = GetAudioFilterFixture();
    const auto block = [&f] { f.system->render(kBlock); };
    const auto script = [&f] { f.Use(f.scriptUnit); };
    const auto native = [&f] { f.Use(f.nativeUnit); };
    const auto none = [&f] { f.Use(nullptr); };
    AlternatedPairResult overNative, overNone;
    for (auto _ : state)
    {
        overNative = RunAlternatedPair(block, block, KorvaBenchCount(41, 1), KorvaBenchCount(200, 1), script, native);
        overNone = RunAlternatedPair(block, block, KorvaBenchCount(41, 1), KorvaBenchCount(200, 1), script, none);
    }
    SetAlternatedPairCounters(state, "script_over_native", overNative);
    SetAlternatedPairCounters(state, "script_over_none", overNone);
    state.counters["script_minus_native_us"] = (overNative.firstNs - overNative.secondNs) / 1e3;
}
BENCHMARK(BM_ScriptFilterPairsAlternated)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
