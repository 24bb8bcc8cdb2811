#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/IRaycast.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"

// A raycast service of planes: each plane is a point, a unit normal and the
// component that stands for its collider. Rays hit a plane from its front
// side only, within the given distance and when the plane's layer bit is in
// the mask. Every cast is counted.
class LegacyTestPlanes : public IRaycast
{
public:
    struct Plane
    {
        Vector3f point;
        Vector3f normal;
        int32_t colliderID;
        int layer;
    };
    std::vector<Plane> planes;
    int casts = 0;

    int Intersect(const std::vector<Segment>&, std::vector<SegmentHit>& hits, uint32_t, bool) override
    {
        hits.clear();
        return 0;
    }
    bool Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, Hit& hit) override
    {
        ++casts;
        bool found = false;
        float best = maxDistance;
        for (const Plane& p : planes)
        {
            if (!(layerMask & (1u << p.layer)))
                continue;
            const float facing = Dot(ray.direction, p.normal);
            if (facing >= 0.0f)
                continue;
            const float distance = Dot(p.point - ray.origin, p.normal) / facing;
            if (distance < 0.0f || distance > best)
                continue;
            best = distance;
            hit.point = ray.origin + ray.direction * distance;
            hit.normal = p.normal;
            hit.colliderInstanceID = p.colliderID;
            hit.bodyInstanceID = p.colliderID;
            found = true;
        }
        return found;
    }
};

// Class recorders of test-only classes, run once when the engine starts.
inline std::vector<void (*)()>& LegacyTestClassRecorders()
{
    static std::vector<void (*)()> recorders;
    return recorders;
}

// The object model with every class the data builder knows, started once
// per process (a restart would record the modules twice).
inline void StartLegacyParticleEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    for (void (*recorder)() : LegacyTestClassRecorders())
        RegisterModuleCallbacks(recorder, nullptr);
    StartDataBuilderEngine();
}

// Objects made by a test, destroyed again in reverse order; a time manager
// whose clock the test moves; the seeds of the four generators reset.
class LegacyParticleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartLegacyParticleEngine();
        time = Make<TimeManager>();
        SetGameManagerAtIndex(kTimeManager, time);
        SetGameManagerAtIndex(kDelayedCallManager, Make<DelayedCallManager>());
        for (int f = 0; f < kLegacyRandFamilyCount; ++f)
            ReseedLegacyRand(LegacyRandFamily(f));
    }
    void TearDown() override
    {
        SetRaycastInterface(nullptr);
        SetGameManagerAtIndex(kTimeManager, nullptr);
        SetGameManagerAtIndex(kDelayedCallManager, nullptr);
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (Object* o = FindObjectLocked(*it))
                DeleteObject(o);
        made.clear();
    }
    template <class T> T* Make()
    {
        T* o = static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        o->Reset();
        made.push_back(o->GetInstanceID());
        return o;
    }
    Korva::GameObject* MakeObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        Korva::GameObject* go = Make<Korva::GameObject>();
        go->SetName(name);
        go->PostLoad(4);
        go->AttachComponent(*Make<Transform>());
        go->Activate();
        static_cast<Transform*>(go->GetTransformPtr())->SetPosition(position);
        return go;
    }
    template <class T> T* Add(Korva::GameObject* go)
    {
        T* component = Make<T>();
        go->AttachComponent(*component);
        component->PostLoad(8);
        return component;
    }
    static Transform* TransformOf(Korva::GameObject* go) { return static_cast<Transform*>(go->GetTransformPtr()); }
    // Advances the clock by dt so the frame's delta is dt.
    void Tick(float dt)
    {
        clock += dt;
        time->SetTime(clock);
    }

    TimeManager* time = nullptr;
    double clock = 0.0;
    std::vector<int32_t> made;
};

inline Particle LegacyTestParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy)
{
    Particle p = ZeroParticle();
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.energy = p.startEnergy = energy;
    p.color = ColorRGBA32(255, 255, 255, 255);
    return p;
}
