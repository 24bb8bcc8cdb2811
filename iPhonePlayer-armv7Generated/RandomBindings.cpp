#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/loader.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

// The script random generator: one xorshift128 state for the whole process,
// seeded from the clock when the player starts and again by every seed a
// script sets. Scripts call it on the main thread only, so it is not locked.
namespace
{
float FloatFromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// One step above 2^-23, so that the largest 23-bit value maps to 1.
const float kUnitScale = FloatFromBits(0x34000001);
const float kTwoPi = 6.2831855f;
const float kOneThird = 0.33333334f;
const float kSmallLength = 0.00001f;

struct ScriptRandom
{
    uint32_t x, y, z, w;
    // The seed as last set: what a script reads back as Random.seed, however
    // many draws came since (the first state word moves with every draw).
    uint32_t seed;

    explicit ScriptRandom(uint32_t seed) { SetSeed(seed); }

    void SetSeed(uint32_t value)
    {
        seed = value;
        x = value;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    uint32_t Step()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // A draw in [0, 1], both ends included.
    float Unit() { return float(Step() & 0x7FFFFFu) * kUnitScale; }
};

ScriptRandom g_ScriptRandom(uint32_t(std::time(nullptr)));

Vector3f OnUnitSphere(float u1, float u2)
{
    const float z = 1.0f - 2.0f * u1;
    const float angle = kTwoPi * (1.0f - u2);
    const float radius = std::sqrt(1.0f - z * z);
    return Vector3f(radius * std::cos(angle), radius * std::sin(angle), z);
}

int Random_get_seed()
{
    return int(g_ScriptRandom.seed);
}

void Random_set_seed(int seed)
{
    g_ScriptRandom.SetSeed(uint32_t(seed));
}

float Random_get_value()
{
    return g_ScriptRandom.Unit();
}

float Random_Range(float min, float max)
{
    const float u = g_ScriptRandom.Unit();
    return min * u + max * (1.0f - u);
}

// The spans and the result are computed on unsigned 32-bit values, so that
// ranges wider than the positive ints wrap instead of overflowing.
int Random_RandomRangeInt(int min, int max)
{
    if (min == max)
        return min;
    const uint32_t from = uint32_t(min);
    const uint32_t to = uint32_t(max);
    const uint32_t value = g_ScriptRandom.Step();
    if (min < max)
        return int(from + value % (to - from));
    return int(from - value % (from - to));
}

Vector3f Random_get_onUnitSphere()
{
    const float u1 = g_ScriptRandom.Unit();
    const float u2 = g_ScriptRandom.Unit();
    return OnUnitSphere(u1, u2);
}

Vector3f Random_get_insideUnitSphere()
{
    const float u1 = g_ScriptRandom.Unit();
    const float u2 = g_ScriptRandom.Unit();
    const float u3 = g_ScriptRandom.Unit();
    return OnUnitSphere(u1, u2) * std::pow(u3, kOneThird);
}

void Random_GetRandomUnitCircle(Vector2f* output)
{
    const float u1 = g_ScriptRandom.Unit();
    const float u2 = g_ScriptRandom.Unit();
    const float angle = kTwoPi * (1.0f - u1);
    const float radius = std::sqrt(1.0f - u2);
    *output = Vector2f(radius * std::cos(angle), radius * std::sin(angle));
}

Quaternionf Random_get_rotation()
{
    const float u1 = g_ScriptRandom.Unit();
    const float u2 = g_ScriptRandom.Unit();
    const float u3 = g_ScriptRandom.Unit();
    const float u4 = g_ScriptRandom.Unit();
    Quaternionf q(1.0f - 2.0f * u1, 1.0f - 2.0f * u2, 1.0f - 2.0f * u3, 1.0f - 2.0f * u4);
    const float length = Magnitude(q);
    if (length < kSmallLength)
        return Quaternionf::identity();
    q = q * (1.0f / length);
    return q.w < 0.0f ? -q : q;
}

Quaternionf Random_get_rotationUniform()
{
    const float u1 = g_ScriptRandom.Unit();
    const float u2 = g_ScriptRandom.Unit();
    const float u3 = g_ScriptRandom.Unit();
    const float a = kTwoPi * (1.0f - u2);
    const float b = kTwoPi * (1.0f - u3);
    const float r1 = std::sqrt(u1);
    const float r2 = std::sqrt(1.0f - u1);
    const Quaternionf q(r1 * std::sin(a), r1 * std::cos(a), r2 * std::sin(b), r2 * std::cos(b));
    return q.w < 0.0f ? -q : q;
}
} // namespace

void RegisterRandomInternalCalls()
{
    mono_add_internal_call("KorvaEngine.Random::get_seed", (const void*)&Random_get_seed);
    mono_add_internal_call("KorvaEngine.Random::set_seed", (const void*)&Random_set_seed);
    mono_add_internal_call("KorvaEngine.Random::get_value", (const void*)&Random_get_value);
    mono_add_internal_call("KorvaEngine.Random::Range", (const void*)&Random_Range);
    mono_add_internal_call("KorvaEngine.Random::RandomRangeInt", (const void*)&Random_RandomRangeInt);
    mono_add_internal_call("KorvaEngine.Random::get_onUnitSphere", (const void*)&Random_get_onUnitSphere);
    mono_add_internal_call("KorvaEngine.Random::get_insideUnitSphere", (const void*)&Random_get_insideUnitSphere);
    mono_add_internal_call("KorvaEngine.Random::GetRandomUnitCircle", (const void*)&Random_GetRandomUnitCircle);
    mono_add_internal_call("KorvaEngine.Random::get_rotation", (const void*)&Random_get_rotation);
    mono_add_internal_call("KorvaEngine.Random::get_rotationUniform", (const void*)&Random_get_rotationUniform);
}
