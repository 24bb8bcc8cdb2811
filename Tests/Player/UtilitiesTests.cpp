#include <gtest/gtest.h>

#include <cstdlib>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Player/Utilities/InputEventRecord.h"
#include "Runtime/Player/Utilities/Primitives.h"
#include "Runtime/Player/Utilities/ScreenShot.h"
#include "Runtime/Player/Utilities/WeldVertices.h"
#include "Tests/Player/PlayerObjectTest.h"

// ---- vertex welding

TEST(WeldVertices, WithoutDuplicatesNothingChanges)
{
    std::vector<WeldVector3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<uint16_t> idx = {0, 1, 2, 2, 1, 3};
    const auto i0 = idx;
    // The result tells whether any vertices were merged. With null weights, positions alone
    // decide.
    EXPECT_FALSE(WeldVertices(p, nullptr, idx));
    EXPECT_EQ(p.size(), 4u);
    EXPECT_EQ(p[3].z, 1.0f);
    EXPECT_EQ(idx, i0);
}

TEST(WeldVertices, MergesEqualPositionsAndRemapsIndices)
{
    std::vector<WeldVector3> p = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {2, 2, 2}, {1, 0, 0}};
    std::vector<uint16_t> idx = {0, 1, 2, 2, 3, 4};
    // Vertex 2 equals 0 and vertex 4 equals 1, so 0, 1 and 3 survive and the old-to-new map is 0,
    // 1, 0, 2, 1. Running the indices 0, 1, 2, 2, 3, 4 through it gives 0, 1, 0, 0, 2, 1.
    EXPECT_TRUE(WeldVertices(p, nullptr, idx));
    ASSERT_EQ(p.size(), 3u);
    // Survivors are packed in their old order, so old vertex 3 moves down to slot 2.
    EXPECT_EQ(p[2].x, 2.0f);
    EXPECT_EQ(idx, (std::vector<uint16_t>{0, 1, 0, 0, 2, 1}));
}

TEST(WeldVertices, BoneInfluencesMustMatchToMerge)
{
    // All three positions are the same, which leaves the bone influences as the only thing that
    // can keep vertices apart.
    std::vector<WeldVector3> p = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    std::vector<WeldBoneInfluence> w = {{{1, 0, 0, 0}, {3, 0, 0, 0}},
                                        {{1, 0, 0, 0}, {4, 0, 0, 0}},           // other bone: kept
                                        {{1.0000005f, 0, 0, 0}, {3, 0, 0, 0}}}; // within 1e-6: merged
    std::vector<uint16_t> idx = {0, 1, 2};
    EXPECT_TRUE(WeldVertices(p, &w, idx));
    EXPECT_EQ(p.size(), 2u);
    // The weights are compacted together with the positions, so slot 1 of both arrays now
    // describes old vertex 1.
    EXPECT_EQ(w.size(), 2u);
    EXPECT_EQ(w[1].boneIndex[0], 4);
    EXPECT_EQ(idx, (std::vector<uint16_t>{0, 1, 0}));
}

TEST(WeldVertices, BadInputIsLoggedNotFollowed)
{
    std::vector<WeldVector3> p = {{0, 0, 0}, {0, 0, 0}};
    // Index 9 is outside the two vertices, and one influence is too few for them; each mistake has
    // its own message.
    std::vector<uint16_t> idx = {0, 1, 9};
    std::vector<WeldBoneInfluence> tooFew(1);
    ::testing::internal::CaptureStdout();
    // The equal positions are still welded, turning index 1 into 0. The bad index is left at 9 and
    // the mismatched weights are neither used nor resized.
    EXPECT_TRUE(WeldVertices(p, &tooFew, idx));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("an index names no vertex"), std::string::npos);
    EXPECT_NE(log.find("bone weights do not match"), std::string::npos);
    EXPECT_EQ(idx, (std::vector<uint16_t>{0, 0, 9}));
    EXPECT_EQ(tooFew.size(), 1u);
}

// ---- input event records

