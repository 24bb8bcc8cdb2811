#pragma once

#include <functional>
#include <string>
#include <vector>

// The game-controller framework of this platform: connected controllers
// with their profile and element states. No controller is connected unless
// one is attached (tests, scripted input).
struct GameController
{
    bool extendedProfile = false;
    bool attachedToDevice = false;
    std::string vendorName;
    // Thumbsticks and d-pad: x, y in -1..1 (y up).
    float leftThumbstick[2] = {0, 0};
    float rightThumbstick[2] = {0, 0};
    float dpad[2] = {0, 0};
    bool dpadUp = false, dpadRight = false, dpadDown = false, dpadLeft = false;
    bool buttonA = false, buttonB = false, buttonX = false, buttonY = false;
    bool leftShoulder = false, rightShoulder = false, leftTrigger = false, rightTrigger = false;
    std::function<void(GameController*)> pauseHandler;

    // The pause button: calls the pause handler, if any.
    void PressPause()
    {
        if (pauseHandler)
            pauseHandler(this);
    }
};

// Whether the framework is present (it is on this platform).
bool GameControllerFrameworkAvailable();
// Connected controllers in connection order; the list does not own them.
std::vector<GameController*>& ConnectedGameControllers();
