#include "Runtime/Player/Bundles/AssetBundle.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Player/Bundles/BundleDiskCache.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Loading/AssetBundleLoadOperation.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Streams/FileStream.h"
#include "Runtime/Player/Streams/KorvaWebStream.h"
#include "Runtime/Player/Streams/StreamText.h"

IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

namespace
{
const int kPreloadDataClassID = 150;
// This many bytes are read first, and every field up to the level count must parse from them
// alone; a shorter file is refused.
const uint32_t kBundleFileHeaderProbe = 43;
const uint32_t kBundleFileStreamOptions = 256;
// While this is null, the compatibility test passes over the script hashes.
FindScriptHashFunction s_ScriptHashLookup = nullptr;

bool StartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares unequal, so "CA" does not match "CAB".
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// A directory names a bundle when its first file (or, for a player build's
// files, its second) carries one of the bundle prefixes.
bool IsBundleDirectory(const std::vector<std::string>& names)
{
    if (names.empty())
        return false;
    return StartsWith(names[0], "BuildPlayer-") || (names.size() >= 2 && StartsWith(names[1], "BuildPlayer-")) ||
           StartsWith(names[0], "CustomAssetBundle") || StartsWith(names[0], "CAB");
}

bool IsSafeExternalPath(const std::string& path)
{
    // An empty path is accepted outright; any other has to be relative and contained.
    return path.empty() || IsContainedRelativePath(path);
}

// Registers files under the persistent manager's lock; on a failure the
// files registered so far are unloaded again, so a later attempt starts
// clean. `open` registers one file.
template <class Open>
bool RegisterBundleFiles(PersistentManager& pm, const std::vector<std::string>& names, Open open)
{
    std::vector<std::string> registered;
    // Stops at the first failure, so `registered` is always a leading part of `names`. With three
    // names and a failure on the second, it holds one name, 1 differs from 3, and that one file is
    // unloaded again.
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (!open(i))
            break;
        registered.push_back(names[i]);
    }
    // The check of external references has to come after registration, because it looks the files
    // up in the persistent manager.
    if (registered.size() == names.size() && AssetBundleFilesStayInside(names))
        return true;
    for (const std::string& name : registered)
        pm.UnloadStream(name);
    return false;
}

bool AnyOpen(PersistentManager& pm, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (pm.HasOpenStream(name))
            return true;
    return false;
}

// Under the persistent manager's lock: refuses files another bundle has
// registered, then registers every file with `open`. Each failure is logged
// with the bundle's name; `clashEnd` ends the clash message.
template <class Open>
bool OpenBundleFiles(const std::vector<std::string>& names, const std::string& name, const char* clashEnd, Open open)
{
    PersistentManager& pm = *GetPersistentManagerInstance();
    // Locked and unlocked by hand: a return added before the matching Unlock would leave the
    // manager locked. Both paths release it before they log.
    pm.Lock();
    // Has to precede registration, whose rollback unloads by name and could otherwise close a
    // stream that belongs to another bundle.
    if (AnyOpen(pm, names))
    {
        pm.Unlock();
        ErrorString(FormatText("The asset bundle '%s' can't be loaded because another asset bundle with the same files "
                               "are already loaded%s",
                               name.c_str(), clashEnd));
        return false;
    }
    bool registered = RegisterBundleFiles(pm, names, open);
    pm.Unlock();
    if (!registered)
        ErrorString(FormatText("The asset bundle '%s' can't be loaded because it was not built with the right version "
                               "or build target.",
                               name.c_str()));
    return registered;
}

bool ObjectMatches(Object* object, const AssetBundleTypeFilter& type)
{
    // A filter without a match function accepts nothing.
    return object && type.matches && type.matches(object, type.context);
}

// Loads the objects that the entry's slice of the preload table lists. The results are dropped;
// the lookups are made for their loading effect.
void PreloadEntry(AssetBundle& bundle, const AssetInfo& info)
{
    // Clips the slice to the table. Index 8 with size 5 in a table of 10 gives 8 and 9; index -2
    // with size 5 gives 0 to 2. The end is summed in 64 bits so that large values cannot overflow.
    int32_t begin = std::max(0, info.preloadIndex);
    int64_t end = std::min<int64_t>(int64_t(bundle.m_PreloadTable.size()), int64_t(info.preloadIndex) + info.preloadSize);
    for (int64_t i = begin; i < end; ++i)
        ObjectFromInstanceID(bundle.m_PreloadTable[size_t(i)].GetInstanceID());
}

