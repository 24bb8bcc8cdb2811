#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Player/Loading/CloneObject.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"
#include "Tests/TempFolders.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

Bytes LE(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
Bytes F(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return LE(bits);
}
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The script instance's fields alone, as the write pass gives them (memory
// form: references as instance ids).
Bytes WriteFields(MonoBehaviour* behaviour)
{
    CachedWriter cache;
    BinaryStreamWriter writer(cache, 0);
    TransferScriptInstance(writer, behaviour->GetInstance(), behaviour->GetScriptClass());
    return Bytes(cache.GetData(), cache.GetData() + cache.GetPosition());
}

// Reads fields into the behaviour's instance; the bytes left unread.
size_t ReadFields(MonoBehaviour* behaviour, const Bytes& bytes, uint32_t options = 0)
{
    CachedReader cache(bytes.data(), bytes.size());
    BinaryStreamReader reader(cache, options);
    TransferScriptInstance(reader, behaviour->GetInstance(), behaviour->GetScriptClass());
    return cache.HasFailed() ? size_t(-1) : cache.GetRemaining();
}

void DescribeFields(MonoBehaviour* behaviour, TypeTree& tree)
{
    TypeTreeBuilder builder(tree, 0);
    behaviour->DescribeFields(builder);
}

std::string Describe(MonoBehaviour* behaviour)
{
    return ScriptingStringToStdString((MonoString*)CallOn(behaviour, "Describe"));
}

std::vector<std::string> ChildNames(const TypeTree& node)
{
    std::vector<std::string> names;
    for (const TypeTree& child : node.m_Children)
        names.push_back(child.m_Name.c_str());
    return names;
}

// Maps one instance id to another; records the meta flags seen.
struct MapOneID : GenerateIDFunctor
{
    int32_t from, to;
    std::vector<uint32_t> flags;
    std::vector<int32_t> seen;
    MapOneID(int32_t f, int32_t t) : from(f), to(t) {}
    int32_t GenerateInstanceID(int32_t id, uint32_t metaFlags) override
    {
        seen.push_back(id);
        flags.push_back(metaFlags);
        return id == from ? to : id;
    }
};
} // namespace

TEST(ScriptFieldTransfer, FieldBytesMatchHandComputedLayout)
{
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("FieldLayout");
    CallOn(behaviour, "Fill");

    Bytes matrix;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            matrix = Cat({matrix, F(row == 0 && column == 1 ? 5.0f : 0.0f)});
    Bytes expected = Cat({{1, 0, 0, 0},   // bool, padded to 4
                          LE(0x01020304), // int
                          LE(3),
                          {'a', 'b', 'c', 0}, // string, aligned
                          {7, 0, 0, 0},       // enum over byte, padded
                          LE(70000),          // enum over int
                          F(1),
                          F(2),
                          F(3),             // Vector3
                          {10, 20, 30, 40}, // Color32 straight after, no padding
                          matrix,           // e00, e01 (= m01), ... row by row
                          LE(uint32_t(object.id)),
                          LE(0)}); // reference
    EXPECT_EQ(expected, WriteFields(behaviour));
}

TEST(ScriptFieldTransfer, ComponentDescribesHeaderThenFields)
{
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("FieldLayout");
    TypeTree tree;
    DescribeFields(behaviour, tree);
    EXPECT_EQ("Base", std::string(tree.m_Name.c_str()));
    EXPECT_EQ("MonoBehaviour", std::string(tree.m_Type.c_str()));
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Script", "m_Name", "flag", "number", "text",
                                        "byteKind", "intKind", "position", "tint", "matrix", "target"}),
              ChildNames(tree));

    struct Row
    {
        const char* path;
        const char* type;
        uint32_t meta;
        int32_t byteSize;
    };
    const Row rows[] = {
        {"m_Script", "PPtr<MonoScript>", 0, 8},
        {"m_Name", "string", kMetaInner | kMetaAlignAfter, -1},
        {"flag", "UInt8", 0x900 | kMetaAlignAfter, 1},
        {"number", "int", 0x800, 4},
        {"text", "string", 0x800, -1},
        {"text.Array", "Array", 0x801 | kMetaAlignAfter, -1},
        {"byteKind", "UInt8", 0x800 | kMetaAlignAfter, 1},
        {"intKind", "int", 0x800, 4},
        {"position", "Vector3f", 0x200800, 12},
        {"position.z", "float", 0x200800, 4},
        {"tint", "ColorRGBA", 0x800, 4},
        {"tint.rgba", "unsigned int", 0x800, 4},
        {"matrix", "Matrix4x4f", 0x800, 64},
        {"matrix.e01", "float", 0x800, 4},
        {"target", "PPtr<$GameObject>", 0x800, 8},
        {"target.m_PathID", "int", 0x801, 4},
    };
    for (const Row& row : rows)
    {
        const TypeTree* node = FindTypeTreeNode(tree, row.path);
        ASSERT_NE(nullptr, node) << row.path;
        EXPECT_EQ(row.type, std::string(node->m_Type.c_str())) << row.path;
        EXPECT_EQ(row.meta, node->m_MetaFlag & ~uint32_t(kMetaChildAligns)) << row.path;
        EXPECT_EQ(row.byteSize, node->m_ByteSize) << row.path;
    }
}

