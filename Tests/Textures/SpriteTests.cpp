/*
 * Covers building sprite meshes from a texture rectangle, as a plain quad or as a tight mesh
 * around the opaque pixels, and the 2D polygon paths that can be made from such a sprite. Tight
 * meshes depend on outline functions installed globally with SetSpriteOutlineFunctions; BoxTracer
 * and BoxTriangulate stand in with a bounding box, so vertices and indices can be computed by
 * hand. Positions are in units around the pivot, while uv are fractions of the texture's GL size.
 * The functions must be uninstalled again, and the fallback check relies on that.
 */
#include "Tests/Textures/TextureTestSupport.h"

#include "Runtime/Textures/Sprite.h"
#include "Tests/Core/Logging/ConsoleCapture.h"

namespace
{
class SpriteTest : public TextureTest
{
protected:
    Sprite* NewSprite() { return NewObject<Sprite>(kMemDefault); }
    Texture2D* Texture(int width, int height, int flags = 0)
    {
        Texture2D* texture = NewTexture2D();
        // EXPECT and not ASSERT, because ASSERT returns from the function without a value and this
        // one must return a texture.
        EXPECT_TRUE(texture->InitStorage(width, height, kTexFormatRGBA32, flags, 1));
        return texture;
    }
};

// A tracer that outlines the block's opaque pixels by their bounding box
// (block pixels), and a triangulation of that box.
void BoxTracer(const ColorRGBA32* pixels, int width, int height, float, int, int, int, float, int,
               SpriteOutlines& outlines)
{
    // The starting box is inverted, so the first opaque pixel sets all four limits and maxX stays
    // -1 if there is none.
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[y * width + x].a > 0)
            {
                minX = std::min(minX, x), minY = std::min(minY, y);
                // The upper limits are exclusive, so even a single pixel gives a box with an area.
                maxX = std::max(maxX, x + 1), maxY = std::max(maxY, y + 1);
            }
    // A fully transparent block adds no outline.
    if (maxX < 0)
        return;
    // Corners run around the box from the lowest x and y. The triangulation and the expected
    // indices depend on this order.
    outlines.push_back({Vector2f(float(minX), float(minY)), Vector2f(float(maxX), float(minY)),
                        Vector2f(float(maxX), float(maxY)), Vector2f(float(minX), float(maxY))});
}

// The indices are assigned, not appended, so this fits exactly one outline of four points.
void BoxTriangulate(const SpriteOutlines& outlines, std::vector<Vector2f>& points, std::vector<int>& indices)
{
    for (const std::vector<Vector2f>& outline : outlines)
        points.insert(points.end(), outline.begin(), outline.end());
    indices = {0, 1, 2, 0, 2, 3};
}
} // namespace

