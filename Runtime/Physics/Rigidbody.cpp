/*
 * Couples a game object to a KitActor of the physics library. The serialized settings live in
 * fields and setters push them to the actor, so they outlast any one actor and CreateActor can
 * apply them again. The actor of an active object sits in the main scene, that of an inactive one
 * in a parking scene; PostLoad and Deactivate switch between the two through CreateActor.
 * Transform changes and animator root motion arrive as messages registered in InitializeClass.
 * Forces, queries and tuning values go straight to the actor; without one they do nothing or
 * return a default.
 */
#include "Runtime/Physics/Rigidbody.h"

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Messages/RootMotionData.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/Time/TimeManager.h"

IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

namespace
{
// The message's value carries the change flags that OnTransformChanged decodes. The cast relies on
// InitializeClass registering this handler under Rigidbody's own class ID.
void RigidbodyTransformChanged(Object* receiver, int, MessageArgument& data)
{
    static_cast<Rigidbody*>(receiver)->OnTransformChanged(int(data.value));
}

void RigidbodyAnimatorMove(Object* receiver, int, MessageArgument& data)
{
    if (RootMotionData* motion = data.GetObject<RootMotionData>())
        static_cast<Rigidbody*>(receiver)->OnAnimatorMove(*motion);
}

// Only position and rotation carry over; a transform's scale does not reach the actor through its
// pose.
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
    // Depth buckets link nodes, not bodies, so owner is the way back from a node to its body.
    m_DepthNode.owner = this;
}

Rigidbody::~Rigidbody()
{
    ReleaseActor(false);
    m_DepthNode.Unlink();
    // ReleaseActor returns early when there is no actor and then leaves the node alone, so it is
    // unlinked and freed here as well. A node still linked would leave its neighbours pointing at
    // freed memory.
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
    RegisterMessageHandler(GetClassIDStatic(), kAnimatorMoveBuiltin, &RigidbodyAnimatorMove,
                           kAnimatorMoveBuiltin.parameterClassID);
}

Transform& Rigidbody::GetTransform() const
{
    // Nothing is tested here: the caller must know that the game object and its transform exist,
    // as CreateActor and PostLoad check first.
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
    // Assigning fields does not reach a live actor, so the setters repeat the defaults for it.
    // m_Constraints is already 0 by then, so SetConstraints sees no lifted bit, but
    // SetUseGravity(true) wakes the body.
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
    // Keeps the mass positive: 0 or -5 becomes 1e-7. SetMass runs this before the value reaches
    // the actor.
    if (m_Mass <= 1e-7f)
        m_Mass = 1e-7f;
}

// Makes sure that the actor is in the wanted scene. An actor is not moved across: its pose and
// velocities are read, it is released, and a new one is built from them and the stored fields.
// With no earlier actor the pose comes from the transform and the body starts at rest.
void Rigidbody::CreateActor(bool inMainScene)
{
    if (m_Actor && m_InMainScene == inMainScene)
        return;
    KitScene* scene = inMainScene ? GetPhysicsMainScene() : GetPhysicsParkingScene();
    // Tested before the old actor is touched, so a missing scene, game object or transform leaves
    // it in place.
    if (!scene || !GetGameObjectPtr() || !GetGameObjectPtr()->GetTransformPtr())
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
        // Has to be read before ReleaseActor, which clears m_Actor and gives the actor back to its
        // scene.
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
    if (const PhysicsKitSettings* settings = GetPhysicsKitSettings())
    {
        // The settings hold squared speeds while the actor takes plain ones: 0.04 becomes a
        // threshold of 0.2.
        m_Actor->SetSleepLinearVelocity(std::sqrt(settings->sleepVelocitySquared));
        m_Actor->SetSleepAngularVelocity(std::sqrt(settings->sleepAngularVelocitySquared));
        m_Actor->SetMaxAngularVelocity(settings->maxAngularVelocity);
    }
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        m_Actor->SetSolverIterationCount(manager->GetSolverIterationCount());
    m_Actor->SetLinearVelocity(velocity);
    m_Actor->SetAngularVelocity(angular);
    m_Actor->SetGravityEnabled(m_UseGravity);
    m_Actor->SetFreezeFlags(uint32_t(m_Constraints));
    // Set only once the new actor exists. UpdateInterpolationNode below and FileDepth decide by
    // this flag, so it must be current before they run.
    m_InMainScene = inMainScene;
    if (inMainScene && GetGameObjectPtr())
        MessageInterestChanged(GetGameObject().GetSupportedMessages());
    UpdateInterpolationNode();
}

