/*
 * Builds method tables from managed test classes and checks the script kind, the filled entries,
 * the logged errors and the reference count. A small holder ties each built cache to the log text
 * of that one build, so a test can compare both without seeing messages of another. Table
 * positions below kScriptMethodCount are fixed entries, and engine messages follow them. The last
 * tests leave the cache and look scripts and classes up through the manager by name, namespace,
 * assembly or class.
 */
#include "Runtime/Mono/EngineMessages.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

namespace
{
// Builds the cache of a test script class and captures what it logged.
struct BuiltCache
{
    // Holds the single reference that Build hands out, given back in the destructor. Keep the
    // holder a named local, since a copy would release the same reference again.
    MonoScriptCache* cache = nullptr;
    std::string log;

    // A null name passes a null class to Build, and the namespace is then unused. Build still
    // returns a cache in that case, which the tests read.
    BuiltCache(const char* name, const char* ns = "KorvaTests")
    {
        // Has to exist before Build runs, because the messages are logged during the build. The
        // text is copied out before the capture ends with the constructor.
        LogCapture capture;
        cache = MonoScriptCache::Build(name ? TestClass(name, ns) : nullptr, false, 42);
        log = capture.Text();
    }
    ~BuiltCache() { cache->Release(); }

    // Gives the name of the method bound at a table position, or null when that entry is empty.
    // Tests use null to tell that a method is absent or was rejected.
    const char* Entry(int index) const
    {
        ScriptingMethodHandle* handle = cache->GetMethod(index);
        return handle ? GetScriptingMethodName(handle->method) : nullptr;
    }
};

bool LogHas(const std::string& log, const std::string& text)
{
    return log.find(text) != std::string::npos;
}
} // namespace

// Runs one class per script kind through Build, including a null name for the case without a
// class.
TEST(MonoScriptCache, ScriptKindsOfClasses)
{
    struct Case
    {
        const char* name;
        const char* ns;
        int kind;
    } cases[] = {
        {"BaseScript", "KorvaTests", kScriptKindBehaviour},
        {"DataAsset", "KorvaTests.Data", kScriptKindScriptableObject},
        {"NotAScript", "KorvaTests", kScriptKindNotDerived},
        {"AbstractScript", "KorvaTests", kScriptKindAbstract},
        {"GenericScript`1", "KorvaTests", kScriptKindGeneric},
        {nullptr, "", kScriptKindClassNotFound},
    };
    for (const Case& c : cases)
    {
        BuiltCache built(c.name, c.ns);
        EXPECT_EQ(c.kind, built.cache->scriptKind) << (c.name ? c.name : "(none)");
        // The caller gets exactly one reference whatever the kind, so even a cache for an unusable
        // class has to be released.
        EXPECT_EQ(1, built.cache->GetReferenceCount());
        // Negative kinds mark classes that cannot run as scripts, and their method table stays
        // empty rather than holding null entries.
        if (c.kind < 0)
        {
            EXPECT_EQ(0u, built.cache->methods.size());
        }
    }
    EXPECT_TRUE(IsValidScriptKind(2));
    EXPECT_FALSE(IsValidScriptKind(-1));
}

TEST(MonoScriptCache, KindMessagesNameTheScript)
{
    std::string text;
    GetScriptKindMessage(text, kScriptKindClassNotFound, "Foo");
    EXPECT_EQ("The class defined in script file named 'Foo' does not match the file name!", text);
    GetScriptKindMessage(text, kScriptKindGeneric, "Foo");
    EXPECT_EQ("The class in script file named 'Foo' is generic. Generic MonoBehaviours are not supported!", text);
    // This message leaves out the script name, although one is passed.
    GetScriptKindMessage(text, kScriptKindMissing, "Foo");
    EXPECT_EQ("The referenced script on this Behaviour is missing!", text);
    // The string still holds the previous message here, so the empty result shows that a usable
    // kind clears it.
    GetScriptKindMessage(text, kScriptKindBehaviour, "Foo");
    EXPECT_EQ("", text);
}

TEST(MonoScriptCache, MethodTableHasTwentyEntriesThenOnePerMessage)
{
    BuiltCache built("BaseScript");
    // Fixed entries come first, then one per engine message, whether or not the class has the
    // method. A message with index 3 is therefore at kScriptMethodCount + 3.
    EXPECT_EQ((size_t)kScriptMethodCount + GetEngineMessageTable().size(), built.cache->methods.size());
    EXPECT_STREQ("Update", built.Entry(kScriptUpdate));
    EXPECT_STREQ("OnEnable", built.Entry(kScriptOnEnable));
    // A method the class does not have leaves a null entry and, as the empty log below shows, is
    // no error.
    EXPECT_EQ(nullptr, built.Entry(kScriptLateUpdate));
    EXPECT_EQ("", built.log);
    // The name map holds every instance method of the class and its bases.
    EXPECT_NE(nullptr, built.cache->FindMethodByName("GetInstanceID"));
    // ToString comes from the root managed class, so the map has to reach the end of the base
    // chain.
    EXPECT_NE(nullptr, built.cache->FindMethodByName("ToString"));
}

