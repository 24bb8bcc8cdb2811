/*
 * Gives the fuzz targets what they share in one process: the engine and the graphics device
 * started once, clean-up between inputs, a scratch folder and a cap on memory. With the engine
 * started, a target takes a LiveObjectIDs snapshot before its input and hands it to
 * DestroyObjectsSince afterwards. LLVMFuzzerInitialize sets the cap before the first input.
 */
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Tests/GfxDevice/OffscreenTarget.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"

void StartFuzzEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartDataBuilderEngine();
}

std::set<int32_t> LiveObjectIDs()
{
    dynamic_array<int32_t> ids;
    FindObjectIDsOfClass(0, &ids, false);
    return std::set<int32_t>(ids.begin(), ids.end());
}

void DestroyObjectsSince(const std::set<int32_t>& before)
{
    dynamic_array<int32_t> gameObjects;
    FindObjectIDsOfClass(1, &gameObjects, false);
    for (int32_t id : gameObjects)
    {
        if (before.count(id))
            continue;
        if (Korva::GameObject* go = CastToClass<Korva::GameObject>(FindObjectLocked(id)))
        {
            // Only roots are destroyed here, as children go with their parent; a game object
            // without a transform counts as a root.
            Transform* transform = CastToClass<Transform>(go->FindComponentExact(4));
            if (!transform || !transform->GetFather())
                DestroyObjectChecked(go, false);
        }
    }
    // The ids are listed again because the first pass may have removed some; what is left and new
    // is deleted one by one.
    dynamic_array<int32_t> ids;
    FindObjectIDsOfClass(0, &ids, false);
    for (int32_t id : ids)
        if (!before.count(id))
            if (Object* object = FindObjectLocked(id))
                DeleteObject(object);
}

namespace
{
std::string g_FuzzScratch;
void RemoveFuzzScratch()
{
    if (!g_FuzzScratch.empty())
        RemovePathTree(g_FuzzScratch);
}
} // namespace

const std::string& FuzzScratchFolder()
{
    if (g_FuzzScratch.empty())
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korva-fuzz-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        // mkdtemp fills in the name in place, hence the writable copy. If it fails, the name stays
        // empty and the next call tries again.
        if (mkdtemp(buffer.data()))
        {
            g_FuzzScratch = buffer.data();
            std::atexit(&RemoveFuzzScratch);
        }
    }
    return g_FuzzScratch;
}

void StartFuzzGraphicsDevice()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // Mesa gives a newer context than ES 2.0 unless asked.
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    static OffscreenTarget target;
    std::string error;
    if (!CreateOffscreenTarget(64, 64, OffscreenDepth::kDepthStencil, &target, &error))
    {
        std::fprintf(stderr, "fuzz: %s\n", error.c_str());
        std::abort();
    }
    gGraphicsCaps.ResetToDefaults();
    GfxDevice* device = CreateGfxDeviceGLES20();
    SetGfxDevice(device);
}

void BoundFuzzDataGrowth()
{
    size_t data = 0;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmData:", 0) == 0)
            data = size_t(std::strtoull(line.c_str() + 7, nullptr, 10)) << 10;
    rlimit limit;
    // VmData is in kB: 100000 gives 102400000 bytes, and the limit is 2147483648 above that. The
    // hard limit drops too, so an ordinary process cannot raise it again.
    limit.rlim_cur = limit.rlim_max = rlim_t(data + (size_t(2048) << 20));
    setrlimit(RLIMIT_DATA, &limit);
}

// libFuzzer calls this once before the first input of a campaign.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    BoundFuzzDataGrowth();
    return 0;
}
