#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/KorvaAppController.h"
#include "Classes/KorvaView.h"
#include "Classes/PlayerPrefs.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/UI/Keyboard.h"
#include "Platform/Application/Application.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Views/TextInput.h"
#include "Tests/Shell/HeldDurableWriter.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The keyboard on a 320 x 480 point main view; the keyboard comes up when
// the deferred showUI runs.
class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.InitKorvaView();
        CreateScreenManager().SetSystemScreenSize(640, 960);
    }
    void Show(int type, bool multiline, const char* text)
    {
        ShowKeyboard(type, true, multiline, false, false, text, "hint");
        RunLoop::Main().RunDeferredCalls();
    }
    KeyboardDelegate& K() { return *KeyboardDelegate::Instance(); }
    KorvaAppController app;
};

TEST_F(KeyboardTest, ShowEditDoneAndCancelFinishARequest)
{
    Show(0, false, "abc");
    EXPECT_TRUE(IsKeyboardActive());
    EXPECT_FALSE(IsKeyboardDone());
    EXPECT_TRUE(K().TextField()->IsFirstResponder());
    EXPECT_EQ("hint", K().TextField()->placeholder);
    // The keyboard (216 points high) sits at the bottom; the toolbar above it.
    float x, y, w, h;
    GetKeyboardArea(&x, &y, &w, &h);
    EXPECT_EQ(0.0f, x);
    EXPECT_EQ(264.0f, y);
    EXPECT_EQ(320.0f, w);
    EXPECT_EQ(216.0f, h);
    EXPECT_FALSE(K().Toolbar()->hidden);
    EXPECT_EQ(264.0f - 48.0f, K().Toolbar()->Frame().y);
    EXPECT_EQ(320.0f - 154.0f, K().TextField()->Frame().width);

    // Return finishes with the edited text.
    K().TextField()->text = "edited";
    K().TextField()->PressReturn();
    EXPECT_FALSE(IsKeyboardActive());
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_FALSE(WasKeyboardCanceled());
    EXPECT_EQ("edited", GetKeyboardText());
    GetKeyboardArea(&x, &y, &w, &h);
    EXPECT_EQ(0.0f, x + y + w + h);
    EXPECT_FALSE(IsSystemKeyboardShown());

    // Cancel after editing gives back the initial text; a null text is "".
    Show(0, false, nullptr);
    SetKeyboardText("typed");
    EXPECT_EQ("typed", GetKeyboardText());
    K().Toolbar()->Tap(ToolbarItem::kCancel);
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_TRUE(WasKeyboardCanceled());
    EXPECT_EQ("", GetKeyboardText());

    // A new request while one is up finishes the old one first.
    Show(0, false, "one");
    ShowKeyboard(0, true, false, false, false, "two", "");
    EXPECT_TRUE(IsKeyboardActive());
    EXPECT_FALSE(IsKeyboardDone());
    RunLoop::Main().RunDeferredCalls();
    EXPECT_EQ("two", GetKeyboardText());
    DismissKeyboard();
    EXPECT_TRUE(IsKeyboardDone());
}

// A request hidden before its deferred showing runs never comes up, and the
// next request shows as a first one would.
TEST_F(KeyboardTest, ARequestHiddenBeforeItsUIComesUpStaysDown)
{
    ShowKeyboard(0, true, true, false, true, "first", "hint");
    HideKeyboard();
    RunLoop::Main().RunDeferredCalls();
    EXPECT_FALSE(IsSystemKeyboardShown());
    EXPECT_FALSE(K().TextView()->IsFirstResponder());
    EXPECT_EQ(nullptr, K().Toolbar()->Superview());

    Show(0, false, "abc");
    EXPECT_TRUE(K().TextField()->IsFirstResponder());
    EXPECT_FALSE(K().Toolbar()->hidden);
    EXPECT_EQ(320.0f - 154.0f, K().TextField()->Frame().width);
    DismissKeyboard();
}

