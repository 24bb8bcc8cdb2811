#pragma once

#include <cstddef>
#include <cstdint>

// Two-level segregated fit allocator over one contiguous memory range. The
// control structure sits at the start of the range; allocation and free are
// constant time (two bit scans and list operations) and free blocks are
// merged with their physical neighbours at once.
//
// Block sizes are multiples of the pointer size, so the same rules hold with
// 32-bit and 64-bit pointers: sizes below the small-block limit share the
// first level and are split by the alignment step, larger sizes are split
// into 32 second-level classes per power of two.

typedef void* tlsf_pool;
typedef void (*tlsf_walker)(void* ptr, size_t size, int used, void* user);

namespace tlsf
{
// Derived from the pointer size: 8-byte alignment on 64-bit, 4 on 32-bit.
const size_t kAlignSizeLog2 = sizeof(void*) == 8 ? 3 : 2;
const size_t kAlignSize = size_t(1) << kAlignSizeLog2;
const int kSLIndexCountLog2 = 5;
const int kSLIndexCount = 1 << kSLIndexCountLog2;
const int kFLIndexMax = 30;
const int kFLIndexShift = kSLIndexCountLog2 + int(kAlignSizeLog2);
const int kFLIndexCount = kFLIndexMax - kFLIndexShift + 1;
const size_t kSmallBlockSize = size_t(1) << kFLIndexShift;

struct BlockHeader
{
    BlockHeader* prevPhys; // valid only while the physically previous block is free
    size_t size;           // bit 0: this block is free; bit 1: the previous block is free
    BlockHeader* nextFree; // the free-list links live in a free block's payload
    BlockHeader* prevFree;
};

struct Control
{
    BlockHeader nullBlock; // terminates every free list
    uint32_t flBitmap;
    uint32_t slBitmap[kFLIndexCount];
    BlockHeader* blocks[kFLIndexCount][kSLIndexCount];
};

// A used block costs its size word; the previous-block link overlaps the end
// of the block before it.
const size_t kBlockOverhead = sizeof(size_t);
const size_t kBlockStartOffset = offsetof(BlockHeader, size) + sizeof(size_t);
const size_t kBlockSizeMin = sizeof(BlockHeader) - sizeof(BlockHeader*);
const size_t kBlockSizeMax = size_t(1) << kFLIndexMax; // exclusive
const size_t kPoolOverhead = sizeof(Control) + 2 * kBlockOverhead;
const size_t kMinPoolSize = kPoolOverhead + kBlockSizeMin;
// The single free block of a pool must stay below the largest class.
const size_t kMaxPoolSize = kPoolOverhead + kBlockSizeMax - kAlignSize;
} // namespace tlsf

tlsf_pool tlsf_create(void* memory, size_t bytes);
void tlsf_destroy(tlsf_pool pool);
void* tlsf_malloc(tlsf_pool pool, size_t size);
void tlsf_free(tlsf_pool pool, void* ptr);
void* tlsf_realloc(tlsf_pool pool, void* ptr, size_t size);
void tlsf_walk_pool(tlsf_pool pool, tlsf_walker walker, void* user);
int tlsf_check(tlsf_pool pool);

// Size of the block behind a user address (a multiple of the alignment).
size_t tlsf_block_size(void* ptr);
