/*
 * Stateless allocator that lets standard containers draw on the engine's memory manager; the label
 * is part of the type, so containers with different labels are different types.
 */
#pragma once

#include <cstddef>
#include <new>

#include "Runtime/Core/Memory/MemoryManager.h"

// Standard-library allocator that takes its storage from one memory label,
// so container storage is accounted to the purpose it serves.
template <typename T, int Label>
class LabelAllocator
{
public:
    typedef T value_type;

    // Needed because Label is not a type parameter, so the standard library cannot derive the
    // rebound type itself.
    template <typename U>
    struct rebind
    {
        typedef LabelAllocator<U, Label> other;
    };

    LabelAllocator() noexcept = default;
    template <typename U>
    LabelAllocator(const LabelAllocator<U, Label>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        // Without this check the product could wrap: 2^60 elements of 16 bytes give 0 in 64 bits.
        if (count > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* p = AllocateMemory(count * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, Label, 0, "", __LINE__);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    void deallocate(T* p, size_t) noexcept { FreeMemory(p, Label); }

    template <typename U>
    bool operator==(const LabelAllocator<U, Label>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const LabelAllocator<U, Label>&) const noexcept
    {
        return false;
    }
};
