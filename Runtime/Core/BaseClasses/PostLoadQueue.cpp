/*
 * Sorts loaded objects into seven queues by class and later calls PostLoad on them queue by queue,
 * so that lower-numbered queues finish before higher ones start. Objects come in through Add;
 * those not yet in the object table must go through RegisterObjects before a run, because running
 * resolves each entry by instance id and skips ids it cannot find. Running does not remove
 * entries: the queues keep them until Clear or ClearAll. The two installed function pointers are
 * shared by every queue object in the process.
 */
#include "Runtime/Core/BaseClasses/PostLoadQueue.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"

static ScriptExecutionOrderQuery s_ExecutionOrderQuery = nullptr;
static LoadedObjectRepair s_LoadedObjectRepair = nullptr;

void SetLoadedObjectRepair(LoadedObjectRepair repair)
{
    s_LoadedObjectRepair = repair;
}

void SetScriptExecutionOrderQuery(ScriptExecutionOrderQuery query)
{
    s_ExecutionOrderQuery = query;
}

PostLoadQueue::PostLoadQueue(MemLabel label)
{
    // Move assignment takes over the label of the temporary, which is how the array members get
    // the requested label instead of their default one.
    for (auto& queue : m_Queues)
        queue = dynamic_array<PostLoadEntry>(label);
}

int PostLoadQueue::QueueOfClass(int classID)
{
    // The single ids are tested before the inheritance checks, so a kind with a queue of its own
    // is not caught by the general component case. For example, 54 returns 2 here and never
    // reaches the test that would return 3.
    if (classID == 95) // Animator
        return 4;
    if (classID == 114) // MonoBehaviour
        return kScriptBehaviourQueue;
    if (classID == 156) // TerrainData
        return 5;
    if (classID == 1) // GameObject
        return 3;
    if (classID == 50 || classID == 54) // Rigidbody2D, Rigidbody
        return 2;
    if (IsDerivedFrom(classID, 2)) // Component
        return 3;
    if (IsDerivedFrom(classID, 9)) // GameManager
        return kManagerQueue;
    return 1;
}

bool PostLoadQueue::IsValidQueueIndex(int queueIndex, const char* operation)
{
    if (queueIndex >= 0 && queueIndex < kQueueCount)
        return true;
    // With seven queues, index 7 is the first one too high; running it logs "Post-load queue index
    // 7 is out of range (run)".
    ErrorString(std::string("Post-load queue index ") + std::to_string(queueIndex) + " is out of range (" + operation +
                ")");
    return false;
}

void PostLoadQueue::Reserve(size_t count)
{
    // Each queue gets room for the full count because the split by kind is not known yet; even if
    // all objects are of one kind, adding them does not reallocate.
    for (int i = 1; i < kQueueCount; ++i)
        m_Queues[i].reserve(count);
}

void PostLoadQueue::Add(Object& object)
{
    int classID = object.GetClassID();
    // The id is stored beside the pointer so that later steps can look the object up again instead
    // of trusting the pointer. Duplicates are not filtered: an object added twice is post-loaded
    // twice.
    m_Queues[QueueOfClass(classID)].push_back({&object, object.GetInstanceID(), classID});
}

void PostLoadQueue::RegisterObjects()
{
    // One lock covers the whole pass, hence the Unlocked calls inside. This step uses the stored
    // pointers, so the queued objects must still be alive. An id already in the table is skipped,
    // which also covers an object queued twice.
    LockObjectTable();
    for (auto& queue : m_Queues)
        for (PostLoadEntry& entry : queue)
            if (entry.object && !FindObjectUnlocked(entry.instanceID))
            {
                entry.object->SetCachedClassID(entry.object->GetClassID());
                Object::RegisterInstanceIDUnlocked(entry.object);
            }
    UnlockObjectTable();
}

