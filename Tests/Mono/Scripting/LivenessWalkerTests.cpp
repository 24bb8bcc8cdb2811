#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include "Runtime/Mono/korva_liveness.h"
#include "Runtime/Player/Loading/UnloadUnusedAssets.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"
#include "Tests/Mono/Scripting/UnloadIsolation.h"

using namespace ScriptComponentFixture;

namespace
{
const int kTextAssetClassID = 49;

struct Reported
{
    std::vector<MonoObject*> objects;
    std::vector<int> batchSizes;
};

void Collect(MonoObject** objects, int count, void* userData)
{
    Reported& reported = *static_cast<Reported*>(userData);
    reported.objects.insert(reported.objects.end(), objects, objects + count);
    reported.batchSizes.push_back(count);
}

// What a walk from the statics reports, of the engine objects only.
Reported EngineObjectsFromStatics()
{
    Reported reported;
    LivenessState* state = korva_liveness_begin(GetMonoManager().GetClassForClassID(0), 0, &Collect, &reported);
    korva_liveness_from_statics(state);
    korva_liveness_end(state);
    return reported;
}

// Three run-time assets and their wrappers; whatever the test leaves alive
// goes at the end.
struct HeldAssets
{
    int ids[3];
    ScriptingObjectPtr wrappers[3];
    HeldAssets()
    {
        for (int i = 0; i < 3; ++i)
        {
            Object* asset = NewObject(kTextAssetClassID);
            ids[i] = asset->GetInstanceID();
            wrappers[i] = GetOrCreateManagedWrapper(asset);
        }
    }
    ~HeldAssets()
    {
        CallStatic("LivenessProbes", "Release");
        for (int id : ids)
            if (Object* asset = ObjectFromInstanceID(id))
                DestroyTestObject(asset);
    }
    void HoldFromStatics(const char* probe = "LivenessProbes")
    {
        ScriptingArgumentList arguments;
        for (ScriptingObjectPtr wrapper : wrappers)
            arguments.AddObject(wrapper);
        CallStatic(probe, "Hold", &arguments);
    }
    int Count(const std::vector<MonoObject*>& objects, int which) const
    {
        return int(std::count(objects.begin(), objects.end(), wrappers[which]));
    }
};
} // namespace

// A plain static, a list, a struct inside an array element and a struct
// inside an object all lead to their objects; one held twice is reported
// once, and a second walk of the same state reports nothing already found.
TEST(LivenessWalker, StaticsReachEveryHeldObjectOnceAndNotAgain)
{
    HeldAssets assets;
    ASSERT_NE(nullptr, assets.wrappers[0]);
    assets.HoldFromStatics();

    Reported reported;
    LivenessState* state = korva_liveness_begin(GetMonoManager().GetClassForClassID(0), 0, &Collect, &reported);
    korva_liveness_from_statics(state);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(1, assets.Count(reported.objects, i)) << "asset " << i;
    for (MonoObject* object : reported.objects)
        EXPECT_TRUE(IsScriptingSubclassOf(GetManagedObjectClass(object), GetMonoManager().GetClassForClassID(0)));

    Reported before = reported;
    korva_liveness_from_statics(state);
    EXPECT_EQ(before.objects.size(), reported.objects.size());
    korva_liveness_end(state);

    // Without a filter the containers themselves are reported too; a field
    // declared as a string is never followed (the holder's label).
    Reported everything;
    state = korva_liveness_begin(nullptr, 0, &Collect, &everything);
    korva_liveness_from_statics(state);
    korva_liveness_end(state);
    std::map<std::string, int> classes;
    int labels = 0;
    for (MonoObject* object : everything.objects)
    {
        ++classes[GetScriptingClassName(GetManagedObjectClass(object))];
        if (mono_object_get_class(object) == mono_get_string_class())
            labels += ScriptingStringToStdString((ScriptingStringPtr)object) == "holder";
    }
    EXPECT_EQ(1, classes["PairHolder"]);
    EXPECT_EQ(1, classes["HeldPair[]"]);
    EXPECT_EQ(0, labels);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(1, assets.Count(everything.objects, i));
}

