#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Tests/Camera/CameraDrawTestSupport.h"

// A temporary render texture asked for with size 0 takes the current
// camera's pixel rectangle, through the hook the camera module installs at
// start-up; with no current camera there is none.
TEST_F(CameraDrawTest, SizeZeroTemporaryTexturesTakeTheCurrentCamerasPixelSize)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    ASSERT_NE(nullptr, pool);
    camera->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 0.75f));
    RenderTexture* sized = pool->Get(0, 0, 0, 0, 0, 1, 1);
    ASSERT_NE(nullptr, sized);
    EXPECT_EQ(8, sized->GetPixelWidth());
    EXPECT_EQ(12, sized->GetPixelHeight());
    pool->Release(sized);

    GetRenderManager().SetCurrentCamera(nullptr);
    EXPECT_EQ(nullptr, pool->Get(0, 0, 0, 0, 0, 1, 1));
}
