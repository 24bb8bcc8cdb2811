/*
 * Translates rope, spring, limit and polygon requests into the terms of the installed Box2D. The
 * Fill functions prepare a definition before the joint exists; the Set functions work on a live
 * joint and return without effect when it is null or of another type. FillSpring needs bodyA and
 * bodyB already set in the definition, since the stiffness is derived from their masses.
 * SetValidatedPolygon runs IsValidPolygonShape2D first, so refused points never reach
 * b2PolygonShape::Set.
 */
#include "Runtime/Physics2D/Box2DAdapter.h"

#include <cmath>
#include <utility>

namespace Box2DAdapter
{
void FillRope(b2DistanceJointDef& def, float maxLength)
{
    def.length = maxLength;
    def.minLength = 0.0f;
    def.maxLength = maxLength;
    def.stiffness = 0.0f;
    def.damping = 0.0f;
}

void SetRopeMaxLength(b2Joint* joint, float maxLength)
{
    if (!joint || joint->GetType() != e_distanceJoint)
        return;
    b2DistanceJoint* distance = static_cast<b2DistanceJoint*>(joint);
    // The lower limit goes first because Box2D does not let the upper limit drop below it.
    distance->SetMinLength(0.0f);
    distance->SetLength(maxLength);
    distance->SetMaxLength(maxLength);
}

namespace
{
void SpringCoefficients(float frequency, float dampingRatio, const b2Body* a, const b2Body* b, float& stiffness,
                        float& damping)
{
    // Both stay 0 without a positive frequency or without both bodies, which to Box2D means a
    // joint without a spring.
    stiffness = 0.0f;
    damping = 0.0f;
    if (frequency > 0.0f && a && b)
        b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
}

void ApplySpringRange(b2DistanceJoint* joint, float length, bool soft)
{
    // A spring may stretch and compress freely; without a frequency it is a
    // rod: both limits at the rest length.
    joint->SetLength(length);
    joint->SetMinLength(soft ? 0.0f : length);
    joint->SetMaxLength(soft ? b2_maxFloat : length);
}
} // namespace

void FillSpring(b2DistanceJointDef& def, float length, float frequency, float dampingRatio)
{
    def.length = length;
    const bool soft = frequency > 0.0f;
    def.minLength = soft ? 0.0f : length;
    def.maxLength = soft ? b2_maxFloat : length;
    SpringCoefficients(frequency, dampingRatio, def.bodyA, def.bodyB, def.stiffness, def.damping);
}

void SetSpringLength(b2Joint* joint, float length)
{
    if (!joint || joint->GetType() != e_distanceJoint)
        return;
    b2DistanceJoint* distance = static_cast<b2DistanceJoint*>(joint);
    // The joint keeps no frequency, so a positive stiffness is what tells a spring from a rod
    // here.
    ApplySpringRange(distance, length, distance->GetStiffness() > 0.0f);
}

void SetSpringFrequencyAndDamping(b2Joint* joint, float frequency, float dampingRatio)
{
    if (!joint || joint->GetType() != e_distanceJoint)
        return;
    b2DistanceJoint* distance = static_cast<b2DistanceJoint*>(joint);
    float stiffness = 0.0f, damping = 0.0f;
    SpringCoefficients(frequency, dampingRatio, joint->GetBodyA(), joint->GetBodyB(), stiffness, damping);
    distance->SetStiffness(stiffness);
    distance->SetDamping(damping);
    // The limits are set again too, because crossing a frequency of 0 turns a spring into a rod or
    // back.
    ApplySpringRange(distance, distance->GetLength(), frequency > 0.0f);
}

void OrderLimits(float& lower, float& upper)
{
    if (lower > upper)
        std::swap(lower, upper);
}

void SetRevoluteLimits(b2Joint* joint, float lower, float upper)
{
    if (!joint || joint->GetType() != e_revoluteJoint)
        return;
    OrderLimits(lower, upper);
    static_cast<b2RevoluteJoint*>(joint)->SetLimits(lower, upper);
}

void SetPrismaticLimits(b2Joint* joint, float lower, float upper)
{
    if (!joint || joint->GetType() != e_prismaticJoint)
        return;
    OrderLimits(lower, upper);
    static_cast<b2PrismaticJoint*>(joint)->SetLimits(lower, upper);
}

b2EdgeShape MakeTwoSidedEdge(const Vector2f& a, const Vector2f& b)
{
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(a.x, a.y), b2Vec2(b.x, b.y));
    return edge;
}

