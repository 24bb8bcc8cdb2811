// The fuzz targets' replay driver for the ordinary build: feeds every seed
// of a target's corpus to it, then a fixed number of mutations of those
// seeds drawn from a seeded generator, so a run is the same every time.
// An input that crashes, aborts or runs past the time limit is written to
// the failure folder before the process dies, for the campaign build to
// reproduce.
//
//   KorvaFuzzReplay TARGET [--runs N] [--seed S] [--max-len BYTES]
//                   [--timeout SECONDS] [--dict FILE] [--failures FOLDER] [--verbose]
//                   SEED_FILE_OR_FOLDER...
//   KorvaFuzzReplay --write-seeds FOLDER [DATA_DESCRIPTION...]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Tests/Fuzz/FuzzSeeds.h"
#include "Tests/Fuzz/FuzzSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define KORVA_REPLAY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVA_REPLAY_SANITIZED 1
#endif
#endif
#if KORVA_REPLAY_SANITIZED
#include <sanitizer/common_interface_defs.h>

// Under the sanitizers the memory bound is theirs: the resident size, 4 GB
// (their shadow memory counts in it), and the largest single allocation,
// 2048 MB as in the campaigns. An undefined operation stops the run
// with an abort, which the driver's handler records (the replay must fail on
// it, not print and go on). The engine is never shut down between inputs, so
// what is left at exit is not a leak of any input's.
extern "C" const char* __asan_default_options()
{
    return "hard_rss_limit_mb=4096:max_allocation_size_mb=2048:detect_leaks=0";
}
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:abort_on_error=1:print_stacktrace=1";
}
#endif

#define KORVA_FUZZ_TARGET(name) extern "C" int KorvaFuzz_##name(const uint8_t* data, size_t size);
#include "FuzzTargets.inc"
#undef KORVA_FUZZ_TARGET
// The driver's own check of its memory bound (AllocationBoundCheck.cpp).
extern "C" int KorvaFuzz_allocation_bound(const uint8_t* data, size_t size);

namespace
{
struct ReplayTarget
{
    const char* name;
    int (*run)(const uint8_t*, size_t);
};

const ReplayTarget kReplayTargets[] = {
#define KORVA_FUZZ_TARGET(name) {#name, &KorvaFuzz_##name},
#include "FuzzTargets.inc"
#undef KORVA_FUZZ_TARGET
    {"allocation_bound", &KorvaFuzz_allocation_bound},
};

typedef std::vector<uint8_t> Bytes;

// The input being run, for the handlers that record it when it kills us.
const uint8_t* volatile g_ReplayCurrent = nullptr;
volatile size_t g_ReplayCurrentSize = 0;
char g_ReplayFailurePath[4096] = "";
// The driver's own messages go here; the loaders' log lines (each damaged
// input is reported) go to /dev/null unless --verbose.
int g_ReplayReportFd = 2;

// Writes the input being run to <failures>/<target>-<what>, once.
void ReplayRecordInput(const char* what)
{
    static volatile sig_atomic_t recorded = 0;
    if (recorded)
        return;
    recorded = 1;
    if (g_ReplayFailurePath[0] && g_ReplayCurrent)
    {
        char path[4200];
        std::snprintf(path, sizeof(path), "%s-%s", g_ReplayFailurePath, what);
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
        {
            ssize_t ignored = write(fd, g_ReplayCurrent, g_ReplayCurrentSize);
            (void)ignored;
            close(fd);
        }
        const char prefix[] = "fuzz replay: the failing input is in ";
        ssize_t a = write(g_ReplayReportFd, prefix, sizeof(prefix) - 1);
        ssize_t b = write(g_ReplayReportFd, path, std::strlen(path));
        ssize_t c = write(g_ReplayReportFd, "\n", 1);
        (void)a, (void)b, (void)c;
    }
}

void ReplayRecordAndDie(int signal)
{
    ReplayRecordInput(signal == SIGALRM ? "timeout" : "crash");
    std::signal(signal, SIG_DFL);
    if (signal == SIGALRM)
        std::signal(SIGABRT, SIG_DFL), std::abort();
    raise(signal);
}

bool ReadReplayFile(const std::string& path, Bytes& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Seeds from files and (recursively, in name order) folders.
void CollectReplaySeeds(const std::string& path, std::vector<std::string>& out)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
    {
        std::fprintf(stderr, "fuzz replay: no seed at %s\n", path.c_str());
        std::exit(2);
    }
    if (!S_ISDIR(info.st_mode))
    {
        out.push_back(path);
        return;
    }
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        CollectReplaySeeds(path + "/" + name, out);
}

// Dictionary lines as libFuzzer reads them: name="value" with \xNN, \\ and
// \" escapes; comments and blank lines skipped.
std::vector<Bytes> ReadReplayDictionary(const std::string& path)
{
    std::vector<Bytes> tokens;
    std::ifstream in(path);
    if (!in)
    {
        std::fprintf(stderr, "fuzz replay: cannot read the dictionary %s\n", path.c_str());
        std::exit(2);
    }
    std::string line;
    while (std::getline(in, line))
    {
        size_t open = line.find('"');
        size_t close = line.rfind('"');
        if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open)
            continue;
        Bytes token;
        for (size_t i = open + 1; i < close; ++i)
        {
            if (line[i] == '\\' && i + 1 < close && line[i + 1] == 'x' && i + 3 < close)
            {
                token.push_back(uint8_t(std::strtoul(line.substr(i + 2, 2).c_str(), nullptr, 16)));
                i += 3;
            }
            else if (line[i] == '\\' && i + 1 < close)
                token.push_back(uint8_t(line[++i]));
            else
                token.push_back(uint8_t(line[i]));
        }
        if (!token.empty())
            tokens.push_back(token);
    }
    return tokens;
}

