#pragma once

#include <cstdint>
#include <vector>

// Right-to-left shaping of one line of text for display, over GNU FriBidi:
// the line's characters in logical order in, the same characters in visual
// (left-to-right drawing) order out, with Arabic letters joined into their
// presentation forms and paired brackets mirrored unless a flag turns that
// off.
enum RtlShapeFlags
{
    kRtlShapeRightToLeftBase = 1, // the paragraph runs right to left (else its first strong character decides)
    kRtlShapeNoJoining = 2,       // Arabic letters keep their plain forms
    kRtlShapeNoMirroring = 4      // brackets are not mirrored in right-to-left runs
};
std::vector<uint32_t> ShapeLineRightToLeft(const std::vector<uint32_t>& logical, int flags);

// The game scripts' shaping call ("RtlShaper::INTERNAL_ShapeLine": one line,
// the flags above, UTF-16 text both ways).
void RegisterRtlShaperInternalCalls();
