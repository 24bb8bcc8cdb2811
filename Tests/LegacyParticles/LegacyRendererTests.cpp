/*
 * Builds quads from hand-placed particles and checks the resulting vertices against corners,
 * widths and texture coordinates worked out by hand. The plain quad tests fill the settings
 * themselves, while the fixture tests get them from a ParticleRenderer, so its tile table and
 * camera axes are covered too. Settings and particles go through one helper into the quad builder,
 * which writes four consecutive vertices per particle. The sorting and bounds test builds no
 * quads: it reads back the emitter's particle array and the renderer's bounding box.
 */
#include "Tests/LegacyParticles/LegacyParticleTestSupport.h"

#include <cstring>

namespace
{
// A camera at the origin looking down -z (the view matrix is identity): a
// particle at (x, y, -d) is at depth -d.
LegacyQuadSettings LegacyIdentityView(int mode)
{
    LegacyQuadSettings s;
    s.mode = mode;
    return s;
}

// The builder writes through a raw pointer, so the output is sized beforehand to four vertices per
// particle. Particle i owns the vertices from i × 4 on, which lets a caller find the second quad
// at index 4.
std::vector<LegacyParticleVertex> LegacyBuild(const std::vector<Particle>& particles, const LegacyQuadSettings& s)
{
    std::vector<LegacyParticleVertex> out(particles.size() * 4);
    BuildLegacyParticleQuads(particles.data(), particles.size(), s, out.data());
    return out;
}

// Measures the edge from vertex 0 to vertex 1, so q must point at the first vertex of a quad. In
// the stretched modes that edge runs along the velocity and would give the length instead.
float LegacyQuadWidth(const LegacyParticleVertex* q)
{
    return Magnitude(q[1].position - q[0].position);
}

void LegacyExpectNear(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
}
} // namespace

