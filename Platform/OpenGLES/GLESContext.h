#pragma once

#include <functional>
#include <string>

// The GL layer and context of the platform, over EGL on Mesa. The process
// runs surfaceless: a "layer" is the drawable a view shows, and its colour
// storage is a renderbuffer that the context allocates at the layer's size.
// Presenting a layer makes its last frame the visible one (kept for read-back
// in a headless run).

struct GLESLayer
{
    // Bounds in points and the content scale; the pixel size is their product.
    float boundsWidth = 0.0f;
    float boundsHeight = 0.0f;
    float contentScale = 1.0f;
    bool opaque = false;
    // Drawable properties: retained backing and colour format (true = 8-bit
    // RGBA, false = RGB 565).
    bool retainedBacking = false;
    bool colorRGBA8 = true;
    // The renderbuffer that holds the drawable's storage and the number of
    // frames presented from it.
    unsigned drawableRenderbuffer = 0;
    unsigned drawableWidth = 0;
    unsigned drawableHeight = 0;
    unsigned long presentedFrames = 0;
    // The fence of the last frame presented, which the next present waits
    // for (one frame in flight, as a display's swap chain keeps it).
    void* presentedFrameFence = nullptr;
};

class GLESContext;

// True once EGL is up; the first call starts it (forcing a true ES 2.0
// context on Mesa unless the environment already chose a version).
bool InitializeGLESPlatform(std::string* error);

// A run for a person shows the main layer in a window. Before EGL starts,
// this makes it start on the window system's display (an X11 Display*)
// instead of surfaceless; false once EGL has started.
bool UseWindowSystemDisplay(void* nativeDisplay);
// From then on every present of the layer also shows its drawable in the
// window (an X11 Window). False, with the reason, when the window's surface
// cannot be made.
bool AttachLayerToWindow(const GLESLayer* layer, unsigned long nativeWindow, std::string* error);
// The window's checks around each frame it is shown: `usable` is asked
// before the frame is drawn into the window and again right before it is
// swapped (false: the window or its display is gone, and no frame goes to
// it again; a swap into a window whose display connection has gone can
// spin in the driver); `lost` is told once, with what failed, when EGL
// refuses the window's surface for good (EGL_BAD_SURFACE or
// EGL_BAD_NATIVE_WINDOW), after which no frame goes to it either.
void SetWindowPresentChecks(std::function<bool()> usable, std::function<void(const std::string& failure)> lost);
// The window system's hold around the making of the window's surface: `hold`
// keeps every other client from destroying the window or closing the
// display's connection until `release`, and says whether the window is
// still there (false: it went away first, nothing is held, and no surface
// is made). EGL makes the surface over the display's own connection, which
// the hold does not stop. A window found gone by the present checks before
// EGL starts, or as its start on the window's display fails, has EGL start
// surfaceless instead, and no surface is made.
void SetWindowSurfaceHold(std::function<bool()> hold, std::function<void()> release);

// A new context of the given API level (2 here), sharing objects with share
// when given. Null on failure, with the reason in error.
GLESContext* CreateGLESContext(int apiLevel, GLESContext* share, std::string* error);
void DestroyGLESContext(GLESContext* context);
int GetGLESContextAPI(const GLESContext* context);
// A number that names the context for the life of the process: a later
// context never gets the number of an earlier one, even at its address.
// 0 for no context.
unsigned long GetGLESContextSerial(const GLESContext* context);

// A compiled shader of the given GL type (vertex or fragment) in the current
// context; 0, with nothing left behind, when it does not compile.
unsigned CompileGLESShader(unsigned type, const char* source);

bool SetCurrentGLESContext(GLESContext* context);
GLESContext* GetCurrentGLESContext();

// Allocates the drawable storage of the layer into the bound renderbuffer;
// false when the layer has no size.
bool RenderbufferStorageFromLayer(GLESContext* context, GLESLayer* layer, unsigned renderbuffer);
// Detaches the drawable from its renderbuffer (and forgets the fence of its
// last frame).
void DetachLayerDrawable(GLESLayer* layer);
// Presents the layer's drawable, submitting the current context's commands
// and waiting until the frame presented before it is drawn; false when the
// renderbuffer is not the one that holds the layer's drawable.
bool PresentLayerRenderbuffer(GLESContext* context, GLESLayer* layer, unsigned renderbuffer);

// Reads the layer's last presented frame as tightly packed RGBA rows, top row
// first. False when nothing was presented.
bool ReadLayerPixels(GLESContext* context, const GLESLayer* layer, std::string* rgba, unsigned* width,
                     unsigned* height);

// The address of a GL extension function, or null.
void* GetGLESProcAddress(const char* name);
