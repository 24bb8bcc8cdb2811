#pragma once

#include <string>
#include <vector>

class Object;

struct SerializedFileBuildOptions
{
    bool bigEndian = false;
    // Stores the type tree of every class of the file beside the objects.
    bool withTypeTrees = false;
};

// Writes live objects into a serialised file through the engine's own write
// pass. `fileName` is the file's name inside the data folder (as the other
// files refer to it); every object must carry the instance id that the
// persistent manager handed out for (fileName, path id), see
// PersistentManager::InstanceIDForPath. References to objects of other
// files become externals of this file. False (with a message) on failure.
bool WriteObjectsToSerializedFile(const std::string& fileName, const std::string& outputPath,
                                  const std::vector<Object*>& objects,
                                  const SerializedFileBuildOptions& options = SerializedFileBuildOptions());

// Makes an object of a class with the instance id of (fileName, pathID).
Object* ProduceObjectForFile(int classID, const std::string& fileName, int pathID);
