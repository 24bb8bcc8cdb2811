/*
 * Draws a picture atlas from a line-based text description. DrawPictureAtlas reads the lines in
 * order, has each kind of line draw one or more separate pictures in memory, and then packs those
 * pictures row by row into one RGBA image with a named region for each. Glyph and word pictures go
 * through FreeType, which is opened and closed again within each drawing or checking function. An
 * error carries the source name and the line it came from. FontDrawsTexts is a separate check that
 * shares the font and UTF-8 helpers.
 */
#include "Tools/DataBuilder/PictureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <ft2build.h>
#include FT_FREETYPE_H

// Font names in a description are paths relative to this folder.
const char* const kPictureFontFolder = "/usr/share/fonts/truetype";

namespace
{
// At the full 4096 x 4096 the atlas takes 64 MiB at four bytes a pixel.
const int kPictureMaxAtlasSize = 4096;
const int kPictureMaxSize = 1024;
// Empty pixels left between neighbours in a row and between rows.
const int kPictureGap = 1;

// Red, green, blue and alpha as written in the description, not yet scaled by the alpha; Put does
// that while blending.
struct PictureColour
{
    uint8_t rgba[4] = {0, 0, 0, 0};
};

// One picture before packing: its own pixels (rows top-down) and inner
// rectangle relative to itself.
struct Picture
{
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    int innerX = 0, innerY = 0, innerWidth = 0, innerHeight = 0;
    // Line of the description that asked for the picture, kept so that packing errors, found after
    // all lines are read, can still point to it.
    int line = 0;

    // Sets the size and clears all pixels to transparent. It must run before any drawing, since
    // Put ignores everything while the size is zero. The inner rectangle starts as the whole
    // picture, and DrawFrame narrows it.
    void Start(int w, int h)
    {
        width = w;
        height = h;
        rgba.assign(size_t(w) * h * 4, 0);
        innerWidth = w;
        innerHeight = h;
    }
    // Blends a colour over the pixel with a coverage of 0 to 1.
    void Put(int x, int y, const PictureColour& colour, float coverage = 1.0f)
    {
        // Pixels outside the picture are dropped, so glyph drawing may overhang the edges without
        // clipping of its own.
        if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0)
            return;
        uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        const float a = coverage * colour.rgba[3] / 255.0f;
        const float keep = 1.0f - a;
        // The stored colour is scaled by its alpha. An opaque colour with red 200 at coverage 0.5
        // over an empty pixel stores red 100 and alpha 128.
        for (int i = 0; i < 3; ++i)
            p[i] = uint8_t(std::lround(colour.rgba[i] * a + p[i] * keep));
        p[3] = uint8_t(std::lround(255.0f * a + p[3] * keep));
    }
};

// Reads one description line word by word. Each call moves on, so callers chain the reads in the
// order of the fields, and once a read has run out of words later ones fail too.
class PictureLine
{
public:
    explicit PictureLine(const std::string& text) : m_In(text) {}
    bool Word(std::string& word) { return bool(m_In >> word); }
    // Takes the next word as a whole decimal number within `low` and `high`, both included; "12px"
    // is refused. `value` changes only on success.
    bool Int(int& value, int low, int high)
    {
        std::string word;
        if (!(m_In >> word))
            return false;
        char* end = nullptr;
        // A number too long for a long is clamped by strtol to the type's limit, which then fails
        // the range test.
        const long v = std::strtol(word.c_str(), &end, 10);
        if (word.empty() || *end || v < low || v > high)
            return false;
        value = int(v);
        return true;
    }
    bool Colour(PictureColour& colour)
    {
        for (uint8_t& channel : colour.rgba)
        {
            int v = 0;
            if (!Int(v, 0, 255))
                return false;
            channel = uint8_t(v);
        }
        return true;
    }
    // Consumes a word if one is left, so it belongs at the end of a chain of reads.
    bool AtEnd()
    {
        std::string rest;
        return !(m_In >> rest);
    }
    // Skips leading blanks and keeps those inside, so the last field can hold several words. With
    // nothing left it gives an empty text, which the glyph and word drawing refuse.
    std::string Rest()
    {
        std::string rest;
        std::getline(m_In >> std::ws, rest);
        return rest;
    }

private:
    std::istringstream m_In;
};

