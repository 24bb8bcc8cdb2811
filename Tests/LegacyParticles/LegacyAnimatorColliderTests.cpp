/*
 * Tests what happens to legacy particles after emission: the animator moves, ages, colours and
 * removes them, and the world collider bounces or kills them and sends collision messages. Many
 * tests call a component's Update directly on a small particle array with a chosen step; others go
 * through the emitter's UpdateParticles, which runs the components on the same object. A recorder
 * component logs the messages into static storage shared by its instances, so the fixture clears
 * it before each test. Colliders see a plane through the installed raycast interface, which must
 * stay alive while it is installed.
 */
#include "Tests/LegacyParticles/LegacyParticleTestSupport.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/TransferUtility.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"

namespace
{
// Records every "OnParticleCollision" its game object receives as
// "receiver:argument", and can try to destroy its own game object at once
// from inside the message.
class LegacyCollisionRecorder : public Korva::Component
{
    DECLARE_OBJECT_CLASS(LegacyCollisionRecorder, Korva::Component, 210, "LegacyCollisionRecorder", false)
public:
    LegacyCollisionRecorder(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    // The recorder has nothing to store or describe, since its results live in the statics below.
    void WriteBinary(BinaryStreamWriter&) override {}
    void ReadBinary(BinaryStreamReader&) override {}
    void RemapReferences(ReferenceRemapper&) override {}
    void DescribeFields(TypeTreeBuilder&) override {}

    // Shared between recorders on different objects, so a single log also shows the order in which
    // the objects were told.
    static std::vector<std::string> s_Log;
    static bool s_DestroyNow;
    // The cast relies on the handler being registered for this class alone. The argument may hold
    // no object, which is logged as "-". With s_DestroyNow set, a message adds two entries: the
    // pair of names and then the outcome of the destroy attempt.
    static void Record(Object* receiver, int, MessageArgument& data)
    {
        LegacyCollisionRecorder* self = static_cast<LegacyCollisionRecorder*>(receiver);
        Korva::GameObject* other = data.GetObject<Korva::GameObject>();
        s_Log.push_back(std::string(self->GetGameObject().GetName()) + ":" + (other ? other->GetName() : "-"));
        if (s_DestroyNow)
            s_Log.push_back(DestroyObjectChecked(&self->GetGameObject(), false) ? "destroyed" : "refused");
    }
    // Ties Record to the collision event for this class, together with the class of argument the
    // event carries.
    static void InitializeClass()
    {
        RegisterMessageHandler(GetClassIDStatic(), kParticleCollisionEvent, &Record,
                               kParticleCollisionEvent.parameterClassID);
    }
};
std::vector<std::string> LegacyCollisionRecorder::s_Log;
bool LegacyCollisionRecorder::s_DestroyNow = false;

void LegacyRecordCollisionRecorder()
{
    RegisterClassCallbacks(LegacyCollisionRecorder::GetClassIDStatic(), &LegacyCollisionRecorder::RegisterClassInfo,
                           &LegacyCollisionRecorder::InitializeClass, nullptr, nullptr);
}
// The comma expression appends the function and yields true. The constant exists only so that the
// append runs during static initialisation, before a test starts.
const bool s_LegacyRecorderListed = (LegacyTestClassRecorders().push_back(&LegacyRecordCollisionRecorder), true);

class LegacyAnimatorTest : public LegacyParticleTest
{
protected:
    // The statics outlive a single test, so entries or a destroy request left by an earlier test
    // would leak into this one without the reset.
    void SetUp() override
    {
        LegacyParticleTest::SetUp();
        LegacyCollisionRecorder::s_Log.clear();
        LegacyCollisionRecorder::s_DestroyNow = false;
    }
    // Gives a largest size of 1 and a longest life of 2 seconds, the two numbers from which the
    // expected maxParticleSize is worked out.
    ParticleEmitterInfo Info(bool world = true)
    {
        ParticleEmitterInfo info;
        info.useWorldSpace = world;
        info.maxSize = 1.0f;
        info.maxEnergy = 2.0f;
        return info;
    }
};
} // namespace

TEST_F(LegacyAnimatorTest, DampingForcesGrowthAndSpin)
{
    Korva::GameObject* go = MakeObject("Animated");
    ParticleAnimator* a = Add<ParticleAnimator>(go);
    struct Case
    {
        float damping, sizeGrow;
        Vector3f force;
        Vector3f velocity;
        float size;
        float maxParticleSize;
    };
    // The step is 0.5 s, and damping and growth act as powers of it. Damping 1.5 scales the
    // velocity by the square root of 1.5, and growth 1 scales the size by the square root of 2.
    // Force -10 adds -5 to y. The size bound looks at the whole life: 1 × 2 to the power 2 = 4.
    const Case cases[] = {
        {1.0f, 0.0f, Vector3f(0, 0, 0), Vector3f(1, 2, 3), 1.0f, 1.0f},
        {0.0f, 0.0f, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 1.0f},
        {1.0f, -1.0f, Vector3f(0, 0, 0), Vector3f(1, 2, 3), 0.0f, 1.0f},
        {1.0f, 1.0f, Vector3f(0, -10, 0), Vector3f(1, 2 - 5, 3), std::sqrt(2.0f), 4.0f},
        {1.5f, 0.0f, Vector3f(0, 0, 0), Vector3f(1, 2, 3) * std::sqrt(1.5f), 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        a->m_Damping = c.damping;
        a->m_SizeGrow = c.sizeGrow;
        a->m_Force = c.force;
        ParticleArray particles(kMemParticles);
        Particle p = LegacyTestParticle(Vector3f(0, 0, 0), Vector3f(1, 2, 3), 1.0f, 1.0f);
        p.angularVelocity = 2.0f;
        particles.push_back(p);
        ParticleEmitterInfo info = Info();
        a->Update(particles, info, 0.5f);
        ASSERT_EQ(1u, particles.size());
        const Particle& q = particles[0];
        EXPECT_NEAR(c.velocity.x, q.velocity.x, 1e-5f) << c.damping;
        EXPECT_NEAR(c.velocity.y, q.velocity.y, 1e-5f) << c.damping;
        EXPECT_NEAR(c.velocity.z, q.velocity.z, 1e-5f) << c.damping;
        EXPECT_NEAR(c.size, q.size, 1e-5f);
        // The position uses the velocity after damping and force, so the order inside the step
        // matters. Starting from the origin, it is exactly the new velocity times 0.5.
        EXPECT_EQ(q.velocity * 0.5f, q.position);
        EXPECT_EQ(1.0f, q.rotation);
        EXPECT_EQ(0.5f, q.energy);
        // The bounds are rebuilt from the moved particles; with one particle they shrink to its
        // position.
        EXPECT_EQ(q.position, info.boundsMin);
        EXPECT_NEAR(c.maxParticleSize, info.maxParticleSize, 1e-5f);
    }
    // A loaded damping outside 0..1 is clamped by every pass.
    a->m_Damping = 1.5f;
    TypeTree tree;
    // Building the type tree walks the fields through the same transfer that loads them, and that
    // is what writes the clamped value back. Update itself does not clamp, as the 1.5 case above
    // shows.
    GenerateTypeTree(*a, tree, 0);
    EXPECT_EQ(1.0f, a->m_Damping);
    a->m_Damping = -2.0f;
    GenerateTypeTree(*a, tree, 0);
    EXPECT_EQ(0.0f, a->m_Damping);
}

TEST_F(LegacyAnimatorTest, ColourKeysDeathsAndFreezing)
{
    Korva::GameObject* go = MakeObject("Coloured");
    ParticleAnimator* a = Add<ParticleAnimator>(go);
    const ColorRGBAf keys[5] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1),
                                ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0, 0, 0, 1)};
    a->SetColorAnimation(keys);
    ParticleArray particles(kMemParticles);
    // Half life after the step: the third key; at birth (startEnergy 0 with
    // energy left) the first; just born the first.
    particles.push_back(LegacyTestParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1, 2.1f));
    particles[0].startEnergy = 4.0f;
    particles.push_back(LegacyTestParticle(Vector3f(1, 0, 0), Vector3f(0, 0, 0), 1, 1.1f));
    // A start energy of 0 cannot serve as a divisor for the elapsed share of life, so the particle
    // counts as newborn.
    particles[1].startEnergy = 0.0f;
    ParticleEmitterInfo info = Info();
    a->Update(particles, info, 0.1f);
    ASSERT_EQ(2u, particles.size());
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), particles[0].color) << "energy 2 of 4: the third key";
    // Red is 255 × 255 / 256, which truncates to 254, and the 1/256 share of the green key
    // truncates to 0.
    EXPECT_EQ(ColorRGBA32(254, 0, 0, 255), particles[1].color) << "start energy 0: the birth key, blended to 255/256";

    // A particle whose energy falls below dt dies and the last one takes
    // its slot and is aged in the same step.
    particles.clear();
    particles.push_back(LegacyTestParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1, 0.05f));
    particles.push_back(LegacyTestParticle(Vector3f(5, 0, 0), Vector3f(0, 0, 0), 1, 1.0f));
    // Energy 0.05 is below the step of 0.1, so slot 0 is refilled from the end. The walk must
    // visit that slot again: otherwise the moved particle would keep energy 1.0 and not reach 0.9.
    a->Update(particles, info, 0.1f);
    ASSERT_EQ(1u, particles.size());
    EXPECT_EQ(5.0f, particles[0].position.x);
    EXPECT_FLOAT_EQ(0.9f, particles[0].energy);

    a->m_StopSimulation = true;
    particles[0].energy = 0.01f;
    a->Update(particles, info, 1.0f);
    EXPECT_EQ(1u, particles.size()) << "frozen particles never die";
    EXPECT_EQ(0.01f, particles[0].energy);
}

