// Web streams: the header, feeding from another thread, the download
// thread's errors and the level bookkeeping.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <sys/resource.h>

#include "Runtime/Player/Bundles/BundleDiskCache.h"
#include "Runtime/Player/Streams/StreamDigests.h"
#include "Runtime/Player/Streams/StreamText.h"
#include "Tests/Player/Bundles/BundleTestSupport.h"
#include "Tools/DataBuilder/WebStreamWriter.h"

namespace
{
class WebStreamTest : public BundleTest
{
protected:
    // Feeds the bytes and returns the stream's error once it is done.
    std::string ErrorOf(const std::vector<uint8_t>& bytes)
    {
        KorvaWebStream* stream = FeedFromThread(bytes);
        EXPECT_TRUE(stream->IsFailed());
        EXPECT_TRUE(stream->IsDone());
        std::string error = stream->GetError();
        stream->Release();
        return error;
    }
    // A raw stream whose body is `body`, with `levelCount` levels that end
    // with the body and at `uncompressedEnd` of the content (the body's size
    // when 0), `required` of them required.
    static std::vector<uint8_t> RawStream(const std::vector<uint8_t>& body, bool compressed = false,
                                          uint32_t uncompressedEnd = 0, uint32_t levelCount = 1, uint32_t required = 1)
    {
        std::vector<uint8_t> s;
        auto text = [&](const char* t) { s.insert(s.end(), t, t + std::strlen(t) + 1); };
        auto word = [&](uint32_t v) { s.resize(s.size() + 4); PutBigEndian(s, s.size() - 4, v); };
        text(compressed ? "KorvaWeb" : "KorvaRaw");
        word(2);
        text("1");
        text("t");
        word(0);
        size_t headerSize = s.size();
        word(0);
        word(required);
        word(levelCount);
        for (uint32_t i = 0; i < levelCount; ++i)
        {
            word(uint32_t(body.size()));
            word(uncompressedEnd ? uncompressedEnd : uint32_t(body.size()));
        }
        size_t complete = s.size();
        word(0);
        PutBigEndian(s, headerSize, uint32_t(s.size()));
        PutBigEndian(s, complete, uint32_t(s.size() + body.size()));
        s.insert(s.end(), body.begin(), body.end());
        return s;
    }
};

std::vector<uint8_t> Directory(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::vector<uint8_t> d(4);
    PutBigEndian(d, 0, uint32_t(files.size()));
    uint32_t offset = 4;
    for (const auto& f : files)
        offset += uint32_t(f.first.size() + 1 + 8);
    for (const auto& f : files)
    {
        d.insert(d.end(), f.first.begin(), f.first.end());
        d.push_back(0);
        d.resize(d.size() + 8);
        PutBigEndian(d, d.size() - 8, offset);
        PutBigEndian(d, d.size() - 4, uint32_t(f.second.size()));
        offset += uint32_t(f.second.size());
    }
    for (const auto& f : files)
        d.insert(d.end(), f.second.begin(), f.second.end());
    return d;
}
} // namespace

TEST_F(WebStreamTest, HeaderParsesOnlyOnceHeaderSizeBytesAreThereAndVersionsDifferInTheirTail)
{
    for (int version : {1, 2, 3})
    {
        SCOPED_TRACE(version);
        Build(StoneBundle("s.raw", "raw", version));
        std::vector<uint8_t> bytes = Read("s.raw");
        uint32_t headerSize = HeaderSizeOf(bytes);
        WebStreamHeader header;
        for (uint32_t n = 0; n < headerSize; ++n)
            ASSERT_EQ(kWebStreamNeedsMoreData, ParseWebStreamHeader(header, bytes.data(), bytes.data() + n)) << n;
        ASSERT_EQ(kWebStreamParsed, ParseWebStreamHeader(header, bytes.data(), bytes.data() + headerSize));
        EXPECT_FALSE(header.compressed);
        EXPECT_EQ(uint32_t(version), header.version);
        EXPECT_EQ(version == 1 ? 0u : uint32_t(bytes.size()), header.completeSize);
        EXPECT_EQ(version == 3, header.directoryBlockSize != 0);
        ASSERT_EQ(1u, header.levels.size());
        EXPECT_EQ(bytes.size() - headerSize, header.levels[0].compressedEnd);
        // Every version streams whole, version 1 without a complete size.
        KorvaWebStream* stream = FeedFromThread(bytes);
        EXPECT_FALSE(stream->IsFailed()) << stream->GetError();
        EXPECT_TRUE(stream->IsDone());
        stream->Release();
    }
}

