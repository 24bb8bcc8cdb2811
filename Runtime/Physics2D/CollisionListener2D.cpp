/*
 * Gathers Box2D contact callbacks into one record per pair of colliders and later turns the
 * records into enter, stay and exit messages. The callbacks only change records; ReportCollisions
 * then walks the table, messages both sides and either moves a record on to staying or drops it.
 * The records sit in an open-addressing hash table where erasing leaves a marker and resizing
 * waits for the next insert, so slots hold still while a walk erases. Home slots come from
 * instance IDs read through the collider pointers, so a collider's records must be erased before
 * it is freed.
 */
#include "Runtime/Physics2D/CollisionListener2D.h"

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

// The arithmetic is unsigned and wraps. The result depends on the argument order, so a pair must
// be put in order before it is hashed.
uint32_t HashColliderPair2D(uint32_t a, uint32_t b)
{
    uint32_t h = a + (a << 12) + 0x7ED55D16u;
    h = b ^ h ^ (h >> 19) ^ 0xC761C23Cu;
    h = h + (h << 5);
    h = (h + 0xE9F8CC1Du) ^ ((h + 0x165667B1u) << 9);
    return h;
}

// The lower instance ID goes first, so both orders of a pair give one key: IDs 12 and 5 give (5,
// 12) either way. With a null side the order is left as passed.
ColliderPair2D MakeColliderPair2D(Collider2D* a, Collider2D* b)
{
    ColliderPair2D key;
    if (a && b && b->GetInstanceID() < a->GetInstanceID())
        std::swap(a, b);
    key.first = a;
    key.second = b;
    return key;
}

// The table.

ColliderPair2D ContactTable2D::ErasedKey()
{
    // All-ones pointers are no collider's address, so no real key equals this marker. It may be
    // compared but never dereferenced.
    ColliderPair2D key;
    key.first = reinterpret_cast<Collider2D*>(~uintptr_t(0));
    key.second = reinterpret_cast<Collider2D*>(~uintptr_t(0));
    return key;
}

bool ContactTable2D::IsErased(const ColliderPair2D& k)
{
    return k == ErasedKey();
}

size_t ContactTable2D::HomeOf(const ColliderPair2D& key) const
{
    // Both colliders are read here, so neither may be null, freed or the erased marker. The mask
    // stands in for a modulo and needs a power-of-two bucket count.
    const uint32_t a = uint32_t(key.first->GetInstanceID());
    const uint32_t b = uint32_t(key.second->GetInstanceID());
    return size_t(HashColliderPair2D(a, b)) & (m_Slots.size() - 1);
}

Collision2DRecord* ContactTable2D::Find(const ColliderPair2D& key)
{
    if (!key.first || !key.second)
        return nullptr;
    const size_t mask = m_Slots.size() - 1;
    size_t at = HomeOf(key);
    // The growing step gives offsets 0, 1, 3, 6 from the home slot. With a power-of-two size this
    // reaches every slot once, so the bound ends the search even if no slot is empty.
    for (size_t step = 1; step <= m_Slots.size(); ++step)
    {
        Slot& slot = m_Slots[at];
        // Only an empty slot ends the chain; erased ones are passed over, since the key may lie
        // beyond them.
        if (IsEmpty(slot.key))
            return nullptr;
        if (slot.key == key)
            return &slot.value;
        at = (at + step) & mask;
    }
    return nullptr;
}

void ContactTable2D::Rebuild(size_t buckets)
{
    std::vector<Slot> old;
    old.swap(m_Slots);
    m_Slots.assign(buckets, Slot());
    m_Live = 0;
    m_Erased = 0;
    const size_t mask = buckets - 1;
    for (Slot& slot : old)
    {
        // Markers are not carried over; HomeOf would read through their invalid pointers.
        if (IsEmpty(slot.key) || IsErased(slot.key))
            continue;
        size_t at = HomeOf(slot.key);
        // Old keys are distinct, so finding an empty slot is enough. The new size must leave one
        // free or this never ends.
        for (size_t step = 1; !IsEmpty(m_Slots[at].key); ++step)
            at = (at + step) & mask;
        m_Slots[at] = slot;
        ++m_Live;
    }
}

void ContactTable2D::PrepareInsert()
{
    // Halves the table while it is under a fifth full: 12 live records in 64 buckets go to 32 (60
    // < 64), then stop (60 >= 32), if the minimum allows.
    if (m_MayShrink)
    {
        m_MayShrink = false;
        size_t buckets = m_Slots.size();
        while (buckets > kMinBuckets && m_Live * 5 < buckets)
            buckets /= 2;
        if (buckets != m_Slots.size())
            Rebuild(buckets);
    }
    const size_t occupied = m_Live + m_Erased;
    // Markers count as occupied because they lengthen searches, but the new size is chosen from
    // live records alone. With 20 live and 12 erased in 64 buckets, 33 > 32 forces a rebuild that
    // can keep 64 buckets and just clears the markers.
    if (occupied + 1 > m_Slots.size() / 2)
    {
        size_t buckets = kMinBuckets;
        while (buckets / 2 <= occupied + 1 - m_Erased)
            buckets *= 2;
        Rebuild(buckets);
    }
}

