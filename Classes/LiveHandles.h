#pragma once

#include <mutex>
#include <unordered_set>

// The native records that managed objects hold by address. A managed field
// is script-reachable memory, so its value is only a key: it is looked up
// among the records this set made and still owns, and an address that is not
// one of them (stale, forged or zero) finds nothing. The set is guarded by
// its own lock, as finalizers remove their records on the collector's
// thread; a record itself is used only by the one managed object that names
// it.
template <typename T> class LiveHandles
{
public:
    T* Add(T* record)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (record)
            m_Live.insert(record);
        return record;
    }
    // The record when it is live, else null.
    T* Find(const void* address) const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto it = m_Live.find(static_cast<const T*>(address));
        return it == m_Live.end() ? nullptr : const_cast<T*>(*it);
    }
    // Removes and returns the record when it is live.
    T* Take(const void* address)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto it = m_Live.find(static_cast<const T*>(address));
        if (it == m_Live.end())
            return nullptr;
        T* record = const_cast<T*>(*it);
        m_Live.erase(it);
        return record;
    }

private:
    mutable std::mutex m_Lock;
    std::unordered_set<const T*> m_Live;
};
