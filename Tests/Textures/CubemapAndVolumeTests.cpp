/*
 * Tests cube maps and volume textures from setup through pixel access, upload and the stored form,
 * and then the smoothing of cube edges. Valid objects are written to bytes and read back, and
 * damaged bytes must leave an object without pixels and a message in the captured console. Cube
 * uploads are checked by reading each face back through a framebuffer. The smoothing function is
 * also run directly on float arrays, where the expected blends can be worked out by hand.
 */
#include "Tests/Textures/TextureTestSupport.h"

#include <cstring>

#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture3D.h"
#include "Tests/Core/Logging/ConsoleCapture.h"

TEST_F(TextureTest, CubemapFacesUploadToTheirTargets)
{
    Cubemap* cube = NewObject<Cubemap>();
    ConsoleCapture console;
    // 64 x 32 has power of two sides, so it can fail on squareness alone; 48 x 48 is square, so it
    // can fail on its size alone. The same object must still accept a valid size after both
    // refusals.
    EXPECT_FALSE(cube->InitCubemap(64, 32, kTexFormatRGBA32, 0));
    EXPECT_TRUE(console.Contains("Cubemap faces must be square"));
    EXPECT_FALSE(cube->InitCubemap(48, 48, kTexFormatRGBA32, 0));
    EXPECT_TRUE(console.Contains("Texture has non-power of two size"));

    ASSERT_TRUE(cube->InitCubemap(4, 4, kTexFormatRGBA32, 0));
    EXPECT_EQ(6, cube->GetImageCount());
    EXPECT_EQ(int(kTexDimCUBE), cube->GetDimension());
    // Each face gets its own red, face / 5, so a face uploaded to the wrong target shows up in the
    // read-back.
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                cube->SetPixel(face, x, y, ColorRGBAf(face / 5.0f, 0, 1 - face / 5.0f, 1));
    EXPECT_NEAR(0.4f, cube->GetPixel(2, 1, 1).r, 0.01f);
    // Set to a different value on purpose: the upload itself has to change the wrap mode to 1.
    cube->GetSettings().m_WrapMode = 0;
    cube->UploadPixels(false);
    EXPECT_TRUE(cube->IsUploaded());
    EXPECT_EQ(1, cube->GetSettings().m_WrapMode);

    const GLuint name = GLuint(device->GetNativeTextureID(cube->GetTextureID()));
    for (int face = 0; face < 6; ++face)
    {
        // OpenGL ES 2.0 cannot read a texture back directly, so each face is attached to a
        // temporary framebuffer and read from there.
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        // The six face targets have consecutive values starting at positive X, so adding the face
        // number selects the target.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, name, 0);
        ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
        uint8_t p[4] = {};
        glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        // The expected reds are 0, 51, 102, 153, 204 and 255 for faces 0 to 5.
        EXPECT_EQ(uint8_t(face / 5.0f * 255 + 0.5f), p[0]) << face;
        // The fixture's framebuffer is bound again first, since deleting the bound one would leave
        // binding 0 current.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glDeleteFramebuffers(1, &fbo);
    }
}

TEST_F(TextureTest, CubemapStoredFormNeedsSixFaces)
{
    Cubemap* cube = NewObject<Cubemap>();
    ASSERT_TRUE(cube->InitCubemap(2, 2, kTexFormatRGBA32, 0));
    const dynamic_array<uint8_t> good = WriteObjectBytes(*cube);
    Cubemap* copy = NewObject<Cubemap>();
    ReadObjectBytes(*copy, good, "cubes.assets");
    EXPECT_EQ(6, copy->GetImageCount());
    ASSERT_NE(nullptr, copy->GetRawImageData());

    // Five faces with a byte count to match: a consistent Texture2D, but not
    // a cube map.
    Texture2D* five = NewTexture2D();
    ASSERT_TRUE(five->InitStorage(2, 2, kTexFormatRGBA32, 0, 5));
    dynamic_array<uint8_t> bytes = WriteObjectBytes(*five);
    const int32_t zero = 0;
    // A cube map's stored form goes on after the Texture2D part with a list, so the count is
    // appended to let the read reach the end. The face count is then the one thing wrong with the
    // data.
    bytes.resize(bytes.size() + 4);
    std::memcpy(&bytes[bytes.size() - 4], &zero, 4); // an empty source list
    ConsoleCapture console;
    Cubemap* damaged = NewObject<Cubemap>();
    ReadObjectBytes(*damaged, bytes, "cubes.assets");
    EXPECT_TRUE(console.Contains("holds 5 faces instead of 6")) << console.Text();
    EXPECT_TRUE(console.Contains("cubes.assets"));
    EXPECT_EQ(nullptr, damaged->GetRawImageData());
    // Uploading after a refused read must do nothing, as there are no pixels to send.
    damaged->UploadPixels(true);
    EXPECT_FALSE(damaged->IsUploaded());
}

