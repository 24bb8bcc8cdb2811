/*
 * Decodes ETC2 images, with no alpha, one-bit alpha or a full alpha block, into R, G, B, A bytes.
 * The public image functions share DecodeImage, which reads each block's words in big-endian
 * order, has the block decoders fill small rgb and alpha arrays, and copies the texels that lie
 * inside the image. Those arrays run down the columns: entry k belongs to x = k / 4 and y = k % 4.
 * The colour decoder finds a block's mode from its bits alone, so blocks can be decoded in any
 * order.
 */
#include "Runtime/Textures/ETC2Decoder.h"

#include <algorithm>

namespace
{
// Intensity modifiers of the individual and differential modes, by table
// index and by the pixel's two index bits (msb, lsb).
const int kIntensityModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// Distances of the T and H modes.
const int kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};

// EAC alpha modifiers, by table index and pixel index.
const int kAlphaModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

inline int Clamp255(int value)
{
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

// Takes bits high down to low, both included, moved to the bottom of the result. The range must be
// shorter than 32 bits, since shifting 1u by 32 is undefined.
inline uint32_t Bits(uint32_t word, int high, int low)
{
    return (word >> low) & ((1u << (high - low + 1)) - 1);
}

// Repeats the four bits in both halves of the byte: 10 becomes 170. The wider versions below fill
// their low bits from the top bits in the same way, so the largest value maps to 255.
inline int Extend4(uint32_t v)
{
    return int(v * 17);
}

inline int Extend5(uint32_t v)
{
    return int((v << 3) | (v >> 2));
}

inline int Extend6(uint32_t v)
{
    return int((v << 2) | (v >> 4));
}

inline int Extend7(uint32_t v)
{
    return int((v << 1) | (v >> 6));
}

// Reads three bits as two's complement: 0..3 stay as they are and 4..7 become -4..-1.
inline int SignExtend3(uint32_t v)
{
    return v & 4 ? int(v) - 8 : int(v);
}

inline uint32_t ReadBigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The high index bits of all 16 pixels fill the upper half of the word and the low bits the lower
// half, so pixel 3 combines bits 19 and 3.
inline int PixelIndex(uint32_t low, int k)
{
    return int(((low >> (k + 16)) & 1) << 1 | ((low >> k) & 1));
}

// The T and H modes: each pixel takes one of four paint colours.
void DecodePaintColours(const int paint[4][3], uint32_t low, uint8_t* rgb, uint8_t* alpha, bool transparentIndex2)
{
    for (int k = 0; k < 16; ++k)
    {
        const int index = PixelIndex(low, k);
        if (transparentIndex2 && index == 2)
        {
            rgb[k * 3] = rgb[k * 3 + 1] = rgb[k * 3 + 2] = 0;
            // The alpha array is null when a separate alpha block has already supplied the values.
            if (alpha)
                alpha[k] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c)
            rgb[k * 3 + c] = uint8_t(paint[index][c]);
        if (alpha)
            alpha[k] = 255;
    }
}

enum class BlockKind
{
    kRGB,
    kPunchThrough,
    kRGBA8
};

void DecodeImage(uint8_t* output, const uint8_t* input, int width, int height, int rowPixels, BlockKind kind)
{
    if (!output || !input || width <= 0 || height <= 0)
        return;
    // A row length of 0 or less, or one shorter than the image, falls back to width.
    const int stride = rowPixels > 0 ? std::max(rowPixels, width) : width;
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    // Full-alpha blocks put 8 bytes of alpha before the 8 bytes of colour.
    const size_t blockBytes = kind == BlockKind::kRGBA8 ? 16 : 8;
    uint8_t rgb[48], alpha[16];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const uint8_t* block = input + (size_t(by) * blocksX + bx) * blockBytes;
            const uint8_t* colour = block;
            if (kind == BlockKind::kRGBA8)
            {
                DecodeEACAlphaBlock(block, alpha);
                colour = block + 8;
            }
            // Null keeps the colour decoder from overwriting the alpha decoded just above. For the
            // other kinds it fills all 16 entries, so alpha is set on every path before the copy.
            DecodeETC2Block(ReadBigEndian32(colour), ReadBigEndian32(colour + 4), rgb,
                            kind == BlockKind::kRGBA8 ? nullptr : alpha, kind == BlockKind::kPunchThrough);
            for (int k = 0; k < 16; ++k)
            {
                const int x = bx * 4 + k / 4, y = by * 4 + k % 4;
                // Blocks on the right and bottom edges may reach past the image, and those texels
                // must not be written.
                if (x >= width || y >= height)
                    continue;
                uint8_t* out = output + (size_t(y) * stride + x) * 4;
                out[0] = rgb[k * 3];
                out[1] = rgb[k * 3 + 1];
                out[2] = rgb[k * 3 + 2];
                out[3] = alpha[k];
            }
        }
}
} // namespace

