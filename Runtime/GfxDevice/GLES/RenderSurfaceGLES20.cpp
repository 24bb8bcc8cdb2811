/*
 * Creates and destroys the colour and depth buffers of the OpenGL ES 2.0 device, binds them as
 * render targets and resolves multisampled ones into textures. A surface is a heap record that its
 * holder gives back through DestroySurface; SetRenderTargets turns a set of such records into a
 * framebuffer object kept in a map shared by the file. A target change runs in a fixed order:
 * leave the old target, attach the new one, build the old one's mip chain, store the active state,
 * enter the new target. DiscardContents only sets flags, which the leaving and entering steps
 * consume.
 */
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES20.h"

#include <cmath>
#include <map>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"

namespace
{
// The GL names of one render texture format. OpenGL ES 2.0 wants the internal format of a texture
// to equal its format, so one field serves both TexImage2D arguments. A renderbuffer value of 0
// means that the table has no renderbuffer storage for the format.
struct ColorFormatGL
{
    GLenum format;
    GLenum type;
    GLenum renderbuffer;
};

// Formats whose pixels live in the depth surface. A colour surface of such a format is a bare
// record without GL storage, and SetRenderTargets must not attach it as a colour texture.
bool IsDepthRTFormat(int format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowMap;
}

// Maps a format to its GL names. Flag 4 (sRGB) matters for kRTFormatARGB32 alone, and there for
// the texture format but not for the renderbuffer one. An unlisted format yields three zeros.
ColorFormatGL ColorFormat(int format, uint32_t flags)
{
    switch (format)
    {
    case kRTFormatARGB32:
        // The casts are needed: the choice depends on flags at run time, and a plain int result
        // would be a narrowing conversion that brace initialisation rejects.
        return {(flags & 4) ? GLenum(GL_SRGB_ALPHA_EXT) : GLenum(GL_RGBA), GL_UNSIGNED_BYTE, GL_RGBA8_OES};
    case kRTFormatARGBHalf:
        return {GL_RGBA, GL_HALF_FLOAT_OES, 0};
    case kRTFormatRGB565:
        return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GL_RGB565};
    case kRTFormatARGB4444:
        return {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
    case kRTFormatARGB1555:
        return {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 0};
    case kRTFormatARGBFloat:
        return {GL_RGBA, GL_FLOAT, 0};
    case kRTFormatRGFloat:
        return {GL_RG_EXT, GL_FLOAT, 0};
    case kRTFormatRGHalf:
        return {GL_RG_EXT, GL_HALF_FLOAT_OES, 0};
    case kRTFormatRFloat:
        return {GL_RED_EXT, GL_FLOAT, 0};
    case kRTFormatRHalf:
        return {GL_RED_EXT, GL_HALF_FLOAT_OES, 0};
    case kRTFormatR8:
        return {GL_RED_EXT, GL_UNSIGNED_BYTE, 0};
    default:
        return {0, 0, 0};
    }
}

// Cached framebuffers by (colour key, depth key).
std::map<std::pair<unsigned, unsigned>, unsigned> s_Framebuffers;

// The name that stands for a surface in s_Framebuffers: its GL texture if it has one, otherwise
// its renderbuffer, and 0 for no surface or one without a GL object. DestroySurface works out the
// same value to find the entries to drop, so the two must stay in step.
unsigned SurfaceKey(GfxDeviceGLES20& device, RenderSurfaceHandle s)
{
    if (!s)
        return 0;
    const unsigned texture = s->textureID ? unsigned(device.GetNativeTextureID(s->textureID)) : 0;
    return texture ? texture : s->renderbuffer;
}

// Records for the window's own buffers. They have static storage, so they must never reach the
// delete in DestroySurface; the backBuffer flag keeps them from it.
RenderSurfaceGLES s_BackBufferColor;
RenderSurfaceGLES s_BackBufferDepth;
} // namespace

// Empties the map without deleting the framebuffers in GL, which suits a context whose objects are
// already gone. In a live context the names would stay allocated with nothing left to free them.
void ForgetFramebuffersGLES20()
{
    s_Framebuffers.clear();
}

