#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/PersistentManagerServices.h"
#include "Runtime/Core/Serialize/SerializedFile.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Player/Serialize/Remapper.h"

class Object;
class PostLoadQueue;

// The file names of the built-in resources, compared as the files are named.
extern const char* const kDefaultResourcesPath; // "library/korva default resources"
extern const char* const kOldWebResourcesPath;  // "library/korva_web_old"
extern const char* const kEditorResourcesPath;  // "library/korva editor resources"
extern const char* const kExtraResourcesPath;   // "Resources/korva_builtin_extra"

// The one place that knows which serialised file every persistent object
// lives in. Every file gets a global index for the life of the process; its
// stream is opened on demand; every (file index, path id) pair gets a
// positive even instance id; file-local references are translated while a
// file is read or written. Objects are loaded on the calling thread, or on
// the loading thread and integrated on the main thread within a budget.
//
// Locking: every public operation takes the main lock (recursive), so that
// lookups from the loading thread and the main thread never see the tables
// half-changed. The integration lock guards the thread-awake list, the
// loading set and the allowed flag; order: main lock, integration lock,
// object-table lock.
class PersistentManager : public PersistentManagerServices
{
public:
    explicit PersistentManager(int cacheBlockCount);
    ~PersistentManager() override;

    virtual int32_t InsertFileIdentifier(const FileIdentifier& identifier, bool create);
    virtual int32_t InsertPathName(const std::string& path, bool create) = 0;
    virtual std::string GetPathName(int32_t fileIndex) = 0;
    virtual FileIdentifier GetFileIdentifier(int32_t fileIndex) = 0;

    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }
    void SkipLowInstanceIDs();

    // Id mapping.
    int32_t InstanceIDForPath(const std::string& path, int32_t pathID);
    int32_t ClassIDForPath(const std::string& path, int32_t pathID);
    int32_t FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID) override;
    LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(int32_t instanceID) override;
    // (global file index, path id) of an id; false when the id is not from a file.
    bool InstanceIDToGlobalFileAndPath(int32_t instanceID, int32_t& fileIndex, int32_t& pathID);
    bool IsObjectAvailable(int32_t instanceID);
    void GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int32_t>& ids);
    bool ForgetInstanceIDsOfFile(const std::string& path);
    void DropPersistence(int32_t instanceID, int mode);

    // Loading.
    Object* LoadObject(int32_t instanceID) override;
    bool ReloadObjectFromDisk(Object& object);
    Object* ReadObjectThreaded(int32_t instanceID);
    void LoadObjectsThreaded(const int32_t* ids, int count, std::atomic<int>* progress);
    // True when the file cannot be found or opened. count -1 loads every
    // producible object of the file and fills instanceIDs (if given).
    bool LoadFileCompletelyThreaded(const std::string& path, std::vector<int32_t>* pathIDs,
                                    std::vector<int32_t>* instanceIDs, int count, bool preallocate,
                                    std::atomic<int>* progress);

    // Integration of loading-thread objects (main thread).
    void IntegrateThreadedObjects(float seconds);
    void IntegrateAllThreadedObjects();
    void WaitForThreadedIntegration();
    bool HasThreadedObjects();
    void MoveThreadedObjectsToQueue(PostLoadQueue& queue);
    void RunPostLoadQueue(PostLoadQueue& queue);
    void SetIntegrationAllowed(bool allowed);
    // The clock, in seconds, that bounds IntegrateThreadedObjects; null
    // restores the steady clock.
    void SetIntegrationClock(double (*clock)()) { m_IntegrationClock = clock; }
    // Called on the main thread at the start of every integration step,
    // before loading-thread objects are integrated (higher subsystems hook
    // their own main-thread work in here, e.g. queued texture uploads).
    static void SetIntegrationStepCallback(void (*callback)());

    // Streams.
    void SetPathRemap(const std::string& path, const std::string& absolutePath);
    SerializedFile* GetSerializedFile(const std::string& path);
    bool HasOpenStream(const std::string& path);
    bool IsStreamLoaded(const std::string& path);
    bool LoadStreamFromFile(const std::string& path, const std::string& absolutePath);
    bool LoadStreamFromFileAt(const std::string& path, const std::string& absolutePath, uint32_t options,
                              uint32_t readOffset);
    bool LoadStreamFromMemory(const std::string& path, uint8_t** blocks, uint32_t readOffset, uint32_t length);
    void UnloadStream(const std::string& path);
    void UnloadUnusedStreams();

    // Writing a file: while set, references to objects of other files are
    // recorded as externals of the file being written (at `fileIndex`).
    void BeginWritingFile(int32_t fileIndex, std::vector<FileIdentifier>* externals);
    void EndWritingFile();

    // PersistentManagerServices.
    void ForgetObject(int32_t instanceID, int mode) override { DropPersistence(instanceID, mode); }
    Object* ReadObjectOnLoadingThread(int32_t instanceID) override { return ReadObjectThreaded(instanceID); }
    bool IsInstanceIDResolvable(int32_t instanceID) override { return IsObjectAvailable(instanceID); }
    void ReserveLowInstanceIDs() override { SkipLowInstanceIDs(); }

    static bool IsBuiltinResourcesPath(const std::string& path);