void Rigidbody::ReleaseActor(bool recreateShapes)
{
    if (!m_Actor)
        return;
    // Collected before anything is released, because dropping a shape can change the list that the
    // index walks. Shapes with null userData have no collider and are passed over.
    std::vector<Collider*> colliders;
    for (int i = 0; i < m_Actor->GetShapeCount(); ++i)
        if (Collider* c = static_cast<Collider*>(m_Actor->GetShape(i)->userData))
            colliders.push_back(c);
    for (Collider* c : colliders)
        c->ReleaseShape();
    KitActor* actor = m_Actor;
    // Cleared before the scene releases the actor, so code that runs from here on,
    // CreateIgnoringRigidbody included, finds this body without one.
    m_Actor = nullptr;
    actor->GetScene().ReleaseActor(*actor);
    if (recreateShapes)
        for (Collider* c : colliders)
            c->CreateIgnoringRigidbody(this);
    if (m_Interpolation)
    {
        m_Interpolation->link.Unlink();
        delete m_Interpolation;
        m_Interpolation = nullptr;
    }
    // With the old shapes gone no rebuild is due: a later SetCollisionDetectionMode with this same
    // mode returns early.
    m_AppliedCollisionDetection = m_CollisionDetection;
}

// Does nothing once SetCenterOfMass, SetInertiaTensor or SetInertiaTensorRotation has cleared
// m_AutomaticMass, so values set by hand survive a change of mass.
void Rigidbody::UpdateMassDistribution()
{
    if (!m_Actor || !m_AutomaticMass)
        return;
    // Only solid shapes that are not raycast probes give the body its
    // distribution; without one it is a point mass at the actor's origin.
    bool solid = false;
    for (int i = 0; i < m_Actor->GetShapeCount() && !solid; ++i)
    {
        const KitShape* shape = m_Actor->GetShape(i);
        const Collider* collider = static_cast<const Collider*>(shape->userData);
        solid = !shape->IsTrigger() && !(collider && collider->GetClassID() == RaycastCollider::GetClassIDStatic());
    }
    if (solid)
    {
        // The first argument is a density, the second a total mass, and the one not wanted is 0.
        // SetDensity passes them the other way round.
        m_Actor->UpdateMassFromShapes(0.0f, m_Mass);
        return;
    }
    m_Actor->SetMass(m_Mass);
    m_Actor->SetCenterOfMassLocalPose(KitPose());
    m_Actor->SetMassSpaceInertia(Vector3f(1, 1, 1));
}

void Rigidbody::SetDensity(float density)
{
    // m_Mass keeps its old value here; GetMass asks the actor and so reports the new figure.
    if (m_Actor)
        m_Actor->UpdateMassFromShapes(density, 0.0f);
}

void Rigidbody::MessageInterestChanged(uint32_t mask)
{
    // Bit 1 outranks bit 2: mask 3 gives group 2, mask 2 gives group 1 and mask 0 gives group 0.
    if (m_Actor)
        m_Actor->SetGroup((mask & 1) ? 2 : (mask & 2) ? 1 : 0);
}

