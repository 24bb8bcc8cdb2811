#pragma once

// Runs the player executable headless on a bundle folder, for the whole-run
// timings of the frame benchmarks.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern char** environ;

// Runs the player on the bundle for the frames, its output discarded; false
// when it does not exit 0.
inline bool RunPlayerOnBundle(const std::string& playerPath, const std::string& bundlePath, int frames)
{
    const std::string bundle = "KORVA_BUNDLE_PATH=" + bundlePath;
    std::vector<std::string> env = {bundle, "MESA_GLES_VERSION_OVERRIDE=2.0"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("KORVA_BUNDLE_PATH=", 0) != 0)
            env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::string player = playerPath, flag = "-frames", count = std::to_string(frames);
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

// Seconds of one such run; ok turns false when the run fails.
inline double TimePlayerRun(const std::string& playerPath, const std::string& bundlePath, int frames, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = RunPlayerOnBundle(playerPath, bundlePath, frames) && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a player command line (environment assignments, the player and its
// flags; the benchmark builds it from its own folders) and collects the
// figures its probe prints as "<prefix> <name> <value>" lines, summed per
// name. With a done line the figures count only once that line came (the
// exit status is left out: the player's shutdown may end the run with a
// signal after its probe is done); without one, only when the run exits 0.
inline std::map<std::string, double> RunPlayerForFigures(const std::string& command, const std::string& prefix,
                                                         const char* doneLine = nullptr)
{
    std::map<std::string, double> figures;
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return figures;
    const std::string pattern = prefix + " %127s %lf";
    char line[512];
    bool done = false;
    while (std::fgets(line, sizeof line, out))
    {
        char name[128];
        double value = 0;
        if (std::sscanf(line, pattern.c_str(), name, &value) == 2)
            figures[name] += value;
        done = done || (doneLine && std::string(line).rfind(doneLine, 0) == 0);
    }
    const int status = pclose(out);
    if (doneLine ? !done : status != 0)
        figures.clear();
    return figures;
}
