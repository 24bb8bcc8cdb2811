/*
 * Feeds hand-made byte streams to a TagManager and checks the tag, layer and sorting layer lookups
 * that result. The lookups are free functions over registries that outlive the manager object, so
 * the fixture installs a fresh manager before a test and clears the registries after it. Data runs
 * from TagManagerStream through Read into the manager, then out through the lookups or through
 * Write, whose bytes can be compared with another hand-made stream. Further tests cover the type
 * tree, a corrupt count and the name of a NamedObject.
 */
#include "Tests/Core/Objects/ObjectTestSupport.h"

#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/TagManager/NamedObject.h"
#include "Runtime/Core/TagManager/TagManager.h"

namespace
{
// Writes the length as four bytes, then the characters without a terminator, then zeros up to a
// multiple of four. "Enemy" at position 0 takes 4 + 5 = 9 bytes and three zeros, 12 in all; an
// empty string is just its zero length. The padding goes by the writer's position, which equals
// padding the string itself because the other fields written here are four bytes wide.
void WriteString(CachedWriter& w, const std::string& s)
{
    w.WriteInt32(int32_t(s.size()));
    w.Write(s.data(), s.size());
    while (w.GetPosition() % 4)
        w.WriteUInt8(0);
}

struct SortingLayer
{
    std::string name;
    uint32_t userID, uniqueID;
};

// The tag manager's stream: tags, 32 layer names, sorting layers.
dynamic_array<uint8_t> TagManagerStream(const std::vector<std::string>& tags, const std::map<int, std::string>& layers,
                                        const std::vector<SortingLayer>& sorting)
{
    CachedWriter w;
    w.WriteInt32(int32_t(tags.size()));
    for (const std::string& tag : tags)
        WriteString(w, tag);
    // The layer block has no count in front: 32 strings have to be there, so a layer missing from
    // the map is written as an empty string. Leaving it out would shift the names after it to
    // lower layers.
    for (int i = 0; i < 32; ++i)
        WriteString(w, layers.count(i) ? layers.at(i) : std::string());
    w.WriteInt32(int32_t(sorting.size()));
    for (const SortingLayer& s : sorting)
    {
        WriteString(w, s.name);
        w.WriteUInt32(s.userID);
        w.WriteUInt32(s.uniqueID);
    }
    return w.GetBuffer();
}

// Runs the object's own binary writer and returns the bytes, in the same layout that Read takes.
dynamic_array<uint8_t> Write(Object& object)
{
    CachedWriter cache;
    BinaryStreamWriter writer(cache, 0);
    object.WriteBinary(writer);
    return cache.GetBuffer();
}
} // namespace

class TagManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // The cast is unchecked, so class ID 78 has to create a TagManager.
        tagManager = static_cast<TagManager*>(CreateObjectFromClassID(78, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAtIndex(kTagManager, tagManager);
    }
    void TearDown() override
    {
        // The registries are not part of the manager, so tearing down the objects leaves the names
        // behind. Without the cleanup the next test would start with this one's tags and layers.
        ObjectModelTest::TearDown();
        CleanupTagAndLayerRegistries();
    }
    void Read(const dynamic_array<uint8_t>& bytes)
    {
        CachedReader cache(bytes.data(), bytes.size(), "tags");
        BinaryStreamReader reader(cache, 0);
        tagManager->ReadBinary(reader);
    }
    TagManager* tagManager = nullptr;
};

// Uses no fixture, so no manager is created. It clears the registries first because an earlier
// test in the same process may have filled them. An unknown name gives -1 and an unknown number
// gives an empty string.
TEST(TagRegistryTest, EmptyBeforeAnyTagManagerIsRead)
{
    CleanupTagAndLayerRegistries();
    EXPECT_EQ(TagFromName("Player"), -1);
    EXPECT_EQ(LayerFromName("Default"), -1);
    EXPECT_TRUE(TagName(0).empty());
}

TEST_F(TagManagerTest, DefaultsAfterReadingDataWithoutUserEntries)
{
    Read(TagManagerStream({""}, {}, {{"Default", 0, 0}}));
    EXPECT_EQ(TagFromName("Player"), 6);
    EXPECT_EQ(TagFromName("GameController"), 7);
    EXPECT_STREQ(TagName(5).c_str(), "MainCamera");
    // The built-in tag numbers have gaps: 4 has no name although 5 to 7 do. Layer 3 is such a gap
    // among the layers, and asking for it is no error, unlike layer 32 below.
    EXPECT_TRUE(TagName(4).empty());
    EXPECT_EQ(LayerFromName("Water"), 4);
    EXPECT_EQ(LayerFromName("Ignore Raycast"), 2);
    EXPECT_TRUE(LayerName(3).empty());
    // The capture starts after the valid lookups, so the message can come only from asking for
    // layer 32, one past the last valid index of 31.
    LogCapture log;
    EXPECT_TRUE(LayerName(32).empty());
    EXPECT_TRUE(log.Contains("Layer index out of bounds"));
}

