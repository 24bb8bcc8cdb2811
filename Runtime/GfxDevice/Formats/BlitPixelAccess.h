/*
 * Gives pixel loops one load and one store per pixel size, picked at compile time by the byte
 * count. The 2- and 4-byte forms go through memcpy, so the address needs no alignment, and they
 * follow the byte order of the processor. Stores drop the bits above the pixel size.
 */
#pragma once

#include <cstdint>
#include <cstring>

// Reads and writes one pixel of 1 to 4 bytes as an unsigned little-endian
// value (a 3-byte pixel is byte0 | byte1 << 8 | byte2 << 16).
template <int Bytes> inline uint32_t LoadBlitPixel(const uint8_t* p);
template <> inline uint32_t LoadBlitPixel<1>(const uint8_t* p)
{
    return p[0];
}
template <> inline uint32_t LoadBlitPixel<2>(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
template <> inline uint32_t LoadBlitPixel<3>(const uint8_t* p)
{
    // Touches exactly three bytes, so reading the last pixel of a row does not run past it.
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
}
template <> inline uint32_t LoadBlitPixel<4>(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

template <int Bytes> inline void StoreBlitPixel(uint8_t* p, uint32_t v);
template <> inline void StoreBlitPixel<1>(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
}
template <> inline void StoreBlitPixel<2>(uint8_t* p, uint32_t v)
{
    const uint16_t s = (uint16_t)v;
    std::memcpy(p, &s, 2);
}
template <> inline void StoreBlitPixel<3>(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
}
template <> inline void StoreBlitPixel<4>(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}
