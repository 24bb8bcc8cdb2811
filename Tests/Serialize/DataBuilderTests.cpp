// The data-folder builder: descriptions parsed, fields set by name through
// type trees, files written that the player's reader loads.
#include "Runtime/Navigation/MeshRuntime/NavQuery.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"
#include "Tools/DataBuilder/NavMeshBake.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "SerializeTestSupport.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"

#include <cstdlib>
#include <fstream>

namespace
{
// Takes text descriptions through parsing, building and loading, and checks both the good path and
// the refusals. The fixture's Build parses a text and passes the result to the folder builder,
// which writes into a temporary folder that is also the persistent manager's base folder. Tests
// that load the result replace the manager between building and loading, so the objects come from
// the written files. The refusal tests compare messages, including the file and line they name.
// The navigation tests use only the parser, feeding its assignments to NavMeshBake and loading the
// baked bytes into a runtime mesh without a data folder.
const char* const kDescription = R"(# two files referring to each other
file sharedassets0.assets
object 5 TestAsset
  m_Name = "Stone \"big\""
  m_Int = -12
  m_Flag = true
  m_Value = 0x10
  m_Float = 1.5
  m_Bytes = [1, 2, 255]
  m_Ints = [7, 8]
  m_Strong = ref level1 1

file level1
object 1 GameObject
  m_Name = "Cube"
  component 2
  component 3
object 2 Transform
  m_LocalPosition.x = 4
object 3 TestBehaviour
  m_Target = ref sharedassets0.assets 5
  m_Number = 99
)";
} // namespace

// The one temporary folder plays two parts: Build writes into it, and as the base folder it is
// where a relative name such as "level1" is found when a test loads.
class DataBuilderTest : public SerializeTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the base folder is changed, and TearDown undoes the
        // two in the opposite order.
        SerializeTest::SetUp();
        SetBaseFolder(m_Folder.Path());
    }
    void TearDown() override
    {
        // The folder itself is still there at this point: m_Folder is a member, so it goes only
        // when the fixture object is destroyed, after TearDown.
        ClearBaseFolder();
        SerializeTest::TearDown();
    }
    // Returns false at the first stage that fails, with that stage's message in `error`; a text
    // that does not parse therefore never reaches the builder. The text is passed in directly, and
    // "test.txt" is the name that messages put before the line number.
    bool Build(const std::string& text, std::string& error)
    {
        DataDescription description;
        if (!ParseDataDescription(text, "test.txt", description, error))
            return false;
        return BuildDataFolder(description, "test.txt", m_Folder.Path(), error);
    }
    TempFolder m_Folder;
};

TEST_F(DataBuilderTest, BuildsFilesThatLoadWithTheDescribedFields)
{
    std::string error;
    ASSERT_TRUE(Build(kDescription, error)) << error;
    EXPECT_EQ(0u, GetObjectTableSize()) << "the builder destroys what it made";

    // A fresh run, as the player would start.
    CleanupPersistentManager();
    // The new manager has to work out everything from the folder. Together with the empty object
    // table checked above, this means that the objects found below were read from the files and
    // are not left over from the build.
    CreatePathNamePersistentManager();
    PersistentManager& pm = *GetPersistentManagerInstance();
    // File name and path id together name an object: "level1" and 1 stand for the `object 1
    // GameObject` line. The id found for them is then resolved, which reads the object in.
    Korva::GameObject* cube =
        CastToClass<Korva::GameObject>(ObjectFromInstanceID(pm.InstanceIDForPath("level1", 1)));
    ASSERT_NE(nullptr, cube);
    EXPECT_STREQ("Cube", cube->GetName());
    // Components keep the order of their `component` lines, 2 and then 3, so the Transform is at
    // index 0 and the behaviour at index 1.
    ASSERT_EQ(2, cube->GetComponentCount());
    Transform* transform = CastToClass<Transform>(cube->GetComponentPtrAtIndex(0));
    TestBehaviour* behaviour = CastToClass<TestBehaviour>(cube->GetComponentPtrAtIndex(1));
    ASSERT_NE(nullptr, transform);
    ASSERT_NE(nullptr, behaviour);
    // The description has no line for a component's owner. The pointer back to the cube has to
    // follow from the cube's `component` lines alone.
    EXPECT_EQ(cube, transform->GetGameObjectPtr());
    EXPECT_EQ(cube, behaviour->GetGameObjectPtr());
    // The description sets this through the dotted path m_LocalPosition.x, which reaches one part
    // of a compound field.
    EXPECT_EQ(4, transform->GetLocalPosition().x);
    EXPECT_EQ(99, behaviour->m_Number);

    // The behaviour's target is in the other file, so following it crosses from level1 to object 5
    // of sharedassets0.assets.
    TestAsset* stone = CastToClass<TestAsset>(behaviour->m_Target.Dereference());
    ASSERT_NE(nullptr, stone);
    EXPECT_STREQ("Stone \"big\"", stone->GetName());
    EXPECT_EQ(-12, stone->m_Int);
    EXPECT_TRUE(stone->m_Flag);
    // The description writes 0x10, so integers may be hexadecimal: 1 * 16 + 0 = 16.
    EXPECT_EQ(16, stone->m_Value);
    // Exact comparison is fine here because 1.5 has an exact binary form.
    EXPECT_EQ(1.5f, stone->m_Float);
    // 255 is the largest value a byte element can hold; the test of bad descriptions shows 300
    // being refused for the same field.
    EXPECT_EQ(std::vector<uint8_t>({1, 2, 255}), stone->m_Bytes);
    EXPECT_EQ(std::vector<int32_t>({7, 8}), stone->m_Ints);
    // The stone refers to level1 before the description has reached that file, so forward
    // references must work. Comparing ids shows that the two files' references close on the one
    // cube already loaded and not on a second copy.
    EXPECT_EQ(cube->GetInstanceID(), stone->m_Strong.GetInstanceID());
}

