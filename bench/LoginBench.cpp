// The loading screen in the player: its five data tables, 1 MB in all,
// refreshed from the game-server peer (request, TLS download, JSON parse,
// table records, local copies), against bare downloads of the same five
// files from the same peer (each in the server's envelope), both waited for
// a frame at a time (the floor), alternated in rounds in one player run, and
// reading them from the disk; and a cold start to the home screen against a
// cold start to the title, whole player runs alternated in the order A B,
// B A, ... The player's script times them and prints one figure per line.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "bench/PlayerRunSupport.h"
#include "Tests/TempFolders.h"

namespace
{
// Every peer this benchmark starts ends with its process however the run
// ends (a failed case, a kill, a crash): the peers watch the process
// KORVA_PEER_OWNER names.
const bool s_PeersEndWithTheBench = setenv("KORVA_PEER_OWNER", std::to_string(getpid()).c_str(), 1) == 0;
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
    // Removed with the set-up, after its peer stopped.
    const TempFolder made{"korva-login-bench-"};
    std::string root, state, error;

    LoginBenchSetup()
    {
        if (!made.Made())
        {
            error = "no temporary folder";
            return;
        }
        root = made.Path();
        std::string d = LoginBenchRead(KORVA_SAMPLE_DESCRIPTION);
        if (!LoginBenchReplace(d, "m_ClassName = \"FrameCounter\"\n  m_AssemblyName = \"SampleScripts.dll\"",
                               "m_ClassName = \"LoadingBenchProbe\"\n  m_AssemblyName = \"LoginProbe.dll\"") ||
            !LoginBenchReplace(d, "\"SampleScripts.dll\"]", "\"SampleScripts.dll\", \"LoginProbe.dll\"]"))
        {
            error = "the sample description has no frame counter";
            return;
        }
        // The title's start loads the second level, renamed; the road's
        // screens are plain prefabs the probe gives their scripts.
        std::string prefabs, paths;
        const char* names[][2] = {{"home", "screens/home"}, {"IdentifierHolder", "title/identifierholder"},
                                  {"TransitionBlocker", "screens/common/transitionblocker"},
                                  {"ModalBackground", "screens/common/modalbackground"}};
        for (int i = 0; i < 4; ++i)
        {
            const std::string id = std::to_string(7100 + 2 * i), transform = std::to_string(7101 + 2 * i);
            prefabs += "object " + id + " GameObject\n  m_Name = \"" + names[i][0] + "\"\n  m_IsActive = true\n  component " + transform +
                       "\nobject " + transform + " Transform\n";
            paths += ", [\"" + std::string(names[i][1]) + "\", ref \"sharedassets0.assets\" " + id + "]";
        }
        // The launch level is the second; a known player's log-in with
        // current tables goes on to the main scene, a third level here whose
        // first screen the probe opens as the game's main scene does.
        if (!LoginBenchReplace(d, "Levels/Second.korvalevel", "Levels/Enter.korvalevel\", \"Levels/Main.korvalevel") ||
            !LoginBenchReplace(d, "\nfile sharedassets1.assets\n",
                               "\nfile level1\nobject 1 GameObject\n  m_Name = \"Main Camera\"\n  m_IsActive = true\n  component 2\n"
                               "object 2 Transform\n\nfile sharedassets1.assets\n") ||
            !LoginBenchReplace(d, "\nfile sharedassets0.assets\n", "\nfile sharedassets0.assets\n" + prefabs) ||
            !LoginBenchReplace(d, "[\"uisounds/click\", ref \"sharedassets0.assets\" 952]]",
                               "[\"uisounds/click\", ref \"sharedassets0.assets\" 952]" + paths + "]"))
        {
            error = "the sample description has no second level or resource list";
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
            return "{\"key\": \"" + std::to_string(i + 1) + "\", \"name\": \"Card " + std::to_string(i) + "\", \"grade\": 3, \"type\": \"1\"}";
        }) << "]}";
        std::ofstream(tables + "items.json") << "{\"rows\": [" << LoginBenchRows(each, [](int i) {
            return "{\"rune_key\": \"" + std::to_string(i + 1) + "\", \"rune_name\": \"Rune " + std::to_string(i) +
                   "\", \"grade\": 2, \"rune_type\": \"1\"}";
        }) << "]}";
        std::ofstream(tables + "skills.json") << "{\"rows\": [" << LoginBenchRows(each, [](int i) {
            return "{\"skill_key\": \"" + std::to_string(i + 1) + "\", \"k04\": " + std::to_string(i % 100) + "}";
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
        // The game log-in and the player of the cold start to home; the
        // rest is the server's own or an empty success.
        std::ofstream(root + "/scenario.json")
            << R"({"answers": {"AccountLogin": {"code": 1, "data": {}}, "Player": {"code": 1, "data": {"id": "1001",)"
               R"( "name": "Bench", "level": 1, "gain1": 0, "gain2": 0, "gain3": 0, "reset_mark": 0}}}})";
        const std::string start = std::string(KORVA_PYTHON) + " " + KORVA_SOURCE_DIR + "/Tools/Peers/peer_ctl.py start game_server --state " +
                                  state + " --protocol " + KORVA_PROTOCOL_JSON + " --tls " + KORVA_PEERS_TLS_DIR +
                                  " --scenario " + root + "/scenario.json --content " + root + "/content > " + root +
                                  "/peer.log 2>&1";
        if (std::system(start.c_str()) != 0)
            error = "the game-server peer did not start";
    }

    ~LoginBenchSetup()
    {
        if (!state.empty())
            std::system((std::string(KORVA_PYTHON) + " " + KORVA_SOURCE_DIR + "/Tools/Peers/peer_ctl.py stop --state " + state +
                         " > /dev/null 2>&1")
                            .c_str());
    }
};

LoginBenchSetup& LoginBenchShared()
{
    static LoginBenchSetup setup;
    return setup;
}

std::map<std::string, double> LoginBenchPlayerRun(const LoginBenchSetup& setup, const std::string& mode = "")
{
    const std::string command = "LOGIN_BENCH_MODE=" + mode + " LOGIN_BENCH_TABLES=" + setup.root + "/content/tables KORVA_BUNDLE_PATH=" + setup.root +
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
        if (figures.count("loading_ms") == 0 || figures.count("read_ms") == 0 || figures.count("table_bytes") == 0 ||
            figures.count("fetch_ms") == 0 || figures.count("fetch_bytes") == 0 ||
            figures.at("fetch_bytes") < figures.at("table_bytes"))
        {
            state.SkipWithError("the player run did not report the loading figures");
            return;
        }
        for (const auto& f : figures)
            sums[f.first] += f.second;
        ++runs;
    }
    // Frames with frames, a fetch with a fetch: the screen's refresh against
    // bare downloads of the same files from the same peer, both waited for
    // a frame at a time, alternated in rounds; loading_over_fetch is the
    // probe's median of the rounds' ratios (with its _min, _max and _rounds),
    // averaged over the runs. The disk's read waits for neither.
    for (const auto& s : sums)
        state.counters[s.first] = s.second / runs;
}
BENCHMARK(BM_LoadingScreenTablesAgainstReadingTheFiles)->Iterations(KorvaBenchIterations(1))->Unit(benchmark::kMillisecond);

