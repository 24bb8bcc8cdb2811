#pragma once

#include <cstdint>

// The 23 low bits of a generator output scaled into [0, 1). The factor is
// exactly 2^-23, so the largest value, 0x7FFFFF, gives 1 - 2^-23 and stays
// below 1; the float just above 2^-23 would round that product up to 1.0f.
const float kParticleRandomScale = 1.0f / 8388608.0f;

inline float ParticleRandomToFloat(uint32_t bits)
{
    return float(bits & 0x7FFFFFu) * kParticleRandomScale;
}

// The xorshift128 generator of the particle system, its Shape module and its
// Force module; four words of state.
struct ParticleRand
{
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;

    void Seed(uint32_t s)
    {
        x = s;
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
    float GetFloat() { return ParticleRandomToFloat(Get()); }
};

// The first output of a generator seeded with seed + offset, in closed form.
inline uint32_t RandomBitsFromSeed(uint32_t seed, uint32_t offset)
{
    const uint32_t x = seed + offset;
    const uint32_t w = x * 0x6AB51B9Du + 0x714ACB3Fu;
    const uint32_t t = x ^ (x << 11);
    return w ^ (w >> 19) ^ t ^ (t >> 8);
}

// A particle's repeatable random value in [0, 1) for one property.
inline float RandomFromSeed(uint32_t seed, uint32_t offset)
{
    return ParticleRandomToFloat(RandomBitsFromSeed(seed, offset));
}

// The 8-bit colour random of the same output: bits 15 to 22.
inline uint32_t RandomByteFromSeed(uint32_t seed, uint32_t offset)
{
    return (RandomBitsFromSeed(seed, offset) >> 15) & 0xFFu;
}

// Three values from the first three outputs of the seeded generator.
inline void RandomTripleFromSeed(uint32_t seed, uint32_t offset, float out[3])
{
    ParticleRand r;
    r.Seed(seed + offset);
    out[0] = r.GetFloat();
    out[1] = r.GetFloat();
    out[2] = r.GetFloat();
}

// The process-wide seed counter shared by every particle system: starts at
// 4919, each use returns the next value (4920 first).
uint32_t NextParticleSeed();
