/*
 * Writes an object to a byte array, reads one back, copies between objects by doing both, and
 * gathers ids by walking references. The copy passes its data through a temporary array, with the
 * same options on both sides. The collector is the functor the remapper calls for a reference, and
 * it starts a new remapping walk on each object it newly finds, with one shared set of ids marking
 * what was visited.
 */
#include "Runtime/Core/Serialize/SerializeUtility.h"

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CacheReaderBase.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

void WriteObjectToVector(Object& object, dynamic_array<uint8_t>& bytes, uint32_t options)
{
    bytes = dynamic_array<uint8_t>(bytes.label());
    MemoryCacheWriter sink(bytes);
    CachedWriter cache(sink);
    BinaryStreamWriter writer(cache, options, BinaryStreamWriter::kBuildTargetMemory);
    object.WriteBinary(writer);
    size_t written = cache.GetPosition();
    // CompleteWriting runs first in this test, so the array's size is compared only after the
    // writer has finished.
    if (!cache.CompleteWriting() || bytes.size() != written)
        ErrorString("Error while writing serialized data.");
}

bool ReadObjectFromVector(Object& object, const dynamic_array<uint8_t>& bytes, uint32_t options)
{
    CachedReader cache(bytes.data(), bytes.size(), "MemoryStream");
    BinaryStreamReader reader(cache, options);
    object.ReadBinary(reader);
    // The object has already been read into by now, so false does not mean that it is unchanged.
    if (cache.HasFailed())
    {
        ErrorString("Error while reading serialized data.");
        return false;
    }
    return true;
}

bool CopyObjectBySerialization(Object& source, Object& destination)
{
    if (source.GetClassID() != destination.GetClassID())
    {
        ErrorString("Source and Destination Types do not match");
        return false;
    }
    // Script behaviours with one class id can have different fields, so equal ids are not enough
    // and the two layouts are compared.
    if (source.IsScriptBehaviour())
    {
        TypeTree a, b;
        GenerateTypeTree(source, a, kTransferCopy);
        GenerateTypeTree(destination, b, kTransferCopy);
        if (!TypeTreesEqual(a, b))
        {
            ErrorString("Source and Destination Types do not match");
            return false;
        }
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(source, bytes, kTransferCopy);
    ReadObjectFromVector(destination, bytes, kTransferCopy);
    destination.PostLoad(4);
    return true;
}

int32_t IDCollectorFunctor::GenerateInstanceID(int32_t id, uint32_t metaFlags)
{
    if (!(metaFlags & kMetaStrongReference) || id == 0 || m_IDs.count(id))
        return id;
    Object* object = ObjectFromInstanceID(id);
    if (!object)
        return id;
    // Added before the walk goes deeper: when two objects refer to each other, the return to the
    // first finds its id and stops.
    m_IDs.insert(id);
    ReferenceRemapper remapper(0, false);
    remapper.SetGenerateIDFunctor(this);
    object->RemapReferences(remapper);
    return id;
}

void CollectReferencedObjects(Object& object, std::set<int32_t>& ids)
{
    IDCollectorFunctor collector(ids);
    // The strong flag gets the start past the functor's own filter. An id already in the set
    // counts as visited, so its references are not followed again.
    collector.GenerateInstanceID(object.GetInstanceID(), kMetaStrongReference);
}
