// The bundle disk cache: downloads written into it, loads from it, keys,
// eviction, expiry, locked folders and failures that must leave nothing.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Player/Bundles/AssetBundle.h"
#include "Runtime/Player/Bundles/BundleDiskCache.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Player/Streams/StreamDigests.h"
#include "Tests/Player/Bundles/BundleTestSupport.h"

namespace
{
const char kUrl[] = "http://player:secret@bundles.test/v1/stones.lzma?session=5";

class BundleDiskCacheTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        GetBundleDiskCache().GetState().WaitForScan();
    }
    // Downloads the LZMA stones bundle into the cache under (url, version).
    void Download(const std::string& url, int version, const char* kind = "lzma")
    {
        Build(StoneBundle("s.bundle", kind));
        KorvaWebStream* stream = FeedFromThread(Read("s.bundle"), url, version);
        ASSERT_FALSE(stream->IsFailed()) << stream->GetError();
        EXPECT_TRUE(stream->IsDone());
        stream->Release();
    }
    AsyncCachedKorvaWebStream* LoadCached(const std::string& url, int version, uint32_t crc)
    {
        AsyncCachedKorvaWebStream* load = LoadFromCacheAsync(url, version, crc);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(load->IsDone());
        EXPECT_EQ(1.0f, load->GetProgress());
        return load;
    }
    static std::string TempFolder() { return GetBundleCacheRoot() + "/Temp"; }
    static std::vector<std::string> TempEntries() { return FilesBelow(TempFolder()); }
    // A bundle folder of the named cache with one file and a given last use.
    static std::string FakeBundle(const std::string& name, int64_t lastUsed, size_t bytes = 100)
    {
        std::string folder = GetBundleDiskCache().GetState().GetPath() + "/" + name;
        CreateFolderChain(folder);
        std::string data(bytes, 'b');
        StoreBytesAsFile(data.data(), data.size(), folder + "/CAB-fake");
        EXPECT_NE(0u, WriteBundleInfo(folder, {"CAB-fake"}, lastUsed));
        return folder;
    }
    // Reopens the cache from what is on disk, as a new run does.
    static NamedCache& Reopen()
    {
        DestroyBundleDiskCache();
        NamedCache& cache = GetBundleDiskCache().GetState();
        cache.WaitForScan();
        return cache;
    }
};
} // namespace

TEST_F(BundleDiskCacheTest, ADownloadIsCachedAndTheSecondUseComesFromDisk)
{
    for (const char* kind : {"lzma", "raw"})
    {
        SCOPED_TRACE(kind);
        const std::string url = std::string(kUrl) + kind;
        {
            LogCapture log;
            Download(url, 3, kind);
            EXPECT_TRUE(log.Contains(" cached to ")) << log.Text();
            EXPECT_FALSE(log.Contains("secret")) << "credentials stay out of the log";
        }
        std::string folder = GetBundleFolderPath(url, 3);
        ASSERT_TRUE(IsDirectory(folder));
        int64_t lastUsed = 0;
        std::vector<std::string> names;
        ASSERT_TRUE(ReadBundleInfo(folder, lastUsed, names));
        EXPECT_EQ((std::vector<std::string>{"CAB-stones", "CAB-stones-extra"}), names);
        EXPECT_TRUE(IsRegularFile(folder + "/CAB-stones"));
        EXPECT_TRUE(HasNoBackupFlag(folder + "/CAB-stones"));
        EXPECT_TRUE(TempEntries().empty());
        EXPECT_TRUE(IsVersionCached(url, 3));
        EXPECT_FALSE(IsVersionCached(url, 4));

        AsyncCachedKorvaWebStream* load = LoadCached(url, 3, 0);
        EXPECT_EQ("", load->GetError());
        AssetBundle* bundle = load->GetBundle();
        load->Release();
        ASSERT_NE(nullptr, bundle);
        int gameObject = 1;
        Object* stone = LoadNamedObjectFromAssetBundle(*bundle, "stone", AssetBundleClassFilter(&gameObject));
        ASSERT_NE(nullptr, stone);
        EXPECT_STREQ("Stone", stone->GetName());
        ASSERT_NE(nullptr, bundle->GetCachedFiles());
        UnloadAssetBundle(*bundle, true);
        EXPECT_FALSE(GetPersistentManagerInstance()->HasOpenStream("CAB-stones"));
    }
}

