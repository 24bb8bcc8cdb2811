#pragma once

#include <cstddef>
#include <new>

#include "Runtime/Core/Memory/MemoryLabels.h"

class FixedBlockPool;

// A pool of equal elements for one node container, over the engine's fixed
// block pool. The element size is the container's node size, which only the
// container knows: the block pool is made on the first allocation. Blocks
// are kept until the pool goes away, so a container that grows and shrinks
// every frame stops allocating once it has reached its peak.
class FixedSizePool
{
public:
    FixedSizePool(const char* name, size_t bubbleSize, MemLabel label)
        : m_Name(name), m_BubbleSize(bubbleSize), m_Label(label)
    {
    }
    ~FixedSizePool();
    FixedSizePool(const FixedSizePool&) = delete;
    FixedSizePool& operator=(const FixedSizePool&) = delete;

    // The first allocation fixes the element size.
    void* Allocate(size_t elementSize);
    void Deallocate(void* element);

    const char* GetName() const { return m_Name; }
    // Chunks taken from the engine allocator so far.
    size_t GetBlockCount() const;

private:
    const char* m_Name;
    size_t m_BubbleSize;
    MemLabel m_Label;
    FixedBlockPool* m_Pool = nullptr;
};

// Standard allocator over a FixedSizePool, for node containers: single
// elements come from the pool, anything else from the heap.
template <class T> class FixedSizePoolAllocator
{
public:
    typedef T value_type;

    explicit FixedSizePoolAllocator(FixedSizePool* pool) : m_Pool(pool) {}
    template <class U> FixedSizePoolAllocator(const FixedSizePoolAllocator<U>& other) : m_Pool(other.GetPool()) {}

    T* allocate(size_t n)
    {
        if (n == 1)
            return static_cast<T*>(m_Pool->Allocate(sizeof(T) < sizeof(void*) ? sizeof(void*) : sizeof(T)));
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n)
    {
        if (n == 1)
            m_Pool->Deallocate(p);
        else
            ::operator delete(p);
    }

    FixedSizePool* GetPool() const { return m_Pool; }
    template <class U> bool operator==(const FixedSizePoolAllocator<U>& o) const { return m_Pool == o.GetPool(); }
    template <class U> bool operator!=(const FixedSizePoolAllocator<U>& o) const { return m_Pool != o.GetPool(); }

private:
    FixedSizePool* m_Pool;
};
