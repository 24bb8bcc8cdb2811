/*
 * Binds an animator's avatar and controller into one set of evaluation records, and keeps its
 * manager membership, culling state and target match. `Bind` drops the old set, asks the assets
 * for their constants and fills one memory block, starting over with a larger block when the
 * records did not fit. Messages about changed assets lead to `Unbind`, and a later `IsBound` or
 * `GetAvatarConstant` binds again on demand. Renderer events feed `SetVisible`, which may run an
 * evaluation at once. The set points into the block, so it has to be destroyed before the block is
 * released or replaced.
 */
#include "Runtime/Kinvora/Animator.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Kinvora/AnimationSet.h"
#include "Runtime/Kinvora/AnimatorBindings.h"
#include "Runtime/Kinvora/AnimatorManager.h"
#include "Runtime/Kinvora/Avatar.h"
#include "Runtime/Kinvora/AvatarRecords.h"
#include "Runtime/Kinvora/AvatarRootSearch.h"
#include "Runtime/Kinvora/RuntimeAnimatorController.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/BaseClasses/EventManager.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Kinvora/HumanTrait.h"
#include "Runtime/Player/Time/TimeManager.h"

using namespace kinvora;

namespace
{
// The renderer class every culling renderer derives from.
const int kAnimatorRendererClassID = 25;
// Listeners hear this code when the animator drops its bound records.
const int kAnimatorUnboundEvent = 3;

// The message's value is the mask of changed parts; `OnTransformChanged` refreshes just those.
void AnimatorTransformChanged(Object* receiver, int, MessageArgument& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(int(data.value));
}

// Unbinds without binding again, since the set points at the assets' own constants. The lazy bind
// makes a new set when one is next asked for, so several changes in a row cost one binding.
void AnimatorAssetModified(Object* receiver, int, MessageArgument&)
{
    static_cast<Animator*>(receiver)->Unbind();
}

// Components that are no renderer leave the culling list alone; a renderer has it gathered again
// from the whole hierarchy.
void AnimatorComponentAdded(Object* receiver, int, MessageArgument& data)
{
    Object* added = data.GetObject<Object>();
    if (added && added->IsDerivedFrom(kAnimatorRendererClassID))
        static_cast<Animator*>(receiver)->SetupCulling();
}

// The fourth lane is filler: (1, 2, 3) becomes (1, 2, 3, 0), while a scale gets 1 there.
float4 AnimatorPosition(const Vector3f& p)
{
    return float4(p.x, p.y, p.z, 0);
}

float4 AnimatorRotation(const Quaternionf& q)
{
    return float4(q.x, q.y, q.z, q.w);
}

float4 AnimatorScale(const Vector3f& s)
{
    return float4(s.x, s.y, s.z, 1);
}
} // namespace

// A function-local static: created at the first call and shared by all animators. The reference is
// writable, which is how the hooks are filled in.
AnimatorRecorderHooks& GetAnimatorRecorderHooks()
{
    static AnimatorRecorderHooks hooks;
    return hooks;
}

Animator::Animator(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

Animator::~Animator()
{
    // The engine deactivates an object before destroying it; an animator
    // destroyed without that still frees its records here and leaves the
    // manager's lists, which would otherwise keep a freed animator.
    if (m_FrameListIndex != -1 || m_FixedListIndex != -1)
        RemoveFromManager();
    // The records go while their block still exists: `m_Allocator` frees it in its own destructor,
    // which runs after this body.
    DestroySet(m_Set, m_Allocator);
    m_AvatarNode.Detach();
    m_ControllerNode.Detach();
    // The renderers' callbacks carry this animator as their user data, so they must be removed
    // before it is gone.
    ClearCullingRenderers();
    ResetSamplingSet();
}

void Animator::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, &AnimatorTransformChanged,
                           kTransformChanged.parameterClassID);
    // The controller, motion and avatar messages share one handler, because each of them makes the
    // bound set stale in the same way.
    RegisterMessageHandler(GetClassIDStatic(), kDidModifyAnimatorController, &AnimatorAssetModified,
                           kDidModifyAnimatorController.parameterClassID);
    RegisterMessageHandler(GetClassIDStatic(), kDidModifyMotion, &AnimatorAssetModified,
                           kDidModifyMotion.parameterClassID);
    RegisterMessageHandler(GetClassIDStatic(), kDidModifyAvatar, &AnimatorAssetModified,
                           kDidModifyAvatar.parameterClassID);
    RegisterMessageHandler(GetClassIDStatic(), kDidAddComponent, &AnimatorComponentAdded,
                           kDidAddComponent.parameterClassID);
    // The human curve names the clips' muscle curves are found by.
    InitHumanCurveNames();
}

