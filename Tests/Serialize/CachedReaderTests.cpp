// Block sources and the reading cursor over them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>

#include <signal.h>
#include <unistd.h>

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/CacheReaderBase.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Player/Loading/CloneObject.h"
#include "SerializeTestSupport.h"

class CachedReaderTest : public SerializeTest
{
protected:
    void SetUp() override
    {
        SerializeTest::SetUp();
        m_Bytes.resize(100);
        std::iota(m_Bytes.begin(), m_Bytes.end(), uint8_t(1));
        WriteWholeFile(m_Folder.File("data"), m_Bytes);
    }
    // A file of `size` bytes, byte i being byteAt(i), written under `name`
    // in the test's folder; its bytes are returned.
    template <typename ByteAt>
    std::vector<uint8_t> WriteFileOf(const char* name, size_t size, ByteAt byteAt)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(byteAt(i));
        WriteWholeFile(m_Folder.File(name), bytes);
        return bytes;
    }
    TempFolder m_Folder;
    std::vector<uint8_t> m_Bytes;
};

// The job system for a case of a pass: none (the pass reads every window
// itself), or three workers, which read each window after the one the pass
// takes; gone at the end of the case.
struct PassWorkers
{
    explicit PassWorkers(int count) : count(count)
    {
        if (count)
            CreateJobScheduler(count);
    }
    ~PassWorkers()
    {
        if (count)
            DestroyJobScheduler();
    }
    // Whether the cache's jobs read windows ahead: with workers, on two
    // processors or more.
    bool ReadAhead() const
    {
        return count > 0 && MayRunOnSeveralProcessors();
    }
    int count;
};
const int kPassWorkerCounts[] = {0, 3};

TEST_F(CachedReaderTest, ReadsAcrossBlocksEqualAPlainRead)
{
    FileCacherRead file(m_Folder.File("data"), 16, 2);
    std::vector<uint8_t*> blockPointers;
    for (size_t i = 0; i < m_Bytes.size(); i += 16)
        blockPointers.push_back(m_Bytes.data() + i);
    MemoryCacherReadBlocks blocks(blockPointers.data(), uint32_t(m_Bytes.size()), 16);
    for (CacheReaderBase* source : {static_cast<CacheReaderBase*>(&file), static_cast<CacheReaderBase*>(&blocks)})
    {
        struct Case
        {
            uint32_t start, size;
        } cases[] = {{13, 40}, {13, 3}, {0, 100}, {16, 16}, {30, 5}, {61, 39}};
        for (const Case& c : cases)
        {
            CachedReader reader(*source, 0, uint32_t(m_Bytes.size()));
            reader.Skip(c.start);
            std::vector<uint8_t> got(c.size);
            reader.Read(got.data(), c.size);
            EXPECT_EQ(std::vector<uint8_t>(m_Bytes.begin() + c.start, m_Bytes.begin() + c.start + c.size), got)
                << c.start << "+" << c.size;
            EXPECT_EQ(c.start + c.size, reader.End());
            EXPECT_FALSE(reader.HasFailed());
        }
    }
    EXPECT_LE(file.GetCachedBlockCount(), 2u);
}

TEST_F(CachedReaderTest, ReadOutsideTheRangeIsReportedOnceAndReadsZeros)
{
    FileCacherRead file(m_Folder.File("data"), 16, 2);
    CachedReader reader(file, 8, 8);
    EXPECT_EQ(uint32_t(0x0C0B0A09), reader.ReadUInt32());
    OutputCapture capture;
    uint8_t out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    reader.Read(out, 8);
    EXPECT_EQ(0u, reader.ReadUInt32());
    const std::string text = capture.Text();
    EXPECT_NE(std::string::npos,
              text.find("The file '" + m_Folder.File("data") +
                        "' is corrupted! Remove it and launch korva again!\n[Position out of bounds! 20 > 16]"))
        << text;
    EXPECT_EQ(text.find("is corrupted!"), text.rfind("is corrupted!")) << "reported once";
    for (uint8_t b : out)
        EXPECT_EQ(0, b);
    EXPECT_TRUE(reader.HasFailed());

    // Past the end of the file itself.
    OutputCapture beyond;
    CachedReader tail(file, 96, 100);
    tail.ReadUInt32();
    tail.ReadUInt32();
    EXPECT_TRUE(beyond.Contains("[Position out of bounds! 104 > 100]")) << beyond.Text();
}

