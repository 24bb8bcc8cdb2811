/*
 * Turns UTF-16 text into textured quads for a font and keeps the results for reuse.
 * GetTextMeshGenerator searches a shared list of finished layouts; on a miss LayOut parses the
 * rich text tags, requests the characters from the font and emits four vertices and six indices
 * for each visible glyph. Tags become a list of changes ordered by position, which a format stack
 * applies as the layout walk reaches them. Layouts are placed relative to the origin, and
 * GetTextAnchorOffset gives the offset into a rectangle. Returned layouts belong to the cache and
 * die with their entry.
 */
#include "Runtime/Geometry/Text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <list>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Resources/ResourceManager.h"

namespace
{
const char* const kOverrideWarning = "Font size and style overrides are only supported for dynamic fonts.";
// Layouts kept at most; the least recently used go first.
const size_t kMaxCachedLayouts = 256;

// Everything before the generated layout is the key. An input that comes to affect the layout must
// be added here and to the comparison in GetTextMeshGenerator, or stale layouts are returned.
// Entries are initialized by position, so the field order matters too.
struct CacheEntry
{
    // A copy, since the caller's buffer need not outlive the call.
    std::vector<uint16_t> text;
    int fontID;
    int anchor, alignment;
    float wrapWidth, tabSize, lineSpacing;
    bool richText, pixelCorrect;
    uint32_t color;
    int fontSize, fontStyle;
    GeneratedText generated;
};

// Ordered from most to least recently used. A list keeps its nodes in place, so pointers to
// layouts survive reordering and insertion.
std::list<CacheEntry>& Cache()
{
    static std::list<CacheEntry> cache;
    return cache;
}

// Multiplies the four 8-bit channels as fractions of 255, rounded to nearest. 255 leaves the other
// value unchanged; 128 with 128 gives (16384 + 127) / 255 = 64.
uint32_t ModulateColor(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * cb + 127) / 255) << shift;
    }
    return out;
}

// The tag must be given in lower case, because only the text is lowered. Text that ends inside the
// tag does not match.
bool MatchesTag(const uint16_t* text, int length, int at, const char* tag)
{
    for (int i = 0; tag[i]; ++i)
    {
        if (at + i >= length)
            return false;
        uint16_t c = text[at + i];
        if (c >= 'A' && c <= 'Z')
            c = uint16_t(c + 32);
        if (c != uint16_t(tag[i]))
            return false;
    }
    return true;
}

// The value between `start` and the closing '>', or false.
bool TagValue(const uint16_t* text, int length, int start, std::string* value, int* end)
{
    value->clear();
    // The closing '>' must be among the first 32 units, so a stray '<' never causes a scan of the
    // whole text. The longest value is 31 characters.
    for (int i = start; i < length && i < start + 32; ++i)
    {
        if (text[i] == '>')
        {
            *end = i + 1;
            return !value->empty();
        }
        // Tag values are plain ASCII; this also keeps the narrowing to char lossless.
        if (text[i] >= 128)
            return false;
        value->push_back(char(text[i]));
    }
    return false;
}

// Accepts '#' with six or eight hex digits; colour names are refused, and their tags then stay
// visible as text.
bool ParseHexColor(const std::string& value, uint32_t* color)
{
    if ((value.size() != 7 && value.size() != 9) || value[0] != '#')
        return false;
    // Red, green, blue, alpha. Alpha stays 255 when only six digits are given.
    uint32_t bytes[4] = {0, 0, 0, 255};
    for (size_t i = 1; i < value.size(); ++i)
    {
        char c = value[i];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                          : -1;
        if (digit < 0)
            return false;
        // The factor (i - 1) % 2 is 0 for the first digit of a pair, which discards the old value
        // and so the default alpha, and 1 for the second. "80" gives 8, then 8 * 16 + 0 = 128.
        bytes[(i - 1) / 2] = bytes[(i - 1) / 2] * 16 * ((i - 1) % 2) + uint32_t(digit);
    }
    *color = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24;
    return true;
}

bool ParseTagInt(const std::string& value, int* out)
{
    // Six digits at most, so the value cannot exceed 999999 or overflow. Signs are refused as
    // non-digits.
    if (value.empty() || value.size() > 6)
        return false;
    int v = 0;
    for (char c : value)
    {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}
} // namespace