// Adds the asset (or its component of the type) of one container entry;
// true when something was added.
bool CollectEntry(AssetBundle& bundle, const AssetInfo& info, const AssetBundleTypeFilter& type,
                  std::vector<Object*>& out, bool stopAtFirst)
{
    // The asset is resolved before its preload slice, so an entry whose asset is missing costs no
    // preloading.
    Object* asset = ObjectFromInstanceID(info.asset.GetInstanceID());
    if (!asset)
        return false;
    bool added = false;
    if (ObjectMatches(asset, type))
    {
        PreloadEntry(bundle, info);
        out.push_back(asset);
        added = true;
        // A caller that wants one result gets the asset itself in preference to its component.
        // Without this flag, a game object that matches and also has a matching component adds
        // both.
        if (stopAtFirst)
            return true;
    }
    // The cast is a needed guard: FindComponentOfClassID treats its argument as a game object
    // without checking.
    if (type.findComponent && CastToClass<Korva::GameObject>(asset))
        if (Object* component = type.findComponent(asset, type.context))
        {
            PreloadEntry(bundle, info);
            out.push_back(component);
            added = true;
        }
    return added;
}

bool MatchClassID(Object* object, void* context)
{
    return object->IsDerivedFrom(*static_cast<const int*>(context));
}

Object* FindComponentOfClassID(Object* gameObject, void* context)
{
    Korva::GameObject* go = static_cast<Korva::GameObject*>(gameObject);
    // The first match in component order wins, and empty slots are skipped.
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Object* component = go->GetComponentPtrAtIndex(i);
        if (component && component->IsDerivedFrom(*static_cast<const int*>(context)))
            return component;
    }
    return nullptr;
}
} // namespace

// ---- the AssetBundle class

AssetBundle::AssetBundle(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    Object::SetHideFlags(4);
}

AssetBundle::~AssetBundle()
{
    // Gives back the reference taken in SetStream. The lists below need no such test, since
    // deleting null does nothing.
    if (m_Stream)
        m_Stream->Release();
    delete m_CachedFiles;
    delete m_FileList;
}

