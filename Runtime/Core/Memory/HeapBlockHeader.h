#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Memory/SanitizerPoisoning.h"

// The header in front of every block of the pool heap allocator: one word
// holding (requested size << 1) | gap flag. When the gap flag is set, the
// word before the header holds the number of gap bytes between the start of
// the underlying memory and the header. The underlying memory is aligned to
// the word size, so a non-zero gap always leaves room for that word.
//
// The word 16 bytes before a pool block is therefore always the gap count,
// a TLSF size word or the zero second word of a low-level header: never a
// pointer-sized tag with high bits set, which the new/delete allocator's
// ownership test relies on. (Blocks of the default allocators have no
// header; that test asks the segment map about them first.)
//
// Under the address sanitizer the header and gap stay poisoned: they are
// read and written only here.
namespace HeapBlockHeader
{
const size_t kHeaderSize = sizeof(size_t);

// Bytes to take from the underlying memory for a block of `size` bytes at
// `alignment` (header plus worst-case gap); false when it overflows.
inline bool RealSize(size_t size, size_t alignment, size_t* real)
{
    return !__builtin_add_overflow(size, alignment + kHeaderSize - 1, real);
}

inline size_t GapFor(const void* memory, size_t alignment)
{
    return size_t(-(intptr_t(memory) + intptr_t(kHeaderSize))) & (alignment - 1);
}

inline size_t* HeaderOf(const void* block)
{
    return reinterpret_cast<size_t*>(const_cast<char*>(static_cast<const char*>(block)) - kHeaderSize);
}

KORVA_NO_SANITIZE_ADDRESS inline size_t RequestedSize(const void* block)
{
    return *HeaderOf(block) >> 1;
}

KORVA_NO_SANITIZE_ADDRESS inline size_t Gap(const void* block)
{
    size_t* header = HeaderOf(block);
    return (*header & 1) ? header[-1] : 0;
}

KORVA_NO_SANITIZE_ADDRESS inline void* UnderlyingMemory(const void* block)
{
    return const_cast<char*>(static_cast<const char*>(block)) - Gap(block) - kHeaderSize;
}

// Writes the header at memory + gap and returns the user block.
KORVA_NO_SANITIZE_ADDRESS inline void* Place(void* memory, size_t gap, size_t size)
{
    char* headerAddress = static_cast<char*>(memory) + gap;
    size_t* header = reinterpret_cast<size_t*>(headerAddress);
    *header = (size << 1) | (gap ? 1 : 0);
    if (gap)
        header[-1] = gap;
    return headerAddress + kHeaderSize;
}
} // namespace HeapBlockHeader