TEST_F(BundleDiskCacheTest, FolderKeysTakeHostFileNameAndVersion)
{
    struct Case
    {
        const char* url;
        int version;
        const char* key;
    } cases[] = {
        {"http://a.test/x/b.bundle", 0, "a.test/b.bundle"},
        {"http://a.test/x/b.bundle", 7, "a.test/b.bundle@7"},
        {"http://A.test:81/y/b.bundle?t=1/2", 0, "a.test:81/b.bundle"},
        {"https://u:p@a.test/b.bundle", 2, "a.test/b.bundle@2"},
        {"file:///data/b.bundle", 0, "b.bundle"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, BundleFolderKey(c.url, c.version)) << c.url;
    // Paths of one host share a folder; another host never does.
    EXPECT_EQ(GetBundleFolderPath("http://a.test/1/b.bundle", 0), GetBundleFolderPath("http://a.test/2/b.bundle", 0));
    EXPECT_NE(GetBundleFolderPath("http://a.test/1/b.bundle", 0), GetBundleFolderPath("http://evil.test/1/b.bundle", 0));
    std::string key = "a.test/b.bundle";
    EXPECT_EQ(GetBundleDiskCache().GetState().GetPath() + "/" + Sha1Hex(key.data(), key.size()),
              GetBundleFolderPath("http://a.test/b.bundle", 0));
}

TEST_F(BundleDiskCacheTest, FailedDownloadsLeaveNothingInTheCache)
{
    Build(StoneBundle("s.lzma", "lzma"));
    std::vector<uint8_t> bytes = Read("s.lzma");
    {
        std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 30);
        KorvaWebStream* stream = FeedFromThread(truncated, kUrl, 1);
        EXPECT_EQ("Bad file length.", stream->GetError());
        stream->Release();
    }
    {
        std::vector<uint8_t> corrupt = bytes;
        for (size_t i = corrupt.size() - 200; i < corrupt.size(); ++i)
            corrupt[i] ^= 0x5A;
        KorvaWebStream* stream = FeedFromThread(corrupt, kUrl, 1);
        EXPECT_TRUE(stream->IsFailed());
        stream->Release();
    }
    {
        // Stopped before the download completed.
        KorvaWebStream* stream = new KorvaWebStream(kUrl, 1, 0);
        stream->Retain();
        stream->FeedDownloadedData(bytes.data(), bytes.size() / 2, false);
        stream->Release();
    }
    EXPECT_FALSE(IsDirectory(GetBundleFolderPath(kUrl, 1)));
    EXPECT_FALSE(IsVersionCached(kUrl, 1));
    EXPECT_TRUE(TempEntries().empty());
}

TEST_F(BundleDiskCacheTest, WithoutRoomTheDownloadIsKeptInMemory)
{
    GetBundleDiskCache().GetState().SetMaximum(100);
    Build(StoneBundle("s.lzma", "lzma"));
    KorvaWebStream* stream = FeedFromThread(Read("s.lzma"), kUrl, 1);
    ASSERT_FALSE(stream->IsFailed()) << stream->GetError();
    EXPECT_EQ(FileStream::kCompressedMemory, stream->GetFileStream()->GetKind());
    EXPECT_EQ("", stream->GetCacheUrl());
    EXPECT_FALSE(IsVersionCached(kUrl, 1));
    AssetBundle* bundle = CreateAssetBundleFromStream(stream, "stones", true);
    ASSERT_NE(nullptr, bundle);
    UnloadAssetBundle(*bundle, true);
    stream->Release();
}

TEST_F(BundleDiskCacheTest, CacheLoadsCheckCrcAndNameClashes)
{
    Download(kUrl, 2);
    std::string folder = GetBundleFolderPath(kUrl, 2);
    uint32_t crc = 0;
    for (const char* name : {"CAB-stones", "CAB-stones-extra"})
    {
        std::string text;
        ASSERT_TRUE(ReadFileToString(folder + "/" + name, text));
        crc = ComputeCrc32(crc, text.data(), text.size());
    }
    // A bundle with the same files is already loaded.
    AssetBundleCreateRequest* other = CreateAssetBundleCreateRequest(Read("s.bundle").data(), Read("s.bundle").size());
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    AssetBundle* loaded = other->GetAssetBundle();
    other->Release();
    ASSERT_NE(nullptr, loaded);
    AsyncCachedKorvaWebStream* clash = LoadCached(kUrl, 2, crc);
    EXPECT_TRUE(clash->HasNameClash());
    EXPECT_EQ("Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.",
              clash->GetError());
    EXPECT_EQ(nullptr, clash->GetBundle());
    clash->Release();
    UnloadAssetBundle(*loaded, true);

    AsyncCachedKorvaWebStream* good = LoadCached(kUrl, 2, crc);
    ASSERT_NE(nullptr, good->GetBundle()) << good->GetError();
    UnloadAssetBundle(*good->GetBundle(), true);
    good->Release();

    AsyncCachedKorvaWebStream* bad = LoadCached(kUrl, 2, crc + 1);
    char expected[128];
    std::snprintf(expected, sizeof(expected),
                  "CRC Mismatch. Expected %lx, got %lx. Will not load cached AssetBundle", (unsigned long)(crc + 1),
                  (unsigned long)crc);
    EXPECT_EQ(expected, bad->GetError());
    bad->Release();
    EXPECT_FALSE(IsDirectory(folder)) << "the next request downloads again";

    AsyncCachedKorvaWebStream* missing = LoadCached(kUrl, 2, 0);
    EXPECT_EQ("Could not read __info file.", missing->GetError());
    missing->Release();
}

