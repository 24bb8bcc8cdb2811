#pragma once

// The one place that speaks to the installed Box2D (the 2.4 series). The 2D
// components were designed against the older series' vocabulary (rope
// joints, spring frequency and damping, chains without ghost vertices,
// pointer user data, "active" bodies); every difference is absorbed here so
// that the rest of the module never depends on which series is installed.

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Math/Vector2.h"

class Collider2D;
class Rigidbody2D;
class Joint2D;

namespace Box2DAdapter
{
// Values on their way to the library: it asserts on values that are not
// numbers, or spreads them through the world, so a NaN keeps the value held
// before and a vector that is not finite is not passed on.
inline float ClampKeepingNaN(float v, float lo, float hi, float keep)
{
    return std::isnan(v) ? keep : std::clamp(v, lo, hi);
}
inline bool IsFiniteVector(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
// Shape coordinates the library's mass sums hold: at most 1e6 from the
// body's origin per axis, the bound polygon points keep (squared length
// 1e12); false for NaN.
inline bool IsWithinShapeRange(const Vector2f& v)
{
    return std::fabs(v.x) <= 1e6f && std::fabs(v.y) <= 1e6f;
}

// User data: the library holds a word per object; ours is the owning
// component (null for the ground body).
inline Collider2D* ColliderOf(const b2Fixture* fixture)
{
    return fixture ? reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer) : nullptr;
}
inline void SetOwner(b2FixtureDef& def, Collider2D* collider)
{
    def.userData.pointer = reinterpret_cast<uintptr_t>(collider);
}
inline Rigidbody2D* RigidbodyOf(const b2Body* body)
{
    return body ? reinterpret_cast<Rigidbody2D*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}
inline void SetOwner(b2BodyDef& def, Rigidbody2D* body)
{
    def.userData.pointer = reinterpret_cast<uintptr_t>(body);
}
inline Joint2D* JointOf(const b2Joint* joint)
{
    return joint ? reinterpret_cast<Joint2D*>(const_cast<b2Joint*>(joint)->GetUserData().pointer) : nullptr;
}
inline void SetOwner(b2JointDef& def, Joint2D* joint)
{
    def.userData.pointer = reinterpret_cast<uintptr_t>(joint);
}

// A body that takes part in the simulation ("active" in the older series,
// "enabled" now).
inline void SetBodyActive(b2BodyDef& def, bool active)
{
    def.enabled = active;
}

// A rope: the anchors stay at most maxLength apart and may come closer
// freely. The distance joint with a zero lower limit, the upper limit at
// maxLength and no spring does exactly that.
void FillRope(b2DistanceJointDef& def, float maxLength);
void SetRopeMaxLength(b2Joint* joint, float maxLength);

// A spring of rest length `length`. The older series took a frequency (Hz)
// and a damping ratio; the library now takes a stiffness and a damping
// coefficient, computed once from the masses of the two bodies when the
// joint is made (or when frequency or damping change). A frequency of 0 is
// a rigid rod of that length.
void FillSpring(b2DistanceJointDef& def, float length, float frequency, float dampingRatio);
void SetSpringLength(b2Joint* joint, float length);
void SetSpringFrequencyAndDamping(b2Joint* joint, float frequency, float dampingRatio);

// Limits go to the library lowest first: its setters require lower <= upper.
void SetRevoluteLimits(b2Joint* joint, float lower, float upper);
void SetPrismaticLimits(b2Joint* joint, float lower, float upper);
void OrderLimits(float& lower, float& upper);

// Edges collide from both sides. A polyline becomes one two-sided edge
// shape per segment (the chain shape of the library is one-sided and needs
// ghost vertices at its ends); the edge collider keeps its single-shape
// rules itself.
b2EdgeShape MakeTwoSidedEdge(const Vector2f& a, const Vector2f& b);

// Whether the library can build a convex polygon from the points (3 to 8 of
// them, a hull of at least three points with a positive finite area). The
// library asserts on fewer than three points and falls back to a unit box
// for a degenerate hull; a polygon is therefore validated before it is set.
bool IsValidPolygonShape2D(const Vector2f* points, int count);
// Sets the polygon after validating it; false (shape untouched) when the
// points cannot make one.
bool SetValidatedPolygon(b2PolygonShape& shape, const Vector2f* points, int count);
} // namespace Box2DAdapter
