// Opening the material picker over 1,000 owned cards in the player (the
// order applied, the cards passing a star and a category filter listed into
// the card loop) against the same sort of the same cards on a plain list
// (the floor). The probe times each opening alternated with its floor in
// rounds of a random order and prints the medians and "ratio", the median of
// the rounds' ratios (with _min, _max and _rounds); the sample level is
// built once with the probe as its level script.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/PlayerRunSupport.h"
#include "Tests/TempFolders.h"

namespace
{
struct StrengthenBenchKit
{
    // Removed with the set-up, after its peer stopped.
    const TempFolder made{"korva-strengthen-bench-"};
    std::string root, error;

    StrengthenBenchKit()
    {
        if (!made.Made())
        {
            error = "no temporary folder";
            return;
        }
        root = made.Path();
        const std::string managed = root + "/assemblies/Managed";
        const std::string content = std::string(KORVA_SAMPLE_DESCRIPTION).substr(0, std::string(KORVA_SAMPLE_DESCRIPTION).rfind('/')) +
                                    "/SampleContent";
        if (std::system(("mkdir -p " + managed + " && cp " + KORVA_SAMPLE_BUNDLE + "/Data/Managed/*.dll " + managed + " && cp " +
                         STRENGTHEN_PROBE_DLL + " " + managed + " && cp -r " + content + " " + root + "/")
                            .c_str()) != 0)
        {
            error = "the sample content could not be copied";
            return;
        }
        std::ifstream in(KORVA_SAMPLE_DESCRIPTION);
        std::stringstream text;
        text << in.rdbuf();
        std::string level = text.str();
        const std::string script = "m_ClassName = \"FrameCounter\"\n  m_AssemblyName = \"SampleScripts.dll\"";
        const std::string names = "\"SampleScripts.dll\"]";
        const size_t scriptAt = level.find(script);
        if (scriptAt == std::string::npos || level.find(names) == std::string::npos)
        {
            error = "the sample level has no level script";
            return;
        }
        level.replace(scriptAt, script.size(), "m_ClassName = \"StrengthenBenchProbe\"\n  m_AssemblyName = \"StrengthenProbe.dll\"");
        level.replace(level.find(names), names.size(), "\"SampleScripts.dll\", \"StrengthenProbe.dll\"]");
        std::ofstream(root + "/level.txt") << level;
        if (std::system((std::string(KORVA_DATA_BUILDER_EXE) + " " + root + "/level.txt " + root + "/Data " + root +
                         "/assemblies > " + root + "/build.log 2>&1 && mkdir -p " + root + "/Data/Managed && cp " + managed +
                         "/* " + root + "/Data/Managed/")
                            .c_str()) != 0)
            error = "the level did not build";
    }

    ~StrengthenBenchKit()
    {
    }
};

StrengthenBenchKit& StrengthenBenchShared()
{
    static StrengthenBenchKit kit;
    return kit;
}

std::map<std::string, double> StrengthenBenchRun(const StrengthenBenchKit& kit)
{
    const std::string command = "KORVA_BUNDLE_PATH=" + kit.root + " KORVA_HOME=" + kit.root +
                                "/home MESA_GLES_VERSION_OVERRIDE=2.0 " + KORVA_PLAYER_PATH + " -frames 4000 2>/dev/null";
    return RunPlayerForFigures(command, "StrengthenBench", "StrengthenBenchProbe done");
}

void BM_PickerOpen(benchmark::State& state)
{
    StrengthenBenchKit& kit = StrengthenBenchShared();
    if (!kit.error.empty())
    {
        state.SkipWithError(kit.error.c_str());
        return;
    }
    std::map<std::string, double> sums;
    int runs = 0;
    for (auto _ : state)
    {
        const std::map<std::string, double> figures = StrengthenBenchRun(kit);
        if (figures.count("owned") == 0 || figures.at("owned") != 1000 || figures.count("listed") == 0 || figures.at("listed") <= 0)
        {
            state.SkipWithError("the player run did not open the picker over 1,000 cards");
            return;
        }
        for (const auto& f : figures)
            sums[f.first] += f.second;
        ++runs;
    }
    for (const auto& s : sums)
        state.counters[s.first] = s.second / runs;
}
BENCHMARK(BM_PickerOpen)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
