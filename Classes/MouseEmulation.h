#pragma once

#include <cstddef>
#include <vector>

#include "Runtime/Player/Utilities/InputEventRecord.h"

// Mouse emulation from touches: once per frame, after the touch frame is
// closed, the touches become the mouse buttons (keys 323 to 325), the mouse
// position and delta of the input manager, and mouse events in the input
// event queue.
enum InputEventType
{
    kInputMouseDown = 0,
    kInputMouseUp = 1,
    kInputMouseMove = 2,
    kInputMouseDrag = 3
};

void EmulateMouseWithTouches();
InputEventRecord FillMouseEvent();
void PostMouseButtonEvent(int button, bool down);
void PostMouseMoveEvents();
// Back to the process-start state (tests and a fresh engine).
void ResetMouseEmulation();

// The input event queue that the GUI processes in the frame: a copy of each
// queued record goes to the GUI manager once it exists, else into a local
// queue, oldest first.
void QueueInputEvent(const InputEventRecord& event);
std::vector<InputEventRecord> TakeQueuedInputEvents();
size_t GetQueuedInputEventCount();
