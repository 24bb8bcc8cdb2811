#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Geometry/Mesh/PackedBitVector.h"

// A rotation curve of an animation clip and the transform path it drives.
struct QuaternionCurve
{
    AnimationCurveQuat curve;
    std::string path;
};

// The compressed stored form of one rotation curve: key times as
// hundredths of a second (deltas, integer form), rotations at 32 bits each,
// slopes at 6 bits each, the two wrap modes and the path.
struct CompressedAnimationCurve
{
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;
    std::string m_Path;

    void CompressQuatCurve(const QuaternionCurve& source);
    // Rebuilds the curve's keys, wrap modes and path. False, with the curve
    // left as it was and the error text set, when the packed parts do not
    // fit together (a damaged file).
    bool DecompressQuatCurve(QuaternionCurve& target, std::string* error = nullptr) const;

    // Key times in whole hundredths of a second, truncated, counted from
    // the earlier of 0 and the first key; stored as unsigned deltas.
    void PackTimes(const AnimationCurveQuat& curve);
    // The running sum of the deltas, times 0.01, for each key in turn.
    void UnpackTimes(AnimationCurveQuat& curve) const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};
