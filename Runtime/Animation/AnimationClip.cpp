/*
 * Keeps a clip's curves, events and muscle clip, and edits and serialises them. SetCurve,
 * ClearCurves and AddEvent finish in ClipWasModified, which tells the motion's users, forgets the
 * cached range and calls the state hook; the two curve edits also drop the muscle clip, whose
 * constant lives in the clip's own allocator. GetRange rebuilds the range on its next call.
 * Transfer depends on its order, since the compression flag and the muscle clip size have to be
 * known before the data they govern.
 */
#include "Runtime/Animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/CurveEditing.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/TransferFlags.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Geometry/Mesh/CompressedAnimationCurve.h"
#include "Runtime/Kinvora/ConstantTransfer.h"
#include "Runtime/Mono/MonoScript.h"

namespace
{
ClipStateListHook s_ClipStateListHook = nullptr;
const float kClipInfinity = std::numeric_limits<float>::infinity();

bool StartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix simply compares unequal: "m_Local" does not start with
    // "m_LocalScale".
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

void ClipError(const std::string& message, int line)
{
    KORVA_LOG_FIXED_LINE(message, kLogModeError, line);
}

// Starting from (infinity, -infinity), a first call with (0.5, 2) gives (0.5, 2), and a second
// with (0, 1) gives (0, 2).
void WidenRange(std::pair<float, float>& range, float start, float stop)
{
    range.first = std::min(range.first, start);
    range.second = std::max(range.second, stop);
}
} // namespace

void SetClipStateListHook(ClipStateListHook hook)
{
    s_ClipStateListHook = hook;
}

void Motion::NotifyUsers(const MessageRecord& message)
{
    MessageArgument none;
    m_Users.NotifyAll(message, none);
}

AnimationClip::AnimationClip(MemLabel label, ObjectCreationMode mode) : Motion(label, mode) {}

AnimationClip::~AnimationClip()
{
    // The hook runs while the state nodes are still linked, so it can walk them before the list is
    // taken apart below.
    if (s_ClipStateListHook)
        s_ClipStateListHook(nullptr, m_StateList);
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    // Sent once the muscle pointer is cleared, so a user asking for the muscle clip now gets null,
    // and before the Motion destructor empties the user list.
    NotifyUsers(kDidModifyMotion);
    m_ClipBindingConstant.pptrCurveMapping.clear();
    m_ClipBindingConstant.genericBindings.clear();
    m_Events.clear();
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    // Each pass unlinks the node after the head and leaves it linked to itself. Unlinking the head
    // alone would leave the states' nodes chained to each other.
    while (m_StateList.IsLinked())
        m_StateList.next->Unlink();
    m_Allocator.Reset();
}

void AnimationClip::Reset()
{
    Super::Reset();
    m_SampleRate = 60;
    m_WrapMode = 0;
    m_AnimationType = kLegacy;
    m_Compressed = false;
    m_UseHighQualityCurve = true;
    m_Bounds = AABB();
}

void AnimationClip::InitializeClass()
{
    RegisterFieldRenames();
}

