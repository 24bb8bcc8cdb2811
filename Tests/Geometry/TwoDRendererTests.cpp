/*
 * Checks how sprites, lines and trails become vertices, indices and bounds. Batch planning, strip
 * building and colour lookup are plain functions and are tested with tables of cases, without the
 * engine. The renderer tests use a fixture that starts the engine, creates objects by class ID and
 * deletes them afterwards. Trails also read the game clock, so their tests install a time manager
 * first and then move it by hand between updates.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Renderers/LineRenderer.h"
#include "Runtime/Geometry/Renderers/SpriteRenderer.h"
#include "Runtime/Geometry/Renderers/SpriteRendererAnimationBinding.h"
#include "Runtime/Geometry/Renderers/TrailRenderer.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Textures/Sprite.h"
#include "Tests/Geometry/GeometryTestSupport.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"

namespace
{
// Objects are recorded as they are made and belong to the fixture, so a test must not delete one
// itself.
class TwoDRendererTest : public ::testing::Test
{
protected:
    void SetUp() override { StartDataBuilderEngine(); }
    void TearDown() override
    {
        // The trail tests put a time manager from the made list into this slot. Clearing the slot
        // first means it never points at a deleted object.
        SetGameManagerAtIndex(kTimeManager, nullptr);
        // Newest first: a component goes before its transform and game object, and a sprite made
        // after its texture goes before that texture. The engine stops last, when the list has
        // been dealt with.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DeleteObject(*it);
        StopDataBuilderEngine();
    }
    // Reset runs right after creation, so tests start from the class's default values.
    template <class T> T* Make()
    {
        T* o = static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        o->Reset();
        made.push_back(o);
        return o;
    }
    // Unlike the transform, the component is attached after activation, so it joins an object that
    // is already active. The optional out pointer is for tests that need to move the object.
    template <class T> T* MakeOnObject(Korva::GameObject** out = nullptr)
    {
        Korva::GameObject* go = Make<Korva::GameObject>();
        go->PostLoad(4);
        go->AttachComponent(*Make<Transform>());
        go->Activate();
        T* component = Make<T>();
        go->AttachComponent(*component);
        if (out)
            *out = go;
        return component;
    }
    std::vector<Object*> made;
};

// Groups of at most 2,048 indices, in order; a sprite over the limit is a
// group of its own and a sprite that does not resolve (-1) is skipped.
TEST(SpriteBatches, IndexTotalsCutTheRunIntoGroups)
{
    struct Case
    {
        const char* what;
        std::vector<int> counts;
        std::vector<std::vector<size_t>> groups;
    };
    std::vector<int> forty(40, 6);
    // Groups hold positions in the input run. Forty sprites of 6 make 240 indices, well within one
    // group.
    std::vector<size_t> all40;
    for (size_t i = 0; i < 40; ++i)
        all40.push_back(i);
    // 1,024 + 1,024 is exactly 2,048 and still fits; the next 6 would make 2,054 and start a new
    // group. Skipped sprites keep their place in the numbering, hence {1, 3}, and sprites without
    // indices produce no group at all.
    const Case cases[] = {
        {"forty sprites of 6", forty, {all40}},
        {"1,500 each", {1500, 1500, 1500}, {{0}, {1}, {2}}},
        {"one of 3,000 between small ones", {6, 3000, 6}, {{0}, {1}, {2}}},
        {"exactly 2,048", {1024, 1024, 6}, {{0, 1}, {2}}},
        {"unresolved sprites are skipped", {-1, 6, -1, 6}, {{1, 3}}},
        {"only empty sprites", {0, 0}, {}},
        {"nothing", {}, {}},
    };
    // Four vertices per sprite keep the vertex total far below its limit, so the index counts
    // alone decide the cuts.
    for (const Case& c : cases)
        EXPECT_EQ(c.groups, PlanSpriteBatches(c.counts, std::vector<uint32_t>(c.counts.size(), 4))) << c.what;
}

// Sprites with few indices but many vertices: a group never holds more
// vertices than a 16-bit index reaches, so no sprite's indices wrap onto
// another sprite's vertices.
TEST(SpriteBatches, VertexTotalsAlsoCutTheRun)
{
    struct Case
    {
        const char* what;
        std::vector<int> indices;
        std::vector<uint32_t> vertices;
        std::vector<std::vector<size_t>> groups;
    };
    // 65,536 vertices use indices 0 to 65,535, the full 16-bit range, so 32,768 twice fits and one
    // more does not. In the last case the skipped 40,000 is left out: 40,000 + 20,000 fits, while
    // counting it would give 100,000 and force a cut.
    const Case cases[] = {
        {"two of 40,000 vertices", {6, 6}, {40000, 40000}, {{0}, {1}}},
        {"exactly 65,536 in total", {6, 6, 6}, {32768, 32768, 4}, {{0, 1}, {2}}},
        {"one vertex past", {6, 6}, {32768, 32769}, {{0}, {1}}},
        {"one sprite over the limit is alone", {6, 6, 6}, {4, 70000, 4}, {{0}, {1}, {2}}},
        {"skipped sprites count no vertices", {6, -1, 6}, {40000, 40000, 20000}, {{0, 2}}},
    };
    for (const Case& c : cases)
    {
        const std::vector<std::vector<size_t>> groups = PlanSpriteBatches(c.indices, c.vertices);
        EXPECT_EQ(c.groups, groups) << c.what;
        for (const std::vector<size_t>& g : groups)
        {
            uint64_t total = 0;
            for (size_t i : g)
                total += c.vertices[i];
            // A group of one may exceed the limit, because a single sprite cannot be divided
            // between groups.
            EXPECT_TRUE(g.size() == 1 || total <= kMaxSpriteBatchVertices) << c.what;
        }
    }
}

// Goes through the renderer's life in order: no sprite, a sprite assigned, a tint, geometry
// written into a batch, and the same sprite assigned again. Later checks depend on the state left
// by earlier ones.
TEST_F(TwoDRendererTest, SpriteRendererWritesItsSpriteTintedAndOffset)
{
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitStorage(32, 16, kTexFormatRGBA32, 0, 1));
    Sprite* sprite = Make<Sprite>();
    // 32 x 16 pixels at 16 pixels per unit is 2 x 1 units. The pivot in the middle puts the
    // corners at x -1 and 1 and y -0.5 and 0.5.
    sprite->Initialize(texture, Rectf(0, 0, 32, 16), Vector2f(0.5f, 0.5f), 16.0f, 0, 0);
    SpriteRenderer* renderer = MakeOnObject<SpriteRenderer>();
    EXPECT_FALSE(renderer->GetCastShadows());
    EXPECT_FALSE(renderer->GetReceiveShadows());

    // Starting at 1 shows that the call really writes zeros instead of leaving the counts alone.
    uint32_t vertices = 1, indices = 1;
    renderer->GetGeometrySize(&vertices, &indices);
    EXPECT_EQ(0u, vertices + indices) << "no sprite, nothing to draw";
    renderer->UpdateLocalAABB();
    EXPECT_EQ(Vector3f(0, 0, 0), renderer->GetTransformInfo().localAABB.m_Extent);

    renderer->SetSprite(PPtr<Sprite>(sprite->GetInstanceID()));
    ASSERT_NE(nullptr, renderer->GetCustomProperties()) << "the sprite's texture goes through the property block";
    renderer->GetGeometrySize(&vertices, &indices);
    EXPECT_EQ(4u, vertices);
    EXPECT_EQ(6u, indices);
    // Channels are clamped to 0..1 and rounded: 2 gives 255, -1 gives 0, and 0.5 x 255 = 127.5
    // gives 128.
    renderer->SetColor(ColorRGBAf(2.0f, -1.0f, 0.5f, 0.5f));
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 128), renderer->GetDrawColor());

    // Written as the second sprite of a batch: positions moved by the world
    // matrix, indices offset by the vertices before it; nothing past them.
    StreamVertex out[5];
    // Both arrays have one element more than the sprite needs. The 0xAB fill in that spare element
    // must survive, otherwise the write ran into the next sprite's space.
    uint16_t idx[7];
    std::memset(out, 0xAB, sizeof(out));
    std::memset(idx, 0xAB, sizeof(idx));
    Matrix4x4f world;
    world.SetTranslate(Vector3f(10, 0, 0));
    // The 4 is the number of vertices already in the batch, so the quad's indices 0..3 come out as
    // 4..7. The world matrix moves the top-left corner from -1 to 9.
    renderer->WriteGeometry(&world, out, idx, 4);
    EXPECT_EQ(Vector3f(9, 0.5f, 0), out[0].position);
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 128), out[0].color);
    EXPECT_EQ(Vector2f(0, 1), out[0].uv);
    EXPECT_EQ(4, idx[0]);
    EXPECT_EQ(7, idx[5]);
    EXPECT_EQ(0xABABu, idx[6]);
    uint8_t sentinel[sizeof(StreamVertex)];
    std::memset(sentinel, 0xAB, sizeof(sentinel));
    EXPECT_EQ(0, std::memcmp(sentinel, &out[4], sizeof(StreamVertex)));

    // Assigning the same sprite leaves the bounds alone.
    renderer->m_BoundsDirty = false;
    // The flag was lowered by hand just before, so it would be raised again if an equal sprite
    // counted as a change.
    renderer->SetSprite(PPtr<Sprite>(sprite->GetInstanceID()));
    EXPECT_FALSE(renderer->m_BoundsDirty);
    renderer->UpdateTransformInfo();
    // The mask keeps the two low bits, so other flags in the type do not affect the check.
    EXPECT_EQ(int(kNonUniformScaleTransform), renderer->GetTransformInfo().transformType & 3)
        << "sprites always carry the non-uniform scale bits";
}

// The class's sprite-swap binding is in the registry under its type while
// the class is initialised: only an object-reference curve on exactly
// "m_Sprite" binds, it swaps the sprite through SetSprite (so the texture
// properties follow), and float values read 0 and are ignored.
TEST_F(TwoDRendererTest, SpriteSwapCurvesBindThroughTheRegistry)
{
    IAnimationBinding* binding = GetAnimationBinding(kSpriteRendererBindingIndex);
    ASSERT_NE(nullptr, binding);

    BoundCurve curve;
    // 77 is only a marker: the refusals below must leave it, and the accepted binding replaces it
    // with 0.
    curve.attribute = 77;
    EXPECT_FALSE(binding->GenerateBinding("m_Sprite", false, curve)) << "a float curve on the sprite";
    EXPECT_FALSE(binding->GenerateBinding("m_Sprites", true, curve));
    EXPECT_FALSE(binding->GenerateBinding("m_Color", true, curve));
    EXPECT_EQ(77u, curve.attribute) << "a refused binding leaves the record alone";
    ASSERT_TRUE(binding->GenerateBinding("m_Sprite", true, curve));
    EXPECT_EQ(0u, curve.attribute);

    SpriteRenderer* renderer = MakeOnObject<SpriteRenderer>();
    int index = -1;
    EXPECT_EQ(213, binding->BindValue(*renderer, curve, index));
    EXPECT_EQ(213, binding->GetValueType(curve));

    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitStorage(8, 8, kTexFormatRGBA32, 0, 1));
    Sprite* sprite = Make<Sprite>();
    sprite->Initialize(texture, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f), 8.0f, 0, 0);
    // Reads and writes take only the curve, so the renderer has to be set as its target before the
    // calls below.
    curve.targetObject = renderer;
    // With no sprite assigned the value reads as instance ID 0.
    EXPECT_EQ(0, binding->GetPPtrValue(curve));
    binding->SetPPtrValue(curve, sprite->GetInstanceID());
    EXPECT_EQ(sprite->GetInstanceID(), renderer->GetSprite().GetInstanceID());
    EXPECT_EQ(sprite->GetInstanceID(), binding->GetPPtrValue(curve));
    EXPECT_NE(nullptr, renderer->GetCustomProperties()) << "the swap refreshes the texture properties";

    // The sprite read back afterwards must be the same one, which shows that the float write did
    // not touch it.
    binding->SetFloatValue(curve, 5.0f);
    EXPECT_EQ(0.0f, binding->GetFloatValue(curve));
    EXPECT_EQ(sprite->GetInstanceID(), binding->GetPPtrValue(curve));

    // The binding pointer fetched at the top must not be used from here on. The class is
    // initialised again below, so the registry has its entry back before the fixture shuts the
    // engine down.
    SpriteRenderer::CleanupClass();
    EXPECT_EQ(nullptr, GetAnimationBinding(kSpriteRendererBindingIndex)) << "class clean-up frees it";
    SpriteRenderer::InitializeClass();
    EXPECT_NE(nullptr, GetAnimationBinding(kSpriteRendererBindingIndex));
}

// Strips built from camera-space points: two vertices per point, offset
// sideways by half the width at t, with texture coordinates (t, 1) and
// (t, 0); colours between the two ends by t.
TEST(LineStrip, StripDumps)
{
    struct Case
    {
        const char* what;
        std::vector<Vector3f> points;
        float startWidth, endWidth;
        std::vector<Vector3f> expected;
    };
    // t follows the point's number, not the distance: in the second case x = 1 is a quarter of the
    // way along, yet t is 1/2 and the width is the mean of 2 and 0. A segment with no sideways
    // direction, whether it points away from the camera or has zero length, puts both vertices on
    // the point itself.
    const Case cases[] = {
        {"two points across the view", {Vector3f(0, 0, 5), Vector3f(1, 0, 5)}, 1.0f, 1.0f,
         {Vector3f(0, 0.5f, 5), Vector3f(0, -0.5f, 5), Vector3f(1, 0.5f, 5), Vector3f(1, -0.5f, 5)}},
        {"width at the middle point is the mean", {Vector3f(0, 0, 5), Vector3f(1, 0, 5), Vector3f(4, 0, 5)}, 2.0f,
         0.0f,
         {Vector3f(0, 1, 5), Vector3f(0, -1, 5), Vector3f(1, 0.5f, 5), Vector3f(1, -0.5f, 5), Vector3f(4, 0, 5),
          Vector3f(4, 0, 5)}},
        {"a segment pointing away from the camera", {Vector3f(0, 0, 1), Vector3f(0, 0, 2)}, 1.0f, 1.0f,
         {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 2), Vector3f(0, 0, 2)}},
        {"two equal points", {Vector3f(1, 1, 3), Vector3f(1, 1, 3), Vector3f(2, 1, 3)}, 1.0f, 1.0f,
         {Vector3f(1, 1, 3), Vector3f(1, 1, 3), Vector3f(1, 1.5f, 3), Vector3f(1, 0.5f, 3), Vector3f(2, 1.5f, 3),
          Vector3f(2, 0.5f, 3)}},
    };
    for (const Case& c : cases)
    {
        std::vector<StreamVertex> out(c.expected.size() + 1);
        // The extra vertex holds a marker that reveals a write past two vertices per point.
        out.back().position = Vector3f(-7, -7, -7);
        // The box starts inside out, so the first point added sets both corners.
        LineBounds box{Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY)};
        LineParameters p;
        p.output = out.data();
        p.bounds = &box;
        p.startWidth = c.startWidth;
        p.endWidth = c.endWidth;
        p.startColor = ColorRGBA32(255, 0, 0, 255);
        p.endColor = ColorRGBA32(0, 0, 255, 0);
        BuildLineStrip(p, c.points.data(), int(c.points.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_NEAR(c.expected[i].x, out[i].position.x, 1e-5f) << c.what << " #" << i;
            EXPECT_NEAR(c.expected[i].y, out[i].position.y, 1e-5f) << c.what << " #" << i;
            EXPECT_NEAR(c.expected[i].z, out[i].position.z, 1e-5f) << c.what << " #" << i;
            // The integer division gives both vertices of a point the same t: with three points,
            // vertices 2 and 3 get 1/2. The case needs at least two points, or this would divide
            // by zero.
            const float t = float(i / 2) / float(c.points.size() - 1);
            EXPECT_EQ(Vector2f(t, i % 2 ? 0.0f : 1.0f), out[i].uv) << c.what << " #" << i;
        }
        EXPECT_EQ(Vector3f(-7, -7, -7), out.back().position) << c.what << ": nothing past 2 x count";
        EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), out[0].color);
        EXPECT_EQ(ColorRGBA32(0, 0, 255, 0), out[c.expected.size() - 1].color);
        // In each case the first point has the smallest z, so it must be the box's minimum.
        EXPECT_EQ(c.points.front().z, box.min.z) << c.what;
    }
    // The middle of three points takes the colour half-way.
    StreamVertex three[6];
    const Vector3f points[3] = {Vector3f(0, 0, 5), Vector3f(1, 0, 5), Vector3f(2, 0, 5)};
    LineParameters p;
    p.output = three;
    p.startColor = ColorRGBA32(255, 0, 0, 255);
    p.endColor = ColorRGBA32(0, 0, 255, 0);
    BuildLineStrip(p, points, 3);
    // Vertex 2 is the first of the middle point. Half of 255 is 127.5, which rounds up to 128,
    // unlike the table lookup below, which rounds down.
    EXPECT_EQ(ColorRGBA32(128, 0, 128, 128), three[2].color);
}

// The five-colour table in 16.16 steps: t = 1 lands 255/256 of the way
// from entry 3 to entry 4, rounding down whichever way the bytes run.
TEST(LineStrip, ColorTableLookup)
{
    const ColorRGBA32 table[5] = {ColorRGBA32(0, 0, 0, 0), ColorRGBA32(100, 100, 100, 100),
                                  ColorRGBA32(200, 200, 200, 200), ColorRGBA32(0, 200, 10, 255),
                                  ColorRGBA32(200, 0, 11, 0)};
    struct Case
    {
        float t;
        ColorRGBA32 expected;
    };
    // Steps fall just short of the exact position: 0.125 is half-way to entry 1 but gives 49, not
    // 50, and 0.5 gives 199, not entry 2's 200. At t = 1 the first channel is 200 x 255/256 =
    // 199.2, cut to 199, and the second falls from 200 to 0.78, cut to 0.
    const Case cases[] = {
        {0.0f, ColorRGBA32(0, 0, 0, 0)},
        {0.125f, ColorRGBA32(49, 49, 49, 49)},
        {0.5f, ColorRGBA32(199, 199, 199, 199)},
        {1.0f, ColorRGBA32(199, 0, 10, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, LookupColorTable(table, c.t)) << c.t;
}

// Covers the starting values, then the two refused calls, which do not behave alike: a negative
// count empties the line, while a bad index leaves the points as they were.
TEST_F(TwoDRendererTest, LineRendererKeepsItsPointsAndRefusesBadIndices)
{
    LineRenderer* line = MakeOnObject<LineRenderer>();
    ASSERT_EQ(2u, line->GetPositions().size());
    EXPECT_EQ(Vector3f(0, 0, 1), line->GetPositions()[1]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), line->GetParameters().startColor);
    EXPECT_TRUE(line->GetUseWorldSpace());
    {
        Capture log;
        line->SetVertexCount(-3);
        EXPECT_TRUE(log.Has("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"));
        EXPECT_TRUE(line->GetPositions().empty());
    }
    line->SetVertexCount(3);
    line->SetPosition(1, Vector3f(4, -2, 1));
    {
        Capture log;
        line->m_BoundsDirty = false;
        // With three points, 3 is the first index past the end.
        line->SetPosition(3, Vector3f(9, 9, 9));
        EXPECT_TRUE(log.Has("LineRenderer.SetPosition index out of bounds!"));
        EXPECT_TRUE(line->m_BoundsDirty) << "the bounds are marked changed all the same";
    }
    ASSERT_EQ(3u, line->GetPositions().size());
    line->UpdateTransformInfo();
    const AABB& world = line->GetTransformInfo().worldAABB;
    // Points 0 and 2 were never set and count as the origin. Together with (4, -2, 1) the box runs
    // from (0, -2, 0) to (4, 0, 1), and no line width is added to it.
    EXPECT_EQ(Vector3f(2, -1, 0.5f), world.m_Center);
    EXPECT_EQ(Vector3f(2, 1, 0.5f), world.m_Extent);
    line->SetColors(ColorRGBAf(2, 0.5f, -1, 1), ColorRGBAf(0, 0, 0, 0));
    EXPECT_EQ(ColorRGBA32(255, 128, 0, 255), line->GetParameters().startColor);
}

// Points join as the object moves more than the minimum distance and leave
// once older than the trail's time, on the game clock.
TEST_F(TwoDRendererTest, TrailPointsExpireOnTheGameClock)
{
    // Make is not used because the manager is created under a different memory label. It is
    // therefore reset and added to the made list by hand, so that TearDown deletes it.
    TimeManager* time = static_cast<TimeManager*>(
        CreateObjectFromClassID(TimeManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    time->Reset();
    made.push_back(time);
    SetGameManagerAtIndex(kTimeManager, time);
    Korva::GameObject* go = nullptr;
    TrailRenderer* trail = MakeOnObject<TrailRenderer>(&go);
    Transform* transform = static_cast<Transform*>(go->GetTransformPtr());
    EXPECT_EQ(5.0f, trail->GetTime());
    struct Step
    {
        double time;
        bool move;
        Vector3f position;
        size_t points;
        const char* what;
    };
    // The steps build on each other, so their order matters. Points join at 0, 1 and 3 s. At 5.5 s
    // the first is 5.5 s old and leaves, while the second is 4.5 s old and stays. At 8.5 s the
    // remaining two are 7.5 and 5.5 s old, so both go, and without movement no new point replaces
    // them.
    const Step steps[] = {
        {0.0, false, Vector3f(0, 0, 0), 1, "after a reset the first update adds the position"},
        {0.5, false, Vector3f(0, 0, 0), 1, "no movement, no point"},
        {1.0, true, Vector3f(1, 0, 0), 2, "moved: a point"},
        {2.0, true, Vector3f(1.05f, 0, 0), 2, "closer than the minimum distance"},
        {3.0, true, Vector3f(50, 0, 0), 3, "a teleport adds one point"},
        {5.0, false, Vector3f(50, 0, 0), 3, "the oldest is exactly 5 s old: kept"},
        {5.5, false, Vector3f(50, 0, 0), 2, "older than 5 s: dropped"},
        {8.5, false, Vector3f(50, 0, 0), 0, "everything expires, the last point too"},
    };
    for (const Step& s : steps)
    {
        time->SetTime(s.time);
        if (s.move)
            transform->SetPosition(s.position);
        // This one call both adds and expires points, so the clock and the position have to be set
        // before it.
        trail->UpdateSceneMembership();
        EXPECT_EQ(s.points, trail->GetPoints().size()) << s.what;
        // Points and times run in parallel, one time per point, and must grow and shrink together.
        EXPECT_EQ(trail->GetPoints().size(), trail->GetTimes().size());
    }
    // Bounds grow by half the larger width around each new point.
    EXPECT_EQ(Vector3f(50.5f, 0.5f, 0.5f), trail->GetBounds().max);
    // This corner comes from the point at the origin, which expired at 5.5 s. The bounds grow with
    // new points but are not shrunk when points leave.
    EXPECT_EQ(Vector3f(-0.5f, -0.5f, -0.5f), trail->GetBounds().min);
}
} // namespace

// The lifetime decides when the point added at 0 s leaves: one more update
// at the same time, then one a second later. A lifetime that is not a number
// acts as 0, so the trail cannot grow without end.
TEST_F(TwoDRendererTest, TrailLifetimesIncludingNonFiniteOnes)
{
    TimeManager* time = static_cast<TimeManager*>(
        CreateObjectFromClassID(TimeManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
    time->Reset();
    made.push_back(time);
    SetGameManagerAtIndex(kTimeManager, time);
    struct Case
    {
        float lifetime;
        size_t sameTime, secondLater;
    };
    // A point leaves when its age is greater than the lifetime. With 0, an age of 0 s is kept and
    // 1 s is dropped; with -1, even an age of 0 s is too old. Infinity keeps the point, minus
    // infinity drops it at the next update, and NaN gives the same counts as 0.
    const Case cases[] = {
        {5.0f, 1, 1},      {0.0f, 1, 0},       {-1.0f, 0, 0},    {NAN, 1, 0},
        {-NAN, 1, 0},      {-INFINITY, 0, 0},  {INFINITY, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lifetime);
        TrailRenderer* trail = MakeOnObject<TrailRenderer>();
        trail->SetTime(c.lifetime);
        // The previous case left the clock at 1 s, so it is set back before the new trail takes
        // its first point.
        time->SetTime(0.0);
        trail->UpdateSceneMembership();
        // Even a negative lifetime leaves one point here: the update that adds a point does not
        // expire it at once.
        ASSERT_EQ(1u, trail->GetPoints().size());
        trail->UpdateSceneMembership();
        // The object has not moved, so a trail emptied by this update stays empty.
        EXPECT_EQ(c.sameTime, trail->GetPoints().size());
        time->SetTime(1.0);
        trail->UpdateSceneMembership();
        EXPECT_EQ(c.secondLater, trail->GetPoints().size());
        EXPECT_EQ(trail->GetPoints().size(), trail->GetTimes().size());
    }
}
