#include "Platform/OpenGLES/GLESContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

struct GLESContext
{
    EGLContext context = EGL_NO_CONTEXT;
    int api = 0;
    unsigned long serial = 0;
};

namespace
{
EGLDisplay s_Display = EGL_NO_DISPLAY;
EGLConfig s_Config = nullptr;
bool s_Tried = false;
bool s_Ready = false;
std::string s_InitError;
thread_local GLESContext* s_CurrentGLESContext = nullptr;

std::string EGLErrorText(const char* what);

// The window a run for a person shows the main layer in (see
// AttachLayerToWindow): its EGL surface, the layer, and a context of its own
// that copies each presented frame into the window, so the engine's
// contexts and their cached GL state are never touched.
void* s_WindowSystemDisplay = nullptr;
EGLSurface s_WindowSurface = EGL_NO_SURFACE;
const GLESLayer* s_WindowLayer = nullptr;
EGLContext s_WindowContext = EGL_NO_CONTEXT;
GLuint s_WindowProgram = 0, s_WindowTexture = 0, s_WindowFramebuffer = 0;
bool s_WindowFailed = false;
std::function<bool()> s_WindowUsable;
std::function<void(const std::string&)> s_WindowLost;
std::function<bool()> s_WindowHold;
std::function<void()> s_WindowRelease;
// Whether EGL runs on the window system's display: not when the window went
// away before EGL started (see InitializeGLESPlatform).
bool s_OnWindowSystem = false;

// The window gone as far as its present checks can tell (its display's
// connection lost, or the window destroyed).
bool WindowGone()
{
    return s_WindowUsable && !s_WindowUsable();
}

bool WindowUsable()
{
    if (s_WindowUsable && !s_WindowUsable())
        s_WindowFailed = true;
    return !s_WindowFailed;
}

// A window call that failed: when EGL says the surface or the native window
// under it is gone, no frame goes to the window again and the window's
// owner is told; other failures leave the window as it is.
void NoteWindowCallFailed(const char* what)
{
    const EGLint error = eglGetError();
    if (error != EGL_BAD_SURFACE && error != EGL_BAD_NATIVE_WINDOW)
        return;
    s_WindowFailed = true;
    char text[96];
    std::snprintf(text, sizeof(text), "%s failed (EGL error 0x%04X)", what, (unsigned)error);
    if (s_WindowLost)
        s_WindowLost(text);
}

// The window's own context, sharing objects (the layer's renderbuffer) with
// the context that presents.
bool PrepareWindowContext(const GLESContext* share)
{
    if (s_WindowContext != EGL_NO_CONTEXT)
        return true;
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    s_WindowContext = eglCreateContext(s_Display, s_Config, share->context, attributes);
    if (s_WindowContext == EGL_NO_CONTEXT ||
        !eglMakeCurrent(s_Display, s_WindowSurface, s_WindowSurface, s_WindowContext))
        return false;
    static const char kVertex[] = "attribute vec2 p;\n"
                                  "varying vec2 uv;\n"
                                  "void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }\n";
    static const char kFragment[] = "precision mediump float;\n"
                                    "varying vec2 uv;\n"
                                    "uniform sampler2D frame;\n"
                                    "void main() { gl_FragColor = vec4(texture2D(frame, uv).rgb, 1.0); }\n";
    GLuint vertex = CompileGLESShader(GL_VERTEX_SHADER, kVertex);
    GLuint fragment = CompileGLESShader(GL_FRAGMENT_SHADER, kFragment);
    if (!vertex || !fragment)
        return false;
    s_WindowProgram = glCreateProgram();
    glAttachShader(s_WindowProgram, vertex);
    glAttachShader(s_WindowProgram, fragment);
    glBindAttribLocation(s_WindowProgram, 0, "p");
    glLinkProgram(s_WindowProgram);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(s_WindowProgram, GL_LINK_STATUS, &linked);
    if (!linked)
        return false;
    glGenTextures(1, &s_WindowTexture);
    glBindTexture(GL_TEXTURE_2D, s_WindowTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &s_WindowFramebuffer);
    return true;
}

// Copies the layer's presented drawable into the window and shows it.
void ShowLayerInWindow(const GLESContext* context, const GLESLayer* layer)
{
    if (!WindowUsable())
        return;
    if (!PrepareWindowContext(context))
    {
        std::fprintf(stdout, "the window cannot show frames: %s\n", EGLErrorText("window context").c_str());
        s_WindowFailed = true;
    }
    else if (!eglMakeCurrent(s_Display, s_WindowSurface, s_WindowSurface, s_WindowContext))
        NoteWindowCallFailed("eglMakeCurrent on the window");
    else
    {
        glBindFramebuffer(GL_FRAMEBUFFER, s_WindowFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, layer->drawableRenderbuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        {
            glBindTexture(GL_TEXTURE_2D, s_WindowTexture);
            glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, GLsizei(layer->drawableWidth),
                             GLsizei(layer->drawableHeight), 0);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            EGLint w = 0, h = 0;
            eglQuerySurface(s_Display, s_WindowSurface, EGL_WIDTH, &w);
            eglQuerySurface(s_Display, s_WindowSurface, EGL_HEIGHT, &h);
            glViewport(0, 0, w, h);
            glUseProgram(s_WindowProgram);
            static const GLfloat kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
            glEnableVertexAttribArray(0);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            // The window is looked at once more right before the swap: it
            // may have gone while the frame was drawn.
            if (WindowUsable() && !eglSwapBuffers(s_Display, s_WindowSurface))
                NoteWindowCallFailed("eglSwapBuffers");
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    eglMakeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, s_CurrentGLESContext ? s_CurrentGLESContext->context : EGL_NO_CONTEXT);
}

std::string EGLErrorText(const char* what)
{
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "%s failed (EGL error 0x%04X)", what, (unsigned)eglGetError());
    return buffer;
}
} // namespace

