#include "Platform/Procedural/ProceduralKit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace
{
const char kProcPackageMagic[4] = {'K', 'P', 'K', '1'};
const char kProcLinkedMagic[4] = {'K', 'L', 'K', '1'};
const int kProcMaxSizeLog2 = 11;
const int kProcDefaultSizeLog2 = 4;
const int kProcMaxShuffleDepth = 8;

struct ProcInput
{
    uint32_t identifier = 0;
    int kind = 0;
    bool constant = false;
    std::string name;
    float value[4] = {0, 0, 0, 0};
    // An image input: the record the engine pushed; the engine fills its
    // pixels when the kit locks the input during a compute.
    SubstanceTextureInputRecord* image = nullptr;
};

struct ProcBase
{
    uint32_t identifier = 0;
    int generator = 0;
    std::string name;
    uint8_t colorA[4] = {0, 0, 0, 0};
    uint8_t colorB[4] = {0, 0, 0, 0};
    uint32_t colorInput = 0;
};

struct ProcOutput
{
    uint32_t identifier = 0;
    int format = 0;
    bool direct = false; // a generator exposed as it is
    std::string name;
    ProcShuffleDescriptor descriptor = {};
};

struct ProcGraph
{
    std::vector<ProcInput> inputs;
    std::vector<ProcBase> bases;
    std::vector<ProcOutput> outputs;
};

bool ProcValidKind(int kind)
{
    return (kind >= 0 && kind <= 5) || (kind >= 8 && kind <= 10);
}

// The pixel formats an image generator may ask its input in: 8-bit RGBA or
// RGB, 16-bit RGBA or RGB.
bool ProcValidImageFormat(int format)
{
    return format == 0 || format == 8 || format == 16 || format == 24;
}

bool ProcValidBase(const ProcBase& base)
{
    if (base.generator > kProcGenImage)
        return false;
    return base.generator != kProcGenImage || ProcValidImageFormat(base.colorB[0]);
}

// Bounds-checked little-endian reading of a byte range.
class ProcReader
{
public:
    ProcReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool Bytes(void* out, size_t count)
    {
        if (count > m_Size - m_Offset)
            return false;
        std::memcpy(out, m_Data + m_Offset, count);
        m_Offset += count;
        return true;
    }
    bool U32(uint32_t& v) { return Bytes(&v, 4); }
    bool U8(int& v)
    {
        uint8_t b = 0;
        if (!Bytes(&b, 1))
            return false;
        v = b;
        return true;
    }
    bool Name(std::string& out)
    {
        int length = 0;
        if (!U8(length) || size_t(length) > m_Size - m_Offset)
            return false;
        out.assign(reinterpret_cast<const char*>(m_Data + m_Offset), size_t(length));
        m_Offset += size_t(length);
        return true;
    }
    // A count of records of at least minimumRecord bytes each that the rest
    // of the data can hold.
    bool Count(uint32_t& count, size_t minimumRecord)
    {
        return U32(count) && count <= (m_Size - m_Offset) / minimumRecord;
    }
    bool AtEnd() const { return m_Offset == m_Size; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Offset = 0;
};

class ProcWriter
{
public:
    void Bytes(const void* data, size_t count)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), p, p + count);
    }
    void U32(uint32_t v) { Bytes(&v, 4); }
    void U8(int v)
    {
        const uint8_t b = uint8_t(v);
        Bytes(&b, 1);
    }
    void Name(const std::string& name)
    {
        const size_t length = std::min<size_t>(name.size(), 255);
        U8(int(length));
        Bytes(name.data(), length);
    }
    std::vector<uint8_t> m_Bytes;
};

bool ProcReadPackage(const uint8_t* data, size_t size, ProcGraph& graph)
{
    ProcReader reader(data, size);
    char magic[4];
    if (!data || !reader.Bytes(magic, 4) || std::memcmp(magic, kProcPackageMagic, 4) != 0)
        return false;
    uint32_t count = 0;
    if (!reader.Count(count, 4 + 1 + 1 + 16))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        ProcInput input;
        if (!reader.U32(input.identifier) || !reader.U8(input.kind) || !reader.Name(input.name) ||
            !reader.Bytes(input.value, 16) || !ProcValidKind(input.kind) || input.identifier == 0)
            return false;
        graph.inputs.push_back(input);
    }
    if (!reader.Count(count, 4 + 1 + 1 + 12))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        ProcBase base;
        if (!reader.U32(base.identifier) || !reader.U8(base.generator) || !reader.Name(base.name) ||
            !reader.Bytes(base.colorA, 4) || !reader.Bytes(base.colorB, 4) || !reader.U32(base.colorInput) ||
            !ProcValidBase(base) || base.identifier == 0)
            return false;
        graph.bases.push_back(base);
    }
    return reader.AtEnd();
}

