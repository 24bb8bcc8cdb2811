/*
 * Tests the fixed-function shader generator and the device's immediate mode drawing. The generator
 * tests fill in a state key and examine the shader text or key order it gives, with no device
 * involved. The fixture tests set state on a device, draw quads or solids, and check pixels, frame
 * statistics or recorded GL calls. Device state and statistics carry over between draws within a
 * test, so colours and normals are set before the vertices that use them, and statistics are reset
 * where counting starts.
 */
#include "Runtime/GfxDevice/GLES/FixedFunctionGLES20.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/GfxDevice/GLCallRecorder.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

namespace
{
class FixedFunctionTest : public GfxDeviceTest
{
protected:
    // The base fixture goes first because the clear draws on its device. Opaque black is the
    // background that untouched pixels show as 0x000000FF.
    void SetUp() override
    {
        GfxDeviceTest::SetUp();
        InstallPropertyNameServices();
        ClearTo(0, 0, 0, 1);
    }
    void TearDown() override
    {
        SetGpuProgramPropertyServices(GpuProgramPropertyServices());
        GfxDeviceTest::TearDown();
    }

    // Fills the full height between x0 and x1, counterclockwise from the lower left. Colour and
    // normal are whatever the device last received. From 0 to 1 it covers column 12 and leaves
    // column 3 alone.
    void ImmediateQuad(float x0, float x1)
    {
        device->ImmediateBegin(kPrimitiveQuads);
        device->ImmediateVertex(x0, -1, 0);
        device->ImmediateVertex(x1, -1, 0);
        device->ImmediateVertex(x1, 1, 0);
        device->ImmediateVertex(x0, 1, 0);
        device->ImmediateEnd();
    }
};
} // namespace

TEST(FixedFunctionGenerator, PlainStateGivesTheMinimalShaders)
{
    FixedFunctionStateGLES20 key;
    // The whole text is compared, so a change of spacing, precision or declaration order fails
    // here too.
    EXPECT_EQ("uniform highp mat4 glstate_matrix_mvp;\n"
              "attribute highp vec4 _glesVertex;\n"
              "attribute mediump vec3 _glesNormal;\n"
              "attribute lowp vec4 _glesColor;\n"
              "varying lowp vec4 v_color;\n"
              "\nvoid main()\n{\n"
              "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
              "    vec4 vertexColor = _glesColor;\n"
              "    v_color = vertexColor;\n"
              "}\n",
              GenerateFixedFunctionVertexShader(key));
    EXPECT_EQ("varying lowp vec4 v_color;\n\nvoid main()\n{\n    lowp vec4 color = v_color;\n"
              "    gl_FragColor = color;\n}\n",
              GenerateFixedFunctionFragmentShader(key));
}

TEST(FixedFunctionGenerator, CombinerLines)
{
    FixedFunctionStateGLES20 key;
    key.unitCount = 1;
    key.colorCombiner[0] = key.alphaCombiner[0] = MakeCombiner(1, kCombinerTexture, 0, kCombinerPrimary, 0, 1);
    EXPECT_NE(std::string::npos,
              GenerateFixedFunctionFragmentShader(key).find("        color = (texture).rgba * (v_color).rgba;\n"));
    // The last argument is the scale: 1 above adds no factor to the line, while 2 appends a
    // multiplication.
    key.colorCombiner[0] = key.alphaCombiner[0] = MakeCombiner(2, kCombinerTexture, 0, kCombinerPrevious, 0, 2);
    EXPECT_NE(std::string::npos, GenerateFixedFunctionFragmentShader(key).find(" * float(2.0);\n"));
    // Five lights: blocks 0-3 only.
    key.lighting = true;
    key.lightCount = 5;
    key.lightTypes = 0x11111;
    const std::string vs = GenerateFixedFunctionVertexShader(key);
    // Both searches are needed: the first shows that the fourth block is written, the second that
    // the count of five is capped.
    EXPECT_NE(std::string::npos, vs.find("light3.atten"));
    EXPECT_EQ(std::string::npos, vs.find("light4"));
}

