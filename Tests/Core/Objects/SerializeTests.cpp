/*
 * Checks that the serialization passes agree with each other: one set of Transfer functions drives
 * type tree building, binary writing, binary reading and reference remapping. Two small structs
 * cover plain fields and padding, while game objects and their components cover references,
 * component lists and the option flags. Some streams are built by hand, either to compare byte for
 * byte with what an object writes or to feed corrupt data to a reader. Failures on bad data are
 * observed through the captured log and the state the object is left in.
 */
#include "Tests/Core/Objects/ObjectTestSupport.h"

#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TransferUtility.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

using Korva::GameObject;

namespace
{
struct StringHolder
{
    EngineString m_Text;
    static const char* GetTypeString() { return "StringHolder"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Text, "m_Text"); }
};

// Holds 4 + 4 + 1 = 9 bytes of data, so the stream needs 3 bytes of padding before the next
// aligned value.
struct FixedFields
{
    int32_t m_A = 0;
    float m_B = 0;
    uint8_t m_C = 0;
    static const char* GetTypeString() { return "FixedFields"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_A, "m_A");
        transfer.Transfer(m_B, "m_B");
        // Two flags are passed together so that the type tree test can tell them apart: 0x100
        // stays on the node, kMetaChildAligns does not.
        transfer.Transfer(m_C, "m_C", kMetaChildAligns | 0x100);
        // Has a different effect in each pass: the type tree builder marks the last node with
        // kMetaAlignAfter, while the stream passes move on to the next multiple of 4.
        transfer.Align();
    }
};

// Steps an iterator instead of subscripting, and does not check the index. It must be below the
// number of children, which is why tests assert the count first where it is in doubt.
const TypeTree& Child(const TypeTree& node, size_t index)
{
    auto it = node.m_Children.begin();
    std::advance(it, index);
    return *it;
}

// Runs the object's own write pass into a temporary cache and returns the bytes by value, so they
// outlive the writer.
dynamic_array<uint8_t> WriteObject(Object& object, uint32_t options = 0)
{
    CachedWriter cache;
    BinaryStreamWriter writer(cache, options);
    object.WriteBinary(writer);
    return cache.GetBuffer();
}

// The options must match those used for writing, because the stream does not record them. A clone
// stream read with options 0, for example, would have its layer taken for the component count.
// Nothing is returned on failure, so callers look at the log and the object.
void ReadObject(Object& object, const dynamic_array<uint8_t>& bytes, uint32_t options = 0)
{
    CachedReader cache(bytes.data(), bytes.size(), "test stream");
    BinaryStreamReader reader(cache, options);
    object.ReadBinary(reader);
}

// The stream form of a game object, written field by field.
dynamic_array<uint8_t> GameObjectStream(const std::vector<std::pair<int32_t, int32_t>>& components, uint32_t layer,
                                        const std::string& name, uint16_t tag, uint8_t active)
{
    // Must follow the field order of the game object's own transfer: component list, layer, name,
    // tag, active flag.
    CachedWriter w;
    w.WriteInt32(int32_t(components.size()));
    for (const auto& c : components)
    {
        // An entry takes 12 bytes: the class id, then an 8-byte reference made of the instance id
        // and a zero word.
        w.WriteInt32(c.first);
        w.WriteInt32(c.second);
        w.WriteInt32(0);
    }
    w.WriteUInt32(layer);
    w.WriteInt32(int32_t(name.size()));
    w.Write(name.data(), name.size());
    // Pads to a multiple of 4 from the start of the stream. With two components and the name
    // "Round trip", the position is 4 + 24 + 4 + 4 + 10 = 46, so two zero bytes follow.
    while (w.GetPosition() % 4)
        w.WriteUInt8(0);
    // The tag and the active flag are not followed by padding, so that same example ends at 48 + 3
    // = 51 bytes.
    w.Write(&tag, 2);
    w.WriteUInt8(active);
    return w.GetBuffer();
}

