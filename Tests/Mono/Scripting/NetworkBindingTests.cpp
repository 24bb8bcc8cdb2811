#include <gtest/gtest.h>

#include <string>

#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// The managed networking classes over the engine's (disconnected) manager.
TEST(NetworkBindings, ValueTypesListsAndABitStreamOutsideItsCallback)
{
    // The unassigned player is -1 and equals only players; the unassigned
    // view id is all zero, an allocated id numbered 0 (while disconnected
    // both the own player and the id's owner are -1); nothing is listed
    // while disconnected; a bit stream without a serialiser raises with an
    // empty message.
    EXPECT_EQ("-1 True False True;AllocatedID: 0 0 True False True;Disconnected False 0 0;NRE()",
              CallStaticString("NetworkProbes", "Values"));
}

TEST(NetworkBindings, AddressesPortsAndUncheckedSettings)
{
    // An unset proxy reads as the zero address; ports keep their low 16
    // bits; the facilitator's address alone carries its port; "localhost"
    // is the loopback address; a ":port" also sets the port; a name that
    // does not resolve changes nothing; the send rate is stored as given.
    EXPECT_EQ("0.0.0.0 4464 127.0.0.1:5000 5000 127.0.0.1 10999 127.0.0.1 4000 127.0.0.1;-3 100",
              CallStaticString("NetworkProbes", "Addresses"));
}

TEST(NetworkBindings, AViewsObservedGroupAndRefusals)
{
    LogCapture log;
    // A new view observes its transform, reliable delta-coded, unassigned;
    // groups outside 0..31 keep the old one; the mode is stored unchecked;
    // a message info without a view answers null; a call while
    // disconnected is refused; a new ping is not done, and reads -1 and
    // nothing once destroyed.
    const std::string result = CallStaticString("NetworkProbes", "View");
    const std::string text = log.Text();
    EXPECT_EQ("True ReliableDelta AllocatedID: 0;4 True True 9;True 0 0;False -1 '' False -1", result) << text;
    EXPECT_TRUE(text.find("Groups must be between 0 and 31.") != std::string::npos) << text;
    EXPECT_TRUE(text.find("The message names no network view: its view id is unassigned.") != std::string::npos) << text;
    EXPECT_TRUE(text.find("Can't send RPC function since no connection was started.") != std::string::npos) << text;
}
