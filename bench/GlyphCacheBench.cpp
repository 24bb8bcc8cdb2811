// The dynamic glyph cache filling 2,000 CJK characters at size 16, cold (a
// fresh font: every glyph rasterised and packed, the texture refilled and
// grown; the set-up and tear-down of either side untimed) and warm (every glyph already cached), against FreeType's own
// small-bitmap cache over the same face as the peer. Both warm cases check
// that they stayed warm: the font keeps its glyph records and texture, the
// peer hands back the very cache nodes it holds from its fill.

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
const char* const kCjkFont = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
const int kCharacters = 2000;
const int kSize = 16;

std::vector<uint16_t> CjkText()
{
    std::vector<uint16_t> text;
    for (int i = 0; i < kCharacters; ++i)
        text.push_back(uint16_t(0x4E00 + i));
    return text;
}

struct Engine
{
    Engine()
    {
        StartDataBuilderEngine();
        gGraphicsCaps.maxTextureSize = 4096;
        std::ifstream in(kCjkFont, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~Engine() { StopDataBuilderEngine(); }
    Font* MakeFont()
    {
        Font* font = static_cast<Font*>(CreateObjectFromClassID(128, 0, kMemBaseObject, kCreateObjectDefault));
        font->Reset();
        font->SetConvertCase(Font::kDynamicFont);
        font->SetFontSize(kSize);
        font->GetFontData() = bytes;
        Texture2D* texture =
            static_cast<Texture2D*>(CreateObjectFromClassID(28, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
        font->GetFontNamesForWrite() = {"WenQuanYi Zen Hei"};
        font->PostLoad(1);
        return font;
    }
    static void Destroy(Font* font)
    {
        Object* texture = font->GetTexture().Dereference();
        DeleteObject(font);
        DeleteObject(texture);
    }
    std::vector<uint8_t> bytes;
};

Engine& GetEngine()
{
    static Engine engine;
    return engine;
}

void BM_GlyphCacheCold(benchmark::State& state)
{
    Engine& engine = GetEngine();
    std::vector<uint16_t> text = CjkText();
    for (auto _ : state)
    {
        state.PauseTiming();
        Font* font = engine.MakeFont();
        state.ResumeTiming();
        if (!font->RequestCharacters(text.data(), int(text.size()), 0, 0))
            state.SkipWithError("request failed");
        state.PauseTiming();
        Engine::Destroy(font);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_GlyphCacheCold)->Unit(benchmark::kMillisecond);

void BM_GlyphCacheWarm(benchmark::State& state)
{
    Engine& engine = GetEngine();
    std::vector<uint16_t> text = CjkText();
    Font* font = engine.MakeFont();
    if (!font->RequestCharacters(text.data(), int(text.size()), 0, 0))
        state.SkipWithError("request failed");
    const size_t cached = font->GetCharacterRects().size();
    for (auto _ : state)
        benchmark::DoNotOptimize(font->RequestCharacters(text.data(), int(text.size()), 0, 0));
    // A warm request adds no glyph and clears nothing.
    if (font->GetCharacterRects().size() != cached)
        state.SkipWithError("the warm requests rasterised glyphs");
    Engine::Destroy(font);
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_GlyphCacheWarm)->Unit(benchmark::kMicrosecond);

// The peer: FreeType's cache manager with a character-map cache and a
// small-bitmap cache over the same face, at the same size and load flags.
// The fill keeps a reference on every small-bitmap node it receives: the
// manager may flush unreferenced nodes at any lookup (it did so here after
// earlier cases had run, reloading every glyph on each "warm" pass), and a
// held node is never flushed. Later passes check that each lookup returns
// the node held for its glyph, so a warm pass that loaded anything fails.
FT_Error RequestFace(FTC_FaceID, FT_Library library, FT_Pointer, FT_Face* face)
{
    return FT_New_Face(library, kCjkFont, 0, face);
}

struct PeerCache
{
    PeerCache()
    {
        FT_Init_FreeType(&library);
        // Room for every glyph of the run, so the warm pass only looks up.
        FTC_Manager_New(library, 0, 0, 8 << 20, &RequestFace, nullptr, &manager);
        FTC_CMapCache_New(manager, &cmaps);
        FTC_SBitCache_New(manager, &sbits);
    }
    ~PeerCache()
    {
        for (FTC_Node node : held)
            FTC_Node_Unref(node, manager);
        FTC_Manager_Done(manager);
        FT_Done_FreeType(library);
    }
    bool Fill(const std::vector<uint16_t>& text)
    {
        FTC_ImageTypeRec type;
        type.face_id = reinterpret_cast<FTC_FaceID>(1);
        type.width = 0;
        type.height = kSize;
        type.flags = FT_LOAD_NO_HINTING | FT_LOAD_RENDER;
        const bool first = held.empty();
        for (size_t i = 0; i < text.size(); ++i)
        {
            FT_UInt index = FTC_CMapCache_Lookup(cmaps, type.face_id, -1, text[i]);
            FTC_SBit sbit = nullptr;
            FTC_Node node = nullptr;
            if (index == 0 || FTC_SBitCache_Lookup(sbits, &type, index, &sbit, &node) != 0)
                return false;
            benchmark::DoNotOptimize(sbit->buffer);
            if (first)
                held.push_back(node);
            else
            {
                FTC_Node_Unref(node, manager);
                if (node != held[i])
                    return false;
            }
        }
        return true;
    }
    FT_Library library = nullptr;
    FTC_Manager manager = nullptr;
    FTC_CMapCache cmaps = nullptr;
    FTC_SBitCache sbits = nullptr;
    // One referenced node per glyph of the first fill, in text order.
    std::vector<FTC_Node> held;
};

// As the engine's cold case times its fill alone (the font's face opened
// and its texture made before, the font destroyed after), the peer's
// library, cache manager and opened face are made before the timed fill
// and destroyed after it.
void BM_FreeTypeSBitCacheCold(benchmark::State& state)
{
    std::vector<uint16_t> text = CjkText();
    for (auto _ : state)
    {
        state.PauseTiming();
        PeerCache* peer = new PeerCache;
        FT_Face face = nullptr;
        if (FTC_Manager_LookupFace(peer->manager, reinterpret_cast<FTC_FaceID>(1), &face) != 0)
            state.SkipWithError("the peer opened no face");
        state.ResumeTiming();
        if (!peer->Fill(text))
            state.SkipWithError("peer lookup failed");
        state.PauseTiming();
        delete peer;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_FreeTypeSBitCacheCold)->Unit(benchmark::kMillisecond);

void BM_FreeTypeSBitCacheWarm(benchmark::State& state)
{
    std::vector<uint16_t> text = CjkText();
    PeerCache peer;
    if (!peer.Fill(text))
        state.SkipWithError("peer lookup failed");
    for (auto _ : state)
        if (!peer.Fill(text))
        {
            state.SkipWithError("peer lookup failed or went cold");
            break;
        }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_FreeTypeSBitCacheWarm)->Unit(benchmark::kMicrosecond);

// The engine's fills against the peer's, cold and warm, alternated in short
// shuffled rounds (bench/AlternatedPair.h): the medians of the rounds'
// ratios (the engine's time over the peer's). A cold round is one fill; its
// side's font or peer is made (and the one before destroyed) untimed before
// it, as in the cold cases above.
void BM_GlyphCachePairsAlternated(benchmark::State& state)
{
    Engine& engine = GetEngine();
    const std::vector<uint16_t> text = CjkText();
    bool filled = true;
    Font* coldFont = nullptr;
    PeerCache* coldPeer = nullptr;
    const auto newFont = [&]
    {
        if (coldFont)
            Engine::Destroy(coldFont);
        coldFont = engine.MakeFont();
    };
    const auto newPeer = [&]
    {
        delete coldPeer;
        coldPeer = new PeerCache;
        FT_Face face = nullptr;
        filled &= FTC_Manager_LookupFace(coldPeer->manager, reinterpret_cast<FTC_FaceID>(1), &face) == 0;
    };
    const auto fontFill = [&] { filled &= coldFont->RequestCharacters(text.data(), int(text.size()), 0, 0); };
    const auto peerFill = [&] { filled &= coldPeer->Fill(text); };

    Font* warmFont = engine.MakeFont();
    PeerCache warmPeer;
    filled &= warmFont->RequestCharacters(text.data(), int(text.size()), 0, 0) && warmPeer.Fill(text);
    const size_t cached = warmFont->GetCharacterRects().size();
    const auto fontWarm = [&] { filled &= warmFont->RequestCharacters(text.data(), int(text.size()), 0, 0); };
    const auto peerWarm = [&] { filled &= warmPeer.Fill(text); };

    AlternatedPairResult cold, warm;
    for (auto _ : state)
    {
        cold = RunAlternatedPair(fontFill, peerFill, KorvaBenchCount(21, 1), 1, newFont, newPeer);
        warm = RunAlternatedPair(fontWarm, peerWarm, KorvaBenchCount(21, 1), KorvaBenchCount(20, 1));
    }
    if (coldFont)
        Engine::Destroy(coldFont);
    delete coldPeer;
    if (!filled || warmFont->GetCharacterRects().size() != cached)
        state.SkipWithError("a fill failed or a warm fill rasterised glyphs");
    Engine::Destroy(warmFont);
    SetAlternatedPairCounters(state, "cold_over_freetype", cold);
    SetAlternatedPairCounters(state, "warm_over_freetype", warm);
}
BENCHMARK(BM_GlyphCachePairsAlternated)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
