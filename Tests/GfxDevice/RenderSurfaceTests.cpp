#include "Runtime/GfxDevice/GLES/FixedFunctionGLES20.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/GfxDevice/GLCallRecorder.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

namespace
{
class RenderSurfaceTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        GfxDeviceTest::SetUp();
        InstallPropertyNameServices();
    }
    void TearDown() override
    {
        SetGpuProgramPropertyServices(GpuProgramPropertyServices());
        GfxDeviceTest::TearDown();
    }
};
} // namespace

TEST_F(RenderSurfaceTest, RenderToTextureReadsBackAndSamples)
{
    const TextureID texture = device->CreateTextureID();
    RenderSurfaceHandle color = device->CreateColorSurface(texture, 8, 8, 1, 0, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceHandle depth = device->CreateDepthSurface(0, 8, 8, 1, kTexDim2D, 1, 0);
    ASSERT_NE(nullptr, color);
    ASSERT_NE(nullptr, depth);
    EXPECT_TRUE(device->SetRenderTargets(1, &color, depth, 0, -1));
    EXPECT_EQ(color, device->GetActiveRenderColorSurface(5));
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
    {
        GLCallRecorder gl;
        EXPECT_FALSE(device->SetRenderTargets(1, &color, depth, 0, -1));
        EXPECT_EQ(0u, gl.Total());
    }
    device->SetViewport(0, 0, 8, 8);
    ClearTo(1, 0, 0, 1);
    uint8_t rgba[4] = {};
    ASSERT_TRUE(device->ReadbackPixelsRGBA32(4, 4, 1, 1, rgba));
    EXPECT_EQ(255, rgba[0]);
    EXPECT_EQ(0, rgba[1]);

    RenderSurfaceHandle back = device->GetBackBufferColorSurface();
    EXPECT_TRUE(device->SetRenderTargets(1, &back, device->GetBackBufferDepthSurface(), 0, -1));
    device->SetViewport(0, 0, kWidth, kHeight);
    ClearTo(0, 0, 1, 1);
    EXPECT_EQ(0x0000FFFFu, Pixel(8, 8));

    // Draw the texture on the back buffer with a texture stage.
    TexEnvData record;
    std::memset(&record, 0, sizeof(record));
    record.textureID = texture;
    record.flags = kTexDim2D | 0x100;
    TextureCombinersGLES20 combiners;
    combiners.stageCount = 1;
    combiners.colorCombiners[0] = combiners.alphaCombiners[0] = MakeCombiner(0, kCombinerTexture, 0, 0, 0, 1);
    device->SetTextureStages(&combiners, &record, nullptr);
    device->ImmediateBegin(kPrimitiveQuads);
    device->ImmediateTexCoordAll(0, 0, 0);
    device->ImmediateVertex(-1, -1, 0);
    device->ImmediateTexCoordAll(1, 0, 0);
    device->ImmediateVertex(1, -1, 0);
    device->ImmediateTexCoordAll(1, 1, 0);
    device->ImmediateVertex(1, 1, 0);
    device->ImmediateTexCoordAll(0, 1, 0);
    device->ImmediateVertex(-1, 1, 0);
    device->ImmediateEnd();
    EXPECT_EQ(0xFF0000FFu, Pixel(8, 8));

    device->DestroySurface(color);
    device->DestroySurface(depth);
    EXPECT_EQ(nullptr, color);
    EXPECT_EQ(0, device->GetNativeTextureID(texture));
}

TEST_F(RenderSurfaceTest, DestroyingTheActiveTargetSwitchesToTheBackBuffer)
{
    const TextureID texture = device->CreateTextureID();
    RenderSurfaceHandle color = device->CreateColorSurface(texture, 4, 4, 1, 0, kTexDim2D, kRTFormatARGB32, 0);
    device->SetRenderTargets(1, &color, nullptr, 0, -1);
    device->DestroySurface(color);
    EXPECT_EQ(device->GetBackBufferColorSurface(), device->GetActiveRenderColorSurface(0));
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLint(framebuffer), bound);
    // Formats the device cannot render to give no surface.
    gGraphicsCaps.supportsRenderTextureFormat[kRTFormatRFloat] = false;
    EXPECT_EQ(nullptr, device->CreateColorSurface(texture, 4, 4, 1, 0, kTexDim2D, kRTFormatRFloat, 0));
    EXPECT_EQ(nullptr, device->CreateColorSurface(texture, 4, 4, 1, 0, kTexDim2D, 99, 0));
}
