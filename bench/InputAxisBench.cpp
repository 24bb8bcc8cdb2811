// Axis queries by name, as scripts make them every frame.
//   BM_GetAxisByName: 1,000 InputManager::GetAxis calls over the names of the
//     15 default axes (each query walks every axis and combines the ones of
//     that name, reading the stored names in place).
//   BM_UnorderedMapLookup: the floor: 1,000 lookups of the same names in an
//     unordered_map from name to value.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
const int kQueries = 1000;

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
    return s_Input;
}

// The axes' names in list order, repeated to 1,000 queries.
std::vector<std::string> QueryNames(const InputManager& input)
{
    std::vector<std::string> names;
    for (int i = 0; i < kQueries; ++i)
    {
        const EngineString& name = input.GetAxes()[size_t(i) % input.GetAxes().size()].m_Name;
        names.emplace_back(name.c_str(), name.size());
    }
    return names;
}

void BM_GetAxisByName(benchmark::State& state)
{
    InputManager* input = StartInput();
    input->SetKeyState(InputManager::GetKeyCodeByName("right"), true);
    input->ProcessInput(0.1f);
    const std::vector<std::string> names = QueryNames(*input);
    for (auto _ : state)
    {
        float sum = 0;
        for (const std::string& name : names)
            sum += input->GetAxis(name.c_str());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
    state.counters["axes"] = double(input->GetAxes().size());
}

void BM_UnorderedMapLookup(benchmark::State& state)
{
    InputManager* input = StartInput();
    const std::vector<std::string> names = QueryNames(*input);
    std::unordered_map<std::string, float> values;
    for (const InputAxis& axis : input->GetAxes())
        values[std::string(axis.m_Name.c_str(), axis.m_Name.size())] = axis.value;
    for (auto _ : state)
    {
        float sum = 0;
        for (const std::string& name : names)
        {
            auto it = values.find(name);
            sum += it == values.end() ? 0.0f : it->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}

// The axis queries against the map lookups alternated in short shuffled
// rounds (bench/AlternatedPair.h): the median of the rounds' ratios.
void BM_AxisOverMapAlternated(benchmark::State& state)
{
    InputManager* input = StartInput();
    input->SetKeyState(InputManager::GetKeyCodeByName("right"), true);
    input->ProcessInput(0.1f);
    const std::vector<std::string> names = QueryNames(*input);
    std::unordered_map<std::string, float> values;
    for (const InputAxis& axis : input->GetAxes())
        values[std::string(axis.m_Name.c_str(), axis.m_Name.size())] = axis.value;
    const auto axes = [&]
    {
        float sum = 0;
        for (const std::string& name : names)
            sum += input->GetAxis(name.c_str());
        benchmark::DoNotOptimize(sum);
    };
    const auto map = [&]
    {
        float sum = 0;
        for (const std::string& name : names)
        {
            auto it = values.find(name);
            sum += it == values.end() ? 0.0f : it->second;
        }
        benchmark::DoNotOptimize(sum);
    };
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair(axes, map, KorvaBenchCount(41, 1), KorvaBenchCount(50, 1));
    SetAlternatedPairCounters(state, "axis_over_map", pair);
}
} // namespace

BENCHMARK(BM_GetAxisByName);
BENCHMARK(BM_UnorderedMapLookup);
BENCHMARK(BM_AxisOverMapAlternated)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