// Goes straight to the class factory, so unlike the objects from MakeGameObject this one has no
// transform and an empty component list until a stream is read into it.
GameObject* NewBareGameObject()
{
    return static_cast<GameObject*>(CreateObjectFromClassID(1, 0, kMemBaseObject, kCreateObjectDefault));
}

// Stands in for an id generator: logs each reference it is asked about and shifts the id by 1000,
// so a remapped id is easy to tell from the old one.
class OffsetRemap : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t id, uint32_t flags) override
    {
        // Logged before the zero check, so null references would be counted as visits too.
        seen.push_back({id, flags});
        return id == 0 ? 0 : id - 1000;
    }
    std::vector<std::pair<int32_t, uint32_t>> seen;
};
} // namespace

TEST(TypeTreeBuilderTest, AStringFieldDescribesAnAlignedCharArray)
{
    StringHolder holder;
    TypeTree root;
    // Given the holder's address and size, the builder can work out byte offsets. m_Text is the
    // first member, hence the offset 0 expected below.
    TypeTreeBuilder builder(root, 0, &holder, sizeof(holder));
    builder.Transfer(holder, "Base");
    ASSERT_EQ(root.m_Children.size(), 1u);
    const TypeTree& text = Child(root, 0);
    EXPECT_EQ(text.m_Name, "m_Text");
    EXPECT_EQ(text.m_Type, "string");
    // A size of -1 means the length varies with the data. It also applies to the Array node, whose
    // element count is in the stream.
    EXPECT_EQ(text.m_ByteSize, -1);
    EXPECT_EQ(text.m_MetaFlag, uint32_t(kMetaChildAligns));
    EXPECT_EQ(text.m_ByteOffset, 0);
    const TypeTree& array = Child(text, 0);
    EXPECT_EQ(array.m_Name, "Array");
    EXPECT_EQ(array.m_IsArray, 1);
    EXPECT_EQ(array.m_ByteSize, -1);
    // The alignment itself sits on the array node. The string node above only carries the note
    // that something beneath it aligns.
    EXPECT_EQ(array.m_MetaFlag, uint32_t(kMetaInner | kMetaAlignAfter));
    ASSERT_EQ(array.m_Children.size(), 2u);
    EXPECT_EQ(Child(array, 0).m_Name, "size");
    EXPECT_EQ(Child(array, 0).m_Type, "int");
    EXPECT_EQ(Child(array, 0).m_ByteSize, 4);
    EXPECT_EQ(Child(array, 1).m_Name, "data");
    EXPECT_EQ(Child(array, 1).m_Type, "char");
    EXPECT_EQ(Child(array, 1).m_ByteSize, 1);
    // Visit order numbers the nodes.
    EXPECT_EQ(root.m_Index, 0);
    // Counting in visit order gives Base 0, m_Text 1, Array 2, size 3 and data 4.
    EXPECT_EQ(Child(array, 1).m_Index, 4);
    // The path starts below the root, so "Base" is not part of it, and an unknown step gives null.
    EXPECT_EQ(FindTypeTreeNode(root, "m_Text.Array.data"), &Child(array, 1));
    EXPECT_EQ(FindTypeTreeNode(root, "m_Text.nothing"), nullptr);
}

TEST(TypeTreeBuilderTest, FixedSizesAddUpAndChildAlignsIsNotInherited)
{
    FixedFields fields;
    TypeTree root;
    TypeTreeBuilder builder(root, 0);
    builder.Transfer(fields, "Base");
    // Only the data counts, 4 + 4 + 1. The 3 padding bytes are expressed by the align flag and not
    // by the size.
    EXPECT_EQ(root.m_ByteSize, 9);
    const TypeTree& c = Child(root, 2);
    EXPECT_EQ(c.m_Type, "UInt8");
    EXPECT_EQ(c.m_MetaFlag, uint32_t(0x100 | kMetaAlignAfter));
    // The parent is what carries kMetaChildAligns, since one of its children aligns.
    EXPECT_TRUE(root.m_MetaFlag & kMetaChildAligns);

    TypeTree same;
    TypeTreeBuilder again(same, 0);
    again.Transfer(fields, "Base");
    EXPECT_TRUE(TypeTreesEqual(root, same));
    StringHolder holder;
    TypeTree other;
    TypeTreeBuilder different(other, 0);
    different.Transfer(holder, "Base");
    EXPECT_FALSE(TypeTreesEqual(root, other));
}

