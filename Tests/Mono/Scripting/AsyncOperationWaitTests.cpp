/*
 * Drives script coroutines that yield an asynchronous operation, and checks when they resume and
 * who holds references to the operation. A hand-completed operation is wrapped for managed code
 * and passed to a script's wait method, and the trace the script writes shows how far it got. The
 * reference count is followed alongside: 2 at rest (test and wrapper), 3 while a coroutine waits.
 * Tests that read the trace empty it first, and each wrapper is destroyed explicitly while the
 * test still holds its own reference.
 */
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Core/BaseClasses/AsyncOperation.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

namespace
{
// An operation the test completes by hand, the way a loader completes its
// operations on the main thread; it reports its deletion.
class ManualOperation : public AsyncOperation
{
public:
    explicit ManualOperation(bool* deleted = nullptr) : m_Deleted(deleted) {}
    bool IsDone() override { return m_Done; }
    // Unfinished progress is fixed at 0.25, a value that prints exactly, so the property test can
    // find it in the script's text.
    float GetProgress() override { return m_Done ? 1.0f : 0.25f; }
    int GetPriority() override { return m_Priority; }
    void SetPriority(int priority) override { m_Priority = priority; }
    bool GetAllowSceneActivation() override { return m_Allow; }
    void SetAllowSceneActivation(bool allow) override { m_Allow = allow; }
    void Complete()
    {
        // The flag must be set before the callback runs: the coroutine resumes inside
        // InvokeCoroutine and reports the state it finds there, "a1:done;" and not "a1:pending;".
        m_Done = true;
        InvokeCoroutine();
    }

protected:
    // Protected, so the operation can't live on the stack or be deleted directly by a test; it
    // goes when its last reference is released.
    ~ManualOperation() override
    {
        if (m_Deleted)
            *m_Deleted = true;
    }

private:
    // May be null. Otherwise the flag must outlive the operation, since the destructor writes to
    // it.
    bool* m_Deleted;
    bool m_Done = false;
    int m_Priority = 0;
    bool m_Allow = true;
};

// The test keeps one reference of its own; the managed wrapper takes the
// creator's.
struct HeldOperation
{
    ManualOperation* operation;
    ScriptingObjectPtr wrapper;

    explicit HeldOperation(bool* deleted = nullptr) : operation(new ManualOperation(deleted))
    {
        // Raises the count from 1 to 2 before the wrapper takes over the creator's reference.
        // Without it, destroying the wrapper would free the operation while the test still uses
        // it.
        operation->Retain();
        wrapper = WrapAsyncOperation(operation);
    }
    // Gives back the test's reference only; the wrapper's stays until DestroyWrapper. Pass this
    // struct by reference, as a copy would release the same reference a second time.
    ~HeldOperation() { operation->Release(); }
    int References() const { return operation->GetReferenceCount(); }
};

// The tag prefixes the script's trace entries: "a" gives "a0;" when the coroutine starts and "a1:"
// plus the state when it resumes.
void Wait(MonoBehaviour* behaviour, HeldOperation& held, const char* tag)
{
    ScriptingArgumentList arguments;
    arguments.AddObject(held.wrapper);
    arguments.AddString(tag);
    CallOn(behaviour, "Wait", &arguments);
}

// What the wrapper's finaliser runs.
void DestroyWrapper(ScriptingObjectPtr wrapper)
{
    // Calling the method directly makes the release happen at a known point, so counts can be
    // compared right after it without waiting for a garbage collection.
    ScriptingMethodHandle* destroy = GetMonoManager().GetMethodCache().FindMethodInClass(
        GetMonoManager().GetCommonClasses().asyncOperation, "InternalDestroy", 0);
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_NE(nullptr, destroy);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingArgumentList none;
    ScriptingMethodInvoke(destroy, wrapper, none, &exception);
    EXPECT_EQ(nullptr, exception);
}
} // namespace

TEST(ScriptAsyncOperations, YieldedOperationResumesTheCoroutineWhenItCompletes)
{
    // Drops whatever earlier tests left in the trace, as each call returns the text gathered so
    // far and empties it.
    TakeTrace();
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("OperationWaiter");
    // Declared outside the block because the operation's destructor writes it when the block ends.
    bool deleted = false;
    {
        HeldOperation held(&deleted);
        EXPECT_EQ(2, held.References());
        Wait(behaviour, held, "a");
        EXPECT_EQ("a0;", TakeTrace());
        EXPECT_EQ(3, held.References()); // the waiting coroutine holds one
        EXPECT_TRUE(held.operation->HasCoroutineCallback());

        // Only the behaviour's own updates appear, so a pending operation does not resume the
        // coroutine frame by frame.
        EXPECT_EQ((std::vector<std::string>{"U;", "U;", "U;"}), RunFrames(3, 0.02f));
        // Completion resumes it at once, before the next frame's updates.
        held.operation->Complete();
        EXPECT_EQ("a1:done;", TakeTrace());
        EXPECT_EQ((std::vector<std::string>{"U;"}), RunFrames(1, 0.02f));
        EXPECT_EQ(nullptr, behaviour->GetFirstCoroutine());
        EXPECT_EQ(0u, CountDelayedCalls());

        // The finished coroutine gave its reference back; the wrapper gives
        // back its own once, however often it is destroyed.
        EXPECT_EQ(2, held.References());
        DestroyWrapper(held.wrapper);
        EXPECT_EQ(1, held.References());
        DestroyWrapper(held.wrapper);
        EXPECT_EQ(1, held.References());
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);
}

