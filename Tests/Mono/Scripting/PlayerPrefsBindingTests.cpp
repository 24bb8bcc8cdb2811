#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "Classes/PlayerPrefs.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"
#include "Tests/TempFolders.h"

using namespace ScriptComponentFixture;

namespace
{
// A preferences file in a folder of its own, removed with it. Each Run is
// one run of the player: a new store over the file serves the scripts'
// preferences while the named probes of PrefsProbes run, in order.
class PrefsFile
{
public:
    PrefsFile() : m_Folder("korva-prefs-") {}
    bool Made() const { return m_Folder.Made(); }

    std::vector<std::string> Run(std::initializer_list<const char*> probes)
    {
        UserDefaults store(m_Folder.Path() + "/preferences");
        PlayerPrefs::SetUserDefaultsForTests(&store);
        std::vector<std::string> results;
        for (const char* probe : probes)
            results.push_back(CallStaticString("PrefsProbes", probe));
        PlayerPrefs::SetUserDefaultsForTests(nullptr);
        return results;
    }

private:
    const TempFolder m_Folder;
};

typedef std::vector<std::string> Results;
} // namespace

// Scripts' preferences go to the user defaults: an '@' in a key is stored as
// '_', reads of another kind give the caller's default, and what was saved is
// there for a second store on the same file (the next run of the player).
TEST(PlayerPrefsBindings, ScriptsStoreTypedValuesThatOutliveTheStore)
{
    PrefsFile prefs;
    ASSERT_TRUE(prefs.Made());
    EXPECT_EQ(Results({"42|True|0.25|Ilse|-1|-1|fallback|True|empty key|7"}), prefs.Run({"WriteAndRead"}));
    EXPECT_EQ(Results({"42|Ilse", "True|False"}), prefs.Run({"ReadBack", "DeleteAndRead"}));
}

// A text comes back exactly as it was stored, NUL and control characters
// included, in the same run and after the store is read again from its file.
TEST(PlayerPrefsBindings, TextsAndFloatsComeBackUnchangedAfterARestart)
{
    PrefsFile prefs;
    ASSERT_TRUE(prefs.Made());
    EXPECT_EQ(Results({"stored", "True|True|True|True"}), prefs.Run({"StoreAwkwardValues", "ReadAwkwardValues"}));
    EXPECT_EQ(Results({"True|True|True|True"}), prefs.Run({"ReadAwkwardValues"}));
}