// Resets both records to their defaults before marking them, so nothing from earlier use survives,
// and makes them the active target at mip 0. Face -1 stands for no cube face.
void GfxDeviceGLES20::InitBackBufferSurfaces()
{
    s_BackBufferColor = RenderSurfaceGLES();
    s_BackBufferColor.backBuffer = true;
    s_BackBufferDepth = RenderSurfaceGLES();
    s_BackBufferDepth.backBuffer = true;
    s_BackBufferDepth.colorSurface = false;
    m_ActiveColor = &s_BackBufferColor;
    m_ActiveDepth = &s_BackBufferDepth;
    m_ActiveColorCount = 1;
    m_ActiveMip = 0;
    m_ActiveFace = -1;
    SetBackBufferColorSurface(&s_BackBufferColor);
    SetBackBufferDepthSurface(&s_BackBufferDepth);
}

// Returns null for a format out of range or not supported; the range test comes first because the
// format then indexes the capability table. With a texture id the storage is a GL texture, without
// one a renderbuffer. No pixels are uploaded, so the contents are undefined until something is
// drawn.
RenderSurfaceHandle GfxDeviceGLES20::CreateColorSurface(TextureID texture, int width, int height, int samples, int,
                                                        TextureDimension dim, int format, uint32_t createFlags)
{
    if (!gGraphicsCaps.supportsRenderTextures || format < 0 || format >= kRTFormatCount ||
        !gGraphicsCaps.supportsRenderTextureFormat[format])
        return nullptr;
    RenderSurfaceGLES* s = new RenderSurfaceGLES;
    s->textureID = texture;
    s->width = width;
    s->height = height;
    // Keeps the count between 1 and what the hardware offers. With maxSamples 4, a request for 8
    // gives 4 and a request for 0 gives 1; with maxSamples 0 the inner max still leaves 1.
    s->samples = std::max(1, std::min(samples, std::max(1, gGraphicsCaps.maxSamples)));
    s->flags = createFlags;
    s->colorSurface = true;
    s->format = format;
    s->dimension = dim;
    // The record alone is enough here: its renderbuffer stays 0, which SetRenderTargets takes as a
    // colour slot with nothing to draw into.
    if (IsDepthRTFormat(format))
        return s;
    const ColorFormatGL gl = ColorFormat(format, createFlags);
    if (!texture)
    {
        g_GL.GenRenderbuffers(1, &s->renderbuffer);
        g_GL.BindRenderbuffer(GL_RENDERBUFFER, s->renderbuffer);
        if (s->samples > 1 && gGraphicsCaps.supportsAppleMultisample)
            g_GL.RenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, s->samples, gl.renderbuffer, width, height);
        else
            g_GL.RenderbufferStorage(GL_RENDERBUFFER, gl.renderbuffer, width, height);
        return s;
    }
    GetOrCreateGLTexture(texture);
    SetTexture(1, 0, 0, texture, dim, INFINITY);
    if (dim == kTexDimCUBE)
    {
        // The six face targets are consecutive enum values starting at positive X, so adding the
        // index reaches each of them. All six need the same size and format for the cube map to be
        // complete.
        for (int face = 0; face < 6; ++face)
            g_GL.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, gl.format, width, height, 0, gl.format, gl.type,
                            nullptr);
    }
    else
    {
        // The default minification filter expects mipmaps and the default wrap mode repeats.
        // Without these settings a texture with a single level, or one of 1280x720 in plain ES
        // 2.0, would count as incomplete and sample as black.
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        g_GL.TexImage2D(GL_TEXTURE_2D, 0, gl.format, width, height, 0, gl.format, gl.type, nullptr);
    }
    // The level 0 contents are still undefined here; the call serves to allocate the smaller
    // levels, so that the chain exists before the first rendering.
    if (createFlags & 2)
        g_GL.GenerateMipmap(dim == kTexDimCUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
    return s;
}

