#include "Runtime/Geometry/Text/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include <emmintrin.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Geometry/Text/FontRasterizer.h"
#include "Runtime/Geometry/Text/TextLayout.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
const char* const kOverrideError = "Font size and style overrides are only supported for dynamic fonts.";
const char* const kTextureFullError =
    "Failed to generate dynamic font texture, because all the needed characters do not fit onto a single texture. "
    "Try using less text or a smaller font size.";
const int kLargestGlyphTexture = 4096;

CharacterInfo EmptySlot()
{
    CharacterInfo info;
    info.index = uint32_t(-1);
    return info;
}

int NextPowerOfTwo(int64_t value)
{
    int64_t p = 1;
    while (p < value && p < (int64_t(1) << 30))
        p <<= 1;
    return int(p);
}

bool CandidateLess(const std::pair<int, int>& a, const std::pair<int, int>& b)
{
    if (a.first + a.second != b.first + b.second)
        return a.first + a.second < b.first + b.second;
    return a.first < b.first;
}
} // namespace

namespace
{
void NotifyFontChanged(Font* font);
} // namespace

Font::Font(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    for (CharacterInfo& slot : m_AsciiTable)
        slot = EmptySlot();
    ResetPacker();
}

Font::~Font()
{
    CloseFaces();
}

void Font::CloseFaces()
{
    for (auto& entry : m_FaceMap)
        if (entry.second)
            FT_Done_Face(entry.second);
    m_FaceMap.clear();
}

void Font::InitializeClass()
{
    InitializeFontRasterizer();
}

void Font::CleanupClass()
{
    CleanupFontRasterizer();
}

void Font::Reset()
{
    Super::Reset();
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

template <class TransferFunction> void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // Rasterised glyphs of a dynamic font are never stored: it writes an
    // empty table and throws a stored one away.
    if (IsDynamic() && (transfer.IsReading() || transfer.IsWriting()))
    {
        std::vector<CharacterInfo> discarded;
        transfer.Transfer(discarded, "m_CharacterRects");
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    transfer.Transfer(m_Texture, "m_Texture", 1);
    transfer.Transfer(m_KerningValues, "m_KerningValues", 1);
    transfer.Transfer(m_PixelScale, "m_PixelScale", 1);
    transfer.Align();
    // Loaded faces read the font bytes in place: close them before the
    // bytes are replaced.
    if (transfer.IsReading())
        CloseFaces();
    transfer.Transfer(m_FontData, "m_FontData", 1);
    transfer.Align();
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", 1);
    if (std::isfinite(fontSize) && std::fabs(fontSize) < 2147483520.0f)
        m_FontSize = int(fontSize);
    else
        m_FontSize = 0;
    transfer.Transfer(m_Ascent, "m_Ascent", 1);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", 1);
    transfer.Transfer(m_FontNames, "m_FontNames", 1);
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", 1);
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
}

IMPLEMENT_OBJECT_SERIALIZE(Font)

void Font::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (m_PixelScale < 0.0f)
    {
        // Older data stored the scale negated and in texture widths.
        Texture* texture = m_Texture.Dereference();
        if (!texture)
            if (Korva::Material* material = m_DefaultMaterial.Dereference())
            {
                FastPropertyName mainTex;
                texture = material->GetTexture(mainTex.SetFromString("_MainTex"));
            }
        if (texture && texture->GetPixelWidth() > 0)
            m_PixelScale = -m_PixelScale / float(texture->GetPixelWidth());
        else
            m_PixelScale = 1.0f;
        for (CharacterInfo& info : m_CharacterRects)
        {
            info.vert = Rectf(0.0f, 0.0f, 1.0f / m_PixelScale, -1.0f / m_PixelScale);
            info.width /= m_PixelScale;
        }
        m_LineSpacing /= m_PixelScale;
    }
    RebuildCharacterLookup();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            ErrorString("Font does not contain font names!");
            m_FontNames.push_back("Arial");
        }
        LoadFontFromMemory();
        ResetGlyphTexture();
    }
    if (!(mode & 1))
        NotifyFontChanged(this);
}

uint32_t Font::CharToIndex(uint32_t character) const
{
    if (m_ConvertCase == kUpperCase || m_ConvertCase == kLowerCase)
    {
        uint32_t low = character & 0xFF;
        if (m_ConvertCase == kUpperCase && low >= 'a' && low <= 'z')
            character &= ~0x20u;
        else if (m_ConvertCase == kLowerCase && low >= 'A' && low <= 'Z')
            character |= 0x20u;
        character = uint32_t(int32_t(int8_t(uint8_t(character & 0xFF))));
    }
    return character - uint32_t(m_AsciiStartOffset);
}