TEST_F(DataBuilderTest, BadDescriptionsNameTheLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"object 1 TestAsset\n", "test.txt:1: an object comes before any 'file' line"},
        {"file a\nobject 0 TestAsset\n", "test.txt:2: an object needs a positive path id"},
        {"file a\nobject 1 TestAsset\nobject 1 TestAsset\n", "test.txt:3: path id 1 is used twice"},
        {"file a\nobject 1 NoSuchClass\n", "test.txt:2: no class named 'NoSuchClass' can be made"},
        {"file a\nobject 1 TestAsset\n  m_Missing = 1\n", "test.txt:3: the class TestAsset has no field 'm_Missing'"},
        {"file a\nobject 1 TestAsset\n  m_Int = abc\n", "test.txt:3: 'abc' is not an integer"},
        {"file a\nobject 1 TestAsset\n  m_Bytes = [1, 300]\n", "test.txt:3: '300' does not fit field 'data' (UInt8)"},
        {"file a\nobject 1 TestAsset\n  m_Flag = 2\n", "test.txt:3: '2' is not a bool"},
        {"file a\nobject 1 GameObject\n  component 2\nobject 2 TestAsset\n",
         "test.txt:3: the TestAsset 2 is not a component"},
        {"file a\nobject 1 TestAsset\n  m_Name = 5\n", "test.txt:3: field 'm_Name' needs a \"text\""},
        {"file a\nobject 1 TestAsset\n  m_Ref = 5\n", "test.txt:3: field 'm_Ref' (PPtr<Object>) needs ref or null"},
        {"file a\nobject 1 TestAsset\n  m_Ints = [1, 2\n", "test.txt:3: expected ',' or ']' in a list"},
        {"file a\nobject 1 TestAsset\n  m_Name = \"open\n", "test.txt:3: a text is not closed"},
        {"file ../outside\n", "test.txt:1: the file name '../outside' must stay inside the data folder"},
        {"file a\nobject 1 GameObject\n  component 7\n", "test.txt:3: no object 7 in 'a' to attach"},
        {"file a\nobject 1 TestAsset\n  component 1\n", "test.txt:3: the class TestAsset has no component list"},
        {"file a\nobject 1 TestAsset\n  m_Ref = ref 9\n",
         "test.txt:3: field 'm_Ref' refers to object 9, which is not described in 'a'"},
        {"file a\nobject 1 TestAsset\n  m_Ints = [1]\n  m_Ref = ref b 1\nfile b\nobject 2 TestAsset\n",
         "test.txt:4: field 'm_Ref' refers to object 1, which is not described in 'b'"},
        {"file a\nobject 1 TestAsset\n  m_Ref = ref elsewhere 1\n",
         "test.txt:3: field 'm_Ref' refers to the file 'elsewhere', which is not described"},
        // A file name with blanks is quoted.
        {"file a\nobject 1 TestAsset\n  m_Ref = ref \"some where\" 1\n",
         "test.txt:3: field 'm_Ref' refers to the file 'some where', which is not described"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        bool built;
        {
            // The inner block ends the capture before the checks run, so their own failure output
            // is not caught by it. `built` is declared outside to outlive the block.
            OutputCapture capture;
            built = Build(c.text, error);
        }
        EXPECT_FALSE(built) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.text << "\ngot: " << error;
        // A refusal can come after some objects were made, so a failed build must also leave the
        // object table empty. The next case then starts from nothing as well.
        EXPECT_EQ(0u, GetObjectTableSize()) << c.text;
    }
    // All cases share one folder, so a single check after the loop is enough to show that none of
    // the refused descriptions left its file `a` behind.
    EXPECT_FALSE(IsRegularFile(m_Folder.File("a")));
}

