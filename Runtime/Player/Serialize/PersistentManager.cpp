/*
 * Resolves instance ids to objects stored in serialized files, opens those files on demand, and
 * loads objects either at once or through a threaded pass that is integrated later. InsertPathName
 * turns a path into a file index, which selects the same slot in m_Streams, m_GlobalToLocal and
 * m_LocalToGlobal. The file at the back of m_ActiveFiles decides what file-local references mean,
 * so it is pushed before a read and popped after it. Threaded reads queue in m_ThreadAwake until
 * integration registers them and runs PostLoad. m_Mutex guards the file tables and
 * m_IntegrationMutex the queue; where both are held, m_Mutex is taken first.
 */
#include "Runtime/Player/Serialize/PersistentManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/PostLoadQueue.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/TransferFlags.h"

const char* const kDefaultResourcesPath = "library/korva default resources";
const char* const kOldWebResourcesPath = "library/korva_web_old";
const char* const kEditorResourcesPath = "library/korva editor resources";
const char* const kExtraResourcesPath = "Resources/korva_builtin_extra";

static const int32_t kFileCacheBlockSize = 7168;
static const uint32_t kBuiltinMemoryOptions = kTransferBuiltinResources | kTransferFromDataFile;

// Folds only ASCII letters, so the result does not depend on the locale and other bytes pass
// unchanged. It forms the keys of m_PathToIndex and m_PathRemaps, so it decides which spellings
// name the same file. Slashes are not unified.
std::string ToLowerPath(const std::string& path)
{
    std::string lower = path;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

// The whole path must match, apart from case. kExtraResourcesPath is not compared, so a file of
// that name is opened without kTransferBuiltinResources.
bool PersistentManager::IsBuiltinResourcesPath(const std::string& path)
{
    std::string lower = ToLowerPath(path);
    return lower == kDefaultResourcesPath || lower == kOldWebResourcesPath || lower == kEditorResourcesPath;
}

PersistentManager::PersistentManager(int cacheBlockCount) : m_CacheBlockCount(cacheBlockCount)
{
    RegisterDefaultTypeNameConversions();
}

PersistentManager::~PersistentManager()
{
    ClearSerializationRenames();
}

// Only the path name decides the index: two identifiers with the same path are the same file.
int32_t PersistentManager::InsertFileIdentifier(const FileIdentifier& identifier, bool create)
{
    return InsertPathName(identifier.pathName, create);
}

// InsertPathName calls this right after storing a new path, so the slot's position equals the
// path's index; the three containers must grow together. m_Mutex may already be held by this
// thread (GetSerializedFile holds it, for one), so it has to be recursive.
void PersistentManager::AddFileSlot()
{
    Mutex::AutoLock lock(m_Mutex);
    m_Streams.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

void PersistentManager::SkipLowInstanceIDs()
{
    Mutex::AutoLock lock(m_Mutex);
    // Only ever raises the mark: 300 becomes 10000, 25000 stays. A range preallocated straight
    // after a raise starts at 10002.
    if (m_Remapper.GetHighestInstanceID() < 10000)
        m_Remapper.SetHighestInstanceID(10000);
    LowerRuntimeInstanceIDCounter();
}

// ------------------------------------------------------------------ streams

std::string PersistentManager::ResolveAbsolutePath(const std::string& path)
{
    // Takes no lock, while SetPathRemap changes the map under m_Mutex, so the caller must hold it.
    auto remap = m_PathRemaps.find(ToLowerPath(path));
    if (remap != m_PathRemaps.end())
        return remap->second;
    return MakeAbsolutePath(path);
}

// An empty absolutePath removes the remap, and the path goes through MakeAbsolutePath again. A
// stream that is already open keeps the file it was opened from.
void PersistentManager::SetPathRemap(const std::string& path, const std::string& absolutePath)
{
    Mutex::AutoLock lock(m_Mutex);
    std::string key = ToLowerPath(path);
    if (absolutePath.empty())
        m_PathRemaps.erase(key);
    else
        m_PathRemaps.emplace(key, absolutePath);
}

// Needs m_Mutex held and a valid index. The slot is returned in any case; failure shows as a null
// stream and is not remembered, so the next call tries the disk again.
PersistentManager::StreamEntry& PersistentManager::GetOrOpenStream(int32_t fileIndex)
{
    StreamEntry& entry = m_Streams[size_t(fileIndex)];
    if (entry.stream)
        return entry;
    std::string path = GetPathName(fileIndex);
    if (path.empty())
        return entry;
    std::string absolute = ResolveAbsolutePath(path);
    if (!IsRegularFile(absolute))
        return entry;

    // The position in kSuffixes is the image's index, so the suffixes must stay in the order of
    // the image constants. For "level0" the candidates are "level0.resG", "level0.res" and
    // "level0.resS"; one that does not exist stays null.
    ResourceImage* images[kResourceImageCount] = {nullptr, nullptr, nullptr};
    static const char* const kSuffixes[kResourceImageCount] = {"resG", "res", "resS"};
    for (int i = 0; i < kResourceImageCount; ++i)
    {
        std::string imagePath = absolute + "." + kSuffixes[i];
        if (IsRegularFile(imagePath))
            images[i] = new ResourceImage(imagePath, i == kResourceImageStreamed);
    }
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    // Tested on the name, not on the absolute path, so a built-in file that is remapped elsewhere
    // still gets its flag.
    uint32_t options = IsBuiltinResourcesPath(path) ? uint32_t(kTransferBuiltinResources) : 0u;
    if (!file->InitializeRead(absolute, images, kFileCacheBlockSize, m_CacheBlockCount, options, 0))
        return entry;
    // Stored before the tables are built, because BuildNameSpaceTables reads the file through the
    // slot.
    entry.stream = std::move(file);
    BuildNameSpaceTables(fileIndex);
    return entry;
}

// Builds both directions between the file ids used inside this file and the global indexes. Local
// 0 is the file itself and external i is i + 1: if file 5 lists externals with global indexes 8
// and 3, its local ids 0, 1 and 2 mean 5, 8 and 3.
void PersistentManager::BuildNameSpaceTables(int32_t fileIndex)
{
    StreamEntry& entry = m_Streams[size_t(fileIndex)];
    SerializedFile& file = *entry.stream;
    // Only raised, so opening the file again never lowers the highest id seen.
    if (file.GetHighestID() > entry.highestID)
        entry.highestID = file.GetHighestID();
    const std::vector<FileIdentifier>& externals = file.GetExternals();
    for (size_t i = 0; i < externals.size(); ++i)
    {
        // Checked before the path is inserted, so a rejected external gets no slot. The ones after
        // it keep their numbers, since these come from the position in the list.
        if (!IsContainedRelativePath(externals[i].pathName))
        {
            // References into this external resolve to null.
            ErrorString("The file '" + file.GetPathName() + "' refers to the file '" + externals[i].pathName +
                        "' outside the data folder; its references to it are ignored.");
            continue;
        }
        // This names the external without opening it, so files that refer to each other do not
        // recurse; GetOrOpenStream opens it when something first needs it.
        int32_t global = InsertFileIdentifier(externals[i], true);
        m_GlobalToLocal[size_t(fileIndex)][global] = int32_t(i + 1);
        m_LocalToGlobal[size_t(fileIndex)][int32_t(i + 1)] = global;
    }
    // Written after the externals, so a file that lists itself still maps back to local id 0.
    m_GlobalToLocal[size_t(fileIndex)][fileIndex] = 0;
    m_LocalToGlobal[size_t(fileIndex)][0] = fileIndex;
}

// Path, index and remapper entries survive, so instance ids stay valid and the file can be opened
// again under the same index. The tables go because local ids belong to the open file.
void PersistentManager::DestroyStream(int32_t fileIndex)
{
    m_Streams[size_t(fileIndex)].stream.reset();
    m_GlobalToLocal[size_t(fileIndex)].clear();
    m_LocalToGlobal[size_t(fileIndex)].clear();
}

// The slot keeps ownership. The lock is released on return, so the caller must make sure that
// nothing closes or replaces the stream while the pointer is in use.
SerializedFile* PersistentManager::GetSerializedFile(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t index = InsertPathName(path, true);
    return index < 0 ? nullptr : GetOrOpenStream(index).stream.get();
}

// Passes false for create, so asking neither adds a slot nor opens the file.
bool PersistentManager::HasOpenStream(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t index = InsertPathName(path, false);
    return index >= 0 && m_Streams[size_t(index)].stream;
}

// Covers paths given to the LoadStream functions, not streams opened on demand, and needs the same
// spelling as at loading, case included. Its own mutex spares the caller from waiting for a long
// load that holds m_Mutex.
bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    Mutex::AutoLock lock(m_LoadedPathsMutex);
    return m_LoadedStreamPaths.count(path) != 0;
}

bool PersistentManager::LoadStreamFromFile(const std::string& path, const std::string& absolutePath)
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t index = InsertPathName(path, true);
    if (m_Streams[size_t(index)].stream)
        ErrorString("Tryng to load a stream which is already loaded.");
    if (!IsRegularFile(absolutePath))
        return false;
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    if (!file->InitializeRead(absolutePath, nullptr, kFileCacheBlockSize, m_CacheBlockCount, kTransferFromDataFile, 0))
        return false;
    // Reached only once the new file is initialised, so a failed load leaves the old stream and
    // its tables as they were.
    DestroyStream(index);
    // Marks the stream to be kept by UnloadUnusedStreams.
    file->SetExplicit(true);
    m_Streams[size_t(index)].stream = std::move(file);
    BuildNameSpaceTables(index);
    Mutex::AutoLock pathsLock(m_LoadedPathsMutex);
    m_LoadedStreamPaths.insert(path);
    return true;
}

