#include "Runtime/Physics2D/Rigidbody2D.h"

#include "Runtime/Physics2D/Box2DAdapter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Messages/RootMotionData.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Player/Time/TimeManager.h"

IMPLEMENT_OBJECT_SERIALIZE(Rigidbody2D)

namespace
{
const float kRigidbody2DDegToRad = 0.017453292f;
const float kRigidbody2DRadToDeg = 57.29578f;

void Rigidbody2DTransformChanged(Object* receiver, int, MessageArgument& data)
{
    static_cast<Rigidbody2D*>(receiver)->OnTransformChanged(int(data.value));
}

void Rigidbody2DAnimatorMove(Object* receiver, int, MessageArgument& data)
{
    if (RootMotionData* motion = data.GetObject<RootMotionData>())
        static_cast<Rigidbody2D*>(receiver)->OnAnimatorMove(*motion);
}

// Every enabled collider of the game object and of its descendants.
void Rigidbody2DCollectColliders(Transform& t, std::vector<Collider2D*>& out)
{
    if (Korva::GameObject* go = t.GetGameObjectPtr())
        for (int i = 0; i < go->GetComponentCount(); ++i)
            if (Collider2D* c = dynamic_korva_cast<Collider2D>(go->GetComponentPtrAtIndex(i)))
                if (c->GetEnabled())
                    out.push_back(c);
    for (int i = 0; i < t.GetChildCount(); ++i)
        Rigidbody2DCollectColliders(*t.GetChild(i), out);
}
} // namespace

void Transform2DPose(const Transform& transform, b2Vec2& position, float& angle)
{
    const Vector3f p = transform.GetPosition();
    position.Set(p.x, p.y);
    angle = QuaternionToEuler(transform.GetRotation()).z;
}

Rigidbody2D* FindAttachedRigidbody2D(Korva::GameObject* gameObject, Rigidbody2D* ignore)
{
    for (Transform* t = gameObject ? static_cast<Transform*>(gameObject->GetTransformPtr()) : nullptr; t;
         t = t->GetFather())
    {
        Korva::GameObject* go = t->GetGameObjectPtr();
        if (!go)
            continue;
        Rigidbody2D* body =
            static_cast<Rigidbody2D*>(go->FindComponentDerivedFrom(Rigidbody2D::GetClassIDStatic()));
        if (body && body != ignore && go->IsActiveInHierarchy())
            return body;
    }
    return nullptr;
}

Rigidbody2D::~Rigidbody2D()
{
    DestroyBody();
}

void Rigidbody2D::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, &Rigidbody2DTransformChanged,
                           kTransformChanged.parameterClassID);
    RegisterMessageHandler(GetClassIDStatic(), kAnimatorMoveBuiltin, &Rigidbody2DAnimatorMove,
                           kAnimatorMoveBuiltin.parameterClassID);
}

Transform& Rigidbody2D::GetTransform() const
{
    return *static_cast<Transform*>(GetGameObjectPtr()->GetTransformPtr());
}

void Rigidbody2D::Reset()
{
    Korva::Component::Reset();
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_FixedAngle = false;
    m_IsKinematic = false;
    m_Interpolate = 0;
    m_SleepingMode = 1;
    m_CollisionDetection = 0;
}

void Rigidbody2D::CheckConsistency()
{
    Korva::Component::CheckConsistency();
    ClampValues();
    if (m_Interpolate >= 3)
        m_Interpolate = 0;
    if (m_SleepingMode >= 3)
        m_SleepingMode = 1;
    if (m_CollisionDetection >= 2)
        m_CollisionDetection = 0;
}

void Rigidbody2D::ClampValues()
{
    // A stored value that is not a number takes the default.
    m_Mass = Box2DAdapter::ClampKeepingNaN(m_Mass, 0.0001f, 1000000.0f, 1.0f);
    m_LinearDrag = Box2DAdapter::ClampKeepingNaN(m_LinearDrag, 0.0f, 1000000.0f, 0.0f);
    m_AngularDrag = Box2DAdapter::ClampKeepingNaN(m_AngularDrag, 0.0f, 1000000.0f, 0.05f);
    m_GravityScale = Box2DAdapter::ClampKeepingNaN(m_GravityScale, -1000000.0f, 1000000.0f, 1.0f);
}

