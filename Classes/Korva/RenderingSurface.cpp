/*
 * Builds, rebuilds and frees the GL framebuffers a display draws through: the layer's screen
 * framebuffer, an optional off-screen target, an optional multisample framebuffer, and a depth
 * buffer for whichever of them is drawn into. RebuildRenderingSurface compares new parameters with
 * the surface's stored state and redoes the affected steps in the order screen, target, depth,
 * engine surfaces, because later steps use the names made by earlier ones. ResolveFrameForPresent
 * takes a finished frame the other way, from multisample to target to screen. The flags filled by
 * InitGLESExtensions steer all of this, so it has to run before a surface is built.
 */
#include "Classes/Korva/GLESHelpers.h"

#include "Classes/Korva/KorvaRenderingSurface.h"
#include <cstdio>

#include "Classes/Korva/CVTextureCache.h"
#include "Classes/Korva/DisplayManager.h"
#include "Classes/Korva/LowerResBlit.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/RepeatedFrameGLES20.h"
#include "Runtime/Player/Utilities/ScreenShot.h"

#ifndef GL_RENDERBUFFER_SAMPLES_APPLE
// The three tokens come from the same Apple multisample extension, so one check covers them.
#define GL_RENDERBUFFER_SAMPLES_APPLE 0x8CAB
#define GL_READ_FRAMEBUFFER_APPLE 0x8CA8
#define GL_DRAW_FRAMEBUFFER_APPLE 0x8CA9
#endif

namespace
{
GLESExtensionFlags s_Extensions;

typedef void (*RenderbufferStorageMultisampleFn)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
typedef void (*ResolveMultisampleFramebufferFn)(void);
typedef void (*DiscardFramebufferFn)(GLenum, GLsizei, const GLenum*);

// The entry point is looked up on the first call and the result, null included, is kept for the
// rest of the process. The two lookups below work the same way.
RenderbufferStorageMultisampleFn MultisampleStorage()
{
    static auto fn = (RenderbufferStorageMultisampleFn)GetGLESProcAddress("glRenderbufferStorageMultisampleAPPLE");
    return fn;
}
ResolveMultisampleFramebufferFn ResolveMultisample()
{
    static auto fn = (ResolveMultisampleFramebufferFn)GetGLESProcAddress("glResolveMultisampleFramebufferAPPLE");
    return fn;
}
DiscardFramebufferFn Discard()
{
    static auto fn = (DiscardFramebufferFn)GetGLESProcAddress("glDiscardFramebufferEXT");
    return fn;
}

// The surface whose frame is being captured; the screenshot's window is its
// render size and its pixels are read from the framebuffer bound for it.
const KorvaRenderingSurface* s_CapturingSurface = nullptr;

bool CapturingSurfaceRect(int* x, int* y, int* width, int* height)
{
    // The pointer is set only while CaptureScreenShotFromSurface runs. This callback can stay
    // installed afterwards, so outside a capture it has to answer that there is no rectangle.
    if (!s_CapturingSurface)
        return false;
    const KorvaRenderingSurface* s = s_CapturingSurface;
    *x = 0;
    *y = 0;
    *width = int(s->targetFB ? s->targetW : s->systemW);
    *height = int(s->targetFB ? s->targetH : s->systemH);
    return *width > 0 && *height > 0;
}

bool ReadBoundFramebuffer(int x, int y, int width, int height, uint8_t* rgba)
{
    // Rows must be packed without gaps. With an alignment of 8, a row of 3 pixels would take 16
    // bytes instead of 12 and run past a tightly sized buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // A failed read is reported like every GL error and yields no image.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        printf("OpenGLES error 0x%04X in %s:%i\n", error, __FILE__, __LINE__);
    return error == GL_NO_ERROR;
}

// Captures the pending script screenshot from the surface's render
// framebuffer: the off-screen target when there is one, else the screen.
void CaptureScreenShotFromSurface(const KorvaRenderingSurface* s)
{
    ScopedGLESContext scope(s->context);
    // The reader takes whatever framebuffer is bound, so this must come before CaptureScreenShot.
    // The multisample framebuffer is never chosen, as glReadPixels cannot read it; its content has
    // been resolved into one of these two by then.
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, s->targetFB ? s->targetFB : s->systemFB));
    ScreenShotServices& services = GetScreenShotServices();
    // A reader installed by the render loop wins; otherwise the surface
    // itself is read back.
    if (!services.readBackBuffer)
        services.readBackBuffer = ReadBoundFramebuffer;
    if (!services.getWindowRect)
        services.getWindowRect = CapturingSurfaceRect;
    s_CapturingSurface = s;
    CaptureScreenShot();
    s_CapturingSurface = nullptr;
}

