// A 1 MB response body from a loopback server: through the engine's web
// request over the URL-loading layer (pumped as the run loop pumps it), and
// through a bare libcurl transfer of the same body, the floor: each alone,
// and the two alternated in short shuffled rounds (bench/AlternatedPair.h).
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <string>
#include <vector>

#include "Classes/iPhoneWWW.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
const size_t kBodySize = 1 << 20;

LoopbackHttp::Server& BodyServer()
{
    static LoopbackHttp::Server* s_Server = [] {
        LoopbackHttp::Server* server = new LoopbackHttp::Server();
        static const std::string body(kBodySize, 'k');
        server->Route("/body", [](const LoopbackHttp::Request&, LoopbackHttp::Response& r) { r.Send(200, body); });
        return server;
    }();
    return *s_Server;
}

// One transfer through the web request layer; false when the body was wrong.
bool RequestThroughLayer(const std::string& url)
{
    WWW* www = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders());
    while (!www->IsTransferDone())
        URLConnection::WaitAndPump(50);
    const bool whole = www->GetSize() == kBodySize && !www->GetError();
    benchmark::DoNotOptimize(www->GetData());
    www->Release();
    return whole;
}

size_t Append(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::vector<char>*>(user)->insert(static_cast<std::vector<char>*>(user)->end(), data,
                                                  data + size * count);
    return size * count;
}

// One bare libcurl transfer; false when the body was wrong.
bool RequestWithLibcurl(const std::string& url)
{
    std::vector<char> body;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    const bool whole = curl_easy_perform(easy) == CURLE_OK && body.size() == kBodySize;
    curl_easy_cleanup(easy);
    benchmark::DoNotOptimize(body.data());
    return whole;
}

void BM_WebRequestLayer(benchmark::State& state)
{
    RegisterPlatformWebRequests();
    const std::string url = BodyServer().Url("/body");
    for (auto _ : state)
        if (!RequestThroughLayer(url))
            state.SkipWithError("wrong body");
    state.SetBytesProcessed(int64_t(state.iterations()) * kBodySize);
}
BENCHMARK(BM_WebRequestLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareLibcurl(benchmark::State& state)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string url = BodyServer().Url("/body");
    for (auto _ : state)
        if (!RequestWithLibcurl(url))
            state.SkipWithError("wrong body");
    state.SetBytesProcessed(int64_t(state.iterations()) * kBodySize);
}
BENCHMARK(BM_BareLibcurl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WebRequestLayerOverLibcurl(benchmark::State& state)
{
    RegisterPlatformWebRequests();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string url = BodyServer().Url("/body");
    bool whole = true;
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair([&] { whole = RequestThroughLayer(url) && whole; },
                                 [&] { whole = RequestWithLibcurl(url) && whole; }, KorvaBenchCount(41, 1),
                                 KorvaBenchCount(10, 1));
    if (!whole)
        state.SkipWithError("wrong body");
    SetAlternatedPairCounters(state, "ratio_to_floor", "layer_ms", "libcurl_ms", pair, 1e6);
}
BENCHMARK(BM_WebRequestLayerOverLibcurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace

BENCHMARK_MAIN();
