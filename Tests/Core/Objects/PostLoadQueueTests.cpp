/*
 * Checks the order in which post-load calls reach components, using a script component that logs
 * each call as an event string. The fixture registers that class and installs an execution order
 * query around each test. Scripts and recorder components append to one shared list,
 * RecorderComponent::s_Events, and the tests compare it with the expected sequence. One test goes
 * through game object activation, while the others fill a PostLoadQueue by hand.
 */
#include "Tests/Core/Objects/ObjectTestSupport.h"

#include "Runtime/Core/BaseClasses/PostLoadQueue.h"

namespace
{
// A script component: its execution order comes from the installed query.
class OrderedScript : public Korva::Component
{
    DECLARE_OBJECT_CLASS(OrderedScript, Korva::Component, 114, "MonoBehaviour", false)
public:
    OrderedScript(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    bool IsScriptBehaviour() const override { return true; }
    void PostLoad(int mode) override
    {
        RecorderComponent::s_Events.push_back("script:" + std::to_string(GetInstanceID()) + ":" + std::to_string(mode));
        // The victim is looked up by id at call time, so a script can destroy an object that is
        // still waiting in the queue being run.
        if (Object* victim = FindObjectLocked(m_DestroyOnPostLoad))
            DeleteObject(victim);
    }
    int m_Order = 0;
    int32_t m_DestroyOnPostLoad = 0;
};

void RecordOrderedScript()
{
    RegisterClassCallbacks(114, &OrderedScript::RegisterClassInfo, nullptr, nullptr, nullptr);
}

int OrderOf(Object& behaviour)
{
    // The cast is unchecked, so while this query is installed every script behaviour it is asked
    // about has to be an OrderedScript.
    return static_cast<OrderedScript&>(behaviour).m_Order;
}

std::string ScriptEvent(Object* script, int mode)
{
    return "script:" + std::to_string(script->GetInstanceID()) + ":" + std::to_string(mode);
}
} // namespace

class PostLoadQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StopObjectEngine();
        // The recorder is set between stop and start, so that class 114 is registered when the
        // engine comes up.
        SetExtraClassRecorder(&RecordOrderedScript);
        StartObjectEngine();
        SetScriptExecutionOrderQuery(&OrderOf);
        RecorderComponent::s_Events.clear();
    }
    void TearDown() override
    {
        SetScriptExecutionOrderQuery(nullptr);
        StopObjectEngine();
        SetExtraClassRecorder(nullptr);
        RecorderComponent::s_Events.clear();
    }
    OrderedScript* AddScript(Korva::GameObject& go, int order)
    {
        OrderedScript* script = AddComponent<OrderedScript>(go);
        script->m_Order = order;
        return script;
    }
};

TEST_F(PostLoadQueueTest, ActivationWakesComponentsBeforeScriptsAndScriptsInExecutionOrder)
{
    Korva::GameObject* go = MakeGameObject("go", false);
    OrderedScript* lateA = AddScript(*go, 5);
    OrderedScript* early = AddScript(*go, -1);
    OrderedScript* lateB = AddScript(*go, 5);
    AddRecorder(*go, "r");
    RecorderComponent::s_Events.clear();

    go->Activate();
    // Equal orders: the higher instance id first.
    OrderedScript* lateHigh = lateA->GetInstanceID() > lateB->GetInstanceID() ? lateA : lateB;
    OrderedScript* lateLow = lateHigh == lateA ? lateB : lateA;
    // The recorder was added last but wakes first because it is not a script. Then come order -1
    // and the two scripts of order 5.
    EXPECT_EQ(RecorderComponent::s_Events,
              (std::vector<std::string>{"postload:r:8", ScriptEvent(early, 8), ScriptEvent(lateHigh, 8),
                                        ScriptEvent(lateLow, 8)}));
}

TEST_F(PostLoadQueueTest, AScriptDestroyedByAnEarlierPostLoadIsSkipped)
{
    auto make = [](int order)
    {
        OrderedScript* script =
            static_cast<OrderedScript*>(CreateObjectFromClassID(114, 0, kMemBaseObject, kCreateObjectDefault));
        script->m_Order = order;
        return script;
    };
    OrderedScript* first = make(0);
    OrderedScript* second = make(1);
    first->m_DestroyOnPostLoad = second->GetInstanceID();
    PostLoadQueue queue;
    // Queued in reverse, so only sorting can put order 0 first. That script destroys the other,
    // whose entry must then yield no event.
    queue.Add(*second);
    queue.Add(*first);
    queue.RunInExecutionOrder(4);
    EXPECT_EQ(RecorderComponent::s_Events, (std::vector<std::string>{ScriptEvent(first, 4)}));
}

TEST_F(PostLoadQueueTest, AnOutOfRangeQueueIndexIsReportedAndLeavesTheQueuesAlone)
{
    Korva::GameObject* go = MakeGameObject("go", false);
    OrderedScript* script = AddScript(*go, 0);
    PostLoadQueue queue;
    queue.Add(*script);
    RecorderComponent::s_Events.clear();
    // These are the nearest indices on either side of the valid range, 0 to kQueueCount - 1.
    for (int index : {-1, PostLoadQueue::kQueueCount})
    {
        LogCapture log;
        queue.Clear(index);
        queue.RunQueueSortedByInstanceID(index, 3);
        EXPECT_TRUE(log.Contains("out of range (clear)")) << index;
        EXPECT_TRUE(log.Contains("out of range (run)")) << index;
    }
    EXPECT_EQ(queue.GetTotalCount(), 1u);
    EXPECT_TRUE(RecorderComponent::s_Events.empty());
}