TEST(FixedFunctionGenerator, KeyOrderingsIgnoreWhatTheirShaderDoesNotUse)
{
    FixedFunctionStateGLES20 a, b;
    a.unitCount = b.unitCount = 1;
    a.colorCombiner[0] = 1;
    b.colorCombiner[0] = 2;
    // Neither key being less than the other makes them equivalent, so an ordered map would share
    // one vertex shader between them. Combiners matter only to the fragment shader.
    EXPECT_FALSE(FixedFunctionVertexKeyLess()(a, b) || FixedFunctionVertexKeyLess()(b, a));
    EXPECT_TRUE(FixedFunctionFragmentKeyLess()(a, b));
    // A program joins both shaders, so a difference in either one must separate the keys.
    EXPECT_TRUE(FixedFunctionProgramKeyLess()(a, b));
    b = a;
    b.lighting = true;
    EXPECT_FALSE(FixedFunctionFragmentKeyLess()(a, b) || FixedFunctionFragmentKeyLess()(b, a));
    // Units past the unit count never count.
    b = a;
    b.colorCombiner[3] = 99;
    EXPECT_FALSE(FixedFunctionProgramKeyLess()(a, b) || FixedFunctionProgramKeyLess()(b, a));
}

TEST(FixedFunctionGenerator, ACubeUnitDeclaresTheMatrixItReads)
{
    FixedFunctionStateGLES20 key;
    key.unitCount = 1;
    // A shader that reads an undeclared uniform does not compile, so the cube flag alone must
    // bring in the declaration.
    key.cube[0] = 1;
    EXPECT_NE(std::string::npos,
              GenerateFixedFunctionVertexShader(key).find("uniform highp mat4 glstate_matrix_texture0;"));
}

TEST_F(FixedFunctionTest, ConstantCombinerOnAnImmediateQuad)
{
    TextureCombinersGLES20 combiners;
    combiners.stageCount = 1;
    combiners.colorCombiners[0] = combiners.alphaCombiners[0] = MakeCombiner(0, kCombinerConstant, 0, 0, 0, 1);
    const float constant[1][4] = {{0.0f, 1.0f, 1.0f, 1.0f}};
    device->SetTextureStages(&combiners, nullptr, constant);
    // Red shares no channel with the cyan constant, so a cyan pixel can only come from the
    // combiner.
    device->ImmediateColor(1, 0, 0, 1);
    device->ResetFrameStats();
    ImmediateQuad(0, 1);
    EXPECT_EQ(0x00FFFFFFu, Pixel(12, 8));
    EXPECT_EQ(0x000000FFu, Pixel(3, 8));
    EXPECT_EQ(1, device->GetFrameStats().Get(GfxDeviceStats::kDrawCalls));
    EXPECT_EQ(2, device->GetFrameStats().Get(GfxDeviceStats::kTriangles));
    EXPECT_EQ(4, device->GetFrameStats().Get(GfxDeviceStats::kVertices));
}

// A fog mode past the generator's table (or below it) generates the program
// without fog, so the quad keeps its colour.
TEST_F(FixedFunctionTest, FogModesOutsideTheTableDrawWithoutFog)
{
    for (int mode : {int(kFogModeCount), 9, 1000, -5})
    {
        FogParams fog;
        fog.mode = mode;
        fog.color = ColorRGBAf(0, 0, 1, 1);
        // Equal start and end give a linear fog range of zero length, and the blue fog colour
        // would show in the red quad if any fog were mixed in.
        fog.start = fog.end = 5.0f;
        fog.density = 1.0f;
        device->EnableFog(fog);
        ClearTo(0, 0, 0, 1);
        device->ImmediateColor(1, 0, 0, 1);
        ImmediateQuad(-1, 1);
        EXPECT_EQ(0xFF0000FFu, Pixel(8, 8)) << mode;
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << mode;
    }
    device->DisableFog();
}

TEST_F(FixedFunctionTest, VertexColorsWithoutStagesAndOneProgramPerState)
{
    // Components are clamped to 0..1 and then truncated to bytes: 2 gives 255, -1 gives 0, and 0.5
    // * 255 = 127.5 gives 127.
    device->ImmediateColor(2, -1, 0.5f, 1);
    EXPECT_EQ(255, device->GetState().immediate.current.color[0]);
    EXPECT_EQ(0, device->GetState().immediate.current.color[1]);
    EXPECT_EQ(127, device->GetState().immediate.current.color[2]);
    ImmediateQuad(-1, 0);
    EXPECT_EQ(0xFF007FFFu, Pixel(3, 8));
    // Recording starts after the first quad, which has already made the program needed. The second
    // quad has the same state and must reuse it.
    GLCallRecorder gl;
    ImmediateQuad(0, 1);
    EXPECT_EQ(0, gl.Count("glCreateProgram")) << gl.Text();
    EXPECT_EQ(0, gl.Count("glLinkProgram"));
}

