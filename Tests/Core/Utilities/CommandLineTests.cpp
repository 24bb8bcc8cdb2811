/*
 * Checks how recorded arguments are looked up as options and values, and which options make a
 * session non-interactive. The fixture keeps the argument array alive during a test and records an
 * empty command line afterwards, because the recorded state is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Utilities/CommandLine.h"

namespace
{
class CommandLine : public testing::Test
{
protected:
    void Record(std::vector<const char*> arguments)
    {
        m_Arguments = arguments;
        RecordCommandLine(static_cast<int>(m_Arguments.size()), m_Arguments.data());
    }
    void TearDown() override { RecordCommandLine(0, nullptr); }

    std::vector<const char*> m_Arguments;
};

typedef std::vector<std::string> Values;
} // namespace

TEST_F(CommandLine, BatchModeAndAutomatedMakeTheRunNonInteractive)
{
    struct Case
    {
        std::vector<const char*> arguments;
        bool interactive;
    };
    // One leading dash is required and case is ignored. The first argument is examined like the
    // others, so a lone "-batchmode" counts even where a program name usually stands.
    const Case cases[] = {
        {{"app", "-BatchMode"}, false},
        {{"app", "batchmode"}, true},
        {{"app", "-automated"}, false},
        {{"app", "--batchmode"}, true},
        {{"-batchmode"}, false},
        {{"app"}, true},
        {{}, true},
    };
    for (const Case& c : cases)
    {
        Record(c.arguments);
        EXPECT_EQ(c.interactive, IsInteractiveSession()) << (c.arguments.size() > 1 ? c.arguments[1] : "");
    }
}

TEST_F(CommandLine, OptionValuesRunToTheNextDashArgument)
{
    Record({"app", "-files", "a", "b", "-x", "c"});
    EXPECT_EQ(Values({"a", "b"}), GetValuesForArgument("files"));
    EXPECT_EQ(Values({"a", "b"}), GetValuesForArgument("FILES"));
    EXPECT_EQ("a", GetFirstValueForArgument("files"));
    EXPECT_EQ(Values({"c"}), GetValuesForArgument("x"));
    EXPECT_EQ(Values(), GetValuesForArgument("y"));
    EXPECT_EQ("", GetFirstValueForArgument("y"));
    EXPECT_TRUE(HasArgument("X"));
    // "a" is a value, not an option, and "fil" shows that a prefix of an option does not match.
    EXPECT_FALSE(HasArgument("a"));
    EXPECT_FALSE(HasArgument("fil"));

    Record({"app", "-o", "1", "-o", "2"});
    // The first occurrence wins; values of a repeated option are not merged.
    EXPECT_EQ(Values({"1"}), GetValuesForArgument("o"));

    Record({"app", "-fmoddebuglevel"});
    EXPECT_TRUE(HasArgument("fmoddebuglevel"));
    EXPECT_EQ(Values(), GetValuesForArgument("fmoddebuglevel"));
}
