/*
 * Replaces the global operator new and delete with calls into the labelled allocation functions,
 * and forwards reallocation and thread set-up to the router. The new forms go through NewBlock or
 * NewBlockNoThrow, which differ in what the caller sees when a request fails. The delete forms
 * hand the block to FreeMemory under kMemNewDelete, the same label it was allocated with.
 */
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdlib>
#include <new>

#include "Runtime/Core/Memory/AllocatorRouter.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"

void* ReallocateMemory(void* block, size_t size, size_t alignment, MemLabel label, int options, const char* file,
                       int line)
{
    return GetAllocatorRouter().Reallocate(block, size, alignment, label, options, file, line);
}

void AttachMainThreadMemory()
{
    // The stack size 0 picks the default. The flag set here and in DetachMainThreadMemory marks
    // the main thread's calls; other threads leave it at its default.
    GetAllocatorRouter().AttachThread(0, true);
}

void DetachMainThreadMemory()
{
    GetAllocatorRouter().DetachThread(true);
}

void AttachThreadMemory(size_t stackSize)
{
    GetAllocatorRouter().AttachThread(stackSize);
}

void DetachThreadMemory()
{
    GetAllocatorRouter().DetachThread();
}

// The global operator new and delete land in the NewDelete label, so the
// whole process (standard containers, test frameworks, libraries) goes
// through the router. A throwing operator new must never return null: a
// failed request is reported by the router and the process stops.
namespace
{
inline void* NewBlock(size_t size, size_t alignment, const char* file)
{
    // operator new must return a non-null pointer even for size 0, so such a request asks for 4
    // bytes. The call site is unknown here, so the text stands in for the file name and the line
    // is 0.
    void* block = AllocateMemory(size ? size : 4, alignment, kMemNewDelete, 0, file, 0);
    // No std::bad_alloc is thrown and no new-handler runs, so callers cannot recover from a
    // failure by catching it.
    if (!block)
        std::abort();
    return block;
}

inline void* NewBlockNoThrow(size_t size, size_t alignment, const char* file) noexcept
{
    // Options are 0 rather than kAllocateOptionMayFail, so a failure is not exempt from the
    // report, though the caller gets null instead of an abort.
    return AllocateMemory(size ? size : 4, alignment, kMemNewDelete, 0, file, 0);
}
} // namespace

void* operator new(size_t size)
{
    return NewBlock(size, 16, "Overloaded New");
}
void* operator new[](size_t size)
{
    return NewBlock(size, 16, "Overloaded New[]");
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size, 16, "Overloaded New");
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size, 16, "Overloaded New[]");
}
// Chosen by the compiler for over-aligned types. An alignment of 64, for example, skips the inline
// cache path in AllocateMemory, which serves up to 16, and takes the full path.
void* operator new(size_t size, std::align_val_t alignment)
{
    return NewBlock(size, size_t(alignment), "Overloaded New");
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return NewBlock(size, size_t(alignment), "Overloaded New[]");
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size, size_t(alignment), "Overloaded New");
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size, size_t(alignment), "Overloaded New[]");
}

void operator delete(void* block) noexcept
{
    FreeMemory(block, kMemNewDelete);
}
void operator delete[](void* block) noexcept
{
    FreeMemory(block, kMemNewDelete);
}
// The size is dropped; it can differ from the amount requested, since NewBlock turns 0 into 4.
void operator delete(void* block, size_t) noexcept
{
    FreeMemory(block, kMemNewDelete);
}
void operator delete[](void* block, size_t) noexcept
{
    FreeMemory(block, kMemNewDelete);
}
// Runs when a constructor throws inside a nothrow new expression, to give the memory back.
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    FreeMemory(block, kMemNewDelete);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    FreeMemory(block, kMemNewDelete);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    FreeMemory(block, kMemNewDelete);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    FreeMemory(block, kMemNewDelete);
}
void operator delete(void* block, size_t, std::align_val_t) noexcept
{
    FreeMemory(block, kMemNewDelete);
}
void operator delete[](void* block, size_t, std::align_val_t) noexcept
{
    FreeMemory(block, kMemNewDelete);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    FreeMemory(block, kMemNewDelete);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    FreeMemory(block, kMemNewDelete);
}
