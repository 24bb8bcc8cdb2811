#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

class Collider2D;
class Rigidbody2D;

// The module interface the engine publishes (the module slot): the three
// operations the player loop's hooks reach.
class IPhysics2D
{
public:
    virtual ~IPhysics2D() {}
    virtual void FixedUpdate() = 0;
    virtual void DynamicUpdate() = 0;
    virtual void ResetInterpolations() = 0;
};

// The pose of an interpolated body before the last fixed step.
struct InterpolationInfo2D
{
    InterpolationInfo2D* prev = this;
    InterpolationInfo2D* next = this;
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    Rigidbody2D* body = nullptr;
    int32_t disabled = 1;

    void Unlink()
    {
        prev->next = next;
        next->prev = prev;
        prev = next = this;
    }
};

// The hit of a line, ray or 3D-ray query. The managed record of the same
// role is laid out by the runtime; the bindings copy field by field.
struct RaycastHit2DRecord
{
    Vector2f point;
    Vector2f normal;
    float fraction = 0.0f;
    Collider2D* collider = nullptr;
};

// Steps the world in the fixed step, writes the simulated poses back,
// reports contacts, smooths interpolated bodies and answers the queries.
class Physics2DManager : public IPhysics2D
{
public:
    Physics2DManager();
    ~Physics2DManager() override;

    void FixedUpdate() override;
    void DynamicUpdate() override;
    void ResetInterpolations() override;
    // The smoothing of a frame `elapsed` seconds after the last fixed step.
    void DynamicUpdateAt(double elapsed, float fixedDeltaTime);

    void SetTransformMessageEnabled(bool enabled);
    bool IsTransformMessageEnabled() const { return m_TransformMessagesEnabled; }
    void InvalidateColliderContacts(Collider2D* collider);
    void DestroyColliderContacts(Collider2D* collider);

    void AddInterpolation(InterpolationInfo2D& entry);

    // Queries: the buffer forms write at most `capacity` results (sorted)
    // and return how many; the array forms return the full result count.
    int Linecast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                 RaycastHit2DRecord* buffer, int capacity);
    int LinecastAll(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                    std::vector<RaycastHit2DRecord>& out);
    int Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
                float maxDepth, RaycastHit2DRecord* buffer, int capacity);
    int RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
                   float maxDepth, std::vector<RaycastHit2DRecord>& out);
    int GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                           RaycastHit2DRecord* buffer, int capacity);
    int GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                              std::vector<RaycastHit2DRecord>& out);
    int OverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth, Collider2D** buffer,
                     int capacity);
    int OverlapPointAll(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                        std::vector<Collider2D*>& out);
    int OverlapCircle(const Vector2f& centre, float radius, int layerMask, float minDepth, float maxDepth,
                      Collider2D** buffer, int capacity);
    int OverlapCircleAll(const Vector2f& centre, float radius, int layerMask, float minDepth, float maxDepth,
                         std::vector<Collider2D*>& out);
    int OverlapArea(const Vector2f& a, const Vector2f& b, int layerMask, float minDepth, float maxDepth,
                    Collider2D** buffer, int capacity);
    int OverlapAreaAll(const Vector2f& a, const Vector2f& b, int layerMask, float minDepth, float maxDepth,
                       std::vector<Collider2D*>& out);

private:
    std::vector<int> m_ColliderClassIDs;
    bool m_TransformMessagesEnabled = true;
    InterpolationInfo2D m_Interpolated;
};

// The module record: the manager, the world, its ground body, the contact
// listener and the contact filter.
struct Physics2DState
{
    Physics2DManager* manager = nullptr;
    b2World* world = nullptr;
    b2Body* groundBody = nullptr;
    CollisionListener2D listener;
    ContactFilter2D filter;

    void Initialize();
    void Cleanup();
};

Physics2DState& GetPhysics2DState();
Physics2DManager* GetPhysics2DManager();
b2World* GetPhysics2DWorld();
b2Body* GetPhysics2DGroundBody();

// The class callbacks of the settings class: create and destroy the module.
void InitializePhysics2D();
void CleanupPhysics2D();

// The depth of a collider: the z of its game object's world position.
float ColliderDepth2D(const Collider2D& collider);

// The overlap queries keep, per broad-phase proxy, what their filter reads
// of the fixture's collider (its game object, transform and layer). Every
// change that can make a kept record wrong (a fixture made or destroyed, a
// layer changed, a new world) calls this, and every record kept before is
// read again on its next use.
void Physics2DProxyRecordsChanged();
