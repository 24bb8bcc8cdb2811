/*
 * Numbers the muscles and bones of body, left hand and right hand in one run each, and gives human
 * values curve names that can be found by hash. Lookups between muscle and bone subtract the base
 * of the part an index falls in, ask the body or hand mapping, and add the matching base back.
 * Curve names and their sorted hashes sit in shared static arrays filled once; the getters trigger
 * the fill, so callers need no setup call.
 */
#include "Runtime/Kinvora/HumanTrait.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Runtime/Kinvora/Crc32.h"
#include "Runtime/Kinvora/Hand.h"
#include "Runtime/Kinvora/Human.h"

namespace kinvora
{
namespace
{
// With 52 body muscles and 20 per hand, the left hand starts at 52 and the right at 72, so muscle
// 75 is muscle 3 of the right hand.
const int32_t kLeftHandMuscleBase = kHumanMuscleCount;
const int32_t kRightHandMuscleBase = kHumanMuscleCount + kHandMuscleCount;
const int32_t kLeftHandBoneBase = kHumanBoneCount;
const int32_t kRightHandBoneBase = kHumanBoneCount + kHandBoneCount;

// The default axes row and the axis of a muscle, or false.
bool HumanTraitMuscleAxis(int32_t muscle, const AxesRow*& row, int32_t& axis)
{
    const int32_t bone = HumanTraitBoneFromMuscle(muscle);
    if (bone < 0)
        return false;
    // The axis is found by trying the forward lookup on all three, so both mappings must agree; a
    // muscle its bone does not list yields false.
    for (axis = 0; axis < 3; ++axis)
        if (HumanTraitMuscleFromBone(bone, axis) == muscle)
            break;
    if (axis == 3)
        return false;
    row = bone < kLeftHandBoneBase    ? &GetBoneDefaultAxes(bone)
          : bone < kRightHandBoneBase ? &GetHandBoneDefaultAxes(bone - kLeftHandBoneBase)
                                      : &GetHandBoneDefaultAxes(bone - kRightHandBoneBase);
    return true;
}

char g_HumanCurveNames[kHumanCurveCount][kHumanCurveNameSize];
HumanCurveHash g_HumanCurveHashes[kHumanCurveCount];
std::once_flag g_HumanCurvesOnce;

// The order of the put calls fixes the curve indices: "MotionT.x" is 0, "RootT.x" is 7 and the
// goals start at 14. The slot is not range-checked, so a group added here needs kHumanCurveCount
// raised to match.
void FillHumanCurveNames()
{
    BuildCrc32Table();
    int slot = 0;
    auto put = [&slot](const char* a, const char* b = "", const char* c = "", const char* d = "") {
        std::snprintf(g_HumanCurveNames[slot], kHumanCurveNameSize, "%s%s%s%s", a, b, c, d);
        g_HumanCurveNames[slot][kHumanCurveNameSize - 1] = 0;
        ++slot;
    };
    const char* const components[] = {"T.x", "T.y", "T.z", "Q.x", "Q.y", "Q.z", "Q.w"};
    for (const char* prefix : {"Motion", "Root"})
        for (const char* component : components)
            put(prefix, component);
    for (int32_t goal = 0; goal < kHumanGoalCount; ++goal)
        for (const char* component : components)
            put(BoneName(GetHumanLimbChain(goal).m_EndBone), component);
    for (int32_t m = 0; m < kHumanMuscleCount; ++m)
        put(MuscleName(m));
    for (const char* hand : {"LeftHand.", "RightHand."})
        for (int32_t f = 0; f < kFingerCount; ++f)
            for (int32_t m = 0; m < kFingerMuscleCount; ++m)
                put(hand, FingerName(f), ".", FingerMuscleName(m));
    for (int32_t i = 0; i < kHumanCurveCount; ++i)
        g_HumanCurveHashes[i] = {i, StringToHash(g_HumanCurveNames[i])};
    // Sorting separates an entry's position from its curve index, which is why each entry carries
    // the index.
    std::sort(g_HumanCurveHashes, g_HumanCurveHashes + kHumanCurveCount, HumanCurveHashLess);
}
} // namespace

const std::vector<std::string>& HumanTraitMuscleNames()
{
    // Built on the first call in the order of the muscle numbers, so a name's position is its
    // muscle index.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int32_t m = 0; m < kHumanMuscleCount; ++m)
            n.push_back(MuscleName(m));
        for (const char* side : {"Left ", "Right "})
            for (int32_t m = 0; m < kHandMuscleCount; ++m)
                n.push_back(std::string(side) + FingerName(m / kFingerMuscleCount) + " " +
                            FingerMuscleName(m % kFingerMuscleCount));
        return n;
    }();
    return names;
}

