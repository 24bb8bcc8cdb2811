/*
 * Checks the order in which a table runs its start-up and shutdown functions, and what it does
 * when full. The functions take no arguments, so they append marks to the shared s_Calls, and the
 * tests compare that string after each pass. The fixture empties the log and points s_Table at its
 * own table before each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Utilities/StartupShutdownTable.h"
#include "Tests/Core/Utilities/StreamCapture.h"

namespace
{
std::string s_Calls;
StartupShutdownTable* s_Table = nullptr;

void InitA()
{
    s_Calls += "+A";
}
void InitB()
{
    s_Calls += "+B";
}
void InitC()
{
    s_Calls += "+C";
}
void CleanupA()
{
    s_Calls += "-A";
}
void CleanupB()
{
    s_Calls += "-B";
}
void CleanupC()
{
    s_Calls += "-C";
}
void InitLate()
{
    s_Calls += "+L";
}
void InitRegistering()
{
    s_Calls += "+R";
    // Registers while the table is running its start-up functions, which it reaches through
    // s_Table.
    s_Table->Register(InitLate, nullptr, -5);
}

class StartupShutdown : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        s_Table = &m_Table;
    }
    void TearDown() override { s_Table = nullptr; }
    StartupShutdownTable m_Table{};
};
} // namespace

TEST_F(StartupShutdown, InitsRunInOrderAndCleanupsInReverse)
{
    m_Table.Register(InitA, CleanupA, 0);
    m_Table.Register(InitB, CleanupB, 0);
    // A null start-up function is skipped, but its cleanup still takes its place in the reverse
    // order.
    m_Table.Register(nullptr, CleanupC, 0);
    m_Table.RunStartupFunctions();
    EXPECT_EQ("+A+B", s_Calls);
    s_Calls.clear();
    m_Table.RunShutdownFunctions();
    EXPECT_EQ("-C-B-A", s_Calls);
}

TEST_F(StartupShutdown, LowerOrderFirstAndTiesKeepRegistrationOrder)
{
    m_Table.Register(InitA, CleanupA, 5); // X
    m_Table.Register(InitB, CleanupB, 0); // Y
    m_Table.Register(InitC, CleanupC, 0); // Z
    m_Table.RunStartupFunctions();
    EXPECT_EQ("+B+C+A", s_Calls);
    s_Calls.clear();
    m_Table.RunShutdownFunctions();
    EXPECT_EQ("-A-C-B", s_Calls);
}

TEST_F(StartupShutdown, PairsRegisteredDuringStartupRunInTheSamePass)
{
    m_Table.Register(InitRegistering, nullptr, 0);
    m_Table.Register(InitA, nullptr, 0);
    m_Table.RunStartupFunctions();
    // InitLate has order -5, yet it runs last, because the pass had already begun when it was
    // registered. Sorting it to the front must neither skip InitA nor repeat InitRegistering.
    EXPECT_EQ("+R+A+L", s_Calls);
    EXPECT_EQ(3, m_Table.GetCount());
}

TEST_F(StartupShutdown, RegistrationsBeyondTheTableAreRefused)
{
    // Null pairs fill the table without leaving marks, so an empty log at the end proves that the
    // refused pair did not run.
    for (int i = 0; i < StartupShutdownTable::kMaxEntries; ++i)
        ASSERT_TRUE(m_Table.Register(nullptr, nullptr, 0));
    StreamCapture console;
    EXPECT_FALSE(m_Table.Register(InitA, CleanupA, 0));
    EXPECT_NE(std::string::npos, console.Text().find("Too many start-up and shutdown functions"));
    EXPECT_EQ(StartupShutdownTable::kMaxEntries, m_Table.GetCount());
    m_Table.RunStartupFunctions();
    m_Table.RunShutdownFunctions();
    EXPECT_EQ("", s_Calls);
}