TEST_F(KeyboardTest, HideInputAppliesToSingleLineTextTypesOnly)
{
    SetKeyboardInputHidden(true);
    Show(0, false, "");
    EXPECT_TRUE(K().InputHidden());
    EXPECT_TRUE(K().Toolbar()->hidden);
    EXPECT_EQ(kReturnKeyDone, K().TextField()->returnKeyType);
    DismissKeyboard();
    for (const bool multiline : {false, true})
    {
        Show(multiline ? 0 : 4, multiline, "");
        EXPECT_FALSE(K().InputHidden()) << multiline;
        EXPECT_FALSE(K().Toolbar()->hidden) << multiline;
        EXPECT_EQ(kReturnKeyDefault, K().TextField()->returnKeyType) << multiline;
        DismissKeyboard();
    }
    // Changing the setting while a keyboard is up updates it at once.
    SetKeyboardInputHidden(false);
    Show(1, false, "");
    SetKeyboardInputHidden(true);
    EXPECT_TRUE(K().Toolbar()->hidden);
    EXPECT_EQ(kReturnKeyDone, K().TextField()->returnKeyType);
    SetKeyboardInputHidden(false);
    EXPECT_FALSE(K().Toolbar()->hidden);
    DismissKeyboard();
}

TEST_F(KeyboardTest, AMultiLineRequestPlacesItsTextViewByTheScreensDensity)
{
    // The main screen is 320 dpi (scale 2): a 75 point text view.
    ASSERT_GT(GetScreenManagerPtr()->GetDPI(), 300.0f);
    Show(0, true, "lines");
    EXPECT_TRUE(K().TextView()->IsFirstResponder());
    EXPECT_FALSE(K().TextView()->hidden);
    const PlatformRect view = K().TextView()->Frame();
    EXPECT_EQ(75.0f, view.height);
    EXPECT_EQ(264.0f - 48.0f - 75.0f, view.y);
    EXPECT_EQ(AppKorvaView(), K().TextView()->Superview());
    K().Toolbar()->Tap(ToolbarItem::kDone);
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_EQ("lines", GetKeyboardText());
    EXPECT_EQ(nullptr, K().TextView()->Superview());
    EXPECT_TRUE(K().TextView()->hidden);
}

TEST_F(KeyboardTest, AForcedReorientationHidesAndRelaysAShownKeyboard)
{
    Show(0, true, "");
    KeyboardDelegate::StartReorientation();
    EXPECT_TRUE(K().TextView()->hidden);
    EXPECT_TRUE(K().Toolbar()->hidden);
    // In landscape the keyboard comes back 162 points high at the bottom of
    // the turned screen.
    SharedApplicationState().statusBarOrientation = 3;
    AppKorvaView()->SetBounds(PlatformRect{0, 0, 480, 320});
    KeyboardDelegate::FinishReorientation();
    EXPECT_FALSE(K().Toolbar()->hidden);
    EXPECT_FALSE(K().TextView()->hidden);
    EXPECT_TRUE(K().TextView()->IsFirstResponder());
    float x, y, w, h;
    GetKeyboardArea(&x, &y, &w, &h);
    EXPECT_EQ(320.0f - 162.0f, y);
    EXPECT_EQ(480.0f, w);
    EXPECT_EQ(320.0f - 162.0f - 48.0f, K().Toolbar()->Frame().y);
    SharedApplicationState().statusBarOrientation = 1;
    DismissKeyboard();
    // Nothing happens without an active keyboard.
    KeyboardDelegate::StartReorientation();
    EXPECT_FALSE(IsSystemKeyboardShown());
}

TEST(KeyboardEntryPoints, AnswerFalseBeforeAKeyboardExists)
{
    // No keyboard yet: one an earlier test of this process made goes first.
    if (KeyboardDelegate::Exists())
        delete KeyboardDelegate::Instance();
    ASSERT_FALSE(KeyboardDelegate::Exists());
    DismissKeyboard();
    EXPECT_FALSE(KeyboardDelegate::Exists());
    EXPECT_FALSE(IsKeyboardActive());
    EXPECT_FALSE(IsKeyboardDone());
    EXPECT_FALSE(WasKeyboardCanceled());
    EXPECT_EQ("", GetKeyboardText());
    // Setting the text creates the keyboard.
    SetKeyboardText("x");
    EXPECT_TRUE(KeyboardDelegate::Exists());
}

class PlayerPrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTempFolder("korva-prefs-");
        store.reset(new UserDefaults(folder + "/Preferences/test.defaults"));
        PlayerPrefs::SetUserDefaultsForTests(store.get());
    }
    void TearDown() override { PlayerPrefs::SetUserDefaultsForTests(nullptr); }
    // The names in the store's folder, sorted.
    std::string Listing() const
    {
        std::vector<std::string> names;
        if (DIR* dir = opendir((folder + "/Preferences").c_str()))
        {
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        std::string out;
        for (const std::string& name : names)
            out += name + "\n";
        return out;
    }
    std::string folder;
    std::unique_ptr<UserDefaults> store;
};

TEST_F(PlayerPrefsTest, AtSignsAndUnderscoresNameTheSamePreference)
{
    EXPECT_TRUE(PlayerPrefs::SetInt("player@level", 7));
    EXPECT_EQ(7, PlayerPrefs::GetInt("player_level", 0));
    EXPECT_TRUE(PlayerPrefs::HasKey("player@level"));
    PlayerPrefs::DeleteKey("player_level");
    EXPECT_FALSE(PlayerPrefs::HasKey("player@level"));
    EXPECT_EQ("a_b_", PlayerPrefs::MapKey("a@b@"));
}

TEST_F(PlayerPrefsTest, TypedReadsGiveTheDefaultForOtherTypes)
{
    PlayerPrefs::SetInt("i", 42);
    PlayerPrefs::SetFloat("f", 2.5f);
    PlayerPrefs::SetString("s", "text \xC3\xA9\t\nend");
    store->SetBool("b", true);
    store->SetDouble("d", 0.125);
    EXPECT_EQ(42, PlayerPrefs::GetInt("i", -1));
    EXPECT_EQ(-1.0f, PlayerPrefs::GetFloat("i", -1.0f));
    EXPECT_EQ("dflt", PlayerPrefs::GetString("i", "dflt"));
    EXPECT_EQ(2.5f, PlayerPrefs::GetFloat("f", 0));
    EXPECT_EQ(-1, PlayerPrefs::GetInt("f", -1));
    EXPECT_EQ("text \xC3\xA9\t\nend", PlayerPrefs::GetString("s", ""));
    EXPECT_EQ(-1, PlayerPrefs::GetInt("s", -1));
    EXPECT_TRUE(PlayerPrefs::HasKey("s"));
    EXPECT_EQ(1, PlayerPrefs::GetInt("b", 0)); // a boolean is a char number
    EXPECT_EQ(0.125f, PlayerPrefs::GetFloat("d", 0));
    EXPECT_EQ(9, PlayerPrefs::GetInt("missing", 9));
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));

    PlayerPrefs::DeleteAll();
    for (const char* key : {"i", "f", "s", "b", "d"})
        EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
}

TEST_F(PlayerPrefsTest, SavedValuesAreReadBackByANewStoreOnTheSameFile)
{
    PlayerPrefs::SetInt("KorvaGraphicsQuality", 3);
    PlayerPrefs::SetFloat("volume", 0.1f);
    PlayerPrefs::SetString("name\\with\ttabs", "line1\nline2\\");
    PlayerPrefs::Save();
    UserDefaults reopened(store->Path());
    PlayerPrefs::SetUserDefaultsForTests(&reopened);
    EXPECT_EQ(3, PlayerPrefs::GetInt("KorvaGraphicsQuality", 0));
    EXPECT_EQ(0.1f, PlayerPrefs::GetFloat("volume", 0));
    EXPECT_EQ("line1\nline2\\", PlayerPrefs::GetString("name\\with\ttabs", ""));
    // No temporary file is left beside the store.
    EXPECT_EQ("test.defaults\n", Listing());
}

