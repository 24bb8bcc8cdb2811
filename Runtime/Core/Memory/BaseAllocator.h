#pragma once

#include <cstddef>
#include <cstdint>

class StackAllocator;

// The interface every engine allocator shares, with the statistics that the
// memory overview and the profiler read.
class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();

    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void* Reallocate(void* block, size_t size, size_t alignment) { return nullptr; }
    virtual void Deallocate(void* block) = 0;
    virtual bool Contains(const void* block) const = 0;
    // Contains, then Deallocate when it does: what the router does with a
    // block freed under this allocator's label. An allocator that can
    // answer both in one step overrides it.
    virtual bool DeallocateIfOwned(void* block)
    {
        if (!Contains(block))
            return false;
        Deallocate(block);
        return true;
    }
    virtual bool ServesCallingThread() const { return true; }
    virtual bool VerifyStructures() { return true; }
    virtual bool IsConsistent() { return true; }

    virtual size_t AllocatedBytes() const { return m_AllocatedBytes; }
    virtual size_t UsedBytesWithOverhead() const { return m_AllocatedBytes + m_BookKeepingBytes; }
    virtual size_t ReservedBytes() const { return m_ReservedBytes; }
    virtual size_t PeakAllocatedBytes() const { return m_PeakAllocatedBytes; }
    virtual void GetFreeBlockHistogram(int* counts, int bucketCount) {}
    virtual void GetUsedBlockHistogram(int* counts, int bucketCount) {}
    virtual size_t BlockRequestedSize(const void* block) const { return 0; }
    virtual void* GetBlockStart(void* block) const { return nullptr; }
    virtual const char* GetName() const { return m_Name; }
    virtual void RegisterThreadAllocator(StackAllocator* stack) {}
    virtual void ReleaseThreadAllocator() {}
    virtual void EndFrame(int cleanup) {}

    int GetAllocatorId() const { return m_AllocatorId; }
    virtual size_t BookKeepingBytes() const { return m_BookKeepingBytes; }
    virtual size_t AllocationCount() const { return m_AllocationCount; }

    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

protected:
    // For an allocator made at compile time, which takes no id.
    constexpr BaseAllocator(const char* name, int id)
        : m_Name(name), m_AllocatorId(id), m_AllocatedBytes(0), m_ReservedBytes(0), m_BookKeepingBytes(0),
          m_PeakAllocatedBytes(0), m_AllocationCount(0)
    {
    }

    void AddAllocationStatistics(size_t size, size_t bookKeeping)
    {
        m_AllocatedBytes += size;
        m_BookKeepingBytes += bookKeeping;
        if (m_AllocatedBytes > m_PeakAllocatedBytes)
            m_PeakAllocatedBytes = m_AllocatedBytes;
        ++m_AllocationCount;
    }
    void RemoveAllocationStatistics(size_t size, size_t bookKeeping)
    {
        m_AllocatedBytes -= size;
        m_BookKeepingBytes -= bookKeeping;
        --m_AllocationCount;
    }

    const char* m_Name;
    int m_AllocatorId;
    size_t m_AllocatedBytes;
    size_t m_ReservedBytes;
    size_t m_BookKeepingBytes;
    size_t m_PeakAllocatedBytes;
    size_t m_AllocationCount;
};

// Size checks shared by the allocators: a request whose size plus its
// padding does not fit a size_t is refused instead of wrapping round.
inline bool AddOverflows(size_t a, size_t b, size_t* sum)
{
    return __builtin_add_overflow(a, b, sum);
}

inline size_t AlignUpSize(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

inline bool IsPowerOfTwo(size_t value)
{
    return value && (value & (value - 1)) == 0;
}
