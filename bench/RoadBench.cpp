// The road through the game, headless. BM_Road: one player run of the road
// on each player, the player and, where the build has it, its full-AOT twin
// (KorvaPlayerAot, the device's kind of player: no JIT), in turns whose order
// alternates (A B, B A, ...), each player's counters suffixed with its name
// ("_aot" for the twin)
// (Tools/Road/game.road, on a new playable world of its own with the game
// data's bundles, started and
// stopped by the road runner): its frames, the player's wall time and the
// time a frame (start-up, the peers' answers and every frame of the road),
// and the road's own frames on home and while its campaign battle plays
// (its "#time" stretches), each against one frame of the sample level
// measured beside each road run, before it and after it in turn (each ratio
// the median of the runs' own). BM_ScreenFrames: the main
// thread's CPU time a frame of the content kit's home screen and of its
// battle screen while a battle log plays, each against the kit's start scene
// with its UI hidden. The two sides are player runs of their own (the start
// scene changes once home has been opened), alternated in rounds of four
// runs, floor, screens, screens, floor, so that a change of the machine's
// load falls on both; a round's figure is the mean of its two runs' medians,
// and the counters are the medians over the rounds. The rasteriser's set-up
// is fixed, not inherited: llvmpipe with its own threads (LP_NUM_THREADS=4),
// so the fill is off the main thread and the main thread's CPU is the
// player's own work; the wall-clock figures beside it include the waits for
// the fill.
// The sample level's frame is the
// difference of a 61- and a 1-frame run over 60 frames, as SampleFrameBench.
// The road's frames are stamped from outside the game's code: the bench
// preloads a library into the player (bench/FrameStamps.cpp) that stamps
// each present, so BM_Road also reports the distribution of the road's
// frames (median, p99, worst, the counts over 16.7, 33 and 50 ms, the first
// frame, the start-up from the process's start to its first present, and
// the main thread's time in file syncs a run: its sum and its worst frame's)
// and prints its worst frames, each with its cause (the work the
// player logged in it, the wait for the
// rasteriser, texture uploads, the managed runtime compiling methods on the
// main thread or its collector holding the world, a file's sync to disk
// that took most of the frame, the main thread's other
// work, its time runnable but waiting for a core, its waits while the
// rasteriser's threads ran, or time the process was not running), and how
// many frames over 16.7 ms each cause took. The road's own screenshots stay
// in the road: each stage is checked by its screenshot's pixels and by the
// log lines before the screenshot's line, and the stretches on home and in
// battle are timed between two screenshots, so a run without them could not
// tell that it played the road. Their pictures are read back and written on
// the main thread, a cost of the bench that a person's run does not have:
// the stamps time each screenshot from its read-back to its line, and the
// road's frames are counted without that time (a frame that wrote one is
// counted by the rest of its time, its cause found among what is left),
// while the screenshots are reported apart (how many, their own time, and
// the frames that wrote them whole). Each run also prints its worst
// frame of the title and of the early popup burst's frames (90-171).
// BM_RoadOpening plays only the road's opening, the title and the launch
// screen, ten times on each player in alternated turns, and reports those
// two worst frames of every run, the worst over the runs and how many runs
// had one over 33 ms (run by hand only: the test command's single run of
// BM_Road plays that opening already).
// The test command's single run plays only the road's first stage.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "bench/KitProbeBench.h"
#include "bench/PlayerRunSupport.h"
#include "Tests/TempFolders.h"

