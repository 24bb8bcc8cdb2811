#include "Runtime/Core/Memory/tlsf.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"

using namespace tlsf;

namespace
{
const size_t kFreeBit = 1;
const size_t kPrevFreeBit = 2;

static_assert(kSLIndexCount <= 32, "second-level bitmaps are 32-bit");
static_assert(kFLIndexCount <= 32, "the first-level bitmap is 32-bit");
static_assert(sizeof(Control) % kAlignSize == 0, "blocks must start aligned after the control structure");

inline int FindFirstSet(uint32_t word)
{
    return word ? __builtin_ctz(word) : -1;
}

inline int FindLastSet(size_t word)
{
    return word ? int(sizeof(size_t) * 8 - 1) - __builtin_clzl(word) : -1;
}

inline size_t BlockSize(const BlockHeader* block)
{
    return block->size & ~(kFreeBit | kPrevFreeBit);
}

inline void SetBlockSize(BlockHeader* block, size_t size)
{
    block->size = size | (block->size & (kFreeBit | kPrevFreeBit));
}

inline bool IsLast(const BlockHeader* block)
{
    return BlockSize(block) == 0;
}
inline bool IsFree(const BlockHeader* block)
{
    return (block->size & kFreeBit) != 0;
}
inline void SetFree(BlockHeader* block)
{
    block->size |= kFreeBit;
}
inline void SetUsed(BlockHeader* block)
{
    block->size &= ~kFreeBit;
}
inline bool IsPrevFree(const BlockHeader* block)
{
    return (block->size & kPrevFreeBit) != 0;
}
inline void SetPrevFree(BlockHeader* block)
{
    block->size |= kPrevFreeBit;
}
inline void SetPrevUsed(BlockHeader* block)
{
    block->size &= ~kPrevFreeBit;
}

inline BlockHeader* BlockFromPtr(const void* ptr)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(ptr)) - kBlockStartOffset);
}

inline void* BlockToPtr(const BlockHeader* block)
{
    return const_cast<char*>(reinterpret_cast<const char*>(block)) + kBlockStartOffset;
}

inline BlockHeader* OffsetToBlock(const void* ptr, ptrdiff_t offset)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(ptr)) + offset);
}

inline BlockHeader* BlockNext(const BlockHeader* block)
{
    return OffsetToBlock(BlockToPtr(block), ptrdiff_t(BlockSize(block)) - ptrdiff_t(kBlockOverhead));
}

inline BlockHeader* BlockLinkNext(BlockHeader* block)
{
    BlockHeader* next = BlockNext(block);
    next->prevPhys = block;
    return next;
}

inline void MarkAsFree(BlockHeader* block)
{
    BlockHeader* next = BlockLinkNext(block);
    SetPrevFree(next);
    SetFree(block);
}

inline void MarkAsUsed(BlockHeader* block)
{
    BlockHeader* next = BlockNext(block);
    SetPrevUsed(next);
    SetUsed(block);
}

inline size_t AlignUp(size_t x, size_t align)
{
    return (x + (align - 1)) & ~(align - 1);
}

// Request size as a block size: rounded up to the alignment, at least the
// minimum block; 0 for a request that no block can serve.
inline size_t AdjustRequestSize(size_t size)
{
    if (size == 0 || size >= kBlockSizeMax)
        return 0;
    size_t aligned = AlignUp(size, kAlignSize);
    return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

inline void MappingInsert(size_t size, int* fli, int* sli)
{
    if (size < kSmallBlockSize)
    {
        *fli = 0;
        *sli = int(size / kAlignSize);
    }
    else
    {
        int f = FindLastSet(size);
        *sli = int(size >> (f - kSLIndexCountLog2)) ^ (1 << kSLIndexCountLog2);
        *fli = f - (kFLIndexShift - 1);
    }
}

// Rounds the request up to the next class boundary so that any block found
// in the class fits.
inline void MappingSearch(size_t size, int* fli, int* sli)
{
    if (size >= size_t(kSLIndexCount))
        size += (size_t(1) << (FindLastSet(size) - kSLIndexCountLog2)) - 1;
    MappingInsert(size, fli, sli);
}

BlockHeader* SearchSuitableBlock(Control* control, int* fli, int* sli)
{
    int fl = *fli;
    int sl = *sli;
    if (fl >= kFLIndexCount)
        return nullptr;
    uint32_t slMap = control->slBitmap[fl] & (~0u << sl);
    if (!slMap)
    {
        uint32_t flMap = fl + 1 < 32 ? control->flBitmap & (~0u << (fl + 1)) : 0;
        if (!flMap)
            return nullptr;
        fl = FindFirstSet(flMap);
        *fli = fl;
        slMap = control->slBitmap[fl];
    }
    sl = FindFirstSet(slMap);
    *sli = sl;
    return control->blocks[fl][sl];
}

void RemoveFreeBlock(Control* control, BlockHeader* block, int fl, int sl)
{
    BlockHeader* prev = block->prevFree;
    BlockHeader* next = block->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    if (control->blocks[fl][sl] == block)
    {
        control->blocks[fl][sl] = next;
        if (next == &control->nullBlock)
        {
            control->slBitmap[fl] &= ~(1u << sl);
            if (!control->slBitmap[fl])
                control->flBitmap &= ~(1u << fl);
        }
    }
}

void InsertFreeBlock(Control* control, BlockHeader* block, int fl, int sl)
{
    BlockHeader* current = control->blocks[fl][sl];
    block->nextFree = current;
    block->prevFree = &control->nullBlock;
    current->prevFree = block;
    control->blocks[fl][sl] = block;
    control->flBitmap |= 1u << fl;
    control->slBitmap[fl] |= 1u << sl;
}

void BlockRemove(Control* control, BlockHeader* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), &fl, &sl);
    RemoveFreeBlock(control, block, fl, sl);
}

