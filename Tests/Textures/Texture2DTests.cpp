/*
 * Follows a 2D texture through allocation, upload, storing and loading, on a real device whose
 * limits are varied through gGraphicsCaps. The non-power-of-two level is set before InitStorage
 * because the GL size and the wrap mode are already settled when that call returns. Pixels are
 * written into the CPU buffer, uploaded, and then read back from the device or compared with a
 * second texture loaded from the stored bytes. Further tests cover damaged input, the queue of
 * uploads filled by a loading thread, and the memory held when storage is replaced.
 */
#include "Tests/Textures/TextureTestSupport.h"

#include <malloc.h>

#include <cstring>
#include <thread>

#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Textures/Image.h"
#include "Tests/Core/Logging/ConsoleCapture.h"

namespace
{
// Fills an RGBA32 image so that every pixel differs.
void FillPattern(Texture2D& texture)
{
    // A failing ASSERT leaves only this helper, so the calling test would go on with unfilled
    // pixels.
    ImageReference image;
    ASSERT_TRUE(texture.GetImageReference(&image, 0, 0));
    uint8_t* p = static_cast<uint8_t*>(image.data);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x, p += 4)
        {
            // Red and green identify the column and the row as long as neither wraps at 256, which
            // holds up to 128 by 64 pixels. The largest use, 100 by 60, peaks at 99 * 2 = 198 and
            // 59 * 4 = 236. The pointer runs on from row to row, so rows must be packed without
            // gaps.
            p[0] = uint8_t(x * 2);
            p[1] = uint8_t(y * 4);
            p[2] = uint8_t(x + y);
            p[3] = 255;
        }
}
} // namespace

TEST_F(TextureTest, InitStorageChecksSizeAndFormat)
{
    ConsoleCapture console;
    Texture2D* texture = NewTexture2D();
    // A side of 10000 is accepted and 10001 is refused below. At one byte per pixel this makes
    // 100,000,000 bytes.
    EXPECT_TRUE(texture->InitStorage(10000, 10000, kTexFormatAlpha8, 0, 1));
    EXPECT_EQ(10000 * 10000, texture->GetCompleteImageSize());
    // New storage is expected to read 0xCD, not zero, so code that needs cleared pixels has to
    // write them itself.
    EXPECT_EQ(0xCD, texture->GetRawImageData()[12345]);
    EXPECT_FALSE(texture->InitStorage(10001, 1, kTexFormatRGBA32, 0, 1));
    EXPECT_TRUE(console.Contains("Texture has out of range width / height"));
    EXPECT_FALSE(texture->InitStorage(4, 4, 20, 0, 1));
    EXPECT_TRUE(console.Contains("TextureFormat is invalid!"));
    // The byte count overflows 32 bits: refused without a message.
    console.Clear();
    // At 16 bytes per pixel one image takes 1,600,000,000 bytes, which still fits a signed 32-bit
    // count, but two do not. In the next call 64,000,000 bytes per image only become too many
    // through the 200 images, so the check has to include the image count.
    EXPECT_FALSE(texture->InitStorage(10000, 10000, kTexFormatARGBFloat, 0, 2));
    EXPECT_FALSE(texture->InitStorage(4000, 4000, kTexFormatRGBA32, 0, 200));
    EXPECT_EQ("", console.Text());

    // The levels are 6x3, 3x1 and 1x1: each side halves, rounds down and stops at 1.
    EXPECT_TRUE(texture->InitStorage(6, 3, kTexFormatRGB24, Texture2D::kMipmapMask, 2));
    EXPECT_EQ(3, texture->CountDataMipmaps());
    ImageReference level;
    ASSERT_TRUE(texture->GetImageReference(&level, 1, 2));
    EXPECT_EQ(1, level.width);
    EXPECT_EQ(1, level.height);
    // Images lie one after another, each with its whole mip chain, and the complete size covers
    // one image. Level 2 of the second image therefore starts one complete size plus 18 + 3 pixels
    // of 3 bytes, or 63 bytes, into the buffer.
    EXPECT_EQ(texture->GetRawImageData() + texture->GetCompleteImageSize() + (18 + 3) * 3,
              static_cast<uint8_t*>(level.data));
    // Image index 2 and mip level 3 are each one past the last valid value.
    EXPECT_FALSE(texture->GetImageReference(&level, 2, 0));
    EXPECT_FALSE(texture->GetImageReference(&level, 0, 3));
}

