/*
 * Checks the services through which scripts find and make objects: component and object searches,
 * ScriptableObject creation, the animation binding of the enabled state, and the link between a
 * MonoScript and its class. Some tests call static methods of the managed class ObjectQueries
 * through CallQuery and CallCount, others call the native functions and compare the managed arrays
 * they return. Messages are read through LogCapture, whose first Text() ends the capture, so it is
 * read after the calls it covers. A MonoScript has to be created before a lookup by name can find
 * its class.
 */
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptPropertyBinding.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace
{
// Casts without a check, so it is for methods that return a string.
std::string ManagedText(ScriptingObjectPtr text)
{
    return ScriptingStringToStdString((ScriptingStringPtr)text);
}

// A null owner or argument is left out rather than passed as null, so what is given must match the
// method's parameters: ComponentByType takes an owner, MakeByName a name, ComponentByName both. An
// exception is not reported here; it shows as an unexpected answer.
std::string CallQuery(const char* method, MonoBehaviour* owner, const char* argument = nullptr)
{
    ScriptingArgumentList arguments;
    if (owner)
        arguments.AddObject(owner->GetInstance());
    if (argument)
        arguments.AddString(argument);
    return ManagedText(CallStatic("ObjectQueries", method, &arguments));
}

// A call that returns nothing gives UnboxInt's -12345, which can't pass for a count.
int CallCount(const char* method)
{
    return UnboxInt(CallStatic("ObjectQueries", method));
}

// Reads the static field directly through Mono, which needs the class's vtable in the current
// domain. Reading doesn't clear the log.
std::string SettingsLog()
{
    MonoClassField* field = mono_class_get_field_from_name(TestClass("SettingsAsset"), "log");
    MonoString* value = nullptr;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), TestClass("SettingsAsset")), field, &value);
    return ScriptingStringToStdString(value);
}
} // namespace

TEST(ScriptComponentSearch, ScriptClassesMatchTheirDerivedClassesAndInactiveObjectsCount)
{
    TestGameObject object;
    MonoBehaviour* derived = object.AddScript("DerivedProbe");
    object.AddScript("LifecycleProbe");
    TakeTrace();
    // By type: the base class finds the derived script.
    EXPECT_EQ("DerivedProbe", CallQuery("ComponentByType", derived));
    // By name: script class names and engine class names.
    EXPECT_EQ("DerivedProbe", CallQuery("ComponentByName", derived, "DerivedProbe"));
    // The owner is only the starting point: the search covers its whole game object and finds the
    // other script.
    EXPECT_EQ("LifecycleProbe", CallQuery("ComponentByName", derived, "LifecycleProbe"));
    // Both scripts are MonoBehaviours; the one added first is the answer.
    EXPECT_EQ("DerivedProbe", CallQuery("ComponentByName", derived, "MonoBehaviour"));
    EXPECT_EQ("none", CallQuery("ComponentByName", derived, "NoSuchScript"));

    ScriptingClassPtr base = TestClass("BaseProbe");
    ScriptingArrayPtr active = GetComponentsOfClass(*object.go, base, true, false, false);
    EXPECT_EQ(1u, mono_array_length(active));
    object.go->Deactivate(0);
    TakeTrace();
    // An inactive game object gives nothing to the list search unless asked,
    // while the single search still finds its components.
    EXPECT_EQ(0u, mono_array_length(GetComponentsOfClass(*object.go, base, true, false, false)));
    EXPECT_EQ(1u, mono_array_length(GetComponentsOfClass(*object.go, base, true, false, true)));
    EXPECT_EQ(derived->GetInstance(), GetComponentOfClass(*object.go, base));
    // A null class gives an empty array, where FindAllObjectsOfType gives null.
    EXPECT_EQ(0u, mono_array_length(GetComponentsOfClass(*object.go, nullptr, false, false, true)));
}

