// How long a local peer takes from the fixture's start command until it has
// written its port (the command returns then), and the stop command that
// ends it, for each peer: the goal is well under a second, since every
// peer suite starts its peers in its fixture. Each iteration starts from a
// fresh state folder; the test CA is made once, outside the timing, as the
// build tree's fixtures share it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/BenchIterations.h"

namespace
{
// Every peer this benchmark starts ends with its process however the run
// ends (a failed case, a kill, a crash): the peers watch the process
// KORVA_PEER_OWNER names.
const bool s_PeersEndWithTheBench = setenv("KORVA_PEER_OWNER", std::to_string(getpid()).c_str(), 1) == 0;
const std::string kPeerStartCtl = std::string(KORVA_PYTHON) + " " + KORVA_SOURCE_DIR + "/Tools/Peers/peer_ctl.py";
const std::string kPeerStartRoot = std::string(KORVA_BENCH_STATE_DIR) + "/PeerStartBench";

bool PeerStartRun(const std::string& command)
{
    return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

void PeerStart(benchmark::State& state, const char* peer)
{
    const std::string folder = kPeerStartRoot + "/" + peer;
    const std::string start = kPeerStartCtl + " start " + peer + " --state " + folder + " --protocol " +
                              KORVA_PROTOCOL_JSON + " --tls " + kPeerStartRoot + "/tls";
    const std::string stop = kPeerStartCtl + " stop --state " + folder;
    // The shared CA, as a fixture finds it: made by a first start and stop
    // outside the timing. The test command's single run, whose figures are
    // not read, lets its one timed start make it.
    if (!KorvaBenchRunsOnce() && (!PeerStartRun(start) || !PeerStartRun(stop)))
    {
        state.SkipWithError("the peer did not start");
        return;
    }
    double stopSeconds = 0;
    for (auto _ : state)
    {
        if (!PeerStartRun(start))
        {
            state.SkipWithError("the peer did not start");
            return;
        }
        state.PauseTiming();
        const auto begin = std::chrono::steady_clock::now();
        const bool stopped = PeerStartRun(stop);
        stopSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.ResumeTiming();
        if (!stopped)
        {
            state.SkipWithError("the peer did not stop");
            return;
        }
    }
    state.counters["stop_s"] = benchmark::Counter(stopSeconds / static_cast<double>(state.iterations()));
}
} // namespace

BENCHMARK_CAPTURE(PeerStart, game_server, "game_server")->Iterations(KorvaBenchIterations(10))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PeerStart, payment, "payment")->Iterations(KorvaBenchIterations(10))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PeerStart, ad_event, "ad_event")->Iterations(KorvaBenchIterations(10))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PeerStart, social, "social")->Iterations(KorvaBenchIterations(10))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PeerStart, pages, "pages")->Iterations(KorvaBenchIterations(10))->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