// A method with a wrong signature loses only its own entry: the error is logged and LateUpdate is
// still bound.
TEST(MonoScriptCache, UpdateWithParameterIsAScriptError)
{
    BuiltCache built("UpdateTakesParameter");
    EXPECT_EQ(nullptr, built.Entry(kScriptUpdate));
    EXPECT_STREQ("LateUpdate", built.Entry(kScriptLateUpdate));
    EXPECT_TRUE(LogHas(built.log, "Script error (UpdateTakesParameter): Update() can not take parameters."))
        << built.log;
}

// An enumerator return type is accepted for Start, which moves to the coroutine entry, but
// rejected for Update, which is logged and left empty.
TEST(MonoScriptCache, EnumeratorStartFillsOnlyTheCoroutineEntry)
{
    BuiltCache built("EnumeratorStart");
    EXPECT_EQ(nullptr, built.Entry(kScriptStart));
    EXPECT_STREQ("Start", built.Entry(kScriptCoroutineStart));
    EXPECT_EQ(nullptr, built.Entry(kScriptUpdate));
    EXPECT_STREQ("Awake", built.Entry(kScriptAwake));
    EXPECT_TRUE(LogHas(built.log, "Script error (EnumeratorStart): Update() can not be a coroutine."));
    // Start was accepted, so no message may mention it.
    EXPECT_FALSE(LogHas(built.log, "Start()"));
}

TEST(MonoScriptCache, AudioFilterNeedsExactlyFloatArrayAndInt)
{
    BuiltCache good("AudioFilter");
    EXPECT_STREQ("OnAudioFilterRead", good.Entry(kScriptOnAudioFilterRead));
    EXPECT_EQ("", good.log);

    // The capture of the first build ended with its constructor, so this log holds only messages
    // of the second class.
    BuiltCache bad("BadAudioFilter");
    EXPECT_EQ(nullptr, bad.Entry(kScriptOnAudioFilterRead));
    EXPECT_TRUE(LogHas(
        bad.log, "Script error (BadAudioFilter): OnAudioFilterRead.\nThe function must have exactly 2 parameters.\n"
                 "The function will be ignored."))
        << bad.log;
}

TEST(MonoScriptCache, OverrideInDerivedClassFillsTheEntry)
{
    BuiltCache built("DerivedScript");
    ScriptingMethodHandle* update = built.cache->GetMethod(kScriptUpdate);
    ASSERT_NE(nullptr, update);
    // Base and override share the name Update, so only the declaring class tells which of them was
    // bound.
    EXPECT_EQ(TestClass("DerivedScript"), mono_method_get_class(update->method));
    EXPECT_STREQ("OnEnable", built.Entry(kScriptOnEnable)); // inherited, private in the base
}

TEST(MonoScriptCache, MessageParametersAreChecked)
{
    BuiltCache built("MessageScript");
    // Message indices start at zero in their own table, so they are shifted past the fixed entries
    // to reach the method table.
    auto message = [&](const char* name) { return built.Entry(kScriptMethodCount + MessageIndex(name)); };
    EXPECT_STREQ("OnLevelWasLoaded", message("OnLevelWasLoaded"));     // int for an int message
    EXPECT_STREQ("OnApplicationPause", message("OnApplicationPause")); // object accepts any parameter
    EXPECT_EQ(nullptr, message("OnNamedOnly"));                        // identified by class name only
    EXPECT_EQ(nullptr, message("OnFloatForInt"));                      // float for an int message
    EXPECT_EQ(nullptr, message("OnNoParameters"));                     // parameter for a message without one
    EXPECT_EQ(nullptr, message("OnTwoParameters"));                    // two parameters
    EXPECT_STREQ("OnPreCull", message("OnPreCull"));
    EXPECT_STREQ("OnObjectMessage", message("OnObjectMessage")); // managed-object message
    EXPECT_EQ(nullptr, message("OnNotForScripts"));              // not sent to scripts

    const std::string& log = built.log;
    EXPECT_TRUE(LogHas(log, "Script error: OnNamedOnly\nThis message parameter has to be of type: SomeEngineClass\nThe "
                            "message will be ignored."));
    // Nothing follows the type label for this int message, unlike the one above, which names its
    // class. The space before the line break is part of the match.
    EXPECT_TRUE(LogHas(
        log, "Script error: OnFloatForInt\nThis message parameter has to be of type: \nThe message will be ignored."));
    EXPECT_TRUE(LogHas(
        log, "Script error: OnNoParameters\nThe message may not have any parameters.\nThe message will be ignored."));
    EXPECT_TRUE(LogHas(
        log, "Script error: OnTwoParameters\nThe message must have 0 or 1 parameters.\nThe message will be ignored."));
}