// A static struct and a static array are followed in a class whose other
// statics (a number, a string) hold no references, in a state opened after
// an earlier one has kept the static fields it found.
TEST(LivenessWalker, StaticStructsAndArraysAreFollowed)
{
    HeldAssets assets;
    ASSERT_NE(nullptr, assets.wrappers[1]);
    ScriptingArgumentList arguments;
    arguments.AddObject(assets.wrappers[1]);
    arguments.AddObject(assets.wrappers[2]);
    CallStatic("StaticShapesProbe", "Hold", &arguments);

    Reported reported;
    LivenessState* state = korva_liveness_begin(GetMonoManager().GetClassForClassID(0), 0, &Collect, &reported);
    korva_liveness_from_statics(state);
    korva_liveness_end(state);
    CallStatic("StaticShapesProbe", "Release");
    EXPECT_EQ(0, assets.Count(reported.objects, 0));
    EXPECT_EQ(1, assets.Count(reported.objects, 1));
    EXPECT_EQ(1, assets.Count(reported.objects, 2));
}

// The walk skips a reference only where its declared type fixes the class
// of what it holds and that class leads to nothing reported: an engine
// object is reached through a field declared as an open class that holds
// a subclass, at the end of a chain of a sealed class that refers to its
// own kind, and in an array of that class; the unload keeps all three and
// deletes one nothing holds. Without a filter the sealed class that leads
// to no engine object is reported too. A struct cycle through an array or
// a sealed box keeps what it holds.
TEST(LivenessWalker, DeclaredTypesSkipOnlyWhatLeadsNowhere)
{
    UnloadIsolation isolation;
    HeldAssets assets;
    ASSERT_NE(nullptr, assets.wrappers[0]);
    assets.HoldFromStatics("DeclaredTypesProbe");

    const Reported reported = EngineObjectsFromStatics();
    const char* const ways[3] = {"through an open class", "at a sealed chain's end", "in a sealed class's array"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(1, assets.Count(reported.objects, i)) << ways[i];

    Reported everything;
    LivenessState* state = korva_liveness_begin(nullptr, 0, &Collect, &everything);
    korva_liveness_from_statics(state);
    korva_liveness_end(state);
    std::map<std::string, int> classes;
    for (MonoObject* object : everything.objects)
        ++classes[GetScriptingClassName(GetManagedObjectClass(object))];
    EXPECT_EQ(1, classes["SealedNumbers"]);
    EXPECT_EQ(4, classes["SealedLink"]);

    Object* unheld = NewObject(kTextAssetClassID);
    const int unheldID = unheld->GetInstanceID();
    GetOrCreateManagedWrapper(unheld);
    {
        LogCapture console;
        UnloadUnusedAssets(kUnloadFollowManagedReferences);
    }
    CallStatic("DeclaredTypesProbe", "Release");
    EXPECT_EQ(nullptr, ObjectFromInstanceID(unheldID));
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(nullptr, ObjectFromInstanceID(assets.ids[i])) << ways[i];

    // A struct that leads back to its own kind through an array of it or a
    // sealed box holding it: the array and the box are looked at while the
    // struct's own answer is unfinished, and what they hold is still
    // reported.
    HeldAssets cycled;
    cycled.HoldFromStatics("StructCycleProbe");
    const Reported throughCycles = EngineObjectsFromStatics();
    CallStatic("StructCycleProbe", "Release");
    EXPECT_EQ(1, cycled.Count(throughCycles.objects, 0)) << "in a child node of a struct tree";
    EXPECT_EQ(1, cycled.Count(throughCycles.objects, 1)) << "behind a sealed box holding the struct";
}

// The statics a walk starts from can be found ahead of it on another thread
// in the managed runtime (the unload operation's loading thread): a walk
// opened afterwards for the same filter takes them as found and still
// reaches what they hold. A thread outside the runtime leaves them to the
// walk.
TEST(LivenessWalker, StaticsFoundAheadOnAnotherThreadAreWalked)
{
    HeldAssets assets;
    ASSERT_NE(nullptr, assets.wrappers[0]);
    assets.HoldFromStatics();
    MonoClass* engineObject = GetMonoManager().GetClassForClassID(0);
    MonoDomain* domain = mono_domain_get();
    for (bool inRuntime : {false, true})
    {
        // A state for another filter first, so the kept statics are
        // forgotten and must be found again for this one.
        Reported ignored;
        korva_liveness_end(korva_liveness_begin(nullptr, 0, &Collect, &ignored));
        std::thread ahead(
            [&]
            {
                const uintptr_t attached = inRuntime ? AttachCurrentThreadToScripting(domain) : 0;
                korva_liveness_prepare(engineObject);
                if (attached)
                    DetachCurrentThreadFromScripting();
            });
        ahead.join();
        Reported reported;
        LivenessState* state = korva_liveness_begin(engineObject, 0, &Collect, &reported);
        korva_liveness_from_statics(state);
        korva_liveness_end(state);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(1, assets.Count(reported.objects, i))
                << "asset " << i << (inRuntime ? " in" : " outside") << " the runtime";
    }
}

// A root is scanned but not reported; what it reaches is, in batches of at
// most 64.
TEST(LivenessWalker, ARootIsScannedAndReportsInBatches)
{
    std::vector<int> ids;
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetClassForClassID(0), 130);
    ScriptingGCHandle keep = ScriptingGCHandleNew((ScriptingObjectPtr)array);
    for (int i = 0; i < 130; ++i)
    {
        Object* asset = NewObject(kTextAssetClassID);
        ids.push_back(asset->GetInstanceID());
        SetScriptingArrayElementObject((ScriptingArrayPtr)ScriptingGCHandleGetTarget(keep), i,
                                       GetOrCreateManagedWrapper(asset));
    }
    Reported reported;
    LivenessState* state = korva_liveness_begin(nullptr, 0, &Collect, &reported);
    korva_liveness_from_root(ScriptingGCHandleGetTarget(keep), state);
    korva_liveness_end(state);
    EXPECT_EQ(std::vector<int>({64, 64, 2}), reported.batchSizes);
    EXPECT_EQ(0, std::count(reported.objects.begin(), reported.objects.end(), ScriptingGCHandleGetTarget(keep)));
    ScriptingGCHandleRelease(keep);
    for (int id : ids)
        DestroyTestObject(ObjectFromInstanceID(id));
}

