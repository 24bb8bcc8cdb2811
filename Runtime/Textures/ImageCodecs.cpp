/*
 * Turns JPEG and PNG bytes into texture pixels, and images back into PNG. LoadEncodedImage tries
 * the JPEG decoder, then the PNG one, then falls back to a built-in error picture, and applies the
 * texture unless its format is DXT. Both decoders size the texture with PrepareTexture and ask
 * TargetRows where to write: level 0 directly, or a scratch buffer when compressing. Fatal library
 * errors come back through longjmp, so cleanup depends on what is declared before each setjmp.
 * Files hold the top row first and textures the bottom row, so decoding and encoding both flip
 * rows.
 */
#include "Runtime/Textures/ImageCodecs.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Formats/ImageBlitter.h"
#include "Runtime/GfxDevice/Formats/ImageReference.h"
#include "Runtime/GfxDevice/Formats/JPEGMemorySource.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const uint8_t kW[3] = {255, 255, 255};
const uint8_t kR[3] = {255, 0, 0};

struct ErrorImage
{
    uint8_t pixels[192];
    ErrorImage()
    {
        // The first string is the bottom row, so the dot comes first and the arc last. The R at x
        // = 3, y = 0 lands at byte (0 * 8 + 3) * 3 = 9.
        static const char* const kRows[8] = {"WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW",
                                             "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW"};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                std::memcpy(pixels + (y * 8 + x) * 3, kRows[y][x] == 'R' ? kR : kW, 3);
    }
};

bool IsDXTFormat(int format)
{
    // A range test, which needs the DXT constants to form an unbroken run.
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
}

// Scratch RGBA32 rows of a texture that is compressed after decoding.
struct ScratchBuffer
{
    uint8_t* data = nullptr;
    ~ScratchBuffer() { Release(); }
    void Release()
    {
        Texture2D::FreeTextureData(data, kMemTexture);
        // Clearing the pointer keeps the destructor from freeing the block again after an explicit
        // Release.
        data = nullptr;
    }
};

// The rows decoded pixels go to: the texture's level 0, or the scratch
// buffer when compressing. Null when the texture cannot hold the image.
uint8_t* TargetRows(Texture2D& texture, bool compress, int width, int height, ScratchBuffer& scratch)
{
    if (compress)
    {
        const int64_t bytes = texture.HasMipChain() ? CalculateFullMipChainSize(width, height, kTexFormatRGBA32)
                                                    : CalculateImageSize(width, height, kTexFormatRGBA32);
        // INT32_MAX is the value at which the chain size saturates, so it means too large, not a
        // real size.
        if (bytes <= 0 || bytes >= INT32_MAX)
            return nullptr;
        scratch.data = Texture2D::AllocateTextureData(size_t(bytes), kMemTexture);
        return scratch.data;
    }
    ImageReference image;
    // A size mismatch is refused because the decoders compute row addresses from the decoded width
    // and height.
    if (!texture.GetImageReference(&image, 0, 0) || image.width != width || image.height != height)
        return nullptr;
    return static_cast<uint8_t*>(image.data);
}

// Sizes the texture for the decoded image; false when it cannot hold it.
bool PrepareTexture(Texture2D& texture, int width, int height, int format)
{
    // Matching storage is reused. The data and image count tests exclude a texture that fits by
    // description but has no pixels to write to.
    if (texture.GetPixelWidth() == width && texture.GetPixelHeight() == height &&
        texture.GetTextureFormat() == format && texture.GetRawImageData() && texture.GetImageCount() >= 1)
        return true;
    return texture.InitStorage(width, height, format, texture.HasMipChain() ? Texture2D::kMipmapMask : 0, 1, 0);
}

// ---- JPEG ---------------------------------------------------------------

struct JPEGErrorManager
{
    // Must stay the first member: JPEGErrorExit casts the library's pointer to it back to the
    // whole struct.
    jpeg_error_mgr base;
    jmp_buf jump;
};

// libjpeg requires that error_exit not return, so this jumps back into LoadJPEGIntoTexture. The
// temporary string is destroyed at the end of its own statement, before the jump.
void JPEGErrorExit(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    WarningString(std::string("JPEG: ") + message);
    longjmp(reinterpret_cast<JPEGErrorManager*>(info->err)->jump, 1);
}

// Replaces the default handler, which prints to stderr; fatal errors are still logged by
// JPEGErrorExit.
void JPEGSilentMessage(j_common_ptr) {}

// ---- PNG ----------------------------------------------------------------

struct PNGMemoryReader
{
    const uint8_t* data;
    size_t size;
    size_t position;
};

