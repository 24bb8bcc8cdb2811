/*
 * Turns a run of points into triangle-strip vertices for a ribbon that faces the camera.
 * BuildLineStrip walks the points once, moves each sideways by half the local width, and colours
 * it through LookupColorTable or a two-colour blend. Vertices come out in camera space, while the
 * bounds grow in the space of the input points.
 */
#include "Runtime/Geometry/Renderers/LineBuilder.h"

#include <algorithm>
#include <cmath>

void LineBounds::Grow(const Vector3f& p)
{
    min = Vector3f(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = Vector3f(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

ColorRGBA32 LookupColorTable(const ColorRGBA32* table, float t)
{
    // The scale is 4 * 65536 - 1, so t = 1 still lands in segment 3 and table[k + 1] stops at
    // entry 4. For t = 0.5, v is 131071, giving k = 1 and f = 255.
    const uint32_t v = uint32_t(std::min(std::max(t, 0.0f), 1.0f) * 262143.0f);
    const uint32_t k = std::min(v / 65536u, 3u);
    const int f = int((v / 256u) % 256u);
    ColorRGBA32 out;
    for (int i = 0; i < 4; ++i)
    {
        const int a = table[k][i], b = table[k + 1][i];
        // Floor division of the signed difference.
        const int step = (b - a) * f;
        out[i] = uint8_t(a + (step >= 0 ? step / 256 : -((-step + 255) / 256)));
    }
    return out;
}

void BuildLineStrip(const LineParameters& parameters, const Vector3f* points, int count)
{
    if (count < 2 || !parameters.output)
        return;
    const Matrix4x4f& m = parameters.view;
    StreamVertex* out = parameters.output;
    Vector3f next = m.MultiplyPoint3(points[0]);
    Vector3f direction(0, 0, 0);
    for (int i = 0; i < count; ++i)
    {
        const Vector3f p = next;
        // The last point has no successor and keeps the direction of the segment before it.
        if (i + 1 < count)
        {
            next = m.MultiplyPoint3(points[i + 1]);
            direction = p - next;
        }
        const float t = float(i) / float(count - 1);
        // The eye is the origin in camera space, so this cross product is perpendicular to both
        // the view ray and the segment.
        float sx = p.y * direction.z - p.z * direction.y;
        float sy = p.z * direction.x - p.x * direction.z;
        const float length2 = sx * sx + sy * sy;
        // Happens when the segment points at the eye or its points coincide: both vertices then
        // collapse onto p, and the division by zero is avoided.
        if (length2 == 0.0f)
            sx = sy = 0.0f;
        else
        {
            const float inv = 1.0f / std::sqrt(length2);
            sx *= inv;
            sy *= inv;
        }
        const float half = (parameters.startWidth * (1.0f - t) + parameters.endWidth * t) * 0.5f;
        const Vector3f offset(sx * half, sy * half, 0.0f);
        ColorRGBA32 color;
        if (parameters.colorTable)
            color = LookupColorTable(parameters.colorTable, t);
        else
        {
            auto blend = [&parameters, t](int c) {
                return float(parameters.startColor[c]) / 255.0f * (1.0f - t) + float(parameters.endColor[c]) / 255.0f * t;
            };
            color = ColorRGBAf(blend(0), blend(1), blend(2), blend(3)).ToColorRGBA32();
        }
        out[2 * i] = StreamVertex{p - offset, color, Vector2f(t, 1.0f)};
        out[2 * i + 1] = StreamVertex{p + offset, color, Vector2f(t, 0.0f)};
        if (parameters.bounds)
            parameters.bounds->Grow(points[i]);
    }
}
