#include "Runtime/Player/Behaviour/BehaviourManager.h"

#include "Runtime/Player/Behaviour/Behaviour.h"

namespace
{
BehaviourListNode* NewHead()
{
    BehaviourListNode* head = new BehaviourListNode();
    head->prev = head->next = head;
    return head;
}

void UnlinkAll(BehaviourListNode& head)
{
    while (head.next != &head)
        head.next->Unlink();
}

// Moves every node of `from`, in order, to the end of `to`.
void SpliceToEnd(BehaviourListNode& from, BehaviourListNode& to)
{
    if (from.next == &from)
        return;
    BehaviourListNode* first = from.next;
    BehaviourListNode* last = from.prev;
    from.next = from.prev = &from;
    first->prev = to.prev;
    to.prev->next = first;
    last->next = &to;
    to.prev = last;
}
} // namespace

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Lists)
    {
        UnlinkAll(*entry.second.active);
        UnlinkAll(*entry.second.pending);
        // The heads point at themselves; clear that before their destructor
        // looks at the links.
        entry.second.active->prev = entry.second.active->next = nullptr;
        entry.second.pending->prev = entry.second.pending->next = nullptr;
        delete entry.second.active;
        delete entry.second.pending;
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int orderKey)
{
    auto it = m_Lists.find(orderKey);
    if (it == m_Lists.end())
        it = m_Lists.emplace(orderKey, Lists{NewHead(), NewHead()}).first;
    node.InsertBefore(*it->second.pending);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    node.Unlink();
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Lists)
        SpliceToEnd(*entry.second.pending, *entry.second.active);
}

void BaseBehaviourManager::RunList()
{
    IntegrateLists();
    for (auto& entry : m_Lists)
    {
        BehaviourListNode& active = *entry.second.active;
        BehaviourListNode iteration;
        iteration.prev = iteration.next = &iteration;
        SpliceToEnd(active, iteration);
        while (iteration.next != &iteration)
        {
            BehaviourListNode& node = *iteration.next;
            node.InsertBefore(active);
            CallOnBehaviour(*node.owner);
        }
        // Nothing is left after a complete run; clear the head's own links
        // so its destructor has nothing to unlink.
        UnlinkAll(iteration);
        iteration.prev = iteration.next = nullptr;
    }
}

size_t BaseBehaviourManager::CountBehaviours() const
{
    size_t count = 0;
    for (const auto& entry : m_Lists)
    {
        for (const BehaviourListNode* head : {entry.second.active, entry.second.pending})
            for (const BehaviourListNode* n = head->next; n != head; n = n->next)
                count++;
    }
    return count;
}

void BehaviourManager::CallOnBehaviour(Behaviour& behaviour)
{
    behaviour.Update();
}

void FixedBehaviourManager::CallOnBehaviour(Behaviour& behaviour)
{
    behaviour.FixedUpdate();
}

void LateBehaviourManager::CallOnBehaviour(Behaviour& behaviour)
{
    behaviour.LateUpdate();
}

void UpdateManager::CallOnBehaviour(Behaviour& behaviour)
{
    behaviour.Update();
}