template <class TransferFunction> void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The strings are the names the fields are stored under; renaming one would lose the value in
    // data already saved.
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kAnimatorNotAnimatableMeta);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics", kAnimatorNotAnimatableMeta);
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kAnimatorNotAnimatableMeta);
    // The three flags before this take a byte each, so what follows would otherwise start off the
    // four-byte boundary.
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(Animator)

void Animator::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // On an inactive game object this and `SetupCulling` return early, so loading then only
    // settles the manager membership.
    Bind();
    SetupCulling();
    UpdateManagerMembership();
}

void Animator::Reset()
{
    Super::Reset();
    // The same values as the member initialisers. The avatar and controller references are not
    // touched here.
    m_CullingMode = kCullAlwaysAnimate;
    m_ApplyRootMotion = true;
    m_AnimatePhysics = false;
    m_HasTransformHierarchy = true;
}

void Animator::Deactivate(int mode)
{
    Super::Deactivate(mode);
    Unbind();
    ClearCullingRenderers();
}

// ---------------------------------------------------------------------------
// Binding

Transform* Animator::GetAvatarRoot()
{
    // Null only without a game object or transform, which the binding steps treat as failure.
    // Without an avatar, without a skeleton, or when the search finds nothing, the animator's own
    // transform is the root.
    Korva::GameObject* go = GetGameObjectPtr();
    Transform* own = go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
    if (!own)
        return nullptr;
    Avatar* avatar = m_Avatar.Dereference();
    const AvatarConstant* constant = avatar ? avatar->GetAsset() : nullptr;
    const Skeleton* skeleton = constant ? constant->m_AvatarSkeleton.Get() : nullptr;
    if (!skeleton)
        return own;
    Transform* found = FindAvatarRoot(*skeleton, constant->m_SkeletonNameIDArray.Get(), constant->m_SkeletonNameIDCount,
                                      *own, m_HasTransformHierarchy);
    return found ? found : own;
}

// Takes the whole world pose once at binding; from then on `OnTransformChanged` rewrites the parts
// that change. Without a transform the memory keeps the values it was created with.
void Animator::SeedAvatarX(AvatarEvalMemory& memory)
{
    Korva::GameObject* go = GetGameObjectPtr();
    Transform* own = go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
    if (!own)
        return;
    memory.m_AvatarX.t = AnimatorPosition(own->GetPosition());
    memory.m_AvatarX.q = AnimatorRotation(own->GetRotation());
    memory.m_AvatarX.s = AnimatorScale(own->GetApproximateWorldScale());
}

// Makes the avatar half of a set, which the controller half builds on. Each record goes into the
// set before it is checked, so after a false return the caller frees the partial set with
// `DestroySet`.
bool Animator::CreateAvatarState(const AvatarConstant* constant, memory::Allocator& allocator,
                                 AnimatorEvaluationSet& set)
{
    if (!constant)
    {
        // No avatar (or one not built): a generic constant without skeleton,
        // human or root motion, at the identity.
        constant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), allocator);
        if (!constant)
            return false;
        // Tells `DestroySet` to destroy this constant too; one that came from an avatar asset
        // belongs to the asset and is left alone.
        set.ownsAvatarConstant = true;
    }
    set.avatarConstant = constant;
    set.avatarMemory = CreateAvatarEvalMemory(constant, allocator);
    set.avatarInput = CreateAvatarEvalInput(constant, allocator);
    set.avatarWorkspace = CreateAvatarEvalWorkspace(*constant, allocator);
    set.avatarOutput = CreateAvatarEvalOutput(*constant, m_HasTransformHierarchy, allocator);
    Transform* root = GetAvatarRoot();
    if (!set.avatarMemory || !set.avatarInput || !set.avatarWorkspace || !set.avatarOutput || !root)
        return false;
    // With a transform hierarchy the bindings are made by the ordinary function, without one by
    // the optimized one; `CreateControllerState` chooses by the same flag, so both halves agree.
    set.avatarBindings = m_HasTransformHierarchy ? CreateAvatarBindings(*root, *constant, allocator)
                                                 : CreateOptimizedAvatarBindings(*root, *constant, allocator);
    SeedAvatarX(*set.avatarMemory);
    return set.avatarBindings != nullptr;
}

