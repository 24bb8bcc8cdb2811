/*
 * Keeps asset bundles in folders on disk and loads them back. A bundle's address and version are
 * hashed to a folder path, and an info file inside holds the last use and the file names. A
 * NamedCache counts such folders on a scan thread and evicts them under its mutex, while one
 * BundleDiskCache, created on first use, owns the current NamedCache. Loading runs in two steps:
 * Perform reads and registers the files and finds the bundle object, then IntegrateMainThread
 * gives it an ID if needed and reports completion.
 */
#include "Runtime/Player/Bundles/BundleDiskCache.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/KorvaGUID.h"
#include "Runtime/Player/Bundles/AssetBundle.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Streams/FileStream.h"
#include "Runtime/Player/Streams/StreamDigests.h"
#include "Runtime/Player/Streams/StreamText.h"
#include "Runtime/Player/Streams/UrlParts.h"

namespace
{
const char kTempFolderName[] = "Temp";
// Used at two levels: in a bundle's folder the first line is negative, in a named cache's folder
// it is the expiration time. ReadBundleInfo tells them apart by that sign.
const char kInfoName[] = "__info";
const char kLockName[] = "__lock";
// The platform's exclude-from-backup mark, kept as an extended attribute.
const char kNoBackupAttribute[] = "user.korva.exclude-from-backup";
// Must stay equal to the class ID in AssetBundle's declaration, because Perform casts the object
// created from it without a check.
const int kCachedAssetBundleClassID = 142;
const int kCachedPreloadDataClassID = 150;

BundleDiskCache* s_Cache = nullptr;
// Guards the creation and deletion of s_Cache, not later use of the returned reference. It is not
// recursive, so nothing run while it is held may call GetBundleDiskCache. That includes the scan
// thread, which DestroyBundleDiskCache joins under this lock.
std::mutex s_CacheMutex;

int32_t Now()
{
    return int32_t(std::time(nullptr));
}

uint64_t FolderSize(const std::string& path)
{
    struct stat info;
    // lstat does not follow symbolic links, so a link counts as 0 bytes and a link back to a
    // parent folder cannot make the recursion endless.
    if (lstat(path.c_str(), &info) != 0)
        return 0;
    if (S_ISREG(info.st_mode))
        return uint64_t(info.st_size);
    if (!S_ISDIR(info.st_mode))
        return 0;
    std::set<std::string> entries;
    ListDirectory(path, entries);
    uint64_t total = 0;
    for (const std::string& entry : entries)
        total += FolderSize(entry);
    return total;
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    std::string text;
    if (!ReadFileToString(path, text))
        return false;
    lines = SplitString(text, '\n');
    return true;
}

// A key's host part: only addresses with an authority have one.
std::string HostPrefix(const std::string& url)
{
    std::string host = UrlHost(url);
    // The slash is added only after a real host, so an address without one gives a key that starts
    // with the bundle's name.
    return host.empty() ? host : host + "/";
}
} // namespace

// ---- paths and info files

std::string GetBundleCacheRoot()
{
    return JoinPath(GetApplicationLibraryFolder(), "KorvaCache");
}

std::string BundleFolderKey(const std::string& url, int version)
{
    // The query is cut before the last component is taken: a "/" inside
    // it must not make two bundles' names equal.
    std::string path = url.substr(0, url.find('?'));
    // For a path ending in "a/b/level" the name is "level". The folders before it do not enter the
    // key, so the same host, name and version share one cache folder.
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    std::string key = HostPrefix(url) + name;
    BundleDiskCache& cache = GetBundleDiskCache();
    if (cache.GetState().GetPerApplication())
        if (PlayerSettings* settings = GetPlayerSettingsPtr())
            key += settings->absoluteURL.c_str();
    // Version 0 adds nothing, while version 3 of "level" ends in "level@3".
    if (version != 0)
        key += FormatText("@%d", version);
    return key;
}

std::string GetBundleFolderPath(const std::string& url, int version)
{
    std::string key = BundleFolderKey(url, version);
    // Hashing gives a folder name of fixed length without slashes, whatever characters the key
    // holds.
    return JoinPath(GetBundleDiskCache().GetState().GetPath(), Sha1Hex(key.data(), key.size()));
}