TEST(TypeTreeBuilderTest, UnindexedNodesAreSkippedOnlyWhenAsked)
{
    for (uint32_t options : {0u, uint32_t(kTransferSkipUnindexed)})
    {
        TypeTree root;
        TypeTreeBuilder builder(root, options);
        int32_t a = 0, b = 0;
        // The node is opened by hand to give it two fields without a struct, and needs the
        // matching EndNode.
        builder.BeginNode("Base", "Thing", nullptr, 0);
        builder.Transfer(a, "hidden", kMetaUnindexed);
        builder.Transfer(b, "shown");
        builder.EndNode();
        // The hidden node stays in the tree either way. Without the option the two fields are
        // numbered 1 and 2. With it the hidden one gets -1 and the shown one moves up to 1.
        EXPECT_EQ(Child(root, 0).m_Index, options ? -1 : 1);
        EXPECT_EQ(Child(root, 1).m_Index, options ? 1 : 2);
    }
}

TEST(BinaryStreamTest, BasicKindsRoundTripWithPadding)
{
    FixedFields fields;
    fields.m_A = -7;
    fields.m_B = 2.5f;
    fields.m_C = 200;
    StringHolder holder;
    holder.m_Text = "hello";
    CachedWriter cache;
    BinaryStreamWriter writer(cache, 0);
    writer.Transfer(fields, "a");
    // The struct has already aligned itself to 12, so this adds no bytes. The reader below makes
    // the same calls in the same order.
    writer.Align();
    writer.Transfer(holder, "b");
    // 4 + 4 + 1 (+3 padding) then 4 + 5 (+3 padding)
    EXPECT_EQ(cache.GetPosition(), 24u);

    CachedReader input(cache.GetData(), cache.GetPosition());
    BinaryStreamReader reader(input, 0);
    FixedFields readFields;
    StringHolder readHolder;
    reader.Transfer(readFields, "a");
    reader.Align();
    reader.Transfer(readHolder, "b");
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(readFields.m_A, -7);
    EXPECT_EQ(readFields.m_B, 2.5f);
    EXPECT_EQ(readFields.m_C, 200);
    EXPECT_EQ(readHolder.m_Text, "hello");
}

TEST(BinaryStreamTest, CorruptCountsAndTruncationAreReportedWithoutReadingPastTheEnd)
{
    // The lengths are little-endian: FF FF FF 7F is 2147483647, far more than the one byte that
    // follows, and FE FF FF FF is -2. The last case has only 2 of the 4 bytes a length needs.
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {{0xFF, 0xFF, 0xFF, 0x7F, 'a'}, "Corrupt string length 2147483647"},
        {{0xFE, 0xFF, 0xFF, 0xFF}, "Corrupt string length -2"},
        {{0x05, 0x00}, "Reading past the end of the stream 'cut'"},
    };
    for (const Case& c : cases)
    {
        CachedReader input(c.bytes.data(), c.bytes.size(), "cut");
        BinaryStreamReader reader(input, 0);
        StringHolder holder;
        // Starts out non-empty, so the final check proves that a failed read clears the string
        // instead of leaving the old text.
        holder.m_Text = "kept?";
        LogCapture log;
        reader.Transfer(holder, "b");
        EXPECT_TRUE(reader.HasFailed());
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        EXPECT_TRUE(holder.m_Text.empty());
    }
}

