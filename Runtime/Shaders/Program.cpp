/*
 * Builds the keyword variants of a shader program, picks the one to draw with, and hashes the
 * property values a render state depends on. Each SubProgram wraps a device program with its
 * parameter tables and channel map. A Program collects them through AddSubProgram;
 * GetMatchingSubProgram then scores them against g_ShaderKeywords and remembers its answer until
 * the keywords change or a variant is added. Texture-coordinate binding and state keys read
 * through the property lookups, which accept a null sheet.
 */
#include "Runtime/Shaders/Program.h"

#include <climits>
#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace Glimweave
{
SubProgram::SubProgram(const std::string& text, ShaderErrors& errors, ProgramPropertySizes* sizes)
    : m_Parameters{nullptr, nullptr, nullptr, nullptr}, m_GpuProgram(nullptr)
{
    GpuProgramBuildOutput output;
    output.propertySizes = sizes;
    if (GfxDevice* device = GetGfxDevicePtr())
        m_GpuProgram = device->CreateGpuProgram(text, output);
    else
        m_GpuProgram = CreateGpuProgramFromText(text, output);

    // The table is taken over here and the field cleared before output.Destroy() runs, so that
    // call cannot reach it. If the build gave no table, an empty one fills slot 0.
    GpuProgramParameters* first = output.params ? output.params : new GpuProgramParameters;
    output.params = nullptr;
    m_Parameters[0] = first;
    for (int i = 1; i < 4; ++i)
        m_Parameters[i] = output.perFogModeParams ? new GpuProgramParameters : first;
    if (output.channels)
        m_Channels = *output.channels;
    if (output.errors)
    {
        // Added to what the list holds, so earlier parse messages stay.
        for (const GpuProgramError& error : *output.errors)
            errors.AddError(error.message, error.line, error.warning);
    }
    output.Destroy();
}

SubProgram::~SubProgram()
{
    delete m_GpuProgram;
    for (int i = 0; i < 4; ++i)
    {
        // Slots may share one table, which must be deleted once. With all four equal, i = 0
        // deletes it and i = 1 to 3 find it already seen.
        bool seen = false;
        for (int j = 0; j < i; ++j)
            seen = seen || m_Parameters[j] == m_Parameters[i];
        if (!seen)
            delete m_Parameters[i];
    }
}

void BindTexGenChannel(VertexChannelMap& channels, const PropertySheet* sheet, int32_t textureProperty, int stage)
{
    // Both stay -1 when the id names no environment. That case takes the last branch, so stage 2
    // binds input 7; mode 2 binds nothing.
    int dimension = -1, mode = -1;
    FindTexEnvTexGen(sheet, textureProperty, &dimension, &mode);
    if (mode == 1 || mode == 4 || mode == 5)
        channels.Bind(1, 3);
    else if (mode != 2)
        channels.Bind(3, 5 + stage);
}

void SubProgram::BindTexGenChannels(VertexChannelMap& channels, const PropertySheet* sheet) const
{
    const std::vector<GpuProgramParameters::TextureParameter>& textures = m_Parameters[0]->GetTextureParams();
    for (size_t i = 0; i < textures.size(); ++i)
        BindTexGenChannel(channels, sheet, textures[i].nameID, textures[i].index);
}

Program::Program(int expectedVariants)
{
    m_SubPrograms.reserve(size_t(expectedVariants > 0 ? expectedVariants : 0));
    m_KeywordMasks.reserve(m_SubPrograms.capacity());
}

Program::~Program()
{
    for (SubProgram* p : m_SubPrograms)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DestroySubProgram(p);
        else
            delete p;
    }
}