TEST(MonoScriptCache, RetainAndReleaseCount)
{
    // Built without the holder, so every release is written out: the count goes from 1 to 2, back
    // to 1, and the last call gives up the reference from Build.
    MonoScriptCache* cache = MonoScriptCache::Build(TestClass("BaseScript"), false, 0);
    cache->Retain();
    EXPECT_EQ(2, cache->GetReferenceCount());
    cache->Release();
    EXPECT_EQ(1, cache->GetReferenceCount());
    cache->Release();
}

TEST(MonoScriptCache, RPCMethodNamesAreReported)
{
    // The callback lambda captures nothing and can reach this list only because it is static. It
    // outlives the test body, hence the clear before use.
    static std::vector<std::string> names;
    names.clear();
    // Names are reported while the cache is built, so the callback is set before the build and
    // removed right after it, which keeps later builds from adding to the list.
    SetRPCNameCallback([](const char* name) { names.push_back(name); });
    BuiltCache built("NetworkedScript");
    SetRPCNameCallback(nullptr);
    EXPECT_EQ((std::vector<std::string>{"AcceptHit", "Fire"}), names);
}

TEST(ScriptRegistry, LookupsSkipAndEraseScriptsThatNoLongerResolve)
{
    MonoManager& manager = GetMonoManager();
    ScriptingClassPtr baseScript = TestClass("BaseScript");
    MonoScript* base = static_cast<MonoScript*>(NewObject(MonoScript::GetClassIDStatic()));
    base->SetNames("BaseScript", "KorvaTests", "ScriptingTestScripts.dll");
    base->RebuildFromClass(baseScript);
    MonoScript* other = static_cast<MonoScript*>(NewObject(MonoScript::GetClassIDStatic()));
    other->SetNames("Other", "", "ScriptingTestScripts.dll");
    {
        LogCapture quiet;
        other->Rebuild(); // no such class: kind -3, no class
    }
    EXPECT_EQ(kScriptKindClassNotFound, other->GetScriptKind());
    // Registered ahead of the good script, so a lookup has to get past an id without an object and
    // a script without a class before it finds a match.
    manager.RegisterScript(8); // resolves to nothing
    manager.RegisterScript(other->GetInstanceID());
    manager.RegisterScript(base->GetInstanceID());
    EXPECT_EQ(base->GetInstanceID(), manager.FindScriptByClassName("BaseScript"));
    EXPECT_EQ(base->GetInstanceID(), manager.FindScript("BaseScript", "KorvaTests", "ScriptingTestScripts.dll"));
    // The namespace is part of the key. A lookup that finds nothing gives id 0.
    EXPECT_EQ(0, manager.FindScript("BaseScript", "", "ScriptingTestScripts.dll"));
    EXPECT_EQ(base->GetInstanceID(), manager.FindScriptByClass(baseScript));
    // A script whose class is not found is not found by class.
    EXPECT_EQ(0, manager.FindScriptByClass(TestClass("DerivedScript")));
    // The id is not unregistered by hand. The next lookup meets an id that no longer resolves and
    // has to give 0.
    DestroyTestObject(base);
    EXPECT_EQ(0, manager.FindScriptByClassName("BaseScript"));
    DestroyTestObject(other);
}

TEST(ScriptClassLookup, FindScriptClassByAssemblyFileOrDisplayName)
{
    MonoManager& manager = GetMonoManager();
    ScriptingClassPtr expected = TestClass("BaseScript");
    EXPECT_EQ(expected, manager.FindScriptClass("ScriptingTestScripts.dll", "KorvaTests", "BaseScript"));
    MonoScriptNames names;
    names.InitFromClass(expected);
    EXPECT_EQ("KorvaTests.BaseScript", names.GetFullClassName());
    // Position 0 means the assembly name starts with this text; anything after it is accepted.
    EXPECT_EQ(0u,
              names.m_AssemblyName.find("ScriptingTestScripts, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"))
        << names.m_AssemblyName;
    // The same class is found by the full display name as by the file name above.
    EXPECT_EQ(expected, manager.FindScriptClass(names.m_AssemblyName, "KorvaTests", "BaseScript"));
    EXPECT_EQ(nullptr, manager.FindScriptClass("Missing.dll", "KorvaTests", "BaseScript"));
    EXPECT_EQ(nullptr, manager.FindScriptClass("NotLoadedAnywhere", "KorvaTests", "BaseScript"));
    EXPECT_EQ(nullptr, manager.GetEngineClass("NoSuchEngineClass", true));
    // Started after the call with true, so the message checked below can only come from the call
    // with false.
    LogCapture capture;
    EXPECT_EQ(nullptr, manager.GetEngineClass("NoSuchEngineClass", false));
    EXPECT_TRUE(LogHas(capture.Text(),
                       "Mono Class NoSuchEngineClass couldn't be found! This might lead to random crashes later on!"));
}
