/*
 * Builds PNG and JPEG files in memory with libpng and libjpeg, loads them into a Texture2D and
 * compares the raw bytes, with tolerances where JPEG is lossy. Fixture pixels are given top row
 * first while the texture keeps its bottom row first, so expected arrays list the rows in reverse.
 * LoadEncodedImage still returns true when it falls back to the 8x8 error image, whereas
 * LoadPNGIntoTexture returns false for a refused image. Encoding is checked the other way round,
 * by letting libpng decode what the engine wrote. The last test draws the loaded textures and
 * reads the framebuffer back.
 */
#include "Tests/Textures/TextureTestSupport.h"

#include <csetjmp>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageCodecs.h"

namespace
{
// Fixtures are written by the libraries themselves, top row first.
std::vector<uint8_t> MakePNG(int width, int height, int colorType, const std::vector<uint8_t>& pixels,
                             const png_color_16* transparent = nullptr)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length)
        {
            // The I/O pointer is the address of out given to png_set_write_fn. libpng delivers the
            // file in many small pieces, so each one is appended.
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Transparency has to be set before png_write_info, which writes the chunks that precede the
    // image data.
    if (transparent)
        png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(transparent));
    png_write_info(png, info);
    // The row length comes from the data, so no channel count is passed in: 48 bytes over 4 rows
    // give 12 bytes, or 4 RGB pixels. The pixels must be tightly packed and the height above zero.
    const size_t rowBytes = pixels.size() / height;
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels.data() + rowBytes * y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Compresses tightly packed samples to a JPEG in memory. Quality 100 keeps the loss small enough
// for the tolerances the tests use.
std::vector<uint8_t> MakeJPEG(int width, int height, int components, J_COLOR_SPACE space,
                              const std::vector<uint8_t>& pixels)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error manager must be in place before jpeg_create_compress, which already reports
    // through it. The standard one ends the process on a fatal error, so a bad fixture does not
    // return.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer and size 0 makes libjpeg allocate the memory itself, which is
    // why the buffer is released with free() below.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    // The defaults are derived from in_color_space, so that field is set first. The quality
    // follows, since this call would reset it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(info.next_scanline) * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing flushes the last bytes and stores the final buffer and size, so the copy can only
    // be made afterwards.
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

// libpng's own decode of an encoded PNG to 8-bit RGBA rows, top row first.
std::vector<uint8_t> DecodePNG(const std::vector<uint8_t>& bytes, int* width, int* height, int* colorType)
{
    png_image image;
    // libpng's simplified API expects a zeroed structure with just the version filled in.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    *colorType = (image.format & PNG_FORMAT_FLAG_ALPHA) ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    // The file's own format was read just above and is replaced here by the wanted output format.
    // PNG_IMAGE_SIZE depends on it, so the buffer is sized after this line. A file without alpha
    // decodes with alpha 255.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top row first.
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    *width = int(image.width);
    *height = int(image.height);
    return pixels;
}

// Compares all 8 * 8 * 3 = 192 bytes with the built-in error image. The ASSERT guards the memcmp
// against a null pointer, but it leaves only this helper, not the calling test.
void ExpectErrorImage(Texture2D& texture)
{
    EXPECT_EQ(8, texture.GetPixelWidth());
    EXPECT_EQ(8, texture.GetPixelHeight());
    EXPECT_EQ(kTexFormatRGB24, texture.GetTextureFormat());
    ASSERT_NE(nullptr, texture.GetRawImageData());
    EXPECT_EQ(0, std::memcmp(GetErrorImageRGB24(), texture.GetRawImageData(), 192));
}
} // namespace

