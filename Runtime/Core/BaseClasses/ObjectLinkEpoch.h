#pragma once

#include <atomic>
#include <cstdint>

// A process-wide count that moves whenever a fact that per-frame call lists
// remember about an object may have changed: an object's managed instance, a
// component's game object, a game object's cached activity. A list that
// remembered such facts together with the count it saw checks them again
// once the count differs. Objects are made and linked on loading threads
// too, hence the atomic.
inline std::atomic<uint32_t> g_ObjectLinkEpoch{1};

inline uint32_t GetObjectLinkEpoch()
{
    return g_ObjectLinkEpoch.load(std::memory_order_relaxed);
}

inline void ObjectLinksChanged()
{
    g_ObjectLinkEpoch.fetch_add(1, std::memory_order_relaxed);
}
