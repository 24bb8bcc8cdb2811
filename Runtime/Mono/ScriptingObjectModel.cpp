/*
 * Answers the scripting bridge's questions about engine objects by forwarding them to the object
 * table, the class registry and the objects themselves. One instance without state of its own
 * serves all callers, and the scoped lock works through it too. The hooks at the end serve the
 * opposite direction: they give engine objects the functions to pin, free and unlink their managed
 * wrappers.
 */
#include "Runtime/Mono/ScriptingObjectModel.h"

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// Forwards every question to the engine's object table and class registry.
class EngineScriptingObjectModel : public IScriptingObjectModel
{
public:
    NativeObject* ObjectFromInstanceID(int instanceID) override
    {
        // The leading :: selects the engine's function; without it the name would find this
        // method, which would call itself.
        return instanceID == 0 ? nullptr : ::ObjectFromInstanceID(instanceID);
    }
    int GetInstanceID(NativeObject* object) override { return object->GetInstanceID(); }
    int GetClassID(NativeObject* object) override { return object->GetClassID(); }
    ScriptingObjectPtr GetCachedScriptingObject(NativeObject* object) override
    {
        return (ScriptingObjectPtr)object->GetManagedObject();
    }
    void SetCachedScriptingObject(NativeObject* object, ScriptingObjectPtr managed) override
    {
        object->SetManagedObject(managed);
    }
    void LockObjectTable() override { ::LockObjectTable(); }
    void UnlockObjectTable() override { ::UnlockObjectTable(); }
    void FindObjectIDsOfClass(int classID, std::vector<int>& ids) override
    {
        // The engine fills its own array type, so the ids are copied over; they are appended to
        // what the caller's vector already holds.
        dynamic_array<int32_t> found(kMemTempAlloc);
        ::FindObjectIDsOfClass(classID, &found, true);
        ids.insert(ids.end(), found.begin(), found.end());
    }
    bool IsDerivedFrom(int classID, int baseClassID) override { return ::IsDerivedFrom(classID, baseClassID); }
    void FindDerivedClassIDs(int baseClassID, std::vector<int>& ids) override
    {
        ::FindDerivedClassIDs(baseClassID, ids, false);
    }
    std::string ClassIDToName(int classID) override { return ::ClassIDToName(classID).c_str(); }
    int ClassIDFromName(const std::string& name) override { return ::ClassIDFromCString(name.c_str()); }
    int GetSuperClassID(int classID) override
    {
        int base = BaseClassIDOf(classID);
        // A negative base id becomes 0, which is kClassIDObject, so callers never see a negative
        // id.
        return base < 0 ? 0 : base;
    }
    bool GetScriptIdentity(int scriptInstanceID, ScriptIdentity& identity) override
    {
        MonoScript* script = CastToClass<MonoScript>(ObjectFromInstanceID(scriptInstanceID));
        if (!script)
            return false;
        // Written only once a script was found; on false the caller's identity is left as it was.
        identity.className = script->GetScriptClassName();
        identity.ns = script->GetNamespace();
        identity.assemblyName = script->GetAssemblyName();
        identity.klass = script->GetClass();
        return true;
    }
};

EngineScriptingObjectModel s_Model;

uint32_t PinManagedObject(void* managed)
{
    // The handle pins, so the wrapper neither moves nor dies while the engine object refers to it.
    return (uint32_t)ScriptingGCHandleNew((ScriptingObjectPtr)managed);
}

void ReleaseManagedHandle(uint32_t handle)
{
    ScriptingGCHandleRelease((ScriptingGCHandle)handle);
}

void ClearCachedNativePointer(void* managed)
{
    SetCachedNativePointer((ScriptingObjectPtr)managed, nullptr);
}

// Filled by position, so the order must follow the members of ManagedObjectLinkHooks.
const ManagedObjectLinkHooks kLinkHooks = {&PinManagedObject, &ReleaseManagedHandle, &ClearCachedNativePointer};
} // namespace

IScriptingObjectModel* GetScriptingObjectModel()
{
    return &s_Model;
}

void InstallManagedObjectLinkHooks()
{
    SetManagedObjectLinkHooks(&kLinkHooks);
}

ScriptingObjectTableLock::ScriptingObjectTableLock() : m_Model(&s_Model)
{
    // Released by the destructor, so an early return in the guarded scope still unlocks the table.
    m_Model->LockObjectTable();
}

ScriptingObjectTableLock::~ScriptingObjectTableLock()
{
    m_Model->UnlockObjectTable();
}