TEST_F(TextureTest, ErrorImageForBytesThatDoNotDecode)
{
    // Texel x of row y starts at byte (y * 8 + x) * 3. Green or blue tells the two colours apart:
    // both are 255 in white and 0 in red.
    const uint8_t* e = GetErrorImageRGB24();
    // Row 7 (shown on top): W W R R R R W W; row 0: W W W R R W W W.
    EXPECT_EQ(255, e[(7 * 8 + 1) * 3 + 1]);
    EXPECT_EQ(0, e[(7 * 8 + 2) * 3 + 1]);
    EXPECT_EQ(0, e[(0 * 8 + 3) * 3 + 2]);
    EXPECT_EQ(255, e[(0 * 8 + 2) * 3 + 2]);

    // The first eight bytes are a valid PNG signature, so the data is recognised as PNG and has to
    // fail later, in the decoder.
    const uint8_t garbage[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};
    // A well-formed file with four components per pixel, 2 * 2 * 4 = 16 samples, so it is the
    // colour space that leads to the error image.
    const std::vector<uint8_t> cmyk = MakeJPEG(2, 2, 4, JCS_CMYK, std::vector<uint8_t>(16, 100));
    std::vector<uint8_t> truncatedPNG = MakePNG(4, 4, PNG_COLOR_TYPE_RGB, std::vector<uint8_t>(48, 7));
    // Half the file keeps the signature but loses at least the closing chunk.
    truncatedPNG.resize(truncatedPNG.size() / 2);
    struct Case
    {
        const char* what;
        const uint8_t* data;
        size_t size;
    } cases[] = {
        {"empty", nullptr, 0},
        {"PNG signature then garbage", garbage, sizeof(garbage)},
        {"CMYK JPEG", cmyk.data(), cmyk.size()},
        {"truncated PNG", truncatedPNG.data(), truncatedPNG.size()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Texture2D* texture = NewTexture2D();
        // True means that the texture was filled, here with the error image. Even a null pointer
        // with size 0 takes this route.
        EXPECT_TRUE(LoadEncodedImage(*texture, c.data, c.size, false, false));
        ExpectErrorImage(*texture);
        EXPECT_TRUE(texture->IsUploaded());
    }
}

TEST_F(TextureTest, PNGLoadsAsARGB32BottomUp)
{
    // 2x1: red, green.
    const std::vector<uint8_t> png = MakePNG(2, 1, PNG_COLOR_TYPE_RGB, {255, 0, 0, 0, 255, 0});
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(LoadEncodedImage(*texture, png.data(), png.size(), false, false));
    EXPECT_EQ(kTexFormatARGB32, texture->GetTextureFormat());
    // Each pixel is stored as A, R, G, B: red becomes 255, 255, 0, 0 and green 255, 0, 255, 0. The
    // source has no alpha, so alpha is 255.
    const uint8_t expected[8] = {255, 255, 0, 0, 255, 0, 255, 0};
    EXPECT_EQ(0, std::memcmp(expected, texture->GetRawImageData(), 8));

    // Marked non-readable: applied, then the CPU copy is gone for good.
    ASSERT_TRUE(LoadEncodedImage(*texture, png.data(), png.size(), false, true));
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(nullptr, texture->GetRawImageData());
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_TRUE(texture->IsUnreloadable());
}

TEST_F(TextureTest, GreyPNGTransparencyAndRowOrder)
{
    png_color_16 transparent = {};
    // Grey level 50 is declared transparent. It matches only the first pixel of the top row.
    transparent.gray = 50;
    const std::vector<uint8_t> grey = MakePNG(2, 2, PNG_COLOR_TYPE_GRAY, {50, 200, 10, 20}, &transparent);
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(LoadPNGIntoTexture(*texture, grey.data(), grey.size(), false));
    // The bottom row 10, 20 comes first, then the top row 50, 200. The pixel with grey 50 gets
    // alpha 0 but keeps its colour bytes.
    const uint8_t expected[16] = {255, 10, 10, 10, 255, 20, 20, 20, 0, 50, 50, 50, 255, 200, 200, 200};
    EXPECT_EQ(0, std::memcmp(expected, texture->GetRawImageData(), 16));
}

TEST_F(TextureTest, JPEGLoadsAsRGB24BottomUp)
{
    // 1x2: black on top, white below; and a colour pixel keeps R, G, B order.
    const std::vector<uint8_t> jpeg = MakeJPEG(1, 2, 3, JCS_RGB, {0, 0, 0, 255, 255, 255});
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(LoadEncodedImage(*texture, jpeg.data(), jpeg.size(), false, false));
    EXPECT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
    const uint8_t* p = texture->GetRawImageData();
    // Byte 0 belongs to the bottom pixel, which is white. The top pixel starts at byte 3, as a
    // one-pixel RGB24 row has no padding. The bounds leave room for JPEG loss.
    EXPECT_GE(p[0], 250);
    EXPECT_LE(p[3], 5);

    // A flat colour gives the compression no edges to blur, so a tolerance of 6 is enough. With
    // 250 for red and 10 for blue, swapped channels would fail clearly.
    std::vector<uint8_t> red(8 * 8 * 3);
    for (size_t i = 0; i < red.size(); i += 3)
        red[i] = 250, red[i + 1] = 20, red[i + 2] = 10;
    const std::vector<uint8_t> colour = MakeJPEG(8, 8, 3, JCS_RGB, red);
    ASSERT_TRUE(LoadJPEGIntoTexture(*texture, colour.data(), colour.size(), false));
    // The image went from 1x2 to 8x8, so the data pointer is fetched again after the load instead
    // of reusing the old one.
    p = texture->GetRawImageData();
    EXPECT_NEAR(250, p[0], 6);
    EXPECT_NEAR(20, p[1], 6);
    EXPECT_NEAR(10, p[2], 6);

    const std::vector<uint8_t> greyJpeg = MakeJPEG(2, 1, 1, JCS_GRAYSCALE, {30, 220});
    ASSERT_TRUE(LoadJPEGIntoTexture(*texture, greyJpeg.data(), greyJpeg.size(), false));
    p = texture->GetRawImageData();
    // Bytes 3 to 5 are the second pixel. A one-component JPEG must repeat its grey value in all
    // three channels.
    EXPECT_EQ(p[3], p[4]);
    EXPECT_EQ(p[4], p[5]);
    EXPECT_NEAR(220, p[3], 4);
}

TEST_F(TextureTest, ImageLargerThanATextureIsRefused)
{
    const std::vector<uint8_t> wide = MakePNG(10001, 1, PNG_COLOR_TYPE_RGB, std::vector<uint8_t>(10001 * 3, 9));
    Texture2D* texture = NewTexture2D();
    // The texture gets 4x4 storage first, so that a refused load can be seen to leave its width as
    // it was.
    ASSERT_TRUE(texture->InitStorage(4, 4, kTexFormatARGB32, 0, 1));
    EXPECT_FALSE(LoadPNGIntoTexture(*texture, wide.data(), wide.size(), false));
    EXPECT_EQ(4, texture->GetPixelWidth());
    // The same bytes through the general entry point do replace the 4x4 contents, with the error
    // image.
    EXPECT_TRUE(LoadEncodedImage(*texture, wide.data(), wide.size(), false, false));
    ExpectErrorImage(*texture);
}

TEST_F(TextureTest, EncodedPNGDecodesToTheSamePixels)
{
    struct Case
    {
        int format;
        int colorType;
    } cases[] = {{kTexFormatRGB24, PNG_COLOR_TYPE_RGB},
                 {kTexFormatAlpha8, PNG_COLOR_TYPE_RGB_ALPHA},
                 {kTexFormatARGB32, PNG_COLOR_TYPE_RGB_ALPHA}};
    // RGB24 is written without alpha, while Alpha8 and ARGB32 both have to produce a PNG with an
    // alpha channel.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        Image image(3, 2, c.format);
        uint8_t* p = static_cast<uint8_t*>(image.data);
        // The pattern wraps at 256, so byte 7 is 7 * 37 + 5 = 264, stored as 8. Neighbouring bytes
        // differ, which exposes swapped channels or rows.
        for (int i = 0; i < image.rowBytes * image.height; ++i)
            p[i] = uint8_t(i * 37 + 5);
        dynamic_array<uint8_t> encoded;
        encoded.push_back(0xAB); // appended after what is there
        ASSERT_TRUE(EncodeImageToPNGBuffer(image, encoded));
        EXPECT_EQ(0xAB, encoded[0]);
        // The marker byte is skipped, because the PNG signature starts right after it.
        std::vector<uint8_t> bytes(encoded.begin() + 1, encoded.end());
        int width = 0, height = 0, colorType = 0;
        std::vector<uint8_t> decoded = DecodePNG(bytes, &width, &height, &colorType);
        EXPECT_EQ(3, width);
        EXPECT_EQ(2, height);
        EXPECT_EQ(c.colorType, colorType);
        // The reference is the source converted to RGBA and then flipped, since the image holds
        // its bottom row first and libpng returns the top row first.
        Image expected(3, 2, kTexFormatRGBA32);
        BlitImage(expected, image, 0);
        FlipImage(expected);
        EXPECT_EQ(0, std::memcmp(expected.data, decoded.data(), decoded.size()));
    }
    // Encoding an empty reference fails and must not touch the output string.
    std::string out = "kept";
    EXPECT_FALSE(EncodeToPNG(ImageReference(), out));
    EXPECT_EQ("kept", out);
}

