/*
 * Draws and measures GUI controls from a GUIStyle, which holds a look per interaction state plus
 * offsets, a font and alignment. A draw call rounds the rect to pixels, picks a look, paints the
 * background and passes the content to DrawContent, which builds the text mesh, places image and
 * text and clips them if they overflow. The size and cursor queries go through the same
 * GetTextGenerator, so wrapping and font choice match what is drawn. Colours, the enabled flag,
 * the hot control and the clip rect come from the GUIState passed in. The materials, the default
 * font and two scratch contents are process-wide and unlocked, so calls must not overlap.
 */
#include "Runtime/IMGUI/GUIStyle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/TextMeshGenerator.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// An instance id, not a pointer; 0 means no default was chosen. It is resolved on each lookup, so
// no font pointer is held between calls.
int s_DefaultFont = 0;
// These three are created on first use by MakeGUIMaterial and stay null until then.
Korva::Material* s_BlitMaterial = nullptr;
Korva::Material* s_ClipMaterial = nullptr;
Korva::Material* s_ClipTextMaterial = nullptr;

// Rounds halves upwards, also below zero: 2.5 gives 3 and -1.5 gives -1. Edges at the same
// coordinate therefore land on the same pixel.
float NearestStyleValue(float v)
{
    return std::floor(v + 0.5f);
}

ColorRGBAf Mul(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

ColorRGBA32 Pack(const ColorRGBAf& c)
{
    return c.ToColorRGBA32();
}

// Halves only the alpha, so disabled controls fade rather than darken. The colour is a by-value
// copy and the caller's stays as it was.
ColorRGBAf Disabled(const GUIState& state, ColorRGBAf c)
{
    if (!state.enabled)
        c.a *= 0.5f;
    return c;
}

// Null both for id 0 and for an id that no longer resolves; callers treat the two alike, as
// content without an image.
Texture* ContentImage(const GUIContent& content)
{
    return content.image ? PPtr<Texture>(content.image).Dereference() : nullptr;
}

// An index of -1 marks a name not looked up yet, so the string is resolved once per cache object.
// A cache must therefore stay with a single name.
int32_t PropertyID(const char* name, FastPropertyName& cache)
{
    if (cache.index == -1)
        cache.SetFromString(name);
    return cache.index;
}

// The slot is taken by reference and filled on success. If the shader isn't found it stays null,
// so the caller gets null and the next call tries again.
Korva::Material* MakeGUIMaterial(Korva::Material*& slot, const char* shaderName)
{
    if (!slot)
    {
        GUIClip::InitializeGUIClipTexture();
        Shader* shader = CastToClass<Shader>(
            GetBuiltinResourceManager().GetResource(Shader::GetClassIDStatic(), shaderName));
        if (shader)
            slot = Korva::Material::CreateMaterial(shader, kGUIHideFlags);
    }
    return slot;
}

// Sets the clip texture matrix to the content rect for clipped content and
// returns whether anything is left to draw.
bool BeginContentClip(GUIState& state, const GUIStyle& style, const Rectf& contentRect, bool overflows)
{
    // Without clipping mode 1, or when the content fits, the matrix is left alone and drawing goes
    // ahead under the current clip.
    if (style.m_TextClipping != 1 || !overflows)
        return true;
    const Rectf& v = state.clipState.visibleRect;
    Rectf r(contentRect.x + style.m_ContentOffset.x + style.m_ClipOffset.x,
            contentRect.y + style.m_ContentOffset.y + style.m_ClipOffset.y, contentRect.width, contentRect.height);
    const float x0 = std::max(r.x, v.x), y0 = std::max(r.y, v.y);
    const float x1 = std::min(r.x + r.width, v.x + v.width), y1 = std::min(r.y + r.height, v.y + v.height);
    // Rects that merely touch count as empty. Returning before the matrix is set means a caller
    // that gets false has nothing to restore.
    if (x1 <= x0 || y1 <= y0)
        return false;
    // The narrowed clip stays in force after this returns; the caller must set it back to the
    // visible rect once its drawing is done.
    GUIClip::SetClipTextureMatrix(state.clipState, Rectf(x0, y0, x1 - x0, y1 - y0));
    return true;
}
} // namespace