// Plain fields read through the stream reader get exactly the stream's
// bytes: from the locked block, across a block boundary, a float's bit
// pattern (a signalling NaN) unchanged; a field read past the range's end
// gets zero, whatever it held before.
TEST_F(CachedReaderTest, BasicFieldsGetTheStreamBytesOrZeroPastTheEnd)
{
    std::vector<uint8_t> bytes(m_Bytes);
    const uint8_t nan[4] = {0x01, 0x00, 0x80, 0x7F}; // 0x7F800001
    std::copy(nan, nan + 4, bytes.begin() + 4);
    WriteWholeFile(m_Folder.File("fields"), bytes);
    FileCacherRead file(m_Folder.File("fields"), 16, 2);
    CachedReader cache(file, 0, 24);
    BinaryStreamReader reader(cache, 0);

    int32_t a = 0x5A5A5A5A;
    float b = 1.5f;
    uint16_t c = 0x5A5A;
    int32_t d = 0x5A5A5A5A;
    int64_t e = 0x5A5A5A5A5A5A5A5A; // bytes 14..21: across the block boundary at 16
    int32_t f = 0x5A5A5A5A;         // bytes 22..25: past the end at 24
    reader.Transfer(a, "a");
    reader.Transfer(b, "b");
    reader.Transfer(c, "c");
    reader.Transfer(d, "d");
    reader.Transfer(e, "e");
    EXPECT_FALSE(cache.HasFailed());
    OutputCapture capture;
    reader.Transfer(f, "f");

    uint32_t bBits = 0;
    std::memcpy(&bBits, &b, 4);
    EXPECT_EQ(0x04030201, a);
    EXPECT_EQ(0x7F800001u, bBits);
    EXPECT_EQ(0x0A09, c);
    EXPECT_EQ(0x0E0D0C0B, d);
    EXPECT_EQ(int64_t(0x161514131211100FLL), e);
    EXPECT_EQ(0, f);
    EXPECT_TRUE(cache.HasFailed());
    EXPECT_TRUE(capture.Contains("[Position out of bounds! 26 > 24]")) << capture.Text();
}

// A reference's two ids read as a pair give what two reads give (the ids,
// the position, the failure and its message): inside a block, across a
// block boundary, with the range cut after the first id or before it, from
// a file and from memory.
TEST_F(CachedReaderTest, AValuePairReadsAsTwoReadsInsideAcrossAndPastTheEnd)
{
    struct Case
    {
        size_t skip, size;
        int32_t first, second;
        bool fails;
    };
    const Case cases[] = {
        {4, 24, 0x08070605, 0x0C0B0A09, false},
        {12, 40, 0x100F0E0D, 0x14131211, false},
        {12, 18, 0x100F0E0D, 0, true},
        {12, 14, 0, 0, true},
    };
    FileCacherRead file(m_Folder.File("data"), 16, 2);
    for (const Case& c : cases)
        for (bool fromFile : {true, false})
        {
            const std::string where = "skip " + std::to_string(c.skip) + " size " + std::to_string(c.size) +
                                      (fromFile ? " file" : " memory");
            std::string messages[2];
            for (int asPair = 0; asPair < 2; ++asPair)
            {
                std::unique_ptr<CachedReader> cache =
                    fromFile ? std::make_unique<CachedReader>(file, 0, uint32_t(c.size))
                             : std::make_unique<CachedReader>(m_Bytes.data(), c.size);
                cache->Skip(c.skip);
                int32_t first = 0x5A5A5A5A, second = 0x5A5A5A5A;
                OutputCapture capture;
                if (asPair)
                    cache->ReadValuePair(first, second);
                else
                {
                    first = cache->ReadInt32();
                    second = cache->ReadInt32();
                }
                messages[asPair] = capture.Text();
                EXPECT_EQ(c.first, first) << where;
                EXPECT_EQ(c.second, second) << where;
                EXPECT_EQ(c.fails, cache->HasFailed()) << where;
                EXPECT_EQ(c.fails ? c.size : c.skip + 8, cache->GetPosition()) << where;
            }
            EXPECT_EQ(c.fails, !messages[1].empty()) << where;
            EXPECT_EQ(messages[0], messages[1]) << where;
        }
}

