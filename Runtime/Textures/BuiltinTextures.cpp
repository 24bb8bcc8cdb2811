/*
 * Builds the engine's small stock textures from code instead of loading them and publishes most of
 * them under global shader property names. InitializeBuiltinTextures drives the work: a creator
 * allocates a hidden texture object, runs a callback for each texel and uploads the result. One
 * static state keeps the instance ids, and the getters resolve those ids to objects on demand.
 * Until initialization has run, the getters return null or 0.
 */
#include "Runtime/Textures/BuiltinTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/Formats/TextureFormatNumbers.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/GlobalTextureProperties.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

namespace
{
const int kBuiltinHideFlags = 13;
const float kTwoPi = 6.28318530717958647692f;

// xorshift128 seeded with 0.
struct Xorshift128
{
    // The fixed start values make the sequence the same on every run. They must not all be zero,
    // because xorshift never leaves the all-zero state.
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

// Holds instance ids rather than pointers, so a destroyed texture turns up as a failed lookup
// instead of a dangling pointer. An id of 0 means not made.
struct BuiltinState
{
    bool initialized = false;
    int32_t bump = 0, white = 0, black = 0, randomRotation = 0, red = 0, gray = 0, ramp = 0, halo = 0, attenuation = 0,
            default2D = 0, default3D = 0, defaultCube = 0, ditherMask = 0;
    TextureID defaultIDs[6] = {};
};
BuiltinState s_State;

// The cast is unchecked, so T must be the class the id was created with or a base of it.
template <class T> T* Find(int32_t id)
{
    return id ? static_cast<T*>(FindObjectLocked(id)) : nullptr;
}

template <class T> T* NewHidden(int classID)
{
    T* texture = static_cast<T*>(CreateObjectFromClassID(classID, 0, kMemTexture, kCreateObjectDefault));
    texture->Reset();
    texture->SetHideFlags(kBuiltinHideFlags);
    return texture;
}

void ApplySettings(Texture& texture, int wrapMode, int filterMode)
{
    GLTextureSettings& settings = texture.GetSettings();
    settings.m_Aniso = 0;
    settings.m_WrapMode = wrapMode;
    settings.m_FilterMode = filterMode;
}

void Finish(Texture2D& texture, bool mipmapped)
{
    if (mipmapped)
        texture.ApplyPixelsWithMips();
    else
        texture.ApplyPixelsKeepMips();
}

// Captures the colour by value because the returned callback outlives this call. It writes four
// bytes, so it only fits formats with at least four bytes per texel.
BuiltinTexelFunction Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return [=](uint8_t* texel, int, int, int, int)
    {
        texel[0] = r;
        texel[1] = g;
        texel[2] = b;
        texel[3] = a;
    };
}

// Slice k of the 4 x 4 x 16 mask lights k texels for k <= 7 and k + 1 for
// k >= 8, in the order of the table.
const int kDitherOrder[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};

} // namespace

// The upper eight slices are the inverse of the lower eight: slice s lights exactly the texels
// that slice 15 - s leaves dark. Slice 3 lights the entries 0, 1 and 2, which is three texels;
// slice 12 lights the other thirteen. The 9s exceed every threshold, so they stay dark up to slice
// 7 and are lit from slice 8 on. The texel must be 0 to 15, as the table is read unchecked.
uint8_t DitherMaskTexel(int texel, int slice)
{
    if (slice < 8)
        return kDitherOrder[texel] < slice ? 255 : 0;
    return kDitherOrder[texel] < 15 - slice ? 0 : 255;
}

namespace
{
// Falloff 1 / (1 + 25t), with a linear fade to zero over the last 36 percent, since the curve
// alone would still be 1/26 at t = 1. The fade factor is 1 at t = 0.64, so there is no step where
// it starts. At t = 0.82 the factor is 0.5 and the result 0.5 / 21.5, about 0.023.
float Attenuation(int x, int size)
{
    const float t = float(x) / float(size);
    if (t > 1.0f)
        return 0.0f;
    float a = 1.0f / (1.0f + 25.0f * t);
    if (t >= 0.64f)
        a *= 1.0f - (t - 0.64f) / 0.36f;
    return a;
}

void Install(const char* name, Texture* texture)
{
    SetGlobalTextureProperty(name, texture);
}
} // namespace

