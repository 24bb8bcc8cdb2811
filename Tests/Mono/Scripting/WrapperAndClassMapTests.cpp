#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

namespace
{
std::string Resolve(ScriptingObjectPtr wrapper)
{
    ScriptingArgumentList arguments;
    arguments.AddObject(wrapper);
    return CallStaticString("NativeProbe", "ResolveWrapper", &arguments);
}

bool ManagedEqualsNull(ScriptingObjectPtr wrapper)
{
    ScriptingArgumentList arguments;
    arguments.AddObject(wrapper);
    return UnboxBoolean(CallStatic("NativeProbe", "EqualsNull", &arguments));
}

bool ManagedSame(ScriptingObjectPtr a, ScriptingObjectPtr b)
{
    ScriptingArgumentList arguments;
    arguments.AddObject(a);
    arguments.AddObject(b);
    return UnboxBoolean(CallStatic("NativeProbe", "Same", &arguments));
}
} // namespace

TEST(ScriptingClassIDMap, EngineClassesMapToTheirOwnOrNearestManagedClass)
{
    ScriptingManager& manager = GetScriptingManager();
    const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
    // Sized by the largest registered class id (SliderJoint2D, 234).
    ASSERT_EQ(235u, manager.GetClassIDMapSize());
    EXPECT_EQ(common.engineObject, manager.GetClassForClassID(0));
    EXPECT_EQ(common.component, manager.GetClassForClassID(2));
    EXPECT_EQ(common.monoBehaviour, manager.GetClassForClassID(114));
    EXPECT_EQ(TestClass("GameObject", "KorvaEngine"), manager.GetClassForClassID(1));
    // EditorExtension and scripts have no managed class of their own: the
    // nearest base's class (Object, TextAsset), but no reverse entry for them.
    EXPECT_EQ(common.engineObject, manager.GetClassForClassID(18));
    EXPECT_EQ(TestClass("TextAsset", "KorvaEngine"), manager.GetClassForClassID(115));
    EXPECT_EQ(49, manager.GetClassIDForClass(TestClass("TextAsset", "KorvaEngine")));
    EXPECT_EQ(0, manager.GetClassIDForClass(common.engineObject));
    EXPECT_EQ(2, manager.GetClassIDForClass(common.component));
    EXPECT_EQ(-1, manager.GetClassIDForClass(common.vector3));
    EXPECT_EQ(nullptr, manager.GetClassForClassID(100)); // not registered
    EXPECT_EQ(manager.GetClassForClassID(114), g_ClassIDToScriptingClass[114]);
    EXPECT_NE(nullptr, g_ClassIDToScriptingVTable[2]);
}

