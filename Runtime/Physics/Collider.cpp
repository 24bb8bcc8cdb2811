/*
 * Keeps each collider component matched by one shape in the physics kit. A class's Create releases
 * the old shape, describes the new one and hands it to FinalizeCreate, which attaches it to the
 * nearest active rigidbody up the hierarchy or gives it a static actor of its own. Setters store
 * the value first and then push it to the shape if there is one, so they also work on inactive
 * colliders. Transform messages re-pose, re-attach or rescale the shape. The actor's userData
 * tells the two cases apart: it is the Rigidbody, or null for a static actor.
 */
#include "Runtime/Physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/FixedSizeRead.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/Rigidbody.h"

IMPLEMENT_OBJECT_SERIALIZE(Collider)
IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)
IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)
IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)
IMPLEMENT_OBJECT_SERIALIZE(RaycastCollider)
IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)
// The primitive colliders' stored forms are fixed runs of values, the same
// fields whatever a collider's state (whether a class stores a material is
// the class's own).
IMPLEMENT_FIXED_EXTENT_READ(BoxCollider)
IMPLEMENT_FIXED_EXTENT_READ(SphereCollider)
IMPLEMENT_FIXED_EXTENT_READ(CapsuleCollider)

namespace
{
const int kRigidbodyClassID = 54;
const char* const kIllegalParameters =
    "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.";
const char* const kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

void ColliderTransformChanged(Object* receiver, int, MessageArgument& data)
{
    static_cast<Collider*>(receiver)->OnTransformChanged(int(data.value));
}

void ColliderLayersChanged(Object* receiver, int, MessageArgument&)
{
    static_cast<Collider*>(receiver)->OnLayersChanged();
}

void ColliderForceRecreate(Object* receiver, int, MessageArgument&)
{
    Collider* collider = static_cast<Collider*>(receiver);
    // Create doesn't check the collider's state itself, so a disabled or inactive collider is
    // filtered out here.
    if (collider->GetEnabled() && collider->GetGameObjectPtr() && collider->GetGameObjectPtr()->IsActiveInHierarchy())
        collider->Create(nullptr);
}

KitPose PoseAt(const Vector3f& position, const Quaternionf& rotation)
{
    KitPose pose;
    pose.position = position;
    pose.rotation = rotation;
    return pose;
}

// Largest component by size, sign ignored: (-3, 1, 2) gives 3.
float AbsMax3(const Vector3f& v)
{
    return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z)));
}
} // namespace

void Collider::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, &ColliderTransformChanged,
                           kTransformChanged.parameterClassID);
    RegisterMessageHandler(GetClassIDStatic(), kLayersChanged, &ColliderLayersChanged, kLayersChanged.parameterClassID);
    RegisterMessageHandler(GetClassIDStatic(), kForceRecreateCollider, &ColliderForceRecreate,
                           kForceRecreateCollider.parameterClassID);
}

Collider::~Collider()
{
    ReleaseShape();
}

Transform& Collider::GetTransform() const
{
    // Needs a game object with a transform; neither pointer is checked. ActiveAndEnabled tests
    // both before a shape is made.
    return *static_cast<Transform*>(GetGameObjectPtr()->GetTransformPtr());
}

bool Collider::ActiveAndEnabled() const
{
    // A shape stands where its transform is: without one it makes none.
    Korva::GameObject* go = GetGameObjectPtr();
    return m_Enabled && go && go->IsActiveInHierarchy() && go->GetTransformPtr();
}

