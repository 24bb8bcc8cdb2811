/*
 * Tests the rules by which a game object gains and loses components: what a script requires, how
 * names and classes match components, when removal is refused, and what happens when a script
 * destroys itself midway. Helpers turn a test class name into a registered script, add it through
 * the checked path and read the components back as names. A required script has to be registered
 * before its dependant is added, hence the bare ScriptFor calls. The captured log and the
 * lifecycle trace show side effects, so tests start the capture or empty the trace before the step
 * they examine. Two more tests cover tag names and primitives.
 */
#include "Runtime/Physics/Collider.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/TagManager/TagManager.h"
#include "Runtime/Mono/ScriptComponentRules.h"
#include "Runtime/Player/GameObjects/ComponentRequirements.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Utilities/Primitives.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

namespace
{
// An engine component class that the engine assembly's KorvaEngine.Light stands
// for; the rules make it require a Transform.
class LightStandIn : public Behaviour
{
    // The number 108 appears here, in the registration call and in kLightClassID. The three must
    // stay equal, or lookups by kLightClassID no longer reach this class.
    DECLARE_OBJECT_CLASS(LightStandIn, Behaviour, 108, "Light", false)
public:
    LightStandIn(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
} // namespace

// Stands outside the anonymous namespaces, unlike the other helpers, so it has external linkage
// and another source file can declare and call it.
void RecordComponentRuleTestClasses()
{
    RegisterClassCallbacks(108, &LightStandIn::RegisterClassInfo, nullptr, nullptr, nullptr);
}

namespace
{
const int kLightClassID = 108;

// The registered script of a test class (made on first use).
MonoScript* ScriptFor(const char* className)
{
    // The manager answers with an instance ID, where 0 means that the class has no script yet.
    // Looking first keeps repeated calls for one class on the same MonoScript, so tests can call
    // this simply to register a dependency.
    ScriptingClassPtr klass = TestClass(className);
    if (int id = GetMonoManager().FindScriptByClass(klass))
        return static_cast<MonoScript*>(ObjectFromInstanceID(id));
    return CreateMonoScriptForClass(klass);
}

// Adds through the checked path, so requirements are handled before the script itself. 114 is the
// class ID that goes with a script argument. The result is null when the add is refused or the new
// component did not survive it, so callers check it before use.
MonoBehaviour* AddChecked(Korva::GameObject& go, const char* className, std::string* error = nullptr)
{
    EngineString text;
    Korva::Component* c = AddComponentChecked(go, 114, ScriptFor(className), &text);
    // The text is copied out because the engine string ends with this call. Callers that pass no
    // string lose the reason for a failure.
    if (error)
        *error = text.c_str();
    return static_cast<MonoBehaviour*>(c);
}

// The game object's components: class names, script components by their
// script class.
std::vector<std::string> Components(Korva::GameObject& go)
{
    std::vector<std::string> names;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        // The names keep the order of the component array, which lets tests check that a
        // requirement was added before its dependant. A script component needs the cast because
        // its engine class name would be the same for different scripts.
        Korva::Component* c = go.GetComponentPtrAtIndex(i);
        MonoBehaviour* script = CastToClass<MonoBehaviour>(c);
        names.push_back(script ? script->GetScriptClassName() : std::string(c->GetClassName()));
    }
    return names;
}

// Keeps two kinds of nothing apart: a missing array gives the single entry "(null)", while an
// empty slot inside an array gives "null". A class without requirements can thus be told from one
// whose attribute leaves fields unset.
std::vector<std::string> RequiredTypeNames(const char* className)
{
    std::vector<std::string> names;
    ScriptingArrayPtr types = GetRequiredComponentTypes(TestClass(className));
    if (!types)
        return {"(null)"};
    for (int i = 0; i < GetScriptingArrayLength(types); ++i)
    {
        ScriptingObjectPtr type = GetScriptingArrayElementObject(types, i);
        names.push_back(type ? GetScriptingClassName(GetClassOfTypeObject((ScriptingTypeObjectPtr)type)) : "null");
    }
    return names;
}

bool IsEditorScriptClass(const char* className)
{
    ScriptingMethodHandle* check = GetMonoManager().GetCommonClasses().checkIsEditorScript;
    // An ASSERT cannot be used in a function that returns a value, so the failed expectation is
    // recorded and the null handle is then caught by hand.
    EXPECT_NE(check, nullptr);
    if (!check)
        return false;
    ScriptingArgumentList arguments;
    arguments.AddObject((ScriptingObjectPtr)GetScriptingTypeObject(TestClass(className)));
    ScriptingExceptionPtr exception = nullptr;
    // The null target makes this a static call; the class to examine travels as a type object in
    // the argument list.
    ScriptingObjectPtr result = ScriptingMethodInvoke(check, nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr);
    return UnboxBool(result);
}

// Returns the first script component whose class name matches exactly, or null. A derived class
// does not count: asking for "Helper" passes over a HelperChild, which the removal test needs when
// both are on one object.
Korva::Component* ComponentOf(Korva::GameObject& go, const char* scriptClass)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (MonoBehaviour* s = CastToClass<MonoBehaviour>(go.GetComponentPtrAtIndex(i)))
            if (s->GetScriptClassName() == scriptClass)
                return s;
    return nullptr;
}
} // namespace

