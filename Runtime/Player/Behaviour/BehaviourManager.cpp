#include "Runtime/Player/Behaviour/BehaviourManager.h"

#include <atomic>

#include "Runtime/Core/BaseClasses/ObjectLinkEpoch.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

namespace
{
// Moved on by a script's binding changing, which the loading thread does
// too (a behaviour read there binds its script) while the main thread's
// lists compare their records with it: an atomic, read relaxed (a behaviour
// the loading thread binds reaches a list only through the integration's
// locks, after the change).
std::atomic<uint32_t> s_DirectCallGeneration{1};

uint32_t DirectCallGeneration()
{
    return s_DirectCallGeneration.load(std::memory_order_relaxed);
}
} // namespace

void InvalidateBehaviourDirectCalls()
{
    // 0 marks a record without a direct call.
    if (s_DirectCallGeneration.fetch_add(1, std::memory_order_relaxed) + 1 == 0)
    {
        uint32_t wrapped = 0;
        s_DirectCallGeneration.compare_exchange_strong(wrapped, 1, std::memory_order_relaxed);
    }
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    // The behaviours outlive the manager; their nodes forget the lists.
    for (auto& entry : m_Lists)
        for (BehaviourRecord& record : entry.second.records)
            if (record.node)
                record.node->records = nullptr;
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int orderKey)
{
    BehaviourRecordList& list = m_Lists[orderKey];
    node.Unlink();
    node.records = &list;
    node.slot = uint32_t(list.records.size());
    BehaviourRecord record;
    record.node = &node;
    record.owner = node.owner;
    list.records.push_back(record);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    node.Unlink();
}

void BaseBehaviourManager::Compact(BehaviourRecordList& list)
{
    if (list.holes == 0)
        return;
    size_t out = 0;
    size_t active = 0;
    for (size_t i = 0; i < list.records.size(); ++i)
    {
        BehaviourRecord& record = list.records[i];
        if (!record.node)
            continue;
        if (i < list.active)
            active++;
        record.node->slot = uint32_t(out);
        list.records[out++] = record;
    }
    list.records.resize(out);
    list.active = active;
    list.holes = 0;
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Lists)
    {
        // Slots stay put while a run is reading them.
        if (m_Running == 0)
            Compact(entry.second);
        entry.second.active = entry.second.records.size();
    }
}

void BaseBehaviourManager::RunList()
{
    IntegrateLists();
    m_Running++;
    for (auto& entry : m_Lists)
    {
        BehaviourRecordList& list = entry.second;
        // Only the active list of this run: behaviours added from here on
        // are pending until the next run. The array may grow (and move)
        // during a call, so each record is read afresh.
        const size_t end = list.active;
        for (size_t i = 0; i < end; ++i)
        {
            // Every call may change what the next record relies on, so the
            // counts are read for each.
            const uint32_t epoch = GetObjectLinkEpoch();
            if (i + 4 < end)
            {
                // Records whose facts must be read again: bring their
                // behaviour and game object closer.
                const BehaviourRecord& ahead = list.records[i + 4];
                if (ahead.linkEpoch != epoch)
                {
                    __builtin_prefetch(ahead.owner);
                    __builtin_prefetch(ahead.gameObject);
                }
            }
            BehaviourRecord& record = list.records[i];
            Behaviour* owner = record.owner;
            if (!owner)
                continue;
            if (record.generation == DirectCallGeneration())
            {
                bool holds = record.linkEpoch == epoch;
                if (!holds && owner->GetManagedObject() == record.direct.instance &&
                    owner->GetGameObjectPtr() == record.gameObject && record.gameObject->IsActiveInHierarchy())
                {
                    record.linkEpoch = epoch;
                    holds = true;
                }
                if (holds)
                {
                    // The same call the behaviour would make, without its
                    // checks (they held when the call was set up and nothing
                    // they read has changed since).
                    const BehaviourDirectCall call = record.direct;
                    void* exception = nullptr;
                    call.function(call.instance, &exception);
                    if (exception)
                        call.onException(exception, call.instanceID);
                    continue;
                }
            }
            BehaviourListNode* node = record.node;
            CallOnBehaviour(*owner);
            // Still in its slot (not removed, so still alive): offer the
            // direct call for the next runs.
            BehaviourRecord& again = list.records[i];
            if (again.node == node)
            {
                const uint32_t seen = GetObjectLinkEpoch();
                const bool armed = owner->GetDirectCall(m_Kind, again.direct);
                again.gameObject = owner->GetGameObjectPtr();
                again.generation = armed && again.gameObject ? DirectCallGeneration() : 0;
                again.linkEpoch = seen;
            }
        }
    }
    m_Running--;
}

size_t BaseBehaviourManager::CountBehaviours() const
{
    size_t count = 0;
    for (const auto& entry : m_Lists)
        count += entry.second.records.size() - entry.second.holes;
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
