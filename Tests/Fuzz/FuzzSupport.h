#pragma once

// What the fuzz targets share: the engine started once per process, the
// objects an input made destroyed after it, and a quiet log.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Registers every engine class and makes the persistent manager, once.
void StartFuzzEngine();

// The instance ids alive now; DestroyObjectsSince destroys every object
// made after the snapshot (whole hierarchies from their roots first), so one
// input leaves nothing behind for the next.
std::set<int32_t> LiveObjectIDs();
void DestroyObjectsSince(const std::set<int32_t>& before);

// A folder of this process for loaders that read files, made on first use
// and removed at exit.
const std::string& FuzzScratchFolder();

// The largest image side (texels) the targets decode: inputs name any size,
// the decoders are driven on sizes up to it.
const int kFuzzMaxImageSide = 512;

// Little-endian reads that stop at the end of the input, for targets that
// take parameters from its first bytes.
struct FuzzInput
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint32_t Take(int bytes)
    {
        uint32_t value = 0;
        for (int i = 0; i < bytes && at < size; ++i)
            value |= uint32_t(data[at++]) << (8 * i);
        return value;
    }
    const uint8_t* Rest() const { return data + at; }
    size_t RestSize() const { return size - at; }
};

// An OpenGL ES 2.0 device on an offscreen framebuffer installed as the
// engine's device, once; aborts with the reason when none can be made
// (a target that uploads would otherwise test nothing).
void StartFuzzGraphicsDevice();

// Lets the process's data grow by 2048 MB (the campaigns' memory bound)
// over what it holds now, so an input that makes a loader reserve far more
// than any input could need fails instead of passing. The engine's large
// blocks are page mappings, which neither libFuzzer's allocation limit nor
// the sanitizers' see, while the data limit counts them. It is taken over
// the present size because the sanitizers' shadow memory already counts as
// data: a fixed limit below it would refuse every mapping they make
// afterwards ("Failed to mmap"). Called by the replay driver before its
// first input and by libFuzzer's initialisation in a campaign.
void BoundFuzzDataGrowth();
