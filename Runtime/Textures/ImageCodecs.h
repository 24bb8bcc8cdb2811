#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"

class ImageReference;
class Texture2D;

// Decodes JPEG or PNG bytes into the texture (JPEG as RGB24, PNG as
// ARGB32, rows bottom-up) and applies it with its mip chain; bytes that
// decode as neither give the 8x8 RGB24 error image. compress is honoured
// only on devices that compress at load time. False only when compression
// was in effect (there is no DXT encoder; the pixels are dropped).
bool LoadEncodedImage(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable);

// The two decoders behind it; false when the bytes do not decode (or the
// image is larger than a texture can hold), the texture then keeps its
// storage unless it had to be resized before decoding started.
bool LoadJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress);
bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress);

// The 8x8 RGB24 error image (a red question mark on white, stored
// bottom-up): 192 bytes.
const uint8_t* GetErrorImageRGB24();

// Encodes an image as PNG (RGB for RGB24 and RGB565, RGBA otherwise), the
// image's last row first; true when bytes were produced. On failure the
// output is left as it was.
bool EncodeImageToPNGBuffer(const ImageReference& image, dynamic_array<uint8_t>& output);
bool EncodeToPNG(const ImageReference& image, std::string& output);
