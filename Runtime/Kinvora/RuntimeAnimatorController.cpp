/*
 * Holds the part common to animator controllers, a list of users to notify and the registration
 * with clips, and the override controller, which wraps a base controller and swaps some of its
 * clips. The override controller passes on the base's constant and names and builds its own
 * animation set from the two, on demand. Loading, a new base, a new pair and messages from the
 * base or a clip all lead to Changed, which drops the set and tells the users. Two flags, one for
 * questions to the base and one for notifications, stop base chains that form a loop.
 */
#include "Runtime/Kinvora/RuntimeAnimatorController.h"

#include <cstring>

#include "Runtime/Kinvora/AnimationSet.h"
#include "Runtime/Core/Messages/MessageHandler.h"

#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

RuntimeAnimatorController::RuntimeAnimatorController(MemLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Users(this), m_ClipDependencies(this)
{
}

// Users hear that the controller goes away before the list lets them go.
RuntimeAnimatorController::~RuntimeAnimatorController()
{
    NotifyUsers(kDidModifyAnimatorController);
    m_ClipDependencies.Clear();
    m_Users.Clear();
}

void RuntimeAnimatorController::RegisterClipDependencies()
{
    AnimationClipList clips;
    CollectDependencyClips(clips);
    // Old registrations go first, so clips no longer in the list stop being watched. References
    // that do not resolve are skipped.
    m_ClipDependencies.Clear();
    for (const PPtr<AnimationClip>& reference : clips)
        if (AnimationClip* clip = reference.Dereference())
            clip->AddUser(m_ClipDependencies);
}

void RuntimeAnimatorController::NotifyUsers(const MessageRecord& message)
{
    MessageArgument none;
    m_Users.NotifyAll(message, none);
}

AnimatorOverrideController::AnimatorOverrideController(MemLabel label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_BaseNode(this)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    // Leaves the base's user list before anything is torn down, so the base cannot send a message
    // to a half-destroyed object.
    m_BaseNode.Detach();
    ClearAnimationSetBindings();
}

namespace
{
void OverrideControllerSourceModified(Object* receiver, int, MessageArgument&)
{
    static_cast<AnimatorOverrideController*>(receiver)->BaseOrClipModified();
}
} // namespace

void AnimatorOverrideController::InitializeClass()
{
    // Both messages end in the same reaction, because a changed base and a changed clip each make
    // the built set stale.
    RegisterMessageHandler(GetClassIDStatic(), kDidModifyAnimatorController, &OverrideControllerSourceModified,
                           kDidModifyAnimatorController.parameterClassID);
    RegisterMessageHandler(GetClassIDStatic(), kDidModifyMotion, &OverrideControllerSourceModified,
                           kDidModifyMotion.parameterClassID);
}

void AnimatorOverrideController::PostLoad(int)
{
    // Loading fills in m_Controller without telling the base, so the link to its user list is made
    // here.
    if (RuntimeAnimatorController* base = m_Controller)
        base->GetUsers().Add(m_BaseNode);
    Changed();
}

void AnimatorOverrideController::BaseOrClipModified()
{
    Changed();
}

kinvora::ControllerConstant* AnimatorOverrideController::GetControllerConstant()
{
    RuntimeAnimatorController* base = m_Controller;
    if (!base || m_Collecting)
        return nullptr;
    // The flag is up while the base answers. If the chain leads back here, the inner call sees it
    // and returns null instead of recursing without end.
    m_Collecting = true;
    kinvora::ControllerConstant* constant = base->GetControllerConstant();
    m_Collecting = false;
    return constant;
}

AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBindings()
{
    // A failed build leaves the pointer null, so the next call tries again.
    if (!m_AnimationSetBindings)
        BuildAnimationSetBindings();
    return m_AnimationSetBindings;
}

void AnimatorOverrideController::BuildAnimationSetBindings()
{
    ClearAnimationSetBindings();
    kinvora::ControllerConstant* constant = GetControllerConstant();
    // The pairs are discarded here, not just ignored: a base that becomes usable later starts with
    // no overrides. The swap also releases their storage.
    if (!constant)
    {
        // Without a usable base there is nothing to override.
        std::vector<AnimationClipOverride>().swap(m_Clips);
        return;
    }
    RegisterClipDependencies();
    AnimationClipList effective;
    CollectAnimationClips(effective);
    // Replacement keeps the number and order of the base's clips, so this list still runs parallel
    // to the one that belongs to the base's constant.
    m_AnimationSetBindings = CreateAnimationSet(constant, effective, m_Allocator);
}

void AnimatorOverrideController::ClearAnimationSetBindings()
{
    DestroyAnimationSetBindings(m_AnimationSetBindings, m_Allocator);
    // Null marks the set as not built, which makes the next request rebuild it.
    m_AnimationSetBindings = nullptr;
}

template <class TransferFunction> void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the base and the pairs are stored; the animation set is derived from them again.
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_Clips, "m_Clips");
}

IMPLEMENT_OBJECT_SERIALIZE(AnimatorOverrideController)

AnimationClipList AnimatorOverrideController::GetOriginalClips() const
{
    AnimationClipList clips;
    CollectOriginalClips(clips);
    return clips;
}

