#include "Tools/DataBuilder/SampleTextures.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
const char kSampleTextureFile[] = "sharedassets0.assets";
const int kCheckerPathID = 600;
// Sixteen texels in squares of two: eight squares around the sphere's
// circumference and eight from pole to pole, so about four show across its
// visible half.
const int kCheckerSize = 16;
const int kCheckerSquare = 2;
const unsigned char kCheckerLight = 230;
const unsigned char kCheckerDark = 110;
// The default spot cookie, at the path id the built-in resource index gives
// "Soft.psd".
const int kSpotCookiePathID = 10001;
const char kSpotCookieName[] = "Soft.psd";
const int kSpotCookieSize = 64;

// The checker's texels, RGBA32 rows bottom-up: light where the square's
// column and row have the same parity, mid-grey elsewhere; both neutral
// grey, so any tint on a lit surface comes from its lights.
std::vector<unsigned char> DrawCheckerTexels(int size, int square)
{
    std::vector<unsigned char> texels(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const bool light = ((x / square) + (y / square)) % 2 == 0;
            unsigned char* texel = &texels[(size_t(y) * size + x) * 4];
            std::fill(texel, texel + 3, light ? kCheckerLight : kCheckerDark);
            texel[3] = 255;
        }
    return texels;
}
} // namespace

std::vector<unsigned char> DrawSoftSpotCookie(int size)
{
    // Full out to 60% of the rim, then a smooth fade that reaches 0 a texel
    // inside the rim.
    const float rim = 0.5f - 1.0f / float(size), full = 0.3f;
    std::vector<unsigned char> texels(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float u = (float(x) + 0.5f) / float(size) - 0.5f, v = (float(y) + 0.5f) / float(size) - 0.5f;
            const float r = std::sqrt(u * u + v * v);
            float t = r <= full ? 1.0f : (r >= rim ? 0.0f : (rim - r) / (rim - full));
            t = t * t * (3.0f - 2.0f * t);
            unsigned char* texel = &texels[(size_t(y) * size + x) * 4];
            std::fill(texel, texel + 4, (unsigned char)(t * 255.0f + 0.5f));
        }
    return texels;
}

bool FillSoftSpotCookie(Texture2D& cookie)
{
    if (!cookie.InitStorage(kSpotCookieSize, kSpotCookieSize, kTexFormatRGBA32, 0, 1))
        return false;
    cookie.SetName(kSpotCookieName);
    cookie.SetFilterMode(1);
    cookie.SetWrapMode(1);
    const std::vector<unsigned char> texels = DrawSoftSpotCookie(kSpotCookieSize);
    std::copy(texels.begin(), texels.end(), cookie.GetRawImageData());
    return true;
}

bool IsSampleTextureObject(const std::string& fileName, int pathID)
{
    return (fileName == kSampleTextureFile && pathID == kCheckerPathID) ||
           (ToLowerPath(fileName) == kDefaultResourcesPath && pathID == kSpotCookiePathID);
}

std::vector<Object*> MakeSampleTexturesForFile(const std::string& fileName)
{
    std::vector<Object*> textures;
    if (ToLowerPath(fileName) == kDefaultResourcesPath)
    {
        Texture2D* cookie =
            ProduceEngineObjectForFile<Texture2D>(fileName, kSpotCookiePathID);
        if (cookie && FillSoftSpotCookie(*cookie))
            textures.push_back(cookie);
        else
            ErrorString("The built-in spot cookie could not be made.");
        return textures;
    }
    if (fileName != kSampleTextureFile)
        return textures;
    Texture2D* texture =
        ProduceEngineObjectForFile<Texture2D>(fileName, kCheckerPathID);
    if (!texture || !texture->InitStorage(kCheckerSize, kCheckerSize, kTexFormatRGBA32, 0, 1))
    {
        ErrorString("The sample level's checker texture could not be made.");
        return textures;
    }
    texture->SetName("Checker");
    // Point sampling keeps the squares' edges sharp on screen; the checker
    // repeats around the sphere's seam.
    texture->SetFilterMode(0);
    texture->SetWrapMode(0);
    const std::vector<unsigned char> texels = DrawCheckerTexels(kCheckerSize, kCheckerSquare);
    std::copy(texels.begin(), texels.end(), texture->GetRawImageData());
    textures.push_back(texture);
    return textures;
}