// A framebuffer that cannot be drawn to is said so once per rebuild: every
// frame drawn into it would be lost.
void ReportIncompleteFramebuffer(unsigned framebuffer, const char* which, unsigned width, unsigned height)
{
    // Name 0 means that this framebuffer is not in use for the surface.
    if (!framebuffer)
        return;
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer));
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        printf("OpenGLES %s framebuffer %ux%u is incomplete (status 0x%04X)\n", which, width, height, status);
}

void ReportIncompleteFramebuffers(const KorvaRenderingSurface* s)
{
    // The checks bind each framebuffer in turn, so the binding found on entry is put back at the
    // end and the render framebuffer stays current.
    GLint bound = 0;
    GLESCHK(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound));
    ReportIncompleteFramebuffer(s->systemFB, "screen", s->systemW, s->systemH);
    ReportIncompleteFramebuffer(s->targetFB, "target", s->targetW, s->targetH);
    ReportIncompleteFramebuffer(s->msaaFB, "multisample", s->targetW, s->targetH);
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound)));
}

// Takes the name by reference and zeroes it, so a second call does nothing and tests such as "if
// (s->targetFB)" can read 0 as not built.
void DeleteRenderbuffer(unsigned& name)
{
    if (name)
        GLESCHK(glDeleteRenderbuffers(1, &name));
    name = 0;
}

void DeleteFramebuffer(unsigned& name)
{
    if (name)
        GLESCHK(glDeleteFramebuffers(1, &name));
    name = 0;
}

// Tells the driver that the attachments' contents are no longer needed, which saves tile-based
// GPUs from writing them to memory. Without the extension it does nothing. The framebuffer is left
// bound.
void DiscardAttachments(unsigned framebuffer, bool color)
{
    DiscardFramebufferFn fn = Discard();
    if (!fn)
        return;
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer));
    // Colour stands first so that "all + 1" with a count of 2 names just depth and stencil.
    const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    if (color)
        GLESCHK(fn(GL_FRAMEBUFFER, 3, all));
    else
        GLESCHK(fn(GL_FRAMEBUFFER, 2, all + 1));
}
} // namespace

GLESExtensionFlags& GLESExtensions()
{
    return s_Extensions;
}

void InitGLESExtensions()
{
    s_Extensions.discard = IsGLExtensionSupported("GL_EXT_discard_framebuffer");
    // The flag also requires both entry points, which is why later code calls them without a null
    // check once the flag is set.
    s_Extensions.multisample =
        IsGLExtensionSupported("GL_APPLE_framebuffer_multisample") && MultisampleStorage() && ResolveMultisample();
    s_Extensions.packedDepthStencil = IsGLExtensionSupported("GL_OES_packed_depth_stencil");
}

void BuildScreenFramebuffer(KorvaRenderingSurface* s)
{
    ScopedGLESContext scope(s->context);
    // The old framebuffer goes first, because the names below are overwritten and would otherwise
    // leak.
    ReleaseScreenFramebuffer(s);
    s->layer->opaque = true;
    s->layer->retainedBacking = false;
    s->layer->colorRGBA8 = s->use32bitColor;
    // BuildTargetFramebuffers gives the multisample buffer this same format, so a change of colour
    // depth has to rebuild both.
    s->colorFormat = s->use32bitColor ? kSurfaceColorRGBA8 : kSurfaceColorRGB565;

    GLESCHK(glGenRenderbuffers(1, &s->systemColorRB));
    GLESCHK(glBindRenderbuffer(GL_RENDERBUFFER, s->systemColorRB));
    RenderbufferStorageFromLayer(s->context, s->layer, s->systemColorRB);
    CheckGLESError(__FILE__, __LINE__);
    GLESCHK(glGenFramebuffers(1, &s->systemFB));
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, s->systemFB));
    GLESCHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s->systemColorRB));
}

