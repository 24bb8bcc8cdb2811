#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Physics2D/Box2DAdapter.h"

class Collider2D;
class Rigidbody2D;

// The contact states of a pair of colliders.
enum Collision2DState
{
    kContact2DNone = 0,
    kContact2DEntered = 1,
    kContact2DExited = 2,
    kContact2DStaying = 3,
};

// One touching pair of colliders: what the collision and trigger messages
// report. The message argument of the collision messages points at it.
struct Collision2DRecord
{
    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    int32_t pointCount = 0;
    int32_t touchCount = 0;
    Vector2f normal;
    Vector2f points[2];
    Vector2f relativeVelocity;
    int32_t state = kContact2DNone;
    bool flipped = false;
    bool trigger = false;
};

// The key of a record: the collider with the lower instance id first.
struct ColliderPair2D
{
    Collider2D* first = nullptr;
    Collider2D* second = nullptr;
    bool operator==(const ColliderPair2D& o) const { return first == o.first && second == o.second; }
};

uint32_t HashColliderPair2D(uint32_t a, uint32_t b);

// An open-addressing table of pair records: power-of-two buckets (at least
// 32), the (null, null) key for empty slots and all-ones pointers for
// erased ones, triangular probing, shrink-then-grow before each insert.
// Erasing only marks slots, so iteration positions stay valid while a walk
// erases records.
class ContactTable2D
{
public:
    static const size_t kMinBuckets = 32;
    ContactTable2D() { m_Slots.resize(kMinBuckets); }

    Collision2DRecord* Find(const ColliderPair2D& key);
    Collision2DRecord& Insert(const ColliderPair2D& key);
    void EraseAt(size_t slot);
    size_t BucketCount() const { return m_Slots.size(); }
    size_t Size() const { return m_Live; }
    // The first live slot at or after `from`, or BucketCount().
    size_t NextLive(size_t from) const;
    const ColliderPair2D& KeyAt(size_t slot) const { return m_Slots[slot].key; }
    Collision2DRecord& ValueAt(size_t slot) { return m_Slots[slot].value; }
    void Clear();

private:
    struct Slot
    {
        ColliderPair2D key;
        Collision2DRecord value;
    };
    static bool IsEmpty(const ColliderPair2D& k) { return !k.first && !k.second; }
    static bool IsErased(const ColliderPair2D& k);
    static ColliderPair2D ErasedKey();
    size_t HomeOf(const ColliderPair2D& key) const;
    void Rebuild(size_t buckets);
    void PrepareInsert();

    std::vector<Slot> m_Slots;
    size_t m_Live = 0;
    size_t m_Erased = 0;
    bool m_MayShrink = false;
};

// The world's contact listener: folds the library's contact callbacks into
// one record per collider pair and, after the step, sends the messages.
class CollisionListener2D : public b2ContactListener
{
public:
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    void ReportCollisions();
    void InvalidateColliderContacts(Collider2D* collider);
    void DestroyColliderContacts(Collider2D* collider);
    void Clear() { m_Table.Clear(); }

    ContactTable2D& GetTable() { return m_Table; }

private:
    ContactTable2D m_Table;
    bool m_InReport = false;
};

// The key of the pair of two colliders.
ColliderPair2D MakeColliderPair2D(Collider2D* a, Collider2D* b);
