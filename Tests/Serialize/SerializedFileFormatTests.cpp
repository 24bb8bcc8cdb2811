// The file format and the stream form of the basic kinds, checked against
// bytes worked out by hand so that the reader and the writer cannot share
// one mistake unseen.
#include <algorithm>
#include <cstring>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Core/Serialize/MetadataBytes.h"
#include "Runtime/Core/Serialize/SerializedFile.h"
#include "Runtime/Core/Serialize/SerializedFileWriter.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Serialize/TypeTreeIO.h"
#include "SerializeTestSupport.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

// The string is the sole field, so the bytes Write gives are those of the string alone: 4 of
// count, 3 for "abc" and 1 of padding, 8 in all.
struct StringHolder
{
    EngineString m_Text;
    template <class T> void Transfer(T& t) { t.Transfer(m_Text, "m_Text"); }
};
// A bool takes one byte and the stream adds no padding of its own after it, so Transfer has to ask
// for it.
struct BoolThenInt
{
    bool m_Flag = true;
    int32_t m_Count = 5;
    template <class T> void Transfer(T& t)
    {
        t.Transfer(m_Flag, "m_Flag");
        // Without this call m_Count would start at byte 1 instead of byte 4, and the reader and
        // writer would have to agree on that other layout.
        t.Align();
        t.Transfer(m_Count, "m_Count");
    }
};
// There is no Align between the fields: the byte array pads itself. Its count and two bytes end at
// 6, and m_After starts at 8.
struct ByteList
{
    std::vector<uint8_t> m_Data{7, 8};
    // All its bytes are 0xFF, so they stand out from the zero padding before them.
    int32_t m_After = -1;
    template <class T> void Transfer(T& t)
    {
        t.Transfer(m_Data, "m_Data");
        t.Transfer(m_After, "m_After");
    }
};
struct Reference
{
    PPtr<Object> m_Ref;
    template <class T> void Transfer(T& t) { t.Transfer(m_Ref, "m_Ref"); }
};

// Runs the value's own Transfer against a fresh writer, so offsets and padding are counted from 0.
// The options choose the stored form, such as how a reference is written.
template <class T> Bytes Write(T& value, uint32_t options)
{
    CachedWriter cache;
    BinaryStreamWriter writer(cache, options);
    value.Transfer(writer);
    // The bytes are copied out because the cache that holds them ends with this function.
    return Bytes(cache.GetData(), cache.GetData() + cache.GetPosition());
}

