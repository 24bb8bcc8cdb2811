#pragma once

#include <unordered_set>

// The native records that managed objects hold by address. A managed field
// is script-reachable memory, so its value is only a key: it is looked up
// among the records this set made and still owns, and an address that is not
// one of them (stale, forged or zero) finds nothing. Main thread only, except
// that a finalizer may remove its own record.
template <typename T> class LiveHandles
{
public:
    T* Add(T* record)
    {
        if (record)
            m_Live.insert(record);
        return record;
    }
    // The record when it is live, else null.
    T* Find(const void* address) const
    {
        auto it = m_Live.find(static_cast<const T*>(address));
        return it == m_Live.end() ? nullptr : const_cast<T*>(*it);
    }
    // Removes and returns the record when it is live.
    T* Take(const void* address)
    {
        T* record = Find(address);
        if (record)
            m_Live.erase(record);
        return record;
    }
    size_t Size() const { return m_Live.size(); }

private:
    std::unordered_set<const T*> m_Live;
};
