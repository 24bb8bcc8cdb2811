/*
 * Drives calls from native code into managed test classes on a live Mono runtime and checks the
 * results, exceptions, log text and refusals that come back. A method handle is looked up in the
 * manager's method cache or made by a factory, then put in an invocation with an optional object
 * and arguments, checked and invoked. That cache belongs to the manager and not to a test, so
 * entries can carry over from one test to another. The thread tests depend on the main thread
 * being attached already, while other threads must attach themselves before they call.
 */
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

namespace
{
ScriptingMethodCache& Methods()
{
    return GetMonoManager().GetMethodCache();
}

// Base.value, the class's only field, right after the object header.
int32_t* FirstField(ScriptingObjectPtr object)
{
    // The header size is in bytes, so the step is taken on a char pointer. The result points into
    // the managed object and is right only while value stays the first field of Base.
    return (int32_t*)((char*)object + g_ScriptingLayout.objectHeaderSize);
}

// Allocating and constructing are separate steps. The value is written last so that nothing the
// constructor stores can replace it.
ScriptingObjectPtr NewBase(int value)
{
    ScriptingObjectPtr object = ScriptingObjectNew(TestClass("Base"));
    RunParameterlessConstructorLogged(object);
    *FirstField(object) = value;
    return object;
}
} // namespace

TEST(ScriptingMethodCache, BaseClassMethodIsFoundThroughDerivedUnlessThisClassOnly)
{
    ScriptingClassPtr derived = TestClass("Derived");
    ScriptingClassPtr base = TestClass("Base");
    // This lookup and the next use different names on purpose: a miss can stay cached for a name
    // whatever flags follow, so asking for OnlyInBase with this-class-only first could hide it
    // from the lookups below.
    EXPECT_EQ(nullptr, Methods().FindMethodInClass(derived, "IsPositive", kScriptingMethodThisClassOnly));
    ScriptingMethodHandle* viaDerived = Methods().FindMethodInClass(derived, "OnlyInBase", 0);
    ASSERT_NE(nullptr, viaDerived);
    // Mono reports the declaring class, which is Base even though the search began at Derived.
    EXPECT_EQ(base, mono_method_get_class(viaDerived->method));
    // Cached under both classes: the same handle comes back.
    EXPECT_EQ(viaDerived, Methods().FindMethodInClass(base, "OnlyInBase", 0));
    EXPECT_EQ(viaDerived, Methods().FindMethodInClass(derived, "OnlyInBase", kScriptingMethodInstanceOnly));
    EXPECT_TRUE(viaDerived->instance);
    EXPECT_EQ(nullptr, viaDerived->fastCallThunk); // fast calls are off
}

TEST(ScriptingMethodCache, NameCachedAsMissingStaysMissingWhateverTheFlags)
{
    ScriptingClassPtr base = TestClass("Base");
    // TakesParameter exists but needs an argument, so the no-parameter search misses and the miss
    // is remembered by name. The next line would find the method on a fresh cache; it gets null
    // because the flags are not part of what was remembered.
    EXPECT_EQ(nullptr, Methods().FindMethodInClass(base, "TakesParameter", kScriptingMethodNoParameters));
    EXPECT_EQ(nullptr, Methods().FindMethodInClass(base, "TakesParameter", 0));
    // A derived class searches its base through the same procedure, so it
    // inherits the cached miss.
    EXPECT_EQ(nullptr, Methods().FindMethodInClass(TestClass("Derived"), "TakesParameter", 0));
    EXPECT_EQ(nullptr, Methods().FindMethod("KorvaTests", "NoSuchClass", "X", 0));
    EXPECT_EQ(nullptr, Methods().FindMethodInClass(base, "NoSuchMethod", 0));
}

TEST(ScriptingMethodCache, GetMethodsListsOwnMethodsThenBases)
{
    std::vector<ScriptingMethodHandle*> handles;
    Methods().GetMethods(TestClass("Derived"), handles, kScriptingMethodInstanceOnly);
    std::vector<std::string> names;
    for (ScriptingMethodHandle* handle : handles)
        names.push_back(GetScriptingMethodName(handle->method));
    // Derived declares only its constructor; Base's methods follow, then
    // System.Object's instance methods; no static method appears.
    ASSERT_GE(names.size(), 6u);
    EXPECT_EQ(".ctor", names[0]);
    // Gives the position of a name, or names.size() when it is absent. The last check uses that:
    // ReferenceEquals is static, so its position must equal the size.
    auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at("OnlyInBase"), at("GetHashCode"));
    // Needed beside the check above, which would also pass if GetHashCode were absent and so
    // placed at the very end.
    EXPECT_LT(at("GetHashCode"), (long)names.size());
    EXPECT_EQ((long)names.size(), at("ReferenceEquals"));
}

