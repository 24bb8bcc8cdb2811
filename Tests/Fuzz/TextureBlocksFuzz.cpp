// The software decoders of the compressed texture formats (DXT, ETC,
// ETC2/EAC, PVRTC) on a format and an image size taken from the input's
// first bytes (format index, width, height, row padding), its remaining bytes
// the blocks: exactly the bytes the size needs, zero-padded when the input is
// shorter, into a destination of exactly the size the decoder may write.
#include <algorithm>
#include <vector>

#include "Runtime/GfxDevice/Formats/TextureFormatNumbers.h"
#include "Runtime/Textures/DXTDecoder.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
const int kTextureBlocksFormats[] = {10, 11, 12, 30, 31, 32, 33, 34, 35, 36, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input{data, size};
    int format = kTextureBlocksFormats[input.Take(1) % (sizeof(kTextureBlocksFormats) / sizeof(int))];
    int width = 1 + int(input.Take(2) % kFuzzMaxImageSide);
    int height = 1 + int(input.Take(2) % kFuzzMaxImageSide);
    int padding = int(input.Take(1) % 8);
    int32_t needed = GetImageSize(width, height, format);
    if (needed <= 0)
        return 0;
    std::vector<uint8_t> source(size_t(needed), 0);
    std::copy(input.Rest(), input.Rest() + std::min(input.RestSize(), source.size()), source.begin());
    int destWidth = width + padding;
    std::vector<uint8_t> destination(size_t(destWidth) * size_t(height) * 4);
    DecodeTextureLevelRGBA(format, width, height, source.data(), destWidth, height, destination.data());
    std::vector<uint8_t> tight(size_t(width) * size_t(height) * 4);
    DecodeTextureLevelForDevice(format, width, height, source.data(), width, height, tight.data());
    return 0;
}
