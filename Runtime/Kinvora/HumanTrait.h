#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The human vocabulary as scripts number it: 92 muscles (52 body, then 20
// for each hand, left first) and 54 bones (24 body, then 15 for each hand).
// Out-of-range numbers give the neutral answers: -1, false, 0.
namespace kinvora
{
enum
{
    kHumanTraitMuscleCount = 92,
    kHumanTraitBoneCount = 54,
    kHumanTraitRequiredBoneCount = 15
};

// Built once on first use and kept.
const std::vector<std::string>& HumanTraitMuscleNames();
const std::vector<std::string>& HumanTraitBoneNames();
int32_t HumanTraitMuscleFromBone(int32_t bone, int32_t axis);
int32_t HumanTraitBoneFromMuscle(int32_t muscle);
bool HumanTraitRequiredBone(int32_t bone);
float HumanTraitMuscleDefaultMin(int32_t muscle);
float HumanTraitMuscleDefaultMax(int32_t muscle);

// The 134 human curves a humanoid clip animates (motion, root, four goals,
// 52 body muscles, 20 finger muscles per hand) by name, and a lookup by the
// CRC-32 of the name. Built once by InitHumanCurveNames (safe to call again).
enum
{
    kHumanCurveCount = 134,
    kHumanCurveNameSize = 128
};
struct HumanCurveHash
{
    int32_t m_CurveIndex;
    uint32_t m_Hash;
};
void InitHumanCurveNames();
const char* GetHumanCurveName(int32_t curve);
const HumanCurveHash* GetHumanCurveHashIndex();
bool HumanCurveHashLess(const HumanCurveHash& a, const HumanCurveHash& b);
// The curve whose name hashes to `hash`, or -1.
int32_t FindHumanCurve(uint32_t hash);
} // namespace kinvora
