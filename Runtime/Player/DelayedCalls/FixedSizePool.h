#pragma once

#include <cstddef>
#include <new>

#include "Runtime/Core/Memory/MemoryLabels.h"

// A pool of equal elements carved from fixed-size blocks, with a free list.
// Blocks are kept until the pool goes away, so a container that grows and
// shrinks every frame stops allocating once it has reached its peak.
class FixedSizePool
{
public:
    FixedSizePool(const char* name, size_t blockSize, MemLabel label)
        : m_Name(name), m_BlockSize(blockSize), m_Label(label)
    {
    }
    ~FixedSizePool();
    FixedSizePool(const FixedSizePool&) = delete;
    FixedSizePool& operator=(const FixedSizePool&) = delete;

    // The first allocation fixes the element size.
    void* Allocate(size_t elementSize);
    void Deallocate(void* element);

    const char* GetName() const { return m_Name; }
    size_t GetBlockCount() const { return m_BlockCount; }

private:
    struct FreeNode
    {
        FreeNode* next;
    };
    struct Block
    {
        Block* next;
    };

    const char* m_Name;
    size_t m_BlockSize;
    MemLabel m_Label;
    size_t m_ElementSize = 0;
    FreeNode* m_Free = nullptr;
    Block* m_Blocks = nullptr;
    size_t m_BlockCount = 0;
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