TEST_F(BundleDiskCacheTest, InfoFilesThatAreNotABundleRecord)
{
    std::string folder = FakeBundle("odd", 5);
    struct Case
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"-1\n5\n1\nCAB-fake\n", true}, {"1\n5\n1\nCAB-fake\n", false}, {"-1\n5\n2\nCAB-fake\n", false},
        {"-1\n5\n1\n../CAB-fake\n", false}, {"", false},
    };
    for (const Case& c : cases)
    {
        StoreBytesAsFile(c.text, std::strlen(c.text), folder + "/__info");
        int64_t lastUsed;
        std::vector<std::string> names;
        EXPECT_EQ(c.valid, ReadBundleInfo(folder, lastUsed, names)) << c.text;
    }
}

TEST_F(BundleDiskCacheTest, ExpiredFoldersGoWhenTheCacheOpensAndTheLeastRecentlyUsedAreEvictedFirst)
{
    const int64_t now = int64_t(std::time(nullptr));
    std::string expired = FakeBundle("expired", now - kMaxCacheExpirationDelay - 100);
    std::string oldest = FakeBundle("oldest", now - 300);
    std::string middle = FakeBundle("middle", now - 200);
    std::string newest = FakeBundle("newest", now - 100);
    NamedCache& cache = Reopen();
    EXPECT_FALSE(IsDirectory(expired));
    ASSERT_EQ(3u, cache.GetEntries().size());
    EXPECT_EQ(oldest, cache.GetEntries().front().folder);
    const uint64_t used = cache.GetBytesUsed();
    EXPECT_GT(used, 300u);

    // The oldest folder is in use: it is skipped, the next one goes.
    int fd = open((oldest + "/CAB-fake").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, flock(fd, LOCK_EX));
    cache.SetMaximum(used);
    EXPECT_TRUE(cache.MakeRoom(50));
    EXPECT_TRUE(IsDirectory(oldest));
    EXPECT_FALSE(IsDirectory(middle));
    EXPECT_TRUE(IsDirectory(newest));
    EXPECT_FALSE(cache.MakeRoom(used)) << "a folder in use is never evicted";
    EXPECT_TRUE(IsDirectory(oldest));
    EXPECT_FALSE(cache.Clean()) << "cleaning a cache in use fails";
    EXPECT_TRUE(IsDirectory(oldest));
    close(fd);
    EXPECT_TRUE(cache.Clean());
    EXPECT_FALSE(IsDirectory(cache.GetPath()));
    EXPECT_EQ(0u, cache.GetBytesUsed());
}

TEST_F(BundleDiskCacheTest, TempFoldersOfFinishedDownloadsAreCleanedAndLiveOnesKept)
{
    std::string stale = TempFolder() + "/0123456789abcdef0123456789abcdef";
    std::string live = TempFolder() + "/fedcba9876543210fedcba9876543210";
    CreateFolderChain(stale);
    CreateFolderChain(live);
    StoreBytesAsFile("x", 1, stale + "/__lock");
    StoreBytesAsFile("x", 1, live + "/__lock");
    int fd = open((live + "/__lock").c_str(), O_RDONLY);
    ASSERT_EQ(0, flock(fd, LOCK_EX));
    Reopen();
    EXPECT_FALSE(IsDirectory(stale));
    EXPECT_TRUE(IsDirectory(live));
    close(fd);
}

