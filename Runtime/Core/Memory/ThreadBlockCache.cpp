#include "Runtime/Core/Memory/ThreadBlockCache.h"

#include "Runtime/Core/Memory/LowLevelAllocator.h"

ThreadBlockCache::ThreadBlockCache(bool enabled)
    : m_Enabled(enabled && AllocatorThreadSlot::AddSlotReleaseCallback(&ThreadBlockCache::ReleaseSlot, this))
{
}

ThreadBlockCache::~ThreadBlockCache()
{
    if (!m_Enabled)
        return;
    AllocatorThreadSlot::RemoveSlotReleaseCallback(&ThreadBlockCache::ReleaseSlot, this);
    for (Slot& cache : m_Slots)
        Empty(cache);
}

void ThreadBlockCache::ReleaseSlot(void* owner, int slot)
{
    ThreadBlockCache* self = static_cast<ThreadBlockCache*>(owner);
    self->Empty(self->m_Slots[slot]);
}

void ThreadBlockCache::Empty(Slot& cache)
{
    for (int sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
    {
        while (void* block = cache.heads[sizeClass])
        {
            cache.heads[sizeClass] = *static_cast<void**>(block);
            LowLevelAllocator::Free(block);
        }
        cache.counts[sizeClass] = 0;
    }
    cache.bytes = 0;
}
