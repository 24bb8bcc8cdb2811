// The persistent manager: ids, file-local references, loading on demand and
// on another thread, streams, and files written and read back.
#include <atomic>
#include <set>
#include <thread>

#include "Runtime/Core/BaseClasses/PostLoadQueue.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/SerializedFileWriter.h"
#include "Runtime/Core/Serialize/TransferUtility.h"
#include "Runtime/Core/Serialize/TypeTreeValue.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Player/Serialize/Remapper.h"
#include "SerializeTestSupport.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
// Looks the instance up on each call instead of holding it, because several tests destroy the
// manager and create a new one. A reference taken before CleanupPersistentManager must not be used
// after it.
PersistentManager& PM()
{
    return *GetPersistentManagerInstance();
}

// The memory form of every field, for comparing two objects.
std::vector<uint8_t> Fields(Object& object)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteObjectToVector(object, bytes, 0);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Walks the whole subtree, so a struct or nested list counts as soon as a reference sits anywhere
// below it. FillValue and HoldsPlainField both depend on this test to leave the same lists alone.
bool HoldsReference(const TypeTree& type)
{
    if (IsReferenceType(type))
        return true;
    for (const TypeTree& child : type.m_Children)
        if (HoldsReference(child))
            return true;
    return false;
}

// Gives every plain field a value of its own that differs from the usual
// defaults (numbers 1 and up, true, non-empty texts) and every empty list
// two elements, so that each field's bytes take part in the round trip.
// References, and lists of references, stay as they are: they name objects.
void FillValue(TypeTreeValue& value, int& counter)
{
    const TypeTree& type = *value.type;
    if (IsReferenceType(type))
        return;
    // Counted for containers too, before the kind of value is known, so the numbers have gaps but
    // no two values filled in one object see the same counter.
    ++counter;
    const std::string typeName = type.m_Type.c_str();
    // Strings are dealt with before the array and leaf cases, so the text is set as a whole and is
    // not filled element by element.
    if (typeName == "string")
    {
        SetString(value, "text " + std::to_string(counter));
        return;
    }
    if (value.IsArray())
    {
        // A list whose element type is unknown or holds a reference anywhere is skipped entirely,
        // even if its elements also have plain fields. HoldsPlainField applies the same rule; if
        // the two drift apart, a class may be expected to change when nothing was filled.
        const TypeTree* element = value.ElementType();
        if (!element || HoldsReference(*element))
            return;
        // Only empty lists are grown. One that already has elements keeps its length and just gets
        // new element values.
        if (value.children.empty())
            ResizeArray(value, 2);
        for (TypeTreeValue& child : value.children)
            FillValue(child, counter);
        return;
    }
    if (value.IsLeaf())
    {
        // Integers stay within 1 to 100, so they fit even a signed 8-bit field: counter 1 gives 2,
        // 99 gives 100, and 100 wraps round to 1. A fraction of .25 has an exact binary form, so
        // turning the text into a float loses nothing.
        std::string text = typeName == "bool"                            ? std::string("true")
                           : typeName == "float" || typeName == "double" ? std::to_string(counter) + ".25"
                                                                         : std::to_string(counter % 100 + 1);
        std::string error;
        EXPECT_TRUE(SetLeafFromText(value, text, error)) << type.m_Name.c_str() << ": " << error;
        return;
    }
    for (TypeTreeValue& child : value.children)
        FillValue(child, counter);
}

// Whether a field of the type holds a value that FillValue sets: one that is
// not a reference and not in a list of references.
bool HoldsPlainField(const TypeTree& type)
{
    if (IsReferenceType(type))
        return false;
    // An array node has two children, the size and then the element, so the last child decides.
    // The size alone doesn't make a list of references count as plain.
    if (type.m_IsArray)
        return type.m_Children.size() == 2 && !HoldsReference(type.m_Children.back());
    if (type.m_Children.empty())
        return true;
    for (const TypeTree& child : type.m_Children)
        if (HoldsPlainField(child))
            return true;
    return false;
}