TEST(ScriptFieldTransfer, WholeComponentRoundTripsThroughItsOwnPasses)
{
    TestGameObject object;
    MonoBehaviour* source = object.AddScript("AllFieldKinds");
    MonoBehaviour* target = object.AddScript("AllFieldKinds");
    CallOn(source, "Fill");

    CachedWriter cache;
    BinaryStreamWriter writer(cache, 0);
    source->WriteBinary(writer);
    Bytes bytes(cache.GetData(), cache.GetData() + cache.GetPosition());
    // Taken after the write, which fills null nested elements of the source.
    std::string filled = Describe(source);
    // Header: game object, enabled (padded), script, empty name.
    Bytes header =
        Cat({LE(uint32_t(object.id)), LE(0), {1, 0, 0, 0}, LE(uint32_t(source->GetScriptInstanceID())), LE(0), LE(0)});
    ASSERT_GE(bytes.size(), header.size());
    EXPECT_EQ(header, Bytes(bytes.begin(), bytes.begin() + header.size()));

    CachedReader input(bytes.data(), bytes.size());
    BinaryStreamReader reader(input, 0);
    target->ReadBinary(reader);
    EXPECT_FALSE(input.HasFailed());
    EXPECT_EQ(0u, input.GetRemaining());

    // The references the source held to itself point at the source still:
    // reading copies ids, remapping is what moves them.
    std::string read = Describe(target);
    EXPECT_EQ(filled, read);
    // Spot checks of the text form itself, so the comparison cannot pass on
    // two empty answers.
    EXPECT_NE(std::string::npos, read.find("h\u00e9llo"));
    EXPECT_NE(std::string::npos, read.find("['a' '' 'ccc' ]")); // the null element reads as ""
    EXPECT_NE(std::string::npos, read.find("[GameObject#" + std::to_string(object.id) + " null ]"));
    EXPECT_NE(std::string::npos, read.find("[{1,'',3,null} {11,'',3,null} ]")) << read;
    EXPECT_NE(std::string::npos, read.find("[{[4 5 ],{11,'',3,null}} ]")) << read;
    EXPECT_NE(std::string::npos, read.find("|null|[1 2 3 ]|")) << read; // the class that is not serialisable
    TypeTree tree;
    DescribeFields(source, tree);
    EXPECT_EQ(nullptr, FindTypeTreeNode(tree, "notSerializable"));
    EXPECT_NE(std::string::npos, read.find("AllFieldKinds#" + std::to_string(source->GetInstanceID())));
}

TEST(ScriptFieldTransfer, OnlySelectedFieldsTakePart)
{
    TestGameObject object;
    MonoBehaviour* skipped = object.AddScript("SkippedFields");
    TypeTree tree;
    size_t written = 0;
    std::string logged;
    {
        LogCapture log;
        DescribeFields(skipped, tree);
        written = WriteFields(skipped).size();
        logged = log.Text();
    }
    // A field of the script's own class is a reference to a script
    // component, not a nested class.
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Script", "m_Name", "first", "marked", "self",
                                        "last"}),
              ChildNames(tree));
    EXPECT_EQ(20u, written);
    // Once for the describe pass, once for the write pass.
    EXPECT_EQ(2, CountOccurrences(logged, "Unsupported enum type 'KorvaTests.LongKind' used for field 'longKind' "
                                          "in class 'SkippedFields'"))
        << logged;

    // Base class first; each class's attribute governs its own privates.
    MonoBehaviour* derived = object.AddScript("SerializeDerived");
    TypeTree derivedTree;
    DescribeFields(derived, derivedTree);
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Script", "m_Name", "baseValue", "derivedValue",
                                        "derivedPrivate", "derivedProtected"}),
              ChildNames(derivedTree));
}

TEST(ScriptFieldTransfer, ListsArraysAndEmptyFields)
{
    TestGameObject object;
    MonoBehaviour* source = object.AddScript("ListCapacity");
    MonoBehaviour* target = object.AddScript("ListCapacity");
    CallOn(source, "Fill");
    EXPECT_EQ("3/8 null null null 5", Describe(source));

    Bytes expected = Cat({LE(3),
                          LE(7),
                          LE(8),
                          LE(9), // list: its size, not its capacity
                          LE(0), // null array: count 0
                          LE(0), // null string: empty
                          LE(0), // null list: made, empty
                          LE(5),
                          {1, 0, 1, 1, 0, 0, 0, 0}}); // 5 bools and 3 bytes of padding
    Bytes bytes = WriteFields(source);
    EXPECT_EQ(expected, bytes);
    EXPECT_EQ(0u, ReadFields(target, bytes));
    EXPECT_EQ("3/3 len0 '' count0 5", Describe(target));

    TypeTree tree;
    DescribeFields(source, tree);
    const TypeTree* flags = FindTypeTreeNode(tree, "flags");
    ASSERT_NE(nullptr, flags);
    EXPECT_EQ("vector", std::string(flags->m_Type.c_str()));
    EXPECT_EQ(0x900u, flags->m_MetaFlag & 0xFFFu);
    const TypeTree* data = FindTypeTreeNode(tree, "flags.Array.data");
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("UInt8", std::string(data->m_Type.c_str()));
    EXPECT_NE(0u, FindTypeTreeNode(tree, "flags.Array")->m_MetaFlag & kMetaAlignAfter);
}

