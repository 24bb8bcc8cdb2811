// The kit's engine context and handles: callbacks, inputs pushed, outputs
// requested, budgets, descriptions and the images a compute left.
#include "Platform/Procedural/ProceduralKitInternal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

using namespace ProcKitInternal;

// ---- Engine context -------------------------------------------------------

int procKitContextCreate(ProcKitContext** context, void* userData, unsigned apiVersion, int)
{
    // A version mismatch is refused before anything is allocated, so *context keeps whatever the
    // caller had in it.
    if (!context || apiVersion != kProcEngineApiVersion)
        return kProcKitInvalidArgument;
    *context = new ProcKitContext;
    (*context)->userData = userData;
    return kProcKitOK;
}

// Handles keep a bare pointer to their context, and procKitHandleRelease reads its free callback
// through that pointer. Release every handle made on a context before the context itself.
int procKitContextRelease(ProcKitContext* context)
{
    if (!context)
        return kProcKitInvalidArgument;
    delete context;
    return kProcKitOK;
}

// One slot is kept per callback type: setting a type again replaces the earlier function, and null
// empties the slot. An unknown type changes nothing.
int procKitContextSetCallback(ProcKitContext* context, unsigned type, void* function)
{
    if (!context)
        return kProcKitInvalidArgument;
    switch (type)
    {
    case kProcCallbackOutputCompleted: context->outputCompleted = ProcOutputCompletedCallback(function); break;
    case kProcCallbackBudgetRaise: context->budgetRaise = ProcBudgetRaiseCallback(function); break;
    case kProcCallbackMalloc: context->allocate = ProcMallocCallback(function); break;
    case kProcCallbackFree: context->release = ProcFreeCallback(function); break;
    case kProcCallbackInputImageLock: context->imageLock = ProcInputImageLockCallback(function); break;
    case kProcCallbackInputImageUnlock: context->imageUnlock = ProcInputImageUnlockCallback(function); break;
    default: return kProcKitInvalidArgument;
    }
    return kProcKitOK;
}

void* procKitContextGetUserData(ProcKitContext* context)
{
    return context ? context->userData : nullptr;
}

// ---- Handle -----------------------------------------------------------------

int substanceHandleInit(ProcKitHandle** handle, ProcKitContext* context, const void* linkedData, size_t size,
                        const void*)
{
    // The low two address bits must be zero: data at 0x1004 passes, data at 0x1006 is refused.
    if (!handle || !context || !linkedData || (reinterpret_cast<uintptr_t>(linkedData) & 3) != 0)
        return kProcKitInvalidArgument;
    const uint8_t* bytes = static_cast<const uint8_t*>(linkedData);
    if (size == 0)
    {
        // Data stored earlier: its header carries its size.
        if (std::memcmp(bytes, kProcLinkedMagic, 4) != 0)
            return kProcKitBadData;
        uint32_t total = 0;
        // Copied bytewise after the magic has matched, since other data would give a meaningless
        // size. On a little-endian machine the bytes 00 01 00 00 at offset 4 give 256.
        std::memcpy(&total, bytes + 4, 4);
        size = total;
    }
    ProcKitHandle* created = new ProcKitHandle;
    if (!ProcReadGraph(bytes, size, created->graph))
    {
        // *handle is written only once the whole graph has been read, so a failed call leaves the
        // caller's pointer as it was.
        delete created;
        return kProcKitBadData;
    }
    created->context = context;
    // Callers number the inputs without the constant ones. With graph inputs 0, 1 and 2 where 1 is
    // constant, visibleInputs becomes {0, 2}, and the caller's index 1 means graph input 2.
    for (size_t i = 0; i < created->graph.inputs.size(); ++i)
        if (!created->graph.inputs[i].constant)
            created->visibleInputs.push_back(int(i));
    *handle = created;
    return kProcKitOK;
}

int procKitHandleRelease(ProcKitHandle* handle)
{
    if (!handle)
        return kProcKitInvalidArgument;
    // Only images nobody fetched are still here: procKitHandleGetOutputs erases what it hands
    // over, so no buffer is freed twice.
    for (auto& entry : handle->completed)
        if (handle->context->release)
            handle->context->release(entry.second.buffer);
    delete handle;
    return kProcKitOK;
}

ProcKitContext* procKitHandleGetContext(ProcKitHandle* handle)
{
    return handle ? handle->context : nullptr;
}

