/*
 * Checks what the device's cached render state sends to GL. The tests make state objects from
 * descriptors and set them on the fixture's device; a GLCallRecorder built part-way through counts
 * the calls made after it, so its place decides what is counted. Where counts cannot prove the
 * outcome, the tests ask GL, the device's GetState() or the pixels themselves.
 */
#include "Tests/GfxDevice/GLCallRecorder.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

namespace
{
// Colour and alpha get the same factors and operation. Clear() gives the fields not set here, such
// as alphaToMask and alphaTest, their defaults; mask 15 has all four channel bits set.
BlendStateDesc Blend(int src, int dst, uint32_t mask = 15, int op = kBlendOpAdd)
{
    BlendStateDesc d;
    d.Clear();
    d.srcBlend = d.srcBlendAlpha = src;
    d.dstBlend = d.dstBlendAlpha = dst;
    d.renderTargetWriteMask = mask;
    d.blendOp = d.blendOpAlpha = op;
    return d;
}
} // namespace

TEST_F(GfxDeviceTest, EqualDescriptorsShareOneStateObject)
{
    DepthStateDesc a;
    a.Clear();
    DepthStateDesc b;
    b.Clear();
    const DeviceDepthState* first = device->CreateDepthState(a);
    EXPECT_EQ(first, device->CreateDepthState(b));
    // Changing b after its object was made must not reach that object: first keeps its own copy of
    // the descriptor, which the last check shows by finding depthWrite still 1.
    b.depthWrite = 0;
    const DeviceDepthState* second = device->CreateDepthState(b);
    EXPECT_NE(first, second);
    EXPECT_EQ(first, device->CreateDepthState(a));
    EXPECT_EQ(1, first->desc.depthWrite);
}

TEST_F(GfxDeviceTest, BlendOffDisablesBlendingOnceAndRepeatsMakeNoCall)
{
    // One and zero give source * 1 + destination * 0, the plain source, so the device treats this
    // pair as blending off.
    const DeviceBlendState* off = device->CreateBlendState(Blend(kBlendOne, kBlendZero));
    BlendStateDesc other = Blend(kBlendOne, kBlendZero);
    other.alphaToMask = 1; // another object of the same kind
    const DeviceBlendState* off2 = device->CreateBlendState(other);
    GLCallRecorder gl;
    device->SetBlendState(off, 0.0f);
    EXPECT_EQ(0, gl.Count("glBlendFuncSeparate"));
    EXPECT_EQ(1, gl.Count("glDisable")) << gl.Text();
    gl.Clear();
    // off2 is a different object, so comparing pointers would not be enough to skip it. The device
    // has to see that blending is already off and that nothing else it would send differs.
    device->SetBlendState(off2, 0.0f);
    EXPECT_EQ(0u, gl.Total()) << gl.Text();
}

TEST_F(GfxDeviceTest, MinMaxBlendOpWithoutSupportKeepsTheEquation)
{
    gGraphicsCaps.supportsBlendMinMax = false;
    GLCallRecorder gl;
    device->SetBlendState(device->CreateBlendState(Blend(kBlendSrcAlpha, kBlendOneMinusSrcAlpha)), 0.0f);
    EXPECT_EQ(1, gl.Count("glBlendEquationSeparate"));
    gl.Clear();
    // The max operation is dropped and the add equation of the state before stays. The factors do
    // change, to one and one, so they are still sent.
    device->SetBlendState(device->CreateBlendState(Blend(kBlendOne, kBlendOne, 15, kBlendOpMax)), 0.0f);
    EXPECT_EQ(0, gl.Count("glBlendEquationSeparate"));
    EXPECT_EQ(1, gl.Count("glBlendFuncSeparate"));
}

TEST_F(GfxDeviceTest, AlphaTestGreaterWithTinyReferenceCountsAsOffOnPowerVR)
{
    gGraphicsCaps.isPowerVROrAdreno = true;
    BlendStateDesc d = Blend(kBlendOne, kBlendZero);
    d.alphaTest = kFuncGreater;
    const DeviceBlendState* s = device->CreateBlendState(d);
    // One state object serves both references, so the choice is made when the state is set and not
    // when it is created. 0.005 counts as off and 0.02 as a real test: the limit lies between
    // them.
    device->SetBlendState(s, 0.005f);
    EXPECT_EQ(kFuncDisabled, device->GetState().alphaTestFunc);
    device->SetBlendState(s, 0.02f);
    EXPECT_EQ(kFuncGreater, device->GetState().alphaTestFunc);
}

