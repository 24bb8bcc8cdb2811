#include "Runtime/Core/BaseClasses/EventManager.h"

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Fixed-size nodes carved from 4096-byte bubbles under the PoolAlloc label;
// freed nodes are reused, all bubbles are released at shutdown. Not
// thread-safe: event lists belong to the main thread (or the holder of the
// object-table lock).
class EventNodePool
{
public:
    static const size_t kBubbleSize = 4096;

    ~EventNodePool()
    {
        while (m_Bubbles)
        {
            Bubble* next = m_Bubbles->next;
            FreeMemory(m_Bubbles, kMemPoolAlloc);
            m_Bubbles = next;
        }
    }

    EventListNode* Allocate()
    {
        if (!m_Free && !Grow())
            return nullptr;
        FreeNode* node = m_Free;
        m_Free = node->next;
        return reinterpret_cast<EventListNode*>(node);
    }

    void Deallocate(EventListNode* node)
    {
        FreeNode* free = reinterpret_cast<FreeNode*>(node);
        free->next = m_Free;
        m_Free = free;
    }

private:
    struct FreeNode
    {
        FreeNode* next;
    };
    struct Bubble
    {
        Bubble* next;
    };
    union Slot
    {
        FreeNode free;
        EventListNode node;
    };

    bool Grow()
    {
        void* memory = AllocateMemory(kBubbleSize, 16, kMemPoolAlloc, 0, "", __LINE__);
        if (!memory)
            return false;
        Bubble* bubble = static_cast<Bubble*>(memory);
        bubble->next = m_Bubbles;
        m_Bubbles = bubble;
        Slot* slots = reinterpret_cast<Slot*>(static_cast<char*>(memory) + sizeof(Slot));
        size_t count = kBubbleSize / sizeof(Slot) - 1;
        for (size_t i = 0; i < count; ++i)
        {
            slots[i].free.next = m_Free;
            m_Free = &slots[i].free;
        }
        return true;
    }

    Bubble* m_Bubbles = nullptr;
    FreeNode* m_Free = nullptr;
};

EventNodePool* g_EventPool = nullptr;

EventNodePool& Pool()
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
        g_EventPool = KORVA_NEW(EventNodePool, kMemManager);
}

void CleanupEventManager()
{
    KORVA_DELETE(g_EventPool, kMemManager);
    g_EventPool = nullptr;
}

void AddObjectEventCallback(Object* object, ObjectEventCallback callback, void* userData)
{
    EventListNode* node = Pool().Allocate();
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
