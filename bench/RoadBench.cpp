// The road through the game, headless. BM_Road: one player run of the road
// (Tools/Road/game.road, on a new playable world of its own with the game
// data's bundles, started and
// stopped by the road runner): its frames, the player's wall time and the
// time a frame (start-up, the peers' answers and every frame of the road),
// and the road's own frames on home and while its campaign battle plays
// (its "#time" stretches), each against one frame of the sample level. BM_ScreenFrames: one frame of the
// content kit's home screen and one of its battle screen while a battle log
// plays (the probe's means; the medians beside them), each against one frame of the sample level
// and against the kit's start scene alone. The sample level's frame is the
// difference of a 61- and a 1-frame run over 60 frames, as SampleFrameBench.
// The test command's single run plays only the road's first stage.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/KitProbeBench.h"
#include "bench/PlayerRunSupport.h"

namespace
{
// One frame of the sample level in milliseconds, measured once a process;
// 0 when the player did not run the sample bundle.
double SampleFrameMs()
{
    static double ms = -1;
    if (ms < 0)
    {
        bool ok = true;
        const double one = TimePlayerRun(KORVA_PLAYER_PATH, KORVA_SAMPLE_BUNDLE, 1, ok);
        const double many = TimePlayerRun(KORVA_PLAYER_PATH, KORVA_SAMPLE_BUNDLE, 61, ok);
        ms = ok ? 1000.0 * (many - one) / 60.0 : 0;
    }
    return ms;
}

// The road file the bench plays: the whole road, or in the single test run
// its lines up to the first stage's frame and that stage.
std::string RoadFile(const std::string& folder)
{
    const std::string road = std::string(KORVA_SOURCE_DIR) + "/Tools/Road/game.road";
    if (!KorvaBenchRunsOnce())
        return road;
    std::ifstream in(road);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line))
    {
        out << line << "\n";
        if (line.rfind("#stage ", 0) == 0)
            break;
    }
    const std::string path = folder + "/first.road";
    std::ofstream(path) << out.str();
    return path;
}

void BM_Road(benchmark::State& state)
{
    char folderTemplate[] = "/tmp/korva-road-bench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = folder;
    const std::string command = "python3 " + std::string(KORVA_SOURCE_DIR) + "/Tools/Road/road.py --road " + RoadFile(root) +
                                " --start-world --world " + root + "/World --protocol " + KORVA_PROTOCOL_JSON + " --kit " +
                                KORVA_SOURCE_DIR + "/Tools/DataBuilder/GameContent --player " + KORVA_PLAYER_PATH +
                                " --bundle " + KORVA_GAME_BUNDLE + " --bundles " + KORVA_GAME_DATA_BUNDLES +
                                " --out " + root + "/Shots 2>&1";
    double seconds = 0, frames = 0;
    int runs = 0;
    // Frames and seconds of each timed stretch over the runs.
    std::map<std::string, std::pair<double, double>> spans;
    for (auto _ : state)
    {
        FILE* out = popen(command.c_str(), "r");
        if (!out)
        {
            state.SkipWithError("the road runner did not start");
            return;
        }
        char line[1024];
        int ranFrames = 0, reached = -1, counted = -1, spanFrames = 0;
        double ranSeconds = 0, spanSeconds = 0;
        while (std::fgets(line, sizeof line, out))
        {
            std::sscanf(line, "road: the player ran %d frames in %lf s", &ranFrames, &ranSeconds);
            std::sscanf(line, "road: %d of %d stages reached", &reached, &counted);
            // The road's timed stretches: home, and the battle playing its log.
            for (const char* span : {"home", "battle"})
                if (std::sscanf(line, (std::string("road: time ") + span + ": %d frames in %lf s").c_str(), &spanFrames,
                                &spanSeconds) == 2 &&
                    spanFrames > 0)
                {
                    spans[span].first += spanFrames;
                    spans[span].second += spanSeconds;
                }
        }
        const int status = pclose(out);
        if (status != 0 || ranFrames == 0 || reached != counted)
        {
            state.SkipWithError("the road was not played to its end");
            return;
        }
        seconds += ranSeconds;
        frames += ranFrames;
        ++runs;
    }
    std::system(("rm -rf " + root).c_str());
    state.counters["frames"] = frames / runs;
    state.counters["player_s"] = seconds / runs;
    state.counters["frame_ms"] = 1000.0 * seconds / frames;
    const double sample = SampleFrameMs();
    state.counters["sample_frame_ms"] = sample;
    if (sample > 0)
        state.counters["frame_over_sample"] = 1000.0 * seconds / frames / sample;
    // The road's frames on home and in battle (the single test run plays
    // only the first stage and measures neither).
    for (const auto& span : spans)
    {
        const double ms = 1000.0 * span.second.second / span.second.first;
        state.counters[span.first + "_frame_ms"] = ms;
        if (sample > 0)
            state.counters[span.first + "_over_sample"] = ms / sample;
    }
    if (!KorvaBenchRunsOnce() && spans.size() != 2)
        state.SkipWithError("the road did not time its frames on home and in battle");
}
BENCHMARK(BM_Road)->Iterations(KorvaBenchIterations(2))->Unit(benchmark::kMillisecond)->UseRealTime();

const KitProbeBench kScreenFramesBench = {
    "korva-screen-frames-bench-",
    BATTLE_PROBE_DLL,
    "prefab ScreenFramesBench 1100\n  node \"Screen Frames Bench\"\n    script ScreenFrameBenchProbe BattleProbe.dll\nend\n",
    "BattleProbe.dll",
    100000,
    "ScreenFrames",
    "ScreenFrameBenchProbe done"};

void BM_ScreenFrames(benchmark::State& state)
{
    std::map<std::string, double> means = RunKitProbeBench(
        state, kScreenFramesBench,
        [](const std::map<std::string, double>& figures)
        {
            return figures.count("home_frame_ms_median") && figures.count("battle_frame_ms_median") &&
                   figures.count("battle_events") && figures.at("battle_events") > 0;
        },
        "the player run did not measure home and a playing battle");
    if (means.empty())
        return;
    const double sample = SampleFrameMs();
    state.counters["sample_frame_ms"] = means["sample_frame_ms"] = sample;
    SetKitProbeRatio(state, means, "home_over_sample", "home_frame_ms_mean", "sample_frame_ms");
    SetKitProbeRatio(state, means, "battle_over_sample", "battle_frame_ms_mean", "sample_frame_ms");
    SetKitProbeRatio(state, means, "home_over_start_scene", "home_frame_ms_mean", "start_scene_frame_ms_mean");
    SetKitProbeRatio(state, means, "battle_over_start_scene", "battle_frame_ms_mean", "start_scene_frame_ms_mean");
}
BENCHMARK(BM_ScreenFrames)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
