#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/TagManager/NamedObject.h"
#include "Runtime/Geometry/Text/CharacterInfo.h"
#include "Runtime/Geometry/Text/FontFaceKey.h"

namespace Korva
{
class Material;
}
class Texture;
class Texture2D;
struct FT_FaceRec_;
struct TextFormatChange;
class Font;

// Called with a font after it was loaded or its glyph texture was cleared
// and refilled (the cached layouts already gone): text meshes lay
// themselves out again.
typedef void (*FontChangedHook)(Font* font);
void AddFontChangedHook(FontChangedHook hook);
void RemoveFontChangedHook(FontChangedHook hook);
// The scripting layer's hook that runs the managed font's rebuild callback
// after an outermost refill; null while no scripting layer is up.
typedef void (*FontRebuildCallback)(Font* font);
void SetFontTextureRebuildCallback(FontRebuildCallback callback);

// A kerning pair and its value, stored as a map of (first, second) -> value.
typedef std::pair<std::pair<uint16_t, uint16_t>, float> KerningValue;
struct KerningValueList : std::vector<KerningValue>
{
};

template <> struct SerializeTraits<KerningValueList>
{
    static const char* GetTypeString() { return "map"; }
    static const bool kIsBasicType = false;
    template <class TransferFunction> static void Transfer(KerningValueList& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(static_cast<std::vector<KerningValue>&>(data));
    }
};

// A face map entry may hold no face: a system file that failed to open.
typedef std::map<FontFaceKey, FT_FaceRec_*, FontFaceKeyLess> FontFaceMap;

// The font asset. A static font carries a ready glyph table and texture; a
// dynamic one (m_ConvertCase -2) carries a font file whose glyphs are
// rasterised on demand into its single-channel texture.
class Font : public NamedObject
{
    DECLARE_OBJECT_CLASS(Font, NamedObject, 128, "Font", false)
public:
    enum
    {
        kDynamicFont = -2,
        kUpperCase = 1,
        kLowerCase = 2
    };

    Font(MemLabel label, ObjectCreationMode mode);
    ~Font() override;
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void PostLoad(int mode) override;

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    uint32_t CharToIndex(uint32_t character) const;
    void GetCharacterInfo(uint32_t character, int size, unsigned style, Rectf* vert, Rectf* uv, bool* flipped);
    bool IsCharacterCached(uint32_t character, int size, unsigned style);
    // A cached glyph's quad, texture rectangle, rotation and advance (the
    // last as GetCharacterAdvance gives it) in one look-up, marked used this
    // frame as IsCharacterCached marks it; false when it is not cached.
    bool GetCachedCharacter(uint32_t character, int size, unsigned style, Rectf* vert, Rectf* uv, bool* flipped,
                            float* advance);
    bool HasCharacter(uint32_t character, int size, unsigned style);
    float GetCharacterAdvance(uint32_t character, int size, unsigned style);
    float GetLineSpacing(int size) const;
    void SetFontNames(const std::vector<std::string>& names);
    void RebuildCharacterLookup();

    // Dynamic glyph cache.
    // Rasterises the characters of a text not yet cached, at the request's
    // size and style as changed by the rich-text format changes.
    bool RequestCharacters(const uint16_t* text, int count, int size, unsigned style,
                           const std::vector<TextFormatChange>* changes = nullptr);
    bool CacheGlyph(uint32_t character, int size, unsigned style);
    // One character of a glyph request; size and style -1 take them from
    // the request's format.
    struct CharacterRequest
    {
        uint32_t character;
        int size;
        int style;
    };
    // Appends every glyph used this frame (its stored character, size and
    // style) to a request, so that refilling the texture keeps them.
    void AppendUsedCharacters(std::vector<CharacterRequest>& requests) const;
    bool IsRectFree(const Rectf& rect) const;
    void ResetPacker();
    bool ResetGlyphTexture();
    void GrowTexture(int largestSize);
    void AddCharacterInfo(const Rectf& uv, const Rectf& vert, float advance, uint32_t character, bool flipped, int size,
                          unsigned style);

    // Faces and rasterisation.
    void LoadFontFromMemory();
    // Closes every loaded face; the rasteriser calls it on every live font
    // before it releases the library the faces belong to.
    void CloseFaces();
    struct RenderedGlyph
    {
        const uint8_t* pixels = nullptr; // null when the glyph has no pixels
        int width = 0, height = 0, pitch = 0;
        Rectf vert;
        float advance = 0.0f;
    };
    // False when no face reachable from the font maps the character or
    // FreeType fails on it.
    bool RenderGlyph(uint32_t character, int size, unsigned style, RenderedGlyph* out);

