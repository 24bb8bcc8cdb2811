#pragma once

#include <string>
#include <vector>

// Input as the device delivers it, in arrival order: keys by name (the
// engine's key names: "a", "space", "escape", "left", ...), one pointer and
// numbered fingers in main-screen pixels, top-left origin, and accelerometer
// samples in g. The window of a run for a person and the scripted input of a
// headless run post here; the shell takes the events once per frame. Safe
// from any thread.
struct InputEvent
{
    enum Type
    {
        kKeyDown,
        kKeyUp,
        kPointerDown,
        kPointerMoved,
        kPointerUp,
        // A finger: began, moved, held still, lifted, cancelled by the
        // system, or no longer reported by the platform at all (lost).
        kTouchBegan,
        kTouchMoved,
        kTouchStationary,
        kTouchEnded,
        kTouchCancelled,
        kTouchLost,
        kAcceleration,
        // The on-screen keyboard: its whole text becomes `text`, as if typed
        // there; its Done or Cancel button is pressed.
        kKeyboardText,
        kKeyboardDone,
        kKeyboardCancel,
        // A key of the device's own keyboard, typed into the on-screen
        // keyboard that is up, as the device does: `text` the characters it
        // types, or `key` "backspace" (the last character goes), "return"
        // (a line break in multi-line input, else Done) or "escape"
        // (Cancel). The window posts one beside each key press.
        kKeyboardTyped,
        // The page of the front-most web view: from now on its script
        // `key` evaluates to `text`; it navigates to the address `text`.
        kPageAnswer,
        kPageNavigate,
        // The frame presented last is written as a PNG file to `text`.
        kScreenshot,
        // The run ends as at its frame limit.
        kQuit,
        // Scripted input only: the events after it wait until a console
        // line holding `text` was printed (see ScriptedInput).
        kWait,
        // Scripted input only: the events after it come as soon as a
        // console line holding `text` was printed, at their frames at the
        // latest (see ScriptedInput).
        kWhen
    };
    Type type = kKeyDown;
    std::string key;
    std::string text;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // The finger of a touch event (the pointer is its own finger).
    int finger = 0;
};

void PostInputEvent(const InputEvent& event);
// The events posted since the last call, oldest first.
std::vector<InputEvent> TakeInputEvents();
