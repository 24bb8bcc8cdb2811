/*
 * Builds Box2D fixtures for box, circle and edge colliders and rebuilds them when something baked
 * into them changes. Each Create removes the old fixtures with Cleanup, picks a body with
 * GetBodyAndMatrix, brings the shape into that body's space with ToBodySpace and hands it to
 * CreateFixtures, which also has the body's mass updated. The body is the one on the same object,
 * else an ancestor's, else the shared ground body; m_UsesGroundBody records that last case. A
 * collider's fixtures all sit on one body, and an empty m_FixtureList means it has no part in the
 * simulation.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include "Runtime/Physics2D/Box2DAdapter.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

IMPLEMENT_OBJECT_SERIALIZE(Collider2D)
IMPLEMENT_OBJECT_SERIALIZE(BoxCollider2D)
IMPLEMENT_OBJECT_SERIALIZE(CircleCollider2D)
IMPLEMENT_OBJECT_SERIALIZE(EdgeCollider2D)

namespace
{
void Collider2DTransformChanged(Object* receiver, int, MessageArgument& data)
{
    static_cast<Collider2D*>(receiver)->OnTransformChanged(int(data.value));
}

// The queries keep each fixture's layer: a new layer is read again.
void Collider2DLayersChanged(Object*, int, MessageArgument&)
{
    Physics2DProxyRecordsChanged();
}

bool Collider2DFinite(float v)
{
    return std::isfinite(v);
}
} // namespace

Collider2D::~Collider2D()
{
    // The fixtures hold this collider as their user data, so they must go before it does.
    Cleanup();
}

void Collider2D::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, &Collider2DTransformChanged,
                           kTransformChanged.parameterClassID);
    RegisterMessageHandler(GetClassIDStatic(), kLayersChanged, &Collider2DLayersChanged,
                           kLayersChanged.parameterClassID);
}

Transform& Collider2D::GetTransform() const
{
    // Needs an owning game object with a transform; the Create overrides test GetTransformPtr()
    // before they call this.
    return *static_cast<Transform*>(GetGameObjectPtr()->GetTransformPtr());
}

void Collider2D::Reset()
{
    Behaviour::Reset();
    m_Material = PPtr<PhysicsMaterial2D>();
    m_IsTrigger = false;
}

void Collider2D::PostLoad(int mode)
{
    // When the base class adds the collider to the manager here, that has
    // just built the fixtures from the values now loaded: building them
    // again would give the same fixtures under new broad-phase proxies, and
    // the tree that every query walks, shaped by each proxy's insertion and
    // removal, comes out looser for it (a fifth more area over a grid of
    // colliders added one by one).
    const bool buildsOnAdd = !IsAddedToManager() && m_FixtureList.empty();
    Behaviour::PostLoad(mode);
    // True only if the collider entered the manager during the call above. One that was in it
    // already may still have fixtures made from the old values and is rebuilt below.
    const bool built = buildsOnAdd && IsAddedToManager();
    if (IsGameObjectActive() && !built)
        Create(nullptr);
}

void Collider2D::AddToManager()
{
    // Existing fixtures are kept, so being added does not build them a second time.
    if (m_FixtureList.empty())
        Create(nullptr);
}

void Collider2D::RemoveFromManager()
{
    Cleanup();
}

void Collider2D::Deactivate(int mode)
{
    Behaviour::Deactivate(mode);
    Cleanup();
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->DestroyColliderContacts(this);
}

void Collider2D::Recreate(Rigidbody2D* ignore)
{
    // Create itself tests only whether the game object is active; the enabled state is checked
    // later, in CreateFixtures.
    if (IsActiveAndEnabled())
        Create(ignore);
    else
        Cleanup();
}

void Collider2D::Cleanup()
{
    if (!m_FixtureList.empty())
    {
        // Body and owner are read before the fixtures go, since the first fixture is the way to
        // reach them.
        b2Body* body = m_FixtureList.front()->GetBody();
        Rigidbody2D* owner = Box2DAdapter::RigidbodyOf(body);
        for (b2Fixture* f : m_FixtureList)
            body->DestroyFixture(f);
        m_FixtureList.clear();
        Physics2DProxyRecordsChanged();
        m_FixtureList.shrink_to_fit();
        // The mass is updated after the fixtures are destroyed, so that they no longer count. The
        // ground body has no Rigidbody2D to update.
        if (owner && !m_UsesGroundBody)
            owner->UpdateMass();
        if (Physics2DManager* manager = GetPhysics2DManager())
            manager->InvalidateColliderContacts(this);
    }
    // Cleared last, because the test above still needs the old value.
    m_UsesGroundBody = false;
}

// Writes the body to build on and the matrix from the collider's space to that body's space.
// Returns true only for the ground body. The ignored Rigidbody2D is passed over both on this
// object and among the ancestors, so a caller can rebuild as if it were not there.
bool Collider2D::GetBodyAndMatrix(Rigidbody2D* ignore, b2Body*& body, Matrix4x4f& matrix)
{
    Korva::GameObject& go = GetGameObject();
    Rigidbody2D* own = static_cast<Rigidbody2D*>(go.FindComponentDerivedFrom(Rigidbody2D::GetClassIDStatic()));
    if (own && own != ignore && go.IsActiveInHierarchy())
    {
        // The body on this object is requested here if need be, while an ancestor's must already
        // exist. If there is still none, the search goes on upwards.
        own->CreateBody();
        if (own->GetBody())
        {
            // This body shares the collider's own pose, so no conversion is needed.
            matrix.SetIdentity();
            body = own->GetBody();
            m_UsesGroundBody = false;
            return false;
        }
    }
    Transform& t = GetTransform();
    for (Transform* a = t.GetFather(); a; a = a->GetFather())
    {
        Korva::GameObject* ago = a->GetGameObjectPtr();
        if (!ago)
            continue;
        Rigidbody2D* rb = static_cast<Rigidbody2D*>(ago->FindComponentDerivedFrom(Rigidbody2D::GetClassIDStatic()));
        if (!rb || rb == ignore || !ago->IsActiveInHierarchy() || !rb->GetBody())
            continue;
        Matrix4x4f pose;
        // Position and rotation only: ToBodySpace applies the scale, and having it here as well
        // would count it twice. With the body at (10, 0) and the collider at (12, 0), both
        // unrotated, the matrix moves points by (2, 0).
        pose.SetTR(t.GetPosition(), t.GetRotation());
        matrix = a->GetInverseWorldPoseMatrix();
        matrix *= pose;
        body = rb->GetBody();
        m_UsesGroundBody = false;
        return false;
    }
    matrix = t.GetWorldPoseMatrix();
    body = GetPhysics2DGroundBody();
    m_UsesGroundBody = true;
    return true;
}

bool Collider2D::CreateFixtures(b2FixtureDef& def, b2Body* body, const std::vector<b2Shape*>* shapes)
{
    // Callers run Cleanup first, because the new fixtures are appended to m_FixtureList and do not
    // replace what is there.
    if (!IsActiveAndEnabled() || !body)
        return false;
    float friction = 0.4f, restitution = 0.0f;
    // The collider's own material wins, then the default from the settings, then friction 0.4
    // without bounce.
    if (PhysicsMaterial2D* material = m_Material)
    {
        friction = material->GetFriction();
        restitution = material->GetBounciness();
    }
    else if (Physics2DSettings* settings = GetPhysics2DSettings())
    {
        if (PhysicsMaterial2D* fallback = settings->GetDefaultMaterial())
        {
            friction = fallback->GetFriction();
            restitution = fallback->GetBounciness();
        }
    }
    def.friction = friction;
    def.restitution = restitution;
    def.density = 1.0f;
    Box2DAdapter::SetOwner(def, this);
    def.isSensor = m_IsTrigger;
    if (shapes)
    {
        m_FixtureList.reserve(shapes->size());
        for (b2Shape* shape : *shapes)
        {
            b2FixtureDef copy = def;
            copy.shape = shape;
            // CreateFixture clones the shape, so the shapes that Create keeps on its stack need to
            // live only until it returns.
            m_FixtureList.push_back(body->CreateFixture(&copy));
        }
    }
    else
        m_FixtureList.push_back(body->CreateFixture(&def));
    // A new fixture may stand where a destroyed one stood, under its proxy.
    Physics2DProxyRecordsChanged();
    // Runs once, after the last fixture is in place.
    if (Rigidbody2D* owner = Box2DAdapter::RigidbodyOf(body))
        owner->UpdateMass();
    // Records the pose these fixtures were built for, which HasLocalPoseChanged compares against.
    CacheLocalPose();
    return true;
}

Rigidbody2D* Collider2D::GetAttachedRigidbody() const
{
    if (m_UsesGroundBody || m_FixtureList.empty())
        return nullptr;
    return Box2DAdapter::RigidbodyOf(m_FixtureList.front()->GetBody());
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    m_IsTrigger = trigger;
    // The flag reaches Box2D through the fixture definition, so the fixtures are made anew. An
    // inactive collider picks it up at its next build.
    if (IsActiveAndEnabled())
        Create(nullptr);
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    if (!IsGameObjectActive())
        return false;
    // Box2D's TestPoint is false for edge shapes, so an edge collider never contains a point.
    for (b2Fixture* f : m_FixtureList)
        if (f->GetShape()->TestPoint(f->GetBody()->GetTransform(), b2Vec2(point.x, point.y)))
            return true;
    return false;
}

void Collider2D::OnTransformChanged(int changeBits)
{
    Physics2DManager* manager = GetPhysics2DManager();
    // With messages switched off the change bits are dropped, not kept for later.
    if (manager && !manager->IsTransformMessageEnabled())
        return;
    if (changeBits & kCollider2DParentChanged)
    {
        // A new parent calls for a rebuild here only if it leads to another body; otherwise the
        // remaining bits are still examined.
        if (GetAttachedRigidbody() != FindAttachedRigidbody2D(GetGameObjectPtr(), nullptr))
        {
            Create(nullptr);
            return;
        }
    }
    // The scale is multiplied into the shape's coordinates, so a change of scale needs new
    // fixtures on whichever body they sit.
    if (changeBits & kCollider2DScaleChanged)
    {
        Create(nullptr);
        return;
    }
    if (!(changeBits & (kCollider2DPositionChanged | kCollider2DRotationChanged)))
        return;
    // On the ground body the world pose itself is baked into the shape, so each move rebuilds it.
    if (m_UsesGroundBody)
    {
        Create(nullptr);
        return;
    }
    // With a Rigidbody2D on the same object the shape lies in that body's own space, and a move
    // leaves it unchanged.
    if (GetGameObject().FindComponentDerivedFrom(Rigidbody2D::GetClassIDStatic()))
        return;
    // When an ancestor's body moves, the collider's local pose stays as it was and the fixtures
    // are kept.
    if (HasLocalPoseChanged())
        Create(nullptr);
}

bool Collider2D::HasLocalPoseChanged() const
{
    // No build has recorded a pose yet, which counts as changed. The comparison below is exact, so
    // even the smallest difference does too.
    if (!m_LocalPoseValid)
        return true;
    const Transform& t = GetTransform();
    const Vector3f& p = t.GetLocalPosition();
    const Quaternionf& q = t.GetLocalRotation();
    return p.x != m_CachedLocalPosition.x || p.y != m_CachedLocalPosition.y || p.z != m_CachedLocalPosition.z ||
           q.x != m_CachedLocalRotation.x || q.y != m_CachedLocalRotation.y || q.z != m_CachedLocalRotation.z ||
           q.w != m_CachedLocalRotation.w;
}

void Collider2D::CacheLocalPose()
{
    const Transform& t = GetTransform();
    m_CachedLocalPosition = t.GetLocalPosition();
    m_CachedLocalRotation = t.GetLocalRotation();
    m_LocalPoseValid = true;
}

Vector2f Collider2D::ToBodySpace(const Vector2f& p, const Vector3f& scale, const Matrix4x4f& matrix)
{
    // Scale first, in the collider's own axes, then the matrix; z is dropped. The point (1, 2) at
    // scale (2, 3) with a shift of (5, 0) becomes (7, 6).
    const Vector3f q = matrix.MultiplyPoint3(Vector3f(p.x * scale.x, p.y * scale.y, 0.0f));
    return Vector2f(q.x, q.y);
}

// Box.

void BoxCollider2D::Reset()
{
    Collider2D::Reset();
    m_Size = Vector2f(1, 1);
    m_Center = Vector2f(0, 0);
}

void BoxCollider2D::ResetWithDefaults()
{
    // Without local bounds to fit, the box takes its default size.
    m_Size = Vector2f(1, 1);
    m_Center = Vector2f(0, 0);
}

void BoxCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    // One bad axis resets both. A finite size of (-2, 3) becomes (0.0001, 3).
    if (!Collider2DFinite(m_Size.x) || !Collider2DFinite(m_Size.y))
        m_Size = Vector2f(1, 1);
    else
        m_Size = Vector2f(std::max(m_Size.x, 0.0001f), std::max(m_Size.y, 0.0001f));
    if (!Collider2DFinite(m_Center.x) || !Collider2DFinite(m_Center.y))
        m_Center = Vector2f(0, 0);
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    // A size that is not finite is ignored and the present one stays.
    if (size == m_Size || !Box2DAdapter::IsFiniteVector(size))
        return;
    m_Size = Vector2f(std::max(size.x, 0.0001f), std::max(size.y, 0.0001f));
    Create(nullptr);
}

void BoxCollider2D::SetCenter(const Vector2f& center)
{
    if (center == m_Center || !Box2DAdapter::IsFiniteVector(center))
        return;
    m_Center = center;
    Create(nullptr);
}

void BoxCollider2D::Create(Rigidbody2D* ignore)
{
    // Must come before GetBodyAndMatrix, which overwrites the m_UsesGroundBody that Cleanup reads.
    Cleanup();
    if (!IsGameObjectActive() || !GetGameObject().GetTransformPtr() || !GetPhysics2DWorld())
        return;
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    GetBodyAndMatrix(ignore, body, matrix);
    const Vector3f scale = GetTransform().GetApproximateWorldScale();
    const Vector2f centre = ToBodySpace(m_Center, scale, matrix);
    // The absolute value admits mirrored scales: size 2 at scale -3 gives a half width of 3.
    // std::max returns its first argument when that is NaN, so a NaN reaches the range test below
    // and does not turn into the minimum.
    const float hx = std::max(std::fabs(m_Size.x * scale.x), 0.0001f) * 0.5f;
    const float hy = std::max(std::fabs(m_Size.y * scale.y), 0.0001f) * 0.5f;
    // Values that are not numbers, or beyond the range a polygon point may
    // take, build no shape: the library's mass sums overflow and it asserts.
    if (!Box2DAdapter::IsWithinShapeRange(Vector2f(hx, hy)) || !Box2DAdapter::IsWithinShapeRange(centre))
        return;
    Quaternionf rotation;
    MatrixToQuaternion(matrix, rotation);
    // Only the turn about z is passed on, the one a 2D shape can have.
    const float angle = QuaternionToEuler(rotation).z;
    b2PolygonShape shape;
    shape.SetAsBox(hx, hy, b2Vec2(centre.x, centre.y), angle);
    b2FixtureDef def;
    def.shape = &shape;
    CreateFixtures(def, body, nullptr);
}

// Circle.

void CircleCollider2D::Reset()
{
    Collider2D::Reset();
    m_Radius = 0.5f;
    m_Center = Vector2f(0, 0);
}

void CircleCollider2D::ResetWithDefaults()
{
    m_Radius = 0.5f;
    m_Center = Vector2f(0, 0);
}

void CircleCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    // NaN falls back to 0.5, while an infinite radius ends at one of the two limits.
    m_Radius = Box2DAdapter::ClampKeepingNaN(m_Radius, 0.0001f, 1000000.0f, 0.5f);
    if (!Collider2DFinite(m_Center.x) || !Collider2DFinite(m_Center.y))
        m_Center = Vector2f(0, 0);
}

void CircleCollider2D::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    // NaN keeps the present radius. Unlike SetCenter, this calls Create only if there are fixtures
    // to replace.
    m_Radius = Box2DAdapter::ClampKeepingNaN(radius, 0.0001f, 1000000.0f, m_Radius);
    if (!m_FixtureList.empty())
        Create(nullptr);
}

void CircleCollider2D::SetCenter(const Vector2f& center)
{
    if (center == m_Center || !Box2DAdapter::IsFiniteVector(center))
        return;
    m_Center = center;
    Create(nullptr);
}

void CircleCollider2D::Create(Rigidbody2D* ignore)
{
    Cleanup();
    if (!IsGameObjectActive() || !GetGameObject().GetTransformPtr() || !GetPhysics2DWorld())
        return;
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    GetBodyAndMatrix(ignore, body, matrix);
    const Vector3f scale = GetTransform().GetApproximateWorldScale();
    const Vector2f centre = ToBodySpace(m_Center, scale, matrix);
    // A circle cannot be stretched, so the larger axis scale decides: radius 0.5 at scale (2, -3)
    // becomes 1.5.
    float radius = m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
    // NaN is refused before the clamp, which would let it through; an infinite radius is clamped
    // to 1000000.
    if (std::isnan(radius) || !Box2DAdapter::IsWithinShapeRange(centre))
        return;
    radius = std::clamp(std::max(radius, 0.0001f), 0.0001f, 1000000.0f);
    b2CircleShape shape;
    shape.m_p.Set(centre.x, centre.y);
    shape.m_radius = radius;
    b2FixtureDef def;
    def.shape = &shape;
    CreateFixtures(def, body, nullptr);
}

// Edge.

void EdgeCollider2D::Reset()
{
    Collider2D::Reset();
    m_Points.assign({Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f)});
}

void EdgeCollider2D::ResetWithDefaults()
{
    // Without local bounds to fit, the points stay as they are.
}

bool EdgeCollider2D::SetPoints(const Vector2f* points, int count)
{
    // Refused input leaves the old points and fixtures as they are.
    if (!points || count < 2)
        return false;
    m_Points.assign(points, points + count);
    Create(nullptr);
    // True means that the points were stored, not that edges exist: an inactive collider, or
    // points that collapse in TransformPoints, build none.
    return true;
}

void EdgeCollider2D::TransformPoints(const Matrix4x4f& matrix, std::vector<Vector2f>& kept) const
{
    const Vector3f scale = GetTransform().GetApproximateWorldScale();
    kept.clear();
    kept.reserve(m_Points.size());
    for (const Vector2f& p : m_Points)
    {
        const Vector2f q = ToBodySpace(p, scale, matrix);
        // A point that is not finite never reaches the library.
        if (!Box2DAdapter::IsFiniteVector(q))
            continue;
        if (!kept.empty())
        {
            const float dx = q.x - kept.back().x, dy = q.y - kept.back().y;
            // The distance is squared and measured from the last point kept, not the last one
            // read. For x values 0, 0.005 and 0.01, the second is dropped (0.000025) and the third
            // kept (0.0001).
            if (dx * dx + dy * dy <= 5.0249997e-5f)
                continue;
        }
        kept.push_back(q);
    }
}

void EdgeCollider2D::Create(Rigidbody2D* ignore)
{
    Cleanup();
    if (!IsGameObjectActive() || !GetGameObject().GetTransformPtr() || m_Points.size() < 2 || !GetPhysics2DWorld())
        return;
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    GetBodyAndMatrix(ignore, body, matrix);
    std::vector<Vector2f> kept;
    TransformPoints(matrix, kept);
    // One point makes no edge, and the subtraction below would wrap around for an empty list.
    if (kept.size() < 2)
        return;
    std::vector<b2EdgeShape> edges;
    edges.reserve(kept.size() - 1);
    // Neighbouring points share an edge, so three kept points give two edges and later two
    // fixtures.
    for (size_t i = 0; i + 1 < kept.size(); ++i)
    {
        edges.push_back(Box2DAdapter::MakeTwoSidedEdge(kept[i], kept[i + 1]));
        edges.back().m_radius = 0.01f;
    }
    std::vector<b2Shape*> shapes;
    // Addresses are taken once edges is complete, since growth of the vector could move its
    // elements.
    for (b2EdgeShape& e : edges)
        shapes.push_back(&e);
    b2FixtureDef def;
    CreateFixtures(def, body, &shapes);
}
