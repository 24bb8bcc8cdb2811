#pragma once

#include <cstdint>

#include "Runtime/Kinvora/KinvoraMemory.h"
#include "Runtime/Kinvora/KinvoraTypes.h"
#include "Runtime/Kinvora/ValueArray.h"

// Blend trees: leaves are clips, inner nodes mix their children by one or
// two float parameters (1D thresholds, 2D directional, polar and cartesian
// gradient bands). An evaluation turns the node weights into a list of
// weighted leaf clips and the mix's duration.
namespace kinvora
{
struct float2
{
    float x = 0;
    float y = 0;
    static const char* TypeName() { return "Vector2f"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(x, "x");
        c.Field(y, "y");
    }
};

enum BlendTreeType
{
    kBlend1d = 0,
    kBlend2dDirectional = 1,
    kBlend2dPolar = 2,
    kBlend2dCartesian = 3
};

struct Blend1dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;
    // Stored under the two-dimensional data's type name.
    static const char* TypeName() { return "Blend2dDataConstant"; }
    template <class C> void Transfer(C& c) { c.Array(m_ChildCount, m_ChildThresholdArray, "m_ChildThresholdArray"); }
};

struct MotionNeighborList
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_NeighborArray;
    static const char* TypeName() { return "MotionNeighborList"; }
    template <class C> void Transfer(C& c) { c.Array(m_Count, m_NeighborArray, "m_NeighborArray"); }
};

struct Blend2dDataConstant
{
    uint32_t m_ChildPositionCount = 0;
    OffsetPtr<float2> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<float2> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;
    static const char* TypeName() { return "Blend2dDataConstant"; }
    template <class C> void Transfer(C& c)
    {
        c.Array(m_ChildPositionCount, m_ChildPositionArray, "m_ChildPositionArray");
        c.Array(m_ChildMagnitudeCount, m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
        c.Array(m_ChildPairVectorCount, m_ChildPairVectorArray, "m_ChildPairVectorArray");
        c.Array(m_ChildPairAvgMagInvCount, m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
        c.Array(m_ChildNeighborListCount, m_ChildNeighborListArray, "m_ChildNeighborListArray");
    }
};

struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = kBlend1d;
    uint32_t m_BlendEventID = 0xFFFFFFFFu;
    uint32_t m_BlendEventYID = 0xFFFFFFFFu;
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    uint32_t m_ClipID = 0xFFFFFFFFu;
    float m_Duration = 0;
    float m_CycleOffset = 0;
    bool m_Mirror = false;
    bool IsLeaf() const { return m_ClipID != 0xFFFFFFFFu; }
    static const char* TypeName() { return "BlendTreeNodeConstant"; }
    template <class C> void Transfer(C& c)
    {
        c.Version(2);
        c.Field(m_BlendType, "m_BlendType");
        c.Field(m_BlendEventID, "m_BlendEventID");
        c.Field(m_BlendEventYID, "m_BlendEventYID");
        c.Array(m_ChildCount, m_ChildIndices, "m_ChildIndices");
        c.Field(m_Blend1dData, "m_Blend1dData");
        c.Field(m_Blend2dData, "m_Blend2dData");
        c.Field(m_ClipID, "m_ClipID");
        c.Field(m_Duration, "m_Duration");
        c.Field(m_CycleOffset, "m_CycleOffset");
        c.Field(m_Mirror, "m_Mirror");
        c.AlignStream();
    }
};

struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;
    OffsetPtr<ValueArrayConstant> m_BlendEventArrayConstant;
    static const char* TypeName() { return "BlendTreeConstant"; }
    template <class C> void Transfer(C& c)
    {
        c.Array(m_NodeCount, m_NodeArray, "m_NodeArray");
        c.Field(m_BlendEventArrayConstant, "m_BlendEventArrayConstant");
    }
};

// Part of the controller memory the recorder saves and restores as one
// block: its array is a self-relative link.
struct BlendTreeMemory
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<float> m_NodeDurationArray;
    static const char* TypeName() { return "BlendTreeMemory"; }
    template <class C> void Transfer(C& c) { c.Array(m_NodeCount, m_NodeDurationArray, "m_NodeDurationArray"); }
};

struct BlendTreeLeafOutput
{
    float m_Weight = 0;
    uint32_t m_ClipID = 0xFFFFFFFFu;
    bool m_Reverse = false;
    bool m_Mirror = false;
    float m_CycleOffset = 0;
};

struct BlendTreeOutput
{
    BlendTreeLeafOutput* m_LeafArray = nullptr;
    uint32_t m_MaxLeafCount = 0;
    float m_Duration = 0;
};

struct BlendTreeWorkspace
{
    float* m_NodeWeightArray = nullptr;
    float* m_ChildWeightArray = nullptr;
    float2* m_ChildInputArray = nullptr;
    uint32_t m_NodeCount = 0;
};

// The stored-data check run once when a tree is loaded or built: every node
// present, children after their parent and inside the tree, child counts
// within the node count, 1D thresholds and 2D tables sized to the children,
// neighbour entries naming children. Evaluation trusts a tree that passed.
bool BlendTreeIsValid(const BlendTreeConstant& tree);

BlendTreeNodeConstant* CreateBlendTreeNodeConstant(memory::Allocator& allocator);
BlendTreeConstant* CreateSingleClipBlendTree(uint32_t clipID, memory::Allocator& allocator);
void DestroySingleClipBlendTree(BlendTreeConstant* tree, memory::Allocator& allocator);

BlendTreeMemory* CreateBlendTreeMemory(const BlendTreeConstant& tree, memory::Allocator& allocator);
void DestroyBlendTreeMemory(BlendTreeMemory* memory, memory::Allocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(const BlendTreeConstant& tree, uint32_t capacity, memory::Allocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(const BlendTreeConstant& tree, memory::Allocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);
// Null when the tree reads no parameters.
ValueArray* CreateBlendTreeEventValues(const BlendTreeConstant& tree, memory::Allocator& allocator);
void DestroyBlendTreeEventValues(ValueArray* values, memory::Allocator& allocator);

// The number of leaves output.
uint32_t EvaluateBlendTree(const BlendTreeConstant& tree, const ValueArray* eventValues, const BlendTreeMemory& memory,
                           BlendTreeOutput& output, BlendTreeWorkspace& workspace);
void ComputeBlendNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights,
                             float x, float y);
void ComputeBlend1dWeights(const Blend1dDataConstant& data, float* weights, float x);
void ComputeBlend2dDirectionalWeights(const Blend2dDataConstant& data, float* weights, float x, float y);
void ComputeBlend2dPolarWeights(const Blend2dDataConstant& data, float* weights, float2* inputs, float x, float y);
void ComputeBlend2dCartesianWeights(const Blend2dDataConstant& data, float* weights, float2* inputs, float x, float y);

uint32_t GetBlendTreeMaxLeafCount(const BlendTreeConstant& tree);
uint32_t GetBlendTreeLeafCount(const BlendTreeConstant& tree);
void GetBlendTreeLeafClipIDs(const BlendTreeConstant& tree, uint32_t* clipIDs);
} // namespace kinvora