TEST_F(LegacyAnimatorTest, AutodestructAfterTheOneShotBurstDied)
{
    Korva::GameObject* go = MakeObject("OneShot");
    // The ID is kept because the pointer cannot be used to ask whether the object still exists
    // once it has been destroyed.
    const int32_t id = go->GetInstanceID();
    EllipsoidParticleEmitter* e = Add<EllipsoidParticleEmitter>(go);
    ParticleAnimator* a = Add<ParticleAnimator>(go);
    e->m_OneShot = true;
    // Exactly five particles that live 0.2 s, so the five further steps of 0.1 s below outlast
    // them.
    e->m_MinEmission = e->m_MaxEmission = 5.0f;
    e->m_MinEnergy = e->m_MaxEnergy = 0.2f;
    a->SetAutodestruct(true);
    // State 1 means armed. It moves on to 2 only when particles have been seen, which keeps an
    // emitter that has not started yet from being destroyed for being empty.
    EXPECT_EQ(1, a->GetAutodestructState());
    Tick(0.1f);
    e->UpdateParticles(0.1f);
    EXPECT_EQ(5, e->GetParticleCount());
    EXPECT_EQ(2, a->GetAutodestructState()) << "particles seen";
    for (int i = 0; i < 5; ++i)
        e->UpdateParticles(0.1f);
    EXPECT_EQ(0, e->GetParticleCount()) << "no second burst: the object goes instead";
    ASSERT_NE(nullptr, FindObjectLocked(id)) << "the destroy is delayed";
    // Runs the queued destroy. The object and both component pointers are invalid from here on.
    GetDelayedCallManager().Update(kRunDynamicFrameRate);
    EXPECT_EQ(nullptr, FindObjectLocked(id)) << "gone at the next delayed-call pass";

    // Emission off from the start and no particles: nothing is destroyed.
    Korva::GameObject* quiet = MakeObject("Quiet");
    const int32_t quietID = quiet->GetInstanceID();
    EllipsoidParticleEmitter* q = Add<EllipsoidParticleEmitter>(quiet);
    ParticleAnimator* qa = Add<ParticleAnimator>(quiet);
    // With emission off no particle ever appears, so the state stays at 1 and the empty emitter is
    // left alone.
    q->SetEmit(false);
    qa->SetAutodestruct(true);
    for (int i = 0; i < 3; ++i)
        q->UpdateParticles(0.1f);
    GetDelayedCallManager().Update(kRunDynamicFrameRate);
    EXPECT_NE(nullptr, FindObjectLocked(quietID));
    EXPECT_EQ(1, qa->GetAutodestructState());
    EXPECT_FALSE(q->GetInfo().emitWasOn);
}

