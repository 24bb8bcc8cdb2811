#pragma once

class Object;

// Called with (user data, object, event code); code kDidDeleteMainObject (2)
// means that the object is being destroyed.
typedef void (*ObjectEventCallback)(void* userData, Object* object, int eventCode);

// One 12-byte-class node of an object's callback list, from the event pool.
struct EventListNode
{
    void* userData;
    EventListNode* next;
    ObjectEventCallback callback;
};

// The node pool ("EventManager"), made by the start-up function and freed
// with all its blocks by the shutdown function.
void InitializeEventManager();
void CleanupEventManager();

// Prepends (callback, user data); the same pair may be added more than once.
void AddObjectEventCallback(Object* object, ObjectEventCallback callback, void* userData);
// Removes the first node matching both callback and user data.
void RemoveObjectEventCallback(Object* object, ObjectEventCallback callback, void* userData);
bool HasObjectEventCallback(Object* object, ObjectEventCallback callback, void* userData);
// Calls every callback from the most recently added; the next node is read
// before each call, so a callback may remove its own node.
void InvokeObjectEventCallbacks(Object* object, int eventCode);
void FreeObjectEventList(EventListNode* head);