TEST_F(CachedReaderTest, ResourceImageSelection)
{
    std::vector<uint8_t> image = {0, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0};
    WriteWholeFile(m_Folder.File("data.res"), image);
    ResourceImage* images[3] = {nullptr, new ResourceImage(m_Folder.File("data.res"), false),
                                new ResourceImage(m_Folder.File("data.resS"), true)};
    ASSERT_EQ(12u, images[1]->GetSize());
    // The stream holds (byte size, offset) in place of the array.
    std::vector<uint8_t> stream = {8, 0, 0, 0, 4, 0, 0, 0};
    CachedReader cache(stream.data(), stream.size(), "stream");
    cache.SetResourceImages(images);
    ASSERT_TRUE(cache.SelectResourceImage(1));
    BinaryStreamReader reader(cache, 0);
    std::vector<int32_t> values;
    reader.Transfer(values, "data");
    EXPECT_EQ(std::vector<int32_t>({7, 9}), values);
    EXPECT_FALSE(cache.IsResourceImagePending()) << "the image is used for one array";

    ASSERT_TRUE(cache.SelectResourceImage(2));
    StreamingInfo info;
    cache.GetStreamingInfo(16, 32, info);
    EXPECT_EQ(m_Folder.File("data.resS"), info.path);
    EXPECT_EQ(32u, info.size);
    cache.ClearActiveResourceImage();

    OutputCapture capture;
    EXPECT_FALSE(cache.SelectResourceImage(0));
    EXPECT_EQ(nullptr, reader.GetResourceImageData(0, 4));
    EXPECT_TRUE(capture.Contains("Resource image for 'stream' couldn't be loaded!"));
    for (ResourceImage* i : images)
        delete i;
}

TEST_F(CachedReaderTest, BlockSourcesAndSinks)
{
    FileCacherRead file(m_Folder.File("data"), 16, 2);
    uint8_t *begin, *end;
    // Every block locked: the cache grows instead of evicting.
    for (int block = 0; block < 4; ++block)
        file.LockCacheBlock(block, &begin, &end);
    EXPECT_EQ(4u, file.GetCachedBlockCount());
    for (int block = 0; block < 4; ++block)
        file.UnlockCacheBlock(block);
    EXPECT_EQ(2u, file.GetCachedBlockCount()) << "unlocking trims back to the maximum";
    file.LockCacheBlock(6, &begin, &end);
    EXPECT_EQ(4, end - begin) << "the last block holds what is left of the file";
    EXPECT_EQ(97, begin[0]);
    file.UnlockCacheBlock(6);

    OutputCapture capture;
    FileCacherRead missing(m_Folder.File("missing"), 16, 2);
    EXPECT_EQ(0u, missing.GetFileLength());
    EXPECT_TRUE(capture.Contains("Could not open file " + m_Folder.File("missing") + " for read"));
    uint8_t byte;
    EXPECT_FALSE(missing.DirectRead(&byte, 0, 1));
    // A folder opens, but only a regular file has bytes to read: it reads
    // as empty, as a missing file does.
    ASSERT_TRUE(CreateDirectory(m_Folder.File("folder")));
    FileCacherRead folder(m_Folder.File("folder"), 16, 2);
    EXPECT_EQ(0u, folder.GetFileLength());
    EXPECT_FALSE(folder.DirectRead(&byte, 0, 1));

    dynamic_array<uint8_t> out;
    MemoryCacheWriter writer(out);
    EXPECT_TRUE(writer.CompleteWriting(10));
    EXPECT_EQ(10u, out.size());
    writer.LockCacheBlock(1, &begin, &end);
    EXPECT_EQ(512u, out.size());
    EXPECT_EQ(256, end - begin);
    EXPECT_EQ(nullptr, writer.GetAddressOfMemory());
}