// The save's sync and rename are queued; a new store of the same file waits
// for them, while a save's content is written at once and a newer save of
// the file drops an older one still queued.
TEST_F(PlayerPrefsTest, QueuedSavesAreReadBackAtOnceAndOnlyTheLastReachesTheDisk)
{
    PlayerPrefs::SetInt("level", 1);
    PlayerPrefs::Save();
    DurableWriteQueue::Shared().WaitFor(store->Path()); // the first save is on disk
    HeldDurableWriter held(folder);
    ASSERT_TRUE(held.Holding());
    for (int level = 2; level <= 9; ++level)
    {
        PlayerPrefs::SetInt("level", level);
        PlayerPrefs::Save();
    }
    // Eight saves queued, one temporary file: the older ones were dropped.
    const std::string listing = Listing();
    EXPECT_EQ(0u, listing.find("test.defaults\ntest.defaults.tmp")) << listing;
    EXPECT_EQ(2, std::count(listing.begin(), listing.end(), '\n')) << listing;
    EXPECT_EQ(std::string::npos, ReadText(store->Path()).find("\tlevel\t9")) << "synced while held";
    // A new store of the file waits until the last save is in place.
    held.ReleaseLater(std::chrono::milliseconds(100));
    UserDefaults reopened(store->Path());
    UserDefaults::Value v;
    ASSERT_TRUE(reopened.ValueForKey("level", &v));
    EXPECT_EQ(9, v.integer);
    EXPECT_EQ("test.defaults\n", Listing());
}

// A run killed after its save returned but before the writer renamed it
// leaves the save's temporary file, whole: the next store of the file takes
// it. A torn one (a power loss before its sync) is dropped for the old file,
// one written before the file's own content (its run's process id taken
// again by a later run that saved) is stale and dropped, and one of a
// process still running is left alone.
TEST_F(PlayerPrefsTest, TheLastSaveOfAKilledRunIsTakenWhenWhole)
{
    store->SetInteger("level", 1);
    ASSERT_TRUE(store->Synchronize());
    DurableWriteQueue::Shared().WaitFor(store->Path());
    const std::string old = ReadText(store->Path());
    UserDefaults newer(folder + "/newer.defaults");
    newer.SetInteger("level", 2);
    ASSERT_TRUE(newer.Synchronize());
    DurableWriteQueue::Shared().WaitFor(newer.Path());
    const std::string whole = ReadText(newer.Path());
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    const std::string dead = store->Path() + ".tmp" + std::to_string(ended) + "-";
    const std::string alive = store->Path() + ".tmp" + std::to_string(getppid()) + "-1";
    struct Case
    {
        const char* what;
        std::string bytes;
        int level;
        bool beforeTheFile;
    } cases[] = {{"whole", whole, 2, false},
                 {"torn", whole.substr(0, whole.size() - 3), 1, false},
                 {"empty", "", 1, false},
                 {"whole but older than the file", whole, 1, true}};
    for (const Case& c : cases)
    {
        if (c.beforeTheFile)
        {
            WriteTextFile(dead + "7", c.bytes);
            // A later modification time for the file than the temporary
            // file's on any file system's clock.
            usleep(20000);
            WriteTextFile(store->Path(), old);
        }
        else
        {
            WriteTextFile(store->Path(), old);
            WriteTextFile(dead + "7", c.bytes);
        }
        WriteTextFile(alive, whole);
        testing::internal::CaptureStderr();
        UserDefaults next(store->Path());
        const std::string log = testing::internal::GetCapturedStderr();
        UserDefaults::Value v;
        ASSERT_TRUE(next.ValueForKey("level", &v)) << c.what;
        EXPECT_EQ(c.level, v.integer) << c.what;
        EXPECT_EQ(c.level == 2, log.find("takes the last write of a run that ended") != std::string::npos)
            << c.what << log;
        EXPECT_EQ("test.defaults\ntest.defaults.tmp" + std::to_string(getppid()) + "-1\n", Listing()) << c.what;
        std::remove(alive.c_str());
    }
}