// Depth contents go into a GL texture when a texture id is given, otherwise into a renderbuffer.
// With depth format 0 and no texture the record owns no GL object, and SetRenderTargets then
// attaches renderbuffer 0, which means no depth buffer.
RenderSurfaceHandle GfxDeviceGLES20::CreateDepthSurface(TextureID texture, int width, int height, int samples,
                                                        TextureDimension, int depthFormat, uint32_t createFlags)
{
    if (!gGraphicsCaps.supportsRenderTextures)
        return nullptr;
    RenderSurfaceGLES* s = new RenderSurfaceGLES;
    s->textureID = texture;
    s->width = width;
    s->height = height;
    s->samples = std::max(1, std::min(samples, std::max(1, gGraphicsCaps.maxSamples)));
    s->flags = createFlags;
    s->colorSurface = false;
    s->format = depthFormat;
    // SetRenderTargets reads this flag to decide whether the same GL object also goes to the
    // stencil attachment, so it has to agree with the packed format chosen below.
    s->stencil = depthFormat == 2 && gGraphicsCaps.supportsStencil;
    GLenum renderbufferFormat = GL_DEPTH_COMPONENT16, textureFormat = GL_DEPTH_COMPONENT, type = GL_UNSIGNED_SHORT;
    // Format 2 takes the packed 24-bit depth and 8-bit stencil layout if stencil is supported,
    // then plain 24-bit depth, and otherwise stays at 16 bits. The nonlinear 16-bit variant
    // replaces the renderbuffer format only; a depth texture keeps GL_DEPTH_COMPONENT with
    // unsigned shorts.
    if (depthFormat == 2 && gGraphicsCaps.supportsStencil)
    {
        renderbufferFormat = GL_DEPTH24_STENCIL8_OES;
        textureFormat = GL_DEPTH_STENCIL_OES;
        type = GL_UNSIGNED_INT_24_8_OES;
    }
    else if (depthFormat == 2 && gGraphicsCaps.supportsDepth24)
    {
        renderbufferFormat = GL_DEPTH_COMPONENT24_OES;
        type = GL_UNSIGNED_INT;
    }
    else if (gGraphicsCaps.supportsNonLinearDepth)
        renderbufferFormat = GL_DEPTH_COMPONENT16_NONLINEAR_NV;
    // A depth buffer readable as a texture gets its GL texture here, like a
    // colour surface: a texture id that has no GL texture yet would
    // otherwise get a renderbuffer while the id is attached later as an
    // empty texture.
    const unsigned name = texture ? GetOrCreateGLTexture(texture) : 0;
    if (name)
    {
        g_GL.BindTexture(GL_TEXTURE_2D, name);
        g_GL.TexImage2D(GL_TEXTURE_2D, 0, textureFormat, width, height, 0, textureFormat, type, nullptr);
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // In comparison mode a shadow sampler returns the result of a test instead of the stored
        // depth. With GL_LEQUAL a reference of 0.4 against a stored 0.5 passes and counts as lit.
        if (createFlags & 8)
        {
            g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_EXT, GL_COMPARE_REF_TO_TEXTURE_EXT);
            g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_EXT, GL_LEQUAL);
        }
        // The unit's cached binding no longer holds what GL has bound.
        m_State.textureUnits[m_State.activeTextureUnit < 0 ? 0 : m_State.activeTextureUnit].boundTexture = -1;
    }
    else if (depthFormat != 0)
    {
        g_GL.GenRenderbuffers(1, &s->renderbuffer);
        g_GL.BindRenderbuffer(GL_RENDERBUFFER, s->renderbuffer);
        if (s->samples <= 1)
            g_GL.RenderbufferStorage(GL_RENDERBUFFER, renderbufferFormat, width, height);
        else if (gGraphicsCaps.supportsAppleMultisample)
            g_GL.RenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, s->samples, renderbufferFormat, width, height);
        else if (gGraphicsCaps.supportsImgMultisampledRenderToTexture)
            g_GL.RenderbufferStorageMultisampleIMG(GL_RENDERBUFFER, s->samples, renderbufferFormat, width, height);
    }
    return s;
}