TEST_F(WebStreamTest, HeadersThatAreNoWebStream)
{
    std::vector<uint8_t> good = RawStream(Directory({{"CAB-a", "x"}}));
    const uint32_t headerSize = HeaderSizeOf(good);
    struct Case
    {
        const char* what;
        void (*change)(std::vector<uint8_t>&, uint32_t headerSize);
    } cases[] = {
        {"another signature", [](std::vector<uint8_t>& b, uint32_t) { b[5] = 'X'; }},
        {"fewer levels than required",
         [](std::vector<uint8_t>& b, uint32_t) { PutBigEndian(b, 9 + 4 + 2 + 2 + 4 + 4, 2); }},
        {"a header size shorter than its fields", [](std::vector<uint8_t>& b, uint32_t)
         { PutBigEndian(b, 9 + 4 + 2 + 2 + 4, 9 + 4 + 2 + 2 + 4 + 4 + 4); }},
        {"a level table past the header size",
         [](std::vector<uint8_t>& b, uint32_t) { PutBigEndian(b, 9 + 4 + 2 + 2 + 4 + 4 + 4, 0x10000000); }},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        c.change(bytes, headerSize);
        WebStreamHeader header;
        EXPECT_EQ(kWebStreamInvalid, ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size())) << c.what;
    }
}

TEST_F(WebStreamTest, BundlesFedInRandomPiecesFromAnotherThreadArriveWhole)
{
    for (const char* kind : {"raw", "lzma"})
    {
        SCOPED_TRACE(kind);
        Build(StoneBundle(std::string("s.") + kind, kind));
        std::vector<uint8_t> bytes = Read(std::string("s.") + kind);
        // Small pieces and pieces larger than a block.
        for (size_t maxPiece : {size_t(7), size_t(300000)})
        {
            KorvaWebStream* stream = FeedFromThread(bytes, "", 0, 0, maxPiece);
            ASSERT_FALSE(stream->IsFailed()) << stream->GetError();
            EXPECT_TRUE(stream->IsFinished());
            EXPECT_TRUE(stream->IsReady());
            EXPECT_TRUE(stream->IsDone());
            EXPECT_EQ(1.0f, stream->GetStreamProgress());
            EXPECT_EQ(0, stream->GetBlocksInFlight());
            std::vector<StreamDirectoryEntry> entries = stream->GetFileStream()->GetDirectory();
            ASSERT_EQ(2u, entries.size());
            EXPECT_EQ("CAB-stones", entries[0].name);
            EXPECT_EQ("CAB-stones-extra", entries[1].name);
            EXPECT_LE(entries[0].end, entries[1].offset);
            EXPECT_EQ(0u, entries[1].offset % 16);
            EXPECT_EQ(std::string(kind) == "lzma", stream->GetFileStream()->GetKind() == FileStream::kCompressedMemory);
            stream->Release();
        }
    }
    EXPECT_LE(GetFreeStreamBlockCount(), 4);
    EXPECT_EQ(0, GetLiveWebStreamCount());
}

