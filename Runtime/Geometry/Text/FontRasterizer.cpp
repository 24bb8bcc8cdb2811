#include "Runtime/Geometry/Text/FontRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <cmath>
#include <cstring>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/Text/SystemFontLookup.h"
#include "Runtime/Player/Resources/ResourceManager.h"

namespace
{
FT_Library s_Library = nullptr;
bool s_Initialized = false;
// Non-8-bit glyph bitmaps are converted into this one shared bitmap.
FT_Bitmap s_ConversionBitmap;
bool s_ConversionBitmapCreated = false;

const char* const kBuiltinFontName = "Arial.ttf";

// The size this file last set on a face, and the metrics that gave it. A
// request for the same size on the same face, its size object and metrics
// untouched since, skips setting it again (which re-derives every metric
// of the face for each glyph); a face closed and another opened at the
// same address starts with metrics of its own, which do not match.
struct LastCharSize
{
    FT_Face face = nullptr;
    FT_Size size = nullptr;
    int pixels = 0;
    FT_Size_Metrics metrics;
};
LastCharSize s_LastCharSize;

bool SetCharSize(FT_Face face, int pixels)
{
    LastCharSize& last = s_LastCharSize;
    if (last.face == face && face->size && last.size == face->size && last.pixels == pixels &&
        std::memcmp(&last.metrics, &face->size->metrics, sizeof(FT_Size_Metrics)) == 0)
        return true;
    last.face = nullptr;
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(pixels) * 64, 72, 72) != 0)
        return false;
    if (face->size)
    {
        last.face = face;
        last.size = face->size;
        last.pixels = pixels;
        last.metrics = face->size->metrics;
    }
    return true;
}
} // namespace

void InitializeFontRasterizer()
{
    // A second start-up keeps the library it has: a new one would lose the
    // first, with every face opened in it, for good.
    if (s_Initialized)
        return;
    InitializeSystemFontLookup();
    if (FT_Init_FreeType(&s_Library) != 0)
    {
        s_Library = nullptr;
        ErrorString("Could not initialize FreeType");
    }
    s_Initialized = true;
}

void CleanupFontRasterizer()
{
    if (s_ConversionBitmapCreated && s_Library)
        FT_Bitmap_Done(s_Library, &s_ConversionBitmap);
    s_ConversionBitmapCreated = false;
    if (s_Initialized && s_Library)
    {
        // Releasing the library frees its faces: no font may keep one.
        dynamic_array<Object*> fonts;
        FindObjectsOfClass(Font::GetClassIDStatic(), &fonts, false);
        for (Object* font : fonts)
            static_cast<Font*>(font)->CloseFaces();
        FT_Done_FreeType(s_Library);
    }
    s_Library = nullptr;
    s_Initialized = false;
    s_LastCharSize = LastCharSize();
    DeleteSystemFontMap();
    CleanupSystemFontLookup();
}

FT_LibraryRec_* GetFontRasterizerLibrary()
{
    return s_Library;
}

int FontRenderingModeToLoadFlags(int mode)
{
    switch (mode)
    {
    case 0:
    case 3:
        return FT_LOAD_NO_HINTING;
    case 1:
        return FT_LOAD_DEFAULT;
    case 2:
        return FT_LOAD_TARGET_MONO;
    default:
        ErrorString("Unknown font rendering mode.");
        return FT_LOAD_NO_HINTING;
    }
}

unsigned FaceEngineStyle(const FT_FaceRec_* face)
{
    return ((face->style_flags & FT_STYLE_FLAG_BOLD) ? 1u : 0u) |
           ((face->style_flags & FT_STYLE_FLAG_ITALIC) ? 2u : 0u);
}

FT_FaceRec_* FindFace(FontFaceMap& faces, const FontFaceKeyRef& key, const std::vector<PPtr<Font>>& fallbacks)
{
    auto own = faces.find(key);
    if (own != faces.end())
        return own->second;
    for (const PPtr<Font>& fallback : fallbacks)
    {
        Font* font = fallback.Dereference();
        if (!font)
            continue;
        auto it = font->GetFaceMap().find(key);
        if (it != font->GetFaceMap().end())
            return it->second;
    }
    if (!s_Library)
        return nullptr;
    const SystemFontMap& system = GetSystemFontMap();
    auto sys = system.find(key);
    if (sys == system.end() || sys->second.path.empty())
        return nullptr;
    // A file that fails to open keeps its empty entry, so it is not tried again.
    FT_Face face = nullptr;
    if (FT_New_Face(s_Library, sys->second.path.c_str(), sys->second.faceIndex, &face) != 0)
        face = nullptr;
    faces[FontFaceKey(std::string(key.family), key.style)] = face;
    return face;
}