TEST(InputEventRecord, CopiesOwnTheirCommandText)
{
    InputEventRecord a;
    EXPECT_EQ(a.type, 11);
    EXPECT_EQ(a.commandString, nullptr);
    a.type = 4;
    a.keycode = 13;
    a.SetCommandString("Copy");
    InputEventRecord b(a);
    // The pointers must differ, because a shared buffer would let a later change to one record
    // show up in the other.
    ASSERT_NE(b.commandString, a.commandString);
    EXPECT_STREQ(b.commandString, "Copy");
    InputEventRecord c;
    c.SetCommandString("Old");
    // The target already holds text here, so assignment has to replace it as well as copy the
    // other fields.
    c = a;
    EXPECT_STREQ(c.commandString, "Copy");
    EXPECT_EQ(c.keycode, 13);
    // Changing the source after the copy must not reach b.
    a.SetCommandString("Paste");
    EXPECT_STREQ(b.commandString, "Copy");
    // Assigning a record to itself keeps its text.
    InputEventRecord& self = c;
    // Both sides hold the same text pointer, so an assignment that freed the old text before
    // copying it would lose it here.
    c = self;
    EXPECT_STREQ(c.commandString, "Copy");
}

// ---- screen shots

namespace
{
int g_Width = 0, g_Height = 0;
// Counts successful reads. A failed read leaves it unchanged.
int g_Reads = 0;
bool g_ReadFails = false;

// Fills a read with a pattern of the pixel position and the read number.
bool ReadPattern(int, int, int w, int h, uint8_t* rgba)
{
    if (g_ReadFails)
        return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Rows are packed without padding at four bytes a pixel: with w = 4, pixel (1, 2)
            // starts at byte (2 * 4 + 1) * 4 = 36.
            uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(g_Reads);
            p[3] = 255;
        }
    g_Reads++;
    return true;
}