Texture* GUIStyleState::GetBackground() const
{
    return m_Background ? PPtr<Texture>(m_Background).Dereference() : nullptr;
}

GUIContent& GetTempGUIContent()
{
    // One object is shared by all callers, so a reference kept across another fill shows the newer
    // content. Use it up before the next GUI call fills it.
    static GUIContent content;
    return content;
}

GUIContent& GetPrefixLabelGUIContent()
{
    static GUIContent content;
    return content;
}

GUIStyleState* GUIStyle::GetState(int index)
{
    // The order is a contract with callers that pass plain numbers: 0-3 are the off states and 4-7
    // the same four switched on, so 5 is m_OnHover. Reordering would silently swap looks.
    GUIStyleState* states[8] = {&m_Normal, &m_Hover, &m_Active, &m_Focused,
                                &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
    return index >= 0 && index < 8 ? states[index] : nullptr;
}

RectOffset* GUIStyle::GetOffset(int index)
{
    RectOffset* offsets[4] = {&m_Border, &m_Margin, &m_Padding, &m_Overflow};
    return index >= 0 && index < 4 ? offsets[index] : nullptr;
}

Font* GUIStyle::GetFont() const
{
    // Tries the style's own font, then the default set by SetDefaultFont, then the built-in one.
    // An id that doesn't resolve falls through to the next step. Null is possible at the end, so
    // callers check for it.
    if (Font* own = m_Font ? PPtr<Font>(m_Font).Dereference() : nullptr)
        return own;
    if (Font* fallback = s_DefaultFont ? PPtr<Font>(s_DefaultFont).Dereference() : nullptr)
        return fallback;
    if (Font* builtin = GetBuiltinFont())
        return builtin;
    KORVA_LOG_AT("Couldn't load default font or font material!", kLogModeLog, 0);
    return nullptr;
}

// Null selects the built-in font. If that is missing as well, the id becomes 0 and GetFont
// searches again on each call.
void GUIStyle::SetDefaultFont(Font* font)
{
    if (!font)
        font = GetBuiltinFont();
    s_DefaultFont = font ? font->GetInstanceID() : 0;
}

float GUIStyle::GetLineHeight() const
{
    Font* font = GetFont();
    return font ? font->GetLineSpacing(m_FontSize) : 0.0f;
}

// Later tests override earlier ones: hover, then focus, then active, then disabled. The result is
// a reference into this style, so it lives as long as the style does.
const GUIStyleState& GUIStyle::GetStyleState(const GUIState& state, bool hover, bool active, bool on,
                                             bool focused) const
{
    // A state counts only if its background resolves. One that sets just a text colour is passed
    // over, and its colour is not used either.
    auto usable = [](const GUIStyleState* s) { return s && s->GetBackground() != nullptr; };
    const GUIStyleState& hoverState = on ? m_OnHover : m_Hover;
    const GUIStyleState& focusState = on ? m_OnFocused : m_Focused;
    const GUIStyleState& activeState = on ? m_OnActive : m_Active;
    const GUIStyleState* s = hover && usable(&hoverState) ? &hoverState : nullptr;
    // Focus beats hover. With no focus background the hover look stands in, even when the pointer
    // is elsewhere.
    if (focused)
    {
        if (usable(&focusState))
            s = &focusState;
        else if (usable(&hoverState))
            s = &hoverState;
    }
    // Pressing shows only while hover is set too, so whatever suppresses hover also suppresses the
    // active look.
    if (active && hover && usable(&activeState))
        s = &activeState;
    if (!state.enabled)
        s = &m_Normal;
    // For a control that is on but disabled, the line above chose m_Normal and this replaces it
    // with m_OnNormal. It also catches an on control for which no state was usable.
    if (on && (!usable(s) || !state.enabled))
        s = &m_OnNormal;
    // The last resort needs no background, so the pointer is valid on return. For example, on and
    // hovered with neither m_OnHover nor m_OnNormal usable ends at m_Normal.
    if (!usable(s))
        s = &m_Normal;
    return *s;
}

// May return null, which callers must handle. A wrap width of 0 stands for no wrapping.
TextMeshGenerator* GUIStyle::GetTextGenerator(const Rectf& contentRect, const GUIContent& content,
                                              ColorRGBA32 color) const
{
    float wrapWidth = 0;
    if (m_WordWrap)
    {
        if (m_ImagePosition == kImageOnly)
            return nullptr;
        wrapWidth = contentRect.width;
        Texture* image = ContentImage(content);
        if (m_ImagePosition == kImageLeft && image)
        {
            // Fits the image as if there were no text, and the text wraps in what is left. With a
            // 200x20 content rect and a 40x40 image the scale is 0.5, the image takes 20 and the
            // text wraps at 180.
            Rectf imageRect, textRect;
            CalcContentRects(contentRect, Vector2f(float(image->GetPixelWidth()), float(image->GetPixelHeight())),
                             Vector2f(0, 0), &imageRect, &textRect);
            wrapWidth -= imageRect.width;
        }
    }
    return TextMeshGenerator::Get(content.text, GetFont(), m_Alignment, m_Alignment % 3, wrapWidth, 16.0f, 1.0f,
                                  m_RichText, true, color, m_FontSize, m_FontStyle);
}

// Shrinks the image into the space the text leaves, then aligns the two as one block. Text is
// never scaled, so it may stick out of the rect.
void GUIStyle::CalcContentRects(const Rectf& r, const Vector2f& imageSize, const Vector2f& textSize, Rectf* imageRect,
                                Rectf* textRect) const
{
    const float iw = imageSize.x, ih = imageSize.y, tw = textSize.x, th = textSize.y;
    Vector2f image(0, 0), total(tw, th);
    auto scaled = [&](float k)
    {
        // The upper limit keeps small images at their own size. The lower one handles text larger
        // than the rect, where the space left is negative and the image shrinks to nothing.
        k = std::min(std::max(k, 0.0f), 1.0f);
        return Vector2f(NearestStyleValue(iw * k), NearestStyleValue(ih * k));
    };
    if (iw > 0)
    {
        switch (m_ImagePosition)
        {
            case kImageLeft:
                // Example: a 100x20 rect, a 32x32 image and 60x16 text give min(40/32, 20/32) =
                // 0.625, so the image becomes 20x20 and the block 80x20.
                image = scaled(std::min((r.width - tw) / iw, r.height / ih));
                total = Vector2f(image.x + tw, std::max(image.y, th));
                break;
            case kImageAbove:
                image = scaled(std::min(r.width / iw, (r.height - th) / ih));
                total = Vector2f(std::max(image.x, tw), image.y + th);
                break;
            case kImageOnly:
                image = scaled(std::min(r.width / iw, r.height / ih));
                total = image;
                break;
            default:
                break;
        }
    }
    // Alignment counts row by row through a 3x3 grid: 5 is column 2, row 1, giving factors 1 and
    // 0.5, which is right and vertically centred.
    const int column = m_Alignment % 3, row = m_Alignment / 3;
    const float h = column * 0.5f, v = row * 0.5f;
    // A block larger than the rect makes the difference negative, so centred content sticks out
    // equally on both sides and right-aligned content to the left. Rounding starts the block on a
    // whole pixel.
    const float x = std::floor(r.x + (r.width - total.x) * h + m_ContentOffset.x + 0.5f);
    const float y = std::floor(r.y + (r.height - total.y) * v + m_ContentOffset.y + 0.5f);
    *imageRect = Rectf();
    *textRect = Rectf();
    switch (m_ImagePosition)
    {
        case kImageLeft:
            // The text begins one pixel after the image, a gap that the block width above leaves
            // out. An image scaled to nothing leaves no gap.
            if (image.x > 0)
                *imageRect = Rectf(x, y + (total.y - image.y) / 2, image.x, image.y);
            *textRect = Rectf(image.x > 0 ? x + image.x + 1 : x, y + (total.y - th) / 2, tw, th);
            break;
        case kImageAbove:
            *imageRect = Rectf(std::floor(x + (total.x - image.x) / 2 + 0.5f), y, image.x, image.y);
            *textRect = Rectf(std::floor(x + (total.x - tw) / 2 + 0.5f), y + image.y, tw, th);
            break;
        case kImageOnly:
            *imageRect = Rectf(std::floor(x + (total.x - image.x) / 2 + 0.5f), y, image.x, image.y);
            break;
        default:
            *textRect = Rectf(x, y, tw, th);
            break;
    }
    // Clears the rect when there is no image or it shrank to nothing, since the branches above may
    // have given it a position. DrawContent tests its width to decide whether to draw.
    if (image.x <= 0)
        *imageRect = Rectf();
}

void GUIStyle::Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive,
                    bool on, bool hasKeyboardFocus)
{
    // A fixed size of 0 means not fixed, and the caller's size is used on that axis.
    const float width = m_FixedWidth != 0 ? m_FixedWidth : rect.width;
    const float height = m_FixedHeight != 0 ? m_FixedHeight : rect.height;
    // The edges are rounded, not the size. A rect at 10.4 with width 20.4 covers 10 to 31, and a
    // neighbour starting at 30.8 also starts at 31, so adjoining controls neither gap nor overlap.
    const float x0 = NearestStyleValue(rect.x), y0 = NearestStyleValue(rect.y);
    const float x1 = NearestStyleValue(rect.x + width), y1 = NearestStyleValue(rect.y + height);
    const Rectf drawn(x0, y0, x1 - x0, y1 - y0);
    // Skips work for rows scrolled out above or below. There is no such test sideways.
    const Rectf& visible = state.clipState.visibleRect;
    if (y1 < visible.y || y0 > visible.y + visible.height)
        return;
    // Clearing hoverAllowed removes the active look as well, because GetStyleState needs hover for
    // it.
    const GUIStyleState& look =
        GetStyleState(state, isHover && state.sharedIDs->hoverAllowed, isActive, on, hasKeyboardFocus);
    if (Texture* background = look.GetBackground())
        DrawGUITexture(m_Overflow.Add(drawn), background, m_Border.m_Left, m_Border.m_Right, m_Border.m_Top,
                       m_Border.m_Bottom, Pack(Disabled(state, Mul(state.color, state.backgroundColor))),
                       GetGUIClipMaterial());
    DrawContent(state, drawn, content, look);
}

