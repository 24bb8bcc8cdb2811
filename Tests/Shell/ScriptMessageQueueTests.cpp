/*
 * Drives the script message queue with real managed scripts and checks what they log. The fixture
 * plugs two local functions into the queue, so a drain looks names up in a map of test objects and
 * invokes the managed methods of their scripts. Queueing stores a message and SendMessage delivers
 * it, after which a test reads the effects back as strings through TakeLog. The queue, the object
 * map and the managed log outlive a single test, so setup and teardown empty them. The last two
 * tests do without the fixture and invoke managed methods to see that their internal calls reach
 * native code.
 */
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <thread>

#include "Classes/RegisterMonoModules.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/ScriptMessageQueue.h"
#include "Runtime/Mono/Shell/ManagedRuntime.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The game objects behind the seam: a name, an active flag and the script
// instances (held by GC handles) that receive messages.
struct TestGameObject
{
    bool active = true;
    std::vector<uint32_t> scripts;
};
// Map nodes do not move when others are added, so the address handed out by FindActiveGameObject
// stays good until the entry is cleared.
std::map<std::string, TestGameObject> s_Objects;

void* FindActiveGameObject(const char* path)
{
    // Uses find, not operator[], which would add an unknown name as an active object without
    // scripts and so turn "not found" into a hit.
    auto it = s_Objects.find(path);
    return (it != s_Objects.end() && it->second.active) ? &it->second : nullptr;
}

// Returns true once at least one script has the method, even if that script throws. False stands
// for an object without a receiver.
bool SendMessageToScripts(void* gameObject, const char* method, MonoObject* argument)
{
    bool received = false;
    for (uint32_t handle : static_cast<TestGameObject*>(gameObject)->scripts)
    {
        MonoObject* script = mono_gchandle_get_target(handle);
        // The 1 is the parameter count: an overload taking none or two does not match, and the
        // script is skipped.
        MonoMethod* m = mono_class_get_method_from_name(mono_object_get_class(script), method, 1);
        if (!m)
            continue;
        received = true;
        void* args[1] = {argument};
        // With a place to put it, a managed exception comes back here instead of passing through
        // native code. The check does not stop the loop, so the remaining scripts still get the
        // message.
        MonoObject* exception = nullptr;
        mono_runtime_invoke(m, script, args, &exception);
        EXPECT_EQ(nullptr, exception) << method;
    }
    return received;
}

void QueueMessageFromScript(MonoString* objectName, MonoString* method, MonoString* text)
{
    // The temporary strings live until the call returns, so the three pointers are valid for its
    // whole duration.
    QueueScriptMessage(ScriptingStringToStdString(objectName).c_str(), ScriptingStringToStdString(method).c_str(),
                       ScriptingStringToStdString(text).c_str());
}

// Appends from a new thread and waits up to two seconds for it to finish.
bool QueueMessageFromOtherThread(MonoString* objectName, MonoString* method, MonoString* text)
{
    // The thread is detached and may outlast this function when the wait times out, so it shares
    // ownership of the promise and holds its own copies of the strings.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // Managed strings are converted on the calling thread; the new thread handles plain native
    // strings and needs no attachment to the runtime.
    std::string o = ScriptingStringToStdString(objectName), m = ScriptingStringToStdString(method),
                t = ScriptingStringToStdString(text);
    std::thread(
        [done, o, m, t]()
        {
            QueueScriptMessage(o.c_str(), m.c_str(), t.c_str());
            done->set_value();
        })
        .detach();
    // False means the append was still blocked after two seconds, as it would be if a drain held
    // the queue's lock while running scripts.
    return finished.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
}

class ScriptMessageQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        image = ShellTestAssembly();
        ASSERT_NE(nullptr, image);
        receiverClass = mono_class_from_name(image, "KorvaShellTest", "MessageReceiver");
        ASSERT_NE(nullptr, receiverClass);
        // Bound before a test invokes a script, since a managed call to an extern method fails
        // when no native function is registered under its full name.
        mono_add_internal_call("KorvaShellTest.MessageReceiver::QueueMessage", (const void*)&QueueMessageFromScript);
        mono_add_internal_call("KorvaShellTest.MessageReceiver::QueueMessageFromOtherThread",
                               (const void*)&QueueMessageFromOtherThread);
        ScriptMessageReceivers receivers;
        receivers.findActiveGameObject = FindActiveGameObject;
        receivers.sendMessageToScripts = SendMessageToScripts;
        SetScriptMessageReceivers(receivers);
        s_Objects.clear();
        // The log is static managed state, so entries of an earlier test are thrown away here.
        // This needs receiverClass to be set already.
        TakeLog();
    }

    void TearDown() override
    {
        // Left-over messages would reach the next test's objects. The drain comes before the
        // handles are freed because delivery still reads them.
        GetScriptMessageQueue().SendMessage();
        for (auto& entry : s_Objects)
            for (uint32_t h : entry.second.scripts)
                mono_gchandle_free(h);
        s_Objects.clear();
    }

    // A lone script takes the object's name, while several get an index: "Pair" with two scripts
    // gives "Pair#0" and "Pair#1".
    void AddObject(const std::string& name, int scriptCount, bool active = true)
    {
        TestGameObject& go = s_Objects[name];
        go.active = active;
        for (int i = 0; i < scriptCount; ++i)
        {
            // mono_object_new only allocates, so the constructor that takes the name has to be
            // invoked by hand.
            MonoObject* script = mono_object_new(GetScriptingDomain(), receiverClass);
            MonoMethod* ctor = mono_class_get_method_from_name(receiverClass, ".ctor", 1);
            std::string scriptName = scriptCount == 1 ? name : name + "#" + std::to_string(i);
            void* args[1] = {mono_string_new(GetScriptingDomain(), scriptName.c_str())};
            mono_runtime_invoke(ctor, script, args, nullptr);
            // The collector does not look into this native vector; the strong handle is what keeps
            // the script alive. The 0 leaves the object unpinned.
            go.scripts.push_back(mono_gchandle_new(script, 0));
        }
    }

    std::vector<std::string> TakeLog()
    {
        MonoMethod* take = mono_class_get_method_from_name(receiverClass, "TakeLog", 0);
        MonoArray* log = (MonoArray*)mono_runtime_invoke(take, nullptr, nullptr, nullptr);
        std::vector<std::string> result;
        for (uintptr_t i = 0; i < mono_array_length(log); ++i)
            result.push_back(ScriptingStringToStdString(mono_array_get(log, MonoString*, i)));
        return result;
    }

    MonoImage* image = nullptr;
    MonoClass* receiverClass = nullptr;
};
} // namespace

TEST_F(ScriptMessageQueueTest, MessagesFromFourThreadsArriveAtTheNextDrainInQueueOrder)
{
    AddObject("Receiver", 1);
    // Four threads append at the same time with nothing but the queue's own
    // lock between them: none of the messages is lost or damaged, and each
    // thread's messages keep their order.
    const int kThreads = 4, kPerThread = 2000;
    // A starting gate: the threads spin until all four exist, so their appends overlap rather than
    // run one after another.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]()
            {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < kPerThread; ++i)
                    QueueScriptMessage("Receiver", "OnText", (std::to_string(t) + "-" + std::to_string(i)).c_str());
            });
    go = true;
    for (std::thread& t : threads)
        t.join();
    // Queueing alone delivers nothing: the log is empty and all 8000 messages are pending.
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(size_t(kThreads * kPerThread), GetScriptMessageQueue().PendingCount());

    GetScriptMessageQueue().SendMessage();
    const std::vector<std::string> log = TakeLog();
    EXPECT_EQ(size_t(kThreads * kPerThread), log.size());
    // Holds the index expected next from each thread. Threads may interleave freely, but after
    // "2-0" the entry for thread 2 is 1, so a following "2-2" is reported.
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : log)
    {
        int t = -1, i = -1;
        ASSERT_EQ(2, std::sscanf(line.c_str(), "Receiver.OnText(%d-%d)", &t, &i)) << line;
        // Must stop the test on failure, because t indexes the vector below.
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        EXPECT_EQ(next[t], i) << line;
        // Continues from the index seen, so one lost message is reported once and not again for
        // each later line.
        next[t] = i + 1;
    }
    // Catches messages missing at the end of a thread's run, which leave no gap for the loop to
    // notice.
    EXPECT_EQ(std::vector<int>(kThreads, kPerThread), next);
    EXPECT_EQ(0u, GetScriptMessageQueue().PendingCount());
}