TEST_F(TextureTest, UploadedPixelsReadBackEqual)
{
    gGraphicsCaps.npotSupport = 2;
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitStorage(8, 4, kTexFormatRGBA32, 0, 1));
    FillPattern(*texture);
    // The pixels are copied first because uploading a texture that is not readable gives up its
    // CPU buffer, as the null pointer and zero size below confirm.
    std::vector<uint8_t> expected(texture->GetRawImageData(), texture->GetRawImageData() + 8 * 4 * 4);
    texture->SetIsReadable(false);
    texture->UploadPixels(false);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_FALSE(texture->IsPaddedCopyUploaded());
    EXPECT_EQ(nullptr, texture->GetRawImageData());
    EXPECT_EQ(0, texture->GetCompleteImageSize());
    EXPECT_EQ(texture, Texture::FindTextureByID(texture->GetTextureID()));
    EXPECT_FLOAT_EQ(1.0f / 8, texture->GetTexelSizeX());
    EXPECT_EQ(expected, ReadTexture(GLuint(device->GetNativeTextureID(texture->GetTextureID())), 8, 4));

    // Once the GPU copy is gone as well there are no pixels left to upload, so the next attempt
    // must report that and leave the texture without a GPU copy.
    texture->ReleaseGpuCopy(true);
    EXPECT_FALSE(texture->IsUploaded());
    ConsoleCapture console;
    texture->UploadPixels(false);
    EXPECT_TRUE(console.Contains("No Texture memory available to upload"));
}

TEST_F(TextureTest, NonPowerOfTwoOnRestrictedDeviceIsEnlargedAndPadded)
{
    // Level 1 allows other sizes only without mipmaps, so this texture with a mip chain must grow
    // to 128 by 64.
    gGraphicsCaps.npotSupport = 1;
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitStorage(100, 60, kTexFormatRGBA32, Texture2D::kMipmapMask, 1));
    FillPattern(*texture);
    // FillPattern wrote level 0 only; the smaller levels are derived from it before the upload.
    texture->RegenerateMips();
    EXPECT_EQ(128, texture->GetGLWidth());
    EXPECT_EQ(64, texture->GetGLHeight());
    EXPECT_EQ(0, texture->GetSettings().m_WrapMode);
    texture->UploadPixels(false);
    ASSERT_TRUE(texture->IsPaddedCopyUploaded());
    // While a padded copy exists its id is the one handed out for drawing, and looking up that id
    // must lead back to the same texture object.
    EXPECT_EQ(texture->GetPaddedTextureID(), texture->GetGpuTextureID());
    EXPECT_EQ(texture, Texture::FindTextureByID(texture->GetPaddedTextureID()));
    ImageReference source;
    ASSERT_TRUE(texture->GetImageReference(&source, 0, 0));
    const uint8_t* src = static_cast<const uint8_t*>(source.data);

    // The padded copy: the content in the corner, the last column and row
    // repeated to the edges.
    std::vector<uint8_t> padded =
        ReadTexture(GLuint(device->GetNativeTextureID(texture->GetPaddedTextureID())), 128, 64);
    auto px = [](const std::vector<uint8_t>& v, int w, int x, int y) { return &v[(size_t(y) * w + x) * 4]; };
    EXPECT_EQ(0, std::memcmp(px(padded, 128, 10, 20), src + (20 * 100 + 10) * 4, 4));
    // Column 127 lies outside the 100 source columns, so it repeats column 99 of the same row.
    // Likewise row 63 in the next check repeats row 59.
    EXPECT_EQ(0, std::memcmp(px(padded, 128, 127, 5), src + (5 * 100 + 99) * 4, 4));
    EXPECT_EQ(0, std::memcmp(px(padded, 128, 30, 63), src + (59 * 100 + 30) * 4, 4));
    // The main copy: the bilinear enlargement, its corners the source's.
    std::vector<uint8_t> scaled = ReadTexture(GLuint(device->GetNativeTextureID(texture->GetTextureID())), 128, 64);
    EXPECT_EQ(0, std::memcmp(px(scaled, 128, 0, 0), src, 4));
    // The source's far corner holds 198 and 236 in its first two channels. The tolerance of 2
    // leaves room for rounding in the enlargement.
    EXPECT_NEAR(src[(59 * 100 + 99) * 4 + 0], px(scaled, 128, 127, 63)[0], 2);
    EXPECT_NEAR(src[(59 * 100 + 99) * 4 + 1], px(scaled, 128, 127, 63)[1], 2);

    // Without a mip chain the same size needs no enlargement on this device
    // but its wrap mode is forced to clamp.
    Texture2D* plain = NewTexture2D();
    ASSERT_TRUE(plain->InitStorage(100, 60, kTexFormatRGBA32, 0, 1));
    EXPECT_EQ(1, plain->GetSettings().m_WrapMode);
    EXPECT_EQ(100, plain->GetGLWidth());
    plain->UploadPixels(false);
    EXPECT_FALSE(plain->IsPaddedCopyUploaded());
}

