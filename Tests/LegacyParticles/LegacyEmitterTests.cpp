/*
 * Tests how legacy particle emitters create particles, from the random generator through timed,
 * burst and scripted emission to shapes, meshes and the serialised layout. Emitters are driven in
 * three ways: Emit asks for a fixed number, UpdateParticles advances one emitter by a given step,
 * and UpdateAll advances the linked ones by the virtual clock that Tick moves. Fractions of a
 * particle are carried from step to step, so expected counts depend on the order of the calls. The
 * random generators are shared and seeded, which lets the burst size be predicted by a second
 * generator with the same seed.
 */
#include "Tests/LegacyParticles/LegacyParticleTestSupport.h"

#include <algorithm>

#include "Runtime/Camera/CallbackArray.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/TransferUtility.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Particles/Legacy/LegacyParticlesModule.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"

namespace
{
// Counts the error lines logged while it lives.
struct LegacyEmitterLogCounter
{
    // Static because the observer is a plain function without an object to write to. Two counters
    // must therefore not overlap in time.
    static int s_Count;
    static std::string s_Last;
    // Only lines with the error flag count. Trailing newlines are stripped so that tests can
    // compare the bare message text.
    static void Observe(const char* text, int, const char*, int, int mode, int, int)
    {
        if (mode & kLogModeError)
        {
            ++s_Count;
            s_Last = text ? text : "";
            while (!s_Last.empty() && s_Last.back() == '\n')
                s_Last.pop_back();
        }
    }
    LegacyEmitterLogCounter()
    {
        s_Count = 0;
        s_Last.clear();
        SetLogEntryObserver(&Observe);
    }
    // Removes the observer altogether and does not restore an earlier one.
    ~LegacyEmitterLogCounter() { SetLogEntryObserver(nullptr); }
};
int LegacyEmitterLogCounter::s_Count = 0;
std::string LegacyEmitterLogCounter::s_Last;

// Returns the names of the top-level fields in the order in which they are transferred; nested
// fields are left out.
std::vector<std::string> LegacyFieldNames(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    return names;
}
} // namespace

TEST(LegacyRand, SeedsAndFloatsFollowTheXorshiftSequence)
{
    // First three words of each seed, computed independently.
    const uint32_t expected[4][4] = {{2, 1186273981u, 3867984362u, 3765237486u},
                                     {3, 2976518176u, 1097723169u, 2956625211u},
                                     {4, 471800340u, 1567401615u, 2027683624u},
                                     {5, 2262068647u, 3082244601u, 2404208486u}};
    for (const auto& row : expected)
    {
        LegacyRand rand(row[0]);
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(row[i], rand.Get()) << "seed " << row[0] << " draw " << i;
    }
    // The scale factor is a hair above 2^-23: the largest 23-bit value
    // would round to 1.0f, and stays below it.
    EXPECT_LT(LegacyRand::ToFloat(0x007FFFFFu), 1.0f);
    // Only the low 23 bits count, so a word with just the upper nine bits set gives 0. 0x00400000
    // is 2^22, and 2^22 / 2^23 = 0.5.
    EXPECT_EQ(0.0f, LegacyRand::ToFloat(0xFF800000u));
    EXPECT_FLOAT_EQ(0.5f, LegacyRand::ToFloat(0x00400000u));
    LegacyRand a(7), b(7);
    EXPECT_EQ(a.GetFloat(), b.GetFloat());
}