TEST_F(TagManagerTest, UserTagsIncludingTheEmptyOneAreRegisteredAndWrittenBack)
{
    Read(TagManagerStream({"Enemy", "Card", ""}, {}, {}));
    // A user tag's number is 20000 plus its place in the list, so "Card" at place 1 becomes 20001.
    // The empty entry counts as a place too and gets 20002.
    EXPECT_EQ(TagFromName("Enemy"), 20000);
    EXPECT_EQ(TagFromName("Card"), 20001);
    EXPECT_EQ(TagFromName(""), 20002);
    dynamic_array<uint8_t> written = Write(*tagManager);
    // The bytes written are not the bytes read: the four built-in layer names and the "Default"
    // sorting layer are filled in, though the input had neither.
    dynamic_array<uint8_t> expected = TagManagerStream(
        {"Enemy", "Card", ""}, {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}},
        {{"Default", 0, 0}});
    // The sizes must match before the comparison, since memcmp reads written.size() bytes from
    // both buffers.
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_EQ(std::memcmp(written.data(), expected.data(), written.size()), 0);

    // Two non-empty names come back with an empty third one.
    Read(TagManagerStream({"Enemy", "Card"}, {}, {}));
    // Without an empty entry in the data, the empty name is unknown like any other. Writing adds
    // one at the end, so the second read finds it at place 2, number 20002.
    EXPECT_EQ(TagFromName(""), -1);
    Read(Write(*tagManager));
    EXPECT_EQ(TagFromName(""), 20002);
}

TEST_F(TagManagerTest, UserLayerWithABuiltInNameIsLoggedAndKeepsTheFirstMapping)
{
    LogCapture log;
    // Layer 9 repeats the built-in name of layer 4. The two directions of the lookup then differ:
    // "Water" still leads to 4, while layer 9 also answers "Water".
    Read(TagManagerStream({""}, {{0, "Overridden"}, {9, "Water"}, {12, "Cards"}}, {}));
    EXPECT_TRUE(log.Contains("Default GameObject BitMask: Water already registered"));
    EXPECT_EQ(LayerFromName("Water"), 4);
    EXPECT_STREQ(LayerName(9).c_str(), "Water");
    EXPECT_EQ(LayerFromName("Cards"), 12);
    // Names read for built-in layers are not used.
    EXPECT_STREQ(LayerName(0).c_str(), "Default");
    EXPECT_EQ(LayerFromName("Overridden"), -1);
}

TEST_F(TagManagerTest, DuplicateTagsAreLoggedAndTheFirstWins)
{
    LogCapture log;
    Read(TagManagerStream({"Player", ""}, {}, {}));
    // The user entry "Player" still gets the number 20000 and can be looked up by it, but the name
    // keeps leading to the built-in tag 6.
    EXPECT_TRUE(log.Contains("Default GameObject Tag: Player already registered"));
    EXPECT_EQ(TagFromName("Player"), 6);
    EXPECT_STREQ(TagName(20000).c_str(), "Player");
    // This is the opposite clash, a new name for a number already in use. The second capture keeps
    // its message apart from the ones logged by the read.
    LogCapture again;
    AddTag(6, "Other");
    EXPECT_TRUE(again.Contains("Default GameObject Tag for name: Other already registered"));
    EXPECT_STREQ(TagName(6).c_str(), "Player");
}

TEST_F(TagManagerTest, SortingLayerValuesAreRelativeToTheDefaultEntry)
{
    // A sorting layer's value is its index minus the index of "Default", here 1. "A" at index 0
    // gives -1 and "C" at index 2 gives 1.
    Read(TagManagerStream({""}, {}, {{"A", 5, 11}, {"Default", 0, 0}, {"C", 7, 13}}));
    EXPECT_EQ(tagManager->GetDefaultSortingLayerIndex(), 1);
    EXPECT_EQ(SortingLayerValueForName("A"), -1);
    EXPECT_EQ(SortingLayerValueForName("C"), 1);
    EXPECT_EQ(SortingLayerValueForName(""), 0);
    // An unknown name gives 0, the same answer as for "Default", so a caller can't tell the two
    // apart by the value.
    EXPECT_EQ(SortingLayerValueForName("Missing"), 0);
    EXPECT_STREQ(SortingLayerName(1).c_str(), "C");
    EXPECT_STREQ(SortingLayerName(-1).c_str(), "A");
    // Value 2 would be index 3, one past the last entry. Names outside the list come back empty
    // and user IDs come back as 0.
    EXPECT_TRUE(SortingLayerName(2).empty());
    EXPECT_EQ(SortingLayerUserID(5), 0u);
    EXPECT_EQ(SortingLayerUserID(1), 7u);
    EXPECT_EQ(SortingLayerValueForUserID(5), -1);
    EXPECT_EQ(SortingLayerValueForUserID(0), 0);
    EXPECT_EQ(SortingLayerValueForUserID(99), 0);
}

