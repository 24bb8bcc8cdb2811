/*
 * Evaluates blend trees into a weighted list of clips. The nodes lie in a flat array with children
 * after their parents, so a single forward pass can push weights from the root to the leaves.
 * BlendTreeIsValid checks the structure that the evaluator and the leaf counters take for granted,
 * and has to pass before they run. Blend parameters come from a value array, per-leaf clip
 * durations from the memory record, and scratch weights live in the workspace. Leaf durations and
 * leaf clip identifiers share one numbering, the order of leaves in the node array.
 */
#include "Runtime/Kinvora/BlendTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Kinvora/KinvoraMath.h"

namespace kinvora
{
namespace
{
// Neither the index nor the link is tested here; callers rely on BlendTreeIsValid having accepted
// the tree.
const BlendTreeNodeConstant& TreeNode(const BlendTreeConstant& tree, uint32_t i) { return *tree.m_NodeArray[i].Get(); }

// An exact test: a position only slightly off the origin still counts as having a direction.
bool AtOrigin(const float2& p) { return p.x == 0 && p.y == 0; }

// Looks a blend parameter up by identifier. An unknown identifier, missing values, an entry of
// another type or an index past the float array all read as 0, so a tree can still be evaluated
// without its parameters.
float BlendEventValue(const BlendTreeConstant& tree, const ValueArray* values, uint32_t id)
{
    const ValueArrayConstant* constant = tree.m_BlendEventArrayConstant.Get();
    const int32_t entry = FindValueIndex(constant, id);
    if (entry < 0 || !values)
        return 0;
    const ValueConstant& value = constant->m_ValueArray[entry];
    return value.m_Type == kFloatType && value.m_Index < values->m_FloatCount ? values->m_FloatValues[value.m_Index]
                                                                             : 0.0f;
}

// Weights sum to zero: share them out equally; else divide by the sum.
void NormalizeBandWeights(float* weights, uint32_t n)
{
    float sum = 0;
    for (uint32_t i = 0; i < n; ++i)
        sum += weights[i];
    // Weights of 0.6, 0.2 and 0 sum to 0.8 and become 0.75, 0.25 and 0. Four weights of 0 become
    // 0.25 each.
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = sum > 0 ? weights[i] / sum : 1.0f / float(n);
}

// The largest number of leaves below this node that can carry weight at once. The recursion ends
// because a valid tree's children have higher indices than their parent.
uint32_t BlendTreeNodeLeafCount(const BlendTreeConstant& tree, uint32_t index)
{
    const BlendTreeNodeConstant& node = TreeNode(tree, index);
    const uint32_t self = node.IsLeaf() ? 1 : 0;
    if (node.m_BlendType != kBlend1d)
    {
        uint32_t sum = self;
        for (uint32_t c = 0; c < node.m_ChildCount; ++c)
            sum += BlendTreeNodeLeafCount(tree, node.m_ChildIndices[c]);
        return sum;
    }
    // At most two neighbouring children of a 1D node carry weight.
    uint32_t best = 0, previous = 0;
    for (uint32_t c = 0; c < node.m_ChildCount; ++c)
    {
        const uint32_t count = BlendTreeNodeLeafCount(tree, node.m_ChildIndices[c]);
        // Children with 3, 1 and 4 leaves give neighbouring sums of 4 and 5, so the result is 5
        // and not the total of 8. A single child counts alone.
        best = std::max(best, c == 0 ? count : previous + count);
        previous = count;
    }
    return self + best;
}
} // namespace

// Checks links, counts and indices so that evaluation can follow them without tests of its own. An
// empty tree is valid.
bool BlendTreeIsValid(const BlendTreeConstant& tree)
{
    if (tree.m_NodeCount && tree.m_NodeArray.IsNull())
        return false;
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
    {
        const BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get();
        if (!node)
            return false;
        const uint32_t n = node->m_ChildCount;
        // Keeping the child count below the node count also keeps it within the workspace's child
        // arrays, which have one slot per node.
        if (n >= tree.m_NodeCount || (n && node->m_ChildIndices.IsNull()))
            return false;
        for (uint32_t c = 0; c < n; ++c)
        {
            const uint32_t child = node->m_ChildIndices[c];
            // Children must come after their parent. This rules out cycles and means that a node's
            // weight is already written when EvaluateBlendTree reaches it.
            if (child <= i || child >= tree.m_NodeCount)
                return false;
        }
        if (n == 0)
            continue;
        if (node->m_BlendType == kBlend1d)
        {
            const Blend1dDataConstant* data = node->m_Blend1dData.Get();
            if (!data || data->m_ChildCount != n || data->m_ChildThresholdArray.IsNull())
                return false;
        }
        else if (node->m_BlendType <= kBlend2dCartesian)
        {
            // The comparison above relies on kBlend2dCartesian being the highest 2D type. Types
            // beyond it need no data here, and ComputeBlendNodeWeights gives their children 0.
            const Blend2dDataConstant* data = node->m_Blend2dData.Get();
            if (!data || data->m_ChildPositionCount != n || data->m_ChildPositionArray.IsNull())
                return false;
            // Directional blending reads only the positions; the tables below serve the polar and
            // cartesian types.
            if (node->m_BlendType == kBlend2dDirectional)
                continue;
            // Computed in 64 bits because a 32-bit square would wrap: 65536 children would give 0
            // and match an empty table.
            const uint64_t pairs = uint64_t(n) * n;
            if (data->m_ChildMagnitudeCount != n || data->m_ChildMagnitudeArray.IsNull() ||
                data->m_ChildPairVectorCount != pairs || data->m_ChildPairVectorArray.IsNull() ||
                data->m_ChildPairAvgMagInvCount != pairs || data->m_ChildPairAvgMagInvArray.IsNull() ||
                data->m_ChildNeighborListCount != n || data->m_ChildNeighborListArray.IsNull())
                return false;
            for (uint32_t c = 0; c < n; ++c)
            {
                const MotionNeighborList& list = data->m_ChildNeighborListArray[c];
                if (list.m_Count && list.m_NeighborArray.IsNull())
                    return false;
                // Neighbour indices are used to address the pair tables as j * n + i, so one out
                // of range would read past them.
                for (uint32_t k = 0; k < list.m_Count; ++k)
                    if (list.m_NeighborArray[k] >= n)
                        return false;
            }
        }
    }
    return true;
}

BlendTreeNodeConstant* CreateBlendTreeNodeConstant(memory::Allocator& allocator)
{
    return memory::Construct<BlendTreeNodeConstant>(allocator, 4);
}

// Builds the smallest tree, a root that is itself the leaf. Release it with
// DestroySingleClipBlendTree, which frees one node only and so does not fit larger trees.
BlendTreeConstant* CreateSingleClipBlendTree(uint32_t clipID, memory::Allocator& allocator)
{
    BlendTreeConstant* tree = memory::Construct<BlendTreeConstant>(allocator, 4);
    // Each allocation is tried only if the one before succeeded, so the failure branch sees valid
    // pointers followed by nulls.
    OffsetPtr<BlendTreeNodeConstant>* nodes =
        tree ? memory::ConstructArray<OffsetPtr<BlendTreeNodeConstant>>(allocator, 1, 4) : nullptr;
    BlendTreeNodeConstant* leaf = nodes ? CreateBlendTreeNodeConstant(allocator) : nullptr;
    if (!leaf || !nodes[0].Set(leaf) || !tree->m_NodeArray.Set(nodes))
    {
        allocator.Deallocate(leaf);
        allocator.Deallocate(nodes);
        allocator.Deallocate(tree);
        return nullptr;
    }
    leaf->m_ClipID = clipID;
    // The evaluator multiplies this by the clip's own duration, so 1 plays the clip forward at its
    // full length.
    leaf->m_Duration = 1.0f;
    tree->m_NodeCount = 1;
    return tree;
}

void DestroySingleClipBlendTree(BlendTreeConstant* tree, memory::Allocator& allocator)
{
    if (!tree)
        return;
    if (!tree->m_NodeArray.IsNull())
    {
        // The node is reached through the array, so it has to be freed first.
        allocator.Deallocate(tree->m_NodeArray[0].Get());
        allocator.Deallocate(tree->m_NodeArray.Get());
    }
    allocator.Deallocate(tree);
}

BlendTreeMemory* CreateBlendTreeMemory(const BlendTreeConstant& tree, memory::Allocator& allocator)
{
    BlendTreeMemory* memory = memory::Construct<BlendTreeMemory>(allocator, 4);
    if (!memory)
        return nullptr;
    // Despite its name this counts leaves, not nodes: a root with three leaf children gets 3
    // slots.
    memory->m_NodeCount = GetBlendTreeLeafCount(tree);
    if (memory->m_NodeCount)
    {
        float* durations = memory::ConstructArray<float>(allocator, memory->m_NodeCount, 4);
        if (!durations || !memory->m_NodeDurationArray.Set(durations))
        {
            allocator.Deallocate(durations);
            allocator.Deallocate(memory);
            return nullptr;
        }
        // Until real durations are stored, leaves keep their weights but add nothing to the
        // blended duration.
        std::fill(durations, durations + memory->m_NodeCount, 0.0f);
    }
    return memory;
}

void DestroyBlendTreeMemory(BlendTreeMemory* memory, memory::Allocator& allocator)
{
    if (!memory)
        return;
    allocator.Deallocate(memory->m_NodeDurationArray.Get());
    allocator.Deallocate(memory);
}

// A capacity of 0 gives a record without leaf slots, which is a valid result; null means that
// memory ran out. GetBlendTreeMaxLeafCount gives a capacity that holds every leaf that can be
// active at once.
BlendTreeOutput* CreateBlendTreeOutput(const BlendTreeConstant& tree, uint32_t capacity, memory::Allocator& allocator)
{
    (void)tree;
    BlendTreeOutput* output = memory::Construct<BlendTreeOutput>(allocator, 4);
    if (!output || capacity == 0)
        return output;
    output->m_LeafArray = memory::ConstructArray<BlendTreeLeafOutput>(allocator, capacity, 4);
    if (!output->m_LeafArray)
    {
        allocator.Deallocate(output);
        return nullptr;
    }
    // Set only after the array exists, since EvaluateBlendTree clears and fills slots up to this
    // count.
    output->m_MaxLeafCount = capacity;
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (!output)
        return;
    allocator.Deallocate(output->m_LeafArray);
    allocator.Deallocate(output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(const BlendTreeConstant& tree, memory::Allocator& allocator)
{
    BlendTreeWorkspace* workspace = memory::Construct<BlendTreeWorkspace>(allocator, 4);
    if (!workspace || tree.m_NodeCount == 0)
        return workspace;
    const uint32_t n = tree.m_NodeCount;
    // One slot per node is enough for the child arrays too, because a valid node has fewer
    // children than the tree has nodes. They are shared scratch, overwritten by each blending node
    // in turn.
    workspace->m_NodeWeightArray = memory::ConstructArray<float>(allocator, n, 4);
    workspace->m_ChildWeightArray = memory::ConstructArray<float>(allocator, n, 4);
    workspace->m_ChildInputArray = memory::ConstructArray<float2>(allocator, n, 4);
    if (!workspace->m_NodeWeightArray || !workspace->m_ChildWeightArray || !workspace->m_ChildInputArray)
    {
        DestroyBlendTreeWorkspace(workspace, allocator);
        return nullptr;
    }
    workspace->m_NodeCount = n;
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (!workspace)
        return;
    allocator.Deallocate(workspace->m_NodeWeightArray);
    allocator.Deallocate(workspace->m_ChildWeightArray);
    allocator.Deallocate(workspace->m_ChildInputArray);
    allocator.Deallocate(workspace);
}

// Null can simply mean that the tree declares no blend parameters; BlendEventValue then reads them
// as 0.
ValueArray* CreateBlendTreeEventValues(const BlendTreeConstant& tree, memory::Allocator& allocator)
{
    const ValueArrayConstant* constant = tree.m_BlendEventArrayConstant.Get();
    return constant ? CreateValueArray(constant, allocator) : nullptr;
}

void DestroyBlendTreeEventValues(ValueArray* values, memory::Allocator& allocator) { DestroyValueArray(values, allocator); }

// Linear blend between the two thresholds around x, which are expected in ascending order. With
// thresholds 0, 1 and 3, x = 2 gives weights 0, 0.5 and 0.5.
void ComputeBlend1dWeights(const Blend1dDataConstant& data, float* weights, float x)
{
    const uint32_t n = data.m_ChildCount;
    if (n == 0)
        return;
    const float* t = data.m_ChildThresholdArray.Get();
    // Outside the range the end child takes everything: x = 5 is pulled back to 3, where the last
    // child gets 1 and the others 0.
    x = std::min(std::max(x, t[0]), t[n - 1]);
    for (uint32_t i = 0; i < n; ++i)
    {
        const float v = t[i];
        if (x < v)
        {
            if (i == 0)
                weights[i] = 1;
            else
            {
                const float b = t[i - 1];
                // The test also covers two equal thresholds, because x < v then means b > x as
                // well, so the divisor is never 0.
                weights[i] = b > x ? 0 : (x - b) / (v - b);
            }
        }
        else if (i == n - 1)
            weights[i] = 1;
        else
        {
            const float b = t[i + 1];
            // Two children on one threshold: the later one takes x on it, so
            // this one carries nothing and the weights still sum to 1.
            weights[i] = b == v ? 0 : b < x ? 0 : (x - b) / (v - b);
        }
    }
}

// Mixes the nearest child on either side of the input direction and gives what is left over to a
// child at the origin, or to all children when there is none.
void ComputeBlend2dDirectionalWeights(const Blend2dDataConstant& data, float* weights, float x, float y)
{
    const uint32_t n = data.m_ChildPositionCount;
    const float2* pos = data.m_ChildPositionArray.Get();
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = 0;
    if (n == 0)
        return;
    if (n == 1)
    {
        weights[0] = 1;
        return;
    }
    // The origin has no direction, so a child placed there takes all the weight; without one the
    // children share it equally.
    if (x == 0 && y == 0)
    {
        for (uint32_t i = 0; i < n; ++i)
            if (AtOrigin(pos[i]))
            {
                weights[i] = 1;
                return;
            }
        for (uint32_t i = 0; i < n; ++i)
            weights[i] = 1.0f / float(n);
        return;
    }
    int32_t a = -1, b = -1, centre = -1;
    float bestA = -100000, bestB = -100000;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (AtOrigin(pos[i]))
        {
            if (centre != -1)
                return; // two children at the origin: no defined mix
            centre = int32_t(i);
            continue;
        }
        const float length = std::sqrt(pos[i].x * pos[i].x + pos[i].y * pos[i].y);
        const float ux = pos[i].x / length, uy = pos[i].y / length;
        // The sign of the cross product tells on which side of the child the input lies. A child
        // exactly in line gives 0 and goes to the b side.
        const float cross = ux * y - uy * x;
        // Directions are normalised, so the largest dot product means the smallest angle, however
        // far out the child is.
        const float dot = ux * x + uy * y;
        if (cross > 0)
        {
            if (dot > bestA)
            {
                bestA = dot;
                a = int32_t(i);
            }
        }
        else if (dot > bestB)
        {
            bestB = dot;
            b = int32_t(i);
        }
    }
    // h is the share not yet given out. With children on only one side of the input it stays 1 and
    // goes entirely to the last step.
    float h = 1;
    if (a != -1 && b != -1)
    {
        const float2 pa = pos[a], pb = pos[b];
        // Solves wa * pa + wb * pb = (x, y). With pa = (1, 0), pb = (0, 1) and input (0.25, 0.5),
        // the determinant is 1, wa is 0.25, wb is 0.5 and h is left at 0.25.
        const float det = pb.y * pa.x - pb.x * pa.y;
        float wa = (pb.y * x - pb.x * y) / det;
        float wb = (pa.x * y - pa.y * x) / det;
        h = 1 - wa - wb;
        if (h < 0)
        {
            // The input lies beyond the line between the two children, so they are scaled to sum
            // to 1: input (1, 1) in the same setup gives 1 and 1, then 0.5 and 0.5.
            const float sum = wa + wb;
            wa /= sum;
            wb /= sum;
            h = 0;
        }
        else if (h > 1)
        {
            h = 1;
            wa = wb = 0;
        }
        weights[a] = wa;
        weights[b] = wb;
    }
    // Without a centre child, a remainder of 0.25 over two children adds 0.125 to each, so 0.25
    // and 0.5 become 0.375 and 0.625.
    if (centre != -1)
        weights[centre] = h;
    else
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += h / float(n);
}

// Gradient band blending in angle and magnitude. inputs is scratch with one slot per child, and it
// is filled completely before the weights are computed because they also read the neighbours'
// entries.
void ComputeBlend2dPolarWeights(const Blend2dDataConstant& data, float* weights, float2* inputs, float x, float y)
{
    const uint32_t n = data.m_ChildPositionCount;
    if (n == 0)
        return;
    const float2* pos = data.m_ChildPositionArray.Get();
    const float* magnitude = data.m_ChildMagnitudeArray.Get();
    const float2* pairVector = data.m_ChildPairVectorArray.Get();
    const float* pairScale = data.m_ChildPairAvgMagInvArray.Get();
    const float r = std::sqrt(x * x + y * y);
    const bool inputAtOrigin = x == 0 && y == 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        float angle = 0;
        if (!inputAtOrigin && !AtOrigin(pos[i]))
        {
            const float length = std::sqrt(pos[i].x * pos[i].x + pos[i].y * pos[i].y);
            const float c = (pos[i].x * x + pos[i].y * y) / (length * r);
            // Rounding can push the cosine slightly past 1, for which acos would return NaN.
            angle = std::acos(std::min(std::max(c, -1.0f), 1.0f));
            if (pos[i].x * y - pos[i].y * x < 0)
                angle = -angle;
        }
        // A positive angle means that the input lies counterclockwise from the child; the second
        // part is how much further out the input is.
        inputs[i] = {angle, r - magnitude[i]};
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        // The band starts from the exact angle, not from whole radians of it,
        // so the weight falls off smoothly as the input turns away.
        float h = 1 - std::fabs(inputs[i].x) * 0.31830987f;
        // h starts at 1 for a child in line with the input, 0.5 at a quarter turn and about 0 at a
        // half turn. Neighbours can only lower it.
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (uint32_t k = 0; k < list.m_Count; ++k)
        {
            const uint32_t j = list.m_NeighborArray[k];
            const float2 pv = pairVector[j * n + i];
            const float s = pairScale[j * n + i];
            float a = inputs[i].x;
            const float b = inputs[i].y;
            float vx = pv.x;
            // A child at the origin has no angle of its own, so the pair's angle is taken from the
            // input's angle to the other child.
            if (AtOrigin(pos[i]))
                vx = inputs[j].x;
            else if (AtOrigin(pos[j]))
                vx = a;
            else
            {
                // Children in the same direction differ in magnitude only, so the angle must not
                // count between them. An input at the origin has no angle, and the pair's own is
                // used in its place.
                if (pv.x == 0)
                    a = 0;
                if (inputAtOrigin)
                    a = pv.x;
            }
            // One minus the projection of the input's offset onto the pair vector: 1 at child i
            // and 0 when the scaled offset equals the whole vector to neighbour j.
            const float g =
                1 - (vx * a + pv.y * b * s) * math::ClampedReciprocal(vx * vx + pv.y * pv.y);
            if (g <= 0)
            {
                h = 0;
                break;
            }
            h = std::min(h, g);
        }
        weights[i] = h;
    }
    NormalizeBandWeights(weights, n);
}

void ComputeBlend2dCartesianWeights(const Blend2dDataConstant& data, float* weights, float2* inputs, float x, float y)
{
    const uint32_t n = data.m_ChildPositionCount;
    if (n == 0)
        return;
    const float2* pos = data.m_ChildPositionArray.Get();
    const float2* pairVector = data.m_ChildPairVectorArray.Get();
    const float* pairScale = data.m_ChildPairAvgMagInvArray.Get();
    for (uint32_t i = 0; i < n; ++i)
        inputs[i] = {x - pos[i].x, y - pos[i].y};
    // The same idea in plain x and y: an offset of (1, 0) along a pair vector of (2, 0) with scale
    // 0.25 gives 1 - 2 * 0.25 = 0.5. The smallest term over the neighbours becomes the child's
    // weight.
    for (uint32_t i = 0; i < n; ++i)
    {
        float h = 1;
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (uint32_t k = 0; k < list.m_Count; ++k)
        {
            const uint32_t j = list.m_NeighborArray[k];
            if (j == i)
                continue;
            const float2 pv = pairVector[j * n + i];
            const float term = 1 - (inputs[i].x * pv.x + inputs[i].y * pv.y) * pairScale[j * n + i];
            // Past a neighbour the child is out of the mix, and no later neighbour could raise it
            // again.
            if (term < 0)
            {
                h = 0;
                break;
            }
            h = std::min(h, term);
        }
        weights[i] = h;
    }
    NormalizeBandWeights(weights, n);
}

void ComputeBlendNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights,
                             float x, float y)
{
    switch (node.m_BlendType)
    {
    case kBlend1d: ComputeBlend1dWeights(*node.m_Blend1dData.Get(), weights, x); break;
    case kBlend2dDirectional: ComputeBlend2dDirectionalWeights(*node.m_Blend2dData.Get(), weights, x, y); break;
    case kBlend2dPolar:
        ComputeBlend2dPolarWeights(*node.m_Blend2dData.Get(), weights, workspace.m_ChildInputArray, x, y);
        break;
    case kBlend2dCartesian:
        ComputeBlend2dCartesianWeights(*node.m_Blend2dData.Get(), weights, workspace.m_ChildInputArray, x, y);
        break;
    default:
        // An unhandled type silences its whole subtree: weights of 0 are passed down and those
        // leaves are not put out.
        for (uint32_t c = 0; c < node.m_ChildCount; ++c)
            weights[c] = 0;
        break;
    }
}

