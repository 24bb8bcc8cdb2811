#include "Platform/OpenGLES/GLESContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

struct GLESContext
{
    EGLContext context = EGL_NO_CONTEXT;
    int api = 0;
};

namespace
{
EGLDisplay s_Display = EGL_NO_DISPLAY;
EGLConfig s_Config = nullptr;
bool s_Tried = false;
bool s_Ready = false;
std::string s_InitError;
thread_local GLESContext* s_Current = nullptr;

std::string EGLErrorText(const char* what)
{
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "%s failed (EGL error 0x%04X)", what, (unsigned)eglGetError());
    return buffer;
}
} // namespace

bool InitializeGLESPlatform(std::string* error)
{
    if (s_Tried)
    {
        if (!s_Ready && error)
            *error = s_InitError;
        return s_Ready;
    }
    s_Tried = true;
    // Mesa gives a later ES version for a 2.0 request unless told otherwise.
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);

    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (getPlatformDisplay)
        s_Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (s_Display == EGL_NO_DISPLAY)
    {
        s_InitError = "no surfaceless EGL display";
        if (error)
            *error = s_InitError;
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(s_Display, &major, &minor))
    {
        s_InitError = EGLErrorText("eglInitialize");
        s_Display = EGL_NO_DISPLAY;
        if (error)
            *error = s_InitError;
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(s_Display, attributes, &s_Config, 1, &count) || count == 0)
    {
        s_InitError = "no EGL configuration for OpenGL ES 2.0";
        if (error)
            *error = s_InitError;
        return false;
    }
    s_Ready = true;
    return true;
}

GLESContext* CreateGLESContext(int apiLevel, GLESContext* share, std::string* error)
{
    if (!InitializeGLESPlatform(error))
        return nullptr;
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, apiLevel, EGL_NONE};
    EGLContext context = eglCreateContext(s_Display, s_Config, share ? share->context : EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
    {
        if (error)
            *error = EGLErrorText("eglCreateContext");
        return nullptr;
    }
    GLESContext* result = new GLESContext;
    result->context = context;
    result->api = apiLevel;
    return result;
}

void DestroyGLESContext(GLESContext* context)
{
    if (!context)
        return;
    if (s_Current == context)
    {
        eglMakeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        s_Current = nullptr;
    }
    eglDestroyContext(s_Display, context->context);
    delete context;
}

int GetGLESContextAPI(const GLESContext* context)
{
    return context ? context->api : 0;
}

bool SetCurrentGLESContext(GLESContext* context)
{
    if (s_Current == context)
        return true;
    if (!s_Ready)
        return context == nullptr;
    EGLBoolean ok =
        eglMakeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, context ? context->context : EGL_NO_CONTEXT);
    if (ok)
        s_Current = context;
    return ok == EGL_TRUE;
}

GLESContext* GetCurrentGLESContext()
{
    return s_Current;
}

bool RenderbufferStorageFromLayer(GLESContext* context, GLESLayer* layer, unsigned renderbuffer)
{
    if (!context || !layer)
        return false;
    unsigned w = unsigned(layer->boundsWidth * layer->contentScale + 0.5f);
    unsigned h = unsigned(layer->boundsHeight * layer->contentScale + 0.5f);
    if (w == 0 || h == 0)
        return false;
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, layer->colorRGBA8 ? GL_RGBA8_OES : GL_RGB565, (GLsizei)w, (GLsizei)h);
    layer->drawableRenderbuffer = renderbuffer;
    layer->drawableWidth = w;
    layer->drawableHeight = h;
    return true;
}

void DetachLayerDrawable(GLESLayer* layer)
{
    if (!layer)
        return;
    layer->drawableRenderbuffer = 0;
}

bool PresentLayerRenderbuffer(GLESContext* context, GLESLayer* layer, unsigned renderbuffer)
{
    if (!context || !layer || renderbuffer == 0 || layer->drawableRenderbuffer != renderbuffer)
        return false;
    ++layer->presentedFrames;
    return true;
}

bool ReadLayerPixels(GLESContext* context, const GLESLayer* layer, std::string* rgba, unsigned* width, unsigned* height)
{
    if (!context || !layer || layer->presentedFrames == 0 || layer->drawableRenderbuffer == 0)
        return false;
    GLESContext* previous = GetCurrentGLESContext();
    SetCurrentGLESContext(context);
    GLint oldFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFramebuffer);
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, layer->drawableRenderbuffer);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok)
    {
        const unsigned w = layer->drawableWidth, h = layer->drawableHeight;
        std::string rows(size_t(w) * h * 4, '\0');
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, (GLsizei)w, (GLsizei)h, GL_RGBA, GL_UNSIGNED_BYTE, &rows[0]);
        // GL rows run bottom-up; images are stored top row first.
        rgba->assign(rows.size(), '\0');
        for (unsigned y = 0; y < h; ++y)
            std::memcpy(&(*rgba)[size_t(y) * w * 4], &rows[size_t(h - 1 - y) * w * 4], size_t(w) * 4);
        *width = w;
        *height = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)oldFramebuffer);
    glDeleteFramebuffers(1, &fb);
    SetCurrentGLESContext(previous);
    return ok;
}

void* GetGLESProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}