TEST_F(WebStreamTest, ContentSpanningManyBlocksIsKeptExactly)
{
    // 300000 bytes: three memory blocks, more than two stream blocks.
    std::string big(300000, 0);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 3);
    std::vector<uint8_t> body = Directory({{"CAB-big", big}, {"CAB-small", "tail"}});
    KorvaWebStream* stream = FeedFromThread(RawStream(body));
    ASSERT_FALSE(stream->IsFailed()) << stream->GetError();
    std::vector<StreamDirectoryEntry> entries = stream->GetFileStream()->GetDirectory();
    ASSERT_EQ(2u, entries.size());
    std::string copied;
    for (uint32_t at = entries[0].offset; at < entries[0].end; ++at)
        copied.push_back(char(entries[0].blocks[at / kFileStreamBlockSize][at % kFileStreamBlockSize]));
    EXPECT_TRUE(copied == big);
    stream->Release();
}

TEST_F(WebStreamTest, BadHeadersAndBodiesFailWithTheirMessages)
{
    std::vector<uint8_t> lzma5 = RawStream({0x5D, 0, 0, 0x80, 0}, true);
    std::vector<uint8_t> badProps = RawStream({0xFF, 0, 0, 0x80, 0, 5, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}, true);
    std::vector<uint8_t> badData = RawStream(
        {0x5D, 0, 0, 0x80, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true, 100);
    // A header larger than the first block cannot be read from it.
    std::vector<uint8_t> bigHeader = RawStream(Directory({{"CAB-a", "x"}}));
    std::vector<uint8_t> padding(kWebStreamBlockSize, 0);
    bigHeader.insert(bigHeader.begin() + HeaderSizeOf(bigHeader), padding.begin(), padding.end());
    PutBigEndian(bigHeader, 9 + 4 + 2 + 2 + 4, uint32_t(HeaderSizeOf(RawStream({}))) + kWebStreamBlockSize);
    std::vector<uint8_t> unsafe = RawStream(Directory({{"../CAB-escape", "x"}}));
    std::vector<uint8_t> absolute = RawStream(Directory({{"/tmp/CAB-escape", "x"}}));

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"LZMA header", lzma5, "Invalid Korva Web File (LZMA header to short, got 5, needed 13)."},
        {"LZMA properties", badProps, "Invalid Korva Web File (Couldn't Decode LZMA Header, Error 4, props: ff00008000)"},
        {"LZMA data", badData, "Invalid Korva Web File (Decompression Failure)."},
        {"header over a block", bigHeader, "Invalid Korva Web File (Can't parse header)."},
        {"entry leaving the folder", unsafe, "Invalid Korva Web File (Can't read Directory)."},
        {"absolute entry", absolute, "Invalid Korva Web File (Can't read Directory)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.error, ErrorOf(c.bytes)) << c.what;
}

TEST_F(WebStreamTest, LengthsThatDisagreeWithTheDataAreBadFileLengths)
{
    Build(StoneBundle("s.lzma", "lzma"));
    std::vector<uint8_t> lzma = Read("s.lzma");
    std::vector<uint8_t> truncated(lzma.begin(), lzma.end() - 40);
    EXPECT_EQ("Bad file length.", ErrorOf(truncated));

    // An uncompressed size that claims almost 4 GB, past what the level
    // table declares, is refused before anything is decoded or reserved.
    std::vector<uint8_t> huge = lzma;
    uint32_t body = HeaderSizeOf(huge);
    huge[body + 5] = 0xF0;
    huge[body + 6] = 0xFF;
    huge[body + 7] = 0xFF;
    huge[body + 8] = 0xFF;
    std::string error = ErrorOf(huge);
    EXPECT_EQ(0u, error.find("Invalid Korva Web File (LZMA header claims 4294967280 bytes, the stream declares "))
        << error;

    Build(StoneBundle("s.raw"));
    std::vector<uint8_t> raw = Read("s.raw");
    raw.pop_back();
    EXPECT_EQ("Bad file length.", ErrorOf(raw));
}

TEST_F(WebStreamTest, ACompressedBodyIsNotDecodedPastTheSizeTheHeaderDeclares)
{
    // 8 MB of zeros compress to a few kilobytes; the level table declares 0x200.
    std::vector<uint8_t> content = Directory({{"CAB-bomb", std::string(8 << 20, 0)}});
    std::vector<uint8_t> lzma;
    ASSERT_TRUE(CompressLzma(content, 1u << 16, lzma));
    ASSERT_LT(lzma.size(), 100000u);
    for (const char* cacheUrl : {"", "http://bundles.test/bomb.bundle"})
    {
        SCOPED_TRACE(cacheUrl);
        KorvaWebStream* stream = FeedFromThread(RawStream(lzma, true, 0x200), cacheUrl, 1);
        EXPECT_TRUE(stream->IsDone());
        EXPECT_TRUE(stream->IsFailed());
        EXPECT_EQ(FormatText("Invalid Korva Web File (LZMA header claims %u bytes, the stream declares 512).",
                             uint32_t(content.size())),
                  stream->GetError());
        ASSERT_NE(nullptr, stream->GetFileStream());
        EXPECT_EQ(0u, stream->GetFileStream()->GetProcessedSize());
        stream->Release();
        EXPECT_FALSE(IsVersionCached(cacheUrl, 1));
    }

    // The size the table declares is decoded in full.
    KorvaWebStream* exact = FeedFromThread(RawStream(lzma, true, uint32_t(content.size())));
    EXPECT_FALSE(exact->IsFailed()) << exact->GetError();
    EXPECT_EQ(uint32_t(content.size()), exact->GetFileStream()->GetProcessedSize());
    exact->Release();
}

// A body whose sizes and dictionary all claim 3 GB decodes its real
// content with a dictionary no larger than that content needs: with the
// process's data limited to 1 GB above what it uses, the content is decoded
// (a dictionary reserved at the claimed size would fail the stream at once).
TEST_F(WebStreamTest, ADictionaryGrowsWithTheOutputNotWithTheSizesClaimed)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += std::to_string(i * 7919 % 10007);
    std::vector<uint8_t> content = Directory({{"CAB-claims", text}});
    std::vector<uint8_t> lzma;
    ASSERT_TRUE(CompressLzma(content, 1u << 16, lzma));
    const uint32_t claimed = 0xC0000000u;
    for (int i = 0; i < 4; ++i)
    {
        lzma[size_t(1 + i)] = uint8_t(claimed >> (8 * i)); // dictionary size
        lzma[size_t(5 + i)] = uint8_t(claimed >> (8 * i)); // content size
    }
    std::ifstream status("/proc/self/status");
    size_t dataKB = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmData:", 0) == 0)
            dataKB = std::stoul(line.substr(7));
    ASSERT_GT(dataKB, 0u);
    rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_DATA, &saved));
    rlimit limited = saved;
    limited.rlim_cur = rlim_t(dataKB) * 1024 + (rlim_t(1) << 30);
    ASSERT_EQ(0, setrlimit(RLIMIT_DATA, &limited));
    KorvaWebStream* stream = FeedFromThread(RawStream(lzma, true, claimed));
    setrlimit(RLIMIT_DATA, &saved);
    ASSERT_NE(nullptr, stream->GetFileStream());
    EXPECT_GE(stream->GetFileStream()->GetProcessedSize(), uint32_t(content.size())) << stream->GetError();
    EXPECT_TRUE(stream->IsFailed()) << "the content falls short of the size claimed";
    stream->Release();
}