// A description split over included files reads as one: their objects go
// to the file open where they are included, their "append" lines add rows to
// another part's list, and an error names the included file and its line.
TEST_F(DataBuilderTest, IncludedPartsAndAppendedRowsReadAsOneDescription)
{
    // The description's source files get a folder of their own, apart from m_Folder, which takes
    // the built output.
    TempFolder kit;
    const std::string main = kit.File("main.txt");
    // The stream is a temporary, so the file is closed when the lambda returns. The result is
    // false if the file could not be opened. An existing file is replaced, which the loop further
    // down relies on.
    auto WriteStringToFile = [](const std::string& path, const std::string& text)
    { return bool(std::ofstream(path) << text); };
    ASSERT_TRUE(WriteStringToFile(kit.File("main.txt"), "file a\nobject 1 TestAsset\n  m_Ints = [7]\n"
                                                          "include parts/stones.txt\nobject 3 TestAsset\n"));
    // An output stream does not create missing folders, so `parts` must exist before the part is
    // written.
    ASSERT_EQ(0, std::system(("mkdir -p '" + kit.File("parts") + "'").c_str()));
    ASSERT_TRUE(WriteStringToFile(kit.File("parts/stones.txt"),
                                  "# a part of its own\nobject 2 TestAsset\n  m_Int = 5\nappend a 1 m_Ints = [8, 9]\n"));
    std::string text, error;
    ASSERT_TRUE(ReadFileToString(main, text));
    DataDescription description;
    // The path passed here is more than a label for messages: includes are looked up from the
    // folder of the file that contains them, so `parts/stones.txt` is found beside main.txt.
    ASSERT_TRUE(ParseDataDescription(text, main, description, error)) << error;
    // The part has no `file` line, so its object joins file `a`, which main.txt had open at the
    // include.
    ASSERT_EQ(1u, description.files.size());
    const std::vector<DescriptionObject>& objects = description.files[0].objects;
    ASSERT_EQ(3u, objects.size());
    EXPECT_EQ(2, objects[1].pathID);
    EXPECT_EQ(3, objects[2].pathID) << "the main file goes on after the include";
    // The part's append works on object 1's existing assignment: [7] followed by [8, 9] gives
    // three items, the last being "9". Values are still text at this stage.
    const DescriptionValue& ints = objects[0].assignments[0].value;
    ASSERT_EQ(3u, ints.items.size());
    EXPECT_EQ("9", ints.items[2].text);
    // Where turns a stored line into the file it came from and the line within that file. `m_Int =
    // 5` is the third line of the part, its leading # line included, and `object 3` is the fifth
    // line of main.txt; the included lines do not shift the main file's count.
    EXPECT_EQ(kit.File("parts/stones.txt") + ":3", description.Where(main, objects[1].assignments[0].line));
    EXPECT_EQ(main + ":5", description.Where(main, objects[2].line));

    struct Case
    {
        const char* part;
        // A string and not a plain pointer, because some of the messages contain the temporary
        // folder's path, which is known only at run time.
        std::string error;
    } cases[] = {
        {"object 2 TestAsset\n  m_Int = abc\n", "parts/stones.txt:2: 'abc' is not an integer"},
        {"append a 9 m_Ints = [1]\n", "parts/stones.txt:1: no line gives m_Ints of object 9 in 'a' to append to"},
        {"append a 1 m_Ints = 1\n", "parts/stones.txt:1: 'append' adds a list of items"},
        {"include ../main.txt\n", "parts/stones.txt:1: the included file '../main.txt' must lie below"},
        {"include stones.txt\n", "parts/stones.txt:1: '" + kit.File("parts/stones.txt") + "' includes itself"},
        {"include none.txt\n", "parts/stones.txt:1: the included file " + kit.File("parts/none.txt") +
                                    " cannot be read"},
        {"prefab Open 10\n  node Open\n", "the prefab 'Open' is not closed with 'end' in " +
                                                kit.File("parts/stones.txt")},
    };
    for (const Case& c : cases)
    {
        // Only the part changes from case to case; `text` still holds main.txt as it was read
        // above, with its include line.
        ASSERT_TRUE(WriteStringToFile(kit.File("parts/stones.txt"), c.part));
        // A message left by the previous case must not satisfy this one.
        error.clear();
        {
            OutputCapture capture;
            DataDescription bad;
            // Either stage may be the one to refuse. The && counts both as a failure and skips the
            // build when parsing has already failed.
            EXPECT_FALSE(ParseDataDescription(text, main, bad, error) &&
                         BuildDataFolder(bad, main, m_Folder.Path(), error))
                << c.part;
        }
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.part << "\ngot: " << error;
    }
}

