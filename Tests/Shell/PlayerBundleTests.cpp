// The player on a level whose script opens asset bundles the data builder
// packed into files of the data folder (files open uncompressed bundles),
// and on one whose script loads bundles through the bundle cache from a
// loopback server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Tests/Shell/ShellTestSupport.h"
#include "Tools/DataBuilder/WebStreamWriter.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"

namespace
{
// One bundle's serialized file: its main asset and a second named entry,
// recorded against the level script's serialization hash `scriptHash`.
std::string BundleFile(const std::string& file, const std::string& name, const std::string& scriptHash)
{
    return "file " + file + "\nobject 1 AssetBundle\n  m_Name = \"" + name +
           "\"\n  m_PreloadTable = [ref 2, ref 3, ref 4]\n"
           "  m_Container = [[\"stone\", [0, 2, ref 2]], [\"pebble\", [2, 1, ref 4]]]\n"
           "  m_MainAsset = [0, 2, ref 2]\n  m_RuntimeCompatibility = 1\n"
           "  m_ScriptCompatibility = [[\"BundleLoader\", \"\", \"SampleScripts.dll\", " + scriptHash + "]]\n"
           "object 2 GameObject\n  m_Name = \"Stone\"\n  component 3\nobject 3 Transform\n"
           "object 4 GameObject\n  m_Name = \"Pebble\"\n  component 5\nobject 5 Transform\n";
}
} // namespace

TEST(PlayerBundles, ALevelScriptLoadsABundleFromTheDataFolderAndAStaleOneIsRefused)
{
    std::string description = SampleDescriptionWithScript("BundleLoader");
    // The level's script carries the serialization hash the first bundle was
    // built against; the second was built against another one.
    ReplaceAll(description, "  m_ClassName = \"BundleLoader\"\n",
               "  m_ClassName = \"BundleLoader\"\n  m_PropertiesHash = 4660\n");
    description += "\n" + BundleFile("CAB-stones", "stones", "4660") + BundleFile("CAB-stale", "stale", "4661") +
                   "bundle stones.bundle raw 3 CAB-stones\nbundle stale.bundle raw 3 CAB-stale\n";
    std::string error;
    const std::string bundle = MakeBundleFromDescription(description, &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 5 -screenshot " + bundle + "/last.png", &output))
        << output;
    EXPECT_NE(std::string::npos, output.find("BundleLoader stones.bundle main Stone, pebble Pebble\n")) << output;
    EXPECT_NE(std::string::npos, output.find("AssetBundle loading failed because the BundleLoader script "
                                             "serialization hash does not match. Supported: 00001234, loading: "
                                             "00001235"))
        << output;
    EXPECT_NE(std::string::npos, output.find("BundleLoader stale.bundle refused\n")) << output;
}

namespace
{
// The bytes of the cached bundle folders under a home, without the named
// cache's own record.
uintmax_t CachedBundleBytes(const std::string& home)
{
    uintmax_t total = 0;
    const std::filesystem::path shared = home + "/Library/KorvaCache/Shared";
    if (!std::filesystem::is_directory(shared))
        return 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(shared))
        if (entry.is_regular_file() && entry.path().parent_path() != shared)
            total += entry.file_size();
    return total;
}

// A hand-made web stream of one body with `levelCount` levels, all
// required, that end at `uncompressedEnd` of the content.
std::string HandMadeStream(bool compressed, uint32_t levelCount, uint32_t uncompressedEnd, const std::string& body)
{
    std::string s;
    auto word = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            s.push_back(char((v >> shift) & 0xFF));
    };
    s.append(compressed ? "KorvaWeb" : "KorvaRaw", 8);
    s.push_back(0);
    word(2);
    s.append("1\0t\0", 4);
    word(0);
    const uint32_t headerSize = uint32_t(s.size()) + 4 + 4 + 4 + 8 * levelCount + 4;
    word(headerSize);
    word(levelCount); // levels required
    word(levelCount);
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        word(uint32_t(body.size()));
        word(uncompressedEnd);
    }
    word(headerSize + uint32_t(body.size()));
    return s + body;
}
} // namespace

