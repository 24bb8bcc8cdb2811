#include "Runtime/GfxDevice/Formats/JPEGMemorySource.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <vector>

#include <jerror.h>

namespace
{
// An error manager that notes warnings and turns errors into a jump.
struct TestErrors
{
    jpeg_error_mgr manager;
    jmp_buf escape;
    std::vector<int> warnings;
};

void NoteMessage(j_common_ptr info, int level)
{
    if (level < 0)
        reinterpret_cast<TestErrors*>(info->err)->warnings.push_back(info->err->msg_code);
}

void Escape(j_common_ptr info)
{
    longjmp(reinterpret_cast<TestErrors*>(info->err)->escape, 1);
}

// A 16x8 RGB image with a gradient, encoded by libjpeg.
std::vector<unsigned char> EncodeTestImage()
{
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = 16;
    c.image_height = 8;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(16 * 3);
    while (c.next_scanline < c.image_height)
    {
        for (int x = 0; x < 16; ++x)
        {
            row[x * 3] = (unsigned char)(x * 16);
            row[x * 3 + 1] = (unsigned char)(c.next_scanline * 32);
            row[x * 3 + 2] = 128;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<unsigned char> bytes(out, out + size);
    jpeg_destroy_compress(&c);
    free(out);
    return bytes;
}

// Decodes through the memory source; the decoded rows, or empty on an error.
std::vector<unsigned char> Decode(const std::vector<unsigned char>& data, size_t size, std::vector<int>* warnings)
{
    jpeg_decompress_struct d;
    TestErrors errors;
    d.err = jpeg_std_error(&errors.manager);
    errors.manager.emit_message = &NoteMessage;
    errors.manager.error_exit = &Escape;
    std::vector<unsigned char> pixels;
    if (setjmp(errors.escape))
    {
        jpeg_destroy_decompress(&d);
        *warnings = errors.warnings;
        return {};
    }
    jpeg_create_decompress(&d);
    SetJPEGMemorySource(&d, data.data(), size);
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    const int stride = d.output_width * d.output_components;
    pixels.resize((size_t)stride * d.output_height);
    while (d.output_scanline < d.output_height)
    {
        JSAMPROW r = &pixels[(size_t)d.output_scanline * stride];
        jpeg_read_scanlines(&d, &r, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    *warnings = errors.warnings;
    return pixels;
}
} // namespace

TEST(JPEGMemorySource, DecodesAWholeImageWithoutWarnings)
{
    const std::vector<unsigned char> jpeg = EncodeTestImage();
    std::vector<int> warnings;
    const std::vector<unsigned char> pixels = Decode(jpeg, jpeg.size(), &warnings);
    ASSERT_EQ(16u * 8u * 3u, pixels.size());
    EXPECT_TRUE(warnings.empty());
    // Near the encoded gradient (lossy, quality 95).
    EXPECT_NEAR(15 * 16, pixels[(7 * 16 + 15) * 3], 8);
    EXPECT_NEAR(7 * 32, pixels[(7 * 16 + 15) * 3 + 1], 8);
}

TEST(JPEGMemorySource, ATruncatedImageWarnsAndEndsAtAFakeMarker)
{
    const std::vector<unsigned char> jpeg = EncodeTestImage();
    std::vector<int> warnings;
    // Cut inside the scan data: the decode still finishes, with the library's
    // premature-end warning.
    const std::vector<unsigned char> pixels = Decode(jpeg, jpeg.size() - 40, &warnings);
    EXPECT_EQ(16u * 8u * 3u, pixels.size());
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(JWRN_JPEG_EOF, warnings[0]);
}

TEST(JPEGMemorySource, RefillAndSkipNeverReadPastTheData)
{
    jpeg_decompress_struct d;
    TestErrors errors;
    d.err = jpeg_std_error(&errors.manager);
    errors.manager.emit_message = &NoteMessage;
    jpeg_create_decompress(&d);
    const unsigned char data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    SetJPEGMemorySource(&d, data, sizeof(data));
    jpeg_source_mgr* source = d.src;
    EXPECT_EQ(data, source->next_input_byte);
    EXPECT_EQ(10u, source->bytes_in_buffer);

    // Skipping 4 stays inside the data; skipping 7 more runs out: the refill
    // warns and the input continues in the fake end-of-image marker.
    source->skip_input_data(&d, 4);
    EXPECT_EQ(data + 4, source->next_input_byte);
    source->skip_input_data(&d, 7);
    EXPECT_EQ(1u, source->bytes_in_buffer);
    EXPECT_EQ(0xD9, source->next_input_byte[0]);
    EXPECT_EQ(0xFF, source->next_input_byte[-1]);
    ASSERT_EQ(1u, errors.warnings.size());
    EXPECT_EQ(JWRN_JPEG_EOF, errors.warnings[0]);

    // A refill always gives the two marker bytes; a skip of 0 or less does
    // nothing.
    ASSERT_TRUE(source->fill_input_buffer(&d));
    EXPECT_EQ(2u, source->bytes_in_buffer);
    EXPECT_EQ(0xFF, source->next_input_byte[0]);
    EXPECT_EQ(0xD9, source->next_input_byte[1]);
    source->skip_input_data(&d, -3);
    EXPECT_EQ(2u, source->bytes_in_buffer);

    // Installing again reuses the record.
    SetJPEGMemorySource(&d, data, 3);
    EXPECT_EQ(source, d.src);
    EXPECT_EQ(3u, d.src->bytes_in_buffer);
    jpeg_destroy_decompress(&d);
}