TEST(ScriptFieldTransfer, NestedListKeepsItsItemsArrayWhenItFits)
{
    TestGameObject object;
    MonoBehaviour* target = object.AddScript("NestedListReuse");
    // Two stored elements, read into a list of capacity 4 holding one.
    Bytes bytes = Cat({LE(2), LE(5), LE(0), LE(6), LE(0)});
    CallOn(target, "Prepare");
    CallOn(target, "Remember");
    EXPECT_EQ(0u, ReadFields(target, bytes));
    EXPECT_EQ("size 2 same True first True values 5,6", Describe(target));
}

TEST(ScriptFieldTransfer, NestingStopsBelowTheEighthLevel)
{
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("DeepNesting");
    TypeTree tree;
    DescribeFields(behaviour, tree);
    std::string path = "root";
    for (int level = 1; level <= 8; ++level)
    {
        const TypeTree* node = FindTypeTreeNode(tree, path.c_str());
        ASSERT_NE(nullptr, node) << path;
        EXPECT_EQ("Level" + std::to_string(level), std::string(node->m_Type.c_str()));
        std::vector<std::string> expected{"a" + std::to_string(level), "next"};
        if (level == 8)
            expected = {"a8"}; // an array of the ninth level is skipped; its plain field ends the class
        EXPECT_EQ(expected, ChildNames(*node)) << path;
        path += ".next";
    }
    EXPECT_NE(nullptr, FindTypeTreeNode(tree, "tail"));
    // Eight ints, then the tail: the stream agrees with the layout.
    EXPECT_EQ(36u, WriteFields(behaviour).size());
    Bytes bytes = WriteFields(behaviour);
    EXPECT_EQ(0u, ReadFields(behaviour, bytes));
}

TEST(ScriptFieldTransfer, RemapMovesReferencesAndMarksThemAsScriptFields)
{
    TestGameObject object;
    TestGameObject other("Other");
    MonoBehaviour* behaviour = object.AddScript("FieldLayout");
    CallOn(behaviour, "Fill");
    Korva::GameObject* from = object.go;
    Korva::GameObject* to = other.go;

    MapOneID map(from->GetInstanceID(), to->GetInstanceID());
    ReferenceRemapper remapper(0, true);
    remapper.SetGenerateIDFunctor(&map);
    TransferScriptInstance(remapper, behaviour->GetInstance(), behaviour->GetScriptClass());
    ASSERT_EQ(1u, map.seen.size());
    EXPECT_EQ(0x800u, map.flags[0]);
    Bytes bytes = WriteFields(behaviour);
    Bytes reference(bytes.end() - 8, bytes.end());
    EXPECT_EQ(Cat({LE(uint32_t(to->GetInstanceID())), LE(0)}), reference);

    // Arrays of references are visited as well.
    MonoBehaviour* all = object.AddScript("AllFieldKinds");
    CallOn(all, "Fill");
    MapOneID arrays(from->GetInstanceID(), to->GetInstanceID());
    ReferenceRemapper second(0, true);
    second.SetGenerateIDFunctor(&arrays);
    TransferScriptInstance(second, all->GetInstance(), all->GetScriptClass());
    // owner, other, then the two elements of the game-object array.
    EXPECT_EQ((std::vector<int32_t>{object.id, all->GetInstanceID(), object.id, 0}), arrays.seen);
    std::string remapped = Describe(all);
    EXPECT_NE(std::string::npos, remapped.find("|GameObject#" + std::to_string(other.id) + "|")) << remapped;
    EXPECT_NE(std::string::npos, remapped.find("[GameObject#" + std::to_string(other.id) + " null ]")) << remapped;
}

// The clone's script: the last script component of the copied object.
static MonoBehaviour* LastScriptOf(Korva::GameObject& copy)
{
    MonoBehaviour* script = nullptr;
    for (int i = 0; i < copy.GetComponentCount(); ++i)
        if (MonoBehaviour* b = CastToClass<MonoBehaviour>(copy.GetComponentPtrAtIndex(i)))
            script = b;
    return script;
}

TEST(ScriptFieldTransfer, CloneCopiesFieldsAndMovesInnerReferencesToTheCopy)
{
    TestGameObject object;
    MonoBehaviour* source = object.AddScript("FieldLayout");
    CallOn(source, "Fill");
    Korva::GameObject* copy = CastToClass<Korva::GameObject>(CloneObject(*object.go));
    ASSERT_NE(nullptr, copy);
    MonoBehaviour* cloned = LastScriptOf(*copy);
    ASSERT_NE(nullptr, cloned);
    Bytes original = WriteFields(source);
    Bytes copied = WriteFields(cloned);
    ASSERT_EQ(original.size(), copied.size());
    // Every value equal but the reference, which names the copy.
    EXPECT_EQ(Bytes(original.begin(), original.end() - 8), Bytes(copied.begin(), copied.end() - 8));
    EXPECT_EQ(Cat({LE(uint32_t(copy->GetInstanceID())), LE(0)}), Bytes(copied.end() - 8, copied.end()));
    DestroyObjectChecked(copy, false);
}

