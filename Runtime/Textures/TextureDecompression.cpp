#include "Runtime/Textures/TextureDecompression.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/ETC2Decoder.h"

namespace
{
struct PVRTCColour
{
    int r, g, b, a; // 5-bit colour channels, 4-bit alpha
};

inline uint32_t ReadLittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Colour B: the upper half of the colour word.
PVRTCColour ColourB(uint32_t word)
{
    const uint32_t c = word >> 16;
    if (c & 0x8000)
        return {int(c >> 10 & 31), int(c >> 5 & 31), int(c & 31), 15};
    const int r = c >> 8 & 15, g = c >> 4 & 15, b = c & 15;
    return {r << 1 | r >> 3, g << 1 | g >> 3, b << 1 | b >> 3, int(c >> 12 & 7) << 1};
}

// Colour A: the lower half, whose bit 0 is the modulation-mode flag, so its
// blue has one bit fewer.
PVRTCColour ColourA(uint32_t word)
{
    const uint32_t c = word & 0xFFFF;
    if (c & 0x8000)
    {
        const int b = c >> 1 & 15;
        return {int(c >> 10 & 31), int(c >> 5 & 31), b << 1 | b >> 3, 15};
    }
    const int r = c >> 8 & 15, g = c >> 4 & 15, b = c >> 1 & 7;
    return {r << 1 | r >> 3, g << 1 | g >> 3, b << 2 | b >> 1, int(c >> 12 & 7) << 1};
}

int Log2Floor(int value)
{
    int result = 0;
    while ((2 << result) <= value)
        ++result;
    return result;
}

// The PVRTC block grid: blocks addressed by interleaving the bits of block x
// and y (y in the even positions) up to the smaller dimension, the remaining
// bits of the larger coordinate above. On a grid that is not a power of two
// the interleaved address can point past the blocks the data holds; such
// blocks read as zero instead of reading past the data.
class PVRTCGrid
{
public:
    PVRTCGrid(const uint8_t* data, int blocksX, int blocksY)
        : m_Data(data), m_BlocksX(blocksX), m_BlocksY(blocksY), m_InterleavedBits(Log2Floor(std::min(blocksX, blocksY)))
    {
    }

    int BlocksX() const { return m_BlocksX; }
    int BlocksY() const { return m_BlocksY; }

    // Modulation word and colour word of block (x, y), wrapping at the
    // grid edges.
    void Read(int x, int y, uint32_t& modulation, uint32_t& colour) const
    {
        x = ((x % m_BlocksX) + m_BlocksX) % m_BlocksX;
        y = ((y % m_BlocksY) + m_BlocksY) % m_BlocksY;
        const size_t address = Address(x, y);
        if (address >= size_t(m_BlocksX) * size_t(m_BlocksY))
        {
            modulation = colour = 0;
            return;
        }
        modulation = ReadLittleEndian32(m_Data + address * 8);
        colour = ReadLittleEndian32(m_Data + address * 8 + 4);
    }

private:
    size_t Address(int x, int y) const
    {
        size_t address = 0;
        for (int bit = 0; bit < m_InterleavedBits; ++bit)
        {
            address |= size_t((y >> bit) & 1) << (2 * bit);
            address |= size_t((x >> bit) & 1) << (2 * bit + 1);
        }
        const int rest = m_BlocksX > m_BlocksY ? x : y;
        address |= size_t(rest >> m_InterleavedBits) << (2 * m_InterleavedBits);
        return address;
    }