TEST_F(FixedFunctionTest, ImmediateBatchesCloseAtPrimitiveBoundaries)
{
    device->ResetFrameStats();
    // An end without a begin draws nothing; otherwise the draw count checked below would exceed
    // two.
    device->ImmediateEnd();
    device->ImmediateBegin(kPrimitiveQuads);
    GLCallRecorder gl;
    device->ImmediateEnd();
    EXPECT_EQ(0u, gl.Total());
    device->ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < 2048; ++i)
        device->ImmediateVertex(0, 0, 0);
    // The first 2044 vertices, 511 whole quads, have been drawn by now and the last quad is
    // pending. A batch cut anywhere but at a multiple of four would split a quad across two draws.
    EXPECT_EQ(4u, device->GetState().immediate.vertices.size());
    device->ImmediateEnd();
    EXPECT_EQ(2, device->GetFrameStats().Get(GfxDeviceStats::kDrawCalls));
    EXPECT_EQ(2048, device->GetFrameStats().Get(GfxDeviceStats::kVertices));
    device->ImmediateBegin(kPrimitiveTriangles);
    for (int i = 0; i < 2047; ++i)
        device->ImmediateVertex(0, 0, 0);
    // Triangles close at multiples of three: 2046 vertices make 682 triangles, and the odd one
    // stays pending.
    EXPECT_EQ(1u, device->GetState().immediate.vertices.size());
    device->ImmediateEnd();
}

TEST_F(FixedFunctionTest, DirectionalLightLightsTheQuad)
{
    device->SetViewMatrix(Matrix4x4f());
    device->SetLightingModes(true, false, 0);
    // Only the second colour is white. The black ones add nothing, so the lit pixel shows the
    // light's own red.
    device->SetMaterialColors(ColorRGBAf(0, 0, 0, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0, 0, 0, 1),
                              ColorRGBAf(0, 0, 0, 1), 0.5f);
    const float ambient[4] = {0, 0, 0, 0};
    device->SetAmbientColor(ambient);
    GfxVertexLight light = {};
    light.type = 1;
    light.position[2] = -1.0f; // shining along -z, towards the quad's front
    light.color = ColorRGBAf(1, 0, 0, 1);
    device->SetLight(0, light);
    device->DisableLightsFrom(1);
    // A directional light is stored as the direction towards it, so z = -1 becomes 1, and -1 in
    // the first attenuation component goes with that type.
    EXPECT_EQ(0.0f, device->GetBuiltinParamValues().vectors[kBuiltinVecLightPosition0][0]);
    EXPECT_EQ(1.0f, device->GetBuiltinParamValues().vectors[kBuiltinVecLightPosition0][2]);
    EXPECT_EQ(-1.0f, device->GetBuiltinParamValues().vectors[kBuiltinVecLightAtten0][0]);
    device->ImmediateNormal(0, 0, 1);
    ImmediateQuad(-1, 1);
    EXPECT_EQ(0xFF0000FFu, Pixel(8, 8));
    // Turned away: only the (black) ambient remains.
    device->ImmediateNormal(0, 0, -1);
    // The normal now points away, so its product with the light direction is -1 and counts as
    // zero. The pixel was red before, so black also proves that this quad was drawn.
    ImmediateQuad(-1, 1);
    EXPECT_EQ(0x000000FFu, Pixel(8, 8));
}

TEST_F(FixedFunctionTest, ImmediateShapesDrawTheirTriangles)
{
    device->ResetFrameStats();
    device->ImmediateColor(1, 1, 1, 1);
    device->ImmediateShape(0, 0, 0, 0.5f, 1);
    EXPECT_EQ(1, device->GetFrameStats().Get(GfxDeviceStats::kDrawCalls));
    // 36 triangles of three vertices each make 108: corners are not shared in the count.
    EXPECT_EQ(108, device->GetFrameStats().Get(GfxDeviceStats::kVertices));
    EXPECT_EQ(36, device->GetFrameStats().Get(GfxDeviceStats::kTriangles));
    // Seen from the front the solid covers its centre (both windings drawn).
    EXPECT_EQ(0xFFFFFFFFu, Pixel(8, 8));
    EXPECT_EQ(0x000000FFu, Pixel(0, 0));
    device->ImmediateShape(0, 0, 0, 0.5f, 0);
    // The statistics were not reset, so the second shape adds one draw and 24 vertices to the
    // earlier totals.
    EXPECT_EQ(2, device->GetFrameStats().Get(GfxDeviceStats::kDrawCalls));
    EXPECT_EQ(108 + 24, device->GetFrameStats().Get(GfxDeviceStats::kVertices));
}

