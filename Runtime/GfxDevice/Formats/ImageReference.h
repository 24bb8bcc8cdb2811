#pragma once

#include "Runtime/Core/Math/Color.h"

#include <cstdint>

// A view of pixel rows in one texture format; owns nothing. The data pointer
// is kept only for a positive size in one of the formats that address pixels
// (1 to 8, 13 and 37); otherwise it is null.
class ImageReference
{
public:
    int format = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    void* data = nullptr;

    ImageReference() {}
    ImageReference(int format, int32_t width, int32_t height, int32_t rowBytes, void* data);
};

// True for the formats an image view can carry pixels in.
bool IsAddressableImageFormat(int format);

// Converts (and, with mode 1 or 2, resamples) source into destination;
// nothing when either view has no data.
void BlitImage(const ImageReference& destination, const ImageReference& source, int mode);
// Reverses the row order in place.
void FlipImage(const ImageReference& image);
// channels: 1 the colour channels, 2 the alpha channel.
void ClearImage(const ImageReference& image, const ColorRGBA32& colour, int channels);