void Font::NormaliseQuery(int* size, unsigned* style) const
{
    if (*size == m_FontSize)
        *size = 0;
    if (!IsDynamic() && (*size != 0 || *style != 0))
    {
        ErrorString(kOverrideError);
        *size = 0;
        *style = 0;
    }
}

const CharacterInfo* Font::FindCharacter(uint32_t index, int size, unsigned style) const
{
    return const_cast<Font*>(this)->FindCharacter(index, size, style);
}

Font::GlyphPage* Font::FindGlyphPage(int size, unsigned style) const
{
    // Text comes at a few sizes, mostly one after the other: the page found
    // last is tried first.
    if (m_LastGlyphPage < m_GlyphPages.size())
    {
        GlyphPage* last = m_GlyphPages[m_LastGlyphPage].get();
        if (last->size == size && last->style == style)
            return last;
    }
    for (size_t i = 0; i < m_GlyphPages.size(); ++i)
        if (m_GlyphPages[i]->size == size && m_GlyphPages[i]->style == style)
        {
            m_LastGlyphPage = i;
            return m_GlyphPages[i].get();
        }
    return nullptr;
}

CharacterInfo* Font::FindCharacter(uint32_t index, int size, unsigned style)
{
    if (index <= 255 && size == 0 && style == 0 && m_AsciiTable[index].width != 0.0f)
        return &m_AsciiTable[index];
    if (index <= 255 && (size != 0 || style != 0))
    {
        GlyphPage* page = FindGlyphPage(size, style);
        return page && page->present[index] ? &page->slots[index] : nullptr;
    }
    CharacterInfo key;
    key.index = index;
    key.size = size;
    key.style = style;
    auto it = std::lower_bound(m_GlyphCache.begin(), m_GlyphCache.end(), key, CharacterInfoKeyLess);
    if (it != m_GlyphCache.end() && !CharacterInfoKeyLess(key, *it))
        return &*it;
    return nullptr;
}

void Font::InsertCharacter(const CharacterInfo& info)
{
    if (info.index <= 255 && info.size == 0 && info.style == 0)
    {
        m_AsciiTable[info.index] = info;
        return;
    }
    if (info.index <= 255)
    {
        // The first glyph stored for a key stays, as in the sorted cache.
        GlyphPage* page = FindGlyphPage(info.size, info.style);
        if (!page)
        {
            m_GlyphPages.push_back(std::unique_ptr<GlyphPage>(new GlyphPage));
            page = m_GlyphPages.back().get();
            page->size = info.size;
            page->style = info.style;
        }
        if (!page->present[info.index])
        {
            page->present[info.index] = true;
            page->slots[info.index] = info;
        }
        return;
    }
    // A text's characters mostly come in rising order: past the last
    // entry, the glyph goes at the end without a search.
    if (m_GlyphCache.empty() || CharacterInfoKeyLess(m_GlyphCache.back(), info))
    {
        m_GlyphCache.push_back(info);
        return;
    }
    auto it = std::lower_bound(m_GlyphCache.begin(), m_GlyphCache.end(), info, CharacterInfoKeyLess);
    if (it == m_GlyphCache.end() || CharacterInfoKeyLess(info, *it))
        m_GlyphCache.insert(it, info);
}

void Font::RebuildCharacterLookup()
{
    for (CharacterInfo& slot : m_AsciiTable)
        slot = EmptySlot();
    m_GlyphCache.clear();
    m_GlyphPages.clear();
    m_LastGlyphPage = 0;
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        if (info.index == uint32_t(-1))
            info.index = uint32_t(i);
        InsertCharacter(info);
    }
}

void Font::GetCharacterInfo(uint32_t character, int size, unsigned style, Rectf* vert, Rectf* uv, bool* flipped)
{
    NormaliseQuery(&size, &style);
    const CharacterInfo* info = FindCharacter(CharToIndex(character), size, style);
    *vert = info ? info->vert : Rectf();
    *uv = info ? info->uv : Rectf();
    *flipped = info ? info->flipped : false;
}

bool Font::IsCharacterCached(uint32_t character, int size, unsigned style)
{
    NormaliseQuery(&size, &style);
    CharacterInfo* info = FindCharacter(CharToIndex(character), size, style);
    if (!info)
        return false;
    info->lastUsedFrame = GetPlayerLoopFrameCount();
    return true;
}

bool Font::GetCachedCharacter(uint32_t character, int size, unsigned style, Rectf* vert, Rectf* uv, bool* flipped,
                              float* advance)
{
    NormaliseQuery(&size, &style);
    CharacterInfo* info = FindCharacter(CharToIndex(character), size, style);
    if (!info)
        return false;
    info->lastUsedFrame = GetPlayerLoopFrameCount();
    *vert = info->vert;
    *uv = info->uv;
    *flipped = info->flipped;
    *advance = m_Kerning * info->width;
    return true;
}