TEST(ScriptFieldTransfer, CorruptArrayCountIsRefused)
{
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("ListCapacity");
    LogCapture log;
    Bytes bytes = Cat({LE(0x7FFFFFF0), LE(1)});
    EXPECT_EQ(size_t(-1), ReadFields(behaviour, bytes));
    EXPECT_NE(std::string::npos, log.Text().find("Corrupt script array length 2147483632"));
}

// Every cut of a stream holding each field kind fails the read cleanly: no
// read past the bytes, no field left half-made for the next read.
TEST(ScriptFieldTransfer, CutStreamsFailAtEveryLength)
{
    TestGameObject object;
    MonoBehaviour* source = object.AddScript("AllFieldKinds");
    CallOn(source, "Fill");
    const Bytes bytes = WriteFields(source);
    ASSERT_GT(bytes.size(), 100u);
    MonoBehaviour* target = object.AddScript("AllFieldKinds");
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        LogCapture log;
        EXPECT_EQ(size_t(-1), ReadFields(target, Bytes(bytes.begin(), bytes.begin() + length))) << length;
    }
    EXPECT_EQ(0u, ReadFields(target, bytes));
    EXPECT_EQ(bytes, WriteFields(target));
}

TEST(ScriptFieldTransfer, DataBuilderWritesScriptFieldsThatLoadBack)
{
    const TempFolder made("korva-fields-");
    ASSERT_TRUE(made.Made());
    const std::string folder = made.Path();
    CreatePathNamePersistentManager();
    SetBaseFolder(folder);
    const char* text = "file fieldlevel\n"
                       "object 1 MonoScript\n"
                       "  m_Name = \"FieldLayout\"\n"
                       "  m_ClassName = \"FieldLayout\"\n"
                       "  m_Namespace = \"KorvaTests\"\n"
                       "  m_AssemblyName = \"ScriptingTestScripts.dll\"\n"
                       "object 2 GameObject\n"
                       "  m_Name = \"Holder\"\n"
                       "  component 3\n"
                       "object 3 MonoBehaviour\n"
                       "  m_Script = ref 1\n"
                       "  flag = 1\n"
                       "  number = 77\n"
                       "  text = \"built\"\n"
                       "  intKind = 70000\n"
                       "  position.y = 2.5\n"
                       "  target = ref 2\n";
    DataDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataDescription(text, "fields.txt", description, error)) << error;
    ASSERT_TRUE(BuildDataFolder(description, "fields.txt", folder, error)) << error;

    // Read back by a fresh persistent manager, as the player loads.
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    PersistentManager& pm = *GetPersistentManagerInstance();
    Korva::GameObject* holder =
        CastToClass<Korva::GameObject>(ObjectFromInstanceID(pm.InstanceIDForPath("fieldlevel", 2)));
    ASSERT_NE(nullptr, holder);
    ASSERT_EQ(1, holder->GetComponentCount());
    MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(holder->GetComponentPtrAtIndex(0));
    ASSERT_NE(nullptr, behaviour);
    ASSERT_TRUE(behaviour->IsInstanceLinked());
    Bytes expected = Cat({{1, 0, 0, 0},
                          LE(77),
                          LE(5),
                          {'b', 'u', 'i', 'l', 't', 0, 0, 0},
                          {0, 0, 0, 0},
                          LE(70000),
                          F(0),
                          F(2.5f),
                          F(0),
                          {0, 0, 0, 0},
                          Bytes(64, 0),
                          LE(uint32_t(holder->GetInstanceID())),
                          LE(0)});
    EXPECT_EQ(expected, WriteFields(behaviour));

    MonoScript* script = behaviour->GetScript();
    DestroyObjectChecked(holder, false);
    DestroyTestObject(script);
    CleanupPersistentManager();
    MonoBehaviour::RegisterFieldRenames();
    ClearBaseFolder();
}