void ProcWriteGraph(const ProcGraph& graph, std::vector<uint8_t>& out)
{
    ProcWriter writer;
    writer.Bytes(kProcLinkedMagic, 4);
    writer.U32(0); // total size, patched below
    writer.U32(uint32_t(graph.inputs.size()));
    for (const ProcInput& input : graph.inputs)
    {
        writer.U32(input.identifier);
        writer.U8(input.kind);
        writer.U8(input.constant ? 1 : 0);
        writer.Name(input.name);
        writer.Bytes(input.value, 16);
    }
    writer.U32(uint32_t(graph.bases.size()));
    for (const ProcBase& base : graph.bases)
    {
        writer.U32(base.identifier);
        writer.U8(base.generator);
        writer.Name(base.name);
        writer.Bytes(base.colorA, 4);
        writer.Bytes(base.colorB, 4);
        writer.U32(base.colorInput);
    }
    writer.U32(uint32_t(graph.outputs.size()));
    for (const ProcOutput& output : graph.outputs)
    {
        writer.U32(output.identifier);
        writer.U8(output.format);
        writer.U8(output.direct ? 1 : 0);
        writer.Name(output.name);
        writer.Bytes(&output.descriptor, sizeof(output.descriptor));
    }
    // Linked data is handed around 4-byte aligned; pad it to a multiple of 4.
    while (writer.m_Bytes.size() % 4)
        writer.U8(0);
    const uint32_t total = uint32_t(writer.m_Bytes.size());
    std::memcpy(writer.m_Bytes.data() + 4, &total, 4);
    out.swap(writer.m_Bytes);
}

bool ProcReadGraph(const uint8_t* data, size_t size, ProcGraph& graph)
{
    if (!data || size < 8 || std::memcmp(data, kProcLinkedMagic, 4) != 0)
        return false;
    uint32_t total = 0;
    std::memcpy(&total, data + 4, 4);
    if (total != size)
        return false;
    ProcReader reader(data + 8, size - 8);
    uint32_t count = 0;
    if (!reader.Count(count, 4 + 3 + 16))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        ProcInput input;
        int constant = 0;
        if (!reader.U32(input.identifier) || !reader.U8(input.kind) || !reader.U8(constant) ||
            !reader.Name(input.name) || !reader.Bytes(input.value, 16) || !ProcValidKind(input.kind))
            return false;
        input.constant = constant != 0;
        graph.inputs.push_back(input);
    }
    if (!reader.Count(count, 4 + 2 + 12))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        ProcBase base;
        if (!reader.U32(base.identifier) || !reader.U8(base.generator) || !reader.Name(base.name) ||
            !reader.Bytes(base.colorA, 4) || !reader.Bytes(base.colorB, 4) || !reader.U32(base.colorInput) ||
            !ProcValidBase(base))
            return false;
        graph.bases.push_back(base);
    }
    if (!reader.Count(count, 4 + 3 + 68))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        ProcOutput output;
        int direct = 0;
        if (!reader.U32(output.identifier) || !reader.U8(output.format) || !reader.U8(direct) ||
            !reader.Name(output.name) || !reader.Bytes(&output.descriptor, sizeof(output.descriptor)))
            return false;
        output.direct = direct != 0;
        graph.outputs.push_back(output);
    }
    return true; // trailing bytes are alignment padding
}

uint32_t ProcHash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
} // namespace

struct ProcKitContext
{
    void* userData = nullptr;
    ProcOutputCompletedCallback outputCompleted = nullptr;
    ProcBudgetRaiseCallback budgetRaise = nullptr;
    ProcMallocCallback allocate = nullptr;
    ProcFreeCallback release = nullptr;
    ProcInputImageLockCallback imageLock = nullptr;
    ProcInputImageUnlockCallback imageUnlock = nullptr;
};