// False for a class with nothing but references (or no fields at all).
bool FillWithNonDefaultValues(Object& object)
{
    // The object is changed through its serialized form: write it, parse the bytes with its type
    // tree, fill the values, write them out and read them back in. The tree, the write and the
    // read all use flags 0, because the bytes can only be parsed if their layout matches the tree.
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    bool plain = false;
    for (const TypeTree& field : tree.m_Children)
        plain = plain || HoldsPlainField(field);
    // Returns before the object is touched, so the caller knows not to expect its fields to differ
    // from the defaults.
    if (!plain)
        return false;
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteObjectToVector(object, bytes, 0);
    TypeTreeValue root;
    size_t position = 0;
    EXPECT_TRUE(ReadTypeTreeValue(tree, bytes.data(), bytes.size(), position, root)) << object.GetClassName();
    int counter = 0;
    FillValue(root, counter);
    std::vector<uint8_t> changed;
    WriteTypeTreeValue(root, changed);
    dynamic_array<uint8_t> input(kMemSerialization);
    input.assign(changed.begin(), changed.end());
    EXPECT_TRUE(ReadObjectFromVector(object, input, 0)) << object.GetClassName();
    return true;
}
} // namespace

// Gives each test a temporary folder as its base folder. The folder is a member, so it exists
// before SetUp runs and is destroyed after TearDown, when the base folder no longer points to it.
class PersistentManagerTest : public SerializeTest
{
protected:
    void SetUp() override
    {
        SerializeTest::SetUp();
        SetBaseFolder(m_Folder.Path());
    }
    void TearDown() override
    {
        ClearBaseFolder();
        SerializeTest::TearDown();
    }
    // Writes the objects into the file and destroys them, so that what is
    // used afterwards comes from the file.
    void WriteAndForget(const std::string& name, const std::vector<Object*>& objects)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. The objects are
        // then still alive, and later lookups by id may find them in memory.
        ASSERT_TRUE(WriteObjectsToSerializedFile(name, name, objects));
        for (Object* object : objects)
            DeleteObject(object);
    }
    TempFolder m_Folder;
};

TEST_F(PersistentManagerTest, EveryCreatableClassRoundTripsThroughAFile)
{
    std::vector<int> classes;
    FindDerivedClassIDs(0, classes, true);
    // Without a lower bound, an empty class list would make the loops below pass without testing
    // any class.
    ASSERT_GE(classes.size(), 5u);
    std::vector<Object*> objects;
    std::vector<std::vector<uint8_t>> expected;
    int pathID = 1;
    for (int classID : classes)
    {
        Object* object = ProduceObjectForFile(classID, "all.assets", pathID++);
        ASSERT_NE(nullptr, object) << classID;
        const std::vector<uint8_t> defaults = Fields(*object);
        const bool filled = FillWithNonDefaultValues(*object);
        object->SetName("named");
        if (filled && classID != 200) // the test asset's fields are set by hand below
            EXPECT_NE(defaults, Fields(*object)) << "class " << object->GetClassName() << " kept its defaults";
        objects.push_back(object);
    }
    // Path id 1000 lies well away from the ids counted up from 1 in the loop, so this second
    // object of class 200 doesn't collide with them.
    TestAsset* asset = static_cast<TestAsset*>(ProduceObjectForFile(200, "all.assets", 1000));
    asset->SetName("Stone");
    asset->m_Int = -7;
    asset->m_Flag = true;
    asset->m_Value = 123456;
    asset->m_Float = 2.5f;
    asset->m_Bytes = {1, 2, 3};
    asset->m_Ints = {10, 20};
    asset->m_Ref = PPtr<Object>(objects[0]);
    objects.push_back(asset);
    // A read and PostLoad(1) let some classes complete their defaults (the
    // tag manager resets its built-in layers on every read), so each
    // original goes through both in memory before its fields are taken.
    for (Object* object : objects)
    {
        dynamic_array<uint8_t> own(kMemSerialization);
        WriteObjectToVector(*object, own, 0);
        ReadObjectFromVector(*object, own, 0);
        object->PostLoad(1);
        expected.push_back(Fields(*object));
    }
    asset->postLoadModes.clear();
    std::vector<int32_t> ids;
    // The ids have to be collected while the objects exist, since WriteAndForget deletes them. The
    // manager still maps each id to its file and path id, which lets the loop below load the
    // objects by the same ids.
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    WriteAndForget("all.assets", objects);

    for (size_t i = 0; i < ids.size(); ++i)
    {
        // Shows that the next lookup has to read the file. Being inside the loop, it also fails if
        // loading an earlier object brought this one into memory.
        ASSERT_EQ(nullptr, FindObjectLocked(ids[i]));
        Object* loaded;
        std::string log;
        {
            // A read that consumes other than what was written logs a
            // mismatch; any other line is a fault of the class's passes too.
            OutputCapture capture;
            loaded = ObjectFromInstanceID(ids[i]);
            log = capture.Text();
        }
        ASSERT_NE(nullptr, loaded) << ids[i];
        EXPECT_EQ("", log) << "class " << loaded->GetClassName();
        EXPECT_TRUE(loaded->IsPersistent());
        EXPECT_EQ(expected[i], Fields(*loaded)) << "class " << loaded->GetClassName();
    }
    TestAsset* back = static_cast<TestAsset*>(ObjectFromInstanceID(ids.back()));
    EXPECT_STREQ("Stone", back->GetName());
    EXPECT_EQ(std::vector<int32_t>({10, 20}), back->m_Ints);
    EXPECT_EQ(ids[0], back->m_Ref.GetInstanceID());
    // An object loaded on demand gets PostLoad once, with mode 1. One read on another thread and
    // integrated later gets mode 3, as ThreadedLoadIntegratesWithPostLoadThree checks.
    EXPECT_EQ(std::vector<int>({1}), back->postLoadModes);
}

