/*
 * Converts a line of text from the order it is typed in to the order it is drawn in, for scripts.
 * The internal call decodes the managed string's UTF-16 to whole code points, because FriBidi
 * works on 32-bit characters, shapes them, and encodes the result into a new string. No state is
 * kept between calls.
 */
#include "Classes/RtlShaping.h"

#include <fribidi.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/ScriptingUtility.h"

std::vector<uint32_t> ShapeLineRightToLeft(const std::vector<uint32_t>& logical, int flags)
{
    const FriBidiStrIndex length = FriBidiStrIndex(logical.size());
    std::vector<FriBidiChar> text(logical.begin(), logical.end());
    if (length == 0)
        return {};
    std::vector<FriBidiCharType> types(length);
    std::vector<FriBidiBracketType> brackets(length);
    std::vector<FriBidiLevel> levels(length);
    fribidi_get_bidi_types(text.data(), length, types.data());
    fribidi_get_bracket_types(text.data(), length, types.data(), brackets.data());
    // FRIBIDI_PAR_ON leaves the choice to the text. The embedding call writes the direction it
    // settled on back into this variable, and the reordering below reads it.
    FriBidiParType direction = (flags & kRtlShapeRightToLeftBase) ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_ON;
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, levels.data()))
        return logical; // out of memory: the text stays as it was

    FriBidiFlags shapeFlags = 0;
    if (!(flags & kRtlShapeNoMirroring))
        shapeFlags |= FRIBIDI_FLAG_SHAPE_MIRRORING;
    std::vector<FriBidiArabicProp> joining;
    if (!(flags & kRtlShapeNoJoining))
    {
        shapeFlags |= FRIBIDI_FLAG_SHAPE_ARAB_PRES | FRIBIDI_FLAG_SHAPE_ARAB_LIGA;
        joining.resize(length);
        fribidi_get_joining_types(text.data(), length, joining.data());
        fribidi_join_arabic(types.data(), length, levels.data(), joining.data());
    }
    // Shapes in place while the text is still in logical order, since joining depends on logical
    // neighbours. It has to come before the reordering.
    fribidi_shape(shapeFlags, levels.data(), length, joining.empty() ? nullptr : joining.data(), text.data());
    if (!fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), length, 0, direction, levels.data(), text.data(),
                              nullptr))
        return logical;
    // Ligatures leave a zero-width filler behind; it is dropped.
    std::vector<uint32_t> visual;
    // A U+FEFF already present in the input is dropped as well, so the result can be shorter than
    // the input.
    visual.reserve(text.size());
    for (FriBidiChar c : text)
        if (c != 0xFEFF)
            visual.push_back(c);
    return visual;
}

namespace
{
// Joins surrogate pairs: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired
// surrogate passes through as its own value, and EncodeUTF16 writes it back unchanged.
std::vector<uint32_t> DecodeUTF16(const mono_unichar2* units, int count)
{
    std::vector<uint32_t> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
    {
        uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

std::vector<uint16_t> EncodeUTF16(const std::vector<uint32_t>& text)
{
    std::vector<uint16_t> out;
    out.reserve(text.size());
    for (uint32_t c : text)
    {
        if (c >= 0x10000)
        {
            c -= 0x10000;
            out.push_back(uint16_t(0xD800 + (c >> 10)));
            out.push_back(uint16_t(0xDC00 + (c & 0x3FF)));
        }
        else
            out.push_back(uint16_t(c));
    }
    return out;
}

// A null string gives null. The characters are copied out before the new string is allocated.
MonoString* RtlShaper_INTERNAL_ShapeLine(MonoString* text, int flags)
{
    if (!text)
        return nullptr;
    const std::vector<uint32_t> visual =
        ShapeLineRightToLeft(DecodeUTF16(mono_string_chars(text), mono_string_length(text)), flags);
    const std::vector<uint16_t> units = EncodeUTF16(visual);
    return CreateScriptingStringFromUTF16(units.data(), units.size());
}
} // namespace

void RegisterRtlShaperInternalCalls()
{
    // Raises nothing, so it is registered directly.
    mono_add_internal_call("RtlShaper::INTERNAL_ShapeLine", (const void*)&RtlShaper_INTERNAL_ShapeLine);
}