// Expects a rect that is already rounded and has its fixed sizes applied, and a background that is
// already drawn.
void GUIStyle::DrawContent(GUIState& state, const Rectf& drawn, const GUIContent& content, const GUIStyleState& look)
{
    const Rectf contentRect = m_Padding.Remove(drawn);
    const ColorRGBAf textColor = Disabled(state, Mul(Mul(state.color, state.contentColor), look.m_TextColor));
    TextMeshGenerator* text = nullptr;
    // The colour goes into the generator here, because DrawTextGenerator sets its material to
    // white.
    if (m_ImagePosition != kImageOnly && !content.text.empty())
        text = GetTextGenerator(contentRect, content, Pack(textColor));
    const Vector2f textSize = text ? text->GetSize() : Vector2f(0, 0);
    Texture* image = m_ImagePosition != kTextOnly ? ContentImage(content) : nullptr;
    const Vector2f imageSize =
        image ? Vector2f(float(image->GetPixelWidth()), float(image->GetPixelHeight())) : Vector2f(0, 0);
    Rectf imageRect, textRect;
    CalcContentRects(contentRect, imageSize, textSize, &imageRect, &textRect);
    // Measures the span the pieces really take, including the gap beside a left image: an image at
    // 10 with width 20 and text at 31 with width 60 span 81.
    const float placedW = std::max(imageRect.x + imageRect.width, textRect.x + textRect.width) -
                          std::min(imageRect.width > 0 ? imageRect.x : textRect.x, textRect.x);
    const float placedH = std::max(imageRect.height, textRect.height + (m_ImagePosition == kImageAbove ? imageRect.height : 0));
    const bool overflows = placedW > contentRect.width || placedH > contentRect.height;
    if (!BeginContentClip(state, *this, contentRect, overflows))
        return;
    if (text && textRect.width > 0)
        DrawTextGenerator(*text, textRect);
    if (image && imageRect.width > 0)
        DrawGUITexture(imageRect, image, Pack(Disabled(state, Mul(state.color, state.contentColor))),
                       GetGUIClipMaterial());
    // The condition must match the one in BeginContentClip that changes the matrix. Without this
    // reset, later controls would be clipped to this one's content rect.
    if (m_TextClipping == 1 && overflows)
        GUIClip::SetClipTextureMatrix(state.clipState, state.clipState.visibleRect);
}

