#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"

// The paths of the game's resources folders, lower case and without
// extension, each with the objects stored under it. Several objects may
// share a path; among equal paths the order they were read is kept.
struct ResourceContainer : std::vector<std::pair<EngineString, PPtr<Object>>>
{
};

template <> struct SerializeTraits<ResourceContainer>
{
    static const char* GetTypeString() { return "map"; }
    static const bool kIsBasicType = false;
    template <class TransferFunction> static void Transfer(ResourceContainer& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(static_cast<std::vector<std::pair<EngineString, PPtr<Object>>>&>(data));
    }
};

// The objects a resource needs loaded with it.
struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

// Finds the game's resources by path: loaded from the main data file with
// the other global managers.
class ResourceManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager, 147, "ResourceManager", false)
public:
    typedef ResourceContainer::const_iterator iterator;
    typedef std::pair<iterator, iterator> range;

    ResourceManager(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    // The entries whose path equals `lowerCasePath`, in the order read.
    range FindPath(const std::string& lowerCasePath) const;
    range GetAll() const { return range(m_Container.begin(), m_Container.end()); }
    // Loads, depth first, everything the object depends on; each object of
    // a cycle once.
    void PreloadDependencies(int32_t instanceID);

    // Run-time additions (the data builder's and tests'); kept in order.
    void AddResource(const std::string& lowerCasePath, Object* object);
    void AddDependencies(Object* object, const std::vector<Object*>& dependencies);

    ResourceContainer m_Container;
    std::vector<ResourceManager_Dependency> m_DependentAssets;

private:
    void SortAfterRead();
};

template <class TransferFunction> void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if (transfer.IsReading())
        SortAfterRead();
}

ResourceManager* GetResourceManager();

// The assets inside the player's built-in resources file, found by name and
// class.
class BuiltinResourceManager
{
public:
    struct Entry
    {
        std::string name;
        int classID;
        int32_t localFileID;
        int32_t instanceID;
    };

    // Registers the built-in table against `path` and allows every name.
    void Build(const std::string& path);
    // Null, silently, for a name that is not listed (or not yet allowed);
    // null with an error for one that does not load as the class.
    Object* GetResource(int classID, const std::string& name);
    const std::vector<Entry>& GetEntries() const { return m_Entries; }
    void Clear();

private:
    std::string m_Path;
    std::vector<Entry> m_Entries;
    bool m_AllowEveryName = false;
};

BuiltinResourceManager& GetBuiltinResourceManager();