TEST_F(WebStreamTest, AStreamWhoseLevelsTheContentNeverReachesFailsOnceComplete)
{
    std::vector<uint8_t> content = Directory({{"CAB-a", "some bytes"}});
    const uint32_t size = uint32_t(content.size());
    std::vector<uint8_t> lzma;
    ASSERT_TRUE(CompressLzma(content, 1u << 16, lzma));
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string error;
    } cases[] = {
        {"no levels", RawStream(content, false, 0, 0, 0), "Invalid Korva Web File (The level table is empty)."},
        {"no levels, compressed", RawStream(lzma, true, size, 0, 0),
         "Invalid Korva Web File (The level table is empty)."},
        {"a level past the content", RawStream(content, false, size + 100),
         FormatText("Invalid Korva Web File (Level 0 ends at byte %u, past the %u bytes of the content).", size + 100,
                    size)},
        {"a required second level past the content", RawStream(content, false, size + 1, 2, 2),
         FormatText("Invalid Korva Web File (Level 0 ends at byte %u, past the %u bytes of the content).", size + 1,
                    size)},
        {"none required, none reached", RawStream(content, false, size + 1, 1, 0),
         FormatText("Invalid Korva Web File (Level 0 ends at byte %u, past the %u bytes of the content).", size + 1,
                    size)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.error, ErrorOf(c.bytes)) << c.what;

    // Cached, the failed stream leaves nothing in the cache.
    KorvaWebStream* cached = FeedFromThread(RawStream(content, false, size + 100), "http://bundles.test/a.bundle", 1);
    EXPECT_TRUE(cached->IsDone());
    EXPECT_TRUE(cached->IsFailed());
    cached->Release();
    EXPECT_FALSE(IsVersionCached("http://bundles.test/a.bundle", 1));
    EXPECT_TRUE(FilesBelow(GetBundleCacheRoot() + "/Temp").empty());
}

