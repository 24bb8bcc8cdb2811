/*
 * Finds resources through two separate indexes. ResourceManager maps lower-case paths to objects
 * and objects to their dependencies, in containers that are binary searched and so must stay
 * sorted: SortAfterRead orders them after loading, and the Add methods insert in place.
 * BuiltinResourceManager is filled by Build from a fixed table and searched by name and class. It
 * stores instance IDs only, and the object itself is resolved when GetResource asks for it.
 */
#include "Runtime/Player/Resources/ResourceManager.h"

#include <algorithm>
#include <set>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Player/Serialize/PersistentManager.h"

IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

namespace
{
// Byte-wise on the common prefix, then the shorter first.
bool PathLess(const std::pair<EngineString, PPtr<Object>>& a, const std::pair<EngineString, PPtr<Object>>& b)
{
    return a.first.compare(b.first) < 0;
}

// Orders by instance ID alone, so a search key needs no dependency list.
bool DependencyLess(const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
{
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}

// Walks the dependency graph depth first and loads what each record lists. With records 1 -> {2,
// 3} and 2 -> {1}, starting at 1 loads 2, then 1 through the record of 2, stops there because 1 is
// visited, and then loads 3, which has no record. The starting object is loaded only if something
// lists it.
void PreloadDependenciesOf(const std::vector<ResourceManager_Dependency>& records, int32_t instanceID,
                           std::set<int32_t>& visited)
{
    if (visited.count(instanceID))
        return;
    ResourceManager_Dependency key;
    key.m_Object = PPtr<Object>(instanceID);
    auto it = std::lower_bound(records.begin(), records.end(), key, DependencyLess);
    // lower_bound gives the first record that is not smaller, which may belong to another object.
    // An object without a record has nothing to preload.
    if (it == records.end() || it->m_Object.GetInstanceID() != instanceID)
        return;
    // Marked before the recursion, as otherwise two objects that depend on each other would
    // recurse without end.
    visited.insert(instanceID);
    for (const PPtr<Object>& dependency : it->m_Dependencies)
    {
        (void)static_cast<Object*>(dependency); // resolving loads it
        PreloadDependenciesOf(records, dependency.GetInstanceID(), visited);
    }
}
} // namespace

// Must run after the containers have been read and before any lookup, since an unsorted container
// makes the binary searches miss entries. The stable sort keeps entries with equal keys in the
// order they were read.
void ResourceManager::SortAfterRead()
{
    std::stable_sort(m_Container.begin(), m_Container.end(), PathLess);
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), DependencyLess);
}

// Returns a range because several objects can share one path, and an empty range when there is
// none. The comparison is by bytes, so a path with upper-case letters will not match a lower-case
// entry. The empty pointer in the key plays no part in it.
ResourceManager::range ResourceManager::FindPath(const std::string& lowerCasePath) const
{
    std::pair<EngineString, PPtr<Object>> key(EngineString(lowerCasePath.c_str(), lowerCasePath.size()),
                                              PPtr<Object>());
    return std::equal_range(m_Container.begin(), m_Container.end(), key, PathLess);
}

void ResourceManager::PreloadDependencies(int32_t instanceID)
{
    // Visited objects are remembered for this call only, so a later call walks the graph again.
    std::set<int32_t> visited;
    PreloadDependenciesOf(m_DependentAssets, instanceID, visited);
}

void ResourceManager::AddResource(const std::string& lowerCasePath, Object* object)
{
    std::pair<EngineString, PPtr<Object>> entry(EngineString(lowerCasePath.c_str(), lowerCasePath.size()),
                                                PPtr<Object>(object));
    // Inserting at the upper bound keeps the container sorted and puts the new entry behind those
    // with the same path, so they stay in the order they were added.
    m_Container.insert(std::upper_bound(m_Container.begin(), m_Container.end(), entry, PathLess), entry);
}

// All dependencies of an object belong in one call. A second record for the same object would be
// placed after the first, and PreloadDependenciesOf follows only the first one it finds.
void ResourceManager::AddDependencies(Object* object, const std::vector<Object*>& dependencies)
{
    ResourceManager_Dependency record;
    record.m_Object = PPtr<Object>(object);
    for (Object* dependency : dependencies)
        record.m_Dependencies.push_back(PPtr<Object>(dependency));
    m_DependentAssets.insert(
        std::upper_bound(m_DependentAssets.begin(), m_DependentAssets.end(), record, DependencyLess), record);
}

ResourceManager* GetResourceManager()
{
    return CastToClass<ResourceManager>(GetGameManagerOrNull(kResourceManager));
}

// ------------------------------------------------------------ built-in index

