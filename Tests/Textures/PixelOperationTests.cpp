/*
 * Checks Texture2D's script-facing pixel calls on real objects made by the TextureTest fixture:
 * single pixels, blocks, 32-bit colours, frame buffer reads, resizing and PNG encoding. The tests
 * set up storage with InitStorage, change it through one call and inspect it through another or
 * through the raw bytes. Refused calls must log their message, or in one case stay silent, and
 * leave the data as it was. Order matters in the first test, since Apply(true, true) drops the CPU
 * copy the earlier steps depend on.
 */
#include "Tests/Textures/TextureTestSupport.h"

#include <cstring>

#include <png.h>

#include "Tests/Core/Logging/ConsoleCapture.h"

// Steps through the guards on image index, mip level, rectangle, colour count and readability,
// with a successful call beside most of them to show the guard isn't simply refusing everything.
TEST_F(TextureTest, PixelReadsAndWritesGuardTheirArguments)
{
    Texture2D* texture = NewTexture2D();
    texture->SetName("sky");
    // With mipmaps a 4x4 texture has levels of 4, 2 and 1 pixels, so 2 is the last valid level.
    ASSERT_TRUE(texture->InitStorage(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 1));
    texture->SetWrapMode(1);
    texture->SetPixel(0, 1, 2, ColorRGBAf(1, 0, 0.5f, 1));
    ColorRGBAf c = texture->GetPixel(0, 1, 2);
    EXPECT_FLOAT_EQ(1, c.r);
    // 0.5 is stored as the byte 128, so it reads back as 128 / 255 and not as exactly 0.5.
    EXPECT_FLOAT_EQ(128.0f / 255, c.b);
    // Clamp mode: a row past the top reads the top row.
    texture->SetPixel(0, 1, 3, ColorRGBAf(0, 0.2f, 0, 1));
    EXPECT_FLOAT_EQ(51.0f / 255, texture->GetPixel(0, 1, 9).g);

    ConsoleCapture console;
    // The texture holds one image, so index 1 is already out of range.
    texture->SetPixel(1, 0, 0, ColorRGBAf());
    EXPECT_TRUE(console.Contains("SetPixel called on an undefined image (valid values are 0 - 0"));
    // An undefined image reads as white, so green is 1.
    EXPECT_FLOAT_EQ(1, texture->GetPixel(1, 0, 0).g);
    EXPECT_TRUE(console.Contains("GetPixel called on an undefined image"));
    std::vector<ColorRGBAf> block(4, ColorRGBAf(0, 1, 0, 1));
    EXPECT_FALSE(texture->SetPixels(0, 0, 2, 2, 4, block.data(), 3, 0));
    EXPECT_TRUE(console.Contains("Invalid mip level"));
    // Level 1 is 2x2, so the four colours cover it entirely. SetPixels takes the level after the
    // colours, GetPixels before them.
    ASSERT_TRUE(texture->SetPixels(0, 0, 2, 2, 4, block.data(), 1, 0));
    std::vector<ColorRGBAf> back(4);
    ASSERT_TRUE(texture->GetPixels(0, 0, 2, 2, 1, back.data(), 0));
    EXPECT_FLOAT_EQ(1, back[3].g);
    // A rectangle past the edge is refused, however large.
    console.Clear();
    // 0x7FFFFFFE + 4 doesn't fit in an int, so the bounds test must not rely on that sum. The
    // claimed count is far larger than the block, which is harmless only because the refusal comes
    // before any colour is read.
    EXPECT_FALSE(texture->SetPixels(0x7FFFFFFE, 0, 4, 1, 1 << 30, block.data(), 0, 0));
    EXPECT_TRUE(console.Contains("Texture rectangle is out of bounds"));

    // SetPixels32 with one colour too few: nothing changes, nothing logged.
    std::vector<ColorRGBA32> colours(15, ColorRGBA32(9, 9, 9, 9));
    // 64 bytes are exactly level 0: 4 * 4 pixels of 4 bytes.
    const std::vector<uint8_t> before(texture->GetRawImageData(), texture->GetRawImageData() + 64);
    console.Clear();
    texture->SetPixels32(0, colours.data(), 15);
    EXPECT_EQ(before, std::vector<uint8_t>(texture->GetRawImageData(), texture->GetRawImageData() + 64));
    EXPECT_EQ("", console.Text());
    // The sixteenth colour completes the level, and its distinct alpha of 4 proves that the last
    // pixel was written too.
    colours.push_back(ColorRGBA32(1, 2, 3, 4));
    texture->SetPixels32(0, colours.data(), 16);
    std::vector<ColorRGBA32> out(16);
    ASSERT_TRUE(texture->GetPixels32(0, out.data()));
    EXPECT_EQ(4, out[15].a);

    // Apply(true, true): mips rebuilt, uploaded, the CPU copy gone.
    texture->Apply(true, true);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(nullptr, texture->GetRawImageData());
    console.Clear();
    // Pixel (0, 0) was last set to 9, so a red of 1 can only be the white returned for an
    // unreadable texture.
    EXPECT_FLOAT_EQ(1, texture->GetPixel(0, 0, 0).r);
    EXPECT_TRUE(
        console.Contains("Texture 'sky' is not readable, the texture memory can not be accessed from scripts."));
    texture->Compress(true);
    EXPECT_TRUE(console.Contains("Texture 'sky' is not readable, Compress will not work."));
}