void Collider::PostLoad(int mode)
{
    Korva::Component::PostLoad(mode);
    // A collider loaded as disabled or inactive must not keep the shape it had.
    if (!ActiveAndEnabled())
    {
        ReleaseShape();
        return;
    }
    if (m_Shape)
    {
        // SetMaterial reports an error for classes without material support, so they are skipped
        // here.
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfNeeded();
}

void Collider::Deactivate(int mode)
{
    ReleaseShape();
    Korva::Component::Deactivate(mode);
}

// May still return null: the collider can be inactive, or Create can fail and leave no shape.
KitShape* Collider::CreateIfNeeded()
{
    if (!m_Shape && ActiveAndEnabled())
        Create(nullptr);
    return m_Shape;
}

// Rebuilds the shape as if the given body weren't there, so it goes to the next active body
// further up or becomes static.
void Collider::CreateIgnoringRigidbody(Rigidbody* body)
{
    if (ActiveAndEnabled())
        Create(body);
}

// Searches from the collider's own object up to the root and returns the first body that is on an
// active object and isn't the ignored one. Null means the collider is static.
Rigidbody* Collider::FindNewAttachedRigidbody(Rigidbody* ignored)
{
    Korva::GameObject* go = GetGameObjectPtr();
    if (!go)
        return nullptr;
    for (Transform* t = &GetTransform(); t; t = t->GetFather())
    {
        Korva::GameObject* owner = t->GetGameObjectPtr();
        Rigidbody* body = owner ? static_cast<Rigidbody*>(owner->FindComponentDerivedFrom(kRigidbodyClassID)) : nullptr;
        if (body && body != ignored && owner->IsActiveInHierarchy())
            return body;
    }
    return nullptr;
}

// Null both for a collider without a shape and for one on a static actor.
Rigidbody* Collider::GetAttachedRigidbody() const
{
    return m_Shape ? static_cast<Rigidbody*>(m_Shape->GetActor().userData) : nullptr;
}

// Expects m_Shape to be null already, which is why each Create begins with ReleaseShape. Every
// early return leaves it null, so a failed creation looks the same as an inactive collider.
void Collider::FinalizeCreate(KitShapeDesc& desc, bool useMaterial, Rigidbody* ignored)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    KitScene* scene = GetPhysicsMainScene();
    if (!scene)
        return;
    if (m_IsTrigger)
    {
        desc.flags |= kKitTriggerFlags;
        if (manager && !manager->GetRaycastsHitTriggers())
            desc.flags |= kKitShapeNoRaycast;
    }
    // Ties the kit's shape back to its collider.
    desc.userData = this;
    if (useMaterial)
        desc.materialIndex = uint32_t(GetMaterialIndex());
    desc.group = GetGameObject().GetLayer();
    // Checked before an actor or skeleton is made, so there is nothing to undo on this path.
    if (!desc.IsValid())
    {
        ErrorStringObject(kIllegalParameters, GetInstanceID());
        return;
    }
    if (Rigidbody* body = FindNewAttachedRigidbody(ignored))
    {
        KitMesh* skeleton = nullptr;
        // Mode 0 needs no skeleton; the other modes get one at half size, and mode 2 also sets the
        // dynamic flag. A box with scaled half extents of 0.5 gets a skeleton reaching 0.25 from
        // its centre.
        if (body->GetCollisionDetectionMode() != 0)
        {
            if (body->GetCollisionDetectionMode() == 2)
                desc.flags |= kKitShapeDynamicCCD;
            skeleton = CreateCCDSkeleton(0.5f);
            desc.ccdSkeleton = skeleton;
        }
        body->CreateActor(true);
        KitActor* bodyActor = body->GetActor();
        // The skeleton reference created above must be dropped here too, or it would leak.
        if (!bodyActor)
        {
            KitReleaseMesh(skeleton);
            ErrorStringObject(kCouldNotCreateActor, GetInstanceID());
            return;
        }
        KitPose local;
        // A pose with an infinite or NaN value creates no shape, but the code below still runs and
        // releases the skeleton.
        if (GetRelativePose(*body, local))
        {
            desc.localPose = local;
            m_Shape = bodyActor->CreateShape(desc);
        }
        // The shape holds its own reference to the skeleton.
        KitReleaseMesh(skeleton);
        // The centre of mass and inertia follow the shapes; the mass stays.
        if (!m_IsTrigger && GetClassID() != RaycastCollider::GetClassIDStatic())
            bodyActor->UpdateMassFromShapes(0.0f, bodyActor->GetMass());
        return;
    }
    // A static actor of the collider's own: the shape carries its place
    // relative to the actor, the actor is put at the transform.
    KitActor* actor = scene->CreateActor(KitPose(), std::vector<KitShapeDesc>(1, desc), nullptr);
    if (!actor)
    {
        ErrorStringObject(kCouldNotCreateActor, GetInstanceID());
        return;
    }
    // The actor was created from a one-element list, so its shape is at index 0.
    m_Shape = actor->GetShape(0);
    UpdateStaticPose();
    // A new actor has no group from this object's messages yet, so it is set at once instead of at
    // the next change of interest.
    MessageInterestChanged(GetGameObject().GetSupportedMessages());
}

// Does nothing without a shape, so callers needn't check first.
void Collider::ReleaseShape()
{
    if (!m_Shape)
        return;
    KitActor& actor = m_Shape->GetActor();
    KitShape* shape = m_Shape;
    // Cleared before the kit is called, so the member never points at a released shape.
    m_Shape = nullptr;
    // A body's actor outlives this shape and loses just the shape. A static actor was made for
    // this shape alone and is released whole.
    if (actor.userData)
    {
        // A body's trigger never counted for its mass; a solid shape did,
        // but the mass distribution stays until the next shape change.
        actor.ReleaseShape(*shape);
    }
    else
        actor.GetScene().ReleaseActor(actor);
}