struct ProcKitHandle
{
    ProcKitContext* context = nullptr;
    ProcGraph graph;
    std::vector<int> visibleInputs; // graph input index per handle input index
    std::set<uint32_t> requested;
    // Images computed and not yet handed over, by output identifier.
    std::map<uint32_t, SubstanceTextureImage> completed;
    SubstanceBudgetRecord budget = {};
    // Read by other threads while a compute runs (diagnostics, tests).
    std::atomic<unsigned> generated{0};

    const ProcInput* FindInputByName(const char* name) const
    {
        for (const ProcInput& input : graph.inputs)
            if (input.name == name)
                return &input;
        return nullptr;
    }
    const ProcInput* FindInput(uint32_t identifier) const
    {
        for (const ProcInput& input : graph.inputs)
            if (input.identifier == identifier)
                return &input;
        return nullptr;
    }
    const ProcBase* FindBase(uint32_t identifier) const
    {
        for (const ProcBase& base : graph.bases)
            if (base.identifier == identifier)
                return &base;
        return nullptr;
    }
    int FindOutput(uint32_t identifier) const
    {
        for (size_t i = 0; i < graph.outputs.size(); ++i)
            if (graph.outputs[i].identifier == identifier)
                return int(i);
        return -1;
    }
};

struct ProcKitLinkerContext
{
    ProcLinkerCollisionCallback collision = nullptr;
};

struct ProcKitLinkerHandle
{
    ProcKitLinkerContext* context = nullptr;
    ProcGraph graph; // everything pushed and created so far
    std::set<uint32_t> used;
    std::set<uint32_t> selected;
    std::vector<uint8_t> linked;

    uint32_t NextIdentifier() const { return used.empty() ? 1u : *used.rbegin() + 1u; }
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

// ---- Engine context -------------------------------------------------------

int procKitContextCreate(ProcKitContext** context, void* userData, unsigned apiVersion, int)
{
    if (!context || apiVersion != kProcEngineApiVersion)
        return kProcKitInvalidArgument;
    *context = new ProcKitContext;
    (*context)->userData = userData;
    return kProcKitOK;
}

int procKitContextRelease(ProcKitContext* context)
{
    if (!context)
        return kProcKitInvalidArgument;
    delete context;
    return kProcKitOK;
}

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
    if (!handle || !context || !linkedData || (reinterpret_cast<uintptr_t>(linkedData) & 3) != 0)
        return kProcKitInvalidArgument;
    const uint8_t* bytes = static_cast<const uint8_t*>(linkedData);
    if (size == 0)
    {
        // Data stored earlier: its header carries its size.
        if (std::memcmp(bytes, kProcLinkedMagic, 4) != 0)
            return kProcKitBadData;
        uint32_t total = 0;
        std::memcpy(&total, bytes + 4, 4);
        size = total;
    }
    ProcKitHandle* created = new ProcKitHandle;
    if (!ProcReadGraph(bytes, size, created->graph))
    {
        delete created;
        return kProcKitBadData;
    }
    created->context = context;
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
    if (kind != input.kind)
        return kProcKitInvalidArgument;
    if (flags & kProcPushHint)
        return kProcKitOK; // hints only announce what changes often
    if (!value)
        return kProcKitInvalidArgument;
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
    for (unsigned i = 0; i < count; ++i)
        if (handle->FindOutput(identifiers[i]) < 0)
            return kProcKitUnknownIdentifier;
    handle->requested.insert(identifiers, identifiers + count);
    return kProcKitOK;
}

