/*
 * Drives managed test scripts through a native binding and checks what reached them. Each test
 * builds a bound instance, calls methods by name or delivers engine messages, then reads back a
 * string field to which the script appends one entry per call it received. Because entries
 * accumulate, one comparison covers which calls ran, in what order and with what converted value.
 * Calls expected to fail are checked through captured log text, and the field shows that nothing
 * was appended.
 */
#include "Runtime/Mono/EngineMessages.h"
#include "Runtime/Mono/ScriptBehaviourBinding.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

namespace
{
// A bound script behaviour over a new managed instance of a test script.
struct BoundScript
{
    ScriptBehaviourBinding binding;
    MonoScriptCache* cache;
    NativeObject* native;

    // The instance is created, constructed and tied to the native object before the binding takes
    // it. The instance ID is copied last, from the same native object.
    explicit BoundScript(const char* className)
    {
        LogCapture quiet;
        cache = MonoScriptCache::Build(TestClass(className), false, 0);
        native = NewObject(114);
        ScriptingObjectPtr instance = ScriptingObjectNew(TestClass(className));
        RunParameterlessConstructorLogged(instance);
        BindManagedWrapper(instance, native);
        binding.Bind(instance, cache);
        binding.SetInstanceID(native->GetInstanceID());
        cache->Release(); // the binding holds it now
    }
    ~BoundScript()
    {
        // Unbinding comes first, so the binding lets go of the script while the native object
        // still exists.
        binding.Unbind();
        DestroyTestObject(native);
    }

    // A public string field of the script, by name.
    std::string Field(const char* name)
    {
        // The lookup uses the instance's runtime class. The name must be that of an existing
        // string field, because the value is read straight into a MonoString pointer.
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(binding.GetInstance()), name);
        MonoString* value = nullptr;
        mono_field_get_value(binding.GetInstance(), field, &value);
        return ScriptingStringToStdString(value);
    }

    // A null argument means a call with no parameters. An unknown method name fails the test but
    // doesn't end it, so the invocation is guarded separately.
    void Call(const char* method, ScriptingObjectPtr argument)
    {
        ScriptingMethodHandle* handle = binding.FindMethod(method);
        EXPECT_NE(nullptr, handle) << method;
        if (handle)
            binding.InvokeMethodAndStartCoroutine(handle, argument);
    }
};

ScriptingObjectPtr BoxInt(int value)
{
    // Boxing copies the value into a new managed object, so the address of the local parameter is
    // enough.
    return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
}

ScriptingObjectPtr BoxFloat(float value)
{
    return mono_value_box(mono_domain_get(), mono_get_single_class(), &value);
}

ScriptingObjectPtr BoxDouble(double value)
{
    return mono_value_box(mono_domain_get(), mono_get_double_class(), &value);
}

const EngineMessage& Message(const char* name)
{
    return GetEngineMessageTable()[MessageIndex(name)];
}
} // namespace

TEST(ScriptMethodCalls, ArgumentsConvertToTheParameterType)
{
    BoundScript script("Receiver");
    script.Call("TakeFloat", BoxInt(3));     // int to float
    script.Call("TakeInt", BoxDouble(7.9));  // double to int, truncating
    script.Call("TakeInt", BoxFloat(-2.5f)); // float to int
    script.Call("TakeString", (ScriptingObjectPtr)CreateScriptingString("hi"));
    script.Call("TakeBase", ScriptingObjectNew(TestClass("Derived")));
    script.Call("NoParams", BoxInt(1)); // the argument is dropped
    // Conversion to int drops the fraction towards zero: 7.9 gives 7 and -2.5 gives -2, where
    // rounding down would give -3. The Derived object passes as a Base argument and keeps its own
    // class.
    EXPECT_EQ("float:3.0;int:7;int:-2;string:hi;base:Derived;none;", script.Field("log"));
}

TEST(ScriptMethodCalls, UnconvertibleArgumentsGoThroughInvokeMember)
{
    BoundScript script("Receiver");
    // int for a long parameter: no native conversion, reflection widens it.
    script.Call("TakeLong", BoxInt(5));
    EXPECT_EQ("long:5;", script.Field("log"));
    // A float for a string parameter reaches InvokeMember unconverted, which
    // cannot bind it: its exception is logged with the managed trace.
    LogCapture capture;
    script.Call("TakeString", BoxFloat(1.5f));
    EXPECT_NE(std::string::npos, capture.Text().find("MissingMethodException")) << capture.Text();
    EXPECT_NE(std::string::npos, capture.Text().find("KorvaEngine.SetupCoroutine:InvokeMember")) << capture.Text();
    // Still the single entry from the long call, so the failed call never entered TakeString.
    EXPECT_EQ("long:5;", script.Field("log"));
}

TEST(ScriptMethodCalls, ParameterCountMismatchIsReportedAndCallsNothing)
{
    BoundScript script("Receiver");
    LogCapture capture;
    script.Call("TwoParams", BoxInt(1));
    // Null counts as zero arguments, hence "no parameters" in the expected text. Only a surplus
    // argument to a parameterless method is tolerated.
    script.Call("TakeInt", nullptr);
    const std::string& text = capture.Text();
    EXPECT_NE(std::string::npos, text.find("Failed to call function TwoParams of class Receiver\nCalling function "
                                           "TwoParams with 1 parameter but the function requires 2."));
    EXPECT_NE(std::string::npos, text.find("Failed to call function TakeInt of class Receiver\nCalling function "
                                           "TakeInt with no parameters but the function requires 1."));
    EXPECT_EQ("", script.Field("log"));
}

