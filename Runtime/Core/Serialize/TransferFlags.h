#pragma once

#include <cstdint>

// Options fixed for one run of a serialisation pass.
enum TransferInstructionFlags : uint32_t
{
    kNoTransferInstructionFlags = 0,
    // References are stored as (file id, path id) local to a serialised file;
    // without it a reference is stored as its instance id.
    kTransferFileRefs = 0x1,
    // Describe pass: nodes whose meta flags hold kMetaUnindexed get index -1.
    kTransferSkipUnindexed = 0x20,
    kTransferFromDataFile = 0x100,
    kTransferSwapped = 0x200,
    // The passes run for a copy between two live objects or for cloning: the
    // links between game objects, components and transforms are left out.
    kTransferCopy = 0x4000,
    kTransferLoadingThread = 0x800000,
    kTransferBuiltinResources = 0x1000000,
    // With kTransferCopy: the passes of a clone leave out the serialised
    // fields of script instances that the clone copies directly afterwards
    // (the scripting layer's direct field copy, installed with the clone).
    // Its bit is clear of the asset unload's remap options word (0x2002000),
    // whose pass must see every script's fields.
    kTransferCloneScriptFields = 0x8000000,
    // A reference remap pass leaves out the fields of script instances: the
    // asset unload's pass over script components whose managed instances
    // the managed walk has already followed, every reference included.
    kTransferScriptFieldsWalked = 0x10000000
};

// Per-field meta flags given by the describing code.
enum TransferMetaFlags : uint32_t
{
    kNoTransferMetaFlags = 0,
    kMetaInner = 0x1,
    kMetaNotEditable = 0x10,
    kMetaStrongReference = 0x40,
    kMetaUnindexed = 0x1000,
    kMetaAlignAfter = 0x4000,
    kMetaChildAligns = 0x8000
};
