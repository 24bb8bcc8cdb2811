#include "Runtime/Player/DelayedCalls/FixedSizePool.h"

#include <cstdlib>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

FixedSizePool::~FixedSizePool()
{
    while (m_Blocks)
    {
        Block* next = m_Blocks->next;
        FreeMemory(m_Blocks, m_Label);
        m_Blocks = next;
    }
}

void* FixedSizePool::Allocate(size_t elementSize)
{
    if (m_ElementSize == 0)
    {
        // Elements keep pointer alignment inside the block.
        m_ElementSize = (elementSize + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    }
    else if (elementSize > m_ElementSize)
    {
        ErrorString(std::string("Pool '") + m_Name + "' asked for an element larger than its element size");
        std::abort();
    }

    if (!m_Free)
    {
        const size_t header = alignof(std::max_align_t) > sizeof(Block) ? alignof(std::max_align_t) : sizeof(Block);
        size_t count = (m_BlockSize - header) / m_ElementSize;
        if (count == 0)
            count = 1;
        char* memory = static_cast<char*>(
            AllocateMemory(header + count * m_ElementSize, alignof(std::max_align_t), m_Label, 0, __FILE__, __LINE__));
        if (!memory)
            throw std::bad_alloc();
        Block* block = reinterpret_cast<Block*>(memory);
        block->next = m_Blocks;
        m_Blocks = block;
        m_BlockCount++;
        // Thread the new elements onto the free list, lowest address first.
        for (size_t i = count; i-- > 0;)
        {
            FreeNode* node = reinterpret_cast<FreeNode*>(memory + header + i * m_ElementSize);
            node->next = m_Free;
            m_Free = node;
        }
    }
    FreeNode* node = m_Free;
    m_Free = node->next;
    return node;
}

void FixedSizePool::Deallocate(void* element)
{
    FreeNode* node = static_cast<FreeNode*>(element);
    node->next = m_Free;
    m_Free = node;
}