// One to four edits of the kinds that find faults in length-prefixed
// binary formats and tagged texts: bit flips, telling byte and word values
// (both byte orders), erased, inserted and repeated ranges, pieces of another
// seed, dictionary tokens and truncation.
void MutateReplayInput(Bytes& input, const std::vector<Bytes>& seeds, const std::vector<Bytes>& dictionary,
                       size_t maxLength, std::mt19937& random)
{
    static const uint32_t kInteresting[] = {0,          1,          2,          3,          4,
                                            7,          8,          16,         0x7F,       0x80,
                                            0xFF,       0x100,      0x7FFF,     0x8000,     0xFFFF,
                                            0x10000,    0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE,
                                            0x40000000, 0x01000000};
    auto below = [&](size_t n) { return n ? size_t(random() % n) : 0; };
    int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits; ++e)
    {
        switch (random() % 10)
        {
        case 0:
            if (!input.empty())
                input[below(input.size())] ^= uint8_t(1u << (random() % 8));
            break;
        case 1:
            if (!input.empty())
                input[below(input.size())] = uint8_t(random());
            break;
        case 2:
        case 3:
            if (input.size() >= 4)
            {
                uint32_t value = kInteresting[below(sizeof(kInteresting) / sizeof(kInteresting[0]))];
                if (random() % 4 == 0)
                    value = uint32_t(input.size()) + uint32_t(below(9)) - 4;
                int width = random() % 3 == 0 ? 2 : 4;
                size_t at = below(input.size() - size_t(width) + 1);
                bool big = random() % 2;
                for (int i = 0; i < width; ++i)
                    input[at + size_t(i)] = uint8_t(value >> (8 * (big ? width - 1 - i : i)));
            }
            break;
        case 4:
            if (!input.empty())
            {
                size_t at = below(input.size());
                size_t count = std::min(input.size() - at, size_t(1) + below(std::min<size_t>(input.size(), 64)));
                input.erase(input.begin() + std::ptrdiff_t(at), input.begin() + std::ptrdiff_t(at + count));
            }
            break;
        case 5:
        {
            size_t at = below(input.size() + 1);
            size_t count = 1 + below(16);
            Bytes piece(count);
            for (uint8_t& b : piece)
                b = uint8_t(random());
            input.insert(input.begin() + std::ptrdiff_t(at), piece.begin(), piece.end());
            break;
        }
        case 6:
            if (!input.empty())
            {
                size_t from = below(input.size());
                size_t count = std::min(input.size() - from, size_t(1) + below(256));
                Bytes piece(input.begin() + std::ptrdiff_t(from), input.begin() + std::ptrdiff_t(from + count));
                size_t at = below(input.size() + 1);
                input.insert(input.begin() + std::ptrdiff_t(at), piece.begin(), piece.end());
            }
            break;
        case 7:
            if (!seeds.empty())
            {
                const Bytes& other = seeds[below(seeds.size())];
                if (!other.empty() && !input.empty())
                {
                    size_t from = below(other.size());
                    size_t count = std::min(other.size() - from, size_t(1) + below(512));
                    size_t at = below(input.size());
                    count = std::min(count, input.size() - at);
                    std::copy(other.begin() + std::ptrdiff_t(from), other.begin() + std::ptrdiff_t(from + count),
                              input.begin() + std::ptrdiff_t(at));
                }
            }
            break;
        case 8:
            if (!dictionary.empty())
            {
                const Bytes& token = dictionary[below(dictionary.size())];
                size_t at = below(input.size() + 1);
                if (random() % 2 && at + token.size() <= input.size())
                    std::copy(token.begin(), token.end(), input.begin() + std::ptrdiff_t(at));
                else
                    input.insert(input.begin() + std::ptrdiff_t(at), token.begin(), token.end());
            }
            break;
        default:
            if (!input.empty())
                input.resize(below(input.size()));
            break;
        }
    }
    if (input.size() > maxLength)
        input.resize(maxLength);
}