TEST(LegacyQuads, VertexBytesPerMode)
{
    struct Case
    {
        int mode;
        Vector3f velocity;
        float rotation;
        // Listed in the order the builder writes them: for a billboard top-left, top-right,
        // bottom-right, bottom-left. Swapping two would fail the test even if the quad covered the
        // same area.
        Vector3f corners[4];
        const char* what;
    };
    const float h = 0.5f;
    // The half-size turned by 0.5 radians, about 0.240 and 0.439. A positive rotation turns the
    // quad clockwise on screen: the top-left offset (-0.5, 0.5) becomes (-c + s, c + s), about
    // (-0.199, 0.678).
    const float s = std::sin(0.5f) * h, c = std::cos(0.5f) * h;
    const Case cases[] = {
        {kLegacyBillboard,
         Vector3f(0, 0, 0),
         0.0f,
         {Vector3f(2 - h, 3 + h, -10), Vector3f(2 + h, 3 + h, -10), Vector3f(2 + h, 3 - h, -10),
          Vector3f(2 - h, 3 - h, -10)},
         "billboard"},
        {kLegacyBillboard,
         Vector3f(0, 0, 0),
         0.5f,
         {Vector3f(2 - c + s, 3 + c + s, -10), Vector3f(2 + c + s, 3 + c - s, -10), Vector3f(2 + c - s, 3 - c - s, -10),
          Vector3f(2 - c - s, 3 - c + s, -10)},
         "rotated billboard"},
        {kLegacyHorizontalBillboard,
         Vector3f(0, 0, 0),
         0.0f,
         {Vector3f(2 - h, 3, -10 + h), Vector3f(2 + h, 3, -10 + h), Vector3f(2 + h, 3, -10 - h),
          Vector3f(2 - h, 3, -10 - h)},
         "flat in the horizontal plane"},
        // Stretched behind along +x at speed 2: k = lengthScale × size / |v|
        // = 1, so the tail is 2 units behind. The half-width is the normal
        // of the plane through the eye, head and tail: here −y first.
        {kLegacyStretchedBehind,
         Vector3f(2, 0, 0),
         0.7f,
         {Vector3f(2, 3 - h, -10), Vector3f(0, 3 - h, -10), Vector3f(0, 3 + h, -10), Vector3f(2, 3 + h, -10)},
         "stretched behind ignores rotation"},
        {kLegacyStretched,
         Vector3f(2, 0, 0),
         0.0f,
         {Vector3f(2, 3 + h, -10), Vector3f(4, 3 + h, -10), Vector3f(4, 3 - h, -10), Vector3f(2, 3 - h, -10)},
         "stretched ahead"},
        {17, Vector3f(0, 0, 0), 0.0f, {Vector3f(), Vector3f(), Vector3f(), Vector3f()}, "an unknown mode collapses"},
    };
    for (const Case& k : cases)
    {
        Particle p = LegacyTestParticle(Vector3f(2, 3, -10), k.velocity, 1.0f, 1.0f);
        p.rotation = k.rotation;
        p.color = ColorRGBA32(10, 20, 30, 40);
        LegacyQuadSettings settings = LegacyIdentityView(k.mode);
        const std::vector<LegacyParticleVertex> v = LegacyBuild({p}, settings);
        for (int i = 0; i < 4; ++i)
        {
            LegacyExpectNear(k.corners[i], v[size_t(i)].position, k.what);
            // Normal and colour are expected in every case, including the unknown mode, whose four
            // positions collapse to zero while the other fields are still written.
            EXPECT_EQ(Vector3f(0, 0, 1), v[size_t(i)].normal);
            EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), v[size_t(i)].color);
        }
        // The bytes: 36 per vertex, position, normal, colour, uv.
        uint8_t bytes[36];
        // Reading the raw bytes pins the memory layout, which member access would not notice
        // changing: position at 0, normal at 12, colour at 24 and uv at 28. Bytes 24 and 27 hold
        // red and alpha, so the channel order is fixed as well.
        std::memcpy(bytes, &v[0], 36);
        float u, t;
        std::memcpy(&u, bytes + 28, 4);
        std::memcpy(&t, bytes + 32, 4);
        EXPECT_EQ(0.0f, u);
        EXPECT_EQ(1.0f, t) << "top-left takes (0, 1)";
        EXPECT_EQ(10, bytes[24]);
        EXPECT_EQ(40, bytes[27]);
    }

    // Mode 3 at rest is a zero-length quad at the particle.
    Particle still = LegacyTestParticle(Vector3f(1, 1, -5), Vector3f(0, 0, 0), 1.0f, 1.0f);
    // The stretch length is divided by the speed, which is zero here. Head and tail must coincide
    // on both sides of the quad, with no NaN, since a NaN would fail the comparisons.
    const std::vector<LegacyParticleVertex> z = LegacyBuild({still}, LegacyIdentityView(kLegacyStretchedBehind));
    EXPECT_EQ(z[0].position, z[1].position);
    EXPECT_EQ(z[2].position, z[3].position);
}

TEST(LegacyQuads, SizeLimitAndSmallRotations)
{
    // 10 units in front of a camera whose view is 20 wide there (far plane
    // 100 wide at 50): maxParticleSize 0.25 allows 5 units.
    LegacyQuadSettings s = LegacyIdentityView(kLegacyBillboard);
    s.orthographic = false;
    // In perspective the limit is multiplied by the view depth, which is negative in front of the
    // camera, so the limit is negative too: -0.5 × -10 = 5, and the size of 50 is cut to 5.
    s.sizeLimit = -100.0f * 0.25f / 50.0f;
    const std::vector<LegacyParticleVertex> big =
        LegacyBuild({LegacyTestParticle(Vector3f(0, 0, -10), Vector3f(), 50.0f, 1)}, s);
    EXPECT_NEAR(5.0f, LegacyQuadWidth(big.data()), 1e-4f);
    s.orthographic = true;
    s.sizeLimit = 3.0f;
    const std::vector<LegacyParticleVertex> ortho =
        LegacyBuild({LegacyTestParticle(Vector3f(0, 0, -40), Vector3f(), 50.0f, 1)}, s);
    EXPECT_NEAR(3.0f, LegacyQuadWidth(ortho.data()), 1e-4f) << "orthographic: the same limit at every depth";

    LegacyQuadSettings flat = LegacyIdentityView(kLegacyHorizontalBillboard);
    Particle a = LegacyTestParticle(Vector3f(0, 0, -10), Vector3f(), 2.0f, 1);
    Particle b = a;
    // A barely turned quad must be as wide as an unturned one, so a particle does not change size
    // when its rotation leaves zero.
    b.rotation = 0.0001f;
    const std::vector<LegacyParticleVertex> v = LegacyBuild({a, b}, flat);
    EXPECT_NEAR(LegacyQuadWidth(&v[0]), LegacyQuadWidth(&v[4]), 1e-5f);
}

