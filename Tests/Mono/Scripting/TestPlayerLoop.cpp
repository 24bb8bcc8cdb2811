/*
 * Lists and delayed calls hold instance ids, not pointers, and each id is resolved just before its
 * call, so an object that is gone by then is not called. RunFrame moves the clock and then
 * alternates RunList and RunDelayedCalls. The functions they call may add, remove or cancel
 * entries meanwhile, so both work from copies.
 */
#include "Tests/Mono/Scripting/TestPlayerLoop.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoBehaviour.h"

void TestPlayerLoop::RunFrame(float deltaTime)
{
    ++m_Frame;
    m_Time += deltaTime;
    RunDelayedCalls(kScriptCallStartOfFrame);
    // With a step of 0.02, a first frame of 0.05 runs two steps and leaves 0.01 over, so a second
    // such frame runs three. The 1e-6 absorbs rounding in the sums. fixedStep must be positive for
    // the loop to end.
    while (m_FixedTime + fixedStep <= m_Time + 1e-6)
    {
        m_FixedTime += fixedStep;
        RunList(kScriptUpdateListFixedUpdate);
        RunDelayedCalls(kScriptCallFixedStep);
    }
    RunList(kScriptUpdateListUpdate);
    RunDelayedCalls(kScriptCallUpdatePasses);
    RunList(kScriptUpdateListLateUpdate);
    // This second pass lets an undelayed update-pass call queued in LateUpdate still run in this
    // frame.
    RunDelayedCalls(kScriptCallUpdatePasses);
    RunDelayedCalls(kScriptCallEndOfFrame);
}

size_t TestPlayerLoop::CountInList(ScriptUpdateList list) const
{
    size_t count = 0;
    for (const auto& entry : m_Lists[list])
        count += entry.second.size();
    return count;
}

void TestPlayerLoop::AddToUpdateList(ScriptUpdateList list, MonoBehaviour& behaviour, int order)
{
    // The map runs lower orders first, and behaviours of equal order in the order they were added.
    m_Lists[list][order].push_back(behaviour.GetInstanceID());
}

void TestPlayerLoop::RemoveFromUpdateList(ScriptUpdateList list, MonoBehaviour& behaviour)
{
    for (auto& entry : m_Lists[list])
    {
        auto& ids = entry.second;
        ids.erase(std::remove(ids.begin(), ids.end(), behaviour.GetInstanceID()), ids.end());
    }
}

void TestPlayerLoop::RunList(ScriptUpdateList list)
{
    // Behaviours added during the run are first called next time; removed
    // ones are skipped.
    std::vector<int> snapshot;
    for (const auto& entry : m_Lists[list])
        snapshot.insert(snapshot.end(), entry.second.begin(), entry.second.end());
    for (int id : snapshot)
    {
        // Looked up afresh for each id, because a behaviour called earlier in this run may have
        // removed or destroyed this one.
        bool listed = false;
        for (const auto& entry : m_Lists[list])
            listed |= std::find(entry.second.begin(), entry.second.end(), id) != entry.second.end();
        MonoBehaviour* behaviour = dynamic_korva_cast<MonoBehaviour>(ObjectFromInstanceID(id));
        if (!listed || !behaviour)
            continue;
        if (list == kScriptUpdateListUpdate)
            behaviour->Update();
        else if (list == kScriptUpdateListFixedUpdate)
            behaviour->FixedUpdate();
        else
            behaviour->LateUpdate();
    }
}

void TestPlayerLoop::CallDelayed(ScriptDelayedCall* call, int objectInstanceID, float delay, void* userData,
                                 float repeatRate, ScriptDelayedCallCleanup* cleanup, int mode)
{
    // A negative delay counts as none. The due time is absolute: a delay of 0.5 queued at 2.0 is
    // due at 2.5.
    m_Calls.push_back(Call{m_NextSequence++, call, objectInstanceID, m_Time + (delay > 0 ? delay : 0.0), userData,
                           repeatRate, cleanup, mode, m_Frame});
}

void TestPlayerLoop::RunDelayedCalls(int passMode)
{
    // Calls queued during this pass get this number or a higher one and wait for a later pass;
    // otherwise a call that queues itself again without delay would never let the pass end.
    const long passStart = m_NextSequence;
    for (size_t i = 0; i < m_Calls.size();)
    {
        Call entry = m_Calls[i];
        bool due = entry.sequence < passStart && (entry.mode & passMode) && entry.due <= m_Time + 1e-6 &&
                   (!(entry.mode & kScriptCallNotBeforeNextFrame) || entry.frame < m_Frame);
        if (!due)
        {
            ++i;
            continue;
        }
        Object* object = ObjectFromInstanceID(entry.objectInstanceID);
        if (entry.repeatRate > 0 && object)
        {
            // Rescheduled before the call, which may cancel this very entry. The new sequence
            // allows one run per pass: due at 1.0 with a rate of 0.1, at time 1.35 it runs once
            // and is next due at 1.1.
            m_Calls[i].due += entry.repeatRate;
            m_Calls[i].sequence = m_NextSequence++;
            entry.call(object, entry.userData);
            continue;
        }
        // One-shot calls, and repeating ones whose object is gone, leave the list before anything
        // runs, so a cancel from inside the call cannot clean up the same entry twice.
        m_Calls.erase(m_Calls.begin() + long(i));
        if (object)
            entry.call(object, entry.userData);
        if (entry.cleanup)
            entry.cleanup(entry.userData);
        // The list may have changed under the call: walk it again from the
        // start (entries already run are gone or not due again).
        i = 0;
    }
}

void TestPlayerLoop::CancelCallDelayed(int objectInstanceID, ScriptDelayedCall* call,
                                       ScriptShouldCancelCall* shouldCancel, void* matchData)
{
    // Cleanups wait until the walk is over, since one that changes m_Calls would upset the index
    // and the reference in use.
    std::vector<Call> cancelled;
    for (size_t i = 0; i < m_Calls.size();)
    {
        const Call& entry = m_Calls[i];
        if (entry.objectInstanceID == objectInstanceID && entry.call == call &&
            (!shouldCancel || shouldCancel(entry.userData, matchData)))
        {
            cancelled.push_back(entry);
            m_Calls.erase(m_Calls.begin() + long(i));
        }
        else
            ++i;
    }
    for (const Call& entry : cancelled)
        if (entry.cleanup)
            entry.cleanup(entry.userData);
}

void TestPlayerLoop::CancelAllCallDelayed(int objectInstanceID, ScriptDelayedCall* callA, ScriptDelayedCall* callB)
{
    CancelCallDelayed(objectInstanceID, callA, nullptr, nullptr);
    if (callB)
        CancelCallDelayed(objectInstanceID, callB, nullptr, nullptr);
}

bool TestPlayerLoop::HasDelayedCall(int objectInstanceID, ScriptDelayedCall* call, ScriptShouldCancelCall* shouldCancel,
                                    void* matchData)
{
    // A one-shot call no longer counts while it runs; a repeating one still does.
    for (const Call& entry : m_Calls)
        if (entry.objectInstanceID == objectInstanceID && entry.call == call &&
            (!shouldCancel || shouldCancel(entry.userData, matchData)))
            return true;
    return false;
}
