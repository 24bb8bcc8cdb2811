/*
 * Turns nested begin and end calls into a type tree. m_Current is the open node: BeginNode goes
 * down to a new child, and EndNode climbs back to the father, passing size and alignment up as it
 * goes. Calls must pair up, since a BeginNode with nothing open clears the root and starts it
 * afresh.
 */
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

TypeTreeBuilder::TypeTreeBuilder(TypeTree& root, uint32_t options, const void* objectAddress, size_t objectSize)
    : m_Root(root), m_Options(options), m_ObjectAddress(static_cast<const char*>(objectAddress)),
      m_ObjectSize(objectAddress ? objectSize : 0)
{
}

void TypeTreeBuilder::BeginNode(const char* fieldName, const char* typeName, const void* fieldAddress,
                                uint32_t metaFlags)
{
    TypeTree* node;
    if (!m_Current)
    {
        m_Root.Clear();
        node = &m_Root;
        node->m_MetaFlag = metaFlags;
    }
    else
    {
        node = &m_Current->AddChild();
        // Flags are inherited downwards, except kMetaChildAligns, which EndNode and Align pass the
        // other way, from child to father.
        node->m_MetaFlag = (m_Current->m_MetaFlag | metaFlags) & ~uint32_t(kMetaChildAligns);
    }
    node->m_Name = fieldName;
    node->m_Type = typeName;
    node->m_ByteSize = 0;
    // A skipped node uses up no number, so the numbered nodes stay consecutive.
    if ((node->m_MetaFlag & kMetaUnindexed) && (m_Options & kTransferSkipUnindexed))
        node->m_Index = -1;
    else
        node->m_Index = m_IndexCounter++;

    const char* field = static_cast<const char*>(fieldAddress);
    // In a 16-byte object a field 12 bytes in gets offset 12; an address 16 bytes in, or a local
    // variable's, leaves the offset at -1.
    if (field && m_ObjectAddress && field >= m_ObjectAddress && size_t(field - m_ObjectAddress) < m_ObjectSize)
        node->m_ByteOffset = int32_t(field - m_ObjectAddress);
    node->m_DirectPtr = const_cast<void*>(fieldAddress);
    m_Current = node;
}

void TypeTreeBuilder::EndNode()
{
    TypeTree* child = m_Current;
    TypeTree* father = child->m_Father;
    m_Current = father;
    if (!father)
        return;
    // Sizes 4 and 8 add up to 12, but one variable child makes the father -1, and later children
    // cannot undo that.
    if (child->m_ByteSize == -1)
        father->m_ByteSize = -1;
    else if (father->m_ByteSize != -1)
        father->m_ByteSize += child->m_ByteSize;
    if (child->m_MetaFlag & kMetaChildAligns)
        father->m_MetaFlag |= kMetaChildAligns;
}

void TypeTreeBuilder::BeginArray(const char* fieldName, const char* typeName, const void* sizeFieldAddress,
                                 uint32_t metaFlags)
{
    BeginNode(fieldName, typeName, nullptr, metaFlags);
    m_Current->m_IsArray = 1;
    BeginNode("size", "int", sizeFieldAddress, 0);
    m_Current->m_ByteSize = 4;
    EndNode();
}

void TypeTreeBuilder::EndArray()
{
    // Replaces the sum of count and one element, because the number of elements varies; EndNode
    // then spreads the -1 to the ancestors.
    m_Current->m_ByteSize = -1;
    EndNode();
}

void TypeTreeBuilder::SetVersion(int version)
{
    if (m_Current)
        m_Current->m_Version = version;
}

void TypeTreeBuilder::Align()
{
    // The flag goes on the last child added, so call this after that child has ended. Padding is
    // not counted in m_ByteSize.
    if (m_Current && !m_Current->m_Children.empty())
    {
        m_Current->m_Children.back().m_MetaFlag |= kMetaAlignAfter;
        m_Current->m_MetaFlag |= kMetaChildAligns;
    }
}

void TypeTreeBuilder::SetByteSize(int32_t size)
{
    if (m_Current)
        m_Current->m_ByteSize = size;
}

void TypeTreeBuilder::VisitTypelessData(uint32_t, const char* fieldName, uint32_t metaFlags)
{
    BeginArray(fieldName, "TypelessData", nullptr, metaFlags);
    BeginNode("data", "UInt8", nullptr, 0);
    SetByteSize(1);
    EndNode();
    m_HasTypelessData = true;
    EndArray();
    Align();
}