namespace
{
// A player the road is played on: its executable and the suffix of its
// counters ("" for the player, "_aot" for its full-AOT twin).
struct RoadPlayer
{
    const char* path;
    const char* suffix;
};

// The players of the road: the player, and its full-AOT twin where the build
// has one (the device's player runs without the JIT, as the twin does).
std::vector<RoadPlayer> RoadPlayers()
{
    std::vector<RoadPlayer> players = {{KORVA_PLAYER_PATH, ""}};
#ifdef KORVA_AOT_PLAYER_PATH
    players.push_back({KORVA_AOT_PLAYER_PATH, "_aot"});
#endif
    return players;
}

// One frame of the sample level in milliseconds on the player, measured now;
// 0 when the player did not run the sample bundle.
double MeasureSampleFrameMs(const char* player = KORVA_PLAYER_PATH)
{
    bool ok = true;
    const double one = TimePlayerRun(player, KORVA_SAMPLE_BUNDLE, 1, ok);
    const double many = TimePlayerRun(player, KORVA_SAMPLE_BUNDLE, 61, ok);
    return ok ? 1000.0 * (many - one) / 60.0 : 0;
}

// Each ratio's counter, the median of the runs' own ratios, with its spread
// as <name>_min and <name>_max.
void SetRunRatioCounters(benchmark::State& state, const std::map<std::string, std::vector<double>>& runRatios)
{
    for (const auto& ratio : runRatios)
    {
        const AlternatedPairResult pairs = AlternatedPairSummary(ratio.second, {}, {});
        state.counters[ratio.first] = pairs.ratio;
        state.counters[ratio.first + "_min"] = pairs.minRatio;
        state.counters[ratio.first + "_max"] = pairs.maxRatio;
    }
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

// One stamped frame of a player run (bench/FrameStamps.cpp's line).
struct StampedFrame
{
    long index = 0;
    double wall = 0, main = 0, process = 0, glWait = 0, upload = 0, readBack = 0, compile = 0, collect = 0, queued = 0,
           uploadWait = 0, sync = 0, shot = 0, shotMain = 0;
    std::string tags;
    // The methods the main thread compiled in the frame and the time each
    // took, where the stamps list them (KORVA_FRAME_JIT=MS).
    std::vector<std::pair<double, std::string>> compiled;
};

// The frames of every player run stamped into the folder, which is emptied.
std::vector<StampedFrame> TakeStampedFrames(const std::string& folder)
{
    std::vector<StampedFrame> frames;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return frames;
    std::vector<std::string> files;
    while (dirent* entry = readdir(dir))
        if (std::string(entry->d_name).rfind("frames-", 0) == 0)
            files.push_back(folder + "/" + entry->d_name);
    closedir(dir);
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
    {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line))
        {
            StampedFrame f;
            long draws = 0, indices = 0;
            double end = 0;
            char tags[256] = "-";
            double ms = 0;
            int name = 0;
            if (!frames.empty() && std::sscanf(line.c_str(), "jit %lf %n", &ms, &name) == 1 && name > 0)
            {
                frames.back().compiled.emplace_back(ms, line.substr(size_t(name)));
                continue;
            }
            if (std::sscanf(line.c_str(),
                            "frame %ld %lf %lf %lf %lf %lf %ld %ld %lf %lf %255s %lf %lf %lf %lf %lf %lf %lf",
                            &f.index, &f.wall, &f.main, &f.process, &f.glWait, &f.upload, &draws, &indices, &end,
                            &f.readBack, tags, &f.compile, &f.collect, &f.queued, &f.uploadWait, &f.sync, &f.shot,
                            &f.shotMain) >= 11)
            {
                f.tags = tags;
                frames.push_back(f);
            }
        }
        std::remove(file.c_str());
    }
    return frames;
}

// Whether the frame wrote one of the road's screenshots.
bool WroteScreenshot(const StampedFrame& f)
{
    return f.tags.find("screenshot") != std::string::npos;
}

// The frame as the game played it: the time of the road's screenshots
// written in it taken out (their read-back, their rasteriser waits, which
// the stamps leave out already, and their pictures' writing), and their
// tag with it.
StampedFrame GameFrame(const StampedFrame& f)
{
    StampedFrame game = f;
    if (!WroteScreenshot(f))
        return game;
    game.wall = std::max(0.0, f.wall - f.shot);
    game.main = std::max(0.0, f.main - f.shotMain);
    game.process = std::max(0.0, f.process - f.shotMain);
    game.readBack = 0;
    std::string tags;
    std::istringstream names(f.tags);
    for (std::string name; std::getline(names, name, '+');)
        if (name != "screenshot")
            tags += (tags.empty() ? "" : "+") + name;
    game.tags = tags.empty() ? "-" : tags;
    return game;
}

