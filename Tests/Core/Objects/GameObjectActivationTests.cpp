/*
 * Tests activation of game objects in a hierarchy, and the tags, layers, messages and component
 * lists that go with them. Recorder components write what happens to them into the shared list
 * RecorderComponent::s_Events, with entries such as "deactivate:c", and comparing the whole list
 * fixes the order as well as the calls. The list is static, so setup steps that record events are
 * followed by a clear. Many tests rest on the difference between an object's own flag,
 * IsSelfActive, and its effective state, IsActiveInHierarchy, which also depends on its parents.
 */
#include "Tests/Core/Objects/ObjectTestSupport.h"

#include "Runtime/Core/GameCode/GameObjectUtility.h"

using Korva::GameObject;
typedef std::vector<std::string> Events;

class ActivationTest : public ObjectModelTest
{
protected:
    // parent <- child <- grandchild, each with a recorder labelled by name.
    void MakeChain(bool parentActive)
    {
        // Only the parent's state can be chosen; child and grandchild are created active in their
        // own right.
        parent = MakeGameObject("p", parentActive);
        child = MakeGameObject("c");
        grandchild = MakeGameObject("g");
        AddRecorder(*parent, "p");
        AddRecorder(*child, "c");
        AddRecorder(*grandchild, "g");
        EXPECT_TRUE(TransformOf(*child)->Reparent(TransformOf(*parent)));
        EXPECT_TRUE(TransformOf(*grandchild)->Reparent(TransformOf(*child)));
        // Adding recorders and reparenting can record events of their own, which must not show up
        // in the tests.
        RecorderComponent::s_Events.clear();
    }
    GameObject* parent = nullptr;
    GameObject* child = nullptr;
    GameObject* grandchild = nullptr;
};

TEST_F(ActivationTest, ActiveChildUnderInactiveParentIsInactiveUntilTheParentActivates)
{
    MakeChain(false);
    // The child's own flag stays set under an inactive parent. That is what lets it come back
    // without being activated itself.
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_FALSE(child->IsActiveInHierarchy());
    EXPECT_FALSE(grandchild->IsActiveInHierarchy());

    parent->Activate();
    EXPECT_TRUE(parent->IsActiveInHierarchy());
    EXPECT_TRUE(child->IsActiveInHierarchy());
    EXPECT_TRUE(grandchild->IsActiveInHierarchy());
    // The subtree's components are queued children first and woken in
    // activation mode.
    EXPECT_EQ(RecorderComponent::s_Events, (Events{"postload:g:8", "postload:c:8", "postload:p:8"}));
}

TEST_F(ActivationTest, ReparentingUnderAnInactiveFatherDeactivatesTheSubtreeDeepestFirst)
{
    GameObject* root = MakeGameObject("root", false);
    MakeChain(true);
    EXPECT_TRUE(TransformOf(*parent)->Reparent(TransformOf(*root)));
    // A component at the bottom is deactivated before those of its parents. The own flags stay
    // set, as the last check shows.
    EXPECT_EQ(RecorderComponent::s_Events, (Events{"deactivate:g", "deactivate:c", "deactivate:p"}));
    EXPECT_FALSE(grandchild->IsActiveInHierarchy());
    EXPECT_TRUE(grandchild->IsSelfActive());
}

TEST_F(ActivationTest, ActivatingAnActiveObjectChangesNothing)
{
    MakeChain(true);
    parent->Activate();
    child->SetActive(true);
    EXPECT_TRUE(RecorderComponent::s_Events.empty());
}

TEST_F(ActivationTest, DeactivatingAnObjectInactiveOnlyThroughItsParentOnlyClearsItsFlag)
{
    MakeChain(false);
    // The child is already inactive through its parent, so there is nothing to deactivate and no
    // event, only the flag changes.
    child->Deactivate(0);
    EXPECT_FALSE(child->IsSelfActive());
    EXPECT_TRUE(RecorderComponent::s_Events.empty());
    parent->Activate();
    EXPECT_TRUE(parent->IsActiveInHierarchy());
    EXPECT_FALSE(child->IsActiveInHierarchy());
    EXPECT_FALSE(grandchild->IsActiveInHierarchy());
    // Activation stops at the child, whose flag is now clear, and so never reaches the grandchild,
    // although that one's own flag is set.
    EXPECT_EQ(RecorderComponent::s_Events, (Events{"postload:p:8"}));
}

