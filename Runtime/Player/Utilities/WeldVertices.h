#pragma once

#include <cstdint>
#include <vector>

struct WeldVector3
{
    float x, y, z;
};

// Four bone weights and the four bones they belong to, per vertex.
struct WeldBoneInfluence
{
    float weight[4];
    int32_t boneIndex[4];
};

// Merges vertices with identical positions (and, when bone influences are
// given, matching influences) in place: the kept vertices move to the front
// in their first order, the arrays shrink to them, and every index is
// redirected. Returns whether anything was merged; without duplicates nothing
// changes. An index that names no vertex is left as it is (and logged).
bool WeldVertices(std::vector<WeldVector3>& positions, std::vector<WeldBoneInfluence>* boneInfluences,
                  std::vector<uint16_t>& indices);