// Needs a finished avatar half. On failure the set's `controllerMemory` stays null, so the set
// never reads as bound; the other records remain in it for the caller to free.
bool Animator::CreateControllerState(const ControllerConstant& constant, AnimationSetBindings& animationSet,
                                     memory::Allocator& allocator, AnimatorEvaluationSet& set)
{
    Transform* root = GetAvatarRoot();
    if (!root || !set.avatarConstant || !set.avatarMemory || !animationSet.animationSet)
        return false;
    const ControllerClipSet& clipSet = *animationSet.animationSet;
    set.controllerConstant = &constant;
    set.controllerBindings =
        m_HasTransformHierarchy
            ? CreateControllerBindings(animationSet, *root, *set.avatarConstant, constant, allocator)
            : CreateOptimizedControllerBindings(animationSet, *root, *set.avatarConstant, constant, allocator);
    if (!set.controllerBindings || !set.controllerBindings->outputs)
        return false;
    // The value layout comes out of the bindings, so these must be made first. Memory, workspace
    // and output values are all created from this one layout and therefore match each other.
    const ValueArrayConstant* values = set.controllerBindings->outputs->m_ValuesConstant;
    ControllerMemory* controllerMemory =
        CreateControllerMemory(constant, *set.avatarConstant, clipSet, values, allocator);
    ControllerEvalWorkspace* workspace =
        CreateControllerEvalWorkspace(constant, *set.avatarConstant, clipSet, values, allocator);
    ClipSetMemory* clipMemory = CreateClipSetMemory(clipSet, false, allocator);
    ValueArray* outputValues = CreateValueArray(values, allocator);
    // One state request per layer; with zero layers the pointer is null and the check below does
    // not count that as failure.
    GotoStateInfo* requests =
        constant.m_LayerCount ? memory::ConstructArray<GotoStateInfo>(allocator, constant.m_LayerCount, 4) : nullptr;
    // Stored before the check, so that records made before a failure can still be found and freed.
    set.controllerWorkspace = workspace;
    set.avatarWorkspace->m_ControllerWorkspace = workspace;
    set.clipSetMemory = clipMemory;
    set.avatarOutput->m_DynamicValues = outputValues;
    set.avatarInput->m_GotoStateInfoArray = requests;
    // Missing output values count as a failure only when there is a layout to make them from.
    if (!controllerMemory || !workspace || !clipMemory || (values && !outputValues) ||
        (constant.m_LayerCount && !requests))
    {
        // The controller memory has not been put into the set yet, so nobody else could free it.
        DestroyControllerMemory(controllerMemory, allocator);
        return false;
    }
    // Set only once everything else exists, because this pointer is what turns `IsBound` true.
    set.controllerMemory = controllerMemory;
    set.avatarMemory->m_ControllerMemory.Set(controllerMemory);
    InitLeafDurations(constant, clipSet, *controllerMemory);
    return true;
}

namespace
{
// Sets are made and destroyed on the main thread, where an update of the
// animators reads the count too.
std::atomic<int> s_HumanSets{0};
} // namespace

int Animator::HumanSetCount()
{
    return s_HumanSets.load(std::memory_order_relaxed);
}