void GUIStyle::DrawForControl(GUIState& state, const Rectf& rect, const GUIContent& content, int id, bool on)
{
    const InputEventRecord& e = state.Event();
    const bool inside = rect.Contains(e.mousePosition[0], e.mousePosition[1]);
    bool hover = false;
    state.hoverTooltip = false;
    // With the clip disabled, the control takes no hover even if the pointer lies within its rect.
    if (inside && state.clipState.enabled)
    {
        state.mouseUsed = true;
        // While another control is hot, for instance during a drag, this one shows no hover. The
        // hover tooltip flag below is set regardless.
        hover = state.GetHotControl() == id || state.GetHotControl() == 0;
        state.hoverTooltip = true;
    }
    // Holding the keyboard control id is not enough: a disabled control, or a state that disallows
    // keyboard focus, draws unfocused.
    const bool focus = state.keyboardControl == id && state.enabled && state.keyboardFocusAllowed;
    const bool active = state.GetHotControl() == id && inside && state.enabled;
    Draw(state, rect, content, hover, active, on, focus);
    // The hot control sets its tooltip even when the pointer has left it. A later control replaces
    // an earlier one's tooltip, so the last one drawn under the pointer wins.
    if (!content.tooltip.empty())
    {
        if (state.hoverTooltip || active || state.GetHotControl() == id)
            state.mouseTooltip.reset(new Utf16Text(content.tooltip));
        if (focus)
            state.keyboardTooltip.reset(new Utf16Text(content.tooltip));
    }
}