// Decodes UTF-8 into UTF-16 units. A malformed byte becomes U+FFFD and decoding resumes at the
// very next byte, so a sequence cut short after two bytes yields two replacement units.
Utf16Text::Utf16Text(const std::string& utf8)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;)
    {
        uint32_t c = s[i];
        // The lead byte's high bits give the number of continuation bytes; -1 marks a byte that
        // cannot start a sequence.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // For multi-byte sequences this makes sure the last continuation byte lies inside the
        // string before it is read below.
        if (extra < 0 || i + size_t(extra) >= n + (extra == 0 ? 1 : 0))
        {
            units.push_back(0xFFFD);
            ++i;
            continue;
        }
        if (extra > 0)
        {
            // Keeps the payload bits of the lead byte: five, four or three for one, two or three
            // continuation bytes. E2 82 AC starts from 2 and ends as 0x20AC.
            c &= 0x3Fu >> extra;
            bool valid = true;
            for (int k = 1; k <= extra; ++k)
            {
                if ((s[i + size_t(k)] & 0xC0) != 0x80)
                    valid = false;
                c = (c << 6) | (s[i + size_t(k)] & 0x3F);
            }
            if (!valid)
            {
                units.push_back(0xFFFD);
                ++i;
                continue;
            }
        }
        i += size_t(extra) + 1;
        if (c >= 0x10000 && c <= 0x10FFFF)
        {
            // Code points above 0xFFFF need a surrogate pair: 0x1F600 leaves 0xF600, which splits
            // into 0xD83D and 0xDE00.
            c -= 0x10000;
            units.push_back(uint16_t(0xD800 + (c >> 10)));
            units.push_back(uint16_t(0xDC00 + (c & 0x3FF)));
        }
        else
            units.push_back(c > 0x10FFFF ? uint16_t(0xFFFD) : uint16_t(c));
    }
}

// The first state holds the untagged format and is never popped, so there is always a current
// state.
TextFormatStack::TextFormatStack(unsigned style, uint32_t color, int size)
{
    TextFormatState first;
    first.style = style;
    first.color = color;
    first.size = size;
    m_States.push_back(first);
}

// A closing change drops the top state whatever its kind. That is correct only because
// ParseRichTextFormat emits a closing tag solely for the innermost open one.
void TextFormatStack::Apply(const TextFormatChange& change)
{
    if (change.flags & TextFormatChange::kClosing)
    {
        if (m_States.size() > 1)
            m_States.pop_back();
        return;
    }
    TextFormatState next = m_States.back();
    // The tag flags go into the style unchanged, so kBold and kItalic must have the values of the
    // style bits. Styles add up: italic inside bold gives both.
    next.style |= unsigned(change.flags & (TextFormatChange::kBold | TextFormatChange::kItalic));
    if (change.flags & TextFormatChange::kColor)
        next.color = change.color;
    if (change.flags & TextFormatChange::kSize)
        next.size = change.size;
    if (change.flags & TextFormatChange::kMaterial)
        next.materialIndex = change.materialIndex;
    m_States.push_back(next);
}