// Metadata texts end in a zero byte and have no count. A string in an object's stream has a count
// instead, so for that form pass false and add the count, and any padding, as parts of their own.
Bytes Text(const char* s, bool withZero = true)
{
    Bytes b(s, s + std::strlen(s));
    if (withZero)
        b.push_back(0);
    return b;
}
// Shifts rather than a memory copy keep the result the same whatever the byte order of the
// machine: LE(0x4000) is 00 40 00 00.
Bytes LE(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
Bytes BE(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
// Each part is a Bytes of its own. In the lists below {0} is one zero byte, while Bytes(n, 0) with
// round brackets is n zero bytes.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
} // namespace

// Adds nothing to SerializeTest; it gives these tests a suite name of their own while keeping the
// base's set-up.
class SerializedFileFormatTest : public SerializeTest
{
};

TEST_F(SerializedFileFormatTest, StreamFormsMatchHandComputedBytes)
{
    StringHolder text;
    text.m_Text = "abc";
    BoolThenInt boolInt;
    ByteList bytes;
    Reference null;
    Reference byID;
    byID.m_Ref.SetInstanceID(42);

    // The values are written while this array is being initialised, so every field has to be set
    // above it.
    struct Case
    {
        const char* what;
        Bytes actual;
        Bytes expected;
    } cases[] = {
        {"string: count, bytes, padding", Write(text, 0), {3, 0, 0, 0, 'a', 'b', 'c', 0}},
        {"bool then int: padding after the bool", Write(boolInt, 0), {1, 0, 0, 0, 5, 0, 0, 0}},
        {"byte array padded after its last element", Write(bytes, 0), {2, 0, 0, 0, 7, 8, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"null reference in file form", Write(null, kTransferFileRefs), {0, 0, 0, 0, 0, 0, 0, 0}},
        {"reference in memory form: id then zero", Write(byID, 0), {42, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.actual) << c.what;
}

TEST_F(SerializedFileFormatTest, StoredTypeTreeMatchesHandComputedBytesAndReadsBack)
{
    TypeTree root;
    root.m_Type = "TestX";
    root.m_Name = "Base";
    root.m_ByteSize = 4;
    root.m_Index = 0;
    // The child lives inside root and is filled in through this reference, so writing root below
    // writes both nodes.
    TypeTree& child = root.AddChild();
    child.m_Type = "int";
    child.m_Name = "m_A";
    child.m_ByteSize = 4;
    child.m_Index = 1;
    child.m_MetaFlag = kMetaAlignAfter;

    Bytes stored;
    MetadataWriter out(stored, false);
    WriteTypeTree(root, out);
    // A node is its type and name texts, then six words. The first two are size and index, the
    // fifth is the meta flag and the last is the child count; children follow their parent
    // directly.
    Bytes expected = Cat({Text("TestX"), Text("Base"), LE(4), LE(0), LE(0), LE(1), LE(0), LE(1), Text("int"),
                          Text("m_A"), LE(4), LE(1), LE(0), LE(1), LE(0x4000), LE(0)});
    EXPECT_EQ(expected, stored);

    MetadataReader in(stored.data(), uint32_t(stored.size()), false);
    TypeTree back;
    // This has to stop the test on failure, since front() below needs a child to be there.
    ASSERT_TRUE(ReadTypeTree(in, back));
    EXPECT_TRUE(TypeTreesEqual(root, back));
    // The flag and the index are checked by themselves, so the test does not rest on
    // TypeTreesEqual comparing them.
    EXPECT_EQ(kMetaAlignAfter, back.m_Children.front().m_MetaFlag);
    EXPECT_EQ(1, back.m_Children.front().m_Index);

    // A child count beyond the bytes left is refused before anything is made.
    Bytes lying = stored;
    // The root's child count follows its two texts (6 + 5 bytes) and five words (20), at byte 31.
    // Its low byte turns from 1 into 255, while 32 bytes are left after it.
    lying[std::strlen("TestX") + 1 + std::strlen("Base") + 1 + 20] = 0xFF;
    MetadataReader bad(lying.data(), uint32_t(lying.size()), false);
    TypeTree none;
    EXPECT_FALSE(ReadTypeTree(bad, none));
}

TEST_F(SerializedFileFormatTest, EmptyFileHeaderAndMetadataMatchHandComputedBytes)
{
    SerializedFileWriter writer;
    Bytes file;
    // The header's words are big-endian even though this file's metadata is little-endian. With no
    // objects the file ends where its data would start, so file size and data offset are both 64.
    writer.WriteToBuffer(file);
    // Metadata: "4.3.1f1\0", target 9, no type trees, short ids, no objects,
    // no externals, an empty trailing text: 8 + 4 * 5 + 1 = 29 bytes. The
    // data starts at 20 + 29 rounded up to 16 = 64.
    Bytes expected = Cat({BE(29),
                          BE(64),
                          BE(9),
                          BE(64),
                          {0, 0, 0, 0},
                          Text("4.3.1f1"),
                          LE(9),
                          LE(0),
                          LE(0),
                          LE(0),
                          LE(0),
                          {0},
                          Bytes(64 - 49, 0)});
    EXPECT_EQ(expected, file);
}

TEST_F(SerializedFileFormatTest, ObjectTableAndExternalsMatchHandComputedBytes)
{
    SerializedFileWriter writer;
    const uint8_t second[] = {1, 2, 3, 4, 5};
    const uint8_t first[] = {9, 9, 9, 9};
    // Path 7 is added before path 3 on purpose: the table and the data are both expected in path
    // id order, not in the order of the calls.
    writer.AddObject(7, 200, second, sizeof(second));
    writer.AddObject(3, 1, first, sizeof(first));
    FileIdentifier external;
    external.pathName = "sharedassets0.assets";
    writer.AddExternal(external);
    Bytes file;
    writer.WriteToBuffer(file);

    Bytes metadata = Cat({Text("4.3.1f1"),
                          LE(9),
                          LE(0),
                          LE(0),
                          LE(2),
                          // path 3 at 0, 4 bytes, type 1, class 1, live
                          LE(3),
                          LE(0),
                          LE(4),
                          LE(1),
                          {1, 0, 0, 0},
                          // path 7 at 8 (8-byte placement), 5 bytes
                          LE(7),
                          LE(8),
                          LE(5),
                          LE(200),
                          {200, 0, 0, 0},
                          // one external: empty text, zero GUID, type 0, path
                          LE(1),
                          {0},
                          LE(0),
                          LE(0),
                          LE(0),
                          LE(0),
                          LE(0),
                          Text("sharedassets0.assets"),
                          {0}});
    // The metadata is 111 bytes, so (20 + 111 + 15) rounded down to a multiple of 16 gives 144.
    // The data ends 13 bytes later, at 8 + 5, with no padding after the last object.
    const uint32_t dataOffset = uint32_t((20 + metadata.size() + 15) & ~size_t(15));
    Bytes expected = Cat({BE(uint32_t(metadata.size())),
                          BE(dataOffset + 13),
                          BE(9),
                          BE(dataOffset),
                          {0, 0, 0, 0},
                          metadata,
                          Bytes(dataOffset - 20 - metadata.size(), 0),
                          {9, 9, 9, 9, 0, 0, 0, 0},
                          {1, 2, 3, 4, 5}});
    EXPECT_EQ(expected, file);
}

TEST_F(SerializedFileFormatTest, BigEndianAndLongIDFormsMatchHandComputedBytes)
{
    SerializedFileWriter bigEndian(true);
    bigEndian.SetLongIDs(true);
    const uint8_t data[4] = {1, 2, 3, 4};
    bigEndian.AddObject(6, 202, data, 4);
    Bytes file;
    bigEndian.WriteToBuffer(file);
    // Metadata words big-endian; a long path id has its low word second.
    Bytes metadata = Cat(
        {Text("4.3.1f1"), BE(9), BE(0), BE(1), BE(1), BE(0), BE(6), BE(0), BE(4), BE(202), {0, 202, 0, 0}, BE(0), {0}});
    // The 53, 73 and 80 below are written out as numbers and hold for this size alone. The entry's
    // last four bytes are {0, 202, 0, 0} because the class is a 16-bit value swapped by itself,
    // not half of a swapped word.
    ASSERT_EQ(53u, metadata.size());
    Bytes expected = Cat({BE(53), BE(80 + 4), BE(9), BE(80), {1, 0, 0, 0}, metadata, Bytes(80 - 73, 0), {1, 2, 3, 4}});
    EXPECT_EQ(expected, file);

    SerializedFileWriter littleEndian;
    littleEndian.SetLongIDs(true);
    littleEndian.AddObject(6, 202, data, 4);
    littleEndian.WriteToBuffer(file);
    // In a little-endian file the low word comes first.
    Bytes entry = Cat({LE(6), LE(0), LE(0), LE(4), LE(202), {202, 0, 0, 0}});
    // Just the entry's 24 bytes are looked for, wherever they lie, since the layout around them is
    // covered by the tests above.
    EXPECT_TRUE(std::search(file.begin(), file.end(), entry.begin(), entry.end()) != file.end());
}

TEST_F(SerializedFileFormatTest, GameObjectMatchesHandComputedBytes)
{
    Korva::GameObject* go = MakeTestGameObject("Cube");
    Transform* transform = AddTestTransform(*go);
    CachedWriter cache;
    // Options of 0 write references in memory form, which is why the transform's instance id, then
    // a zero word, is expected below.
    BinaryStreamWriter writer(cache, 0);
    go->WriteBinary(writer);
    Bytes actual(cache.GetData(), cache.GetData() + cache.GetPosition());
    // Taken from the object, so the test holds whichever state a new game object starts in.
    const uint8_t active = go->IsSelfActive() ? 1 : 0;
    // Components (count, then class id and reference per entry), layer,
    // name, tag (2 bytes), own active flag (1 byte).
    Bytes expected = Cat({LE(1),
                          LE(4),
                          LE(uint32_t(transform->GetInstanceID())),
                          LE(0),
                          LE(0),
                          LE(4),
                          Text("Cube", false),
                          {0, 0},
                          {active}});
    // "Cube" fills four bytes exactly, so no padding follows the name, and none follows the tag or
    // the flag: 31 bytes in all.
    EXPECT_EQ(expected, actual);
}

TEST_F(SerializedFileFormatTest, TypelessDataInEveryPass)
{
    const uint8_t blob[3] = {0xA, 0xB, 0xC};
    CachedWriter cache;
    BinaryStreamWriter writer(cache, 0);
    writer.WriteArraySize(3);
    // This call writes the bytes and their padding but not the count, which has to be written
    // first.
    writer.VisitTypelessData(3, blob);
    Bytes written(cache.GetData(), cache.GetData() + cache.GetPosition());
    EXPECT_EQ(Bytes({3, 0, 0, 0, 0xA, 0xB, 0xC, 0}), written) << "count, bytes, padding";

    CachedReader in(written.data(), written.size());
    BinaryStreamReader reader(in, 0);
    uint8_t back[3] = {0, 0, 0};
    uint32_t length = uint32_t(reader.ReadArraySize());
    reader.VisitTypelessData(length, back);
    // The position is 8 and not 7 because the read also steps over the padding byte.
    EXPECT_EQ(8u, in.GetPosition());
    EXPECT_EQ(0xC, back[2]);
    CachedReader odd(written.data(), written.size());
    BinaryStreamReader oddReader(odd, 0);
    // Moves to an odd position, where any alignment would show as a jump from 1 to 4.
    odd.ReadUInt8();
    oddReader.VisitTypelessData(0, nullptr);
    EXPECT_EQ(1u, odd.GetPosition()) << "a length of 0 reads nothing and does not align";

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    builder.BeginNode("Base", "Blob", nullptr, 0);
    builder.VisitTypelessData(3, "m_Data", 0);
    EXPECT_TRUE(builder.HasTypelessData());
    // Clears the builder's flag and leaves the tree alone: the node is still found below.
    builder.ClearBlobFlag();
    EXPECT_FALSE(builder.HasTypelessData());
    builder.EndNode();
    // The path starts below the root, so "Base" is not part of it, and a dot leads to a nested
    // node.
    const TypeTree* node = FindTypeTreeNode(tree, "m_Data");
    ASSERT_NE(nullptr, node);
    EXPECT_EQ("TypelessData", std::string(node->m_Type.c_str()));
    // The size is -1 although 3 bytes were visited, as the length belongs to the object and not to
    // its type.
    EXPECT_EQ(-1, node->m_ByteSize);
    EXPECT_TRUE(node->m_MetaFlag & kMetaAlignAfter);
    EXPECT_EQ(1, FindTypeTreeNode(tree, "m_Data.data")->m_ByteSize);
}
