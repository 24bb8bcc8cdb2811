#include "Classes/PluginBase/RenderPluginDelegate.h"

#include "Platform/Application/RunLoop.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

namespace
{
RenderPluginDelegate* s_RenderDelegate = nullptr;

void Send(RenderPluginDelegate* d, RenderDelegateSelector selector, int value, RenderingSurfaceParams* params)
{
    if (!d || !(d->RespondsTo() & selector))
        return;
    switch (selector)
    {
    case kRenderDelegateMainDisplayInited:
        break;
    case kRenderDelegateOnBeforeMainDisplaySurfaceRecreate:
        d->OnBeforeMainDisplaySurfaceRecreate(params);
        break;
    case kRenderDelegateOnAfterMainDisplaySurfaceRecreate:
        d->OnAfterMainDisplaySurfaceRecreate();
        break;
    case kRenderDelegateOnOrientationChange:
        d->OnOrientationChange(value);
        break;
    case kRenderDelegateOnFrameResolved:
        d->OnFrameResolved();
        break;
    case kRenderDelegateOnDidBecomeActive:
        d->OnDidBecomeActive();
        break;
    case kRenderDelegateOnWillResignActive:
        d->OnWillResignActive();
        break;
    case kRenderDelegateOnDidReceiveMemoryWarning:
        d->OnDidReceiveMemoryWarning();
        break;
    case kRenderDelegateOnWillTerminate:
        d->OnWillTerminate();
        break;
    }
}

void SendOnMainThread(RenderDelegateSelector selector, int value)
{
    if (CurrentThreadIsMainThread())
    {
        Send(s_RenderDelegate, selector, value, nullptr);
        return;
    }
    RunLoop::Main().PerformOnNextTurn([selector, value]() { Send(s_RenderDelegate, selector, value, nullptr); });
}
} // namespace

void RenderPluginDelegate::MainDisplayInited(KorvaRenderingSurface* surface)
{
    mainDisplaySurface = surface;
    RegisterLifeCycleListener(this);
}

template <class Call> void RenderPluginArrayDelegate::CallSelectorOnArray(RenderDelegateSelector selector, Call call)
{
    for (RenderPluginDelegate* d : delegateArray)
    {
        if (!d)
        {
            AssertString("only render delegates can be added to RenderPluginArrayDelegate");
            continue;
        }
        if (d->RespondsTo() & selector)
            call(d);
    }
}

void RenderPluginArrayDelegate::MainDisplayInited(KorvaRenderingSurface* surface)
{
    RenderPluginDelegate::MainDisplayInited(surface);
    CallSelectorOnArray(kRenderDelegateMainDisplayInited,
                        [surface](RenderPluginDelegate* d) { d->MainDisplayInited(surface); });
}
void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* p)
{
    CallSelectorOnArray(kRenderDelegateOnBeforeMainDisplaySurfaceRecreate,
                        [p](RenderPluginDelegate* d) { d->OnBeforeMainDisplaySurfaceRecreate(p); });
}
void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    CallSelectorOnArray(kRenderDelegateOnAfterMainDisplaySurfaceRecreate,
                        [](RenderPluginDelegate* d) { d->OnAfterMainDisplaySurfaceRecreate(); });
}
void RenderPluginArrayDelegate::OnOrientationChange(int o)
{
    CallSelectorOnArray(kRenderDelegateOnOrientationChange,
                        [o](RenderPluginDelegate* d) { d->OnOrientationChange(o); });
}
void RenderPluginArrayDelegate::OnFrameResolved()
{
    CallSelectorOnArray(kRenderDelegateOnFrameResolved, [](RenderPluginDelegate* d) { d->OnFrameResolved(); });
}
void RenderPluginArrayDelegate::OnDidBecomeActive()
{
    CallSelectorOnArray(kRenderDelegateOnDidBecomeActive, [](RenderPluginDelegate* d) { d->OnDidBecomeActive(); });
}
void RenderPluginArrayDelegate::OnWillResignActive()
{
    CallSelectorOnArray(kRenderDelegateOnWillResignActive, [](RenderPluginDelegate* d) { d->OnWillResignActive(); });
}
void RenderPluginArrayDelegate::OnDidReceiveMemoryWarning()
{
    CallSelectorOnArray(kRenderDelegateOnDidReceiveMemoryWarning,
                        [](RenderPluginDelegate* d) { d->OnDidReceiveMemoryWarning(); });
}
void RenderPluginArrayDelegate::OnWillTerminate()
{
    CallSelectorOnArray(kRenderDelegateOnWillTerminate, [](RenderPluginDelegate* d) { d->OnWillTerminate(); });
}

void SetRenderDelegate(RenderPluginDelegate* delegate)
{
    s_RenderDelegate = delegate;
}

RenderPluginDelegate* GetRenderDelegate()
{
    return s_RenderDelegate;
}

void CallRenderDelegate(RenderDelegateSelector selector)
{
    SendOnMainThread(selector, 0);
}

void CallRenderDelegateWithArgument(RenderDelegateSelector selector, int value)
{
    SendOnMainThread(selector, value);
}

void CallRenderDelegateWithParams(RenderDelegateSelector selector, RenderingSurfaceParams* params)
{
    if (!CurrentThreadIsMainThread())
    {
        ErrorString("Render delegate call with surface parameters refused off the main thread");
        return;
    }
    Send(s_RenderDelegate, selector, 0, params);
}