TEST(ScriptingClassIDMap, ScriptClassesTakeTheirEngineAncestorsClassID)
{
    struct Case
    {
        const char* ns;
        const char* name;
        int classID;
    } cases[] = {
        {"KorvaTests.Data", "DataAsset", 114}, // ScriptableObject reads as MonoBehaviour
        {"KorvaTests.Data", "PlainBehaviour", 8},
        {"KorvaTests", "BaseScript", 114},
        {"KorvaTests", "Base", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.classID, GetClassIDForScriptingClass(TestClass(c.name, c.ns))) << c.name;
}

TEST(ScriptingCommonClasses, FilledByNameWithMissingEntriesNull)
{
    CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
    EXPECT_STREQ("MonoBehaviour", GetScriptingClassName(common.monoBehaviour));
    EXPECT_EQ(mono_get_single_class(), common.floatSingle);
    EXPECT_EQ(mono_array_class_get(mono_get_single_class(), 1), common.floatSingleArray);
    EXPECT_EQ(mono_get_enum_class(), common.enumClass);
    ASSERT_NE(nullptr, common.setupCoroutineInvokeMember);
    EXPECT_STREQ("InvokeMember", GetScriptingMethodName(common.setupCoroutineInvokeMember->method));
    EXPECT_NE(nullptr, common.iEnumeratorMoveNext);
    EXPECT_EQ(nullptr, common.unused43);
    EXPECT_STREQ("CharacterInfo", GetScriptingClassName(common.characterInfo));
    EXPECT_STREQ("Camera", GetScriptingClassName(common.camera));
    EXPECT_EQ(common.engineObject, common.Entries()[52]);
    EXPECT_EQ((void*)common.extractStringFromExceptionInternal, common.Entries()[69]);
    // The fill reports what the engine assembly lacks, once per fill.
    EXPECT_EQ(0, CountOccurrences(World().startupLog, "Unable to find type KorvaEngine.CharacterInfo\n"));
    EXPECT_EQ(0, CountOccurrences(World().startupLog, "Unable to find method DoSendMouseEvents in SendMouseEvents"));
    EXPECT_EQ(0, CountOccurrences(World().startupLog, "Unable to find method CallWindowDelegate in GUI"));
    EXPECT_EQ(std::string::npos, World().startupLog.find("Unable to find type KorvaEngine.Terrain"));
}

TEST(ScriptingWrappers, WrapperIsCreatedOnceAndLinksBothWays)
{
    NativeObject* component = NewObject(2);
    ScriptingObjectPtr wrapper = GetOrCreateManagedWrapper(component);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(GetMonoManager().GetCommonClasses().component, GetManagedObjectClass(wrapper));
    EXPECT_EQ(wrapper, GetOrCreateManagedWrapper(component));
    EXPECT_EQ(component, GetCachedNativePointer(wrapper));
    EXPECT_EQ(component->GetInstanceID(), GetScriptingObjectInstanceID(wrapper));
    EXPECT_EQ(wrapper, InstanceIDToScriptingObject(component->GetInstanceID()));
    EXPECT_EQ(nullptr, InstanceIDToScriptingObject(0));
    EXPECT_EQ("id:" + std::to_string(component->GetInstanceID()), Resolve(wrapper));

    // A second wrapper loses the race and stays unlinked.
    ScriptingObjectPtr loser = CreateScriptingObjectForClassID(2);
    EXPECT_EQ(wrapper, BindManagedWrapper(loser, component));
    EXPECT_EQ(nullptr, GetCachedNativePointer(loser));
    DestroyTestObject(component);
}

TEST(ScriptingWrappers, NoWrapperForUnmappedClassesOrScriptBehaviours)
{
    // Every registered class maps at least to KorvaEngine.Object; an id that
    // no class has gets no wrapper class.
    NativeObject* behaviour = NewObject(114);
    EXPECT_EQ(nullptr, GetOrCreateManagedWrapper(behaviour));
    EXPECT_EQ(nullptr, GetOrCreateManagedWrapper(nullptr));
    EXPECT_EQ(nullptr, CreateScriptingObjectForClassID(229));
    DestroyTestObject(behaviour);
}

TEST(ScriptingWrappers, DestroyedObjectsCompareEqualToNullAndRaiseOnUse)
{
    NativeObject* first = NewObject(2);
    NativeObject* second = NewObject(2);
    ScriptingObjectPtr a = GetOrCreateManagedWrapper(first);
    ScriptingObjectPtr b = GetOrCreateManagedWrapper(second);
    ScriptingObjectPtr unlinked = CallStatic("NativeProbe", "MakeUnlinked");

    EXPECT_FALSE(ManagedEqualsNull(a));
    EXPECT_TRUE(ManagedSame(a, a));
    EXPECT_FALSE(ManagedSame(a, b));
    EXPECT_TRUE(ManagedEqualsNull(unlinked)); // never linked: id 0, no pointer
    EXPECT_FALSE(IsScriptingObjectAlive(unlinked));

    DestroyTestObject(first);
    EXPECT_EQ(nullptr, GetCachedNativePointer(a));
    EXPECT_NE(0, GetScriptingObjectInstanceID(a)); // the id stays
    EXPECT_TRUE(ManagedEqualsNull(a));
    EXPECT_FALSE(ManagedSame(a, b));
    EXPECT_EQ("NullReferenceException:", Resolve(a));
    DestroyTestObject(second);
    EXPECT_TRUE(ManagedSame(a, b)); // both dead
    EXPECT_TRUE(CompareBaseObjects(nullptr, nullptr));
}

TEST(ScriptingWrappers, ResolvingByInstanceIDChecksTheClass)
{
    NativeObject* component = NewObject(2);
    ScriptingObjectPtr wrapper = GetOrCreateManagedWrapper(component);
    // Drop only the cached pointer: the id still resolves through the table.
    SetCachedNativePointer(wrapper, nullptr);
    EXPECT_EQ(component, ScriptingObjectToObject(wrapper, 2));
    EXPECT_EQ(component, ScriptingObjectToObject(wrapper, 0));
    EXPECT_EQ(nullptr, ScriptingObjectToObject(wrapper, 4)); // not a Transform
    EXPECT_TRUE(IsScriptingObjectAlive(wrapper));
    SetCachedNativePointer(wrapper, component);
    DestroyTestObject(component);
}

TEST(ScriptingWrappers, ScriptBehaviourWithoutCachedPointerIsDead)
{
    NativeObject* behaviour = NewObject(114);
    ScriptingObjectPtr instance = ScriptingObjectNew(TestClass("Receiver"));
    ASSERT_EQ(instance, BindManagedWrapper(instance, behaviour));
    EXPECT_TRUE(IsScriptingObjectAlive(instance));
    // Rebinding its script unlinks the old instance; its id still resolves.
    behaviour->SetManagedObject(nullptr);
    EXPECT_EQ(behaviour, ObjectFromInstanceID(GetScriptingObjectInstanceID(instance)));
    EXPECT_FALSE(IsScriptingObjectAlive(instance));
    EXPECT_TRUE(ManagedEqualsNull(instance));
    DestroyTestObject(behaviour);
}

TEST(ScriptingWrappers, HeldObjectIsReusedWhileItsHandleLives)
{
    struct Holder
    {
        ScriptingGCHandle handle = 0;
        int payload = 7;
    } holder;
    ScriptingObjectPtr first = GetOrCreateHeldScriptingObject(&holder.handle, TestClass("HeldRecord"));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, GetOrCreateHeldScriptingObject(&holder.handle, TestClass("HeldRecord")));
    EXPECT_EQ((void*)&holder, *(void**)((char*)first + g_ScriptingLayout.objectHeaderSize));
    ScriptingGCHandleRelease(holder.handle);
}