// A quoted text takes the character after a backslash as it is, and \n as a
// line feed (a shader's program directives need lines of their own); an
// escaped backslash before an n stays two characters.
TEST(DataDescriptionText, ABackslashEscapesTheNextCharacterAndBackslashNIsALineFeed)
{
    const struct
    {
        // Both columns are C++ literals, so the compiler removes one layer of escapes before the
        // parser sees the text. In the first case the parser gets a, backslash, n, b between
        // quotes and must return a, line feed, b. In the third it gets two backslashes before the
        // n and must return one backslash and the n.
        const char* written;
        const char* read;
    } cases[] = {
        {"\"a\\nb\"", "a\nb"},
        {"\"say \\\"hi\\\"\"", "say \"hi\""},
        {"\"one\\\\ntwo\"", "one\\ntwo"},
        {"\"#x\\n#y\\n\"", "#x\n#y\n"},
    };
    for (const auto& c : cases)
    {
        DataDescription description;
        std::string error;
        // Parsing alone is enough here, so the test needs no fixture, manager or folder.
        ASSERT_TRUE(ParseDataDescription(std::string("file a\nobject 1 TestAsset\n  m_Name = ") + c.written + "\n", "test.txt",
                                         description, error))
            << c.written << ": " << error;
        ASSERT_EQ(1u, description.files[0].objects[0].assignments.size()) << c.written;
        EXPECT_EQ(c.read, description.files[0].objects[0].assignments[0].value.text) << c.written;
    }
}

// A time scale stored as NaN does not reach the fixed-step loop: the loaded
// time manager takes the default scale and says so.
TEST_F(DataBuilderTest, AStoredTimeScaleOfNaNIsReplacedWhenTheTimeManagerLoads)
{
    std::string error;
    {
        OutputCapture quiet;
        // The builder accepts `nan` as a float, so the bad value really reaches the file and has
        // to be dealt with on loading. The build's output is captured apart, which leaves the log
        // examined below with the load's messages only.
        ASSERT_TRUE(Build("file mainData\nobject 1 TimeManager\n  m_TimeScale = nan\n", error)) << error;
    }
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    PersistentManager& pm = *GetPersistentManagerInstance();
    TimeManager* time;
    std::string log;
    {
        OutputCapture capture;
        time = CastToClass<TimeManager>(ObjectFromInstanceID(pm.InstanceIDForPath("mainData", 1)));
        // The text is copied out while the capture still exists; the checks below run after it has
        // ended.
        log = capture.Text();
    }
    ASSERT_NE(nullptr, time);
    // This also catches a NaN that slipped through, since NaN compares unequal to every number.
    EXPECT_EQ(1.0f, time->GetTimeScale());
    EXPECT_NE(std::string::npos, log.find("The time scale nan read from the data is out of range")) << log;
    DeleteObject(time);
}

namespace
{
// The navigation lines of one NavMesh object's description, fed to a bake;
// the first refusal's message, or "" when every line was taken.
std::string NavBakeFeed(const std::string& lines, NavMeshBake& bake)
{
    DataDescription description;
    std::string error;
    // The caller's lines become the fields of a single object. The "parse: " prefix keeps a parser
    // error from being mistaken for a refusal by the bake.
    if (!ParseDataDescription("file mainData\nobject 1 NavMesh\n" + lines, "test", description, error))
        return "parse: " + error;
    // Lines go to the bake in the order written, which matters because the grid must come before
    // boxes and links. Fields that are not bake lines are passed over, and the first refusal ends
    // the feed.
    for (const DescriptionAssignment& line : description.files[0].objects[0].assignments)
        if (NavMeshBake::IsBakeLine(line.fieldPath) && !bake.Add(line, error))
            return error;
    return "";
}
} // namespace

