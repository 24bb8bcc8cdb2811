#pragma once

// Improved gradient noise in two dimensions, mirrored at both axes: 0 at
// every lattice point, the same value for (x, y) and (-x, -y).
float PerlinNoise2D(float x, float y);
