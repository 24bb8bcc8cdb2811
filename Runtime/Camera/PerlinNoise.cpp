/*
 * Computes two-dimensional gradient noise that mirrors at zero and repeats every 256 units.
 * PerlinNoise2D splits each coordinate into a lattice cell and a fraction, hashes the cell's four
 * corners through the doubled permutation, and blends the corner gradients with the faded
 * fractions. The result is signed and not rescaled, and it is 0 at whole-number coordinates.
 */
#include "Runtime/Camera/PerlinNoise.h"

#include <cmath>

namespace
{
// The reference permutation of the improved-noise algorithm, held twice so
// that hashing one step past an index needs no wrap.
const int kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

struct PermutationTable
{
    int p[512];
    PermutationTable()
    {
        for (int i = 0; i < 256; ++i)
            p[i] = p[i + 256] = kPermutation[i];
    }
};

const PermutationTable& Table()
{
    static const PermutationTable table;
    return table;
}

float Fade(float t)
{
    // Maps 0 to 0, 0.5 to 0.5 and 1 to 1, with zero slope and curvature at both ends, so
    // neighbouring cells join smoothly.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float Lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

// The three-dimensional gradient with z = 0.
float Gradient(int hash, float x, float y)
{
    // The low four bits choose the direction: 12 gives y + x, while 9 gives -y because its second
    // term is zero.
    const int h = hash & 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : 0.0f);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}
} // namespace

float PerlinNoise2D(float x, float y)
{
    x = std::fabs(x);
    y = std::fabs(y);
    // Only the lattice cell modulo 256 matters, so large coordinates wrap
    // instead of overflowing an int; a coordinate that is not finite has no
    // cell at all.
    if (!std::isfinite(x) || !std::isfinite(y))
        return std::nanf("");
    const float cellX = std::floor(x);
    const float cellY = std::floor(y);
    // For x = 258.25 the cell is 258, X is 2 and the fraction left below is 0.25.
    const int X = int(std::fmod(cellX, 256.0f));
    const int Y = int(std::fmod(cellY, 256.0f));
    x -= cellX;
    y -= cellY;
    const float u = Fade(std::fmin(1.0f, x));
    const float v = Fade(std::fmin(1.0f, y));
    const int* p = Table().p;
    // A is at most 255 + 255 = 510, so A + 1 still fits the 512 entries. At X = 255 the next
    // column reads p[256], which equals p[0] and closes the period.
    const int A = p[X & 255] + (Y & 255);
    const int B = p[(X & 255) + 1] + (Y & 255);
    return Lerp(v, Lerp(u, Gradient(p[p[A]], x, y), Gradient(p[p[B]], x - 1.0f, y)),
                Lerp(u, Gradient(p[p[A + 1]], x, y - 1.0f), Gradient(p[p[B + 1]], x - 1.0f, y - 1.0f)));
}
