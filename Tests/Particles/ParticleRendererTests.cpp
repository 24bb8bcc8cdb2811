/*
 * Checks how particles become vertices and draw calls: quad corners, sort keys, chunk splitting,
 * batching, mesh particles and the response to unloaded meshes. The geometry tests hand a draw
 * context and plain arrays straight to the quad writer, while the renderer tests install a GLES
 * device whose dynamic buffer lies in plain memory, so chunk sizes, channel masks and indices can
 * be read back. A scalar form of the quad writer serves as the reference for a byte comparison. A
 * context has to be built before it is used, and the stretch scales are set on it afterwards.
 */
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Graphics/DynamicVBO.h"
#include "Runtime/Core/Graphics/VertexChannels.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Tests/GfxDevice/OffscreenTarget.h"
#include "Tests/Particles/ParticleTestSupport.h"

namespace
{
// A dynamic buffer over plain memory that records every chunk it lends.
class ParticleRendererRecordingVBO : public DynamicVBO
{
public:
    // What was asked for when the chunk was lent; released holds the vertex count reported on
    // return and stays 0 until then.
    struct Chunk
    {
        uint32_t mask, vertices, indices;
        int mode;
        uint32_t released;
    };
    std::vector<Chunk> chunks;
    std::vector<uint8_t> memory;
    std::vector<uint16_t> indexMemory;
    int draws = 0;

