// PNG and JPEG bytes through the texture loader into a texture on the
// device, with the pixels read back when they load.
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Textures/ImageCodecs.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzEngine();
    StartFuzzGraphicsDevice();
    std::set<int32_t> before = LiveObjectIDs();
    Texture2D* texture = static_cast<Texture2D*>(
        CreateObjectFromClassID(Texture2D::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    // The bytes in a buffer of their own length, so a read past them is seen.
    std::vector<uint8_t> bytes(data, data + size);
    LoadEncodedImage(*texture, bytes.data(), bytes.size(), false, false);
    std::vector<ColorRGBA32> pixels(size_t(texture->GetPixelWidth()) * size_t(texture->GetPixelHeight()));
    texture->GetPixels32(0, pixels.data());
    DestroyObjectsSince(before);
    return 0;
}