TEST_F(PersistentManagerTest, ReferencesAcrossFilesGoThroughExternals)
{
    TestAsset* shared = static_cast<TestAsset*>(ProduceObjectForFile(200, "sharedassets0.assets", 5));
    shared->m_Int = 55;
    TestAsset* user = static_cast<TestAsset*>(ProduceObjectForFile(200, "level1", 1));
    user->m_Ref = PPtr<Object>(shared);
    int32_t sharedID = shared->GetInstanceID(), userID = user->GetInstanceID();
    // The shared asset is already destroyed when the level is written, so the writer has to find
    // the external file from the id in m_Ref, not from a live object.
    WriteAndForget("sharedassets0.assets", {shared});
    WriteAndForget("level1", {user});

    SerializedFile* level = PM().GetSerializedFile("level1");
    ASSERT_NE(nullptr, level);
    ASSERT_EQ(1u, level->GetExternals().size());
    EXPECT_EQ("sharedassets0.assets", level->GetExternals()[0].pathName);

    // A new run of the same files: the ids are handed out afresh.
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    int32_t newUser = PM().InstanceIDForPath("level1", 1);
    TestAsset* loaded = static_cast<TestAsset*>(ObjectFromInstanceID(newUser));
    ASSERT_NE(nullptr, loaded);
    // Compares with the id the new manager gives for the pair, not with the old number, since ids
    // hold only for one run. The target isn't needed in memory until Dereference loads it from the
    // second file.
    EXPECT_EQ(PM().InstanceIDForPath("sharedassets0.assets", 5), loaded->m_Ref.GetInstanceID());
    TestAsset* target = static_cast<TestAsset*>(loaded->m_Ref.Dereference());
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(55, target->m_Int);
    (void)sharedID;
    (void)userID;
}

TEST_F(PersistentManagerTest, ExternalsOutsideTheDataFolderAreRefused)
{
    // Three ways out of the folder: straight up, an absolute path, and one that looks local at
    // first. In the last, "sub" goes down one level and the two ".." go up two, ending one level
    // above the base folder.
    for (const char* external : {"../escape.assets", "/etc/escape.assets", "sub/../../escape.assets"})
    {
        SerializedFileWriter writer;
        FileIdentifier identifier;
        identifier.pathName = external;
        writer.AddExternal(identifier);
        // Never registered and never given a file; it only supplies correctly laid out bytes,
        // which are then patched by hand to hold a reference the normal writer wouldn't produce
        // here.
        TestAsset asset(kMemBaseObject, kCreateObjectDontRegister);
        dynamic_array<uint8_t> bytes(kMemSerialization);
        WriteObjectToVector(asset, bytes, kTransferFileRefs);
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        // m_Ref, after the fixed fields and the two empty arrays: file id 1, path id 1.
        const size_t refAt = 4 + 4 + 4 + 4 + 4 + 4 + 4;
        // Seven 4-byte fields put the reference at byte 28: the file id fills bytes 28 to 31 and
        // the path id bytes 32 to 35. File id 1 means the first external added above. A new field
        // in TestAsset ahead of m_Ref would shift this offset.
        int32_t one = 1;
        std::memcpy(&data[refAt], &one, 4);
        std::memcpy(&data[refAt + 4], &one, 4);
        writer.AddObject(1, 200, data.data(), data.size());
        writer.WriteToFile("bad.assets");

        // Each pass overwrites the same file name, so a new manager is needed; the old one could
        // still hold the previous pass's file and path table.
        CleanupPersistentManager();
        CreatePathNamePersistentManager();
        OutputCapture capture;
        TestAsset* loaded = static_cast<TestAsset*>(ObjectFromInstanceID(PM().InstanceIDForPath("bad.assets", 1)));
        ASSERT_NE(nullptr, loaded) << external;
        EXPECT_EQ(0, loaded->m_Ref.GetInstanceID()) << external;
        EXPECT_TRUE(
            capture.Contains("bad.assets' refers to the file '" + std::string(external) + "' outside the data folder"))
            << capture.Text();
        // With false, InsertPathName only looks a name up and gives -1 if it is unknown. This
        // shows that the refused path never entered the table, which a null reference alone
        // wouldn't prove.
        EXPECT_EQ(-1, PM().InsertPathName(external, false)) << "no index for " << external;
        DeleteObject(loaded);
    }
}