// What a frame spent its time on, from its stamps.
std::string FrameCause(const StampedFrame& f)
{
    if (f.index == 1)
        return "the first frame";
    // A file written whole and synced before it replaces the old one: the
    // sync waits for the disk, as busy as other processes keep it. Tested
    // before the logged work, since the write that syncs logs its own line
    // in the same frame: a frame mostly in the sync is named by the sync.
    if (f.sync >= 0.5 * f.wall)
        return "a file's sync to disk";
    if (f.tags != "-")
        return "logged work: " + f.tags;
    // A read-back outside the road's screenshots (a script reading pixels).
    if (f.readBack > 0.25 * f.wall)
        return "a pixel read-back";
    if (f.sync >= 0.3 * f.wall)
        return "a file's sync to disk";
    // An upload into a texture that the frame in flight still reads (a
    // font's new glyphs) waits for the rasteriser to finish that frame: the
    // upload's time off the core is a wait for the rasteriser too (its time
    // runnable with no core is not in it: the stamps count that as queued).
    // The other calls that wait for the rasteriser are timed by the wall
    // clock, so a call preempted on a busy machine holds the thread's time
    // runnable with no core too; the waits cannot have taken more of the
    // frame than the time it was not queued for a core.
    const double glWait = std::min(f.glWait, std::max(0.0, f.wall - f.queued));
    if (glWait + f.uploadWait >= 0.5 * f.wall)
        return f.uploadWait > glWait ? "a texture upload waiting for the rasteriser" : "waiting for the rasteriser";
    if (f.upload - f.uploadWait >= 0.3 * f.wall)
        return "texture uploads";
    if (f.compile >= 0.3 * f.wall)
        return "compiling managed methods";
    if (f.collect >= 0.3 * f.wall)
        return "the managed collector";
    if (f.main >= 0.5 * f.wall)
        return "main-thread work";
    // Runnable, but the machine's cores ran other work.
    if (f.queued >= 0.3 * f.wall)
        return "the main thread waiting for a core";
    // The main thread waited in a call not stamped (a draw or a buffer's
    // update held up by the rasteriser's queue) while the other threads, the
    // rasteriser's, were busy.
    if (f.process - f.main >= 0.5 * f.wall)
        return "the main thread waiting while the rasteriser's threads ran";
    return "the process was not running";
}

// A time in milliseconds as the frame lines print it.
std::string Fixed(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ms);
    return text;
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

// What the road's runs on one player add up to.
struct RoadTally
{
    double seconds = 0, frames = 0;
    int runs = 0;
    // Frames and seconds of each timed stretch over the runs.
    std::map<std::string, std::pair<double, double>> spans;
    // Every stamped frame of the runs but each run's first, the first
    // frames, and the frames over 16.7 ms a cause took.
    std::vector<double> walls, firsts, startups;
    std::map<std::string, int> causes;
    double over16 = 0, over33 = 0, over50 = 0;
    // The road's own screenshots (read back and written on the main thread:
    // a cost of the bench, which a person's run does not have): each one's
    // own time, and the frames that wrote one over 33 ms, whole.
    std::vector<double> shots;
    double shotFramesOver33 = 0;
    std::vector<double> samples;
    std::map<std::string, std::vector<double>> runRatios;
    // Each run's worst frame of the title and of the early popup burst's
    // frames (OpeningWorsts).
    std::vector<double> titleWorsts, burstWorsts;
    // The main thread's time in file syncs: each run's sum and its worst
    // frame's, and the frames that synced.
    std::vector<double> syncSums, syncWorsts;
    double syncFrames = 0;
};

// The stamped frames of the early popup burst that once froze the screen
// (notices and popups over the title and the launch scene's start): their
// worst is reported beside the title's in every run.
const long kBurstFirstFrame = 90, kBurstLastFrame = 171;

// A run's worst frame among some of its frames: its time and its number
// (0 where none of the run's frames is among them).
struct WorstFrame
{
    double wall = 0;
    long index = 0;
};