bool Font::HasCharacter(uint32_t character, int size, unsigned style)
{
    if (IsDynamic())
        return character >= 32;
    return IsCharacterCached(character, size, style);
}

float Font::GetCharacterAdvance(uint32_t character, int size, unsigned style)
{
    NormaliseQuery(&size, &style);
    const CharacterInfo* info = FindCharacter(CharToIndex(character), size, style);
    return info ? m_Kerning * info->width : 0.0f;
}

float Font::GetLineSpacing(int size) const
{
    if (size != 0 && m_FontSize != 0)
        return m_LineSpacing * float(size) / float(m_FontSize);
    return m_LineSpacing;
}

void Font::SetFontNames(const std::vector<std::string>& names)
{
    if (!IsDynamic())
    {
        ErrorString("Font.names can only be set for dynamic fonts.");
        return;
    }
    if (names == m_FontNames)
        return;
    m_FontNames = names;
    ResetGlyphTexture();
}

// ---------------------------------------------------------------------------
// Dynamic glyph cache

void Font::ResetPacker()
{
    m_PlacedRects.clear();
    m_Candidates.assign(1, std::make_pair(0, 0));
    m_ResumeCandidate = 0;
}

void Font::PlacedEdges::clear()
{
    left.clear();
    top.clear();
    right.clear();
    bottom.clear();
}

void Font::PlacedEdges::push_back(const Rectf& r)
{
    left.push_back(r.x);
    top.push_back(r.y);
    right.push_back(r.x + r.width);
    bottom.push_back(r.y + r.height);
}

namespace
{
// Whether any placed rectangle of [begin, end) overlaps (strictly) the one
// of the given edges, four rectangles a step.
bool AnyPlacedMeets(const float* left, const float* top, const float* right, const float* bottom, size_t begin,
                    size_t end, float rLeft, float rTop, float rRight, float rBottom)
{
    typedef float Lanes __attribute__((vector_size(16)));
    typedef int32_t LaneMask __attribute__((vector_size(16)));
    const Lanes vLeft = {rLeft, rLeft, rLeft, rLeft}, vTop = {rTop, rTop, rTop, rTop};
    const Lanes vRight = {rRight, rRight, rRight, rRight}, vBottom = {rBottom, rBottom, rBottom, rBottom};
    LaneMask met = {0, 0, 0, 0};
    size_t i = begin;
    for (; i + 4 <= end; i += 4)
    {
        Lanes l, t, r, b;
        std::memcpy(&l, left + i, sizeof(l));
        std::memcpy(&t, top + i, sizeof(t));
        std::memcpy(&r, right + i, sizeof(r));
        std::memcpy(&b, bottom + i, sizeof(b));
        met |= (vLeft < r) & (l < vRight) & (vTop < b) & (t < vBottom);
    }
    int any = met[0] | met[1] | met[2] | met[3];
    for (; i < end; ++i)
        any |= int(rLeft < right[i]) & int(left[i] < rRight) & int(rTop < bottom[i]) & int(top[i] < rBottom);
    return any != 0;
}
} // namespace

bool Font::IsRectFree(const Rectf& r) const
{
    if (r.x < 0 || r.y < 0 || r.x + r.width > m_BlockSize || r.y + r.height > m_BlockSize)
        return false;
    // Newest first, sixteen at a time: a rectangle that is not free mostly
    // meets one of the last placed, beside the candidate corner it was
    // tried at.
    const PlacedEdges& placed = m_PlacedRects;
    for (size_t end = placed.size(); end > 0;)
    {
        const size_t begin = end > 16 ? end - 16 : 0;
        if (AnyPlacedMeets(placed.left.data(), placed.top.data(), placed.right.data(), placed.bottom.data(), begin, end,
                           r.x, r.y, r.x + r.width, r.y + r.height))
            return false;
        end = begin;
    }
    return true;
}

float Font::SettledStart(float start, float length, float across, float acrossLength, bool vertical) const
{
    // The rectangle slides one pixel at a time towards 0 while the moved
    // rectangle is free and its start stays at least 1. It is free where it
    // stands, and every coordinate is a whole number, so the slide ends just
    // past the nearest placed rectangle it would meet, found in one pass:
    // moved to s, it overlaps rectangle p (strictly, as IsRectFree tests)
    // when s < p's end and p's start < s + length, so the first s met going
    // down is the largest whole s below both the current start and p's end,
    // when that is still past p's start - length.
    if (start - 1 < 1)
        return start;
    const std::vector<float>& starts = vertical ? m_PlacedRects.top : m_PlacedRects.left;
    const std::vector<float>& ends = vertical ? m_PlacedRects.bottom : m_PlacedRects.right;
    const std::vector<float>& acrossStarts = vertical ? m_PlacedRects.left : m_PlacedRects.top;
    const std::vector<float>& acrossEnds = vertical ? m_PlacedRects.right : m_PlacedRects.bottom;
    float stop = 1;
    for (size_t i = 0; i < starts.size(); ++i)
    {
        if (!(across < acrossEnds[i] && acrossStarts[i] < across + acrossLength))
            continue;
        const float met = std::min(start - 1, ends[i] - 1);
        if (met > starts[i] - length)
            stop = std::max(stop, met + 1);
    }
    return stop;
}

