/*
 * Exercises folder creation, listing, recursive removal and in-use checks on real files in a
 * scratch folder. The fixture tests build a tree with WriteText, CreateDirectory and
 * CreateFolderChain, call the function under test, then look at the disk again through
 * IsDirectory, IsRegularFile or ReadText. Paths from PathOf carry the whole folder name; for
 * relative paths a test sets the base folder part way through, so the order of its checks matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Tests/Core/Files/TemporaryFolder.h"

namespace
{
class FolderTest : public TemporaryFolderTest
{
};
} // namespace

TEST_F(FolderTest, CreatesFoldersAndChainsButNotOverFiles)
{
    WriteText("file", "x");
    EXPECT_TRUE(IsRegularFile(PathOf("file")));
    EXPECT_FALSE(IsDirectory(PathOf("file")));
    EXPECT_FALSE(CreateDirectory(PathOf("file")));

    EXPECT_TRUE(CreateDirectory(PathOf("one")));
    EXPECT_TRUE(IsDirectory(PathOf("one")));
    // A folder that already exists counts as success, while a file holding the name, as above, is
    // a failure.
    EXPECT_TRUE(CreateDirectory(PathOf("one")));
    // CreateDirectory makes one level only, so the missing parent makes it fail; CreateFolderChain
    // makes the levels in between.
    EXPECT_FALSE(CreateDirectory(PathOf("missing/two")));

    EXPECT_TRUE(CreateFolderChain(PathOf("a/b/c/d")));
    EXPECT_TRUE(IsDirectory(PathOf("a/b/c/d")));
    EXPECT_TRUE(CreateFolderChain(PathOf("a/b/c/d")));
    EXPECT_TRUE(CreateFolderChain(PathOf("a/b/x/")));
    EXPECT_TRUE(IsDirectory(PathOf("a/b/x")));
    EXPECT_FALSE(CreateFolderChain(PathOf("file/sub/deeper")));
    EXPECT_FALSE(CreateFolderChain(PathOf("file")));
    EXPECT_FALSE(CreateFolderChain("nofolder"));

    // From here relative paths land in the test's folder, so "r/s/t" must show up as
    // PathOf("r/s/t").
    SetBaseFolder(m_Folder);
    EXPECT_TRUE(CreateFolderChain("r/s/t"));
    EXPECT_TRUE(IsDirectory(PathOf("r/s/t")));
    EXPECT_TRUE(IsDirectory("r/s"));
}

TEST_F(FolderTest, ListingSkipsIgnoredNamesAndKeepsThePathAsGiven)
{
    // Three of these eight files are listed. "cvsfile" and "tmp" are near misses that must stay:
    // one only begins like CVS, the other has no dot.
    for (const char* name : {"keep.txt", "cvsfile", "tmp", ".hidden", "CVS", "old~", "x.TMP", "y.tmp"})
        WriteText(name, "x");
    ASSERT_TRUE(CreateDirectory(PathOf("sub")));

    std::set<std::string> entries;
    ASSERT_TRUE(ListDirectory(m_Folder, entries));
    EXPECT_EQ(std::set<std::string>({PathOf("cvsfile"), PathOf("keep.txt"), PathOf("sub"), PathOf("tmp")}), entries);

    // With the parent as base, the folder's last component alone is a valid relative path. For a
    // folder /p/q the base is /p and "q/" is listed, which must give "q/keep.txt": still relative,
    // with no second slash.
    SetBaseFolder(DeleteLastPathComponent(m_Folder));
    std::set<std::string> relative;
    ASSERT_TRUE(ListDirectory(LastPathComponent(m_Folder) + "/", relative));
    EXPECT_EQ(1u, relative.count(LastPathComponent(m_Folder) + "/keep.txt"));

    EXPECT_FALSE(ListDirectory(PathOf("missing"), entries));
    EXPECT_FALSE(ListDirectory(PathOf("keep.txt"), entries));
}

TEST(FolderNames, IgnoredFileNames)
{
    struct Case
    {
        const char* name;
        bool ignored;
    };
    const Case cases[] = {
        {"", true},     {".hidden", true}, {"CVS", true},  {"cvs", true},   {"cVs", true},
        {"old~", true}, {"x.TMP", true},   {".tmp", true}, {"a.tmp", true}, {"cvsx", false},
        {"tmp", false}, {"x.tmpl", false}, {"a~b", false}, {"file", false}, {"x.TM", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ignored, IsIgnoredFileName(c.name, std::strlen(c.name))) << c.name;
    // The length decides, not the terminator: zero characters of "name" are an empty name, which
    // is ignored.
    EXPECT_TRUE(IsIgnoredFileName("name", 0));
}

TEST_F(FolderTest, RemovesTreesWithoutFollowingLinks)
{
    ASSERT_TRUE(CreateFolderChain(PathOf("tree/a/b")));
    WriteText("tree/top.txt", "x");
    WriteText("tree/a/b/deep.txt", "x");
    ASSERT_TRUE(CreateDirectory(PathOf("outside")));
    WriteText("outside/precious.txt", "keep me");
    // The link sits inside the tree and points out of it. Removal has to delete the link itself;
    // if it went through, precious.txt would be gone and ReadText below would return an empty
    // string.
    ASSERT_EQ(0, symlink(PathOf("outside").c_str(), PathOf("tree/a/link").c_str()));

    EXPECT_TRUE(RemovePathTree(PathOf("tree")));
    EXPECT_FALSE(IsDirectory(PathOf("tree")));
    EXPECT_EQ("keep me", ReadText("outside/precious.txt"));

    EXPECT_FALSE(RemovePathTree(PathOf("tree")));
    // The two report in opposite ways: DeleteRecursive returns 0 for success, RemovePathTree
    // returns true.
    EXPECT_NE(0, DeleteRecursive(PathOf("tree")));

    WriteText("single", "x");
    EXPECT_EQ(0, DeleteRecursive(PathOf("single")));
    EXPECT_FALSE(IsRegularFile(PathOf("single")));

    // Relative paths resolve against the base folder, and the empty path
    // (which would name the base folder itself) is refused.
    SetBaseFolder(m_Folder);
    ASSERT_TRUE(CreateFolderChain("rel/x"));
    EXPECT_TRUE(RemovePathTree("rel"));
    EXPECT_FALSE(IsDirectory(PathOf("rel")));
    EXPECT_FALSE(RemovePathTree(""));
    EXPECT_TRUE(IsDirectory(m_Folder));
    EXPECT_EQ("keep me", ReadText("outside/precious.txt"));
}

TEST_F(FolderTest, FilesInUseAreThoseLockedByOthers)
{
    ASSERT_TRUE(CreateFolderChain(PathOf("folder/sub")));
    WriteText("folder/free.txt", "x");
    WriteText("folder/sub/busy.txt", "x");
    EXPECT_FALSE(IsFileOrFolderInUse(PathOf("folder")));
    EXPECT_FALSE(IsFileOrFolderInUse(PathOf("folder/free.txt")));
    EXPECT_FALSE(IsFileOrFolderInUse(PathOf("missing")));

    int holder = open(PathOf("folder/sub/busy.txt").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // A flock lock belongs to the open file description, so a separate open of the same file
    // conflicts with it even within one process. That lets the test play the other user itself.
    ASSERT_EQ(0, flock(holder, LOCK_EX));
    EXPECT_TRUE(IsFileOrFolderInUse(PathOf("folder/sub/busy.txt")));
    EXPECT_TRUE(IsFileOrFolderInUse(PathOf("folder")));
    EXPECT_FALSE(IsFileOrFolderInUse(PathOf("folder/free.txt")));
    // Closing the only descriptor drops the lock, so no explicit unlock is needed.
    close(holder);
    EXPECT_FALSE(IsFileOrFolderInUse(PathOf("folder")));

    // A link back up the tree is not walked round and round.
    ASSERT_EQ(0, symlink(PathOf("folder").c_str(), PathOf("folder/sub/loop").c_str()));
    EXPECT_FALSE(IsFileOrFolderInUse(PathOf("folder")));
}
