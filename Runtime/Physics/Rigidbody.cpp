#include "Runtime/Physics/Rigidbody.h"

#include <vector>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"

IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

namespace
{
void RigidbodyTransformChanged(Object* receiver, int, MessageArgument& data)
{
    static_cast<Rigidbody*>(receiver)->OnTransformChanged(int(data.value));
}

KitPose PoseOf(const Transform& t)
{
    KitPose pose;
    pose.position = t.GetPosition();
    pose.rotation = t.GetRotation();
    return pose;
}

// Sends "ForceRecreateCollider" to the game object and every descendant.
void ForceRecreateColliders(Transform& t)
{
    if (Korva::GameObject* go = t.GetGameObjectPtr())
    {
        MessageArgument none;
        go->SendMessageToComponents(kForceRecreateCollider, none);
    }
    for (int i = 0; i < t.GetChildCount(); ++i)
        ForceRecreateColliders(*t.GetChild(i));
}
} // namespace

Rigidbody::Rigidbody(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode)
{
    m_DepthNode.owner = this;
}

Rigidbody::~Rigidbody()
{
    ReleaseActor(false);
    m_DepthNode.Unlink();
    if (m_Interpolation)
    {
        m_Interpolation->link.Unlink();
        delete m_Interpolation;
    }
}

void Rigidbody::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, &RigidbodyTransformChanged,
                           kTransformChanged.parameterClassID);
}

Transform& Rigidbody::GetTransform() const
{
    return *static_cast<Transform*>(GetGameObjectPtr()->GetTransformPtr());
}

void Rigidbody::Reset()
{
    Korva::Component::Reset();
    m_Mass = 1.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.05f;
    m_UseGravity = true;
    m_IsKinematic = false;
    m_Constraints = 0;
    m_CollisionDetection = 0;
    m_Interpolate = 0;
    if (m_Actor)
    {
        SetIsKinematic(false);
        SetMass(1.0f);
        SetDrag(0.0f);
        SetAngularDrag(0.05f);
        SetUseGravity(true);
        SetConstraints(0);
    }
}

void Rigidbody::CheckConsistency()
{
    Korva::Component::CheckConsistency();
    if (m_Mass <= 1e-7f)
        m_Mass = 1e-7f;
}

void Rigidbody::CreateActor(bool inMainScene)
{
    if (m_Actor && m_InMainScene == inMainScene)
        return;
    KitScene* scene = inMainScene ? GetPhysicsMainScene() : GetPhysicsParkingScene();
    if (!scene)
        return;
    KitBodyDesc body;
    body.mass = m_Mass;
    body.linearDamping = m_Drag;
    body.angularDamping = m_AngularDrag;
    body.kinematic = m_IsKinematic;
    KitPose pose;
    Vector3f velocity(0, 0, 0), angular(0, 0, 0);
    if (m_Actor)
    {
        pose = m_Actor->GetGlobalPose();
        velocity = m_Actor->GetLinearVelocity();
        angular = m_Actor->GetAngularVelocity();
        ReleaseActor(true);
    }
    else if (GetGameObjectPtr())
        pose = PoseOf(GetTransform());
    m_Actor = scene->CreateActor(pose, {}, &body);
    if (!m_Actor)
        return;
    m_Actor->userData = this;
    m_Actor->SetLinearVelocity(velocity);
    m_Actor->SetAngularVelocity(angular);
    m_Actor->SetGravityEnabled(m_UseGravity);
    m_Actor->SetFreezeFlags(uint32_t(m_Constraints));
    m_InMainScene = inMainScene;
    if (inMainScene && GetGameObjectPtr())
        MessageInterestChanged(GetGameObject().GetSupportedMessages());
    UpdateInterpolationNode();
}

void Rigidbody::ReleaseActor(bool recreateShapes)
{
    if (!m_Actor)
        return;
    std::vector<Collider*> colliders;
    for (int i = 0; i < m_Actor->GetShapeCount(); ++i)
        if (Collider* c = static_cast<Collider*>(m_Actor->GetShape(i)->userData))
            colliders.push_back(c);
    for (Collider* c : colliders)
        c->ReleaseShape();
    KitActor* actor = m_Actor;
    m_Actor = nullptr;
    actor->GetScene().ReleaseActor(*actor);
    if (recreateShapes)
        for (Collider* c : colliders)
            c->CreateIgnoringRigidbody(this);
}

void Rigidbody::UpdateMassDistribution()
{
    if (!m_Actor)
        return;
    m_Actor->UpdateMassFromShapes(0.0f, m_Mass);
}

void Rigidbody::MessageInterestChanged(uint32_t mask)
{
    if (m_Actor)
        m_Actor->SetGroup((mask & 1) ? 2 : (mask & 2) ? 1 : 0);
}

void Rigidbody::PostLoad(int mode)
{
    Korva::Component::PostLoad(mode);
    Korva::GameObject* go = GetGameObjectPtr();
    if (!go)
        return;
    const bool active = go->IsActiveInHierarchy();
    CreateActor(active);
    if (!(mode & 1))
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetConstraints(m_Constraints);
    }
    UpdateInterpolationNode();
    if (active && m_Actor)
    {
        m_Actor->SetGlobalPose(PoseOf(GetTransform()));
        if (m_IsKinematic)
            m_MovedKinematically = true;
    }
    if (!m_IsKinematic)
        m_MovedKinematically = false;
    // A body added from code (by a script, 4, or by native code, 8) takes
    // over the shapes of the colliders below it.
    if (mode & (4 | 8))
        ForceRecreateColliders(GetTransform());
    FileDepth();
}