// The worst frame of the title and of the burst's frames in a run. The
// title's frames run from the second (the first is the start's, reported on
// its own) to the one in which the title's scene is destroyed as the launch
// scene loads, that frame included; a run that ends before that (the test
// command's single run plays only the title's stage) is the title's to its
// last frame.
std::pair<WorstFrame, WorstFrame> OpeningWorsts(const std::vector<StampedFrame>& frames)
{
    WorstFrame title, burst;
    bool titleEnded = false;
    for (const StampedFrame& f : frames)
    {
        if (f.index < 2)
            continue;
        if (!titleEnded && f.wall > title.wall)
            title = {f.wall, f.index};
        titleEnded = titleEnded || f.tags.find("scene-destroyed") != std::string::npos;
        if (f.index >= kBurstFirstFrame && f.index <= kBurstLastFrame && f.wall > burst.wall)
            burst = {f.wall, f.index};
    }
    return {title, burst};
}

// How a run of the road is played and reported.
struct RoadRunKind
{
    // The stage the road is played through ("": the whole road).
    std::string through;
    // Whether the sample level's frame is measured beside the run, and its
    // worst frames printed with their causes.
    bool whole = true;
};

// One run of the road on the player into the tally, the sample level's frame
// measured before it or after it where the run is whole; false (with the
// bench's error set) when the road was not played to its end.
bool PlayRoad(benchmark::State& state, const RoadPlayer& player, const std::string& root, const std::string& stamps,
              const std::string& road, bool sampleFirst, RoadTally& tally, const RoadRunKind& kind = {})
{
#ifdef KORVA_FRAME_STAMPS_SANITIZED
    // The address sanitizer's runtime wants to be the player's first library;
    // the plain stamps library comes before it.
    const std::string sanitizerOrder = " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\"";
#else
    const std::string sanitizerOrder;
#endif
    // Each run on a new world of its own.
    std::system(("rm -rf " + root + "/World " + root + "/Shots").c_str());
    const std::string command =
        "KORVA_FRAME_STAMPS=" + stamps + sanitizerOrder + " LD_PRELOAD=" + KORVA_FRAME_STAMPS_LIBRARY + " " + std::string(KORVA_PYTHON) + " " +
        std::string(KORVA_SOURCE_DIR) + "/Tools/Road/road.py --road " + road + " --start-world --world " + root +
        "/World --protocol " + KORVA_PROTOCOL_JSON + " --kit " + KORVA_SOURCE_DIR +
        "/Tools/DataBuilder/GameContent --player " + player.path + " --bundle " + KORVA_GAME_BUNDLE + " --bundles " +
        KORVA_GAME_DATA_BUNDLES + (kind.through.empty() ? "" : " --through " + kind.through) + " --out " + root +
        "/Shots 2>&1";
    double sample = kind.whole && sampleFirst ? MeasureSampleFrameMs(player.path) : 0;
    std::map<std::string, double> runSpans;
    FILE* out = popen(command.c_str(), "r");
    if (!out)
    {
        state.SkipWithError("the road runner did not start");
        return false;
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
                tally.spans[span].first += spanFrames;
                tally.spans[span].second += spanSeconds;
                runSpans[span] = 1000.0 * spanSeconds / spanFrames;
            }
    }
    const int status = pclose(out);
    if (status != 0 || ranFrames == 0 || reached != counted)
    {
        state.SkipWithError((std::string("the road was not played to its end on ") + player.path).c_str());
        return false;
    }
    tally.seconds += ranSeconds;
    tally.frames += ranFrames;
    ++tally.runs;
    if (kind.whole && !sampleFirst)
        sample = MeasureSampleFrameMs(player.path);
    if (kind.whole)
        tally.samples.push_back(sample);
    if (sample > 0)
    {
        tally.runRatios["frame_over_sample"].push_back(1000.0 * ranSeconds / ranFrames / sample);
        for (const auto& span : runSpans)
            tally.runRatios[span.first + "_over_sample"].push_back(span.second / sample);
    }
    const std::vector<StampedFrame> stamped = TakeStampedFrames(stamps);
    // The frames as the game played them (the road's screenshots' own time
    // out), and the screenshots apart.
    std::vector<StampedFrame> frames;
    std::vector<const StampedFrame*> worst;
    std::vector<double> runWalls, runShots;
    int runOver33 = 0, runOver50 = 0, runShotFramesOver33 = 0;
    double first = 0;
    WorstFrame worstShot;
    for (const StampedFrame& stamp : stamped)
    {
        if (WroteScreenshot(stamp))
        {
            tally.shots.push_back(stamp.shot);
            runShots.push_back(stamp.shot);
            if (stamp.shot > worstShot.wall)
                worstShot = {stamp.shot, stamp.index};
            tally.shotFramesOver33 += stamp.wall > 33.0;
            runShotFramesOver33 += stamp.wall > 33.0;
        }
        frames.push_back(GameFrame(stamp));
    }
    double runSync = 0, runSyncWorst = 0;
    int runSyncFrames = 0;
    for (const StampedFrame& f : frames)
    {
        runSync += f.sync;
        runSyncWorst = std::max(runSyncWorst, f.sync);
        runSyncFrames += f.sync > 0;
    }
    tally.syncSums.push_back(runSync);
    tally.syncWorsts.push_back(runSyncWorst);
    tally.syncFrames += runSyncFrames;
    std::printf("road run %d on %s: the main thread's file syncs: %.1f ms in %d frames, the worst frame's %.1f ms\n",
                tally.runs, player.path, runSync, runSyncFrames, runSyncWorst);
    for (const StampedFrame& f : frames)
    {
        if (f.index == 0)
        {
            tally.startups.push_back(f.wall);
            continue;
        }
        if (f.index == 1)
        {
            tally.firsts.push_back(f.wall);
            first = f.wall;
        }
        tally.walls.push_back(f.wall);
        tally.over16 += f.wall > 16.7;
        tally.over33 += f.wall > 33.0;
        tally.over50 += f.wall > 50.0;
        if (f.index > 1)
        {
            runWalls.push_back(f.wall);
            runOver33 += f.wall > 33.0;
            runOver50 += f.wall > 50.0;
        }
        if (f.wall > 16.7)
        {
            ++tally.causes[FrameCause(f)];
            worst.push_back(&f);
        }
    }
    std::sort(worst.begin(), worst.end(), [](const StampedFrame* a, const StampedFrame* b) { return a->wall > b->wall; });
    const std::pair<WorstFrame, WorstFrame> opening = OpeningWorsts(frames);
    tally.titleWorsts.push_back(opening.first.wall);
    tally.burstWorsts.push_back(opening.second.wall);
    std::printf("road run %d on %s: the first frame %.1f ms; the title's worst %.1f ms (frame %ld); the burst's frames "
                "%ld-%ld: worst %.1f ms (frame %ld)\n",
                tally.runs, player.path, first, opening.first.wall, opening.first.index, kBurstFirstFrame,
                kBurstLastFrame, opening.second.wall, opening.second.index);
    if (!kind.whole)
        return true;
    // The run's frames past the first, and its first; its screenshots apart.
    std::printf("road run %d on %s: %zu stamped frames; past the first, the road's screenshots' own time out: median "
                "%.1f ms, p99 %.1f ms, worst %.1f ms, %d over 33 ms, %d over 50 ms\n",
                tally.runs, player.path, stamped.size(), Percentile(runWalls, 0.5), Percentile(runWalls, 0.99),
                Percentile(runWalls, 1.0), runOver33, runOver50);
    std::printf("road run %d on %s: the road's %zu screenshots: their own time median %.1f ms, worst %.1f ms (frame "
                "%ld); %d of the frames that wrote one over 33 ms whole; the worst frames:\n",
                tally.runs, player.path, runShots.size(), Percentile(runShots, 0.5), worstShot.wall, worstShot.index,
                runShotFramesOver33);
    for (size_t i = 0; i < worst.size() && i < 10; ++i)
    {
        const StampedFrame& f = *worst[i];
        std::printf("  frame %ld: %.1f ms (main thread %.1f ms, waiting for a core %.1f ms, process %.1f ms, "
                    "rasteriser wait %.1f ms, uploads %.1f ms (%.1f ms of it off the core), "
                    "compiling %.1f ms, collector %.1f ms, file syncs %.1f ms%s): %s\n",
                    f.index, f.wall, f.main, f.queued, f.process, f.glWait, f.upload, f.uploadWait, f.compile,
                    f.collect, f.sync,
                    f.shot > 0 ? (", and a road's screenshot of " + Fixed(f.shot) + " ms out").c_str() : "",
                    FrameCause(f).c_str());
        // The longest compilations of the frame, where listed.
        std::vector<std::pair<double, std::string>> compiled = f.compiled;
        std::sort(compiled.begin(), compiled.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (size_t j = 0; j < compiled.size() && j < 3; ++j)
            std::printf("    compiled %.1f ms: %s\n", compiled[j].first, compiled[j].second.c_str());
    }
    return true;
}