std::string NewTempFolder()
{
    std::string temp = JoinPath(GetBundleCacheRoot(), kTempFolderName);
    CreateFolderChain(temp);
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        KorvaGUID guid;
        GenerateUuid(guid);
        std::string folder = JoinPath(temp, UuidToHexString(guid).c_str());
        // mkdir fails if the folder exists, so success means that this call made it and no other
        // download shares it. After 16 failed attempts the result is an empty string, which
        // callers must test for.
        if (!IsDirectory(folder) && mkdir(folder.c_str(), 0755) == 0)
            return folder;
    }
    return std::string();
}

// Returns the bytes written, or 0 on failure. Names "a" and "b" with time 1000 give the lines -1,
// 1000, 2, a, b, which is 14 bytes with the line ends.
size_t WriteBundleInfo(const std::string& folder, const std::vector<std::string>& names, int64_t time)
{
    std::string text = "-1\n" + std::to_string(time) + "\n" + std::to_string(names.size()) + "\n";
    for (const std::string& name : names)
        text += name + "\n";
    FILE* file = std::fopen(JoinPath(folder, kInfoName).c_str(), "wb");
    if (!file)
        return 0;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose writes out what is still buffered, so a full disk may show up only here. It must run
    // even when fwrite failed, hence its place before "&& ok".
    ok = std::fclose(file) == 0 && ok;
    return ok ? text.size() : 0;
}

// The outputs may already be partly filled when this returns false, so callers should use them
// only after true.
bool ReadBundleInfo(const std::string& folder, int64_t& lastUsed, std::vector<std::string>& names)
{
    std::vector<std::string> lines;
    if (!ReadLines(JoinPath(folder, kInfoName), lines) || lines.size() < 3)
        return false;
    char* end = nullptr;
    long long marker = std::strtoll(lines[0].c_str(), &end, 10);
    // The whole line must be a negative number. The test for an empty line is needed because
    // strtoll on an empty string also stops at its end.
    if (lines[0].empty() || *end || marker >= 0)
        return false;
    lastUsed = std::strtoll(lines[1].c_str(), nullptr, 10);
    long long count = std::strtoll(lines[2].c_str(), &end, 10);
    // At least three lines are known to exist here, so the subtraction cannot wrap. With five
    // lines a count of 2 is accepted and 3 is refused, which keeps the copy below within the
    // vector.
    if (count < 0 || uint64_t(count) > lines.size() - 3)
        return false;
    names.assign(lines.begin() + 3, lines.begin() + 3 + count);
    // A file list that names a path outside the folder is not a cached bundle.
    for (const std::string& name : names)
        if (!FileStream::IsSafeEntryName(name))
            return false;
    return true;
}

// ---- NamedCache

NamedCache::NamedCache()
{
    // A new cache is often made where the one it replaces lived.
    ForgetLockOrderAt(&m_Mutex);
}

NamedCache::~NamedCache()
{
    // The scan thread works on this object, and destroying a std::thread that is still joinable
    // ends the program.
    StopScan();
}

std::string NamedCache::GetPath() const
{
    return JoinPath(GetBundleCacheRoot(), m_Name);
}

void NamedCache::Open(const std::string& name)
{
    // An earlier scan must have ended before the name, flags and entries it uses are replaced.
    StopScan();
    m_Name = name;
    // This default holds only when the folder has no saved expiration time, which otherwise
    // replaces it below.
    m_ExpirationTime = Now() + m_ExpirationDelay;
    std::vector<std::string> lines;
    if (ReadLines(JoinPath(GetPath(), kInfoName), lines) && !lines.empty() && !lines[0].empty())
        m_ExpirationTime = int32_t(std::strtoll(lines[0].c_str(), nullptr, 10));
    m_Ready = false;
    m_QuitScan = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_BytesUsed = 0;
        m_Entries.clear();
    }
    // Started last, because the scan reads the name, the quit flag and the entries prepared above.
    m_ScanThread = std::thread(&NamedCache::Scan, this);
}

// Must not be called with m_Mutex held: the scan takes that mutex for each folder, so joining it
// would deadlock.
void NamedCache::StopScan()
{
    m_QuitScan = true;
    WaitForScan();
}

void NamedCache::WaitForScan()
{
    if (m_ScanThread.joinable())
        m_ScanThread.join();
}

