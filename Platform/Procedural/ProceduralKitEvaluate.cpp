// The kit's evaluator: a compute turns the requested outputs' graphs into
// level-0 RGBA images and hands them to the engine's callback.
#include "Platform/Procedural/ProceduralKitInternal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

using namespace ProcKitInternal;

namespace
{
// Computes each requested output as an 8-bit RGBA image with its mip chain and hands it over by
// callback. procKitHandleCompute reads size, seed and time from the handle's inputs into one
// ProcEvalState; ProcEvaluate then walks from an output down to its generators, which ProcEvalBase
// paints, and assembles shuffled outputs channel by channel. The state's memo lets the outputs of
// one compute share results and ends with the call, so changed inputs count from the next compute
// on. All images of a compute have the same size, so channels can be copied index by index.
const int kProcMaxSizeLog2 = 11;
const int kProcDefaultSizeLog2 = 4;
// Deepest recursion ProcEvaluate works out: depths 0 to 8 pass, depth 9 fails. This limit is also
// what ends a cycle.
const int kProcMaxShuffleDepth = 8;

struct ProcEvalState
{
    ProcKitHandle* handle;
    int width, height;
    uint32_t seed;
    float time;
    // Finished pixels by identifier. ProcEvaluate hands out pointers to these vectors while more
    // are added, so the container must leave its elements in place on insertion, as std::map does.
    std::map<uint32_t, std::vector<uint8_t>> memo;
};

float ProcLatticeValue(uint32_t seed, uint32_t identifier, int x, int y)
{
    // The same seed, generator and grid point give the same value on each call, so neighbouring
    // noise cells agree at their shared corners. x and y have different factors so that (1, 2) and
    // (2, 1) mix differently. The low 16 bits over 65535 give 0 to 1, both ends included.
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
    // The callbacks take a position in visibleInputs, not in graph.inputs, so the search runs over
    // the visible list; an input missing from it counts as no image.
    for (size_t i = 0; i < handle->visibleInputs.size(); ++i)
        if (handle->graph.inputs[size_t(handle->visibleInputs[i])].identifier == base.colorInput)
            inputIndex = int(i);
    if (inputIndex < 0 || !context->imageLock)
        return false;
    const ProcInput& input = handle->graph.inputs[size_t(handle->visibleInputs[size_t(inputIndex)])];
    if (input.kind != kProcInputImage || !input.image)
        return false;
    // For an image generator colorB[0] is the pixel format, not a colour; ProcValidBase lets only
    // 0, 8, 16 and 24 through.
    const int format = base.colorB[0];
    SubstanceTextureInputRecord request = {};
    request.width = uint32_t(state.width);
    request.height = uint32_t(state.height);
    request.requestedFormat = int8_t(format);
    request.requestedMipCount = 1;
    context->imageLock(handle, unsigned(inputIndex), &request);
    const SubstanceTextureImage& image = input.image->image;
    // The loop below reads width * height texels without further checks, so size and format must
    // match the request before the buffer is touched.
    const bool delivered = image.buffer && image.width == state.width && image.height == state.height &&
                           image.pixelFormat == format;
    if (delivered)
    {
        const int channels = (format == 8 || format == 24) ? 3 : 4;
        // 16-bit channels are cut to their high byte, so 0x80FF becomes 0x80. Three-channel
        // formats get alpha 255.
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
    // Runs whether or not the image was accepted, so a lock is paired with an unlock when that
    // callback is set; the early returns above come before the lock. The pixels are copied by now,
    // since the buffer is the engine's again afterwards.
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
    // Sized before the generators run, because ProcEvalImage writes by index.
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
            // Only float kinds override colour A, one channel per component: kind 0 replaces red
            // alone and the other channels keep colorA. Other kinds give 0 components and change
            // nothing.
            const int components = input->kind <= kProcInputFloat4 ? input->kind + 1 : 0;
            for (int c = 0; c < components; ++c)
                a[c] = std::min(std::max(input->value[c], 0.0f), 1.0f);
        }
    // Noise cell size in pixels, an eighth of the shorter side: 256 x 64 gives 8. The minimum of 1
    // keeps the divisions below valid for sides under 8.
    const int cell = std::max(1, std::min(w, h) / 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float t = 0.0f;
            if (base.generator == kProcGenGradient)
            {
                // Time slides the ramp, one full turn per 4 units; floor wraps it into 0 to 1, for
                // negative time too. With w = 16, x = 15 and time 1, 0.96875 + 0.25 wraps to
                // 0.21875.
                t = (x + 0.5f) / float(w) + state.time * 0.25f;
                t -= std::floor(t);
            }
            else if (base.generator == kProcGenNoise)
            {
                // Bilinear blend of the four lattice values around the pixel. With cell 2, x = 5
                // lies in column 2 at fx = 0.5, halfway to column 3.
                const int cx = x / cell, cy = y / cell;
                const float fx = float(x % cell) / cell, fy = float(y % cell) / cell;
                const float v00 = ProcLatticeValue(state.seed, base.identifier, cx, cy);
                const float v10 = ProcLatticeValue(state.seed, base.identifier, cx + 1, cy);
                const float v01 = ProcLatticeValue(state.seed, base.identifier, cx, cy + 1);
                const float v11 = ProcLatticeValue(state.seed, base.identifier, cx + 1, cy + 1);
                t = (v00 * (1 - fx) + v10 * fx) * (1 - fy) + (v01 * (1 - fx) + v11 * fx) * fy;
            }
            uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
            // t stays 0 for a generator that is neither gradient nor noise, which gives plain
            // colour A.
            for (int c = 0; c < 4; ++c)
                p[c] = uint8_t(std::lround((a[c] + (b[c] - a[c]) * t) * 255.0f));
        }
}

// The level-0 RGBA pixels of an output or generator, computed once per
// compute; false for an unknown identifier or a cycle.
bool ProcEvaluate(ProcEvalState& state, uint32_t identifier, int depth, const std::vector<uint8_t>** out)
{
    // Looked up before the depth check, so a result already computed is usable at any depth.
    auto found = state.memo.find(identifier);
    if (found != state.memo.end())
    {
        *out = &found->second;
        return true;
    }
    if (depth > kProcMaxShuffleDepth)
        return false;
    std::vector<uint8_t> pixels;
    // Generators come first because a direct output shares its generator's identifier and its
    // channels name that same identifier; taken as an output it would read itself until the depth
    // limit.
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
                // Remaps 0..1 to low..high, and low may exceed high: with low 1 and high 0, a byte
                // of 51 (0.2) becomes 0.8, stored as 204. The clamp below catches levels outside
                // 0..1.
                if (output.descriptor.levelFlag)
                    v = channel.low + (channel.high - channel.low) * v;
                pixels[i + size_t(c)] = uint8_t(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255.0f));
            }
        }
    }
    // Stored only once complete, so a failed identifier leaves no half-filled entry behind.
    auto inserted = state.memo.emplace(identifier, std::move(pixels));
    *out = &inserted.first->second;
    return true;
}

