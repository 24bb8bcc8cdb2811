#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Our procedural-texture kit: it links packages of generators into linked
// data and computes the linked outputs on the caller's thread. Every call
// returns 0 on success and a non-zero code on failure.
//
// Package format (little-endian), written by WriteProceduralPackage:
//   "KPK1"
//   u32 input count; per input: u32 identifier, u8 kind, u8 name length,
//     the name bytes, 4 x f32 default value
//   u32 output count; per output: u32 identifier, u8 generator, u8 name
//     length, the name bytes, 4 x u8 colour A, 4 x u8 colour B, u32
//     identifier of the colour input that replaces colour A (0: none)
// Generators: 0 a solid colour A; 1 a horizontal gradient from A to B whose
// phase moves with "$time"; 2 value noise between A and B seeded by
// "$randomseed"; 3 the image input whose identifier the colour-input field
// holds, asked of the engine (input image lock) in the pixel format colour
// B's first byte names (0 RGBA, 8 RGB, 16 RGBA and 24 RGB with 16 bits per
// channel) at the output's size, colour A when none is delivered.
// "$outputsize" (two integers) gives log2 of the width and height (0 to
// 11); without it outputs are 2^4 square.

enum
{
    kProcKitOK = 0,
    kProcKitInvalidArgument = 1,
    kProcKitBadData = 2,
    kProcKitUnknownIdentifier = 3,
    kProcKitUnsupported = 4,
    kProcKitOutOfMemory = 5,
    kProcKitRangeEnd = 6,
};

enum ProceduralGenerator
{
    kProcGenSolid = 0,
    kProcGenGradient = 1,
    kProcGenNoise = 2,
    kProcGenImage = 3,
};

// Kinds of inputs (the engine's kit kinds): 0-3 one to four floats, 4 one
// integer, 5 an image, 8-10 two to four integers.
enum
{
    kProcInputFloat1 = 0,
    kProcInputFloat4 = 3,
    kProcInputInt1 = 4,
    kProcInputImage = 5,
    kProcInputInt2 = 8,
    kProcInputInt4 = 10,
};

// Flags of pushes.
const unsigned kProcPushByIdentifier = 2;
const unsigned kProcPushHint = 2048;

// Callback types of the engine context.
enum
{
    kProcCallbackOutputCompleted = 2,
    kProcCallbackBudgetRaise = 3,
    kProcCallbackMalloc = 5,
    kProcCallbackFree = 6,
    kProcCallbackInputImageLock = 9,
    kProcCallbackInputImageUnlock = 10,
};
// Callback type of the linker context.
const unsigned kProcLinkerCallbackUIDCollision = 4;
// Output selection modes of the linker.
enum
{
    kProcLinkerSelectClear = 2,
    Substance_Linker_Select_Select = 1,
};

const unsigned kProcEngineApiVersion = 65538;
const unsigned kProcLinkerApiVersion = 65537;
const unsigned kProcLinkerTarget = 19;

#pragma pack(push, 1)
// One generated image: the pixels (from the allocation callback), 16-bit
// width and height, pixel format (0 RGBA 8 bits per channel), channel order,
// mip count (0: the full chain) and a spare byte.
struct SubstanceTextureImage
{
    void* buffer;
    uint16_t width;
    uint16_t height;
    uint8_t pixelFormat;
    uint8_t channelsOrder;
    uint8_t mipmapCount;
    uint8_t spare;
};
struct SubstanceTextureInputRecord
{
    SubstanceTextureImage image;
    uint32_t width;
    uint32_t height;
    int8_t requestedFormat;
    uint8_t requestedMipCount;
    uint8_t spare[2];
};
#pragma pack(pop)

// The engine-side budget: bytes 4-35 one entry per core (9 use, 1 do not),
// bytes 68-71 the budget in bytes (0: no limit).
struct SubstanceBudgetRecord
{
    uint8_t bytes[88];
};

struct ProcKitInputDesc
{
    uint32_t identifier;
    int kind;
    float defaultValue[4];
    const char* name;
};

struct ProcKitOutputDesc
{
    uint32_t identifier;
    int format;
    const char* name;
};

// One channel source of a shuffled output: the output it reads, the channel
// (0-3) and, with the level flag, the value range low..high the source's
// 0..1 is mapped onto.
struct ProcShuffleChannel
{
    uint32_t sourceIdentifier;
    uint32_t sourceChannel;
    float low;
    float high;
};
struct ProcShuffleDescriptor
{
    ProcShuffleChannel channels[4];
    uint32_t levelFlag;
};
static_assert(sizeof(ProcShuffleDescriptor) == 68, "shuffle descriptor is 68 bytes");

struct ProcKitContext;
struct ProcKitHandle;
struct ProcKitLinkerContext;
struct ProcKitLinkerHandle;