    // Lends zeroed memory sized from the channel mask. One pair of buffers serves every chunk, so
    // the pointers of an earlier chunk end with the next call, and only the last chunk's contents
    // can be examined.
    bool GetChunk(uint32_t mask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode, void** vb,
                  void** ib) override
    {
        chunks.push_back(Chunk{mask, maxVertices, maxIndices, int(mode), 0});
        memory.assign(size_t(maxVertices) * size_t(VertexStrideForChannels(mask)), 0);
        indexMemory.assign(maxIndices, 0);
        *vb = memory.data();
        // Quads need no index buffer of their own, so the caller may pass null here.
        if (ib)
            *ib = indexMemory.data();
        return true;
    }
    // Credits the newest chunk, so a chunk must have been lent first; an empty list has no last
    // element.
    void ReleaseChunk(uint32_t vertices, uint32_t) override { chunks.back().released = vertices; }
    void DrawChunk(const VertexChannelMap&) override { ++draws; }
};

// Keeps the GLES device as it is and swaps only the dynamic buffer, so the renderers take their
// normal path but their vertices land in plain memory.
class ParticleRendererDevice : public GfxDeviceGLES20
{
public:
    DynamicVBO& GetDynamicVBO() override { return vbo; }
    ParticleRendererRecordingVBO vbo;
};

class ParticleRendererTest : public ParticleTest
{
protected:
    // The offscreen target comes before the device, and teardown releases them in the reverse
    // order. If the target cannot be made, the fatal failure keeps the test body from running.
    void SetUp() override
    {
        ParticleTest::SetUp();
        std::string error;
        ASSERT_TRUE(CreateOffscreenTarget(16, 16, OffscreenDepth::kNone, &target, &error)) << error;
        device = new ParticleRendererDevice;
        SetGfxDevice(device);
    }
    // The base teardown runs while the device is still installed. The global pointer is then
    // cleared before the device is deleted, so it never refers to freed memory.
    void TearDown() override
    {
        ParticleTest::TearDown();
        SetGfxDevice(nullptr);
        delete device;
        DestroyOffscreenTarget(&target);
    }
    // Builds a system with a renderer on the same game object. The particle maximum is raised
    // above the thousands that the chunk tests emit, and a life of 100 s keeps the counts steady.
    // With zero particles nothing is emitted.
    ParticleSystemRenderer* MakeRendered(int particles, const char* name = "rendered")
    {
        ParticleSystem* ps = MakeSystem(0.0f, 7, name);
        ps->m_InitialModule.maxNumParticles = 100000;
        ps->m_InitialModule.startLifetime.SetScalar(100.0f);
        ParticleSystemRenderer* r = AddComponent<ParticleSystemRenderer>(ps->GetGameObject());
        if (particles > 0)
            ps->Emit(particles);
        return r;
    }
    // Finds the system through the game object that both components share; the pointer is
    // borrowed.
    ParticleSystem* SystemOf(ParticleSystemRenderer* r)
    {
        return static_cast<ParticleSystem*>(
            r->GetGameObject().FindComponentDerivedFrom(ParticleSystem::GetClassIDStatic()));
    }
    OffscreenTarget target;
    ParticleRendererDevice* device = nullptr;
};

// One particle with its draw values. The values point at this object's own colour and size, so
// changing size affects the next write, while a copy would still point at the original's members.
struct ParticleRendererOne
{
    ParticleArrays arrays;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    float size = 2.0f;
    float frame = 0.0f;
    ParticleDrawValues values;
    ParticleRendererOne(const Vector3f& p, float s, const Vector3f& v = Vector3f())
    {
        arrays.Resize(1);
        arrays.position[0] = p;
        arrays.velocity[0] = v;
        arrays.animatedVelocity[0] = Vector3f();
        arrays.rotation[0] = 0.0f;
        size = s;
        values.colors = &color;
        values.sizes = &size;
        values.capacity = 1;
    }
};

// The corner-by-corner form of the quad writer, one scalar expression per
// field, that the renderer's vectorised writer must match bit for bit.
void ParticleRendererCornerTile(int j, const ParticleDrawContext& c, float uv[4][2])
{
    // Tiles run left to right and then down from the top, with v growing upwards. On a 4 × 2 sheet
    // tile 4 is column 0, row 1, covering u 0 to 0.25 and v 0 to 0.5. The index does not wrap: one
    // past the last tile lands below the sheet.
    const int col = j % c.tilesX, row = j / c.tilesX;
    const float u0 = float(col) * c.invTilesX, u1 = u0 + c.invTilesX;
    const float vb = (1.0f - c.invTilesY) - float(row) * c.invTilesY, vt = vb + c.invTilesY;
    uv[0][0] = u0, uv[0][1] = vt;
    uv[1][0] = u1, uv[1][1] = vt;
    uv[2][0] = u1, uv[2][1] = vb;
    uv[3][0] = u0, uv[3][1] = vb;
}

void ParticleRendererCornerByCorner(ParticleQuadVertex* out, const ParticleDrawContext& c, const Matrix4x4f& MV,
                                    const ParticleArrays& p, const ParticleDrawValues& values, uint32_t first,
                                    uint32_t end)
{
    // An unknown mode must leave the output untouched, as the renderer's own writer does.
    if (c.renderMode < 0 || c.renderMode > 3)
        return;
    // The output starts at its first element whatever the range, so the vertices of particle i are
    // at 4 × (i - first).
    for (uint32_t i = first; i < end; ++i, out += 4)
    {
        const Vector3f P = MV.MultiplyPoint3(p.position[i]);
        const float size = values.sizes[i];
        // In view space z is negative in front of the camera, so a negative slope gives a limit
        // that grows with distance: slope -1 at z = -10 allows 10. An orthographic view uses the
        // constant part.
        const float s = std::min(size, P.z * c.sizeSlope + c.sizeConstant);
        const float h = 0.5f * s;
        const ColorRGBA32 color = values.colors[i];
        float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        float next[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        float blend = 0.0f;
        if (c.hasFrames && values.frames)
        {
            const float f = values.frames[i] * c.tileCount;
            // Converting a negative float to an unsigned integer is undefined, so anything not
            // above zero becomes tile 0. As an example, frame 0.9 on 8 tiles gives 7.2: tile 7,
            // blended 0.2 towards tile 8.
            const uint32_t k = f > 0.0f ? uint32_t(f) : 0u;
            blend = f - float(k);
            ParticleRendererCornerTile(int(k), c, uv);
            ParticleRendererCornerTile(int(k + 1), c, next);
        }
        Vector3f pos[4], nrm[4];
        if (c.renderMode == kParticleRenderBillboard)
        {
            const float r = p.rotation[i], sn = std::sin(r), cs = std::cos(r);
            // Corner directions in the order top left, top right, bottom right, bottom left. At
            // rotation 0 they are (-1, 1), (1, 1), (1, -1), (-1, -1); a positive angle turns them
            // clockwise, so a quarter turn moves the first to (1, 1).
            const float d[4][2] = {{sn - cs, sn + cs}, {sn + cs, cs - sn}, {cs - sn, -sn - cs}, {-sn - cs, sn - cs}};
            for (int v = 0; v < 4; ++v)
            {
                pos[v] = Vector3f(P.x + h * d[v][0], P.y + h * d[v][1], P.z);
                // The normal is a fixed part plus the corner direction taken back from view to
                // world space. The weight decides how round the shading is, and at zero all four
                // normals are equal.
                nrm[v] = c.baseNormal +
                         c.inverseView.MultiplyVector3(Vector3f(c.cornerWeight * d[v][0], c.cornerWeight * d[v][1], 0));
            }
        }
        else if (c.renderMode == kParticleRenderStretched)
        {
            const Vector3f v = MV.MultiplyVector3(p.velocity[i] + p.animatedVelocity[i]);
            // Taking off a share of the camera's velocity makes the streak follow the motion as
            // seen from the moving camera.
            const Vector3f d = v - c.cameraVelocity * c.cameraVelocityScale;
            Vector3f Q = P;
            // Without enough motion these defaults stay: the tail lies on the head and the width
            // runs along x, leaving a horizontal segment.
            float wx = 1.0f, wy = 0.0f;
            const float sq = SqrMagnitude(d);
            if (sq > 1e-5f)
            {
                // The tail's distance is the speed times the velocity scale plus the size times
                // the length scale. It uses the particle's own size, so the size limit narrows a
                // streak but does not shorten it.
                const float l = c.velocityScale + c.lengthScale * size / std::sqrt(sq);
                Q = P - d * l;
                // These are the x and y of a vector perpendicular to both head and tail as seen
                // from the eye at the origin, so the width lies across the streak on screen.
                wx = P.z * Q.y - P.y * Q.z;
                wy = P.x * Q.z - P.z * Q.x;
                const float len = std::sqrt(wx * wx + wy * wy);
                // When eye, head and tail are on one line both parts are zero; skipping the
                // division avoids NaN and leaves a quad without width.
                if (len != 0.0f)
                {
                    wx /= len;
                    wy /= len;
                }
            }
            // Head and tail at one side, then tail and head at the other, so the corners go round
            // the quad and the first two share a normal.
            pos[0] = Vector3f(P.x + h * wx, P.y + h * wy, P.z);
            pos[1] = Vector3f(Q.x + h * wx, Q.y + h * wy, Q.z);
            pos[2] = Vector3f(Q.x - h * wx, Q.y - h * wy, Q.z);
            pos[3] = Vector3f(P.x - h * wx, P.y - h * wy, P.z);
            const Vector3f side = c.inverseView.MultiplyVector3(Vector3f(c.cornerWeight * wx, c.cornerWeight * wy, 0));
            nrm[0] = nrm[1] = c.baseNormal + side;
            nrm[2] = nrm[3] = c.baseNormal - side;
        }
        else
        {
            // The added eighth of a turn puts the first corner between the two axes. The corners
            // lie at half the size from the centre, so here the size is the quad's diagonal, while
            // for a billboard it is the side.
            const float theta = p.rotation[i] + 0.785398185f;
            const Vector3f e0 = c.axisA * std::cos(theta) + c.axisB * std::sin(theta);
            const Vector3f e1 = c.axisB * std::cos(theta) - c.axisA * std::sin(theta);
            pos[0] = P + e0 * h;
            pos[1] = P + e1 * h;
            pos[2] = P - e0 * h;
            pos[3] = P - e1 * h;
            const Vector3f e[4] = {e0, e1, e0 * -1.0f, e1 * -1.0f};
            for (int k = 0; k < 4; ++k)
                nrm[k] = c.baseNormal + c.inverseView.MultiplyVector3(e[k] * c.cornerWeight);
        }
        for (int v = 0; v < 4; ++v)
        {
            ParticleQuadVertex& q = out[v];
            q.position = pos[v];
            q.normal = nrm[v];
            q.color = color;
            q.uv[0] = uv[v][0];
            q.uv[1] = uv[v][1];
            // The tangent channel carries the next tile's coordinates and the blend factor. The
            // last entry is written as zero so that the bytes are defined for the comparison.
            q.tangent[0] = next[v][0];
            q.tangent[1] = next[v][1];
            q.tangent[2] = blend;
            q.tangent[3] = 0.0f;
        }
    }
}

void ParticleRendererExpect(const Vector3f& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
}
} // namespace

TEST(ParticleGeometryTest, BillboardCornersSizeLimitsAndNormals)
{
    ParticleDrawContext ctx;
    const Matrix4x4f view;
    // A 90° view, far plane 100: W = 200, so the limit slope is -1.
    BuildParticleDrawContext(ctx, view, kParticleRenderBillboard, 0.5f, 1.0f, false, 200.0f, 100.0f, Vector3f(), 1, 1,
                             false);
    // The slope is -(0.5 × 200 / 100): the maximum size as a share of the view's width, per unit
    // of depth.
    EXPECT_FLOAT_EQ(ctx.sizeSlope, -1.0f);
    // At depth -10 the limit is 10, so size 2 is not cut and the corners lie 1 away from the
    // centre on each axis.
    ParticleRendererOne one(Vector3f(0, 0, -10), 2.0f);
    ParticleQuadVertex q[4];
    WriteParticleQuads(q, ctx, view, one.arrays, one.values, 0, 1);
    const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int v = 0; v < 4; ++v)
    {
        ParticleRendererExpect(q[v].position, corners[v][0], corners[v][1], -10, "corner");
        EXPECT_EQ(q[v].uv[0], uvs[v][0]);
        EXPECT_EQ(q[v].uv[1], uvs[v][1]);
        ParticleRendererExpect(q[v].normal, 0, 0, 1, "facing the camera");
    }
    // Size 5 keeps 5 at depth -10; size 50 is drawn at the limit 10.
    one.size = 5.0f;
    WriteParticleQuads(q, ctx, view, one.arrays, one.values, 0, 1);
    EXPECT_NEAR(q[1].position.x - q[0].position.x, 5.0f, 1e-4f);
    one.size = 50.0f;
    WriteParticleQuads(q, ctx, view, one.arrays, one.values, 0, 1);
    EXPECT_NEAR(q[1].position.x - q[0].position.x, 10.0f, 1e-4f);
    // Orthographic: the same limit at every depth.
    BuildParticleDrawContext(ctx, view, kParticleRenderBillboard, 0.5f, 1.0f, true, 20.0f, 100.0f, Vector3f(), 1, 1,
                             false);
    one.arrays.position[0] = Vector3f(0, 0, -90);
    // The size is still 50 and the limit is 0.5 × 20 = 10. At depth -90 the perspective limit
    // above would have been 90, so 10 shows that depth no longer counts.
    WriteParticleQuads(q, ctx, view, one.arrays, one.values, 0, 1);
    EXPECT_NEAR(q[1].position.x - q[0].position.x, 10.0f, 1e-4f);
    // Normal direction 0: normals point along their corners, unit length.
    BuildParticleDrawContext(ctx, view, kParticleRenderBillboard, 0.5f, 0.0f, true, 20.0f, 100.0f, Vector3f(), 1, 1,
                             false);
    one.size = 1.0f;
    // The first corner direction (-1, 1) scaled to unit length is (-0.7071, 0.7071).
    WriteParticleQuads(q, ctx, view, one.arrays, one.values, 0, 1);
    ParticleRendererExpect(q[0].normal, -0.70710677f, 0.70710677f, 0, "spherical corner");
    EXPECT_NEAR(Magnitude(q[2].normal), 1.0f, 1e-5f);
}

