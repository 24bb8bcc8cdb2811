/*
 * Measures how long a procedural material takes to compute a 512x512 noise texture and to load it
 * again from disk, each against a floor that does the bare work without the material. Every case
 * builds a BenchScene, which links an archive, a texture and a material and waits for the
 * material, so timed loops start after that setup. The computing cases change the seed before each
 * call; the cached ones keep the inputs and check the generation count or the cache file. The home
 * folder and disk cache are process-wide, so scenes must live one after another.
 */
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Platform/Procedural/ProceduralKit.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Player/Bundles/BundleDiskCache.h"
#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Procedural/ProceduralClasses.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/TextureClasses.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "Tests/TempFolders.h"

namespace
{
// Inputs carry the size as a power of two: 2^9 = 512 on each axis.
const int kBenchSizeLog2 = 9; // 512 x 512

// The order of the inputs matters as well as their identifiers: the scene's internalIndex and the
// direct kit calls use positions 0 and 1, not identifiers 1 and 2.
std::vector<uint8_t> BenchNoisePackage()
{
    std::vector<ProceduralPackageInput> inputs(2);
    inputs[0].identifier = 1;
    inputs[0].kind = kProcInputInt2;
    inputs[0].name = "$outputsize";
    inputs[0].defaultValue[0] = inputs[0].defaultValue[1] = kBenchSizeLog2;
    inputs[1].identifier = 2;
    inputs[1].kind = kProcInputInt1;
    inputs[1].name = "$randomseed";
    std::vector<ProceduralPackageOutput> outputs(1);
    // The same 3 returns in the texture's UID, in alteredTexturesUID and in the cache file name
    // "3.cache", so a change here has to be made in all of them.
    outputs[0].identifier = 3;
    outputs[0].generator = kProcGenNoise;
    return WriteProceduralPackage(inputs, outputs);
}

// A material of one 512x512 noise output, linked and generated once; the
// output cache lies in a fresh home folder.
struct BenchScene
{
    SubstanceArchive* archive = nullptr;
    ProceduralTexture* texture = nullptr;
    ProceduralMaterial* material = nullptr;
    // The output cache's home, removed with the scene.
    const TempFolder made{"korva-procedural-bench-"};
    std::string home;

