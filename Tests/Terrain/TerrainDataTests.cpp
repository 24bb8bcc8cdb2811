/*
 * Tests terrain data as a stored asset and as a live object: what it writes and reads back, how it
 * checks itself, whom it notifies and how it keeps its trees. The helpers pass objects through a
 * byte buffer in memory, so a test can compare, cut or alter the bytes before a blank object reads
 * them. Loading has two stages: ReadBinary can leave inconsistent data behind, and PostLoad then
 * replaces it with an empty terrain. Tests that look at damage therefore call CheckConsistency
 * between the two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Terrain/TerrainTestSupport.h"

namespace
{
float TerrainDataHills(float u, float v)
{
    // Lies between 0.25 and 0.85, so heights keep clear of both ends of the normalised range.
    return 0.5f + 0.25f * std::sin(u * 9.0f) * std::cos(v * 7.0f) + 0.1f * u;
}

// Returns the bytes by value, because the cache that collected them ends with this call.
dynamic_array<uint8_t> TerrainDataBytes(TerrainData& data)
{
    CachedWriter cache;
    BinaryStreamWriter writer(cache, 0);
    data.WriteBinary(writer);
    return cache.GetBuffer();
}

// Stops after the read and leaves PostLoad to the caller, so a test can inspect the data before it
// is repaired.
void TerrainDataRead(TerrainData& data, const dynamic_array<uint8_t>& bytes)
{
    CachedReader cache(bytes.data(), bytes.size(), "terrain.assets");
    BinaryStreamReader reader(cache, 0);
    data.ReadBinary(reader);
}

// Gives an object in its reset state, without PostLoad, ready to be read into. The caller must
// delete it.
TerrainData* TerrainDataBlank()
{
    TerrainData* data = static_cast<TerrainData*>(
        CreateObjectFromClassID(TerrainData::GetClassIDStatic(), 0, kMemTerrain, kCreateObjectDefault));
    data->Reset();
    return data;
}

// Looks at direct children only and needs the exact name. It returns null when there is no match,
// so deeper fields are reached one level at a time with a check between.
const TypeTree* TerrainDataChild(const TypeTree& node, const char* name)
{
    for (const TypeTree& child : node.m_Children)
        if (std::strcmp(child.m_Name.c_str(), name) == 0)
            return &child;
    return nullptr;
}

struct TerrainDataTest : ::testing::Test
{
    void SetUp() override
    {
        StartTerrainEngine();
        // The list is global and would otherwise still hold records from an earlier test.
        g_TerrainChanges.clear();
    }
    void TearDown() override { DestroyTerrainTestObjects(); }
};
} // namespace

TEST_F(TerrainDataTest, RoundTripIsBitExactAndAlignedAfterTheHeights)
{
    TerrainData* data = MakeTerrainData(33, Vector3f(64, 30, 64), &TerrainDataHills);
    TreePrototype prototype;
    data->GetTreeDatabase().GetTreePrototypes().push_back(prototype);
    TreeInstance tree;
    tree.position = Vector3f(0.25f, 0.5f, 0.75f);
    tree.color = ColorRGBA32(10, 20, 30, 40);
    // AddTree would replace y with the ground height; pushing directly keeps the 0.5 that the
    // bytes should carry.
    data->GetTreeDatabase().GetInstances().push_back(tree);
    const dynamic_array<uint8_t> bytes = TerrainDataBytes(*data);

    TerrainData* copy = TerrainDataBlank();
    // PostLoad is left out on purpose here: the copy must equal the source from the read alone.
    TerrainDataRead(*copy, bytes);
    EXPECT_EQ(data->GetHeightmap().GetRawHeights(), copy->GetHeightmap().GetRawHeights());
    // Writing the copy out again extends the comparison from the heights to the other stored
    // fields.
    const dynamic_array<uint8_t> again = TerrainDataBytes(*copy);
    ASSERT_EQ(bytes.size(), again.size());
    EXPECT_EQ(0, std::memcmp(bytes.data(), again.data(), bytes.size()));

    // 33 x 33 samples are an odd count of 2-byte values: the next field (the
    // error count) starts on a 4-byte boundary. Find it after the heights.
    const size_t samples = 33 * 33;
    size_t at = 0;
    // Steps by single bytes, so it assumes nothing about where the heights start. The count alone
    // could turn up by chance, so the samples behind it must match too.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
    {
        int32_t count;
        std::memcpy(&count, bytes.data() + i, 4);
        if (count == int32_t(samples) &&
            std::memcmp(bytes.data() + i + 4, data->GetHeightmap().GetRawHeights().data(), samples * 2) == 0)
        {
            // The samples take 1089 * 2 = 2178 bytes. If the count sits on a 4-byte boundary, 2
            // bytes of padding follow, and the loop below expects them to be zero.
            at = i + 4 + samples * 2;
            break;
        }
    }
    // Zero can stand for "not found", since a match puts the offset at 2182 or more.
    ASSERT_NE(0u, at);
    while (at % 4)
    {
        EXPECT_EQ(0, bytes[at]);
        ++at;
    }
    int32_t errors;
    std::memcpy(&errors, bytes.data() + at, 4);
    // The heightmap stores one error value per patch, so the count that follows the padding must
    // equal the patch count.
    EXPECT_EQ(data->GetHeightmap().GetPatchCount(), errors);
    DeleteObject(copy);
    DeleteObject(data);
}

TEST_F(TerrainDataTest, LayoutNamesAndRecordSizes)
{
    TerrainData* data = TerrainDataBlank();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    data->DescribeFields(builder);
    const TypeTree* detail = TerrainDataChild(tree, "m_DetailDatabase");
    ASSERT_NE(nullptr, detail);
    EXPECT_NE(nullptr, TerrainDataChild(*detail, "WavingGrassTint"));
    // This field goes into the layout without the usual prefix, so the prefixed spelling must not
    // be there.
    EXPECT_EQ(nullptr, TerrainDataChild(*detail, "m_WavingGrassTint"));
    EXPECT_TRUE(detail->m_MetaFlag & 1);
    struct Case
    {
        const char* table;
        const char* field;
        int bytes;
    };
    // The sizes are those of one stored element. Adding, dropping or retyping a field in one of
    // these records changes the number and fails here.
    const Case cases[] = {{"m_DetailDatabase", "m_TreeInstances", 32},
                          {"m_DetailDatabase", "m_DetailPrototypes", 84},
                          {"m_SplatDatabase", "m_Splats", 32},
                          {"m_DetailDatabase", "m_TreePrototypes", 12}};
    for (const Case& c : cases)
    {
        const TypeTree* table = TerrainDataChild(tree, c.table);
        const TypeTree* field = table ? TerrainDataChild(*table, c.field) : nullptr;
        ASSERT_NE(nullptr, field) << c.field;
        // An array field holds a node called Array, whose child called data describes one element;
        // the record size is read from that child.
        const TypeTree* array = TerrainDataChild(*field, "Array");
        ASSERT_NE(nullptr, array);
        const TypeTree* element = TerrainDataChild(*array, "data");
        ASSERT_NE(nullptr, element);
        EXPECT_EQ(c.bytes, element->m_ByteSize) << c.field;
    }
    DeleteObject(data);
}

TEST_F(TerrainDataTest, DamagedAssetsAreRefusedWithALine)
{
    TerrainData* source = MakeTerrainData(33, Vector3f(32, 10, 32), &TerrainDataHills);
    const dynamic_array<uint8_t> good = TerrainDataBytes(*source);
    // The stored width says 65 while 33 x 33 samples follow.
    dynamic_array<uint8_t> bad = good;
    int32_t width = 33;
    // Begins 24 bytes before the end, so an earlier value that happens to be 33 is left alone.
    // Only the first match is changed.
    for (size_t i = bad.size() - 12 - 12; i + 4 <= bad.size(); ++i)
        if (std::memcmp(bad.data() + i, &width, 4) == 0)
        {
            const int32_t wrong = 65;
            std::memcpy(bad.data() + i, &wrong, 4);
            break;
        }
    TerrainData* copy = TerrainDataBlank();
    copy->SetName("Broken");
    TerrainDataRead(*copy, bad);
    std::string reason;
    // The read itself accepts the wrong width, and the mismatch stays visible until PostLoad.
    EXPECT_FALSE(copy->CheckConsistency(reason));
    copy->PostLoad(0);
    // Replaced by an empty, consistent terrain: every query stays in bounds.
    EXPECT_TRUE(copy->CheckConsistency(reason)) << reason;
    // The stream claimed 65, so 33 here is the width of the empty replacement.
    EXPECT_EQ(33, copy->GetHeightmap().GetWidth());
    // (1, 1) is the far corner, the largest normalised position a query can ask for.
    EXPECT_EQ(0.0f, copy->GetHeightmap().GetInterpolatedHeight(1, 1));

    // Counts and indices that disagree with each other are refused too.
    const struct
    {
        const char* what;
        // Each function breaks one relation, for example five splat layers with a single control
        // texture where five layers need two. A plain function pointer is enough because the
        // lambdas capture nothing.
        void (*damage)(TerrainData&);
    } damages[] = {
        {"a tree naming a prototype the asset lacks",
         [](TerrainData& d)
         {
             TreeInstance t;
             t.index = 3;
             d.GetTreeDatabase().GetInstances().push_back(t);
         }},
        {"splat layers without their alphamap",
         [](TerrainData& d)
         { d.GetSplatDatabase().SetStoredLayers(std::vector<SplatPrototype>(5), std::vector<PPtr<Texture2D>>(1)); }},
        {"a detail patch naming a layer the asset lacks",
         [](TerrainData& d)
         {
             DetailDatabase& details = d.GetDetailDatabase();
             details.SetDetailResolution(16, 8);
             DetailPatch& patch = details.GetPatches()[0];
             // Valid layer indices end at size() - 1, so the size itself is the first one out of
             // range.
             patch.layerIndices.push_back(uint8_t(details.GetDetailPrototypes().size()));
             // One layer of an 8 x 8 patch has 64 counts. The amount is right, which leaves the
             // layer index as the only thing wrong.
             patch.numberOfObjects.assign(64, 1);
         }},
        {"a detail patch whose counts do not fill its layers",
         [](TerrainData& d)
         {
             DetailDatabase& details = d.GetDetailDatabase();
             details.SetDetailResolution(16, 8);
             // Counts come in blocks of 64 per layer, and 3 cannot fill one.
             details.GetPatches()[0].numberOfObjects.assign(3, 1);
         }},
    };
    for (const auto& c : damages)
    {
        // Each case reads the good bytes into a fresh object, so damage does not add up from one
        // case to the next.
        TerrainData* damaged = TerrainDataBlank();
        TerrainDataRead(*damaged, good);
        // Checked before the damage as well, so the refusal below can come only from the damage.
        EXPECT_TRUE(damaged->CheckConsistency(reason)) << c.what << ": " << reason;
        c.damage(*damaged);
        EXPECT_FALSE(damaged->CheckConsistency(reason)) << c.what;
        DeleteObject(damaged);
    }
    DeleteObject(copy);
    DeleteObject(source);
}

TEST_F(TerrainDataTest, UsersAndDestroyedFlagFirst)
{
    TerrainData* data = MakeTerrainData(33, Vector3f(32, 10, 32), nullptr);
    Korva::GameObject& a = MakeTerrainTestObject("A", Vector3f(0, 0, 0));
    Korva::GameObject& gone = MakeTerrainTestObject("Gone", Vector3f(0, 0, 0));
    AddTerrainChangeRecorder(a, data);
    data->AddUser(&a);
    data->AddUser(&a);
    EXPECT_TRUE(data->HasUser(&a));
    // Adding the same user twice keeps a single entry: the first removal returns 1 and the second
    // finds nothing.
    EXPECT_EQ(1, data->RemoveUser(&a));
    EXPECT_EQ(0, data->RemoveUser(&a));
    data->AddUser(&a);
    data->AddUser(&gone);
    const int32_t goneID = gone.GetInstanceID();
    // Destroys both objects while the data still lists them as users.
    DestroyTerrainTestObjects();
    // A destroyed user is skipped and stays listed (only RemoveUser drops it).
    data->NotifyUsers(kTreesChanged);
    EXPECT_TRUE(g_TerrainChanges.empty());
    (void)goneID;

    Korva::GameObject& b = MakeTerrainTestObject("B", Vector3f(0, 0, 0));
    AddTerrainChangeRecorder(b, data);
    data->AddUser(&b);
    // Drops whatever was recorded so far, so the records checked below come from the deletion.
    g_TerrainChanges.clear();
    DeleteObject(data);
    // The two destroyed users are still listed, yet only the recorder on the live object answers.
    ASSERT_EQ(1u, g_TerrainChanges.size());
    EXPECT_EQ(kDataDestroyed, g_TerrainChanges[0].flags);
    // The heightmap was still whole when the message arrived.
    EXPECT_EQ(33, g_TerrainChanges[0].heightmapWidth);
}

TEST_F(TerrainDataTest, TreeDatabaseFitsValidatesAndRemoves)
{
    TerrainData* data = MakeTerrainData(33, Vector3f(32, 10, 32), &TerrainDataHills);
    TreeDatabase& trees = data->GetTreeDatabase();
    trees.SetTreePrototypes(std::vector<TreePrototype>(3));
    TreeInstance t;
    t.position = Vector3f(0.5f, 0.9f, 0.5f);
    trees.AddTree(t);
    const Heightmap& map = data->GetHeightmap();
    // AddTree ignored the given 0.9 and put the tree on the ground. Heights come in world units,
    // so dividing by the terrain height of 10 gives the normalised y.
    EXPECT_FLOAT_EQ(map.GetInterpolatedHeight(0.5f, 0.5f) / 10.0f, trees.GetInstances()[0].position.y);
    t.position = Vector3f(1.3f, -0.2f, 0.5f);
    t.index = 7;
    trees.GetInstances().push_back(t);
    t.index = -4;
    trees.GetInstances().push_back(t);
    trees.ValidateTrees();
    // Each coordinate is clamped to 0 to 1 by itself: 1.3 becomes 1, -0.2 becomes 0 and 0.5 stays.
    EXPECT_EQ(Vector3f(1, 0, 0.5f), trees.GetInstances()[1].position);
    // With three prototypes the valid indices are 0 to 2, so 7 drops to 2, and -4 below rises to
    // 0.
    EXPECT_EQ(2, trees.GetInstances()[1].index);
    EXPECT_EQ(0, trees.GetInstances()[2].index);
    // A coordinate that is not a number clamps too (a script may write any float).
    t.position = Vector3f(std::nanf(""), 0.5f, -std::numeric_limits<float>::infinity());
    trees.GetInstances().push_back(t);
    trees.ValidateTrees();
    EXPECT_EQ(Vector3f(0, 0.5f, 0), trees.GetInstances()[3].position);
    // Takes the extra tree out again, so the removal counts below concern the first three.
    trees.GetInstances().pop_back();
    EXPECT_EQ(0, trees.RemoveTrees(Vector2f(0.1f, 0.1f), 0.01f, -1));
    // A radius of zero still removes a tree standing exactly at the centre, and -1 matches
    // whatever prototype the tree has.
    EXPECT_EQ(1, trees.RemoveTrees(Vector2f(0.5f, 0.5f), 0.0f, -1));
    // Both remaining trees were clamped to the same spot, (1, 0.5). The prototype filter picks the
    // one with index 2 and leaves the one with index 0.
    EXPECT_EQ(1, trees.RemoveTrees(Vector2f(1.0f, 0.5f), 0.1f, 2));
    EXPECT_EQ(1u, trees.GetInstances().size());
    DeleteObject(data);
}

// Streams cut short or claiming more samples than they hold load as an empty
// terrain, never past the end of the bytes.
TEST_F(TerrainDataTest, TruncatedAndOverlongStreamsLoadSafely)
{
    TerrainData* source = MakeTerrainData(33, Vector3f(32, 10, 32), &TerrainDataHills);
    const dynamic_array<uint8_t> good = TerrainDataBytes(*source);
    std::vector<dynamic_array<uint8_t>> streams;
    // Starts with an empty stream. As 97 leaves 1 when divided by 4, the cuts at 0, 97, 194 and
    // 291 go through all four alignments, so many fall in the middle of a value.
    for (size_t cut = 0; cut < good.size(); cut += 97)
    {
        dynamic_array<uint8_t> shortened;
        shortened.assign(good.begin(), good.begin() + std::ptrdiff_t(cut));
        streams.push_back(shortened);
    }
    // The sample count says a billion.
    dynamic_array<uint8_t> overlong = good;
    // At 2 bytes each, this many samples would need 2 GB, far more than the stream holds.
    const int32_t samples = 33 * 33, huge = 1 << 30;
    for (size_t i = 0; i + 4 <= overlong.size(); ++i)
        if (std::memcmp(overlong.data() + i, &samples, 4) == 0)
        {
            std::memcpy(overlong.data() + i, &huge, 4);
            break;
        }
    streams.push_back(overlong);
    std::string reason;
    for (size_t k = 0; k < streams.size(); ++k)
    {
        TerrainData* copy = TerrainDataBlank();
        TerrainDataRead(*copy, streams[k]);
        copy->PostLoad(0);
        // k tells which stream failed: number 3 holds the first 291 bytes, and the last one is the
        // overlong stream.
        EXPECT_TRUE(copy->CheckConsistency(reason)) << k << ": " << reason;
        EXPECT_EQ(33, copy->GetHeightmap().GetWidth()) << k;
        DeleteObject(copy);
    }
    DeleteObject(source);
}