TEST_F(ActivationTest, AComponentReactivatingItsObjectDuringDeactivationIsRefusedAndThePassContinues)
{
    MakeChain(true);
    // Index 0 holds the transform, so the first recorder is at 1.
    RecorderComponent* reentrant = static_cast<RecorderComponent*>(child->GetComponentPtrAtIndex(1));
    reentrant->m_ReactivateOnDeactivate = true;
    // A second recorder behind the reentrant one, to show that the pass goes on after the refusal.
    AddRecorder(*child, "c2");
    RecorderComponent::s_Events.clear();

    LogCapture log;
    parent->Deactivate(0);
    EXPECT_EQ(log.Count("GameObject is already being activated or deactivated."), 1u);
    EXPECT_EQ(RecorderComponent::s_Events, (Events{"deactivate:g", "deactivate:c", "deactivate:c2", "deactivate:p"}));
    EXPECT_FALSE(parent->IsActiveInHierarchy());
    EXPECT_FALSE(child->IsActiveInHierarchy());
    // The marker for a running pass has to be cleared at the end, or later activations would be
    // refused too.
    EXPECT_FALSE(child->IsActivating());
}

TEST_F(ActivationTest, SetActiveRecursivelySetsEveryFlagOfTheSubtree)
{
    MakeChain(true);
    // Both lower flags are cleared first, so activating the parent alone would not bring these
    // objects back.
    child->SetActive(false);
    grandchild->SetActive(false);
    parent->SetActiveRecursively(false);
    EXPECT_FALSE(parent->IsSelfActive());
    parent->SetActiveRecursively(true);
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_TRUE(grandchild->IsSelfActive());
    EXPECT_TRUE(grandchild->IsActiveInHierarchy());
}

TEST_F(ActivationTest, PersistentObjectsAreNeverActive)
{
    GameObject* go = MakeGameObject("asset", false);
    // Set while the object is still inactive, so that Activate already meets a persistent object.
    go->SetPersistentFlag(true);
    go->Activate();
    EXPECT_TRUE(go->IsSelfActive());
    EXPECT_FALSE(go->IsActiveInHierarchy());
}

namespace
{
// The list is circular with its head as the end marker. In an empty list head.next is the head
// itself, so the loop body does not run.
bool InList(Korva::GameObjectList* list, GameObject* go)
{
    for (Korva::GameObjectListNode* n = list->head.next; n != &list->head; n = n->next)
        if (n->owner == go)
            return true;
    return false;
}
} // namespace

TEST_F(ActivationTest, ActiveListsFollowActivationAndTag)
{
    // Holds pointers to the lists, so fetching them once is enough to see the later changes.
    Korva::ActiveGameObjectLists lists = Korva::GetActiveGameObjectLists();
    GameObject* go = MakeGameObject("tagged");
    EXPECT_TRUE(InList(lists.untagged, go));
    EXPECT_FALSE(InList(lists.tagged, go));
    go->SetTag(5);
    EXPECT_TRUE(InList(lists.tagged, go));
    EXPECT_FALSE(InList(lists.untagged, go));
    go->SetActive(false);
    EXPECT_FALSE(InList(lists.tagged, go));
    // An inactive object is in neither list, which its own node confirms.
    EXPECT_FALSE(go->GetActiveListNode().IsInList());
    go->SetActive(true);
    // The tag survived the inactive time, so the object returns to the tagged list.
    EXPECT_TRUE(InList(lists.tagged, go));
    DeleteObject(go);
    EXPECT_FALSE(InList(lists.tagged, go));
}

TEST_F(ActivationTest, LayerRangeIsChecked)
{
    GameObject* go = MakeGameObject("layered");
    AddRecorder(*go, "r");
    RecorderComponent::s_Events.clear();
    go->SetLayer(31);
    EXPECT_EQ(go->GetLayer(), 31u);
    EXPECT_EQ(RecorderComponent::s_Events, (Events{"layers:r"}));
    LogCapture log;
    // One past the highest layer: the call is logged and the old layer stays.
    go->SetLayer(32);
    EXPECT_TRUE(log.Contains("A game object can only be in one layer. The layer needs to be in the range [0...31]"));
    EXPECT_EQ(go->GetLayer(), 31u);
}