// The device leaves the depth test off for blended interface draws over a
// depth buffer cleared whole to the far plane, on the promise that every
// pixel comes out as it would with the test on. The same blended quads,
// colours graded across the target so that many alphas meet many
// backgrounds, are drawn once with the test left on (the framebuffer's
// size not known, so the camera's scissored clear is not taken as whole)
// and once with it off, and the two frames must agree byte for byte.
TEST_F(FixedFunctionTest, BlendedQuadsComeOutTheSameWithTheDepthTestLeftOff)
{
    BlendStateDesc blendDesc;
    blendDesc.Clear();
    blendDesc.srcBlend = blendDesc.srcBlendAlpha = kBlendSrcAlpha;
    blendDesc.dstBlend = blendDesc.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* blend = device->CreateBlendState(blendDesc);
    BlendStateDesc opaqueDesc;
    opaqueDesc.Clear();
    const DeviceBlendState* opaque = device->CreateBlendState(opaqueDesc);
    DepthStateDesc overlayDesc;
    overlayDesc.Clear();
    overlayDesc.depthFunc = kFuncLEqual;
    // Without depth writes the buffer stays at the far plane for the whole frame, where
    // less-or-equal passes each quad.
    overlayDesc.depthWrite = 0;
    const DeviceDepthState* overlay = device->CreateDepthState(overlayDesc);
    auto gradedQuad = [&](const float(&corners)[4][4])
    {
        static const float kPositions[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        device->ImmediateBegin(kPrimitiveQuads);
        for (int i = 0; i < 4; ++i)
        {
            // A vertex takes the colour current when it is issued, so the colour has to come
            // first.
            device->ImmediateColor(corners[i][0], corners[i][1], corners[i][2], corners[i][3]);
            device->ImmediateVertex(kPositions[i][0], kPositions[i][1], 0);
        }
        device->ImmediateEnd();
    };
    // Draws an opaque graded base and two blended layers over it, then reports whether the depth
    // test was on after the last quad and returns the pixels.
    auto frame = [&](bool* testOn)
    {
        device->BindMainFramebuffer();
        device->SetScissorRect(0, 0, kWidth, kHeight);
        const float clearColour[4] = {0.2f, 0.3f, 0.4f, 1.0f};
        device->Clear(kGfxClearAll, clearColour, 1.0f, 0);
        device->DisableScissor();
        device->SetDepthState(overlay);
        device->SetBlendState(opaque, 0.0f);
        gradedQuad({{0.9f, 0.1f, 0.3f, 1}, {0.1f, 0.8f, 0.6f, 1}, {0.5f, 0.5f, 0.0f, 1}, {0.0f, 0.2f, 1.0f, 1}});
        device->SetBlendState(blend, 0.0f);
        gradedQuad({{1, 1, 1, 0.05f}, {0.3f, 0.9f, 0.2f, 0.97f}, {0.8f, 0.1f, 0.7f, 0.5f}, {0.6f, 0.6f, 0.1f, 0.3f}});
        gradedQuad({{0.1f, 0.2f, 0.9f, 0.7f}, {1, 0.5f, 0, 0.15f}, {0, 0, 0, 0.85f}, {0.9f, 0.9f, 0.9f, 0.45f}});
        *testOn = g_GL.IsEnabled(GL_DEPTH_TEST) == GL_TRUE;
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    // Each flag starts at the value its assertion rejects, so a frame that failed to report would
    // be noticed.
    bool onFirst = false, onSecond = true;
    const std::vector<uint8_t> tested = frame(&onFirst);
    // Telling the device the framebuffer's size is the only change between the two frames.
    device->SetMainFramebuffer(framebuffer, kWidth, kHeight);
    const std::vector<uint8_t> skipped = frame(&onSecond);
    ASSERT_TRUE(onFirst) << "the first frame draws with the depth test on";
    ASSERT_FALSE(onSecond) << "the second frame leaves it off";
    EXPECT_EQ(tested, skipped);
    // Compares the red bytes of the first and last pixels. Two flat or empty frames would also be
    // equal to each other, and would prove nothing about blending.
    EXPECT_NE(tested[0], tested[size_t(kWidth) * kHeight * 4 - 4]) << "the quads are graded";
}