// Returns the stored record if the key is present, else a fresh default one. The reference holds
// only until the next insert, which may rebuild the table.
Collision2DRecord& ContactTable2D::Insert(const ColliderPair2D& key)
{
    PrepareInsert();
    const size_t mask = m_Slots.size() - 1;
    size_t at = HomeOf(key);
    size_t erased = m_Slots.size();
    for (size_t step = 1;; ++step)
    {
        Slot& slot = m_Slots[at];
        if (IsEmpty(slot.key))
            break;
        if (slot.key == key)
            return slot.value;
        // The first marker is only remembered for reuse; the search must still reach an empty slot
        // to prove the key is not stored further on.
        if (IsErased(slot.key) && erased == m_Slots.size())
            erased = at;
        at = (at + step) & mask;
    }
    if (erased != m_Slots.size())
    {
        at = erased;
        --m_Erased;
    }
    m_Slots[at].key = key;
    m_Slots[at].value = Collision2DRecord();
    ++m_Live;
    return m_Slots[at].value;
}

// Ignores a slot already empty or erased, so the counts never drop twice. Writing an empty key
// instead of the marker would cut off keys stored further along the chain.
void ContactTable2D::EraseAt(size_t slot)
{
    if (slot >= m_Slots.size() || IsEmpty(m_Slots[slot].key) || IsErased(m_Slots[slot].key))
        return;
    m_Slots[slot].key = ErasedKey();
    m_Slots[slot].value = Collision2DRecord();
    --m_Live;
    ++m_Erased;
    m_MayShrink = true;
}

size_t ContactTable2D::NextLive(size_t from) const
{
    while (from < m_Slots.size() && (IsEmpty(m_Slots[from].key) || IsErased(m_Slots[from].key)))
        ++from;
    return from;
}

void ContactTable2D::Clear()
{
    m_Slots.assign(kMinBuckets, Slot());
    m_Live = 0;
    m_Erased = 0;
    m_MayShrink = false;
}

// The listener.

namespace
{
bool CollisionListener2DSideAlive(const Collider2D* collider)
{
    return collider && collider->GetEnabled() && collider->GetGameObjectPtr() &&
           collider->GetGameObjectPtr()->IsActiveInHierarchy();
}

// Adds the spin about the center of mass to the linear velocity: at 2 rad/s, a point 3 units to
// the right gains (0, 6).
b2Vec2 CollisionListener2DPointVelocity(const b2Body* body, const b2Vec2& p)
{
    if (!body)
        return b2Vec2(0, 0);
    const b2Vec2 v = body->GetLinearVelocity();
    const float w = body->GetAngularVelocity();
    const b2Vec2 c = body->GetWorldCenter();
    return b2Vec2(v.x - w * (p.y - c.y), v.y + w * (p.x - c.x));
}
} // namespace

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    Collider2D* a = Box2DAdapter::ColliderOf(contact->GetFixtureA());
    Collider2D* b = Box2DAdapter::ColliderOf(contact->GetFixtureB());
    if (!a || !b)
        return;
    const ColliderPair2D key = MakeColliderPair2D(a, b);
    if (Collision2DRecord* r = m_Table.Find(key))
    {
        ++r->touchCount;
        // A pair that parts and meets again before the exit was reported goes on as staying, with
        // no exit message.
        r->state = r->state == kContact2DExited ? kContact2DStaying : kContact2DEntered;
        return;
    }
    Collision2DRecord& r = m_Table.Insert(key);
    r.rigidbodyA = a->GetAttachedRigidbody();
    r.rigidbodyB = b->GetAttachedRigidbody();
    r.colliderA = a;
    r.colliderB = b;
    r.touchCount = 1;
    r.state = kContact2DEntered;
    // One sensor fixture is enough to make the pair a trigger; this is settled when the record is
    // made.
    r.trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    if (m_InReport)
        return;
    Collider2D* a = Box2DAdapter::ColliderOf(contact->GetFixtureA());
    Collider2D* b = Box2DAdapter::ColliderOf(contact->GetFixtureB());
    if (!a || !b)
        return;
    Collision2DRecord* r = m_Table.Find(MakeColliderPair2D(a, b));
    if (!r)
        return;
    // Colliders may own several fixtures, so the pair parts only when its last fixture contact
    // ends.
    if (--r->touchCount > 0)
        return;
    r->touchCount = 0;
    // If either side is disabled or inactive, the record is marked to be dropped without an exit
    // message.
    r->state = CollisionListener2DSideAlive(r->colliderA) && CollisionListener2DSideAlive(r->colliderB)
                   ? kContact2DExited
                   : kContact2DNone;
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    Collider2D* a = Box2DAdapter::ColliderOf(contact->GetFixtureA());
    Collider2D* b = Box2DAdapter::ColliderOf(contact->GetFixtureB());
    if (!a || !b)
        return;
    Collision2DRecord* r = m_Table.Find(MakeColliderPair2D(a, b));
    // Contact details are taken only while the enter is pending; later stay and exit messages
    // carry the same values.
    if (!r || r->state != kContact2DEntered)
        return;
    const b2Manifold* manifold = contact->GetManifold();
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    b2WorldManifold world;
    world.Initialize(manifold, fa->GetBody()->GetTransform(), fa->GetShape()->m_radius, fb->GetBody()->GetTransform(),
                     fb->GetShape()->m_radius);
    // The record's sides follow the contact that made it; a later contact
    // of the pair may name them the other way round.
    const bool same = r->colliderA == a;
    const float sign = same ? 1.0f : -1.0f;
    r->pointCount = manifold->pointCount;
    r->normal = Vector2f(world.normal.x * sign, world.normal.y * sign);
    for (int i = 0; i < manifold->pointCount && i < 2; ++i)
        r->points[i] = Vector2f(world.points[i].x, world.points[i].y);
    if (manifold->pointCount > 0)
    {
        const b2Body* bodyA = (same ? fa : fb)->GetBody();
        const b2Body* bodyB = (same ? fb : fa)->GetBody();
        const b2Vec2 va = CollisionListener2DPointVelocity(bodyA, world.points[0]);
        const b2Vec2 vb = CollisionListener2DPointVelocity(bodyB, world.points[0]);
        // Velocity of side B relative to side A at the first contact point, in the record's order
        // of sides.
        r->relativeVelocity = Vector2f(vb.x - va.x, vb.y - va.y);
    }
}

