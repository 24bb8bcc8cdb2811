/*
 * Creates, uploads and reworks textures made of six square faces. The six images lie one after
 * another in the inherited pixel buffer, each GetCompleteImageSize() bytes long, and the upload
 * and mip code find a face by that step. InitCubemap or ReadBinary sets up this storage, and the
 * other pixel methods return early when it holds no data. SmoothEdges unpacks a mip level to
 * floats, lets SmoothCubeFaces blend across the shared edges and packs the result back. It makes
 * no upload itself, so the device sees the new values after a later UploadPixels.
 */
#include "Runtime/Textures/Cubemap.h"

#include <algorithm>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/TextureFormat.h"

void Cubemap::ReadBinary(BinaryStreamReader& reader)
{
    // The fields have to be loaded first, because the check below reads the image count and pixel
    // data they fill in. A texture without pixel data passes whatever its count, so an empty cube
    // map loads without an error.
    Transfer(reader);
    // A cube map holds exactly six faces: any other stored count is refused.
    if (GetRawImageData() && GetImageCount() != 6)
    {
        ErrorStringObject(FormatString("The cube map '%s' in the file '%s' holds %d faces instead of 6; it is left "
                                       "empty.",
                                       GetName(), reader.GetCachedReader().GetPathName().c_str(), GetImageCount())
                              .c_str(),
                          GetInstanceID());
        // The reset follows the message because the message still prints the stored count.
        ResetToEmpty();
    }
}

void Cubemap::WriteBinary(BinaryStreamWriter& writer)
{
    Transfer(writer);
}

void Cubemap::RemapReferences(ReferenceRemapper& remapper)
{
    Transfer(remapper);
}

void Cubemap::DescribeFields(TypeTreeBuilder& builder)
{
    builder.BeginNode("Base", GetClassStringStatic(), this, 0);
    Transfer(builder);
    builder.EndNode();
}

Cubemap::Cubemap(MemLabel label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(6) {}

bool Cubemap::InitCubemap(int width, int height, int format, int initFlags)
{
    // A power of two has a single bit set, so v & (v - 1) clears it: 64 & 63 is 0, while 96 & 95
    // leaves 64. Zero would pass that bit test, hence the separate v > 0.
    auto powerOfTwo = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
    if (!powerOfTwo(width) || !powerOfTwo(height))
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    // Both sizes are equal by now, so width serves for both. The 6 is the image count that the
    // loading, upload and mip code insist on. The failed checks above return before storage is
    // touched.
    return InitStorage(width, width, format, initFlags, 6, 0);
}

void Cubemap::UploadPixels(bool forceFullUpload)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device || !GetRawImageData())
        return;
    if (GetGLWidth() != GetGLHeight() || GetImageCount() != 6)
    {
        AssertString("GetGLWidth() != GetGLHeight() || m_ImageCount != 6");
        // Uploading six faces from fewer stored images would read past the
        // pixel buffer.
        if (GetImageCount() < 6)
            return;
    }
    const int colorSpace = GetActiveTextureColorSpace();
    // The first size covers all six faces and the second a single one, which is the step between
    // faces. The flag is 1 for a forced or first upload and 0 when an uploaded texture is
    // refreshed.
    device->UploadTextureCube(GetTextureID(), GetRawImageData(), 6 * GetCompleteImageSize(), GetCompleteImageSize(),
                              GetGLWidth(), GetTextureFormat(), GetMipCount(),
                              (forceFullUpload || !IsUploaded()) ? 1u : 0u, colorSpace);
    RegisterTextureID(GetTextureID(), this);
    // Replaces whatever wrap mode was set before, and has to happen before the sampler settings
    // are applied.
    m_TextureSettings.m_WrapMode = 1;
    ReapplySamplerSettings();
    SetUploaded(true);
    // Runs last, since the upload above reads from the CPU copy.
    if (!IsReadable())
        DropCpuCopy();
}

void Cubemap::RegenerateMips()
{
    if (!GetRawImageData() || !HasMipChain())
        return;
    // The chain is rebuilt from single texels, which block-compressed data does not expose.
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (GetImageCount() != 6)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    for (int face = 0; face < 6; ++face)
        CreateMipMap(GetRawImageData() + size_t(face) * GetCompleteImageSize(), GetPixelWidth(), GetPixelWidth(), 1,
                     GetTextureFormat());
}

// ---- Edge smoothing ------------------------------------------------------

namespace
{
// The cube corner each face corner (first and last texel of the first row,
// of the last row) belongs to.
const int kCornerOfFace[6][4] = {{7, 6, 5, 4}, {2, 3, 0, 1}, {2, 6, 3, 7}, {1, 5, 0, 4}, {3, 7, 1, 5}, {6, 2, 4, 0}};
// For each face and side (0 first column, 1 last column, 2 first row, 3
// last row): the face and side it meets.
const int kSideMeets[6][4][2] = {{{4, 1}, {5, 0}, {2, 1}, {3, 1}}, {{5, 1}, {4, 0}, {2, 0}, {3, 0}},
                                 {{1, 2}, {0, 2}, {5, 2}, {4, 2}}, {{1, 3}, {0, 3}, {4, 3}, {5, 3}},
                                 {{1, 1}, {0, 0}, {2, 3}, {3, 2}}, {{0, 1}, {1, 0}, {2, 2}, {3, 3}}};
// Lists each of the cube's twelve edges once, from one of its two faces. Faces 2 and 3 never come
// first because their edges are reached from faces 0, 1, 4 and 5. Naming an edge twice would blend
// its inner texels twice.
const int kEdges[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1},
                           {1, 2}, {1, 3}, {4, 2}, {4, 3}, {5, 2}, {5, 3}};

