// A check of the replay driver's memory bound, not of a loader: the input's
// first four bytes are a count that a reader bounded only by its own size
// field would trust, and that many bytes are reserved through the engine's
// allocator before the rest of the input is copied in. The driver must stop
// such an input as a finding (its test feeds one claiming two gigabytes).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Tests/Fuzz/FuzzSupport.h"

extern "C" int KorvaFuzz_allocation_bound(const uint8_t* data, size_t size)
{
    FuzzInput input{data, size};
    const size_t claimed = input.Take(4);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    bytes.reserve(claimed);
    bytes.assign(input.Rest(), input.Rest() + std::min(claimed, input.RestSize()));
    return 0;
}