// The first sprite has its pivot in a corner and the second in the centre, which separates pivot
// handling from scaling.
TEST_F(SpriteTest, QuadMeshPivotBoundsAndPackingAnswers)
{
    Sprite* sprite = NewSprite();
    Texture2D* texture = Texture(64, 64);
    sprite->Initialize(texture, Rectf(0, 0, 64, 32), Vector2f(0, 0), 100.0f, 0, 0);
    // The offset runs from the centre of the rectangle to the pivot: (0 - 0.5) * 64 = -32, and (0
    // - 0.5) * 32 = -16.
    EXPECT_FLOAT_EQ(-32, sprite->GetOffset().x);
    EXPECT_FLOAT_EQ(-16, sprite->GetOffset().y);
    const std::vector<SpriteVertex>& v = sprite->GetRenderData().vertices;
    ASSERT_EQ(4u, v.size());
    // Vertex 2 is the corner at the pivot and so the origin; vertex 1 is the opposite corner, at
    // 64 / 100 and 32 / 100 units.
    EXPECT_FLOAT_EQ(0.0f, v[2].pos.x);
    EXPECT_FLOAT_EQ(0.0f, v[2].pos.y);
    EXPECT_FLOAT_EQ(0.64f, v[1].pos.x);
    EXPECT_FLOAT_EQ(0.32f, v[1].pos.y);
    // The sprite covers the lower 32 of 64 rows, so its upper edge is at 0.5.
    EXPECT_FLOAT_EQ(0.5f, v[1].uv.y);
    EXPECT_EQ(std::vector<uint16_t>({0, 1, 2, 2, 1, 3}), sprite->GetRenderData().indices);
    // The refusal functions return the reason as text, or null when the question can be answered.
    EXPECT_STREQ("Sprite is not packed.", sprite->PackedRefusal());
    EXPECT_EQ(nullptr, sprite->TextureRectRefusal());
    EXPECT_TRUE(sprite->GetRenderData().textureRect == Rectf(0, 0, 64, 32));

    Sprite* centred = NewSprite();
    centred->Initialize(Texture(128, 128), Rectf(0, 0, 100, 100), Vector2f(0.5f, 0.5f), 100.0f, 0, 0);
    const AABB bounds = centred->GetBounds(0, 0);
    EXPECT_FLOAT_EQ(0, bounds.m_Center.x);
    EXPECT_FLOAT_EQ(0, bounds.m_Center.y);
    // 100 pixels at 100 per unit make one unit, and an extent is half of that. The depth extent is
    // 0.1 although the mesh is flat.
    EXPECT_FLOAT_EQ(0.5f, bounds.m_Extent.x);
    EXPECT_FLOAT_EQ(0.5f, bounds.m_Extent.y);
    EXPECT_FLOAT_EQ(0.1f, bounds.m_Extent.z);

    // On a texture enlarged to a power of two the uv use the GL size.
    gGraphicsCaps.npotSupport = 1;
    Texture2D* npot = Texture(100, 60, Texture2D::kMipmapMask);
    // The uv expected below make sense only if the texture really was enlarged, so the test stops
    // here otherwise.
    ASSERT_EQ(128, npot->GetGLWidth());
    Sprite* onNpot = NewSprite();
    onNpot->Initialize(npot, Rectf(0, 0, 100, 60), Vector2f(0.5f, 0.5f), 100.0f, 0, 0);
    EXPECT_FLOAT_EQ(100.0f / 128.0f, onNpot->GetRenderData().vertices[1].uv.x);
    EXPECT_FLOAT_EQ(60.0f / 64.0f, onNpot->GetRenderData().vertices[1].uv.y);
}

// Goes from traced outline to mesh to collider path, and then asks for a tight mesh with no tracer
// installed.
TEST_F(SpriteTest, TightMeshFollowsTheTracedOutline)
{
    SetSpriteOutlineFunctions({&BoxTracer, &BoxTriangulate});
    Texture2D* texture = Texture(64, 64);
    // Clears alpha everywhere, so only the square filled in next is opaque.
    std::memset(texture->GetRawImageData(), 0, size_t(texture->GetCompleteImageSize()));
    // Opaque pixels from (8, 4) to (40, 36).
    for (int y = 4; y < 36; ++y)
        for (int x = 8; x < 40; ++x)
            texture->GetRawImageData()[(y * 64 + x) * 4 + 3] = 255;
    Sprite* sprite = NewSprite();
    sprite->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100.0f, 0, 1);
    // The texture rectangle shrinks to the opaque square, and the offset records where it sits
    // within the sprite's rectangle.
    EXPECT_TRUE(sprite->GetRenderData().textureRect == Rectf(8, 4, 32, 32));
    EXPECT_FLOAT_EQ(8, sprite->GetRenderData().textureRectOffset.x);
    // The triangulation's 0, 1, 2, 0, 2, 3 read backwards, which flips the winding of both
    // triangles.
    EXPECT_EQ(std::vector<uint16_t>({3, 2, 0, 2, 1, 0}), sprite->GetRenderData().indices) << "reversed";
    const SpriteVertex& corner = sprite->GetRenderData().vertices[0];
    // Pixel 8 is 24 left of the centre at 32, which is -0.24 units; its uv is 8 / 64 = 0.125.
    EXPECT_FLOAT_EQ((8.0f - 32.0f) / 100.0f, corner.pos.x);
    EXPECT_FLOAT_EQ(8.0f / 64.0f, corner.uv.x);

    // Narrower than 32 pixels: the quad.
    Sprite* narrow = NewSprite();
    narrow->Initialize(texture, Rectf(0, 0, 31, 64), Vector2f(0.5f, 0.5f), 100.0f, 0, 1);
    EXPECT_EQ(4u, narrow->GetRenderData().vertices.size());

    // The collider's outline, shifted by the offset.
    Polygon2D polygon;
    polygon.GenerateFromSprite(*sprite, Vector2f(1, 2), 0.5f, 0, 1);
    ASSERT_EQ(1, polygon.GetPathCount());
    // The offset is added in units after scaling: 1 - 0.24 = 0.76 and 2 - 0.28 = 1.72.
    EXPECT_FLOAT_EQ(1.0f + (8.0f - 32.0f) / 100.0f, polygon.GetPath(0)[0].x);
    EXPECT_FLOAT_EQ(2.0f + (4.0f - 32.0f) / 100.0f, polygon.GetPath(0)[0].y);
    // Removes the global functions, both for later tests and for the fallback below.
    SetSpriteOutlineFunctions({});

    // Without a tracer the tight request gets the quad and says so.
    ConsoleCapture console;
    Sprite* fallback = NewSprite();
    fallback->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100.0f, 0, 1);
    EXPECT_EQ(4u, fallback->GetRenderData().vertices.size());
    EXPECT_TRUE(console.Contains("Sprite outline tracing is not available")) << console.Text();
}