// Uses the factors DrawContent uses, but with the normal text colour, since the measuring calls
// are not told hover or focus and so can't pick a look.
ColorRGBA32 GUIStyle::MeasureColor(const GUIState& state) const
{
    return Pack(Disabled(state, Mul(Mul(m_Normal.m_TextColor, state.color), state.contentColor)));
}

void GUIStyle::DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int index,
                          const ColorRGBAf& cursorColor)
{
    if (!state.enabled)
        return;
    const Vector2f p = GetCursorPixelPosition(state, rect, content, index);
    // The bar is one pixel wide and a line high. It takes the global tint but not contentColor.
    DrawGUITexture(Rectf(p.x, p.y, 1, GetLineHeight()), GetBuiltinWhiteTexture(),
                   Pack(Mul(cursorColor, state.color)), GetGUIClipMaterial());
}

void GUIStyle::DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus, bool drawAsComposition,
                                     int firstPos, int lastPos, const ColorRGBAf& cursorColor,
                                     const ColorRGBAf& selectionColor)
{
    const float width = m_FixedWidth != 0 ? m_FixedWidth : rect.width;
    const float height = m_FixedHeight != 0 ? m_FixedHeight : rect.height;
    const float x0 = NearestStyleValue(rect.x), y0 = NearestStyleValue(rect.y);
    const Rectf drawn(x0, y0, NearestStyleValue(rect.x + width) - x0, NearestStyleValue(rect.y + height) - y0);
    const GUIStyleState& look =
        GetStyleState(state, isHover && state.sharedIDs->hoverAllowed, isActive, on, hasKeyboardFocus);
    if (Texture* background = look.GetBackground())
        DrawGUITexture(m_Overflow.Add(drawn), background, m_Border.m_Left, m_Border.m_Right, m_Border.m_Top,
                       m_Border.m_Bottom, Pack(Disabled(state, Mul(state.color, state.backgroundColor))),
                       GetGUIClipMaterial());

    if (hasKeyboardFocus && state.enabled)
    {
        const Rectf contentRect = m_Padding.Remove(drawn);
        // Overflow is passed as true so that the cursor and selection are clipped even when the
        // text fits. The flag records whether the matrix was changed and must be reset below.
        const bool clip = m_TextClipping == 1 && BeginContentClip(state, *this, contentRect, true);
        const float lineHeight = GetLineHeight();
        Texture* white = GetBuiltinWhiteTexture();
        Korva::Material* material = GetGUIClipMaterial();
        // Takes back the clip offset that GetCursorPixelPosition adds, because DrawContent places
        // the text by the content offset alone.
        auto at = [&](int index) { return GetCursorPixelPosition(state, drawn, content, index) - m_ClipOffset; };
        // The positions may come in either order, as when a selection was dragged backwards.
        const int lo = std::min(firstPos, lastPos), hi = std::max(firstPos, lastPos);
        const Vector2f a = at(lo), b = at(hi);
        if (drawAsComposition)
        {
            const ColorRGBA32 color = Pack(Mul(Mul(cursorColor, state.color), state.contentColor));
            const float thickness = std::max(1.0f, lineHeight * 0.03f);
            const float step = std::ceil(lineHeight);
            // Draws one bar per line: the first starts at the first position, the last ends at the
            // second and those between span the content width. With a step of 16 and y from 10 to
            // 42, the bars belong to lines at 10, 26 and 42. The half pixel absorbs rounding, and
            // the step test prevents an endless loop when no font gives a line height.
            for (float top = a.y; top <= b.y + 0.5f && step > 0; top += step)
            {
                const float left = top == a.y ? a.x : contentRect.x;
                const float right = top + step > b.y + 0.5f ? b.x : contentRect.x + contentRect.width;
                if (right > left)
                    DrawGUITexture(Rectf(left, top + lineHeight * 0.95f - thickness, right - left, thickness), white,
                                   color, material);
            }
        }
        if (firstPos == lastPos)
        {
            // A cursor after the last character at the right edge would fall just outside the
            // control, so it moves one pixel inwards.
            float x = a.x;
            if (lo >= content.text.length() && x >= drawn.x + drawn.width)
                x -= 1;
            DrawGUITexture(Rectf(x, a.y, 1, lineHeight), white, Pack(Mul(cursorColor, state.color)), material);
        }
        else
        {
            const ColorRGBA32 color = Pack(Mul(selectionColor, state.color));
            if (a.y == b.y)
                DrawGUITexture(Rectf(a.x, a.y, b.x + 1 - a.x, lineHeight), white, color, material);
            else
            {
                // A selection over several lines takes up to three rects: the rest of the first
                // line, a block for the full lines between and the start of the last line. With a
                // line height of 16 and y from 10 to 42, the block starts at 26 and is 16 high.
                // For adjacent lines it is left out.
                DrawGUITexture(Rectf(a.x, a.y, contentRect.x + contentRect.width - a.x, lineHeight), white, color,
                               material);
                if (b.y > a.y + lineHeight)
                    DrawGUITexture(Rectf(contentRect.x, a.y + lineHeight, contentRect.width, b.y - a.y - lineHeight),
                                   white, color, material);
                if (b.x > contentRect.x)
                    DrawGUITexture(Rectf(contentRect.x, b.y, b.x + 1 - contentRect.x, lineHeight), white, color,
                                   material);
            }
        }
        // Must come before DrawContent, which sets up and resets a clip of its own.
        if (clip)
            GUIClip::SetClipTextureMatrix(state.clipState, state.clipState.visibleRect);
    }
    // Drawn last so that the text lies over the selection rather than under it.
    DrawContent(state, drawn, content, look);
}

