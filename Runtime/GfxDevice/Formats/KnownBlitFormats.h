#pragma once

#include "Runtime/GfxDevice/Formats/ImageBlitter.h"

// Six common integer colour layouts with dedicated row loops, which take
// precedence over the blitter's generic shift-and-mask loops. Their results
// differ from the generic rule in two places: a 1-bit or 4-bit alpha widens
// by bit replication, and their bilinear weights have 8, 5 or 4 bits.
enum KnownBlitFormatIndex
{
    kKnownBlitR3G3B2 = 0,
    kKnownBlitR5G6B5 = 1,
    kKnownBlitR8G8B8 = 2, // bytes B, G, R
    kKnownBlitA1R5G5B5 = 3,
    kKnownBlitA4R4G4B4 = 4,
    kKnownBlitA8R8G8B8 = 5, // bytes B, G, R, A
    kKnownBlitFormatCount = 6
};

// The descriptors, built once (safe against concurrent first calls).
const BlitPixelFormat& GetKnownBlitFormat(int index);
// The index of the first entry equal to the format, or -1.
int FindKnownBlitFormat(const BlitPixelFormat& format);

// One member for each ordered pair of distinct entries; null for a pair of
// equal entries or an index outside the list.
BlitRowFunction GetDirectConvertRow(int destinationIndex, int sourceIndex);
BlitRowFunction GetDirectConvertScaleRow(int destinationIndex, int sourceIndex);
// Bilinear resampling within one format; null for R3 G3 B2, which takes the
// generic loop.
BlitRowFunction GetDirectFilterScaleRow(int index);
