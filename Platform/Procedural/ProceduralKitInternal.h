#pragma once

// Inside of the procedural kit: the package graph, its reading and writing,
// and the engine context and handle the API, the evaluator and the linker
// share. Only the kit's own sources include this.

#include "Platform/Procedural/ProceduralKit.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ProcKitInternal
{
const char kProcLinkedMagic[4] = {'K', 'L', 'K', '1'};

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

// A package's graph from its bytes (the authoring format); false when the
// bytes are not a whole, valid package.
bool ProcReadPackage(const uint8_t* data, size_t size, ProcGraph& graph);
// The linked form of a graph, and its reading back (false on bytes that are
// not a whole, valid linked graph).
void ProcWriteGraph(const ProcGraph& graph, std::vector<uint8_t>& out);
bool ProcReadGraph(const uint8_t* data, size_t size, ProcGraph& graph);
uint32_t ProcHash(uint32_t x);
} // namespace ProcKitInternal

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
    ProcKitInternal::ProcGraph graph;
    std::vector<int> visibleInputs; // graph input index per handle input index
    std::set<uint32_t> requested;
    // Images computed and not yet handed over, by output identifier.
    std::map<uint32_t, SubstanceTextureImage> completed;
    SubstanceBudgetRecord budget = {};
    // Read by other threads while a compute runs (diagnostics, tests).
    std::atomic<unsigned> generated{0};

    const ProcKitInternal::ProcInput* FindInputByName(const char* name) const
    {
        for (const ProcKitInternal::ProcInput& input : graph.inputs)
            if (input.name == name)
                return &input;
        return nullptr;
    }
    const ProcKitInternal::ProcInput* FindInput(uint32_t identifier) const
    {
        for (const ProcKitInternal::ProcInput& input : graph.inputs)
            if (input.identifier == identifier)
                return &input;
        return nullptr;
    }
    const ProcKitInternal::ProcBase* FindBase(uint32_t identifier) const
    {
        for (const ProcKitInternal::ProcBase& base : graph.bases)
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