// Destroys the records of a complete or half-made set and leaves it empty. It must run before the
// allocator's block is released, since it reads and writes the records.
void Animator::DestroySet(AnimatorEvaluationSet& set, memory::Allocator& allocator)
{
    // Pairs with the count up in `BindInto`. The reset at the end clears the flag, so destroying
    // the same set twice does not count down twice.
    if (set.countedHuman)
        s_HumanSets.fetch_sub(1, std::memory_order_relaxed);
    // The avatar records' links to the controller records are cut first, so that none points at a
    // record freed below.
    if (set.avatarMemory)
        set.avatarMemory->m_ControllerMemory.Set(nullptr);
    if (set.avatarWorkspace)
        set.avatarWorkspace->m_ControllerWorkspace = nullptr;
    DestroyControllerEvalWorkspace(set.controllerWorkspace, allocator);
    if (!set.memoryBlobSize)
        DestroyControllerMemory(set.controllerMemory, allocator);
    DestroyClipSetMemory(set.clipSetMemory, allocator);
    DestroyControllerBindings(set.controllerBindings, allocator);
    DestroyAvatarBindings(set.avatarBindings, allocator);
    DestroyAvatarEvalOutput(set.avatarOutput, allocator);
    DestroyAvatarEvalInput(set.avatarInput, allocator);
    // A relocated memory belongs to the recorder's block, not to the set's
    // allocator, which frees nothing piece by piece.
    if (!set.memoryBlobSize)
        DestroyAvatarEvalMemory(set.avatarMemory, allocator);
    DestroyAvatarEvalWorkspace(set.avatarWorkspace, allocator);
    // The cast is allowed because the set made this constant itself.
    if (set.ownsAvatarConstant)
        DestroyAvatarConstant(const_cast<AvatarConstant*>(set.avatarConstant), allocator);
    if (set.ownAnimationSet)
        DestroyAnimationSetBindings(set.ownAnimationSet, allocator);
    set = AnimatorEvaluationSet();
}

// True means nothing went wrong, not that the set is bound: without a controller the avatar half
// alone is a success. When the avatar half fails the whole set is dropped; when the controller
// half fails the avatar half stays.
bool Animator::BindInto(RuntimeAnimatorController* controller, const ControllerConstant* constant,
                        AnimationSetBindings* animationSet, const AvatarConstant* avatarConstant)
{
    const bool made = CreateAvatarState(avatarConstant, m_Allocator, m_Set);
    // Counted even if a later avatar record failed: the `DestroySet` just below then takes the
    // count back.
    if (m_Set.avatarConstant && AvatarIsHuman(*m_Set.avatarConstant))
    {
        m_Set.countedHuman = true;
        s_HumanSets.fetch_add(1, std::memory_order_relaxed);
    }
    if (!made)
    {
        DestroySet(m_Set, m_Allocator);
        return false;
    }
    if (!controller || !constant || !animationSet)
        return true;
    if (CreateControllerState(*constant, *animationSet, m_Allocator, m_Set))
        return true;
    // A half-made controller state is dropped whole; the avatar side stays,
    // so the animator reads as not bound.
    DestroyControllerEvalWorkspace(m_Set.controllerWorkspace, m_Allocator);
    DestroyClipSetMemory(m_Set.clipSetMemory, m_Allocator);
    DestroyControllerBindings(m_Set.controllerBindings, m_Allocator);
    m_Set.controllerWorkspace = nullptr;
    m_Set.clipSetMemory = nullptr;
    m_Set.controllerBindings = nullptr;
    m_Set.controllerConstant = nullptr;
    m_Set.avatarWorkspace->m_ControllerWorkspace = nullptr;
    return false;
}