FT_FaceRec_* FindFaceWithCharacter(FontFaceMap& faces, const FontFaceKeyRef& key,
                                   const std::vector<PPtr<Font>>& fallbacks, uint32_t character)
{
    FT_Face face = FindFace(faces, key, fallbacks);
    if (face && FT_Get_Char_Index(face, character) != 0)
        return face;
    if (key.style != 0)
    {
        face = FindFace(faces, FontFaceKeyRef{key.family, 0}, fallbacks);
        if (face && FT_Get_Char_Index(face, character) != 0)
            return face;
    }
    return nullptr;
}

namespace
{
// Removes the first occurrence of `word`; true when there was one.
bool RemoveFirst(std::string& name, const char* word)
{
    size_t at = name.find(word);
    if (at == std::string::npos)
        return false;
    name.erase(at, std::char_traits<char>::length(word));
    return true;
}

// Stores the face under the key, closing a face the key held before.
void StoreFace(FontFaceMap& faces, const FontFaceKey& key, FT_Face face)
{
    FT_Face& slot = faces[key];
    if (slot && slot != face)
        FT_Done_Face(slot);
    slot = face;
}

uint32_t ReadBigEndian32(const std::vector<uint8_t>& d, size_t at)
{
    return (uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) | uint32_t(d[at + 3]);
}

// FreeType opens a TrueType or OpenType file whose tables run past its end
// and reads them lazily; such a file is cut short and is refused up front.
bool SfntTablesInsideData(const std::vector<uint8_t>& d)
{
    if (d.size() < 12)
        return false;
    size_t directory = 0;
    uint32_t tag = ReadBigEndian32(d, 0);
    if (tag == 0x74746366) // 'ttcf': the first face's directory
    {
        if (d.size() < 16)
            return false;
        directory = ReadBigEndian32(d, 12);
        if (directory > d.size() - 12)
            return false;
        tag = ReadBigEndian32(d, directory);
    }
    if (tag != 0x00010000 && tag != 0x4F54544F && tag != 0x74727565) // other formats: FreeType decides
        return true;
    size_t tables = (size_t(d[directory + 4]) << 8) | d[directory + 5];
    if (directory + 12 + tables * 16 > d.size())
        return false;
    for (size_t i = 0; i < tables; ++i)
    {
        size_t record = directory + 12 + i * 16;
        uint64_t offset = ReadBigEndian32(d, record + 8), length = ReadBigEndian32(d, record + 12);
        if (offset + length > d.size())
            return false;
    }
    return true;
}
} // namespace

FT_FaceRec_* FindFaceForCharacter(FontFaceMap& faces, const std::vector<std::string>& families,
                                  const std::vector<PPtr<Font>>& fallbacks, unsigned style, uint32_t character)
{
    for (const std::string& family : families)
    {
        if (FT_Face face = FindFaceWithCharacter(faces, FontFaceKeyRef{family, style}, fallbacks, character))
            return face;
        std::string name = family;
        unsigned changedStyle = style;
        if (RemoveFirst(name, " Bold"))
            changedStyle |= kFontStyleBold;
        if (RemoveFirst(name, " Italic"))
            changedStyle |= kFontStyleItalic;
        if (FT_Face face = FindFaceWithCharacter(faces, FontFaceKeyRef{name, changedStyle}, fallbacks, character))
            return face;
    }
    for (const std::string& family : GetFallbackFontFamilies())
        if (FT_Face face = FindFaceWithCharacter(faces, FontFaceKeyRef{family, style}, fallbacks, character))
            return face;
    return nullptr;
}

