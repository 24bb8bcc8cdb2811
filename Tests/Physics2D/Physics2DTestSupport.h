#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

// Starts the engine's class registry with the 2D module once per process.
void StartPhysics2DEngine();

// The messages the recorder components received, as
// "object:message:other object".
std::vector<std::string>& Physics2DMessageLog();
// What a collision message showed the receiver (the script's view).
struct SeenCollision2D
{
    std::string receiver, message, otherCollider, otherRigidbody, contactOther, contactSelf;
    Vector2f normal, relativeVelocity;
    int points = 0;
};
std::vector<SeenCollision2D>& Physics2DSeenCollisions();
// A receiver's game object name that destroys its own collider in its
// enter handler.
std::string& Physics2DDestroyOnEnter();
// The destructions the handlers asked for, run as the engine runs deferred
// destructions: after the step.
std::vector<int32_t>& Physics2DPendingDestroys();
void Physics2DRunPendingDestroys();

// The log lines emitted since the fixture started.
std::vector<std::string>& Physics2DLogLines();

struct Physics2DFixture : ::testing::Test
{
    std::vector<int32_t> made;

    void SetUp() override;
    void TearDown() override;

    Korva::GameObject& Make(const char* name, const Vector3f& position, Transform* parent = nullptr);
    template <class T> T& Add(Korva::GameObject& go) { return *static_cast<T*>(AddByID(go, T::GetClassIDStatic())); }
    Object* AddByID(Korva::GameObject& go, int classID);
    // Records every 2D message the object receives.
    void Record(Korva::GameObject& go);
    static Transform& T(Korva::GameObject& go) { return *static_cast<Transform*>(go.GetTransformPtr()); }
    static void Steps(int n);
    Korva::GameObject& Ground(float y = 0.0f);
    Korva::GameObject& Box(const char* name, const Vector3f& position, bool body = true);
};