    // Fields the scripting side and the text layout read and set.
    std::vector<CharacterInfo>& GetCharacterRects() { return m_CharacterRects; }
    const std::vector<std::string>& GetFontNames() const { return m_FontNames; }
    // The stored list as is, for writers that build a font before loading it.
    std::vector<std::string>& GetFontNamesForWrite() { return m_FontNames; }
    std::vector<uint8_t>& GetFontData() { return m_FontData; }
    std::vector<PPtr<Font>>& GetFallbackFonts() { return m_FallbackFonts; }
    FontFaceMap& GetFaceMap() { return m_FaceMap; }
    PPtr<Texture> GetTexture() const { return m_Texture; }
    PPtr<Korva::Material> GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PPtr<Korva::Material> material) { m_DefaultMaterial = material; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int mode) { m_ConvertCase = mode; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    void SetKerning(float kerning) { m_Kerning = kerning; }
    void SetCharacterSpacing(int spacing) { m_CharacterSpacing = spacing; }
    void SetCharacterPadding(int padding) { m_CharacterPadding = padding; }
    void SetFontRenderingMode(int mode) { m_FontRenderingMode = mode; }
    void SetDefaultStyle(unsigned style) { m_DefaultStyle = style; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    float GetAscent() const { return m_Ascent; }
    const KerningValueList& GetKerningValues() const { return m_KerningValues; }
    KerningValueList& GetKerningValuesForWrite() { return m_KerningValues; }
    float GetPixelScale() const { return m_PixelScale; }
    int GetTextureWidth() const { return m_TexWidth; }
    int GetTextureHeight() const { return m_TexHeight; }
    int GetBlockSize() const { return m_BlockSize; }

private:
    // Makes a size equal to the font's own size 0 and refuses overrides on
    // a static font.
    void NormaliseQuery(int* size, unsigned* style) const;
    const CharacterInfo* FindCharacter(uint32_t index, int size, unsigned style) const;
    CharacterInfo* FindCharacter(uint32_t index, int size, unsigned style);
    void InsertCharacter(const CharacterInfo& info);
    Texture2D* GetGlyphTexture() const;
    // Where a free rectangle stops sliding towards 0 along one axis (x, or
    // y when vertical), its other axis at [across, across + acrossLength).
    float SettledStart(float start, float length, float across, float acrossLength, bool vertical) const;
    int UploadColorSpace() const;
    void TextureRefilled();
    struct ArrangedGlyph;
    class ArrangedGlyphStore;
    // The glyph's bitmap as it goes into the texture: rendered, then rotated
    // or packed tight, and kept in the store; taken from the store when it
    // holds the glyph already.
    const ArrangedGlyph& ArrangeGlyph(uint32_t character, int size, unsigned style, ArrangedGlyphStore& store);

    KerningValueList m_KerningValues;
    float m_Kerning = 1.0f;
    float m_LineSpacing = 0.1f;
    int m_CharacterSpacing = 1;
    int m_CharacterPadding = 0;
    int m_AsciiStartOffset = 0;
    int m_FontSize = 0;
    int m_ConvertCase = 0;
    PPtr<Korva::Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    float m_PixelScale = 0.1f;
    std::vector<CharacterInfo> m_CharacterRects;
    std::vector<CharacterInfo> m_GlyphCache;
    CharacterInfo m_AsciiTable[256];
    // Glyphs of the first 256 characters at a size or style other than the
    // font's own, a table per size and style: text at a label's size looks
    // its characters up directly instead of searching the sorted cache
    // (which keeps the other characters).
    struct GlyphPage
    {
        int size = 0;
        unsigned style = 0;
        bool present[256] = {};
        CharacterInfo slots[256];
    };
    std::vector<std::unique_ptr<GlyphPage>> m_GlyphPages;
    mutable size_t m_LastGlyphPage = 0;
    GlyphPage* FindGlyphPage(int size, unsigned style) const;
    std::vector<uint8_t> m_FontData;
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;

    // Packing state of the glyph texture. The rectangles placed in the
    // current block are kept by their edges, a column each, so that the
    // free test runs over them without a branch per rectangle.
    struct PlacedEdges
    {
        std::vector<float> left, top, right, bottom; // x, y, x + width, y + height
        size_t size() const { return left.size(); }
        void clear();
        void push_back(const Rectf& r);
    };
    PlacedEdges m_PlacedRects;
    std::vector<std::pair<int, int>> m_Candidates; // ordered by x + y, then x
    size_t m_ResumeCandidate = 0;
    int m_TexWidth = 256;
    int m_TexHeight = 256;
    int m_BlockSize = 1;
    int m_BlockIndex = 0;
    // While a request runs: the glyphs it has rendered, so that the passes
    // after a refill or growth place them again without rasterising them
    // again. Null outside a request.
    ArrangedGlyphStore* m_RequestGlyphs = nullptr;

    unsigned m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    int m_FontRenderingMode = 0;
    FontFaceMap m_FaceMap;
};
