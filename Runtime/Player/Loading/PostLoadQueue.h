#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class Object;

// Objects that become live together are post-loaded in a fixed order by
// kind: managers, assets, physics bodies, game objects and components,
// animators, terrain data, script behaviours.
class PostLoadQueue
{
public:
    static const int kQueueCount = 7;

    struct PostLoadEntry
    {
        Object* object;
        int32_t instanceID;
        int32_t classID;
    };

    explicit PostLoadQueue(MemLabel label = kMemTempAlloc);
    PostLoadQueue(const PostLoadQueue&) = delete;
    PostLoadQueue& operator=(const PostLoadQueue&) = delete;

    static int QueueOfClass(int classID);

    void Reserve(size_t count);
    void Add(Object& object);
    // Enters every queued object (read unregistered on the loading thread)
    // in the object table.
    void RegisterObjects();
    void RunSortedByInstanceID(int mode);
    void RunInExecutionOrder(int mode);
    // Runs one queue sorted by instance id.
    void RunQueueSortedByInstanceID(int queueIndex, int mode);
    void Clear(int queueIndex);
    void ClearAll();

    const dynamic_array<PostLoadEntry>& GetQueue(int index) const { return m_Queues[index]; }
    size_t GetTotalCount() const;

private:
    void Run(dynamic_array<PostLoadEntry>& queue, int mode);
    dynamic_array<PostLoadEntry> m_Queues[kQueueCount];
};

// The execution order of a script behaviour (its script's order), installed
// by the scripting layer; without it every behaviour has order 0.
typedef int (*ScriptExecutionOrderQuery)(Object& behaviour);
void SetScriptExecutionOrderQuery(ScriptExecutionOrderQuery query);