TEST(ScriptingInvocation, CheckRefusesMissingMethodAndObjectMismatches)
{
    ScriptingObjectPtr object = NewBase(1);
    LogCapture capture;
    ScriptingInvocation none;
    EXPECT_FALSE(none.Check());
    ScriptingInvocation instanceWithoutObject(TestClass("Base"), "OnlyInBase");
    EXPECT_FALSE(instanceWithoutObject.Check());
    // CheckAndInvoke runs the same check and returns null without calling. The message is then
    // logged twice, which the searches below tolerate because they only look for one occurrence.
    EXPECT_EQ(nullptr, instanceWithoutObject.CheckAndInvoke());
    ScriptingInvocation staticWithObject("KorvaTests", "Probe", "ReturnsTrue");
    staticWithObject.object = object;
    EXPECT_FALSE(staticWithObject.Check());
    const std::string& text = capture.Text();
    EXPECT_NE(std::string::npos, text.find("Failed to call function because it was null"));
    EXPECT_NE(std::string::npos,
              text.find("Failed to call instance function OnlyInBase because the no object was provided"));
    EXPECT_NE(std::string::npos,
              text.find("Failed to call static function ReturnsTrue because an object was provided"));
}

TEST(ScriptingInvocation, ArgumentsOfEveryKindReachTheMethod)
{
    ScriptingInvocation invocation("KorvaTests", "Probe", "Describe");
    invocation.arguments.AddInt(-7);
    invocation.arguments.AddFloat(2.5f);
    invocation.arguments.AddBoolean(true);
    // The returned 4 is the count after adding, not a zero-based index. The string is UTF-8: the
    // two escaped bytes are one accented letter, which must survive the way into a managed string
    // and back.
    EXPECT_EQ(4, invocation.arguments.AddString("h\xC3\xA9llo"));
    ASSERT_TRUE(invocation.Check());
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ("-7|2.50|True|h\xC3\xA9llo", ScriptingStringToStdString((ScriptingStringPtr)result));

    ScriptingInvocation add("KorvaTests", "Probe", "Add");
    add.arguments.AddInt(40);
    add.arguments.AddInt(2);
    EXPECT_EQ(42, UnboxInt(add.CheckAndInvoke()));
}

TEST(ScriptingArgumentList, MatchesCountsAndObjectClasses)
{
    ScriptingInvocation add("KorvaTests", "Probe", "Add");
    add.arguments.AddInt(1);
    add.arguments.AddInt(2);
    add.arguments.AddInt(3);
    EXPECT_FALSE(add.Check());
    // Surplus arguments are dropped from the end: 1, 2, 3 becomes 1, 2 and the sum is 3. Dropping
    // the first instead would give 5.
    add.AdjustArgumentCount();
    EXPECT_EQ(2, add.arguments.GetCount());
    EXPECT_TRUE(add.Check());
    EXPECT_EQ(3, UnboxInt(add.InvokeDefault()));

    ScriptingMethodHandle* classOf = Methods().FindMethod("KorvaTests", "Probe", "ClassOf", 0);
    // The parameter accepts Base, so a Derived object fits too, an Unrelated one does not, and
    // null fits because it has no class to contradict the parameter.
    struct Case
    {
        ScriptingObjectPtr argument;
        bool matches;
    } cases[] = {
        {ScriptingObjectNew(TestClass("Derived")), true},
        {ScriptingObjectNew(TestClass("Base")), true},
        {ScriptingObjectNew(TestClass("Unrelated")), false},
        {nullptr, true},
    };
    for (const Case& c : cases)
    {
        ScriptingArgumentList list;
        list.AddObject(c.argument);
        EXPECT_EQ(c.matches, list.MatchesMethod(classOf->method))
            << GetScriptingClassName(GetManagedObjectClass(c.argument));
    }
}

