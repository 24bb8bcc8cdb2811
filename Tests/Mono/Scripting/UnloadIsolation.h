#pragma once

#include <utility>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"

// While alive, every object that existed when it was made is one that
// unloading keeps (hide flag 4), so an unload run by a test collects only
// objects the test made itself, never those other tests of the shared
// world still point at.
class UnloadIsolation
{
public:
    UnloadIsolation()
    {
        dynamic_array<Object*> all(kMemTempAlloc);
        FindObjectsOfClass(0, &all, false);
        for (Object* object : all)
        {
            m_Saved.push_back({object->GetInstanceID(), object->GetHideFlags()});
            object->SetHideFlags(object->GetHideFlags() | kKeptByUnload);
        }
    }
    ~UnloadIsolation()
    {
        for (const std::pair<int, int>& saved : m_Saved)
            if (Object* object = ObjectFromInstanceID(saved.first))
                object->SetHideFlags(saved.second);
    }
    UnloadIsolation(const UnloadIsolation&) = delete;
    UnloadIsolation& operator=(const UnloadIsolation&) = delete;

private:
    static const int kKeptByUnload = 4;
    std::vector<std::pair<int, int>> m_Saved;
};
