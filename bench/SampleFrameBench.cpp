// Whole-run timings of the player on the sample bundle: one run of 1 frame
// (start-up, the first level's load and one frame) and one of 61 frames per
// iteration. The per-frame figure (counter "frame_ms") is the difference of
// the two over 60 frames; the 1-frame run is the floor the frames add to.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace
{
// Runs the player headless for the frames, its output discarded; false when
// it does not exit 0.
bool RunPlayer(int frames)
{
    const std::string bundle = std::string("KORVA_BUNDLE_PATH=") + KORVA_SAMPLE_BUNDLE;
    std::vector<std::string> env = {bundle, "MESA_GLES_VERSION_OVERRIDE=2.0"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("KORVA_BUNDLE_PATH=", 0) != 0)
            env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::string player = KORVA_PLAYER_PATH, flag = "-frames", count = std::to_string(frames);
    char* argv[] = {&player[0], &flag[0], &count[0], nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, player.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Seconds(int frames, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = RunPlayer(frames) && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SampleLevelFrame(benchmark::State& state)
{
    double one = 0, many = 0;
    int runs = 0;
    for (auto _ : state)
    {
        bool ok = true;
        one += Seconds(1, ok);
        many += Seconds(61, ok);
        if (!ok)
        {
            state.SkipWithError("the player did not run the sample bundle");
            return;
        }
        ++runs;
    }
    if (runs > 0)
    {
        state.counters["frame_ms"] = 1000.0 * (many - one) / (60.0 * runs);
        state.counters["startup_and_first_frame_ms"] = 1000.0 * one / runs;
    }
}
} // namespace

BENCHMARK(BM_SampleLevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