TEST(ScriptAsyncOperations, DoneOperationContinuesInTheNextFramesUpdatePass)
{
    TakeTrace();
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("OperationWaiter");
    HeldOperation held;
    // Completed before anyone waits, so there is no coroutine to resume here. The later yield
    // registers no callback and takes no reference: the count stays at 2.
    held.operation->Complete();
    Wait(behaviour, held, "b");
    EXPECT_EQ("b0;", TakeTrace());
    EXPECT_FALSE(held.operation->HasCoroutineCallback());
    EXPECT_EQ(2, held.References());
    EXPECT_EQ((std::vector<std::string>{"U;b1:done;", "U;"}), RunFrames(2, 0.02f));
    EXPECT_EQ(nullptr, behaviour->GetFirstCoroutine());
    EXPECT_EQ(2, held.References());
    DestroyWrapper(held.wrapper);
}

TEST(ScriptAsyncOperations, SecondCoroutineYieldingTheSameOperationIsRefusedAndGoesOn)
{
    TakeTrace();
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("OperationWaiter");
    HeldOperation held;
    Wait(behaviour, held, "a");
    std::string log;
    {
        LogCapture capture;
        Wait(behaviour, held, "b");
        log = capture.Text();
    }
    EXPECT_EQ(1, CountOccurrences(log, "This asynchronous operation is already being yielded from another coroutine. "
                                       "An asynchronous operation can only be yielded once."))
        << log;
    // "b0;" is there because the second coroutine runs up to its yield before the operation
    // refuses it.
    EXPECT_EQ("a0;b0;", TakeTrace());
    // The second waits one frame only; the first still waits.
    EXPECT_EQ((std::vector<std::string>{"U;b1:pending;", "U;"}), RunFrames(2, 0.02f));
    // The refusal left the first coroutine's registration in place, so completion still resumes
    // "a".
    held.operation->Complete();
    EXPECT_EQ("a1:done;", TakeTrace());
    EXPECT_EQ(nullptr, behaviour->GetFirstCoroutine());
    EXPECT_EQ(2, held.References());
    DestroyWrapper(held.wrapper);
}

TEST(ScriptAsyncOperations, CoroutineWaitingOnTwoOperationsInTurnGivesBothBack)
{
    TakeTrace();
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("OperationWaiter");
    HeldOperation first;
    HeldOperation second;
    ScriptingArgumentList arguments;
    arguments.AddObject(first.wrapper);
    arguments.AddObject(second.wrapper);
    CallOn(behaviour, "WaitForBoth", &arguments);
    // The coroutine resumes inside this call and runs on to its second yield. When it returns, the
    // first count has gone from 3 to 2 and the second from 2 to 3.
    first.operation->Complete();
    EXPECT_EQ("first;", TakeTrace());
    EXPECT_EQ(3, second.References());
    // Waiting on the second, the coroutine no longer holds the first.
    EXPECT_EQ(2, first.References());
    second.operation->Complete();
    EXPECT_EQ("second;", TakeTrace());
    EXPECT_EQ(2, second.References());
    DestroyWrapper(first.wrapper);
    DestroyWrapper(second.wrapper);
}

TEST(ScriptAsyncOperations, StoppingOrDestroyingTheWaiterLeavesTheOperationWithNobodyToResume)
{
    TakeTrace();
    // Both operations are declared outside the inner block so that they outlive the game object
    // and can be completed after its coroutines are gone.
    HeldOperation stopped;
    HeldOperation destroyed;
    {
        TestGameObject object;
        MonoBehaviour* behaviour = object.AddScript("OperationWaiter");
        Wait(behaviour, stopped, "s");
        // Stopping clears the operation's callback and returns the coroutine's reference at once,
        // 3 to 2, without waiting for completion.
        behaviour->StopAllCoroutines();
        EXPECT_EQ(nullptr, behaviour->GetFirstCoroutine());
        EXPECT_FALSE(stopped.operation->HasCoroutineCallback());
        EXPECT_EQ(2, stopped.References());

        Wait(behaviour, destroyed, "d");
        EXPECT_EQ("s0;d0;", TakeTrace());
    }
    // The object was destroyed at the end of the block with its coroutine still waiting; that must
    // detach the operation just as an explicit stop does.
    EXPECT_FALSE(destroyed.operation->HasCoroutineCallback());
    EXPECT_EQ(2, destroyed.References());
    LogCapture capture;
    stopped.operation->Complete();
    destroyed.operation->Complete();
    EXPECT_EQ("", TakeTrace());
    EXPECT_EQ("", capture.Text());
    DestroyWrapper(stopped.wrapper);
    DestroyWrapper(destroyed.wrapper);
}

TEST(ScriptAsyncOperations, ManagedPropertiesReachTheOperation)
{
    HeldOperation held;
    ScriptingArgumentList arguments;
    arguments.AddObject(held.wrapper);
    std::string text;
    std::string log;
    {
        LogCapture capture;
        text = CallStaticString("OperationWaiter", "ReadOperation", &arguments);
        log = capture.Text();
    }
    // A negative priority is refused with an error and becomes 0.
    EXPECT_EQ("0.25 0 7 False", text);
    EXPECT_EQ(1, CountOccurrences(log, "Priority can't be set to negative value")) << log;
    // Read from the native object, which shows that the script's setters reached the overrides and
    // not just managed state.
    EXPECT_EQ(7, held.operation->GetPriority());
    EXPECT_FALSE(held.operation->GetAllowSceneActivation());
    DestroyWrapper(held.wrapper);

    // A wrapper without an operation raises a null-reference exception.
    ScriptingArgumentList empty;
    // Created straight from the class without WrapAsyncOperation, so no native operation stands
    // behind it.
    empty.AddObject(CreateScriptingInstance(GetMonoManager().GetCommonClasses().asyncOperation));
    EXPECT_EQ("NullReferenceException ''", CallStaticString("OperationWaiter", "ReadEmptyOperation", &empty));
}
