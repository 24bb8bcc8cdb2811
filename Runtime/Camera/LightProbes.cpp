/*
 * Blends baked probe coefficients at a position by walking the tessellation from cell to cell.
 * GetInterpolatedLightProbe asks GetCellWeights for the current cell's weights, and their signs
 * decide whether to stop or which neighbour to enter. Inner cells get weights from a matrix
 * product, while outer cells first solve for the extrusion t that slides the hull triangle out to
 * the point. The cell found is stored on the renderer, so its next lookup can start nearby.
 */
#include "Runtime/Camera/LightProbes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Textures/LightmapSettings.h"

IMPLEMENT_OBJECT_SERIALIZE(LightProbes)

namespace
{
// The real root of t^3 + a t^2 + b t + c that the extrusion uses.
double SolveCubic(double a, double b, double c)
{
    // Substituting s = t + v removes the square term and leaves s^3 + 3 p3 s + 2 q2 = 0. A
    // negative D then means three distinct real roots.
    const double v = a / 3.0;
    const double p3 = b / 3.0 - v * v;
    const double q2 = v * v * v - v * b / 2.0 + c / 2.0;
    const double D = p3 * p3 * p3 + q2 * q2;
    if (D >= 0.0)
    {
        // Cardano's formula. For t^3 - 8, p3 = 0, q2 = -4 and D = 16, so S = cbrt(8) = 2 and the
        // root is 2.
        const double s = std::sqrt(D) - q2;
        const double S = s < 0.0 ? -std::cbrt(-s) : std::cbrt(s);
        return S - p3 / S - v;
    }
    // The cosine of a third of the angle picks the largest of the three roots: t^3 - 7t + 6 has
    // the roots -3, 1 and 2, and 2 is returned.
    const double r = std::sqrt(-p3 * p3 * p3);
    const double theta = std::acos(-q2 / r);
    const double m = std::cbrt(r);
    return (m - p3 / m) * std::cos(theta / 3.0) - v;
}

float SolveQuadratic(float a, float b, float c)
{
    const float d = b * b - 4.0f * a * c;
    // Takes the root with the positive square root, the larger one when a > 0: for 1, -3, 2, d is
    // 1 and the result is 2.
    if (std::fabs(a) >= 1e-5f && d >= 0.0f)
        return (std::sqrt(d) - b) * (0.5f / a);
    // With a near zero the equation is solved as linear, which avoids dividing by a: 0, 2, -4
    // gives 2.
    if (std::fabs(a) < 1e-5f && std::fabs(b) > 1e-5f)
        return -c / b;
    return b;
}

// Barycentric weights of p in the triangle q0 q1 q2, in the coordinate
// plane that drops the normal's largest axis.
void TriangleWeights(const Vector3f& p, const Vector3f& q0, const Vector3f& q1, const Vector3f& q2, float w[4])
{
    // Dropping the largest axis keeps the projected triangle from collapsing to a line when it
    // stands edge-on to a coordinate plane.
    const Vector3f n = Cross(q1 - q0, q2 - q0);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    int u = 1, v = 2; // drop x
    if (!(ax >= ay && ax >= az))
    {
        if (ay >= ax && ay >= az)
            u = 0, v = 2; // drop y
        else
            u = 0, v = 1; // drop z
    }
    auto at = [](const Vector3f& a, int i) { return i == 0 ? a.x : (i == 1 ? a.y : a.z); };
    const float x0 = at(q0, u), y0 = at(q0, v);
    const float x1 = at(q1, u) - x0, y1 = at(q1, v) - y0;
    const float x2 = at(q2, u) - x0, y2 = at(q2, v) - y0;
    const float px = at(p, u) - x0, py = at(p, v) - y0;
    const float det = x1 * y2 - x2 * y1;
    // A triangle with no projected area puts the full weight on q0. A point outside the triangle
    // gets a negative weight, which the walk needs to choose a neighbour.
    const float b1 = det != 0.0f ? (px * y2 - x2 * py) / det : 0.0f;
    const float b2 = det != 0.0f ? (x1 * py - px * y1) / det : 0.0f;
    w[0] = 1.0f - b1 - b2;
    w[1] = b1;
    w[2] = 1.0f - w[0] - w[1];
    w[3] = 0.0f;
}
} // namespace

// Copies the arrays without checking them against each other. Hull rays are indexed by probe, like
// the positions.
void LightProbes::SetData(const std::vector<Vector3f>& positions,
                          const std::vector<LightProbeCoefficients>& coefficients,
                          const std::vector<LightProbeTetrahedron>& cells, const std::vector<Vector3f>& hullRays)
{
    m_BakedPositions = positions;
    m_BakedCoefficients = coefficients;
    m_Tetrahedra = cells;
    m_HullRays = hullRays;
}

