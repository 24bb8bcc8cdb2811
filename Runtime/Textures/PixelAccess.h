#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"

// Single pixels and rectangles of raw image data (data, width, height,
// format; rows of width x bytes per pixel, row 0 first) as colours. Refused
// formats and rectangles log an error and change nothing; single reads then
// give white.

void SetImagePixel(uint8_t* data, int width, int height, int format, int x, int y, bool clamp, const ColorRGBAf& color);
ColorRGBA32 GetImagePixel(const uint8_t* data, int width, int height, int format, int x, int y, bool clamp);
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, int format, bool clamp, float u, float v);
bool GetImagePixelBlock(const uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                        int blockHeight, ColorRGBAf* colors);
bool SetImagePixelBlock(uint8_t* data, int width, int height, int format, int x, int y, int blockWidth, int blockHeight,
                        int arraySize, const ColorRGBAf* colors);