TEST(ScriptingInvocation, ExceptionComesBackInTheSlotAndIsLoggedWithItsStackTrace)
{
    ScriptingInvocation invocation("KorvaTests", "Probe", "Fail");
    ScriptingExceptionPtr exception = nullptr;
    LogCapture capture;
    EXPECT_EQ(nullptr, invocation.Invoke(&exception));
    const std::string& text = capture.Text();
    ASSERT_NE(nullptr, exception);
    // The exception is reported twice, through the caller's slot and in the invocation itself, and
    // both must be the same object.
    EXPECT_EQ(exception, invocation.exception);
    EXPECT_NE(std::string::npos, text.find("InvalidOperationException: probe failure")) << text;
    // The processed managed trace: innermost frame first, with its file.
    size_t inner = text.find("KorvaTests.Probe:Inner");
    size_t outer = text.find("KorvaTests.Probe:Fail");
    // Both names must be present before their positions are compared: npos is the largest size_t,
    // so a missing outer frame would still pass the order check.
    ASSERT_NE(std::string::npos, inner) << text;
    ASSERT_NE(std::string::npos, outer) << text;
    EXPECT_LT(inner, outer);
    EXPECT_NE(std::string::npos, text.find("InvocationProbes.cs:")) << text;

    ScriptingExceptionInfo info = ExtractExceptionInfo(exception);
    EXPECT_EQ("InvalidOperationException: probe failure", info.message);
    EXPECT_NE(std::string::npos, info.file.find("InvocationProbes.cs")) << info.stackTrace;
    // Only a positive line is asked for, so edits to the probe script do not break the test.
    EXPECT_GT(info.line, 0);
    EXPECT_FALSE(info.rawStackTrace.empty());
}

TEST(ScriptingInvocation, ExceptionWithLoggingOffIsKeptButNotLogged)
{
    ScriptingInvocation invocation("KorvaTests", "Probe", "Fail");
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    LogCapture capture;
    invocation.Invoke(&exception);
    EXPECT_NE(nullptr, exception);
    EXPECT_EQ(exception, invocation.exception);
    EXPECT_EQ(std::string::npos, capture.Text().find("probe failure"));
}

TEST(ScriptingInvocation, InvokeBooleanIsFalseForFalseAndForExceptions)
{
    struct Case
    {
        const char* method;
        bool expected;
        bool throws;
    } cases[] = {{"ReturnsTrue", true, false}, {"ReturnsFalse", false, false}, {"ThrowsBool", false, true}};
    for (const Case& c : cases)
    {
        ScriptingInvocation invocation("KorvaTests", "Probe", c.method);
        // A false result alone does not tell a returned false from a throw; the exception slot
        // does. Logging is off because the throw in the third case is expected.
        invocation.logException = false;
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(c.expected, invocation.InvokeBoolean(&exception)) << c.method;
        EXPECT_EQ(c.throws, exception != nullptr) << c.method;
    }
}

TEST(ScriptingInvocation, FastCallThunkCallsParameterlessInstanceMethods)
{
    // The switch matters when a handle is made, not when it is called: it is on just for these
    // three lookups, and the thunk is still there after it is off. It must go off again because
    // other tests expect handles without thunks.
    SetScriptingFastCallsEnabled(true);
    // A separate factory makes new handles, so neither handles cached without a thunk nor the
    // cached miss for TakesParameter can get in the way.
    ScriptingMethodFactory_Mono factory;
    ScriptingMethodHandle* isPositive = factory.FindMethod(TestClass("Base"), "IsPositive", 0);
    ScriptingMethodHandle* increment = factory.FindMethod(TestClass("Base"), "Increment", 0);
    ScriptingMethodHandle* withParameter = factory.FindMethod(TestClass("Base"), "TakesParameter", 0);
    SetScriptingFastCallsEnabled(false);
    // Without the JIT the runtime has no direct-call entries: the handles
    // fall back to the runtime's invoke and the calls below still work.
    if (RunsWithoutTheJit())
    {
        EXPECT_EQ(nullptr, isPositive->fastCallThunk);
    }
    else
    {
        ASSERT_NE(nullptr, isPositive->fastCallThunk);
    }
    // Holds with and without the JIT: a method that takes a parameter gets no thunk.
    EXPECT_EQ(nullptr, withParameter->fastCallThunk);

    // Starting at -1, IsPositive is false; two increments give 1 and it turns true. The field is
    // then read directly to confirm that both calls reached this object.
    ScriptingObjectPtr object = NewBase(-1);
    ScriptingInvocationNoArgs call(isPositive);
    call.object = object;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_FALSE(call.InvokeBoolean(&exception));
    ScriptingInvocationNoArgs bump(increment);
    bump.object = object;
    bump.InvokeDefault();
    bump.InvokeDefault();
    EXPECT_TRUE(call.InvokeBoolean(&exception));
    EXPECT_EQ(1, *FirstField(object));
    // These handles came straight from the factory and not from the cache, so the test releases
    // them itself.
    factory.ReleaseHandle(isPositive);
    factory.ReleaseHandle(increment);
    factory.ReleaseHandle(withParameter);
}

