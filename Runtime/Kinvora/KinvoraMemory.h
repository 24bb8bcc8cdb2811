#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"

// The memory that kinvora constants live in. A constant is a tree of plain
// structures linked by self-relative offsets; it is never freed piece by
// piece: its owner drops the whole allocator at once.
namespace kinvora
{
namespace memory
{
// Two operations, no virtual destructor: allocators are members or locals of
// their owners and are never destroyed through this interface.
class Allocator
{
public:
    // Null when the memory cannot be had. The alignment is a power of two of
    // at most 16.
    virtual void* Allocate(uint32_t size, uint32_t alignment) = 0;
    virtual void Deallocate(void* block) = 0;

protected:
    ~Allocator() = default;
};

// Bump allocation out of a chain of blocks; single allocations are never
// returned, Reset gives back every block at once.
class ChainedAllocator : public Allocator
{
public:
    explicit ChainedAllocator(uint32_t blockSize) : m_BlockSize(blockSize) {}
    ~ChainedAllocator() { Reset(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(uint32_t size, uint32_t alignment) override;
    void Deallocate(void*) override {}

    // The next allocations come from a fresh block that holds at least
    // `size` bytes: exactly `size` for the first block of an empty chain,
    // else max(blockSize, size). Its first usable address, or null when the
    // block could not be had (the chain is then unchanged); nothing for 0.
    void* Reserve(uint32_t size);
    void Reset();

    uint32_t GetBlockSize() const { return m_BlockSize; }
    // Inspection for tests and memory reports.
    int GetBlockCount() const;
    uint32_t GetCurrentCapacity() const;
    const void* GetCurrentBegin() const;

    struct Block
    {
        Block* next;
        uint8_t* begin;
        uint32_t capacity;
    };

private:
    Block* NewBlock(uint32_t capacity);

    uint32_t m_BlockSize;
    Block* m_Head = nullptr;
    Block* m_Current = nullptr;
    uint8_t* m_Cursor = nullptr;
};

// Forwards to the engine heap under one memory label.
class KinvoraAllocator : public Allocator
{
public:
    explicit KinvoraAllocator(MemLabel label) : m_Label(label) {}
    void* Allocate(uint32_t size, uint32_t alignment) override;
    void Deallocate(void* block) override;

private:
    MemLabel m_Label;
};

// Carves blocks out of one buffer its user supplies; null when a request
// does not fit.
class InPlaceAllocator : public Allocator
{
public:
    InPlaceAllocator(void* buffer, uint32_t size)
        : m_Cursor(static_cast<uint8_t*>(buffer)), m_Begin(static_cast<uint8_t*>(buffer)), m_Size(size)
    {
    }
    void* Allocate(uint32_t size, uint32_t alignment) override;
    void Deallocate(void*) override {}
    uint32_t GetUsed() const { return uint32_t(m_Cursor - m_Begin); }

private:
    uint8_t* m_Cursor;
    uint8_t* m_Begin;
    uint32_t m_Size;
};

// The alignment asked for, raised to T's own where that is larger (records
// that hold plain pointers need 8 on this machine).
template <class T> constexpr uint32_t AlignmentFor(uint32_t alignment)
{
    return alignment < alignof(T) ? uint32_t(alignof(T)) : alignment;
}

// A default T made in allocator memory; null when the allocator gives none.
template <class T> T* Construct(Allocator& allocator, uint32_t alignment)
{
    void* memory = allocator.Allocate(uint32_t(sizeof(T)), AlignmentFor<T>(alignment));
    return memory ? new (memory) T() : nullptr;
}

// Before a write or read of a link whose pointee every stream holds: a
// missing pointee is made from the transfer's allocator with its own set-up
// (`init`), for records whose stored default is not the plain default object.
template <class C, class Link, class T> void MaterialiseDefaultLink(C& c, Link& link, void (*init)(T&))
{
    if (!(c.IsReading() || c.IsWriting()) || !link.IsNull() || !c.GetAllocator())
        return;
    T* target = Construct<T>(*c.GetAllocator(), alignof(T) >= 16 ? 16u : 4u);
    if (!target)
        return;
    init(*target);
    link.Set(target);
}

// `count` default elements; null for 0, for a count whose byte size does not
// fit 32 bits, and when the allocator gives none.
template <class T> T* ConstructArray(Allocator& allocator, uint32_t count, uint32_t alignment)
{
    if (count == 0 || uint64_t(count) * sizeof(T) > 0xFFFFFFFFull)
        return nullptr;
    void* memory = allocator.Allocate(uint32_t(count * sizeof(T)), AlignmentFor<T>(alignment));
    if (!memory)
        return nullptr;
    T* elements = static_cast<T*>(memory);
    for (uint32_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}
} // namespace memory
} // namespace kinvora
