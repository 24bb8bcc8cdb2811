/*
 * Turns the platform's touch callbacks into per-frame records held in 16 slots. ProcessTouches
 * writes events into slots and stamps them with the current frame number. UpdateTouchFrame then
 * settles touches that had no event and raises the number, which closes the frame. GetTouchCount
 * and GetTouchRecord read the slots stamped with the frame just closed, so they never show one
 * that is still being filled.
 */
#include "Classes/TouchInput.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Classes/KorvaAppController.h"
#include "Classes/KorvaView.h"
#include "Classes/MotionSensors.h"
#include "Classes/MouseEmulation.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Platform/Input/PlatformTouch.h"
#include "Platform/Views/PlatformView.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
TouchSlot s_Slots[kTouchSlotCount];
// Starts at 1 so that a cleared slot, stamped 0, counts as not yet touched in this frame.
std::atomic<uint32_t> s_InputFrame{1};
std::vector<const PlatformView*> s_IgnoredViews;
std::vector<const PlatformView*> s_MainViewViews;
PlatformWindow* s_MainWindow = nullptr;

bool IsEnded(int phase)
{
    return phase == PlatformTouch::kEnded || phase == PlatformTouch::kCancelled;
}

bool Contains(const std::vector<const PlatformView*>& set, const PlatformView* view)
{
    return std::find(set.begin(), set.end(), view) != set.end();
}

void Remove(std::vector<const PlatformView*>& set, const PlatformView* view)
{
    set.erase(std::remove(set.begin(), set.end(), view), set.end());
}

void ResetSlots()
{
    for (int i = 0; i < kTouchSlotCount; ++i)
    {
        TouchSlot& slot = s_Slots[i];
        std::memset(&slot, 0, sizeof(slot));
        slot.record.fingerId = i;
        slot.record.phase = PlatformTouch::kCancelled;
    }
}

// Finished: its end is pending, or it ended at this frame or later.
bool IsFinished(const TouchSlot& slot, uint32_t frame)
{
    return IsEnded(slot.pendingEndPhase) || (slot.frameStamp >= frame && IsEnded(slot.record.phase));
}

// A touch keeps its slot until it is finished. If the platform reuses the touch object in the same
// frame, the new touch gets another slot and the recorded end survives. All slots are searched for
// a match before a free one is bound, or one finger could take two.
TouchSlot* FindSlot(const PlatformTouch* touch, uint32_t frame)
{
    for (TouchSlot& slot : s_Slots)
        if (slot.touch == touch && !IsFinished(slot, frame))
            return &slot;
    for (TouchSlot& slot : s_Slots)
        if (!slot.touch)
        {
            slot.touch = touch;
            return &slot;
        }
    return nullptr;
}

void ResetFrameValues(TouchSlot& slot)
{
    slot.record.positionDelta[0] = slot.record.positionDelta[1] = 0;
    slot.record.timeDelta = 0;
    slot.record.tapCount = 0;
}

PlatformView* FindGLView()
{
    if (!s_MainWindow)
        return nullptr;
    for (PlatformView* view : s_MainWindow->content.Subviews())
        if (view->Layer())
            return view;
    return nullptr;
}
} // namespace

void ResetTouchInput()
{
    s_InputFrame = 1;
    ResetSlots();
    ClearAccelerationBuffer();
}

void ShutdownTouchInput()
{
    ResetSlots();
    ClearAccelerationBuffer();
    StopDeviceOrientationNotifications();
}

void ConvertTouchLocation(const float point[2], const PlatformView* view, float out[2])
{
    ScreenManagerIPhone* screen = GetScreenManagerPtr();
    const float width = screen ? float(screen->GetWidth()) : 0.0f;
    const float height = screen ? float(screen->GetHeight()) : 0.0f;
    const float viewW = view ? view->bounds.width : 0.0f, viewH = view ? view->bounds.height : 0.0f;
    // With a 320x480 view on a 640x960 screen, point (80, 120) gives x = 80 / 320 * 640 = 160 and
    // y = 960 * (1 - 0.25) = 720. A view without size gives 0 instead of dividing by zero.
    out[0] = viewW > 0 ? point[0] / viewW * width : 0.0f;
    out[1] = viewH > 0 ? height * (1.0f - point[1] / viewH) : 0.0f;
}

