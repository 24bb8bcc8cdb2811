#pragma once

// The sample level built once with a probe script of its own as the level
// script, for the benchmarks whose figures a probe measures in the player.

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bench/PlayerRunSupport.h"
#include "Tests/TempFolders.h"

struct ProbeLevelKit
{
    // The level's folder, removed with the kit.
    const TempFolder made;
    std::string root, error;

    // `copies` are the files (the probe's assembly and what it needs) put
    // beside the sample's assemblies; `probeClass` in `probeAssembly` becomes
    // the level script.
    ProbeLevelKit(const std::string& folderPrefix, const std::string& copies, const std::string& probeClass,
                  const std::string& probeAssembly, const std::string& sampleBundle, const std::string& sampleDescription,
                  const std::string& dataBuilder)
        : made(folderPrefix)
    {
        if (!made.Made())
        {
            error = "no temporary folder";
            return;
        }
        root = made.Path();
        const std::string managed = root + "/assemblies/Managed";
        const std::string content = sampleDescription.substr(0, sampleDescription.rfind('/')) + "/SampleContent";
        if (std::system(("mkdir -p " + managed + " && cp " + sampleBundle + "/Data/Managed/*.dll " + managed + " && cp " + copies + " " +
                         managed + " && cp -r " + content + " " + root + "/")
                            .c_str()) != 0)
        {
            error = "the sample content could not be copied";
            return;
        }
        std::ifstream in(sampleDescription);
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
        level.replace(scriptAt, script.size(), "m_ClassName = \"" + probeClass + "\"\n  m_AssemblyName = \"" + probeAssembly + "\"");
        level.replace(level.find(names), names.size(), "\"SampleScripts.dll\", \"" + probeAssembly + "\"]");
        std::ofstream(root + "/level.txt") << level;
        if (std::system((dataBuilder + " " + root + "/level.txt " + root + "/Data " + root + "/assemblies > " + root +
                         "/build.log 2>&1 && mkdir -p " + root + "/Data/Managed && cp " + managed + "/* " + root + "/Data/Managed/")
                            .c_str()) != 0)
            error = "the level did not build";
    }

    // One player run of the level: the probe's figure lines with `prefix`,
    // once its `done` line is printed.
    std::map<std::string, double> Figures(const std::string& player, const std::string& prefix, const std::string& done) const
    {
        return RunPlayerForFigures("KORVA_BUNDLE_PATH=" + root + " KORVA_HOME=" + root + "/home MESA_GLES_VERSION_OVERRIDE=2.0 " + player +
                                       " -frames 20000 2>/dev/null",
                                   prefix.c_str(), done.c_str());
    }
};

// Runs the player once per iteration and keeps the mean of each figure as a
// counter; an iteration whose figures fail `measured` skips the benchmark
// with `missing`.
template <typename Check>
void AverageProbeFigures(benchmark::State& state, const ProbeLevelKit& kit, const std::string& player, const std::string& prefix,
                         const std::string& done, Check measured, const char* missing)
{
    if (!kit.error.empty())
    {
        state.SkipWithError(kit.error.c_str());
        return;
    }
    std::map<std::string, double> sums;
    int runs = 0;
    for (auto _ : state)
    {
        const std::map<std::string, double> figures = kit.Figures(player, prefix, done);
        if (!measured(figures))
        {
            state.SkipWithError(missing);
            return;
        }
        for (const auto& f : figures)
            sums[f.first] += f.second;
        ++runs;
    }
    for (const auto& s : sums)
        state.counters[s.first] = s.second / runs;
}