// Paints the border and then `fillWidth` columns of the inside from the left; inside columns
// beyond that stay transparent. The inner rectangle covers the full inside whatever the fill, so
// all steps of a bar share the same one.
void DrawFrame(Picture& picture, int border, const PictureColour& edge, const PictureColour& fill, int fillWidth)
{
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const bool onEdge = x < border || y < border || x >= picture.width - border || y >= picture.height - border;
            if (onEdge)
                picture.Put(x, y, edge);
            else if (x < border + fillWidth)
                picture.Put(x, y, fill);
        }
    picture.innerX = border;
    picture.innerY = border;
    picture.innerWidth = std::max(0, picture.width - 2 * border);
    picture.innerHeight = std::max(0, picture.height - 2 * border);
}

// Coverage of a shape by 4 x 4 samples per pixel.
template <class Inside> void DrawCovered(Picture& picture, const PictureColour& colour, Inside inside)
{
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            int hits = 0;
            // The samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel on each axis. If 8 of
            // the 16 fall inside, the coverage is 0.5; with none, Put leaves the pixel alone.
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    if (inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f))
                        ++hits;
            picture.Put(x, y, colour, hits / 16.0f);
        }
}

// Builds a five-pointed star as a polygon of ten corners. It needs a square picture, because half
// the width serves as the centre on both axes. For size 100 the tips lie 50 from the centre and
// the notches 20.
void DrawStar(Picture& picture, const PictureColour& colour)
{
    const float centre = picture.width / 2.0f, outer = picture.width / 2.0f, inner = outer * 0.4f;
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < 10; ++i)
    {
        // Starts at 90 degrees and steps by 36, alternating tip and notch.
        const float angle = float(M_PI) / 2.0f + float(i) * float(M_PI) / 5.0f;
        const float r = i % 2 == 0 ? outer : inner;
        // Rows grow downwards: the first point is the top one.
        points.push_back({centre + r * std::cos(angle), centre - r * std::sin(angle)});
    }
    DrawCovered(picture, colour,
                [&](float x, float y)
                {
                    bool inside = false;
                    // Even-odd test: a ray from the sample flips `inside` at each edge it crosses.
                    // `j` trails `i` and starts at the last corner, which closes the outline.
                    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
                    {
                        const auto& a = points[i];
                        const auto& b = points[j];
                        // The first condition holds only for edges whose ends lie on different
                        // sides of y, so the division below it cannot meet a zero height.
                        if ((a.second > y) != (b.second > y) &&
                            x < (b.first - a.first) * (y - a.second) / (b.second - a.second) + a.first)
                            inside = !inside;
                    }
                    return inside;
                });
}

// The circle touches all four sides of its square picture. Squared distances are compared, so no
// root is needed.
void DrawCircle(Picture& picture, const PictureColour& colour)
{
    const float c = picture.width / 2.0f;
    DrawCovered(picture, colour, [&](float x, float y) { return (x - c) * (x - c) + (y - c) * (y - c) <= c * c; });
}

// The UTF-8 characters of a text as code points.
bool DecodeCharacters(const std::string& text, std::vector<uint32_t>& codes, std::vector<std::string>& pieces)
{
    // `codes` and `pieces` grow together, so an index is valid in both; pieces hold the original
    // bytes for names and messages. An empty text succeeds with no characters, which is why
    // callers that need some also test codes.empty(). On false both may hold the characters read
    // so far.
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte give the length in bytes. A continuation byte in this
        // place gives 0 and is refused, as is a character cut off by the end of the text.
        const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!length || i + length > text.size())
            return false;
        // The mask keeps the payload of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. The bytes C3 A9 give 3, then 3 * 64 + 0x29 = 0xE9.
        uint32_t code = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        codes.push_back(code);
        pieces.push_back(text.substr(i, length));
        i += length;
    }
    return true;
}