namespace
{
struct ProcEvalState
{
    ProcKitHandle* handle;
    int width, height;
    uint32_t seed;
    float time;
    std::map<uint32_t, std::vector<uint8_t>> memo;
};

float ProcLatticeValue(uint32_t seed, uint32_t identifier, int x, int y)
{
    return float(ProcHash(seed * 0x9E3779B1u ^ identifier * 0x85EBCA77u ^ uint32_t(x) * 0xC2B2AE3Du ^
                          uint32_t(y) * 0x27D4EB2Fu) &
                 0xFFFF) /
           65535.0f;
}

// The image generator: asks the engine for its image input at the output's
// size in the package's pixel format (lock callback), reads it into 8-bit
// RGBA and lets the input go (unlock callback). False when the input has no
// record or the engine did not deliver an image of that description.
bool ProcEvalImage(const ProcEvalState& state, const ProcBase& base, std::vector<uint8_t>& pixels)
{
    ProcKitHandle* handle = state.handle;
    ProcKitContext* context = handle->context;
    int inputIndex = -1;
    for (size_t i = 0; i < handle->visibleInputs.size(); ++i)
        if (handle->graph.inputs[size_t(handle->visibleInputs[i])].identifier == base.colorInput)
            inputIndex = int(i);
    if (inputIndex < 0 || !context->imageLock)
        return false;
    const ProcInput& input = handle->graph.inputs[size_t(handle->visibleInputs[size_t(inputIndex)])];
    if (input.kind != kProcInputImage || !input.image)
        return false;
    const int format = base.colorB[0];
    SubstanceTextureInputRecord request = {};
    request.width = uint32_t(state.width);
    request.height = uint32_t(state.height);
    request.requestedFormat = int8_t(format);
    request.requestedMipCount = 1;
    context->imageLock(handle, unsigned(inputIndex), &request);
    const SubstanceTextureImage& image = input.image->image;
    const bool delivered = image.buffer && image.width == state.width && image.height == state.height &&
                           image.pixelFormat == format;
    if (delivered)
    {
        const int channels = (format == 8 || format == 24) ? 3 : 4;
        const bool wide = format >= 16;
        const size_t count = size_t(state.width) * state.height;
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < 4; ++c)
            {
                uint8_t v = 255;
                if (c < channels)
                {
                    const size_t at = i * size_t(channels) + size_t(c);
                    v = wide ? uint8_t(static_cast<const uint16_t*>(image.buffer)[at] >> 8)
                             : static_cast<const uint8_t*>(image.buffer)[at];
                }
                pixels[i * 4 + size_t(c)] = v;
            }
    }
    if (context->imageUnlock)
        context->imageUnlock(handle, unsigned(inputIndex));
    return delivered;
}

void ProcEvalBase(const ProcEvalState& state, const ProcBase& base, std::vector<uint8_t>& pixels)
{
    float a[4], b[4];
    for (int c = 0; c < 4; ++c)
    {
        a[c] = base.colorA[c] / 255.0f;
        b[c] = base.colorB[c] / 255.0f;
    }
    const int w = state.width, h = state.height;
    pixels.resize(size_t(w) * h * 4);
    if (base.generator == kProcGenImage)
    {
        // Without an image the output is colour A.
        if (ProcEvalImage(state, base, pixels))
            return;
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = base.colorA[i % 4];
        return;
    }
    if (base.colorInput)
        if (const ProcInput* input = state.handle->FindInput(base.colorInput))
        {
            const int components = input->kind <= kProcInputFloat4 ? input->kind + 1 : 0;
            for (int c = 0; c < components; ++c)
                a[c] = std::min(std::max(input->value[c], 0.0f), 1.0f);
        }
    const int cell = std::max(1, std::min(w, h) / 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float t = 0.0f;
            if (base.generator == kProcGenGradient)
            {
                t = (x + 0.5f) / float(w) + state.time * 0.25f;
                t -= std::floor(t);
            }
            else if (base.generator == kProcGenNoise)
            {
                const int cx = x / cell, cy = y / cell;
                const float fx = float(x % cell) / cell, fy = float(y % cell) / cell;
                const float v00 = ProcLatticeValue(state.seed, base.identifier, cx, cy);
                const float v10 = ProcLatticeValue(state.seed, base.identifier, cx + 1, cy);
                const float v01 = ProcLatticeValue(state.seed, base.identifier, cx, cy + 1);
                const float v11 = ProcLatticeValue(state.seed, base.identifier, cx + 1, cy + 1);
                t = (v00 * (1 - fx) + v10 * fx) * (1 - fy) + (v01 * (1 - fx) + v11 * fx) * fy;
            }
            uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
            for (int c = 0; c < 4; ++c)
                p[c] = uint8_t(std::lround((a[c] + (b[c] - a[c]) * t) * 255.0f));
        }
}

