/*
 * Gathers objects, type trees and externals in memory and lays them out as one file image. Objects
 * and type trees are kept as byte copies from the moment they are added, so the layout only has to
 * order, place and copy them. The layout changes no member, so it can be repeated after more has
 * been added, and storing to disk goes through the same buffer. Byte order is fixed at
 * construction because a tree is encoded when added and the rest of the metadata later, and both
 * must agree.
 */
#include "Runtime/Core/Serialize/SerializedFileWriter.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/MetadataBytes.h"
#include "Runtime/Core/Serialize/TypeTreeIO.h"

void SerializedFileWriter::AddObject(int32_t pathID, int32_t classID, const uint8_t* data, size_t size, int32_t typeID)
{
    PendingObject object;
    object.pathID = pathID;
    object.classID = classID;
    // A negative type id, the default, takes the class id: class 4 added without one is stored
    // with type 4.
    object.typeID = typeID < 0 ? classID : typeID;
    object.bytes.assign(data, data + size);
    m_Objects.push_back(std::move(object));
}

void SerializedFileWriter::AddTypeTree(int32_t classID, const TypeTree& tree)
{
    std::vector<uint8_t> stored;
    MetadataWriter out(stored, m_BigEndian);
    WriteTypeTree(tree, out);
    m_TypeTrees.emplace_back(classID, std::move(stored));
}

static size_t RoundUp(size_t value, size_t alignment)
{
    // Holds only for a power-of-two alignment, since the mask clears low bits: 13 to 8 gives 20 &
    // ~7 = 16, and 16 stays 16.
    return (value + alignment - 1) & ~(alignment - 1);
}

void SerializedFileWriter::WriteToBuffer(std::vector<uint8_t>& out) const
{
    std::vector<const PendingObject*> objects;
    for (const PendingObject& object : m_Objects)
        objects.push_back(&object);
    std::sort(objects.begin(), objects.end(),
              [](const PendingObject* a, const PendingObject* b) { return a->pathID < b->pathID; });

    // Object placement relative to the data offset.
    std::vector<uint32_t> starts;
    size_t dataSize = 0;
    for (const PendingObject* object : objects)
    {
        // Rounding before an object is placed leaves no padding after the last: sizes 5 and 3
        // start at 0 and 8, and dataSize ends at 11.
        dataSize = RoundUp(dataSize, 8);
        starts.push_back(uint32_t(dataSize));
        dataSize += object->bytes.size();
    }

    std::vector<uint8_t> metadata;
    MetadataWriter meta(metadata, m_BigEndian);
    meta.WriteString(m_EngineVersion);
    meta.WriteInt32(m_BuildTarget);
    meta.WriteInt32(int32_t(m_TypeTrees.size()));
    for (const auto& tree : m_TypeTrees)
    {
        meta.WriteInt32(tree.first);
        meta.WriteBytes(tree.second.data(), tree.second.size());
    }
    meta.WriteInt32(m_LongIDs ? 1 : 0);
    meta.WriteInt32(int32_t(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const PendingObject& object = *objects[i];
        if (m_LongIDs)
        {
            // The low word comes first in a little-endian file, second in a
            // big-endian one.
            meta.WriteUInt32(m_BigEndian ? 0u : uint32_t(object.pathID));
            meta.WriteUInt32(m_BigEndian ? uint32_t(object.pathID) : 0u);
        }
        else
            meta.WriteInt32(object.pathID);
        meta.WriteInt32(int32_t(starts[i]));
        meta.WriteInt32(int32_t(object.bytes.size()));
        meta.WriteInt32(object.typeID);
        meta.WriteUInt16(uint16_t(object.classID));
        meta.WriteUInt16(0);
    }
    meta.WriteInt32(int32_t(m_Externals.size()));
    for (const FileIdentifier& external : m_Externals)
    {
        meta.WriteString("");
        for (uint32_t word : external.guid)
            meta.WriteUInt32(word);
        meta.WriteInt32(external.type);
        meta.WriteString(external.pathName);
    }
    meta.WriteString("");

    // The metadata's size is known only here, which is why its rows hold starts relative to this
    // offset. With 70 bytes of metadata, 20 + 70 = 90 rounds up to 96.
    const size_t dataOffset = RoundUp(kSerializedFileHeaderSize + metadata.size(), 16);
    const size_t fileSize = dataOffset + dataSize;

    // The zero fill provides the padding between the parts, which the copies below skip.
    out.assign(fileSize, 0);
    std::vector<uint8_t> header;
    MetadataWriter head(header, true);
    head.WriteUInt32(uint32_t(metadata.size()));
    head.WriteUInt32(uint32_t(fileSize));
    head.WriteUInt32(kSerializedFileVersion);
    head.WriteUInt32(uint32_t(dataOffset));
    // The four words above take 16 bytes, so the byte order flag lands at offset 16 and the resize
    // adds three zeros after it.
    header.push_back(m_BigEndian ? 1 : 0);
    header.resize(kSerializedFileHeaderSize, 0);
    std::copy(header.begin(), header.end(), out.begin());
    std::copy(metadata.begin(), metadata.end(), out.begin() + kSerializedFileHeaderSize);
    for (size_t i = 0; i < objects.size(); ++i)
        std::copy(objects[i]->bytes.begin(), objects[i]->bytes.end(), out.begin() + dataOffset + starts[i]);
}

bool SerializedFileWriter::WriteToFile(const std::string& path) const
{
    std::vector<uint8_t> bytes;
    WriteToBuffer(bytes);
    std::string absolute = MakeAbsolutePath(path);
    std::string temporary = absolute + ".writing";
    if (!StoreBytesAsFile(bytes.data(), bytes.size(), temporary))
    {
        // A failed store may have left part of the temporary file behind.
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), absolute.c_str()) != 0)
    {
        ErrorString("Could not move the written file into place at " + absolute);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