TEST(BinaryStreamTest, NullReferenceIsZeroZeroAndReadsBackAsZero)
{
    PPtr<Object> null;
    CachedWriter cache;
    BinaryStreamWriter writer(cache, kTransferFileRefs);
    writer.Transfer(null, "ref");
    // A reference takes two 4-byte words, and a null one still takes up both.
    ASSERT_EQ(cache.GetPosition(), 8u);
    int32_t words[2];
    std::memcpy(words, cache.GetData(), 8);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 0);
    CachedReader input(cache.GetData(), cache.GetPosition());
    BinaryStreamReader reader(input, kTransferFileRefs);
    // Starts from a non-zero id, so a read that did nothing would be noticed.
    PPtr<Object> back(1234);
    reader.Transfer(back, "ref");
    EXPECT_EQ(back.GetInstanceID(), 0);
}

TEST(BinaryStreamTest, ResourceImageArraysComeFromTheImage)
{
    const uint8_t image[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CachedWriter cache;
    cache.WriteUInt32(4); // byte size
    cache.WriteUInt32(2); // offset
    std::vector<uint8_t> bytes;
    {
        CachedReader input(cache.GetData(), cache.GetPosition());
        // With an image active, the stream holds a byte size and an offset in place of the
        // elements. Four bytes from offset 2 are 3, 4, 5, 6.
        input.SetActiveResourceImage(image, sizeof(image));
        BinaryStreamReader reader(input, 0);
        reader.Transfer(bytes, "data");
        // Reading the array uses up the pending image request.
        EXPECT_FALSE(input.IsResourceImagePending());
    }
    EXPECT_EQ(bytes, (std::vector<uint8_t>{3, 4, 5, 6}));

    CachedWriter outside;
    // Eight bytes from offset 4 would end at 12, beyond the 8 bytes of the image, so the load is
    // refused and the array stays empty.
    outside.WriteUInt32(8);
    outside.WriteUInt32(4);
    CachedReader input(outside.GetData(), outside.GetPosition(), "bundle");
    input.SetActiveResourceImage(image, sizeof(image));
    BinaryStreamReader reader(input, 0);
    LogCapture log;
    std::vector<uint8_t> none;
    reader.Transfer(none, "data");
    EXPECT_TRUE(log.Contains("Resource image for 'bundle' couldn't be loaded!"));
    EXPECT_TRUE(none.empty());
}

TEST_F(ObjectModelTest, GameObjectTypeTreeMatchesItsStreamLayout)
{
    GameObject* go = MakeGameObject("tree");
    TypeTree root;
    GenerateTypeTree(*go, root, 0);
    EXPECT_EQ(root.m_Name, "Base");
    EXPECT_EQ(root.m_Type, "GameObject");
    EXPECT_EQ(root.m_Version, 4);
    // Listed in stream order, the same order GameObjectStream writes by hand.
    const char* names[] = {"m_Component", "m_Layer", "m_Name", "m_Tag", "m_IsActive"};
    const char* types[] = {"vector", "unsigned int", "string", "UInt16", "bool"};
    // Has to be an assert, because Child would step past the end if a field were missing.
    ASSERT_EQ(root.m_Children.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Child(root, i).m_Name, names[i]);
        EXPECT_EQ(Child(root, i).m_Type, types[i]);
    }
    // The remap test expects these same flags to reach the id functor for each component
    // reference.
    EXPECT_EQ(Child(root, 0).m_MetaFlag, 0x10041u);
    EXPECT_NE(Child(root, 1).m_ByteOffset, -1);
    const TypeTree* second = FindTypeTreeNode(root, "m_Component.Array.data.second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_Type, "PPtr<Component>");
    EXPECT_EQ(FindTypeTreeNode(root, "m_Component.Array.data")->m_Type, "pair");
    EXPECT_EQ(FindTypeTreeNode(root, "m_Component.Array.data.second.m_PathID")->m_MetaFlag & kMetaInner, kMetaInner);

    TypeTree copy;
    // The copy option leaves out m_Component, so four fields remain and m_Layer becomes the first.
    TypeTreeBuilder copyBuilder(copy, kTransferCopy);
    go->DescribeFields(copyBuilder);
    EXPECT_EQ(copy.m_Children.size(), 4u);
    EXPECT_EQ(Child(copy, 0).m_Name, "m_Layer");

    Korva::Component* transform = go->GetTransformPtr();
    TypeTree component;
    TypeTreeBuilder componentBuilder(component, 0);
    // Called through the base pointer, yet the root type comes out as Transform, so the
    // description follows the object's real class.
    transform->DescribeFields(componentBuilder);
    EXPECT_EQ(component.m_Type, "Transform");
    const TypeTree* back = FindTypeTreeNode(component, "m_GameObject");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_Type, "PPtr<GameObject>");
    EXPECT_EQ(back->m_MetaFlag, 0x10041u);
    EXPECT_EQ(back->m_ByteSize, 8);
}