// Faces run +X, -X, +Y, -Y, +Z, -Z, and any other face number is treated as -Z. The vector is not
// normalized; its major axis has length 1. For size 4, x = 0 to 3 gives u = -1, -0.5, 0 and 0.5.
Vector3f CubemapTexelDirection(int face, int x, int y, int size)
{
    const float u = 2.0f * float(x) / float(size) - 1.0f;
    const float v = 2.0f * float(y) / float(size) - 1.0f;
    switch (face)
    {
    case 0:
        return Vector3f(1.0f, -v, -u);
    case 1:
        return Vector3f(-1.0f, -v, u);
    case 2:
        return Vector3f(u, 1.0f, v);
    case 3:
        return Vector3f(u, -1.0f, -v);
    case 4:
        return Vector3f(u, -v, 1.0f);
    default:
        return Vector3f(-u, -v, -1.0f);
    }
}

Texture2D* CreateBuiltinTexture2D(int width, int height, int format, bool mipmapped, int wrapMode,
                                  const BuiltinTexelFunction& texel)
{
    Texture2D* texture = NewHidden<Texture2D>(Texture2D::GetClassIDStatic());
    // On failure the object is still returned, without settings or pixels, so callers can ask it
    // for its instance id without a null check.
    if (!texture->InitStorage(width, height, format, mipmapped ? Texture2D::kMipmapMask : 0, 1))
        return texture;
    ApplySettings(*texture, wrapMode, 1);
    const int bpp = GetBytesFromTextureFormat(format);
    uint8_t* data = texture->GetRawImageData();
    // Rows are filled in order, x fastest. A callback that carries state, such as the random
    // rotation one, depends on this order for a repeatable image. It must write no more than bpp
    // bytes, or it spills into the next texel.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texel(data + (size_t(y) * width + x) * bpp, x, y, width, height);
    Finish(*texture, mipmapped);
    return texture;
}

Texture2D* CreateBuiltinTexture2D16(int width, int height, int format, int wrapMode,
                                    const BuiltinTexel16Function& texel)
{
    // Wraps the 16-bit callback as a byte callback. Capturing by reference is fine because the
    // wrapper is used only during this call. The value is stored in the machine's own byte order,
    // and the format needs two bytes per texel.
    return CreateBuiltinTexture2D(width, height, format, false, wrapMode,
                                  [&](uint8_t* out, int x, int y, int w, int h)
                                  {
                                      const uint16_t value = texel(x, y, w, h);
                                      std::memcpy(out, &value, 2);
                                  });
}

// Unlike the 2D path, texels go through float colours and SetPixels rather than straight into the
// raw image data.
Texture3D* CreateBuiltinTexture3D(int width, int height, int depth, int format, int wrapMode, int filterMode,
                                  const BuiltinTexel3DFunction& texel)
{
    Texture3D* texture = NewHidden<Texture3D>(Texture3D::GetClassIDStatic());
    if (!texture->Init(width, height, depth, format, false))
        return texture;
    ApplySettings(*texture, wrapMode, filterMode);
    const int bpp = GetBytesFromTextureFormat(format);
    std::vector<ColorRGBAf> colors(size_t(width) * height * depth);
    uint8_t bytes[4];
    for (int z = 0; z < depth; ++z)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Cleared for each texel so that a callback writing a single byte does not inherit
                // the other bytes from the texel before.
                std::memset(bytes, 0, sizeof(bytes));
                texel(bytes, x, y, z, width, height, depth);
                ColorRGBAf& c = colors[(size_t(z) * height + y) * width + x];
                // A one-byte format takes its value from alpha, so the byte goes there and the
                // colour is plain white.
                if (bpp == 1)
                    c = ColorRGBAf(1.0f, 1.0f, 1.0f, bytes[0] / 255.0f);
                else
                    c = ColorRGBAf(bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
            }
    texture->SetPixels(colors.data(), int(colors.size()), 0);
    texture->Apply(false);
    return texture;
}

Cubemap* CreateBuiltinCubemap(int size, int format, int wrapMode, const BuiltinCubeTexelFunction& texel)
{
    Cubemap* texture = NewHidden<Cubemap>(Cubemap::GetClassIDStatic());
    if (!texture->InitCubemap(size, size, format, 0))
        return texture;
    ApplySettings(*texture, wrapMode, 1);
    const int bpp = GetBytesFromTextureFormat(format);
    for (int face = 0; face < 6; ++face)
    {
        // Faces lie one after another, each a complete image size apart. The callback gets the
        // direction of the texel instead of its coordinates.
        uint8_t* data = texture->GetRawImageData() + size_t(face) * texture->GetCompleteImageSize();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                texel(data + (size_t(y) * size + x) * bpp, CubemapTexelDirection(face, x, y, size));
    }
    texture->ApplyPixelsKeepMips();
    return texture;
}