void ReleaseScreenFramebuffer(KorvaRenderingSurface* s)
{
    ScopedGLESContext scope(s->context);
    GLESCHK(glBindRenderbuffer(GL_RENDERBUFFER, 0));
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, 0));
    if (s->systemColorRB)
    {
        DetachLayerDrawable(s->layer);
        DeleteRenderbuffer(s->systemColorRB);
    }
    // The depth buffer belongs to the screen framebuffer only when nothing
    // renders off screen.
    if (!s->targetFB && !s->msaaFB)
        DeleteRenderbuffer(s->depthRB);
    DeleteFramebuffer(s->systemFB);
}

// Expects the system and target sizes, the colour depth and the sample count to be stored in the
// surface already. The depth buffer is not attached here; BuildDepthRenderbuffer does that
// afterwards.
void BuildTargetFramebuffers(KorvaRenderingSurface* s)
{
    ScopedGLESContext scope(s->context);
    ReleaseTargetFramebuffers(s);

    // A target is needed only when the render size differs from the screen or a readable texture
    // is wanted. Rendering 1024x768 for a 2048x1536 screen makes one; at equal sizes without the
    // texture cache targetFB stays 0 and drawing goes to the screen or multisample framebuffer.
    if (s->systemW != s->targetW || s->systemH != s->targetH || s->useCVTextureCache)
    {
        if (s->useCVTextureCache)
            s->cvTextureCache = CreateCVTextureCache();
        if (s->cvTextureCache)
        {
            s->cvTextureCacheTexture =
                CreateReadableRTFromCVTextureCache(s->cvTextureCache, s->targetW, s->targetH, &s->cvPixelBuffer);
            s->targetColorRT = GetCVTextureName(s->cvTextureCacheTexture);
        }
        // Reached with a name already set when the texture cache supplied one. If the cache could
        // not be made or gave no name, an ordinary texture takes its place.
        if (!s->targetColorRT)
        {
            GLESCHK(glGenTextures(1, &s->targetColorRT));
            GLESCHK(glBindTexture(GL_TEXTURE_2D, s->targetColorRT));
            if (s->use32bitColor)
                GLESCHK(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, s->targetW, s->targetH, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                     nullptr));
            else
                GLESCHK(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, s->targetW, s->targetH, 0, GL_RGB,
                                     GL_UNSIGNED_SHORT_5_6_5, nullptr));
        }
        GLESCHK(glBindTexture(GL_TEXTURE_2D, s->targetColorRT));
        // The default minifying filter expects mipmaps, and plain OpenGL ES 2.0 allows sizes that
        // are not powers of two, such as 960x540, only without mipmaps and with clamped edges.
        // With other settings the texture would sample as black. Linear filtering also smooths the
        // stretch to the screen.
        GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        GLESCHK(glGenFramebuffers(1, &s->targetFB));
        GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, s->targetFB));
        GLESCHK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->targetColorRT, 0));
    }

    // Uses the target size, which equals the screen size when there is no target, so the resolve
    // always has a destination as large as its source.
    if (s_Extensions.multisample && s->msaaSamples > 1)
    {
        GLESCHK(glGenRenderbuffers(1, &s->msaaColorRB));
        GLESCHK(glBindRenderbuffer(GL_RENDERBUFFER, s->msaaColorRB));
        GLESCHK(MultisampleStorage()(GL_RENDERBUFFER, s->msaaSamples, s->colorFormat, s->targetW, s->targetH));
        GLESCHK(glGenFramebuffers(1, &s->msaaFB));
        GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, s->msaaFB));
        GLESCHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s->msaaColorRB));
    }
}