TEST_F(BundleDiskCacheTest, ExpirationDelayIsCappedAtOneHundredFiftyDays)
{
    NamedCache& cache = GetBundleDiskCache().GetState();
    FakeBundle("one", 10);
    {
        LogCapture log;
        cache.SetExpirationDelay(kMaxCacheExpirationDelay + 1);
        EXPECT_TRUE(log.Contains("Cache expiration may not be higher then 12960000"));
    }
    EXPECT_EQ(kMaxCacheExpirationDelay, cache.GetExpirationDelay());
    cache.SetExpirationDelay(60);
    EXPECT_EQ(60, cache.GetExpirationDelay());
    std::string info;
    ASSERT_TRUE(ReadFileToString(cache.GetPath() + "/__info", info));
    EXPECT_EQ(std::to_string(cache.GetExpirationTime()) + "\n1\n0\n", info);
}

TEST_F(BundleDiskCacheTest, SpaceUsedCountsEachCachedFolderOnceAsItStandsOnDisk)
{
    // The bytes of the bundle folders, without the named cache's own record.
    auto onDisk = []
    {
        const std::string root = GetBundleDiskCache().GetState().GetPath();
        uint64_t total = 0;
        for (const std::string& file : FilesBelow(root))
            if (file != "__info")
                total += FileSizeAtPath(root + "/" + file);
        return total;
    };
    const std::string url = std::string(kUrl) + "lzma";
    Download(url, 3);
    const uint64_t one = onDisk();
    ASSERT_GT(one, 0u);
    EXPECT_EQ(one, GetBundleDiskCache().GetState().GetBytesUsed());
    // The same bundle and version written again replaces its folder.
    Download(url, 3);
    Download(url, 3, "raw");
    EXPECT_EQ(onDisk(), GetBundleDiskCache().GetState().GetBytesUsed());
    Download(url, 4);
    EXPECT_EQ(onDisk(), GetBundleDiskCache().GetState().GetBytesUsed());
    EXPECT_EQ(2u, GetBundleDiskCache().GetState().GetEntries().size());

    // A folder registered again (as the scan may after a download) counts once.
    NamedCache& cache = Reopen();
    EXPECT_EQ(onDisk(), cache.GetBytesUsed());
    cache.RegisterFolder(GetBundleFolderPath(url, 3), 1000);
    cache.RegisterFolder(GetBundleFolderPath(url, 4), 10);
    EXPECT_EQ(2u, cache.GetEntries().size());
    EXPECT_EQ(1010u, cache.GetBytesUsed());
}

TEST_F(BundleDiskCacheTest, MarkingUsedRenewsTheRecord)
{
    Download(kUrl, 5);
    std::string folder = GetBundleFolderPath(kUrl, 5);
    std::vector<std::string> names;
    WriteBundleInfo(folder, {"CAB-stones", "CAB-stones-extra"}, 1000);
    EXPECT_TRUE(MarkAsUsed(kUrl, 5));
    int64_t lastUsed = 0;
    ASSERT_TRUE(ReadBundleInfo(folder, lastUsed, names));
    EXPECT_GE(lastUsed, int64_t(std::time(nullptr)) - 5);
    EXPECT_FALSE(MarkAsUsed(kUrl, 6));
    ResetNoBackupFlag(kUrl, 5);
    EXPECT_FALSE(HasNoBackupFlag(folder + "/CAB-stones"));
    SetNoBackupFlag(kUrl, 5);
    EXPECT_TRUE(HasNoBackupFlag(folder + "/CAB-stones"));
}

TEST_F(BundleDiskCacheTest, TheCacheIndexListsNamedCachesAndDropsExpiredOnes)
{
    FakeBundle("one", int64_t(std::time(nullptr)), 300);
    GetBundleDiskCache().GetState().WriteInfo(true);
    std::string expired = GetBundleCacheRoot() + "/Old";
    CreateFolderChain(expired);
    StoreBytesAsFile("5\n1\n0\n", 6, expired + "/__info");
    const std::vector<CacheIndexRecord>& index = GetBundleDiskCache().GetCacheIndex();
    ASSERT_EQ(1u, index.size());
    EXPECT_EQ("Shared", index[0].name);
    EXPECT_GE(index[0].bytesUsed, 300u);
    EXPECT_FALSE(IsDirectory(expired));
    EXPECT_TRUE(CleanNamedCache("Shared"));
    EXPECT_TRUE(GetBundleDiskCache().GetCacheIndex().empty()) << "cleaning discards the index";
    EXPECT_FALSE(CleanNamedCache("../outside")) << "a name leaves the cache root";
}