// Unlike LoadStreamFromFile, this never replaces an open stream: it returns false and leaves it
// alone.
bool PersistentManager::LoadStreamFromFileAt(const std::string& path, const std::string& absolutePath, uint32_t options,
                                             uint32_t readOffset)
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t index = InsertPathName(path, true);
    if (m_Streams[size_t(index)].stream || !IsRegularFile(absolutePath))
        return false;
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    if (!file->InitializeRead(absolutePath, nullptr, kFileCacheBlockSize, m_CacheBlockCount, options, readOffset))
        return false;
    file->SetExplicit(true);
    m_Streams[size_t(index)].stream = std::move(file);
    BuildNameSpaceTables(index);
    Mutex::AutoLock pathsLock(m_LoadedPathsMutex);
    m_LoadedStreamPaths.insert(path);
    return true;
}

// Replaces an open stream without a message, but only after the new blocks initialise. The stream
// is not marked explicit; UnloadUnusedStreams recognises it by IsMemory.
bool PersistentManager::LoadStreamFromMemory(const std::string& path, uint8_t** blocks, uint32_t readOffset,
                                             uint32_t length)
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t index = InsertPathName(path, true);
    uint32_t options = IsBuiltinResourcesPath(path) ? kBuiltinMemoryOptions : kTransferFromDataFile;
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    if (!file->InitializeMemoryBlocks(path, blocks, length, readOffset, options))
        return false;
    DestroyStream(index);
    m_Streams[size_t(index)].stream = std::move(file);
    BuildNameSpaceTables(index);
    Mutex::AutoLock pathsLock(m_LoadedPathsMutex);
    m_LoadedStreamPaths.insert(path);
    return true;
}

