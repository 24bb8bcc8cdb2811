/*
 * Renders into texture surfaces on a real GL context, reads the pixels back and checks what
 * happens when targets are switched, grabbed or destroyed. For the multisampled display, shell
 * hooks hand the device a surface made from the window's own renderbuffer, and an object on the
 * test's stack swaps entries of the global g_GL table for emulated calls. Hooks, property services
 * and g_GL are global, so they are put back in the reverse order of their set-up.
 */
#include "Runtime/GfxDevice/Formats/ImageReference.h"
#include "Runtime/GfxDevice/Formats/TextureFormatNumbers.h"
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
        // A default-constructed set of services replaces the installed ones before the base
        // fixture is taken down, so nothing after this test can call into them.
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
    // The result tells whether the target changed: true here, false for the same surfaces below,
    // where no GL call is made either.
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
    // The quad below spans the whole viewport. Left at the texture's 8 by 8 it would cover pixels
    // 0 to 7 and miss (8, 8), the pixel that is checked.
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

    // The handle is taken by reference and comes back null. The surface also takes its texture
    // along: the texture's native name is 0 afterwards.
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
    // The surface is still the active target here. The device has to leave it, in its own record
    // and in GL's binding, or later draws would go to a target that no longer exists.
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

namespace
{
// Mesa's ES 2.0 has no multisample renderbuffers. This stands in for a
// driver that has them: "multisampled" storage is plain storage, the draw
// and read framebuffer targets are tracked, and the resolve copies the read
// framebuffer's colour into the draw framebuffer's texture, so the device's
// multisampled branch runs against real pixels.
class MultisampleDriver
{
public:
    // The replacements capture nothing and keep their state in statics, so just one driver may be
    // alive at a time: a second one would save the already replaced table as the one to restore.
    MultisampleDriver()
    {
        s_Saved = g_GL;
        s_Draw = s_Read = s_DrawTexture = s_ReadRenderbuffer = 0;
        g_GL.BindFramebuffer = [](GLenum target, GLuint fb)
        {
            if (target == GL_DRAW_FRAMEBUFFER_APPLE)
                s_Draw = fb;
            else if (target == GL_READ_FRAMEBUFFER_APPLE)
                s_Read = fb;
            // Plain ES 2.0 has a single framebuffer binding. A read bind makes fb current for a
            // moment, which is what turns a freshly generated name into a framebuffer object, and
            // then gives the binding back to the draw framebuffer.
            glBindFramebuffer(target == GL_READ_FRAMEBUFFER_APPLE ? GL_FRAMEBUFFER : target, fb);
            if (target == GL_READ_FRAMEBUFFER_APPLE)
                glBindFramebuffer(GL_FRAMEBUFFER, s_Draw);
        };
        g_GL.FramebufferTexture2D = [](GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level)
        {
            // The resolve call takes no arguments, so its destination has to be remembered when it
            // is attached; the read side's renderbuffer is remembered in the same way.
            if (target == GL_DRAW_FRAMEBUFFER_APPLE && attachment == GL_COLOR_ATTACHMENT0)
                s_DrawTexture = texture;
            OnFramebuffer(target,
                          [&] { glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, textarget, texture, level); });
        };
        g_GL.FramebufferRenderbuffer = [](GLenum target, GLenum attachment, GLenum rbTarget, GLuint rb)
        {
            if (target == GL_READ_FRAMEBUFFER_APPLE && attachment == GL_COLOR_ATTACHMENT0)
                s_ReadRenderbuffer = rb;
            OnFramebuffer(target, [&] { glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, rbTarget, rb); });
        };
        g_GL.DiscardFramebufferEXT = [](GLenum target, GLsizei n, const GLenum* attachments)
        {
            // A discard is just a hint that contents are no longer needed, so dropping it for the
            // two Apple targets changes no pixel the tests rely on. The entry point is an
            // extension and may be missing, hence the null check.
            if (target != GL_READ_FRAMEBUFFER_APPLE && target != GL_DRAW_FRAMEBUFFER_APPLE &&
                s_Saved.DiscardFramebufferEXT)
                s_Saved.DiscardFramebufferEXT(target, n, attachments);
        };
        g_GL.RenderbufferStorageMultisampleAPPLE = [](GLenum target, GLsizei, GLenum format, GLsizei w, GLsizei h)
        { glRenderbufferStorage(target, format, w, h); };
        g_GL.ResolveMultisampleFramebufferAPPLE = []
        {
            GLint bound = 0, texture = 0, width = 0, height = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
            glBindRenderbuffer(GL_RENDERBUFFER, s_ReadRenderbuffer);
            glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
            glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
            glBindFramebuffer(GL_FRAMEBUFFER, s_Read);
            glBindTexture(GL_TEXTURE_2D, s_DrawTexture);
            // Reads from the framebuffer bound just above; GL refuses the copy if the texture is
            // smaller than the renderbuffer. The call goes straight to GL and not through g_GL, so
            // the test can tell a resolve from a copy made by the device.
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
            glBindTexture(GL_TEXTURE_2D, GLuint(texture));
            glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
        };
    }
    ~MultisampleDriver() { g_GL = s_Saved; }

