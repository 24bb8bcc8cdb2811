#pragma once

#include <string>
#include <vector>

class Object;

// The sample level's text content in its first shared assets file: the
// three language files of the UI text catalog (text assets read from
// SampleContent/Languages), a dynamic font over a system font with its glyph
// texture, and a bitmap font made here with FreeType (its glyph sheet and the
// glyph table as text). Empty for any other file; the caller writes the
// objects with the file's other objects and destroys them afterwards.
std::vector<Object*> MakeSampleTextContentForFile(const std::string& fileName);
// Whether the path id is one of those objects (so the description may refer
// to them).
bool IsSampleTextContentObject(const std::string& fileName, int pathID);

// The bitmap font's glyph sheet and table: the printable ASCII characters of
// the font file at the pixel size, packed in rows into an RGBA32 sheet (white,
// coverage in alpha, rows bottom-up) of the given width. The table's lines:
//   size <pixel size> <line height>
//   texture <width> <height>
//   glyph <code> <x> <y> <width> <height> <offset x> <offset y> <advance>
//   kern <previous code> <code> <amount>
// with rectangles from the sheet's top left and offsets from the pen at the
// line's top. False (and why in error) when the font cannot be read.
struct BitmapFontSheet
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    std::string table;
};
bool MakeBitmapFontSheet(const std::string& fontFile, int pixelSize, int sheetWidth, BitmapFontSheet& sheet,
                         std::string& error);