void Rigidbody2D::CreateBody()
{
    b2World* world = GetPhysics2DWorld();
    // A body stands where its transform is: without one it makes none.
    if (m_Body || !world || !GetGameObjectPtr() || !GetGameObjectPtr()->GetTransformPtr())
        return;
    // The loader does not repair stored values: the numbers the body takes
    // are clamped here.
    ClampValues();
    b2BodyDef def;
    def.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    Korva::GameObject* go = GetGameObjectPtr();
    if (go && go->IsActiveInHierarchy())
        Transform2DPose(GetTransform(), def.position, def.angle);
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.allowSleep = m_SleepingMode != 0;
    def.awake = m_SleepingMode != 2;
    def.fixedRotation = m_FixedAngle;
    def.bullet = m_CollisionDetection == 1;
    Box2DAdapter::SetBodyActive(def, true);
    Box2DAdapter::SetOwner(def, this);
    def.gravityScale = m_GravityScale;
    m_Body = world->CreateBody(&def);
    UpdateMass();
    UpdateInterpolationEntry();
}

void Rigidbody2D::DestroyBody()
{
    if (!m_Body)
        return;
    std::vector<Collider2D*> colliders;
    for (b2Fixture* f = m_Body->GetFixtureList(); f; f = f->GetNext())
        if (Collider2D* c = Box2DAdapter::ColliderOf(f))
            if (std::find(colliders.begin(), colliders.end(), c) == colliders.end())
                colliders.push_back(c);
    for (Collider2D* c : colliders)
        c->Cleanup();
    std::vector<Joint2D*> joints;
    for (b2JointEdge* e = m_Body->GetJointList(); e; e = e->next)
        if (Joint2D* j = Box2DAdapter::JointOf(e->joint))
            joints.push_back(j);
    for (Joint2D* j : joints)
        j->Cleanup();
    if (b2World* world = GetPhysics2DWorld())
        world->DestroyBody(m_Body);
    m_Body = nullptr;
    if (m_Interpolation)
    {
        m_Interpolation->Unlink();
        delete m_Interpolation;
        m_Interpolation = nullptr;
    }
}

void Rigidbody2D::UpdateMass()
{
    if (!m_Body || m_Body->GetType() != b2_dynamicBody)
        return;
    m_Body->ResetMassData();
    b2MassData data;
    m_Body->GetMassData(&data);
    const float m = data.mass;
    const b2Vec2 c = data.center;
    // The library reports the inertia about the body origin.
    const float originInertia = data.I;
    b2MassData wanted;
    // A stored mass not yet repaired, or fixtures too large for the
    // library's sums, must not reach its mass setter, which asserts on an
    // inertia about the centre that is not positive.
    wanted.mass = Box2DAdapter::ClampKeepingNaN(m_Mass, 0.0001f, 1000000.0f, 1.0f);
    wanted.center = std::isfinite(c.x) && std::isfinite(c.y) ? c : b2Vec2(0.0f, 0.0f);
    wanted.I = m_Body->GetFixtureList() && m > 0.0f ? originInertia * (wanted.mass / m) : wanted.mass * 10.0f;
    const float aboutCentre = wanted.I - wanted.mass * b2Dot(wanted.center, wanted.center);
    if (!std::isfinite(wanted.I) || !(aboutCentre > 0.0f))
        wanted.I = 0.0f;
    m_Body->SetMassData(&wanted);
}

void Rigidbody2D::UpdateInterpolationEntry()
{
    if (m_Interpolate != 0 && m_Body)
    {
        if (!m_Interpolation)
        {
            Physics2DManager* manager = GetPhysics2DManager();
            if (!manager)
                return;
            m_Interpolation = new InterpolationInfo2D;
            m_Interpolation->body = this;
            manager->AddInterpolation(*m_Interpolation);
        }
    }
    else if (m_Interpolate == 0 && m_Interpolation)
    {
        m_Interpolation->Unlink();
        delete m_Interpolation;
        m_Interpolation = nullptr;
    }
}

void Rigidbody2D::ApplySettingsToBody()
{
    m_Mass = Box2DAdapter::ClampKeepingNaN(m_Mass, 0.0001f, 1000000.0f, 1.0f);
    UpdateMass();
    m_LinearDrag = Box2DAdapter::ClampKeepingNaN(m_LinearDrag, 0.0f, 1000000.0f, 0.0f);
    m_AngularDrag = Box2DAdapter::ClampKeepingNaN(m_AngularDrag, 0.0f, 1000000.0f, 0.05f);
    if (m_Body)
    {
        m_Body->SetLinearDamping(m_LinearDrag);
        m_Body->SetAngularDamping(m_AngularDrag);
    }
    SetGravityScale(m_GravityScale);
    SetIsKinematic(m_IsKinematic);
    SetFixedAngle(m_FixedAngle);
    SetCollisionDetectionMode(m_CollisionDetection);
    SetSleepMode(m_SleepingMode);
}

