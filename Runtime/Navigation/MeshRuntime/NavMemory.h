#pragma once

#include <cstddef>

// Every block of the navigation runtime is taken and given back through
// these three hooks, under the Navigation memory label with alignment 16.
void* NavMemAlloc(size_t size);
// Keeps the old contents up to the smaller size; null when the block cannot
// grow, the old block then stays valid.
void* NavMemRealloc(void* block, size_t size);
void NavMemFree(void* block);

// Constructs and destroys objects in navigation memory.
template <class T, class... Args> T* NavNew(Args&&... args)
{
    void* block = NavMemAlloc(sizeof(T));
    return block ? new (block) T(static_cast<Args&&>(args)...) : nullptr;
}

template <class T> void NavDelete(T* object)
{
    if (!object)
        return;
    object->~T();
    NavMemFree(object);
}