void NamedCache::Scan()
{
    std::set<std::string> entries;
    ListDirectory(GetPath(), entries);
    for (const std::string& entry : entries)
    {
        // A stopped scan returns with m_Ready still false, so partial totals are not announced as
        // complete. The flag is checked between folders, so a stop waits for the current one.
        if (m_QuitScan.load())
            return;
        // Plain files such as the cache's own info file are skipped. The size is worked out before
        // RegisterFolder takes the lock, so other threads are not held up by the disk walk.
        if (IsDirectory(entry))
            RegisterFolder(entry, FolderSize(entry));
    }
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // No renewal here: merely opening a cache must not extend its saved expiration time.
    WriteInfoLocked(false);
    m_Ready = true;
}

void NamedCache::RegisterFolder(const std::string& folder, uint64_t size)
{
    int64_t lastUsed = 0;
    std::vector<std::string> names;
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // A folder written again (a new download of the same bundle and version,
    // or one the scan has already counted) replaces its earlier entry.
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
        if (it->folder == folder)
        {
            // The subtraction is capped at the current total, because an unsigned value would wrap
            // to a huge number instead of going below zero.
            m_BytesUsed -= std::min<uint64_t>(m_BytesUsed, it->size);
            m_Entries.erase(it);
            break;
        }
    // With a delay of 1000 and a current time of 5000, a last use of 3999 is deleted and 4000 is
    // kept. A last use of 0 means no known time and does not expire. The earlier entry is already
    // gone, so a deleted folder leaves none behind.
    if (ReadBundleInfo(folder, lastUsed, names) && lastUsed > 0 && lastUsed < int64_t(Now()) - m_ExpirationDelay)
    {
        DeleteRecursive(folder);
        return;
    }
    m_BytesUsed += size;
    std::string last = LastPathComponent(folder);
    size_t at = last.rfind('@');
    // A folder name ending in "@3" gives version 3, and a name without "@" gives 0.
    int32_t version = at == std::string::npos ? 0 : int32_t(std::strtol(last.c_str() + at + 1, nullptr, 10));
    CachedBundleEntry entry;
    entry.folder = folder;
    entry.size = uint32_t(size);
    entry.version = version;
    entry.lastUsed = int32_t(lastUsed);
    m_Entries.insert(entry);
}

void NamedCache::MarkUsed(const std::string& folder, int32_t time)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
        if (it->folder == folder)
        {
            // The entry is copied, erased and inserted again rather than edited in place, so the
            // container can position it by its new contents.
            CachedBundleEntry entry = *it;
            m_Entries.erase(it);
            entry.lastUsed = time;
            m_Entries.insert(entry);
            return;
        }
}

// Evicts from the front of the entries until enough is free. With a maximum of 100, 90 used and 30
// wanted, removing entries of 15 and 20 raises the free space from 10 to 25 to 45. Nothing is
// reserved for the caller.
bool NamedCache::MakeRoom(uint64_t bytes)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    auto freeBytes = [this]() { return m_Maximum > m_BytesUsed ? m_Maximum - m_BytesUsed : 0; };
    auto it = m_Entries.begin();
    while (freeBytes() < bytes && it != m_Entries.end())
    {
        // Folders can vanish without their entry being dropped, for example after a checksum
        // mismatch in Perform, so a missing folder only needs its bytes taken off.
        bool gone = !IsDirectory(it->folder);
        if (!gone && !IsFileOrFolderInUse(it->folder))
            gone = DeleteRecursive(it->folder) == 0;
        if (!gone)
        {
            // A folder in use or not fully deleted keeps its entry and its bytes, and the walk
            // moves on to the next.
            ++it;
            continue;
        }
        m_BytesUsed -= std::min<uint64_t>(m_BytesUsed, it->size);
        it = m_Entries.erase(it);
    }
    return freeBytes() >= bytes;
}

bool NamedCache::Clean()
{
    // Done before locking, since the scan needs the same mutex to finish.
    if (!m_Ready.load())
        StopScan();
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // When the folder is in use or cannot be deleted, the entries and the total stay as they are.
    if (!CleanNamedCache(m_Name))
        return false;
    m_BytesUsed = 0;
    m_Entries.clear();
    return true;
}

