#pragma once

#include <chrono>
#include <string>

#include "Classes/iPhoneWWW.h"
#include "Platform/Application/RunLoop.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Streams/KorvaWebStream.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// Helpers of the tests whose probe classes hold one web request: a probe
// method with one text argument, and pumping the web layer, the run loop,
// the web streams and the preloader until the probe's "IsDone" says "yes"
// (false after ten seconds).
inline std::string CallWebProbe(const char* probeClass, const char* method, const std::string& argument)
{
    ScriptingArgumentList arguments;
    arguments.AddString(argument.c_str());
    return CallStaticString(probeClass, method, &arguments);
}

inline bool WaitUntilProbeIsDone(const char* probeClass)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (CallStaticString(probeClass, "IsDone") != "yes")
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        URLConnection::WaitAndPump(20);
        RunLoop::Main().RunDeferredCalls();
        UpdateAllWebStreams();
        GetPreloadManager().UpdatePreloading();
    }
    return true;
}
