/*
 * Computes CRC-32 values by table lookup, one byte at a time. Fetching the table first runs its
 * one-time fill, so a hash can be taken without any set-up call.
 */
#include "Runtime/Kinvora/Crc32.h"

#include <cstring>
#include <mutex>

namespace kinvora
{
namespace
{
uint32_t g_Crc32Table[256];
std::once_flag g_Crc32TableOnce;

void FillCrc32Table()
{
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        g_Crc32Table[i] = c;
    }
}
} // namespace

void BuildCrc32Table() { std::call_once(g_Crc32TableOnce, FillCrc32Table); }

const uint32_t* GetCrc32Table()
{
    BuildCrc32Table();
    return g_Crc32Table;
}

uint32_t ComputeCrc32(const void* data, size_t length)
{
    const uint32_t* table = GetCrc32Table();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Starting from all ones makes leading zero bytes change the result; the closing inversion
    // turns zero-length input into 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

uint32_t StringToHash(const char* text) { return text ? ComputeCrc32(text, std::strlen(text)) : 0; }
} // namespace kinvora