// Returns changes in ascending position, as LayOut needs. Unknown, malformed or wrongly nested
// tags produce no change and remain ordinary text; an opening tag without a closing one stays in
// force to the end.
std::vector<TextFormatChange> ParseRichTextFormat(const uint16_t* text, int length)
{
    std::vector<TextFormatChange> changes;
    std::vector<int> open; // flags of the open tags, innermost last
    for (int i = 0; i < length; ++i)
    {
        if (text[i] != '<')
            continue;
        TextFormatChange change;
        change.position = i;
        int end = -1;
        std::string value;
        if (MatchesTag(text, length, i, "<b>") || MatchesTag(text, length, i, "<i>"))
        {
            change.flags = text[i + 1] == 'b' || text[i + 1] == 'B' ? TextFormatChange::kBold
                                                                     : TextFormatChange::kItalic;
            end = i + 3;
        }
        else if (MatchesTag(text, length, i, "<size=") && TagValue(text, length, i + 6, &value, &end) &&
                 ParseTagInt(value, &change.size))
            change.flags = TextFormatChange::kSize;
        else if (MatchesTag(text, length, i, "<color=") && TagValue(text, length, i + 7, &value, &end) &&
                 ParseHexColor(value, &change.color))
            change.flags = TextFormatChange::kColor;
        else if (MatchesTag(text, length, i, "<material=") && TagValue(text, length, i + 10, &value, &end) &&
                 ParseTagInt(value, &change.materialIndex))
            change.flags = TextFormatChange::kMaterial;
        else
        {
            int kind = MatchesTag(text, length, i, "</b>")          ? TextFormatChange::kBold
                       : MatchesTag(text, length, i, "</i>")        ? TextFormatChange::kItalic
                       : MatchesTag(text, length, i, "</size>")     ? TextFormatChange::kSize
                       : MatchesTag(text, length, i, "</color>")    ? TextFormatChange::kColor
                       : MatchesTag(text, length, i, "</material>") ? TextFormatChange::kMaterial
                                                                    : 0;
            // In "<b><i></b>" the innermost open tag is italic, so "</b>" is not accepted and is
            // laid out as text.
            if (kind == 0 || open.empty() || open.back() != kind)
                continue;
            open.pop_back();
            const int tagLength = kind == TextFormatChange::kBold || kind == TextFormatChange::kItalic ? 4
                                  : kind == TextFormatChange::kSize                                   ? 7
                                  : kind == TextFormatChange::kColor                                  ? 8
                                                                                                      : 11;
            change.flags = kind | TextFormatChange::kClosing;
            change.skipCount = tagLength;
            changes.push_back(change);
            // The loop's own step adds the last unit, so scanning resumes right after the tag.
            i += tagLength - 1;
            continue;
        }
        if (end < 0)
            continue;
        change.skipCount = end - i;
        open.push_back(change.flags);
        changes.push_back(change);
        i = end - 1;
    }
    return changes;
}

Font* GetBuiltinFont()
{
    // Remembers the instance ID rather than a pointer, so the font is fetched again if the ID no
    // longer leads to one.
    static int s_BuiltinFontID = 0;
    if (Font* font = CastToClass<Font>(PPtr<Object>(s_BuiltinFontID).Dereference()))
        return font;
    Font* font = CastToClass<Font>(GetBuiltinResourceManager().GetResource(128, "Arial.ttf"));
    s_BuiltinFontID = font ? font->GetInstanceID() : 0;
    return font;
}