// gGraphicsCaps must be filled in before this runs, because it decides the attenuation format and
// whether the 3D textures exist. The white texture stands for the whole set when checking whether
// it is still alive.
void InitializeBuiltinTextures()
{
    // Made once; only a set whose objects were all destroyed (the object
    // engine was shut down and started again) is made anew, so the getters
    // never hand out ids of objects that are gone.
    if (s_State.initialized && Find<Texture>(s_State.white))
        return;
    // Clears every old id first; those of the 3D textures are not assigned again when 3D textures
    // are unsupported.
    s_State = BuiltinState();
    s_State.initialized = true;
    BuiltinState& s = s_State;
    const int kRepeat = 0, kClamp = 1;

    // Read as 2v / 255 - 1, this is a normal of about (0, 0, 1). Alpha repeats red, so the surface
    // is flat whichever of the two supplies x.
    s.bump = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, false, kRepeat, Solid(127, 127, 255, 127))->GetInstanceID();
    s.white =
        CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, false, kRepeat, Solid(255, 255, 255, 255))->GetInstanceID();
    s.black = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, false, kRepeat, Solid(0, 0, 0, 0))->GetInstanceID();
    Xorshift128 random;
    s.randomRotation = CreateBuiltinTexture2D(16, 16, kTexFormatRGBA32, false, kRepeat,
                                              [&random](uint8_t* texel, int, int, int, int)
                                              {
                                                  // Keeps 23 random bits and scales them to 0..1, then
                                                  // to a full turn: 0x400000 becomes 0.5 and so an
                                                  // angle of pi.
                                                  const float angle =
                                                      float(random.Next() & 0x7FFFFF) * 1.1920930e-7f * kTwoPi;
                                                  const float c = std::cos(angle) * 0.5f + 0.5f;
                                                  const float sn = std::sin(angle) * 0.5f + 0.5f;
                                                  const float negative = -std::sin(angle) * 0.5f + 0.5f;
                                                  // The four channels hold the 2 x 2 rotation matrix
                                                  // cos, -sin, sin, cos, moved from -1..1 to 0..1. A
                                                  // quarter turn is stored as 0.5, 0, 1, 0.5.
                                                  const ColorRGBA32 packed =
                                                      ColorRGBAf(c, negative, sn, c).ToColorRGBA32();
                                                  std::memcpy(texel, &packed, 4);
                                              })
                           ->GetInstanceID();
    s.red = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, true, kRepeat, Solid(255, 0, 0, 0))->GetInstanceID();
    s.gray = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, false, kRepeat, Solid(127, 127, 127, 127))->GetInstanceID();
    // The width of 256 makes the column number the byte value itself, and clamping keeps the
    // bright end from wrapping round to black.
    s.ramp = CreateBuiltinTexture2D(256, 2, kTexFormatRGBA32, false, kClamp,
                                    [](uint8_t* texel, int x, int, int, int) { std::memset(texel, x, 4); })
                 ->GetInstanceID();
    s.halo = CreateBuiltinTexture2D(64, 64, kTexFormatAlpha8, false, kClamp,
                                    [](uint8_t* texel, int x, int y, int width, int height)
                                    {
                                        const float dx = float(x - width / 2) / float(width / 2);
                                        const float dy = float(y - height / 2) / float(height / 2);
                                        // The limit keeps the corners at 0: at (0, 0) the sum is
                                        // 2, which would otherwise give a negative value to
                                        // convert to a byte. At (48, 32) d is 0.25 and the texel
                                        // 191.
                                        const float d = std::min(dx * dx + dy * dy, 1.0f);
                                        texel[0] = uint8_t(std::floor(255.0f * (1.0f - d) + 0.5f));
                                    })
                 ->GetInstanceID();
    // Sixteen bits keep the faint tail of the falloff: the last texel is 7 of 65535, but rounds to
    // 0 in the 8-bit version.
    if (gGraphicsCaps.supportsTextureFormat[kTexFormatAlphaLum16])
        s.attenuation =
            CreateBuiltinTexture2D16(1024, 1, kTexFormatAlphaLum16, kClamp,
                                     [](int x, int, int width, int)
                                     { return uint16_t(std::floor(Attenuation(x, width) * 65535.0f + 0.5f)); })
                ->GetInstanceID();
    else
        s.attenuation =
            CreateBuiltinTexture2D(1024, 1, kTexFormatAlpha8, false, kClamp,
                                   [](uint8_t* texel, int x, int, int width, int)
                                   { texel[0] = uint8_t(std::floor(Attenuation(x, width) * 255.0f + 0.5f)); })
                ->GetInstanceID();
    Texture2D* default2D = CreateBuiltinTexture2D(16, 16, kTexFormatRGBA32, false, kRepeat, Solid(128, 128, 128, 128));
    s.default2D = default2D->GetInstanceID();
    Texture3D* default3D = nullptr;
    if (gGraphicsCaps.supports3DTextures)
    {
        default3D =
            CreateBuiltinTexture3D(1, 1, 1, kTexFormatRGBA32, kRepeat, 1,
                                   [](uint8_t* texel, int, int, int, int, int, int) { std::memset(texel, 128, 4); });
        s.default3D = default3D->GetInstanceID();
    }
    Cubemap* defaultCube = CreateBuiltinCubemap(1, kTexFormatRGBA32, kClamp,
                                                [](uint8_t* texel, const Vector3f&) { std::memset(texel, 128, 4); });
    s.defaultCube = defaultCube->GetInstanceID();
    // Stays null without 3D texture support, and that null is what gets installed under
    // _DitherMaskLOD below.
    Texture3D* dither = nullptr;
    if (gGraphicsCaps.supports3DTextures)
    {
        dither = CreateBuiltinTexture3D(4, 4, 16, kTexFormatAlpha8, kRepeat, 0,
                                        [](uint8_t* texel, int x, int y, int z, int width, int, int)
                                        { texel[0] = DitherMaskTexel(y * width + x, z); });
        s.ditherMask = dither->GetInstanceID();
    }

    // The texture ids are copied here once, so GetBuiltinDefaultTextureID needs no object lookup.
    // Entries not set below stay 0.
    s.defaultIDs[kTexDim2D] = default2D->GetTextureID();
    s.defaultIDs[kTexDim3D] = default3D ? default3D->GetTextureID() : 0;
    s.defaultIDs[kTexDimCUBE] = defaultCube->GetTextureID();
    s.defaultIDs[5] = s.defaultIDs[kTexDim2D];

    Install("bump", Find<Texture>(s.bump));
    Install("white", Find<Texture>(s.white));
    // Black is zero in all four channels, so the lightmap names read as no light until another
    // texture is set under them.
    for (const char* name : {"black", "lightmap", "korva_Lightmap", "korva_LightmapInd", "korva_LightmapThird"})
        Install(name, Find<Texture>(s.black));
    Install("korva_RandomRotation16", Find<Texture>(s.randomRotation));
    Install("red", Find<Texture>(s.red));
    Install("gray", Find<Texture>(s.gray));
    Install("grey", Find<Texture>(s.gray));
    Install("grayscaleRamp", Find<Texture>(s.ramp));
    Install("greyscaleRamp", Find<Texture>(s.ramp));
    Install("_DitherMaskLOD", dither);
}

Texture2D* GetBuiltinWhiteTexture()
{
    return Find<Texture2D>(s_State.white);
}

Texture2D* GetBuiltinBlackTexture()
{
    return Find<Texture2D>(s_State.black);
}

Texture2D* GetBuiltinAttenuationTexture()
{
    return Find<Texture2D>(s_State.attenuation);
}

Texture2D* GetBuiltinHaloTexture()
{
    return Find<Texture2D>(s_State.halo);
}

// Goes through the live object, so it gives 0 once the texture is gone.
TextureID GetBuiltinBlackTextureID()
{
    Texture2D* black = GetBuiltinBlackTexture();
    return black ? black->GetTextureID() : 0;
}

// Reads the cached table; a dimension out of range or without a default gives 0.
TextureID GetBuiltinDefaultTextureID(int dimension)
{
    return dimension >= 0 && dimension < 6 ? s_State.defaultIDs[dimension] : 0;
}