namespace
{
// The local file ID picks the object within the resource file. The class is held by name and
// turned into an ID in Build.
struct BuiltinEntryRow
{
    int32_t localFileID;
    const char* name;
    const char* className;
};

// Rows may stand in any order because Build sorts its entries. A name alone need not be unique:
// Arial.ttf appears as a Material, a Font and a Texture2D, so the class is part of the key.
const BuiltinEntryRow kBuiltinEntries[] = {
    {60, "Shadow-ScreenBlur.shader", "Shader"},
    {61, "Camera-DepthTexture.shader", "Shader"},
    {62, "Camera-DepthNormalTexture.shader", "Shader"},
    {63, "Internal-PrePassLighting.shader", "Shader"},
    {64, "Internal-PrePassCollectShadows.shader", "Shader"},
    {65, "Internal-CombineDepthNormals.shader", "Shader"},
    {66, "Internal-BlitCopy.shader", "Shader"},
    {67, "Shadow-ScreenBlurRotated.shader", "Shader"},
    {68, "Internal-Clear.shader", "Shader"},
    {102, "Internal-Flare.shader", "Shader"},
    {105, "Internal-Halo.shader", "Shader"},
    {10001, "Soft.psd", "Texture2D"},
    {9000, "Internal-GUITextureClip.shader", "Shader"},
    {9001, "Internal-GUITextureClipText.shader", "Shader"},
    {9002, "Internal-GUITexture.shader", "Shader"},
    {9003, "Internal-GUITextureBlit.shader", "Shader"},
    {10100, "Arial.ttf", "Material"},
    {10101, "Font.shader", "Shader"},
    {10102, "Arial.ttf", "Font"},
    {10103, "Arial.ttf", "Texture2D"},
    {10202, "Cube.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10210, "Quad.fbx", "Mesh"},
    {10211, "icosphere.fbx", "Mesh"},
    {10212, "icosahedron.fbx", "Mesh"},
    {10213, "pyramid.fbx", "Mesh"},
    {10200, "Sphere.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {10411, "WarningSign.psd", "Texture2D"},
    {10753, "Sprites-Default.shader", "Shader"},
    {10754, "Sprites-Default.mat", "Material"},
    {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour"},
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
    {11998, "DeveloperConsole", "MonoScript"},
    {11999, "UserAuthorizationDialog", "MonoScript"},
    {12000, "Terrain", "MonoScript"},
    {12001, "GUISkin", "MonoScript"},
};

// Before the index is built only these can be fetched.
bool IsAlwaysAllowed(const std::string& name)
{
    return name == "Internal-Halo.shader" || name == "Internal-GUITexture.shader" || name == "Normal-Diffuse.shader";
}

// Name first, then class ID, which keeps entries of the same name apart. Build and GetResource
// must share this order for the search to work.
bool EntryLess(const BuiltinResourceManager::Entry& a, const BuiltinResourceManager::Entry& b)
{
    int order = a.name.compare(b.name);
    return order != 0 ? order < 0 : a.classID < b.classID;
}
} // namespace

// Starts from an empty list, so it can be called again with another path. No object is resolved
// here.
void BuiltinResourceManager::Build(const std::string& path)
{
    m_Path = path;
    m_AllowEveryName = true;
    m_Entries.clear();
    PersistentManager* pm = GetPersistentManagerInstance();
    for (const BuiltinEntryRow& row : kBuiltinEntries)
    {
        Entry entry;
        entry.name = row.name;
        // A class this player does not have keeps its entry unreachable.
        entry.classID = ClassIDFromName(row.className);
        entry.localFileID = row.localFileID;
        // Without a persistent manager the entry is still listed, but with instance ID 0.
        entry.instanceID = pm ? pm->InstanceIDForPath(path, row.localFileID) : 0;
        m_Entries.push_back(entry);
    }
    std::sort(m_Entries.begin(), m_Entries.end(), EntryLess);
}

// The class must be exactly the one in the table: asking for a base class finds nothing. A name
// that is not listed gives null silently, while a listed one that cannot be resolved to a fitting
// object also logs an error.
Object* BuiltinResourceManager::GetResource(int classID, const std::string& name)
{
    // Refusing negative class IDs keeps entries that were stored with one from ever matching.
    if (classID < 0 || (!m_AllowEveryName && !IsAlwaysAllowed(name)))
        return nullptr;
    // The two zeros fill fields that EntryLess does not look at.
    Entry key{name, classID, 0, 0};
    auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), key, EntryLess);
    // The search may stop at a neighbouring entry, so both parts of the key are checked again.
    if (it == m_Entries.end() || it->name != name || it->classID != classID)
        return nullptr;
    Object* object = PPtr<Object>(it->instanceID);
    // Checks the class of the real object too, as the table only states what the file is expected
    // to hold.
    if (object && IsDerivedFrom(object->GetClassID(), classID))
        return object;
    ErrorString("The resource " + name + " could not be loaded from the resource file!");
    return nullptr;
}

// Afterwards every lookup gives null until Build runs again.
void BuiltinResourceManager::Clear()
{
    m_Entries.clear();
    m_Path.clear();
    m_AllowEveryName = false;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    // Created on the first call and kept until the program ends, so all callers share one index.
    static BuiltinResourceManager index;
    return index;
}
