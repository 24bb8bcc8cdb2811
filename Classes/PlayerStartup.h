#pragma once

#include <string>

class GfxDevice;
struct RenderSurfaceBase;
typedef RenderSurfaceBase* RenderSurfaceHandle;

// The glue between the shell and the player runtime: start-up, one frame,
// the input pump, pause, shutdown, and the platform answers the engine asks
// for.

// Starts the engine from the bundle, or prints the failure and ends the
// process with status 1.
void PlayerStartup(const std::string& bundlePath);
void LoadFirstLevel();
// One player frame unless paused; a quit request ends the process (status 0)
// after the frame.
void PlayerFrame();
// The input that arrived since the last frame (scripted input due by the
// coming frame, then the input source's events): keys to the input manager,
// the pointer and fingers through the main view's touch callbacks,
// accelerometer samples through the motion queue.
void DeliverPlatformInput();
// Delivers the input, reads the motion sensors and closes the touch frame.
void PumpInput();
void SetPlayerPaused(bool paused);
void PlayerShutdown();

// The GPU check after the graphics start-up: an OpenGL ES 2 (or later)
// context, from its version text ("OpenGL ES 2.0 ...").
bool IsSupportedGLVersion(const char* versionText);

// The start-up failure: "   <message>" on the console, then exit status 1.
[[noreturn]] void FailPlayerStartup(const char* message);

// Called when the graphics device is created.
GfxDevice* CreateGfxDeviceForDisplay();
int QueryMainDisplayForDevice(void** window, unsigned* width, unsigned* height, int* apiLevel);
int InitMainDisplayRendering();
bool IsMainDisplayRenderingInitialized();
void BindMainDisplayRenderFramebuffer();

// Platform events that reach scripts at the next frame.
void DeliverDeferredPlatformEvents();
void NotifyDisplayListChanged();
void SignalBannerActionFinished();
void SignalBannerLoaded();
void SignalInterstitialLoaded();
// How often each deferred event has been delivered (for diagnostics).
struct DeferredEventCounts
{
    unsigned displaysUpdated = 0, bannerActionFinished = 0, bannerLoaded = 0, interstitialLoaded = 0;
};
const DeferredEventCounts& GetDeferredEventCounts();

// Thin entry points for the engine.
bool IsOpenGLES20Api(int level);
bool IsGLExtensionSupportedByDevice(const char* name);
void GfxDeviceFinish();
void RequestMainDisplayResolution(unsigned width, unsigned height);
void GetScreenManagerSize(unsigned* width, unsigned* height);
bool IsOrientationAllowed(int mask);
int GetRequestedOrientation();
void SetScreenOrientation(int orientation);
bool GetUse32BitDisplayBuffer();
bool GetUse24BitDepthBuffer();
bool GetUseOSAutorotation();
int GetTargetResolution();
int GetActivityIndicatorStyle();
int GetAccelerometerFrequency();
int GetQualityAntiAliasing(int fallback);

// Registered with the engine before it starts.
void InstallShellHooks();