// A file of several read-ahead windows (28 blocks of the engine's block
// size): every block holds the file's own bytes, whether it is taken in a
// pass from the start or out of order, across and back into the windows.
// The windows' memory is held while the pass goes on and let go once it has
// reached the file's end.
TEST_F(CachedReaderTest, BlocksHoldTheFileBytesInAPassAndOutOfOrder)
{
    const int32_t kBlock = 7168;
    const std::vector<uint8_t> bytes = WriteFileOf("long", 200000, [](size_t i) { return i * 7 + i / 251; });
    // Without workers; with them (from the first window on); and with them
    // and the least length a file must have left for them, which this one
    // has not: its pass reads every window itself.
    for (const int passCase : {0, 1, 2})
    {
    SCOPED_TRACE(passCase == 0 ? "no workers" : passCase == 1 ? "windows read ahead by jobs" : "a short file");
    PassWorkers workers(passCase ? 3 : 0);
    const bool readAhead = passCase == 1 && workers.ReadAhead();
    FileCacherRead file(m_Folder.File("long"), kBlock, 2,
                        passCase == 2 ? FileCacherRead::kJobReadAheadMinimumBytes : 0);
    std::vector<int32_t> order;
    for (int32_t block = 0; block < 28; ++block)
        order.push_back(block);
    for (int32_t block : {5, 6, 7, 3, 27, 26, 10, 11, 12, 13, 14, 0, 1})
        order.push_back(block);
    for (size_t at = 0; at < order.size(); ++at)
    {
        const int32_t block = order[at];
        uint8_t *begin, *end;
        file.LockCacheBlock(block, &begin, &end);
        const size_t start = size_t(block) * kBlock;
        const size_t expected = std::min<size_t>(kBlock, bytes.size() - start);
        ASSERT_EQ(expected, size_t(end - begin)) << "block " << block;
        EXPECT_TRUE(std::equal(begin, end, bytes.begin() + std::ptrdiff_t(start))) << "block " << block;
        file.UnlockCacheBlock(block);
        EXPECT_LE(file.GetCachedBlockCount(), 2u);
        if (at == 12)
        {
                EXPECT_TRUE(file.HoldsReadAheadMemory()) << "in the middle of the first pass";
        }
        if (at == 27)
        {
                EXPECT_FALSE(file.HoldsReadAheadMemory()) << "at the end of the first pass";
                // Windows of blocks 1-9, 10-18 and 19-27 (the last, copied
                // out): the second is read ahead while the first is taken.
                EXPECT_EQ(readAhead ? 1u : 0u, file.GetWindowsReadByJobs());
        }
    }
    }
}

// The job system goes while a job reads the window after the one the pass
// takes (as at the player's shutdown, which ends the job system before the
// files it keeps open): the pass goes on, reading that window itself, and
// the cache goes after it.
TEST_F(CachedReaderTest, APassGoesOnAfterTheJobSystemWentWhileAWindowWasReadAhead)
{
    const int32_t kBlock = 7168;
    const std::vector<uint8_t> bytes = WriteFileOf("outlives", 300000, [](size_t i) { return 5 + i % 239; });
    for (const bool readOn : {true, false})
    {
        SCOPED_TRACE(readOn ? "the pass goes on" : "the cache goes at once");
        std::unique_ptr<FileCacherRead> file;
        {
            PassWorkers workers(3);
            file.reset(new FileCacherRead(m_Folder.File("outlives"), kBlock, 2, 0));
            // Blocks 0 and 1: the window of blocks 1-9 is made and 10-18
            // set off.
            for (int32_t block = 0; block < 2; ++block)
            {
                uint8_t *begin, *end;
                file->LockCacheBlock(block, &begin, &end);
                file->UnlockCacheBlock(block);
            }
        }
        if (!readOn)
        {
            file.reset();
            continue;
        }
        for (int32_t block = 2; block < 42; ++block)
        {
            uint8_t *begin, *end;
            file->LockCacheBlock(block, &begin, &end);
            const size_t start = size_t(block) * kBlock;
            ASSERT_EQ(std::min<size_t>(kBlock, bytes.size() - start), size_t(end - begin)) << "block " << block;
            EXPECT_TRUE(std::equal(begin, end, bytes.begin() + std::ptrdiff_t(start))) << "block " << block;
            file->UnlockCacheBlock(block);
        }
        EXPECT_EQ(0u, file->GetWindowsReadByJobs());
    }
}