// The counters of the title's and the burst's worst frames over one player's
// runs, named with its suffix: the worst over the runs, the median run's and
// how many runs had one over 33 ms.
void SetOpeningCounters(benchmark::State& state, const RoadPlayer& player, const RoadTally& tally)
{
    const std::string x = player.suffix;
    for (const auto& part : {std::make_pair("title", &tally.titleWorsts), std::make_pair("burst", &tally.burstWorsts)})
    {
        const std::vector<double>& worsts = *part.second;
        const std::string name = std::string(part.first);
        state.counters[name + "_worst_ms" + x] = Percentile(worsts, 1.0);
        state.counters[name + "_worst_ms_median" + x] = Percentile(worsts, 0.5);
        state.counters[name + "_runs_over_33ms" + x] =
            double(std::count_if(worsts.begin(), worsts.end(), [](double w) { return w > 33.0; }));
    }
}

// The counters of one player's runs, named with its suffix.
void SetRoadCounters(benchmark::State& state, const RoadPlayer& player, const RoadTally& tally)
{
    const std::string x = player.suffix;
    std::printf("road frames over 16.7 ms by cause on %s, over %d runs:\n", player.path, tally.runs);
    for (const auto& cause : tally.causes)
        std::printf("  %4d  %s\n", cause.second, cause.first.c_str());
    state.counters["road_frame_median_ms" + x] = Percentile(tally.walls, 0.5);
    state.counters["road_frame_p99_ms" + x] = Percentile(tally.walls, 0.99);
    state.counters["road_frame_worst_ms" + x] = Percentile(tally.walls, 1.0);
    state.counters["road_first_frame_ms" + x] = Percentile(tally.firsts, 0.5);
    state.counters["road_start_to_first_present_ms" + x] = Percentile(tally.startups, 0.5);
    state.counters["road_frames_over_16_7ms" + x] = tally.over16 / tally.runs;
    state.counters["road_frames_over_33ms" + x] = tally.over33 / tally.runs;
    state.counters["road_frames_over_50ms" + x] = tally.over50 / tally.runs;
    // The road's screenshots, apart: how many a run, their own time, and the
    // frames that wrote one over 33 ms whole, a run.
    state.counters["road_screenshots" + x] = double(tally.shots.size()) / tally.runs;
    state.counters["road_screenshot_ms_median" + x] = Percentile(tally.shots, 0.5);
    state.counters["road_screenshot_ms_worst" + x] = Percentile(tally.shots, 1.0);
    state.counters["road_screenshot_frames_over_33ms" + x] = tally.shotFramesOver33 / tally.runs;
    // The main thread's file syncs a run: the median run's sum, the worst
    // frame's over the runs, and the frames that synced.
    state.counters["road_sync_ms" + x] = Percentile(tally.syncSums, 0.5);
    state.counters["road_sync_worst_ms" + x] = Percentile(tally.syncWorsts, 1.0);
    state.counters["road_sync_frames" + x] = tally.syncFrames / tally.runs;
    state.counters["frames" + x] = tally.frames / tally.runs;
    state.counters["player_s" + x] = tally.seconds / tally.runs;
    state.counters["frame_ms" + x] = 1000.0 * tally.seconds / tally.frames;
    state.counters["sample_frame_ms" + x] = AlternatedPairMedian(tally.samples);
    // The road's frames on home and in battle (the single test run plays
    // only the first stage and measures neither).
    for (const auto& span : tally.spans)
        state.counters[span.first + "_frame_ms" + x] = 1000.0 * span.second.second / span.second.first;
    std::map<std::string, std::vector<double>> ratios;
    for (const auto& ratio : tally.runRatios)
        ratios[ratio.first + x] = ratio.second;
    SetRunRatioCounters(state, ratios);
    SetOpeningCounters(state, player, tally);
    if (!KorvaBenchRunsOnce() && tally.spans.size() != 2)
        state.SkipWithError("the road did not time its frames on home and in battle");
}

