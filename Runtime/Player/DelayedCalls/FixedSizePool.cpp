#include "Runtime/Player/DelayedCalls/FixedSizePool.h"

#include <cstdlib>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/FixedBlockPool.h"
#include "Runtime/Core/Memory/MemoryManager.h"

FixedSizePool::~FixedSizePool()
{
    if (m_Pool)
        KORVA_DELETE(m_Pool, m_Label);
}

void* FixedSizePool::Allocate(size_t elementSize)
{
    if (!m_Pool)
        m_Pool = KORVA_NEW(FixedBlockPool, m_Label, false, m_Name, int(elementSize), int(m_BubbleSize), m_Label);
    else if (elementSize > m_Pool->GetBlockSize())
    {
        ErrorString(std::string("Pool '") + m_Name + "' asked for an element larger than its element size");
        std::abort();
    }
    void* block = m_Pool->AllocateBlock();
    if (!block)
        throw std::bad_alloc();
    return block;
}

void FixedSizePool::Deallocate(void* element)
{
    m_Pool->Deallocate(element);
}

size_t FixedSizePool::GetBlockCount() const
{
    return m_Pool ? m_Pool->GetBubbleCount() : 0;
}