// Pass the rect the text is drawn in, because padding and wrap width derive from it. Without a
// generator the result is (0, 0), which can't be told from a real position.
Vector2f GUIStyle::GetCursorPixelPosition(GUIState& state, const Rectf& rect, const GUIContent& content, int index)
{
    const Rectf contentRect = m_Padding.Remove(rect);
    TextMeshGenerator* text = GetTextGenerator(contentRect, content, MeasureColor(state));
    if (!text)
        return Vector2f(0, 0);
    return text->GetCursorPosition(contentRect, index) + m_ContentOffset + m_ClipOffset;
}

// The reverse of GetCursorPixelPosition: the offsets added there are subtracted from the point
// here, so the two must change together.
int GUIStyle::GetCursorStringIndex(GUIState& state, const Rectf& rect, const GUIContent& content,
                                   const Vector2f& point)
{
    const Rectf contentRect = m_Padding.Remove(rect);
    TextMeshGenerator* text = GetTextGenerator(contentRect, content, MeasureColor(state));
    if (!text)
        return 0;
    return text->GetCursorIndexAtPosition(contentRect, point - (m_ContentOffset + m_ClipOffset));
}

int GUIStyle::GetNumCharactersThatFitWithinWidth(const Utf16Text& text, float width) const
{
    Font* font = GetFont();
    if (!font)
        return 0;
    font->RequestCharacters(text.text(), text.length(), 0, 0);
    // Only the horizontal padding is taken off. With width 50, padding 5 on both sides and
    // advances of 12, the room is 40, the fourth character brings the sum to 48 and the result is
    // 3. Text that fills the room exactly still fits.
    const float room = width - float(m_Padding.m_Left + m_Padding.m_Right);
    float sum = 0;
    for (int i = 0; i < text.length(); ++i)
    {
        const float advance = font->GetCharacterAdvance(text.text()[i], m_FontSize, unsigned(m_FontStyle));
        // A zero advance ends the count with -1, so callers must tell that apart from a count of
        // 0.
        if (advance == 0)
            return -1;
        sum += advance;
        if (sum > room)
            return i;
    }
    return text.length();
}

