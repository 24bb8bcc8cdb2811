#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "Platform/OpenGLES/GLESContext.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/GfxDevice/GLES/GLFunctions.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageCodecs.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureClasses.h"

namespace
{
const int kSize = 1024;

// A smooth image with some detail, so both codecs have real work.
std::vector<uint8_t> SourcePixels()
{
    std::vector<uint8_t> rgb(size_t(kSize) * kSize * 3);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            uint8_t* p = &rgb[(size_t(y) * kSize + x) * 3];
            p[0] = uint8_t(x / 4);
            p[1] = uint8_t(y / 4);
            p[2] = uint8_t((x * y) >> 8);
        }
    return rgb;
}

std::vector<uint8_t> EncodePNG()
{
    const std::vector<uint8_t> rgb = SourcePixels();
    Image image(kSize, kSize, kTexFormatRGB24);
    std::memcpy(image.data, rgb.data(), rgb.size());
    dynamic_array<uint8_t> out;
    EncodeImageToPNGBuffer(image, out);
    return std::vector<uint8_t>(out.begin(), out.end());
}

std::vector<uint8_t> EncodeJPEG()
{
    const std::vector<uint8_t> rgb = SourcePixels();
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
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

Texture2D* NewTexture()
{
    static bool started = false;
    if (!started)
    {
        started = true;
        RecordMainThread();
        ObjectModelStaticInitialize();
        RegisterModuleCallbacks(&RegisterTextureClasses, nullptr);
        RecordAllClassEntries();
        InitializeRecordedClasses();
    }
    return static_cast<Texture2D*>(CreateObjectFromClassID(28, 0, kMemTexture, kCreateObjectDefault));
}

struct PNGReader
{
    const uint8_t* data;
    size_t size, position;
};

void BM_PNGDecodeIntoTexture(benchmark::State& state)
{
    const std::vector<uint8_t> png = EncodePNG();
    Texture2D* texture = NewTexture();
    for (auto _ : state)
        if (!LoadPNGIntoTexture(*texture, png.data(), png.size(), false))
            state.SkipWithError("PNG did not decode");
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
    DeleteObject(texture);
}
BENCHMARK(BM_PNGDecodeIntoTexture)->Unit(benchmark::kMillisecond);

// The floor: libpng alone, same transformations, into one reused buffer.
void BM_PNGDecodeBareLibpng(benchmark::State& state)
{
    const std::vector<uint8_t> png = EncodePNG();
    std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
    std::vector<png_bytep> rows(kSize);
    for (int i = 0; i < kSize; ++i)
        rows[i] = &pixels[size_t(kSize - 1 - i) * kSize * 4];
    for (auto _ : state)
    {
        png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(read);
        PNGReader reader = {png.data(), png.size(), 0};
        if (setjmp(png_jmpbuf(read)))
        {
            state.SkipWithError("libpng failed");
            png_destroy_read_struct(&read, &info, nullptr);
            break;
        }
        png_set_read_fn(read, &reader,
                        [](png_structp p, png_bytep out, png_size_t length)
                        {
                            auto* r = static_cast<PNGReader*>(png_get_io_ptr(p));
                            std::memcpy(out, r->data + r->position, length);
                            r->position += length;
                        });
        png_read_info(read, info);
        png_set_filler(read, 0xFF, PNG_FILLER_BEFORE);
        png_read_update_info(read, info);
        png_read_image(read, rows.data());
        png_read_end(read, nullptr);
        png_destroy_read_struct(&read, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_PNGDecodeBareLibpng)->Unit(benchmark::kMillisecond);

void BM_JPEGDecodeIntoTexture(benchmark::State& state)
{
    const std::vector<uint8_t> jpeg = EncodeJPEG();
    Texture2D* texture = NewTexture();
    for (auto _ : state)
        if (!LoadJPEGIntoTexture(*texture, jpeg.data(), jpeg.size(), false))
            state.SkipWithError("JPEG did not decode");
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 3);
    DeleteObject(texture);
}
BENCHMARK(BM_JPEGDecodeIntoTexture)->Unit(benchmark::kMillisecond);

// The floor: libjpeg-turbo alone, rows straight into one reused buffer.
void BM_JPEGDecodeBareLibjpeg(benchmark::State& state)
{
    const std::vector<uint8_t> jpeg = EncodeJPEG();
    std::vector<uint8_t> pixels(size_t(kSize) * kSize * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, jpeg.data(), jpeg.size());
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = &pixels[size_t(kSize - 1 - info.output_scanline) * kSize * 3];
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 3);
}
BENCHMARK(BM_JPEGDecodeBareLibjpeg)->Unit(benchmark::kMillisecond);

void BM_CreateMipMapRGBA32(benchmark::State& state)
{
    std::vector<uint8_t> chain(size_t(CalculateFullMipChainSize(kSize, kSize, kTexFormatRGBA32)) + 16);
    const std::vector<uint8_t> rgb = SourcePixels();
    for (size_t i = 0; i < size_t(kSize) * kSize; ++i)
    {
        std::memcpy(&chain[i * 4], &rgb[i * 3], 3);
        chain[i * 4 + 3] = 255;
    }
    for (auto _ : state)
    {
        CreateMipMap(chain.data(), kSize, kSize, 1, kTexFormatRGBA32);
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(BM_CreateMipMapRGBA32)->Unit(benchmark::kMillisecond);

// The comparison: the GL implementation's own mip generation of the same
// 1024x1024 RGBA level (Mesa llvmpipe), waited for with glFinish.
void BM_GLGenerateMipmapRGBA32(benchmark::State& state)
{
    std::string error;
    GLESContext* context = CreateGLESContext(2, nullptr, &error);
    if (!context || !SetCurrentGLESContext(context))
    {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    const std::vector<uint8_t> rgb = SourcePixels();
    std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4, 255);
    for (size_t i = 0; i < size_t(kSize) * kSize; ++i)
        std::memcpy(&rgba[i * 4], &rgb[i * 3], 3);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (auto _ : state)
    {
        glGenerateMipmap(GL_TEXTURE_2D);
        glFinish();
    }
    glDeleteTextures(1, &texture);
    SetCurrentGLESContext(nullptr);
    DestroyGLESContext(context);
}
BENCHMARK(BM_GLGenerateMipmapRGBA32)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
