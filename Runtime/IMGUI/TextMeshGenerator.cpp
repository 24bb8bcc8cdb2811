/*
 * Turns a string, a font and its layout options into textured quads, cursor positions and one
 * triangle list per material, and caches the result. TextMeshGenerator::Get returns a cached
 * generator with equal inputs or builds a new one. Generate parses the rich text tags, has the
 * font prepare the needed characters, and lets TextLayout place them one by one. The character
 * index ties the results together: character i owns vertices 4i to 4i+3 and cursor i, with one
 * more slot for the end of the text. The cache owns the generators, so a pointer from Get holds
 * only until GarbageCollect or Flush removes its entry.
 */
#include "Runtime/IMGUI/TextMeshGenerator.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/Geometry/Text/TextMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
std::vector<std::unique_ptr<TextMeshGenerator>> s_Cache;
// The font hook is added by the first Get that has a font, and just once.
bool s_FontHookAdded = false;

int CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetFrameCount() : 0;
}

float Snap(float v, bool pixelCorrect)
{
    // Halves go up for negative values too: 2.5 becomes 3 and -2.5 becomes -2.
    return pixelCorrect ? std::floor(v + 0.5f) : v;
}

uint16_t Lower(uint16_t c)
{
    return c >= 'A' && c <= 'Z' ? uint16_t(c - 'A' + 'a') : c;
}

// Writes one character per input unit. Anything beyond ASCII turns into '?', which appears in no
// tag, attribute or colour name and ends a number.
std::string LowerAscii(const uint16_t* s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += char(Lower(s[i]) < 128 ? Lower(s[i]) : '?');
    return out;
}