// Frees the record, its texture or renderbuffer, and the cached framebuffers built on it, then
// nulls the caller's handle. Other copies of the handle are left dangling. Null and back-buffer
// surfaces are ignored, and a back-buffer handle keeps its value.
void GfxDeviceGLES20::DestroySurface(RenderSurfaceHandle& surface)
{
    if (!surface)
        return;
    if (surface->backBuffer)
        return;
    // The surface's key is read before its texture goes.
    const unsigned key = surface->textureID ? unsigned(GetNativeTextureID(surface->textureID)) : 0;
    if (surface->textureID)
        DeleteTexture(surface->textureID);
    // The device holds plain pointers to its active surfaces. If this is one of them it has to be
    // replaced before the delete below, because the switch itself still writes flags into the old
    // surfaces through LeaveTarget.
    bool active = surface == m_ActiveDepth;
    for (int i = 0; i < m_ActiveColorCount; ++i)
        active = active || m_ActiveColors[i] == surface;
    if (active)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        RenderSurfaceHandle color = GetBackBufferColorSurface();
        SetRenderTargets(1, &color, GetBackBufferDepthSurface(), 0, -1);
    }
    const unsigned surfaceKey = key ? key : surface->renderbuffer;
    for (auto it = s_Framebuffers.begin(); it != s_Framebuffers.end();)
    {
        // A key of 0 must match nothing. Framebuffers without a depth buffer are stored under
        // pairs such as (12, 0), and a surface without a GL object would otherwise take all of
        // those with it.
        if (surfaceKey && (it->first.first == surfaceKey || it->first.second == surfaceKey))
        {
            GLint bound = 0;
            g_GL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
            g_GL.BindFramebuffer(GL_FRAMEBUFFER, it->second);
            g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
            g_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            g_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            // Puts the earlier binding back, or framebuffer 0 if the one about to be deleted was
            // itself bound.
            g_GL.BindFramebuffer(GL_FRAMEBUFFER, unsigned(bound) == it->second ? 0 : unsigned(bound));
            g_GL.DeleteFramebuffers(1, &it->second);
            it = s_Framebuffers.erase(it);
        }
        else
            ++it;
    }
    // Comes after the loop, so no cached framebuffer still refers to the renderbuffer when its
    // name is freed.
    if (surface->renderbuffer)
        g_GL.DeleteRenderbuffers(1, &surface->renderbuffer);
    delete surface;
    surface = nullptr;
    InvalidateState();
}

