/*
 * Implements a small OpenGL ES 2.0 device over the current context and owns the one global
 * instance that GetGfxDevice hands out. Creating that instance and presenting a frame go out
 * through stored hooks, so SetGfxDeviceShellHooks has to run before InitializeGfxDevice can
 * succeed. Textures are addressed by engine ids, which a table turns into GL names before binding.
 * The GL extension text is shared by all queries and kept until it is reset, which happens
 * whenever a new GLES20 device is made.
 */
#include "Runtime/GfxDevice/Shell/GfxDevice.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <chrono>
#include <cstring>

namespace
{
GfxDevice* s_Device = nullptr;
GfxDeviceShellHooks s_Hooks;
std::string s_Extensions;
bool s_ExtensionsFetched = false;

// glGetString gives null when no context is current; that becomes an empty string, because a
// std::string cannot be built from null.
std::string GLText(GLenum name)
{
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}
} // namespace

GfxDevice::GfxDevice() {}
GfxDevice::~GfxDevice() {}

// An id without an entry gives 0, which SetTexture takes as nothing to bind.
unsigned GfxDevice::GetTextureName(int textureID) const
{
    auto it = m_TextureNames.find(textureID);
    return it == m_TextureNames.end() ? 0 : it->second;
}

void GfxDevice::SetTexture(int unit, int textureID, int dimension, float)
{
    unsigned name = GetTextureName(textureID);
    // The limit of 8 is the length of m_BoundTextures. A refused call leaves the unit's earlier
    // binding in place.
    if (name == 0 || unit < 0 || unit >= 8)
        return;
    // A hit skips glActiveTexture as well, so after this return the active unit may be a different
    // one.
    if (m_BoundTextures[unit] == name)
        return;
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(dimension == 4 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, name);
    m_BoundTextures[unit] = name;
}

void GfxDevice::SetTextureParams(int textureID, int dimension, int filter, int wrap, int, bool hasMipMaps)
{
    // Forgetting unit 0's record makes SetTexture go through to GL for a known id, which also
    // makes unit 0 active. With a cached hit, the parameter calls below could land on another
    // unit's texture.
    m_BoundTextures[0] = 0;
    SetTexture(0, textureID, dimension, 0.0f);
    const GLenum target = dimension == 4 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    const GLint glWrap = wrap == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, glWrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, glWrap);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter == 0 ? GL_NEAREST : GL_LINEAR);
    GLint minFilter = filter == 0 ? GL_NEAREST : GL_LINEAR;
    // Mip filters are chosen only when mip maps exist, since GL treats a texture without its full
    // chain as incomplete under them. Filter 1 gives GL_LINEAR_MIPMAP_NEAREST with mip maps and
    // plain GL_LINEAR without.
    if (hasMipMaps)
        minFilter = filter == 0 ? GL_NEAREST_MIPMAP_NEAREST
                                : (filter == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
}

void GfxDevice::Clear(unsigned flags, const float color[4], float depth, int stencil)
{
    // Gathers the chosen buffers into one glClear call: flags 3 clears colour and depth and leaves
    // stencil alone. The colour array is read only when its flag is set. Write masks and the
    // scissor box still limit the clear, and nothing here changes them.
    GLbitfield mask = 0;
    if (flags & kGfxClearColor)
    {
        glClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kGfxClearDepth)
    {
        glClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & kGfxClearStencil)
    {
        glClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask)
        glClear(mask);
}

void GfxDevice::DisableDepthTest()
{
    glDisable(GL_DEPTH_TEST);
}

void GfxDevice::FinishRendering()
{
    // Blocks until GL has completed every command issued so far.
    glFinish();
}

void GfxDevice::PresentFrame()
{
    if (s_Hooks.presentMainDisplay)
        s_Hooks.presentMainDisplay();
}

void GfxDevice::RestartFrameTiming()
{
    using namespace std::chrono;
    // Seconds on the steady clock, which never steps back; its epoch is arbitrary, so only
    // differences between two readings mean anything.
    m_FrameTimingRestart = duration<double>(steady_clock::now().time_since_epoch()).count();
}