void PersistentManager::UnloadStream(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t index = InsertPathName(path, false);
    if (index < 0 || !m_Streams[size_t(index)].stream)
        return;
    DestroyStream(index);
    Mutex::AutoLock pathsLock(m_LoadedPathsMutex);
    m_LoadedStreamPaths.erase(path);
}

// Closes the streams that GetOrOpenStream opened; the next use of one opens it again.
void PersistentManager::UnloadUnusedStreams()
{
    Mutex::AutoLock lock(m_Mutex);
    int destroyed = 0, kept = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        SerializedFile* file = m_Streams[i].stream.get();
        if (!file)
            continue;
        // Such a stream may come from memory or from a place its name does not lead to, so
        // GetOrOpenStream could not be relied on to bring it back.
        if (file->IsMemory() || file->IsExplicit())
        {
            ++kept;
            continue;
        }
        DestroyStream(int32_t(i));
        ++destroyed;
    }
    ConsolePrint("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: "
                 "%d)\n",
                 destroyed, kept, 0);
}

// -------------------------------------------------------------- id mapping

int32_t PersistentManager::InstanceIDForPath(const std::string& path, int32_t pathID)
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t index = InsertPathName(path, true);
    // Neither opens the file nor checks that the object exists; IsObjectAvailable does that.
    return m_Remapper.GetOrCreateInstanceID(index, pathID);
}

// Opens the file if needed. The result is -1 both when it cannot be opened and when it holds no
// such path id.
int32_t PersistentManager::ClassIDForPath(const std::string& path, int32_t pathID)
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t index = InsertPathName(path, true);
    SerializedFile* file = GetOrOpenStream(index).stream.get();
    return file && file->IsAvailable(pathID) ? file->GetClassID(pathID) : -1;
}

// Resolves a reference met while reading, with fileID local to the active file. If file 5 is
// active and its externals are 8 and 3, fileID 2 gives an object of file 3, and fileID 0 one of
// file 5. Zero, the null reference, is returned when nothing is being read or the reference cannot
// be resolved.
int32_t PersistentManager::FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID)
{
    if (pathID == 0)
        return 0;
    Mutex::AutoLock lock(m_Mutex);
    if (m_ActiveFiles.empty())
        return 0;
    int32_t active = m_ActiveFiles.back();
    if (!IsValidSerializedPathID(pathID))
    {
        // No file can hold such an object: the reference is null.
        SerializedFile* file = m_Streams[size_t(active)].stream.get();
        ErrorString("The file '" + (file ? file->GetPathName() : GetPathName(active)) + "' refers to path id " +
                    std::to_string(pathID) + ", outside 1 to " + std::to_string(kMaxSerializedPathID) +
                    "; the reference is read as null.");
        return 0;
    }
    int32_t fileIndex = active;
    if (fileID != 0)
    {
        auto& table = m_LocalToGlobal[size_t(active)];
        auto it = table.find(fileID);
        // This happens when the number is beyond the externals or when BuildNameSpaceTables
        // rejected that external.
        if (it == table.end())
            return 0;
        fileIndex = it->second;
    }
    return m_Remapper.GetOrCreateInstanceID(fileIndex, pathID);
}

