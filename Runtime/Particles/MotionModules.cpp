/*
 * Bends particles through their life: curves read at a particle's age or speed drive its velocity,
 * position, spin, colour, size and sheet frame. The stepped path works on the index range from up
 * to but not including to, adding curve velocity to animatedVelocity and forces times dt to
 * velocity. The analytic path uses curve integrals to bring particles to their present age in one
 * go. Random picks mostly come from the particle's seed and a constant per module, so they need no
 * storage and repeat in every call. The speed limit and the by-speed modules read the sum of both
 * velocities, so they depend on what was added before them.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Camera/WindZone.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// The rotation from a module's space into simulation space; false when the
// spaces agree.
bool MotionModuleRotation(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                          bool moduleInWorld, Matrix4x4f& out)
{
    // A system that moves with its transform simulates in local space, otherwise in world space.
    // On equal spaces out is left unset, so callers must test the result before using the matrix.
    const bool systemInWorld = !settings.moveWithTransform;
    if (systemInWorld == moduleInWorld)
        return false;
    out = systemInWorld ? state.localToWorld : state.worldToLocal;
    // Velocities and forces are directions, so the translation is dropped and only the rotation
    // and scale part remains.
    out.Get(0, 3) = out.Get(1, 3) = out.Get(2, 3) = 0.0f;
    return true;
}

// Each axis has its own random number, so the three curves vary independently between their
// limits.
Vector3f MotionModuleTriple(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, float a, const float r[3])
{
    return Vector3f(x.Evaluate(a, r[0]), y.Evaluate(a, r[1]), z.Evaluate(a, r[2]));
}

// The curves are the module's own, read in place: a copy would allocate
// in every update job, and the jobs would queue on the allocator's lock.
void MotionModuleBounds(const MinMaxCurve* const* curves, bool doubleIntegral, bool inWorld, const Matrix4x4f& matrix,
                        float T, Vector3f& mn, Vector3f& mx)
{
    // The curve ranges are over normalised age 0 to 1. One integration over time brings in a
    // factor T, two bring in T * T: with T = 3, a double integral range of 0 to 0.5 becomes 0 to
    // 4.5.
    const float f = doubleIntegral ? T * T : T;
    for (int a = 0; a < 3; ++a)
    {
        float lo, hi;
        if (doubleIntegral)
            curves[a]->GetDoubleIntegralRange(lo, hi);
        else
            curves[a]->GetIntegralRange(lo, hi);
        mn[a] = f * lo;
        mx[a] = f * hi;
    }
    // World-space curves give a world-space box, which the inverse of matrix carries over. The
    // result is again axis-aligned, so it can be larger than the turned box but still encloses it.
    if (inWorld)
    {
        Matrix4x4f inverse;
        InvertMatrix4x4Affine(matrix, inverse);
        const AABB box = TransformAABB(AABB((mn + mx) * 0.5f, (mx - mn) * 0.5f), inverse);
        mn = box.m_Center - box.m_Extent;
        mx = box.m_Center + box.m_Extent;
    }
}
} // namespace

// Maps the total speed linearly from range.x..range.y to 0..1 and clamps it. With a range of 2 to
// 6, k is 0.25 and o is -0.5, so speed 4 gives 0.5 and speed 9 gives 1.
float ParticleSpeedParameter(const ParticleArrays& p, uint32_t i, const Vector2f& range)
{
    const float s = Magnitude(p.velocity[i] + p.animatedVelocity[i]);
    const float k = 1.0f / (range.y - range.x);
    const float o = -range.x * k;
    return std::min(1.0f, std::max(0.0f, k * s + o));
}

// ---- Velocity over lifetime ---------------------------------------------

void VelocityModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                            ParticleArrays& p, uint32_t from, uint32_t to) const
{
    Matrix4x4f M;
    // The matrix is the same for all particles, so it is worked out once before the loop.
    const bool rotate = MotionModuleRotation(settings, state, inWorldSpace, M);
    for (uint32_t i = from; i < to; ++i)
    {
        float r[3];
        RandomTripleFromSeed(p.randomSeed[i], 0xE0FBD834u, r);
        Vector3f v = MotionModuleTriple(x, y, z, ParticleNormalizedAge(p.startLifetime[i], p.lifetime[i]), r);
        if (rotate)
            v = M.MultiplyVector3(v);
        // The curve value is added and not assigned, so contributions already in animatedVelocity
        // survive. It goes there and not into velocity because it is a function of age and must
        // not build up from step to step as a force does.
        p.animatedVelocity[i] = p.animatedVelocity[i] + v;
    }
}

// Gives the displacement Update would build up over many steps. The seed constant must be the one
// in Update, or a particle would follow a different random curve on the two paths.
void VelocityModule::ApplyAnalytic(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                                   ParticleArrays& p) const
{
    Matrix4x4f M;
    const bool rotate = MotionModuleRotation(settings, state, inWorldSpace, M);
    for (uint32_t i = 0; i < p.GetCount(); ++i)
    {
        float r[3];
        RandomTripleFromSeed(p.randomSeed[i], 0xE0FBD834u, r);
        const float a = ParticleNormalizedAge(p.startLifetime[i], p.lifetime[i]);
        Vector3f d(x.Integral(a, r[0]), y.Integral(a, r[1]), z.Integral(a, r[2]));
        // The integral runs over normalised age, so the start lifetime turns it into a distance.
        // For a constant speed of 3, a start lifetime of 4 and 1 left, a is 0.75, the integral
        // 2.25 and the distance 9, which is 3 units a second for 3 seconds.
        d = d * p.startLifetime[i];
        Vector3f v = MotionModuleTriple(x, y, z, a, r);
        if (rotate)
        {
            d = M.MultiplyVector3(d);
            v = M.MultiplyVector3(v);
        }
        p.position[i] = p.position[i] + d;
        // The velocity at the present age is stored too, as later speed readings take it from
        // animatedVelocity.
        p.animatedVelocity[i] = p.animatedVelocity[i] + v;
    }
}

void VelocityModule::GetBounds(const Matrix4x4f& matrix, float T, Vector3f& mn, Vector3f& mx) const
{
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    MotionModuleBounds(curves, false, inWorldSpace, matrix, T, mn, mx);
}

// ---- Force over lifetime ------------------------------------------------

void ForceModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                         ParticleArrays& p, uint32_t from, uint32_t to, float dt)
{
    Matrix4x4f M;
    const bool rotate = MotionModuleRotation(settings, state, inWorldSpace, M);
    for (uint32_t i = from; i < to; ++i)
    {
        float r[3];
        if (randomizePerFrame)
        {
            // These draws advance the module's own generator, which is why this method is not
            // const. The forces then depend on how many particles were handled before and in which
            // order.
            r[0] = forceRandom.GetFloat();
            r[1] = forceRandom.GetFloat();
            r[2] = forceRandom.GetFloat();
        }
        else
            RandomTripleFromSeed(p.randomSeed[i], 0x12460F3Bu, r);
        Vector3f f = MotionModuleTriple(x, y, z, ParticleNormalizedAge(p.startLifetime[i], p.lifetime[i]), r);
        if (rotate)
            f = M.MultiplyVector3(f);
        // Integrates the acceleration over the step; unlike the velocity module this changes the
        // lasting velocity, so its effect adds up.
        p.velocity[i] = p.velocity[i] + f * dt;
    }
}

// Closed form of the stepped force: one integral gives the velocity gained, two give the distance.
// It needs random numbers that stay fixed over the particle's life, so they come from the seed
// here.
void ForceModule::ApplyAnalytic(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                                ParticleArrays& p) const
{
    Matrix4x4f M;
    const bool rotate = MotionModuleRotation(settings, state, inWorldSpace, M);
    for (uint32_t i = 0; i < p.GetCount(); ++i)
    {
        float r[3];
        RandomTripleFromSeed(p.randomSeed[i], 0x12460F3Bu, r);
        const float a = ParticleNormalizedAge(p.startLifetime[i], p.lifetime[i]);
        const float L = p.startLifetime[i];
        Vector3f d(x.DoubleIntegral(a, r[0]), y.DoubleIntegral(a, r[1]), z.DoubleIntegral(a, r[2]));
        Vector3f v(x.Integral(a, r[0]), y.Integral(a, r[1]), z.Integral(a, r[2]));
        // Each integration over normalised age needs one factor of the start lifetime. For a
        // constant force of 2, L = 4 and a = 0.5, the double integral is 0.25 and the distance 4;
        // the single integral is 1 and the velocity 4, as 2 seconds at 2 units per second squared
        // give.
        d = d * (L * L);
        v = v * L;
        if (rotate)
        {
            d = M.MultiplyVector3(d);
            v = M.MultiplyVector3(v);
        }
        p.position[i] = p.position[i] + d;
        p.velocity[i] = p.velocity[i] + v;
    }
}

void ForceModule::GetBounds(const Matrix4x4f& matrix, float T, Vector3f& mn, Vector3f& mx) const
{
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    MotionModuleBounds(curves, true, inWorldSpace, matrix, T, mn, mx);
}

// ---- External forces ----------------------------------------------------

void ExternalForcesModule::PreUpdate(const ParticleSystemMainSettings&, ParticleSystemRuntimeState& state)
{
    // The samples are rebuilt from nothing on each call, so zones that have gone leave no trace.
    // This has to run before Update, which reads only these samples and not the zone objects.
    state.windZones.clear();
    TimeManager* time = GetTimeManagerPtr();
    const float tau = time ? time->GetTimeSinceLevelLoad() : 0.0f;
    const WindZoneNode& head = GetWindManager().GetList();
    // The list is circular with head as a marker that owns no zone, so reaching head again ends
    // the walk; an empty list ends at once.
    for (const WindZoneNode* n = head.next; n != &head; n = n->next)
    {
        WindZone* zone = n->owner;
        if (!zone)
            continue;
        Korva::GameObject* go = zone->GetGameObjectPtr();
        Transform* t = go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
        if (!t)
            continue;
        WindZoneSample s;
        s.position = t->GetPosition();
        s.direction = t->GetLocalToWorldMatrix().GetAxis(2);
        s.mode = zone->GetMode();
        s.radius = zone->GetRadius();
        const float theta = tau * 3.1415927f * zone->GetWindPulseFrequency();
        // Three cosines of different frequency make an uneven pulse around the main strength. At
        // time 0 they sum to 3, so main 2 with pulse magnitude 0.5 gives 2 * (0.5 * 0.999 + 1),
        // about 3.
        s.strength = zone->GetWindMain() *
                     (zone->GetWindPulseMagnitude() *
                          ((std::cos(theta) + std::cos(0.05f * theta) + std::cos(0.375f * theta)) * 0.333f) +
                      1.0f);
        state.windZones.push_back(s);
    }
}

void ExternalForcesModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                                  ParticleArrays& p, uint32_t from, uint32_t to, float dt) const
{
    // Zone samples are in world space, so a system simulated in local space needs them brought
    // into its own space first.
    const Matrix4x4f W = settings.moveWithTransform ? state.worldToLocal : Matrix4x4f();
    const Vector3f boxCenter = (state.boundsMin + state.boundsMax) * 0.5f;
    const Vector3f boxExtent = (state.boundsMax - state.boundsMin) * 0.5f;
    for (const WindZoneSample& zone : state.windZones)
    {
        const Vector3f pos = W.MultiplyPoint3(zone.position);
        const float s = zone.strength * multiplier;
        if (zone.mode == kWindDirectional)
        {
            // Directional wind ignores position, so one velocity change serves all particles of
            // the range.
            const Vector3f add = W.MultiplyVector3(zone.direction) * (s * dt);
            for (uint32_t i = from; i < to; ++i)
                p.velocity[i] = p.velocity[i] + add;
        }
        else if (zone.mode == kWindSpherical)
        {
            // Squared distance from the zone's centre to the particle box.
            float sq = 0.0f;
            for (int a = 0; a < 3; ++a)
            {
                // On each axis the distance is 0 while the centre lies within the box's extent, so
                // a zone centre inside the box gives sq = 0.
                const float d = std::max(0.0f, std::fabs(pos[a] - boxCenter[a]) - boxExtent[a]);
                sq += d * d;
            }
            // Skips a zone whose sphere does not reach the box. A radius of 0 is skipped here too,
            // since sq is never below 0, and that keeps the division by zone.radius below from
            // dividing by zero.
            if (!(sq < zone.radius * zone.radius))
                continue;
            for (uint32_t i = from; i < to; ++i)
            {
                const Vector3f d = pos - p.position[i];
                const float len = Magnitude(d);
                // A particle practically at the centre has no usable direction and gets no push,
                // instead of a division by nearly zero.
                const Vector3f n = len > 1e-5f ? d / len : Vector3f(0, 0, 0);
                // The push fades with the square of the distance: full at the centre, 0.75 of it
                // at half the radius, and 0 from the radius outwards.
                const float k = std::min(1.0f, std::max(0.0f, len / zone.radius));
                p.velocity[i] = p.velocity[i] + n * (s * (1.0f - k * k) * dt);
            }
        }
    }
}

// ---- Limit velocity -----------------------------------------------------

void ClampVelocityModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                                 ParticleArrays& p, uint32_t from, uint32_t to) const
{
    const float d = dampen;
    Matrix4x4f M, Minv;
    // The axes matter only for separate limits; a limit on the magnitude is the same in any
    // rotated space, so the matrices stay unset and unused then.
    const bool rotate = separateAxis && MotionModuleRotation(settings, state, inWorldSpace, M);
    if (rotate)
        InvertMatrix4x4Affine(M, Minv);
    for (uint32_t i = from; i < to; ++i)
    {
        const Vector3f T = p.velocity[i] + p.animatedVelocity[i];
        const float a = ParticleNormalizedAge(p.startLifetime[i], p.lifetime[i]);
        if (!separateAxis)
        {
            const float L = magnitude.Evaluate(a, RandomFromSeed(p.randomSeed[i], 0x13371337u));
            const float s = Magnitude(T);
            const Vector3f dir = s > 1e-5f ? T / s : Vector3f(0, 0, 0);
            // Only the excess over the limit is damped, and dampen says how much of it goes: speed
            // 10 with limit 4 and dampen 0.5 becomes 7, and dampen 1 cuts straight to 4.
            const float speed = s > L ? (1.0f - d) * s + d * L : s;
            // The limit applies to the total velocity, but only this part is stored. Taking
            // animatedVelocity off again makes the sum of the two equal the limited value.
            p.velocity[i] = dir * speed - p.animatedVelocity[i];
            continue;
        }
        float r[3];
        RandomTripleFromSeed(p.randomSeed[i], 0x13371337u, r);
        const Vector3f limit = MotionModuleTriple(x, y, z, a, r);
        // The limits belong to the module's axes, so the total is turned into module space,
        // limited there axis by axis and turned back afterwards.
        Vector3f t = rotate ? Minv.MultiplyVector3(T) : T;
        for (int c = 0; c < 3; ++c)
        {
            const float v = t[c];
            // The size is limited and the sign put back: -8 with limit 2 and dampen 0.25 becomes
            // -6.5.
            if (std::fabs(v) > limit[c])
                t[c] = (v < 0.0f ? -1.0f : 1.0f) * ((1.0f - d) * std::fabs(v) + d * limit[c]);
        }
        if (rotate)
            t = M.MultiplyVector3(t);
        p.velocity[i] = t - p.animatedVelocity[i];
    }
}

void ClampVelocityModule::CheckConsistency()
{
    // Outside 0 to 1 the blend in Update would overshoot the limit or speed particles up.
    dampen = std::min(1.0f, std::max(0.0f, dampen));
    x.RebuildFastCurves();
    y.RebuildFastCurves();
    z.RebuildFastCurves();
    magnitude.RebuildFastCurves();
}

// ---- Colour, size and rotation -------------------------------------------

void ColorModule::Apply(const ParticleArrays& p, ColorRGBA32* colors, uint32_t first, uint32_t end) const
{
    for (uint32_t i = first; i < end; ++i)
    {
        const ColorRGBA32 g = gradient.Evaluate(ParticleNormalizedAge(p.startLifetime[i], p.lifetime[i]),
                                                RandomByteFromSeed(p.randomSeed[i], 0x591BC05Cu));
        // The colour passed in is tinted and not replaced, so the start colour and other colour
        // modules keep their effect.
        colors[i] = TintColor(colors[i], g);
    }
}

void ColorBySpeedModule::Apply(const ParticleArrays& p, ColorRGBA32* colors, uint32_t first, uint32_t end) const
{
    for (uint32_t i = first; i < end; ++i)
    {
        const ColorRGBA32 g =
            gradient.Evaluate(ParticleSpeedParameter(p, i, range), RandomByteFromSeed(p.randomSeed[i], 0x40EB95E4u));
        colors[i] = TintColor(colors[i], g);
    }
}

void SizeModule::Apply(const ParticleArrays& p, float* sizes, uint32_t first, uint32_t end) const
{
    // Factors multiply, so several size modules combine. A curve dipping below zero gives size 0
    // and not a negative size.
    for (uint32_t i = first; i < end; ++i)
        sizes[i] *= std::max(curve.Evaluate(ParticleNormalizedAge(p.startLifetime[i], p.lifetime[i]),
                                            RandomFromSeed(p.randomSeed[i], 0x8D2C8431u)),
                             0.0f);
}

void SizeBySpeedModule::Apply(const ParticleArrays& p, float* sizes, uint32_t first, uint32_t end) const
{
    for (uint32_t i = first; i < end; ++i)
        sizes[i] *= std::max(
            curve.Evaluate(ParticleSpeedParameter(p, i, range), RandomFromSeed(p.randomSeed[i], 0xF3857F6Fu)), 0.0f);
}

void RotationModule::Update(ParticleArrays& p, uint32_t from, uint32_t to) const
{
    // Without the flag the angularVelocity array is not kept at the particle count, so indexing it
    // would run past its end.
    if (!p.hasAngularVelocity)
        return;
    for (uint32_t i = from; i < to; ++i)
        p.angularVelocity[i] += curve.Evaluate(ParticleNormalizedAge(p.startLifetime[i], p.lifetime[i]),
                                               RandomFromSeed(p.randomSeed[i], 0x6AED452Eu));
}

// Adds the angle turned so far straight to rotation, scaling the integral over normalised age by
// the start lifetime. It needs no angularVelocity array, and shares its seed constant with Update
// so that both pick the same curve.
void RotationModule::ApplyAnalytic(ParticleArrays& p) const
{
    for (uint32_t i = 0; i < p.GetCount(); ++i)
        p.rotation[i] += p.startLifetime[i] * curve.Integral(ParticleNormalizedAge(p.startLifetime[i], p.lifetime[i]),
                                                             RandomFromSeed(p.randomSeed[i], 0x6AED452Eu));
}

void RotationBySpeedModule::Update(ParticleArrays& p, uint32_t from, uint32_t to) const
{
    if (!p.hasAngularVelocity)
        return;
    for (uint32_t i = from; i < to; ++i)
        p.angularVelocity[i] +=
            curve.Evaluate(ParticleSpeedParameter(p, i, range), RandomFromSeed(p.randomSeed[i], 0xDEC4AEA1u));
}

// ---- Texture sheet -------------------------------------------------------

void UVModule::Apply(const ParticleArrays& p, float* frames, uint32_t first, uint32_t end) const
{
    // Any other type leaves frames as the caller filled it.
    if (animationType != 0 && animationType != 1)
        return;
    // This is the height of one row as a fraction of the sheet, 1 / tilesY: 8 by 4 tiles give 8 *
    // (1 / 32) = 0.25.
    const float h = float(tilesX) * (1.0f / float(tilesX * tilesY));
    const float fixedStart = std::floor(float(rowIndex) * h * float(tilesY)) * h;
    for (uint32_t i = first; i < end; ++i)
    {
        const float a = ParticleNormalizedAge(p.startLifetime[i], p.lifetime[i]);
        const float x = cycles * frameOverTime.Evaluate(a, RandomFromSeed(p.randomSeed[i], 0x13740583u));
        // Keeps only the fraction, so the animation starts over with each cycle: 2.25 becomes
        // 0.25, and a whole number becomes 0.
        const float f = x - std::floor(x);
        if (animationType == 0)
        {
            frames[i] = f;
            continue;
        }
        float start = fixedStart;
        if (randomRow)
        {
            // The random value stays below 1, so the row stays below tilesY.
            const float row = std::floor(float(tilesY) * RandomFromSeed(p.randomSeed[i], 0xAF502044u));
            start = std::min(row, float(tilesY - 1)) * h;
        }
        // Spreads f over the chosen row alone. With 4 rows, row 2 starts at 0.5, and f = 0.5 gives
        // 0.75 * 0.5 + 0.5 * 0.5 = 0.625.
        frames[i] = (start + h) * f + start * (1.0f - f);
    }
}

void UVModule::CheckConsistency()
{
    animationType = std::min(1, std::max(0, animationType));
    // At least one tile each way keeps the division by the tile count in Apply defined.
    tilesX = std::max(1, tilesX);
    tilesY = std::max(1, tilesY);
    // Huge sheets would overflow the tile count.
    tilesX = std::min(tilesX, 4096);
    // The largest product, 4096 * 4096 = 16777216, fits an int and is still exact as a float.
    tilesY = std::min(tilesY, 4096);
    const float whole = std::trunc(cycles);
    // Cycles are whole and at least 1: 2.9 becomes 2, while 0.5, negative values and NaN become 1.
    // NaN is the one value that differs from itself, hence the second test.
    cycles = (whole < 2.0f || !(whole == whole)) ? 1.0f : std::min(whole, 1000000.0f);
    // Must come after tilesY has its final value, as the last valid row depends on it.
    rowIndex = std::min(std::max(0, rowIndex), tilesY - 1);
    frameOverTime.scalar = std::min(1.0f, std::max(0.0f, frameOverTime.scalar));
    frameOverTime.RebuildFastCurves();
}