    const uint8_t* m_Data;
    int m_BlocksX, m_BlocksY;
    int m_InterleavedBits;
};

const int kWeights[4] = {0, 3, 5, 8};
const int kPunchThroughWeights[4] = {0, 4, 4, 8};
const int kPunchThroughAlpha = -1;
const int kInterpolateAll = -2, kInterpolateHorizontal = -3, kInterpolateVertical = -4;

// Per texel of the whole grid: a modulation weight 0..8, or one of the
// markers above (punch-through: weight 4 with alpha 0 is stored as
// kPunchThroughAlpha; 2 bits per pixel: texels still to be interpolated).
void UnpackModulation(const PVRTCGrid& grid, bool twoBpp, int blockWidth, std::vector<int>& weights)
{
    const int gridWidth = grid.BlocksX() * blockWidth;
    for (int by = 0; by < grid.BlocksY(); ++by)
        for (int bx = 0; bx < grid.BlocksX(); ++bx)
        {
            uint32_t modulation, colour;
            grid.Read(bx, by, modulation, colour);
            const bool modeFlag = colour & 1;
            int* origin = &weights[size_t(by) * 4 * gridWidth + size_t(bx) * blockWidth];
            if (!twoBpp)
            {
                for (int i = 0; i < 16; ++i)
                {
                    const int value = modulation >> (2 * i) & 3;
                    int weight = modeFlag ? kPunchThroughWeights[value] : kWeights[value];
                    if (modeFlag && value == 2)
                        weight = kPunchThroughAlpha;
                    origin[(i / 4) * gridWidth + i % 4] = weight;
                }
                continue;
            }
            if (!modeFlag)
            {
                for (int i = 0; i < 32; ++i)
                    origin[(i / 8) * gridWidth + i % 8] = (modulation >> i & 1) ? 8 : 0;
                continue;
            }
            // Checkerboard: the texels with even x + y carry 2-bit values;
            // bit 0 (and bit 20) choose how the others are interpolated, and
            // the stored values there are their neighbours' bits.
            int marker = kInterpolateAll;
            if (modulation & 1)
            {
                marker = (modulation & (1u << 20)) ? kInterpolateVertical : kInterpolateHorizontal;
                if (modulation & (1u << 21))
                    modulation |= 1u << 20;
                else
                    modulation &= ~(1u << 20);
            }
            if (modulation & 2)
                modulation |= 1;
            else
                modulation &= ~1u;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x)
                {
                    int& slot = origin[y * gridWidth + x];
                    if (((x ^ y) & 1) == 0)
                    {
                        slot = kWeights[modulation & 3];
                        modulation >>= 2;
                    }
                    else
                        slot = marker;
                }
        }
    if (!twoBpp)
        return;
    // Interpolated texels: rounded means of their stored neighbours (which
    // are never markers themselves), wrapping at the grid edges.
    const int gridHeight = grid.BlocksY() * 4;
    std::vector<int> stored(weights);
    auto at = [&](int x, int y)
    {
        x = (x + gridWidth) % gridWidth;
        y = (y + gridHeight) % gridHeight;
        const int w = stored[size_t(y) * gridWidth + x];
        return w < 0 ? 0 : w;
    };
    for (int y = 0; y < gridHeight; ++y)
        for (int x = 0; x < gridWidth; ++x)
        {
            int& slot = weights[size_t(y) * gridWidth + x];
            if (slot == kInterpolateAll)
                slot = (at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1) + 2) / 4;
            else if (slot == kInterpolateHorizontal)
                slot = (at(x - 1, y) + at(x + 1, y) + 1) / 2;
            else if (slot == kInterpolateVertical)
                slot = (at(x, y - 1) + at(x, y + 1) + 1) / 2;
        }
}
} // namespace

