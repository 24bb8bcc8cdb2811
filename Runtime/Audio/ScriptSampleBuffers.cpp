/*
 * Looks up or creates one script array per element count, in separate maps for clip reads and
 * filters, and frees the handles on destruction.
 */
#include "Runtime/Audio/ScriptSampleBuffers.h"

namespace
{
// Shared by every instance; until SetHooks supplies a maker, GetArray returns null.
ScriptSampleBuffers::Hooks s_Hooks = {nullptr, nullptr};
}

void ScriptSampleBuffers::SetHooks(const Hooks& hooks)
{
    s_Hooks = hooks;
}

ScriptSampleBuffers::ScriptSampleBuffers(int clipReadCapacity, int filterCapacity)
    : m_ClipReadCapacity(clipReadCapacity), m_FilterCapacity(filterCapacity)
{
}

ScriptSampleBuffers::~ScriptSampleBuffers()
{
    // Only handles are given back; the array pointers are not freed here.
    for (auto* arrays : {&m_ClipReadArrays, &m_FilterArrays})
        for (auto& entry : *arrays)
            if (s_Hooks.freeHandle)
                s_Hooks.freeHandle(entry.second.second);
}

void* ScriptSampleBuffers::GetArray(std::map<int, std::pair<void*, unsigned>>& arrays, int count, int capacity)
{
    if (count <= 0 || count > capacity || !s_Hooks.createPinnedFloatArray)
        return nullptr;
    auto it = arrays.find(count);
    if (it != arrays.end())
        return it->second.first;
    unsigned handle = 0;
    void* array = s_Hooks.createPinnedFloatArray(count, &handle);
    // A failed creation is not stored, so the next request for this count tries again.
    if (!array)
        return nullptr;
    arrays[count] = {array, handle};
    return array;
}

void* ScriptSampleBuffers::GetClipReadArray(int count)
{
    return GetArray(m_ClipReadArrays, count, m_ClipReadCapacity);
}

void* ScriptSampleBuffers::GetFilterArray(int count)
{
    return GetArray(m_FilterArrays, count, m_FilterCapacity);
}