TEST_F(ActivationTest, SupportedMessagesAreTheUnionOfTheComponentsInterests)
{
    GameObject* go = MakeGameObject("messages");
    RecorderComponent* a = AddComponent<RecorderComponent>(*go);
    // Created by hand, because the interest has to be set before the component is attached and the
    // mask is computed.
    RecorderComponent* b = static_cast<RecorderComponent*>(
        CreateObjectFromClassID(RecorderComponent::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    b->m_Interest = kSupportsWillRenderObject;
    go->AttachComponent(*b);
    EXPECT_EQ(go->GetSupportedMessages(), uint32_t(kSupportsWillRenderObject));
    // Component a did not change, but it is told the new combined mask as well.
    EXPECT_EQ(a->m_LastMask, uint32_t(kSupportsWillRenderObject));

    // A changed interest counts only at the next update.
    a->m_Interest = kSupportsOnAnimatorIK;
    EXPECT_EQ(go->GetSupportedMessages(), uint32_t(kSupportsWillRenderObject));
    // Adding any component recomputes the mask, and this is what finally picks up the changed
    // interest of a.
    AddComponent<SilentComponent>(*go);
    EXPECT_EQ(go->GetSupportedMessages(), uint32_t(kSupportsWillRenderObject | kSupportsOnAnimatorIK));

    go->DetachComponentAt(go->IndexOfComponent(b));
    EXPECT_EQ(go->GetSupportedMessages(), uint32_t(kSupportsOnAnimatorIK));
    EXPECT_EQ(b->GetGameObjectPtr(), nullptr);
    {
        LogCapture log;
        go->DetachComponentAt(17);
        EXPECT_TRUE(log.Contains("Cannot detach component 17"));
    }
    // Detaching takes b out of the game object without destroying it, so it has to be deleted
    // separately.
    DeleteObject(b);

    go->BeginDestruction();
    go->UpdateSupportedMessages();
    // Once destruction has begun the mask is empty, although a is still attached with an interest.
    EXPECT_EQ(go->GetSupportedMessages(), 0u);
}

TEST_F(ActivationTest, AttachingWakesTheComponentAndAnnouncesIt)
{
    GameObject* active = MakeGameObject("active");
    GameObject* inactive = MakeGameObject("inactive", false);
    AddRecorder(*active, "old");
    RecorderComponent::s_Events.clear();
    AddRecorder(*active, "new");
    AddRecorder(*inactive, "off");
    // The new component is woken before anyone is told about it, with mode 8 in an active object
    // and 0 in an inactive one. Then the recorders hear of it in list order.
    EXPECT_EQ(RecorderComponent::s_Events,
              (Events{"postload:new:8", "added:old:other", "added:new:self", "postload:off:0", "added:off:self"}));
    inactive->SetHideFlags(2);
    EXPECT_EQ(inactive->GetComponentPtrAtIndex(1)->GetHideFlags(), 2);
}

TEST_F(ActivationTest, ComponentQueries)
{
    GameObject* go = MakeGameObject("queries");
    RecorderComponent* recorder = AddComponent<RecorderComponent>(*go);
    DerivedRecorderComponent* derived = AddComponent<DerivedRecorderComponent>(*go);
    EXPECT_EQ(go->FindComponentExact(10), derived);
    // Class 10 derives from 7 and would match too, but the search returns the first component in
    // list order.
    EXPECT_EQ(go->FindComponentDerivedFrom(7), recorder);
    EXPECT_EQ(go->FindComponentDerivedFrom(2), go->GetTransformPtr());
    EXPECT_EQ(go->CountComponentsDerivedFrom(7), 2);
    EXPECT_EQ(go->CountComponentsDerivedFrom(14), 0);
    EXPECT_EQ(go->IndexOfComponent(derived), 2);
    EXPECT_EQ(go->IndexOfComponent(nullptr), -1);
    EXPECT_EQ(go->FindComponentInConflict(7), nullptr);
    AddConflictingClasses(14, 7);
    // The conflict was declared for the pair 14 and 7, so asking for 14 finds the recorder of
    // class 7 already present.
    EXPECT_EQ(go->FindComponentInConflict(14), recorder);
    EngineString error;
    EXPECT_EQ(AddComponentByClassID(*go, 14, nullptr, &error), nullptr);
    EXPECT_FALSE(error.empty());
    // Without the declared conflict the same call succeeds, so the conflict alone was the reason
    // for the refusal.
    ClearConflictingClasses();
    EXPECT_NE(AddComponentByClassID(*go, 14, nullptr, &error), nullptr);
    // Class 1 is the game object itself, which is not a component and cannot be added as one.
    EXPECT_EQ(AddComponentByClassID(*go, 1, nullptr, &error), nullptr);
    LogCapture log;
    EXPECT_EQ(go->GetComponentPtrAtIndex(-1), nullptr);
    EXPECT_TRUE(log.Contains("out of range"));
}

TEST_F(ActivationTest, ComponentNamesComeFromTheGameObject)
{
    RecorderComponent* detached = static_cast<RecorderComponent*>(
        CreateObjectFromClassID(RecorderComponent::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_STREQ(detached->GetName(), "RecorderComponent");
    // Without a game object there is nothing to carry the name, so this has no effect, even after
    // attaching.
    detached->SetName("ignored");
    GameObject* go = MakeGameObject("owner");
    go->AttachComponent(*detached);
    EXPECT_STREQ(detached->GetName(), "owner");
    // Goes through to the game object, so the name changes for the owner and with it for its other
    // components.
    detached->SetName("renamed");
    EXPECT_STREQ(go->GetName(), "renamed");
}