int ProcIntInput(const ProcKitHandle& handle, const char* name, int component, int fallback)
{
    // The fallback applies only when no input has this name; a stored float is truncated, so 7.9
    // reads as 7.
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
    // Sizes are log2 values clamped to 0..11, so a side is 1 to 2048 pixels, and 16 without the
    // input.
    const int wl = std::min(std::max(ProcIntInput(*handle, "$outputsize", 0, kProcDefaultSizeLog2), 0), kProcMaxSizeLog2);
    const int hl = std::min(std::max(ProcIntInput(*handle, "$outputsize", 1, kProcDefaultSizeLog2), 0), kProcMaxSizeLog2);
    state.width = 1 << wl;
    state.height = 1 << hl;
    state.seed = uint32_t(ProcIntInput(*handle, "$randomseed", 0, 0));
    if (const ProcInput* time = handle->FindInputByName("$time"))
        state.time = time->value[0];

    int result = kProcKitOK;
    // Works on a copy and clears the original first, so a request added from inside a callback is
    // kept for the next compute. Failed outputs are not retried by themselves.
    const std::set<uint32_t> requested = handle->requested;
    handle->requested.clear();
    for (uint32_t identifier : requested)
    {
        const std::vector<uint8_t>* level0 = nullptr;
        if (!ProcEvaluate(state, identifier, 0, &level0))
        {
            // One failure does not stop the others; the return value is that of the last failure.
            result = kProcKitBadData;
            continue;
        }
        // The full mip chain, each level a box filter of the one before.
        size_t total = 0;
        // For 4 x 2 the levels take 32 + 8 + 4 = 44 bytes. The loop must halve exactly as the
        // filter below does, or the levels would not fit the buffer.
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
                        // The clamps matter once one side has reached 1: the same row or column is
                        // then read twice and the divisor stays 4. Adding 2 rounds to nearest, so
                        // a sum of 7 gives 2.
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
        // The map entry holds the pointer to the earlier buffer, so it is released before being
        // overwritten.
        if (old != handle->completed.end())
            context->release(old->second.buffer);
        handle->completed[identifier] = image;
        ++handle->generated;
        // The image is in completed and counted before this call, so the callback can find it
        // there. completed is searched again afterwards because the callback may have changed it.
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
