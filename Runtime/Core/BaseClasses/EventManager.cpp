#include "Runtime/Core/BaseClasses/EventManager.h"

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/FixedBlockPool.h"

namespace
{
// Event nodes come from one fixed-block pool ("EventManager"): 4096-byte
// bubbles under the PoolAlloc label, freed nodes reused, every bubble
// released when the pool is destroyed at shutdown. The pool has no lock:
// event lists belong to the main thread (or the holder of the object-table
// lock).
const int kEventPoolBubbleSize = 4096;

FixedBlockPool* g_EventPool = nullptr;

FixedBlockPool& Pool()
{
    // Objects may get callbacks in code that runs before the engine's
    // start-up functions (static tests, tools): make the pool on demand.
    if (!g_EventPool)
        InitializeEventManager();
    return *g_EventPool;
}
} // namespace

void InitializeEventManager()
{
    if (!g_EventPool)
        g_EventPool = KORVA_NEW(FixedBlockPool, kMemManager, false, "EventManager", int(sizeof(EventListNode)),
                                kEventPoolBubbleSize, kMemPoolAlloc);
}

void CleanupEventManager()
{
    KORVA_DELETE(g_EventPool, kMemManager);
    g_EventPool = nullptr;
}

void AddObjectEventCallback(Object* object, ObjectEventCallback callback, void* userData)
{
    EventListNode* node = static_cast<EventListNode*>(Pool().AllocateBlock());
    if (!node)
        return;
    node->userData = userData;
    node->callback = callback;
    node->next = object->GetEventListHead();
    object->GetEventListHead() = node;
}

void RemoveObjectEventCallback(Object* object, ObjectEventCallback callback, void* userData)
{
    EventListNode** link = &object->GetEventListHead();
    while (*link)
    {
        EventListNode* node = *link;
        if (node->callback == callback && node->userData == userData)
        {
            *link = node->next;
            Pool().Deallocate(node);
            return;
        }
        link = &node->next;
    }
}

bool HasObjectEventCallback(Object* object, ObjectEventCallback callback, void* userData)
{
    for (EventListNode* node = object->GetEventListHead(); node; node = node->next)
        if (node->callback == callback && node->userData == userData)
            return true;
    return false;
}

void InvokeObjectEventCallbacks(Object* object, int eventCode)
{
    EventListNode* node = object->GetEventListHead();
    while (node)
    {
        EventListNode* next = node->next;
        node->callback(node->userData, object, eventCode);
        node = next;
    }
}

void FreeObjectEventList(EventListNode* head)
{
    while (head)
    {
        EventListNode* next = head->next;
        Pool().Deallocate(head);
        head = next;
    }
}
