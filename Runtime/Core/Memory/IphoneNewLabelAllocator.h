#pragma once

#include "Runtime/Core/Memory/BaseAllocator.h"

// Serves the global operator new straight from the system heap and keeps no
// statistics. The system heap here cannot tell whether an arbitrary address
// is one of its blocks, so every block carries a 16-byte header: a tag word
// derived from the block's own address (with high bits that no user address
// has), then the offset back to the system block. The pool and stack
// allocators keep their own metadata in the word 16 bytes before a block
// and the default allocators' blocks lie in segments the segment map knows,
// so the tag test tells this allocator's blocks from theirs without a lock.
class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    static constexpr size_t kHeaderSize = 16;

    explicit IphoneNewLabelAllocator(const char* name) : BaseAllocator(name) {}

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) const override;

    // Usable bytes of the block as the system heap reports them.
    virtual size_t GetSystemBlockSize(const void* block) const;
};