// Afterwards m_Shape may be a different pointer or null, so a caller must not go on with the old
// one.
void Collider::Recreate()
{
    if (!m_Shape)
        return;
    ReleaseShape();
    Create(nullptr);
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // Must be set before CreateIfNeeded, which reads it through ActiveAndEnabled: on disabling,
    // the shape is released and not made again.
    m_Enabled = enabled;
    ReleaseShape();
    CreateIfNeeded();
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (!m_Shape)
        return;
    m_Shape->SetFlag(kKitTriggerFlags, trigger);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Turning the trigger off clears this flag as well, since the whole condition is then false.
    m_Shape->SetFlag(kKitShapeNoRaycast, trigger && manager && !manager->GetRaycastsHitTriggers());
    UpdateMassDistribution();
}

void Collider::SetMaterial(PPtr<Object> material)
{
    if (!SupportsMaterial())
        ErrorStringObject((std::string("Setting the Material property is not supported for Colliders of type ") +
                           GetClassName() + ".")
                              .c_str(),
                          GetInstanceID());
    m_Material = material;
    // The shape holds an index and not the material, so the index has to be looked up again.
    if (m_Shape)
        m_Shape->SetMaterialIndex(uint32_t(GetMaterialIndex()));
}

// Replaces the skeleton after a change of size. It applies to a shape on a body whose collision
// detection mode isn't 0, the same condition under which FinalizeCreate makes one.
void Collider::UpdateCCDSkeleton()
{
    Rigidbody* body = GetAttachedRigidbody();
    if (!m_Shape || !body || body->GetCollisionDetectionMode() == 0)
        return;
    KitMesh* skeleton = CreateCCDSkeleton(0.5f);
    m_Shape->SetCCDSkeleton(skeleton);
    // Drops the reference taken on creation; the shape keeps its own.
    KitReleaseMesh(skeleton);
}

namespace
{
KitMesh* ColliderSkeleton(const std::vector<Vector3f>& points, const std::vector<uint32_t>& triangles)
{
    return KitCreateMesh(points, triangles, true);
}
} // namespace

// Finds a box in the object's local space for the ResetWithDefaults methods. An enabled renderer
// on an active object comes first, then the mesh of a MeshFilter. On false the box is zero-sized
// at the origin, and callers use their fixed defaults.
bool GetLocalAABBForFitting(Korva::GameObject& go, AABB& out)
{
    out = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    Renderer* renderer = static_cast<Renderer*>(go.FindComponentDerivedFrom(Renderer::GetClassIDStatic()));
    if (renderer && go.IsActiveInHierarchy() && renderer->GetEnabled() && go.GetTransformPtr())
    {
        BaseRenderer& base = *renderer;
        // The cached world matrix and box may be out of date, so they are refreshed before being
        // read.
        if (base.m_TransformDirty)
            base.UpdateTransformInfo();
        const TransformInfo& info = base.GetTransformInfo();
        Transform& t = *static_cast<Transform*>(go.GetTransformPtr());
        Matrix4x4f toLocal;
        // Combines the renderer's local-to-world matrix with the object's world-to-local one, so
        // the renderer's box ends up in the object's space.
        MultiplyAffine(t.GetWorldToLocalMatrix(), info.worldMatrix, toLocal);
        out = TransformAABB(info.localAABB, toLocal);
        return true;
    }
    if (MeshFilter* filter = static_cast<MeshFilter*>(go.FindComponentDerivedFrom(MeshFilter::GetClassIDStatic())))
        if (Mesh* mesh = filter->GetSharedMesh())
        {
            out = mesh->GetLocalAABB();
            return true;
        }
    return false;
}

int Collider::GetMaterialIndex() const
{
    PhysicMaterial* material = CastToClass<PhysicMaterial>(ObjectFromInstanceID(m_Material.GetInstanceID()));
    // Index 0 stands in when no material is set or the reference no longer resolves.
    return material ? material->GetMaterialIndex() : 0;
}

void Collider::UpdateMassDistribution()
{
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassDistribution();
}

void Collider::OnLayersChanged()
{
    // Same rule as in FinalizeCreate: the shape's group is the object's layer.
    if (m_Shape)
        m_Shape->SetGroup(GetGameObject().GetLayer());
}

void Collider::MessageInterestChanged(uint32_t mask)
{
    // A body's actor is shared by several colliders perhaps, so one collider's messages must not
    // set its group.
    if (!m_Shape || m_Shape->GetActor().userData)
        return;
    // Bit 0 wins over bit 1: masks 1 and 3 give group 2, mask 2 gives group 1, and mask 4 gives
    // group 0.
    m_Shape->GetActor().SetGroup((mask & 1) ? 2 : (mask & 2) ? 1 : 0);
}

