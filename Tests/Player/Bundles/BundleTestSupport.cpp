#include "Tests/Player/Bundles/BundleTestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>
#include <set>
#include <thread>

#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Player/Bundles/BundleDiskCache.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"

static const char* const kStoneFiles = R"(# a bundle of two files
file CAB-stones
object 1 AssetBundle
  m_Name = "stones"
  m_PreloadTable = [ref 2, ref 3, ref 4]
  m_Container = [["stone", [0, 2, ref 2]], ["pebble", [2, 1, ref 4]]]
  m_MainAsset = [0, 2, ref 2]
  m_RuntimeCompatibility = 1
object 2 GameObject
  m_Name = "Stone"
  component 3
object 3 Transform
  m_LocalPosition.x = 7
object 4 GameObject
  m_Name = "Pebble"
  component 5
object 5 Transform
file CAB-stones-extra
object 1 GameObject
  m_Name = "Extra"
)";

std::string StoneBundle(const std::string& name, const char* kind, int version)
{
    return std::string(kStoneFiles) + "bundle " + name + " " + kind + " " + std::to_string(version) +
           " CAB-stones CAB-stones-extra\n";
}

void BundleTest::SetUp()
{
    PlayerObjectTest::SetUp();
    std::string base = std::string(KORVA_BUILD_DIR) + "/test-tmp";
    CreateFolderChain(base);
    std::string pattern = base + "/bundlesXXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    m_Root = mkdtemp(buffer.data());
    m_Data = m_Root + "/data";
    CreateFolderChain(m_Data);
    SetApplicationHomeFolder(m_Root + "/home");
    CreatePathNamePersistentManager();
}

void BundleTest::TearDown()
{
    DestroyPreloadManager();
    DestroyBundleDiskCache();
    CleanupPersistentManager();
    SetApplicationHomeFolder("");
    DeleteRecursive(m_Root);
    PlayerObjectTest::TearDown();
}

void BundleTest::Build(const std::string& description)
{
    DataDescription parsed;
    std::string error;
    ASSERT_TRUE(ParseDataDescription(description, "bundle.txt", parsed, error)) << error;
    // The builder makes its objects under the ids of the files it writes:
    // it runs on a persistent manager of its own, as the tool does.
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    bool built = BuildDataFolder(parsed, "bundle.txt", m_Data, error);
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    ASSERT_TRUE(built) << error;
}

std::vector<uint8_t> BundleTest::Read(const std::string& name) const
{
    std::string text;
    EXPECT_TRUE(ReadFileToString(DataPath(name), text)) << name;
    return std::vector<uint8_t>(text.begin(), text.end());
}

void BundleTest::Finish(KorvaWebStream* stream)
{
    stream->WaitAndUpdate();
}

KorvaWebStream* BundleTest::FeedFromThread(const std::vector<uint8_t>& bytes, const std::string& cacheUrl, int version,
                                           uint32_t crc, size_t maxPiece)
{
    KorvaWebStream* stream = new KorvaWebStream(cacheUrl, version, crc);
    stream->Retain();
    std::thread feeder(
        [&]()
        {
            std::mt19937 random(uint32_t(bytes.size()));
            size_t at = 0;
            while (at < bytes.size())
            {
                size_t piece = std::min(bytes.size() - at, size_t(random() % maxPiece) + 1);
                stream->FeedDownloadedData(bytes.data() + at, piece, at + piece == bytes.size());
                at += piece;
            }
            if (bytes.empty())
                stream->FeedDownloadedData(nullptr, 0, true);
        });
    feeder.join();
    Finish(stream);
    return stream;
}

uint32_t HeaderSizeOf(const std::vector<uint8_t>& stream)
{
    WebStreamHeader header;
    EXPECT_EQ(kWebStreamParsed, ParseWebStreamHeader(header, stream.data(), stream.data() + stream.size()));
    return header.headerSize;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    ASSERT_TRUE(StoreBytesAsFile(bytes.data(), bytes.size(), path)) << path;
}

void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

static void CollectFiles(const std::string& folder, const std::string& prefix, std::vector<std::string>& out)
{
    std::set<std::string> entries;
    ListDirectory(folder, entries);
    for (const std::string& entry : entries)
    {
        std::string name = prefix + entry.substr(folder.size() + 1);
        if (IsDirectory(entry))
            CollectFiles(entry, name + "/", out);
        else
            out.push_back(name);
    }
}

std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> out;
    CollectFiles(folder, "", out);
    return out;
}
