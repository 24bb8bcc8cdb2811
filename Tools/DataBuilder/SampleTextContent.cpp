/*
 * Builds live text objects for one shared assets file, under fixed path ids.
 * MakeSampleTextContentForFile works in order: text assets read from disk, then a font object
 * carrying a system font's bytes with its texture, then a glyph sheet and table drawn by
 * MakeBitmapFontSheet. A source that cannot be read is reported and left out, so the returned list
 * can be shorter than usual. IsSampleTextContentObject answers from the path id constants alone,
 * without making anything, so the ids and the range it tests have to change together.
 */
#include "Tools/DataBuilder/SampleTextContent.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
const char kContentFile[] = "sharedassets0.assets";
const char* const kLanguages[] = {"English", "Deutsch", "Hebrew"};
// Language i takes path id 940 + i, so the order of kLanguages fixes the ids: English 940, Deutsch
// 941, Hebrew 942. A fourth language would run into the font's 943.
const int kFirstLanguagePathID = 940;
const int kDynamicFontPathID = 943;
const int kDynamicFontTexturePathID = 944;
const int kPixelSheetPathID = 945;
const int kPixelTablePathID = 946;
// The dynamic font's material is described with the level (it names the
// built-in text shader and the glyph texture above).
const int kDynamicFontMaterialPathID = 947;

const char kDynamicFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kDynamicFontName[] = "DejaVu Sans";
const int kDynamicFontSize = 24;
const int kDynamicFontPadding = 3;
const char kPixelFontFile[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
const int kPixelFontSize = 20;
const int kPixelSheetWidth = 256;

// The content authored as text lies in SampleContent/ beside the builder's
// other descriptions (the default skin's among them).
std::string ContentFolder()
{
    return DeleteLastPathComponent(std::string(KORVA_DEFAULT_SKIN_DESCRIPTION)) + "/SampleContent";
}

// False means the file could not be opened. An empty file still gives true with no bytes, which is
// why the font's caller also tests for empty data. Binary mode keeps the bytes as they are on
// disk.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

TextAsset* MakeTextAsset(const std::string& fileName, int pathID, const std::string& name, const std::string& text)
{
    TextAsset* asset = ProduceEngineObjectForFile<TextAsset>(fileName, pathID);
    if (!asset)
        return nullptr;
    asset->Reset();
    asset->SetName(name.c_str());
    asset->SetScriptText(EngineString(text.c_str(), text.size()));
    return asset;
}
} // namespace