typedef void (*ProcOutputCompletedCallback)(ProcKitHandle* handle, unsigned outputIndex);
typedef void (*ProcBudgetRaiseCallback)(ProcKitHandle* handle);
typedef void* (*ProcMallocCallback)(size_t size, size_t alignment);
typedef void (*ProcFreeCallback)(void* block);
typedef void (*ProcInputImageLockCallback)(ProcKitHandle* handle, unsigned inputIndex,
                                           SubstanceTextureInputRecord* request);
typedef void (*ProcInputImageUnlockCallback)(ProcKitHandle* handle, unsigned inputIndex);
typedef void (*ProcLinkerCollisionCallback)(ProcKitLinkerHandle* handle, unsigned kind, uint32_t oldIdentifier,
                                            uint32_t newIdentifier);

// Engine context.
int procKitContextCreate(ProcKitContext** context, void* userData, unsigned apiVersion, int device);
int procKitContextRelease(ProcKitContext* context);
int procKitContextSetCallback(ProcKitContext* context, unsigned type, void* function);
void* procKitContextGetUserData(ProcKitContext* context);

// Handle over linked data (4-byte aligned); size 0 takes the data as
// stored earlier by substanceLinkerHandleLink or a previous handle and reads
// its size from its header.
int substanceHandleInit(ProcKitHandle** handle, ProcKitContext* context, const void* linkedData, size_t size,
                        const void* preset);
int procKitHandleRelease(ProcKitHandle* handle);
ProcKitContext* procKitHandleGetContext(ProcKitHandle* handle);
int procKitHandlePushInput(ProcKitHandle* handle, unsigned flags, unsigned inputIndex, int kind, const void* value);
int procKitHandlePushOutputs(ProcKitHandle* handle, unsigned flags, const uint32_t* identifiers, unsigned count);
int procKitHandleCompute(ProcKitHandle* handle, unsigned flags);
int procKitHandleFlush(ProcKitHandle* handle);
int procKitHandleSetBudget(ProcKitHandle* handle, unsigned flags, const SubstanceBudgetRecord* budget, void* unused,
                           unsigned unusedCount);
int procKitHandleGetInputDesc(ProcKitHandle* handle, unsigned index, ProcKitInputDesc* desc);
int procKitHandleGetOutputDesc(ProcKitHandle* handle, unsigned index, ProcKitOutputDesc* desc);
// Hands over the image of a completed output (by identifier, one image);
// the engine frees its pixels.
int procKitHandleGetOutputs(ProcKitHandle* handle, unsigned flags, uint32_t identifier, unsigned count,
                            SubstanceTextureImage* image);
// How many outputs were generated on the handle (for the
// engine's diagnostics and tests).
unsigned procKitHandleGetGeneratedCount(ProcKitHandle* handle);

// Linker.
int procKitLinkerContextCreate(ProcKitLinkerContext** context, unsigned apiVersion, unsigned target);
int procKitLinkerContextRelease(ProcKitLinkerContext* context);
int procKitLinkerContextSetCallback(ProcKitLinkerContext* context, unsigned type, void* function);
int procKitLinkerHandleCreate(ProcKitLinkerHandle** handle, ProcKitLinkerContext* context);
int procKitLinkerHandleRelease(ProcKitLinkerHandle* handle);
int substanceLinkerHandlePushAssemblyMemory(ProcKitLinkerHandle* handle, const void* data, size_t size);
int procKitLinkerHandleCreateShuffledOutput(ProcKitLinkerHandle* handle, uint32_t* newIdentifier, int format,
                                            unsigned reserved, unsigned mode, const ProcShuffleDescriptor* descriptor);
int procKitLinkerHandleSetConstantInput(ProcKitLinkerHandle* handle, uint32_t identifier, const int32_t values[4]);
int substanceLinkerHandleSelectOutputs(ProcKitLinkerHandle* handle, int mode, uint32_t identifier);
// The linked bytes stay owned by the linker handle until it is released.
int substanceLinkerHandleLink(ProcKitLinkerHandle* handle, const uint8_t** data, size_t* size);

// Writing packages (the data builder and tests).
struct ProceduralPackageInput
{
    uint32_t identifier = 0;
    int kind = kProcInputFloat1;
    const char* name = "";
    float defaultValue[4] = {0, 0, 0, 0};
};
struct ProceduralPackageOutput
{
    uint32_t identifier = 0;
    int generator = kProcGenSolid;
    const char* name = "";
    uint8_t colorA[4] = {0, 0, 0, 255};
    uint8_t colorB[4] = {255, 255, 255, 255};
    uint32_t colorInput = 0;
};
std::vector<uint8_t> WriteProceduralPackage(const std::vector<ProceduralPackageInput>& inputs,
                                            const std::vector<ProceduralPackageOutput>& outputs);