// Makes the given surfaces the render target. Returns false, with no GL call made, when count,
// surfaces, mip level and face all equal the active ones. Attachments are issued again at each
// change, so the map key needs neither mip level, face nor the further colour surfaces.
bool GfxDeviceGLES20::SetRenderTargets(int colorCount, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                       int mipLevel, int cubeFace)
{
    colorCount = std::max(0, std::min(colorCount, int(kMaxColorTargets)));
    bool same = colorCount == m_ActiveColorCount && depth == m_ActiveDepth && mipLevel == m_ActiveMip &&
                cubeFace == m_ActiveFace;
    for (int i = 0; same && i < colorCount; ++i)
        same = colors[i] == m_ActiveColors[i];
    if (same)
        return false;
    // These steps must precede the first bind: LeaveTarget discards attachments of whatever
    // framebuffer is bound, which at this point is still the old target.
    NoteMainFramebuffer();
    LeaveTarget();
    ForgetDepthContents();
    m_Stats.Add(GfxDeviceStats::kRenderTargetChanges, 1);
    RenderSurfaceHandle first = colorCount > 0 ? colors[0] : nullptr;
    // The first colour surface alone decides between the main framebuffer and a cached one. With
    // no colour surface at all the main framebuffer is used.
    if (!first || first->backBuffer)
        g_GL.BindFramebuffer(GL_FRAMEBUFFER, m_MainFramebuffer);
    else
    {
        const std::pair<unsigned, unsigned> key(SurfaceKey(*this, first), SurfaceKey(*this, depth));
        // Looking up a new key inserts 0, which marks a framebuffer still to be generated. The
        // reference points into the map, so GenFramebuffers stores the name right there.
        unsigned& framebuffer = s_Framebuffers[key];
        if (!framebuffer)
            g_GL.GenFramebuffers(1, &framebuffer);
        g_GL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        GLenum drawBuffers[4] = {};
        for (int i = 0; i < colorCount && i < 4; ++i)
        {
            RenderSurfaceHandle c = colors[i];
            const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
            drawBuffers[i] = attachment;
            const unsigned name = c && c->textureID ? unsigned(GetNativeTextureID(c->textureID)) : 0;
            if (!c)
                drawBuffers[i] = 0;
            else if (IsDepthRTFormat(c->format) || !name)
            {
                g_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, c->renderbuffer);
                // A slot without a GL object gets draw buffer 0, which is GL_NONE, so the shader
                // output for it is dropped.
                if (!c->renderbuffer)
                    drawBuffers[i] = 0;
            }
            else if (c->dimension == kTexDimCUBE)
            {
                // Brings the face into 0 to 5. The value -1, used for no particular face,
                // therefore selects positive X, and 7 would select face 5.
                const int face = std::max(0, std::min(cubeFace, 5));
                g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, name,
                                          mipLevel);
            }
            else if (c->samples > 1 && gGraphicsCaps.supportsImgMultisampledRenderToTexture)
                g_GL.FramebufferTexture2DMultisampleIMG(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, name, 0, c->samples);
            else
                g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, name, mipLevel);
        }
        // The attachments alone do not route shader outputs to several targets; this list does. It
        // is limited to the four entries of the array.
        if (gGraphicsCaps.supportsNVDrawBuffers)
            g_GL.DrawBuffersNV(std::min(colorCount, 4), drawBuffers);
        const unsigned depthTexture = depth && depth->textureID ? unsigned(GetNativeTextureID(depth->textureID)) : 0;
        if (depthTexture)
        {
            // ES 2.0 has no combined depth and stencil attachment point, so a packed texture is
            // attached twice. When stencil cannot be used, texture 0 clears whatever the cached
            // framebuffer held there before.
            g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
            const bool stencil =
                depth->stencil && gGraphicsCaps.supportsStencil && gGraphicsCaps.supportsStencilInDepthTexture;
            g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, stencil ? depthTexture : 0,
                                      0);
        }
        else
        {
            // Renderbuffer 0 detaches, so a target without depth does not keep a buffer from an
            // earlier use of this framebuffer.
            const unsigned rb = depth ? depth->renderbuffer : 0;
            g_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
            const bool stencil = depth && depth->stencil && gGraphicsCaps.supportsStencil;
            g_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil ? rb : 0);
        }
    }
    // m_ActiveColor still names the old target here. Its mip chain is built if it has both mipmaps
    // (2) and automatic generation (0x80), so flags of 0x82 qualify and 0x02 alone does not. The
    // new framebuffer is already bound, so rendering into the old texture is finished.
    RenderSurfaceHandle previous = m_ActiveColor;
    if (previous && (previous->flags & 2) && (previous->flags & 0x80) && previous->textureID)
    {
        SetTexture(1, 0, 0, previous->textureID, TextureDimension(previous->dimension), INFINITY);
        // The texture may already have been bound to unit 0 while another
        // unit was active: the mip chain must be made for unit 0's texture.
        if (m_State.activeTextureUnit != 0)
        {
            g_GL.ActiveTexture(GL_TEXTURE0);
            m_State.activeTextureUnit = 0;
        }
        g_GL.GenerateMipmap(previous->dimension == kTexDimCUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
    }
    m_ActiveColorCount = colorCount;
    // Slots past the count are nulled, so that no pointer to a surface of a larger earlier set
    // stays behind.
    for (int i = 0; i < kMaxColorTargets; ++i)
        m_ActiveColors[i] = i < colorCount ? colors[i] : nullptr;
    m_ActiveColor = first;
    m_ActiveDepth = depth;
    m_ActiveMip = mipLevel;
    m_ActiveFace = cubeFace;
    // Has to follow the assignments above, since it reads the active surfaces and clears the
    // framebuffer that is now bound.
    EnterTarget();
    // The colour mask depends on the target: the next blend state re-applies it.
    m_State.currentBlendState = nullptr;
    PassStateChanged();
    return true;
}

// Tells the driver that the old target's marked contents are not needed, which spares a tile-based
// GPU writing them back to memory. The flags are reset even if the extension is missing, so a
// request never outlives one target change.
void GfxDeviceGLES20::LeaveTarget()
{
    const bool color = m_ActiveColor && m_ActiveColor->shouldDiscard;
    const bool depth = m_ActiveDepth && m_ActiveDepth->shouldDiscard;
    if (m_ActiveColor)
        m_ActiveColor->shouldDiscard = false;
    if (m_ActiveDepth)
        m_ActiveDepth->shouldDiscard = false;
    if (!(color || depth) || !gGraphicsCaps.supportsDiscardFramebuffer)
        return;
    GLint bound = 0;
    g_GL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // The extension names the buffers of the default framebuffer differently from attachments. A
    // back buffer with framebuffer 0 bound uses GL_COLOR_EXT; a back buffer that the shell keeps
    // in its own framebuffer object, say 1, uses GL_COLOR_ATTACHMENT0.
    const bool window = m_ActiveColor && m_ActiveColor->backBuffer && bound == 0;
    GLenum attachments[3];
    int n = 0;
    if (color)
        attachments[n++] = window ? GL_COLOR_EXT : GL_COLOR_ATTACHMENT0;
    if (depth)
    {
        attachments[n++] = window ? GL_DEPTH_EXT : GL_DEPTH_ATTACHMENT;
        attachments[n++] = window ? GL_STENCIL_EXT : GL_STENCIL_ATTACHMENT;
    }
    g_GL.DiscardFramebufferEXT(GL_FRAMEBUFFER, n, attachments);
}

