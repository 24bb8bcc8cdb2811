#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

// Hands out small positive integer ids and takes them back for reuse; 0 is
// never handed out. Entry i of the link array holds the id to hand out
// after i while i is free, and 0 while i is handed out.
class IDAllocator
{
public:
    IDAllocator();

    int32_t Allocate();
    // Ids outside the range handed out so far, and ids already free, are
    // refused with an error.
    void Free(int32_t id);
    // Frees the storage; a later Allocate starts over from 1.
    void Clear();

private:
    dynamic_array<int32_t> m_Links;
    int32_t m_Head;
};
