#pragma once

#include <cstdint>

// Packs a version text such as "4.3.1f1" into the engine's numeric version
// code, binary-coded decimal from high to low: major (two digits), minor,
// patch, release type (3 bits) above a zero bit, then a three-digit build
// number. Release types: d 1, a 2, b 3, f or r 4, no letter 4, any other 0.
uint32_t VersionStringToNumber(const char* text);