void Collider::OnTransformChanged(int flags)
{
    // The manager's write-back of simulated poses moves no shape.
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!m_Shape || (manager && !manager->IsTransformSyncing()))
        return;
    // A new parent matters when it leads to another body. Moving a static collider between parents
    // without bodies compares null with null and keeps the shape.
    if ((flags & kColliderParentChanged) && m_Shape->GetActor().userData != FindNewAttachedRigidbody(nullptr))
    {
        // The new shape is created with the current pose and scale, so none of the steps below are
        // needed.
        Recreate();
        return;
    }
    if (Rigidbody* body = GetAttachedRigidbody())
    {
        KitPose local;
        if (GetRelativePose(*body, local))
            m_Shape->SetLocalPose(local);
        // A collider on a child object shifts within the body whenever it moves, so its mass
        // distribution is redone. On the body's own object both move together, and only a self or
        // scale change counts.
        if (body->GetGameObjectPtr() != GetGameObjectPtr() || (flags & (kColliderSelfChanged | kColliderScaleChanged)))
            UpdateMassDistribution();
    }
    else
        UpdateStaticPose();
    if (flags & kColliderScaleChanged)
        ScaleChanged();
}

// Where the shape stands in the world. Classes with a centre or an axis override it, and the
// static pose and the body-relative pose both build on it.
void Collider::GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const
{
    const Transform& t = GetTransform();
    position = t.GetPosition();
    rotation = t.GetRotation();
}

// For shapes on a static actor; m_Shape must not be null.
void Collider::UpdateStaticPose()
{
    Vector3f position;
    Quaternionf rotation;
    GetShapeWorldPose(position, rotation);
    m_Shape->SetGlobalPose(PoseAt(position, rotation));
}

// Expresses the shape's world pose in the body's frame, ignoring scale. With the body at (1,0,0)
// turned 90 degrees about Z and the shape at (1,2,0), the offset (0,2,0) turns back to (2,0,0).
bool Collider::GetRelativePose(Rigidbody& body, KitPose& out) const
{
    Vector3f position;
    Quaternionf rotation;
    GetShapeWorldPose(position, rotation);
    const Transform& b = body.GetTransform();
    const Quaternionf inverse = Conjugate(b.GetRotation());
    out.position = RotateVectorByQuat(inverse, position - b.GetPosition());
    out.rotation = inverse * rotation;
    const float values[7] = {out.position.x, out.position.y, out.position.z, out.rotation.x,
                             out.rotation.y, out.rotation.z, out.rotation.w};
    // One infinite or NaN value rejects the whole pose. The output has been written by then, so it
    // must be used only when the result is true.
    for (float v : values)
        if (!std::isfinite(v))
        {
            ErrorString("Invalid parameter because it was infinity or nan.");
            return false;
        }
    return true;
}

AABB Collider::GetBounds()
{
    // Without a shape the bounds shrink to a point at the transform.
    if (!m_Shape)
        return AABB(GetTransform().GetPosition(), Vector3f(0, 0, 0));
    Vector3f lo, hi;
    m_Shape->GetWorldBounds(lo, hi);
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// Clamps the point to the world box axis by axis. For a box from (0,0,0) to (1,1,1), the point (3,
// 0.5, -1) gives (1, 0.5, 0) and a squared distance of 4 + 0 + 1 = 5. A point inside comes back
// unchanged with distance 0.
Vector3f Collider::ClosestPointOnBounds(const Vector3f& p, float& squaredDistance)
{
    squaredDistance = std::numeric_limits<float>::infinity();
    if (!m_Shape)
    {
        const Vector3f position = GetTransform().GetPosition();
        squaredDistance = SqrMagnitude(p - position);
        return position;
    }
    Vector3f lo, hi;
    m_Shape->GetWorldBounds(lo, hi);
    Vector3f out = p;
    squaredDistance = 0;
    for (int i = 0; i < 3; ++i)
    {
        // Indexing from x relies on x, y and z being adjacent floats in Vector3f.
        float v = (&p.x)[i];
        const float c = std::min(std::max(v, (&lo.x)[i]), (&hi.x)[i]);
        squaredDistance += (v - c) * (v - c);
        (&out.x)[i] = c;
    }
    return out;
}

bool Collider::Raycast(const PhysicsRay& ray, float maxDistance, RaycastHitRecord& hit)
{
    if (!m_Shape)
        return false;
    // An infinite length is replaced by the largest finite float before it reaches the kit.
    if (maxDistance == std::numeric_limits<float>::infinity())
        maxDistance = std::numeric_limits<float>::max();
    KitRaycastHit kit;
    if (!m_Shape->Raycast(ray.origin, ray.direction, maxDistance, kit))
        return false;
    // The record is filled on a hit alone; on a miss the caller's values stay as they were.
    hit.point = kit.point;
    hit.normal = kit.normal;
    hit.faceIndex = kit.faceIndex;
    hit.distance = kit.distance;
    hit.barycentric = Vector2f(kit.u, kit.v);
    hit.collider = this;
    return true;
}

// ---------------------------------------------------------------------------
// Box

void BoxCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_Size = Vector3f(1, 1, 1);
}