// Reads four bytes, most significant first, as PNG stores its sizes. Each char goes through
// uint8_t first, because a negative char would otherwise spread its sign into the higher bytes.
// The caller must make sure four bytes exist from the given position.
uint32_t BigEndian(const std::vector<char>& bytes, size_t at)
{
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

class ScreenShotTest : public ::testing::Test
{
protected:
    std::string home;
    void SetUp() override
    {
        // A folder of this process's own: test cases run in parallel processes.
        std::string pattern = std::string(KORVA_BUILD_DIR) + "/ScreenShotTestHomeXXXXXX";
        // mkdtemp writes the chosen name over the X characters, so the pattern is only usable as
        // the home folder after this call.
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        home = pattern;
        // The Documents folder has to exist beforehand; a shot aimed at a missing folder fails to
        // store, as a test below shows.
        CreateFolderChain(home + "/Documents");
        SetApplicationHomeFolder(home);
        g_Reads = 0;
        g_ReadFails = false;
        ScreenShotServices& s = GetScreenShotServices();
        // All hooks go back to their defaults first, so nothing set by an earlier test remains
        // among the three set below.
        s = ScreenShotServices{};
        s.getWindowRect = +[](int* x, int* y, int* w, int* h)
        {
            *x = 0;
            *y = 0;
            *w = g_Width;
            *h = g_Height;
            return true;
        };
        s.readBackBuffer = ReadPattern;
        s.renderShiftedCameras = +[](int, int, int) {};
    }
    void TearDown() override
    {
        // The store may still be writing after a capture returns, so it has to finish before the
        // hooks and the home folder are taken away.
        WaitForScreenShotStore();
        GetScreenShotServices() = ScreenShotServices{};
        SetApplicationHomeFolder("");
        RemovePathTree(home);
    }
    std::vector<char> ReadFile(const std::string& path)
    {
        // A file that cannot be opened gives an empty vector, so callers check the size before
        // they index into it.
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};
} // namespace

TEST_F(ScreenShotTest, RequestJoinsDocumentsAndClampsSuperSize)
{
    // Each pair is the requested factor and the stored one: 40 is cut to 16, -3 is raised to 0,
    // and 4 and 16 stay as they are.
    const std::pair<int, int> cases[] = {{40, 16}, {-3, 0}, {4, 4}, {16, 16}};
    for (const auto& c : cases)
    {
        RequestScreenShot("shot.png", c.first);
        EXPECT_EQ(GetPendingScreenShotSuperSize(), c.second) << c.first;
    }
    // Only one request is held at a time, so the second replaces the first and first.png is never
    // written.
    RequestScreenShot("first.png", 1);
    RequestScreenShot("second.png", 1);
    EXPECT_TRUE(IsScreenShotPending());
    EXPECT_EQ(GetPendingScreenShotPath(), GetApplicationDocumentsFolder() + "/second.png");
    g_Width = 4;
    g_Height = 2;
    CaptureScreenShot();
    // The capture itself clears the request, while the file is only certain to be there after the
    // wait.
    EXPECT_FALSE(IsScreenShotPending());
    WaitForScreenShotStore();
    EXPECT_TRUE(IsRegularFile(home + "/Documents/second.png"));
    EXPECT_FALSE(IsRegularFile(home + "/Documents/first.png"));
}

TEST_F(ScreenShotTest, SuperSizeFourOfA320x480ScreenWritesA1280x1920PNG)
{
    // Factor 4 reads the screen once for each of the 4 * 4 = 16 shifts, and the tiles combine to
    // 320 * 4 = 1280 by 480 * 4 = 1920.
    g_Width = 320;
    g_Height = 480;
    RequestScreenShot("big.png", 4);
    CaptureScreenShot();
    WaitForScreenShotStore();
    EXPECT_EQ(g_Reads, 16); // one tile per sub-pixel position
    const std::vector<char> png = ReadFile(home + "/Documents/big.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    // After the 8-byte signature come a 4-byte chunk length and the chunk type at 12. The header
    // data starts at 16 with width, then height at 20, depth at 24 and colour type at 25.
    EXPECT_EQ(std::string(png.data() + 12, 4), "IHDR");
    EXPECT_EQ(BigEndian(png, 16), 1280u);
    EXPECT_EQ(BigEndian(png, 20), 1920u);
    EXPECT_EQ(png[24], 8); // bit depth
    EXPECT_EQ(png[25], 2); // RGB
}

TEST_F(ScreenShotTest, FailuresAreLoggedAndConsumeTheRequest)
{
    // The size is valid, so the failing read is the only reason for the message.
    g_Width = 8;
    g_Height = 8;
    g_ReadFails = true;
    RequestScreenShot("never.png", 0);
    ::testing::internal::CaptureStdout();
    CaptureScreenShot();
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Failed to capture screen shot"), std::string::npos);
    EXPECT_FALSE(IsScreenShotPending());

    g_ReadFails = false;
    // The read works again and the folders do not exist, which moves the failure from the capture
    // to the store.
    RequestScreenShot("no/such/folder/shot.png", 0);
    ::testing::internal::CaptureStdout();
    CaptureScreenShot();
    // The store writes this message, so the output may only be collected once the store has
    // finished.
    WaitForScreenShotStore();
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Failed to store screen shot"), std::string::npos);
}

TEST(ScreenShotPieces, TilesInterleaveIntoTheFinalImage)
{
    // Nine tiles of 2 x 2 pixels make up a 6 x 6 image.
    const int s = 3;
    ScreenShotImage final;
    final.width = 2 * s;
    final.height = 2 * s;
    final.rgba.assign(size_t(final.width * final.height * 4), 0);
    for (int row = 0; row < s; ++row)
        for (int column = 0; column < s; ++column)
        {
            // Each tile pixel carries its own x and y and its tile's column and row, so a final
            // pixel shows where it came from.
            ScreenShotImage tile;
            tile.width = 2;
            tile.height = 2;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    tile.rgba.insert(tile.rgba.end(), {uint8_t(x), uint8_t(y), uint8_t(column), uint8_t(row)});
            CopySuperSizeTile(tile, final, column, row, s);
        }
    for (int fy = 0; fy < final.height; ++fy)
        for (int fx = 0; fx < final.width; ++fx)
        {
            // Tile pixel (x, y) lands at (x * 3 + column, y * 3 + row). Final pixel (5, 1) must
            // therefore hold 1, 0, 2, 1: pixel (1, 0) of the tile in column 2, row 1.
            const uint8_t* p = &final.rgba[size_t(fy * final.width + fx) * 4];
            EXPECT_EQ(p[0], fx / s);
            EXPECT_EQ(p[1], fy / s);
            EXPECT_EQ(p[2], fx % s);
            EXPECT_EQ(p[3], fy % s);
        }
}

TEST(ScreenShotPieces, ProjectionShiftMovesTranslationOrSkew)
{
    // Starting from zero matrices leaves just the added shift in the result.
    float ortho[16] = {};
    float persp[16] = {};
    // Column 0 of 2 on a 100 x 50 camera: dx = (0 - 0.5) / 50, dy = (1/2 - 0.5) / 25.
    ShiftProjectionForSuperSize(ortho, true, 0, 1, 2, 100, 50);
    ShiftProjectionForSuperSize(persp, false, 0, 1, 2, 100, 50);
    EXPECT_FLOAT_EQ(ortho[12], 0.01f);
    EXPECT_FLOAT_EQ(ortho[13], 0.0f);
    // The sign is opposite to the orthographic case because this term is multiplied by z and then
    // divided by w; where w is -z, both cases move the picture by the same +0.01.
    EXPECT_FLOAT_EQ(persp[8], -0.01f);
    EXPECT_FLOAT_EQ(persp[9], 0.0f);
    EXPECT_EQ(ortho[8], 0.0f);
    EXPECT_EQ(persp[12], 0.0f);
}

TEST(ScreenShotPieces, PNGHoldsTheImageTopRowFirst)
{
    ScreenShotImage image;
    image.width = 1;
    image.height = 2;
    image.rgba = {10, 20, 30, 255, 40, 50, 60, 128}; // bottom row first
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodeScreenShotPNG(image, png));
    png_image decoded;
    std::memset(&decoded, 0, sizeof decoded);
    // libpng's simplified reader expects a zeroed structure with the version filled in before the
    // first call.
    decoded.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&decoded, png.data(), png.size()));
    EXPECT_EQ(decoded.width, 1u);
    EXPECT_EQ(decoded.height, 2u);
    // The format is chosen between the two read calls. RGB needs 3 bytes for each of the two
    // pixels, which is the size of the buffer below.
    decoded.format = PNG_FORMAT_RGB;
    uint8_t pixels[6] = {};
    ASSERT_TRUE(png_image_finish_read(&decoded, nullptr, pixels, 0, nullptr));
    // The last row in memory comes out first, and the alpha values 255 and 128 are gone.
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 6), (std::vector<uint8_t>{40, 50, 60, 10, 20, 30}));

    ScreenShotImage broken = image;
    // Seven bytes are left where 1 * 2 * 4 = 8 are needed, and the encoder must refuse that.
    broken.rgba.pop_back();
    EXPECT_FALSE(EncodeScreenShotPNG(broken, png));
}