TEST(PlayerBundles, AScriptLoadsABundleThroughTheCacheAndAgainFromTheCacheWithTheServerGone)
{
    std::string description = SampleDescriptionWithScript("CachedBundleLoader");
    ReplaceAll(description, "  m_ClassName = \"CachedBundleLoader\"\n",
               "  m_ClassName = \"CachedBundleLoader\"\n  m_PropertiesHash = 4660\n");
    description += "\n" + BundleFile("CAB-stones", "stones", "4660") + "bundle stones.bundle lzma 3 CAB-stones\n";
    ReplaceAll(description, "[[\"BundleLoader\", ", "[[\"CachedBundleLoader\", ");
    std::string error;
    const std::string bundle = MakeBundleFromDescription(description, &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string stones = ReadText(bundle + "/Data/stones.bundle");
    ASSERT_FALSE(stones.empty());
    const std::string home = MakeTempFolder("korva-cache-home-");

    std::string good, empty, bomb, missing, output;
    {
        LoopbackHttp::Server server;
        server.Route("/bundles/stones.bundle",
                     [&](const LoopbackHttp::Request&, LoopbackHttp::Response& r) {
                         r.Send(200, stones, {{"Content-Type", "application/octet-stream"}});
                     });
        // No levels (the body: a directory without entries); and 8 MB of
        // zeros compressed into a body whose level table declares 512 bytes.
        const std::string noLevels = HandMadeStream(false, 0, 0, std::string(4, '\0'));
        std::vector<uint8_t> zeros(8 << 20, 0), lzma;
        ASSERT_TRUE(CompressLzma(zeros, 1u << 16, lzma));
        const std::string bombStream = HandMadeStream(true, 1, 512, std::string(lzma.begin(), lzma.end()));
        server.Route("/bundles/empty.bundle",
                     [&](const LoopbackHttp::Request&, LoopbackHttp::Response& r) { r.Send(200, noLevels); });
        server.Route("/bundles/bomb.bundle",
                     [&](const LoopbackHttp::Request&, LoopbackHttp::Response& r) { r.Send(200, bombStream); });
        good = server.Url("/bundles/stones.bundle");
        empty = server.Url("/bundles/empty.bundle");
        bomb = server.Url("/bundles/bomb.bundle");
        missing = server.Url("/bundles/missing.bundle");
        const int status = RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + home +
                                         " KORVA_CACHED_BUNDLE_URLS='" + good + " " + empty + " " + bomb + " " + missing + "'",
                                     "-frames 100000", &output);
        EXPECT_EQ(0, status) << output;
        size_t goodRequests = 0;
        for (const LoopbackHttp::Request& request : server.Received())
            goodRequests += request.path == "/bundles/stones.bundle";
        EXPECT_EQ(1u, goodRequests);
    }
    EXPECT_NE(std::string::npos, output.find("CachedBundleLoader " + good + " main Stone, pebble Pebble\n")) << output;
    EXPECT_NE(std::string::npos, output.find(good + " cached to ")) << output;
    // A stream that can never be ready ends the wait with its error.
    EXPECT_NE(std::string::npos, output.find("CachedBundleLoader " + empty +
                                             " error: Invalid Korva Web File (The level table is empty).\n"))
        << output;
    // A body that would expand past what its header declares is refused.
    EXPECT_NE(std::string::npos,
              output.find("CachedBundleLoader " + bomb +
                          " error: Invalid Korva Web File (LZMA header claims 8388608 bytes, the stream declares 512).\n"))
        << output;
    EXPECT_NE(std::string::npos, output.find("CachedBundleLoader " + missing + " error: 404 not found\n")) << output;
    const uintmax_t cached = CachedBundleBytes(home);
    ASSERT_GT(cached, 0u);
    EXPECT_NE(std::string::npos, output.find("CachedBundleLoader space occupied " + std::to_string(cached) + "\n"))
        << output;

    // The server is gone: the same address comes from the cache.
    const int status =
        RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + home + " KORVA_CACHED_BUNDLE_URLS='" + good + "'",
                  "-frames 100000", &output);
    EXPECT_EQ(0, status) << output;
    EXPECT_NE(std::string::npos, output.find("CachedBundleLoader " + good + " main Stone, pebble Pebble\n")) << output;
    EXPECT_EQ(std::string::npos, output.find("starting www download")) << output;
    EXPECT_NE(std::string::npos, output.find("CachedBundleLoader space occupied " + std::to_string(cached) + "\n"))
        << output;
}