TEST_F(ObjectModelTest, GameObjectStreamRoundTripsAndCloneFormLeavesTheLinksOut)
{
    GameObject* go = MakeGameObject("Round trip");
    RecorderComponent* recorder = AddRecorder(*go, "r");
    // Layer and tag are set to distinct non-zero values so that a skipped or swapped field shows
    // up in the bytes.
    go->SetLayer(9);
    go->SetTag(6);
    dynamic_array<uint8_t> bytes = WriteObject(*go);
    // The transform (class 4) is listed first because MakeGameObject adds it before the recorder
    // (class 7).
    dynamic_array<uint8_t> expected = GameObjectStream(
        {{4, go->GetTransformPtr()->GetInstanceID()}, {7, recorder->GetInstanceID()}}, 9, "Round trip", 6, 1);
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), bytes.size()), 0);

    GameObject* copy = NewBareGameObject();
    ReadObject(*copy, bytes);
    EXPECT_STREQ(copy->GetName(), "Round trip");
    EXPECT_EQ(copy->GetLayer(), 9u);
    EXPECT_EQ(copy->GetTag(), 6);
    EXPECT_TRUE(copy->IsSelfActive());
    ASSERT_EQ(copy->GetComponentCount(), 2);
    // Reading stores only the id. The lookup on the next line finds the live object and keeps it
    // in the entry, which is then resolved.
    EXPECT_FALSE(copy->GetComponentContainer()[1].component.IsResolved());
    EXPECT_EQ(copy->GetComponentPtrAtIndex(1), recorder);
    EXPECT_TRUE(copy->GetComponentContainer()[1].component.IsResolved());

    // The clone form has no component list.
    dynamic_array<uint8_t> cloned = WriteObject(*go, kTransferCopy);
    // What goes missing is the 4-byte count and two 12-byte entries, so 51 bytes become 23. The
    // removed 28 bytes are a multiple of 4, so the name's padding does not change.
    EXPECT_EQ(cloned.size(), bytes.size() - 4 - 2 * 12);
    GameObject* target = NewBareGameObject();
    ReadObject(*target, cloned, kTransferCopy);
    EXPECT_EQ(target->GetComponentCount(), 0);
    EXPECT_STREQ(target->GetName(), "Round trip");

    // A component's clone form has no back link either.
    EXPECT_EQ(WriteObject(*recorder).size(), 8u);
    EXPECT_EQ(WriteObject(*recorder, kTransferCopy).size(), 0u);
}

