/*
 * Runs the built-in texture setup with a recording callback installed as the global property
 * setter, then looks the textures up by property name and checks their pixels and settings. The
 * setup does its work on the first call in a process, so one test holds all the checks that depend
 * on it. The other tests cover two pure helper functions and the binding of a render texture
 * through the same callback. Each test that installs the callback sets the setter back to null at
 * its end.
 */
#include "Tests/Textures/TextureTestSupport.h"

#include <map>
#include <string>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/GlobalTextureProperties.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Shared by the tests of this file and not cleared between them. It holds plain pointers and owns
// nothing; installing a name twice keeps the later texture.
std::map<std::string, Texture*> s_Installed;

void RecordInstall(const char* name, Texture* texture)
{
    s_Installed[name] = texture;
}

// Uses find so that a lookup adds no entry to the map. Null can mean an unknown name, a name
// installed with null, or a texture that is not a Texture2D.
Texture2D* Installed2D(const char* name)
{
    auto it = s_Installed.find(name);
    return it == s_Installed.end() ? nullptr : dynamic_cast<Texture2D*>(it->second);
}

// Packs the four bytes with the first in the top bits, so 7F 7F FF 7F reads as 0x7F7FFF7F whatever
// the byte order of the machine. Expects 4 bytes per pixel and rows without padding.
uint32_t Texel(Texture2D* texture, int x, int y)
{
    const uint8_t* p = texture->GetRawImageData() + (size_t(y) * texture->GetPixelWidth() + x) * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
} // namespace

// One test: the set is made once per process.
TEST_F(TextureTest, BuiltinTexturesAreMadeOnceWithTheirPixels)
{
    // Must come before the setup: a second setup call reports no names, so a setter installed
    // later would record nothing.
    SetGlobalTexturePropertySetter(&RecordInstall);
    ASSERT_FALSE(gGraphicsCaps.supports3DTextures) << "the OpenGL ES 2.0 device has no volume textures";
    InitializeBuiltinTextures();
    const size_t installed = s_Installed.size();

    // Solid colours, each under its property names.
    struct Solid
    {
        const char* name;
        uint32_t rgba;
        int size;
    } solids[] = {
        {"bump", 0x7F7FFF7F, 4},       {"white", 0xFFFFFFFF, 4}, {"black", 0x00000000, 4}, {"lightmap", 0x00000000, 4},
        {"korva_LightmapThird", 0, 4}, {"red", 0xFF000000, 4},   {"gray", 0x7F7F7F7F, 4},  {"grey", 0x7F7F7F7F, 4},
    };
    for (const Solid& s : solids)
    {
        SCOPED_TRACE(s.name);
        Texture2D* texture = Installed2D(s.name);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(s.size, texture->GetPixelWidth());
        EXPECT_EQ(s.rgba, Texel(texture, 3, 2));
        EXPECT_EQ(13, texture->GetHideFlags());
        EXPECT_EQ(0, texture->GetSettings().m_Aniso);
        EXPECT_TRUE(texture->IsUploaded());
    }
    EXPECT_TRUE(Installed2D("red")->HasMipChain());
    EXPECT_EQ(Installed2D("black"), GetBuiltinBlackTexture());
    EXPECT_EQ(GetBuiltinBlackTexture()->GetTextureID(), GetBuiltinBlackTextureID());
    EXPECT_EQ(Installed2D("white"), GetBuiltinWhiteTexture());

    // The uploaded white texture samples white.
    std::vector<uint8_t> pixels =
        ReadTexture(GLuint(device->GetNativeTextureID(GetBuiltinWhiteTexture()->GetTextureID())), 4, 4);
    EXPECT_EQ(std::vector<uint8_t>(64, 255), pixels);

    // Ramp: column x is (x, x, x, x), clamped.
    Texture2D* ramp = Installed2D("grayscaleRamp");
    ASSERT_NE(nullptr, ramp);
    // Both spellings must name the same object, not two equal textures.
    EXPECT_EQ(ramp, Installed2D("greyscaleRamp"));
    EXPECT_EQ(0x50505050u, Texel(ramp, 0x50, 1));
    EXPECT_EQ(1, ramp->GetSettings().m_WrapMode);

    // Random rotation: (c, -s, s, c) mapped to 0..255, from the fixed seed.
    Texture2D* rotation = Installed2D("korva_RandomRotation16");
    ASSERT_NE(nullptr, rotation);
    const uint8_t* first = rotation->GetRawImageData();
    EXPECT_EQ(first[0], first[3]);
    // The two bytes are 127.5 - 127.5s and 127.5 + 127.5s, which sum to 255 before rounding.
    // Rounding can add one: s = 0 gives 128 + 128 = 256.
    EXPECT_NEAR(255, int(first[1]) + int(first[2]), 1);
    {
        // The first draw of the seeded generator.
        uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
        // With x = 0, t is 0, so the draw is w ^ (w >> 19) = 0x714AC516. Its low 23 bits, 4900118,
        // are about 0.584 of a full turn, which gives a cosine byte of 17.
        const uint32_t t = x ^ (x << 11);
        x = y, y = z, z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        const float angle = float(w & 0x7FFFFF) * 1.1920930e-7f * 6.28318530717958647692f;
        EXPECT_EQ(int(std::cos(angle) * 0.5f * 255.0f + 0.5f * 255.0f + 0.5f), int(first[0]));
    }

    // Halo falloff and attenuation (Alpha8: no 16-bit single-channel format here).
    Texture2D* halo = GetBuiltinHaloTexture();
    ASSERT_NE(nullptr, halo);
    EXPECT_EQ(kTexFormatAlpha8, halo->GetTextureFormat());
    // Row 32, column 32 of a 64-wide image is the full-strength middle; column 0 of the same row
    // has already faded to 0.
    EXPECT_EQ(255, halo->GetRawImageData()[32 * 64 + 32]);
    EXPECT_EQ(0, halo->GetRawImageData()[32 * 64 + 0]);
    Texture2D* attenuation = GetBuiltinAttenuationTexture();
    ASSERT_NE(nullptr, attenuation);
    EXPECT_EQ(1024, attenuation->GetPixelWidth());
    EXPECT_EQ(255, attenuation->GetRawImageData()[0]);
    EXPECT_EQ(0, attenuation->GetRawImageData()[1023]);
    // Texel 256 of 1024 lies at 0.25, so the value is 255 / 7.25 = 35.2, stored as 35. The same
    // formula would give about 10 at texel 1023, so the 0 expected there is a rule of its own.
    EXPECT_EQ(uint8_t(std::floor(255.0f / (1.0f + 25.0f * 0.25f) + 0.5f)), attenuation->GetRawImageData()[256]);

    // Default textures by dimension; no volume textures here.
    EXPECT_NE(0, GetBuiltinDefaultTextureID(kTexDim2D));
    EXPECT_EQ(GetBuiltinDefaultTextureID(kTexDim2D), GetBuiltinDefaultTextureID(kTexDimAny));
    EXPECT_EQ(0, GetBuiltinDefaultTextureID(kTexDim3D));
    EXPECT_EQ(0, GetBuiltinDefaultTextureID(0));
    // The count has to come first: operator[] on a missing name would insert a null entry and the
    // next check would pass for the wrong reason.
    ASSERT_EQ(1u, s_Installed.count("_DitherMaskLOD"));
    EXPECT_EQ(nullptr, s_Installed["_DitherMaskLOD"]);

    // A second call makes nothing new.
    s_Installed.clear();
    InitializeBuiltinTextures();
    EXPECT_TRUE(s_Installed.empty());
    EXPECT_GT(installed, 13u);
    SetGlobalTexturePropertySetter(nullptr);
}

