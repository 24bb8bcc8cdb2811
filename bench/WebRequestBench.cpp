// A 1 MB response body from a loopback server: through the engine's web
// request over the URL-loading layer (pumped as the run loop pumps it), and
// through a bare libcurl transfer of the same body, the floor.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <string>
#include <vector>

#include "Classes/iPhoneWWW.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"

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

void BM_WebRequestLayer(benchmark::State& state)
{
    RegisterPlatformWebRequests();
    const std::string url = BodyServer().Url("/body");
    for (auto _ : state)
    {
        WWW* www = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders());
        while (!www->IsTransferDone())
            URLConnection::WaitAndPump(50);
        if (www->GetSize() != kBodySize || www->GetError())
            state.SkipWithError("wrong body");
        benchmark::DoNotOptimize(www->GetData());
        www->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBodySize);
}
BENCHMARK(BM_WebRequestLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t Append(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::vector<char>*>(user)->insert(static_cast<std::vector<char>*>(user)->end(), data,
                                                  data + size * count);
    return size * count;
}

void BM_BareLibcurl(benchmark::State& state)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string url = BodyServer().Url("/body");
    for (auto _ : state)
    {
        std::vector<char> body;
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(easy) != CURLE_OK || body.size() != kBodySize)
            state.SkipWithError("wrong body");
        curl_easy_cleanup(easy);
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBodySize);
}
BENCHMARK(BM_BareLibcurl)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
