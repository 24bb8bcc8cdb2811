#include "Tools/DataBuilder/BuiltinFont.h"

#include <fstream>
#include <iterator>

#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
const char* const kBuiltinFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const int kBuiltinFontPathID = 10102;
const int kBuiltinFontTexturePathID = 10103;
const int kBuiltinFontSize = 16;
// Liberation Sans rises 0.905 em above its baseline: at 16 pixels the line's
// top lies 14 pixels above it, so glyph quads are placed from the top.
const float kBuiltinFontAscent = 14.0f;
} // namespace

bool IsBuiltinFontObject(const std::string& fileName, int pathID)
{
    return ToLowerPath(fileName) == kDefaultResourcesPath &&
           (pathID == kBuiltinFontPathID || pathID == kBuiltinFontTexturePathID);
}

std::vector<Object*> MakeBuiltinFontForFile(const std::string& fileName)
{
    std::vector<Object*> objects;
    if (ToLowerPath(fileName) != kDefaultResourcesPath)
        return objects;
    std::ifstream in(kBuiltinFontFile, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
    {
        ErrorString(std::string("The built-in font could not be made: ") + kBuiltinFontFile + " cannot be read.");
        return objects;
    }
    Font* font = ProduceEngineObjectForFile<Font>(fileName, kBuiltinFontPathID);
    Texture2D* texture = ProduceEngineObjectForFile<Texture2D>(fileName, kBuiltinFontTexturePathID);
    if (!font || !texture)
    {
        ErrorString("The built-in font could not be made.");
        return objects;
    }
    font->Reset();
    font->SetName("Arial.ttf");
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(kBuiltinFontSize);
    font->SetLineSpacing(float(kBuiltinFontSize) * 1.15f);
    font->SetAscent(kBuiltinFontAscent);
    font->GetFontData() = bytes;
    font->GetFontNamesForWrite() = {"Arial"};
    texture->Reset();
    texture->SetName("Font Texture");
    // The glyph texture is stored cleared at the font's starting size, so
    // that a material showing it before the font fills it has pixels to
    // upload.
    if (!texture->InitStorage(font->GetTextureWidth(), font->GetTextureHeight(), kTexFormatAlpha8, 0, 1))
        ErrorString("The built-in font's glyph texture could not be made.");
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    objects.push_back(font);
    objects.push_back(texture);
    return objects;
}