TEST_F(LegacyParticleTest, TimedEmissionCarriesTheRemainderOnTheVirtualClock)
{
    Korva::GameObject* go = MakeObject("Emitter");
    EllipsoidParticleEmitter* e = Add<EllipsoidParticleEmitter>(go);
    // A life of 3 s is far longer than the simulated time, so the counts below are not reduced by
    // deaths.
    e->m_MinEnergy = e->m_MaxEnergy = 3.0f;
    // 50/s over 0.1 s in four 0.025 s steps: 1.25 a step.
    const int expected[4] = {1, 2, 3, 5};
    for (int step = 0; step < 4; ++step)
    {
        Tick(0.025f);
        ParticleEmitter::UpdateAll();
        EXPECT_EQ(expected[step], e->GetParticleCount()) << "step " << step;
    }
    // Room for 50 a second × 3 s is set aside at once, so steady emission does not regrow the
    // array.
    EXPECT_EQ(150u, e->GetParticles().capacity()) << "maxEmission × maxEnergy reserved";

    // 50/s at dt 0.016: 0.8 → 0, then 1.6 → 1.
    Korva::GameObject* go2 = MakeObject("Emitter2");
    EllipsoidParticleEmitter* e2 = Add<EllipsoidParticleEmitter>(go2);
    e2->UpdateParticles(0.016f);
    EXPECT_EQ(0, e2->GetParticleCount());
    // The 0.8 left from the first call belongs to this emitter. The second call makes it 1.6,
    // emits one particle and keeps 0.6.
    e2->UpdateParticles(0.016f);
    EXPECT_EQ(1, e2->GetParticleCount());

    // A frame below 1e-4 s advances no emitter.
    const int before = e->GetParticleCount();
    Tick(0.00005f);
    ParticleEmitter::UpdateAll();
    EXPECT_EQ(before, e->GetParticleCount());
}

TEST_F(LegacyParticleTest, RatesAndStepsFromOutsideAreCapped)
{
    struct Case
    {
        float maxEmission, maxEnergy, dt;
        int expected;
        const char* what;
    };
    // Converting a float that is NaN or too large to an int is undefined in C++, so the count has
    // to be limited while it is still a float. The huge step ends at 50 × 3 = 150, the most that
    // can be alive at once.
    const Case cases[] = {
        {1e9f, 3.0f, 1.0f, kMaxLegacyParticles, "a huge rate stops at the particle limit"},
        {50.0f, 3.0f, 1e30f, 150, "a huge step cannot overflow the count"},
        {NAN, 3.0f, 1.0f, 0, "a NaN rate emits nothing"},
        {-5.0f, 3.0f, 1.0f, 0, "a negative rate emits nothing"},
    };
    for (const Case& c : cases)
    {
        Korva::GameObject* go = MakeObject("Capped");
        EllipsoidParticleEmitter* e = Add<EllipsoidParticleEmitter>(go);
        e->m_MinEmission = e->m_MaxEmission = c.maxEmission;
        e->m_MinEnergy = e->m_MaxEnergy = c.maxEnergy;
        e->UpdateParticles(c.dt);
        EXPECT_EQ(c.expected, e->GetParticleCount()) << c.what;
        // A second, ordinary step shows that an excess from the first one is not carried over past
        // the limit.
        e->UpdateParticles(0.01f);
        EXPECT_LE(e->GetParticleCount(), kMaxLegacyParticles) << c.what;
    }
}

TEST_F(LegacyParticleTest, OneShotBurstsOnlyWhenEveryParticleDied)
{
    Korva::GameObject* go = MakeObject("Burst");
    EllipsoidParticleEmitter* e = Add<EllipsoidParticleEmitter>(go);
    // The animator's Update is what takes energy from the particles, so the burst can die out. The
    // cast below only quiets the warning about an unused variable.
    ParticleAnimator* animator = Add<ParticleAnimator>(go);
    (void)animator;
    e->m_OneShot = true;
    e->m_MinEmission = 10.0f;
    e->m_MaxEmission = 20.0f;
    e->m_MinEnergy = e->m_MaxEnergy = 0.5f;
    // The burst is round(RandomBetween(10, 20)) with the emission generator.
    LegacyRand oracle(5);
    const float r = oracle.GetFloat();
    const int burst = int(r * 10.0f + (1.0f - r) * 20.0f + 0.5f);
    Tick(0.1f);
    e->UpdateParticles(0.1f);
    EXPECT_EQ(burst, e->GetParticleCount());
    e->UpdateParticles(0.1f);
    EXPECT_EQ(burst, e->GetParticleCount()) << "no second burst while particles live";
    // The count is tested before each step, so the loop stops at the first empty state and does
    // not trigger the next burst. The limit of 10 keeps it finite if particles fail to die.
    for (int i = 0; i < 10 && e->GetParticleCount() > 0; ++i)
        e->UpdateParticles(0.1f);
    EXPECT_EQ(0, e->GetParticleCount());
    e->UpdateParticles(0.1f);
    EXPECT_GT(e->GetParticleCount(), 0) << "the next burst comes once all died";
}

