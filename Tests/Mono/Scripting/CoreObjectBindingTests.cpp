#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/TagManager/TagManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

namespace
{
// "Root" with the children "Child" (with "Grand") and "Sleeper" (inactive);
// whatever is still alive at the end is destroyed.
struct CoreHierarchy
{
    std::vector<int32_t> ids;
    Korva::GameObject* root;

    CoreHierarchy()
    {
        root = Make("Root", nullptr);
        Korva::GameObject* child = Make("Child", root);
        Make("Grand", child);
        Make("Sleeper", root)->Deactivate(0);
    }
    ~CoreHierarchy()
    {
        for (int32_t id : ids)
            if (Object* go = ObjectFromInstanceID(id))
                DestroyObjectChecked(go, 0.0f);
        TakeTrace();
    }
    Korva::GameObject* Make(const char* name, Korva::GameObject* parent)
    {
        Korva::GameObject* go = CreateGameObjectWithComponents(name, "Transform", nullptr);
        EXPECT_NE(nullptr, go);
        ids.push_back(go->GetInstanceID());
        if (parent)
        {
            EXPECT_TRUE(static_cast<Transform*>(go->GetTransformPtr())
                            ->Reparent(static_cast<Transform*>(parent->GetTransformPtr()), kReparentNoOptions));
        }
        return go;
    }
};

struct Outcome
{
    std::string result;
    std::string log;
};

Outcome RunCase(const char* name, int rootTag = 0)
{
    CoreHierarchy hierarchy;
    hierarchy.root->SetTag(uint16_t(rootTag));
    Outcome outcome;
    LogCapture capture;
    ScriptingArgumentList arguments;
    arguments.AddString(name);
    arguments.AddObject(GetOrCreateManagedWrapper(hierarchy.root));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = CallStatic("CoreObjectProbes", "Run", &arguments, &exception);
    outcome.log = capture.Text();
    // A case that throws answers the exception's text, so that it shows in
    // the comparison instead of in the captured output.
    if (exception)
        outcome.result = "threw " + ScriptingStringToStdString(mono_object_to_string((MonoObject*)exception, nullptr));
    else
        outcome.result = ScriptingStringToStdString((ScriptingStringPtr)result);
    return outcome;
}
} // namespace