private:
    // Runs an attachment call on the framebuffer the target stands for,
    // keeping the bound one.
    template <class Call> static void OnFramebuffer(GLenum target, Call call)
    {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        if (target == GL_DRAW_FRAMEBUFFER_APPLE)
            glBindFramebuffer(GL_FRAMEBUFFER, s_Draw);
        else if (target == GL_READ_FRAMEBUFFER_APPLE)
            glBindFramebuffer(GL_FRAMEBUFFER, s_Read);
        call();
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
    }
    static inline GLFunctions s_Saved;
    static inline GLuint s_Draw, s_Read, s_DrawTexture, s_ReadRenderbuffer;
};

// The hooks are lambdas without captures, so the surface they return has to be reachable from file
// scope. It is valid between SetUp and TearDown.
RenderSurfaceHandle s_Display = nullptr;

// The window's colour renderbuffer plays the multisampled display: left half
// red, right half green.
class MultisampledDisplayTest : public RenderSurfaceTest
{
protected:
    void SetUp() override
    {
        RenderSurfaceTest::SetUp();
        m_SavedHooks = GetGfxDeviceShellHooks();
        s_Display = CreateBackBufferColorSurfaceGLES(nullptr, 0, framebuffer, renderbuffers[0], kWidth, kHeight, true);
        GfxDeviceShellHooks hooks = m_SavedHooks;
        hooks.mainDisplayIsMultisampled = [] { return true; };
        hooks.mainDisplayColorSurface = [] { return s_Display; };
        SetGfxDeviceShellHooks(hooks);
        device->SetScissorRect(0, 0, kWidth / 2, kHeight);
        ClearTo(1, 0, 0, 1);
        device->SetScissorRect(kWidth / 2, 0, kWidth / 2, kHeight);
        ClearTo(0, 1, 0, 1);
        device->DisableScissor();
    }
    void TearDown() override
    {
        // The hooks go first: while they are in place the device could still be handed s_Display
        // after it was destroyed.
        SetGfxDeviceShellHooks(m_SavedHooks);
        DestroyBackBufferSurfaceGLES(s_Display);
        s_Display = nullptr;
        RenderSurfaceTest::TearDown();
    }
    // The render texture's pixel at (x, y), read with it as the target.
    uint32_t TexturePixel(RenderSurfaceHandle color, int x, int y)
    {
        // Reading goes through the active target, so the texture becomes the target for a moment.
        // The back buffer is put back afterwards because the tests go on to grab from the display.
        device->SetRenderTargets(1, &color, nullptr, 0, -1);
        const uint32_t p = Pixel(x, y);
        RenderSurfaceHandle back = device->GetBackBufferColorSurface();
        device->SetRenderTargets(1, &back, device->GetBackBufferDepthSurface(), 0, -1);
        return p;
    }
    GfxDeviceShellHooks m_SavedHooks;
};
} // namespace