TEST(ScriptFieldTransfer, ValueTypesUseTheEngineLayouts)
{
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("AllFieldKinds");
    TypeTree tree;
    DescribeFields(behaviour, tree);
    struct Row
    {
        const char* path;
        const char* type;
        uint32_t meta;
        int32_t byteSize;
    };
    // Children take their parents' flags, so array elements carry 0x800.
    const Row rows[] = {
        {"v2", "Vector2f", 0x200800, 8},
        {"v4", "Vector4f", 0x200800, 16},
        {"area", "Rectf", 0x800, 16},
        {"area.height", "float", 0x800, 4},
        {"rotation", "Quaternionf", 0x200800, 16},
        {"bounds", "AABB", 0x800, 24},
        {"bounds.m_Center", "Vector3f", 0x200800, 12},
        {"bounds.m_Extent.z", "float", 0x200800, 4},
        {"color", "ColorRGBA", 0x200800, 16},
        {"color.a", "float", 0x200801, 4},
        {"mask", "BitField", 0x800, 4},
        {"mask.m_Bits", "unsigned int", 0x800, 4},
        {"small", "UInt8", 0x800 | kMetaAlignAfter, 1},
        {"precise", "double", 0x800, 8},
        {"owner", "PPtr<$GameObject>", 0x800, 8},
        {"other", "PPtr<$AllFieldKinds>", 0x800, 8},
        {"inner", "Inner", 0x800, -1},
        {"inner.value", "int", 0x800, 4},
        {"points.Array.data", "Vector3f", 0x200800, 12},
        {"tints.Array.data", "ColorRGBA", 0x800, 4},
        {"kinds.Array.data", "int", 0x800, 4},
        {"objects.Array.data", "PPtr<$GameObject>", 0x800, 8},
        {"inners", "Inner", 0x800, -1},
        {"inners.Array.data", "Generic Mono", 0x800, -1},
        {"inners.Array.data.value", "int", 0x800, 4},
        {"names.Array.data.Array", "Array", 0x801 | kMetaAlignAfter, -1},
        {"deep.Array.data.numbers", "vector", 0x800, -1},
    };
    for (const Row& row : rows)
    {
        const TypeTree* node = FindTypeTreeNode(tree, row.path);
        ASSERT_NE(nullptr, node) << row.path;
        EXPECT_EQ(row.type, std::string(node->m_Type.c_str())) << row.path;
        EXPECT_EQ(row.meta, node->m_MetaFlag & ~uint32_t(kMetaChildAligns)) << row.path;
        EXPECT_EQ(row.byteSize, node->m_ByteSize) << row.path;
    }
    // The self-typed field of a nested class is not walked, in arrays either.
    EXPECT_EQ(nullptr, FindTypeTreeNode(tree, "inners.Array.data.self"));
}

TEST(ScriptFieldTransfer, LoadingThreadReadFindsObjectsWithoutLoadingThem)
{
    TestGameObject object;
    MonoBehaviour* behaviour = object.AddScript("FieldLayout");
    Bytes bytes = WriteFields(behaviour);
    // An object in memory is found under the table's lock.
    Bytes present = Cat({Bytes(bytes.begin(), bytes.end() - 8), LE(uint32_t(object.id)), LE(0)});
    EXPECT_EQ(0u, ReadFields(behaviour, present, kTransferLoadingThread));
    EXPECT_EQ(present, WriteFields(behaviour));
    // An id no object and no file has reads as null.
    Bytes missing = Cat({Bytes(bytes.begin(), bytes.end() - 8), LE(0x3FFFFFF0), LE(0)});
    EXPECT_EQ(0u, ReadFields(behaviour, missing, kTransferLoadingThread));
    Bytes after = WriteFields(behaviour);
    EXPECT_EQ(Cat({LE(0), LE(0)}), Bytes(after.end() - 8, after.end()));
}

// A curve field crosses as the curve's own layout: its keys (time, value,
// both slopes), then the internal pre and post wrap codes; a null field is
// read into a new curve.
TEST(ScriptFieldTransfer, CurveFieldsCrossAsTheNativeCurve)
{
    TestGameObject object;
    MonoBehaviour* source = object.AddScript("CurveField");
    CallOn(source, "Fill");
    const Bytes expected = Cat({LE(5), LE(2), F(0), F(1), F(2), F(3), F(1), F(4), F(5), F(6),
                                LE(2),   // clamp before the first key
                                LE(1),   // repeat after the last
                                LE(9)}); // the next field straight after
    EXPECT_EQ(expected, WriteFields(source));

    MonoBehaviour* target = object.AddScript("CurveField");
    EXPECT_EQ("0 null 0", Describe(target));
    EXPECT_EQ(0u, ReadFields(target, expected));
    EXPECT_EQ("5 0:1 1:4 8/2 9", Describe(target));

    TypeTree tree;
    DescribeFields(target, tree);
    const TypeTree* curve = FindTypeTreeNode(tree, "curve");
    ASSERT_NE(nullptr, curve);
    EXPECT_EQ("AnimationCurve", std::string(curve->m_Type.c_str()));
    EXPECT_EQ(0x800u, curve->m_MetaFlag & 0x800u);
    EXPECT_EQ((std::vector<std::string>{"m_Curve", "m_PreInfinity", "m_PostInfinity"}), ChildNames(*curve));
    const TypeTree* key = FindTypeTreeNode(tree, "curve.m_Curve.Array.data");
    ASSERT_NE(nullptr, key);
    EXPECT_EQ("Keyframe", std::string(key->m_Type.c_str()));
    EXPECT_EQ((std::vector<std::string>{"time", "value", "inSlope", "outSlope"}), ChildNames(*key));
}