Vector2f GUIStyle::CalcSize(GUIState& state, const GUIContent& content)
{
    if (m_FixedWidth != 0 && m_FixedHeight != 0)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    Vector2f textSize(0, 0), imageSize(0, 0);
    const bool hasText = !content.text.empty() && m_ImagePosition != kImageOnly;
    // The empty rect gives a wrap width of 0, so even a wrapping style is measured unwrapped here;
    // CalcHeight is the one that takes a width.
    if (hasText)
        if (TextMeshGenerator* text = GetTextGenerator(Rectf(), content, MeasureColor(state)))
            textSize = text->GetSize();
    Texture* image = m_ImagePosition != kTextOnly ? ContentImage(content) : nullptr;
    if (image)
        imageSize = Vector2f(float(image->GetPixelWidth()), float(image->GetPixelHeight()));
    Vector2f size;
    switch (m_ImagePosition)
    {
        case kImageLeft:
            size = Vector2f(textSize.x + imageSize.x, std::max(textSize.y, imageSize.y));
            break;
        case kImageAbove:
            size = Vector2f(std::max(textSize.x, imageSize.x), textSize.y + imageSize.y);
            break;
        case kImageOnly:
            size = imageSize;
            break;
        default:
            size = textSize;
            break;
    }
    // Content with neither text nor image still gets the height of one line, so an empty control
    // doesn't collapse to its padding.
    if (!hasText && !image && m_ImagePosition != kImageOnly)
        size.y = GetLineHeight();
    // A fixed size replaces the measured one with its padding included. Otherwise 60x16 text
    // beside a 32x32 image with padding 4 all round gives 100x40.
    size.x = m_FixedWidth != 0 ? m_FixedWidth : size.x + float(m_Padding.m_Left + m_Padding.m_Right);
    size.y = m_FixedHeight != 0 ? m_FixedHeight : size.y + float(m_Padding.m_Top + m_Padding.m_Bottom);
    return size;
}

float GUIStyle::CalcHeight(GUIState& state, const GUIContent& content, float width)
{
    if (m_FixedHeight != 0)
        return m_FixedHeight;
    float textHeight = 0;
    // The height of 1000 matters only for wrapped text beside a left image, where it keeps the
    // height from limiting the image scale unless the image is very tall.
    if (!content.text.empty() && m_ImagePosition != kImageOnly)
        if (TextMeshGenerator* text = GetTextGenerator(Rectf(0, 0, width, 1000), content, MeasureColor(state)))
            textHeight = text->GetSize().y;
    Texture* image = m_ImagePosition != kTextOnly ? ContentImage(content) : nullptr;
    const float imageHeight = image ? float(image->GetPixelHeight()) : 0;
    float height = textHeight;
    if (m_ImagePosition == kImageLeft)
        height = std::max(textHeight, imageHeight);
    else if (m_ImagePosition == kImageAbove)
        height = textHeight + imageHeight;
    else if (m_ImagePosition == kImageOnly)
        height = imageHeight;
    return height + float(m_Padding.m_Top + m_Padding.m_Bottom);
}