// Goes through the setters, so an existing shape follows at once; Reset writes the fields alone.
void BoxCollider::ResetWithDefaults()
{
    AABB box;
    if (GetGameObjectPtr() && GetLocalAABBForFitting(GetGameObject(), box))
    {
        // The fitted box holds half extents, so they are doubled: (1,2,3) becomes size (2,4,6).
        SetSize(box.m_Extent * 2.0f);
        SetCenter(box.m_Center);
        return;
    }
    SetSize(Vector3f(1, 1, 1));
    SetCenter(Vector3f(0, 0, 0));
}

KitMesh* BoxCollider::CreateCCDSkeleton(float k)
{
    const Vector3f h = GetScaledHalfExtents() * k;
    // The corner's index encodes its signs: add 4 for negative x, 2 for positive y, 1 for positive
    // z. Corner 6 is (-x, +y, -z). The triangles below depend on this order.
    const std::vector<Vector3f> points = {
        Vector3f(h.x, -h.y, -h.z),  Vector3f(h.x, -h.y, h.z),  Vector3f(h.x, h.y, -h.z),  Vector3f(h.x, h.y, h.z),
        Vector3f(-h.x, -h.y, -h.z), Vector3f(-h.x, -h.y, h.z), Vector3f(-h.x, h.y, -h.z), Vector3f(-h.x, h.y, h.z)};
    const std::vector<uint32_t> triangles = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                             4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};
    return ColliderSkeleton(points, triangles);
}

// The absolute value keeps mirrored objects valid: scale (-2,1,1) with size (1,1,1) gives (1, 0.5,
// 0.5).
Vector3f BoxCollider::GetScaledHalfExtents() const
{
    const Vector3f s = GetTransform().GetApproximateWorldScale();
    return Vector3f(std::fabs(s.x * m_Size.x * 0.5f), std::fabs(s.y * m_Size.y * 0.5f),
                    std::fabs(s.z * m_Size.z * 0.5f));
}

void BoxCollider::SetSize(const Vector3f& size)
{
    m_Size = size;
    if (m_Shape)
    {
        // The shape is resized before the mass distribution is redone, and the skeleton is rebuilt
        // to match the new size.
        m_Shape->SetBoxDimensions(GetScaledHalfExtents());
        UpdateMassDistribution();
        UpdateCCDSkeleton();
    }
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // The self flag makes OnTransformChanged redo the mass distribution even when the collider
    // sits on the body's own object.
    if (m_Shape)
        OnTransformChanged(kColliderSelfChanged | kColliderPositionChanged | kColliderRotationChanged);
}

void BoxCollider::PostLoad(int mode)
{
    // Pushes the loaded values into a shape that already exists. The base call then releases it if
    // the collider is now inactive, or creates one if there is none.
    if (m_Shape)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Collider::PostLoad(mode);
}

void BoxCollider::Create(Rigidbody* ignored)
{
    ReleaseShape();
    KitShapeDesc desc;
    desc.type = kKitShapeBox;
    desc.boxHalfExtents = GetScaledHalfExtents();
    FinalizeCreate(desc, true, ignored);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape)
        m_Shape->SetBoxDimensions(GetScaledHalfExtents());
    // Safe to reach without a shape, since UpdateCCDSkeleton tests for one itself.
    UpdateCCDSkeleton();
}

void BoxCollider::GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const
{
    const Transform& t = GetTransform();
    // The centre goes through the full transform, so the object's scale moves it too.
    position = t.TransformPoint(m_Center);
    rotation = t.GetRotation();
}

// ---------------------------------------------------------------------------
// Sphere

void SphereCollider::Reset()
{
    Collider::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0, 0, 0);
}

void SphereCollider::ResetWithDefaults()
{
    AABB box;
    if (GetGameObjectPtr() && GetLocalAABBForFitting(GetGameObject(), box))
    {
        const Vector3f e = box.m_Extent;
        // Uses the longest half extent: (1,2,3) gives radius 3. The sphere reaches every face of
        // the box, but the corners can stick out.
        SetRadius(std::max(e.x, std::max(e.y, e.z)));
        SetCenter(box.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f(0, 0, 0));
}

// An octahedron stands in for the sphere: six points on the axes joined by eight triangles.
KitMesh* SphereCollider::CreateCCDSkeleton(float k)
{
    const float r = GetScaledRadius() * k;
    const std::vector<Vector3f> points = {Vector3f(0, -r, 0), Vector3f(-r, 0, 0), Vector3f(0, 0, -r),
                                          Vector3f(r, 0, 0),  Vector3f(0, 0, r),  Vector3f(0, r, 0)};
    const std::vector<uint32_t> triangles = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
    return ColliderSkeleton(points, triangles);
}

// A sphere can't be stretched, so the largest axis scale applies to all of it: scale (1,-3,2) with
// radius 0.5 gives 1.5. The lower limit keeps a zero radius or scale from giving an empty shape.
float SphereCollider::GetScaledRadius() const
{
    const float s = AbsMax3(GetTransform().GetApproximateWorldScale());
    return std::max(std::fabs(m_Radius * s), 1e-5f);
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape)
    {
        m_Shape->SetRadius(GetScaledRadius());
        UpdateMassDistribution();
        UpdateCCDSkeleton();
    }
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape)
        OnTransformChanged(kColliderSelfChanged | kColliderPositionChanged | kColliderRotationChanged);
}

