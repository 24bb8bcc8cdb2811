// The user authorisation dialog is a game object the manager makes and
// destroys; its destruction is the player's checked one.
#include <gtest/gtest.h>

#include "Runtime/Core/UserAuthorization/UserAuthorizationManager.h"
#include "Tests/Player/PlayerObjectTest.h"

namespace
{
// Stands in for the dialog script class the GUI shows.
class TestAuthorizationDialog : public Korva::Component
{
    // The registered name, not the C++ one, is the text that the missing-class message quotes in
    // the last test.
    DECLARE_OBJECT_CLASS(TestAuthorizationDialog, Korva::Component, 114, "UserAuthorizationDialog", false)
public:
    TestAuthorizationDialog(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
};

// The player's classes are recorded from here too, and the number 114 has to match the one in the
// class declaration above.
void RecordDialog()
{
    RecordPlayerTestClasses();
    RegisterClassCallbacks(114, &TestAuthorizationDialog::RegisterClassInfo, nullptr, nullptr, nullptr);
}

// The user pointer must be an int that outlives the pending operation, because it is written when
// the clean-up runs.
void CountCompletion(void* user)
{
    ++*static_cast<int*>(user);
}

// Resuming does nothing, so a test sees the completion through the clean-up count alone.
void NoResume(Object*, void*) {}
} // namespace

class UserAuthorizationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine is stopped first so that the start below happens with the dialog recorder
        // already in place.
        StopObjectEngine();
        SetExtraClassRecorder(&RecordDialog);
        StartObjectEngine();
    }
    void TearDown() override
    {
        StopObjectEngine();
        // Without this, a later engine start would still record the dialog class, and the
        // missing-class test needs it absent.
        SetExtraClassRecorder(nullptr);
    }
};

TEST_F(UserAuthorizationTest, GrantedModesAnswerAtOnceWithoutADialog)
{
    UserAuthorizationManager manager;
    // Modes are bits and a new manager has 1 and 2 granted, so asking for 1 needs no reply.
    EXPECT_TRUE(manager.HasUserAuthorization(3));
    AsyncOperation* operation = manager.RequestUserAuthorization(1);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(manager.GetRequestedMode(), 0);
    EXPECT_EQ(manager.GetAuthorizationDialog(), nullptr);
    EXPECT_EQ(manager.GetDialogGameObject(), nullptr);
    // The caller owns a reference to the returned operation and has to release it, even when it is
    // already done.
    operation->Release();
    EXPECT_EQ(&GetUserAuthorizationManager(), &GetUserAuthorizationManager());
    EXPECT_TRUE(GetUserAuthorizationManager().HasUserAuthorization(3));
}

TEST_F(UserAuthorizationTest, APendingRequestKeepsADialogAndCompletesOnTheReply)
{
    UserAuthorizationManager manager;
    // A reply without a request changes nothing.
    manager.ReplyToUserAuthorizationRequest(true);
    EXPECT_EQ(manager.GetGrantedMode(), 3);
    // Bit 4 is not granted, so this request is asked.
    AsyncOperation* ask = manager.RequestUserAuthorization(2 | 4);
    // The request for 2 | 4 = 6 waits as a whole, although bit 2 is already granted.
    ASSERT_FALSE(ask->IsDone());
    // One reference is the caller's; the other goes away with the reply, after which the count
    // reads 1.
    EXPECT_EQ(ask->GetReferenceCount(), 2);
    int completions = 0;
    // The waiting continuation's clean-up runs once the operation completes.
    ask->SetCoroutineCallback(&NoResume, nullptr, &completions, &CountCompletion);

    {
        LogCapture log;
        // A request made while one is pending comes back already done and leaves the pending mode
        // at 6.
        AsyncOperation* second = manager.RequestUserAuthorization(4);
        EXPECT_TRUE(log.Contains("A RequestUserAuthorization is already pending."));
        EXPECT_TRUE(second->IsDone());
        second->Release();
    }
    EXPECT_EQ(manager.GetRequestedMode(), 6);

    Korva::Component* dialog = manager.GetAuthorizationDialog();
    ASSERT_NE(dialog, nullptr);
    Korva::GameObject* go = manager.GetDialogGameObject();
    ASSERT_NE(go, nullptr);
    EXPECT_STREQ(go->GetName(), "");
    EXPECT_EQ(go->GetHideFlags(), 1);
    EXPECT_TRUE(go->IsActiveInHierarchy());
    EXPECT_NE(go->FindComponentExact(4), nullptr);
    EXPECT_EQ(manager.GetAuthorizationDialog(), dialog);
    // The reply destroys the game object, so its ID is kept for the lookup instead of the pointer.
    int32_t dialogID = go->GetInstanceID();

    manager.ReplyToUserAuthorizationRequest(false);
    // A refusal completes the operation as well; it just grants nothing, so the mode stays 3.
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(ask->IsDone());
    EXPECT_EQ(ask->GetReferenceCount(), 1);
    EXPECT_FALSE(manager.HasUserAuthorization(4));
    EXPECT_TRUE(manager.HasUserAuthorization(3));
    EXPECT_EQ(manager.GetAuthorizationDialog(), nullptr);
    EXPECT_EQ(FindObjectLocked(dialogID), nullptr);
    ask->Release();

    // A refused mode can be asked for again; granting 4 on top of 3 gives 7.
    AsyncOperation* granted = manager.RequestUserAuthorization(4);
    manager.ReplyToUserAuthorizationRequest(true);
    EXPECT_TRUE(manager.HasUserAuthorization(7));
    granted->Release();
}

// This test uses the plain player fixture, so the dialog class is never recorded here.
TEST_F(PlayerObjectTest, ADialogWhoseClassIsMissingIsLoggedAndLeavesNothingBehind)
{
    UserAuthorizationManager manager;
    AsyncOperation* ask = manager.RequestUserAuthorization(8);
    // Counted after the request exists, so the comparison below covers only what the failed dialog
    // creation made.
    size_t before = GetObjectTableSize();
    LogCapture log;
    EXPECT_EQ(manager.GetAuthorizationDialog(), nullptr);
    EXPECT_TRUE(log.Contains("with component 'UserAuthorizationDialog'"));
    EXPECT_EQ(GetObjectTableSize(), before);
    manager.ReplyToUserAuthorizationRequest(true);
    ask->Release();
}
