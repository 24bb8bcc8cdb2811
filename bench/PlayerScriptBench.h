#pragma once

// Benchmarks whose figures a C# script measures inside the player: the
// sample level is rebuilt with the bench's script in place of its frame
// counter, the player runs on that bundle, and each "<Prefix> <name> <value>"
// line it prints is a figure; the figures are averaged over the runs.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include "Tests/TempFolders.h"

namespace PlayerScriptBench
{
struct Setup
{
    const char* playerPath;        // the player executable
    const char* sampleDescription; // the sample level's description file
    const char* sampleBundle;      // the built sample bundle, for its Managed/ folder
    const char* dataBuilder;       // the data builder executable
    const char* script;            // the bench's script class, put in place of the frame counter
    const char* prefix;            // the first word of the script's figure lines
    const char* folderName;        // a name for the bundle's folder below /tmp
    int frames;                    // frames the player runs
    const char* checkFigure;       // a figure that must hold checkValue; not reported as a counter
    double checkValue;
    size_t minFigures;       // fewer figures than this and the run failed
    const char* missingText; // the error when a run does not report the figures
};

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A bundle of the sample level whose script is the bench's; empty when it
// cannot be built.
inline std::string MakeBenchBundle(const Setup& setup)
{
    std::string d = ReadAll(setup.sampleDescription);
    const std::string script = "\"FrameCounter\"", bench = std::string("\"") + setup.script + "\"";
    if (d.find(script) == std::string::npos)
        return std::string();
    for (size_t at = d.find(script); at != std::string::npos; at = d.find(script, at + bench.size()))
        d.replace(at, script.size(), bench);
    // Removed by the caller, or when the process exits.
    const std::string root = MakeProcessTempFolder(std::string("korva-") + setup.folderName + "-");
    if (root.empty())
        return std::string();
    std::ofstream(root + "/level.txt") << d;
    // The images the description names lie beside it; its script fields are
    // laid out with the sample bundle's assemblies.
    const std::string description = setup.sampleDescription;
    const std::string content = description.substr(0, description.rfind('/')) + "/SampleContent";
    const std::string build = "cp -R " + content + " " + root + "/ && " + std::string(setup.dataBuilder) + " " + root +
                              "/level.txt " + root + "/Data " + setup.sampleBundle + "/Data > /dev/null 2>&1 && cp -R " +
                              setup.sampleBundle + "/Data/Managed " + root + "/Data/";
    return std::system(build.c_str()) == 0 ? root : std::string();
}

// The figure lines of one player run; empty when the player fails.
inline std::map<std::string, double> RunOnce(const Setup& setup, const std::string& bundle)
{
    std::map<std::string, double> figures;
    const std::string command = "KORVA_BUNDLE_PATH=" + bundle + " MESA_GLES_VERSION_OVERRIDE=2.0 " +
                                setup.playerPath + " -frames " + std::to_string(setup.frames) + " 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return figures;
    const std::string format = std::string(setup.prefix) + " %127s %lf";
    char line[512];
    while (std::fgets(line, sizeof line, out))
    {
        char name[128];
        double value = 0;
        if (std::sscanf(line, format.c_str(), name, &value) == 2)
            figures[name] = value;
    }
    if (pclose(out) != 0)
        figures.clear();
    return figures;
}

// Runs the player once per iteration and reports each figure's mean as a
// counter.
inline void Run(benchmark::State& state, const Setup& setup)
{
    const std::string bundle = MakeBenchBundle(setup);
    if (bundle.empty())
    {
        state.SkipWithError("the bench bundle could not be built");
        return;
    }
    std::map<std::string, double> sums;
    int runs = 0;
    for (auto _ : state)
    {
        const std::map<std::string, double> figures = RunOnce(setup, bundle);
        if (figures.size() < setup.minFigures || figures.count(setup.checkFigure) == 0 ||
            figures.at(setup.checkFigure) != setup.checkValue)
        {
            state.SkipWithError(setup.missingText);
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
        if (s.first != setup.checkFigure)
            state.counters[s.first] = s.second / runs;
}
} // namespace PlayerScriptBench