void SphereCollider::PostLoad(int mode)
{
    if (m_Shape)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Collider::PostLoad(mode);
}

void SphereCollider::Create(Rigidbody* ignored)
{
    ReleaseShape();
    KitShapeDesc desc;
    desc.type = kKitShapeSphere;
    desc.radius = GetScaledRadius();
    FinalizeCreate(desc, true, ignored);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape)
        m_Shape->SetRadius(GetScaledRadius());
    UpdateCCDSkeleton();
}

void SphereCollider::GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const
{
    const Transform& t = GetTransform();
    position = t.TransformPoint(m_Center);
    rotation = t.GetRotation();
}

AABB SphereCollider::GetBounds()
{
    if (!m_Shape)
        return Collider::GetBounds();
    const float r = GetScaledRadius();
    // Computed from the collider's own centre and radius and not from the kit's bounds.
    return AABB(GetTransform().TransformPoint(m_Center), Vector3f(r, r, r));
}

// ---------------------------------------------------------------------------
// Capsule

void CapsuleCollider::Reset()
{
    Collider::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0, 0, 0);
}

void CapsuleCollider::ResetWithDefaults()
{
    AABB box;
    if (GetGameObjectPtr() && GetLocalAABBForFitting(GetGameObject(), box))
    {
        const Vector3f e = box.m_Extent;
        SetRadius(std::max(e.x, e.z));
        // m_Height covers the whole capsule with its caps, so the full Y size of the box is used.
        // Half extents (0.5, 1, 0.3) give radius 0.5 and height 2.
        SetHeight(2.0f * e.y);
        SetCenter(box.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetHeight(1.0f);
    SetCenter(Vector3f(0, 0, 0));
}

// Two four-point rings with a pole beyond each. GetScaledHeight is the length between the cap
// centres, so with k at 0.5 h is half of it: radius 0.5 and length 1 give a = 0.25, h = 0.5 and
// poles at 0.75 above and below the centre.
KitMesh* CapsuleCollider::CreateCCDSkeleton(float k)
{
    const float a = GetScaledRadius() * k, h = GetScaledHeight() * k;
    const std::vector<Vector3f> points = {
        Vector3f(0, -a - h, 0), Vector3f(-a, -h, 0), Vector3f(0, -h, -a), Vector3f(a, -h, 0), Vector3f(0, -h, a),
        Vector3f(-a, h, 0),     Vector3f(0, h, -a),  Vector3f(a, h, 0),   Vector3f(0, h, a),  Vector3f(0, a + h, 0)};
    const std::vector<uint32_t> triangles = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
                                             3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8};
    return ColliderSkeleton(points, triangles);
}

// The radius follows the X and Z scales, the height the Y scale, whatever
// the direction: the direction only turns the shape.
float CapsuleCollider::GetScaledRadius() const
{
    const Vector3f s = GetTransform().GetApproximateWorldScale();
    return std::max(std::max(std::fabs(s.x), std::fabs(s.z)) * m_Radius, 1e-5f);
}

// The length between the cap centres: the full scaled height less two radii. At unit scale, height
// 2 and radius 0.5 give 1. Height 1 with the same radius leaves 0, which is raised to 1e-5, so the
// capsule is nearly a sphere.
float CapsuleCollider::GetScaledHeight() const
{
    const Vector3f s = GetTransform().GetApproximateWorldScale();
    const float r = std::max(std::fabs(s.x), std::fabs(s.z)) * m_Radius;
    return std::max(std::max(std::fabs(s.y * m_Height), 1e-5f) - 2.0f * r, 1e-5f);
}

void CapsuleCollider::GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const
{
    Transform& t = GetTransform();
    position = t.TransformPoint(m_Center);
    // The kit's capsule runs along Y. Direction 0 turns it a quarter turn about Z to lie along X,
    // and direction 2 a quarter turn about X to lie along Z. Any other value gives a half turn
    // about X, which leaves it upright.
    Quaternionf axis;
    if (m_Direction == 0)
        axis = Quaternionf(0, 0, 0.70710677f, 0.70710677f);
    else if (m_Direction == 2)
        axis = Quaternionf(0.70710677f, 0, 0, 0.70710677f);
    else
        axis = Quaternionf(1, 0, 0, -4.371139e-8f);
    rotation = t.GetRotation() * axis;
}

void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape)
    {
        m_Shape->SetRadius(GetScaledRadius());
        UpdateMassDistribution();
        UpdateCCDSkeleton();
    }
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (m_Shape)
    {
        m_Shape->SetHeight(GetScaledHeight());
        UpdateMassDistribution();
        UpdateCCDSkeleton();
    }
}

