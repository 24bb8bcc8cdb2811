#pragma once

#include <cmath>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"

// The most particles one legacy emitter holds; every path that adds
// particles stops there.
const int kMaxLegacyParticles = 16250;

// One legacy particle: twelve 32-bit values, no pointers, so the array can
// be copied, swapped and sorted as plain records.
struct Particle
{
    Vector3f position;     // world, or emitter-local when simulating locally
    Vector3f velocity;     // units per second, in the same space
    float size;            // edge length of the drawn quad
    float rotation;        // radians
    float angularVelocity; // radians per second
    float energy;          // seconds of life left
    float startEnergy;     // energy at birth
    ColorRGBA32 color;
};
static_assert(sizeof(Particle) == 48, "a legacy particle is twelve 32-bit values");

// Zero-initialised particle: new slots are filled with this before set-up.
inline Particle ZeroParticle()
{
    Particle p;
    p.position = p.velocity = Vector3f(0, 0, 0);
    p.size = p.rotation = p.angularVelocity = p.energy = p.startEnergy = 0.0f;
    p.color = ColorRGBA32(0, 0, 0, 0);
    return p;
}

typedef dynamic_array<Particle> ParticleArray;

// What the emitter shares with its animator, collider and renderer each step.
struct ParticleEmitterInfo
{
    Vector3f boundsMin = Vector3f(INFINITY, INFINITY, INFINITY);
    Vector3f boundsMax = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    float maxSize = 0.0f;
    float maxParticleSize = 0.0f;
    float maxEnergy = 0.0f;
    bool useWorldSpace = false;
    bool emitWasOn = false;
    bool emitOn = false;

    void ResetBounds()
    {
        boundsMin = Vector3f(INFINITY, INFINITY, INFINITY);
        boundsMax = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    }
    void GrowBounds(const Vector3f& p)
    {
        boundsMin = Min(boundsMin, p);
        boundsMax = Max(boundsMax, p);
    }
};

// The xorshift128 generator every legacy component draws from.
class LegacyRand
{
public:
    explicit LegacyRand(uint32_t seed = 0) { SetSeed(seed); }
    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    uint32_t Get()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    // A draw in [0, 1). The scale factor is a hair above 2^-23, so the
    // largest 23-bit value would round to exactly 1.0f; that one value is
    // kept just below 1.
    static float ToFloat(uint32_t word)
    {
        float scale;
        const uint32_t bits = 0x34000001u;
        static_assert(sizeof(scale) == sizeof(bits), "float is 32 bits");
        __builtin_memcpy(&scale, &bits, sizeof(scale));
        const float r = float(word & 0x007FFFFFu) * scale;
        return r < 1.0f ? r : 0.99999994f;
    }
    float GetFloat() { return ToFloat(Get()); }

    uint32_t x, y, z, w;
};

// r·a + (1 − r)·b with a fresh draw r: b at r = 0, approaching a.
inline float RandomBetween(LegacyRand& rand, float a, float b)
{
    const float r = rand.GetFloat();
    return r * a + (1.0f - r) * b;
}

inline ColorRGBAf LegacyColorToFloat(const ColorRGBA32& c)
{
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

const float kLegacyPi = 3.1415927f;
inline float LegacyDegreesToRadians(float degrees)
{
    return degrees / 360.0f * (2.0f * kLegacyPi);
}
inline float LegacyRadiansToDegrees(float radians)
{
    return radians * 0.5f / kLegacyPi * 360.0f;
}

// The four generators of the pipeline, one per component family, seeded at
// start-up and again after every level load.
enum LegacyRandFamily
{
    kLegacyRandEmission = 0, // seed 5
    kLegacyRandEllipsoid,    // seed 3
    kLegacyRandMesh,         // seed 4
    kLegacyRandAnimator,     // seed 2
    kLegacyRandFamilyCount
};
LegacyRand& GetLegacyRand(LegacyRandFamily family);
void ReseedLegacyRand(LegacyRandFamily family);