Texture2D* Font::GetGlyphTexture() const
{
    return CastToClass<Texture2D>(m_Texture.Dereference());
}

int Font::UploadColorSpace() const
{
    Texture2D* texture = GetGlyphTexture();
    return texture ? texture->GetActiveTextureColorSpace() : 0;
}

bool Font::ResetGlyphTexture()
{
    if (!IsDynamic())
        return true;
    m_CharacterRects.clear();
    RebuildCharacterLookup();

    int largest = std::min(gGraphicsCaps.maxTextureSize, kLargestGlyphTexture);
    // A growth past the largest texture is refused: the font's texture is
    // set to the largest size and the request fails. The glyphs placed from
    // then on are placed for that size, so the texture itself is made that
    // size (and cleared) too where it is another: a growth that went past
    // several sizes at once, or a font loaded larger than this device's
    // largest texture, left it smaller or larger, and glyphs went outside
    // it. A texture already that size is left as it stands.
    bool refused = false;
    if (m_TexWidth > largest || m_TexHeight > largest)
    {
        ErrorString(kTextureFullError);
        m_TexWidth = m_TexHeight = largest;
        refused = true;
    }
    Texture2D* texture = GetGlyphTexture();
    if (!texture)
        return false;
    const bool sized =
        texture->GetPixelWidth() == m_TexWidth && texture->GetPixelHeight() == m_TexHeight && texture->IsUploaded();
    if (refused && sized)
        return false;
    texture->SetIsUnreloadable(true);
    if (!sized)
    {
        if (!texture->InitStorage(m_TexWidth, m_TexHeight, kTexFormatAlpha8, 0, 1))
            return false;
        texture->Apply(false, false);
    }
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        std::vector<uint8_t> zeros(size_t(m_TexWidth) * size_t(m_TexHeight), 0);
        device->UploadTextureSubData2D(texture->GetTextureID(), zeros.data(), int(zeros.size()), 0, 0, 0, m_TexWidth,
                                       m_TexHeight, kTexFormatAlpha8, UploadColorSpace());
    }
    ResetPacker();
    m_BlockIndex = 0;
    m_BlockSize = std::min(m_TexWidth, std::max(m_BlockSize, NextPowerOfTwo(int64_t(8) * std::max(m_FontSize, 0))));
    return !refused;
}

void Font::GrowTexture(int largestSize)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    m_BlockSize = std::min(m_TexWidth, std::max(m_BlockSize, NextPowerOfTwo(int64_t(4) * std::max(largestSize, 0))));
}

void Font::AddCharacterInfo(const Rectf& uv, const Rectf& vert, float advance, uint32_t character, bool flipped,
                            int size, unsigned style)
{
    CharacterInfo info;
    info.index = character - uint32_t(m_AsciiStartOffset);
    info.uv = uv;
    info.vert = vert;
    info.width = advance;
    info.size = size == m_FontSize ? 0 : size;
    info.style = style;
    info.lastUsedFrame = GetPlayerLoopFrameCount();
    info.flipped = flipped;
    m_CharacterRects.push_back(info);
    InsertCharacter(info);
}

// The arranged glyphs of one request by character, size (0 taken as the
// font's size) and rendering style. Rendering is a pure function of these
// while the request runs (the faces, names and rendering mode do not
// change), so a glyph placed again after a refill or a growth takes the
// same bitmap it was rendered to before. The bitmaps share one buffer and
// the index is an open-addressed table, so a request of thousands of
// glyphs makes a handful of allocations.
struct Font::ArrangedGlyph
{
    uint32_t character;
    int size;
    unsigned style;
    size_t offset; // of the W x H bytes in the shared buffer
    int width, height;
    bool flipped;
    Rectf vert;
    float advance;
};

class Font::ArrangedGlyphStore
{
public:
    typedef ArrangedGlyph Glyph;