TEST(ScriptingStaticCalls, MissingMethodsAndClassesAreLogged)
{
    LogCapture capture;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(nullptr, CallStaticMethod(TestClass("Probe"), "Nope", nullptr, &exception));
    EXPECT_EQ(nullptr, CallEngineStaticMethod("NoSuchEngineClass", "Run", nullptr, &exception));
    int a = 2, b = 3;
    // Value arguments are passed by address, as Mono's invoke expects, so a and b must stay alive
    // until the call returns.
    void* args[2] = {&a, &b};
    EXPECT_EQ(5, UnboxInt(CallStaticMethod(TestClass("Probe"), "Add", args, &exception)));
    const std::string& text = capture.Text();
    EXPECT_NE(std::string::npos, text.find("Couldn't call method Nope in class Probe because it wasn't found."));
    EXPECT_NE(std::string::npos,
              text.find("Couldn't call method Run because the class NoSuchEngineClass couldn't be found."));
}

TEST(ScriptingThreads, CallsFromUnattachedThreadsAreRefused)
{
    // Looked up on the attached main thread, so that the call itself is the only scripting work
    // the new thread attempts.
    ScriptingMethodHandle* returnsTrue = Methods().FindMethod("KorvaTests", "Probe", "ReturnsTrue", 0);
    // Starts as true so that the false seen after the join can only have been written by the
    // refused call.
    bool result = true;
    LogCapture capture;
    std::thread(
        [&]
        {
            ScriptingInvocation invocation(returnsTrue);
            ScriptingExceptionPtr exception = nullptr;
            result = invocation.InvokeBoolean(&exception);
        })
        .join();
    EXPECT_FALSE(result);
    EXPECT_NE(std::string::npos, capture.Text().find("Thread is not attached to scripting runtime"));
}

// Each holder thread attaches twice, makes a call, reports itself and waits. With every slot
// taken, one more thread must be refused; then the holders are released, detach, and a new thread
// can attach.
TEST(ScriptingThreads, FourSlotsCountedAttachAndDetach)
{
    MonoDomain* domain = mono_get_root_domain();
    std::mutex mutex;
    std::condition_variable changed;
    int attached = 0;
    bool release = false;
    std::vector<std::thread> holders;
    // Atomic because the holders raise it before they take the mutex.
    std::atomic<int> calledFine{0};
    ScriptingMethodHandle* returnsTrue = Methods().FindMethod("KorvaTests", "Probe", "ReturnsTrue", 0);
    for (int i = 0; i < kScriptingThreadSlots; ++i)
        holders.emplace_back(
            [&]
            {
                // Zero would mean refusal. The checks here are EXPECT, which does not leave the
                // lambda: a holder that returned early would never be counted and the main thread
                // would wait forever.
                EXPECT_NE(0u, AttachCurrentThreadToScripting(domain));
                // A repeated attach raises this thread's count without using a second slot;
                // otherwise the holders would run out of slots halfway.
                EXPECT_NE(0u, AttachCurrentThreadToScripting(domain)); // counted
                ScriptingInvocation invocation(returnsTrue);
                ScriptingExceptionPtr exception = nullptr;
                if (invocation.InvokeBoolean(&exception))
                    ++calledFine;
                std::unique_lock<std::mutex> lock(mutex);
                ++attached;
                changed.notify_all();
                // One condition variable carries both signals, so a holder is also woken when
                // another one reports. The predicate sends it back to waiting until release is
                // set.
                changed.wait(lock, [&] { return release; });
                lock.unlock();
                EXPECT_TRUE(DetachCurrentThreadFromScripting());
                EXPECT_TRUE(IsCurrentThreadAttachedToScripting()); // one attach left
                EXPECT_TRUE(DetachCurrentThreadFromScripting());
                EXPECT_FALSE(IsCurrentThreadAttachedToScripting());
                // The two attaches are used up, so a third detach has nothing to undo and returns
                // false.
                EXPECT_FALSE(DetachCurrentThreadFromScripting());
            });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The extra thread may start only when all slots are held at once; sooner, it could find
        // one free.
        changed.wait(lock, [&] { return attached == kScriptingThreadSlots; });
    }
    std::thread(
        [&]
        {
            EXPECT_EQ(0u, AttachCurrentThreadToScripting(domain));
            EXPECT_FALSE(IsCurrentThreadAttachedToScripting());
        })
        .join();
    {
        // Set under the mutex so that a holder cannot test the flag, miss the change and then
        // sleep through the notification.
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    for (std::thread& t : holders)
        t.join();
    EXPECT_EQ(kScriptingThreadSlots, calledFine.load());
    // The slots are free again.
    std::thread(
        [&]
        {
            EXPECT_NE(0u, AttachCurrentThreadToScripting(domain));
            EXPECT_TRUE(DetachCurrentThreadFromScripting());
        })
        .join();
}