void Program::AddSubProgram(SubProgram* subProgram, ShaderKeywordSet keywords)
{
    if (!subProgram)
        return;
    // Set even for a variant that is then rejected. The failure flag is not cleared again, so one
    // rejected variant keeps IsValid false however many others are accepted.
    m_HasSubPrograms = true;
    if (subProgram->GetGpuProgram() && subProgram->GetGpuProgram()->IsSupported())
    {
        // The two lists run in parallel, index for index, so they must grow together. The cached
        // choice is dropped because the new variant may fit better.
        m_SubPrograms.push_back(subProgram);
        m_KeywordMasks.push_back(keywords);
        m_CachedIndex = -1;
        m_CachedKeywords = ShaderKeywordSet();
        return;
    }
    m_HasFailedSubProgram = true;
    if (GfxDevice* device = GetGfxDevicePtr())
        device->DestroySubProgram(subProgram);
    else
        delete subProgram;
}

SubProgram* Program::GetMatchingSubProgram()
{
    const ShaderKeywordSet current = g_ShaderKeywords;
    if (m_CachedIndex >= 0 && m_CachedKeywords == current)
        return m_SubPrograms[size_t(m_CachedIndex)];
    if (m_SubPrograms.empty())
    {
        m_CachedKeywords = current;
        m_CachedIndex = -1;
        return nullptr;
    }
    const uint64_t k = (uint64_t(current.high) << 32) | current.low;
    int best = 0;
    int bestScore = INT_MIN;
    for (size_t i = 0; i < m_KeywordMasks.size(); ++i)
    {
        const uint64_t m = (uint64_t(m_KeywordMasks[i].high) << 32) | m_KeywordMasks[i].low;
        // A keyword shared with the current set adds 1; one the variant needs but the set lacks
        // costs 16. With current bits 011, variant 011 scores 2, 001 scores 1 and 111 scores 2 -
        // 16 = -14. Ties keep the variant added first, and some variant is chosen even if all
        // score below zero.
        const int score = __builtin_popcountll(m & k) - 16 * __builtin_popcountll(m & ~k);
        if (score > bestScore)
        {
            bestScore = score;
            best = int(i);
        }
    }
    m_CachedKeywords = current;
    m_CachedIndex = best;
    return m_SubPrograms[size_t(best)];
}

uint32_t Program::GetRequiredChannels()
{
    static const int kShadowKeywords[3] = {ShaderKeywordFromName("SHADOWS_DEPTH"), ShaderKeywordFromName("SHADOWS_CUBE"),
                                           ShaderKeywordFromName("SHADOWS_SCREEN")};
    // Recomputed on each call, so UsesShadowKeywords answers false until this has run and needs
    // another run after variants are added.
    m_UsesShadowKeywords = false;
    uint32_t mask = 0;
    for (size_t i = 0; i < m_SubPrograms.size(); ++i)
    {
        for (int keyword : kShadowKeywords)
            m_UsesShadowKeywords = m_UsesShadowKeywords || m_KeywordMasks[i].IsEnabled(keyword);
        mask |= m_SubPrograms[i]->GetChannels().sourceMask;
    }
    return mask;
}

void Program::BindTexGenChannels(VertexChannelMap& channels, const PropertySheet* sheet) const
{
    for (SubProgram* p : m_SubPrograms)
        p->BindTexGenChannels(channels, sheet);
}

uint32_t ComputeStateKey(const std::vector<int32_t>& propertyIDs, const PropertySheet* sheet)
{
    if (propertyIDs.empty())
        return 0;
    const size_t bytes = propertyIDs.size() * sizeof(float);
    float stackBuffer[496];
    // 496 floats take 1984 bytes, and 1984 + 15 = 1999 still passes, so they exactly fill the
    // stack buffer; 497 give 2003 and go to the heap.
    float* buffer = bytes + 15 < 2000 ? stackBuffer
                                      : static_cast<float*>(KORVA_MALLOC_ALIGNED(kMemShader, bytes, 16));
    // The lookup falls back to a default instead of null, so its result is read unchecked. The
    // order of the ids affects the key.
    for (size_t i = 0; i < propertyIDs.size(); ++i)
        buffer[i] = *FindPropertyValue(sheet, propertyIDs[i], nullptr);
    const uint32_t hash = ComputeMurmurHash2(buffer, bytes, kMurmurHash2Seed);
    if (buffer != stackBuffer)
        KORVA_FREE(kMemShader, buffer);
    return hash;
}
} // namespace Glimweave
