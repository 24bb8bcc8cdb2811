/*
 * Pads the written stream, turns object references into stored pairs, checks lengths and resource
 * ranges while reading, and hands references to a functor. The reader and writer work through the
 * cache they hold, and a bad count marks that cache as failed, which later count checks then see.
 * The remapper keeps a stack of meta flags, pushed and popped in pairs around the references they
 * apply to.
 */
#include <string>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"

static size_t PaddingTo4(size_t position)
{
    // The outer mask turns 4 into 0 at an aligned position: 8 gives (4 - 0) & 3 = 0, while 5 gives
    // (4 - 1) & 3 = 3.
    return (4 - (position & 3)) & 3;
}

void BinaryStreamWriter::Align()
{
    static const uint8_t zeros[4] = {0, 0, 0, 0};
    m_Cache.Write(zeros, PaddingTo4(m_Cache.GetPosition()));
}

void BinaryStreamWriter::TransferPPtr(int32_t& instanceID)
{
    if (m_Options & kTransferFileRefs)
    {
        LocalSerializedObjectIdentifier local = InstanceIDToFileAndPathID(instanceID);
        m_Cache.WriteInt32(local.fileID);
        m_Cache.WriteInt32(local.pathID);
    }
    else
    {
        m_Cache.WriteInt32(instanceID);
        // A zero second word keeps a reference two words long in either form.
        m_Cache.WriteInt32(0);
    }
}

int32_t BinaryStreamReader::TranslateFileReference(int32_t fileID, int32_t pathID)
{
    return FileAndPathIDToInstanceID(fileID, pathID);
}

size_t MinimumStreamSize(const TypeTree& node)
{
    if (node.m_ByteSize >= 0)
        return size_t(node.m_ByteSize);
    // An empty array still stores its count, so 4 is the least it takes.
    if (node.m_IsArray)
        return 4;
    size_t total = 0;
    for (const TypeTree& child : node.m_Children)
        total += MinimumStreamSize(child);
    return total;
}

bool BinaryStreamReader::CheckCount(int32_t count, size_t minElementSize, const char* what)
{
    if (m_Cache.HasFailed())
        return false;
    // A negative count is rejected before the cast would make it huge. Five elements of at least 4
    // bytes need 20, so 19 remaining bytes fail.
    if (count >= 0 && size_t(count) * minElementSize <= m_Cache.GetRemaining())
        return true;
    ErrorString(std::string("Corrupt ") + what + " length " + std::to_string(count) + " in '" + m_Cache.GetPathName() +
                "' at position " + std::to_string(m_Cache.GetPosition()) + " (" +
                std::to_string(m_Cache.GetRemaining()) + " bytes left)");
    m_Cache.MarkFailed();
    return false;
}

const uint8_t* BinaryStreamReader::GetResourceImageData(uint32_t offset, uint32_t size)
{
    const uint8_t* image = m_Cache.GetResourceImage();
    if (!image || size_t(offset) + size > m_Cache.GetResourceImageSize())
    {
        ErrorString(std::string("Resource image for '") + m_Cache.GetPathName() + "' couldn't be loaded!");
        return nullptr;
    }
    return image + offset;
}

ReferenceRemapper::ReferenceRemapper(uint32_t options, bool writeBack)
    : m_Options(options), m_MetaFlagStack(kMemSerialization), m_WriteBack(writeBack)
{
    m_MetaFlagStack.push_back(0);
}

void ReferenceRemapper::PushMetaFlags(uint32_t flags)
{
    // Flags add up with nesting: from 0, pushing 1 and then 2 gives 3, and one pop returns to 1.
    m_MetaFlags |= flags;
    m_MetaFlagStack.push_back(m_MetaFlags);
}

void ReferenceRemapper::PopMetaFlags()
{
    // The constructor's 0 entry is never popped, so back() stays valid.
    if (m_MetaFlagStack.size() > 1)
        m_MetaFlagStack.pop_back();
    m_MetaFlags = m_MetaFlagStack.back();
}

void ReferenceRemapper::TransferPPtr(int32_t& instanceID)
{
    if (!m_Functor)
        return;
    int32_t newID = m_Functor->GenerateInstanceID(instanceID, m_MetaFlags);
    if (m_WriteBack)
        instanceID = newID;
}