// Brings the actor in line with the fields. The order matters: the actor must exist before the
// setters and the pose, and m_InMainScene must be settled before UpdateInterpolationNode and
// FileDepth.
void Rigidbody::PostLoad(int mode)
{
    Korva::Component::PostLoad(mode);
    Korva::GameObject* go = GetGameObjectPtr();
    // A body stands where its transform is: without one it makes none.
    if (!go || !go->GetTransformPtr())
        return;
    const bool active = go->IsActiveInHierarchy();
    CreateActor(active);
    // CreateActor changes nothing if the actor was already in the right scene, so each field is
    // pushed again through its setter. Passing m_Constraints to its own setter lifts no bit and
    // therefore wakes nothing.
    if (!(mode & 1))
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetConstraints(m_Constraints);
    }
    UpdateInterpolationNode();
    if (active && m_Actor)
    {
        // CreateActor carries over the pose of an earlier actor, which may differ from the
        // transform by now; an active body takes the transform's.
        m_Actor->SetGlobalPose(PoseOf(GetTransform()));
        // SetIsKinematic clears this flag, so it has to be set after the setters above.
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
    // Unlinking first takes the node out of its old bucket and leaves a parked body in none.
    m_DepthNode.Unlink();
    if (m_InMainScene && GetGameObjectPtr())
        SetRigidbodyDepth(GetTransform().GetDepth(), m_DepthNode);
}

void Rigidbody::Deactivate(int mode)
{
    // Parks the actor instead of destroying it, so its velocities are still there when PostLoad
    // brings it back to the main scene. Mode 3 leaves the actor where it is.
    if (mode != 3)
        CreateActor(false);
    m_DepthNode.Unlink();
    Korva::Component::Deactivate(mode);
}

// Gives the body a node while interpolation is on and it is in the main scene, and frees the node
// otherwise. Call it after either condition changes; repeating it has no effect.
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
    // Flag 1 copies the position, flag 2 the rotation, and 1 with 2, or 8 alone, copies both. With
    // flags 1 the actor keeps its own rotation; flags 4 matches no case and returns with the pose
    // untouched.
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

