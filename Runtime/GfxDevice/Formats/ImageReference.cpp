/*
 * Connects image views, which name their pixels by texture format number, to the software blitter,
 * which works on pixel-format descriptors. The constructor decides whether a view keeps its data
 * pointer, and the blit, flip and clear functions rely on that by testing the pointer alone. Each
 * then wraps the same pixels in a temporary surface, so nothing is copied before the blitter runs.
 */
#include "Runtime/GfxDevice/Formats/ImageReference.h"

#include "Runtime/GfxDevice/Formats/ImageBlitter.h"
#include "Runtime/GfxDevice/Formats/TextureFormatNumbers.h"

bool IsAddressableImageFormat(int format)
{
    return (format >= kTexFormatAlpha8 && format <= kTexFormatBGR24) || format == kTexFormatRGBA4444 ||
           format == kTexFormatBGRA32;
}

ImageReference::ImageReference(int f, int32_t w, int32_t h, int32_t rb, void* d)
    : format(f), width(w), height(h), rowBytes(rb)
{
    // Format, size and row bytes stay as given even when the pointer is dropped; test data, not
    // width, to see whether pixels exist.
    data = (w > 0 && h > 0 && IsAddressableImageFormat(f)) ? d : nullptr;
}

namespace
{
BlitSurface SurfaceOf(const ImageReference& image)
{
    BlitPixelFormat format;
    GetBlitPixelFormat(&format, image.format);
    return BlitSurface(image.width, image.height, image.rowBytes, format, image.data);
}
} // namespace

void BlitImage(const ImageReference& destination, const ImageReference& source, int mode)
{
    if (!destination.data || !source.data)
        return;
    BlitSurfaces(SurfaceOf(destination), SurfaceOf(source), mode);
}

void FlipImage(const ImageReference& image)
{
    if (!image.data)
        return;
    FlipSurfaceVertically(SurfaceOf(image));
}

void ClearImage(const ImageReference& image, const ColorRGBA32& colour, int channels)
{
    if (!image.data)
        return;
    // The blitter reads the colour as a word whose bytes are blue, green,
    // red, alpha.
    const uint8_t word[4] = {colour.b, colour.g, colour.r, colour.a};
    ClearSurface(SurfaceOf(image), word, channels);
}