TEST_F(WebStreamTest, ExpectedCrcIsCheckedAtCompletion)
{
    Build(StoneBundle("s.lzma", "lzma"));
    std::vector<uint8_t> bytes = Read("s.lzma");
    KorvaWebStream* probe = FeedFromThread(bytes);
    ASSERT_FALSE(probe->IsFailed());
    uint32_t crc = 0;
    for (const StreamDirectoryEntry& e : probe->GetFileStream()->GetDirectory())
        for (uint32_t at = e.offset; at < e.end; ++at)
            crc = ComputeCrc32(crc, &e.blocks[at / kFileStreamBlockSize][at % kFileStreamBlockSize], 1);
    probe->Release();

    KorvaWebStream* good = FeedFromThread(bytes, "", 0, crc);
    EXPECT_FALSE(good->IsFailed()) << good->GetError();
    EXPECT_TRUE(good->IsDone());
    good->Release();

    KorvaWebStream* bad = FeedFromThread(bytes, "", 0, crc ^ 1);
    EXPECT_TRUE(bad->IsFailed());
    char expected[128];
    std::snprintf(expected, sizeof(expected), "CRC Mismatch. Expected %lx, got %lx. Will not load AssetBundle",
                  (unsigned long)(crc ^ 1), (unsigned long)crc);
    EXPECT_EQ(expected, bad->GetError());
    bad->Release();
}

TEST_F(WebStreamTest, AStreamWithACrcIsDoneOnlyWhenFinished)
{
    Build(StoneBundle("s.raw"));
    std::vector<uint8_t> bytes = Read("s.raw");
    KorvaWebStream* stream = new KorvaWebStream("", 0, 0x1234);
    stream->Retain();
    // Everything but the completion: the blocks wait until the last call.
    stream->FeedDownloadedData(bytes.data(), bytes.size(), false);
    EXPECT_FALSE(stream->IsDone());
    stream->FeedDownloadedData(nullptr, 0, true);
    Finish(stream);
    EXPECT_TRUE(stream->IsDone());
    EXPECT_TRUE(stream->IsFailed()) << "the CRC 0x1234 is wrong";
    stream->Release();
}

TEST_F(WebStreamTest, ProgressOfALevelOutOfRangeIsAnError)
{
    Build(StoneBundle("s.raw"));
    KorvaWebStream* stream = FeedFromThread(Read("s.raw"));
    for (int level : {-1, 1})
    {
        LogCapture log;
        EXPECT_EQ(0.0f, stream->GetProgressForLevel(level));
        EXPECT_TRUE(log.Contains("GetProgressForLevel level index is out of range"));
    }
    EXPECT_EQ(1.0f, stream->GetProgressForLevel(0));
    stream->Release();
}