// The actor receives the clamped m_Mass, not the argument. While the mass is automatic the inertia
// is recomputed with it; otherwise only the mass changes and inertia set by hand stays.
void Rigidbody::SetMass(float mass)
{
    m_Mass = mass;
    CheckConsistency();
    if (m_AutomaticMass)
        UpdateMassDistribution();
    else if (m_Actor)
        m_Actor->SetMass(m_Mass);
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    // The actor takes both dampings in one call, so the angular value is sent again unchanged.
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
    // A sleeping body would stay at rest in mid-air, so turning gravity on wakes it; turning it
    // off does not.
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
    // Needs the old m_Constraints, so it comes before the assignment. A lifted bit wakes the body:
    // going from 112 to 48, 112 & ~48 is 64. Going from 48 to 112 only adds a bit, gives 0 and
    // lets it sleep.
    if (m_Actor && (m_Constraints & ~constraints))
        m_Actor->WakeUp(0.4f);
    // 126 keeps the bits from 2 to 64, so 127 is stored as 126.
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

// Reads the whole pose and writes it back so that the rotation survives. A kinematic body drops
// its moved mark; a dynamic one has its interpolation node told to skip, since this is a jump and
// not simulated motion.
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
    // The force is given in the body's own axes. For a body turned half round about y, (0, 0, 5)
    // is applied as (0, 0, -5) in the world.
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

void Rigidbody::SetFreezeRotation(bool freeze)
{
    // 112 is the bits 16, 32 and 64 together. Other bits pass through: 2 becomes 114 when frozen
    // and 2 again when released.
    SetConstraints(freeze ? (m_Constraints | 112) : (m_Constraints & ~112));
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    m_CollisionDetection = mode;
    if (mode == m_AppliedCollisionDetection)
        return;
    // Updated before the colliders are rebuilt, so one that asks for the applied mode during
    // Recreate gets the new one.
    m_AppliedCollisionDetection = mode;
    if (!m_Actor)
        return;
    // The shapes are rebuilt with or without their continuous-detection
    // skeletons.
    std::vector<Collider*> colliders;
    for (int i = 0; i < m_Actor->GetShapeCount(); ++i)
        if (Collider* c = static_cast<Collider*>(m_Actor->GetShape(i)->userData))
            colliders.push_back(c);
    for (Collider* c : colliders)
        c->Recreate();
}

// Pushes the body with a single force at the nearest point of its bounds. The falloff uses the
// distance from the real position, the direction a point lowered by upwardsModifier, so the push
// tilts upwards without losing strength. Kinematic bodies are left out by AddForceAtPosition.
void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode)
{
    if (!m_Actor)
        return;
    float squared = 0;
    Vector3f closest = ClosestPointOnBounds(position, squared);
    Vector3f shifted = position;
    shifted.y -= upwardsModifier;
    // Take bounds from (3, -1, -1) to (5, 1, 1), an explosion at the origin and a modifier of 4.
    // The point drops to (0, -4, 0), closest becomes (3, -1, 0) and the direction (3, 3, 0) points
    // as much up as sideways, while squared keeps the 9 from the first query.
    if (upwardsModifier != 0)
    {
        float ignored = 0;
        closest = ClosestPointOnBounds(shifted, ignored);
    }
    float falloff = 1.0f;
    // Linear falloff: squared 9 and radius 6 give a ratio of 0.5, so half the force remains, and
    // none does from the radius outwards. A zero or negative radius skips this and applies the
    // full force.
    if (radius > 1e-5f)
    {
        const float ratio = std::sqrt(squared) / radius;
        falloff = 1.0f - (ratio < 0 ? 0 : ratio > 1 ? 1 : ratio);
    }
    Vector3f direction = closest - shifted;
    const float length = Magnitude(direction);
    // Inside the bounds the closest point is the point itself and the direction has no length, so
    // straight up is used instead of dividing by zero.
    direction = length > 1e-5f ? direction / length : Vector3f(0, 1, 0);
    AddForceAtPosition(direction * force * falloff, closest, mode);
}

Vector3f Rigidbody::ClosestPointOnBounds(const Vector3f& point, float& squaredDistance) const
{
    // Without an actor the distance stays infinite, so the falloff of a finite radius would be 0
    // and the body loses a comparison by distance.
    squaredDistance = std::numeric_limits<float>::infinity();
    if (!m_Actor)
        return point;
    if (m_Actor->GetShapeCount() == 0)
    {
        const Vector3f centre = GetWorldCenterOfMass();
        squaredDistance = SqrMagnitude(point - centre);
        return centre;
    }
    Vector3f best = point;
    for (int i = 0; i < m_Actor->GetShapeCount(); ++i)
    {
        Vector3f lo, hi;
        m_Actor->GetShape(i)->GetWorldBounds(lo, hi);
        // Clamping each axis gives the nearest point of an axis-aligned box. A point inside comes
        // back unchanged with distance 0; on a tie the earlier shape is kept, since the test below
        // is strict.
        const Vector3f clamped(std::fmin(std::fmax(point.x, lo.x), hi.x), std::fmin(std::fmax(point.y, lo.y), hi.y),
                               std::fmin(std::fmax(point.z, lo.z), hi.z));
        const float d = SqrMagnitude(point - clamped);
        if (d < squaredDistance)
        {
            squaredDistance = d;
            best = clamped;
        }
    }
    return best;
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    return m_Actor ? m_Actor->GetPointVelocity(worldPoint) : Vector3f(0, 0, 0);
}

Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& localPoint) const
{
    if (!m_Actor)
        return Vector3f(0, 0, 0);
    const KitPose pose = m_Actor->GetGlobalPose();
    // The local point is rotated and shifted but not scaled, so localPoint is in world-sized units
    // from the actor's origin.
    return m_Actor->GetPointVelocity(pose.position + RotateVectorByQuat(pose.rotation, localPoint));
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor ? m_Actor->GetCenterOfMassLocalPose().position : Vector3f(0, 0, 0);
}

