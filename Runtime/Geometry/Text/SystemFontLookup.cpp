/*
 * Maps a font family and engine style to a file path and face index. BuildSystemFontMap lists the
 * font files of one folder, takes each file's description from the built-in table or, failing
 * that, from FreeType, and records the scalable faces. The map is built on the first
 * GetSystemFontMap call and kept until DeleteSystemFontMap. The lookup tables have a lifetime of
 * their own and are recreated on demand after a clean-up. Files the table does not list need the
 * FreeType library of the font rasterizer, so a map built while that library is null lacks them.
 */
#include "Runtime/Geometry/Text/SystemFontLookup.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <memory>
#include <set>

#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Geometry/Text/FontRasterizer.h"

namespace
{
// The last choice of GetSystemFontFolder, returned without a check that it exists. A folder that
// cannot be listed simply yields no files.
const char* const kDeviceFontFolder = "/System/Library/Fonts/Cache";

// One row describes a single face: a file found here is entered in the map with face index 0 only,
// even if it is a collection.
struct KnownFontFile
{
    // Compared exactly, case included, with the file name stripped of folder and extension.
    const char* fileName;
    const char* family;
    // Matters when two files share family and style: the canonical name for the style wins, see
    // BuildSystemFontMap.
    const char* styleName;
    // FreeType's bits, not the engine's: 1 is italic and 2 is bold. EngineStyle swaps them before
    // they enter a map key.
    unsigned styleFlags;
    // FreeType's face flags. The map builder tests only the scalable bit, so a row without it
    // would never reach the map.
    unsigned faceFlags;
};

// The device's font files by base name, so the map is built without
// opening them.
const KnownFontFile kKnownFontFiles[] = {
    {"AppleColorEmoji", "Apple Color Emoji", "Regular", 0, 25},
    {"AppleGothic", "AppleGothic", "Regular", 0, 57},
    {"Arial", "Arial", "Regular", 0, 89},
    {"ArialBold", "Arial", "Bold", 2, 89},
    {"ArialBoldItalic", "Arial", "Bold Italic", 3, 89},
    {"ArialHB", "Arial Hebrew", "Regular", 0, 25},
    {"ArialHBBold", "Arial Hebrew", "Bold", 2, 25},
    {"ArialItalic", "Arial", "Italic", 1, 89},
    {"ArialRoundedMTBold", "Arial Rounded MT Bold", "Regular", 0, 89},
    {"BanglaSangamMN", "Bangla Sangam MN", "Regular", 0, 25},
    {"CourierNew", "Courier New", "Regular", 0, 31},
    {"CourierNewBold", "Courier New", "Bold", 2, 29},
    {"CourierNewBoldItalic", "Courier New", "Bold Italic", 3, 29},
    {"CourierNewItalic", "Courier New", "Italic", 1, 29},
    {"DB_LCD_Temp-Black", "DB LCD Temp", "Black", 0, 25},
    {"DevanagariSangamMN", "Devanagari Sangam MN", "Regular", 0, 89},
    {"Fallback", ".PhoneFallback", "Regular", 0, 25},
    {"GeezaPro", "Geeza Pro", "Regular", 0, 25},
    {"GeezaProBold", "Geeza Pro", "Bold", 0, 25},
    {"Georgia", "Georgia", "Regular", 0, 25},
    {"GeorgiaBold", "Georgia", "Bold", 2, 25},
    {"GeorgiaBoldItalic", "Georgia", "Bold Italic", 3, 25},
    {"GeorgiaItalic", "Georgia", "Italic", 1, 25},
    {"GujaratiSangamMN", "Gujarati Sangam MN", "Regular", 0, 25},
    {"GurmukhiMN", "Gurmukhi MN", "Regular", 0, 89},
    {"HKGPW3UI", ".HKGPW3UI", "Regular", 0, 89},
    {"HiraginoKakuGothicProNW3", "Hiragino Kaku Gothic ProN", "W3", 0, 57},
    {"HiraginoKakuGothicProNW6", "Hiragino Kaku Gothic ProN", "W6", 2, 57},
    {"Kailasa", "Kailasa", "Bold", 0, 89},
    {"KannadaSangamMN", "Kannada Sangam MN", "Regular", 0, 25},
    {"LastResort", ".LastResort", "Regular", 0, 25},
    {"LockClock", ".Lock Clock", "Light", 0, 89},
    {"MalayalamSangamMN", "Malayalam Sangam MN", "Regular", 0, 25},
    {"OriyaSangamMN", "Oriya Sangam MN", "Regular", 0, 25},
    {"PhoneKeyCaps", ".PhoneKeyCaps", "Regular", 2, 89},
    {"PhoneKeyCapsTwo", ".PhoneKeyCapsTwo", "Regular", 2, 89},
    {"PhonepadTwo", ".PhonepadTwo", "Regular", 0, 89},
    {"STHeiti-Light", "Heiti TC", "Light", 0, 27},
    {"STHeiti-Medium", "Heiti TC", "Medium", 2, 25},
    {"SinhalaSangamMN", "Sinhala Sangam MN", "Regular", 0, 89},
    {"TamilSangamMN", "Tamil Sangam MN", "Regular", 0, 25},
    {"TeluguSangamMN", "Telugu Sangam MN", "Regular", 0, 25},
    {"Thonburi", "Thonburi", "Regular", 0, 25},
    {"ThonburiBold", "Thonburi", "Bold", 2, 25},
    {"TimesNewRoman", "Times New Roman", "Regular", 0, 89},
    {"TimesNewRomanBold", "Times New Roman", "Bold", 2, 89},
    {"TimesNewRomanBoldItalic", "Times New Roman", "Bold Italic", 3, 89},
    {"TimesNewRomanItalic", "Times New Roman", "Italic", 1, 89},
    {"TrebuchetMS", "Trebuchet MS", "Regular", 0, 89},
    {"TrebuchetMSBold", "Trebuchet MS", "Bold", 2, 89},
    {"TrebuchetMSBoldItalic", "Trebuchet MS", "Bold Italic", 3, 89},
    {"TrebuchetMSItalic", "Trebuchet MS", "Italic", 1, 89},
    {"Verdana", "Verdana", "Regular", 0, 89},
    {"VerdanaBold", "Verdana", "Bold", 2, 25},
    {"VerdanaBoldItalic", "Verdana", "Bold Italic", 3, 25},
    {"VerdanaItalic", "Verdana", "Italic", 1, 25},
    {"Zapfino", "Zapfino", "Regular", 1, 25},
    {"_H_AmericanTypewriter", "American Typewriter", "Regular", 0, 25},
    {"_H_Baskerville", "Baskerville", "Regular", 0, 25},
    {"_H_ChalkboardSE", "Chalkboard SE", "Light", 0, 89},
    {"_H_Cochin", "Cochin", "Regular", 0, 91},
    {"_H_Courier", "Courier", "Regular", 0, 25},
    {"_H_Futura", "Futura", "Medium", 0, 25},
    {"_H_Helvetica", "Helvetica", "Regular", 0, 25},
    {"_H_HelveticaNeue", "Helvetica Neue", "Regular", 0, 25},
    {"_H_HelveticaNeueExtras", "Helvetica Neue", "Light", 0, 25},
    {"_H_MarkerFeltThin", "Marker Felt", "Thin", 0, 89},
    {"_H_MarkerFeltWide", "Marker Felt", "Wide", 2, 89},
    {"_H_Noteworthy", "Noteworthy", "Light", 0, 89},
    {"_H_Palatino", "Palatino", "Regular", 0, 89},
    {"_H_SnellRoundhand", "Snell Roundhand", "Regular", 0, 89},
    {"_H__PO_Bodoni-Ornaments", "Bodoni Ornaments", "Regular", 0, 25},
    {"_H__PO_Bodoni72-Book-SmallCaps", "Bodoni 72 Smallcaps", "Book", 0, 25},
    {"_H__PO_Bodoni72-OldStyle", "Bodoni 72 Oldstyle", "Book", 0, 25},
    {"_H__PO_Bodoni72", "Bodoni 72", "Book", 0, 25},
    {"_H__PO_BradleyHand-Bold", "Bradley Hand", "Bold", 0, 25},
    {"_H__PO_Didot", "Didot", "Regular", 0, 25},
    {"_H__PO_GillSans", "Gill Sans", "Regular", 0, 25},
    {"_H__PO_HoeflerText", "Hoefler Text", "Regular", 0, 25},
    {"_H__PO_Optima", "Optima", "Regular", 0, 25},
    {"_H__PO_PartyLET", "Party LET", "Plain", 0, 25},
    {"_H__PO_ZapfDingbats", "Zapf Dingbats", "Regular", 0, 25},
    {"_PO_AcademyEngraved", "Academy Engraved LET", "Plain", 0, 25},
    {"_PO_Chalkduster", "Chalkduster", "Regular", 0, 89},
    {"_PO_Copperplate", "Copperplate", "Regular", 0, 25},
    {"_PO_HiraginoMinchoProNW3", "Hiragino Mincho ProN", "W3", 0, 57},
    {"_PO_HiraginoMinchoProNW6", "Hiragino Mincho ProN", "W6", 2, 57},
    {"_PO_Papyrus", "Papyrus", "Regular", 0, 25},
    {"AcademyEngraved", "Academy Engraved LET", "Plain", 0, 25},
    {"Chalkduster", "Chalkduster", "Regular", 0, 89},
    {"Copperplate", "Copperplate", "Regular", 0, 25},
    {"EuphemiaCAS", "Euphemia UCAS", "Regular", 0, 25},
    {"HiraginoMinchoProNW3", "Hiragino Mincho ProN", "W3", 0, 57},
    {"HiraginoMinchoProNW6", "Hiragino Mincho ProN", "W6", 2, 57},
    {"Papyrus", "Papyrus", "Regular", 0, 25},
    {"STFangsongCore", ".STFangsongCore", "Regular", 0, 57},
    {"STKaitiCore", ".STKaitiCore", "Regular", 0, 57},
    {"STSongCore", ".STSongCore", "Regular", 0, 57},
    {"_H_Bodoni-Ornaments", "Bodoni Ornaments", "Regular", 0, 25},
    {"_H_Bodoni72-Book-SmallCaps", "Bodoni 72 Smallcaps", "Book", 0, 25},
    {"_H_Bodoni72-OldStyle", "Bodoni 72 Oldstyle", "Book", 0, 25},
    {"_H_Bodoni72", "Bodoni 72", "Book", 0, 25},
    {"_H_BradleyHand-Bold", "Bradley Hand", "Bold", 0, 25},
    {"_H_Didot", "Didot", "Regular", 0, 25},
    {"_H_GillSans", "Gill Sans", "Regular", 0, 25},
    {"_H_HoeflerText", "Hoefler Text", "Regular", 0, 25},
    {"_H_Marion", "Marion", "Regular", 0, 89},
    {"_H_Optima", "Optima", "Regular", 0, 25},
    {"_H_PartyLET", "Party LET", "Plain", 0, 25},
    {"_H_ZapfDingbats", "Zapf Dingbats", "Regular", 0, 25},
    {"AppleColorEmoji@2x", "Apple Color Emoji", "Regular", 0, 57},
    {"AppleSDGothicNeoBold", "Apple SD Gothic Neo", "Bold", 0, 57},
    {"AppleSDGothicNeoMedium", "Apple SD Gothic Neo", "Medium", 0, 57},
    {"Symbol", "Symbol", "Regular", 0, 27},
    {"_H_Avenir", "Avenir", "Book", 0, 89},
    {"_H_AvenirNext", "Avenir Next", "Bold", 2, 89},
    {"_H_AvenirNextCondensed", "Avenir Next Condensed", "Bold", 2, 89},
};

// A table row with strings of its own, stored under the file name so that a lookup does not scan
// the array.
struct KnownFontInfo
{
    std::string family, styleName;
    unsigned styleFlags, faceFlags;
};

// Working data that can be thrown away at any time: each member is refilled by the function that
// uses it.
struct SystemFontTables
{
    // Cleared and refilled by every ListSystemFontFiles call, so a changed folder setting takes
    // effect at the next listing.
    std::vector<std::string> folders;
    // Filled from kKnownFontFiles at the first lookup; being empty is the sign that this has not
    // happened yet.
    std::map<std::string, KnownFontInfo> knownFiles;
    // Filled at the first GetFallbackFontFamilies call, in search order.
    std::vector<std::string> fallbackFamilies;
};

// Null until Tables or InitializeSystemFontLookup creates it, and again after clean-up.
std::unique_ptr<SystemFontTables> s_Tables;
// Null means not built. Cleaning up the tables leaves this map alone; DeleteSystemFontMap has to
// be called for it.
std::unique_ptr<SystemFontMap> s_SystemFontMap;

// Creates the tables when they are missing, so callers work before initialization and after
// clean-up. References into them end when either of those functions resets the pointer.
SystemFontTables& Tables()
{
    if (!s_Tables)
        s_Tables.reset(new SystemFontTables());
    return *s_Tables;
}

// A path without a slash is returned whole, and one that ends in a slash gives an empty string.
std::string LastComponent(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder is cut off first, so a dot in a folder name is not taken for the extension:
// "/a.b/Arial" gives "Arial". Only the last dot counts.
std::string BaseNameWithoutExtension(const std::string& path)
{
    std::string name = LastComponent(path);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Lowers ASCII letters only, independent of the locale: "X.TTC" gives "ttc". A name without a dot
// gives an empty string, which matches no accepted extension.
std::string LowerExtension(const std::string& path)
{
    std::string name = LastComponent(path);
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return std::string();
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext;
}

// FreeType's style flags (bit 0 italic, bit 1 bold) as engine style bits
// (bit 0 bold, bit 1 italic).
unsigned EngineStyle(unsigned freeTypeStyleFlags)
{
    // The two bits trade places: 2 (bold) becomes 1, 1 (italic) becomes 2, and 0 and 3 stay as
    // they are.
    return ((freeTypeStyleFlags & FT_STYLE_FLAG_BOLD) ? 1u : 0u) |
           ((freeTypeStyleFlags & FT_STYLE_FLAG_ITALIC) ? 2u : 0u);
}

// Indexed by engine style bits, so 1 is "Bold" and 2 is "Italic". The mask keeps higher bits from
// reading past the four names.
const char* CanonicalStyleName(unsigned style)
{
    static const char* const names[4] = {"Regular", "Bold", "Italic", "Bold Italic"};
    return names[style & 3];
}
} // namespace

// Replaces existing tables with empty ones, which invalidates a reference obtained earlier from
// GetFallbackFontFamilies.
void InitializeSystemFontLookup()
{
    s_Tables.reset(new SystemFontTables());
}

void CleanupSystemFontLookup()
{
    s_Tables.reset();
}

// FindFaceForCharacter tries these families in order after the font's own names, so the order
// decides which face supplies a character that several of them contain.
const std::vector<std::string>& GetFallbackFontFamilies()
{
    std::vector<std::string>& families = Tables().fallbackFamilies;
    if (families.empty())
        families = {"Arial",
                    "Arial Unicode MS",
                    "Microsoft Sans Serif",
                    "Microsoft YaHei",
                    "Gulim",
                    "MS Gothic",
                    "Hiragino Kaku Gothic ProN",
                    "Heiti TC",
                    "AppleGothic",
                    ".LastResort",
                    "LastResort"};
    return families;
}

std::string GetSystemFontFolder()
{
    // Read on each call, not cached. A variable that is set but empty counts as unset.
    const char* configured = std::getenv("KORVA_SYSTEM_FONTS_PATH");
    if (configured && *configured)
        return configured;
    // This machine has no device font folder; the data builder puts one
    // into the data folder.
    std::string data = GetDataFolder();
    if (!data.empty() && IsDirectory(JoinPath(data, "SystemFonts")))
        return JoinPath(data, "SystemFonts");
    return kDeviceFontFolder;
}

// Returns the entries with a ttf, ttc, otf or dfont extension in any letter case. The set keeps
// them sorted by name, which makes the choice between competing files in BuildSystemFontMap
// repeatable.
std::vector<std::string> ListSystemFontFiles()
{
    SystemFontTables& tables = Tables();
    tables.folders.clear();
    tables.folders.push_back(GetSystemFontFolder());
    std::vector<std::string> files;
    for (const std::string& folder : tables.folders)
    {
        std::set<std::string> entries;
        // An unreadable folder is passed over and the result is just empty.
        if (!ListDirectory(folder, entries))
            continue;
        for (const std::string& entry : entries)
        {
            std::string ext = LowerExtension(entry);
            if (ext == "ttf" || ext == "ttc" || ext == "otf" || ext == "dfont")
                files.push_back(entry);
        }
    }
    return files;
}

// Writes the four outputs only on a hit, so a caller's defaults survive a miss.
bool LookupKnownFontFile(const std::string& baseName, std::string* family, std::string* styleName, unsigned* styleFlags,
                         unsigned* faceFlags)
{
    std::map<std::string, KnownFontInfo>& known = Tables().knownFiles;
    if (known.empty())
        for (const KnownFontFile& row : kKnownFontFiles)
            known[row.fileName] = KnownFontInfo{row.family, row.styleName, row.styleFlags, row.faceFlags};
    auto it = known.find(baseName);
    if (it == known.end())
        return false;
    *family = it->second.family;
    *styleName = it->second.styleName;
    *styleFlags = it->second.styleFlags;
    *faceFlags = it->second.faceFlags;
    return true;
}

// On a table hit the file is not opened and faceCount keeps the caller's value, so the caller must
// set it to 1 beforehand. Style flags come back as FreeType bits on both routes.
bool GetFontFileInfo(const std::string& path, int faceIndex, std::string* family, std::string* styleName,
                     unsigned* styleFlags, unsigned* faceFlags, int* faceCount)
{
    if (LookupKnownFontFile(BaseNameWithoutExtension(path), family, styleName, styleFlags, faceFlags))
        return true;
    FT_Library library = GetFontRasterizerLibrary();
    FT_Face face = nullptr;
    // Without a library only table files can be described. A failed open also leaves faceCount
    // unchanged.
    if (!library || FT_New_Face(library, path.c_str(), faceIndex, &face) != 0)
        return false;
    *faceCount = int(face->num_faces);
    // A face without a family name cannot form a key and is refused, but the face count is already
    // stored, so the caller still goes on to the other faces of a collection.
    bool ok = face->family_name != nullptr;
    if (ok)
    {
        *family = face->family_name;
        *styleName = face->style_name ? face->style_name : "";
        *styleFlags = unsigned(face->style_flags);
        *faceFlags = unsigned(face->face_flags);
    }
    // Closed on both outcomes. The names belong to the face, which is why they are copied into
    // strings before this.
    FT_Done_Face(face);
    return ok;
}

void BuildSystemFontMap()
{
    s_SystemFontMap.reset(new SystemFontMap());
    SystemFontMap& map = *s_SystemFontMap;
    for (const std::string& path : ListSystemFontFiles())
    {
        // Starts at 1 so that the first face is tried; GetFontFileInfo raises it when an opened
        // file holds more. A collection of three faces therefore runs i through 0, 1 and 2.
        int faceCount = 1;
        for (int i = 0; i < faceCount; ++i)
        {
            std::string family, styleName;
            unsigned styleFlags = 0, faceFlags = 0;
            if (!GetFontFileInfo(path, i, &family, &styleName, &styleFlags, &faceFlags, &faceCount))
                continue;
            // Glyphs are requested at arbitrary pixel sizes, which a face holding only fixed-size
            // bitmaps cannot supply.
            if (!(faceFlags & FT_FACE_FLAG_SCALABLE))
                continue;
            unsigned style = EngineStyle(styleFlags);
            auto key = std::make_pair(family, style);
            // The first file for a key stays unless a later one has the canonical style name.
            // "Geeza Pro" has two rows with style 0: the one named "Regular" can replace the one
            // named "Bold", not the reverse. When both names are canonical, the later file wins.
            auto it = map.find(key);
            if (it == map.end())
                map[key] = SystemFontLocation{path, i};
            else if ((it->second.path != path || it->second.faceIndex != i) && styleName == CanonicalStyleName(style))
                it->second = SystemFontLocation{path, i};
        }
    }
}

// The reference holds until the map is rebuilt or deleted. Fonts added to the folder after the
// first call are not seen before then.
const SystemFontMap& GetSystemFontMap()
{
    if (!s_SystemFontMap)
        BuildSystemFontMap();
    return *s_SystemFontMap;
}

// The next GetSystemFontMap call scans the folder again.
void DeleteSystemFontMap()
{
    s_SystemFontMap.reset();
}
