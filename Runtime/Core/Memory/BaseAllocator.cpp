#include "Runtime/Core/Memory/BaseAllocator.h"

#include <atomic>

// Allocator ids are handed out from 16 upwards, one per construction.
static std::atomic<int> s_NextAllocatorId(16);

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name), m_AllocatorId(s_NextAllocatorId.fetch_add(1, std::memory_order_relaxed)), m_AllocatedBytes(0),
      m_ReservedBytes(0), m_BookKeepingBytes(0), m_PeakAllocatedBytes(0), m_AllocationCount(0)
{
}

BaseAllocator::~BaseAllocator() {}
