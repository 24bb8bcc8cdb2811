#pragma once

#include <algorithm>
#include <atomic>

// The progress of a loading operation as a count of items done out of a
// total that later steps may grow; the operation's progress value is
// weight x done / total, and 1 when there is nothing to count.
struct LoadProgress
{
    std::atomic<float>* progress = nullptr;
    float weight = 1.0f;
    float total = 0.0f;
    float done = 0.0f;

    void AddTotal(float n) { total += n; }
    void ItemsCompleted(float n)
    {
        done = std::min(done + n, total);
        if (progress)
            progress->store(total == 0.0f ? 1.0f : weight * done / total, std::memory_order_release);
    }
};

// The procedural-texture service's part in loading; the service fills the
// slots when it starts and clears them when it stops (an empty slot is
// skipped).
struct PreloadProceduralHooks
{
    // A preload operation starts reading (loading thread): materials read
    // from now on belong to a new load.
    void (*loadStarted)();
    // The operation's objects are read (loading thread): wait until the
    // materials of this load are generated, advancing the progress record.
    void (*finishLoad)(LoadProgress* progress);
    // The loading manager's step (main thread); stopping when the loading
    // thread is being stopped.
    void (*update)(bool stopping);
};

PreloadProceduralHooks& GetPreloadProceduralHooks();
