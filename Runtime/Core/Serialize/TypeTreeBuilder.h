/*
 * Offers the same calls as a data-moving transfer but records layout instead of values. Transfer
 * opens a node, lets SerializeTraits describe what lies below it through the other members, and
 * closes it again. Field order in the tree is therefore the order of the Transfer calls.
 */
#pragma once

#include <cstdint>

#include "Runtime/Core/Serialize/SerializeTraits.h"
#include "Runtime/Core/Serialize/TransferFlags.h"
#include "Runtime/Core/Serialize/TypeTree.h"

// The describe pass: every visited field becomes a node of a type tree, with
// its type name, byte size (or -1 when variable), meta flags and offset.
class TypeTreeBuilder
{
public:
    TypeTreeBuilder(TypeTree& root, uint32_t options, const void* objectAddress = nullptr, size_t objectSize = 0);

    uint32_t GetFlags() const { return m_Options; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsRemapping() const { return false; }
    bool IsDescribing() const { return true; }

    void BeginNode(const char* fieldName, const char* typeName, const void* fieldAddress, uint32_t metaFlags);
    void EndNode();
    void BeginArray(const char* fieldName, const char* typeName, const void* sizeFieldAddress, uint32_t metaFlags);
    void EndArray();
    void SetVersion(int version);
    void Align();
    void SetByteSize(int32_t size);
    TypeTree* GetCurrentNode() { return m_Current; }
    // Bytes without a type: an array "TypelessData" of "UInt8", aligned after.
    void VisitTypelessData(uint32_t length, const char* fieldName, uint32_t metaFlags);
    void ClearBlobFlag() { m_HasTypelessData = false; }
    bool HasTypelessData() const { return m_HasTypelessData; }

    template <class T> void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        // The address serves to work out the offset and is kept in the node. The size starts at 0
        // and is then set by TransferBasicData or summed from the children.
        BeginNode(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndNode();
    }

    // Sets the size of the node that Transfer has just opened, so it must run between BeginNode
    // and EndNode.
    template <class T> void TransferBasicData(T&) { SetByteSize(int32_t(sizeof(T))); }

    template <class S> void TransferString(S&)
    {
        BeginArray("Array", "Array", nullptr, kMetaInner);
        // Stands in for any character: its type is described, and its address lies outside the
        // object, so no offset is recorded.
        char c = 0;
        Transfer(c, "data");
        EndArray();
        Align();
    }

    template <class C> void TransferSTLStyleArray(C&)
    {
        BeginArray("Array", "Array", nullptr, 0);
        // A fresh element is described rather than a stored one, so an empty container yields the
        // same layout as a full one.
        typename C::value_type element{};
        Transfer(element, "data");
        EndArray();
        if (IsByteSizedBasicType<typename C::value_type>::value)
            Align();
    }

    // A reference: the two halves of its file-local form.
    void TransferPPtr(int32_t&)
    {
        int32_t fileID = 0, pathID = 0;
        Transfer(fileID, "m_FileID", kMetaInner);
        Transfer(pathID, "m_PathID", kMetaInner);
    }

private:
    // Held by reference: the tree must outlive the builder.
    TypeTree& m_Root;
    // Null before the first BeginNode and again once the root has ended.
    TypeTree* m_Current = nullptr;
    uint32_t m_Options;
    const char* m_ObjectAddress;
    size_t m_ObjectSize;
    int32_t m_IndexCounter = 0;
    bool m_HasTypelessData = false;
};