TEST_F(GfxDeviceTest, ClearRestoresTheColorMaskAndTheNextBlendStateReappliesIt)
{
    const DeviceBlendState* noColor = device->CreateBlendState(Blend(kBlendOne, kBlendZero, 0));
    device->SetBlendState(noColor, 0.0f);
    EXPECT_EQ(0, device->GetState().colorMask);
    GLCallRecorder gl;
    // glClear obeys the colour mask, so under mask 0 it would write nothing. The device has to
    // open the mask first, which is the one glColorMask counted here, and the red pixel at the end
    // proves that the clear got through.
    ClearTo(1, 0, 0, 1);
    EXPECT_EQ(1, gl.Count("glColorMask"));
    EXPECT_EQ(1, gl.Count("glClear"));
    gl.Clear();
    // The same object is set again. Were it still recorded as fully applied, the call would be
    // skipped and the mask would stay open for the draws that follow.
    device->SetBlendState(noColor, 0.0f);
    EXPECT_EQ(1, gl.Count("glColorMask")) << gl.Text();
    EXPECT_EQ(0xFF0000FFu, Pixel(3, 3));
}

TEST_F(GfxDeviceTest, StencilStateReappliesForANewReference)
{
    StencilStateDesc d;
    d.Clear();
    d.stencilEnable = 1;
    const DeviceStencilState* s = device->CreateStencilState(d);
    device->SetStencilState(s, 1);
    GLCallRecorder gl;
    device->SetStencilState(s, 1);
    EXPECT_EQ(0u, gl.Total());
    // The reference is not part of the descriptor, so the same object with a new one must be sent
    // again. glStencilMask goes out with it although the mask did not change.
    device->SetStencilState(s, 2);
    EXPECT_EQ(1, gl.Count("glStencilMask"));
    EXPECT_EQ(2, device->GetState().stencilRef);
    device->SetStencilState(nullptr, 5);
    EXPECT_EQ(2, device->GetState().stencilRef);
}

TEST_F(GfxDeviceTest, RasterStateSendsPolygonOffsetOnlyOnChange)
{
    RasterStateDesc biased;
    biased.Clear();
    biased.depthBias = 2;
    biased.slopeScaledDepthBias = 1.0f;
    RasterStateDesc flat;
    flat.Clear();
    device->SetRasterState(device->CreateRasterState(biased));
    GLCallRecorder gl;
    device->SetRasterState(device->CreateRasterState(flat));
    EXPECT_EQ(1, gl.Count("glPolygonOffset"));
    EXPECT_EQ(1, gl.Count("glDisable"));
    gl.Clear();
    device->SetRasterState(device->CreateRasterState(flat));
    EXPECT_EQ(0u, gl.Total()) << gl.Text();
    // A cull mode outside the table is cached but sends nothing.
    RasterStateDesc odd = flat;
    odd.cullMode = 7;
    device->SetRasterState(device->CreateRasterState(odd));
    EXPECT_EQ(0u, gl.Total()) << gl.Text();
}

TEST_F(GfxDeviceTest, FrontFaceFollowsBothWindingFlips)
{
    device->SetRevertBackfacing(true);
    // The two winding flips cancel each other out and leave clockwise. With
    // SetRevertBackfacing(false) the odd negative scale is the one flip left, and the front turns
    // counter-clockwise without the matrix being set again.
    device->SetWorldMatrixAndType(Matrix4x4f(), kTransformTypeOddNegativeScale);
    GLint face = 0;
    glGetIntegerv(GL_FRONT_FACE, &face);
    EXPECT_EQ(GL_CW, face);
    device->SetRevertBackfacing(false);
    glGetIntegerv(GL_FRONT_FACE, &face);
    EXPECT_EQ(GL_CCW, face);
    EXPECT_EQ(0, device->GetState().normalizationMode);
    device->SetWorldMatrixAndType(Matrix4x4f(), 7);
    EXPECT_EQ(3, device->GetState().normalizationMode);
}

