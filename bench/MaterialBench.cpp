#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "Platform/OpenGLES/GLESContext.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

// Per-draw costs of materials and property blocks:
// - a renderer refilling its block each frame (three vectors, a matrix, a
//   float and a texture) and hashing it, against its floor: copying the same
//   words into one reused buffer and hashing them;
// - a material setter on a property no render state or shadow pass reads
//   (the state reads two others), against its floor: the same store into a
//   bare property sheet.
// Each pair is also timed alternated in short shuffled rounds
// (bench/AlternatedPair.h), its ratio the median of the rounds'.
namespace
{
int32_t ID(const char* name)
{
    FastPropertyName id;
    return id.SetFromString(name);
}

const float kMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
const float kVector[4] = {0.5f, 0.25f, 1, 1};

// One refill and hash of a renderer's block.
struct BlockRefill
{
    MaterialPropertyBlock block;
    const int32_t a = ID("_BenchA"), b = ID("_BenchB"), c = ID("_BenchC"), m = ID("_BenchM"), f = ID("_BenchF"),
                  t = ID("_BenchT");

    void operator()()
    {
        block.Clear();
        block.AddVector(a, kVector);
        block.AddVector(b, kVector);
        block.AddVector(c, kVector);
        block.AddMatrix(m, kMatrix);
        block.AddFloat(f, 2);
        block.AddTexture(t, kTexDim2D, 7);
        const auto& values = block.GetValues();
        benchmark::DoNotOptimize(ComputeMurmurHash2(values.data(), values.size() * 4, kMurmurHash2Seed));
    }
};

// Its floor: the same words copied into one reused buffer and hashed.
struct BlockRefillFloor
{
    float words[30];

    void operator()()
    {
        float* out = words;
        for (int i = 0; i < 3; ++i, out += 4)
            std::memcpy(out, kVector, 16);
        std::memcpy(out, kMatrix, 64);
        out += 16;
        *out++ = 2;
        const uint32_t texture = 7;
        std::memcpy(out++, &texture, 4);
        benchmark::DoNotOptimize(words);
        benchmark::DoNotOptimize(ComputeMurmurHash2(words, size_t(out - words) * 4, kMurmurHash2Seed));
    }
};

void BM_PropertyBlockRefillAndHash(benchmark::State& state)
{
    BlockRefill refill;
    for (auto _ : state)
        refill();
}
BENCHMARK(BM_PropertyBlockRefillAndHash);

void BM_PropertyBlockRefillAndHashFloor(benchmark::State& state)
{
    BlockRefillFloor floor;
    for (auto _ : state)
        floor();
}
BENCHMARK(BM_PropertyBlockRefillAndHashFloor);

void BM_PropertyBlockRefillAndHashOverFloor(benchmark::State& state)
{
    BlockRefill refill;
    BlockRefillFloor floor;
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair(refill, floor, KorvaBenchCount(31, 1), KorvaBenchCount(20000, 10));
    SetAlternatedPairCounters(state, "ratio_to_floor", "refill_ns", "floor_ns", pair, 1);
}
BENCHMARK(BM_PropertyBlockRefillAndHashOverFloor)->Iterations(1);

// A shader with sixteen float properties, two of which its render state
// reads, on a real device (shaders build their passes on it).
Shader* s_Shader = nullptr;

Korva::Material* MakeMaterial(benchmark::State& state)
{
    if (!s_Shader)
    {
        std::string error;
        GLESContext* context = CreateGLESContext(2, nullptr, &error);
        if (!context || !SetCurrentGLESContext(context))
        {
            state.SkipWithError(("no OpenGL ES 2.0 context: " + error).c_str());
            return nullptr;
        }
        SetGfxDevice(CreateGfxDeviceGLES20());
        RecordMainThread();
        ObjectModelStaticInitialize();
        RegisterModuleCallbacks(&RegisterShaderClasses, nullptr);
        RegisterModuleCallbacks(&RegisterMaterialClasses, nullptr);
        RecordAllClassEntries();
        InitializeRecordedClasses();
        std::string text = "Shader \"Bench/Material\" { Properties { ";
        for (int i = 0; i < 16; ++i)
            text += "_BenchFloat" + std::to_string(i) + " (\"F\", Float) = 0 ";
        text += "} SubShader { Pass { ZWrite [_BenchFloat0] Cull [_BenchFloat1] SetTexture [_Dummy] { combine "
                "primary } } } }";
        s_Shader = static_cast<Shader*>(
            CreateObjectFromClassID(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
        if (!s_Shader->SetShaderText(text))
        {
            state.SkipWithError("the benchmark's shader did not build");
            return nullptr;
        }
    }
    return Korva::Material::CreateMaterial(s_Shader, 0);
}

void BM_MaterialSetFloat(benchmark::State& state)
{
    Korva::Material* material = MakeMaterial(state);
    if (!material)
        return;
    const int32_t id = ID("_BenchFloat7");
    float v = 0;
    for (auto _ : state)
        material->SetFloat(id, v += 1);
    benchmark::DoNotOptimize(material->GetFloat(id));
    DeleteObject(material);
}
BENCHMARK(BM_MaterialSetFloat);

void BM_MaterialSetFloatFloor(benchmark::State& state)
{
    Glimweave::PropertySheet sheet;
    for (int i = 0; i < 16; ++i)
        sheet.SetFloat(ID(("_BenchFloat" + std::to_string(i)).c_str()), 0);
    const int32_t id = ID("_BenchFloat7");
    float v = 0;
    for (auto _ : state)
        sheet.SetFloat(id, v += 1);
    benchmark::DoNotOptimize(sheet.GetFloats().at(id));
}
BENCHMARK(BM_MaterialSetFloatFloor);

void BM_MaterialSetFloatOverFloor(benchmark::State& state)
{
    Korva::Material* material = MakeMaterial(state);
    if (!material)
        return;
    Glimweave::PropertySheet sheet;
    for (int i = 0; i < 16; ++i)
        sheet.SetFloat(ID(("_BenchFloat" + std::to_string(i)).c_str()), 0);
    const int32_t id = ID("_BenchFloat7");
    float v = 0, w = 0;
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair([&] { material->SetFloat(id, v += 1); }, [&] { sheet.SetFloat(id, w += 1); },
                                 KorvaBenchCount(31, 1), KorvaBenchCount(100000, 10));
    benchmark::DoNotOptimize(material->GetFloat(id));
    benchmark::DoNotOptimize(sheet.GetFloats().at(id));
    SetAlternatedPairCounters(state, "ratio_to_floor", "set_float_ns", "floor_ns", pair, 1);
    DeleteObject(material);
}
BENCHMARK(BM_MaterialSetFloatOverFloor)->Iterations(1);
} // namespace

BENCHMARK_MAIN();
