/*
 * Stores a type tree as a flat, depth-first record and rebuilds it by recursion. Writer and reader
 * must handle the fields in the same order, as nothing in the record marks where a field begins.
 */
#include "Runtime/Core/Serialize/TypeTreeIO.h"

void WriteTypeTree(const TypeTree& tree, MetadataWriter& out)
{
    out.WriteString(std::string(tree.m_Type.c_str()));
    out.WriteString(std::string(tree.m_Name.c_str()));
    out.WriteInt32(tree.m_ByteSize);
    out.WriteInt32(tree.m_Index);
    out.WriteInt32(tree.m_IsArray);
    out.WriteInt32(tree.m_Version);
    out.WriteUInt32(tree.m_MetaFlag);
    out.WriteInt32(int32_t(tree.m_Children.size()));
    for (const TypeTree& child : tree.m_Children)
        WriteTypeTree(child, out);
}

// The smallest stored node: two empty names and six words.
static const uint32_t kMinStoredNodeSize = 2 + 6 * 4;

static bool ReadNode(MetadataReader& in, TypeTree& node, int depth)
{
    // The root has depth 0, so a node at depth 64 is still read and one at 65 is refused.
    if (depth > kMaxTypeTreeDepth)
        return false;
    std::string type = in.ReadString();
    std::string name = in.ReadString();
    node.m_Type = type.c_str();
    node.m_Name = name.c_str();
    node.m_ByteSize = in.ReadInt32();
    node.m_Index = in.ReadInt32();
    node.m_IsArray = in.ReadInt32();
    node.m_Version = in.ReadInt32();
    node.m_MetaFlag = in.ReadUInt32();
    int32_t childCount = in.ReadInt32();
    // A count of 100 needs at least 2600 bytes left. The product is taken in 64 bits so that a
    // huge count cannot wrap and pass.
    if (in.HasFailed() || childCount < 0 || uint64_t(childCount) * kMinStoredNodeSize > in.Remaining())
        return false;
    for (int32_t i = 0; i < childCount; ++i)
        if (!ReadNode(in, node.AddChild(), depth + 1))
            return false;
    return true;
}

bool ReadTypeTree(MetadataReader& in, TypeTree& tree)
{
    tree.Clear();
    if (!ReadNode(in, tree, 0) || in.HasFailed())
    {
        // Drops the nodes read before the failure, so the caller never gets half a tree.
        tree.Clear();
        return false;
    }
    return true;
}
