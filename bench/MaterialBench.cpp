#include <benchmark/benchmark.h>

#include <cstring>

#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/PropertySheet.h"

// Per-draw costs of materials and property blocks:
// - a renderer refilling its block each frame (three vectors, a matrix, a
//   float and a texture) and hashing it, against its floor: copying the same
//   words into one reused buffer and hashing them;
// - a material setter on a property no render state or shadow pass reads,
//   against its floor: the same store into a bare property sheet.
namespace
{
int32_t ID(const char* name)
{
    FastPropertyName id;
    return id.SetFromString(name);
}

const float kMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
const float kVector[4] = {0.5f, 0.25f, 1, 1};

void BM_PropertyBlockRefillAndHash(benchmark::State& state)
{
    MaterialPropertyBlock block;
    const int32_t a = ID("_BenchA"), b = ID("_BenchB"), c = ID("_BenchC"), m = ID("_BenchM"), f = ID("_BenchF"),
                  t = ID("_BenchT");
    for (auto _ : state)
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
}
BENCHMARK(BM_PropertyBlockRefillAndHash);

void BM_PropertyBlockRefillAndHashFloor(benchmark::State& state)
{
    float words[30];
    for (auto _ : state)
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
}
BENCHMARK(BM_PropertyBlockRefillAndHashFloor);

// The shader for the material: a runtime form with sixteen floats, four of
// which the render state refers to, and an object standing for its asset.
Glimweave::IntShader* s_Runtime = nullptr;
NamedObject* s_ShaderAsset = nullptr;

Korva::Material* MakeMaterial()
{
    if (!s_Runtime)
    {
        RecordMainThread();
        ObjectModelStaticInitialize();
        RegisterModuleCallbacks(&RegisterMaterialClasses, nullptr);
        RecordAllClassEntries();
        InitializeRecordedClasses();
        s_Runtime = new Glimweave::IntShader();
        for (int i = 0; i < 16; ++i)
        {
            const int32_t id = ID(("_BenchFloat" + std::to_string(i)).c_str());
            s_Runtime->m_DefaultProperties->SetFloat(id, 0);
            if (i < 4)
                s_Runtime->m_PropertyReferences.push_back(id);
        }
        s_ShaderAsset = new NamedObject(kMemShader, kCreateObjectDontRegister);
        s_ShaderAsset->SetInstanceID(2);
        Korva::MaterialShaderServices services;
        services.resolveShader = [](int32_t id) -> Object* { return id == 2 ? s_ShaderAsset : nullptr; };
        services.getRuntimeShader = [](Object*) { return s_Runtime; };
        Korva::SetMaterialShaderServices(services);
    }
    return Korva::Material::CreateMaterial(s_ShaderAsset, 0);
}

void BM_MaterialSetFloat(benchmark::State& state)
{
    Korva::Material* material = MakeMaterial();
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
} // namespace

BENCHMARK_MAIN();