// The search answers the instances of the type and of its subclasses in
// instance-id order, whatever the order the table lists them in: script
// components made on game objects made in turn, one of them replaced
// after its neighbours, others of an unrelated script between them; an
// engine class's search (the game objects) likewise.
TEST(ScriptObjectSearch, FindObjectsOfTypeAnswersInIdOrder)
{
    // Held by pointer, so the fixtures stay in place while the vector grows.
    std::vector<std::unique_ptr<TestGameObject>> objects;
    std::vector<std::pair<int32_t, ScriptingObjectPtr>> expected;
    for (int i = 0; i < 12; ++i)
    {
        objects.emplace_back(new TestGameObject());
        // Places 0, 3, 6 and 9 get the unrelated script; 1, 5, 7 and 11 the derived one; 2, 4, 8
        // and 10 the base. That makes eight expected entries.
        MonoBehaviour* script = objects.back()->AddScript(i % 3 == 0 ? "LifecycleProbe" : i % 2 ? "DerivedProbe" : "BaseProbe");
        if (i % 3 != 0)
            expected.emplace_back(script->GetInstanceID(), script->GetInstance());
    }
    // The fifth is replaced: its new component takes a later id and the list's gap.
    DestroyObjectChecked(objects[4]->go, false);
    // Drops the entry whose id no longer leads to an object: eight become seven, and the late
    // script makes eight again.
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](const std::pair<int32_t, ScriptingObjectPtr>& e) { return !ObjectFromInstanceID(e.first); }),
                   expected.end());
    objects.emplace_back(new TestGameObject());
    MonoBehaviour* late = objects.back()->AddScript("BaseProbe");
    expected.emplace_back(late->GetInstanceID(), late->GetInstance());
    // Sorted here too, so the expectation doesn't rest on the order in which ids are handed out.
    std::sort(expected.begin(), expected.end(),
              [](const std::pair<int32_t, ScriptingObjectPtr>& a, const std::pair<int32_t, ScriptingObjectPtr>& b)
              { return a.first < b.first; });

    ScriptingArrayPtr found = FindAllObjectsOfType(TestClass("BaseProbe"), 1);
    // The sizes must agree before the loop reads the array by index.
    ASSERT_EQ(expected.size(), mono_array_length(found));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i].second, mono_array_get(found, ScriptingObjectPtr, i)) << "place " << i;

    ScriptingArrayPtr gameObjects = FindAllObjectsOfType(GetMonoManager().GetClassForClassID(1), 1);
    // Instance ids can be negative, so the comparison starts from the lowest value.
    int32_t previous = INT32_MIN;
    // Other game objects may be alive, so only those of this test are counted: 13 were made and
    // one destroyed, which leaves 12.
    size_t ours = 0;
    for (size_t i = 0; i < mono_array_length(gameObjects); ++i)
    {
        const int32_t id = GetScriptingObjectInstanceID(mono_array_get(gameObjects, ScriptingObjectPtr, i));
        EXPECT_LT(previous, id);
        previous = id;
        for (const std::unique_ptr<TestGameObject>& object : objects)
            ours += object && object->id == id;
    }
    EXPECT_EQ(objects.size() - 1, ours);
}

TEST(ScriptObjectSearch, FindObjectsOfTypeKeepsToActiveSceneObjectsOfTheClass)
{
    TestGameObject first;
    first.AddScript("DerivedProbe");
    TestGameObject second;
    second.AddScript("BaseProbe");
    // The derived script counts as a base one: two for the base class, one for the derived.
    EXPECT_EQ(2, CallCount("CountBaseProbes"));
    EXPECT_EQ(1, CallCount("CountDerivedProbes"));
    second.go->Deactivate(0);
    // Only the derived script on the first object is left; unlike GetComponentOfClass, this search
    // passes over inactive objects.
    EXPECT_EQ(1, CallCount("CountBaseProbes"));

    LogCapture capture;
    // Both bad types give null and a message of their own, the second naming the type.
    EXPECT_EQ(nullptr, FindAllObjectsOfType(nullptr, 1));
    EXPECT_EQ(nullptr, FindAllObjectsOfType(mono_get_string_class(), 1));
    EXPECT_TRUE(Has(capture.Text(), "FindAllObjectsOfType: Invalid Type"));
    EXPECT_TRUE(Has(capture.Text(),
                    "FindAllObjectsOfType: The type has to be derived from KorvaEngine.Object. Type is String."));
}

TEST(ScriptableObjects, CreatedFromTypeOrNameAwakeAndEnable)
{
    // Scripts are registered when the manager knows them.
    MonoScript* settings = CreateMonoScriptForClass(TestClass("SettingsAsset"));
    // Needed for the failure below: with its script known, LifecycleProbe is refused for its base
    // class, while "Nothing" fails because no script has that name.
    MonoScript* behaviourScript = CreateMonoScriptForClass(TestClass("LifecycleProbe"));
    EXPECT_EQ(kScriptKindScriptableObject, settings->GetScriptKind());

    EXPECT_EQ("SettingsAsset", ManagedText(CallStatic("ObjectQueries", "MakeSettings")));
    // Read before the creation by name, so that it shows the callbacks of one creation, in order.
    EXPECT_EQ("Awake;OnEnable;", SettingsLog());
    EXPECT_EQ("SettingsAsset", CallQuery("MakeByName", nullptr, "SettingsAsset"));

    LogCapture capture;
    EXPECT_EQ("null", CallQuery("MakeByName", nullptr, "LifecycleProbe"));
    EXPECT_EQ("null", CallQuery("MakeByName", nullptr, "Nothing"));
    // Made with new: warned about, and still given a native object.
    EXPECT_EQ("linked", ManagedText(CallStatic("ObjectQueries", "MakeSettingsWithNew")));
    const std::string& log = capture.Text();
    EXPECT_TRUE(Has(log, "Instance of LifecycleProbe couldn't be created. The the script class needs to derive from "
                         "ScriptableObject."));
    EXPECT_TRUE(Has(log, "Instance of Nothing couldn't be created because there is no script with that name."));
    EXPECT_TRUE(Has(log, "KorvaTests.SettingsAsset must be instantiated using the ScriptableObject.CreateInstance "
                         "method instead of new SettingsAsset."));
    (void)behaviourScript;
}