namespace
{
void LayOut(GeneratedText& out, const uint16_t* text, int length, Font& font, int alignment, float tabSize,
            float lineSpacing, bool richText, bool pixelCorrect, uint32_t color, int fontSize, int fontStyle)
{
    std::vector<TextFormatChange> changes;
    if (richText)
        changes = ParseRichTextFormat(text, length);
    // Comes before any metrics or texture coordinates are read. The changes go along because tags
    // alter the size and style the characters are needed in.
    font.RequestCharacters(text, length, fontSize, unsigned(fontStyle), changes.empty() ? nullptr : &changes);

    // Size 0 stands for the font's own size. Line height and tab width come from the base size, so
    // size tags do not alter them.
    const int ownSize = fontSize == 0 ? font.GetFontSize() : fontSize;
    const float lineHeight = font.GetLineSpacing(fontSize) * lineSpacing;
    const float tabWidth = std::max(tabSize, 0.0f) * font.GetCharacterAdvance(' ', ownSize, 0);

    TextFormatStack formats(unsigned(fontStyle), color, fontSize);
    size_t nextChange = 0;
    size_t lineStart = 0; // first vertex of the current line
    float pen = 0.0f, lineTop = 0.0f, widest = 0.0f;
    int lines = 1;
    auto endLine = [&]()
    {
        // Lines are laid out from x 0 to their width; centred lines are
        // centred on x 0 and right-aligned ones end there.
        float shift = alignment == 1 ? -pen * 0.5f : alignment == 2 ? -pen : 0.0f;
        if (pixelCorrect)
            shift = std::floor(shift + 0.5f);
        for (size_t v = lineStart; v < out.positions.size(); ++v)
            out.positions[v].x += shift;
        widest = std::max(widest, pen);
        lineStart = out.positions.size();
    };
    for (int d = 0; d < length; ++d)
    {
        bool skipped = false;
        // A loop, since tags may follow one another directly: in "<b><i>x" the first moves d from
        // 0 to 3, where the second one starts, and that moves it to 6.
        while (nextChange < changes.size() && changes[nextChange].position <= d)
        {
            formats.Apply(changes[nextChange]);
            d += changes[nextChange].skipCount;
            ++nextChange;
            skipped = true;
        }
        if (skipped)
        {
            --d; // the loop's step moves on to the first character after the tag
            continue;
        }
        const uint16_t c = text[d];
        if (c == '\n')
        {
            endLine();
            pen = 0.0f;
            lineTop += lineHeight;
            ++lines;
            continue;
        }
        if (c == '\t')
        {
            // Goes to the next tab stop, always past the pen: with a width of 40, a pen at 25
            // moves to 40 and one at 40 moves to 80.
            if (tabWidth > 0.0f)
                pen = (std::floor(pen / tabWidth) + 1.0f) * tabWidth;
            continue;
        }
        if (c < 32)
            continue;
        const TextFormatState& state = formats.Top();
        // A size of 0, from the base format or from a tag, falls back to the base size.
        const int size = state.size == 0 ? ownSize : state.size;
        const unsigned style = state.style;
        Rectf vert, uv;
        bool flipped = false;
        font.GetCharacterInfo(c, size, style, &vert, &uv, &flipped);
        // A glyph with an empty rectangle gets no quad, but the pen still advances below.
        if (vert.width != 0.0f && vert.height != 0.0f)
        {
            float x0 = pen + vert.x, x1 = x0 + vert.width;
            // Layout y grows downwards while the glyph rectangle's y grows upwards with a negative
            // height. A rectangle with y -2 and height -10 spans lineTop + 2 to lineTop + 12.
            float y0 = lineTop - vert.y, y1 = y0 - vert.height;
            if (pixelCorrect)
            {
                // Each edge is rounded on its own, so the width may change: edges 10.4 and 18.6
                // become 10 and 19.
                x0 = std::floor(x0 + 0.5f);
                x1 = std::floor(x1 + 0.5f);
                y0 = std::floor(y0 + 0.5f);
                y1 = std::floor(y1 + 0.5f);
            }
            const uint32_t base = uint32_t(out.positions.size());
            out.positions.push_back(Vector3f(x0, y0, 0));
            out.positions.push_back(Vector3f(x1, y0, 0));
            out.positions.push_back(Vector3f(x0, y1, 0));
            out.positions.push_back(Vector3f(x1, y1, 0));
            const float u0 = uv.x, u1 = uv.x + uv.width, vTop = uv.y + uv.height, vBottom = uv.y;
            if (flipped)
            {
                // The glyph is stored turned: its top-left is the stored
                // bottom-right, its top-right the stored top-right.
                out.uvs.push_back(Vector2f(u1, vBottom));
                out.uvs.push_back(Vector2f(u1, vTop));
                out.uvs.push_back(Vector2f(u0, vBottom));
                out.uvs.push_back(Vector2f(u0, vTop));
            }
            else
            {
                out.uvs.push_back(Vector2f(u0, vTop));
                out.uvs.push_back(Vector2f(u1, vTop));
                out.uvs.push_back(Vector2f(u0, vBottom));
                out.uvs.push_back(Vector2f(u1, vBottom));
            }
            // Untagged text carries the base colour in its state; multiplying that by itself would
            // darken it, so it is used as it is.
            const ColorRGBA32 quadColor(state.color == color ? color : ModulateColor(color, state.color));
            for (int k = 0; k < 4; ++k)
                out.colors.push_back(quadColor);
            // Vertices run top-left, top-right, bottom-left, bottom-right; both triangles share
            // the diagonal from top-right to bottom-left.
            const uint32_t quad[6] = {base, base + 1, base + 2, base + 2, base + 1, base + 3};
            out.indices.insert(out.indices.end(), quad, quad + 6);
        }
        pen += font.GetCharacterAdvance(c, size, style);
    }
    // The last line has no newline to close it. Empty text still counts as one line, with width 0.
    endLine();
    out.width = widest;
    out.height = float(lines) * lineHeight;
}
} // namespace

