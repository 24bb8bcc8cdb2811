#pragma once

#include <cstddef>
#include <cstdint>

// The string hash of the animation code: the standard reflected CRC-32
// (polynomial 0xEDB88320, initial value all ones, final complement), read
// from one shared 256-entry table.
namespace kinvora
{
// Fills the shared table; safe to call from several threads and more than
// once (the table is built under a one-time guard).
void BuildCrc32Table();
const uint32_t* GetCrc32Table();
uint32_t ComputeCrc32(const void* data, size_t length);
// The hash of a name's bytes without the terminator; 0 for "" and null.
uint32_t StringToHash(const char* text);
} // namespace kinvora
