#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/Utilities/SpriteOutline.h"
#include "Runtime/Textures/Sprite.h"
#include "Tests/Geometry/GeometryTestSupport.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"

namespace
{
// An image of w x h pixels, opaque where `opaque` says so.
template <class F> std::vector<ColorRGBA32> MakeImage(int w, int h, F opaque)
{
    std::vector<ColorRGBA32> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] = ColorRGBA32(200, 100, 50, opaque(x, y) ? 255 : 0);
    return pixels;
}

// A 64 x 64 image opaque but for a 32 x 32 hole in its middle.
std::vector<ColorRGBA32> Ring()
{
    return MakeImage(64, 64, [](int x, int y) { return !(x >= 16 && x < 48 && y >= 16 && y < 48); });
}

double OutlineTriangleArea(const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    return 0.5 * std::fabs(double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x));
}

bool InTriangle(const Vector2f& p, const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    auto side = [](const Vector2f& o, const Vector2f& u, const Vector2f& v)
    { return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x); };
    const float d1 = side(p, a, b), d2 = side(p, b, c), d3 = side(p, c, a);
    return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}
} // namespace

// Tiny regions are dropped (a unit square's doubled area is 2); a 2 x 2
// block (doubled area 8) is kept; nothing opaque gives nothing.
TEST(SpriteOutline, SmallRegionsAreDroppedAndEmptyImagesGiveNothing)
{
    struct Case
    {
        const char* what;
        std::vector<ColorRGBA32> pixels;
        size_t outlines;
    };
    const Case cases[] = {
        {"transparent", MakeImage(8, 8, [](int, int) { return false; }), 0},
        {"one pixel", MakeImage(8, 8, [](int x, int y) { return x == 3 && y == 3; }), 0},
        {"2 x 2 block", MakeImage(8, 8, [](int x, int y) { return x >= 2 && x < 4 && y >= 5 && y < 7; }), 1},
        {"two blocks", MakeImage(8, 8, [](int x, int y) { return (x < 2 || x > 5) && y < 3; }), 2},
    };
    for (const Case& c : cases)
    {
        SpriteOutlineSet set;
        GenerateSpriteOutlines(set, c.pixels.data(), 8, 8, 0.0f, 0, 1, 0, 0.0f, 1);
        EXPECT_EQ(c.outlines, set.outlines.size()) << c.what;
        Rectf rect;
        EXPECT_EQ(c.outlines != 0, GetSpriteOutlineRect(set, &rect)) << c.what;
        std::vector<Vector2f> vertices;
        std::vector<uint32_t> indices;
        TriangulateSpriteOutlines(set, vertices, indices);
        EXPECT_EQ(c.outlines == 0, indices.empty()) << c.what;
    }
    SpriteOutlineSet block;
    std::vector<ColorRGBA32> pixels = MakeImage(8, 8, [](int x, int y) { return x >= 2 && x < 4 && y >= 5 && y < 7; });
    GenerateSpriteOutlines(block, pixels.data(), 8, 8, 0.0f, 0, 1, 0, 0.0f, 1);
    ASSERT_EQ(1u, block.outlines.size());
    EXPECT_EQ(8.0f, block.outlines[0].area);
    Rectf rect;
    ASSERT_TRUE(GetSpriteOutlineRect(block, &rect));
    EXPECT_EQ(Rectf(2, 5, 2, 2), rect);
}

// The ring traces as an outer outline and a hole; with holes the
// triangulation covers the ring only, without them the hole is filled.
TEST(SpriteOutline, HolesAreTracedAndLeftOutOfTheTriangulation)
{
    const std::vector<ColorRGBA32> ring = Ring();
    for (int detectHoles : {1, 0})
    {
        SpriteOutlineSet set;
        GenerateSpriteOutlines(set, ring.data(), 64, 64, 0.0f, 0, detectHoles, 0, 0.0f, 1);
        ASSERT_EQ(detectHoles ? 2u : 1u, set.outlines.size());
        EXPECT_EQ('+', set.outlines[0].sign);
        if (detectHoles)
            EXPECT_EQ('-', set.outlines[1].sign);
        std::vector<Vector2f> v;
        std::vector<uint32_t> idx;
        TriangulateSpriteOutlines(set, v, idx);
        ASSERT_EQ(0u, idx.size() % 3);
        double area = 0.0;
        bool centreCovered = false;
        for (size_t t = 0; t < idx.size(); t += 3)
        {
            area += OutlineTriangleArea(v[idx[t]], v[idx[t + 1]], v[idx[t + 2]]);
            centreCovered = centreCovered || InTriangle(Vector2f(30, 33), v[idx[t]], v[idx[t + 1]], v[idx[t + 2]]);
        }
        // The outline runs through pixel corners: the outer one around the
        // whole image, the hole's through the corners that only hole pixels
        // touch (17..47), a 30 x 30 square.
        EXPECT_NEAR(detectHoles ? 4096.0 - 900.0 : 4096.0, area, 1e-3) << detectHoles;
        EXPECT_EQ(!detectHoles, centreCovered) << detectHoles;
        for (size_t i = 0; i < v.size(); ++i)
            for (size_t j = i + 1; j < v.size(); ++j)
                EXPECT_FALSE(v[i].x == v[j].x && v[i].y == v[j].y) << "shared corners share one vertex";
    }
}