// Returns null only when neither the given font nor the built-in one is available. The pointer
// stays valid until the cache is flushed or the entry is evicted, so it should not be held across
// further layouts.
const GeneratedText* GetTextMeshGenerator(const uint16_t* text, int length, Font* font, int anchor, int alignment,
                                          float wrapWidth, float tabSize, float lineSpacing, bool richText,
                                          bool pixelCorrect, ColorRGBA32 color, int fontSize, int fontStyle)
{
    if (!font)
        font = GetBuiltinFont();
    if (!font)
        return nullptr;
    // Done before the lookup, so a static font's request with overrides shares the entry of the
    // one without.
    if (!font->IsDynamic() && (fontSize != 0 || fontStyle != 0))
    {
        WarningString(kOverrideWarning);
        fontSize = 0;
        fontStyle = 0;
    }
    const int frame = GetPlayerLoopFrameCount();
    std::list<CacheEntry>& cache = Cache();
    const int fontID = font->GetInstanceID();
    for (auto it = cache.begin(); it != cache.end(); ++it)
    {
        const CacheEntry& e = *it;
        if (e.fontID == fontID && e.anchor == anchor && e.alignment == alignment && e.wrapWidth == wrapWidth &&
            e.tabSize == tabSize && e.lineSpacing == lineSpacing && e.richText == richText &&
            e.pixelCorrect == pixelCorrect && e.color == color.GetUInt32() && e.fontSize == fontSize &&
            e.fontStyle == fontStyle && int(e.text.size()) == length && std::equal(e.text.begin(), e.text.end(), text))
        {
            // Moves the entry to the front without copying it, which keeps pointers handed out
            // earlier valid.
            cache.splice(cache.begin(), cache, it);
            cache.front().generated.lastUsedFrame = frame;
            return &cache.front().generated;
        }
    }
    CacheEntry entry{std::vector<uint16_t>(text, text + length), fontID, anchor, alignment, wrapWidth, tabSize,
                     lineSpacing, richText, pixelCorrect, color.GetUInt32(), fontSize, fontStyle, GeneratedText()};
    // Laying out may refill the font's texture, which flushes the cache:
    // the entry joins the cache only afterwards.
    LayOut(entry.generated, text, length, *font, alignment, tabSize, lineSpacing, richText, pixelCorrect,
           color.GetUInt32(), fontSize, fontStyle);
    entry.generated.anchor = anchor;
    entry.generated.pixelCorrect = pixelCorrect;
    entry.generated.lastUsedFrame = frame;
    cache.push_front(std::move(entry));
    // Drops entries from the least recently used end; the new one is at the front and survives.
    while (cache.size() > kMaxCachedLayouts)
        cache.pop_back();
    return &cache.front().generated;
}

// Only the text's height enters the offset. Horizontally it is the rectangle's left edge, centre
// or right edge, and how lines sit about that point comes from their alignment.
Vector2f GetTextAnchorOffset(const GeneratedText& text, float x, float y, float width, float height)
{
    // Anchors count row by row from the top left, three to a row: 5 is column 2, row 1, the middle
    // right.
    const int column = text.anchor % 3, row = text.anchor / 3;
    float ox = column == 0 ? x : column == 1 ? x + width * 0.5f : x + width;
    // The middle row centres the block: y 10, height 100 and text height 20 give (20 + 100 - 20) /
    // 2 = 50.
    float oy = row == 0 ? y : row == 1 ? (2.0f * y + height - text.height) * 0.5f : y + height - text.height;
    if (text.pixelCorrect)
    {
        ox = std::floor(ox + 0.5f);
        oy = std::floor(oy + 0.5f);
    }
    return Vector2f(ox, oy);
}

// Every layout pointer returned earlier is invalid after this. It is needed when a font's texture
// is refilled, as cached layouts hold texture coordinates.
void FlushTextMeshCache()
{
    Cache().clear();
}

int GetTextMeshCacheSize()
{
    return int(Cache().size());
}
