// The game services in the player: a request whose answer carries 64 KB
// through the requester (address, download, JSON parse, callback), against a
// bare download of the same answer in the same player, both waited for a
// frame at a time (the floor); a bare libcurl fetch of the same answer from
// the same game-server peer, the transport's own floor; and a screen opened from a bundle through the screen stack against
// instantiating its prefab and waiting as many frames as the open waited
// (frames with frames). The player's script times its own steps on the wall
// clock and prints one figure per line.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/PlayerRunSupport.h"
#include "Tests/TempFolders.h"

namespace
{
// Every peer this benchmark starts ends with its process however the run
// ends (a failed case, a kill, a crash): the peers watch the process
// KORVA_PEER_OWNER names.
const bool s_PeersEndWithTheBench = setenv("KORVA_PEER_OWNER", std::to_string(getpid()).c_str(), 1) == 0;
std::string ServicesBenchRead(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ServicesBenchReplace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    return true;
}

// The bundle, the peer and its address, made once for every case.
struct ServicesBenchSetup
{
    // Removed with the set-up, after its peer stopped.
    const TempFolder made{"korva-services-bench-"};
    std::string root, state, address, error;

    ServicesBenchSetup()
    {
        if (!made.Made())
        {
            error = "no temporary folder";
            return;
        }
        root = made.Path();
        std::string d = ServicesBenchRead(KORVA_SAMPLE_DESCRIPTION);
        if (!ServicesBenchReplace(d, "m_ClassName = \"FrameCounter\"\n  m_AssemblyName = \"SampleScripts.dll\"",
                                  "m_ClassName = \"ServicesBenchProbe\"\n  m_AssemblyName = \"ServicesProbe.dll\"") ||
            !ServicesBenchReplace(d, "\"SampleScripts.dll\"]", "\"SampleScripts.dll\", \"ServicesProbe.dll\"]"))
        {
            error = "the sample description has no frame counter";
            return;
        }
        d += "\nfile CAB-entries\nobject 1 AssetBundle\n  m_Name = \"entries\"\n  m_PreloadTable = [ref 2, ref 3]\n"
             "  m_Container = [[\"assets/screens/entry\", [0, 2, ref 2]]]\n  m_MainAsset = [0, 2, ref 2]\n"
             "  m_RuntimeCompatibility = 1\nobject 2 GameObject\n  m_Name = \"Entry\"\n  m_IsActive = true\n"
             "  component 3\nobject 3 Transform\nbundle entries.bundle raw 3 CAB-entries\n";
        std::ofstream(root + "/level.txt") << d;
        const std::string description = KORVA_SAMPLE_DESCRIPTION;
        const std::string build =
            "mkdir -p " + root + "/assemblies/Managed && cp " + KORVA_SAMPLE_BUNDLE + "/Data/Managed/*.dll " + root +
            "/assemblies/Managed/ && cp " + SERVICES_PROBE_DLL + " " + root + "/assemblies/Managed/ && cp -R " +
            description.substr(0, description.rfind('/')) + "/SampleContent " + root + "/ && " + KORVA_DATA_BUILDER_EXE +
            " " + root + "/level.txt " + root + "/Data " + root + "/assemblies > " + root +
            "/build.log 2>&1 && mkdir -p " + root + "/Data/Managed && cp " + root + "/assemblies/Managed/* " + root +
            "/Data/Managed/";
        if (std::system(build.c_str()) != 0)
        {
            error = "the bench bundle could not be built";
            return;
        }
        // The answer: the envelope with a 64 KB text in its data.
        state = root + "/peer";
        std::ofstream(root + "/scenario.json")
            << "{\"answers\": {\"Cards\": {\"code\": 1, \"data\": {\"blob\": \"" << std::string(65536, 'x') << "\"}}}}";
        const std::string start = std::string(KORVA_PYTHON) + " " + KORVA_SOURCE_DIR + "/Tools/Peers/peer_ctl.py start game_server --state " +
                                  state + " --protocol " + KORVA_PROTOCOL_JSON + " --tls " + KORVA_PEERS_TLS_DIR +
                                  " --scenario " + root + "/scenario.json > " + root + "/peer.log 2>&1";
        if (std::system(start.c_str()) != 0)
        {
            error = "the game-server peer did not start";
            return;
        }
        const std::string deployment = ServicesBenchRead(state + "/deployment.json");
        const size_t at = deployment.find("\"server_address\": \"");
        if (at == std::string::npos)
        {
            error = "the deployment file has no server address";
            return;
        }
        const size_t from = at + 19;
        address = deployment.substr(from, deployment.find('"', from) - from);
    }