RenderSurfaceHandle* GfxDevice::CreateRenderColorSurface(RenderSurfaceHandle* existing, unsigned texture,
                                                         unsigned framebuffer, unsigned colorRB, int width, int height,
                                                         bool is32bit)
{
    // A given record is refilled in place, so pointers to it stay good; otherwise the caller gets
    // a new one to hand to DestroyRenderSurface.
    RenderSurfaceHandle* s = existing ? existing : new RenderSurfaceHandle;
    s->isColor = true;
    s->framebuffer = framebuffer;
    s->texture = texture;
    s->renderbuffer = colorRB;
    s->width = width;
    s->height = height;
    s->wideFormat = is32bit;
    return s;
}

RenderSurfaceHandle* GfxDevice::CreateRenderDepthSurface(RenderSurfaceHandle* existing, unsigned framebuffer,
                                                         unsigned depthRB, int width, int height, bool is24bit)
{
    RenderSurfaceHandle* s = existing ? existing : new RenderSurfaceHandle;
    s->isColor = false;
    s->framebuffer = framebuffer;
    // Reset explicitly, because a reused record may still hold a colour texture.
    s->texture = 0;
    s->renderbuffer = depthRB;
    s->width = width;
    s->height = height;
    s->wideFormat = is24bit;
    return s;
}

// Frees only the record; the GL framebuffer, texture and renderbuffer it names are not deleted.
// Null is accepted.
void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle* surface)
{
    delete surface;
}

void SetGfxDeviceShellHooks(const GfxDeviceShellHooks& hooks)
{
    s_Hooks = hooks;
}

bool InitializeGfxDevice()
{
    // A repeated call keeps the existing device. After a failure the pointer is still null, so a
    // later call tries again.
    if (s_Device)
        return true;
    s_Device = s_Hooks.createGfxDeviceForDisplay ? s_Hooks.createGfxDeviceForDisplay() : nullptr;
    return s_Device != nullptr;
}

GfxDevice* GetGfxDevice()
{
    return s_Device;
}

// Clearing the pointer lets InitializeGfxDevice build a fresh device afterwards.
void DestroyGfxDevice()
{
    delete s_Device;
    s_Device = nullptr;
}

namespace
{
// Adds only the capability record to the base device. The constructor queries GL, so the context
// must be current before one is created.
class GfxDeviceGLES20 : public GfxDevice
{
public:
    GfxDeviceGLES20()
    {
        m_Caps.rendererString = GLText(GL_RENDERER);
        m_Caps.vendorString = GLText(GL_VENDOR);
        m_Caps.rendererVersion = GLText(GL_VERSION);
        m_Caps.driverVersion = GLText(GL_SHADING_LANGUAGE_VERSION);
        m_Caps.hasRenderToTextureNPOT =
            IsGLExtensionSupported("GL_OES_texture_npot") || IsGLExtensionSupported("GL_ARB_texture_non_power_of_two");
        m_Caps.colorSpaceFlags = IsGLExtensionSupported("GL_EXT_sRGB") ? 1 : 0;
        // Starts at 0 because glGetIntegerv leaves its output untouched on an error.
        GLint varyings = 0;
        glGetIntegerv(GL_MAX_VARYING_VECTORS, &varyings);
        m_Caps.maxVaryings = varyings;
    }
};
} // namespace

GfxDevice* CreateGfxDeviceGLES20()
{
    // Must come before the constructor, which queries extensions and would otherwise be answered
    // from an earlier context's text.
    ResetGLExtensionCache();
    return new GfxDeviceGLES20;
}

bool IsGLExtensionSupported(const char* name)
{
    if (!s_ExtensionsFetched)
    {
        const GLubyte* text = glGetString(GL_EXTENSIONS);
        // A failed fetch is not cached, so a query made once a context is current can still
        // succeed.
        if (!text)
            return false;
        // The added spaces let the first and last names match as whole words, so GL_EXT_sRGB is
        // not found inside GL_EXT_sRGB_write_control.
        s_Extensions = std::string(" ") + reinterpret_cast<const char*>(text) + " ";
        s_ExtensionsFetched = true;
    }
    if (!name || !*name)
        return false;
    return s_Extensions.find(std::string(" ") + name + " ") != std::string::npos;
}

void ResetGLExtensionCache()
{
    s_ExtensionsFetched = false;
    s_Extensions.clear();
}
