// Type trees, the reference collector, renamed fields, the post-load order
// and the offset-pointer blob writer.
#include <cstring>
#include <set>

#include "Runtime/Core/BaseClasses/PostLoadQueue.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/BlobWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/SerializedFileWriter.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "SerializeTestSupport.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

// Runs the serialization passes one at a time on small test objects and checks what each produces:
// type trees, sets of referenced objects, data read under an old field name, post-load order and
// blob offsets. Objects are mostly created by class id, for instance 200 for TestAsset and 114 for
// TestScript, and their fields record what happened to them. The rename registry and the
// execution-order query are global, so a test that empties or sets one puts things back before it
// ends. The fixture itself adds nothing to SerializeTest.
class PassesTest : public SerializeTest
{
};

TEST_F(PassesTest, TypeTreeOfAnObjectDescribesItsLayout)
{
    TestAsset asset(kMemBaseObject, kCreateObjectDontRegister);
    TypeTree tree;
    GenerateTypeTree(asset, tree, 0);
    EXPECT_EQ("TestAsset", std::string(tree.m_Type.c_str()));
    EXPECT_EQ(-1, tree.m_ByteSize) << "variable size because of the string and the arrays";

    const TypeTree* name = FindTypeTreeNode(tree, "m_Name");
    ASSERT_NE(nullptr, name);
    EXPECT_EQ("string", std::string(name->m_Type.c_str()));
    EXPECT_EQ(-1, name->m_ByteSize);
    // The string node records that something below it aligns; the alignment itself is marked on
    // its Array child, checked next.
    EXPECT_TRUE(name->m_MetaFlag & kMetaChildAligns);
    const TypeTree* array = FindTypeTreeNode(tree, "m_Name.Array");
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(1, array->m_IsArray);
    // Masking leaves just the two flags of interest, so other bits on the node do not matter.
    EXPECT_EQ(uint32_t(kMetaInner | kMetaAlignAfter), array->m_MetaFlag & (kMetaInner | kMetaAlignAfter));
    // The path is walked one name at a time, here from m_Name to Array to size.
    EXPECT_EQ(4, FindTypeTreeNode(tree, "m_Name.Array.size")->m_ByteSize);
    EXPECT_EQ("char", std::string(FindTypeTreeNode(tree, "m_Name.Array.data")->m_Type.c_str()));

    EXPECT_TRUE(FindTypeTreeNode(tree, "m_Flag")->m_MetaFlag & kMetaAlignAfter) << "the class aligns after the bool";
    EXPECT_FALSE(FindTypeTreeNode(tree, "m_Int")->m_MetaFlag & kMetaAlignAfter);
    const TypeTree* ref = FindTypeTreeNode(tree, "m_Ref");
    EXPECT_EQ("PPtr<Object>", std::string(ref->m_Type.c_str()));
    EXPECT_EQ(8, ref->m_ByteSize);
    EXPECT_EQ(kMetaInner, FindTypeTreeNode(tree, "m_Ref.m_PathID")->m_MetaFlag & kMetaInner);
    EXPECT_TRUE(FindTypeTreeNode(tree, "m_Strong.m_FileID")->m_MetaFlag & kMetaStrongReference)
        << "a field's flags reach its parts";
    EXPECT_EQ(nullptr, FindTypeTreeNode(tree, "m_Ref.m_Nothing"));

    TestLevelManager manager(kMemBaseObject, kCreateObjectDontRegister);
    // The same tree is filled again, so generating must discard the asset's nodes; otherwise the
    // size would not be the 4 bytes of the manager's one setting.
    GenerateTypeTree(manager, tree, 0);
    EXPECT_EQ(4, tree.m_ByteSize) << "fixed-size children add up";
    // The byte offset is the field's place in the object in memory, which is why offsetof gives
    // the expected value.
    EXPECT_EQ(int32_t(offsetof(TestLevelManager, m_Setting)), FindTypeTreeNode(tree, "m_Setting")->m_ByteOffset);
}