// The texel k along a side, `depth` texels in from it.
size_t SideTexel(int side, int k, int depth, int e)
{
    int x = 0, y = 0;
    switch (side)
    {
    case 0:
        x = depth, y = k;
        break;
    case 1:
        x = e - 1 - depth, y = k;
        break;
    case 2:
        x = k, y = depth;
        break;
    default:
        x = k, y = e - 1 - depth;
        break;
    }
    // Index of the texel's first channel, with four floats per texel. For e = 8, side 1, k = 2 and
    // depth 1, x is 6 and y is 2, which gives (16 + 6) * 4 = 88.
    return (size_t(y) * e + x) * 4;
}
} // namespace

void SmoothCubeFaces(std::vector<float>* faces, int e, int regionWidth)
{
    // A 1 x 1 face has no separate corners or edges, so the six texels simply take their common
    // mean, channel by channel.
    if (e == 1)
    {
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0;
            for (int f = 0; f < 6; ++f)
                sum += faces[f][c];
            for (int f = 0; f < 6; ++f)
                faces[f][c] = sum / 6.0f;
        }
        return;
    }
    const size_t cornerTexel[4] = {0, size_t(e - 1) * 4, size_t(e - 1) * e * 4, (size_t(e - 1) * e + e - 1) * 4};
    for (int corner = 0; corner < 8; ++corner)
        for (int c = 0; c < 4; ++c)
        {
            // Three faces meet at a cube corner, so exactly three texels are summed and the factor
            // below is one third. The sum is complete before any of them is overwritten.
            float sum = 0;
            for (int f = 0; f < 6; ++f)
                for (int i = 0; i < 4; ++i)
                    if (kCornerOfFace[f][i] == corner)
                        sum += faces[f][cornerTexel[i] + c];
            for (int f = 0; f < 6; ++f)
                for (int i = 0; i < 4; ++i)
                    if (kCornerOfFace[f][i] == corner)
                        faces[f][cornerTexel[i] + c] = sum * 0.33333334f;
        }
    // The fade stops at half the face, so opposite sides do not reach past the middle. With a
    // width of 1 or less the inner loop never runs and just the border texels change.
    const int m = std::min(e / 2, regionWidth);
    for (const auto& edge : kEdges)
    {
        const int faceA = edge[0], sideA = edge[1];
        const int faceB = kSideMeets[faceA][sideA][0], sideB = kSideMeets[faceA][sideA][1];
        // Tells whether the two sides run in opposite directions. Face 0's first row goes from
        // corner 7 to 6, while face 2's last column goes from 6 to 7; sides 2 and 1 add up to 3,
        // so k is mirrored.
        const bool reversed = sideA == sideB || sideA + sideB == 3;
        // Leaves out both end texels, which already hold the three-face corner mean. A 2 x 2 face
        // has nothing but corners, so the loop is empty there.
        for (int k = 1; k <= e - 2; ++k)
        {
            const int kB = reversed ? e - 1 - k : k;
            for (int c = 0; c < 4; ++c)
            {
                float& a = faces[faceA][SideTexel(sideA, k, 0, e) + c];
                float& b = faces[faceB][SideTexel(sideB, kB, 0, e) + c];
                const float avg = (a + b) * 0.5f;
                a = b = avg;
                for (int j = 1; j < m; ++j)
                {
                    // Smoothstep weight that falls from the edge inwards. With m = 4 the texels at
                    // depth 1, 2 and 3 move 0.84375, 0.5 and 0.15625 of the way towards the edge
                    // average.
                    const double t = double(m - j) / double(m);
                    const double s = t * t * (3.0 - 2.0 * t);
                    float& innerA = faces[faceA][SideTexel(sideA, k, j, e) + c];
                    float& innerB = faces[faceB][SideTexel(sideB, kB, j, e) + c];
                    innerA = float(innerA - s * (innerA - avg));
                    innerB = float(innerB - s * (innerB - avg));
                }
            }
        }
    }
}

void Cubemap::SmoothEdges(int smoothRegionWidth)
{
    if (!GetRawImageData() || !HasMipChain())
        return;
    std::vector<float> faces[6];
    // Each level is smoothed from its own texels and not rebuilt from the level above, so the
    // region width counts texels of that level and covers more of the face on smaller levels.
    for (int level = 0, size = GetPixelWidth(); level < GetMipCount(); ++level, size = std::max(size / 2, 1))
    {
        ImageReference images[6];
        for (int f = 0; f < 6; ++f)
        {
            if (!GetImageReference(&images[f], f, level))
            {
                ErrorStringObject("Can't draw into cubemap", GetInstanceID());
                // Levels handled before the failure keep their smoothed pixels.
                return;
            }
            faces[f].resize(size_t(size) * size * 4);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    const ColorRGBA32 c = GetImagePixel(static_cast<const uint8_t*>(images[f].data), images[f].width,
                                                        images[f].height, images[f].format, x, y, true);
                    float* out = &faces[f][(size_t(y) * size + x) * 4];
                    out[0] = c.r / 255.0f, out[1] = c.g / 255.0f, out[2] = c.b / 255.0f, out[3] = c.a / 255.0f;
                }
        }
        // All six faces must be unpacked before this call, because every edge mixes two of them,
        // and none is written back until it is done.
        SmoothCubeFaces(faces, size, smoothRegionWidth);
        for (int f = 0; f < 6; ++f)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    const float* in = &faces[f][(size_t(y) * size + x) * 4];
                    SetImagePixel(static_cast<uint8_t*>(images[f].data), images[f].width, images[f].height,
                                  images[f].format, x, y, true, ColorRGBAf(in[0], in[1], in[2], in[3]));
                }
    }
}
