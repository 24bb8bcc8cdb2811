#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Kinvora/AvatarRecords.h"
#include "Runtime/Kinvora/KinvoraMemory.h"

// The frames an animator records: each a relocated copy of its working
// memory (the avatar memory with the controller memory, one block with
// self-relative links) and the time it was taken, kept without limit or as
// a ring of a fixed number of frames that drops the oldest one at a time.
class AnimatorRecorder
{
public:
    // The most frames a ring can hold; a larger request is cut to it.
    static const int kMaxFrameCount = 10000;

    explicit AnimatorRecorder(MemLabel label);
    ~AnimatorRecorder();
    AnimatorRecorder(const AnimatorRecorder&) = delete;
    AnimatorRecorder& operator=(const AnimatorRecorder&) = delete;

    // Starts over: frees every frame; a frame count above 0 makes a ring of
    // that many slots (at most kMaxFrameCount, with a warning), 0 or below
    // records without limit. Returns the capacity.
    int Init(int frameCount);
    // Frees every frame's block and empties the slots; the capacity and the
    // indices stay.
    void Clear();
    // Appends a copy of `memory`, `deltaTime` after the current frame (the
    // first frame is at 0). Warns and stores nothing before Init.
    void RecordFrame(float deltaTime, kinvora::AvatarEvalMemory& memory);
    // The block of the last frame not later than `time` (the oldest when all
    // are later, the newest when none is); null when nothing is recorded.
    // Moves the cursor there and gives its time.
    const kinvora::AvatarEvalMemory* SeekToTime(float time, float& frameTime);

    // -1 while nothing is recorded.
    float GetCursorTime() const;
    float GetStartTime() const;
    float GetStopTime() const;

    int GetCapacity() const { return m_Capacity; }
    // The blob size of a frame's block.
    uint32_t GetFrameSize(const kinvora::AvatarEvalMemory* frame) const;

private:
    struct RecordedFrame
    {
        kinvora::AvatarEvalMemory* data = nullptr;
        uint32_t size = 0;
        float time = 0;
    };

    int Next(int slot) const { return m_Capacity > 0 ? (slot + 1) % m_Capacity : slot + 1; }
    float TimeAt(int slot) const;

    std::vector<RecordedFrame> m_Frames;
    int m_Capacity = -1;
    int m_First = -1;
    int m_Last = -1;
    int m_Cursor = -1;
    kinvora::memory::KinvoraAllocator m_Allocator;
};

// The block an animator's relocated working memory lives in while it
// records or plays back: one heap block at a time, given back when the next
// one is taken and when its owner goes. The memory's links all point inside
// it, so it may lie anywhere.
class AnimatorMemoryBlock : public kinvora::memory::Allocator
{
public:
    explicit AnimatorMemoryBlock(MemLabel label) : m_Heap(label) {}
    ~AnimatorMemoryBlock() { Deallocate(m_Block); }
    AnimatorMemoryBlock(const AnimatorMemoryBlock&) = delete;
    AnimatorMemoryBlock& operator=(const AnimatorMemoryBlock&) = delete;

    // Gives the previous block back and takes a new one; null when the
    // memory cannot be had.
    void* Allocate(uint32_t size, uint32_t alignment) override;
    // Only the current block is given back; anything else is not ours.
    void Deallocate(void* block) override;

private:
    kinvora::memory::KinvoraAllocator m_Heap;
    void* m_Block = nullptr;
};
