// One script call per iteration on a 1024x1024 image:
//   - Texture2D.LoadImage of its PNG encoding, against libpng decoding it
//     alone (the floor);
//   - Texture2D.LoadImage of its JPEG encoding, against libjpeg-turbo alone;
//   - Texture2D.EncodeToPNG of it, against libpng encoding it alone.
// The script path includes the managed call, the internal call's checks,
// the decode into the texture's storage (or the encode out of it) and the
// copy into a managed array; no graphics device is installed, so nothing is
// uploaded. Each pair is also timed alternated in short shuffled rounds
// (bench/AlternatedPair.h).

#include <benchmark/benchmark.h>

#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBridgeInternalCalls.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Textures/TextureClasses.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "bench/ImageBenchSupport.h"
#include "bench/ScriptingBenchSupport.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
using namespace ImageBench;

using ScriptingBench::Fail;

void RegisterBenchInternalCalls()
{
    RegisterScriptingBridgeInternalCalls();
    RegisterEngineApiInternalCalls();
}

// The managed runtime with the engine assembly and the bench scripts, the
// texture classes registered, and one script-made texture held in a handle.
struct Fixture
{
    MonoManager* manager = nullptr;
    MonoMethod* load = nullptr;
    MonoMethod* encode = nullptr;
    MonoObject* texture = nullptr;
    ScriptingGCHandle textureHandle = 0;

    Fixture()
    {
        const std::string dataFolder =
            ScriptingBench::MakeDataFolder((std::string(KORVA_MANAGED_DIR) + "/KorvaEngine.dll").c_str(), {BENCH_SCRIPTS_DLL});
        const std::string managed = dataFolder + "/Managed";

        RecordMainThread();
        RegisterAndInitializeScriptingEngineClasses({&RegisterTextureClasses});
        SetRegisterInternalCallsFunction(&RegisterBenchInternalCalls);
        SetScriptingDataFolder(dataFolder);
        if (!InitializeScriptingRuntime({managed, "/usr/lib/mono/4.5", "/usr/lib/mono/4.5/Facades"}, "/etc"))
            Fail("managed runtime failed to start");
        manager = static_cast<MonoManager*>(
            CreateObjectFromClassID(MonoManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        manager->SetAssemblyNames({"KorvaEngine.dll", "KorvaEditor.dll", "BenchScripts.dll"});
        manager->PostLoad(0);
        std::filesystem::remove_all(dataFolder);

        MonoClass* calls = manager->FindClassInAssemblies("TextureCalls", "KorvaBench");
        if (!calls)
            Fail((std::string("cannot find KorvaBench.TextureCalls in ") + BENCH_SCRIPTS_DLL).c_str());
        MonoMethod* make = mono_class_get_method_from_name(calls, "Make", 0);
        load = mono_class_get_method_from_name(calls, "Load", 2);
        encode = mono_class_get_method_from_name(calls, "Encode", 1);
        if (!make || !load || !encode)
            Fail("the bench scripts lack a texture call");
        MonoObject* exception = nullptr;
        texture = mono_runtime_invoke(make, nullptr, nullptr, &exception);
        if (exception || !texture)
            Fail("the script could not make a texture");
        textureHandle = ScriptingGCHandleNew(texture);
    }

    MonoArray* Bytes(const std::vector<uint8_t>& data)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), data.size());
        std::memcpy(mono_array_addr(array, uint8_t, 0), data.data(), data.size());
        return array;
    }

    // Texture2D.LoadImage from a script; false when it failed or raised.
    bool Load(MonoArray* bytes)
    {
        void* arguments[] = {ScriptingGCHandleGetTarget(textureHandle), bytes};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(load, nullptr, arguments, &exception);
        return !exception && result && *static_cast<MonoBoolean*>(mono_object_unbox(result));
    }

    // Texture2D.EncodeToPNG from a script: the encoded size, 0 on failure.
    size_t Encode()
    {
        void* arguments[] = {ScriptingGCHandleGetTarget(textureHandle)};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(encode, nullptr, arguments, &exception);
        return exception || !result ? 0 : mono_array_length(reinterpret_cast<MonoArray*>(result));
    }
};

Fixture& Get()
{
    static Fixture fixture;
    return fixture;
}

void ScriptLoad(benchmark::State& state, const std::vector<uint8_t>& encoded, int bytesPerPixel)
{
    Fixture& fixture = Get();
    ScriptingGCHandle bytes = ScriptingGCHandleNew(reinterpret_cast<MonoObject*>(fixture.Bytes(encoded)));
    for (auto _ : state)
        if (!fixture.Load(reinterpret_cast<MonoArray*>(ScriptingGCHandleGetTarget(bytes))))
        {
            state.SkipWithError("LoadImage failed");
            break;
        }
    ScriptingGCHandleRelease(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * bytesPerPixel);
}