// The reverse of FileAndPathIDToInstanceID, for writing references. It may add an external to the
// active file. Null, an unknown id and no active file give a default identifier.
LocalSerializedObjectIdentifier PersistentManager::InstanceIDToFileAndPathID(int32_t instanceID)
{
    LocalSerializedObjectIdentifier local;
    if (instanceID == 0)
        return local;
    Mutex::AutoLock lock(m_Mutex);
    int32_t fileIndex, pathID;
    if (!m_Remapper.Lookup(instanceID, fileIndex, pathID) || m_ActiveFiles.empty())
        return local;
    int32_t active = m_ActiveFiles.back();
    auto& globalToLocal = m_GlobalToLocal[size_t(active)];
    auto it = globalToLocal.find(fileIndex);
    if (it != globalToLocal.end())
        local.fileID = it->second;
    else
    {
        // The active file has not referred to this one yet, so it is appended and the list's new
        // size is its id: the third external gets 3, which agrees with the i + 1 of
        // BuildNameSpaceTables.
        FileIdentifier identifier = GetFileIdentifier(fileIndex);
        int32_t fileID;
        if (SerializedFile* stream = m_Streams[size_t(active)].stream.get())
        {
            stream->AddExternal(identifier);
            fileID = int32_t(stream->GetExternals().size());
        }
        else if (m_WriteExternals)
        {
            m_WriteExternals->push_back(identifier);
            fileID = int32_t(m_WriteExternals->size());
        }
        else
            return local;
        // Recorded in both directions, so the next reference to the same file reuses the number
        // instead of appending it again.
        globalToLocal[fileIndex] = fileID;
        m_LocalToGlobal[size_t(active)][fileID] = fileIndex;
        local.fileID = fileID;
    }
    local.pathID = pathID;
    return local;
}

// Gives the global file index, not the local file id that InstanceIDToFileAndPathID returns.
bool PersistentManager::InstanceIDToGlobalFileAndPath(int32_t instanceID, int32_t& fileIndex, int32_t& pathID)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.Lookup(instanceID, fileIndex, pathID);
}

// True for an object that is being read, waits for integration, or was marked by the current pass.
// Waiting objects are not yet in the object table, so a lookup there alone would miss them.
bool PersistentManager::IsInThreadAwakeOrLoading(int32_t instanceID)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    return m_ThreadAwakeMap.count(instanceID) || m_LoadingSet.count(instanceID);
}

// Tells whether the object could be loaded without reading it, though its file may be opened.
// Besides being present in the file, its class must be known, not abstract and have a factory.
bool PersistentManager::IsObjectAvailable(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    if (IsInThreadAwakeOrLoading(instanceID))
        return true;
    int32_t fileIndex, pathID;
    if (!m_Remapper.Lookup(instanceID, fileIndex, pathID))
        return false;
    SerializedFile* file = GetOrOpenStream(fileIndex).stream.get();
    if (!file || !file->IsAvailable(pathID))
        return false;
    const ClassRecord* record = FindClassRecord(file->GetClassID(pathID));
    return record && !record->isAbstract && record->factory;
}

void PersistentManager::GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int32_t>& ids)
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t index = InsertPathName(path, false);
    if (index < 0)
        return;
    std::vector<int32_t> all;
    m_Remapper.GetInstanceIDsOfFile(index, all);
    // Locked once around the loop, which is why the lookups use the unlocked variant. Found ids
    // are added to the set; what it held before stays.
    LockObjectTable();
    for (int32_t id : all)
        if (FindObjectUnlocked(id))
            ids.insert(id);
    UnlockObjectTable();
}

// True means the path was known, even if it had no ids. The stream stays open.
bool PersistentManager::ForgetInstanceIDsOfFile(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t index = InsertPathName(path, false);
    if (index < 0)
        return false;
    std::vector<int32_t> removed;
    m_Remapper.RemoveFile(index, removed);
    return true;
}

// An object in memory that is not persistent is left alone, mapping included. If the object is not
// in memory, its mapping is still removed. Mode 1 also marks it destroyed in the file, which may
// open the file.
void PersistentManager::DropPersistence(int32_t instanceID, int mode)
{
    Object* inMemory = FindObjectLocked(instanceID);
    if (inMemory && !inMemory->IsPersistent())
        return;
    Mutex::AutoLock lock(m_Mutex);
    int32_t fileIndex, pathID;
    if (m_Remapper.Lookup(instanceID, fileIndex, pathID))
    {
        if (mode == 1)
            if (SerializedFile* file = GetOrOpenStream(fileIndex).stream.get())
                file->MarkDestroyed(pathID);
        m_Remapper.Remove(instanceID);
    }
    if (inMemory)
        inMemory->SetPersistentFlag(false);
}

// Returns with m_Mutex locked, so EndWritingFile must follow on the same thread on every path. The
// tables start with the file itself alone and grow as references are written. The externals list
// must live until the end of the write.
void PersistentManager::BeginWritingFile(int32_t fileIndex, std::vector<FileIdentifier>* externals)
{
    m_Mutex.Lock();
    m_ActiveFiles.push_back(fileIndex);
    m_WriteExternals = externals;
    m_GlobalToLocal[size_t(fileIndex)].clear();
    m_LocalToGlobal[size_t(fileIndex)].clear();
    m_GlobalToLocal[size_t(fileIndex)][fileIndex] = 0;
    m_LocalToGlobal[size_t(fileIndex)][0] = fileIndex;
}

