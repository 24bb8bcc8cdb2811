#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"

// What the scripting bridge uses of the engine's object model: instance ids,
// the object table and its lock, the class registry, and the managed-object
// link that every engine object carries. The one implementation forwards to
// the engine's object table and class registry (Runtime/Core/BaseClasses).
class Object;
typedef Object NativeObject;

// What the script registry reads of a MonoScript.
struct ScriptIdentity
{
    std::string className;
    std::string ns;
    std::string assemblyName;
    ScriptingClassPtr klass = nullptr; // the class of its script cache
};

class IScriptingObjectModel
{
public:
    virtual ~IScriptingObjectModel() {}

    // The object of an id, loading a positive id from its file when needed;
    // null for 0 and for unknown run-time ids.
    virtual NativeObject* ObjectFromInstanceID(int instanceID) = 0;
    virtual int GetInstanceID(NativeObject* object) = 0;
    virtual int GetClassID(NativeObject* object) = 0;

    // The managed wrapper linked to the object, or null.
    virtual ScriptingObjectPtr GetCachedScriptingObject(NativeObject* object) = 0;
    // With a wrapper: keep it alive through a new pinned GC handle and store
    // handle and reference in the object. With null: clear the old wrapper's
    // cached native pointer, free the handle and clear both fields.
    virtual void SetCachedScriptingObject(NativeObject* object, ScriptingObjectPtr managed) = 0;

    virtual void LockObjectTable() = 0;
    virtual void UnlockObjectTable() = 0;

    // Instance ids of all live objects whose class is or derives from classID.
    virtual void FindObjectIDsOfClass(int classID, std::vector<int>& ids) = 0;

    // Class registry.
    virtual bool IsDerivedFrom(int classID, int baseClassID) = 0;
    virtual void FindDerivedClassIDs(int baseClassID, std::vector<int>& ids) = 0;
    virtual std::string ClassIDToName(int classID) = 0;
    virtual int ClassIDFromName(const std::string& name) = 0;
    virtual int GetSuperClassID(int classID) = 0;

    // The MonoScript of an instance id (loaded when needed); false when the
    // id resolves to no script.
    virtual bool GetScriptIdentity(int scriptInstanceID, ScriptIdentity& identity) = 0;
};

// The engine's object model as the bridge sees it; never null.
IScriptingObjectModel* GetScriptingObjectModel();

// Installs the managed-object link hooks of the engine's objects (pinning a
// wrapper, freeing its handle, clearing its cached native pointer); the
// runtime start-up calls it.
void InstallManagedObjectLinkHooks();

// Engine class ids the bridge refers to.
enum
{
    kClassIDObject = 0,
    kClassIDGameObject = 1,
    kClassIDComponent = 2,
    kClassIDGlobalGameManager = 6,
    kClassIDTextAsset = 49,
    kClassIDMonoBehaviour = 114,
    kClassIDMonoScript = 115,
    kClassIDMonoManager = 116
};

// Scoped object-table lock.
class ScriptingObjectTableLock
{
public:
    ScriptingObjectTableLock();
    ~ScriptingObjectTableLock();
    ScriptingObjectTableLock(const ScriptingObjectTableLock&) = delete;
    ScriptingObjectTableLock& operator=(const ScriptingObjectTableLock&) = delete;

private:
    IScriptingObjectModel* m_Model;
};