// Full detail removal leaves the minimum: 4 vertices by splitting, 5 by
// area, from a traced circle of many more; outlines under 5 vertices are
// left alone. Clipping and rounding come after and keep the outline on
// whole pixels inside the image.
TEST(SpriteOutline, SimplificationKeepsTheMinimumAtFullDetail)
{
    const std::vector<ColorRGBA32> disc =
        MakeImage(40, 40, [](int x, int y) { return (x - 19.5) * (x - 19.5) + (y - 19.5) * (y - 19.5) < 300; });
    SpriteOutlineSet raw;
    GenerateSpriteOutlines(raw, disc.data(), 40, 40, 0.0f, 0, 1, 0, 0.0f, 0);
    ASSERT_EQ(1u, raw.outlines.size());
    EXPECT_GT(raw.outlines[0].vertices.size(), 12u);
    SpriteOutline split = raw.outlines[0], area = raw.outlines[0];
    SimplifyOutline(split, 1.0f, 0);
    EXPECT_EQ(4u, split.vertices.size());
    SimplifyOutline(area, 2.0f, 1);
    EXPECT_EQ(5u, area.vertices.size());
    SimplifyOutline(split, 1.0f, 1);
    EXPECT_EQ(4u, split.vertices.size()) << "too few vertices to simplify";

    SpriteOutlineSet full;
    GenerateSpriteOutlines(full, disc.data(), 40, 40, 1.0f, 0, 1, 0, 0.0f, 1);
    ASSERT_EQ(1u, full.outlines.size());
    EXPECT_LT(full.outlines[0].vertices.size(), 10u);
    for (const OutlineVertex& v : full.outlines[0].vertices)
    {
        EXPECT_EQ(v.x, std::floor(v.x)) << "rounded to whole pixels";
        EXPECT_GE(v.x, 0.0f);
        EXPECT_LE(v.x, 40.0f) << "clipped to the image";
        EXPECT_GE(v.y, 0.0f);
        EXPECT_LE(v.y, 40.0f);
    }
}

// Dilation grows the opaque region by city-block distance before tracing.
TEST(SpriteOutline, DilationGrowsTheRegion)
{
    const std::vector<ColorRGBA32> block = MakeImage(16, 16, [](int x, int y) { return x >= 6 && x < 10 && y >= 6 && y < 10; });
    SpriteOutlineSet set;
    BuildOutlineBitmap(set, block.data(), 16, 16, 0, 2);
    EXPECT_TRUE(set.reference.Get(4, 6)) << "two pixels left of the block";
    EXPECT_FALSE(set.reference.Get(3, 6));
    EXPECT_FALSE(set.reference.Get(4, 4)) << "diagonal distance 4 stays clear";
    EXPECT_FALSE(set.reference.Get(-1, 0));
}

// The sprite asset's tight mesh goes through the tracer and triangulator the
// geometry module installs at start-up: a sprite with a hole gets a mesh
// that leaves the hole out.
TEST(SpriteOutline, TightSpriteMeshIsTheTessellatedOutlineWithItsHole)
{
    StartDataBuilderEngine();
    {
        Texture2D* texture = static_cast<Texture2D*>(
            CreateObjectFromClassID(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        ASSERT_TRUE(texture->InitStorage(64, 64, kTexFormatRGBA32, 0, 1));
        const std::vector<ColorRGBA32> ring = Ring();
        texture->SetPixels32(0, ring.data(), int(ring.size()));
        Sprite* sprite = static_cast<Sprite*>(
            CreateObjectFromClassID(Sprite::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        sprite->Reset();
        Capture log;
        sprite->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 1.0f, 0, 1);
        EXPECT_FALSE(log.Has("not available")) << log.Text();
        const SpriteRenderData& rd = sprite->GetRenderData();
        ASSERT_GT(rd.indices.size(), 6u) << "more than a quad";
        double area = 0.0;
        bool centreCovered = false;
        for (size_t t = 0; t + 2 < rd.indices.size(); t += 3)
        {
            const Vector3f& a = rd.vertices[rd.indices[t]].pos;
            const Vector3f& b = rd.vertices[rd.indices[t + 1]].pos;
            const Vector3f& c = rd.vertices[rd.indices[t + 2]].pos;
            area += OutlineTriangleArea(Vector2f(a.x, a.y), Vector2f(b.x, b.y), Vector2f(c.x, c.y));
            centreCovered = centreCovered ||
                            InTriangle(Vector2f(-2, 1), Vector2f(a.x, a.y), Vector2f(b.x, b.y), Vector2f(c.x, c.y));
        }
        // The sprite's outlines are pushed out by one pixel before rounding:
        // the hole's corners move inward diagonally, to 18..46.
        EXPECT_NEAR(4096.0 - 28.0 * 28.0, area, 1e-2);
        EXPECT_FALSE(centreCovered);
        for (const SpriteVertex& v : rd.vertices)
        {
            EXPECT_NEAR(v.pos.x + 32.0f, v.uv.x * 64.0f, 1e-3f) << "texture coordinates follow the pixels";
            EXPECT_NEAR(v.pos.y + 32.0f, v.uv.y * 64.0f, 1e-3f);
        }
        DeleteObject(sprite);
        DeleteObject(texture);
    }
    StopDataBuilderEngine();
}