int procKitHandlePushInput(ProcKitHandle* handle, unsigned flags, unsigned inputIndex, int kind, const void* value)
{
    if (!handle || inputIndex >= handle->visibleInputs.size())
        return kProcKitInvalidArgument;
    ProcInput& input = handle->graph.inputs[size_t(handle->visibleInputs[inputIndex])];
    // The kind is compared before the hint flag is looked at, so a hint of the wrong kind still
    // fails, while a hint with a null value succeeds.
    if (kind != input.kind)
        return kProcKitInvalidArgument;
    if (flags & kProcPushHint)
        return kProcKitOK; // hints only announce what changes often
    if (!value)
        return kProcKitInvalidArgument;
    // Just the pointer is stored for an image, so the caller's record has to outlive its use by
    // the handle. The numeric kinds are copied, and 16 bytes are read whatever the kind: even a
    // single float or integer needs a four-component block behind value.
    if (kind == kProcInputImage)
        input.image = static_cast<SubstanceTextureInputRecord*>(const_cast<void*>(value));
    else if (kind <= kProcInputFloat4)
    {
        // A value that is not finite counts as 0: outputs stay defined.
        std::memcpy(input.value, value, 16);
        for (float& component : input.value)
            if (!std::isfinite(component))
                component = 0.0f;
    }
    else
    {
        // Integers share the float storage of the other kinds, so {9, 8, 0, 0} is kept as 9.0,
        // 8.0, 0.0, 0.0. Magnitudes up to 2^24 stay exact; above that, 16777217 becomes 16777216.
        int32_t ints[4];
        std::memcpy(ints, value, 16);
        for (int i = 0; i < 4; ++i)
            input.value[i] = float(ints[i]);
    }
    return kProcKitOK;
}

int procKitHandlePushOutputs(ProcKitHandle* handle, unsigned flags, const uint32_t* identifiers, unsigned count)
{
    if (!handle || !(flags & kProcPushByIdentifier) || (count && !identifiers))
        return kProcKitInvalidArgument;
    if (flags & kProcPushHint)
        return kProcKitOK;
    // All identifiers are checked before any is added, so one unknown identifier leaves the
    // earlier requests unchanged. Successive pushes add up until the requests are cleared.
    for (unsigned i = 0; i < count; ++i)
        if (handle->FindOutput(identifiers[i]) < 0)
            return kProcKitUnknownIdentifier;
    handle->requested.insert(identifiers, identifiers + count);
    return kProcKitOK;
}

int procKitHandleFlush(ProcKitHandle* handle)
{
    if (!handle)
        return kProcKitInvalidArgument;
    // Drops the requests alone; images already completed can still be fetched.
    handle->requested.clear();
    return kProcKitOK;
}

int procKitHandleSetBudget(ProcKitHandle* handle, unsigned, const SubstanceBudgetRecord* budget, void*, unsigned)
{
    if (!handle || !budget)
        return kProcKitInvalidArgument;
    // Copied whole, so the caller's record may go away after the call.
    handle->budget = *budget;
    return kProcKitOK;
}

int procKitHandleGetInputDesc(ProcKitHandle* handle, unsigned index, ProcKitInputDesc* desc)
{
    if (!handle || !desc)
        return kProcKitInvalidArgument;
    // The separate end code lets a caller count up from index 0 until it appears, without asking
    // for the number of inputs first.
    if (index >= handle->visibleInputs.size())
        return kProcKitRangeEnd;
    const ProcInput& input = handle->graph.inputs[size_t(handle->visibleInputs[index])];
    desc->identifier = input.identifier;
    desc->kind = input.kind;
    std::memcpy(desc->defaultValue, input.value, 16);
    // The name points into the handle's own string and must not be used after the handle is
    // released.
    desc->name = input.name.c_str();
    return kProcKitOK;
}

int procKitHandleGetOutputDesc(ProcKitHandle* handle, unsigned index, ProcKitOutputDesc* desc)
{
    if (!handle || !desc)
        return kProcKitInvalidArgument;
    // Outputs are indexed straight into the graph, with no list of visible ones in between as
    // inputs have.
    if (index >= handle->graph.outputs.size())
        return kProcKitRangeEnd;
    const ProcOutput& output = handle->graph.outputs[index];
    desc->identifier = output.identifier;
    desc->format = output.format;
    desc->name = output.name.c_str();
    return kProcKitOK;
}

int procKitHandleGetOutputs(ProcKitHandle* handle, unsigned flags, uint32_t identifier, unsigned count,
                            SubstanceTextureImage* image)
{
    if (!handle || !image || count != 1 || !(flags & kProcPushByIdentifier))
        return kProcKitInvalidArgument;
    auto found = handle->completed.find(identifier);
    // The same code covers an identifier the graph lacks, an output not computed yet and an image
    // already fetched.
    if (found == handle->completed.end())
        return kProcKitUnknownIdentifier;
    *image = found->second;
    // Erasing the entry completes the change of ownership: the caller now has to free the buffer,
    // and procKitHandleRelease no longer sees it.
    handle->completed.erase(found);
    return kProcKitOK;
}

unsigned procKitHandleGetGeneratedCount(ProcKitHandle* handle)
{
    return handle ? handle->generated.load() : 0;
}
