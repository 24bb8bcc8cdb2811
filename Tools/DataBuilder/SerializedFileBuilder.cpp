/*
 * Makes objects tied to a place in a serialised file, and writes such objects out as that file.
 * ProduceObjectForFile gives an object the instance id of its file name and path id;
 * WriteObjectsToSerializedFile later turns that id back into the path id. The persistent manager
 * holds this mapping, so both need it to exist. Objects are first serialised to memory between
 * BeginWritingFile and EndWritingFile, and the output file is written at the end.
 */
#include "Tools/DataBuilder/SerializedFileBuilder.h"

#include <set>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CacheReaderBase.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/SerializedFileWriter.h"
#include "Runtime/Core/Serialize/TransferFlags.h"
#include "Runtime/Player/Serialize/PersistentManager.h"

Object* ProduceObjectForFile(int classID, const std::string& fileName, int pathID)
{
    PersistentManager* manager = GetPersistentManagerInstance();
    if (!manager)
        return nullptr;
    int32_t id = manager->InstanceIDForPath(fileName, pathID);
    // Asking twice for the same place gives the same object, not a second one under its id. An id
    // already held by another class gives null.
    if (Object* existing = FindObjectLocked(id))
        return existing->GetClassID() == classID ? existing : nullptr;
    // A new object starts from its class's defaults, as objects made at run
    // time do; the description then sets fields on top.
    Object* object = CreateObjectFromClassID(classID, id, kMemBaseObject, kCreateObjectDefault);
    if (object)
        object->Reset();
    return object;
}

bool WriteObjectsToSerializedFile(const std::string& fileName, const std::string& outputPath,
                                  const std::vector<Object*>& objects, const SerializedFileBuildOptions& options,
                                  const std::vector<RawSerializedObject>& raw)
{
    PersistentManager* manager = GetPersistentManagerInstance();
    if (!manager)
    {
        ErrorString("No persistent manager to write '" + fileName + "' with");
        return false;
    }
    // The index is compared with each object's own file below, so the name must be the one the
    // objects were produced with.
    int32_t fileIndex = manager->InsertPathName(fileName, true);
    SerializedFileWriter writer(options.bigEndian);
    std::vector<FileIdentifier> externals;
    std::set<int> describedClasses;
    bool ok = true;

    // The manager is given the externals list for the span of the pass, so it is read only after
    // EndWritingFile.
    manager->BeginWritingFile(fileIndex, &externals);
    for (Object* object : objects)
    {
        int32_t objectFile = -1, pathID = 0;
        if (!object || !manager->InstanceIDToGlobalFileAndPath(object->GetInstanceID(), objectFile, pathID) ||
            objectFile != fileIndex)
        {
            ErrorString("An object written into '" + fileName + "' does not belong to that file");
            ok = false;
            // Leaves the loop instead of returning, so that EndWritingFile still closes the pass.
            break;
        }
        dynamic_array<uint8_t> bytes(kMemSerialization);
        WriteObjectToVector(*object, bytes, kTransferFileRefs);
        writer.AddObject(pathID, object->GetClassID(), bytes.data(), bytes.size());
        // insert reports true just for the first object of a class, so three textures add one type
        // tree.
        if (options.withTypeTrees && describedClasses.insert(object->GetClassID()).second)
        {
            TypeTree tree;
            GenerateTypeTree(*object, tree, 0);
            writer.AddTypeTree(object->GetClassID(), tree);
        }
    }
    for (const RawSerializedObject& object : raw)
    {
        if (!ok)
            break;
        dynamic_array<uint8_t> bytes(kMemSerialization);
        MemoryCacheWriter sink(bytes);
        CachedWriter cache(sink);
        BinaryStreamWriter stream(cache, kTransferFileRefs);
        object.write(stream);
        // The position is taken before the cache is completed, then compared with the bytes that
        // arrived: a difference means part of the object was lost.
        size_t written = cache.GetPosition();
        if (!cache.CompleteWriting() || bytes.size() != written)
        {
            ErrorString("The object " + std::to_string(object.pathID) + " of '" + fileName + "' could not be written");
            ok = false;
            break;
        }
        writer.AddObject(object.pathID, object.classID, bytes.data(), bytes.size());
    }
    manager->EndWritingFile();
    // Stops before WriteToFile, so a failed object leaves nothing written to the output path by
    // this call.
    if (!ok)
        return false;
    for (const FileIdentifier& external : externals)
        writer.AddExternal(external);
    if (!writer.WriteToFile(outputPath))
    {
        ErrorString("Could not write the serialized file " + outputPath);
        return false;
    }
    return true;
}
