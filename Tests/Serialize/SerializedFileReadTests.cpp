// Reading serialised files: every kind of damaged file is refused with a
// clear message and loads nothing of what is bad.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>


#include "Runtime/Core/BaseClasses/PostLoadQueue.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/FixedSizeRead.h"
#include "Runtime/Core/Serialize/MetadataBytes.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/SerializedFile.h"
#include "Runtime/Core/Serialize/SerializedFileWriter.h"
#include "SerializeTestSupport.h"

namespace
{
typedef std::vector<uint8_t> ReadBytes;

void PutBE(ReadBytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}
uint32_t GetBE(const ReadBytes& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
void PutLE(ReadBytes& b, size_t at, uint32_t v)
{
    std::memcpy(&b[at], &v, 4);
}

// A file with one 8-byte object of class 202 at path id 1. Its metadata
// positions: version text 20, build target 28, type-tree count 32, long-id
// flag 36, object count 40, the entry 44 (path id, start 48, size 52, type
// 56, class 60), externals count 64.
ReadBytes OneObjectFile()
{
    SerializedFileWriter writer;
    const uint8_t data[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    writer.AddObject(1, 202, data, sizeof(data));
    ReadBytes file;
    writer.WriteToBuffer(file);
    return file;
}

// A version-6 file by hand: data first, then the endianness byte and the
// metadata at the end (no version text, no build target, no long-id flag).
ReadBytes Version6File()
{
    ReadBytes data = {5, 0, 0, 0};
    ReadBytes meta;
    MetadataWriter m(meta, false);
    m.WriteInt32(0); // type trees
    m.WriteInt32(1); // objects
    m.WriteInt32(1);
    m.WriteInt32(0);
    m.WriteInt32(4);
    m.WriteInt32(202);
    m.WriteUInt16(202);
    m.WriteUInt16(0);
    m.WriteInt32(0); // externals
    m.WriteString("");
    ReadBytes file(20, 0);
    file.insert(file.end(), data.begin(), data.end());
    file.push_back(0); // little-endian
    file.insert(file.end(), meta.begin(), meta.end());
    uint32_t metadataSize = uint32_t(meta.size() + 1);
    PutBE(file, 0, metadataSize);
    PutBE(file, 4, uint32_t(file.size()));
    PutBE(file, 8, 6);
    // Object starts are relative to the file start in this layout.
    PutLE(file, 20 + 4 + 1 + 12, 20);
    return file;
}
} // namespace

class SerializedFileReadTest : public SerializeTest
{
protected:
    void SetUp() override
    {
        SerializeTest::SetUp();
        SetBaseFolder(m_Folder.Path());
    }
    void TearDown() override
    {
        ClearBaseFolder();
        SerializeTest::TearDown();
    }
    bool Open(const ReadBytes& bytes, SerializedFile& file, std::string* output = nullptr, uint32_t options = 0)
    {
        WriteWholeFile(m_Folder.File("test.assets"), bytes);
        OutputCapture capture;
        bool ok = file.InitializeRead(m_Folder.File("test.assets"), nullptr, 7168, 2, options, 0);
        if (output)
            *output = capture.Text();
        return ok;
    }
    TempFolder m_Folder;
};

TEST_F(SerializedFileReadTest, DamagedFilesAreRefusedWithAClearMessage)
{
    const std::string corrupted = "Failed to read file '" + m_Folder.File("test.assets") + "' because it is corrupted.";
    const std::string refused = "The file '" + m_Folder.File("test.assets") + "' is not a readable serialized file: ";
    struct Case
    {
        const char* what;
        void (*damage)(ReadBytes&);
        std::string message;
    } cases[] = {
        {"shorter than its header", [](ReadBytes& b) { b.resize(19); }, refused + "it is shorter than its header."},
        {"version 1", [](ReadBytes& b) { PutBE(b, 8, 1); }, refused + "its format version 1 is not supported."},
        {"version above 9", [](ReadBytes& b) { PutBE(b, 8, 10); }, refused + "its format version 10 is not supported."},
        {"data offset past the file size", [](ReadBytes& b) { PutBE(b, 12, uint32_t(b.size() + 1)); },
         refused + "its sizes run past the end of the file."},
        {"file size past the end", [](ReadBytes& b) { PutBE(b, 4, uint32_t(b.size() + 1)); },
         refused + "its sizes run past the end of the file."},
        {"metadata larger than the file", [](ReadBytes& b) { PutBE(b, 0, 0x7FFFFFF0); },
         refused + "its metadata runs past the end of the file."},
        {"metadata size all ones", [](ReadBytes& b) { PutBE(b, 0, 0xFFFFFFFFu); }, refused + "its metadata size is invalid."},
        {"endianness byte neither 0 nor 1", [](ReadBytes& b) { b[16] = 2; },
         refused + "its byte-order mark 2 is neither 0 nor 1."},
        {"object entry one byte past the end",
         [](ReadBytes& b)
         {
             uint32_t start;
             std::memcpy(&start, &b[48], 4);
             PutLE(b, 52, uint32_t(b.size()) - 80 - start + 1);
         },
         corrupted},
        {"negative object start", [](ReadBytes& b) { PutLE(b, 48, 0xFFFFFFF0u); }, corrupted},
        {"object count larger than the metadata", [](ReadBytes& b) { PutLE(b, 40, 0x10000000); }, corrupted},
        {"externals count larger than the metadata", [](ReadBytes& b) { PutLE(b, 64, 0x7FFFFFFF); }, corrupted},
        {"type-tree count larger than the metadata", [](ReadBytes& b) { PutLE(b, 32, 0x40000000); }, corrupted},
        {"engine version one character off", [](ReadBytes& b) { b[26] = '2'; },
         "Invalid serialized file version. File: \"" + m_Folder.File("test.assets") +
             "\". Expected version: 4.3.1f1. Actual version: 4.3.1f2."},
        {"another build target", [](ReadBytes& b) { PutLE(b, 28, 5); }, "File's Build target is: 5"},
    };
    for (const Case& c : cases)
    {
        ReadBytes bytes = OneObjectFile();
        c.damage(bytes);
        SerializedFile file;
        std::string output;
        EXPECT_FALSE(Open(bytes, file, &output)) << c.what;
        EXPECT_TRUE(file.GetObjects().empty()) << c.what;
        EXPECT_NE(std::string::npos, output.find(c.message)) << c.what << "\n" << output;
    }
}

// A header whose file size is below the header's own length (0) and whose
// metadata size is 3.7 GB: the metadata bound must not wrap round and let
// that size through to the allocation.
TEST_F(SerializedFileReadTest, AFileSizeBelowTheHeaderRefusesAnyMetadataSize)
{
    std::ifstream in(std::string(KORVA_TEST_FIXTURES) + "/Fixtures/file-size-below-its-header.assets", std::ios::binary);
    ReadBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(36u, bytes.size());
    SerializedFile file;
    std::string output;
    EXPECT_FALSE(Open(bytes, file, &output));
    EXPECT_TRUE(file.GetObjects().empty());
    EXPECT_NE(std::string::npos, output.find("The file '" + m_Folder.File("test.assets") +
                                             "' is not a readable serialized file: its metadata runs past the end "
                                             "of the file."))
        << output;
}

TEST_F(SerializedFileReadTest, VersionTextRules)
{
    struct Case
    {
        const char* text;
        bool ok;
    } cases[] = {{"4.3.1f1", true}, {"anything before\n1", true}, {"4.3.1f1\n2", false}, {"4.3.1", false}};
    for (const Case& c : cases)
    {
        SerializedFileWriter writer;
        writer.SetEngineVersion(c.text);
        const uint8_t data[4] = {0, 0, 0, 0};
        writer.AddObject(1, 202, data, 4);
        ReadBytes bytes;
        writer.WriteToBuffer(bytes);
        SerializedFile file;
        EXPECT_EQ(c.ok, Open(bytes, file)) << c.text;
    }
    // With no objects the text is not checked.
    SerializedFileWriter empty;
    empty.SetEngineVersion("9.9.9");
    ReadBytes bytes;
    empty.WriteToBuffer(bytes);
    SerializedFile file;
    EXPECT_TRUE(Open(bytes, file));
}

TEST_F(SerializedFileReadTest, OldLayoutWithoutVersionTextFailsTheVersionCheck)
{
    SerializedFile file;
    std::string output;
    EXPECT_FALSE(Open(Version6File(), file, &output));
    EXPECT_NE(std::string::npos, output.find("Invalid serialized file version")) << output;

    // The same file passes as a built-in resources file, which skips the
    // check, and its object lies where the old layout puts it.
    SerializedFile builtin;
    ASSERT_TRUE(Open(Version6File(), builtin, nullptr, kTransferBuiltinResources));
    ASSERT_EQ(1u, builtin.GetObjects().size());
    EXPECT_EQ(20, builtin.GetObjects()[0].byteStart);
    Object* object = nullptr;
    builtin.ReadObject(1, 0, kCreateObjectDefault, true, object);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(5, static_cast<TestLevelManager*>(object)->m_Setting);
    EXPECT_EQ(0xF, object->GetHideFlags());
}

TEST_F(SerializedFileReadTest, ObjectTableDetails)
{
    SerializedFileWriter writer(true);
    writer.SetLongIDs(true);
    const uint8_t data[4] = {9, 0, 0, 0};
    writer.AddObject(3, 1012, data, 4);
    writer.AddObject(5, 202, data, 4);
    ReadBytes bytes;
    writer.WriteToBuffer(bytes);
    SerializedFile file;
    ASSERT_TRUE(Open(bytes, file));
    EXPECT_TRUE(file.IsSwapped());
    ASSERT_EQ(2u, file.GetObjects().size());
    EXPECT_EQ(3, file.GetObjects()[0].pathID);
    EXPECT_EQ(1011, file.GetObjects()[0].classID);
    EXPECT_EQ(1011, file.GetObjects()[0].typeID);
    EXPECT_EQ(5, file.GetHighestID());

    // Objects of a big-endian file are produced with their default fields.
    Object* object = nullptr;
    file.ReadObject(5, 0, kCreateObjectDefault, true, object);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(0, static_cast<TestLevelManager*>(object)->m_Setting);

    EXPECT_TRUE(file.MarkDestroyed(5));
    EXPECT_FALSE(file.IsAvailable(5));
    EXPECT_FALSE(file.MarkDestroyed(4));
    EXPECT_EQ(3u, file.GetObjects().size());
    EXPECT_TRUE(file.IsDirty());
}

// An entry is found by its path id whether the table's ids run without a
// gap or not, and after entries marked destroyed are added to it (which
// can close its gaps): ids below the first, in a gap and past the last
// find nothing, and every found id reads its own object.
TEST_F(SerializedFileReadTest, EntriesAreFoundByPathIDWithAndWithoutGaps)
{
    const auto write = [](std::initializer_list<int> pathIDs)
    {
        SerializedFileWriter writer;
        for (int pathID : pathIDs)
        {
            const uint8_t data[4] = {uint8_t(pathID), 0, 0, 0};
            writer.AddObject(pathID, 202, data, sizeof(data));
        }
        ReadBytes bytes;
        writer.WriteToBuffer(bytes);
        return bytes;
    };
    // Each id from -1 to 13 (and the extremes) against the ids expected
    // to be there (`live`, read back) and those marked destroyed: an entry
    // added by marking it has no class (0), one of the file keeps its own.
    const auto expect = [](SerializedFile& file, const std::set<int>& live, const std::set<int>& added,
                           const std::set<int>& destroyed)
    {
        std::vector<int> probes = {INT32_MIN, INT32_MAX};
        for (int pathID = -1; pathID <= 13; ++pathID)
            probes.push_back(pathID);
        for (int pathID : probes)
        {
            const bool isLive = live.count(pathID) != 0;
            EXPECT_EQ(isLive, file.IsAvailable(pathID)) << pathID;
            const int classID = isLive || destroyed.count(pathID) ? 202 : added.count(pathID) ? 0 : -1;
            EXPECT_EQ(classID, file.GetClassID(pathID)) << pathID;
            Object* object = nullptr;
            // An instance id of its own for each id near the table; the
            // extremes, which no file holds, share one (twice either would
            // overflow).
            const int32_t instanceID = pathID >= -1 && pathID <= 13 ? 1000000 + 2 * pathID : 999990;
            file.ReadObject(pathID, instanceID, kCreateObjectDontRegister, true, object);
            EXPECT_EQ(isLive, object != nullptr) << pathID;
            if (object)
            {
                EXPECT_EQ(pathID, static_cast<TestLevelManager*>(object)->m_Setting) << pathID;
                Object::DestroyAndFree(object);
            }
        }
    };
    SerializedFile gaps;
    ASSERT_TRUE(Open(write({2, 3, 4, 9, 11}), gaps));
    expect(gaps, {2, 3, 4, 9, 11}, {}, {});
    for (int pathID : {5, 6, 7, 8})
        EXPECT_FALSE(gaps.MarkDestroyed(pathID));
    expect(gaps, {2, 3, 4, 9, 11}, {5, 6, 7, 8}, {});
    // The last gap closed: the ids now run from 2 to 11.
    EXPECT_FALSE(gaps.MarkDestroyed(10));
    expect(gaps, {2, 3, 4, 9, 11}, {5, 6, 7, 8, 10}, {});

    SerializedFile dense;
    ASSERT_TRUE(Open(write({3, 4, 5, 6}), dense));
    expect(dense, {3, 4, 5, 6}, {}, {});
    EXPECT_TRUE(dense.MarkDestroyed(4));
    // Entries added before the first and past the last leave gaps.
    EXPECT_FALSE(dense.MarkDestroyed(1));
    expect(dense, {3, 5, 6}, {1}, {4});
    EXPECT_FALSE(dense.MarkDestroyed(9));
    expect(dense, {3, 5, 6}, {1, 9}, {4});
}

TEST_F(SerializedFileReadTest, ObjectsWhoseBytesDisagreeWithTheirClass)
{
    TestAsset source(kMemBaseObject, kCreateObjectDontRegister);
    source.m_Ints = {1, 2, 3};
    dynamic_array<uint8_t> assetBytes(kMemSerialization);
    WriteObjectToVector(source, assetBytes, kTransferFileRefs);
    ReadBytes corruptCount(assetBytes.begin(), assetBytes.end());
    // m_Ints' count follows name (4), m_Int, flag+pad, m_Value, m_Float, m_Bytes (4).
    PutLE(corruptCount, 24, 0x7FFFFFFF);

    SerializedFileWriter writer;
    const uint8_t longer[8] = {7, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t shorter[2] = {7, 0};
    writer.AddObject(1, 202, longer, sizeof(longer));
    writer.AddObject(2, 202, shorter, sizeof(shorter));
    writer.AddObject(3, 200, corruptCount.data(), corruptCount.size());
    writer.AddObject(4, 152, longer, 4); // no such class
    ReadBytes bytes;
    writer.WriteToBuffer(bytes);
    SerializedFile file;
    ASSERT_TRUE(Open(bytes, file));
    const size_t objectsBefore = GetObjectTableSize();

    {
        OutputCapture capture;
        Object* object = nullptr;
        file.ReadObject(1, 0, kCreateObjectDefault, true, object);
        ASSERT_NE(nullptr, object) << "an object that leaves bytes unread is kept";
        EXPECT_EQ(7, static_cast<TestLevelManager*>(object)->m_Setting);
        EXPECT_TRUE(capture.Contains(
            "Mismatched serialization in the builtin class 'TestLevelManager'. (Read 4 bytes but expected 8 bytes)"))
            << capture.Text();
        DeleteObject(object);
    }
    for (int pathID : {2, 3})
    {
        OutputCapture capture;
        Object* object = nullptr;
        file.ReadObject(pathID, 0, kCreateObjectDefault, true, object);
        EXPECT_EQ(nullptr, object) << pathID;
        EXPECT_TRUE(capture.Contains("in file '" + m_Folder.File("test.assets") + "' is corrupted")) << capture.Text();
        EXPECT_EQ(objectsBefore, GetObjectTableSize()) << "nothing of the bad object stays";
    }
    {
        OutputCapture capture;
        Object* object = nullptr;
        file.ReadObject(4, 0, kCreateObjectDefault, true, object);
        EXPECT_EQ(nullptr, object);
        EXPECT_TRUE(capture.Contains("Could not produce class with ID 152"));
    }
}

// A file's objects are read through one cursor that keeps its block from one
// object to the next: whatever the order, and after objects that failed,
// every object reads its own bytes and only those.
TEST_F(SerializedFileReadTest, ObjectsReadInAnyOrderReadTheirOwnBytes)
{
    // 4-byte objects over several 7168-byte blocks, one in the middle too
    // short for its class, one with bytes its class leaves unread.
    SerializedFileWriter writer;
    const int kCount = 5000;
    const int kShort = 2500;
    for (int i = 1; i <= kCount; ++i)
    {
        const uint8_t data[6] = {uint8_t(i), uint8_t(i >> 8), 0, 0, 0xEE, 0xEE};
        writer.AddObject(i, 202, data, i == kShort ? 2 : (i == 1800 ? 6 : 4));
    }
    ReadBytes bytes;
    writer.WriteToBuffer(bytes);
    SerializedFile file;
    ASSERT_TRUE(Open(bytes, file));

    std::vector<int> forward, backward, strided;
    for (int i = 1; i <= kCount; ++i)
        forward.push_back(i);
    backward.assign(forward.rbegin(), forward.rend());
    for (int start = 0; start < 7; ++start)
        for (int i = 1 + start; i <= kCount; i += 7)
            strided.push_back(i);
    for (const std::vector<int>* order : {&forward, &backward, &strided})
    {
        int failed = 0, wrong = 0, mismatches = 0;
        for (int pathID : *order)
        {
            OutputCapture capture;
            Object* object = nullptr;
            // An id of its own keeps the object out of the object table.
            file.ReadObject(pathID, 1000000 + 2 * pathID, kCreateObjectDontRegister, true, object);
            if (pathID == kShort)
            {
                EXPECT_EQ(nullptr, object);
                EXPECT_TRUE(capture.Contains("Position out of bounds!")) << capture.Text();
                failed += object == nullptr;
                continue;
            }
            ASSERT_NE(nullptr, object) << pathID << capture.Text();
            wrong += static_cast<TestLevelManager*>(object)->m_Setting != pathID;
            mismatches += capture.Contains("Mismatched serialization") ? 1 : 0;
            if (pathID != 1800)
            {
                EXPECT_EQ("", capture.Text()) << pathID;
            }
            Object::DestroyAndFree(object);
        }
        EXPECT_EQ(1, failed);
        EXPECT_EQ(0, wrong);
        EXPECT_EQ(1, mismatches) << "only the object with bytes left over reports them";
    }
}

namespace
{
// The fixed-size reads a file's reads took, and what the last one of a
// script component left in its m_Extra before the file's read went on.
int g_FixedSizeReads = 0;
int32_t g_FixedReadExtra = 0;

template <class C>
bool CountedFixedSizeRead(Object& object, const uint8_t* at, const uint8_t* end, uintptr_t origin, uint32_t options)
{
    ++g_FixedSizeReads;
    return ReadFixedSizeObject<C>(object, at, end, origin, options);
}

bool CountedScriptRead(Object& object, const uint8_t* at, const uint8_t* end, uintptr_t origin, uint32_t options)
{
    const bool whole = CountedFixedSizeRead<TestScript>(object, at, end, origin, options);
    g_FixedReadExtra = static_cast<TestScript&>(object).m_Extra;
    return whole;
}

// Puts a counting read in place of a class's fixed-size read while it lives.
class CountFixedSizeReads
{
public:
    CountFixedSizeReads(int classID, FixedSizeReadFunction read) : m_ClassID(classID), m_Before(FindFixedSizeRead(classID))
    {
        RegisterFixedSizeRead(classID, read);
        g_FixedSizeReads = 0;
    }
    ~CountFixedSizeReads() { RegisterFixedSizeRead(m_ClassID, m_Before); }

private:
    int m_ClassID;
    FixedSizeReadFunction m_Before;
};
} // namespace

// A class whose read is taken without per-field checks once its stored size
// is known (the script component here, whose layout follows its m_HasExtra)
// reads what the checked reader reads: its values and, when an object's
// fields run past its bytes, the same failure with the same messages,
// without taking a byte past the object's end. After such an object the
// class is read by the checked reader.
TEST_F(SerializedFileReadTest, FixedSizeReadsReadWhatTheCheckedReaderReads)
{
    CountFixedSizeReads counting(114, &CountedScriptRead);
    SerializedFileWriter writer;
    for (int i = 1; i <= 4; ++i)
    {
        // The back link (file id, path id), then m_Value; the fourth object
        // has m_Extra too.
        const uint8_t data[16] = {0, 0, 0, 0, 0, 0, 0, 0, uint8_t(10 + i), 0, 0, 0, 99, 0, 0, 0};
        writer.AddObject(i, 114, data, i == 4 ? 16 : 12);
    }
    ReadBytes bytes;
    writer.WriteToBuffer(bytes);
    {
        // The padding after the third object holds a mark a read past its
        // end would take for m_Extra.
        SerializedFile probe;
        ASSERT_TRUE(Open(bytes, probe));
        const size_t after = size_t(probe.GetObjects()[2].byteStart) + 12;
        ASSERT_EQ(3, probe.GetObjects()[2].pathID);
        PutLE(bytes, after, 0x5A5A5A5A);
    }
    struct Read
    {
        Object* object;
        std::string output;
        bool fixed; // taken by the fixed-size read
    };
    // Reads `pathID` into `into` (a new object when null).
    const auto read = [](SerializedFile& file, int pathID, TestScript* into)
    {
        OutputCapture capture;
        Object* object = into;
        const int before = g_FixedSizeReads;
        file.ReadObject(pathID, 1000000 + 2 * pathID, kCreateObjectDontRegister, true, object);
        return Read{object, capture.Text(), g_FixedSizeReads != before};
    };
    const auto withExtra = [](int32_t instanceID)
    {
        TestScript* script = static_cast<TestScript*>(
            CreateObjectFromClassID(114, instanceID, kMemBaseObject, kCreateObjectDontRegister));
        script->m_HasExtra = true;
        script->m_Extra = 5;
        return script;
    };

    SerializedFile file;
    ASSERT_TRUE(Open(bytes, file));
    const int order[] = {1, 2, 3, 1, 3};
    for (size_t i = 0; i < 5; ++i)
    {
        const int pathID = order[i];
        Read r = read(file, pathID, nullptr);
        ASSERT_NE(nullptr, r.object) << pathID;
        EXPECT_EQ(10 + pathID, static_cast<TestScript*>(r.object)->m_Value) << pathID;
        EXPECT_EQ("", r.output) << pathID;
        if (i >= 3)
        {
            EXPECT_TRUE(r.fixed) << "a repeat read of object " << pathID << " takes the fixed-size read";
        }
        Object::DestroyAndFree(r.object);
    }
    Read longer = read(file, 4, nullptr);
    ASSERT_NE(nullptr, longer.object);
    EXPECT_FALSE(longer.fixed) << "an object of another size is read checked";
    EXPECT_NE(std::string::npos, longer.output.find("(Read 12 bytes but expected 16 bytes)")) << longer.output;
    Object::DestroyAndFree(longer.object);

    // An object whose layout reads past its bytes: the same failure as a
    // file whose reads have learned nothing yet (its first read is checked).
    SerializedFile fresh;
    ASSERT_TRUE(Open(bytes, fresh));
    TestScript* expected = withExtra(3000000);
    TestScript* got = withExtra(3000002);
    const Read checked = read(fresh, 3, expected);
    g_FixedReadExtra = -1;
    const Read fixed = read(file, 3, got);
    EXPECT_TRUE(fixed.fixed);
    EXPECT_EQ(0, g_FixedReadExtra) << "the fixed-size read stops at the object's end and reads zeros past it";
    EXPECT_NE(std::string::npos, checked.output.find("Position out of bounds!")) << checked.output;
    EXPECT_EQ(checked.output, fixed.output);
    EXPECT_EQ(expected->m_Value, got->m_Value);
    EXPECT_EQ(expected->m_Extra, got->m_Extra);
    EXPECT_EQ(13, got->m_Value);
    Object::DestroyAndFree(expected);
    Object::DestroyAndFree(got);
    for (int pathID : {2, 3})
    {
        Read r = read(file, pathID, nullptr);
        ASSERT_NE(nullptr, r.object) << pathID;
        EXPECT_FALSE(r.fixed) << "after an object that ran past its end the class is read checked";
        EXPECT_EQ(10 + pathID, static_cast<TestScript*>(r.object)->m_Value) << pathID;
        Object::DestroyAndFree(r.object);
    }
}

// A fixed-size read of a reference gives what the checked reader gives: a
// path id in the file is the instance id the persistent manager hands out
// for it, a null one none.
TEST_F(SerializedFileReadTest, FixedSizeReadsTranslateReferences)
{
    SerializedFileWriter behaviours;
    const int32_t targets[] = {0, 5, 0, 9, 2};
    for (int i = 1; i <= 5; ++i)
    {
        ReadBytes data(20, 0);
        PutLE(data, 12, uint32_t(targets[i - 1]));
        PutLE(data, 16, uint32_t(40 + i));
        behaviours.AddObject(i, 201, data.data(), data.size());
    }
    ReadBytes refs;
    behaviours.WriteToBuffer(refs);
    WriteWholeFile(m_Folder.File("refs.assets"), refs);
    CountFixedSizeReads counting(201, &CountedFixedSizeRead<TestBehaviour>);
    PersistentManager& manager = *GetPersistentManagerInstance();
    for (int pathID = 1; pathID <= 5; ++pathID)
    {
        const int before = g_FixedSizeReads;
        TestBehaviour* loaded =
            static_cast<TestBehaviour*>(ObjectFromInstanceID(manager.InstanceIDForPath("refs.assets", pathID)));
        ASSERT_NE(nullptr, loaded) << pathID;
        const int32_t target = targets[pathID - 1];
        EXPECT_EQ(target ? manager.InstanceIDForPath("refs.assets", target) : 0, loaded->m_Target.GetInstanceID())
            << pathID;
        EXPECT_EQ(40 + pathID, loaded->m_Number);
        if (pathID >= 3)
        {
            EXPECT_NE(before, g_FixedSizeReads) << "object " << pathID << " takes the fixed-size read";
        }
    }
}

namespace
{
// Fields of every kind a fixed-size class reads, with padding between them
// that depends on where the fields before it ended.
struct MixedFields
{
    bool flag = false;
    int32_t number = 0;
    bool first = false, second = false, third = false;
    PPtr<Object> target;
    int16_t half = 0;
    float ratio = 0;
    uint8_t byte = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(number, "number");
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
        transfer.Transfer(third, "third");
        transfer.Align();
        transfer.Transfer(target, "target");
        transfer.Transfer(half, "half");
        transfer.Align();
        transfer.Align();
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(byte, "byte");
        transfer.Align();
    }
};
} // namespace

// The run read's reader for classes of one stored extent reads the fields
// the bounded reader reads from the same bytes, padding counted as the
// stream counts it, and ends where the bounded reader ends, for objects at
// every 4-byte boundary of a block and under either reference option.
TEST_F(SerializedFileReadTest, FixedExtentReadsReadWhatTheBoundedReaderReads)
{
    const size_t kSize = 32;
    ReadBytes block(64 + kSize, 0);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(0x11 * (i % 13) + 3);
    for (const uint32_t options : {0u, uint32_t(kTransferFileRefs)})
    {
        for (size_t start = 0; start + kSize <= block.size(); start += 4)
        {
            const uint8_t* at = block.data() + start;
            MixedFields bounded, extent;
            FixedSizeReader boundedReader(at, at + kSize, reinterpret_cast<uintptr_t>(block.data()), options);
            bounded.Transfer(boundedReader);
            ASSERT_TRUE(boundedReader.EndedAtObjectEnd()) << start;
            FixedExtentReader extentReader(at, options);
            extent.Transfer(extentReader);
            EXPECT_EQ(kSize, extentReader.Extent()) << start;
            EXPECT_EQ(bounded.flag, extent.flag) << start;
            EXPECT_EQ(bounded.number, extent.number) << start;
            EXPECT_EQ(bounded.first, extent.first) << start;
            EXPECT_EQ(bounded.second, extent.second) << start;
            EXPECT_EQ(bounded.third, extent.third) << start;
            EXPECT_EQ(bounded.target.GetInstanceID(), extent.target.GetInstanceID()) << start;
            EXPECT_EQ(bounded.half, extent.half) << start;
            EXPECT_EQ(bounded.ratio, extent.ratio) << start;
            EXPECT_EQ(bounded.byte, extent.byte) << start;
        }
    }
}

// Objects of alternating classes, each with a fixed-size read of its own
// stored size, read by either creation mode: every object is made as its
// own class with its own values, and once a mode's reads have learned a
// class's size (from its first object) its objects take the fixed-size
// read.
TEST_F(SerializedFileReadTest, AlternatingClassesReadAsTheirOwn)
{
    SerializedFileWriter writer;
    for (int i = 1; i <= 7; ++i)
    {
        if (i % 2)
        {
            const uint8_t data[4] = {uint8_t(100 + i), 0, 0, 0};
            writer.AddObject(i, 202, data, sizeof(data));
            continue;
        }
        // The back link, a null reference, then m_Number.
        ReadBytes data(20, 0);
        PutLE(data, 16, uint32_t(200 + i));
        writer.AddObject(i, 201, data.data(), data.size());
    }
    ReadBytes bytes;
    writer.WriteToBuffer(bytes);
    SerializedFile file;
    ASSERT_TRUE(Open(bytes, file));
    CountFixedSizeReads managers(202, &CountedFixedSizeRead<TestLevelManager>);
    CountFixedSizeReads behaviours(201, &CountedFixedSizeRead<TestBehaviour>);
    // The objects each pass reads checked: the file's first read (which
    // makes its cursor) and, in a mode's first pass, the first object of
    // each class after it. A pass ends with the class the next one starts
    // with.
    const std::set<int> checked[] = {{1, 2, 3}, {}, {1, 2}, {}};
    for (int pass = 0; pass < 4; ++pass)
    {
        // Passes 0 and 1 make objects unregistered, 2 and 3 registered:
        // each mode learns the sizes in its first pass.
        const ObjectCreationMode mode = pass < 2 ? kCreateObjectDontRegister : kCreateObjectDefault;
        for (int i = 1; i <= 7; ++i)
        {
            OutputCapture capture;
            Object* object = nullptr;
            const int fixedBefore = g_FixedSizeReads;
            file.ReadObject(i, mode == kCreateObjectDontRegister ? 1000000 + 2 * i : 0, mode, true, object);
            EXPECT_EQ(checked[pass].count(i) == 0, g_FixedSizeReads != fixedBefore) << pass << " " << i;
            ASSERT_NE(nullptr, object) << pass << " " << i;
            EXPECT_EQ("", capture.Text()) << pass << " " << i;
            if (i % 2)
            {
                ASSERT_EQ(202, object->GetClassID()) << pass << " " << i;
                EXPECT_EQ(100 + i, static_cast<TestLevelManager*>(object)->m_Setting) << pass << " " << i;
            }
            else
            {
                ASSERT_EQ(201, object->GetClassID()) << pass << " " << i;
                EXPECT_EQ(200 + i, static_cast<TestBehaviour*>(object)->m_Number) << pass << " " << i;
            }
            if (mode == kCreateObjectDontRegister)
                Object::DestroyAndFree(object);
            else
                DeleteObject(object);
        }
    }
}

namespace
{
// What one object's read gave: its class and value (0, 0 when nothing was
// read).
struct ReadResult
{
    int classID;
    int32_t value;
    bool operator==(const ReadResult& other) const { return classID == other.classID && value == other.value; }
};

ReadResult ResultOf(const Object* object)
{
    if (!object)
        return {0, 0};
    const int classID = object->GetClassID();
    if (classID == 201)
        return {classID, static_cast<const TestBehaviour*>(object)->m_Number};
    if (classID == 202)
        return {classID, static_cast<const TestLevelManager*>(object)->m_Setting};
    return {classID, -1};
}

// Reads the path ids [1, last] of `file` as a load does, a stretch of
// `stretch` at a time with the run read where it takes them and one by one
// where it does not (or one by one only, `stretch` 0); what each object's
// read gave, what the reads printed, and how many objects the run read took.
struct FileRead
{
    std::vector<ReadResult> results;
    std::string output;
    int byRun = 0;
};
FileRead ReadAll(SerializedFile& file, int last, int stretch)
{
    FileRead read;
    OutputCapture capture;
    std::vector<int32_t> ids;
    std::vector<Object*> objects;
    for (int pathID = 1; pathID <= last;)
    {
        const int n = std::min(std::max(stretch, 1), last - pathID + 1);
        ids.assign(size_t(n), 0);
        for (int k = 0; k < n; ++k)
            ids[size_t(k)] = 1000000 + 2 * (pathID + k);
        objects.assign(size_t(n), nullptr);
        int done = stretch > 0 ? file.ReadObjectRun(pathID, ids.data(), n, kCreateObjectDontRegister, true,
                                                    objects.data())
                               : 0;
        read.byRun += done;
        if (done == 0)
        {
            file.ReadObject(pathID, ids[0], kCreateObjectDontRegister, true, objects[0]);
            done = 1;
        }
        for (int k = 0; k < done; ++k)
        {
            read.results.push_back(ResultOf(objects[size_t(k)]));
            if (objects[size_t(k)])
            {
                EXPECT_EQ(ids[size_t(k)], objects[size_t(k)]->GetInstanceID()) << pathID + k;
                Object::DestroyAndFree(objects[size_t(k)]);
            }
        }
        pathID += done;
    }
    read.output = capture.Text();
    return read;
}

// A behaviour's stored bytes: the back link, a null reference, m_Number.
ReadBytes BehaviourBytes(int number)
{
    ReadBytes data(20, 0);
    PutLE(data, 16, uint32_t(number));
    return data;
}
} // namespace

// The run read of consecutive objects reads what the one-object read reads,
// object for object, with the same messages: runs broken by another class,
// by a destroyed entry and by an object whose stored size is another than
// its class's (cut short, read and refused by the checked reader with its
// message), runs that cross from one block of the source to the next, a
// run asked for past the file's last object, and runs of a file opened with
// a copy's options, whose behaviours leave their game-object link out and
// are stored without it (the run read gives their transfer those options).
TEST_F(SerializedFileReadTest, RunReadsReadWhatOneObjectReadsRead)
{
    struct Case
    {
        const char* what;
        int count;
        int otherClassAt; // a manager there (0: none)
        int cutAt;        // a behaviour of 16 bytes there (0: none)
        int destroyedAt;  // marked destroyed before the reads (0: none)
        int stretch;      // objects asked for a run read
        bool otherPadded; // the manager stored in a behaviour's 20 bytes
        uint32_t options; // the file's
    } cases[] = {
        {"a run broken by another class", 12, 6, 0, 0, 64, false, 0},
        {"a run broken by another class of the run's stored size", 12, 6, 0, 0, 64, true, 0},
        {"a cut object inside a run", 12, 0, 7, 0, 64, false, 0},
        {"a destroyed entry inside a run", 12, 0, 0, 5, 64, false, 0},
        {"runs across the source's blocks", 1500, 700, 0, 0, 64, false, 0},
        {"a run asked for past the file's end", 10, 0, 0, 0, 16, false, 0},
        {"runs of a file opened with a copy's options", 12, 0, 0, 0, 64, false, kTransferCopy},
    };
    for (const Case& c : cases)
    {
        SerializedFileWriter writer;
        for (int i = 1; i <= c.count; ++i)
        {
            if (i == c.otherClassAt)
            {
                ReadBytes data(c.otherPadded ? 20 : 4, 0);
                PutLE(data, 0, uint32_t(i));
                writer.AddObject(i, 202, data.data(), data.size());
                continue;
            }
            ReadBytes data = BehaviourBytes(40 + i);
            if (c.options & kTransferCopy)
                data.erase(data.begin(), data.begin() + 8);
            writer.AddObject(i, 201, data.data(), i == c.cutAt ? 16 : data.size());
        }
        ReadBytes bytes;
        writer.WriteToBuffer(bytes);
        // Each side reads its own file, so what one learns is not the other's.
        SerializedFile oneByOne, byRuns;
        ASSERT_TRUE(Open(bytes, oneByOne, nullptr, c.options)) << c.what;
        ASSERT_TRUE(Open(bytes, byRuns, nullptr, c.options)) << c.what;
        if (c.destroyedAt)
        {
            oneByOne.MarkDestroyed(c.destroyedAt);
            byRuns.MarkDestroyed(c.destroyedAt);
        }
        // A run asked for past the file's end asks for path ids it does not hold.
        const int last = c.stretch > c.count ? c.stretch : c.count;
        const FileRead expected = ReadAll(oneByOne, last, 0);
        const FileRead got = ReadAll(byRuns, last, c.stretch);
        ASSERT_EQ(size_t(last), got.results.size()) << c.what;
        for (int i = 1; i <= last; ++i)
        {
            const ReadResult want = expected.results[size_t(i - 1)];
            EXPECT_TRUE(want == got.results[size_t(i - 1)])
                << c.what << ": object " << i << " class " << got.results[size_t(i - 1)].classID << " value "
                << got.results[size_t(i - 1)].value << ", not " << want.classID << " " << want.value;
        }
        EXPECT_EQ(expected.output, got.output) << c.what;
        // Most objects are read by the run read: all but the file's first,
        // each one that breaks a run and the first of a class after it.
        EXPECT_GE(got.byRun, c.count / 2) << c.what;
        if (c.cutAt)
        {
            EXPECT_TRUE(expected.results[size_t(c.cutAt - 1)] == (ReadResult{0, 0}));
            EXPECT_NE(std::string::npos, got.output.find("The data of object " + std::to_string(c.cutAt) +
                                                         " (class 201) in file '"))
                << got.output;
        }
        else if (c.otherPadded)
        {
            EXPECT_NE(std::string::npos,
                      got.output.find("Mismatched serialization in the builtin class 'TestLevelManager'. (Read 4 "
                                      "bytes but expected 20 bytes)"))
                << got.output;
        }
        else
        {
            EXPECT_EQ("", got.output) << c.what;
        }
        if (c.destroyedAt)
        {
            EXPECT_TRUE(got.results[size_t(c.destroyedAt - 1)] == (ReadResult{0, 0})) << c.what;
        }
        if (c.otherClassAt)
        {
            EXPECT_TRUE(got.results[size_t(c.otherClassAt - 1)] == (ReadResult{202, c.otherClassAt})) << c.what;
        }
        for (int i = c.count + 1; i <= last; ++i)
        {
            EXPECT_TRUE(got.results[size_t(i - 1)] == (ReadResult{0, 0})) << c.what << ": no object " << i;
        }
        EXPECT_TRUE(got.results[0] == (ReadResult{201, 41})) << c.what;
    }
}

// A file's load on the loading thread reads its runs with the run read and
// leaves what the one-object reads leave: every object asked for in path id
// order in the awake list (a cut one refused with its message, a destroyed
// entry not read, a path id not asked for not read), each with its own
// values and preallocated id, and the progress counted once an id.
TEST_F(SerializedFileReadTest, AWholeFileLoadReadsItsRunsInOrder)
{
    const int kCount = 40;
    SerializedFileWriter writer;
    for (int i = 1; i <= kCount; ++i)
    {
        if (i == 20)
        {
            const uint8_t data[4] = {20, 0, 0, 0};
            writer.AddObject(i, 202, data, sizeof(data));
            continue;
        }
        const ReadBytes data = BehaviourBytes(40 + i);
        writer.AddObject(i, 201, data.data(), i == 30 ? 16 : data.size());
    }
    ReadBytes bytes;
    writer.WriteToBuffer(bytes);
    WriteWholeFile(m_Folder.File("runs.assets"), bytes);
    PersistentManager& manager = *GetPersistentManagerInstance();
    const int32_t fileIndex = manager.InsertPathName("runs.assets", true);
    ASSERT_GE(fileIndex, 0);
    const int kDestroyed = 10;
    OutputCapture capture;
    const int kSkipped = 15;
    std::vector<int32_t> pathIDs, ids;
    for (int pathID = 1; pathID <= kCount; ++pathID)
        if (pathID != kSkipped)
            pathIDs.push_back(pathID);
    std::atomic<int> progress{0};
    std::thread loader(
        [&]
        {
            // Marked destroyed in the opened file, as an object deleted
            // from it is.
            manager.DropPersistence(manager.InstanceIDForPath("runs.assets", kDestroyed), 1);
            EXPECT_FALSE(manager.LoadFileCompletelyThreaded("runs.assets", &pathIDs, &ids, int(pathIDs.size()), true,
                                                            &progress));
        });
    loader.join();
    ASSERT_EQ(pathIDs.size(), ids.size());
    EXPECT_EQ(int(pathIDs.size()), progress.load());
    PostLoadQueue queue;
    manager.MoveThreadedObjectsToQueue(queue);
    const auto& behaviours = queue.GetQueue(PostLoadQueue::QueueOfClass(201));
    std::vector<int32_t> numbers, instanceIDs, expectedNumbers, expectedIDs;
    for (const PostLoadQueue::PostLoadEntry& entry : behaviours)
    {
        numbers.push_back(static_cast<TestBehaviour*>(entry.object)->m_Number);
        instanceIDs.push_back(entry.instanceID);
    }
    for (size_t k = 0; k < ids.size(); ++k)
    {
        const int pathID = pathIDs[k];
        if (pathID == kDestroyed || pathID == 20 || pathID == 30)
            continue;
        expectedNumbers.push_back(40 + pathID);
        expectedIDs.push_back(ids[k]);
    }
    EXPECT_EQ(expectedNumbers, numbers);
    EXPECT_EQ(expectedIDs, instanceIDs);
    EXPECT_EQ(size_t(kCount - 3), queue.GetTotalCount()) << "the manager is read, the cut object is not";
    EXPECT_TRUE(capture.Contains("The data of object 30 (class 201) in file '")) << capture.Text();
    queue.RegisterObjects();
    for (size_t k = 0; k < ids.size(); ++k)
        DeleteObject(FindObjectLocked(ids[k]));
}

TEST_F(SerializedFileReadTest, StoredTypeTreeMustAgreeWithTheObjectSize)
{
    TestLevelManager manager(kMemBaseObject, kCreateObjectDontRegister);
    TypeTree tree;
    GenerateTypeTree(manager, tree, 0);
    ASSERT_EQ(4, tree.m_ByteSize);

    SerializedFileWriter writer;
    writer.AddTypeTree(202, tree);
    const uint8_t good[4] = {3, 0, 0, 0};
    const uint8_t bad[8] = {3, 0, 0, 0, 4, 0, 0, 0};
    writer.AddObject(1, 202, good, 4);
    writer.AddObject(2, 202, bad, 8);
    ReadBytes bytes;
    writer.WriteToBuffer(bytes);
    SerializedFile file;
    std::string output;
    ASSERT_TRUE(Open(bytes, file, &output));
    EXPECT_NE(std::string::npos,
              output.find("Serialized file contains typetrees but the target can't use them. Will ignore typetrees."));
    ASSERT_EQ(1u, file.GetTypeRecords().size());
    EXPECT_TRUE(TypeTreesEqual(tree, *file.GetTypeRecords()[0].tree));

    Object* object = nullptr;
    file.ReadObject(1, 0, kCreateObjectDefault, true, object);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(3, static_cast<TestLevelManager*>(object)->m_Setting);

    OutputCapture capture;
    Object* refused = nullptr;
    file.ReadObject(2, 0, kCreateObjectDefault, true, refused);
    EXPECT_EQ(nullptr, refused);
    EXPECT_TRUE(capture.Contains("describes 4 bytes but object 2 holds 8 bytes")) << capture.Text();
}

// Every byte of a small file with two objects and
// an external, replaced in turn by a few telling values: each damaged file
// either is refused or yields objects, and never reads outside its bytes
// (run under the sanitizers to see the latter).
TEST_F(SerializedFileReadTest, EveryDamagedByteIsHandled)
{
    SerializedFileWriter writer;
    TestAsset asset(kMemBaseObject, kCreateObjectDontRegister);
    asset.m_Ints = {1, 2, 3};
    asset.SetName("x");
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteObjectToVector(asset, bytes, kTransferFileRefs);
    writer.AddObject(1, 200, bytes.data(), bytes.size());
    const uint8_t small[4] = {1, 0, 0, 0};
    writer.AddObject(2, 202, small, 4);
    FileIdentifier external;
    external.pathName = "other.assets";
    writer.AddExternal(external);
    ReadBytes original;
    writer.WriteToBuffer(original);

    int refused = 0, opened = 0;
    for (size_t at = 0; at < original.size(); ++at)
        for (uint8_t value : {uint8_t(0), uint8_t(0xFF), uint8_t(0x7F), uint8_t(original[at] + 1)})
        {
            ReadBytes damaged = original;
            damaged[at] = value;
            SerializedFile file;
            if (!Open(damaged, file))
            {
                ++refused;
                EXPECT_TRUE(file.GetObjects().empty());
                continue;
            }
            ++opened;
            OutputCapture quiet;
            for (const SerializedObjectEntry& entry : file.GetObjects())
            {
                Object* object = nullptr;
                file.ReadObject(entry.pathID, 0, kCreateObjectDefault, true, object);
                if (object)
                    DeleteObject(object);
            }
        }
    EXPECT_GT(refused, 0);
    EXPECT_GT(opened, 0);
}

TEST_F(SerializedFileReadTest, PathIDsOutsideTheirBoundsRefuseTheFile)
{
    const std::string name = m_Folder.File("test.assets");
    struct Case
    {
        const char* what;
        bool longIDs;
        uint32_t low, high;
        const char* shown;
    } cases[] = {
        {"path id 0, the null reference", false, 0, 0, "path id 0,"},
        {"a negative path id", false, 0xFFFFFFFBu, 0, "path id -5,"},
        {"one above the largest", false, 0x40000000u, 0, "path id 1073741824,"},
        {"the largest int32", false, 0x7FFFFFFFu, 0, "path id 2147483647,"},
        {"a long id with its high word set", true, 1, 1, "path id 4294967297,"},
    };
    for (const Case& c : cases)
    {
        SerializedFileWriter writer;
        writer.SetLongIDs(c.longIDs);
        const uint8_t data[4] = {1, 0, 0, 0};
        writer.AddObject(1, 202, data, 4);
        ReadBytes bytes;
        writer.WriteToBuffer(bytes);
        // The entry's path id is at 44 (its high word at 48 with long ids).
        PutLE(bytes, 44, c.low);
        if (c.longIDs)
            PutLE(bytes, 48, c.high);
        SerializedFile file;
        std::string output;
        EXPECT_FALSE(Open(bytes, file, &output)) << c.what;
        EXPECT_TRUE(file.GetObjects().empty()) << c.what;
        EXPECT_NE(std::string::npos,
                  output.find("The file '" + name + "' holds an object with " + c.shown + " outside 1 to 1073741823."))
            << c.what << "\n"
            << output;
    }

    // The bounds themselves are path ids a file can hold.
    for (uint32_t pathID : {1u, 0x3FFFFFFFu})
    {
        SerializedFileWriter writer;
        writer.SetLongIDs(true);
        const uint8_t data[4] = {1, 0, 0, 0};
        writer.AddObject(int32_t(pathID), 202, data, 4);
        ReadBytes bytes;
        writer.WriteToBuffer(bytes);
        SerializedFile file;
        ASSERT_TRUE(Open(bytes, file)) << pathID;
        EXPECT_TRUE(file.IsAvailable(int32_t(pathID)));
    }
}

// A little-endian table of three rows (path ids 1, 2 and 4; the second of
// class 1012), whose rows start at 44, 20 bytes each (path id, start, size,
// type, class and destroyed flag): class and type 1012 are read as 1011,
// starts include the data offset, and a row after the first that fails a
// check refuses the file as a first row would. Each table is checked as it
// stands and followed by enough rows that the file's metadata is larger
// than 64 KB, whose table is read straight into its entries: both are
// decoded and refused alike.
TEST_F(SerializedFileReadTest, EveryRowOfATableIsChecked)
{
    // A table of 60,003 rows is read in parts (52,428 rows each): its rows
    // are checked across the parts' bounds as well. One of 430,003 rows
    // (8.6 MB) is read by the job system's workers beside this thread, each
    // part checked by itself and the parts' bounds once all are read.
    for (const int32_t moreRows : {0, 4000, 60000, 430000})
    {
        SCOPED_TRACE(moreRows ? "a large table" : "a small table");
        SCOPED_TRACE(moreRows);
        const bool shared = moreRows > 400000;
        if (shared)
            CreateJobScheduler(3);
        struct SchedulerGone
        {
            bool shared;
            ~SchedulerGone()
            {
                if (shared)
                    DestroyJobScheduler();
            }
        } schedulerGone{shared};
        // Written once, copied for each damaged version.
        const ReadBytes threeRows = [moreRows]
        {
            SerializedFileWriter writer;
            const uint8_t data[4] = {1, 0, 0, 0};
            writer.AddObject(1, 202, data, 4);
            writer.AddObject(2, 1012, data, 4);
            writer.AddObject(4, 202, data, 4);
            for (int32_t i = 0; i < moreRows; ++i)
                writer.AddObject(5 + i, i % 2 ? 1012 : 202, data, 4);
            ReadBytes bytes;
            writer.WriteToBuffer(bytes);
            return bytes;
        }();
        const auto rowAt = [](int row, int field) { return size_t(44 + 20 * row + 4 * field); };
        if (moreRows)
            ASSERT_LT(65536u, GetBE(threeRows, 0));
        {
            const ReadBytes& bytes = threeRows;
            const uint32_t dataOffset = GetBE(bytes, 12);
            uint32_t storedStart;
            std::memcpy(&storedStart, &bytes[rowAt(2, 1)], 4);
            SerializedFile file;
            ASSERT_TRUE(Open(bytes, file));
            ASSERT_EQ(size_t(3 + moreRows), file.GetObjects().size());
            const SerializedObjectEntry& second = file.GetObjects()[1];
            EXPECT_EQ(2, second.pathID);
            EXPECT_EQ(1011, second.classID);
            EXPECT_EQ(1011, second.typeID);
            EXPECT_EQ(202, file.GetObjects()[2].classID);
            EXPECT_EQ(int32_t(dataOffset + storedStart), file.GetObjects()[2].byteStart);
            EXPECT_EQ(moreRows ? 4 + moreRows : 4, file.GetHighestID());
            if (moreRows)
            {
                // The last rows as well: completed, and each object read back.
                const SerializedObjectEntry& last = file.GetObjects().back();
                EXPECT_EQ(1011, last.classID);
                uint32_t lastStart;
                std::memcpy(&lastStart, &bytes[rowAt(2 + moreRows, 1)], 4);
                EXPECT_EQ(int32_t(dataOffset + lastStart), last.byteStart);
                EXPECT_EQ(4, last.byteSize);
                // A large table's rows start on a page (the kernel copies
                // the table in at a fraction of its speed at some offsets
                // from its place in the file), and still do once an absent
                // entry marked destroyed has grown the table.
                const auto onAPage = [&] { return reinterpret_cast<uintptr_t>(file.GetObjects().data()) % 4096; };
                EXPECT_EQ(0u, onAPage());
                const size_t capacity = file.GetObjects().capacity();
                EXPECT_FALSE(file.MarkDestroyed(3));
                ASSERT_EQ(size_t(4 + moreRows), file.GetObjects().size());
                EXPECT_LT(capacity, file.GetObjects().capacity());
                EXPECT_EQ(0u, onAPage());
                EXPECT_EQ(3, file.GetObjects()[2].pathID);
                EXPECT_EQ(1, file.GetObjects()[2].destroyed);
                EXPECT_EQ(4, file.GetObjects()[3].pathID);
                EXPECT_EQ(int32_t(dataOffset + storedStart), file.GetObjects()[3].byteStart);
            }
        }
        if (shared)
        {
            if (!MayRunOnSeveralProcessors())
                std::printf("On one processor the large table is read by this thread alone.\n");
            // With every job group in use, the table is read by this thread
            // alone, as readily, and nothing is logged.
            JobScheduler& scheduler = *GetJobScheduler();
            std::vector<int> claimed;
            for (int group; (group = scheduler.TryClaimGroup(0)) >= 0;)
                claimed.push_back(group);
            EXPECT_EQ(size_t(scheduler.GetGroupCount()), claimed.size());
            SerializedFile file;
            std::string output;
            EXPECT_TRUE(Open(threeRows, file, &output));
            EXPECT_EQ(size_t(3 + moreRows), file.GetObjects().size());
            EXPECT_EQ("", output);
            for (int group : claimed)
                scheduler.CompleteGroup(group);
        }
        const std::string corrupted =
            "Failed to read file '" + m_Folder.File("test.assets") + "' because it is corrupted.";
        struct Case
        {
            const char* what;
            int row, field;
            uint32_t value;
            std::string message;
        };
        std::vector<Case> cases = {
            {"the second path id equal to the first", 1, 0, 1, corrupted},
            {"the third path id below the second", 2, 0, 1, corrupted},
            {"the third path id 0", 2, 0, 0, "holds an object with path id 0, outside 1 to 1073741823."},
            // The rows after a bad one may fail as well: the first bad row is
            // the one reported.
            {"the second path id above the highest", 1, 0, 0x40000000u,
             "holds an object with path id 1073741824, outside 1 to 1073741823."},
            {"the third path id above the highest", 2, 0, 0x40000000u,
             "holds an object with path id 1073741824, outside 1 to 1073741823."},
            {"the second start negative", 1, 1, 0xFFFFFFF0u, corrupted},
            {"the third size past the end", 2, 2, 0x1000000, corrupted},
            {"the third size negative", 2, 2, 0x80000000u, corrupted},
            {"the last path id equal to the one before", 2 + moreRows, 0, uint32_t(moreRows ? 3 + moreRows : 2),
             corrupted},
            {"the last path id above the highest", 2 + moreRows, 0, 0x40000000u,
             "holds an object with path id 1073741824, outside 1 to 1073741823."},
        };
        if (moreRows > 52428)
        {
            // Row r from the fourth on has path id r + 2.
            cases.push_back({"a later part's first path id equal to the one before", 52428, 0, 52429, corrupted});
            cases.push_back({"a later part's first path id below the one before", 52428, 0, 5, corrupted});
            cases.push_back({"a size past the end in a later part", 55000, 2, 0x1000000, corrupted});
            cases.push_back({"a path id above the highest in a later part", 55000, 0, 0x40000000u,
                             "holds an object with path id 1073741824, outside 1 to 1073741823."});
        }
        if (shared)
        {
            // The bounds of the last parts, which the workers are likeliest
            // to have read before the parts ahead of them.
            const int32_t lastPart = 52428 * 8;
            cases.push_back({"the last part's first path id equal to the one before", lastPart, 0,
                             uint32_t(lastPart + 1), corrupted});
            cases.push_back({"the row before the last part above the last part's first", lastPart - 1, 0,
                             uint32_t(lastPart + 3), corrupted});
            cases.push_back({"a start negative in the last part", lastPart + 7, 1, 0xFFFFFFF0u, corrupted});
        }
        for (const Case& c : cases)
        {
            ReadBytes bytes = threeRows;
            PutLE(bytes, rowAt(c.row, c.field), c.value);
            SerializedFile file;
            std::string output;
            EXPECT_FALSE(Open(bytes, file, &output)) << c.what;
            EXPECT_TRUE(file.GetObjects().empty()) << c.what;
            EXPECT_NE(std::string::npos, output.find(c.message)) << c.what << "\n" << output;
        }
    }
}

// An element type of 12 stored bytes.
struct Triple
{
    int32_t a = 0, b = 0, c = 0;
    static const char* GetTypeString() { return "Triple"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
    }
};

// A count is checked against the bytes left at the element's smallest stored
// size: one element more than those bytes can hold is refused before the
// container grows, exactly as many are read.
TEST_F(SerializedFileReadTest, ArrayCountsAreCheckedAgainstTheElementSize)
{
    auto check = [](auto container, size_t elementSize, const char* what)
    {
        for (size_t fits : {size_t(2), size_t(5)})
        {
            for (int32_t count : {int32_t(fits), int32_t(fits) + 1})
            {
                ReadBytes stream(4 + fits * elementSize, 0);
                PutLE(stream, 0, uint32_t(count));
                auto values = container;
                OutputCapture capture;
                CachedReader cache(stream.data(), stream.size(), "counts");
                BinaryStreamReader reader(cache, 0);
                reader.Transfer(values, "values");
                if (count == int32_t(fits))
                {
                    EXPECT_FALSE(reader.HasFailed()) << what << " " << count;
                    EXPECT_EQ(size_t(count), values.size()) << what;
                    EXPECT_EQ("", capture.Text()) << what;
                }
                else
                {
                    EXPECT_TRUE(reader.HasFailed()) << what << " " << count;
                    EXPECT_TRUE(values.empty()) << what;
                    EXPECT_TRUE(capture.Contains("Corrupt array length " + std::to_string(count) + " in 'counts'"))
                        << what << "\n"
                        << capture.Text();
                }
            }
        }
    };
    check(std::vector<int32_t>(), 4, "int32");
    check(std::vector<uint16_t>(), 2, "uint16");
    check(std::vector<Triple>(), 12, "12-byte struct");
    check(std::vector<PPtr<Object>>(), 8, "reference");
    check(std::vector<std::string>(), 4, "string (its count)");
    check(std::vector<std::vector<Triple>>(), 4, "nested array (its count)");
    check(std::vector<std::pair<int32_t, Triple>>(), 16, "pair");
}

TEST_F(SerializedFileReadTest, ExternalsCountIsCheckedAgainstAnExternalsSize)
{
    // A long trailing text leaves room for many one-byte externals but few
    // whole ones: the count is refused before anything is reserved for it.
    SerializedFileWriter writer;
    const uint8_t data[4] = {1, 0, 0, 0};
    writer.AddObject(1, 202, data, 4);
    ReadBytes bytes;
    writer.WriteToBuffer(bytes);
    // Externals count at 64, then the trailing zero byte; make the metadata
    // 4000 bytes longer there.
    bytes.insert(bytes.begin() + 68, 4000, 'x');
    PutBE(bytes, 0, GetBE(bytes, 0) + 4000);
    PutBE(bytes, 4, uint32_t(bytes.size()));
    PutBE(bytes, 12, GetBE(bytes, 12) + 4000);
    PutLE(bytes, 64, 3000);
    SerializedFile file;
    std::string output;
    EXPECT_FALSE(Open(bytes, file, &output));
    EXPECT_NE(std::string::npos, output.find("because it is corrupted")) << output;
    EXPECT_LT(file.GetExternals().capacity(), 300u) << "no room reserved for 3000 externals";
}
