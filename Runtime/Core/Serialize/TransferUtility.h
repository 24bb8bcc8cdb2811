#pragma once

#include <cstdint>

#include "Runtime/Core/Serialize/TypeTree.h"

class Object;

// Empties the tree and describes the object into it, with byte offsets
// measured against the object's registered instance size.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t options);