int HexDigit(uint16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

struct NamedColor
{
    const char* name;
    uint32_t rgba;
};
// Colours are packed as red, green, blue, alpha from the high byte down. Names are in lower case
// because the text is lowered before it is compared.
const NamedColor kColorNames[] = {
    {"red", 0xff0000ff},     {"cyan", 0x00ffffff},      {"blue", 0x0000ffff},    {"darkblue", 0x0000a0ff},
    {"lightblue", 0xadd8e6ff}, {"purple", 0x800080ff},  {"yellow", 0xffff00ff},  {"lime", 0x00ff00ff},
    {"fuchsia", 0xff00ffff}, {"white", 0xffffffff},     {"silver", 0xc0c0c0ff},  {"grey", 0x808080ff},
    {"black", 0x000000ff},   {"orange", 0xffa500ff},    {"brown", 0xa52a2aff},   {"maroon", 0x800000ff},
    {"green", 0x008000ff},   {"olive", 0x808000ff},     {"navy", 0x000080ff},    {"teal", 0x008080ff},
    {"aqua", 0x00ffffff},    {"magenta", 0xff00ffff}};

ColorRGBA32 FromRGBA(uint32_t v)
{
    // For orange, 0xffa500ff, this gives 255, 165, 0 and 255.
    return ColorRGBA32(uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
}

// Values beyond the int range saturate instead of wrapping round.
int ParseInt(const uint16_t* s, int n)
{
    // Parsing stops at the first character that is not part of a number, so "12px" gives 12 and
    // "abc" gives 0.
    std::string text = LowerAscii(s, n);
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return int(std::max<long long>(INT_MIN, std::min<long long>(value, INT_MAX)));
}

float ParseFloat(const uint16_t* s, int n)
{
    std::string text = LowerAscii(s, n);
    return std::strtof(text.c_str(), nullptr);
}

// The value of a tag without surrounding quotes.
void Unquote(const uint16_t*& s, int& n)
{
    // The least length of 3 leaves an empty pair of quotes untouched. A quoted 12 has length 4 and
    // comes out with length 2.
    if (n >= 3 && (s[0] == '"' || s[0] == '\'') && s[n - 1] == s[0])
    {
        ++s;
        n -= 2;
    }
}

int ClampSize(int size)
{
    return std::max(0, std::min(size, kMaxRichTextSize));
}

bool IsLetter(uint16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Reads name=value pairs such as "size=20 x=0.5". A value runs to the next space, even inside
// quotes. A name without '=' right after it is passed over, and an unknown name is skipped
// together with its value.
void ParseQuadAttributes(const uint16_t* s, int n, RichTextFormat& f)
{
    int i = 0;
    while (i < n)
    {
        if (!IsLetter(s[i]))
        {
            ++i;
            continue;
        }
        int nameEnd = i;
        while (nameEnd < n && IsLetter(s[nameEnd]))
            ++nameEnd;
        const std::string name = LowerAscii(s + i, nameEnd - i);
        if (nameEnd >= n || s[nameEnd] != '=')
        {
            i = nameEnd;
            continue;
        }
        int valueEnd = nameEnd + 1;
        while (valueEnd < n && s[valueEnd] != ' ')
            ++valueEnd;
        const uint16_t* value = s + nameEnd + 1;
        int length = valueEnd - nameEnd - 1;
        Unquote(value, length);
        if (name == "color")
        {
            f.color = ParseRichTextColor(value, length);
            // The flag makes ApplyTag take the colour into the state pushed for the quad, from
            // where EmbeddedQuad reads it.
            f.flags |= RichTextFormat::kColor;
        }
        else if (name == "size")
        {
            f.size = ClampSize(ParseInt(value, length));
            // With this flag the quad's size also counts towards the line height, through
            // ReadMarkupSizes.
            f.flags |= RichTextFormat::kSize;
        }
        else if (name == "material")
        {
            f.materialIndex = ParseInt(value, length);
            f.flags |= RichTextFormat::kMaterial;
        }
        else if (name == "x")
            f.quadRect.x = ParseFloat(value, length);
        else if (name == "y")
            f.quadRect.y = ParseFloat(value, length);
        else if (name == "width")
            f.quadRect.width = ParseFloat(value, length);
        else if (name == "height")
            f.quadRect.height = ParseFloat(value, length);
        i = valueEnd;
    }
}
} // namespace

// Takes '#' with 3, 4, 6 or 8 hex digits, or a name from the table in any letter case. Everything
// else gives opaque white, including an empty value, for which s is not read and may be null.
ColorRGBA32 ParseRichTextColor(const uint16_t* s, int n)
{
    if (n > 0 && s[0] == '#')
    {
        const int digits = n - 1;
        if (digits == 3 || digits == 4 || digits == 6 || digits == 8)
        {
            int v[8];
            for (int i = 0; i < digits; ++i)
                if ((v[i] = HexDigit(s[1 + i])) < 0)
                    return ColorRGBA32(255, 255, 255, 255);
            // Starting from 255 makes a colour without alpha digits opaque.
            uint8_t bytes[4] = {255, 255, 255, 255};
            const bool shortForm = digits <= 4;
            const int count = shortForm ? digits : digits / 2;
            // A single digit is doubled by the factor 17, so 8 becomes 0x88. "#f80" gives 255,
            // 136, 0, the same as "#ff8800".
            for (int i = 0; i < count; ++i)
                bytes[i] = shortForm ? uint8_t(v[i] * 17) : uint8_t(v[2 * i] * 16 + v[2 * i + 1]);
            return ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
        }
        return ColorRGBA32(255, 255, 255, 255);
    }
    const std::string name = LowerAscii(s, n);
    for (const NamedColor& c : kColorNames)
        if (name == c.name)
            return FromRGBA(c.rgba);
    return ColorRGBA32(255, 255, 255, 255);
}

// Returns the tags in text order, or nothing at all when they do not nest properly, in which case
// the layout shows the tags as plain text. For "<b>a</b>" the result is a bold entry at 0 with
// length 3 and a closing one at 4 with length 4. A '<' that does not begin a complete known tag is
// left as an ordinary character.
std::vector<RichTextFormat> ParseRichTextMarkup(const uint16_t* text, int length)
{
    std::vector<RichTextFormat> out;
    // Names of the tags still open, innermost last.
    std::vector<std::string> open;
    for (int i = 0; i < length; ++i)
    {
        if (text[i] != '<')
            continue;
        int j = i + 1;
        const bool closing = j < length && text[j] == '/';
        if (closing)
            ++j;
        int nameEnd = j;
        while (nameEnd < length && IsLetter(text[nameEnd]))
            ++nameEnd;
        const std::string name = LowerAscii(text + j, nameEnd - j);
        int flag = 0;
        if (name == "b")
            flag = RichTextFormat::kBold;
        else if (name == "i")
            flag = RichTextFormat::kItalic;
        else if (name == "color")
            flag = RichTextFormat::kColor;
        else if (name == "size")
            flag = RichTextFormat::kSize;
        else if (name == "material")
            flag = RichTextFormat::kMaterial;
        else if (name == "quad")
            flag = RichTextFormat::kQuad;
        else if (name == "x" || name == "y" || name == "width" || name == "height")
            flag = -1;
        else
            continue;
        if (nameEnd >= length)
            continue;
        const uint16_t next = text[nameEnd];
        int end = -1; // index of the closing '>'
        int valueStart = -1;
        if (closing)
        {
            if (next == '>')
                end = nameEnd;
        }
        else if (next == '>' )
            end = nameEnd;
        else if (next == '=' || (next == ' ' && flag == RichTextFormat::kQuad))
        {
            valueStart = nameEnd + 1;
            for (int k = valueStart; k < length; ++k)
                if (text[k] == '>')
                {
                    end = k;
                    break;
                }
        }
        if (end < 0)
            continue;
        if (flag == -1)
            return {}; // attribute names used as tags void the markup
        RichTextFormat f;
        f.start = i;
        f.length = end + 1 - i;
        f.flags = closing ? (flag | RichTextFormat::kClosing) : flag;
        if (closing)
        {
            // A closing tag must match the innermost open one, so "<b><i></b></i>" voids the
            // markup. So does a closing quad tag, as quads are never put on the open list.
            if (open.empty() || open.back() != name)
                return {};
            open.pop_back();
            out.push_back(f);
            i = end;
            continue;
        }
        const uint16_t* value = valueStart >= 0 ? text + valueStart : nullptr;
        int valueLength = valueStart >= 0 ? end - valueStart : 0;
        if (value && next == '=')
            Unquote(value, valueLength);
        switch (flag)
        {
            case RichTextFormat::kColor:
                // A colour tag without a value arrives here as null with length 0 and gives white.
                f.color = ParseRichTextColor(value, valueLength);
                break;
            case RichTextFormat::kSize:
                // Size 0, also the result of a missing value, stands for the font's own size.
                f.size = ClampSize(value ? ParseInt(value, valueLength) : 0);
                break;
            case RichTextFormat::kMaterial:
                f.materialIndex = value ? ParseInt(value, valueLength) : 0;
                break;
            case RichTextFormat::kQuad:
                if (value)
                    ParseQuadAttributes(text + valueStart, end - valueStart, f);
                break;
            default:
                break;
        }
        out.push_back(f);
        if (flag == RichTextFormat::kQuad)
        {
            // A quad is complete in itself.
            RichTextFormat close;
            // The zero-length closing entry sits right after the tag, so SkipTags handles it in
            // the same call and pops the state that the quad pushed.
            close.start = end + 1;
            close.length = 0;
            close.flags = RichTextFormat::kQuad | RichTextFormat::kClosing;
            out.push_back(close);
        }
        else
            open.push_back(name);
        // The loop goes on after the '>', so a '<' inside a tag's value does not start a tag of
        // its own.
        i = end;
    }
    if (!open.empty())
        return {};
    return out;
}

// ---- cache -------------------------------------------------------------------

namespace
{
Font* ResolveFont(Font* font)
{
    return font ? font : GetBuiltinFont();
}

// Cached quads hold texture coordinates and metrics read from a font, so a changed font makes them
// stale. The whole cache goes, whichever font it was.
void FlushOnFontChange(Font*)
{
    TextMeshGenerator::Flush();
}
} // namespace

// Anchor 9 accepts an entry with any anchor and alignment, which suits callers that need neither.
// Floats are compared exactly, and the text comes last because it costs the most.
bool TextMeshGenerator::Matches(int fontID, int anchor, int alignment, float wrapWidth, float tabSize,
                                float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color, int fontSize,
                                int fontStyle, const Utf16Text& text) const
{
    return m_FontID == fontID && (anchor == 9 || (m_Anchor == anchor && m_Alignment == alignment)) &&
           m_WrapWidth == wrapWidth && m_TabSize == tabSize && m_LineSpacing == lineSpacing &&
           m_FontSize == fontSize && m_FontStyle == fontStyle && m_RichText == richText &&
           m_PixelCorrect == pixelCorrect && m_Color == color && m_Text.length() == text.length() &&
           m_Text == text;
}

// The result belongs to the cache and must not be deleted or kept beyond the current use; it is
// null when there is neither a given font nor a built-in one. The options are normalised before
// the search so that equal requests share an entry.
TextMeshGenerator* TextMeshGenerator::Get(const Utf16Text& text, Font* font, int anchor, int alignment,
                                          float wrapWidth, float tabSize, float lineSpacing, bool richText,
                                          bool pixelCorrect, ColorRGBA32 color, int fontSize, int fontStyle)
{
    font = ResolveFont(font);
    if (!font)
        return nullptr;
    if (!s_FontHookAdded)
    {
        AddFontChangedHook(&FlushOnFontChange);
        s_FontHookAdded = true;
    }
    // Alignment 3 follows the anchor's column, as anchors 0 to 8 run through three rows of three:
    // anchor 5 gives 5 % 3 = 2, right aligned.
    if (alignment == 3 && anchor >= 0 && anchor <= 8)
        alignment = anchor % 3;
    if (!font->IsDynamic())
    {
        if (fontSize != 0 || fontStyle != 0)
            KORVA_LOG_AT("Font size and style overrides are only supported for dynamic fonts.", kLogModeWarning, 0);
        // Cleared before the search as well, so a request with overrides finds the entry made
        // without them.
        fontSize = fontStyle = 0;
    }
    const int fontID = font->GetInstanceID();
    for (const std::unique_ptr<TextMeshGenerator>& g : s_Cache)
        if (g->Matches(fontID, anchor, alignment, wrapWidth, tabSize, lineSpacing, richText, pixelCorrect, color,
                       fontSize, fontStyle, text))
        {
            g->MarkUsed();
            return g.get();
        }
    std::unique_ptr<TextMeshGenerator> g(new TextMeshGenerator());
    g->m_FontID = fontID;
    g->m_Anchor = anchor == 9 ? 0 : anchor;
    g->m_Alignment = anchor == 9 ? 0 : alignment;
    g->m_WrapWidth = wrapWidth;
    g->m_TabSize = tabSize;
    g->m_LineSpacing = lineSpacing;
    g->m_RichText = richText;
    g->m_PixelCorrect = pixelCorrect;
    g->m_Color = color;
    g->m_FontSize = fontSize;
    g->m_FontStyle = fontStyle;
    g->m_Text = text;
    g->MarkUsed();
    // The new generator joins the cache after it is built. If the font hook fires while Generate
    // requests characters, Flush then clears the other entries but cannot destroy this one.
    g->Generate();
    s_Cache.push_back(std::move(g));
    return s_Cache.back().get();
}

void TextMeshGenerator::GarbageCollect()
{
    const int frame = CurrentFrame();
    // An entry last used in frame 10 survives frame 15 and goes in frame 16. The loop runs
    // downwards because erasing shifts the entries behind.
    for (size_t i = s_Cache.size(); i-- > 0;)
        if (frame - s_Cache[i]->m_LastUsedFrame > 5)
            s_Cache.erase(s_Cache.begin() + long(i));
}

void TextMeshGenerator::Flush()
{
    // Destroys the generators, so pointers obtained from Get before this call are no longer valid.
    s_Cache.clear();
}

int TextMeshGenerator::GetCacheSize()
{
    return int(s_Cache.size());
}

void TextMeshGenerator::MarkUsed()
{
    m_LastUsedFrame = CurrentFrame();
}

Font* TextMeshGenerator::GetFont() const
{
    // The font is held by instance id rather than by pointer, and Generate and
    // GetCursorIndexAtPosition both allow for a null result.
    return PPtr<Font>(m_FontID).Dereference();
}

// ---- layout ------------------------------------------------------------------

namespace
{
// The markup state at the pen: style bits (1 bold, 2 italic), colour, size
// and material, pushed by each opening tag and popped by its closing tag.
struct TextFormat
{
    unsigned style;
    ColorRGBA32 color;
    // 0 means the font's own size, as in the size passed to the font's lookups.
    int size;
    int material;
};

// What the layout reads of the generator.
struct TextLayoutSettings
{
    // Borrowed from the generator's string, so it must outlive the layout.
    const uint16_t* text;
    int length;
    // 0 turns wrapping off.
    float wrapWidth;
    float tabSize;
    int alignment;
    bool pixelCorrect;
    int fontSize;
};

// Lays a text out one character at a time into its quads and cursor
// positions: tags, line breaks, spaces, tabs and glyphs each have a step,
// lines are wrapped at the last break (or before the glyph that passes the
// wrap width) and aligned when they end.
class TextLayout
{
public:
    // Keeps references to the settings, formats and output vectors, so these must outlive the
    // object. The output vectors must already have their full size of one slot per character plus
    // one, as the steps below write by index and do not grow them.
    TextLayout(Font& font, const TextLayoutSettings& settings, const std::vector<RichTextFormat>& formats,
               const TextFormat& base, float baseline, float lineHeight, std::vector<GUITextureVertex>& vertices,
               std::vector<Vector2f>& cursor, std::vector<int>& materialOf, std::vector<bool>& drawn)
        : m_Font(font), m_Set(settings), m_Formats(formats), m_Stack(1, base), m_Baseline(baseline),
          m_LineHeight(lineHeight), m_Vertices(vertices), m_Cursor(cursor), m_MaterialOf(materialOf), m_Drawn(drawn),
          m_PenY(baseline), m_Kerning(font.GetKerningValues())
    {
        const int ownSize = font.GetFontSize();
        m_OwnSize = ownSize;
        m_BaseSize = settings.fontSize != 0 ? settings.fontSize : ownSize;
        m_Ascent = font.GetAscent();
        // Kerning values are in units of the font's own size: with an own size of 16 and a
        // requested size of 32 they are doubled.
        m_KerningScale = (settings.fontSize != 0 && ownSize != 0) ? float(settings.fontSize) / float(ownSize) : 1.0f;
    }

    // Lays out every character and the end of the text; the text's width
    // and the pen's last line.
    void Run()
    {
        const int n = m_Set.length;
        // The extra round at n acts as a line break. It ends and aligns the last line and gives
        // the end of the text its cursor position.
        for (int i = 0; i <= n; ++i)
        {
            // Markup tags that start here are skipped; their characters sit
            // at the pen and draw nothing. The loop's increment then lands on
            // the first character after them.
            const int skipped = SkipTags(i);
            if (skipped > 0)
            {
                i += skipped - 1;
                continue;
            }
            // Taken before the character moves the pen, so cursor i lies in front of character i.
            // Steps that move the character to another line must correct it.
            m_Cursor[size_t(i)] = Pen();
            const uint16_t c = i == n ? uint16_t('\n') : m_Set.text[i];
            if (c == '\n')
                LineBreak(i);
            else if (c == ' ')
                Space(i);
            else if (c == '\t')
                Tab(i);
            else
                Glyph(i, c);
        }
    }

    float TextWidth() const { return m_TextWidth; }
    float PenY() const { return m_PenY; }

private:
    // Leaves out the baseline shift, so the cursors of the first line have y 0 whatever the
    // largest size in the text is.
    Vector2f Pen() const { return Vector2f(m_PenX, m_PenY - m_Baseline); }

    float Snap(float v) const { return ::Snap(v, m_Set.pixelCorrect); }

    // An empty quad at the pen in the current colour and material.
    void QuadAtPen(int i)
    {
        for (int k = 0; k < 4; ++k)
        {
            // Characters that draw nothing still fill their four vertices, which keeps vertex 4i
            // tied to character i. Their drawn mark stays unset, so Generate gives them no
            // triangles.
            GUITextureVertex& v = m_Vertices[size_t(4 * i + k)];
            v.x = m_PenX;
            v.y = m_PenY;
            v.color = m_Stack.back().color;
        }
        m_MaterialOf[size_t(i)] = m_Stack.back().material;
    }

    // Both ends of the range are included. Quads and cursors have to move together, or a caret
    // would part from its text.
    void ShiftRange(int from, int to, float dx, float dy)
    {
        for (int i = from; i <= to && i <= m_Set.length; ++i)
        {
            for (int k = 0; k < 4; ++k)
            {
                m_Vertices[size_t(4 * i + k)].x += dx;
                m_Vertices[size_t(4 * i + k)].y += dy;
            }
            m_Cursor[size_t(i)].x += dx;
            m_Cursor[size_t(i)].y += dy;
        }
    }

    // Moves a finished line by its alignment (0 left, 1 centre, 2 right)
    // and counts its width into the text's.
    void EndLine(int from, int to, float width)
    {
        float dx = 0;
        // Lines are placed around x = 0: centred ones straddle it and right-aligned ones end at
        // it. With pixel correction a centred width of 101 moves by -50. GetTextOffset later
        // supplies the matching reference point.
        if (m_Set.alignment == 1)
            dx = Snap(-width / 2);
        else if (m_Set.alignment == 2)
            dx = -width;
        if (dx != 0)
            ShiftRange(from, to, dx, 0);
        m_TextWidth = std::max(m_TextWidth, width);
    }

    // The start and width of the new line are left to the caller, because they depend on where the
    // break fell.
    void NewLine()
    {
        m_PenX = 0;
        m_PenY += m_LineHeight;
        m_BreakIndex = -1;
        m_InSpaces = false;
    }

    // The tags that start at i: their formats pushed or popped, their
    // characters put at the pen, an embedded quad drawn; the number of
    // characters they cover.
    int SkipTags(int i)
    {
        int skipped = 0;
        // Adjacent tags are taken in one call, since each start is compared with the position
        // after those already skipped. It relies on the formats being in text order, as
        // m_NextFormat does not go back.
        while (m_NextFormat < m_Formats.size() && m_Formats[m_NextFormat].start == i + skipped)
        {
            const RichTextFormat& f = m_Formats[m_NextFormat++];
            ApplyTag(f);
            const int at = i + skipped;
            for (int j = at; j < at + f.length && j < m_Set.length; ++j)
            {
                m_Cursor[size_t(j)] = Pen();
                QuadAtPen(j);
            }
            // The picture goes on the tag's last character, overwriting the empty quad just put
            // there.
            if ((f.flags & RichTextFormat::kQuad) && !(f.flags & RichTextFormat::kClosing) && f.length > 0)
                EmbeddedQuad(f, std::min(at + f.length - 1, m_Set.length - 1));
            if (f.length > 0)
                skipped += f.length;
        }
        return skipped;
    }

    void ApplyTag(const RichTextFormat& f)
    {
        if (f.flags & RichTextFormat::kClosing)
        {
            // The base format at the bottom must remain, as the other steps read the top of the
            // stack without checking.
            if (m_Stack.size() > 1)
                m_Stack.pop_back();
            return;
        }
        // Starts from a copy of the current state, so nested tags add up: a colour tag inside a
        // bold one keeps the text bold.
        TextFormat top = m_Stack.back();
        if (f.flags & RichTextFormat::kBold)
            top.style |= 1u;
        if (f.flags & RichTextFormat::kItalic)
            top.style |= 2u;
        if (f.flags & RichTextFormat::kColor)
            top.color = f.color;
        if (f.flags & RichTextFormat::kSize)
            top.size = f.size;
        if (f.flags & RichTextFormat::kMaterial)
            top.material = f.materialIndex;
        m_Stack.push_back(top);
    }

    // A quad tag draws its material's rectangle, as high as the ascent at
    // its size, on the tag's last character.
    void EmbeddedQuad(const RichTextFormat& f, int last)
    {
        const int size = f.size != 0 ? f.size : m_BaseSize;
        // With ascent 12, own size 16 and quad size 32 the height is 24.
        const float height = m_OwnSize != 0 ? m_Ascent * float(size) / float(m_OwnSize) : m_Ascent;
        // The width follows the proportions of the texture rectangle, so one of 0.5 by 0.25 is
        // drawn twice as wide as high. A rectangle of height 0 gets width 0 instead of a division
        // by zero.
        const float width = f.quadRect.height != 0 ? height * (f.quadRect.width / f.quadRect.height) : 0;
        const float top = m_PenY + m_Ascent - height, bottom = m_PenY + m_Ascent;
        const float xs[4] = {m_PenX, m_PenX + width, m_PenX + width, m_PenX};
        const float ys[4] = {top, top, bottom, bottom};
        const Rectf& q = f.quadRect;
        const float us[4] = {q.x, q.x + q.width, q.x + q.width, q.x};
        // Texture v grows upwards while y grows downwards, so the top corners take the larger v.
        const float vs[4] = {q.y + q.height, q.y + q.height, q.y, q.y};
        for (int k = 0; k < 4; ++k)
            m_Vertices[size_t(4 * last + k)] = GUITextureVertex{xs[k], ys[k], 0, m_Stack.back().color, us[k], vs[k]};
        // ReadMarkupSizes has already brought the index into 0 to 7.
        m_MaterialOf[size_t(last)] = f.materialIndex;
        m_Drawn[size_t(last)] = true;
        m_PenX += Snap(width);
        m_LineWidth = m_PenX;
    }

    void LineBreak(int i)
    {
        QuadAtPen(i);
        // The break character belongs to the line it ends, so its quad and cursor are aligned with
        // it. Spaces at the end of the line are not in m_LineWidth and do not push centred or
        // right-aligned text aside.
        EndLine(m_LineStart, i, m_LineWidth);
        m_LineWidth = 0;
        m_LineStart = i + 1;
        NewLine();
    }

    // A space is a break opportunity; a run of spaces does not count into
    // the width of the line it ends.
    void Space(int i)
    {
        const TextFormat& format = m_Stack.back();
        QuadAtPen(i);
        // Only the first space of a run records the width, which is the line without its trailing
        // spaces. For "ab  cd" with every advance 10, the break width is 20, while the break index
        // 4 and break x 40 lie behind the second space.
        if (!m_InSpaces)
            m_BreakWidth = m_LineWidth;
        m_InSpaces = true;
        m_PenX += Snap(m_Font.GetCharacterAdvance(' ', format.size, format.style));
        m_BreakIndex = i + 1;
        m_BreakX = m_PenX;
    }

    // A tab moves the pen to the next stop, on a new line when that passes
    // the wrap width; a tab size of 0, infinity or NaN has no next stop and
    // the pen stays.
    void Tab(int i)
    {
        // With tab size 20 a pen at 25 goes to 40, and a pen exactly at 20 also goes to 40.
        const float next = m_Set.tabSize * (std::floor(m_PenX / m_Set.tabSize) + 1);
        const bool usableTab = std::isfinite(next);
        float stop = usableTab ? next : m_PenX;
        // A tab that is first on its line stays there even if it is too wide, as moving it would
        // leave an empty line behind.
        if (m_Set.wrapWidth != 0 && stop > m_Set.wrapWidth && i > m_LineStart)
        {
            EndLine(m_LineStart, i - 1, m_LineWidth);
            m_LineStart = i;
            NewLine();
            // Run stored the cursor at the old pen, before the tab moved to the new line.
            m_Cursor[size_t(i)] = Pen();
            stop = usableTab ? m_Set.tabSize : m_PenX;
            m_TextWidth = std::max(m_TextWidth, stop);
        }
        QuadAtPen(i);
        m_PenX = stop;
        // Unlike spaces, a tab counts towards the width of its line, and it is a place to break as
        // well.
        m_LineWidth = stop;
        m_InSpaces = false;
        m_BreakIndex = i + 1;
        m_BreakX = m_PenX;
        m_BreakWidth = m_LineWidth;
    }

    void Glyph(int i, uint16_t c)
    {
        const TextFormat& format = m_Stack.back();
        Rectf vert, uv;
        bool flipped = false;
        m_Font.GetCharacterInfo(c, format.size, format.style, &vert, &uv, &flipped);
        float advance = m_Font.GetCharacterAdvance(c, format.size, format.style);
        // Rounding the advance and the rectangle keeps the pen and the glyph's edges on whole
        // units.
        if (m_Set.pixelCorrect)
        {
            advance = ::Snap(advance, true);
            vert = Rectf(::Snap(vert.x, true), ::Snap(vert.y, true), ::Snap(vert.width, true),
                         ::Snap(vert.height, true));
        }
        // Kerning comes before the corners are worked out, as it moves the pen that they are
        // measured from.
        Kern(c);
        const float x0 = m_PenX + vert.x, x1 = m_PenX + vert.x + vert.width;
        // The font's y runs against the pen's, which grows with each line, so the rectangle is
        // subtracted.
        const float y0 = m_PenY - vert.y, y1 = m_PenY - (vert.y + vert.height);
        const float u0 = uv.x, u1 = uv.x + uv.width, vTop = uv.y + uv.height, vBottom = uv.y;
        GUITextureVertex* q = &m_Vertices[size_t(4 * i)];
        // Corners top left, top right, bottom right, bottom left; a glyph
        // stored turned has its top left at the stored bottom right.
        const float us[4] = {flipped ? u1 : u0, u1, flipped ? u0 : u1, u0};
        const float vs[4] = {flipped ? vBottom : vTop, vTop, flipped ? vTop : vBottom, vBottom};
        const float xs[4] = {x0, x1, x1, x0};
        const float ys[4] = {y0, y0, y1, y1};
        for (int k = 0; k < 4; ++k)
            q[k] = GUITextureVertex{xs[k], ys[k], 0, format.color, us[k], vs[k]};
        m_MaterialOf[size_t(i)] = format.material;
        m_Drawn[size_t(i)] = true;
        // A glyph that exactly fits stays. The quad is already placed at this point, so Wrap
        // shifts it together with the rest of the word, and the advance below is then added on the
        // new line.
        if (m_Set.wrapWidth != 0 && m_PenX + advance > m_Set.wrapWidth)
            Wrap(i);
        m_PenX += advance;
        m_LineWidth = m_PenX;
        m_InSpaces = false;
        m_PreviousGlyph = c;
    }

    // The font's kerning between the previous glyph and this one, by their
    // low bytes, scaled to the requested size.
    void Kern(uint16_t c)
    {
        if (m_Kerning.empty() || m_PreviousGlyph < 0)
            return;
        const std::pair<uint16_t, uint16_t> key(uint16_t(m_PreviousGlyph & 0xff), uint16_t(c & 0xff));
        // The first matching pair wins; a pair without an entry leaves the pen alone.
        for (const KerningValue& k : m_Kerning)
            if (uint16_t(k.first.first & 0xff) == key.first && uint16_t(k.first.second & 0xff) == key.second)
            {
                m_PenX += Snap(k.second * m_KerningScale);
                return;
            }
    }

    // The glyph at i passes the wrap width: the line ends at its last break
    // and what follows moves down, or, with no break in the line, the glyph
    // starts the next line alone.
    void Wrap(int i)
    {
        // In "ab  cd" with every advance 10 and a wrap width of 50, the d at pen 50 does not fit.
        // The line ends at width 20, c and d move left by 40 and down one line, and the pen goes
        // from 50 to 10, in front of d.
        if (m_BreakIndex > m_LineStart)
        {
            EndLine(m_LineStart, m_BreakIndex - 1, m_BreakWidth);
            ShiftRange(m_BreakIndex, i, -m_BreakX, m_LineHeight);
            m_PenX -= m_BreakX;
            m_PenY += m_LineHeight;
            m_LineStart = m_BreakIndex;
            m_LineWidth = m_PenX;
            // The break has been spent; using it again would split at a place that is now the
            // start of the line.
            m_BreakIndex = -1;
        }
        else if (i > m_LineStart)
        {
            EndLine(m_LineStart, i - 1, m_PenX);
            ShiftRange(i, i, -m_PenX, m_LineHeight);
            m_PenX = 0;
            m_PenY += m_LineHeight;
            m_LineStart = i;
            m_BreakIndex = -1;
        }
    }

    Font& m_Font;
    const TextLayoutSettings& m_Set;
    const std::vector<RichTextFormat>& m_Formats;
    // Starts with the base format and holds at least that entry.
    std::vector<TextFormat> m_Stack;
    const float m_Baseline;
    const float m_LineHeight;
    std::vector<GUITextureVertex>& m_Vertices;
    std::vector<Vector2f>& m_Cursor;
    std::vector<int>& m_MaterialOf;
    std::vector<bool>& m_Drawn;
    float m_PenX = 0;
    float m_PenY = 0;
    // Width of the current line without trailing spaces, whereas m_PenX includes them.
    float m_LineWidth = 0;
    float m_TextWidth = 0;
    int m_LineStart = 0;
    // Index of the first character after the line's last break opportunity, or -1 if there is none
    // yet.
    int m_BreakIndex = -1;
    // The line's width if it ends at that break, without the spaces before it.
    float m_BreakWidth = 0;
    // Pen x just behind the break, and so the distance by which the text after it moves left when
    // wrapped.
    float m_BreakX = 0;
    bool m_InSpaces = false;
    // -1 until the first glyph, which therefore gets no kerning.
    int m_PreviousGlyph = -1;
    size_t m_NextFormat = 0;
    const KerningValueList& m_Kerning;
    int m_OwnSize = 0;
    int m_BaseSize = 0;
    float m_Ascent = 0;
    float m_KerningScale = 1.0f;
};

// The largest size the text's markup asks for, and its material count;
// material indices out of range are warned about and set to 0.
int ReadMarkupSizes(std::vector<RichTextFormat>& formats, int ownSize, int* maxSize)
{
    // One material exists even without markup. Index 2 raises the count to 3, so index lists are
    // made for the unused indices below it too.
    int materialCount = 1;
    for (RichTextFormat& f : formats)
    {
        if (f.flags & RichTextFormat::kClosing)
            continue;
        if (f.flags & RichTextFormat::kSize)
            *maxSize = std::max(*maxSize, f.size != 0 ? f.size : ownSize);
        if (f.flags & (RichTextFormat::kMaterial | RichTextFormat::kQuad))
        {
            if (f.materialIndex > 7 || f.materialIndex < 0)
            {
                char message[96];
                std::snprintf(message, sizeof(message), "Only %d materials are allowed per TextMesh.", 8);
                KORVA_LOG_AT(message, kLogModeWarning, 0);
                // Corrected in the caller's list, because the layout later reads the index from
                // there.
                f.materialIndex = 0;
            }
            materialCount = std::max(materialCount, f.materialIndex + 1);
        }
    }
    return materialCount;
}

// Every size and style the text asks for is put in the font before layout.
void RequestMarkupCharacters(Font& font, const uint16_t* text, int n, const std::vector<RichTextFormat>& formats,
                             int fontSize, int fontStyle)
{
    // The plain size and style come first, then a request for each tag that changes them. Each
    // request covers the whole text and not just the part inside the tag.
    font.RequestCharacters(text, n, fontSize, unsigned(fontStyle));
    for (const RichTextFormat& f : formats)
        if (!(f.flags & RichTextFormat::kClosing) &&
            (f.flags & (RichTextFormat::kSize | RichTextFormat::kBold | RichTextFormat::kItalic)))
        {
            const unsigned style = unsigned(fontStyle) | ((f.flags & RichTextFormat::kBold) ? 1u : 0u) |
                                   ((f.flags & RichTextFormat::kItalic) ? 2u : 0u);
            font.RequestCharacters(text, n, (f.flags & RichTextFormat::kSize) ? f.size : fontSize, style);
        }
}
} // namespace

void TextMeshGenerator::Generate()
{
    Font* font = GetFont();
    // Indices are 16 bits wide, and the n + 1 slots take four vertices each. The limit must
    // therefore not exceed 16383, where the last vertex is 4 * 16383 + 3 = 65535.
    const int n = std::min(m_Text.length(), kMaxGeneratedCharacters);
    const uint16_t* text = m_Text.text();
    m_Vertices.assign(size_t(4 * (n + 1)), GUITextureVertex{0, 0, 0, m_Color, 0, 0});
    m_Cursor.assign(size_t(n + 1), Vector2f(0, 0));
    std::vector<int> materialOf(size_t(n + 1), 0);
    std::vector<bool> drawn(size_t(n + 1), false);
    m_SubMeshes.clear();
    m_TextRect = Rectf();
    if (!font)
    {
        // One empty list keeps Render from drawing, while the cursors remain at the origin and can
        // still be queried.
        m_SubMeshes.resize(1);
        return;
    }

    std::vector<RichTextFormat> formats;
    if (m_RichText)
        formats = ParseRichTextMarkup(text, n);
    const int ownSize = font->GetFontSize();
    int maxSize = m_FontSize != 0 ? m_FontSize : ownSize;
    // Has to run before the layout: it corrects the material indices and finds the largest size,
    // from which the baseline and line height follow.
    const int materialCount = ReadMarkupSizes(formats, ownSize, &maxSize);
    RequestMarkupCharacters(*font, text, n, formats, m_FontSize, m_FontStyle);

    const bool pc = m_PixelCorrect;
    float baseline = 0;
    if (ownSize != 0)
        baseline = Snap((float(maxSize) / float(ownSize) - 1.0f) * font->GetAscent(), pc);
    // One height serves the whole text, taken from the largest size, so a single large word spaces
    // out the other lines too.
    const float lineHeight = Snap(font->GetLineSpacing(maxSize) * m_LineSpacing, pc);

    const TextLayoutSettings settings{text, n, m_WrapWidth, m_TabSize, m_Alignment, pc, m_FontSize};
    TextLayout layout(*font, settings, formats, TextFormat{unsigned(m_FontStyle), m_Color, m_FontSize, 0}, baseline,
                      lineHeight, m_Vertices, m_Cursor, materialOf, drawn);
    layout.Run();

    const float width = Snap(layout.TextWidth(), pc);
    float x = 0;
    // Mirrors the shift in EndLine, so the rectangle covers the lines where they were placed.
    if (m_Alignment == 2)
        x = -width;
    else if (m_Alignment == 1)
        x = Snap(-width / 2, pc);
    // The closing line break has moved the pen below the last line, so two lines of height 20 give
    // 40.
    m_TextRect = Rectf(x, 0, width, layout.PenY() - baseline);

    m_SubMeshes.assign(size_t(materialCount), std::vector<uint16_t>());
    for (int i = 0; i <= n; ++i)
    {
        // Spaces, tabs, breaks and tags keep their vertices but add no triangles.
        if (!drawn[size_t(i)])
            continue;
        const uint16_t b = uint16_t(4 * i);
        // Two triangles, corners 1, 2, 0 and 2, 3, 0, make up the quad.
        const uint16_t tri[6] = {uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3), b};
        std::vector<uint16_t>& list = m_SubMeshes[size_t(std::min(materialOf[size_t(i)], materialCount - 1))];
        list.insert(list.end(), tri, tri + 6);
    }
}

// ---- queries -----------------------------------------------------------------

Vector2f TextMeshGenerator::GetTextOffset(const Rectf& r) const
{
    // An anchor outside 0 to 8 has no row or column, and the text stays at the origin.
    if (m_Anchor < 0 || m_Anchor > 8)
        return Vector2f(0, 0);
    const int column = m_Anchor % 3, row = m_Anchor / 3;
    float x = column == 0 ? r.x : column == 1 ? r.x + r.width / 2 : r.x + r.width;
    const float h = m_TextRect.height;
    // Anchor 4 in a rect of 100 by 50 at the origin with a text 20 high gives x 50 and y (0 + 50 -
    // 20) / 2 = 15.
    float y = row == 0 ? r.y : row == 1 ? (r.y + (r.y + r.height) - h) / 2 : r.y + r.height - h;
    // The mesh's own x already carries the alignment; the anchor column
    // picks the reference point.
    if (m_PixelCorrect)
    {
        x = std::floor(x + 0.5f);
        y = std::floor(y + 0.5f);
    }
    return Vector2f(x, y);
}

Vector2f TextMeshGenerator::GetCursorPosition(const Rectf& rect, int index) const
{
    const int last = int(m_Cursor.size()) - 1;
    // An index out of range goes to the nearest end. The last entry is the position behind the
    // text.
    index = std::max(0, std::min(index, last));
    const Vector2f offset = GetTextOffset(rect);
    return last < 0 ? offset : offset + m_Cursor[size_t(index)];
}

// Searches by halving, as cursors run in reading order, down the lines and rightwards within a
// line. A cursor's line covers y from its own up to, but not including, one line height below it.
int TextMeshGenerator::GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const
{
    const int n = int(m_Cursor.size()) - 1;
    if (n < 0)
        return 0;
    const Vector2f p = point - GetTextOffset(rect);
    Font* font = GetFont();
    // Without a font the height is 0, so no line can match and the search ends at the last cursor
    // whose y is not below the point.
    const float h = Snap(font ? font->GetLineSpacing(m_FontSize) : 0, m_PixelCorrect);
    int lo = 0, hi = n;
    while (lo <= hi)
    {
        const int m = (lo + hi) / 2;
        const Vector2f& c = m_Cursor[size_t(m)];
        if (c.y <= p.y - h)
            lo = m + 1;
        else if (c.y > p.y)
            hi = m - 1;
        else
        {
            // A neighbour on another line is replaced by a far-off x, so the first and last
            // positions of a line also take points beyond its ends.
            const float rightX = m < n && m_Cursor[size_t(m + 1)].y == c.y ? m_Cursor[size_t(m + 1)].x : 10000;
            const float leftX = m > 0 && m_Cursor[size_t(m - 1)].y == c.y ? m_Cursor[size_t(m - 1)].x : -10000;
            // The boundary lies halfway between two cursors. With cursors at x 0, 10 and 20, the
            // middle one takes points from 5 to 15.
            if (p.x > (c.x + rightX) / 2)
                lo = m + 1;
            else if (p.x >= (c.x + leftX) / 2)
                return m;
            else
                hi = m - 1;
        }
    }
    // Without a direct hit, hi is the last position before the point. Above the text it has
    // dropped to -1 and becomes 0.
    return std::max(hi, 0);
}

void TextMeshGenerator::Render(const VertexChannelMap& channels)
{
    // Done before the early return, so a text without visible glyphs is also kept in the cache
    // while it is in use.
    MarkUsed();
    if (m_SubMeshes.empty() || m_SubMeshes[0].empty())
        return;
    // Draws the first material's triangles; the remaining lists are available through
    // GetSubMeshes.
    DrawGUIVertices(m_Vertices.data(), int(m_Vertices.size()), m_SubMeshes[0].data(), int(m_SubMeshes[0].size()),
                    channels);
}

namespace
{
// A text mesh's layout: the cached generator's quads of every material as
// one triangle list, in font pixels.
bool LayOutTextMesh(const uint16_t* text, int length, Font* font, int anchor, int alignment, float tabSize,
                    float lineSpacing, bool richText, ColorRGBA32 color, int fontSize, int fontStyle,
                    GeneratedText& out, Vector2f& anchorOffset)
{
    // Asks for no wrapping and no pixel correction. The generator is the cache's property, so its
    // data is copied into the output before returning.
    TextMeshGenerator* generator = TextMeshGenerator::Get(Utf16Text(text, length), font, anchor, alignment, 0.0f,
                                                          tabSize, lineSpacing, richText, false, color, fontSize,
                                                          fontStyle);
    if (!generator)
        return false;
    const std::vector<GUITextureVertex>& vertices = generator->GetVertices();
    out.positions.resize(vertices.size());
    out.uvs.resize(vertices.size());
    out.colors.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        out.positions[i] = Vector3f(vertices[i].x, vertices[i].y, vertices[i].z);
        out.uvs[i] = Vector2f(vertices[i].u, vertices[i].v);
        out.colors[i] = vertices[i].color;
    }
    // The lists can be joined without changing the indices, as they refer to the same vertex
    // array.
    out.indices.clear();
    for (const std::vector<uint16_t>& subMesh : generator->GetSubMeshes())
        out.indices.insert(out.indices.end(), subMesh.begin(), subMesh.end());
    const Vector2f size = generator->GetSize();
    out.width = size.x;
    out.height = size.y;
    out.anchor = anchor;
    // The negative width and doubled height turn the rect calculation into an offset that moves
    // the anchor point to the origin. A text of 40 by 10 gives (0, 0) for anchor 0, (-20, 5) for
    // anchor 4 and (-40, 10) for anchor 8.
    anchorOffset = generator->GetTextOffset(Rectf(0.0f, 0.0f, -size.x, 2.0f * size.y));
    return true;
}
} // namespace

void InstallTextMeshLayout()
{
    SetTextMeshLayoutFunction(&LayOutTextMesh);
}
