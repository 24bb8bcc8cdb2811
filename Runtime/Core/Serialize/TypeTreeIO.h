#pragma once

#include "Runtime/Core/Serialize/MetadataBytes.h"
#include "Runtime/Core/Serialize/TypeTree.h"

// The stored form of a type tree inside a file's metadata, node by node in
// visit order: type name and field name (zero-terminated), byte size, index,
// array flag, version, meta flags, child count, then the children.
void WriteTypeTree(const TypeTree& tree, MetadataWriter& out);

// Reads one tree into `tree` (which must be empty). Fails on a truncated or
// implausible record (a child count larger than the bytes left, or nesting
// deeper than kMaxTypeTreeDepth) without allocating what it claims.
bool ReadTypeTree(MetadataReader& in, TypeTree& tree);

enum
{
    kMaxTypeTreeDepth = 64
};