TEST_F(MultisampledDisplayTest, WholeDisplayGrabResolvesDirectlyAndPartsGoThroughAResolvedCopy)
{
    MultisampleDriver driver;
    gGraphicsCaps.supportsAppleMultisample = true;
    ASSERT_TRUE(device->IsActiveTargetMultisampled());
    RenderSurfaceHandle whole =
        device->CreateColorSurface(device->CreateTextureID(), kWidth, kHeight, 1, 0, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceHandle part =
        device->CreateColorSurface(device->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, kRTFormatARGB32, 0);
    {
        GLCallRecorder gl;
        // The destination has the display's size and the grab starts at (0, 0), so the resolve can
        // write straight into it and the device makes no copy of its own.
        device->GrabIntoRenderTexture(whole, nullptr, 0, 0, kWidth, kHeight);
        EXPECT_EQ(1, gl.Count("glResolveMultisampleFramebufferAPPLE"));
        EXPECT_EQ(0, gl.Count("glCopyTexSubImage2D")) << gl.Text();
    }
    EXPECT_EQ(0xFF0000FFu, TexturePixel(whole, 2, 2));
    EXPECT_EQ(0x00FF00FFu, TexturePixel(whole, 13, 2));
    {
        GLCallRecorder gl;
        // A resolve cannot pick a rectangle, so the display is first resolved whole into a
        // temporary texture and the part copied from there. It starts at kWidth / 2, so (2, 2) of
        // the part comes from the green half.
        device->GrabIntoRenderTexture(part, nullptr, kWidth / 2, 0, 8, 8);
        EXPECT_EQ(1, gl.Count("glResolveMultisampleFramebufferAPPLE"));
        EXPECT_EQ(1, gl.Count("glCopyTexSubImage2D"));
        // The temporary copy is gone and the window's framebuffer is bound.
        EXPECT_EQ(1, gl.Count("glDeleteTextures")) << gl.Text();
    }
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLint(framebuffer), bound);
    EXPECT_EQ(0x00FF00FFu, TexturePixel(part, 2, 2));

    // Reading the display back into an image goes through a resolved copy.
    std::vector<uint8_t> pixels(kWidth * kHeight * 4);
    ImageReference image(kTexFormatRGBA32, kWidth, kHeight, kWidth * 4, pixels.data());
    {
        GLCallRecorder gl;
        ASSERT_TRUE(device->ReadbackImage(image, 0, 0, kWidth, kHeight, 0, 0));
        EXPECT_EQ(1, gl.Count("glResolveMultisampleFramebufferAPPLE"));
    }
    // Four bytes a pixel, red first. With a width of 16, pixel (2, 2) starts at byte (2 * 16 + 2)
    // * 4 = 136, and the green byte of (13, 2) is (2 * 16 + 13) * 4 + 1 = 181.
    EXPECT_EQ(255, pixels[(2 * kWidth + 2) * 4]);
    EXPECT_EQ(255, pixels[(2 * kWidth + 13) * 4 + 1]);
    device->DestroySurface(whole);
    device->DestroySurface(part);
}

TEST_F(MultisampledDisplayTest, WithoutMultisampleRenderbuffersTheGrabCopiesTheFramebuffer)
{
    // Mesa's own branch: no resolve entry points, a plain copy.
    ASSERT_FALSE(gGraphicsCaps.supportsAppleMultisample);
    RenderSurfaceHandle part =
        device->CreateColorSurface(device->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, kRTFormatARGB32, 0);
    {
        GLCallRecorder gl;
        // The hooks still report a multisampled display, but the capability decides the path. The
        // rectangle is the one from the test above and has to give the same green pixel.
        device->GrabIntoRenderTexture(part, nullptr, kWidth / 2, 0, 8, 8);
        EXPECT_EQ(1, gl.Count("glCopyTexSubImage2D"));
        EXPECT_EQ(0, gl.Count("glResolveMultisampleFramebufferAPPLE"));
    }
    EXPECT_EQ(0x00FF00FFu, TexturePixel(part, 2, 2));
    device->DestroySurface(part);
}

// Leaving a render target whose texture has a mip chain to make makes it for
// that texture, also when the texture is already bound to unit 0 while
// another unit is active.
TEST_F(RenderSurfaceTest, LeavingAMippedTargetMakesItsOwnMipChainWhateverUnitIsActive)
{
    const TextureID mipped = device->CreateTextureID();
    RenderSurfaceHandle color = device->CreateColorSurface(mipped, 8, 8, 1, 0, kTexDim2D, kRTFormatARGB32, 2 | 0x80);
    const TextureID other = device->CreateTextureID();
    RenderSurfaceHandle otherColor = device->CreateColorSurface(other, 8, 8, 1, 0, kTexDim2D, kRTFormatARGB32, 0);
    ASSERT_NE(nullptr, color);
    ASSERT_NE(nullptr, otherColor);
    EXPECT_TRUE(device->SetRenderTargets(1, &color, nullptr, 0, -1));
    // mipped sits on unit 0 and other on unit 1, and the second call leaves unit 1 active. The
    // device already has mipped on record for unit 0, so skipping the bind on that ground must not
    // skip the switch of unit.
    device->SetTexture(1, 0, 0, mipped, kTexDim2D, INFINITY);
    device->SetTexture(1, 1, 0, other, kTexDim2D, INFINITY);
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    ASSERT_EQ(GLint(GL_TEXTURE1), unit);
    RenderSurfaceHandle back = device->GetBackBufferColorSurface();
    {
        GLCallRecorder gl;
        // glGenerateMipmap works on the active unit's texture. With unit 1 still active the chain
        // would be made for other, and the call count would be 1 all the same; the bindings read
        // below tell the two apart.
        EXPECT_TRUE(device->SetRenderTargets(1, &back, device->GetBackBufferDepthSurface(), 0, -1));
        EXPECT_EQ(1, gl.Count("glGenerateMipmap")) << gl.Text();
    }
    // The chain was made on the active unit's texture: unit 0, the target's.
    GLint bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLint(GL_TEXTURE0), unit);
    EXPECT_EQ(GLint(device->GetNativeTextureID(mipped)), bound);
    device->DestroySurface(color);
    device->DestroySurface(otherColor);
}
