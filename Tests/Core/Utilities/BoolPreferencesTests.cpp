/*
 * Checks that boolean preferences are kept as text in a string store, and what reads and writes do
 * when the text or the store is absent.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/BoolPreferences.h"
#include "Tests/Core/Utilities/StreamCapture.h"

namespace
{
class BoolPreferences : public testing::Test
{
protected:
    void SetUp() override { SetStringPreferenceStore(&m_Store); }
    // The store is a member of the fixture, so the global pointer must be cleared before the
    // fixture is destroyed.
    void TearDown() override { SetStringPreferenceStore(nullptr); }
    InMemoryStringPreferenceStore m_Store;
};
} // namespace

TEST_F(BoolPreferences, StoredAsYesAndNo)
{
    SetBoolPreference("StatsDone", true);
    EXPECT_EQ("yes", m_Store.GetString("StatsDone", ""));
    EXPECT_TRUE(GetBoolPreference("StatsDone", false));

    SetBoolPreference("StatsDone", false);
    EXPECT_EQ("no", m_Store.GetString("StatsDone", ""));
    EXPECT_FALSE(GetBoolPreference("StatsDone", true));
}

TEST_F(BoolPreferences, AnyOtherTextGivesTheDefault)
{
    // Matching is exact in case and spacing. Reading with both defaults tells a returned default
    // from a parsed value.
    const char* texts[] = {"YES", "No", "true", "1", "", "yes "};
    for (const char* text : texts)
    {
        m_Store.SetString("flag", text);
        EXPECT_TRUE(GetBoolPreference("flag", true)) << text;
        EXPECT_FALSE(GetBoolPreference("flag", false)) << text;
    }
    EXPECT_TRUE(GetBoolPreference("missing", true));
    EXPECT_FALSE(GetBoolPreference("missing", false));
}

TEST(BoolPreferencesWithoutStore, ReadsGiveTheDefaultAndWritesAreReported)
{
    // This test stays outside the fixture, which would install a store.
    ASSERT_EQ(nullptr, GetStringPreferenceStore());
    EXPECT_TRUE(GetBoolPreference("StatsDone", true));
    StreamCapture console;
    SetBoolPreference("StatsDone", true);
    EXPECT_NE(std::string::npos, console.Text().find("Cannot store the preference StatsDone"));
}
