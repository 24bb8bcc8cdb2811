#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Geometry/Text/TextLayout.h"
#include "Runtime/IMGUI/DrawGUITexture.h"

class Font;

// The largest size a size tag of rich text may ask for. Rich text can come
// from outside (a server message, a chat line), so a tag asking for a huge
// size is cut to this before any glyph is rasterised.
const int kMaxRichTextSize = 512;
// At most this many characters are laid out (4 vertices each, plus the end
// marker's quad, stay below 65536).
const int kMaxGeneratedCharacters = 16382;

// One markup tag of a rich text, in text order.
struct RichTextFormat
{
    enum Flags
    {
        kBold = 1,
        kItalic = 2,
        kColor = 4,
        kSize = 8,
        kMaterial = 16,
        kQuad = 32,
        kClosing = 0x8000
    };
    int start = 0;
    int length = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int size = 0;
    int materialIndex = 0;
    Rectf quadRect = Rectf(0, 0, 1, 1);
    int flags = 0;
};

// The tags of a rich text. Empty when the markup is void (a mismatched or
// unclosed tag): then the text shows with its tags as plain characters.
std::vector<RichTextFormat> ParseRichTextMarkup(const uint16_t* text, int length);
// A markup colour value: "#" with 3, 4, 6 or 8 hex digits or a colour name;
// anything else is white.
ColorRGBA32 ParseRichTextColor(const uint16_t* value, int length);

// One cached text layout and its geometry: a quad per character (the
// character's four vertices, 4 x index), gathered into one triangle list
// per material.
class TextMeshGenerator
{
public:
    // The cached generator for these inputs, made on a miss. Anchor 9
    // matches any anchor and alignment. Alignment 3 takes the anchor's
    // column. Null when there is no font.
    static TextMeshGenerator* Get(const Utf16Text& text, Font* font, int anchor, int alignment, float wrapWidth,
                                  float tabSize, float lineSpacing, bool richText, bool pixelCorrect,
                                  ColorRGBA32 color, int fontSize, int fontStyle);
    // Drops generators unused for more than 5 frames.
    static void GarbageCollect();
    static void Flush();
    static int GetCacheSize();

    Vector2f GetTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    int GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const;
    Vector2f GetSize() const { return Vector2f(m_TextRect.width, m_TextRect.height); }
    const Rectf& GetTextRect() const { return m_TextRect; }
    Font* GetFont() const;
    int GetAnchor() const { return m_Anchor; }

    const std::vector<GUITextureVertex>& GetVertices() const { return m_Vertices; }
    const std::vector<std::vector<uint16_t>>& GetSubMeshes() const { return m_SubMeshes; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_Cursor; }
    // Draws the first material's triangles with the device's current pass at
    // the origin of the view matrix, and marks the generator used.
    void Render(const VertexChannelMap& channels);
    void MarkUsed();

private:
    void Generate();
    bool Matches(int fontID, int anchor, int alignment, float wrapWidth, float tabSize, float lineSpacing,
                 bool richText, bool pixelCorrect, ColorRGBA32 color, int fontSize, int fontStyle,
                 const Utf16Text& text) const;

    float m_WrapWidth = 0;
    int m_Anchor = 0;
    int m_Alignment = 0;
    float m_LineSpacing = 1;
    float m_TabSize = 16;
    bool m_RichText = false;
    int m_FontID = 0;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    ColorRGBA32 m_Color;
    bool m_PixelCorrect = false;
    Utf16Text m_Text;
    Rectf m_TextRect;
    std::vector<GUITextureVertex> m_Vertices;
    std::vector<std::vector<uint16_t>> m_SubMeshes;
    std::vector<Vector2f> m_Cursor;
    int m_LastUsedFrame = 0;
};

// Lets text meshes lay their text out with this generator and its cache.
void InstallTextMeshLayout();