void CollisionListener2D::ReportCollisions()
{
    m_InReport = true;
    for (size_t slot = m_Table.NextLive(0); slot < m_Table.BucketCount();)
    {
        const size_t next = m_Table.NextLive(slot + 1);
        Collision2DRecord& live = m_Table.ValueAt(slot);
        if (live.state == kContact2DNone)
        {
            m_Table.EraseAt(slot);
            slot = next;
            continue;
        }
        // Handlers may erase or change the record; the messages carry a
        // copy so that both sides see the pair as it was reported.
        Collision2DRecord record = live;
        Collider2D* a = record.colliderA;
        Collider2D* b = record.colliderB;
        if (record.trigger)
        {
            const MessageRecord& message = record.state == kContact2DEntered  ? kTriggerEnter2D
                                           : record.state == kContact2DExited ? kTriggerExit2D
                                                                              : kTriggerStay2D;
            MessageArgument toA = MessageArgument::FromObject(b, Collider2D::GetClassIDStatic());
            a->SendMessageToGameObject(message, toA);
            MessageArgument toB = MessageArgument::FromObject(a, Collider2D::GetClassIDStatic());
            b->SendMessageToGameObject(message, toB);
        }
        else
        {
            const MessageRecord& message = record.state == kContact2DEntered  ? kCollisionEnter2D
                                           : record.state == kContact2DExited ? kCollisionExit2D
                                                                              : kCollisionStay2D;
            // Both sides get the same local record, told apart by this flag. The pointer is valid
            // only during the call, so a handler must copy what it keeps.
            record.flipped = true;
            MessageArgument toA(kCollision2DParameter, reinterpret_cast<intptr_t>(&record));
            a->SendMessageToGameObject(message, toA);
            record.flipped = false;
            MessageArgument toB(kCollision2DParameter, reinterpret_cast<intptr_t>(&record));
            b->SendMessageToGameObject(message, toB);
        }
        // The state is read again because handlers may have changed it. If the slot was already
        // erased, EraseAt does nothing.
        Collision2DRecord& after = m_Table.ValueAt(slot);
        if (after.state == kContact2DEntered || after.state == kContact2DStaying)
            after.state = kContact2DStaying;
        else
            m_Table.EraseAt(slot);
        slot = next;
    }
    m_InReport = false;
}

// Sends nothing itself: unless a contact callback changes the state first, the next report erases
// these records silently.
void CollisionListener2D::InvalidateColliderContacts(Collider2D* collider)
{
    for (size_t slot = m_Table.NextLive(0); slot < m_Table.BucketCount(); slot = m_Table.NextLive(slot + 1))
    {
        const ColliderPair2D& key = m_Table.KeyAt(slot);
        if (key.first == collider || key.second == collider)
            m_Table.ValueAt(slot).state = kContact2DNone;
    }
}

// Erases at once, also without messages, so no later rebuild hashes a key through this collider.
void CollisionListener2D::DestroyColliderContacts(Collider2D* collider)
{
    for (size_t slot = m_Table.NextLive(0); slot < m_Table.BucketCount(); slot = m_Table.NextLive(slot + 1))
    {
        const ColliderPair2D& key = m_Table.KeyAt(slot);
        if (key.first == collider || key.second == collider)
            m_Table.EraseAt(slot);
    }
}
