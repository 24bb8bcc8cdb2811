#include "Platform/OpenGLES/PngFile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool WritePngFile(const std::string& path, const std::string& rgba, unsigned width, unsigned height, std::string* error)
{
    if (width == 0 || height == 0 || rgba.size() != size_t(width) * height * 4)
    {
        if (error)
            *error = "image size does not match its pixels";
        return false;
    }
    // Written beside the target and renamed, so a failed write never leaves
    // a truncated image under the requested name.
    const std::string temp = path + ".tmp";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file)
    {
        if (error)
            *error = std::string("cannot open ") + temp + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::remove(temp.c_str());
        if (error)
            *error = "PNG encoding failed";
        return false;
    }
    png_init_io(png, file);
    // A frame written during a run is encoded on the main thread inside
    // that frame: one row filter (the left neighbour's, which suits flat UI
    // colours) in place of trying all five on every row, the encoder's most
    // costly part, and the fastest deflate level.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (unsigned y = 0; y < height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(rgba.data() + size_t(y) * width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    bool closed = std::fclose(file) == 0;
    if (!closed || std::rename(temp.c_str(), path.c_str()) != 0)
    {
        std::remove(temp.c_str());
        if (error)
            *error = std::string("cannot write ") + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
