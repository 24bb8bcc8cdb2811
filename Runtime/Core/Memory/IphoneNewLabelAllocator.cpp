#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "Runtime/Core/Memory/HeapSegments.h"
#include "Runtime/Core/Memory/SanitizerPoisoning.h"

namespace
{
// Bits 48-63 set: no user-space address on this platform looks like this.
const uintptr_t kTagBits = uintptr_t(0xA11C5EED) << 32;

inline uintptr_t TagFor(const void* block)
{
    return kTagBits ^ uintptr_t(block);
}

inline uintptr_t* HeaderOf(const void* block)
{
    return reinterpret_cast<uintptr_t*>(const_cast<char*>(static_cast<const char*>(block)) -
                                        IphoneNewLabelAllocator::kHeaderSize);
}

// The tag word of any address the ownership test is asked about: in front
// of another allocator's block it is that allocator's record, which stays
// poisoned under the address sanitizer.
KORVA_NO_SANITIZE_ADDRESS inline uintptr_t TagWordOf(const void* block)
{
    return HeaderOf(block)[0];
}

inline void* SystemBlockOf(const void* block)
{
    return const_cast<char*>(static_cast<const char*>(block)) - HeaderOf(block)[1];
}

void* Tag(void* system, size_t offset)
{
    char* block = static_cast<char*>(system) + offset;
    uintptr_t* header = HeaderOf(block);
    header[0] = TagFor(block);
    header[1] = offset;
    return block;
}
} // namespace

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    // The system heap's own 16-byte alignment serves most requests; larger
    // alignments pad the block so the header still sits right before it.
    const size_t offset = alignment > kHeaderSize ? alignment : kHeaderSize;
    size_t total;
    if (AddOverflows(size, offset, &total))
        return nullptr;
    void* system = nullptr;
    if (offset == kHeaderSize)
        system = std::malloc(total);
    else if (posix_memalign(&system, alignment, total) != 0)
        system = nullptr;
    return system ? Tag(system, offset) : nullptr;
}

void* IphoneNewLabelAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (!block)
        return Allocate(size, alignment);
    const size_t offset = HeaderOf(block)[1];
    if (offset == kHeaderSize && alignment <= kHeaderSize)
    {
        size_t total;
        if (AddOverflows(size, offset, &total))
            return nullptr;
        void* system = std::realloc(SystemBlockOf(block), total);
        return system ? Tag(system, offset) : nullptr;
    }
    void* fresh = Allocate(size, alignment);
    if (!fresh)
        return nullptr;
    const size_t old = GetSystemBlockSize(block);
    std::memcpy(fresh, block, old < size ? old : size);
    Deallocate(block);
    return fresh;
}

void IphoneNewLabelAllocator::Deallocate(void* block)
{
    if (!block)
        return;
    void* system = SystemBlockOf(block);
    HeaderOf(block)[0] = 0; // a stale pointer must not pass the ownership test
    std::free(system);
}

bool IphoneNewLabelAllocator::Contains(const void* block) const
{
    // Blocks of the default allocators' segments carry no header: the word
    // before one is another block's data.
    if (!block || (uintptr_t(block) & 15) != 0 || HeapSegments::Lookup(block))
        return false;
    return TagFor(block) == TagWordOf(block);
}

size_t IphoneNewLabelAllocator::GetSystemBlockSize(const void* block) const
{
    if (!block)
        return 0;
    return malloc_usable_size(SystemBlockOf(block)) - HeaderOf(block)[1];
}
