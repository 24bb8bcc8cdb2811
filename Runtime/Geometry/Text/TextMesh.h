#pragma once

#include <string>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Geometry/Text/Font.h"

class Mesh;
struct GeneratedText;

// The GUI's text generator as text meshes use it, installed by the GUI at
// start-up: lays the text out (no wrapping, no pixel correction) into `out`
// as glyph quads in font pixels, y growing downward, with the text's width
// and height, and gives the generator's anchor offset for the rectangle
// (0, 0, -width, 2 height). False when there is no font to lay out with.
// Without it text meshes use the geometry's own text layout.
typedef bool (*TextMeshLayoutFunction)(const uint16_t* text, int length, Font* font, int anchor, int alignment,
                                       float tabSize, float lineSpacing, bool richText, ColorRGBA32 color,
                                       int fontSize, int fontStyle, GeneratedText& out, Vector2f& anchorOffset);
void SetTextMeshLayoutFunction(TextMeshLayoutFunction layout);

// A text shown in the scene: lays its text out with its font and hands the
// glyph quads, as a hidden mesh of its own, to the game object's mesh
// renderer. Layout y grows downward; the mesh's y grows upward.
class TextMesh : public Korva::Component
{
    DECLARE_OBJECT_CLASS(TextMesh, Korva::Component, 102, "TextMesh", false)
public:
    TextMesh(MemLabel label, ObjectCreationMode mode);
    ~TextMesh() override;
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void PostLoad(int mode) override;

    Mesh* GetMesh();
    Font* GetFont() const;
    void ApplyToMesh();
    void AttachMeshToRenderer();

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text);
    PPtr<Font> GetFontReference() const { return m_Font; }
    void SetFont(PPtr<Font> font);
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size);
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style);
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment);
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor);
    float GetOffsetZ() const { return m_OffsetZ; }
    void SetOffsetZ(float offset);
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float size);
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing);
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size);
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool richText);
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color);

    // Every live text mesh lays its text out again (after a font changed).
    static void ApplyToAllTextMeshes();

private:
    // Stores a changed value and lays the text out again; an equal value
    // changes nothing.
    template <class T> void Change(T& field, const T& value);

    std::string m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ = 0.0f;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    bool m_RichText = true;
    int m_MeshID = 0;
};