// The counterpart of LeaveTarget: clears surfaces whose old contents were given up, so that a
// tile-based GPU need not load them. The flags are reset first, and on other GPUs that is all that
// happens.
void GfxDeviceGLES20::EnterTarget()
{
    const bool color = m_ActiveColor && m_ActiveColor->shouldClear;
    const bool depth = m_ActiveDepth && m_ActiveDepth->shouldClear;
    if (m_ActiveColor)
        m_ActiveColor->shouldClear = false;
    if (m_ActiveDepth)
        m_ActiveDepth->shouldClear = false;
    if (!(color || depth) || !gGraphicsCaps.isMobileGPUVendor)
        return;
    const float black[4] = {0, 0, 0, 1};
    Clear((color ? kGfxClearColor : 0) | (depth ? kGfxClearDepth | kGfxClearStencil : 0), black, 1.0f, 0);
}

// Makes no GL call. The discard mark is consumed when the target is left and the clear mark when
// the surface next becomes active. Only the surface that is the active colour target can be marked
// for a discard here.
void GfxDeviceGLES20::DiscardContents(RenderSurfaceHandle& surface)
{
    if (!surface)
        return;
    if (gGraphicsCaps.supportsDiscardFramebuffer && surface == m_ActiveColor)
        surface->shouldDiscard = true;
    if (gGraphicsCaps.isMobileGPUVendor)
        surface->shouldClear = true;
}

// Needs a source held in a renderbuffer and a destination held in a texture. Any other pairing
// logs a warning and changes nothing.
void GfxDeviceGLES20::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!source || !destination || !source->colorSurface || !destination->colorSurface)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const unsigned texture = destination->textureID ? unsigned(GetNativeTextureID(destination->textureID)) : 0;
    if (!texture || !source->renderbuffer)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    EnsureUtilityFramebuffers();
    ResolveMultisampleAPPLE(texture, source->renderbuffer, m_State.renderTargetFramebuffer, m_State.resolveFramebuffer);
}

// Creates the two framebuffers on first use, with 0 meaning not created yet. They are kept apart
// from s_Framebuffers because their attachments change with each resolve.
void GfxDeviceGLES20::EnsureUtilityFramebuffers()
{
    if (!gGraphicsCaps.supportsRenderTextures)
        return;
    if (!m_State.renderTargetFramebuffer)
        g_GL.GenFramebuffers(1, &m_State.renderTargetFramebuffer);
    if (!m_State.resolveFramebuffer)
        g_GL.GenFramebuffers(1, &m_State.resolveFramebuffer);
}

// Averages a multisampled renderbuffer into a texture. The texture is attached to the draw
// framebuffer and the renderbuffer to the read one, as the Apple extension requires, and the
// caller's binding is restored at the end. Does nothing without the extension.
void GfxDeviceGLES20::ResolveMultisampleAPPLE(unsigned texture, unsigned renderbuffer, unsigned drawFramebuffer,
                                              unsigned readFramebuffer)
{
    if (!gGraphicsCaps.supportsAppleMultisample)
        return;
    GLint bound = 0;
    g_GL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    g_GL.BindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, drawFramebuffer);
    g_GL.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER_APPLE, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    g_GL.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER_APPLE, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    g_GL.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER_APPLE, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    // The resolve overwrites the whole texture, so a clear beforehand costs little and saves a
    // tile-based GPU from loading the old pixels.
    if (gGraphicsCaps.isMobileGPUVendor)
    {
        const float black[4] = {0, 0, 0, 1};
        Clear(kGfxClearColor, black, 1.0f, 0);
    }
    g_GL.BindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, readFramebuffer);
    g_GL.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER_APPLE, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    g_GL.ResolveMultisampleFramebufferAPPLE();
    // Once resolved, the samples need not be written back to memory. The contents of the source
    // renderbuffer are undefined from here on.
    if (gGraphicsCaps.supportsDiscardFramebuffer)
    {
        const GLenum color = GL_COLOR_ATTACHMENT0;
        g_GL.DiscardFramebufferEXT(GL_READ_FRAMEBUFFER_APPLE, 1, &color);
    }
    g_GL.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER_APPLE, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    // Binding GL_FRAMEBUFFER sets the draw and the read binding together, so this one call undoes
    // both binds above.
    g_GL.BindFramebuffer(GL_FRAMEBUFFER, unsigned(bound));
}

