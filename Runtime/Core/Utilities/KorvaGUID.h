#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/EngineString.h"

// 16 bytes of a platform UUID, read as four 32-bit words in memory order.
struct KorvaGUID
{
    uint32_t data[4];

    bool operator==(const KorvaGUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] &&
               data[3] == other.data[3];
    }
    bool operator!=(const KorvaGUID& other) const { return !(*this == other); }
};

// Fills the GUID with a new random platform UUID.
void GenerateUuid(KorvaGUID& out);

// 32 lower-case hex digits: for each word in order, eight digits from its
// least significant nibble to its most significant. Names cache entries.
EngineString UuidToHexString(const KorvaGUID& guid);
