#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Tests/Core/Objects/ObjectTestSupport.h"

// A component that handles "OnTransformChanged" and records, for every
// message, its game object's name and the change bits.
class TransformListener : public Korva::Component
{
    DECLARE_OBJECT_CLASS(TransformListener, Korva::Component, 230, "TransformListener", false)
public:
    TransformListener(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    static void InitializeClass();
    static std::vector<std::pair<std::string, int>> s_Received;
};

// A component with no message handlers.
class QuietComponent : public Korva::Component
{
    DECLARE_OBJECT_CLASS(QuietComponent, Korva::Component, 231, "QuietComponent", false)
public:
    QuietComponent(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
};

// Tries to move its own transform under a target while being deactivated.
class ReparentOnDeactivate : public Korva::Component
{
    DECLARE_OBJECT_CLASS(ReparentOnDeactivate, Korva::Component, 232, "ReparentOnDeactivate", false)
public:
    ReparentOnDeactivate(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    void Deactivate(int mode) override;
    Transform* m_Target = nullptr;
    int m_Attempts = 0;
    bool m_LastResult = false;
};

// The object model as its own tests run it: the real Transform among the
// engine's classes, the three components above among the test classes, and
// every object destroyed after each test.
// Console output is captured with the object-model tests' LogCapture.
class TransformTest : public ObjectModelTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new game object under father (keeping its world pose).
    Transform* MakeChild(const char* name, Transform* father);
};

::testing::AssertionResult MatrixNear(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance);
::testing::AssertionResult VectorNear(const Vector3f& a, const Vector3f& b, float tolerance);
// Equal as rotations (q and -q are the same rotation).
::testing::AssertionResult RotationNear(const Quaternionf& a, const Quaternionf& b, float tolerance);
