// The kit's linker: packages pushed, shuffled outputs and constant inputs
// added, outputs selected, and the linked graph a handle reads written.
#include "Platform/Procedural/ProceduralKitInternal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

using namespace ProcKitInternal;

// Gathers packages into one graph, lets the caller add shuffled outputs, constants and a
// selection, and serialises the result. The context carries only the collision callback; a handle
// points to its context without owning it, so the context must outlive pushes on that handle.
// Packages are pushed first, since shuffled outputs, constants and selections are checked against
// identifiers already in the graph. Linking builds a separate graph, so a handle can be changed
// and linked again.
struct ProcKitLinkerContext
{
    ProcLinkerCollisionCallback collision = nullptr;
};

// Working state of one link job. Identifiers of inputs, generators and shuffled outputs share one
// number space, tracked in used.
struct ProcKitLinkerHandle
{
    ProcKitLinkerContext* context = nullptr;
    ProcGraph graph; // everything pushed and created so far
    std::set<uint32_t> used;
    std::set<uint32_t> selected;
    // Backs the pointer substanceLinkerHandleLink returns, which therefore holds only until the
    // next link or the handle's release.
    std::vector<uint8_t> linked;

    // One above the highest identifier in use: {3, 7} gives 8, an empty set 1. Nothing is
    // reserved, so the caller must insert the result into used before asking again.
    uint32_t NextIdentifier() const { return used.empty() ? 1u : *used.rbegin() + 1u; }
    // Inputs are left out on purpose of the search, so an input's identifier can be neither a
    // shuffle source nor selected.
    bool Exists(uint32_t identifier) const
    {
        for (const ProcBase& base : graph.bases)
            if (base.identifier == identifier)
                return true;
        for (const ProcOutput& output : graph.outputs)
            if (output.identifier == identifier)
                return true;
        return false;
    }
};

int procKitLinkerContextCreate(ProcKitLinkerContext** context, unsigned apiVersion, unsigned target)
{
    if (!context || apiVersion != kProcLinkerApiVersion || target != kProcLinkerTarget)
        return kProcKitInvalidArgument;
    *context = new ProcKitLinkerContext;
    return kProcKitOK;
}

int procKitLinkerContextRelease(ProcKitLinkerContext* context)
{
    if (!context)
        return kProcKitInvalidArgument;
    delete context;
    return kProcKitOK;
}

int procKitLinkerContextSetCallback(ProcKitLinkerContext* context, unsigned type, void* function)
{
    if (!context || type != kProcLinkerCallbackUIDCollision)
        return kProcKitInvalidArgument;
    // Null is accepted and turns the notification off, as pushes test the pointer before calling
    // it.
    context->collision = ProcLinkerCollisionCallback(function);
    return kProcKitOK;
}

int procKitLinkerHandleCreate(ProcKitLinkerHandle** handle, ProcKitLinkerContext* context)
{
    if (!handle || !context)
        return kProcKitInvalidArgument;
    *handle = new ProcKitLinkerHandle;
    (*handle)->context = context;
    return kProcKitOK;
}

int procKitLinkerHandleRelease(ProcKitLinkerHandle* handle)
{
    if (!handle)
        return kProcKitInvalidArgument;
    delete handle;
    return kProcKitOK;
}

int substanceLinkerHandlePushAssemblyMemory(ProcKitLinkerHandle* handle, const void* data, size_t size)
{
    if (!handle)
        return kProcKitInvalidArgument;
    // Parsed into a local graph first, so bad data leaves the handle as it was.
    ProcGraph package;
    if (!ProcReadPackage(static_cast<const uint8_t*>(data), size, package))
        return kProcKitBadData;
    // Identifiers already taken by an earlier package are renamed, and the
    // engine is told so (kind 0 outputs, 1 inputs).
    std::map<uint32_t, uint32_t> renamedInputs;
    // Inputs go before generators because the generators' colorInput needs the finished rename
    // map. used grows with each record, so later records also avoid names just given out: with {1,
    // 2, 3} taken, a package's inputs 2 and 4 become 4 and 5.
    for (ProcInput& input : package.inputs)
    {
        if (handle->used.count(input.identifier))
        {
            const uint32_t renamed = handle->NextIdentifier();
            if (handle->context->collision)
                handle->context->collision(handle, 1, input.identifier, renamed);
            renamedInputs[input.identifier] = renamed;
            input.identifier = renamed;
        }
        handle->used.insert(input.identifier);
    }
    for (ProcBase& base : package.bases)
    {
        if (handle->used.count(base.identifier))
        {
            const uint32_t renamed = handle->NextIdentifier();
            if (handle->context->collision)
                handle->context->collision(handle, 0, base.identifier, renamed);
            base.identifier = renamed;
        }
        // One lookup only, by the package's own number: in that example colorInput 2 becomes 4 and
        // must not then be followed on to 5. A colorInput of 0 is not in the map, as packages may
        // not use identifier 0.
        auto colour = renamedInputs.find(base.colorInput);
        if (colour != renamedInputs.end())
            base.colorInput = colour->second;
        handle->used.insert(base.identifier);
    }
    handle->graph.inputs.insert(handle->graph.inputs.end(), package.inputs.begin(), package.inputs.end());
    handle->graph.bases.insert(handle->graph.bases.end(), package.bases.begin(), package.bases.end());
    return kProcKitOK;
}