TEST_F(GfxDeviceTest, InvalidateForgetsCachesButKeepsTheDepthObject)
{
    DepthStateDesc dd;
    dd.Clear();
    const DeviceDepthState* depth = device->CreateDepthState(dd);
    const DeviceBlendState* blend = device->CreateBlendState(Blend(kBlendOne, kBlendZero));
    device->SetDepthState(depth);
    device->SetBlendState(blend, 0.0f);
    device->SetScissorRect(1, 2, 3, 4);
    device->InvalidateState();
    int v[4];
    device->GetViewport(v);
    EXPECT_EQ(0, v[2]);
    EXPECT_FALSE(device->IsScissorEnabled());
    GLCallRecorder gl;
    device->SetDepthState(depth);
    EXPECT_EQ(0u, gl.Total());
    device->SetBlendState(blend, 0.0f);
    EXPECT_GT(gl.Total(), 0u);
    gl.Clear();
    // The scissor already reads as off, yet GL's own setting counts as unknown after the
    // invalidation, so turning it off still costs one call.
    device->DisableScissor();
    EXPECT_EQ(1, gl.Count("glDisable"));
}

// A draw that writes no depth and tests less-or-equal (or always) passes
// everywhere while the depth buffer holds the far plane from a whole clear:
// the test is left off for it then, and only then. A state that writes
// depth, a clear to another value, a scissored clear after a write and a
// change of target each keep or turn it on again.
TEST_F(GfxDeviceTest, ADepthTestThatPassesEverywhereIsLeftOffOnlyWhileTheDepthIsClearToTheFarPlane)
{
    auto depthState = [&](int func, bool write)
    {
        DepthStateDesc d;
        d.Clear();
        d.depthFunc = func;
        d.depthWrite = write ? 1 : 0;
        return device->CreateDepthState(d);
    };
    const DeviceDepthState* overlay = depthState(kFuncLEqual, false);
    const DeviceDepthState* always = depthState(kFuncAlways, false);
    const DeviceDepthState* less = depthState(kFuncLess, false);
    const DeviceDepthState* writes = depthState(kFuncLEqual, true);
    const float black[4] = {0, 0, 0, 1};
    auto clear = [&](float depth, bool scissored)
    {
        if (scissored)
            device->SetScissorRect(0, 0, 2, 2);
        else
            device->DisableScissor();
        device->Clear(kGfxClearAll, black, depth, 0);
    };
    auto testOn = [] { return g_GL.IsEnabled(GL_DEPTH_TEST) == GL_TRUE; };

    clear(1.0f, false);
    device->SetDepthState(overlay);
    EXPECT_FALSE(testOn()) << "overlay after a whole clear to the far plane";
    device->SetDepthState(always);
    EXPECT_FALSE(testOn()) << "always after a whole clear";
    device->SetDepthState(less);
    EXPECT_TRUE(testOn()) << "less fails at the far plane itself";
    // Setting a state that writes depth is enough to lose the knowledge of a clear buffer: no draw
    // is made here, and overlay still gets its test turned on.
    device->SetDepthState(writes);
    EXPECT_TRUE(testOn());
    device->SetDepthState(overlay);
    EXPECT_TRUE(testOn()) << "overlay after a state that writes depth";

    clear(1.0f, true);
    device->SetDepthState(overlay);
    EXPECT_TRUE(testOn()) << "a scissored clear leaves the written depth outside it";
    clear(0.5f, false);
    device->SetDepthState(overlay);
    EXPECT_TRUE(testOn()) << "cleared nearer than the far plane";

    clear(1.0f, false);
    device->SetDepthState(overlay);
    ASSERT_FALSE(testOn());
    // No depth state is set after the bind, so the bind itself has to turn the test back on.
    device->BindMainFramebuffer();
    EXPECT_TRUE(testOn()) << "another target: its depth is not known";

    // A camera clears through its pixel rectangle: a scissored clear whose
    // rectangle holds the whole window's framebuffer, of a size the shell
    // gave, is a whole clear; one a row short, or of a framebuffer of
    // unknown size, is not.
    auto scissoredClear = [&](int w, int h)
    {
        // A state that writes depth is set first, so that knowledge from an earlier clear cannot
        // carry over and the answer rests on this clear alone.
        device->SetDepthState(writes);
        device->SetScissorRect(0, 0, w, h);
        device->Clear(kGfxClearAll, black, 1.0f, 0);
        device->DisableScissor();
        device->SetDepthState(overlay);
        return testOn();
    };
    EXPECT_TRUE(scissoredClear(kWidth, kHeight)) << "the framebuffer's size is not known";
    // The framebuffer stays the same; what is new is that its size is known, so the rectangle can
    // be compared with it. Holding it is enough, an exact match is not needed: kWidth + 4 by
    // kHeight + 4 passes too.
    device->SetMainFramebuffer(framebuffer, kWidth, kHeight);
    device->BindMainFramebuffer();
    EXPECT_FALSE(scissoredClear(kWidth, kHeight)) << "the rectangle holds the whole framebuffer";
    EXPECT_TRUE(scissoredClear(kWidth, kHeight - 1)) << "a row is left as it was";
    EXPECT_FALSE(scissoredClear(kWidth + 4, kHeight + 4)) << "a rectangle larger than the framebuffer";
}