void PersistentManager::EndWritingFile()
{
    int32_t fileIndex = m_ActiveFiles.back();
    m_ActiveFiles.pop_back();
    m_WriteExternals = nullptr;
    // Without a stream nothing will read through these tables, and BuildNameSpaceTables fills them
    // when the file is next opened.
    if (!m_Streams[size_t(fileIndex)].stream)
    {
        m_GlobalToLocal[size_t(fileIndex)].clear();
        m_LocalToGlobal[size_t(fileIndex)].clear();
    }
    m_Mutex.Unlock();
}

// ------------------------------------------------------------------ loading

Object* PersistentManager::LoadObject(int32_t instanceID)
{
    // Zero is the null reference; negative ids are not looked up in files either.
    if (instanceID <= 0)
        return nullptr;
    // Looks among the threaded objects first, then in the object table, then on disk. The first
    // step cannot be left out: a threaded object is not registered until it is integrated, so the
    // later steps would read a second object for the same id.
    Mutex::AutoLock lock(m_Mutex);
    {
        m_IntegrationMutex.Lock();
        auto awake = m_ThreadAwakeMap.find(instanceID);
        if (awake != m_ThreadAwakeMap.end())
        {
            if (awake->second->completed)
            {
                // Copied first, because IntegrateEntry erases the entry. It is null when the
                // threaded read produced no object.
                Object* object = awake->second->object;
                IntegrateEntry(awake->second); // releases the integration lock
                return object;
            }
            m_IntegrationMutex.Unlock();
            // The loading thread's object will become this id's object; a
            // second one is never read.
            ErrorString("Internal thread activation error. Activating object that has not been fully thread loaded.");
            return nullptr;
        }
        m_IntegrationMutex.Unlock();
    }
    if (Object* existing = FindObjectLocked(instanceID))
        return existing;
    int32_t fileIndex, pathID;
    if (!m_Remapper.Lookup(instanceID, fileIndex, pathID))
        return nullptr;
    SerializedFile* file = GetOrOpenStream(fileIndex).stream.get();
    if (!file)
        return nullptr;
    Object* object = nullptr;
    // References inside the object resolve against this file. It is a stack, so a load started
    // during the read can make its own file active and then restore this one.
    m_ActiveFiles.push_back(fileIndex);
    file->ReadObject(pathID, instanceID, kCreateObjectDefault, true, object);
    m_ActiveFiles.pop_back();
    if (object)
        object->PostLoad(1);
    return object;
}

bool PersistentManager::ReloadObjectFromDisk(Object& object)
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t fileIndex, pathID;
    if (!m_Remapper.Lookup(object.GetInstanceID(), fileIndex, pathID))
    {
        ErrorString("Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    SerializedFile* file = GetOrOpenStream(fileIndex).stream.get();
    if (!file)
    {
        ErrorString("Trying to reload asset but can't find object on disk");
        return false;
    }
    // LoadObject passes a null pointer here; passing the existing object makes the read fill it in
    // place, so its address and instance id stay the same.
    Object* target = &object;
    m_ActiveFiles.push_back(fileIndex);
    file->ReadObject(pathID, object.GetInstanceID(), kCreateObjectDefault, true, target);
    m_ActiveFiles.pop_back();
    object.PostLoad(1);
    return true;
}

// The caller must hold m_IntegrationMutex. Entries are integrated in list order, and a std::list
// keeps the iterators stored in the map valid while other entries come and go.
std::list<PersistentManager::ThreadAwake>::iterator PersistentManager::EnterThreadAwake(int32_t instanceID, Object* object,
                                                                                      bool completed)
{
    m_ThreadAwake.push_back({instanceID, object, completed});
    const std::list<ThreadAwake>::iterator it = std::prev(m_ThreadAwake.end());
    m_ThreadAwakeMap[instanceID] = it;
    return it;
}

// Needs m_Mutex held, the stream open and the file active. The entry goes in uncompleted before
// the read, so other code sees that the id is taken, and the integration lock is free while the
// object is read. The entry outlives that gap because IntegrateThreadedObjects stops at an
// uncompleted one.
void PersistentManager::ReadThreaded(int32_t fileIndex, int32_t pathID, int32_t instanceID, bool persistent)
{
    SerializedFile* file = m_Streams[size_t(fileIndex)].stream.get();
    std::list<ThreadAwake>::iterator it;
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        it = EnterThreadAwake(instanceID, nullptr, false);
    }
    Object* object = nullptr;
    file->ReadObject(pathID, instanceID, kCreateObjectDontRegister, persistent, object);
    if (object)
        object->PostLoadOnLoadingThread(1);
    Mutex::AutoLock integration(m_IntegrationMutex);
    it->object = object;
    // Set even when the object is null; otherwise a failed read would hold up every entry behind
    // it.
    it->completed = true;
}