void ReleaseTargetFramebuffers(KorvaRenderingSurface* s)
{
    ScopedGLESContext scope(s->context);
    // A texture from the cache owns its GL name and gives it up through ReleaseCVTexture; only a
    // name made by glGenTextures is deleted here. This test must therefore run before
    // cvTextureCacheTexture is cleared.
    if (s->targetColorRT && !s->cvTextureCacheTexture)
        GLESCHK(glDeleteTextures(1, &s->targetColorRT));
    s->targetColorRT = 0;
    if (s->cvTextureCacheTexture)
        ReleaseCVTexture(s->cvTextureCacheTexture);
    s->cvTextureCacheTexture = nullptr;
    if (s->cvPixelBuffer)
        ReleaseCVPixelBuffer(s->cvPixelBuffer);
    s->cvPixelBuffer = nullptr;
    if (s->cvTextureCache)
        ReleaseCVTextureCache(s->cvTextureCache);
    s->cvTextureCache = nullptr;
    DeleteFramebuffer(s->targetFB);
    DeleteRenderbuffer(s->msaaColorRB);
    DeleteFramebuffer(s->msaaFB);
}

// Makes the depth buffer and attaches it to the framebuffer that is drawn into, so the screen and
// target framebuffers must be finished first.
void BuildDepthRenderbuffer(KorvaRenderingSurface* s)
{
    ScopedGLESContext scope(s->context);
    DeleteRenderbuffer(s->depthRB);
    // Stencil comes only with the packed format. Without that extension a 24-bit request gets
    // depth alone, and a 16-bit request never has stencil.
    if (s->use24bitDepth && s_Extensions.packedDepthStencil)
        s->depthFormat = kSurfaceDepth24Stencil8;
    else if (s->use24bitDepth)
        s->depthFormat = kSurfaceDepth24;
    else
        s->depthFormat = kSurfaceDepth16;

    GLESCHK(glGenRenderbuffers(1, &s->depthRB));
    GLESCHK(glBindRenderbuffer(GL_RENDERBUFFER, s->depthRB));
    // Colour and depth attachments must have the same sample count or the framebuffer is
    // incomplete, so this follows the same condition as the multisample colour buffer.
    if (s->msaaSamples >= 2 && s_Extensions.multisample)
        GLESCHK(MultisampleStorage()(GL_RENDERBUFFER, s->msaaSamples, s->depthFormat, s->targetW, s->targetH));
    else
        GLESCHK(glRenderbufferStorage(GL_RENDERBUFFER, s->depthFormat, s->targetW, s->targetH));

    // Selects the framebuffer the attachments below go to, and leaves it bound for rendering.
    BindRenderingSurfaceFramebuffer(s);
    GLESCHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s->depthRB));
    if (s->depthFormat == kSurfaceDepth24Stencil8)
        GLESCHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s->depthRB));
}

void ReleaseDepthRenderbuffer(KorvaRenderingSurface* s)
{
    ScopedGLESContext scope(s->context);
    DeleteRenderbuffer(s->depthRB);
}

// The framebuffer the engine draws into: multisample before target before screen. Code that picks
// a matching colour attachment has to follow the same order.
unsigned RenderingSurfaceFramebuffer(const KorvaRenderingSurface* s)
{
    return s->msaaFB ? s->msaaFB : (s->targetFB ? s->targetFB : s->systemFB);
}

void BindRenderingSurfaceFramebuffer(KorvaRenderingSurface* s)
{
    const unsigned fb = RenderingSurfaceFramebuffer(s);
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, fb));
    // The target size is right for all three choices, since it equals the screen size whenever
    // drawing goes straight to the screen. Without a graphics device only the GL binding is made.
    if (IsGfxDevice())
        GetGLES20Device().SetMainFramebuffer(fb, s->targetW, s->targetH);
}

void CreateKorvaRenderSurfaces(KorvaRenderingSurface* s)
{
    if (!IsGfxDevice())
        return;
    const unsigned fb = RenderingSurfaceFramebuffer(s);
    unsigned texture = 0, colorRB = 0;
    // Just one of texture and colorRB is set, chosen in the order of RenderingSurfaceFramebuffer
    // so that the colour buffer belongs to fb.
    if (s->msaaFB)
        colorRB = s->msaaColorRB;
    else if (s->targetFB)
        texture = s->targetColorRT;
    else
        colorRB = s->systemColorRB;
    // The previous handle is passed in and replaced by the result, so a rebuild need not destroy
    // the surfaces first.
    s->korvaColorBuffer = CreateBackBufferColorSurfaceGLES(s->korvaColorBuffer, texture, fb, colorRB, s->targetW,
                                                           s->targetH, s->use32bitColor);
    s->korvaDepthBuffer =
        CreateBackBufferDepthSurfaceGLES(s->korvaDepthBuffer, fb, s->depthRB, s->targetW, s->targetH, s->use24bitDepth);
}