TEST_F(TextureTest, VolumeTextureKeepsItsPixelsWithoutAGpuCopy)
{
    Texture3D* volume = NewObject<Texture3D>();
    ConsoleCapture console;
    // Each refused call breaks one rule: 2048 is out of range, DXT1 is a block format, and 6 is
    // not a power of two.
    EXPECT_FALSE(volume->Init(2048, 4, 4, kTexFormatRGBA32, false));
    EXPECT_TRUE(console.Contains("Texture3D has out of range width / height / depth"));
    EXPECT_FALSE(volume->Init(4, 4, 4, kTexFormatDXT1, false));
    EXPECT_TRUE(console.Contains("Invalid texture format for Texture3D"));
    EXPECT_FALSE(volume->Init(4, 6, 4, kTexFormatRGBA32, false));
    EXPECT_TRUE(console.Contains("Texture3D has non-power of two size"));

    ASSERT_TRUE(volume->Init(2, 2, 2, kTexFormatRGBA32, true));
    EXPECT_EQ(2, volume->GetMipCount());
    // Level 0 has 2 x 2 x 2 = 8 texels and level 1 has one, at 4 bytes each: 36 bytes.
    EXPECT_EQ((8 + 1) * 4, volume->GetDataSize());
    std::vector<ColorRGBAf> colors(8, ColorRGBAf(1, 0, 0, 1));
    for (int i = 4; i < 8; ++i)
        colors[i] = ColorRGBAf(0, 0, 1, 1); // the second slice blue
    ASSERT_TRUE(volume->SetPixels(colors.data(), 8, 0));
    // Turns volume support off before Apply, which must still rebuild the mip levels in memory.
    // Level 1 then averages four red and four blue texels to 0.5 each.
    gGraphicsCaps.supports3DTextures = false;
    volume->Apply(true);
    EXPECT_FALSE(volume->IsUploaded());
    std::vector<ColorRGBAf> level1(1);
    ASSERT_TRUE(volume->GetPixels(1, level1.data()));
    EXPECT_NEAR(0.5f, level1[0].r, 0.01f);
    EXPECT_NEAR(0.5f, level1[0].b, 0.01f);
    // With two levels, 0 and 1 are valid; level 2 returns false and logs a message.
    EXPECT_FALSE(volume->GetPixels(2, level1.data()));
    EXPECT_TRUE(console.Contains("Invalid mip level"));

    const dynamic_array<uint8_t> good = WriteObjectBytes(*volume);
    Texture3D* copy = NewObject<Texture3D>();
    ReadObjectBytes(*copy, good, "cubes.assets");
    ASSERT_NE(nullptr, copy->GetImageData());
    EXPECT_EQ(0, std::memcmp(volume->GetImageData(), copy->GetImageData(), size_t(volume->GetDataSize())));

    // A stored data size that the sizes do not need is refused: offsets
    // name 4, width 4, height 8, depth 12, format 16, mip 20, data size 24.
    dynamic_array<uint8_t> bad = good;
    const int32_t huge = 1 << 30;
    // Overwrites the height while the stored data size stays 36. The sizes now need 2 x 2^30 x 2 x
    // 4 = 2^34 bytes, which would wrap to 0 in 32-bit arithmetic.
    std::memcpy(&bad[8], &huge, 4);
    // Drops the messages of the refused Init calls, so the text checked next comes from this read.
    console.Clear();
    Texture3D* damaged = NewObject<Texture3D>();
    ReadObjectBytes(*damaged, bad, "cubes.assets");
    EXPECT_TRUE(console.Contains("is damaged")) << console.Text();
    EXPECT_EQ(nullptr, damaged->GetImageData());
    EXPECT_EQ(0, damaged->GetPixelWidth());
}