// Loads one object within a threaded pass. For an id already entered it returns what the entry
// holds, which is null while that read is still running, so a cycle ends here instead of
// recursing.
Object* PersistentManager::ReadObjectThreaded(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        auto awake = m_ThreadAwakeMap.find(instanceID);
        if (awake != m_ThreadAwakeMap.end())
            return awake->second->object;
    }
    int32_t fileIndex, pathID;
    if (!m_Remapper.Lookup(instanceID, fileIndex, pathID))
        return nullptr;
    if (!GetOrOpenStream(fileIndex).stream)
        return nullptr;
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        // Stays marked until the pass clears the set. Integration can remove the awake entry in
        // the middle of a pass, and this mark still keeps LoadFileCompletelyThreaded from reading
        // the object again.
        m_LoadingSet.insert(instanceID);
    }
    bool persistent = !m_Remapper.IsInPreallocatedRange(instanceID);
    m_ActiveFiles.push_back(fileIndex);
    ReadThreaded(fileIndex, pathID, instanceID, persistent);
    m_ActiveFiles.pop_back();
    Mutex::AutoLock integration(m_IntegrationMutex);
    // Looked up afresh, since the entry may have been integrated once the lock was free; the
    // result is then null.
    auto awake = m_ThreadAwakeMap.find(instanceID);
    return awake != m_ThreadAwakeMap.end() ? awake->second->object : nullptr;
}

void PersistentManager::LoadObjectsThreaded(const int32_t* ids, int count, std::atomic<int>* progress)
{
    Mutex::AutoLock lock(m_Mutex);
    std::vector<int32_t> todo(ids, ids + count);
    // The files this pass read from.
    std::vector<int32_t> read;
    for (int32_t& id : todo)
        if (IsInThreadAwakeOrLoading(id) || FindObjectLocked(id))
            id = 0;
    for (int32_t id : todo)
    {
        // Counted before the skips, so progress grows by the full count even when ids are already
        // loaded or cannot be read.
        if (progress)
            ++*progress;
        if (id == 0)
            continue;
        int32_t fileIndex, pathID;
        if (!m_Remapper.Lookup(id, fileIndex, pathID) || !GetOrOpenStream(fileIndex).stream)
            continue;
        {
            Mutex::AutoLock integration(m_IntegrationMutex);
            // An earlier read of this pass may have brought the object in through
            // ReadObjectThreaded, or the list may name it twice.
            if (m_ThreadAwakeMap.count(id))
                continue;
        }
        m_ActiveFiles.push_back(fileIndex);
        ReadThreaded(fileIndex, pathID, id, true);
        m_ActiveFiles.pop_back();
        if (std::find(read.begin(), read.end(), fileIndex) == read.end())
            read.push_back(fileIndex);
    }
    // The pass is over: the blocks its reads kept locked can be freed.
    for (int32_t fileIndex : read)
        if (SerializedFile* file = m_Streams[size_t(fileIndex)].stream.get())
            file->ReleaseBlocks();
    Mutex::AutoLock integration(m_IntegrationMutex);
    m_LoadingSet.clear();
}