// A gradient field crosses as the native gradient's layout: eight colour
// keys as bytes, eight colour and eight alpha times in 1/65535, the two key
// counts and two bytes of padding. Keys given out of time order are stored
// sorted; a null field is read into a new gradient whose native half
// evaluates the keys read.
TEST(ScriptFieldTransfer, GradientFieldsCrossAsTheNativeGradient)
{
    TestGameObject object;
    MonoBehaviour* source = object.AddScript("GradientField");
    CallOn(source, "Fill");
    const Bytes zeroKeys = Cat({LE(0), LE(0), LE(0), LE(0), LE(0)});
    const Bytes expected = Cat({LE(5),
                                {0xFF, 0x00, 0x00, 0xFF}, // red, opaque
                                {0x00, 0xFF, 0x00, 0x33}, // green, alpha 0.2
                                {0x00, 0x00, 0xFF, 0x00}, // blue; the third alpha is unused
                                zeroKeys,
                                {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF}, // colour times 0, 0.5, 1
                                Bytes(10, 0),
                                {0x00, 0x00, 0xFF, 0xFF}, // alpha times 0, 1
                                Bytes(12, 0),
                                {3, 2, 0, 0}, // the key counts, then padding
                                LE(9)});
    EXPECT_EQ(expected, WriteFields(source));

    MonoBehaviour* target = object.AddScript("GradientField");
    EXPECT_EQ("0 null 0", Describe(target));
    EXPECT_EQ(0u, ReadFields(target, expected));
    // A quarter of the way is half-way between red and green; alpha is a
    // quarter of the way from 255 to 51.
    EXPECT_EQ("5 255,0,0@0 0,255,0@32768 0,0,255@65535 255@0 51@65535 127,127,0,204 9", Describe(target));
    EXPECT_EQ(expected, WriteFields(target));

    TypeTree tree;
    DescribeFields(target, tree);
    const TypeTree* gradient = FindTypeTreeNode(tree, "gradient");
    ASSERT_NE(nullptr, gradient);
    EXPECT_EQ("GradientNEW", std::string(gradient->m_Type.c_str()));
    EXPECT_EQ(0x800u, gradient->m_MetaFlag & 0x800u);
    const std::vector<std::string> names = ChildNames(*gradient);
    ASSERT_EQ(26u, names.size());
    EXPECT_EQ("key0", names[0]);
    EXPECT_EQ("ctime0", names[8]);
    EXPECT_EQ("atime7", names[23]);
    EXPECT_EQ("m_NumAlphaKeys", names[25]);
    EXPECT_EQ("ColorRGBA", std::string(FindTypeTreeNode(tree, "gradient.key0")->m_Type.c_str()));
    EXPECT_EQ("UInt16", std::string(FindTypeTreeNode(tree, "gradient.ctime0")->m_Type.c_str()));
    EXPECT_EQ("UInt8", std::string(FindTypeTreeNode(tree, "gradient.m_NumAlphaKeys")->m_Type.c_str()));
}

// The walk holds the instances, lists and arrays it fills across the calls
// that make objects: the constructors of the nested class run a full
// collection, in the middle of the instance's fields and between a list's
// elements, and every value still lands in the right object.
TEST(ScriptFieldTransfer, ACollectionInTheMiddleOfAWalkLosesNothing)
{
    TestGameObject object("Collected");
    MonoBehaviour* source = object.AddScript("CollectingWalk");
    CallOn(source, "Fill");
    const std::string filled = Describe(source);
    EXPECT_EQ("first text|inner=3|item 0=10,item 1=11,item 2=12,|a,bb,ccc|Collected,none,|2|last text", filled);
    const Bytes bytes = WriteFields(source);

    for (int pass = 0; pass < 3; ++pass)
    {
        MonoBehaviour* target = object.AddScript("CollectingWalk");
        const int before = UnboxInt(CallStatic("Collector", "Count"));
        ASSERT_EQ(0u, ReadFields(target, bytes));
        // One collection for the inner object and one per list element.
        EXPECT_EQ(before + 4, UnboxInt(CallStatic("Collector", "Count")));
        EXPECT_EQ(filled, Describe(target));
        EXPECT_EQ(bytes, WriteFields(target));
    }
}

