/*
 * Defines the hash map from instance id to object pointer, built from a bit-mixing hash and an
 * allocator that sends the bucket array to the engine's memory manager. The map stores plain
 * pointers, so erasing an entry or destroying the map deletes no object. As a dense_hash_map it
 * needs set_empty_key before the first insert and set_deleted_key before the first erase, with two
 * different ids that no object uses.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Memory/MemoryManager.h"

class Object;

// Robert Jenkins' 32-bit integer hash.
struct InstanceIDHashFunctor
{
    size_t operator()(int32_t id) const
    {
        // Unsigned, so that negative ids convert and the sums wrap with defined results, and the
        // right shifts bring in zeros.
        uint32_t a = uint32_t(id);
        a = (a + 0x7ED55D16u) + (a << 12);
        a = (a ^ 0xC761C23Cu) ^ (a >> 19);
        a = (a + 0x165667B1u) + (a << 5);
        a = (a + 0xD3A2646Cu) ^ (a << 9);
        a = (a + 0xFD7046C5u) + (a << 3);
        a = (a ^ 0xB55A4F09u) ^ (a >> 16);
        return a;
    }
};

// Bucket storage of the table, under the STL label with 16-byte alignment.
template <class T> class ObjectTableAllocator
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    template <class U> struct rebind
    {
        typedef ObjectTableAllocator<U> other;
    };

    ObjectTableAllocator() {}
    template <class U> ObjectTableAllocator(const ObjectTableAllocator<U>&) {}
    pointer allocate(size_type n, const_pointer = 0)
    {
        return static_cast<pointer>(AllocateMemory(n * sizeof(T), 16, kMemSTL, 0, "", __LINE__));
    }
    void deallocate(pointer p, size_type) { FreeMemory(p, kMemSTL); }
    size_type max_size() const { return std::numeric_limits<size_type>::max() / sizeof(T); }
    void construct(pointer p, const T& value) { new (p) T(value); }
    void destroy(pointer p) { p->~T(); }
    // The allocator has no state: a block from one instance may be freed through another.
    bool operator==(const ObjectTableAllocator&) const { return true; }
    bool operator!=(const ObjectTableAllocator&) const { return false; }
};

// The object table's map: instance id -> object.
typedef google::dense_hash_map<int32_t, Object*, InstanceIDHashFunctor, std::equal_to<int32_t>,
                               ObjectTableAllocator<std::pair<const int32_t, Object*>>>
    InstanceIDMap;
