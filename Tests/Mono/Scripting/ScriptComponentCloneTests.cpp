/*
 * Clones game objects that carry a script component and checks that the copy shares the script and
 * class but gets a managed instance of its own. The managed test classes write constructor and
 * Awake calls to a trace, and taking the trace also empties it, so each check sees only what
 * happened since the last take.
 */
#include <string>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Player/Loading/CloneObject.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

namespace
{
// Returns the first script component in component order, or null when there is none; components of
// other types fail the cast and are passed over.
MonoBehaviour* FirstScript(Korva::GameObject& go)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(go.GetComponentPtrAtIndex(i)))
            return behaviour;
    return nullptr;
}
} // namespace

TEST(ScriptComponentCloning, CopyRunsTheSourcesScriptFromItsOwnInstance)
{
    // Drops entries left by earlier work, so that the exact comparison below starts from an empty
    // trace.
    TakeTrace();
    TestGameObject object;
    MonoBehaviour* source = object.AddScript("CloneProbe");
    EXPECT_EQ("ctor;awake CloneProbe " + std::to_string(source->GetInstanceID()) + ";", TakeTrace());

    Korva::GameObject* copy = CastToClass<Korva::GameObject>(CloneObject(*object.go));
    ASSERT_NE(nullptr, copy);
    MonoBehaviour* behaviour = FirstScript(*copy);
    ASSERT_NE(nullptr, behaviour);
    EXPECT_NE(source, behaviour);
    EXPECT_EQ(source->GetScriptInstanceID(), behaviour->GetScriptInstanceID());
    EXPECT_EQ(source->GetScriptClass(), behaviour->GetScriptClass());
    EXPECT_NE(source->GetInstance(), behaviour->GetInstance());
    // One instance made for the copy, and its Awake ran on it.
    EXPECT_EQ("ctor;awake CloneProbe " + std::to_string(behaviour->GetInstanceID()) + ";", TakeTrace());
    // The fixture destroys only the object it made, so the copy has to be destroyed here.
    DestroyObjectChecked(copy, false);
}

TEST(ScriptComponentCloning, ConstructorExceptionIsLoggedAndTheInstanceKeptForSourceAndCopy)
{
    TakeTrace();
    TestGameObject object;
    // Opened before the component is added, so that it catches the exception of the source as well
    // as that of the copy.
    LogCapture console;
    MonoBehaviour* source = object.AddScript("ThrowingConstructorProbe");
    ASSERT_NE(nullptr, source);
    EXPECT_TRUE(source->IsInstanceLinked());
    Korva::GameObject* copy = CastToClass<Korva::GameObject>(CloneObject(*object.go));
    ASSERT_NE(nullptr, copy);
    MonoBehaviour* behaviour = FirstScript(*copy);
    ASSERT_NE(nullptr, behaviour);
    EXPECT_TRUE(behaviour->IsInstanceLinked());
    EXPECT_NE(source->GetInstance(), behaviour->GetInstance());
    EXPECT_EQ("ctor;ctor;", TakeTrace());
    // One exception for each constructed instance, source and copy.
    EXPECT_EQ(2, CountOccurrences(console.Text(), "constructor boom")) << console.Text();
    DestroyObjectChecked(copy, false);
}

TEST(ScriptComponentCloning, EmptyCopyHasTheScriptBeforeAnyDataIsRead)
{
    TakeTrace();
    TestGameObject object;
    MonoBehaviour* source = object.AddScript("CloneProbe");
    // Removes the constructor and Awake entries of the source; otherwise the check for a lone
    // constructor call would fail.
    TakeTrace();
    TempRemapTable table;
    MonoBehaviour* shell = CastToClass<MonoBehaviour>(ProduceCloneShell(*source, table));
    ASSERT_NE(nullptr, shell);
    // The table maps the source id to the id of the shell.
    EXPECT_EQ(shell->GetInstanceID(), table.Find(source->GetInstanceID()));
    EXPECT_EQ(nullptr, shell->GetGameObjectPtr()); // nothing of the source's data yet
    EXPECT_EQ(source->GetScriptInstanceID(), shell->GetScriptInstanceID());
    EXPECT_TRUE(shell->IsInstanceLinked());
    EXPECT_EQ("ctor;", TakeTrace()); // bound, not yet awake
    // The shell belongs to no game object, so nothing else in this test would destroy it.
    DestroyTestObject(shell);
}

TEST(ScriptComponentClass, GUISkinCustomStylesAreReadFromTheirOldName)
{
    // The script component class is set up when the environment starts.
    EXPECT_STREQ("m_CustomStyles", FindCurrentFieldName("GUISkin", "customStyles"));
}