void DecodeETC2Block(uint32_t high, uint32_t low, uint8_t* rgb, uint8_t* alpha, bool punchThrough)
{
    const bool diff = (high >> 1) & 1;
    const bool flip = high & 1;
    // With punch-through the diff bit is the opaque flag instead and the
    // individual mode does not exist.
    const bool opaque = !punchThrough || diff;
    int base[2][3];
    // Individual mode: two independent colours of four bits per channel.
    if (!punchThrough && !diff)
    {
        base[0][0] = Extend4(Bits(high, 31, 28));
        base[1][0] = Extend4(Bits(high, 27, 24));
        base[0][1] = Extend4(Bits(high, 23, 20));
        base[1][1] = Extend4(Bits(high, 19, 16));
        base[0][2] = Extend4(Bits(high, 15, 12));
        base[1][2] = Extend4(Bits(high, 11, 8));
    }
    else
    {
        // Each channel holds a 5-bit base and a signed 3-bit difference. A sum outside 0..31
        // cannot be a colour and marks another mode instead: red means T, green H and blue planar.
        // The tests have to run in this order, because a block of an earlier mode may hold
        // anything in the later channels.
        const int r = int(Bits(high, 31, 27)), dr = SignExtend3(Bits(high, 26, 24));
        const int g = int(Bits(high, 23, 19)), dg = SignExtend3(Bits(high, 18, 16));
        const int b = int(Bits(high, 15, 11)), db = SignExtend3(Bits(high, 10, 8));
        if (r + dr < 0 || r + dr > 31)
        {
            // T mode.
            const int c1[3] = {Extend4(Bits(high, 28, 27) << 2 | Bits(high, 25, 24)), Extend4(Bits(high, 23, 20)),
                               Extend4(Bits(high, 19, 16))};
            const int c2[3] = {Extend4(Bits(high, 15, 12)), Extend4(Bits(high, 11, 8)), Extend4(Bits(high, 7, 4))};
            const int d = kDistances[Bits(high, 3, 2) << 1 | (high & 1)];
            int paint[4][3];
            for (int c = 0; c < 3; ++c)
            {
                // One paint colour is the first colour by itself, and the other three are the
                // second colour raised by d, unchanged and lowered by d.
                paint[0][c] = c1[c];
                paint[1][c] = Clamp255(c2[c] + d);
                paint[2][c] = c2[c];
                paint[3][c] = Clamp255(c2[c] - d);
            }
            DecodePaintColours(paint, low, rgb, alpha, !opaque);
            return;
        }
        if (g + dg < 0 || g + dg > 31)
        {
            // H mode.
            const uint32_t r1 = Bits(high, 30, 27), g1 = Bits(high, 26, 24) << 1 | Bits(high, 20, 20),
                           b1 = Bits(high, 19, 19) << 3 | Bits(high, 17, 15);
            const uint32_t r2 = Bits(high, 14, 11), g2 = Bits(high, 10, 7), b2 = Bits(high, 6, 3);
            const uint32_t first = r1 << 8 | g1 << 4 | b1, second = r2 << 8 | g2 << 4 | b2;
            // The lowest bit of the distance index is not stored but follows from the order of the
            // two colours. With both stored bits set, the distance is 64 when the first colour is
            // at least the second, and 41 otherwise. The comparison needs the packed 4-bit values,
            // red highest.
            const int d = kDistances[Bits(high, 2, 2) << 2 | (high & 1) << 1 | (first >= second ? 1 : 0)];
            const int c1[3] = {Extend4(r1), Extend4(g1), Extend4(b1)};
            const int c2[3] = {Extend4(r2), Extend4(g2), Extend4(b2)};
            int paint[4][3];
            for (int c = 0; c < 3; ++c)
            {
                // Both colours are used only in a raised and a lowered form, two paints each.
                paint[0][c] = Clamp255(c1[c] + d);
                paint[1][c] = Clamp255(c1[c] - d);
                paint[2][c] = Clamp255(c2[c] + d);
                paint[3][c] = Clamp255(c2[c] - d);
            }
            DecodePaintColours(paint, low, rgb, alpha, !opaque);
            return;
        }
        if (b + db < 0 || b + db > 31)
        {
            // Planar mode: three colours O, H and V over the block; always
            // opaque.
            const int o[3] = {Extend6(Bits(high, 30, 25)), Extend7(Bits(high, 24, 24) << 6 | Bits(high, 22, 17)),
                              Extend6(Bits(high, 16, 16) << 5 | Bits(high, 12, 11) << 3 | Bits(high, 9, 7))};
            const int h[3] = {Extend6(Bits(high, 6, 2) << 1 | (high & 1)), Extend7(Bits(low, 31, 25)),
                              Extend6(Bits(low, 24, 19))};
            const int v[3] = {Extend6(Bits(low, 18, 13)), Extend7(Bits(low, 12, 6)), Extend6(Bits(low, 5, 0))};
            for (int k = 0; k < 16; ++k)
            {
                const int x = k / 4, y = k % 4;
                for (int c = 0; c < 3; ++c)
                    rgb[k * 3 + c] = uint8_t(Clamp255((x * (h[c] - o[c]) + y * (v[c] - o[c]) + 4 * o[c] + 2) >> 2));
                if (alpha)
                    alpha[k] = 255;
            }
            return;
        }
        // The difference is added in 5-bit units before widening, and the tests above guarantee
        // that the sum fits. With r = 10 and dr = -2, the two halves get Extend5(10) = 82 and
        // Extend5(8) = 66.
        base[0][0] = Extend5(uint32_t(r));
        base[1][0] = Extend5(uint32_t(r + dr));
        base[0][1] = Extend5(uint32_t(g));
        base[1][1] = Extend5(uint32_t(g + dg));
        base[0][2] = Extend5(uint32_t(b));
        base[1][2] = Extend5(uint32_t(b + db));
    }
    // Each half of the block has its own modifier table.
    const int tables[2] = {int(Bits(high, 7, 5)), int(Bits(high, 4, 2))};
    for (int k = 0; k < 16; ++k)
    {
        const int x = k / 4, y = k % 4;
        // With flip set the halves are the top and bottom two rows, otherwise the left and right
        // two columns.
        const int sub = flip ? (y >= 2) : (x >= 2);
        const int index = PixelIndex(low, k);
        // In a block without the opaque flag, index 2 means transparent black instead of a
        // modifier.
        if (!opaque && index == 2)
        {
            rgb[k * 3] = rgb[k * 3 + 1] = rgb[k * 3 + 2] = 0;
            if (alpha)
                alpha[k] = 0;
            continue;
        }
        // Without the opaque flag, pixels whose low index bit is 0 keep the
        // base colour.
        const int modifier = !opaque && (index & 1) == 0 ? 0 : kIntensityModifiers[tables[sub]][index];
        // One modifier is added to all three channels, so it shifts brightness; clamping keeps
        // bright and dark pixels from wrapping around.
        for (int c = 0; c < 3; ++c)
            rgb[k * 3 + c] = uint8_t(Clamp255(base[sub][c] + modifier));
        if (alpha)
            alpha[k] = 255;
    }
}