void DestroyKorvaRenderSurfaces(KorvaRenderingSurface* s)
{
    DestroyBackBufferSurfaceGLES(s->korvaColorBuffer);
    DestroyBackBufferSurfaceGLES(s->korvaDepthBuffer);
    s->korvaColorBuffer = nullptr;
    s->korvaDepthBuffer = nullptr;
}

// Brings the surface in line with the parameters, redoing only what a change affects, and returns
// the steps taken as bit flags. All comparisons are made before the new values are stored, since
// afterwards nothing would appear changed.
unsigned RebuildRenderingSurface(KorvaRenderingSurface* s, const RenderingSurfaceParams& params, unsigned screenW,
                                 unsigned screenH)
{
    // Its buffers may be made again, with nothing of the last frame in them.
    ForgetRepeatedFrame();
    ScopedGLESContext scope(s->context);
    const bool screenSizeChanged = screenW != s->systemW || screenH != s->systemH;
    // A render size of 0 or less means the screen's size. With renderWidth 0, a screen 1920 wide
    // and a target 1280 wide, the third test reports a change, and targetW becomes 1920 below.
    const bool renderSizeChanged = (params.renderWidth > 0 && unsigned(params.renderWidth) != s->targetW) ||
                                   (params.renderHeight > 0 && unsigned(params.renderHeight) != s->targetH) ||
                                   (params.renderWidth <= 0 && s->systemW != s->targetW) ||
                                   (params.renderHeight <= 0 && s->systemH != s->targetH);
    // Without the extension 0 samples are stored. Counting a request for 4 as a change would then
    // rebuild the buffers on every call.
    const bool msaaChanged = params.sampleCount != s->msaaSamples && s_Extensions.multisample;
    const bool colorChanged = params.use32bitColor != s->use32bitColor;
    const bool depthChanged = params.use24bitDepth != s->use24bitDepth;
    const bool cacheChanged = params.useCVTextureCache != s->useCVTextureCache;
    // A new surface has no screen framebuffer, so it gets one even if its stored sizes happen to
    // match.
    const bool noSystemSurface = s->systemFB == 0;

    s->use32bitColor = params.use32bitColor;
    s->use24bitDepth = params.use24bitDepth;
    s->useCVTextureCache = params.useCVTextureCache;
    s->systemW = screenW;
    s->systemH = screenH;
    s->targetW = params.renderWidth > 0 ? unsigned(params.renderWidth) : s->systemW;
    s->targetH = params.renderHeight > 0 ? unsigned(params.renderHeight) : s->systemH;
    s->msaaSamples = s_Extensions.multisample ? params.sampleCount : 0;

    unsigned steps = kRebuiltNothing;
    if (screenSizeChanged || colorChanged || noSystemSurface)
    {
        BuildScreenFramebuffer(s);
        steps |= kRebuiltScreenFramebuffer;
    }
    if (screenSizeChanged || renderSizeChanged || msaaChanged || colorChanged || cacheChanged)
    {
        BuildTargetFramebuffers(s);
        steps |= kRebuiltTargetFramebuffers;
    }
    // A render framebuffer made anew has no depth attachment (and rendering
    // straight to the screen, the depth buffer went with the old screen
    // framebuffer): the depth buffer is then made and attached again, so a
    // frame never loses its depth.
    const bool offscreen = s->targetFB != 0 || s->msaaFB != 0;
    const bool renderFramebufferReplaced =
        offscreen ? (steps & kRebuiltTargetFramebuffers) != 0 : (steps & kRebuiltScreenFramebuffer) != 0;
    if (msaaChanged || depthChanged || screenSizeChanged || renderSizeChanged || renderFramebufferReplaced)
    {
        BuildDepthRenderbuffer(s);
        CreateKorvaRenderSurfaces(s);
        steps |= kRebuiltDepthRenderbuffer | kRecreatedKorvaSurfaces;
    }
    else if (steps != kRebuiltNothing)
    {
        // The engine surfaces carry the GL names of the buffers, so they are refreshed after a
        // rebuild even when the depth buffer was kept.
        CreateKorvaRenderSurfaces(s);
        steps |= kRecreatedKorvaSurfaces;
    }
    if (steps != kRebuiltNothing)
        ReportIncompleteFramebuffers(s);
    return steps;
}