// Works in two passes: the first renders and places every glyph, the second copies them into a
// sheet whose height is known only once the placing is done. The sheet is not touched before the
// font has opened, so a false return leaves it as it was.
bool MakeBitmapFontSheet(const std::string& fontFile, int pixelSize, int sheetWidth, BitmapFontSheet& sheet,
                         std::string& error)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library))
    {
        error = "FreeType cannot start";
        return false;
    }
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) || FT_Set_Pixel_Sizes(face, 0, pixelSize))
    {
        error = "the font " + fontFile + " cannot be read";
        // Closing the library also frees a face that opened but refused the pixel size, so no
        // separate call is needed here.
        FT_Done_FreeType(library);
        return false;
    }
    // FreeType's metrics are in 64ths of a pixel, so a shift by 6 gives whole pixels: 1216 becomes
    // 19.
    const int ascender = int(face->size->metrics.ascender >> 6);
    const int lineHeight = int(face->size->metrics.height >> 6);
    // Keeps its own copy of the coverage because FreeType reuses one glyph slot, and the next
    // FT_Load_Char overwrites the bitmap.
    struct Glyph
    {
        int code, x, y, w, h, ox, oy, advance;
        std::vector<unsigned char> coverage;
    };
    std::vector<Glyph> glyphs;
    // Shelf packing with a pixel of air round every glyph.
    int penX = 1, penY = 1, shelf = 0;
    for (int code = 32; code < 127; ++code)
    {
        // A character that fails to load gets neither a place in the sheet nor a line in the
        // table.
        if (FT_Load_Char(face, code, FT_LOAD_RENDER))
            continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        Glyph g;
        g.code = code;
        g.w = int(bitmap.width);
        g.h = int(bitmap.rows);
        g.ox = face->glyph->bitmap_left;
        // bitmap_top counts up from the baseline, while the table counts down from the line's top.
        // With an ascender of 18 and a bitmap_top of 14 the glyph starts 4 pixels down.
        g.oy = ascender - face->glyph->bitmap_top;
        g.advance = int(face->glyph->advance.x >> 6);
        // Rows are stepped by the bitmap's pitch, which may be larger than its width; the copy is
        // packed tightly, w bytes a row.
        for (int row = 0; row < g.h; ++row)
            for (int col = 0; col < g.w; ++col)
                g.coverage.push_back(bitmap.buffer[row * bitmap.pitch + col]);
        // The extra 1 is the empty column on the right. In a 256 wide sheet a 12 pixel glyph fits
        // at penX 243 (243 + 12 + 1 = 256) but moves to a new shelf at 244.
        if (penX + g.w + 1 > sheetWidth)
        {
            penX = 1;
            penY += shelf + 1;
            shelf = 0;
        }
        g.x = penX;
        g.y = penY;
        penX += g.w + 1;
        // The shelf is as tall as its tallest glyph, so the next one starts clear of them all.
        shelf = std::max(shelf, g.h);
        glyphs.push_back(std::move(g));
    }
    // Rounds the used height up to a power of two: penY 64 with a shelf of 15 needs 80 rows and
    // gets 128.
    int height = 1;
    while (height < penY + shelf + 1)
        height *= 2;
    sheet.width = sheetWidth;
    sheet.height = height;
    // Starts fully transparent, then turns the colour white everywhere, so that only alpha tells a
    // glyph from its surroundings.
    sheet.rgba.assign(size_t(sheetWidth) * height * 4, 0);
    for (size_t i = 0; i < sheet.rgba.size(); i += 4)
        sheet.rgba[i] = sheet.rgba[i + 1] = sheet.rgba[i + 2] = 255;
    std::ostringstream table;
    table << "size " << pixelSize << " " << lineHeight << "\n";
    table << "texture " << sheetWidth << " " << height << "\n";
    for (const Glyph& g : glyphs)
    {
        for (int row = 0; row < g.h; ++row)
            for (int col = 0; col < g.w; ++col)
            {
                // The sheet's rows are stored bottom-up.
                const size_t texel = (size_t(height - 1 - (g.y + row)) * sheetWidth + (g.x + col)) * 4;
                sheet.rgba[texel + 3] = g.coverage[size_t(row) * g.w + col];
            }
        table << "glyph " << g.code << " " << g.x << " " << g.y << " " << g.w << " " << g.h << " " << g.ox << " "
              << g.oy << " " << g.advance << "\n";
    }
    // Tries every ordered pair of the placed glyphs, since the amount depends on which comes
    // first. Pairs that come to zero whole pixels are left out, so a pair absent from the table
    // means no adjustment.
    if (FT_HAS_KERNING(face))
        for (const Glyph& left : glyphs)
            for (const Glyph& right : glyphs)
            {
                FT_Vector delta;
                if (!FT_Get_Kerning(face, FT_Get_Char_Index(face, left.code), FT_Get_Char_Index(face, right.code),
                                    FT_KERNING_DEFAULT, &delta) &&
                    (delta.x >> 6) != 0)
                    table << "kern " << left.code << " " << right.code << " " << (delta.x >> 6) << "\n";
            }
    sheet.table = table.str();
    // The face is still needed for the kerning lookups above, so it is released only here, and
    // before its library.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

bool IsSampleTextContentObject(const std::string& fileName, int pathID)
{
    // Covers 940 to 946 without a gap. The material's 947 stays outside because it is not made
    // here.
    return fileName == kContentFile && pathID >= kFirstLanguagePathID && pathID <= kPixelTablePathID;
}

