#include "Runtime/Core/IDAllocator/IDAllocator.h"

#include <string>

#include "Runtime/Core/Logging/LogAssert.h"

IDAllocator::IDAllocator() : m_Links(kMemDynamicArray), m_Head(1)
{
    m_Links.push_back(2);
}

int32_t IDAllocator::Allocate()
{
    // After Clear the allocator starts over instead of indexing freed storage.
    if (m_Links.empty())
    {
        m_Links.push_back(2);
        m_Head = 1;
    }
    int32_t id = m_Head;
    if (size_t(id) == m_Links.size())
        m_Links.push_back(id + 1);
    m_Head = m_Links[size_t(id)];
    // A handed-out id's entry holds 0 (never a link, since links are ids of
    // at least 1), so that Free can tell a live id from one already free.
    m_Links[size_t(id)] = 0;
    return id;
}

void IDAllocator::Free(int32_t id)
{
    if (id <= 0 || size_t(id) >= m_Links.size())
    {
        ErrorString("IDAllocator: id " + std::to_string(id) + " was never handed out");
        return;
    }
    // Linking an id that is already free a second time would make the free
    // list loop through it, and Allocate hand it out again and again.
    if (m_Links[size_t(id)] != 0)
    {
        ErrorString("IDAllocator: id " + std::to_string(id) + " is already free");
        return;
    }
    m_Links[size_t(id)] = m_Head;
    m_Head = id;
}

void IDAllocator::Clear()
{
    m_Links = dynamic_array<int32_t>(kMemDynamicArray);
}