void AnimationClip::RegisterFieldRenames()
{
    RegisterFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterFieldRename("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

// The pointer and size are cleared along with the allocator that holds the constant, so nothing
// keeps pointing into released memory. The binding arrays are emptied too, so no bindings remain
// for a constant that is gone.
void AnimationClip::DropMuscleClip()
{
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_Allocator.Reset();
    m_ClipBindingConstant.genericBindings = dynamic_array<GenericBinding>(kMemDynamicArray);
    m_ClipBindingConstant.pptrCurveMapping = dynamic_array<PPtr<Object>>(kMemDynamicArray);
}

// The muscle clip goes first, so users told here already see the clip without it. The range is
// invalidated before the hook runs, so a GetRange call made from the hook computes a new one.
void AnimationClip::ClipWasModified(bool dropMuscleClip)
{
    if (dropMuscleClip)
        DropMuscleClip();
    NotifyUsers(kDidModifyMotion);
    m_CachedRange = {kClipInfinity, -kClipInfinity};
    if (s_ClipStateListHook)
        s_ClipStateListHook(this, m_StateList);
}

// A type outside 1 to 3 falls back to legacy and loses its muscle clip. DropMuscleClip is called
// directly, so neither the users nor the states are told.
void AnimationClip::CheckConsistency()
{
    if (m_AnimationType < kLegacy || m_AnimationType > kHumanoid)
    {
        DropMuscleClip();
        m_AnimationType = kLegacy;
    }
}

// Rotation, position and scale attributes go to their own lists, one record per path holding all
// components. Anything else becomes a float curve, identified by path, class, script and attribute
// together, so equal field names on two scripts stay apart. The early returns, for a refused
// request or a curve that is not there to remove, leave the clip unchanged and send no
// notification.
void AnimationClip::SetCurve(const std::string& path, int classID, int32_t scriptInstanceID,
                             const std::string& attribute, const AnimationCurve* curve)
{
    if (classID == -1)
    {
        ClipError("Can't assign curve because the type does not inherit from Component.", 844);
        return;
    }
    if (classID == 4)
    {
        struct TransformGroup
        {
            const char* fieldName;
            const char* propertyName;
            int removeLine;
            int assignLine;
            const char* removeMessage;
        };
        // The row order matters: below, index 0 means the rotation list, 1 the position list and 2
        // the scale list.
        static const TransformGroup kGroups[] = {
            {"m_LocalRotation", "localRotation", 874, 901, "Can't remove individual animation rotation curve "},
            {"m_LocalPosition", "localPosition", 929, 953, "Can't remove individual position animation curve "},
            {"m_LocalScale", "localScale", 981, 1005, "Can't remove individual scale animation curve "},
        };
        for (int g = 0; g < 3; ++g)
        {
            const TransformGroup& group = kGroups[g];
            // Matching by prefix lets "m_LocalPosition.x" and "localPosition.x" both pick the
            // position row. A transform attribute that fits no row leaves the loop and is handled
            // as a float curve.
            if (!StartsWith(attribute, group.fieldName) && !StartsWith(attribute, group.propertyName))
                continue;
            if (curve)
            {
                const char last = attribute.empty() ? 0 : attribute.back();
                // The last letter selects the component: "localRotation.w" gives 3, while
                // "localPosition.w" and a bare "localPosition" give -1.
                int component = last == 'x' ? 0 : last == 'y' ? 1 : last == 'z' ? 2 : (g == 0 && last == 'w') ? 3 : -1;
                if (g == 0)
                {
                    auto it = std::find_if(m_RotationCurves.begin(), m_RotationCurves.end(),
                                           [&](const RotationCurveRecord& r) { return r.path == path; });
                    if (it == m_RotationCurves.end())
                    {
                        // Later calls for the other components find this record by its path and
                        // merge into it, so a full rotation takes four calls.
                        m_RotationCurves.emplace_back();
                        m_RotationCurves.back().path = path;
                        it = m_RotationCurves.end() - 1;
                    }
                    if (component >= 0)
                        CombineQuaternionCurveComponent(*curve, component, it->curve);
                }
                else
                {
                    Vector3Curves& list = g == 1 ? m_PositionCurves : m_ScaleCurves;
                    auto it = std::find_if(list.begin(), list.end(),
                                           [&](const Vector3CurveRecord& r) { return r.path == path; });
                    if (it == list.end())
                    {
                        list.emplace_back();
                        list.back().path = path;
                        it = list.end() - 1;
                    }
                    if (component >= 0)
                        CombineVector3CurveComponent(*curve, component, it->curve);
                }
                if (component < 0)
                    ClipError("Can't assign curve because " + attribute + " is not a valid Transform property.",
                              group.assignLine);
            }
            else
            {
                // The components share one record, so removal is all or nothing: "localPosition"
                // erases the record, "localPosition.x" is refused with an error.
                if (attribute != group.fieldName && attribute != group.propertyName)
                {
                    ClipError(std::string(group.removeMessage) + attribute +
                                  " you must remove the entire animation curve with " + group.fieldName + ".",
                              group.removeLine);
                    return;
                }
                if (g == 0)
                {
                    auto it = std::find_if(m_RotationCurves.begin(), m_RotationCurves.end(),
                                           [&](const RotationCurveRecord& r) { return r.path == path; });
                    if (it == m_RotationCurves.end())
                        return;
                    m_RotationCurves.erase(it);
                }
                else
                {
                    Vector3Curves& list = g == 1 ? m_PositionCurves : m_ScaleCurves;
                    auto it = std::find_if(list.begin(), list.end(),
                                           [&](const Vector3CurveRecord& r) { return r.path == path; });
                    if (it == list.end())
                        return;
                    list.erase(it);
                }
            }
            ClipWasModified(true);
            return;
        }
    }
    auto it = std::find_if(m_FloatCurves.begin(), m_FloatCurves.end(),
                           [&](const FloatCurve& r)
                           {
                               return r.classID == classID && r.path == path && r.attribute == attribute &&
                                      r.script.GetInstanceID() == scriptInstanceID;
                           });
    if (curve)
    {
        if (it == m_FloatCurves.end())
        {
            m_FloatCurves.emplace_back();
            FloatCurve& record = m_FloatCurves.back();
            record.path = path;
            record.attribute = attribute;
            record.classID = classID;
            record.script.SetInstanceID(scriptInstanceID);
            it = m_FloatCurves.end() - 1;
        }
        // The whole curve is replaced, unlike the transform lists, where one component is merged
        // in. The caches are reset so that none carry over from the source or the old curve.
        it->curve = *curve;
        it->curve.ResetCaches();
    }
    else
    {
        if (it == m_FloatCurves.end())
            return;
        m_FloatCurves.erase(it);
    }
    ClipWasModified(true);
}

void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    ClipWasModified(true);
}

// The leading :: selects the free function; without it the name would find this member, which
// takes no argument. Only the hook is called afterwards, so the users are not told and the cached
// range and muscle clip stay.
void AnimationClip::EnsureQuaternionContinuity()
{
    for (RotationCurveRecord& record : m_RotationCurves)
        ::EnsureQuaternionContinuity(record.curve);
    if (s_ClipStateListHook)
        s_ClipStateListHook(this, m_StateList);
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    // Copied first: the event may be one of this clip's own (an event method
    // adding its own event while it is delivered), which the insertion can
    // move.
    AnimationEvent copy = event;
    // A sender belongs to a single delivery, so a stored event has none.
    copy.stateSender = nullptr;
    // Inserting at the lower bound keeps the list sorted by time and puts the new event before
    // those of equal time: adding 1.0 to 0.5, 1.0, 2.0 places it at index 1.
    auto at = std::lower_bound(m_Events.begin(), m_Events.end(), copy.time,
                               [](const AnimationEvent& e, float t) { return e.time < t; });
    m_Events.insert(at, std::move(copy));
    // The muscle clip stays: events are read from this list when they fire
    // and the animator's constant does not hold them, so dropping it would
    // leave an animator clip silent for the rest of the run.
    ClipWasModified(false);
}

std::pair<float, float> AnimationClip::GetRange()
{
    // The pair (infinity, -infinity) marks an empty cache. A clip without curves or events is
    // cached as (0, 1), so it is not mistaken for one.
    if (!(m_CachedRange.first == kClipInfinity && m_CachedRange.second == -kClipInfinity))
        return m_CachedRange;
    std::pair<float, float> range(kClipInfinity, -kClipInfinity);
    float a, b;
    for (RotationCurveRecord& r : m_RotationCurves)
    {
        r.curve.GetRange(&a, &b);
        WidenRange(range, a, b);
    }
    for (Vector3CurveRecord& r : m_PositionCurves)
    {
        r.curve.GetRange(&a, &b);
        WidenRange(range, a, b);
    }
    for (Vector3CurveRecord& r : m_ScaleCurves)
    {
        r.curve.GetRange(&a, &b);
        WidenRange(range, a, b);
    }
    for (FloatCurve& r : m_FloatCurves)
    {
        r.curve.GetRange(&a, &b);
        WidenRange(range, a, b);
    }
    // The last object key lasts one more frame: with that key at 2 and a sample rate of 60 the
    // range stops at about 2.017. Even a single key therefore spans some time.
    for (PPtrCurve& r : m_PPtrCurves)
        if (!r.curve.empty())
            WidenRange(range, r.curve.front().time, r.curve.back().time + 1.0f / m_SampleRate);
    // The first and last events bound the rest only because the list is sorted by time.
    if (!m_Events.empty())
        WidenRange(range, m_Events.front().time, m_Events.back().time);
    if (range.first == kClipInfinity && range.second == -kClipInfinity)
        range = {0.0f, 1.0f};
    m_CachedRange = range;
    return range;
}

void AnimationClip::CompressRotationCurves(std::vector<CompressedAnimationCurve>& compressed) const
{
    compressed.clear();
    bool warned = false;
    for (const RotationCurveRecord& record : m_RotationCurves)
    {
        // Only a curve's first key is tested, and the message appears at most once per call. The
        // small margin lets a key such as -0.000001 pass as zero.
        if (!warned && record.curve.GetKeyCount() > 0 && record.curve.GetKey(0).time < -0.00001f)
        {
            warned = true;
            EmitLogMessage(FormatString("Animation Clip %s contains negative time keys. This may cause your "
                                        "animation to look wrong, as negative time keys are not supported in "
                                        "compressed animation clips!",
                                        GetName())
                               .c_str(),
                           0, "", 1574, kLogModeLog, GetInstanceID(), 0);
        }
        QuaternionCurve source;
        source.curve = record.curve;
        source.path = record.path;
        compressed.emplace_back();
        compressed.back().CompressQuatCurve(source);
    }
}

void AnimationClip::DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& compressed)
{
    // Resizing keeps existing records, so each field is overwritten below, including the hash,
    // which could otherwise belong to an earlier path.
    m_RotationCurves.resize(compressed.size());
    for (size_t i = 0; i < compressed.size(); ++i)
    {
        QuaternionCurve target;
        std::string error;
        // A failed curve is logged under the clip's name and the loop goes on, so the curves after
        // it are still read.
        if (!compressed[i].DecompressQuatCurve(target, &error))
            ErrorStringObject(std::string("Animation Clip ") + GetName() + ": " + error, GetInstanceID());
        m_RotationCurves[i].curve = target.curve;
        m_RotationCurves[i].path = target.path;
        m_RotationCurves[i].hash = 0;
        m_RotationCurves[i].curve.ResetCaches();
    }
}