TEST_F(LegacyParticleTest, ScriptEmissionAndAssignmentKeepTheLimit)
{
    Korva::GameObject* go = MakeObject("Scripted");
    EllipsoidParticleEmitter* e = Add<EllipsoidParticleEmitter>(go);
    // Fills the emitter to two below the limit. The particles need energy, because assignment
    // drops those without any.
    std::vector<ScriptParticle> values(size_t(kMaxLegacyParticles - 2));
    for (ScriptParticle& v : values)
    {
        v = ScriptParticle();
        v.energy = v.startEnergy = 1.0f;
    }
    e->SetParticles(values.data(), int(values.size()));
    e->Emit(5, 0.0f);
    EXPECT_EQ(kMaxLegacyParticles, e->GetParticleCount()) << "5 asked, 2 room";
    // A single scripted particle is dropped as well when the emitter is full.
    e->EmitParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1, 1, ColorRGBA32(), 0, 0);
    EXPECT_EQ(kMaxLegacyParticles, e->GetParticleCount());

    {
        // The block ends this counter before the next one is created further down.
        LegacyEmitterLogCounter log;
        std::vector<ScriptParticle> many(20000);
        // Every tenth particle has no energy. The list is cut to 16250 first and filtered
        // afterwards, leaving 16250 - 1625 = 14625. Filtering first would leave 18000 and fill the
        // emitter to the limit.
        for (size_t i = 0; i < many.size(); ++i)
        {
            many[i] = ScriptParticle();
            many[i].energy = (i % 10 == 0) ? 0.0f : 1.0f;
        }
        e->SetParticles(many.data(), int(many.size()));
        EXPECT_EQ(1, log.s_Count);
        EXPECT_EQ("You are assigning more than 16250 particles", log.s_Last);
        EXPECT_EQ(kMaxLegacyParticles - kMaxLegacyParticles / 10, e->GetParticleCount())
            << "the first 16250, less those without energy";
    }

    // Energies 1, 0 and 2 keep the first and the third; the start energy
    // is raised to the energy; rotation round-trips in degrees.
    ScriptParticle three[3];
    // Position and rotation differ per particle, 90, 135 and 180 degrees, so the survivors can be
    // told apart when read back.
    for (int i = 0; i < 3; ++i)
    {
        three[i] = ScriptParticle();
        three[i].position = Vector3f(float(i), 0, 0);
        three[i].rotation = 90.0f + 45.0f * float(i);
        three[i].startEnergy = 1.0f;
        three[i].color = ColorRGBAf(1, 0.5f, 0, 2);
    }
    three[0].energy = 1.0f;
    three[1].energy = 0.0f;
    three[2].energy = 5.0f;
    e->SetParticles(three, 3);
    // The one without energy is closed up and the order is kept, so back[1] is the third input: x
    // = 2 and 180 degrees.
    ASSERT_EQ(2, e->GetParticleCount());
    ScriptParticle back[2];
    ASSERT_TRUE(e->ReadParticles(back, 0, 2));
    EXPECT_EQ(0.0f, back[0].position.x);
    EXPECT_EQ(2.0f, back[1].position.x);
    EXPECT_NEAR(90.0f, back[0].rotation, 1e-4f);
    EXPECT_NEAR(180.0f, back[1].rotation, 1e-4f);
    // Start energy 1 is raised to the energy of 5, which keeps the remaining share of life from
    // exceeding 1.
    EXPECT_EQ(5.0f, back[1].startEnergy);
    EXPECT_EQ(1.0f, back[0].startEnergy);
    EXPECT_FLOAT_EQ(128.0f / 255.0f, back[0].color.g) << "0.5 rounds half up to 128";
    EXPECT_EQ(1.0f, back[0].color.a) << "clamped to 1";
    EXPECT_EQ(Vector3f(2, 0, 0), e->GetInfo().boundsMax) << "the bounds take every assigned position";

    LegacyEmitterLogCounter log;
    ScriptParticle untouched[1];
    // A marker value, to prove that a refused read leaves the caller's buffer alone.
    untouched[0].size = 42.0f;
    // Two particles exist, so start 1 with count 2 runs one past the end. This call and the one
    // with a negative start each log one error.
    EXPECT_FALSE(e->ReadParticles(untouched, 1, 2));
    EXPECT_FALSE(e->ReadParticles(untouched, -1, 1));
    EXPECT_EQ(2, log.s_Count);
    EXPECT_EQ("Reading out of bounds particles", log.s_Last);
    EXPECT_EQ(42.0f, untouched[0].size);
}