// ---- primitives

std::vector<std::string>& StandInPostLoads();

namespace
{
// What the primitive hooks were asked to do, one line per call.
std::vector<std::string> g_PrimitiveCalls;
// The resource hook hands this object out and the mesh hook compares against it, which shows that
// the looked-up mesh is the one passed on.
Object* g_BuiltinMesh = nullptr;

// A null component is recorded as "none", so a missing one shows up as a text mismatch and not as
// a crash.
std::string ClassOf(Korva::Component* component)
{
    return component ? component->GetClassName() : "none";
}

class PrimitiveTest : public PlayerObjectTest
{
protected:
    void SetUp() override
    {
        PlayerObjectTest::SetUp();
        // Both lists are global and would otherwise carry lines over from the test before.
        g_PrimitiveCalls.clear();
        StandInPostLoads().clear();
        // Any registered object stands in for the mesh.
        g_BuiltinMesh = CreateObjectFromClassID(28, 0, kMemBaseObject, kCreateObjectDefault);
        PrimitiveServices& hooks = GetPrimitiveServices();
        hooks.getBuiltinResource = [](int classID, const char* name) -> Object*
        {
            g_PrimitiveCalls.push_back("resource " + std::to_string(classID) + " " + name);
            return g_BuiltinMesh;
        };
        hooks.setSharedMesh = [](Korva::Component* filter, Object* mesh)
        { g_PrimitiveCalls.push_back("mesh " + ClassOf(filter) + (mesh == g_BuiltinMesh ? " builtin" : " other")); };
        hooks.setCapsuleHeight = [](Korva::Component* collider, float height)
        { g_PrimitiveCalls.push_back("height " + ClassOf(collider) + " " + std::to_string(int(height))); };
        hooks.setDefaultMaterial = [](Korva::Component* renderer)
        { g_PrimitiveCalls.push_back("material " + ClassOf(renderer)); };
    }
    void TearDown() override
    {
        // The hooks are removed before the base fixture tears down, so none of them stays
        // installed past this test.
        GetPrimitiveServices() = PrimitiveServices();
        PlayerObjectTest::TearDown();
    }
};
} // namespace