void CapsuleCollider::SetDirection(int direction)
{
    m_Direction = direction;
    // The direction changes the pose and none of the dimensions, so re-posing is enough.
    // OnTransformChanged returns by itself when there is no shape.
    OnTransformChanged(kColliderSelfChanged);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape)
        OnTransformChanged(kColliderSelfChanged | kColliderPositionChanged | kColliderRotationChanged);
}

void CapsuleCollider::PostLoad(int mode)
{
    if (m_Shape)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        // The direction has no dimension on the shape to set; re-posing is what applies it.
        OnTransformChanged(kColliderSelfChanged);
    }
    Collider::PostLoad(mode);
}

void CapsuleCollider::Create(Rigidbody* ignored)
{
    ReleaseShape();
    KitShapeDesc desc;
    desc.type = kKitShapeCapsule;
    desc.radius = GetScaledRadius();
    desc.height = GetScaledHeight();
    FinalizeCreate(desc, true, ignored);
}

void CapsuleCollider::ScaleChanged()
{
    if (m_Shape)
    {
        m_Shape->SetRadius(GetScaledRadius());
        m_Shape->SetHeight(GetScaledHeight());
    }
    UpdateCCDSkeleton();
}

// Takes the box around the two cap centres and widens it by the radius. An upright capsule with
// scaled length 1 and radius 0.5 has cap centres 0.5 above and below, so it reaches 1 along Y and
// 0.5 along X and Z.
AABB CapsuleCollider::GetBounds()
{
    if (!m_Shape)
        return Collider::GetBounds();
    Vector3f position;
    Quaternionf rotation;
    GetShapeWorldPose(position, rotation);
    const float h = GetScaledHeight() * 0.5f, r = GetScaledRadius();
    const Vector3f up = RotateVectorByQuat(rotation, Vector3f(0, h, 0));
    const Vector3f a = position + up, b = position - up;
    const Vector3f lo = Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)) - Vector3f(r, r, r);
    const Vector3f hi = Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)) + Vector3f(r, r, r);
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// ---------------------------------------------------------------------------
// Raycast probe

void RaycastCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_Length = 1.0f;
}

// Uses fixed values; unlike the solid primitives, the probe isn't fitted to a renderer or mesh.
void RaycastCollider::ResetWithDefaults()
{
    SetLength(1.0f);
    SetCenter(Vector3f(0, 0, 0));
}

float RaycastCollider::GetScaledLength() const
{
    return std::max(std::fabs(GetTransform().GetApproximateWorldScale().y * m_Length), 1e-5f);
}

// The probe runs from the centre down by its length; the kit's capsule is
// centred, so it sits half a length below the centre, turned half a turn
// about X.
void RaycastCollider::GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const
{
    const Transform& t = GetTransform();
    // The offset is applied before the transform, so it scales with the object. At unit scale a
    // length of 2 puts the middle 1 below the centre, and the probe spans from 0 to -2.
    position = t.TransformPoint(m_Center - Vector3f(0, m_Length * 0.5f, 0));
    rotation = t.GetRotation() * Quaternionf(1, 0, 0, -4.371139e-8f);
}

void RaycastCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // No self flag is passed: this class's OnTransformChanged looks at the scale flag alone and
    // re-poses in any case.
    if (m_Shape)
        OnTransformChanged(kColliderPositionChanged | kColliderRotationChanged);
}

void RaycastCollider::SetLength(float length)
{
    m_Length = length;
    if (m_Shape)
    {
        m_Shape->SetHeight(GetScaledLength());
        // The shape's middle depends on the length, so a new length has to move it as well;
        // otherwise the top would leave the centre.
        OnTransformChanged(kColliderPositionChanged);
    }
}

void RaycastCollider::PostLoad(int mode)
{
    if (m_Shape)
    {
        SetLength(m_Length);
        SetCenter(m_Center);
    }
    Collider::PostLoad(mode);
}

void RaycastCollider::Create(Rigidbody* ignored)
{
    ReleaseShape();
    KitShapeDesc desc;
    desc.type = kKitShapeCapsule;
    // The radius is fixed and ignores the object's scale: a hair's width for a solid probe,
    // thicker for a trigger.
    desc.radius = m_IsTrigger ? 0.05f : 1e-5f;
    desc.height = GetScaledLength();
    desc.capsuleFlags = kKitCapsuleSwept;
    FinalizeCreate(desc, true, ignored);
}

void RaycastCollider::ScaleChanged()
{
    if (m_Shape)
        m_Shape->SetHeight(GetScaledLength());
}

// A probe re-poses only: no re-attachment check and no mass update.
void RaycastCollider::OnTransformChanged(int flags)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!m_Shape || (manager && !manager->IsTransformSyncing()))
        return;
    if (Rigidbody* body = GetAttachedRigidbody())
    {
        KitPose local;
        if (GetRelativePose(*body, local))
            m_Shape->SetLocalPose(local);
    }
    else
        UpdateStaticPose();
    if (flags & kColliderScaleChanged)
        ScaleChanged();
}

