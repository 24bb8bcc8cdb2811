#pragma once

#include <mutex>
#include <unordered_set>

#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingTypes.h"

// Native records that a managed object owns through the address in its
// first instance field (property blocks, gradients). A script can write any
// value there, so an address is used only when it is found among the live
// records of the kind. The collector's finaliser thread frees records while
// the main thread looks them up, hence the lock.
template <typename T> class ScriptOwnedRecords
{
public:
    static T*& Field(ScriptingObjectPtr owner)
    {
        return *(T**)((char*)owner + g_ScriptingLayout.objectHeaderSize);
    }

    // Stores a new record in the owner's field.
    void Adopt(ScriptingObjectPtr owner, T* record)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Live.insert(record);
        }
        Field(owner) = record;
    }

    // The owner's record when it is live; null for a null owner, an empty
    // field, a freed record or an address that was never handed out.
    T* Find(ScriptingObjectPtr owner)
    {
        if (!owner)
            return nullptr;
        T* record = Field(owner);
        std::lock_guard<std::mutex> lock(m_Mutex);
        return record && m_Live.count(record) ? record : nullptr;
    }

    // Clears the owner's field and forgets its record, which the caller then
    // frees; null when there was no live record, so a second release does
    // nothing.
    T* Release(ScriptingObjectPtr owner)
    {
        T* record = Find(owner);
        if (record)
            Field(owner) = nullptr;
        return record;
    }

    // Whether the record is still live (an answer that outlived its owner
    // finds it gone).
    bool IsLive(const T* record)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Live.count(const_cast<T*>(record)) != 0;
    }

    void Forget(T* record)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Live.erase(record);
    }

private:
    std::mutex m_Mutex;
    std::unordered_set<T*> m_Live;
};