// Writes a sprite to bytes, reads them into a second one and compares the two, then checks the
// names and order of the described fields.
TEST_F(SpriteTest, StoredFormRoundTrips)
{
    Sprite* sprite = NewSprite();
    Texture2D* texture = Texture(64, 64);
    // The rectangle, pivot, scale and extrusion differ from those in the other tests, so swapped
    // fields would be noticed.
    sprite->Initialize(texture, Rectf(2, 4, 16, 8), Vector2f(0.25f, 0.5f), 50.0f, 3, 0);
    Sprite* copy = NewSprite();
    ReadObjectBytes(*copy, WriteObjectBytes(*sprite), "sprites.assets");
    EXPECT_TRUE(copy->GetRect() == sprite->GetRect());
    EXPECT_FLOAT_EQ(50.0f, copy->GetPixelsToUnits());
    // The texture is stored as a reference, so the copy resolves to the same object and not to a
    // duplicate.
    EXPECT_EQ(texture, copy->GetTextureReference().Dereference());
    ASSERT_EQ(4u, copy->GetRenderData().vertices.size());
    EXPECT_FLOAT_EQ(sprite->GetRenderData().vertices[3].uv.x, copy->GetRenderData().vertices[3].uv.x);
    EXPECT_EQ(sprite->GetRenderData().indices, copy->GetRenderData().indices);

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    sprite->DescribeFields(builder);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    EXPECT_EQ(std::vector<std::string>({"m_Name", "m_Rect", "m_Offset", "m_PixelsToUnits", "m_Extrude", "m_RD"}),
              names);
}

// A new polygon starts with one square path whose first point is (-1, -1). The steps build on each
// other, each setting the path count it needs.
TEST(Polygon2D, PathEditing)
{
    Polygon2D polygon;
    ASSERT_EQ(1, polygon.GetPathCount());
    ASSERT_EQ(4u, polygon.GetPath(0).size());
    EXPECT_FLOAT_EQ(-1, polygon.GetPath(0)[0].x);
    EXPECT_FLOAT_EQ(-1, polygon.GetPath(0)[0].y);

    const std::vector<Vector2f> triangle = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    polygon.SetPathCount(2);
    ConsoleCapture console;
    // With two paths, 2 is the first index past the end, and -1 checks the lower bound.
    for (int bad : {2, -1})
    {
        console.Clear();
        polygon.SetPath(bad, triangle);
        EXPECT_TRUE(console.Contains("Failed setting path. Index is out of bounds.")) << bad;
    }
    EXPECT_EQ(2, polygon.GetPathCount());
    // Growing the count adds empty paths, and the refused calls left this one empty.
    EXPECT_TRUE(polygon.GetPath(1).empty());

    polygon.SetPathCount(0);
    // Index 0 is accepted even with no paths and creates the first one.
    polygon.SetPath(0, triangle);
    ASSERT_EQ(1, polygon.GetPathCount());
    EXPECT_EQ(3u, polygon.GetPath(0).size());

    polygon.SetPathCount(3);
    // Replaces the three paths with a single one, taking only as many points as the count says: 2
    // of 3.
    polygon.SetPoints(triangle.data(), 2);
    ASSERT_EQ(1, polygon.GetPathCount());
    EXPECT_EQ(2u, polygon.GetPath(0).size());
}
