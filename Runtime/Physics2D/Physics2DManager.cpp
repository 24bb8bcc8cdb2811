/*
 * Runs the 2D physics module: it owns the Box2D world, steps it, copies the results to the
 * transforms and answers ray and overlap queries. Physics2DState sets up the manager, world and
 * loop hooks together and takes them down again. Around the fixed steps, ResetInterpolations puts
 * smoothed transforms back on their bodies, FixedUpdate notes the old poses, steps and sends the
 * contact messages, and DynamicUpdate smooths the poses. Queries filter the library's fixtures by
 * trigger setting, layer and depth and report a collider once; overlap queries keep records per
 * broad-phase proxy, which Physics2DProxyRecordsChanged makes stale.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// The module's one state. The free functions below read it, so they return null before Initialize
// and after Cleanup.
Physics2DState s_Physics2DState;

// The loop hooks are plain function pointers, so these wrappers look the manager up at each call.
// Outside play mode they do nothing.
void Physics2DHookFixedUpdate()
{
    if (Physics2DManager* m = GetPhysics2DManager())
        if (IsPlayMode())
            m->FixedUpdate();
}

void Physics2DHookDynamicUpdate()
{
    if (Physics2DManager* m = GetPhysics2DManager())
        if (IsPlayMode())
            m->DynamicUpdate();
}

void Physics2DHookResetInterpolations()
{
    if (Physics2DManager* m = GetPhysics2DManager())
        if (IsPlayMode())
            m->ResetInterpolations();
}

// Turns delivery of the transform-changed message on or off for one class. It does nothing until
// the handler table exists and the message has a valid id.
void Physics2DSetHandlerBit(int classID, bool enabled)
{
    MessageHandlerTable* table = GetMessageHandlerTable();
    if (!table || !kTransformChanged.HasValidMessageID())
        return;
    const ClassMessageHandlers* handlers = table->GetClassHandlers(classID);
    // Only a class that handles the message gets its bit back.
    if (enabled && !(handlers && handlers->HasHandler(kTransformChanged.messageID)))
        return;
    table->SetSupportedMessageBit(kTransformChanged.messageID, classID, enabled);
}
} // namespace

Physics2DState& GetPhysics2DState()
{
    return s_Physics2DState;
}

Physics2DManager* GetPhysics2DManager()
{
    return s_Physics2DState.manager;
}

b2World* GetPhysics2DWorld()
{
    return s_Physics2DState.world;
}

b2Body* GetPhysics2DGroundBody()
{
    return s_Physics2DState.groundBody;
}

void InitializePhysics2D()
{
    s_Physics2DState.Initialize();
}

void CleanupPhysics2D()
{
    s_Physics2DState.Cleanup();
}

void Physics2DState::Initialize()
{
    // A second call is ignored, so the manager also serves as the "initialized" mark.
    if (manager)
        return;
    manager = new Physics2DManager();
    SetPhysics2DInterface(manager);
    world = new b2World(b2Vec2(0.0f, -9.81f));
    // Records made for an earlier world hold its fixtures, and a new world hands out the same
    // proxy ids again.
    Physics2DProxyRecordsChanged();
    world->SetContactListener(&listener);
    world->SetContactFilter(&filter);
    b2BodyDef ground;
    Box2DAdapter::SetBodyActive(ground, true);
    // A default Box2D body is static, unrotated and at the origin. Joints without a connected body
    // attach to it, and as it has no owning rigid body the write-back in FixedUpdate skips it.
    groundBody = world->CreateBody(&ground);
    // Setting the gravity to its own value repeats the setter now that a world exists. Without
    // settings the -9.81 given above stays.
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetGravity(settings->GetGravity());
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.physics2DAfterFixedSteps = &Physics2DHookDynamicUpdate;
    hooks.physics2DFixedStep = &Physics2DHookFixedUpdate;
    hooks.physics2DBeforeFixedSteps = &Physics2DHookResetInterpolations;
}

void Physics2DState::Cleanup()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    // The hooks are cleared only while they are still this module's, so a replacement installed
    // later is left in place.
    if (hooks.physics2DFixedStep == &Physics2DHookFixedUpdate)
    {
        hooks.physics2DAfterFixedSteps = nullptr;
        hooks.physics2DFixedStep = nullptr;
        hooks.physics2DBeforeFixedSteps = nullptr;
    }
    if (world)
    {
        // Components that outlive the module must not keep pointers into the
        // destroyed world: each lets go of its library objects first.
        dynamic_array<Object*> joints(kMemTempAlloc);
        // The order matters: joints go first, since Box2D destroys a body's joints along with the
        // body and would leave m_Joint dangling. Colliders follow, then the bodies, and all of
        // this needs the world still in place.
        FindObjectsOfClass(Joint2D::GetClassIDStatic(), &joints, false);
        for (Object* o : joints)
            static_cast<Joint2D*>(o)->Cleanup();
        dynamic_array<Object*> colliders(kMemTempAlloc);
        FindObjectsOfClass(Collider2D::GetClassIDStatic(), &colliders, false);
        for (Object* o : colliders)
            static_cast<Collider2D*>(o)->Cleanup();
        dynamic_array<Object*> bodies(kMemTempAlloc);
        FindObjectsOfClass(Rigidbody2D::GetClassIDStatic(), &bodies, false);
        for (Object* o : bodies)
            static_cast<Rigidbody2D*>(o)->DestroyBody();
        delete world;
        // The records point at fixtures that were freed with the world.
        Physics2DProxyRecordsChanged();
        world = nullptr;
        groundBody = nullptr;
    }
    // Comes after the teardown, as Box2D reports the end of touching contacts while fixtures are
    // destroyed and the listener is still attached.
    listener.Clear();
    if (manager)
    {
        // The interface is withdrawn before the object behind it is deleted.
        SetPhysics2DInterface(nullptr);
        delete manager;
        manager = nullptr;
    }
}

// The game object's transform: its first component entry when that one is
// resolved and of the transform's class (where every game object keeps
// it), read without the look-up's calls; the look-up otherwise.
const Transform* OwnerTransform2D(const Korva::GameObject& go)
{
    const Korva::GameObject::Container& entries = go.GetComponentContainer();
    if (!entries.empty() && entries[0].classID == Transform::GetClassIDStatic() && entries[0].component.IsResolved())
        return static_cast<const Transform*>(entries[0].component.Get());
    return static_cast<const Transform*>(go.GetTransformPtr());
}

// The world z stands for the depth of a 2D object; with no game object or no transform it counts
// as 0.
float OwnerDepth2D(const Korva::GameObject* go)
{
    const Transform* transform = go ? OwnerTransform2D(*go) : nullptr;
    return transform ? transform->GetPosition().z : 0.0f;
}

float ColliderDepth2D(const Collider2D& collider)
{
    return OwnerDepth2D(collider.GetGameObjectPtr());
}

namespace
{
// Starts at 1: a record of generation 0 was never filled.
std::atomic<uint32_t> s_ProxyRecordGeneration{1};
} // namespace

// Makes the proxy records of all threads stale at once. They live in thread-local storage that
// other threads cannot reach, so a counter is raised instead: with it at 2, a record marked 1 is
// filled again when next met. Call this when something a record caches changes, such as its
// collider, transform or layer.
void Physics2DProxyRecordsChanged()
{
    s_ProxyRecordGeneration.fetch_add(1, std::memory_order_relaxed);
}

// The manager.

Physics2DManager::Physics2DManager()
{
    // Message bits are kept per concrete class, so the collider classes are gathered once here and
    // walked by SetTransformMessageEnabled.
    FindDerivedClassIDs(Collider2D::GetClassIDStatic(), m_ColliderClassIDs, true);
}

Physics2DManager::~Physics2DManager()
{
    // The rigid bodies own the entries; they are only unlinked here.
    while (m_Interpolated.next != &m_Interpolated)
        m_Interpolated.next->Unlink();
}

// Appends to a circular list whose head, m_Interpolated, is no real entry, so an empty list needs
// no special case. An entry that is already linked is taken out first and moves to the end. The
// list does not own its entries.
void Physics2DManager::AddInterpolation(InterpolationInfo2D& entry)
{
    entry.Unlink();
    entry.prev = m_Interpolated.prev;
    entry.next = &m_Interpolated;
    m_Interpolated.prev->next = &entry;
    m_Interpolated.prev = &entry;
}

// Switched off while physics itself moves transforms, so that colliders do not take those moves
// for changes made by game code. Calls must come in pairs, off and then on.
void Physics2DManager::SetTransformMessageEnabled(bool enabled)
{
    for (int id : m_ColliderClassIDs)
        Physics2DSetHandlerBit(id, enabled);
    m_TransformMessagesEnabled = enabled;
}

void Physics2DManager::InvalidateColliderContacts(Collider2D* collider)
{
    s_Physics2DState.listener.InvalidateColliderContacts(collider);
}

void Physics2DManager::DestroyColliderContacts(Collider2D* collider)
{
    s_Physics2DState.listener.DestroyColliderContacts(collider);
}

void Physics2DManager::FixedUpdate()
{
    b2World* world = s_Physics2DState.world;
    if (!world)
        return;
    for (InterpolationInfo2D* e = m_Interpolated.next; e != &m_Interpolated; e = e->next)
    {
        // Cleared for all entries, whatever their mode; an entry marked disabled is smoothed again
        // only after the next fixed step.
        e->disabled = 0;
        if (e->body->GetBody() && e->body->GetInterpolation() == 1)
        {
            // The pose before the step is the start point for mode 1, so it has to be noted before
            // Step. Mode 2 works from velocities and does not need it.
            e->position = e->body->GetBodyPosition();
            e->rotation = e->body->GetBodyRotation();
        }
    }
    TimeManager* time = GetTimeManagerPtr();
    // Falls back to 0.02 seconds without a time manager, and below to 8 velocity and 3 position
    // iterations without settings.
    const float step = time ? time->GetFixedDeltaTime() : 0.02f;
    Physics2DSettings* settings = GetPhysics2DSettings();
    world->Step(step, settings ? settings->GetVelocityIterations() : 8,
                settings ? settings->GetPositionIterations() : 3);

    SetTransformMessageEnabled(false);
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
    {
        Rigidbody2D* owner = Box2DAdapter::RigidbodyOf(body);
        // Static and sleeping bodies have not moved, so their transforms are not written.
        if (!owner || body->GetType() == b2_staticBody || !body->IsAwake())
            continue;
        Transform& t = owner->GetTransform();
        // Box2D knows only x, y and one angle; the object's z position and its x and y rotation
        // are carried over from the transform.
        Vector3f position = t.GetPosition();
        position.x = body->GetPosition().x;
        position.y = body->GetPosition().y;
        Vector3f euler = QuaternionToEuler(t.GetLocalRotation());
        euler.z = body->GetAngle();
        t.SetPositionAndRotationUnnormalized(position, EulerToQuaternion(euler));
    }
    SetTransformMessageEnabled(true);

    const bool forbidden = IsImmediateDestroyForbidden();
    SetImmediateDestroyForbidden(true);
    // Messages run game code, which could destroy an object while the listener is still walking
    // its records, so immediate destruction is forbidden meanwhile. The earlier setting is put
    // back afterwards, not simply cleared, in case it was already forbidden.
    s_Physics2DState.listener.ReportCollisions();
    SetImmediateDestroyForbidden(forbidden);
}

void Physics2DManager::DynamicUpdate()
{
    TimeManager* time = GetTimeManagerPtr();
    if (!time)
        return;
    // Both times are doubles: their difference is taken before narrowing, so
    // that the smoothing does not lose precision after hours of play.
    DynamicUpdateAt(time->GetCurTime() - time->GetFixedTime(), time->GetFixedDeltaTime());
}

// Places transforms between fixed steps. Mode 1 blends from the pose before the last step to the
// body's pose, so it shows motion up to one step late; mode 2 runs ahead of the body by its
// velocity. The bodies themselves are not moved.
void Physics2DManager::DynamicUpdateAt(double elapsedSeconds, float fixedDeltaTime)
{
    SetTransformMessageEnabled(false);
    // Rigid bodies must not hear of these moves either: the smoothed pose is for display, and must
    // not be taken over by the simulation.
    Physics2DSetHandlerBit(Rigidbody2D::GetClassIDStatic(), false);
    const float elapsed = float(elapsedSeconds);
    // The share of the current step that has passed: 0.005 s into a 0.02 s step gives 0.25, so a
    // quarter of the new pose and three quarters of the old one. A step length of zero or less
    // shows the body's own pose.
    float t = fixedDeltaTime > 0.0f ? elapsed / fixedDeltaTime : 1.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    for (InterpolationInfo2D* e = m_Interpolated.next; e != &m_Interpolated; e = e->next)
    {
        Rigidbody2D* owner = e->body;
        b2Body* body = owner->GetBody();
        if (e->disabled || owner->GetInterpolation() == 0 || !body || !body->IsAwake())
            continue;
        Transform& transform = owner->GetTransform();
        const Vector3f current = owner->GetBodyPosition();
        if (owner->GetInterpolation() == 1)
        {
            const Vector3f position = current * t + e->position * (1.0f - t);
            const Quaternionf rotation = Slerp(e->rotation, owner->GetBodyRotation(), t);
            transform.SetPositionAndRotation(position, rotation);
        }
        else if (owner->GetInterpolation() == 2)
        {
            const b2Vec2 v = body->GetLinearVelocity();
            // Uses the elapsed time itself, not the clamped share: at 4 units per second and 0.005
            // s the object is drawn 0.02 units ahead.
            const Vector3f position(current.x + v.x * elapsed, current.y + v.y * elapsed, current.z);
            const float angle = body->GetAngle() + body->GetAngularVelocity() * elapsed;
            transform.SetPositionAndRotation(position, EulerToQuaternion(Vector3f(0, 0, angle)));
        }
    }
    Physics2DSetHandlerBit(Rigidbody2D::GetClassIDStatic(), true);
    SetTransformMessageEnabled(true);
}

// Undoes DynamicUpdate before the next fixed steps, so that code running in them sees transforms
// at the simulated pose and not at the smoothed one.
void Physics2DManager::ResetInterpolations()
{
    for (InterpolationInfo2D* e = m_Interpolated.next; e != &m_Interpolated; e = e->next)
    {
        b2Body* body = e->body->GetBody();
        if (!body || !body->IsAwake())
            continue;
        e->body->GetTransform().SetPositionAndRotationSilently(e->body->GetBodyPosition(), e->body->GetBodyRotation());
    }
}

// Queries.

namespace
{
struct Physics2DDepthRange
{
    float minDepth, maxDepth;
};

// Gives an ordered range with infinite ends replaced by the largest float, the form the full-range
// tests below compare with. Swapped arguments are accepted: (5, -2) becomes -2 to 5.
Physics2DDepthRange NormalizeDepth(float minDepth, float maxDepth)
{
    const float big = std::numeric_limits<float>::max();
    if (minDepth == -std::numeric_limits<float>::infinity())
        minDepth = -big;
    if (maxDepth == std::numeric_limits<float>::infinity())
        maxDepth = big;
    if (!(minDepth < maxDepth))
        std::swap(minDepth, maxDepth);
    return {minDepth, maxDepth};
}

bool QueriesHitTriggers()
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    // Triggers are hit when there are no settings to say otherwise.
    return !settings || settings->GetRaycastsHitTriggers();
}

// The filter every query applies to a fixture the library reports.
Collider2D* QueryCandidate(b2Fixture* fixture, int layerMask, const Physics2DDepthRange& depth)
{
    if (fixture->IsSensor() && !QueriesHitTriggers())
        return nullptr;
    Collider2D* collider = Box2DAdapter::ColliderOf(fixture);
    if (!collider)
        return nullptr;
    Korva::GameObject* go = collider->GetGameObjectPtr();
    if (!go)
        return nullptr;
    // Both sides are bit masks: a query mask of 5 accepts an object whose mask is 4 and refuses
    // one whose mask is 2.
    if (!(uint32_t(layerMask) & go->GetLayerMask()))
        return nullptr;
    // Every finite depth lies in the full range: the world position is
    // only worked out when the range can leave a collider out.
    const float big = std::numeric_limits<float>::max();
    if (depth.minDepth <= -big && depth.maxDepth >= big)
        return collider;
    const float z = ColliderDepth2D(*collider);
    if (z < depth.minDepth || z > depth.maxDepth)
        return nullptr;
    return collider;
}

// A segment query from point1 to point2: the colliders holding point1 first
// (fraction 0), then every other collider the segment crosses, nearest first.
class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(const Vector2f& from, const Vector2f& to, int mask, Physics2DDepthRange range)
        : point1(from), point2(to), layerMask(mask), depth(range)
    {
    }

    // Appends the hits to out; returns their number.
    int RunQuery(std::vector<RaycastHit2DRecord>& out);

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        Collider2D* collider = QueryCandidate(fixture, layerMask, depth);
        // In Box2D, returning -1 skips this fixture and carries on. The ray is left at full
        // length, so something behind a filtered collider is still found.
        if (!collider)
            return -1.0f;
        // A collider can own several fixtures, and Box2D reports them in no set order, so an
        // existing hit is moved to the nearer point. A collider that already holds the start point
        // has fraction 0, which nothing can undercut.
        for (RaycastHit2DRecord& hit : results)
            if (hit.collider == collider)
            {
                if (fraction < hit.fraction)
                {
                    hit.point = Vector2f(point.x, point.y);
                    hit.normal = Vector2f(normal.x, normal.y);
                    hit.fraction = fraction;
                }
                return 1.0f;
            }
        RaycastHit2DRecord hit;
        hit.point = Vector2f(point.x, point.y);
        hit.normal = Vector2f(normal.x, normal.y);
        hit.fraction = fraction;
        hit.collider = collider;
        results.push_back(hit);
        // Returning 1 leaves the ray unclipped. Returning the fraction would drop colliders
        // farther away, and all of them are wanted.
        return 1.0f;
    }

    Vector2f point1, point2;
    int layerMask;
    Physics2DDepthRange depth;
    std::vector<RaycastHit2DRecord> results;
};

enum OverlapKind2D
{
    kOverlap2DPoint,
    kOverlap2DShape
};

// What an overlap query tests each candidate fixture against.
struct OverlapTest2D
{
    OverlapKind2D kind = kOverlap2DPoint;
    Vector2f point;
    // Given in world space and only borrowed: it has to outlive the query. Unused for the point
    // kind.
    const b2Shape* shape = nullptr;
};

// What the overlap filter reads of a fixture's collider, kept per
// broad-phase proxy: the fixture the proxy stood for when the record was
// made (a proxy id is reused by the next proxy made), the collider, its game
// object's transform and layer (no layer without a game object, which no
// query passes); two records to a cache line. A record counts only while the
// generation it was made in lasts (Physics2DProxyRecordsChanged).
struct ProxyRecord2D
{
    const b2Fixture* fixture = nullptr;
    Collider2D* collider = nullptr;
    const Transform* transform = nullptr;
    uint32_t layerMask = 0;
    uint32_t generation = 0;
};

// The broad phase hands a query's candidates over one at a time, as proxy
// ids; they are only gathered here.
class CandidateGather2D
{
public:
    explicit CandidateGather2D(std::vector<int32>& out) : proxies(out) {}
    bool QueryCallback(int32 proxyId)
    {
        proxies.push_back(proxyId);
        // Returning false would end the broad phase's search early.
        return true;
    }
    std::vector<int32>& proxies;
};

// An overlap query: the candidates in `box`, filtered as every query
// filters them (QueryCandidate) and tested against the shape or point,
// each collider once, nearest depth first (`out` starts empty). The filter
// reads the proxies' records (kept from query to query: the thread's own,
// as no query runs another) instead of the collider, game object and
// transform of each candidate, which are rarely in cache.
void CollectOverlaps(b2World& world, const b2AABB& box, const OverlapTest2D& test, int layerMask,
                     const Physics2DDepthRange& depth, std::vector<Collider2D*>& out)
{
    // Kept per thread so that their memory is reused from query to query; all but the records are
    // refilled each time.
    thread_local std::vector<int32> gathered;
    thread_local std::vector<ProxyRecord2D> records;
    thread_local std::vector<b2Fixture*> fixtureList;
    thread_local std::vector<const ProxyRecord2D*> candidates;
    thread_local std::vector<std::pair<float, Collider2D*>> keyed;
    gathered.clear();
    CandidateGather2D gather(gathered);
    const b2BroadPhase& broadPhase = world.GetContactManager().m_broadPhase;
    // The broad phase works with enlarged boxes, so it may report fixtures that do not touch the
    // query at all; the shape test further down decides.
    broadPhase.Query(&gather, box);
    const size_t count = gathered.size();
    // Grown before any record is pointed at.
    int32 highestProxy = -1;
    for (int32 proxyId : gathered)
        highestProxy = std::max(highestProxy, proxyId);
    // Proxy ids index the records directly. Growing later would move the vector and leave the
    // pointers in `candidates` dangling. With no candidates the highest id is -1 and the size
    // asked for is 0, so nothing grows.
    if (size_t(highestProxy + 1) > records.size())
        records.resize(size_t(highestProxy + 1));
    fixtureList.resize(count);
    candidates.resize(count);
    b2Fixture** fixtures = fixtureList.data();
    const ProxyRecord2D** kept = candidates.data();
    const uint32_t generation = s_ProxyRecordGeneration.load(std::memory_order_relaxed);
    int hitsTriggers = -1; // read on the first sensor only
    for (size_t i = 0; i < count; ++i)
    {
        const int32 proxyId = gathered[i];
        b2Fixture* fixture = static_cast<b2FixtureProxy*>(broadPhase.GetUserData(proxyId))->fixture;
        fixtures[i] = fixture;
        // The shape is read by the test at the end.
        __builtin_prefetch(fixture->GetShape());
        ProxyRecord2D& record = records[size_t(proxyId)];
        // Both tests are needed: the generation catches changes to the object, the fixture catches
        // a proxy id that has been given to another fixture.
        if (record.generation != generation || record.fixture != fixture)
        {
            // Emptied first, so that a collider without a game object ends up with no transform
            // and layer mask 0, and fails the layer test.
            record = ProxyRecord2D();
            record.fixture = fixture;
            record.generation = generation;
            record.collider = Box2DAdapter::ColliderOf(fixture);
            if (Korva::GameObject* owner = record.collider ? record.collider->GetGameObjectPtr() : nullptr)
            {
                record.transform = OwnerTransform2D(*owner);
                record.layerMask = owner->GetLayerMask();
            }
        }
        const ProxyRecord2D* candidate = &record;
        // Asked of the fixture each time and not kept in the record, so switching a collider to a
        // trigger needs no new generation.
        if (fixture->IsSensor())
        {
            if (hitsTriggers < 0)
                hitsTriggers = QueriesHitTriggers() ? 1 : 0;
            if (!hitsTriggers)
                candidate = nullptr;
        }
        if (candidate && (!candidate->collider || !(uint32_t(layerMask) & candidate->layerMask)))
            candidate = nullptr;
        // The depth is read by the depth filter or the sort.
        if (candidate && candidate->transform)
            __builtin_prefetch(&candidate->transform->GetLocalPosition());
        kept[i] = candidate;
    }
    // Every finite depth lies in the full range: the world position is
    // only worked out when the range can leave a collider out.
    const float big = std::numeric_limits<float>::max();
    if (!(depth.minDepth <= -big && depth.maxDepth >= big))
        for (size_t i = 0; i < count; ++i)
            if (kept[i])
            {
                const float z = kept[i]->transform ? kept[i]->transform->GetPosition().z : 0.0f;
                if (z < depth.minDepth || z > depth.maxDepth)
                    kept[i] = nullptr;
            }
    // The colliders met, each once; their records move along to the front.
    for (size_t i = 0; i < count; ++i)
    {
        if (!kept[i])
            continue;
        Collider2D* collider = kept[i]->collider;
        // A collider already found is not tested again. One whose earlier fixture missed is not in
        // `out`, so its other fixtures still get their turn.
        if (std::find(out.begin(), out.end(), collider) != out.end())
            continue;
        b2Fixture* fixture = fixtures[i];
        bool hit = false;
        if (test.kind == kOverlap2DPoint)
            hit = fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), b2Vec2(test.point.x, test.point.y));
        // Only an edge collider leaves fixtures out, and its fixtures are
        // edges: no other shape needs to ask.
        else if (fixture->GetType() != b2Shape::e_edge || collider->FixtureCountsForOverlap(fixture))
        {
            // The query shape is already in world coordinates, so its transform is the identity.
            b2Transform identity;
            identity.SetIdentity();
            hit = b2TestOverlap(test.shape, 0, fixture->GetShape(), 0, identity, fixture->GetBody()->GetTransform());
        }
        if (hit)
        {
            // Keeps kept[i] matched with out[i] for the sort. At most one hit is added per
            // candidate, so the write position does not pass i: hits at 2 and 5 move to 0 and 1.
            // This relies on `out` starting empty.
            kept[out.size()] = kept[i];
            out.push_back(collider);
        }
    }
    const size_t found = out.size();
    if (found < 2)
        return;
    // Each depth is a world position: worked out once per collider met,
    // not per comparison.
    keyed.resize(found);
    for (size_t i = 0; i < found; ++i)
        keyed[i] = std::make_pair(kept[i]->transform ? kept[i]->transform->GetPosition().z : 0.0f, out[i]);
    // Colliders of equal depth come out in no fixed order, as std::sort is not stable.
    std::sort(keyed.begin(), keyed.end(),
              [](const std::pair<float, Collider2D*>& a, const std::pair<float, Collider2D*>& b) {
                  return a.first < b.first;
              });
    for (size_t i = 0; i < found; ++i)
        out[i] = keyed[i].second;
}

// Sorts only the hits from `from` on, so results a caller had already gathered stay where they
// are.
void SortByFraction(std::vector<RaycastHit2DRecord>& hits, size_t from)
{
    std::sort(hits.begin() + long(from), hits.end(),
              [](const RaycastHit2DRecord& a, const RaycastHit2DRecord& b) { return a.fraction < b.fraction; });
}

// Returns the number copied, not the number found: 5 results and room for 3 give 3. A negative
// capacity counts as 0.
template <class T> int CopyToBuffer(const std::vector<T>& all, T* buffer, int capacity)
{
    const int count = std::min(int(all.size()), std::max(capacity, 0));
    for (int i = 0; i < count; ++i)
        buffer[i] = all[size_t(i)];
    return count;
}

void QueryPoint(const Vector2f& point, int layerMask, Physics2DDepthRange depth, std::vector<Collider2D*>& out)
{
    b2World* world = GetPhysics2DWorld();
    if (!world)
        return;
    OverlapTest2D test;
    test.kind = kOverlap2DPoint;
    test.point = point;
    b2AABB box;
    // A box of no size is enough, since the broad phase counts touching boxes as overlapping.
    box.lowerBound.Set(point.x, point.y);
    box.upperBound.Set(point.x, point.y);
    CollectOverlaps(*world, box, test, layerMask, depth, out);
}

int Raycast2DQuery::RunQuery(std::vector<RaycastHit2DRecord>& out)
{
    std::vector<Collider2D*> inside;
    QueryPoint(point1, layerMask, depth, inside);
    const float dx = point2.x - point1.x, dy = point2.y - point1.y;
    const float lengthSquared = dx * dx + dy * dy;
    // Compares the squared length, so a segment shorter than about 1.2e-7 counts as a point.
    // Box2D's ray cast needs a segment with length, so in that case only the colliders holding the
    // point are returned.
    const bool hasLength = lengthSquared > 1.4210855e-14f;
    Vector2f back(0, 0);
    if (hasLength)
    {
        const float length = std::sqrt(lengthSquared);
        // There is no surface to take a normal from inside a collider, so the hit faces back along
        // the ray; it is (0, 0) when the segment has no length.
        back = Vector2f(-dx / length, -dy / length);
    }
    results.clear();
    // Entered before the cast, so that ReportFixture finds these colliders and does not add them
    // again.
    for (Collider2D* c : inside)
    {
        RaycastHit2DRecord hit;
        hit.point = point1;
        hit.normal = back;
        hit.fraction = 0.0f;
        hit.collider = c;
        results.push_back(hit);
    }
    b2World* world = GetPhysics2DWorld();
    if (hasLength && world)
        world->RayCast(this, b2Vec2(point1.x, point1.y), b2Vec2(point2.x, point2.y));
    const size_t first = out.size();
    out.insert(out.end(), results.begin(), results.end());
    if (hasLength && world)
        SortByFraction(out, first);
    return int(results.size());
}
} // namespace

int Physics2DManager::LinecastAll(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth,
                                  float maxDepth, std::vector<RaycastHit2DRecord>& out)
{
    Raycast2DQuery(start, end, layerMask, NormalizeDepth(minDepth, maxDepth)).RunQuery(out);
    // Hits are appended, and the count covers the whole of `out`, including anything it held
    // before the call.
    return int(out.size());
}

int Physics2DManager::Linecast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth,
                               float maxDepth, RaycastHit2DRecord* buffer, int capacity)
{
    // Nothing could be returned, so the query is not run at all.
    if (capacity <= 0 || !buffer)
        return 0;
    std::vector<RaycastHit2DRecord> all;
    LinecastAll(start, end, layerMask, minDepth, maxDepth, all);
    return CopyToBuffer(all, buffer, capacity);
}

int Physics2DManager::RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask,
                                 float minDepth, float maxDepth, std::vector<RaycastHit2DRecord>& out)
{
    Vector2f dir = direction;
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    // The direction is normalized so that the distance is in world units. A zero direction is left
    // as it is, and the cast then shrinks to a point query at the origin.
    if (length > 0.0f)
        dir = Vector2f(dir.x / length, dir.y / length);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    // An infinite ray is cut to 100000 units, since an infinite end point could not be computed
    // with.
    const float reach = infinite ? 100000.0f : distance;
    const size_t first = out.size();
    Raycast2DQuery(origin, Vector2f(origin.x + dir.x * reach, origin.y + dir.y * reach), layerMask,
                   NormalizeDepth(minDepth, maxDepth))
        .RunQuery(out);
    // A fraction of an infinite ray means nothing, so it becomes a distance: a hit 250 units away
    // has fraction 0.0025, reported as 250. For a finite ray of 10 units, a hit at 2.5 stays 0.25.
    if (infinite)
        for (size_t i = first; i < out.size(); ++i)
            out[i].fraction *= 100000.0f;
    return int(out.size());
}

int Physics2DManager::Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask,
                              float minDepth, float maxDepth, RaycastHit2DRecord* buffer, int capacity)
{
    if (capacity <= 0 || !buffer)
        return 0;
    std::vector<RaycastHit2DRecord> all;
    RaycastAll(origin, direction, distance, layerMask, minDepth, maxDepth, all);
    return CopyToBuffer(all, buffer, capacity);
}

// Casts a 3D ray against flat colliders, each lying in the plane of its own z. The ray's shadow on
// the xy plane gives the colliders it could meet; each is then tested at the point where the ray
// crosses its plane. Hits come out in the order the ray reaches them, and `out` is cleared first.
int Physics2DManager::GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, float distance,
                                            int layerMask, std::vector<RaycastHit2DRecord>& out)
{
    out.clear();
    const float m = Magnitude(direction);
    const Vector3f dir = m > 0.0f ? direction / m : direction;
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float length = infinite ? 100000.0f : distance;
    // Turns a length along the ray into the reported fraction; for an infinite ray the length
    // itself is reported. A distance of 0 makes this infinite, but the depth test below returns
    // before it is used.
    const float scale = infinite ? 1.0f : 1.0f / distance;
    const Vector3f end = origin + dir * length;
    // A ray that stays at one depth crosses no collider's plane.
    if (std::fabs(origin.z - end.z) < 1e-6f)
        return 0;
    std::vector<RaycastHit2DRecord> hits;
    // The two depths serve as the depth range, which leaves out colliders before the start or
    // beyond the end. A ray straight along z has a shadow without length, so only colliders over
    // that one point are taken.
    Raycast2DQuery(Vector2f(origin.x, origin.y), Vector2f(end.x, end.y), layerMask, NormalizeDepth(origin.z, end.z))
        .RunQuery(hits);
    const bool ascending = end.z > origin.z;
    std::sort(hits.begin(), hits.end(), [ascending](const RaycastHit2DRecord& a, const RaycastHit2DRecord& b) {
        const float da = ColliderDepth2D(*a.collider), db = ColliderDepth2D(*b.collider);
        // Nearest along the ray, so the order turns round when the ray runs towards lower z.
        return ascending ? da < db : da > db;
    });
    for (const RaycastHit2DRecord& hit : hits)
    {
        // Guards the division below. A long ray can pass the earlier depth test with a tiny slope:
        // 5e-7 over 100000 units still changes the depth by 0.05.
        if (std::fabs(dir.z) < 1e-6f)
            continue;
        // From z = -10 with dir.z = 1, a collider at depth 0 gives t = 10; on a ray of distance 40
        // that is reported as 0.25.
        const float t = (ColliderDepth2D(*hit.collider) - origin.z) / dir.z;
        if (!(t > 0.0f))
            continue;
        const Vector2f p(origin.x + dir.x * t, origin.y + dir.y * t);
        // The shadow may cross a collider that the ray passes above or below, so the actual
        // crossing point decides.
        if (!hit.collider->OverlapPoint(p))
            continue;
        RaycastHit2DRecord r;
        r.point = p;
        r.normal = hit.normal;
        r.fraction = t * scale;
        r.collider = hit.collider;
        out.push_back(r);
    }
    return int(out.size());
}

int Physics2DManager::GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance,
                                         int layerMask, RaycastHit2DRecord* buffer, int capacity)
{
    if (capacity <= 0 || !buffer)
        return 0;
    std::vector<RaycastHit2DRecord> all;
    GetRayIntersectionAll(origin, direction, distance, layerMask, all);
    return CopyToBuffer(all, buffer, capacity);
}

int Physics2DManager::OverlapPointAll(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                                      std::vector<Collider2D*>& out)
{
    out.clear();
    QueryPoint(point, layerMask, NormalizeDepth(minDepth, maxDepth), out);
    return int(out.size());
}

int Physics2DManager::OverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                                   Collider2D** buffer, int capacity)
{
    std::vector<Collider2D*> all;
    OverlapPointAll(point, layerMask, minDepth, maxDepth, all);
    // A missing buffer gives 0, and a capacity of zero or less does too, through CopyToBuffer.
    return buffer ? CopyToBuffer(all, buffer, capacity) : 0;
}

int Physics2DManager::OverlapCircleAll(const Vector2f& centre, float radius, int layerMask, float minDepth,
                                       float maxDepth, std::vector<Collider2D*>& out)
{
    out.clear();
    // A radius this small, or a negative one, is treated as a point. The depths are passed on as
    // given, since OverlapPointAll normalizes them itself.
    if (radius < 1e-5f)
        return OverlapPointAll(centre, layerMask, minDepth, maxDepth, out);
    b2World* world = GetPhysics2DWorld();
    if (!world)
        return 0;
    b2CircleShape circle;
    // The centre goes into the shape itself, as overlap shapes are tested in world coordinates.
    circle.m_p.Set(centre.x, centre.y);
    circle.m_radius = radius;
    OverlapTest2D test;
    test.kind = kOverlap2DShape;
    test.shape = &circle;
    b2AABB box;
    box.lowerBound.Set(centre.x - radius, centre.y - radius);
    box.upperBound.Set(centre.x + radius, centre.y + radius);
    CollectOverlaps(*world, box, test, layerMask, NormalizeDepth(minDepth, maxDepth), out);
    return int(out.size());
}

int Physics2DManager::OverlapCircle(const Vector2f& centre, float radius, int layerMask, float minDepth,
                                    float maxDepth, Collider2D** buffer, int capacity)
{
    std::vector<Collider2D*> all;
    OverlapCircleAll(centre, radius, layerMask, minDepth, maxDepth, all);
    return buffer ? CopyToBuffer(all, buffer, capacity) : 0;
}

int Physics2DManager::OverlapAreaAll(const Vector2f& a, const Vector2f& b, int layerMask, float minDepth,
                                     float maxDepth, std::vector<Collider2D*>& out)
{
    out.clear();
    b2World* world = GetPhysics2DWorld();
    if (!world)
        return 0;
    // NaN or infinity would spoil the min and max below, so such an area meets nothing.
    for (float v : {a.x, a.y, b.x, b.y})
        if (!std::isfinite(v))
            return 0;
    // The two points may be any opposite corners: (3, 0) and (1, 2) give lower (1, 0) and upper
    // (3, 2). The corner list then runs counter-clockwise, the order Box2D uses for polygons.
    const Vector2f lower(std::min(a.x, b.x), std::min(a.y, b.y));
    const Vector2f upper(std::max(a.x, b.x), std::max(a.y, b.y));
    const Vector2f corners[4] = {lower, Vector2f(upper.x, lower.y), upper, Vector2f(lower.x, upper.y)};
    // A box without area cannot be built as a polygon: it meets nothing.
    b2PolygonShape box;
    if (!Box2DAdapter::SetValidatedPolygon(box, corners, 4))
        return 0;
    OverlapTest2D test;
    test.kind = kOverlap2DShape;
    test.shape = &box;
    b2AABB bounds;
    bounds.lowerBound.Set(lower.x, lower.y);
    bounds.upperBound.Set(upper.x, upper.y);
    CollectOverlaps(*world, bounds, test, layerMask, NormalizeDepth(minDepth, maxDepth), out);
    return int(out.size());
}

int Physics2DManager::OverlapArea(const Vector2f& a, const Vector2f& b, int layerMask, float minDepth, float maxDepth,
                                  Collider2D** buffer, int capacity)
{
    std::vector<Collider2D*> all;
    OverlapAreaAll(a, b, layerMask, minDepth, maxDepth, all);
    return buffer ? CopyToBuffer(all, buffer, capacity) : 0;
}