// Writes the leaves with weight into output, returns how many there are and sets their blended
// duration. The tree must have passed BlendTreeIsValid, and memory and workspace must have been
// created for it.
uint32_t EvaluateBlendTree(const BlendTreeConstant& tree, const ValueArray* eventValues, const BlendTreeMemory& memory,
                           BlendTreeOutput& output, BlendTreeWorkspace& workspace)
{
    // Slots from an earlier evaluation are marked first, so those past the returned count do not
    // show old clips.
    for (uint32_t i = 0; i < output.m_MaxLeafCount; ++i)
        output.m_LeafArray[i].m_ClipID = 0xFFFFFFFFu;
    output.m_Duration = 0;
    uint32_t count = 0;
    if (tree.m_NodeCount)
    {
        workspace.m_NodeWeightArray[0] = 1;
        uint32_t leaf = 0;
        for (uint32_t k = 0; k < tree.m_NodeCount; ++k)
        {
            const BlendTreeNodeConstant& node = TreeNode(tree, k);
            const float w = workspace.m_NodeWeightArray[k];
            if (node.IsLeaf())
            {
                const float duration = leaf < memory.m_NodeCount ? memory.m_NodeDurationArray[leaf] : 0.0f;
                // Counted for leaves without weight too; otherwise later leaves would read the
                // wrong duration slot.
                ++leaf;
                // Once the output is full, further leaves are dropped along with their share of
                // the duration.
                if (w > 0 && count < output.m_MaxLeafCount)
                {
                    const float s = node.m_Duration * duration;
                    BlendTreeLeafOutput& slot = output.m_LeafArray[count++];
                    slot.m_Weight = w;
                    slot.m_ClipID = node.m_ClipID;
                    slot.m_Reverse = s < 0;
                    slot.m_CycleOffset = node.m_CycleOffset;
                    slot.m_Mirror = node.m_Mirror;
                    // The sign only sets the reverse flag. Clips of 2 and 4 seconds at weights
                    // 0.25 and 0.75 give 0.5 + 3 = 3.5, played in either direction.
                    output.m_Duration += std::fabs(s) * w;
                }
            }
            else if (node.m_ChildCount)
            {
                const float x = BlendEventValue(tree, eventValues, node.m_BlendEventID);
                const float y = node.m_BlendType == kBlend1d ? 0 : BlendEventValue(tree, eventValues, node.m_BlendEventYID);
                ComputeBlendNodeWeights(node, workspace, workspace.m_ChildWeightArray, x, y);
                // Weights multiply down the tree: a child with 0.5 under a node with 0.5 gets
                // 0.25. Assigning them now is in time, as the loop reaches the children later.
                for (uint32_t c = 0; c < node.m_ChildCount; ++c)
                    workspace.m_NodeWeightArray[node.m_ChildIndices[c]] = w * workspace.m_ChildWeightArray[c];
            }
        }
    }
    // With no active leaf the duration becomes 1, so it is not left at 0.
    if (count == 0)
        output.m_Duration = 1;
    return count;
}

// A bound on the leaves active together, which can be lower than GetBlendTreeLeafCount when the
// tree has 1D nodes.
uint32_t GetBlendTreeMaxLeafCount(const BlendTreeConstant& tree)
{
    return tree.m_NodeCount ? BlendTreeNodeLeafCount(tree, 0) : 0;
}

uint32_t GetBlendTreeLeafCount(const BlendTreeConstant& tree)
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
        count += TreeNode(tree, i).IsLeaf() ? 1 : 0;
    return count;
}

// clipIDs needs room for GetBlendTreeLeafCount entries. Entry i belongs to slot i of the memory's
// duration array, so the two orders must stay the same.
void GetBlendTreeLeafClipIDs(const BlendTreeConstant& tree, uint32_t* clipIDs)
{
    uint32_t leaf = 0;
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
        if (TreeNode(tree, i).IsLeaf())
            clipIDs[leaf++] = TreeNode(tree, i).m_ClipID;
}
} // namespace kinvora