protected:
    // Adds the tables of a new file index (implementations call this).
    void AddFileSlot();
    // The lock of the file tables. Implementations that keep a lock of their
    // own take this one first, as the manager's calls into them do, so the
    // two are always taken in one order.
    Mutex& FileTableMutex() { return m_Mutex; }

private:
    struct StreamEntry
    {
        std::unique_ptr<SerializedFile> stream;
        int32_t highestID = 0;
    };
    struct ThreadAwake
    {
        int32_t instanceID;
        Object* object;
        bool completed;
    };

    StreamEntry& GetOrOpenStream(int32_t fileIndex);
    void BuildNameSpaceTables(int32_t fileIndex);
    void DestroyStream(int32_t fileIndex);
    std::string ResolveAbsolutePath(const std::string& path);
    void ReadThreaded(int32_t fileIndex, int32_t pathID, int32_t instanceID, bool persistent);
    // Enters an object's awake entry, last in load order; the integration
    // mutex is held.
    std::list<ThreadAwake>::iterator EnterThreadAwake(int32_t instanceID, Object* object, bool completed);
    void IntegrateEntry(std::list<ThreadAwake>::iterator it);
    bool IsInThreadAwakeOrLoading(int32_t instanceID);

    // Deques: entries are referenced while new files are added.
    std::deque<StreamEntry> m_Streams;
    std::deque<std::map<int32_t, int32_t>> m_GlobalToLocal;
    std::deque<std::map<int32_t, int32_t>> m_LocalToGlobal;
    Remapper m_Remapper;
    std::map<std::string, std::string> m_PathRemaps; // lower-cased path -> absolute path
    int m_CacheBlockCount;
    std::vector<int32_t> m_ActiveFiles;
    std::set<std::string> m_LoadedStreamPaths;
    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_LoadedPathsMutex;
    std::atomic<bool> m_IntegrationAllowed{false};
    std::list<ThreadAwake> m_ThreadAwake;
    std::map<int32_t, std::list<ThreadAwake>::iterator> m_ThreadAwakeMap;
    std::set<int32_t> m_LoadingSet;
    std::vector<FileIdentifier>* m_WriteExternals = nullptr;
    double (*m_IntegrationClock)() = nullptr;
};

// Names files by their path; the only kind of persistent manager.
class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(int cacheBlockCount) : PersistentManager(cacheBlockCount) {}
    int32_t InsertPathName(const std::string& path, bool create) override;
    std::string GetPathName(int32_t fileIndex) override;
    FileIdentifier GetFileIdentifier(int32_t fileIndex) override;

private:
    std::map<std::string, int32_t> m_PathToIndex; // lower-cased
    std::vector<std::string> m_Paths;
    Mutex m_NameMutex;
};

// The process's persistent manager: made at start-up (and installed as the
// object model's), destroyed at shutdown.
PersistentManager* CreatePathNamePersistentManager();
void CleanupPersistentManager();
PersistentManager* GetPersistentManagerInstance();

// ASCII lower case (A-Z only), the one spelling rule for file names.
std::string ToLowerPath(const std::string& path);