// The level-0 RGBA pixels of an output or generator, computed once per
// compute; false for an unknown identifier or a cycle.
bool ProcEvaluate(ProcEvalState& state, uint32_t identifier, int depth, const std::vector<uint8_t>** out)
{
    auto found = state.memo.find(identifier);
    if (found != state.memo.end())
    {
        *out = &found->second;
        return true;
    }
    if (depth > kProcMaxShuffleDepth)
        return false;
    std::vector<uint8_t> pixels;
    if (const ProcBase* base = state.handle->FindBase(identifier))
        ProcEvalBase(state, *base, pixels);
    else
    {
        const int index = state.handle->FindOutput(identifier);
        if (index < 0)
            return false;
        const ProcOutput& output = state.handle->graph.outputs[size_t(index)];
        pixels.resize(size_t(state.width) * state.height * 4);
        for (int c = 0; c < 4; ++c)
        {
            const ProcShuffleChannel& channel = output.descriptor.channels[c];
            const std::vector<uint8_t>* source = nullptr;
            if (channel.sourceChannel > 3 || !ProcEvaluate(state, channel.sourceIdentifier, depth + 1, &source))
                return false;
            for (size_t i = 0; i < pixels.size(); i += 4)
            {
                float v = (*source)[i + channel.sourceChannel] / 255.0f;
                if (output.descriptor.levelFlag)
                    v = channel.low + (channel.high - channel.low) * v;
                pixels[i + size_t(c)] = uint8_t(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255.0f));
            }
        }
    }
    auto inserted = state.memo.emplace(identifier, std::move(pixels));
    *out = &inserted.first->second;
    return true;
}

int ProcIntInput(const ProcKitHandle& handle, const char* name, int component, int fallback)
{
    const ProcInput* input = handle.FindInputByName(name);
    return input ? int(input->value[component]) : fallback;
}
} // namespace

int procKitHandleCompute(ProcKitHandle* handle, unsigned)
{
    if (!handle)
        return kProcKitInvalidArgument;
    ProcKitContext* context = handle->context;
    if (!context->allocate || !context->release)
        return kProcKitInvalidArgument;
    ProcEvalState state{handle, 0, 0, 0, 0.0f, {}};
    const int wl = std::min(std::max(ProcIntInput(*handle, "$outputsize", 0, kProcDefaultSizeLog2), 0), kProcMaxSizeLog2);
    const int hl = std::min(std::max(ProcIntInput(*handle, "$outputsize", 1, kProcDefaultSizeLog2), 0), kProcMaxSizeLog2);
    state.width = 1 << wl;
    state.height = 1 << hl;
    state.seed = uint32_t(ProcIntInput(*handle, "$randomseed", 0, 0));
    if (const ProcInput* time = handle->FindInputByName("$time"))
        state.time = time->value[0];

    int result = kProcKitOK;
    const std::set<uint32_t> requested = handle->requested;
    handle->requested.clear();
    for (uint32_t identifier : requested)
    {
        const std::vector<uint8_t>* level0 = nullptr;
        if (!ProcEvaluate(state, identifier, 0, &level0))
        {
            result = kProcKitBadData;
            continue;
        }
        // The full mip chain, each level a box filter of the one before.
        size_t total = 0;
        for (int w = state.width, h = state.height;; w = std::max(w / 2, 1), h = std::max(h / 2, 1))
        {
            total += size_t(w) * h * 4;
            if (w == 1 && h == 1)
                break;
        }
        uint8_t* buffer = static_cast<uint8_t*>(context->allocate(total, 16));
        if (!buffer)
        {
            result = kProcKitOutOfMemory;
            continue;
        }
        std::memcpy(buffer, level0->data(), level0->size());
        uint8_t* previous = buffer;
        int pw = state.width, ph = state.height;
        uint8_t* level = buffer + level0->size();
        while (pw > 1 || ph > 1)
        {
            const int w = std::max(pw / 2, 1), h = std::max(ph / 2, 1);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 4; ++c)
                    {
                        const int x0 = std::min(x * 2, pw - 1), x1 = std::min(x * 2 + 1, pw - 1);
                        const int y0 = std::min(y * 2, ph - 1), y1 = std::min(y * 2 + 1, ph - 1);
                        const int sum = previous[(size_t(y0) * pw + x0) * 4 + c] +
                                        previous[(size_t(y0) * pw + x1) * 4 + c] +
                                        previous[(size_t(y1) * pw + x0) * 4 + c] +
                                        previous[(size_t(y1) * pw + x1) * 4 + c];
                        level[(size_t(y) * w + x) * 4 + c] = uint8_t((sum + 2) / 4);
                    }
            previous = level;
            level += size_t(w) * h * 4;
            pw = w;
            ph = h;
        }
        SubstanceTextureImage image = {};
        image.buffer = buffer;
        image.width = uint16_t(state.width);
        image.height = uint16_t(state.height);
        image.pixelFormat = 0;
        image.mipmapCount = 0;
        auto old = handle->completed.find(identifier);
        if (old != handle->completed.end())
            context->release(old->second.buffer);
        handle->completed[identifier] = image;
        ++handle->generated;
        if (context->outputCompleted)
            context->outputCompleted(handle, unsigned(handle->FindOutput(identifier)));
        // An image the engine did not take is freed here.
        auto left = handle->completed.find(identifier);
        if (left != handle->completed.end())
        {
            context->release(left->second.buffer);
            handle->completed.erase(left);
        }
    }
    return result;
}