void Animator::Bind()
{
    // An inactive object returns before `Unbind`, so calling this on one changes nothing.
    Korva::GameObject* go = GetGameObjectPtr();
    if (!go || !go->IsActiveInHierarchy())
        return;
    Unbind();
    // The controller is asked first: making its animation set again tells
    // its users of the change, which would unbind a half-made set.
    RuntimeAnimatorController* controller = m_Controller.Dereference();
    const ControllerConstant* constant = controller ? controller->GetControllerConstant() : nullptr;
    AnimationSetBindings* animationSet = controller ? controller->GetAnimationSetBindings() : nullptr;
    const AvatarConstant* avatarConstant = nullptr;
    if (Avatar* avatar = m_Avatar.Dereference())
    {
        avatarConstant = avatar->GetAsset();
        // Joins the avatar's users; `Unbind` detaches the node again, so each binding registers
        // afresh.
        avatar->GetUsers().Add(m_AvatarNode);
    }
    if (controller)
        controller->GetUsers().Add(m_ControllerNode);
    // The set goes into one block, as large as the last binding needed; a
    // block that proves too small is given up for one twice its size.
    const uint32_t kFirstBlock = 0x4000, kLargestBlock = 0x10000000;
    // Starts at 0x4000 bytes or the last size used, if larger. A set of 20000 bytes fails in 16384
    // and fits in 32768; 20000 is remembered, and the next binding starts with a block of exactly
    // that.
    uint32_t size = std::max(m_LastSetSize, kFirstBlock);
    bool bound = false;
    while (size <= kLargestBlock && m_Allocator.Reserve(size))
    {
        bound = BindInto(controller, constant, animationSet, avatarConstant);
        // Only a lack of room is worth another try; a failure for another reason would repeat in a
        // larger block.
        if (bound || !m_Allocator.WasExhausted())
            break;
        // Must come before the next `Reserve`, which frees the block these records live in.
        DestroySet(m_Set, m_Allocator);
        size *= 2;
    }
    // Also true after a successful binding without a controller, which has no controller memory
    // either. It keeps `IsBound` from binding again on every call.
    m_BindAttempted = !m_Set.IsBound();
    // The bytes used, not the block's capacity. A failure is logged only if the controller
    // supplied both its constant and its animation set.
    if (bound)
        m_LastSetSize = m_Allocator.GetUsed();
    else if (controller && constant && animationSet)
        ErrorStringObject(FormatString("Animator '%s' could not bind its controller '%s'.", GetName(),
                                       controller->GetName())
                              .c_str(),
                          GetInstanceID());
}

bool AnimatorSetAllocator::Reserve(uint32_t size)
{
    // Also clears the used count and the exhausted flag. If the new block cannot be had, the
    // allocator stays empty and each `Allocate` returns null.
    Release();
    m_Block = static_cast<uint8_t*>(AllocateMemory(size, 16, m_Label, 0, __FILE__, __LINE__));
    if (!m_Block)
        return false;
    m_Size = size;
    return true;
}

void AnimatorSetAllocator::Release()
{
    if (m_Block)
        FreeMemory(m_Block, m_Label);
    m_Block = nullptr;
    m_Size = m_Used = 0;
    m_Exhausted = false;
}

// Hands out the block front to back; nothing is given back singly. A request that does not fit
// leaves the used count as it was.
void* AnimatorSetAllocator::Allocate(uint32_t size, uint32_t alignment)
{
    const uint32_t align = alignment < 16 ? 16 : alignment;
    // Rounds up to the alignment, which must be a power of two. With 20 bytes used, a request for
    // 40 bytes at alignment 4 is raised to 16, starts at 32 and leaves 72 used. The 64-bit sum
    // cannot wrap when a huge size is added.
    const uint64_t start = (uint64_t(m_Used) + align - 1) & ~uint64_t(align - 1);
    if (!m_Block || start + size > m_Size)
    {
        m_Exhausted = true;
        return nullptr;
    }
    m_Used = uint32_t(start + size);
    return m_Block + start;
}

void Animator::Unbind()
{
    // Listeners are called first, while the records they may hold pointers to still exist.
    InvokeObjectEventCallbacks(this, kAnimatorUnboundEvent);
    // Lets the lazy bind try again, as the reason for the last failure may be gone.
    m_BindAttempted = false;
    // Before `Release`, because destroying the set still reads records inside the block.
    DestroySet(m_Set, m_Allocator);
    m_Allocator.Release();
    m_AvatarNode.Detach();
    m_ControllerNode.Detach();
    ResetSamplingSet();
}

void Animator::ResetSamplingSet()
{
    // Every record of the sampling set lives in the chained allocator; only
    // the destruction callbacks of its bindings must go before the reset.
    if (m_SamplingSet.controllerBindings)
        DestroyControllerBindings(m_SamplingSet.controllerBindings, m_SamplingAllocator);
    if (m_SamplingSet.avatarBindings)
        DestroyAvatarBindings(m_SamplingSet.avatarBindings, m_SamplingAllocator);
    m_SamplingSet = AnimatorEvaluationSet();
    m_SamplingAllocator.Reset();
}