// Refusals come at two points: Add rejects a line that is wrong by itself or out of order, while
// Bake rejects what shows only once all lines are in.
TEST(NavMeshBake, MalformedLinesAreRefusedWithTheirReason)
{
    // The near misses sit close to the limits: a grid with four numbers lacks the cell count, 65
    // cells is one over 64, the box [2, 0, 1, 1] has its minimum x above its maximum, and the link
    // has five numbers instead of six.
    const std::pair<const char*, const char*> cases[] = {
        {"  navmesh.box = [0, 0, 1, 1]\n", "describe the navigation grid (navmesh.grid) before its boxes and links"},
        {"  navmesh.grid = [0, 0, 0, 4]\n", "a navigation grid needs [origin x, y, origin z, tile size > 0, cells 1 to 64]"},
        {"  navmesh.grid = [0, 0, 0, 4, 65]\n", "a navigation grid needs [origin x, y, origin z, tile size > 0, cells 1 to 64]"},
        {"  navmesh.grid = [0, 0, 0, 4, 8]\n  navmesh.box = [2, 0, 1, 1]\n",
         "a walkable box needs four numbers [min x, min z, max x, max z], minimum first"},
        {"  navmesh.grid = [0, 0, 0, 4, 8]\n  navmesh.link = [0, 0, 0, 1, 1]\n",
         "a navigation link needs six numbers [start x, y, z, end x, y, z]"},
        {"  navmesh.tile = [0, 0]\n", "unknown navigation line 'navmesh.tile' (grid, box or link)"},
    };
    for (const auto& c : cases)
    {
        // A new bake for each case, so that a grid accepted earlier cannot hide the refusal of a
        // box that comes without one.
        NavMeshBake bake;
        EXPECT_EQ(NavBakeFeed(c.first, bake), c.second) << c.first;
    }
    NavMeshBake empty;
    // A grid alone is a valid line, so the missing box comes to light only in Bake.
    ASSERT_EQ(NavBakeFeed("  navmesh.grid = [0, 0, 0, 4, 8]\n", empty), "");
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(empty.Bake(bytes, error));
    EXPECT_EQ(error, "a navigation mesh needs at least one walkable box");
    // Boxes whose tiles lie past any grid coordinate, or whose span does
    // not fit a count, are refused like any too wide a span.
    for (const char* lines : {"  navmesh.grid = [0, 0, 0, 1e-30, 8]\n  navmesh.box = [-1e30, -1e30, 1e30, 1e30]\n",
                              "  navmesh.grid = [0, 0, 0, 1, 1]\n  navmesh.box = [-3e9, 0, 3e9, 1]\n",
                              "  navmesh.grid = [0, 0, 0, 1, 1]\n  navmesh.box = [1e30, 1e30, 2e30, 2e30]\n"})
    {
        // With tiles 1e-30 wide, the edge at 1e30 would be tile 1e60, beyond the range of a float.
        // From -3e9 to 3e9 in tiles of 1 is 6e9 tiles, too many for a 32-bit count. The last box
        // begins far out and is itself 1e30 tiles wide. The lines are well formed, so Add takes
        // them and Bake must refuse.
        NavMeshBake wide;
        ASSERT_EQ(NavBakeFeed(lines, wide), "") << lines;
        error.clear();
        EXPECT_FALSE(wide.Bake(bytes, error)) << lines;
        EXPECT_EQ(error, "the walkable boxes span more than 1024 tiles") << lines;
    }
    // Minimum and maximum are equal, so the box passes the limit on the span. Its position, tile
    // 1e12, is what gets it refused, with a different message.
    NavMeshBake far;
    ASSERT_EQ(NavBakeFeed("  navmesh.grid = [0, 0, 0, 1, 1]\n  navmesh.box = [1e12, 1e12, 1e12, 1e12]\n", far), "");
    EXPECT_FALSE(far.Bake(bytes, error));
    EXPECT_EQ(error, "the walkable boxes lie past the grid's range of tiles");
}

