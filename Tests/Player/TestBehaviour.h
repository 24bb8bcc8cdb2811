#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Player/Behaviour/Behaviour.h"
#include "Runtime/Player/Behaviour/BehaviourManager.h"

// A native behaviour for tests: joins the Update, FixedUpdate and LateUpdate
// lists under its order key, records every call in a shared trace, and can
// run an action from inside its Update or LateUpdate.
class TestBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(TestBehaviour, Behaviour, 227, "TestBehaviour", false)
public:
    TestBehaviour(MemLabel label, ObjectCreationMode mode)
        : Behaviour(label, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this)
    {
    }

    void Update() override
    {
        Record("U:");
        if (onUpdate)
            onUpdate();
    }
    void FixedUpdate() override { Record("F:"); }
    void LateUpdate() override
    {
        Record("L:");
        if (onLateUpdate)
            onLateUpdate();
    }

    // Stand-ins for a script instance: linked as the managed object, an
    // Update made through the direct call records "D<index>:" and the label.
    struct DirectTarget
    {
        TestBehaviour* owner;
        int index;
    };
    // Offers the lists a direct Update call on the linked target while the
    // game object is active, as a script component does.
    bool GetDirectCall(BehaviourCallKind kind, BehaviourDirectCall& out) override
    {
        if (!offerDirectCall || kind != kBehaviourCallUpdate || !GetManagedObject() || !IsGameObjectActive())
            return false;
        out.function = &CallDirect;
        out.instance = GetManagedObject();
        out.instanceID = GetInstanceID();
        out.onException = nullptr;
        return true;
    }

    std::string m_Label;
    std::vector<std::string>* m_Trace = nullptr;
    int m_OrderKey = 0;
    std::function<void()> onUpdate;
    std::function<void()> onLateUpdate;
    int addCount = 0;
    int removeCount = 0;
    bool offerDirectCall = false;
    DirectTarget m_Targets[2] = {{this, 0}, {this, 1}};

protected:
    void AddToManager() override
    {
        addCount++;
        GetBehaviourManager().AddBehaviour(m_UpdateNode, m_OrderKey);
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, m_OrderKey);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, m_OrderKey);
    }
    void RemoveFromManager() override
    {
        removeCount++;
        GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
        GetFixedBehaviourManager().RemoveBehaviour(m_FixedNode);
        GetLateBehaviourManager().RemoveBehaviour(m_LateNode);
    }

private:
    static void* CallDirect(void* instance, void**)
    {
        DirectTarget* target = static_cast<DirectTarget*>(instance);
        target->owner->Record(("D" + std::to_string(target->index) + ":").c_str());
        return nullptr;
    }
    void Record(const char* prefix)
    {
        if (m_Trace)
            m_Trace->push_back(prefix + m_Label);
    }

    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
};

// A behaviour on the game object, set up before it joins its lists.
inline TestBehaviour* AddTestBehaviour(Korva::GameObject& go, const char* label, std::vector<std::string>* trace,
                                       int orderKey = 0)
{
    TestBehaviour* b = static_cast<TestBehaviour*>(
        CreateObjectFromClassID(TestBehaviour::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    b->Reset();
    b->m_Label = label;
    b->m_Trace = trace;
    b->m_OrderKey = orderKey;
    go.AttachComponent(*b);
    return b;
}