int procKitHandleFlush(ProcKitHandle* handle)
{
    if (!handle)
        return kProcKitInvalidArgument;
    handle->requested.clear();
    return kProcKitOK;
}

int procKitHandleSetBudget(ProcKitHandle* handle, unsigned, const SubstanceBudgetRecord* budget, void*, unsigned)
{
    if (!handle || !budget)
        return kProcKitInvalidArgument;
    handle->budget = *budget;
    return kProcKitOK;
}

int procKitHandleGetInputDesc(ProcKitHandle* handle, unsigned index, ProcKitInputDesc* desc)
{
    if (!handle || !desc)
        return kProcKitInvalidArgument;
    if (index >= handle->visibleInputs.size())
        return kProcKitRangeEnd;
    const ProcInput& input = handle->graph.inputs[size_t(handle->visibleInputs[index])];
    desc->identifier = input.identifier;
    desc->kind = input.kind;
    std::memcpy(desc->defaultValue, input.value, 16);
    desc->name = input.name.c_str();
    return kProcKitOK;
}

int procKitHandleGetOutputDesc(ProcKitHandle* handle, unsigned index, ProcKitOutputDesc* desc)
{
    if (!handle || !desc)
        return kProcKitInvalidArgument;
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
    if (found == handle->completed.end())
        return kProcKitUnknownIdentifier;
    *image = found->second;
    handle->completed.erase(found);
    return kProcKitOK;
}

unsigned procKitHandleGetGeneratedCount(ProcKitHandle* handle)
{
    return handle ? handle->generated.load() : 0;
}

// ---- Linker -----------------------------------------------------------------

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
    ProcGraph package;
    if (!ProcReadPackage(static_cast<const uint8_t*>(data), size, package))
        return kProcKitBadData;
    // Identifiers already taken by an earlier package are renamed, and the
    // engine is told so (kind 0 outputs, 1 inputs).
    std::map<uint32_t, uint32_t> renamedInputs;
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
    for (const ProcShuffleChannel& channel : descriptor->channels)
        if (channel.sourceChannel > 3 || !handle->Exists(channel.sourceIdentifier))
            return kProcKitUnknownIdentifier;
    ProcOutput output;
    output.identifier = handle->NextIdentifier();
    output.format = format;
    output.descriptor = *descriptor;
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
            for (uint32_t c = 0; c < 4; ++c)
                direct.descriptor.channels[c] = {base.identifier, c, 0.0f, 1.0f};
            linked.outputs.push_back(direct);
        }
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

std::vector<uint8_t> WriteProceduralPackage(const std::vector<ProceduralPackageInput>& inputs,
                                            const std::vector<ProceduralPackageOutput>& outputs)
{
    ProcWriter writer;
    writer.Bytes(kProcPackageMagic, 4);
    writer.U32(uint32_t(inputs.size()));
    for (const ProceduralPackageInput& input : inputs)
    {
        writer.U32(input.identifier);
        writer.U8(input.kind);
        writer.Name(input.name);
        writer.Bytes(input.defaultValue, 16);
    }
    writer.U32(uint32_t(outputs.size()));
    for (const ProceduralPackageOutput& output : outputs)
    {
        writer.U32(output.identifier);
        writer.U8(output.generator);
        writer.Name(output.name);
        writer.Bytes(output.colorA, 4);
        writer.Bytes(output.colorB, 4);
        writer.U32(output.colorInput);
    }
    return writer.m_Bytes;
}