void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    m_AutomaticMass = false;
    if (!m_Actor)
        return;
    // This pose holds two settings: its position is the centre of mass, its rotation the axes of
    // the inertia tensor. Reading it first keeps the rotation, just as SetInertiaTensorRotation
    // keeps the position.
    KitPose pose = m_Actor->GetCenterOfMassLocalPose();
    pose.position = center;
    m_Actor->SetCenterOfMassLocalPose(pose);
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    return m_Actor ? m_Actor->GetCenterOfMassGlobalPose().position : Vector3f(0, 0, 0);
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor ? m_Actor->GetMassSpaceInertia() : Vector3f(0, 0, 0);
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_AutomaticMass = false;
    const float smallest = 1.1920929e-7f;
    // Written as a negated test so that a NaN component, which fails every comparison, is refused
    // too.
    if (!(tensor.x > smallest && tensor.y > smallest && tensor.z > smallest))
    {
        ErrorStringObject("Inertia tensor must be larger then zero in all coordinates.", GetInstanceID());
        return;
    }
    if (m_Actor)
        m_Actor->SetMassSpaceInertia(tensor);
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    return m_Actor ? m_Actor->GetCenterOfMassLocalPose().rotation : Quaternionf();
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_AutomaticMass = false;
    if (!m_Actor)
        return;
    KitPose pose = m_Actor->GetCenterOfMassLocalPose();
    pose.rotation = rotation;
    m_Actor->SetCenterOfMassLocalPose(pose);
}

bool Rigidbody::GetDetectCollisions() const
{
    // The actor stores the opposite, a disabled flag, hence the negation here and in
    // SetDetectCollisions. A body without an actor reports true.
    return !m_Actor || !m_Actor->GetCollisionsDisabled();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (m_Actor)
        m_Actor->SetCollisionsDisabled(!detect);
}

bool Rigidbody::GetUseConeFriction() const
{
    return !m_Actor || m_Actor->GetConeFriction();
}

void Rigidbody::SetUseConeFriction(bool cone)
{
    if (m_Actor)
        m_Actor->SetConeFriction(cone);
}

// Writes the pose as SetPosition does but leaves the interpolation node's skip flag alone, so the
// move is not marked as a jump. MoveRotation does the same for the rotation.
void Rigidbody::MovePosition(const Vector3f& position)
{
    if (!m_Actor)
        return;
    KitPose pose = m_Actor->GetGlobalPose();
    pose.position = position;
    m_Actor->SetGlobalPose(pose);
    if (m_IsKinematic)
        m_MovedKinematically = false;
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!m_Actor)
        return;
    KitPose pose = m_Actor->GetGlobalPose();
    pose.rotation = rotation;
    m_Actor->SetGlobalPose(pose);
    if (m_IsKinematic)
        m_MovedKinematically = false;
}

int Rigidbody::GetSolverIterationCount() const
{
    return m_Actor ? m_Actor->GetSolverIterationCount() : 0;
}

void Rigidbody::SetSolverIterationCount(int count)
{
    if (m_Actor)
        m_Actor->SetSolverIterationCount(count);
}

float Rigidbody::GetSleepVelocity() const
{
    return m_Actor ? m_Actor->GetSleepLinearVelocity() : 0.0f;
}

void Rigidbody::SetSleepVelocity(float velocity)
{
    if (m_Actor)
        m_Actor->SetSleepLinearVelocity(velocity);
}

float Rigidbody::GetSleepAngularVelocity() const
{
    return m_Actor ? m_Actor->GetSleepAngularVelocity() : 0.0f;
}

void Rigidbody::SetSleepAngularVelocity(float velocity)
{
    if (m_Actor)
        m_Actor->SetSleepAngularVelocity(velocity);
}

float Rigidbody::GetMaxAngularVelocity() const
{
    return m_Actor ? m_Actor->GetMaxAngularVelocity() : 0.0f;
}