TEST_F(LegacyParticleTest, DisabledOrInactiveEmittersDoNothingAndTheListFollowsActivity)
{
    Korva::GameObject* go = MakeObject("Listed");
    EllipsoidParticleEmitter* e = Add<EllipsoidParticleEmitter>(go);
    EXPECT_TRUE(e->IsLinked());
    e->SetEnabled(false);
    // At the default rate a one-second step would emit many particles, so a count of 0 shows that
    // the emitter did not run. The same step is repeated for the inactive and the non-emitting
    // state.
    e->UpdateParticles(1.0f);
    EXPECT_EQ(0, e->GetParticleCount()) << "Simulate on a disabled emitter";
    e->SetEnabled(true);
    go->Deactivate(0);
    // Deactivating the object takes the emitter off the list that UpdateAll walks, and activating
    // it puts it back.
    EXPECT_FALSE(e->IsLinked());
    e->UpdateParticles(1.0f);
    EXPECT_EQ(0, e->GetParticleCount());
    go->Activate();
    EXPECT_TRUE(e->IsLinked());
    e->SetEmit(false);
    e->UpdateParticles(1.0f);
    EXPECT_EQ(0, e->GetParticleCount());

    // The module fills the loop's legacy-particle slot.
    RegisterLegacyParticlesModule();
    // Registering the module is enough to have the frame loop call UpdateAll.
    EXPECT_EQ(&ParticleEmitter::UpdateAll, GetPlayerFrameServices().legacyParticlesUpdate);
}

TEST_F(LegacyParticleTest, EllipsoidShellsFillTheirRange)
{
    struct Case
    {
        float minRange, lo, hi;
    };
    // The minimum range is a share of the volume and not of the radius: the cube root of 0.125 is
    // 0.5, the lower bound of the third row. The small margins absorb rounding.
    const Case cases[] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.9999f, 1.0001f}, {0.125f, 0.4999f, 1.0001f}};
    for (const Case& c : cases)
    {
        // Placed away from the origin so that a radius measured from the world origin would fail.
        Korva::GameObject* go = MakeObject("Shell", Vector3f(10, 0, 0));
        EllipsoidParticleEmitter* e = Add<EllipsoidParticleEmitter>(go);
        e->m_MinEmitterRange = c.minRange;
        e->Emit(400, 1.0f);
        ASSERT_EQ(400, e->GetParticleCount());
        float smallest = 10, largest = 0;
        for (const Particle& p : e->GetParticles())
        {
            const float r = Magnitude(p.position - Vector3f(10, 0, 0));
            smallest = std::min(smallest, r);
            largest = std::max(largest, r);
            EXPECT_EQ(Vector3f(0, 0, 0), p.velocity);
            EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), p.color);
            EXPECT_FLOAT_EQ(0.1f, p.size);
        }
        EXPECT_GE(smallest, c.lo) << c.minRange;
        EXPECT_LE(largest, c.hi) << c.minRange;
        // Filling the volume evenly puts 0.3 cubed, about 2.7 %, of the points within radius 0.3.
        // That is around 11 of 400, so one is expected there.
        if (c.minRange == 0.0f)
            EXPECT_LT(smallest, 0.3f) << "the full ball reaches near its centre";
    }
}