// A walk from many roots reports what walks from each in turn report
// together: what any root reaches, once (a wrapper two roots hold, a root
// another root holds), and no root that nothing else reaches.
TEST(LivenessWalker, ManyRootsWalkAsOneAndReportWhatEachWalkWould)
{
    HeldAssets assets;
    ScriptingClassPtr objectClass = mono_get_object_class();
    // Roots: {w0, w1}, {w1, w2}, and one holding the first root.
    const int sizes[3] = {2, 2, 1};
    ScriptingGCHandle roots[3];
    for (int r = 0; r < 3; ++r)
        roots[r] = ScriptingGCHandleNew((ScriptingObjectPtr)CreateScriptingArray(objectClass, sizes[r]));
    const auto root = [&](int r) { return (ScriptingArrayPtr)ScriptingGCHandleGetTarget(roots[r]); };
    SetScriptingArrayElementObject(root(0), 0, assets.wrappers[0]);
    SetScriptingArrayElementObject(root(0), 1, assets.wrappers[1]);
    SetScriptingArrayElementObject(root(1), 0, assets.wrappers[1]);
    SetScriptingArrayElementObject(root(1), 1, assets.wrappers[2]);
    SetScriptingArrayElementObject(root(2), 0, (ScriptingObjectPtr)root(0));

    Reported together, inTurn;
    LivenessState* state = korva_liveness_begin(nullptr, 0, &Collect, &together);
    MonoObject* all[3] = {(MonoObject*)root(0), (MonoObject*)root(1), (MonoObject*)root(2)};
    korva_liveness_from_roots(all, 3, state);
    korva_liveness_end(state);
    state = korva_liveness_begin(nullptr, 0, &Collect, &inTurn);
    for (MonoObject* one : all)
        korva_liveness_from_root(one, state);
    korva_liveness_end(state);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(1, assets.Count(together.objects, i)) << i;
    const auto count = [](const std::vector<MonoObject*>& objects, MonoObject* object)
    { return std::count(objects.begin(), objects.end(), object); };
    EXPECT_EQ(1, count(together.objects, all[0])) << "a root another root holds";
    EXPECT_EQ(0, count(together.objects, all[1]));
    EXPECT_EQ(0, count(together.objects, all[2]));
    EXPECT_EQ(4u, together.objects.size());
    std::sort(together.objects.begin(), together.objects.end());
    std::sort(inTurn.objects.begin(), inTurn.objects.end());
    EXPECT_EQ(inTurn.objects, together.objects);
    for (ScriptingGCHandle handle : roots)
        ScriptingGCHandleRelease(handle);
}

