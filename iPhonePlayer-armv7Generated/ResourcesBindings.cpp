// The native halves of the managed Resources (assets by path from the
// resources index, the built-in resources, unloading) and of the
// ScriptableObject calls beyond the scripting bridge's own.

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
const int kGameObjectClassID = 1;

// The managed class of a non-null Type; null raises "(null)".
ScriptingClassPtr RequireClassOfType(ScriptingObjectPtr type)
{
    return GetClassOfTypeObject((ScriptingTypeObjectPtr)RequireNonNull(type));
}

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        c = ToLowerAscii(c);
    return text;
}

// A resource entry's object (loaded with what it depends on) as the type
// asks: its wrapper when that is of the type, else a game object's
// component of the type; null when neither.
ScriptingObjectPtr ResourceOfClass(ResourceManager& resources, int32_t instanceID, ScriptingClassPtr klass)
{
    Object* object = ObjectFromInstanceID(instanceID);
    if (!object)
        return nullptr;
    resources.PreloadDependencies(instanceID);
    ScriptingObjectPtr wrapper = GetOrCreateManagedWrapper(object);
    if (!wrapper)
        return nullptr;
    if (IsScriptingSubclassOf(GetManagedObjectClass(wrapper), klass))
        return wrapper;
    if (object->IsDerivedFrom(kGameObjectClassID))
        return GetComponentOfClass(*static_cast<Korva::GameObject*>(object), klass);
    return nullptr;
}

// Whether a stored (lower-case) path lies at or under the folder path.
bool IsUnderFolder(const std::string& key, const std::string& folder)
{
    if (key.size() < folder.size() || CompareCaseInsensitive(key.substr(0, folder.size()), folder) != 0)
        return false;
    return key.size() == folder.size() || folder.empty() || key[folder.size()] == '/' || folder.back() == '/';
}

ScriptingArrayPtr ObjectArray(const std::vector<ScriptingObjectPtr>& objects)
{
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetClassForClassID(0), objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        SetScriptingArrayElementObject(array, i, objects[i]);
    return array;
}

ScriptingArrayPtr Resources_FindObjectsOfTypeAll(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(GetClassOfTypeObject((ScriptingTypeObjectPtr)type), 2);
}

ScriptingObjectPtr Resources_Load(ScriptingStringPtr path, ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = RequireClassOfType(type);
    const std::string key = LowerAscii(ScriptingStringToStdString(path));
    ResourceManager* resources = GetResourceManager();
    if (!resources)
        return nullptr;
    ResourceManager::range entries = resources->FindPath(key);
    // The entries are copied first: loading a resource may add to the index.
    std::vector<int32_t> ids;
    for (ResourceManager::iterator it = entries.first; it != entries.second; ++it)
        ids.push_back(it->second.GetInstanceID());
    for (int32_t id : ids)
        if (ScriptingObjectPtr result = ResourceOfClass(*resources, id, klass))
            return result;
    return nullptr;
}

ScriptingArrayPtr Resources_LoadAll(ScriptingStringPtr path, ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = RequireClassOfType(type);
    const std::string folder = LowerAscii(ScriptingStringToStdString(path));
    std::vector<ScriptingObjectPtr> found;
    if (ResourceManager* resources = GetResourceManager())
    {
        std::vector<int32_t> ids;
        ResourceManager::range all = resources->GetAll();
        for (ResourceManager::iterator it = all.first; it != all.second; ++it)
            if (IsUnderFolder(std::string(it->first.c_str()), folder))
                ids.push_back(it->second.GetInstanceID());
        // Every wrapper is held by its engine object's pinned link, so the
        // addresses kept here stay valid while the array is made.
        for (int32_t id : ids)
            if (ScriptingObjectPtr result = ResourceOfClass(*resources, id, klass))
                found.push_back(result);
    }
    return ObjectArray(found);
}

ScriptingObjectPtr Resources_GetBuiltinResource(ScriptingObjectPtr type, ScriptingStringPtr path)
{
    ScriptingClassPtr klass = RequireClassOfType(type);
    const std::string name = ScriptingStringToStdString(path);
    if (name.empty())
        RaiseArgumentException("Invalid path");
    const int classID = GetMonoManager().GetClassIDForClass(klass);
    if (classID < 0)
        return nullptr;
    Object* object = GetBuiltinResourceManager().GetResource(classID, name);
    ScriptingObjectPtr wrapper = object ? GetOrCreateManagedWrapper(object) : nullptr;
    return wrapper && IsScriptingSubclassOf(GetManagedObjectClass(wrapper), klass) ? wrapper : nullptr;
}

ScriptingObjectPtr Resources_LoadAssetAtPath(ScriptingStringPtr, ScriptingObjectPtr)
{
    return nullptr;
}

// An asset read from a file leaves memory and is read again on its next
// use. An object made at run time has no file to come back from, so it is
// left alone rather than lost.
void Resources_UnloadAsset(ScriptingObjectPtr asset)
{
    Object* object = ScriptingObjectToObject(asset, 0);
    if (!object || !object->IsPersistent())
        return;
    const int32_t id = object->GetInstanceID();
    DestroyObjectsByInstanceID(&id, 1);
}

ScriptingObjectPtr Resources_UnloadUnusedAssets()
{
    return WrapAsyncOperation(CreateUnloadUnusedAssetsOperation());
}

void ScriptableObject_INTERNAL_CALL_SetDirty(ScriptingObjectPtr self)
{
    ScriptingObjectToObjectOrThrow(self, 0);
}
} // namespace

void RegisterResourcesInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Resources::FindObjectsOfTypeAll", Resources_FindObjectsOfTypeAll);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Resources::Load", Resources_Load);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Resources::LoadAll", Resources_LoadAll);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Resources::GetBuiltinResource", Resources_GetBuiltinResource);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Resources::LoadAssetAtPath", Resources_LoadAssetAtPath);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Resources::UnloadAsset", Resources_UnloadAsset);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Resources::UnloadUnusedAssets", Resources_UnloadUnusedAssets);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.ScriptableObject::INTERNAL_CALL_SetDirty",
                                     ScriptableObject_INTERNAL_CALL_SetDirty);
}