void Font::LoadFontFromMemory()
{
    if (m_FontData.empty() || !s_Library)
        return;
    FT_Face face = nullptr;
    if (!SfntTablesInsideData(m_FontData) ||
        FT_New_Memory_Face(s_Library, m_FontData.data(), FT_Long(m_FontData.size()), 0, &face) != 0)
    {
        ErrorString("Failed to load font from memory (font '" + std::string(GetName()) + "')");
        return;
    }
    std::string family = face->family_name ? face->family_name : "Unreadeable font name.";
    if (m_FontNames.empty() || m_FontNames.front() != family)
        m_FontNames.insert(m_FontNames.begin(), family);
    unsigned style = FaceEngineStyle(face);
    StoreFace(m_FaceMap, FontFaceKey(family, style), face);
    // A bold or italic file also serves requests for the plain style.
    if (style != 0)
    {
        FT_Face plain = nullptr;
        if (FT_New_Memory_Face(s_Library, m_FontData.data(), FT_Long(m_FontData.size()), 0, &plain) == 0)
            StoreFace(m_FaceMap, FontFaceKey(family, 0), plain);
    }
}

bool Font::RenderGlyph(uint32_t character, int size, unsigned style, RenderedGlyph* out)
{
    *out = RenderedGlyph();
    if (!s_Library)
        return false;
    if (size == 0)
        size = m_FontSize;
    FT_Face face = FindFaceForCharacter(m_FaceMap, m_FontNames, m_FallbackFonts, style, character);
    if (!face)
    {
        Font* builtin = CastToClass<Font>(GetBuiltinResourceManager().GetResource(128, kBuiltinFontName));
        if (builtin && builtin != this)
        {
            face = FindFaceForCharacter(builtin->m_FaceMap, m_FontNames, builtin->m_FallbackFonts, style, character);
            // The built-in font's file may carry a family other than the
            // names it is known by: its own names reach its own face.
            if (!face)
                face = FindFaceForCharacter(builtin->m_FaceMap, builtin->m_FontNames, builtin->m_FallbackFonts, style,
                                            character);
        }
    }
    if (!face)
        return false;

    FT_Matrix matrix;
    matrix.xx = ((style & kFontStyleBold) && !(face->style_flags & FT_STYLE_FLAG_BOLD)) ? 0x14000 : 0x10000;
    matrix.xy = ((style & kFontStyleItalic) && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    FT_Set_Transform(face, &matrix, nullptr);
    if (!SetCharSize(face, size))
        return false;

    FT_UInt glyphIndex = FT_Get_Char_Index(face, character);
    if (glyphIndex == 0)
        return false;
    int loadFlags = FontRenderingModeToLoadFlags(m_FontRenderingMode);
    // The load renders the outline itself, in the mode the flags name: a
    // load without rendering sizes the glyph's bitmap once for the load and
    // again for the render. A slot still holding an outline is rendered here.
    if (FT_Load_Glyph(face, glyphIndex, loadFlags | FT_LOAD_RENDER) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_Render_Mode((loadFlags >> 16) & 15)) != 0)
        return false;

    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY || bitmap->num_grays != 256)
    {
        if (!s_ConversionBitmapCreated)
        {
            FT_Bitmap_New(&s_ConversionBitmap);
            s_ConversionBitmapCreated = true;
        }
        if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
        {
            if (FT_Bitmap_Convert(s_Library, bitmap, &s_ConversionBitmap, 4) != 0)
                return false;
            bitmap = &s_ConversionBitmap;
        }
        int levels = bitmap->num_grays;
        if (levels != 256 && levels > 1)
        {
            // The converted bitmap is ours to scale; a grey bitmap with
            // fewer levels is copied into it first.
            if (bitmap != &s_ConversionBitmap && FT_Bitmap_Convert(s_Library, bitmap, &s_ConversionBitmap, 4) != 0)
                return false;
            bitmap = &s_ConversionBitmap;
            int pitch = bitmap->pitch < 0 ? -bitmap->pitch : bitmap->pitch;
            size_t count = size_t(bitmap->rows) * size_t(pitch);
            for (size_t i = 0; i < count; ++i)
                s_ConversionBitmap.buffer[i] = uint8_t(int(s_ConversionBitmap.buffer[i]) * 255 / (levels - 1));
        }
    }
    out->width = int(bitmap->width);
    out->height = int(bitmap->rows);
    out->pitch = bitmap->pitch < 0 ? -bitmap->pitch : bitmap->pitch;
    out->vert =
        Rectf(float(slot->bitmap_left), float(slot->bitmap_top) - m_Ascent, float(out->width), -float(out->height));
    out->advance = std::floor(float(slot->advance.x) / 64.0f + 0.5f);
    out->pixels = (out->width * out->height != 0) ? bitmap->buffer : nullptr;
    return true;
}