    ~ServicesBenchSetup()
    {
        if (!state.empty())
            std::system((std::string(KORVA_PYTHON) + " " + KORVA_SOURCE_DIR + "/Tools/Peers/peer_ctl.py stop --state " + state +
                         " > /dev/null 2>&1")
                            .c_str());
    }
};

ServicesBenchSetup& ServicesBenchShared()
{
    static ServicesBenchSetup setup;
    return setup;
}

std::map<std::string, double> ServicesBenchPlayerRun(const ServicesBenchSetup& setup)
{
    const std::string command = "KORVA_BUNDLE_PATH=" + setup.root + " KORVA_HOME=" + setup.root + "/home KORVA_DEPLOYMENT_FILE=" +
                                setup.state + "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR +
                                "/ca.pem MESA_GLES_VERSION_OVERRIDE=2.0 " + KORVA_PLAYER_PATH + " -frames 100000 2>/dev/null";
    return RunPlayerForFigures(command, "ServicesBench");
}

void BM_ServicesPlayer(benchmark::State& state)
{
    ServicesBenchSetup& setup = ServicesBenchShared();
    if (!setup.error.empty())
    {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    std::map<std::string, double> sums;
    int runs = 0;
    for (auto _ : state)
    {
        const std::map<std::string, double> figures = ServicesBenchPlayerRun(setup);
        if (figures.count("answer_bytes") == 0 || figures.at("answer_bytes") != 65536 || figures.count("fetch_ms") == 0 ||
            figures.count("fetch_bytes") == 0 || figures.at("fetch_bytes") <= 65536 ||
            figures.count("request_over_fetch_median") == 0 || figures.count("stack_over_instantiate_median") == 0)
        {
            state.SkipWithError("the player run did not report the services' figures");
            return;
        }
        for (const auto& f : figures)
            sums[f.first] += f.second;
        ++runs;
    }
    // The ratios are the probe's medians of its rounds' ratios (both sides
    // warmed, then alternated in rounds of one each), averaged over the runs.
    for (const auto& s : sums)
        if (s.first != "answer_bytes" && s.first != "fetch_bytes")
            state.counters[s.first] = s.second / runs;
    // Frames with frames: the request against the bare download in the
    // same player, each waited for a frame at a time. The bare libcurl fetch
    // below waits for no frame: it is the floor of the transport alone, not
    // of a request in the player.
}
BENCHMARK(BM_ServicesPlayer)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);

size_t ServicesBenchSink(char*, size_t size, size_t count, void* total)
{
    *static_cast<size_t*>(total) += size * count;
    return size * count;
}

// The floor: the same answer fetched with libcurl alone, verified TLS, one
// connection reused.
void BM_BareCurlFetch(benchmark::State& state)
{
    ServicesBenchSetup& setup = ServicesBenchShared();
    if (!setup.error.empty())
    {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    CURL* easy = curl_easy_init();
    const std::string url = setup.address + "/api/cards?rid=1000";
    const std::string ca = std::string(KORVA_PEERS_TLS_DIR) + "/ca.pem";
    size_t total = 0;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, ServicesBenchSink);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &total);
    // One untimed fetch first: the connection and its TLS handshake are
    // made before the timing, as the player's sides are warmed.
    if (curl_easy_perform(easy) != CURLE_OK)
    {
        curl_easy_cleanup(easy);
        state.SkipWithError("the bare fetch failed");
        return;
    }
    total = 0;
    for (auto _ : state)
    {
        if (curl_easy_perform(easy) != CURLE_OK)
        {
            state.SkipWithError("the bare fetch failed");
            break;
        }
    }
    curl_easy_cleanup(easy);
    state.counters["answer_bytes"] = state.iterations() > 0 ? double(total) / double(state.iterations()) : 0;
}
BENCHMARK(BM_BareCurlFetch)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