TEST(BuiltinTextureHelpers, DitherMaskAndCubeDirections)
{
    for (int slice = 0; slice < 16; ++slice)
    {
        int lit = 0;
        for (int texel = 0; texel < 16; ++texel)
            lit += DitherMaskTexel(texel, slice) == 255;
        // Slices 0 to 7 light as many texels as their number and slices 8 to 15 one more, so a
        // count of 8 does not occur and slice 15 lights all 16.
        EXPECT_EQ(slice <= 7 ? slice : slice + 1, lit) << "slice " << slice;
    }
    struct Case
    {
        int face;
        float x, y, z;
    } cases[] = {
        // Texel (0, 0) of a 2 x 2 face: u = v = -1.
        {0, 1, 1, 1}, {1, -1, 1, -1}, {2, -1, 1, -1}, {3, -1, -1, 1}, {4, -1, 1, 1}, {5, 1, 1, -1},
    };
    for (const Case& c : cases)
    {
        // The expected components are exactly 1 or -1, so the direction is not normalised and
        // exact comparison works.
        const Vector3f d = CubemapTexelDirection(c.face, 0, 0, 2);
        EXPECT_EQ(c.x, d.x) << c.face;
        EXPECT_EQ(c.y, d.y) << c.face;
        EXPECT_EQ(c.z, d.z) << c.face;
    }
}

TEST_F(TextureTest, RenderTextureBindsAsGlobalProperty)
{
    RenderTexture* rt = static_cast<RenderTexture*>(CreateObjectFromClassID(84, 0, kMemTexture, kCreateObjectDefault));
    created.push_back(rt);
    // Needs the setter to be null at this point, which is why the earlier test resets it.
    EXPECT_FALSE(rt->SetGlobalShaderProperty("_ShadowMapTexture")) << "no shader system installed";
    SetGlobalTexturePropertySetter(&RecordInstall);
    EXPECT_TRUE(rt->SetGlobalShaderProperty("_ShadowMapTexture"));
    EXPECT_EQ(rt, s_Installed["_ShadowMapTexture"]);
    SetGlobalTexturePropertySetter(nullptr);
}
