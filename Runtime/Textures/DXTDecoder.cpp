/*
 * Turns DXT-compressed images into rows of 8-bit R, G, B, A texels. DecodeTextureLevelRGBA picks
 * the decoder by format, and DecodeDXTBlocks walks the blocks, expands each into a 64-byte scratch
 * buffer and copies out the part inside the image. Within a block the colours are decoded first
 * and the separate alpha, where the format has one, is written over them.
 */
#include "Runtime/Textures/DXTDecoder.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Widens each channel by repeating its top bits in the freed low bits, so the full range is kept:
// 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
void Expand565(uint16_t c, uint8_t out[4])
{
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = uint8_t((r << 3) | (r >> 2));
    out[1] = uint8_t((g << 2) | (g >> 4));
    out[2] = uint8_t((b << 3) | (b >> 2));
    out[3] = 255;
}

void DecodeColorBlock(const uint8_t* block, bool allowTransparent, uint8_t out[64])
{
    const uint16_t c0 = uint16_t(block[0] | (block[1] << 8));
    const uint16_t c1 = uint16_t(block[2] | (block[3] << 8));
    uint8_t palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    // The order of the two stored colours selects the palette. The larger one first gives two
    // blends at thirds, for example 170 and 85 between 255 and 0. Otherwise DXT1 gets one midpoint
    // and a transparent black entry.
    if (c0 > c1 || !allowTransparent)
    {
        for (int ch = 0; ch < 3; ++ch)
        {
            palette[2][ch] = uint8_t((2 * palette[0][ch] + palette[1][ch]) / 3);
            palette[3][ch] = uint8_t((palette[0][ch] + 2 * palette[1][ch]) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    }
    else
    {
        for (int ch = 0; ch < 3; ++ch)
            palette[2][ch] = uint8_t((palette[0][ch] + palette[1][ch]) / 2);
        palette[2][3] = 255;
        std::memset(palette[3], 0, 4);
    }
    // Two bits per texel, lowest bits first, so byte 4 describes the top row from left to right.
    const uint32_t indices =
        uint32_t(block[4]) | (uint32_t(block[5]) << 8) | (uint32_t(block[6]) << 16) | (uint32_t(block[7]) << 24);
    for (int i = 0; i < 16; ++i)
        std::memcpy(out + i * 4, palette[(indices >> (2 * i)) & 3], 4);
}
} // namespace

void DecodeDXTBlock(int format, const uint8_t* block, uint8_t out[64])
{
    if (format == kTexFormatDXT1)
    {
        DecodeColorBlock(block, true, out);
        return;
    }
    // Colour sits in the second half of the 16 bytes. It must be decoded before the alpha, as it
    // sets every alpha to 255.
    DecodeColorBlock(block + 8, false, out);
    if (format == kTexFormatDXT3)
    {
        for (int i = 0; i < 16; ++i)
        {
            const int nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
            // Multiplying by 17 spreads 0..15 over 0..255, so 8 becomes 136.
            out[i * 4 + 3] = uint8_t(nibble * 17);
        }
        return;
    }
    const int a0 = block[0], a1 = block[1];
    uint8_t alphas[8] = {uint8_t(a0), uint8_t(a1)};
    // The order of the end points again selects the table. For 255 and 0 the six blends start at
    // 1530 / 7 = 218; for 0 and 255 there are four, starting at 51, plus fixed 0 and 255.
    if (a0 > a1)
        for (int i = 1; i < 7; ++i)
            alphas[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
    else
    {
        for (int i = 1; i < 5; ++i)
            alphas[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
        alphas[6] = 0;
        alphas[7] = 255;
    }
    // The 48 index bits are gathered in 64 bits because a 3-bit index can cross a 32-bit boundary:
    // texel 10 uses bits 30 to 32.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[i * 4 + 3] = alphas[(bits >> (3 * i)) & 7];
}

bool DecodeDXTBlocks(int format, int width, int height, const uint8_t* source, int destWidth, int, uint8_t* destination)
{
    if (format < kTexFormatDXT1 || format > kTexFormatDXT5)
        return false;
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    // Only texels inside the image are written: a destination of exactly
    // width x height texels (the device's software path) is not overrun by
    // the edge blocks.
    const int stride = std::max(destWidth, width);
    uint8_t texels[64];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            DecodeDXTBlock(format, source + (size_t(by) * blocksX + bx) * blockBytes, texels);
            // Trims the last block column: for a width of 6 the second block supplies 2 texels per
            // row.
            const int columns = std::min(4, width - bx * 4);
            for (int row = 0; row < 4 && by * 4 + row < height; ++row)
                std::memcpy(destination + (size_t(by * 4 + row) * stride + bx * 4) * 4, texels + row * 16,
                            size_t(columns) * 4);
        }
    return true;
}

bool DecodeTextureLevelRGBA(int format, int width, int height, const uint8_t* source, int destWidth, int destHeight,
                            uint8_t* destination)
{
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        return DecodeDXTBlocks(format, width, height, source, destWidth, destHeight, destination);
    return DecompressTextureBlocks(format, width, height, source, destWidth, destHeight, destination);
}

bool DecodeTextureLevelForDevice(int format, int width, int height, const uint8_t* source, int, int,
                                 uint8_t* destination)
{
    // Passes the image's own size in place of the padded one, which makes the rows exactly width
    // texels long.
    return DecodeTextureLevelRGBA(format, width, height, source, width, height, destination);
}