using RoadCounters = void (*)(benchmark::State&, const RoadPlayer&, const RoadTally&);

// Plays the road of the kind once on each player an iteration, in turns
// whose order alternates (A B, B A, ...), so a change of the machine's load
// falls on both, then sets each player's counters; the folder the runs use
// is removed on every path. Where the kind is whole, the sample level's
// frame is measured beside each road run, before it in every other run of a
// player and after it in the rest, and each ratio to it is the median over
// the runs of the run's own ratio. A failed run, or a player whose frames
// were not stamped, sets the bench's error and ends it.
void PlayRoadOnPlayers(benchmark::State& state, const char* folderPrefix, const RoadRunKind& kind,
                       RoadCounters setCounters)
{
    // Removed with all it holds when the bench leaves, on every path (a
    // failed run's too).
    const TempFolder folder(folderPrefix);
    if (!folder.Made())
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string& root = folder.Path();
    const std::string stamps = root + "/Stamps";
    mkdir(stamps.c_str(), 0700);
    // A run through a stage plays the whole road's file up to that stage.
    const std::string road =
        kind.through.empty() ? RoadFile(root) : std::string(KORVA_SOURCE_DIR) + "/Tools/Road/game.road";
    const std::vector<RoadPlayer> players = RoadPlayers();
    std::vector<RoadTally> tallies(players.size());
    int iteration = 0;
    for (auto _ : state)
    {
        for (size_t k = 0; k < players.size(); ++k)
        {
            const size_t p = iteration % 2 == 0 ? k : players.size() - 1 - k;
            if (!PlayRoad(state, players[p], root, stamps, road, tallies[p].runs % 2 == 0, tallies[p], kind))
                return;
        }
        ++iteration;
    }
    for (size_t p = 0; p < players.size(); ++p)
    {
        if (tallies[p].walls.empty())
        {
            state.SkipWithError("the player's frames were not stamped");
            return;
        }
        setCounters(state, players[p], tallies[p]);
    }
}