TEST_F(PersistentManagerTest, IdsAndFileIndices)
{
    // File names compare without regard to case, and the spelling used first is the one that is
    // kept: "LEVEL1" finds the entry and still reads back as "Level1".
    const int32_t first = PM().InsertPathName("Level1", true);
    EXPECT_EQ(first, PM().InsertPathName("level1", true));
    EXPECT_EQ("Level1", PM().GetPathName(PM().InsertPathName("LEVEL1", false)));
    // Ids are even and go up by 2 across all files: 2 and 4 for "a", then 6 for "b". Asking again
    // for a known pair, in whatever case, returns its old id and uses up no new one.
    EXPECT_EQ(2, PM().InstanceIDForPath("a", 1));
    EXPECT_EQ(4, PM().InstanceIDForPath("a", 2));
    EXPECT_EQ(2, PM().InstanceIDForPath("A", 1));
    EXPECT_EQ(6, PM().InstanceIDForPath("b", 1));
    // Moves the highest id up to 10000, so the next new pair gets 10002. Id 10004 would come next,
    // but it hasn't been handed out and therefore maps to nothing.
    PM().SkipLowInstanceIDs();
    EXPECT_EQ(10002, PM().InstanceIDForPath("b", 2));
    int32_t file, path;
    EXPECT_TRUE(PM().InstanceIDToGlobalFileAndPath(10002, file, path));
    EXPECT_EQ(2, path);
    EXPECT_FALSE(PM().InstanceIDToGlobalFileAndPath(10004, file, path));
    EXPECT_EQ(0, PM().InstanceIDToFileAndPathID(0).pathID);
}

// A loading thread names new files while the main thread asks for ids of
// others: the file-table and name locks are taken in one order, so neither
// waits for the other for ever (a fixed order is also what a thread
// sanitizer run checks).
TEST_F(PersistentManagerTest, NamingFilesFromTwoThreadsAtOnceNeverDeadlocks)
{
    // Holds the loader back until the main thread is ready, so that the two loops overlap. A
    // deadlock would show as a test that never returns from its loop or from join, not as a failed
    // expectation.
    std::atomic<bool> go{false};
    std::thread loader(
        [&]
        {
            while (!go.load())
            {
            }
            for (int i = 0; i < 3000; ++i)
                PM().InsertPathName("loader" + std::to_string(i), true);
        });
    go.store(true);
    for (int i = 0; i < 3000; ++i)
        PM().InstanceIDForPath("main" + std::to_string(i), 1);
    loader.join();
    EXPECT_EQ("loader2999", PM().GetPathName(PM().InsertPathName("LOADER2999", false)));
    // InstanceIDForPath enters an unknown file name in the table as a side effect, so the main
    // thread's names can be found here although it never inserted them itself.
    EXPECT_NE(-1, PM().InsertPathName("main2999", false));
}

TEST_F(PersistentManagerTest, PreallocatedRangeServesAWholeFile)
{
    std::vector<Object*> objects;
    // The gaps matter: the range is sized by the largest path id, not by the number of objects, so
    // ids are set aside for path ids that have no object.
    for (int pathID : {1, 3, 7})
        objects.push_back(ProduceObjectForFile(202, "prealloc.assets", pathID));
    WriteAndForget("prealloc.assets", objects);
    // Raise the highest id handed out to 100.
    int32_t highest = PM().InstanceIDForPath("filler", 1);
    for (int k = 2; highest < 100; ++k)
        highest = PM().InstanceIDForPath("filler", k);
    // Ids go up in steps of 2 and are even, so the loop reaches exactly 100 and can't jump over
    // it. The ids expected below all build on this number.
    ASSERT_EQ(100, highest);
    // Read on another thread, as the loading thread does.
    std::vector<int32_t> instanceIDs;
    std::thread loader(
        [&] {
            // The load returns false when it succeeds; the refused load in
            // PathIDsOfAPreallocatedFileNeverAliasOtherIDs returns true. The fifth argument, true,
            // asks for the preallocated range.
            EXPECT_FALSE(PM().LoadFileCompletelyThreaded("prealloc.assets", nullptr, &instanceIDs, -1, true, nullptr));
        });
    loader.join();
    // An id in the range is its start plus twice the path id: 102 + 2 x 1 = 104, 102 + 2 x 3 = 108
    // and 102 + 2 x 7 = 116. The first slot, 102, belongs to path id 0.
    ASSERT_EQ(3u, instanceIDs.size());
    // Largest path id 7: range [102, 116], path id 3 -> 108.
    EXPECT_EQ(std::vector<int32_t>({104, 108, 116}), instanceIDs);
    // The objects are invisible until integrated.
    EXPECT_EQ(nullptr, FindObjectLocked(108));
    PostLoadQueue queue;
    PM().MoveThreadedObjectsToQueue(queue);
    EXPECT_EQ(3u, queue.GetTotalCount());
    queue.RegisterObjects();
    ASSERT_NE(nullptr, FindObjectLocked(108));
    EXPECT_FALSE(FindObjectLocked(108)->IsPersistent());
    int32_t file, path;
    EXPECT_FALSE(PM().InstanceIDToGlobalFileAndPath(108, file, path))
        << "after the load the range no longer maps to the file";
    // Although the range's mapping is gone, the highest id stays at 116, so the next is 118.
    // Handing the range out again would clash with the objects still living under those ids.
    EXPECT_EQ(118, PM().InstanceIDForPath("after", 1));
}