TEST(StreamDigestTest, Crc32AndSha1MatchKnownValues)
{
    const char* text = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(0x414FA339u, ComputeCrc32(0, text, std::strlen(text)));
    EXPECT_EQ(0x414FA339u, ComputeCrc32(ComputeCrc32(0, text, 10), text + 10, std::strlen(text) - 10));
    EXPECT_EQ(0u, ComputeCrc32(0, "", 0));
    EXPECT_EQ("2fd4e1c67a2d28fced849ee1bb76e7391b93eb12", Sha1Hex(text, std::strlen(text)));
    EXPECT_EQ("da39a3ee5e6b4b0d3255bfef95601890afd80709", Sha1Hex("", 0));
    std::string block(64, 'a'); // padding that needs a second block
    EXPECT_EQ("0098ba824b5c16427bd7a1122a5a442a25ec644d", Sha1Hex(block.data(), block.size()));
}

namespace
{
// The CRC-32 one bit at a time, the definition the table and folding paths
// must agree with.
uint32_t BitwiseCrc32(uint32_t crc, const uint8_t* p, size_t length)
{
    uint32_t value = ~crc;
    for (size_t i = 0; i < length; ++i)
    {
        value ^= p[i];
        for (int k = 0; k < 8; ++k)
            value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
    }
    return ~value;
}
} // namespace

TEST(StreamDigestTest, Crc32MatchesTheBitwiseDefinitionOnEveryLengthStartAndSplit)
{
    // Lengths on both sides of the 8-byte slices, the 16- and 64-byte folds
    // and the 256 bytes where folding starts; starts off every alignment.
    std::vector<uint8_t> bytes(100000 + 16);
    uint32_t seed = 0x2545F491u;
    for (uint8_t& b : bytes)
    {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    const size_t lengths[] = {0, 1, 7, 8, 15, 16, 63, 64, 65, 127, 255, 256, 257, 319, 320, 1000, 4109, 100000};
    for (size_t start : {0, 1, 3, 7, 8, 13})
        for (size_t length : lengths)
        {
            const uint8_t* p = bytes.data() + start;
            const uint32_t expected = BitwiseCrc32(0, p, length);
            EXPECT_EQ(expected, ComputeCrc32(0, p, length)) << "start " << start << ", length " << length;
            // Chained across calls, split where each piece takes another path.
            for (size_t split : {size_t(1), size_t(9), size_t(64), size_t(300), length / 2})
            {
                if (split > length)
                    continue;
                uint32_t crc = ComputeCrc32(0, p, split);
                crc = ComputeCrc32(crc, p + split, length - split);
                EXPECT_EQ(expected, crc) << "start " << start << ", length " << length << ", split " << split;
            }
        }
    // A non-zero starting value from elsewhere carries through a long run.
    EXPECT_EQ(BitwiseCrc32(0x12345678u, bytes.data() + 5, 70000), ComputeCrc32(0x12345678u, bytes.data() + 5, 70000));
}

TEST_F(WebStreamTest, AFeederGivesUpOnAFailedStream)
{
    // Far more than ten blocks of bytes that are no web stream: the feeder
    // would wait for free blocks forever if it did not see the failure.
    std::vector<uint8_t> garbage(40 * kWebStreamBlockSize, 'g');
    KorvaWebStream* stream = new KorvaWebStream("", 0, 0);
    stream->Retain();
    stream->FeedDownloadedData(garbage.data(), garbage.size(), true);
    Finish(stream);
    EXPECT_TRUE(stream->IsFailed());
    EXPECT_EQ("Invalid Korva Web File (Can't parse header).", stream->GetError());
    stream->Release();
}

TEST_F(WebStreamTest, TheLastReleaseOnAnotherThreadRacesNoFrameUpdate)
{
    // A download object's last reference can go on the collector's thread
    // while the main thread walks the live streams every frame: the walk
    // must never take up a stream whose last holder has let it go.
    std::atomic<bool> quit(false);
    std::thread frames([&] {
        while (!quit.load())
            UpdateAllWebStreams();
    });
    for (int i = 0; i < 300; ++i)
    {
        KorvaWebStream* stream = new KorvaWebStream("", 0, 0);
        stream->Retain();
        stream->Release();
    }
    quit = true;
    frames.join();
    EXPECT_EQ(0, GetLiveWebStreamCount());
}
