/*
 * Keeps elements in one contiguous block taken from the memory manager under the array's label.
 * Methods that add elements go through grow or reserve, and both end in reallocate, the one place
 * that allocates. An external buffer is replaced by an owned copy the first time the array adds to
 * it. Any reallocation invalidates pointers, references and iterators into the array. Element
 * access is not range-checked.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Memory/MemoryManager.h"

// The engine's growable array: data, memory label, size and capacity. The
// top bit of the capacity marks storage the array does not own (an external
// buffer it must neither free nor grow in place).
template <typename T, size_t Align = (alignof(T) > 16 ? alignof(T) : 16)>
class dynamic_array
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    // An external buffer of 8 elements stores 8 with this bit set: capacity() masks it out and
    // returns 8, while owns_data() returns false.
    static const size_t kNotOwnedBit = size_t(1) << (sizeof(size_t) * 8 - 1);

    explicit dynamic_array(MemLabel label = kMemDynamicArray) : m_Label(label) {}
    dynamic_array(size_t count, const T& value, MemLabel label = kMemDynamicArray) : m_Label(label)
    {
        resize(count, value);
    }
    dynamic_array(const dynamic_array& other) : m_Label(other.m_Label) { assign(other.begin(), other.end()); }
    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        // Null data with capacity 0 is the empty owned state, so the source can be destroyed or
        // reused and frees nothing.
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    ~dynamic_array() { release(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        // Only the elements are copied; the array keeps its own label, unlike the copy
        // constructor, which takes the other's.
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            release();
            m_Data = other.m_Data;
            // The label must travel with the storage, because the block is later freed under it.
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    // Uses an external buffer of `count` elements without taking ownership.
    void assign_external(T* begin, size_t count)
    {
        // Frees the old storage first, so the new buffer must not lie inside it.
        release();
        m_Data = begin;
        m_Size = count;
        m_Capacity = count | kNotOwnedBit;
    }

    template <typename It>
    void assign(It first, It last)
    {
        // Destroys the current elements before reading the range, so the range must not come from
        // this array.
        clear();
        reserve(size_t(last - first));
        for (; first != last; ++first)
            push_back(*first);
    }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity & ~kNotOwnedBit; }
    bool owns_data() const { return (m_Capacity & kNotOwnedBit) == 0; }
    MemLabel label() const { return m_Label; }
    void set_label(MemLabel label) { m_Label = label; }

    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }

    void reserve(size_t count)
    {
        // Allocates exactly the requested count, without doubling. External storage is always
        // replaced, and the new block is never smaller than the current size.
        if (count > capacity() || !owns_data())
            reallocate(count > m_Size ? count : m_Size);
    }

    void push_back(const T& value)
    {
        if (m_Size == capacity() || !owns_data())
        {
            T copy(value); // the value may live inside this array
            grow(m_Size + 1);
            new (m_Data + m_Size) T(std::move(copy));
        }
        else
            new (m_Data + m_Size) T(value);
        ++m_Size;
    }

    template <typename... Args>
    T& emplace_back(Args&&... args)
    {
        // Growth happens before the construction, so the arguments must not refer to elements of
        // this array.
        grow(m_Size + 1);
        new (m_Data + m_Size) T(std::forward<Args>(args)...);
        return m_Data[m_Size++];
    }

    void pop_back()
    {
        // The array must not be empty, or the size would wrap around.
        --m_Size;
        m_Data[m_Size].~T();
    }

    void resize(size_t count, const T& value = T())
    {
        if (count < m_Size)
        {
            for (size_t i = count; i < m_Size; ++i)
                m_Data[i].~T();
            m_Size = count;
            return;
        }
        // Goes through grow, so capacity may exceed the request: from capacity 8, resizing to 10
        // allocates 16.
        grow(count);
        for (size_t i = m_Size; i < count; ++i)
            new (m_Data + i) T(value);
        m_Size = count;
    }

    iterator insert(iterator pos, const T& value)
    {
        // The position is kept as an index because push_back may move the storage. The new element
        // is then swapped down from the end: inserting 3 at index 2 of 1, 2, 4 gives 1, 2, 4, 3
        // and then 1, 2, 3, 4.
        size_t index = size_t(pos - m_Data);
        push_back(value);
        for (size_t i = m_Size - 1; i > index; --i)
            std::swap(m_Data[i], m_Data[i - 1]);
        return m_Data + index;
    }

    iterator erase(iterator pos) { return erase(pos, pos + 1); }
    iterator erase(iterator first, iterator last)
    {
        size_t index = size_t(first - m_Data);
        size_t count = size_t(last - first);
        // Moves the tail down, then destroys the leftovers at the end. Erasing b and c from a, b,
        // c, d, e leaves a, d, e with size 3; capacity is unchanged.
        for (size_t i = index; i + count < m_Size; ++i)
            m_Data[i] = std::move(m_Data[i + count]);
        for (size_t i = m_Size - count; i < m_Size; ++i)
            m_Data[i].~T();
        m_Size -= count;
        return m_Data + index;
    }

    void clear()
    {
        // Elements in an external buffer belong to its owner, so they are forgotten, not
        // destroyed.
        if (!owns_data())
        {
            m_Size = 0;
            return;
        }
        for (size_t i = 0; i < m_Size; ++i)
            m_Data[i].~T();
        m_Size = 0;
    }

private:
    void grow(size_t needed)
    {
        if (needed <= capacity() && owns_data())
            return;
        // Doubling keeps repeated appends cheap: single pushes onto an empty array give capacities
        // 1, 2, 4, 8. The needed size wins when doubling is not enough.
        size_t cap = capacity() * 2;
        reallocate(cap > needed ? cap : needed);
    }

    // The count must be at least the current size, since all elements are carried over.
    void reallocate(size_t count)
    {
        T* fresh = static_cast<T*>(AllocateMemory(count * sizeof(T), Align, m_Label, 0, "", __LINE__));
        if (!fresh)
            throw std::bad_alloc();
        if (owns_data())
        {
            for (size_t i = 0; i < m_Size; ++i)
            {
                new (fresh + i) T(std::move(m_Data[i]));
                m_Data[i].~T();
            }
            if (m_Data)
                FreeMemory(m_Data, m_Label);
        }
        else
        {
            // External storage stays as it is: copy out of it.
            for (size_t i = 0; i < m_Size; ++i)
                new (fresh + i) T(m_Data[i]);
        }
        m_Data = fresh;
        // Stored without the top bit, which marks the storage as owned from here on.
        m_Capacity = count;
    }

    void release()
    {
        if (owns_data())
        {
            clear();
            if (m_Data)
                FreeMemory(m_Data, m_Label);
        }
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    T* m_Data = nullptr;
    MemLabel m_Label;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};