TEST_F(LegacyAnimatorTest, WorldColliderBounceTable)
{
    Korva::GameObject* floor = MakeObject("Floor");
    LegacyTestPlanes planes;
    // A floor through the origin facing up, reported as belonging to the Floor object's transform.
    planes.planes.push_back({Vector3f(0, 0, 0), Vector3f(0, 1, 0), TransformOf(floor)->GetInstanceID(), 0});
    SetRaycastInterface(&planes);
    Korva::GameObject* go = MakeObject("Sparks");
    WorldParticleCollider* c = Add<WorldParticleCollider>(go);
    struct Case
    {
        float bounce, energyLoss, minKill;
        uint32_t mask;
        Vector3f position, velocity;
        float size;
        bool kept;
        Vector3f velocityAfter, positionAfter;
        const char* what;
    };
    // Positions are those after the step's movement, so the path is traced back by velocity × 0.1:
    // from 0.95 to -0.05 in the first row. The row at 0.4 travels only from 0.5 to 0.4, but half
    // its size reaches down to -0.1 and touches the floor. Survivors end at 0.51 × size above the
    // plane.
    const Case cases[] = {
        {0.5f, 0, 0, ~0u, Vector3f(0, -0.05f, 0), Vector3f(0, -10, 0), 1, true, Vector3f(0, 5, 0),
         Vector3f(0, 0.51f, 0), "normal incidence, half the speed back up, 0.51 × size above"},
        {1.0f, 0, 0, ~0u, Vector3f(0, -0.05f, 0), Vector3f(3, -4, 0), 1, true, Vector3f(3, 4, 0), Vector3f(0, 0.51f, 0),
         "bounce 1 keeps the speed"},
        {0.0f, 0, 0.1f, ~0u, Vector3f(0, -0.05f, 0), Vector3f(0, -10, 0), 1, false, Vector3f(), Vector3f(),
         "bounce 0 stops it, below the kill speed"},
        {0.5f, 2.0f, 0, ~0u, Vector3f(0, -0.05f, 0), Vector3f(0, -10, 0), 1, false, Vector3f(), Vector3f(),
         "an energy loss above the energy left"},
        {0.5f, 0, 0, 0u, Vector3f(0, -0.05f, 0), Vector3f(0, -10, 0), 1, true, Vector3f(0, -10, 0),
         Vector3f(0, -0.05f, 0), "mask 0 tests no layer"},
        {0.5f, 0, 0, ~0u, Vector3f(0, 0.4f, 0), Vector3f(0, -1, 0), 1, true, Vector3f(0, 0.5f, 0),
         Vector3f(0, 0.51f, 0), "reaching within half the size still hits"},
        {0.5f, 0, 0, ~0u, Vector3f(0, -1, 0), Vector3f(0, 0, 0), 1, true, Vector3f(0, 0, 0), Vector3f(0, -1, 0),
         "a particle that does not move never collides"},
    };
    for (const Case& k : cases)
    {
        // One collider serves the whole table, so each field a row depends on is set again here.
        c->m_BounceFactor = k.bounce;
        c->m_CollisionEnergyLoss = k.energyLoss;
        c->m_MinKillVelocity = k.minKill;
        c->m_CollidesWith.m_Bits = k.mask;
        ParticleArray particles(kMemParticles);
        particles.push_back(LegacyTestParticle(k.position, k.velocity, k.size, 1.0f));
        ParticleEmitterInfo info;
        info.useWorldSpace = true;
        c->Update(particles, info, 0.1f);
        // An assertion and not an expectation, because the checks below read element 0.
        ASSERT_EQ(k.kept ? 1u : 0u, particles.size()) << k.what;
        if (!k.kept)
            continue;
        EXPECT_NEAR(k.velocityAfter.x, particles[0].velocity.x, 1e-5f) << k.what;
        EXPECT_NEAR(k.velocityAfter.y, particles[0].velocity.y, 1e-5f) << k.what;
        // Only the height is compared; the x values of positionAfter in the table are not
        // expectations.
        EXPECT_NEAR(k.positionAfter.y, particles[0].position.y, 1e-5f) << k.what;
    }

    // Local space: the ray is cast in the world and the result stored back
    // in the emitter's space.
    TransformOf(go)->SetPosition(Vector3f(0, 2, 0));
    c->m_BounceFactor = 0.5f;
    c->m_CollidesWith.m_Bits = ~0u;
    ParticleArray local(kMemParticles);
    local.push_back(LegacyTestParticle(Vector3f(0, -2.05f, 0), Vector3f(0, -10, 0), 1, 1.0f));
    ParticleEmitterInfo info;
    info.useWorldSpace = false;
    c->Update(local, info, 0.1f);
    ASSERT_EQ(1u, local.size());
    EXPECT_NEAR(0.51f - 2.0f, local[0].position.y, 1e-5f);

    // Without a raycast service particles pass through.
    SetRaycastInterface(nullptr);
    local[0].velocity = Vector3f(0, -100, 0);
    c->Update(local, info, 0.1f);
    EXPECT_EQ(Vector3f(0, -100, 0), local[0].velocity);
}