void Rigidbody::SetMaxAngularVelocity(float velocity)
{
    if (m_Actor)
        m_Actor->SetMaxAngularVelocity(velocity);
}

namespace
{
void RigidbodySweepHit(const KitRaycastHit& in, float distance, RaycastHitRecord& out)
{
    out.point = in.point;
    out.normal = in.normal;
    out.faceIndex = in.faceIndex;
    // The sweep reports distance as a fraction of the swept vector, so it is scaled back: 0.25 of
    // an 8 unit sweep is 2 units.
    out.distance = in.distance * distance;
    out.barycentric = Vector2f(0, 0);
    out.collider = static_cast<Collider*>(in.shape->userData);
}

// An infinite length would turn the zero components of a direction such as (0, 0, 1) into NaN, so
// a long finite one takes its place.
float RigidbodySweepLength(float distance)
{
    return distance == std::numeric_limits<float>::infinity() ? 1e6f : distance;
}
} // namespace

bool Rigidbody::SweepTest(const Vector3f& direction, float distance, RaycastHitRecord& hit) const
{
    if (!m_Actor)
        return false;
    const float length = RigidbodySweepLength(distance);
    std::vector<KitRaycastHit> hits;
    m_Actor->Sweep(direction * length, 1, hits);
    if (hits.empty())
        return false;
    RigidbodySweepHit(hits.front(), length, hit);
    return true;
}

const std::vector<RaycastHitRecord>& Rigidbody::SweepTestAll(const Vector3f& direction, float distance) const
{
    // One list serves every Rigidbody, so a sweep of another body overwrites it too; copy what
    // must outlast the next call.
    static std::vector<RaycastHitRecord> s_Hits;
    s_Hits.clear();
    if (!m_Actor)
        return s_Hits;
    const float length = RigidbodySweepLength(distance);
    std::vector<KitRaycastHit> hits;
    m_Actor->Sweep(direction * length, 128, hits);
    s_Hits.resize(hits.size());
    for (size_t i = 0; i < hits.size(); ++i)
        RigidbodySweepHit(hits[i], length, s_Hits[i]);
    return s_Hits;
}

// Applies the motion once: didApply is tested first and set on both paths. A kinematic body is
// moved by the delta directly, a dynamic one gets the velocity that would cover the delta in one
// frame.
void Rigidbody::OnAnimatorMove(RootMotionData& motion)
{
    if (!m_Actor || motion.didApply)
        return;
    if (m_IsKinematic)
    {
        SetPosition(m_Actor->GetGlobalPose().position + motion.deltaPosition);
        SetRotation(motion.targetRotation);
        motion.didApply = true;
        return;
    }
    const Quaternionf q = m_Actor->GetGlobalPose().rotation;
    const Quaternionf inverse = Conjugate(q);
    TimeManager* time = GetTimeManagerPtr();
    const float invDelta = time ? time->GetInvDeltaTime() : 0.0f;
    // Both velocities are turned into the body's own axes, so the blend below works along its own
    // y axis even when it is tilted. Without a time manager the animation contributes no speed.
    const Vector3f local = RotateVectorByQuat(inverse, motion.deltaPosition * invDelta);
    const Vector3f current = RotateVectorByQuat(inverse, m_Actor->GetLinearVelocity());
    const float w = motion.gravityWeight;
    // x and z come from the animation alone, y is blended by the gravity weight. With w 0.25, a
    // current y of -4 and an animated y of 2, the result is -1 + 1.5 = 0.5.
    const Vector3f velocity(local.x, w * current.y + (1 - w) * local.y, local.z);
    if (m_UseGravity)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            m_Actor->AddForce(manager->GetGravity() * -(1 - w), 0);
    m_Actor->SetLinearVelocity(RotateVectorByQuat(q, velocity));
    MoveRotation(motion.targetRotation);
    motion.didApply = true;
}
