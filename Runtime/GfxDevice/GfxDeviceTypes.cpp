/*
 * Tracks which mesh channel feeds each program input, and turns channel names into source numbers.
 * Bind and Unbind keep the target mask, the per-target source and the directly wired flag in step.
 */
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace
{
// The source-to-target pairs of a directly wired channel map.
bool IsDirectPair(int source, int target)
{
    // Indexed by source: source 1 is direct only on target 3, source 3 only on target 5.
    static const int kTargetOfSource[6] = {1, 3, 2, 5, 6, 7};
    return source >= 0 && source < 6 && kTargetOfSource[source] == target;
}
} // namespace

VertexChannelMap::VertexChannelMap() : targetMask(0), sourceMask(0), isDirectlyWired(true)
{
    for (int i = 0; i < kTargetCount; ++i)
        sourceForTarget[i] = -1;
}

void VertexChannelMap::Bind(int source, int target)
{
    if (source < 0 || source >= 6 || target < 0 || target >= kTargetCount)
        return;
    sourceForTarget[target] = int8_t(source);
    targetMask |= 1u << target;
    sourceMask |= 1u << source;
    // Binding can only clear the flag, since one indirect pair is enough to break direct wiring.
    if (isDirectlyWired)
        isDirectlyWired = IsDirectPair(source, target);
}

void VertexChannelMap::Unbind(int target)
{
    if (target < 0 || target >= kTargetCount)
        return;
    targetMask &= ~(1u << target);
    sourceForTarget[target] = -1;
    // The removed pair may have been the only indirect one, so the flag is worked out again from
    // the targets still bound. An empty map counts as direct.
    isDirectlyWired = true;
    for (int t = 0; t < kTargetCount; ++t)
        if ((targetMask & (1u << t)) && !IsDirectPair(sourceForTarget[t], t))
            isDirectlyWired = false;
}

int GetShaderChannelFromName(const char* name)
{
    static const char* const kNames[6] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT"};
    if (!name)
        return -1;
    char upper[16];
    int n = 0;
    for (; name[n]; ++n)
    {
        // Leaves room for the terminator; names over 15 characters cannot match, as the longest
        // known one has 9.
        if (n >= int(sizeof(upper)) - 1)
            return -1;
        char c = name[n];
        upper[n] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    upper[n] = 0;
    for (int i = 0; i < 6; ++i)
        if (std::strcmp(upper, kNames[i]) == 0)
            return i;
    return -1;
}

bool Is64BitBuildTarget(int buildTarget)
{
    return buildTarget == 19 || buildTarget == 22 || buildTarget == 24 || buildTarget == 25;
}