void NamedCache::SetExpirationDelay(int32_t seconds)
{
    m_ExpirationDelay = seconds;
    if (seconds > kMaxCacheExpirationDelay)
    {
        ErrorString(FormatText("Cache expiration may not be higher then %d", kMaxCacheExpirationDelay));
        m_ExpirationDelay = kMaxCacheExpirationDelay;
    }
    // The delay is already limited here, so the renewed expiration time is based on the accepted
    // value.
    WriteInfo(true);
}

void NamedCache::WriteInfo(bool renew)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    WriteInfoLocked(renew);
}

// The caller holds m_Mutex. Without a cache folder nothing is written or renewed, so this does not
// create one.
void NamedCache::WriteInfoLocked(bool renew)
{
    if (!IsDirectory(GetPath()))
        return;
    if (renew)
        m_ExpirationTime = Now() + m_ExpirationDelay;
    unsigned long long oldest = m_Entries.empty() ? 0 : (unsigned long long)m_Entries.begin()->lastUsed;
    // Open reads back only the first line, so the expiration time must stay there.
    std::string text = FormatText("%llu\n%d\n%llu\n", (unsigned long long)m_ExpirationTime, 1, oldest);
    StoreBytesAsFile(text.data(), text.size(), JoinPath(GetPath(), kInfoName));
}

uint64_t NamedCache::GetBytesUsed()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_BytesUsed;
}

uint64_t NamedCache::GetBytesFree()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // When the maximum is lowered below the bytes in use, this gives 0 instead of wrapping.
    return m_Maximum > m_BytesUsed ? m_Maximum - m_BytesUsed : 0;
}

uint64_t NamedCache::GetMaximum()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Maximum;
}

void NamedCache::SetMaximum(uint64_t bytes)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Maximum = bytes;
}

std::vector<CachedBundleEntry> NamedCache::GetEntries()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Returns a copy, so the caller can walk it without the lock while the cache changes.
    return std::vector<CachedBundleEntry>(m_Entries.begin(), m_Entries.end());
}

// ---- BundleDiskCache

BundleDiskCache::~BundleDiskCache()
{
    delete m_NamedCache;
}

void BundleDiskCache::SetNamedCache(const std::string& name, uint64_t maximum, bool perApplication)
{
    // Deleting the old cache waits for its scan thread to end.
    delete m_NamedCache;
    m_NamedCache = new NamedCache();
    m_NamedCache->SetMaximum(maximum);
    m_NamedCache->SetPerApplication(perApplication);
    // Comes after the settings, because Open starts the scan thread.
    m_NamedCache->Open(name);
}

void BundleDiskCache::CleanTempFolder()
{
    std::set<std::string> folders;
    ListDirectory(JoinPath(GetBundleCacheRoot(), kTempFolderName), folders);
    for (const std::string& folder : folders)
    {
        // A live download keeps its "__lock" open and locked.
        if (IsRegularFile(JoinPath(folder, kLockName)) && IsFileOrFolderInUse(folder))
            continue;
        DeleteRecursive(folder);
    }
}

const std::vector<CacheIndexRecord>& BundleDiskCache::GetCacheIndex()
{
    // The index is built once and reused until it is discarded, as CleanNamedCache does after its
    // checks pass.
    if (m_IndexBuilt)
        return m_Index;
    m_IndexBuilt = true;
    m_Index.clear();
    std::set<std::string> folders;
    ListDirectory(GetBundleCacheRoot(), folders);
    for (const std::string& folder : folders)
    {
        std::string name = LastPathComponent(folder);
        if (name == kTempFolderName || !IsDirectory(folder))
            continue;
        std::unique_ptr<NamedCache> named(new NamedCache());
        named->Open(name);
        if (named->GetExpirationTime() < Now())
        {
            // The scan has to end first, or it could still walk the folder and write its info file
            // during the deletion.
            named->StopScan();
            DeleteRecursive(folder);
            continue;
        }
        // Until the scan ends the byte count covers only some of the folders.
        named->WaitForScan();
        m_Index.push_back({name, named->GetBytesUsed(), named->GetExpirationTime()});
    }
    return m_Index;
}

