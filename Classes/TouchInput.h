#pragma once

#include <cstdint>
#include <vector>

struct PlatformTouch;
class PlatformView;
struct PlatformWindow;

// What scripts see of one finger (the managed Touch): the first seven fields
// of a touch slot, in this order.
struct TouchRecord
{
    int32_t fingerId;
    float position[2];    // screen pixels, origin bottom left
    float rawPosition[2]; // view points, origin top left
    float positionDelta[2];
    float timeDelta;
    int32_t tapCount;
    int32_t phase; // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled
};

// One of the 16 touch slots. The finger id is the slot index.
struct TouchSlot
{
    TouchRecord record;
    const PlatformTouch* touch; // null: the slot is free
    uint32_t frameStamp;
    float lastTimestamp;
    int32_t pendingEndPhase; // 0 none, 3 ended, 4 cancelled
};

enum
{
    kTouchSlotCount = 16
};

enum TouchProcessingMode
{
    TouchProcessingIgnore = 0,
    TouchProcessingMainView = 1,
    TouchProcessingOwnView = 2
};

// Touch sets in the platform's enumeration order.
typedef std::vector<const PlatformTouch*> PlatformTouchSet;

void ResetTouchInput();
void ShutdownTouchInput();
// One of the main view's touch callbacks: the callback's touches and all
// touches of the event.
void ProcessTouches(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches);
// Closes the input frame: pending ends, stationary touches, frame number + 1,
// mouse emulation, game controllers.
void UpdateTouchFrame();

unsigned GetTouchCount();
bool GetTouchRecord(unsigned index, TouchRecord* out);
unsigned GetActiveTouchCount();
// Slot access for the shell's own users (mouse emulation, tests).
const TouchSlot& GetTouchSlot(int index);

// Read from the motion queue too, hence atomic.
uint32_t GetInputFrameNumber();

void SetViewTouchProcessing(const PlatformView* view, int mode);
void ClearViewTouchProcessing(const PlatformView* view);

// The GL view's multiple-touch property; the GL view is the first subview of
// the main window with a GL layer.
void SetMainWindowForQueries(PlatformWindow* window);
bool IsMultiTouchEnabled();
void SetMultiTouchEnabled(bool enabled);

// A location in `view` (points, top left) in screen pixels, bottom left.
void ConvertTouchLocation(const float point[2], const PlatformView* view, float out[2]);
