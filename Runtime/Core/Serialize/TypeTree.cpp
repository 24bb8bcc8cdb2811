/*
 * Resets, grows, compares and searches trees of field descriptions, whose nodes hold their
 * children and point back to their father.
 */
#include "Runtime/Core/Serialize/TypeTree.h"

#include <cstring>

#include "Runtime/Core/Serialize/TransferFlags.h"

void TypeTree::Clear()
{
    m_Children.clear();
    m_Father = nullptr;
    m_Type.clear();
    m_Name.clear();
    m_ByteSize = -1;
    m_Index = -1;
    m_IsArray = 0;
    m_Version = 1;
    m_MetaFlag = 0;
    m_ByteOffset = -1;
    m_DirectPtr = nullptr;
}

// The child keeps this node's address, so the node must not move while that link is in use.
TypeTree& TypeTree::AddChild()
{
    m_Children.emplace_back();
    TypeTree& child = m_Children.back();
    child.m_Father = this;
    return child;
}

// Index, array flag and byte offset are not compared, and of the meta flags only the alignment bit
// counts.
bool TypeTreesEqual(const TypeTree& a, const TypeTree& b)
{
    if (a.m_ByteSize != b.m_ByteSize || a.m_Name != b.m_Name || a.m_Type != b.m_Type || a.m_Version != b.m_Version)
        return false;
    if ((a.m_MetaFlag & kMetaAlignAfter) != (b.m_MetaFlag & kMetaAlignAfter))
        return false;
    // The loop below tests only the end of `a`, so the counts must match first.
    if (a.m_Children.size() != b.m_Children.size())
        return false;
    auto ia = a.m_Children.begin();
    auto ib = b.m_Children.begin();
    for (; ia != a.m_Children.end(); ++ia, ++ib)
        if (!TypeTreesEqual(*ia, *ib))
            return false;
    return true;
}

// Follows child names separated by dots; an empty path gives the root, and the first of several
// children with one name wins.
const TypeTree* FindTypeTreeNode(const TypeTree& root, const char* path)
{
    const TypeTree* node = &root;
    const char* p = path;
    while (*p)
    {
        const char* dot = std::strchr(p, '.');
        size_t len = dot ? size_t(dot - p) : std::strlen(p);
        const TypeTree* found = nullptr;
        for (const TypeTree& child : node->m_Children)
        {
            if (child.m_Name.size() == len && std::memcmp(child.m_Name.data(), p, len) == 0)
            {
                found = &child;
                break;
            }
        }
        if (!found)
            return nullptr;
        node = found;
        p = dot ? dot + 1 : p + len;
    }
    return node;
}