void Rigidbody2D::PostLoad(int mode)
{
    Korva::Component::PostLoad(mode);
    Korva::GameObject* go = GetGameObjectPtr();
    if (go && go->IsActiveInHierarchy() && !m_Body)
        CreateBody();
    if (!(mode & 0x1) && !(mode & 0x4))
        ApplySettingsToBody();
    if (mode & 0x4)
        RecreateColliders();
}

void Rigidbody2D::Deactivate(int mode)
{
    DestroyBody();
    Korva::Component::Deactivate(mode);
}

void Rigidbody2D::RecreateColliders()
{
    if (!GetGameObjectPtr() || !GetGameObjectPtr()->GetTransformPtr())
        return;
    std::vector<Collider2D*> colliders;
    Rigidbody2DCollectColliders(GetTransform(), colliders);
    for (Collider2D* c : colliders)
        c->Recreate(nullptr);
}

void Rigidbody2D::RecreateJoints()
{
    if (!m_Body)
        return;
    std::vector<Joint2D*> joints;
    for (b2JointEdge* e = m_Body->GetJointList(); e; e = e->next)
        if (Joint2D* j = Box2DAdapter::JointOf(e->joint))
            joints.push_back(j);
    for (Joint2D* j : joints)
        j->ReCreate();
}

void Rigidbody2D::OnTransformChanged(int flags)
{
    Physics2DManager* manager = GetPhysics2DManager();
    if (!m_Body || (manager && !manager->IsTransformMessageEnabled()))
        return;
    if (flags & (1 | 2))
    {
        b2Vec2 position;
        float angle = 0.0f;
        Transform2DPose(GetTransform(), position, angle);
        m_Body->SetTransform(position, angle);
        m_Body->SetAwake(true);
        if (m_Interpolation)
            m_Interpolation->disabled = 1;
    }
    if (flags & 8)
        RecreateJoints();
}

void Rigidbody2D::OnAnimatorMove(RootMotionData& motion)
{
    if (!m_Body || motion.didApply)
        return;
    const float targetAngle = QuaternionToEuler(motion.targetRotation).z;
    if (m_Body->GetType() == b2_kinematicBody)
    {
        const b2Vec2 p = m_Body->GetPosition();
        m_Body->SetTransform(b2Vec2(p.x + motion.deltaPosition.x, p.y + motion.deltaPosition.y), targetAngle);
    }
    else
    {
        const Quaternionf q = GetTransform().GetRotation();
        const Quaternionf inverse = Conjugate(q);
        TimeManager* time = GetTimeManagerPtr();
        const float inverseDelta = time ? time->GetInvDeltaTime() : 0.0f;
        Vector3f target = RotateVectorByQuat(inverse, motion.deltaPosition * inverseDelta);
        const b2Vec2 v = m_Body->GetLinearVelocity();
        const Vector3f current = RotateVectorByQuat(inverse, Vector3f(v.x, v.y, 0.0f));
        target.y = motion.gravityWeight * current.y + (1.0f - motion.gravityWeight) * target.y;
        if (m_GravityScale > 0.0f)
            if (Physics2DSettings* settings = GetPhysics2DSettings())
            {
                const float k = -(1.0f - motion.gravityWeight);
                AddForce(Vector2f(settings->GetGravity().x * k, settings->GetGravity().y * k));
            }
        const Vector3f world = RotateVectorByQuat(q, target);
        SetVelocity(Vector2f(world.x, world.y));
        m_Body->SetTransform(m_Body->GetPosition(), targetAngle);
    }
    m_Body->SetAwake(true);
    motion.didApply = true;
}

void Rigidbody2D::SetMass(float mass)
{
    m_Mass = Box2DAdapter::ClampKeepingNaN(mass, 0.0001f, 1000000.0f, m_Mass);
    UpdateMass();
}

