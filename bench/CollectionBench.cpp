// The collection screen in the player, filled from a 1 MB card answer
// (parsed, stored, sorted, filtered by stars, its strip built) against the
// runtime's own System.Json parsing the same text alone (the floor). The
// probe times both over several runs and prints one figure per line; the
// sample level is built once with the probe as its level script.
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

namespace
{
struct CollectionBenchKit
{
    std::string root, error;

    CollectionBenchKit()
    {
        char pattern[] = "/tmp/korva-collection-bench-XXXXXX";
        if (!mkdtemp(pattern))
        {
            error = "no temporary folder";
            return;
        }
        root = pattern;
        const std::string managed = root + "/assemblies/Managed";
        const std::string content = std::string(KORVA_SAMPLE_DESCRIPTION).substr(0, std::string(KORVA_SAMPLE_DESCRIPTION).rfind('/')) +
                                    "/SampleContent";
        if (std::system(("mkdir -p " + managed + " && cp " + KORVA_SAMPLE_BUNDLE + "/Data/Managed/*.dll " + managed + " && cp " +
                         COLLECTION_PROBE_DLL + " " + SYSTEM_JSON_DLL + " " + managed + " && cp -r " + content + " " + root + "/")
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
        level.replace(scriptAt, script.size(), "m_ClassName = \"CollectionBenchProbe\"\n  m_AssemblyName = \"CollectionBenchScripts.dll\"");
        level.replace(level.find(names), names.size(), "\"SampleScripts.dll\", \"CollectionBenchScripts.dll\"]");
        std::ofstream(root + "/level.txt") << level;
        if (std::system((std::string(KORVA_DATA_BUILDER_EXE) + " " + root + "/level.txt " + root + "/Data " + root +
                         "/assemblies > " + root + "/build.log 2>&1 && mkdir -p " + root + "/Data/Managed && cp " + managed +
                         "/* " + root + "/Data/Managed/")
                            .c_str()) != 0)
            error = "the level did not build";
    }

    ~CollectionBenchKit()
    {
        if (!root.empty())
            std::system(("rm -rf " + root).c_str());
    }
};

CollectionBenchKit& CollectionBenchShared()
{
    static CollectionBenchKit kit;
    return kit;
}

std::map<std::string, double> CollectionBenchRun(const CollectionBenchKit& kit)
{
    const std::string command = "KORVA_BUNDLE_PATH=" + kit.root + " KORVA_HOME=" + kit.root +
                                "/home MESA_GLES_VERSION_OVERRIDE=2.0 " + KORVA_PLAYER_PATH + " -frames 20000 2>/dev/null";
    return RunPlayerForFigures(command, "CollectionBench", "CollectionBenchProbe done");
}

void BM_CollectionFillFromAnAnswer(benchmark::State& state)
{
    CollectionBenchKit& kit = CollectionBenchShared();
    if (!kit.error.empty())
    {
        state.SkipWithError(kit.error.c_str());
        return;
    }
    std::map<std::string, double> sums;
    int runs = 0;
    for (auto _ : state)
    {
        const std::map<std::string, double> figures = CollectionBenchRun(kit);
        if (figures.count("fill_median_ms") == 0 || figures.count("floor_median_ms") == 0 || figures.count("strip_views") == 0 ||
            figures.at("strip_views") != 11)
        {
            state.SkipWithError("the player run did not measure a filled strip of 11 views and the floor");
            return;
        }
        for (const auto& f : figures)
            sums[f.first] += f.second;
        ++runs;
    }
    for (const auto& s : sums)
        state.counters[s.first] = s.second / runs;
}
BENCHMARK(BM_CollectionFillFromAnAnswer)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
