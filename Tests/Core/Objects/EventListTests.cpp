/*
 * Exercises the callback list of an object through adding, removing, querying and invoking, and at
 * the end the slots that hold game managers. The callbacks append a letter, mostly with the event
 * number, to g_Calls, so one string shows which of them ran and in what order. EventListTest
 * clears that string and creates a new g_Target before each of its tests.
 */
#include "Tests/Core/Objects/ObjectTestSupport.h"

#include "Runtime/Core/BaseClasses/EventManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/TagManager/TagManager.h"

namespace
{
std::string g_Calls;
Object* g_Target = nullptr;

void CallbackA(void*, Object*, int event)
{
    g_Calls += "A" + std::to_string(event);
}
void CallbackB(void*, Object*, int event)
{
    g_Calls += "B" + std::to_string(event);
}
void CallbackC(void*, Object*, int event)
{
    g_Calls += "C" + std::to_string(event);
}
void SelfRemoving(void* user, Object* object, int)
{
    g_Calls += "S";
    // The user pointer is passed on because an entry is matched by function and user data
    // together.
    RemoveObjectEventCallback(object, &SelfRemoving, user);
}
} // namespace

class EventListTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        g_Calls.clear();
        g_Target = CreateObjectFromClassID(1, 0, kMemBaseObject, kCreateObjectDefault);
    }
};

TEST_F(EventListTest, CallbacksRunFromTheMostRecentlyAdded)
{
    AddObjectEventCallback(g_Target, &CallbackA, nullptr);
    AddObjectEventCallback(g_Target, &CallbackB, nullptr);
    AddObjectEventCallback(g_Target, &CallbackC, nullptr);
    InvokeObjectEventCallbacks(g_Target, 7);
    EXPECT_EQ(g_Calls, "C7B7A7");
}

TEST_F(EventListTest, ACallbackMayRemoveItselfDuringInvocation)
{
    AddObjectEventCallback(g_Target, &CallbackA, nullptr);
    AddObjectEventCallback(g_Target, &SelfRemoving, nullptr);
    AddObjectEventCallback(g_Target, &CallbackC, nullptr);
    InvokeObjectEventCallbacks(g_Target, 1);
    // The walk goes from the newest entry to the oldest and still reaches A, although the entry
    // before it was removed while it ran.
    EXPECT_EQ(g_Calls, "C1SA1");
    EXPECT_FALSE(HasObjectEventCallback(g_Target, &SelfRemoving, nullptr));
    g_Calls.clear();
    InvokeObjectEventCallbacks(g_Target, 1);
    EXPECT_EQ(g_Calls, "C1A1");
}

TEST_F(EventListTest, RemovingAPairAddedTwiceLeavesOneAndMatchesUserData)
{
    int user = 0, other = 0;
    AddObjectEventCallback(g_Target, &CallbackA, &user);
    AddObjectEventCallback(g_Target, &CallbackA, &user);
    RemoveObjectEventCallback(g_Target, &CallbackA, &other); // no match: nothing removed
    RemoveObjectEventCallback(g_Target, &CallbackA, &user);
    EXPECT_TRUE(HasObjectEventCallback(g_Target, &CallbackA, &user));
    EXPECT_FALSE(HasObjectEventCallback(g_Target, &CallbackA, &other));
    InvokeObjectEventCallbacks(g_Target, 3);
    // One entry of the pair is left; with both still listed this would be A3A3.
    EXPECT_EQ(g_Calls, "A3");
    RemoveObjectEventCallback(g_Target, &CallbackA, &user);
    EXPECT_FALSE(HasObjectEventCallback(g_Target, &CallbackA, &user));
    InvokeObjectEventCallbacks(g_Target, 3); // empty list: nothing
    EXPECT_EQ(g_Calls, "A3");
}

TEST_F(ObjectModelTest, DestroyingAManagerEmptiesItsSlots)
{
    Object* manager = CreateObjectFromClassID(78, 0, kMemBaseObject, kCreateObjectDefault);
    // The same manager sits in two slots, so clearing only the first match on deletion would leave
    // a dangling pointer in the other.
    SetGameManagerAtIndex(7, manager);
    SetGameManagerAtIndex(2, manager);
    DeleteObject(manager);
    EXPECT_EQ(GetGameManagerOrNull(7), nullptr);
    EXPECT_EQ(GetGameManagerOrNull(2), nullptr);
}

TEST_F(ObjectModelTest, ManagerBasesAnswerTheirClassNameAsName)
{
    Object* manager = CreateObjectFromClassID(78, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_STREQ(manager->GetName(), "TagManager");
}