// Brings the drawn frame to the screen framebuffer. The order matters: resolve first, so that the
// screenshot and the render delegate find finished pixels; then the stretch to the screen; and
// discarding last, once nothing reads the buffers any more.
void ResolveFrameForPresent(KorvaRenderingSurface* s, GLESContext* mainContext)
{
    {
        ScopedGLESContext scope(s->context);
        if (s->msaaSamples > 1 && s_Extensions.multisample && s->msaaFB)
        {
            // The Apple resolve copies from the read binding to the draw binding, so both are set
            // just before it.
            GLESCHK(glBindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, s->msaaFB));
            GLESCHK(glBindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, s->targetFB ? s->targetFB : s->systemFB));
            GLESCHK(ResolveMultisample()());
        }
    }

    // Taken before the blit, so the image has the render size and not the size of the screen.
    if (s->allowScreenshot && IsScreenShotPending())
        CaptureScreenShotFromSurface(s);

    CallRenderDelegate(kRenderDelegateOnFrameResolved);

    if (s->targetColorRT)
    {
        ScopedGLESContext scope(mainContext);
        GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, s->systemFB));
        // The blit goes through the engine, which must know the screen framebuffer and its size as
        // its main one. Nothing here sets this back, so the render framebuffer has to be bound
        // again before the next frame is drawn.
        if (IsGfxDevice())
            GetGLES20Device().SetMainFramebuffer(s->systemFB, s->systemW, s->systemH);
        BlitLowerResToScreen(s->targetColorRT, s->targetW, s->targetH, s->systemW, s->systemH);
    }

    if (s_Extensions.discard)
    {
        ScopedGLESContext scope(s->context);
        if (s->msaaFB)
            DiscardAttachments(s->msaaFB, true);
        if (s->targetFB)
            DiscardAttachments(s->targetFB, true);
        // The screen's colour is about to be presented and must stay; only its depth and stencil
        // are given up.
        DiscardAttachments(s->systemFB, false);
    }
}

// Frees everything the surface holds and resets it to its initial state. A surface without a
// context has nothing to free.
void DestroyRenderingSurface(KorvaRenderingSurface* s)
{
    if (!s->context)
        return;
    ForgetRepeatedFrame();
    {
        // The GL names can be deleted only while their context exists and is current, so the inner
        // block ends before the context is destroyed.
        ScopedGLESContext scope(s->context);
        // Runs while targetFB and msaaFB are still set, so it leaves an off-screen depth buffer to
        // ReleaseDepthRenderbuffer. Each helper zeroes the names it deletes, so none is deleted
        // twice.
        ReleaseScreenFramebuffer(s);
        ReleaseTargetFramebuffers(s);
        ReleaseDepthRenderbuffer(s);
        DestroyKorvaRenderSurfaces(s);
    }
    DestroyGLESContext(s->context);
    GLESLayer* layer = s->layer;
    *s = KorvaRenderingSurface();
    (void)layer;
}

bool IsMainDisplayMSAAEnabled()
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    // The count alone is not enough: samples are used only together with the extension.
    return main && main->surface.msaaSamples >= 2 && s_Extensions.multisample;
}

bool MainDisplayKeepsFrame()
{
    // The engine draws straight into the layer's renderbuffer, which keeps
    // its colour across a present (only depth and stencil are discarded).
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    // With a multisample or target framebuffer the drawn colour is not kept, because
    // ResolveFrameForPresent may discard it after each frame.
    return main && main->surface.context && main->surface.systemFB && !main->surface.msaaFB &&
           !main->surface.targetFB;
}

// Null without a main display or before its surfaces are made. The handle belongs to the surface
// and can be replaced by a rebuild, so fetch it again instead of keeping it.
RenderSurfaceHandle GetMainDisplayColorSurface()
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    return main ? main->surface.korvaColorBuffer : nullptr;
}
