#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The reflected CRC-32 (polynomial 0x04C11DB7, the IEEE 802.3 and zlib one).
// `crc` is the result of the previous call over the bytes before these (0
// to start), so a large body can be checked piece by piece:
//   crc = ComputeCrc32(0, a, n); crc = ComputeCrc32(crc, b, m);
// gives the CRC-32 of a followed by b. Short runs go through tables that
// take eight bytes a step (built on first use); long ones, where the
// processor has a carry-less multiply, are folded with it.
uint32_t ComputeCrc32(uint32_t crc, const void* data, size_t length);

// SHA-1 of the bytes as 40 lower-case hexadecimal characters.
std::string Sha1Hex(const void* data, size_t length);
