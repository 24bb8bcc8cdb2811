#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/TagManager/NamedObject.h"
#include "Runtime/Player/Loading/PreloadManager.h"

class KorvaWebStream;

// One asset a bundle offers: the range of the preload table to load with it,
// then the asset itself.
struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

// A script class the bundle's objects use, with its serialization hash when
// the bundle was built.
struct AssetBundleScriptInfo
{
    EngineString className;
    EngineString nameSpace;
    EngineString assemblyName;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "AssetBundleScriptInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(className, "className");
        transfer.Transfer(nameSpace, "nameSpace");
        transfer.Transfer(assemblyName, "assemblyName");
        transfer.Transfer(hash, "hash");
    }
};

// Lower-case asset path -> asset info; several entries may share a path, and
// among equal paths the order they were read is kept.
struct AssetBundleContainer : std::vector<std::pair<EngineString, AssetInfo>>
{
};

template <> struct SerializeTraits<AssetBundleContainer>
{
    static const char* GetTypeString() { return "map"; }
    static const bool kIsBasicType = false;
    template <class TransferFunction> static void Transfer(AssetBundleContainer& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(static_cast<std::vector<std::pair<EngineString, AssetInfo>>&>(data));
    }
};

// A file of a bundle opened in place from an uncompressed bundle file.
struct AssetBundleFileEntry
{
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// The record of a bundle loaded from the disk cache.
struct AssetBundleCachedFiles
{
    int32_t version = 0;
    std::vector<std::string> names;
};

// The object of a bundle's first file that lists, by lower-case path, the
// assets the bundle offers and what must be loaded with each.
class AssetBundle : public NamedObject
{
    DECLARE_OBJECT_CLASS(AssetBundle, NamedObject, 142, "AssetBundle", false)
public:
    AssetBundle(MemLabel label, ObjectCreationMode mode);
    ~AssetBundle() override;
    DECLARE_OBJECT_SERIALIZE()

    typedef AssetBundleContainer::const_iterator iterator;
    typedef std::pair<iterator, iterator> range;

    // The container entries whose path equals the name lowered (A-Z only).
    range GetPathRange(const std::string& name) const;
    bool Contains(const std::string& name) const { return GetPathRange(name).first != GetPathRange(name).second; }

    // The stream the bundle was made from; the bundle holds a reference.
    void SetStream(KorvaWebStream* stream);
    KorvaWebStream* GetStream() const { return m_Stream; }
    void SetCachedFiles(int32_t version, const std::vector<std::string>& names);
    const AssetBundleCachedFiles* GetCachedFiles() const { return m_CachedFiles; }
    void SetFileList(const std::vector<AssetBundleFileEntry>* files);
    const std::vector<AssetBundleFileEntry>* GetFileList() const { return m_FileList; }
    // The names of the files the bundle registered with the persistent manager.
    std::vector<std::string> GetFileNames() const;

    std::vector<PPtr<Object>> m_PreloadTable;
    AssetBundleContainer m_Container;
    AssetInfo m_MainAsset;
    std::vector<AssetBundleScriptInfo> m_ScriptCompatibility;
    std::vector<std::pair<int32_t, uint32_t>> m_ClassCompatibility;
    uint32_t m_RuntimeCompatibility = 1;

private:
    void SortContainer();

    KorvaWebStream* m_Stream = nullptr;
    AssetBundleCachedFiles* m_CachedFiles = nullptr;
    std::vector<AssetBundleFileEntry>* m_FileList = nullptr;
};

template <class TransferFunction> void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    transfer.Transfer(m_ScriptCompatibility, "m_ScriptCompatibility");
    transfer.Transfer(m_ClassCompatibility, "m_ClassCompatibility");
    transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    if (transfer.IsReading())
        SortContainer();
}

// The post-load mode a bundle made at run time (not read from a file) gets.
const int kAssetBundleCreatedPostLoadMode = 4;

// True when no file of `names` refers to an external file by an absolute
// path or through "..": a downloaded bundle's references stay inside the
// data folder. An unsafe one is logged.
bool AssetBundleFilesStayInside(const std::vector<std::string>& names);

// Opening. Every failure logs its message and yields null.
AssetBundle* CreateAssetBundleFromStream(KorvaWebStream* stream, const std::string& name, bool checkCompatibility);
AssetBundle* CreateAssetBundleFromFile(const std::string& path);
AssetBundle* CreateAssetBundleObject(const std::string& name, const std::string& firstFileName,
                                     std::vector<AssetBundleFileEntry>* fileList, KorvaWebStream* stream,
                                     bool checkCompatibility);
bool TestAssetBundleCompatibility(AssetBundle& bundle, const std::string& name, std::string& error);
void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllObjects);

// Lookups by name and managed type. The type is given as a predicate on
// objects, filled by the scripting layer from a managed class (is the
// object's managed wrapper of that class or derived from it).
struct AssetBundleTypeFilter
{
    bool (*matches)(Object* object, void* context) = nullptr;
    // A component of the game object that matches, or null.
    Object* (*findComponent)(Object* gameObject, void* context) = nullptr;
    void* context = nullptr;
};
Object* LoadNamedObjectFromAssetBundle(AssetBundle& bundle, const std::string& name, const AssetBundleTypeFilter& type);
void LoadAllObjectsFromAssetBundle(AssetBundle& bundle, const AssetBundleTypeFilter& type,
                                   std::vector<Object*>& out);
Object* LoadMainObjectFromAssetBundle(AssetBundle& bundle);
// A filter on native class ids (the object's class or one derived from it).
AssetBundleTypeFilter AssetBundleClassFilter(const int* classID);

// Makes a bundle from bytes in memory: the bytes are fed to a web stream at
// once, the loading thread waits for it, the main thread makes the bundle.
class AssetBundleCreateRequest : public PreloadManagerOperation
{
public:
    AssetBundleCreateRequest(const uint8_t* bytes, size_t length);
    ~AssetBundleCreateRequest() override;

    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() override;
    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }
    bool MustCompleteNextFrame() override { return false; }

    int32_t GetBundleInstanceID() const { return m_InstanceID; }
    AssetBundle* GetAssetBundle() const;
    bool GetCheckCompatibility() const { return m_CheckCompatibility; }
    void SetCheckCompatibility(bool check) { m_CheckCompatibility = check; }
    KorvaWebStream* GetStream() const { return m_Stream; }

private:
    KorvaWebStream* m_Stream = nullptr;
    int32_t m_InstanceID = 0;
    bool m_CheckCompatibility = true;
    std::atomic<bool> m_Done{false};
    std::atomic<float> m_Progress{0.0f};
};

// Creates and (for a parsable header) queues a request; the caller owns one
// reference.
AssetBundleCreateRequest* CreateAssetBundleCreateRequest(const uint8_t* bytes, size_t length);

// Hooks of the scripting layer used by the compatibility check: the
// serialization hash of a loaded script class (false when it is not
// loaded), filled at start-up.
typedef bool (*FindScriptHashFunction)(const char* className, const char* nameSpace, const char* assemblyName,
                                       uint32_t* hash);
void SetAssetBundleScriptHashLookup(FindScriptHashFunction lookup);
