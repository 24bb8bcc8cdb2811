#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Rect.h"

// One glyph of a font: where its quad goes relative to the pen on the
// baseline (y up, so the height is negative), where its pixels are in the
// font texture and how far the pen moves. Size 0 means the font's own size.
struct CharacterInfo
{
    uint32_t index = 0;
    Rectf uv;
    Rectf vert;
    float width = 0.0f;
    int size = 0;
    uint32_t style = 0;
    int lastUsedFrame = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
    }
};

// The glyph lookup order: index, then size, then style.
inline bool CharacterInfoKeyLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    return a.style < b.style;
}

enum FontStyleBits
{
    kFontStyleBold = 1,
    kFontStyleItalic = 2
};