void BlockInsert(Control* control, BlockHeader* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), &fl, &sl);
    InsertFreeBlock(control, block, fl, sl);
}

inline bool BlockCanSplit(const BlockHeader* block, size_t size)
{
    return BlockSize(block) >= sizeof(BlockHeader) + size;
}

// Cuts the block to `size`; the rest becomes a free block behind it.
BlockHeader* BlockSplit(BlockHeader* block, size_t size)
{
    BlockHeader* remaining = OffsetToBlock(BlockToPtr(block), ptrdiff_t(size) - ptrdiff_t(kBlockOverhead));
    size_t remainSize = BlockSize(block) - (size + kBlockOverhead);
    remaining->size = 0;
    SetBlockSize(remaining, remainSize);
    SetBlockSize(block, size);
    MarkAsFree(remaining);
    return remaining;
}

// Joins `block` onto the physically previous free block `prev`.
BlockHeader* BlockAbsorb(BlockHeader* prev, BlockHeader* block)
{
    prev->size += BlockSize(block) + kBlockOverhead;
    BlockLinkNext(prev);
    return prev;
}

BlockHeader* BlockMergePrev(Control* control, BlockHeader* block)
{
    if (IsPrevFree(block))
    {
        BlockHeader* prev = block->prevPhys;
        BlockRemove(control, prev);
        block = BlockAbsorb(prev, block);
    }
    return block;
}

BlockHeader* BlockMergeNext(Control* control, BlockHeader* block)
{
    BlockHeader* next = BlockNext(block);
    if (IsFree(next))
    {
        BlockRemove(control, next);
        block = BlockAbsorb(block, next);
    }
    return block;
}

void BlockTrimFree(Control* control, BlockHeader* block, size_t size)
{
    if (BlockCanSplit(block, size))
    {
        BlockHeader* remaining = BlockSplit(block, size);
        BlockLinkNext(block);
        SetPrevFree(remaining);
        BlockInsert(control, remaining);
    }
}

void BlockTrimUsed(Control* control, BlockHeader* block, size_t size)
{
    if (BlockCanSplit(block, size))
    {
        BlockHeader* remaining = BlockSplit(block, size);
        SetPrevUsed(remaining);
        remaining = BlockMergeNext(control, remaining);
        BlockInsert(control, remaining);
    }
}

BlockHeader* BlockLocateFree(Control* control, size_t size)
{
    int fl = 0, sl = 0;
    MappingSearch(size, &fl, &sl);
    BlockHeader* block = SearchSuitableBlock(control, &fl, &sl);
    if (block && block != &control->nullBlock)
    {
        RemoveFreeBlock(control, block, fl, sl);
        return block;
    }
    return nullptr;
}

void* BlockPrepareUsed(Control* control, BlockHeader* block, size_t size)
{
    if (!block)
        return nullptr;
    BlockTrimFree(control, block, size);
    MarkAsUsed(block);
    return BlockToPtr(block);
}

BlockHeader* FirstPoolBlock(tlsf_pool pool)
{
    // The first block's size word is the first word after the control
    // structure; its previous-block link overlaps the control's last word.
    return OffsetToBlock(pool, ptrdiff_t(sizeof(Control)) - ptrdiff_t(kBlockOverhead));
}
} // namespace

tlsf_pool tlsf_create(void* memory, size_t bytes)
{
    bytes &= ~(kAlignSize - 1);
    if (bytes < kMinPoolSize || bytes > kMaxPoolSize)
    {
        ConsolePrint("tlsf_create: Pool size must be between %u and %u bytes.\n", unsigned(kMinPoolSize),
                     unsigned(kMaxPoolSize));
        return nullptr;
    }

    Control* control = static_cast<Control*>(memory);
    control->nullBlock.prevPhys = nullptr;
    control->nullBlock.size = 0;
    control->nullBlock.nextFree = &control->nullBlock;
    control->nullBlock.prevFree = &control->nullBlock;
    control->flBitmap = 0;
    for (int i = 0; i < kFLIndexCount; ++i)
    {
        control->slBitmap[i] = 0;
        for (int j = 0; j < kSLIndexCount; ++j)
            control->blocks[i][j] = &control->nullBlock;
    }

    BlockHeader* block = FirstPoolBlock(control);
    block->size = 0;
    SetBlockSize(block, bytes - kPoolOverhead);
    SetFree(block);
    SetPrevUsed(block);
    BlockInsert(control, block);

    // Zero-size used sentinel at the end.
    BlockHeader* sentinel = BlockLinkNext(block);
    sentinel->size = 0;
    SetUsed(sentinel);
    SetPrevFree(sentinel);
    return control;
}