void AnimatorOverrideController::CollectOriginalClips(AnimationClipList& clips) const
{
    clips.clear();
    RuntimeAnimatorController* base = m_Controller;
    // A base chain that leads back here has no clips of its own to give.
    if (!base || m_Collecting)
        return;
    m_Collecting = true;
    // Asks for the base's effective clips. When the base is an override controller too, its
    // replacements are the originals here, and overrides stack.
    base->CollectAnimationClips(clips);
    m_Collecting = false;
}

const AnimationClipOverride* AnimatorOverrideController::FindPair(int32_t originalInstanceID) const
{
    // Compares instance IDs, so no clip has to be resolved. The first match wins, and the pair
    // found may have an empty override.
    for (const AnimationClipOverride& pair : m_Clips)
        if (pair.m_OriginalClip.GetInstanceID() == originalInstanceID)
            return &pair;
    return nullptr;
}

void AnimatorOverrideController::CollectAnimationClips(AnimationClipList& clips)
{
    CollectOriginalClips(clips);
    for (PPtr<AnimationClip>& clip : clips)
    {
        const AnimationClipOverride* pair = FindPair(clip.GetInstanceID());
        // An override that does not resolve leaves the original in place. With base clips Walk,
        // Run, Jump and the pairs Walk to Sneak and Run to nothing, the result is Sneak, Run,
        // Jump.
        if (pair && pair->m_OverrideClip.Dereference())
            clip = pair->m_OverrideClip;
    }
}

AnimationClipList AnimatorOverrideController::GetOverrideClips() const
{
    AnimationClipList clips = GetOriginalClips();
    for (PPtr<AnimationClip>& clip : clips)
        if (const AnimationClipOverride* pair = FindPair(clip.GetInstanceID()))
            clip = pair->m_OverrideClip;
    return clips;
}

std::string AnimatorOverrideController::GetNameForID(uint32_t id)
{
    RuntimeAnimatorController* base = m_Controller;
    if (!base || m_Collecting)
        return std::string();
    m_Collecting = true;
    std::string name = base->GetNameForID(id);
    m_Collecting = false;
    return name;
}

AnimationClip* AnimatorOverrideController::FindBaseClipByName(const std::string& name) const
{
    // When several base clips share a name, only the first that resolves can be reached by name.
    for (const PPtr<AnimationClip>& reference : GetOriginalClips())
        if (AnimationClip* clip = reference.Dereference())
            if (name == clip->GetName())
                return clip;
    return nullptr;
}

AnimationClip* AnimatorOverrideController::GetClipByName(const std::string& name, bool returnEffective) const
{
    AnimationClip* original = FindBaseClipByName(name);
    if (!original)
        return nullptr;
    const AnimationClipOverride* pair = FindPair(original->GetInstanceID());
    // No pair gives null even when the effective clip is asked for; the fallback to the original
    // applies only to a pair whose override is empty.
    if (!pair)
        return nullptr;
    AnimationClip* replacement = pair->m_OverrideClip.Dereference();
    if (returnEffective && !replacement)
        return pair->m_OriginalClip.Dereference();
    return replacement;
}

AnimationClip* AnimatorOverrideController::GetClip(AnimationClip* clip, bool returnEffective) const
{
    // The match is by name, so a clip that merely shares its name with a base clip finds that
    // clip's pair.
    return clip ? GetClipByName(clip->GetName(), returnEffective) : nullptr;
}

void AnimatorOverrideController::SetClipByName(const std::string& name, AnimationClip* overrideClip)
{
    // A name the base does not have is ignored, and the users hear nothing.
    AnimationClip* original = FindBaseClipByName(name);
    if (!original)
        return;
    bool found = false;
    for (AnimationClipOverride& pair : m_Clips)
        if (pair.m_OriginalClip.GetInstanceID() == original->GetInstanceID())
        {
            // A null override empties the pair but keeps it, so the original plays again and
            // GetClipByName still finds the pair.
            pair.m_OverrideClip = PPtr<AnimationClip>(overrideClip);
            found = true;
            break;
        }
    if (!found)
        m_Clips.push_back(AnimationClipOverride{PPtr<AnimationClip>(original), PPtr<AnimationClip>(overrideClip)});
    Changed();
}

void AnimatorOverrideController::SetClip(AnimationClip* clip, AnimationClip* overrideClip)
{
    if (clip)
        SetClipByName(clip->GetName(), overrideClip);
}

void AnimatorOverrideController::SetController(PPtr<RuntimeAnimatorController> controller)
{
    if (controller.GetInstanceID() == m_Controller.GetInstanceID())
        return;
    // The node must leave the old base's list before it joins the new one, or the old base would
    // go on reporting here. The pairs stay; those whose originals the new base lacks simply match
    // nothing.
    m_BaseNode.Detach();
    m_Controller = controller;
    if (RuntimeAnimatorController* base = m_Controller)
        base->GetUsers().Add(m_BaseNode);
    Changed();
}

// What an animator bound to this controller played has changed: the set
// is dropped and its users rebind on their next update. A base chain that
// leads back here brings the message back while it is being sent; that
// second arrival is ignored, so the notification ends.
void AnimatorOverrideController::Changed()
{
    if (m_Notifying)
        return;
    m_Notifying = true;
    // Dropped before the message goes out, so a user that asks for the bindings while handling it
    // gets a newly built set.
    ClearAnimationSetBindings();
    NotifyUsers(kDidModifyAnimatorController);
    m_Notifying = false;
}