TEST(ScriptComponentRules, RequiredTypesFollowTheAttributesOfTheClassAndItsBases)
{
    // One attribute directly below MonoBehaviour: its three fields as they are.
    EXPECT_EQ(RequiredTypeNames("NeedsHelper"), (std::vector<std::string>{"Helper", "null", "null"}));
    // Several attributes: the named types, compacted.
    std::vector<std::string> several = RequiredTypeNames("NeedsSeveral");
    // Sorted because the order of the compacted types is left open here; the test fixes which
    // types are named, not their sequence.
    std::sort(several.begin(), several.end());
    EXPECT_EQ(several, (std::vector<std::string>{"Helper", "Light", "NeedsHelper"}));
    // From the base class: its one attribute directly below MonoBehaviour.
    EXPECT_EQ(RequiredTypeNames("InheritsNeeds"), (std::vector<std::string>{"Helper", "null", "null"}));
    EXPECT_EQ(RequiredTypeNames("Unrequiring"), (std::vector<std::string>{"(null)"}));

    EXPECT_TRUE(IsEditorScriptClass("EditorOnlyChild"));
    EXPECT_FALSE(IsEditorScriptClass("Unrequiring"));
}

TEST(ScriptComponentRules, AddingAScriptFirstAddsWhatItRequires)
{
    // Required scripts are found in the script registry.
    ScriptFor("Helper");
    // NeedsHelper is itself a requirement of NeedsSeveral, so it has to be registered as well as
    // Helper.
    ScriptFor("NeedsHelper");
    TestGameObject object;
    MonoBehaviour* added = AddChecked(*object.go, "NeedsSeveral");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetScriptClassName(), "NeedsSeveral");
    // The engine class brings its own requirement (Transform); the helper
    // the second script needs is already there.
    EXPECT_EQ(Components(*object.go).back(), "NeedsSeveral");
    std::vector<std::string> rest = Components(*object.go);
    // The requested script must come last, after its requirements. It is taken off before sorting,
    // so that the order among the requirements does not matter.
    rest.pop_back();
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"Helper", "Light", "NeedsHelper", "Transform"}));
    EXPECT_EQ(object.go->CountComponentsDerivedFrom(kLightClassID), 1);

    // Requirements already met add nothing.
    TestGameObject second;
    // HelperChild derives from Helper and so meets the requirement of NeedsHelper. Two components
    // are expected at the end, with no separate Helper between them.
    AddChecked(*second.go, "HelperChild");
    ASSERT_NE(AddChecked(*second.go, "NeedsHelper"), nullptr);
    EXPECT_EQ(Components(*second.go), (std::vector<std::string>{"HelperChild", "NeedsHelper"}));
}

