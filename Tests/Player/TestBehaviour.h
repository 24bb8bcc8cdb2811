#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Player/Behaviour/Behaviour.h"
#include "Runtime/Player/Behaviour/BehaviourManager.h"

// A native behaviour for tests: joins the Update, FixedUpdate and LateUpdate
// lists under its order key, records every call in a shared trace, and can
// run an action from inside its Update.
class TestBehaviour : public Behaviour
{
public:
    TestBehaviour(std::string name, std::vector<std::string>* trace, int orderKey = 0, bool gameObjectActive = true)
        : m_Name(std::move(name)), m_Trace(trace), m_OrderKey(orderKey), m_GameObjectActive(gameObjectActive),
          m_UpdateNode(this), m_FixedNode(this), m_LateNode(this)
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

    void SetGameObjectActive(bool active)
    {
        m_GameObjectActive = active;
        UpdateManagerState(active);
    }

    std::function<void()> onUpdate;
    std::function<void()> onLateUpdate;
    int addCount = 0;
    int removeCount = 0;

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
    bool IsGameObjectActive() const override { return m_GameObjectActive; }

private:
    void Record(const char* prefix)
    {
        if (m_Trace)
            m_Trace->push_back(prefix + m_Name);
    }

    std::string m_Name;
    std::vector<std::string>* m_Trace;
    int m_OrderKey;
    bool m_GameObjectActive;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
};

// Creates the update managers for a test and destroys them after it.
struct BehaviourManagersScope
{
    BehaviourManagersScope() { Behaviour::InitializeClass(); }
    ~BehaviourManagersScope() { Behaviour::CleanupClass(); }
};
