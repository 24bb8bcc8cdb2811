#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Kinvora/RuntimeAnimatorController.h"
#include "Runtime/Core/Serialize/SerializeTraits.h"
#include "Runtime/Kinvora/ControllerRecords.h"
#include "Runtime/Kinvora/KinvoraMemory.h"

struct AnimationSetBindings;

// The names of the identifiers a controller constant uses, stored as a
// sequence of (identifier, text) pairs in ascending identifier order.
typedef std::map<uint32_t, std::string> ControllerNameTable;

template <> struct SerializeTraits<ControllerNameTable>
{
    static const char* GetTypeString() { return "map"; }
    static const bool kIsBasicType = false;
    template <class TransferFunction> static void Transfer(ControllerNameTable& data, TransferFunction& transfer)
    {
        std::vector<std::pair<uint32_t, std::string>> entries(data.begin(), data.end());
        transfer.TransferSTLStyleArray(entries);
        if (transfer.IsReading())
        {
            data.clear();
            data.insert(entries.begin(), entries.end());
        }
    }
};

// The controller asset: a stored controller constant, its name table and
// the clips its states play. Its animation set is made once after loading
// and again after a change of the constant or of one of its clips; every
// change is passed on to its users.
class AnimatorController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController, 91, "AnimatorController", false)
public:
    AnimatorController(MemLabel label, ObjectCreationMode mode);
    ~AnimatorController() override;

    DECLARE_OBJECT_SERIALIZE()
    void PostLoad(int mode) override;
    static void InitializeClass();

    kinvora::ControllerConstant* GetControllerConstant() override { return m_Controller; }
    AnimationSetBindings* GetAnimationSetBindings() override;
    void CollectAnimationClips(AnimationClipList& clips) override { clips = m_AnimationClips; }
    // The same list, read in place (the evaluation jobs read it side by side).
    const AnimationClipList& GetAnimationClips() const { return m_AnimationClips; }
    std::string GetNameForID(uint32_t id) override;

    // The allocator a new constant is built in (for SetController).
    kinvora::memory::ChainedAllocator& GetConstantAllocator() { return m_ConstantAllocator; }
    // Installs a constant built in GetConstantAllocator (null empties the
    // controller) with its clips and names; a constant the load check
    // refuses is dropped with a line naming the controller. The users hear
    // of the change.
    bool SetController(kinvora::ControllerConstant* constant, const AnimationClipList& clips,
                       const ControllerNameTable& names);
    const ControllerNameTable& GetNameTable() const { return m_TOS; }
    // A clip the controller plays changed: the set is made again and the
    // users told.
    void OnMotionModified();

    // The stored-data check of a controller constant: the evaluation core's
    // own, and every state's leaves inside its layer's clip slots.
    static bool ConstantIsPlayable(const kinvora::ControllerConstant& constant);

private:
    template <class TransferFunction> void TransferConstant(TransferFunction& transfer);
    void RefuseDamagedConstant();
    void ReleaseAnimationSet();

    AnimationClipList m_AnimationClips;
    kinvora::memory::ChainedAllocator m_ConstantAllocator{4096};
    kinvora::ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    // The set points into the clips' own constants, so it lives in an
    // allocator of its own and is made again when a clip changes.
    kinvora::memory::KinvoraAllocator m_SetAllocator{kMemAnimation};
    AnimationSetBindings* m_AnimationSetBindings = nullptr;
    bool m_AnimationSetStale = false;
    ControllerNameTable m_TOS;
};