// Not a plain query: it may run a whole binding. On an inactive object `Bind` returns without
// setting `m_BindAttempted`, so each call tries again until the object is active.
bool Animator::IsBound()
{
    if ((!m_Set.avatarMemory || !m_Set.controllerMemory) && !m_BindAttempted)
        Bind();
    return m_Set.IsBound();
}

// Asks only for the avatar half, so it also answers for an animator without a controller.
const AvatarConstant* Animator::GetAvatarConstant()
{
    if (!m_Set.avatarMemory)
        Bind();
    return m_Set.avatarMemory ? m_Set.avatarConstant : nullptr;
}

// Does not bind: an unbound animator can skip the change, because binding reads the whole pose
// anyway. A mask with just the rotation bit rewrites `q` and leaves `t` and `s`.
void Animator::OnTransformChanged(int changeMask)
{
    if (!m_Set.IsBound())
        return;
    Korva::GameObject* go = GetGameObjectPtr();
    Transform* own = go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
    if (!own)
        return;
    xform& x = m_Set.avatarMemory->m_AvatarX;
    if (changeMask & kPositionChanged)
        x.t = AnimatorPosition(own->GetPosition());
    if (changeMask & kRotationChanged)
        x.q = AnimatorRotation(own->GetRotation());
    if (changeMask & kScaleChanged)
        x.s = AnimatorScale(own->GetApproximateWorldScale());
}

// ---------------------------------------------------------------------------
// Stored fields

void Animator::SetAvatar(PPtr<Avatar> avatar)
{
    if (avatar.GetInstanceID() == m_Avatar.GetInstanceID())
        return;
    m_Avatar = avatar;
    UpdateManagerMembership();
    Bind();
}

// A null controller ends the manager membership; on an active object `Bind` then leaves a set with
// the avatar half alone.
void Animator::SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController> controller)
{
    if (controller.GetInstanceID() == m_Controller.GetInstanceID())
        return;
    m_Controller = controller;
    UpdateManagerMembership();
    Bind();
}

// The value is not range-checked; `SetupCulling` treats everything but `kCullBasedOnRenderers` as
// always visible.
void Animator::SetCullingMode(int mode)
{
    if (mode == m_CullingMode)
        return;
    m_CullingMode = mode;
    SetupCulling();
}

void Animator::SetAnimatePhysics(bool animatePhysics)
{
    if (animatePhysics == m_AnimatePhysics)
        return;
    m_AnimatePhysics = animatePhysics;
    // Leaves and joins again with the new flag already in place, so that the manager sees it when
    // the animator is added.
    RemoveFromManager();
    AddToManager();
}

// ---------------------------------------------------------------------------
// Manager membership

void Animator::AddToManager()
{
    if (AnimatorManager* manager = GetAnimatorManager())
        manager->AddAnimator(*this);
}

void Animator::RemoveFromManager()
{
    if (AnimatorManager* manager = GetAnimatorManager())
        manager->RemoveAnimator(*this);
}

// Compares what should be with what is, where -1 in both indices means listed nowhere. It acts
// only on a difference, so repeated calls do no harm.
void Animator::UpdateManagerMembership()
{
    const bool wanted = HasController() && IsAddedToManager();
    const bool member = m_FrameListIndex != -1 || m_FixedListIndex != -1;
    if (wanted && !member)
        AddToManager();
    else if (member && !wanted)
        RemoveFromManager();
}

// ---------------------------------------------------------------------------
// Culling

void Animator::ClearCullingRenderers()
{
    for (Renderer* renderer : m_Renderers)
        RemoveObjectEventCallback(renderer, &Animator::OnRendererEvent, this);
    m_Renderers.clear();
}

// False for an empty list, so losing the last renderer hides the animator.
bool Animator::AnyRendererVisible() const
{
    for (Renderer* renderer : m_Renderers)
        if (renderer->IsVisibleInScene())
            return true;
    return false;
}