    // The behaviour is 1 for the computing cases and 4 for the cached ones.
    BenchScene(int behaviour)
    {
        // Classes are registered once per process, though several scenes are built in one run. The
        // callbacks have to be in place before the class entries are recorded and initialised.
        static bool started = false;
        if (!started)
        {
            started = true;
            RecordMainThread();
            ObjectModelStaticInitialize();
            RegisterModuleCallbacks(&RegisterTextureClasses, nullptr);
            RegisterModuleCallbacks(&RegisterShaderClasses, nullptr);
            RegisterModuleCallbacks(&RegisterMaterialClasses, nullptr);
            RegisterModuleCallbacks(&RegisterProceduralClasses, nullptr);
            RecordAllClassEntries();
            InitializeRecordedClasses();
        }
        home = made.Path();
        SetApplicationHomeFolder(home);
        mkdir((home + "/Library").c_str(), 0755);
        // The static_cast is unchecked, so each class number here must belong to the type it is
        // cast to.
        archive = static_cast<SubstanceArchive*>(CreateObjectFromClassID(184, 0, kMemDefault, kCreateObjectDefault));
        archive->SetPackageData(BenchNoisePackage());
        texture = static_cast<ProceduralTexture*>(CreateObjectFromClassID(186, 0, kMemDefault, kCreateObjectDefault));
        // Both 32-bit halves hold output identifier 3, giving 3 * 4294967296 + 3 = 12884901891.
        // The cast comes first because shifting a 32-bit value by 32 is undefined.
        texture->SetSubstanceTextureUID(uint64_t(3) << 32 | 3);
        texture->SetFormat(1);
        material = static_cast<ProceduralMaterial*>(CreateObjectFromClassID(185, 0, kMemDefault, kCreateObjectDefault));
        material->SetArchivePPtr(archive->GetInstanceID());
        material->GetTextureReferences().push_back(PPtr<ProceduralTexture>(texture));
        const char* names[2] = {"$outputsize", "$randomseed"};
        const int kinds[2] = {kProcInputInt2, kProcInputInt1};
        // Mirrors the package's inputs by name, kind and position; the three must agree with
        // BenchNoisePackage.
        for (int i = 0; i < 2; ++i)
        {
            SubstanceInput input;
            input.name = names[i];
            input.internalType = kinds[i];
            input.internalIndex = i;
            input.flags = SubstanceInput::kResend;
            input.alteredTexturesUID.push_back(3);
            material->GetInputs().push_back(input);
        }
        // Input 0 is "$outputsize", so both of its components get 9.
        material->GetInputs()[0].value.scalar[0] = material->GetInputs()[0].value.scalar[1] = kBenchSizeLog2;
        material->GetHash().bytes[0] = 42;
        material->SetLoadingBehavior(behaviour);
        material->PostLoad(0);
        // The callers read the kit handle, the linked identifier or the generated count straight
        // after construction, so the constructor waits here.
        GetSubstanceSystem()->WaitForMaterial(material);
    }
    // The material goes before the texture and archive it refers to. The temporary folder is a
    // member, so it is removed only after this body has closed the disk cache.
    ~BenchScene()
    {
        DeleteObject(material);
        DeleteObject(texture);
        DeleteObject(archive);
        DestroyBundleDiskCache();
        SetApplicationHomeFolder("");
    }
};

// A new seed each time, so the output is computed again.
void BM_ProceduralGenerate512Cold(benchmark::State& state)
{
    BenchScene scene(1);
    float seed = 1.0f;
    for (auto _ : state)
    {
        SubstanceValue value;
        // The first pass uses 1, the next 2, and so on; a float counts exactly this way up to
        // 16777216.
        value.scalar[0] = seed++;
        scene.material->SetInputValueQueued("$randomseed", value);
        scene.material->RebuildTexturesImmediately();
    }
    // The handle's total, with no starting count subtracted, so it can exceed the number of
    // iterations.
    state.counters["generated"] = double(procKitHandleGetGeneratedCount(scene.material->GetSubstanceHandle()));
}
BENCHMARK(BM_ProceduralGenerate512Cold)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every run loads the output from the cache written by the first.
void BM_ProceduralGenerate512Cached(benchmark::State& state)
{
    BenchScene scene(4);
    // Taken after setup, so that only generations inside the loop can change the count.
    const unsigned computed = procKitHandleGetGeneratedCount(scene.material->GetSubstanceHandle());
    for (auto _ : state)
    {
        scene.material->SetLoadingBehavior(4);
        GetSubstanceSystem()->ForceProcessing(scene.material);
        GetSubstanceSystem()->WaitForMaterial(scene.material);
    }
    // An unchanged count shows that no iteration fell back to computing the output; otherwise the
    // time would not be that of a cached load.
    if (procKitHandleGetGeneratedCount(scene.material->GetSubstanceHandle()) != computed)
        state.SkipWithError("the cache was not used");
}
BENCHMARK(BM_ProceduralGenerate512Cached)->Unit(benchmark::kMillisecond)->UseRealTime();

// Floor of the cold case: the kit computing the same output on this thread.
void BM_ProceduralKitCompute512(benchmark::State& state)
{
    // The handle belongs to the scene's material, so the scene has to outlive the loop.
    BenchScene scene(1);
    ProcKitHandle* handle = scene.material->GetSubstanceHandle();
    const uint32_t output = scene.texture->GetLinkedIdentifier();
    int32_t seed[4] = {1, 0, 0, 0};
    for (auto _ : state)
    {
        ++seed[0];
        // The 1 is the seed's position among the inputs, as in internalIndex. The seed is raised
        // first, so the first pass computes with 2.
        procKitHandlePushInput(handle, 0, 1, kProcInputInt1, seed);
        procKitHandlePushOutputs(handle, kProcPushByIdentifier, &output, 1);
        procKitHandleCompute(handle, 0);
    }
}
BENCHMARK(BM_ProceduralKitCompute512)->Unit(benchmark::kMillisecond)->UseRealTime();

// Floor of the cached case: reading the cache file's bytes alone.
void BM_ProceduralCacheFileRead512(benchmark::State& state)
{
    BenchScene scene(4);
    const std::string path = scene.material->GetCacheFolder() + "/3.cache";
    // Allocated once outside the loop, so that only opening, reading and closing are timed. One
    // read takes at most 4 << 20 = 4194304 bytes.
    std::vector<uint8_t> buffer(4 << 20);
    for (auto _ : state)
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
        {
            state.SkipWithError("no cache file");
            break;
        }
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), file));
        std::fclose(file);
    }
}
BENCHMARK(BM_ProceduralCacheFileRead512)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each case against its floor alternated in short shuffled rounds
// (bench/AlternatedPair.h), both sides on one scene: the cold generation
// and the kit's own compute with a new seed each call, then the cached load
// and the cache file's read.
void BM_ProceduralOverFloors(benchmark::State& state)
{
    const int rounds = KorvaBenchCount(15, 1);
    AlternatedPairResult cold, cached;
    bool cacheUsed = true, cacheFile = true;
    for (auto _ : state)
    {
        {
            // The inner block destroys this scene before the cached one is built; its destructor
            // resets the home folder and disk cache that the next scene sets up for itself.
            BenchScene scene(1);
            ProcKitHandle* handle = scene.material->GetSubstanceHandle();
            const uint32_t output = scene.texture->GetLinkedIdentifier();
            int32_t seed[4] = {1, 0, 0, 0};
            cold = RunAlternatedPair(
                [&]
                {
                    SubstanceValue value;
                    // Both sides raise the same counter, so whichever runs next gets an unused
                    // seed: 2, 3, 4 in any order of calls.
                    value.scalar[0] = float(++seed[0]);
                    scene.material->SetInputValueQueued("$randomseed", value);
                    scene.material->RebuildTexturesImmediately();
                },
                [&]
                {
                    ++seed[0];
                    procKitHandlePushInput(handle, 0, 1, kProcInputInt1, seed);
                    procKitHandlePushOutputs(handle, kProcPushByIdentifier, &output, 1);
                    procKitHandleCompute(handle, 0);
                },
                rounds, 1);
        }
        BenchScene scene(4);
        const unsigned computed = procKitHandleGetGeneratedCount(scene.material->GetSubstanceHandle());
        const std::string path = scene.material->GetCacheFolder() + "/3.cache";
        std::vector<uint8_t> buffer(4 << 20);
        cached = RunAlternatedPair(
            [&]
            {
                scene.material->SetLoadingBehavior(4);
                GetSubstanceSystem()->ForceProcessing(scene.material);
                GetSubstanceSystem()->WaitForMaterial(scene.material);
            },
            [&]
            {
                FILE* file = std::fopen(path.c_str(), "rb");
                // A lambda cannot leave the benchmark loop, so a failed open is remembered here,
                // and later successes do not clear it.
                cacheFile = cacheFile && file;
                if (!file)
                    return;
                benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), file));
                std::fclose(file);
            },
            rounds, KorvaBenchCount(5, 1));
        // Checked once after all rounds, while the scene that owns the handle is still alive.
        cacheUsed = procKitHandleGetGeneratedCount(scene.material->GetSubstanceHandle()) == computed;
    }
    if (!cacheFile || !cacheUsed)
        state.SkipWithError(!cacheFile ? "no cache file" : "the cache was not used");
    SetAlternatedPairCounters(state, "cold_over_compute", "cold_ms", "compute_ms", cold, 1e6);
    SetAlternatedPairCounters(state, "cached_over_file_read", "cached_ms", "file_read_ms", cached, 1e6);
}
// One iteration holds all the rounds; a further one would overwrite the cold and cached results.
BENCHMARK(BM_ProceduralOverFloors)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace

BENCHMARK_MAIN();