TEST_F(LegacyParticleTest, MovingEmittersSpreadParticlesAlongTheirPath)
{
    Korva::GameObject* go = MakeObject("Mover", Vector3f(0, 0, 0));
    EllipsoidParticleEmitter* e = Add<EllipsoidParticleEmitter>(go);
    // A zero ellipsoid removes the random offset, so a particle's position shows only where on the
    // path it was emitted.
    e->m_Ellipsoid = Vector3f(0, 0, 0);
    e->m_MinEmission = e->m_MaxEmission = 1000.0f;
    e->m_EmitterVelocityScale = 0.0f;
    Tick(0.1f);
    e->UpdateParticles(0.1f);
    for (const Particle& p : e->GetParticles())
        EXPECT_EQ(Vector3f(0, 0, 0), p.position) << "a static emitter emits at its position";
    TransformOf(go)->SetPosition(Vector3f(10, 0, 0));
    // Particles from this index on belong to the second step; the earlier ones sit at the old
    // position and would hide a missing spread.
    const int first = e->GetParticleCount();
    e->UpdateParticles(0.1f);
    float lo = 100, hi = -100;
    for (int i = first; i < e->GetParticleCount(); ++i)
    {
        lo = std::min(lo, e->GetParticles()[size_t(i)].position.x);
        hi = std::max(hi, e->GetParticles()[size_t(i)].position.x);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 10.0f);
    // About 100 particles are spread over 10 units, so nearly the full length is covered. Emitting
    // only at the current position would give a width of 0.
    EXPECT_GT(hi - lo, 8.0f) << "spread between the previous and the current position";
}

TEST_F(LegacyParticleTest, TangentVelocityVanishesOnTheAxes)
{
    // An ellipsoid flattened onto the y axis: x = z = 0, so tangent x adds
    // nothing; onto the z axis, tangent y adds nothing.
    struct Case
    {
        Vector3f ellipsoid, tangent;
    };
    const Case cases[] = {{Vector3f(0, 1, 0), Vector3f(5, 0, 0)}, {Vector3f(0, 0, 1), Vector3f(0, 5, 0)}};
    for (const Case& c : cases)
    {
        Korva::GameObject* go = MakeObject("Axis");
        EllipsoidParticleEmitter* e = Add<EllipsoidParticleEmitter>(go);
        e->m_Ellipsoid = c.ellipsoid;
        e->m_TangentVelocity = c.tangent;
        e->Emit(50, 1.0f);
        for (const Particle& p : e->GetParticles())
            EXPECT_EQ(Vector3f(0, 0, 0), p.velocity);
    }
    Korva::GameObject* go = MakeObject("Radial");
    EllipsoidParticleEmitter* e = Add<EllipsoidParticleEmitter>(go);
    // Restricts emission to the surface, away from the centre where no outward direction exists.
    e->m_MinEmitterRange = 1.0f;
    e->m_TangentVelocity = Vector3f(0, 0, 2);
    e->Emit(20, 1.0f);
    for (const Particle& p : e->GetParticles())
        EXPECT_NEAR(2.0f, Magnitude(p.velocity), 1e-4f) << "tangent z pushes outward";
}

namespace
{
// Builds a mesh with one submesh and records its instance ID in made, through which it can be
// found again for clean-up. Passing null for normals gives a mesh without them.
Mesh* LegacyMakeMesh(LegacyParticleTest& test, std::vector<int32_t>& made, const std::vector<Vector3f>& vertices,
                     const std::vector<uint32_t>& indices, int topology, const std::vector<Vector3f>* normals)
{
    Mesh* mesh =
        static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    made.push_back(mesh->GetInstanceID());
    // The vertices go in before the indices that refer to them.
    mesh->SetVertices(vertices.data(), int(vertices.size()));
    if (normals)
        mesh->SetNormals(normals->data(), int(normals->size()));
    mesh->SetIndices(indices.data(), int(indices.size()), 0, topology);
    return mesh;
}
} // namespace

