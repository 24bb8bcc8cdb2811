#pragma once

#include <cstddef>
#include <cstdint>

// The seed every engine caller of ComputeMurmurHash2 uses.
const uint32_t kMurmurHash2Seed = 0x9747b28c;

// MurmurHash2A, the incremental form of MurmurHash2 (multiplier 0x5bd1e995,
// shift 24): 4-byte little-endian blocks, then the 0..3 tail bytes as one
// value, then the length, then the final mix.
uint32_t ComputeMurmurHash2(const void* data, size_t length, uint32_t seed);

// MurmurHash64A (multiplier 0xc6a4a7935bd1e995, shift 47) with a 64-bit seed.
uint64_t ComputeMurmurHash64A(const void* data, size_t length, uint64_t seed);