TEST_F(TextureTest, DecodedImagesDrawFullScreenAsDecoded)
{
    // The new textures get their filter and wrap mode before they have a
    // dimension; the uploads after that must still land in them.
    gGraphicsCaps.npotSupport = 2;
    // A 16x16 PNG and JPEG (the framebuffer's size), drawn with nearest
    // sampling: the framebuffer reads back as the texture's rows.
    std::vector<uint8_t> rgb(16 * 16 * 3);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            uint8_t* p = &rgb[(y * 16 + x) * 3];
            // The largest value is 15 * 16 = 240, so nothing wraps. Red follows the column and
            // green the row, so a mirrored or transposed picture cannot match.
            p[0] = uint8_t(x * 16);
            p[1] = uint8_t(y * 16);
            p[2] = uint8_t((x ^ y) * 16);
        }
    const std::vector<uint8_t> files[2] = {MakePNG(16, 16, PNG_COLOR_TYPE_RGB, rgb), MakeJPEG(16, 16, 3, JCS_RGB, rgb)};
    for (const std::vector<uint8_t>& file : files)
    {
        Texture2D* texture = NewTexture2D();
        texture->SetFilterMode(0);
        texture->SetWrapMode(1);
        ASSERT_TRUE(LoadEncodedImage(*texture, file.data(), file.size(), false, false));
        // The screen is compared with the texture's own decoded pixels, not with the source, so
        // JPEG loss plays no part and the match can be exact.
        Image decoded(16, 16, kTexFormatRGBA32);
        ASSERT_TRUE(texture->ExtractImage(decoded, false, 0));
        DrawFullScreen(GLuint(device->GetNativeTextureID(texture->GetGpuTextureID())));
        std::vector<uint8_t> screen(16 * 16 * 4);
        // Row 0 is the bottom row both here and in the texture, so no flip is needed. Rows of 64
        // bytes also meet the default pack alignment of 4 without padding.
        glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, screen.data());
        EXPECT_EQ(0, std::memcmp(decoded.data, screen.data(), screen.size()))
            << "format " << texture->GetTextureFormat();
    }
}