TEST(ScriptComponentRules, ScriptsRequiringEachOtherAreAddedOnce)
{
    // Pong is registered by hand because it is reached only as a requirement; AddChecked registers
    // Ping itself. Pong ends up first in the array, and its own need for Ping must not produce a
    // second Ping.
    ScriptFor("Pong");
    TestGameObject object;
    ASSERT_NE(AddChecked(*object.go, "Ping"), nullptr);
    EXPECT_EQ(Components(*object.go), (std::vector<std::string>{"Pong", "Ping"}));
}

TEST(ScriptComponentRules, UnmetScriptRequirementsAreLoggedAndTheScriptStillAdded)
{
    TestGameObject object;
    // The capture has to be running before the adds, since the unmet requirement shows up in the
    // log and not in the returned pointer.
    LogCapture log;
    ASSERT_NE(AddChecked(*object.go, "NeedsAbstract"), nullptr);
    ASSERT_NE(AddChecked(*object.go, "NeedsNothingKnown"), nullptr);
    const std::string text = log.Text();
    // One match is enough to pass, so this does not tell which of the two adds wrote the message.
    // 'Probe' is the name of the default test game object.
    EXPECT_TRUE(Has(text, "Adding component failed. Add required component of type 'Camera' or 'Skybox' or "
                          "'CircleCollider2D' or 'PolygonCollider2D' or 'BoxCollider2D' or 'EdgeCollider2D' or "
                          "'ConstantForce' or "
                          "'AudioListener' or 'AudioSource' or 'GUILayer' or 'Animator' or 'Light' or 'Animation' or 'MonoBehaviour' "
                          "or 'Projector' "
                          "or 'Halo' or 'LensFlare' or 'FlareLayer' or 'HaloLayer' or 'GUITexture' or 'GUIText' or "
                          "'NetworkView' or "
                          "'InteractiveCloth' or 'SkinnedCloth' or "
                          "'AudioReverbFilter' or 'AudioHighPassFilter' or 'AudioChorusFilter' or 'AudioReverbZone' or "
                          "'AudioEchoFilter' or 'AudioLowPassFilter' or 'AudioDistortionFilter' or 'WindZone' or "
                          "'OffMeshLink' or 'NavMeshAgent' or 'NavMeshObstacle' or "
                          "'LightProbeGroup' or 'SpringJoint2D' or 'DistanceJoint2D' or 'HingeJoint2D' or "
                          "'SliderJoint2D' to the game object 'Probe' first."))
        << text;
    EXPECT_EQ(Components(*object.go), (std::vector<std::string>{"NeedsAbstract", "NeedsNothingKnown"}));
}