// Returns true on failure and false on success. Without pathIDs, or with a count of -1, every
// object of the file is read; otherwise the whole list is, whatever the count. instanceIDs is
// overwritten to run parallel to the list used, with 0 for each object that is not read.
bool PersistentManager::LoadFileCompletelyThreaded(const std::string& path, std::vector<int32_t>* pathIDs,
                                                   std::vector<int32_t>* instanceIDs, int count, bool preallocate,
                                                   std::atomic<int>* progress)
{
    Mutex::AutoLock lock(m_Mutex);
    int32_t fileIndex = InsertPathName(path, true);
    if (fileIndex < 0)
        return true;
    SerializedFile* file = GetOrOpenStream(fileIndex).stream.get();
    if (!file)
        return true;

    std::vector<int32_t> ownPathIDs, ownInstanceIDs;
    if (!pathIDs || count == -1)
    {
        ownPathIDs.clear();
        file->GetAllFileIDs(ownPathIDs);
        pathIDs = &ownPathIDs;
    }
    if (!instanceIDs)
        instanceIDs = &ownInstanceIDs;
    count = int(pathIDs->size());
    instanceIDs->assign(size_t(count), 0);

    if (preallocate)
    {
        // Path ids are bounded when the file is read; ids given by the
        // caller that no file can hold are not read.
        int32_t largest = 0;
        for (int32_t id : *pathIDs)
            if (IsValidSerializedPathID(id))
                largest = std::max(largest, id);
        // Each object gets start + 2 * pathID. With the highest id at 10000 and the largest path
        // id 50, start is 10002, path id 1 becomes 10004 and path id 50 becomes 10102, the new
        // highest id. The sums are in 64 bits so that the comparison with INT32_MAX cannot itself
        // overflow.
        const int64_t span = 2 * int64_t(largest);
        const int64_t start = int64_t(m_Remapper.GetHighestInstanceID()) + 2;
        if (start + span > INT32_MAX)
        {
            ErrorString("The file '" + file->GetPathName() + "' has path ids up to " + std::to_string(largest) +
                        ", more than the instance ids left can serve; it is not loaded.");
            return true;
        }
        // Raised before the reads, so that ids created while they run are counted from above the
        // range.
        m_Remapper.SetHighestInstanceID(int32_t(start + span));
        m_Remapper.SetPreallocatedRange(int32_t(start), int32_t(start + span), fileIndex);
        for (int i = 0; i < count; ++i)
        {
            int32_t pathID = (*pathIDs)[size_t(i)];
            (*instanceIDs)[size_t(i)] = IsValidSerializedPathID(pathID) ? int32_t(start + 2 * pathID) : 0;
        }
    }
    else
    {
        // Objects already loaded or on their way get 0, which the read loop passes over.
        for (int i = 0; i < count; ++i)
        {
            int32_t id = m_Remapper.GetOrCreateInstanceID(fileIndex, (*pathIDs)[size_t(i)]);
            (*instanceIDs)[size_t(i)] = IsInThreadAwakeOrLoading(id) || FindObjectLocked(id) ? 0 : id;
        }
    }

    m_ActiveFiles.push_back(fileIndex);
    // Objects at consecutive path ids are read a stretch at a time by the
    // file's run read where it takes them (runs of one class with a
    // fixed-size read), each other one by itself. A class with a fixed-size
    // read reads no other object, so its objects' awake entries, in the
    // same order, are entered once the stretch is read.
    const int kStretch = 256;
    Object* made[kStretch];
    const int32_t* ids = instanceIDs->data();
    const int32_t* paths = pathIDs->data();
    for (int i = 0; i < count;)
    {
        // Counts the consecutive path ids from i that still need reading: 5, 6, 7, 9 gives a
        // stretch of 3, then one of 1. A zero id, or one already read in this pass, ends it; a
        // stretch of 0 means the entry at i itself is skipped.
        int stretch = 0;
        {
            Mutex::AutoLock integration(m_IntegrationMutex);
            while (stretch < kStretch && i + stretch < count &&
                   int64_t(paths[i + stretch]) == int64_t(paths[i]) + stretch)
            {
                const int32_t id = ids[i + stretch];
                if (id == 0 || m_LoadingSet.count(id) != 0 || m_ThreadAwakeMap.count(id) != 0)
                    break;
                ++stretch;
            }
        }
        const int read = stretch > 0 ? file->ReadObjectRun(paths[i], ids + i, stretch, kCreateObjectDontRegister,
                                                           !preallocate, made)
                                     : 0;
        if (read > 0)
        {
            // Runs before the entries exist: they go in as completed, so another thread may
            // integrate them as soon as the lock is released.
            for (int k = 0; k < read; ++k)
                if (made[k])
                    made[k]->PostLoadOnLoadingThread(1);
            Mutex::AutoLock integration(m_IntegrationMutex);
            for (int k = 0; k < read; ++k)
                EnterThreadAwake(ids[i + k], made[k], true);
        }
        else if (stretch > 0)
            ReadThreaded(fileIndex, paths[i], ids[i], !preallocate);
        // Advances by at least one. If the run read takes none of a stretch of 3, only the first
        // object is read by itself, and the next turn tries again from the second.
        const int done = std::max(read, 1);
        if (progress)
            *progress += done;
        i += done;
    }
    m_ActiveFiles.pop_back();
    // The pass is over: the blocks its reads kept locked can be freed.
    file->ReleaseBlocks();
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        m_LoadingSet.clear();
    }
    if (preallocate)
        m_Remapper.ClearPreallocatedRange();
    return false;
}

// -------------------------------------------------------------- integration

// Called with the integration lock held; releases it before PostLoad.
void PersistentManager::IntegrateEntry(std::list<ThreadAwake>::iterator it)
{
    // Taken out before the erase, which destroys the entry.
    Object* object = it->object;
    m_ThreadAwakeMap.erase(it->instanceID);
    m_ThreadAwake.erase(it);
    if (object)
    {
        LockObjectTable();
        // The check and the registration share one table lock, so no other object can take the id
        // between them.
        if (!FindObjectUnlocked(object->GetInstanceID()))
            Object::RegisterLoadedObject(object);
        UnlockObjectTable();
    }
    // PostLoad may load further objects, and LoadObject takes this mutex; the loading thread can
    // also go on meanwhile.
    m_IntegrationMutex.Unlock();
    if (object)
        object->PostLoad(3);
}

void PersistentManager::SetIntegrationAllowed(bool allowed)
{
    m_IntegrationAllowed = allowed;
}

namespace
{
void (*s_IntegrationStepCallback)() = nullptr;
}

// One callback serves all managers; null removes it. It runs at the start of both integration
// calls, even when integration is not allowed.
void PersistentManager::SetIntegrationStepCallback(void (*callback)())
{
    s_IntegrationStepCallback = callback;
}