// Two boxes in neighbouring tiles, apart by a gap, and a link across it bake
// into tiles the runtime loads, and a path crosses the link; a link to a
// tile further off is refused, and grid squares without walkable cells get
// no tile.
TEST(NavMeshBake, BoxesAndLinksBakeIntoALoadableTileSet)
{
    // Tiles are 4 wide from x = -8, so the first box (-8 to -5) lies in tile 0 and the second (-3
    // to 0) in tile 1, with nothing walkable from -5 to -3. The link runs from -5.5 to -2.5, which
    // puts each end inside a box and in neighbouring tiles.
    NavMeshBake bake;
    ASSERT_EQ(NavBakeFeed("  navmesh.grid = [-8, 0, 0, 4, 4]\n  navmesh.box = [-8, 0, -5, 4]\n"
                          "  navmesh.box = [-3, 0, 0, 4]\n  navmesh.link = [-5.5, 0, 2, -2.5, 0, 2]\n",
                          bake),
              "");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(bake.Bake(bytes, error)) << error;
    RuntimeNavMesh* mesh = RuntimeNavMesh::Create();
    ASSERT_FALSE(NavStatusFailed(mesh->LoadTileSet(bytes.data(), int64_t(bytes.size()))));
    EXPECT_EQ(mesh->GetLiveTileCount(), 2);
    NavQuery* query = NavQuery::Create(mesh, 256);
    NavQueryFilter filter;
    filter.SetDefaults();
    // Both points lie well inside their boxes, and a reach of 0.5 along x is too short to touch
    // the other box. The two polygons found are therefore on opposite sides of the gap.
    const float a[3] = {-7, 0, 2}, b[3] = {-1, 0, 2}, ext[3] = {0.5f, 1, 0.5f};
    float pa[3], pb[3];
    const PolygonRef ra = query->LocateNearestPolygon(a, ext, filter, pa);
    const PolygonRef rb = query->LocateNearestPolygon(b, ext, filter, pb);
    // A reference of 0 means that no polygon was found.
    ASSERT_NE(ra, 0u);
    ASSERT_NE(rb, 0u);
    PolygonRef path[64];
    int count = 0;
    query->BeginPathSearch(ra, rb, pa, pb, &filter);
    query->ContinuePathSearch(1000, nullptr);
    // The test is for equality with plain success, so a status that carries anything more fails
    // too. With the gap between the boxes, a full path can only go over the link.
    EXPECT_EQ(query->FinishPathSearch(path, &count, 64), kNavSuccess) << "the link joins the boxes";
    // The query was created on this mesh, so it is destroyed first.
    NavQuery::Destroy(query);
    RuntimeNavMesh::Destroy(mesh);

    // The link starts at x = 2 in tile 0 and ends at x = 14 in tile 3 (14 / 4 = 3.5), three tiles
    // away. Add accepts the line; the distance is judged in Bake.
    NavMeshBake far;
    ASSERT_EQ(NavBakeFeed("  navmesh.grid = [0, 0, 0, 4, 4]\n  navmesh.box = [0, 0, 4, 4]\n  navmesh.box = [12, 0, 16, 4]\n"
                          "  navmesh.link = [2, 0, 2, 14, 0, 2]\n",
                          far),
              "");
    EXPECT_FALSE(far.Bake(bytes, error));
    EXPECT_EQ(error, "a navigation link must end in its start's tile or a neighbouring one");
    NavMeshBake farthest;
    ASSERT_EQ(NavBakeFeed("  navmesh.grid = [0, 0, 0, 4, 4]\n  navmesh.box = [0, 0, 4, 4]\n"
                          "  navmesh.link = [2, 0, 2, 1e30, 0, -1e30]\n",
                          farthest),
              "");
    // The bake before this one left the very same message in `error`, so without clearing it the
    // check below could pass on old text.
    error.clear();
    EXPECT_FALSE(farthest.Bake(bytes, error));
    EXPECT_EQ(error, "a navigation link must end in its start's tile or a neighbouring one");
    // The boxes fill tiles 0 and 3 along x; tiles 1 and 2 lie within the span but hold nothing
    // walkable.
    NavMeshBake sparse;
    ASSERT_EQ(NavBakeFeed("  navmesh.grid = [0, 0, 0, 4, 4]\n  navmesh.box = [0, 0, 4, 4]\n  navmesh.box = [12, 0, 16, 4]\n",
                          sparse),
              "");
    ASSERT_TRUE(sparse.Bake(bytes, error));
    mesh = RuntimeNavMesh::Create();
    ASSERT_FALSE(NavStatusFailed(mesh->LoadTileSet(bytes.data(), int64_t(bytes.size()))));
    EXPECT_EQ(mesh->GetLiveTileCount(), 2) << "the empty squares between the boxes get no tile";
    RuntimeNavMesh::Destroy(mesh);
}