TEST_F(TextureTest, CompressedNonBlockSizeGetsBlockCopy)
{
    gGraphicsCaps.npotSupport = 2;
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitStorage(100, 60, kTexFormatDXT1, 0, 1));
    EXPECT_EQ(100, texture->GetGLWidth());
    Texture2D* odd = NewTexture2D();
    // DXT1 stores blocks of 4 by 4 pixels, so 101 rounds up to 104 while 100 and 60 are multiples
    // of four and stay. The size is then 26 blocks across, 15 down and 8 bytes each, 3120 bytes.
    ASSERT_TRUE(odd->InitStorage(101, 60, kTexFormatDXT1, 0, 1));
    EXPECT_EQ(104, odd->GetGLWidth());
    EXPECT_EQ(60, odd->GetGLHeight());
    EXPECT_EQ(26 * 15 * 8, odd->GetCompleteImageSize());
}

TEST_F(TextureTest, StoredFormRoundTripsAndDescribesItsFields)
{
    Texture2D* texture = NewTexture2D();
    texture->SetName("checker");
    ASSERT_TRUE(texture->InitStorage(4, 2, kTexFormatRGBA32, 0, 1));
    FillPattern(*texture);
    texture->SetFilterMode(2);
    texture->SetStoredColorSpace(1);
    dynamic_array<uint8_t> bytes = WriteObjectBytes(*texture);

    Texture2D* copy = NewTexture2D();
    ReadObjectBytes(*copy, bytes, "level7.assets");
    EXPECT_EQ(4, copy->GetPixelWidth());
    EXPECT_EQ(2, copy->GetPixelHeight());
    EXPECT_EQ(kTexFormatRGBA32, copy->GetTextureFormat());
    EXPECT_EQ(2, copy->GetSettings().m_FilterMode);
    EXPECT_EQ(1, copy->GetStoredColorSpace());
    ASSERT_NE(nullptr, copy->GetRawImageData());
    // The whole image is compared: 4 * 2 pixels of 4 bytes are 32 bytes.
    EXPECT_EQ(0, std::memcmp(texture->GetRawImageData(), copy->GetRawImageData(), 32));
    EXPECT_STREQ("checker", copy->GetName());

    const std::vector<std::string> names = StoredFieldNames(*texture);
    // The comparison covers order as well as names. Moving or adding a field changes the stored
    // form and also shifts the byte offsets that the damaged-input test below patches.
    const std::vector<std::string> expected = {
        "m_Name",       "m_Width",       "m_Height",     "m_CompleteImageSize", "m_TextureFormat",   "m_MipMap",
        "m_IsReadable", "m_ReadAllowed", "m_ImageCount", "m_TextureDimension",  "m_TextureSettings", "m_LightmapFormat",
        "m_ColorSpace", "image data"};
    EXPECT_EQ(expected, names);
}