// A run killed before its last save was renamed whose process id the next
// run gets again (a player that is always the same process id, as the first
// process of its own container) left a temporary file named with this
// process's id. Once this process has no write of the file queued, no such
// file is its own: the next store of the file still takes it.
TEST_F(PlayerPrefsTest, TheLastSaveOfAKilledRunWithThisProcessIdIsTaken)
{
    store->SetInteger("level", 1);
    ASSERT_TRUE(store->Synchronize());
    DurableWriteQueue::Shared().WaitFor(store->Path());
    UserDefaults newer(folder + "/newer.defaults");
    newer.SetInteger("level", 2);
    ASSERT_TRUE(newer.Synchronize());
    DurableWriteQueue::Shared().WaitFor(newer.Path());
    const std::string left = store->Path() + ".tmp" + std::to_string(getpid()) + "-977";
    WriteTextFile(left, ReadText(newer.Path()));
    UserDefaults next(store->Path());
    UserDefaults::Value v;
    ASSERT_TRUE(next.ValueForKey("level", &v));
    EXPECT_EQ(2, v.integer) << "the killed run's last save was not taken";
    EXPECT_EQ("test.defaults\n", Listing());
}

// The pause's and the shutdown's save returns once the file is on disk.
TEST_F(PlayerPrefsTest, SaveAndWaitReturnsWithTheFileOnDisk)
{
    HeldDurableWriter held(folder);
    ASSERT_TRUE(held.Holding());
    PlayerPrefs::SetString("name", "Ilka");
    held.ReleaseLater(std::chrono::milliseconds(100));
    PlayerPrefs::SaveAndWait();
    EXPECT_NE(std::string::npos, ReadText(store->Path()).find("s\tname\tIlka\n"));
    EXPECT_EQ("test.defaults\n", Listing());
}

// A rename that fails after the save returned (the file's place is taken by
// a folder) logs the save's own error line and leaves the folder and no
// temporary file.
TEST_F(PlayerPrefsTest, ALateFailureOfTheRenameIsLoggedAndLeavesThePlaceAsItWas)
{
    const std::string path = folder + "/Preferences/test.defaults";
    ASSERT_EQ(0, mkdir((folder + "/Preferences").c_str(), 0755));
    ASSERT_EQ(0, mkdir(path.c_str(), 0755));
    WriteTextFile(path + "/inside", "kept");
    store->SetInteger("k", 1);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(store->Synchronize());
    DurableWriteQueue::Shared().WaitFor(path);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("User defaults: cannot write " + path + ": Is a directory")) << log;
    EXPECT_EQ("kept", ReadText(path + "/inside"));
    EXPECT_EQ("test.defaults\n", Listing());
}

TEST_F(PlayerPrefsTest, AnUnwritableStoreReportsAndKeepsItsValues)
{
    WriteTextFile(folder + "/blocker", "not a folder");
    UserDefaults blocked(folder + "/blocker/prefs.defaults");
    blocked.SetInteger("k", 1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(blocked.Synchronize());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("User defaults: cannot write")) << log;
    UserDefaults::Value v;
    EXPECT_TRUE(blocked.ValueForKey("k", &v));
}