TEST_F(PersistentManagerTest, RemapperIdsStayInsideTheirRangeAndNeverOverflow)
{
    Remapper remapper;
    remapper.SetHighestInstanceID(116);
    // Serves file index 3 only: path ids 0 to 7 fall on 102 to 116. The highest id is set to the
    // range's end first, so that ids created outside the range start after it.
    remapper.SetPreallocatedRange(102, 116, 3);
    EXPECT_EQ(108, remapper.GetOrCreateInstanceID(3, 3));
    EXPECT_EQ(116, remapper.GetOrCreateInstanceID(3, 7));
    // Outside the range: ids of their own, after the range's.
    EXPECT_EQ(118, remapper.GetOrCreateInstanceID(3, 8));
    // The range formula would give 102 - 2 = 100 here, an id below the range that may belong to
    // another object, and for 0x7FFFFFFF it would overflow. Both must get the next free id
    // instead.
    EXPECT_EQ(120, remapper.GetOrCreateInstanceID(3, -1));
    EXPECT_EQ(122, remapper.GetOrCreateInstanceID(3, 0x7FFFFFFF));
    int32_t file, path;
    ASSERT_TRUE(remapper.Lookup(118, file, path));
    EXPECT_EQ(8, path);
    ASSERT_TRUE(remapper.Lookup(122, file, path));
    EXPECT_EQ(0x7FFFFFFF, path);
    EXPECT_EQ(124, remapper.GetOrCreateInstanceID(5, 1)) << "another file's next id is a new one";

    remapper.ClearPreallocatedRange();
    // This is the largest even 32-bit id. A step of 2 would overflow, so the request gives the
    // null id 0, logs the pair, and leaves the highest id as it was.
    remapper.SetHighestInstanceID(INT32_MAX - 1);
    OutputCapture capture;
    EXPECT_EQ(0, remapper.GetOrCreateInstanceID(4, 1));
    EXPECT_TRUE(capture.Contains("No instance id is left for path id 1 of file 4")) << capture.Text();
    EXPECT_EQ(INT32_MAX - 1, remapper.GetHighestInstanceID());
}

