// The loading screen in the player: its five data tables, 1 MB in all,
// refreshed from the game-server peer (request, TLS download, JSON parse,
// table records, local copies), against reading the same five files from the
// disk (the floor). The player's script times both and prints one figure per
// line.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/PlayerRunSupport.h"

namespace
{
std::string LoginBenchRead(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool LoginBenchReplace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    return true;
}

// Rows of `row(i)` until the text reaches `bytes`.
template <typename Row> std::string LoginBenchRows(size_t bytes, Row row)
{
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
        text += (i ? ", " : "") + row(i);
    return text;
}

// The bundle, the five tables and the peer serving them, made once.
struct LoginBenchSetup
{
    std::string root, state, error;

    LoginBenchSetup()
    {
        char pattern[] = "/tmp/korva-login-bench-XXXXXX";
        if (!mkdtemp(pattern))
        {
            error = "no temporary folder";
            return;
        }
        root = pattern;
        std::string d = LoginBenchRead(KORVA_SAMPLE_DESCRIPTION);
        if (!LoginBenchReplace(d, "m_ClassName = \"FrameCounter\"\n  m_AssemblyName = \"SampleScripts.dll\"",
                               "m_ClassName = \"LoadingBenchProbe\"\n  m_AssemblyName = \"LoginProbe.dll\"") ||
            !LoginBenchReplace(d, "\"SampleScripts.dll\"]", "\"SampleScripts.dll\", \"LoginProbe.dll\"]"))
        {
            error = "the sample description has no frame counter";
            return;
        }
        std::ofstream(root + "/level.txt") << d;
        const std::string description = KORVA_SAMPLE_DESCRIPTION;
        const std::string build =
            "mkdir -p " + root + "/assemblies/Managed && cp " + KORVA_SAMPLE_BUNDLE + "/Data/Managed/*.dll " + root +
            "/assemblies/Managed/ && cp " + LOGIN_PROBE_DLL + " " + root + "/assemblies/Managed/ && cp -R " +
            description.substr(0, description.rfind('/')) + "/SampleContent " + root + "/ && " + KORVA_DATA_BUILDER_EXE + " " +
            root + "/level.txt " + root + "/Data " + root + "/assemblies > " + root + "/build.log 2>&1 && mkdir -p " + root +
            "/Data/Managed && cp " + root + "/assemblies/Managed/* " + root + "/Data/Managed/ && mkdir -p " + root +
            "/content/tables";
        if (std::system(build.c_str()) != 0)
        {
            error = "the bench bundle could not be built";
            return;
        }
        // Five tables of about 205 KB each, in the shapes the tables read.
        const size_t each = 1024 * 1024 / 5;
        const std::string tables = root + "/content/tables/";
        std::ofstream(tables + "cards.json") << "{\"rows\": [" << LoginBenchRows(each, [](int i) {
            return "{\"key\": \"c" + std::to_string(i) + "\", \"name\": \"Card " + std::to_string(i) + "\", \"grade\": 3, \"type\": \"1\"}";
        }) << "]}";
        std::ofstream(tables + "items.json") << "{\"rows\": [" << LoginBenchRows(each, [](int i) {
            return "{\"rune_key\": \"r" + std::to_string(i) + "\", \"rune_name\": \"Rune " + std::to_string(i) +
                   "\", \"grade\": 2, \"rune_type\": \"1\"}";
        }) << "]}";
        std::ofstream(tables + "skills.json") << "{\"rows\": [" << LoginBenchRows(each, [](int i) {
            return "{\"skill_key\": \"s" + std::to_string(i) + "\", \"k04\": " + std::to_string(i % 100) + "}";
        }) << "]}";
        std::ofstream(tables + "progress.json") << "[" << LoginBenchRows(each, [](int i) {
            const std::string g = "g" + std::to_string(i);
            return "{\"id\": \"" + g + "\", \"position\": " + std::to_string(i) + ", \"steps\": [{\"step\": \"k" + std::to_string(i) +
                   "\", \"id\": \"" + g + "\", \"position\": 0, \"step_type\": 0}]}";
        }) << "]";
        std::ofstream(tables + "params.json") << "{" << LoginBenchRows(each, [](int i) {
            return "\"gp" + std::to_string(i + 1) + "\": " + std::to_string(i);
        }) << "}";
        state = root + "/peer";
        std::ofstream(root + "/scenario.json") << "{}";
        const std::string start = std::string("python3 ") + KORVA_SOURCE_DIR + "/Tools/Peers/peer_ctl.py start game_server --state " +
                                  state + " --protocol " + KORVA_PROTOCOL_JSON + " --tls " + KORVA_PEERS_TLS_DIR +
                                  " --scenario " + root + "/scenario.json --content " + root + "/content > " + root +
                                  "/peer.log 2>&1";
        if (std::system(start.c_str()) != 0)
            error = "the game-server peer did not start";
    }

    ~LoginBenchSetup()
    {
        if (!state.empty())
            std::system((std::string("python3 ") + KORVA_SOURCE_DIR + "/Tools/Peers/peer_ctl.py stop --state " + state +
                         " > /dev/null 2>&1")
                            .c_str());
        if (!root.empty())
            std::system(("rm -rf " + root).c_str());
    }
};

LoginBenchSetup& LoginBenchShared()
{
    static LoginBenchSetup setup;
    return setup;
}

std::map<std::string, double> LoginBenchPlayerRun(const LoginBenchSetup& setup)
{
    const std::string command = "LOGIN_BENCH_TABLES=" + setup.root + "/content/tables KORVA_BUNDLE_PATH=" + setup.root +
                                " KORVA_HOME=" + setup.root + "/home KORVA_DEPLOYMENT_FILE=" + setup.state +
                                "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR +
                                "/ca.pem MESA_GLES_VERSION_OVERRIDE=2.0 " + KORVA_PLAYER_PATH + " -frames 100000 2>/dev/null";
    return RunPlayerForFigures(command, "LoginBench");
}

void BM_LoadingScreenTablesAgainstReadingTheFiles(benchmark::State& state)
{
    LoginBenchSetup& setup = LoginBenchShared();
    if (!setup.error.empty())
    {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    std::map<std::string, double> sums;
    int runs = 0;
    for (auto _ : state)
    {
        const std::map<std::string, double> figures = LoginBenchPlayerRun(setup);
        if (figures.count("loading_ms") == 0 || figures.count("read_ms") == 0 || figures.count("table_bytes") == 0)
        {
            state.SkipWithError("the player run did not report the loading figures");
            return;
        }
        for (const auto& f : figures)
            sums[f.first] += f.second;
        ++runs;
    }
    for (const auto& s : sums)
        state.counters[s.first] = s.second / runs;
}
BENCHMARK(BM_LoadingScreenTablesAgainstReadingTheFiles)->Iterations(KorvaBenchIterations(1))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