void PNGRead(png_structp png, png_bytep out, png_size_t length)
{
    PNGMemoryReader* reader = static_cast<PNGMemoryReader*>(png_get_io_ptr(png));
    // Cannot wrap below zero, because position grows only by the clamped count and so stays within
    // size.
    const size_t left = reader->size - reader->position;
    const size_t count = length < left ? length : left;
    std::memcpy(out, reader->data + reader->position, count);
    reader->position += count;
    // png_error does not return. With 10 bytes left and 16 asked for, 10 are copied and decoding
    // is abandoned.
    if (count < length)
        png_error(png, "read past the end of the data");
}

void PNGIgnoreWarning(png_structp, png_const_charp) {}

void PNGWrite(png_structp png, png_bytep data, png_size_t length)
{
    dynamic_array<uint8_t>* out = static_cast<dynamic_array<uint8_t>*>(png_get_io_ptr(png));
    // The end is kept as an index because resize may move the storage; data() is read again
    // afterwards.
    const size_t start = out->size();
    out->resize(start + length);
    std::memcpy(out->data() + start, data, length);
}

// Memory needs no flushing, but a null callback would make libpng use its default, which treats
// the io pointer as a FILE.
void PNGFlush(png_structp) {}
} // namespace

const uint8_t* GetErrorImageRGB24()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // pointer.
    static const ErrorImage image;
    return image.pixels;
}

