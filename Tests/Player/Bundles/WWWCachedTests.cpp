#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Classes/iPhoneWWW.h"
#include "Platform/Application/RunLoop.h"
#include "Runtime/Player/Bundles/AssetBundle.h"
#include "Runtime/Player/Bundles/BundleDiskCache.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Loading/WWWCached.h"
#include "Runtime/Player/Streams/KorvaWebStream.h"
#include "Tests/Player/Bundles/BundleTestSupport.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"

namespace
{
class WWWDownloads : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        RegisterPlatformWebRequests();
        GetBundleDiskCache().GetState().WaitForScan();
        Build(StoneBundle("s.bundle", "lzma"));
        const std::vector<uint8_t> bytes = Read("s.bundle");
        const std::string body(bytes.begin(), bytes.end());
        server.Route("/stones.lzma", [body](const LoopbackHttp::Request&, LoopbackHttp::Response& r) {
            r.Send(200, body, {{"Content-Type", "application/octet-stream"}});
        });
        server.Route("/plain", [](const LoopbackHttp::Request&, LoopbackHttp::Response& r) { r.Send(200, "plain"); });
    }
    // What the player's frame does for a download: the run loop pumps the
    // transfer, the streams and the preload manager move on.
    bool RunUntilDone(WWW& www)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!www.IsDone())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            URLConnection::WaitAndPump(10);
            RunLoop::Main().RunDeferredCalls();
            UpdateAllWebStreams();
            GetPreloadManager().UpdatePreloading();
        }
        return true;
    }
    LoopbackHttp::Server server;
};
} // namespace

TEST_F(WWWDownloads, APlainDownloadHasNoStreamAndAWebStreamDownloadMakesABundle)
{
    WWW* plain = WWW::Create(server.Url("/plain").c_str(), nullptr, -1, WWWHeaders());
    ASSERT_TRUE(RunUntilDone(*plain));
    EXPECT_EQ(nullptr, plain->GetKorvaWebStream());
    EXPECT_EQ(5u, plain->GetSize());
    plain->Release();

    WWW* stones = WWW::Create(server.Url("/stones.lzma").c_str(), nullptr, -1, WWWHeaders());
    ASSERT_TRUE(RunUntilDone(*stones));
    ASSERT_NE(nullptr, stones->GetKorvaWebStream());
    EXPECT_FALSE(stones->IsCached());
    AssetBundle* bundle = CreateAssetBundleFromWWW(*stones);
    ASSERT_NE(nullptr, bundle);
    int gameObject = 1;
    Object* stone = LoadNamedObjectFromAssetBundle(*bundle, "stone", AssetBundleClassFilter(&gameObject));
    ASSERT_NE(nullptr, stone);
    EXPECT_STREQ("Stone", stone->GetName());
    UnloadAssetBundle(*bundle, true);
    stones->Release();
}

TEST_F(WWWDownloads, ACachedDownloadIsWrittenToTheCacheAndTheSecondComesFromDisk)
{
    const std::string url = server.Url("/stones.lzma");
    {
        LogCapture log;
        WWWCached* first = new WWWCached(url.c_str(), 7, 0);
        ASSERT_TRUE(RunUntilDone(*first)) << log.Text();
        EXPECT_EQ(nullptr, first->GetError()) << first->GetError();
        EXPECT_TRUE(log.Contains("starting www download: " + url)) << log.Text();
        EXPECT_TRUE(log.Contains("loading from cache: " + url)) << log.Text();
        EXPECT_EQ(1.0f, first->GetProgress());
        AssetBundle* bundle = first->GetAssetBundle();
        ASSERT_NE(nullptr, bundle);
        UnloadAssetBundle(*bundle, true);
        // Only the bundle can be read.
        EXPECT_EQ(nullptr, first->GetData());
        EXPECT_EQ(0u, first->GetSize());
        first->Release();
    }
    EXPECT_TRUE(IsVersionCached(url, 7));
    ASSERT_EQ(1u, server.Received().size());

    LogCapture log;
    WWWCached* second = new WWWCached(url.c_str(), 7, 0);
    ASSERT_TRUE(RunUntilDone(*second));
    EXPECT_FALSE(log.Contains("starting www download")) << log.Text();
    AssetBundle* bundle = second->GetAssetBundle();
    ASSERT_NE(nullptr, bundle);
    UnloadAssetBundle(*bundle, true);
    second->Release();
    EXPECT_EQ(1u, server.Received().size());
}

