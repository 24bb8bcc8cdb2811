/*
 * Stores an animator's working memory frame by frame and finds a frame again by its time. Init
 * chooses between a ring of fixed size and an open-ended list, and has to run before RecordFrame.
 * The cursor links recording and seeking: SeekToTime moves it, and the next recorded frame goes
 * directly after it. The recorder owns each block until the frame is dropped, overwritten or
 * cleared, so a pointer from SeekToTime lasts only that long.
 */
#include "Runtime/Kinvora/AnimatorRecorder.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Kinvora/AnimatorMemory.h"

using namespace kinvora;

AnimatorRecorder::AnimatorRecorder(MemLabel label) : m_Allocator(label)
{
}

AnimatorRecorder::~AnimatorRecorder()
{
    Clear();
}

void AnimatorRecorder::Clear()
{
    for (RecordedFrame& frame : m_Frames)
        if (frame.data)
            m_Allocator.Deallocate(frame.data);
    m_Frames.clear();
}

int AnimatorRecorder::Init(int frameCount)
{
    Clear();
    if (frameCount > 0)
    {
        // A request for 12000 frames warns and makes a ring of 10000 slots.
        if (frameCount > kMaxFrameCount)
            WarningStringObject("Could not allocate requested frameCount for Animator Recording. 10000 frames where "
                                "allocated.",
                                0);
        m_Frames.resize(size_t(frameCount > kMaxFrameCount ? kMaxFrameCount : frameCount));
        m_Capacity = int(m_Frames.size());
    }
    else
        m_Capacity = 0;
    m_First = m_Last = m_Cursor = -1;
    return m_Capacity;
}

float AnimatorRecorder::TimeAt(int slot) const
{
    return slot >= 0 && size_t(slot) < m_Frames.size() ? m_Frames[size_t(slot)].time : -1.0f;
}

void AnimatorRecorder::RecordFrame(float deltaTime, AvatarEvalMemory& memory)
{
    // The capacity is -1 until the first Init.
    if (m_Capacity < 0)
    {
        WarningStringObject("Could not record Animator. Frame allocation has failed.", 0);
        return;
    }
    // Times add up from the cursor, not from the newest frame: after a seek to the frame at 0.5, a
    // step of 0.1 records at 0.6.
    const float time = m_First == -1 ? 0.0f : TimeAt(m_Cursor) + deltaTime;
    uint32_t size = 0;
    // The copy is made before any slot or index changes, so a failed allocation leaves the
    // recording as it was.
    AvatarEvalMemory* block = SnapshotAvatarMemory(memory, m_Allocator, size);
    if (!block)
    {
        WarningStringObject("Could not record Animator. Frame allocation has failed.", 0);
        return;
    }
    if (m_Capacity == 0 && m_Cursor + 1 < int(m_Frames.size()))
    {
        // Recording again after a seek back: the frames after the cursor
        // are the future that is being replaced, so they go.
        for (size_t i = size_t(m_Cursor + 1); i < m_Frames.size(); ++i)
            m_Allocator.Deallocate(m_Frames[i].data);
        m_Frames.resize(size_t(m_Cursor + 1));
    }
    // With capacity 3 and slots 0, 1, 2 full, the next slot is 0 again. That is the oldest frame,
    // so it is freed and the first index moves to 1.
    const int slot = Next(m_Cursor);
    m_Cursor = slot;
    if (m_First == -1)
        m_First = 0;
    else if (slot == m_First)
    {
        RecordedFrame& oldest = m_Frames[size_t(m_First)];
        m_Allocator.Deallocate(oldest.data);
        oldest = RecordedFrame();
        m_First = Next(m_First);
    }
    m_Last = slot;
    RecordedFrame frame;
    frame.data = block;
    frame.size = size;
    frame.time = time;
    if (m_Capacity > 0)
    {
        // After a seek back the slot may still hold a frame: free it rather
        // than lose its block.
        RecordedFrame& target = m_Frames[size_t(slot)];
        if (target.data)
            m_Allocator.Deallocate(target.data);
        target = frame;
    }
    else
        m_Frames.push_back(frame);
}

const AvatarEvalMemory* AnimatorRecorder::SeekToTime(float time, float& frameTime)
{
    if (m_First == -1)
        return nullptr;
    int chosen = m_First;
    // Walks from oldest to newest and stops at the first later frame, which relies on times that
    // do not decrease.
    for (int slot = m_First;; slot = Next(slot))
    {
        if (size_t(slot) >= m_Frames.size())
            break;
        if (m_Frames[size_t(slot)].time <= time)
            chosen = slot;
        else
            break;
        if (slot == m_Last)
            break;
    }
    m_Cursor = chosen;
    frameTime = m_Frames[size_t(chosen)].time;
    return m_Frames[size_t(chosen)].data;
}

float AnimatorRecorder::GetCursorTime() const
{
    return m_Cursor == -1 ? -1.0f : TimeAt(m_Cursor);
}

float AnimatorRecorder::GetStartTime() const
{
    return m_Cursor == -1 ? -1.0f : TimeAt(m_First);
}

float AnimatorRecorder::GetStopTime() const
{
    return m_Cursor == -1 ? -1.0f : TimeAt(m_Last);
}

uint32_t AnimatorRecorder::GetFrameSize(const AvatarEvalMemory* frame) const
{
    for (const RecordedFrame& f : m_Frames)
        if (f.data == frame)
            return f.size;
    return 0;
}

void* AnimatorMemoryBlock::Allocate(uint32_t size, uint32_t alignment)
{
    // The old block goes before the new one is taken, so its contents cannot be carried over and a
    // failure leaves no block at all.
    Deallocate(m_Block);
    m_Block = m_Heap.Allocate(size, alignment);
    return m_Block;
}

void AnimatorMemoryBlock::Deallocate(void* block)
{
    if (block && block == m_Block)
    {
        m_Heap.Deallocate(m_Block);
        m_Block = nullptr;
    }
}