void LightProbes::GetCellWeights(int cell, const Vector3f& p, float w[4], float& t) const
{
    const LightProbeTetrahedron& tet = m_Tetrahedra[size_t(cell)];
    auto position = [&](int corner)
    {
        const int probe = tet.indices[corner];
        return probe >= 0 && size_t(probe) < m_BakedPositions.size() ? m_BakedPositions[size_t(probe)]
                                                                     : Vector3f(0, 0, 0);
    };
    if (tet.indices[3] >= 0)
    {
        // An inner cell's matrix applies to the offset from corner 3 and uses only its first three
        // columns. The fourth weight is the remainder, so the four sum to 1; t is left untouched.
        const Vector3f d = p - position(3);
        for (int r = 0; r < 3; ++r)
            w[r] = tet.Get(r, 0) * d.x + tet.Get(r, 1) * d.y + tet.Get(r, 2) * d.z;
        w[3] = 1.0f - w[0] - w[1] - w[2];
        return;
    }
    const Vector3f P0 = position(0), P1 = position(1), P2 = position(2);
    const float s = Dot(p - P0, Cross(P2 - P0, P1 - P0));
    if (s < 0.0f)
    {
        // The inner side of the hull face: across face 3 into the inside.
        w[0] = w[1] = w[2] = 0.0f;
        // The only negative weight is the fourth, so the walk picks corner 3 and crosses the hull
        // face.
        w[3] = -1.0f;
        t = s;
        return;
    }
    float coefficient[3];
    // An outer cell's matrix applies to p itself, with column 3 as the constant term; the results
    // are the coefficients of the equation for t.
    for (int r = 0; r < 3; ++r)
        coefficient[r] = tet.Get(r, 0) * p.x + tet.Get(r, 1) * p.y + tet.Get(r, 2) * p.z + tet.Get(r, 3);
    if (tet.indices[3] == -1)
        t = float(SolveCubic(coefficient[0], coefficient[1], coefficient[2]));
    else
        t = SolveQuadratic(coefficient[0], coefficient[1], coefficient[2]);
    auto ray = [&](int corner)
    {
        const int probe = tet.indices[corner];
        return probe >= 0 && size_t(probe) < m_HullRays.size() ? m_HullRays[size_t(probe)] : Vector3f(0, 0, 0);
    };
    // Each hull corner slides along its own ray by t, and the point is weighed in that moved
    // triangle.
    TriangleWeights(p, P0 + ray(0) * t, P1 + ray(1) * t, P2 + ray(2) * t, w);
}

void LightProbes::GetInterpolatedLightProbe(const Vector3f& position, Renderer* renderer, float out[27], int& cell,
                                            float* weightsOut, float* tOut) const
{
    std::memset(out, 0, sizeof(float) * 27);
    float w[4] = {0, 0, 0, 0};
    float t = 0.0f;
    const int count = GetCellCount();
    if (count == 0)
    {
        cell = -1;
        if (weightsOut)
            std::memset(weightsOut, 0, sizeof(float) * 4);
        if (tOut)
            *tOut = 0.0f;
        return;
    }
    if ((cell < 0 || cell >= count) && renderer)
        cell = renderer->GetLastLightProbeCell();
    if (cell < 0 || cell >= count)
        cell = 0;

    // Walk towards the point across the face opposite the most negative
    // weight; stop inside a cell, when oscillating between two cells, or
    // after as many steps as there are cells.
    int previous = -1, beforePrevious = -1;
    for (int step = 0; step < count; ++step)
    {
        GetCellWeights(cell, position, w, t);
        // Weights are computed before this test, so they belong to the cell it stops in. Going 5,
        // 6, 5, the third step finds beforePrevious = 5 and stops there, even with a negative
        // weight.
        if ((w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[3] >= 0.0f) || cell == beforePrevious)
            break;
        int corner;
        if (w[0] < w[1] && w[0] < w[2] && w[0] < w[3])
            corner = 0;
        else if (w[1] < w[2] && w[1] < w[3])
            corner = 1;
        else if (w[2] < w[3])
            corner = 2;
        else
            corner = 3;
        beforePrevious = previous;
        previous = cell;
        cell = m_Tetrahedra[size_t(cell)].neighbors[corner];
        // Baked data always names a cell; anything else ends the walk.
        if (cell < 0 || cell >= count)
            break;
    }
    if (weightsOut)
        std::memcpy(weightsOut, w, sizeof(w));
    if (tOut)
        *tOut = t;
    // When the walk leaves the cells, out stays zero and the renderer keeps its earlier cell.
    if (cell < 0 || cell >= count)
        return;
    if (renderer)
        renderer->SetLastLightProbeCell(cell);
    const LightProbeTetrahedron& tet = m_Tetrahedra[size_t(cell)];
    // An outer cell's fourth index is a marker, not a probe, so only three corners are blended.
    const int corners = tet.indices[3] >= 0 ? 4 : 3;
    for (int k = 0; k < corners; ++k)
    {
        const int probe = tet.indices[k];
        if (probe < 0 || size_t(probe) >= m_BakedCoefficients.size())
            continue;
        const float* sh = m_BakedCoefficients[size_t(probe)].sh;
        for (int i = 0; i < 27; ++i)
            out[i] += w[k] * sh[i];
    }
}

void LightProbes::SetCoefficients(const float* values, int count)
{
    const int probes = GetProbeCount();
    if (!values || count != probes * 27)
    {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "Number of coefficient sets (%i) has to be equal to current light probe count (%i).", count / 27,
                      probes);
        ErrorStringObject(message, GetInstanceID());
        return;
    }
    // SetData can leave the coefficient array at a different length from the positions, so it is
    // sized here before copying.
    m_BakedCoefficients.resize(size_t(probes));
    for (int p = 0; p < probes; ++p)
        std::memcpy(m_BakedCoefficients[size_t(p)].sh, values + 27 * p, sizeof(float) * 27);
}

LightProbes* GetLightProbes()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings ? CastToClass<LightProbes>(settings->GetLightProbes()) : nullptr;
}