    const Glyph* Find(uint32_t character, int size, unsigned style) const
    {
        if (m_Slots.empty())
            return nullptr;
        for (size_t i = Hash(character, size, style) & (m_Slots.size() - 1);; i = (i + 1) & (m_Slots.size() - 1))
        {
            if (m_Slots[i] == 0)
                return nullptr;
            const Glyph& g = m_Glyphs[m_Slots[i] - 1];
            if (g.character == character && g.size == size && g.style == style)
                return &g;
        }
    }
    // Room for the glyphs of a request of `count` characters, so the table
    // is not rebuilt as it fills.
    void Reserve(size_t count)
    {
        m_Glyphs.reserve(count);
        size_t slots = 64;
        while (count * 2 > slots)
            slots *= 2;
        if (slots > m_Slots.size())
            Rehash(slots);
    }
    // A new glyph (not yet in the store) with room for its pixels, which
    // the caller writes in full.
    Glyph& Add(uint32_t character, int size, unsigned style, int width, int height)
    {
        if ((m_Glyphs.size() + 1) * 2 > m_Slots.size())
            Rehash(std::max<size_t>(64, m_Slots.size() * 2));
        Glyph g = {character, size, style, m_PixelCount, width, height, false, Rectf(), 0.0f};
        GrowPixels(size_t(width) * size_t(height));
        m_Glyphs.push_back(g);
        Place(m_Glyphs.size() - 1);
        return m_Glyphs.back();
    }
    uint8_t* Pixels(const Glyph& g) { return m_Pixels.get() + g.offset; }
    const std::vector<Glyph>& Glyphs() const { return m_Glyphs; }

private:
    static size_t Hash(uint32_t character, int size, unsigned style)
    {
        // The bits of all three fields reach the low bits the table uses.
        uint64_t h = (uint64_t(character) << 32) ^ (uint64_t(uint32_t(size)) << 8) ^ style;
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
        return size_t(h ^ (h >> 31));
    }
    void Place(size_t index)
    {
        const Glyph& g = m_Glyphs[index];
        size_t i = Hash(g.character, g.size, g.style) & (m_Slots.size() - 1);
        while (m_Slots[i] != 0)
            i = (i + 1) & (m_Slots.size() - 1);
        m_Slots[i] = uint32_t(index + 1);
    }
    void Rehash(size_t slots)
    {
        m_Slots.assign(slots, 0);
        for (size_t i = 0; i < m_Glyphs.size(); ++i)
            Place(i);
    }
    // The buffer grows by doubling, left unset: every byte of a glyph's
    // share is written by the glyph's arrangement.
    void GrowPixels(size_t bytes)
    {
        if (m_PixelCount + bytes > m_PixelCapacity)
        {
            const size_t capacity = std::max(m_PixelCount + bytes, std::max<size_t>(4096, m_PixelCapacity * 2));
            std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity]);
            if (m_PixelCount)
                std::memcpy(grown.get(), m_Pixels.get(), m_PixelCount);
            m_Pixels = std::move(grown);
            m_PixelCapacity = capacity;
        }
        m_PixelCount += bytes;
    }

    std::vector<Glyph> m_Glyphs;
    std::unique_ptr<uint8_t[]> m_Pixels;
    size_t m_PixelCount = 0, m_PixelCapacity = 0;
    std::vector<uint32_t> m_Slots; // index + 1 into m_Glyphs; 0 = empty
};

namespace
{
// A w x h bitmap (rows `pitch` apart), w > h, written rotated into h-byte
// rows: pixel (i, j) goes to row w - 1 - i, column h - 1 - j. Blocks of
// 8 x 8 pixels are turned in registers (eight source rows, last first, so
// each turned row comes out in its column order); the edges past the last
// whole block go pixel by pixel.
void WriteRotated(const uint8_t* source, int pitch, int w, int h, uint8_t* out)
{
    const int w8 = w & ~7, h8 = h & ~7;
    for (int j0 = 0; j0 < h8; j0 += 8)
        for (int i0 = 0; i0 < w8; i0 += 8)
        {
            __m128i r[8];
            for (int k = 0; k < 8; ++k)
                r[k] = _mm_loadl_epi64(
                    reinterpret_cast<const __m128i*>(source + size_t(j0 + 7 - k) * size_t(pitch) + size_t(i0)));
            const __m128i a0 = _mm_unpacklo_epi8(r[0], r[1]), a1 = _mm_unpacklo_epi8(r[2], r[3]);
            const __m128i a2 = _mm_unpacklo_epi8(r[4], r[5]), a3 = _mm_unpacklo_epi8(r[6], r[7]);
            const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
            const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
            // Source columns i0 + 0, 1 | 2, 3 | 4, 5 | 6, 7, eight bytes each.
            const __m128i columns[4] = {_mm_unpacklo_epi32(b0, b2), _mm_unpackhi_epi32(b0, b2),
                                        _mm_unpacklo_epi32(b1, b3), _mm_unpackhi_epi32(b1, b3)};
            for (int m = 0; m < 8; ++m)
            {
                const __m128i pair = columns[m / 2];
                uint8_t* at = out + size_t(w - 1 - i0 - m) * size_t(h) + size_t(h - 8 - j0);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(at), m % 2 ? _mm_unpackhi_epi64(pair, pair) : pair);
            }
        }
    auto one = [&](int i, int j)
    { out[size_t(w - 1 - i) * size_t(h) + size_t(h - 1 - j)] = source[size_t(j) * size_t(pitch) + size_t(i)]; };
    for (int j = 0; j < h; ++j)
        for (int i = w8; i < w; ++i)
            one(i, j);
    for (int j = h8; j < h; ++j)
        for (int i = 0; i < w8; ++i)
            one(i, j);
}
} // namespace