TEST_F(PlayerPrefsTest, AMalformedFileIsReportedAndReadAsEmpty)
{
    const std::string path = folder + "/bad.defaults";
    for (const char* text :
         {"garbage\n", "KorvaUserDefaults 1\nq\tkey\tnot-a-number\n", "KorvaUserDefaults 1\nx\tk\t1\n",
          "KorvaUserDefaults 1\ns\tk\tbad\\escape\n", "KorvaUserDefaults 2\nq\tk\tx\nend 1 26\n"})
    {
        WriteTextFile(path, text);
        testing::internal::CaptureStdout();
        UserDefaults bad(path);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, log.find("is not a defaults file")) << text << log;
        EXPECT_TRUE(bad.Keys().empty()) << text;
        // The file is kept aside, so a save cannot overwrite what it held.
        bad.SetInteger("new", 1);
        EXPECT_TRUE(bad.Synchronize());
        DurableWriteQueue::Shared().WaitFor(path);
        std::string kept;
        FILE* f = fopen((path + ".bad").c_str(), "rb");
        ASSERT_NE(nullptr, f) << text;
        char buffer[256];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), f)) > 0;)
            kept.append(buffer, n);
        fclose(f);
        EXPECT_EQ(text, kept);
    }
}
TEST_F(PlayerPrefsTest, AStoreOfTheFirstFormatStillLoads)
{
    const std::string path = folder + "/first.defaults";
    WriteTextFile(path, "KorvaUserDefaults 1\ns\tname\tIlka\nq\tlevel\t4\n");
    testing::internal::CaptureStdout();
    UserDefaults old(path);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string::npos, log.find("User defaults:")) << log;
    PlayerPrefs::SetUserDefaultsForTests(&old);
    EXPECT_EQ("Ilka", PlayerPrefs::GetString("name", ""));
    EXPECT_EQ(4, PlayerPrefs::GetInt("level", 0));
}

// A saved store of a long value and keys after it, cut at every kind of
// place: inside the long value, at a line end, just before the end line,
// inside the end line, one byte short, and grown by a line.
TEST_F(PlayerPrefsTest, ATruncatedStoreIsReportedKeptAsideAndReadAsEmpty)
{
    PlayerPrefs::SetString("a_long", std::string(1 << 20, 'x'));
    PlayerPrefs::SetInt("b_after", 7);
    PlayerPrefs::SetString("c_last", "tail");
    PlayerPrefs::Save();
    DurableWriteQueue::Shared().WaitFor(store->Path());
    const std::string whole = ReadText(store->Path());
    const size_t endLine = whole.rfind("end ");
    ASSERT_NE(std::string::npos, endLine);
    EXPECT_EQ("end 3 " + std::to_string(endLine) + "\n", whole.substr(endLine));
    const size_t afterLong = whole.find('\n', whole.find("a_long")) + 1;
    struct Cut
    {
        const char* where;
        std::string bytes;
    };
    const Cut cuts[] = {{"half", whole.substr(0, whole.size() / 2)},
                        {"after the long value", whole.substr(0, afterLong)},
                        {"before the end line", whole.substr(0, endLine)},
                        {"inside the end line", whole.substr(0, endLine + 5)},
                        {"one byte short", whole.substr(0, whole.size() - 1)},
                        {"grown", whole.substr(0, endLine) + "q\tz\t1\n" + whole.substr(endLine)}};
    for (const Cut& cut : cuts)
    {
        std::remove((store->Path() + ".bad").c_str());
        WriteTextFile(store->Path(), cut.bytes);
        testing::internal::CaptureStdout();
        UserDefaults damaged(store->Path());
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, log.find("User defaults: " + store->Path() + " is truncated")) << cut.where << log;
        EXPECT_NE(std::string::npos, log.find("the file is kept as " + store->Path() + ".bad")) << cut.where << log;
        EXPECT_TRUE(damaged.Keys().empty()) << cut.where;
        EXPECT_TRUE(cut.bytes == ReadText(store->Path() + ".bad")) << cut.where;
    }
    // The whole store still reads back complete.
    WriteTextFile(store->Path(), whole);
    UserDefaults reopened(store->Path());
    PlayerPrefs::SetUserDefaultsForTests(&reopened);
    EXPECT_EQ(size_t(1) << 20, PlayerPrefs::GetString("a_long", "").size());
    EXPECT_EQ(7, PlayerPrefs::GetInt("b_after", 0));
    EXPECT_EQ("tail", PlayerPrefs::GetString("c_last", ""));
}
} // namespace