// A font file below the system's font folder, opened through FreeType at a
// pixel size; false with the reason (a path outside the folder, a file
// FreeType cannot read) in `error`. The caller closes both with CloseFont.
bool OpenPictureFont(const std::string& fontName, int pixelSize, FT_Library& library, FT_Face& face, std::string& error)
{
    // Both start as null so that CloseFont can be called after any failure below.
    library = nullptr;
    face = nullptr;
    // Any ".." refuses the name, even inside a file name such as "a..b.ttf".
    if (fontName.empty() || fontName[0] == '/' || fontName.find("..") != std::string::npos)
    {
        error = "the font '" + fontName + "' must lie below " + kPictureFontFolder;
        return false;
    }
    const std::string path = std::string(kPictureFontFolder) + "/" + fontName;
    if (FT_Init_FreeType(&library))
    {
        library = nullptr;
        error = "FreeType cannot start";
        return false;
    }
    // Opens the first face in the file; a width of 0 means the same as the height. If only the
    // size is refused, the face is already open and remains the caller's to close.
    if (FT_New_Face(library, path.c_str(), 0, &face) || FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)))
    {
        error = "the font " + path + " cannot be read";
        return false;
    }
    return true;
}

// The face goes first, because FT_Done_FreeType also destroys the faces of its library and would
// leave `face` dangling. Null handles are skipped.
void CloseFont(FT_Library library, FT_Face face)
{
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
}

// One picture per character, each a square of the pixel size with the
// glyph's coverage as its alpha, on the font's baseline.
bool DrawGlyphs(const std::string& fontName, int pixelSize, const PictureColour& colour, const std::string& characters,
                const std::string& prefix, int line, std::vector<Picture>& out, std::string& error)
{
    std::vector<uint32_t> codes;
    std::vector<std::string> pieces;
    if (!DecodeCharacters(characters, codes, pieces) || codes.empty() || codes.size() > 256)
    {
        error = "a glyphs line needs 1 to 256 characters of UTF-8 text";
        return false;
    }
    FT_Library library;
    FT_Face face;
    // A failure is carried in `ok` instead of returning, so that every path from here reaches
    // CloseFont.
    bool ok = OpenPictureFont(fontName, pixelSize, library, face, error);
    for (size_t i = 0; ok && i < codes.size(); ++i)
    {
        const FT_UInt index = FT_Get_Char_Index(face, codes[i]);
        // Glyph index 0 means the font lacks the character. Without this test the font's
        // placeholder glyph would be drawn.
        if (!index || FT_Load_Glyph(face, index, FT_LOAD_RENDER))
        {
            error = "the font " + fontName + " has no glyph for '" + pieces[i] + "'";
            ok = false;
            break;
        }
        const FT_GlyphSlot slot = face->glyph;
        Picture picture;
        picture.name = prefix + pieces[i];
        picture.line = line;
        picture.Start(pixelSize, pixelSize);
        // FreeType's metrics are in 64ths of a pixel, so the shift gives whole pixels. The
        // descender is negative below the baseline and is negated to a depth.
        const int ascender = int(face->size->metrics.ascender >> 6);
        const int descender = int(-face->size->metrics.descender >> 6);
        // Centres the font's line height, not the single glyph, so all characters of the set share
        // one baseline. For size 32, ascender 24 and descender 6 it is (32 + 24 - 6) / 2 = 25,
        // with one row free above and below.
        const int baseline = (pixelSize + ascender - descender) / 2;
        // Horizontally the glyph's own bitmap is centred and its advance plays no part. A bitmap
        // wider than the square gives a negative start, and Put drops the overhang.
        const int left = (pixelSize - int(slot->bitmap.width)) / 2;
        // bitmap_top counts upwards from the baseline while rows grow downwards, hence the
        // subtraction: baseline 25 and bitmap_top 20 start at row 5.
        const int top = baseline - slot->bitmap_top;
        // Rows are stepped by the bitmap's pitch, which can be larger than its width. Each byte is
        // a coverage from 0 to 255.
        for (unsigned row = 0; row < slot->bitmap.rows; ++row)
            for (unsigned column = 0; column < slot->bitmap.width; ++column)
                picture.Put(left + int(column), top + int(row), colour,
                            slot->bitmap.buffer[row * slot->bitmap.pitch + column] / 255.0f);
        out.push_back(picture);
    }
    CloseFont(library, face);
    return ok;
}
// A block of the fill colour with a text drawn on it in the ink colour,
// centred on one line; a text wider or taller than the block is refused.
bool DrawWord(Picture& picture, const std::string& fontName, int pixelSize, const PictureColour& fill,
              const PictureColour& ink, const std::string& text, std::string& error)
{
    std::vector<uint32_t> codes;
    std::vector<std::string> pieces;
    if (!DecodeCharacters(text, codes, pieces) || codes.empty())
    {
        error = "a word line needs a text of UTF-8";
        return false;
    }
    // The fill goes down first, because the ink is blended over whatever is already there.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.Put(x, y, fill);
    FT_Library library;
    FT_Face face;
    if (!OpenPictureFont(fontName, pixelSize, library, face, error))
    {
        CloseFont(library, face);
        return false;
    }
    // The line's width from the glyphs' advances, then each glyph drawn
    // over the fill on one baseline.
    int width = 0;
    bool ok = true;
    // First pass: adds up the advances without rendering. The face has a single glyph slot that
    // the next load overwrites, so the advance is read at once.
    for (size_t i = 0; ok && i < codes.size(); ++i)
    {
        const FT_UInt index = FT_Get_Char_Index(face, codes[i]);
        if (!index || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT))
        {
            error = "the font " + fontName + " has no glyph for '" + pieces[i] + "'";
            ok = false;
        }
        else
            width += int(face->glyph->advance.x >> 6);
    }
    const int ascender = int(face->size->metrics.ascender >> 6);
    const int descender = int(-face->size->metrics.descender >> 6);
    // Fitting is judged by the summed advances and the font's line height, not by the inked
    // pixels. A text without tall letters can therefore be refused for its height.
    if (ok && (width > picture.width || ascender + descender > picture.height))
    {
        error = "the text '" + text + "' does not fit its picture of " + std::to_string(picture.width) + " x " +
                std::to_string(picture.height);
        ok = false;
    }
    const int baseline = (picture.height + ascender - descender) / 2;
    // Centres the line: a text 60 wide in a picture of 100 starts at 20.
    int pen = (picture.width - width) / 2;
    // Second pass: draws from left to right in the order of `codes`, so a right-to-left text must
    // already be in display order. The first pass has shown that each glyph exists and loads.
    for (size_t i = 0; ok && i < codes.size(); ++i)
    {
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, codes[i]), FT_LOAD_RENDER))
        {
            error = "the font " + fontName + " cannot draw '" + pieces[i] + "'";
            ok = false;
            break;
        }
        const FT_GlyphSlot slot = face->glyph;
        // bitmap_left is the offset from the pen to the first bitmap column and may be negative,
        // letting a glyph reach back under its neighbour.
        for (unsigned row = 0; row < slot->bitmap.rows; ++row)
            for (unsigned column = 0; column < slot->bitmap.width; ++column)
                picture.Put(pen + slot->bitmap_left + int(column), baseline - slot->bitmap_top + int(row), ink,
                            slot->bitmap.buffer[row * slot->bitmap.pitch + column] / 255.0f);
        pen += int(slot->advance.x >> 6);
    }
    CloseFont(library, face);
    return ok;
}
} // namespace