TEST_F(LegacyAnimatorTest, CollisionMessagesReachBothObjectsAfterTheWalk)
{
    Korva::GameObject* floor = MakeObject("Floor");
    Add<LegacyCollisionRecorder>(floor);
    LegacyTestPlanes planes;
    planes.planes.push_back({Vector3f(0, 0, 0), Vector3f(0, 1, 0), TransformOf(floor)->GetInstanceID(), 0});
    SetRaycastInterface(&planes);
    Korva::GameObject* go = MakeObject("Sparks");
    const int32_t goID = go->GetInstanceID();
    Add<LegacyCollisionRecorder>(go);
    EllipsoidParticleEmitter* e = Add<EllipsoidParticleEmitter>(go);
    // Emission is off so that only the particles assigned below exist and the message counts can
    // be exact.
    e->SetEmit(false);
    WorldParticleCollider* c = Add<WorldParticleCollider>(go);
    c->m_SendCollisionMessage = true;
    ScriptParticle values[3];
    for (int i = 0; i < 3; ++i)
    {
        values[i] = ScriptParticle();
        values[i].position = Vector3f(float(i), -0.05f, 0);
        values[i].velocity = Vector3f(0, -10, 0);
        values[i].size = 1;
        values[i].energy = values[i].startEnergy = 5;
    }
    e->SetParticles(values, 1);
    e->UpdateParticles(0.1f);
    // One collision sends two messages: the particle object hears first, with the floor as
    // argument, and then the floor hears, with the particle object as argument.
    const std::vector<std::string> one = {"Sparks:Floor", "Floor:Sparks"};
    EXPECT_EQ(one, LegacyCollisionRecorder::s_Log);

    // A script that destroys the particle object at once from the message
    // is refused; every particle of the walk was still handled.
    LegacyCollisionRecorder::s_Log.clear();
    LegacyCollisionRecorder::s_DestroyNow = true;
    // Three particles give six messages, and each logs its names and the destroy outcome, hence 12
    // entries. Entry 1 is the outcome of the first message, where the particle object tried to
    // destroy itself.
    e->SetParticles(values, 3);
    e->UpdateParticles(0.1f);
    // Looked up by ID, so the check holds even if the object had been destroyed.
    ASSERT_NE(nullptr, FindObjectLocked(goID));
    EXPECT_EQ(3, e->GetParticleCount());
    for (const Particle& p : e->GetParticles())
        EXPECT_NEAR(0.51f, p.position.y, 1e-5f);
    EXPECT_EQ(12u, LegacyCollisionRecorder::s_Log.size());
    EXPECT_EQ("refused", LegacyCollisionRecorder::s_Log[1]);
    // The ban on immediate destruction covers only the sending of the messages; if it stayed on,
    // later destroys elsewhere would be refused.
    EXPECT_FALSE(IsImmediateDestroyForbidden()) << "the rule is lifted again";
}
