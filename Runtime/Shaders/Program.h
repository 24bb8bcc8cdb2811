#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ThreadSharedObject.h"

class GpuProgram;
class GpuProgramParameters;
class ShaderErrors;
struct ProgramPropertySizes;

namespace Glimweave
{
class PropertySheet;

// One keyword variant of a program: the device program and its parameter
// tables (one per fog mode; all four may be one shared table) and the mesh
// channels it reads.
class SubProgram
{
public:
    // Asks the device to build the program from text. Build errors go to
    // errors; the properties the program reads are added to sizes.
    SubProgram(const std::string& text, ShaderErrors& errors, ProgramPropertySizes* sizes);
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;
    ~SubProgram();

    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    GpuProgramParameters* GetParameters(int fogMode) const { return m_Parameters[fogMode & 3]; }
    VertexChannelMap& GetChannels() { return m_Channels; }
    const VertexChannelMap& GetChannels() const { return m_Channels; }
    // Binds the channels that each texture parameter's coordinate
    // generation needs.
    void BindTexGenChannels(VertexChannelMap& channels, const PropertySheet* sheet) const;

private:
    GpuProgramParameters* m_Parameters[4];
    VertexChannelMap m_Channels;
    GpuProgram* m_GpuProgram;
};

// A program of one kind (vertex, fragment, ...) in all its keyword variants;
// the variant for the current keywords is chosen at draw time and cached.
class Program : public ThreadSharedObject
{
public:
    explicit Program(int expectedVariants);
    ~Program() override;

    // Takes the variant when its device program is usable; otherwise marks
    // the program as failed and destroys the variant. Null is ignored.
    void AddSubProgram(SubProgram* subProgram, ShaderKeywordSet keywords);
    bool IsValid() const { return m_HasSubPrograms && !m_HasFailedSubProgram; }
    // The variant that best fits g_ShaderKeywords, or null without variants.
    SubProgram* GetMatchingSubProgram();
    uint32_t GetRequiredChannels();
    void BindTexGenChannels(VertexChannelMap& channels, const PropertySheet* sheet) const;
    bool UsesShadowKeywords() const { return m_UsesShadowKeywords; }
    int GetSubProgramCount() const { return int(m_SubPrograms.size()); }
    SubProgram* GetSubProgram(int index) const { return m_SubPrograms[size_t(index)]; }
    ShaderKeywordSet GetKeywords(int index) const { return m_KeywordMasks[size_t(index)]; }

private:
    std::vector<SubProgram*> m_SubPrograms;
    std::vector<ShaderKeywordSet> m_KeywordMasks;
    ShaderKeywordSet m_CachedKeywords;
    int32_t m_CachedIndex = -1;
    bool m_HasSubPrograms = false;
    bool m_HasFailedSubProgram = false;
    bool m_UsesShadowKeywords = false;
};

// Binds the mesh channel a texture property's coordinate generation needs
// to input 5 + stage (or the normal for the normal-based modes).
void BindTexGenChannel(VertexChannelMap& channels, const PropertySheet* sheet, int32_t textureProperty, int stage);

// A key over the values of the properties a render state refers to: 0 for
// an empty list, else MurmurHash2 of the floats found for them.
uint32_t ComputeStateKey(const std::vector<int32_t>& propertyIDs, const PropertySheet* sheet);
} // namespace Glimweave