void ProcessTouches(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches)
{
    const uint32_t frame = s_InputFrame;

    // Frees slots whose end belongs to an earlier frame. One that ended in the current frame stays
    // bound so its end can still be reported.
    for (TouchSlot& slot : s_Slots)
        if (slot.touch && slot.frameStamp < frame && IsEnded(slot.record.phase))
            slot.touch = nullptr;

    for (const PlatformTouch* touch : touches)
    {
        // Checked before FindSlot, so touches on ignored views use up no slot.
        if (Contains(s_IgnoredViews, touch->view))
            continue;
        TouchSlot* found = FindSlot(touch, frame);
        if (!found) // all 16 slots are bound
            continue;
        TouchSlot& slot = *found;
        TouchRecord& r = slot.record;
        const int p = touch->phase;
        if (p == PlatformTouch::kBegan)
        {
            slot.lastTimestamp = float(touch->timestamp);
            ResetFrameValues(slot);
            r.phase = PlatformTouch::kBegan;
            slot.pendingEndPhase = 0;
        }
        else if (slot.frameStamp < frame)
        {
            // First event of this touch in the frame: the sums start again and the phase is taken
            // as it comes. Later events in the same frame go through the branches below.
            ResetFrameValues(slot);
            r.phase = p;
        }
        else if (IsEnded(p))
        {
            // A tap can begin and end within one frame. The end is held back so that the began
            // phase is seen first; UpdateTouchFrame applies it a frame later.
            if (r.phase == PlatformTouch::kBegan)
                slot.pendingEndPhase = p;
            else
                r.phase = p;
        }
        else if (p == PlatformTouch::kMoved && r.phase == PlatformTouch::kStationary)
            r.phase = PlatformTouch::kMoved;

        // Locations are measured in the touched view, unless that view is set to report in the
        // main view's coordinates.
        const PlatformView* reference = touch->view;
        if (Contains(s_MainViewViews, touch->view))
            reference = AppKorvaView();
        float current[2], previous[2], converted[2], convertedPrevious[2];
        touch->LocationInView(reference, current);
        touch->PreviousLocationInView(reference, previous);
        ConvertTouchLocation(current, reference, converted);
        ConvertTouchLocation(previous, reference, convertedPrevious);
        r.position[0] = converted[0];
        r.position[1] = converted[1];
        r.rawPosition[0] = current[0];
        r.rawPosition[1] = current[1];
        // Summed, because several events may arrive in one frame. Both points are converted first,
        // so the delta is in screen pixels with y pointing up.
        r.positionDelta[0] += converted[0] - convertedPrevious[0];
        r.positionDelta[1] += converted[1] - convertedPrevious[1];
        r.tapCount = touch->tapCount;

        r.timeDelta += float(std::max(0.0, touch->timestamp - double(slot.lastTimestamp)));
        slot.frameStamp = frame;
        slot.lastTimestamp = float(std::max(0.0, touch->timestamp));
        if (r.timeDelta < 0)
            r.timeDelta = 0;
    }

    for (TouchSlot& slot : s_Slots)
    {
        // Slots with a recorded or pending end are left alone. Any other bound touch that the
        // event no longer lists is cancelled, so it stops counting as active.
        if (!slot.touch || IsEnded(slot.record.phase) || IsEnded(slot.pendingEndPhase))
            continue;
        if (std::find(allTouches.begin(), allTouches.end(), slot.touch) == allTouches.end())
        {
            slot.record.phase = PlatformTouch::kCancelled;
            KORVA_LOG_FIXED_LINE("Stale touch detected!", kLogModeError, 311);
        }
    }
}

