#pragma once

#include <cstddef>
#include <map>

class Behaviour;

// A link of a behaviour in one update list. Lists are circular, with a
// heap-allocated head node, so a node can be unlinked from whichever list
// holds it (active, pending or a running iteration) without knowing which.
struct BehaviourListNode
{
    BehaviourListNode* prev = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* owner = nullptr;

    explicit BehaviourListNode(Behaviour* behaviour = nullptr) : owner(behaviour) {}
    // A node that goes away leaves its list consistent.
    ~BehaviourListNode() { Unlink(); }
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    bool IsInList() const { return prev != nullptr; }
    void Unlink();
    // Inserts this node just before `position` (at the end when it is a head).
    void InsertBefore(BehaviourListNode& position);
};

// Inline: a list run relinks every node it calls.
inline void BehaviourListNode::Unlink()
{
    if (!prev)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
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
    BaseBehaviourManager() = default;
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
    struct Lists
    {
        BehaviourListNode* active;
        BehaviourListNode* pending;
    };
    std::map<int, Lists> m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
protected:
    void CallOnBehaviour(Behaviour& behaviour) override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
protected:
    void CallOnBehaviour(Behaviour& behaviour) override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
protected:
    void CallOnBehaviour(Behaviour& behaviour) override;
};

// The fourth list, run after the native-to-script messages.
class UpdateManager : public BaseBehaviourManager
{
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
