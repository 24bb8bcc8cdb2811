/*
 * Turns a few calls into a complete blend tree for the tests. Leaf, Blend1d and Blend2d append a
 * node and return its index, and parents refer to their children by these indices, so a parent can
 * be added before the children it names. Parameter names are hashed and collected on the way.
 * Build then links the nodes and lists the parameters as float values, after which SetParameter
 * can write to them by name.
 */
#pragma once

#include <vector>

#include "Runtime/Kinvora/BlendTree.h"
#include "Runtime/Kinvora/Crc32.h"

// Builds blend trees in one allocator for tests: nodes are added in order
// (parents first), 1D nodes with thresholds, 2D nodes with positions, leaves
// with clip ids; parameters are floats named by their CRC-32.
class BlendTreeBuilder
{
public:
    explicit BlendTreeBuilder(kinvora::memory::Allocator& allocator) : m_Allocator(allocator) {}

    // Copies the values into the allocator, since the caller's vector is often a temporary. An
    // empty list gives null, which suits a link whose count is zero.
    template <class T> T* Array(const std::vector<T>& values)
    {
        if (values.empty())
            return nullptr;
        T* to = kinvora::memory::ConstructArray<T>(m_Allocator, uint32_t(values.size()), 4);
        for (size_t i = 0; i < values.size(); ++i)
            to[i] = values[i];
        return to;
    }

    // A negative duration makes the clip play backwards. The return value is the index that a
    // parent lists among its children.
    uint32_t Leaf(uint32_t clipID, float duration = 1, bool mirror = false)
    {
        kinvora::BlendTreeNodeConstant* node = kinvora::CreateBlendTreeNodeConstant(m_Allocator);
        node->m_ClipID = clipID;
        node->m_Duration = duration;
        node->m_Mirror = mirror;
        return Add(node);
    }
    // The child count of the node comes from children and that of the data from thresholds.
    // Nothing here compares them, so a caller has to pass lists of equal length for a valid tree.
    uint32_t Blend1d(const char* parameter, const std::vector<uint32_t>& children, const std::vector<float>& thresholds)
    {
        kinvora::BlendTreeNodeConstant* node = Inner(kinvora::kBlend1d, parameter, nullptr, children);
        kinvora::Blend1dDataConstant* data = kinvora::memory::Construct<kinvora::Blend1dDataConstant>(m_Allocator, 4);
        data->m_ChildCount = uint32_t(thresholds.size());
        data->m_ChildThresholdArray.Set(Array(thresholds));
        node->m_Blend1dData.Set(data);
        return Add(node);
    }
    // The data is linked, not copied, so it must live as long as the tree; Data2d makes it in the
    // same allocator.
    uint32_t Blend2d(uint32_t type, const char* x, const char* y, const std::vector<uint32_t>& children,
                     kinvora::Blend2dDataConstant* data)
    {
        kinvora::BlendTreeNodeConstant* node = Inner(type, x, y, children);
        node->m_Blend2dData.Set(data);
        return Add(node);
    }
    // Positions only (the directional kind), or the band tables too.
    kinvora::Blend2dDataConstant* Data2d(const std::vector<kinvora::float2>& positions)
    {
        // The band tables stay unset here; a caller that needs them sets them on the returned
        // record.
        kinvora::Blend2dDataConstant* data = kinvora::memory::Construct<kinvora::Blend2dDataConstant>(m_Allocator, 4);
        data->m_ChildPositionCount = uint32_t(positions.size());
        data->m_ChildPositionArray.Set(Array(positions));
        return data;
    }
    // Replaces the child list of a node already added. Thresholds and positions are left as they
    // are, so a new child count needs matching data.
    void SetChildren(uint32_t node, const std::vector<uint32_t>& children)
    {
        m_Nodes[node]->m_ChildCount = uint32_t(children.size());
        m_Nodes[node]->m_ChildIndices.Set(Array(children));
    }

    // The tree links to the builder's own nodes instead of copying them, so a later change to a
    // node shows in a tree already built.
    kinvora::BlendTreeConstant* Build()
    {
        kinvora::BlendTreeConstant* tree = kinvora::memory::Construct<kinvora::BlendTreeConstant>(m_Allocator, 4);
        tree->m_NodeCount = uint32_t(m_Nodes.size());
        auto* links = kinvora::memory::ConstructArray<kinvora::OffsetPtr<kinvora::BlendTreeNodeConstant>>(
            m_Allocator, tree->m_NodeCount, 4);
        for (size_t i = 0; i < m_Nodes.size(); ++i)
            links[i].Set(m_Nodes[i]);
        tree->m_NodeArray.Set(links);
        // A tree of leaves alone has no parameters, and its parameter list stays unset.
        if (!m_Parameters.empty())
        {
            kinvora::ValueArrayConstant* constant =
                kinvora::CreateValueArrayConstantOfType(kinvora::kFloatType, uint32_t(m_Parameters.size()), m_Allocator);
            for (size_t i = 0; i < m_Parameters.size(); ++i)
                constant->m_ValueArray[i].m_ID = m_Parameters[i];
            tree->m_BlendEventArrayConstant.Set(constant);
        }
        return tree;
    }
    // The float slot of a parameter in values made for the built tree.
    static void SetParameter(const kinvora::BlendTreeConstant& tree, kinvora::ValueArray& values, const char* name,
                             float value)
    {
        // The name must be one that a node of the tree uses. The lookup gives the position in the
        // parameter list, and m_Index there gives the slot among the floats.
        const int32_t entry = kinvora::FindValueIndex(tree.m_BlendEventArrayConstant.Get(), kinvora::StringToHash(name));
        values.m_FloatValues[tree.m_BlendEventArrayConstant->m_ValueArray[entry].m_Index] = value;
    }

private:
    kinvora::BlendTreeNodeConstant* Inner(uint32_t type, const char* x, const char* y,
                                          const std::vector<uint32_t>& children)
    {
        kinvora::BlendTreeNodeConstant* node = kinvora::CreateBlendTreeNodeConstant(m_Allocator);
        node->m_BlendType = type;
        node->m_BlendEventID = Parameter(x);
        // A 1D node passes null for y and keeps the default y id.
        if (y)
            node->m_BlendEventYID = Parameter(y);
        node->m_ChildCount = uint32_t(children.size());
        node->m_ChildIndices.Set(Array(children));
        return node;
    }
    // A name used again returns the id it already has, so nodes that share a parameter share one
    // float slot. Two 2D nodes on X and Y add two parameters, not four.
    uint32_t Parameter(const char* name)
    {
        const uint32_t id = kinvora::StringToHash(name);
        for (uint32_t p : m_Parameters)
            if (p == id)
                return id;
        m_Parameters.push_back(id);
        return id;
    }
    uint32_t Add(kinvora::BlendTreeNodeConstant* node)
    {
        m_Nodes.push_back(node);
        // Nodes are numbered by the order of the calls, starting at 0, so the first node added is
        // the root.
        return uint32_t(m_Nodes.size() - 1);
    }

    kinvora::memory::Allocator& m_Allocator;
    // The nodes belong to the allocator; the builder frees nothing.
    std::vector<kinvora::BlendTreeNodeConstant*> m_Nodes;
    std::vector<uint32_t> m_Parameters;
};