void RunReplayInput(const ReplayTarget& target, const Bytes& input, unsigned timeout)
{
    g_ReplayCurrent = input.data();
    g_ReplayCurrentSize = input.size();
    alarm(timeout);
    target.run(input.data(), input.size());
    alarm(0);
    g_ReplayCurrent = nullptr;
}

int ReplayUsage()
{
    std::fprintf(stderr, "usage: KorvaFuzzReplay TARGET [--runs N] [--seed S] [--max-len BYTES] [--timeout SECONDS] "
                         "[--dict FILE] [--failures FOLDER] [--verbose] SEED...\n       KorvaFuzzReplay --write-seeds FOLDER [DATA_DESCRIPTION...]\n"
                         "targets:");
    for (const ReplayTarget& t : kReplayTargets)
        std::fprintf(stderr, " %s", t.name);
    std::fprintf(stderr, "\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--write-seeds") == 0)
        return WriteFuzzSeeds(argv[2], std::vector<std::string>(argv + 3, argv + argc)) ? 0 : 1;
    if (argc < 2)
        return ReplayUsage();
    const ReplayTarget* target = nullptr;
    for (const ReplayTarget& t : kReplayTargets)
        if (std::strcmp(t.name, argv[1]) == 0)
            target = &t;
    if (!target)
        return ReplayUsage();

    unsigned long runs = 2000, seed = 1, timeout = 30;
    size_t maxLength = 1 << 20;
    std::string dictionaryPath, failures;
    bool verbose = false;
    std::vector<std::string> seedPaths;
    for (int i = 2; i < argc; ++i)
    {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--runs" && hasValue)
            runs = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--seed" && hasValue)
            seed = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--max-len" && hasValue)
            maxLength = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--timeout" && hasValue)
            timeout = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--dict" && hasValue)
            dictionaryPath = argv[++i];
        else if (arg == "--verbose")
            verbose = true;
        else if (arg == "--failures" && hasValue)
            failures = argv[++i];
        else if (arg.rfind("--", 0) == 0)
            return ReplayUsage();
        else
            CollectReplaySeeds(arg, seedPaths);
    }
    if (seedPaths.empty())
    {
        std::fprintf(stderr, "fuzz replay: %s has no seeds\n", target->name);
        return 2;
    }

    // An input that makes a loader reserve far more than any input could
    // need fails the run (FuzzSupport.h).
    BoundFuzzDataGrowth();

    if (!failures.empty())
    {
        mkdir(failures.c_str(), 0755);
        std::snprintf(g_ReplayFailurePath, sizeof(g_ReplayFailurePath), "%s/%s", failures.c_str(), target->name);
    }
#if KORVA_REPLAY_SANITIZED
    // Faults the sanitizer reports itself (with the stack) reach its death
    // callback instead.
    for (int s : {SIGILL, SIGABRT, SIGALRM})
#else
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGALRM})
#endif
        std::signal(s, &ReplayRecordAndDie);

    std::vector<Bytes> dictionary;
    if (!dictionaryPath.empty())
        dictionary = ReadReplayDictionary(dictionaryPath);

    FILE* report = stdout;
    if (!verbose)
    {
        g_ReplayReportFd = dup(2);
        report = fdopen(dup(1), "w");
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
#if !KORVA_REPLAY_SANITIZED
        // The sanitizers report on the error stream: it stays.
        dup2(null, 2);
#endif
        close(null);
    }
#if KORVA_REPLAY_SANITIZED
    // The input an address error stopped on is kept like a crashing one.
    __sanitizer_set_death_callback([] { ReplayRecordInput("crash"); });
#endif

    auto start = std::chrono::steady_clock::now();
    std::vector<Bytes> seeds;
    for (const std::string& path : seedPaths)
    {
        Bytes bytes;
        if (!ReadReplayFile(path, bytes))
        {
            std::fprintf(report, "fuzz replay: cannot read %s\n", path.c_str());
            return 2;
        }
        RunReplayInput(*target, bytes, unsigned(timeout));
        if (bytes.size() <= maxLength)
            seeds.push_back(std::move(bytes));
    }
    if (seeds.empty())
        seeds.push_back(Bytes());

    std::mt19937 random{uint32_t(seed)};
    for (unsigned long run = 0; run < runs; ++run)
    {
        Bytes input = seeds[random() % seeds.size()];
        MutateReplayInput(input, seeds, dictionary, maxLength, random);
        RunReplayInput(*target, input, unsigned(timeout));
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(report, "fuzz replay %s: %zu seeds, %lu mutations, seed %lu, %.1f s\n", target->name,
                 seedPaths.size(), runs, seed, seconds);
    std::fflush(report);
    return 0;
}