std::vector<Object*> MakeSampleTextContentForFile(const std::string& fileName)
{
    std::vector<Object*> objects;
    if (fileName != kContentFile)
        return objects;
    for (int i = 0; i < 3; ++i)
    {
        const std::string path = ContentFolder() + "/Languages/" + kLanguages[i] + ".txt";
        std::vector<uint8_t> bytes;
        if (!ReadFile(path, bytes))
        {
            ErrorString("The language file " + path + " cannot be read.");
            // One unreadable language does not stop the others, and the path ids of the rest do
            // not shift.
            continue;
        }
        if (TextAsset* asset = MakeTextAsset(fileName, kFirstLanguagePathID + i, kLanguages[i],
                                             std::string(bytes.begin(), bytes.end())))
            objects.push_back(asset);
    }

    std::vector<uint8_t> fontData;
    Font* font = ProduceEngineObjectForFile<Font>(fileName, kDynamicFontPathID);
    Texture2D* texture = ProduceEngineObjectForFile<Texture2D>(fileName, kDynamicFontTexturePathID);
    if (!ReadFile(kDynamicFontFile, fontData) || fontData.empty() || !font || !texture)
        ErrorString(std::string("The sample dynamic font could not be made from ") + kDynamicFontFile + ".");
    else
    {
        font->Reset();
        font->SetName(kDynamicFontName);
        font->SetConvertCase(Font::kDynamicFont);
        font->SetFontSize(kDynamicFontSize);
        // 24 * 1.17 gives a line spacing of 28.08; the ascent below comes to 24 * 0.928 = 22.272.
        font->SetLineSpacing(float(kDynamicFontSize) * 1.17f);
        // DejaVu Sans rises 0.928 em above its baseline.
        font->SetAscent(float(kDynamicFontSize) * 0.928f);
        font->GetFontData() = fontData;
        font->GetFontNamesForWrite() = {kDynamicFontName};
        // Labels draw the glyphs scaled down to a fifth of their size: the
        // empty border keeps a thin letter's quad (an i, an l) wider than a
        // screen pixel, so it is drawn at all.
        font->SetCharacterPadding(kDynamicFontPadding);
        texture->Reset();
        texture->SetName("DejaVu Sans Texture");
        // The texture takes its size from the font, so the two agree. Its single alpha channel is
        // enough for glyph coverage.
        if (!texture->InitStorage(font->GetTextureWidth(), font->GetTextureHeight(), kTexFormatAlpha8, 0, 1))
            ErrorString("The sample dynamic font's glyph texture could not be made.");
        font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
        // The material is not made in this function: the font refers to it by the instance id
        // belonging to its path id.
        font->SetDefaultMaterial(PPtr<Korva::Material>(
            GetPersistentManagerInstance()->InstanceIDForPath(fileName, kDynamicFontMaterialPathID)));
        objects.push_back(font);
        objects.push_back(texture);
    }

    BitmapFontSheet sheet;
    std::string error;
    Texture2D* sheetTexture =
        ProduceEngineObjectForFile<Texture2D>(fileName, kPixelSheetPathID);
    // The order of the tests matters: the storage is sized from the sheet, which has its
    // dimensions only after the drawing succeeds.
    if (!MakeBitmapFontSheet(kPixelFontFile, kPixelFontSize, kPixelSheetWidth, sheet, error) || !sheetTexture ||
        !sheetTexture->InitStorage(sheet.width, sheet.height, kTexFormatRGBA32, 0, 1))
    {
        ErrorString("The sample bitmap font could not be made: " + error);
        // Returns what was made so far, so the languages and the dynamic font survive a failure
        // here.
        return objects;
    }
    sheetTexture->SetName("PixelFontSheet");
    // Glyphs are drawn at their own pixel size: point sampling keeps them crisp.
    sheetTexture->SetFilterMode(0);
    sheetTexture->SetWrapMode(1);
    // The sheet holds width * height * 4 bytes, which matches the RGBA32 storage with one mip
    // level made above.
    std::copy(sheet.rgba.begin(), sheet.rgba.end(), sheetTexture->GetRawImageData());
    objects.push_back(sheetTexture);
    if (TextAsset* table = MakeTextAsset(fileName, kPixelTablePathID, "PixelFontGlyphs", sheet.table))
        objects.push_back(table);
    return objects;
}