void PersistentManager::IntegrateThreadedObjects(float seconds)
{
    if (s_IntegrationStepCallback)
        s_IntegrationStepCallback();
    if (!m_IntegrationAllowed || !m_IntegrationMutex.TryLock())
        return;
    auto now = [this]
    {
        // A clock set here replaces the steady clock and must count in seconds.
        if (m_IntegrationClock)
            return m_IntegrationClock();
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    const double begin = now();
    while (!m_ThreadAwake.empty())
    {
        auto it = m_ThreadAwake.begin();
        if (!it->completed)
        {
            ErrorString("Stalling Integration because ThreadAwake for object is not completed");
            m_IntegrationMutex.Unlock();
            return;
        }
        IntegrateEntry(it); // releases the lock
        // TryLock comes last, so each return here leaves the mutex free, and the loop condition
        // reads the list with it held.
        if (!m_IntegrationAllowed || now() - begin > double(seconds) || !m_IntegrationMutex.TryLock())
            return;
    }
    m_IntegrationMutex.Unlock();
}

// Ignores the time limit and the allowed flag. All objects are registered before the first
// PostLoad, so each can find the others.
void PersistentManager::IntegrateAllThreadedObjects()
{
    if (s_IntegrationStepCallback)
        s_IntegrationStepCallback();
    PostLoadQueue queue(kMemTempAlloc);
    MoveThreadedObjectsToQueue(queue);
    queue.RegisterObjects();
    queue.RunSortedByInstanceID(3);
}

// Integrates nothing itself: another thread must keep calling IntegrateThreadedObjects, or this
// never returns. Integration is off afterwards, whatever it was before.
void PersistentManager::WaitForThreadedIntegration()
{
    m_IntegrationAllowed = true;
    while (HasThreadedObjects())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_IntegrationAllowed = false;
}

bool PersistentManager::HasThreadedObjects()
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    return !m_ThreadAwake.empty();
}

// Empties the list, uncompleted entries included, while ReadThreaded keeps an iterator to its own.
// The loading pass must therefore be over. Entries without an object are dropped.
void PersistentManager::MoveThreadedObjectsToQueue(PostLoadQueue& queue)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    for (ThreadAwake& entry : m_ThreadAwake)
        if (entry.object)
            queue.Add(*entry.object);
    m_ThreadAwake.clear();
    m_ThreadAwakeMap.clear();
}

// Finishes a queue filled by MoveThreadedObjectsToQueue, so a caller can move the objects at one
// time and activate them at another.
void PersistentManager::RunPostLoadQueue(PostLoadQueue& queue)
{
    queue.RegisterObjects();
    queue.RunSortedByInstanceID(3);
}

// ------------------------------------------------------------ path naming

int32_t PathNamePersistentManager::InsertPathName(const std::string& path, bool create)
{
    // A new path adds its file slot under the file-table lock while the names
    // are locked; the manager's own calls hold that lock when they get here.
    Mutex::AutoLock tables(FileTableMutex());
    Mutex::AutoLock lock(m_NameMutex);
    // Lookup uses the folded path, while m_Paths keeps the spelling seen first: "Level0" and then
    // "level0" give one index.
    std::string lower = ToLowerPath(path);
    auto it = m_PathToIndex.find(lower);
    if (it != m_PathToIndex.end())
        return it->second;
    if (!create)
        return -1;
    // The index is the path's position, and AddFileSlot must follow under the same locks, or slots
    // and paths would no longer line up.
    int32_t index = int32_t(m_Paths.size());
    m_Paths.push_back(path);
    m_PathToIndex.emplace(lower, index);
    AddFileSlot();
    return index;
}

// An index out of range gives an empty string, which GetOrOpenStream treats as a file it cannot
// open.
std::string PathNamePersistentManager::GetPathName(int32_t fileIndex)
{
    Mutex::AutoLock lock(m_NameMutex);
    return fileIndex >= 0 && size_t(fileIndex) < m_Paths.size() ? m_Paths[size_t(fileIndex)] : std::string();
}

FileIdentifier PathNamePersistentManager::GetFileIdentifier(int32_t fileIndex)
{
    FileIdentifier identifier;
    identifier.pathName = GetPathName(fileIndex);
    return identifier;
}

// ---------------------------------------------------------------- instance

static PersistentManager* s_PersistentManager = nullptr;

PersistentManager* CreatePathNamePersistentManager()
{
    if (!s_PersistentManager)
    {
        s_PersistentManager = new PathNamePersistentManager(2);
        SetPersistentManager(s_PersistentManager);
    }
    return s_PersistentManager;
}

void CleanupPersistentManager()
{
    // Another manager may have been installed since; it is left in place. Ours is unhooked before
    // it is deleted, so the global pointer never refers to a dead object.
    if (GetPersistentManager() == s_PersistentManager)
        SetPersistentManager(nullptr);
    delete s_PersistentManager;
    s_PersistentManager = nullptr;
}

PersistentManager* GetPersistentManagerInstance()
{
    return s_PersistentManager;
}