// References read into a preallocated range: a path id past the file's
// largest gets an id of its own instead of one handed out later to another
// file; a path id no file can hold is read as null with the file named; a
// file whose path ids cannot be served from the ids left is refused.
TEST_F(PersistentManagerTest, PathIDsOfAPreallocatedFileNeverAliasOtherIDs)
{
    // The file holds path ids 1 to 5, so 8 is past its largest but still valid. The limit is
    // 0x3FFFFFFF because twice that is 2147483646, which still fits a signed 32-bit id; twice
    // 0x40000000 doesn't.
    struct Case
    {
        int32_t target;
        bool null;
    } cases[] = {{8, false}, {0x3FFFFFFF, false}, {-5, true}, {0x40000000, true}, {0x7FFFFFFF, true}};
    std::vector<Object*> objects;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        TestAsset* asset = static_cast<TestAsset*>(ProduceObjectForFile(200, "refs.level", int(i) + 1));
        // No object exists at these targets. Asking for the pair's id is enough to make a
        // reference to it, which the writer then stores as that path id.
        asset->m_Ref = PPtr<Object>(PM().InstanceIDForPath("refs.level", cases[i].target));
        objects.push_back(asset);
    }
    WriteAndForget("refs.level", objects);
    const std::string absolute = MakeAbsolutePath("refs.level");

    OutputCapture capture;
    std::vector<int32_t> ids;
    std::thread loader(
        [&] { EXPECT_FALSE(PM().LoadFileCompletelyThreaded("refs.level", nullptr, &ids, -1, true, nullptr)); });
    loader.join();
    PostLoadQueue queue;
    PM().MoveThreadedObjectsToQueue(queue);
    queue.RegisterObjects();
    ASSERT_EQ(5u, ids.size());
    std::vector<int32_t> refs;
    for (int32_t id : ids)
    {
        TestAsset* asset = static_cast<TestAsset*>(FindObjectLocked(id));
        ASSERT_NE(nullptr, asset);
        refs.push_back(asset->m_Ref.GetInstanceID());
    }
    // Taken after the load, this is the first id handed to another file. It must differ from every
    // reference just read, or such a reference would come to name an object of "another.assets".
    const int32_t next = PM().InstanceIDForPath("another.assets", 1);
    int32_t file, path;
    for (size_t i = 0; i < refs.size(); ++i)
    {
        const Case& c = cases[i];
        if (c.null)
        {
            EXPECT_EQ(0, refs[i]) << c.target;
            EXPECT_TRUE(capture.Contains("The file '" + absolute + "' refers to path id " + std::to_string(c.target) +
                                         ", outside 1 to 1073741823; the reference is read as null."))
                << c.target << "\n"
                << capture.Text();
            continue;
        }
        EXPECT_GT(refs[i], 0) << c.target;
        EXPECT_NE(next, refs[i]) << c.target;
        // Unlike ids inside the preallocated range, those made for path ids past it still map back
        // to the file after the load, so the reference can be resolved later.
        ASSERT_TRUE(PM().InstanceIDToGlobalFileAndPath(refs[i], file, path)) << c.target;
        EXPECT_EQ(PM().InsertPathName("refs.level", false), file);
        EXPECT_EQ(c.target, path);
    }
    for (int32_t id : ids)
        DeleteObject(FindObjectLocked(id));

    // The largest path id a file can hold needs every id there is: such a
    // file is not read with a preallocated range.
    WriteAndForget("huge.level", {ProduceObjectForFile(200, "huge.level", 0x3FFFFFFF)});
    OutputCapture refused;
    std::vector<int32_t> instanceIDs;
    std::thread second(
        [&] { EXPECT_TRUE(PM().LoadFileCompletelyThreaded("huge.level", nullptr, &instanceIDs, -1, true, nullptr)); });
    second.join();
    EXPECT_TRUE(refused.Contains("The file '" + MakeAbsolutePath("huge.level") +
                                 "' has path ids up to 1073741823, more than the instance ids left can serve; it is "
                                 "not loaded."))
        << refused.Text();
    EXPECT_FALSE(PM().HasThreadedObjects());
    // A refused load still fills the list, with a single null id, and queues nothing to integrate.
    EXPECT_EQ(std::vector<int32_t>({0}), instanceIDs);
}

TEST_F(PersistentManagerTest, ThreadedLoadIntegratesWithPostLoadThree)
{
    std::vector<Object*> objects = {ProduceObjectForFile(200, "t.assets", 1), ProduceObjectForFile(200, "t.assets", 2)};
    // This load passes false for the preallocated range, so the objects come back under the ids
    // they had before they were written.
    std::vector<int32_t> ids = {objects[0]->GetInstanceID(), objects[1]->GetInstanceID()};
    WriteAndForget("t.assets", objects);
    std::thread loader([&] { PM().LoadFileCompletelyThreaded("t.assets", nullptr, nullptr, -1, false, nullptr); });
    loader.join();
    EXPECT_TRUE(PM().HasThreadedObjects());
    // Available covers an object that has been read but is still waiting for integration, even
    // though FindObjectLocked doesn't find it yet.
    EXPECT_TRUE(PM().IsObjectAvailable(ids[0]));
    // Budgeted integration does nothing until allowed.
    PM().IntegrateThreadedObjects(1.0f);
    EXPECT_EQ(nullptr, FindObjectLocked(ids[0]));
    PM().SetIntegrationAllowed(true);
    PM().IntegrateThreadedObjects(0.0f);
    ASSERT_NE(nullptr, FindObjectLocked(ids[0])) << "a zero budget still integrates the first entry";
    EXPECT_TRUE(PM().HasThreadedObjects()) << "and stops once the clock has moved";
    // Asking for the other one by id on the main thread integrates it.
    TestAsset* second = static_cast<TestAsset*>(ObjectFromInstanceID(ids[1]));
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(std::vector<int>({3}), second->postLoadModes);
    // Fetching the second object by id also took it out of the waiting list, so it can't be
    // integrated twice.
    EXPECT_FALSE(PM().HasThreadedObjects());
}

