#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjectModel.h"
#include "Runtime/Mono/ScriptingUtility.h"

// A small object model for the bridge's tests: a class registry, an object
// table and the managed-object link, as the engine's object model provides
// them.
class NativeObject
{
public:
    int instanceID = 0;
    int classID = 0;
    ScriptingGCHandle handle = 0;
    ScriptingObjectPtr managed = nullptr; // pinned by handle
};

class TestObjectModel : public IScriptingObjectModel
{
public:
    TestObjectModel();

    NativeObject* CreateObject(int classID);
    void DestroyObject(NativeObject* object);

    NativeObject* ObjectFromInstanceID(int instanceID) override;
    int GetInstanceID(NativeObject* object) override { return object->instanceID; }
    int GetClassID(NativeObject* object) override { return object->classID; }
    ScriptingObjectPtr GetCachedScriptingObject(NativeObject* object) override { return object->managed; }
    void SetCachedScriptingObject(NativeObject* object, ScriptingObjectPtr managed) override;
    void LockObjectTable() override { ++lockDepth; }
    void UnlockObjectTable() override { --lockDepth; }
    void FindObjectIDsOfClass(int classID, std::vector<int>& ids) override;
    bool IsDerivedFrom(int classID, int baseClassID) override;
    void FindDerivedClassIDs(int baseClassID, std::vector<int>& ids) override;
    std::string ClassIDToName(int classID) override;
    int ClassIDFromName(const std::string& name) override;
    int GetSuperClassID(int classID) override;
    bool GetScriptIdentity(int scriptInstanceID, ScriptIdentity& identity) override;

    std::map<int, std::pair<std::string, int>> classes; // id -> (name, base)
    std::map<int, NativeObject*> objects;
    std::map<int, ScriptIdentity> scripts;
    int lockDepth = 0;
    int nextInstanceID = -2;
};

struct ScriptingTestWorld
{
    TestObjectModel model;
    MonoManager* manager = nullptr;
    std::string dataFolder;
    std::string startupLog; // console output of runtime start and assembly loading
};

ScriptingTestWorld& World();

// Captures console output (log entries included) while alive.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    const std::string& Text();

private:
    std::string m_Text;
    bool m_Done = false;
};

// Runs a static method of the test scripts and converts its result.
ScriptingObjectPtr CallStatic(const char* className, const char* methodName, ScriptingArgumentList* arguments = nullptr,
                              ScriptingExceptionPtr* exception = nullptr);
std::string CallStaticString(const char* className, const char* methodName, ScriptingArgumentList* arguments = nullptr);
ScriptingClassPtr TestClass(const char* name, const char* ns = "KorvaTests");
int UnboxInt(ScriptingObjectPtr boxed);
int CountOccurrences(const std::string& text, const std::string& what);
