#pragma once

#include "Runtime/GfxDevice/Formats/BlitPixelFormat.h"

#include <cstdint>

// Conversion, rescaling, clearing and flipping of images in main memory.
// Pure software: no device calls and no allocation. Pixels belong to the
// caller.

struct BlitSurface
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    BlitPixelFormat format;
    void* data = nullptr;

    BlitSurface() {}
    BlitSurface(int32_t w, int32_t h, int32_t rb, const BlitPixelFormat& f, void* d)
        : width(w), height(h), rowBytes(rb), format(f), data(d)
    {
    }
    bool IsEmpty() const { return width <= 0 || height <= 0 || data == nullptr; }
};

enum BlitMode
{
    BlitModeCopy = 0,   // no scaling: the overlapping top-left rectangle
    BlitModePoint = 1,  // point-sampled scaling to the destination size
    BlitModeFilter = 2, // bilinear between equal formats, else point sampling
};

enum BlitOperation : uint32_t
{
    BlitOpScale = 1,
    BlitOpConvert = 2,
    BlitOpFilter = 4
};

struct BlitConverter;

// The arguments of one row-function call. Positions are 16.16 fixed point in
// source pixels. sourceWidth is the source row's pixel count, so that the
// bilinear loops clamp their right-hand neighbour inside the row.
struct BlitSpan
{
    void* destination = nullptr;
    const void* source = nullptr;
    const void* nextSource = nullptr;
    int32_t count = 0;
    uint32_t startX = 0;
    uint32_t stepX = 0;
    uint32_t rowFraction = 0;
    int32_t sourceWidth = 0;
};

typedef void (*BlitRowFunction)(const BlitConverter& converter, const BlitSpan& span);

struct BlitChannelShift
{
    uint32_t left = 0;
    uint32_t right = 0;
    uint32_t mask = 0;
};

struct BlitConverter
{
    BlitChannelShift red, green, blue, alpha, grey;
    uint32_t fillBits = 0;
    BlitPixelFormat destinationFormat;
    BlitPixelFormat sourceFormat;
    uint32_t operations = 0;
    BlitRowFunction rowFunction = nullptr;
};

// destination comes first. Any mode other than 1 and 2 acts as 0.
void BlitSurfaces(const BlitSurface& destination, const BlitSurface& source, int mode);

// colour points to a word whose bytes in memory are blue, green, red, alpha.
// channels: bit 0 the colour channels, bit 1 the alpha channel. Other bits
// of every pixel are kept.
void ClearSurface(const BlitSurface& surface, const void* colour, int channels);

void FlipSurfaceVertically(const BlitSurface& surface);

// Fills the converter for one blit; no row function when no loop fits.
void SetupBlitConverter(BlitConverter* converter, const BlitPixelFormat& destinationFormat,
                        const BlitPixelFormat& sourceFormat, uint32_t operations);

// Entry v: byte 0 v x 0.114, byte 1 v x 0.587, byte 2 v x 0.299 (truncated),
// byte 3 zero.
const uint32_t* GetGreyWeightTable();
