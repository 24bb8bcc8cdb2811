#pragma once

#include <cstdint>

// ETC2 and EAC block decoding into 8-bit R, G, B, A pixels, by the rules of
// the ETC2/EAC compressed formats. The input is a block image of
// ceil(width / 4) x ceil(height / 4) blocks, rows of blocks top to bottom.
// The output holds width x height pixels in rows of rowPixels pixels
// (rowPixels 0 or less: width); pixels of edge blocks that fall outside the
// image are not written.
void DecodeETC2RGBImage(uint8_t* output, const uint8_t* input, int width, int height, int rowPixels = 0);
void DecodeETC2RGBA1Image(uint8_t* output, const uint8_t* input, int width, int height, int rowPixels = 0);
void DecodeETC2RGBA8Image(uint8_t* output, const uint8_t* input, int width, int height, int rowPixels = 0);

// One colour block, given as the big-endian high and low 32-bit words:
// rgb receives 16 x 3 bytes and alpha (when not null) 16 bytes, pixels
// numbered column by column (pixel k at x = k / 4, y = k % 4).
void DecodeETC2Block(uint32_t high, uint32_t low, uint8_t* rgb, uint8_t* alpha, bool punchThrough);

// One EAC alpha block (8 bytes) into 16 alpha values, numbered as above.
void DecodeEACAlphaBlock(const uint8_t* block, uint8_t* alpha);