int procKitLinkerHandleCreateShuffledOutput(ProcKitLinkerHandle* handle, uint32_t* newIdentifier, int format,
                                            unsigned, unsigned, const ProcShuffleDescriptor* descriptor)
{
    if (!handle || !newIdentifier || !descriptor)
        return kProcKitInvalidArgument;
    // This kit generates raw 8-bit RGBA only.
    if (format != 0)
        return kProcKitUnsupported;
    // A source must already exist, so an output reads only generators or outputs made before it.
    // That rules out cycles and lets the linker settle what to keep in a single pass. The check
    // runs before an identifier is taken, so a refusal changes nothing.
    for (const ProcShuffleChannel& channel : descriptor->channels)
        if (channel.sourceChannel > 3 || !handle->Exists(channel.sourceIdentifier))
            return kProcKitUnknownIdentifier;
    ProcOutput output;
    output.identifier = handle->NextIdentifier();
    output.format = format;
    output.descriptor = *descriptor;
    // The name comes from the generator behind channel 0; when that channel reads another shuffled
    // output, the name stays empty.
    for (const ProcBase& base : handle->graph.bases)
        if (base.identifier == descriptor->channels[0].sourceIdentifier)
            output.name = base.name;
    handle->used.insert(output.identifier);
    handle->graph.outputs.push_back(output);
    *newIdentifier = output.identifier;
    return kProcKitOK;
}

int procKitLinkerHandleSetConstantInput(ProcKitLinkerHandle* handle, uint32_t identifier, const int32_t values[4])
{
    if (!handle || !values)
        return kProcKitInvalidArgument;
    // Takes the identifier after any renaming, as reported through the collision callback. All
    // four values are stored as floats whatever the input's kind.
    for (ProcInput& input : handle->graph.inputs)
        if (input.identifier == identifier)
        {
            input.constant = true;
            for (int i = 0; i < 4; ++i)
                input.value[i] = float(values[i]);
            return kProcKitOK;
        }
    return kProcKitUnknownIdentifier;
}

int substanceLinkerHandleSelectOutputs(ProcKitLinkerHandle* handle, int mode, uint32_t identifier)
{
    if (!handle)
        return kProcKitInvalidArgument;
    // Clearing ignores the identifier and brings back the state in which every shuffled output is
    // linked.
    if (mode == kProcLinkerSelectClear)
    {
        handle->selected.clear();
        return kProcKitOK;
    }
    if (mode != Substance_Linker_Select_Select)
        return kProcKitInvalidArgument;
    if (!handle->Exists(identifier))
        return kProcKitUnknownIdentifier;
    handle->selected.insert(identifier);
    return kProcKitOK;
}

int substanceLinkerHandleLink(ProcKitLinkerHandle* handle, const uint8_t** data, size_t* size)
{
    if (!handle || !data || !size)
        return kProcKitInvalidArgument;
    if (handle->graph.bases.empty())
        return kProcKitBadData;
    ProcGraph linked;
    // Inputs and generators are copied whole, whether or not a kept output reads them.
    linked.inputs = handle->graph.inputs;
    linked.bases = handle->graph.bases;
    // Selected generators are outputs of their own; a shuffled output is
    // kept when it reads a selected identifier (directly or through another
    // kept output), or always when nothing was selected.
    std::set<uint32_t> kept = handle->selected;
    for (const ProcBase& base : handle->graph.bases)
        if (handle->selected.count(base.identifier))
        {
            ProcOutput direct;
            direct.identifier = base.identifier;
            direct.direct = true;
            direct.name = base.name;
            // Each channel maps to itself over the full range 0 to 1, so the descriptor describes
            // an unchanged image.
            for (uint32_t c = 0; c < 4; ++c)
                direct.descriptor.channels[c] = {base.identifier, c, 0.0f, 1.0f};
            linked.outputs.push_back(direct);
        }
    // Creation order puts sources before their readers, so one pass is enough: with generator 1
    // selected, output 5 reading 1 is kept, and output 6 reading 5 then finds 5 in kept.
    for (const ProcOutput& output : handle->graph.outputs)
    {
        bool keep = handle->selected.empty() || kept.count(output.identifier) != 0;
        for (const ProcShuffleChannel& channel : output.descriptor.channels)
            keep = keep || kept.count(channel.sourceIdentifier) != 0;
        if (keep)
        {
            kept.insert(output.identifier);
            linked.outputs.push_back(output);
        }
    }
    ProcWriteGraph(linked, handle->linked);
    *data = handle->linked.data();
    *size = handle->linked.size();
    return kProcKitOK;
}
