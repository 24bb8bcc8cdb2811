/*
 * Checks the binary form of a transform: its field description, round trips, refusal of bad child
 * counts, children borrowed from a resource image, reference remapping and the repair of links
 * after loading. Streams come either from a real transform or from StreamBuilder, which writes the
 * same fields by hand, and are mostly read into loose transforms that have no game object. Reading
 * stores links as the stream gives them and does not reconcile the two ends; CheckConsistency does
 * that, so the repair tests load first and check afterwards.
 */
#include <cstring>
#include <iterator>

#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Tests/Core/Transform/TransformTestSupport.h"

namespace
{
// The index must be below the child count. Tests assert the size of a node before looping over its
// children, because advancing past the end is undefined.
const TypeTree& TransformTreeChild(const TypeTree& node, size_t index)
{
    auto it = node.m_Children.begin();
    std::advance(it, index);
    return *it;
}

dynamic_array<uint8_t> WriteTransformObject(Object& object, uint32_t options = 0)
{
    CachedWriter cache;
    BinaryStreamWriter writer(cache, options);
    object.WriteBinary(writer);
    return cache.GetBuffer();
}

// The options must match those used for writing: the bytes carry no mark of their form, and the
// full and the clone form differ in length and fields.
void Read(Object& object, const dynamic_array<uint8_t>& bytes, uint32_t options = 0)
{
    CachedReader cache(bytes.data(), bytes.size(), "transform stream");
    BinaryStreamReader reader(cache, options);
    object.ReadBinary(reader);
}

// A stream in the transform's layout, references as (instance id, 0).
struct StreamBuilder
{
    CachedWriter cache;
    void Int(int32_t v) { cache.WriteInt32(v); }
    void Float(float v) { cache.Write(&v, 4); }
    void Ref(int32_t id)
    {
        // Eight bytes per reference, the size the type tree gives a PPtr. Ref(0) writes a null
        // reference.
        Int(id);
        Int(0);
    }
    void Pose(const Quaternionf& q, const Vector3f& p, const Vector3f& s)
    {
        // Rotation comes before position and scale, as in the type tree. Values are told apart by
        // place alone, so a swapped order would still read without an error but give a wrong pose.
        for (float v : {q.x, q.y, q.z, q.w, p.x, p.y, p.z, s.x, s.y, s.z})
            Float(v);
    }
};

Transform* NewLooseTransform()
{
    return static_cast<Transform*>(
        CreateObjectFromClassID(Transform::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

TEST_F(TransformTest, TypeTreeListsTheFieldsInFileOrder)
{
    Transform* t = TransformOf(*MakeGameObject("t"));
    TypeTree root;
    TypeTreeBuilder builder(root, 0);
    t->DescribeFields(builder);

    EXPECT_EQ(root.m_Name, "Base");
    EXPECT_EQ(root.m_Type, "Transform");
    ASSERT_EQ(root.m_Children.size(), 6u);
    struct Expected
    {
        const char* name;
        const char* type;
        uint32_t meta;
        int byteSize;
    };
    // This is also the order of the stream, which StreamBuilder has to follow. The children have
    // size -1 because their length varies.
    const Expected fields[] = {{"m_GameObject", "PPtr<GameObject>", 0x10041, 8},
                               {"m_LocalRotation", "Quaternionf", 0x200800, 16},
                               {"m_LocalPosition", "Vector3f", 0x200800, 12},
                               {"m_LocalScale", "Vector3f", 0x200800, 12},
                               {"m_Children", "vector", 0x10041, -1},
                               {"m_Father", "PPtr<Transform>", 0x10001, 8}};
    for (size_t i = 0; i < 6; ++i)
    {
        const TypeTree& node = TransformTreeChild(root, i);
        EXPECT_EQ(node.m_Name, fields[i].name);
        EXPECT_EQ(node.m_Type, fields[i].type);
        EXPECT_EQ(node.m_MetaFlag, fields[i].meta) << fields[i].name;
        EXPECT_EQ(node.m_ByteSize, fields[i].byteSize) << fields[i].name;
    }
    const TypeTree& rotation = TransformTreeChild(root, 1);
    ASSERT_EQ(rotation.m_Children.size(), 4u);
    EXPECT_EQ(TransformTreeChild(rotation, 3).m_Name, "w");
    EXPECT_EQ(TransformTreeChild(rotation, 3).m_Type, "float");

    // The vector node wraps an Array node with a size and one element description, matching the
    // count followed by references in the stream.
    const TypeTree& array = TransformTreeChild(TransformTreeChild(root, 4), 0);
    EXPECT_EQ(array.m_Name, "Array");
    EXPECT_EQ(array.m_IsArray, 1);
    ASSERT_EQ(array.m_Children.size(), 2u);
    EXPECT_EQ(TransformTreeChild(array, 0).m_Name, "size");
    EXPECT_EQ(TransformTreeChild(array, 1).m_Name, "data");
    EXPECT_EQ(TransformTreeChild(array, 1).m_Type, "PPtr<Transform>");
    const TypeTree& father = TransformTreeChild(root, 5);
    EXPECT_EQ(TransformTreeChild(father, 0).m_Name, "m_FileID");
    EXPECT_EQ(TransformTreeChild(father, 1).m_Name, "m_PathID");

    // The clone form keeps only the pose.
    TypeTree copy;
    TypeTreeBuilder copyBuilder(copy, kTransferCopy);
    t->DescribeFields(copyBuilder);
    // The game object, children and father drop out, which leaves rotation, position and scale at
    // indices 0 to 2.
    ASSERT_EQ(copy.m_Children.size(), 3u);
    EXPECT_EQ(TransformTreeChild(copy, 2).m_Name, "m_LocalScale");
}

TEST_F(TransformTest, StreamRoundTripKeepsPoseAndLinksAndRecomputesTheScaleKind)
{
    Transform* root = TransformOf(*MakeGameObject("root"));
    Transform* a = MakeChild("a", root);
    Transform* b = MakeChild("b", root);
    root->SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(-2, -2, -2));

    const dynamic_array<uint8_t> bytes = WriteTransformObject(*root);
    // Component link, 10 floats, child count and two references, father.
    EXPECT_EQ(bytes.size(), size_t(8 + 40 + 4 + 16 + 8));

    Transform* copy = NewLooseTransform();
    Read(*copy, bytes);
    EXPECT_EQ(copy->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(copy->GetLocalRotation(), root->GetLocalRotation());
    EXPECT_EQ(copy->GetLocalScale(), Vector3f(-2, -2, -2));
    // The scale kind is not among the written bytes, so it has to be worked out from the scale
    // just read.
    EXPECT_EQ(int(copy->GetLocalType()), 6);
    ASSERT_EQ(copy->GetChildCount(), 2);
    // The copy lists a and b although root is still their father: reading does not touch the
    // children.
    EXPECT_EQ(copy->GetChild(0), a);
    EXPECT_EQ(copy->GetChild(1), b);
    EXPECT_EQ(copy->GetFather(), nullptr);

    // The clone form carries the pose alone.
    EXPECT_EQ(WriteTransformObject(*root, kTransferCopy).size(), size_t(40));
}

TEST_F(TransformTest, CorruptChildCountIsRefusedWithoutReadingPastTheStream)
{
    StreamBuilder s;
    s.Ref(0);
    s.Pose(Quaternionf(), Vector3f(), Vector3f(1, 1, 1));
    // The count is positive, so a test for negative values would not catch it, yet at 8 bytes each
    // it asks for about 17 GB from a stream that ends right here.
    s.Int(0x7FFFFFF0);
    Transform* t = NewLooseTransform();
    LogCapture capture;
    // Built by hand instead of through Read because the reader is needed afterwards for HasFailed.
    CachedReader cache(s.cache.GetData(), s.cache.GetPosition(), "corrupt");
    BinaryStreamReader reader(cache, 0);
    t->ReadBinary(reader);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(t->GetChildCount(), 0);
    EXPECT_NE(capture.Text().find("Corrupt array length"), std::string::npos);
}

TEST_F(TransformTest, ChildrenFromAResourceImageAreBorrowedAndCheckedAgainstItsSize)
{
    Transform* a = TransformOf(*MakeGameObject("a"));
    Transform* b = TransformOf(*MakeGameObject("b"));
    // The loaded transform points into this array instead of copying it, so the array must outlive
    // any use of those children.
    alignas(16) CachedPPtr<Transform> image[2];
    image[0].SetInstanceID(a->GetInstanceID());
    image[1].SetInstanceID(b->GetInstanceID());

    // With a resource image the count is followed by an offset into the image in place of the
    // references themselves.
    auto stream = [](int32_t count, int32_t offset)
    {
        StreamBuilder s;
        s.Ref(0);
        s.Pose(Quaternionf(), Vector3f(), Vector3f(1, 1, 1));
        s.Int(count);
        s.Int(offset);
        s.Ref(0);
        return s.cache.GetBuffer();
    };

    Transform* t = NewLooseTransform();
    {
        // These bytes and the cache end with the block, while the children are checked after it,
        // so the list can rest only on the image.
        const dynamic_array<uint8_t> bytes = stream(2, 0);
        CachedReader cache(bytes.data(), bytes.size(), "image");
        cache.SetActiveResourceImage(reinterpret_cast<const uint8_t*>(image), sizeof(image));
        BinaryStreamReader reader(cache, 0);
        t->ReadBinary(reader);
        EXPECT_FALSE(cache.IsResourceImagePending());
        EXPECT_FALSE(reader.HasFailed());
    }
    ASSERT_EQ(t->GetChildCount(), 2);
    EXPECT_FALSE(t->GetChildrenInternal().owns_data());
    EXPECT_EQ(t->GetChild(1), b);

    // A count that runs past the image gives no children and an error.
    Transform* u = NewLooseTransform();
    LogCapture capture;
    // Three entries from offset 0 need one more than the two the image holds.
    const dynamic_array<uint8_t> bytes = stream(3, 0);
    CachedReader cache(bytes.data(), bytes.size(), "image");
    cache.SetActiveResourceImage(reinterpret_cast<const uint8_t*>(image), sizeof(image));
    BinaryStreamReader reader(cache, 0);
    u->ReadBinary(reader);
    EXPECT_EQ(u->GetChildCount(), 0);
    EXPECT_NE(capture.Text().find("couldn't be loaded"), std::string::npos);
}

namespace
{
// Records each id it is asked about, in order, and answers with the id minus 1000. Zero stays
// zero, so a null reference remains null.
class AddToIDs : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t) override
    {
        seen.push_back(oldInstanceID);
        return oldInstanceID == 0 ? 0 : oldInstanceID - 1000;
    }
    std::vector<int32_t> seen;
};
} // namespace

TEST_F(TransformTest, RemapVisitsChildrenAndFatherAndWritesBackOnlyWhenAsked)
{
    Transform* root = TransformOf(*MakeGameObject("root"));
    Transform* a = MakeChild("a", root);
    Transform* a1 = MakeChild("a1", a);

    AddToIDs functor;
    // The second argument decides whether new ids are stored. With false the functor is still
    // asked about each reference, but the links stay as they were.
    ReferenceRemapper lookOnly(0, false);
    lookOnly.SetGenerateIDFunctor(&functor);
    a->RemapReferences(lookOnly);
    // Visits follow the field order: game object, children, father.
    EXPECT_EQ(functor.seen,
              (std::vector<int32_t>{a->GetGameObject().GetInstanceID(), a1->GetInstanceID(), root->GetInstanceID()}));
    EXPECT_EQ(a->GetChild(0), a1);

    const int32_t a1ID = a1->GetInstanceID();
    ReferenceRemapper writeBack(0, true);
    writeBack.SetGenerateIDFunctor(&functor);
    a->RemapReferences(writeBack);
    // Reads the raw reference, since GetChild would try to resolve an id that names nothing. The
    // cached pointer must go along with the old id, or the link would still lead to a1.
    EXPECT_EQ(a->GetChildrenInternal()[0].GetInstanceID(), a1ID - 1000);
    EXPECT_FALSE(a->GetChildrenInternal()[0].IsResolved());
    EXPECT_EQ(a->GetFather(), nullptr); // the new id names no object
}

class TransformLoadRepairTest : public TransformTest
{
protected:
    // Reads into t a stream naming the given children and father.
    static void Load(Transform& t, std::initializer_list<int32_t> children, int32_t father)
    {
        // The fields must come in stream order, with the count ahead of the child references. The
        // game object is left null.
        StreamBuilder s;
        s.Ref(0);
        s.Pose(Quaternionf(), Vector3f(), Vector3f(1, 1, 1));
        s.Int(int32_t(children.size()));
        for (int32_t id : children)
            s.Ref(id);
        s.Ref(father);
        Read(t, s.cache.GetBuffer());
    }
};

TEST_F(TransformLoadRepairTest, BrokenChildLinksAreRepairedWithOneErrorEach)
{
    // Creating and deleting an object yields an id that did name something but no longer resolves.
    Transform* gone = NewLooseTransform();
    const int32_t goneID = gone->GetInstanceID();
    DeleteObject(gone);
    Transform* other = TransformOf(*MakeGameObject("other"));
    Transform* stranger = MakeChild("stranger", other);

    // The parent lists its real child three times, an object that no longer
    // exists, and a child that belongs to another father.
    Transform* parent = NewLooseTransform();
    Transform* child = NewLooseTransform();
    // Both transforms must exist before either stream is built, as each stream holds the other's
    // id.
    Load(*child, {}, parent->GetInstanceID());
    const int32_t c = child->GetInstanceID();
    Load(*parent, {c, goneID, c, stranger->GetInstanceID(), c}, 0);

    LogCapture capture;
    // Of five entries one survives: the dead id and the stranger are dropped, and two of the three
    // links to child are removed under a single message.
    parent->CheckConsistency();
    ASSERT_EQ(parent->GetChildCount(), 1);
    EXPECT_EQ(parent->GetChild(0), child);
    EXPECT_EQ(capture.Count("CheckConsistency: Transform child can't be loaded"), 1u);
    EXPECT_EQ(capture.Count("CheckConsistency: Transform child has another parent"), 1u);
    EXPECT_EQ(capture.Count("CheckConsistency: Transform child is linked multiple times to parent; removed "
                            "extraneous links from parent"),
              1u);
    // The stranger's real father keeps it; only the wrong list is mended.
    EXPECT_EQ(other->GetChild(0), stranger);
}

TEST_F(TransformLoadRepairTest, AFatherThatDoesNotListItsChildGetsItAppended)
{
    Transform* father = TransformOf(*MakeGameObject("father"));
    Transform* existing = MakeChild("existing", father);
    Transform* child = NewLooseTransform();
    Load(*child, {}, father->GetInstanceID());
    // The repair starts from the child and changes the father's list, adding the child after the
    // existing entry.
    child->CheckConsistency();
    ASSERT_EQ(father->GetChildCount(), 2);
    EXPECT_EQ(father->GetChild(0), existing);
    EXPECT_EQ(father->GetChild(1), child);
    // A second pass finds nothing to do.
    child->CheckConsistency();
    EXPECT_EQ(father->GetChildCount(), 2);
}

TEST_F(TransformLoadRepairTest, WalksOverBrokenChildLinksEnd)
{
    // Before the repair pass a loaded list may name an object that is gone
    // and a child whose father is another transform: every walk skips the
    // first, and detaching the children drops both instead of stopping on
    // the first or looping on the second.
    Transform* gone = NewLooseTransform();
    const int32_t goneID = gone->GetInstanceID();
    DeleteObject(gone);
    Transform* parent = TransformOf(*MakeGameObject("parent"));
    Transform* stranger = MakeChild("stranger", parent);
    Transform* loaded = NewLooseTransform();
    Load(*loaded, {goneID, stranger->GetInstanceID()}, 0);

    // The dead id comes first in the list, so each walk has to get past it before reaching the
    // stranger.
    loaded->SetLocalPosition(Vector3f(1, 0, 0));
    loaded->InvalidateCachedMatrices();
    MessageArgument data(kIntParameter, 1);
    loaded->BroadcastMessage(kTransformChanged, data);
    loaded->DetachChildren();
    EXPECT_EQ(loaded->GetChildCount(), 0);
    // Detaching also cuts the stranger from its real father, whose list is empty afterwards.
    EXPECT_EQ(stranger->GetFather(), nullptr);
    EXPECT_EQ(parent->GetChildCount(), 0);
}

TEST_F(TransformTest, PostLoadInvalidatesAndNotifiesUnlessAsked)
{
    Transform* t = TransformOf(*MakeGameObject("t"));
    AddComponent<TransformListener>(t->GetGameObject());
    // Fills the cache so that its loss shows.
    t->GetLocalToWorldMatrix();
    TransformListener::s_Received.clear();
    // Mode 1 suppresses only the message; the cached matrix is dropped all the same.
    t->PostLoad(1);
    EXPECT_FALSE(t->HasCachedWorldMatrix());
    EXPECT_TRUE(TransformListener::s_Received.empty());
    t->PostLoad(0);
    ASSERT_EQ(TransformListener::s_Received.size(), 1u);
    EXPECT_EQ(TransformListener::s_Received[0].second, 0xB);
}
