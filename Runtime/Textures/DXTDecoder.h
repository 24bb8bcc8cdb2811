#pragma once

#include <cstdint>

#include "Runtime/Textures/TextureDecompression.h"

// S3TC (DXT1, DXT3, DXT5) decoding into 8-bit R, G, B, A texels, by the
// published block rules. Rows hold (width + 3) / 4 blocks; the destination
// has rows of destWidth texels (width when smaller) and receives only the
// width x height texels of the image. False for other formats.
bool DecodeDXTBlocks(int format, int width, int height, const uint8_t* source, int destWidth, int destHeight,
                     uint8_t* destination);

// One 4x4 block into 16 R, G, B, A texels.
void DecodeDXTBlock(int format, const uint8_t* block, uint8_t out[64]);

// Decodes one compressed level for CPU reads and for the device's software
// path: DXT here, every other format through DecompressTextureBlocks.
bool DecodeTextureLevelRGBA(int format, int width, int height, const uint8_t* source, int destWidth, int destHeight,
                            uint8_t* destination);
// The device's software path: rows of exactly width texels.
bool DecodeTextureLevelForDevice(int format, int width, int height, const uint8_t* source, int paddedWidth,
                                 int paddedHeight, uint8_t* destination);
