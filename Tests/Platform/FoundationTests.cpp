/*
 * Checks the platform layer's basic services: the text property list, object handles,
 * notifications, screen scale by model, command line options and stored preferences. Most tests
 * feed literal input to a fresh object and compare what comes back, often in a table of cases. The
 * notification tests instead share the process-wide default center, so they name the current
 * thread as main first and remove their observer before their locals go out of scope.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <thread>

#include <unistd.h>

#include "Platform/Application/Application.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/InfoPlist.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PlatformObject.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Screen/PlatformScreen.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Tests/TempFolders.h"

TEST(InfoPlist, ReadsTextsNumbersBooleansAndArrays)
{
    InfoPlist plist;
    std::string error;
    // The literals join into one text of several lines. ASSERT is used because the reads below
    // mean nothing if parsing failed.
    ASSERT_TRUE(plist.Parse(
        "# comment\n"
        "Korva_LoadingActivityIndicatorStyle = 2\n"
        "UIStatusBarHidden = NO\n"
        "UIStatusBarStyle =  UIStatusBarStyleBlackOpaque \n"
        "\n"
        "UISupportedInterfaceOrientations = [UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeLeft]\n"
        "Empty = []\n",
        &error))
        << error;
    EXPECT_EQ(2, plist.GetInt("Korva_LoadingActivityIndicatorStyle", -1));
    // The fallback is the opposite of the expected value, so a pass proves that NO was read and
    // not that the key was missed.
    EXPECT_FALSE(plist.GetBool("UIStatusBarHidden", true));
    // The value is written with two spaces before it and one after; the parser must trim both
    // ends.
    EXPECT_EQ("UIStatusBarStyleBlackOpaque", plist.GetString("UIStatusBarStyle"));
    EXPECT_EQ((std::vector<std::string>{"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeLeft"}),
              plist.GetArray("UISupportedInterfaceOrientations"));
    EXPECT_TRUE(plist.GetArray("Empty").empty());
    // GetArray alone cannot show that the key was stored, so Has confirms that an empty list is
    // still a present key.
    EXPECT_TRUE(plist.Has("Empty"));
    // Missing keys and values of the wrong form give the fallback.
    EXPECT_EQ(-1, plist.GetInt("Missing", -1));
    // The key exists but holds text, so the integer read yields the 7 passed in.
    EXPECT_EQ(7, plist.GetInt("UIStatusBarStyle", 7));
    EXPECT_TRUE(plist.GetBool("UIStatusBarStyle", true));
}

TEST(InfoPlist, MalformedLinesAreReportedAndSkippedWithoutLosingTheRest)
{
    InfoPlist plist;
    std::string error;
    EXPECT_FALSE(plist.Parse("NoEqualsSign\nGood = 1\nBroken = [a, b\nAlsoGood = yes\n", &error));
    EXPECT_NE(std::string::npos, error.find("line 1")) << error;
    EXPECT_EQ(1, plist.GetInt("Good", 0));
    EXPECT_FALSE(plist.Has("Broken"));
    // Read as text, the value comes back exactly as written.
    EXPECT_EQ("yes", plist.GetString("AlsoGood"));
}

TEST(InfoPlist, MissingFileIsAnEmptyList)
{
    InfoPlist plist;
    std::string error;
    // A file that does not exist counts as success, so a caller cannot use the return value to
    // learn whether a list was present.
    EXPECT_TRUE(plist.LoadFile("/nonexistent/Info.plist", &error));
    EXPECT_FALSE(plist.Has("UIStatusBarHidden"));
}

TEST(PlatformObject, HandlesResolveOnlyToLiveObjectsOfTheWantedKind)
{
    PlatformError* error = new PlatformError(42, "failed", "", false);
    // The address is kept as an integer so that it can still be looked up after the object is
    // gone, without touching the freed memory.
    const intptr_t handle = reinterpret_cast<intptr_t>(error);
    EXPECT_EQ(error, PlatformObject::FromHandle(handle, PlatformObject::kKindError));
    // kKindObject is the general kind and matches an error as well, while a different specific
    // kind gives null.
    EXPECT_EQ(error, PlatformObject::FromHandle(handle, PlatformObject::kKindObject));
    EXPECT_EQ(nullptr, PlatformObject::FromHandle(handle, PlatformObject::kKindNotification));
    // The address of a plain int is readable memory but no platform object, so the lookup has to
    // go by the known live objects and not by what lies at the address.
    int notAnObject = 0;
    EXPECT_EQ(nullptr,
              PlatformObject::FromHandle(reinterpret_cast<intptr_t>(&notAnObject), PlatformObject::kKindObject));
    EXPECT_EQ(nullptr, PlatformObject::FromHandle(0, PlatformObject::kKindObject));
    // A new object starts with one reference. Retain makes two, the first Release leaves one and
    // the object stays live, and the second Release ends it.
    error->Retain();
    error->Release();
    EXPECT_TRUE(PlatformObject::IsLive(error));
    error->Release();
    EXPECT_EQ(nullptr, PlatformObject::FromHandle(handle, PlatformObject::kKindError));
}

TEST(NotificationCenter, PostsFromOtherThreadsAreDeliveredOnTheMainThreadNextTurn)
{
    // Makes the thread running this test the main one, which both the delivery rule and the onMain
    // check depend on.
    RecordMainThread();
    NotificationCenter& center = NotificationCenter::Default();
    int calls = 0;
    bool onMain = false;
    std::string name;
    int observer = 0;
    // The address of the local observer serves only as a key for removal. The callback captures
    // locals by reference, so it must be removed before the test returns.
    center.AddObserver(&observer, "TestThreaded",
                       [&](const PlatformNotification& n)
                       {
                           ++calls;
                           onMain = CurrentThreadIsMainThread();
                           name = n.Name();
                       });
    PlatformDictionary* info = new PlatformDictionary;
    std::thread t([&]() { center.Post("TestThreaded", nullptr, info); });
    // After the join the post has certainly been made, so a count of zero below means that
    // delivery was deferred, not that the thread was late.
    t.join();
    // The notification holds its own reference on the user info.
    info->Release();
    EXPECT_EQ(0, calls);
    // Runs the deferred delivery on this thread. The counter needs no lock because the callback
    // runs here and not on the posting thread.
    RunLoop::Main().RunDeferredCalls();
    EXPECT_EQ(1, calls);
    EXPECT_TRUE(onMain);
    EXPECT_EQ("TestThreaded", name);
    center.RemoveObserver(&observer);
}

TEST(NotificationCenter, SubscribingTwiceDeliversTwiceAndRemovalStopsDelivery)
{
    RecordMainThread();
    NotificationCenter& center = NotificationCenter::Default();
    int calls = 0;
    int observer = 0;
    center.AddObserver(&observer, "TestTwice", [&](const PlatformNotification&) { ++calls; });
    // The same key and name are registered again on purpose: subscriptions are not merged, so one
    // post gives two calls.
    center.AddObserver(&observer, "TestTwice", [&](const PlatformNotification&) { ++calls; });
    // Posted from the main thread, the notification is delivered before Post returns, so the count
    // can be checked without turning the run loop.
    center.Post("TestTwice", nullptr, nullptr);
    EXPECT_EQ(2, calls);
    center.Post("Other", nullptr, nullptr);
    EXPECT_EQ(2, calls);
    // One removal drops both subscriptions of this key, as the final count of 0 confirms.
    center.RemoveObserver(&observer);
    center.Post("TestTwice", nullptr, nullptr);
    EXPECT_EQ(2, calls);
    EXPECT_EQ(0u, center.ObserverCount(&observer));
}

TEST(PlatformScreen, AModelsScreenHasTheScaleOfItsFamily)
{
    // Only the early families have scale 1; anything unrecognised gets 2. "iPhone10,1" begins with
    // the characters of "iPhone1", so the family number must be compared up to its comma.
    const std::pair<const char*, float> cases[] = {
        {"iPhone1,2", 1.0f}, {"iPhone2,1", 1.0f}, {"iPod1,1", 1.0f},  {"iPod3,1", 1.0f},
        {"iPhone3,1", 2.0f}, {"iPod4,1", 2.0f},   {"iPad1,1", 2.0f},  {"iPhone5,2", 2.0f},
        // A later family whose number starts like an early one's, a family
        // name without its number, and a machine that is no device.
        {"iPhone10,1", 2.0f}, {"iPhone", 2.0f}, {"iPhone2", 2.0f}, {"x86_64", 2.0f}, {"", 2.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, ScreenScaleForModel(c.first)) << c.first;
}

TEST(ApplicationOptions, ParsesTheOptionsAndRejectsMalformedOnes)
{
    // The expected frames, window and screenshot are compared only when ok is true; in refused
    // rows they are mere fillers.
    struct Case
    {
        std::vector<const char*> args;
        bool ok;
        uint64_t frames;
        bool window;
        const char* screenshot;
    };
    // Without -frames the count is 60. The limit is 2147483647, so 2147483648 is refused, as are
    // the largest 64-bit value and a number too long even for 64 bits. None of them may wrap round
    // to a small valid count.
    const Case cases[] = {
        {{"player"}, true, 60, false, ""},
        {{"player", "-frames", "12", "-screenshot", "/tmp/x.png"}, true, 12, false, "/tmp/x.png"},
        {{"player", "-window", "-batchmode"}, true, 60, true, ""},
        {{"player", "-frames"}, false, 0, false, ""},
        {{"player", "-frames", "0"}, false, 0, false, ""},
        {{"player", "-frames", "-3"}, false, 0, false, ""},
        {{"player", "-frames", "12x"}, false, 0, false, ""},
        {{"player", "-screenshot"}, false, 0, false, ""},
        // The largest count the frame counter holds, and past it.
        {{"player", "-frames", "2147483647"}, true, 2147483647, false, ""},
        {{"player", "-frames", "2147483648"}, false, 0, false, ""},
        {{"player", "-frames", "18446744073709551615"}, false, 0, false, ""},
        {{"player", "-frames", "99999999999999999999999"}, false, 0, false, ""},
        // The engine's options in any case; anything else is refused.
        {{"player", "-BatchMode", "-AUTOMATED", "-fmodprofiler", "-fmoddebuglevel", "2"}, true, 60, false, ""},
        {{"player", "-fmoddebuglevel"}, false, 0, false, ""},
        {{"player", "-Frames", "3"}, false, 0, false, ""},
        {{"player", "-Window"}, false, 0, false, ""},
        {{"player", "-logFile", "x"}, false, 0, false, ""},
        {{"player", "stray"}, false, 0, false, ""},
    };
    for (const Case& c : cases)
    {
        // The parser takes a char** as main does, hence the const_cast. The strings are literals,
        // so the parser must not write to them.
        std::vector<char*> argv;
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        ApplicationOptions options;
        std::string error;
        const bool ok = ParseApplicationOptions(int(argv.size()), argv.data(), &options, &error);
        ASSERT_EQ(c.ok, ok) << c.args.size() << " args, error: " << error;
        if (!ok)
        {
            // A refusal must come with a message.
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(c.frames, options.frames);
        EXPECT_EQ(c.window, options.window);
        EXPECT_EQ(std::string(c.screenshot), options.screenshotPath);
    }
}

// Floating-point values of the preferences store, read back as integers:
// out-of-range values saturate and a value that is not a number reads as 0
// (found by fuzzing: the conversion of such a value was undefined).
TEST(UserDefaultsStore, FloatValuesReadAsIntegersSaturate)
{
    const TempFolder folder("korva-defaults-");
    ASSERT_TRUE(folder.Made());
    const std::string path = folder.Path() + "/store";
    {
        // The inner scope closes the stream, so the whole file is written before the store opens
        // it.
        std::ofstream out(path);
        // After the header line, each entry is a type letter, a key and a value separated by tabs.
        out << "KorvaUserDefaults 1\nd\tbig\t1e300\nd\tsmall\t-1e300\nf\tnan\tnan\nf\tinf\tinf\nd\tplain\t-2.75\n";
    }
    UserDefaults store(path);
    // A 64-bit integer reaches about 9.2e18, so 1e300 and infinity give the maximum and -1e300 the
    // minimum. -2.75 becomes -2 because the fraction is cut off towards zero, not rounded down to
    // -3.
    const struct
    {
        const char* key;
        int64_t integer;
    } cases[] = {{"big", std::numeric_limits<int64_t>::max()},
                 {"small", std::numeric_limits<int64_t>::min()},
                 {"nan", 0},
                 {"inf", std::numeric_limits<int64_t>::max()},
                 {"plain", -2}};
    for (const auto& c : cases)
    {
        UserDefaults::Value value;
        // ASSERT stops here if the key was not loaded, so an unset value is never compared.
        ASSERT_TRUE(store.ValueForKey(c.key, &value)) << c.key;
        EXPECT_EQ(c.integer, value.integer) << c.key;
    }
}
