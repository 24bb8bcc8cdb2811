#pragma once

#include <gtest/gtest.h>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/GeometryClassRegistration.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Tests/Camera/CameraTestSupport.h"

inline void RecordParticleTestClasses()
{
    RecordCameraTestClasses();
    RecordGeometryClasses();
    RecordParticleClasses();
}

// The object model with the player's, the camera module's and the particle
// classes; a particle system is made on an active game object.
class ParticleTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        SetExtraClassRecorder(&RecordParticleTestClasses);
        ObjectModelTest::SetUp();
        SetParticleSystemGravityProvider(nullptr);
    }
    void TearDown() override
    {
        ParticleSystem::CompletePendingUpdate();
        SetParticleSystemGravityProvider(nullptr);
        ObjectModelTest::TearDown();
    }

    // A system with a fixed seed, emitting from a point straight along +z
    // (the shape module off) at a rate of `rate` per second.
    ParticleSystem* MakeSystem(float rate = 10.0f, uint32_t seed = 7, const char* name = "particles")
    {
        Korva::GameObject* go = MakeGameObject(name);
        ParticleSystem* ps = AddComponent<ParticleSystem>(*go);
        ps->GetSettings().randomSeed = seed;
        ps->GetSettings().playOnAwake = false;
        ps->m_ShapeModule.enabled = false;
        ps->m_EmissionModule.settings.rate.SetScalar(rate);
        ps->PostLoad(1);
        // Attaching to an active game object may already have started it.
        ps->Stop();
        ps->Clear(true);
        return ps;
    }
};

// One frame of a playing system on the calling thread, as a job would run
// it: pre-update, the update with the frame delta, finish.
inline void StepFrame(ParticleSystem& ps, float dt)
{
    ps.SimulateNow(dt, false, false);
}