// Gives each of the 16 pixels the base alpha plus a scaled table entry. With base 128, multiplier
// 2, table 0 and index 7, the result is 128 + 2 * 14 = 156. A multiplier of 0 leaves the whole
// block at the base value.
void DecodeEACAlphaBlock(const uint8_t* block, uint8_t* alpha)
{
    const int base = block[0];
    const int multiplier = block[1] >> 4;
    const int* table = kAlphaModifiers[block[1] & 15];
    uint64_t bits = 0;
    for (int i = 2; i < 8; ++i)
        bits = bits << 8 | block[i];
    for (int k = 0; k < 16; ++k)
    {
        const int index = int((bits >> (45 - 3 * k)) & 7);
        alpha[k] = uint8_t(Clamp255(base + multiplier * table[index]));
    }
}

void DecodeETC2RGBImage(uint8_t* output, const uint8_t* input, int width, int height, int rowPixels)
{
    // Blocks of this kind hold no transparency, so every output alpha is 255.
    DecodeImage(output, input, width, height, rowPixels, BlockKind::kRGB);
}

void DecodeETC2RGBA1Image(uint8_t* output, const uint8_t* input, int width, int height, int rowPixels)
{
    DecodeImage(output, input, width, height, rowPixels, BlockKind::kPunchThrough);
}

void DecodeETC2RGBA8Image(uint8_t* output, const uint8_t* input, int width, int height, int rowPixels)
{
    // Reads 16 bytes per block, twice as much input as the other two image functions for the same
    // size.
    DecodeImage(output, input, width, height, rowPixels, BlockKind::kRGBA8);
}
