/*
 * Reads a whole font file into memory, has FreeType check it, and fills the font with the family
 * name, the metrics scaled to the pixel size and the raw bytes. It then gives the glyph texture
 * its storage and points the font at it. The font stays untouched until FreeType has accepted the
 * file; only a failure of the texture storage comes after it has been filled.
 */
#include "Tools/DataBuilder/SystemFontAsset.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/PictureAtlas.h"

bool MakeSystemDynamicFont(const std::string& fontName, int pixelSize, Font& font, Texture2D& glyphs,
                           std::string& error)
{
    if (fontName.empty() || fontName[0] == '/' || fontName.find("..") != std::string::npos)
    {
        error = "the font '" + fontName + "' must lie below " + kPictureFontFolder;
        return false;
    }
    if (pixelSize < 4 || pixelSize > 256)
    {
        error = "a font's pixel size runs from 4 to 256";
        return false;
    }
    const std::string path = std::string(kPictureFontFolder) + "/" + fontName;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // A file that cannot be opened yields no bytes, so FreeType is not started and there is
    // nothing to release.
    if (bytes.empty() || FT_Init_FreeType(&library))
    {
        error = "the font " + path + " cannot be read";
        return false;
    }
    // FreeType reads from `bytes` without copying them, so they must outlive the face. The em size
    // divides the metrics below and must not be zero.
    if (FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face) || !face->units_per_EM)
    {
        // This also releases a face that was opened but refused for its em size.
        FT_Done_FreeType(library);
        error = "the font " + path + " is no font FreeType reads";
        return false;
    }
    const float em = float(face->units_per_EM);
    const std::string family = face->family_name ? face->family_name : fontName;
    font.SetName(family.c_str());
    font.SetConvertCase(Font::kDynamicFont);
    font.SetFontSize(pixelSize);
    // Metrics are in font units: at 16 pixels, a height of 2355 with an em of 2048 gives 16 * 2355
    // / 2048, about 18.4 pixels.
    font.SetLineSpacing(float(pixelSize) * float(face->height) / em);
    font.SetAscent(float(pixelSize) * float(face->ascender) / em);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    font.GetFontData() = bytes;
    font.GetFontNamesForWrite() = {family};
    glyphs.SetName((family + " Texture").c_str());
    if (!glyphs.InitStorage(font.GetTextureWidth(), font.GetTextureHeight(), kTexFormatAlpha8, 0, 1))
    {
        error = "the glyph texture of " + family + " cannot be made";
        return false;
    }
    font.SetTexture(PPtr<Texture>(glyphs.GetInstanceID()));
    return true;
}
