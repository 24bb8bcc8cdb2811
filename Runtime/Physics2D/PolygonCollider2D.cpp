#include <cmath>
#include <cstdlib>

#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Tessellation/PolygonTessellator.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"

IMPLEMENT_OBJECT_SERIALIZE(PolygonCollider2D)

namespace
{
const float kPolygonCollider2DWeld = 2.5e-5f;

bool PolygonCollider2DClose(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy <= kPolygonCollider2DWeld;
}

struct PolygonCollider2DTessellator
{
    PolygonTessellator* tess = PolygonTessellator::Create(nullptr);
    ~PolygonCollider2DTessellator()
    {
        if (tess)
            PolygonTessellator::Destroy(tess);
    }
};
} // namespace

int PolygonColliderBase2D::TransformPath(const std::vector<Vector2f>& path, const Vector3f& scale,
                                         const Matrix4x4f& matrix, Vector2f* out)
{
    int kept = 0;
    for (const Vector2f& p : path)
    {
        const Vector3f q = matrix.MultiplyPoint3(Vector3f(p.x * scale.x, p.y * scale.y, 0.0f));
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) ||
            double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z > 1e12)
            return 0;
        const Vector2f v(q.x, q.y);
        if (kept > 0 && PolygonCollider2DClose(v, out[kept - 1]))
            continue;
        out[kept++] = v;
    }
    return kept;
}

void PolygonColliderBase2D::CreateShapes(const Polygon2D& polygon, const Vector3f& scale, const Matrix4x4f& matrix,
                                         std::vector<b2PolygonShape>& out)
{
    out.clear();
    PolygonCollider2DTessellator holder;
    if (!holder.tess)
        return;
    bool added = false;
    std::vector<Vector2f> buffer;
    for (int i = 0; i < polygon.GetPathCount(); ++i)
    {
        const std::vector<Vector2f>& path = polygon.GetPath(i);
        if (path.size() <= 2)
            continue;
        buffer.resize(path.size());
        const int kept = TransformPath(path, scale, matrix, buffer.data());
        // A rejected or collapsed path adds no contour.
        if (kept >= 2 && PolygonTessellator::AddContour(holder.tess, 2, buffer.data(), sizeof(Vector2f), kept))
            added = true;
    }
    if (!added)
        return;
    if (!PolygonTessellator::Tessellate(holder.tess, kTessWindingOdd, kTessPolygons, b2_maxPolygonVertices, 2,
                                        nullptr))
        return;
    const int elements = PolygonTessellator::GetElementCount(holder.tess);
    const float* vertices = PolygonTessellator::GetVertices(holder.tess);
    const int* indices = PolygonTessellator::GetElements(holder.tess);
    out.reserve(size_t(elements));
    for (int e = 0; e < elements; ++e)
    {
        Vector2f piece[b2_maxPolygonVertices];
        int count = 0;
        for (int k = 0; k < b2_maxPolygonVertices; ++k)
        {
            const int index = indices[e * b2_maxPolygonVertices + k];
            if (index < 0)
                break;
            const Vector2f v(vertices[index * 2], vertices[index * 2 + 1]);
            if (count > 0 && PolygonCollider2DClose(v, piece[count - 1]))
                continue;
            piece[count++] = v;
        }
        b2PolygonShape shape;
        if (count >= 3 && Box2DAdapter::SetValidatedPolygon(shape, piece, count))
        {
            shape.m_radius = 0.01f;
            out.push_back(shape);
        }
    }
}

const Polygon2D& PolygonColliderBase2D::GetPolygon() const
{
    static Polygon2D none = [] {
        Polygon2D p;
        p.SetPathCount(0);
        return p;
    }();
    return none;
}

void PolygonColliderBase2D::Create(Rigidbody2D* ignore)
{
    Cleanup();
    if (!IsGameObjectActive() || !GetGameObject().GetTransformPtr() || !GetPhysics2DWorld())
        return;
    const Polygon2D& polygon = GetPolygon();
    if (polygon.GetPathCount() == 0 || polygon.GetPath(0).size() < 3)
        return;
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    GetBodyAndMatrix(ignore, body, matrix);
    std::vector<b2PolygonShape> block;
    CreateShapes(polygon, GetTransform().GetApproximateWorldScale(), matrix, block);
    if (block.empty())
        return;
    std::vector<b2Shape*> shapes;
    shapes.reserve(block.size());
    for (b2PolygonShape& s : block)
        shapes.push_back(&s);
    b2FixtureDef def;
    CreateFixtures(def, body, &shapes);
}

void CreatePrimitivePolygon2D(int count, float scaleX, float scaleY, float offsetX, float offsetY, Polygon2D& out)
{
    std::vector<Vector2f> points;
    points.reserve(size_t(std::max(count, 0)));
    const float step = 6.2831855f / float(count);
    float angle = 0.0f;
    for (int i = 0; i < count; ++i, angle += step)
        points.push_back(Vector2f(offsetX + scaleX * std::sin(angle), offsetY + scaleY * std::cos(angle)));
    out.SetPathCount(1);
    out.SetPath(0, points);
}

void PolygonCollider2D::Reset()
{
    Collider2D::Reset();
    CreatePrimitivePolygon2D(5, 1.0f, 1.0f, 0.0f, 0.0f, m_Poly);
}

void PolygonCollider2D::ResetWithDefaults()
{
    // Without a sprite outline or local bounds to fit, the default pentagon.
    CreatePrimitivePolygon2D(5, 1.0f, 1.0f, 0.0f, 0.0f, m_Poly);
}

void PolygonCollider2D::CreatePrimitive(int sides, const Vector2f& scale, const Vector2f& offset)
{
    CreatePrimitivePolygon2D(sides, scale.x, scale.y, offset.x, offset.y, m_Poly);
    Create(nullptr);
}
