/*
 * Decides whether the device can draw a shader pass, works out which vertex channels it needs,
 * applies it and hashes the values its programs would receive. Programs and render state live in
 * m_State, while the pass itself adds the fixed-function part, namely texture combiners and a
 * channel map. CanRun makes the combiners that ApplyPass later hands to the device, so it has to
 * come first for a pass without both a vertex and a fragment program. Grab passes skip all this
 * and go through one process-wide hook.
 */
#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Parser/ParserTypes.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

namespace Glimweave
{
namespace
{
GrabPassHook s_GrabPassHook = nullptr;
} // namespace

void SetGrabPassHook(GrabPassHook hook)
{
    // A later call replaces the hook, and null switches grab passes off: CanRun then refuses them
    // and ApplyPass does nothing for them.
    s_GrabPassHook = hook;
}

void Pass::ReleaseDeviceResources()
{
    m_State.ReleasePrograms();
    if (m_Combiners)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteTextureCombiners(m_Combiners);
        // Cleared even when there is no device, so that a later CanRun builds new combiners
        // instead of taking the old handle as ready.
        m_Combiners = nullptr;
    }
}

bool Pass::CanRun(const PropertySheet* sheet)
{
    if (m_Type == kPassGrab)
        return s_GrabPassHook && s_GrabPassHook(kGrabPassQueryCanRun, nullptr) &&
               gGraphicsCaps.npotRenderTextureSupport >= 1 && gGraphicsCaps.supportsGrabPass;
    if (m_Type != kPassNormal)
        return false;
    if (!m_State.IsSupported())
        return false;
    const bool hasVertex = m_State.GetProgram(kProgramVertex) != nullptr;
    const bool hasFragment = m_State.GetProgram(kProgramFragment) != nullptr;
    if (hasVertex && hasFragment)
        return true;
    if (!gGraphicsCaps.supportsFixedFunction)
        return false;
    if (!m_Combiners)
    {
        GfxDevice* device = GetGfxDevicePtr();
        if (!device)
            return false;
        // Target 2 is the one FixedFunctionChannels binds for colour material, so a map that
        // already feeds it counts as needing vertex colour.
        const bool needsVertexColor = m_State.HasLighting() || hasVertex || (m_Channels.targetMask & (1u << 2)) != 0 ||
                                      m_State.GetColorMaterial() != 0;
        m_Combiners = device->CreateTextureCombiners(int(m_TextureStages.size()), m_TextureStages.data(), sheet,
                                                     needsVertexColor, m_State.HasSeparateSpecular());
    }
    return m_Combiners != nullptr;
}

void Pass::FixedFunctionChannels(const PropertySheet* sheet)
{
    m_Channels.Bind(0, 1);
    if (m_State.HasLighting())
        m_Channels.Bind(1, 3);
    if (m_State.GetColorMaterial() != 0)
        m_Channels.Bind(2, 2);
    for (size_t i = 0; i < m_TextureStages.size(); ++i)
        BindTexGenChannel(m_Channels, sheet, m_TextureStages[i].textureProperty, int(i));
    if (m_State.GetProgram(kProgramFragment) && !m_State.GetProgram(kProgramVertex))
        m_State.GetProgram(kProgramFragment)->BindTexGenChannels(m_Channels, sheet);
}

uint32_t Pass::PrepareChannels(const PropertySheet* sheet)
{
    if (m_Channels.targetMask != 0)
    {
        if (m_State.GetProgram(kProgramVertex))
            m_Channels.Unbind(4);
        else
        {
            // Target 4 stands in for the coordinates of the texture stages. With source 3 on
            // target 4 and two stages of mode 0, targets 5 and 6 are bound to source 3 and target
            // 4 is dropped. The source has to be read before Unbind.
            const int source = m_Channels.sourceForTarget[4];
            if (source >= 0)
            {
                for (size_t i = 0; i < m_TextureStages.size(); ++i)
                {
                    // A stage's texture may come from the global sheet or a
                    // built-in texture (the halo's falloff); it needs the
                    // coordinates as much as one the material holds.
                    int dimension = -1, mode = -1;
                    FindTexEnvTexGen(sheet, m_TextureStages[i].textureProperty, &dimension, &mode);
                    if (mode == 0 && 5 + int(i) < VertexChannelMap::kTargetCount)
                        m_Channels.Bind(source, 5 + int(i));
                }
                m_Channels.Unbind(4);
            }
            m_Channels.Bind(0, 1);
        }
    }
    else
        FixedFunctionChannels(sheet);
    return m_Channels.sourceMask | m_ChannelFlags;
}

const VertexChannelMap* Pass::ApplyPass(int32_t stateKey, const PropertySheet* sheet)
{
    if (m_Type == kPassGrab)
    {
        if (s_GrabPassHook)
            s_GrabPassHook(kGrabPassQueryApply, this);
        return nullptr;
    }
    const VertexChannelMap* channels = m_State.Apply(stateKey, sheet);
    GfxDevice& device = GetGfxDevice();
    if (!device.HasActiveProgram())
        device.SetTextureCombiners(m_Combiners, sheet);
    // Null from Apply means no vertex variant was in use, so the map that PrepareChannels set up
    // serves instead.
    return channels ? channels : &m_Channels;
}

uint32_t Pass::ComputeValuesHash(const ShaderKeywordSet& keywords, const PropertySheet* sheet)
{
    GpuProgramParameters* sets[PassState::kProgramKinds] = {};
    size_t bytes = sizeof(void*) + 8;
    for (int k = 0; k < PassState::kProgramKinds; ++k)
    {
        Program* program = m_State.GetProgram(k);
        SubProgram* sp = program ? program->GetMatchingSubProgram() : nullptr;
        if (!sp)
            continue;
        sets[k] = sp->GetParameters(0);
        bytes += size_t(sets[k]->GetValuesSize());
    }
    alignas(16) uint8_t stackBuffer[1984];
    // The test admits up to 1984 bytes, exactly the size of stackBuffer; 1985 already goes to the
    // heap.
    uint8_t* buffer = bytes + 15 < 2000 ? stackBuffer : static_cast<uint8_t*>(KORVA_MALLOC_ALIGNED(kMemShader, bytes, 16));
    const Pass* self = this;
    // Hashing the address keeps two passes with equal keywords and values apart, and ties the hash
    // to this object in memory.
    std::memcpy(buffer, &self, sizeof(self));
    std::memcpy(buffer + sizeof(self), &keywords.low, 4);
    std::memcpy(buffer + sizeof(self) + 4, &keywords.high, 4);
    uint8_t* out = buffer + sizeof(self) + 8;
    for (GpuProgramParameters* set : sets)
        if (set)
            out = set->PrepareValues(sheet, out);
    // The length comes from the write position, so reserved bytes that PrepareValues left
    // unwritten stay out of the hash.
    const uint32_t hash = ComputeMurmurHash2(buffer, size_t(out - buffer), kMurmurHash2Seed);
    if (buffer != stackBuffer)
        KORVA_FREE(kMemShader, buffer);
    return hash;
}
} // namespace Glimweave
