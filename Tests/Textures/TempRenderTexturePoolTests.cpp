/*
 * Checks how a pool of temporary render textures matches requests, ages idle textures and refuses
 * bad calls. Textures are taken through the fixture's helper or straight from the pool and handed
 * back with Release; reuse is proved by getting the same pointer again. The pool belongs to the
 * fixture, so each test starts with an empty one.
 */
#include "Tests/Textures/TextureTestSupport.h"

#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Tests/Core/Logging/ConsoleCapture.h"

namespace
{
bool CameraOf320x480(int* width, int* height)
{
    *width = 320;
    *height = 480;
    return true;
}
} // namespace

class TempPoolTest : public TextureTest
{
protected:
    void TearDown() override
    {
        // The pool is emptied while the base fixture is still set up. The camera function is
        // installed through a free function, so it would outlive the test if it were not cleared
        // here.
        pool.DestroyAll();
        SetCurrentCameraPixelSizeFunction(nullptr);
        TextureTest::TearDown();
    }
    RenderTexture* Get(int width, int height, int colorFormat = 0, int readWrite = 1)
    {
        return pool.Get(width, height, 2, colorFormat, 0, readWrite, 1);
    }
    TempRenderTexturePool pool;
};

TEST_F(TempPoolTest, ExactMatchesAreReusedOldestFirst)
{
    RenderTexture* a = Get(64, 64);
    RenderTexture* b = Get(64, 64);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(a, b);
    EXPECT_STREQ("TempBuffer 1", a->GetName());
    EXPECT_STREQ("TempBuffer 2", b->GetName());
    EXPECT_EQ(4, a->GetHideFlags());
    // Wrap 0 and filter 2 differ from the 1 and 1 expected after the next Get, which shows that
    // reuse resets the settings.
    a->SetWrapMode(0);
    a->SetFilterMode(2);
    pool.Release(a);
    pool.Release(b);
    EXPECT_EQ(a, Get(64, 64));
    EXPECT_EQ(1, a->GetSettings().m_WrapMode);
    EXPECT_EQ(1, a->GetSettings().m_FilterMode);
    EXPECT_EQ(b, Get(64, 64));
    EXPECT_EQ(2, pool.GetCreatedCount());

    // A different description makes a new texture; format 7 matches the
    // device default the texture was stored with.
    pool.Release(a);
    RenderTexture* other = Get(32, 64);
    EXPECT_NE(a, other);
    EXPECT_EQ(a, Get(64, 64, kRTFormatDefault));

    // A script request marks the reused texture for discarding.
    pool.Release(a);
    EXPECT_EQ(a, pool.Get(64, 64, 2, 0, TempRenderTexturePool::kFromScript, 1, 1));
    EXPECT_TRUE(a->GetDiscardOnReuse());
}

TEST_F(TempPoolTest, FreeTexturesAreDestroyedAfterFifteenIdleFrames)
{
    RenderTexture* texture = Get(16, 16);
    // The id is saved now because the pointer must not be read once the texture has been
    // destroyed.
    const int32_t id = texture->GetInstanceID();
    pool.Release(texture);
    for (int frame = 1; frame <= 15; ++frame)
        pool.CollectUnused(15);
    ASSERT_NE(nullptr, FindObjectLocked(id)) << "age 15 is not above 15";
    pool.CollectUnused(15);
    EXPECT_EQ(nullptr, FindObjectLocked(id));
    EXPECT_EQ(0u, pool.GetFreeCount());

    RenderTexture* kept = Get(16, 16);
    const int32_t keptID = kept->GetInstanceID();
    pool.Release(kept);
    // With a limit of 0 a single call is enough: the age becomes 1, which is above 0.
    pool.CollectUnused(0);
    EXPECT_EQ(nullptr, FindObjectLocked(keptID));
}

TEST_F(TempPoolTest, InvalidRequestsAndForeignReleases)
{
    EXPECT_EQ(nullptr, Get(0, 64));
    SetCurrentCameraPixelSizeFunction(&CameraOf320x480);
    // Both sizes zero means the camera's size, 320 by 480 here, whereas 0 by 64 was refused.
    RenderTexture* sized = Get(0, 0);
    ASSERT_NE(nullptr, sized);
    EXPECT_EQ(320, sized->GetPixelWidth());
    EXPECT_EQ(480, sized->GetPixelHeight());
    EXPECT_EQ(nullptr, pool.Get(0, 0, 2, 0, TempRenderTexturePool::kCubeMap, 1, 1));
    EXPECT_EQ(nullptr, pool.Get(64, 32, 2, 0, TempRenderTexturePool::kCubeMap, 1, 1));
    EXPECT_EQ(nullptr, pool.Get(64, 64, 2, 0, 0, 1, 3));
    RenderTexture* cube = pool.Get(64, 64, 2, 0, TempRenderTexturePool::kCubeMap, 1, 1);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(int(kTexDimCUBE), cube->GetDimension());

    pool.Release(sized);
    ConsoleCapture console;
    // The second release is reported and adds no second entry: the free count stays 1, as the cube
    // map is still handed out.
    pool.Release(sized);
    EXPECT_TRUE(console.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    EXPECT_EQ(1u, pool.GetFreeCount());

    // sRGB is asked for but the HDR default format never gets it: a linear
    // texture of that format is reused.
    const int hdr = device->GetDefaultHDRRTFormat();
    RenderTexture* linear = Get(8, 8, hdr, 1);
    pool.Release(linear);
    EXPECT_EQ(linear, Get(8, 8, hdr, 2));
}
