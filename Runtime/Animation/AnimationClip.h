#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/MuscleClip.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/TagManager/NamedObject.h"
#include "Runtime/Kinvora/KinvoraMemory.h"
#include "Runtime/Player/Utilities/UserList.h"

class MonoScript;
struct MessageRecord;
struct CompressedAnimationCurve;

// The abstract base of clips: the objects that use the motion (controllers,
// animators) and the notification of its changes.
class Motion : public NamedObject
{
    DECLARE_OBJECT_CLASS(Motion, NamedObject, 207, "Motion", true)
public:
    Motion(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this) {}
    ~Motion() override { m_Users.Clear(); }
    // Links the user's own list and the motion's in both directions.
    void AddUser(UserList& user) { m_Users.LinkTo(user); }
    void NotifyUsers(const MessageRecord& message);
    UserList& GetUsers() { return m_Users; }

private:
    UserList m_Users;
};

// Curve records of a clip. The binding hash is not stored: the key-frame
// binding fills it on first use and reuses it.
struct RotationCurveRecord
{
    AnimationCurveQuat curve;
    std::string path;
    uint32_t hash = 0;
    static const char* GetTypeString() { return "QuaternionCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct Vector3CurveRecord
{
    Vector3Curve curve;
    std::string path;
    uint32_t hash = 0;
    static const char* GetTypeString() { return "Vector3Curve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct FloatCurve
{
    AnimationCurve curve;
    std::string attribute;
    std::string path;
    int32_t classID = 0;
    PPtr<MonoScript> script;
    uint32_t hash = 0;
    static const char* GetTypeString() { return "FloatCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};

struct PPtrKeyframe
{
    float time = 0;
    PPtr<Object> value;
    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};

struct PPtrCurve
{
    dynamic_array<PPtrKeyframe> curve{kMemDynamicArray};
    std::string attribute;
    std::string path;
    int32_t classID = 0;
    PPtr<MonoScript> script;
    static const char* GetTypeString() { return "PPtrCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};

// A node of a clip's state list: a circular doubly linked list whose head
// lives in the clip and whose nodes belong to the animation states that play
// it. A node not in a list links to itself.
struct ClipStateLink
{
    ClipStateLink* prev = this;
    ClipStateLink* next = this;
    AnimationState* state = nullptr;
    ClipStateLink() = default;
    ClipStateLink(const ClipStateLink&) = delete;
    ClipStateLink& operator=(const ClipStateLink&) = delete;
    ~ClipStateLink() { Unlink(); }
    bool IsLinked() const { return next != this; }
    void Unlink()
    {
        prev->next = next;
        next->prev = prev;
        prev = next = this;
    }
    void InsertBefore(ClipStateLink& head)
    {
        Unlink();
        prev = head.prev;
        next = &head;
        head.prev->next = this;
        head.prev = this;
    }
};

class AnimationClip;
// Called with the clip after every change that may move its range or its
// events, and with null while it is destroyed.
typedef void (*ClipStateListHook)(AnimationClip* clip, ClipStateLink& states);
void SetClipStateListHook(ClipStateListHook hook);

class AnimationClip : public Motion
{
    DECLARE_OBJECT_CLASS(AnimationClip, Motion, 74, "AnimationClip", false)
public:
    enum
    {
        kLegacy = 1,
        kGeneric = 2,
        kHumanoid = 3
    };

    AnimationClip(MemLabel label, ObjectCreationMode mode);
    ~AnimationClip() override;

    void Reset() override;
    void PostLoad(int mode) override { ClipWasModified(false); }
    void CheckConsistency() override;
    DECLARE_OBJECT_SERIALIZE()
    static void InitializeClass();
    // Stored fields read under their new names: "m_UseCompression" as
    // "m_Compressed", "m_MuscleClipInfo" as "m_AnimationClipSettings".
    static void RegisterFieldRenames();

    typedef std::vector<RotationCurveRecord> RotationCurves;
    typedef std::vector<Vector3CurveRecord> Vector3Curves;
    typedef std::vector<FloatCurve> FloatCurves;
    typedef std::vector<PPtrCurve> PPtrCurves;
    typedef std::vector<AnimationEvent> Events;

    // Sets (curve given) or removes (null) one curve; see the clip's rules for
    // transform attributes, their component letter and the error messages.
    void SetCurve(const std::string& path, int classID, int32_t scriptInstanceID, const std::string& attribute,
                  const AnimationCurve* curve);
    void ClearCurves();
    void EnsureQuaternionContinuity();
    void AddEvent(const AnimationEvent& event);
    // (start, stop) of every curve and event; (0, 1) for an empty clip.
    std::pair<float, float> GetRange();
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    float GetSampleRate() const { return m_SampleRate; }
    kinvora::ClipMuscleConstant* GetMuscleClip() const { return m_MuscleClipSize ? m_MuscleClip : nullptr; }
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    // Installs a muscle clip built in this clip's allocator (loading and the
    // test fixtures' baker).
    void InstallMuscleClip(kinvora::ClipMuscleConstant* muscle, uint32_t size)
    {
        m_MuscleClip = muscle;
        m_MuscleClipSize = size;
    }
    kinvora::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    bool IsAnimatorMotion() const { return m_AnimationType == kGeneric || m_AnimationType == kHumanoid; }
    bool HasEvents() const { return !m_Events.empty(); }
    // After a change: drops the muscle clip when asked, tells the users and
    // the states, and invalidates the cached range.
    void ClipWasModified(bool dropMuscleClip);

    RotationCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    Events& GetEvents() { return m_Events; }
    ClipStateLink& GetStateList() { return m_StateList; }
    AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }

    int32_t m_AnimationType = kLegacy;
    int32_t m_WrapMode = 0;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    AABB m_Bounds;

private:
    void DropMuscleClip();
    template <class TransferFunction> void TransferRotationCurves(TransferFunction& transfer);
    // The rotation curves in their compressed form, one per record in order
    // (the first record with a key before time 0 logs a warning); and the
    // records rebuilt from that form, one per compressed curve.
    void CompressRotationCurves(std::vector<CompressedAnimationCurve>& compressed) const;
    void DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& compressed);
    template <class TransferFunction> void TransferMuscleClip(TransferFunction& transfer);

    kinvora::memory::ChainedAllocator m_Allocator{4096};
    ClipStateLink m_StateList;
    float m_SampleRate = 60;
    RotationCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    Events m_Events;
    kinvora::ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    // Invalid until the first read; creation and loading refresh it.
    std::pair<float, float> m_CachedRange{std::numeric_limits<float>::infinity(),
                                          -std::numeric_limits<float>::infinity()};
};