TEST_F(LegacyParticleTest, MeshEmittersWalkVerticesAndSampleTriangles)
{
    const std::vector<Vector3f> quad = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    Mesh* mesh = LegacyMakeMesh(*this, made, quad, {0, 1, 2, 0, 2, 3}, kPrimitiveTriangles, nullptr);

    Korva::GameObject* go = MakeObject("Systematic");
    MeshParticleEmitter* e = Add<MeshParticleEmitter>(go);
    e->SetMesh(PPtr<Mesh>(mesh));
    // Systematic emission keeps its place between calls. The first six particles stop after vertex
    // 1, so the second call starts at vertex 2 and not at 0.
    e->m_Systematic = true;
    // Set on purpose to a value that would be visible, to show that it has no effect when the mesh
    // has no normals.
    e->m_MinNormalVelocity = e->m_MaxNormalVelocity = 3.0f;
    e->Emit(6, 1.0f);
    e->Emit(6, 1.0f);
    const int order[12] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(quad[size_t(order[i])], e->GetParticles()[size_t(i)].position) << i;
        EXPECT_EQ(Vector3f(0, 0, 0), e->GetParticles()[size_t(i)].velocity) << "no normals, no normal velocity";
    }

    // Random points on a triangle list stay inside the quad's triangles;
    // random vertices land on the vertices.
    Korva::GameObject* goList = MakeObject("Triangles");
    MeshParticleEmitter* list = Add<MeshParticleEmitter>(goList);
    list->SetMesh(PPtr<Mesh>(mesh));
    list->m_InterpolateTriangles = true;
    list->Emit(200, 1.0f);
    // Both flags are gathered over the whole set: inside must hold for each point, while spread
    // needs just one point clear of the corners.
    bool inside = true, spread = false;
    for (const Particle& p : list->GetParticles())
    {
        inside = inside && p.position.x >= -1e-5f && p.position.x <= 1.00001f && p.position.y >= -1e-5f &&
                 p.position.y <= 1.00001f && p.position.z == 0.0f;
        spread = spread || (p.position.x > 0.05f && p.position.x < 0.95f && p.position.y > 0.05f);
    }
    EXPECT_TRUE(inside);
    EXPECT_TRUE(spread) << "points fall inside the triangles, not only on their corners";
    Korva::GameObject* goRandom = MakeObject("RandomVertices");
    MeshParticleEmitter* random = Add<MeshParticleEmitter>(goRandom);
    random->SetMesh(PPtr<Mesh>(mesh));
    // With neither option set, vertices are picked at random. The emitter sits unscaled at the
    // origin, so the positions match the vertices exactly.
    random->Emit(40, 1.0f);
    for (const Particle& p : random->GetParticles())
        EXPECT_NE(quad.end(), std::find(quad.begin(), quad.end(), p.position));

    // A strip of one degenerate and one real triangle always samples the
    // real one (x ≥ 1 here); a strip of degenerate triangles only leaves
    // zero records.
    const std::vector<Vector3f> strip = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 1, 0)};
    // Five indices make three strip triangles: (0,0,1), (0,1,2) and (1,2,3). Only the first
    // repeats an index and is passed over. The second has no area but three different indices, so
    // it can still be sampled.
    Mesh* stripMesh = LegacyMakeMesh(*this, made, strip, {0, 0, 1, 2, 3}, kPrimitiveTriangleStrip, nullptr);
    Korva::GameObject* go2 = MakeObject("Strip");
    MeshParticleEmitter* s = Add<MeshParticleEmitter>(go2);
    s->SetMesh(PPtr<Mesh>(stripMesh));
    s->m_InterpolateTriangles = true;
    s->Emit(100, 1.0f);
    ASSERT_EQ(100, s->GetParticleCount());
    int onReal = 0;
    for (const Particle& p : s->GetParticles())
        onReal += p.energy > 0.0f && p.position.x >= 0.999f && p.position.y >= 0.0f;
    // Triangle (0,1,2) of the strip's vertices 0,1,2 is on y = 0 from x 0;
    // only the triangles with index 0 twice are degenerate.
    int degenerate = 0;
    // Zero energy marks a record that was added but got no sample.
    for (const Particle& p : s->GetParticles())
        degenerate += p.energy == 0.0f;
    EXPECT_EQ(0, degenerate);
    EXPECT_GT(onReal, 0);

    // Both triangles, (0,0,1) and (0,1,1), repeat an index, so sampling finds nothing to use. The
    // ten records are still added and stay zeroed, which is why the count is checked as well as
    // the energy.
    Mesh* flat = LegacyMakeMesh(*this, made, strip, {0, 0, 1, 1}, kPrimitiveTriangleStrip, nullptr);
    Korva::GameObject* go3 = MakeObject("Flat");
    MeshParticleEmitter* f = Add<MeshParticleEmitter>(go3);
    f->SetMesh(PPtr<Mesh>(flat));
    f->m_InterpolateTriangles = true;
    f->Emit(10, 1.0f);
    ASSERT_EQ(10, f->GetParticleCount());
    for (const Particle& p : f->GetParticles())
        EXPECT_EQ(0.0f, p.energy) << "an all-degenerate strip leaves zero records";
}