TEST(ScriptComponentRules, NamesFindEngineClassesAndRegisteredScripts)
{
    ScriptFor("Unrequiring");
    TestGameObject object;
    EngineString error;
    // The lookup goes by name alone, so the script has to be registered beforehand; the call
    // itself is given no MonoScript.
    Korva::Component* script = AddComponentByName(*object.go, "Unrequiring", &error);
    ASSERT_NE(script, nullptr) << error.c_str();
    EXPECT_EQ(static_cast<MonoBehaviour*>(script)->GetScriptClassName(), "Unrequiring");
    EXPECT_NE(AddComponentByName(*object.go, "KorvaEngine.Light", &error), nullptr);
    EXPECT_EQ(AddComponentByName(*object.go, "NoSuchScript", &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "Can't add component because class 'NoSuchScript' doesn't exist!");
    // This name does belong to an engine class, so the refusal has a different reason from the
    // unknown name above it.
    EXPECT_EQ(AddComponentByName(*object.go, "DelayedCallManager", &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "Can't add component because 'DelayedCallManager' is not derived from "
                                          "Component.");
    // A script wins over an engine class of its name that is no component.
    ScriptFor("TimeManager");
    EXPECT_NE(AddComponentByName(*object.go, "TimeManager", &error), nullptr) << error.c_str();
    // Transform was never asked for: the Light brought it and stands behind it. The two refused
    // names left nothing on the object.
    EXPECT_EQ(Components(*object.go), (std::vector<std::string>{"Unrequiring", "Transform", "Light", "TimeManager"}));
}

TEST(ScriptComponentRules, ComponentsSatisfyTheirManagedClassAndItsBases)
{
    TestGameObject object;
    Korva::Component* child = AddChecked(*object.go, "HelperChild");
    // The error argument may be null when the caller does not want the reason.
    Korva::Component* light = AddComponentByName(*object.go, "Light", nullptr);
    ASSERT_NE(light, nullptr);
    const struct
    {
        Korva::Component* component;
        ScriptingClassPtr klass;
        bool satisfies;
    } cases[] = {
        {child, TestClass("HelperChild"), true},
        {child, TestClass("Helper"), true},
        {child, TestClass("MonoBehaviour", "KorvaEngine"), true},
        {child, TestClass("NeedsHelper"), false},
        {light, TestClass("Light", "KorvaEngine"), true},
        {light, TestClass("Behaviour", "KorvaEngine"), true},
        {light, TestClass("MonoBehaviour", "KorvaEngine"), false},
        {light, nullptr, false},
    };
    // The class name in the message is guarded because the last case passes a null class, which no
    // component satisfies.
    for (const auto& c : cases)
        EXPECT_EQ(ComponentSatisfiesType(*c.component, c.klass), c.satisfies)
            << c.component->GetClassName() << " / " << (c.klass ? GetScriptingClassName(c.klass) : "null");

    // Script search by class: the derived class is found for its base.
    EXPECT_EQ(FindComponentOfClassOrScript(*object.go, 114, ScriptFor("Helper")), child);
    // With class ID 114 the script decides the match: an unrelated script finds nothing, and a
    // null script finds nothing either, although a script component is present. For an engine
    // class ID such as kLightClassID the script may be null.
    EXPECT_EQ(FindComponentOfClassOrScript(*object.go, 114, ScriptFor("NeedsHelper")), nullptr);
    EXPECT_EQ(FindComponentOfClassOrScript(*object.go, 114, nullptr), nullptr);
    EXPECT_EQ(FindComponentOfClassOrScript(*object.go, kLightClassID, nullptr), light);
    EXPECT_EQ(GetObjectDescription(child), "Probe (KorvaTests.HelperChild)");
    EXPECT_EQ(GetObjectDescription(light), "Probe (KorvaEngine.Light)");
}

TEST(ScriptComponentRules, RemovalIsRefusedWhileAScriptDependsOnTheComponent)
{
    ScriptFor("Helper");
    TestGameObject object;
    AddChecked(*object.go, "NeedsLight");
    // The Light was added as a requirement of NeedsLight, so the test has to look it up by class
    // ID.
    Korva::Component* light = object.go->FindComponentExact(kLightClassID);
    ASSERT_NE(light, nullptr);
    EngineString error;
    // -1 stands for no replacement: the component would simply go.
    EXPECT_FALSE(CanRemoveComponent(*light, -1, error));
    EXPECT_EQ(std::string(error.c_str()), "Can't remove Light because NeedsLight (Script) depends on it");
    // A replacement of the required type takes its place.
    EXPECT_TRUE(CanRemoveComponent(*light, kLightClassID, error));
    // The same string still held the refusal from the check before, so this also shows that a
    // permitted removal clears it.
    EXPECT_TRUE(error.empty());

    TestGameObject scripted;
    AddChecked(*scripted.go, "NeedsHelper");
    Korva::Component* helper = ComponentOf(*scripted.go, "Helper");
    ASSERT_NE(helper, nullptr);
    EXPECT_FALSE(CanRemoveComponent(*helper, -1, error));
    EXPECT_EQ(std::string(error.c_str()), "Can't remove Helper (Script) because NeedsHelper (Script) depends on it");
    // The dependant itself may go.
    EXPECT_TRUE(CanRemoveComponent(*ComponentOf(*scripted.go, "NeedsHelper"), -1, error));
    // So may a script that alone satisfies its own requirement (it is no
    // dependant of itself).
    {
        TestGameObject alone;
        LogCapture quiet; // its unmet requirement is logged when it is added
        MonoBehaviour* selfSatisfied = AddChecked(*alone.go, "NeedsAbstract");
        ASSERT_NE(selfSatisfied, nullptr);
        EXPECT_TRUE(CanRemoveComponent(*selfSatisfied, -1, error)) << error.c_str();
        EXPECT_TRUE(DestroyObjectChecked(selfSatisfied, false));
        EXPECT_EQ(alone.go->GetComponentCount(), 0);
    }

    // Immediate destruction from a script goes through the same check.
    {
        LogCapture log;
        CallOn(static_cast<MonoBehaviour*>(ComponentOf(*scripted.go, "NeedsHelper")), "DestroyHelperNow");
        EXPECT_TRUE(Has(log.Text(), "Can't remove Helper (Script) because NeedsHelper (Script) depends on it"))
            << log.Text();
        // The pointer is compared, not just the presence of a Helper, to show that the original
        // component survived and was not replaced.
        EXPECT_EQ(ComponentOf(*scripted.go, "Helper"), helper);
    }

    // Another component satisfying the type lets the first one go.
    AddChecked(*scripted.go, "HelperChild");
    // HelperChild counts as a Helper, so NeedsHelper stays satisfied without the original one.
    // After this destruction the helper pointer is no longer valid.
    EXPECT_TRUE(CanRemoveComponent(*helper, -1, error));
    EXPECT_TRUE(DestroyObjectChecked(helper, false));
    EXPECT_EQ(Components(*scripted.go), (std::vector<std::string>{"NeedsHelper", "HelperChild"}));
}

TEST(ScriptComponentRules, AScriptAlreadyBeingDestroyedIsNotDestroyedAgain)
{
    TestGameObject object;
    MonoBehaviour* probe = object.AddScript("LifecycleProbe");
    const int32_t id = probe->GetInstanceID();
    probe->OwnerDestructionStarted(); // as the hierarchy destruction does first
    // Empties the trace of what adding the script and marking it produced, so that the last check
    // sees only what the refused destruction caused.
    TakeTrace();
    LogCapture log;
    EXPECT_FALSE(DestroyObjectChecked(probe, false));
    EXPECT_TRUE(Has(log.Text(), "Destroying object multiple times. Don't use DestroyImmediate on the same object in "
                                "OnDisable or OnDestroy."));
    // Refusing the call must leave the object itself in place; the ID lookup checks this without
    // relying on the pointer.
    EXPECT_NE(ObjectFromInstanceID(id), nullptr);
    EXPECT_EQ(TakeTrace(), ""); // no second OnDisable or OnDestroy
}

TEST(ScriptComponentRules, AScriptDestroyingItselfFromOnDisableIsDeletedOnce)
{
    TestGameObject object;
    MonoBehaviour* script = object.AddScript("DestroysSelfOnDisable");
    // The ID is noted while the script is alive, because the pointer must not be used once the
    // object is deleted.
    const int32_t id = script->GetInstanceID();
    TakeTrace();
    // The outer destruction runs OnDisable, where the script destroys itself completely. Control
    // then returns to an outer call that has nothing left to delete, and it reports false although
    // the object is gone.
    EXPECT_FALSE(DestroyObjectChecked(script, false)); // the script's own call did the work
    EXPECT_EQ(ObjectFromInstanceID(id), nullptr);
    EXPECT_EQ(TakeTrace(), "OnDisable;OnDestroy;");
    EXPECT_EQ(object.go->GetComponentCount(), 0);
}

TEST(ScriptComponentRules, AScriptDestroyingItsComponentOrGameObjectInAwakeEndsTheAdd)
{
    // The value is set before an instance exists, so it belongs to the class and outlives each
    // test object.
    auto setWhen = [](const char* when)
    {
        ScriptingInvocation set(TestClass("DestroysSelfWhen"), "SetWhen");
        set.arguments.AddString(when);
        set.InvokeDefault();
    };
    setWhen("Awake");
    {
        TestGameObject object;
        TakeTrace();
        // The component is gone by the time the add returns, so the caller must receive null and
        // not a dangling pointer.
        EXPECT_EQ(AddChecked(*object.go, "DestroysSelfWhen"), nullptr);
        EXPECT_EQ(object.go->GetComponentCount(), 0);
        EXPECT_EQ(TakeTrace(), "Awake;OnDisable;OnDestroy;"); // destroyed once
    }
    // Replaces the setting, which would otherwise still be "Awake" for later uses of the class.
    setWhen("");

    // A required script that destroys the game object ends the add.
    ScriptFor("DestroysHostInAwake");
    TestGameObject host;
    // The required script takes the whole game object with it while requirements are still being
    // added. The add has to notice this and stop before it puts NeedsHostDestroyer on a destroyed
    // object.
    EXPECT_EQ(AddChecked(*host.go, "NeedsHostDestroyer"), nullptr);
    EXPECT_FALSE(host.Alive());
}

TEST(ScriptTagQueries, UndefinedTagNamesRaiseKorvaException)
{
    // The default tags, as a loaded tag manager has them.
    if (TagFromName("MainCamera") == -1)
        AddTag(5, "MainCamera");
    TestGameObject object("Tagged");
    MonoBehaviour* probe = object.AddScript("TagProbe");
    // Both helpers give back text: either the script's verdict or the exception it caught, so one
    // string comparison covers both outcomes.
    auto compare = [&](const char* tag)
    {
        ScriptingArgumentList arguments;
        arguments.AddString(tag);
        return ScriptingStringToStdString((ScriptingStringPtr)CallOn(probe, "Compare", &arguments));
    };
    auto find = [](const char* tag)
    {
        ScriptingArgumentList arguments;
        arguments.AddString(tag);
        return CallStaticString("TagProbe", "FindWithTag", &arguments);
    };
    EXPECT_EQ(compare("NoSuchTag"), "KorvaEngine.KorvaException: Tag: NoSuchTag is not defined!");
    EXPECT_EQ(find("NoSuchTag"), "KorvaEngine.KorvaException: Tag: NoSuchTag is not defined!");
    EXPECT_EQ(compare("MainCamera"), "different");
    EXPECT_EQ(find("MainCamera"), "none");
    // Relies on MainCamera being tag 5, the number it is given above when it is not yet defined.
    // The same two queries then change from "different" and "none" to "same" and "found".
    object.go->SetTag(5);
    EXPECT_EQ(compare("MainCamera"), "same");
    EXPECT_EQ(find("MainCamera"), "found");
}

TEST(Primitives, EachPrimitiveGetsItsMeshAndCollider)
{
    // Opened before the first primitive, so that a component class that could not be found leaves
    // its message here for the loop below.
    LogCapture log;
    Korva::GameObject* sphere = CreatePrimitive(kPrimitiveSphere);
    ASSERT_NE(sphere, nullptr);
    // Kept for the last check, which runs after the sphere is destroyed and its pointer is
    // invalid.
    const int32_t id = sphere->GetInstanceID();
    EXPECT_STREQ(sphere->GetName(), "Sphere");
    // The transform, the mesh filter, the collider and the mesh renderer.
    EXPECT_EQ(sphere->GetComponentCount(), 4);
    EXPECT_NE(nullptr, sphere->FindComponentDerivedFrom(SphereCollider::GetClassIDStatic()));
    Korva::GameObject* capsule = CreatePrimitive(kPrimitiveCapsule);
    ASSERT_NE(capsule, nullptr);
    CapsuleCollider* collider =
        static_cast<CapsuleCollider*>(capsule->FindComponentDerivedFrom(CapsuleCollider::GetClassIDStatic()));
    ASSERT_NE(nullptr, collider);
    EXPECT_EQ(2.0f, collider->GetHeight());
    DestroyObjectChecked(capsule, false);
    // A missing class would be reported in the log, so the loop names the class at fault where the
    // component count above would only be wrong.
    for (const char* name : {"MeshFilter", "SphereCollider", "CapsuleCollider", "MeshRenderer"})
        EXPECT_FALSE(Has(log.Text(), std::string("Can't add component because class '") + name + "' doesn't exist!"))
            << name;
    DestroyObjectChecked(sphere, false);
    EXPECT_EQ(ObjectFromInstanceID(id), nullptr);
}
