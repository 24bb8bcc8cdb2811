/*
 * Builds one RGB gradient in memory, compresses it with the engine's PNG encoder or with libjpeg
 * at quality 90, and offers plain codec loops that decode such data or pack RGBA rows as PNG. The
 * decoders write rows bottom-up, and the PNG loop reads its input in that same order. The two
 * benchmark bodies encode their input before timing starts and decode into a buffer that keeps its
 * storage between passes.
 */
#pragma once

// The 1024x1024 test image of the texture benchmarks, its PNG and JPEG
// encodings, and the floors they are measured against: libpng and
// libjpeg-turbo decoding (and libpng encoding) on their own.

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageCodecs.h"

namespace ImageBench
{
const int kSize = 1024;

// A smooth image with some detail, so both codecs have real work.
inline std::vector<uint8_t> SourcePixels()
{
    std::vector<uint8_t> rgb(size_t(kSize) * kSize * 3);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            // Red and green climb by one every four pixels, reaching 255 at 1023. Blue wraps past
            // 255: at x = y = 1023 the shifted product is 4088, stored as 248.
            uint8_t* p = &rgb[(size_t(y) * kSize + x) * 3];
            p[0] = uint8_t(x / 4);
            p[1] = uint8_t(y / 4);
            p[2] = uint8_t((x * y) >> 8);
        }
    return rgb;
}

inline std::vector<uint8_t> EncodePNG()
{
    const std::vector<uint8_t> rgb = SourcePixels();
    Image image(kSize, kSize, kTexFormatRGB24);
    // A single block copy is right only while the image's rows are 3072 bytes with no padding
    // between them.
    std::memcpy(image.data, rgb.data(), rgb.size());
    dynamic_array<uint8_t> out;
    EncodeImageToPNGBuffer(image, out);
    return std::vector<uint8_t>(out.begin(), out.end());
}

inline std::vector<uint8_t> EncodeJPEG()
{
    const std::vector<uint8_t> rgb = SourcePixels();
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The library allocates and grows this buffer with malloc. Pointer and size are final only
    // after jpeg_finish_compress, and the memory must then be released with free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kSize;
    info.image_height = kSize;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(info.next_scanline) * kSize * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

// Read cursor handed to libpng as its I/O pointer. It borrows the bytes, so the source vector must
// outlive the decode.
struct PNGReader
{
    const uint8_t* data;
    size_t size, position;
};

// libpng alone: RGBA rows (filler after RGB) bottom-up into `pixels`.
inline bool DecodePNGBare(const std::vector<uint8_t>& png, std::vector<uint8_t>& pixels)
{
    pixels.resize(size_t(kSize) * kSize * 4);
    std::vector<png_bytep> rows(kSize);
    for (int i = 0; i < kSize; ++i)
        rows[i] = &pixels[size_t(kSize - 1 - i) * kSize * 4];
    png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(read);
    PNGReader reader = {png.data(), png.size(), 0};
    // With no error callbacks given, libpng jumps back here on a failure. The row table is built
    // before this point, so the jump does not bypass its destructor.
    if (setjmp(png_jmpbuf(read)))
    {
        png_destroy_read_struct(&read, &info, nullptr);
        return false;
    }
    png_set_read_fn(read, &reader,
                    [](png_structp p, png_bytep out, png_size_t length)
                    {
                        auto* r = static_cast<PNGReader*>(png_get_io_ptr(p));
                        std::memcpy(out, r->data + r->position, length);
                        r->position += length;
                    });
    png_read_info(read, info);
    // The filler widens RGB to four bytes, matching the 4096-byte stride of the row table. The
    // transform has to be requested before png_read_update_info.
    png_set_filler(read, 0xFF, PNG_FILLER_BEFORE);
    png_read_update_info(read, info);
    png_read_image(read, rows.data());
    png_read_end(read, nullptr);
    png_destroy_read_struct(&read, &info, nullptr);
    return true;
}

// libjpeg-turbo alone: RGB rows bottom-up into `pixels`.
inline void DecodeJPEGBare(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& pixels)
{
    pixels.resize(size_t(kSize) * kSize * 3);
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    // The standard handler exits the process on a fatal error, so no failure is reported to the
    // caller.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), jpeg.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height)
    {
        // output_scanline advances with each row read: scanline 0 lands in row 1023, scanline 1023
        // in row 0.
        JSAMPROW row = &pixels[size_t(kSize - 1 - info.output_scanline) * kSize * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

// libpng alone: RGBA rows into a growing memory buffer, at the engine's
// compression level (1) and default filters.
inline bool EncodePNGBare(const std::vector<uint8_t>& rgba, std::vector<uint8_t>& out)
{
    // The write callback only appends, so bytes left from an earlier call must go first.
    out.clear();
    png_structp write = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(write);
    if (setjmp(png_jmpbuf(write)))
    {
        png_destroy_write_struct(&write, &info);
        return false;
    }
    png_set_write_fn(
        write, &out,
        [](png_structp p, png_bytep data, png_size_t length)
        {
            auto* buffer = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            buffer->insert(buffer->end(), data, data + length);
        },
        nullptr);
    png_set_compression_level(write, 1);
    png_set_IHDR(write, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(write, info);
    // Row 1023 of the bottom-up input is the picture's top and goes out first. The signed index
    // lets the loop end at -1.
    for (int y = kSize - 1; y >= 0; --y)
        png_write_row(write, const_cast<png_bytep>(&rgba[size_t(y) * kSize * 4]));
    png_write_end(write, info);
    png_destroy_write_struct(&write, &info);
    return true;
}
// The floors as benchmark bodies: libpng decoding the PNG encoding, and
// libjpeg-turbo decoding the JPEG encoding, into one reused buffer.
inline void RunBarePNGDecode(benchmark::State& state)
{
    const std::vector<uint8_t> png = EncodePNG();
    std::vector<uint8_t> pixels;
    for (auto _ : state)
    {
        if (!DecodePNGBare(png, pixels))
        {
            state.SkipWithError("libpng failed");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

inline void RunBareJPEGDecode(benchmark::State& state)
{
    const std::vector<uint8_t> jpeg = EncodeJPEG();
    std::vector<uint8_t> pixels;
    for (auto _ : state)
    {
        DecodeJPEGBare(jpeg, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Rates count decoded bytes: three per pixel here, 3,145,728 per pass, against four per pixel
    // for PNG, so equal rates do not mean equal times.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 3);
}
} // namespace ImageBench