bool LoadJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress)
{
    if (!data || size == 0)
        return false;
    // Bytes that do not begin with the start-of-image marker are not a JPEG
    // image: the loader goes on to PNG without a decoder warning (a PNG
    // picture is no fault of the JPEG path).
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    jpeg_decompress_struct info;
    JPEGErrorManager error;
    // jpeg_std_error fills in the default handlers, so the two replacements have to come after it.
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = &JPEGErrorExit;
    error.base.output_message = &JPEGSilentMessage;
    ScratchBuffer scratch;
    // Everything the jump can skip lives above: no destructor is pending
    // between setjmp and the library calls below.
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Creation clears the struct except for a few fields such as err, so the error manager is set
    // before it and the data source after.
    jpeg_create_decompress(&info);
    SetJPEGMemorySource(&info, data, size);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    const int components = info.output_components;
    const uint64_t stride = uint64_t(components) * info.output_width;
    // Only grey and three-component output is handled; a four-component CMYK image is refused. The
    // limits keep the casts to int below from overflowing.
    if ((components != 1 && components != 3) || stride > 0x7FFFFFFF || info.output_width > 0x7FFFFFFF ||
        info.output_height > 0x7FFFFFFF)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const int width = int(info.output_width), height = int(info.output_height);
    // This row belongs to the decompressor's image pool, so the destroy call frees it on the error
    // path too.
    JSAMPARRAY line =
        (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, JDIMENSION(stride), 1);
    uint8_t* rows = nullptr;
    if (PrepareTexture(texture, width, height, compress ? kTexFormatDXT1 : kTexFormatRGB24))
        rows = TargetRows(texture, compress, width, height, scratch);
    if (!rows)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const int outBytes = compress ? 4 : 3;
    while (info.output_scanline < info.output_height)
    {
        const int n = int(info.output_scanline);
        // Scanline 0 is the top of the picture and goes to the last texture row: with height 4, n
        // = 0 writes row 3. Reading a line advances output_scanline, which drives the loop.
        uint8_t* dst = rows + size_t(height - 1 - n) * width * outBytes;
        if (components == 3 && !compress)
        {
            // libjpeg-turbo emits R, G, B: the scanline is the texture row.
            JSAMPROW direct = dst;
            jpeg_read_scanlines(&info, &direct, 1);
            continue;
        }
        jpeg_read_scanlines(&info, line, 1);
        const uint8_t* src = line[0];
        // libjpeg-turbo emits R, G, B in that order.
        for (int x = 0; x < width; ++x, dst += outBytes)
        {
            if (components == 1)
                dst[0] = dst[1] = dst[2] = src[x];
            else
            {
                dst[0] = src[x * 3 + 0];
                dst[1] = src[x * 3 + 1];
                dst[2] = src[x * 3 + 2];
            }
            // The scratch rows are RGBA32 and JPEG has no alpha, so each pixel is made opaque.
            if (compress)
                dst[3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress)
{
    // The size test comes first because the signature check reads 8 bytes.
    if (!data || size <= 7 || png_sig_cmp(const_cast<png_bytep>(data), 0, 8) != 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, &PNGIgnoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Reading starts at 0, so libpng consumes the signature again itself.
    PNGMemoryReader reader = {data, size, 0};
    ScratchBuffer scratch;
    // Assigned after setjmp and read after a longjmp; without volatile its value there would be
    // indeterminate.
    png_bytep* volatile rowPointers = nullptr;
    if (setjmp(png_jmpbuf(png)))
    {
        if (rowPointers)
            KORVA_FREE(kMemTempAlloc, rowPointers);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, &PNGRead);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    // The requests from here on bring each colour type and bit depth to four 8-bit channels, and
    // must precede png_read_update_info.
    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    // Unpacking alone would leave 1-bit grey as 0 and 1; this scales it to 0 and 255.
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    // Clearing the alpha bit maps grey (0) and grey with alpha (4) both to 0, while RGB (2) and
    // palette (3) stay nonzero.
    if ((colorType & ~PNG_COLOR_MASK_ALPHA) == 0)
        png_set_gray_to_rgb(png);
    // Puts alpha first for ARGB32; the scratch buffer for compression keeps RGBA.
    if (!compress)
        png_set_swap_alpha(png);
    // Applies to images without alpha: an opaque byte goes on the side where the target format has
    // its alpha.
    png_set_filler(png, 0xFF, compress ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    double fileGamma = 0;
    // Files without a gAMA chunk keep their values. A file gamma of 0.5 gives 0.5 x 2.0 = 1, so it
    // needs no correction.
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below assume 4 bytes per pixel, so another row length must stop here before
    // libpng writes past a row.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected row layout");
    uint8_t* rows = nullptr;
    if (PrepareTexture(texture, int(width), int(height), compress ? kTexFormatDXT5 : kTexFormatARGB32))
        rows = TargetRows(texture, compress, int(width), int(height), scratch);
    // Raising a libpng error reuses the cleanup at the setjmp above.
    if (!rows)
        png_error(png, "the image does not fit a texture");
    rowPointers = static_cast<png_bytep*>(KORVA_MALLOC(kMemTempAlloc, sizeof(png_bytep) * height));
    for (png_uint_32 i = 0; i < height; ++i)
        rowPointers[i] = rows + size_t(height - 1 - i) * width * 4;
    // An interlaced image takes 7 passes over the same rows, each adding pixels to those already
    // there; others take 1.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rowPointers, nullptr, height);
    // Reads the chunks after the pixels, so data cut off before the end chunk still fails, with
    // the texture already written.
    png_read_end(png, nullptr);
    KORVA_FREE(kMemTempAlloc, rowPointers);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool LoadEncodedImage(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable)
{
    compress = compress && gGraphicsCaps.supportsLoadTimeDXTCompression;
    if (!LoadJPEGIntoTexture(texture, data, size, compress) && !LoadPNGIntoTexture(texture, data, size, compress))
    {
        // Plain 8x8 storage without mips: 8 x 8 x 3 is the 192 bytes copied.
        if (texture.InitStorage(8, 8, kTexFormatRGB24, 0, 1, 0))
            std::memcpy(texture.GetRawImageData(), GetErrorImageRGB24(), 192);
    }
    // The error image is RGB24, so once its storage is set up a failed decode passes this test
    // even with compress on.
    if (IsDXTFormat(texture.GetTextureFormat()))
        return false;
    // Both flags are set before the apply call, so they are in force while it runs.
    if (markNonReadable)
    {
        texture.SetIsReadable(false);
        texture.SetIsUnreloadable(true);
    }
    texture.ApplyPixelsWithMips();
    return true;
}

bool EncodeImageToPNGBuffer(const ImageReference& image, dynamic_array<uint8_t>& output)
{
    if (!image.data || image.width <= 0 || image.height <= 0)
        return false;
    // RGB565 has no alpha and is widened to 24 bits; formats other than these two are written as
    // RGBA.
    const bool rgb = image.format == kTexFormatRGB24 || image.format == kTexFormatRGB565;
    Image converted(image.width, image.height, rgb ? kTexFormatRGB24 : kTexFormatRGBA32);
    BlitImage(converted, image, BlitModeCopy);

    // Collecting the bytes apart from output leaves the caller's array untouched if encoding fails
    // midway. It is declared before setjmp, so the error return still destroys it.
    dynamic_array<uint8_t> buffer;
    buffer.reserve(4096);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &buffer, &PNGWrite, &PNGFlush);
    // Level 1 is zlib's fastest compression, giving larger files for less time.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = image.height - 1; y >= 0; --y)
        png_write_row(png, static_cast<png_bytep>(converted.data) + size_t(y) * converted.rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (buffer.empty())
        return false;
    // Appends behind whatever output already holds.
    const size_t start = output.size();
    output.resize(start + buffer.size());
    std::memcpy(output.data() + start, buffer.data(), buffer.size());
    return true;
}

bool EncodeToPNG(const ImageReference& image, std::string& output)
{
    dynamic_array<uint8_t> buffer;
    if (!EncodeImageToPNGBuffer(image, buffer))
        return false;
    // Unlike the array version, this replaces the string's earlier contents.
    output.assign(reinterpret_cast<const char*>(buffer.data()), buffer.size());
    return true;
}
