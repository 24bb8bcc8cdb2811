#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/BaseObject.h"

// Objects that become live together (activation, a loaded level) are woken
// with PostLoad in a fixed order by kind, in seven sub-queues: managers,
// assets, physics bodies, game objects and components, animators, terrain
// data, script behaviours.
class AwakeQueue
{
public:
    static const int kSubQueueCount = 7;

    struct Entry
    {
        Object* object;
        int32_t instanceID;
        int classID;
    };

    explicit AwakeQueue(MemLabel label = kMemTempAlloc) { Create(label); }
    ~AwakeQueue() { Destroy(); }
    AwakeQueue(const AwakeQueue&) = delete;
    AwakeQueue& operator=(const AwakeQueue&) = delete;

    void Create(MemLabel label);
    void Destroy();
    void Add(Object& object);
    // Sorts the last sub-queue and wakes every sub-queue in order.
    void AwakeAll(int mode);
    void AwakeSubQueue(int index, int mode);
    void MarkSubQueueDone(int index);

    static int SubQueueOfClass(int classID);
    const dynamic_array<Entry>& GetSubQueue(int index) const { return m_Queues[index]; }

private:
    void Wake(dynamic_array<Entry>& queue, int mode);
    dynamic_array<Entry> m_Queues[kSubQueueCount];
    MemLabel m_Label = kMemTempAlloc;
};