void BM_Road(benchmark::State& state)
{
    PlayRoadOnPlayers(state, "korva-road-bench-", {}, SetRoadCounters);
}
BENCHMARK(BM_Road)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();

// The road's opening, the title and the launch screen, played on each player
// in alternated turns as BM_Road plays the whole road, many times over (a
// run of it is a few seconds): each run's worst frame of the title and of
// the early popup burst's frames, and the worst over the runs.
void BM_RoadOpening(benchmark::State& state)
{
    PlayRoadOnPlayers(state, "korva-road-opening-bench-", {"launch", false}, SetOpeningCounters);
}
// Registered only when the bench is run by hand: the test command's single
// run of BM_Road plays the same opening already (its first stage's input, the
// title and the launch screen's start) through the same steps and prints the
// same two worst frames, and a second opening on each player would add about
// ten seconds to the test.
const bool kRoadOpeningRegistered =
    !KorvaBenchRunsOnce() && benchmark::RegisterBenchmark("BM_RoadOpening", BM_RoadOpening)
                                     ->Iterations(10)
                                     ->Unit(benchmark::kMillisecond)
                                     ->UseRealTime() != nullptr;

const KitProbeBench kScreenFramesBench = {
    "korva-screen-frames-bench-",
    BATTLE_PROBE_DLL,
    "prefab ScreenFramesBench 1100\n  node \"Screen Frames Bench\"\n    script ScreenFrameBenchProbe BattleProbe.dll\nend\n",
    "BattleProbe.dll",
    100000,
    "ScreenFrames",
    "ScreenFrameBenchProbe done"};

