#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class Font;

// A UTF-16 copy of a UTF-8 text. Characters outside the basic plane become
// two units; bytes that are not valid UTF-8 become U+FFFD.
struct Utf16Text
{
    Utf16Text() = default;
    explicit Utf16Text(const std::string& utf8);
    // A copy of `length` code units: GUI texts never borrow their source,
    // so a managed string may move or be collected after the call.
    Utf16Text(const uint16_t* source, int length) : units(source, source + (source && length > 0 ? length : 0)) {}
    std::vector<uint16_t> units;
    const uint16_t* text() const { return units.data(); }
    int length() const { return int(units.size()); }
    bool empty() const { return units.empty(); }
    bool operator==(const Utf16Text& other) const { return units == other.units; }
};

// One change of format in a rich text: from `position` on, `skipCount`
// characters (the markup tag) are not drawn, and the flagged fields apply
// until the matching closing change.
struct TextFormatChange
{
    enum Flags
    {
        kBold = 1 << 0,
        kItalic = 1 << 1,
        kColor = 1 << 2,
        kSize = 1 << 3,
        kMaterial = 1 << 4,
        kClosing = 1 << 15
    };
    int position = 0;
    int skipCount = 0;
    uint32_t color = 0xFFFFFFFFu;
    int size = 0;
    int materialIndex = 0;
    int flags = 0;
};

// The format in effect at one point of a rich text.
struct TextFormatState
{
    unsigned style = 0;
    uint32_t color = 0xFFFFFFFFu;
    int size = 0;
    int materialIndex = 0;
    float extra[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

// The stack of formats while a rich text is walked; the first state is the
// request's own and is never popped.
class TextFormatStack
{
public:
    TextFormatStack(unsigned style, uint32_t color, int size);
    const TextFormatState& Top() const { return m_States.back(); }
    // Pushes a state changed by `change`, or pops for a closing change.
    void Apply(const TextFormatChange& change);

private:
    std::vector<TextFormatState> m_States;
};

// The format changes of the markup tags in `text` ("<b>", "<i>",
// "<size=N>", "<color=#RRGGBB>" or "#RRGGBBAA", "<material=N>" and their
// closing forms). A tag that does not parse, or closes nothing open, is
// ordinary text.
std::vector<TextFormatChange> ParseRichTextFormat(const uint16_t* text, int length);

// A laid-out text: glyph quads (four vertices, six indices each) in font
// pixels with y growing downward, and the size of the text.
struct GeneratedText
{
    std::vector<Vector3f> positions;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<uint32_t> indices;
    float width = 0.0f;
    float height = 0.0f;
    int anchor = 0;
    bool pixelCorrect = false;
    int lastUsedFrame = 0;
};

// Lays a text out, or answers from the cache of earlier layouts made with
// the same arguments. A null font means the built-in font. Null when there
// is no font at all. Lines break only at new lines: the wrap width is part
// of the cache key but this layout does not wrap (text meshes pass 0).
const GeneratedText* GetTextMeshGenerator(const uint16_t* text, int length, Font* font, int anchor, int alignment,
                                          float wrapWidth, float tabSize, float lineSpacing, bool richText,
                                          bool pixelCorrect, ColorRGBA32 color, int fontSize, int fontStyle);

// Where the text goes inside a rectangle for its anchor.
Vector2f GetTextAnchorOffset(const GeneratedText& text, float x, float y, float width, float height);

// Forgets every cached layout.
void FlushTextMeshCache();
int GetTextMeshCacheSize();

// The built-in font resource "Arial.ttf", looked up once.
Font* GetBuiltinFont();
