/*
 * Checks the File class and the whole-file helpers against real files in a temporary folder. A
 * File tracks its own position: reads and writes advance it, the At variants first move it to the
 * given offset, and a failed seek leaves it at -1 until a later seek works. Failures come back as
 * false or a count of 0, and the tests capture the console to check which of them are logged.
 * Writes are buffered, so some errors show up first when the file is closed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "Runtime/Core/Files/File.h"
#include "Tests/Core/Files/TemporaryFolder.h"
#include "Tests/Core/Utilities/StreamCapture.h"

namespace
{
class FileTest : public TemporaryFolderTest
{
};
} // namespace

TEST_F(FileTest, WritesAndReadsTrackingThePosition)
{
    File file;
    ASSERT_TRUE(file.Open(PathOf("f.bin"), kFileWriteMode, kFileFlagNone));
    EXPECT_EQ(PathOf("f.bin"), file.GetPath());
    EXPECT_TRUE(file.Write("hello world", 11));
    EXPECT_EQ(11, file.GetPosition());
    EXPECT_TRUE(file.Close());
    // Closing clears the path as well, and the same object can then be opened again.
    EXPECT_EQ("", file.GetPath());
    EXPECT_FALSE(file.IsOpen());

    ASSERT_TRUE(file.Open(PathOf("f.bin"), kFileReadMode, kFileFlagNone));
    char buffer[16] = {};
    EXPECT_EQ(5u, file.Read(buffer, 5));
    EXPECT_EQ(5, file.GetPosition());
    EXPECT_EQ(0, std::memcmp(buffer, "hello", 5));

    // A short read at the end counts; a read at the end gives 0 and leaves
    // the position where it was.
    EXPECT_EQ(6u, file.Read(buffer, 10));
    // The position moves by the 6 bytes read, 5 + 6 = 11, not by the 10 asked for.
    EXPECT_EQ(11, file.GetPosition());
    EXPECT_EQ(0u, file.Read(buffer, 4));
    EXPECT_EQ(11, file.GetPosition());

    EXPECT_EQ(5u, file.ReadAt(6, buffer, 5));
    EXPECT_EQ(0, std::memcmp(buffer, "world", 5));
    // ReadAt does not restore the earlier position but ends behind what it read: 6 + 5 = 11 here,
    // and 0 + 3 = 3 after the next call.
    EXPECT_EQ(11, file.GetPosition());
    EXPECT_EQ(3u, file.ReadAt(0, buffer, 3));
    EXPECT_EQ(0, std::memcmp(buffer, "hel", 3));
    EXPECT_EQ(3, file.GetPosition());

    // Past the end is not a failure: nothing is read and the position is
    // the requested one.
    EXPECT_EQ(0u, file.ReadAt(100, buffer, 4));
    EXPECT_EQ(100, file.GetPosition());

    // A position that cannot be sought to marks the position unknown.
    EXPECT_EQ(0u, file.ReadAt(-1, buffer, 4));
    EXPECT_EQ(-1, file.GetPosition());
    // Asking again while the position is unknown must fail in the same way; a stored -1 must not
    // pass for a match with the requested -1.
    EXPECT_EQ(0u, file.ReadAt(-1, buffer, 4));
    EXPECT_EQ(-1, file.GetPosition());
    // A valid offset makes the file usable again after the failed seeks.
    EXPECT_EQ(2u, file.ReadAt(9, buffer, 2));
    EXPECT_EQ(0, std::memcmp(buffer, "ld", 2));
    EXPECT_TRUE(file.Close());
}

TEST_F(FileTest, WriteAtOverwritesInPlaceAndAppendStartsAtTheEnd)
{
    WriteText("f.bin", std::string(100, 'a'));

    File file;
    ASSERT_TRUE(file.Open(PathOf("f.bin"), kFileAppendMode, kFileFlagNone));
    // Append mode reports the existing size as its start, not 0.
    EXPECT_EQ(100, file.GetPosition());
    EXPECT_TRUE(file.Write("zz", 2));
    EXPECT_EQ(102, file.GetPosition());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(std::string(100, 'a') + "zz", ReadText("f.bin"));

    ASSERT_TRUE(file.Open(PathOf("f.bin"), kFileReadWriteMode, kFileFlagNone));
    EXPECT_EQ(0, file.GetPosition());
    EXPECT_TRUE(file.WriteAt(10, "XYZ", 3));
    EXPECT_EQ(13, file.GetPosition());
    // This write begins exactly where the last one ended, 10 + 3 = 13, so the two must join up
    // without a gap.
    EXPECT_TRUE(file.WriteAt(13, "W", 1));
    EXPECT_FALSE(file.WriteAt(-4, "Q", 1));
    EXPECT_EQ(-1, file.GetPosition());
    EXPECT_TRUE(file.Close());
    // The failed write left no trace: 10 + 4 + 86 + 2 bytes still make 102.
    EXPECT_EQ(std::string(10, 'a') + "XYZW" + std::string(86, 'a') + "zz", ReadText("f.bin"));

    // Read and write of an existing file only: a missing one is not made.
    EXPECT_FALSE(file.Open(PathOf("missing"), kFileReadWriteMode, kFileFlagSilent));
    EXPECT_FALSE(IsRegularFile(PathOf("missing")));
}

TEST_F(FileTest, FailedOpenIsLoggedUnlessQuietAndRetriesOnRequest)
{
    File file;
    {
        StreamCapture console;
        EXPECT_FALSE(file.Open(PathOf("missing"), kFileReadMode, kFileFlagNone));
        EXPECT_EQ(1, CountOccurrences(console.Text(), "Failed to open file at path: " + PathOf("missing")));
    }
    {
        StreamCapture console;
        EXPECT_FALSE(file.Open(PathOf("missing"), kFileReadMode, kFileFlagSilent));
        // The modes 4 and -1 are outside the known range. They are refused before anything is
        // created, as the check for "f" below confirms.
        EXPECT_FALSE(file.Open(PathOf("f"), 4, kFileFlagSilent));
        EXPECT_FALSE(file.Open(PathOf("f"), -1, kFileFlagSilent));
        EXPECT_EQ("", console.Text());
    }
    EXPECT_FALSE(IsRegularFile(PathOf("f")));

    // Five tries with four pauses of 0.2 s between them, one message.
    StreamCapture console;
    // A steady clock is used because changes to the system time would distort the measured wait.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open(PathOf("missing"), kFileReadMode, kFileFlagRetry));
    std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    // Four pauses of 0.2 s make 0.8 s. There is no upper bound, since a sleep may last longer than
    // asked.
    EXPECT_GE(waited.count(), 0.8);
    EXPECT_EQ(1, CountOccurrences(console.Text(), "Failed to open file at path: "));
}

TEST_F(FileTest, AccessWithoutAnOpenFileIsLogged)
{
    File file;
    char buffer[4];
    StreamCapture console;
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.WriteAt(0, "x", 1));
    EXPECT_EQ(0u, file.Read(buffer, 1));
    EXPECT_EQ(0u, file.ReadAt(0, buffer, 1));
    // Closing a file that was never opened counts as success and adds neither of the messages
    // counted below, which come in pairs: one from the plain call and one from its At variant.
    EXPECT_TRUE(file.Close());
    std::string text = console.Text();
    EXPECT_EQ(2, CountOccurrences(text, "Writing failed because the file was not opened"));
    EXPECT_EQ(2, CountOccurrences(text, "Reading failed because the file was not opened"));
}

TEST_F(FileTest, ReopeningClosesTheOldStreamAndDestroyingAnOpenFileKeepsItsData)
{
    {
        File file;
        ASSERT_TRUE(file.Open(PathOf("first"), kFileWriteMode, kFileFlagNone));
        EXPECT_TRUE(file.Write("one", 3));
        ASSERT_TRUE(file.Open(PathOf("second"), kFileWriteMode, kFileFlagNone));
        EXPECT_EQ(0, file.GetPosition());
        // Read back while the second file is still open, so the bytes can be there only if the
        // reopening flushed and closed the first stream.
        EXPECT_EQ("one", ReadText("first"));
        EXPECT_TRUE(file.Write("two", 3));
        // No Close: the buffered bytes still reach the file.
    }
    EXPECT_EQ("two", ReadText("second"));
}

TEST_F(FileTest, AFailedCloseIsReportedAndSoIsAStoreThatDidNotReachTheDisk)
{
    // The full device takes buffered writes and fails when they are flushed.
    // (Console capture flushes every open stream when it starts, so it is
    // started before the file is opened.)
    StreamCapture console;
    File file;
    ASSERT_TRUE(file.Open("/dev/full", kFileWriteMode, kFileFlagNone));
    // Four bytes fit in the stream's buffer, so the write succeeds and the error waits for Close.
    EXPECT_TRUE(file.Write("data", 4));
    EXPECT_FALSE(file.Close());
    EXPECT_NE(std::string::npos, console.Text().find("Closing file /dev/full"));
    // The file counts as closed even though closing it failed, so there is nothing left to close a
    // second time.
    EXPECT_FALSE(file.IsOpen());

    EXPECT_FALSE(StoreBytesAsFile("data", 4, "/dev/full"));
}

TEST_F(FileTest, WholeFileHelpers)
{
    ASSERT_TRUE(StoreBytesAsFile("0123456789", 10, PathOf("ten")));
    EXPECT_EQ(10u, FileSizeAtPath(PathOf("ten")));
    std::string text = "old";
    EXPECT_TRUE(ReadFileToString(PathOf("ten"), text));
    EXPECT_EQ("0123456789", text);

    // Zero-filled and one byte longer than the file, so that the four bytes read below end in a
    // terminator and compare as a string.
    char buffer[11] = {};
    EXPECT_TRUE(ReadFileToBuffer(PathOf("ten"), buffer, 4));
    EXPECT_EQ(std::string("0123"), buffer);
    EXPECT_TRUE(ReadFileToBuffer(PathOf("ten"), buffer, 10));
    // The file has 10 bytes, so a request for 11 fails instead of passing as a short read, unlike
    // File::Read.
    EXPECT_FALSE(ReadFileToBuffer(PathOf("ten"), buffer, 11));

    ASSERT_TRUE(StoreBytesAsFile("", 0, PathOf("empty")));
    EXPECT_EQ(0u, FileSizeAtPath(PathOf("empty")));
    text = "old";
    // An empty file is read successfully and replaces the old text with nothing.
    EXPECT_TRUE(ReadFileToString(PathOf("empty"), text));
    EXPECT_EQ("", text);

    // Missing files and folders are not files to read; a folder must not be
    // taken for a file of some enormous size.
    ASSERT_EQ(0, mkdir(PathOf("folder").c_str(), 0755));
    for (const char* name : {"missing", "folder"})
    {
        // A failed read must leave the caller's string as it was. The size of 0 is the same as for
        // an empty file, so it cannot tell whether the file exists; the result of a read can, even
        // for 0 bytes.
        text = "kept";
        EXPECT_EQ(0u, FileSizeAtPath(PathOf(name))) << name;
        EXPECT_FALSE(ReadFileToString(PathOf(name), text)) << name;
        EXPECT_EQ("kept", text) << name;
        EXPECT_FALSE(ReadFileToBuffer(PathOf(name), buffer, 0)) << name;
    }

    StreamCapture console;
    EXPECT_FALSE(StoreBytesAsFile("x", 1, PathOf("no/such/folder/file")));
    // Storing a file does not create missing parent folders.
    EXPECT_NE(std::string::npos, console.Text().find("Failed to open file at path: " + PathOf("no/such/folder/file")));
}

TEST_F(FileTest, RelativePathsUseTheBaseFolder)
{
    SetBaseFolder(m_Folder);
    ASSERT_TRUE(StoreBytesAsFile("rel", 3, "sub.bin"));
    EXPECT_EQ("rel", ReadText("sub.bin"));
    EXPECT_EQ(3u, FileSizeAtPath("sub.bin"));
    File file;
    ASSERT_TRUE(file.Open("sub.bin", kFileReadMode, kFileFlagNone));
    // The path is kept as the caller gave it; the base folder is applied for access to the disk
    // but does not show here.
    EXPECT_EQ("sub.bin", file.GetPath());
    EXPECT_TRUE(file.Close());
}
