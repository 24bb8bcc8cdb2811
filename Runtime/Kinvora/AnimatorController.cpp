/*
 * Keeps a controller constant with its name table and clip list, and builds from the constant and
 * clips the animation set that animators bind to. A constant arrives through Transfer or
 * SetController, and both drop it when it is not playable, which leaves a null controller from
 * which no set is made. PostLoad builds the set; a clip change drops it and marks it stale, and
 * GetAnimationSetBindings rebuilds it on the next request. The set is released before the constant
 * it was built from is replaced or dropped.
 */
#include "Runtime/Kinvora/AnimatorController.h"

#include <type_traits>

#include "Runtime/Kinvora/AnimationSet.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Kinvora/BlendTree.h"
#include "Runtime/Kinvora/ConstantTransfer.h"

using namespace kinvora;

namespace
{
void AcMotionModified(Object* receiver, int, MessageArgument&)
{
    // The handler is registered under this class's ID, which is what makes the downcast hold.
    static_cast<AnimatorController*>(receiver)->OnMotionModified();
}

// Slots a layer's leaves occupy: the sum of the leaf counts of its motion
// set over the states of its machine (as the clip set counts them).
uint32_t AcLayerSlotCount(const StateMachineConstant& machine, uint32_t motionSet)
{
    // Summed in 64 bits and clamped on return: counts of 0xFFFFFFFF and 2 give 0xFFFFFFFF, where a
    // 32-bit sum would wrap to 1.
    uint64_t slots = 0;
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        slots += machine.m_StateConstantArray[s].Get()->m_LeafInfoArray[motionSet].m_IDCount;
    return slots > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(slots);
}
} // namespace

AnimatorController::AnimatorController(MemLabel label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode)
{
}

AnimatorController::~AnimatorController()
{
    // Users are told first, while the set and the constant still exist.
    NotifyUsers(kDidModifyAnimatorController);
    m_TOS.clear();
    ReleaseAnimationSet();
    m_Controller = nullptr;
    m_ConstantAllocator.Reset();
    AnimationClipList().swap(m_AnimationClips);
}

// The old member names of the controller constants stored in animator
// assets, read into the current members (the avatar constant's are
// registered with the avatar class).
void AnimatorController::InitializeClass()
{
    RegisterFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterFieldRename("StateConstant", "m_ID", "m_PathID");
    RegisterMessageHandler(GetClassIDStatic(), kDidModifyMotion, &AcMotionModified, kDidModifyMotion.parameterClassID);
}

// Beyond the general validity check, the leaf range of each state must end within its layer's
// slots. With two states of 2 and 3 leaves there are 5 slots: offset 2 with 3 leaves ends at 5 and
// passes, offset 3 ends at 6 and is refused.
bool AnimatorController::ConstantIsPlayable(const ControllerConstant& constant)
{
    // Must come first, as the loops below follow the constant's pointers and indices unchecked.
    if (!ControllerConstantIsValid(constant))
        return false;
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *constant.m_LayerArray[l].Get();
        if (layer.m_StateMachineIndex == 0xFFFFFFFFu)
            continue;
        const StateMachineConstant& machine = *constant.m_StateMachineArray[layer.m_StateMachineIndex].Get();
        const uint32_t motionSet = layer.m_StateMachineMotionSetIndex;
        const uint64_t slots = AcLayerSlotCount(machine, motionSet);
        for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine.m_StateConstantArray[s].Get();
            const LeafInfoConstant& leaves = state.m_LeafInfoArray[motionSet];
            // Widened before adding, so that an offset near the 32-bit limit cannot wrap round to
            // a small end and pass.
            if (uint64_t(leaves.m_IndexOffset) + leaves.m_IDCount > slots)
                return false;
        }
    }
    return true;
}

