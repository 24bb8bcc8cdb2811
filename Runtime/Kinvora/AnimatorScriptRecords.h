#pragma once

#include <cstdint>

// What scripts read back from an animator: a layer's state, the transition
// it is in, and one clip of a playing state with its share of the blend.
struct AnimatorStateInfo
{
    int32_t nameHash = 0;
    int32_t pathHash = 0;
    float normalizedTime = 0;
    float length = 0;
    int32_t tagHash = 0;
    int32_t loop = 0;
};

struct AnimatorTransitionInfo
{
    int32_t nameHash = 0;
    int32_t userNameHash = 0;
    float normalizedTime = 0;
};

struct AnimatorClipInfo
{
    // 0 when the clip is gone.
    int32_t clipInstanceID = 0;
    float weight = 0;
};
