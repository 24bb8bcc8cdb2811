/*
 * Sorts objects into sub-queues by class, then calls PostLoad on them in sub-queue order, so that
 * managers wake before game objects and components, and those before scripts. A queue keeps its
 * entries after waking; until MarkSubQueueDone, Create or Destroy empties it, another awake call
 * would wake the same objects again.
 */
#include "Runtime/Core/BaseClasses/AwakeQueue.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"

void AwakeQueue::Create(MemLabel label)
{
    m_Label = label;
    for (auto& queue : m_Queues)
    {
        queue.clear();
        queue.set_label(label);
    }
}

void AwakeQueue::Destroy()
{
    for (auto& queue : m_Queues)
        queue = dynamic_array<Entry>(m_Label);
}

// Exact ids are tested before the base-class checks, so a class with its own slot is not caught by
// the wider Component or GameManager test.
int AwakeQueue::SubQueueOfClass(int classID)
{
    if (classID == 95) // Animator
        return 4;
    if (classID == 114) // MonoBehaviour
        return 6;
    if (classID == 156) // TerrainData
        return 5;
    if (classID == 1) // GameObject
        return 3;
    if (classID == 50 || classID == 54) // Rigidbody2D, Rigidbody
        return 2;
    if (IsDerivedFrom(classID, 2)) // Component
        return 3;
    if (IsDerivedFrom(classID, 9)) // GameManager
        return 0;
    return 1;
}

void AwakeQueue::Add(Object& object)
{
    int classID = object.GetClassID();
    m_Queues[SubQueueOfClass(classID)].push_back(Entry{&object, object.GetInstanceID(), classID});
}

void AwakeQueue::Wake(dynamic_array<Entry>& queue, int mode)
{
    // Objects destroyed by an earlier wake are skipped: entries resolve by id.
    for (size_t i = 0; i < queue.size(); ++i)
    {
        // Indexing afresh on each turn also reaches entries that a PostLoad appends to this queue,
        // and holds up when the array moves as it grows.
        Object* object = ObjectFromInstanceID(queue[i].instanceID);
        if (object)
            object->PostLoad(mode);
    }
}

void AwakeQueue::AwakeAll(int mode)
{
    dynamic_array<Entry>& scripts = m_Queues[kSubQueueCount - 1];
    // Script behaviours of equal execution order run the higher id first.
    std::sort(scripts.begin(), scripts.end(),
              [](const Entry& a, const Entry& b) { return a.instanceID > b.instanceID; });
    // An entry added to a queue that the loop has already passed is not woken by this call.
    for (auto& queue : m_Queues)
        Wake(queue, mode);
}

void AwakeQueue::AwakeSubQueue(int index, int mode)
{
    if (index < 0 || index >= kSubQueueCount)
    {
        ErrorString("Awake sub-queue index " + std::to_string(index) + " is out of range");
        return;
    }
    dynamic_array<Entry>& queue = m_Queues[index];
    // Lower ids go first here, the reverse of the script order in AwakeAll: 7, 3, 5 wake as 3, 5,
    // 7.
    std::sort(queue.begin(), queue.end(), [](const Entry& a, const Entry& b) { return a.instanceID < b.instanceID; });
    Wake(queue, mode);
}

void AwakeQueue::MarkSubQueueDone(int index)
{
    if (index >= 0 && index < kSubQueueCount)
        m_Queues[index].clear();
}