TEST(ScriptMethodCalls, CallByNameWithAndWithoutReceiver)
{
    BoundScript script("Receiver");
    EXPECT_TRUE(script.binding.CallMethodByName("NoParams"));
    EXPECT_FALSE(script.binding.CallMethodByName("NoSuchMethod"));
    EXPECT_FALSE(script.binding.CallMethodByName("TakeInt")); // needs a parameter
    // One entry from three calls: the two that returned false ran nothing.
    EXPECT_EQ("none;", script.Field("log"));
    EXPECT_EQ(nullptr, script.binding.FindMethod("NoSuchMethod"));

    // With no instance bound, lookup gives null and a call by name returns false.
    ScriptBehaviourBinding unbound;
    EXPECT_EQ(nullptr, unbound.FindMethod("NoParams"));
    EXPECT_FALSE(unbound.CallMethodByName("NoParams"));
}

TEST(ScriptMethodCalls, ExceptionIsLoggedAgainstTheInstance)
{
    BoundScript script("Receiver");
    LogCapture capture;
    // True means the method was found and invoked, even though it threw. The exception shows up
    // only in the log.
    EXPECT_TRUE(script.binding.CallMethodByName("Boom"));
    EXPECT_NE(std::string::npos, capture.Text().find("ArgumentException: receiver boom"));
    EXPECT_NE(std::string::npos, capture.Text().find("KorvaTests.Receiver:Boom"));
}

TEST(ScriptMethodCalls, CoroutineStartsOnlyForDeclaredEnumeratorResults)
{
    // A lambda without captures can still reach a static. It is reset by hand because its value
    // would survive a repeated run in the same process.
    static int started;
    started = 0;
    // The hook is shared by all bindings, so the previous one is saved here and put back before
    // the checks.
    StartCoroutineFromResultFunction previous = GetStartCoroutineFromResultFunction();
    SetStartCoroutineFromResultFunction([](ScriptBehaviourBinding&, ScriptingMethodHandle*, ScriptingObjectPtr)
                                        { ++started; });
    BoundScript script("Receiver");
    script.Call("Routine", nullptr);
    script.Call("EnumeratorAsObject", nullptr);
    script.Call("NoParams", nullptr);
    SetStartCoroutineFromResultFunction(previous);
    // Three calls, one start: EnumeratorAsObject did run, as its log entry shows, but its result
    // started no coroutine.
    EXPECT_EQ(1, started);
    EXPECT_EQ("object;none;", script.Field("log")); // the routine's body runs when it is stepped
}

TEST(EngineMessages, DeliveredByParameterTypeAndRespectingDisabledState)
{
    BoundScript script("MessageScript");
    EngineMessageData level;
    level.type = 100000;
    // Both messages carry their value in intValue. The script receives 3 as a number, while the 1
    // in the pause message arrives as True.
    level.intValue = 3;
    EngineMessageData pause;
    pause.type = 100001;
    pause.intValue = 1;
    EXPECT_TRUE(script.binding.CanHandleMessage(Message("OnLevelWasLoaded")));
    EXPECT_FALSE(script.binding.CanHandleMessage(Message("OnNamedOnly")));
    script.binding.HandleMessage(Message("OnLevelWasLoaded"), level);
    script.binding.HandleMessage(Message("OnApplicationPause"), pause);
    script.binding.HandleMessage(Message("OnPreCull"), EngineMessageData());

    script.binding.SetEnabled(false);
    script.binding.HandleMessage(Message("OnPreCull"), EngineMessageData()); // not for disabled behaviours
    script.binding.HandleMessage(Message("OnLevelWasLoaded"), level);        // still delivered
    // OnPreCull was sent twice but appears once, since the second came after disabling. The level
    // entry appears both before and after.
    EXPECT_EQ("level:3;pause:True;precull;level:3;", script.Field("received"));
}

TEST(EngineMessages, ManagedObjectArgumentMustMatchTheParameterClass)
{
    BoundScript script("MessageScript");
    EngineMessageData data;
    data.type = 100003;
    data.object = ScriptingObjectNew(TestClass("Derived"));
    script.binding.HandleMessage(Message("OnObjectMessage"), data);
    // Only the object changes; the message type stays as set above. Derived was accepted for a
    // Base parameter, but Unrelated is refused before the method runs, leaving one entry.
    data.object = ScriptingObjectNew(TestClass("Unrelated"));
    LogCapture capture;
    script.binding.HandleMessage(Message("OnObjectMessage"), data);
    EXPECT_NE(std::string::npos,
              capture.Text().find(
                  "OnObjectMessage couldn't be called because the expected parameter Base doesn't match Unrelated."));
    EXPECT_EQ("object:Derived;", script.Field("received"));
}

TEST(EngineMessages, SupportedMessageMask)
{
    BoundScript messages("MessageScript");
    // Compared for equality, so an extra bit fails the test just as a missing one does.
    EXPECT_EQ(kSupportsCollisionEnterExit | kSupportsOnAnimatorIK, messages.binding.GetSupportedMessageMask());
    BoundScript receiver("Receiver");
    EXPECT_EQ(0, receiver.binding.GetSupportedMessageMask());
}