// Rotation curves are stored either as they are or compressed, as the clip's
// flag (already read) says; the other list is written empty and read into a
// scratch list that is dropped.
template <class TransferFunction> void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    std::vector<CompressedAnimationCurve> compressed;
    // Every branch transfers the same two names in the same order, so the field layout does not
    // depend on the flag.
    if (transfer.IsWriting() && m_Compressed)
    {
        CompressRotationCurves(compressed);
        RotationCurves none;
        transfer.Transfer(none, "m_RotationCurves", kMetaInner);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kMetaInner);
        return;
    }
    if (transfer.IsReading() && m_Compressed)
    {
        RotationCurves scratch;
        transfer.Transfer(scratch, "m_RotationCurves", kMetaInner);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kMetaInner);
        DecompressRotationCurves(compressed);
        return;
    }
    // Passes that neither read nor write also come here, whatever the flag says.
    transfer.Transfer(m_RotationCurves, "m_RotationCurves", kMetaInner);
    transfer.Transfer(compressed, "m_CompressedRotationCurves", kMetaInner);
    if (transfer.IsReading())
        for (RotationCurveRecord& record : m_RotationCurves)
            record.hash = 0;
}

template <class TransferFunction> void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    const bool realPass = transfer.IsWriting() || transfer.IsReading();
    // Relies on m_MuscleClipSize, which Transfer handles just before this call.
    if (!m_MuscleClip && realPass)
        kinvora::ReserveRecordedConstant(transfer, m_Allocator, m_MuscleClipSize);
    // Such a pass needs only the layout, so a local prototype is visited and the clip's own
    // constant and allocator are left alone.
    if (!realPass)
    {
        kinvora::ClipMuscleConstant prototype;
        kinvora::TransferConstant(prototype, "m_MuscleClip", transfer, nullptr);
        return;
    }
    if (!m_MuscleClip)
        m_MuscleClip = kinvora::CreateClipMuscleConstant(m_Allocator, 16);
    if (m_MuscleClip)
        kinvora::TransferConstant(*m_MuscleClip, "m_MuscleClip", transfer, &m_Allocator);
}

// Two orders must hold: m_Compressed comes before the rotation curves, whose branch it selects,
// and m_MuscleClipSize before the muscle clip, whose memory is reserved from it.
template <class TransferFunction> void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_AnimationType, "m_AnimationType");
    transfer.Transfer(m_Compressed, "m_Compressed", kMetaNotEditable);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kMetaNotEditable);
    transfer.Align();
    TransferRotationCurves(transfer);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kMetaInner);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kMetaInner);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kMetaInner);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kMetaInner);
    // The records do not transfer their hash, so one left from earlier contents would survive the
    // read. Zero makes the binding compute it again for the new path.
    if (transfer.IsReading())
    {
        for (Vector3CurveRecord& r : m_PositionCurves)
            r.hash = 0;
        for (Vector3CurveRecord& r : m_ScaleCurves)
            r.hash = 0;
        for (FloatCurve& r : m_FloatCurves)
            r.hash = 0;
    }
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    TransferMuscleClip(transfer);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_Events, "m_Events", kMetaInner);
}

IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)