// Caches left part way through their passes (objects loaded one by one)
// each keep the window being read for them, and with it a job group, until
// their pass goes on: at most two of them, so the frame's own jobs still
// find groups; a pass ended frees its group for another cache's read-ahead.
TEST_F(CachedReaderTest, CachesLeftPartWayThroughTheirPassesHoldAtMostTwoJobGroups)
{
    const int32_t kBlock = 7168;
    WriteFileOf("parts", 400000, [](size_t i) { return 9 + i % 233; });
    PassWorkers workers(3);
    if (!workers.ReadAhead())
        GTEST_SKIP() << "one processor: no window is read ahead";
    const auto takeBlocks = [](FileCacherRead& file, int32_t from, int32_t to)
    {
        for (int32_t block = from; block < to; ++block)
        {
            uint8_t *begin, *end;
            file.LockCacheBlock(block, &begin, &end);
            file.UnlockCacheBlock(block);
        }
    };
    // Blocks 0-11 each: the window of 1-9 is made, 10-18 read ahead (for
    // the first two) and taken, 19-27 read ahead and left waiting.
    std::vector<std::unique_ptr<FileCacherRead>> files;
    for (int i = 0; i < 4; ++i)
    {
        files.emplace_back(new FileCacherRead(m_Folder.File("parts"), kBlock, 2, 0));
        takeBlocks(*files.back(), 0, 12);
    }
    EXPECT_EQ(1u, files[0]->GetWindowsReadByJobs());
    EXPECT_EQ(1u, files[1]->GetWindowsReadByJobs());
    EXPECT_EQ(0u, files[2]->GetWindowsReadByJobs());
    EXPECT_EQ(0u, files[3]->GetWindowsReadByJobs());
    // Every other group is free.
    JobScheduler& scheduler = *GetJobScheduler();
    std::vector<int> claimed;
    for (int group; (group = scheduler.TryClaimGroup(1)) >= 0;)
        claimed.push_back(group);
    EXPECT_EQ(size_t(scheduler.GetGroupCount() - 2), claimed.size());
    for (int group : claimed)
        scheduler.CompleteGroup(group);
    // The first cache's pass ends its part: the third one's goes on with a
    // job reading ahead for it.
    files[0]->EndPass();
    takeBlocks(*files[2], 12, 30);
    EXPECT_EQ(1u, files[2]->GetWindowsReadByJobs());
}

// Blocks of a pass are handed out in place from the read-ahead window: a
// block still locked when the pass moves on to the next windows (a second
// cursor inside the first's object) keeps its bytes, and so does every
// block read meanwhile, also when the first is taken again afterwards.
TEST_F(CachedReaderTest, ALockedBlockKeepsItsBytesWhileThePassMovesOnPastItsWindow)
{
    const int32_t kBlock = 7168;
    const std::vector<uint8_t> bytes = WriteFileOf("held", 400000, [](size_t i) { return i * 13 + i / 509; });
    for (const int workerCount : kPassWorkerCounts)
    {
    SCOPED_TRACE(workerCount ? "windows read ahead by jobs" : "no workers");
    PassWorkers workers(workerCount);
    FileCacherRead file(m_Folder.File("held"), kBlock, 2, 0);
    const auto holdsFileBytes = [&](int32_t block, const uint8_t* begin, const uint8_t* end)
    {
        const size_t start = size_t(block) * kBlock;
        return size_t(end - begin) == std::min<size_t>(kBlock, bytes.size() - start) &&
               std::equal(begin, end, bytes.begin() + std::ptrdiff_t(start));
    };
    for (int32_t held : {0, 3, 8})
    {
        for (int32_t block = 0; block < held; ++block)
        {
            uint8_t *begin, *end;
            file.LockCacheBlock(block, &begin, &end);
            file.UnlockCacheBlock(block);
        }
        uint8_t *heldBegin, *heldEnd;
        file.LockCacheBlock(held, &heldBegin, &heldEnd);
        for (int32_t block = held + 1; block < 40; ++block)
        {
            uint8_t *begin, *end;
            file.LockCacheBlock(block, &begin, &end);
            EXPECT_TRUE(holdsFileBytes(block, begin, end)) << "block " << block << " while " << held << " is held";
            file.UnlockCacheBlock(block);
        }
        EXPECT_TRUE(holdsFileBytes(held, heldBegin, heldEnd)) << "held block " << held;
        file.UnlockCacheBlock(held);
        uint8_t *again, *againEnd;
        file.LockCacheBlock(held, &again, &againEnd);
        EXPECT_TRUE(holdsFileBytes(held, again, againEnd)) << "block " << held << " taken again";
        file.UnlockCacheBlock(held);
    }
    if (workers.ReadAhead())
    {
        EXPECT_GT(file.GetWindowsReadByJobs(), 0u);
    }
    // Left in the middle of a pass, with a window being read ahead: the
    // cache settles it as it goes.
    uint8_t *begin, *end;
    for (int32_t block = 0; block < 12; ++block)
    {
        file.LockCacheBlock(block, &begin, &end);
        file.UnlockCacheBlock(block);
    }
    }
}