// Resolves the display into a new single-sampled texture surface that the caller must destroy. On
// success drawFramebuffer stays bound with the copy attached, ready for reading pixels; on null
// the binding is unchanged.
RenderSurfaceHandle GfxDeviceGLES20::CreateResolvedDisplayCopy(RenderSurfaceHandle display, int format,
                                                               unsigned drawFramebuffer, unsigned readFramebuffer)
{
    if (!gGraphicsCaps.supportsAppleMultisample || !display)
        return nullptr;
    RenderSurfaceHandle copy =
        CreateColorSurface(CreateTextureID(), display->width, display->height, 1, 0, kTexDim2D, format, 0);
    if (!copy)
        return nullptr;
    const unsigned texture = unsigned(GetNativeTextureID(copy->textureID));
    ResolveMultisampleAPPLE(texture, display->renderbuffer, drawFramebuffer, readFramebuffer);
    g_GL.BindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
    g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return copy;
}

// Null means that there is nothing to resolve, and callers then read the bound framebuffer
// directly.
RenderSurfaceHandle MultisampledDisplayToResolve(const GfxDeviceGLES20& device)
{
    const GfxDeviceShellHooks& shell = GetGfxDeviceShellHooks();
    if (!gGraphicsCaps.supportsAppleMultisample || !shell.mainDisplayColorSurface ||
        !device.IsActiveTargetMultisampled())
        return nullptr;
    return shell.mainDisplayColorSurface();
}

// For the lifetime of this object, pixel reads come from a resolved copy of a multisampled
// display. The binding is saved before the copy is made, because making it leaves another
// framebuffer bound.
ScopedResolvedDisplayCopy::ScopedResolvedDisplayCopy(GfxDeviceGLES20& device, int format) : m_Device(device)
{
    RenderSurfaceHandle display = MultisampledDisplayToResolve(device);
    if (!display)
        return;
    GLint bound = 0;
    g_GL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    m_Bound = bound;
    device.EnsureUtilityFramebuffers();
    m_Copy = device.CreateResolvedDisplayCopy(display, format, device.GetState().renderTargetFramebuffer,
                                              device.GetState().resolveFramebuffer);
}

// Without a copy the binding was never changed. Otherwise the caller's framebuffer returns first,
// so DestroySurface starts from that binding.
ScopedResolvedDisplayCopy::~ScopedResolvedDisplayCopy()
{
    if (!m_Copy)
        return;
    g_GL.BindFramebuffer(GL_FRAMEBUFFER, unsigned(m_Bound));
    m_Device.DestroySurface(m_Copy);
}

// Copies a rectangle of the current target into a render texture. When the active target is not
// multisampled, the scoped copy below does nothing and the pixels come straight from the bound
// framebuffer.
void GfxDeviceGLES20::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width,
                                            int height)
{
    if (!color || color->backBuffer || !color->textureID)
        return;
    RenderSurfaceHandle display = MultisampledDisplayToResolve(*this);
    // A resolve cannot pick out a part, so the shortcut needs the exact display rectangle. For a
    // display of 1024x768 the request must be (0, 0, 1024, 768); a width of 1023 takes the path
    // below.
    if (display && x == 0 && y == 0 && width == display->width && height == display->height)
    {
        // The whole display: resolve straight into the texture.
        EnsureUtilityFramebuffers();
        ResolveMultisampleAPPLE(GetOrCreateGLTexture(color->textureID), display->renderbuffer,
                                m_State.renderTargetFramebuffer, m_State.resolveFramebuffer);
        return;
    }
    // A smaller rectangle of a multisampled display is copied from a resolved
    // copy of the whole display.
    ScopedResolvedDisplayCopy resolved(*this, color->format);
    // Must follow the scoped copy, whose creation binds its own texture to unit 0.
    SetTexture(1, 0, 0, color->textureID, kTexDim2D, INFINITY);
    g_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g_GL.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}