TEST_F(TextureTest, DamagedStoredFormsAreRefusedAndLeaveAnEmptyTexture)
{
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitStorage(4, 2, kTexFormatRGBA32, 0, 1));
    const dynamic_array<uint8_t> good = WriteObjectBytes(*texture);
    // Offsets after the name (4-byte count + 0 bytes): width 4, height 8,
    // complete size 12, format 16, flags 20-22, image count 24; the byte
    // count of the image data at 56.
    auto patched = [&](size_t offset, int32_t value)
    {
        // Each case damages its own copy, so only one field is wrong at a time.
        dynamic_array<uint8_t> bytes = good;
        std::memcpy(&bytes[offset], &value, 4);
        return bytes;
    };
    struct Case
    {
        const char* what;
        dynamic_array<uint8_t> bytes;
    };
    dynamic_array<uint8_t> truncated = good;
    // Eight bytes go from the end while the stored byte count still announces all 32.
    truncated.resize(good.size() - 8);
    // Sizes are judged against the 32 bytes really stored. A width of 400 would need 400 * 2 * 4 =
    // 3200 bytes, and 1 << 20 images of 32 bytes would need 33,554,432.
    Case cases[] = {
        {"width past what the size holds", patched(4, 400)},
        {"negative height", patched(8, -2)},
        {"image size larger than the bytes", patched(12, 1 << 30)},
        {"invalid format", patched(16, 21)},
        {"image count times size overflowing the count", patched(24, 1 << 20)},
        {"byte count larger than the stream", patched(56, 1 << 24)},
        {"truncated pixel bytes", truncated},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ConsoleCapture console;
        Texture2D* copy = NewTexture2D();
        ReadObjectBytes(*copy, c.bytes, "level7.assets");
        // Refusal has to clear the header along with the pixels. In the first case a width of 400
        // left behind would describe a buffer that does not exist.
        EXPECT_EQ(nullptr, copy->GetRawImageData());
        EXPECT_EQ(0, copy->GetPixelWidth());
        EXPECT_EQ(0, copy->GetCompleteImageSize());
        // The message must carry the path given to the reader, so that a damaged file can be found
        // from the log.
        EXPECT_TRUE(console.Contains("level7.assets")) << console.Text();
        // Still a usable texture: fresh storage works.
        EXPECT_TRUE(copy->InitStorage(2, 2, kTexFormatRGBA32, 0, 1));
    }
}

TEST_F(TextureTest, PendingUploadsAreDrained)
{
    gGraphicsCaps.npotSupport = 2;
    Texture2D* a = NewTexture2D();
    Texture2D* b = NewTexture2D();
    ASSERT_TRUE(a->InitStorage(4, 4, kTexFormatRGBA32, 0, 1));
    ASSERT_TRUE(b->InitStorage(4, 4, kTexFormatRGBA32, 0, 1));
    // Queued on a loading thread; a texture deleted while queued is dropped
    // from the queue.
    Texture2D* doomed = NewTexture2D();
    ASSERT_TRUE(doomed->InitStorage(4, 4, kTexFormatRGBA32, 0, 1));
    std::thread loader(
        [&]
        {
            a->PostLoadOnLoadingThread(1);
            b->PostLoadOnLoadingThread(1);
            doomed->PostLoadOnLoadingThread(1);
        });
    // Joining first ensures that all three entries are queued before the main thread counts them.
    loader.join();
    EXPECT_EQ(3u, Texture2D::GetPendingUploadCount());
    // pop_back takes out the newest entry, so doomed has to be the last texture created. Otherwise
    // the fixture's list would keep a pointer to a deleted object.
    created.pop_back();
    DeleteObject(doomed);
    EXPECT_EQ(2u, Texture2D::GetPendingUploadCount());
    // The persistent manager's integration step drains the queue on the
    // main thread.
    CreatePathNamePersistentManager();
    // One call with 0.0f must empty the whole queue, both remaining textures included.
    GetPersistentManagerInstance()->IntegrateThreadedObjects(0.0f);
    CleanupPersistentManager();
    EXPECT_EQ(0u, Texture2D::GetPendingUploadCount());
    EXPECT_TRUE(a->IsUploaded());
    EXPECT_TRUE(b->IsUploaded());
}