// A returning player's cold start to a loaded home screen (title, start,
// launch with the stored account, game log-in, player information, the home
// screen's eight requests) against a cold start to the title (the floor):
// milliseconds from the process's start, each run a new player process; the
// pair's figures are the medians over the pairs of runs.
void BM_ColdStartToHomeAgainstColdStartToTitle(benchmark::State& state)
{
    LoginBenchSetup& setup = LoginBenchShared();
    if (!setup.error.empty())
    {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    // One pair of runs an iteration, home first in every other pair.
    std::vector<double> ratios, homes, titles;
    int pair = 0;
    for (auto _ : state)
    {
        std::map<std::string, double> toTitle, toHome;
        if (pair++ % 2 == 0)
        {
            toHome = LoginBenchPlayerRun(setup, "home");
            toTitle = LoginBenchPlayerRun(setup, "title");
        }
        else
        {
            toTitle = LoginBenchPlayerRun(setup, "title");
            toHome = LoginBenchPlayerRun(setup, "home");
        }
        if (toTitle.count("title_ms") == 0 || toHome.count("home_ms") == 0 || toTitle.at("title_ms") <= 0)
        {
            state.SkipWithError("the player runs did not report the cold start figures");
            return;
        }
        homes.push_back(toHome.at("home_ms"));
        titles.push_back(toTitle.at("title_ms"));
        ratios.push_back(homes.back() / titles.back());
    }
    const AlternatedPairResult result = AlternatedPairSummary(ratios, homes, titles);
    SetAlternatedPairCounters(state, "home_over_title", "home_ms", "title_ms", result, 1);
}
BENCHMARK(BM_ColdStartToHomeAgainstColdStartToTitle)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