// A file cut short after its length was measured: the blocks keep the
// measured lengths, the bytes still in the file are read and the rest are
// zeros, in a pass and taken again; the same through a mapping of the file,
// whose pages past the cut the system takes away.
TEST_F(CachedReaderTest, BlocksOfAFileCutShortAfterOpeningReadZerosPastItsEnd)
{
    const int32_t kBlock = 7168;
    const size_t kCut = 100003;
    for (const bool mapped : {false, true})
    {
    SCOPED_TRACE(mapped ? "mapped" : "read through the cache");
    const std::vector<uint8_t> bytes = WriteFileOf("cut", 200000, [](size_t i) { return 1 + i % 253; });
    FileCacherRead file(m_Folder.File("cut"), kBlock, 2, FileCacherRead::kJobReadAheadMinimumBytes,
                        mapped ? FileCacherRead::kMapAlways : FileCacherRead::kMapNever);
    ASSERT_EQ(mapped, file.IsMapped());
    ASSERT_EQ(0, truncate(m_Folder.File("cut").c_str(), off_t(kCut)));
    for (int32_t block : {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                          16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 13, 14, 15})
    {
        uint8_t *begin, *end;
        file.LockCacheBlock(block, &begin, &end);
        const size_t start = size_t(block) * kBlock;
        ASSERT_EQ(std::min<size_t>(kBlock, bytes.size() - start), size_t(end - begin)) << "block " << block;
        for (size_t i = 0; i < size_t(end - begin); ++i)
        {
            const uint8_t want = start + i < kCut ? bytes[start + i] : 0;
            if (begin[i] != want)
            {
                ADD_FAILURE() << "block " << block << " byte " << i << ": " << int(begin[i]) << " for " << int(want);
                break;
            }
        }
        file.UnlockCacheBlock(block);
    }
    // Reads around the cache: the bytes still in the file, a failure for
    // any range that reaches past the cut.
    std::vector<uint8_t> got(3000);
    EXPECT_TRUE(file.DirectRead(got.data(), uint32_t(kCut - got.size()), uint32_t(got.size())));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + std::ptrdiff_t(kCut - got.size())));
    EXPECT_FALSE(file.DirectRead(got.data(), uint32_t(kCut - 10), uint32_t(got.size())));
    // A range that ends inside the page the cut falls in.
    EXPECT_FALSE(file.DirectRead(got.data(), uint32_t(kCut - 10), 20));
    // The file given its length back (zeros past the cut): read through the
    // cache it reads as it is now; through the mapping, the pages the cut
    // took are zeros of the handler's, not the file's, and reads that take
    // them still fail.
    ASSERT_EQ(0, truncate(m_Folder.File("cut").c_str(), off_t(bytes.size())));
    EXPECT_EQ(!mapped, file.DirectRead(got.data(), uint32_t(kCut - 10), uint32_t(got.size())));
    EXPECT_TRUE(file.DirectRead(got.data(), 0, uint32_t(got.size())));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin()));
    }
}

// A file cut while a pass is part way through it (at the start of a
// read-ahead window, inside the window after the next, which no read has
// reached), then read around the cache past the cut: the blocks hold the
// file's bytes up to the cut and zeros after it, and reads past it fail.
// (The window after the one the pass takes may already be read by a job,
// and keeps the bytes the file had then.) After an interrupted pass the
// bytes are read again as the file now holds them.
TEST_F(CachedReaderTest, AFileCutDuringAPassGivesItsBytesThenZerosAndFailedReads)
{
    const int32_t kBlock = 7168;
    const size_t kCut = 19 * 7168 + 5000;
    for (const bool mapped : {false, true})
    for (const int workerCount : kPassWorkerCounts)
    {
    SCOPED_TRACE(mapped ? "mapped" : "read through the cache");
    SCOPED_TRACE(workerCount ? "windows read ahead by jobs" : "no workers");
    PassWorkers workers(workerCount);
    const std::vector<uint8_t> bytes = WriteFileOf("shrinks", 300000, [](size_t i) { return 3 + i % 241; });
    FileCacherRead file(m_Folder.File("shrinks"), kBlock, 2, 0,
                        mapped ? FileCacherRead::kMapAlways : FileCacherRead::kMapNever);
    ASSERT_EQ(mapped, file.IsMapped());
    std::vector<uint8_t> got(40000);
    ASSERT_TRUE(file.DirectRead(got.data(), 200000, uint32_t(got.size())));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + 200000));
    for (int32_t block = 0; block < 41; ++block)
    {
        if (block == 10)
        {
                ASSERT_EQ(0, truncate(m_Folder.File("shrinks").c_str(), off_t(kCut)));
        }
        uint8_t *begin, *end;
        file.LockCacheBlock(block, &begin, &end);
        const size_t start = size_t(block) * kBlock;
        ASSERT_EQ(std::min<size_t>(kBlock, bytes.size() - start), size_t(end - begin)) << "block " << block;
        for (size_t i = 0; i < size_t(end - begin); ++i)
        {
            const uint8_t want = start + i < kCut ? bytes[start + i] : 0;
            if (begin[i] != want)
            {
                ADD_FAILURE() << "block " << block << " byte " << i << ": " << int(begin[i]) << " for " << int(want);
                break;
            }
        }
        file.UnlockCacheBlock(block);
    }
    EXPECT_FALSE(file.DirectRead(got.data(), 200000, uint32_t(got.size())));
    }
}