// Read from a file (post-load mode 1), the two sides of a component's link
// are made to agree: a game object drops an entry whose component names
// another game object, and a component its game object does not list is
// added to it. Either left alone outlives the other's destruction holding
// its address. Objects made or read at run time keep their entries.
TEST_F(ObjectModelTest, ObjectsReadFromAFileAgreeOnComponentLinks)
{
    GameObject* owner = MakeGameObject("owner");
    RecorderComponent* recorder = AddRecorder(*owner, "r");
    dynamic_array<uint8_t> bytes = WriteObject(*owner);

    GameObject* lister = NewBareGameObject();
    // The lister now names the owner's two components, while both of those still point back to the
    // owner.
    ReadObject(*lister, bytes);
    {
        LogCapture log;
        lister->PostLoad(1);
        EXPECT_TRUE(log.Contains("Failed to load component (RecorderComponent)! Removing it!")) << log.Text();
    }
    // The transform entry is dropped along with the recorder's. The owner's own list and the
    // recorder's back link must not change in the process.
    EXPECT_EQ(lister->GetComponentCount(), 0);
    EXPECT_EQ(owner->GetComponentCount(), 2);
    EXPECT_EQ(recorder->GetGameObjectPtr(), owner);

    Korva::Component* loose = static_cast<Korva::Component*>(
        CreateObjectFromClassID(RecorderComponent::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // Sets only the component's side of the link, which leaves the owner's list without it.
    loose->SetGameObjectInternal(owner);
    loose->PostLoad(4);
    EXPECT_EQ(owner->IndexOfComponent(loose), -1) << "a run-time post-load leaves the lists alone";
    {
        LogCapture log;
        loose->PostLoad(1);
        EXPECT_TRUE(log.Contains("GameObject does not reference component RecorderComponent")) << log.Text();
    }
    // Appended behind the transform at 0 and the recorder at 1.
    EXPECT_EQ(owner->IndexOfComponent(loose), 2);
    EXPECT_EQ(loose->GetGameObjectPtr(), owner);
}

TEST_F(ObjectModelTest, FileReferencesGoThroughThePersistentManager)
{
    FakePersistentManager persistent;
    SetPersistentManager(&persistent);
    GameObject* go = MakeGameObject("file");
    Korva::Component* transform = go->GetTransformPtr();
    dynamic_array<uint8_t> bytes = WriteObject(*transform, kTransferFileRefs);
    int32_t words[2];
    std::memcpy(words, bytes.data(), 8);
    // With file references on, the words are a file number and an id within that file. The fake
    // manager answers with file 1 and the instance id plus 1000.
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], go->GetInstanceID() + 1000);

    Korva::Component* loose = static_cast<Korva::Component*>(
        CreateObjectFromClassID(SilentComponent::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // Reading runs the translation backwards, so the id in the stream turns into the game object's
    // instance id again.
    ReadObject(*loose, bytes, kTransferFileRefs);
    EXPECT_EQ(loose->GetGameObjectInstanceID(), go->GetInstanceID());
}

TEST_F(ObjectModelTest, RemapPassVisitsEveryReferenceAndWritesBackOnlyWhenAsked)
{
    GameObject* go = MakeGameObject("remap");
    AddRecorder(*go, "r");
    // Kept aside because the write-back pass below replaces the ids stored in the entries.
    int32_t ids[] = {go->GetComponentPtrAtIndex(0)->GetInstanceID(), go->GetComponentPtrAtIndex(1)->GetInstanceID()};

    OffsetRemap functor;
    // With false as the second argument the functor is still asked about each reference, but its
    // answers are dropped, so the entries keep their ids.
    ReferenceRemapper lookOnly(0, false);
    lookOnly.SetGenerateIDFunctor(&functor);
    go->RemapReferences(lookOnly);
    ASSERT_EQ(functor.seen.size(), 2u);
    EXPECT_EQ(functor.seen[0].first, ids[0]);
    EXPECT_EQ(functor.seen[1].first, ids[1]);
    EXPECT_EQ(functor.seen[0].second, 0x10041u);
    EXPECT_EQ(go->GetComponentContainer()[0].component.GetInstanceID(), ids[0]);

    ReferenceRemapper writeBack(0, true);
    writeBack.SetGenerateIDFunctor(&functor);
    go->RemapReferences(writeBack);
    EXPECT_EQ(go->GetComponentContainer()[0].component.GetInstanceID(), ids[0] - 1000);
    EXPECT_EQ(go->GetComponentContainer()[1].component.GetInstanceID(), ids[1] - 1000);

    ReferenceRemapper copy(kTransferCopy, true);
    copy.SetGenerateIDFunctor(&functor);
    // The two earlier passes logged two references each, so the log must be emptied before
    // checking that this pass logs none.
    functor.seen.clear();
    // The copy form does not transfer the component list, and a game object has no other
    // references to visit.
    go->RemapReferences(copy);
    EXPECT_TRUE(functor.seen.empty());
}

TEST_F(ObjectModelTest, CorruptComponentCountIsRefusedAndTheObjectStaysUsable)
{
    dynamic_array<uint8_t> bytes = GameObjectStream({}, 0, "x", 0, 1);
    int32_t huge = 0x10000000;
    // Overwrites the first word, the component count. 0x10000000 is 268435456 entries, far more
    // than the few bytes left could hold.
    std::memcpy(bytes.data(), &huge, 4);
    GameObject* go = NewBareGameObject();
    LogCapture log;
    ReadObject(*go, bytes);
    EXPECT_TRUE(log.Contains("Corrupt array length 268435456"));
    EXPECT_EQ(go->GetComponentCount(), 0);

    // A stream cut inside the name.
    dynamic_array<uint8_t> cut = GameObjectStream({}, 3, "a longer name", 0, 1);
    // Twelve bytes hold the count, the layer and the name length. The length says 13 with no
    // characters left, so it is refused, while the layer read before it is kept.
    cut.resize(12);
    GameObject* other = NewBareGameObject();
    LogCapture cutLog;
    ReadObject(*other, cut);
    EXPECT_TRUE(cutLog.Contains("Corrupt string length 13"));
    EXPECT_EQ(other->GetLayer(), 3u);
    EXPECT_STREQ(other->GetName(), "");
}

TEST_F(ObjectModelTest, StoredComponentClassIDsAreCheckedAgainstTheComponentsOwnClass)
{
    // The stream names the recorder as the transform (class 4) and the
    // transform as a recorder (class 7).
    Object* recorder =
        CreateObjectFromClassID(RecorderComponent::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    static_cast<RecorderComponent*>(recorder)->m_Label = "r";
    Object* transform = CreateObjectFromClassID(4, 0, kMemBaseObject, kCreateObjectDefault);
    transform->Reset();
    dynamic_array<uint8_t> bytes =
        GameObjectStream({{4, recorder->GetInstanceID()}, {7, transform->GetInstanceID()}}, 0, "swapped", 0, 0);
    GameObject* go = NewBareGameObject();
    LogCapture log;
    ReadObject(*go, bytes);
    // Reading accepts the stored class ids as they are. The comparison with the real classes
    // happens here, with one message for each of the two entries.
    go->PostLoad(0);
    EXPECT_EQ(log.Count("Repairing the entry!"), 2u);
    EXPECT_TRUE(log.Contains("Component 0 of game object 'swapped' is stored as class 4 (Transform) but is a "
                             "RecorderComponent (7)."));
    // The transform is found at index 1, because its entry now carries class 4.
    EXPECT_EQ(go->GetTransformPtr(), transform);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(0), 7);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(1), 4);

    // The transform cast and the message handlers follow the real classes.
    go->SetActive(true);
    EXPECT_TRUE(go->IsActiveInHierarchy());
    RecorderComponent::s_Events.clear();
    MessageArgument none;
    // Delivery depends on the class id of each entry. With the swapped ids, the recorder's handler
    // would have been looked up under class 4.
    go->SendMessageToComponents(kLayersChanged, none);
    EXPECT_EQ(RecorderComponent::s_Events, std::vector<std::string>{"layers:r"});
}
