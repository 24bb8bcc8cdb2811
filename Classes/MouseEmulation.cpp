/*
 * Turns the frame's touches into mouse-button keys, an averaged pointer position with its delta,
 * and queued mouse events. EmulateMouseWithTouches() first writes keys, position and delta into
 * the input manager, and PostMouseMoveEvents() then reads them back, so that order matters. Button
 * events come from comparing the held keys with the buttons already posted, which file-level state
 * carries from frame to frame along with the last touch count and average.
 */
#include "Classes/MouseEmulation.h"

#include <cfloat>

#include "Classes/ScreenManagerIPhone.h"
#include "Classes/TouchInput.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Input/InputManager.h"

namespace
{
unsigned s_PreviousActiveCount = 0;
float s_PreviousAverage[2] = {0, 0};
// What the queue has been told, not what is held; a difference between the two is what produces a
// down or up event.
bool s_PostedButton[2] = {false, false};
std::vector<InputEventRecord> s_EventQueue;

bool ButtonHeld(const InputManager& input, int button)
{
    return input.GetKey(kKeyCodeMouse0 + button);
}
} // namespace

void QueueInputEvent(const InputEventRecord& event)
{
    // With the GUI running, its manager owns the queue the frame dispatches.
    if (GUIManager* gui = GetGUIManagerPtr())
    {
        gui->QueueEvent(event);
        return;
    }
    s_EventQueue.push_back(event);
}

std::vector<InputEventRecord> TakeQueuedInputEvents()
{
    std::vector<InputEventRecord> events;
    // The swap hands over the events oldest first and leaves the local queue empty.
    events.swap(s_EventQueue);
    return events;
}

size_t GetQueuedInputEventCount()
{
    return s_EventQueue.size();
}

void ResetMouseEmulation()
{
    s_PreviousActiveCount = 0;
    s_PreviousAverage[0] = s_PreviousAverage[1] = 0;
    s_PostedButton[0] = s_PostedButton[1] = false;
    s_EventQueue.clear();
}

InputEventRecord FillMouseEvent()
{
    InputEventRecord event;
    InputManager* input = GetInputManagerPtr();
    ScreenManagerIPhone* screen = GetScreenManagerPtr();
    const float height = screen ? float(screen->GetHeight()) : 0.0f;
    if (input)
    {
        event.mousePosition[0] = input->mousePosition[0];
        // Events measure y from the opposite edge: with a height of 640, an input y of 100 becomes
        // 540.
        event.mousePosition[1] = height - input->mousePosition[1];
        event.delta[0] = input->mouseDelta[0];
        event.delta[1] = input->mouseDelta[1];
    }
    event.pressure = 1.0f;
    int clicks = 1;
    TouchRecord touch;
    for (unsigned i = 0; GetTouchRecord(i, &touch); ++i)
        if (touch.tapCount > clicks)
            clicks = touch.tapCount;
    event.clickCount = clicks;
    return event;
}

void PostMouseButtonEvent(int button, bool down)
{
    InputEventRecord event = FillMouseEvent();
    event.type = down ? kInputMouseDown : kInputMouseUp;
    event.button = button;
    QueueInputEvent(event);
    if (down)
        return;
    // A mouse-up far away, so nothing stays under the released pointer.
    InputEventRecord away;
    away.type = kInputMouseUp;
    away.button = 0;
    away.mousePosition[0] = away.mousePosition[1] = FLT_MAX;
    QueueInputEvent(away);
}

void PostMouseMoveEvents()
{
    InputManager* input = GetInputManagerPtr();
    if (!input)
        return;
    const float* d = input->mouseDelta;
    // The squared length is compared, so movement up to 0.001 units posts nothing.
    if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > 1e-6f)
    {
        InputEventRecord event = FillMouseEvent();
        event.type = kInputMouseMove;
        event.button = 0;
        // A drag needs a press posted in an earlier frame. In the frame of the press the flag is
        // still false, so the movement goes out as a move, ahead of the button-down queued below.
        // Button 1 is tested last and wins when both are dragging.
        if (ButtonHeld(*input, 0) && s_PostedButton[0])
            event.type = kInputMouseDrag;
        if (ButtonHeld(*input, 1) && s_PostedButton[1])
        {
            event.type = kInputMouseDrag;
            event.button = 1;
        }
        QueueInputEvent(event);
    }
    for (int button = 0; button < 2; ++button)
    {
        const bool held = ButtonHeld(*input, button);
        if (held != s_PostedButton[button])
        {
            PostMouseButtonEvent(button, held);
            s_PostedButton[button] = held;
        }
    }
}

void EmulateMouseWithTouches()
{
    InputManager* input = GetInputManagerPtr();
    if (!input)
        return;
    const unsigned active = GetActiveTouchCount();
    for (unsigned i = 0; i < 3; ++i)
    {
        // Going from three touches to one keeps the first key set and releases the other two. Keys
        // at or above both counts are left as they are.
        if (i < active)
            input->SetKeyState(kKeyCodeMouse0 + int(i), true);
        else if (i < s_PreviousActiveCount)
            input->SetKeyState(kKeyCodeMouse0 + int(i), false);
    }
    s_PreviousActiveCount = active;

    float sum[2] = {0, 0};
    unsigned visible = 0;
    TouchRecord touch;
    for (; GetTouchRecord(visible, &touch); ++visible)
    {
        sum[0] += touch.position[0];
        sum[1] += touch.position[1];
    }
    // Without touch records the last position stays, so a release is posted where the pointer was.
    if (visible > 0)
    {
        const float average[2] = {sum[0] / float(visible), sum[1] / float(visible)};
        input->mousePosition[0] = average[0];
        input->mousePosition[1] = average[1];
        input->mouseDelta[0] = average[0] - s_PreviousAverage[0];
        input->mouseDelta[1] = average[1] - s_PreviousAverage[1];
        input->mouseDelta[2] = 0;
        s_PreviousAverage[0] = average[0];
        s_PreviousAverage[1] = average[1];
    }
    PostMouseMoveEvents();
}