TEST(ParticleGeometryTest, SheetTilesStretchedTailsAndAxisQuads)
{
    ParticleDrawContext ctx;
    const Matrix4x4f view;
    // A maximum size of 100 puts the limit far above the sizes used here, so it does not affect
    // these figures.
    BuildParticleDrawContext(ctx, view, kParticleRenderBillboard, 100.0f, 1.0f, true, 100.0f, 100.0f, Vector3f(), 4, 2,
                             true);
    ParticleRendererOne one(Vector3f(0, 0, -10), 1.0f);
    // On 4 × 2 tiles frame 0.5 is exactly 4, which is why the blend is 0. The draw values keep a
    // pointer to this local.
    float frame = 0.5f;
    one.values.frames = &frame;
    ParticleQuadVertex q[4];
    WriteParticleQuads(q, ctx, view, one.arrays, one.values, 0, 1);
    // Tile 4: column 0, row 1.
    EXPECT_FLOAT_EQ(q[0].uv[0], 0.0f);
    EXPECT_FLOAT_EQ(q[1].uv[0], 0.25f);
    // Row 1 is the lower of the two rows, so its bottom edge is v = 0 and its top edge 0.5.
    EXPECT_FLOAT_EQ(q[2].uv[1], 0.0f);
    EXPECT_FLOAT_EQ(q[0].uv[1], 0.5f);
    // The next tile, 5, in the tangent channel; blend 0.
    EXPECT_FLOAT_EQ(q[0].tangent[0], 0.25f);
    EXPECT_FLOAT_EQ(q[1].tangent[0], 0.5f);
    EXPECT_FLOAT_EQ(q[0].tangent[2], 0.0f);

    // Stretched without velocity: the tail is the head, a horizontal
    // segment of the particle's size.
    BuildParticleDrawContext(ctx, view, kParticleRenderStretched, 100.0f, 1.0f, true, 100.0f, 100.0f, Vector3f(), 1, 1,
                             false);
    ParticleRendererOne still(Vector3f(0, 0, -10), 2.0f);
    WriteParticleQuads(q, ctx, view, still.arrays, still.values, 0, 1);
    ParticleRendererExpect(q[0].position, 1, 0, -10, "head right");
    ParticleRendererExpect(q[1].position, 1, 0, -10, "tail right");
    ParticleRendererExpect(q[3].position, -1, 0, -10, "head left");
    // Moving along x: the tail trails by length scale × size.
    ctx.lengthScale = 2.0f;
    // With speed 3, size 1 and length scale 2 the velocity is multiplied by 2 / 3, which puts the
    // tail 2 behind the head, at x = -2.
    ParticleRendererOne moving(Vector3f(0, 0, -10), 1.0f, Vector3f(3, 0, 0));
    WriteParticleQuads(q, ctx, view, moving.arrays, moving.values, 0, 1);
    EXPECT_NEAR(q[1].position.x, -2.0f, 1e-4f);
    EXPECT_NEAR(q[0].position.x, 0.0f, 1e-4f);

    // A horizontal quad lies in the world's horizontal plane.
    BuildParticleDrawContext(ctx, view, kParticleRenderHorizontal, 100.0f, 1.0f, true, 100.0f, 100.0f, Vector3f(), 1, 1,
                             false);
    WriteParticleQuads(q, ctx, view, still.arrays, still.values, 0, 1);
    for (int v = 0; v < 4; ++v)
        EXPECT_NEAR(q[v].position.y, 0.0f, 1e-5f);
    // The particle has size 2, so a corner is 1 from the centre; a billboard's corner would be
    // about 1.41 away.
    EXPECT_NEAR(Magnitude(q[0].position - Vector3f(0, 0, -10)), 1.0f, 1e-5f);
    // A render mode out of range writes nothing.
    ctx.renderMode = 9;
    // A marker value that the writer would overwrite if it treated the unknown mode as one of the
    // others.
    q[0].position = Vector3f(7, 7, 7);
    WriteParticleQuads(q, ctx, view, still.arrays, still.values, 0, 1);
    EXPECT_EQ(q[0].position.x, 7.0f);
}