// Checks that one font has a glyph for the characters of all the texts, without drawing any. On
// failure `textIndex` names the first text that fails; it equals texts.size() when the font itself
// cannot be opened, and also on success.
bool FontDrawsTexts(const std::string& fontName, const std::vector<std::string>& texts, size_t& textIndex,
                    std::string& error)
{
    FT_Library library;
    FT_Face face;
    // The size of 32 has no bearing on the result, as only the character map is consulted.
    bool ok = OpenPictureFont(fontName, 32, library, face, error);
    textIndex = ok ? 0 : texts.size();
    for (; ok && textIndex < texts.size(); ++textIndex)
    {
        std::vector<uint32_t> codes;
        std::vector<std::string> pieces;
        if (!DecodeCharacters(texts[textIndex], codes, pieces))
        {
            error = "the text is not UTF-8";
            ok = false;
            break;
        }
        for (size_t i = 0; ok && i < codes.size(); ++i)
            // Line breaks and tabs lay text out; they are not drawn.
            if (codes[i] >= 0x20 && !FT_Get_Char_Index(face, codes[i]))
            {
                char code[16];
                // Pads to at least four hex digits, so code 0x41 reads "U+0041". This helps where
                // the character itself cannot be shown.
                std::snprintf(code, sizeof(code), "U+%04X", unsigned(codes[i]));
                error = "the font " + fontName + " has no glyph for '" + pieces[i] + "' (" + code + ")";
                ok = false;
            }
        // Leaves before the loop's increment, which keeps `textIndex` on the failing text.
        if (!ok)
            break;
    }
    CloseFont(library, face);
    return ok;
}