// The rasteriser's thread count the screen frames are measured with.
const char* const kScreenFramesRasteriserThreads = "4";

void BM_ScreenFrames(benchmark::State& state)
{
    ContentKitProbe& kit = KitProbeBenchKit(kScreenFramesBench);
    if (!kit.error.empty())
    {
        state.SkipWithError(kit.error.c_str());
        return;
    }
    const auto command = [&](const char* side)
    {
        return "KORVA_SCREEN_FRAMES_SIDE=" + std::string(side) + " KORVA_BUNDLE_PATH=" + kit.root +
               " KORVA_HOME=" + kit.root +
               "/home MESA_GLES_VERSION_OVERRIDE=2.0 LP_NUM_THREADS=" + kScreenFramesRasteriserThreads + " " +
               KORVA_PLAYER_PATH + " -frames " + std::to_string(kScreenFramesBench.frames) + " 2>/dev/null";
    };
    // Each figure and ratio of every round; the counters are their medians.
    // A round runs each side twice, in the order A B B A; the test command's
    // single run, whose figures are not read, runs each side once.
    const std::vector<const char*> sides = KorvaBenchRunsOnce()
                                               ? std::vector<const char*>{"start_scene", "screens"}
                                               : std::vector<const char*>{"start_scene", "screens", "screens", "start_scene"};
    std::map<std::string, std::vector<double>> rounds;
    for (auto _ : state)
    {
        std::map<std::string, double> round;
        for (const char* side : sides)
        {
            const std::map<std::string, double> figures =
                RunPlayerForFigures(command(side), kScreenFramesBench.figurePrefix, kScreenFramesBench.doneLine);
            const bool floor = std::string(side) == "start_scene";
            const bool whole =
                floor ? figures.count("start_scene_cpu_ms_median") && figures.at("start_scene_cpu_ms_median") > 0
                      : figures.count("home_cpu_ms_median") && figures.count("battle_cpu_ms_median") &&
                            figures.count("battle_events") && figures.at("battle_events") > 0;
            if (!whole)
            {
                state.SkipWithError(floor ? "the player run did not measure the start scene's CPU"
                                          : "the player run did not measure home and a playing battle");
                return;
            }
            for (const auto& f : figures)
                round[f.first] += f.second / (sides.size() / 2);
        }
        for (const char* side : {"home", "battle"})
            round[std::string(side) + "_cpu_over_start_scene"] =
                round[std::string(side) + "_cpu_ms_median"] / round["start_scene_cpu_ms_median"];
        for (const auto& f : round)
            rounds[f.first].push_back(f.second);
    }
    std::printf("screen frames: llvmpipe with LP_NUM_THREADS=%s; main-thread CPU a frame (ms, the mean of its runs' "
                "medians) per round:\n",
                kScreenFramesRasteriserThreads);
    for (size_t i = 0; i < rounds["start_scene_cpu_ms_median"].size(); ++i)
        std::printf("  round %zu: start scene %.3f; home %.3f (%.2fx); battle %.3f (%.2fx)\n", i + 1,
                    rounds["start_scene_cpu_ms_median"][i], rounds["home_cpu_ms_median"][i],
                    rounds["home_cpu_over_start_scene"][i], rounds["battle_cpu_ms_median"][i],
                    rounds["battle_cpu_over_start_scene"][i]);
    for (const auto& r : rounds)
        state.counters[r.first] = AlternatedPairMedian(r.second);
    state.counters["rasteriser_threads"] = std::atof(kScreenFramesRasteriserThreads);
    const double sample = MeasureSampleFrameMs();
    state.counters["sample_frame_ms"] = sample;
    if (sample > 0)
        for (const char* side : {"home", "battle"})
            state.counters[std::string(side) + "_over_sample"] =
                AlternatedPairMedian(rounds[std::string(side) + "_frame_ms_median"]) / sample;
}
BENCHMARK(BM_ScreenFrames)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