TEST_F(LegacyParticleTest, MeshEmitterScaleAndNormals)
{
    const std::vector<Vector3f> vertices = {Vector3f(1, 0, 0)};
    const std::vector<Vector3f> normals = {Normalize(Vector3f(1, 1, 0))};
    Mesh* mesh = LegacyMakeMesh(*this, made, vertices, {0, 0, 0}, kPrimitiveTriangles, &normals);
    Korva::GameObject* go = MakeObject("Scaled");
    // An uneven scale is needed here: under an even one, normals and positions would keep the same
    // directions and the wrong matrix would go unnoticed.
    TransformOf(go)->SetLocalScale(Vector3f(2, 1, 1));
    MeshParticleEmitter* e = Add<MeshParticleEmitter>(go);
    e->SetMesh(PPtr<Mesh>(mesh));
    e->m_MinNormalVelocity = e->m_MaxNormalVelocity = 1.0f;
    e->Emit(1, 1.0f);
    const Particle& p = e->GetParticles()[0];
    EXPECT_NEAR(2.0f, p.position.x, 1e-5f) << "x offsets double";
    // The inverse transpose tilts the normal away from x: (0.5, 1) scaled.
    EXPECT_NEAR(1.0f, Magnitude(p.velocity), 1e-5f);
    EXPECT_LT(p.velocity.x, p.velocity.y);
    // The normal (1, 1) is multiplied by the inverse scale (0.5, 1) and brought back to unit
    // length: 0.5 / 1.118 is about 0.447. Using the scale itself would give 0.894.
    EXPECT_NEAR(0.5f / std::sqrt(1.25f), p.velocity.x, 1e-5f);

    // Without a mesh every particle starts at the emitter.
    Korva::GameObject* go2 = MakeObject("NoMesh", Vector3f(3, 4, 5));
    // The missing mesh is not an error: the requested number of particles is still created.
    MeshParticleEmitter* none = Add<MeshParticleEmitter>(go2);
    none->Emit(3, 1.0f);
    for (const Particle& q : none->GetParticles())
        EXPECT_EQ(Vector3f(3, 4, 5), q.position);
}