TEST_F(ScriptMessageQueueTest, MissingAndInactiveObjectsArePrintedAndDropped)
{
    AddObject("Asleep", 1, false);
    AddObject("Awake", 1);
    QueueScriptMessage("Nobody", "OnText", "a");
    QueueScriptMessage("Asleep", "OnText", "b");
    QueueScriptMessage("Awake", "NoSuchMethod", "c");
    // Null names count as empty strings, hence the two spaces in the line expected for it below.
    QueueScriptMessage(nullptr, nullptr, nullptr);
    // Queued last to show that the four failures before it do not end the drain.
    QueueScriptMessage("Awake", "OnText", "d");

    testing::internal::CaptureStdout();
    GetScriptMessageQueue().SendMessage();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("SendMessage: object Nobody not found!\n"));
    EXPECT_NE(std::string::npos, out.find("SendMessage: object Asleep not found!\n"));
    EXPECT_NE(std::string::npos,
              out.find("SendMessage: object Awake does not have receiver for function NoSuchMethod!\n"));
    EXPECT_NE(std::string::npos, out.find("SendMessage: object  not found!\n"));
    EXPECT_EQ((std::vector<std::string>{"Awake.OnText(d)"}), TakeLog());

    // Dropped messages are not retried once the object wakes up.
    s_Objects["Asleep"].active = true;
    GetScriptMessageQueue().SendMessage();
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(ScriptMessageQueueTest, EveryScriptWithTheMethodReceivesIt)
{
    AddObject("Pair", 2);
    QueueScriptMessage("Pair", "OnText", "hello");
    GetScriptMessageQueue().SendMessage();
    EXPECT_EQ((std::vector<std::string>{"Pair#0.OnText(hello)", "Pair#1.OnText(hello)"}), TakeLog());
}

TEST_F(ScriptMessageQueueTest, ScriptsMayQueueDuringTheDrainFromThisAndOtherThreads)
{
    AddObject("Busy", 1);
    QueueScriptMessage("Busy", "QueueFollowUp", "one");
    QueueScriptMessage("Busy", "QueueFromWorker", "two");
    // The first script queues its follow-up and the second waits for the worker's append, so both
    // new messages land behind the two original ones and this same call delivers them in that
    // order.
    GetScriptMessageQueue().SendMessage();
    // The worker's append did not wait for the scripts to finish, and both
    // messages queued during the drain were delivered by it.
    EXPECT_EQ((std::vector<std::string>{"Busy.QueueFollowUp(one)", "Busy.QueueFromWorker(appended)",
                                        "Busy.OnText(follow-up of one)", "Busy.OnText(worker two)"}),
              TakeLog());
}