// A file of the mapping's least length is mapped where no job reads its
// windows ahead (no workers, or one processor), and reads as its bytes; a
// byte shorter, it is read through the cache.
TEST_F(CachedReaderTest, ALargeFileIsMappedWhereNoJobReadsItsWindowsAhead)
{
    const size_t kLength = FileCacherRead::kMapMinimumBytes;
    const std::vector<uint8_t> bytes = WriteFileOf("large", kLength, [](size_t i) { return i * 11 + i / 4093; });
    WriteFileOf("shorter", kLength - 1, [](size_t i) { return i; });
    for (const int workerCount : kPassWorkerCounts)
    {
        SCOPED_TRACE(workerCount ? "with workers" : "no workers");
        PassWorkers workers(workerCount);
        FileCacherRead large(m_Folder.File("large"), 7168, 2);
        FileCacherRead shorter(m_Folder.File("shorter"), 7168, 2);
        EXPECT_EQ(!workers.ReadAhead(), large.IsMapped());
        EXPECT_FALSE(shorter.IsMapped());
        const int32_t lastBlock = int32_t((kLength - 1) / 7168);
        for (int32_t block : {0, 1, 77, lastBlock, lastBlock + 1})
        {
            uint8_t *begin, *end;
            large.LockCacheBlock(block, &begin, &end);
            const size_t start = std::min(size_t(block) * 7168, kLength);
            ASSERT_EQ(std::min<size_t>(7168, kLength - start), size_t(end - begin)) << "block " << block;
            EXPECT_TRUE(std::equal(begin, end, bytes.begin() + std::ptrdiff_t(start))) << "block " << block;
            large.UnlockCacheBlock(block);
        }
        std::vector<uint8_t> got(kLength);
        EXPECT_TRUE(large.DirectRead(got.data(), 0, uint32_t(kLength)));
        EXPECT_EQ(bytes, got);
        EXPECT_FALSE(large.DirectRead(got.data(), 1, uint32_t(kLength)));
    }
}

// A file is mapped only while the cache's bus-error handler is the
// process's: with another handler put in its place (as a runtime set up
// later might), a cut would end the process, so the file is read through
// the cache, and mapped again once the handler is back.
TEST_F(CachedReaderTest, AFileIsReadWithoutAMappingWhileAnotherBusErrorHandlerIsInPlace)
{
    const std::vector<uint8_t> bytes = WriteFileOf("other", 50000, [](size_t i) { return 7 + i % 247; });
    {
        FileCacherRead first(m_Folder.File("other"), 7168, 2, 0, FileCacherRead::kMapAlways);
        ASSERT_TRUE(first.IsMapped());
    }
    struct sigaction other = {};
    other.sa_handler = [](int) {};
    sigemptyset(&other.sa_mask);
    struct sigaction cacheHandler;
    ASSERT_EQ(0, sigaction(SIGBUS, &other, &cacheHandler));
    {
        FileCacherRead file(m_Folder.File("other"), 7168, 2, 0, FileCacherRead::kMapAlways);
        EXPECT_FALSE(file.IsMapped());
        uint8_t *begin, *end;
        file.LockCacheBlock(3, &begin, &end);
        ASSERT_EQ(7168, end - begin);
        EXPECT_TRUE(std::equal(begin, end, bytes.begin() + 3 * 7168));
        file.UnlockCacheBlock(3);
        std::vector<uint8_t> got(bytes.size());
        EXPECT_TRUE(file.DirectRead(got.data(), 0, uint32_t(got.size())));
        EXPECT_EQ(bytes, got);
    }
    ASSERT_EQ(0, sigaction(SIGBUS, &cacheHandler, nullptr));
    FileCacherRead again(m_Folder.File("other"), 7168, 2, 0, FileCacherRead::kMapAlways);
    EXPECT_TRUE(again.IsMapped());
}

