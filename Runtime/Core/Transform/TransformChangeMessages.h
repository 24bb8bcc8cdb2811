#pragma once

#include <cstdint>

// The change messages that transforms marked changed by
// Transform::MarkHierarchyChanged still owe, by instance id (a handler may
// destroy a later one before its turn). More than fit set `overflow`: the
// caller then notifies the whole hierarchy again instead.
struct TransformChangeMessages
{
    static constexpr int kCapacity = 4;
    int32_t targets[kCapacity];
    int bits[kCapacity];
    int count = 0;
    bool overflow = false;

    void Clear()
    {
        count = 0;
        overflow = false;
    }
    // On the main thread: each target still alive sends its messages.
    void Send() const;
};