unsigned CompileGLESShader(unsigned type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

namespace
{
// EGL's display on the window system or surfaceless, initialised; false,
// with the reason in s_InitError, when it cannot be.
bool StartDisplay(bool onWindowSystem)
{
    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    s_Display = EGL_NO_DISPLAY;
    if (getPlatformDisplay)
        s_Display = onWindowSystem
                        ? getPlatformDisplay(EGL_PLATFORM_X11_KHR, s_WindowSystemDisplay, nullptr)
                        : getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (s_Display == EGL_NO_DISPLAY)
    {
        s_InitError = onWindowSystem ? "no EGL display on the X11 display" : "no surfaceless EGL display";
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(s_Display, &major, &minor))
    {
        s_InitError = EGLErrorText("eglInitialize");
        s_Display = EGL_NO_DISPLAY;
        return false;
    }
    s_OnWindowSystem = onWindowSystem;
    return true;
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

    // A window that went away before EGL starts (its display's connection
    // lost as the run starts) has no display to start EGL on: EGL starts
    // surfaceless, as for a headless run, and the window's owner ends the
    // run. A connection lost while EGL starts on it fails the start, which
    // is then made surfaceless too.
    bool started = false;
    if (s_WindowSystemDisplay && !WindowGone())
        started = StartDisplay(true);
    if (!started && (!s_WindowSystemDisplay || WindowGone()))
        started = StartDisplay(false);
    if (!started)
    {
        if (error)
            *error = s_InitError;
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    // On a window system the configuration must also draw into windows.
    const EGLint surfaceTypes = s_OnWindowSystem ? (EGL_PBUFFER_BIT | EGL_WINDOW_BIT) : EGL_PBUFFER_BIT;
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES2_BIT,
                                 EGL_SURFACE_TYPE,
                                 surfaceTypes,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_NONE};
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
    // Serials count up from 1 and are never reused, unlike the addresses of
    // destroyed contexts.
    static unsigned long s_NextSerial = 0;
    GLESContext* result = new GLESContext;
    result->context = context;
    result->api = apiLevel;
    result->serial = ++s_NextSerial;
    return result;
}

void DestroyGLESContext(GLESContext* context)
{
    if (!context)
        return;
    if (s_CurrentGLESContext == context)
    {
        eglMakeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        s_CurrentGLESContext = nullptr;
    }
    eglDestroyContext(s_Display, context->context);
    delete context;
}

int GetGLESContextAPI(const GLESContext* context)
{
    return context ? context->api : 0;
}

unsigned long GetGLESContextSerial(const GLESContext* context)
{
    return context ? context->serial : 0;
}

bool SetCurrentGLESContext(GLESContext* context)
{
    if (s_CurrentGLESContext == context)
        return true;
    if (!s_Ready)
        return context == nullptr;
    EGLBoolean ok =
        eglMakeCurrent(s_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, context ? context->context : EGL_NO_CONTEXT);
    if (ok)
        s_CurrentGLESContext = context;
    return ok == EGL_TRUE;
}

GLESContext* GetCurrentGLESContext()
{
    return s_CurrentGLESContext;
}

namespace
{
struct FenceCalls
{
    PFNEGLCREATESYNCKHRPROC create = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC wait = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroy = nullptr;
};

// The display's fence calls, or none when it has no fence syncs (the
// present then flushes only).
const FenceCalls& Fences()
{
    static const FenceCalls calls = []
    {
        FenceCalls c;
        const char* extensions = eglQueryString(s_Display, EGL_EXTENSIONS);
        if (!extensions || !std::strstr(extensions, "EGL_KHR_fence_sync"))
            return c;
        c.create = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
        c.wait = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
        c.destroy = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
        if (!c.create || !c.wait || !c.destroy)
            c = FenceCalls();
        return c;
    }();
    return calls;
}

// Fences the frame just submitted and waits for the one presented before.
void FenceFrame(GLESLayer* layer)
{
    const FenceCalls& f = Fences();
    if (!f.create)
        return;
    EGLSyncKHR previous = static_cast<EGLSyncKHR>(layer->presentedFrameFence);
    EGLSyncKHR fence = f.create(s_Display, EGL_SYNC_FENCE_KHR, nullptr);
    layer->presentedFrameFence = fence == EGL_NO_SYNC_KHR ? nullptr : fence;
    if (previous)
    {
        f.wait(s_Display, previous, EGL_SYNC_FLUSH_COMMANDS_BIT_KHR, EGL_FOREVER_KHR);
        f.destroy(s_Display, previous);
    }
}

void ForgetFrameFence(GLESLayer* layer)
{
    if (layer->presentedFrameFence && Fences().destroy)
        Fences().destroy(s_Display, static_cast<EGLSyncKHR>(layer->presentedFrameFence));
    layer->presentedFrameFence = nullptr;
}
} // namespace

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
    ForgetFrameFence(layer);
    layer->drawableRenderbuffer = 0;
}

bool PresentLayerRenderbuffer(GLESContext* context, GLESLayer* layer, unsigned renderbuffer)
{
    if (!context || !layer || renderbuffer == 0 || layer->drawableRenderbuffer != renderbuffer)
        return false;
    ++layer->presentedFrames;
    // A present hands the frame to the display, which submits the context's
    // commands, as a swap does. Headless nothing else does: a driver that
    // queues work (llvmpipe bins it) would hold frame after frame and run
    // them all in whichever later frame fills its queue or reads pixels
    // back, seconds of rasterising in one frame. A flush alone does not
    // stop that on llvmpipe with rasteriser threads (its frames still pile
    // up, 0.1-0.3 s of rasterising landing in one later frame), so the
    // present also fences the frame and then waits for the frame before
    // it, as a swap chain does: one frame in flight, its rasterising beside
    // the next frame's work.
    glFlush();
    FenceFrame(layer);
    if (layer == s_WindowLayer && s_WindowSurface != EGL_NO_SURFACE)
        ShowLayerInWindow(context, layer);
    return true;
}

bool UseWindowSystemDisplay(void* nativeDisplay)
{
    if (s_Tried)
        return false;
    s_WindowSystemDisplay = nativeDisplay;
    return true;
}

void SetWindowPresentChecks(std::function<bool()> usable, std::function<void(const std::string& failure)> lost)
{
    s_WindowUsable = std::move(usable);
    s_WindowLost = std::move(lost);
}

void SetWindowSurfaceHold(std::function<bool()> hold, std::function<void()> release)
{
    s_WindowHold = std::move(hold);
    s_WindowRelease = std::move(release);
}

bool AttachLayerToWindow(const GLESLayer* layer, unsigned long nativeWindow, std::string* error)
{
    if (!s_WindowSystemDisplay)
    {
        *error = "EGL was not started on a window system";
        return false;
    }
    if (!InitializeGLESPlatform(error))
        return false;
    if (!s_OnWindowSystem)
    {
        *error = "the window went away before its surface was made";
        return false;
    }
    if (s_WindowSurface == EGL_NO_SURFACE)
    {
        // The driver makes the surface of a window that exists only: made
        // for one another client has destroyed, it crashes. The window is
        // held across the check that it is there and the surface's making.
        if (s_WindowHold && !s_WindowHold())
        {
            *error = "the window went away before its surface was made";
            return false;
        }
        EGLNativeWindowType window = (EGLNativeWindowType)nativeWindow;
        s_WindowSurface = eglCreateWindowSurface(s_Display, s_Config, window, nullptr);
        const std::string failure = s_WindowSurface == EGL_NO_SURFACE ? EGLErrorText("eglCreateWindowSurface") : "";
        if (s_WindowHold && s_WindowRelease)
            s_WindowRelease();
        if (s_WindowSurface == EGL_NO_SURFACE)
        {
            *error = failure;
            return false;
        }
    }
    s_WindowLayer = layer;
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
        const size_t rowBytes = size_t(w) * 4;
        // Read straight into the caller's string (a string that held a frame
        // of this size before is neither grown nor cleared again).
        rgba->resize(rowBytes * h);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, (GLsizei)w, (GLsizei)h, GL_RGBA, GL_UNSIGNED_BYTE, &(*rgba)[0]);
        // GL rows run bottom-up; images are stored top row first: the rows
        // are swapped in place, through one row's room.
        std::vector<char> row(rowBytes);
        char* pixels = &(*rgba)[0];
        for (unsigned y = 0; y < h / 2; ++y)
        {
            char* top = pixels + size_t(y) * rowBytes;
            char* bottom = pixels + size_t(h - 1 - y) * rowBytes;
            std::memcpy(row.data(), top, rowBytes);
            std::memcpy(top, bottom, rowBytes);
            std::memcpy(bottom, row.data(), rowBytes);
        }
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