TEST_F(CachedReaderTest, MemoryWriterCompletionCutsOwnedCapacityToTheSize)
{
    // 700 bytes grow the array block by block (doubling) past the size.
    std::vector<uint8_t> data(700);
    std::iota(data.begin(), data.end(), uint8_t(1));
    dynamic_array<uint8_t> out(kMemSerialization);
    MemoryCacheWriter sink(out);
    CachedWriter writer(sink);
    writer.Write(data.data(), data.size());
    EXPECT_GT(out.capacity(), 700u);
    ASSERT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(700u, out.size());
    EXPECT_EQ(700u, out.capacity());
    EXPECT_EQ(kMemSerialization, out.label());
    EXPECT_EQ(data, std::vector<uint8_t>(out.begin(), out.end()));

    // Completing over an empty array, and with size 0.
    dynamic_array<uint8_t> small;
    MemoryCacheWriter smallSink(small);
    EXPECT_TRUE(smallSink.CompleteWriting(10));
    EXPECT_EQ(10u, small.size());
    EXPECT_EQ(10u, small.capacity());
    EXPECT_TRUE(smallSink.CompleteWriting(0));
    EXPECT_EQ(0u, small.capacity());

    // Storage the array does not own is neither freed nor cut.
    uint8_t external[600] = {};
    dynamic_array<uint8_t> borrowed;
    borrowed.assign_external(external, 600);
    MemoryCacheWriter borrowedSink(borrowed);
    EXPECT_TRUE(borrowedSink.CompleteWriting(300));
    EXPECT_EQ(300u, borrowed.size());
    EXPECT_EQ(external, borrowed.data());
    EXPECT_FALSE(borrowed.owns_data());
    EXPECT_EQ(600u, borrowed.capacity());
}

// An empty array's data may be null: writing it writes nothing, in the
// block path as in the buffered one (the sanitizer build checks the copy).
TEST_F(CachedReaderTest, EmptyWritesFromNullDataWriteNothing)
{
    const uint8_t bytes[3] = {7, 8, 9};
    dynamic_array<uint8_t> out;
    MemoryCacheWriter sink(out);
    CachedWriter writer(sink);
    writer.Write(nullptr, 0);
    writer.Write(bytes, 3);
    writer.Write(nullptr, 0);
    EXPECT_EQ(3u, writer.GetPosition());
    ASSERT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3), std::vector<uint8_t>(out.begin(), out.end()));
}

TEST_F(CachedReaderTest, WritingThroughBlocks)
{
    // Pieces that end exactly at a block end, cross one, and span several.
    std::vector<uint8_t> data(700);
    std::iota(data.begin(), data.end(), uint8_t(3));
    dynamic_array<uint8_t> out;
    MemoryCacheWriter sink(out);
    CachedWriter writer(sink);
    writer.Write(data.data(), 256);
    EXPECT_EQ(256u, writer.GetPosition());
    writer.Write(data.data() + 256, 10);
    writer.Write(data.data() + 266, 434);
    ASSERT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(data, std::vector<uint8_t>(out.begin(), out.end()));

    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    {
        CachedWriter first(blocks);
        first.Write(data.data(), 600);
        first.CompleteWriting();
    }
    EXPECT_EQ(600u, blocks.GetFileLength());
    EXPECT_EQ(3u, blocks.GetBlockCount());
    uint8_t* const firstBlock = blocks.GetBlocks()[0];
    {
        CachedWriter second(blocks);
        second.Write(data.data() + 1, 5);
        second.CompleteWriting();
    }
    EXPECT_EQ(1u, blocks.GetBlockCount()) << "blocks beyond the length are freed";
    EXPECT_EQ(firstBlock, blocks.GetBlocks()[0]) << "and the first is reused";
    MemoryCacherReadBlocks back(blocks.GetBlocks(), blocks.GetFileLength(), 256);
    CachedReader reader(back, 0, 5);
    std::vector<uint8_t> got(5);
    reader.Read(got.data(), 5);
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 1, data.begin() + 6), got);
    OutputCapture capture;
    EXPECT_EQ(nullptr, blocks.GetAddressOfMemory());
    EXPECT_TRUE(capture.Contains("GetAddressOfMemory called on CacheWriterBase which does not support it"));
}
