#pragma once

#include <cstdint>

// Decodes one image level of a compressed format into 8-bit R, G, B, A
// texels: PVRTC (30-33) here, the ETC2 formats (45-47) by the ETC2 decoder.
// The destination receives width x height texels in rows of destWidth texels
// (width when destWidth is smaller); nothing outside the image is written.
// False, with nothing written, for any other format.
bool DecompressTextureBlocks(int format, int width, int height, const uint8_t* source, int destWidth, int destHeight,
                             uint8_t* destination);
// The same with the mip level the texture classes pass along (unused).
bool DecompressTextureBlocks(int format, int width, int height, int mipLevel, const uint8_t* source, int destWidth,
                             int destHeight, uint8_t* destination);

// PVRTC version 1 (2 or 4 bits per pixel) into rows of rowPixels texels.
void DecodePVRTCImage(const uint8_t* source, int width, int height, bool twoBitsPerPixel, int rowPixels,
                      uint8_t* destination);