TEST_F(LegacyParticleTest, FlipBookTilesByAge)
{
    Korva::GameObject* go = MakeObject("Flip");
    Add<EllipsoidParticleEmitter>(go);
    ParticleRenderer* r = Add<ParticleRenderer>(go);
    EXPECT_EQ(0, r->GetTileCount()) << "1 × 1 has no table";
    r->SetUVAnimationXTile(4);
    r->SetUVAnimationYTile(2);
    ASSERT_EQ(8, r->GetTileCount());
    // Tiles are numbered row by row from the top of the texture, while v grows upwards. With 4 × 2
    // tiles, tile 0 therefore starts at v = 0.5 and tile 4, the first of the lower row, at v = 0.
    EXPECT_EQ(Rectf(0, 0.5f, 0.25f, 0.5f), r->GetUVTiles()[0]);
    EXPECT_EQ(Rectf(0, 0, 0.25f, 0.5f), r->GetUVTiles()[4]);
    LegacyQuadSettings s = r->MakeQuadSettings(Matrix4x4f(), Vector3f(), Vector3f(0, 0, -1), 100.0f, 50.0f, false);
    struct Case
    {
        float energy;
        int tile;
    };
    // The tile is the elapsed share of the start energy times the tile count, rounded down. With a
    // start energy of 4 and 8 tiles, energy 2 gives 0.5 × 8 = 4, and energy 0.01 gives 0.9975 × 8
    // = 7.98, so tile 7.
    const Case cases[] = {{4.0f, 0}, {2.0f, 4}, {0.01f, 7}};
    for (const Case& c : cases)
    {
        Particle p = LegacyTestParticle(Vector3f(0, 0, -10), Vector3f(), 1, 4.0f);
        p.energy = c.energy;
        const std::vector<LegacyParticleVertex> v = LegacyBuild({p}, s);
        const Rectf& t = r->GetUVTiles()[size_t(c.tile)];
        EXPECT_FLOAT_EQ(t.x, v[0].uv.x) << c.energy;
        EXPECT_FLOAT_EQ(t.y + t.height, v[0].uv.y) << c.energy;
        EXPECT_FLOAT_EQ(t.x + t.width, v[2].uv.x) << c.energy;
        EXPECT_FLOAT_EQ(t.y, v[2].uv.y) << c.energy;
    }
    Particle unborn = LegacyTestParticle(Vector3f(0, 0, -10), Vector3f(), 1, 1.0f);
    unborn.startEnergy = 0.0f;
    EXPECT_FLOAT_EQ(0.0f, LegacyBuild({unborn}, s)[0].uv.x) << "start energy 0 shows tile 0";
    LegacyQuadSettings endless = s;
    endless.flipbookLength = INFINITY;
    Particle aged = LegacyTestParticle(Vector3f(0, 0, -10), Vector3f(), 1, 4.0f);
    // Three quarters of the life has passed, which with the finite length would select tile 6 at u
    // = 0.5. Reading u = 0 therefore shows that the infinite length is handled separately.
    aged.energy = 1.0f;
    EXPECT_FLOAT_EQ(0.0f, LegacyBuild({aged}, endless)[0].uv.x) << "endless cycles show tile 0";

    const Rectf one(0.25f, 0.5f, 0.125f, 0.25f);
    r->SetUVTiles(&one, 1);
    // The settings are made again because the earlier ones were built from the 4 × 2 table. With a
    // single tile the top-left vertex takes its left edge and its upper edge, 0.5 + 0.25 = 0.75.
    s = r->MakeQuadSettings(Matrix4x4f(), Vector3f(), Vector3f(0, 0, -1), 100.0f, 50.0f, false);
    const std::vector<LegacyParticleVertex> v = LegacyBuild({LegacyTestParticle(Vector3f(), Vector3f(), 1, 3)}, s);
    EXPECT_FLOAT_EQ(0.25f, v[0].uv.x);
    EXPECT_FLOAT_EQ(0.75f, v[0].uv.y);

    // Tile counts from a file are capped and clamped.
    r->m_UVAnimation.xTile = 100000;
    r->m_UVAnimation.yTile = -3;
    r->GenerateUVTiles();
    EXPECT_EQ(256, r->GetTileCount());
    r->SetUVAnimationXTile(0);
    EXPECT_EQ(1, r->GetUVAnimationXTile());
    r->SetUVAnimationCycles(-2.0f);
    EXPECT_EQ(0.0f, r->GetUVAnimationCycles());
}