void Animator::SetupCulling()
{
    Korva::GameObject* go = GetGameObjectPtr();
    if (!go || !go->IsActiveInHierarchy())
        return;
    // Before the mode check, so that leaving renderer culling also removes the old callbacks.
    ClearCullingRenderers();
    if (m_CullingMode != kCullBasedOnRenderers)
    {
        m_Visible = true;
        return;
    }
    Transform* root = static_cast<Transform*>(go->GetTransformPtr());
    if (!root)
        return;
    // Depth first: a transform, then its children in order.
    dynamic_array<Transform*> stack(kMemDynamicArray);
    stack.push_back(root);
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        if (Korva::GameObject* owner = t->GetGameObjectPtr())
            if (auto* renderer = static_cast<Renderer*>(owner->FindComponentDerivedFrom(kAnimatorRendererClassID)))
            {
                m_Renderers.push_back(renderer);
                AddObjectEventCallback(renderer, &Animator::OnRendererEvent, this);
            }
        // Pushed last to first because the stack pops from its end: children A, B, C go in as C,
        // B, A, and A is visited first.
        for (int i = t->GetChildCount() - 1; i >= 0; --i)
            if (Transform* child = t->GetChild(i))
                stack.push_back(child);
    }
    // With renderers found, `m_Visible` keeps its value until one of their events changes it.
    if (m_Renderers.empty())
        m_Visible = false;
}

// Code 0 shows the animator, code 1 hides it unless a listed renderer is still visible, and code 2
// takes the sender off the list first, so that it is not asked for its visibility.
void Animator::OnRendererEvent(void* userData, Object* sender, int eventCode)
{
    Animator* self = static_cast<Animator*>(userData);
    if (eventCode == 0)
        self->SetVisible(true);
    else if (eventCode == 1)
        self->SetVisible(self->AnyRendererVisible());
    else if (eventCode == 2)
    {
        dynamic_array<Renderer*>& list = self->m_Renderers;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == static_cast<Renderer*>(sender))
            {
                // The last entry fills the gap, so order is not kept: removing A from A, B, C
                // leaves C, B.
                list[i] = list[list.size() - 1];
                list.pop_back();
                break;
            }
        self->SetVisible(self->AnyRendererVisible());
    }
}

// Does more than store the flag: going from hidden to visible in play mode evaluates a listed,
// bound animator immediately. Staying visible or turning hidden evaluates nothing.
void Animator::SetVisible(bool visible)
{
    const bool wasVisible = m_Visible;
    m_Visible = visible;
    if (!visible || wasVisible || !IsPlayMode())
        return;
    // Back in view: catch up at once with this frame's delta time.
    if (m_FrameListIndex == -1 && m_FixedListIndex == -1)
        return;
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time ? time->GetDeltaTime() : 0.0f;
    // `IsBound` may bind here, and it has to come before the avatar memory is used below.
    if (dt == 0 || !IsBound())
        return;
    // The old value decides whether the first pass runs as well; the second pass always does. It
    // must be read before the flag is overwritten.
    const bool firstEval = m_Set.avatarMemory->m_FirstEval;
    m_Set.avatarMemory->m_FirstEval = true;
    m_Set.avatarMemory->m_SkeletonPoseOutputReady = false;
    Animator* self = this;
    UpdateAnimators(&self, 1, dt, firstEval, true);
}

// ---------------------------------------------------------------------------
// Target matching state

bool Animator::IsMatchingTarget() const
{
    // A negative start time is the mark for no match, so a start time of 0 counts as matching.
    return m_MatchStartTime >= 0.0f;
}

// Replaces a match already under way. A negative `startTime` would store the target yet read as no
// match.
void Animator::SetMatch(int stateID, float startTime, const Vector3f& position, const Quaternionf& rotation,
                        const Vector3f& positionWeights, float rotationWeight)
{
    m_MatchStateID = stateID;
    m_MatchStartTime = startTime;
    m_MatchPosition = position;
    m_MatchRotation = rotation;
    m_MatchPositionWeights = positionWeights;
    m_MatchRotationWeight = rotationWeight;
}

// Only the start time and state are cleared; the target pose and weights keep their last values
// until the next `SetMatch`.
void Animator::EndMatch()
{
    m_MatchStartTime = -1.0f;
    m_MatchStateID = -1;
}
