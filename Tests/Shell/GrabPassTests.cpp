#include "Classes/ShaderTextureServices.h"
#include "Runtime/Camera/CameraDrawServices.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Tests/Camera/CameraDrawTestSupport.h"

using Korva::Material;

namespace
{
int32_t PropertyIndex(const char* name)
{
    FastPropertyName n;
    return n.SetFromString(name);
}

// The camera drawing fixture with grab passes allowed and the shell's
// shader texture services installed.
class GrabPassTest : public CameraDrawTest
{
protected:
    void SetUp() override
    {
        CameraDrawTest::SetUp();
        gGraphicsCaps.supportsRenderTextures = true;
        gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
        gGraphicsCaps.npotRenderTextureSupport = 1;
        gGraphicsCaps.supportsGrabPass = true;
        InstallShaderTextureServices();
    }
    void TearDown() override
    {
        ClearGrabTextures();
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            pool->DestroyAll();
        CameraDrawTest::TearDown();
    }
    // Draws the material's sampling pass over a black frame.
    uint32_t Sampled(Material& material, int pass)
    {
        Fill(0, 0, 0);
        material.SetPass(pass, 0);
        DrawImmediateQuad();
        return Pixel(8, 8);
    }
};

const char* kNamedGrab = "Shader \"GrabNamed\" { SubShader { GrabPass { \"_FrameCopy\" } "
                         "Pass { Cull Off ZTest Always SetTexture [_FrameCopy] { combine texture } } } }";
const char* kSharedGrab = "Shader \"GrabShared\" { SubShader { GrabPass { } "
                          "Pass { Cull Off ZTest Always SetTexture [_GrabTexture] { combine texture } } } }";
} // namespace

TEST_F(GrabPassTest, AGrabPassCopiesTheFrameIntoTheTextureALaterPassSamples)
{
    Material* named = NewMaterial(kNamedGrab);
    Material* shared = NewMaterial(kSharedGrab);
    ASSERT_EQ(2, named->GetPassCount()) << "the sub-shader with a grab pass is kept";

    Fill(0, 1, 0);
    EXPECT_EQ(nullptr, named->SetPass(0, 0)) << "a grab pass draws nothing itself";
    Glimweave::TexEnv* env = Glimweave::GetGlobalProperties().FindTexEnv(PropertyIndex("_FrameCopy"));
    ASSERT_NE(nullptr, env);
    EXPECT_EQ(3, env->m_TexGenMode);
    EXPECT_EQ(0x00FF00FFu, Sampled(*named, 1));

    // The same name under the same camera reuses the copy: no new grab.
    Fill(1, 0, 0);
    named->SetPass(0, 0);
    EXPECT_EQ(0x00FF00FFu, Sampled(*named, 1));
    // Once the camera has rendered, the copies go back to the pool and the
    // next grab copies the frame again.
    ClearGrabTextures();
    Fill(1, 0, 0);
    named->SetPass(0, 0);
    EXPECT_EQ(0xFF0000FFu, Sampled(*named, 1));

    // An unnamed grab pass copies every time.
    Fill(0, 0, 1);
    shared->SetPass(0, 0);
    EXPECT_EQ(0x0000FFFFu, Sampled(*shared, 1));
    Fill(0, 1, 0);
    shared->SetPass(0, 0);
    EXPECT_EQ(0x00FF00FFu, Sampled(*shared, 1));
}

TEST_F(GrabPassTest, DestroyingEveryTemporaryForgetsTheGrabCopies)
{
    Material* named = NewMaterial(kNamedGrab);
    Material* shared = NewMaterial(kSharedGrab);
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    Fill(0, 1, 0);
    named->SetPass(0, 0);
    shared->SetPass(0, 0);
    ASSERT_EQ(2u, pool->GetTakenCount());
    pool->DestroyAll();

    // The named copy is gone: the same name grabs into a new texture, and the
    // unnamed pass does not hand the destroyed one back to the pool.
    Fill(1, 0, 0);
    named->SetPass(0, 0);
    EXPECT_EQ(1u, pool->GetTakenCount()) << "a new texture was taken for the named copy";
    EXPECT_EQ(0xFF0000FFu, Sampled(*named, 1));
    shared->SetPass(0, 0);
    EXPECT_EQ(2u, pool->GetTakenCount());
    EXPECT_EQ(0u, pool->GetFreeCount()) << "nothing destroyed went back to the free list";
    ClearGrabTextures();
    EXPECT_EQ(0u, pool->GetTakenCount());
    EXPECT_EQ(2u, pool->GetFreeCount());
}

TEST_F(GrabPassTest, AGrabPassWithoutACurrentCameraDoesNothing)
{
    Material* named = NewMaterial("Shader \"GrabAlone\" { SubShader { GrabPass { \"_LoneCopy\" } "
                                  "Pass { SetTexture [_LoneCopy] { combine texture } } } }");
    GetRenderManager().SetCurrentCamera(nullptr);
    const size_t taken = GetTempRenderTexturePool()->GetTakenCount();
    Fill(0, 1, 0);
    EXPECT_EQ(nullptr, named->SetPass(0, 0));
    EXPECT_EQ(taken, GetTempRenderTexturePool()->GetTakenCount()) << "no texture was taken";
    EXPECT_EQ(nullptr, Glimweave::GetGlobalProperties().FindTexEnv(PropertyIndex("_LoneCopy")));
}