// ---------------------------------------------------------------------------
// Mesh

MeshCollider::~MeshCollider()
{
    // The base destructor runs Collider's own ReleaseShape, which knows nothing of the private
    // mesh, so it has to be released here while this class still exists.
    ReleaseShape();
}

void MeshCollider::Reset()
{
    Collider::Reset();
    Korva::GameObject* go = GetGameObjectPtr();
    // Takes the MeshFilter's mesh when the collider's own reference leads to none. A mesh already
    // chosen is kept.
    if (go && !m_Mesh.Dereference())
        if (MeshFilter* filter = static_cast<MeshFilter*>(go->FindComponentDerivedFrom(MeshFilter::GetClassIDStatic())))
            if (filter->GetSharedMesh().GetInstanceID() != m_Mesh.GetInstanceID())
            {
                m_Mesh = filter->GetSharedMesh();
                if (go->IsActiveInHierarchy())
                    Create(nullptr);
            }
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}

void MeshCollider::ReleaseShape()
{
    Collider::ReleaseShape();
    // The shape held its own reference; a private copy goes with our last.
    if (m_PrivateMesh)
    {
        KitReleaseMesh(m_PrivateMesh);
        m_PrivateMesh = nullptr;
    }
}

void MeshCollider::Create(Rigidbody* ignored)
{
    ReleaseShape();
    Mesh* mesh = m_Mesh.Dereference();
    // Recorded even when no shape follows, so that PostLoad and SetSharedMesh can tell which mesh
    // the last attempt used.
    m_MeshInUse = mesh ? mesh->GetInstanceID() : 0;
    if (!mesh || mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return;
    const Vector3f scale = GetTransform().GetApproximateWorldScale();
    // The shared cooked meshes are used at unit scale alone; any other scale, even a slight one,
    // needs a copy with the scale cooked in.
    const bool scaled = scale.x != 1 || scale.y != 1 || scale.z != 1;
    KitMesh* kitMesh = nullptr;
    if (scaled || mesh->GetCollisionData().IsDirty())
    {
        m_SharedCook = false;
        Matrix4x4f matrix;
        matrix.SetScale(scale);
        m_PrivateMesh = CreateKitMeshFromMesh(*mesh, m_Convex, matrix, scaled ? 1 : 0);
        kitMesh = m_PrivateMesh;
    }
    else
    {
        m_SharedCook = true;
        // This mesh comes from the Mesh asset and is not put in m_PrivateMesh, so ReleaseShape
        // leaves it alone.
        kitMesh = static_cast<KitMesh*>(m_Convex ? mesh->GetSharedConvexKitMesh() : mesh->GetSharedTriangleKitMesh());
    }
    if (!kitMesh)
        return;
    KitShapeDesc desc;
    desc.type = m_Convex ? kKitShapeConvex : kKitShapeMesh;
    desc.mesh = kitMesh;
    FinalizeCreate(desc, true, ignored);
}

void MeshCollider::ScaleChanged()
{
    // The scale is part of the cooked vertices, so the shape can't be resized in place and is
    // built anew.
    Create(nullptr);
}

void MeshCollider::OnTransformChanged(int flags)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager && !manager->IsTransformSyncing())
        return;
    // A transform change is also a chance to build a shape that an earlier Create couldn't make.
    if (!m_Shape)
    {
        if (ActiveAndEnabled())
            Create(nullptr);
        return;
    }
    // The scale flag is held back so that the base class only re-poses or re-attaches; the rebuild
    // for the new scale follows below.
    Collider::OnTransformChanged(flags & ~kColliderScaleChanged);
    // Checked again because the base call may have recreated the shape and failed, leaving none.
    if (m_Shape && (flags & kColliderScaleChanged))
        ScaleChanged();
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Setting the mesh already in use costs nothing, but only while a shape stands; without one
    // the call tries again.
    if (mesh.GetInstanceID() == m_MeshInUse && m_Shape)
        return;
    m_Mesh = mesh;
    if (GetGameObjectPtr() && GetGameObject().IsActiveInHierarchy())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
    // Convex and triangle shapes are different kit types, so the switch needs a new shape.
    if (m_Shape)
        Create(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
    if (m_Shape)
        Create(nullptr);
}

void MeshCollider::PostLoad(int mode)
{
    // Loading may have changed the fields under a live shape. The shape's own type and m_MeshInUse
    // tell what it was built from, so it is rebuilt only on a difference.
    if (m_Shape && (m_Convex != (m_Shape->GetType() == kKitShapeConvex) || m_Mesh.GetInstanceID() != m_MeshInUse))
        Create(nullptr);
    Collider::PostLoad(mode);
}