TEST_F(PassesTest, CollectorFollowsStrongReferencesOnceEvenInCycles)
{
    auto make = []
    { return static_cast<TestAsset*>(CreateObjectFromClassID(200, 0, kMemBaseObject, kCreateObjectDefault)); };
    TestAsset* a = make();
    TestAsset* b = make();
    TestAsset* c = make();
    TestAsset* weak = make();
    // Seen from a, only b hangs on a strong reference. `weak` and c are reached through m_Ref
    // alone, and c's strong reference points towards a, which does not make c reachable from it.
    a->m_Strong = PPtr<Object>(b);
    b->m_Strong = PPtr<Object>(a); // a cycle
    b->m_Ref = PPtr<Object>(weak); // not followed
    c->m_Strong = PPtr<Object>(a);
    a->m_Ref = PPtr<Object>(c);
    TestAsset* gone = make();
    int32_t goneID = gone->GetInstanceID();
    DeleteObject(gone);
    // The id of a deleted object is planted on purpose, to give the collector a strong reference
    // without a target.
    weak->m_Strong.SetInstanceID(goneID);

    std::set<int32_t> ids;
    // The walk takes a, then b, and finds a again through b's m_Strong; a is already in the set,
    // so the cycle ends there.
    CollectReferencedObjects(*a, ids);
    EXPECT_EQ(std::set<int32_t>({a->GetInstanceID(), b->GetInstanceID()}), ids);
    ids.clear();
    CollectReferencedObjects(*weak, ids);
    EXPECT_EQ(std::set<int32_t>({weak->GetInstanceID()}), ids) << "an id that resolves to nothing is skipped";
}

TEST_F(PassesTest, RenamedFieldsAreReadFromTheirOldNames)
{
    TempFolder folder;
    SetBaseFolder(folder.Path());
    // The arguments are the class, the old name and the current name.
    RegisterFieldRename("TestAsset", "m_OldValue", "m_Value");
    TestAsset* asset = static_cast<TestAsset*>(ProduceObjectForFile(200, "old.assets", 1));
    asset->m_Value = 4242;
    asset->m_Int = 17;
    asset->m_Ints = {3, 1};
    dynamic_array<uint8_t> bytes(kMemSerialization);
    // The bytes are written with today's layout. Renaming one node in the stored tree afterwards
    // changes neither order nor sizes, so the bytes still fit the tree.
    WriteObjectToVector(*asset, bytes, kTransferFileRefs);
    TypeTree stored;
    GenerateTypeTree(*asset, stored, 0);
    // The layout as an older build stored it: m_Value under its old name.
    for (TypeTree& child : stored.m_Children)
        if (std::string(child.m_Name.c_str()) == "m_Value")
            child.m_Name = "m_OldValue";
    SerializedFileWriter writer;
    writer.AddTypeTree(200, stored);
    writer.AddObject(1, 200, bytes.data(), bytes.size());
    ASSERT_TRUE(writer.WriteToFile("old.assets"));
    // The id is saved before the object is deleted. With no live object behind it, resolving the
    // id later has to read old.assets.
    int32_t id = asset->GetInstanceID();
    DeleteObject(asset);

    OutputCapture capture;
    TestAsset* loaded = static_cast<TestAsset*>(ObjectFromInstanceID(id));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(4242, loaded->m_Value);
    // The fields around the renamed one must arrive intact too, which shows that the reader did
    // not lose its place.
    EXPECT_EQ(17, loaded->m_Int);
    EXPECT_EQ(std::vector<int32_t>({3, 1}), loaded->m_Ints);
    EXPECT_FALSE(capture.Contains("Mismatched")) << capture.Text();
    // This fixture does not manage the base folder, so the test clears it before its temporary
    // folder goes away.
    ClearBaseFolder();
}

TEST_F(PassesTest, RenameRegistry)
{
    // The persistent manager registers the type-name conversions.
    std::vector<const char*> conversions = GetTypeNameConversions("PPtr<FileTexture>");
    ASSERT_EQ(2u, conversions.size());
    EXPECT_STREQ("PPtr<Texture2D>", conversions[0]);
    EXPECT_STREQ("PPtr<Texture>", conversions[1]);
    EXPECT_TRUE(GetTypeNameConversions("int").empty());

    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
    // Registering the same rename twice must leave a single entry, as the count below shows.
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
    EXPECT_EQ(1u, GetOldFieldNames("Camera", "orthographic").size());
    // This looks up the other way, from the old name to the current one. Renames belong to a
    // class, so the same old name means nothing for Projector.
    EXPECT_STREQ("orthographic", FindCurrentFieldName("Camera", "is ortho graphic"));
    EXPECT_EQ(nullptr, FindCurrentFieldName("Projector", "is ortho graphic"));
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    EXPECT_STREQ("m_BounceThreshold", FindCurrentFieldName("PhysicsManager", "m_BounceTreshold"));

    CleanupPersistentManager(); // empties the registry
    EXPECT_TRUE(GetTypeNameConversions("PPtr<FileTexture>").empty());
    EXPECT_TRUE(GetOldFieldNames("Camera", "orthographic").empty());
    // The manager removed above came from the fixture's setup, so a new one takes its place before
    // teardown.
    CreatePathNamePersistentManager();
}

