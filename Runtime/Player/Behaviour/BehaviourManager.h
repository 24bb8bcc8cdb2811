#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class Behaviour;
struct BehaviourRecordList;

namespace Korva
{
class GameObject;
}

// A behaviour's per-frame call as a plain function call on its script
// instance, for the lists to make without going through the behaviour: the
// function, the instance, what to do with an exception it leaves in its slot,
// and the behaviour's instance id for that.
struct BehaviourDirectCall
{
    void* (*function)(void* instance, void** exception) = nullptr;
    void* instance = nullptr;
    void (*onException)(void* exception, int32_t instanceID) = nullptr;
    int32_t instanceID = 0;
};

// The per-frame calls a manager makes.
enum BehaviourCallKind
{
    kBehaviourCallUpdate,
    kBehaviourCallFixedUpdate,
    kBehaviourCallLateUpdate
};

// Direct calls made before any of these was bumped are made the full way
// again (and set up anew): a behaviour's script instance, script or method
// table changed.
void InvalidateBehaviourDirectCalls();

// A link of a behaviour in one list. In the plain circular lists (with a
// heap-allocated head node) it is linked by its neighbours; in a behaviour
// manager's list it holds the list and its slot there. Either way it can be
// unlinked from whichever list holds it without knowing which.
struct BehaviourListNode
{
    BehaviourListNode* prev = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* owner = nullptr;
    // Membership of a manager's list (null while not in one).
    BehaviourRecordList* records = nullptr;
    uint32_t slot = 0;

    explicit BehaviourListNode(Behaviour* behaviour = nullptr) : owner(behaviour) {}
    // A node that goes away leaves its list consistent.
    ~BehaviourListNode() { Unlink(); }
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    bool IsInList() const { return prev != nullptr || records != nullptr; }
    void Unlink();
    // Inserts this node just before `position` of a circular list (at the
    // end when it is a head).
    void InsertBefore(BehaviourListNode& position);
};

// One behaviour of a manager's list: the calls read the dense array of these
// instead of walking the behaviours themselves. A behaviour that leaves
// leaves a hole (null node), closed when the list is next integrated.
struct BehaviourRecord
{
    BehaviourListNode* node;
    Behaviour* owner;
    // Set after a full call whose behaviour offered a direct call; good while
    // the generation stands, the instance is the behaviour's and its game
    // object is the same and active. Generation 0 is no direct call (the
    // count starts at 1).
    BehaviourDirectCall direct;
    Korva::GameObject* gameObject = nullptr;
    uint32_t generation = 0;
    // The object-link count (ObjectLinkEpoch.h) when the instance, the game
    // object and its activity were last seen to hold: while it stands they
    // still do, and the call is made without reading the behaviour or its
    // game object.
    uint32_t linkEpoch = 0;
};

// The behaviours of one order key, in list order: the first `active` records
// are the active list, the rest the pending list in arrival order.
struct BehaviourRecordList
{
    std::vector<BehaviourRecord> records;
    size_t active = 0;
    size_t holes = 0;

    void Vacate(uint32_t slot)
    {
        records[slot].node = nullptr;
        records[slot].owner = nullptr;
        holes++;
    }
};

// Inline: a list run may unlink any node it reaches.
inline void BehaviourListNode::Unlink()
{
    if (prev)
    {
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
    else if (records)
    {
        records->Vacate(slot);
        records = nullptr;
    }
}

inline void BehaviourListNode::InsertBefore(BehaviourListNode& position)
{
    Unlink();
    prev = position.prev;
    next = &position;
    position.prev->next = this;
    position.prev = this;
}

// Behaviours that get one per-frame call, grouped by order key. Each key
// has an active list, run every time, and a pending list that collects the
// behaviours added since the last run; a run first moves the pending ones to
// the end of the active list. A behaviour added while a list runs is first
// called on the next run; one removed while the list runs is not called if
// it was not reached yet.
class BaseBehaviourManager
{
public:
    explicit BaseBehaviourManager(BehaviourCallKind kind) : m_Kind(kind) {}
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    void AddBehaviour(BehaviourListNode& node, int orderKey);
    void RemoveBehaviour(BehaviourListNode& node);
    void IntegrateLists();
    void RunList();

    // Behaviours in the active and pending lists.
    size_t CountBehaviours() const;

protected:
    virtual void CallOnBehaviour(Behaviour& behaviour) = 0;

private:
    // Closes the holes of one list, keeping the order.
    static void Compact(BehaviourRecordList& list);

    // Map nodes never move, so the nodes may point at their lists.
    std::map<int, BehaviourRecordList> m_Lists;
    int m_Running = 0;
    BehaviourCallKind m_Kind;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    BehaviourManager() : BaseBehaviourManager(kBehaviourCallUpdate) {}

protected:
    void CallOnBehaviour(Behaviour& behaviour) override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    FixedBehaviourManager() : BaseBehaviourManager(kBehaviourCallFixedUpdate) {}

protected:
    void CallOnBehaviour(Behaviour& behaviour) override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    LateBehaviourManager() : BaseBehaviourManager(kBehaviourCallLateUpdate) {}

protected:
    void CallOnBehaviour(Behaviour& behaviour) override;
};

// The fourth list, run after the native-to-script messages.
class UpdateManager : public BaseBehaviourManager
{
public:
    UpdateManager() : BaseBehaviourManager(kBehaviourCallUpdate) {}

protected:
    void CallOnBehaviour(Behaviour& behaviour) override;
};

BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
// Whether the four managers exist (between the behaviour class's
// initialisation and its clean-up).
bool BehaviourManagersExist();