// Style and offset fields cross as the native records' layouts: the name,
// eight states of a background reference and a colour, four offsets, the
// font reference and the text settings with their two alignments; a null
// field is read into a new object.
TEST(ScriptFieldTransfer, StyleAndOffsetArraysCrossAsTheNativeRecords)
{
    TestGameObject object;
    MonoBehaviour* source = object.AddScript("StyleArrayField");
    CallOn(source, "Fill");
    const Bytes written = WriteFields(source);
    // A style with the two-letter name takes 316 bytes, the default style
    // (empty name) 312; the null offset is written as zero offsets.
    const size_t stylesEnd = 4 + 316 + 312;
    ASSERT_EQ(stylesEnd + 4 + 32 + 4, written.size());
    EXPECT_EQ(LE(2), Bytes(written.begin(), written.begin() + 4));
    EXPECT_EQ(Cat({LE(2), LE(2), Bytes{'a', 'b', 0, 0}}), Bytes(written.begin(), written.begin() + 12));
    EXPECT_EQ(Cat({LE(2), LE(1), LE(2), LE(3), LE(4), LE(0), LE(0), LE(0), LE(0), LE(9)}),
              Bytes(written.begin() + stylesEnd, written.end()));

    MonoBehaviour* target = object.AddScript("StyleArrayField");
    EXPECT_EQ(0u, ReadFields(target, written));
    EXPECT_EQ("2 'ab' 14 '' 0 2 RectOffset (l:1 r:2 t:3 b:4) RectOffset (l:0 r:0 t:0 b:0) 9", Describe(target));
    EXPECT_EQ(written, WriteFields(target));

    // A damaged count is refused and leaves the arrays as they were.
    {
        LogCapture log;
        EXPECT_EQ(size_t(-1), ReadFields(target, Cat({LE(1000), LE(0)})));
        EXPECT_NE(std::string::npos, log.Text().find("Corrupt script array length 1000"));
    }
    EXPECT_EQ(0u, Describe(target).rfind("2 'ab' 14 '' 0 2 RectOffset (l:1 r:2 t:3 b:4) RectOffset (l:0 r:0 t:0 b:0) ", 0));

    TypeTree tree;
    DescribeFields(target, tree);
    const TypeTree* styles = FindTypeTreeNode(tree, "styles");
    ASSERT_NE(nullptr, styles);
    EXPECT_EQ("vector", std::string(styles->m_Type.c_str()));
    const TypeTree* style = FindTypeTreeNode(tree, "styles.Array.data");
    ASSERT_NE(nullptr, style);
    EXPECT_EQ("GUIStyle", std::string(style->m_Type.c_str()));
    EXPECT_EQ(26u, style->m_Children.size());
    const TypeTree* offset = FindTypeTreeNode(tree, "offsets.Array.data");
    ASSERT_NE(nullptr, offset);
    EXPECT_EQ((std::vector<std::string>{"m_Left", "m_Right", "m_Top", "m_Bottom"}), ChildNames(*offset));

    // A remap leaves no null element and no missing array behind; a style's
    // nine references are visited.
    MonoBehaviour* empty = object.AddScript("StyleArrayField");
    MapOneID remap(0, 0);
    ReferenceRemapper remapper(0, true);
    remapper.SetGenerateIDFunctor(&remap);
    TransferScriptInstance(remapper, source->GetInstance(), source->GetScriptClass());
    TransferScriptInstance(remapper, empty->GetInstance(), empty->GetScriptClass());
    EXPECT_EQ(18u, remap.seen.size());
    EXPECT_EQ("2 'ab' 14 '' 0 2 RectOffset (l:1 r:2 t:3 b:4) RectOffset (l:0 r:0 t:0 b:0) 9", Describe(source));
    EXPECT_EQ("0 0 0", Describe(empty));
}

TEST(ScriptFieldTransfer, StyleAndOffsetFieldsCrossAsTheNativeRecords)
{
    TestGameObject object;
    MonoBehaviour* source = object.AddScript("StyleField");
    CallOn(source, "Fill");
    const Bytes noReference = Cat({LE(0), LE(0)});
    const Bytes black = Cat({noReference, F(0), F(0), F(0), F(1)});
    const Bytes none = Cat({LE(0), LE(0), LE(0), LE(0)});
    const Bytes expected =
        Cat({LE(5), LE(2), Bytes{'a', 'b', 0, 0}, black, Cat({noReference, F(0.5f), F(0.25f), F(1), F(1)}), black, black,
             black, black, black, black, none, none, Cat({LE(1), LE(2), LE(3), LE(4)}), none,
             noReference,                    // font
             LE(14), LE(0), LE(0),           // size, style, alignment
             Bytes{1, 1, 0, 0},              // word wrap, rich text, padding
             LE(0), LE(0), F(6), F(7), F(0), F(0), // clipping, image position, content offset, fixed size
             Bytes{1, 1, 0, 0},              // stretch width and height, padding
             Cat({LE(uint32_t(-1)), LE(8), LE(9), LE(10)}), LE(9)});
    EXPECT_EQ(expected, WriteFields(source));

    MonoBehaviour* target = object.AddScript("StyleField");
    EXPECT_EQ("0 null 0", Describe(target));
    EXPECT_EQ(0u, ReadFields(target, expected));
    EXPECT_EQ("5 ab RGBA(0.500, 0.250, 1.000, 1.000) RectOffset (l:1 r:2 t:3 b:4) 14 True 7 TrueTrue "
              "RectOffset (l:-1 r:8 t:9 b:10) 9",
              Describe(target));

    TypeTree tree;
    DescribeFields(target, tree);
    const TypeTree* style = FindTypeTreeNode(tree, "style");
    ASSERT_NE(nullptr, style);
    EXPECT_EQ("GUIStyle", std::string(style->m_Type.c_str()));
    EXPECT_EQ(0x800u, style->m_MetaFlag & 0x800u);
    EXPECT_EQ(26u, style->m_Children.size());
    const TypeTree* background = FindTypeTreeNode(tree, "style.m_Normal.m_Background");
    ASSERT_NE(nullptr, background);
    EXPECT_EQ("PPtr<Texture2D>", std::string(background->m_Type.c_str()));
    const TypeTree* offset = FindTypeTreeNode(tree, "offset");
    ASSERT_NE(nullptr, offset);
    EXPECT_EQ((std::vector<std::string>{"m_Left", "m_Right", "m_Top", "m_Bottom"}), ChildNames(*offset));
}