const Font::ArrangedGlyph& Font::ArrangeGlyph(uint32_t character, int size, unsigned style, ArrangedGlyphStore& store)
{
    const int keySize = size == 0 ? m_FontSize : size;
    if (const ArrangedGlyph* known = store.Find(character, keySize, style))
        return *known;

    RenderedGlyph glyph;
    RenderGlyph(character, size, style, &glyph);
    if (!glyph.pixels && glyph.width * glyph.height != 0)
    {
        glyph.width = glyph.height = 0;
        glyph.advance = 0.0f;
    }
    const int w = glyph.pixels ? glyph.width : 0, h = glyph.pixels ? glyph.height : 0;
    ArrangedGlyph& arranged = store.Add(character, keySize, style, w, h);
    arranged.width = glyph.width;
    arranged.height = glyph.height;
    arranged.vert = glyph.vert;
    arranged.advance = glyph.advance;
    if (glyph.pixels)
    {
        uint8_t* pixels = store.Pixels(arranged);
        if (w > h)
        {
            // Wide glyphs are stored rotated, so rows of glyphs pack tighter.
            WriteRotated(glyph.pixels, glyph.pitch, w, h, pixels);
            arranged.flipped = true;
            std::swap(arranged.width, arranged.height);
        }
        else if (glyph.pitch == w)
            std::memcpy(pixels, glyph.pixels, size_t(w) * size_t(h));
        else
            for (int j = 0; j < h; ++j)
                std::memcpy(pixels + size_t(j) * w, glyph.pixels + size_t(j) * glyph.pitch, size_t(w));
    }
    return arranged;
}

bool Font::CacheGlyph(uint32_t character, int size, unsigned style)
{
    // Outside a request the glyph is rendered into a store of its own.
    ArrangedGlyphStore own;
    ArrangedGlyphStore& store = m_RequestGlyphs ? *m_RequestGlyphs : own;
    const ArrangedGlyph& glyph = ArrangeGlyph(character, size, style | m_DefaultStyle, store);
    const int w = glyph.width, h = glyph.height;
    const uint8_t* pixels = w * h != 0 ? store.Pixels(glyph) : nullptr;
    const bool flipped = glyph.flipped;

    // Negative padding or spacing (from a damaged or hand-made file) would
    // place glyphs over each other and upload outside the texture: they
    // count as 0. Values beyond the largest texture can never fit; holding
    // them there keeps the sizes below from wrapping round.
    const int p = std::min(std::max(m_CharacterPadding, 0), kLargestGlyphTexture);
    const int spacing = std::min(std::max(m_CharacterSpacing, 0), kLargestGlyphTexture);
    Rectf vert(glyph.vert.x - p, glyph.vert.y + p, glyph.vert.width + 2 * p, glyph.vert.height - 2 * p);
    const float needW = float(w + spacing + 2 * p);
    const float needH = float(h + spacing + 2 * p);

    Rectf rect(0, 0, needW, needH);
    size_t found = m_Candidates.size();
    for (;;)
    {
        for (size_t c = m_ResumeCandidate; c < m_Candidates.size(); ++c)
        {
            rect.x = float(m_Candidates[c].first);
            rect.y = float(m_Candidates[c].second);
            if (IsRectFree(rect))
            {
                found = c;
                break;
            }
        }
        if (found < m_Candidates.size())
            break;
        if (m_ResumeCandidate != 0)
        {
            m_ResumeCandidate = 0;
            continue;
        }
        int blocks = (m_TexWidth / m_BlockSize) * (m_TexHeight / m_BlockSize);
        if (m_BlockIndex + 1 >= blocks)
            return false;
        ++m_BlockIndex;
        ResetPacker();
    }

    // Settle the rectangle left, then up, stopping short of the edge.
    // Most rectangles stand against a neighbour already: one test of the
    // first step settles those.
    if (IsRectFree(Rectf(rect.x - 1, rect.y, rect.width, rect.height)))
        rect.x = SettledStart(rect.x, rect.width, rect.y, rect.height, false);
    if (IsRectFree(Rectf(rect.x, rect.y - 1, rect.width, rect.height)))
        rect.y = SettledStart(rect.y, rect.height, rect.x, rect.width, true);

    m_PlacedRects.push_back(rect);
    m_Candidates.erase(m_Candidates.begin() + std::ptrdiff_t(found));
    m_ResumeCandidate = found;
    auto addCandidate = [this](int x, int y)
    {
        std::pair<int, int> corner(x, y);
        auto at = std::lower_bound(m_Candidates.begin(), m_Candidates.end(), corner, CandidateLess);
        if (at != m_Candidates.end() && *at == corner)
            return;
        size_t position = size_t(at - m_Candidates.begin());
        m_Candidates.insert(at, corner);
        if (position < m_ResumeCandidate)
            ++m_ResumeCandidate;
    };
    addCandidate(int(rect.x + rect.width), int(rect.y));
    addCandidate(int(rect.x), int(rect.y + rect.height));

    int blockCornerX = (m_BlockIndex * m_BlockSize) % m_TexWidth;
    int blockCornerY = m_BlockSize * ((m_BlockIndex * m_BlockSize) / m_TexWidth);
    int tx = int(rect.x) + blockCornerX;
    int ty = int(rect.y) + blockCornerY;

    if (pixels)
        if (GfxDevice* device = GetGfxDevicePtr())
            if (Texture2D* texture = GetGlyphTexture())
                device->UploadTextureSubData2D(texture->GetTextureID(), pixels, w * h, 0, tx + p, ty + p, w, h,
                                               kTexFormatAlpha8, UploadColorSpace());

    Rectf uv(float(tx) / m_TexWidth, float(ty + h + 2 * p) / m_TexHeight, float(w + 2 * p) / m_TexWidth,
             -float(h + 2 * p) / m_TexHeight);
    AddCharacterInfo(uv, vert, glyph.advance, character, flipped, size, style);
    return true;
}