template <class TransferFunction> void AnimatorController::TransferConstant(TransferFunction& transfer)
{
    const bool realPass = transfer.IsWriting() || transfer.IsReading();
    if (!realPass)
    {
        // The describe and remap passes see an empty root; the constant
        // holds no object references.
        ControllerConstant prototype;
        if constexpr (std::is_same<TransferFunction, TypeTreeBuilder>::value)
            kinvora::TransferConstant(prototype, "m_Controller", transfer, nullptr);
        return;
    }
    // A constant that already exists is transferred in place; a new one is constructed only when
    // there is none, also when writing.
    if (!m_Controller)
    {
        // Relies on m_ControllerSize, so Transfer has to handle that field before it calls here.
        ReserveRecordedConstant(transfer, m_ConstantAllocator, m_ControllerSize);
        m_Controller = memory::Construct<ControllerConstant>(m_ConstantAllocator, 4);
    }
    if (m_Controller)
        kinvora::TransferConstant(*m_Controller, "m_Controller", transfer, &m_ConstantAllocator);
}

template <class TransferFunction> void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ControllerSize, "m_ControllerSize");
    if (transfer.IsReading())
        ReleaseAnimationSet();
    TransferConstant(transfer);
    transfer.Transfer(m_TOS, "m_TOS");
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Align();
    // Checked after the last field, so a read failure in the names or clips also refuses the
    // controller.
    if constexpr (std::is_same<TransferFunction, BinaryStreamReader>::value)
        if (transfer.GetCachedReader().HasFailed() || (m_Controller && !ConstantIsPlayable(*m_Controller)))
            RefuseDamagedConstant();
}

IMPLEMENT_OBJECT_SERIALIZE(AnimatorController)

void AnimatorController::RefuseDamagedConstant()
{
    ErrorString(std::string("AnimatorController '") + GetName() +
                "': its stored controller is damaged and is not played");
    ReleaseAnimationSet();
    m_Controller = nullptr;
    m_ConstantAllocator.Reset();
}

// Also clears the stale mark, so a caller that wants a rebuild must set it after this call.
void AnimatorController::ReleaseAnimationSet()
{
    DestroyAnimationSetBindings(m_AnimationSetBindings, m_SetAllocator);
    m_AnimationSetBindings = nullptr;
    m_AnimationSetStale = false;
}

// Does nothing when a set exists or there is no controller, so repeated calls are harmless.
void AnimatorController::PostLoad(int)
{
    if (m_AnimationSetBindings || !m_Controller)
        return;
    RegisterClipDependencies();
    AnimationClipList clips;
    CollectAnimationClips(clips);
    m_AnimationSetBindings = CreateAnimationSet(m_Controller, clips, m_SetAllocator);
}

// The result is null without a controller, and a pointer from an earlier call does not outlive a
// clip change, a new controller or a reread.
AnimationSetBindings* AnimatorController::GetAnimationSetBindings()
{
    if (m_AnimationSetStale)
    {
        ReleaseAnimationSet();
        PostLoad(0);
    }
    return m_AnimationSetBindings;
}

// An unknown id gives an empty string.
std::string AnimatorController::GetNameForID(uint32_t id)
{
    auto it = m_TOS.find(id);
    return it == m_TOS.end() ? std::string() : it->second;
}

bool AnimatorController::SetController(ControllerConstant* constant, const AnimationClipList& clips,
                                       const ControllerNameTable& names)
{
    ReleaseAnimationSet();
    m_Controller = constant;
    m_AnimationClips = clips;
    m_TOS = names;
    m_ControllerSize = 0;
    // A null constant counts as playable: it clears the controller and returns true.
    const bool playable = !constant || ConstantIsPlayable(*constant);
    if (!playable)
        RefuseDamagedConstant();
    // After a refusal the controller is null and this builds nothing, but the new clips and names
    // stay and users are still notified.
    PostLoad(0);
    NotifyUsers(kDidModifyAnimatorController);
    return playable;
}

// The set points at the clips' constants and object tables, which a clip
// change may free: it is dropped at once and made again when next asked for.
void AnimatorController::OnMotionModified()
{
    // A second change before the set was made again (a clip the controller
    // lists twice tells it twice) keeps it due for rebuilding.
    const bool hadSet = m_AnimationSetBindings != nullptr || m_AnimationSetStale;
    ReleaseAnimationSet();
    // Without an earlier set the mark stays false, and the getter goes on returning null until
    // PostLoad runs.
    m_AnimationSetStale = hadSet;
    NotifyUsers(kDidModifyAnimatorController);
}
