#include "Runtime/Core/Memory/FixedBlockPool.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/SanitizerPoisoning.h"
#include "Runtime/Core/Utilities/StartupShutdownTable.h"

namespace
{
// Every free block holds the link to the next one in its first word. Blocks
// need not be pointer-aligned (a 12-byte block size is common), so the link
// is copied bytewise.
//
// Under the address sanitizer a bubble's free blocks are poisoned; the link
// is made addressable only while the pool reads or writes it. The blocks
// keep their places side by side (no red zone between them), so an access
// past a live block is reported when it reaches a free block or the end of
// the bubble, and any access into a freed block is.
inline void* NextOf(const void* block)
{
    void* next;
    SanitizerPoisoning::Unpoison(block, sizeof(next));
    std::memcpy(&next, block, sizeof(next));
    SanitizerPoisoning::Poison(block, sizeof(next));
    return next;
}

inline void SetNext(void* block, void* next)
{
    SanitizerPoisoning::Unpoison(block, sizeof(next));
    std::memcpy(block, &next, sizeof(next));
    SanitizerPoisoning::Poison(block, sizeof(next));
}

const int kMinBlockSize = int(sizeof(void*));
} // namespace

FixedBlockPool::FixedBlockPool(bool, const char*, int blockSize, int bubbleSize, MemLabel label)
    : m_BlockSize(unsigned(blockSize < kMinBlockSize ? kMinBlockSize : blockSize)), m_BubbleSize(unsigned(bubbleSize)),
      m_BlocksPerBubble(m_BubbleSize / m_BlockSize), m_Bubbles(label), m_FreeList(nullptr), m_Label(label)
{
}

FixedBlockPool::~FixedBlockPool()
{
    FreeAllBubbles();
}

void FixedBlockPool::AllocateBubble()
{
    // A bubble smaller than one block would hold nothing.
    char* bubble =
        m_BlocksPerBubble ? static_cast<char*>(AllocateMemory(m_BubbleSize, 16, m_Label, 0, "", 104)) : nullptr;
    if (bubble)
    {
        try
        {
            m_Bubbles.push_back(bubble);
        }
        catch (const std::bad_alloc&)
        {
            FreeMemory(bubble, m_Label);
            bubble = nullptr;
        }
    }
    if (bubble)
    {
        SanitizerPoisoning::Poison(bubble, m_BubbleSize);
        // New blocks are used first, in address order.
        for (unsigned i = 0; i + 1 < m_BlocksPerBubble; ++i)
            SetNext(bubble + size_t(i) * m_BlockSize, bubble + size_t(i + 1) * m_BlockSize);
        SetNext(bubble + size_t(m_BlocksPerBubble - 1) * m_BlockSize, m_FreeList);
        m_FreeList = bubble;
    }
    if (!m_FreeList)
        EmitLogMessage("out of memory!", 0, "", 127, kLogModeError, 0, 0);
}

void* FixedBlockPool::Allocate(size_t size)
{
    if (size > m_BlockSize)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "requested larger amount than block size! requested: %d, blocksize: %d",
                      int(size), int(m_BlockSize));
        EmitLogMessage(message, 0, "", 146, kLogModeError, 0, 0);
        return nullptr;
    }
    if (!m_FreeList)
        AllocateBubble();
    if (!m_FreeList)
        return nullptr;
    void* block = m_FreeList;
    m_FreeList = NextOf(block);
    SanitizerPoisoning::Unpoison(block, m_BlockSize);
    return block;
}

void FixedBlockPool::Deallocate(void* block)
{
    if (!block)
        return;
    SanitizerPoisoning::Poison(block, m_BlockSize);
    SetNext(block, m_FreeList);
    m_FreeList = block;
}

void FixedBlockPool::FreeAllBubbles()
{
    for (void* bubble : m_Bubbles)
    {
        // The heap that takes the bubble back poisons it in its own way.
        SanitizerPoisoning::Unpoison(bubble, m_BubbleSize);
        FreeMemory(bubble, m_Label);
    }
    m_Bubbles = dynamic_array<void*>(m_Label); // releases the list's storage too
    m_FreeList = nullptr;
}

namespace
{
struct PoolRegistry
{
    FixedBlockPool** pools;
    int count;
    int capacity;
};

PoolRegistry* s_PoolRegistry = nullptr;
} // namespace

void CreatePoolRegistry()
{
    if (s_PoolRegistry)
        return;
    void* memory = AllocateMemory(sizeof(PoolRegistry), 16, kMemPoolAlloc, 0, "", __LINE__);
    if (memory)
        s_PoolRegistry = new (memory) PoolRegistry{nullptr, 0, 0};
}

void RegisterFixedBlockPool(FixedBlockPool* pool)
{
    if (!s_PoolRegistry)
    {
        ErrorString("A fixed-block pool was registered before the pool registry exists");
        return;
    }
    PoolRegistry& registry = *s_PoolRegistry;
    if (registry.count == registry.capacity)
    {
        const int capacity = registry.count ? registry.count * 2 : 1;
        FixedBlockPool** grown = static_cast<FixedBlockPool**>(
            AllocateMemory(sizeof(FixedBlockPool*) * size_t(capacity), 16, kMemPoolAlloc, 0, "", __LINE__));
        if (!grown)
            return;
        if (registry.count)
            std::memcpy(grown, registry.pools, sizeof(FixedBlockPool*) * size_t(registry.count));
        FreeMemory(registry.pools, kMemPoolAlloc);
        registry.pools = grown;
        registry.capacity = capacity;
    }
    registry.pools[registry.count++] = pool;
}

void DestroyRegisteredPools()
{
    if (!s_PoolRegistry)
        return;
    PoolRegistry& registry = *s_PoolRegistry;
    for (int i = 0; i < registry.count; ++i)
    {
        KORVA_DELETE(registry.pools[i], kMemPoolAlloc);
        registry.pools[i] = nullptr;
    }
    FreeMemory(registry.pools, kMemPoolAlloc);
    FreeMemory(s_PoolRegistry, kMemPoolAlloc);
    s_PoolRegistry = nullptr;
}

int GetRegisteredPoolCount()
{
    return s_PoolRegistry ? s_PoolRegistry->count : -1;
}

namespace
{
// The registry is made once the memory system is up and freed, with every
// registered pool, before it goes down.
struct PoolRegistryStartup
{
    PoolRegistryStartup() { RegisterStartupShutdownPair(CreatePoolRegistry, DestroyRegisteredPools, 0); }
} s_PoolRegistryStartup;
} // namespace
