#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/ShaderWarmup.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Camera/CameraDrawTestSupport.h"

namespace
{
// A full-screen program colouring with a constant; its two keyword variants
// differ only in the colour.
std::string ColorVariant(const char* keyword, const char* color)
{
    return std::string("SubProgram \"gles \" { Keywords { \"") + keyword +
           "\" } \"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
           "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(" +
           color + "); }\n#endif\n\" } ";
}

// One pass with a two-variant program and one fixed-function pass: three
// set-ups.
std::string WarmShader()
{
    return "Shader \"Test/Warm\" { SubShader { Pass { Cull Off Program \"vp\" { " +
           ColorVariant("WARM_RED", "1.0, 0.0, 0.0, 1.0") + ColorVariant("WARM_GREEN", "0.0, 1.0, 0.0, 1.0") +
           "} } Pass { SetTexture [_Dummy] { constantColor (0,0,1,1) combine constant } } } }";
}

// Only a grab pass, which is not warmed: a shader with no set-ups.
const char* kGrabOnlyShader = "Shader \"Test/GrabOnly\" { SubShader { GrabPass { } } }";

struct WarmupLine
{
    int shaders = -1, combinations = -1;
};

WarmupLine RunWarmup()
{
    LogCapture log;
    WarmupAllShaders();
    const std::string& text = log.Text();
    WarmupLine line;
    const size_t at = text.find("Shader warmup: ");
    if (at != std::string::npos)
        std::sscanf(text.c_str() + at, "Shader warmup: %d shaders %d combinations", &line.shaders,
                    &line.combinations);
    return line;
}

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}

class ShaderWarmupTest : public CameraDrawTest
{
};
} // namespace

// Every pass variant of a new shader is set up and drawn once, a grab-only
// shader counts without set-ups, repeated runs log the same counts, and the
// frame, the matrices and the global keywords are as before.
TEST_F(ShaderWarmupTest, DrawsEachVariantOnceAndLeavesNothingBehind)
{
    const WarmupLine before = RunWarmup();
    ASSERT_GE(before.shaders, 0) << "no warm-up line";

    Korva::Material* warm = NewMaterial(WarmShader().c_str());
    Korva::Material* grab = NewMaterial(kGrabOnlyShader);
    ASSERT_TRUE(warm && grab);

    Fill(0.25f, 0.5f, 0.75f);
    const uint32_t background = Pixel(8, 8);
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(1, 2, 3));
    view.SetScale(Vector3f(2, 2, 2));
    projection.SetOrtho(-4, 4, -4, 4, 0.5f, 50);
    // A new view resets the world matrix: the world goes last.
    device->SetViewMatrix(view);
    device->SetProjectionMatrix(projection);
    device->SetWorldMatrix(world);
    const int marker = ShaderKeywordFromName("WARM_MARKER");
    g_ShaderKeywords.Enable(marker);
    const ShaderKeywordSet keywords = g_ShaderKeywords;
    const int drawsBefore = device->GetFrameStats().Get(GfxDeviceStats::kDrawCalls);

    const WarmupLine after = RunWarmup();
    EXPECT_EQ(before.shaders + 2, after.shaders);
    EXPECT_EQ(before.combinations + 3, after.combinations);
    EXPECT_EQ(after.combinations, device->GetFrameStats().Get(GfxDeviceStats::kDrawCalls) - drawsBefore);

    EXPECT_EQ(background, Pixel(8, 8));
    EXPECT_EQ(background, Pixel(0, 0));
    EXPECT_TRUE(g_ShaderKeywords == keywords);
    EXPECT_TRUE(SameMatrix(device->GetWorldMatrix(), world));
    EXPECT_TRUE(SameMatrix(device->GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(device->GetProjectionMatrix(), projection));

    // The sets of warmed passes and programs belong to one run.
    const WarmupLine again = RunWarmup();
    EXPECT_EQ(after.shaders, again.shaders);
    EXPECT_EQ(after.combinations, again.combinations);
    g_ShaderKeywords.Disable(marker);
}