TEST_F(LegacyParticleTest, SerialisedFieldsFollowTheFileOrder)
{
    Korva::GameObject* go = MakeObject("Layouts");
    struct Case
    {
        Object* object;
        // Only the end of the field list is compared, so fields written ahead of the listed ones
        // do not matter here.
        std::vector<std::string> tail;
    };
    // Both emitter types write these shared fields first and then their own. The names are part of
    // the stored layout, including the one with spaces and a question mark.
    const std::vector<std::string> emitter = {"m_Enabled",
                                              "m_Emit",
                                              "minSize",
                                              "maxSize",
                                              "minEnergy",
                                              "maxEnergy",
                                              "minEmission",
                                              "maxEmission",
                                              "worldVelocity",
                                              "localVelocity",
                                              "rndVelocity",
                                              "emitterVelocityScale",
                                              "tangentVelocity",
                                              "angularVelocity",
                                              "rndAngularVelocity",
                                              "rndRotation",
                                              "Simulate in Worldspace?",
                                              "m_OneShot"};
    std::vector<std::string> ellipsoid = emitter;
    ellipsoid.insert(ellipsoid.end(), {"m_Ellipsoid", "m_MinEmitterRange"});
    std::vector<std::string> mesh = emitter;
    mesh.insert(mesh.end(),
                {"m_InterpolateTriangles", "m_Systematic", "m_MinNormalVelocity", "m_MaxNormalVelocity", "m_Mesh"});
    const Case cases[] = {
        {Add<EllipsoidParticleEmitter>(go), ellipsoid},
        {Add<MeshParticleEmitter>(go), mesh},
        {Add<ParticleAnimator>(go),
         {"Does Animate Color?", "colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]", "colorAnimation[3]",
          "colorAnimation[4]", "worldRotationAxis", "localRotationAxis", "sizeGrow", "rndForce", "force", "damping",
          "stopSimulation", "autodestruct"}},
        {Add<WorldParticleCollider>(go),
         {"m_BounceFactor", "m_CollisionEnergyLoss", "m_CollidesWith", "m_SendCollisionMessage", "m_MinKillVelocity"}},
        {Add<ParticleRenderer>(go),
         {"m_CameraVelocityScale", "m_StretchParticles", "m_LengthScale", "m_VelocityScale", "m_MaxParticleSize",
          "UV Animation"}},
        {Add<Pipeline>(go), {"m_GameObject"}},
    };
    for (const Case& c : cases)
    {
        const std::vector<std::string> names = LegacyFieldNames(*c.object);
        // Must stop the test when the list is too short, because stepping back from the end below
        // would otherwise leave the vector.
        ASSERT_GE(names.size(), c.tail.size()) << c.object->GetClassName();
        const std::vector<std::string> tail(names.end() - long(c.tail.size()), names.end());
        EXPECT_EQ(c.tail, tail) << c.object->GetClassName();
    }
    TypeTree tree;
    // Row 0 has to stay an emitter, since its object is reused here for the version check.
    GenerateTypeTree(*cases[0].object, tree, 0);
    EXPECT_EQ(2, tree.m_Version) << "the emitter's node is version 2";
}

// Every level starts from the same sequences: the level-loaded callbacks
// re-seed the four generators.
TEST_F(LegacyParticleTest, LevelLoadsReseedTheGenerators)
{
    // Indexed by generator family, so the order of the seeds must follow the order of the enum.
    const uint32_t seeds[kLegacyRandFamilyCount] = {5, 3, 4, 2};
    // Ten draws move each generator well away from its start; without them a callback that did
    // nothing would pass.
    for (int f = 0; f < kLegacyRandFamilyCount; ++f)
        for (int i = 0; i < 10; ++i)
            GetLegacyRand(LegacyRandFamily(f)).Get();
    GetGlobalCallbacks().levelLoaded.Invoke();
    for (int f = 0; f < kLegacyRandFamilyCount; ++f)
    {
        // The first word after the callback must equal the first word of a new generator. A family
        // that was missed would return its eleventh word instead.
        LegacyRand fresh(seeds[f]);
        EXPECT_EQ(fresh.Get(), GetLegacyRand(LegacyRandFamily(f)).Get()) << "family " << f;
    }
}