void PostLoadQueue::Run(dynamic_array<PostLoadEntry>& queue, int mode)
{
    // The id is resolved at the time of the call: an entry whose object was
    // destroyed meanwhile (perhaps by an earlier entry's PostLoad) is skipped.
    for (size_t i = 0; i < queue.size(); ++i)
        if (Object* object = ObjectFromInstanceID(queue[i].instanceID))
            object->PostLoad(mode);
}

void PostLoadQueue::RunQueueSortedByInstanceID(int queueIndex, int mode)
{
    if (!IsValidQueueIndex(queueIndex, "run"))
        return;
    dynamic_array<PostLoadEntry>& queue = m_Queues[queueIndex];
    std::sort(queue.begin(), queue.end(),
              [](const PostLoadEntry& a, const PostLoadEntry& b) { return a.instanceID < b.instanceID; });
    Run(queue, mode);
}

void PostLoadQueue::RunSortedByInstanceID(int mode)
{
    // Read from a file (mode bit 1): every object is repaired before the
    // first load step runs. A repair may add to the queue, so the entry is
    // copied and the size read every turn.
    if ((mode & 1) && s_LoadedObjectRepair)
        for (dynamic_array<PostLoadEntry>& queue : m_Queues)
            for (size_t i = 0; i < queue.size(); ++i)
            {
                const PostLoadEntry entry = queue[i];
                if (Object* object = ObjectFromInstanceID(entry.instanceID))
                    s_LoadedObjectRepair(*object, *this);
            }
    // Objects added by a repair are already in their queues here, so they are sorted and
    // post-loaded with the rest.
    for (int i = 0; i < kQueueCount; ++i)
        RunQueueSortedByInstanceID(i, mode);
}

static int ExecutionOrderOf(int32_t instanceID)
{
    if (!s_ExecutionOrderQuery)
        return 0;
    Object* object = ObjectFromInstanceID(instanceID);
    // An object that is gone or is not a script behaviour counts as order 0; Run later skips the
    // one that is gone.
    return object && object->IsScriptBehaviour() ? s_ExecutionOrderQuery(*object) : 0;
}

void PostLoadQueue::RunInExecutionOrder(int mode)
{
    for (int i = 0; i < kQueueCount; ++i)
    {
        dynamic_array<PostLoadEntry>& queue = m_Queues[i];
        if (i == kScriptBehaviourQueue && queue.size() > 1)
        {
            // Each behaviour's order is looked up once, before sorting, so the
            // sort compares fixed keys.
            dynamic_array<std::pair<int, PostLoadEntry>> keyed(queue.label());
            keyed.reserve(queue.size());
            for (const PostLoadEntry& entry : queue)
                keyed.emplace_back(ExecutionOrderOf(entry.instanceID), entry);
            // Entries with (order, id) of (0, 10), (-5, 20) and (0, 30) end up as ids 20, 30, 10:
            // lowest order first, then the higher id.
            std::sort(keyed.begin(), keyed.end(),
                      [](const std::pair<int, PostLoadEntry>& a, const std::pair<int, PostLoadEntry>& b)
                      { return a.first != b.first ? a.first < b.first : a.second.instanceID > b.second.instanceID; });
            for (size_t k = 0; k < keyed.size(); ++k)
                queue[k] = keyed[k].second;
        }
        Run(queue, mode);
    }
}

void PostLoadQueue::Clear(int queueIndex)
{
    if (!IsValidQueueIndex(queueIndex, "clear"))
        return;
    // Assigning an empty array frees the queue's memory.
    m_Queues[queueIndex] = dynamic_array<PostLoadEntry>(m_Queues[queueIndex].label());
}

void PostLoadQueue::ClearAll()
{
    for (int i = 0; i < kQueueCount; ++i)
        Clear(i);
}

size_t PostLoadQueue::GetTotalCount() const
{
    size_t n = 0;
    // Counts entries, not live objects: duplicates and objects destroyed since Add are included.
    for (const auto& queue : m_Queues)
        n += queue.size();
    return n;
}