void DecodePVRTCImage(const uint8_t* source, int width, int height, bool twoBpp, int rowPixels, uint8_t* destination)
{
    if (!source || !destination || width <= 0 || height <= 0)
        return;
    const int stride = std::max(rowPixels, width);
    const int blockWidth = twoBpp ? 8 : 4;
    // Images smaller than two blocks along an axis are read as two blocks.
    const int blocksX = std::max(2, width / blockWidth), blocksY = std::max(2, height / 4);
    const PVRTCGrid grid(source, blocksX, blocksY);
    const int gridWidth = blocksX * blockWidth;
    std::vector<int> weights(size_t(gridWidth) * blocksY * 4, 0);
    UnpackModulation(grid, twoBpp, blockWidth, weights);

    // Colours A and B are interpolated bilinearly between the four blocks
    // whose centres surround the texel; scale = blockWidth x 4.
    const int halfWidth = blockWidth / 2;
    for (int y = 0; y < height; ++y)
    {
        const int gy = y % (blocksY * 4);
        const int by0 = (gy - 2) >= 0 ? (gy - 2) / 4 : -1;
        const int fy = gy - 2 - by0 * 4;
        for (int x = 0; x < width; ++x)
        {
            const int gx = x % gridWidth;
            const int bx0 = (gx - halfWidth) >= 0 ? (gx - halfWidth) / blockWidth : -1;
            const int fx = gx - halfWidth - bx0 * blockWidth;
            PVRTCColour a[4], b[4];
            for (int i = 0; i < 4; ++i)
            {
                uint32_t modulation, colour;
                grid.Read(bx0 + (i & 1), by0 + (i >> 1), modulation, colour);
                a[i] = ColourA(colour);
                b[i] = ColourB(colour);
            }
            const int w[4] = {(blockWidth - fx) * (4 - fy), fx * (4 - fy), (blockWidth - fx) * fy, fx * fy};
            auto blend = [&](const PVRTCColour* c, int PVRTCColour::*channel)
            { return c[0].*channel * w[0] + c[1].*channel * w[1] + c[2].*channel * w[2] + c[3].*channel * w[3]; };
            // Widen to 8 bits: 5-bit channels and 4-bit alpha at the scale.
            const int colourShift = twoBpp ? 2 : 1;
            const int alphaShift = twoBpp ? 1 : 0;
            auto widenColour = [&](int v) { return (v >> colourShift) + (v >> (colourShift + 5)); };
            auto widenAlpha = [&](int v) { return (v >> alphaShift) + (v >> (alphaShift + 4)); };
            const int ca[4] = {widenColour(blend(a, &PVRTCColour::r)), widenColour(blend(a, &PVRTCColour::g)),
                               widenColour(blend(a, &PVRTCColour::b)), widenAlpha(blend(a, &PVRTCColour::a))};
            const int cb[4] = {widenColour(blend(b, &PVRTCColour::r)), widenColour(blend(b, &PVRTCColour::g)),
                               widenColour(blend(b, &PVRTCColour::b)), widenAlpha(blend(b, &PVRTCColour::a))};
            int weight = weights[size_t(y % (blocksY * 4)) * gridWidth + gx];
            const bool punchThrough = weight == kPunchThroughAlpha;
            if (punchThrough)
                weight = 4;
            uint8_t* out = destination + (size_t(y) * stride + x) * 4;
            for (int c = 0; c < 4; ++c)
            {
                const int value = ((cb[c] - ca[c]) * weight + ca[c] * 8) >> 3;
                out[c] = uint8_t(std::min(std::max(value, 0), 255));
            }
            if (punchThrough)
                out[3] = 0;
        }
    }
}

bool DecompressTextureBlocks(int format, int width, int height, const uint8_t* source, int destWidth, int,
                             uint8_t* destination)
{
    const int rowPixels = std::max(destWidth, width);
    switch (format)
    {
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        DecodePVRTCImage(source, width, height, true, rowPixels, destination);
        return true;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        DecodePVRTCImage(source, width, height, false, rowPixels, destination);
        return true;
    case 45:
        DecodeETC2RGBImage(destination, source, width, height, rowPixels);
        return true;
    case 46:
        DecodeETC2RGBA1Image(destination, source, width, height, rowPixels);
        return true;
    case 47:
        DecodeETC2RGBA8Image(destination, source, width, height, rowPixels);
        return true;
    default:
        return false;
    }
}

bool DecompressTextureBlocks(int format, int width, int height, int, const uint8_t* source, int destWidth,
                             int destHeight, uint8_t* destination)
{
    return DecompressTextureBlocks(format, width, height, source, destWidth, destHeight, destination);
}