// A clone's script fields end as the write, read and remap walks leave them,
// both for a class copied straight across and for one that keeps the walks:
// the walks are run by hand into a fresh instance, remapping the source's
// game object and component to the clone's, and the two are described. A
// class's base fields are copied with its own, and references to another
// game object and its script keep pointing at them.
TEST(ScriptFieldTransfer, CloneEndsWithTheFieldsTheWalksGive)
{
    struct Case
    {
        const char* script;
        bool fill;
        bool direct;
        bool described; // a text form of a constructed instance, and a game-object field
        bool outside;   // references to a script on a game object outside the clone
    };
    const Case cases[] = {
        {"DirectCopyKinds", true, true, true, false},    {"DirectCopyKinds", false, true, true, false},
        {"ListCapacity", true, true, false, false},      {"FieldLayout", true, true, false, false},
        {"AllFieldKinds", true, false, true, false},     {"AllFieldKinds", false, false, true, false},
        {"DirectCopyDerived", true, true, true, false},  {"DirectCopyDerived", true, true, true, true},
        {"DirectCopyDerived", false, true, true, false}, {"DirectCopyCurves", true, true, true, false},
        {"DirectCopyCurves", false, true, true, false},  {"CurveField", true, true, false, false},
        {"CurveField", false, true, false, false}};
    struct MapClone : GenerateIDFunctor
    {
        std::vector<std::pair<int32_t, int32_t>> pairs;
        int32_t GenerateInstanceID(int32_t id, uint32_t) override
        {
            for (const auto& p : pairs)
                if (p.first == id)
                    return p.second;
            return id;
        }
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.script) + (c.fill ? " filled" : " as constructed") +
                     (c.outside ? " reaching outside" : ""));
        TestGameObject object;
        MonoBehaviour* source = object.AddScript(c.script);
        if (c.fill)
            CallOn(source, "Fill");
        TestGameObject far("Far");
        MonoBehaviour* farScript = c.outside ? far.AddScript(c.script) : nullptr;
        if (farScript)
        {
            ScriptingArgumentList arguments;
            arguments.AddObject(farScript->GetInstance());
            CallOn(source, "Reach", &arguments);
        }
        EXPECT_EQ(c.direct, CanCopyScriptInstanceDirectly(source->GetScriptClass()));
        Korva::GameObject* copy = CastToClass<Korva::GameObject>(CloneObject(*object.go));
        ASSERT_NE(nullptr, copy);
        MonoBehaviour* cloned = LastScriptOf(*copy);
        ASSERT_NE(nullptr, cloned);

        TestGameObject other("Walked");
        MonoBehaviour* walked = other.AddScript(c.script);
        MapClone map;
        map.pairs = {{object.id, copy->GetInstanceID()}, {source->GetInstanceID(), cloned->GetInstanceID()}};
        ReferenceRemapper remapper(kTransferCopy, true);
        remapper.SetGenerateIDFunctor(&map);
        if (c.script == std::string("FieldLayout"))
        {
            // No text form: the fields' bytes, references as instance ids.
            EXPECT_EQ(0u, ReadFields(walked, WriteFields(source)));
            TransferScriptInstance(remapper, walked->GetInstance(), walked->GetScriptClass());
            EXPECT_EQ(WriteFields(walked), WriteFields(cloned));
        }
        else
        {
            const std::string constructed = c.described ? Describe(walked) : std::string();
            // The clone leaves its source as the write pass does (objects
            // made for null fields there too).
            const std::string sourceAfterClone = Describe(source);
            EXPECT_EQ(0u, ReadFields(walked, WriteFields(source)));
            EXPECT_EQ(sourceAfterClone, Describe(source));
            TransferScriptInstance(remapper, walked->GetInstance(), walked->GetScriptClass());
            const std::string copied = Describe(cloned);
            EXPECT_EQ(Describe(walked), copied);
            EXPECT_EQ(WriteFields(walked), WriteFields(cloned));
            if (c.fill && c.described)
            {
                EXPECT_NE(constructed, copied);
                EXPECT_NE(std::string::npos, copied.find("GameObject#" + std::to_string(copy->GetInstanceID())))
                    << copied;
            }
            if (c.script == std::string("DirectCopyCurves"))
            {
                // Each curve of the copy is its own, also where the source's
                // two fields share one.
                ScriptingArgumentList arguments;
                arguments.AddObject(source->GetInstance());
                EXPECT_FALSE(UnboxBool(CallOn(cloned, "SharesCurvesWith", &arguments)));
                EXPECT_NE(std::string::npos, copied.find("|False|")) << copied;
            }
            if (farScript)
            {
                EXPECT_NE(std::string::npos, copied.find("GameObject#" + std::to_string(far.id))) << copied;
                EXPECT_NE(std::string::npos,
                          copied.find(std::string(c.script) + "#" + std::to_string(farScript->GetInstanceID())))
                    << copied;
            }
        }
        DestroyObjectChecked(copy, false);
    }
}
