#pragma once

#include <vector>

#include "Classes/PluginBase/LifeCycleListener.h"

struct KorvaRenderingSurface;
struct RenderingSurfaceParams;

// The messages a render plug-in delegate may implement.
enum RenderDelegateSelector
{
    kRenderDelegateMainDisplayInited = 1 << 0,
    kRenderDelegateOnBeforeMainDisplaySurfaceRecreate = 1 << 1,
    kRenderDelegateOnAfterMainDisplaySurfaceRecreate = 1 << 2,
    kRenderDelegateOnOrientationChange = 1 << 3,
    kRenderDelegateOnFrameResolved = 1 << 4,
    kRenderDelegateOnDidBecomeActive = 1 << 5,
    kRenderDelegateOnWillResignActive = 1 << 6,
    kRenderDelegateOnDidReceiveMemoryWarning = 1 << 7,
    kRenderDelegateOnWillTerminate = 1 << 8
};

// Told about the main display's surface, its rebuilds, orientation changes
// and every resolved frame. The base implements only MainDisplayInited.
class RenderPluginDelegate : public LifeCycleListener
{
public:
    // The RenderDelegateSelector bits this delegate responds to.
    virtual unsigned RespondsTo() const { return kRenderDelegateMainDisplayInited; }
    // Stores the surface and follows the life cycle.
    virtual void MainDisplayInited(KorvaRenderingSurface* surface);
    virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnOrientationChange(int orientation) {}
    virtual void OnFrameResolved() {}
    virtual void OnDidBecomeActive() {}
    virtual void OnWillResignActive() {}
    virtual void OnDidReceiveMemoryWarning() {}
    virtual void OnWillTerminate() {}

    KorvaRenderingSurface* mainDisplaySurface = nullptr;
};

// Fans every message out to its delegates, in order, skipping those that do
// not respond to it.
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    std::vector<RenderPluginDelegate*> delegateArray;

    unsigned RespondsTo() const override { return ~0u; }
    void MainDisplayInited(KorvaRenderingSurface* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnOrientationChange(int orientation) override;
    void OnFrameResolved() override;
    void OnDidBecomeActive() override;
    void OnWillResignActive() override;
    void OnDidReceiveMemoryWarning() override;
    void OnWillTerminate() override;

private:
    template <class Call> void CallSelectorOnArray(RenderDelegateSelector selector, Call call);
};

// The application delegate's render delegate (not owned here).
void SetRenderDelegate(RenderPluginDelegate* delegate);
RenderPluginDelegate* GetRenderDelegate();

// Sends a message to the render delegate when it responds to it. A call made
// on another thread is carried to the main thread's next run-loop turn; a
// call whose argument is an address cannot be carried and is refused there.
void CallRenderDelegate(RenderDelegateSelector selector);
void CallRenderDelegateWithArgument(RenderDelegateSelector selector, int value);
void CallRenderDelegateWithParams(RenderDelegateSelector selector, RenderingSurfaceParams* params);