TEST_F(TextureTest, ExtractImageScalesOrPads)
{
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitStorage(2, 2, kTexFormatRGBA32, 0, 1));
    FillPattern(*texture);
    Image padded(4, 4, kTexFormatRGBA32);
    ASSERT_TRUE(texture->ExtractImage(padded, false, 0));
    const uint8_t* p = static_cast<const uint8_t*>(padded.data);
    // With false the 2x2 content stays in its corner and its edges are repeated. Pixel (3,3) of
    // the result therefore equals source pixel (1,1), which has index 1 * 2 + 1 = 3.
    EXPECT_EQ(0, std::memcmp(p + (3 * 4 + 3) * 4, texture->GetRawImageData() + 3 * 4, 4));

    // ATC has no CPU decoder, so it cannot be read out.
    Texture2D* atc = NewTexture2D();
    ASSERT_TRUE(atc->InitStorage(8, 8, kTexFormatATC_RGB4, 0, 1));
    EXPECT_FALSE(atc->ExtractImage(padded, true, 0));
}

TEST_F(TextureTest, SixPixelWideDXT1UploadsItsSecondBlock)
{
    // Two blocks per row: red, then blue. The main id gets the 6x4 decoding,
    // the second id the 8x4 block copy.
    gGraphicsCaps.npotSupport = 2;
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitStorage(6, 4, kTexFormatDXT1, 0, 1));
    // Six pixels need two blocks of four, so the row takes 2 * 8 = 16 bytes.
    ASSERT_EQ(16, texture->GetCompleteImageSize());
    uint8_t* blocks = texture->GetRawImageData();
    // A DXT1 block starts with two little-endian 5:6:5 colours followed by the pixel indices.
    // 0xF800 is full red and 0x001F full blue, and indices of zero select the first colour for all
    // sixteen pixels.
    const uint8_t red[8] = {0x00, 0xF8, 0, 0, 0, 0, 0, 0}, blue[8] = {0x1F, 0x00, 0, 0, 0, 0, 0, 0};
    std::memcpy(blocks, red, 8);
    std::memcpy(blocks + 8, blue, 8);
    texture->UploadPixels(false);
    EXPECT_TRUE(texture->IsPaddedCopyUploaded());
    EXPECT_EQ(8, texture->GetGLWidth());
    std::vector<uint8_t> pixels = ReadTexture(GLuint(device->GetNativeTextureID(texture->GetTextureID())), 6, 4);
    const uint8_t expectRed[4] = {255, 0, 0, 255}, expectBlue[4] = {0, 0, 255, 255};
    // Column 3 is the last one of the red block; columns 4 and 5 belong to the blue one. They
    // would come out wrong if the row were taken as 6 / 4 = 1 block wide.
    EXPECT_EQ(0, std::memcmp(&pixels[(0 * 6 + 3) * 4], expectRed, 4));
    EXPECT_EQ(0, std::memcmp(&pixels[(2 * 6 + 4) * 4], expectBlue, 4));
    EXPECT_EQ(0, std::memcmp(&pixels[(3 * 6 + 5) * 4], expectBlue, 4));
}

TEST_F(TextureTest, StorageKeptForTheGpuCopyDoesNotLoseTheOldBuffer)
{
    // Re-initialising with the keep flag leaves the GPU copy in place but
    // frees the CPU buffer the new one replaces.
    gGraphicsCaps.npotSupport = 2;
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitStorage(256, 256, kTexFormatRGBA32, 0, 1));
    texture->UploadPixels(true);
    // Heap bytes in use, the large buffers' mappings included.
    auto inUse = []
    {
        // glibc counts large allocations that it maps directly in hblkhd and not in uordblks, so a
        // 256 KB buffer could be missed by reading only one of them.
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    const size_t before = inUse();
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(texture->InitStorage(256, 256, kTexFormatRGBA32, Texture2D::kKeepDataAndGpuCopy, 1));
    const size_t after = inUse();
    // One buffer is 262,144 bytes and eight kept ones would add 2,097,152. Allowing growth of less
    // than one buffer tolerates small unrelated allocations.
    EXPECT_LT(after, before + 256 * 256 * 4) << "eight 256 KB buffers would remain without the fix";
    EXPECT_TRUE(texture->IsUploaded());
}
