#pragma once

#include <string>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Geometry/Text/TextLayout.h"

class Font;
class Texture;
class Texture2D;
class TextMeshGenerator;
struct GUIState;
namespace Korva
{
class Material;
}

// Hide flags of the GUI's own engine objects (materials, the clip texture).
const int kGUIHideFlags = 13;

struct RectOffset
{
    int m_Left = 0;
    int m_Right = 0;
    int m_Top = 0;
    int m_Bottom = 0;

    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }

    Rectf Remove(const Rectf& r) const
    {
        return Rectf(r.x + m_Left, r.y + m_Top, r.width - m_Left - m_Right, r.height - m_Top - m_Bottom);
    }
    Rectf Add(const Rectf& r) const
    {
        return Rectf(r.x - m_Left, r.y - m_Top, r.width + m_Left + m_Right, r.height + m_Top + m_Bottom);
    }
};

struct GUIStyleState
{
    // The background texture's instance id, 0 for none.
    int m_Background = 0;
    ColorRGBAf m_TextColor = ColorRGBAf(0, 0, 0, 1);

    Texture* GetBackground() const;

    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        PPtr<Texture2D> background;
        background.SetInstanceID(m_Background);
        transfer.Transfer(background, "m_Background");
        m_Background = background.GetInstanceID();
        transfer.Transfer(m_TextColor, "m_TextColor");
    }
};

// The content of a GUI call as the native side sees it. The texts are own
// copies, so content made from managed strings stays valid whatever the
// collector does with them.
struct GUIContent
{
    Utf16Text text;
    Utf16Text tooltip;
    int image = 0; // a texture's instance id
};

// The process-wide content record that native GUI calls fill, and the second
// one of prefix labels.
GUIContent& GetTempGUIContent();
GUIContent& GetPrefixLabelGUIContent();

// How a control looks: a background per interaction state, text colours,
// offsets, font, alignment and wrapping.
class GUIStyle
{
public:
    enum ImagePosition
    {
        kImageLeft = 0,
        kImageAbove = 1,
        kImageOnly = 2,
        kTextOnly = 3
    };

    std::string m_Name;
    GUIStyleState m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    RectOffset m_Border, m_Margin, m_Padding, m_Overflow;
    int m_Font = 0;
    int m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int m_TextClipping = 0;
    int m_ImagePosition = 0;
    Vector2f m_ContentOffset;
    Vector2f m_ClipOffset;
    float m_FixedWidth = 0;
    float m_FixedHeight = 0;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    static const char* GetTypeString() { return "GUIStyle"; }
    // The persistent layout of a style (script fields, skins).
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The states by index 0-7 and the offsets by index 0-3, as managed code
    // addresses them; null outside the range.
    GUIStyleState* GetState(int index);
    RectOffset* GetOffset(int index);

    Font* GetFont() const;
    static void SetDefaultFont(Font* font);
    float GetLineHeight() const;

    const GUIStyleState& GetStyleState(const GUIState& state, bool hover, bool active, bool on, bool focused) const;
    void Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus);
    void DrawForControl(GUIState& state, const Rectf& rect, const GUIContent& content, int controlID, bool on);
    void DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int index,
                    const ColorRGBAf& cursorColor);
    // Background, then (with keyboard focus) the composition underline and
    // the selection or the cursor between the two character positions, then
    // the content.
    void DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover,
                               bool isActive, bool on, bool hasKeyboardFocus, bool drawAsComposition, int firstPos,
                               int lastPos, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor);

    Vector2f GetCursorPixelPosition(GUIState& state, const Rectf& rect, const GUIContent& content, int index);
    int GetCursorStringIndex(GUIState& state, const Rectf& rect, const GUIContent& content, const Vector2f& point);
    int GetNumCharactersThatFitWithinWidth(const Utf16Text& text, float width) const;
    Vector2f CalcSize(GUIState& state, const GUIContent& content);
    float CalcHeight(GUIState& state, const GUIContent& content, float width);
    void CalcMinMaxWidth(GUIState& state, const GUIContent& content, float* minWidth, float* maxWidth);

    // Where image and text go inside the content rect.
    void CalcContentRects(const Rectf& contentRect, const Vector2f& imageSize, const Vector2f& textSize,
                          Rectf* imageRect, Rectf* textRect) const;
    TextMeshGenerator* GetTextGenerator(const Rectf& contentRect, const GUIContent& content, ColorRGBA32 color) const;

private:
    ColorRGBA32 MeasureColor(const GUIState& state) const;
    void DrawContent(GUIState& state, const Rectf& drawnRect, const GUIContent& content, const GUIStyleState& look);
};

Korva::Material* GetGUIBlitMaterial();
Korva::Material* GetGUIClipMaterial();
Korva::Material* GetGUIClipTextMaterial();
void CleanupGUIMaterials();
// Draws a text generator's mesh for the rect with the clip-text material.
void DrawTextGenerator(TextMeshGenerator& generator, const Rectf& rect);

template <class TransferFunction> void GUIStyle::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    transfer.Transfer(m_Normal, "m_Normal");
    transfer.Transfer(m_Hover, "m_Hover");
    transfer.Transfer(m_Active, "m_Active");
    transfer.Transfer(m_Focused, "m_Focused");
    transfer.Transfer(m_OnNormal, "m_OnNormal");
    transfer.Transfer(m_OnHover, "m_OnHover");
    transfer.Transfer(m_OnActive, "m_OnActive");
    transfer.Transfer(m_OnFocused, "m_OnFocused");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_Margin, "m_Margin");
    transfer.Transfer(m_Padding, "m_Padding");
    transfer.Transfer(m_Overflow, "m_Overflow");
    PPtr<Font> font;
    font.SetInstanceID(m_Font);
    transfer.Transfer(font, "m_Font");
    m_Font = font.GetInstanceID();
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_WordWrap, "m_WordWrap");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_TextClipping, "m_TextClipping");
    transfer.Transfer(m_ImagePosition, "m_ImagePosition");
    transfer.Transfer(m_ContentOffset, "m_ContentOffset");
    transfer.Transfer(m_FixedWidth, "m_FixedWidth");
    transfer.Transfer(m_FixedHeight, "m_FixedHeight");
    transfer.Transfer(m_StretchWidth, "m_StretchWidth");
    transfer.Transfer(m_StretchHeight, "m_StretchHeight");
    transfer.Align();
}