TEST_F(PassesTest, PostLoadQueueOrder)
{
    // Pairs a class id with its queue. Among the test classes, the manager 202 goes to queue 0,
    // the asset 200 to 1, the behaviour 201 to 3 and the script 114 to 6.
    struct Case
    {
        int classID;
        int queue;
    } cases[] = {{95, 4}, {114, 6}, {156, 5}, {1, 3}, {54, 2}, {50, 2}, {4, 3}, {201, 3}, {78, 0}, {202, 0}, {200, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.queue, PostLoadQueue::QueueOfClass(c.classID)) << c.classID;

    // Managers run first, assets next, components after; by id in each.
    Object* component = CreateObjectFromClassID(201, 0, kMemBaseObject, kCreateObjectDefault);
    Object* asset2 = CreateObjectFromClassID(200, 0, kMemBaseObject, kCreateObjectDefault);
    Object* asset1 = CreateObjectFromClassID(200, 0, kMemBaseObject, kCreateObjectDefault);
    Object* gone = CreateObjectFromClassID(200, 0, kMemBaseObject, kCreateObjectDefault);
    PostLoadQueue queue;
    // Added out of order on purpose. Run-time ids fall, so asset2, made first, has the highest id
    // of the three assets and `gone` the lowest; the queue receives them as middle, lowest,
    // highest.
    queue.Add(*component);
    queue.Add(*asset1);
    queue.Add(*gone);
    queue.Add(*asset2);
    DeleteObject(gone); // skipped when the queue runs
    queue.RunSortedByInstanceID(4);
    // The mode given to the run reaches each object exactly once.
    EXPECT_EQ(std::vector<int>({4}), static_cast<TestAsset*>(asset1)->postLoadModes);
    EXPECT_EQ(std::vector<int>({4}), static_cast<TestBehaviour*>(component)->postLoadModes);
    const auto& assets = queue.GetQueue(1);
    // Entries are kept after the run, now sorted, and the deleted object's entry is still among
    // them; it was only passed over. ClearAll is what empties the queues.
    ASSERT_EQ(3u, assets.size());
    EXPECT_LT(assets[0].instanceID, assets[1].instanceID);
    EXPECT_LT(assets[1].instanceID, assets[2].instanceID);
    queue.ClearAll();
    EXPECT_EQ(0u, queue.GetTotalCount());
}

TEST_F(PassesTest, BlobWriterLinks)
{
    dynamic_array<uint8_t> out;
    BlobWriter blob(out, 9);
    ASSERT_TRUE(blob.ShouldPushNext());
    // The root: an int and two links to arrays of two ints each.
    blob.Push(12, nullptr, 4);
    int32_t value = 7;
    blob.WriteBytes(&value, 4);
    BlobWriter::LinkInfo null = blob.WriteLink(false, 4);
    EXPECT_EQ(BlobWriter::kNullLinkInfo, null.target);
    EXPECT_EQ(12u, out.size()) << "a null link leaves the size unchanged";
    blob.Pop();
    int32_t zero;
    // The bytes are copied out because the buffer is plain bytes, not an int32_t object. Offset 4
    // is where the link sits, right after the root's int.
    std::memcpy(&zero, out.data() + 4, 4);
    EXPECT_EQ(0, zero);

    dynamic_array<uint8_t> merged;
    BlobWriter m(merged, 9);
    m.SetMergeDuplicates(true);
    // The root takes 8 bytes, room for two links of 4 bytes at offsets 0 and 4.
    m.Push(8, nullptr, 4);
    const int32_t items[2] = {5, 6};
    BlobWriter::LinkInfo first = m.WriteLink(true, 4);
    m.Push(8, items, 4);
    m.WriteBytes(items, 8);
    m.Pop();
    // Merging comes after Pop, when the array's bytes are complete, and is given the link that may
    // have to be redirected.
    m.MergeDuplicate(first, 4);
    const size_t afterFirst = merged.size();
    BlobWriter::LinkInfo second = m.WriteLink(true, 4);
    m.Push(8, items, 4);
    m.WriteBytes(items, 8);
    m.Pop();
    m.MergeDuplicate(second, 4);
    m.Pop();
    EXPECT_EQ(afterFirst, merged.size()) << "the identical array is stored once";
    // A link stores the distance from its own position to its target. The shared array starts at
    // 8, so the link at 0 holds 8 and the link at 4 holds 4.
    int32_t link1, link2;
    std::memcpy(&link1, merged.data() + 0, 4);
    std::memcpy(&link2, merged.data() + 4, 4);
    EXPECT_EQ(8, 0 + link1);
    EXPECT_EQ(8, 4 + link2) << "both links point at the same bytes";

    dynamic_array<uint8_t> wide;
    BlobWriter w(wide, 24);
    w.Push(8, nullptr, 8);
    EXPECT_EQ(8u, w.GetLinkSize());
    w.WriteLink(true, 8);
    int64_t offset;
    std::memcpy(&offset, wide.data(), 8);
    // With nothing written after the root, the link points to the end of the 8-byte root, where
    // the next block would go.
    EXPECT_EQ(8, offset);
    BlobWriter native(wide, BlobWriter::kNativeTarget);
    EXPECT_EQ(8u, native.GetLinkSize()) << "room for a cached pointer beside the offset";
}

namespace
{
// The order is kept in the script object itself, where the query installed by the test reads it.
TestScript* MakeScript(int order)
{
    TestScript* script =
        static_cast<TestScript*>(CreateObjectFromClassID(114, 0, kMemBaseObject, kCreateObjectDefault));
    script->m_Order = order;
    return script;
}
} // namespace

TEST_F(PassesTest, ScriptBehavioursRunInExecutionOrder)
{
    // The query casts whatever it is given to TestScript, so only scripts may be queued while it
    // is installed.
    SetScriptExecutionOrderQuery([](Object& o) { return static_cast<TestScript&>(o).m_Order; });
    TestScript* late = MakeScript(10);
    TestScript* a = MakeScript(0);
    TestScript* b = MakeScript(0);
    TestScript* early = MakeScript(-5);
    ASSERT_NE(nullptr, late);
    EXPECT_EQ(6, PostLoadQueue::QueueOfClass(114));
    {
        PostLoadQueue queue;
        // The latest script is added first, so the expected order cannot come from the order of
        // adding.
        for (TestScript* s : {late, a, b, early})
            queue.Add(*s);
        // s_Order is static and shared by all scripts, so it is emptied before each run.
        TestScript::s_Order.clear();
        queue.RunInExecutionOrder(4);
        // Equal orders: the higher id first (run-time ids fall, so b before a).
        const int32_t high = std::max(a->GetInstanceID(), b->GetInstanceID());
        const int32_t low = std::min(a->GetInstanceID(), b->GetInstanceID());
        EXPECT_EQ(std::vector<int32_t>({early->GetInstanceID(), high, low, late->GetInstanceID()}),
                  TestScript::s_Order);
    }
    {
        PostLoadQueue queue;
        for (TestScript* s : {a, b})
            queue.Add(*s);
        TestScript::s_Order.clear();
        // The same two scripts again, now without regard to execution order: the lower id runs
        // first, the opposite of the rule for equal orders above.
        queue.RunSortedByInstanceID(3);
        EXPECT_LT(TestScript::s_Order[0], TestScript::s_Order[1]) << "by id, lower first";
    }
    // Taken out again because the query is global and its cast would not suit other objects.
    SetScriptExecutionOrderQuery(nullptr);

    // Two behaviours whose scripts declare different fields are not copied.
    a->m_Value = 5;
    // This flag changes which fields the one object declares, so two objects of the same class can
    // have different layouts.
    b->m_HasExtra = true;
    OutputCapture capture;
    EXPECT_FALSE(CopyObjectBySerialization(*a, *b));
    EXPECT_TRUE(capture.Contains("Source and Destination Types do not match"));
    // A refused copy must leave the destination as it was, with no field carried over.
    EXPECT_EQ(0, b->m_Value);
    b->m_HasExtra = false;
    EXPECT_TRUE(CopyObjectBySerialization(*a, *b));
    EXPECT_EQ(5, b->m_Value);
}