TEST_F(TagManagerTest, DataWithoutADefaultSortingLayerGetsOneInFront)
{
    Read(TagManagerStream({""}, {}, {{"A", 5, 11}, {"B", 6, 12}}));
    // The added entry moves the others up by one: "B" was second in the data and is now at index
    // 2, with "Default" at 0. The size is asserted because element 0 is read next.
    ASSERT_EQ(tagManager->GetSortingLayers().size(), 3u);
    EXPECT_EQ(tagManager->GetSortingLayers()[0].name, "Default");
    EXPECT_EQ(tagManager->GetDefaultSortingLayerIndex(), 0);
    EXPECT_EQ(SortingLayerValueForName("B"), 2);
}

TEST_F(TagManagerTest, TypeTreeDescribesTagsLayersAndSortingLayers)
{
    TypeTree root;
    TypeTreeBuilder builder(root, 0);
    tagManager->DescribeFields(builder);
    EXPECT_EQ(root.m_Type, "TagManager");
    // The children are the tags, the 32 layers and the sorting layers: 1 + 32 + 1 = 34.
    ASSERT_EQ(root.m_Children.size(), 34u);
    const TypeTree* tags = FindTypeTreeNode(root, "tags");
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->m_Type, "vector");
    EXPECT_EQ(tags->m_MetaFlag & 0x800u, 0x800u);
    EXPECT_EQ(FindTypeTreeNode(root, "tags.Array.data")->m_Type, "string");
    // Layers 7 and 8 are the two sides of the border between built-in and user layers; the flag
    // that blocks editing is set on the first and not on the second.
    EXPECT_EQ(FindTypeTreeNode(root, "Builtin Layer 7")->m_MetaFlag & kMetaNotEditable, uint32_t(kMetaNotEditable));
    EXPECT_EQ(FindTypeTreeNode(root, "User Layer 8")->m_MetaFlag & kMetaNotEditable, 0u);
    const TypeTree* entry = FindTypeTreeNode(root, "m_SortingLayers.Array.data");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_Type, "SortingLayerEntry");
    EXPECT_EQ(FindTypeTreeNode(*entry, "userID")->m_Type, "unsigned int");
    EXPECT_EQ(FindTypeTreeNode(*entry, "uniqueID")->m_ByteSize, 4);
    EXPECT_TRUE(FindTypeTreeNode(*entry, "uniqueID")->m_MetaFlag & kMetaAlignAfter);
}

TEST_F(TagManagerTest, CorruptTagCountKeepsTheDefaults)
{
    CachedWriter w;
    // The stream ends after this count, so the refused length is all the manager gets. The
    // built-in tags and layers and one sorting layer must be there all the same.
    w.WriteInt32(-5);
    dynamic_array<uint8_t> bytes = w.GetBuffer();
    LogCapture log;
    Read(bytes);
    EXPECT_TRUE(log.Contains("Corrupt array length -5"));
    EXPECT_EQ(TagFromName("Player"), 6);
    EXPECT_EQ(LayerFromName("Default"), 0);
    EXPECT_EQ(tagManager->GetSortingLayers().size(), 1u);
}

TEST_F(ObjectModelTest, NamedObjectNameRoundTrips)
{
    // NamedObject is abstract; a concrete asset class derives from it.
    class TestAsset : public NamedObject
    {
    public:
        TestAsset() : NamedObject(kMemBaseObject, kCreateObjectDefault) {}
    };
    TestAsset asset;
    asset.SetName("Card Atlas");
    CachedWriter cache;
    BinaryStreamWriter writer(cache, 0);
    asset.WriteBinary(writer);
    // Four bytes of length, then ten characters padded to twelve.
    EXPECT_EQ(cache.GetPosition(), 4u + 12u);
    TestAsset back;
    CachedReader input(cache.GetData(), cache.GetPosition());
    BinaryStreamReader reader(input, 0);
    back.ReadBinary(reader);
    EXPECT_STREQ(back.GetName(), "Card Atlas");
    TypeTree root;
    TypeTreeBuilder builder(root, 0);
    back.DescribeFields(builder);
    EXPECT_EQ(FindTypeTreeNode(root, "m_Name")->m_Type, "string");
    EXPECT_EQ(FindTypeTreeNode(root, "m_Name")->m_MetaFlag & kMetaInner, uint32_t(kMetaInner));
}
