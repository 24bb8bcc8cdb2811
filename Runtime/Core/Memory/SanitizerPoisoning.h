#pragma once

#include <cstddef>

// Under AddressSanitizer the engine's allocators mark the memory they hold
// but have not handed out (free slots, pool space, the stack's free end),
// their block headers and the padding around blocks as poisoned, and only a
// block's own bytes as addressable, so the sanitizer reports a read or
// write past a block's end, before its start or into a freed block as it
// does for the system heap's blocks. The heaps take a red zone of
// kRedZone bytes more for every block, so that every block ends in
// poisoned bytes. The allocators read and write their own records in
// poisoned memory through functions marked KORVA_NO_SANITIZE_ADDRESS.
//
// In every other build the calls compile to nothing and kRedZone is 0.
#if defined(__SANITIZE_ADDRESS__)
#define KORVA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVA_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(KORVA_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define KORVA_NO_SANITIZE_ADDRESS __attribute__((no_sanitize_address))
#else
#define KORVA_NO_SANITIZE_ADDRESS
#endif

namespace SanitizerPoisoning
{
#if defined(KORVA_ADDRESS_SANITIZER)
constexpr size_t kRedZone = 16;
inline void Poison(const void* memory, size_t bytes)
{
    __asan_poison_memory_region(memory, bytes);
}
inline void Unpoison(const void* memory, size_t bytes)
{
    __asan_unpoison_memory_region(memory, bytes);
}
#else
constexpr size_t kRedZone = 0;
inline void Poison(const void*, size_t)
{
}
inline void Unpoison(const void*, size_t)
{
}
#endif
} // namespace SanitizerPoisoning