void Rigidbody2D::SetDrag(float drag)
{
    m_LinearDrag = Box2DAdapter::ClampKeepingNaN(drag, 0.0f, 1000000.0f, m_LinearDrag);
    if (m_Body)
        m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    m_AngularDrag = Box2DAdapter::ClampKeepingNaN(drag, 0.0f, 1000000.0f, m_AngularDrag);
    if (m_Body)
        m_Body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = Box2DAdapter::ClampKeepingNaN(scale, -1000000.0f, 1000000.0f, m_GravityScale);
    if (!m_Body)
        return;
    m_Body->SetGravityScale(m_GravityScale);
    if (m_GravityScale != 0.0f)
        m_Body->SetAwake(true);
}

void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (!m_Body)
        return;
    m_Body->SetType(kinematic ? b2_kinematicBody : b2_dynamicBody);
    m_Body->SetAwake(true);
    if (kinematic)
    {
        m_Body->SetLinearVelocity(b2Vec2(0, 0));
        m_Body->SetAngularVelocity(0.0f);
    }
    UpdateMass();
}

void Rigidbody2D::SetFixedAngle(bool fixed)
{
    m_FixedAngle = fixed;
    if (!m_Body)
        return;
    m_Body->SetFixedRotation(fixed);
    UpdateMass();
}

void Rigidbody2D::SetInterpolation(int mode)
{
    m_Interpolate = uint8_t(mode);
    UpdateInterpolationEntry();
}

void Rigidbody2D::SetSleepMode(int mode)
{
    m_SleepingMode = uint8_t(mode);
    if (!m_Body)
        return;
    if (m_SleepingMode == 0)
    {
        m_Body->SetSleepingAllowed(false);
        m_Body->SetAwake(true);
    }
    else
        m_Body->SetSleepingAllowed(true);
}

void Rigidbody2D::SetCollisionDetectionMode(int mode)
{
    m_CollisionDetection = uint8_t(mode);
    if (m_Body)
        m_Body->SetBullet(m_CollisionDetection == 1);
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (!m_Body)
        return Vector2f(0, 0);
    const b2Vec2 v = m_Body->GetLinearVelocity();
    return Vector2f(v.x, v.y);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (!m_Body || m_Body->GetType() == b2_staticBody || !Box2DAdapter::IsFiniteVector(velocity))
        return;
    if (velocity.x != 0.0f || velocity.y != 0.0f)
        m_Body->SetAwake(true);
    m_Body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
}

float Rigidbody2D::GetAngularVelocity() const
{
    return m_Body ? m_Body->GetAngularVelocity() * kRigidbody2DRadToDeg : 0.0f;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    if (!m_Body || m_Body->GetType() == b2_staticBody || !std::isfinite(degreesPerSecond))
        return;
    const float radians = degreesPerSecond * kRigidbody2DDegToRad;
    if (radians != 0.0f)
        m_Body->SetAwake(true);
    m_Body->SetAngularVelocity(radians);
}

void Rigidbody2D::AddForce(const Vector2f& force)
{
    if (m_Body && m_Body->GetType() == b2_dynamicBody && Box2DAdapter::IsFiniteVector(force))
        m_Body->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
}

void Rigidbody2D::AddTorque(float torque)
{
    if (m_Body && m_Body->GetType() == b2_dynamicBody && std::isfinite(torque))
        m_Body->ApplyTorque(torque, true);
}

void Rigidbody2D::AddForceAtPosition(const Vector2f& force, const Vector2f& position)
{
    if (m_Body && m_Body->GetType() == b2_dynamicBody && Box2DAdapter::IsFiniteVector(force) &&
        Box2DAdapter::IsFiniteVector(position))
        m_Body->ApplyForce(b2Vec2(force.x, force.y), b2Vec2(position.x, position.y), true);
}

void Rigidbody2D::SetSleeping(bool sleeping)
{
    if (m_Body)
        m_Body->SetAwake(!sleeping);
}

bool Rigidbody2D::IsSleeping() const
{
    return m_Body && !m_Body->IsAwake();
}

Vector3f Rigidbody2D::GetBodyPosition() const
{
    Vector3f p = GetTransform().GetPosition();
    if (m_Body)
    {
        p.x = m_Body->GetPosition().x;
        p.y = m_Body->GetPosition().y;
    }
    return p;
}

Quaternionf Rigidbody2D::GetBodyRotation() const
{
    return EulerToQuaternion(Vector3f(0, 0, m_Body ? m_Body->GetAngle() : 0.0f));
}
