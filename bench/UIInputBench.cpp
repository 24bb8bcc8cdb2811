// The UI camera's touch polling in the player, on a bundle of the sample
// level whose script builds 200 box colliders and times ten fingers pressing
// and sliding over them (Tools/DataBuilder/SampleScripts/UIInputBenchScript.cs).
// Counters: "frame_us" (one frame of the ten fingers through the ray casts
// and the pointer state machine, the mean over 300 frames) and
// "hits_per_frame" (press messages the colliders received per frame).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A bundle of the sample level whose script is the panel benchmark's; empty
// when it cannot be built.
std::string MakeBenchBundle()
{
    std::string d = ReadAll(KORVA_SAMPLE_DESCRIPTION);
    const std::string script = "\"FrameCounter\"", bench = "\"UIInputBenchScript\"";
    if (d.find(script) == std::string::npos)
        return std::string();
    for (size_t at = d.find(script); at != std::string::npos; at = d.find(script, at + bench.size()))
        d.replace(at, script.size(), bench);
    char folder[] = "/tmp/korva-uiinput-bench-XXXXXX";
    if (!mkdtemp(folder))
        return std::string();
    const std::string root = folder;
    std::ofstream(root + "/level.txt") << d;
    // The images the description names lie beside it; its script fields are
    // laid out with the sample bundle's assemblies.
    const std::string content = std::string(KORVA_SAMPLE_DESCRIPTION).substr(
                                    0, std::string(KORVA_SAMPLE_DESCRIPTION).rfind('/')) +
                                "/SampleContent";
    const std::string build = "cp -R " + content + " " + root + "/ && " + std::string(KORVA_DATA_BUILDER_EXE) + " " +
                              root + "/level.txt " + root + "/Data " + KORVA_SAMPLE_BUNDLE +
                              "/Data > /dev/null 2>&1 && cp -R " + KORVA_SAMPLE_BUNDLE + "/Data/Managed " + root +
                              "/Data/";
    return std::system(build.c_str()) == 0 ? root : std::string();
}

// The "UIInputBench <name> <value>" lines of one player run.
std::map<std::string, double> RunOnce(const std::string& bundle)
{
    std::map<std::string, double> figures;
    const std::string command = "KORVA_BUNDLE_PATH=" + bundle + " MESA_GLES_VERSION_OVERRIDE=2.0 " + KORVA_PLAYER_PATH +
                                " -frames 4 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return figures;
    char line[512];
    while (std::fgets(line, sizeof line, out))
    {
        char name[128];
        double value = 0;
        if (std::sscanf(line, "UIInputBench %127s %lf", name, &value) == 2)
            figures[name] = value;
    }
    if (pclose(out) != 0)
        figures.clear();
    return figures;
}

void BM_UIInputTenTouchesOverTwoHundredColliders(benchmark::State& state)
{
    const std::string bundle = MakeBenchBundle();
    if (bundle.empty())
    {
        state.SkipWithError("the bench bundle could not be built");
        return;
    }
    std::map<std::string, double> sums;
    int runs = 0;
    for (auto _ : state)
    {
        const std::map<std::string, double> figures = RunOnce(bundle);
        if (figures.size() < 3 || figures.at("colliders") != 200)
        {
            state.SkipWithError("the player did not report the polling figures");
            break;
        }
        for (const auto& f : figures)
            sums[f.first] += f.second;
        ++runs;
    }
    std::system(("rm -rf " + bundle).c_str());
    if (runs == 0)
        return;
    for (const auto& s : sums)
        if (s.first != "colliders")
            state.counters[s.first] = s.second / runs;
}
} // namespace

BENCHMARK(BM_UIInputTenTouchesOverTwoHundredColliders)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
