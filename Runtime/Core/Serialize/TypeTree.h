#pragma once

#include <cstdint>
#include <list>

#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/LabelAllocator.h"

// One node of a field layout: what the describe pass produces. The order of
// the children is the order of the fields in the binary stream.
struct TypeTree
{
    typedef std::list<TypeTree, LabelAllocator<TypeTree, kMemTypeTree>> Children;

    Children m_Children;
    TypeTree* m_Father = nullptr;
    EngineString m_Type;
    EngineString m_Name;
    int32_t m_ByteSize = -1;
    int32_t m_Index = -1;
    int32_t m_IsArray = 0;
    int32_t m_Version = 1;
    uint32_t m_MetaFlag = 0;
    int32_t m_ByteOffset = -1;
    void* m_DirectPtr = nullptr;

    TypeTree() = default;
    TypeTree(const TypeTree&) = delete;
    TypeTree& operator=(const TypeTree&) = delete;

    // Empties the node back to its defaults.
    void Clear();
    TypeTree& AddChild();
};

// Byte sizes, names, type names, versions, the align-after bit and the
// children (in order) must match; the other fields are not compared.
bool TypeTreesEqual(const TypeTree& a, const TypeTree& b);

// Follows dot-separated field names from root; null when a name is missing.
const TypeTree* FindTypeTreeNode(const TypeTree& root, const char* path);