// Unloading unused assets deletes exactly the run-time assets that nothing
// refers to: one held by a script component's field and the ones held only
// by managed statics stay until the statics let go.
TEST(LivenessWalker, UnloadingKeepsWhatManagedMemoryHolds)
{
    UnloadIsolation isolation;
    HeldAssets assets;
    assets.HoldFromStatics();
    Object* byScript = NewObject(kTextAssetClassID);
    Object* unheld = NewObject(kTextAssetClassID);
    const int byScriptID = byScript->GetInstanceID();
    const int unheldID = unheld->GetInstanceID();
    GetOrCreateManagedWrapper(unheld);

    TestGameObject holder;
    MonoBehaviour* behaviour = holder.AddScript("HoldingBehaviour");
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(byScript));
    CallOn(behaviour, "Hold", &arguments);

    {
        LogCapture console;
        UnloadUnusedAssets(kUnloadFollowManagedReferences);
    }
    EXPECT_EQ(nullptr, ObjectFromInstanceID(unheldID));
    EXPECT_NE(nullptr, ObjectFromInstanceID(byScriptID));
    for (int id : assets.ids)
        EXPECT_NE(nullptr, ObjectFromInstanceID(id));

    CallStatic("LivenessProbes", "Release");
    {
        LogCapture console;
        UnloadUnusedAssets(kUnloadFollowManagedReferences);
    }
    for (int id : assets.ids)
        EXPECT_EQ(nullptr, ObjectFromInstanceID(id));
    EXPECT_NE(nullptr, ObjectFromInstanceID(byScriptID));
    DestroyTestObject(ObjectFromInstanceID(byScriptID));
}

// A script component's serialised field keeps its asset through the
// collector's own pass over the component's fields when the managed
// references are not followed, and through the managed walk when they are:
// the object the field holds stays either way, the unheld one goes.
TEST(LivenessWalker, AScriptFieldKeepsItsAssetWithOrWithoutTheManagedWalk)
{
    for (int options : {int(kUnloadFollowManagedReferences), 0})
    {
        SCOPED_TRACE(options);
        UnloadIsolation isolation;
        Object* held = NewObject(kTextAssetClassID);
        Object* unheld = NewObject(kTextAssetClassID);
        const int heldID = held->GetInstanceID();
        const int unheldID = unheld->GetInstanceID();
        TestGameObject holder;
        MonoBehaviour* behaviour = holder.AddScript("HoldingBehaviour");
        ScriptingArgumentList arguments;
        arguments.AddObject(GetOrCreateManagedWrapper(held));
        CallOn(behaviour, "Hold", &arguments);
        {
            LogCapture console;
            UnloadUnusedAssets(options);
        }
        EXPECT_EQ(nullptr, ObjectFromInstanceID(unheldID));
        EXPECT_NE(nullptr, ObjectFromInstanceID(heldID));
        if (Object* kept = ObjectFromInstanceID(heldID))
            DestroyTestObject(kept);
    }
}