void Rigidbody::FileDepth()
{
    m_DepthNode.Unlink();
    if (m_InMainScene && GetGameObjectPtr())
        SetRigidbodyDepth(GetTransform().GetDepth(), m_DepthNode);
}

void Rigidbody::Deactivate(int mode)
{
    if (mode != 3)
        CreateActor(false);
    m_DepthNode.Unlink();
    Korva::Component::Deactivate(mode);
}

void Rigidbody::UpdateInterpolationNode()
{
    if (m_Interpolate != 0 && m_InMainScene)
    {
        if (!m_Interpolation)
        {
            m_Interpolation = new InterpolationNode;
            m_Interpolation->link.owner = this;
            AddInterpolationNode(*m_Interpolation);
        }
    }
    else if (m_Interpolation)
    {
        m_Interpolation->link.Unlink();
        delete m_Interpolation;
        m_Interpolation = nullptr;
    }
}

void Rigidbody::OnTransformChanged(int flags)
{
    if (!m_Actor)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager && !manager->IsTransformSyncing() && !m_IsKinematic && !m_Actor->IsSleeping())
        return;
    Transform& t = GetTransform();
    KitPose pose = m_Actor->GetGlobalPose();
    if (((flags & 1) && (flags & 2)) || (flags & 8))
        pose = PoseOf(t);
    else if (flags & 2)
        pose.rotation = t.GetRotation();
    else if (flags & 1)
        pose.position = t.GetPosition();
    else
        return;
    m_Actor->SetGlobalPose(pose);
    if (m_IsKinematic)
        m_MovedKinematically = true;
    else if (m_Interpolation)
        m_Interpolation->skip = true;
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor ? m_Actor->GetLinearVelocity() : Vector3f(0, 0, 0);
}

void Rigidbody::SetVelocity(const Vector3f& v)
{
    if (m_Actor)
        m_Actor->SetLinearVelocity(v);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor ? m_Actor->GetAngularVelocity() : Vector3f(0, 0, 0);
}

void Rigidbody::SetAngularVelocity(const Vector3f& v)
{
    if (m_Actor)
        m_Actor->SetAngularVelocity(v);
}

void Rigidbody::SetMass(float mass)
{
    m_Mass = mass;
    CheckConsistency();
    UpdateMassDistribution();
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor)
        m_Actor->SetDamping(m_Drag, m_AngularDrag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor)
        m_Actor->SetDamping(m_Drag, m_AngularDrag);
}

void Rigidbody::SetUseGravity(bool use)
{
    m_UseGravity = use;
    if (!m_Actor)
        return;
    m_Actor->SetGravityEnabled(use);
    if (use)
        m_Actor->WakeUp(0.4f);
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor)
        m_Actor->SetKinematic(kinematic);
    UpdateInterpolationNode();
    m_MovedKinematically = false;
}

void Rigidbody::SetConstraints(int constraints)
{
    if (m_Actor && (m_Constraints & ~constraints))
        m_Actor->WakeUp(0.4f);
    m_Constraints = constraints & 126;
    if (m_Actor)
        m_Actor->SetFreezeFlags(uint32_t(m_Constraints));
}

void Rigidbody::SetInterpolation(int interpolation)
{
    m_Interpolate = uint8_t(interpolation);
    UpdateInterpolationNode();
}

Vector3f Rigidbody::GetPosition() const
{
    return m_Actor ? m_Actor->GetGlobalPose().position : Vector3f(0, 0, 0);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (!m_Actor)
        return;
    KitPose pose = m_Actor->GetGlobalPose();
    pose.position = position;
    m_Actor->SetGlobalPose(pose);
    if (m_IsKinematic)
        m_MovedKinematically = false;
    else if (m_Interpolation)
        m_Interpolation->skip = true;
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor ? m_Actor->GetGlobalPose().rotation : Quaternionf();
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (!m_Actor)
        return;
    KitPose pose = m_Actor->GetGlobalPose();
    pose.rotation = rotation;
    m_Actor->SetGlobalPose(pose);
    if (m_IsKinematic)
        m_MovedKinematically = false;
    else if (m_Interpolation)
        m_Interpolation->skip = true;
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    if (m_Actor && !m_IsKinematic)
        m_Actor->AddForce(force, mode);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (m_Actor && !m_IsKinematic)
        m_Actor->AddForce(RotateVectorByQuat(m_Actor->GetGlobalPose().rotation, force), mode);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (m_Actor && !m_IsKinematic)
        m_Actor->AddTorque(torque, mode);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (m_Actor && !m_IsKinematic)
        m_Actor->AddTorque(RotateVectorByQuat(m_Actor->GetGlobalPose().rotation, torque), mode);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    if (m_Actor && !m_IsKinematic)
        m_Actor->AddForceAtPosition(force, position, mode);
}

void Rigidbody::Sleep()
{
    if (m_Actor)
        m_Actor->PutToSleep();
}

void Rigidbody::WakeUp()
{
    if (m_Actor)
        m_Actor->WakeUp(0.4f);
}