void GUIStyle::CalcMinMaxWidth(GUIState& state, const GUIContent& content, float* minWidth, float* maxWidth)
{
    if (m_FixedWidth != 0)
    {
        *minWidth = *maxWidth = m_FixedWidth;
        return;
    }
    float maxW = 0;
    if (!content.text.empty() && m_ImagePosition != kImageOnly)
    {
        const bool own = m_Font != 0;
        if (TextMeshGenerator* text = TextMeshGenerator::Get(content.text, GetFont(), m_Alignment, m_Alignment % 3, 0,
                                                             16.0f, 1.0f, m_RichText, true,
                                                             ColorRGBA32(255, 255, 255, 255), own ? m_FontSize : 0,
                                                             own ? m_FontStyle : 0))
            maxW = text->GetSize().x;
    }
    // Wrapping text may shrink to 32, but text already narrower keeps its width: 100 gives a range
    // of 32 to 100, and 20 gives 20 to 20.
    float minW = m_WordWrap && maxW >= 32 ? 32 : maxW;
    if (Texture* image = m_ImagePosition != kTextOnly ? ContentImage(content) : nullptr)
    {
        const float iw = float(image->GetPixelWidth());
        // An image sets both widths, widens them to its own or adds to them, depending on its
        // position. A 16 wide image on the left turns 32 to 100 into 48 to 116, before padding.
        if (m_ImagePosition == kImageOnly)
            minW = maxW = iw;
        else if (m_ImagePosition == kImageAbove)
        {
            minW = std::max(minW, iw);
            maxW = std::max(maxW, iw);
        }
        else
        {
            minW += iw;
            maxW += iw;
        }
    }
    const float padding = float(m_Padding.m_Left + m_Padding.m_Right);
    *minWidth = minW + padding;
    *maxWidth = maxW + padding;
}

Korva::Material* GetGUIBlitMaterial()
{
    return MakeGUIMaterial(s_BlitMaterial, "Internal-GUITextureBlit.shader");
}

Korva::Material* GetGUIClipMaterial()
{
    return MakeGUIMaterial(s_ClipMaterial, "Internal-GUITextureClip.shader");
}

Korva::Material* GetGUIClipTextMaterial()
{
    return MakeGUIMaterial(s_ClipTextMaterial, "Internal-GUITextureClipText.shader");
}

// Forgets the pointers without destroying the materials. The next getter call builds a new one,
// and GetFont falls back to the built-in font for styles without their own.
void CleanupGUIMaterials()
{
    s_BlitMaterial = s_ClipMaterial = s_ClipTextMaterial = nullptr;
    s_DefaultFont = 0;
}

void DrawTextGenerator(TextMeshGenerator& generator, const Rectf& rect)
{
    Korva::Material* material = GetGUIClipTextMaterial();
    Font* font = generator.GetFont();
    if (!material || !font || !IsGfxDevice())
        return;
    static FastPropertyName colorName, mainTexName;
    // White leaves the colours from GetTextGenerator unchanged.
    material->SetColor(PropertyID("_Color", colorName), ColorRGBAf(1, 1, 1, 1));
    // Uses the font's own texture and, failing that, the one in its default material. It is set
    // again for each draw because texts in different fonts share this material.
    Texture* texture = font->GetTexture().Dereference();
    if (!texture)
        if (Korva::Material* fontMaterial = font->GetDefaultMaterial().Dereference())
            texture = fontMaterial->GetTexture(PropertyID("_MainTex", mainTexName));
    material->SetTexture(PropertyID("_MainTex", mainTexName), texture);
    GfxDevice& device = GetGfxDevice();
    // Both matrices are saved because the device is shared; controls drawn afterwards rely on the
    // values restored at the end.
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f world = device.GetWorldMatrix();
    const Vector2f offset = generator.GetTextOffset(rect);
    Matrix4x4f placed;
    placed.SetTranslate(Vector3f(offset.x, offset.y, 0));
    // The translation replaces the view matrix instead of being multiplied with it, so the mesh is
    // placed by this offset alone.
    device.SetViewMatrix(placed);
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
        if (const VertexChannelMap* channels = material->SetPass(pass))
            generator.Render(*channels);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}