void tlsf_destroy(tlsf_pool) {}

void* tlsf_malloc(tlsf_pool pool, size_t size)
{
    Control* control = static_cast<Control*>(pool);
    size_t adjusted = AdjustRequestSize(size);
    if (!adjusted)
        return nullptr;
    BlockHeader* block = BlockLocateFree(control, adjusted);
    return BlockPrepareUsed(control, block, adjusted);
}

void tlsf_free(tlsf_pool pool, void* ptr)
{
    if (!ptr)
        return;
    Control* control = static_cast<Control*>(pool);
    BlockHeader* block = BlockFromPtr(ptr);
    MarkAsFree(block);
    block = BlockMergePrev(control, block);
    block = BlockMergeNext(control, block);
    BlockInsert(control, block);
}

void* tlsf_realloc(tlsf_pool pool, void* ptr, size_t size)
{
    Control* control = static_cast<Control*>(pool);
    if (ptr && size == 0)
    {
        tlsf_free(pool, ptr);
        return nullptr;
    }
    if (!ptr)
        return tlsf_malloc(pool, size);

    size_t adjusted = AdjustRequestSize(size);
    if (!adjusted)
        return nullptr;

    BlockHeader* block = BlockFromPtr(ptr);
    BlockHeader* next = BlockNext(block);
    size_t current = BlockSize(block);
    size_t combined = current + BlockSize(next) + kBlockOverhead;

    if (adjusted > current && (!IsFree(next) || adjusted > combined))
    {
        void* fresh = tlsf_malloc(pool, size);
        if (fresh)
        {
            std::memcpy(fresh, ptr, current < size ? current : size);
            tlsf_free(pool, ptr);
        }
        return fresh;
    }

    if (adjusted > current)
    {
        BlockMergeNext(control, block);
        MarkAsUsed(block);
    }
    BlockTrimUsed(control, block, adjusted);
    return ptr;
}

void tlsf_walk_pool(tlsf_pool pool, tlsf_walker walker, void* user)
{
    BlockHeader* block = FirstPoolBlock(pool);
    while (block && !IsLast(block))
    {
        if (walker)
            walker(BlockToPtr(block), BlockSize(block), !IsFree(block), user);
        else
            ConsolePrint("\t%p %s size: %x (%p)\n", BlockToPtr(block), IsFree(block) ? "free" : "used",
                         unsigned(BlockSize(block)), static_cast<void*>(block));
        block = BlockNext(block);
    }
}

int tlsf_check(tlsf_pool pool)
{
    Control* control = static_cast<Control*>(pool);
    int status = 0;
    for (int i = 0; i < kFLIndexCount; ++i)
    {
        for (int j = 0; j < kSLIndexCount; ++j)
        {
            const bool flBit = (control->flBitmap & (1u << i)) != 0;
            const uint32_t slList = control->slBitmap[i];
            const bool slBit = (slList & (1u << j)) != 0;
            BlockHeader* block = control->blocks[i][j];

            if (slBit && !flBit)
                --status; // a used second-level list under an empty first level
            if (slBit != (block != &control->nullBlock))
                --status; // the bitmap disagrees with the list
            if (j == 0 && flBit && !slList)
                --status; // a first-level bit over empty lists

            while (block != &control->nullBlock)
            {
                if (!IsFree(block))
                    --status;
                if (IsPrevFree(block))
                    --status; // free blocks are always merged with a free predecessor
                if (!IsPrevFree(BlockNext(block)))
                    --status;
                if (BlockSize(block) < kBlockSizeMin)
                    --status;
                int fli, sli;
                MappingInsert(BlockSize(block), &fli, &sli);
                if (fli != i || sli != j)
                    --status;
                block = block->nextFree;
            }
        }
    }

    // Every block's previous-free bit must match the block before it.
    BlockHeader* block = FirstPoolBlock(pool);
    bool prevFree = false;
    while (true)
    {
        if (IsPrevFree(block) != prevFree)
            --status;
        if (IsLast(block))
            break;
        prevFree = IsFree(block);
        block = BlockNext(block);
    }
    return status;
}

size_t tlsf_block_size(void* ptr)
{
    return ptr ? BlockSize(BlockFromPtr(ptr)) : 0;
}
