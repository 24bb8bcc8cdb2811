#pragma once

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

// The argument of "OnAnimatorMoveBuiltin": the frame's root motion that an
// animator hands to the component that moves its game object. The first
// component that applies it marks it handled.
struct RootMotionData
{
    Vector3f deltaPosition = Vector3f(0, 0, 0);
    Quaternionf targetRotation;
    float gravityWeight = 0.0f;
    bool didApply = false;
};
