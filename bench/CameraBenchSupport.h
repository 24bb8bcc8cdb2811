#pragma once

#include <random>
#include <vector>

// What the camera benchmarks share: a renderer that is only a box, and the
// object model with the player's and the camera module's classes.

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"

class BoxRenderer : public BaseRenderer
{
public:
    explicit BoxRenderer(const AABB& b) : m_Box(b) { m_TransformInfo.worldAABB = b; }
    AABB GetWorldAABB() override { return m_Box; }
    int GetLayer() const override { return 0; }
    void UpdateTransformInfo() override {}
    AABB m_Box;
};

// Starts the object model once per process.
inline void StartCameraBenchClasses()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RecordMainThread();
    ObjectModelStaticInitialize();
    RegisterPlayerClassModule();
    RegisterModuleCallbacks(&RegisterCameraClasses, nullptr);
    RecordAllClassEntries();
    InitializeRecordedClasses();
}

// Unit boxes scattered in a 200-unit cube around the origin, as renderers,
// their scene nodes and their bounds.
struct BoxField
{
    std::vector<BoxRenderer> renderers;
    std::vector<RendererNode> nodes;
    std::vector<AABB> bounds;

    BoxField(int count, unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> d(-100.0f, 100.0f);
        renderers.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
        {
            renderers.emplace_back(AABB(Vector3f(d(rng), d(rng), d(rng)), Vector3f(1, 1, 1)));
            RendererNode node;
            node.renderer = &renderers.back();
            nodes.push_back(node);
            bounds.push_back(renderers.back().m_Box);
        }
    }
    RendererNodeSet AsNodeSet() const { return {bounds.data(), nodes.data(), int(nodes.size())}; }
};