BundleDiskCache& GetBundleDiskCache()
{
    std::lock_guard<std::mutex> lock(s_CacheMutex);
    if (!s_Cache)
    {
        s_Cache = new BundleDiskCache();
        s_Cache->SetNamedCache("Shared", 0x7FFFFFFFFFFFFFFFull, false);
        s_Cache->CleanTempFolder();
        s_Cache->SetEnabled(true);
    }
    return *s_Cache;
}

void DestroyBundleDiskCache()
{
    std::lock_guard<std::mutex> lock(s_CacheMutex);
    delete s_Cache;
    s_Cache = nullptr;
}

bool CleanNamedCache(const std::string& name)
{
    // Scripts name the cache: only one plain folder name of the root is
    // accepted, never a path that reaches into or out of another folder.
    if (name.empty() || name.find('/') != std::string::npos || name == ".." || !FileStream::IsSafeEntryName(name))
        return false;
    std::string path = JoinPath(GetBundleCacheRoot(), name);
    if (IsFileOrFolderInUse(path))
        return false;
    if (s_Cache)
        s_Cache->DiscardCacheIndex();
    // A cache folder that does not exist counts as cleaned.
    return !IsDirectory(path) || DeleteRecursive(path) == 0;
}

bool IsVersionCached(const std::string& url, int version)
{
    std::string folder = GetBundleFolderPath(url, version);
    int64_t lastUsed;
    std::vector<std::string> names;
    return IsDirectory(folder) && ReadBundleInfo(folder, lastUsed, names);
}

bool MarkAsUsed(const std::string& url, int version)
{
    std::string folder = GetBundleFolderPath(url, version);
    int64_t lastUsed;
    std::vector<std::string> names;
    if (!ReadBundleInfo(folder, lastUsed, names))
        return false;
    int32_t now = Now();
    // The time is stored twice: the file serves later scans, and the entry serves this run's
    // eviction.
    WriteBundleInfo(folder, names, now);
    GetBundleDiskCache().GetState().MarkUsed(folder, now);
    return true;
}

void SetNoBackupFlagOnFile(const std::string& path, bool set)
{
    if (set)
        setxattr(path.c_str(), kNoBackupAttribute, "1", 1, 0);
    else
        removexattr(path.c_str(), kNoBackupAttribute);
}

bool HasNoBackupFlag(const std::string& path)
{
    char value[4];
    // Only the presence of a value counts. A missing attribute gives -1, and the buffer has room
    // for the single byte stored above.
    return getxattr(path.c_str(), kNoBackupAttribute, value, sizeof(value)) > 0;
}

static void SetBackupFlags(const std::string& url, int version, bool set)
{
    std::string folder = GetBundleFolderPath(url, version);
    int64_t lastUsed;
    std::vector<std::string> names;
    if (!ReadBundleInfo(folder, lastUsed, names))
        return;
    for (const std::string& name : names)
        SetNoBackupFlagOnFile(JoinPath(folder, name), set);
}

void SetNoBackupFlag(const std::string& url, int version)
{
    SetBackupFlags(url, version, true);
}

void ResetNoBackupFlag(const std::string& url, int version)
{
    SetBackupFlags(url, version, false);
}

// ---- loading from the cache

AsyncCachedKorvaWebStream::AsyncCachedKorvaWebStream(const std::string& url, int version, uint32_t crc)
    : m_Url(url), m_Version(version), m_Crc(crc)
{
}

AssetBundle* AsyncCachedKorvaWebStream::GetBundle() const
{
    // The bundle is looked up by ID on each call, since IntegrateMainThread clears the pointer.
    return CastToClass<AssetBundle>(ObjectFromInstanceID(m_InstanceID));
}

