#pragma once

#include <string>
#include <vector>

// Input as the device delivers it, in arrival order: keys by name (the
// engine's key names: "a", "space", "escape", "left", ...) and one pointer
// in main-screen pixels, top-left origin. The window of a run for a person
// posts here; the shell takes the events once per frame. Safe from any
// thread.
struct InputEvent
{
    enum Type
    {
        kKeyDown,
        kKeyUp,
        kPointerDown,
        kPointerMoved,
        kPointerUp
    };
    Type type = kKeyDown;
    std::string key;
    float x = 0.0f, y = 0.0f;
};

void PostInputEvent(const InputEvent& event);
// The events posted since the last call, oldest first.
std::vector<InputEvent> TakeInputEvents();