namespace
{
// Nesting depth of refills, so that only the outermost tells scripts.
int s_RefillDepth = 0;
FontRebuildCallback s_RebuildCallback = nullptr;
std::vector<FontChangedHook> s_ChangedHooks;

// Cached layouts of the font are stale: forget them all and tell the text
// meshes.
void NotifyFontChanged(Font* font)
{
    FlushTextMeshCache();
    std::vector<FontChangedHook> hooks = s_ChangedHooks;
    for (FontChangedHook hook : hooks)
        hook(font);
}
} // namespace

void SetFontTextureRebuildCallback(FontRebuildCallback callback)
{
    s_RebuildCallback = callback;
}

void AddFontChangedHook(FontChangedHook hook)
{
    if (std::find(s_ChangedHooks.begin(), s_ChangedHooks.end(), hook) == s_ChangedHooks.end())
        s_ChangedHooks.push_back(hook);
}

void RemoveFontChangedHook(FontChangedHook hook)
{
    s_ChangedHooks.erase(std::remove(s_ChangedHooks.begin(), s_ChangedHooks.end(), hook), s_ChangedHooks.end());
}

bool Font::RequestCharacters(const uint16_t* text, int count, int size, unsigned style,
                             const std::vector<TextFormatChange>* changes)
{
    if (!IsDynamic())
        return true;
    // A size out of range is refused before any texture sizing; a request
    // of size 0 takes the font's own size, which a damaged file may carry.
    const int requestedSize = size == 0 ? m_FontSize : size;
    if (requestedSize < 0 || requestedSize > kLargestGlyphTexture)
    {
        ErrorString("Font size " + std::to_string(requestedSize) + " is out of range; characters not requested.");
        return false;
    }
    if (!GetGlyphTexture() && !ResetGlyphTexture())
        return false;

    // The request's own store of rendered glyphs; a nested request (a text
    // mesh laying itself out after a refill) brings its own.
    ArrangedGlyphStore glyphs;
    // (A long text mostly repeats its characters: the room reserved stops
    // at a few thousand glyphs.)
    glyphs.Reserve(size_t(std::min(std::max(count, 0), 4096)));
    struct StoreScope
    {
        Font& font;
        ArrangedGlyphStore* outer;
        ~StoreScope() { font.m_RequestGlyphs = outer; }
    } scope{*this, m_RequestGlyphs};
    m_RequestGlyphs = &glyphs;

    std::vector<CharacterRequest> entries;
    entries.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        entries.push_back(CharacterRequest{text[i], -1, -1});

    bool firstPass = true;
    bool refilled = false;
    bool sizeRefused = false;
    int largest = 0;
    // The area the entries' glyphs cover in the texture, for a request
    // without format changes whose entries share one size (each glyph
    // rendered now if it was not yet, as a pass would), else -1. The
    // entries change only in the first pass: it is found once after it.
    int64_t entryArea = -2;
    int sharedSize = -1;
    auto findEntryArea = [&]() -> int64_t
    {
        if (changes)
            return -1;
        const TextFormatStack formats(style, 0xFFFFFFFFu, size);
        for (const CharacterRequest& entry : entries)
        {
            const int charSize = entry.size != -1 ? entry.size : formats.Top().size;
            const unsigned charStyle = entry.size != -1 ? unsigned(entry.style) : formats.Top().style;
            const int effective = charSize == 0 ? m_FontSize : charSize;
            if (effective < 0 || effective > kLargestGlyphTexture || (sharedSize != -1 && effective != sharedSize))
                return -1;
            sharedSize = effective;
            if (entry.character >= 32)
                ArrangeGlyph(entry.character, charSize, charStyle | m_DefaultStyle, glyphs);
        }
        // As CacheGlyph sizes a glyph's rectangle.
        const int64_t p = std::min(std::max(m_CharacterPadding, 0), kLargestGlyphTexture);
        const int64_t spacing = std::min(std::max(m_CharacterSpacing, 0), kLargestGlyphTexture);
        int64_t area = 0;
        for (const ArrangedGlyph& glyph : glyphs.Glyphs())
            area += (glyph.width + spacing + 2 * p) * (glyph.height + spacing + 2 * p);
        return area;
    };
    // Whether a pass at the texture's present size, refilled, must fail:
    // the glyphs cover more area than all its blocks hold (the blocks of the
    // size the refill sets, which it has already set after a refill). Such
    // a pass would end by growing the texture for the entries' one size.
    auto cannotFit = [&]()
    {
        if (entryArea == -2)
            entryArea = findEntryArea();
        const int64_t block =
            std::min(m_TexWidth, std::max(m_BlockSize, NextPowerOfTwo(int64_t(8) * std::max(m_FontSize, 0))));
        if (entryArea < 0 || block <= 0)
            return false;
        const int64_t blocks = int64_t(m_TexWidth / block) * int64_t(m_TexHeight / block);
        return entryArea > blocks * block * block;
    };
    for (;;)
    {
        // Each pass that must fail would grow the texture and refill it: the
        // growths are made at once, up to the first size the glyphs may fit
        // or the first beyond the largest texture (which the refill refuses
        // as it would after the failing pass), and the texture is refilled
        // once, at that size.
        if (!firstPass && cannotFit())
        {
            largest = std::max(largest, sharedSize);
            const int limit = std::min(gGraphicsCaps.maxTextureSize, kLargestGlyphTexture);
            do
                GrowTexture(largest);
            while (m_TexWidth <= limit && m_TexHeight <= limit && cannotFit());
            if (!ResetGlyphTexture())
                return false;
            continue;
        }
        bool failed = false;
        TextFormatStack formats(style, 0xFFFFFFFFu, size);
        size_t nextChange = 0;
        for (size_t d = 0; d < entries.size(); ++d)
        {
            if (changes)
                while (nextChange < changes->size() && (*changes)[nextChange].position <= int(d))
                {
                    formats.Apply((*changes)[nextChange]);
                    d += size_t(std::max((*changes)[nextChange].skipCount, 0));
                    ++nextChange;
                }
            if (d >= entries.size())
                break;
            int charSize = formats.Top().size;
            unsigned charStyle = formats.Top().style;
            if (entries[d].size != -1)
            {
                charSize = entries[d].size;
                charStyle = unsigned(entries[d].style);
            }
            int effective = charSize == 0 ? m_FontSize : charSize;
            if (effective < 0 || effective > kLargestGlyphTexture)
            {
                // A markup size out of range: the character is left out.
                if (!sizeRefused)
                    ErrorString("Font size " + std::to_string(effective) +
                                " is out of range; characters not requested.");
                sizeRefused = true;
                continue;
            }
            largest = std::max(largest, effective);
            uint32_t c = entries[d].character;
            if (c < 32)
                continue;
            if (IsCharacterCached(c, charSize, charStyle))
                continue;
            if (CacheGlyph(c, charSize, charStyle))
                continue;
            failed = true;
            if (firstPass)
                AppendUsedCharacters(entries);
            else
                GrowTexture(largest);
            firstPass = false;
            break;
        }
        if (!failed)
            break;
        refilled = true;
        if (!ResetGlyphTexture())
            return false;
    }
    if (refilled)
        TextureRefilled();
    return true;
}

void Font::AppendUsedCharacters(std::vector<CharacterRequest>& requests) const
{
    // The refill keeps this request and every glyph used this frame.
    const int frame = GetPlayerLoopFrameCount();
    for (const CharacterInfo& info : m_CharacterRects)
        if (info.lastUsedFrame == frame)
            requests.push_back(CharacterRequest{info.index + uint32_t(m_AsciiStartOffset),
                                                info.size == 0 ? m_FontSize : info.size, int(info.style)});
}

void Font::TextureRefilled()
{
    // Every layout that used the old glyph positions is stale: forget the
    // cached layouts and let every text mesh lay itself out again. Nested
    // refills (a rebuild that refills once more) do not call scripts.
    ++s_RefillDepth;
    NotifyFontChanged(this);
    --s_RefillDepth;
    if (s_RefillDepth == 0 && s_RebuildCallback)
        s_RebuildCallback(this);
}