bool IsValidPolygonShape2D(const Vector2f* input, int count)
{
    if (!input || count < 3 || count > b2_maxPolygonVertices)
        return false;
    // The library first welds points closer than half its linear slop; a
    // polygon that falls below three points that way is refused as well.
    Vector2f points[b2_maxPolygonVertices];
    int unique = 0;
    // Compared with squared distances, so no root is needed. With a slop of 0.005, points less
    // than 0.0025 apart merge into the first one kept.
    const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (int i = 0; i < count; ++i)
    {
        bool keep = true;
        for (int j = 0; j < unique && keep; ++j)
        {
            const float dx = input[i].x - points[j].x, dy = input[i].y - points[j].y;
            // A NaN distance fails this test, so when the first point is NaN no later one is kept
            // and the polygon is refused.
            keep = dx * dx + dy * dy >= weld;
        }
        if (keep)
            points[unique++] = input[i];
    }
    count = unique;
    if (count < 3)
        return false;
    // Gift wrapping from the rightmost point (lowest y on ties), as the
    // library builds its hull.
    int start = 0;
    for (int i = 1; i < count; ++i)
        if (points[i].x > points[start].x || (points[i].x == points[start].x && points[i].y < points[start].y))
            start = i;
    int hull[b2_maxPolygonVertices];
    int hullCount = 0;
    int current = start;
    for (;;)
    {
        // Ends the walk if it fails to come back to the start, and keeps hull from being overrun.
        if (hullCount >= b2_maxPolygonVertices)
            return false;
        hull[hullCount++] = current;
        int choice = 0;
        for (int j = 1; j < count; ++j)
        {
            // The candidate may be the current point itself, whose zero vector would make each
            // cross product 0; the next point replaces it.
            if (choice == current)
            {
                choice = j;
                continue;
            }
            const float rx = points[choice].x - points[current].x, ry = points[choice].y - points[current].y;
            const float vx = points[j].x - points[current].x, vy = points[j].y - points[current].y;
            const float c = rx * vy - ry * vx;
            // A negative c puts j to the right of the line from current to choice, so j takes
            // over. In the unit square, from (1, 0) with candidate (0, 0), the point (1, 1) gives
            // c = -1 and is chosen.
            if (c < 0.0f)
                choice = j;
            // Among points on one line the farthest wins, which leaves those in the middle of an
            // edge out of the hull.
            if (c == 0.0f && vx * vx + vy * vy > rx * rx + ry * ry)
                choice = j;
        }
        current = choice;
        if (choice == start)
            break;
    }
    if (hullCount < 3)
        return false;
    double area = 0.0;
    for (int i = 0; i < hullCount; ++i)
    {
        const Vector2f& p = points[hull[i]];
        const Vector2f& q = points[hull[(i + 1) % hullCount]];
        // Each term is twice a signed triangle area; the unit square sums to 2 in size and is
        // halved to 1 below.
        area += double(p.x) * double(q.y) - double(p.y) * double(q.x);
    }
    area *= 0.5;
    // The hull winds clockwise in this walk; the area's size decides.
    const float size = float(std::fabs(area));
    return std::isfinite(size) && size > 1.1920929e-7f;
}

bool SetValidatedPolygon(b2PolygonShape& shape, const Vector2f* points, int count)
{
    if (!IsValidPolygonShape2D(points, count))
        return false;
    b2Vec2 vertices[b2_maxPolygonVertices];
    for (int i = 0; i < count; ++i)
        vertices[i].Set(points[i].x, points[i].y);
    // The library gets the original points, not the welded ones, and does its own welding and hull
    // building.
    shape.Set(vertices, count);
    return true;
}
} // namespace Box2DAdapter