TEST(ScriptPropertyBinding, EnabledStateFollowsFloatCurvesOnMEnabledOnly)
{
    IAnimationBinding* binding = GetAnimationBinding(kScriptComponentBindingIndex);
    ASSERT_NE(nullptr, binding);
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("LifecycleProbe");
    BoundCurve bound;
    // Filled in by hand; the target is all that setting and getting the value need here.
    bound.targetObject = behaviour;

    struct Case
    {
        float value;
        bool enabled;
    };
    // The sign doesn't matter: magnitudes up to 0.0009 disable, and those from 0.002 enable. Each
    // case is the opposite of the one before, so a call that did nothing would fail.
    for (Case c : {Case{0.0005f, false}, Case{-0.002f, true}, Case{0.0f, false}, Case{0.002f, true},
                   Case{-0.0009f, false}, Case{1.0f, true}})
    {
        binding->SetFloatValue(bound, c.value);
        EXPECT_EQ(c.enabled, behaviour->GetEnabled()) << c.value;
        // Reads back exactly 1 or 0, not the value that was written.
        EXPECT_EQ(c.enabled ? 1.0f : 0.0f, binding->GetFloatValue(bound));
    }
    EXPECT_TRUE(binding->GenerateBinding("m_Enabled", false, bound));
    // Only the flag differs from the accepted call above; the next line changes only the name.
    EXPECT_FALSE(binding->GenerateBinding("m_Enabled", true, bound));
    EXPECT_FALSE(binding->GenerateBinding("m_Name", false, bound));
    EXPECT_EQ(100001, binding->GetValueType(bound));
}

TEST(MonoScripts, NamesComeFromTheClassAndTheCacheFromTheRegistry)
{
    MonoScript* script = CreateMonoScriptForClass(TestClass("DerivedProbe"));
    EXPECT_EQ("DerivedProbe", script->GetScriptClassName());
    EXPECT_EQ("KorvaTests", script->GetNamespace());
    EXPECT_EQ("KorvaTests.DerivedProbe", script->GetFullClassName());
    EXPECT_EQ(0u, script->GetPropertiesHash());
    // Only the start is compared, as the rest of the display name depends on the build.
    EXPECT_TRUE(Has(script->GetAssemblyName(), "ScriptingTestScripts, Version=")) << script->GetAssemblyName();
    EXPECT_EQ(kScriptKindBehaviour, script->GetScriptKind());
    EXPECT_EQ(TestClass("DerivedProbe"), script->GetClass());
    // Creating the script was enough to register it with the manager.
    EXPECT_NE(0, GetMonoManager().FindScriptByClass(TestClass("DerivedProbe")));

    // A rebuild from the stored names finds the same class through the
    // assembly's display name; one without a class keeps kind -3.
    script->Rebuild();
    EXPECT_EQ(TestClass("DerivedProbe"), script->GetClass());
    // Sets the names alone; the class is looked up again by the Rebuild that follows.
    script->SetNames("Missing", "", "ScriptingTestScripts.dll");
    {
        // Keeps the expected complaint out of the test output.
        LogCapture quiet;
        script->Rebuild();
    }
    EXPECT_EQ(kScriptKindClassNotFound, script->GetScriptKind());
    EXPECT_EQ(nullptr, script->GetClass());
    // Its names no longer lead to a class, so it is not left for the environment to remove at the
    // end.
    DestroyTestObject(script);
}

TEST(ScriptBehaviours, MissingOrInvalidScriptLeavesTheBehaviourUnbound)
{
    TestGameObject object;
    // Added by class ID instead of through AddScript, so the behaviour starts without a script.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
        AddComponentByClassID(*object.go, MonoBehaviour::GetClassIDStatic(), nullptr, nullptr));
    LogCapture capture;
    behaviour->SetScript(0); // the same id again: a warning only
    MonoScript* abstractScript = CreateMonoScriptForClass(TestClass("AbstractScript"));
    behaviour->SetScript(abstractScript->GetInstanceID());
    behaviour->PostLoad(4);
    // An abstract class can't have instances, so the behaviour stays unlinked even after PostLoad.
    EXPECT_FALSE(behaviour->IsInstanceLinked());
    EXPECT_TRUE(Has(capture.Text(), "The referenced script on this Behaviour is missing!"));
    EXPECT_TRUE(Has(capture.Text(), "is abstract. The script class can't be abstract!")) << capture.Text();
}