void UpdateTouchFrame()
{
    const uint32_t frame = s_InputFrame;
    // Pending ends go before the stationary pass, which would otherwise stamp these slots and hide
    // the end. Example: a tap within frame 7 keeps phase began with stamp 7; closing frame 8 finds
    // 7 < 8, sets the ended phase and stamps 8.
    for (TouchSlot& slot : s_Slots)
        if (slot.touch && slot.frameStamp < frame && !IsEnded(slot.record.phase) && IsEnded(slot.pendingEndPhase))
        {
            slot.record.phase = slot.pendingEndPhase;
            slot.pendingEndPhase = 0;
            slot.record.positionDelta[0] = slot.record.positionDelta[1] = 0;
            slot.frameStamp = frame;
        }
    // A finger that had no event in this frame is marked stationary and stamped, so it remains
    // visible to the queries.
    for (TouchSlot& slot : s_Slots)
        if (slot.touch && slot.frameStamp < frame && !IsEnded(slot.record.phase))
        {
            slot.record.phase = PlatformTouch::kStationary;
            slot.record.positionDelta[0] = slot.record.positionDelta[1] = 0;
            slot.frameStamp = frame;
        }
    // Raised before the calls below, so a touch query made from them reads the frame just closed.
    s_InputFrame = frame + 1;
    EmulateMouseWithTouches();
    UpdateGameControllers();
}

unsigned GetTouchCount()
{
    const uint32_t visible = s_InputFrame - 1;
    unsigned count = 0;
    for (const TouchSlot& slot : s_Slots)
        if (slot.touch && slot.frameStamp == visible)
            ++count;
    return count;
}

// The index counts visible touches, not slots: with slots 0 and 3 visible, index 1 returns slot 3
// and finger id 3. When the index is too large, the output is left untouched.
bool GetTouchRecord(unsigned index, TouchRecord* out)
{
    const uint32_t visible = s_InputFrame - 1;
    unsigned n = 0;
    for (const TouchSlot& slot : s_Slots)
    {
        if (!slot.touch || slot.frameStamp != visible)
            continue;
        if (n++ == index)
        {
            *out = slot.record;
            return true;
        }
    }
    return false;
}

// Unlike GetTouchCount this ignores the frame stamp, so it includes touches of the open frame and
// leaves out ended ones. A touch whose end is only pending still counts.
unsigned GetActiveTouchCount()
{
    unsigned count = 0;
    for (const TouchSlot& slot : s_Slots)
        if (slot.touch && !IsEnded(slot.record.phase))
            ++count;
    return count;
}

// The index must be from 0 to 15; it is not checked.
const TouchSlot& GetTouchSlot(int index)
{
    return s_Slots[index];
}

uint32_t GetInputFrameNumber()
{
    return s_InputFrame;
}

void SetViewTouchProcessing(const PlatformView* view, int mode)
{
    // Clearing first keeps a view on at most one list, and only once. TouchProcessingOwnView
    // leaves it on neither.
    ClearViewTouchProcessing(view);
    if (mode == TouchProcessingIgnore)
        s_IgnoredViews.push_back(view);
    else if (mode == TouchProcessingMainView)
        s_MainViewViews.push_back(view);
}

// The lists hold bare addresses. Call this when a view goes away, or a new view at the same
// address would inherit its mode.
void ClearViewTouchProcessing(const PlatformView* view)
{
    Remove(s_IgnoredViews, view);
    Remove(s_MainViewViews, view);
}

void SetMainWindowForQueries(PlatformWindow* window)
{
    s_MainWindow = window;
}

bool IsMultiTouchEnabled()
{
    PlatformView* view = FindGLView();
    return view && view->multipleTouchEnabled;
}

void SetMultiTouchEnabled(bool enabled)
{
    if (PlatformView* view = FindGLView())
        view->multipleTouchEnabled = enabled;
}