TEST_F(PrimitiveTest, UnknownTypesGiveNullAndMakeNothing)
{
    // Counted after the fixture has made its mesh object, so an equal count later means no part of
    // a primitive was left behind.
    const size_t before = GetObjectTableSize();
    // Types run from 0 to 5; 6 and -1 are the nearest values outside.
    EXPECT_EQ(CreatePrimitive(6), nullptr);
    EXPECT_EQ(CreatePrimitive(-1), nullptr);
    EXPECT_EQ(GetObjectTableSize(), before);
    EXPECT_TRUE(g_PrimitiveCalls.empty());
}

TEST_F(PrimitiveTest, EachTypeGetsItsComponentsMeshAndFinishingStep)
{
    struct Case
    {
        int type;
        const char* name;
        const char* collider;
        const char* mesh;
        bool capsule;
        bool resetAfterMesh;
    };
    const Case cases[] = {
        {0, "Sphere", "SphereCollider", "New-Sphere.fbx", false, false},
        {1, "Capsule", "CapsuleCollider", "New-Capsule.fbx", true, false},
        {2, "Cylinder", "CapsuleCollider", "New-Cylinder.fbx", true, false},
        {3, "Cube", "BoxCollider", "Cube.fbx", false, true},
        {4, "Plane", "MeshCollider", "New-Plane.fbx", false, true},
        {5, "Quad", "MeshCollider", "Quad.fbx", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The lists are emptied for each case, because the comparisons below expect the calls of
        // one primitive alone.
        g_PrimitiveCalls.clear();
        StandInPostLoads().clear();
        Korva::GameObject* go = CreatePrimitive(c.type);
        ASSERT_NE(go, nullptr);
        EXPECT_STREQ(go->GetName(), c.name);
        EXPECT_TRUE(go->IsActiveInHierarchy());
        // The transform comes first, required by the mesh filter.
        ASSERT_EQ(go->GetComponentCount(), 4);
        std::vector<std::string> classes;
        for (int i = 0; i < go->GetComponentCount(); ++i)
            classes.push_back(ClassOf(go->GetComponentPtrAtIndex(i)));
        EXPECT_EQ(classes, (std::vector<std::string>{"Transform", "MeshFilter", c.collider, "MeshRenderer"}));

        // The order is part of the check. A cylinder must give "resource 43 New-Cylinder.fbx",
        // "mesh MeshFilter builtin", "height CapsuleCollider 2" and "material MeshRenderer".
        std::vector<std::string> expected = {std::string("resource 43 ") + c.mesh, "mesh MeshFilter builtin"};
        if (c.capsule)
            expected.push_back("height CapsuleCollider 2");
        expected.push_back("material MeshRenderer");
        EXPECT_EQ(g_PrimitiveCalls, expected);

        // Box and mesh colliders are reset and post-loaded again (mode 0)
        // after the mesh is set, to fit it; spheres and capsules keep their
        // first post-load.
        const std::string again = std::string(c.collider) + ":0";
        const bool reset =
            std::find(StandInPostLoads().begin(), StandInPostLoads().end(), again) != StandInPostLoads().end();
        EXPECT_EQ(reset, c.resetAfterMesh);
    }
}

TEST_F(PrimitiveTest, MissingHooksAndMeshAreSkipped)
{
    // The hooks installed by the fixture are dropped again. The cube must still get its four
    // components, with the mesh and material steps left out.
    GetPrimitiveServices() = PrimitiveServices();
    Korva::GameObject* go = CreatePrimitive(kPrimitiveCube);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetComponentCount(), 4);
    EXPECT_TRUE(g_PrimitiveCalls.empty());
}
