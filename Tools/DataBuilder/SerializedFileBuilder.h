#pragma once

#include <functional>
#include <string>
#include <vector>

class Object;
class BinaryStreamWriter;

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
//
// `raw` objects are written by their own functions instead of a live
// object's pass: their bytes are the fields of a class the builder cannot
// make live (a script object whose class only the managed runtime knows).
// They are written in the same file pass, so the references they write
// become file references like those of live objects; they carry no type tree.
struct RawSerializedObject
{
    int pathID = 0;
    int classID = 0;
    std::function<void(BinaryStreamWriter&)> write;
};
bool WriteObjectsToSerializedFile(const std::string& fileName, const std::string& outputPath,
                                  const std::vector<Object*>& objects,
                                  const SerializedFileBuildOptions& options = SerializedFileBuildOptions(),
                                  const std::vector<RawSerializedObject>& raw = {});

// Makes an object of a class with the instance id of (fileName, pathID).
Object* ProduceObjectForFile(int classID, const std::string& fileName, int pathID);

// The same for an engine class the caller fills through its own type: none
// when the class id makes an object of another type (a test binary's
// stand-in registered under the engine's id), which the caller's writes
// would overrun.
template <class T>
T* ProduceEngineObjectForFile(const std::string& fileName, int pathID)
{
    return dynamic_cast<T*>(ProduceObjectForFile(T::GetClassIDStatic(), fileName, pathID));
}
