#pragma once

#include <map>

// The sample arrays through which the kit's threads hand blocks to scripts
// (clip reads and script filters). The scripting layer makes one pinned
// managed float array per element count on first use and keeps it, so an
// array is never resized in place and a block never allocates after the
// first of its size.
class ScriptSampleBuffers
{
public:
    ScriptSampleBuffers(int clipReadCapacity, int filterCapacity);
    ~ScriptSampleBuffers();
    int GetClipReadCapacity() const { return m_ClipReadCapacity; }
    int GetFilterCapacity() const { return m_FilterCapacity; }
    // A managed float[] of exactly `count` elements (pinned, alive while
    // these buffers live); null when the count is outside 1..capacity or no
    // scripting runtime runs.
    void* GetClipReadArray(int count);
    void* GetFilterArray(int count);

    // The scripting layer's array maker: creates a pinned float[count] and
    // returns it with its handle; frees a handle.
    struct Hooks
    {
        void* (*createPinnedFloatArray)(int count, unsigned* handle);
        void (*freeHandle)(unsigned handle);
    };
    static void SetHooks(const Hooks& hooks);

private:
    void* GetArray(std::map<int, std::pair<void*, unsigned>>& arrays, int count, int capacity);
    int m_ClipReadCapacity;
    int m_FilterCapacity;
    std::map<int, std::pair<void*, unsigned>> m_ClipReadArrays;
    std::map<int, std::pair<void*, unsigned>> m_FilterArrays;
};