void AsyncCachedKorvaWebStream::Perform()
{
    std::string folder = GetBundleFolderPath(m_Url, m_Version);
    std::vector<std::string> names;
    int64_t lastUsed = 0;
    if (folder.empty())
        m_Error = "Cannot find cache folder for " + RedactUrlCredentials(m_Url);
    else if (!ReadBundleInfo(folder, lastUsed, names))
        m_Error = "Could not read __info file.";
    if (!m_Error.empty())
    {
        m_Progress = 1.0f;
        return;
    }
    int32_t now = Now();
    WriteBundleInfo(folder, names, now);
    GetBundleDiskCache().GetState().MarkUsed(folder, now);

    // A checksum of 0 turns the check off. Otherwise one running value covers the files in listed
    // order, so that order matters. A file of 100000 bytes is read as 65536 and then 34464.
    if (m_Crc != 0)
    {
        uint32_t crc = 0;
        std::vector<uint8_t> piece(65536);
        for (const std::string& name : names)
        {
            FILE* file = std::fopen(JoinPath(folder, name).c_str(), "rb");
            if (!file)
                continue;
            size_t read;
            while ((read = std::fread(piece.data(), 1, piece.size(), file)) > 0)
                crc = ComputeCrc32(crc, piece.data(), read);
            std::fclose(file);
        }
        if (crc != m_Crc)
        {
            DeleteRecursive(folder);
            m_Error = FormatText("CRC Mismatch. Expected %lx, got %lx. Will not load cached AssetBundle",
                                 (unsigned long)m_Crc, (unsigned long)crc);
            m_Progress = 1.0f;
            return;
        }
    }

    PersistentManager& pm = *GetPersistentManagerInstance();
    // Held from the name check to the end of registration, so another thread that takes this lock
    // cannot register the same name in between.
    pm.Lock();
    bool clash = false;
    for (const std::string& name : names)
        clash = clash || pm.HasOpenStream(name);
    if (clash)
    {
        m_NameClash = true;
        m_Error = "Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.";
    }
    else
    {
        std::vector<std::string> registered;
        for (const std::string& name : names)
        {
            if (!pm.LoadStreamFromFile(name, JoinPath(folder, name)))
                break;
            // Remembers just the files that were registered, so that a failure undoes these and no
            // others.
            registered.push_back(name);
        }
        if (registered.size() != names.size() || !AssetBundleFilesStayInside(names))
        {
            for (const std::string& name : registered)
                pm.UnloadStream(name);
            m_Error = "Cannot load cached AssetBundle.";
        }
    }
    // An empty file list gets past the checks above, since 0 equals 0, and must stop here because
    // names[0] is read next.
    if (!m_Error.empty() || names.empty())
    {
        pm.Unlock();
        if (m_Error.empty())
            m_Error = "Cannot load cached AssetBundle.";
        m_Progress = 1.0f;
        return;
    }
    // If object 1 of the first file is preload data, the bundle is expected as object 2, otherwise
    // as object 1.
    int32_t pathID = pm.ClassIDForPath(names[0], 1) == kCachedPreloadDataClassID ? 2 : 1;
    AssetBundle* bundle = nullptr;
    if (pm.ClassIDForPath(names[0], pathID) == kCachedAssetBundleClassID)
        bundle = CastToClass<AssetBundle>(pm.ReadObjectThreaded(pm.InstanceIDForPath(names[0], pathID)));
    pm.Unlock();
    // Without a readable bundle object an empty one is made. It is not registered and keeps ID 0,
    // by which IntegrateMainThread recognizes it.
    if (!bundle)
        bundle = static_cast<AssetBundle*>(
            CreateObjectFromClassID(kCachedAssetBundleClassID, 0, kMemBaseObject, kCreateObjectDontRegister));
    if (bundle)
        bundle->SetCachedFiles(m_Version, names);
    m_Bundle = bundle;
    m_Progress = 1.0f;
}

void AsyncCachedKorvaWebStream::IntegrateMainThread()
{
    if (PersistentManager* pm = GetPersistentManagerInstance())
        pm->IntegrateAllThreadedObjects();
    if (m_Bundle)
    {
        if (m_Bundle->GetInstanceID() == 0)
        {
            Object::AssignNewInstanceID(m_Bundle);
            m_Bundle->Reset();
            m_Bundle->PostLoad(kAssetBundleCreatedPostLoadMode);
        }
        m_InstanceID = m_Bundle->GetInstanceID();
        m_Bundle = nullptr;
    }
    // Set last and also after an error, so whoever waits for it is released and finds the ID
    // already stored on success.
    m_Done = true;
}

AsyncCachedKorvaWebStream* LoadFromCacheAsync(const std::string& url, int version, uint32_t crc)
{
    // Nothing is checked here: a bundle that is not cached is reported through the operation's
    // error, not by a null result.
    AsyncCachedKorvaWebStream* operation = new AsyncCachedKorvaWebStream(url, version, crc);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
