#pragma once

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/TagManager/NamedObject.h"
#include "Runtime/Player/Utilities/UserList.h"

struct MessageRecord;
struct AnimationSetBindings;
namespace kinvora
{
struct ControllerConstant;
}

typedef std::vector<PPtr<AnimationClip>> AnimationClipList;

// The abstract base of everything an animator can play: it answers which
// clips it plays and keeps the list of its users (animators and override
// controllers), who hear of its changes through "OnDidModifyAnimatorController",
// and its links to the user lists of the clips whose changes it must hear of.
class RuntimeAnimatorController : public NamedObject
{
    DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject, 93, "RuntimeAnimatorController", true)
public:
    RuntimeAnimatorController(MemLabel label, ObjectCreationMode mode);
    ~RuntimeAnimatorController() override;

    // The clips the controller plays, in clip-slot order. Every concrete
    // controller answers both; the class itself is never made.
    virtual void CollectAnimationClips(AnimationClipList& clips) { clips.clear(); }
    // The text stored for an identifier, empty when there is none.
    virtual std::string GetNameForID(uint32_t) { return std::string(); }
    // The compiled layers, state machines and parameters; null when there
    // are none.
    virtual kinvora::ControllerConstant* GetControllerConstant() { return nullptr; }
    // The merged value layout of the clips, made on demand; null when it
    // cannot be made.
    virtual AnimationSetBindings* GetAnimationSetBindings() { return nullptr; }
    // The clips whose changes the controller must hear of.
    virtual void CollectDependencyClips(AnimationClipList& clips) { CollectAnimationClips(clips); }

    // Links the controller to the user list of every resolving clip of
    // CollectDependencyClips, dropping the old links first.
    void RegisterClipDependencies();
    void NotifyUsers(const MessageRecord& message);
    UserList& GetUsers() { return m_Users; }
    UserList& GetClipDependencies() { return m_ClipDependencies; }

private:
    UserList m_Users;
    UserList m_ClipDependencies;
};

// One override pair: the base controller's clip and the clip played in its
// place (null plays the original).
struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;

    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_OriginalClip, "m_OriginalClip");
        transfer.Transfer(m_OverrideClip, "m_OverrideClip");
    }
};

// A controller that plays another controller (its base) with some of the
// base's clips replaced, pair by pair. Pairs are found by the original
// clip's name among the base's clips. Its animation set is built from the
// base's constant and the effective clips when first asked for, and dropped
// after every change.
class AnimatorOverrideController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(AnimatorOverrideController, RuntimeAnimatorController, 221, "AnimatorOverrideController",
                         false)
public:
    AnimatorOverrideController(MemLabel label, ObjectCreationMode mode);
    ~AnimatorOverrideController() override;

    DECLARE_OBJECT_SERIALIZE()
    void PostLoad(int mode) override;

    // The effective clips: per base clip its resolving override, else the
    // base clip itself; as many entries as the base has.
    void CollectAnimationClips(AnimationClipList& clips) override;
    std::string GetNameForID(uint32_t id) override;
    kinvora::ControllerConstant* GetControllerConstant() override;
    AnimationSetBindings* GetAnimationSetBindings() override;
    void CollectDependencyClips(AnimationClipList& clips) override { clips = GetOverrideClips(); }

    virtual void BuildAnimationSetBindings();
    virtual void ClearAnimationSetBindings();
    // The base or a clip changed: the set is dropped and the users told,
    // once per change even when the base chain leads back here.
    void BaseOrClipModified();
    static void InitializeClass();

    RuntimeAnimatorController* GetController() const { return m_Controller; }
    void SetController(PPtr<RuntimeAnimatorController> controller);

    // The base's clips (its effective clips for an override base), empty
    // when the base does not resolve.
    AnimationClipList GetOriginalClips() const;
    // Per base clip the stored override of its pair (null possible), else
    // the base clip itself.
    AnimationClipList GetOverrideClips() const;

    AnimationClip* GetClipByName(const std::string& name, bool returnEffective) const;
    AnimationClip* GetClip(AnimationClip* clip, bool returnEffective) const;
    void SetClipByName(const std::string& name, AnimationClip* overrideClip);
    void SetClip(AnimationClip* clip, AnimationClip* overrideClip);

    const std::vector<AnimationClipOverride>& GetPairs() const { return m_Clips; }

private:
    AnimationClip* FindBaseClipByName(const std::string& name) const;
    // GetOriginalClips into the caller's list, which keeps its storage (the
    // animator collects the clips every frame it checks events).
    void CollectOriginalClips(AnimationClipList& clips) const;
    const AnimationClipOverride* FindPair(int32_t originalInstanceID) const;
    void Changed();

    PPtr<RuntimeAnimatorController> m_Controller;
    std::vector<AnimationClipOverride> m_Clips;
    AnimationSetBindings* m_AnimationSetBindings = nullptr;
    kinvora::memory::KinvoraAllocator m_Allocator{kMemAnimation};
    UserListNode m_BaseNode;
    // Guards the walk up the base chain against a base that is, directly or
    // through other override controllers, this controller itself.
    mutable bool m_Collecting = false;
    bool m_Notifying = false;
};
