/*
 * Decides how many particles to emit, gives them their starting values and spreads them over an
 * emitter shape. ComputeEmissionCount turns a rate and bursts into a count, InitialModule fills
 * the arrays for the new particles, and ShapeModule::Start then offsets and redirects them. That
 * order matters, because the shape adds to the position and keeps the length of the velocity
 * already stored. The modules hold their own random generators, so adding or reordering a draw
 * changes what a fixed seed produces. The CheckConsistency methods clamp settings into ranges that
 * the other methods rely on.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Core/BaseClasses/IPhysics.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Utilities/TriangleStripper.h"
#include "Runtime/Particles/ParticleSystem.h"
#include <cstring>

// ---- Initial module ------------------------------------------------------

namespace
{
ParticleGravityProvider s_GravityProvider = nullptr;
} // namespace

// The provider stays in force until the next call; passing nullptr goes back to the physics
// service.
void SetParticleSystemGravityProvider(ParticleGravityProvider provider)
{
    s_GravityProvider = provider;
}

// The physics world's gravity, read anew at every call (a test may put its
// own provider in the physics service's place); none without physics.
bool GetParticleSystemGravity(Vector3f& gravity)
{
    if (s_GravityProvider)
    {
        gravity = s_GravityProvider();
        return true;
    }
    // Without physics the result is false and gravity is left unwritten, so a caller must test the
    // result first, as InitialModule::GetGravity does.
    IPhysics* physics = GetPhysicsInterface();
    if (!physics)
        return false;
    gravity = physics->GetGravity();
    return true;
}

InitialModule::InitialModule() : ParticleSystemModule(true) {}

void InitialModule::Start(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState&,
                          ParticleArrays& arrays, const Matrix4x4f& emitter, uint32_t from, float t)
{
    const float n = t / settings.lengthInSec;
    const uint32_t count = arrays.GetCount();
    const Vector3f origin = emitter.GetPosition();
    const Vector3f forward = emitter.MultiplyVector3(Vector3f(0, 0, 1));
    for (uint32_t i = from; i < count; ++i)
    {
        // One draw serves several properties: size, lifetime and rotation share r and so vary
        // together within a particle, while colour takes bits 15 to 22 of the same number, a value
        // from 0 to 255.
        const uint32_t u = random.Get();
        const float r = ParticleRandomToFloat(u);
        arrays.color[i] = startColor.Evaluate(n, (u >> 15) & 0xFFu);
        arrays.size[i] = std::max(startSize.Evaluate(n, r), 0.0f);
        arrays.lifetime[i] = arrays.startLifetime[i] = std::max(startLifetime.Evaluate(n, r), 0.0f);
        arrays.rotation[i] = startRotation.Evaluate(n, r);
        if (arrays.hasAngularVelocity)
            arrays.angularVelocity[i] = 0.0f;
        arrays.position[i] = origin;
        arrays.velocity[i] = forward;
        arrays.animatedVelocity[i] = Vector3f(0, 0, 0);
        arrays.randomSeed[i] = random.Get();
        if (arrays.hasAxisOfRotation)
            arrays.axisOfRotation[i] = Vector3f(0, 0, 1);
        for (int k = 0; k < arrays.emitAccumulatorCount; ++k)
            arrays.emitAccumulator[k][i] = 0.0f;
    }
}

// Appends one batch, ageing each particle by the time since it was due. Unlike Start, which fills
// slots that already exist, it grows the arrays itself, and the count may rise by less than
// batch.count.
void InitialModule::StartBatch(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state,
                               ParticleArrays& arrays, const EmissionBatch& batch)
{
    const Matrix4x4f emitter = settings.moveWithTransform ? Matrix4x4f() : state.localToWorld;
    const float n = batch.time / settings.lengthInSec;
    for (int m = 0; m < batch.count; ++m)
    {
        const uint32_t u = random.Get();
        const float r = ParticleRandomToFloat(u);
        const float L = std::max(startLifetime.Evaluate(n, r), 0.0f);
        // The first continuousCount particles are spread over the step, and the rest share one
        // age. With batch.age 0, carry 0.25 and stepInterval 0.1, the continuous ones get ages
        // 0.025, 0.125, 0.225 and so on.
        const float age =
            m < batch.continuousCount ? batch.age + (float(m) + batch.carry) * batch.stepInterval : batch.age;
        // A particle that would already have died is dropped before a slot is made for it. It has
        // used one draw where a kept one uses two, so lifetimes also influence the random values
        // of later particles.
        if (L - age < 0.0f)
            continue;
        const uint32_t i = arrays.GetCount();
        arrays.Resize(i + 1);
        arrays.color[i] = startColor.Evaluate(n, (u >> 15) & 0xFFu);
        arrays.size[i] = std::max(startSize.Evaluate(n, r), 0.0f);
        arrays.lifetime[i] = L - age;
        arrays.startLifetime[i] = L;
        arrays.rotation[i] = startRotation.Evaluate(n, r);
        if (arrays.hasAngularVelocity)
            arrays.angularVelocity[i] = 0.0f;
        arrays.position[i] = emitter.GetPosition();
        arrays.velocity[i] = emitter.MultiplyVector3(Vector3f(0, 0, 1));
        arrays.animatedVelocity[i] = Vector3f(0, 0, 0);
        arrays.randomSeed[i] = random.Get();
        if (arrays.hasAxisOfRotation)
            arrays.axisOfRotation[i] = Vector3f(0, 0, 1);
        for (int k = 0; k < arrays.emitAccumulatorCount; ++k)
            arrays.emitAccumulator[k][i] = 0.0f;
    }
}

void InitialModule::Update(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state,
                           ParticleArrays& arrays, uint32_t from, uint32_t to, float dt) const
{
    const Vector3f g = GetGravity(settings, state) * dt;
    if (Dot(g, g) >= 9.999999e-9f)
        for (uint32_t i = from; i < to; ++i)
            arrays.velocity[i] = arrays.velocity[i] + g;
    // Both velocities restart from zero at each update, so whatever other modules contribute to
    // them has to be written after this call or it is erased.
    for (uint32_t i = from; i < to; ++i)
        arrays.animatedVelocity[i] = Vector3f(0, 0, 0);
    if (arrays.hasAngularVelocity)
        for (uint32_t i = from; i < to; ++i)
            arrays.angularVelocity[i] = 0.0f;
}

// Returns gravity in the space the velocities are stored in: local for a system that moves with
// its transform, world otherwise. Update can therefore add it without a case of its own.
Vector3f InitialModule::GetGravity(const ParticleSystemMainSettings& settings,
                                   const ParticleSystemRuntimeState& state) const
{
    Vector3f world;
    if (!GetParticleSystemGravity(world))
        return Vector3f(0, 0, 0);
    Vector3f g = world * gravityModifier;
    if (settings.moveWithTransform)
        g = state.worldToLocal.MultiplyVector3(g);
    return g;
}

void InitialModule::ResetSeed(const ParticleSystemMainSettings& settings)
{
    // A non-zero seed repeats the same sequence after each reset; zero asks NextParticleSeed for
    // one.
    random.Seed(settings.randomSeed != 0 ? settings.randomSeed : NextParticleSeed());
}

void InitialModule::CheckConsistency()
{
    enabled = true;
    startLifetime.scalar = std::min(100000.0f, std::max(0.05f, startLifetime.scalar));
    startLifetime.RebuildFastCurves();
    startSize.scalar = std::max(0.0f, startSize.scalar);
    startSize.RebuildFastCurves();
    // Speeds from files are capped so that one system cannot send particles
    // to values that overflow the bounds.
    startSpeed.scalar =
        std::min(kParticleSystemMaxStartSpeed, std::max(-kParticleSystemMaxStartSpeed, startSpeed.scalar));
    if (!(startSpeed.scalar == startSpeed.scalar))
        startSpeed.scalar = 0.0f;
    startSpeed.RebuildFastCurves();
    maxNumParticles = std::min(kParticleSystemMaxParticles, std::max(0, maxNumParticles));
}

// ---- Shape module --------------------------------------------------------

void ShapeModule::Reseed(const ParticleSystemMainSettings& settings)
{
    random.Seed(settings.randomSeed != 0 ? settings.randomSeed : NextParticleSeed());
}

void ShapeModule::CheckConsistency()
{
    type = std::min(9, std::max(0, type));
    placementMode = std::min(2, std::max(0, placementMode));
    angle = std::min(90.0f, std::max(0.0f, angle));
    // Written as comparisons so that NaN, for which they are false, also ends up at the lower
    // limit.
    radius = radius > 0.01f ? radius : 0.01f;
    length = length > 0.0f ? length : 0.0f;
    boxX = boxX > 0.0f ? boxX : 0.0f;
    boxY = boxY > 0.0f ? boxY : 0.0f;
    boxZ = boxZ > 0.0f ? boxZ : 0.0f;
}

// Links the module to its mesh. The old link must go first, while owner still names the system
// registered with the old mesh; otherwise the wrong user would be removed.
void ShapeModule::AttachMesh(ParticleSystem* system, const ParticleSystemMainSettings& settings)
{
    ForgetMesh();
    owner = system;
    cachedMesh = m_Mesh.Get();
    // The system joins the mesh's users, so the mesh's change and unload
    // messages reach it wherever the mesh lives.
    if (cachedMesh && owner)
        cachedMesh->AddMessageUser(owner);
    BuildMeshCache();
    Reseed(settings);
}

// A second call does nothing, since the pointer is null by then. The copied vertices and triangles
// stay behind, which is why Start tests cachedMesh before using them.
void ShapeModule::ForgetMesh()
{
    if (cachedMesh && owner)
        cachedMesh->RemoveMessageUser(owner);
    cachedMesh = nullptr;
}

// Copies the first submesh so that placing a particle needs no mesh access. The copy is a snapshot
// and has to be rebuilt when the mesh changes.
void ShapeModule::BuildMeshCache()
{
    vertices.clear();
    triangles.clear();
    totalArea = 0.0f;
    if (!cachedMesh)
        return;
    Mesh& mesh = *cachedMesh;
    if (mesh.GetSubMeshCount() == 0)
        return;
    std::vector<uint32_t> indices;
    mesh.GetIndices(indices, 0);
    const int topology = mesh.GetSubMesh(0).topology;
    std::vector<uint16_t> list;
    if (topology == 0)
        list.assign(indices.begin(), indices.end());
    else if (topology == 1)
    {
        std::vector<uint16_t> strip(indices.begin(), indices.end());
        list.resize(size_t(CountStripTriangles(strip.data(), int(strip.size()))) * 3);
        StripToTriangleList(strip.data(), int(strip.size()), list.data());
    }
    else
    {
        // Other topologies are not sampled, so the mesh is dropped. Start then leaves particles
        // where the initial module put them, and the mesh bounds shrink to a point.
        ForgetMesh();
        return;
    }
    const uint32_t n = mesh.GetVertexCount();
    std::vector<Vector3f> positions(n);
    mesh.GetVertices(positions.data());
    std::vector<ColorRGBA32> colors(n, ColorRGBA32(255, 255, 255, 255));
    const VertexData& vd = mesh.GetVertexData();
    if (vd.HasChannel(kShaderChannelColor))
        mesh.GetColors32(colors.data());
    vertices.resize(n);
    for (uint32_t v = 0; v < n; ++v)
    {
        vertices[v].position = positions[v];
        vertices[v].normal = Vector3f(0, 0, 0);
        vertices[v].color = colors[v];
    }
    // Without this channel the normals stay zero, and PlaceParticle then gives zero velocity
    // unless a random direction is requested. Missing colours stay white, which leaves the
    // particle's own colour unchanged.
    if (vd.HasChannel(kShaderChannelNormal))
    {
        const StrideIterator it = vd.GetChannelAccess(kShaderChannelNormal);
        for (uint32_t v = 0; v < n; ++v)
            std::memcpy(&vertices[v].normal, it.begin + size_t(v) * size_t(it.stride), sizeof(Vector3f));
    }
    for (size_t t = 0; t + 2 < list.size() + 0 && t + 2 < list.size(); t += 3)
    {
        // An index past the vertex array would make PickSurfacePoint read outside it, so such a
        // triangle enters neither the list nor the total area.
        if (list[t] >= n || list[t + 1] >= n || list[t + 2] >= n)
            continue;
        ShapeTriangle tri;
        tri.indices[0] = list[t];
        tri.indices[1] = list[t + 1];
        tri.indices[2] = list[t + 2];
        const Vector3f& a = positions[tri.indices[0]];
        tri.area = 0.5f * Magnitude(Cross(positions[tri.indices[1]] - a, positions[tri.indices[2]] - a));
        totalArea += tri.area;
        triangles.push_back(tri);
    }
    std::sort(triangles.begin(), triangles.end(),
              [](const ShapeTriangle& x, const ShapeTriangle& y) { return x.area > y.area; });
}

// Moves one particle to shape point p and turns its velocity along d. It builds on stored values,
// adding the offset to the position and keeping the speed, so a second call would offset the
// particle twice.
void ShapeModule::PlaceParticle(ParticleArrays& arrays, const ParticleSystemRuntimeState& state, const Matrix4x4f& E,
                                uint32_t i, const Vector3f& p, Vector3f d, bool randomize)
{
    if (randomize)
    {
        const float u1 = Draw(), u2 = Draw();
        // Choosing z evenly and then an angle spreads directions evenly over the sphere; two
        // random angles would crowd the poles. With u1 = 0.25, z is 0.5 and s about 0.866. The max
        // keeps rounding from handing sqrt a negative number.
        const float z = (1.0f - u1) - u1;
        const float phi = (1.0f - u2) * 6.2831855f;
        const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
        d = Vector3f(s * std::cos(phi), s * std::sin(phi), z);
    }
    const float len = Magnitude(d);
    const Vector3f dN = len > 1e-5f ? d / len : Vector3f(0, 0, 0);
    const Vector3f scaled = Scale(p, state.worldScale);
    arrays.position[i] = arrays.position[i] + E.MultiplyVector3(scaled);
    arrays.velocity[i] = E.MultiplyVector3(dN * Magnitude(arrays.velocity[i]));
    if (arrays.hasAxisOfRotation)
    {
        // The axis is perpendicular to local z and the direction. When those two lie within about
        // 6 degrees of the same line, their cross product is too short to rely on, so the offset
        // is tried instead, and finally the y axis.
        const Vector3f g(0, 0, 1);
        Vector3f x = Cross(g, dN);
        if (SqrMagnitude(x) <= 0.01f)
            x = Cross(g, scaled);
        if (SqrMagnitude(x) <= 0.01f)
            x = Vector3f(0, 1, 0);
        arrays.axisOfRotation[i] = Normalize(x);
    }
}

void ShapeModule::PickSurfacePoint(Vector3f& p, Vector3f& d, ColorRGBA32& picked)
{
    // Picks a triangle in proportion to its area: with areas 3 and 1, a target of 2.5 takes the
    // first and 3.5 the second. The descending sort tends to end the search early, and if rounding
    // keeps the sum below target, chosen stays at 0, the largest triangle.
    const float target = (1.0f - Draw()) * totalArea;
    size_t chosen = 0;
    float sum = 0.0f;
    for (size_t t = 0; t < triangles.size(); ++t)
    {
        sum += triangles[t].area;
        if (target <= sum)
        {
            chosen = t;
            break;
        }
    }
    float a = Draw(), b = Draw();
    // Folds points beyond the diagonal back into the triangle, so no weight is negative: 0.7 and
    // 0.6 become 0.3 and 0.4, which leaves 0.3 for t.
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    float t = 1.0f - a - b;
    if (placementMode == 1)
    {
        // Moves the point onto an edge by sharing one weight equally between the other two, which
        // keeps the sum at 1. With the bit set, a = 0.2, b = 0.4, t = 0.4 becomes a = 0.4, b = 0,
        // t = 0.6.
        if (random.Get() & 1u)
        {
            t += b / 2;
            a += b / 2;
            b = 0;
        }
        else
        {
            t += a / 2;
            b += a / 2;
            a = 0;
        }
    }
    const ShapeTriangle& tri = triangles[chosen];
    const ShapeVertex& v0 = vertices[tri.indices[0]];
    const ShapeVertex& v1 = vertices[tri.indices[1]];
    const ShapeVertex& v2 = vertices[tri.indices[2]];
    p = v0.position * a + v1.position * b + v2.position * t;
    d = v0.normal * a + v1.normal * b + v2.normal * t;
    auto blend = [&](int c)
    { return (v0.color[c] / 255.0f) * a + (v1.color[c] / 255.0f) * b + (v2.color[c] / 255.0f) * t; };
    picked = ColorRGBAf(blend(0), blend(1), blend(2), blend(3)).ToColorRGBA32();
}

void ShapeModule::Start(const ParticleSystemMainSettings&, const ParticleSystemRuntimeState& state,
                        ParticleArrays& arrays, const Matrix4x4f& emitter, uint32_t from, float)
{
    const float alpha = angle / 360.0f * 2.0f * 3.1415927f;
    const float sinA = std::sin(alpha), cosA = std::cos(alpha);
    const uint32_t count = arrays.GetCount();
    auto normalize = [](const Vector3f& v)
    {
        const float l = Magnitude(v);
        return l > 1e-5f ? v / l : Vector3f(0, 0, 0);
    };
    for (uint32_t i = from; i < count; ++i)
    {
        Vector3f p, d;
        bool R = randomDirection;
        switch (type)
        {
        case kSphere:
        case kHemisphere:
        {
            const float u1 = Draw(), u2 = Draw(), u3 = Draw();
            const float z = (1.0f - u1) - u1, phi = (1.0f - u2) * 6.2831855f;
            // The cube root makes the points even by volume: half the radius holds an eighth of
            // the sphere, and u3 = 0.125 gives rho = 0.5. On discs the square root does the same
            // by area.
            const float s = std::sqrt(std::max(0.0f, 1.0f - z * z)), rho = std::pow(u3, 0.33333334f);
            p = Vector3f(s * std::cos(phi), s * std::sin(phi), z) * (rho * radius);
            if (type == kHemisphere)
                p.z = std::fabs(p.z);
            d = p;
            break;
        }
        case kSphereShell:
        case kHemisphereShell:
        {
            const float u1 = Draw(), u2 = Draw();
            const float z = (1.0f - u1) - u1, phi = (1.0f - u2) * 6.2831855f;
            const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
            p = Vector3f(s * std::cos(phi), s * std::sin(phi), z) * radius;
            if (type == kHemisphereShell)
                p.z = std::fabs(p.z);
            d = p;
            break;
        }
        case kCone:
        {
            const float u1 = Draw(), u2 = Draw();
            float phi = (1.0f - u1) * 6.2831855f, rho = std::sqrt(1.0f - u2);
            p = Vector3f(rho * std::cos(phi), rho * std::sin(phi), 0) * radius;
            if (randomDirection)
            {
                const float u3 = Draw(), u4 = Draw();
                phi = (1.0f - u3) * 6.2831855f;
                rho = std::sqrt(1.0f - u4);
            }
            d = Vector3f(rho * std::cos(phi) * sinA, rho * std::sin(phi) * sinA, cosA);
            // Any random direction was already drawn inside the cone. Leaving R set would make
            // PlaceParticle replace it with one from the whole sphere.
            R = false;
            break;
        }
        case kBox:
        {
            const float u1 = Draw(), u2 = Draw(), u3 = Draw();
            p = Vector3f(u1 * (-boxX / 2) + (1 - u1) * (boxX / 2), u2 * (-boxY / 2) + (1 - u2) * (boxY / 2),
                         u3 * (-boxZ / 2) + (1 - u3) * (boxZ / 2));
            d = Vector3f(0, 0, 1);
            break;
        }
        case kMesh:
        {
            // This continue belongs to the particle loop, not the switch, so without mesh data the
            // particle keeps the position and velocity it had on entry.
            if (!cachedMesh || vertices.empty() || triangles.empty())
                continue;
            ColorRGBA32 picked;
            if (placementMode == 0)
            {
                const ShapeVertex& v = vertices[random.Get() % uint32_t(vertices.size())];
                p = v.position;
                d = v.normal;
                picked = v.color;
            }
            else
                PickSurfacePoint(p, d, picked);
            PlaceParticle(arrays, state, emitter, i, p, d, randomDirection);
            const ColorRGBA32 c = arrays.color[i];
            // Multiplies the two colours in integers. The added 1 makes 255 neutral, as 256 * c >>
            // 8 is c, while 0 gives 0; a picked 127 with c = 200 gives 100.
            arrays.color[i] = ColorRGBA32(uint8_t(((picked.r + 1) * c.r) >> 8), uint8_t(((picked.g + 1) * c.g) >> 8),
                                          uint8_t(((picked.b + 1) * c.b) >> 8), uint8_t(((picked.a + 1) * c.a) >> 8));
            continue;
        }
        case kConeShell:
        {
            const float phi = (1.0f - Draw()) * 6.2831855f;
            const Vector3f cxy = normalize(Vector3f(std::cos(phi), std::sin(phi), 0));
            p = cxy * radius;
            if (randomDirection)
            {
                const float u2 = Draw(), u3 = Draw();
                const float phi2 = (1.0f - u2) * 6.2831855f, rho2 = std::sqrt(1.0f - u3);
                d = Vector3f(rho2 * std::cos(phi2) * sinA, rho2 * std::sin(phi2) * sinA, cosA);
            }
            else
                d = Vector3f(cxy.x * sinA, cxy.y * sinA, cosA);
            R = false;
            break;
        }
        case kConeVolume:
        {
            const float u1 = Draw(), u2 = Draw();
            const float phi = (1.0f - u1) * 6.2831855f, rho = std::sqrt(1.0f - u2);
            const Vector3f base = Vector3f(rho * std::cos(phi), rho * std::sin(phi), 0) * radius;
            d = Vector3f(rho * std::cos(phi) * sinA, rho * std::sin(phi) * sinA, cosA);
            p = base + normalize(d) * (length * Draw());
            break;
        }
        case kConeVolumeShell:
        {
            const float phi = (1.0f - Draw()) * 6.2831855f;
            const Vector3f cxy = normalize(Vector3f(std::cos(phi), std::sin(phi), 0));
            d = Vector3f(cxy.x * sinA, cxy.y * sinA, cosA);
            p = cxy * radius + normalize(d) * (length * Draw());
            break;
        }
        default:
            continue;
        }
        PlaceParticle(arrays, state, emitter, i, p, d, R);
    }
}

// Builds a box for the starting points and a range of directions, then combines them into mn and
// mx. The cases use the raw type numbers, so a new shape needs an entry here as well as in Start.
void ShapeModule::GetEmissionBounds(Vector3f& mn, Vector3f& mx, const Vector3f& k, float a, float b) const
{
    const float alpha = angle / 360.0f * 2.0f * 3.1415927f;
    const float sinA = std::sin(alpha), cosA = std::cos(alpha);
    Vector3f bMin = mn, bMax = mx;
    switch (type)
    {
    case 0:
    case 1:
        bMin = Vector3f(-radius, -radius, -radius), bMax = Vector3f(radius, radius, radius);
        break;
    case 2:
    case 3:
        bMin = Vector3f(-radius, -radius, 0), bMax = Vector3f(radius, radius, radius);
        break;
    case 4:
    case 7:
        bMin = Vector3f(-radius, -radius, 0), bMax = Vector3f(radius, radius, 0);
        break;
    case 5:
        bMin = Vector3f(-boxX / 2, -boxY / 2, -boxZ / 2), bMax = Vector3f(boxX / 2, boxY / 2, boxZ / 2);
        break;
    case 6:
        if (cachedMesh && cachedMesh->GetSubMeshCount() > 0)
        {
            const AABB& box = cachedMesh->GetSubMesh(0).localAABB;
            bMin = box.m_Center - box.m_Extent;
            bMax = box.m_Center + box.m_Extent;
        }
        else
            bMin = bMax = Vector3f(0, 0, 0);
        break;
    case 8:
    case 9:
    {
        const float r = radius + length * sinA;
        bMin = Vector3f(-r, -r, 0), bMax = Vector3f(r, r, length * cosA);
        break;
    }
    default:
        break;
    }
    bMin = Scale(bMin, k);
    bMax = Scale(bMax, k);
    Vector3f dMin(-1, -1, -1), dMax(1, 1, 1);
    const bool cone = type == 4 || type == 7 || type == 8 || type == 9;
    if (randomDirection)
    {
        if (type == 4 || type == 7)
            dMin = Vector3f(-sinA, -sinA, 0), dMax = Vector3f(sinA, sinA, 1);
        else
        {
            // The direction range is symmetric here, so the sign of the distances carries no
            // meaning. A negative one would pull the box inwards in the formula below.
            a = std::fabs(a);
            b = std::fabs(b);
        }
    }
    else if (type == 2 || type == 3)
        dMin = Vector3f(-1, -1, 0);
    else if (type == 5)
        dMin = Vector3f(0, 0, 0), dMax = Vector3f(0, 0, 1);
    else if (cone)
        dMin = Vector3f(-sinA, -sinA, 0), dMax = Vector3f(sinA, sinA, 1);
    else if (type > 9 || type < 0)
        dMin = Vector3f(-1e30f, -1e30f, -1e30f), dMax = Vector3f(1e30f, 1e30f, 1e30f);
    // Directions are stretched by a from the origin and by b from the edges of the box. For a box
    // shape with boxZ 2, scale 1, a = 0 and b = 5, z runs from -1 to 6, since the particles only
    // travel forward.
    for (int i = 0; i < 3; ++i)
    {
        mn[i] = std::min(std::min(dMin[i] * a, dMax[i] * a), std::min(bMin[i], bMin[i] + dMin[i] * b));
        mx[i] = std::max(std::max(dMin[i] * a, dMax[i] * a), std::max(bMax[i], bMax[i] + dMax[i] * b));
    }
}

// ---- Emission module -----------------------------------------------------

int EmissionModule::CountBursts(const EmissionSettings& s, float from, float to)
{
    int total = 0;
    const int used = std::min<int>(s.burstCount, 4);
    // The interval includes its start but not its end, so a burst on the border of two adjoining
    // intervals counts once: one at 1.0 is left out of 0.9 to 1.0 and counted in 1.0 to 1.1.
    for (int i = 0; i < used; ++i)
        if (from <= s.burstTime[i] && s.burstTime[i] < to)
            total += s.burstParticleCount[i];
    return total;
}

int EmissionModule::ComputeEmissionCount(EmissionState& state, const EmissionSettings& s,
                                         const Vector3f& emitterVelocity, float tPrevious, float tNow, float dt,
                                         float duration, int& continuousCount)
{
    float n;
    const float a = std::max(tNow, 0.0f), b = std::max(tPrevious, 0.0f);
    // Time running backwards means the system looped, so the end of the old pass and the start of
    // the new one are added. With duration 5, a step from 4.9 to 0.1 at a constant rate of 10
    // gives about 2 particles.
    const bool wrapped = a < b;
    if (s.type == 1)
        n = std::max(s.rate.Evaluate(tNow / duration, 1.0f), 0.0f) * dt * Magnitude(emitterVelocity);
    else if (wrapped)
        n = std::max(s.rate.Evaluate(a / duration, 1.0f), 0.0f) * a +
            std::max(s.rate.Evaluate(duration / duration, 1.0f), 0.0f) * (duration - b);
    else
        n = std::max(s.rate.Evaluate(a / duration, 1.0f), 0.0f) * (a - b);
    // More than a system can hold is never emitted in one interval; the cap
    // also keeps the whole count inside the integer range.
    if (!(n == n))
        n = 0.0f;
    n = std::min(n, float(kParticleSystemMaxParticles));
    state.interval = n >= 1e-4f ? 1.0f / n : 1.0f;
    // The fraction left over is kept for later steps, so low rates still emit: with n = 0.4 per
    // step, carry goes 0.4, 0.8, 1.2, and the third step emits one and keeps 0.2. A NaN would stay
    // in carry for good, hence the test above.
    state.carry += n;
    continuousCount = int(state.carry);
    state.carry -= float(continuousCount);
    int count = continuousCount;
    // Bursts are added after continuousCount is set, so the caller can tell the two kinds apart.
    // The small margin past duration lets a burst placed exactly at the end fire when the system
    // loops.
    if (s.type == 0)
        count += wrapped ? CountBursts(s, 0.0f, a) + CountBursts(s, b, duration + 1e-4f) : CountBursts(s, b, a);
    return count;
}

void EmissionModule::CheckConsistency()
{
    settings.rate.scalar = std::min(kParticleSystemMaxEmissionRate, std::max(0.0f, settings.rate.scalar));
    if (!(settings.rate.scalar == settings.rate.scalar))
        settings.rate.scalar = 0.0f;
    settings.rate.RebuildFastCurves();
    // The count is limited to the four slots before the loop below indexes them. Negative times
    // are raised to zero because ComputeEmissionCount never searches before zero, so such a burst
    // would not fire.
    settings.burstCount = uint8_t(std::min<int>(settings.burstCount, 4));
    for (int i = 0; i < settings.burstCount; ++i)
        settings.burstTime[i] = std::max(0.0f, settings.burstTime[i]);
}
