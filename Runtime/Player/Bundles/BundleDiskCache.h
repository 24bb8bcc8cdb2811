#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Player/Loading/PreloadManager.h"

// Downloaded bundles kept on the device, so that a later request for the
// same bundle and version loads from disk. The root is (Library)/KorvaCache;
// root/Temp/<32 hex digits> holds one download being written (with its
// "__lock"); root/<cache name>/<bundle folder> one cached bundle, a plain
// file per directory entry plus "__info" (-1, last-used time, file count,
// the names).
//
// For the web-request layer: a download that recognises a web stream makes
// it with `KorvaWebStream(url, version, crc)` when the bundle is to be
// cached and the cache `IsReady()`; the stream writes the files into the
// cache itself. Before downloading, `IsVersionCached(url, version)` tells
// whether `LoadFromCacheAsync(url, version, crc)` can serve the bundle from
// disk instead; a failed cache load (its error text says why) means
// downloading again.

struct CachedBundleEntry
{
    std::string folder;
    uint32_t size = 0;
    int32_t version = 0;
    int32_t lastUsed = 0;
    bool operator<(const CachedBundleEntry& other) const { return lastUsed < other.lastUsed; }
};

const int32_t kMaxCacheExpirationDelay = 12960000; // 150 days

// One named cache folder of the root, with its bookkeeping: bytes used, the
// maximum, the entries by last use (oldest first). A scan thread registers
// the folders that are there when it opens; every change is made under the
// cache's mutex.
class NamedCache
{
public:
    NamedCache();
    ~NamedCache();
    NamedCache(const NamedCache&) = delete;
    NamedCache& operator=(const NamedCache&) = delete;

    // Names the cache, reads its expiration time and starts the scan.
    void Open(const std::string& name);
    void StopScan();
    void WaitForScan();

    void RegisterFolder(const std::string& folder, uint64_t size);
    void MarkUsed(const std::string& folder, int32_t time);
    bool MakeRoom(uint64_t bytes);
    bool Clean();
    void SetExpirationDelay(int32_t seconds);
    void WriteInfo(bool renew);

    const std::string& GetName() const { return m_Name; }
    std::string GetPath() const;
    uint64_t GetBytesUsed();
    uint64_t GetBytesFree();
    uint64_t GetMaximum();
    void SetMaximum(uint64_t bytes);
    int32_t GetExpirationDelay() const { return m_ExpirationDelay; }
    int32_t GetExpirationTime() const { return m_ExpirationTime; }
    bool IsReady() const { return m_Ready.load(); }
    bool GetPerApplication() const { return m_PerApplication; }
    void SetPerApplication(bool flag) { m_PerApplication = flag; }
    std::vector<CachedBundleEntry> GetEntries();

private:
    void Scan();
    void WriteInfoLocked(bool renew);

    bool m_PerApplication = true;
    std::string m_Name;
    int32_t m_ExpirationTime = 0x7FFFFFFF;
    uint64_t m_BytesUsed = 0;
    uint64_t m_Maximum = 0x7FFFFFFFFFFFFFFFull;
    int32_t m_ExpirationDelay = kMaxCacheExpirationDelay;
    std::thread m_ScanThread;
    std::atomic<bool> m_Ready{false};
    std::atomic<bool> m_QuitScan{false};
    std::recursive_mutex m_Mutex;
    std::multiset<CachedBundleEntry> m_Entries;
};

// A named cache as the managed cache index lists it.
struct CacheIndexRecord
{
    std::string name;
    uint64_t bytesUsed = 0;
    int32_t expirationTime = 0;
};

class BundleDiskCache
{
public:
    BundleDiskCache() = default;
    ~BundleDiskCache();
    void SetNamedCache(const std::string& name, uint64_t maximum, bool perApplication);
    NamedCache& GetState() { return *m_NamedCache; }
    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsReady() const { return m_NamedCache && m_NamedCache->IsReady(); }
    const std::vector<CacheIndexRecord>& GetCacheIndex();
    void DiscardCacheIndex() { m_IndexBuilt = false; m_Index.clear(); }

    // Deletes the working folders of "Temp" that no live download holds.
    void CleanTempFolder();

private:
    NamedCache* m_NamedCache = nullptr;
    bool m_Enabled = false;
    bool m_IndexBuilt = false;
    std::vector<CacheIndexRecord> m_Index;
};

// The cache, made and initialised on first use (the "Shared" named cache,
// no size limit, the "Temp" folder cleaned).
BundleDiskCache& GetBundleDiskCache();
// Stops the scan and forgets the cache (tests and shutdown); the next use
// starts again from what is on disk.
void DestroyBundleDiskCache();

std::string GetBundleCacheRoot();
// The folder a bundle of (url, version) is cached in. The key is the URL's
// host (so one host cannot fill another's bundle folder), its last path
// component cut at the first "?", the player's absolute URL for a
// per-application cache, and "@<version>" for a version other than 0.
std::string GetBundleFolderPath(const std::string& url, int version);
std::string BundleFolderKey(const std::string& url, int version);
// A fresh working folder inside root/Temp (created); empty on failure.
std::string NewTempFolder();

size_t WriteBundleInfo(const std::string& folder, const std::vector<std::string>& names, int64_t time);
bool ReadBundleInfo(const std::string& folder, int64_t& lastUsed, std::vector<std::string>& names);

bool CleanNamedCache(const std::string& name);
bool IsVersionCached(const std::string& url, int version);
bool MarkAsUsed(const std::string& url, int version);
void SetNoBackupFlag(const std::string& url, int version);
void ResetNoBackupFlag(const std::string& url, int version);
// Whether a cached file carries the exclude-from-backup mark.
bool HasNoBackupFlag(const std::string& path);
void SetNoBackupFlagOnFile(const std::string& path, bool set);

class AssetBundle;

// Loads a bundle from its cache folder on the loading thread and gives it
// its instance id on the main thread.
class AsyncCachedKorvaWebStream : public PreloadManagerOperation
{
public:
    AsyncCachedKorvaWebStream(const std::string& url, int version, uint32_t crc);
    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() override { return m_Progress.load(std::memory_order_acquire); }
    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }
    bool MustCompleteNextFrame() override { return false; }

    int32_t GetBundleInstanceID() const { return m_InstanceID; }
    AssetBundle* GetBundle() const;
    const std::string& GetError() const { return m_Error; }
    bool HasNameClash() const { return m_NameClash; }

private:
    int32_t m_InstanceID = 0;
    AssetBundle* m_Bundle = nullptr;
    std::string m_Url;
    std::string m_Error;
    int m_Version;
    uint32_t m_Crc;
    bool m_NameClash = false;
    std::atomic<bool> m_Done{false};
    std::atomic<float> m_Progress{0.0f};
};

// Queues a cache load with the preload manager; the caller owns one reference.
AsyncCachedKorvaWebStream* LoadFromCacheAsync(const std::string& url, int version, uint32_t crc);
