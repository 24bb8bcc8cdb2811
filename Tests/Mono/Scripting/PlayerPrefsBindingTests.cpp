#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Classes/PlayerPrefs.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

using namespace ScriptComponentFixture;

// Scripts' preferences go to the user defaults: an '@' in a key is stored as
// '_', reads of another kind give the caller's default, and what was saved is
// there for a second store on the same file (the next run of the player).
TEST(PlayerPrefsBindings, ScriptsStoreTypedValuesThatOutliveTheStore)
{
    char pattern[] = "/tmp/korva-prefs-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string file = std::string(pattern) + "/preferences";
    {
        UserDefaults first(file);
        PlayerPrefs::SetUserDefaultsForTests(&first);
        EXPECT_EQ("42|True|0.25|Ilse|-1|-1|fallback|True|empty key|7", CallStaticString("PrefsProbes", "WriteAndRead"));
        PlayerPrefs::SetUserDefaultsForTests(nullptr);
    }
    {
        UserDefaults second(file);
        PlayerPrefs::SetUserDefaultsForTests(&second);
        EXPECT_EQ("42|Ilse", CallStaticString("PrefsProbes", "ReadBack"));
        EXPECT_EQ("True|False", CallStaticString("PrefsProbes", "DeleteAndRead"));
        PlayerPrefs::SetUserDefaultsForTests(nullptr);
    }
    std::system(("rm -rf " + std::string(pattern)).c_str());
}

// A text comes back exactly as it was stored, NUL and control characters
// included, in the same run and after the store is read again from its file.
TEST(PlayerPrefsBindings, TextsAndFloatsComeBackUnchangedAfterARestart)
{
    char pattern[] = "/tmp/korva-prefs-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string file = std::string(pattern) + "/preferences";
    {
        UserDefaults first(file);
        PlayerPrefs::SetUserDefaultsForTests(&first);
        ASSERT_EQ("stored", CallStaticString("PrefsProbes", "StoreAwkwardValues"));
        EXPECT_EQ("True|True|True|True", CallStaticString("PrefsProbes", "ReadAwkwardValues"));
        PlayerPrefs::SetUserDefaultsForTests(nullptr);
    }
    {
        UserDefaults second(file);
        PlayerPrefs::SetUserDefaultsForTests(&second);
        EXPECT_EQ("True|True|True|True", CallStaticString("PrefsProbes", "ReadAwkwardValues"));
        PlayerPrefs::SetUserDefaultsForTests(nullptr);
    }
    std::system(("rm -rf " + std::string(pattern)).c_str());
}
