#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Core/BaseClasses/AsyncOperation.h"
#include "Tests/Player/PlayerObjectTest.h"

namespace
{
// An operation a test completes by hand; it reports its deletion.
class ManualOperation : public AsyncOperation
{
public:
    explicit ManualOperation(bool* deleted) : m_Deleted(deleted) {}
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1.0f : 0.5f; }
    void Complete()
    {
        m_Done = true;
        InvokeCoroutine();
    }

protected:
    ~ManualOperation() override { *m_Deleted = true; }

private:
    bool* m_Deleted;
    bool m_Done = false;
};

// What the slot's callback and clean-up were called with, in order.
std::vector<std::string> s_Calls;

void RecordCallback(Object* object, void* userData)
{
    s_Calls.push_back("callback " + std::to_string(object ? object->GetInstanceID() : 0) + " " +
                      static_cast<const char*>(userData));
}

void RecordCleanup(void* userData)
{
    s_Calls.push_back(std::string("cleanup ") + static_cast<const char*>(userData));
}

class AsyncOperationTest : public PlayerObjectTest
{
protected:
    void SetUp() override
    {
        PlayerObjectTest::SetUp();
        s_Calls.clear();
    }
};
} // namespace

TEST_F(AsyncOperationTest, LastReleaseDeletesTheOperation)
{
    bool deleted = false;
    ManualOperation* operation = new ManualOperation(&deleted);
    EXPECT_EQ(1, operation->GetReferenceCount()); // the creator's
    operation->Retain();
    operation->Retain();
    EXPECT_EQ(3, operation->GetReferenceCount());
    operation->Release();
    operation->Release();
    EXPECT_FALSE(deleted);
    EXPECT_EQ(1, operation->GetReferenceCount());
    operation->Release();
    EXPECT_TRUE(deleted);
}

TEST_F(AsyncOperationTest, CompletionResumesTheWaiterOnceThenCleansUp)
{
    bool deleted = false;
    ManualOperation* operation = new ManualOperation(&deleted);
    Korva::GameObject* go = MakeGameObject("Waiter");
    char data[] = "c";
    operation->SetCoroutineCallback(&RecordCallback, go, data, &RecordCleanup);
    EXPECT_TRUE(operation->HasCoroutineCallback());
    operation->Complete();
    EXPECT_EQ((std::vector<std::string>{"callback " + std::to_string(go->GetInstanceID()) + " c", "cleanup c"}),
              s_Calls);
    EXPECT_FALSE(operation->HasCoroutineCallback());
    // A second completion resumes nobody.
    operation->InvokeCoroutine();
    EXPECT_EQ(2u, s_Calls.size());
    operation->Release();
    EXPECT_TRUE(deleted);
}

TEST_F(AsyncOperationTest, WaiterWhoseObjectIsGoneIsOnlyCleanedUp)
{
    bool deleted = false;
    ManualOperation* operation = new ManualOperation(&deleted);
    Korva::GameObject* go = MakeGameObject("Gone");
    char data[] = "g";
    operation->SetCoroutineCallback(&RecordCallback, go, data, &RecordCleanup);
    DestroyObjectChecked(go, false);
    operation->Complete();
    EXPECT_EQ((std::vector<std::string>{"cleanup g"}), s_Calls);
    operation->Release();
}

TEST_F(AsyncOperationTest, CleaningAndClearingTheSlot)
{
    bool deleted = false;
    ManualOperation* operation = new ManualOperation(&deleted);
    Korva::GameObject* go = MakeGameObject("Waiter");
    char first[] = "a";
    char second[] = "b";

    // Cleaning runs the clean-up alone.
    operation->SetCoroutineCallback(&RecordCallback, go, first, &RecordCleanup);
    operation->CleanCoroutine();
    EXPECT_EQ((std::vector<std::string>{"cleanup a"}), s_Calls);
    EXPECT_FALSE(operation->HasCoroutineCallback());
    operation->CleanCoroutine();
    EXPECT_EQ(1u, s_Calls.size());

    // Clearing runs nothing, and leaves a slot another waiter holds.
    operation->SetCoroutineCallback(&RecordCallback, go, second, &RecordCleanup);
    operation->ClearCoroutineCallback(first);
    EXPECT_TRUE(operation->HasCoroutineCallback());
    operation->ClearCoroutineCallback(second);
    EXPECT_FALSE(operation->HasCoroutineCallback());
    operation->Complete();
    EXPECT_EQ(1u, s_Calls.size());
    operation->Release();
    EXPECT_TRUE(deleted);
}

// The clean-up may drop the operation's last reference (the waiter held
// it): completing must not touch the operation after that.
TEST_F(AsyncOperationTest, CleanupMayReleaseTheLastReference)
{
    bool deleted = false;
    ManualOperation* operation = new ManualOperation(&deleted);
    Korva::GameObject* go = MakeGameObject("Waiter");
    operation->SetCoroutineCallback([](Object*, void*) {}, go, operation,
                                    [](void* userData) { static_cast<AsyncOperation*>(userData)->Release(); });
    operation->Complete();
    EXPECT_TRUE(deleted);
}