TEST_F(LegacyParticleTest, SortedModeReordersAndBoundsFollowTheEmitter)
{
    Korva::GameObject* go = MakeObject("Sorted");
    EllipsoidParticleEmitter* e = Add<EllipsoidParticleEmitter>(go);
    ParticleRenderer* r = Add<ParticleRenderer>(go);
    ScriptParticle values[4];
    const float depths[4] = {-3, -9, -1, -5};
    for (int i = 0; i < 4; ++i)
    {
        values[i] = ScriptParticle();
        values[i].position = Vector3f(float(i), 0, depths[i]);
        values[i].energy = values[i].startEnergy = 1;
        values[i].size = 1;
    }
    e->SetParticles(values, 4);
    // Sorts the emitter's own array in place, so the loop below reads the new order through the
    // same accessor.
    SortLegacyParticlesByDepth(e->GetParticles(), Matrix4x4f());
    const float sorted[4] = {-9, -5, -3, -1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sorted[i], e->GetParticles()[size_t(i)].position.z) << "farthest first";

    e->GetInfo().maxParticleSize = 2.0f;
    // The size limit was changed through GetInfo, so the test marks the bounds as stale by hand
    // before asking for them.
    r->m_BoundsDirty = true;
    r->UpdateTransformInfo();
    const AABB& box = r->GetTransformInfo().worldAABB;
    // The particles span x from 0 to 3, a half-extent of 1.5. The margin is half the diagonal of a
    // quad of size 2, 2 × 0.7071, which covers a quad at any rotation.
    EXPECT_NEAR(1.5f + 1.4142135f, box.m_Extent.x, 1e-4f) << "widened by maxParticleSize × 0.7071";
    EXPECT_NEAR(-5.0f, box.m_Center.z, 1e-4f);
}

// The upright quad faces the camera about the world's up axis: U is up ×
// the camera's forward, V is up. The camera looks down −z here, so U is −x.
TEST_F(LegacyParticleTest, UprightQuadsStandAlongTheWorldsUpAxis)
{
    Korva::GameObject* go = MakeObject("Upright");
    Add<EllipsoidParticleEmitter>(go);
    ParticleRenderer* r = Add<ParticleRenderer>(go);
    r->m_StretchParticles = kLegacyVerticalBillboard;
    const LegacyQuadSettings s =
        r->MakeQuadSettings(Matrix4x4f(), Vector3f(), Vector3f(0, 0, -1), 100.0f, 50.0f, false);
    EXPECT_EQ(kLegacyHorizontalBillboard, s.mode) << "drawn as the flat mode with its own axes";
    const std::vector<LegacyParticleVertex> v =
        LegacyBuild({LegacyTestParticle(Vector3f(0, 0, -10), Vector3f(), 1.0f, 1.0f)}, s);
    // U points along -x, so the corner at minus half of U lies at x = +0.5. Seen in world axes the
    // left and right corners look swapped.
    LegacyExpectNear(Vector3f(0.5f, 0.5f, -10), v[0].position, "top-left");
    LegacyExpectNear(Vector3f(-0.5f, 0.5f, -10), v[1].position, "top-right");
    LegacyExpectNear(Vector3f(-0.5f, -0.5f, -10), v[2].position, "bottom-right");
    // Looking straight down the up axis leaves no horizontal direction.
    const LegacyQuadSettings down =
        r->MakeQuadSettings(Matrix4x4f(), Vector3f(), Vector3f(0, -1, 0), 100.0f, 50.0f, false);
    // The cross product of two parallel vectors is zero. The axis must stay exactly zero instead
    // of turning into NaN when normalised, which leaves the quad without width.
    EXPECT_EQ(Vector3f(0, 0, 0), down.axisU);
}
