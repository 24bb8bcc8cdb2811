/*
 * Turns key, mouse or joystick state read from the InputManager into an axis's value and rawValue.
 * The presets fill in the settings, and Update then picks a branch by type. Keys build on the
 * previous frame's value, so the result depends on Update running once per frame with that frame's
 * time. Mouse and joystick axes compute their value afresh each time.
 */
#include "Runtime/Input/InputAxis.h"

#include <cmath>

#include "Runtime/Input/InputManager.h"

void InputAxis::SetKeys(int positive, int negative, int altPositive, int altNegative)
{
    positiveButton = positive;
    negativeButton = negative;
    altPositiveButton = altPositive;
    altNegativeButton = altNegative;
    type = kKeyOrButton;
    gravity = 3;
    sensitivity = 3;
    snap = true;
}

void InputAxis::SetButton(int positive, int altPositive)
{
    positiveButton = positive;
    altPositiveButton = altPositive;
    negativeButton = 0;
    altNegativeButton = 0;
    type = kKeyOrButton;
    // At 1000 per second, any frame of 1 ms or longer reaches the clamp, so the value goes
    // straight to 1 or back to 0.
    gravity = 1000;
    sensitivity = 1000;
    snap = false;
}

void InputAxis::SetMouseAxis(int mouseAxis)
{
    type = kMouseMovement;
    axis = mouseAxis;
    dead = 0;
    sensitivity = 0.1f;
}

void InputAxis::SetJoystickAxis(int joystickAxis)
{
    type = kJoystickAxis;
    axis = joystickAxis;
    gravity = 0;
    dead = 0.19f;
    sensitivity = 1;
    snap = false;
    invert = false;
}

// Towards 0 by gravity * dt, never across it.
void InputAxis::ApplyGravity(float deltaTime)
{
    // Zero gravity leaves the value where it was when the keys were released.
    if (gravity == 0)
        return;
    const float step = gravity * deltaTime;
    if (value > 0)
        value = value - step < 0 ? 0 : value - step;
    else if (value < 0)
        value = value + step > 0 ? 0 : value + step;
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // The stored value is kept inverted between frames: undo that first.
    if (invert)
        value = -value;

    switch (type)
    {
    case kKeyOrButton:
    {
        const bool positive = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
        const bool negative = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
        rawValue = 0;
        if (positive && negative)
            break; // frozen where it is
        if (positive)
        {
            // Snapping spends this frame on the reset to 0; growth starts with the next update.
            if (snap && value < 0)
                value = 0;
            else
            {
                value += sensitivity * deltaTime;
                // While still on the opposite side, gravity helps too: from -0.5 with both rates 3
                // and 0.1 s, -0.2, then 0.1.
                if (value < 0)
                    value += gravity * deltaTime;
            }
            if (value > 1)
                value = 1;
            rawValue = 1;
        }
        else if (negative)
        {
            if (snap && value > 0)
                value = 0;
            else
            {
                value -= sensitivity * deltaTime;
                if (value > 0)
                    value -= gravity * deltaTime;
            }
            if (value < -1)
                value = -1;
            rawValue = -1;
        }
        else
            ApplyGravity(deltaTime);
        break;
    }
    case kMouseMovement:
    {
        const float d = axis == 0 ? input.mouseDelta[0] : axis == 1 ? input.mouseDelta[1] : input.mouseDelta[2];
        rawValue = d;
        // Not scaled by frame time and not clamped, so it can leave -1..1.
        value = d * sensitivity;
        break;
    }
    case kJoystickAxis:
    {
        const float r = input.GetJoystickPosition(joyNum, axis);
        rawValue = r;
        const float v = r * sensitivity;
        // Past the dead zone the rest is stretched to start from 0: with dead 0.19, 0.595 gives
        // 0.405 / 0.81 = 0.5.
        if (v > 1)
            value = 1;
        else if (v < -1)
            value = -1;
        else if (v > -dead && v < dead)
            value = 0;
        else
            value = (v > 0 ? 1.0f : -1.0f) * (std::fabs(v) - dead) / (1 - dead);
        break;
    }
    default:
        break;
    }

    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}