TEST_F(PersistentManagerTest, LookupsFromTwoThreadsStayConsistent)
{
    std::vector<Object*> objects;
    for (int i = 1; i <= 50; ++i)
        objects.push_back(ProduceObjectForFile(200, "shared.assets", i));
    std::vector<int32_t> ids;
    for (Object* o : objects)
        ids.push_back(o->GetInstanceID());
    WriteAndForget("shared.assets", objects);

    const int kCount = 3000;
    // Sized before the thread starts, with each thread writing only its own vector. No lock is
    // needed as long as "a" is read only after the join.
    std::vector<int32_t> a(kCount), b(kCount);
    std::atomic<bool> go{false};
    std::thread loading(
        [&]
        {
            while (!go)
            {
            }
            for (int i = 0; i < kCount; ++i)
                a[size_t(i)] = PM().InstanceIDForPath("thread-a", i + 1);
            PM().LoadObjectsThreaded(ids.data(), int(ids.size()), nullptr);
        });
    go = true;
    for (int i = 0; i < kCount; ++i)
    {
        b[size_t(i)] = PM().InstanceIDForPath("thread-b", i + 1);
        // Every hundredth pass asks about one of the written objects, the first 30 of the 50 in
        // turn, so availability checks also run against the loading thread.
        if (i % 100 == 0)
            PM().IsObjectAvailable(ids[size_t(i / 100) % ids.size()]);
    }
    loading.join();
    std::set<int32_t> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    EXPECT_EQ(size_t(2 * kCount), all.size()) << "every pair has its own id";
    for (int i = 0; i < kCount; i += 97)
    {
        int32_t file, path;
        ASSERT_TRUE(PM().InstanceIDToGlobalFileAndPath(a[size_t(i)], file, path));
        EXPECT_EQ(i + 1, path);
        EXPECT_EQ(PM().InsertPathName("thread-a", false), file);
    }
    // Needs no SetIntegrationAllowed call first, unlike the budgeted IntegrateThreadedObjects, and
    // integrates everything whatever time it takes.
    PM().IntegrateAllThreadedObjects();
    for (int32_t id : ids)
        EXPECT_NE(nullptr, FindObjectLocked(id));
}

TEST_F(PersistentManagerTest, StreamsOpenUnloadAndReopen)
{
    Object* object = ProduceObjectForFile(200, "disk.assets", 1);
    WriteAndForget("disk.assets", {object});
    std::vector<uint8_t> bytes = ReadWholeFile(m_Folder.File("disk.assets"));
    uint8_t* block = bytes.data();
    // The same file bytes are served a second time under another name, so one stream comes from
    // memory and the other is opened from disk on demand.
    ASSERT_TRUE(PM().LoadStreamFromMemory("memory.assets", &block, 0, uint32_t(bytes.size())));
    ASSERT_NE(nullptr, PM().GetSerializedFile("disk.assets"));
    EXPECT_TRUE(PM().IsStreamLoaded("memory.assets"));
    // Only a stream loaded explicitly counts as loaded; the disk file was merely opened by
    // GetSerializedFile. That is why UnloadUnusedStreams below closes it and keeps the memory
    // stream.
    EXPECT_FALSE(PM().IsStreamLoaded("disk.assets"));
    {
        OutputCapture capture;
        PM().UnloadUnusedStreams();
        EXPECT_TRUE(capture.Contains(
            "Unloading 1 Unused Serialized files (Serialized files now loaded: 1 / Dirty serialized files: 0)"));
    }
    EXPECT_FALSE(PM().HasOpenStream("disk.assets"));
    EXPECT_TRUE(PM().HasOpenStream("memory.assets"));
    EXPECT_NE(nullptr, ObjectFromInstanceID(PM().InstanceIDForPath("disk.assets", 1))) << "reopens on demand";
    EXPECT_NE(nullptr, ObjectFromInstanceID(PM().InstanceIDForPath("memory.assets", 1)));

    ASSERT_TRUE(PM().LoadStreamFromFile("explicit", m_Folder.File("disk.assets")));
    {
        OutputCapture capture;
        // Loading under a name already in use still returns true; only the logged message tells
        // the caller that nothing new was loaded.
        EXPECT_TRUE(PM().LoadStreamFromFile("explicit", m_Folder.File("disk.assets")));
        EXPECT_TRUE(capture.Contains("Tryng to load a stream which is already loaded."));
    }
    PM().UnloadStream("explicit");
    EXPECT_FALSE(PM().IsStreamLoaded("explicit"));
    EXPECT_FALSE(PM().LoadStreamFromFile("missing", m_Folder.File("missing")));
}

