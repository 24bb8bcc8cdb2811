/*
 * Generates identifiers with the platform's uuid library and prints them as hex, lowest nibble of
 * each word first.
 */
#include "Runtime/Core/Utilities/KorvaGUID.h"

#include <cstring>
#include <uuid/uuid.h>

void GenerateUuid(KorvaGUID& out)
{
    uuid_t uuid;
    uuid_generate(uuid);
    static_assert(sizeof(uuid) == sizeof(out.data), "a UUID is 16 bytes");
    std::memcpy(out.data, uuid, sizeof(out.data));
}

EngineString UuidToHexString(const KorvaGUID& guid)
{
    static const char kHexDigits[] = "0123456789abcdef";
    EngineString result(32, '\0');
    // A word of 0x12345678 prints as "87654321", so this is not the usual UUID notation.
    for (int word = 0; word < 4; ++word)
        for (int nibble = 0; nibble < 8; ++nibble)
            result[word * 8 + nibble] = kHexDigits[(guid.data[word] >> (4 * nibble)) & 0xF];
    return result;
}
