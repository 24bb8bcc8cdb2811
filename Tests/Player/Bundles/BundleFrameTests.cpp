// Bundles in the running frame: the player's services drive the web-stream
// step and the preload step that complete a bundle load.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Runtime/Player/Bundles/AssetBundle.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Startup/PlayerEngineServices.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"
#include "Tests/Player/Bundles/BundleTestSupport.h"

namespace
{
class BundleFrameTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        InstallPlayerEngineServices();
    }
    void TearDown() override
    {
        GetPlayerFrameServices() = PlayerFrameServices{};
        GetPlayerRuntimeServices() = PlayerRuntimeServices{};
        BundleTest::TearDown();
    }
    // Runs frames until the condition holds (at most about five seconds).
    template <class Condition> bool FramesUntil(Condition condition)
    {
        for (int frame = 0; frame < 1000 && !condition(); ++frame)
        {
            PlayerLoop();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    }
};
} // namespace

TEST_F(BundleFrameTest, TheFrameAdvancesStreamsAndCompletesBundleLoads)
{
    Build(StoneBundle("s.lzma", "lzma"));
    std::vector<uint8_t> bytes = Read("s.lzma");

    // Levels become available through the frame's web-stream step alone.
    KorvaWebStream* stream = new KorvaWebStream("", 0, 0);
    stream->Retain();
    stream->FeedDownloadedData(bytes.data(), bytes.size(), true);
    EXPECT_TRUE(FramesUntil([&] { return stream->IsReady(); }));
    EXPECT_EQ(1, stream->GetLevelsAvailable());
    EXPECT_EQ(0, GetLiveWebStreamCount()) << "a stream with every level available leaves the live list";
    stream->Release();

    // A load from memory completes in the frame's preload step.
    AssetBundleCreateRequest* request = CreateAssetBundleCreateRequest(bytes.data(), bytes.size());
    EXPECT_TRUE(FramesUntil([&] { return request->IsDone(); }));
    AssetBundle* bundle = request->GetAssetBundle();
    request->Release();
    ASSERT_NE(nullptr, bundle);
    EXPECT_TRUE(bundle->Contains("Pebble"));
    UnloadAssetBundle(*bundle, true);
}
