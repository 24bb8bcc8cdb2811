#pragma once

#include "Runtime/Kinvora/KinvoraTypes.h"

// The human pose records that clips keep in their muscle data and the
// animator in its working memory.
namespace kinvora
{
struct alignas(16) HumanGoal
{
    xform m_X;
    float m_WeightT = 0;
    float m_WeightR = 0;
    static const char* TypeName() { return "HumanGoal"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_X, "m_X");
        c.Field(m_WeightT, "m_WeightT");
        c.Field(m_WeightR, "m_WeightR");
    }
};

struct alignas(16) HandPose
{
    xform m_GrabX;
    staticvector<float, 20> m_DoFArray{};
    float m_Override = 0;
    float m_CloseOpen = 0;
    float m_InOut = 0;
    float m_Grab = 0;
    static const char* TypeName() { return "HandPose"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_GrabX, "m_GrabX");
        c.Field(m_DoFArray, "m_DoFArray");
        c.Field(m_Override, "m_Override");
        c.Field(m_CloseOpen, "m_CloseOpen");
        c.Field(m_InOut, "m_InOut");
        c.Field(m_Grab, "m_Grab");
    }
};

struct alignas(16) HumanPose
{
    xform m_RootX;
    float4 m_LookAtPosition;
    float4 m_LookAtWeight;
    staticvector<HumanGoal, 4> m_GoalArray{};
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    staticvector<float, 52> m_DoFArray{};
    static const char* TypeName() { return "HumanPose"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_RootX, "m_RootX");
        c.Field(m_LookAtPosition, "m_LookAtPosition");
        c.Field(m_LookAtWeight, "m_LookAtWeight");
        c.Field(m_GoalArray, "m_GoalArray");
        c.Field(m_LeftHandPose, "m_LeftHandPose");
        c.Field(m_RightHandPose, "m_RightHandPose");
        c.Field(m_DoFArray, "m_DoFArray");
    }
};
static_assert(sizeof(HumanGoal) == 64 && sizeof(HandPose) == 144 && sizeof(HumanPose) == 832, "human pose layout");
} // namespace kinvora

namespace kinvora
{
// Which parts of a human pose an operation touches: bit 0 the root, bit
// 1 + k muscle k (k = 0..51), bit 53 + g goal g, bit 57 the left hand and
// bit 58 the right hand.
struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    static const char* TypeName() { return "HumanPoseMask"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(word0, "word0");
        c.Field(word1, "word1");
    }
    bool Test(uint32_t bit) const { return bit < 32 ? (word0 >> bit) & 1 : bit < 64 ? (word1 >> (bit - 32)) & 1 : false; }
    void Set(uint32_t bit, bool value)
    {
        uint32_t& word = bit < 32 ? word0 : word1;
        const uint32_t flag = 1u << (bit & 31);
        word = value ? word | flag : word & ~flag;
    }
};

inline HumanPoseMask FullHumanPoseMask()
{
    HumanPoseMask mask;
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = 0x7FFFFFFu;
    return mask;
}

// The sixteen leg muscles (bits 19 to 34) are all set.
inline bool HumanPoseMaskHasLegs(const HumanPoseMask& mask)
{
    for (uint32_t bit = 19; bit <= 34; ++bit)
        if (!mask.Test(bit))
            return false;
    return true;
}
} // namespace kinvora