TEST_F(PersistentManagerTest, DestroyedObjectCannotBeLoadedAgain)
{
    Object* object = ProduceObjectForFile(200, "d.assets", 1);
    int32_t id = object->GetInstanceID();
    WriteAndForget("d.assets", {object});
    Object* loaded = ObjectFromInstanceID(id);
    ASSERT_NE(nullptr, loaded);
    SerializedFile* file = PM().GetSerializedFile("d.assets");
    // Deleting an object that was loaded from its file marks its entry there as unavailable. The
    // delete inside WriteAndForget has no such effect, as the successful load above shows.
    DeleteObject(loaded);
    EXPECT_FALSE(file->IsAvailable(1));
    EXPECT_EQ(nullptr, ObjectFromInstanceID(id));
    EXPECT_EQ(-1, PM().ClassIDForPath("d.assets", 1));
}

TEST_F(PersistentManagerTest, BuiltinResourcesResolveWhateverTheSpelling)
{
    Object* object = ProduceObjectForFile(200, "builtin.assets", 1);
    WriteAndForget("builtin.assets", {object});
    PM().SetPathRemap(kDefaultResourcesPath, m_Folder.File("builtin.assets"));
    for (const char* spelling : {"library/korva default resources", "Library/Korva Default Resources"})
    {
        // The second spelling must be resolved from scratch, not through the entry the first one
        // left. The remap belongs to the manager, so it has to be set again each time.
        CleanupPersistentManager();
        CreatePathNamePersistentManager();
        PM().SetPathRemap(kDefaultResourcesPath, m_Folder.File("builtin.assets"));
        Object* builtin = ObjectFromInstanceID(PM().InstanceIDForPath(spelling, 1));
        ASSERT_NE(nullptr, builtin) << spelling;
        EXPECT_EQ(0xF, builtin->GetHideFlags()) << spelling;
        EXPECT_TRUE(PM().GetSerializedFile(spelling)->IsBuiltinResources());
        DeleteObject(builtin);
    }
}

TEST_F(PersistentManagerTest, ReloadRestoresFieldsFromDisk)
{
    TestAsset* asset = static_cast<TestAsset*>(ProduceObjectForFile(200, "r.assets", 1));
    asset->m_Int = 9;
    int32_t id = asset->GetInstanceID();
    WriteAndForget("r.assets", {asset});
    TestAsset* loaded = static_cast<TestAsset*>(ObjectFromInstanceID(id));
    loaded->m_Int = 100;
    EXPECT_TRUE(PM().ReloadObjectFromDisk(*loaded));
    EXPECT_EQ(9, loaded->m_Int);
    // An object with no file behind it: the reload must fail with a message, not read something
    // else into it.
    TestAsset runtime(kMemBaseObject, kCreateObjectDontRegister);
    OutputCapture capture;
    EXPECT_FALSE(PM().ReloadObjectFromDisk(runtime));
    EXPECT_TRUE(capture.Contains("Trying to reload asset from disk that is not stored on disk"));
}

TEST_F(PersistentManagerTest, LoadedIdsOfAFileAndForgettingThem)
{
    std::vector<Object*> objects = {ProduceObjectForFile(200, "f.assets", 1), ProduceObjectForFile(200, "f.assets", 2)};
    int32_t first = objects[0]->GetInstanceID(), second = objects[1]->GetInstanceID();
    WriteAndForget("f.assets", objects);
    ASSERT_NE(nullptr, ObjectFromInstanceID(first));
    std::set<int32_t> loaded;
    PM().GetLoadedInstanceIDsAtPath("f.assets", loaded);
    EXPECT_EQ(std::set<int32_t>({first}), loaded) << "only the object in memory";
    EXPECT_TRUE(PM().IsObjectAvailable(second));
    // Drops the file's pairs, whatever the case of the name. The old ids then lead nowhere, and
    // asking for the same pair again gives a new id, so a stale id can't come to mean the object
    // again.
    EXPECT_TRUE(PM().ForgetInstanceIDsOfFile("F.ASSETS"));
    EXPECT_FALSE(PM().IsObjectAvailable(second));
    EXPECT_NE(second, PM().InstanceIDForPath("f.assets", 2)) << "a forgotten pair gets a new id";
    EXPECT_FALSE(PM().ForgetInstanceIDsOfFile("never.assets"));
}