TEST_F(WWWDownloads, WithTheCacheDisabledTheDownloadWritesNothing)
{
    GetBundleDiskCache().SetEnabled(false);
    const std::string url = server.Url("/stones.lzma");
    // Credentials in the address stay out of the log.
    const std::string withCredentials = "http://ann:s3cret@127.0.0.1:" + std::to_string(server.Port()) + "/stones.lzma";
    LogCapture log;
    WWWCached* www = new WWWCached(withCredentials.c_str(), 2, 0);
    ASSERT_TRUE(RunUntilDone(*www));
    EXPECT_TRUE(log.Contains("starting www download: " + url)) << log.Text();
    EXPECT_FALSE(log.Contains("s3cret")) << log.Text();
    EXPECT_EQ(nullptr, www->GetError());
    AssetBundle* bundle = www->GetAssetBundle();
    ASSERT_NE(nullptr, bundle);
    UnloadAssetBundle(*bundle, true);
    www->Release();
    EXPECT_FALSE(IsVersionCached(withCredentials, 2));
    EXPECT_FALSE(IsVersionCached(url, 2));
    GetBundleDiskCache().SetEnabled(true);
}

TEST_F(WWWDownloads, AFailedCachedDownloadFinishesWithItsError)
{
    WWWCached* www = new WWWCached(server.Url("/missing").c_str(), 1, 0);
    ASSERT_TRUE(RunUntilDone(*www));
    ASSERT_NE(nullptr, www->GetError());
    EXPECT_STREQ("404 not found", www->GetError());
    LogCapture log;
    EXPECT_EQ(nullptr, CreateAssetBundleFromWWW(*www));
    EXPECT_TRUE(log.Contains("You are trying to load data from a www stream which had the following error when "
                             "downloading.\n404 not found"))
        << log.Text();
    www->Release();
}

// Requests whose holders are gone at shutdown (a script's request never
// finalised, a cached download kept by a lost reference) are freed with
// their inner downloads, and their web streams are stopped, so nothing
// writes into the disk cache once it goes.
TEST_F(WWWDownloads, ReleasingLiveRequestsFreesEveryRequestAndStopsItsStream)
{
    const int before = WWW::GetLiveRequestCount();
    WWWCached* cached = new WWWCached(server.Url("/stones.lzma").c_str(), 9, 0);
    cached->Retain(); // a holder that never releases
    WWW* plain = WWW::Create(server.Url("/plain").c_str(), nullptr, -1, WWWHeaders());
    // The cache has no such version: the cached download starts a download
    // of its own, whose web stream writes into the cache.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (GetLiveWebStreamCount() == 0 && !cached->IsDone() && std::chrono::steady_clock::now() < end)
    {
        URLConnection::WaitAndPump(10);
        RunLoop::Main().RunDeferredCalls();
        GetPreloadManager().UpdatePreloading();
    }
    ASSERT_GT(GetLiveWebStreamCount(), 0);
    EXPECT_EQ(before + 3, WWW::GetLiveRequestCount());
    EXPECT_TRUE(WWW::IsLive(plain));

    // The cached download goes before its own download, which it still
    // holds (the other order would have it release freed memory).
    EXPECT_GE(WWW::ReleaseLiveRequests(), 2);
    EXPECT_EQ(0, WWW::GetLiveRequestCount());
    EXPECT_FALSE(WWW::IsLive(cached));
    EXPECT_FALSE(WWW::IsLive(plain));
    EXPECT_EQ(0, GetLiveWebStreamCount());
    EXPECT_EQ(0, WWW::ReleaseLiveRequests());
}