// Puts entries with equal paths next to each other, as GetPathRange needs. The sort is stable so
// that such entries keep their order, which decides the one a lookup by name tries first.
void AssetBundle::SortContainer()
{
    std::stable_sort(m_Container.begin(), m_Container.end(),
                     [](const std::pair<EngineString, AssetInfo>& a, const std::pair<EngineString, AssetInfo>& b)
                     { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
}

AssetBundle::range AssetBundle::GetPathRange(const std::string& name) const
{
    // Only the requested name is lowered, not the container's keys, so an entry can be found only
    // if its key is stored in lower case.
    std::string lower = ToLowerPath(name);
    iterator begin = m_Container.begin(), end = m_Container.end();
    // The container is sorted after reading; entries added at run time may
    // not be, so the range is found by a walk when the sort does not hold.
    iterator first = begin;
    while (first != end && lower != first->first.c_str())
        ++first;
    // The range is the unbroken run of equal paths: in a, b, b, c the name b gives two entries. A
    // name that is absent gives an empty range at the end.
    iterator last = first;
    while (last != end && lower == last->first.c_str())
        ++last;
    return range(first, last);
}

void AssetBundle::SetStream(KorvaWebStream* stream)
{
    // The new stream is retained before the old one is released, so setting the same stream again
    // cannot drop its last reference.
    if (stream)
        stream->Retain();
    if (m_Stream)
        m_Stream->Release();
    m_Stream = stream;
}

// Replaces any earlier record. The old one is deleted before `names` is copied, so `names` must
// not refer to it.
void AssetBundle::SetCachedFiles(int32_t version, const std::vector<std::string>& names)
{
    delete m_CachedFiles;
    m_CachedFiles = new AssetBundleCachedFiles{version, names};
}

void AssetBundle::SetFileList(const std::vector<AssetBundleFileEntry>* files)
{
    // Without this test, passing the bundle's own list would delete it before it is copied. Null
    // clears the list; anything else is copied, so the caller keeps ownership of its own.
    if (files == m_FileList)
        return;
    delete m_FileList;
    m_FileList = files ? new std::vector<AssetBundleFileEntry>(*files) : nullptr;
}

std::vector<std::string> AssetBundle::GetFileNames() const
{
    std::vector<std::string> names;
    // An in-memory stream answers from its own directory. Otherwise the cached names come first,
    // then the file list; with none of these the result is empty, which UnloadAssetBundle takes to
    // mean already unloaded.
    if (m_Stream && m_Stream->GetFileStream() && m_Stream->GetFileStream()->IsMemoryKind())
    {
        for (const StreamDirectoryEntry& entry : m_Stream->GetFileStream()->GetDirectory())
            names.push_back(entry.name);
    }
    else if (m_CachedFiles)
        names = m_CachedFiles->names;
    else if (m_FileList)
        for (const AssetBundleFileEntry& entry : *m_FileList)
            names.push_back(entry.name);
    return names;
}

// ---- opening

bool AssetBundleFilesStayInside(const std::vector<std::string>& names)
{
    PersistentManager& pm = *GetPersistentManagerInstance();
    for (const std::string& name : names)
    {
        SerializedFile* file = pm.GetSerializedFile(name);
        // A name without a serialized file has no external references to check.
        if (!file)
            continue;
        for (const FileIdentifier& external : file->GetExternals())
            if (!IsSafeExternalPath(external.pathName))
            {
                ErrorString(FormatText("The asset bundle file '%s' refers to the file '%s' outside the data folder.",
                                       name.c_str(), external.pathName.c_str()));
                return false;
            }
    }
    return true;
}

AssetBundle* CreateAssetBundleFromStream(KorvaWebStream* stream, const std::string& name, bool checkCompatibility)
{
    if (!stream)
        return nullptr;
    std::vector<StreamDirectoryEntry> directory;
    bool memory;
    {
        // The directory and the kind are copied under the stream mutex, so the rest can work on
        // the copies without holding it.
        std::lock_guard<std::recursive_mutex> lock(KorvaWebStream::StreamMutex());
        FileStream* files = stream->GetFileStream();
        if (!files)
            return nullptr;
        directory = files->GetDirectory();
        memory = files->IsMemoryKind();
    }
    // CreateAssetBundleObject notes the bundle's ID on the stream. A second call for the same
    // stream therefore returns the living bundle instead of clashing with its open files.
    if (AssetBundle* existing = CastToClass<AssetBundle>(ObjectFromInstanceID(stream->GetBundleInstanceID())))
        return existing;
    std::vector<std::string> names;
    for (const StreamDirectoryEntry& entry : directory)
        names.push_back(entry.name);
    if (!IsBundleDirectory(names))
    {
        ErrorString("The korva3d file is not a valid asset bundle.");
        return nullptr;
    }
    PersistentManager& pm = *GetPersistentManagerInstance();
    // A stream that wrote its files into the disk cache is read from there.
    std::string cacheFolder = memory ? std::string() : GetBundleFolderPath(stream->GetCacheUrl(), stream->GetCacheVersion());
    // `names` was filled in directory order, so one index picks the same file in both.
    bool opened = OpenBundleFiles(names, name, "",
                                  [&](size_t i)
                                  {
                                      const StreamDirectoryEntry& entry = directory[i];
                                      if (memory)
                                          return pm.LoadStreamFromMemory(entry.name, entry.blocks, entry.offset,
                                                                         entry.end);
                                      return pm.LoadStreamFromFile(entry.name, JoinPath(cacheFolder, entry.name));
                                  });
    if (!opened)
        return nullptr;
    AssetBundle* bundle = CreateAssetBundleObject(name, names[0], nullptr, stream, checkCompatibility);
    // Only a stream that is not in memory needs the names stored, as GetFileNames reads the
    // directory of an in-memory one directly. The bundle is null when the compatibility check
    // refused it.
    if (bundle && !memory)
        bundle->SetCachedFiles(stream->GetCacheVersion(), names);
    return bundle;
}

AssetBundle* CreateAssetBundleFromFile(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    uint8_t probe[kBundleFileHeaderProbe];
    if (std::fread(probe, 1, sizeof(probe), file) != sizeof(probe))
    {
        std::fclose(file);
        ErrorString("Error while reading asset bundle header!");
        return nullptr;
    }
    uint32_t position = 0;
    std::string signature;
    // Text that cannot be read is replaced by at most the first 8 bytes, so that the message below
    // can show how the file began. The bound matters because those bytes need not contain a
    // terminator.
    if (!ReadStreamText(probe, kBundleFileHeaderProbe, position, signature))
        signature.assign(reinterpret_cast<const char*>(probe), strnlen(reinterpret_cast<const char*>(probe), 8));
    if (signature != "KorvaRaw")
    {
        std::fclose(file);
        ErrorString(FormatText("This asset bundle was not created with UncompressedAssetBundle flag, expected id "
                               "'KorvaRaw', got '%s'",
                               signature.c_str()));
        return nullptr;
    }
    uint32_t version, reserved, headerSize, levelsRequired, levelCount;
    std::string first, second;
    // Each read moves `position` on, so the order is the file's layout. The version, the two
    // texts, `reserved` and `levelsRequired` are merely stepped over; the header size and level
    // count steer what follows.
    if (!ReadStreamU32(probe, kBundleFileHeaderProbe, position, version) ||
        !ReadStreamText(probe, kBundleFileHeaderProbe, position, first) ||
        !ReadStreamText(probe, kBundleFileHeaderProbe, position, second) ||
        !ReadStreamU32(probe, kBundleFileHeaderProbe, position, reserved) ||
        !ReadStreamU32(probe, kBundleFileHeaderProbe, position, headerSize) ||
        !ReadStreamU32(probe, kBundleFileHeaderProbe, position, levelsRequired) ||
        !ReadStreamU32(probe, kBundleFileHeaderProbe, position, levelCount))
    {
        std::fclose(file);
        return nullptr;
    }
    // The header and the directory are read only when the file holds them.
    std::fseek(file, 0, SEEK_END);
    long fileSize = std::ftell(file);
    std::vector<uint8_t> header;
    uint32_t directorySize = 0;
    // A failed ftell gives -1, which the first test catches. Comparing the size with the file
    // before the resize keeps a corrupt header from asking for a huge buffer.
    bool ok = fileSize >= 0 && uint64_t(headerSize) <= uint64_t(fileSize);
    if (ok)
    {
        header.resize(headerSize);
        ok = std::fseek(file, 0, SEEK_SET) == 0 && std::fread(header.data(), 1, headerSize, file) == headerSize;
    }
    uint32_t skip = 0;
    // Worked out in 64 bits so that a huge level count cannot wrap round. With position 40 and 2
    // levels, the header must have at least 40 + 16 + 4 = 60 bytes. Passing this also means that
    // the 32-bit step below cannot overflow.
    ok = ok && uint64_t(position) + uint64_t(levelCount) * 8 + 4 <= headerSize;
    if (ok)
    {
        // `position` was reached in the probe but stays valid here, since both buffers begin at
        // the start of the file.
        position += levelCount * 8;
        ok = ReadStreamU32(header.data(), headerSize, position, skip) &&
             ReadStreamU32(header.data(), headerSize, position, directorySize) &&
             uint64_t(headerSize) + directorySize <= uint64_t(fileSize);
    }
    std::vector<uint8_t> directory;
    if (ok)
    {
        directory.resize(directorySize);
        // No seek is needed: reading the header left the file position at the directory's first
        // byte.
        ok = std::fread(directory.data(), 1, directorySize, file) == directorySize;
    }
    std::fclose(file);
    if (!ok)
        return nullptr;

    std::vector<AssetBundleFileEntry> files;
    uint32_t at = 0, count = 0;
    // An entry takes at least 9 bytes, two four-byte numbers and some text, which bounds the count
    // before the loop. In a directory of 100 bytes, 96 remain after the count, so at most 10
    // entries are accepted.
    bool parsed = ReadStreamU32(directory.data(), directorySize, at, count) && count <= (directorySize - at) / 9;
    for (uint32_t i = 0; parsed && i < count; ++i)
    {
        AssetBundleFileEntry entry;
        // The tests run in order and stop at the first failure, so the range checks never see
        // unread numbers. The sums are made in 64 bits, and an entry must end within the file.
        parsed = ReadStreamText(directory.data(), directorySize, at, entry.name) &&
                 ReadStreamU32(directory.data(), directorySize, at, entry.offset) &&
                 ReadStreamU32(directory.data(), directorySize, at, entry.size) &&
                 FileStream::IsSafeEntryName(entry.name) && uint64_t(entry.offset) + headerSize <= 0xFFFFFFFFu &&
                 uint64_t(entry.offset) + headerSize + entry.size <= uint64_t(fileSize);
        // Stored offsets count from the end of the header: offset 100 with a header of 60 becomes
        // 160 in the file. The check above ensures that the sum fits 32 bits. An entry that failed
        // is still pushed, but the whole list is then discarded.
        entry.offset += headerSize;
        files.push_back(entry);
    }
    if (!parsed)
    {
        ErrorString("Failed to parsed asset bundle header");
        return nullptr;
    }
    std::vector<std::string> names;
    for (const AssetBundleFileEntry& entry : files)
        names.push_back(entry.name);
    // Only the first name counts here, whereas IsBundleDirectory also looks at the second.
    if (names.empty() || !(StartsWith(names[0], "BuildPlayer-") || StartsWith(names[0], "CustomAssetBundle") ||
                           StartsWith(names[0], "CAB")))
    {
        ErrorString("The korva3d file is not a valid asset bundle.");
        return nullptr;
    }
    PersistentManager& pm = *GetPersistentManagerInstance();
    // Every contained file is opened from the same file on disk, each at its own absolute offset.
    if (!OpenBundleFiles(names, path, ".",
                         [&](size_t i)
                         { return pm.LoadStreamFromFileAt(files[i].name, path, kBundleFileStreamOptions, files[i].offset); }))
        return nullptr;
    // Passing the address of a local is fine because SetFileList copies the entries.
    return CreateAssetBundleObject(path, names[0], &files, nullptr, true);
}

AssetBundle* CreateAssetBundleObject(const std::string& name, const std::string& firstFileName,
                                     std::vector<AssetBundleFileEntry>* fileList, KorvaWebStream* stream,
                                     bool checkCompatibility)
{
    PersistentManager& pm = *GetPersistentManagerInstance();
    AssetBundle* bundle = nullptr;
    int32_t pathID = 0;
    // The bundle object is looked for under path ID 1 first and then 2; any other place counts as
    // not found.
    if (pm.ClassIDForPath(firstFileName, 1) == AssetBundle::GetClassIDStatic())
        pathID = 1;
    else if (pm.ClassIDForPath(firstFileName, 2) == AssetBundle::GetClassIDStatic())
        pathID = 2;
    if (pathID)
        bundle = CastToClass<AssetBundle>(ObjectFromInstanceID(pm.InstanceIDForPath(firstFileName, pathID)));
    if (!bundle)
    {
        bundle = static_cast<AssetBundle*>(
            CreateObjectFromClassID(AssetBundle::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        bundle->Reset();
        bundle->PostLoad(kAssetBundleCreatedPostLoadMode);
        bundle->m_RuntimeCompatibility = 0;
    }
    // Set before the check below: when a bundle opened from a file is refused, its unloading takes
    // the names from this list.
    bundle->SetFileList(fileList);
    if (stream)
    {
        bundle->SetStream(stream);
        // Lets a later CreateAssetBundleFromStream with this stream find the bundle again.
        stream->SetBundleInstanceID(bundle->GetInstanceID());
    }
    std::string error;
    if (checkCompatibility && !TestAssetBundleCompatibility(*bundle, name, error))
    {
        ErrorString(error);
        UnloadAssetBundle(*bundle, true);
        return nullptr;
    }
    return bundle;
}

bool TestAssetBundleCompatibility(AssetBundle& bundle, const std::string& name, std::string& error)
{
    // Differences are gathered rather than returned at once, so that every script that differs is
    // logged before the bundle is refused.
    bool scriptsDiffer = false;
    for (const AssetBundleScriptInfo& script : bundle.m_ScriptCompatibility)
    {
        uint32_t loadedHash = 0;
        // A script the lookup does not know is passed over, not counted as a difference.
        if (!s_ScriptHashLookup ||
            !s_ScriptHashLookup(script.className.c_str(), script.nameSpace.c_str(), script.assemblyName.c_str(),
                                &loadedHash))
            continue;
        if (loadedHash != script.hash)
        {
            std::string fullName = script.nameSpace.empty() ? std::string(script.className.c_str())
                                                            : std::string(script.nameSpace.c_str()) + "." +
                                                                  script.className.c_str();
            ErrorString(FormatText("AssetBundle loading failed because the %s script serialization hash does not match. "
                                   "Supported: %08x, loading: %08x\n",
                                   fullName.c_str(), loadedHash, script.hash));
            scriptsDiffer = true;
        }
    }
    if (scriptsDiffer)
    {
        error = FormatText("The asset bundle '%s' could not be loaded because it references scripts that are not "
                           "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.",
                           name.c_str());
        return false;
    }
    bool classesDiffer = false;
    BuildSettings* settings = GetBuildSettingsPtr();
    for (const auto& entry : bundle.m_ClassCompatibility)
    {
        // Zero stands for an unknown hash and never causes a refusal; without build settings every
        // class therefore passes.
        uint32_t runtimeHash = settings ? settings->GetRuntimeClassHash(entry.first) : 0;
        if (runtimeHash != 0 && runtimeHash != entry.second)
        {
            const ClassRecord* record = FindClassRecord(entry.first);
            ErrorString(FormatText("AssetBundle loading failed because the %s class serialization hash does not match. "
                                   "Supported: %08x, loading: %08x\n",
                                   record ? record->className.c_str() : "", runtimeHash, entry.second));
            classesDiffer = true;
        }
    }
    if (classesDiffer)
    {
        error = FormatText("The asset bundle '%s' could not be loaded because it contains run-time classes of "
                           "incompatible version. Rebuild the AssetBundle to fix this error.",
                           name.c_str());
        return false;
    }
    // Tested last, so a script or class mismatch is reported with its more specific message.
    if (bundle.m_RuntimeCompatibility == 0)
    {
        error = FormatText("The asset bundle '%s' could not be loaded because it is not compatible with this newer "
                           "version of the Korva runtime. Rebuild the AssetBundle to fix this error.",
                           name.c_str());
        return false;
    }
    return true;
}

void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllObjects)
{
    // Preloading stays locked for the whole unload, so each way out has to unlock it.
    GetPreloadManager().LockPreloading();
    // Taken as a copy up front, because the names come from data the bundle holds and are still
    // needed after it is deleted.
    std::vector<std::string> names = bundle.GetFileNames();
    if (names.empty())
    {
        GetPreloadManager().UnlockPreloading();
        ErrorString("Resource file has already been unloaded.");
        return;
    }
    PersistentManager& pm = *GetPersistentManagerInstance();
    // Saved for the same reason: the reference must not be used once the object is gone.
    const int32_t bundleID = bundle.GetInstanceID();
    for (const std::string& name : names)
    {
        if (unloadAllObjects)
        {
            std::set<int32_t> ids;
            pm.GetLoadedInstanceIDsAtPath(name, ids);
            // The IDs are collected first and each is looked up only when its turn comes, because
            // destroying one object can take others with it, such as a game object's components.
            // The bundle is left out and deleted after the loop.
            for (int32_t id : ids)
                if (id != bundleID)
                    if (Object* object = FindObjectLocked(id))
                        DestroyObjectChecked(object, true);
        }
        pm.ForgetInstanceIDsOfFile(name);
    }
    if (Object* self = FindObjectLocked(bundleID))
        DeleteObject(self);
    // The streams are closed last, once the objects have been dealt with.
    for (const std::string& name : names)
        pm.UnloadStream(name);
    GetPreloadManager().UnlockPreloading();
}

// ---- lookups

Object* LoadNamedObjectFromAssetBundle(AssetBundle& bundle, const std::string& name, const AssetBundleTypeFilter& type)
{
    std::vector<Object*> found;
    AssetBundle::range range = bundle.GetPathRange(name);
    // Entries may share a path, so the search goes on until one yields an object of the wanted
    // type. An entry of another type does not end it.
    for (AssetBundle::iterator it = range.first; it != range.second; ++it)
        if (CollectEntry(bundle, it->second, type, found, true))
            break;
    return found.empty() ? nullptr : found.front();
}

void LoadAllObjectsFromAssetBundle(AssetBundle& bundle, const AssetBundleTypeFilter& type, std::vector<Object*>& out)
{
    // Results follow container order, and one entry can add both a game object and its component.
    for (const auto& entry : bundle.m_Container)
        CollectEntry(bundle, entry.second, type, out, false);
}

Object* LoadMainObjectFromAssetBundle(AssetBundle& bundle)
{
    PreloadAssetBundleRange(bundle, "");
    return ObjectFromInstanceID(bundle.m_MainAsset.asset.GetInstanceID());
}

AssetBundleTypeFilter AssetBundleClassFilter(const int* classID)
{
    AssetBundleTypeFilter filter;
    filter.matches = &MatchClassID;
    filter.findComponent = &FindComponentOfClassID;
    // The filter keeps the address, not the value, so the integer must outlive it. Both callbacks
    // only read through the pointer, which is why casting const away does no harm.
    filter.context = const_cast<int*>(classID);
    return filter;
}

void SetAssetBundleScriptHashLookup(FindScriptHashFunction lookup)
{
    s_ScriptHashLookup = lookup;
}

// ---- creation from memory

AssetBundleCreateRequest::AssetBundleCreateRequest(const uint8_t* bytes, size_t length)
{
    WebStreamHeader header;
    int parsed = ParseWebStreamHeader(header, bytes, bytes + length);
    // Bad data finishes the request on the spot: with done already set,
    // CreateAssetBundleCreateRequest does not queue it.
    if (parsed != kWebStreamParsed)
    {
        ErrorString(parsed == kWebStreamInvalid ? "Error parsing asset bundle" : "Asset bundle is incomplete");
        m_Progress = 1.0f;
        m_Done = true;
        return;
    }
    m_Stream = new KorvaWebStream(std::string(), 0, 0);
    m_Stream->SetThreadPriority(GetPreloadManager().GetThreadPriority());
    // This reference is held until the destructor releases it.
    m_Stream->Retain();
    m_Stream->FeedDownloadedData(bytes, length, true);
}

AssetBundleCreateRequest::~AssetBundleCreateRequest()
{
    if (m_Stream)
        m_Stream->Release();
}

float AssetBundleCreateRequest::GetProgress()
{
    // Without a stream, or once done, the stream is not consulted: a finished request reports 1,
    // any other its last stored value.
    if (!m_Stream || m_Done.load())
        return m_Done.load() ? 1.0f : m_Progress.load();
    m_Stream->UpdateLevels();
    m_Progress = m_Stream->GetStreamProgress();
    return m_Progress.load();
}

// Only waits for the stream; the bundle itself is created in IntegrateMainThread.
void AssetBundleCreateRequest::Perform()
{
    if (m_Stream)
        m_Stream->WaitAndUpdate();
}

void AssetBundleCreateRequest::IntegrateMainThread()
{
    AssetBundle* bundle = nullptr;
    if (m_Stream)
    {
        if (m_Stream->IsFailed())
            ErrorString(m_Stream->GetError());
        else
            bundle = CreateAssetBundleFromStream(m_Stream, "<unknown>", m_CheckCompatibility);
    }
    // The ID is kept instead of a pointer, so unloading the bundle later leaves nothing dangling
    // here. Zero records that no bundle was made.
    m_InstanceID = bundle ? bundle->GetInstanceID() : 0;
    m_Progress = 1.0f;
    // Set after the ID and the progress, so whoever sees the request as done also finds its result
    // in place.
    m_Done = true;
}

AssetBundle* AssetBundleCreateRequest::GetAssetBundle() const
{
    return CastToClass<AssetBundle>(ObjectFromInstanceID(m_InstanceID));
}

AssetBundleCreateRequest* CreateAssetBundleCreateRequest(const uint8_t* bytes, size_t length)
{
    AssetBundleCreateRequest* request = new AssetBundleCreateRequest(bytes, length);
    // A request that failed in its constructor is still returned, already done, so callers have to
    // check for a bundle as well as for completion.
    if (!request->IsDone())
        GetPreloadManager().AddToQueue(request);
    return request;
}