// Every render mode, with and without sheet frames, under a turned and moved
// view and simulation, perspective and orthographic size limits: particles of
// every rotation (none, small, large, negative), still and moving, sizes over
// the limit, and ranges that start past the first particle. The vertices are
// the corner-by-corner form's bytes, and nothing is written past the range.
TEST(ParticleGeometryTest, QuadsAreTheBytesOfTheCornerByCornerForm)
{
    // Starting at 0 there are 37 quads, one more than a multiple of 4; starting at 5 there are 32.
    // A writer that works in groups thus runs both with and without a remainder.
    const uint32_t n = 37;
    ParticleArrays a;
    a.Resize(n);
    std::vector<ColorRGBA32> colors(n);
    std::vector<float> sizes(n), frames(n);
    uint32_t seed = 12345;
    const auto next = [&seed](float lo, float hi)
    {
        // A fixed start and unsigned wrap-around give the same sequence on every run. The shift
        // keeps 24 bits, which a float holds exactly.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    for (uint32_t i = 0; i < n; ++i)
    {
        a.position[i] = Vector3f(next(-20, 20), next(-20, 20), next(-40, 40));
        // Where both i % 5 and i % 3 are 0 only the animated velocity is present, while particles
        // such as 5 and 10 do not move at all, so both sides of the stretch threshold are covered.
        const bool still = i % 5 == 0;
        a.velocity[i] = still ? Vector3f() : Vector3f(next(-3, 3), next(-3, 3), next(-3, 3));
        a.animatedVelocity[i] = i % 3 == 0 ? Vector3f(next(-1, 1), 0, next(-1, 1)) : Vector3f();
        // All five entries are built for each particle, so the number of random draws does not
        // depend on which one is used.
        const float rotations[] = {0.0f, next(-1, 1), next(-300, 300), -0.0f, next(1e4f, 1e5f)};
        a.rotation[i] = rotations[i % 5];
        colors[i] = ColorRGBA32(uint8_t(i * 37), uint8_t(255 - i), uint8_t(i * 11), uint8_t(128 + i));
        sizes[i] = i % 7 == 0 ? 500.0f : next(0.01f, 4.0f);
        // The 3 × 2 sheet has 6 tiles, so 0.999 stays within tile 5, and the next tile is then 6,
        // just past the sheet.
        frames[i] = i % 4 == 0 ? 0.0f : next(0.0f, 0.999f);
    }
    ParticleDrawValues values;
    values.colors = colors.data();
    values.sizes = sizes.data();
    values.capacity = n;

    Matrix4x4f view, simulation, MV;
    view.SetTRS(Vector3f(1.5f, -2.0f, -30.0f), Quaternionf(0.2f, -0.4f, 0.1f, 0.89f), Vector3f(1, 1, 1));
    simulation.SetTRS(Vector3f(-3.0f, 0.5f, 4.0f), Quaternionf(-0.3f, 0.1f, 0.5f, 0.8f), Vector3f(2, 0.5f, 1));
    // The simulation matrix applies first and the view second, so the product takes particle
    // positions straight to view space.
    MultiplyAffine(view, simulation, MV);
    // Under a bare shift with a z of -0, the first particle, at (-0, -0, -0),
    // has its centre at a z of -0, which its corners keep.
    Matrix4x4f shift;
    // Only -0 plus -0 stays -0; adding +0 would turn it into +0. The two compare equal as floats,
    // so only the byte comparison can show a lost sign.
    shift.SetTranslate(Vector3f(0.5f, -0.5f, -0.0f));
    a.position[0] = Vector3f(-0.0f, -0.0f, -0.0f);
    const struct
    {
        int mode;
        bool orthographic, frames;
        float normalDirection, velocityScale, cameraVelocityScale;
    } cases[] = {
        {kParticleRenderBillboard, false, false, 1.0f, 0, 0},
        {kParticleRenderBillboard, true, true, 0.3f, 0, 0},
        {kParticleRenderStretched, false, false, 1.0f, 0.5f, 0.2f},
        {kParticleRenderStretched, true, true, 0.7f, 0, 1},
        {kParticleRenderHorizontal, false, true, 1.0f, 0, 0},
        {kParticleRenderHorizontal, true, false, 0.2f, 0, 0},
        {kParticleRenderVertical, false, false, 1.0f, 0, 0},
        {kParticleRenderVertical, true, true, 0.5f, 0, 0},
    };
    for (const auto& k : cases)
    {
        ParticleDrawContext ctx;
        BuildParticleDrawContext(ctx, view, k.mode, 0.25f, k.normalDirection, k.orthographic, 60.0f, 100.0f,
                                 Vector3f(0.5f, -1.0f, 2.0f), 3, 2, k.frames);
        // The scales are not among the builder's arguments, so they are set after it for each
        // case.
        ctx.velocityScale = k.velocityScale;
        ctx.cameraVelocityScale = k.cameraVelocityScale;
        values.frames = k.frames ? frames.data() : nullptr;
        for (const Matrix4x4f* matrix : {&MV, &shift})
            for (const uint32_t first : {0u, 5u})
            {
                // One vertex more than the range needs, as a guard against writing past the end.
                std::vector<ParticleQuadVertex> expected((n - first) * 4 + 1), written((n - first) * 4 + 1);
                // Both buffers get the same fill, so bytes that neither writer touches compare
                // equal and a write into the guard vertex shows up.
                std::memset(static_cast<void*>(expected.data()), 0xAB, expected.size() * sizeof(ParticleQuadVertex));
                std::memset(static_cast<void*>(written.data()), 0xAB, written.size() * sizeof(ParticleQuadVertex));
                ParticleRendererCornerByCorner(expected.data(), ctx, *matrix, a, values, first, n);
                WriteParticleQuads(written.data(), ctx, *matrix, a, values, first, n);
                // Includes the guard vertex. It stops at the first difference and names the case,
                // since one wrong expression would otherwise fail for hundreds of vertices.
                for (size_t v = 0; v < written.size(); ++v)
                    ASSERT_EQ(std::memcmp(&expected[v], &written[v], sizeof(ParticleQuadVertex)), 0)
                        << "mode " << k.mode << ", frames " << k.frames << ", shift " << (matrix == &shift)
                        << ", first " << first << ", vertex " << v;
            }
    }
}

TEST(ParticleGeometryTest, SortKeysOrderByDepthAndAgeWithoutOverflow)
{
    ParticleArrays a;
    a.Resize(3);
    const float depths[3] = {-2.0f, -10.0f, -5.0f};
    const float ages[3] = {3.0f, 1.0f, 2.0f};
    for (uint32_t i = 0; i < 3; ++i)
    {
        a.position[i] = Vector3f(0, 0, depths[i]);
        a.velocity[i] = a.animatedVelocity[i] = Vector3f();
        a.rotation[i] = a.size[i] = 0.0f;
        // The seed doubles as the particle's original index, so the checks can tell who moved
        // where.
        a.randomSeed[i] = i;
        a.startLifetime[i] = 10.0f;
        a.lifetime[i] = 10.0f - ages[i];
    }
    const Matrix4x4f view;
    // Each sort works on its own copy because it reorders the arrays in place.
    ParticleArrays byDepth = a;
    ParticleSystemRenderer::SortParticles(view, byDepth, 1, nullptr);
    // Drawing the farthest first lets nearer transparent particles blend over it.
    EXPECT_EQ(byDepth.position[0].z, -10.0f); // the farthest first
    EXPECT_EQ(byDepth.position[2].z, -2.0f);
    ParticleArrays byAge = a;
    ParticleSystemRenderer::SortParticles(view, byAge, 2, nullptr);
    EXPECT_EQ(byAge.randomSeed[0], 1u); // youngest first, the oldest on top
    EXPECT_EQ(byAge.randomSeed[2], 0u);
    ParticleArrays reverse = a;
    ParticleSystemRenderer::SortParticles(view, reverse, 3, nullptr);
    // Mode 3 is the reverse of mode 2: the particle of age 3 comes first.
    EXPECT_EQ(reverse.randomSeed[0], 0u);
    // Far beyond the integer range: clamped keys, still ordered.
    a.position[0].z = -1e9f;
    a.position[1].z = 1e9f;
    ParticleSortKey keys[3];
    // 1e9 would still fit an int, so these results show that the key is a scaled depth and that
    // the scaled value is clamped before conversion, which would be undefined out of range.
    ASSERT_TRUE(ParticleSystemRenderer::MakeSortKeys(keys, view, a, 1));
    EXPECT_EQ(keys[0].key, INT_MIN);
    EXPECT_EQ(keys[1].key, INT_MAX);
    // An unknown mode makes no keys and says so through the result.
    EXPECT_FALSE(ParticleSystemRenderer::MakeSortKeys(keys, view, a, 7));
}

TEST_F(ParticleRendererTest, QuadsGoOutInChunksOfAtMost5333Particles)
{
    ParticleSystemRenderer* r = MakeRendered(6000);
    VertexChannelMap channels;
    // The result is the number of chunks drawn: 5333 particles and then the remaining 667.
    EXPECT_EQ(r->DrawParticles(*SystemOf(r), channels, nullptr, 6000), 2);
    ParticleRendererRecordingVBO& vbo = device->vbo;
    ASSERT_EQ(vbo.chunks.size(), 2u);
    EXPECT_EQ(vbo.chunks[0].vertices, 4u * 5333u);
    EXPECT_EQ(vbo.chunks[1].vertices, 4u * 667u);
    EXPECT_EQ(vbo.chunks[0].released, 4u * 5333u);
    EXPECT_EQ(vbo.chunks[0].mask, 47u);
    EXPECT_EQ(vbo.chunks[0].mode, int(DynamicVBO::kDrawQuads));
    // Quads are written into the chunk as whole vertex structs, so the stride worked out from mask
    // 47 has to equal the struct's size.
    EXPECT_EQ(VertexStrideForChannels(47), int(sizeof(ParticleQuadVertex)));
    EXPECT_EQ(vbo.draws, 2);
}

TEST_F(ParticleRendererTest, ABatchSharesChunksUpToTheLimit)
{
    ParticleSystemRenderer* r[3] = {MakeRendered(3000, "a"), MakeRendered(3000, "b"), MakeRendered(100, "c")};
    VertexChannelMap channels;
    // Particles of several renderers share a chunk while they fit. 3000 + 3000 would pass 5333, so
    // the second renderer opens a new chunk, which then takes the third: 3000 + 100 = 3100.
    ParticleSystemRenderer::RenderBatch(r, 3, channels);
    ParticleRendererRecordingVBO& vbo = device->vbo;
    ASSERT_EQ(vbo.chunks.size(), 2u);
    EXPECT_EQ(vbo.chunks[0].vertices, 4u * 3000u);
    EXPECT_EQ(vbo.chunks[1].vertices, 4u * 3100u);
    // One renderer alone above the limit draws itself in chunks.
    vbo.chunks.clear();
    ParticleSystemRenderer* big = MakeRendered(6000, "big");
    ParticleSystemRenderer::RenderBatch(&big, 1, channels);
    ASSERT_EQ(vbo.chunks.size(), 2u);
    // This is the one case where a renderer's particles are split between chunks.
    EXPECT_EQ(vbo.chunks[0].vertices, 4u * 5333u);
    EXPECT_EQ(vbo.chunks[1].vertices, 4u * 667u);
}

TEST_F(ParticleRendererTest, MeshParticlesWriteTheLayoutTheShaderNeeds)
{
    ParticleSystemRenderer* r = MakeRendered(3);
    Mesh* mesh =
        static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    const Vector3f p[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(p, 3);
    const uint32_t tri[3] = {0, 1, 2};
    mesh->SetIndices(tri, 3, 0, kPrimitiveTriangles);
    r->m_Meshes[1].instanceID = mesh->GetInstanceID(); // slot 0 empty: packed to the front
    r->SetRenderMode(kParticleRenderMesh);
    // The slot was filled by id directly, so the cached pointers and triangle lists have to be
    // renewed by hand.
    r->RefreshMeshCache();
    ASSERT_EQ(r->m_CachedMeshes[0], mesh);
    EXPECT_EQ(r->m_TriangleLists[0].size(), 3u);
    struct Case
    {
        uint32_t sourceMask, chunkMask;
        int bytes;
    };
    // The source mask stands for what the shader reads. Position alone still brings colour and
    // texture coordinates: 12 + 4 + 8 = 24 bytes. Normals add 12 for 36, and tangents add 16 for
    // 52.
    const Case cases[] = {{1u, 13u, 24}, {1u | 2u, 15u, 36}, {1u | 2u | 32u, 47u, 52}};
    for (const Case& c : cases)
    {
        device->vbo.chunks.clear();
        VertexChannelMap channels;
        channels.sourceMask = c.sourceMask;
        EXPECT_EQ(r->DrawParticles(*SystemOf(r), channels, nullptr, 3), 1);
        ASSERT_EQ(device->vbo.chunks.size(), 1u);
        EXPECT_EQ(device->vbo.chunks[0].mask, c.chunkMask);
        // Three particles times a mesh of three vertices and three indices.
        EXPECT_EQ(device->vbo.chunks[0].vertices, 9u);
        EXPECT_EQ(device->vbo.chunks[0].indices, 9u);
        EXPECT_EQ(VertexStrideForChannels(c.chunkMask), c.bytes);
        // Each particle's indices are offset by the vertices before it.
        EXPECT_EQ(device->vbo.indexMemory[3], 3u);
        // The last index of the third particle is its mesh index 2 plus the 6 vertices of the two
        // before it.
        EXPECT_EQ(device->vbo.indexMemory[8], 8u);
    }
    // Mesh mode turned the axis array on.
    EXPECT_TRUE(SystemOf(r)->GetParticles().hasAxisOfRotation);
}

TEST_F(ParticleRendererTest, TheFamilyIsTheSystemAndItsChildrenWithoutRenderers)
{
    ParticleSystemRenderer* root = MakeRendered(10, "root");
    ParticleSystem* plain = MakeSystem(0.0f, 9, "plain child");
    plain->m_InitialModule.startLifetime.SetScalar(100.0f);
    plain->Emit(5);
    ParticleSystemRenderer* own = MakeRendered(7, "child with its own renderer");
    ParticleSystem* grandchild = MakeSystem(0.0f, 10, "under the child with a renderer");
    grandchild->m_InitialModule.startLifetime.SetScalar(100.0f);
    grandchild->Emit(3);
    // The parents are set after emitting, so the counts below come from walking the hierarchy and
    // not from the births.
    TransformOf(plain->GetGameObject())->Reparent(TransformOf(root->GetGameObject()));
    TransformOf(own->GetGameObject())->Reparent(TransformOf(root->GetGameObject()));
    TransformOf(grandchild->GetGameObject())->Reparent(TransformOf(own->GetGameObject()));
    // The root draws its own 10 and the plain child's 5. A child with a renderer ends the walk and
    // keeps its subtree, so the grandchild's 3 go with its 7.
    EXPECT_EQ(root->CountParticles(*SystemOf(root)), 15);
    EXPECT_EQ(own->CountParticles(*SystemOf(own)), 10);
    // The combined draw gathers both systems into one block.
    VertexChannelMap channels;
    EXPECT_EQ(root->DrawParticles(*SystemOf(root), channels, nullptr, 15), 1);
    // 15 particles times four corners, from two systems in one chunk.
    EXPECT_EQ(device->vbo.chunks.back().vertices, 60u);
}

TEST_F(ParticleRendererTest, ConsistencyClampsAndFinishHandsTheBounds)
{
    ParticleSystemRenderer* r = MakeRendered(0);
    r->m_MaxParticleSize = -1.0f;
    r->m_NormalDirection = 1.7f;
    r->CheckConsistency();
    // A negative maximum size becomes zero, and the normal direction is held within 0 to 1 from
    // both sides.
    EXPECT_EQ(r->m_MaxParticleSize, 0.0f);
    EXPECT_EQ(r->m_NormalDirection, 1.0f);
    r->m_NormalDirection = -0.2f;
    r->CheckConsistency();
    EXPECT_EQ(r->m_NormalDirection, 0.0f);
    ParticleSystem* ps = SystemOf(r);
    ps->Emit(4);
    ps->UpdateBounds(ps->GetParticles());
    // FinishUpdate passes the system's bounds to the renderer, so they must have been computed
    // first.
    ps->FinishUpdate();
    const AABB box = r->GetLocalAABB();
    EXPECT_GT(box.m_Extent.x, 0.0f);
}

TEST_F(ParticleRendererTest, TheDrawCollectorGroupsParticleRenderersAndKeepsMeshModeOut)
{
    ParticleSystemRenderer* r[3] = {MakeRendered(3000, "a"), MakeRendered(3000, "b"), MakeRendered(100, "c")};
    VertexChannelMap channels;
    channels.targetMask = 1u << 1;
    const Matrix4x4f world;
    BatchRenderer batcher;
    for (ParticleSystemRenderer* each : r)
        batcher.Add(each, 0, &channels, world, 0);
    // Adding only queues the renderers; nothing is drawn until the flush, which is what allows
    // them to be grouped.
    EXPECT_EQ(batcher.GetEntryCount(), 3);
    batcher.Flush();
    // Grouped up to the chunk limit, not drawn one by one.
    ParticleRendererRecordingVBO& vbo = device->vbo;
    ASSERT_EQ(vbo.chunks.size(), 2u);
    EXPECT_EQ(vbo.chunks[0].vertices, 4u * 3000u);
    EXPECT_EQ(vbo.chunks[1].vertices, 4u * 3100u);

    // A renderer in mesh mode is drawn at once, outside the run.
    ParticleSystemRenderer* meshMode = MakeRendered(2, "mesh mode");
    meshMode->SetRenderMode(kParticleRenderMesh);
    batcher.Add(r[2], 0, &channels, world, 0);
    batcher.Add(meshMode, 0, &channels, world, 0);
    // The count stays at the one billboard renderer because the mesh renderer never enters the
    // queue.
    EXPECT_EQ(batcher.GetEntryCount(), 1);
    // Empties the queue while the renderers it refers to still exist.
    batcher.Flush();
}

TEST_F(ParticleRendererTest, AnUnloadedMeshLeavesTheRendererAndTheShapeModule)
{
    // Makes a one-triangle mesh; the test destroys it itself at the end.
    auto makeMesh = []
    {
        Mesh* mesh = static_cast<Mesh*>(
            CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        const Vector3f p[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(p, 3);
        const uint32_t tri[3] = {0, 1, 2};
        mesh->SetIndices(tri, 3, 0, kPrimitiveTriangles);
        return mesh;
    };
    // Neither mesh sits on the particle objects' own game objects.
    Mesh* drawn = makeMesh();
    Mesh* emitted = makeMesh();
    ParticleSystemRenderer* r = MakeRendered(3);
    // SetMesh renews the renderer's cache at once, unlike writing an id into a slot.
    r->SetMesh(drawn);
    ASSERT_EQ(r->m_CachedMeshes[0], drawn);
    ParticleSystem* ps = SystemOf(r);
    ps->m_ShapeModule.enabled = true;
    ps->m_ShapeModule.type = ShapeModule::kMesh;
    ps->m_ShapeModule.m_Mesh.instanceID = emitted->GetInstanceID();
    // The shape module was given only an id, and PostLoad turns it into the cached mesh and its
    // triangle list.
    ps->PostLoad(1);
    ASSERT_EQ(ps->m_ShapeModule.cachedMesh, emitted);
    EXPECT_EQ(ps->m_ShapeModule.triangles.size(), 1u);

    // A change of the emitting mesh reaches the shape module's caches.
    const Vector3f quad[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    // Vertices go in before indices because the new indices reach vertex 3, which the old mesh did
    // not have.
    emitted->SetVertices(quad, 4);
    const uint32_t two[6] = {0, 1, 2, 2, 1, 3};
    emitted->SetIndices(two, 6, 0, kPrimitiveTriangles);
    // There was no second PostLoad, so the new count shows that the mesh itself told the system
    // about the change.
    EXPECT_EQ(ps->m_ShapeModule.triangles.size(), 2u);

    // Unloading leaves the mesh objects alive, yet both caches must drop them now, or they would
    // keep pointers to data that is gone.
    drawn->UnloadRuntimeData();
    emitted->UnloadRuntimeData();
    EXPECT_EQ(r->m_CachedMeshes[0], nullptr);
    EXPECT_EQ(ps->m_ShapeModule.cachedMesh, nullptr);
    // Destroying the meshes afterwards reaches neither (they left the lists),
    // and emitting from the shape falls back to the emitter's position.
    DestroyObjectChecked(drawn, false);
    DestroyObjectChecked(emitted, false);
    ps->Emit(2);
    // The 3 from the start plus 2 new ones: a shape without a mesh still gives birth to the full
    // number.
    EXPECT_EQ(ps->GetParticles().GetCount(), 5u);
    VertexChannelMap channels;
    r->SetRenderMode(kParticleRenderMesh);
    // With no cached mesh left there is nothing to copy, so mesh mode draws zero chunks although
    // five particles exist.
    EXPECT_EQ(r->DrawParticles(*ps, channels, nullptr, 5), 0);
}
