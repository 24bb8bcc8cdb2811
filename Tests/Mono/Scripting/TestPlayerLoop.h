#pragma once

#include <map>
#include <vector>

#include "Runtime/Mono/ScriptBehaviourRuntime.h"

// A frame loop for the scripting tests over a virtual clock, in the order
// the player runs a frame: start-of-frame delayed calls, the fixed steps
// (FixedUpdate list, fixed-step calls), the Update list and update-pass
// calls, the LateUpdate list and update-pass calls, end-of-frame calls.
class TestPlayerLoop : public IScriptBehaviourRuntime
{
public:
    // Advances the clock by deltaTime and runs one frame.
    void RunFrame(float deltaTime);
    int GetFrame() const { return m_Frame; }
    double GetTime() const { return m_Time; }
    float fixedStep = 0.02f;

    size_t CountInList(ScriptUpdateList list) const;
    size_t CountDelayedCalls() const { return m_Calls.size(); }

    void AddToUpdateList(ScriptUpdateList list, MonoBehaviour& behaviour, int order) override;
    void RemoveFromUpdateList(ScriptUpdateList list, MonoBehaviour& behaviour) override;
    void CallDelayed(ScriptDelayedCall* call, int objectInstanceID, float delay, void* userData, float repeatRate,
                     ScriptDelayedCallCleanup* cleanup, int mode) override;
    void CancelCallDelayed(int objectInstanceID, ScriptDelayedCall* call, ScriptShouldCancelCall* shouldCancel,
                           void* matchData) override;
    void CancelAllCallDelayed(int objectInstanceID, ScriptDelayedCall* callA, ScriptDelayedCall* callB) override;
    bool HasDelayedCall(int objectInstanceID, ScriptDelayedCall* call, ScriptShouldCancelCall* shouldCancel,
                        void* matchData) override;

private:
    struct Call
    {
        long sequence;
        ScriptDelayedCall* call;
        int objectInstanceID;
        double due;
        void* userData;
        float repeatRate;
        ScriptDelayedCallCleanup* cleanup;
        int mode;
        int frame;
    };
    void RunList(ScriptUpdateList list);
    void RunDelayedCalls(int passMode);

    std::map<int, std::vector<int>> m_Lists[kScriptUpdateListCount]; // order -> instance ids
    std::vector<Call> m_Calls;
    long m_NextSequence = 0;
    double m_Time = 0.0;
    double m_FixedTime = 0.0;
    int m_Frame = 0;
};