void BM_ScriptLoadImagePNG(benchmark::State& state)
{
    ScriptLoad(state, EncodePNG(), 4);
}
BENCHMARK(BM_ScriptLoadImagePNG)->Unit(benchmark::kMillisecond);

void BM_BareLibpngDecode(benchmark::State& state)
{
    RunBarePNGDecode(state);
}
BENCHMARK(BM_BareLibpngDecode)->Unit(benchmark::kMillisecond);

void BM_ScriptLoadImageJPEG(benchmark::State& state)
{
    ScriptLoad(state, EncodeJPEG(), 3);
}
BENCHMARK(BM_ScriptLoadImageJPEG)->Unit(benchmark::kMillisecond);

void BM_BareLibjpegDecode(benchmark::State& state)
{
    RunBareJPEGDecode(state);
}
BENCHMARK(BM_BareLibjpegDecode)->Unit(benchmark::kMillisecond);

// The texture holds the decoded 1024x1024 image (RGBA) when encoding.
void BM_ScriptEncodeToPNG(benchmark::State& state)
{
    Fixture& fixture = Get();
    if (!fixture.Load(fixture.Bytes(EncodePNG())))
    {
        state.SkipWithError("the image did not load");
        return;
    }
    for (auto _ : state)
        if (fixture.Encode() == 0)
        {
            state.SkipWithError("EncodeToPNG failed");
            break;
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_ScriptEncodeToPNG)->Unit(benchmark::kMillisecond);

void BM_BareLibpngEncode(benchmark::State& state)
{
    std::vector<uint8_t> rgba;
    if (!DecodePNGBare(EncodePNG(), rgba))
    {
        state.SkipWithError("libpng failed");
        return;
    }
    std::vector<uint8_t> out;
    for (auto _ : state)
    {
        if (!EncodePNGBare(rgba, out))
        {
            state.SkipWithError("libpng failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_BareLibpngEncode)->Unit(benchmark::kMillisecond);

// The three script calls against their bare libraries, each pair alternated;
// the encode pair runs on the texture the PNG pair's last load left.
void BM_ScriptImagesOverLibraries(benchmark::State& state)
{
    Fixture& fixture = Get();
    const std::vector<uint8_t> png = EncodePNG(), jpeg = EncodeJPEG();
    ScriptingGCHandle pngBytes = ScriptingGCHandleNew(reinterpret_cast<MonoObject*>(fixture.Bytes(png)));
    ScriptingGCHandle jpegBytes = ScriptingGCHandleNew(reinterpret_cast<MonoObject*>(fixture.Bytes(jpeg)));
    std::vector<uint8_t> pixels, rgba, out;
    bool done = DecodePNGBare(png, rgba);
    const int rounds = KorvaBenchCount(21, 1), calls = KorvaBenchCount(3, 1);
    AlternatedPairResult pngPair, jpegPair, encodePair;
    for (auto _ : state)
    {
        jpegPair = RunAlternatedPair(
            [&] { done = fixture.Load(reinterpret_cast<MonoArray*>(ScriptingGCHandleGetTarget(jpegBytes))) && done; },
            [&] { DecodeJPEGBare(jpeg, pixels); }, rounds, calls);
        pngPair = RunAlternatedPair(
            [&] { done = fixture.Load(reinterpret_cast<MonoArray*>(ScriptingGCHandleGetTarget(pngBytes))) && done; },
            [&] { done = DecodePNGBare(png, pixels) && done; }, rounds, calls);
        encodePair = RunAlternatedPair([&] { done = fixture.Encode() > 0 && done; },
                                       [&] { done = EncodePNGBare(rgba, out) && done; }, rounds, calls);
    }
    ScriptingGCHandleRelease(pngBytes);
    ScriptingGCHandleRelease(jpegBytes);
    if (!done)
        state.SkipWithError("a load, decode or encode failed");
    SetAlternatedPairCounters(state, "png_load_over_libpng", "png_load_ms", "libpng_decode_ms", pngPair, 1e6);
    SetAlternatedPairCounters(state, "jpeg_load_over_libjpeg", "jpeg_load_ms", "libjpeg_decode_ms", jpegPair, 1e6);
    SetAlternatedPairCounters(state, "png_encode_over_libpng", "png_encode_ms", "libpng_encode_ms", encodePair, 1e6);
}
BENCHMARK(BM_ScriptImagesOverLibraries)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

BENCHMARK_MAIN();
