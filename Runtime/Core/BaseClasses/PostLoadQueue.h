#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class Object;

// Objects that become live together (a file integrated from the loading
// thread, a level's objects, a cloned hierarchy, an activated game object's
// components) are post-loaded in a fixed order by kind, one queue per kind:
// managers, assets, physics bodies, game objects and components, animators,
// terrain data, script behaviours.
class PostLoadQueue
{
public:
    static const int kQueueCount = 7;
    static const int kManagerQueue = 0;
    static const int kScriptBehaviourQueue = kQueueCount - 1;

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

    // Reserves room in every queue but the managers' (there are few managers).
    void Reserve(size_t count);
    void Add(Object& object);
    // Enters every queued object (read unregistered on the loading thread)
    // in the object table.
    void RegisterObjects();
    // Every queue in turn, each sorted by instance id (lower first).
    void RunSortedByInstanceID(int mode);
    // Every queue in turn in the order of addition, except the script
    // behaviours: by execution order, ties with the higher instance id first.
    void RunInExecutionOrder(int mode);
    // Runs one queue sorted by instance id.
    void RunQueueSortedByInstanceID(int queueIndex, int mode);
    // Empties one queue and releases its memory, so a later full run skips it.
    void Clear(int queueIndex);
    void ClearAll();

    const dynamic_array<PostLoadEntry>& GetQueue(int index) const { return m_Queues[index]; }
    size_t GetTotalCount() const;

private:
    static bool IsValidQueueIndex(int queueIndex, const char* operation);
    void Run(dynamic_array<PostLoadEntry>& queue, int mode);
    dynamic_array<PostLoadEntry> m_Queues[kQueueCount];
};

// The repair of a loaded object before any object of its queue is
// post-loaded (its kind's own checks that others' load steps rely on; a
// game object's transform, which every component may read there). It may
// add objects to the queue. Installed by the game-object layer; run by
// RunSortedByInstanceID for objects read from a file.
typedef void (*LoadedObjectRepair)(Object& object, PostLoadQueue& queue);
void SetLoadedObjectRepair(LoadedObjectRepair repair);

// The execution order of a script behaviour (its script's order), installed
// by the scripting layer; without it every behaviour has order 0.
typedef int (*ScriptExecutionOrderQuery)(Object& behaviour);
void SetScriptExecutionOrderQuery(ScriptExecutionOrderQuery query);