TEST_F(ScriptMessageQueueTest, ArgumentsConvertByTypeAndNestingStopsAtTenLevels)
{
    AddObject("Typed", 1);
    QueuedScriptMessage m;
    m.objectName = ScriptMessageString("Typed");
    m.methodName = ScriptMessageString("OnAny");
    // none keeps its default type and is expected to arrive as a managed null.
    ScriptMessageArgument integer, real, text, none;
    integer.type = ScriptMessageArgument::kInteger;
    integer.intValue = 7;
    real.type = ScriptMessageArgument::kFloat;
    real.floatValue = 2.5f;
    text.type = ScriptMessageArgument::kText;
    // The text is the counted bytes, not the whole buffer.
    text.text = ScriptMessageString("xyz", 2);
    m.argument.type = ScriptMessageArgument::kArray;
    m.argument.array = {integer, real, text, none};
    AppendScriptMessages(GetScriptMessageQueue(), 1, &m);
    GetScriptMessageQueue().SendMessage();
    EXPECT_EQ((std::vector<std::string>{"Typed.OnAny([Int32:7,Single:2.5,String:xy,null])"}), TakeLog());

    // Eleven nested arrays: the innermost arrives as none.
    ScriptMessageArgument nested;
    // Starts with one empty array; the loop wraps it ten times, which makes eleven levels.
    nested.type = ScriptMessageArgument::kArray;
    for (int level = 1; level < 11; ++level)
    {
        ScriptMessageArgument outer;
        outer.type = ScriptMessageArgument::kArray;
        outer.array.push_back(nested);
        nested = outer;
    }
    MonoObject* value = ConvertMessageArgument(nested);
    int depth = 0;
    // Follows the first element inwards, counting arrays. The tenth array holds null in place of
    // the eleventh, so the walk ends at 10; without the limit it would count 11.
    while (value)
    {
        ++depth;
        MonoArray* array = (MonoArray*)value;
        // mono_array_get does not check the index, so an empty array has to end the walk here.
        value = mono_array_length(array) ? mono_array_get(array, MonoObject*, 0) : nullptr;
    }
    EXPECT_EQ(10, depth);
}

TEST(InternalCalls, TheRegistrationListBindsManagedDeclarationsToNativeCode)
{
    MonoImage* image = ShellTestAssembly();
    ASSERT_NE(nullptr, image);
    EXPECT_GT(RegisteredInternalCallCount(), 0);
    MonoClass* klass = mono_class_from_name(image, "KorvaEngine", "GUIUtility");
    ASSERT_NE(nullptr, klass);
    MonoMethod* roundTrip = mono_class_get_method_from_name(klass, "RoundTrip", 1);
    ASSERT_NE(nullptr, roundTrip);
    void* args[1] = {mono_string_new(GetScriptingDomain(), "copied text")};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(roundTrip, nullptr, args, &exception);
    ASSERT_EQ(nullptr, exception);
    EXPECT_EQ("copied text", ScriptingStringToStdString((MonoString*)result));
    // The native copy buffer holds the text too, so the managed method did not merely hand its
    // argument back.
    EXPECT_EQ("copied text", GetSystemCopyBuffer());
}

TEST(InternalCalls, TheDeviceQueriesAnswerScriptsFromTheShell)
{
    MonoImage* image = ShellTestAssembly();
    ASSERT_NE(nullptr, image);
    struct Case
    {
        const char* klass;
        const char* getter;
        int expected;
    };
    const Case cases[] = {
        {"Application", "get_systemLanguage", GetSystemLanguage()},
        // This machine is not a phone.
        {"SystemInfo", "get_supportsVibration", 0},
    };
    for (const Case& c : cases)
    {
        MonoClass* klass = mono_class_from_name(image, "KorvaEngine", c.klass);
        ASSERT_NE(nullptr, klass) << c.klass;
        MonoMethod* getter = mono_class_get_method_from_name(klass, c.getter, 0);
        ASSERT_NE(nullptr, getter) << c.getter;
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(getter, nullptr, nullptr, &exception);
        ASSERT_EQ(nullptr, exception) << c.getter;
        // Results arrive boxed. A managed bool is a single byte, and reading it as an int would
        // take in the bytes next to it, so the class decides the width.
        const int value = mono_object_get_class(result) == mono_get_boolean_class()
                              ? int(*(MonoBoolean*)mono_object_unbox(result))
                              : *(int*)mono_object_unbox(result);
        EXPECT_EQ(c.expected, value) << c.getter;
    }
}
