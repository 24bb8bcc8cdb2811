// The UI toolkit's panel with 1,000 widgets over 5 materials, in the player
// on a bundle of the sample level whose script builds the panel and times it
// (Tools/DataBuilder/SampleScripts/UIPanelBenchScript.cs). Counters, each
// the script's mean over 300 frames or 5 opened screens: "steady_frame_us"
// (the panel's late update when nothing changed), "steady_frame_bytes"
// (managed bytes that frame allocates), "one_widget_moved_us" (one widget
// moved: its material's 200 widgets re-batched into a new mesh) and
// "screen_opened_ms" (1,000 widgets made and the panel's first batching of
// all 5 materials).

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
    const std::string script = "\"FrameCounter\"", bench = "\"UIPanelBenchScript\"";
    if (d.find(script) == std::string::npos)
        return std::string();
    for (size_t at = d.find(script); at != std::string::npos; at = d.find(script, at + bench.size()))
        d.replace(at, script.size(), bench);
    char folder[] = "/tmp/korva-uipanel-bench-XXXXXX";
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

// The "UIPanelBench <name> <value>" lines of one player run.
std::map<std::string, double> RunOnce(const std::string& bundle)
{
    std::map<std::string, double> figures;
    const std::string command = "KORVA_BUNDLE_PATH=" + bundle + " MESA_GLES_VERSION_OVERRIDE=2.0 " + KORVA_PLAYER_PATH +
                                " -frames 2 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return figures;
    char line[512];
    while (std::fgets(line, sizeof line, out))
    {
        char name[128];
        double value = 0;
        if (std::sscanf(line, "UIPanelBench %127s %lf", name, &value) == 2)
            figures[name] = value;
    }
    if (pclose(out) != 0)
        figures.clear();
    return figures;
}

void BM_UIPanelThousandWidgets(benchmark::State& state)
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
        if (figures.size() < 5 || figures.at("batches") != 5)
        {
            state.SkipWithError("the player did not report the panel's figures");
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
        if (s.first != "batches")
            state.counters[s.first] = s.second / runs;
}
} // namespace

BENCHMARK(BM_UIPanelThousandWidgets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