// Compressed data can be read as 32-bit colours and can be resized away from, but a compressed
// format isn't accepted as the target of Resize.
TEST_F(TextureTest, CompressedLevelsReadAsPixels32AndResize)
{
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitStorage(64, 64, kTexFormatDXT1, Texture2D::kMipmapMask, 1));
    std::vector<ColorRGBA32> out(16);
    // 64 >> 4 = 4, so level 4 is 4x4 pixels, a single DXT1 block that fills the sixteen colours.
    EXPECT_TRUE(texture->GetPixels32(4, out.data()));
    ConsoleCapture console;
    EXPECT_FALSE(texture->Resize(8, 8, kTexFormatDXT5, false));
    EXPECT_TRUE(console.Contains("Can't resize to a compressed texture format"));
    EXPECT_TRUE(texture->Resize(8, 8, kTexFormatRGBA32, false));
    EXPECT_EQ(kTexFormatRGBA32, texture->GetTextureFormat());
    EXPECT_EQ(8, texture->GetPixelWidth());
}

// Covers the argument checks first, then a partly off-screen rectangle whose clipping is verified
// pixel by pixel.
TEST_F(TextureTest, ReadPixelsCopiesTheFrameBuffer)
{
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitStorage(8, 8, kTexFormatARGB32, 0, 1));
    // Zeroing alpha as well makes an untouched pixel differ from anything copied out of the opaque
    // red buffer.
    std::memset(texture->GetRawImageData(), 0, 8 * 8 * 4);
    ClearTo(1.0f, 0.0f, 0.0f, 1.0f);
    ConsoleCapture console;
    // The destination column 8 is one past the last column of an 8-pixel texture.
    texture->ReadPixels(0, 0, 0, 100, 100, 8, 0, false, false);
    EXPECT_TRUE(console.Contains("Trying to read pixels out of bounds"));
    texture->ReadPixels(0, 0, 0, -1, 1, 0, 0, false, false);
    EXPECT_TRUE(console.Contains("Negative read pixels rectangle width"));
    texture->ReadPixels(2, 0, 0, 1, 1, 0, 0, false, false);
    EXPECT_TRUE(console.Contains("ReadPixels called on undefined image 2 (valid values are 0 - 0"));

    // (-2, 0, 5, 3) into (4, 4): 3 x 3 pixels written, clipped to the texture.
    console.Clear();
    // The flag is set around the one read that must leave the console empty.
    device->SetInsideFrame(true);
    // Columns -2 and -1 are cut from the source, leaving 3 of 5. The destination start doesn't
    // move with the cut: the copy fills columns 4 to 6, not 6 to 8.
    texture->ReadPixels(0, -2, 0, 5, 3, 4, 4, false, false);
    EXPECT_EQ("", console.Text());
    const uint8_t* p = texture->GetRawImageData();
    auto pixel = [&](int x, int y) { return p + (y * 8 + x) * 4; };
    // ARGB32 keeps alpha in the first byte, so opaque red is 255, 255, 0, 0.
    const uint8_t red[4] = {255, 255, 0, 0}, none[4] = {0, 0, 0, 0};
    // Two opposite corners of the copied square, then a neighbour to the right, above and to the
    // left, which must still be zero.
    EXPECT_EQ(0, std::memcmp(red, pixel(4, 4), 4));
    EXPECT_EQ(0, std::memcmp(red, pixel(6, 6), 4));
    EXPECT_EQ(0, std::memcmp(none, pixel(7, 4), 4));
    EXPECT_EQ(0, std::memcmp(none, pixel(4, 7), 4));
    EXPECT_EQ(0, std::memcmp(none, pixel(3, 4), 4));
    device->SetInsideFrame(false);

    Texture2D* rgba = NewTexture2D();
    ASSERT_TRUE(rgba->InitStorage(4, 4, kTexFormatRGBA32, 0, 1));
    // RGBA32 works for SetPixel but isn't a valid target for a frame buffer read.
    rgba->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_TRUE(console.Contains("Unsupported image format - the texture needs to be ARGB32 or RGB24"));
}

// Decodes with libpng itself, so the encoder is checked against an independent reader.
TEST_F(TextureTest, EncodeToPNGDecodesToTheSamePixels)
{
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitStorage(5, 3, kTexFormatARGB32, 0, 1));
    // 13 is odd, so the 60 bytes are distinct even after wrapping at 256, and a swapped channel or
    // row can't go unnoticed.
    for (int i = 0; i < 5 * 3 * 4; ++i)
        texture->GetRawImageData()[i] = uint8_t(i * 13 + 1);
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(texture->EncodeToPNG(bytes));

    png_image image;
    // libpng's simplified API requires a zeroed structure with the version set before reading
    // begins.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    // Chosen after the header is read, because that step fills in the file's own format, and
    // before the size is computed, because PNG_IMAGE_SIZE depends on it: 5 * 3 * 4 = 60 bytes.
    image.format = PNG_FORMAT_ARGB;
    std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
    // Read bottom-up (negative stride) to compare with the texture's rows.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), -4 * 5, nullptr));
    // Equality covers alpha too, so colours must be stored without being multiplied by it.
    EXPECT_EQ(0, std::memcmp(texture->GetRawImageData(), decoded.data(), decoded.size()));

    Texture2D* dxt = NewTexture2D();
    ASSERT_TRUE(dxt->InitStorage(4, 4, kTexFormatDXT1, 0, 1));
    ConsoleCapture console;
    EXPECT_FALSE(dxt->EncodeToPNG(bytes));
    EXPECT_TRUE(console.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"));
}