namespace
{
// The Hebrew and Arabic ranges of Unicode with their neighbours, and the two ranges of their
// presentation forms.
bool IsRightToLeftCode(uint32_t c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// The first font of the comma-separated list that has a glyph for every
// character of the text; false with the reason in `error`.
bool ChooseWordFont(const std::string& fonts, const std::string& text, int pixelSize, std::string& chosen,
                    std::string& error)
{
    std::vector<uint32_t> codes;
    std::vector<std::string> pieces;
    if (!DecodeCharacters(text, codes, pieces) || codes.empty())
    {
        error = "a word line needs a text of UTF-8";
        return false;
    }
    std::istringstream list(fonts);
    std::string font;
    // The order of the list is the order of preference, and the search stops at the first complete
    // font. One font has to cover the whole text; glyphs are not mixed from several.
    while (std::getline(list, font, ','))
    {
        FT_Library library;
        FT_Face face;
        // A font that cannot be opened ends the search with its own error, even if a later one
        // would do.
        if (!OpenPictureFont(font, pixelSize, library, face, error))
        {
            CloseFont(library, face);
            return false;
        }
        bool all = true;
        // A blank does not count against a font.
        for (uint32_t code : codes)
            if (code != ' ' && !FT_Get_Char_Index(face, code))
                all = false;
        CloseFont(library, face);
        if (all)
        {
            chosen = font;
            return true;
        }
    }
    error = "none of the fonts " + fonts + " has every glyph of '" + text + "'";
    return false;
}

// A right-to-left text in display order: its characters turned round, a
// run of other characters but blanks (a number, a Latin word) kept in its
// own order (a word picture holds a few words and numbers).
std::string DisplayOrder(const std::string& text)
{
    std::vector<uint32_t> codes;
    std::vector<std::string> pieces;
    // Text that cannot be decoded is returned unchanged; DrawWord decodes it again and reports the
    // error.
    if (!DecodeCharacters(text, codes, pieces))
        return text;
    bool rightToLeft = false;
    for (uint32_t code : codes)
        rightToLeft = rightToLeft || IsRightToLeftCode(code);
    // A text with no right-to-left character keeps its order.
    if (!rightToLeft)
        return text;
    std::vector<std::string> runs;
    for (size_t i = 0; i < codes.size(); ++i)
    {
        // Each blank and each right-to-left character forms a run of its own, while other
        // neighbours join into one. Letters A and B of such a script, a blank and "12" give the
        // runs A, B, blank, "12", shown as "12", blank, B, A.
        const bool kept = codes[i] != ' ' && !IsRightToLeftCode(codes[i]);
        const bool joins = kept && i > 0 && codes[i - 1] != ' ' && !IsRightToLeftCode(codes[i - 1]);
        if (joins)
            runs.back() += pieces[i];
        else
            runs.push_back(pieces[i]);
    }
    std::string shown;
    // Tests before decrementing, so the unsigned index reaches 0 without wrapping round.
    for (size_t i = runs.size(); i-- > 0;)
        shown += runs[i];
    return shown;
}
} // namespace

// Works in two stages: all lines are parsed and drawn into `pictures`, then these are packed.
// `texts` may be null and is needed only for textword lines. On false, `atlas` may be partly
// filled.
bool DrawPictureAtlas(const std::string& text, const std::string& sourceName, DrawnAtlas& atlas, std::string& error,
                      const std::map<std::string, std::string>* texts)
{
    std::istringstream in(text);
    std::string lineText;
    int number = 0;
    // Holds `number` by reference, so the message names its value at the time of the call. The
    // packing stage sets it back to a picture's own line before failing.
    auto fail = [&](const std::string& message)
    {
        error = sourceName + ":" + std::to_string(number) + ": " + message;
        return false;
    };
    std::vector<Picture> pictures;
    atlas = DrawnAtlas();
    while (std::getline(in, lineText))
    {
        // Blank lines and comments are counted too, so the number matches the source text.
        ++number;
        const size_t first = lineText.find_first_not_of(" \t\r");
        if (first == std::string::npos || lineText[first] == '#')
            continue;
        PictureLine p(lineText);
        std::string kind;
        if (!p.Word(kind))
            continue;
        if (kind == "atlas")
        {
            if (!atlas.name.empty())
                return fail("the atlas is named already");
            if (!p.Word(atlas.name) || !p.Int(atlas.width, 1, kPictureMaxAtlasSize) ||
                !p.Int(atlas.height, 1, kPictureMaxAtlasSize) || !p.AtEnd())
                return fail("expected 'atlas <name> <width> <height>' (sizes 1 to " +
                            std::to_string(kPictureMaxAtlasSize) + ")");
            continue;
        }
        // An empty name marks the atlas line as not yet seen; no picture is accepted before it.
        if (atlas.name.empty())
            return fail("the first line is 'atlas <name> <width> <height>'");
        Picture picture;
        picture.line = number;
        PictureColour colour, edge, fill;
        int w = 0, h = 0, border = 0;
        const std::string sizeRange = " (sizes 1 to " + std::to_string(kPictureMaxSize) + ")";
        if (kind == "rect")
        {
            if (!p.Word(picture.name) || !p.Int(w, 1, kPictureMaxSize) || !p.Int(h, 1, kPictureMaxSize) ||
                !p.Colour(colour) || !p.AtEnd())
                return fail("expected 'rect <name> <w> <h> <r> <g> <b> <a>'" + sizeRange);
            picture.Start(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    picture.Put(x, y, colour);
            pictures.push_back(picture);
        }
        else if (kind == "frame" || kind == "bars")
        {
            if (!p.Word(picture.name) || !p.Int(w, 1, kPictureMaxSize) || !p.Int(h, 1, kPictureMaxSize) ||
                !p.Int(border, 0, kPictureMaxSize) || !p.Colour(edge) || !p.Colour(fill) || !p.AtEnd())
                return fail("expected '" + kind + " <name> <w> <h> <border> <edge r g b a> <fill r g b a>'" +
                            sizeRange);
            // At least one pixel must remain inside on both axes: a width of 10 with a border of 5
            // is refused, with 4 it leaves 2.
            if (2 * border >= w || 2 * border >= h)
                return fail("the border of '" + picture.name + "' leaves no inside");
            const int inside = w - 2 * border;
            // A bars line yields eleven pictures, the name followed by 0 to 10; a frame line runs
            // the loop once and keeps its plain name.
            for (int step = 0; step <= (kind == "bars" ? 10 : 0); ++step)
            {
                Picture piece = picture;
                if (kind == "bars")
                    piece.name += std::to_string(step);
                piece.Start(w, h);
                // The fill grows by tenths, rounded down: an inside of 25 gives 7 columns at step
                // 3, none at step 0 and all 25 at step 10.
                DrawFrame(piece, border, edge, fill, kind == "bars" ? inside * step / 10 : inside);
                pictures.push_back(piece);
            }
        }
        else if (kind == "star" || kind == "circle")
        {
            if (!p.Word(picture.name) || !p.Int(w, 1, kPictureMaxSize) || !p.Colour(colour) || !p.AtEnd())
                return fail("expected '" + kind + " <name> <size> <r> <g> <b> <a>'" + sizeRange);
            picture.Start(w, w);
            if (kind == "star")
                DrawStar(picture, colour);
            else
                DrawCircle(picture, colour);
            pictures.push_back(picture);
        }
        else if (kind == "glyphs")
        {
            std::string prefix, font;
            int size = 0;
            // There is no AtEnd here, because the rest of the line is the text to draw and may
            // contain blanks.
            if (!p.Word(prefix) || !p.Word(font) || !p.Int(size, 4, 256) || !p.Colour(colour))
                return fail("expected 'glyphs <prefix> <font> <pixel size 4 to 256> <r> <g> <b> <a> <characters>'");
            // "-" stands for no prefix: the pictures are named by their characters.
            if (prefix == "-")
                prefix.clear();
            std::string glyphError;
            if (!DrawGlyphs(font, size, colour, p.Rest(), prefix, number, pictures, glyphError))
                return fail(glyphError);
        }
        else if (kind == "word")
        {
            std::string font, wordError;
            int size = 0;
            PictureColour ink;
            if (!p.Word(picture.name) || !p.Int(w, 1, kPictureMaxSize) || !p.Int(h, 1, kPictureMaxSize) || !p.Word(font) ||
                !p.Int(size, 4, 256) || !p.Colour(fill) || !p.Colour(ink))
                return fail("expected 'word <name> <w> <h> <font> <pixel size 4 to 256> <fill colour> <ink colour> <text>'" +
                            sizeRange);
            picture.Start(w, h);
            if (!DrawWord(picture, font, size, fill, ink, p.Rest(), wordError))
                return fail(wordError);
            pictures.push_back(picture);
        }
        else if (kind == "textword")
        {
            std::string fonts, key, font, wordError;
            int size = 0;
            PictureColour ink;
            if (!p.Word(picture.name) || !p.Int(w, 1, kPictureMaxSize) || !p.Int(h, 1, kPictureMaxSize) || !p.Word(fonts) ||
                !p.Int(size, 4, 256) || !p.Colour(fill) || !p.Colour(ink) || !p.Word(key))
                return fail("expected 'textword <name> <w> <h> <fonts> <pixel size 4 to 256> <fill colour> <ink colour> "
                            "<text key>'" + sizeRange);
            const auto found = texts ? texts->find(key) : std::map<std::string, std::string>::const_iterator();
            // The null test comes first: without `texts`, `found` is a blank iterator that must
            // not be compared or read.
            if (!texts || found == texts->end())
                return fail("the text key '" + key + "' has no text in the build's locale");
            // The font is chosen on the stored text and the drawing gets it in display order.
            // Reordering neither adds nor removes characters, so the choice still holds.
            if (!ChooseWordFont(fonts, found->second, size, font, wordError))
                return fail(wordError);
            picture.Start(w, h);
            if (!DrawWord(picture, font, size, fill, ink, DisplayOrder(found->second), wordError))
                return fail(wordError);
            pictures.push_back(picture);
        }
        else
            return fail("unknown picture kind '" + kind + "'");
    }
    // Reached with no atlas line at all. An atlas line without pictures is valid and gives a fully
    // transparent image.
    if (atlas.name.empty())
        return fail("the description names no atlas");
    // Rows in the order given.
    atlas.rgba.assign(size_t(atlas.width) * atlas.height * 4, 0);
    // x and y are the top-left corner for the next picture; rowHeight is the tallest one in the
    // current row so far.
    int x = 0, y = 0, rowHeight = 0;
    for (const Picture& picture : pictures)
    {
        // Names must be unique over the whole atlas, including those made up by bars and glyphs
        // lines, such as a rect called "hp3" beside bars called "hp".
        for (const AtlasRegion& region : atlas.regions)
            if (region.name == picture.name)
            {
                number = picture.line;
                return fail("the picture '" + picture.name + "' is drawn twice");
            }
        // Starts a new row when the picture no longer fits. In an atlas 100 wide, a picture of 60
        // is followed by one at x = 61, so a second of 40 would end at 101 and moves down.
        if (x + picture.width > atlas.width)
        {
            x = 0;
            y += rowHeight + kPictureGap;
            rowHeight = 0;
        }
        // Checked after the wrap, so a failure means that even a fresh row cannot take the
        // picture. Earlier rows are not searched for leftover space.
        if (picture.width > atlas.width || y + picture.height > atlas.height)
        {
            number = picture.line;
            return fail("the atlas '" + atlas.name + "' of " + std::to_string(atlas.width) + " x " +
                        std::to_string(atlas.height) + " has no room for '" + picture.name + "'");
        }
        // Copies whole rows without blending; the gap and unused space keep their transparent
        // zeros.
        for (int row = 0; row < picture.height; ++row)
            std::copy(picture.rgba.begin() + size_t(row) * picture.width * 4,
                      picture.rgba.begin() + size_t(row + 1) * picture.width * 4,
                      atlas.rgba.begin() + (size_t(y + row) * atlas.width + x) * 4);
        AtlasRegion region;
        region.name = picture.name;
        region.x = x;
        region.y = y;
        region.width = picture.width;
        region.height = picture.height;
        // The inner rectangle moves from picture to atlas coordinates; its size stays the same.
        region.innerX = x + picture.innerX;
        region.innerY = y + picture.innerY;
        region.innerWidth = picture.innerWidth;
        region.innerHeight = picture.innerHeight;
        atlas.regions.push_back(region);
        // x may now lie past the right edge, in which case the next picture wraps.
        x += picture.width + kPictureGap;
        rowHeight = std::max(rowHeight, picture.height);
    }
    return true;
}