TEST_F(GfxDeviceTest, ViewMatrixResetsTheWorldMatrixAndWorldViewIsLazy)
{
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -5));
    device->SetWorldMatrix(world);
    // SetViewMatrix puts the world matrix back to identity, so a caller has to set the view first
    // and the world after it.
    device->SetViewMatrix(view);
    EXPECT_TRUE(device->GetWorldMatrix().IsIdentity());
    device->SetWorldMatrix(world);
    Matrix4x4f wv;
    device->GetWorldViewMatrix(wv);
    // The view's translation adds to the world's: z is 3 - 5 = -2 and x is 1 + 0 = 1.
    EXPECT_FLOAT_EQ(-2.0f, wv.GetPosition().z);
    EXPECT_FLOAT_EQ(1.0f, wv.GetPosition().x);
}

TEST_F(GfxDeviceTest, ClearOfAllTargetsReadsBack)
{
    ClearTo(0, 1, 0, 1);
    EXPECT_EQ(0x00FF00FFu, Pixel(0, 0));
    EXPECT_EQ(0x00FF00FFu, Pixel(kWidth - 1, kHeight - 1));
}

TEST_F(GfxDeviceTest, TextureWithoutDimensionIsNotRecordedAsBound)
{
    // A texture whose parameters are set before it has a dimension is bound
    // nowhere; neither its later bind nor another texture's parameters may
    // suffer from it.
    const TextureID other = device->CreateTextureID();
    device->SetTextureParams(other, kTexDim2D, 0, 1, 1, false, 0);
    const TextureID fresh = device->CreateTextureID();
    device->SetTextureParams(fresh, kTexDimNone, 1, 0, 1, false, 0);
    const GLint otherName = GLint(device->GetNativeTextureID(other));
    const GLint freshName = GLint(device->GetNativeTextureID(fresh));
    ASSERT_NE(0, freshName);
    GLint bound = 0, minFilter = 0, wrap = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(otherName, bound);
    EXPECT_EQ(GL_NEAREST, minFilter);
    EXPECT_EQ(GL_CLAMP_TO_EDGE, wrap);

    GLCallRecorder gl;
    // Had the device recorded fresh as bound while setting its parameters, this bind would be
    // skipped and GL would go on sampling other. The repeat further down must be skipped, because
    // by then the record is true.
    device->SetTexture(2, 0, 0, fresh, kTexDim2D, 0.0f);
    EXPECT_EQ(1, gl.Count("glBindTexture")) << gl.Text();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(freshName, bound);
    gl.Clear();
    device->SetTexture(2, 0, 0, fresh, kTexDim2D, 0.0f);
    EXPECT_EQ(0u, gl.Total()) << gl.Text();
    device->DeleteTexture(fresh);
    device->DeleteTexture(other);
}