const std::vector<std::string>& HumanTraitBoneNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int32_t b = 0; b < kHumanBoneCount; ++b)
            n.push_back(BoneName(b));
        for (const char* side : {"Left ", "Right "})
            for (int32_t b = 0; b < kHandBoneCount; ++b)
                n.push_back(std::string(side) + FingerName(b / kPhalangeCount) + " " + PhalangeName(b % kPhalangeCount));
        return n;
    }();
    return names;
}

int32_t HumanTraitMuscleFromBone(int32_t bone, int32_t axis)
{
    if (bone < 0 || bone >= kHumanTraitBoneCount)
        return -1;
    if (bone < kLeftHandBoneBase)
        return MuscleFromBone(bone, axis);
    const bool left = bone < kRightHandBoneBase;
    const int32_t muscle = HandMuscleFromBone(bone - (left ? kLeftHandBoneBase : kRightHandBoneBase), axis);
    // -1 is passed on before the base is added; otherwise a missing left-hand muscle would turn
    // into 51, a valid body muscle.
    return muscle < 0 ? -1 : muscle + (left ? kLeftHandMuscleBase : kRightHandMuscleBase);
}

int32_t HumanTraitBoneFromMuscle(int32_t muscle)
{
    if (muscle < 0 || muscle >= kHumanTraitMuscleCount)
        return -1;
    if (muscle < kLeftHandMuscleBase)
        return BoneFromMuscle(muscle);
    const bool left = muscle < kRightHandMuscleBase;
    const int32_t bone = HandBoneFromMuscle(muscle - (left ? kLeftHandMuscleBase : kRightHandMuscleBase));
    return bone < 0 ? -1 : bone + (left ? kLeftHandBoneBase : kRightHandBoneBase);
}

bool HumanTraitRequiredBone(int32_t bone) { return bone >= 0 && bone < kHumanBoneCount && RequiredBone(bone); }

// Gives 0 for a muscle outside the numbering or without an axis, so 0 alone does not prove that a
// limit exists.
float HumanTraitMuscleDefaultMin(int32_t muscle)
{
    const AxesRow* row = nullptr;
    int32_t axis = 0;
    return HumanTraitMuscleAxis(muscle, row, axis) ? row->m_Min[axis] : 0.0f;
}

float HumanTraitMuscleDefaultMax(int32_t muscle)
{
    const AxesRow* row = nullptr;
    int32_t axis = 0;
    return HumanTraitMuscleAxis(muscle, row, axis) ? row->m_Max[axis] : 0.0f;
}

// Other threads wait here until the fill is done. FillHumanCurveNames must not call the getters,
// which would enter the same flag again and deadlock.
void InitHumanCurveNames() { std::call_once(g_HumanCurvesOnce, FillHumanCurveNames); }

const char* GetHumanCurveName(int32_t curve)
{
    InitHumanCurveNames();
    return curve >= 0 && curve < kHumanCurveCount ? g_HumanCurveNames[curve] : "";
}

const HumanCurveHash* GetHumanCurveHashIndex()
{
    InitHumanCurveNames();
    return g_HumanCurveHashes;
}

bool HumanCurveHashLess(const HumanCurveHash& a, const HumanCurveHash& b) { return a.m_Hash < b.m_Hash; }

int32_t FindHumanCurve(uint32_t hash)
{
    const HumanCurveHash* index = GetHumanCurveHashIndex();
    const HumanCurveHash key{0, hash};
    // lower_bound gives the first entry not below the key, so the hash is compared again to tell a
    // match from a neighbour. The comparison ignores the key's index of 0.
    const HumanCurveHash* found = std::lower_bound(index, index + kHumanCurveCount, key, HumanCurveHashLess);
    return found != index + kHumanCurveCount && found->m_Hash == hash ? found->m_CurveIndex : -1;
}
} // namespace kinvora