// Each case runs on a fresh hierarchy; the expected texts list the script's
// observations in order (see Tests/Mono/Scripts/CoreObjectProbes.cs).
TEST(CoreObjectBindings, EngineObjectsGameObjectsAndComponentsThroughScripts)
{
    struct Case
    {
        const char* name;
        std::string expected;
        std::vector<std::string> logged;
        std::vector<std::string> notLogged;
    };
    const Case cases[] = {
        // An unbound script object is null; a destroyed handle is null while
        // still a reference, keeps its hash and fails in the engine; foreign
        // arguments of Equals compare as null; destroys of null do nothing.
        {"null rule",
         "True False 0 | True True False True False True NullReferenceException null | none none none",
         {},
         {}},
        {"names and text",
         "Root Root (KorvaEngine.Transform) Root (KorvaEngine.GameObject) None | Renamed Renamed NotEditable",
         {},
         {}},
        // The components in array order after the Transform; a null array
        // throws but leaves the game object; a primitive is named after its
        // type, an unknown one is null.
        {"creation",
         "New Game Object True True | Component[Made.Transform,Made.OtherProbe,Made.CoreProbe] | "
         "NullReferenceException True | True True Cube",
         {},
         {}},
        // Own queries (generic, by type with a base class, by script and
        // engine class name, null type); children searches; list searches
        // skip the inactive Sleeper unless asked, typed or Component arrays;
        // an inactive root finds nothing in its children.
        {"get component",
         "True True True True True True True ArgumentException:Type can not be null. | True True True True none | "
         "Component[Grand.CoreProbe] CoreProbe[Grand.CoreProbe,Sleeper.CoreProbe] Transform[Grand.Transform] "
         "Component[Grand.Transform] Transform[Root.Transform] Component[Root.Transform] | True 0 4 True",
         {},
         {}},
        // Non-component types find nothing without an error; Object and
        // Component match the Transform; a null type raises from every
        // single-component query.
        {"odd types",
         "True True Component[] Component[] none | True True Component[Grand.Transform] | "
         "ArgumentException:Type can not be null. ArgumentException:Type can not be null. "
         "ArgumentException:Type can not be null.",
         {},
         {}},
        // By name, by engine type and generic; the typed getters of both
        // classes; refusals are logged with their reason and yield null.
        {"add component",
         "True True True True True True True True awake:Child; | True True True ArgumentException:Type can not be "
         "null.",
         {"Can't add component 'Transform' to Child because such a component is already added to the game object!",
          "Can't add component because class 'NoSuchClass' doesn't exist!",
          "Can't add component because class 'String' doesn't exist!"},
         {}},
        // Without a value a one-parameter receiver is not called (logged);
        // broadcast skips the inactive Sleeper; upwards reaches the root; an
        // inactive receiver gets nothing; an enumerator method runs as a
        // coroutine; the disabled script on the root receives.
        {"messages",
         "hit:Child:7; | ping:Root;ping:Child;ping:Grand; | hit:Grand:up;hit:Child:up;hit:Root:up; | True | "
         "routine:Child; | ping:Root;ping:Child;ping:Grand;",
         {"Calling function Hit with no parameters but the function requires 1."},
         {"Nobody"}},
        // Tag 0 and inactive game objects are never found; undefined names
        // throw from every tag operation and change nothing.
        {"tags",
         "Untagged True | Respawn Respawn True False True True 1 GameObject[] 0 True | True 0 | Finish "
         "KorvaException:Tag: Nope is not defined! KorvaException:Tag: Nope is not defined! "
         "KorvaException:Tag: Nope is not defined! KorvaException:Tag: Nope is not defined! "
         "KorvaException:Tag: Nope is not defined! Finish",
         {},
         {}},
        {"activation",
         "False False False True True | False True False False False | False False | True True True",
         {},
         {}},
        // 32 and -1 are refused; the static flag stays false.
        {"layer and static",
         "5 False False",
         {"A game object can only be in one layer. The layer needs to be in the range [0...31]",
          "gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();",
          "gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();"},
         {}},
        {"find", "True True True True True True True", {}, {}},
        // The clone takes the hierarchy and the scripts (which wake); the
        // placed clone stands at the given pose; null sources throw the two
        // argument messages, destroyed ones the engine's null reference.
        {"instantiate",
         "Child(Clone) True Grand True awake:Child(Clone); | Grand(Clone) True True | "
         "ArgumentException:The object you want to clone is null. "
         "ArgumentException:The object you want to instantiate is null. NullReferenceException NullReferenceException",
         {},
         {}},
        // Scene searches leave out the inactive Sleeper's script, the search
        // with assets does not; a non-engine type logs and the front throws.
        {"find objects",
         "True True 0 | True 1 OtherProbe[] 1 2 | NullReferenceException True",
         {"FindAllObjectsOfType: The type has to be derived from KorvaEngine.Object. Type is String.",
          "FindAllObjectsOfType: Invalid Type"},
         {}},
        // Starts by name (with and without a value) and by enumerator; a
        // routine done in its first step and a plain method give null.
        {"coroutines",
         "True True True True True True routine:Child;routine with:5;finishes;plain;steps;steps; | "
         "NullReferenceException NullReferenceException True | True True  | NullReferenceException",
         {"Coroutine 'Missing' couldn't be started!",
          "Coroutine 'Routine' couldn't be started because the the game object 'Sleeper' is inactive!",
          "Coroutine couldn't be started because the the game object 'Sleeper' is inactive!"},
         {}},
        {"behaviours", "True True | False False | NullReferenceException", {"printed line", "Null"}, {}},
    };
    // The built-in tags ("Respawn" 1, "Finish" 2).
    ResetTagsAndLayers();
    for (const Case& c : cases)
    {
        Outcome outcome = RunCase(c.name);
        EXPECT_EQ(c.expected, outcome.result) << c.name;
        for (const std::string& line : c.logged)
        {
            EXPECT_TRUE(Has(outcome.log, line)) << c.name << ": " << line << "\n" << outcome.log;
        }
        for (const std::string& line : c.notLogged)
        {
            EXPECT_FALSE(Has(outcome.log, line)) << c.name << ": " << line << "\n" << outcome.log;
        }
    }
}

// A component that lives natively on no game object: the internal calls
// raise the engine's "not attached" exception, the game-object getter and
// the active getter answer null and false, and the fronts that go through
// the game object raise a null reference.
TEST(CoreObjectBindings, AComponentOnNoGameObject)
{
    Object* detached = NewObject(Transform::GetClassIDStatic());
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(detached));
    CallStatic("CoreObjectProbes", "KeepDetached", &arguments);
    const std::string notAttached = "KorvaException:The component is not attached to any game object!";
    EXPECT_EQ("True " + notAttached + " NullReferenceException False " + notAttached + " " + notAttached + " " +
                  notAttached + " " + notAttached,
              CallStaticString("CoreObjectProbes", "UseDetached"));
    DestroyTestObject(detached);
}

// A tag number that names no tag cannot be read, and compares unequal to
// every defined one.
TEST(CoreObjectBindings, AnUndefinedTagNumberRaisesWhenRead)
{
    ResetTagsAndLayers();
    const std::string undefined = "KorvaException:GameObject has undefined tag!";
    EXPECT_EQ(undefined + " " + undefined + " False", RunCase("undefined tag", kLastUserTag - 1).result);
}
