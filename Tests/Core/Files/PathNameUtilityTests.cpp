/*
 * Checks the functions that work on paths as text: joining, taking apart, comparing, containment,
 * splitting and resolving against a base folder. Most tests run a table of cases through one
 * function and print the input, so a failure names its row. Only the last test changes shared
 * state, the base folder, and it clears it at its end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"

TEST(PathNames, JoinPathPutsExactlyOneSlashBetween)
{
    struct Case
    {
        const char* a;
        const char* b;
        const char* joined;
    };
    // One slash is added when neither side has one and one is dropped when both do; further
    // slashes stay, so "a/" and "//b" give "a//b". An empty side adds nothing, not even a slash.
    const Case cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"}, {"a", "", "a"},       {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},  {"/", "/x", "/x"}, {"", "", ""},   {"a//", "b", "a//b"}, {"a/", "//b", "a//b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.joined, JoinPath(c.a, c.b)) << c.a << " + " << c.b;
}

TEST(PathNames, ExtensionsAndComponents)
{
    struct Case
    {
        const char* path;
        const char* extension;
        const char* withoutExtension;
        const char* last;
        const char* parent;
    };
    // The extension starts after the last dot of the last component: "a/b.tar.gz" gives "gz",
    // "dir.d/file" none. A leading dot counts too, so "a/.hidden" without its extension is "a/". A
    // trailing slash means an empty last component.
    const Case cases[] = {
        {"dir.d/file", "", "dir.d/file", "file", "dir.d"},
        {"a/b.tar.gz", "gz", "a/b.tar", "b.tar.gz", "a"},
        {"a.b/c", "", "a.b/c", "c", "a.b"},
        {"a/b.c", "c", "a/b", "b.c", "a"},
        {"abc", "", "abc", "abc", ""},
        {"x.png", "png", "x", "x.png", ""},
        {"/abs/dir/", "", "/abs/dir/", "", "/abs/dir"},
        {"a/.hidden", "hidden", "a/", ".hidden", "a"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.extension, PathExtension(c.path)) << c.path;
        EXPECT_EQ(c.withoutExtension, PathWithoutExtension(c.path)) << c.path;
        EXPECT_EQ(c.last, LastPathComponent(c.path)) << c.path;
        EXPECT_EQ(c.parent, DeleteLastPathComponent(c.path)) << c.path;
        std::string path = c.path;
        EXPECT_EQ(c.last, std::string(LastPathComponentOfBuffer(path.data(), path.size()))) << c.path;
    }
    EXPECT_EQ("a/b.txt", AppendPathExtension("a/b", "txt"));
    EXPECT_EQ("a/b", AppendPathExtension("a/b", ""));
    EXPECT_EQ("p", ToPlatformPath("p"));
}

TEST(PathNames, SamePathOrChildIgnoresCaseAndNeedsABoundary)
{
    struct Case
    {
        const char* path;
        const char* folder;
        bool inside;
    };
    // A match must end at a slash or at the end of the path: "assets/te" is a prefix of
    // "Assets/Tex/x.png", but the next character is "x". The last row holds a pair that differs
    // only by case in Latin-1 and must not match.
    const Case cases[] = {
        {"Assets/Tex/x.png", "assets/tex", true},
        {"Assets/Tex/x.png", "assets/te", false},
        {"Assets/Tex", "assets/tex", true},
        {"Assets/Tex/x.png", "assets/tex/", true},
        {"anything", "", true},
        {"a", "ab", false},
        {"Assets/Texture", "Assets/Tex", false},
        {"\xC4/x", "\xE4", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, IsSamePathOrChild(c.path, c.folder)) << c.path << " in " << c.folder;
}

TEST(PathNames, ContainedRelativePathsStayBelowTheirFolder)
{
    struct Case
    {
        const char* path;
        bool contained;
    };
    // Backslashes separate like slashes, and a ".." component is refused even where the path would
    // end up inside, as in "a\..\b". "..c" is an ordinary name. A drive prefix is refused without
    // a slash as well.
    const Case cases[] = {
        {"sharedassets0.assets", true}, {"library/korva default resources", true}, {"a/b/..c", true},
        {"a\\b", true},                  {"", false},                                   {"/etc/passwd", false},
        {"\\server\\share", false},      {"C:/Windows", false},                          {"c:x", false},
        {"..", false},                  {"a/../../b", false},                          {"a\\..\\b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.contained, IsContainedRelativePath(c.path)) << c.path;
}

TEST(PathNames, SplitStringLeavesOutEmptyPieces)
{
    typedef std::vector<std::string> Pieces;
    EXPECT_EQ(Pieces({"a", "b", "c"}), SplitString("/a//b/c/", '/'));
    EXPECT_EQ(Pieces({"one"}), SplitString("one", ','));
    EXPECT_EQ(Pieces(), SplitString(",,", ','));
    EXPECT_EQ(Pieces(), SplitString("", ','));
    const char counted[] = "x;y;z";
    // Only the first three characters, "x;y", are read, so "z" is not among the pieces.
    EXPECT_EQ(Pieces({"x", "y"}), SplitString(counted, 3, ';'));
}

TEST(PathNames, RelativePathsResolveAgainstTheBaseFolder)
{
    EXPECT_FALSE(IsAbsolutePath(""));
    EXPECT_FALSE(IsAbsolutePath("rel/x"));
    EXPECT_TRUE(IsAbsolutePath("/abs"));

    // Without a base folder a relative path comes back unchanged. This holds only if no earlier
    // test left a base set.
    EXPECT_EQ("rel/x", MakeAbsolutePath("rel/x"));
    SetBaseFolder("/data/");
    EXPECT_EQ("/data/", GetBaseFolder());
    EXPECT_EQ("/data/rel/x", MakeAbsolutePath("rel/x"));
    EXPECT_EQ("/data/", MakeAbsolutePath(""));
    EXPECT_EQ("/abs", MakeAbsolutePath("/abs"));
    ClearBaseFolder();
    EXPECT_EQ("", GetBaseFolder());
}