TEST_F(TextureTest, CubemapEdgeSmoothing)
{
    // Without a mip chain nothing changes.
    Cubemap* plain = NewObject<Cubemap>();
    ASSERT_TRUE(plain->InitCubemap(4, 4, kTexFormatRGBA32, 0));
    std::memset(plain->GetRawImageData(), 0, 6 * 64);
    // The red byte of a corner texel among zeros: any blending with its neighbours would lower it.
    plain->GetRawImageData()[0] = 200;
    plain->SmoothEdges(2);
    EXPECT_EQ(200, plain->GetRawImageData()[0]);

    // 1x1 faces: every face gets the mean of the six.
    Cubemap* tiny = NewObject<Cubemap>();
    ASSERT_TRUE(tiny->InitCubemap(1, 1, kTexFormatRGBA32, Texture2D::kMipmapMask));
    for (int f = 0; f < 6; ++f)
        tiny->SetPixel(f, 0, 0, ColorRGBAf(f * 50 / 255.0f, 0, 0, 1));
    // The reds are 0, 50, 100, 150, 200 and 250, which sum to 750, so the mean is 125. A 1 x 1
    // face has a single level of 4 bytes, so face f starts at byte 4f.
    tiny->SmoothEdges(1);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(125, tiny->GetRawImageData()[f * 4]) << f;
}

// Each face is filled with its own number, so a blended value shows which faces went into it.
// Texels are four floats, indexed as (y * e + x) * 4, and the checks read the first channel.
TEST(CubeSmoothingTest, EdgesAverageAndFadeInward)
{
    const int e = 16;
    std::vector<float> faces[6];
    for (int f = 0; f < 6; ++f)
        faces[f].assign(size_t(e) * e * 4, float(f));
    // Region width 1: only the edge texels. Face 0's first column meets
    // face 4's last column, texel for texel.
    SmoothCubeFaces(faces, e, 1);
    // The mean of faces 0 and 4 is 2. Row 5 is away from the corners, where three faces meet.
    EXPECT_FLOAT_EQ(2.0f, faces[0][(size_t(5) * e + 0) * 4]);
    EXPECT_FLOAT_EQ(2.0f, faces[4][(size_t(5) * e + e - 1) * 4]);
    EXPECT_FLOAT_EQ(0.0f, faces[0][(size_t(5) * e + 1) * 4]);
    // Corner 7 (face 0 corner 0, face 2 corner 3, face 4 corner 1): the mean.
    EXPECT_NEAR((0 + 2 + 4) / 3.0f, faces[0][0], 1e-5);

    // Region width 4: m = 4; one texel in from the first column, clear of
    // the rows' fades, t = 3/4.
    for (int f = 0; f < 6; ++f)
        faces[f].assign(size_t(e) * e * 4, float(f));
    // The faces were refilled because the function works in place and the first call has changed
    // them.
    SmoothCubeFaces(faces, e, 4);
    // s = 0.5625 x 1.5 = 0.84375, so the texel moves from 0 towards the edge mean of 2 and ends at
    // 1.6875. Column 8 is beyond the fade from either side and keeps 0.
    const double t = 3.0 / 4.0, s = t * t * (3 - 2 * t);
    EXPECT_NEAR(0.0 - s * (0.0 - 2.0), faces[0][(size_t(7) * e + 1) * 4], 1e-5);
    EXPECT_FLOAT_EQ(0.0f, faces[0][(size_t(7) * e + 8) * 4]);

    // Region width 100 on 16 texels is the same as 8 (m = e / 2).
    std::vector<float> wide[6], eight[6];
    for (int f = 0; f < 6; ++f)
    {
        wide[f].assign(size_t(e) * e * 4, float(f * f));
        eight[f] = wide[f];
    }
    SmoothCubeFaces(wide, e, 100);
    SmoothCubeFaces(eight, e, 8);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(eight[f], wide[f]) << f;
}
